/*
 * Checks reading and writing of chunky IFF pictures against bytes laid out by hand. The loader's
 * tests build a file in memory, pass it through LoadBytes and compare the pixels, the palette or
 * the error text with what is expected. ODD_WIDTH is also the base of the damaged files, so
 * WithBody and the patches rely on its byte offsets. The writer is checked by its exact output and
 * by loading its file again, and the row packer is driven by itself with short rows.
 */
#include "stdLbm.h"

#include "imageTestSupport.h"
#include "support/testFolder.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

namespace
{
// 3 x 2, packed: an odd width, so every row is stored 4 bytes wide.
// clang-format off
const Bytes ODD_WIDTH = {
    'F', 'O', 'R', 'M', 0, 0, 0, 63,  // 4 + (8 + 20) + (8 + 6) + (8 + 9) bytes follow
    'P', 'B', 'M', ' ',               // chunky pixels
    'B', 'M', 'H', 'D', 0, 0, 0, 20,  // bitmap header, big-endian:
    0, 3, 0, 2,                       //   width 3, height 2
    0, 0, 0, 0,                       //   x, y
    8, 0, 1, 0,                       //   8 planes, no mask, ByteRun1, pad
    0, 0, 10, 11,                     //   transparent colour, aspect 10:11
    1, 64, 0, 200,                    //   page 320 x 200
    'C', 'M', 'A', 'P', 0, 0, 0, 6,   // two palette entries
    0xFF, 0, 0, 0, 0, 0xFF,           //   red, blue
    'B', 'O', 'D', 'Y', 0, 0, 0, 9,   // the rows:
    3, 1, 2, 3, 0,                    //   row 0: a literal run of 4: 1 2 3 and the pad byte
    0xFE, 5, 0, 0,                    //   row 1: 5 three times, then a literal run of one 0
};
// clang-format on

// Unpacked, with a chunk of no interest before the header and a palette that spells "BODY" (and a
// fake chunk length) before the real body, and holds more than 768 bytes.
Bytes TrickyFile()
{
    Bytes b;
    PutText(&b, "FORM");
    // A placeholder: the FORM length is patched in at the end, once the size is known.
    PutBE(&b, 0, 4);
    PutText(&b, "PBM ");
    PutText(&b, "ANNO");
    PutBE(&b, 3, 4);
    b.insert(b.end(), {'a', 'b', 'c', 0}); // an odd chunk and its pad byte
    PutText(&b, "CMAP");
    // 771 is 257 entries of 3 bytes, one entry more than a palette of 256 holds. It is odd too, so
    // the chunk needs the pad byte added below.
    PutBE(&b, 771, 4);
    PutText(&b, "BODY");
    PutBE(&b, 1, 4);
    // The fake "BODY" and its length already fill 8 of the 771 bytes.
    b.resize(b.size() + 771 - 8, 0x33);
    b.push_back(0); // pad
    PutText(&b, "BMHD");
    PutBE(&b, 20, 4);
    // Width 2, height 1, 8 planes and compression 0, so the two body bytes are the pixels
    // themselves.
    b.insert(b.end(), {0, 2, 0, 1, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 1, 1, 0, 2, 0, 1});
    PutText(&b, "BODY");
    PutBE(&b, 2, 4);
    b.insert(b.end(), {7, 8});
    // The FORM length leaves out the 8 bytes of its own name and length: 842 bytes in all give
    // 834, stored as 0, 0, 3, 0x42.
    const uint32_t form = static_cast<uint32_t>(b.size() - 8);
    for (int i = 0; i < 4; ++i)
        b[4 + i] = static_cast<uint8_t>(form >> (24 - 8 * i));
    return b;
}

class LbmTest : public ImageFileTest
{
protected:
    LbmTest() : ImageFileTest("in.lbm", stdLbm_Load, stdLbm_Write) {}

