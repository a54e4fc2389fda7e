#include "stdBmp.h"

#include "stdBitmap.h"
#include "stdBytes.h"
#include "stdColor.h"
#include "stdCore.h"
#include "stdImage.h"

#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t BMP_HEADERS_SIZE = 54;
constexpr uint32_t BMP_INFO_SIZE = 40;
constexpr int32_t BMP_PIXELS_PER_METRE = 2834; // 72 dots per inch

uint32_t PaddedRow(uint32_t bytes)
{
    return (bytes + 3u) & ~3u;
}

// Whether a 24-bit frame already holds blue, green, red bytes, as the file stores them.
bool IsFileLayout(const tColorFormat& f)
{
    const tColorFormat file = stdColor_Bgr24Format();
    return f.redBits == file.redBits && f.redShift == file.redShift && f.greenBits == file.greenBits &&
           f.greenShift == file.greenShift && f.blueBits == file.blueBits && f.blueShift == file.blueShift;
}

bool Damaged(const char* name)
{
    STD_REPORT(printError, "Unable to read all the data from your BMP file.  It may be corrupted. ('%s')\n",
               name);
    return false;
}

bool ReadBmp(const char* name, const std::vector<uint8_t>& data, tBitmap* bitmap, int surface,
             int videoMemory)
{
    tByteReader r = stdBytes_Reader(data.data(), data.size());
    const uint8_t b0 = stdBytes_ReadU8(&r), b1 = stdBytes_ReadU8(&r);
    stdBytes_Skip(&r, 8); // file size, reserved words: nothing depends on them
    const uint32_t pixelOffset = stdBytes_ReadU32(&r);
    const uint32_t infoSize = stdBytes_ReadU32(&r);
    const int32_t width = stdBytes_ReadI32(&r);
    const int32_t height = stdBytes_ReadI32(&r);
    stdBytes_ReadU16(&r); // planes
    const uint16_t bits = stdBytes_ReadU16(&r);
    const uint32_t compression = stdBytes_ReadU32(&r);
    stdBytes_Skip(&r, 12); // image size and resolutions
    const uint32_t colorsUsed = stdBytes_ReadU32(&r);
    stdBytes_ReadU32(&r); // colours important
    if (!stdBytes_ReaderOk(&r) || b0 != 'B' || b1 != 'M' || infoSize != BMP_INFO_SIZE)
    {
        STD_REPORT(printError, "Error: '%s' is not a BMP file.\n", name);
        return false;
    }
    if (bits == 16)
    {
        STD_REPORT(printError, "16 bit-per-pixel BMP not yet supported.\n");
        return false;
    }
    if (bits == 32)
    {
        STD_REPORT(printError, "32bit-per-pixel BMP not yet supported.\n");
        return false;
    }
    if (bits != 8 && bits != 24)
    {
        STD_REPORT(printError, "This BMP file uses a bit-depth which I do not support yet.\n");
        return false;
    }
    if (compression != 0)
    {
        STD_REPORT(printError, "This BMP file is compressed, which I do not support yet.\n");
        return false;
    }
    // The height's sign gives the row order; INT32_MIN has no magnitude of its own.
    if (width <= 0 || width > STDIMAGE_MAX_SIZE || height == 0 || height < -STDIMAGE_MAX_SIZE ||
        height > STDIMAGE_MAX_SIZE)
    {
        STD_REPORT(printError, "Error: Bad BMP picture size %d x %d in '%s'.\n", width, height, name);
        return false;
    }
    const int32_t rows = height < 0 ? -height : height;

    uint8_t* palette = nullptr;
    uint32_t tableBytes = 0;
    // The pixel bytes stay as the file stores them: blue, green, red.
    tColorFormat format = stdColor_Bgr24Format();
    if (bits == 8)
    {
        // A table may list fewer than 256 entries; more would not fit the palette.
        const uint32_t entries = colorsUsed >= 1 && colorsUsed <= 256 ? colorsUsed : 256;
        tableBytes = entries * 4;
        uint8_t table[256 * 4];
        if (!stdBytes_ReadBytes(&r, table, tableBytes))
        {
            STD_REPORT(printError, "Unable to read the palette.  Your file is corrupted.\n");
            return false;
        }
        palette = stdImage_NewPalette();
        if (!palette) return false;
        for (uint32_t i = 0; i < entries; ++i)
        {
            palette[3 * i] = table[4 * i + 2];
            palette[3 * i + 1] = table[4 * i + 1];
            palette[3 * i + 2] = table[4 * i];
        }
        format = stdImage_IndexedFormat();
    }

    // The pixels start where the header says, which may leave a gap after the colour table, but never
    // inside the headers or the table.
    const uint64_t start = pixelOffset ? pixelOffset : BMP_HEADERS_SIZE + tableBytes;
    const uint32_t rowBytes = static_cast<uint32_t>(width) * (bits / 8u);
    const uint64_t needed = static_cast<uint64_t>(PaddedRow(rowBytes)) * (rows - 1) + rowBytes;
    if (start < BMP_HEADERS_SIZE + tableBytes || start > data.size() || needed > data.size() - start)
    {
        if (palette) stdCore_host->free(palette);
        return Damaged(name);
    }
    if (!stdImage_InitBitmap(bitmap, name, width, rows, &format, palette, surface, videoMemory)) return false;
    // A positive height stores the bottom row first.
    const ptrdiff_t stride = static_cast<ptrdiff_t>(PaddedRow(rowBytes));
    const uint8_t* top = data.data() + start + (height > 0 ? stride * (rows - 1) : 0);
    if (!stdImage_FillFrame(bitmap->frames[0], top, height > 0 ? -stride : stride, rowBytes))
    {
        STD_REPORT(printError, "Unable to lock VBuffer memory.\n");
        stdBitmap_FreeContents(bitmap);
        return false;
    }
    return true;
}
} // namespace

