// The sound channels over the loopback device: the limit and take-over, range starts and stops,
// the distance, rear and pan rules, things that go away, the voice guard and ambient cross-fades on a
// virtual clock; and the music's range rule and its 5-second check.

#include "World/worldTest.h"

#include "support/waveKit.h"

#include "vornMusic.h"
#include "vornNetMsg.h"
#include "vornNetThing.h"
#include "vornSector.h"
#include "vornSound.h"
#include "vornSoundMixer.h"
#include "vornTime.h"

#include "stdMci.h"

#include "platAudio.h"
#include "platMusic.h"

#include <vector>

namespace
{
using namespace waveKit;

vornSoundView camera;
int GetCamera(vornSoundView* view)
{
    *view = camera;
    return 1;
}

class vornSoundMixerTest : public WorldTest
{
protected:
    void SetUp() override
    {
        if (!platAudio_StartupLoopback(22050)) GTEST_SKIP() << "the OpenAL library has no ALC_SOFT_loopback";
        stdSound_use3D = 0;
        ASSERT_EQ(1, vornSound_StartupCache());
        vornSoundMixer_Startup();
        camera = vornSoundView{};
        camera.orientation.right = {1, 0, 0};
        camera.orientation.forward = {0, 1, 0};
        camera.orientation.up = {0, 0, 1};
        camera.kind = 4;
        vornSoundMixerHooks hooks{};
        hooks.getCamera = GetCamera;
        vornSoundMixer_SetHooks(&hooks);
        world = vornWorld_New();
        vornWorld_current = world;
        vornWorld_loading = world;
        world->sounds = static_cast<vornSound*>(vornWorld_AllocArray(8, sizeof(vornSound)));
        world->soundCapacity = 8;
        folder.Write("sound/long.wav", Wave(Tone(22050, 441.0, 22050, 0.5)));
        folder.Write("sound/short.wav", Wave(Tone(2205, 441.0, 22050, 0.5)));
        longSound = vornSound_Load("long.wav", 0);
        shortSound = vornSound_Load("short.wav", 0);
        ASSERT_NE(nullptr, longSound);
        ASSERT_EQ(1, vornSoundMixer_Open());
    }
    void TearDown() override
    {
        if (IsSkipped()) return;
        vornSoundMixer_Shutdown();
        vornWorld_Delete(world);
        vornWorld_loading = nullptr;
        vornSound_ShutdownCache();
        platAudio_Shutdown();
    }
    vornWorld* world = nullptr;
    vornSound* longSound = nullptr;
    vornSound* shortSound = nullptr;
};

TEST_F(vornSoundMixerTest, AtTheLimitAOneShotIsTakenOverButLoopsAreNot)
{
    vornSoundMixer_SetLimit(2);
    ASSERT_NE(nullptr, vornSoundMixer_PlayGlobal(longSound, 1.0f, 0.0f, VORNSOUNDMIXER_LOOP));
    vornSoundChannel* oneShot = vornSoundMixer_PlayGlobal(longSound, 1.0f, 0.0f, 0);
    ASSERT_NE(nullptr, oneShot);
    EXPECT_EQ(1, oneShot->index); // channel 0 went first
    EXPECT_EQ(2u, longSound->inUse);
    vornSoundChannel* taker = vornSoundMixer_PlayGlobal(shortSound, 1.0f, 0.0f, VORNSOUNDMIXER_LOOP);
    ASSERT_NE(nullptr, taker);
    EXPECT_EQ(nullptr, vornSoundMixer_GetChannel(1)->sound); // the one-shot's channel was freed
    EXPECT_EQ(1u, longSound->inUse);
    EXPECT_EQ(2, vornSoundMixer_GetPlayingCount());
    // Only loops play now: a new one-shot gets nothing and leaves no channel behind.
    EXPECT_EQ(nullptr, vornSoundMixer_PlayGlobal(shortSound, 1.0f, 0.0f, 0));
    EXPECT_EQ(-1, vornSoundMixer_FindPlaying(nullptr, shortSound) == taker->index ? -1 : 0);
    int used = 0;
    for (int i = 0; i < VORNSOUNDMIXER_CHANNELS; ++i) used += vornSoundMixer_GetChannel(i)->sound != nullptr;
    EXPECT_EQ(2, used);
    EXPECT_EQ(static_cast<uint32_t>(1) << 16 | 3u, taker->handle & 0xFFFF0000u ? taker->handle : 0);
    EXPECT_EQ(taker, vornSoundMixer_FindChannel(taker->handle));
    EXPECT_EQ(nullptr, vornSoundMixer_FindChannel(0));
}

// A save records every loop as message 10; a loop placed on a thing or at a point gets its volume
// after it (message 43), one that plays everywhere carries volume and pan in message 10 itself: loaded,
// each plays as loud and as far to the side as before.
TEST_F(vornSoundMixerTest, ALoopKeepsItsVolumeAndPanThroughASave)
{
    static std::vector<vornSoundChannel> synced;
    synced.clear();
    vornSoundMixerHooks hooks = *vornSoundMixer_GetHooks();
    hooks.sendSound = [](const vornSoundChannel* c) { synced.push_back(*c); };
    vornSoundMixer_SetHooks(&hooks);
    const tsVector3 near{0.5f, 1.0f, 0.0f};
    ASSERT_NE(nullptr, vornSoundMixer_PlayGlobal(longSound, 0.5f, -0.5f, VORNSOUNDMIXER_LOOP));
    ASSERT_NE(nullptr, vornSoundMixer_PlayAtPos(longSound, &near, nullptr, 0.7f, 1.0f, 5.0f, VORNSOUNDMIXER_LOOP));
    ASSERT_NE(nullptr, vornSoundMixer_PlayGlobal(shortSound, 1.0f, 0.0f, 0)); // no loop: not saved
    vornSoundMixer_SyncLooping();
    ASSERT_EQ(2u, synced.size());
    EXPECT_FLOAT_EQ(-0.5f, synced[0].pan);
    EXPECT_FLOAT_EQ(0.7f, synced[1].volume);
    vornSoundMixer_StopAll();
    // The load: each message through its handler.
    for (const vornSoundChannel& c : synced)
    {
        const bool placed = (c.flags & VORNSOUNDMIXER_AT_POSITION) != 0;
        vornNetThing_SendSound(c.thing, &c.position, c.sound, placed ? c.minDistance : c.volume,
                               placed ? c.maxDistance : c.pan, c.flags, c.handle, 0, 0);
        vornNetMsg played = vornNetMsg_buffer;
        ASSERT_EQ(1, vornNetThing_HandleSound(&played));
        if (!placed) continue;
        vornNetThing_SendSoundVolume(&c, 0, 0);
        vornNetMsg volume = vornNetMsg_buffer;
        ASSERT_EQ(VORNNETTHING_MSG_SOUND_VOLUME, volume.id);
        ASSERT_EQ(1, vornNetThing_HandleSoundVolume(&volume));
        vornNetMsg bad = volume;
        bad.payload[7] = 0xFF; // a volume below 0
        EXPECT_EQ(0, vornNetThing_HandleSoundVolume(&bad));
        --bad.length;
        EXPECT_EQ(0, vornNetThing_HandleSoundVolume(&bad));
    }
    const vornSoundChannel* everywhere = vornSoundMixer_FindChannel(synced[0].handle);
    const vornSoundChannel* placed = vornSoundMixer_FindChannel(synced[1].handle);
    ASSERT_TRUE(everywhere && placed);
    EXPECT_FLOAT_EQ(0.5f, everywhere->volume);
    EXPECT_FLOAT_EQ(-0.5f, everywhere->pan);
    EXPECT_FLOAT_EQ(0.7f, placed->volume);
}

TEST_F(vornSoundMixerTest, PositionalSoundsStartAndStopWithTheirRange)
{
    const tsVector3 far = {10, 0, 0};
    EXPECT_EQ(nullptr, vornSoundMixer_PlayAtPos(longSound, &far, nullptr, 1.0f, 1.0f, 5.0f, 0));
    vornSoundChannel* loop = vornSoundMixer_PlayAtPos(longSound, &far, nullptr, 1.0f, 1.0f, 5.0f, VORNSOUNDMIXER_LOOP);
    ASSERT_NE(nullptr, loop);
    vornSoundMixer_Tick(0.02f);
    EXPECT_EQ(nullptr, loop->buffer); // waits out of range
    camera.position = {7, 0, 0};
    vornSoundMixer_Tick(0.02f);
    ASSERT_NE(nullptr, loop->buffer);
    EXPECT_TRUE(loop->flags & VORNSOUNDMIXER_PLAYING);
    camera.position = {-10, 0, 0};
    vornSoundMixer_Tick(0.02f);
    EXPECT_EQ(nullptr, loop->buffer);
    EXPECT_EQ(longSound, loop->sound); // still allocated
    EXPECT_EQ(0, vornSoundMixer_GetPlayingCount());
}

struct DistanceCase
{
    tsVector3 position;
    float volume; // the channel volume the distance, rear and water rules give
};

TEST_F(vornSoundMixerTest, DistanceRearAndPanRules)
{
    // Minimum 1, maximum 3: full at 1, half at 2, silent at 3; behind the camera 70 %.
    const DistanceCase cases[] = {{{0, 1, 0}, 1.0f}, {{0, 2, 0}, 0.5f}, {{0, 3, 0}, 0.0f}, {{0, -1, 0}, 0.7f},
                                  {{0, -2, 0}, 0.35f}};
    for (const DistanceCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.position.y);
        vornSoundChannel* ch = vornSoundMixer_PlayAtPos(longSound, &c.position, nullptr, 1.0f, 1.0f, 3.0f, 0);
        ASSERT_NE(nullptr, ch);
        vornSoundMixer_Tick(0.02f);
        ASSERT_NE(nullptr, ch->buffer);
        // Silent means silent: the volume scale's own zero is still about -27 dB.
        const int expected = c.volume > 0.0f
                                 ? stdSound_VolumeToHundredths(c.volume * VORNSOUNDMIXER_BUFFER_SCALE)
                                 : PLATAUDIO_SILENT;
        EXPECT_EQ(expected, platAudio_BufferGetVolume(ch->buffer));
        vornSoundMixer_StopChannel(ch);
    }
    EXPECT_FLOAT_EQ(1.0f, vornSoundMixer_DistanceVolume(1.0f, 0.5f, 1.0f, 0.5f));
    EXPECT_FLOAT_EQ(1.5f, vornSoundMixer_DistanceVolume(2.0f, 0.5f, 1.0f, 0.5f));
    const tsVector3 right = {2, 0, 0};
    vornSoundChannel* ch = vornSoundMixer_PlayAtPos(longSound, &right, nullptr, 1.0f, 1.0f, 3.0f, 0);
    vornSoundMixer_Tick(0.02f);
    EXPECT_EQ(2000, platAudio_BufferGetPan(ch->buffer));
}