    // ODD_WIDTH with the body replaced (the sizes follow), for a picture of the given header size.
    static Bytes WithBody(int width, int height, int compression, const Bytes& body)
    {
        // The first 54 bytes end with the palette: 12 for the FORM start, 28 for the header chunk
        // and 14 for the palette chunk.
        Bytes b(ODD_WIDTH.begin(), ODD_WIDTH.begin() + 54);
        // Sizes are big-endian words: width 20000 is 0x4E20, so byte 20 becomes 0x4E and byte 21
        // becomes 0x20.
        b[21] = static_cast<uint8_t>(width), b[20] = static_cast<uint8_t>(width >> 8);
        b[23] = static_cast<uint8_t>(height), b[22] = static_cast<uint8_t>(height >> 8);
        b[30] = static_cast<uint8_t>(compression);
        PutText(&b, "BODY");
        // The length is that of the body as given, and no pad byte follows an odd one.
        PutBE(&b, body.size(), 4);
        b.insert(b.end(), body.begin(), body.end());
        const uint32_t form = static_cast<uint32_t>(b.size() - 8);
        for (int i = 0; i < 4; ++i)
            b[4 + i] = static_cast<uint8_t>(form >> (24 - 8 * i));
        return b;
    }
};

TEST_F(LbmTest, AnOddWidthGivesAFrameOnePixelWider)
{
    tBitmap* bitmap = LoadBytes(ODD_WIDTH);
    ASSERT_NE(bitmap, nullptr) << TestHost::errors;
    // The frame takes the stored row width, 4, not the 3 of the header, so the pad byte shows up
    // as a pixel.
    EXPECT_EQ(bitmap->frames[0]->format.width, 4);
    EXPECT_EQ(bitmap->frames[0]->format.height, 2);
    EXPECT_EQ(FramePixels(bitmap->frames[0]), (Bytes{1, 2, 3, 0, 5, 5, 5, 0}));
    // The file has two palette entries; the third reads as zeros.
    EXPECT_EQ(Bytes(bitmap->palette, bitmap->palette + 9), (Bytes{0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0}));
    stdBitmap_Free(bitmap);
}

TEST_F(LbmTest, WalksTheChunksInsteadOfSearchingForTheirNames)
{
    tBitmap* bitmap = LoadBytes(TrickyFile());
    ASSERT_NE(bitmap, nullptr) << TestHost::errors;
    EXPECT_EQ(FramePixels(bitmap->frames[0]), (Bytes{7, 8}));
    // The bytes that look like a chunk start must arrive as plain palette data.
    EXPECT_EQ(Bytes(bitmap->palette, bitmap->palette + 4), (Bytes{'B', 'O', 'D', 'Y'}));
    EXPECT_EQ(bitmap->palette[767], 0x33); // the 771-byte palette is cut to 768
    stdBitmap_Free(bitmap);
}

TEST_F(LbmTest, RunsReachingPastTheirRowAreCutAtItsEnd)
{
    // 2 x 2: five 7s fill row 0 only; a literal of four fills row 1 with its first two.
    tBitmap* bitmap = LoadBytes(WithBody(2, 2, 1, {0xFC, 7, 3, 1, 2, 3, 4}));
    ASSERT_NE(bitmap, nullptr) << TestHost::errors;
    EXPECT_EQ(FramePixels(bitmap->frames[0]), (Bytes{7, 7, 1, 2}));
    stdBitmap_Free(bitmap);

    // 0x80 repeats its byte 129 times.
    bitmap = LoadBytes(WithBody(130, 1, 1, {0x80, 6, 0, 9}));
    ASSERT_NE(bitmap, nullptr) << TestHost::errors;
    // 0x80 fills 129 of the 130 pixels, and the literal run 0, 9 supplies the last one.
    Bytes expected(129, 6);
    expected.push_back(9);
    EXPECT_EQ(FramePixels(bitmap->frames[0]), expected);
    stdBitmap_Free(bitmap);
}

// Feeds rows to the packer byte by byte and compares the packed form. A pair at the start of a row
// becomes a run (0xFF, 1), but a pair after a literal stays in the literal, where a run would save
// nothing. Three equal bytes do end a literal.
TEST_F(LbmTest, PacksRowsWithByteRun1)
{
    struct Case
    {
        const char* what;
        Bytes row;
        Bytes packed;
    };
    Bytes distinct130;
    for (int i = 0; i < 130; ++i)
        distinct130.push_back(static_cast<uint8_t>(i));
    // A literal run holds at most 128 bytes, with 0x7F as its count byte. The two bytes left over
    // of the 130 start a new run with count byte 0x01.
    Bytes literal128 = {0x7F};
    literal128.insert(literal128.end(), distinct130.begin(), distinct130.begin() + 128);
    literal128.insert(literal128.end(), {0x01, 128, 129});
    // The packer stops a repeat at 128 (0x81) and puts the 129th byte in a literal, although the
    // loader also takes 0x80 as 129.
    Bytes equal129 = {0x81, 4, 0x00, 4};
    const Case cases[] = {
        {"5 equal bytes", Bytes(5, 9), {0xFC, 9}},
        {"one byte", {9}, {0x00, 9}},
        {"two different", {1, 2}, {0x01, 1, 2}},
        {"an equal pair, then another byte", {1, 1, 2}, {0xFF, 1, 0x00, 2}},
        {"a pair at the end of a literal", {1, 2, 2}, {0x02, 1, 2, 2}},
        {"three equal end a literal run", {1, 2, 3, 3, 3}, {0x01, 1, 2, 0xFE, 3}},
        {"a run inside literals", {1, 2, 3, 3, 3, 3, 4}, {0x01, 1, 2, 0xFD, 3, 0x00, 4}},
        {"129 equal bytes", Bytes(129, 4), equal129},
        {"130 different bytes", distinct130, literal128},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes out;
        // A fresh zeroed packer for each case, so that no open run carries over from the row
        // before.
        tLbmPacker packer{};
        packer.out = &out;
        for (uint8_t byte : c.row)
            stdLbm_PackByte(&packer, byte);
        // A run can still grow with the next byte, so the packer has to be told that the row is
        // over before the output is compared.
        stdLbm_PackRowEnd(&packer);
        EXPECT_EQ(out, c.packed);
    }
}

TEST_F(LbmTest, RoundTripsByteForByte)
{
    // Each row mixes up to four equal bytes (the row number) with up to five changing ones, so
    // that the packer switches between repeats and literals all along its 300 pixels.
    tBitmap* made =
        MakeIndexed(300, 7, [](int x, int y) { return static_cast<uint8_t>(x % 9 < 4 ? y : x * 13); });
    ASSERT_EQ(stdLbm_Write(Path("a.lbm").c_str(), made), 1);
    const Bytes file = FileBytes(Path("a.lbm"));
    EXPECT_EQ(Bytes(file.begin() + 8, file.begin() + 12), (Bytes{'P', 'B', 'M', ' '}));
    tBitmap* loaded = stdLbm_Load(Path("a.lbm").c_str(), 0, 0);
    ASSERT_NE(loaded, nullptr) << TestHost::errors;
    ExpectSamePictureAndFile(made, loaded, file, "b.lbm");
}

TEST_F(LbmTest, WritesTheDocumentedChunksAndPadsOddRows)
{
    tBitmap* made = MakeIndexed(3, 1, [](int, int) { return uint8_t{4}; });
    ASSERT_EQ(stdLbm_Write(Path("odd.lbm").c_str(), made), 1);
    const Bytes file = FileBytes(Path("odd.lbm"));
    // The FORM length 0x334 is 820: 4 for the type, 28 for the header chunk, 776 for the palette
    // chunk and 12 for the body chunk. The header keeps the true width 3, and its page size equals
    // the picture size.
    Bytes expected = {'F', 'O', 'R', 'M', 0, 0, 0x03, 0x34, 'P', 'B', 'M', ' ', 'B', 'M', 'H', 'D',
                      0,   0,   0,   20,  0, 3, 0,    1,    0,   0,   0,   0,   8,   0,   1,   0,
                      0,   0,   6,   5,   0, 3, 0,    1,    'C', 'M', 'A', 'P', 0,   0,   3,   0};
    expected.insert(expected.end(), made->palette, made->palette + 768);
    // The row is stored 4 bytes wide: three 4s and a pad byte 0. No pad follows the odd body.
    expected.insert(expected.end(), {'B', 'O', 'D', 'Y', 0, 0, 0, 4, 0xFE, 4, 0x00, 0});
    EXPECT_EQ(file, expected);

    tBitmap* loaded = stdLbm_Load(Path("odd.lbm").c_str(), 0, 0);
    ASSERT_NE(loaded, nullptr) << TestHost::errors;
    // The width grows from 3 to 4 on the way back, because the loader keeps the pad byte as a
    // pixel.
    EXPECT_EQ(FramePixels(loaded->frames[0]), (Bytes{4, 4, 4, 0}));
    stdBitmap_Free(made);
    stdBitmap_Free(loaded);
}

TEST_F(LbmTest, RefusesDamagedFiles)
{
    // Takes the bytes by value, so ODD_WIDTH stays as it is and calls can be nested.
    auto patched = [](Bytes b, size_t at, uint8_t value)
    {
        b[at] = value;
        return b;
    };
    // The patched offsets of ODD_WIDTH: 8 is the FORM type, 12 the header chunk's name, 19 the low
    // byte of its length, 40 the palette's name, 54 the body's name and 61 the low byte of its
    // length. In the packed cases, {0xFD, 1} fills the first row of 4 and leaves nothing for the
    // second, while {3, 1, 2} promises four literal bytes and has two.
    const DamagedFile cases[] = {
        {"not a FORM", patched(ODD_WIDTH, 0, 'X'), "is not an IFF file"},
        {"shorter than a FORM header", Bytes(ODD_WIDTH.begin(), ODD_WIDTH.begin() + 10),
         "is not an IFF file"},
        {"planar", patched(patched(ODD_WIDTH, 8, 'I'), 9, 'L'), "not a chunky IFF picture"},
        {"no header", patched(ODD_WIDTH, 12, 'X'), "no bitmap header"},
        {"header too short", patched(ODD_WIDTH, 19, 12), "no bitmap header"},
        {"no palette", patched(ODD_WIDTH, 40, 'X'), "no palette"},
        {"no body", patched(ODD_WIDTH, 54, 'X'), "no pixels"},
        {"body longer than the file", patched(ODD_WIDTH, 61, 200), "past the end"},
        {"zero width", WithBody(0, 1, 1, {0, 1}), "bad picture size"},
        {"wider than the limit", WithBody(20000, 1, 0, {0, 1}),
         "20000 x 1 pixels; "
         "pictures up to 16384 x 16384 pixels are supported"},
        {"largest picture, tiny body", WithBody(16384, 16384, 1, {0xFF, 1}), "cut short"},
        {"unpacked body too short", WithBody(4, 2, 0, {1, 2, 3}), "cut short"},
        {"packed rows cut short", WithBody(4, 2, 1, {0xFD, 1}), "cut short"},
        {"literal past the body", WithBody(4, 1, 1, {3, 1, 2}), "cut short"},
        {"repeat without its byte", WithBody(4, 1, 1, {0xFD}), "cut short"},
        {"unknown compression", WithBody(2, 1, 2, {0, 1}), "compression 2"},
    };
    ExpectRefusedOrLoaded(cases);
    // Cuts the file at each length from 0 to 70 of its 71 bytes, so that it ends once inside every
    // field; even a single missing body byte must be refused.
    for (size_t length = 0; length < ODD_WIDTH.size(); ++length)
    {
        SCOPED_TRACE(length);
        tBitmap* bitmap = LoadBytes(Bytes(ODD_WIDTH.begin(), ODD_WIDTH.begin() + length));
        EXPECT_EQ(bitmap, nullptr);
        // Null when the test passes; a bitmap returned against expectation is still freed.
        stdBitmap_Free(bitmap);
    }
}
} // namespace
