/*
 * Loads, saves, builds and converts bitmaps: a record that owns an array of frames (video buffers)
 * and, optionally, one 768-byte palette. In a file the parts come in a fixed order: a header, then
 * each frame as width, height and packed pixel rows, then the palette when its flag is set. The
 * path and open-file loaders meet in ReadBitmap, which checks the header, fills the record and
 * hands the pixels to ReadFrames; a failed load releases whatever was already attached. The two
 * writers meet in WriteBitmap, which mirrors that layout. Records and palettes come from the
 * host's allocator and must go back to it, and frames are locked while their pixels are touched.
 */
#include "stdBitmap.h"

#include "stdBytes.h"
#include "stdCore.h"
#include "stdFnames.h"
#include "stdHostFile.h"
#include "stdString.h"

#include <cstring>

namespace
{
constexpr char BITMAP_MAGIC[4] = {'B', 'M', ' ', ' '};
constexpr int BITMAP_FRAME_HEADER_SIZE = 8;
// Zero bytes that close the header. The writer puts 88 bytes of fields before them (4 of magic, 7
// words, 14 colour format words), so 88 + 40 = 128; the reader takes them in with the header and
// ignores them.
constexpr int BITMAP_HEADER_PAD = 40;

void* Alloc(size_t size)
{
    return stdCore_host->alloc(size);
}

void Free(void* block)
{
    if (block) stdCore_host->free(block);
}

// Whole bytes only: 16 bits give 2 and 24 give 3, while a depth under 8 gives 0, which WriteBitmap
// refuses.
int BytesPerPixel(const tColorFormat& format)
{
    return format.bitsPerPixel / 8;
}

// Keeps only the file part of the path, cut to the size of the name field.
void SetName(tBitmap* bitmap, const char* path)
{
    stdString_SafeCopy(bitmap->name, stdFnames_FilePart(path), sizeof bitmap->name);
}

// Frees what the record owns and clears it, quietly: the path of a failed read.
void Release(tBitmap* bitmap)
{
    if (bitmap->frames)
    {
        // After a load that stopped early, the slots past the failure are still null, because the
        // array is zeroed when it is allocated.
        for (int32_t i = 0; i < bitmap->numFrames; ++i)
            stdDisplay_VBufferFree(bitmap->frames[i]);
        Free(bitmap->frames);
    }
    Free(bitmap->palette);
    // Clearing the record drops the freed pointers, so a second release finds nothing to free.
    std::memset(bitmap, 0, sizeof *bitmap);
}

// Returns false so that a reader can report and fail in one statement.
bool Truncated()
{
    STD_REPORT(printError, "Error: Bitmap file is truncated.\n");
    return false;
}

// Reads numFrames frames in file order into the already zeroed frame array. Here left is the
// number of bytes the frames may use, with the palette already taken off, or -1 when the size is
// unknown and only the reads themselves can find the end. On failure the frames read so far stay
// in the record for the caller to release.
bool ReadFrames(stdFile_t file, tBitmap* bitmap, int surface, int videoMemory, int64_t left)
{
    const int bytes = BytesPerPixel(bitmap->colorFormat);
    for (int32_t i = 0; i < bitmap->numFrames; ++i)
    {
        uint8_t head[BITMAP_FRAME_HEADER_SIZE];
        if (!stdHostFile_ReadExact(stdCore_host, file, head, sizeof head)) return Truncated();
        tByteReader r = stdBytes_Reader(head, sizeof head);
        const int32_t width = stdBytes_ReadI32(&r);
        const int32_t height = stdBytes_ReadI32(&r);
        // Checked before the sizes are multiplied or a buffer is made, so a damaged file cannot
        // ask for a negative or enormous frame.
        if (width <= 0 || height <= 0 || width > STDBITMAP_MAX_SIZE || height > STDBITMAP_MAX_SIZE)
        {
            STD_REPORT(printError, "Error: Bad size %d x %d of frame %d in bitmap file.\n", width, height, i);
            return false;
        }
        const size_t rowBytes = static_cast<size_t>(width) * bytes;
        if (left >= 0)
        {
            // The frame header has been read, so it comes off first; the pixels must then fit in
            // the rest. A 10 x 4 frame at 16 bits has rows of 20 bytes and takes 8 + 80 = 88 bytes
            // from left.
            left -= BITMAP_FRAME_HEADER_SIZE;
            if (static_cast<int64_t>(rowBytes) * height > left) return Truncated();
            left -= static_cast<int64_t>(rowBytes) * height;
        }

        tVideoFormat format{};
        format.width = width;
        format.height = height;
        format.colorFormat = bitmap->colorFormat;
        // No palette is given here because it follows the last frame in the file; ReadBitmap
        // attaches it afterwards.
        tVBuffer* frame = stdDisplay_VBufferNew(&format, surface, videoMemory, nullptr);
        if (!frame)
        {
            STD_REPORT(printError, "Error: Out of memory trying to load bitmap.\n");
            return false;
        }
        // Stored before the lock and the reads, so that a failure from here on leaves the frame
        // where Release will find it.
        bitmap->frames[i] = frame;
        if (!stdDisplay_VBufferLock(frame))
        {
            STD_REPORT(printError, "Error: Out of memory trying to load bitmap.\n");
            return false;
        }
        bool ok = true;
        // Rows are packed in the file, but in memory they start bytesPerRow apart, which may be
        // more than rowBytes, so each row is read on its own. The loop stops at the first short
        // read, and the frame is unlocked either way.
        for (int32_t y = 0; y < height && ok; ++y)
            ok = stdHostFile_ReadExact(stdCore_host, file,
                                       frame->pixels + static_cast<ptrdiff_t>(y) * frame->format.bytesPerRow,
                                       rowBytes);
        stdDisplay_VBufferUnlock(frame);
        if (!ok) return Truncated();
        if (bitmap->flags & STDBITMAP_FLAG_COLORKEY) stdDisplay_VBufferSetColorKey(frame, bitmap->colorKey);
    }
    return true;
}

// Reads a bitmap at the file's position into a record whose name is already set. Every count and
// size is checked against the limits and, where the file slots can tell, against the bytes that are
// left, before anything is allocated for it.
bool ReadBitmap(stdFile_t file, tBitmap* bitmap, int surface, int videoMemory)
{
    uint8_t header[STDBITMAP_HEADER_SIZE];
    if (!stdHostFile_ReadExact(stdCore_host, file, header, sizeof header)) return Truncated();
    tByteReader r = stdBytes_Reader(header, sizeof header);
    char magic[4];
    stdBytes_ReadBytes(&r, magic, sizeof magic);
    if (std::memcmp(magic, BITMAP_MAGIC, sizeof magic) != 0)
    {
        STD_REPORT(printError, "Error: Bad signature in header of bitmap file.\n");
        return false;
    }
    const int32_t version = stdBytes_ReadI32(&r);
    if (version != STDBITMAP_VERSION)
    {
        STD_REPORT(printError, "Error: Bad version %d for bitmap file\n", version);
        return false;
    }
    const int32_t type = stdBytes_ReadI32(&r);
    const int32_t flags = stdBytes_ReadI32(&r);
    const int32_t count = stdBytes_ReadI32(&r);
    const int32_t x = stdBytes_ReadI32(&r);
    const int32_t y = stdBytes_ReadI32(&r);
    const int32_t key = stdBytes_ReadI32(&r);
    tColorFormat format;
    // Reads the colour format as 14 consecutive words starting at its first field. The assertion
    // stops the build if the structure changes size, which would make the loop overrun it or leave
    // fields unset. WriteBitmap writes the words in the same way, so the order of the fields is
    // part of the file format.
    int32_t* words = &format.colorMode;
    static_assert(sizeof(tColorFormat) == 14 * sizeof(int32_t));
    for (int i = 0; i < 14; ++i)
        words[i] = stdBytes_ReadI32(&r);

    if (count <= 0 || count > STDBITMAP_MAX_FRAMES)
    {
        STD_REPORT(printError, "Error: Bad frame count %d in bitmap file.\n", count);
        return false;
    }
    if (format.colorMode < STDCOLOR_INDEXED || format.colorMode > STDCOLOR_RGBA ||
        !stdColor_IsSupportedDepth(format.bitsPerPixel))
    {
        STD_REPORT(printError,
                   "Error: Unsupported pixel format (mode %d, %d bits per pixel) in bitmap file.\n",
                   format.colorMode, format.bitsPerPixel);
        return false;
    }
    // A result of -2 counts as a truncated file; any other negative value means the size cannot be
    // told, and the size checks are skipped.
    const int64_t left = stdHostFile_BytesLeft(stdCore_host, file);
    if (left == -2) return Truncated();
    // The least that must follow the header, before any pixels: two frames with a palette need 2 *
    // 8 + 768 = 784 bytes. This turns away a false frame count before the array is allocated.
    const int64_t least =
        static_cast<int64_t>(count) * BITMAP_FRAME_HEADER_SIZE + ((flags & STDBITMAP_FLAG_PALETTE) ? 768 : 0);
    if (left >= 0 && least > left) return Truncated();

    // The name was set by the caller and has to outlive the clearing of the record.
    char name[STDBITMAP_NAME_SIZE];
    std::memcpy(name, bitmap->name, sizeof name);
    std::memset(bitmap, 0, sizeof *bitmap);
    std::memcpy(bitmap->name, name, sizeof name);
    bitmap->frames = static_cast<tVBuffer**>(Alloc(sizeof(tVBuffer*) * static_cast<size_t>(count)));
    if (!bitmap->frames)
    {
        STD_REPORT(printMessage, "Ran out of memory trying allocate bitmap.\n");
        return false;
    }
    // Null slots let Release walk the whole array even when only some of the frames were read.
    std::memset(bitmap->frames, 0, sizeof(tVBuffer*) * static_cast<size_t>(count));
    // These go in before the frames are read: ReadFrames takes the count, flags, format and key
    // from the record, and Release needs the count to free a partial load.
    bitmap->type = type;
    bitmap->flags = flags;
    bitmap->colorFormat = format;
    bitmap->numFrames = count;
    bitmap->x = x;
    bitmap->y = y;
    bitmap->colorKey = key;

    // The palette's 768 bytes are held back, so that frames which would eat into them are reported
    // as truncated.
    if (!ReadFrames(file, bitmap, surface, videoMemory,
                    left >= 0 ? left - (flags & STDBITMAP_FLAG_PALETTE ? 768 : 0) : -1))
        return false;
    if (flags & STDBITMAP_FLAG_PALETTE)
    {
        bitmap->palette = static_cast<uint8_t*>(Alloc(768));
        if (!bitmap->palette)
        {
            STD_REPORT(printError, "Error: Out of memory trying to load bitmap.\n");
            return false;
        }
        if (!stdHostFile_ReadExact(stdCore_host, file, bitmap->palette, 768)) return Truncated();
        // The frames all point at the one palette, which belongs to the bitmap and is freed with
        // it in Release.
        for (int32_t i = 0; i < count; ++i)
            bitmap->frames[i]->palette = bitmap->palette;
    }
    return true;
}

// Writes at the file's current position. A false result after the checks can leave part of a
// bitmap in the file.
bool WriteBitmap(stdFile_t file, tBitmap* bitmap)
{
    if (!bitmap || bitmap->numFrames < 0 || bitmap->numFrames > STDBITMAP_MAX_FRAMES ||
        (bitmap->numFrames > 0 && !bitmap->frames))
    {
        STD_REPORT(printError, "Error: Cannot write an empty bitmap.\n");
        return false;
    }
    const int bytes = BytesPerPixel(bitmap->colorFormat);
    // All frames are checked before the first byte goes out, so a bitmap with a missing frame or a
    // frame of another depth writes nothing. One bytes-per-pixel value serves for every row below,
    // which is why the depths must agree.
    for (int32_t i = 0; i < bitmap->numFrames; ++i)
    {
        const tVBuffer* frame = bitmap->frames[i];
        if (!frame || frame->format.colorFormat.bitsPerPixel != bitmap->colorFormat.bitsPerPixel ||
            bytes <= 0)
        {
            STD_REPORT(printError, "Error: Frame %d of the bitmap is missing or not in its pixel format.\n",
                       i);
            return false;
        }
    }

    uint8_t header[STDBITMAP_HEADER_SIZE];
    tByteWriter w = stdBytes_Writer(header, sizeof header);
    stdBytes_WriteBytes(&w, BITMAP_MAGIC, sizeof BITMAP_MAGIC);
    stdBytes_WriteI32(&w, STDBITMAP_VERSION);
    stdBytes_WriteI32(&w, bitmap->type);
    stdBytes_WriteI32(&w, bitmap->flags);
    stdBytes_WriteI32(&w, bitmap->numFrames);
    stdBytes_WriteI32(&w, bitmap->x);
    stdBytes_WriteI32(&w, bitmap->y);
    stdBytes_WriteI32(&w, bitmap->colorKey);
    const int32_t* words = &bitmap->colorFormat.colorMode;
    for (int i = 0; i < 14; ++i)
        stdBytes_WriteI32(&w, words[i]);
    stdBytes_WriteZeros(&w, BITMAP_HEADER_PAD);
    if (!stdHostFile_WriteExact(stdCore_host, file, header, sizeof header)) return false;

    for (int32_t i = 0; i < bitmap->numFrames; ++i)
    {
        tVBuffer* frame = bitmap->frames[i];
        uint8_t head[BITMAP_FRAME_HEADER_SIZE];
        tByteWriter fw = stdBytes_Writer(head, sizeof head);
        stdBytes_WriteI32(&fw, frame->format.width);
        stdBytes_WriteI32(&fw, frame->format.height);
        if (!stdHostFile_WriteExact(stdCore_host, file, head, sizeof head)) return false;
        if (!stdDisplay_VBufferLock(frame)) return false;
        const size_t rowBytes = static_cast<size_t>(frame->format.width) * bytes;
        bool ok = true;
        // Writes only the rowBytes of pixels in each row and leaves out any padding up to
        // bytesPerRow, giving the packed rows that ReadFrames expects.
        for (int32_t y = 0; y < frame->format.height && ok; ++y)
            ok = stdHostFile_WriteExact(stdCore_host, file,
                                        frame->pixels + static_cast<ptrdiff_t>(y) * frame->format.bytesPerRow,
                                        rowBytes);
        stdDisplay_VBufferUnlock(frame);
        if (!ok) return false;
    }
    if (bitmap->flags & STDBITMAP_FLAG_PALETTE)
    {
        // A bitmap can carry the palette flag without a palette. The reader expects 768 bytes
        // whenever the flag is set, so black is written in its place.
        static const uint8_t black[768] = {};
        if (!stdHostFile_WriteExact(stdCore_host, file, bitmap->palette ? bitmap->palette : black, 768))
            return false;
    }
    return true;
}

// The record starts zeroed, so Release can be run on it whatever point a load reaches.
tBitmap* NewRecord()
{
    auto* bitmap = static_cast<tBitmap*>(Alloc(sizeof(tBitmap)));
    if (bitmap) std::memset(bitmap, 0, sizeof *bitmap);
    return bitmap;
}
} // namespace

