/*
 * Loads, builds, writes and frees bitmap fonts, and uses them to measure, wrap and draw text. A
 * font is a chain of character ranges whose glyphs name a column and a width in one strip picture;
 * the drawing calls look a character up, copy its columns to the target buffer and advance a pen.
 * Wrapped drawing and measuring both take their lines from stdFont_NextLine, so line counts and
 * drawn lines agree. Fonts and ranges are allocated through stdCore_host, which must therefore be
 * set up before a font is created or loaded, and stdFont_Free releases a font with its ranges and
 * strip.
 */
#include "stdFont.h"

#include "stdBytes.h"
#include "stdCore.h"
#include "stdFnames.h"
#include "stdHostFile.h"
#include "stdString.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace
{
constexpr char FONT_MAGIC[4] = {'S', 'F', 'N', 'T'};
// On disk a glyph is two 32-bit values, column then width, and a range head is two 16-bit
// character codes.
constexpr int FONT_GLYPH_BYTES = 8;
constexpr int FONT_RANGE_HEAD_BYTES = 4;
constexpr char16_t CHAR_TAB = u'\t';
// A code standing for a byte of 0x80 and above in a byte string: no character of its own, so it
// draws the default glyph.
constexpr int CODE_DEFAULT_ONLY = -1;

void* Alloc(size_t size)
{
    return stdCore_host->alloc(size);
}

void Free(void* block)
{
    if (block) stdCore_host->free(block);
}

// Whitespace as the C library's wide classification knows it: the ASCII controls and space, next
// line, and the Unicode spaces that allow a break (the no-break spaces are glyphs). The line and
// paragraph separators are break opportunities of their own (stdFont_IsBreak), drawn by their glyph.
bool IsSpace(int c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200A) || c == 0x205F || c == 0x3000;
}

// Eight spaces, but at least 16 pixels: a space width of 5 gives 40, a width of 1 gives 16. The
// minimum also keeps the divisor in NextTab above zero when the space width is 0.
int TabWidth(const tFont* font)
{
    const int t = 8 * font->spaceWidth;
    return t < 16 ? 16 : t;
}

// The next tab stop after pos on a grid of width t anchored at origin.
int NextTab(int pos, int origin, int t)
{
    // The division rounds down for positions left of the origin too, so the result lies strictly
    // after pos. With t = 16 and origin 0, pos 0 gives 16, 20 gives 32, -1 gives 0 and -16 gives
    // 0. A pen already on a stop moves on to the next one.
    const int rel = pos - origin;
    const int steps = rel >= 0 ? rel / t : -((-rel + t - 1) / t);
    return origin + t * (steps + 1);
}

// Glyphs come from the strip's first frame. A font fresh from stdFont_New has no strip; it then
// gets null here and a height of 0, so Blit draws nothing while the pen still advances.
tVBuffer* StripFrame(const tFont* font)
{
    if (!font->strip || font->strip->numFrames < 1 || !font->strip->frames) return nullptr;
    return font->strip->frames[0];
}

int StripHeight(const tFont* font)
{
    const tVBuffer* frame = StripFrame(font);
    return frame ? frame->format.height : 0;
}

const tFontGlyph* Find(const tFont* font, int c)
{
    // The negative marker for high bytes matches no range. Where ranges overlap, the one earliest
    // in the chain wins.
    if (c < 0) return nullptr;
    for (const tFontRange* r = &font->range; r; r = r->next)
        if (c >= r->first && c <= r->last) return &r->glyphs[c - r->first];
    return nullptr;
}

// The glyph of c, else of the default character, else nothing: width 0 at column 0.
tFontGlyph Lookup(const tFont* font, int c)
{
    const tFontGlyph* g = Find(font, c);
    if (!g) g = Find(font, font->defaultChar);
    return g ? *g : tFontGlyph{0, 0};
}

