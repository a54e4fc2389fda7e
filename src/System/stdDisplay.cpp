/*
 * Keeps the list of display devices, the mode table of the one open device, and the front and back
 * buffers of the mode in force, and offers the pixel buffers that the rest of the program draws
 * into. Control runs from startup to opening a device, which fills the mode table, then to setting
 * a mode, which allocates the buffers and hands the visible memory to the platform surface.
 * Drawing goes into the back buffer and a present shows it. The windowed device has one picture
 * behind both buffers, while a page-flipping full-screen device swaps two. Palettes pass through a
 * gamma step before they are stored as current.
 */
#include "stdDisplay.h"

#include "std3D.h"
#include "stdCore.h"
#include "stdWin95.h"
#include "stdWindow.h"

#include "platSurface.h"
#include "platWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

int stdDisplay_started;
int stdDisplay_numDevices;
// Filled by stdDisplay_Startup with the windowed device at index 0 and the full-screen ones after
// it. stdDisplay_Shutdown leaves the entries and their count in place.
tDisplayDevice stdDisplay_devices[STDDISPLAY_MAX_DEVICES];
int stdDisplay_deviceOpen;
int stdDisplay_deviceIndex;
tDisplayDevice* stdDisplay_device;
int stdDisplay_numModes;
// Modes of the open device only. Opening another device rewrites the table, so pointers into it,
// such as stdDisplay_mode, hold only while the device stays open.
tVideoMode stdDisplay_modes[STDDISPLAY_MAX_MODES];
int stdDisplay_modeSet;
int stdDisplay_modeIndex;
// Points into stdDisplay_modes while a mode is set and is null otherwise; IndexedMode relies on
// that null.
tVideoMode* stdDisplay_mode;
// Has an effect on full-screen devices only: nonzero gives the back buffer memory of its own, zero
// makes it share the front buffer's.
int stdDisplay_pageFlip;
tVBuffer stdDisplay_frontBuffer;
tVBuffer stdDisplay_backBuffer;

namespace
{
// Any constant no driver uses: it tells the windowed device apart in saved display settings.
constexpr uint8_t STDDISPLAY_WINDOWED_GUID[16] = {0x4F, 0x5A, 0x57, 0x49, 0x4E, 0x44, 0x4F, 0x57,
                                                  0x45, 0x44, 0x44, 0x49, 0x53, 0x50, 0x4C, 0x59};
// A fixed figure that the windowed device reports as both its total and its free video memory;
// nothing here is measured or reserved.
constexpr int32_t STDDISPLAY_WINDOWED_VIDEO_MEMORY = 2000000;
// The first half of every full-screen display's identifier ("OZFULLSC").
constexpr uint8_t STDDISPLAY_FULLSCREEN_GUID[8] = {0x4F, 0x5A, 0x46, 0x55, 0x4C, 0x4C, 0x53, 0x43};
// Full-screen surfaces live in system memory; the device reports the budget of a card of its day so
// that texture sizing chooses as it would there.
constexpr int32_t STDDISPLAY_FULLSCREEN_VIDEO_MEMORY = 16 * 1024 * 1024;

struct tModeSize
{
    int32_t width, height;
};
constexpr tModeSize WINDOWED_SIZES[] = {{320, 200}, {320, 240},  {400, 400},  {512, 384},
                                        {640, 480}, {1024, 768}, {1280, 1024}};
constexpr tModeSize WINDOWED_RGB_SIZES[] = {{320, 240}, {640, 480}};
// The classic sizes; the full-screen device scales whatever mode it shows to the screen, so it offers
// these besides the sizes its display lists (FullScreenSizes).
constexpr tModeSize FULLSCREEN_SIZES[] = {{320, 200}, {320, 240}, {512, 384},  {640, 400},
                                          {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};

uint8_t* screenMemory; // the windowed device's one picture, behind both of its buffers
// The 256 colours as the caller gave them, three bytes each. Gamma is worked out from this copy
// every time, so changing the level repeatedly does not pile one correction on another.
uint8_t basePalette[768];
// The base palette after gamma correction; stdDisplay_GetPalette hands out this array itself, not
// a copy.
uint8_t currentPalette[768];
int gammaCount;
// Borrowed from the caller of stdDisplay_SetGammaTable and read again at each correction, so the
// array must outlive its use here.
const double* gammaTable;
// Level 0 means no correction and level n uses gammaTable[n - 1], so the valid range is 0 to
// gammaCount inclusive.
int gammaLevel;

// Blocks come from the host's allocator and must go back through Free below. The contents are not
// cleared here, so callers zero or assign each block before use, and they check for null.
void* Alloc(size_t size)
{
    return stdCore_host->alloc(size);
}

void Free(void* block)
{
    if (block) stdCore_host->free(block);
}

tColorFormat Indexed8()
{
    tColorFormat f;
    stdColor_FormatFromMasks(&f, 8, 0, 0, 0, 0);
    return f;
}

tColorFormat Rgb16(uint32_t red, uint32_t green, uint32_t blue)
{
    tColorFormat f;
    stdColor_FormatFromMasks(&f, 16, red, green, blue, 0);
    return f;
}

// Rows are packed without padding, and the colour format must already be set because the row size
// follows from its depth. For 640 x 480 at 16 bits a row is 640 * 2 = 1280 bytes and the whole
// picture 1280 * 480 = 614400.
void SetGeometry(tVideoFormat* format, int32_t width, int32_t height)
{
    format->width = width;
    format->height = height;
    format->bytesPerRow = width * (format->colorFormat.bitsPerPixel / 8);
    format->pixelsPerRow = width;
    format->size = format->bytesPerRow * height;
}

// Appends a plain (not planar) mode to the table of the open device. A mode that finds the table
// full is dropped without a report, so the order of the calls decides which ones survive.
void AddMode(int32_t width, int32_t height, const tColorFormat& color)
{
    if (stdDisplay_numModes >= STDDISPLAY_MAX_MODES) return;
    tVideoMode& m = stdDisplay_modes[stdDisplay_numModes++];
    m = {};
    m.modeX = 0;
    m.aspect = width == 320 && height == 200 ? 0.75f : 1.0f;
    m.format.colorFormat = color;
    SetGeometry(&m.format, width, height);
}

// A full-screen output offers the sizes its display lists and, scaled up to cover the screen, the
// classic sizes that fit within the display's largest; the classic list alone when the display lists
// nothing (the video is not started).
int FullScreenSizes(int display, tModeSize* sizes, int max)
{
    int widths[STDDISPLAY_MAX_MODES], heights[STDDISPLAY_MAX_MODES];
    const int listed = platWindow_DisplayModes(display, widths, heights, STDDISPLAY_MAX_MODES);
    int count = 0;
    auto add = [&](int32_t width, int32_t height)
    {
        // Sizes below 320 x 200 are refused whichever list they come from, and nothing is written
        // past the caller's max entries.
        if (count >= max || width < 320 || height < 200) return;
        for (int i = 0; i < count; ++i)
            if (sizes[i].width == width && sizes[i].height == height) return;
        sizes[count++] = {width, height};
    };
    // Width and height are maximised separately, so the limit may combine two listed sizes.
    int32_t largestWidth = 0, largestHeight = 0;
    for (int i = 0; i < listed; ++i)
    {
        largestWidth = std::max(largestWidth, widths[i]);
        largestHeight = std::max(largestHeight, heights[i]);
    }
    // The classic sizes go in first, so if the array fills up it is the display's own sizes that
    // are lost.
    for (const tModeSize& s : FULLSCREEN_SIZES)
        if (listed == 0 || (s.width <= largestWidth && s.height <= largestHeight)) add(s.width, s.height);
    for (int i = 0; i < listed; ++i)
        add(widths[i], heights[i]);
    return count;
}

// Turns a channel's bit count and position back into a mask: 5 bits at shift 10 give 31 << 10 =
// 0x7C00. Counts or shifts outside the word give 0, which avoids an undefined shift and is also
// the result for a channel of no bits, as in indexed modes.
uint32_t ChannelMask(int32_t bits, int32_t shift)
{
    if (bits <= 0 || bits >= 32 || shift < 0 || shift >= 32) return 0;
    return ((1u << bits) - 1) << shift;
}

// Tests for an open device as well as its kind, so with no device open the answer is false and
// callers take the windowed, plain memory path.
bool IsFullScreenDevice()
{
    return stdDisplay_deviceOpen && stdDisplay_device &&
           stdDisplay_device->kind == STDDISPLAY_DEVICE_FULLSCREEN;
}

bool IndexedMode()
{
    return stdDisplay_mode && stdDisplay_mode->format.colorFormat.colorMode == STDCOLOR_INDEXED;
}

// Where a buffer's pixels are, whether or not it is locked.
uint8_t* Memory(const tVBuffer* b)
{
    return b->kind == STDDISPLAY_VBUFFER_SURFACE ? b->surface.memory : b->pixels;
}

// Null until a mode is set, which keeps Touched quiet for drawing done before then.
uint8_t* VisibleMemory()
{
    if (!stdDisplay_modeSet) return nullptr;
    return Memory(&stdDisplay_frontBuffer);
}

// Drawing into what the screen shows reaches it at the next message pump even without a present,
// as it would on a card scanning out that memory.
void Touched(const tVBuffer* b)
{
    const uint8_t* visible = VisibleMemory();
    if (visible && Memory(b) == visible) platSurface_Invalidate();
}

// The size is computed in 64 bits because the format stores it in 32. A picture of 65536 x 65536
// at 8 bits needs 4294967296 bytes, which is over INT32_MAX and is refused instead of wrapping to
// a small allocation.
bool ValidFormat(const tVideoFormat* f)
{
    if (f->width <= 0 || f->height <= 0 || !stdColor_IsSupportedDepth(f->colorFormat.bitsPerPixel))
        return false;
    const int64_t size = static_cast<int64_t>(f->width) * (f->colorFormat.bitsPerPixel / 8) * f->height;
    return size <= INT32_MAX;
}

// The rectangle of the buffer an area covers; an area reaching outside is cut to the buffer.
bool ClipToBuffer(const tVBuffer* b, const tRect* area, tRect* out)
{
    const int64_t w = b->format.width, h = b->format.height;
    if (!area)
    {
        *out = {0, 0, b->format.width, b->format.height};
        return w > 0 && h > 0;
    }
    // The edges are computed in 64 bits so that x + width cannot overflow. An area at x = -10 that
    // is 30 wide becomes x0 = 0 and x1 = 20, hence 20 pixels wide.
    const int64_t x0 = std::max<int64_t>(area->x, 0), y0 = std::max<int64_t>(area->y, 0);
    const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(area->x) + area->width, w);
    const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(area->y) + area->height, h);
    // Catches areas wholly outside the buffer as well as those with a zero or negative size; the
    // output rectangle is then left unwritten.
    if (x1 <= x0 || y1 <= y0) return false;
    *out = {static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
            static_cast<int32_t>(y1 - y0)};
    return true;
}

