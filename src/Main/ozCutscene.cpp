/*
 * Plays one video at a time for a caller that starts it and then updates it until the update
 * returns non-zero. Starting opens the video and installs a message hook; each update steps the
 * decoder, redraws the subtitle area when the frame's word differs from the one last drawn, and
 * sleeps while the next frame is not yet due. The natural end and the Escape key both go through
 * EndVideo, which removes the hook and brings the cursor back. The subtitle table and font are
 * loaded at startup and serve every video until shutdown.
 */
#include "ozCutscene.h"

#include "ozCommandLine.h"
#include "ozMain.h"
#include "ozPlayer.h"
#include "ozStrings.h"

#include "stdCore.h"
#include "stdDisplay.h"
#include "stdFont.h"
#include "stdMenu.h"
#include "stdSmack.h"
#include "stdStrTable.h"
#include "stdVideo.h"
#include "stdWindow.h"

#include "platEvents.h"
#include "platWindow.h"

#include <algorithm>

namespace
{
int started;
int playing;
int paused;
uint32_t shownWord;
tStrTable subtitles;
tFont* font;

bool FullScreen()
{
    return !ozCommandLine_options.windowGUI;
}

void PresentInWindow()
{
    if (!FullScreen()) stdDisplay_Present();
}

// The area is cleared before the text is looked up, so a word that shows nothing still removes the
// previous subtitle. The word is remembered even then, which keeps the update from repeating this
// on every frame.
void DrawSubtitle(uint32_t word)
{
    tVBuffer* front = &stdDisplay_frontBuffer;
    stdDisplay_VBufferFill(front, 0, &OZCUTSCENE_SUBTITLE_RECT);
    const char16_t* text = ozCutscene_SubtitleText(word);
    if (text && font)
        stdFont_DrawWrapped(front, font, OZCUTSCENE_SUBTITLE_RECT.y, &OZCUTSCENE_SUBTITLE_RECT, STDFONT_ALIGN_HCENTER,
                            text, STDDISPLAY_COPY_KEYED);
    shownWord = word;
}

void EndVideo()
{
    stdWindow_RemoveMessageHandler(ozCutscene_MessageHook);
    stdSmack_Close();
    playing = 0;
    paused = 0;
    platWindow_ShowCursor(1);
}
} // namespace

int ozCutscene_Startup(const char* stringTable)
{
    // A second startup frees the table it finds; the tag tells a loaded table from an empty one.
    if (subtitles.tag == STDSTRTABLE_TAG) stdStrTable_Free(&subtitles);
    subtitles = tStrTable{};
    if (!stringTable || !stdStrTable_Load(&subtitles, stringTable))
        STD_REPORT(printWarning, "Subtitles '%s' not loaded.\n", stringTable ? stringTable : "");
    font = stdFont_Load(OZCUTSCENE_FONT, 0, 0);
    playing = paused = 0;
    shownWord = 0;
    started = 1;
    return 1;
}

void ozCutscene_Shutdown()
{
    stdFont_Free(font);
    font = nullptr;
    stdStrTable_Free(&subtitles);
    subtitles = tStrTable{};
    started = 0;
}

const char16_t* ozCutscene_SubtitleText(uint32_t word)
{
    const uint32_t entry = word & STDVIDEO_SUBTITLE_ENTRY;
    // The always bit lets a subtitle through even when the player has full subtitles turned off.
    if (entry == 0 || (!(word & STDVIDEO_SUBTITLE_ALWAYS) && !ozPlayer_options.fullSubtitles)) return nullptr;
    // The entry comes from the video file: one past the table shows nothing.
    if (subtitles.tag != STDSTRTABLE_TAG || entry >= static_cast<uint32_t>(subtitles.count)) return nullptr;
    return subtitles.entries[entry].text;
}

