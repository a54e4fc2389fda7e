/*
 * Runs the screen on which a player gives the current character its figure and saber.
 * ozGUICharEdit_Show fetches the stored strings, LoadTables reads two text tables and finds the
 * rows that match, and OpenPreview builds a small software-rendered scene; the screen loop then
 * runs until Save or Cancel. The arrows move currentModel and currentSaber, the draw callbacks
 * read them, and Save copies the chosen rows into the character. This state is file-wide, so two
 * editors cannot run at once, and ozGUICharEdit_Startup has to set up the screen before the first
 * show.
 */
#include "ozGUICharEdit.h"

#include "ozGUI.h"
#include "ozGUICharacters.h"
#include "ozGUIForce.h"
#include "ozGUIHost.h"
#include "ozPlayer.h"
#include "ozPlayerChar.h"

#include "stdConffile.h"
#include "stdCore.h"
#include "stdFileUtil.h"
#include "stdFmt.h"
#include "stdString.h"
#include "stdWide.h"
#include "stdWindow.h"

#include "stdDisplay.h"

#include "tsCamera.h"
#include "tsCanvas.h"
#include "tsColormap.h"
#include "tsKeyframe.h"
#include "tsLight.h"
#include "tsMaterial.h"
#include "tsMatrix.h"
#include "tsModel3.h"
#include "tsPuppet.h"
#include "tsRender.h"
#include "tsThing.h"

#include "platFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// An index into ozGUI_bitmaps, where the two arrow numbers below go into a picture button's value
// instead.
constexpr int BM_EDIT = 11; // "bkBuildMulti.bm"
constexpr int BM_LEFT = 33;
constexpr int BM_RIGHT = 34;
constexpr int TEXT_SIZE = 128;
constexpr int TITLE_SIZE = 64;
// Matches ozGUICharacters_ModelName, which writes at most 15 characters and a terminator.
constexpr int MODEL_NAME_SIZE = 16;
// A table line is short; a count line that asks for more than the table holds is cut to it.
constexpr int LINE_LIMIT = 100000;

int Arrow(tMenuElement* e, tMenuScreen* screen, int, int, int);
void DrawPreview(tMenuElement* e, tMenuScreen* screen, tVBuffer* buffer, int erase);
void DrawSaber(tMenuElement* e, tMenuScreen* screen, tVBuffer* buffer, int erase);
void Idle(tMenuScreen* screen);

// The elements below hold pointers to these buffers, so refilling one in place changes what the
// next redraw shows. They must outlive the screen.
char16_t titleText[TITLE_SIZE];
char16_t rankText[TEXT_SIZE];
char16_t nameText[OZPLAYER_CHAR_FIELD_SIZE];
char16_t modelText[MODEL_NAME_SIZE];

// Indexes into elements, in the same order. An element added or moved there needs the same change
// here, or the redraws and the Enter and Escape keys reach the wrong one.
enum : int
{
    E_HEADING,
    E_TITLE,
    E_RANK,
    E_NAME,
    E_HIDDEN1,
    E_HIDDEN2,
    E_PREVIEW,
    E_SABER,
    E_MODEL,
    E_MODEL_PREV,
    E_MODEL_NEXT,
    E_SABER_PREV,
    E_SABER_NEXT,
    E_CANCEL,
    E_FORCE,
    E_SAVE,
};
// Builds a picture button wired to Arrow, which tells the buttons apart by id. The two hidden
// ones, 104 and 105, match no case there and do nothing.
constexpr tMenuElement Pic(int id, int picture, tRect rect, int visible = 1)
{
    return {.kind = STDMENU_PICBUTTON, .id = id, .value = picture, .rect = rect, .visible = visible, .activate = Arrow};
}
// Not const, because the model's text, the arrows' disabled flags and the preview's visibility are
// rewritten while the program runs. The ids of the text buttons are the results that
// ozGUICharEdit_Show tests after the screen returns.
tMenuElement elements[] = {
    {.kind = STDMENU_TEXT, .font = 5, .value = OZGUI_ALIGN_BOTH, .rect = {240, 20, 400, 40}, .visible = 1,
     .textKey = "GUI_EDIT_CHARACTER"},
    {.kind = STDMENU_TEXT, .font = 1, .text = titleText, .value = OZGUI_ALIGN_BOTH, .rect = {240, 60, 400, 30},
     .visible = 1},
    {.kind = STDMENU_TEXT, .font = 0, .text = rankText, .value = OZGUI_ALIGN_BOTH, .rect = {30, 60, 140, 20},
     .visible = 1},
    {.kind = STDMENU_TEXT, .font = 2, .text = nameText, .value = OZGUI_ALIGN_BOTH, .rect = {310, 90, 270, 20},
     .visible = 1},
    Pic(105, BM_LEFT, {6, 90, 24, 24}, 0),
    Pic(104, BM_RIGHT, {170, 90, 24, 24}, 0),
    {.kind = STDMENU_CUSTOM, .rect = {315, 115, 260, 260}, .visible = 1, .draw = DrawPreview},
    {.kind = STDMENU_CUSTOM, .rect = {80, 115, 50, 260}, .visible = 1, .draw = DrawSaber},
    {.kind = STDMENU_TEXT, .font = 0, .value = OZGUI_ALIGN_BOTH, .rect = {336, 380, 216, 30}, .visible = 1,
     .textKey = "GUI_MODEL"},
    Pic(OZGUICHAREDIT_MODEL_PREV, BM_LEFT, {312, 380, 24, 24}),
    Pic(OZGUICHAREDIT_MODEL_NEXT, BM_RIGHT, {552, 380, 24, 24}),
    Pic(OZGUICHAREDIT_SABER_PREV, BM_LEFT, {70, 380, 24, 24}),
    Pic(OZGUICHAREDIT_SABER_NEXT, BM_RIGHT, {113, 380, 24, 24}),
    {.kind = STDMENU_TEXTBUTTON, .id = -1, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {20, 430, 170, 40},
     .visible = 1, .textKey = "GUI_CANCEL"},
    {.kind = STDMENU_TEXTBUTTON, .id = OZGUICHAREDIT_FORCE, .font = 2, .value = OZGUI_ALIGN_BOTH,
     .rect = {290, 430, 170, 40}, .visible = 1, .textKey = "GUI_FORCEPOWERS"},
    {.kind = STDMENU_TEXTBUTTON, .id = OZGUICHAREDIT_SAVE, .font = 2, .value = OZGUI_ALIGN_BOTH,
     .rect = {470, 430, 170, 40}, .visible = 1, .textKey = "GUI_SAVE"},
    {.kind = STDMENU_END},
};
tMenuScreen screen;

