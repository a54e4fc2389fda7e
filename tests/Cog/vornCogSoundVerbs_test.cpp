// The sound verbs over the loopback device, on the generated level: what each verb plays and with
// which volume, distances and flags, changing and stopping a channel by its handle, sector sounds,
// music, and the messages sent.

#include "verbWorld.h"

#include "support/waveKit.h"

#include "vornCogSoundVerbs.h"

#include "vornMusic.h"
#include "vornSound.h"
#include "vornSoundMixer.h"

#include "vornNetMsg.h"
#include "vornNetThing.h"

#include "platAudio.h"
#include "platMusic.h"

#include <cstring>

namespace
{
// Brings up the cache, mixer and music over a loopback device, runs scripts, and then looks at the
// channel, the music state or the recorded messages. A script prints the handle of what it plays,
// and Channel turns that text back into the mixer's channel. The namespace variables root,
// realOpen and camera serve plain callbacks that cannot capture the fixture. SetUp must save the
// host's file opener before replacing it, and TearDown puts it back once the sound layers are
// down.
std::string root;
// The host's own opener, saved by SetUp; FolderOpen passes its calls on to it and TearDown
// restores it.
stdFile_t (*realOpen)(const char*, const char*) = nullptr;

// Places relative names under root, so "sound/short.wav" opens root + "/sound/short.wav". A null
// name or one starting with '/' goes through unchanged, which keeps full paths from being prefixed
// twice.
stdFile_t FolderOpen(const char* name, const char* mode)
{
    if (!name || name[0] == '/') return realOpen(name, mode);
    return realOpen((root + "/" + name).c_str(), mode);
}

// What the mixer's camera hook hands out. The hook copies it when called, so a change made here
// counts from the next call on.
vornSoundView camera;

class SoundVerbTest : public VerbTest
{
protected:
    // True once the loopback device is up. TearDown also runs after a skipped or failed SetUp, and
    // this tells it whether there are sound layers to close.
    bool audio = false;

    void SetUp() override
    {
        VerbTest::SetUp();
        // The skip returns from SetUp at once with audio still false, so TearDown then leaves the
        // sound modules alone.
        if (!platAudio_StartupLoopback(22050)) GTEST_SKIP() << "the OpenAL library has no ALC_SOFT_loopback";
        audio = true;
        root = folder.Path();
        // Must come before the next assignment; saved afterwards, realOpen would be FolderOpen
        // itself and the first open would recurse without end.
        realOpen = host.table.fileOpen;
        host.table.fileOpen = FolderOpen;
        stdSound_use3D = 0;
        ASSERT_EQ(1, vornSound_StartupCache());
        vornSoundMixer_Startup();
        // A disc of tracks 2..5.
        for (int t = 2; t <= 5; ++t)
            folder.Write("music/track0" + std::to_string(t) + ".wav",
                         waveKit::Wave(waveKit::Tone(22050, 441.0, 22050, 0.3)));
        ASSERT_EQ(1, platMusic_Startup(folder.Path("music").c_str()));
        ASSERT_EQ(1, vornMusic_Startup());
        camera = vornSoundView{};
        camera.orientation = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
        // The listener stands 0.7 above the point '2 2 0.3' used in the play cases and 9 units
        // from '11 2 1', which the out-of-range check relies on.
        camera.position = {2, 2, 1};
        camera.kind = 4;
        vornSoundMixerHooks hooks{};
        hooks.getCamera = [](vornSoundView* view)
        {
            *view = camera;
            return 1;
        };
        vornSoundMixer_SetHooks(&hooks);
        level->sounds = Array<vornSound>(4);
        level->soundCapacity = 4;
        folder.Write("sound/second.wav", waveKit::Wave(waveKit::Tone(22050, 441.0, 22050, 0.5)));
        folder.Write("sound/short.wav", waveKit::Wave(waveKit::Tone(2205, 441.0, 22050, 0.5)));
        // The load order fixes the indices the scripts use: second.wav is sound 0 and short.wav is
        // sound 1.
        ASSERT_NE(vornSound_Load("second.wav", 0), nullptr);
        ASSERT_NE(vornSound_Load("short.wav", 0), nullptr);
        ASSERT_EQ(1, vornSoundMixer_Open());
    }

    void TearDown() override
    {
        if (audio)
        {
            // The mixer and the music stop first, while the level and its sounds still exist.
            vornSoundMixer_Shutdown();
            vornMusic_Shutdown();
            platMusic_Shutdown();
            // The ambient pointers lead into level->sounds, so they are dropped before the base
            // class takes the level down.
            for (uint32_t s = 0; s < level->sectorCount; ++s)
                level->sectors[s].ambientSound = nullptr;
        }
        VerbTest::TearDown();
        if (audio)
        {
            // The cache and the device go after the level, and the opener is restored last, so the
            // closing steps still run with the opener they started with.
            vornSound_ShutdownCache();
            platAudio_Shutdown();
            host.table.fileOpen = realOpen;
        }
        audio = false;
    }