// The rectangle must already be clipped, since nothing is checked here. Pixels are written with
// memcpy so that the row address need not be aligned for T.
template <typename T> void FillRows(uint8_t* base, int32_t pitch, const tRect& r, T value)
{
    for (int32_t y = r.y; y < r.y + r.height; ++y)
    {
        uint8_t* row = base + static_cast<ptrdiff_t>(y) * pitch + static_cast<ptrdiff_t>(r.x) * sizeof(T);
        for (int32_t x = 0; x < r.width; ++x)
            std::memcpy(row + x * sizeof(T), &value, sizeof(T));
    }
}

// Source pixels equal to the key leave the destination pixel as it was. The comparison covers all
// bits of T, so at 32 bits the top byte counts too. Both areas must already be clipped to their
// buffers.
template <typename T>
void CopyKeyedRows(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int64_t width,
                   int64_t height, T key)
{
    for (int64_t y = 0; y < height; ++y, dst += dstPitch, src += srcPitch)
        for (int64_t x = 0; x < width; ++x)
        {
            // Written as a select rather than a branch: the compiler turns the row into vector blends.
            T v, old;
            std::memcpy(&v, src + x * sizeof(T), sizeof(T));
            std::memcpy(&old, dst + x * sizeof(T), sizeof(T));
            v = v != key ? v : old;
            std::memcpy(dst + x * sizeof(T), &v, sizeof(T));
        }
}

// Puts a palette on the screen as it stands.
int ShowPalette(const uint8_t* palette)
{
    // Modes that are not indexed have no palette to show, so the result is 0 and the surface is
    // left alone.
    if (!stdDisplay_modeSet || !IndexedMode()) return 0;
    platSurface_SetPalette(palette, 0, 256);
    return 1;
}

bool GammaLevelValid(int level)
{
    return level >= 0 && level <= gammaCount;
}

// The entries of the base palette through the gamma level, into the current palette.
void CorrectRange(int first, int count)
{
    const uint8_t* src = basePalette + first * 3;
    uint8_t* dst = currentPalette + first * 3;
    if (gammaTable && gammaCount > 0 && gammaLevel > 0 && GammaLevelValid(gammaLevel))
        stdColor_GammaCorrect(dst, src, count, gammaTable[gammaLevel - 1]);
    else
        std::memcpy(dst, src, static_cast<size_t>(count) * 3);
}

