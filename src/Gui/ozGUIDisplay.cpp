/*
 * Keeps ozDisplaySettings in step with the devices found at start-up and lets the player edit it
 * on two menu pages. ozGUIDisplay_Startup assembles the page's elements, builds env, reads the
 * stored values and turns stored identifiers into indexes, which only have meaning within env.
 * ozGUIDisplay_Show fills the controls from the settings, runs the page, and then copies the
 * controls back or restores the record it saved; the advanced page runs from inside its loop. List
 * rows carry mode, device or option numbers as data, because a row's position need not equal its
 * number. ozGUIDisplay_Shutdown stores the settings and frees env.
 */
#include "ozGUIDisplay.h"

#include "ozGUISetup.h"
#include "ozGame.h"
#include "ozCommandLine.h"
#include "ozMain.h"

#include "tsSpanBuffer.h"

#include "std3D.h"
#include "stdDisplay.h"
#include "stdRegistry.h"
#include "stdString.h"
#include "stdWide.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

// "OZSOFTWARE3DREND": no display or 3-D device the platform lists uses it.
const uint8_t ozGUIDisplay_softwareGuid[16] = {0x4F, 0x5A, 0x53, 0x4F, 0x46, 0x54, 0x57, 0x41,
                                               0x52, 0x45, 0x33, 0x44, 0x52, 0x45, 0x4E, 0x44};