// Glyphs start at row 0 of the strip. The copy clips against the destination but not against the
// source, so the height is held to the strip's rows here, while the columns rely on the check
// ReadFont makes. A null dst is accepted and draws nothing, which stdFont_DrawChar depends on.
void Blit(tVBuffer* dst, const tFont* font, const tFontGlyph& glyph, int x, int y, int height, int flags)
{
    tVBuffer* strip = StripFrame(font);
    if (!dst || !strip || glyph.width <= 0 || height <= 0) return;
    const tRect area{glyph.x, 0, glyph.width, std::min(height, strip->format.height)};
    stdDisplay_VBufferCopy(dst, strip, x, y, &area, flags);
}

// A run of character codes: wide text, or bytes with the high ones marked, up to a count or the end.
struct tCodes
{
    const char16_t* wide = nullptr;
    const char* bytes = nullptr;
    int count = INT_MAX;

    // Code 0 means the end, whether it comes from the count or from a terminator inside the text.
    // The count is tested first, so nothing at or beyond it is read. Bytes are made unsigned
    // before the comparison, because a plain char may be signed.
    int At(int i) const
    {
        if (i >= count) return 0;
        if (wide) return wide[i];
        const uint8_t b = static_cast<uint8_t>(bytes[i]);
        return b >= 0x80 ? CODE_DEFAULT_ONLY : b;
    }
};

bool CodeIsSpace(int code, bool bytes)
{
    if (code < 0) return false;
    return bytes ? (code >= 0x09 && code <= 0x0D) || code == 0x20 : IsSpace(code);
}

// Draws codes from x with the pen stopping at the first glyph whose right edge does not stay left of
// limit; glyphs are cut to height rows. Returns the pen's advance.
int DrawCodes(tVBuffer* dst, const tFont* font, int x, int y, const tCodes& codes, int64_t limit, int height,
              int flags)
{
    // Tabs are placed on a grid that starts at x, the same grid stdFont_NextLine measures with.
    // Only glyphs are tested against the limit; spaces and tabs may carry the pen past it, and the
    // returned advance includes them as well as the spacing after the last glyph.
    const int tab = TabWidth(font);
    const bool bytes = codes.bytes != nullptr;
    int pen = x;
    for (int i = 0;; ++i)
    {
        const int c = codes.At(i);
        if (c == 0) break;
        // The tab must be tested before the whitespace case, which would also accept it and
        // advance by a single space.
        if (c == CHAR_TAB)
            pen = NextTab(pen, x, tab);
        else if (CodeIsSpace(c, bytes))
            pen += font->spaceWidth;
        else
        {
            const tFontGlyph g = c == CODE_DEFAULT_ONLY ? Lookup(font, font->defaultChar) : Lookup(font, c);
            // The limit is exclusive: with the pen at 0 and a limit of 10, a glyph 9 wide is drawn
            // and one 10 wide ends the run. The sum is formed in 64 bits so that it cannot
            // overflow near a large limit.
            if (static_cast<int64_t>(pen) + g.width >= limit) break;
            Blit(dst, font, g, pen, y, height, flags);
            pen += font->spacing + g.width;
        }
    }
    return pen - x;
}

// The nearer of x + maxWidth and the buffer's right edge. In a buffer 640 wide, x = 600 with
// maxWidth 100 gives 600 + min(100, 40) = 640. The 64-bit arithmetic allows a maxWidth as large as
// INT_MAX.
int64_t LineLimit(const tVBuffer* dst, int x, int maxWidth)
{
    return static_cast<int64_t>(x) + std::min<int64_t>(maxWidth, static_cast<int64_t>(dst->format.width) - x);
}

// The font's spacing serves twice: between glyphs along a line and between lines down the page.
int LineHeight(const tFont* font)
{
    return font->spacing + StripHeight(font);
}

// The height glyphs keep on a line at y when they are cut at the rectangle's bottom.
int CutHeight(const tFont* font, int y, const tRect* rect)
{
    // With a rectangle from y = 10 and 20 high, a line at y = 25 has 30 - 25 = 5 rows left. Below
    // the bottom the result is 0, which makes Blit skip the glyphs. The top edge is not
    // considered: a line that starts above the rectangle keeps its full height.
    const int64_t room = static_cast<int64_t>(rect->y) + rect->height - y;
    return static_cast<int>(std::clamp<int64_t>(room, 0, StripHeight(font)));
}