    // The channel of the handle a script printed.
    static vornSoundChannel* Channel(const std::string& printed)
    {
        // The text must begin with a number, or std::stol throws. A printed -1 becomes 0xFFFFFFFF
        // here.
        return vornSoundMixer_FindChannel(static_cast<uint32_t>(std::stol(printed)));
    }
};

// One script and the channel it should produce. Bits named in neither flag field are not checked,
// and a minDistance of 0 means that the distances are not compared.
struct PlayCase
{
    const char* code; // prints a handle
    uint32_t setFlags;
    uint32_t clearFlags;
    float volume, minDistance, maxDistance;
    bool onThing;
};

TEST_F(SoundVerbTest, PlayedWithTheirVolumesDistancesAndFlags)
{
    // Volumes are clamped to 0..1.5, so 2 gives 1.5 and -3 gives 0. Distances are scaled by a
    // tenth: 10 and 20 become 1.0 and 2.0. Negative distances fall back to 0.5 and 2.5, and a
    // maximum below the minimum is raised to it, so 10 and 5 give 1.0 and 1.0. A thing's sound
    // with flags 0 gets 0x40 and is not tied to the thing; with 0xC0 it keeps 0x80 alone and
    // follows the crate.
    const PlayCase cases[] = {
        {"printint(playsoundthing(0, 0, 2, 10, 20, 0));", 0x40, 0x80, 1.5f, 1.0f, 2.0f, false},
        {"printint(playsoundthing(0, 0, 1, -1, -1, 0xC0));", 0x80, 0x40, 1.0f, 0.5f, 2.5f, true},
        {"printint(playsoundthing(0, -1, 0.5, 1, 1, 0xC1));", 0x1, 0xC0, 0.5f, 0.0f, 0.0f, false},
        {"printint(playsoundpos(0, '2 2 0.3', 1, 10, 5, 0));", 0x40, 0x80, 1.0f, 1.0f, 1.0f, false},
        {"printint(playsoundpos(1, '2 2 0.3', -3, -1, 30, 0x80));", 0xC0, 0, 0.0f, 0.5f, 3.0f, false},
        {"printint(playsoundlocal(0, 0.25, 0, 0xC0));", 0, 0xC0, 0.25f, 0.0f, 0.0f, false},
        {"printint(playsoundglobal(1, 3, 0, 0x1));", 0x1, 0xC0, 1.5f, 0.0f, 0.0f, false},
    };
    for (const PlayCase& c : cases)
    {
        SCOPED_TRACE(c.code);
        vornSoundChannel* channel = Channel(Run(c.code));
        ASSERT_NE(channel, nullptr);
        // Comparing with the mask itself demands that every listed bit is set, not just one of
        // them.
        EXPECT_EQ(channel->flags & c.setFlags, c.setFlags);
        EXPECT_EQ(channel->flags & c.clearFlags, 0u);
        EXPECT_FLOAT_EQ(channel->volume, c.volume);
        if (c.minDistance > 0.0f)
        {
            EXPECT_FLOAT_EQ(channel->minDistance, c.minDistance);
            EXPECT_FLOAT_EQ(channel->maxDistance, c.maxDistance);
        }
        EXPECT_EQ(channel->thing, c.onThing ? crate : nullptr);
        // Stopped at once so that the channels of earlier rows do not pile up in the mixer.
        vornSoundMixer_StopChannel(channel);
    }
    // The failures cover a thing, a sound or a class that does not resolve, and a plain number
    // where the position must be a vector.
    EXPECT_EQ(Run("printint(playsoundthing(9, 0, 1, 1, 1, 0)); printint(playsoundpos(0, 5, 1, 1, 1, 0)); "
                  "printint(playsoundlocal(-1, 1, 0, 0)); printint(playsoundglobal(7, 1, 0, 0)); "
                  "printint(playsoundclass(0, 1)); printint(playsoundclass(9, 1));"),
              "-1 -1 -1 -1 -1 -1");
    // Out of range a one-shot at a point does not play: -1 as well.
    EXPECT_EQ(Run("printint(playsoundpos(0, '11 2 1', 1, 1, 2, 0));"), "-1");
}

TEST_F(SoundVerbTest, ChannelsChangeAndStopByHandle)
{
    vornCogInstance* play = Make("h = playsoundlocal(0, 1, 0, 0); printint(h);", "int h\n");
    const std::string handle = Send(play);
    vornSoundChannel* channel = Channel(handle);
    ASSERT_NE(channel, nullptr);
    // A volume change with time 0 is not applied, and the pitch slide is refused both for a pitch
    // of 0 and for a time of 0, so the channel stays as it was.
    Run("changesoundvol(" + handle + ", 0.2, 0); changesoundpitch(" + handle + ", 0, 1); changesoundpitch(" + handle +
        ", 2, 0);");
    EXPECT_FLOAT_EQ(channel->volume, 1.0f);
    EXPECT_FALSE(channel->flags & (VORNSOUNDMIXER_FADING_UP | VORNSOUNDMIXER_FADING_DOWN));
    EXPECT_FALSE(channel->flags & VORNSOUNDMIXER_PITCH_SLIDING);
    // The requested volume 3 is clamped to 1.5 before it becomes the fade target; since the
    // channel plays at 1.0, the fade goes up.
    Run("changesoundvol(" + handle + ", 3, 1); changesoundpitch(" + handle + ", 2, 1);");
    EXPECT_FLOAT_EQ(channel->fadeTarget, 1.5f);
    EXPECT_TRUE(channel->flags & VORNSOUNDMIXER_FADING_UP);
    EXPECT_FLOAT_EQ(channel->pitchTarget, 2.0f);
    // A stop with a time is a fade to 0 that frees the channel at the end, so the handle still
    // finds the channel meanwhile.
    Run("stopsound(" + handle + ", 0.5);");
    EXPECT_TRUE(channel->flags & VORNSOUNDMIXER_FREE_AT_ZERO);
    EXPECT_FLOAT_EQ(channel->fadeTarget, 0.0f);
    EXPECT_EQ(Channel(handle), channel);
    syncOn = 1;
    // Handles that name no playing channel send no stop message, even with sync on.
    Run("stopsound(12345, 0); stopsound(0, 0); stopsound(-1, 0);");
    EXPECT_TRUE(sent.empty());
    Run("stopsound(" + handle + ", 0);");
    EXPECT_EQ(Channel(handle), nullptr);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, VORNCOG_NET_STOPSOUND);
    EXPECT_EQ(sent[0].ints[1], std::stol(handle));
}