namespace
{
// Counts the closing row too: FillModes stops at 63 modes so that the null row after them still
// fits.
constexpr int LIST_CAPACITY = 64;
constexpr int TEXT_DIM_CAPACITY = 32;
// The top gamma level: both the slider's range and the limit for the stored value, so levels run
// from 0 to 9.
constexpr int GAMMA_STEPS = 9;

// Indexes into elements, counted from the end of the shared setup frame. The order must match OWN
// entry for entry, since the code reaches each control through these numbers.
enum : int
{
    E_3D = OZGUISETUP_FRAME_SIZE,
    E_MODES_LABEL,
    E_MODES,
    E_BRIGHTNESS_LABEL,
    E_BRIGHTNESS,
    E_BRIGHTNESS_MIN,
    E_BRIGHTNESS_MAX,
    E_VIEW_LABEL,
    E_VIEW,
    E_VIEW_MIN,
    E_VIEW_MAX,
    E_TEXDIM_LABEL,
    E_TEXDIM,
    E_SYSMEM,
    E_ADVANCED,
    E_OK,
    E_CANCEL
};

// Declared early because the element tables below store their addresses, while the bodies need
// those tables.
int Activate3D(tMenuElement*, tMenuScreen*, int, int, int);
int ActivateDisplayDevice(tMenuElement*, tMenuScreen*, int, int, int);

char16_t texDimBuffer[TEXT_DIM_CAPACITY + 1];

// Works on a copy of the element, so a callback can be added to what a helper returns while the
// table is still being written as one initialiser.
constexpr tMenuElement WithActivate(tMenuElement e, tMenuActivateFn fn)
{
    e.activate = fn;
    return e;
}

const tMenuElement OWN[] = {
    WithActivate(ozGUISetup_Check(70, 150, 200, 40, "GUI_3DACCEL", "GUI_3DACCEL_HINT"), Activate3D),
    ozGUISetup_Text(0, OZGUI_ALIGN_BOTH, 20, 210, 280, 20, "GUI_VIDEOMODES"),
    ozGUISetup_List(60, 240, 200, 161, "GUI_VIDEOMODE_HINT"),
    ozGUISetup_Text(0, OZGUI_ALIGN_BOTH, 370, 150, 180, 20, "GUI_BRIGHTNESS"),
    ozGUISetup_Slider(310, 170, 320, GAMMA_STEPS, "GUI_BRIGHTNESS_HINT"),
    ozGUISetup_Text(0, OZGUI_ALIGN_MIDDLE, 320, 200, 50, 20, "GUI_MIN"),
    ozGUISetup_Text(0, OZGUI_ALIGN_MIDDLE, 590, 200, 50, 20, "GUI_MAX"),
    ozGUISetup_Text(0, OZGUI_ALIGN_BOTH, 370, 230, 180, 20, "GUI_VIEWSIZE"),
    ozGUISetup_Slider(310, 250, 320, OZGAME_FULL_VIEW, "GUI_VIEWSIZE_HINT"),
    ozGUISetup_Text(0, OZGUI_ALIGN_MIDDLE, 320, 280, 50, 20, "GUI_MIN"),
    ozGUISetup_Text(0, OZGUI_ALIGN_MIDDLE, 590, 280, 50, 20, "GUI_MAX"),
    ozGUISetup_Text(0, OZGUI_ALIGN_MIDDLE, 310, 320, 260, 20, "GUI_MINTEXDIM"),
    {.kind = STDMENU_TEXTBOX, .buffer = texDimBuffer, .value = TEXT_DIM_CAPACITY, .rect = {570, 320, 50, 20},
     .visible = 1, .hintKey = "GUI_MINTEXDIM_HINT"},
    ozGUISetup_Check(340, 380, 260, 20, "GUI_BACKBUF_IN_SYSMEM", nullptr),
    ozGUISetup_Tab(OZGUIDISPLAY_ADVANCED, 220, 430, 200, "GUI_ADVANCED", "GUI_ADVANCED_HINT"),
    ozGUISetup_Button(1, 440, 200, "GUI_OK"),
    ozGUISetup_Button(-1, 0, 200, "GUI_CANCEL"),
};
// The shared frame, then OWN, then the end mark: the last index used is E_CANCEL + 1, hence the
// size of E_CANCEL + 2.
std::array<tMenuElement, E_CANCEL + 2> elements;

// Indexes into advancedElements, in the same order as that table. This page has its own hint and
// title elements in place of the shared frame.
enum : int
{
    A_HINT,
    A_TITLE,
    A_WARNING,
    A_DEVICES_LABEL,
    A_DEVICES,
    A_3D_LABEL,
    A_3D,
    A_CLEAR,
    A_NOFLIP,
    A_TEXTURE_LABEL,
    A_TEXTURE,
    A_GEOMETRY_LABEL,
    A_GEOMETRY,
    A_LIGHTING_LABEL,
    A_LIGHTING,
    A_OK,
    A_CANCEL,
    A_END
};
tMenuElement advancedElements[] = {
    ozGUISetup_Text(0, OZGUI_ALIGN_BOTH, 0, 410, 640, 20, nullptr),
    ozGUISetup_Text(5, OZGUI_ALIGN_BOTH, 10, 10, 620, 40, "GUI_ADVANCED_TITLE"),
    ozGUISetup_Text(0, OZGUI_ALIGN_BOTH, 10, 50, 620, 40, "GUI_ADVANCED_WARNING"),
    ozGUISetup_Text(0, OZGUI_ALIGN_MIDDLE, 20, 90, 160, 30, "GUI_DISPLAYDEVICES"),
    WithActivate(ozGUISetup_List(20, 122, 600, 51, "GUI_DISPLAYDEVICES_HINT"), ActivateDisplayDevice),
    ozGUISetup_Text(0, OZGUI_ALIGN_MIDDLE, 20, 180, 160, 30, "GUI_3DDEVICES"),
    ozGUISetup_List(20, 212, 600, 51, "GUI_3DDEVICES_HINT"),
    ozGUISetup_Check(50, 350, 150, 20, "GUI_CLEAR_DISPLAY", nullptr),
    ozGUISetup_Check(50, 370, 150, 20, "GUI_DISABLE_PAGE_FLIP", nullptr),
    ozGUISetup_Text(0, OZGUI_ALIGN_MIDDLE, 70, 270, 110, 30, "GUI_TEXTURE"),
    ozGUISetup_List(70, 300, 110, 36, "GUI_TEXTURE_HINT"),
    ozGUISetup_Text(0, OZGUI_ALIGN_MIDDLE, 260, 270, 110, 30, "GUI_GEOMETRY"),
    ozGUISetup_List(260, 300, 110, 66, "GUI_GEOMETRY_HINT"),
    ozGUISetup_Text(0, OZGUI_ALIGN_MIDDLE, 440, 270, 110, 30, "GUI_LIGHTING"),
    ozGUISetup_List(440, 300, 110, 66, "GUI_LIGHTING_HINT"),
    ozGUISetup_Button(1, 440, 200, "GUI_OK"),
    ozGUISetup_Button(-1, 0, 200, "GUI_CANCEL"),
    {.kind = STDMENU_END},
};
tMenuScreen screen, advancedScreen;

// Built by ozGUIDisplay_Startup and freed by ozGUIDisplay_Shutdown. Null means there are no
// settings to show or store, and both ozGUIDisplay_Show and the shutdown return early on it.
tDisplayEnv* env;
int defaultDevice;
bool hardwareFound;
// The display device and the 3-D device within it that FindHardware settled on; they mean
// something only while hardwareFound is true.
int hardwareDevice, hardware3D;
tMenuList modeList;
// True while modeList holds rows that must be freed. FillModes, ozGUIDisplay_Show and the shutdown
// all keep it current, so the list is freed once for each time it is made.
bool modeListMade;

const tDisplayEnvDevice* Device(int index)
{
    return env && index >= 0 && index < env->numDevices ? &env->devices[index] : nullptr;
}

// Usable 3-D hardware: hardware, perspective-correct, a depth buffer, RGB, 16-bit rendering.
bool Usable3D(const tD3DDevice& d, bool needAlpha)
{
    // The two masks pick single bits: 2 in colorModels for RGB and 0x10 in renderDepths for
    // 16-bit. With needAlpha, one of the three ways to blend is enough.
    const bool base = d.hardware && d.perspective && d.hasDepthBuffer && (d.colorModels & 2) && (d.renderDepths & 0x10);
    return base && (!needAlpha || d.alphaTextures || d.stippledAlphaOnly || d.canBlend);
}

// Takes the first match in device order and leaves the result variables alone when there is none.
// The flag does two things: it limits the search to non-primary devices with 3-D, and it asks for
// alpha support as well.
bool FindHardware(bool secondaryOnly)
{
    for (int i = 0; env && i < env->numDevices; ++i)
    {
        const tDisplayEnvDevice& e = env->devices[i];
        if (secondaryOnly && (e.device.primary || !e.device.has3D)) continue;
        for (int j = 0; j < e.numD3DDevices; ++j)
            if (Usable3D(e.d3dDevices[j], secondaryOnly))
            {
                hardwareDevice = i;
                hardware3D = j;
                return true;
            }
    }
    return false;
}

// Gives an index into this device's own mode list. The start-up code still checks the range and
// the colour depth of what comes back.
int FindMode(const tDisplayEnvDevice& device, int width, int height, int bits)
{
    tVideoMode wanted{};
    wanted.aspect = 1.0f;
    wanted.format.width = width;
    wanted.format.height = height;
    wanted.format.colorFormat.bitsPerPixel = bits;
    return stdDisplay_FindMode(&wanted, device.modes, device.numModes);
}

// The identifier, the device number and the acceleration flag describe one choice and are changed
// together.
void UseSoftware()
{
    std::memcpy(ozDisplaySettings.device3DGuid, ozGUIDisplay_softwareGuid, 16);
    ozDisplaySettings.device3D = OZGUIDISPLAY_SOFTWARE_3D;
    ozDisplaySettings.b3DAccel = 0;
}

// Turns the stored identifiers into indexes for this run. It needs env with at least one device
// and a valid defaultDevice, and it may clear b3DAccel, so the stored flag has to be read before
// the call.
void ResolveDevices()
{
    ozDisplaySettingsRecord& s = ozDisplaySettings;
    // These start out unset and are compared only when stored is true, which means both reads
    // succeeded with the full length.
    uint8_t displayGuid[16], guid3D[16];
    // A device is named by all 16 bytes: a shorter value names none.
    size_t displayBytes = 0, bytes3D = 0;
    const bool stored = stdRegistry_ReadBinary("displayDeviceGUID", displayGuid, 16, &displayBytes) &&
                        stdRegistry_ReadBinary("3DDeviceGUID", guid3D, 16, &bytes3D) && displayBytes == 16 &&
                        bytes3D == 16;
    int found = -1;
    // The search does not stop at a match, so of two devices with the same identifier the later
    // one is used.
    for (int i = 0; stored && env && i < env->numDevices; ++i)
        if (std::memcmp(env->devices[i].device.guid, displayGuid, 16) == 0) found = i;
    if (found < 0)
    {
        s.deviceIndex = defaultDevice;
        std::memcpy(s.deviceGuid, env->devices[defaultDevice].device.guid, 16);
        UseSoftware();
        return;
    }
    s.deviceIndex = found;
    std::memcpy(s.deviceGuid, displayGuid, 16);
    // The software renderer is not an entry in d3dDevices, so its identifier is tested before that
    // list is searched.
    if (std::memcmp(guid3D, ozGUIDisplay_softwareGuid, 16) == 0)
    {
        std::memcpy(s.device3DGuid, guid3D, 16);
        s.device3D = OZGUIDISPLAY_SOFTWARE_3D;
        return;
    }
    const tDisplayEnvDevice& device = env->devices[found];
    for (int j = 0; j < device.numD3DDevices; ++j)
        if (std::memcmp(device.d3dDevices[j].guid, guid3D, 16) == 0)
        {
            std::memcpy(s.device3DGuid, guid3D, 16);
            s.device3D = j;
            return;
        }
    // The display device is present but the stored 3-D device is not: the display choice is kept
    // and only the renderer falls back.
    UseSoftware();
}

// The list rows of the modes the 3-D setting allows (8-bit modes for software, 16-bit for hardware).
void FillModes()
{
    ozDisplaySettingsRecord& s = ozDisplaySettings;
    // The page calls this again whenever the device or the 3-D setting may have changed, so the
    // earlier rows are freed first.
    if (modeListMade) stdMenu_ListFree(&modeList);
    stdMenu_ListNew(&modeList, LIST_CAPACITY, 1);
    modeListMade = true;
    int selected = 0, rows = 0;
    const tDisplayEnvDevice* device = Device(s.deviceIndex);
    const int bits = s.b3DAccel ? 16 : 8;
    // Each row stores the mode's index m as its data. With modes 0 (640x480, 8-bit), 1 (640x480,
    // 16-bit) and 2 (800x600, 8-bit), the software list has row 0 with data 0 and row 1 with data
    // 2, provided both sizes are offered.
    for (int m = 0; device && m < device->numModes && rows < LIST_CAPACITY - 1; ++m)
    {
        const tVideoMode& mode = device->modes[m];
        if (mode.format.colorFormat.bitsPerPixel != bits) continue;
        if (!ozGUIDisplay_ModeOffered(mode.format.width, mode.format.height)) continue;
        // A size the device lists again (another pixel layout of the same depth) is one row: the
        // first of them stands for it, and a stored choice of another finds its row.
        int row = -1;
        for (int i = 0; i < rows && row < 0; ++i)
        {
            const tVideoMode& listed = device->modes[static_cast<int>(stdMenu_ListGetData(&modeList, i))];
            if (listed.format.width == mode.format.width && listed.format.height == mode.format.height &&
                listed.modeX == mode.modeX)
                row = i;
        }
        if (row >= 0)
        {
            if (m == s.modeIndex) selected = row;
            continue;
        }
        char text[64];
        stdString_Format(text, sizeof text, "%dx%d %dbpp %s", static_cast<int>(mode.format.width),
                         static_cast<int>(mode.format.height), bits, mode.modeX ? "[ModeX]" : "");
        // When the current mode is not among the rows, for example because its depth is wrong,
        // selected stays 0 and the first row is marked.
        if (m == s.modeIndex) selected = rows;
        stdMenu_ListAddNarrowText(&modeList, text, m);
        ++rows;
    }
    // The null text closes the list. This is why code that walks the rows stops one short of the
    // list's count.
    stdMenu_ListAddNarrowText(&modeList, nullptr, 0);
    stdMenu_ListAttach(&elements[E_MODES], &modeList);
    elements[E_MODES].value = selected;
}

int SelectedMode()
{
    // Turns the marked row into a mode index. With a count of 4, rows 0 to 2 are valid; if only
    // the closing row is there, no row passes the test and the current mode index is kept.
    const int row = elements[E_MODES].value;
    return row >= 0 && row < stdMenu_ListCount(&modeList) - 1 ? static_cast<int>(stdMenu_ListGetData(&modeList, row))
                                                             : ozDisplaySettings.modeIndex;
}

void BuildViewSizes()
{
    const tDisplayEnvDevice* device = Device(ozDisplaySettings.deviceIndex);
    // With no valid device or mode the view sizes stay as they were.
    if (!device || ozDisplaySettings.modeIndex < 0 || ozDisplaySettings.modeIndex >= device->numModes) return;
    const tVideoMode& mode = device->modes[ozDisplaySettings.modeIndex];
    ozGame_BuildViewSizes(mode.format.width, mode.format.height, ozDisplaySettings.viewSizes);
}

int Activate3D(tMenuElement* e, tMenuScreen* s, int, int, int)
{
    ozDisplaySettingsRecord& d = ozDisplaySettings;
    // Toggles the check box, but holds it at 0 when no usable hardware was found, so the branch
    // below never reads unset hardware indexes.
    e->value = hardwareFound ? !e->value : 0;
    if (e->value)
    {
        d.b3DAccel = 1;
        d.deviceIndex = hardwareDevice;
        d.device3D = hardware3D;
        std::memcpy(d.device3DGuid, env->devices[hardwareDevice].d3dDevices[hardware3D].guid, 16);
    }
    else
    {
        d.b3DAccel = 0;
        d.deviceIndex = defaultDevice;
        d.device3D = OZGUIDISPLAY_SOFTWARE_3D;
        std::memcpy(d.device3DGuid, ozGUIDisplay_softwareGuid, 16);
    }
    // Both branches have set deviceIndex by now, so the identifier is copied once for either.
    std::memcpy(d.deviceGuid, env->devices[d.deviceIndex].device.guid, 16);
    // A mode index counts within one device's list and the other setting needs another depth, so
    // the old index cannot carry over. The flag, the device and this index must be set before
    // FillModes, which reads all three.
    d.modeIndex = 0;
    FillModes();
    elements[E_MODES].value = 0;
    stdMenu_RedrawElement(e, s, 1);
    stdMenu_RedrawElement(&elements[E_MODES], s, 1);
    return 0;
}

// The advanced page's lists.
tMenuList deviceList, list3D, textureList, geometryList, lightingList;

void Fill3DList(int device)
{
    // Only clears the list, so list3D must have been made before. The software renderer always
    // comes first.
    stdMenu_ListClear(&list3D);
    stdMenu_ListAddNarrowText(&list3D, "[SW] Tessellon I", OZGUIDISPLAY_SOFTWARE_3D);
    const tDisplayEnvDevice* d = Device(device);
    for (int j = 0; d && j < d->numD3DDevices; ++j)
    {
        const tD3DDevice& dev = d->d3dDevices[j];
        // Devices without 16-bit RGB rendering get no row, so row and device numbers can differ:
        // if device 0 is skipped and device 1 passes, the rows hold 69 and 1.
        if (!(dev.renderDepths & 0x10) || !(dev.colorModels & 2)) continue;
        char text[160];
        stdString_Format(text, sizeof text, "[%s] %s", dev.hardware ? "HW" : "SW", dev.description);
        stdMenu_ListAddNarrowText(&list3D, text, j);
    }
    stdMenu_ListAddNarrowText(&list3D, nullptr, 0);
    stdMenu_ListAttach(&advancedElements[A_3D], &list3D);
}

// The row whose data matches, leaving out the closing row. A value that is not listed gives row 0,
// which in list3D is the software renderer.
int RowOf(tMenuList* list, intptr_t data)
{
    for (int i = 0; i + 1 < stdMenu_ListCount(list); ++i)
        if (stdMenu_ListGetData(list, i) == data) return i;
    return 0;
}

// The reverse of RowOf: the data of the marked row, or the fallback when the mark is negative or
// on or past the closing row.
intptr_t DataOf(tMenuList* list, const tMenuElement& e, intptr_t fallback)
{
    return e.value >= 0 && e.value + 1 < stdMenu_ListCount(list) ? stdMenu_ListGetData(list, e.value) : fallback;
}

int ActivateDisplayDevice(tMenuElement* e, tMenuScreen* s, int, int, int)
{
    const int device = static_cast<int>(DataOf(&deviceList, *e, ozDisplaySettings.deviceIndex));
    // Written at once, without waiting for OK. The mode index restarts at 0 because it counts
    // within the device's own list, and the 3-D rows are rebuilt for the same reason.
    ozDisplaySettings.deviceIndex = device;
    ozDisplaySettings.device3D = 0;
    ozDisplaySettings.modeIndex = 0;
    Fill3DList(device);
    advancedElements[A_3D].value = 0;
    stdMenu_RedrawElement(&advancedElements[A_3D], s, 1);
    return 0;
}

// The rows get consecutive numbers from firstData, so the order of the keys decides the stored
// value: the geometry list starts at 1, which makes GUI_GEOMETRY_TEXTURE 4.
void FillTextList(tMenuList* list, tMenuElement& e, std::initializer_list<const char*> keys, int firstData)
{
    stdMenu_ListNew(list, LIST_CAPACITY, 1);
    int data = firstData;
    for (const char* key : keys)
        stdMenu_ListAddText(list, ozGUI_GetText(key), data++);
    stdMenu_ListAddText(list, nullptr, 0);
    stdMenu_ListAttach(&e, list);
}
} // namespace

