// The sound device as the loopback device hears it: what a buffer plays reaches each speaker at the
// volume and pan it was given, stops, loops, rewinds and pauses; duplicates share the samples; music
// tracks stream in order, Ogg Vorbis and WAVE alike. Without the loopback extension the listening tests are skipped.

#include "platAudio.h"
#include "platMusic.h"

#include "support/oggKit.h"
#include "support/testFolder.h"
#include "support/waveKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using namespace waveKit;

constexpr int RATE = 22050;
constexpr int PERIOD = 50; // frames of one cycle of a 441 Hz tone at 22050 Hz
constexpr double AMPLITUDE = 0.5;

std::vector<float> Render(int frames)
{
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    EXPECT_EQ(1, platAudio_Render(out.data(), frames));
    return out;
}

double Gain(int hundredths)
{
    return std::pow(10.0, hundredths / 2000.0);
}

class platAudioLoopback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!platAudio_StartupLoopback(RATE)) GTEST_SKIP() << "the OpenAL library has no ALC_SOFT_loopback";
    }
    void TearDown() override { platAudio_Shutdown(); }

    // A buffer holding a 441 Hz tone (mono, or stereo with the tone on the left only).
    tPlatAudioBuffer* ToneBuffer(int channels, int frames, int spatial = 0)
    {
        const std::vector<int16_t> samples = Tone(frames, 441.0, RATE, AMPLITUDE, channels, channels == 2);
        const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
        tPlatAudioBuffer* buffer = platAudio_BufferCreate(channels, RATE, 16, bytes, spatial);
        EXPECT_NE(nullptr, buffer);
        void* memory = platAudio_BufferLock(buffer, bytes);
        EXPECT_NE(nullptr, memory);
        if (memory) std::memcpy(memory, samples.data(), bytes);
        EXPECT_EQ(1, platAudio_BufferUnlock(buffer, memory, bytes));
        return buffer;
    }
};

struct PanCase
{
    int volume;
    int pan;
};

TEST_F(platAudioLoopback, VolumeAndPanReachEachSpeakerInProportion)
{
    const PanCase cases[] = {{0, 0}, {-600, 0}, {0, 2000}, {0, -2000}, {-825, 1000}, {-200, -10000}};
    tPlatAudioBuffer* buffer = ToneBuffer(1, RATE);
    ASSERT_EQ(1, platAudio_BufferPlay(buffer, 1));
    for (const PanCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        platAudio_BufferSetVolume(buffer, c.volume);
        platAudio_BufferSetPan(buffer, c.pan);
        EXPECT_EQ(c.volume, platAudio_BufferGetVolume(buffer));
        EXPECT_EQ(c.pan, platAudio_BufferGetPan(buffer));
        Render(4 * PERIOD); // the mixer glides to new gains
        const Level level = Measure(Render(40 * PERIOD));
        const double full = SineLevel(AMPLITUDE) * Gain(c.volume);
        EXPECT_NEAR(full * Gain(std::min(0, -c.pan)), level.left, 0.01 * full + 1e-4);
        EXPECT_NEAR(full * Gain(std::min(0, c.pan)), level.right, 0.01 * full + 1e-4);
    }
    platAudio_SetMasterVolume(-2000);
    Render(4 * PERIOD);
    const Level quiet = Measure(Render(40 * PERIOD));
    EXPECT_NEAR(SineLevel(AMPLITUDE) * Gain(-200) * 0.1, quiet.left, 1e-3);
}

TEST_F(platAudioLoopback, StereoChannelsGoToTheirOwnSpeakers)
{
    tPlatAudioBuffer* buffer = ToneBuffer(2, RATE);
    ASSERT_EQ(1, platAudio_BufferPlay(buffer, 1));
    Render(4 * PERIOD);
    const Level level = Measure(Render(40 * PERIOD));
    EXPECT_NEAR(SineLevel(AMPLITUDE), level.left, 0.01);
    EXPECT_LT(level.right, 1e-4);
}