int stdBmp_Read(const char* name, tBitmap* bitmap, int surface, int videoMemory)
{
    if (!name || !bitmap) return 0;
    std::memset(bitmap, 0, sizeof *bitmap);
    std::vector<uint8_t> data;
    if (!stdImage_ReadFile(name, &data)) return 0;
    return ReadBmp(name, data, bitmap, surface, videoMemory) ? 1 : 0;
}

tBitmap* stdBmp_Load(const char* name, int surface, int videoMemory)
{
    auto* bitmap = static_cast<tBitmap*>(stdCore_host->alloc(sizeof(tBitmap)));
    if (!bitmap)
    {
        STD_REPORT(printError, "Unable to allocate memory.\n");
        return nullptr;
    }
    if (!stdBmp_Read(name, bitmap, surface, videoMemory))
    {
        stdCore_host->free(bitmap);
        return nullptr;
    }
    return bitmap;
}

int stdBmp_Write(const char* name, tBitmap* bitmap)
{
    if (!name || !bitmap || bitmap->numFrames < 1 || !bitmap->frames || !bitmap->frames[0]) return 0;
    tVBuffer* frame = bitmap->frames[0];
    const tColorFormat& color = frame->format.colorFormat;
    const bool indexed = color.colorMode == STDCOLOR_INDEXED;
    if (indexed ? color.bitsPerPixel != 8 : color.bitsPerPixel != 24)
    {
        STD_REPORT(printError,
                   "Only 8-bit indexed and 24bpp pictures can be saved as BMP, not %d bits per pixel.\n",
                   color.bitsPerPixel);
        return 0;
    }
    const uint32_t width = static_cast<uint32_t>(frame->format.width);
    const uint32_t height = static_cast<uint32_t>(frame->format.height);
    const uint32_t tableBytes = indexed ? (1u << color.bitsPerPixel) * 4u : 0u;
    const uint32_t rowBytes = width * static_cast<uint32_t>(color.bitsPerPixel / 8);
    const uint32_t stride = PaddedRow(rowBytes);
    const uint64_t imageBytes = static_cast<uint64_t>(stride) * height;
    if (imageBytes + BMP_HEADERS_SIZE + tableBytes > INT32_MAX) return 0;

    std::vector<uint8_t> out;
    out.reserve(BMP_HEADERS_SIZE + tableBytes + imageBytes);
    tByteWriter w = stdBytes_Writer(&out);
    stdBytes_WriteU8(&w, 'B');
    stdBytes_WriteU8(&w, 'M');
    stdBytes_WriteU32(&w, static_cast<uint32_t>(BMP_HEADERS_SIZE + tableBytes + imageBytes));
    stdBytes_WriteU16(&w, 0);
    stdBytes_WriteU16(&w, 0);
    stdBytes_WriteU32(&w, BMP_HEADERS_SIZE + tableBytes);
    stdBytes_WriteU32(&w, BMP_INFO_SIZE);
    stdBytes_WriteI32(&w, static_cast<int32_t>(width));
    stdBytes_WriteI32(&w, static_cast<int32_t>(height)); // positive: rows bottom-up
    stdBytes_WriteU16(&w, 1);
    stdBytes_WriteU16(&w, static_cast<uint16_t>(color.bitsPerPixel));
    stdBytes_WriteU32(&w, 0);
    stdBytes_WriteU32(&w, static_cast<uint32_t>(imageBytes));
    stdBytes_WriteI32(&w, BMP_PIXELS_PER_METRE);
    stdBytes_WriteI32(&w, BMP_PIXELS_PER_METRE);
    stdBytes_WriteU32(&w, 0);
    stdBytes_WriteU32(&w, 0);
    if (indexed)
        for (int i = 0; i < 256; ++i)
        {
            const uint8_t* entry = bitmap->palette ? bitmap->palette + 3 * i : nullptr;
            stdBytes_WriteU8(&w, entry ? entry[2] : 0);
            stdBytes_WriteU8(&w, entry ? entry[1] : 0);
            stdBytes_WriteU8(&w, entry ? entry[0] : 0);
            stdBytes_WriteU8(&w, 0);
        }
    // A 24-bit frame in another layout is turned into the file's blue, green, red on the way out, so
    // that every viewer sees the colours the frame's format describes.
    const bool convert = !indexed && !IsFileLayout(color);
    const tColorFormat fileLayout = stdColor_Bgr24Format();
    std::vector<uint8_t> converted(convert ? rowBytes : 0);
    if (!stdDisplay_VBufferLock(frame)) return 0;
    for (uint32_t i = 0; i < height; ++i)
    {
        const uint8_t* row = stdImage_Row(frame, static_cast<int32_t>(height - 1 - i));
        if (convert)
        {
            stdColor_ConvertPixels(converted.data(), &fileLayout, row, &color, static_cast<int>(width));
            row = converted.data();
        }
        stdBytes_WriteBytes(&w, row, rowBytes);
        stdBytes_WriteZeros(&w, stride - rowBytes);
    }
    stdDisplay_VBufferUnlock(frame);
    return stdImage_WriteFile(name, out);
}
