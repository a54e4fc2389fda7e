#include "stdPcx.h"

#include "stdBitmap.h"
#include "stdBytes.h"
#include "stdCore.h"
#include "stdImage.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint8_t PCX_VERSION = 5;
constexpr uint8_t PCX_RUN_BITS = 0xC0;

bool Damaged(const char* name, const char* what)
{
    STD_REPORT(printError, "Error: PCX file '%s' is damaged: %s.\n", name, what);
    return false;
}

// Decodes the whole picture into `pixels` (bytesPerLine x rows); runs may carry on into the next row,
// as some writers let them, but never past the picture. The position after the last pixel byte read
// is returned in `end`.
bool Decode(const std::vector<uint8_t>& data, size_t pos, std::vector<uint8_t>* pixels, size_t* end)
{
    size_t out = 0;
    const size_t total = pixels->size();
    while (out < total)
    {
        if (pos >= data.size()) return false;
        uint8_t value = data[pos++];
        size_t count = 1;
        if ((value & PCX_RUN_BITS) == PCX_RUN_BITS)
        {
            count = value & 0x3F;
            if (pos >= data.size()) return false;
            value = data[pos++];
        }
        count = std::min(count, total - out);
        std::memset(pixels->data() + out, value, count);
        out += count;
    }
    *end = pos;
    return true;
}

tBitmap* LoadPcx(const char* name, const std::vector<uint8_t>& data, int surface, int videoMemory)
{
    tByteReader r = stdBytes_Reader(data.data(), data.size());
    const uint8_t manufacturer = stdBytes_ReadU8(&r);
    stdBytes_ReadU8(&r); // version: every version decodes alike
    const uint8_t encoding = stdBytes_ReadU8(&r);
    const uint8_t bits = stdBytes_ReadU8(&r);
    const int32_t xmin = stdBytes_ReadU16(&r);
    const int32_t ymin = stdBytes_ReadU16(&r);
    const int32_t xmax = stdBytes_ReadU16(&r);
    const int32_t ymax = stdBytes_ReadU16(&r);
    stdBytes_Skip(&r, 4 + 48 + 1); // resolutions, EGA palette, reserved
    const uint8_t planes = stdBytes_ReadU8(&r);
    const int32_t bytesPerLine = stdBytes_ReadU16(&r);
    if (!stdBytes_ReaderOk(&r) || data.size() < STDPCX_HEADER_SIZE || manufacturer != STDPCX_MANUFACTURER)
    {
        STD_REPORT(printError, "Error: '%s' is not a PCX file.\n", name);
        return nullptr;
    }
    // Only one plane of bytes is a paletted picture; fewer bits per pixel would make the width of a
    // line a division by zero.
    if (bits != 8 || planes != 1 || encoding != 1)
    {
        STD_REPORT(
            printError,
            "Error: PCX file '%s' has %d bits per pixel in %d planes (encoding %d); only run-length encoded "
            "8-bit pictures of one plane are supported.\n",
            name, bits, planes, encoding);
        return nullptr;
    }
    const int32_t width = xmax - xmin + 1, height = ymax - ymin + 1;
    if (xmax < xmin || ymax < ymin || bytesPerLine < width)
    {
        Damaged(name, "bad picture size");
        return nullptr;
    }
    if (!stdImage_CheckSize(name, width, height)) return nullptr;
    // One encoded pair gives at most 63 pixels: a picture larger than that could ever fill is refused
    // before it is allocated.
    const uint64_t total = static_cast<uint64_t>(bytesPerLine) * height;
    if (total > static_cast<uint64_t>(data.size() - STDPCX_HEADER_SIZE) / 2 * STDPCX_MAX_RUN + STDPCX_MAX_RUN)
    {
        Damaged(name, "the pixels are cut short");
        return nullptr;
    }
    std::vector<uint8_t> pixels(total);
    size_t end = 0;
    if (!Decode(data, STDPCX_HEADER_SIZE, &pixels, &end))
    {
        Damaged(name, "the pixels are cut short");
        return nullptr;
    }
    // The marker byte after the pixels is skipped, as every reader does; the palette must be whole.
    if (data.size() - end < 1 + STDCOLOR_PALETTE_BYTES)
    {
        Damaged(name, "the palette is missing");
        return nullptr;
    }
    uint8_t* palette = stdImage_NewPalette();
    if (!palette) return nullptr;
    std::memcpy(palette, data.data() + end + 1, STDCOLOR_PALETTE_BYTES);

    return stdImage_NewIndexedBitmap(name, width, height, pixels.data(), static_cast<size_t>(bytesPerLine),
                                     palette, surface, videoMemory);
}
} // namespace

void stdPcx_EncodeRow(const uint8_t* row, int32_t length, std::vector<uint8_t>* out)
{
    for (int32_t i = 0; i < length;)
    {
        const uint8_t value = row[i];
        int32_t run = 1;
        while (i + run < length && run < STDPCX_MAX_RUN && row[i + run] == value)
            ++run;
        if (run > 1 || (value & PCX_RUN_BITS) == PCX_RUN_BITS)
            out->push_back(static_cast<uint8_t>(PCX_RUN_BITS + run));
        out->push_back(value);
        i += run;
    }
}

tBitmap* stdPcx_Load(const char* name, int surface, int videoMemory)
{
    if (!name) return nullptr;
    std::vector<uint8_t> data;
    if (!stdImage_ReadFile(name, &data)) return nullptr;
    return LoadPcx(name, data, surface, videoMemory);
}

int stdPcx_Write(const char* name, tBitmap* bitmap)
{
    if (!name) return 0;
    tVBuffer* frame = stdImage_IndexedFrameToWrite(bitmap, "PCX");
    if (!frame) return 0;
    const int32_t width = frame->format.width, height = frame->format.height;
    std::vector<uint8_t> out;
    tByteWriter w = stdBytes_Writer(&out);
    stdBytes_WriteU8(&w, STDPCX_MANUFACTURER);
    stdBytes_WriteU8(&w, PCX_VERSION);
    stdBytes_WriteU8(&w, 1); // run-length encoded
    stdBytes_WriteU8(&w, 8);
    stdBytes_WriteU16(&w, 0);
    stdBytes_WriteU16(&w, 0);
    stdBytes_WriteU16(&w, static_cast<uint16_t>(width - 1));
    stdBytes_WriteU16(&w, static_cast<uint16_t>(height - 1));
    stdBytes_WriteU16(&w, static_cast<uint16_t>(width));  // horizontal resolution
    stdBytes_WriteU16(&w, static_cast<uint16_t>(height)); // vertical resolution
    stdBytes_WriteZeros(&w, 48);                          // EGA palette
    stdBytes_WriteU8(&w, 0);
    stdBytes_WriteU8(&w, 1); // planes
    stdBytes_WriteU16(&w, static_cast<uint16_t>(width));
    stdBytes_WriteU16(&w, 0); // palette type
    stdBytes_WriteZeros(&w, 58);
    if (!stdDisplay_VBufferLock(frame)) return 0;
    for (int32_t y = 0; y < height; ++y)
        stdPcx_EncodeRow(stdImage_Row(frame, y), width, &out);
    stdDisplay_VBufferUnlock(frame);
    out.push_back(STDPCX_PALETTE_MARKER);
    stdImage_PutPalette(&out, bitmap->palette);
    return stdImage_WriteFile(name, out);
}
