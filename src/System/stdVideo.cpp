/*
 * Plays and writes videos of 8-bit paletted pictures with sound, kept whole in memory. Opening
 * checks the header, the frame table and the layout of every frame, then joins the sound of all
 * frames into one device buffer. Playback repeats three steps: wait until the current frame is
 * due, decode it into the video's own picture, move to the next. Coded pictures build on the one
 * before, so a frame passed over without decoding can spoil those after it. The writing half
 * compares each picture with the one before and lays out the same bytes that the reading half
 * checks.
 */
#include "stdVideo.h"

#include "stdBytes.h"
#include "stdCore.h"
#include "stdHostFile.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
constexpr int OPS_SHORT_LIMIT = 63;            // counts 1..63 fit in the operation byte
constexpr uint32_t OPS_MAX_COUNT = 64 + 65535; // the longest count of one operation
constexpr uint8_t OP_SKIP = 0x00;
constexpr uint8_t OP_LITERAL = 0x40;
constexpr uint8_t OP_RUN = 0x80;
// The fixed part of a frame: flags, subtitle, sound byte count, picture coding.
constexpr uint32_t FRAME_MIN_SIZE = 13;

// Blocks come from the host's allocator and have to go back through Free, not through delete or
// the C library.
void* Alloc(size_t size)
{
    return stdCore_host->alloc(size);
}

// Null is accepted, so a failure path can release a group of blocks of which only some were
// obtained.
void Free(void* block)
{
    if (block) stdCore_host->free(block);
}

// A frame's parts, pointing into the file.
struct tFrameParts
{
    uint32_t flags;
    uint32_t subtitle;
    // Null when the frame carries no palette. This and the other pointers borrow from tVideo::data
    // and end with it.
    const uint8_t* palette;
    // Set even when soundBytes is 0, so test the count and not the pointer.
    const uint8_t* sound;
    uint32_t soundBytes;
    uint8_t coding;
    const uint8_t* picture;
    // The file stores no length for the picture: this is whatever the frame has left after the
    // coding byte.
    uint32_t pictureBytes;
};

// One byte a pixel, so this is also the picture's size in bytes: at most 640 x 480 = 307200 once
// the header has been checked.
size_t PicturePixels(const tVideoInfo& info)
{
    return static_cast<size_t>(info.width) * static_cast<size_t>(info.height);
}

// Bytes of one sample over all channels: 2 channels of 16 bits give 2 * 16 / 8 = 4. It can be 0 in
// a video without sound, so callers test soundRate before they divide by it.
uint32_t SampleBytes(const tVideoInfo& info)
{
    return static_cast<uint32_t>(info.soundChannels * info.soundBits / 8);
}

// Takes the 32 header bytes in file order and leaves the reader at the frame table, where
// OpenBytes goes on. The fields are filled in before they are checked, so info counts only when
// the result is true.
bool ReadHeader(tByteReader* r, tVideoInfo* info)
{
    const uint32_t magic = stdBytes_ReadU32(r);
    const uint16_t version = stdBytes_ReadU16(r);
    // Read only to get past it; its value is not checked.
    stdBytes_ReadU16(r);
    info->width = stdBytes_ReadU16(r);
    info->height = stdBytes_ReadU16(r);
    info->frameCount = stdBytes_ReadU32(r);
    info->periodUs = stdBytes_ReadU32(r);
    info->soundRate = stdBytes_ReadU32(r);
    info->soundChannels = stdBytes_ReadU8(r);
    info->soundBits = stdBytes_ReadU8(r);
    stdBytes_Skip(r, 6);
    // The reads above go untested one by one; this check answers for them before a field is used.
    if (!stdBytes_ReaderOk(r) || magic != STDVIDEO_MAGIC)
    {
        STD_REPORT(printError, "Not a video file.\n");
        return false;
    }
    if (version != STDVIDEO_VERSION)
    {
        STD_REPORT(printError, "Video version %d is not %d.\n", version, STDVIDEO_VERSION);
        return false;
    }
    if (info->width < 1 || info->width > STDVIDEO_MAX_WIDTH || info->height < 1 || info->height > STDVIDEO_MAX_HEIGHT)
    {
        STD_REPORT(printError, "Video size %d x %d is outside 1 x 1 .. %d x %d.\n", info->width, info->height,
                   STDVIDEO_MAX_WIDTH, STDVIDEO_MAX_HEIGHT);
        return false;
    }
    // At least one frame must exist, because opening enters frame 0 without asking.
    if (info->frameCount < 1 || info->frameCount > STDVIDEO_MAX_FRAMES)
    {
        STD_REPORT(printError, "Video frame count %u is outside 1 .. %u.\n", info->frameCount, STDVIDEO_MAX_FRAMES);
        return false;
    }
    if (info->periodUs < STDVIDEO_MIN_PERIOD_US || info->periodUs > STDVIDEO_MAX_PERIOD_US)
    {
        STD_REPORT(printError, "Video frame period %u us is outside %u .. %u.\n", info->periodUs,
                   STDVIDEO_MIN_PERIOD_US, STDVIDEO_MAX_PERIOD_US);
        return false;
    }
    // Channels and bits matter only when there is a rate: a file with rate 0 passes whatever these
    // two fields hold.
    const bool soundFormat = (info->soundChannels == 1 || info->soundChannels == 2) &&
                             (info->soundBits == 8 || info->soundBits == 16) &&
                             info->soundRate >= STDVIDEO_MIN_RATE && info->soundRate <= STDVIDEO_MAX_RATE;
    if (info->soundRate != 0 && !soundFormat)
    {
        STD_REPORT(printError, "Video sound of %u Hz, %d channels, %d bits cannot be played.\n", info->soundRate,
                   info->soundChannels, info->soundBits);
        return false;
    }
    return true;
}

