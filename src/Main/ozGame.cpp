/*
 * Runs the play display: it opens a device and mode from ozDisplaySettings, draws each frame by
 * hardware or software, and saves screenshots. ozGame_Startup comes first, then ozGame_Open, which
 * chooses the draw buffer and the renderer and lets ozGame_SetViewRect build the canvas and open
 * the camera on it. ozGame_DrawFrame then calls the registered hooks in a fixed order and shows
 * the result. ozGame_Close undoes the open but leaves device and mode set for reuse, and
 * ozGame_Shutdown gives those up. The file-level buffers, canvas and hardware flag are shared by
 * all these steps, so their order matters.
 */
#include "ozGame.h"

#include "ozGameState.h"
#include "ozCommandLine.h"
#include "ozMain.h"

#include "std3D.h"
#include "stdBitmap.h"
#include "stdBmp.h"
#include "stdColor.h"
#include "stdCore.h"
#include "stdDisplay.h"
#include "stdPalEffects.h"
#include "stdPcx.h"
#include "stdString.h"
#include "tsCanvas.h"
#include "tsRender.h"
#include "vornCamera.h"
#include "vornMultiplayer.h"
#include "vornNetSession.h"
#include "vornRender.h"
#include "vornSector.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "platFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

ozDisplaySettingsRecord ozDisplaySettings;

namespace
{
// Gamma levels 1..9 use the first nine; level 0 is no correction.
const double GAMMA_EXPONENTS[OZGAME_NUM_GAMMA] = {1.0,       1.0 / 1.1, 1.0 / 1.2, 1.0 / 1.4, 1.0 / 1.6,
                                                  1.0 / 1.8, 1.0 / 1.9, 1.0 / 2.0, 1.0 / 2.1, 1.0 / 2.3};
// The last two scales are equal, so the step between them changes the index but not the rectangle.
const float VIEW_SCALES[OZGAME_NUM_VIEW_SIZES] = {0.25f,   0.34375f, 0.4375f, 0.53125f, 0.625f, 0.71875f,
                                                  0.8125f, 0.875f,   0.9375f, 1.0f,     1.0f};
constexpr uint32_t RENDER_CLEAR_DEPTH = 0x100;
constexpr int CANVAS_EXPLICIT = 1;
constexpr int CANVAS_FULL_FLAGS = 2;
constexpr int DEPTH_SHIFT = 6;

int started;
int opened;
int hardware;
tVBuffer* frontBuffer;
tVBuffer* drawBuffer;
tVBuffer* ownDrawBuffer; // software with "bSysBackbuffer"
tVBuffer* depthBuffer;   // software
// Built on drawBuffer and, in software, depthBuffer, so it has to be freed before either of them.
tsCanvas* canvas;
const int fillColor = OZGAME_FILL_COLOR;
tVideoFormat format;
uint8_t palette[768];
// The settings of the last open that succeeded, or of the last ozGame_KeepAsLastGood.
ozDisplaySettingsRecord lastGood;
int screenshotNumber;
std::string lastScreenshot;
tOzFrameHooks hooks;

// Statistics.
uint32_t framesDrawn;
// The value of framesDrawn at the last statistics line; the difference is the number of frames in
// the current interval.
uint32_t framesAtLine;
uint32_t lineTime;

// Fills, presents, waits for the flip and fills again, so that both pages of a flipping display
// get the fill colour. One fill would leave the old picture on the other page.
void ClearPages()
{
    if (!drawBuffer) return;
    stdDisplay_VBufferFill(drawBuffer, fillColor, nullptr);
    stdDisplay_Present();
    stdDisplay_WaitFlip();
    stdDisplay_VBufferFill(drawBuffer, fillColor, nullptr);
}

const tVideoMode* Mode()
{
    return stdDisplay_modeSet ? stdDisplay_mode : nullptr;
}

// Clearing the pointer lets this run twice in a row, as happens when ozGame_GrowView frees the
// canvas and ozGame_SetViewRect then does so again.
void FreeCanvas()
{
    if (canvas) tsCanvas_Free(canvas);
    canvas = nullptr;
}

// The first free name of the pattern: each number tried is used up, and the search ends once the
// number has passed the last one, keeping the last name tried.
std::string FindScreenshotName(const char* pattern)
{
    const char* folder = platFile_UserFolder();
    std::string name;
    for (;;)
    {
        char file[32];
        std::snprintf(file, sizeof file, pattern, screenshotNumber);
        // Screenshots go to the user folder; the game folder may be read-only.
        name = folder ? std::string(folder) + "/" + file : std::string(file);
        // Advanced before the test, so a name once returned is not tried again: starting at 3 with
        // file 003 present and 004 free, the result is 004 and the next search starts at 5.
        ++screenshotNumber;
        const stdFile_t open = stdCore_host->fileOpen(name.c_str(), "rb");
        if (!open) break;
        stdCore_host->fileClose(open);
        // Past the limit each further call tries a single name and returns it even if that file
        // exists.
        if (screenshotNumber > OZGAME_SCREENSHOT_MAX) break;
    }
    return name;
}
} // namespace

