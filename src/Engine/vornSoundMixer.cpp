/*
 * Plays sounds through a fixed pool of channels, each of which borrows a sound buffer only while
 * it needs one. The play functions take a channel from the free stack; global sounds and the
 * listener's own start at once, while placed ones are only recorded and get their buffer in the
 * next vornSoundMixer_Tick. The tick runs fades, pitch slides, end detection and placement for
 * each channel in use, and fades the ambient loop when the view changes sector. Starts go through
 * StartUnderLimit, which keeps playingCount in step with the playing flags and may take a slot
 * from a one-shot. The mixer must be open, and placed sounds also need the getCamera hook.
 */
#include "vornSoundMixer.h"

#include "vornTime.h"

#include "vornSector.h"
#include "vornSound.h"
#include "vornSoundClass.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdFloat.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint32_t HANDLE_SERIAL_MASK = 0xFFFF;
constexpr int FIRST_PERSON_KINDS = 4;
// Flags a caller may not pass for a global sound. The position flags would hand it to
// UpdatePosition, and a playing flag that StartUnderLimit did not set would make ReleaseBuffer
// lower playingCount for a start that was never counted.
constexpr uint32_t GLOBAL_DROPPED =
    VORNSOUNDMIXER_AT_POSITION | VORNSOUNDMIXER_ON_THING | VORNSOUNDMIXER_PLAYING;
// A channel with any one of these flags is passed over when StartUnderLimit looks for a slot to
// take.
constexpr uint32_t TAKEOVER_SPARED = VORNSOUNDMIXER_LOOP | VORNSOUNDMIXER_NO_TAKEOVER | VORNSOUNDMIXER_NO_VOICE_GUARD;

bool open;
vornSoundChannel channels[VORNSOUNDMIXER_CHANNELS];
// Indices of the free channels; the top of the stack is at freeCount - 1.
int freeStack[VORNSOUNDMIXER_CHANNELS];
int freeCount;
int playingCount;
int limit = VORNSOUNDMIXER_DEFAULT_LIMIT;
int takeoverPosition;
vornThing* listenerThing;
// The sector whose ambient sound was last applied. Setting it to null makes the next tick apply
// the view's sector again.
vornSector* lastSector;
vornSoundChannel* ambient;
bool underWater;
uint32_t handleSerial;
vornSoundMixerHooks hooks;

// The listener's own sounds carry the on-thing flag too, but are left out here so that distance
// and pan never touch them.
bool Positional(const vornSoundChannel* c)
{
    return (c->flags & (VORNSOUNDMIXER_AT_POSITION | VORNSOUNDMIXER_ON_THING)) && !(c->flags & VORNSOUNDMIXER_OWN);
}

bool GetView(vornSoundView* view)
{
    return hooks.getCamera && hooks.getCamera(view);
}

// Takes a free channel, or returns null when none is left. A non-null sound is what marks a
// channel as in use, so a caller that fails later must hand it back with FreeChannel.
vornSoundChannel* NewChannel(vornSound* sound, uint32_t flags)
{
    if (freeCount == 0) return nullptr;
    vornSoundChannel* c = &channels[freeStack[--freeCount]];
    // The reset below wipes the whole record, so the index is carried across it.
    const int index = c->index;
    *c = vornSoundChannel{};
    c->index = index;
    c->sound = sound;
    c->flags = flags;
    c->pitch = 1.0f;
    handleSerial = (handleSerial + 1) & HANDLE_SERIAL_MASK;
    if (handleSerial == 0) handleSerial = 1;
    const int slot = hooks.localPlayerSlot ? hooks.localPlayerSlot() : 0;
    // The player slot plus one fills the upper half and the serial the lower: slot 0 with serial 1
    // gives 0x10001. For slots from 0 up the handle is therefore not 0, which stands for no sound.
    c->handle = static_cast<uint32_t>(slot + 1) << 16 | handleSerial;
    return c;
}

// Gets the buffer and counts the use on the sound; ReleaseBuffer takes that count back. On failure
// nothing is held, but the channel itself is still the caller's to free.
bool ObtainBuffer(vornSoundChannel* c)
{
    c->buffer = vornSound_EnsureLoaded(c->sound);
    if (!c->buffer) return false;
    ++c->sound->inUse;
    c->buffer3D = stdSound_use3D ? stdSound_Get3DBuffer(c->buffer) : nullptr;
    return true;
}

