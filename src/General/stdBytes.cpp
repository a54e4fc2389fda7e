/*
 * Reads and writes little-endian binary fields through small cursor structs, whatever the byte
 * order of the host. Reads claim their bytes through one bounds-checked helper and writes reserve
 * theirs through another, and both move the cursor only on success. A failure is latched in the
 * cursor, so a caller can process a run of fields and test the result once at the end. A writer
 * targets either a growing vector or a fixed buffer, and its offsets count from where that writer
 * began.
 */
#include "stdBytes.h"

#include <bit>
#include <cstring>
#include <new>

namespace
{

// Takes count bytes from the reader, or latches the failure and gives null.
const uint8_t* Take(tByteReader* r, size_t count)
{
    if (!r) return nullptr;
    // The subtraction cannot wrap while pos stays within size, whereas pos + count could overflow
    // for a huge count. With size 10 and pos 8, a count of 2 passes and 3 latches the failure,
    // leaving pos at 8.
    if (r->failed || count > r->size - r->pos)
    {
        r->failed = true;
        return nullptr;
    }
    const uint8_t* p = r->data + r->pos;
    r->pos += count;
    return p;
}

// The first byte is the lowest: bytes 34 12 (hex) read as a uint16_t give 0x1234. A failed read
// gives 0, which looks like a stored zero until the reader's state is checked.
template <typename T> T ReadLE(tByteReader* r)
{
    const uint8_t* p = Take(r, sizeof(T));
    if (!p) return 0;
    uint64_t value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<uint64_t>(p[i]) << (8 * i);
    return static_cast<T>(value);
}

// Reserves count bytes at the writer's end, or latches the failure and gives null.
uint8_t* Room(tByteWriter* w, size_t count)
{
    if (!w || w->failed) return nullptr;
    if (w->vector)
    {
        try
        {
            // Bytes already in the vector before start are kept. Growth may move the storage, so
            // the returned pointer must be used before the vector grows again.
            w->vector->resize(w->start + w->pos + count);
        }
        catch (const std::bad_alloc&)
        {
            w->failed = true;
            return nullptr;
        }
        uint8_t* p = w->vector->data() + w->start + w->pos;
        w->pos += count;
        return p;
    }
    if (count > w->capacity - w->pos)
    {
        w->failed = true;
        return nullptr;
    }
    uint8_t* p = w->fixed + w->pos;
    w->pos += count;
    return p;
}

void PutLE(uint8_t* p, uint64_t value, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

template <typename T> int WriteLE(tByteWriter* w, T value)
{
    uint8_t* p = Room(w, sizeof(T));
    if (!p) return 0;
    PutLE(p, static_cast<uint64_t>(value), sizeof(T));
    return 1;
}

} // namespace

tByteReader stdBytes_Reader(std::span<const uint8_t> data)
{
    return stdBytes_Reader(data.data(), data.size());
}

tByteReader stdBytes_Reader(const void* data, size_t size)
{
    tByteReader r;
    r.data = static_cast<const uint8_t*>(data);
    // A null pointer counts as empty, so a later read of one or more bytes fails instead of
    // touching it.
    r.size = data ? size : 0;
    return r;
}

int stdBytes_ReaderOk(const tByteReader* r)
{
    return r && !r->failed;
}

size_t stdBytes_Remaining(const tByteReader* r)
{
    return r && !r->failed ? r->size - r->pos : 0;
}

uint8_t stdBytes_ReadU8(tByteReader* r)
{
    return ReadLE<uint8_t>(r);
}

uint16_t stdBytes_ReadU16(tByteReader* r)
{
    return ReadLE<uint16_t>(r);
}

uint32_t stdBytes_ReadU32(tByteReader* r)
{
    return ReadLE<uint32_t>(r);
}

uint64_t stdBytes_ReadU64(tByteReader* r)
{
    return ReadLE<uint64_t>(r);
}

int8_t stdBytes_ReadI8(tByteReader* r)
{
    // The cast keeps the bit pattern, so a stored byte 0xFF becomes -1.
    return static_cast<int8_t>(ReadLE<uint8_t>(r));
}

int16_t stdBytes_ReadI16(tByteReader* r)
{
    return static_cast<int16_t>(ReadLE<uint16_t>(r));
}

int32_t stdBytes_ReadI32(tByteReader* r)
{
    return static_cast<int32_t>(ReadLE<uint32_t>(r));
}

float stdBytes_ReadF32(tByteReader* r)
{
    return std::bit_cast<float>(ReadLE<uint32_t>(r));
}

double stdBytes_ReadF64(tByteReader* r)
{
    return std::bit_cast<double>(ReadLE<uint64_t>(r));
}

// On failure a given destination is zeroed, so it does not keep stale bytes.
int stdBytes_ReadBytes(tByteReader* r, void* dest, size_t count)
{
    const uint8_t* p = Take(r, count);
    if (dest && count)
    {
        if (p)
            std::memcpy(dest, p, count);
        else
            std::memset(dest, 0, count);
    }
    return p != nullptr;
}

// The whole field is consumed even when the text ends early or is cut to fit. An 8-byte field
// holding "abcdef" read into a 4-byte destination gives "abc" plus the terminator and moves the
// reader by 8.
int stdBytes_ReadText(tByteReader* r, char* dest, size_t destSize, size_t fieldSize)
{
    const uint8_t* p = Take(r, fieldSize);
    if (!dest || destSize == 0) return p != nullptr;
    std::memset(dest, 0, destSize);
    if (!p) return 0;
    for (size_t i = 0; i < fieldSize && i < destSize - 1 && p[i]; ++i)
        dest[i] = static_cast<char>(p[i]);
    return 1;
}

int stdBytes_ReadWideText(tByteReader* r, char16_t* dest, size_t destChars, size_t fieldChars)
{
    // Doubling such a large count would wrap to a small size and pass the check; asking for
    // SIZE_MAX bytes makes the read fail instead.
    const uint8_t* p = fieldChars > SIZE_MAX / 2 ? Take(r, SIZE_MAX) : Take(r, fieldChars * 2);
    if (!dest || destChars == 0) return p != nullptr;
    std::memset(dest, 0, destChars * sizeof(char16_t));
    if (!p) return 0;
    for (size_t i = 0; i < fieldChars && i < destChars - 1; ++i)
    {
        const char16_t c = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
        if (!c) break;
        dest[i] = c;
    }
    return 1;
}

int stdBytes_Skip(tByteReader* r, size_t count)
{
    return Take(r, count) != nullptr;
}

int stdBytes_Seek(tByteReader* r, size_t pos)
{
    if (!r) return 0;
    // Seeking to exactly size is allowed and leaves nothing to read. Seeking back does not clear
    // an earlier failure.
    if (r->failed || pos > r->size)
    {
        r->failed = true;
        return 0;
    }
    r->pos = pos;
    return 1;
}

// The parent moves past the whole block at once, however much of it the sub-reader uses. The two
// share the data but not the position or the failure flag, so a failure inside the block must be
// checked on the sub-reader.
tByteReader stdBytes_SubReader(tByteReader* r, size_t count)
{
    const uint8_t* p = Take(r, count);
    tByteReader sub = stdBytes_Reader(p, p ? count : 0);
    sub.failed = p == nullptr;
    return sub;
}

tByteWriter stdBytes_Writer(std::vector<uint8_t>* out)
{
    tByteWriter w;
    w.vector = out;
    // Writing appends after what the vector already holds; with 16 bytes present, this writer's
    // offset 0 is vector index 16.
    w.start = out ? out->size() : 0;
    w.failed = out == nullptr;
    return w;
}

tByteWriter stdBytes_Writer(void* buffer, size_t capacity)
{
    tByteWriter w;
    w.fixed = static_cast<uint8_t*>(buffer);
    w.capacity = buffer ? capacity : 0;
    return w;
}

int stdBytes_WriterOk(const tByteWriter* w)
{
    return w && !w->failed;
}

size_t stdBytes_WriterSize(const tByteWriter* w)
{
    return w ? w->pos : 0;
}

int stdBytes_WriteU8(tByteWriter* w, uint8_t value)
{
    return WriteLE(w, value);
}

int stdBytes_WriteU16(tByteWriter* w, uint16_t value)
{
    return WriteLE(w, value);
}

int stdBytes_WriteU32(tByteWriter* w, uint32_t value)
{
    return WriteLE(w, value);
}

int stdBytes_WriteU64(tByteWriter* w, uint64_t value)
{
    return WriteLE(w, value);
}

int stdBytes_WriteI8(tByteWriter* w, int8_t value)
{
    return WriteLE(w, static_cast<uint8_t>(value));
}

int stdBytes_WriteI16(tByteWriter* w, int16_t value)
{
    return WriteLE(w, static_cast<uint16_t>(value));
}

int stdBytes_WriteI32(tByteWriter* w, int32_t value)
{
    return WriteLE(w, static_cast<uint32_t>(value));
}

int stdBytes_WriteF32(tByteWriter* w, float value)
{
    return WriteLE(w, std::bit_cast<uint32_t>(value));
}

int stdBytes_WriteF64(tByteWriter* w, double value)
{
    return WriteLE(w, std::bit_cast<uint64_t>(value));
}

int stdBytes_WriteBytes(tByteWriter* w, const void* data, size_t count)
{
    if (!data && count)
    {
        if (w) w->failed = true;
        return 0;
    }
    uint8_t* p = Room(w, count);
    if (!p) return 0;
    if (count) std::memcpy(p, data, count);
    return 1;
}

int stdBytes_WriteZeros(tByteWriter* w, size_t count)
{
    uint8_t* p = Room(w, count);
    if (!p) return 0;
    if (count) std::memset(p, 0, count);
    return 1;
}

int stdBytes_WriteText(tByteWriter* w, const char* text, size_t fieldSize)
{
    uint8_t* p = Room(w, fieldSize);
    if (!p) return 0;
    if (fieldSize == 0) return 1;
    std::memset(p, 0, fieldSize);
    // The last byte of the field stays zero, so 8 characters written to an 8-byte field keep only
    // 7. Null text leaves the field all zeros.
    for (size_t i = 0; text && i < fieldSize - 1 && text[i]; ++i)
        p[i] = static_cast<uint8_t>(text[i]);
    return 1;
}

int stdBytes_WriteWideText(tByteWriter* w, const char16_t* text, size_t fieldChars)
{
    if (fieldChars > SIZE_MAX / 2)
    {
        if (w) w->failed = true;
        return 0;
    }
    uint8_t* p = Room(w, fieldChars * 2);
    if (!p) return 0;
    if (fieldChars == 0) return 1;
    std::memset(p, 0, fieldChars * 2);
    for (size_t i = 0; text && i < fieldChars - 1 && text[i]; ++i)
        PutLE(p + 2 * i, text[i], 2);
    return 1;
}

int stdBytes_PatchU32(tByteWriter* w, size_t offset, uint32_t value)
{
    if (!w || w->failed) return 0;
    // The four bytes must already have been written: with pos 10, offset 6 is the last one
    // accepted. Patching leaves pos alone, so a length field can be written as a placeholder and
    // filled in later.
    if (offset > w->pos || w->pos - offset < 4)
    {
        w->failed = true;
        return 0;
    }
    // The base is fetched anew because writes since the placeholder may have moved the vector's
    // storage.
    uint8_t* base = w->vector ? w->vector->data() + w->start : w->fixed;
    PutLE(base + offset, value, 4);
    return 1;
}