TEST_F(vornSoundMixerTest, AThingThatGoesAwayLeavesItsFootstepsWhereItWas)
{
    vornThing thing{};
    thing.type = VORNTHING_ACTOR;
    vornThing_SetPosition(&thing, {1, 0, 0});
    vornSoundChannel* step = vornSoundMixer_PlayOnThing(longSound, &thing, 1.0f, 1.0f, 5.0f, 0);
    vornSoundChannel* hum = vornSoundMixer_PlayOnThing(shortSound, &thing, 1.0f, 1.0f, 5.0f, VORNSOUNDMIXER_LOOP);
    ASSERT_NE(nullptr, step);
    ASSERT_NE(nullptr, hum);
    vornSoundMixer_Tick(0.02f);
    vornThing_SetPosition(&thing, {2, 0, 0});
    vornSoundMixer_ReleaseThing(&thing);
    EXPECT_EQ(nullptr, hum->sound);
    EXPECT_EQ(nullptr, step->thing);
    EXPECT_TRUE(step->flags & VORNSOUNDMIXER_AT_POSITION);
    EXPECT_FALSE(step->flags & VORNSOUNDMIXER_ON_THING);
    EXPECT_FLOAT_EQ(2.0f, step->position.x);
    vornSoundMixer_Tick(0.02f);
    EXPECT_EQ(longSound, step->sound); // plays on
}