TEST_F(platAudioLoopback, AOneShotStopsAtItsEndALoopGoesOn)
{
    tPlatAudioBuffer* once = ToneBuffer(1, 20 * PERIOD);
    tPlatAudioBuffer* loop = platAudio_BufferDuplicate(once);
    ASSERT_NE(nullptr, loop);
    platAudio_BufferSetPan(once, -10000); // left only
    platAudio_BufferSetPan(loop, 10000);  // right only
    ASSERT_EQ(1, platAudio_BufferPlay(once, 0));
    ASSERT_EQ(1, platAudio_BufferPlay(loop, 1));
    Render(40 * PERIOD);
    EXPECT_EQ(0, platAudio_BufferStatus(once, nullptr));
    EXPECT_EQ(1, platAudio_BufferStatus(loop, nullptr));
    const Level after = Measure(Render(20 * PERIOD));
    EXPECT_LT(after.left, 1e-4);
    EXPECT_NEAR(SineLevel(AMPLITUDE), after.right, 0.01);
}

TEST_F(platAudioLoopback, StopRewindsPauseKeepsThePlace)
{
    tPlatAudioBuffer* buffer = ToneBuffer(1, RATE);
    ASSERT_EQ(1, platAudio_BufferPlay(buffer, 0));
    Render(1000);
    uint32_t position = 0;
    EXPECT_EQ(1, platAudio_BufferStatus(buffer, &position));
    EXPECT_NEAR(2000.0, position, 64.0); // bytes: 1000 frames of 16-bit mono
    ASSERT_EQ(1, platAudio_BufferPause(buffer));
    Render(1000);
    EXPECT_EQ(0, platAudio_BufferStatus(buffer, &position));
    EXPECT_NEAR(2000.0, position, 64.0);
    ASSERT_EQ(1, platAudio_BufferPlay(buffer, 0)); // goes on from where it was paused
    Render(1000);
    platAudio_BufferStatus(buffer, &position);
    EXPECT_NEAR(4000.0, position, 64.0);
    ASSERT_EQ(1, platAudio_BufferStop(buffer));
    EXPECT_EQ(0, platAudio_BufferStatus(buffer, &position));
    EXPECT_EQ(0u, position);
}

TEST_F(platAudioLoopback, FrequencyChangesThePace)
{
    tPlatAudioBuffer* buffer = ToneBuffer(1, RATE);
    platAudio_BufferSetFrequency(buffer, 2 * RATE);
    EXPECT_EQ(2u * RATE, platAudio_BufferGetFrequency(buffer));
    ASSERT_EQ(1, platAudio_BufferPlay(buffer, 0));
    Render(1000);
    uint32_t position = 0;
    platAudio_BufferStatus(buffer, &position);
    EXPECT_NEAR(4000.0, position, 64.0);
}

TEST_F(platAudioLoopback, ALockThatCannotDeliverTheWholeRegionLeavesTheBufferUnlocked)
{
    tPlatAudioBuffer* buffer = platAudio_BufferCreate(1, RATE, 16, 1000, 0);
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(1000u, platAudio_BufferSize(buffer));
    EXPECT_EQ(nullptr, platAudio_BufferLock(buffer, 1001));
    void* memory = platAudio_BufferLock(buffer, 1000); // not left locked by the refusal
    ASSERT_NE(nullptr, memory);
    EXPECT_EQ(nullptr, platAudio_BufferLock(buffer, 10)); // already locked
    int16_t other = 0;
    EXPECT_EQ(0, platAudio_BufferUnlock(buffer, &other, 2)); // not the lock's memory
    EXPECT_EQ(1, platAudio_BufferUnlock(buffer, memory, 1000));
    EXPECT_EQ(0, platAudio_BufferUnlock(buffer, memory, 1000)); // not locked any more
}