// Rows 0 to modelCount - 1 hold the last table read; an index has to be checked against the count,
// not against the array's size.
ozGUICharModel models[OZGUICHAREDIT_MAX_MODELS];
ozGUICharSaber sabers[OZGUICHAREDIT_MAX_SABERS];
// One picture for each saber row, owned here until FreeTables; null where the row has no usable
// picture name.
tBitmap* saberPictures[OZGUICHAREDIT_MAX_SABERS];
int modelCount, saberCount;
int currentModel, currentSaber;
// Set by StepModel and cleared by DrawPreview, which loads the figure once the wait counted from
// changeTime is over. Until then currentModel is already the new row while the preview still holds
// the old figure.
bool modelPending;
uint32_t changeTime;

// Compares to the end of both strings: a shorter string's terminator differs from the other's next
// character, so a mere prefix does not match.
int SameNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        if (stdString_LowerChar(*a) != stdString_LowerChar(*b)) return 0;
        if (!*a) return 1;
    }
}

// Without a host clock each reading is 0, so the time between two readings is 0 as well and the
// figure does not turn.
uint32_t Now()
{
    return stdCore_host && stdCore_host->getTimeMs ? stdCore_host->getTimeMs() : 0;
}

// The count line "KEY: n": the count, capped to the table; 0 when the line is not there.
int ReadCount(const char* key, int capacity)
{
    // Uses up one line whatever it holds, so the count has to be the first line that the config
    // reader delivers.
    if (!stdConffile_ReadLine()) return 0;
    char format[48];
    // The doubled percent sign survives the first formatting: the key "nummodels" gives
    // "nummodels: %d", which sscanf then applies to the line.
    stdString_Format(format, sizeof format, "%s: %%d", key);
    int n = 0;
    // A zero or negative count is treated like a missing line, so callers can use the result as a
    // row count without a further check.
    if (std::sscanf(stdConffile_line, format, &n) != 1 || n <= 0) return 0;
    // With a capacity of 64, "nummodels: 200" gives 64, and ReadRecords then passes over the
    // indexes from 64 up.
    return std::min(n, capacity);
}

