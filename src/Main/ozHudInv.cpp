/*
 * Draws the inventory part of the display, a column of activated bins and a bar around the current
 * item or power, and reads the bin definitions behind it. Loading the item list must come before
 * the first open, because opening builds the icon file names from the bins' names. Each frame
 * ozHudInv_ClearBehind erases what earlier frames left outside the 3-D view, then ozHudInv_Draw
 * paints anew. The two are joined by countdowns at file scope: drawing notices that the picture
 * changed and sets them, and the clears of the following frames use them up.
 */
#include "ozHudInv.h"

#include "ozGame.h"
#include "ozWinMain.h"

#include "vornCog.h"
#include "vornControl.h"
#include "vornInventory.h"
#include "vornPlayer.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdBitmap.h"
#include "stdConffile.h"
#include "stdCore.h"
#include "stdDisplay.h"
#include "stdFmt.h"
#include "stdFont.h"
#include "stdString.h"
#include "tsCanvas.h"

#include "platFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr int ICON_SIZE = 24;
constexpr int CLEAR_FRAMES = 2;
constexpr int BAR_CLEAR_LEFT = 64;
// The slots' icons reach from 64 pixels left of barX to 88 right of it; the width runs on to 120,
// leaving 32 pixels for the last slot's count to stick out.
constexpr int BAR_CLEAR_WIDTH = 184;
constexpr int COUNT_MAX_WIDTH = 640;
constexpr uint32_t MODE_ITEMS = VORNBIN_ITEM;
constexpr uint32_t MODE_POWERS = VORNBIN_POWER;

// The defined power bins in ascending order; only the first powerCount entries are valid.
int powers[VORNINV_BIN_COUNT];
int powerCount = 0;

tBitmap* itemBracket = nullptr;
tBitmap* powerBracket = nullptr;
tBitmap* defaultIcon = nullptr;
// Null where a bin has no picture of its own: the column leaves such a bin out, the bar shows
// defaultIcon for it.
tBitmap* icons[VORNINV_BIN_COUNT];
tFont* countFont = nullptr;
int lastBits = 0; // the colour depth the bitmaps were loaded for; 0 forces a load

ozHudInvLayout layout;
int bracketX = 0, bracketY = 0;
int clearTop = 0, clearHeight = 0; // the bar's clear rectangle rows
// The bin mask the bar last drew with. It is 0 after opening, so the first bar counts as a mode
// change.
uint32_t modeShown = 0;
int bracketFrame = 0;
uint32_t nextBracketMs = 0;
uint32_t showUntil = 0;
bool itemMode = false, powerMode = false;
// Clears of the bar's area still to do; ozHudInv_ClearBehind counts it down.
int barClear = 0;
// What the bar drew last frame, slot by slot from the left (bin and amount; -1 for nothing): a bar
// whose items or counts change leaves parts of the old picture where the new one draws nothing (a
// shorter count, a side slot gone), so any change clears the bar's area.
constexpr int BAR_SLOTS = 5;
struct BarSlot
{
    int bin = -1;
    int32_t amount = 0;
    bool operator==(const BarSlot&) const = default;
};
// barDrawing is filled while the current frame is drawn; barShown keeps the slots it is compared
// with.
BarSlot barShown[BAR_SLOTS], barDrawing[BAR_SLOTS];
// The column rows to erase, both ends included; 0 to -1 is the empty range.
int columnClear = 0, clearFirst = 0, clearLast = -1;

// Reads base 16 with or without a 0x prefix, so "22" gives 34. Empty text or trailing characters
// fail, and the output is then left untouched.
bool ReadFlags(const char* text, uint32_t* flags)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 16);
    if (end == text || *end) return false;
    *flags = static_cast<uint32_t>(value);
    return true;
}

bool ReadLimit(const char* text, float* out)
{
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    // The finite test also refuses "inf", "nan" and numbers too large for a float, which strtof
    // accepts.
    if (end == text || *end || !std::isfinite(value)) return false;
    *out = value;
    return true;
}

