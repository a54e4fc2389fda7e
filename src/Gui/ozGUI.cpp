/*
 * Holds what the menu screens share: fonts and bitmaps, the registered services table, the level
 * file name and the count of display users. ozGUI_Startup loads the pictures and the player's
 * name, and ozGUI_Shutdown saves the name and releases them. A screen is first tied to the shared
 * arrays by ozGUI_InitScreen, then given its texts and background by ozGUI_LocaliseScreen. Text
 * lookups go through the services and fall back to the key itself, widened and kept until
 * shutdown. The services should be registered before start-up, since loading errors and the window
 * setting already consult them.
 */
#include "ozGUI.h"

#include "ozGUITitle.h"
#include "ozPlayer.h"

#include "stdCore.h"
#include "stdDisplay.h"
#include "stdFmt.h"
#include "stdRegistry.h"
#include "stdString.h"
#include "stdWide.h"
#include "stdWindow.h"

#include "platSystem.h"

#include <cstring>
#include <deque>
#include <string>

tFont* ozGUI_fonts[OZGUI_NUM_FONTS];
tBitmap* ozGUI_bitmaps[OZGUI_NUM_BITMAPS];
const char* const ozGUI_hoverSound = "thermloop01.wav";
const char* const ozGUI_activateSound = "thrmlpu2.wav";

namespace
{
// Fonts are addressed by position: ozGUI_SelectTab relies on 2 being med0.sft and 3 being
// med1.sft.
const char* const FONT_FILES[OZGUI_NUM_FONTS] = {"small0.sft", "small1.sft", "med0.sft",    "med1.sft",
                                                 "med2.sft",   "large0.sft", "large1.sft",  "large2.sft",
                                                 "FLFont0.sft", "FLFont1.sft", "FLFont2.sft", "FLTitle.sft"};
// The order must match the OZGUI_BM_ values and OZGUI_CHECK_BITMAP: up15.bm is at 13, down15.bm at
// 14, check.bm at 15. Inserting a name in the middle shifts those after it.
const char* const BITMAP_FILES[OZGUI_NUM_BITMAPS] = {
    "bkMain.bm",       "bkSingle.bm",     "bkMulti.bm",     "bkSetup.bm",       "bkEsc.bm",
    "bkLoading.bm",    "bkFieldLog.bm",   "bkDialog.bm",    "bkEsc.bm",         "bkForce.bm",
    "bkTally.bm",      "bkBuildMulti.bm", "bkBuildLoad.bm", "up15.bm",          "down15.bm",
    "check.bm",        "objectivescheck.bm", "sliderThumb.bm", "sliderBack.bm", "sliderBack200.bm",
    "flOk.bm",         "flRotLef.bm",     "flRotRig.bm",    "flRotUp.bm",       "flRotDow.bm",
    "flPlus.bm",       "flMinus.bm",      "flTransLeft.bm", "flTransRight.bm",  "flTransUp.bm",
    "flTransDown.bm",  "flSpin.bm",       "flReset.bm",     "arrowLeft.bm",     "arrowRight.bm"};
constexpr const char* SHORT_NAME_VALUE = "playerShortName";

ozGUIGameServices services;
int started;
int displayOpen;
int openCount;
char levelFile[OZGUI_LEVEL_FILE_SIZE];
// Widened keys that have no text: the element keeps the key, so its text must outlive the screen.
std::deque<std::u16string> keptKeys;

// Byte by byte: a byte is the character of the same value.
std::u16string Widen(const char* text)
{
    std::u16string wide;
    // Going through unsigned char keeps bytes above 127 intact: where char is signed, E9 would
    // otherwise become FFE9. The text must not be null.
    for (; *text; ++text)
        wide += static_cast<char16_t>(static_cast<unsigned char>(*text));
    return wide;
}

const char16_t* Widened(const char* key)
{
    // Appending to a deque leaves its existing elements where they are, so pointers handed out
    // earlier stay valid. A vector could move its strings, and short ones carry their characters
    // with them.
    keptKeys.push_back(Widen(key));
    return keptKeys.back().c_str();
}

const char16_t* Localised(const char* key)
{
    if (const char16_t* text = ozGUI_FindText(key)) return text;
    return Widened(key);
}

void SetWindowForMenus()
{
    if (services.windowGUI)
        stdWindow_SetWindowed(0, 640, 480);
    else
        stdWindow_SetWindowed(1, 640, 480);
}
} // namespace

void ozGUI_SetGameServices(const ozGUIGameServices* table)
{
    // The table is copied, so the caller's may go away, but later changes to it need another call.
    // Null resets the slots to empty.
    services = table ? *table : ozGUIGameServices{};
}

const ozGUIGameServices* ozGUI_GetGameServices()
{
    return &services;
}

const char16_t* ozGUI_GetText(const char* key)
{
    if (!key) return u"";
    // Three steps: the getText service, then the findText service, then the widened key. A caller
    // therefore gets a text to show even before services are registered.
    if (services.getText)
        if (const char16_t* text = services.getText(key)) return text;
    if (const char16_t* text = ozGUI_FindText(key)) return text;
    return Widened(key);
}