int ozCutscene_Start(const char* path)
{
    if (playing) return 0;
    paused = 0;
    // The cursor is hidden before the video opens, so the failure path below has to show it again.
    platWindow_ShowCursor(0);
    const int full = FullScreen() ? 1 : 0;
    const tDisplayDeviceCriteria device = {1, full, 0, 1, full};
    tVideoMode mode{};
    mode.aspect = 1.0f;
    mode.format.width = 640;
    mode.format.height = 480;
    mode.format.colorFormat.bitsPerPixel = 8;
    mode.format.colorFormat.colorMode = STDCOLOR_INDEXED;
    if (!stdSmack_Open(path, STDSMACK_MODE_FULLSCREEN, &device, &mode, &OZCUTSCENE_PICTURE_RECT))
    {
        platWindow_ShowCursor(1);
        return 0;
    }
    stdWindow_SetWindowed(full, 640, 480);
    // The hook goes in only after a successful open, so a failed start leaves none behind.
    stdWindow_AddMessageHandler(ozCutscene_MessageHook);
    shownWord = 0;
    playing = 1;
    return 1;
}

int ozCutscene_Update()
{
    // A stop made by the message hook reaches the caller here, at its next update.
    if (!playing) return 1;
    // Between frames the loop sleeps, a menu step at most, so that the program keeps the pace of its
    // menus (messages, -frames) and a video costs its decoding alone, not a core spinning for its time.
    if (paused || !stdWindow_active)
    {
        stdWindow_WaitAfterTick(STDMENU_IDLE_STEP_MS);
        return 0;
    }
    // The frame number is read before the step so that it can be compared afterwards. When the
    // step ends the video, EndVideo closes it, and the later test looks at ended first so that
    // video is not read again.
    const tVideo* video = stdSmack_GetVideo();
    const uint32_t frameBefore = video ? video->currentFrame : 0;
    const int ended = stdSmack_NextFrame();
    if (ended)
        EndVideo();
    else if (stdSmack_subtitle != shownWord)
        DrawSubtitle(stdSmack_subtitle);
    // The picture changes only with a new frame: a present in between would show the same one again.
    if (ended || !video || video->currentFrame != frameBefore) PresentInWindow();
    if (!ended)
        if (const uint32_t ms = stdVideo_MsToFrame(stdSmack_GetVideo()))
            stdWindow_WaitAfterTick(std::min(ms, STDMENU_IDLE_STEP_MS));
    return ended;
}

int ozCutscene_Stop()
{
    if (!playing) return 0;
    EndVideo();
    return 1;
}

void ozCutscene_DrawPaused()
{
    tVBuffer* front = &stdDisplay_frontBuffer;
    const tRect& r = OZCUTSCENE_BANNER_RECT;
    // Paused without a font, neither branch draws, and the picture stays as it was.
    if (paused && font)
        stdFont_DrawCentered(front, font, r.x, r.y, r.width, r.height, STDFONT_ALIGN_HCENTER | STDFONT_ALIGN_VCENTER,
                             ozStrings_GetText("GUI_PAUSED"), STDDISPLAY_COPY_KEYED);
    else if (!paused)
        stdDisplay_VBufferFill(front, 0, &r);
    PresentInWindow();
}

int ozCutscene_MessageHook(tPlatWindow*, uint32_t message, uintptr_t wParam, intptr_t, intptr_t* result)
{
    switch (message)
    {
    case PLATMSG_CLOSE:
        // The window closes; the program's shutdown stops the module after this.
        stdSmack_Close();
        return 0;
    case PLATMSG_SETCURSOR:
        platWindow_SetCursor(PLATCURSOR_NONE);
        *result = 1;
        return 1;
    case PLATMSG_CHAR:
        if (wParam == PLATVK_ESCAPE)
        {
            ozCutscene_Stop();
            *result = 1;
            return 1;
        }
        if (wParam == PLATVK_SPACE && playing)
        {
            // Space is acted on but not claimed: the hook still returns 0, unlike for Escape.
            paused = !paused;
            stdSmack_Pause(paused);
            ozCutscene_DrawPaused();
        }
        return 0;
    default:
        return 0;
    }
}

int ozCutscene_IsPlaying()
{
    return playing;
}

int ozCutscene_IsPaused()
{
    return paused;
}