TEST_F(platAudioLoopback, ASpatialVoiceIsHeardFromItsSide)
{
    tPlatAudioBuffer* buffer = ToneBuffer(1, RATE, 1);
    tPlatAudio3D* view = platAudio_Get3D(buffer);
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(nullptr, platAudio_Get3D(ToneBuffer(1, 100, 0)));
    const float listener[3] = {0, 0, 0}, front[3] = {0, 0, 1}, top[3] = {0, 1, 0};
    platAudio_SetListener(listener, front, top);
    const float right[3] = {5, 0, 0};
    platAudio_3DSetPosition(view, right);
    platAudio_3DSetMode(view, PLATAUDIO_3D_NORMAL);
    ASSERT_EQ(1, platAudio_BufferPlay(buffer, 1));
    Render(4 * PERIOD);
    Level level = Measure(Render(40 * PERIOD));
    EXPECT_GT(level.right, 0.2);
    EXPECT_LT(level.left, 0.01);
    // Disabled: centred, both speakers at full.
    platAudio_3DSetMode(view, PLATAUDIO_3D_DISABLE);
    Render(4 * PERIOD);
    level = Measure(Render(40 * PERIOD));
    EXPECT_NEAR(SineLevel(AMPLITUDE), level.left, 0.01);
    EXPECT_NEAR(SineLevel(AMPLITUDE), level.right, 0.01);
}

// Placed, a stereo sound plays both its channels from its one position: a tone on the right channel
// alone is heard too.
TEST_F(platAudioLoopback, ASpatialStereoVoicePlaysBothChannels)
{
    const std::vector<int16_t> mono = Tone(RATE, 441.0, RATE, AMPLITUDE, 1);
    std::vector<int16_t> samples;
    for (int16_t sample : mono)
    {
        samples.push_back(0);
        samples.push_back(sample);
    }
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    tPlatAudioBuffer* buffer = platAudio_BufferCreate(2, RATE, 16, bytes, 1);
    ASSERT_NE(nullptr, buffer);
    void* memory = platAudio_BufferLock(buffer, bytes);
    ASSERT_NE(nullptr, memory);
    std::memcpy(memory, samples.data(), bytes);
    ASSERT_EQ(1, platAudio_BufferUnlock(buffer, memory, bytes));
    const float listener[3] = {0, 0, 0}, front[3] = {0, 0, 1}, top[3] = {0, 1, 0};
    platAudio_SetListener(listener, front, top);
    const float right[3] = {5, 0, 0};
    platAudio_3DSetPosition(platAudio_Get3D(buffer), right);
    ASSERT_EQ(1, platAudio_BufferPlay(buffer, 1));
    Render(4 * PERIOD);
    const Level level = Measure(Render(40 * PERIOD));
    EXPECT_GT(level.right, 0.1);
    EXPECT_LT(level.left, 0.01);
}

TEST(platAudio, WithoutADeviceEveryOperationDoesNothing)
{
    ASSERT_EQ(0, platAudio_IsOpen());
    EXPECT_EQ(nullptr, platAudio_BufferCreate(1, RATE, 16, 100, 0));
    EXPECT_EQ(nullptr, platAudio_BufferDuplicate(nullptr));
    EXPECT_EQ(-1, platAudio_BufferStatus(nullptr, nullptr));
    EXPECT_EQ(0, platAudio_BufferPlay(nullptr, 0));
    EXPECT_EQ(0, platAudio_Render(nullptr, 10));
    EXPECT_EQ(0, platMusic_Startup("music"));
    EXPECT_EQ(0, platMusic_Play(1, 0));
    EXPECT_EQ(0, platMusic_IsPlaying());
}

TEST_F(platAudioLoopback, BadFormatsAreRefused)
{
    EXPECT_EQ(nullptr, platAudio_BufferCreate(3, RATE, 16, 100, 0));
    EXPECT_EQ(nullptr, platAudio_BufferCreate(1, RATE, 24, 100, 0));
    EXPECT_EQ(nullptr, platAudio_BufferCreate(2, RATE, 16, 3, 0));
    EXPECT_EQ(nullptr, platAudio_BufferCreate(1, 0, 16, 100, 0));
}