// Gives up the buffer but keeps the channel and its sound, so that a loop can go silent and obtain
// a buffer again later. Without a buffer it does nothing, so repeated calls do not disturb the
// counts.
void ReleaseBuffer(vornSoundChannel* c)
{
    if (!c->buffer) return;
    if (c->flags & VORNSOUNDMIXER_PLAYING)
    {
        stdSound_BufferStop(c->buffer);
        --playingCount;
        c->flags &= ~VORNSOUNDMIXER_PLAYING;
    }
    if (c->buffer3D) stdSound_3DRelease(c->buffer3D);
    stdSound_BufferRelease(c->buffer);
    c->buffer = nullptr;
    c->buffer3D = nullptr;
    if (c->sound && c->sound->inUse) --c->sound->inUse;
}

void FreeChannel(vornSoundChannel* c)
{
    // A channel without a sound is already on the free stack. Freeing it again would push its
    // index twice and give one channel to two sounds.
    if (!c || !c->sound) return;
    ReleaseBuffer(c);
    if (c == ambient) ambient = nullptr;
    const int index = c->index;
    *c = vornSoundChannel{};
    c->index = index;
    freeStack[freeCount++] = index;
}

// Plays the channel's buffer when a slot under the limit is free or can be taken from a one-shot.
bool StartUnderLimit(vornSoundChannel* c)
{
    if (playingCount >= limit)
    {
        vornSoundChannel* victim = nullptr;
        // The first pass searches from takeoverPosition to the end, the second from the start.
        // With the position at 5, channels 5 and up are tried first, then the array from 0.
        for (int pass = 0; pass < 2 && !victim; ++pass)
            for (int i = pass ? 0 : takeoverPosition; i < VORNSOUNDMIXER_CHANNELS; ++i)
            {
                vornSoundChannel* v = &channels[i];
                if ((v->flags & VORNSOUNDMIXER_PLAYING) && !(v->flags & TAKEOVER_SPARED))
                {
                    victim = v;
                    break;
                }
            }
        if (victim)
        {
            // The next search begins after this victim, so takeovers move round the pool instead
            // of hitting the low channels each time.
            takeoverPosition = (victim->index + 1) % VORNSOUNDMIXER_CHANNELS;
            ReleaseBuffer(victim);
            if (!(victim->flags & VORNSOUNDMIXER_LOOP)) FreeChannel(victim);
        }
    }
    // Still full, because there was nothing to take or the limit is 0. The caller decides whether
    // the channel is freed or waits.
    if (playingCount >= limit) return false;
    stdSound_CommitDeferred();
    stdSound_BufferPlay(c->buffer, (c->flags & VORNSOUNDMIXER_LOOP) ? 1 : 0);
    c->flags |= VORNSOUNDMIXER_PLAYING;
    ++playingCount;
    return true;
}

// Stored as a reciprocal so that the volume needs only a multiplication: distances 2 and 10 give
// 0.125. Equal distances give 0, which means no fading with distance instead of a division by
// zero.
float Falloff(float minDistance, float maxDistance)
{
    return maxDistance != minDistance ? 1.0f / (maxDistance - minDistance) : 0.0f;
}

// Unpositioned and own sounds take their volume straight; positional ones at the next update.
void ApplyStraightVolume(vornSoundChannel* c)
{
    if (c->buffer && !Positional(c)) stdSound_BufferSetVolume(c->buffer, c->volume * VORNSOUNDMIXER_BUFFER_SCALE);
}

void ApplyDistanceVolume(vornSoundChannel* c, float volume)
{
    const float v = vornSoundMixer_DistanceVolume(volume, c->distance, c->minDistance, c->falloff);
    // At the maximum distance the sound is silent: the buffer's volume scale bottoms out at an
    // audible level, so a zero is a mute.
    if (v <= 0.0f)
        stdSound_BufferMute(c->buffer);
    else
        stdSound_BufferSetVolume(c->buffer, v * VORNSOUNDMIXER_BUFFER_SCALE);
}

void StartAmbient(vornSound* sound, float volume)
{
    vornSoundChannel* c = NewChannel(sound, VORNSOUNDMIXER_LOOP);
    if (!c) return;
    if (!ObtainBuffer(c))
    {
        FreeChannel(c);
        return;
    }
    if (c->buffer3D) stdSound_3DSetMode(c->buffer3D, STDSOUND_3D_DISABLE);
    // Starts silent and lets the fade below raise it. The fade has to see a volume that differs
    // from its target, or it would return without doing anything.
    c->volume = 0.0f;
    stdSound_BufferSetVolume(c->buffer, 0.0f);
    stdSound_BufferSetPan(c->buffer, 0.0f);
    if (!StartUnderLimit(c))
    {
        FreeChannel(c);
        return;
    }
    vornSoundMixer_FadeVolume(c, volume, VORNSOUNDMIXER_AMBIENT_FADE);
    ambient = c;
}

