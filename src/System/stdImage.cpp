/*
 * Picks an image reader or writer from a file name's extension, and gives the format modules the
 * steps they share. Loading and saving both go through Resolve, which settles the path and the
 * kind before a switch hands over to one module. A paletted reader such as stdLbm_Load comes back
 * here for the file's bytes, the size check, a zeroed palette and the finished bitmap; a writer
 * comes back for the frame, the palette bytes and the file write. Files and memory go through
 * stdCore_host, which must be set first.
 */
#include "stdImage.h"

#include "stdBitmap.h"
#include "stdBmp.h"
#include "stdCore.h"
#include "stdFnames.h"
#include "stdGif.h"
#include "stdLbm.h"
#include "stdPcx.h"
#include "stdString.h"

#include <cstring>

namespace
{
enum class Kind
{
    Unknown,
    Lbm,
    Pcx,
    Gif,
    Bm,
    Bmp
};

// The extensions in the order they are tried; each is compared over at most 4 characters, so ".bm"
// does not take ".bmp" files and ".bmpx" still reads as ".bmp".
struct tExtension
{
    const char* text;
    Kind kind;
};
constexpr tExtension EXTENSIONS[] = {
    {".lbm", Kind::Lbm}, {".pcx", Kind::Pcx}, {".gif", Kind::Gif}, {".bm", Kind::Bm}, {".bmp", Kind::Bmp}};

// Expects text that starts at the dot, because the table's entries do. The first match wins.
Kind KindOf(const char* extension)
{
    for (const tExtension& e : EXTENSIONS)
        if (stdString_SameBlindField(extension, e.text, 4)) return e.kind;
    return Kind::Unknown;
}

// The extension is looked for in the file part only: a dot in a folder name ("my.pics/shot") names
// no format. A name without one becomes an IFF file, in a buffer of our own.
Kind Resolve(const char* name, char* path, size_t size)
{
    const char* dot = stdFnames_FindExtension(name);
    if (dot)
    {
        // A failed copy is refused, as a shortened path could name some other file.
        if (!stdString_SafeCopy(path, name, size)) return Kind::Unknown;
        // The pointer found lies just past the dot, so one step back brings the dot in: for
        // "shot.gif" it points at "gif", and KindOf gets ".gif".
        return KindOf(dot - 1);
    }
    if (!stdString_SafeCopy(path, name, size) || !stdFnames_AddExtension(path, size, "lbm"))
        return Kind::Unknown;
    return Kind::Lbm;
}
} // namespace

tBitmap* stdCore_LoadImage(const char* name, int surface, int videoMemory)
{
    if (!name) return nullptr;
    char path[STDIMAGE_PATH_SIZE];
    // The modules get path, not name, because only path has the added extension; the error below
    // quotes the text the caller knows. A failed copy or append in Resolve ends in that error too.
    switch (Resolve(name, path, sizeof path))
    {
    case Kind::Lbm:
        return stdLbm_Load(path, surface, videoMemory);
    case Kind::Pcx:
        return stdPcx_Load(path, surface, videoMemory);
    case Kind::Gif:
        return stdGif_Load(path, surface, videoMemory);
    case Kind::Bm:
        return stdBitmap_Load(path, surface, videoMemory);
    case Kind::Bmp:
        return stdBmp_Load(path, surface, videoMemory);
    case Kind::Unknown:
        break;
    }
    STD_REPORT(printError, "Error: '%s' is not an image file this program reads.\n", name);
    return nullptr;
}

int stdCore_SaveImage(const char* name, tBitmap* bitmap)
{
    if (!name || !bitmap) return 0;
    char path[STDIMAGE_PATH_SIZE];
    // Resolves the name as loading does, so "shot" is written as "shot.lbm" and the same name
    // finds it again.
    switch (Resolve(name, path, sizeof path))
    {
    case Kind::Lbm:
        return stdLbm_Write(path, bitmap);
    case Kind::Pcx:
        return stdPcx_Write(path, bitmap);
    case Kind::Gif:
        return stdGif_Write(path, bitmap);
    case Kind::Bm:
        return stdBitmap_Write(path, bitmap);
    case Kind::Bmp:
        return stdBmp_Write(path, bitmap);
    case Kind::Unknown:
        break;
    }
    STD_REPORT(printError, "Error: '%s' is not an image file this program writes.\n", name);
    return 0;
}