// Empty text counts as one line, because the last line is counted even when it holds no
// characters.
int CountLines(const tFont* font, const char16_t* text, int x, const tRect* rect)
{
    int lines = 0;
    for (const char16_t* line = text; line;)
    {
        int count = 0;
        line = stdFont_NextLine(line, font, x, rect, &count);
        ++lines;
    }
    return lines;
}

size_t GlyphCount(uint16_t first, uint16_t last)
{
    // Widened before the sum: the range 0 to 65535 has 65536 glyphs, which a 16-bit result would
    // wrap to 0. The caller must have made sure that first is not above last.
    return static_cast<size_t>(last) - first + 1;
}

// One block holds the font and, right behind it, the glyphs of its first range, so that range is
// never freed by itself. The block is zeroed: there is no strip and no next range yet, and every
// glyph is empty until it is filled in.
tFont* NewFont(uint16_t first, uint16_t last)
{
    const size_t n = GlyphCount(first, last);
    auto* font = static_cast<tFont*>(Alloc(sizeof(tFont) + n * sizeof(tFontGlyph)));
    if (!font) return nullptr;
    std::memset(font, 0, sizeof(tFont) + n * sizeof(tFontGlyph));
    font->range.first = first;
    font->range.last = last;
    font->range.glyphs = reinterpret_cast<tFontGlyph*>(font + 1);
    return font;
}

// A further range with its glyphs in one block of its own, so a single Free releases both. It
// belongs to the caller until it is linked into a font.
tFontRange* NewRange(uint16_t first, uint16_t last)
{
    const size_t n = GlyphCount(first, last);
    auto* range = static_cast<tFontRange*>(Alloc(sizeof(tFontRange) + n * sizeof(tFontGlyph)));
    if (!range) return nullptr;
    std::memset(range, 0, sizeof(tFontRange) + n * sizeof(tFontGlyph));
    range->first = first;
    range->last = last;
    range->glyphs = reinterpret_cast<tFontGlyph*>(range + 1);
    return range;
}

// The result is false in every case, so a reader can report the damage and fail in one statement.
bool Refuse(const char* path, const char* what)
{
    STD_REPORT(printError, "Error: Font file '%s' is damaged: %s.\n", path, what);
    return false;
}

// Reads a range's glyphs into it, refusing negative columns and widths (the strip is checked later).
bool ReadGlyphs(stdFile_t file, const char* path, tFontRange* range)
{
    // The range must already carry its bounds and its glyph storage; the bounds decide how many
    // bytes are read.
    const size_t n = GlyphCount(range->first, range->last);
    std::vector<uint8_t> bytes(n * FONT_GLYPH_BYTES);
    if (!stdHostFile_ReadExact(stdCore_host, file, bytes.data(), bytes.size()))
        return Refuse(path, "it is cut short");
    tByteReader r = stdBytes_Reader(bytes.data(), bytes.size());
    for (size_t i = 0; i < n; ++i)
    {
        range->glyphs[i].x = stdBytes_ReadI32(&r);
        range->glyphs[i].width = stdBytes_ReadI32(&r);
        if (range->glyphs[i].x < 0 || range->glyphs[i].width < 0)
            return Refuse(path, "a glyph has a negative size");
    }
    return true;
}

// The first and last character of the next range, checked against each other and against the bytes
// that are left for its glyphs.
bool ReadRangeHead(stdFile_t file, const char* path, int64_t* left, uint16_t* first, uint16_t* last)
{
    uint8_t head[FONT_RANGE_HEAD_BYTES];
    if (!stdHostFile_ReadExact(stdCore_host, file, head, sizeof head)) return Refuse(path, "it is cut short");
    tByteReader r = stdBytes_Reader(head, sizeof head);
    *first = stdBytes_ReadU16(&r);
    *last = stdBytes_ReadU16(&r);
    if (*first > *last) return Refuse(path, "a character range ends before it starts");
    // Checked before the caller allocates the glyph table, so a short file cannot ask for a large
    // one. A range of 26 characters needs 4 + 208 bytes; with 200 left, 196 remain after the head
    // and the file is refused. A negative count skips the check, and a file that ends early is
    // then caught by the exact read of the glyphs.
    const int64_t bytes = static_cast<int64_t>(GlyphCount(*first, *last)) * FONT_GLYPH_BYTES;
    if (*left >= 0)
    {
        *left -= FONT_RANGE_HEAD_BYTES;
        if (bytes > *left) return Refuse(path, "it is cut short");
        *left -= bytes;
    }
    return true;
}