void FadeOutAndForget(vornSoundChannel* c)
{
    vornSoundMixer_FadeVolume(c, 0.0f, VORNSOUNDMIXER_AMBIENT_FADE);
    // Set after the fade call, because vornSoundMixer_FadeVolume clears this flag.
    c->flags |= VORNSOUNDMIXER_FREE_AT_ZERO;
    // A channel already at zero gets no fade, so UpdateChannel would never reach the point where
    // it frees it. Clearing ambient afterwards lets a new loop fade in while the old one fades
    // out.
    if (c->volume <= 0.0f) FreeChannel(c);
    ambient = nullptr;
}

void EnterSector(vornSector* sector)
{
    const bool water = sector && (sector->flags & VORNSECTOR_UNDERWATER);
    // The provider setting is sent only when the view crosses the surface, not on each change of
    // sector.
    if (water && !underWater) stdSound_SetProviderSetting(VORNSOUNDMIXER_WATER_ABSORPTION);
    if (!water && underWater) stdSound_SetProviderSetting(VORNSOUNDMIXER_AIR_ABSORPTION);
    underWater = water;

    // An ambient volume of zero counts as no ambient sound, so no channel is spent on a silent
    // loop.
    vornSound* sound = sector && sector->ambientSoundVolume != 0.0f ? sector->ambientSound : nullptr;
    const float volume = sector ? sector->ambientSoundVolume : 0.0f;
    if (!sound)
    {
        if (ambient) FadeOutAndForget(ambient);
    }
    else if (!ambient)
        StartAmbient(sound, volume);
    else if (ambient->sound == sound)
        vornSoundMixer_FadeVolume(ambient, std::clamp(volume, 0.0f, VORNSOUNDMIXER_MAX_VOLUME),
                                  VORNSOUNDMIXER_AMBIENT_FADE);
    else
    {
        FadeOutAndForget(ambient);
        StartAmbient(sound, volume);
    }
}

// Returns false when the channel was freed.
bool UpdatePosition(vornSoundChannel* c, const vornSoundView& view)
{
    if ((c->flags & VORNSOUNDMIXER_ON_THING) && c->thing)
    {
        // Copied on each update, so the channel follows a moving thing and takes on the water
        // state of the thing's sector.
        c->position = c->thing->position;
        const bool water = c->thing->sector && (c->thing->sector->flags & VORNSECTOR_UNDERWATER);
        c->flags = water ? c->flags | VORNSOUNDMIXER_UNDERWATER : c->flags & ~VORNSOUNDMIXER_UNDERWATER;
    }
    tsVector_Sub3(&c->direction, &c->position, &view.position);
    // Being too far along one axis already puts the source out of range, which saves the square
    // root. With a maximum of 20 and an x difference of 25, the distance becomes 21 and the range
    // test below rejects it.
    if (std::fabs(c->direction.x) > c->maxDistance || std::fabs(c->direction.y) > c->maxDistance ||
        std::fabs(c->direction.z) > c->maxDistance)
        c->distance = c->maxDistance + 1.0f;
    else
    {
        c->distance = tsVector_NormalizeFast3(&c->direction);
        const bool sourceWater = (c->flags & VORNSOUNDMIXER_UNDERWATER) != 0;
        const bool cameraWater = view.sector && (view.sector->flags & VORNSECTOR_UNDERWATER);
        // Sound that crosses the water surface is treated as if its source were at a scaled
        // distance. This comes before the range test, so the scaling can affect both audibility
        // and volume.
        if (c->distance < c->maxDistance && sourceWater != cameraWater) c->distance *= VORNSOUNDMIXER_WATER_DISTANCE;
    }

    if (c->distance > c->maxDistance)
    {
        // Out of range, a loop keeps its channel without a buffer and gets one again when it comes
        // back; a one-shot ends here.
        ReleaseBuffer(c);
        if (!(c->flags & VORNSOUNDMIXER_LOOP))
        {
            FreeChannel(c);
            return false;
        }
        return true;
    }
    // This is also where a sound from vornSoundMixer_PlayAtPos or vornSoundMixer_PlayOnThing gets
    // its first buffer.
    if (!c->buffer)
    {
        if (!ObtainBuffer(c))
        {
            FreeChannel(c);
            return false;
        }
        if (c->buffer3D) stdSound_3DSetMode(c->buffer3D, STDSOUND_3D_NORMAL);
    }
    if (c->buffer3D)
    {
        ApplyDistanceVolume(c, c->volume);
        tsVector3 devicePosition;
        tsVector_Scale3(&devicePosition, &c->position, VORNSOUNDMIXER_DEVICE_SCALE);
        stdSound_3DSetPosition(c->buffer3D, &devicePosition.x);
    }
    else
    {
        float volume = c->volume;
        if (!(c->flags & VORNSOUNDMIXER_NO_PAN))
        {
            // The direction has unit length, so its dot product with the right vector runs from
            // about -1 at the far left to 1 at the far right. The one with the forward vector is
            // negative behind the camera, and damping grows as it nears -1.
            stdSound_BufferSetPan(c->buffer, tsVector_Dot3(&view.orientation.right, &c->direction));
            const float h = tsVector_Dot3(&view.orientation.forward, &c->direction);
            if (h < 0.0f) volume *= 1.0f - VORNSOUNDMIXER_REAR_DAMPING * -h;
        }
        ApplyDistanceVolume(c, volume);
    }
    if (c->flags & VORNSOUNDMIXER_FOLLOW_VELOCITY)
    {
        // The thing is gone, so there is no velocity left to follow.
        if (!c->thing)
            c->flags &= ~VORNSOUNDMIXER_FOLLOW_VELOCITY;
        else if (c->buffer3D && c->thing->moveType == VORNTHING_MOVE_PHYSICS)
        {
            tsVector3 velocity;
            tsVector_Scale3(&velocity, &c->thing->physics.velocity, VORNSOUNDMIXER_DEVICE_SCALE);
            stdSound_3DSetVelocity(c->buffer3D, &velocity.x);
        }
    }
    if (!(c->flags & VORNSOUNDMIXER_PLAYING) && !StartUnderLimit(c))
    {
        // Over the limit: a loop waits for a free slot, a one-shot is dropped.
        ReleaseBuffer(c);
        if (!(c->flags & VORNSOUNDMIXER_LOOP))
        {
            FreeChannel(c);
            return false;
        }
    }
    return true;
}

