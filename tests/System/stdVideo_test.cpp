// The cutscene video library: what the encoder writes decodes to the same pictures, palettes,
// subtitles and sound; every damaged count or size is refused at open or at the frame's decode and
// never writes outside the picture or the destination; the frame clock.

#include "stdVideo.h"

#include "platTest.h"

#include "support/testFolder.h"
#include "support/testHost.h"
#include "videoKit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace videoKit;

// The ramp picture the clipping test expects peaks at 63 + 3 * 39 + 1 = 181 at this size, so its
// values never wrap a byte and never equal the guard's 0xEE.
constexpr int W = 64, H = 40;

// The destination of decoding with a guard of known bytes all round it.
struct Canvas
{
    // The border's width in pixels on each of the four sides. A stray write shows only if it lands
    // inside this border and changes the byte there.
    static constexpr int GUARD = 16;
    // The constructor sizes bytes from pitch, and members are initialised in the order they are
    // declared, so pitch must stay ahead of bytes.
    int width, height, pitch;
    std::vector<uint8_t> bytes;
    Canvas(int w, int h) : width(w), height(h), pitch(w + 2 * GUARD), bytes(static_cast<size_t>(pitch) * (h + 2 * GUARD), 0xEE) {}
    // The address of pixel (0, 0), past the guard rows above and the guard columns on the left:
    // with a width of 64 the pitch is 96 and the offset 16 * 96 + 16 = 1552.
    uint8_t* Origin() { return bytes.data() + GUARD * pitch + GUARD; }
    // Coordinates may run from -16 to 15 past the far edge. The row is made non-negative before
    // the cast; a negative x wraps as an unsigned number and adding GUARD brings it back, so (-16,
    // -16) gives index 0.
    uint8_t At(int x, int y) const { return bytes[static_cast<size_t>(y + GUARD) * pitch + x + GUARD]; }
    bool GuardIntact() const
    {
        for (int y = -GUARD; y < height + GUARD; ++y)
            for (int x = -GUARD; x < width + GUARD; ++x)
                if ((x < 0 || y < 0 || x >= width || y >= height) && At(x, y) != 0xEE) return false;
        return true;
    }
};

class Video : public ::testing::Test
{
protected:
    TestHost host;
    void SetUp() override
    {
        // The library takes its time from the host's table, so pointing this entry at the
        // platform's test clock lets a test decide when a frame is due.
        host.table.getTimeMs = platTest_TimeMs;
        platTest_UseVirtualClock(1, 5000);
    }
    // Runs even when an ASSERT has ended the test early, so the virtual clock does not leak into
    // the next one.
    void TearDown() override { platTest_UseVirtualClock(0, 0); }

    // Several tests pass a temporary vector that dies at the end of the statement and decode
    // afterwards, so the video has to stay usable without these bytes.
    static tVideo* Open(const std::vector<uint8_t>& bytes) { return stdVideo_OpenMemory(bytes.data(), bytes.size()); }
};