bool ReadBin(const char* text, int* bin)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // The range is checked while the value is still a long, before the cast to int could cut it
    // down to a valid-looking index.
    if (end == text || *end || value < 0 || value >= VORNINV_BIN_COUNT) return false;
    *bin = static_cast<int>(value);
    return true;
}

// One "cog=" token: the bin's script. A name that could reach outside the resource folders is refused.
vornCogInstance* BinScript(const char* name)
{
    if (!platFile_IsSafeName(name))
    {
        stdCore_host->printError("items.dat: refused script name '%s'.\n", name);
        return nullptr;
    }
    vornCogInstance* script = vornCog_CreateInstance(name);
    if (script) script->flags |= VORNCOG_FLAG_LOCAL; // runs on every machine, never forwarded
    return script;
}

// Returns 0 so that a caller can report, close the file and leave in one statement. Bins defined
// by earlier lines stay defined.
int Fail(const char* why)
{
    stdCore_host->printError("items.dat(%d): %s\n", stdConffile_lineNumber, why);
    stdConffile_Close();
    return 0;
}

void FreeBitmap(tBitmap*& bitmap)
{
    stdBitmap_Free(bitmap);
    // The null keeps a later FreeBitmaps from freeing the same bitmap twice and makes Blit skip
    // it.
    bitmap = nullptr;
}

void FreeBitmaps()
{
    FreeBitmap(itemBracket);
    FreeBitmap(powerBracket);
    FreeBitmap(defaultIcon);
    for (tBitmap*& icon : icons)
        FreeBitmap(icon);
}

tBitmap* LoadBitmap(const char* path, const tColorFormat& format)
{
    // Icon paths contain a bin name taken from the items file, so the path is checked before it is
    // opened.
    if (!platFile_IsSafeName(path)) return nullptr;
    tBitmap* bitmap = stdBitmap_Load(path, 0, 0);
    // Converted once here to the screen's colour format, so that the copies of each frame need no
    // conversion.
    if (bitmap) stdBitmap_ConvertFormat(&format, bitmap);
    return bitmap;
}

tVBuffer* Screen()
{
    return ozGame_GetDrawBuffer();
}

bool EightBit(const tVBuffer* screen)
{
    return screen->format.colorFormat.bitsPerPixel <= 8;
}

void LoadBitmaps(const tVBuffer* screen)
{
    FreeBitmaps();
    const tColorFormat& format = screen->format.colorFormat;
    const bool eight = EightBit(screen);
    itemBracket = LoadBitmap(eight ? "ui\\bm\\icBrack8.bm" : "ui\\bm\\icBrack16.bm", format);
    powerBracket = LoadBitmap(eight ? "ui\\bm\\forceBrack8.bm" : "ui\\bm\\forceBrack16.bm", format);
    defaultIcon = LoadBitmap(eight ? "ui\\bm\\IcDefau8.bm" : "ui\\bm\\IcDefau16.bm", format);
    for (int bin = 0; bin < VORNINV_BIN_COUNT; ++bin)
    {
        const vornItemBin* def = vornInventory_BinAt(bin);
        if (!(def->flags & VORNBIN_DEFINED) || !(def->flags & (VORNBIN_ITEM | VORNBIN_POWER))) continue;
        char path[64];
        // Only the first five characters of the name count: a bin called "battery" loads
        // icbatte16.bm on a 16-bit screen, and names that agree in those five share a file.
        std::snprintf(path, sizeof path, "ui\\bm\\ic%.5s%d.bm", def->name, eight ? 8 : 16);
        icons[bin] = LoadBitmap(path, format);
    }
}