// Advances one channel by dt seconds. Fades and slides come first so that UpdatePosition works
// with the new volume, and each path that frees the channel returns at once, since its record is
// then blank.
void UpdateChannel(vornSoundChannel* c, float dt, const vornSoundView& view)
{
    if (c->flags & VORNSOUNDMIXER_FADING_DOWN)
    {
        c->volume -= c->fadeRate * dt;
        if (c->volume <= c->fadeTarget)
        {
            c->volume = c->fadeTarget;
            c->flags &= ~VORNSOUNDMIXER_FADING_DOWN;
        }
        // Does nothing for a positional channel, whose faded volume is applied in UpdatePosition.
        ApplyStraightVolume(c);
        if ((c->flags & VORNSOUNDMIXER_FREE_AT_ZERO) && c->volume <= 0.0f)
        {
            FreeChannel(c);
            return;
        }
    }
    if (c->flags & VORNSOUNDMIXER_FADING_UP)
    {
        c->volume += c->fadeRate * dt;
        if (c->volume >= c->fadeTarget)
        {
            c->volume = c->fadeTarget;
            c->flags &= ~VORNSOUNDMIXER_FADING_UP;
        }
        c->volume = std::clamp(c->volume, 0.0f, VORNSOUNDMIXER_MAX_VOLUME);
        ApplyStraightVolume(c);
    }
    if (c->flags & VORNSOUNDMIXER_PITCH_SLIDING)
    {
        c->pitch += c->pitchRate * dt;
        // The sign of the rate tells from which side the target is reached. Going from 1.0 to 2.0
        // at a rate of 2 takes half a second, and any overshoot is set back to the target.
        if ((c->pitchRate > 0.0f && c->pitch >= c->pitchTarget) || (c->pitchRate < 0.0f && c->pitch <= c->pitchTarget))
        {
            c->pitch = c->pitchTarget;
            c->flags &= ~VORNSOUNDMIXER_PITCH_SLIDING;
        }
        if (c->buffer)
            stdSound_BufferSetFrequency(c->buffer,
                                        static_cast<uint32_t>(std::max(0, truncToInt(c->sound->sampleRate * c->pitch))));
    }
    // A paused buffer reports itself stopped too: only a one-shot that ran out is done.
    if ((c->flags & VORNSOUNDMIXER_PLAYING) && !(c->flags & (VORNSOUNDMIXER_LOOP | VORNSOUNDMIXER_PAUSED)) &&
        stdSound_BufferIsPlaying(c->buffer, nullptr) == 0)
    {
        FreeChannel(c);
        return;
    }
    if (Positional(c)) UpdatePosition(c, view);
}

// Guards the public calls that take a channel: a closed mixer, a null pointer and a channel
// already freed are all ignored.
bool Usable(const vornSoundChannel* c)
{
    return open && c && c->sound;
}
} // namespace