TEST_F(Video, WhatIsEncodedDecodesToTheSamePicturesPalettesSubtitlesAndCodings)
{
    std::vector<uint8_t> small = Ramp(W, H, 0);
    // Inverting every bit changes the pixel whatever it held. The two changed pixels are at 327
    // and 1960, so a long unchanged stretch lies between them.
    small[5 * W + 7] ^= 0xFF;
    small[30 * W + 40] = 9;
    // An empty palette means the frame brings none. The first subtitle has its top bit set, to
    // show that the number survives at its full 32 bits.
    const std::vector<Frame> frames = {
        {Solid(W, H, 0), Grey(0), 0x80000003u, {}},  // the same as the starting picture of colour 0
        {Ramp(W, H, 0), {}, 2, {}},                   // changes everywhere, no runs: raw
        {small, Grey(7), 0, {}},                      // two pixels change: operations
        {small, {}, 5, {}},                           // unchanged
        {Solid(W, H, 200), {}, 5, {}},                // one run
    };
    const std::vector<uint8_t> file = Encode(Info(W, H, 5), frames);
    ASSERT_FALSE(file.empty());
    tVideo* video = Open(file);
    ASSERT_NE(video, nullptr);
    // One expected coding for each entry of frames, in the same order; the encoder picks the
    // coding itself from how the picture differs from the one before.
    const uint8_t codings[] = {STDVIDEO_PICTURE_SAME, STDVIDEO_PICTURE_RAW, STDVIDEO_PICTURE_OPS, STDVIDEO_PICTURE_SAME,
                               STDVIDEO_PICTURE_OPS};
    Canvas canvas(W, H);
    // Set once for all five frames. The canvas is not cleared between them, so an unchanged frame
    // must leave the earlier picture standing.
    stdVideo_ToBuffer(video, 0, 0, canvas.pitch, W, H, canvas.Origin());
    for (uint32_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        tVideoFrameInfo info{};
        ASSERT_EQ(stdVideo_GetFrameInfo(video, i, &info), 1);
        EXPECT_EQ(info.coding, codings[i]);
        EXPECT_EQ(video->currentFrame, i);
        // Subtitle and palette are checked before the decode: they belong to the current frame as
        // soon as it becomes current, at open or by stdVideo_NextFrame.
        EXPECT_EQ(video->subtitle, frames[i].subtitle);
        EXPECT_EQ(video->newPalette, frames[i].palette.empty() ? 0 : 1);
        if (!frames[i].palette.empty())
        {
            // 768 bytes are 256 colours of 3 bytes each.
            EXPECT_EQ(0, std::memcmp(video->palette, frames[i].palette.data(), 768));
        }
        ASSERT_EQ(stdVideo_DoFrame(video), 1);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                ASSERT_EQ(canvas.At(x, y), frames[i].picture[static_cast<size_t>(y) * W + x]) << x << "," << y;
        // Also called after the last frame, so five calls take the index 0, 1, 2, 3, 4 and then
        // leave it at 4.
        stdVideo_NextFrame(video);
    }
    EXPECT_EQ(video->currentFrame, 4u) << "the last frame stays current";
    EXPECT_EQ(stdVideo_GetFrameInfo(video, 5, nullptr), 0);
    EXPECT_TRUE(canvas.GuardIntact());
    stdVideo_Close(video);
}