// The file is taken strictly in order: header, each range head with its glyphs, then the strip
// bitmap from wherever the ranges end. On failure *out may already hold a partly filled font,
// which the caller must free.
bool ReadFont(stdFile_t file, const char* path, int surface, int videoMemory, tFont** out)
{
    uint8_t header[STDFONT_HEADER_SIZE];
    if (!stdHostFile_ReadExact(stdCore_host, file, header, sizeof header))
        return Refuse(path, "it is cut short");
    tByteReader r = stdBytes_Reader(header, sizeof header);
    char magic[4];
    stdBytes_ReadBytes(&r, magic, sizeof magic);
    const int32_t version = stdBytes_ReadI32(&r);
    const int32_t spacing = stdBytes_ReadI32(&r);
    const int32_t spaceWidth = stdBytes_ReadI32(&r);
    const uint16_t defaultChar = stdBytes_ReadU16(&r);
    // WriteFont puts a zero here. The value is not used, but it has to be read so that the range
    // count comes from the right position.
    stdBytes_ReadU16(&r);
    const int32_t rangeCount = stdBytes_ReadI32(&r);
    if (std::memcmp(magic, FONT_MAGIC, sizeof magic) != 0 || version != STDFONT_VERSION)
        return Refuse(path, "bad signature or version");
    if (spacing < 0 || spacing > STDFONT_MAX_ADVANCE || spaceWidth < 0 || spaceWidth > STDFONT_MAX_ADVANCE)
        return Refuse(path, "bad spacing or space width");
    if (rangeCount < 1 || rangeCount > STDFONT_MAX_RANGES)
        return Refuse(path, "bad number of character ranges");
    int64_t left = stdHostFile_BytesLeft(stdCore_host, file);
    if (left == -2) return Refuse(path, "it cannot be read");

    uint16_t first, last;
    if (!ReadRangeHead(file, path, &left, &first, &last)) return false;
    // Handed to the caller as soon as it exists, before anything else can fail, so that
    // stdFont_Load can free it after a later refusal.
    tFont* font = NewFont(first, last);
    if (!font) return Refuse(path, "out of memory");
    *out = font;
    stdString_SafeCopy(font->name, stdFnames_FilePart(path), sizeof font->name);
    font->spacing = spacing;
    font->spaceWidth = spaceWidth;
    font->defaultChar = defaultChar;
    if (!ReadGlyphs(file, path, &font->range)) return false;
    tFontRange* tail = &font->range;
    for (int32_t i = 1; i < rangeCount; ++i)
    {
        if (!ReadRangeHead(file, path, &left, &first, &last)) return false;
        tFontRange* range = NewRange(first, last);
        if (!range) return Refuse(path, "out of memory");
        // Linked before its glyphs are read, so a failed read leaves the range reachable for
        // stdFont_Free.
        tail->next = range;
        tail = range;
        if (!ReadGlyphs(file, path, range)) return false;
    }

    font->strip = stdBitmap_LoadFromFile(file, surface, videoMemory);
    if (!font->strip) return Refuse(path, "its strip bitmap cannot be read");
    stdString_SafeCopy(font->strip->name, "FONTSTRIP", sizeof font->strip->name);
    // Every glyph must lie inside the strip, or drawing it would copy from outside the picture.
    const int64_t stripWidth = font->strip->frames[0]->format.width;
    // A glyph may end exactly at the strip's edge: column 100 with width 28 fits a strip 128 wide.
    // Both values can be as large as an int32_t allows, hence the 64-bit sum.
    for (const tFontRange* range = &font->range; range; range = range->next)
        for (size_t i = 0; i < GlyphCount(range->first, range->last); ++i)
            if (static_cast<int64_t>(range->glyphs[i].x) + range->glyphs[i].width > stripWidth)
                return Refuse(path, "a glyph lies outside its strip");
    return true;
}