void Blit(tVBuffer* screen, const tBitmap* bitmap, int frame, int x, int y)
{
    // Missing bitmaps and frames out of range draw nothing, so callers may pass on whatever was
    // loaded.
    if (!bitmap || frame < 0 || frame >= bitmap->numFrames || !bitmap->frames[frame]) return;
    stdDisplay_VBufferCopy(screen, bitmap->frames[frame], x, y, nullptr, STDDISPLAY_COPY_KEYED);
}

const tBitmap* IconOf(int bin)
{
    if (bin >= 0 && bin < VORNINV_BIN_COUNT && icons[bin]) return icons[bin];
    return defaultIcon;
}

vornThing* Player()
{
    vornThing* thing = vornWorld_current ? vornWorld_current->localPlayer : nullptr;
    return thing && thing->type == VORNTHING_PLAYER ? thing : nullptr;
}

// Stacks the icons of activated bins downwards, powers first and then items in bin order, and
// marks the rows that fell empty since the last frame.
void Column(tVBuffer* screen, const vornThing* thing)
{
    int n = 0, y = OZHUDINV_COLUMN_TOP;
    auto show = [&](int bin) {
        // Bins beyond the last row that fits are dropped without taking up a place.
        if (n >= layout.rows || !vornInventory_IsActivated(thing, bin) || !icons[bin]) return;
        Blit(screen, icons[bin], 0, layout.columnX, y);
        y += OZHUDINV_ICON_STEP;
        ++n;
    };
    for (int i = 0; i < powerCount; ++i)
        show(powers[i]);
    for (int bin = 0; bin < VORNINV_BIN_COUNT; ++bin)
        if (vornInventory_BinAt(bin)->flags & VORNBIN_ITEM) show(bin);
    if (n < layout.columnCount)
    {
        // A range still waiting to be cleared is widened, not replaced. Going from 5 icons to 3
        // marks rows 3 to 4; if the next frame shows 2, the range becomes 2 to 4 and the countdown
        // starts again.
        clearFirst = columnClear > 0 && clearFirst < n ? clearFirst : n;
        clearLast = layout.columnCount - 1 > clearLast ? layout.columnCount - 1 : clearLast;
        columnClear = CLEAR_FRAMES;
    }
    layout.columnCount = n;
}

void HideBar()
{
    // Only a bar that was up asks for clearing; this runs on every frame after the time is over
    // and would otherwise keep the countdown from ending.
    if (layout.shown) barClear = CLEAR_FRAMES;
    layout.shown = 0;
    itemMode = powerMode = false;
}

// One bin of the bar; false when its amount has run out, which takes the bar away.
bool DrawBin(tVBuffer* screen, const vornThing* thing, int bin, int offset)
{
    if (bin < 0) return true;
    const tBitmap* icon = IconOf(bin);
    if (!icon) return true;
    // A script may set any amount: beyond the int range it counts as the largest, NaN as none.
    const float raw = vornInventory_GetAmount(thing, bin);
    // 2147483520 is the largest float below 2^31, so whatever reaches the cast fits. The cast
    // drops fractions: 0.5 becomes 0 and counts as run out.
    const int32_t amount = !(raw > 0.0f) ? 0 : raw >= 2147483520.0f ? INT32_MAX : static_cast<int32_t>(raw);
    if (amount <= 0)
    {
        // With both modes off the following frames draw no bins until the bar is asked for again.
        itemMode = powerMode = false;
        return false;
    }
    const int x = layout.barX + offset;
    // Offsets -64 to 64 in steps of 32 become slots 0 to 4; the current bin, at offset 0, is slot
    // 2.
    const int slot = offset / 32 + BAR_SLOTS / 2;
    if (slot >= 0 && slot < BAR_SLOTS) barDrawing[slot] = {bin, amount};
    Blit(screen, icon, 0, x, layout.barY);
    // Powers and single items show no count.
    if (!(vornInventory_BinAt(bin)->flags & VORNBIN_ITEM) || amount < 2 || !countFont) return true;
    char16_t text[4];
    stdFmt_Format(text, 4, u"%d", amount);
    // Counts of two or more digits start 4 pixels further left than a single digit.
    stdFont_Draw(screen, countFont, x + (amount >= 10 ? 14 : 18), layout.barY + 2, COUNT_MAX_WIDTH, text,
                 STDDISPLAY_COPY_KEYED);
    return true;
}