struct Noise
{
    vornSector* sector;
    tsVector3 position;
    float loudness;
    vornThing* source;
};
std::vector<Noise> noises;
void HeardNoise(vornSector* sector, const tsVector3* position, float loudness, vornThing* source)
{
    noises.push_back({sector, *position, loudness, source});
}

// What the local player and path-moving things sound is a noise for the AI, as loud as 0.6 of the
// sound's reach; other things' sounds are not.
TEST_F(vornSoundMixerTest, SoundsOfThePlayerAndOfPathMoversRaiseNoises)
{
    noises.clear();
    vornSoundMixerHooks hooks{};
    hooks.getCamera = GetCamera;
    hooks.aiAlert = HeardNoise;
    vornSoundMixer_SetHooks(&hooks);
    vornSector room{};
    vornThing player{}, lift{}, actor{};
    player.type = VORNTHING_PLAYER;
    lift.type = VORNTHING_COG;
    lift.moveType = VORNTHING_MOVE_PATH;
    actor.type = VORNTHING_ACTOR;
    for (vornThing* t : {&player, &lift, &actor})
    {
        vornThing_SetPosition(t, {1, 2, 0});
        t->sector = &room;
    }
    world->localPlayer = &player;
    for (vornThing* t : {&player, &lift, &actor})
        ASSERT_NE(nullptr, vornSoundMixer_PlayOnThing(shortSound, t, 1.0f, 1.0f, 5.0f, 0));
    ASSERT_EQ(2u, noises.size());
    EXPECT_EQ(&player, noises[0].source);
    EXPECT_EQ(&lift, noises[1].source);
    EXPECT_EQ(&room, noises[0].sector);
    EXPECT_FLOAT_EQ(2.0f, noises[0].position.y);
    EXPECT_FLOAT_EQ(5.0f * 0.6f, noises[0].loudness);
    // Out of the camera's hearing nothing plays, and nothing is heard either.
    vornThing_SetPosition(&player, {100, 0, 0});
    EXPECT_EQ(nullptr, vornSoundMixer_PlayOnThing(shortSound, &player, 1.0f, 1.0f, 5.0f, 0));
    EXPECT_EQ(2u, noises.size());
    vornSoundMixer_StopThingSounds(&player, nullptr);
    vornSoundMixer_StopThingSounds(&lift, nullptr);
    vornSoundMixer_StopThingSounds(&actor, nullptr);
    world->localPlayer = nullptr;
}