// Writes the same order of fields that ReadFont expects, so the two must be changed together. The
// font must have a strip, which stdFont_Write checks beforehand.
bool WriteFont(stdFile_t file, const tFont* font)
{
    // The first range is part of the font itself, so the count is at least 1, the least that
    // ReadFont accepts.
    int32_t rangeCount = 0;
    for (const tFontRange* range = &font->range; range; range = range->next)
        ++rangeCount;
    uint8_t header[STDFONT_HEADER_SIZE];
    tByteWriter w = stdBytes_Writer(header, sizeof header);
    stdBytes_WriteBytes(&w, FONT_MAGIC, sizeof FONT_MAGIC);
    stdBytes_WriteI32(&w, STDFONT_VERSION);
    stdBytes_WriteI32(&w, font->spacing);
    stdBytes_WriteI32(&w, font->spaceWidth);
    stdBytes_WriteU16(&w, font->defaultChar);
    stdBytes_WriteU16(&w, 0);
    stdBytes_WriteI32(&w, rangeCount);
    stdBytes_WriteZeros(&w, 16);
    if (!stdHostFile_WriteExact(stdCore_host, file, header, sizeof header)) return false;
    for (const tFontRange* range = &font->range; range; range = range->next)
    {
        std::vector<uint8_t> bytes;
        tByteWriter rw = stdBytes_Writer(&bytes);
        stdBytes_WriteU16(&rw, range->first);
        stdBytes_WriteU16(&rw, range->last);
        for (size_t i = 0; i < GlyphCount(range->first, range->last); ++i)
        {
            stdBytes_WriteI32(&rw, range->glyphs[i].x);
            stdBytes_WriteI32(&rw, range->glyphs[i].width);
        }
        if (!stdHostFile_WriteExact(stdCore_host, file, bytes.data(), bytes.size())) return false;
    }
    return stdBitmap_WriteToFile(file, font->strip) != 0;
}
} // namespace

tFont* stdFont_Load(const char* path, int surface, int videoMemory)
{
    if (!path) return nullptr;
    const stdFile_t file = stdCore_host->fileOpen(path, "rb");
    if (!file)
    {
        STD_REPORT(printError, "Error: Unable to open font file '%s'.\n", path);
        return nullptr;
    }
    tFont* font = nullptr;
    const bool ok = ReadFont(file, path, surface, videoMemory, &font);
    // Closed on success and failure alike, since the strip has been read by now. After a refusal
    // font is null or partly filled, and stdFont_Free takes both.
    stdCore_host->fileClose(file);
    if (!ok)
    {
        stdFont_Free(font);
        return nullptr;
    }
    return font;
}

int stdFont_Write(const char* path, const tFont* font)
{
    if (!path || !font || !font->strip) return 0;
    const stdFile_t file = stdCore_host->fileOpen(path, "wb+");
    if (!file)
    {
        STD_REPORT(printError, "Error: Unable to open font file '%s' for writing.\n", path);
        return 0;
    }
    // The font is written while the argument is evaluated, so the helper gets the file and the
    // outcome together once writing is over.
    return stdHostFile_CloseWritten(file, path, WriteFont(file, font));
}

void stdFont_Free(tFont* font)
{
    if (!font) return;
    stdBitmap_Free(font->strip);
    // Starts at the second range, because the first lies in the font's own block. The link is read
    // before the block that holds it is freed.
    for (tFontRange* range = font->range.next; range;)
    {
        tFontRange* next = range->next;
        Free(range);
        range = next;
    }
    Free(font);
}

// The font starts without a strip and with all glyphs empty; the caller fills in both. Null is
// returned for reversed bounds or when memory runs out.
tFont* stdFont_New(int spacing, int spaceWidth, uint16_t defaultChar, uint16_t first, uint16_t last)
{
    if (first > last) return nullptr;
    tFont* font = NewFont(first, last);
    if (!font) return nullptr;
    font->spacing = spacing;
    font->spaceWidth = spaceWidth;
    font->defaultChar = defaultChar;
    return font;
}

