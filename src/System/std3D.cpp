/*
 * Draws batches of pre-transformed triangles through a table of driver functions and keeps the
 * textures they use in a cache of limited size. Devices are enumerated first, then one is opened
 * on the current display mode, which picks the texture formats and sets the texture budget. A
 * batch gathers vertices, indices and state changes in memory, and the driver sees them when the
 * batch is executed. Textures sit in a list from oldest to newest use, and the batch stamp keeps
 * those of the current batch from being evicted. Ending a scene copies the device's picture into
 * the display's back buffer.
 */
#include "std3D.h"

#include "stdCore.h"
#include "stdDisplay.h"
#include "stdPalEffects.h"
#include "stdRegistry.h"
#include "stdString.h"

#include <algorithm>
#include <cstring>
#include <vector>

int std3D_numDevices;
tD3DDevice std3D_devices[STD3D_MAX_DEVICES];
int std3D_deviceOpen;
// Points into std3D_devices while a device is open and is null otherwise, so its memory figures
// are those of the table entry itself.
tD3DDevice* std3D_device;

namespace
{
// The built-in device: OpenGL through the platform layer ------------------------------------------------

constexpr int GL_MAX_TEXTURE = 256;

// Makes a 16 x 16 context when none is open, because the renderer's name can be read only from a
// live one, and closes it again afterwards. A context that was already open is left alone.
int GLEnumerate(tD3DDevice* devices, int max)
{
    if (max < 1) return 0;
    // Only a context that can really be made counts as a device; an open one plainly can.
    const bool probe = !platGL_IsOpen();
    if (probe && !platGL_Open(16, 16)) return 0;
    tD3DDevice& d = devices[0];
    d = tD3DDevice{};
    d.hardware = 1;
    d.perspective = 1;
    d.hasDepthBuffer = 1;
    d.colorKey = 1;
    d.alphaTextures = 1;
    d.canBlend = 1;
    d.colorModels = 0x2;
    d.renderDepths = 0x10 | 0x40;
    // Sets all eight bits that std3D_CompareFunction can translate. std3D_OpenDevice looks here to
    // choose the direction of the depth test.
    d.depthCompares = 0xFF;
    // std3D_OpenDevice reads 0x4 as 32 bits, 0x2 as 16 and 0x1 as 8, and takes the largest
    // offered, so this pair gives 32.
    d.depthBitDepths = 0x2 | 0x4;
    d.maxBufferSize = 0;
    // Zero stands for no limit of its own: std3D_OpenDevice then uses STD3D_MAX_VERTICES.
    d.maxVertexCount = 0;
    stdString_SafeCopy(d.name, "OpenGL", sizeof d.name);
    stdString_SafeCopy(d.description, platGL_Renderer(), sizeof d.description);
    // Copies the first 16 characters without a terminator, so the field must not be read as a C
    // string.
    std::memcpy(d.guid, "OZ-OPENGL-3.3-CORE", 16);
    if (probe) platGL_Close();
    return 1;
}

// Neither the device record nor the depth size is passed on; the platform layer gets just the
// dimensions.
int GLOpen(const tD3DDevice*, int width, int height, int)
{
    return platGL_Open(width, height);
}

int GLTextureFormats(tD3DTextureFormat* formats, int max)
{
    struct tEntry
    {
        uint32_t r, g, b, a;
        int device;
    };
    // Bit masks of red, green, blue and alpha for each 16-bit layout, beside the platform's name
    // for it. 0xF800, 0x07E0 and 0x001F, for example, give 5, 6 and 5 bits and no alpha.
    constexpr tEntry ENTRIES[] = {{0xF800, 0x07E0, 0x001F, 0, PLATGL_TEXTURE_RGB565},
                                  {0x7C00, 0x03E0, 0x001F, 0x8000, PLATGL_TEXTURE_ARGB1555},
                                  {0x0F00, 0x00F0, 0x000F, 0xF000, PLATGL_TEXTURE_ARGB4444}};
    int n = 0;
    for (const tEntry& e : ENTRIES)
    {
        if (n >= max) break;
        stdColor_FormatFromMasks(&formats[n].format, 16, e.r, e.g, e.b, e.a);
        formats[n].deviceFormat = e.device;
        ++n;
    }
    return n;
}

// Serves as both the begin and the end of a scene, since this driver has nothing to do at either
// point.
int GLScene()
{
    return 1;
}

// The entries are matched by position, so their order must follow the members of tStd3DDriver.
const tStd3DDriver glDriver{GLEnumerate,           GLOpen,         platGL_Close,      GLTextureFormats,
                            platGL_CreateTexture,  platGL_ReleaseTexture, platGL_Execute, platGL_ClearDepth,
                            GLScene,               GLScene,        platGL_ReadPixels};
const tStd3DDriver* driver = &glDriver;

// Module state ----------------------------------------------------------------------------------------

int enumerated;
int deviceIndex;
int depthOn = 1;
uint32_t depthCompare = PLATGL_CMP_LESS;
// The wanted state word. lastApplied is the word the device was last told, or will have been told
// once the batch being built has run, since it moves on as changes are written.
uint32_t renderFlags = STD3D_INITIAL_FLAGS;
uint32_t lastApplied;
int minTexWidth = 1, minTexHeight = 1, maxTexWidth = 256, maxTexHeight = 256;
uint32_t fogColour;
uint32_t fogStart, fogEnd;
tRect viewport;
// The viewport's corners in the order top left, top right, bottom right, bottom left. The two
// template triangles share the diagonal from corner 0 to corner 2.
tD3DVertex screenQuad[4];
constexpr tD3DTriangle QUAD_TRIANGLES_TEMPLATE[2] = {{{0, 1, 2}, 0x8200, nullptr}, {{0, 2, 3}, 0x8200, nullptr}};
int maxVertices = STD3D_MAX_VERTICES;
// Counted in texels, not bytes. A new value reaches the device record when a device is opened or
// the cache is purged.
int32_t textureBudget = STD3D_DEFAULT_TEXTURE_MEMORY;

// The batch being built: what Direct3D kept in its execute buffer.
bool batchOpen;
tD3DVertex batchVertices[STD3D_MAX_VERTICES];
int batchVertexCount;
std::vector<uint16_t> batchIndices;
std::vector<tD3DInstruction> batchInstructions;
int batchTriangles;
// Names the batch being built. A texture carrying the same stamp may be referred to by that batch,
// so Evict stops at it.
int32_t batchStamp = 1;
// Tells "no texture state written yet" from "the untextured state was written", as batchTexture is
// null in both cases.
bool batchTextureSet;
tD3DTexture* batchTexture;

// Texture formats, tables and the cache.
tD3DTextureFormat formats[STD3D_MAX_TEXTURE_FORMATS];
int formatCount;
// Indices into formats, -1 where none was chosen.
int mainFormat = -1, keyedFormat = -1, translucentFormat = -1;
uint16_t opaqueTable[256], keyedTable[256], translucentTable[256];
// The palette and alpha level the tables were made from, kept so that a change can be noticed.
uint8_t tablePalette[768];
int tableAlpha = -1;
bool tablesMade;
// The two ends of a list threaded through the textures' own older and newer links. The list does
// not own the structures, so a texture must be released before its storage goes away.
tD3DTexture* oldest;
tD3DTexture* newest;
int cachedCount;
// Exists just for a device that has alpha textures but cannot blend the vertex alpha; otherwise
// null.
tVBuffer* overlayBuffer;

void State(std::vector<tD3DInstruction>& list, uint32_t state, uint32_t value)
{
    list.push_back({PLATGL_OP_STATE, state, value});
}

// The render states of a whole flag word, in the device's order.
void ApplyFullState()
{
    const uint32_t f = renderFlags;
    std::vector<tD3DInstruction> list;
    State(list, PLATGL_STATE_PERSPECTIVE, (f & STD3D_PERSPECTIVE) != 0);
    State(list, PLATGL_STATE_MAG_LINEAR, (f & STD3D_BILINEAR_MAG) != 0);
    State(list, PLATGL_STATE_MIN_LINEAR, (f & STD3D_BILINEAR_MIN) != 0);
    State(list, PLATGL_STATE_SUBPIXEL, (f & STD3D_SUBPIXEL) != 0);
    State(list, PLATGL_STATE_SUBPIXEL_X, (f & STD3D_SUBPIXEL_X) != 0);
    State(list, PLATGL_STATE_WRAP_U, 0);
    State(list, PLATGL_STATE_WRAP_V, 0);
    const bool blend = (f & (STD3D_ALPHA_BLEND | STD3D_ALPHA_MODULATE)) != 0;
    State(list, PLATGL_STATE_BLEND, blend);
    State(list, PLATGL_STATE_TEXTURE_BLEND,
          (f & STD3D_ALPHA_MODULATE) ? PLATGL_TEXBLEND_MODULATE_ALPHA : PLATGL_TEXBLEND_MODULATE);
    State(list, PLATGL_STATE_SOURCE_BLEND, blend ? PLATGL_BLEND_SRC_ALPHA : PLATGL_BLEND_ONE);
    State(list, PLATGL_STATE_DEST_BLEND, blend ? PLATGL_BLEND_INV_SRC_ALPHA : PLATGL_BLEND_ZERO);
    State(list, PLATGL_STATE_ALPHA_TEST, 1);
    State(list, PLATGL_STATE_ALPHA_FUNC, PLATGL_CMP_NOT_EQUAL);
    State(list, PLATGL_STATE_STIPPLED_ALPHA, std3D_device ? std3D_device->stippledAlphaOnly : 0);
    State(list, PLATGL_STATE_SHADE_MODE, 2);
    State(list, PLATGL_STATE_MONO, (f & STD3D_RGB) == 0);
    State(list, PLATGL_STATE_SPECULAR, (f & STD3D_SPECULAR) != 0);
    State(list, PLATGL_STATE_FOG, (f & STD3D_FOG) != 0);
    State(list, PLATGL_STATE_FILL_MODE, 3);
    State(list, PLATGL_STATE_DITHER, (f & STD3D_DITHER) != 0);
    State(list, PLATGL_STATE_ANTIALIAS, (f & STD3D_ANTIALIAS) != 0);
    State(list, PLATGL_STATE_DEPTH, depthOn);
    State(list, PLATGL_STATE_DEPTH_WRITE, depthOn);
    State(list, PLATGL_STATE_DEPTH_FUNC, depthCompare);
    State(list, PLATGL_STATE_CULL, 1);
    // Runs at once with no vertices or indices, apart from any batch, and so takes effect before
    // the next batch is executed.
    driver->execute(nullptr, 0, nullptr, 0, list.data(), static_cast<int>(list.size()));
    lastApplied = f;
}

// The state changes from the word last applied to a run's word, group by group.
void WriteStateChanges(uint32_t flags)
{
    // The exclusive or leaves a bit set where the two words differ, so a run whose word differs
    // only in the fog bit writes fog states and nothing else.
    const uint32_t changed = flags ^ lastApplied;
    if (changed & STD3D_RGB) State(batchInstructions, PLATGL_STATE_MONO, (flags & STD3D_RGB) == 0);
    if (changed & (STD3D_ALPHA_BLEND | STD3D_ALPHA_MODULATE))
    {
        const bool blend = (flags & (STD3D_ALPHA_BLEND | STD3D_ALPHA_MODULATE)) != 0;
        State(batchInstructions, PLATGL_STATE_SOURCE_BLEND, blend ? PLATGL_BLEND_SRC_ALPHA : PLATGL_BLEND_ONE);
        State(batchInstructions, PLATGL_STATE_DEST_BLEND, blend ? PLATGL_BLEND_INV_SRC_ALPHA : PLATGL_BLEND_ZERO);
        State(batchInstructions, PLATGL_STATE_TEXTURE_BLEND,
              (flags & STD3D_ALPHA_MODULATE) ? PLATGL_TEXBLEND_MODULATE_ALPHA : PLATGL_TEXBLEND_MODULATE);
        State(batchInstructions, PLATGL_STATE_BLEND, blend);
    }
    if (changed & (STD3D_DEPTH_TEST | STD3D_DEPTH_WRITE))
    {
        // Switching the test off means a comparison that passes every pixel, not the end of depth
        // handling, so that depth writing remains a separate choice.
        State(batchInstructions, PLATGL_STATE_DEPTH_FUNC, (flags & STD3D_DEPTH_TEST) ? depthCompare : PLATGL_CMP_ALWAYS);
        State(batchInstructions, PLATGL_STATE_DEPTH_WRITE, (flags & STD3D_DEPTH_WRITE) != 0);
    }
    if (changed & STD3D_FOG)
    {
        // Colour and range go out with the switch from off to on, so they must be set before the
        // run that turns fog on. Later runs that keep it on do not send them again.
        if (flags & STD3D_FOG)
        {
            State(batchInstructions, PLATGL_STATE_FOG, 1);
            State(batchInstructions, PLATGL_STATE_FOG_COLOUR, fogColour);
            State(batchInstructions, PLATGL_STATE_FOG_TABLE_MODE, 3);
            State(batchInstructions, PLATGL_STATE_FOG_START, fogStart);
            State(batchInstructions, PLATGL_STATE_FOG_END, fogEnd);
        }
        else
            State(batchInstructions, PLATGL_STATE_FOG, 0);
    }
    lastApplied = flags;
}

// Declares the whole budget free, which is right only with an empty cache, because linking a
// texture subtracts its texels from this figure.
void SetDeviceRecordMemory()
{
    if (!std3D_device) return;
    std3D_device->textureMemoryTotal = textureBudget;
    std3D_device->textureMemoryFree = textureBudget;
}

// Gives up the device's copy but leaves the texture in the list with its texel count, which
// std3D_UnlinkTexture needs afterwards to give the memory back.
void FreeTexture(tD3DTexture* t)
{
    if (t->handle) driver->releaseTexture(t->handle);
    t->handle = 0;
    t->loaded = 0;
}

// Needs std3D_device set and formats filled in. std3D_FindTextureFormat returns the nearest entry
// when there is no exact one, so the users of these indices check the depth and colour mode again.
void PickFormats()
{
    mainFormat = keyedFormat = translucentFormat = -1;
    tColorFormat wanted;
    if (stdDisplay_modeSet && stdDisplay_mode)
        wanted = stdDisplay_mode->format.colorFormat;
    else
        stdColor_FormatFromMasks(&wanted, 16, 0xF800, 0x07E0, 0x001F, 0);
    mainFormat = std3D_FindTextureFormat(&wanted, formats, formatCount);
    if (std3D_device->alphaTextures)
    {
        tColorFormat keyed;
        stdColor_FormatFromMasks(&keyed, 16, 0x7C00, 0x03E0, 0x001F, 0x8000);
        keyedFormat = std3D_FindTextureFormat(&keyed, formats, formatCount);
        // Translucent texels are needed only where the vertex alpha cannot blend. On other devices
        // translucentFormat stays -1 and std3D_LoadTexture refuses a translucent request.
        if (!std3D_device->canBlend)
        {
            tColorFormat translucent;
            stdColor_FormatFromMasks(&translucent, 16, 0x0F00, 0x00F0, 0x000F, 0xF000);
            translucentFormat = std3D_FindTextureFormat(&translucent, formats, formatCount);
            tVideoFormat vf{};
            vf.width = vf.height = STD3D_OVERLAY_SIZE;
            vf.bytesPerRow = STD3D_OVERLAY_SIZE * 2;
            vf.pixelsPerRow = STD3D_OVERLAY_SIZE;
            vf.size = vf.bytesPerRow * STD3D_OVERLAY_SIZE;
            vf.colorFormat = formats[translucentFormat].format;
            overlayBuffer = stdDisplay_VBufferNew(&vf, 0, 0, nullptr);
        }
    }
}

// Also false for -1, which lets callers test a format that was never chosen. The tables hold
// 16-bit entries and suit no other depth.
bool Is16(int index)
{
    return index >= 0 && index < formatCount && formats[index].format.bitsPerPixel == 16;
}

// Frees the oldest textures not used by the batch being built until `needed` texels are released.
int32_t Evict(int32_t needed)
{
    int32_t released = 0;
    // Use moves a texture to the newest end with the current stamp, so once the oldest has that
    // stamp all those after it have it too, and nothing more can go.
    while (oldest && released < needed && oldest->stamp != batchStamp)
    {
        tD3DTexture* t = oldest;
        released += t->texels;
        FreeTexture(t);
        std3D_UnlinkTexture(t);
    }
    return released;
}

// The pixel of a source at x, y through the table (8-bit) or as it is (16-bit).
uint16_t SourceTexel(const tVBuffer* source, int x, int y, const uint16_t* table)
{
    // The row is found by the buffer's stride, which may exceed its width. The caller must hold
    // the lock on the buffer.
    const uint8_t* row = source->pixels + static_cast<ptrdiff_t>(y) * source->format.bytesPerRow;
    if (source->format.colorFormat.bitsPerPixel == 8) return table[row[x]];
    uint16_t v;
    std::memcpy(&v, row + x * 2, 2);
    return v;
}
} // namespace