// Reads a frame's fixed fields and finds its parts; false when they do not fit the frame or break
// the header's promises.
bool ParseFrame(const uint8_t* data, const tVideoInfo& info, const tVideoFrameEntry& entry, tFrameParts* out)
{
    // The reader covers this frame's bytes alone, so no count inside it can reach into a
    // neighbour. The caller must already have checked that the entry lies inside the file.
    tByteReader r = stdBytes_Reader(data + entry.offset, entry.size);
    tFrameParts parts{};
    parts.flags = stdBytes_ReadU32(&r);
    parts.subtitle = stdBytes_ReadU32(&r);
    // One unknown flag bit is enough to refuse the frame: 0x1 passes, 0x3 does not.
    if (parts.flags & ~STDVIDEO_FRAME_PALETTE) return false;
    if (parts.flags & STDVIDEO_FRAME_PALETTE)
    {
        // The pointer is taken before the skip, and the skip then proves that the 768 bytes are
        // there.
        parts.palette = r.data + r.pos;
        if (!stdBytes_Skip(&r, 768)) return false;
    }
    parts.soundBytes = stdBytes_ReadU32(&r);
    if (!stdBytes_ReaderOk(&r) || parts.soundBytes > stdBytes_Remaining(&r)) return false;
    // Sound must be whole samples: in 16-bit stereo 1000 bytes pass and 1002 do not, as 1002 % 4
    // is 2. The rate is tested first because without sound the divisor may be 0.
    if (parts.soundBytes && (info.soundRate == 0 || parts.soundBytes % SampleBytes(info) != 0)) return false;
    parts.sound = r.data + r.pos;
    stdBytes_Skip(&r, parts.soundBytes);
    parts.coding = stdBytes_ReadU8(&r);
    if (!stdBytes_ReaderOk(&r)) return false;
    parts.picture = r.data + r.pos;
    parts.pictureBytes = static_cast<uint32_t>(stdBytes_Remaining(&r));
    switch (parts.coding)
    {
    case STDVIDEO_PICTURE_SAME:
        if (parts.pictureBytes != 0) return false;
        break;
    case STDVIDEO_PICTURE_RAW:
        // The exact size is what lets stdVideo_DoFrame copy a raw picture without another test.
        if (parts.pictureBytes != PicturePixels(info)) return false;
        break;
    case STDVIDEO_PICTURE_OPS:
        break; // checked operation by operation when decoded
    default:
        return false;
    }
    *out = parts;
    return true;
}