int stdImage_ReadFile(const char* name, std::vector<uint8_t>* data)
{
    if (!name || !data) return 0;
    data->clear();
    const stdFile_t file = stdCore_host->fileOpen(name, "rb");
    if (!file)
    {
        STD_REPORT(printError, "Error: Unable to open image file '%s'.\n", name);
        return 0;
    }
    constexpr size_t CHUNK = 65536;
    for (;;)
    {
        // The length is not asked for: the vector grows a chunk at a time, and had marks where the
        // next bytes land. A file of 70000 bytes takes two passes, 65536 and then 4464, which is
        // short and ends the loop.
        const size_t had = data->size();
        // Tested before growing, so the vector never passes the limit, which is 4096 full chunks.
        if (had >= STDIMAGE_MAX_FILE_BYTES)
        {
            stdCore_host->fileClose(file);
            STD_REPORT(printError, "Error: Image file '%s' is too large.\n", name);
            data->clear();
            return 0;
        }
        data->resize(had + CHUNK);
        const size_t got = stdCore_host->fileRead(file, data->data() + had, CHUNK);
        // Cuts off what the read did not fill; otherwise the zeros from the resize would pass for
        // file data.
        data->resize(had + got);
        if (got < CHUNK) break;
    }
    stdCore_host->fileClose(file);
    return 1;
}

int stdImage_WriteFile(const char* name, const std::vector<uint8_t>& data)
{
    if (!name) return 0;
    const stdFile_t file = stdCore_host->fileOpen(name, "wb");
    if (!file)
    {
        STD_REPORT(printError, "Unable to open file '%s' for writing.\n", name);
        return 0;
    }
    // An empty vector counts as written without a call, since its data() may be null.
    const bool written =
        data.empty() || stdCore_host->fileWrite(file, data.data(), data.size()) == data.size();
    // The file is closed even after a failed write, and the result counts, because buffered bytes
    // may reach the disk only at the close.
    const bool closed = stdCore_host->fileClose(file) == 0;
    if (!written || !closed)
    {
        STD_REPORT(printError, "Error attempting to write %d bytes to file '%s'.\n",
                   static_cast<int>(data.size()), name);
        return 0;
    }
    return 1;
}

int stdImage_CheckSize(const char* name, int32_t width, int32_t height)
{
    if (width <= STDIMAGE_MAX_SIZE && height <= STDIMAGE_MAX_SIZE) return 1;
    STD_REPORT(
        printError,
        "Error: '%s' holds a picture of %d x %d pixels; pictures up to %d x %d pixels are supported.\n", name,
        width, height, STDIMAGE_MAX_SIZE, STDIMAGE_MAX_SIZE);
    return 0;
}

tColorFormat stdImage_IndexedFormat()
{
    tColorFormat format;
    // Eight bits with every mask zero: an indexed pixel is a position in the palette and has no
    // colour parts of its own.
    stdColor_FormatFromMasks(&format, 8, 0, 0, 0, 0);
    return format;
}

uint8_t* stdImage_NewPalette()
{
    auto* palette = static_cast<uint8_t*>(stdCore_host->alloc(STDCOLOR_PALETTE_BYTES));
    if (!palette)
    {
        STD_REPORT(printError, "Unable to allocate memory.\n");
        return nullptr;
    }
    // A file may bring fewer than 256 colours; the zeros leave the others black.
    std::memset(palette, 0, STDCOLOR_PALETTE_BYTES);
    return palette;
}

int stdImage_InitBitmap(tBitmap* bitmap, const char* path, int32_t width, int32_t height,
                        const tColorFormat* format, uint8_t* palette, int surface, int videoMemory)
{
    if (!bitmap || !format)
    {
        // The palette is this function's from the call on, so even refused arguments have to
        // release it.
        if (palette) stdCore_host->free(palette);
        return 0;
    }
    if (width <= 0 || height <= 0 || width > STDIMAGE_MAX_SIZE || height > STDIMAGE_MAX_SIZE)
    {
        STD_REPORT(printError, "Error: Image size %d x %d is out of range.\n", width, height);
        if (palette) stdCore_host->free(palette);
        return 0;
    }
    const int32_t type = format->colorMode == STDCOLOR_INDEXED ? STDBITMAP_TYPE_INDEXED : 0;
    if (!stdBitmap_Init(bitmap, 1, palette, type, palette ? STDBITMAP_FLAG_PALETTE : 0, format))
    {
        STD_REPORT(printError, "Unable to allocate memory.\n");
        return 0;
    }
    if (path) stdString_SafeCopy(bitmap->name, stdFnames_FilePart(path), sizeof bitmap->name);
    tVideoFormat geometry{};
    geometry.width = width;
    geometry.height = height;
    geometry.colorFormat = *format;
    tVBuffer* frame = stdDisplay_VBufferNew(&geometry, surface, videoMemory, palette);
    if (!frame)
    {
        STD_REPORT(printError, "Unable to allocate memory.\n");
        // Undoes the set-up by hand: the frame array and the palette go, then the record is
        // cleared so that it keeps no pointer to freed memory.
        stdCore_host->free(bitmap->frames);
        if (palette) stdCore_host->free(palette);
        std::memset(bitmap, 0, sizeof *bitmap);
        return 0;
    }
    bitmap->frames[0] = frame;
    return 1;
}