// Null brings back the built-in driver. While a device is open the table is not changed, as its
// handles belong to the driver that made them; the current table is returned either way.
const tStd3DDriver* std3D_SetDriver(const tStd3DDriver* table)
{
    const tStd3DDriver* previous = driver;
    if (!std3D_deviceOpen) driver = table ? table : &glDriver;
    return previous;
}

// Must succeed before std3D_OpenDevice accepts an index. It also puts the render flags back to
// their initial word, so flags set earlier are lost.
int std3D_EnumerateDevices()
{
    renderFlags = STD3D_INITIAL_FLAGS;
    depthOn = 1;
    std3D_numDevices = 0;
    enumerated = 0;
    const int n = driver->enumerate(std3D_devices, STD3D_MAX_DEVICES);
    if (n < 1) return 0;
    std3D_numDevices = std::min(n, STD3D_MAX_DEVICES);
    for (int i = 0; i < std3D_numDevices; ++i)
    {
        // However large the device's own figures, textures stay within 256 x 256 and start at 1 x 1.
        std3D_devices[i].minTextureWidth = 1;
        std3D_devices[i].minTextureHeight = 1;
        std3D_devices[i].maxTextureWidth = GL_MAX_TEXTURE;
        std3D_devices[i].maxTextureHeight = GL_MAX_TEXTURE;
        // The driver filled these in, so the last byte is forced to zero to end the text whatever
        // was written.
        std3D_devices[i].name[sizeof std3D_devices[i].name - 1] = 0;
        std3D_devices[i].description[sizeof std3D_devices[i].description - 1] = 0;
    }
    enumerated = 1;
    return 1;
}