// Applies an operation list to the picture; false at the first operation that would leave the
// picture or read past the list (what was applied before it stays).
bool ApplyOps(uint8_t* picture, size_t pixels, const uint8_t* ops, size_t size)
{
    tByteReader r = stdBytes_Reader(ops, size);
    // Stays at or below pixels, because each count is checked before it is added; pixels - at
    // therefore cannot wrap.
    size_t at = 0;
    while (stdBytes_Remaining(&r) > 0)
    {
        const uint8_t op = stdBytes_ReadU8(&r);
        // The byte 0x45 is a literal of 5 + 1 = 6 pixels. The byte 0xBF has all six low bits set,
        // so a 16-bit word follows: with the word 10 it is a run of 64 + 10 = 74.
        size_t count = (op & OPS_SHORT_LIMIT) + 1u;
        if ((op & OPS_SHORT_LIMIT) == OPS_SHORT_LIMIT) count = 64u + stdBytes_ReadU16(&r);
        // Tested ahead of the switch so that it holds for all kinds: a skip past the end is
        // refused as well, which keeps the next operation inside the picture.
        if (!stdBytes_ReaderOk(&r) || count > pixels - at) return false;
        switch (op & 0xC0)
        {
        case OP_SKIP:
            break;
        case OP_LITERAL:
            if (!stdBytes_ReadBytes(&r, picture + at, count)) return false;
            break;
        case OP_RUN:
        {
            const uint8_t value = stdBytes_ReadU8(&r);
            if (!stdBytes_ReaderOk(&r)) return false;
            std::memset(picture + at, value, count);
            break;
        }
        default:
            return false;
        }
        at += count;
    }
    return true;
}

// The frame's palette and subtitle become the current ones.
void EnterFrame(tVideo* video)
{
    tFrameParts parts{};
    // Every frame was parsed once at open; this cannot fail for a video that opened.
    if (!ParseFrame(video->data, video->info, video->frames[video->currentFrame], &parts)) return;
    // A frame without a palette clears the flag but leaves the bytes of the last palette in place.
    video->newPalette = parts.palette ? 1 : 0;
    if (parts.palette) std::memcpy(video->palette, parts.palette, 768);
    video->subtitle = parts.subtitle;
}

// Sound of every frame, one after the other, in one buffer the device plays from the first frame on.
void MakeSound(tVideo* video, uint64_t total)
{
    // Having no sound is not an error here: on each early return video->sound stays null and the
    // pictures play in silence.
    if (!video->info.soundRate || total == 0 || !stdSound_IsStarted()) return;
    tSoundBuffer* buffer = stdSound_BufferCreate(video->info.soundChannels == 2, static_cast<int>(video->info.soundRate),
                                                 video->info.soundBits, static_cast<uint32_t>(total));
    if (!buffer) return;
    auto* samples = static_cast<uint8_t*>(stdSound_BufferLock(buffer, static_cast<uint32_t>(total)));
    if (!samples)
    {
        stdSound_BufferRelease(buffer);
        return;
    }
    // Moves on by each frame's byte count. The total is the sum of the same counts from OpenBytes,
    // so the copies fill the buffer exactly.
    uint8_t* at = samples;
    for (uint32_t i = 0; i < video->info.frameCount; ++i)
    {
        tFrameParts parts{};
        ParseFrame(video->data, video->info, video->frames[i], &parts);
        if (parts.soundBytes) std::memcpy(at, parts.sound, parts.soundBytes);
        at += parts.soundBytes;
    }
    stdSound_BufferUnlock(buffer, samples, static_cast<uint32_t>(total));
    // The video gets the buffer only once it is filled and unlocked.
    video->sound = buffer;
}