tBitmap* stdImage_NewBitmap(const char* path, int32_t width, int32_t height, const tColorFormat* format,
                            uint8_t* palette, int surface, int videoMemory)
{
    auto* bitmap = static_cast<tBitmap*>(stdCore_host->alloc(sizeof(tBitmap)));
    if (!bitmap)
    {
        STD_REPORT(printError, "Unable to allocate memory.\n");
        if (palette) stdCore_host->free(palette);
        return nullptr;
    }
    std::memset(bitmap, 0, sizeof *bitmap);
    if (!stdImage_InitBitmap(bitmap, path, width, height, format, palette, surface, videoMemory))
    {
        // Only the record is freed here. The palette went over with the call, and freeing it again
        // could release it twice.
        stdCore_host->free(bitmap);
        return nullptr;
    }
    return bitmap;
}

int stdImage_FillFrame(tVBuffer* frame, const uint8_t* first, ptrdiff_t stride, size_t rowBytes)
{
    // The caller must keep rowBytes within the frame's bytesPerRow and supply a source row for
    // each row of the frame, since the copy takes both as given.
    if (!frame || !first || !stdDisplay_VBufferLock(frame)) return 0;
    // With a negative stride, first is the row stored last: for three rows of 4 bytes it is the
    // start plus 8, and a stride of -4 reads offsets 8, 4 and 0.
    for (int32_t y = 0; y < frame->format.height; ++y)
        std::memcpy(stdImage_Row(frame, y), first + static_cast<ptrdiff_t>(y) * stride, rowBytes);
    stdDisplay_VBufferUnlock(frame);
    return 1;
}

tBitmap* stdImage_NewIndexedBitmap(const char* path, int32_t width, int32_t height, const uint8_t* pixels,
                                   size_t stride, uint8_t* palette, int surface, int videoMemory)
{
    const tColorFormat format = stdImage_IndexedFormat();
    tBitmap* bitmap = stdImage_NewBitmap(path, width, height, &format, palette, surface, videoMemory);
    if (!bitmap) return nullptr;
    if (!stdImage_FillFrame(bitmap->frames[0], pixels, static_cast<ptrdiff_t>(stride),
                            static_cast<size_t>(width)))
    {
        // The bitmap holds the palette and the frame by now, so it is released as a whole and the
        // palette is not freed separately.
        stdBitmap_Free(bitmap);
        return nullptr;
    }
    return bitmap;
}

tVBuffer* stdImage_IndexedFrameToWrite(const tBitmap* bitmap, const char* formatName)
{
    if (!bitmap || bitmap->numFrames < 1 || !bitmap->frames || !bitmap->frames[0]) return nullptr;
    tVBuffer* frame = bitmap->frames[0];
    const int32_t width = frame->format.width, height = frame->format.height;
    // 65535 is the most a 16-bit field holds. stdLbm_Write casts both sizes to uint16_t, where
    // 65536 would turn into 0.
    if (frame->format.colorFormat.bitsPerPixel != 8 || width < 1 || height < 1 || width > 65535 ||
        height > 65535)
    {
        STD_REPORT(printError,
                   "Error: Only 8-bit pictures up to 65535 pixels wide and high can be saved as %s.\n",
                   formatName);
        return nullptr;
    }
    return frame;
}

void stdImage_PutPalette(std::vector<uint8_t>* out, const uint8_t* palette)
{
    // Both branches add the same number of bytes, so a writer can put down the chunk size first,
    // as stdLbm_Write does for CMAP.
    if (palette)
        out->insert(out->end(), palette, palette + STDCOLOR_PALETTE_BYTES);
    else
        out->resize(out->size() + STDCOLOR_PALETTE_BYTES, 0);
}