// Leaves the device list as it is, but std3D_OpenDevice refuses every index until the devices are
// enumerated again.
void std3D_ReleaseDirect3D()
{
    enumerated = 0;
}

// Turns a single capability bit into the comparison's number from 1 to 8: 0x10 is bit 4 and gives
// 5. Zero, several bits at once or a higher bit give 0.
int std3D_CompareFunction(int bit)
{
    for (int i = 0; i < 8; ++i)
        if (bit == (1 << i)) return i + 1;
    return 0;
}

// Needs an enumerated device, a display mode and no device open. Each failure puts std3D_device
// back to null, and the open flag is set only once the driver has opened and offered at least one
// texture format.
int std3D_OpenDevice(int device, int wantDepth)
{
    if (std3D_deviceOpen || !enumerated || device < 0 || device >= std3D_numDevices) return 0;
    if (!stdDisplay_modeSet || !stdDisplay_mode) return 0;
    deviceIndex = device;
    std3D_device = &std3D_devices[device];
    const int width = stdDisplay_mode->format.width, height = stdDisplay_mode->format.height;

    int depthBits = 0;
    if (wantDepth && std3D_device->hasDepthBuffer && (renderFlags & (STD3D_DEPTH_TEST | STD3D_DEPTH_WRITE)))
    {
        depthOn = 1;
        const int32_t offered = std3D_device->depthBitDepths;
        depthBits = (offered & 0x4) ? 32 : (offered & 0x2) ? 16 : (offered & 0x1) ? 8 : 0;
        // Where the device can compare for greater, nearer pixels carry the larger depth.
        // std3D_ClearZBuffer follows this choice when it picks the value to clear to.
        depthCompare = (std3D_device->depthCompares & STD3D_CMP_GREATER)
                           ? static_cast<uint32_t>(std3D_CompareFunction(STD3D_CMP_GREATER))
                           : static_cast<uint32_t>(std3D_CompareFunction(STD3D_CMP_LESS));
    }
    else
    {
        depthOn = 0;
        depthCompare = static_cast<uint32_t>(std3D_CompareFunction(STD3D_CMP_LESS));
    }
    // Depth was wanted but none of the three sizes is offered.
    if (depthOn && depthBits == 0)
    {
        std3D_device = nullptr;
        return 0;
    }
    if (!driver->open(std3D_device, width, height, depthBits))
    {
        std3D_device = nullptr;
        return 0;
    }
    formatCount = driver->textureFormats(formats, STD3D_MAX_TEXTURE_FORMATS);
    if (formatCount < 1)
    {
        // From here on the driver is open, so this failure has to close it; the earlier ones had
        // nothing to close.
        driver->close();
        std3D_device = nullptr;
        return 0;
    }
    const int devMax = std3D_device->maxVertexCount;
    // For a device limit of 1000 the batch holds at most 1000 vertices or STD3D_MAX_VERTICES,
    // whichever is less. Zero or less means no limit.
    maxVertices = (devMax <= 0 || devMax >= STD3D_MAX_VERTICES) ? STD3D_MAX_VERTICES : devMax;
    std3D_deviceOpen = 1;
    ApplyFullState();
    const tRect whole{0, 0, width, height};
    std3D_SetViewport(&whole);
    batchStamp = 1;
    oldest = newest = nullptr;
    cachedCount = 0;
    tablesMade = false;
    tableAlpha = -1;
    // Comes after the format list is read and std3D_device is set, as it depends on both.
    PickFormats();
    SetDeviceRecordMemory();
    return 1;
}