void ozGame_SetFrameHooks(const tOzFrameHooks* table)
{
    // The table is copied, so the caller's need not outlive the call; null clears every hook.
    hooks = table ? *table : tOzFrameHooks{};
}

const tOzFrameHooks* ozGame_GetFrameHooks()
{
    return &hooks;
}

void ozGame_SetDefaultSettings()
{
    ozDisplaySettings = ozDisplaySettingsRecord{};
    ozDisplaySettings.viewSize = 5;
    ozDisplaySettings.minTextureDimension = 1;
    ozDisplaySettings.geometryMode = 4;
    ozDisplaySettings.lightingMode = 3;
    ozDisplaySettings.textureMode = 1;
    // ozGame_Open and ozGame_SetViewRect just read this table. After choosing a mode of another
    // size, build it again for that size, or the views keep their 640 by 480 dimensions.
    ozGame_BuildViewSizes(640, 480, ozDisplaySettings.viewSizes);
}

void ozGame_BuildViewSizes(int width, int height, ozViewSize* table)
{
    for (int i = 0; i < OZGAME_NUM_VIEW_SIZES; ++i)
    {
        const float s = VIEW_SCALES[i];
        // Adding 0.5 before the cast rounds to the nearest pixel: a height of 600 at 0.53125 is
        // 318.75 and becomes 319.
        table[i].width = static_cast<uint32_t>(static_cast<int>(static_cast<float>(width) * s + 0.5f));
        table[i].height = static_cast<uint32_t>(static_cast<int>(static_cast<float>(height) * s + 0.5f));
        table[i].centreX = static_cast<float>(width) / 2.0f;
        // Smaller views sit above the middle. At 640 by 480, index 5 is 345 high around 172.8 and
        // just fits below the top edge; index 6 is 390 high and would start above the screen, so
        // from there on the true middle is used.
        table[i].centreY = i >= 6 ? static_cast<float>(height) / 2.0f : 0.36f * static_cast<float>(height);
    }
}

int ozGame_Startup()
{
    if (!stdDisplay_Startup()) return 0;
    stdDisplay_SetGammaTable(OZGAME_NUM_GAMMA, GAMMA_EXPONENTS);
    frontBuffer = &stdDisplay_frontBuffer;
    drawBuffer = &stdDisplay_backBuffer;
    stdPalEffects_Startup(stdDisplay_SetPalette);
    vornCamera_Startup();
    screenshotNumber = 0;
    std3D_unavailableTold = 0;
    started = 1;
    return 1;
}

void ozGame_Shutdown()
{
    // Does not free the canvas or the buffers of an open display, so ozGame_Close has to run
    // before this.
    if (!started) return;
    vornCamera_Shutdown();
    stdPalEffects_Shutdown();
    stdDisplay_CloseDevice();
    stdDisplay_Shutdown();
    started = 0;
}