int ozGUIDisplay_Startup()
{
    for (size_t i = 0; i < OZGUISETUP_FRAME_SIZE; ++i)
        elements[i] = OZGUISETUP_FRAME[i];
    for (size_t i = 0; i < std::size(OWN); ++i)
        elements[OZGUISETUP_FRAME_SIZE + i] = OWN[i];
    elements[E_CANCEL + 1] = tMenuElement{.kind = STDMENU_END};
    ozGUISetup_InitPage(&screen, elements.data());
    ozGUISetup_InitPage(&advancedScreen, advancedElements);
    env = stdDisplayEnv_Build();
    if (!env || env->numDevices < 1) return 0;

    const int highRes = stdRegistry_ReadInt("bHighResGraphicsInstall", 1);
    const tDisplayDeviceCriteria wanted = {1, 1, 1, 1, 1};
    // The clamp turns a result outside the list into a valid index; it relies on the check above
    // that there is at least one device.
    defaultDevice = std::clamp(stdDisplay_FindDevice(&wanted), 0, env->numDevices - 1);
    ozDisplaySettingsRecord& s = ozDisplaySettings;
    s.deviceIndex = defaultDevice;
    const tDisplayEnvDevice& device = env->devices[defaultDevice];
    const int defaultMode = highRes ? FindMode(device, 640, 480, 8) : FindMode(device, 320, 200, 8);
    if (defaultMode < 0 || defaultMode >= device.numModes || device.modes[defaultMode].format.colorFormat.bitsPerPixel != 8)
        return 0;

    // Every value read back is brought into the range its control offers.
    s.viewSize = std::clamp(stdRegistry_ReadInt("viewSize", 5), 0, OZGAME_FULL_VIEW);
    // Taken as stored for now: its range depends on the device, which ResolveDevices settles
    // further down.
    s.modeIndex = stdRegistry_ReadInt("displayMode", defaultMode);
    s.b3DAccel = stdRegistry_ReadBool("b3DAccel", 0) ? 1 : 0;
    s.gammaLevel = std::clamp(stdRegistry_ReadInt("gammaLevel", 0), 0, GAMMA_STEPS);
    s.minTextureDimension = std::clamp(stdRegistry_ReadInt("minTextureDimension", 1), 0, 256);
    s.bNoPageFlip = stdRegistry_ReadBool("bNoPageFlip", 0) ? 1 : 0;
    s.bSysBackbuffer = stdRegistry_ReadBool("bSysBackbuffer", 0) ? 1 : 0;
    ResolveDevices();
    const tDisplayEnvDevice* chosen = Device(s.deviceIndex);
    // The default mode's index belongs to the default device's list, so it is used only when that
    // device was chosen; on another device the fallback is mode 0.
    if (!chosen || s.modeIndex < 0 || s.modeIndex >= chosen->numModes ||
        !ozGUIDisplay_ModeOffered(chosen->modes[s.modeIndex].format.width, chosen->modes[s.modeIndex].format.height))
        s.modeIndex = chosen == &device ? defaultMode : 0;

    // A secondary 3-D device that can blend is preferred; only if there is none is every device
    // tried, without the alpha demand.
    hardwareFound = FindHardware(true) || FindHardware(false);
    if (!hardwareFound) s.b3DAccel = 0;
    // The view sizes follow from the mode, so they are built once the device and mode are final,
    // and the record is kept as last good after that.
    BuildViewSizes();
    ozGame_KeepAsLastGood();
    return 1;
}

