/*
 * Reads and writes chunky IFF pictures (form type PBM) with a palette. Loading takes the whole
 * file into memory, finds the header, palette and pixel chunks, checks them, and copies or unpacks
 * the rows into a buffer that a new bitmap is filled from. Saving builds the whole file in a
 * vector, feeds each pixel to the packer, and fills in the two sizes that depend on the packed
 * length before the file is opened. The packer keeps an unfinished run between calls, so
 * stdLbm_PackRowEnd must follow the last byte of each row.
 */
#include "stdLbm.h"

#include "stdBitmap.h"
#include "stdBytes.h"
#include "stdCore.h"
#include "stdImage.h"

#include <algorithm>
#include <cstring>

namespace
{
// What the packer holds between bytes: nothing, one byte in value, a run of equal bytes counted in
// repeatCount, or mixed bytes gathered in literal. Empty has to be 0, because a zero-initialised
// packer starts there.
constexpr int PACK_EMPTY = 0;
constexpr int PACK_PENDING = 1;
constexpr int PACK_REPEAT = 2;
constexpr int PACK_LITERAL = 3;

// The reader refuses a shorter header, and the fields stdLbm_Write puts after this size add up to
// exactly 20 bytes.
constexpr uint32_t LBM_BMHD_SIZE = 20;

// The result is always false, so FindChunks can report and fail in one return.
bool Damaged(const char* name, const char* what)
{
    STD_REPORT(printError, "Error: IFF file '%s' is damaged: %s.\n", name, what);
    return false;
}

// IFF stores numbers highest byte first: 00 00 03 00 is 768. Each byte is widened before its
// shift, as 0x80 or more moved up 24 places would not fit an int.
uint32_t BigU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Highest byte first as well: 01 40 is 320.
uint16_t BigU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

void PutBigU32(std::vector<uint8_t>* out, uint32_t v)
{
    out->push_back(static_cast<uint8_t>(v >> 24));
    out->push_back(static_cast<uint8_t>(v >> 16));
    out->push_back(static_cast<uint8_t>(v >> 8));
    out->push_back(static_cast<uint8_t>(v));
}

void PutBigU16(std::vector<uint8_t>* out, uint16_t v)
{
    out->push_back(static_cast<uint8_t>(v >> 8));
    out->push_back(static_cast<uint8_t>(v));
}

void PutId(std::vector<uint8_t>* out, const char* id)
{
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<uint8_t>(id[i]));
}

// Overwrites bytes already in the vector, so at + 3 must lie inside it. An offset stays good when
// the vector grows and moves, where a pointer would not.
void PatchBigU32(std::vector<uint8_t>* out, size_t at, uint32_t v)
{
    (*out)[at] = static_cast<uint8_t>(v >> 24);
    (*out)[at + 1] = static_cast<uint8_t>(v >> 16);
    (*out)[at + 2] = static_cast<uint8_t>(v >> 8);
    (*out)[at + 3] = static_cast<uint8_t>(v);
}