// The record lines: "INDEX: NAME NAME [NAME]", each name cut to 31 characters. A line with fewer
// names, or an index outside the table, is passed over.
template <typename Fill> void ReadRecords(int count, int fields, Fill fill)
{
    for (int lines = 0; lines < LINE_LIMIT && stdConffile_ReadLine(); ++lines)
    {
        const char* p = stdConffile_line;
        char* end = nullptr;
        // For "3: a.3do b.snd" this gives index 3 and leaves end at the colon; the names are read
        // from the character after it. When end has not moved there was no number at all.
        const long index = std::strtol(p, &end, 10);
        if (end == p || *end != ':' || index < 0 || index >= count) continue;
        p = end + 1;
        // Zeroed for each line, so every name is terminated and a third name that is not there
        // reaches fill as an empty string.
        char names[3][OZGUICHAREDIT_NAME_SIZE] = {};
        int got = 0;
        while (got < 3)
        {
            while (*p == ' ' || *p == '\t')
                ++p;
            if (!*p) break;
            int n = 0;
            // Characters past the 31st are still stepped over though not stored; otherwise the
            // tail of a long name would be read as the next name.
            for (; *p && *p != ' ' && *p != '\t'; ++p)
                if (n < OZGUICHAREDIT_NAME_SIZE - 1) names[got][n++] = *p;
            ++got;
        }
        // A surplus name does no harm: a model line needs two, and a third is read and then
        // ignored by its fill.
        if (got < fields) continue;
        // Records may come in any order, since the index picks the row. When an index appears
        // twice, the later line overwrites the earlier.
        fill(static_cast<int>(index), names[0], names[1], names[2]);
    }
}

// Moves to the neighbouring model and shows its name at once, but leaves the costly loading to
// DrawPreview.
void StepModel(int step)
{
    if (modelCount <= 0) return;
    // Adding modelCount keeps the left side from going negative, as % would keep the sign: with 5
    // models, stepping back from row 0 gives (0 - 1 + 5) % 5 = 4.
    currentModel = (currentModel + step + modelCount) % modelCount;
    ozGUICharacters_ModelName(models[currentModel].modelFile, modelText, MODEL_NAME_SIZE);
    elements[E_MODEL].text = modelText;
    modelPending = true;
    // Each step starts the wait again, so the delay counts from the last click and not from the
    // first.
    changeTime = Now();
}

int Arrow(tMenuElement* e, tMenuScreen* s, int, int, int)
{
    switch (e->id)
    {
    case OZGUICHAREDIT_MODEL_PREV:
    case OZGUICHAREDIT_MODEL_NEXT:
        StepModel(e->id == OZGUICHAREDIT_MODEL_PREV ? -1 : 1);
        // The selection moves even with no display open; only the drawing depends on one.
        if (ozGUI_IsDisplayOpen()) stdMenu_RedrawElement(&elements[E_MODEL], s, 1);
        break;
    case OZGUICHAREDIT_SABER_PREV:
    case OZGUICHAREDIT_SABER_NEXT:
        if (saberCount > 0)
        {
            // Wraps in the same way as StepModel. There is no wait here, because the saber
            // pictures were all loaded by LoadTables.
            currentSaber = (currentSaber + (e->id == OZGUICHAREDIT_SABER_PREV ? -1 : 1) + saberCount) % saberCount;
            if (ozGUI_IsDisplayOpen()) stdMenu_RedrawElement(&elements[E_SABER], s, 1);
        }
        break;
    default:
        break;
    }
    return 0;
}

// The live preview: the current model turning in a small picture of its own, drawn by the render
// library in software, with the hilt in its hand and its run playing. The camera and light are placed
// for the sample's figures (about 1.8 units tall, standing on their origin).
constexpr int PREVIEW_SIZE = 260;
// At this rate a full turn takes 360 / 20 = 18 seconds.
constexpr float PREVIEW_TURN_DEGREES = 20.0f; // a second
const tsVector3 EYE_ANGLES{0.0f, 180.0f, 0.0f};
const tsVector3 EYE_POSITION{0.0f, 3.4f, 0.9f};
const tsVector3 LIGHT_POSITION{1.2f, 2.0f, 1.6f};
// Holds what the preview owns together with the renderer settings and loader hooks it replaces.
// Assigning a fresh tPreview only forgets the pointers and frees nothing, so ClosePreview has to
// release them first.
struct tPreview
{
    // True once tsRender_Open has succeeded, even when a later step of OpenPreview failed; it
    // tells ClosePreview that there is something to undo.
    bool open = false;
    tVBuffer* picture = nullptr;
    tVBuffer* depth = nullptr;
    tsColormap* colormap = nullptr;
    // Borrowed, not owned: the colormap that was current before the preview opened. It is made
    // current again on closing and is not freed here.
    tsColormap* savedColormap = nullptr;
    tsCanvas* canvas = nullptr;
    tsCamera* camera = nullptr;
    tsLight* light = nullptr;
    tsModel3* hiltModel = nullptr;
    tsModel3* model = nullptr;
    tsKeyframe* run = nullptr;
    tsThing hilt{};
    tsThing figure{};
    // Each flag says that its tsThing was initialised and therefore needs tsThing_FreeEntry; the
    // things are stored by value, so there is no pointer to test.
    bool hiltReady = false, figureReady = false;
    tsVector3 turn{};
    uint32_t lastDraw = 0;
    // The hooks that were registered before the editor's own, kept so that ClosePreview can put
    // them back.
    tsMaterialLoadHook materialLoader = nullptr;
    tsMaterialFreeHook materialUnloader = nullptr;
    tsModel3LoadHook modelLoader = nullptr;
    tsModel3FreeHook modelUnloader = nullptr;
    tsKeyframeLoadHook keyLoader = nullptr;
    tsKeyframeFreeHook keyUnloader = nullptr;
    uint32_t flags = 0;
    int32_t geometry = 0, lighting = 0, texture = 0, depthMode = 0, sort = 0, spans = 0;
} preview;