void ozGUIDisplay_Shutdown()
{
    if (!env) return;
    const ozDisplaySettingsRecord& s = ozDisplaySettings;
    // Devices are stored by identifier and not by index, so the choice is found again even if the
    // devices are listed in another order next time.
    stdRegistry_WriteBinary("displayDeviceGUID", s.deviceGuid, 16);
    stdRegistry_WriteBinary("3DDeviceGUID", s.device3DGuid, 16);
    stdRegistry_WriteInt("displayMode", s.modeIndex);
    stdRegistry_WriteBool("b3DAccel", s.b3DAccel);
    stdRegistry_WriteInt("minTextureDimension", s.minTextureDimension);
    stdRegistry_WriteInt("viewSize", s.viewSize);
    stdRegistry_WriteInt("gammaLevel", s.gammaLevel);
    stdRegistry_WriteBool("bNoPageFlip", s.bNoPageFlip);
    stdRegistry_WriteBool("bSysBackbuffer", s.bSysBackbuffer);
    stdDisplayEnv_Free(env);
    env = nullptr;
    if (modeListMade) stdMenu_ListFree(&modeList);
    modeListMade = false;
}

int ozGUIDisplay_ApplyMode()
{
    BuildViewSizes();
    return 1;
}

int ozGUIDisplay_ModeOffered(int width, int height)
{
    return tsSpanBuffer_SizeFits(width, height) ? 1 : 0;
}

