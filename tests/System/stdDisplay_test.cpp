/*
 * Google Test cases that drive the display layer from outside and check the bytes it produces. The
 * first group works on plain memory buffers: it builds a format, creates a buffer, fills, copies
 * or converts it, and compares the raw pixels. The second group opens a display device, sets a
 * mode, draws or changes the palette, and reads back the captured frame to see what reached the
 * screen. Devices, modes, palette and gamma live in globals, so the order is startup, open device,
 * set mode, draw, present, and each test has to close what it opened before the next one runs.
 */
#include "stdDisplay.h"

#include "std3D.h"
#include "support/record3D.h"

#include "stdPalEffects.h"
#include "stdWin95.h"

#include "platEvents.h"
#include "platTest.h"
#include "platWindow.h"

#include "support/testHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// The masks default to zero, which is what the 8-bit indexed formats below use; RGB formats pass
// their three masks.
tColorFormat Format(int bits, uint32_t r = 0, uint32_t g = 0, uint32_t b = 0)
{
    tColorFormat f;
    stdColor_FormatFromMasks(&f, bits, r, g, b, 0);
    return f;
}

// Only size, depth and dimensions are filled in. The row fields stay zero from the initializer,
// because buffer creation works them out: CreationAndLocking expects 10 bytes per row for 5 pixels
// of 16 bits.
tVideoFormat Video(int width, int height, const tColorFormat& color)
{
    tVideoFormat v{};
    v.width = width;
    v.height = height;
    v.size = -1; // recomputed by the buffer
    v.colorFormat = color;
    return v;
}

// Owns the buffers its tests create. Anything in the made list is freed at the end, so a test that
// hands a buffer to a call that frees it must take it off the list first, as Conversion does.
class Buffers : public ::testing::Test
{
protected:
    TestHost host;
    std::vector<tVBuffer*> made;

    tVBuffer* Make(int width, int height, int bits, uint32_t r = 0, uint32_t g = 0, uint32_t b = 0)
    {
        const tVideoFormat v = Video(width, height, Format(bits, r, g, b));
        tVBuffer* buffer = stdDisplay_VBufferNew(&v, 0, 0, nullptr);
        EXPECT_NE(buffer, nullptr);
        made.push_back(buffer);
        return buffer;
    }
    void TearDown() override
    {
        for (tVBuffer* b : made)
            stdDisplay_VBufferFree(b);
    }
    // Copies the whole pixel block, so the buffer must have reachable pixels. Memory buffers keep
    // them even when unlocked; surfaces have them only while locked.
    static std::vector<uint8_t> Bytes(const tVBuffer* b)
    {
        return std::vector<uint8_t>(b->pixels, b->pixels + b->format.size);
    }
};

TEST_F(Buffers, CreationAndLocking)
{
    // A memory buffer is born with a lock count of 1. Rows carry no padding: 5 pixels x 2 bytes =
    // 10 per row, and 3 rows make 30 bytes, which start out zero.
    tVBuffer* b = Make(5, 3, 16, 0xF800, 0x07E0, 0x001F);
    EXPECT_EQ(b->kind, STDDISPLAY_VBUFFER_MEMORY);
    EXPECT_EQ(b->lockCount, 1);
    EXPECT_EQ(b->format.bytesPerRow, 10);
    EXPECT_EQ(b->format.pixelsPerRow, 5);
    EXPECT_EQ(b->format.size, 30);
    EXPECT_EQ(Bytes(b), std::vector<uint8_t>(30, 0));

    // A memory buffer's pixels stay reachable without a matching unlock; extra unlocks stop at 0.
    EXPECT_EQ(stdDisplay_VBufferLock(b), 1);
    EXPECT_EQ(b->lockCount, 2);
    // The count goes from 2 to 1 to 0 and then stays there, yet the surplus unlocks still report
    // success.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(stdDisplay_VBufferUnlock(b), 1);
    EXPECT_EQ(b->lockCount, 0);
    EXPECT_NE(b->pixels, nullptr);
    EXPECT_EQ(stdDisplay_VBufferSetColorKey(b, 0x1234), 1);
    EXPECT_EQ(b->colorKey, 0x1234);

    // Formats no buffer can have are refused with a message.
    const tVideoFormat bad[] = {Video(0, 3, Format(8)), Video(4, -1, Format(8)), Video(4, 4, Format(12)),
                                Video(100000, 100000, Format(32))};
    // The four cases are a zero width, a negative height, an unsupported depth, and a size of
    // 100000 x 100000 x 4 = 40,000,000,000 bytes, which does not fit in 32 bits.
    for (const tVideoFormat& v : bad)
        EXPECT_EQ(stdDisplay_VBufferNew(&v, 0, 0, nullptr), nullptr) << v.width << "x" << v.height;
    EXPECT_NE(TestHost::errors.find("Invalid video buffer format"), std::string::npos);
    EXPECT_EQ(stdDisplay_VBufferNew(nullptr, 0, 0, nullptr), nullptr);
    EXPECT_EQ(stdDisplay_VBufferLock(nullptr), 0);
}