// Points into the file's bytes without owning them, so it is good only while that vector lives
// unchanged. Null data means the chunk was not found.
struct tChunk
{
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

// Walking the chunk list, rather than searching the file for the chunk names, keeps a palette or
// pixels that happen to spell "BODY" from being taken for a chunk.
bool FindChunks(const char* name, const std::vector<uint8_t>& data, tChunk* header, tChunk* colors,
                tChunk* body)
{
    // Needs at least 12 bytes, which LoadLbm has checked. The FORM size counts from byte 8, hence
    // the added 8, done in 64 bits so that a huge size cannot wrap. The smaller of that end and
    // the real length bounds the walk.
    const uint64_t formEnd = std::min<uint64_t>(8 + static_cast<uint64_t>(BigU32(&data[4])), data.size());
    // The first chunk follows "FORM", its size and the form type, 4 bytes each.
    uint64_t pos = 12;
    while (pos + 8 <= formEnd)
    {
        const uint8_t* id = &data[pos];
        const uint32_t size = BigU32(&data[pos + 4]);
        const uint64_t start = pos + 8;
        tChunk* wanted = std::memcmp(id, "BMHD", 4) == 0   ? header
                         : std::memcmp(id, "CMAP", 4) == 0 ? colors
                         : std::memcmp(id, "BODY", 4) == 0 ? body
                                                           : nullptr;
        // The loop condition keeps start at or below formEnd, so this subtraction cannot wrap.
        if (size > formEnd - start)
        {
            if (wanted) return Damaged(name, "a chunk runs past the end of the file");
            break; // a damaged chunk we do not need ends the walk
        }
        // The first chunk of a kind wins; later ones are passed over.
        if (wanted && !wanted->data)
        {
            wanted->data = &data[start];
            wanted->size = size;
        }
        // An odd-sized chunk is followed by a pad byte that its size leaves out: 5 bytes starting
        // at 20 put the next chunk at 26.
        pos = start + size + (size & 1);
    }
    // A missing chunk is no failure here; LoadLbm tests each one for null data.
    return true;
}

// ByteRun1 rows into `pixels`: a run reaching past its row is cut at the row's end.
bool Unpack(const tChunk& body, int32_t rowBytes, int32_t height, std::vector<uint8_t>* pixels)
{
    size_t pos = 0;
    for (int32_t y = 0; y < height; ++y)
    {
        uint8_t* row = pixels->data() + static_cast<size_t>(y) * rowBytes;
        int32_t filled = 0;
        while (filled < rowBytes)
        {
            if (pos >= body.size) return false;
            // The control byte is signed: 2 means that three bytes follow as they are, and -2
            // (0xFE) means the next byte three times.
            const int n = static_cast<int8_t>(body.data[pos++]);
            if (n >= 0)
            {
                const size_t count = static_cast<size_t>(n) + 1;
                if (count > body.size - pos) return false;
                const size_t used = std::min<size_t>(count, static_cast<size_t>(rowBytes - filled));
                std::memcpy(row + filled, body.data + pos, used);
                // Steps over the whole literal run even when the row took only part of it, so that
                // the next read lands on a control byte.
                pos += count;
                filled += static_cast<int32_t>(used);
            }
            else
            {
                // -128 repeats 129 times, as the packers of its day wrote it.
                const size_t count = static_cast<size_t>(1 - n);
                if (pos >= body.size) return false;
                const size_t used = std::min<size_t>(count, static_cast<size_t>(rowBytes - filled));
                std::memset(row + filled, body.data[pos++], used);
                filled += static_cast<int32_t>(used);
            }
        }
    }
    return true;
}

tBitmap* LoadLbm(const char* name, const std::vector<uint8_t>& data, int surface, int videoMemory)
{
    // The length test comes first because the comparisons here and FindChunks read bytes up to 11
    // without asking again.
    if (data.size() < 12 || std::memcmp(data.data(), "FORM", 4) != 0)
    {
        STD_REPORT(printError, "Error: '%s' is not an IFF file.\n", name);
        return nullptr;
    }
    if (std::memcmp(&data[8], "PBM ", 4) != 0)
    {
        STD_REPORT(printError,
                   "Error: '%s' is not a chunky IFF picture (PBM); planar pictures are not supported.\n",
                   name);
        return nullptr;
    }
    tChunk header, colors, body;
    if (!FindChunks(name, data, &header, &colors, &body)) return nullptr;
    if (!header.data || header.size < LBM_BMHD_SIZE)
    {
        Damaged(name, "no bitmap header");
        return nullptr;
    }
    if (!body.data)
    {
        Damaged(name, "no pixels");
        return nullptr;
    }
    if (!colors.data)
    {
        Damaged(name, "no palette");
        return nullptr;
    }
    const int32_t width = BigU16(header.data), height = BigU16(header.data + 2);
    const uint8_t compression = header.data[10];
    if (width < 1 || height < 1)
    {
        Damaged(name, "bad picture size");
        return nullptr;
    }
    if (!stdImage_CheckSize(name, width, height)) return nullptr;
    if (compression > 1)
    {
        STD_REPORT(printError, "Error: IFF file '%s' uses compression %d, which is not supported.\n", name,
                   compression);
        return nullptr;
    }
    // Rows are stored an even number of bytes wide: 5 becomes 6, and 6 stays 6.
    const int32_t rowBytes = (width + 1) & ~1;
    // For a packed body of 1000 bytes the limit below is 500 * 129 + 129 = 64629; the extra 129
    // makes up for halving an odd size.
    const uint64_t total = static_cast<uint64_t>(rowBytes) * height;
    // Each pair of packed bytes gives at most 129 pixels: more than the body could ever fill is refused
    // before it is allocated.
    const uint64_t most = compression ? static_cast<uint64_t>(body.size) / 2 * 129 + 129 : body.size;
    // The plain copy below relies on this test too, as it takes total bytes from the body.
    if (total > most)
    {
        Damaged(name, "the pixels are cut short");
        return nullptr;
    }
    std::vector<uint8_t> pixels(total);
    if (compression == 0)
        std::memcpy(pixels.data(), body.data, total);
    else if (!Unpack(body, rowBytes, height, &pixels))
    {
        Damaged(name, "the pixels are cut short");
        return nullptr;
    }

    // Made after the checks that can fail, so the returns above have no palette to free; the
    // bitmap call below takes it over.
    uint8_t* palette = stdImage_NewPalette();
    if (!palette) return nullptr;
    // A longer CMAP is cut at 768 bytes, and a shorter one leaves the remaining colours black.
    std::memcpy(palette, colors.data, std::min<size_t>(colors.size, STDCOLOR_PALETTE_BYTES));
    return stdImage_NewIndexedBitmap(name, rowBytes, height, pixels.data(), static_cast<size_t>(rowBytes),
                                     palette, surface, videoMemory);
}

// Needs at least one byte held. The count is stored less one, so three bytes get the control byte
// 2; a count of zero would be stored as 255, which Unpack reads as a repeat.
void EmitLiteral(tLbmPacker* p)
{
    p->out->push_back(static_cast<uint8_t>(p->literalCount - 1));
    p->out->insert(p->out->end(), p->literal, p->literal + p->literalCount);
    p->literalCount = 0;
}

// Stores 1 - count, the reverse of what Unpack does: a run of three becomes -2, or 0xFE. Runs
// start at two, so the number is always below zero and cannot be read as a literal count.
void EmitRepeat(tLbmPacker* p)
{
    p->out->push_back(static_cast<uint8_t>(1 - p->repeatCount));
    p->out->push_back(p->value);
    p->repeatCount = 0;
}
} // namespace