void ReleaseModeBuffers()
{
    // The platform surface must let go of the visible memory before it is freed, or a later redraw
    // would read a freed block.
    platSurface_SetVisible(nullptr, 0);
    Free(screenMemory);
    screenMemory = nullptr;
    if (stdDisplay_frontBuffer.kind == STDDISPLAY_VBUFFER_SURFACE)
        Free(stdDisplay_frontBuffer.surface.memory);
    // Without page flipping both buffers hold the same memory, and this comparison prevents a
    // second free. It has to run before the front buffer is reset below.
    if (stdDisplay_backBuffer.kind == STDDISPLAY_VBUFFER_SURFACE &&
        stdDisplay_backBuffer.surface.memory != stdDisplay_frontBuffer.surface.memory)
        Free(stdDisplay_backBuffer.surface.memory);
    // Resetting both leaves no pointers to freed memory and lets this function run again on
    // buffers that are already released, or that were only partly made.
    stdDisplay_frontBuffer = {};
    stdDisplay_backBuffer = {};
}

// Makes a zeroed surface for the mode, unlocked, with pixels left null until it is locked. The
// allocation may fail, so the caller must test surface.memory. The palette pointer is kept, not
// copied.
tVBuffer Surface(const tVideoMode& mode, const uint8_t* palette, uint32_t caps)
{
    tVBuffer b{};
    b.kind = STDDISPLAY_VBUFFER_SURFACE;
    b.videoMemory = 1;
    b.format = mode.format;
    b.palette = palette;
    b.surface.caps = caps | STDDISPLAY_SURFACE_VIDEOMEMORY;
    b.surface.memory = static_cast<uint8_t*>(Alloc(static_cast<size_t>(mode.format.size)));
    if (b.surface.memory) std::memset(b.surface.memory, 0, static_cast<size_t>(mode.format.size));
    return b;
}

// On failure it may leave one buffer allocated; stdDisplay_SetMode then calls ReleaseModeBuffers,
// which copes with either buffer being empty.
bool MakeModeBuffers(const tVideoMode& mode, const uint8_t* palette)
{
    if (!IsFullScreenDevice())
    {
        screenMemory = static_cast<uint8_t*>(Alloc(static_cast<size_t>(mode.format.size)));
        if (!screenMemory) return false;
        std::memset(screenMemory, 0, static_cast<size_t>(mode.format.size));
        tVBuffer b{};
        b.kind = STDDISPLAY_VBUFFER_MEMORY;
        b.lockCount = 0;
        b.format = mode.format;
        b.palette = palette;
        b.pixels = screenMemory;
        // Both buffers are copies of one descriptor over the same memory, so drawing into either
        // changes the same picture. Their lock counts are separate from here on. The memory is
        // owned through screenMemory, not through the buffers.
        stdDisplay_frontBuffer = b;
        stdDisplay_backBuffer = b;
        return true;
    }
    const uint32_t frontCaps = STDDISPLAY_SURFACE_PRIMARY | STDDISPLAY_SURFACE_FRONT;
    stdDisplay_frontBuffer = Surface(mode, palette, frontCaps);
    if (!stdDisplay_frontBuffer.surface.memory) return false;
    if (!stdDisplay_pageFlip)
    {
        // Drawing goes straight to the visible surface.
        stdDisplay_backBuffer = stdDisplay_frontBuffer;
        return true;
    }
    stdDisplay_backBuffer = Surface(mode, palette, STDDISPLAY_SURFACE_BACK);
    return stdDisplay_backBuffer.surface.memory != nullptr;
}

// Orders by depth first, then width, then height, so an 8-bit 1280 x 1024 mode comes before a
// 16-bit 320 x 200 one. Equal modes keep their order.
void StableSortBySize(tVideoMode* modes, int count)
{
    std::stable_sort(modes, modes + count,
                     [](const tVideoMode& a, const tVideoMode& b)
                     {
                         const tColorFormat& fa = a.format.colorFormat;
                         const tColorFormat& fb = b.format.colorFormat;
                         if (fa.bitsPerPixel != fb.bitsPerPixel) return fa.bitsPerPixel < fb.bitsPerPixel;
                         if (a.format.width != b.format.width) return a.format.width < b.format.width;
                         return a.format.height < b.format.height;
                     });
}
} // namespace

// Video buffers ------------------------------------------------------------------------------------

tVBuffer* stdDisplay_VBufferNew(const tVideoFormat* format, int surface, int videoMemoryAllowed,
                                const uint8_t* palette)
{
    if (!format) return nullptr;
    if (!ValidFormat(format))
    {
        STD_REPORT(printError, "Invalid video buffer format: %d x %d, %d bits per pixel.\n", format->width,
                   format->height, format->colorFormat.bitsPerPixel);
        return nullptr;
    }
    auto* b = static_cast<tVBuffer*>(Alloc(sizeof(tVBuffer)));
    if (!b) return nullptr;
    *b = {};
    b->palette = palette;
    b->format = *format;
    // Row and size fields are recomputed from width, height and depth; whatever the caller's
    // format held in them is ignored.
    SetGeometry(&b->format, format->width, format->height);
    const size_t size = static_cast<size_t>(b->format.size);
    // A surface is made only while a full-screen device is open. In any other case the request
    // quietly yields a plain memory buffer, so callers must look at kind and not assume they got a
    // surface.
    if (surface && IsFullScreenDevice())
    {
        b->kind = STDDISPLAY_VBUFFER_SURFACE;
        // The flag is only a record of what was asked for; the memory comes from the same
        // allocator either way.
        b->videoMemory = videoMemoryAllowed ? 1 : 0;
        b->surface.caps =
            STDDISPLAY_SURFACE_OFFSCREEN | (videoMemoryAllowed ? STDDISPLAY_SURFACE_VIDEOMEMORY : 0);
        b->surface.memory = static_cast<uint8_t*>(Alloc(size));
        if (!b->surface.memory)
        {
            Free(b);
            return nullptr;
        }
        std::memset(b->surface.memory, 0, size);
        return b;
    }
    b->kind = STDDISPLAY_VBUFFER_MEMORY;
    // A memory buffer starts out locked once and its pixels stay reachable at any lock count.
    // Surfaces start at 0 with null pixels and must be locked first.
    b->lockCount = 1;
    b->pixels = static_cast<uint8_t*>(Alloc(size));
    if (!b->pixels)
    {
        Free(b);
        return nullptr;
    }
    std::memset(b->pixels, 0, size);
    return b;
}