// Tracks 2 and 3 of a disc: a loud and a quiet tone, each 0.2 s.
class platMusicTracks : public platAudioLoopback
{
protected:
    void SetUp() override
    {
        platAudioLoopback::SetUp();
        if (IsSkipped()) return;
        WaveLayout stereo;
        stereo.channels = 2;
        folder.Write("music/track02.wav", Wave(Tone(RATE / 5, 441.0, RATE, 0.5, 2), stereo));
        folder.Write("music/Track03.WAV", Wave(Tone(RATE / 5, 441.0, RATE, 0.1, 1)));
        ASSERT_EQ(1, platMusic_Startup(folder.Path("music").c_str()));
    }
    TestFolder folder;
};

TEST_F(platMusicTracks, ARangePlaysItsTracksInOrderAndEnds)
{
    EXPECT_EQ(3, platMusic_LastTrack());
    EXPECT_EQ(0, platMusic_HasTrack(1));
    EXPECT_EQ(0, platMusic_Play(1, 0)); // the disc has no track 1
    ASSERT_EQ(1, platMusic_Play(2, 0));
    EXPECT_EQ(1, platMusic_IsPlaying());
    Render(2 * PERIOD);
    Level level = Measure(Render(40 * PERIOD));
    EXPECT_NEAR(SineLevel(0.5), level.left, 0.01);
    EXPECT_NEAR(SineLevel(0.5), level.right, 0.01);
    Render(RATE / 5);
    level = Measure(Render(40 * PERIOD));
    EXPECT_NEAR(SineLevel(0.1), level.left, 0.01); // the mono track is on both speakers
    EXPECT_NEAR(SineLevel(0.1), level.right, 0.01);
    Render(RATE / 2);
    EXPECT_EQ(0, platMusic_IsPlaying());
    EXPECT_LT(Measure(Render(10 * PERIOD)).left, 1e-4);
}

// The master volume belongs to the effects: at its lowest the music still plays at its own level.
TEST_F(platMusicTracks, TheEffectsMasterVolumeLeavesTheMusicAlone)
{
    platAudio_SetMasterVolume(-10000);
    ASSERT_EQ(1, platMusic_Play(2, 0));
    Render(2 * PERIOD);
    EXPECT_NEAR(SineLevel(0.5), Measure(Render(40 * PERIOD)).left, 0.01);
}

TEST_F(platMusicTracks, ARangeEndsBeforeItsEndTrackAndTheVolumeScales)
{
    ASSERT_EQ(1, platMusic_Play(2, 3));
    platMusic_SetVolume(0.5f);
    Render(2 * PERIOD);
    EXPECT_NEAR(0.5 * SineLevel(0.5), Measure(Render(40 * PERIOD)).left, 0.01);
    Render(RATE / 5);
    EXPECT_EQ(0, platMusic_IsPlaying());
    EXPECT_LT(Measure(Render(10 * PERIOD)).left, 1e-4);
    ASSERT_EQ(1, platMusic_Play(3, 0));
    platMusic_Stop();
    EXPECT_EQ(0, platMusic_IsPlaying());
}
// A disc of Ogg Vorbis tracks with a WAVE track among them and a gap: track 1 a stereo tone on the
// left only (0.3 s), track 2 a WAVE tone, no track 3, track 4 a quiet mono tone (0.3 s).
class platMusicOgg : public platAudioLoopback
{
protected:
    void SetUp() override
    {
        platAudioLoopback::SetUp();
        if (IsSkipped()) return;
        const std::string left = oggKit::Encode(Tone(OGG_FRAMES, 441.0, RATE, 0.5, 2, true), 2, RATE);
        const std::string quiet = oggKit::Encode(Tone(OGG_FRAMES, 441.0, RATE, 0.2, 1), 1, RATE);
        ASSERT_FALSE(left.empty());
        ASSERT_FALSE(quiet.empty());
        ASSERT_EQ("OggS", left.substr(0, 4));
        folder.Write("music/track01.ogg", left);
        folder.Write("music/track02.wav", Wave(Tone(RATE / 5, 441.0, RATE, 0.3, 1)));
        folder.Write("music/TRACK04.OGG", quiet);
        ASSERT_EQ(1, platMusic_Startup(folder.Path("music").c_str()));
    }
    static constexpr int OGG_FRAMES = RATE * 3 / 10;
    TestFolder folder;
};