int ozGUIDisplay_Has3DHardware()
{
    return hardwareFound ? 1 : 0;
}

tMenuScreen* ozGUIDisplay_GetScreen()
{
    return &screen;
}

int ozGUIDisplay_Show()
{
    if (!env) return -1;
    // A copy of the whole record, so Cancel also undoes what the check box callback and the
    // advanced page wrote directly into the settings.
    const ozDisplaySettingsRecord saved = ozDisplaySettings;
    ozDisplaySettingsRecord& s = ozDisplaySettings;
    elements[E_SYSMEM].value = s.bSysBackbuffer;
    elements[E_ADVANCED].visible = ozCommandLine_options.displayConfig ? 1 : 0;
    char number[16];
    stdString_Format(number, sizeof number, "%d", s.minTextureDimension);
    // The text box edits this wide buffer. It is filled before the loop, as is the system-memory
    // check box, so a visit to the advanced page does not reset either.
    stdString_CharToWide(texDimBuffer, number, TEXT_DIM_CAPACITY);
    ozGUISetup_PreparePage(&screen, OZGUISETUP_DISPLAY, 0, &elements[E_OK], &elements[E_CANCEL]);
    int result;
    for (;;)
    {
        // Repeated on each pass because the advanced page can change the device, the mode and the
        // 3-D flag, and with them the rows.
        FillModes();
        elements[E_3D].value = s.b3DAccel;
        elements[E_3D].visible = hardwareFound ? 1 : 0;
        elements[E_BRIGHTNESS].value = s.gammaLevel;
        elements[E_VIEW].value = s.viewSize;
        result = stdMenu_RunScreen(&screen);
        if (result != OZGUIDISPLAY_ADVANCED) break;
        // Saves the marked row first, so that the next FillModes can mark the same mode again if
        // it is still listed.
        s.modeIndex = SelectedMode();
        ozGUIDisplay_ShowAdvanced();
    }
    // A tab leaves the page as OK does.
    if (result == 1 || ozGUISetup_IsTab(result))
    {
        s.b3DAccel = elements[E_3D].value;
        // Reads the row's data from modeList, so this has to come before the list is freed below.
        s.modeIndex = SelectedMode();
        s.gammaLevel = elements[E_BRIGHTNESS].value;
        s.viewSize = elements[E_VIEW].value;
        s.bSysBackbuffer = elements[E_SYSMEM].value;
        // Not a number stores 0.
        const std::string narrow = stdWide_ToUtf8(texDimBuffer);
        // Reads leading digits and limits the result: "64abc" gives 64, "512" gives 256 and "-4"
        // gives 0.
        s.minTextureDimension = std::clamp(static_cast<int>(std::strtol(narrow.c_str(), nullptr, 10)), 0, 256);
        BuildViewSizes();
    }
    else
    {
        s = saved;
        // Any other way out, a forced close included, is reported as Cancel.
        result = -1;
    }
    stdMenu_ListFree(&modeList);
    modeListMade = false;
    // The element outlives the list and must not keep pointing at freed rows.
    elements[E_MODES].items = nullptr;
    return result;
}