TEST_F(vornSoundMixerTest, AVoiceCannotRestartUntilThePreviousOneHadItsTime)
{
    vornTime_Reset();
    vornThing actor{};
    actor.type = VORNTHING_ACTOR;
    ASSERT_NE(nullptr, vornSoundMixer_PlayOnThing(shortSound, &actor, 1.0f, 1.0f, 5.0f, VORNSOUNDMIXER_VOICE));
    EXPECT_EQ(shortSound->lengthMs, actor.actor.voiceBusyUntilMs);
    EXPECT_EQ(nullptr, vornSoundMixer_PlayOnThing(shortSound, &actor, 1.0f, 1.0f, 5.0f, VORNSOUNDMIXER_VOICE));
    EXPECT_NE(nullptr, vornSoundMixer_PlayOnThing(shortSound, &actor, 1.0f, 1.0f, 5.0f,
                                                  VORNSOUNDMIXER_VOICE | VORNSOUNDMIXER_NO_VOICE_GUARD));
    vornTime_Set(shortSound->lengthMs);
    EXPECT_NE(nullptr, vornSoundMixer_PlayOnThing(shortSound, &actor, 1.0f, 1.0f, 5.0f, VORNSOUNDMIXER_VOICE));
    vornSoundMixer_StopThingSounds(&actor, nullptr);
    EXPECT_EQ(0u, actor.actor.voiceBusyUntilMs);
    EXPECT_EQ(-1, vornSoundMixer_FindPlaying(&actor, shortSound));
}

TEST_F(vornSoundMixerTest, AmbientSoundsFadeInAndOutAsTheCameraMoves)
{
    vornSector hall{}, street{}, quiet{};
    hall.ambientSound = longSound;
    hall.ambientSoundVolume = 0.8f;
    street.ambientSound = shortSound;
    street.ambientSoundVolume = 1.0f;
    camera.sector = &hall;
    vornSoundMixer_Tick(0.0f);
    vornSoundChannel* ambient = vornSoundMixer_GetAmbient();
    ASSERT_NE(nullptr, ambient);
    EXPECT_FLOAT_EQ(0.0f, ambient->volume);
    vornSoundMixer_Tick(0.25f);
    EXPECT_NEAR(0.4f, ambient->volume, 1e-6); // half way through half a second
    vornSoundMixer_Tick(0.25f);
    EXPECT_FLOAT_EQ(0.8f, ambient->volume);
    EXPECT_FALSE(ambient->flags & VORNSOUNDMIXER_FADING_UP);

    camera.sector = &street; // another sound: the old one fades out, the new one in
    vornSoundMixer_Tick(0.0f);
    vornSoundChannel* next = vornSoundMixer_GetAmbient();
    ASSERT_NE(nullptr, next);
    EXPECT_NE(ambient, next);
    EXPECT_TRUE(ambient->flags & VORNSOUNDMIXER_FADING_DOWN);
    vornSoundMixer_Tick(0.5f);
    EXPECT_EQ(nullptr, ambient->sound); // faded to 0 and freed
    EXPECT_FLOAT_EQ(1.0f, next->volume);

    camera.sector = &quiet; // no ambient: faded over half a second
    vornSoundMixer_Tick(0.0f);
    EXPECT_EQ(nullptr, vornSoundMixer_GetAmbient());
    vornSoundMixer_Tick(0.3f);
    EXPECT_NEAR(0.4f, next->volume, 1e-5);
    vornSoundMixer_Tick(0.3f);
    EXPECT_EQ(nullptr, next->sound);
}