void stdDisplay_VBufferFree(tVBuffer* buffer)
{
    if (!buffer) return;
    stdDisplay_VBufferFreeContents(buffer);
    Free(buffer);
}

// Releases the pixels but not the descriptor, for a buffer whose tVBuffer is not itself a heap
// block. The pointers are cleared, so a second call frees nothing.
void stdDisplay_VBufferFreeContents(tVBuffer* buffer)
{
    if (!buffer) return;
    if (buffer->kind == STDDISPLAY_VBUFFER_SURFACE)
        Free(buffer->surface.memory);
    else
        Free(buffer->pixels);
    buffer->surface.memory = nullptr;
    buffer->pixels = nullptr;
    buffer->lockCount = 0;
}

// Locks nest: each one raises the count and needs its own unlock. Fails for a null buffer and for
// a surface that has no memory.
int stdDisplay_VBufferLock(tVBuffer* buffer)
{
    if (!buffer) return 0;
    if (buffer->kind == STDDISPLAY_VBUFFER_SURFACE)
    {
        if (!buffer->surface.memory) return 0;
        buffer->pixels = buffer->surface.memory;
    }
    ++buffer->lockCount;
    return 1;
}

int stdDisplay_VBufferUnlock(tVBuffer* buffer)
{
    if (!buffer) return 0;
    // An unlock without a matching lock does not push the count below zero.
    if (buffer->lockCount > 0)
    {
        --buffer->lockCount;
        // A surface's memory is reachable only while it is locked.
        if (buffer->kind == STDDISPLAY_VBUFFER_SURFACE && buffer->lockCount == 0) buffer->pixels = nullptr;
    }
    // Whoever held the lock may have written through pixels unseen, so a buffer on the screen is
    // marked for redraw at each unlock.
    Touched(buffer);
    return 1;
}

// The colour is a raw pixel value in the buffer's own format, cut to the pixel's width: at 8 bits
// 0x1FF fills with 0xFF. A null area means the whole buffer. No lock is needed, because the memory
// is reached directly.
int stdDisplay_VBufferFill(tVBuffer* buffer, int color, const tRect* area)
{
    if (!buffer) return 0;
    uint8_t* base = Memory(buffer);
    if (!base) return 0;
    tRect r;
    // When nothing is left after clipping, a surface reports failure while a memory buffer reports
    // success.
    if (!ClipToBuffer(buffer, area, &r)) return buffer->kind == STDDISPLAY_VBUFFER_SURFACE ? 0 : 1;
    const int32_t pitch = buffer->format.bytesPerRow;
    switch (buffer->format.colorFormat.bitsPerPixel)
    {
    case 8:
        for (int32_t y = r.y; y < r.y + r.height; ++y)
            std::memset(base + static_cast<ptrdiff_t>(y) * pitch + r.x, color & 0xFF,
                        static_cast<size_t>(r.width));
        break;
    case 16:
        FillRows<uint16_t>(base, pitch, r, static_cast<uint16_t>(color));
        break;
    case 32:
        FillRows<uint32_t>(base, pitch, r, static_cast<uint32_t>(color));
        break;
    default:
        return 1; // other depths are left as they are
    }
    Touched(buffer);
    return 1;
}

int stdDisplay_VBufferClear(tVBuffer* buffer, int color, const tRect* area)
{
    return stdDisplay_VBufferFill(buffer, color, area);
}

// Copies the area of src to the point x, y in dst, clipped on both sides and never scaled. The
// result is 1 on every path, including those that copy nothing, so it does not tell a caller
// whether pixels moved.
int stdDisplay_VBufferCopy(tVBuffer* dst, tVBuffer* src, int x, int y, const tRect* area, int flags)
{
    if (!dst || !src) return 1;
    // A surface that is locked is being drawn into by someone else: a blit would fail.
    if ((dst->kind == STDDISPLAY_VBUFFER_SURFACE && dst->lockCount > 0) ||
        (src->kind == STDDISPLAY_VBUFFER_SURFACE && src->lockCount > 0))
        return 1;
    const int bits = src->format.colorFormat.bitsPerPixel;
    // Rows are copied byte for byte: buffers of different depths would overrun the narrower one.
    if (bits != dst->format.colorFormat.bitsPerPixel || bits < 8 || bits % 8) return 1;
    uint8_t* dstBase = Memory(dst);
    const uint8_t* srcBase = Memory(src);
    if (!dstBase || !srcBase) return 1;

    // The source area is first cut to the source buffer (an area reaching outside it would read
    // memory that is not the picture), moving the destination point with it.
    const tRect whole{0, 0, src->format.width, src->format.height};
    const tRect& a = area ? *area : whole;
    int64_t srcX = a.x, srcY = a.y, width = a.width, height = a.height, dx = x, dy = y;
    // Cutting from the left or top moves the destination by the same amount, so the remaining
    // pixels land where they would have. With an area at x = -5, 20 wide, drawn at x = 100, dx
    // becomes 105, width 15 and srcX 0.
    if (srcX < 0) dx -= srcX, width += srcX, srcX = 0;
    if (srcY < 0) dy -= srcY, height += srcY, srcY = 0;
    width = std::min<int64_t>(width, src->format.width - srcX);
    height = std::min<int64_t>(height, src->format.height - srcY);
    if (width <= 0 || height <= 0) return 1;

    const int64_t dstW = dst->format.width, dstH = dst->format.height;
    if (dx >= dstW || dx + width <= 0 || dy >= dstH || dy + height <= 0) return 1;
    // The same cut from the destination's side: a 64-wide source drawn at x = -10 gives srcX = 10,
    // width = 54 and dx = 0. The test above has made sure that some pixels remain.
    if (dx < 0) srcX -= dx, width += dx, dx = 0;
    if (dy < 0) srcY -= dy, height += dy, dy = 0;
    width = std::min(width, dstW - dx);
    height = std::min(height, dstH - dy);

    const int bytes = bits / 8;
    const int32_t dstPitch = dst->format.bytesPerRow, srcPitch = src->format.bytesPerRow;
    uint8_t* d = dstBase + dy * dstPitch + dx * bytes;
    const uint8_t* s = srcBase + srcY * srcPitch + srcX * bytes;
    // There is no keyed copy for 24-bit pixels; with the flag set they are copied whole, key
    // colour included.
    const bool keyed = (flags & STDDISPLAY_COPY_KEYED) && bits != 24;
    if (!keyed)
    {
        for (int64_t row = 0; row < height; ++row, d += dstPitch, s += srcPitch)
            std::memmove(d, s, static_cast<size_t>(width) * bytes);
    }
    else if (bits == 8)
        CopyKeyedRows<uint8_t>(d, dstPitch, s, srcPitch, width, height, static_cast<uint8_t>(src->colorKey));
    else if (bits == 16)
        CopyKeyedRows<uint16_t>(d, dstPitch, s, srcPitch, width, height,
                                static_cast<uint16_t>(src->colorKey));
    else if (bits == 32)
        CopyKeyedRows<uint32_t>(d, dstPitch, s, srcPitch, width, height,
                                static_cast<uint32_t>(src->colorKey));
    else
        return 1;
    Touched(dst);
    return 1;
}

