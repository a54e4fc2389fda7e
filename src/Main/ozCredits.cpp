#include "ozCredits.h"

#include "ozCommandLine.h"
#include "ozMain.h"

#include "stdCore.h"
#include "stdDisplay.h"
#include "stdFont.h"
#include "stdMci.h"
#include "stdStrTable.h"
#include "stdWindow.h"

#include "platEvents.h"
#include "platWindow.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int TEXT_FIRST = 224;
constexpr int SHADES = 32;
// The last colour of the fade's ramp (2 + 219): colours 222 and 223 are black.
constexpr int RAMP_LAST = 221;
// The text's full colour, which both ramps run up to from black: a pale blue that reads on the black
// screen (a ramp up to a deep blue left the text barely visible).
constexpr int INK[3] = {176, 196, 255};

int started;
int running;
int done;
tStrTable table;
tFont* largeFont;
tFont* smallFont;
uint8_t palette[768];
tVBuffer* block; // the entry being fed, drawn at its top
tVBuffer* band;  // clean copies of the screen's top and bottom rows
uint8_t* fade;
uint32_t startMs;
int64_t scrolled;
int rowsLeft;
int blockOffset;
int nextEntry;
int blankBlocks;
bool inactive;
uint32_t inactiveSinceMs;

tRect Rows(int first, int count)
{
    return {0, first, OZCREDITS_WIDTH, count};
}

void FreeBuffers()
{
    stdDisplay_VBufferFree(block);
    stdDisplay_VBufferFree(band);
    block = band = nullptr;
    if (fade) stdCore_host->free(fade);
    fade = nullptr;
}

bool OpenDisplay()
{
    const int full = ozCommandLine_options.windowGUI ? 0 : 1;
    const tDisplayDeviceCriteria criteria = {1, full, 0, 1, full};
    const int device = stdDisplay_FindDevice(&criteria);
    const bool kept = stdDisplay_deviceOpen && stdDisplay_deviceIndex == device;
    if (!kept)
    {
        if (stdDisplay_deviceOpen) stdDisplay_CloseDevice();
        if (!stdDisplay_OpenDevice(device)) return false;
    }
    tVideoMode wanted{};
    wanted.aspect = 1.0f;
    wanted.format.width = OZCREDITS_WIDTH;
    wanted.format.height = OZCREDITS_HEIGHT;
    wanted.format.colorFormat.bitsPerPixel = 8;
    wanted.format.colorFormat.colorMode = STDCOLOR_INDEXED;
    const int mode = stdDisplay_FindMode(&wanted, stdDisplay_modes, stdDisplay_numModes);
    if (mode < 0 || mode >= stdDisplay_numModes || stdDisplay_modes[mode].format.colorFormat.bitsPerPixel != 8) return false;
    if (!(kept && stdDisplay_modeSet && stdDisplay_modeIndex == mode && stdDisplay_pageFlip))
    {
        if (stdDisplay_modeSet) stdDisplay_VBufferFill(&stdDisplay_frontBuffer, 0, nullptr);
        static const uint8_t black[768] = {};
        if (!stdDisplay_SetMode(mode, black, 1)) return false;
    }
    return true;
}

// The next entry drawn into the block (or a blank block once they are all shown).
void NextBlock()
{
    const tRect whole = Rows(0, OZCREDITS_HEIGHT);
    const tRect used = Rows(0, blockOffset > 0 ? blockOffset : OZCREDITS_HEIGHT);
    stdDisplay_VBufferFill(block, 0, &used);
    if (table.tag == STDSTRTABLE_TAG && nextEntry < table.count)
    {
        const tStrTableEntry& entry = table.entries[nextEntry];
        const char16_t* text = entry.text ? entry.text : u"";
        tFont* font = entry.key && std::strstr(entry.key, "big") ? largeFont : smallFont;
        rowsLeft = 0;
        if (font)
        {
            stdFont_DrawWrapped(block, font, 0, &whole, STDFONT_ALIGN_HCENTER, text, STDDISPLAY_COPY_KEYED);
            // The block holds one screen: an entry taller than that is cut, never read past the block.
            rowsLeft = std::clamp(stdFont_MeasureWrapped(font, text, &whole), 0, OZCREDITS_HEIGHT);
        }
    }
    else
    {
        rowsLeft = OZCREDITS_HEIGHT;
        // The first blank block carries the last entry off the screen; the credits end as the second begins.
        if (++blankBlocks >= 2) done = 1;
    }
    blockOffset = 0;
    ++nextEntry;
}