TEST_F(SoundVerbTest, LoadLengthSectorSoundsAndMusic)
{
    // Loading a sound that is already there gives its existing index, here 1.
    EXPECT_EQ(Run("printint(loadsound(\"short.wav\")); printint(loadsound(\"none\")); "
                  "printint(loadsound(\"missing.wav\")); printflex(getsoundlen(9));"),
              "1 -1 -1 0.000000");
    char length[32];
    // Repeats the arithmetic in float and widens only for the formatting, so that the text can
    // match the script's output digit for digit.
    stdString_Format(length, sizeof length, "%f", static_cast<double>(static_cast<float>(level->sounds[0].lengthMs) * 0.001f));
    EXPECT_EQ(Run("printflex(getsoundlen(0));"), length);
    // Sector 9 does not exist, so the second call has no effect. A sound of -1, further down,
    // removes the ambient sound.
    Run("sectorsound(1, 0, 0.7); sectorsound(9, 1, 1);");
    EXPECT_EQ(level->sectors[1].ambientSound, &level->sounds[0]);
    EXPECT_FLOAT_EQ(level->sectors[1].ambientSoundVolume, 0.7f);
    Run("sectorsound(1, -1, 0.5);");
    EXPECT_EQ(level->sectors[1].ambientSound, nullptr);

    vornMusicState music{};
    // The script volume is clamped to 0..1: 3 gives 1 and -2 gives 0.
    Run("setmusicvol(3);");
    vornMusic_GetState(&music);
    EXPECT_EQ(music.scriptVolume, 1.0f);
    Run("setmusicvol(-2);");
    vornMusic_GetState(&music);
    EXPECT_EQ(music.scriptVolume, 0.0f);
    // The arguments are the start, the last track and the loop's first track. Start 2 lies below
    // loop start 3, so playing begins at 3.
    Run("playsong(2, 5, 3);");
    vornMusic_GetState(&music);
    EXPECT_EQ(music.firstTrack, 3);
    EXPECT_EQ(music.lastTrack, 5);
    EXPECT_EQ(music.loop, 1);
    EXPECT_EQ(platMusic_CurrentTrack(), 3); // the start, clamped into the loop
    Run("playsong(4, 2, 3);");
    vornMusic_GetState(&music);
    EXPECT_EQ(music.firstTrack, 3);
    EXPECT_EQ(music.lastTrack, 3); // raised to the loop's first track
    // A start track of 0 stops the music.
    Run("playsong(0, 5, 3);");
    vornMusic_GetState(&music);
    EXPECT_EQ(music.playing, 0);
}