// The key is a raw pixel value in this buffer's format. It matters when the buffer is the source
// of a keyed copy, and stdDisplay_VBufferConvert translates it along with the pixels.
int stdDisplay_VBufferSetColorKey(tVBuffer* buffer, int key)
{
    if (!buffer) return 0;
    buffer->colorKey = key;
    return 1;
}

// On success the caller must go on with the returned pointer and drop the old one, since a change
// of depth frees the old buffer. That buffer must therefore be one made by stdDisplay_VBufferNew.
// On failure the result is null and the old buffer is untouched and still the caller's.
tVBuffer* stdDisplay_VBufferConvert(const tColorFormat* format, tVBuffer* buffer)
{
    if (!format || !buffer) return nullptr;
    // Taken as a copy because an in-place conversion overwrites the buffer's own format below.
    const tColorFormat old = buffer->format.colorFormat;
    if (stdColor_FormatsEqual(&old, format) ||
        (old.colorMode == STDCOLOR_INDEXED && format->colorMode == STDCOLOR_INDEXED))
        return buffer;
    if (!stdColor_IsSupportedDepth(old.bitsPerPixel) || !stdColor_IsSupportedDepth(format->bitsPerPixel))
    {
        STD_REPORT(
            printError,
            "Unsupported pixel depth.  Only 8, 16, 24, & 32 bits per pixel supported at the moment.\n");
        return nullptr;
    }

    // Pixels of equal size are converted in place, for example from 555 to 565; only a change of
    // depth needs a new buffer.
    tVBuffer* result = buffer;
    if (old.bitsPerPixel != format->bitsPerPixel)
    {
        tVideoFormat geometry = buffer->format;
        geometry.colorFormat = *format;
        result = stdDisplay_VBufferNew(&geometry, 0, 0, buffer->palette);
        if (!result)
        {
            STD_REPORT(printError, "Unable to allocate memory for new tVBuffer\n");
            return nullptr;
        }
    }

    // Surfaces have null pixels until locked. When both names mean the same buffer it is locked
    // twice and unlocked twice, so its count comes out as it was.
    stdDisplay_VBufferLock(buffer);
    stdDisplay_VBufferLock(result);
    for (int32_t y = 0; y < buffer->format.height; ++y)
        stdColor_ConvertPixels(result->pixels + static_cast<ptrdiff_t>(y) * result->format.bytesPerRow,
                               format,
                               buffer->pixels + static_cast<ptrdiff_t>(y) * buffer->format.bytesPerRow, &old,
                               buffer->format.width);
    stdDisplay_VBufferUnlock(result);
    stdDisplay_VBufferUnlock(buffer);

    result->colorKey =
        static_cast<int32_t>(stdColor_ConvertPixel(format, static_cast<uint32_t>(buffer->colorKey), &old));
    result->format.colorFormat = *format;
    // The new buffer has taken over the picture, the palette pointer and the converted key, so the
    // old one can go.
    if (result != buffer) stdDisplay_VBufferFree(buffer);
    return result;
}

// Needs an 8-bit source and a 16-bit destination of exactly equal size, and returns 0 otherwise
// without touching either.
int stdDisplay_VBufferIndexedToRgb(tVBuffer* dst, tVBuffer* src, const uint8_t* palette)
{
    if (!dst || !src || !palette) return 0;
    if (src->format.colorFormat.bitsPerPixel != 8 || dst->format.colorFormat.bitsPerPixel != 16 ||
        src->format.width != dst->format.width || src->format.height != dst->format.height)
        return 0;
    if (!stdDisplay_VBufferLock(src)) return 0;
    if (!stdDisplay_VBufferLock(dst))
    {
        stdDisplay_VBufferUnlock(src);
        return 0;
    }
    // Each of the 256 palette entries is converted once to a 16-bit pixel, leaving a single table
    // lookup per pixel in the loop.
    uint16_t table[256];
    stdColor_MakePixelTable(palette, table, &dst->format.colorFormat);
    for (int32_t y = 0; y < src->format.height; ++y)
    {
        const uint8_t* in = src->pixels + static_cast<ptrdiff_t>(y) * src->format.pixelsPerRow;
        uint8_t* out = dst->pixels + static_cast<ptrdiff_t>(y) * dst->format.pixelsPerRow * 2;
        for (int32_t x = 0; x < src->format.width; ++x)
            std::memcpy(out + x * 2, &table[in[x]], 2);
    }
    stdDisplay_VBufferUnlock(dst);
    stdDisplay_VBufferUnlock(src);
    return 1;
}

// Devices and modes --------------------------------------------------------------------------------

int stdDisplay_Startup()
{
    stdDisplay_started = 1;
    stdDisplay_numDevices = 0;

    tDisplayDevice& windowed = stdDisplay_devices[stdDisplay_numDevices++];
    windowed = {};
    std::strcpy(windowed.driverName, "Window Display Device");
    std::strcpy(windowed.description, "DIBsection windowed display");
    windowed.kind = STDDISPLAY_DEVICE_WINDOWED;
    windowed.primary = 1;
    windowed.videoMemoryTotal = windowed.videoMemoryFree = STDDISPLAY_WINDOWED_VIDEO_MEMORY;
    std::memcpy(windowed.guid, STDDISPLAY_WINDOWED_GUID, sizeof windowed.guid);

    // A full-screen output per display the system has, the primary display's first. Each keeps an
    // identifier of its own across runs: the display's place and a digest of its name, so that saved
    // settings naming a display that is gone match nothing.
    const int displays = std::min(platWindow_DisplayCount(), STDDISPLAY_MAX_DEVICES - 1);
    for (int d = 0; d < displays; ++d)
    {
        tDisplayDevice& full = stdDisplay_devices[stdDisplay_numDevices++];
        full = {};
        char name[96];
        platWindow_DisplayName(d, name, sizeof name);
        std::strcpy(full.driverName, "display");
        if (d == 0)
            std::strcpy(full.description, "Full-screen display");
        else
            std::snprintf(full.description, sizeof full.description, "Full-screen display %d: %s", d + 1, name);
        full.kind = STDDISPLAY_DEVICE_FULLSCREEN;
        full.primary = d == 0 ? 1 : 0;
        full.secondary = d == 0 ? 0 : 1;
        full.fullScreen = 1;
        full.videoMemoryTotal = full.videoMemoryFree = STDDISPLAY_FULLSCREEN_VIDEO_MEMORY;
        std::memcpy(full.guid, STDDISPLAY_FULLSCREEN_GUID, 8);
        // This byte is more than identity: stdDisplay_OpenDevice and stdDisplay_SetMode read it
        // back as the display index.
        full.guid[8] = static_cast<uint8_t>(d);
        // Each byte of the name is mixed in by an exclusive or and a multiplication that wraps at
        // 64 bits. The low seven bytes of the result fill guid[9] to guid[15], lowest first, and
        // the top byte is not used. Changing the calculation would make saved identifiers stop
        // matching.
        uint64_t digest = 0xCBF29CE484222325ull;
        for (const char* c = name; *c; ++c)
            digest = (digest ^ static_cast<uint8_t>(*c)) * 0x100000001B3ull;
        for (int i = 9; i < 16; ++i, digest >>= 8)
            full.guid[i] = static_cast<uint8_t>(digest);
    }
    return 1;
}