TEST_F(vornSoundMixerTest, ClosedEverythingIsSilent)
{
    vornSoundMixer_Close();
    EXPECT_EQ(nullptr, vornSoundMixer_PlayGlobal(longSound, 1.0f, 0.0f, 0));
    const tsVector3 here{};
    EXPECT_EQ(nullptr, vornSoundMixer_PlayAtPos(longSound, &here, nullptr, 1.0f, 1.0f, 3.0f, 0));
    vornSoundMixer_Tick(0.1f);
    EXPECT_EQ(1, vornSoundMixer_Open());
    EXPECT_EQ(0, vornSoundMixer_Open());
}

// Music on a disc of tracks 2..5, a second each.
class vornMusicTest : public vornSoundMixerTest
{
protected:
    void SetUp() override
    {
        vornSoundMixerTest::SetUp();
        if (IsSkipped()) return;
        for (int t = 2; t <= 5; ++t) folder.Write("music/track0" + std::to_string(t) + ".wav", Wave(Tone(22050, 441.0, 22050, 0.3)));
        ASSERT_EQ(1, platMusic_Startup(folder.Path("music").c_str()));
        ASSERT_EQ(1, vornMusic_Startup());
        ASSERT_EQ(1, vornMusic_IsPresent());
        vornMusic_SetIdleQuery([]() { return idle; });
        idle = 5000;
        vornTime_Reset();
    }
    void TearDown() override
    {
        if (!IsSkipped()) vornMusic_Shutdown();
        vornMusic_SetIdleQuery(nullptr);
        platMusic_Shutdown();
        vornSoundMixerTest::TearDown();
    }
    static inline unsigned idle = 0;
};

TEST_F(vornMusicTest, TheStartTrackIsClampedIntoTheRange)
{
    ASSERT_EQ(1, vornMusic_PlayTracks(2, 5, 12, 0));
    EXPECT_EQ(5, platMusic_CurrentTrack());
    ASSERT_EQ(1, vornMusic_PlayTracks(2, 5, 1, 0));
    EXPECT_EQ(2, platMusic_CurrentTrack());
    EXPECT_EQ(0, vornMusic_PlayTracks(7, 6, 7, 0)); // not on the disc
}

TEST_F(vornMusicTest, TheCheckReplaysALoopingRangeFromItsFirstTrack)
{
    ASSERT_EQ(1, vornMusic_PlayTracks(2, 3, 3, 1));
    std::vector<float> out(2 * 30000);
    platAudio_Render(out.data(), 30000); // track 3 ends
    EXPECT_EQ(0, stdMci_IsPlaying());
    vornTime_Set(4000);
    vornMusic_Update(0); // before the next check
    EXPECT_EQ(0, stdMci_IsPlaying());
    idle = 100;
    vornTime_Set(6000);
    vornMusic_Update(0); // the player is busy
    EXPECT_EQ(0, stdMci_IsPlaying());
    vornMusic_Update(1); // demanded
    EXPECT_EQ(1, stdMci_IsPlaying());
    EXPECT_EQ(2, platMusic_CurrentTrack()); // from the range's first track
    vornMusicState state;
    vornMusic_GetState(&state);
    EXPECT_FLOAT_EQ(11.0f, state.nextCheck);

    platAudio_Render(out.data(), 30000);
    platAudio_Render(out.data(), 30000);
    idle = 5000;
    vornTime_Set(11000);
    vornMusic_Update(0);
    EXPECT_EQ(1, stdMci_IsPlaying());
}