// The editor's loaders: its files are found in the model folders, whatever the engine's own loaders
// would do with a level's names; a name that fails the safe-name rule is never opened.
tsMaterial* EditorMaterial(const char* name, int flagA, int flagB)
{
    if (!name || !platFile_IsSafeName(name)) return nullptr;
    auto* material = static_cast<tsMaterial*>(tsRender_Alloc(sizeof(tsMaterial)));
    if (!material) return nullptr;
    // The first folder that yields the material wins: "a.mat" is tried as "3do\mat\a.mat" and then
    // as "mat\a.mat".
    for (const char* folder : {"3do\\mat\\", "mat\\"})
    {
        char path[96];
        stdString_Format(path, sizeof path, "%s%s", folder, name);
        if (tsMaterial_LoadEntry(path, material, flagA, flagB)) return material;
        // Releases what the failed load left inside the entry, so that the same block can be used
        // for the second folder. The block itself is freed after the loop.
        tsMaterial_FreeEntry(material);
    }
    tsRender_Free(material);
    return nullptr;
}

tsModel3* EditorModel(const char* name, int)
{
    if (!name || !platFile_IsSafeName(name)) return nullptr;
    auto* model = static_cast<tsModel3*>(tsRender_Alloc(sizeof(tsModel3)));
    if (!model) return nullptr;
    char path[96];
    stdString_Format(path, sizeof path, "3do\\%s", name);
    if (tsModel3_LoadEntry(path, model)) return model;
    // A model that fails part of the way may already hold materials, so they go with its entry
    // before the block is freed.
    tsModel3_FreeEntryWithMaterials(model);
    tsRender_Free(model);
    return nullptr;
}

tsKeyframe* EditorKeyframe(const char* name)
{
    // As with the other two loaders, null stands for a refused name, no memory or a failed load;
    // LoadFigure then goes on without a run.
    if (!name || !platFile_IsSafeName(name)) return nullptr;
    auto* keyframe = static_cast<tsKeyframe*>(tsRender_Alloc(sizeof(tsKeyframe)));
    if (!keyframe) return nullptr;
    char path[96];
    stdString_Format(path, sizeof path, "3do\\key\\%s", name);
    if (tsKeyframe_LoadEntry(path, keyframe)) return keyframe;
    tsKeyframe_FreeEntry(keyframe);
    tsRender_Free(keyframe);
    return nullptr;
}

// The thing is released first, because it points at the model and its puppet plays the run.
// Clearing each pointer and flag lets this be called again with nothing loaded, as LoadFigure does
// the first time.
void FreeFigure()
{
    if (preview.figureReady) tsThing_FreeEntry(&preview.figure);
    preview.figureReady = false;
    if (preview.run) tsKeyframe_Free(preview.run);
    preview.run = nullptr;
    if (preview.model) tsModel3_Free(preview.model);
    preview.model = nullptr;
}

// The current model, its puppet and its run.
void LoadFigure()
{
    // The old figure goes before the new name is looked at, so any early return below leaves no
    // figure rather than the previous one.
    FreeFigure();
    const char* name = ozGUICharEdit_PreviewModel();
    if (!preview.open || !preview.camera || !name) return;
    preview.model = tsModel3_Load(name);
    if (!preview.model) return;
    tsThing_Init(&preview.figure, nullptr);
    preview.figureReady = true;
    tsThing_SetModel(&preview.figure, preview.model);
    preview.run = tsKeyframe_Load("qvrun1.key");
    // The run is optional: without it, or without a puppet, the model is still drawn but not
    // animated.
    tsPuppet* puppet = preview.run ? tsPuppet_New(&preview.figure) : nullptr;
    if (puppet)
    {
        preview.figure.puppet = puppet;
        const int track = tsPuppet_AddTrack(puppet, preview.run, 0, 0);
        if (track >= 0) tsPuppet_ResumeTrack(puppet, track);
    }
    preview.turn = {};
    // Taken after the loading, so the time spent reading files does not count as elapsed in the
    // first frame.
    preview.lastDraw = Now();
}

