/*
 * Reads the first picture of a GIF file into an indexed bitmap and writes an indexed frame as a
 * GIF with one picture. Loading takes the whole file into memory, walks the blocks up to an image
 * descriptor, decodes the LZW codes and puts interlaced rows in order. Writing builds the whole
 * file in a byte vector, the codes appended behind the header, and hands it on at the end. Decoder
 * and encoder each build the same string table from the code stream, so numbering and code widths
 * must change at the same code in both.
 */
#include "stdGif.h"

#include "stdBitmap.h"
#include "stdCore.h"
#include "stdImage.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace
{
constexpr uint8_t GIF_EXTENSION = 0x21;  // '!'
constexpr uint8_t GIF_DESCRIPTOR = 0x2C; // ','
constexpr uint8_t GIF_TRAILER = 0x3B;    // ';'
constexpr uint8_t GIF_TABLE_FLAG = 0x80;
constexpr uint8_t GIF_INTERLACE_FLAG = 0x40;
constexpr int GIF_WRITE_CODE_SIZE = 8;

// Returns false so that a bool function can report and fail in one statement; LoadGif returns a
// pointer and so returns null itself after the call.
bool Damaged(const char* name, const char* what)
{
    STD_REPORT(printError, "Error: GIF file '%s' is damaged: %s.\n", name, what);
    return false;
}

char Upper(uint8_t c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
}

// A colour table of 2^(size + 1) entries into the palette; the entries past it stay as they were.
bool ReadTable(tByteReader* r, uint8_t flags, uint8_t* palette)
{
    // The low three bits give the size: 0 means 2 entries (6 bytes), 7 means 256 entries (768
    // bytes), so palette must have room for 768 bytes.
    const size_t entries = size_t{2} << (flags & 7);
    return stdBytes_ReadBytes(r, palette, entries * 3) != 0;
}

// Extension blocks are a label and sub-blocks, each led by its length: skipping by those lengths,
// and not by looking for a zero byte, steps over data that happens to hold zeros (a graphic
// control block's delay often does).
bool SkipExtension(tByteReader* r)
{
    stdBytes_ReadU8(r); // label
    for (;;)
    {
        const uint8_t length = stdBytes_ReadU8(r);
        // The reader's state is tested before the length, so data that runs out is a failure and
        // not the zero length that closes the extension.
        if (!stdBytes_ReaderOk(r)) return false;
        if (length == 0) return true;
        if (!stdBytes_Skip(r, length)) return false;
    }
}

// The LZW decoder's string table: a string is a shorter one (its prefix code) and one more byte.
struct tLzwTable
{
    std::array<uint16_t, STDGIF_MAX_CODES> prefix;
    std::array<uint8_t, STDGIF_MAX_CODES> suffix;
    std::array<uint8_t, STDGIF_MAX_CODES + 1> stack;
};

// Decodes width x height pixels in file order into `pixels`, which grows only with what the codes
// really produce, so a damaged size costs nothing before the data runs out.
bool Decode(const char* name, tByteReader* r, size_t total, std::vector<uint8_t>* pixels)
{
    const uint8_t minSize = stdBytes_ReadU8(r);
    if (!stdBytes_ReaderOk(r) || minSize < 1 || minSize > 8) return Damaged(name, "bad LZW code size");
    // With a minimum size of 8 the literals are 0 to 255, clear is 256, end is 257, the first
    // string gets 258 and codes start 9 bits wide.
    const int clear = 1 << minSize, end = clear + 1;
    auto table = std::make_unique<tLzwTable>();
    tGifCodeReader codes{};
    codes.data = r;
    codes.codeSize = minSize + 1;
    int next = clear + 2, prev = -1;
    pixels->reserve(std::min<size_t>(total, 1u << 20));

    // Reaching the pixel count ends the loop, so the end code need not follow; an end code before
    // that point is an error.
    while (pixels->size() < total)
    {
        const int code = stdGif_ReadCode(&codes);
        if (code < 0) return Damaged(name, "the pixels are cut short");
        // The old entries need not be erased: next bounds the codes accepted, so they can't be
        // reached before they are overwritten.
        if (code == clear)
        {
            codes.codeSize = minSize + 1;
            next = clear + 2;
            prev = -1;
            continue;
        }
        if (code == end) return Damaged(name, "the pixels are cut short");
        // The first code has no previous string to extend, so it must be a literal and makes no
        // entry. The starting state equals that after a clear code, so a stream without a leading
        // clear decodes too.
        if (prev < 0)
        {
            if (code > clear) return Damaged(name, "bad LZW code");
            pixels->push_back(static_cast<uint8_t>(code));
            prev = code;
            continue;
        }
        if (code > next || (code == next && next >= STDGIF_MAX_CODES)) return Damaged(name, "bad LZW code");

        // The string of the code (of the previous code when it names the entry about to be made),
        // last byte first.
        int c = code == next ? prev : code;
        int depth = 0;
        // An entry's prefix is a lower code than its own, and clear and end are never stored as
        // prefixes, so the walk falls steadily to a literal and the stack can't overflow.
        while (c > end)
        {
            table->stack[depth++] = table->suffix[c];
            c = table->prefix[c];
        }
        const uint8_t first = static_cast<uint8_t>(c);
        table->stack[depth++] = first;
        // Popping the stack turns the string round into reading order; whatever would go past the
        // picture's last pixel is dropped.
        while (depth > 0 && pixels->size() < total)
            pixels->push_back(table->stack[--depth]);
        // A code naming the entry about to be made stands for the previous string plus that
        // string's own first byte. With a minimum size of 2, the codes 4, 1, 6 clear the table,
        // give pixel 1, then give 1 1, because 6 is the next entry.
        if (code == next && pixels->size() < total) pixels->push_back(first);

        // Once the table is full, decoding goes on with the existing entries until a clear code
        // arrives.
        if (next < STDGIF_MAX_CODES)
        {
            table->prefix[next] = static_cast<uint16_t>(prev);
            table->suffix[next] = first;
            ++next;
            // The width grows as soon as the next entry needs another bit: when next becomes 512,
            // the following code is read with 10 bits. At the largest width it stays put.
            if (next == (1 << codes.codeSize) && codes.codeSize < STDGIF_MAX_CODE_BITS) ++codes.codeSize;
        }
        prev = code;
    }
    return true;
}

// Interlaced rows are stored in four passes: every 8th row from 0, every 8th from 4, every 4th from 2,
// every 2nd from 1. The rows in display order.
std::vector<uint8_t> Deinterlace(const std::vector<uint8_t>& stored, int32_t width, int32_t height)
{
    // A picture of 10 rows is stored in the order 0, 8, 4, 2, 6, 1, 3, 5, 7, 9. The counter next
    // runs on through the passes because it numbers the stored rows.
    static constexpr int32_t PASS_START[4] = {0, 4, 2, 1};
    static constexpr int32_t PASS_STEP[4] = {8, 8, 4, 2};
    std::vector<uint8_t> rows(stored.size());
    const size_t rowBytes = static_cast<size_t>(width);
    size_t next = 0;
    for (int pass = 0; pass < 4; ++pass)
        for (int32_t y = PASS_START[pass]; y < height; y += PASS_STEP[pass], ++next)
            std::memcpy(rows.data() + static_cast<size_t>(y) * rowBytes, stored.data() + next * rowBytes,
                        rowBytes);
    return rows;
}

tBitmap* LoadGif(const char* name, const std::vector<uint8_t>& data, int surface, int videoMemory)
{
    tByteReader r = stdBytes_Reader(data.data(), data.size());
    uint8_t signature[6];
    stdBytes_ReadBytes(&r, signature, sizeof signature);
    stdBytes_Skip(&r, 4); // logical screen size: the image descriptor gives the picture's
    const uint8_t screenFlags = stdBytes_ReadU8(&r);
    stdBytes_Skip(&r, 2); // background, aspect
    // One check covers the reads above, which relies on the reader remembering an earlier failure.
    // Letter case is ignored, and the three version characters are read but not compared.
    if (!stdBytes_ReaderOk(&r) || Upper(signature[0]) != 'G' || Upper(signature[1]) != 'I' ||
        Upper(signature[2]) != 'F')
    {
        STD_REPORT(printError, "Error: '%s' is not a GIF file.\n", name);
        return nullptr;
    }
    uint8_t palette[STDCOLOR_PALETTE_BYTES] = {};
    bool hasPalette = false;
    if (screenFlags & GIF_TABLE_FLAG)
    {
        if (!ReadTable(&r, screenFlags, palette))
        {
            Damaged(name, "the colour table is cut short");
            return nullptr;
        }
        hasPalette = true;
    }

    for (;;)
    {
        const uint8_t block = stdBytes_ReadU8(&r);
        if (!stdBytes_ReaderOk(&r))
        {
            Damaged(name, "no image");
            return nullptr;
        }
        if (block == GIF_DESCRIPTOR) break;
        if (block == GIF_EXTENSION && SkipExtension(&r)) continue;
        // An extension gets here only when skipping it failed, hence its message; a trailer here
        // means that the file ended before a picture.
        Damaged(name, block == GIF_TRAILER     ? "no image"
                      : block == GIF_EXTENSION ? "an extension is cut short"
                                               : "unknown block");
        return nullptr;
    }

    stdBytes_Skip(&r, 4); // the image's place on the logical screen
    const int32_t width = stdBytes_ReadU16(&r);
    const int32_t height = stdBytes_ReadU16(&r);
    const uint8_t flags = stdBytes_ReadU8(&r);
    if (!stdBytes_ReaderOk(&r) || width < 1 || height < 1)
    {
        Damaged(name, "bad image size");
        return nullptr;
    }
    if (!stdImage_CheckSize(name, width, height)) return nullptr;
    // The picture's own table is read over the global one. If it is shorter, the global entries
    // beyond it remain.
    if (flags & GIF_TABLE_FLAG)
    {
        if (!ReadTable(&r, flags, palette))
        {
            Damaged(name, "the colour table is cut short");
            return nullptr;
        }
        hasPalette = true;
    }

    const size_t total = static_cast<size_t>(width) * height;
    std::vector<uint8_t> pixels;
    if (!Decode(name, &r, total, &pixels)) return nullptr;
    if (flags & GIF_INTERLACE_FLAG) pixels = Deinterlace(pixels, width, height);

    uint8_t* owned = nullptr;
    // The palette is allocated after decoding, so the failures above have nothing to free. Without
    // a colour table the bitmap is given a null palette.
    if (hasPalette)
    {
        owned = stdImage_NewPalette();
        if (!owned) return nullptr;
        std::memcpy(owned, palette, sizeof palette);
    }
    return stdImage_NewIndexedBitmap(name, width, height, pixels.data(), static_cast<size_t>(width), owned,
                                     surface, videoMemory);
}

// The encoder of the classic compress program: strings are found by open hashing over a prime-sized
// table with a secondary probe, the table is cleared when all 4096 codes are taken.
struct tLzwEncoder
{
    std::array<int32_t, STDGIF_HASH_SIZE> hashes; // prefix code + (byte << 12), or -1 for a free slot
    // An element has meaning only where the slot of the same index in hashes is not -1.
    std::array<uint16_t, STDGIF_HASH_SIZE> codes;
    tGifCodeWriter writer;
    // next is the code the next new string will get; maxCode is the highest value next may have
    // before the codes must widen.
    int clear, end, next, maxCode;
    bool cleared;

    void Output(int code)
    {
        // The code goes out at the old width before any change. With next at 512 and maxCode at
        // 511, this code still takes 9 bits and the following one 10. A clear code likewise keeps
        // the old width, and the reset applies after it.
        stdGif_WriteCode(&writer, code);
        // The code size follows the decoder, which widens its codes once it has made the entry that
        // needs the extra bit.
        if (next > maxCode || cleared)
        {
            if (cleared)
            {
                writer.codeSize = GIF_WRITE_CODE_SIZE + 1;
                cleared = false;
            }
            else
                ++writer.codeSize;
            // At the largest width the limit is the table size itself, which next never exceeds,
            // so the codes are not widened further.
            maxCode = writer.codeSize == STDGIF_MAX_CODE_BITS ? STDGIF_MAX_CODES : (1 << writer.codeSize) - 1;
        }
        if (code == end) stdGif_FlushCodes(&writer);
    }
};

void Encode(tVBuffer* frame, std::vector<uint8_t>* out)
{
    auto e = std::make_unique<tLzwEncoder>();
    e->hashes.fill(-1);
    e->writer = {};
    e->writer.out = out;
    e->writer.codeSize = GIF_WRITE_CODE_SIZE + 1;
    e->clear = 1 << GIF_WRITE_CODE_SIZE;
    e->end = e->clear + 1;
    e->next = e->clear + 2;
    e->maxCode = (1 << e->writer.codeSize) - 1;
    e->cleared = false;
    int shift = 0;
    // The shift spreads the byte over the index. For a table of 4096 to 8191 slots the loop
    // doubles four times and shift becomes 4, so c << 4 and ent are both below 4096 and so is
    // their XOR, which keeps the first probe inside the table.
    for (int32_t f = STDGIF_HASH_SIZE; f < 65536; f *= 2)
        ++shift;
    shift = 8 - shift;

    const int32_t width = frame->format.width, height = frame->format.height;
    // The first pixel starts the first string, which is why row 0 is scanned from x = 1. Strings
    // run on across row ends.
    int ent = stdImage_Row(frame, 0)[0];
    e->Output(e->clear);
    for (int32_t y = 0; y < height; ++y)
    {
        const uint8_t* row = stdImage_Row(frame, y);
        for (int32_t x = (y == 0 ? 1 : 0); x < width; ++x)
        {
            const int c = row[x];
            // ent fits in the low 12 bits, so each pair of string and byte has its own key: byte 5
            // after code 300 gives 5 * 4096 + 300 = 20780. Keys are not negative and can't be
            // confused with the free mark.
            const int32_t key = (c << STDGIF_MAX_CODE_BITS) + ent;
            int i = (c << shift) ^ ent;
            bool found = false;
            if (e->hashes[i] == key)
                found = true;
            else if (e->hashes[i] >= 0)
            {
                // At slot 0 the formula would give the full table size, and the probe would stay
                // where it is; 1 is used instead. The search stops at the key or at a free slot,
                // and i then marks the place where the new string is stored.
                const int step = i == 0 ? 1 : STDGIF_HASH_SIZE - i;
                do
                {
                    i -= step;
                    if (i < 0) i += STDGIF_HASH_SIZE;
                    if (e->hashes[i] == key) found = true;
                } while (!found && e->hashes[i] >= 0);
            }
            // A known string is only lengthened; nothing is written until a byte comes that makes
            // it unknown.
            if (found)
            {
                ent = e->codes[i];
                continue;
            }
            e->Output(ent);
            ent = c;
            if (e->next < STDGIF_MAX_CODES)
            {
                e->codes[i] = static_cast<uint16_t>(e->next++);
                e->hashes[i] = key;
            }
            else
            {
                // The byte c is already held in ent, so it survives the reset and begins the first
                // string after the clear code. cleared must be set before Output so that the width
                // returns to 9 bits.
                e->hashes.fill(-1);
                e->next = e->clear + 2;
                e->cleared = true;
                e->Output(e->clear);
            }
        }
    }
    // The last string is still pending when the pixels run out. A picture of one pixel becomes
    // clear, that pixel, end.
    e->Output(ent);
    e->Output(e->end);
}

void FlushBlock(tGifCodeWriter* w)
{
    // An empty block must not be written, since a length of zero would end the picture data.
    if (w->blockSize == 0) return;
    w->out->push_back(static_cast<uint8_t>(w->blockSize));
    w->out->insert(w->out->end(), w->block, w->block + w->blockSize);
    w->blockSize = 0;
}

void PutByte(tGifCodeWriter* w, uint8_t byte)
{
    w->block[w->blockSize++] = byte;
    if (w->blockSize == STDGIF_MAX_BLOCK) FlushBlock(w);
}
} // namespace