// Takes the file's bytes (a host block) whatever happens.
tVideo* OpenBytes(uint8_t* data, size_t size)
{
    tByteReader r = stdBytes_Reader(data, size);
    tVideoInfo info{};
    if (!ReadHeader(&r, &info))
    {
        Free(data);
        return nullptr;
    }
    // The frame table must fit in the file before it is believed.
    if (info.frameCount > stdBytes_Remaining(&r) / 8)
    {
        STD_REPORT(printError, "Video frame table of %u frames runs past the end of the file.\n", info.frameCount);
        Free(data);
        return nullptr;
    }
    // Until the video's fields are set, a failure has to free each block and the file's bytes by
    // hand.
    auto* video = static_cast<tVideo*>(Alloc(sizeof(tVideo)));
    auto* frames = static_cast<tVideoFrameEntry*>(Alloc(sizeof(tVideoFrameEntry) * info.frameCount));
    auto* picture = static_cast<uint8_t*>(Alloc(PicturePixels(info)));
    if (!video || !frames || !picture)
    {
        Free(video);
        Free(frames);
        Free(picture);
        Free(data);
        STD_REPORT(printError, "Out of memory for a video.\n");
        return nullptr;
    }
    *video = tVideo{};
    // From here the video owns the bytes, the table and the picture, so later failures go through
    // stdVideo_Close. The pointers must be set before the first of those exits.
    video->info = info;
    video->data = data;
    video->size = size;
    video->frames = frames;
    video->picture = picture;
    video->soundOn = 1;
    // The first frame's operations work on colour 0, and the encoder starts from the same zeros; a
    // different fill would show through wherever the first frame skips pixels.
    std::memset(picture, 0, PicturePixels(info));

    // No frame may begin inside the header or the table: with 10 frames the first possible offset
    // is 32 + 10 * 8 = 112.
    const size_t tableEnd = STDVIDEO_HEADER_SIZE + static_cast<size_t>(info.frameCount) * 8;
    uint64_t soundTotal = 0;
    for (uint32_t i = 0; i < info.frameCount; ++i)
    {
        frames[i].offset = stdBytes_ReadU32(&r);
        frames[i].size = stdBytes_ReadU32(&r);
        tFrameParts parts{};
        // The sum is made in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32
        // bits and look as if it were inside the file.
        const bool inside = frames[i].offset >= tableEnd && frames[i].size >= FRAME_MIN_SIZE &&
                            static_cast<uint64_t>(frames[i].offset) + frames[i].size <= size;
        // The order matters: ParseFrame may look at the bytes only after the entry is known to lie
        // inside the file.
        if (!inside || !ParseFrame(data, info, frames[i], &parts))
        {
            STD_REPORT(printError, "Video frame %u is damaged.\n", i);
            stdVideo_Close(video);
            return nullptr;
        }
        // Before the overlap test below, 65536 entries could each claim most of the same file, so
        // the sum needs 64 bits.
        soundTotal += parts.soundBytes;
    }
    // Each frame owns its bytes: entries that share or overlap a record would count its sound again
    // and again, past what the file holds, into the one sound buffer.
    std::vector<std::pair<uint32_t, uint32_t>> spans(info.frameCount);
    for (uint32_t i = 0; i < info.frameCount; ++i)
        spans[i] = {frames[i].offset, frames[i].size};
    // Sorting by offset means only neighbours need comparing. A copy is sorted because the table
    // itself must stay in playing order.
    std::sort(spans.begin(), spans.end());
    // A frame at 112 of 20 bytes ends at 132, so one starting at 130 overlaps it and one starting
    // at 132 does not. Gaps between frames are allowed.
    for (uint32_t i = 1; i < info.frameCount; ++i)
        if (static_cast<uint64_t>(spans[i - 1].first) + spans[i - 1].second > spans[i].first)
        {
            STD_REPORT(printError, "Video frames overlap at offset %u.\n", spans[i].first);
            stdVideo_Close(video);
            return nullptr;
        }
    // The size is at most STDVIDEO_MAX_FILE_SIZE, so passing this test also makes the 32-bit casts
    // of the total in MakeSound exact.
    if (soundTotal > size)
    {
        STD_REPORT(printError, "Video sound of %llu bytes is larger than the file.\n",
                   static_cast<unsigned long long>(soundTotal));
        stdVideo_Close(video);
        return nullptr;
    }
    // Gives the player the palette and subtitle of frame 0 before anything is decoded.
    EnterFrame(video);
    MakeSound(video, soundTotal);
    return video;
}
} // namespace