TEST_F(SoundVerbTest, SoundMessagesFollowTheSyncRule)
{
    Run("playsoundthing(0, 0, 1, 1, 2, 0); playsoundglobal(0, 1, 0, 0);");
    EXPECT_TRUE(sent.empty());
    syncOn = 1;
    // The message carries the values after the verb has worked on them: the distance 20 goes out
    // as 2.0 and flags 0 as 0x40. The handle in ints[1] is the one the script received.
    const std::string handle = Run("printint(playsoundthing(0, 0, 1, 10, 20, 0));");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, VORNCOG_NET_SOUND);
    EXPECT_EQ(sent[0].thing, crate);
    EXPECT_EQ(sent[0].sound, &level->sounds[0]);
    EXPECT_FLOAT_EQ(sent[0].flexes[0], 1.0f);
    EXPECT_FLOAT_EQ(sent[0].flexes[1], 2.0f);
    EXPECT_EQ(sent[0].ints[0], 0x40);
    EXPECT_EQ(sent[0].ints[1], std::stol(handle));
    sent.clear();
    // A local sound stays on this machine, and a global one whose sound does not resolve has
    // nothing to send.
    Run("playsoundlocal(0, 1, 0, 0); playsoundglobal(9, 1, 0, 0);");
    EXPECT_TRUE(sent.empty());
    Run("playsoundglobal(1, 0.5, -3, 0); playsoundpos(1, '2 2 1', 1, 1, 1, 0);");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FLOAT_EQ(sent[0].flexes[1], -1.0f); // the pan, clamped
    EXPECT_EQ(sent[1].ints[0], 0x40);
}

// What the network layer makes of the verbs' sound messages: a sound played is message 10 with the
// sender's play handle, a stop of a channel still playing message 28 naming that handle.
TEST_F(SoundVerbTest, TheNetworkSendsTheScriptsSoundsAndTheirStops)
{
    syncOn = 1;
    const std::string handle = Run("printint(playsoundpos(1, '2 2 1', 0.5, 1, 3, 0x1));");
    ASSERT_EQ(sent.size(), 1u);
    // Cleared before the send, so that the id checked next can only come from this call.
    vornNetMsg_buffer = vornNetMsg{};
    vornNetThing_SendFromScript(&sent[0]);
    ASSERT_EQ(vornNetMsg_buffer.id, VORNNETTHING_MSG_SOUND);
    // The handle is the last field: 26 bytes come before it, and its 4 bytes make 30.
    ASSERT_EQ(vornNetMsg_buffer.length, 30u);
    uint32_t wireHandle = 0;
    // Copied bytewise, since the offset into the payload need not suit the alignment of a 32-bit
    // value.
    std::memcpy(&wireHandle, vornNetMsg_buffer.payload + 26, 4);
    EXPECT_EQ(static_cast<int64_t>(wireHandle), std::stol(handle));
    sent.clear();
    vornSoundChannel* channel = Channel(handle);
    ASSERT_NE(channel, nullptr);
    // Built by hand rather than by stopsound, because a stop with time 0 would free the channel,
    // and the network layer looks for one that is still playing.
    vornCogNetMessage stop{};
    stop.id = VORNCOG_NET_STOPSOUND;
    stop.ints[0] = channel->index;
    stop.ints[1] = static_cast<int32_t>(channel->handle);
    stop.flexes[0] = 0.25f;
    vornNetMsg_buffer = vornNetMsg{};
    vornNetThing_SendFromScript(&stop);
    ASSERT_EQ(vornNetMsg_buffer.id, VORNNETTHING_MSG_STOP_SOUND);
    std::memcpy(&wireHandle, vornNetMsg_buffer.payload, 4);
    EXPECT_EQ(wireHandle, channel->handle);
    // A stale handle names no channel of ours: nothing goes out.
    ++stop.ints[1];
    // The channel index still fits and only the handle is one too high. The id stays at the 0 of
    // the cleared buffer, which shows that nothing was written.
    vornNetMsg_buffer = vornNetMsg{};
    vornNetThing_SendFromScript(&stop);
    EXPECT_EQ(vornNetMsg_buffer.id, 0);
    syncOn = 0;
}

TEST_F(SoundVerbTest, NamesInRegistrationOrder)
{
    const char* expected[] = {"playsong",        "playsoundthing", "playsoundpos",     "playsoundlocal", "playsoundglobal",
                              "stopsound",       "loadsound",      "playsoundclass",   "changesoundvol", "changesoundpitch",
                              "sectorsound",     "setmusicvol",    "getsoundlen"};
    ASSERT_EQ(std::size(expected), static_cast<size_t>(VORNCOG_SOUND_VERB_COUNT));
    for (int i = 0; i < VORNCOG_SOUND_VERB_COUNT; ++i)
        EXPECT_STREQ(vornCogSoundVerbs_GetName(i), expected[i]);
}
} // namespace