int ozGUIDisplay_ShowAdvanced()
{
    ozDisplaySettingsRecord& s = ozDisplaySettings;
    // Uses env without a test, so it may only run after a successful device build. Apart from the
    // display device, the choices stay in the page's elements until OK copies them to the
    // settings.
    stdMenu_ListNew(&deviceList, LIST_CAPACITY, 1);
    for (int i = 0; i < env->numDevices; ++i)
    {
        const tDisplayDevice& d = env->devices[i].device;
        char text[200];
        stdString_Format(text, sizeof text, "[%s:%s] %s", d.fullScreen ? "HW" : "SW", d.has3D ? "3D" : "Non-3D",
                         d.description);
        stdMenu_ListAddNarrowText(&deviceList, text, i);
    }
    stdMenu_ListAddNarrowText(&deviceList, nullptr, 0);
    stdMenu_ListAttach(&advancedElements[A_DEVICES], &deviceList);
    advancedElements[A_DEVICES].value = RowOf(&deviceList, s.deviceIndex);
    stdMenu_ListNew(&list3D, LIST_CAPACITY, 1);
    // Needs list3D made on the line before, and the rows must exist before RowOf can look for the
    // current 3-D device.
    Fill3DList(s.deviceIndex);
    advancedElements[A_3D].value = RowOf(&list3D, s.device3D);
    FillTextList(&textureList, advancedElements[A_TEXTURE], {"GUI_TEXTURE_AFFINE", "GUI_TEXTURE_PERSPECT"}, 0);
    FillTextList(&geometryList, advancedElements[A_GEOMETRY],
                 {"GUI_GEOMETRY_VERTEX", "GUI_GEOMETRY_WIREFRAME", "GUI_GEOMETRY_SOLID", "GUI_GEOMETRY_TEXTURE"}, 1);
    FillTextList(&lightingList, advancedElements[A_LIGHTING],
                 {"GUI_LIGHTING_FULL", "GUI_LIGHTING_NONE", "GUI_LIGHTING_DIFFUSE", "GUI_LIGHTING_GOURAUD"}, 0);
    advancedElements[A_TEXTURE].value = RowOf(&textureList, s.textureMode);
    advancedElements[A_GEOMETRY].value = RowOf(&geometryList, s.geometryMode);
    advancedElements[A_LIGHTING].value = RowOf(&lightingList, s.lightingMode);
    advancedElements[A_CLEAR].value = s.clearDisplay;
    advancedElements[A_NOFLIP].value = s.bNoPageFlip;
    advancedElements[A_HINT].text = u"";
    stdMenu_SetEnterElement(&advancedScreen, &advancedElements[A_OK]);
    stdMenu_SetEscapeElement(&advancedScreen, &advancedElements[A_CANCEL]);
    const int result = stdMenu_RunScreen(&advancedScreen);
    if (result == 1)
    {
        // The display device comes first, because the 3-D number chosen below is an index into
        // that device's list.
        s.deviceIndex = static_cast<int>(DataOf(&deviceList, advancedElements[A_DEVICES], s.deviceIndex));
        std::memcpy(s.deviceGuid, env->devices[s.deviceIndex].device.guid, 16);
        s.device3D = static_cast<int>(DataOf(&list3D, advancedElements[A_3D], OZGUIDISPLAY_SOFTWARE_3D));
        const tDisplayEnvDevice& device = env->devices[s.deviceIndex];
        // The software renderer's number 69 is not an index into d3dDevices. On a device with two
        // 3-D devices only 0 and 1 are looked up there; 69 or any number past the end selects the
        // software identifier.
        const bool software = s.device3D == OZGUIDISPLAY_SOFTWARE_3D || s.device3D >= device.numD3DDevices;
        if (software) s.device3D = OZGUIDISPLAY_SOFTWARE_3D;
        std::memcpy(s.device3DGuid, software ? ozGUIDisplay_softwareGuid : device.d3dDevices[s.device3D].guid, 16);
        s.clearDisplay = advancedElements[A_CLEAR].value;
        s.bNoPageFlip = advancedElements[A_NOFLIP].value;
        s.textureMode = static_cast<int>(DataOf(&textureList, advancedElements[A_TEXTURE], s.textureMode));
        s.geometryMode = static_cast<int>(DataOf(&geometryList, advancedElements[A_GEOMETRY], s.geometryMode));
        s.lightingMode = static_cast<int>(DataOf(&lightingList, advancedElements[A_LIGHTING], s.lightingMode));
        // Derived from the renderer so that the two agree; FillModes picks 8-bit or 16-bit modes
        // by this flag when the display page comes back.
        s.b3DAccel = software ? 0 : 1;
        // The mode index may come from another device with a longer list.
        if (s.modeIndex < 0 || s.modeIndex >= device.numModes) s.modeIndex = 0;
    }
    // Done for OK and Cancel alike, after the last DataOf call, since that reads the rows.
    for (tMenuList* list : {&deviceList, &list3D, &textureList, &geometryList, &lightingList})
        stdMenu_ListFree(list);
    for (int e : {A_DEVICES, A_3D, A_TEXTURE, A_GEOMETRY, A_LIGHTING})
        advancedElements[e].items = nullptr;
    return result;
}