// Codes are packed from the lowest bit up and may straddle bytes and sub-blocks. With 9-bit codes
// the bytes 0x00 0x03 give 256 and leave 7 bits, of value 1, for the next code. Returns -1 for
// unusable state or when the data ends.
int stdGif_ReadCode(tGifCodeReader* g)
{
    if (!g || !g->data || g->codeSize < 1 || g->codeSize > STDGIF_MAX_CODE_BITS) return -1;
    while (g->bitCount < g->codeSize)
    {
        if (g->ended) return -1;
        if (g->blockLeft == 0)
        {
            const uint8_t length = stdBytes_ReadU8(g->data);
            if (!stdBytes_ReaderOk(g->data) || length == 0)
            {
                // Remembered so that a later call doesn't read past the end of the picture data
                // and take what follows for another sub-block.
                g->ended = true;
                return -1;
            }
            g->blockLeft = length;
        }
        const uint8_t byte = stdBytes_ReadU8(g->data);
        if (!stdBytes_ReaderOk(g->data))
        {
            g->ended = true;
            return -1;
        }
        --g->blockLeft;
        g->bits |= static_cast<uint32_t>(byte) << g->bitCount;
        g->bitCount += 8;
    }
    const int code = static_cast<int>(g->bits & ((1u << g->codeSize) - 1));
    g->bits >>= g->codeSize;
    g->bitCount -= g->codeSize;
    return code;
}