const char16_t* ozGUI_FindText(const char* key)
{
    return key && services.findText ? services.findText(key) : nullptr;
}

void ozGUI_ErrorBox(const char* key, const char* argument)
{
    // The key's text is a wide format: its %s takes wide text.
    const std::u16string wide = Widen(argument ? argument : "");
    char16_t text[1024];
    stdFmt_Format(text, 1024, ozGUI_GetText(key), wide.c_str());
    // The text lives on this stack frame, so the service must use or copy it before returning.
    if (services.errorBox)
        services.errorBox(text);
    else
        STD_REPORT(printError, "%s\n", stdWide_ToUtf8(text).c_str());
}

void ozGUI_CannotLoad(const char* path)
{
    const std::u16string wide = Widen(path);
    char16_t text[512];
    // The key carries its own %s, so the path still appears when the key has no translation and
    // serves as the format itself.
    stdFmt_Format(text, 512, ozGUI_GetText("ERR_CANNOT_LOAD_FILE %s"), wide.c_str());
    // The service is meant not to return. The lines below do the work when the slot is null:
    // report, close the display and exit with code 1.
    if (services.fatalError) services.fatalError(text);
    STD_REPORT(printError, "Cannot load %s.\n", path);
    stdDisplay_CloseAll();
    platSystem_Exit(1);
}

tBitmap* ozGUI_LoadBitmap(const char* path)
{
    tBitmap* bitmap = stdBitmap_Load(path, 0, 0);
    if (!bitmap) ozGUI_CannotLoad(path);
    return bitmap;
}

int ozGUI_Startup()
{
    char narrow[OZPLAYER_NAME_SIZE], stored[OZPLAYER_NAME_SIZE];
    ozPlayer_NarrowName(narrow, ozPlayer_name);
    stdRegistry_ReadString(SHORT_NAME_VALUE, stored, sizeof stored, narrow);
    stdString_CharToWide(ozPlayer_name, stored, OZPLAYER_NAME_SIZE);
    // stdString_CharToWide writes no terminator when the source fills all the characters it may
    // convert, so the last one is set here.
    ozPlayer_name[OZPLAYER_NAME_SIZE - 1] = 0;
    for (int i = 0; i < OZGUI_NUM_FONTS; ++i)
    {
        char path[128];
        stdString_Format(path, sizeof path, "ui\\sft\\%s", FONT_FILES[i]);
        ozGUI_fonts[i] = stdFont_Load(path, 0, 0);
        // ozGUI_CannotLoad does not return, so start-up never goes on with a missing font.
        if (!ozGUI_fonts[i]) ozGUI_CannotLoad(path);
    }
    for (int i = 0; i < OZGUI_NUM_BITMAPS; ++i)
    {
        char path[128];
        stdString_Format(path, sizeof path, "ui\\bm\\%s", BITMAP_FILES[i]);
        ozGUI_bitmaps[i] = ozGUI_LoadBitmap(path);
    }
    SetWindowForMenus();
    // Has to follow the bitmap loop, as the palette belongs to the main background.
    stdMenu_SetPalette(ozGUI_bitmaps[OZGUI_BM_MAIN]->palette);
    started = 1;
    return 1;
}

void ozGUI_Shutdown()
{
    // The loop variable refers to the array slot itself. Screens hold pointers to these arrays, so
    // clearing the slots keeps them from finding freed fonts there.
    for (tFont*& font : ozGUI_fonts)
    {
        stdFont_Free(font);
        font = nullptr;
    }
    for (tBitmap*& bitmap : ozGUI_bitmaps)
    {
        stdBitmap_Free(bitmap);
        bitmap = nullptr;
    }
    char narrow[OZPLAYER_NAME_SIZE];
    ozPlayer_NarrowName(narrow, ozPlayer_name);
    stdRegistry_WriteString(SHORT_NAME_VALUE, narrow);
    stdDisplay_CloseMode();
    // Ends the life of the widened keys: a screen that shows one must be localised again before it
    // is used.
    keptKeys.clear();
    displayOpen = 0;
    openCount = 0;
    started = 0;
}

void ozGUI_InitScreen(tMenuScreen* screen, tMenuElement* elements, int hintElement)
{
    screen->elements = elements;
    screen->hintElement = hintElement;
    screen->caretColor = OZGUI_CARET_COLOR;
    screen->outlineColor = OZGUI_OUTLINE_COLOR;
    screen->checkBitmap = OZGUI_CHECK_BITMAP;
    // The screen gets the shared array, not a copy of its entries, so pictures loaded after this
    // call are seen as well.
    screen->bitmaps = ozGUI_bitmaps;
    screen->fonts = ozGUI_fonts;
    screen->hoverSound = ozGUI_hoverSound;
    screen->activateSound = ozGUI_activateSound;
}