tVideo* stdVideo_Open(const char* path)
{
    const stdFile_t file = path ? stdCore_host->fileOpen(path, "rb") : 0;
    if (!file)
    {
        STD_REPORT(printError, "Cannot open video '%s'.\n", path ? path : "");
        return nullptr;
    }
    // Read to the end in growing steps: the size the file slots report is not trusted, and an archive
    // member may not report one.
    size_t capacity = 1 << 16, size = 0;
    auto* data = static_cast<uint8_t*>(Alloc(capacity));
    while (data)
    {
        // The room left is never 0 here, because the block is doubled as soon as it is full; a
        // read of no bytes would be taken for the end of the file.
        const size_t got = stdCore_host->fileRead(file, data + size, capacity - size);
        size += got;
        if (got == 0 || size > STDVIDEO_MAX_FILE_SIZE) break;
        if (size == capacity)
        {
            capacity *= 2;
            auto* grown = static_cast<uint8_t*>(stdCore_host->realloc(data, capacity));
            // A failed realloc leaves the old block alive, so it is freed here; the null then ends
            // the loop.
            if (!grown) Free(data);
            data = grown;
        }
    }
    stdCore_host->fileClose(file);
    // A failed allocation ends here too, under the same message as a file over the limit.
    if (!data || size > STDVIDEO_MAX_FILE_SIZE)
    {
        STD_REPORT(printError, "Video '%s' is too large to play.\n", path);
        Free(data);
        return nullptr;
    }
    return OpenBytes(data, size);
}

// The bytes are copied because the video keeps them and frees them with Free; the caller's block
// may go as soon as this returns. A null or oversized input is refused without a report.
tVideo* stdVideo_OpenMemory(const void* bytes, size_t size)
{
    if (!bytes || size > STDVIDEO_MAX_FILE_SIZE) return nullptr;
    // An empty input still gets a block of one byte, and OpenBytes then refuses it for its missing
    // header.
    auto* data = static_cast<uint8_t*>(Alloc(size ? size : 1));
    if (!data) return nullptr;
    if (size) std::memcpy(data, bytes, size);
    return OpenBytes(data, size);
}

// Also clears up after an open that failed part way, when sound is still null. The video's own
// block goes last because the other calls read their pointers from it.
void stdVideo_Close(tVideo* video)
{
    if (!video) return;
    if (video->sound)
    {
        stdSound_BufferStop(video->sound);
        stdSound_BufferRelease(video->sound);
    }
    Free(video->frames);
    Free(video->picture);
    Free(video->data);
    Free(video);
}

int stdVideo_Wait(tVideo* video)
{
    if (!video) return 0;
    const uint32_t now = stdCore_host->getTimeMs();
    // The first call makes the current frame due at this moment, and later frames are counted from
    // it.
    if (!video->timing)
    {
        video->timing = 1;
        video->baseMs = now;
        video->baseFrame = video->currentFrame;
        return 0;
    }
    // Counted from the base frame instead of adding rounded periods, so rounding does not build
    // up: with 66667 us the third frame is due at 200 ms, where three periods cut to 66 ms would
    // give 198.
    const uint64_t dueMs = static_cast<uint64_t>(video->currentFrame - video->baseFrame) * video->info.periodUs / 1000;
    // The unsigned 32-bit difference stays right when the millisecond counter wraps: from
    // 0xFFFFFFF0 to 0x10 is 32 ms.
    return static_cast<uint64_t>(now - video->baseMs) < dueMs ? 1 : 0;
}

// Only reads the clock that stdVideo_Wait started: with a frame due at 200 ms and 180 ms gone it
// gives 20.
uint32_t stdVideo_MsToFrame(const tVideo* video)
{
    if (!video || !video->timing) return 0;
    const uint64_t dueMs = static_cast<uint64_t>(video->currentFrame - video->baseFrame) * video->info.periodUs / 1000;
    const uint64_t elapsed = stdCore_host->getTimeMs() - video->baseMs;
    return elapsed < dueMs ? static_cast<uint32_t>(std::min<uint64_t>(dueMs - elapsed, UINT32_MAX)) : 0;
}

void stdVideo_ToBuffer(tVideo* video, int x, int y, int pitch, int width, int height, uint8_t* pixels)
{
    if (!video) return;
    // A description that fails this test is stored as no destination, so stdVideo_DoFrame decodes
    // without copying. The pixels are borrowed and must stay valid until another call replaces
    // them.
    const bool usable = pixels && width > 0 && height > 0 && pitch >= width;
    video->destination = usable ? pixels : nullptr;
    video->destX = x;
    video->destY = y;
    video->destPitch = pitch;
    video->destWidth = usable ? width : 0;
    video->destHeight = usable ? height : 0;
}