// Returns a record that the caller frees with stdBitmap_Free, or null.
tBitmap* stdBitmap_Load(const char* path, int surface, int videoMemory)
{
    if (!path) return nullptr;
    tBitmap* bitmap = NewRecord();
    if (!bitmap)
    {
        STD_REPORT(printError, "Error: Unable to allocate memory for bitmap '%s'\n", path);
        return nullptr;
    }
    if (!stdBitmap_LoadInto(path, bitmap, surface, videoMemory))
    {
        // LoadInto has already released the contents, so only the record itself is left to free.
        Free(bitmap);
        return nullptr;
    }
    return bitmap;
}

// Fills a record owned by the caller. Its old contents are overwritten, not freed, so a record
// still holding frames must go through stdBitmap_FreeContents first. After a failed open or read
// the record is all zero.
int stdBitmap_LoadInto(const char* path, tBitmap* bitmap, int surface, int videoMemory)
{
    if (!path || !bitmap) return 0;
    // Needed before anything can fail: ReadBitmap may return before it clears the record itself,
    // and Release would then free stray pointers.
    std::memset(bitmap, 0, sizeof *bitmap);
    const stdFile_t file = stdCore_host->fileOpen(path, "rb");
    if (!file)
    {
        STD_REPORT(printError, "Error: Invalid load filename '%s'.\n", path);
        return 0;
    }
    SetName(bitmap, path);
    const bool ok = ReadBitmap(file, bitmap, surface, videoMemory);
    stdCore_host->fileClose(file);
    if (!ok)
    {
        Release(bitmap);
        return 0;
    }
    return 1;
}