// Expects a closed display, since the own draw buffer and depth buffer pointers are overwritten
// without freeing what they held. Returns 0 as soon as a device, mode or renderer step fails,
// before the settings are recorded as good.
int ozGame_Open(const uint8_t* newPalette)
{
    static const uint8_t black[768] = {};
    if (!newPalette) newPalette = black;
    ClearPages();
    const ozDisplaySettingsRecord& s = ozDisplaySettings;
    // An open device with the wanted index is kept, and below so is its mode if index and page
    // flipping match too.
    const bool kept = stdDisplay_deviceOpen && stdDisplay_deviceIndex == s.deviceIndex;
    if (!kept)
    {
        if (stdDisplay_deviceOpen) stdDisplay_CloseDevice();
        if (!stdDisplay_OpenDevice(s.deviceIndex)) return 0;
    }
    // Page flipping is off just for software drawing with a system back buffer, where finished
    // frames are copied to the front buffer instead.
    const int pageFlip = s.bSysBackbuffer && !s.b3DAccel ? 0 : 1;
    if (kept && stdDisplay_modeSet && stdDisplay_modeIndex == s.modeIndex && stdDisplay_pageFlip == pageFlip)
    {
        // With the mode kept, the palette is all that can differ, and it matters at 8 bits per
        // pixel alone.
        if (stdDisplay_mode->format.colorFormat.bitsPerPixel == 8) stdDisplay_SetBasePalette(newPalette);
    }
    else if (!stdDisplay_SetMode(s.modeIndex, newPalette, pageFlip))
        return 0;
    stdDisplay_SetGammaLevel(s.gammaLevel);
    format = stdDisplay_mode->format;
    std::memcpy(palette, newPalette, sizeof palette);
    frontBuffer = &stdDisplay_frontBuffer;
    drawBuffer = &stdDisplay_backBuffer;
    if (!s.b3DAccel && s.bSysBackbuffer)
    {
        ownDrawBuffer = stdDisplay_VBufferNew(&format, 0, 0, palette);
        // If the allocation fails, drawing goes to the normal back buffer, and ozGame_DrawFrame
        // presents because ownDrawBuffer is null.
        if (ownDrawBuffer) drawBuffer = ownDrawBuffer;
    }

    // The 3-D device when the settings ask for it; without a GL context the software path draws,
    // after a message saying so.
    hardware = std3D_OpenForDisplay(s.b3DAccel, s.minTextureDimension);
    if (hardware)
    {
        if (!tsRender_Open(1)) return 0;
        tsRender_SetFlags(tsRender_GetFlags() | RENDER_CLEAR_DEPTH);
    }
    else
    {
        if (!tsRender_Open(0)) return 0;
        tsRender_SetFlags(tsRender_GetFlags() & ~RENDER_CLEAR_DEPTH);
        // The depth buffer has the mode's dimensions at 16 bits per pixel: 640 by 480 gives rows
        // of 1280 bytes and 614400 bytes in all.
        tVideoFormat depthFormat = format;
        depthFormat.colorFormat.bitsPerPixel = 16;
        depthFormat.bytesPerRow = depthFormat.width * 2;
        depthFormat.pixelsPerRow = depthFormat.width;
        depthFormat.size = depthFormat.bytesPerRow * depthFormat.height;
        depthBuffer = stdDisplay_VBufferNew(&depthFormat, 0, 0, nullptr);
    }
    // Needs hardware, drawBuffer and depthBuffer settled, because the canvas is made from them.
    ozGame_SetViewRect();
    stdPalEffects_RefreshPalette();
    vornRender_RefreshColormaps(stdDisplay_GetPalette());
    // Runs before opened is set, so a redraw or frame asked for inside this hook does nothing on a
    // first open.
    if (hooks.open) hooks.open();
    framesDrawn = framesAtLine = 0;
    lineTime = stdCore_host->getTimeMs();
    // Reached after every step above has succeeded, which gives ozGame_RestoreLastGood something
    // to return to when a later open fails.
    lastGood = ozDisplaySettings;
    opened = 1;
    return 1;
}