// For the bytes A B B B, A is held, the first B opens a literal run, the second joins it and the
// third splits it: A goes out as 00 A, and the three Bs wait as a run that is later written as FE
// B.
void stdLbm_PackByte(tLbmPacker* p, uint8_t byte)
{
    if (!p || !p->out) return;
    switch (p->state)
    {
    case PACK_PENDING:
        if (byte == p->value)
        {
            p->repeatCount = 2;
            p->state = PACK_REPEAT;
        }
        else
        {
            p->literal[0] = p->value;
            p->literal[1] = byte;
            p->literalCount = 2;
            p->state = PACK_LITERAL;
        }
        break;
    case PACK_REPEAT:
        if (byte == p->value && p->repeatCount < STDLBM_MAX_RUN)
            ++p->repeatCount;
        else
        {
            // A full run ends here as well, so the new byte may equal the old value; it is then
            // held as the start of another run.
            EmitRepeat(p);
            p->value = byte;
            p->state = PACK_PENDING;
        }
        break;
    case PACK_LITERAL:
        // Three equal bytes pack better as a run of their own than inside the literal run.
        if (p->literalCount >= 2 && byte == p->literal[p->literalCount - 1] &&
            byte == p->literal[p->literalCount - 2])
        {
            // At least one byte remains to be written: a literal run opens with two different
            // bytes, so its last two can match only once it holds three.
            p->literalCount -= 2;
            EmitLiteral(p);
            p->value = byte;
            p->repeatCount = 3;
            p->state = PACK_REPEAT;
        }
        else if (p->literalCount == STDLBM_MAX_RUN)
        {
            EmitLiteral(p);
            p->value = byte;
            p->state = PACK_PENDING;
        }
        else
            p->literal[p->literalCount++] = byte;
        break;
    default:
        p->value = byte;
        p->state = PACK_PENDING;
        break;
    }
}