// The operation list's counts at their edges: short and long counts, and runs, skips and literals
// longer than one operation holds.
TEST_F(Video, OperationsCoverEveryCountEdge)
{
    constexpr int WIDE = 640, TALL = 480;
    struct Case
    {
        const char* name;
        // Both give a colour for a pixel's index counted row by row, so a run or a skip can cross
        // from one row into the next.
        std::function<uint8_t(int i)> before, after;
    };
    // A long count is two bytes, low byte first, added to 64, so one operation covers at most
    // 65535 + 64 = 65599 pixels. The full screen of 307200 and the gap of 69999 between pixels 0
    // and 70000 both need more than one. In the runs case each 71 pixels split into 2, 3 and 66.
    const Case cases[] = {
        {"a run of the whole screen", [](int) { return 0; }, [](int) { return 77; }},
        {"literals only", [](int) { return 0; }, [](int i) { return static_cast<uint8_t>(i * 7 + i / 640); }},
        {"one changed pixel at the end", [](int) { return 1; }, [](int i) { return i == WIDE * TALL - 1 ? 2 : 1; }},
        {"changes every 63, 64 and 65 pixels", [](int) { return 1; },
         [](int i) { return (i % 63 == 0 || i % 64 == 0 || i % 65 == 0) ? 9 : 1; }},
        {"runs of 2, 3 and 66", [](int) { return 0; }, [](int i) { return static_cast<uint8_t>((i % 71) < 2 ? 5 : (i % 71) < 5 ? 6 : 7); }},
        {"a skip longer than one operation", [](int) { return 3; }, [](int i) { return i == 0 || i == 70000 ? 4 : 3; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> a(WIDE * TALL), b(WIDE * TALL);
        for (int i = 0; i < WIDE * TALL; ++i)
            a[i] = c.before(i), b[i] = c.after(i);
        tVideo* video = Open(Encode(Info(WIDE, TALL, 2), {{a, Grey(0)}, {b}}));
        ASSERT_NE(video, nullptr);
        Canvas canvas(WIDE, TALL);
        stdVideo_ToBuffer(video, 0, 0, canvas.pitch, WIDE, TALL, canvas.Origin());
        // The first picture is decoded before moving on, because skipped pixels of the second keep
        // its colours.
        ASSERT_EQ(stdVideo_DoFrame(video), 1);
        stdVideo_NextFrame(video);
        ASSERT_EQ(stdVideo_DoFrame(video), 1);
        for (int i = 0; i < WIDE * TALL; ++i)
            ASSERT_EQ(canvas.At(i % WIDE, i / WIDE), b[i]) << i;
        stdVideo_Close(video);
    }
}

TEST_F(Video, TheDestinationClipsThePictureOnEverySide)
{
    // The test never moves to the second frame: the first is decoded once per case, and each time
    // it must fill a fresh canvas.
    tVideo* video = Open(Encode(Info(W, H, 2), {{Ramp(W, H, 1), Grey(0)}, {Ramp(W, H, 1)}}));
    ASSERT_NE(video, nullptr);
    struct Case
    {
        // The position of the picture's top left corner in the destination, then the destination's
        // own size.
        int x, y, width, height;
    };
    // The first case cuts all four sides and shows picture columns 10 to 39 and rows 5 to 24. The
    // second leaves a margin at the left and top. The third ends at column -36, wholly outside,
    // and the decode must still succeed. The last leaves room to the right and below.
    for (const Case c : {Case{-10, -5, 30, 20}, Case{20, 10, 30, 20}, Case{-100, 0, 30, 20}, Case{0, 0, 200, 100}})
    {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Canvas canvas(c.width, c.height);
        // Each turn has its own canvas, freed at the end of the turn, so the video must be given
        // the new address before it decodes again.
        stdVideo_ToBuffer(video, c.x, c.y, canvas.pitch, c.width, c.height, canvas.Origin());
        ASSERT_EQ(stdVideo_DoFrame(video), 1);
        EXPECT_TRUE(canvas.GuardIntact());
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                // From destination to picture coordinates: in the first case (0, 0) is picture
                // pixel (10, 5), expected as 10 + 15 + 1 = 26.
                const int px = x - c.x, py = y - c.y;
                const bool inside = px >= 0 && py >= 0 && px < W && py < H;
                ASSERT_EQ(canvas.At(x, y), inside ? static_cast<uint8_t>(px + 3 * py + 1) : 0xEE) << x << "," << y;
            }
    }
    stdVideo_Close(video);
}

// Every size, count and run length of a file against the picture and the rest of the file.
TEST_F(Video, DamagedFilesAreRefusedAtOpenOrAtTheFrameNeverWrittenOutside)
{
    const tVideoInfo info = Info(16, 8, 2);
    const std::vector<uint8_t> good = Encode(info, {{Ramp(16, 8, 0), Grey(0), 1}, {Ramp(16, 8, 4)}});
    ASSERT_FALSE(good.empty());
    // Two bytes of the offset are enough because this file is far smaller than 64 KB.
    const size_t frame0 = good[32] | good[33] << 8; // the first frame's offset

    struct Case
    {
        const char* name;
        std::function<std::vector<uint8_t>()> make;
        bool opens; // false: refused at open; true: opens, its first frame is refused at decode
    };
    // Makes a copy of the good file with four bytes replaced at one position. The position and
    // value are captured by copy, since the inner function runs after this call has returned; good
    // is captured by reference and must outlive the cases.
    const auto patched = [&](size_t at, uint32_t value) {
        return [&good, at, value] {
            std::vector<uint8_t> b = good;
            Put32(&b, at, value);
            return b;
        };
    };
    const auto ops = [&](std::vector<uint8_t> list) {
        return [info, list] { return OneFrameFile(info, {.picture = list}); };
    };
    // Sizes, counts and codings are checked at open, but a fault inside an operation list shows
    // only when it is decoded. The picture has 128 pixels: a run of 64 + 65 is 129, and a skip of
    // 64 + 60 followed by 5 literals is 129 too.
    const Case cases[] = {
        {"the header cut short", [&] { return std::vector<uint8_t>(good.begin(), good.begin() + 20); }, false},
        {"no magic", patched(0, 0x12345678), false},
        {"a width past 640", patched(8, 641 | 8 << 16), false},
        {"a height of 0", patched(8, 16), false},
        {"no frames", patched(12, 0), false},
        {"more frames than the table the file holds", patched(12, 0xFFFFFFFFu), false},
        {"a frame period of 0", patched(16, 0), false},
        {"sound of 3 channels", [&] {
             std::vector<uint8_t> b = good;
             // Rate and sample size are given usable values so that the channel count is the only
             // thing wrong.
             Put32(&b, 20, 22050);
             b[24] = 3;
             b[25] = 16;
             return b;
         }, false},
        {"a frame past the end of the file", patched(32, static_cast<uint32_t>(good.size())), false},
        {"a frame size past the end of the file", patched(36, 0x7FFFFFF0u), false},
        {"a frame inside the header", patched(32, 4), false},
        {"two entries naming one frame record", [&] {
             std::vector<uint8_t> b = good;
             // Copies the first 8-byte table entry over the second. Each entry is valid alone;
             // only the pair is wrong.
             std::copy(b.begin() + 32, b.begin() + 40, b.begin() + 40);
             return b;
         }, false},
        {"an unknown frame flag", patched(frame0, 0x2), false},
        {"sound larger than its frame", [&] { return OneFrameFile(Info(16, 8, 2, 50000, 22050), {.sound = {1, 2}, .soundBytes = 1000}); }, false},
        {"half a 16-bit sample", [&] { return OneFrameFile(Info(16, 8, 2, 50000, 22050), {.sound = {1, 2, 3}}); }, false},
        {"sound in a video without sound", [&] { return OneFrameFile(info, {.sound = {1, 2}}); }, false},
        {"a raw picture one byte short", [&] {
             return OneFrameFile(info, {.coding = STDVIDEO_PICTURE_RAW, .picture = std::vector<uint8_t>(127, 1)});
         }, false},
        {"an unchanged picture with bytes", [&] { return OneFrameFile(info, {.coding = STDVIDEO_PICTURE_SAME, .picture = {1}}); }, false},
        {"an unknown coding", [&] { return OneFrameFile(info, {.coding = 7}); }, false},
        {"a run past the picture", ops({0x80 | 63, 0xFF, 0x00, 5}), true},
        {"a run one pixel past the picture", ops({0x80 | 63, 65, 0x00, 5}), true},
        {"a skip then a literal past the picture", ops({0x00 | 63, 60, 0x00, 0x40 | 4, 1, 2, 3, 4, 5}), true},
        {"a literal past its bytes", ops({0x40 | 9, 1, 2, 3}), true},
        {"a run without its byte", ops({0x80 | 3}), true},
        {"a long count cut short", ops({0x00 | 63, 1}), true},
        {"the reserved kind", ops({0xC0 | 2, 1}), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Drops the errors of the case before, which would otherwise satisfy the check that this
        // refusal was reported.
        TestHost::Clear();
        const std::vector<uint8_t> bytes = c.make();
        tVideo* video = Open(bytes);
        if (!c.opens)
        {
            EXPECT_EQ(video, nullptr);
            EXPECT_FALSE(TestHost::errors.empty());
            // Passes null when the file was refused as expected, so closing must accept null; a
            // file opened by mistake is released here.
            stdVideo_Close(video);
            continue;
        }
        ASSERT_NE(video, nullptr);
        Canvas canvas(16, 8);
        stdVideo_ToBuffer(video, 0, 0, canvas.pitch, 16, 8, canvas.Origin());
        // Only the result and the guard are checked: pixels inside the picture may already have
        // been written before the damage was met.
        EXPECT_EQ(stdVideo_DoFrame(video), 0);
        EXPECT_TRUE(canvas.GuardIntact());
        stdVideo_Close(video);
    }
    // The same list without its damage plays.
    tVideo* video = Open(OneFrameFile(info, {.picture = {0x80 | 63, 64, 0x00, 5}}));
    // This run is 64 + 64 = 128 pixels, exactly 16 * 8, so the longest list that fits is accepted.
    ASSERT_NE(video, nullptr);
    // No destination was set for this video, and decoding still succeeds.
    EXPECT_EQ(stdVideo_DoFrame(video), 1);
    stdVideo_Close(video);
}

TEST_F(Video, AFileIsReadThroughTheHostAndWrittenBack)
{
    TestFolder folder;
    const tVideoInfo info = Info(W, H, 2, 40000, 11025);
    // One 40 ms frame at 11025 samples a second is 441 samples, or 882 bytes at 2 bytes each.
    std::vector<uint8_t> tone(882);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<uint8_t>(i * 13);
    const std::vector<uint8_t> ramp = Ramp(W, H, 2), solid = Solid(W, H, 0), grey = Grey(0);
    // The entries hold bare pointers into the vectors above, which must live until the write is
    // done. Null with a size of 0 stands for no sound, and a null palette for none.
    const tVideoFrameIn in[] = {{ramp.data(), grey.data(), 4, tone.data(), 882}, {solid.data(), nullptr, 0, nullptr, 0}};
    const std::string path = folder.Path("clip.smk");
    ASSERT_EQ(stdVideo_Write(path.c_str(), &info, in, 2), 1);
    tVideo* video = stdVideo_Open(path.c_str());
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->info.soundRate, 11025u);
    tVideoFrameInfo first{};
    ASSERT_EQ(stdVideo_GetFrameInfo(video, 0, &first), 1);
    EXPECT_EQ(first.soundBytes, 882u);
    EXPECT_EQ(first.subtitle, 4u);
    stdVideo_Close(video);

    EXPECT_EQ(stdVideo_Open(folder.Path("missing.smk").c_str()), nullptr);
    const tVideoInfo odd = Info(W, H, 2, 40000, 11025);
    // 881 bytes are 440 samples and a half, so the writer has to refuse the frame.
    const tVideoFrameIn halfSample[] = {{ramp.data(), nullptr, 0, tone.data(), 881}, {solid.data(), nullptr, 0, nullptr, 0}};
    EXPECT_EQ(stdVideo_Write(folder.Path("odd.smk").c_str(), &odd, halfSample, 2), 0);
}

// A frame is due a period after the one before, counted from the first due test; after a frame shown
// more than a period late the count starts again instead of racing through the frames it missed.
TEST_F(Video, FramesAreDueAPeriodApartAndALateOneRestartsTheClock)
{
    // The period is in microseconds: 50000 is 50 ms.
    tVideo* video = Open(Encode(Info(W, H, 5, 50000), {{Solid(W, H, 1), Grey(0)}, {Solid(W, H, 2)}, {Solid(W, H, 3)},
                                                        {Solid(W, H, 4)}, {Solid(W, H, 5)}}));
    ASSERT_NE(video, nullptr);
    // The call returns at once: 0 when the current frame is due, 1 while it is still early. This
    // first call also starts the count, at what the steps below treat as 0 ms.
    EXPECT_EQ(stdVideo_Wait(video), 0) << "the first frame is due at once";
    stdVideo_NextFrame(video);
    platTest_AdvanceClock(49);
    EXPECT_EQ(stdVideo_Wait(video), 1);
    platTest_AdvanceClock(1);
    EXPECT_EQ(stdVideo_Wait(video), 0) << "due 50 ms after the first";
    // Shown 20 ms late: the next is still due on the first frame's count, 30 ms later.
    platTest_AdvanceClock(20);
    stdVideo_NextFrame(video);
    // The clock goes from 70 to 99 ms; the third frame is due at 100, not at 120.
    platTest_AdvanceClock(29);
    EXPECT_EQ(stdVideo_Wait(video), 1);
    platTest_AdvanceClock(1);
    EXPECT_EQ(stdVideo_Wait(video), 0);
    // A second's stall before the next frame: it is due at once, the one after it a period after it.
    stdVideo_NextFrame(video);
    platTest_AdvanceClock(1000);
    // The fourth frame was due at 150 ms and the clock stands at 1100, so the count restarts there
    // and the fifth is due at 1150.
    EXPECT_EQ(stdVideo_Wait(video), 0);
    stdVideo_NextFrame(video);
    platTest_AdvanceClock(49);
    EXPECT_EQ(stdVideo_Wait(video), 1);
    platTest_AdvanceClock(1);
    EXPECT_EQ(stdVideo_Wait(video), 0);
    stdVideo_Close(video);
}
} // namespace