void stdDisplay_Shutdown()
{
    stdDisplay_started = 0;
}

// Only one device can be open at a time, and a second open returns 0 until stdDisplay_CloseDevice.
// This fills the mode table and selects the device but sets no mode and leaves the screen alone.
int stdDisplay_OpenDevice(int device)
{
    if (stdDisplay_deviceOpen || device < 0 || device >= stdDisplay_numDevices) return 0;
    stdDisplay_numModes = 0;
    const tColorFormat indexed = Indexed8();
    if (stdDisplay_devices[device].kind == STDDISPLAY_DEVICE_WINDOWED)
    {
        const tColorFormat rgb555 = Rgb16(0x7C00, 0x03E0, 0x001F);
        for (const tModeSize& s : WINDOWED_SIZES)
            AddMode(s.width, s.height, indexed);
        for (const tModeSize& s : WINDOWED_RGB_SIZES)
            AddMode(s.width, s.height, rgb555);
    }
    else
    {
        const tColorFormat rgb565 = Rgb16(0xF800, 0x07E0, 0x001F);
        // Half the table size, because each size is added twice below, once indexed and once as
        // 565.
        tModeSize sizes[STDDISPLAY_MAX_MODES / 2];
        const int count = FullScreenSizes(stdDisplay_devices[device].guid[8], sizes, static_cast<int>(std::size(sizes)));
        for (int i = 0; i < count; ++i)
        {
            AddMode(sizes[i].width, sizes[i].height, indexed);
            AddMode(sizes[i].width, sizes[i].height, rgb565);
        }
    }
    // Mode indices passed to stdDisplay_SetMode refer to the order after this sort.
    stdDisplay_SortModes(stdDisplay_modes, stdDisplay_numModes);
    stdDisplay_deviceOpen = 1;
    stdDisplay_deviceIndex = device;
    stdDisplay_device = &stdDisplay_devices[device];
    return 1;
}

int stdDisplay_CloseDevice()
{
    if (!stdDisplay_deviceOpen) return 0;
    // The mode goes first, since releasing its buffers and platform surface belongs to the device
    // that is still open.
    if (stdDisplay_modeSet) stdDisplay_CloseMode();
    platSurface_Close();
    stdDisplay_deviceOpen = 0;
    stdDisplay_device = nullptr;
    stdDisplay_numModes = 0;
    return 1;
}

// Returns 0 for a bad index or no open device, leaving a current mode as it was. Once past that
// check the old mode is gone, so a later failure leaves the device open with no mode set. The
// palette may be null, and the buffers keep the pointer.
int stdDisplay_SetMode(int mode, const uint8_t* palette, int pageFlip)
{
    if (!stdDisplay_deviceOpen || mode < 0 || mode >= stdDisplay_numModes) return 0;
    if (stdDisplay_modeSet) stdDisplay_CloseMode();

    stdDisplay_pageFlip = pageFlip;
    stdDisplay_modeIndex = mode;
    stdDisplay_mode = &stdDisplay_modes[mode];
    const tVideoMode& m = *stdDisplay_mode;
    const tColorFormat& color = m.format.colorFormat;

    // Exclusive full-screen output covers the screen whatever the window was.
    if (IsFullScreenDevice())
    {
        // The window is moved to the chosen display before it is sized, so that the size is
        // applied on that display.
        platWindow_MoveToDisplay(stdWin95_GetWindow(), stdDisplay_device->guid[8]);
        stdWindow_SetWindowed(1, m.format.width, m.format.height);
    }

    if (!MakeModeBuffers(m, palette) ||
        !platSurface_Open(stdWin95_GetWindow(), m.format.width, m.format.height, color.bitsPerPixel,
                          ChannelMask(color.redBits, color.redShift),
                          ChannelMask(color.greenBits, color.greenShift),
                          ChannelMask(color.blueBits, color.blueShift)))
    {
        // Covers both a failed allocation and a surface that would not open; whichever buffers
        // were made are freed here.
        ReleaseModeBuffers();
        stdDisplay_mode = nullptr;
        return 0;
    }
    platSurface_SetVisible(Memory(&stdDisplay_frontBuffer), m.format.bytesPerRow);
    // Has to be set before the calls below: ShowPalette and stdDisplay_Present return at once
    // without it, and Touched sees no visible memory.
    stdDisplay_modeSet = 1;
    if (color.colorMode == STDCOLOR_INDEXED)
    {
        // An indexed mode given no palette starts out black, so colours left from before do not
        // show.
        static const uint8_t black[768] = {};
        ShowPalette(palette ? palette : black);
    }

    // Clears the back buffer and shows it. With page flipping the present brings the other surface
    // to the back, so the second fill clears that one too.
    stdDisplay_VBufferFill(&stdDisplay_backBuffer, 0, nullptr);
    stdDisplay_Present();
    if (pageFlip) stdDisplay_VBufferFill(&stdDisplay_backBuffer, 0, nullptr);

    // Stores the palette as the base for later gamma changes. It computes the corrected palette
    // but does not send it to the screen.
    if (palette) stdDisplay_SetBasePalette(palette);
    return 1;
}

// Buffers are released first because that step still speaks to the platform surface, detaching the
// visible memory, before the surface is closed.
void stdDisplay_CloseMode()
{
    ReleaseModeBuffers();
    platSurface_Close();
    stdDisplay_modeSet = 0;
    stdDisplay_mode = nullptr;
}