// Builds the scene as a chain in which each link needs the one before: buffers and colormap,
// canvas, camera, then light, hilt and figure. A failure leaves the later links null, and the
// editor still runs without its figure.
void OpenPreview()
{
    preview = tPreview{};
    // With no models or no renderer the preview stays closed, and ClosePreview then has nothing to
    // restore.
    if (modelCount <= 0 || !tsRender_Open(0)) return;
    preview.open = true;
    // The settings belong to the whole renderer, so they are read here before the calls further
    // down change them.
    preview.flags = tsRender_GetFlags();
    preview.geometry = tsRender_GetMaxGeometryMode();
    preview.lighting = tsRender_GetMaxLightingMode();
    preview.texture = tsRender_GetMaxTextureMode();
    preview.depthMode = tsRender_GetDepthMode();
    preview.sort = tsRender_GetSortMode();
    preview.spans = tsRender_GetSpanBufferMode();
    preview.savedColormap = tsColormap_current;
    preview.colormap = tsColormap_Load("misc\\cmp\\UIColormap.cmp");
    if (preview.colormap) tsColormap_SetCurrent(preview.colormap);
    tsRender_SetFlags(0x103);
    tsRender_SetMaxGeometryMode(4);
    tsRender_SetMaxLightingMode(3);
    tsRender_SetMaxTextureMode(1);
    tsRender_SetDepthMode(2);
    tsRender_SetSortMode(0);
    tsRender_SetSpanBufferMode(0);
    tVideoFormat format{};
    format.width = format.height = PREVIEW_SIZE;
    format.colorFormat.bitsPerPixel = 8;
    // One byte a pixel: 260 bytes a row and 260 * 260 = 67600 bytes in all. The depth buffer below
    // has two bytes a pixel, so 520 a row and 135200 in all.
    format.bytesPerRow = format.pixelsPerRow = PREVIEW_SIZE;
    format.size = PREVIEW_SIZE * PREVIEW_SIZE;
    preview.picture = stdDisplay_VBufferNew(&format, 0, 0, stdMenu_GetPalette());
    tVideoFormat depthFormat = format;
    depthFormat.colorFormat.bitsPerPixel = 16;
    depthFormat.bytesPerRow = PREVIEW_SIZE * 2;
    depthFormat.size = PREVIEW_SIZE * PREVIEW_SIZE * 2;
    preview.depth = stdDisplay_VBufferNew(&depthFormat, 0, 0, nullptr);
    if (preview.picture) stdDisplay_VBufferFill(preview.picture, 0, nullptr);
    // The corners passed to the canvas are inclusive, hence 0 to 259 for a picture 260 wide.
    if (preview.picture && preview.depth && preview.colormap)
        preview.canvas = tsCanvas_New(TSCANVAS_EXPLICIT_RECT | TSCANVAS_DEPTH_BUFFER, preview.picture, preview.depth,
                                      0, 0, PREVIEW_SIZE - 1, PREVIEW_SIZE - 1, TSCANVAS_DEPTH_SHIFT);
    preview.camera = preview.canvas ? tsCamera_New(60.0f, 0, 0.08f, 15.0f, 1.0f) : nullptr;
    if (preview.camera)
    {
        tsCamera_SetCanvas(preview.camera, preview.canvas);
        tsCamera_SetCurrent(preview.camera);
        preview.light = tsLight_New();
        if (preview.light)
        {
            preview.light->intensity = 4.0f;
            tsCamera_AddLight(preview.camera, preview.light, &LIGHT_POSITION);
        }
        tsCamera_SetAmbientLight(preview.camera, 0.4f);
    }
    // The editor's loaders have to be in place before the hilt and the figure are loaded. Each
    // call returns the hook it replaces.
    preview.materialLoader = tsMaterial_RegisterLoader(EditorMaterial);
    preview.materialUnloader = tsMaterial_RegisterUnloader(nullptr);
    preview.modelLoader = tsModel3_RegisterLoader(EditorModel);
    preview.modelUnloader = tsModel3_RegisterUnloader(nullptr);
    preview.keyLoader = tsKeyframe_RegisterLoader(EditorKeyframe);
    preview.keyUnloader = tsKeyframe_RegisterUnloader(nullptr);
    preview.hiltModel = preview.camera ? tsModel3_Load("bryg.3do") : nullptr;
    if (preview.hiltModel)
    {
        tsThing_Init(&preview.hilt, nullptr);
        tsThing_SetModel(&preview.hilt, preview.hiltModel);
        preview.hiltReady = true;
    }
    LoadFigure();
}