TEST_F(vornMusicTest, AMasterVolumeOfZeroStopsTheCdAndRaisingItRestartsTheRange)
{
    ASSERT_EQ(1, vornMusic_PlayTracks(2, 2, 2, 1));
    vornMusic_SetScriptVolume(0.5f);
    EXPECT_NEAR(0.5f, platMusic_GetVolume(), 1e-4);
    vornMusic_SetVolume(0.0f);
    EXPECT_EQ(0, stdMci_IsPlaying());
    vornMusic_Update(1); // muted: nothing
    EXPECT_EQ(0, stdMci_IsPlaying());
    EXPECT_EQ(1, vornMusic_PlayTracks(3, 4, 3, 1)); // remembered, not played
    EXPECT_EQ(0, stdMci_IsPlaying());
    vornMusic_SetVolume(0.8f);
    EXPECT_EQ(1, stdMci_IsPlaying());
    EXPECT_EQ(3, platMusic_CurrentTrack());
    EXPECT_NEAR(0.4f, platMusic_GetVolume(), 1e-4); // the script's half stays until a range starts
    vornMusic_Stop();
    EXPECT_EQ(0, stdMci_IsPlaying());
}
} // namespace

namespace
{
// Through the water surface (exactly one of source and camera under water) a sound counts 1.5 times as
// far; both on the same side, it counts as it is.
TEST_F(vornSoundMixerTest, ASoundThroughTheWaterSurfaceCountsHalfAgainAsFar)
{
    vornSector wet{}, dry{};
    wet.flags = VORNSECTOR_UNDERWATER;
    struct Case
    {
        vornSector* source;
        vornSector* camera;
        float volume; // minimum 1, maximum 3, the source 1.2 ahead
    };
    const Case cases[] = {{&wet, &dry, 0.6f}, {&dry, &wet, 0.6f}, {&wet, &wet, 0.9f}, {&dry, &dry, 0.9f}};
    for (const Case& c : cases)
    {
        camera.sector = c.camera;
        const tsVector3 at{0, 1.2f, 0};
        vornSoundChannel* ch = vornSoundMixer_PlayAtPos(longSound, &at, c.source, 1.0f, 1.0f, 3.0f, 0);
        ASSERT_NE(nullptr, ch);
        vornSoundMixer_Tick(0.02f);
        ASSERT_NE(nullptr, ch->buffer);
        EXPECT_EQ(stdSound_VolumeToHundredths(c.volume * VORNSOUNDMIXER_BUFFER_SCALE),
                  platAudio_BufferGetVolume(ch->buffer))
            << (c.source == &wet) << (c.camera == &wet);
        vornSoundMixer_StopChannel(ch);
    }
    camera.sector = nullptr;
}

// At the limit the take-over spares loops and sounds flagged 0x100 or 0x200, and scans on from one past
// the channel it took last, wrapping to channel 0.
TEST_F(vornSoundMixerTest, TheTakeOverSparesMarkedSoundsAndScansOnFromItsLastVictim)
{
    vornSoundMixer_SetLimit(3);
    vornSoundChannel* spared = vornSoundMixer_PlayGlobal(longSound, 1.0f, 0.0f, VORNSOUNDMIXER_NO_VOICE_GUARD);
    ASSERT_NE(nullptr, vornSoundMixer_PlayGlobal(longSound, 1.0f, 0.0f, 0));
    vornSoundChannel* c = vornSoundMixer_PlayGlobal(longSound, 1.0f, 0.0f, 0);
    ASSERT_NE(nullptr, c);
    ASSERT_EQ(0, spared->index);
    ASSERT_EQ(2, c->index);
    auto playing = [](int i) { return (vornSoundMixer_GetChannel(i)->flags & VORNSOUNDMIXER_PLAYING) != 0; };
    // The first take-over passes the spared channel 0 and takes channel 1.
    vornSoundChannel* d = vornSoundMixer_PlayGlobal(shortSound, 1.0f, 0.0f, 0);
    ASSERT_NE(nullptr, d);
    EXPECT_TRUE(playing(0));
    EXPECT_FALSE(playing(1));
    EXPECT_TRUE(playing(2));
    // d took a fresh channel (3); e takes the freed channel 1 and, scanning from 2, channel 2's sound.
    ASSERT_EQ(3, d->index);
    vornSoundChannel* e = vornSoundMixer_PlayGlobal(shortSound, 1.0f, 0.0f, 0);
    ASSERT_NE(nullptr, e);
    ASSERT_EQ(1, e->index);
    EXPECT_TRUE(playing(0));
    EXPECT_TRUE(playing(3));
    EXPECT_FALSE(playing(2));
    // The next scan starts at 3: d goes, though e on channel 1 comes first in a scan from 0.
    ASSERT_NE(nullptr, vornSoundMixer_PlayGlobal(shortSound, 1.0f, 0.0f, 0));
    EXPECT_TRUE(playing(0));
    EXPECT_TRUE(playing(1));
    EXPECT_FALSE(playing(3));
}
} // namespace