TEST_F(Buffers, Fill)
{
    tVBuffer* b8 = Make(6, 3, 8);
    const tRect area{1, 1, 3, 1};
    // Only the low byte of the value fits an 8-bit pixel, so 0x1AB becomes 0xAB. Row 1, column 1
    // of a 6-byte row is offset 7, and a width of 3 covers offsets 7 to 9.
    EXPECT_EQ(stdDisplay_VBufferFill(b8, 0x1AB, &area), 1);
    EXPECT_EQ(Bytes(b8),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0xAB, 0xAB, 0xAB, 0, 0, 0, 0, 0, 0, 0, 0}));

    // An area reaching outside the buffer is cut to it.
    const tRect outside{4, -1, 10, 2};
    // The rectangle spans columns 4 to 13 and rows -1 to 0. What is left inside a 6 x 3 buffer is
    // columns 4 and 5 of row 0, so the 0xAB pixels in row 1 must survive.
    EXPECT_EQ(stdDisplay_VBufferFill(b8, 7, &outside), 1);
    EXPECT_EQ(Bytes(b8),
              (std::vector<uint8_t>{0, 0, 0, 0, 7, 7, 0, 0xAB, 0xAB, 0xAB, 0, 0, 0, 0, 0, 0, 0, 0}));
    const tRect away{-20, 0, 5, 5};
    // A rectangle wholly to the left of the buffer counts as success, not as an error.
    EXPECT_EQ(stdDisplay_VBufferFill(b8, 9, &away), 1);

    // A whole 3 x 1 16-bit buffer (6 bytes) gets three 16-bit values.
    tVBuffer* b16 = Make(3, 1, 16, 0x7C00, 0x03E0, 0x001F);
    EXPECT_EQ(stdDisplay_VBufferFill(b16, 0x1234, nullptr), 1);
    // The 16-bit value is stored low byte first, hence 0x34 before 0x12.
    EXPECT_EQ(Bytes(b16), (std::vector<uint8_t>{0x34, 0x12, 0x34, 0x12, 0x34, 0x12}));

    tVBuffer* b32 = Make(2, 1, 32, 0xFF0000, 0xFF00, 0xFF);
    EXPECT_EQ(stdDisplay_VBufferClear(b32, 0x01020304, nullptr), 1);
    EXPECT_EQ(Bytes(b32), (std::vector<uint8_t>{4, 3, 2, 1, 4, 3, 2, 1}));

    // Other depths are left as they are.
    tVBuffer* b24 = Make(2, 1, 24, 0xFF0000, 0xFF00, 0xFF);
    // The return value is 1 even though nothing is written, so a caller cannot learn from it that
    // the depth was skipped.
    EXPECT_EQ(stdDisplay_VBufferFill(b24, 0x55, nullptr), 1);
    EXPECT_EQ(Bytes(b24), std::vector<uint8_t>(6, 0));
}