int vornSoundMixer_Startup()
{
    open = false;
    handleSerial = 0;
    hooks = vornSoundMixerHooks{};
    limit = VORNSOUNDMIXER_DEFAULT_LIMIT;
    return 1;
}

void vornSoundMixer_Shutdown()
{
    // Closing comes first so that the channels give back their buffers before the hooks are
    // cleared.
    vornSoundMixer_Close();
    hooks = vornSoundMixerHooks{};
}

namespace
{
// Gives the world a handle instead of a pointer, with 0 when nothing was played.
uint32_t PlayThingMode(vornThing* thing, int mode)
{
    const vornSoundChannel* channel = vornSoundClass_PlayMode(thing, mode);
    return channel ? channel->handle : 0;
}

void SwapThingHooks(bool on)
{
    // Works on a copy of the world's whole hook table, so the hooks not named here are passed back
    // as they were.
    vornWorldHooks worldHooks = *vornWorld_GetHooks();
    stdHooks_Swap(worldHooks.things.loadSoundClass, vornSoundClass_Load, on);
    stdHooks_Swap(worldHooks.things.soundMode, PlayThingMode, on);
    stdHooks_Swap(worldHooks.things.releaseSound, vornSoundMixer_ReleaseThing, on);
    vornWorld_SetHooks(&worldHooks);
}
} // namespace

void vornSoundMixer_Register()
{
    SwapThingHooks(true);
}

void vornSoundMixer_Unregister()
{
    SwapThingHooks(false);
}

// Null clears all hooks. Each hook is tested before it is called, but without getCamera the tick
// does nothing and vornSoundMixer_PlayAtPos plays nothing.
void vornSoundMixer_SetHooks(const vornSoundMixerHooks* newHooks)
{
    hooks = newHooks ? *newHooks : vornSoundMixerHooks{};
}

const vornSoundMixerHooks* vornSoundMixer_GetHooks()
{
    return &hooks;
}

int vornSoundMixer_Open()
{
    // Opening twice is refused, because the loop below would wipe channels that still hold
    // buffers.
    if (open || !vornSound_IsStarted()) return 0;
    for (int i = 0; i < VORNSOUNDMIXER_CHANNELS; ++i)
    {
        channels[i] = vornSoundChannel{};
        channels[i].index = i;
        // Popping gives channel 0 first.
        freeStack[i] = VORNSOUNDMIXER_CHANNELS - 1 - i;
    }
    freeCount = VORNSOUNDMIXER_CHANNELS;
    playingCount = 0;
    takeoverPosition = 0;
    ambient = nullptr;
    lastSector = nullptr;
    listenerThing = nullptr;
    open = true;
    return 1;
}

// Frees all channels but leaves the hooks, the limit and the handle serial alone, so an old handle
// does not match the first channels taken after the mixer opens again.
void vornSoundMixer_Close()
{
    if (!open) return;
    for (vornSoundChannel& c : channels) FreeChannel(&c);
    ambient = nullptr;
    lastSector = nullptr;
    listenerThing = nullptr;
    stdSound_SetProviderSetting(0.0f);
    underWater = false;
    open = false;
}

int vornSoundMixer_IsOpen()
{
    return open ? 1 : 0;
}

void vornSoundMixer_SetLimit(int newLimit)
{
    // Lowering the limit stops nothing by itself; it is tested when a channel starts.
    limit = std::clamp(newLimit, 0, VORNSOUNDMIXER_CHANNELS);
}

int vornSoundMixer_GetLimit()
{
    return limit;
}

int vornSoundMixer_GetPlayingCount()
{
    return playingCount;
}

// Starts the sound at once, since the tick never places an unpositioned channel. Returns null when
// no channel is free, the buffer cannot be obtained or the limit leaves no room.
vornSoundChannel* vornSoundMixer_PlayGlobal(vornSound* sound, float volume, float pan, uint32_t flags)
{
    if (!open || !sound) return nullptr;
    vornSoundChannel* c = NewChannel(sound, flags & ~GLOBAL_DROPPED);
    if (!c) return nullptr;
    if (!ObtainBuffer(c))
    {
        FreeChannel(c);
        return nullptr;
    }
    if (c->buffer3D) stdSound_3DSetMode(c->buffer3D, STDSOUND_3D_DISABLE);
    c->volume = std::clamp(volume, 0.0f, VORNSOUNDMIXER_MAX_VOLUME);
    stdSound_BufferSetVolume(c->buffer, c->volume * VORNSOUNDMIXER_BUFFER_SCALE);
    c->pan = std::clamp(pan, -1.0f, 1.0f);
    stdSound_BufferSetPan(c->buffer, pan);
    if (!StartUnderLimit(c))
    {
        FreeChannel(c);
        return nullptr;
    }
    return c;
}