void stdDisplay_CloseAll()
{
    if (stdDisplay_modeSet) stdDisplay_CloseMode();
    stdDisplay_CloseDevice();
    stdDisplay_started = 0;
}

int stdDisplay_Present()
{
    if (!stdDisplay_modeSet) return 0;
    if (IsFullScreenDevice() && stdDisplay_pageFlip)
    {
        // A flip swaps the memory behind the two surfaces; it cannot happen while either is drawn into.
        if (stdDisplay_frontBuffer.lockCount > 0 || stdDisplay_backBuffer.lockCount > 0) return 0;
        // Only the memory pointers change places; capabilities, format and palette stay with the
        // front and back roles. Both surfaces are unlocked here, so their pixels are null and no
        // stale pointer survives the swap. Code that keeps a surface's address across a present
        // would draw into the wrong picture.
        std::swap(stdDisplay_frontBuffer.surface.memory, stdDisplay_backBuffer.surface.memory);
        platSurface_SetVisible(stdDisplay_frontBuffer.surface.memory,
                               stdDisplay_frontBuffer.format.bytesPerRow);
    }
    // Without a flip the drawing is already in the visible memory, so showing it is all that is
    // left to do.
    return platSurface_Present();
}

// The swap is finished when stdDisplay_Present returns, so there is no pending flip to wait for.
int stdDisplay_WaitFlip()
{
    return 1;
}

void stdDisplay_WaitVBlank() {}

// Blanks the full-screen picture, both surfaces when page flipping, and returns 0 for the windowed
// device or with no mode set.
int stdDisplay_EnterWindowsMode()
{
    if (!IsFullScreenDevice() || !stdDisplay_modeSet) return 0;
    stdDisplay_VBufferFill(&stdDisplay_backBuffer, 0, nullptr);
    stdDisplay_Present();
    if (stdDisplay_pageFlip) stdDisplay_VBufferFill(&stdDisplay_backBuffer, 0, nullptr);
    return 1;
}

int stdDisplay_LeaveWindowsMode()
{
    // Surfaces in memory are never lost, so there is nothing to take back.
    return IsFullScreenDevice() && stdDisplay_modeSet;
}

// Returns the first device that matches in all five fields, or else the one agreeing on the
// longest run of leading fields. The order of the fields is thus their priority: a device that
// differs in primary scores 2 even if has3D and secondary agree. Ties go to the earlier device,
// and index 0 is returned when nothing matches, so the result is no proof of a match.
int stdDisplay_FindDevice(const tDisplayDeviceCriteria* criteria)
{
    if (!criteria) return 0;
    int best = 0, bestScore = 0;
    for (int i = 0; i < stdDisplay_numDevices; ++i)
    {
        const tDisplayDevice& d = stdDisplay_devices[i];
        const int32_t have[] = {d.fullScreen, d.kind, d.primary, d.has3D, d.secondary};
        const int32_t want[] = {criteria->fullScreen, criteria->kind, criteria->primary, criteria->has3D,
                                criteria->secondary};
        int score = 0;
        while (score < 5 && have[score] == want[score])
            ++score;
        if (score == 5) return i;
        if (score > bestScore) best = i, bestScore = score;
    }
    return best;
}

// Works like stdDisplay_FindDevice, with colour mode, depth, width and height as priorities.
// Looking for indexed 8-bit 640 x 480, a 640 x 400 mode scores 3 and a 320 x 240 one scores 2. The
// result is 0 also for null arguments or an empty list.
int stdDisplay_FindMode(const tVideoMode* criteria, const tVideoMode* modes, int count)
{
    if (!criteria || !modes) return 0;
    const tColorFormat& c = criteria->format.colorFormat;
    int best = 0, bestScore = 0;
    for (int i = 0; i < count; ++i)
    {
        const tColorFormat& f = modes[i].format.colorFormat;
        const int32_t have[] = {f.colorMode, f.bitsPerPixel, modes[i].format.width, modes[i].format.height};
        const int32_t want[] = {c.colorMode, c.bitsPerPixel, criteria->format.width, criteria->format.height};
        int score = 0;
        while (score < 4 && have[score] == want[score])
            ++score;
        // Indexed modes need no further check, but direct colour must agree in its channel widths
        // as well. A 555 mode of the right size does not satisfy a 565 request, yet its score of 4
        // keeps it as the fallback.
        if (score == 4 &&
            (c.colorMode == STDCOLOR_INDEXED ||
             (f.redBits == c.redBits && f.greenBits == c.greenBits && f.blueBits == c.blueBits)))
            return i;
        if (score > bestScore) best = i, bestScore = score;
    }
    return best;
}

int stdDisplay_CompareModes(const tVideoMode* a, const tVideoMode* b)
{
    // Between a planar and a plain mode of equal width the plain one comes first; at different
    // widths the planar one does.
    if (a->modeX != b->modeX)
    {
        if (a->format.width == b->format.width) return a->modeX ? 1 : -1;
        return a->modeX ? -1 : 1;
    }
    const int32_t ka[] = {a->format.colorFormat.bitsPerPixel, a->format.width, a->format.height};
    const int32_t kb[] = {b->format.colorFormat.bitsPerPixel, b->format.width, b->format.height};
    for (int i = 0; i < 3; ++i)
        if (ka[i] != kb[i]) return ka[i] < kb[i] ? -1 : 1;
    return 0;
}

void stdDisplay_SortModes(tVideoMode* modes, int count)
{
    if (!modes || count <= 1) return;
    // The comparison is not a total order between planar and plain modes of other widths, so the
    // two kinds are ordered apart and the planar ones placed after the last plain mode of a width
    // they share (first when they share none): every pair of equal width keeps the plain one first.
    tVideoMode* end =
        std::stable_partition(modes, modes + count, [](const tVideoMode& m) { return !m.modeX; });
    StableSortBySize(modes, static_cast<int>(end - modes));
    StableSortBySize(end, static_cast<int>(modes + count - end));
    // insert ends up just past the last plain mode whose width some planar mode shares, and rotate
    // moves the whole planar group there. With plain widths 320, 640, 800 and one planar mode of
    // 320, the result is plain 320, planar 320, 640, 800. With no planar modes the rotate changes
    // nothing.
    tVideoMode* insert = modes;
    for (tVideoMode* p = modes; p != end; ++p)
        for (tVideoMode* q = end; q != modes + count; ++q)
            if (q->format.width == p->format.width) insert = p + 1;
    std::rotate(insert, end, modes + count);
}