// Frees the canvas the camera was opened on, so close the camera before calling this on an open
// view, as ozGame_GrowView does. The result is 1 even when no mode is set or no canvas could be
// made.
int ozGame_SetViewRect()
{
    ClearPages();
    const tVideoMode* mode = Mode();
    if (!mode) return 1;
    const int modeWidth = mode->format.width, modeHeight = mode->format.height;
    int index = ozDisplaySettings.viewSize;
    // An index out of range is limited for this call; the setting itself is not changed.
    index = index < 0 ? 0 : index > OZGAME_FULL_VIEW ? OZGAME_FULL_VIEW : index;
    const ozViewSize& size = ozDisplaySettings.viewSizes[index];
    const int width = static_cast<int>(size.width), height = static_cast<int>(size.height);
    const bool full = width == modeWidth && height == modeHeight;
    auto clamp = [](int v, int high) { return v < 0 ? 0 : v > high ? high : v; };
    // With the default 460 by 345 view at 640 by 480, left is 320 - 230 = 90 and top is 172.8 -
    // 172.5, cut to 0. Right and bottom are inclusive, giving 549 and 344.
    const int left = clamp(static_cast<int>(size.centreX - static_cast<float>(width) * 0.5f), modeWidth - 1);
    const int top = clamp(static_cast<int>(size.centreY - static_cast<float>(height) * 0.5f), modeHeight - 1);
    const int right = left + width - 1 < modeWidth - 1 ? left + width - 1 : modeWidth - 1;
    const int bottom = top + height - 1 < modeHeight - 1 ? top + height - 1 : modeHeight - 1;
    FreeCanvas();
    canvas = tsCanvas_New(full ? CANVAS_FULL_FLAGS : CANVAS_FULL_FLAGS | CANVAS_EXPLICIT, drawBuffer,
                          hardware ? nullptr : depthBuffer, left, top, right, bottom, DEPTH_SHIFT);
    if (hardware)
    {
        const tRect viewport = {left, top, width, height};
        std3D_SetViewport(&viewport);
    }
    vornRender_SetFlags(hardware ? 0x2A : 0x2);
    vornRender_SetGeometryMode(ozDisplaySettings.geometryMode);
    vornRender_SetLightingMode(ozDisplaySettings.lightingMode);
    vornRender_SetTextureMode(ozDisplaySettings.textureMode);
    if (canvas) vornCamera_Open(canvas, mode->aspect);
    return 1;
}

void ozGame_Close()
{
    // The hook runs first, while canvas, renderer and buffers still exist; the camera then goes
    // before its canvas, and the canvas before its buffers.
    if (hooks.close) hooks.close();
    vornCamera_Close();
    FreeCanvas();
    tsRender_Close();
    if (hardware)
    {
        std3D_CloseDevice();
        std3D_ReleaseDirect3D();
    }
    // Has to precede the freeing below, since drawBuffer may be the own buffer.
    ClearPages();
    if (ownDrawBuffer)
    {
        stdDisplay_VBufferFree(ownDrawBuffer);
        ownDrawBuffer = nullptr;
        // The next ozGame_Open begins by filling drawBuffer, so it must not keep pointing at freed
        // memory.
        drawBuffer = &stdDisplay_backBuffer;
    }
    if (depthBuffer) stdDisplay_VBufferFree(depthBuffer);
    depthBuffer = nullptr;
    hardware = 0;
    opened = 0;
}

void ozGame_Redraw()
{
    if (!opened) return;
    ClearPages();
    vornRender_RefreshColormaps(stdDisplay_GetPalette());
}