// Only records the sound; the next tick obtains the buffer and sets volume and pan before starting
// it. The sector matters only for whether the source is under water.
vornSoundChannel* vornSoundMixer_PlayAtPos(vornSound* sound, const tsVector3* position, vornSector* sector,
                                           float volume, float minDistance, float maxDistance, uint32_t flags)
{
    vornSoundView view;
    if (!open || !sound || !position || !GetView(&view)) return nullptr;
    flags |= VORNSOUNDMIXER_AT_POSITION;
    if (sector && (sector->flags & VORNSECTOR_UNDERWATER)) flags |= VORNSOUNDMIXER_UNDERWATER;
    tsVector3 direction;
    tsVector_Sub3(&direction, position, &view.position);
    const float distance = tsVector_NormalizeFast3(&direction);
    // A one-shot out of range would be over before it could be heard, but a loop may come into
    // range later.
    if (!(flags & VORNSOUNDMIXER_LOOP) && distance > maxDistance) return nullptr;
    vornSoundChannel* c = NewChannel(sound, flags);
    if (!c) return nullptr;
    c->volume = std::clamp(volume, 0.0f, VORNSOUNDMIXER_MAX_VOLUME);
    c->position = *position;
    c->minDistance = minDistance;
    c->maxDistance = maxDistance;
    c->falloff = Falloff(minDistance, maxDistance);
    c->direction = direction;
    c->distance = distance;
    return c;
}

vornSoundChannel* vornSoundMixer_PlayOnThing(vornSound* sound, vornThing* thing, float volume, float minDistance,
                                             float maxDistance, uint32_t flags)
{
    if (!open || !sound || !thing) return nullptr;
    volume = std::clamp(volume, 0.0f, VORNSOUNDMIXER_MAX_VOLUME);
    const bool loop = (flags & VORNSOUNDMIXER_LOOP) != 0;
    tsVector3 direction{};
    float distance = VORNSOUNDMIXER_LOOP_START_DISTANCE;
    vornSoundView view;
    if (GetView(&view))
    {
        tsVector_Sub3(&direction, &thing->position, &view.position);
        const float d = tsVector_NormalizeFast3(&direction);
        if (!loop)
        {
            if (d > maxDistance) return nullptr;
            distance = d;
        }
    }
    // A voice of an actor waits until its previous voice has had time to end.
    if ((thing->type == VORNTHING_ACTOR || thing->type == VORNTHING_PLAYER) && (flags & VORNSOUNDMIXER_VOICE) &&
        !(flags & (VORNSOUNDMIXER_NO_TAKEOVER | VORNSOUNDMIXER_NO_VOICE_GUARD)))
    {
        if (vornTime_gameTimeMs < thing->actor.voiceBusyUntilMs) return nullptr;
        // At game time 5000 a voice of 1200 ms blocks the actor's next one until 6200.
        thing->actor.voiceBusyUntilMs = vornTime_gameTimeMs + sound->lengthMs;
    }
    const vornThing* localPlayer = vornWorld_current ? vornWorld_current->localPlayer : nullptr;
    // Sent before a channel is taken, so the AI is alerted even when the pool is full. A sound
    // turned away above, by range or by the voice guard, alerts nobody.
    if ((thing == localPlayer || thing->moveType == VORNTHING_MOVE_PATH) && hooks.aiAlert)
        hooks.aiAlert(thing->sector, &thing->position, maxDistance * VORNSOUNDMIXER_ALERT_LOUDNESS, thing);

    // The no-takeover flag has done its work in the voice guard and is dropped, so by itself it
    // does not protect a thing's sound from takeover.
    vornSoundChannel* c = NewChannel(sound, (flags | VORNSOUNDMIXER_ON_THING) &
                                                ~(VORNSOUNDMIXER_NO_TAKEOVER | VORNSOUNDMIXER_PLAYING));
    if (!c) return nullptr;
    c->thing = thing;
    c->volume = volume;
    c->minDistance = minDistance;
    c->maxDistance = maxDistance;
    c->falloff = Falloff(minDistance, maxDistance);
    c->position = thing->position;
    c->direction = direction;
    c->distance = distance;
    // Sounds of other things wait for the next tick, which places them before they start.
    if (thing != listenerThing) return c;

    // The listener's own sounds are neither placed nor damped, and start at once.
    if (!ObtainBuffer(c))
    {
        FreeChannel(c);
        return nullptr;
    }
    stdSound_BufferSetVolume(c->buffer, c->volume * VORNSOUNDMIXER_BUFFER_SCALE);
    c->flags |= VORNSOUNDMIXER_OWN;
    if (c->buffer3D) stdSound_3DSetMode(c->buffer3D, STDSOUND_3D_DISABLE);
    if (!StartUnderLimit(c) && !loop)
    {
        FreeChannel(c);
        return nullptr;
    }
    return c;
}