tFontRange* stdFont_AddRange(tFont* font, uint16_t first, uint16_t last)
{
    if (!font || first > last) return nullptr;
    tFontRange* range = NewRange(first, last);
    if (!range) return nullptr;
    // Appended at the end, so on overlapping characters the ranges added earlier keep precedence
    // in Find. The font owns the range from here on.
    tFontRange* tail = &font->range;
    while (tail->next)
        tail = tail->next;
    tail->next = range;
    return range;
}

// Reports the character's own glyph without falling back to the default one, unlike drawing. Both
// outputs are set to 0 when there is no glyph or no font, and either pointer may be null.
int stdFont_GetGlyph(const tFont* font, uint16_t c, int* x, int* width)
{
    const tFontGlyph* g = font ? Find(font, c) : nullptr;
    if (x) *x = g ? g->x : 0;
    if (width) *width = g ? g->width : 0;
    return g ? 1 : 0;
}

int stdFont_HasGlyph(const tFont* font, uint16_t c)
{
    if (!font) return 0;
    // The plain space counts as present even without a glyph, since drawing just advances by the
    // space width. Other whitespace counts only if a range covers it.
    return c == u' ' || Find(font, c) ? 1 : 0;
}

// Draws a single line and never wraps: a line feed in the text is whitespace and merely advances
// the pen by a space. The result is the pen's advance, not the right edge of the last glyph.
int stdFont_Draw(tVBuffer* dst, const tFont* font, int x, int y, int maxWidth, const char16_t* text,
                 int blitFlags)
{
    if (!dst || !font || !text) return 0;
    tCodes codes;
    codes.wide = text;
    return DrawCodes(dst, font, x, y, codes, LineLimit(dst, x, maxWidth), StripHeight(font), blitFlags);
}

int stdFont_DrawAscii(tVBuffer* dst, const tFont* font, int x, int y, int maxWidth, const char* text,
                      int blitFlags)
{
    if (!dst || !font || !text) return 0;
    tCodes codes;
    codes.bytes = text;
    return DrawCodes(dst, font, x, y, codes, LineLimit(dst, x, maxWidth), StripHeight(font), blitFlags);
}

int stdFont_DrawChar(tVBuffer* dst, const tFont* font, int x, int y, uint16_t c, int blitFlags)
{
    if (!font) return 0;
    // A tab is treated as an ordinary space here, since a single character has no line start to
    // anchor a grid. A null dst still returns the advance, as Blit ignores it.
    if (IsSpace(c)) return font->spaceWidth;
    const tFontGlyph g = Lookup(font, c);
    Blit(dst, font, g, x, y, StripHeight(font), blitFlags);
    return font->spacing + g.width;
}

// tabStops is a list of offsets from x in ascending order, ended by 0. The text is drawn in
// segments between tabs, and width is the pen's offset from x throughout.
int stdFont_DrawTabbed(tVBuffer* dst, const tFont* font, int x, int y, int maxWidth, const int* tabStops,
                       const char16_t* text, int blitFlags)
{
    if (!tabStops) return stdFont_Draw(dst, font, x, y, maxWidth, text, blitFlags);
    if (!dst || !font || !text) return 0;
    const int tab = TabWidth(font);
    int width = 0;
    for (const char16_t* segment = text;;)
    {
        if (static_cast<int64_t>(x) + width >= dst->format.width) break;
        const char16_t* end = segment;
        while (*end && *end != CHAR_TAB)
            ++end;
        tCodes codes;
        codes.wide = segment;
        codes.count = static_cast<int>(end - segment);
        const int at = x + width;
        width += DrawCodes(dst, font, at, y, codes, LineLimit(dst, at, maxWidth - width), StripHeight(font),
                           blitFlags);
        if (*end != CHAR_TAB) break;
        // Stops already passed are skipped, and each stop serves one tab. With stops 50 and 100
        // and a first column 70 wide, 50 is dropped and the next column starts at 100. A stop
        // equal to width is still used and leaves the pen in place. Once the list is used up, a
        // tab adds the fixed tab width without aligning to a grid.
        while (*tabStops && *tabStops < width)
            ++tabStops;
        if (*tabStops)
            width = *tabStops++;
        else
            width += tab;
        segment = end + 1;
    }
    return width;
}

