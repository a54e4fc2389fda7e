/*
 * Runs two modal boxes built once from static element tables and reused for every message. A
 * public call refreshes the button texts, sets the Enter and Escape elements and hands over to
 * Show, which puts the title and text in the first two elements, takes a snapshot as the
 * background and runs the menu screen until it gives a result. The screens are shared static
 * state, so ozGUIDialog_Startup has to run before a box is shown.
 */
#include "ozGUIDialog.h"

#include "ozGUI.h"

#include "stdDisplay.h"
#include "stdFmt.h"
#include "stdMenu.h"

#include <string>
#include <string_view>

namespace
{
// Show writes the title into element 0 and the text into element 1, and ozGUIDialog_Ok addresses
// the button as element 2, so the order here is fixed.
tMenuElement okElements[] = {
    {.kind = STDMENU_TEXT, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {130, 140, 390, 40}, .visible = 1},
    {.kind = STDMENU_TEXT, .font = 0, .value = OZGUI_ALIGN_BOTH, .rect = {130, 190, 390, 90}, .visible = 1},
    {.kind = STDMENU_TEXTBUTTON, .id = 1, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {280, 290, 190, 40},
     .visible = 1, .textKey = "GUI_OK"},
    {.kind = STDMENU_END},
};
// The two button captions are replaced by GUI_YES and GUI_NO on each call; id 1 is the result
// ozGUIDialog_YesNo tests for.
tMenuElement yesNoElements[] = {
    {.kind = STDMENU_TEXT, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {130, 140, 390, 40}, .visible = 1},
    {.kind = STDMENU_TEXT, .font = 0, .value = OZGUI_ALIGN_BOTH, .rect = {130, 190, 390, 90}, .visible = 1},
    {.kind = STDMENU_TEXTBUTTON, .id = 1, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {330, 290, 190, 40},
     .visible = 1, .textKey = "GUI_OK"},
    {.kind = STDMENU_TEXTBUTTON, .id = -1, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {130, 290, 190, 40},
     .visible = 1, .textKey = "GUI_CANCEL"},
    {.kind = STDMENU_END},
};
tMenuScreen okScreen, yesNoScreen;

// The screen as it is now, with the dialog frame over it.
tVBuffer* Snapshot()
{
    // The main bitmap only lends its pixel format; the picture itself comes from the draw buffer.
    // The caller frees the returned buffer.
    const tBitmap* main = ozGUI_bitmaps[OZGUI_BM_MAIN];
    const tBitmap* frame = ozGUI_bitmaps[OZGUI_BM_DIALOG];
    tVBuffer* draw = stdMenu_GetDrawBuffer();
    if (!main || main->numFrames <= 0 || !draw) return nullptr;
    tVideoFormat format = main->frames[0]->format;
    tVBuffer* snapshot = stdDisplay_VBufferNew(&format, 0, 0, draw->palette);
    if (!snapshot) return nullptr;
    stdDisplay_VBufferCopy(snapshot, draw, 0, 0, nullptr, 0);
    if (frame && frame->numFrames > 0)
        stdDisplay_VBufferCopy(snapshot, frame->frames[0], frame->x, frame->y, nullptr, STDDISPLAY_COPY_KEYED);
    return snapshot;
}

int Show(tMenuScreen* screen, const char16_t* title, const char16_t* text)
{
    // Remembers that the display was closed on entry, so that the end of the function closes it
    // again only in that case.
    const bool opened = !ozGUI_IsDisplayOpen();
    if (opened && ozGUI_bitmaps[OZGUI_BM_MAIN]) ozGUI_OpenDisplay(ozGUI_bitmaps[OZGUI_BM_MAIN]->palette);
    // No menu is on screen when the box opens the display itself: what the draw buffer holds is left
    // over from an earlier screen (the loading screen of a level that failed), not a background.
    if (opened && stdMenu_GetDrawBuffer()) stdDisplay_VBufferFill(stdMenu_GetDrawBuffer(), 0, nullptr);
    screen->elements[0].text = title;
    screen->elements[1].text = text;
    screen->background = Snapshot();
    screen->palette = nullptr; // the colours on screen stay
    const int result = stdMenu_RunScreen(screen);
    // The snapshot belongs to this one run, and the static screen must not keep a pointer to the
    // freed buffer.
    stdDisplay_VBufferFree(screen->background);
    screen->background = nullptr;
    if (opened) ozGUI_CloseDisplay();
    return result;
}
} // namespace

void ozGUIDialog_Startup()
{
    ozGUI_InitScreen(&okScreen, okElements, -1);
    ozGUI_InitScreen(&yesNoScreen, yesNoElements, -1);
    ozGUI_LocaliseScreen(&okScreen, nullptr);
    ozGUI_LocaliseScreen(&yesNoScreen, nullptr);
}

void ozGUIDialog_Shutdown() {}

void ozGUIDialog_Ok(const char16_t* title, const char16_t* text)
{
    okElements[2].text = ozGUI_GetText("GUI_OK");
    stdMenu_SetEnterElement(&okScreen, &okElements[2]);
    stdMenu_SetEscapeElement(&okScreen, &okElements[2]);
    Show(&okScreen, title, text);
}

void ozGUIDialog_CannotWrite(const char* path)
{
    std::string_view name = path ? path : "";
    const size_t cut = name.find_last_of("/\\");
    if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
    // The key's text is a wide format; a file name's byte is the character of the same value.
    std::u16string wide;
    // The step through unsigned char matters where char is signed: byte 0xE9 becomes 0x00E9, while
    // a direct cast would give 0xFFE9.
    for (const char c : name)
        wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    char16_t text[512];
    stdFmt_Format(text, 512, ozGUI_GetText("ERR_CANNOT_WRITE_FILE %s"), wide.c_str());
    ozGUIDialog_Ok(ozGUI_GetText("ERROR"), text);
}

int ozGUIDialog_YesNo(const char16_t* title, const char16_t* text)
{
    yesNoElements[2].text = ozGUI_GetText("GUI_YES");
    yesNoElements[3].text = ozGUI_GetText("GUI_NO");
    yesNoElements[3].visible = 1;
    stdMenu_SetEnterElement(&yesNoScreen, &yesNoElements[2]);
    stdMenu_SetEscapeElement(&yesNoScreen, &yesNoElements[3]);
    return Show(&yesNoScreen, title, text) == 1;
}