void vornSoundMixer_SetPitch(vornSoundChannel* c, float pitch, float seconds)
{
    if (!Usable(c)) return;
    if (seconds > 0.0f)
    {
        // The tick carries out the slide: from pitch 1.0 to 1.5 in 2 seconds the rate is 0.25 per
        // second.
        const float rate = (pitch - c->pitch) / seconds;
        if (rate != 0.0f)
        {
            c->pitchRate = rate;
            c->pitchTarget = pitch;
            c->flags |= VORNSOUNDMIXER_PITCH_SLIDING;
        }
        return;
    }
    vornSoundMixer_SetPitchNow(c, pitch);
}

// Returns 1 only when a buffer took the new frequency. Without a buffer the pitch is still stored,
// though the result is 0.
int vornSoundMixer_SetPitchNow(vornSoundChannel* c, float pitch)
{
    if (!Usable(c)) return 0;
    c->pitch = pitch;
    if (!c->buffer) return 0;
    stdSound_BufferSetFrequency(c->buffer, static_cast<uint32_t>(std::max(0, truncToInt(c->sound->sampleRate * pitch))));
    return 1;
}

void vornSoundMixer_FadeVolume(vornSoundChannel* c, float volume, float seconds)
{
    if (!Usable(c)) return;
    const float v = std::clamp(volume, 0.0f, VORNSOUNDMIXER_MAX_VOLUME);
    // Returns before any flag is touched; FadeOutAndForget relies on this and handles a volume of
    // zero itself.
    if (v == c->volume) return;
    c->flags &= ~(VORNSOUNDMIXER_FREE_AT_ZERO | VORNSOUNDMIXER_FADING_UP | VORNSOUNDMIXER_FADING_DOWN);
    if (seconds != 0.0f)
    {
        // The rate is kept positive and the flag holds the direction: from 1.0 to 0.25 in half a
        // second gives 1.5 per second, fading down.
        c->fadeRate = std::fabs(v - c->volume) / std::fabs(seconds);
        c->fadeTarget = v;
        c->flags |= v > c->volume ? VORNSOUNDMIXER_FADING_UP : VORNSOUNDMIXER_FADING_DOWN;
        return;
    }
    c->volume = v;
    ApplyStraightVolume(c);
}

void vornSoundMixer_SetVolume(vornSoundChannel* c, float volume)
{
    if (!Usable(c)) return;
    // A fade under way is not cancelled and goes on from this new value.
    c->volume = std::clamp(volume, 0.0f, VORNSOUNDMIXER_MAX_VOLUME);
    ApplyStraightVolume(c);
}

// Finds the first channel that holds the sound, even one that waits without a buffer; a null thing
// matches any. Returns the channel's index, or -1.
int vornSoundMixer_FindPlaying(vornThing* thing, vornSound* sound)
{
    if (!open) return -1;
    for (const vornSoundChannel& c : channels)
        if (c.sound && c.sound == sound && (!thing || c.thing == thing)) return c.index;
    return -1;
}

// Safer to keep than a pointer: a reused channel has a new serial, so an old handle finds nothing
// until the 16-bit serial comes round again.
vornSoundChannel* vornSoundMixer_FindChannel(uint32_t handle)
{
    if (!open || handle == 0) return nullptr;
    for (vornSoundChannel& c : channels)
        if (c.sound && c.handle == handle) return &c;
    return nullptr;
}

// May return a free channel, so the caller has to test its sound.
vornSoundChannel* vornSoundMixer_GetChannel(int index)
{
    return index >= 0 && index < VORNSOUNDMIXER_CHANNELS ? &channels[index] : nullptr;
}

vornSoundChannel* vornSoundMixer_GetAmbient()
{
    return ambient;
}

void vornSoundMixer_StopChannel(vornSoundChannel* c)
{
    if (Usable(c)) FreeChannel(c);
}

void vornSoundMixer_StopThingSounds(vornThing* thing, vornSound* sound)
{
    if (!thing) return;
    if (open)
        for (vornSoundChannel& c : channels)
            if (c.sound && c.thing == thing && (!sound || c.sound == sound)) FreeChannel(&c);
    // Lets the next voice start at once. A player's guard is cleared on each call, another actor's
    // only when all its sounds are stopped, and both even while the mixer is closed.
    if (thing->type == VORNTHING_PLAYER || (thing->type == VORNTHING_ACTOR && !sound)) thing->actor.voiceBusyUntilMs = 0;
}