void Scroll(int d)
{
    tVBuffer* back = &stdDisplay_backBuffer;
    const tRect kept = Rows(d, OZCREDITS_HEIGHT - d);
    stdDisplay_VBufferCopy(back, &stdDisplay_frontBuffer, 0, 0, &kept, 0);
    // The rows that were faded at the edges come back clean in their new places.
    if (d < OZCREDITS_BAND)
    {
        const tRect top = Rows(d, OZCREDITS_BAND - d);
        stdDisplay_VBufferCopy(back, band, 0, 0, &top, 0);
    }
    if (d < OZCREDITS_HEIGHT - OZCREDITS_BAND)
    {
        const tRect bottom = Rows(OZCREDITS_BAND, OZCREDITS_BAND);
        stdDisplay_VBufferCopy(back, band, 0, OZCREDITS_HEIGHT - OZCREDITS_BAND - d, &bottom, 0);
    }
    for (int row = OZCREDITS_HEIGHT - d; row < OZCREDITS_HEIGHT;)
    {
        if (rowsLeft <= 0)
        {
            NextBlock();
            continue;
        }
        const int n = std::min(OZCREDITS_HEIGHT - row, rowsLeft);
        const tRect from = Rows(blockOffset, n);
        stdDisplay_VBufferCopy(back, block, 0, row, &from, 0);
        blockOffset += n;
        rowsLeft -= n;
        row += n;
    }
}

void FadeEdges()
{
    tVBuffer* back = &stdDisplay_backBuffer;
    const tRect top = Rows(0, OZCREDITS_BAND), bottom = Rows(OZCREDITS_HEIGHT - OZCREDITS_BAND, OZCREDITS_BAND);
    stdDisplay_VBufferCopy(band, back, 0, 0, &top, 0);
    stdDisplay_VBufferCopy(band, back, 0, OZCREDITS_BAND, &bottom, 0);
    if (!stdDisplay_VBufferLock(back)) return;
    const int32_t pitch = back->format.bytesPerRow;
    for (int r = 0; r < OZCREDITS_BAND; ++r)
    {
        const uint8_t* shade = fade + r * 256;
        for (int row : {r, OZCREDITS_HEIGHT - 1 - r})
        {
            uint8_t* p = back->pixels + static_cast<ptrdiff_t>(row) * pitch;
            for (int x = 0; x < OZCREDITS_WIDTH; x += 4)
            {
                uint32_t group;
                std::memcpy(&group, p + x, 4);
                if (group == 0) continue; // black stays black: most of the screen
                for (int k = 0; k < 4; ++k)
                    p[x + k] = shade[p[x + k]];
            }
        }
    }
    stdDisplay_VBufferUnlock(back);
}
} // namespace

void ozCredits_BuildPalette(uint8_t* out)
{
    std::memset(out, 0, 768);
    for (int k = 0; k < 220; ++k)
        for (int c = 0; c < 3; ++c)
            out[(2 + k) * 3 + c] = static_cast<uint8_t>(INK[c] * k / 219);
    for (int k = 0; k < SHADES; ++k)
        for (int c = 0; c < 3; ++c)
            out[(TEXT_FIRST + k) * 3 + c] = static_cast<uint8_t>(INK[c] * k / (SHADES - 1));
}

void ozCredits_BuildFadeTable(uint8_t* out)
{
    std::memset(out, 0, OZCREDITS_FADE_SIZE);
    for (int r = 0; r < SHADES; ++r)
        for (int j = 0; j < SHADES; ++j)
            // 2 + 220 r j / 961 reaches 222, a black entry, for the brightest colour of the innermost row:
            // the ramp ends at its last colour instead.
            out[r * 256 + TEXT_FIRST + j] = static_cast<uint8_t>(std::min(2 + 220 * r * j / 961, RAMP_LAST));
}

int ozCredits_Startup(const char* stringTable)
{
    if (table.tag == STDSTRTABLE_TAG) stdStrTable_Free(&table);
    table = tStrTable{};
    if (!stringTable || !stdStrTable_Load(&table, stringTable))
        STD_REPORT(printWarning, "Credits '%s' not loaded.\n", stringTable ? stringTable : "");
    largeFont = stdFont_Load(OZCREDITS_LARGE_FONT, 0, 0);
    smallFont = stdFont_Load(OZCREDITS_SMALL_FONT, 0, 0);
    running = done = 0;
    started = 1;
    return 1;
}