TEST_F(platMusicOgg, OggTracksPlayInTheirRangeBesideWaveTracksAtTheirOwnLevels)
{
    EXPECT_EQ(4, platMusic_LastTrack());
    EXPECT_EQ(1, platMusic_HasTrack(1));
    EXPECT_EQ(0, platMusic_HasTrack(3));
    EXPECT_EQ(1, platMusic_HasTrack(4));
    ASSERT_EQ(1, platMusic_Play(1, 0));
    Render(20 * PERIOD);
    // The encoder keeps a tone's level within a percent, and its channels apart.
    Level level = Measure(Render(60 * PERIOD));
    EXPECT_NEAR(SineLevel(0.5), level.left, 0.01);
    EXPECT_LT(level.right, 0.01);
    Render(OGG_FRAMES - 80 * PERIOD + 10 * PERIOD);
    level = Measure(Render(40 * PERIOD));
    EXPECT_NEAR(SineLevel(0.3), level.left, 0.01);
    Render(RATE / 5);
    // No track 3 on the disc: track 4 follows, on both speakers.
    Render(20 * PERIOD);
    level = Measure(Render(60 * PERIOD));
    EXPECT_NEAR(SineLevel(0.2), level.left, 0.01);
    EXPECT_NEAR(SineLevel(0.2), level.right, 0.01);
    EXPECT_EQ(1, platMusic_IsPlaying());
    Render(OGG_FRAMES);
    EXPECT_EQ(0, platMusic_IsPlaying());
    EXPECT_EQ(0, platMusic_CurrentTrack());
    EXPECT_LT(Measure(Render(10 * PERIOD)).left, 1e-4);
}

TEST_F(platMusicOgg, AnOggTrackLastsItsLengthAndTheVolumeScalesIt)
{
    ASSERT_EQ(1, platMusic_Play(4, 0));
    platMusic_SetVolume(0.5f);
    EXPECT_EQ(0.5f, platMusic_GetVolume());
    Render(20 * PERIOD);
    EXPECT_NEAR(0.5 * SineLevel(0.2), Measure(Render(60 * PERIOD)).left, 0.005);
    // Heard to its end, not cut short nor run on: still playing a little before, stopped a little after.
    Render(OGG_FRAMES - 80 * PERIOD - 20 * PERIOD);
    EXPECT_EQ(1, platMusic_IsPlaying());
    EXPECT_GT(Measure(Render(10 * PERIOD)).left, 0.5 * SineLevel(0.2) / 2);
    Render(30 * PERIOD);
    EXPECT_EQ(0, platMusic_IsPlaying());
    // A range that ends before its end track stops after the one track.
    ASSERT_EQ(1, platMusic_Play(1, 2));
    Render(OGG_FRAMES + 20 * PERIOD);
    EXPECT_EQ(0, platMusic_IsPlaying());
}

TEST_F(platMusicOgg, ADamagedOggTrackIsATrackThatCannotBeRead)
{
    std::string damaged = oggKit::Encode(Tone(RATE / 10, 441.0, RATE, 0.5, 1), 1, RATE);
    ASSERT_GT(damaged.size(), 200u);
    for (size_t i = 28; i < 200; ++i)
        damaged[i] = static_cast<char>(i * 37);
    folder.Write("music/track05.ogg", damaged);
    folder.Write("music/track06.ogg", "OggS but nothing else");
    platMusic_Shutdown();
    ASSERT_EQ(1, platMusic_Startup(folder.Path("music").c_str()));
    EXPECT_EQ(6, platMusic_LastTrack());
    EXPECT_EQ(0, platMusic_Play(5, 0));
    EXPECT_EQ(0, platMusic_Play(6, 0));
    EXPECT_EQ(0, platMusic_IsPlaying());
    Render(10 * PERIOD);
    // The good tracks still play.
    EXPECT_EQ(1, platMusic_Play(4, 5));
    EXPECT_EQ(1, platMusic_IsPlaying());
}
} // namespace