int stdFont_DrawCentered(tVBuffer* dst, const tFont* font, int x, int y, int boxWidth, int boxHeight,
                         int alignFlags, const char16_t* text, int blitFlags)
{
    if (!dst || !font || !text) return 0;
    if (alignFlags == 0) return stdFont_Draw(dst, font, x, y, boxWidth, text, blitFlags);
    int dx = 0, dy = 0;
    // Text wider than the box starts at its left edge instead of left of it. In a box 200 wide,
    // text of 120 gives dx = 40, and the remaining width of 160 keeps the right limit at x + 200.
    if (alignFlags & STDFONT_ALIGN_HCENTER)
        dx = std::max(0, (boxWidth - stdFont_GetTextWidth(font, text)) / 2);
    if (alignFlags & STDFONT_ALIGN_VCENTER) dy = std::max(0, (boxHeight - StripHeight(font)) / 2);
    return stdFont_Draw(dst, font, x + dx, y + dy, boxWidth - dx, text, blitFlags);
}

// Finds where the line starting at text ends: the result is the start of the next line, or null
// when this is the last, and count is the number of characters on this line including the breaks
// behind its last word. Line feeds do not force a new line; they are break opportunities like
// spaces.
const char16_t* stdFont_NextLine(const char16_t* text, const tFont* font, int x, const tRect* rect,
                                 int* count)
{
    if (count) *count = 0;
    if (!text || !font || !rect) return nullptr;
    const int tab = TabWidth(font);
    const int64_t right = static_cast<int64_t>(rect->x) + rect->width;
    int committedWidth = 0, committedCount = 0; // whole words with the breaks after them
    int wordStart = 0, wordWidth = 0;           // the current word and the breaks after it so far
    bool inBreaks = false;
    for (int i = 0;; ++i)
    {
        const char16_t c = text[i];
        const bool isBreak = c != 0 && stdFont_IsBreak(c);
        if (c == 0 || isBreak)
        {
            // Tested at the end of a word. With advances of 10 per glyph and 5 per space, "ab cd"
            // at x = 0 and a right edge of 40 commits 25 for "ab " and finds 25 + 20 = 45 after
            // "cd", so the line takes 3 characters and the next starts at "cd". Without a
            // committed word the line goes on, so an overlong first word stays whole and each
            // returned line advances the text, which keeps the callers' loops finite.
            if (static_cast<int64_t>(x) + committedWidth + wordWidth >= right && committedCount > 0)
            {
                if (count) *count = committedCount;
                return text + wordStart;
            }
            if (c == 0)
            {
                if (count) *count = i;
                return nullptr;
            }
            inBreaks = true;
        }
        else if (inBreaks)
        {
            committedWidth += wordWidth;
            committedCount = i;
            wordStart = i;
            wordWidth = 0;
            inBreaks = false;
        }
        // A tab's width depends on its place on the line, so it is measured from the line's start,
        // matching the grid of DrawCodes.
        const int pos = committedWidth + wordWidth;
        if (c == CHAR_TAB)
            wordWidth += NextTab(pos, 0, tab) - pos;
        else if (IsSpace(c))
            wordWidth += font->spaceWidth;
        else
            wordWidth += Lookup(font, c).width + font->spacing;
    }
}

int stdFont_IsBreak(uint16_t c)
{
    return IsSpace(c) || c == 0x2028 || c == 0x2029 ? 1 : 0;
}

int stdFont_GetTextWidthN(const tFont* font, const char16_t* text, int n)
{
    if (!font || !text) return 0;
    int width = 0;
    // Stops at n characters or at the terminator, whichever comes first. A tab counts as one
    // space, so the result differs from the drawn advance for text with tabs.
    for (int i = 0; i < n && text[i]; ++i)
        width += IsSpace(text[i]) ? font->spaceWidth : Lookup(font, text[i]).width + font->spacing;
    return width;
}

