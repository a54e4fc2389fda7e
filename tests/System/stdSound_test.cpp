// The sound layer's formulas as mapped values and as heard through the loopback device, the WAVE
// header walk and its refusals, and the CD tracks' range rule, with WAVE and with Ogg Vorbis tracks.

#include "stdMci.h"
#include "stdSound.h"

#include "platAudio.h"
#include "platMusic.h"

#include "support/oggKit.h"
#include "support/testFolder.h"
#include "support/testHost.h"
#include "support/waveKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using namespace waveKit;

// At this rate a 441 Hz tone repeats every 50 frames, so the frame counts used for measuring can
// hold whole periods.
constexpr int RATE = 22050;

// Starts the sound layer on a loopback device, which produces sound only when a test renders it.
// Time in these tests is therefore counted in rendered frames and does not depend on the speed of
// the machine.
class stdSoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!platAudio_StartupLoopback(RATE)) GTEST_SKIP() << "the OpenAL library has no ALC_SOFT_loopback";
        // These settings are globals that outlive a test, so they are put back to known values
        // before the layer starts.
        stdSound_use3D = 0;
        stdSound_masterVolume = 1.0f;
        ASSERT_EQ(1, stdSound_Startup());
    }
    void TearDown() override
    {
        stdSound_Shutdown();
        platAudio_Shutdown();
        stdSound_use3D = 0;
    }
    TestHost host;
};

struct VolumeCase
{
    float v;
    int use3D;
    int hundredths;
};

TEST_F(stdSoundTest, BufferVolumeIsAQuadraticInHundredthsOfADecibel)
{
    // The values follow -2500 * (1 - v)^2, with a further -200 when 3-D is off, and v is held to
    // 0..1. For v = 0.25 in 3-D that is -1406.25, cut to -1406; for v = -1 without 3-D it is -2500
    // - 200 = -2700.
    const VolumeCase cases[] = {{1.0f, 1, 0},     {1.0f, 0, -200},  {0.0f, 1, -2500}, {0.0f, 0, -2700},
                                {0.5f, 1, -625},  {0.5f, 0, -825},  {0.9f, 1, -25},   {1.5f, 1, 0},
                                {-1.0f, 0, -2700}, {0.25f, 1, -1406}};
    for (const VolumeCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "v " << c.v << " 3D " << c.use3D);
        // Set before the buffer is created, because the buffer must get its 3-D side, or go
        // without one, according to this flag.
        stdSound_use3D = c.use3D;
        tSoundBuffer* buffer = stdSound_BufferCreate(0, RATE, 16, 100);
        ASSERT_NE(nullptr, buffer);
        stdSound_BufferSetVolume(buffer, c.v);
        EXPECT_EQ(c.hundredths, platAudio_BufferGetVolume(buffer));
        EXPECT_EQ(c.use3D ? 1 : 0, stdSound_Get3DBuffer(buffer) != nullptr);
        stdSound_BufferRelease(buffer);
    }
}

TEST_F(stdSoundTest, PanAndMasterVolumeTruncate)
{
    tSoundBuffer* buffer = stdSound_BufferCreate(0, RATE, 16, 100);
    // Pan is x * 2000 cut toward zero: 0.0004 gives 0.8 and so 0, -0.0006 gives -1.2 and so -1.
    // Huge values stop at 10000 either way and NaN counts as centre; converting such floats
    // straight to int would be undefined in C++.
    const std::pair<float, int> pans[] = {{0.5f, 1000}, {-1.0f, -2000}, {0.0004f, 0}, {-0.0006f, -1}, {1.0f, 2000},
                                              {1e30f, 10000}, {-1e30f, -10000}, {NAN, 0}};
    for (const auto& [x, pan] : pans)
    {
        stdSound_BufferSetPan(buffer, x);
        EXPECT_EQ(pan, platAudio_BufferGetPan(buffer)) << x;
    }
    // The master volume follows -5000 * (1 - v)^2, again cut toward zero: 0.95 gives -12.5 and so
    // -12.
    const std::pair<float, int> masters[] = {{1.0f, 0}, {0.0f, -5000}, {0.5f, -1250}, {0.95f, -12}};
    for (const auto& [v, volume] : masters)
    {
        stdSound_SetMasterVolume(v);
        EXPECT_EQ(volume, platAudio_GetMasterVolume()) << v;
    }
}