void stdGif_WriteCode(tGifCodeWriter* w, int code)
{
    if (!w || !w->out) return;
    w->bits |= static_cast<uint32_t>(code & ((1 << w->codeSize) - 1)) << w->bitCount;
    w->bitCount += w->codeSize;
    // Fewer than 8 bits stay behind for the next code. A 9-bit 256 puts out the byte 0x00 and
    // keeps a single 1 bit.
    while (w->bitCount >= 8)
    {
        PutByte(w, static_cast<uint8_t>(w->bits));
        w->bits >>= 8;
        w->bitCount -= 8;
    }
}

void stdGif_FlushCodes(tGifCodeWriter* w)
{
    if (!w || !w->out) return;
    // The last partial byte is filled up with zero bits. The pending block must go out before the
    // zero length that ends the data, so this is called once, after the last code.
    if (w->bitCount > 0) PutByte(w, static_cast<uint8_t>(w->bits));
    w->bits = 0;
    w->bitCount = 0;
    FlushBlock(w);
    w->out->push_back(0);
}

tBitmap* stdGif_Load(const char* name, int surface, int videoMemory)
{
    if (!name) return nullptr;
    std::vector<uint8_t> data;
    if (!stdImage_ReadFile(name, &data)) return nullptr;
    return LoadGif(name, data, surface, videoMemory);
}