void ozGUI_LocaliseScreen(tMenuScreen* screen, tBitmap* background)
{
    if (background)
    {
        // Palette and frame are borrowed from the bitmap, which must outlive their use by the
        // screen. A null background leaves both fields as they were.
        screen->palette = background->palette;
        screen->background = background->numFrames > 0 ? background->frames[0] : nullptr;
    }
    for (tMenuElement* e = screen->elements; e && e->kind != STDMENU_END; ++e)
    {
        if (e->hintKey && e->hintKey[0]) e->hint = Localised(e->hintKey);
        // Hints are looked up for all kinds, texts for these three only. Both kinds that
        // ozGUI_SelectTab switches between are among them, so a tab is localised whichever it has
        // at the moment.
        const bool textKind = e->kind == STDMENU_TEXTBUTTON || e->kind == STDMENU_TEXT || e->kind == STDMENU_CHECKBOX;
        if (textKind && e->textKey && e->textKey[0]) e->text = Localised(e->textKey);
    }
}

int ozGUI_OpenDisplay(const uint8_t* palette)
{
    ++openCount;
    // A nested open only raises the count; mode and palette stay as they are. The result is 1 only
    // for the call that sets the display up.
    if (displayOpen) return 0;
    tDisplayDeviceCriteria wanted = {1, 0, 0, 1, services.windowGUI ? 0 : 1};
    const int device = stdDisplay_FindDevice(&wanted);
    // An open device is kept when it is the one wanted; a different one is closed first.
    const bool reopened = !stdDisplay_deviceOpen || stdDisplay_deviceIndex != device;
    if (reopened)
    {
        if (stdDisplay_deviceOpen) stdDisplay_CloseDevice();
        if (!stdDisplay_OpenDevice(device))
        {
            STD_REPORT(printError, "Error opening display device.\n");
            return 0;
        }
    }
    SetWindowForMenus();
    tVideoMode mode{};
    mode.aspect = 1.0f;
    mode.format.width = 640;
    mode.format.height = 480;
    mode.format.colorFormat.bitsPerPixel = 8;
    const int found = stdDisplay_FindMode(&mode, stdDisplay_modes, stdDisplay_numModes);
    // The current mode is kept only if the device was not reopened, the mode index is the same and
    // page flipping is on. Otherwise the mode is set anew, and only then is the palette passed on.
    const bool keep = !reopened && stdDisplay_modeSet && stdDisplay_modeIndex == found && stdDisplay_pageFlip == 1;
    if (!keep && !stdDisplay_SetMode(found, palette, 1))
    {
        STD_REPORT(printError, "Unable to set video mode to %d x %d, %d bits-per-pixel.\n", 640, 480, 8);
        return 0;
    }
    stdMenu_SetSurfaces(&stdDisplay_backBuffer, &stdDisplay_frontBuffer, 0);
    displayOpen = 1;
    return 1;
}

void ozGUI_CloseDisplay()
{
    if (!displayOpen) return;
    // After two opens the first close brings the count to 1 and changes nothing; the second
    // reaches 0 and detaches the menu surfaces. Device and mode stay open, which lets the next
    // open keep them.
    if (--openCount <= 0)
    {
        stdMenu_ClearSurfaces();
        displayOpen = 0;
        openCount = 0;
    }
}

int ozGUI_IsDisplayOpen()
{
    return displayOpen;
}

void ozGUI_SelectTab(tMenuScreen* screen, int firstId, int lastId, int selectedId)
{
    for (tMenuElement* e = screen->elements; e && e->kind != STDMENU_END; ++e)
    {
        // Both ends of the id range are included; elements outside it keep their kind and font.
        if (e->id < firstId || e->id > lastId) continue;
        const bool selected = e->id == selectedId;
        e->kind = selected ? STDMENU_TEXT : STDMENU_TEXTBUTTON;
        e->font = selected ? 3 : 2;
    }
    // Either pointer could refer to a tab whose kind has just changed, so both are dropped.
    screen->hovered = nullptr;
    screen->pressed = nullptr;
}

void ozGUI_DisableTabs(tMenuScreen* screen, int withControlTabs)
{
    // These are positions in the element table, not ids: 2 to 6, or 2 to 10 with the control tabs.
    // The table must have at least 7 or 11 entries, and nothing here enables them again.
    const int last = withControlTabs ? 10 : 6;
    for (int i = 2; i <= last; ++i)
        screen->elements[i].disabled = 1;
}

void ozGUI_SetLevelFile(const char* name)
{
    // Names longer than 31 characters are cut; null empties the name.
    stdString_SafeCopy(levelFile, name ? name : "", sizeof levelFile);
}

const char* ozGUI_GetLevelFile()
{
    // Points at the shared buffer, so the text changes with the next ozGUI_SetLevelFile; copy it
    // to keep it.
    return levelFile;
}

const char16_t* ozGUI_GetLevelText()
{
    // Without the scriptStrings service a null table is passed along with the level file name.
    return ozGUITitle_GetLevelText(services.scriptStrings ? services.scriptStrings() : nullptr, levelFile);
}

void ozGUI_Beep()
{
    // The host has no system sound of its own; the menus' hover sound stands in for it.
    stdMenu_PlaySound(ozGUI_hoverSound);
}