// Reads from the current position and leaves the file open, just past the bitmap on success, so
// bitmaps stored one after another can be read in turn. The name stays empty because no path is
// known.
tBitmap* stdBitmap_LoadFromFile(stdFile_t file, int surface, int videoMemory)
{
    if (!file) return nullptr;
    tBitmap* bitmap = NewRecord();
    if (!bitmap)
    {
        STD_REPORT(printError, "Error: Unable to allocate memory for bitmap.\n");
        return nullptr;
    }
    if (!ReadBitmap(file, bitmap, surface, videoMemory))
    {
        Release(bitmap);
        Free(bitmap);
        return nullptr;
    }
    return bitmap;
}

// For records that live inside something else: the contents go and the cleared record can be
// filled again.
void stdBitmap_FreeContents(tBitmap* bitmap)
{
    if (!bitmap) return;
    Release(bitmap);
    if (stdCore_host->printDebug) stdCore_host->printDebug("Bitmap elements successfully freed.\n");
}

// Only for records allocated by this code, such as those from stdBitmap_Load or stdBitmap_New,
// since the record itself goes back to the host.
void stdBitmap_Free(tBitmap* bitmap)
{
    if (!bitmap) return;
    stdBitmap_FreeContents(bitmap);
    Free(bitmap);
    if (stdCore_host->printDebug) stdCore_host->printDebug("Bitmap successfully freed.\n");
}