void ozGame_DrawFrame()
{
    if (!opened) return;
    // Otherwise pixels that nothing draws over keep their earlier contents.
    if (ozDisplaySettings.clearDisplay || ozDisplaySettings.geometryMode <= 2)
        stdDisplay_VBufferFill(drawBuffer, fillColor, nullptr);
    if (hooks.updateOverlays) hooks.updateOverlays();
    stdPalEffects_Update(stdDisplay_GetPalette());
    tsRender_BeginFrame();
    if (hardware)
    {
        if (hooks.drawWorld) hooks.drawWorld();
    }
    else
    {
        // Both buffers stay locked while the world is drawn in software. The weapon hook runs
        // after the unlock and cannot rely on these locks.
        stdDisplay_VBufferLock(drawBuffer);
        if (depthBuffer) stdDisplay_VBufferLock(depthBuffer);
        if (hooks.drawWorld) hooks.drawWorld();
        if (depthBuffer) stdDisplay_VBufferUnlock(depthBuffer);
        stdDisplay_VBufferUnlock(drawBuffer);
    }
    if (hooks.drawWeapon) hooks.drawWeapon();
    tsRender_EndFrame();

    const uint32_t now = stdCore_host->getTimeMs();
    if (ozCommandLine_options.dispStats || ozCommandLine_options.frameRate)
    {
        ++framesDrawn;
        // Unsigned subtraction stays right when the millisecond counter wraps. Frames are counted
        // just while one of the two options is on, and a line is made once more than 1000 ms have
        // passed: 60 frames in 1200 ms give 50.000.
        const uint32_t elapsed = now - lineTime;
        if (elapsed > 1000)
        {
            const float rate = static_cast<float>(framesDrawn - framesAtLine) * 1000.0f / static_cast<float>(elapsed);
            char text[256];
            if (ozCommandLine_options.dispStats)
            {
                // The counts of the frame just drawn: the world render's three, the polygons the
                // render library flushed, where the local player stands and what the tick freed.
                const int drawShare = static_cast<int>(ozGameState_drawTimeMs * 100 / elapsed);
                const vornRenderStats* drawn = vornRender_GetStats();
                const vornWorld* world = vornWorld_current;
                const vornThing* player = world ? world->localPlayer : nullptr;
                // Stays -1 without a world, a local player or a sector for that player.
                const int sector = player && player->sector ? static_cast<int>(player->sector->index) : -1;
                std::snprintf(text, sizeof text, "%02.3f (%02d%%)f %3ds %3da %3dz %4dp %3d curSector %3d fo",
                              static_cast<double>(rate), drawShare, static_cast<int>(drawn->sectorsDrawn),
                              static_cast<int>(drawn->thingsWithSurfaces), static_cast<int>(drawn->thingsDrawn),
                              static_cast<int>(tsRender_GetPolygonsDrawn()), sector,
                              static_cast<int>(vornThing_freedInFrame));
                // In a multiplayer game the session's messages and bytes sent since the last line.
                if (vornMultiplayer_IsMultiplayer())
                {
                    const size_t used = std::strlen(text);
                    std::snprintf(text + used, sizeof text - used, " %d m %d b",
                                  static_cast<int>(vornNetSession_messagesSent),
                                  static_cast<int>(vornNetSession_bytesSent));
                    // Cleared so that the next line counts from this one.
                    vornNetSession_messagesSent = vornNetSession_bytesSent = 0;
                }
                ozGameState_worldTimeMs = 0;
                // The draw share is measured against elapsed, so both restart together: 300 ms of
                // drawing in a 1200 ms interval shows as 25%.
                ozGameState_drawTimeMs = 0;
            }
            else
                std::snprintf(text, sizeof text, "%02.3f", static_cast<double>(rate));
            // Called before the overlay hook, so new text can appear in the same frame.
            if (hooks.setStatsLine) hooks.setStatsLine(text);
            lineTime = now;
            framesAtLine = framesDrawn;
        }
    }
    if (hooks.drawOverlays) hooks.drawOverlays();
    if (hardware) std3D_DrawPaletteOverlay();
    if (!hardware && ozDisplaySettings.bSysBackbuffer && ownDrawBuffer)
        stdDisplay_VBufferCopy(frontBuffer, drawBuffer, 0, 0, nullptr, 0);
    else
        stdDisplay_Present();
}

void ozGame_GrowView()
{
    // Checked before anything is torn down, so at the largest view the camera and canvas stay as
    // they are.
    if (ozDisplaySettings.viewSize >= OZGAME_FULL_VIEW) return;
    // The camera goes before the canvas it was opened on; ozGame_SetViewRect makes both again at
    // the new size.
    vornCamera_Close();
    FreeCanvas();
    ++ozDisplaySettings.viewSize;
    ozGame_SetViewRect();
}

void ozGame_ShrinkView()
{
    if (ozDisplaySettings.viewSize <= 0) return;
    vornCamera_Close();
    FreeCanvas();
    --ozDisplaySettings.viewSize;
    ozGame_SetViewRect();
}

void ozGame_CycleGamma()
{
    // Runs through levels 0 to 9 and back to 0; a stored level above 9 also returns to 0.
    ozDisplaySettings.gammaLevel = ozDisplaySettings.gammaLevel >= 9 ? 0 : ozDisplaySettings.gammaLevel + 1;
    stdDisplay_SetGammaLevel(ozDisplaySettings.gammaLevel);
    stdPalEffects_RefreshPalette();
    if (hardware) vornRender_RefreshColormaps(stdDisplay_GetPalette());
}

