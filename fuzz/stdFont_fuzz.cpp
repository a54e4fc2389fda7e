// The .sft reader: a loaded font is drawn with every character its ranges cover, so a glyph outside
// its strip is a read the sanitizer sees.
#include "fuzzImage.h"

#include "stdFont.h"

// Loads the input as a font and, if that succeeds, builds a string from the font's own ranges and
// passes it to the drawing, wrapping and measuring calls. Drawing needs a first strip frame,
// because the canvas copies its colour format; the width call runs without one. The live block
// count is taken before the load, so font and canvas must both be freed before the balance check.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_Host();
    const std::string path = Fuzz_WriteFile("input.sft", data, size);
    const int before = Fuzz_LiveBlocks();
    tFont* font = stdFont_Load(path.c_str(), 0, 0);
    if (font)
    {
        if (font->strip) Fuzz_ReadEveryPixel(font->strip);
        std::u16string text = u"\t ";
        for (const tFontRange* range = &font->range; range; range = range->next)
            for (uint32_t c = range->first; c <= range->last && text.size() < 300; ++c)
                text += static_cast<char16_t>(c);
        text += u"Z\u2028x";
        if (font->strip && font->strip->numFrames > 0 && font->strip->frames[0])
        {
            tVideoFormat format{};
            format.width = 64;
            format.height = 24;
            format.colorFormat = font->strip->frames[0]->format.colorFormat;
            if (tVBuffer* canvas = stdDisplay_VBufferNew(&format, 0, 0, nullptr))
            {
                stdFont_Draw(canvas, font, 2, 1, 60, text.c_str(), STDDISPLAY_COPY_KEYED);
                const tRect rect{4, 2, 40, 20};
                stdFont_DrawWrapped(canvas, font, 0, &rect, STDFONT_ALIGN_HCENTER | STDFONT_ALIGN_VCENTER,
                                    text.c_str(), STDDISPLAY_COPY_KEYED);
                stdFont_MeasureWrapped(font, text.c_str(), &rect);
                stdDisplay_VBufferFree(canvas);
            }
        }
        stdFont_GetTextWidth(font, text.c_str());
        stdFont_Free(font);
    }
    Fuzz_CheckBalance(before, "stdFont");
    return 0;
}