int stdBitmap_WriteToFile(stdFile_t file, tBitmap* bitmap)
{
    if (!file) return 0;
    return WriteBitmap(file, bitmap) ? 1 : 0;
}

// The file is created or emptied before the bitmap is checked, so a bitmap that is refused has
// already cost the old contents. Closing is left to stdHostFile_CloseWritten, which is also given
// the outcome of the write.
int stdBitmap_Write(const char* path, tBitmap* bitmap)
{
    if (!path || !bitmap) return 0;
    const stdFile_t file = stdCore_host->fileOpen(path, "wb+");
    if (!file)
    {
        STD_REPORT(printError, "Error: Invalid write filename '%s'.\n", path);
        return 0;
    }
    return stdHostFile_CloseWritten(file, path, WriteBitmap(file, bitmap));
}

// Converts the frames, the key and the recorded format together. Equal formats, and any two
// indexed ones, count as success with nothing changed. Unsupported depths are refused before a
// frame is touched, so a 0 leaves the bitmap as it was.
int stdBitmap_ConvertFormat(const tColorFormat* format, tBitmap* bitmap)
{
    if (!format || !bitmap) return 0;
    const tColorFormat old = bitmap->colorFormat;
    if (stdColor_FormatsEqual(&old, format) ||
        (old.colorMode == STDCOLOR_INDEXED && format->colorMode == STDCOLOR_INDEXED))
        return 1;
    if (!stdColor_IsSupportedDepth(old.bitsPerPixel) || !stdColor_IsSupportedDepth(format->bitsPerPixel))
    {
        STD_REPORT(printError, "Error: Cannot convert a bitmap from %d to %d bits per pixel.\n",
                   old.bitsPerPixel, format->bitsPerPixel);
        return 0;
    }
    // The key is a pixel value in the old format and has to be translated with the frames, or it
    // would no longer match their transparent pixels.
    const int32_t key =
        static_cast<int32_t>(stdColor_ConvertPixel(format, static_cast<uint32_t>(bitmap->colorKey), &old));
    for (int32_t i = 0; i < bitmap->numFrames; ++i)
    {
        if (!bitmap->frames[i]) continue;
        tVBuffer* converted = stdDisplay_VBufferConvert(format, bitmap->frames[i]);
        // Only memory can run out here: the depths were checked above. Half a bitmap in the old
        // format would be drawn as garbage, so this stops the program as every other lost allocation
        // of the display does.
        if (!converted)
            stdCore_host->assertFail("Unable to convert a bitmap frame to the display's pixel format.",
                                     __FILE__, __LINE__);
        // The conversion frees the old frame, so the slot must take the new one at once.
        bitmap->frames[i] = converted;
        if (bitmap->flags & STDBITMAP_FLAG_COLORKEY) stdDisplay_VBufferSetColorKey(converted, key);
    }
    bitmap->colorKey = key;
    bitmap->colorFormat = *format;
    return 1;
}