void ozGame_Screenshot()
{
    if (!opened || !drawBuffer) return;
    // The device's picture reaches the draw buffer only when that holds RGB pixels; an indexed one
    // shows what software drew, and is saved as software saves it.
    if (hardware && drawBuffer->format.colorFormat.colorMode != STDCOLOR_INDEXED)
    {
        // The draw buffer holds the device's picture with what was drawn over it: copied, turned into
        // the file's blue, green, red bytes and written as a bitmap file.
        tVBuffer* copy = stdDisplay_VBufferNew(&drawBuffer->format, 0, 0, nullptr);
        if (!copy) return;
        stdDisplay_VBufferCopy(copy, drawBuffer, 0, 0, nullptr, 0);
        const tColorFormat rgb = stdColor_Bgr24Format();
        tVBuffer* converted = stdDisplay_VBufferConvert(&rgb, copy);
        if (!converted)
        {
            // After a failed conversion the copy is still to be freed here. On success just the
            // converted buffer is freed, so the code relies on the conversion having taken over
            // its source.
            stdDisplay_VBufferFree(copy);
            return;
        }
        tBitmap* bitmap = stdBitmap_FromVBuffer(converted, 0, 0);
        stdDisplay_VBufferFree(converted);
        if (!bitmap) return;
        // The name is sought once the bitmap exists, so a failed capture uses up no number.
        lastScreenshot = FindScreenshotName("OSHOT%03d.BMP");
        stdBmp_Write(lastScreenshot.c_str(), bitmap);
        stdBitmap_Free(bitmap);
    }
    else
    {
        // The picture as the player saw it: with the gamma-corrected palette on the display.
        const uint8_t* own = drawBuffer->palette;
        drawBuffer->palette = stdDisplay_GetPalette();
        tBitmap* bitmap = stdBitmap_FromVBuffer(drawBuffer, 0, 0);
        // Put back before the null test, so the buffer regains its own palette on either path.
        drawBuffer->palette = own;
        if (!bitmap) return;
        lastScreenshot = FindScreenshotName("OSHOT%03d.PCX");
        stdPcx_Write(lastScreenshot.c_str(), bitmap);
        stdBitmap_Free(bitmap);
    }
}

void ozGame_RestoreLastGood()
{
    // Replaces the whole settings record but does not reopen the display; device and mode follow
    // at the next ozGame_Open.
    ozDisplaySettings = lastGood;
}

void ozGame_KeepAsLastGood()
{
    // Changes made after opening, such as view size or gamma, are not in lastGood until this is
    // called.
    lastGood = ozDisplaySettings;
}

int ozGame_IsOpen()
{
    return opened;
}

int ozGame_IsHardware()
{
    // Tells what was really opened, which can be software even when b3DAccel is set.
    return hardware;
}

tsCanvas* ozGame_GetCanvas()
{
    // Do not hold this pointer across a view change or a close, since both free the canvas.
    return canvas;
}

tVBuffer* ozGame_GetDrawBuffer()
{
    return drawBuffer;
}

const tOzPlayDisplay* ozGame_PlayDisplay()
{
    // Filled by position, so the order must match the members of tOzPlayDisplay. The lambdas adapt
    // what does not fit a slot directly: restoring has no result and reports 1, and the sizes are
    // 0 while no mode is set.
    static const tOzPlayDisplay table = {
        ozGame_Open,
        ozGame_Close,
        ozGame_Redraw,
        ozGame_DrawFrame,
        [] {
            ozGame_RestoreLastGood();
            return 1;
        },
        [] { return stdDisplay_deviceOpen && stdDisplay_device && stdDisplay_device->fullScreen ? 1 : 0; },
        [] { return stdDisplay_modeSet ? static_cast<int>(stdDisplay_mode->format.width) : 0; },
        [] { return stdDisplay_modeSet ? static_cast<int>(stdDisplay_mode->format.height) : 0; },
    };
    return &table;
}

const char* ozGame_LastScreenshot()
{
    // Valid until the next screenshot changes the string; a capture that fails leaves the earlier
    // name.
    return lastScreenshot.c_str();
}

int ozGame_GetScreenshotNumber()
{
    return screenshotNumber;
}

void ozGame_SetScreenshotNumber(int number)
{
    // The next search starts at this number. ozGame_Startup resets it to 0, so a remembered number
    // has to be set after startup.
    screenshotNumber = number;
}