void ozCredits_Shutdown()
{
    ozCredits_Stop();
    stdFont_Free(largeFont);
    stdFont_Free(smallFont);
    largeFont = smallFont = nullptr;
    stdStrTable_Free(&table);
    table = tStrTable{};
    started = 0;
}

int ozCredits_Start()
{
    if (running) return 0;
    done = 0;
    platWindow_ShowCursor(0);
    if (!OpenDisplay())
    {
        STD_REPORT(printError, "Unable to set video mode to %d x %d, %d bits-per-pixel.\n", OZCREDITS_WIDTH,
                   OZCREDITS_HEIGHT, 8);
        platWindow_ShowCursor(1);
        return 0;
    }
    stdDisplay_VBufferFill(&stdDisplay_frontBuffer, 0, nullptr);
    stdWindow_SetWindowed(ozCommandLine_options.windowGUI ? 0 : 1, OZCREDITS_WIDTH, OZCREDITS_HEIGHT);
    stdWindow_AddMessageHandler(ozCredits_MessageHook);

    ozCredits_BuildPalette(palette);
    stdDisplay_SetPalette(palette);
    block = stdDisplay_VBufferNew(&stdDisplay_backBuffer.format, 0, 0, nullptr);
    tVideoFormat bandFormat = stdDisplay_backBuffer.format;
    bandFormat.height = 2 * OZCREDITS_BAND;
    band = stdDisplay_VBufferNew(&bandFormat, 0, 0, nullptr);
    fade = static_cast<uint8_t*>(stdCore_host->alloc(OZCREDITS_FADE_SIZE));
    if (!block || !band || !fade)
    {
        FreeBuffers();
        stdWindow_RemoveMessageHandler(ozCredits_MessageHook);
        platWindow_ShowCursor(1);
        return 0;
    }
    ozCredits_BuildFadeTable(fade);
    stdMci_Play(OZCREDITS_FIRST_TRACK, OZCREDITS_LAST_TRACK);

    startMs = stdCore_host->getTimeMs();
    scrolled = 0;
    rowsLeft = blockOffset = nextEntry = blankBlocks = 0;
    inactive = false;
    running = 1;
    return 1;
}

int ozCredits_Update()
{
    if (!running) return done;
    const uint32_t now = stdCore_host->getTimeMs();
    // The time the window is away does not scroll: the credits go on where they were.
    if (!stdWindow_active)
    {
        if (!inactive) inactiveSinceMs = now;
        inactive = true;
        return done;
    }
    if (inactive) startMs += now - inactiveSinceMs;
    inactive = false;
    const double seconds = static_cast<uint32_t>(now - startMs) / static_cast<double>(stdCore_host->ticksPerSecond);
    const int64_t target = static_cast<int64_t>(seconds * OZCREDITS_PIXELS_PER_SECOND);
    const int64_t step = target - scrolled;
    scrolled = target;
    if (step <= 0) return done;
    // A stall (a slow frame, a clock that jumped) scrolls less than a screen at once.
    Scroll(static_cast<int>(std::min<int64_t>(step, OZCREDITS_MAX_STEP)));
    FadeEdges();
    stdDisplay_Present();
    return done;
}

int ozCredits_Stop()
{
    if (!running) return 0;
    stdWindow_RemoveMessageHandler(ozCredits_MessageHook);
    running = 0;
    platWindow_ShowCursor(1);
    FreeBuffers();
    stdMci_Stop();
    return 1;
}

int ozCredits_MessageHook(tPlatWindow*, uint32_t message, uintptr_t wParam, intptr_t, intptr_t* result)
{
    switch (message)
    {
    case PLATMSG_CLOSE:
        done = 1;
        return 0;
    case PLATMSG_SETCURSOR:
        platWindow_SetCursor(PLATCURSOR_NONE);
        *result = 1;
        return 1;
    case PLATMSG_CHAR:
        if (wParam != PLATVK_ESCAPE) return 0;
        done = 1;
        *result = 1;
        return 1;
    default:
        return 0;
    }
}

int ozCredits_IsRunning()
{
    return running;
}