TEST_F(Buffers, CopyClipsToTheDestination)
{
    // Pixel values are column number plus one, so a zero in a result means that the copy did not
    // touch that pixel.
    tVBuffer* src = Make(10, 1, 8);
    for (int i = 0; i < 10; ++i)
        src->pixels[i] = static_cast<uint8_t>(i + 1);
    // The x field is the destination column. When whole is set, a null rectangle is passed and the
    // area field is ignored.
    struct Case
    {
        int x;
        tRect area;
        bool whole;
        std::vector<uint8_t> expected;
    };
    // Clipping on the left must move both ends together. With area {2, 0, 3, 1} at x -1, values 3,
    // 4, 5 would land at -1, 0, 1, so only 4 and 5 remain. With area {-2, 0, 4, 1} at x 0, the two
    // missing source columns still take up room, so values 1 and 2 land at columns 2 and 3, not 0
    // and 1.
    const Case cases[] = {
        {-5, {}, true, {6, 7, 8, 9, 10, 0, 0, 0, 0, 0}}, // source columns 5..9 to 0..4
        {-10, {}, true, std::vector<uint8_t>(10, 0)},    // ends exactly at 0
        {10, {}, true, std::vector<uint8_t>(10, 0)},     // starts at the destination's width
        {7, {}, true, {0, 0, 0, 0, 0, 0, 0, 1, 2, 3}},
        {0, {2, 0, 3, 1}, false, {3, 4, 5, 0, 0, 0, 0, 0, 0, 0}},
        {-1, {2, 0, 3, 1}, false, {4, 5, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Areas reaching outside the source are cut to it.
        {0, {8, 0, 5, 1}, false, {9, 10, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0, {-2, 0, 4, 1}, false, {0, 0, 1, 2, 0, 0, 0, 0, 0, 0}},
        {0, {0, 1, 4, 1}, false, std::vector<uint8_t>(10, 0)},
    };
    for (const Case& c : cases)
    {
        // A fresh zeroed destination for each case keeps one result from leaking into the next.
        tVBuffer* dst = Make(10, 1, 8);
        // Copies that are clipped away to nothing also return 1.
        EXPECT_EQ(stdDisplay_VBufferCopy(dst, src, c.x, 0, c.whole ? nullptr : &c.area, 0), 1);
        EXPECT_EQ(Bytes(dst), c.expected) << "x " << c.x << " area " << c.area.x << "," << c.area.width;
    }

    // Both directions at once: rows 2 and 3 of a 4 x 4 picture at (1, -2).
    tVBuffer* square = Make(4, 4, 8);
    for (int i = 0; i < 16; ++i)
        square->pixels[i] = static_cast<uint8_t>(i + 1);
    tVBuffer* dst = Make(4, 4, 8);
    // Moving up by 2 drops rows 0 and 1, so values 9 to 16 land in the top two rows. Moving right
    // by 1 pushes the fourth column out, which loses 12 and 16 and leaves column 0 untouched.
    stdDisplay_VBufferCopy(dst, square, 1, -2, nullptr, 0);
    EXPECT_EQ(Bytes(dst), (std::vector<uint8_t>{0, 9, 10, 11, 0, 13, 14, 15, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(Buffers, KeyedCopySkipsTheKey)
{
    struct Case
    {
        int bits;
        std::vector<uint8_t> src, dst, expected;
    };
    // The key is compared with whole pixels, not bytes. In the 16-bit case the bytes 0x34 0x12
    // make 0x1234 and are skipped, while 0x1235 is copied although its high byte equals that of
    // the key.
    const Case cases[] = {
        {8, {0, 5, 0, 6}, {9, 9, 9, 9}, {9, 5, 9, 6}},
        {16, {0x34, 0x12, 0x35, 0x12}, {9, 9, 9, 9}, {9, 9, 0x35, 0x12}},
        {32, {0x34, 0x12, 0, 0, 1, 2, 3, 4}, std::vector<uint8_t>(8, 9), {9, 9, 9, 9, 1, 2, 3, 4}},
        // 24-bit buffers ignore the flag.
        {24, {0x34, 0x12, 0, 0, 0, 0}, std::vector<uint8_t>(6, 9), {0x34, 0x12, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        // Width follows from the data, so a case states only its bytes: 8 bytes at 32 bits give 8
        // / 4 = 2 pixels.
        const int width = static_cast<int>(c.src.size()) / (c.bits / 8);
        const uint32_t mask = c.bits == 8 ? 0 : 0xFF;
        tVBuffer* src = Make(width, 1, c.bits, mask << 16, mask << 8, mask);
        tVBuffer* dst = Make(width, 1, c.bits, mask << 16, mask << 8, mask);
        std::memcpy(src->pixels, c.src.data(), c.src.size());
        std::memcpy(dst->pixels, c.dst.data(), c.dst.size());
        // The key belongs to the source buffer; the destination's own key is never set here.
        stdDisplay_VBufferSetColorKey(src, c.bits == 8 ? 0 : 0x1234);
        stdDisplay_VBufferCopy(dst, src, 0, 0, nullptr, STDDISPLAY_COPY_KEYED);
        EXPECT_EQ(Bytes(dst), c.expected) << c.bits;
    }

    // Rows are copied byte for byte, so buffers of different depths are not mixed.
    tVBuffer* wide = Make(4, 1, 32, 0xFF0000, 0xFF00, 0xFF);
    // Filling with -1 sets each byte to 0xFF, so even a single byte copied into the zeroed narrow
    // buffer would show up.
    stdDisplay_VBufferFill(wide, -1, nullptr);
    tVBuffer* narrow = Make(4, 1, 8);
    // A depth mismatch and a null destination both return 1 without copying, so success here does
    // not mean that pixels moved.
    EXPECT_EQ(stdDisplay_VBufferCopy(narrow, wide, 0, 0, nullptr, 0), 1);
    EXPECT_EQ(Bytes(narrow), std::vector<uint8_t>(4, 0));
    EXPECT_EQ(stdDisplay_VBufferCopy(nullptr, wide, 0, 0, nullptr, 0), 1);
}

TEST_F(Buffers, Conversion)
{
    // Indexed to indexed: the same buffer, untouched.
    tVBuffer* indexed = Make(2, 2, 8);
    const tColorFormat other8 = Format(8);
    // Returning the same pointer matters to callers, who replace their buffer with the result.
    EXPECT_EQ(stdDisplay_VBufferConvert(&other8, indexed), indexed);

    // Same depth: converted in place.
    tVBuffer* b = Make(2, 1, 16, 0xF800, 0x07E0, 0x001F);
    const uint16_t pixels565[] = {0xFFFF, 0x07E0};
    std::memcpy(b->pixels, pixels565, 4);
    stdDisplay_VBufferSetColorKey(b, 0xF800);
    const tColorFormat rgb555 = Format(16, 0x7C00, 0x03E0, 0x001F);
    // White 0xFFFF becomes 0x7FFF, and full green 0x07E0 drops its sixth bit to become 0x03E0. The
    // color key has to be converted along with the pixels, from 0xF800 to 0x7C00, or keyed copies
    // would stop matching.
    EXPECT_EQ(stdDisplay_VBufferConvert(&rgb555, b), b);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0xFF, 0x7F, 0xE0, 0x03}));
    EXPECT_EQ(b->colorKey, 0x7C00);
    EXPECT_TRUE(stdColor_FormatsEqual(&b->format.colorFormat, &rgb555));

    // Another depth: a new buffer replaces the old one, which is freed.
    const tColorFormat xrgb = Format(32, 0xFF0000, 0xFF00, 0xFF);
    // The conversion frees the old buffer when it succeeds, so its entry, the last one pushed,
    // must go first; otherwise TearDown would free it a second time.
    made.pop_back();
    tVBuffer* c = stdDisplay_VBufferConvert(&xrgb, b);
    ASSERT_NE(c, nullptr);
    made.push_back(c);
    EXPECT_EQ(c->format.bytesPerRow, 8);
    // Five-bit channels are widened by shifting alone: 31 << 3 = 248, or 0xF8, not 255. Bytes run
    // blue, green, red, unused.
    EXPECT_EQ(Bytes(c), (std::vector<uint8_t>{0xF8, 0xF8, 0xF8, 0, 0, 0xF8, 0, 0}));
    EXPECT_EQ(c->colorKey, 0xF80000);

    // A depth the converter cannot read: refused, the buffer as it was.
    tColorFormat odd = xrgb;
    odd.bitsPerPixel = 12;
    // After a refusal the caller still owns the old buffer, which is why it stays in the list.
    EXPECT_EQ(stdDisplay_VBufferConvert(&odd, c), nullptr);
    EXPECT_EQ(c->format.colorFormat.bitsPerPixel, 32);

    // Indexed into 16-bit RGB through a palette.
    uint8_t palette[768] = {};
    // Palette entries are three bytes each, so offset 3 is the red of entry 1 and offset 7 = 2 x 3
    // + 1 is the green of entry 2. The two pixels come out as 0xF800 and 0x07E0, and the others
    // use the black entry 0.
    palette[3] = 255;
    palette[7] = 255;
    indexed->pixels[0] = 1;
    indexed->pixels[1] = 2;
    tVBuffer* rgb = Make(2, 2, 16, 0xF800, 0x07E0, 0x001F);
    EXPECT_EQ(stdDisplay_VBufferIndexedToRgb(rgb, indexed, palette), 1);
    EXPECT_EQ(Bytes(rgb), (std::vector<uint8_t>{0x00, 0xF8, 0xE0, 0x07, 0, 0, 0, 0}));
    // The direction is fixed: an RGB source with an indexed destination is refused.
    EXPECT_EQ(stdDisplay_VBufferIndexedToRgb(indexed, rgb, palette), 0);
}

// Devices and modes ---------------------------------------------------------------------------------

class Display : public ::testing::Test
{
protected:
    TestHost host;
    // Grey ramp in which entry i is (i, i, i), so a pixel value can be read straight off the RGB
    // frame: 42 shows as 0x2A2A2A.
    uint8_t ramp[768];

    // Startup builds the device list that the tests index into, and capturing must be on before a
    // mode is set, since setting one already shows a frame.
    void SetUp() override
    {
        for (int i = 0; i < 768; ++i)
            ramp[i] = static_cast<uint8_t>(i / 3);
        ASSERT_EQ(stdDisplay_Startup(), 1);
        platTest_CaptureFrames(1);
    }
    // Undoes the global state a test may leave behind: open device, gamma table, capture switch
    // and queued events. It also runs after a failed ASSERT, so tests need not clean these up on
    // every path.
    void TearDown() override
    {
        stdDisplay_CloseAll();
        stdDisplay_SetGammaTable(0, nullptr);
        platTest_CaptureFrames(0);
        platEvents_Clear();
    }

    // Returns -1 when no mode matches. SetMode refuses that index, so a missing mode fails the
    // test at its ASSERT instead of picking a wrong one.
    static int ModeIndex(int width, int height, int bits)
    {
        for (int i = 0; i < stdDisplay_numModes; ++i)
        {
            const tVideoFormat& f = stdDisplay_modes[i].format;
            if (f.width == width && f.height == height && f.colorFormat.bitsPerPixel == bits) return i;
        }
        return -1;
    }
    static tPlatTestFrame Frame()
    {
        tPlatTestFrame f{};
        EXPECT_EQ(platTest_GetFrame(&f), 1);
        return f;
    }
    // Number of frames shown so far, or 0 if none has been captured. Tests compare it before and
    // after a step to tell whether the screen was updated.
    static int Shown()
    {
        tPlatTestFrame f{};
        return platTest_GetFrame(&f) ? f.shown : 0;
    }
    // The frame after the next turn of the message pump, where a changed palette reaches the screen.
    static tPlatTestFrame Pumped()
    {
        tPlatMessage m;
        // Peeking without removing is enough to run the pump, and leaves any waiting message in
        // the queue.
        platEvents_Peek(&m, PLATEVENTS_NOREMOVE);
        return Frame();
    }
};

TEST_F(Display, DeviceList)
{
    ASSERT_EQ(stdDisplay_numDevices, 2);
    const tDisplayDevice& w = stdDisplay_devices[0];
    EXPECT_STREQ(w.driverName, "Window Display Device");
    EXPECT_STREQ(w.description, "DIBsection windowed display");
    EXPECT_EQ(w.kind, STDDISPLAY_DEVICE_WINDOWED);
    EXPECT_EQ(w.primary, 1);
    // One sum checks that the three flags are all zero.
    EXPECT_EQ(w.secondary + w.has3D + w.fullScreen, 0);
    EXPECT_EQ(w.videoMemoryTotal, 2000000);
    EXPECT_EQ(w.videoMemoryFree, 2000000);
    const tDisplayDevice& f = stdDisplay_devices[1];
    EXPECT_EQ(f.kind, STDDISPLAY_DEVICE_FULLSCREEN);
    EXPECT_EQ(f.fullScreen, 1);
    EXPECT_EQ(f.has3D, 0); // no 3D device is listed yet

    const tDisplayDeviceCriteria addOn{1, 1, 1, 0, 1};
    EXPECT_EQ(stdDisplay_FindDevice(&addOn), 1); // full screen and kind match: score 2 beats 0
    const tDisplayDeviceCriteria windowed{0, 0, 0, 1, 0};
    EXPECT_EQ(stdDisplay_FindDevice(&windowed), 0);
    const tDisplayDeviceCriteria nothing{5, 5, 5, 5, 5};
    // When no criterion matches, the answer is the first device, not an error value.
    EXPECT_EQ(stdDisplay_FindDevice(&nothing), 0);
}

TEST_F(Display, WindowedModesSorted)
{
    EXPECT_EQ(stdDisplay_OpenDevice(2), 0);
    EXPECT_EQ(stdDisplay_OpenDevice(-1), 0);
    ASSERT_EQ(stdDisplay_OpenDevice(0), 1);
    EXPECT_EQ(stdDisplay_OpenDevice(1), 0); // one device at a time
    struct Expected
    {
        int width, height, bits;
    };
    // The order is depth first, then width, then height, so every 8-bit mode comes before the
    // 16-bit ones even when it is larger.
    const Expected expected[] = {{320, 200, 8},   {320, 240, 8},  {400, 400, 8},
                                 {512, 384, 8},   {640, 480, 8},  {1024, 768, 8},
                                 {1280, 1024, 8}, {320, 240, 16}, {640, 480, 16}};
    ASSERT_EQ(stdDisplay_numModes, 9);
    for (int i = 0; i < 9; ++i)
    {
        const tVideoMode& m = stdDisplay_modes[i];
        EXPECT_EQ(m.format.width, expected[i].width) << i;
        EXPECT_EQ(m.format.height, expected[i].height) << i;
        EXPECT_EQ(m.format.colorFormat.bitsPerPixel, expected[i].bits) << i;
        EXPECT_EQ(m.format.bytesPerRow, expected[i].width * expected[i].bits / 8);
        EXPECT_EQ(m.modeX, 0);
        // Only 320 x 200, the first mode after sorting, has an aspect other than 1.
        EXPECT_EQ(m.aspect, i == 0 ? 0.75f : 1.0f);
    }
    // Mode 8 is 640 x 480 at 16 bits in 5-5-5 layout: red sits above ten lower bits, and green
    // loses 8 - 5 = 3 bits.
    const tColorFormat& rgb = stdDisplay_modes[8].format.colorFormat;
    EXPECT_EQ(rgb.redBits + rgb.greenBits + rgb.blueBits, 15);
    EXPECT_EQ(rgb.redShift, 10);
    EXPECT_EQ(rgb.greenLoss, 3);

    // Finding modes: a 5-6-5 request on a 5-5-5 device gets the 16-bit mode of that size.
    tVideoMode want{};
    want.format = Video(640, 480, Format(16, 0xF800, 0x07E0, 0x001F));
    EXPECT_EQ(stdDisplay_FindMode(&want, stdDisplay_modes, stdDisplay_numModes), 8);
    want.format = Video(640, 480, Format(8));
    EXPECT_EQ(stdDisplay_FindMode(&want, stdDisplay_modes, stdDisplay_numModes), 4);
    // No mode has this size, and the result is 0, the same as a match on the first mode. An empty
    // list gives 0 too, so callers must check the mode they get back.
    want.format = Video(800, 600, Format(8));
    EXPECT_EQ(stdDisplay_FindMode(&want, stdDisplay_modes, stdDisplay_numModes), 0);
    EXPECT_EQ(stdDisplay_FindMode(&want, stdDisplay_modes, 0), 0);

    EXPECT_EQ(stdDisplay_CloseDevice(), 1);
    EXPECT_EQ(stdDisplay_CloseDevice(), 0);
    ASSERT_EQ(stdDisplay_OpenDevice(1), 1);
    // Opening a device replaces the global mode list, so indexes found for the other device no
    // longer apply.
    EXPECT_EQ(stdDisplay_numModes, 16);
}

// A modeX of 1 marks a planar mode. SortModes does more than apply CompareModes to neighbours: the
// expected list has plain 640 x 480 ahead of both planar 320 modes, although a direct comparison
// puts planar 320 before plain 640. A general-purpose sort driven by the pairwise rule alone
// should not be assumed to give this order.
TEST_F(Display, PlanarModesFollowThePlainModesOfTheirWidth)
{
    auto mode = [](int modeX, int w, int h, int bits)
    {
        tVideoMode m{};
        m.modeX = modeX;
        m.format = Video(w, h, Format(bits));
        return m;
    };
    tVideoMode modes[] = {mode(0, 640, 480, 8),  mode(1, 320, 240, 8), mode(0, 320, 240, 8),
                          mode(0, 320, 240, 16), mode(1, 320, 200, 8), mode(0, 320, 200, 8)};
    const int n = 6;
    stdDisplay_SortModes(modes, n);
    const tVideoMode expected[] = {mode(0, 320, 200, 8),  mode(0, 320, 240, 8), mode(0, 640, 480, 8),
                                   mode(0, 320, 240, 16), mode(1, 320, 200, 8), mode(1, 320, 240, 8)};
    for (int i = 0; i < n; ++i)
    {
        EXPECT_EQ(modes[i].modeX, expected[i].modeX) << i;
        EXPECT_EQ(modes[i].format.width, expected[i].format.width) << i;
        EXPECT_EQ(modes[i].format.height, expected[i].format.height) << i;
        EXPECT_EQ(modes[i].format.colorFormat.bitsPerPixel, expected[i].format.colorFormat.bitsPerPixel) << i;
    }
    // The pairwise rule itself: the same width puts the plain mode first, other widths the planar.
    const tVideoMode plain320 = mode(0, 320, 240, 8), planar320 = mode(1, 320, 240, 8),
                     plain640 = mode(0, 640, 480, 8);
    EXPECT_LT(stdDisplay_CompareModes(&plain320, &planar320), 0);
    EXPECT_LT(stdDisplay_CompareModes(&planar320, &plain640), 0);
    EXPECT_GT(stdDisplay_CompareModes(&plain640, &planar320), 0);
    EXPECT_EQ(stdDisplay_CompareModes(&plain640, &plain640), 0);
}

TEST_F(Display, EnvironmentListsEveryDevice)
{
    // The full-screen device lists the 3-D devices there are: here the recording one.
    const tStd3DDriver* previous = std3D_SetDriver(&record3D::driver);
    record3D::record.device = record3D::DefaultDevice();
    tDisplayEnv* env = stdDisplayEnv_Build();
    // The former driver goes back before the first ASSERT, so a failure below cannot leave the
    // recorder installed for later tests.
    std3D_SetDriver(previous);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(env->numDevices, 2);
    EXPECT_EQ(env->devices[0].numModes, 9);
    EXPECT_EQ(env->devices[0].modes[8].format.colorFormat.bitsPerPixel, 16);
    EXPECT_EQ(env->devices[1].numModes, 16);
    EXPECT_EQ(env->devices[0].numD3DDevices, 0);
    EXPECT_EQ(env->devices[0].d3dDevices, nullptr);
    ASSERT_EQ(env->devices[1].numD3DDevices, 1);
    EXPECT_STREQ(env->devices[1].d3dDevices[0].name, "recorder");
    // A hardware 3-D device makes its display device one with 3-D hardware; the window has none.
    EXPECT_EQ(env->devices[1].device.has3D, 1);
    EXPECT_EQ(env->devices[0].device.has3D, 0);
    // Building the environment visits the devices in turn and must leave none of them open.
    EXPECT_EQ(stdDisplay_deviceOpen, 0);
    stdDisplayEnv_Free(env);
}

TEST_F(Display, PresentShowsTheBackBufferThroughThePalette)
{
    ASSERT_EQ(stdDisplay_OpenDevice(0), 1);
    const int mode = ModeIndex(640, 480, 8);
    // Valid indexes run from 0 to numModes - 1, so the count itself is already out of range.
    EXPECT_EQ(stdDisplay_SetMode(stdDisplay_numModes, ramp, 0), 0);
    EXPECT_EQ(stdDisplay_SetMode(-1, ramp, 0), 0);
    ASSERT_EQ(stdDisplay_SetMode(mode, ramp, 0), 1);
    EXPECT_EQ(stdDisplay_modeSet, 1);
    EXPECT_EQ(stdDisplay_mode, &stdDisplay_modes[mode]);
    EXPECT_EQ(stdDisplay_frontBuffer.kind, STDDISPLAY_VBUFFER_MEMORY);
    // Unlike a buffer from VBufferNew, which starts locked once, the screen buffers start
    // unlocked.
    EXPECT_EQ(stdDisplay_frontBuffer.lockCount, 0);
    // Without page flipping both buffers share one block of pixels, so drawing to the back buffer
    // also changes the front one.
    EXPECT_EQ(stdDisplay_backBuffer.pixels, stdDisplay_frontBuffer.pixels);
    EXPECT_EQ(std::memcmp(stdDisplay_GetPalette(), ramp, 768), 0);

    // Setting the mode showed it cleared to black.
    tPlatTestFrame f = Frame();
    EXPECT_EQ(f.width, 640);
    EXPECT_EQ(f.rgb[0], 0xFF000000u);

    // A known picture and palette give the expected RGB frame.
    uint8_t palette[768];
    // Each channel follows a different formula, so swapped or shifted channels would give a wrong
    // color.
    for (int i = 0; i < 256; ++i)
    {
        palette[i * 3] = static_cast<uint8_t>(i);
        palette[i * 3 + 1] = static_cast<uint8_t>(255 - i);
        palette[i * 3 + 2] = static_cast<uint8_t>(i * 7);
    }
    ASSERT_EQ(stdDisplay_SetPalette(palette), 1);
    tVBuffer* back = &stdDisplay_backBuffer;
    // The exclusive-or pattern uses all 256 palette indexes and changes along both axes, so a
    // wrong row stride would show.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            back->pixels[y * 640 + x] = static_cast<uint8_t>(x ^ y);
    ASSERT_EQ(stdDisplay_Present(), 1);
    f = Frame();
    ASSERT_EQ(f.bitsPerPixel, 8);
    EXPECT_EQ(std::memcmp(f.pixels, back->pixels, 640 * 480), 0);
    EXPECT_EQ(std::memcmp(f.palette, palette, 768), 0);
    // Mismatches are counted and checked once, so a failure gives one message instead of up to
    // 307,200.
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
        {
            const uint32_t i = static_cast<uint8_t>(x ^ y);
            // For index 100 the channels are red 100, green 155 and blue 700 & 255 = 188, which
            // makes 0xFF649BBC.
            const uint32_t expected = 0xFF000000u | i << 16 | (255 - i) << 8 | ((i * 7) & 255);
            wrong += f.rgb[y * 640 + x] != expected;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(Display, OpensAWindowUnderTheOffscreenDriver)
{
    // The driver has to be chosen before the window layer starts.
    platTest_SetHeadless("offscreen");
    ASSERT_EQ(platWindow_Startup(), 1);
    tPlatWindow* w = platWindow_Create("display", PLATWINDOW_POPUP | PLATWINDOW_VISIBLE, 0, 0, nullptr);
    ASSERT_NE(w, nullptr);
    stdWin95_SetWindow(w);
    ASSERT_EQ(stdDisplay_OpenDevice(0), 1);
    ASSERT_EQ(stdDisplay_SetMode(ModeIndex(640, 480, 8), ramp, 0), 1);
    stdDisplay_VBufferFill(&stdDisplay_backBuffer, 200, nullptr);
    ASSERT_EQ(stdDisplay_Present(), 1);
    // The last pixel is checked, so the fill must have reached the end of the buffer; 200 is 0xC8
    // in the grey ramp.
    EXPECT_EQ(Frame().rgb[640 * 480 - 1], 0xFFC8C8C8u);
    // The display closes while its window still exists; only then is the window detached and the
    // window layer shut down. TearDown calls CloseAll again afterwards.
    stdDisplay_CloseAll();
    stdWin95_SetWindow(nullptr);
    platWindow_Shutdown();
}

TEST_F(Display, PageFlippingSwapsTheSurfaces)
{
    ASSERT_EQ(stdDisplay_OpenDevice(1), 1);
    // The last argument asks for page flipping, which gives two separate surfaces instead of one
    // shared block.
    ASSERT_EQ(stdDisplay_SetMode(ModeIndex(320, 200, 8), ramp, 1), 1);
    tVBuffer* front = &stdDisplay_frontBuffer;
    tVBuffer* back = &stdDisplay_backBuffer;
    EXPECT_EQ(front->kind, STDDISPLAY_VBUFFER_SURFACE);
    EXPECT_EQ(back->kind, STDDISPLAY_VBUFFER_SURFACE);
    EXPECT_EQ(front->pixels, nullptr); // reachable only while locked
    EXPECT_NE(front->surface.memory, back->surface.memory);

    ASSERT_EQ(stdDisplay_VBufferLock(back), 1);
    back->pixels[0] = 42;
    // A flip cannot happen while a surface is drawn into.
    EXPECT_EQ(stdDisplay_Present(), 0);
    stdDisplay_VBufferUnlock(back);
    EXPECT_EQ(back->pixels, nullptr);
    const int before = Shown();
    ASSERT_EQ(stdDisplay_Present(), 1);
    tPlatTestFrame f = Frame();
    EXPECT_EQ(f.shown, before + 1);
    EXPECT_EQ(f.pixels[0], 42);
    EXPECT_EQ(f.rgb[0], 0xFF2A2A2Au);
    // The new back buffer is the old front one.
    stdDisplay_VBufferLock(back);
    // After the flip this is the surface that was on screen before, still cleared to 0, so the 42
    // drawn earlier is not here. Code that flips must redraw the whole back buffer.
    EXPECT_EQ(back->pixels[0], 0);
    stdDisplay_VBufferUnlock(back);

    // Off-screen surfaces on a full-screen device, copied to the back buffer.
    const tVideoFormat v = Video(4, 4, Format(8));
    tVBuffer* s = stdDisplay_VBufferNew(&v, 1, 1, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, STDDISPLAY_VBUFFER_SURFACE);
    // Surfaces start unlocked, while memory buffers start with a count of 1.
    EXPECT_EQ(s->lockCount, 0);
    EXPECT_EQ(s->videoMemory, 1);
    // Fill works on an unlocked surface, whose pixels pointer is null to the caller at this point.
    stdDisplay_VBufferFill(s, 5, nullptr);
    stdDisplay_VBufferLock(s);
    stdDisplay_VBufferCopy(back, s, 0, 0, nullptr, 0); // the source is locked: nothing copied
    stdDisplay_VBufferUnlock(s);
    stdDisplay_VBufferLock(back);
    EXPECT_EQ(back->pixels[0], 0);
    stdDisplay_VBufferUnlock(back);
    stdDisplay_VBufferCopy(back, s, 0, 0, nullptr, 0);
    stdDisplay_Present();
    // The 4 x 4 surface ends at column 3 of row 3, offset 3 x 320 + 3 = 963; the pixel diagonally
    // beyond it must still be 0.
    EXPECT_EQ(Frame().pixels[3 * 320 + 3], 5);
    EXPECT_EQ(Frame().pixels[4 * 320 + 4], 0);
    // This fixture keeps no list of buffers, so the surface is freed by hand while its device is
    // still open.
    stdDisplay_VBufferFree(s);
}

TEST_F(Display, DrawingToTheFrontBufferReachesTheScreen)
{
    for (int device = 0; device < 2; ++device)
    {
        ASSERT_EQ(stdDisplay_OpenDevice(device), 1);
        ASSERT_EQ(stdDisplay_SetMode(ModeIndex(320, 240, 8), ramp, 0), 1);
        // Read after SetMode, because setting the mode shows a frame of its own.
        const int before = Shown();
        const tRect area{10, 10, 1, 1};
        stdDisplay_VBufferFill(&stdDisplay_frontBuffer, 77, &area);
        EXPECT_EQ(Shown(), before); // not yet: the screen catches up at the next message pump
        tPlatMessage m;
        platEvents_Peek(&m, PLATEVENTS_NOREMOVE);
        EXPECT_EQ(Shown(), before + 1) << device;
        EXPECT_EQ(Frame().pixels[10 * 320 + 10], 77) << device;
        platEvents_Peek(&m, PLATEVENTS_NOREMOVE);
        EXPECT_EQ(Shown(), before + 1); // nothing new drawn, nothing shown

        // Writing through the pointer bypasses the drawing calls, so the lock and unlock pair is
        // what lets the next pump pick up the change.
        stdDisplay_VBufferLock(&stdDisplay_frontBuffer);
        stdDisplay_frontBuffer.pixels[0] = 78;
        stdDisplay_VBufferUnlock(&stdDisplay_frontBuffer);
        platEvents_Peek(&m, PLATEVENTS_NOREMOVE);
        EXPECT_EQ(Frame().pixels[0], 78) << device;
        // Only one device can be open at a time, so the next round depends on this close.
        stdDisplay_CloseDevice();
    }
}

TEST_F(Display, RgbModesHaveNoPalette)
{
    ASSERT_EQ(stdDisplay_OpenDevice(0), 1);
    ASSERT_EQ(stdDisplay_SetMode(ModeIndex(320, 240, 16), nullptr, 0), 1);
    EXPECT_EQ(stdDisplay_SetPalette(ramp), 0);
    EXPECT_EQ(stdDisplay_SetBlackPalette(), 0);
    EXPECT_EQ(stdDisplay_SetPaletteRange(ramp, 0, 4), 0);
    stdDisplay_VBufferFill(&stdDisplay_backBuffer, 0x7C00, nullptr);
    stdDisplay_Present();
    // On screen a full five-bit channel becomes 255, unlike buffer conversion, where 31 becomes
    // 248.
    EXPECT_EQ(Frame().rgb[5], 0xFFFF0000u);
}

// Exponents for levels 1 to 10, with level n using entry n - 1. Level 1 is 1.0 and so changes
// nothing.
const double GAME_GAMMA[10] = {1.0,     1 / 1.1, 1 / 1.2, 1 / 1.4, 1 / 1.6,
                               1 / 1.8, 1 / 1.9, 1 / 2.0, 1 / 2.1, 1 / 2.3};

TEST_F(Display, GammaLevels)
{
    stdDisplay_SetBasePalette(ramp);
    EXPECT_EQ(stdDisplay_SetGammaLevel(3), 0); // no table: the current palette is the base
    EXPECT_EQ(std::memcmp(stdDisplay_GetPalette(), ramp, 768), 0);

    stdDisplay_SetGammaTable(10, GAME_GAMMA);
    // Level 0 means no correction, and level 1 has exponent 1.0, so both leave the base palette as
    // it is.
    for (int level : {0, 1})
    {
        EXPECT_EQ(stdDisplay_SetGammaLevel(level), 1);
        EXPECT_EQ(std::memcmp(stdDisplay_GetPalette(), ramp, 768), 0) << level;
    }
    EXPECT_EQ(stdDisplay_SetGammaLevel(10), 1);
    // 255 x (128 / 255) ^ (1 / 2.3) is about 188.97, and the fraction is dropped.
    EXPECT_EQ(stdDisplay_GetPalette()[128 * 3], 188);
    uint8_t expected[768];
    stdColor_GammaCorrect(expected, ramp, 256, 1 / 2.3);
    EXPECT_EQ(std::memcmp(stdDisplay_GetPalette(), expected, 768), 0);

    // Levels from settings or scripts outside the table change nothing.
    for (int level : {11, -1, 1000})
    {
        EXPECT_EQ(stdDisplay_SetGammaLevel(level), 0) << level;
        // A refused level leaves both the stored level and the current palette alone.
        EXPECT_EQ(stdDisplay_GetGammaLevel(), 10);
        EXPECT_EQ(std::memcmp(stdDisplay_GetPalette(), expected, 768), 0);
    }

    // A new base palette goes through the current level.
    uint8_t dark[768];
    std::memset(dark, 64, sizeof dark);
    stdDisplay_SetBasePalette(dark);
    // The base is kept uncorrected and the current palette is derived from it, so 64 becomes 139
    // at level 10. Correcting an already corrected palette would brighten it twice.
    EXPECT_EQ(stdDisplay_GetPalette()[0], static_cast<uint8_t>(255.0 * std::pow(64 / 255.0, 1 / 2.3)));

    uint8_t out[768];
    // Level 5 uses the fifth exponent, 1 / 1.6, whatever level is currently set.
    EXPECT_EQ(stdDisplay_GammaCorrectPalette(out, ramp, 5), 1);
    stdColor_GammaCorrect(expected, ramp, 256, 1 / 1.6);
    EXPECT_EQ(std::memcmp(out, expected, 768), 0);
    // A return of 0 still fills the output, so the caller has a usable palette either way.
    EXPECT_EQ(stdDisplay_GammaCorrectPalette(out, ramp, 12), 0); // outside the table: a plain copy
    EXPECT_EQ(std::memcmp(out, ramp, 768), 0);
}

TEST_F(Display, PalettesOnTheScreen)
{
    stdDisplay_SetGammaTable(10, GAME_GAMMA);
    ASSERT_EQ(stdDisplay_OpenDevice(0), 1);
    ASSERT_EQ(stdDisplay_SetMode(ModeIndex(320, 200, 8), ramp, 0), 1);
    // The mode keeps its palette as the base; the screen shows it as given.
    EXPECT_EQ(std::memcmp(Frame().palette, ramp, 768), 0);

    ASSERT_EQ(stdDisplay_SetGammaLevel(10), 1);
    EXPECT_EQ(Pumped().palette[128 * 3], 188); // shown at the next pump

    const uint8_t entries[6] = {128, 0, 0, 0, 128, 0};
    // The two RGB triples go to entries 10 and 11 and pass through gamma level 10 on the way, so
    // 128 becomes 188.
    EXPECT_EQ(stdDisplay_SetPaletteRange(entries, 10, 2), 1);
    EXPECT_EQ(stdDisplay_GetPalette()[10 * 3], 188);
    EXPECT_EQ(stdDisplay_GetPalette()[11 * 3 + 1], 188);
    EXPECT_EQ(Pumped().palette[11 * 3 + 1], 188);
    EXPECT_EQ(Frame().palette[12 * 3], stdDisplay_GetPalette()[12 * 3]);
    // First entry plus count may not pass 256: 255 + 2 = 257 is refused as a whole, not cut short.
    EXPECT_EQ(stdDisplay_SetPaletteRange(entries, 255, 2), 0);
    EXPECT_EQ(stdDisplay_SetPaletteRange(entries, -1, 2), 0);

    EXPECT_EQ(stdDisplay_SetBlackPalette(), 1);
    const uint8_t black[768] = {};
    EXPECT_EQ(std::memcmp(Pumped().palette, black, 768), 0);

    // The palette effects put their palette on the screen through the display.
    stdPalEffects_Startup(stdDisplay_SetPalette);
    stdPalEffects_SetAdd(stdPalEffects_NewEffect(0), 0, 0, 40);
    stdPalEffects_Update(stdDisplay_GetPalette());
    // Entry 0 is black, so adding 40 to blue gives exactly 40. Gamma level 10 is still set, which
    // shows that SetPalette puts its colors up without correcting them.
    EXPECT_EQ(Pumped().palette[2], 40);
    stdPalEffects_FreeAll();
    stdPalEffects_Shutdown();

    // A full-screen device waits for a whole palette.
    stdDisplay_CloseDevice();
    ASSERT_EQ(stdDisplay_OpenDevice(1), 1);
    ASSERT_EQ(stdDisplay_SetMode(ModeIndex(320, 200, 8), ramp, 0), 1);
    const int before = Shown();
    EXPECT_EQ(stdDisplay_SetPaletteRange(entries, 10, 2), 1);
    // The range is accepted, but the captured palette keeps the ramp value 10 and no new frame is
    // shown.
    EXPECT_EQ(Pumped().palette[10 * 3], 10);
    EXPECT_EQ(Shown(), before);
}
} // namespace

// Runs without the fixture, so it does its own startup, and its closing calls at the end do the
// cleanup.
TEST(DisplayModes, TheFullScreenDeviceOffersItsDisplaysSizesAndTheClassicOnesThatFit)
{
    platTest_SetHeadless("dummy");
    ASSERT_EQ(platWindow_Startup(), 1);
    int widths[64], heights[64];
    const int listed = platWindow_DisplayModes(0, widths, heights, 64);
    ASSERT_GT(listed, 0);
    EXPECT_EQ(platWindow_DisplayModes(listed + 7, widths, heights, 64), 0);
    int largestWidth = 0, largestHeight = 0;
    for (int i = 0; i < listed; ++i)
    {
        // Width and height maxima are tracked apart, so they may come from two different sizes.
        largestWidth = std::max(largestWidth, widths[i]);
        largestHeight = std::max(largestHeight, heights[i]);
        for (int j = 0; j < i; ++j)
            EXPECT_FALSE(widths[i] == widths[j] && heights[i] == heights[j]) << "a size is listed once";
    }

    ASSERT_EQ(stdDisplay_Startup(), 1);
    ASSERT_EQ(stdDisplay_OpenDevice(1), 1);
    // Counts the modes of one size whatever their depth, so 2 stands for one 8-bit and one 16-bit
    // mode.
    auto count = [](int width, int height)
    {
        int n = 0;
        for (int i = 0; i < stdDisplay_numModes; ++i)
            n += stdDisplay_modes[i].format.width == width && stdDisplay_modes[i].format.height == height;
        return n;
    };
    for (int i = 0; i < listed; ++i)
    {
        // Sizes below 320 x 200 are left out of the check, whether or not the device offers them.
        if (widths[i] < 320 || heights[i] < 200) continue;
        EXPECT_EQ(count(widths[i], heights[i]), 2) << widths[i] << "x" << heights[i] << ": both depths, once";
    }
    const struct
    {
        int width, height;
    } classic[] = {{320, 200}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
    for (const auto& c : classic)
    {
        const bool fits = c.width <= largestWidth && c.height <= largestHeight;
        // Works in both directions: a classic size that fits must be offered, and one that is too
        // wide or too high must be absent.
        EXPECT_EQ(count(c.width, c.height) > 0, fits) << c.width << "x" << c.height;
    }
    stdDisplay_CloseAll();
    platWindow_Shutdown();
    platEvents_Clear();
}