void DrawBar(tVBuffer* screen, vornThing* thing, uint32_t now)
{
    // Each request flag is used up when seen and restarts the display time. If both are set, items
    // are taken first and the power request waits for the next frame.
    if (vornInventory_bar.showItems)
    {
        vornInventory_bar.showItems = 0;
        showUntil = now + OZHUDINV_SHOW_MS;
        itemMode = true;
        powerMode = false;
    }
    else if (vornInventory_bar.showPowers)
    {
        vornInventory_bar.showPowers = 0;
        showUntil = now + OZHUDINV_SHOW_MS;
        powerMode = true;
        itemMode = false;
    }
    // Tested after the requests, so a close raised in the same frame wins over a show.
    if (now > showUntil || vornInventory_bar.close)
    {
        vornInventory_bar.close = 0;
        HideBar();
        return;
    }
    layout.shown = 1;
    const int item = vornInventory_GetCurItem(thing), power = vornInventory_GetCurPower(thing);
    // Bin 0 stands for no selection: the bar then draws nothing, though it counts as shown until
    // its time is over.
    uint32_t mask = 0;
    if (itemMode && item != 0)
        mask = MODE_ITEMS;
    else if (powerMode && power != 0)
        mask = MODE_POWERS;
    else
        return;
    const int current = mask == MODE_ITEMS ? item : power;
    // Changing between items and powers restarts the bracket's animation and erases the other
    // bracket.
    if (mask != modeShown)
    {
        bracketFrame = 0;
        nextBracketMs = now + OZHUDINV_BRACKET_MS;
        barClear = CLEAR_FRAMES;
        modeShown = mask;
    }
    const tBitmap* bracket = mask == MODE_ITEMS ? itemBracket : powerBracket;
    if (bracket && bracket->numFrames > 1 && now > nextBracketMs)
    {
        bracketFrame = (bracketFrame + 1) % bracket->numFrames;
        nextBracketMs = now + OZHUDINV_BRACKET_MS;
    }
    Blit(screen, bracket, bracketFrame, bracketX, bracketY);
    if (!DrawBin(screen, thing, current, 0)) return;
    // Works outwards from the current bin, left before right, and stops when both sides arrive at
    // the same bin, so that none appears twice. If 3 and 7 were the only bins and the search
    // wrapped round, with 7 current, 3 would be drawn on the left and the right side would stop on
    // reaching 3.
    int left = current, right = current;
    for (int k = 32; k <= 64; k += 32)
    {
        left = vornInventory_PrevBin(thing, left, mask);
        if (left == right) return;
        if (!DrawBin(screen, thing, left, -k)) return;
        right = vornInventory_NextBin(thing, right, mask);
        if (right == left) return;
        if (!DrawBin(screen, thing, right, k)) return;
    }
}
void Bar(tVBuffer* screen, vornThing* thing, uint32_t now)
{
    // Emptied first because DrawBar can return at many points; slots it never reaches must compare
    // as empty.
    for (BarSlot& slot : barDrawing)
        slot = {};
    DrawBar(screen, thing, now);
    bool same = true;
    for (int i = 0; i < BAR_SLOTS; ++i)
        same = same && barDrawing[i] == barShown[i];
    if (!same)
    {
        // Takes effect in the next frame's ozHudInv_ClearBehind, before the bar is drawn again.
        barClear = CLEAR_FRAMES;
        for (int i = 0; i < BAR_SLOTS; ++i)
            barShown[i] = barDrawing[i];
    }
}
} // namespace

