#pragma once
// The one bounds-checked little-endian reader and writer that every file format and network message
// goes through, field by field with explicit widths. Failure latches: after one short read (or one
// write past a fixed buffer) the reader or writer stays failed, every later read gives 0 and every
// later write is dropped, so a loader can read a whole record and test once at the end without ever
// seeing stale or partial bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct tByteReader
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    bool failed = false;
};

struct tByteWriter
{
    std::vector<uint8_t>* vector = nullptr; // growable target: bytes are appended to it
    uint8_t* fixed = nullptr;               // or a fixed buffer of `capacity` bytes
    size_t capacity = 0;
    size_t start = 0; // the vector's size when the writer was made
    size_t pos = 0;   // bytes written by this writer
    bool failed = false;
};

tByteReader stdBytes_Reader(std::span<const uint8_t> data);
tByteReader stdBytes_Reader(const void* data, size_t size);

// 1 while no read has failed.
int stdBytes_ReaderOk(const tByteReader* r);
size_t stdBytes_Remaining(const tByteReader* r);

uint8_t stdBytes_ReadU8(tByteReader* r);
uint16_t stdBytes_ReadU16(tByteReader* r);
uint32_t stdBytes_ReadU32(tByteReader* r);
uint64_t stdBytes_ReadU64(tByteReader* r);
int8_t stdBytes_ReadI8(tByteReader* r);
int16_t stdBytes_ReadI16(tByteReader* r);
int32_t stdBytes_ReadI32(tByteReader* r);
float stdBytes_ReadF32(tByteReader* r); // IEEE single, bit for bit
double stdBytes_ReadF64(tByteReader* r);

// Copies count bytes; on failure dest is zero-filled. 1 or 0.
int stdBytes_ReadBytes(tByteReader* r, void* dest, size_t count);

// A fixed-size text field of fieldSize bytes: copied up to its first 0 byte, cut to destSize - 1,
// terminated, the rest of dest zeroed. The field need not hold a terminator. 1 or 0 (dest emptied).
int stdBytes_ReadText(tByteReader* r, char* dest, size_t destSize, size_t fieldSize);

// The same for a field of fieldChars 16-bit characters.
int stdBytes_ReadWideText(tByteReader* r, char16_t* dest, size_t destChars, size_t fieldChars);

// Moves without reading; past the end is a failure like a short read. 1 or 0.
int stdBytes_Skip(tByteReader* r, size_t count);
int stdBytes_Seek(tByteReader* r, size_t pos);

// A reader over the next count bytes, which the parent skips; a failed reader when they are not there.
tByteReader stdBytes_SubReader(tByteReader* r, size_t count);

tByteWriter stdBytes_Writer(std::vector<uint8_t>* out);
tByteWriter stdBytes_Writer(void* buffer, size_t capacity);

int stdBytes_WriterOk(const tByteWriter* w);
size_t stdBytes_WriterSize(const tByteWriter* w);

// Each returns 1, or 0 once the writer has failed (a fixed buffer ran out: nothing of the field that
// did not fit is written).
int stdBytes_WriteU8(tByteWriter* w, uint8_t value);
int stdBytes_WriteU16(tByteWriter* w, uint16_t value);
int stdBytes_WriteU32(tByteWriter* w, uint32_t value);
int stdBytes_WriteU64(tByteWriter* w, uint64_t value);
int stdBytes_WriteI8(tByteWriter* w, int8_t value);
int stdBytes_WriteI16(tByteWriter* w, int16_t value);
int stdBytes_WriteI32(tByteWriter* w, int32_t value);
int stdBytes_WriteF32(tByteWriter* w, float value);
int stdBytes_WriteF64(tByteWriter* w, double value);
int stdBytes_WriteBytes(tByteWriter* w, const void* data, size_t count);
int stdBytes_WriteZeros(tByteWriter* w, size_t count);

// A fixed-size text field: at most fieldSize - 1 characters, then 0 bytes to fill the field, so a
// reader always finds a terminator inside it.
int stdBytes_WriteText(tByteWriter* w, const char* text, size_t fieldSize);
int stdBytes_WriteWideText(tByteWriter* w, const char16_t* text, size_t fieldChars);

// Overwrites 4 bytes already written at offset (counted from the writer's start): for counts and
// offsets known only after what follows them is written. Failing here latches too.
int stdBytes_PatchU32(tByteWriter* w, size_t offset, uint32_t value);