// Undoes OpenPreview. Things are released before the models they show, the canvas before the
// buffers it draws into, and tsRender_Close comes after the settings have been put back.
void ClosePreview()
{
    if (!preview.open) return;
    // Figure and hilt are freed while the editor's hooks are still registered, so they go under
    // the same hooks they were loaded with.
    FreeFigure();
    if (preview.hiltReady) tsThing_FreeEntry(&preview.hilt);
    if (preview.hiltModel) tsModel3_Free(preview.hiltModel);
    tsMaterial_RegisterLoader(preview.materialLoader);
    tsMaterial_RegisterUnloader(preview.materialUnloader);
    tsModel3_RegisterLoader(preview.modelLoader);
    tsModel3_RegisterUnloader(preview.modelUnloader);
    tsKeyframe_RegisterLoader(preview.keyLoader);
    tsKeyframe_RegisterUnloader(preview.keyUnloader);
    if (preview.light) tsLight_Free(preview.light);
    if (preview.camera) tsCamera_Free(preview.camera);
    if (preview.canvas) tsCanvas_Free(preview.canvas);
    if (preview.depth) stdDisplay_VBufferFree(preview.depth);
    if (preview.picture) stdDisplay_VBufferFree(preview.picture);
    // The old colormap becomes current before the preview's own is freed, so the current one never
    // points at freed memory.
    tsColormap_SetCurrent(preview.savedColormap);
    if (preview.colormap) tsColormap_Free(preview.colormap);
    tsRender_SetFlags(preview.flags);
    tsRender_SetMaxGeometryMode(preview.geometry);
    tsRender_SetMaxLightingMode(preview.lighting);
    tsRender_SetMaxTextureMode(preview.texture);
    tsRender_SetDepthMode(preview.depthMode);
    tsRender_SetSortMode(preview.sort);
    tsRender_SetSpanBufferMode(preview.spans);
    tsRender_Close();
    preview = tPreview{};
}

void RenderFigure()
{
    // A camera exists only when the canvas does, and the canvas needs both buffers, so the depth
    // buffer needs no test of its own.
    if (!preview.camera || !preview.figureReady || !preview.picture) return;
    const uint32_t now = Now();
    // Milliseconds to seconds, with at most one second counted: 40 ms gives 0.04, while a
    // five-second pause gives 1.0 and not a jump of five. The unsigned subtraction also stays
    // right when the clock wraps round.
    const float dt = std::clamp(static_cast<float>(now - preview.lastDraw) / 1000.0f, 0.0f, 1.0f);
    preview.lastDraw = now;
    stdDisplay_VBufferFill(preview.picture, 0, nullptr);
    stdDisplay_VBufferFill(preview.depth, 0xFFFF, nullptr);
    // tsCamera_Update takes no camera and works on the current one, so this has to come first.
    tsCamera_SetCurrent(preview.camera);
    tsMatrix34 eye{};
    tsMatrix_BuildRotate34(&eye, &EYE_ANGLES);
    tsMatrix_PostTranslate34(&eye, &EYE_POSITION);
    tsCamera_Update(&eye);
    stdDisplay_VBufferLock(preview.picture);
    tsRender_BeginFrame();
    // The puppet moves on before the figure is drawn, so this frame shows the new pose and the
    // hilt follows the same joints.
    if (preview.figure.puppet) tsPuppet_Update(preview.figure.puppet, dt);
    tsMatrix34 placement{};
    tsMatrix_BuildRotate34(&placement, &preview.turn);
    tsThing_Draw(&preview.figure, &placement);
    // The hilt in the figure's hand: at its second node.
    if (preview.hiltReady && preview.figure.joints && preview.model->nodeCount > 1)
        tsThing_Draw(&preview.hilt, &preview.figure.joints[1]);
    tsRender_EndFrame();
    stdDisplay_VBufferUnlock(preview.picture);
    // The angle is used by the next frame, as this one's placement is already built: 0.04 seconds
    // adds 0.8 degrees.
    preview.turn.y += dt * PREVIEW_TURN_DEGREES;
}

// The preview's own draw: a model change shows only the background for its first second (stepping
// through the models quickly loads none of those passed over); then the new model is loaded.
void DrawPreview(tMenuElement* e, tMenuScreen* s, tVBuffer* buffer, int erase)
{
    if (modelPending)
    {
        stdMenu_DrawElementBackground(s, &e->rect);
        // Returning here leaves the cleared background in view. The check is made again at each
        // redraw, and Idle supplies those.
        if (Now() - changeTime < OZGUICHAREDIT_MODEL_DELAY_MS) return;
        modelPending = false;
        LoadFigure();
    }
    if (!stdWindow_active || !preview.picture)
    {
        if (erase) stdMenu_DrawElementBackground(s, &e->rect);
        return;
    }
    stdMenu_SetCursorVisible(1);
    RenderFigure();
    // The picture is copied whole and unscaled, so PREVIEW_SIZE has to stay equal to the width and
    // height of this element's rectangle.
    stdDisplay_VBufferCopy(buffer, preview.picture, e->rect.x, e->rect.y, nullptr, 0);
    stdMenu_SetCursorVisible(0);
}

