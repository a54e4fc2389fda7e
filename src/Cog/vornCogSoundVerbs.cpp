/*
 * Plays, stops and adjusts sounds and music for scripts. The play verbs turn script volumes and
 * distances into mixer values, start a channel, and push its handle, or -1 when there is none;
 * later verbs take that handle back and find the channel through Channel. Playing on a thing, at a
 * position, globally or by sound class, and stopping, also fill a vornCogNetMessage and pass it to
 * vornCogBridge_Send. Volume, pitch, sector sound and music verbs act on their modules without
 * sending from here.
 */
#include "vornCogSoundVerbs.h"

#include "vornCogBridge.h"
#include "vornCogVM.h"

#include "vornMusic.h"
#include "vornSound.h"
#include "vornSoundClass.h"
#include "vornSoundMixer.h"
#include "vornThing.h"

#include <algorithm>

namespace
{
// Script distances are in tenths of world units.
constexpr float DISTANCE_SCALE = 0.1f;
// The two defaults are already in world units, so DISTANCE_SCALE is not applied to them.
constexpr float DEFAULT_MIN_DISTANCE = 0.5f;
constexpr float DEFAULT_MAX_DISTANCE = 2.5f;
constexpr uint32_t POSITIONAL = VORNSOUNDMIXER_AT_POSITION;
constexpr uint32_t ON_THING = VORNSOUNDMIXER_ON_THING;

struct tRange
{
    float minDistance, maxDistance;
};

tRange Distances(float minDistance, float maxDistance)
{
    tRange r{minDistance < 0.0f ? DEFAULT_MIN_DISTANCE : minDistance * DISTANCE_SCALE,
             maxDistance < 0.0f ? DEFAULT_MAX_DISTANCE : maxDistance * DISTANCE_SCALE};
    // Keeps the maximum from falling below the minimum. For (20, 5) the scaled pair is 2.0 and
    // 0.5, and the maximum is raised to 2.0.
    r.maxDistance = std::max(r.maxDistance, r.minDistance);
    return r;
}

float Volume(float volume)
{
    return std::clamp(volume, 0.0f, VORNSOUNDMIXER_MAX_VOLUME);
}

// Gives scripts -1 when no channel was obtained; otherwise the unsigned handle is passed on as a
// signed number.
int32_t Handle(const vornSoundChannel* channel)
{
    return channel ? static_cast<int32_t>(channel->handle) : -1;
}

vornSoundChannel* Channel(int32_t handle)
{
    // 0 and -1 both mean no sound to a script, so they are turned away before the mixer is
    // searched. The result may still be null for other handles, and callers must test it.
    return handle == 0 || handle == -1 ? nullptr : vornSoundMixer_FindChannel(static_cast<uint32_t>(handle));
}

void PlaySong(vornCogInstance*, const vornCogArgs& a)
{
    const int32_t start = a.i[0], last = a.i[1], loopFirst = a.i[2];
    // A start of zero or less stops the music. Otherwise the script's order (start, last, first of
    // the loop) is rearranged for vornMusic_PlayTracks, which takes the loop's first track, the
    // last track and then the start.
    if (start <= 0)
        vornMusic_Stop();
    else
        vornMusic_PlayTracks(loopFirst, last, start, 1);
}

void PlayOnThing(vornCogInstance* self, const vornCogArgs& a)
{
    vornSound* sound = a.sound(0);
    vornThing* thing = a.thing(1);
    const float volume = Volume(a.f[2]);
    const tRange range = Distances(a.f[3], a.f[4]);
    uint32_t flags = static_cast<uint32_t>(a.i[5]);
    // A missing sound still pushes a result, and nothing is played or sent.
    if (!sound)
    {
        vornCogVM_PushInt(self, -1);
        return;
    }
    vornSoundChannel* channel = nullptr;
    vornCogNetMessage message{};
    message.id = VORNCOG_NET_SOUND;
    message.sound = sound;
    // Chooses among three forms: attached to the thing, fixed at the thing's present position, or
    // without a place when there is no thing. Each branch corrects the two placement bits so they
    // agree with the form used, because the same flags are sent in the message afterwards.
    if (thing && (flags & ON_THING))
    {
        flags &= ~POSITIONAL;
        channel = vornSoundMixer_PlayOnThing(sound, thing, volume, range.minDistance, range.maxDistance, flags);
    }
    else if (thing)
    {
        flags |= POSITIONAL;
        channel = vornSoundMixer_PlayAtPos(sound, &thing->position, thing->sector, volume, range.minDistance,
                                           range.maxDistance, flags);
    }
    else
    {
        flags &= ~(POSITIONAL | ON_THING);
        channel = vornSoundMixer_PlayGlobal(sound, volume, 0.0f, flags);
    }
    message.thing = thing;
    if (thing) message.position = thing->position;
    // The two slots change meaning with the form: the distance range when there is a thing,
    // otherwise volume and a centred pan of 0.
    message.flexes[0] = thing ? range.minDistance : volume;
    message.flexes[1] = thing ? range.maxDistance : 0.0f;
    message.ints[0] = static_cast<int32_t>(flags);
    // Sent even when no channel could be started here, in which case the handle in the message is
    // -1.
    message.ints[1] = Handle(channel);
    vornCogBridge_Send(self, message);
    vornCogVM_PushInt(self, Handle(channel));
}

void PlayAtPos(vornCogInstance* self, const vornCogArgs& a)
{
    vornSound* sound = a.sound(0);
    // A position with a NaN or infinite component is refused before it reaches the mixer or the
    // message.
    if (!sound || !a.finite(1))
    {
        vornCogVM_PushInt(self, -1);
        return;
    }
    const tRange range = Distances(a.f[3], a.f[4]);
    // The position bit is forced on, whatever flags the script passed.
    const uint32_t flags = static_cast<uint32_t>(a.i[5]) | POSITIONAL;
    vornSoundChannel* channel =
        vornSoundMixer_PlayAtPos(sound, &a.v[1], nullptr, Volume(a.f[2]), range.minDistance, range.maxDistance, flags);
    vornCogNetMessage message{};
    message.id = VORNCOG_NET_SOUND;
    message.sound = sound;
    message.position = a.v[1];
    message.flexes[0] = range.minDistance;
    message.flexes[1] = range.maxDistance;
    message.ints[0] = static_cast<int32_t>(flags);
    message.ints[1] = Handle(channel);
    vornCogBridge_Send(self, message);
    vornCogVM_PushInt(self, Handle(channel));
}

// Serves the local and the global verb. Both play without a position here; only the global form
// also sends a message.
template <bool Global> void PlayHere(vornCogInstance* self, const vornCogArgs& a)
{
    vornSound* sound = a.sound(0);
    const float volume = Volume(a.f[1]), pan = std::clamp(a.f[2], -1.0f, 1.0f);
    // Placement bits from the script are dropped, since this sound belongs to no thing or point.
    const uint32_t flags = static_cast<uint32_t>(a.i[3]) & ~(POSITIONAL | ON_THING);
    vornSoundChannel* channel = sound ? vornSoundMixer_PlayGlobal(sound, volume, pan, flags) : nullptr;
    // Unlike the placed forms, nothing is sent when the sound is missing or no channel was
    // obtained.
    if (Global && channel)
    {
        vornCogNetMessage message{};
        message.id = VORNCOG_NET_SOUND;
        message.sound = sound;
        message.flexes[0] = volume;
        message.flexes[1] = pan;
        message.ints[0] = static_cast<int32_t>(flags);
        message.ints[1] = Handle(channel);
        vornCogBridge_Send(self, message);
    }
    vornCogVM_PushInt(self, Handle(channel));
}

void StopSound(vornCogInstance* self, const vornCogArgs& a)
{
    vornSoundChannel* channel = Channel(a.i[0]);
    if (!channel) return;
    const float fade = a.f[1];
    // The message is filled and sent before the stop, while the channel still holds the index and
    // handle that identify it.
    vornCogNetMessage message{};
    message.id = VORNCOG_NET_STOPSOUND;
    message.ints[0] = channel->index;
    message.ints[1] = static_cast<int32_t>(channel->handle);
    message.flexes[0] = fade;
    vornCogBridge_Send(self, message);
    // A fade of zero or less stops the channel at once.
    if (fade <= 0.0f)
        vornSoundMixer_StopChannel(channel);
    else
    {
        // The fade sets its own flags first: the channel is told to go once silent after it.
        vornSoundMixer_FadeVolume(channel, 0.0f, fade);
        channel->flags |= VORNSOUNDMIXER_FREE_AT_ZERO;
    }
}

void LoadSound(vornCogInstance* self, const vornCogArgs& a)
{
    // Without a name no load is tried. A missing name and a failed load both push -1.
    const vornSound* sound = a.s[0] ? vornSound_Load(a.s[0], 0) : nullptr;
    vornCogVM_PushInt(self, sound ? static_cast<int32_t>(sound->index) : -1);
}

void PlayClass(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    const int32_t mode = a.i[1];
    // A thing without a sound class has no mode to play, so -1 is pushed and no message is sent.
    if (!thing || !thing->soundClass)
    {
        vornCogVM_PushInt(self, -1);
        return;
    }
    // The handle is taken once and used for both the message and the script's result, so the two
    // agree.
    const int32_t handle = Handle(vornSoundClass_PlayMode(thing, mode));
    vornCogNetMessage message{};
    message.id = VORNCOG_NET_SOUNDMODE;
    message.thing = thing;
    message.ints[0] = mode;
    message.ints[1] = handle;
    message.flexes[0] = -1.0f; // a random variant
    vornCogBridge_Send(self, message);
    vornCogVM_PushInt(self, handle);
}

void ChangeVolume(vornCogInstance*, const vornCogArgs& a)
{
    vornSoundChannel* channel = Channel(a.i[0]);
    // Only a positive duration is accepted; zero or less leaves the volume alone instead of
    // jumping to the new value.
    if (channel && a.f[2] > 0.0f) vornSoundMixer_FadeVolume(channel, Volume(a.f[1]), a.f[2]);
}

void ChangePitch(vornCogInstance*, const vornCogArgs& a)
{
    vornSoundChannel* channel = Channel(a.i[0]);
    // Both the pitch and the last argument must be above zero, or the call is ignored.
    if (channel && a.f[1] > 0.0f && a.f[2] > 0.0f) vornSoundMixer_SetPitch(channel, a.f[1], a.f[2]);
}

void SectorSound(vornCogInstance*, const vornCogArgs& a)
{
    // The sound may be null here and is passed on as it is; only a sector is required.
    if (a.sector(0)) vornSoundMixer_SetSectorSound(a.sector(0), a.sound(1), a.f[2]);
}

void MusicVolume(vornCogInstance*, const vornCogArgs& a)
{
    // Music takes a volume from 0 to 1, with its own limit instead of the mixer maximum used by
    // Volume.
    vornMusic_SetScriptVolume(std::clamp(a.f[0], 0.0f, 1.0f));
}

void SoundLength(vornCogInstance* self, const vornCogArgs& a)
{
    const vornSound* sound = a.sound(0);
    // Converts milliseconds to seconds, so 1500 gives 1.5; a missing sound gives 0.0.
    vornCogVM_PushFloat(self, sound ? static_cast<float>(sound->lengthMs) * 0.001f : 0.0f);
}

// Registration order fixes the symbol ids.
constexpr vornCogVerbEntry verbTable[] = {
    {"playsong", "iii", PlaySong},
    {"playsoundthing", "ntfffi", PlayOnThing},
    {"playsoundpos", "nvfffi", PlayAtPos},
    {"playsoundlocal", "nffi", PlayHere<false>},
    {"playsoundglobal", "nffi", PlayHere<true>},
    {"stopsound", "if", StopSound},
    {"loadsound", "s", LoadSound},
    {"playsoundclass", "ti", PlayClass},
    {"changesoundvol", "iff", ChangeVolume},
    {"changesoundpitch", "iff", ChangePitch},
    {"sectorsound", "Snf", SectorSound},
    {"setmusicvol", "f", MusicVolume},
    {"getsoundlen", "n", SoundLength},
};
// The name lookup below trusts this count as its bound, so a new verb needs the header's constant
// raised with it.
static_assert(std::size(verbTable) == VORNCOG_SOUND_VERB_COUNT);
} // namespace

void vornCogSoundVerbs_Register(vornCogSymbolTable* table)
{
    vornCogBridge_Register<verbTable>(table);
}

// Any position outside the table, negative ones included, gives null.
const char* vornCogSoundVerbs_GetName(int position)
{
    return position >= 0 && position < VORNCOG_SOUND_VERB_COUNT ? verbTable[position].name : nullptr;
}