TEST_F(stdSoundTest, AVolumeAndPanAreHeardInProportion)
{
    const std::vector<int16_t> tone = Tone(RATE, 441.0, RATE, 0.5);
    tSoundBuffer* buffer = stdSound_BufferCreate(0, RATE, 16, static_cast<uint32_t>(tone.size() * 2));
    void* memory = stdSound_BufferLock(buffer, static_cast<uint32_t>(tone.size() * 2));
    ASSERT_NE(nullptr, memory);
    std::memcpy(memory, tone.data(), tone.size() * 2);
    ASSERT_EQ(1, stdSound_BufferUnlock(buffer, memory, static_cast<uint32_t>(tone.size() * 2)));
    stdSound_BufferSetVolume(buffer, 0.5f); // -825 without 3-D
    stdSound_BufferSetPan(buffer, 0.5f);    // 1000: the left side 10 dB lower
    ASSERT_EQ(1, stdSound_BufferPlay(buffer, 1));
    std::vector<float> out(2 * 2200);
    // The first 200 frames are thrown away, as the next call overwrites them, so the start of
    // playback does not count. The 2200 measured frames are 44 whole periods of the tone.
    platAudio_Render(out.data(), 200);
    platAudio_Render(out.data(), 2200);
    const Level level = Measure(out);
    // Hundredths of a decibel become a factor through 10^(h / 2000): -825 gives about 0.387, and
    // the pan's -1000 leaves the left side about 0.316 of the right.
    const double right = SineLevel(0.5) * std::pow(10.0, -825 / 2000.0);
    EXPECT_NEAR(right, level.right, 0.005);
    EXPECT_NEAR(right * std::pow(10.0, -1000 / 2000.0), level.left, 0.005);
    EXPECT_EQ(1, stdSound_BufferIsPlaying(buffer, nullptr));
    EXPECT_EQ(1, stdSound_BufferStop(buffer));
    EXPECT_EQ(0, stdSound_BufferIsPlaying(buffer, nullptr));
}

TEST_F(stdSoundTest, ALockPastTheEndReturnsNothingAndLeavesTheBufferUnlocked)
{
    tSoundBuffer* buffer = stdSound_BufferCreate(1, RATE, 16, 400);
    EXPECT_EQ(nullptr, stdSound_BufferLock(buffer, 401));
    // Locking the full size straight afterwards shows that the failed attempt left no lock behind.
    void* memory = stdSound_BufferLock(buffer, 400);
    ASSERT_NE(nullptr, memory);
    EXPECT_EQ(1, stdSound_BufferUnlock(buffer, memory, 400));
}

// Uses no fixture, so nothing has started the layer. Playing state is reported as -1 here, which
// sets it apart from the 0 of a buffer that is merely stopped.
TEST(stdSound, NotStartedEveryOperationDoesNothing)
{
    ASSERT_EQ(0, stdSound_IsStarted());
    EXPECT_EQ(nullptr, stdSound_BufferCreate(0, RATE, 16, 100));
    EXPECT_EQ(0, stdSound_BufferPlay(nullptr, 0));
    EXPECT_EQ(0, stdSound_BufferStop(nullptr));
    EXPECT_EQ(-1, stdSound_BufferIsPlaying(nullptr, nullptr));
    EXPECT_EQ(nullptr, stdSound_BufferLock(nullptr, 4));
    EXPECT_EQ(0, stdSound_SetPrimaryFormat(16, RATE));
    stdSound_SetListener(nullptr, nullptr, nullptr);
    EXPECT_EQ(0, stdMci_Play(2, 3));
    EXPECT_EQ(0, stdMci_IsPlaying());
}

struct HeaderCase
{
    const char* what;
    std::string bytes;
    uint32_t size; // 0: refused
    uint32_t rate, bits;
    int stereo;
    uint32_t offset;
};

std::string Chunk(const char* id, const std::string& body)
{
    // A chunk is its id, a 32-bit length and the body, padded to an even size. The length leaves
    // the padding out: "abc" is stored with length 3 but takes 4 + 4 + 3 + 1 = 12 bytes, the 12 in
    // the expected offset of the "chunks between" case.
    std::string s = id;
    Put32(s, static_cast<uint32_t>(body.size()));
    return s + body + (body.size() & 1 ? std::string(1, '\0') : "");
}