void DrawSaber(tMenuElement* e, tMenuScreen* s, tVBuffer* buffer, int erase)
{
    if (erase) stdMenu_DrawElementBackground(s, &e->rect);
    // With an empty table currentSaber is 0 and so is saberCount, which ends the draw here with
    // only the background shown.
    if (currentSaber < 0 || currentSaber >= saberCount) return;
    const tBitmap* picture = saberPictures[currentSaber];
    if (!picture || picture->numFrames < 1 || !picture->frames || !picture->frames[0]) return;
    stdMenu_DrawPicture(buffer, picture->frames[0], e->rect.x, e->rect.y, &e->rect);
}

// The preview drawn again and shown at once (a redraw with erase presents its rectangle; the figure's
// picture covers the whole of it), so that the player sees the figure turn on the whole screen too.
void Idle(tMenuScreen* s)
{
    // These repeated redraws also carry out a delayed model change: no timer fires for it, and
    // DrawPreview sees that the wait is over only when it is called.
    if (!stdWindow_active || modelCount <= 0) return;
    if (ozGUI_IsDisplayOpen()) stdMenu_RedrawElement(&elements[E_PREVIEW], s, 1);
}

// Reads both tables and selects the rows that match the character's stored strings. The strings
// are compared without regard to case, and row 0 stands in where nothing matches.
void LoadTables(const char* sideMat, const char* tipMat, const char* modelFile, int chosen)
{
    modelCount = ozGUICharEdit_LoadModels("misc\\models.dat", models, OZGUICHAREDIT_MAX_MODELS);
    saberCount = ozGUICharEdit_LoadSabers("misc\\sabers.dat", sabers, OZGUICHAREDIT_MAX_SABERS);
    for (int i = 0; i < saberCount; ++i)
    {
        // Cleared first, so a row passed over below does not keep a pointer from an earlier run.
        saberPictures[i] = nullptr;
        if (!sabers[i].picture[0] || !platFile_IsSafeName(sabers[i].picture)) continue;
        char path[64];
        stdString_Format(path, sizeof path, "ui\\bm\\%s", sabers[i].picture);
        saberPictures[i] = stdBitmap_Load(path, 0, 0);
    }
    currentSaber = currentModel = 0;
    // A saber row matches only when both its side and its tip material agree, and the first such
    // row wins. With chosen at 0 the search is skipped and row 0 stays selected.
    for (int i = 0; chosen && i < saberCount; ++i)
        if (SameNoCase(sabers[i].sideMat, sideMat) && SameNoCase(sabers[i].tipMat, tipMat))
        {
            currentSaber = i;
            break;
        }
    for (int i = 0; i < modelCount; ++i)
        if (SameNoCase(models[i].modelFile, modelFile))
        {
            currentModel = i;
            break;
        }
    // An empty table has nothing to step through.
    for (int i : {E_MODEL_PREV, E_MODEL_NEXT})
        elements[i].disabled = modelCount <= 0;
    for (int i : {E_SABER_PREV, E_SABER_NEXT})
        elements[i].disabled = saberCount <= 0;
    elements[E_PREVIEW].visible = modelCount > 0;
}

void FreeTables()
{
    // The bitmaps are freed before saberCount is cleared, since the count bounds this loop. With
    // both counts at 0, ozGUICharEdit_PreviewModel gives null after the editor has closed.
    for (int i = 0; i < saberCount; ++i)
    {
        stdBitmap_Free(saberPictures[i]);
        saberPictures[i] = nullptr;
    }
    modelCount = saberCount = 0;
}
} // namespace

// Returns the capped count from the first line, not the number of records found: "nummodels: 5"
// followed by three good lines gives 5, with two rows left empty. When the file cannot be opened
// the table is not touched.
int ozGUICharEdit_LoadModels(const char* path, ozGUICharModel* table, int capacity)
{
    if (!table || capacity <= 0 || !stdConffile_Open(path)) return 0;
    const int count = ReadCount("nummodels", capacity);
    // Clears just the rows in use, so a row without a record is empty and not left over from an
    // earlier load.
    std::fill(table, table + count, ozGUICharModel{});
    ReadRecords(count, 2,
                [&](int i, const char* model, const char* sound, const char*)
                {
                    stdString_SafeCopy(table[i].modelFile, model, OZGUICHAREDIT_NAME_SIZE);
                    stdString_SafeCopy(table[i].soundClass, sound, OZGUICHAREDIT_NAME_SIZE);
                });
    stdConffile_Close();
    return count;
}

int ozGUICharEdit_LoadSabers(const char* path, ozGUICharSaber* table, int capacity)
{
    if (!table || capacity <= 0 || !stdConffile_Open(path)) return 0;
    const int count = ReadCount("numsabers", capacity);
    std::fill(table, table + count, ozGUICharSaber{});
    // All three names are required here, so a saber line with only a picture and a side material
    // is passed over.
    ReadRecords(count, 3,
                [&](int i, const char* picture, const char* side, const char* tip)
                {
                    stdString_SafeCopy(table[i].picture, picture, OZGUICHAREDIT_NAME_SIZE);
                    stdString_SafeCopy(table[i].sideMat, side, OZGUICHAREDIT_NAME_SIZE);
                    stdString_SafeCopy(table[i].tipMat, tip, OZGUICHAREDIT_NAME_SIZE);
                });
    stdConffile_Close();
    return count;
}