int stdGif_Write(const char* name, tBitmap* bitmap)
{
    if (!name) return 0;
    tVBuffer* frame = stdImage_IndexedFrameToWrite(bitmap, "GIF");
    if (!frame) return 0;
    const int32_t width = frame->format.width, height = frame->format.height;
    std::vector<uint8_t> out;
    tByteWriter w = stdBytes_Writer(&out);
    stdBytes_WriteBytes(&w, "GIF89a", 6);
    stdBytes_WriteU16(&w, static_cast<uint16_t>(width));
    stdBytes_WriteU16(&w, static_cast<uint16_t>(height));
    stdBytes_WriteU8(&w, 0xF7); // a global table of 256 entries, 8 bits of colour resolution
    stdBytes_WriteU8(&w, 0);    // background
    stdBytes_WriteU8(&w, 0);    // aspect
    // A bitmap without a palette still gets a table, of zeros, because the flags above announce
    // 256 entries.
    if (bitmap->palette)
        stdBytes_WriteBytes(&w, bitmap->palette, STDCOLOR_PALETTE_BYTES);
    else
        stdBytes_WriteZeros(&w, STDCOLOR_PALETTE_BYTES);
    stdBytes_WriteU8(&w, GIF_DESCRIPTOR);
    stdBytes_WriteU16(&w, 0);
    stdBytes_WriteU16(&w, 0);
    stdBytes_WriteU16(&w, static_cast<uint16_t>(width));
    stdBytes_WriteU16(&w, static_cast<uint16_t>(height));
    stdBytes_WriteU8(&w, 0); // no local table, not interlaced
    stdBytes_WriteU8(&w, GIF_WRITE_CODE_SIZE);
    // Encode reads the frame's rows, so it runs between lock and unlock. If the lock fails, no
    // file has been written yet.
    if (!stdDisplay_VBufferLock(frame)) return 0;
    Encode(frame, &out);
    stdDisplay_VBufferUnlock(frame);
    out.push_back(GIF_TRAILER);
    return stdImage_WriteFile(name, out);
}