TEST(stdSoundWave, TheHeaderWalkFindsTheDataAndRefusesWhatCannotPlay)
{
    TestHost host;
    TestFolder folder;
    const std::vector<int16_t> mono = Tone(100, 441.0, RATE, 0.5);
    const std::vector<int16_t> stereo = Tone(100, 441.0, RATE, 0.5, 2);
    WaveLayout l18;
    l18.formatBytes = 18;
    WaveLayout between;
    between.between = Chunk("LIST", "INFOsome") + Chunk("fact", "abc");
    WaveLayout st;
    st.channels = 2;
    st.rate = 11025;
    WaveLayout eight;
    eight.bits = 8;
    WaveLayout noChannels;
    noChannels.channels = 0;
    // Given a plausible sample size so that the channel count is the only thing wrong.
    noChannels.blockAlignOverride = 2;
    WaveLayout odd;
    odd.blockAlignOverride = 3;
    WaveLayout longData;
    // One byte more than the 200 that 100 mono 16-bit samples take up.
    longData.dataLengthOverride = 201;
    WaveLayout dataFirst;
    dataFirst.dataFirst = true;
    std::string notWave = Wave(mono);
    std::memcpy(&notWave[8], "AVI ", 4);
    std::string muLaw = Wave(mono);
    // The format chunk's body starts at 20, after the 12-byte RIFF header and the 8 bytes of chunk
    // id and length.
    muLaw[20] = 7; // the format tag
    const HeaderCase cases[] = {
        {"canonical", Wave(mono), 200, RATE, 16, 0, 44},
        {"18-byte format", Wave(mono, l18), 200, RATE, 16, 0, 46},
        {"chunks between", Wave(mono, between), 200, RATE, 16, 0, 44 + 16 + 12},
        {"stereo", Wave(stereo, st), 400, 11025, 16, 1, 44},
        {"8-bit", Wave(mono, eight), 100, RATE, 8, 0, 44},
        {"no channels", Wave(mono, noChannels), 0, 0, 0, 0, 0},
        {"odd sample size", Wave(mono, odd), 0, 0, 0, 0, 0},
        {"data past the end", Wave(mono, longData), 0, 0, 0, 0, 0},
        {"data before format", Wave(mono, dataFirst), 0, 0, 0, 0, 0},
        {"not WAVE", notWave, 0, 0, 0, 0, 0},
        {"mu-law samples", muLaw, 0, 0, 0, 0, 0},
        {"cut short", Wave(mono).substr(0, 30), 0, 0, 0, 0, 0},
    };
    for (const HeaderCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        folder.Write("x.wav", c.bytes);
        const stdFile_t file = host.table.fileOpen(folder.Path("x.wav").c_str(), "rb");
        ASSERT_NE(0, file);
        uint32_t rate = 0, bits = 0, offset = 0;
        // Starts at a value that is neither mono nor stereo, so a header walk that forgets to set
        // it is noticed.
        int isStereo = -1;
        EXPECT_EQ(c.size, stdSound_ReadWaveHeader(file, &rate, &bits, &isStereo, &offset));
        if (c.size)
        {
            EXPECT_EQ(c.rate, rate);
            EXPECT_EQ(c.bits, bits);
            EXPECT_EQ(c.stereo, isStereo);
            EXPECT_EQ(c.offset, offset);
            // The file must be left at the first sample, so that a caller can read the data on
            // from there.
            EXPECT_EQ(static_cast<long>(offset), host.table.fileTell(file));
        }
        host.table.fileClose(file);
    }
    EXPECT_NE(std::string::npos, TestHost::errors.find("format 7 (mu-law) is not PCM")) << TestHost::errors;
}

// The disc: tracks 2, 3 and 5.
class stdMciDisc : public stdSoundTest
{
protected:
    void SetUp() override
    {
        stdSoundTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked here
        // before going on without a device.
        if (IsSkipped()) return;
        for (int t : {2, 3, 5}) folder.Write("music/track0" + std::to_string(t) + ".wav", Wave(Tone(2205, 441.0, RATE, 0.3)));
        ASSERT_EQ(1, platMusic_Startup(folder.Path("music").c_str()));
        ASSERT_EQ(1, stdMci_Startup()); // takes the disc the host opened
    }
    void TearDown() override
    {
        stdMci_Shutdown();
        stdSoundTest::TearDown();
    }
    TestFolder folder;
};