int ozGUICharEdit_GetModelCount()
{
    return modelCount;
}
int ozGUICharEdit_GetModel()
{
    return currentModel;
}
int ozGUICharEdit_ModelPending()
{
    return modelPending ? 1 : 0;
}

const char* ozGUICharEdit_PreviewModel()
{
    // The count is 0 outside a run of the editor, so this also covers calls made when no tables
    // are loaded.
    if (currentModel < 0 || currentModel >= modelCount) return nullptr;
    const char* name = models[currentModel].modelFile;
    // Path separators are refused on top of the safe-name rule, because EditorModel puts the
    // folder in front of the name itself. The result points into the table and is good only until
    // the table is loaded again.
    return name[0] && platFile_IsSafeName(name) && !std::strpbrk(name, "\\/") ? name : nullptr;
}

tMenuScreen* ozGUICharEdit_GetScreen()
{
    return &screen;
}

void ozGUICharEdit_Startup()
{
    ozGUI_InitScreen(&screen, elements, -1);
    ozGUI_LocaliseScreen(&screen, ozGUI_bitmaps[BM_EDIT]);
    // Enter acts as Save and Escape as Cancel.
    stdMenu_SetEnterElement(&screen, &elements[E_SAVE]);
    stdMenu_SetEscapeElement(&screen, &elements[E_CANCEL]);
    screen.idle = Idle;
}

void ozGUICharEdit_Shutdown() {}

// Runs the editor for the character that is current in ozPlayer. Saving changes that character in
// memory only; writing its file is left to the caller.
int ozGUICharEdit_Show(int newCharacter)
{
    ozGUI_OpenDisplay(ozGUI_bitmaps[BM_EDIT] ? ozGUI_bitmaps[BM_EDIT]->palette : nullptr);
    ozGUIHost_RankText(ozPlayer_GetForceRank(), rankText, TEXT_SIZE);
    stdFmt_Format(titleText, TITLE_SIZE, ozGUI_GetText("GUI_S_MULTIPLAYER_CHARACTERS"), ozPlayer_name);
    char model[OZPLAYER_CHAR_FIELD_SIZE] = {}, sound[OZPLAYER_CHAR_FIELD_SIZE] = {};
    char side[OZPLAYER_CHAR_FIELD_SIZE] = {}, tip[OZPLAYER_CHAR_FIELD_SIZE] = {};
    // The buffers start out empty and receive the character's stored strings; the result tells
    // LoadTables whether to look for the saber.
    const int chosen = ozPlayer_GetCharacter(nameText, model, sound, side, tip);
    LoadTables(side, tip, model, chosen);
    // A wait left over from an earlier run is dropped, because OpenPreview loads the selected
    // figure straight away.
    modelPending = false;
    OpenPreview();
    elements[E_MODEL].text = ozGUI_GetText("GUI_MODEL");
    if (modelCount > 0)
    {
        ozGUICharacters_ModelName(models[currentModel].modelFile, modelText, MODEL_NAME_SIZE);
        elements[E_MODEL].text = modelText;
    }
    int result;
    for (;;)
    {
        result = stdMenu_RunScreen(&screen);
        if (result == OZGUICHAREDIT_SAVE)
        {
            // An empty table has no row to take from, so the strings fetched above are written
            // back unchanged.
            const ozGUICharModel* m = modelCount > 0 ? &models[currentModel] : nullptr;
            const ozGUICharSaber* s = saberCount > 0 ? &sabers[currentSaber] : nullptr;
            ozPlayer_SetCharacter(nameText, m ? m->modelFile : model, m ? m->soundClass : sound,
                                  s ? s->sideMat : side, s ? s->tipMat : tip);
            break;
        }
        if (result == OZGUICHAREDIT_FORCE)
        {
            ozPlayer_BalanceStars();
            ozGUIForce_Show(1, 1, 0, nameText, nullptr, 0);
            // Back to the same screen with tables and preview still open, so the model and saber
            // chosen so far are kept.
            continue;
        }
        // Cancelled: a new character leaves no file behind.
        if (newCharacter)
        {
            char path[512];
            if (ozPlayer_GetCharacterPath(ozPlayer_name, nameText, path, sizeof path)) stdFileUtil_DelFile(path);
        }
        // Whatever else ended the screen becomes -1, so callers have just two results to tell
        // apart.
        result = -1;
        break;
    }
    // The preview closes while the display is still open, in the reverse of the order in which
    // they were opened.
    ClosePreview();
    FreeTables();
    ozGUI_CloseDisplay();
    return result;
}