int stdVideo_DoFrame(tVideo* video)
{
    if (!video) return 0;
    tFrameParts parts{};
    if (!ParseFrame(video->data, video->info, video->frames[video->currentFrame], &parts)) return 0;
    const size_t pixels = PicturePixels(video->info);
    // ParseFrame has already matched the raw size to the picture. An unchanged picture takes
    // neither branch but is still copied to the destination below.
    if (parts.coding == STDVIDEO_PICTURE_RAW)
        std::memcpy(video->picture, parts.picture, pixels);
    else if (parts.coding == STDVIDEO_PICTURE_OPS && !ApplyOps(video->picture, pixels, parts.picture, parts.pictureBytes))
        return 0;

    // The part of the picture inside the destination.
    if (video->destination)
    {
        // These are bounds in the picture's own columns and rows. A picture 320 wide at x = -10 in
        // a destination 200 wide gives x0 = 10 and x1 = 210: 200 pixels that land in columns 0 to
        // 199.
        const int64_t x0 = std::max<int64_t>(0, -static_cast<int64_t>(video->destX));
        const int64_t y0 = std::max<int64_t>(0, -static_cast<int64_t>(video->destY));
        const int64_t x1 = std::min<int64_t>(video->info.width, static_cast<int64_t>(video->destWidth) - video->destX);
        const int64_t y1 = std::min<int64_t>(video->info.height, static_cast<int64_t>(video->destHeight) - video->destY);
        // Testing x0 < x1 keeps a picture wholly to one side from turning a negative width into a
        // huge copy size.
        for (int64_t row = y0; row < y1 && x0 < x1; ++row)
            std::memcpy(video->destination + (video->destY + row) * video->destPitch + video->destX + x0,
                        video->picture + row * video->info.width + x0, static_cast<size_t>(x1 - x0));
    }
    // Runs after the decode, so a damaged first frame starts no sound. If the sound is off at that
    // time, the first frame decoded after it is turned on starts it.
    if (video->sound && video->soundOn && !video->soundStarted)
    {
        stdSound_BufferPlay(video->sound, 0);
        video->soundStarted = 1;
    }
    return 1;
}

void stdVideo_NextFrame(tVideo* video)
{
    // The caller is not told that the end was reached: currentFrame simply stops at frameCount -
    // 1.
    if (!video || video->currentFrame + 1 >= video->info.frameCount) return;
    ++video->currentFrame;
    EnterFrame(video);
    if (!video->timing) return;
    const uint32_t now = stdCore_host->getTimeMs();
    const uint64_t dueMs = static_cast<uint64_t>(video->currentFrame - video->baseFrame) * video->info.periodUs / 1000;
    const uint64_t elapsed = now - video->baseMs;
    // With a period of 100 ms and the new frame due at 300, arriving at 390 keeps the clock and
    // the frame is due at once. Arriving at 450 is past 400, so the clock restarts and the frame
    // is due 100 ms from now.
    if (elapsed > dueMs + video->info.periodUs / 1000)
    {
        // The frame before was shown now: this one follows it a period later.
        video->baseMs = now;
        // Cannot wrap: currentFrame was raised above, so it is at least 1.
        video->baseFrame = video->currentFrame - 1;
    }
}

void stdVideo_SoundOnOff(tVideo* video, int on)
{
    if (!video) return;
    video->soundOn = on ? 1 : 0;
    // Before the sound has started only the choice is recorded, and stdVideo_DoFrame acts on it.
    if (!video->sound || !video->soundStarted) return;
    if (on)
        stdSound_BufferPlay(video->sound, 0);
    else
        stdSound_BufferPause(video->sound);
}

// Parses the frame afresh from the file's bytes and leaves playback alone, so frames can be asked
// for in any order.
int stdVideo_GetFrameInfo(const tVideo* video, uint32_t frame, tVideoFrameInfo* out)
{
    if (!video || !out || frame >= video->info.frameCount) return 0;
    tFrameParts parts{};
    if (!ParseFrame(video->data, video->info, video->frames[frame], &parts)) return 0;
    *out = {parts.flags, parts.subtitle, parts.soundBytes, parts.coding, parts.pictureBytes};
    return 1;
}

// Writing ------------------------------------------------------------------------------------------