// Defines one bin per line until "end" or the end of the file. A line such as "lamp 12 0 200 22
// cog=lamp.cog" gives bin 12 the limits 0 and 200, the flags 0x22 and that script; flags and
// script may be left out.
int ozHudInv_LoadItems(const char* path)
{
    if (!path || !stdConffile_Open(path)) return 0;
    while (stdConffile_ReadArgs())
    {
        const tConffileArgs& line = stdConffile_args;
        if (std::strcmp(line.args[0].value, "end") == 0) break;
        if (line.count < 4) return Fail("a definition needs a name, a bin and two limits.");
        int bin = 0;
        float min = 0.0f, max = 0.0f;
        uint32_t flags = 0;
        if (!ReadBin(line.args[1].value, &bin)) return Fail("the bin is not a number from 0 to 199.");
        if (!ReadLimit(line.args[2].value, &min) || !ReadLimit(line.args[3].value, &max))
            return Fail("the limits are not numbers.");
        if (line.count > 4 && !ReadFlags(line.args[4].value, &flags)) return Fail("the flags are not hexadecimal.");
        vornCogInstance* script = nullptr;
        // Script tokens count only from the sixth place on, and the last one is the one the bin
        // gets. Value and key are compared as pointers, not as text.
        for (int i = 5; i < line.count; ++i)
            if (std::strcmp(line.args[i].key, "cog") == 0 && line.args[i].value != line.args[i].key)
                script = BinScript(line.args[i].value);
        vornInventory_DefineBin(bin, script, line.args[0].value, min, max, flags);
    }
    stdConffile_Close();
    return 1;
}

int ozHudInv_LoadItemList(const char* path)
{
    // Reset before loading, so a failed load leaves no powers listed.
    powerCount = 0;
    if (!ozHudInv_LoadItems(path)) return 0;
    vornInventory_AssignHotkeys();
    for (int bin = 0; bin < VORNINV_BIN_COUNT; ++bin)
    {
        const uint32_t flags = vornInventory_BinAt(bin)->flags;
        // Each bin is added at most once, so the list cannot outgrow its array.
        if ((flags & VORNBIN_DEFINED) && (flags & VORNBIN_POWER)) powers[powerCount++] = bin;
    }
    return 1;
}

int ozHudInv_GetPowerCount()
{
    return powerCount;
}

int ozHudInv_GetPower(int n)
{
    return n >= 0 && n < powerCount ? powers[n] : -1;
}

int ozHudInv_Startup()
{
    // Makes the next open load the bitmaps whatever the depth.
    lastBits = 0;
    return 1;
}

void ozHudInv_Shutdown()
{
    powerCount = 0;
    FreeBitmaps();
    lastBits = 0;
}

// May be called again while open, for instance after the display changed: the font is replaced,
// the layout worked out anew and the bar hidden.
void ozHudInv_Open()
{
    tVBuffer* screen = Screen();
    if (!screen) return;
    const int bits = screen->format.colorFormat.bitsPerPixel;
    // At an unchanged depth the loaded icons are kept, so bins defined in between do not get
    // theirs here.
    if (bits != lastBits)
    {
        lastBits = bits;
        LoadBitmaps(screen);
    }
    if (countFont) stdFont_Free(countFont);
    const char* fontPath = EightBit(screen) ? "ui\\sft\\HelthNum.sft" : "ui\\sft\\HelthNum16.sft";
    countFont = stdFont_Load(fontPath, 0, 0);
    if (!countFont) ozWinMain_FatalError("ERR_CANNOT_LOAD_FILE %s", fontPath);
    // Drawn on the display as the icons are: in its own pixels (a 16-bit window is 5-5-5).
    if (countFont->strip) stdBitmap_ConvertFormat(&screen->format.colorFormat, countFont->strip);

    const int width = screen->format.width, height = screen->format.height;
    layout = ozHudInvLayout{};
    layout.barX = (width - ICON_SIZE) / 2;
    layout.barY = height - 36;
    layout.columnX = width - OZHUDINV_COLUMN_RIGHT;
    layout.rows = (height - 76) / OZHUDINV_ICON_STEP;
    clearTop = layout.barY;
    clearHeight = ICON_SIZE;
    // Grows the clear band from the icon row until it covers both brackets. On a 480-line screen
    // the icons start at 444; a bracket 32 high starts at 440, and the band becomes 440 to 472.
    // bracketX and bracketY are shared, so the last usable bracket sets the place of both.
    for (const tBitmap* bracket : {itemBracket, powerBracket})
        if (bracket && bracket->numFrames > 0 && bracket->frames[0])
        {
            const int w = bracket->frames[0]->format.width, h = bracket->frames[0]->format.height;
            bracketX = (width - w) / 2;
            bracketY = height - (h - ICON_SIZE) / 2 - 36;
            if (bracketY < clearTop)
            {
                clearHeight += clearTop - bracketY;
                clearTop = bracketY;
            }
            if (bracketY + h > clearTop + clearHeight) clearHeight = bracketY + h - clearTop;
        }
    modeShown = 0;
    bracketFrame = 0;
    showUntil = 0;
    itemMode = powerMode = false;
    barClear = columnClear = 0;
    // Forgets the old slots, since they describe a picture drawn before this open.
    for (BarSlot& slot : barShown)
        slot = {};
    clearFirst = 0;
    clearLast = -1;
}