int stdFont_GetTextWidth(const tFont* font, const char16_t* text)
{
    return stdFont_GetTextWidthN(font, text, INT_MAX);
}

void stdFont_DrawWrappedLines(tVBuffer* dst, const tFont* font, int x, int y, const tRect* rect,
                              const char16_t* text, int blitFlags)
{
    if (!dst || !font || !rect || !text) return;
    for (const char16_t* line = text; line;)
    {
        int count = 0;
        const char16_t* next = stdFont_NextLine(line, font, x, rect, &count);
        tCodes codes;
        codes.wide = line;
        codes.count = count;
        // No right limit is needed, because stdFont_NextLine has already chosen the characters. A
        // word too long for the rectangle therefore runs past its right edge, up to the buffer's.
        // Lines below the bottom are still walked, with a height of 0.
        DrawCodes(dst, font, x, y, codes, INT64_MAX, CutHeight(font, y, rect), blitFlags);
        line = next;
        y += LineHeight(font);
    }
}

void stdFont_DrawWrapped(tVBuffer* dst, const tFont* font, int y, const tRect* rect, int alignFlags,
                         const char16_t* text, int blitFlags)
{
    if (!dst || !font || !rect || !text) return;
    // Replaces the y passed in. Three lines of 20 in a rectangle 100 high start (100 - 60) / 2 =
    // 20 below its top; text taller than the rectangle starts above it.
    if (alignFlags & STDFONT_ALIGN_VCENTER)
        y = rect->y + (rect->height - CountLines(font, text, rect->x, rect) * LineHeight(font)) / 2;
    if (!(alignFlags & STDFONT_ALIGN_HCENTER))
    {
        stdFont_DrawWrappedLines(dst, font, rect->x, y, rect, text, blitFlags);
        return;
    }
    const int tab = TabWidth(font);
    for (const char16_t* line = text; line;)
    {
        int count = 0;
        const char16_t* next = stdFont_NextLine(line, font, rect->x, rect, &count);
        // The width covers all characters of the line, including the breaks at its end, so these
        // take part in the centring.
        int width = 0;
        for (int i = 0; i < count; ++i)
        {
            if (line[i] == CHAR_TAB)
                width = NextTab(width, 0, tab);
            else if (IsSpace(line[i]))
                width += font->spaceWidth;
            else
                width += Lookup(font, line[i]).width + font->spacing;
        }
        // Tabs of a centred line go to the buffer's own grid, not the line's.
        int pen = rect->x + (rect->width - width) / 2;
        const int height = CutHeight(font, y, rect);
        // DrawCodes cannot be used for this line, since it anchors tabs at the starting x.
        for (int i = 0; i < count; ++i)
        {
            if (line[i] == CHAR_TAB)
                pen = NextTab(pen, 0, tab);
            else if (IsSpace(line[i]))
                pen += font->spaceWidth;
            else
            {
                const tFontGlyph g = Lookup(font, line[i]);
                Blit(dst, font, g, pen, y, height, blitFlags);
                pen += g.width + font->spacing;
            }
        }
        line = next;
        y += LineHeight(font);
    }
}

// The height includes the spacing below the last line: 3 lines with a strip of 11 rows and a
// spacing of 1 give 36. Empty text has the height of one line.
int stdFont_MeasureWrapped(const tFont* font, const char16_t* text, const tRect* rect)
{
    if (!font || !text || !rect) return 0;
    return CountLines(font, text, rect->x, rect) * LineHeight(font);
}

int stdFont_MeasureWrappedWidth(const tFont* font, const char16_t* text, const tRect* rect)
{
    if (!font || !text || !rect) return 0;
    int widest = 0;
    for (const char16_t* line = text; line;)
    {
        int count = 0;
        const char16_t* next = stdFont_NextLine(line, font, rect->x, rect, &count);
        // Includes the breaks at the line's end and counts a tab as one space, as
        // stdFont_GetTextWidthN does.
        widest = std::max(widest, stdFont_GetTextWidthN(font, line, count));
        line = next;
    }
    return widest;
}