TEST_F(stdMciDisc, ARangePlaysToItsLastTrackAndTheLastTrackToTheEndOfTheDisc)
{
    ASSERT_EQ(1, stdMci_Play(2, 3));
    EXPECT_EQ(1, stdMci_IsPlaying());
    // Each track lasts 2205 frames. Rendering two of them and 300 frames more goes past the end of
    // track 3, where playback would still be running if track 5 had followed.
    std::vector<float> out(2 * 2205 * 3);
    platAudio_Render(out.data(), 2205 * 2 + 300);
    EXPECT_EQ(0, stdMci_IsPlaying()); // 2 and 3, not 5
    ASSERT_EQ(1, stdMci_Play(5, 5));   // the disc's last track: to the end of the disc
    EXPECT_EQ(1, stdMci_IsPlaying());
    EXPECT_EQ(0, stdMci_Play(4, 5)); // not on the disc
    stdMci_SetVolume(0.5f);
    // The volume is cut to a 16-bit step: 0.5 * 65535 is 32767.5, which becomes 32767.
    EXPECT_NEAR(32767.0f / 65535.0f, platMusic_GetVolume(), 1e-6);
    stdMci_SetVolume(2.0f);
    EXPECT_EQ(1.0f, platMusic_GetVolume());
    stdMci_Stop();
    EXPECT_EQ(0, stdMci_IsPlaying());
}
// A disc of Ogg Vorbis tracks 2, 3 and 5 (0.2 s each), each tone at its own level.
class stdMciOggDisc : public stdSoundTest
{
protected:
    void SetUp() override
    {
        stdSoundTest::SetUp();
        if (IsSkipped()) return;
        for (int t : {2, 3, 5})
        {
            // The amplitude is a tenth of the track number, so the measured level tells which
            // track is playing.
            const std::string ogg = oggKit::Encode(Tone(FRAMES, 441.0, RATE, 0.1 * t), 1, RATE);
            ASSERT_FALSE(ogg.empty());
            folder.Write("music/track0" + std::to_string(t) + ".ogg", ogg);
        }
        ASSERT_EQ(1, platMusic_Startup(folder.Path("music").c_str()));
        ASSERT_EQ(1, stdMci_Startup());
    }
    void TearDown() override
    {
        stdMci_Shutdown();
        stdSoundTest::TearDown();
    }
    // What the loopback device hears over the next frames: the left channel's level.
    static double Heard(int frames)
    {
        // Two floats per frame, left and right. Rendering also moves playback on, so calling this
        // without using the result skips frames.
        std::vector<float> out(2 * static_cast<size_t>(frames));
        EXPECT_EQ(1, platAudio_Render(out.data(), frames));
        return Measure(out).left;
    }
    static constexpr int FRAMES = RATE / 5;
    TestFolder folder;
};

TEST_F(stdMciOggDisc, ARangeOfOggTracksPlaysInOrderAtTheCdVolume)
{
    ASSERT_EQ(1, stdMci_Play(2, 3));
    EXPECT_EQ(1, stdMci_IsPlaying());
    // A track is 4410 frames. Skipping 551 and measuring 2205 stays inside track 2; the next skip
    // of 2205 ends at 4961, which is 551 frames into track 3. Measuring clear of the joins keeps
    // two levels from mixing. The later skip of 4410 passes the end of the range at 8820.
    Heard(FRAMES / 8);
    EXPECT_NEAR(SineLevel(0.2), Heard(FRAMES / 2), 0.01);
    Heard(FRAMES / 2);
    EXPECT_NEAR(SineLevel(0.3), Heard(FRAMES / 2), 0.01); // track 3 follows ...
    Heard(FRAMES);
    EXPECT_EQ(0, stdMci_IsPlaying()); // ... and the range ends there, before 5
    EXPECT_LT(Heard(FRAMES / 4), 1e-4);

    // The disc's last track plays to the end of the disc, at the CD volume.
    ASSERT_EQ(1, stdMci_Play(5, 5));
    stdMci_SetVolume(0.5f);
    // Only 551 + 2205 = 2756 of the track's 4410 frames are used up here, so it must still be
    // playing until it is stopped.
    Heard(FRAMES / 8);
    EXPECT_NEAR(0.5 * SineLevel(0.5), Heard(FRAMES / 2), 0.01);
    EXPECT_EQ(1, stdMci_IsPlaying());
    stdMci_Stop();
    EXPECT_EQ(0, stdMci_IsPlaying());
    EXPECT_LT(Heard(FRAMES / 4), 1e-4);
}
} // namespace
