#pragma once
// Bitmap fonts and text drawing. Every text the player sees in the menus, the head-up display, the
// message lines and the credits is drawn with a font: a strip bitmap holding the glyphs side by side
// at its top, and character ranges mapping 16-bit character codes to a glyph's column and width in the
// strip. Texts are wide (char16_t) strings.
//
// The .sft file, little-endian: "SFNT", version 10, spacing, space width, the default character
// (16 bits) and 2 zero bytes, the number of ranges, 16 zero bytes (40 bytes in all); then per range
// its first and last character (16 bits each) and a glyph of 8 bytes (x, width) for each character;
// then the strip as a complete .bm bitmap up to the end of the file.

#include "stdBitmap.h"
#include "stdRect.h"

#include <cstdint>

constexpr int32_t STDFONT_VERSION = 10;
constexpr int STDFONT_HEADER_SIZE = 40;
constexpr int STDFONT_NAME_SIZE = 32;
// Limits a file is held to: a font has no more ranges than there are characters, and no advance
// wider than the widest picture a strip can be.
constexpr int32_t STDFONT_MAX_RANGES = 65536;
constexpr int32_t STDFONT_MAX_ADVANCE = STDBITMAP_MAX_SIZE;

// Align flags of the centring routines.
constexpr int STDFONT_ALIGN_HCENTER = 0x1;
constexpr int STDFONT_ALIGN_VCENTER = 0x2;

// A glyph: its column in the strip and its width; it is as high as the strip.
struct tFontGlyph
{
    int32_t x;
    int32_t width;
};

// A range of characters first..last; its glyphs follow the record in the same allocation.
struct tFontRange
{
    tFontRange* next;
    uint16_t first;
    uint16_t last;
    tFontGlyph* glyphs; // last - first + 1
};

struct tFont
{
    char name[STDFONT_NAME_SIZE]; // the file part of the path it came from
    int32_t spacing;              // added after every glyph, and between lines
    int32_t spaceWidth;           // the advance of a whitespace character
    uint16_t defaultChar;         // drawn for a character no range covers
    tBitmap* strip;               // named "FONTSTRIP"
    tFontRange range;             // the first range; its glyphs follow the font in the same allocation
};

// Reads a .sft file ("rb"); the strip's frames are made with the last two arguments. Null on failure,
// with the reason reported.
tFont* stdFont_Load(const char* path, int surface, int videoMemory);
// Writes a .sft file ("wb+"); 1 or 0.
int stdFont_Write(const char* path, const tFont* font);
// Frees the strip, the further ranges and the font; null is ignored.
void stdFont_Free(tFont* font);
// An empty font (no strip) with one range of zeroed glyphs; null when first > last.
tFont* stdFont_New(int spacing, int spaceWidth, uint16_t defaultChar, uint16_t first, uint16_t last);
// Appends a range of zeroed glyphs; null when first > last.
tFontRange* stdFont_AddRange(tFont* font, uint16_t first, uint16_t last);

// The glyph of c without falling back to the default character; 1, or 0 with both outputs 0.
int stdFont_GetGlyph(const tFont* font, uint16_t c, int* x, int* width);
// 1 for the space character or a character inside a range.
int stdFont_HasGlyph(const tFont* font, uint16_t c);

// Blit flags are those of stdDisplay_VBufferCopy (STDDISPLAY_COPY_KEYED: the strip's colour key is
// transparent).
//
// One line from x, y, no further right than x + min(maxWidth, the buffer's width - x): a tab moves to
// the next multiple of 8 space widths (at least 16) from x, whitespace advances the space width, a
// glyph is drawn only when its right edge stays left of the limit and advances its width and the
// spacing; the first glyph that does not fit ends the line. Returns the width drawn.
int stdFont_Draw(tVBuffer* dst, const tFont* font, int x, int y, int maxWidth, const char16_t* text,
                 int blitFlags);
// The same for a byte string: bytes 0x80 and above are never whitespace and draw the default glyph.
int stdFont_DrawAscii(tVBuffer* dst, const tFont* font, int x, int y, int maxWidth, const char* text,
                      int blitFlags);
// One character at x, y; whitespace draws nothing and advances the space width. Returns the advance.
int stdFont_DrawChar(tVBuffer* dst, const tFont* font, int x, int y, uint16_t c, int blitFlags);
// Segments between tab characters at tab stops (offsets from x, increasing, the list ending with 0);
// stops a segment has passed are used up, and when none is left a tab advances the tab width. Without
// a list this is stdFont_Draw. Returns the width.
int stdFont_DrawTabbed(tVBuffer* dst, const tFont* font, int x, int y, int maxWidth, const int* tabStops,
                       const char16_t* text, int blitFlags);
// One line centred in a box as the align flags ask (never moved left of x or above y).
int stdFont_DrawCentered(tVBuffer* dst, const tFont* font, int x, int y, int boxWidth, int boxHeight,
                         int alignFlags, const char16_t* text, int blitFlags);
// Word-wrapped lines from x, y against the right edge of rect, each a line (spacing + strip height)
// below the one before, glyphs cut at the rect's bottom.
void stdFont_DrawWrappedLines(tVBuffer* dst, const tFont* font, int x, int y, const tRect* rect,
                              const char16_t* text, int blitFlags);
// Word-wrapped text in rect from y, centred horizontally (each line on its own) and vertically (the
// whole block, y then being ignored) as the align flags ask.
void stdFont_DrawWrapped(tVBuffer* dst, const tFont* font, int y, const tRect* rect, int alignFlags,
                         const char16_t* text, int blitFlags);

// Breaks the line that starts at text, laid out from x towards rect.x + rect.width: words (runs of
// characters that are no break) go on the line together with the breaks after them until one would
// reach the right edge; a word too wide for an empty line is kept whole. Sets count to the line's
// characters and returns where the next line starts, or null for the last line.
const char16_t* stdFont_NextLine(const char16_t* text, const tFont* font, int x, const tRect* rect,
                                 int* count);
// 1 for whitespace, U+2028 and U+2029.
int stdFont_IsBreak(uint16_t c);
// Whitespace (tabs too) counts the space width, any other character its glyph's width plus spacing.
int stdFont_GetTextWidth(const tFont* font, const char16_t* text);
int stdFont_GetTextWidthN(const tFont* font, const char16_t* text, int n);
// Lines of the wrapped text x (spacing + strip height); 0 for a null text.
int stdFont_MeasureWrapped(const tFont* font, const char16_t* text, const tRect* rect);
// The widest of the wrapped lines, measured as stdFont_GetTextWidth.
int stdFont_MeasureWrappedWidth(const tFont* font, const char16_t* text, const tRect* rect);