namespace
{
// Writes what ApplyOps reads back; count must be 1 to OPS_MAX_COUNT. A skip of 63 is the byte
// 0x3E, 64 is 0x3F 0x00 0x00, and 300 is 0x3F 0xEC 0x00, since 300 - 64 = 236.
void PutOp(std::vector<uint8_t>* out, uint8_t kind, uint32_t count)
{
    if (count <= OPS_SHORT_LIMIT)
        out->push_back(static_cast<uint8_t>(kind | (count - 1)));
    else
    {
        out->push_back(static_cast<uint8_t>(kind | OPS_SHORT_LIMIT));
        out->push_back(static_cast<uint8_t>((count - 64) & 0xFF));
        out->push_back(static_cast<uint8_t>((count - 64) >> 8));
    }
}

// Gives 0 when the very first pixel differs.
size_t SameRun(const uint8_t* before, const uint8_t* after, size_t at, size_t end)
{
    size_t n = at;
    while (n < end && before[n] == after[n])
        ++n;
    return n - at;
}

// Gives at least 1, as the pixel at `at` counts itself; at must be below end.
size_t ValueRun(const uint8_t* after, size_t at, size_t end)
{
    size_t n = at + 1;
    while (n < end && after[n] == after[at])
        ++n;
    return n - at;
}
} // namespace

void stdVideo_EncodeOps(std::vector<uint8_t>* out, const uint8_t* before, const uint8_t* after, int width, int height)
{
    const size_t end = static_cast<size_t>(width) * static_cast<size_t>(height);
    // The unchanged pixels at the end need no operation: a list may stop early.
    size_t last = end;
    while (last > 0 && before[last - 1] == after[last - 1])
        --last;
    size_t at = 0;
    // From eight zeros to 1 2 0 0 0 5 5 5 the passes give a literal of 2 (0x41 1 2), a skip of 3
    // (0x02) and a run of 3 (0x82 5): 6 bytes for 8 pixels.
    while (at < last)
    {
        const size_t same = SameRun(before, after, at, last);
        // Skipping a single pixel would cost a byte, as much as the pixel costs inside a literal,
        // so a lone unchanged pixel is not worth an operation.
        if (same >= 2)
        {
            // A longer stretch is split and the next pass takes the rest: 100000 unchanged pixels
            // become 65599 and 34401.
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(same, OPS_MAX_COUNT));
            PutOp(out, OP_SKIP, n);
            at += n;
            continue;
        }
        const size_t run = ValueRun(after, at, last);
        if (run >= 3)
        {
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(run, OPS_MAX_COUNT));
            PutOp(out, OP_RUN, n);
            out->push_back(after[at]);
            at += n;
            continue;
        }
        // Literal pixels up to where a skip or a run pays.
        size_t stop = at + 1;
        // Uses the same thresholds as the two tests above, so the next pass starts right on the
        // skip or run that ended this literal. Change them together.
        while (stop < last && stop - at < OPS_MAX_COUNT && SameRun(before, after, stop, last) < 2 &&
               ValueRun(after, stop, last) < 3)
            ++stop;
        PutOp(out, OP_LITERAL, static_cast<uint32_t>(stop - at));
        out->insert(out->end(), after + at, after + stop);
        at = stop;
    }
}