// Works in place and returns the same pointer; null or a bitmap of another depth comes back
// unchanged.
tBitmap* stdBitmap_Convert24To16(tBitmap* bitmap)
{
    if (!bitmap || bitmap->colorFormat.bitsPerPixel != 24) return bitmap;
    tColorFormat rgb555;
    // Five bits each for red, green and blue; the three masks together cover 0x7FFF and leave the
    // top bit unused.
    stdColor_FormatFromMasks(&rgb555, 16, 0x7C00, 0x03E0, 0x001F, 0);
    // Each frame is read through its own format, by the one 24-bit rule of the colour converters, so
    // a frame from a .bmp file (blue, green, red) and one in any other layout both keep their colours.
    for (int32_t i = 0; i < bitmap->numFrames; ++i)
    {
        tVBuffer* old = bitmap->frames[i];
        if (!old || old->format.colorFormat.bitsPerPixel != 24) continue;
        tVBuffer* frame = stdDisplay_VBufferConvert(&rgb555, old); // frees the old frame
        if (!frame)
            stdCore_host->assertFail("Unable to allocate a new frame when converting image from 24 to 16bpp.",
                                     __FILE__, __LINE__);
        bitmap->frames[i] = frame;
    }
    // The key is a pixel like the others: left in 24 bits it would match nothing in the new frames.
    const tColorFormat old = bitmap->colorFormat;
    bitmap->colorKey =
        static_cast<int32_t>(stdColor_ConvertPixel(&rgb555, static_cast<uint32_t>(bitmap->colorKey), &old));
    // A second pass, because the frames were replaced before the key was converted.
    for (int32_t i = 0; i < bitmap->numFrames; ++i)
        if (bitmap->frames[i] && (bitmap->flags & STDBITMAP_FLAG_COLORKEY))
            stdDisplay_VBufferSetColorKey(bitmap->frames[i], bitmap->colorKey);
    bitmap->colorFormat = rgb555;
    return bitmap;
}

