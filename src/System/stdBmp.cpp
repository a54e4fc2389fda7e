#include "stdBmp.h"

#include "stdBitmap.h"
#include "stdBytes.h"
#include "stdColor.h"
#include "stdCore.h"
#include "stdImage.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t BMP_FILE_HEADER_SIZE = 14;
constexpr uint32_t BMP_INFO_SIZE = 40;
constexpr uint32_t BMP_HEADERS_SIZE = BMP_FILE_HEADER_SIZE + BMP_INFO_SIZE;
constexpr uint32_t BMP_RLE8 = 1;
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

// Information headers this reader takes: the 40-byte one and its later extensions (channel masks,
// then colour space and gamma, then rendering intent and a colour profile), which common tools write
// by default. Each begins with the same 40 bytes, all an uncompressed or RLE8 picture needs.
bool KnownInfoSize(uint32_t size)
{
    return size == BMP_INFO_SIZE || size == 52 || size == 56 || size == 108 || size == 124;
}

const char* CompressionName(uint32_t compression)
{
    switch (compression)
    {
    case BMP_RLE8:
        return "RLE8";
    case 2:
        return "RLE4";
    case 3:
        return "bit fields";
    case 4:
        return "JPEG";
    case 5:
        return "PNG";
    default:
        return "an unknown method";
    }
}

// RLE8: pairs of a count and a colour, or a 0 and an escape (end of row, end of picture, a move
// right and down, or a literal run padded to an even length). Rows come in file order, `width` bytes
// each in `pixels` (zeroed: what the data skips stays colour 0). Runs that cross the right edge are
// cut there. False when the data ends before the picture does.
bool DecodeRle8(const uint8_t* data, size_t size, int32_t width, int32_t rows, std::vector<uint8_t>* pixels)
{
    size_t pos = 0;
    int64_t x = 0, y = 0;
    auto put = [&](const uint8_t* literal, uint8_t colour, int64_t count)
    {
        if (y < rows && x < width)
        {
            const int64_t n = std::min<int64_t>(count, width - x);
            uint8_t* at = pixels->data() + y * width + x;
            if (literal)
                std::memcpy(at, literal, static_cast<size_t>(n));
            else
                std::memset(at, colour, static_cast<size_t>(n));
        }
        x = std::min<int64_t>(x + count, width);
    };
    while (y < rows)
    {
        if (size - pos < 2) return false;
        const uint8_t count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count > 0)
        {
            put(nullptr, value, count);
            continue;
        }
        switch (value)
        {
        case 0: // end of row
            x = 0;
            ++y;
            break;
        case 1: // end of picture
            return true;
        case 2: // move
            if (size - pos < 2) return false;
            x = std::min<int64_t>(x + data[pos], width);
            y += data[pos + 1];
            pos += 2;
            break;
        default: // literal run
        {
            const size_t padded = value + (value & 1u);
            if (size - pos < value) return false;
            put(data + pos, 0, value);
            pos += std::min(padded, size - pos);
            break;
        }
        }
    }
    return true;
}

bool ReadBmp(const char* name, const std::vector<uint8_t>& data, tBitmap* bitmap, int surface,
             int videoMemory)
{
    tByteReader r = stdBytes_Reader(data.data(), data.size());
    const uint8_t b0 = stdBytes_ReadU8(&r), b1 = stdBytes_ReadU8(&r);
    stdBytes_Skip(&r, 8); // file size, reserved words: nothing depends on them
    const uint32_t pixelOffset = stdBytes_ReadU32(&r);
    const uint32_t infoSize = stdBytes_ReadU32(&r);
    if (!stdBytes_ReaderOk(&r) || b0 != 'B' || b1 != 'M')
    {
        STD_REPORT(printError, "Error: '%s' is not a BMP file.\n", name);
        return false;
    }
    if (!KnownInfoSize(infoSize))
    {
        STD_REPORT(
            printError,
            "Error: '%s' has a BMP information header of %u bytes; only headers of 40, 52, 56, 108 and "
            "124 bytes are supported.\n",
            name, infoSize);
        return false;
    }
    const int32_t width = stdBytes_ReadI32(&r);
    const int32_t height = stdBytes_ReadI32(&r);
    stdBytes_ReadU16(&r); // planes
    const uint16_t bits = stdBytes_ReadU16(&r);
    const uint32_t compression = stdBytes_ReadU32(&r);
    stdBytes_Skip(&r, 12); // image size and resolutions
    const uint32_t colorsUsed = stdBytes_ReadU32(&r);
    stdBytes_ReadU32(&r);                        // colours important
    stdBytes_Skip(&r, infoSize - BMP_INFO_SIZE); // what the longer headers add
    if (!stdBytes_ReaderOk(&r))
    {
        STD_REPORT(printError, "Error: '%s' is cut short inside its BMP headers.\n", name);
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
    const bool rle8 = compression == BMP_RLE8 && bits == 8;
    if (compression != 0 && !rle8)
    {
        STD_REPORT(printError,
                   "Error: '%s' is a %d-bit BMP file compressed as %s; only uncompressed pictures and 8-bit "
                   "RLE8 pictures are supported.\n",
                   name, bits, CompressionName(compression));
        return false;
    }
    // The height's sign gives the row order; INT32_MIN has no magnitude of its own.
    if (width <= 0 || height == 0 || height == INT32_MIN)
    {
        STD_REPORT(printError, "Error: Bad BMP picture size %d x %d in '%s'.\n", width, height, name);
        return false;
    }
    const int32_t rows = height < 0 ? -height : height;
    if (!stdImage_CheckSize(name, width, rows)) return false;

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
    const uint64_t headers = BMP_FILE_HEADER_SIZE + infoSize + tableBytes;
    const uint64_t start = pixelOffset ? pixelOffset : headers;
    const uint32_t rowBytes = static_cast<uint32_t>(width) * (bits / 8u);
    const uint64_t needed = rle8 ? 0 : static_cast<uint64_t>(PaddedRow(rowBytes)) * (rows - 1) + rowBytes;
    if (start < headers || start > data.size() || needed > data.size() - start)
    {
        if (palette) stdCore_host->free(palette);
        return Damaged(name);
    }
    std::vector<uint8_t> decoded;
    if (rle8)
    {
        decoded.assign(static_cast<size_t>(width) * rows, 0);
        if (!DecodeRle8(data.data() + start, data.size() - start, width, rows, &decoded))
        {
            if (palette) stdCore_host->free(palette);
            return Damaged(name);
        }
    }
    if (!stdImage_InitBitmap(bitmap, name, width, rows, &format, palette, surface, videoMemory)) return false;
    // A positive height stores the bottom row first.
    const ptrdiff_t stride =
        rle8 ? static_cast<ptrdiff_t>(width) : static_cast<ptrdiff_t>(PaddedRow(rowBytes));
    const uint8_t* first = rle8 ? decoded.data() : data.data() + start;
    const uint8_t* top = first + (height > 0 ? stride * (rows - 1) : 0);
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