// The textures go before the driver closes, while their handles still mean something, and before
// std3D_device is cleared, since the cache keeps its memory count there. Their owners find them
// marked as not loaded.
void std3D_CloseDevice()
{
    if (!std3D_deviceOpen) return;
    if (overlayBuffer) stdDisplay_VBufferFree(overlayBuffer);
    overlayBuffer = nullptr;
    batchOpen = false;
    std3D_PurgeTextureCache();
    driver->close();
    std3D_deviceOpen = 0;
    std3D_device = nullptr;
}

// Scores a device by how many tests it passes in a fixed order: perspective, depth buffer, a
// shared colour model. Passing all of these and matching the hardware flag ends the search. Equal
// scores keep the lower index, and index 0 is returned even when nothing matches or the list is
// empty, so the result is no proof of a match.
int std3D_FindDevice(const tD3DDevice* criteria)
{
    int best = 0, bestScore = 0;
    for (int i = 0; i < std3D_numDevices; ++i)
    {
        const tD3DDevice& d = std3D_devices[i];
        int score = 0;
        if (criteria->perspective == 0 || criteria->perspective == d.perspective)
        {
            score = 1;
            if (criteria->hasDepthBuffer == 0 || criteria->hasDepthBuffer == d.hasDepthBuffer)
            {
                score = 2;
                if (criteria->colorModels & d.colorModels)
                {
                    score = 3;
                    if (criteria->hardware == d.hardware) return i;
                }
            }
        }
        if (score > bestScore)
        {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

int std3D_unavailableTold;

// Returns 1 when 3D drawing is ready, including when it already was, in which case the limits and
// budget are not read again. The budget is set before opening because std3D_OpenDevice copies it
// into the device record.
int std3D_OpenForDisplay(int accel, int minTextureDimension)
{
    if (!accel) return 0;
    if (std3D_deviceOpen) return 1;
    // The video-memory budget is a setting of its own, in texels; a value that is not a positive
    // number keeps the default.
    std3D_SetTextureMemory(stdRegistry_ReadInt(STD3D_TEXTURE_MEMORY_SETTING, STD3D_DEFAULT_TEXTURE_MEMORY));
    if (!std3D_EnumerateDevices() || !std3D_OpenDevice(0, 1))
    {
        std3D_ReleaseDirect3D();
        // Said once: the play display opens again after every menu, and the setting stays as the
        // player left it.
        if (!std3D_unavailableTold)
        {
            const char* why = platGL_Error();
            STD_REPORT(printWarning, "3D acceleration is not available (%s); drawing in software.\n",
                       why && *why ? why : "no 3D device");
        }
        std3D_unavailableTold = 1;
        return 0;
    }
    // Done after opening, as the enumeration resets the flags and would undo it.
    if (!std3D_device->hardware) std3D_SetRenderState(std3D_GetRenderFlags() & ~STD3D_HARDWARE_ONLY_FLAGS);
    const int minimum = std::max(1, minTextureDimension);
    std3D_SetTextureLimits(minimum, minimum, 256, 256);
    return 1;
}

uint32_t std3D_GetRenderFlags()
{
    return renderFlags;
}

// With a device open the whole state is sent at once. Otherwise the word is just kept, until
// std3D_EnumerateDevices resets it.
int std3D_SetRenderState(uint32_t flags)
{
    renderFlags = flags;
    if (std3D_deviceOpen) ApplyFullState();
    return 1;
}

void std3D_SetTextureLimits(int minWidth, int minHeight, int maxWidth, int maxHeight)
{
    // Kept within what a texture can be, whatever the settings file says.
    maxTexWidth = std::clamp(maxWidth, 1, GL_MAX_TEXTURE);
    maxTexHeight = std::clamp(maxHeight, 1, GL_MAX_TEXTURE);
    // The maxima are settled first because they bound the minima, and std::clamp needs its low end
    // no higher than its high end. A minimum of 512 comes out as 256 at most.
    minTexWidth = std::clamp(minWidth, 1, maxTexWidth);
    minTexHeight = std::clamp(minHeight, 1, maxTexHeight);
}

// Packs to 0xRRGGBB, so 255, 128, 0 becomes 0xFF8000. Only the low eight bits of each channel
// count: 256 wraps to 0.
void std3D_SetFogColor(int red, int green, int blue)
{
    fogColour = static_cast<uint32_t>(red & 255) << 16 | static_cast<uint32_t>(green & 255) << 8 |
                static_cast<uint32_t>(blue & 255);
}

// The two words go to the driver unchanged as state values, with no conversion here.
void std3D_SetFogRange(uint32_t start, uint32_t end)
{
    fogStart = start;
    fogEnd = end;
}

int std3D_BeginScene()
{
    if (!std3D_deviceOpen) return 0;
    return driver->beginScene();
}

// Returns the driver's own result; a picture that cannot be copied back does not change it.
int std3D_EndScene()
{
    if (!std3D_deviceOpen) return 0;
    const int result = driver->endScene();
    // The display shows memory buffers: the device's picture joins them here, so that what is drawn
    // in software afterwards (the head-up display) lands on top of it.
    tVBuffer* back = &stdDisplay_backBuffer;
    const tColorFormat& cf = back->format.colorFormat;
    // An indexed display, or one that is neither 16 nor 32 bits deep, gets no copy.
    if (!stdDisplay_modeSet || cf.colorMode == STDCOLOR_INDEXED || (cf.bitsPerPixel != 16 && cf.bitsPerPixel != 32))
        return result;
    tRect r = viewport;
    r.width = std::min(r.width, back->format.width - r.x);
    r.height = std::min(r.height, back->format.height - r.y);
    if (r.width <= 0 || r.height <= 0) return result;
    std::vector<uint32_t> picture(static_cast<size_t>(r.width) * r.height);
    // Read before the lock is taken, so that a failure here leaves nothing to unlock.
    if (!driver->readPixels(r.x, r.y, r.width, r.height, picture.data())) return result;
    if (!stdDisplay_VBufferLock(back)) return result;
    for (int y = 0; y < r.height; ++y)
    {
        uint8_t* row = back->pixels + static_cast<ptrdiff_t>(r.y + y) * back->format.bytesPerRow;
        for (int x = 0; x < r.width; ++x)
        {
            const uint32_t c = picture[static_cast<size_t>(y) * r.width + x];
            // The picture holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7,
            // whatever the display's layout, and is packed anew for each pixel.
            const uint32_t p = stdColor_PackRgb(&cf, c >> 16 & 255, c >> 8 & 255, c & 255);
            if (cf.bitsPerPixel == 16)
            {
                const uint16_t v = static_cast<uint16_t>(p);
                std::memcpy(row + (r.x + x) * 2, &v, 2);
            }
            else
                std::memcpy(row + (r.x + x) * 4, &p, 4);
        }
    }
    stdDisplay_VBufferUnlock(back);
    return result;
}

// Also fixes the area for clearing depth, for the copy in std3D_EndScene and for the palette
// overlay. A rectangle of 640 x 480 at 0, 0 gives the corners (0, 0), (640, 0), (640, 480) and (0,
// 480).
void std3D_SetViewport(const tRect* rect)
{
    if (!rect) return;
    viewport = *rect;
    const float x = static_cast<float>(rect->x), y = static_cast<float>(rect->y);
    const float w = static_cast<float>(rect->width), h = static_cast<float>(rect->height);
    const float corners[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    for (int i = 0; i < 4; ++i)
    {
        screenQuad[i] = tD3DVertex{};
        screenQuad[i].x = corners[i][0];
        screenQuad[i].y = corners[i][1];
    }
}

int std3D_ClearZBuffer()
{
    if (!std3D_deviceOpen || !depthOn) return 0;
    // Clears to the farthest value, so that whatever is drawn first passes: 0 when greater wins, 1
    // when less wins.
    return driver->clearDepth(viewport.x, viewport.y, viewport.width, viewport.height, std3D_DepthGreater() ? 0.0f : 1.0f);
}

int std3D_DepthGreater()
{
    return depthCompare == static_cast<uint32_t>(std3D_CompareFunction(STD3D_CMP_GREATER));
}

// The output must have room for width times height values.
int std3D_ReadPixels(const tRect* rect, uint32_t* out)
{
    if (!std3D_deviceOpen || !rect || !out) return 0;
    return driver->readPixels(rect->x, rect->y, rect->width, rect->height, out);
}

// Batches ---------------------------------------------------------------------------------------------

int std3D_BeginBatch()
{
    // The new stamp frees the textures of the previous batch for eviction. A batch that was begun
    // but not executed is dropped, so batches cannot be nested.
    ++batchStamp;
    batchVertexCount = 0;
    batchTriangles = 0;
    batchTextureSet = false;
    batchTexture = nullptr;
    batchIndices.clear();
    batchInstructions.clear();
    batchOpen = std3D_deviceOpen != 0;
    return batchOpen;
}

int std3D_AddVertices(const tD3DVertex* vertices, int count)
{
    // Takes all the vertices or none: with too little room the batch stays as it was and the
    // caller must execute it and begin another.
    if (!batchOpen || !vertices || count < 0 || batchVertexCount + count > maxVertices) return 0;
    // Vertices already in place at the end of the batch are merely counted, as memcpy must not be
    // given overlapping memory.
    if (vertices != batchVertices + batchVertexCount)
        std::memcpy(batchVertices + batchVertexCount, vertices, sizeof(tD3DVertex) * static_cast<size_t>(count));
    batchVertexCount += count;
    return 1;
}

int std3D_EmitProcessVertices()
{
    // The vertices arrive already transformed and lit; a batch draws from all of them.
    return 1;
}

// Joins neighbouring triangles with the same texture and flags into one draw. The order is kept,
// so textures A, A, B, A give three runs, and sorting by texture beforehand saves state changes.
// An empty list counts as success while a batch is open.
int std3D_EmitTriangles(const tD3DTriangle* triangles, int count)
{
    if (!batchOpen || !triangles || count <= 0) return batchOpen ? 1 : 0;
    int i = 0;
    while (i < count)
    {
        const tD3DTriangle& first = triangles[i];
        int end = i + 1;
        while (end < count && triangles[end].texture == first.texture && triangles[end].flags == first.flags)
            ++end;
        WriteStateChanges(static_cast<uint32_t>(first.flags));
        if (!batchTextureSet || batchTexture != first.texture)
        {
            // The handle is read now, not when the batch runs, so the texture must be loaded
            // beforehand and stay loaded until then.
            State(batchInstructions, PLATGL_STATE_TEXTURE, first.texture ? first.texture->handle : 0);
            batchTexture = first.texture;
            batchTextureSet = true;
        }
        // The instruction holds a position in the index list and a number of triangles: a run of
        // five after two earlier triangles starts at 6 with a count of 5.
        const uint32_t start = static_cast<uint32_t>(batchIndices.size());
        for (int k = i; k < end; ++k)
            for (int c = 0; c < 3; ++c)
                batchIndices.push_back(static_cast<uint16_t>(triangles[k].v[c] & 0xFFFF));
        batchInstructions.push_back({PLATGL_OP_TRIANGLES, start, static_cast<uint32_t>(end - i)});
        i = end;
    }
    batchTriangles += count;
    return 1;
}

int std3D_ExecuteBatch()
{
    if (!batchOpen) return 0;
    // Closed before the driver runs, so a second call returns 0 even if this one fails.
    batchOpen = false;
    return driver->execute(batchVertices, batchVertexCount, batchIndices.data(), static_cast<int>(batchIndices.size()),
                           batchInstructions.data(), static_cast<int>(batchInstructions.size()));
}

int std3D_GetMaxVertices()
{
    return maxVertices;
}

int32_t std3D_GetBatchStamp()
{
    return batchStamp;
}

// Shows the palette's added colour as a translucent quad over the viewport. It begins a scene and
// a batch of its own, so it must not be called while another batch is being built.
void std3D_DrawPaletteOverlay()
{
    if (!std3D_deviceOpen) return;
    const tPalEffectState* state = stdPalEffects_GetState();
    if (!state || !state->changed) return;
    const int32_t* add = state->combined.add;
    if (add[0] == 0 && add[1] == 0 && add[2] == 0) return;
    // Negative amounts darken, which a translucent quad cannot show; they count as none.
    const int32_t m = std::max({add[0], add[1], add[2]});
    if (m <= 0) return;
    uint32_t channel[3];
    // The largest amount becomes full intensity and the others keep their ratio to it, while its
    // size goes into the alpha. Amounts of 64, 32, 0 give channels 255, 127, 0 and, with the
    // factor 0.9, an alpha of 57.
    for (int i = 0; i < 3; ++i)
        channel[i] = add[i] > 0 ? static_cast<uint32_t>(static_cast<float>(add[i]) / static_cast<float>(m) * 255.0f) : 0;
    const float factor = std3D_device->stippledAlphaOnly ? 0.736f : 0.9f;
    const float alphaF = std::clamp(static_cast<float>(m) * factor, 0.0f, 255.0f);
    const uint32_t alpha = static_cast<uint32_t>(alphaF);
    if (alpha == 0) return;

    tD3DTriangle quad[2] = {QUAD_TRIANGLES_TEMPLATE[0], QUAD_TRIANGLES_TEMPLATE[1]};
    tD3DVertex vertices[4];
    std::memcpy(vertices, screenQuad, sizeof vertices);
    if (std3D_device->canBlend || !overlayBuffer)
    {
        // Alpha is in the top byte, then red, green and blue: the example above packs to
        // 0x39FF7F00.
        const uint32_t colour = alpha << 24 | channel[0] << 16 | channel[1] << 8 | channel[2];
        for (tD3DVertex& v : vertices)
            v.colour = colour;
        std3D_BeginScene();
        std3D_BeginBatch();
        std3D_AddVertices(vertices, 4);
        std3D_EmitProcessVertices();
        std3D_EmitTriangles(quad, 2);
        std3D_ExecuteBatch();
        std3D_EndScene();
        return;
    }

    // Without blending of the diffuse alpha the colour and alpha travel in a texture.
    const tColorFormat& f = overlayBuffer->format.colorFormat;
    // Drops the low bits the format has no room for and moves the rest into place. With four alpha
    // bits at the top of 16, 57 becomes 3 and then 0x3000.
    const uint32_t a = (alpha >> f.alphaLoss) << f.alphaShift;
    const uint16_t texel = static_cast<uint16_t>(stdColor_PackRgb(&f, channel[0], channel[1], channel[2]) | a);
    stdDisplay_VBufferLock(overlayBuffer);
    for (int y = 0; y < STD3D_OVERLAY_SIZE; ++y)
        for (int x = 0; x < STD3D_OVERLAY_SIZE; ++x)
            std::memcpy(overlayBuffer->pixels + y * overlayBuffer->format.bytesPerRow + x * 2, &texel, 2);
    stdDisplay_VBufferUnlock(overlayBuffer);
    tD3DTexture temporary{};
    std3D_BeginScene();
    // Begun before the load, so that the temporary texture gets this batch's stamp.
    std3D_BeginBatch();
    if (std3D_LoadTexture(overlayBuffer, &temporary, 0, 1))
    {
        // White vertices leave the texture's colour unchanged when the two are multiplied.
        for (tD3DVertex& v : vertices)
            v.colour = 0xFFFFFFFFu;
        vertices[1].u = vertices[2].u = 1.0f;
        vertices[2].v = vertices[3].v = 1.0f;
        quad[0].texture = quad[1].texture = &temporary;
        std3D_AddVertices(vertices, 4);
        std3D_EmitProcessVertices();
        std3D_EmitTriangles(quad, 2);
    }
    // Runs even if the load failed, which closes the batch without drawing anything.
    std3D_ExecuteBatch();
    std3D_EndScene();
    // Must wait until the batch has run, which uses the handle, and must come before the return,
    // since the cache list points at this local variable.
    std3D_ReleaseTexture(&temporary);
}

// Texture formats, palettes and the cache ----------------------------------------------------------------

int std3D_FindTextureFormat(const tColorFormat* wanted, const tD3DTextureFormat* list, int count)
{
    // Returns the first exact match, or else the entry that agrees furthest in colour mode and
    // then depth. A 32-bit RGB wish scores 1 against a 16-bit RGB entry, which still beats 0 for
    // another mode. The result is never negative, even for an empty list.
    int best = 0, bestScore = -1;
    for (int i = 0; i < count; ++i)
    {
        const tColorFormat& f = list[i].format;
        int score = 0;
        if (f.colorMode == wanted->colorMode)
        {
            score = 1;
            if (f.bitsPerPixel == wanted->bitsPerPixel)
            {
                if (f.colorMode == STDCOLOR_INDEXED) return i;
                const bool rgb = f.redBits == wanted->redBits && f.greenBits == wanted->greenBits &&
                                 f.blueBits == wanted->blueBits;
                if (f.colorMode == STDCOLOR_RGB)
                {
                    if (rgb) return i;
                    score = 2;
                }
                else
                {
                    if (rgb && f.alphaBits == wanted->alphaBits) return i;
                    score = 3;
                }
            }
        }
        if (score > bestScore)
        {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

// Takes 768 bytes, three for each of 256 colours, and a device must be open. The tables must exist
// before an 8-bit source is loaded, as its texels are looked up in them.
int std3D_MakeTexturePalettes(const uint8_t* palette, int alphaLevel)
{
    if (!palette || !std3D_deviceOpen) return 0;
    // Textures hold their texels through the tables they were made with: when the tables change, the
    // cached ones go, and each is uploaded again through the new tables when next drawn.
    if (tablesMade && (alphaLevel != tableAlpha || std::memcmp(tablePalette, palette, 768) != 0))
        std3D_PurgeTextureCache();
    std::memcpy(tablePalette, palette, 768);
    tableAlpha = alphaLevel;
    if (Is16(mainFormat) && formats[mainFormat].format.colorMode == STDCOLOR_RGB)
        stdColor_MakePixelTable(palette, opaqueTable, &formats[mainFormat].format);
    if (std3D_device->alphaTextures && Is16(keyedFormat) && formats[keyedFormat].format.colorMode == STDCOLOR_RGBA)
    {
        stdColor_MakeKeyedPixelTable(palette, keyedTable, &formats[keyedFormat].format);
        // The alpha level goes into this table alone, yet a change of level purges the whole
        // cache.
        if (!std3D_device->canBlend && Is16(translucentFormat) &&
            formats[translucentFormat].format.colorMode == STDCOLOR_RGBA)
            stdColor_MakeAlphaPixelTable(palette, translucentTable, &formats[translucentFormat].format, alphaLevel);
    }
    tablesMade = true;
    return 1;
}

// Cuts to the maxima first, then raises to the minima or to a square. With a minimum of 8 and a
// maximum of 256, 300 x 4 becomes 256 x 8, or 256 x 256 where only square textures are allowed.
void std3D_ClampTextureSize(int width, int height, int* outWidth, int* outHeight)
{
    int w = width <= 0 ? 1 : std::min(width, maxTexWidth);
    int h = height <= 0 ? 1 : std::min(height, maxTexHeight);
    const bool square = std3D_device && std3D_device->squareTexturesOnly;
    if (w < minTexWidth || h < minTexHeight || (square && w != h))
    {
        if (square)
            w = h = std::max(w, h);
        else
        {
            w = std::max(w, minTexWidth);
            h = std::max(h, minTexHeight);
        }
    }
    *outWidth = w;
    *outHeight = h;
}

// Converts a buffer to 16-bit texels, makes room for them and uploads them, returning 1 with the
// texture linked as the newest. A texture that was already loaded is released first, so after a
// failure it holds nothing.
int std3D_LoadTexture(tVBuffer* source, tD3DTexture* texture, int keyed, int translucent)
{
    if (!std3D_deviceOpen || !source || !texture) return 0;
    const int bits = source->format.colorFormat.bitsPerPixel;
    if (bits != 8 && bits != 16) return 0;
    if (texture->loaded) std3D_ReleaseTexture(texture);
    // A source above the maximum is cropped to its top left part, not scaled down.
    const int srcW = std::clamp(source->format.width, 1, maxTexWidth);
    const int srcH = std::clamp(source->format.height, 1, maxTexHeight);
    int w = srcW, h = srcH;
    const bool square = std3D_device->squareTexturesOnly != 0;
    if (w < minTexWidth || h < minTexHeight || (square && w != h))
    {
        int tw, th;
        std3D_ClampTextureSize(w, h, &tw, &th);
        // Whole repeats, rounded to the nearest number, reach the wanted size. For 4 x 32 with a
        // minimum of 8, the width repeats (8 + 2) / 4 = 2 times and the height (32 + 16) / 32 = 1
        // time, giving 8 x 32.
        const int repeatW = std::max(1, (tw + w / 2) / w), repeatH = std::max(1, (th + h / 2) / h);
        w *= repeatW;
        h *= repeatH;
    }

    int format;
    const uint16_t* table;
    int alpha;
    const bool alphaTextures = std3D_device->alphaTextures != 0;
    // Without alpha textures on the device, the key is ignored and a keyed source goes up like any
    // other.
    if (keyed && alphaTextures)
    {
        alpha = 1;
        format = translucent ? translucentFormat : keyedFormat;
        table = translucent ? translucentTable : keyedTable;
    }
    else if (translucent)
    {
        alpha = 1;
        format = translucentFormat;
        table = translucentTable;
    }
    else
    {
        alpha = 0;
        format = mainFormat;
        table = opaqueTable;
    }
    // A source that is already 16-bit goes up as it is, in the main format.
    if (bits == 16 && !alpha) format = mainFormat;
    if (format < 0 || format >= formatCount) return 0;

    std::vector<uint16_t> texels(static_cast<size_t>(w) * h);
    if (!stdDisplay_VBufferLock(source)) return 0;
    // Copies beyond the source's own size repeat it edge to edge.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            texels[static_cast<size_t>(y) * w + x] = SourceTexel(source, x % srcW, y % srcH, table);
    stdDisplay_VBufferUnlock(source);

    const int32_t count = w * h;
    // Tested before evicting: a texture larger than the whole budget could never fit, and trying
    // would empty the cache for nothing.
    if (count > std3D_device->textureMemoryTotal) return 0;
    while (count > std3D_device->textureMemoryFree)
    {
        // Out of video memory: make room from the oldest textures, never the current batch's.
        const int32_t released = Evict(count);
        // Evict is asked for the full size, not the shortfall, so one pass is normally enough. If
        // it frees less and there is still no room, the rest belongs to the current batch and the
        // load fails.
        if (released < count && count > std3D_device->textureMemoryFree) return 0;
    }
    uint32_t handle = 0;
    if (!driver->createTexture(w, h, formats[format].deviceFormat, texels.data(), &handle))
    {
        // Not linked at this point, so no memory has been charged that would need giving back.
        texture->handle = 0;
        texture->loaded = 0;
        texture->stamp = 0;
        return 0;
    }
    texture->handle = handle;
    texture->loaded = 1;
    texture->alpha = alpha;
    texture->width = w;
    texture->height = h;
    texture->texels = count;
    texture->stamp = batchStamp;
    // Last, because linking subtracts the texel count set just above.
    std3D_LinkTexture(texture);
    return 1;
}

// To be called for each cached texture a batch uses. Without the new stamp, a later load in the
// same batch could evict it while the batch still holds its handle. A texture that is not loaded
// is ignored, not loaded again.
void std3D_TouchTexture(tD3DTexture* texture)
{
    if (!texture || !texture->loaded) return;
    texture->stamp = batchStamp;
    if (texture == newest) return;
    // Unlinking gives the texels back and linking takes them again, so the free memory and the
    // count come out unchanged.
    std3D_UnlinkTexture(texture);
    std3D_LinkTexture(texture);
}

// Leaves every cached texture marked as not loaded, so that its owner has to load it again before
// drawing.
void std3D_PurgeTextureCache()
{
    while (oldest)
    {
        tD3DTexture* t = oldest;
        FreeTexture(t);
        std3D_UnlinkTexture(t);
    }
    oldest = newest = nullptr;
    cachedCount = 0;
    // Starts again from the full budget, which also brings in a value set since the device was
    // opened.
    SetDeviceRecordMemory();
    batchStamp = 1;
}

// The texture must not be in the list already and must have its texel count set.
void std3D_LinkTexture(tD3DTexture* texture)
{
    texture->older = newest;
    texture->newer = nullptr;
    if (newest)
        newest->newer = texture;
    else
        oldest = texture;
    newest = texture;
    ++cachedCount;
    if (std3D_device) std3D_device->textureMemoryFree -= texture->texels;
}

void std3D_UnlinkTexture(tD3DTexture* texture)
{
    // A texture with no older neighbour must be the oldest; if it is not, it is not in the list,
    // and the count and free memory are left alone. Clearing the links below makes a repeated call
    // end here.
    if (texture->older)
        texture->older->newer = texture->newer;
    else if (oldest == texture)
        oldest = texture->newer;
    else
        return; // not in the list
    if (texture->newer)
        texture->newer->older = texture->older;
    else
        newest = texture->older;
    texture->older = texture->newer = nullptr;
    --cachedCount;
    if (std3D_device) std3D_device->textureMemoryFree += texture->texels;
}

// Frees the device's copy and takes the texture off the list; the structure itself remains the
// caller's.
void std3D_ReleaseTexture(tD3DTexture* texture)
{
    if (!texture || !texture->loaded) return;
    FreeTexture(texture);
    std3D_UnlinkTexture(texture);
    texture->stamp = 0;
}

// Both figures are in texels, and either pointer may be null. Returns 0 while no device is open.
int std3D_GetTextureMemory(int32_t* total, int32_t* free)
{
    if (!std3D_device) return 0;
    if (total) *total = std3D_device->textureMemoryTotal;
    if (free) *free = std3D_device->textureMemoryFree;
    return 1;
}

void std3D_SetTextureMemory(int32_t texels)
{
    textureBudget = texels > 0 ? texels : STD3D_DEFAULT_TEXTURE_MEMORY;
}

int std3D_GetCachedTextureCount()
{
    return cachedCount;
}

// The first candidate for eviction, or null when the cache is empty.
const tD3DTexture* std3D_GetOldestTexture()
{
    return oldest;
}