// Copies the buffer into a new one-frame bitmap; the source keeps its own pixels and palette.
// Returns null on failure, with everything made so far freed.
tBitmap* stdBitmap_FromVBuffer(tVBuffer* buffer, int surface, int videoMemory)
{
    if (!buffer) return nullptr;
    const tColorFormat& color = buffer->format.colorFormat;
    uint8_t* palette = nullptr;
    if (buffer->palette)
    {
        // The bitmap frees its palette on release, so it needs its own copy and cannot borrow the
        // buffer's.
        palette = static_cast<uint8_t*>(Alloc(768));
        if (!palette) return nullptr;
        std::memcpy(palette, buffer->palette, 768);
    }
    // From here the palette belongs to the bitmap. stdBitmap_New frees it on failure too, so the
    // early return below leaks nothing.
    tBitmap* bitmap = stdBitmap_New(1, palette, 0, palette ? STDBITMAP_FLAG_PALETTE : 0, &color);
    if (!bitmap) return nullptr;
    tVideoFormat format{};
    format.width = buffer->format.width;
    format.height = buffer->format.height;
    format.colorFormat = color;
    tVBuffer* frame = stdDisplay_VBufferNew(&format, surface, videoMemory, palette);
    // The source is locked only if the frame was made, so neither way into this branch leaves a
    // lock to undo. The frame is not yet in the bitmap and has to be freed separately.
    if (!frame || !stdDisplay_VBufferLock(buffer))
    {
        stdDisplay_VBufferFree(frame);
        stdBitmap_Free(bitmap);
        return nullptr;
    }
    if (!stdDisplay_VBufferLock(frame))
    {
        stdDisplay_VBufferUnlock(buffer);
        stdDisplay_VBufferFree(frame);
        stdBitmap_Free(bitmap);
        return nullptr;
    }
    const size_t rowBytes = static_cast<size_t>(format.width) * BytesPerPixel(color);
    // The two buffers may have different row strides, so the copy goes row by row.
    for (int32_t y = 0; y < format.height; ++y)
        std::memcpy(frame->pixels + static_cast<ptrdiff_t>(y) * frame->format.bytesPerRow,
                    buffer->pixels + static_cast<ptrdiff_t>(y) * buffer->format.bytesPerRow, rowBytes);
    stdDisplay_VBufferUnlock(frame);
    stdDisplay_VBufferUnlock(buffer);
    frame->colorKey = buffer->colorKey;
    bitmap->colorKey = buffer->colorKey;
    // Attached last: until now the error paths freed the frame themselves, and from here
    // stdBitmap_Free does.
    bitmap->frames[0] = frame;
    return bitmap;
}