// Frees only the font; the bitmaps stay for the next open at the same depth.
void ozHudInv_Close()
{
    if (countFont) stdFont_Free(countFont);
    countFont = nullptr;
}

void ozHudInv_ClearBehind()
{
    tVBuffer* screen = Screen();
    const tsCanvas* view = ozGame_GetCanvas();
    if (!screen || !view) return;
    // Erases only when the view ends short of the column's right edge. Otherwise the countdown and
    // its rows are held until the view shrinks.
    if (columnClear > 0 && view->x2 < layout.columnX + ICON_SIZE)
    {
        for (int row = clearFirst; row <= clearLast; ++row)
        {
            const tRect square{layout.columnX, OZHUDINV_COLUMN_TOP + row * OZHUDINV_ICON_STEP, ICON_SIZE, ICON_SIZE};
            stdDisplay_VBufferFill(screen, 0, &square);
        }
        if (--columnClear == 0)
        {
            clearFirst = 0;
            clearLast = -1;
        }
    }
    // The same rule for the bar, with the view's bottom edge against the clear band.
    if (barClear > 0 && view->y2 < clearTop + clearHeight)
    {
        const tRect area{layout.barX - BAR_CLEAR_LEFT, clearTop, BAR_CLEAR_WIDTH, clearHeight};
        stdDisplay_VBufferFill(screen, 0, &area);
        --barClear;
    }
}

void ozHudInv_Draw()
{
    vornThing* thing = Player();
    tVBuffer* screen = Screen();
    if (!thing || !screen) return;
    Column(screen, thing);
    Bar(screen, thing, stdCore_host->getTimeMs());
}

const ozHudInvLayout* ozHudInv_GetLayout()
{
    return &layout;
}

void ozHudInv_BindForceKeys()
{
    // Listed in key order: code 0x3B gets the camera mode, 0x3C gets VORNCONTROL_ACTIVATE0 + 16,
    // and so on up to 0x42 with VORNCONTROL_ACTIVATE0 + 3.
    const int functions[8] = {VORNCONTROL_CAMERAMODE,     VORNCONTROL_ACTIVATE0 + 16, VORNCONTROL_ACTIVATE0 + 15,
                              VORNCONTROL_ACTIVATE0 + 14, VORNCONTROL_ACTIVATE0,      VORNCONTROL_ACTIVATE0 + 1,
                              VORNCONTROL_ACTIVATE0 + 2,  VORNCONTROL_ACTIVATE0 + 3};
    for (int i = 0; i < 8; ++i)
        vornControl_BindKey(functions[i], 0x3B + i, 0);
}
