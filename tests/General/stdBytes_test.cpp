/*
 * Writes fields with the byte writer, compares the result with hand-written bytes, and reads them
 * back. A writer appends to a vector or fills a fixed buffer, while a reader walks a block of
 * known size and can cut smaller readers out of it. Reads must follow the order and widths of the
 * writes, because the bytes carry no field marks. Both sides hold an ok state that a failed call
 * clears for good, so a caller can run a series of calls and check once at the end.
 */
#include "stdBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

TEST(stdBytes, FieldsAreLittleEndianWithExplicitWidths)
{
    std::vector<uint8_t> out = {0xEE}; // a writer appends after what is already there
    tByteWriter w = stdBytes_Writer(&out);
    stdBytes_WriteU8(&w, 0x12);
    stdBytes_WriteU16(&w, 0x3456);
    stdBytes_WriteU32(&w, 0x789ABCDEu);
    stdBytes_WriteI8(&w, -2);
    stdBytes_WriteI16(&w, -3);
    stdBytes_WriteI32(&w, INT32_MIN);
    stdBytes_WriteF32(&w, 1.0f);
    stdBytes_WriteU64(&w, 0x0102030405060708ull);
    EXPECT_EQ(stdBytes_WriterOk(&w), 1);
    // The size counts only what this writer added: 1+2+4+1+2+4+4+8 = 26, without the 0xEE that was
    // there before.
    EXPECT_EQ(stdBytes_WriterSize(&w), 26u);

    // Signed values appear in two's complement, so -3 is FD FF and INT32_MIN is 00 00 00 80. 1.0f
    // has the bit pattern 0x3F800000 and lands as 00 00 80 3F.
    const std::vector<uint8_t> expected = {0xEE, 0x12, 0x56, 0x34, 0xDE, 0xBC, 0x9A, 0x78, 0xFE,
                                           0xFD, 0xFF, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x80,
                                           0x3F, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(out, expected);

    // Skips the leading 0xEE, which is not one of the written fields.
    tByteReader r = stdBytes_Reader(std::span<const uint8_t>(out).subspan(1));
    EXPECT_EQ(stdBytes_ReadU8(&r), 0x12);
    EXPECT_EQ(stdBytes_ReadU16(&r), 0x3456);
    EXPECT_EQ(stdBytes_ReadU32(&r), 0x789ABCDEu);
    EXPECT_EQ(stdBytes_ReadI8(&r), -2);
    EXPECT_EQ(stdBytes_ReadI16(&r), -3);
    EXPECT_EQ(stdBytes_ReadI32(&r), INT32_MIN);
    EXPECT_EQ(stdBytes_ReadF32(&r), 1.0f);
    EXPECT_EQ(stdBytes_ReadU64(&r), 0x0102030405060708ull);
    EXPECT_EQ(stdBytes_Remaining(&r), 0u);
    EXPECT_EQ(stdBytes_ReaderOk(&r), 1);
}

TEST(stdBytes, FloatsKeepEveryBit)
{
    const float values[] = {-0.0f, std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    std::vector<uint8_t> out;
    tByteWriter w = stdBytes_Writer(&out);
    for (float v : values)
        stdBytes_WriteF32(&w, v);
    stdBytes_WriteF64(&w, -1.5e300);
    tByteReader r = stdBytes_Reader(out.data(), out.size());
    for (float v : values)
    {
        const float back = stdBytes_ReadF32(&r);
        // Compares bits rather than values: NaN is unequal to itself, and -0.0f equals 0.0f, so ==
        // would fail on one and miss a lost sign on the other.
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0);
    }
    EXPECT_EQ(stdBytes_ReadF64(&r), -1.5e300);
}

TEST(stdBytes, AShortReadFailsAndStaysFailed)
{
    const uint8_t data[] = {1, 2, 3};
    tByteReader r = stdBytes_Reader(data, sizeof data);
    EXPECT_EQ(stdBytes_ReadU16(&r), 0x0201);
    EXPECT_EQ(stdBytes_ReadU16(&r), 0); // one byte left: no partial value
    EXPECT_EQ(stdBytes_ReaderOk(&r), 0);
    EXPECT_EQ(stdBytes_ReadU8(&r), 0); // the byte that is there is not handed out any more
    // A failed reader reports nothing left although the third byte was never read, so loops that
    // run on the remaining count stop.
    EXPECT_EQ(stdBytes_Remaining(&r), 0u);

    uint8_t copy[4] = {9, 9, 9, 9};
    // The failed read clears the caller's buffer; the nines must not survive as if they were data.
    EXPECT_EQ(stdBytes_ReadBytes(&r, copy, sizeof copy), 0);
    EXPECT_EQ(copy[0] | copy[1] | copy[2] | copy[3], 0); // never stale bytes
    // Going back to a valid position does not revive a failed reader.
    EXPECT_EQ(stdBytes_Seek(&r, 0), 0);

    tByteReader s = stdBytes_Reader(data, sizeof data);
    EXPECT_EQ(stdBytes_Skip(&s, SIZE_MAX), 0); // a huge count cannot wrap the position
    EXPECT_EQ(stdBytes_ReaderOk(&s), 0);
    // A null pointer makes the reader empty whatever size is claimed, so the first read fails.
    tByteReader empty = stdBytes_Reader(nullptr, 100);
    EXPECT_EQ(stdBytes_ReadU8(&empty), 0);
    EXPECT_EQ(stdBytes_ReaderOk(&empty), 0);
    EXPECT_EQ(stdBytes_ReadU8(nullptr), 0);
}

TEST(stdBytes, SeekSkipAndSubReaders)
{
    const uint8_t data[] = {10, 11, 12, 13, 14, 15};
    tByteReader r = stdBytes_Reader(data, sizeof data);
    EXPECT_EQ(stdBytes_Skip(&r, 2), 1);
    // Takes bytes 12, 13 and 14 for the chunk and moves the parent past them, which is why the
    // parent reads 15 next.
    tByteReader chunk = stdBytes_SubReader(&r, 3);
    EXPECT_EQ(stdBytes_ReadU8(&r), 15);
    EXPECT_EQ(stdBytes_ReadU16(&chunk), 0x0D0C);
    EXPECT_EQ(stdBytes_ReadU16(&chunk), 0); // the chunk ends where its parent said
    EXPECT_EQ(stdBytes_ReaderOk(&chunk), 0);
    // Running off the end of a chunk fails the chunk alone; the parent can go on to the next one.
    EXPECT_EQ(stdBytes_ReaderOk(&r), 1);

    EXPECT_EQ(stdBytes_Seek(&r, 6), 1); // the end itself is a valid place
    EXPECT_EQ(stdBytes_Seek(&r, 1), 1);
    EXPECT_EQ(stdBytes_ReadU8(&r), 11);
    EXPECT_EQ(stdBytes_Seek(&r, 7), 0);
    EXPECT_EQ(stdBytes_ReaderOk(&r), 0);

    tByteReader p = stdBytes_Reader(data, sizeof data);
    // Seven bytes are asked of six. Unlike an overrun inside a chunk, a chunk that cannot be cut
    // fails the parent as well.
    tByteReader tooLong = stdBytes_SubReader(&p, 7);
    EXPECT_EQ(stdBytes_ReaderOk(&tooLong), 0);
    EXPECT_EQ(stdBytes_ReaderOk(&p), 0);
}

TEST(stdBytes, TextFieldsAreAlwaysTerminated)
{
    std::vector<uint8_t> out;
    tByteWriter w = stdBytes_Writer(&out);
    stdBytes_WriteText(&w, "door", 8);
    stdBytes_WriteText(&w, "toolongname", 4); // three characters and a terminator fill the field
    // The width counts 16-bit units, not bytes, so 4 units take 8 bytes.
    stdBytes_WriteWideText(&w, u"\x263Ax", 4);
    // A null text still takes its full two bytes, so fields after it keep their offsets.
    stdBytes_WriteText(&w, nullptr, 2);
    ASSERT_EQ(out.size(), 8u + 4u + 8u + 2u);
    EXPECT_EQ(std::memcmp(out.data(), "door\0\0\0\0too\0", 12), 0);
    EXPECT_EQ(out[12], 0x3A);
    EXPECT_EQ(out[13], 0x26);

    const uint8_t raw[] = {'a', 'b', 'c', 'd', 'e', 'f'}; // a field with no terminator
    tByteReader r = stdBytes_Reader(raw, sizeof raw);
    char name[8];
    std::memset(name, 'Z', sizeof name);
    // Four bytes are consumed from the field and the rest of the destination is zeroed, which
    // name[7] shows by losing its 'Z'.
    EXPECT_EQ(stdBytes_ReadText(&r, name, sizeof name, 4), 1);
    EXPECT_STREQ(name, "abcd");
    EXPECT_EQ(name[7], 0);
    char tiny[2];
    // The destination is smaller than the field: 'f' is dropped to make room for the terminator,
    // yet both bytes are consumed, so the next read finds nothing.
    EXPECT_EQ(stdBytes_ReadText(&r, tiny, sizeof tiny, 2), 1);
    EXPECT_STREQ(tiny, "e");
    EXPECT_EQ(stdBytes_ReadText(&r, name, sizeof name, 1), 0);
    EXPECT_STREQ(name, "");

    // The wide field starts after the two text fields, at 8 + 4 = 12.
    tByteReader wr = stdBytes_Reader(out.data() + 12, 8);
    char16_t wide[3];
    EXPECT_EQ(stdBytes_ReadWideText(&wr, wide, 3, 4), 1);
    EXPECT_EQ(std::u16string(wide), u"\x263Ax");
}

TEST(stdBytes, AFixedBufferLatchesOnOverflowAndPatchesInPlace)
{
    uint8_t buffer[6];
    std::memset(buffer, 0xAA, sizeof buffer);
    tByteWriter w = stdBytes_Writer(buffer, sizeof buffer);
    EXPECT_EQ(stdBytes_WriteU32(&w, 0), 1);
    EXPECT_EQ(stdBytes_WriteU8(&w, 7), 1);
    // Patching overwrites bytes already written and leaves the write position at 5, so one byte is
    // still free afterwards.
    EXPECT_EQ(stdBytes_PatchU32(&w, 0, 0x11223344u), 1);
    EXPECT_EQ(stdBytes_WriteU16(&w, 0xFFFF), 0); // one byte left: nothing of the field is written
    EXPECT_EQ(buffer[5], 0xAA);
    EXPECT_EQ(stdBytes_WriteU8(&w, 1), 0); // latched, though a byte would fit
    EXPECT_EQ(buffer[5], 0xAA);
    EXPECT_EQ(stdBytes_WriterOk(&w), 0);
    const uint8_t expected[] = {0x44, 0x33, 0x22, 0x11, 7, 0xAA};
    EXPECT_EQ(std::memcmp(buffer, expected, sizeof expected), 0);

    std::vector<uint8_t> out;
    tByteWriter v = stdBytes_Writer(&out);
    stdBytes_WriteZeros(&v, 3);
    // A patch needs all four of its bytes to be written already. It does not extend the output,
    // and its failure latches like that of a write.
    EXPECT_EQ(stdBytes_PatchU32(&v, 0, 1), 0); // only 3 bytes written so far
    EXPECT_EQ(stdBytes_WriterOk(&v), 0);
    EXPECT_EQ(stdBytes_WriteBytes(nullptr, "x", 1), 0);
    tByteWriter none = stdBytes_Writer(static_cast<std::vector<uint8_t>*>(nullptr));
    EXPECT_EQ(stdBytes_WriteU8(&none, 1), 0);
}

} // namespace