int stdVideo_Encode(std::vector<uint8_t>* out, const tVideoInfo* info, const tVideoFrameIn* frames, uint32_t count)
{
    if (!out || !info || !frames || count != info->frameCount || count < 1 || count > STDVIDEO_MAX_FRAMES) return 0;
    // These limits repeat those of ReadHeader; unless both change together, files written here may
    // be refused at open.
    if (info->width < 1 || info->width > STDVIDEO_MAX_WIDTH || info->height < 1 || info->height > STDVIDEO_MAX_HEIGHT)
        return 0;
    if (info->periodUs < STDVIDEO_MIN_PERIOD_US || info->periodUs > STDVIDEO_MAX_PERIOD_US) return 0;
    const bool soundFormat = (info->soundChannels == 1 || info->soundChannels == 2) &&
                             (info->soundBits == 8 || info->soundBits == 16) && info->soundRate >= STDVIDEO_MIN_RATE &&
                             info->soundRate <= STDVIDEO_MAX_RATE;
    if (info->soundRate != 0 && !soundFormat) return 0;
    const size_t pixels = PicturePixels(*info);
    out->clear();
    tByteWriter w = stdBytes_Writer(out);
    stdBytes_WriteU32(&w, STDVIDEO_MAGIC);
    stdBytes_WriteU16(&w, STDVIDEO_VERSION);
    stdBytes_WriteU16(&w, 0);
    stdBytes_WriteU16(&w, static_cast<uint16_t>(info->width));
    stdBytes_WriteU16(&w, static_cast<uint16_t>(info->height));
    stdBytes_WriteU32(&w, count);
    stdBytes_WriteU32(&w, info->periodUs);
    stdBytes_WriteU32(&w, info->soundRate);
    stdBytes_WriteU8(&w, static_cast<uint8_t>(info->soundRate ? info->soundChannels : 0));
    stdBytes_WriteU8(&w, static_cast<uint8_t>(info->soundRate ? info->soundBits : 0));
    stdBytes_WriteZeros(&w, 6);
    // Room for the frame table, filled in frame by frame once each offset and size is known.
    stdBytes_WriteZeros(&w, static_cast<size_t>(count) * 8);

    // Stands for the picture the decoder will hold before each frame, beginning with the same
    // colour 0.
    std::vector<uint8_t> previous(pixels, 0), ops;
    for (uint32_t i = 0; i < count; ++i)
    {
        const tVideoFrameIn& f = frames[i];
        // A refusal inside this loop leaves the frames written so far in out, so the bytes count
        // only when the result is not 0.
        if (!f.picture || (f.soundBytes && (!f.sound || !info->soundRate || f.soundBytes % SampleBytes(*info))))
            return 0;
        const size_t start = stdBytes_WriterSize(&w);
        stdBytes_WriteU32(&w, f.palette ? STDVIDEO_FRAME_PALETTE : 0);
        stdBytes_WriteU32(&w, f.subtitle);
        if (f.palette) stdBytes_WriteBytes(&w, f.palette, 768);
        stdBytes_WriteU32(&w, f.soundBytes);
        stdBytes_WriteBytes(&w, f.sound, f.soundBytes);
        if (std::memcmp(previous.data(), f.picture, pixels) == 0)
            stdBytes_WriteU8(&w, STDVIDEO_PICTURE_SAME);
        else
        {
            ops.clear();
            stdVideo_EncodeOps(&ops, previous.data(), f.picture, info->width, info->height);
            // A tie goes to raw. Four pixels that all change to different values need 1 + 4 = 5
            // bytes as a literal, so they are stored raw in 4.
            const bool raw = ops.size() >= pixels;
            stdBytes_WriteU8(&w, raw ? STDVIDEO_PICTURE_RAW : STDVIDEO_PICTURE_OPS);
            stdBytes_WriteBytes(&w, raw ? f.picture : ops.data(), raw ? pixels : ops.size());
            std::memcpy(previous.data(), f.picture, pixels);
        }
        const size_t end = stdBytes_WriterSize(&w);
        // Checked after each frame, which also keeps the offsets and sizes below within 32 bits.
        if (end > STDVIDEO_MAX_FILE_SIZE) return 0;
        // Entry i lies at 32 + 8 * i: for frame 2 the offset goes to byte 48 and the size to byte
        // 52.
        stdBytes_PatchU32(&w, STDVIDEO_HEADER_SIZE + i * 8u, static_cast<uint32_t>(start));
        stdBytes_PatchU32(&w, STDVIDEO_HEADER_SIZE + i * 8u + 4, static_cast<uint32_t>(end - start));
    }
    return stdBytes_WriterOk(&w);
}

int stdVideo_Write(const char* path, const tVideoInfo* info, const tVideoFrameIn* frames, uint32_t count)
{
    std::vector<uint8_t> bytes;
    // Encoding comes before the file is opened, so a refused description leaves a file already at
    // this path untouched.
    if (!path || !stdVideo_Encode(&bytes, info, frames, count)) return 0;
    const stdFile_t file = stdCore_host->fileOpen(path, "wb");
    if (!file)
    {
        STD_REPORT(printError, "Cannot write video '%s'.\n", path);
        return 0;
    }
    const bool written = stdHostFile_WriteExact(stdCore_host, file, bytes.data(), bytes.size()) != 0;
    // Called whether or not the write succeeded, so the file is closed on both paths.
    return stdHostFile_CloseWritten(file, path, written);
}