// Has to run before the thing goes away, because channels hold a plain pointer that UpdatePosition
// reads on each tick. Loops are freed, since nothing would be left to end them.
void vornSoundMixer_ReleaseThing(vornThing* thing)
{
    if (!open || !thing) return;
    for (vornSoundChannel& c : channels)
    {
        if (!c.sound || c.thing != thing) continue;
        if (c.flags & VORNSOUNDMIXER_LOOP)
        {
            FreeChannel(&c);
            continue;
        }
        // A one-shot plays on where the thing was last.
        c.position = thing->position;
        c.thing = nullptr;
        // From here on the channel is an ordinary sound at a fixed point.
        c.flags = (c.flags & ~(VORNSOUNDMIXER_ON_THING | VORNSOUNDMIXER_FOLLOW_VELOCITY)) | VORNSOUNDMIXER_AT_POSITION;
    }
    if (listenerThing == thing) listenerThing = nullptr;
}

void vornSoundMixer_StopAll()
{
    if (!open) return;
    for (vornSoundChannel& c : channels) FreeChannel(&c);
}

// Does nothing in a multiplayer game. Paused channels keep their playing flag and so still count
// toward the limit; the paused flag keeps UpdateChannel from taking them for finished.
void vornSoundMixer_PauseAll()
{
    if (!open || (hooks.isMultiplayer && hooks.isMultiplayer())) return;
    for (vornSoundChannel& c : channels)
        if (c.sound && c.buffer && (c.flags & VORNSOUNDMIXER_PLAYING) && !(c.flags & VORNSOUNDMIXER_PAUSED))
        {
            stdSound_BufferPause(c.buffer);
            c.flags |= VORNSOUNDMIXER_PAUSED;
        }
}

void vornSoundMixer_ResumeAll()
{
    if (!open || (hooks.isMultiplayer && hooks.isMultiplayer())) return;
    for (vornSoundChannel& c : channels)
        if (c.sound && (c.flags & VORNSOUNDMIXER_PAUSED))
        {
            // Restarted directly and not through StartUnderLimit, because the channel was counted
            // all along and would otherwise be counted twice.
            if (c.buffer) stdSound_BufferPlay(c.buffer, (c.flags & VORNSOUNDMIXER_LOOP) ? 1 : 0);
            c.flags &= ~VORNSOUNDMIXER_PAUSED;
        }
}

void vornSoundMixer_SetSectorSound(vornSector* sector, vornSound* sound, float volume)
{
    if (!sector) return;
    sector->ambientSound = sound;
    sector->ambientSoundVolume = volume;
    // If this is the sector in effect, the next tick sees a change and EnterSector fades to the
    // new sound or volume.
    if (sector == lastSector) lastSector = nullptr;
}

void vornSoundMixer_SyncLooping()
{
    if (!open || !hooks.sendSound) return;
    // The ambient loop is left out because it comes from the sector of the local view.
    for (vornSoundChannel& c : channels)
        if (c.sound && (c.flags & VORNSOUNDMIXER_LOOP) && &c != ambient)
            hooks.sendSound(&c);
}

void vornSoundMixer_Tick(float frameSeconds)
{
    vornSoundView view;
    if (!open || !GetView(&view)) return;
    // In a first-person view the local player is the listener, and sounds then started on that
    // thing play without placement. In other views no thing is.
    listenerThing = view.kind < FIRST_PERSON_KINDS && vornWorld_current ? vornWorld_current->localPlayer : nullptr;
    // Done before the channels are updated, so a new ambient loop takes its first fade step in the
    // same tick.
    if (view.sector != lastSector)
    {
        lastSector = view.sector;
        EnterSector(view.sector);
    }
    for (vornSoundChannel& c : channels)
        if (c.sound) UpdateChannel(&c, frameSeconds, view);
    tsVector3 position;
    // Uses the same scale as the source positions, so distances agree on the device.
    tsVector_Scale3(&position, &view.position, VORNSOUNDMIXER_DEVICE_SCALE);
    stdSound_SetListener(&position.x, &view.orientation.forward.x, &view.orientation.up.x);
}

float vornSoundMixer_DistanceVolume(float volume, float distance, float minDistance, float falloff)
{
    // Full volume up to the minimum distance, then a straight line to silence. With distances 2
    // and 10 the falloff is 0.125, so a source 4 away gives x = 0.25 and keeps three quarters of
    // its volume.
    float x = distance > minDistance ? (distance - minDistance) * falloff : 0.0f;
    x = std::clamp(x, 0.0f, 1.0f);
    return std::clamp(volume * (1.0f - x), 0.0f, VORNSOUNDMIXER_MAX_VOLUME);
}