// Closes the run in progress, because Unpack begins each row with a new control byte and cuts runs
// at the row's end. A run carried over would lose its remainder there and leave the next row
// short.
void stdLbm_PackRowEnd(tLbmPacker* p)
{
    if (!p || !p->out) return;
    switch (p->state)
    {
    case PACK_PENDING:
        p->literal[0] = p->value;
        p->literalCount = 1;
        EmitLiteral(p);
        break;
    case PACK_REPEAT:
        EmitRepeat(p);
        break;
    case PACK_LITERAL:
        EmitLiteral(p);
        break;
    default:
        break;
    }
    p->state = PACK_EMPTY;
}

tBitmap* stdLbm_Load(const char* name, int surface, int videoMemory)
{
    if (!name) return nullptr;
    std::vector<uint8_t> data;
    if (!stdImage_ReadFile(name, &data)) return nullptr;
    return LoadLbm(name, data, surface, videoMemory);
}

int stdLbm_Write(const char* name, tBitmap* bitmap)
{
    if (!name) return 0;
    tVBuffer* frame = stdImage_IndexedFrameToWrite(bitmap, "IFF");
    if (!frame) return 0;
    const int32_t width = frame->format.width, height = frame->format.height;
    std::vector<uint8_t> out;
    PutId(&out, "FORM");
    PutBigU32(&out, 0); // the size, written back at the end
    PutId(&out, "PBM ");
    PutId(&out, "BMHD");
    PutBigU32(&out, LBM_BMHD_SIZE);
    PutBigU16(&out, static_cast<uint16_t>(width));
    PutBigU16(&out, static_cast<uint16_t>(height));
    PutBigU16(&out, 0); // x
    PutBigU16(&out, 0); // y
    out.push_back(8);   // planes
    out.push_back(0);   // masking
    out.push_back(1);   // ByteRun1
    out.push_back(0);   // pad
    PutBigU16(&out, 0); // transparent colour
    out.push_back(6);   // x aspect
    out.push_back(5);   // y aspect
    // The page size, given as the picture's own.
    PutBigU16(&out, static_cast<uint16_t>(width));
    PutBigU16(&out, static_cast<uint16_t>(height));
    PutId(&out, "CMAP");
    PutBigU32(&out, STDCOLOR_PALETTE_BYTES);
    stdImage_PutPalette(&out, bitmap->palette);
    PutId(&out, "BODY");
    // Holds the place of the packed length, which is known only after the rows.
    PutBigU32(&out, 0);
    const size_t bodyStart = out.size();

    // The file has not been opened yet, so a failed lock leaves one already there as it was.
    if (!stdDisplay_VBufferLock(frame)) return 0;
    tLbmPacker packer{};
    packer.out = &out;
    for (int32_t y = 0; y < height; ++y)
    {
        const uint8_t* row = stdImage_Row(frame, y);
        for (int32_t x = 0; x < width; ++x)
            stdLbm_PackByte(&packer, row[x]);
        // Rows are stored an even number of bytes wide, as the reader expects them.
        if (width & 1) stdLbm_PackByte(&packer, 0);
        stdLbm_PackRowEnd(&packer);
    }
    stdDisplay_VBufferUnlock(frame);

    PatchBigU32(&out, bodyStart - 4, static_cast<uint32_t>(out.size() - bodyStart));
    // The FORM size leaves out its own name and size field, 8 bytes together, and must be taken
    // after the last byte is appended.
    PatchBigU32(&out, 4, static_cast<uint32_t>(out.size() - 8));
    return stdImage_WriteFile(name, out);
}