// Takes over the palette whether it succeeds or not: on failure it is freed here, and the caller
// must not free it again. It has to come from the host's allocator. The record is cleared without
// freeing old contents. Zero frames are allowed and leave the array null; the slots otherwise
// start null, to be filled by stdBitmap_SetFrame. A null format leaves the colour format zero.
int stdBitmap_Init(tBitmap* bitmap, int frameCount, uint8_t* palette, int type, int flags,
                   const tColorFormat* format)
{
    if (!bitmap || frameCount < 0 || frameCount > STDBITMAP_MAX_FRAMES)
    {
        Free(palette);
        return 0;
    }
    std::memset(bitmap, 0, sizeof *bitmap);
    if (frameCount > 0)
    {
        bitmap->frames = static_cast<tVBuffer**>(Alloc(sizeof(tVBuffer*) * static_cast<size_t>(frameCount)));
        if (!bitmap->frames)
        {
            Free(palette);
            return 0;
        }
        std::memset(bitmap->frames, 0, sizeof(tVBuffer*) * static_cast<size_t>(frameCount));
    }
    bitmap->numFrames = frameCount;
    bitmap->palette = palette;
    bitmap->type = type;
    bitmap->flags = flags;
    if (format) bitmap->colorFormat = *format;
    return 1;
}

tBitmap* stdBitmap_New(int frameCount, uint8_t* palette, int type, int flags, const tColorFormat* format)
{
    tBitmap* bitmap = NewRecord();
    if (!bitmap)
    {
        Free(palette);
        return nullptr;
    }
    if (!stdBitmap_Init(bitmap, frameCount, palette, type, flags, format))
    {
        // stdBitmap_Init has already freed the palette, so only the record remains.
        Free(bitmap);
        return nullptr;
    }
    return bitmap;
}

// On success the bitmap owns the frame and the one it replaces is freed; on 0 the caller still
// owns it. A null frame empties the slot. The frame's format is not compared with the bitmap's
// here, but WriteBitmap later refuses one of a different depth.
int stdBitmap_SetFrame(tBitmap* bitmap, int index, tVBuffer* frame)
{
    if (!bitmap || index < 0 || index >= bitmap->numFrames || !bitmap->frames) return 0;
    // Setting the frame that is already there must not free it, or the slot would keep a dead
    // pointer.
    if (bitmap->frames[index] != frame) stdDisplay_VBufferFree(bitmap->frames[index]);
    bitmap->frames[index] = frame;
    return 1;
}