// Opens each device in turn to copy its modes and 3-D devices into one block tree that the caller
// frees with stdDisplayEnv_Free. No device may be open beforehand, because stdDisplay_OpenDevice
// would refuse and the build would return null. It also rebuilds the global device list.
tDisplayEnv* stdDisplayEnv_Build()
{
    auto* env = static_cast<tDisplayEnv*>(Alloc(sizeof(tDisplayEnv)));
    if (!env) return nullptr;
    *env = {};
    if (!stdDisplay_Startup())
    {
        Free(env);
        return nullptr;
    }
    env->devices = static_cast<tDisplayEnvDevice*>(Alloc(sizeof(tDisplayEnvDevice) * stdDisplay_numDevices));
    if (!env->devices)
    {
        Free(env);
        return nullptr;
    }
    for (int i = 0; i < stdDisplay_numDevices; ++i)
    {
        tDisplayEnvDevice& e = env->devices[i];
        e = {};
        e.device = stdDisplay_devices[i];
        if (!stdDisplay_OpenDevice(i))
        {
            stdDisplayEnv_Free(env);
            return nullptr;
        }
        // Counted only once the entry has been cleared, so stdDisplayEnv_Free never walks an
        // uninitialised entry when a later step fails.
        ++env->numDevices;
        // Asking for at least one element avoids a request of zero bytes, whose null result could
        // be mistaken for a failure.
        e.modes = static_cast<tVideoMode*>(Alloc(sizeof(tVideoMode) * std::max(stdDisplay_numModes, 1)));
        if (!e.modes)
        {
            stdDisplay_CloseDevice();
            stdDisplayEnv_Free(env);
            return nullptr;
        }
        std::memcpy(e.modes, stdDisplay_modes, sizeof(tVideoMode) * stdDisplay_numModes);
        e.numModes = stdDisplay_numModes;
        // A machine without a 3-D device still has its display: its devices simply list none.
        if (stdDisplay_numModes > 0 && IsFullScreenDevice() && std3D_EnumerateDevices())
        {
            // If this allocation fails the build goes on, and the device lists no 3-D devices.
            e.d3dDevices = static_cast<tD3DDevice*>(Alloc(sizeof(tD3DDevice) * std3D_numDevices));
            if (e.d3dDevices)
            {
                std::memcpy(e.d3dDevices, std3D_devices, sizeof(tD3DDevice) * std3D_numDevices);
                e.numD3DDevices = std3D_numDevices;
                // The device has 3-D hardware when one of its 3-D devices is a hardware one.
                for (int j = 0; j < std3D_numDevices; ++j)
                    if (std3D_devices[j].hardware) e.device.has3D = 1;
            }
            std3D_ReleaseDirect3D();
        }
        stdDisplay_CloseDevice();
    }
    stdDisplay_Shutdown();
    return env;
}

// Also takes a partly built environment: the device array may be null, and so may the lists in
// each entry.
void stdDisplayEnv_Free(tDisplayEnv* env)
{
    if (!env) return;
    for (int i = 0; env->devices && i < env->numDevices; ++i)
    {
        Free(env->devices[i].modes);
        Free(env->devices[i].d3dDevices);
    }
    Free(env->devices);
    Free(env);
}

// Palette and gamma --------------------------------------------------------------------------------

void stdDisplay_SetGammaTable(int count, const double* exponents)
{
    gammaCount = exponents && count > 0 ? count : 0;
    gammaTable = exponents;
    if (!GammaLevelValid(gammaLevel)) gammaLevel = 0;
}

int stdDisplay_SetGammaLevel(int level)
{
    if (!gammaTable || gammaCount <= 0)
    {
        // With no table the current palette becomes the plain base palette; the screen is not
        // updated and the result is 0.
        std::memcpy(currentPalette, basePalette, sizeof currentPalette);
        return 0;
    }
    // Levels come from the settings file and from scripts: one outside the table changes nothing.
    if (!GammaLevelValid(level)) return 0;
    stdDisplay_GammaCorrectPalette(currentPalette, basePalette, level);
    ShowPalette(currentPalette);
    gammaLevel = level;
    return 1;
}

int stdDisplay_GetGammaLevel()
{
    return gammaLevel;
}

// Replaces the base and recomputes the current palette at the present gamma level. Nothing reaches
// the screen until stdDisplay_SetPalette or stdDisplay_SetGammaLevel is called.
void stdDisplay_SetBasePalette(const uint8_t* palette)
{
    if (!palette) return;
    std::memmove(basePalette, palette, sizeof basePalette);
    CorrectRange(0, 256);
}

// Shows the palette exactly as given, without gamma and without storing it as base or current.
// Returns 0 unless an indexed mode is set.
int stdDisplay_SetPalette(const uint8_t* palette)
{
    if (!palette) return 0;
    return ShowPalette(palette);
}

int stdDisplay_SetPaletteRange(const uint8_t* entries, int first, int count)
{
    // Written as a subtraction so that first + count cannot overflow. With first = 250 and count =
    // 10, 250 > 246 and the call is refused.
    if (!entries || first < 0 || count <= 0 || first > 256 - count) return 0;
    // With no mode set the entries are still stored, ready for a later mode; a mode with direct
    // colour refuses them.
    if (stdDisplay_modeSet && !IndexedMode()) return 0;
    std::memmove(basePalette + first * 3, entries, static_cast<size_t>(count) * 3);
    CorrectRange(first, count);
    // Only the windowed output takes a partial palette at once; a full-screen one waits for a whole
    // palette.
    if (stdDisplay_modeSet && !IsFullScreenDevice())
        platSurface_SetPalette(currentPalette + first * 3, first, count);
    return 1;
}

uint8_t* stdDisplay_GetPalette()
{
    return currentPalette;
}

// Converts a whole palette of 256 colours and touches no state of its own. In the failing case of
// no table or a level out of range, dst still receives an unchanged copy, so it is filled whenever
// both pointers are given.
int stdDisplay_GammaCorrectPalette(uint8_t* dst, const uint8_t* src, int level)
{
    if (!dst || !src) return 0;
    if (!gammaTable || gammaCount <= 0 || !GammaLevelValid(level))
    {
        std::memmove(dst, src, 768);
        return 0;
    }
    if (level == 0)
        std::memmove(dst, src, 768);
    else
        stdColor_GammaCorrect(dst, src, 256, gammaTable[level - 1]);
    return 1;
}

// Blackens an indexed screen without touching the base or current palette, so the picture can be
// brought back by showing stdDisplay_GetPalette again.
int stdDisplay_SetBlackPalette()
{
    static const uint8_t black[768] = {};
    return ShowPalette(black);
}
