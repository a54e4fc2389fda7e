/*
 * Supplies a table of driver functions that append what they are given to one global log, and
 * helpers that turn logged batches into text or vertex triples. The constructor fills the log's
 * device record, swaps the table in and opens a device through it; the destructor closes that
 * device before swapping the old table back. Because the log is global, constructing another
 * recorder wipes what an earlier one gathered.
 */
#include "support/record3D.h"

#include "stdDisplay.h"

#include <cstring>

namespace record3D
{
Log record;

namespace
{
int Enumerate(tD3DDevice* devices, int max)
{
    if (max < 1) return 0;
    devices[0] = record.device;
    return 1;
}

int Open(const tD3DDevice*, int, int, int)
{
    return record.failOpen ? 0 : 1;
}

void Close() {}

// All or nothing: a list with room for fewer than three formats gets none.
int Formats(tD3DTextureFormat* formats, int max)
{
    if (max < 3) return 0;
    stdColor_FormatFromMasks(&formats[0].format, 16, 0xF800, 0x07E0, 0x001F, 0);
    formats[0].deviceFormat = PLATGL_TEXTURE_RGB565;
    stdColor_FormatFromMasks(&formats[1].format, 16, 0x7C00, 0x03E0, 0x001F, 0x8000);
    formats[1].deviceFormat = PLATGL_TEXTURE_ARGB1555;
    stdColor_FormatFromMasks(&formats[2].format, 16, 0x0F00, 0x00F0, 0x000F, 0xF000);
    formats[2].deviceFormat = PLATGL_TEXTURE_ARGB4444;
    return 3;
}

int CreateTexture(int width, int height, int format, const uint16_t* texels, uint32_t* handle)
{
    // A refused upload leaves the handle unwritten, uses up no number and is not logged.
    if (record.failUploads) return 0;
    *handle = record.nextHandle++;
    // Texels are read as width * height packed values with no row padding, and copied, so the log
    // does not depend on the caller's buffer.
    record.uploads.push_back({width, height, format, *handle,
                           std::vector<uint16_t>(texels, texels + static_cast<size_t>(width) * height)});
    return 1;
}

void ReleaseTexture(uint32_t handle)
{
    record.releases.push_back(handle);
}

int Execute(const tD3DVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount,
            const tD3DInstruction* instructions, int instructionCount)
{
    Batch b;
    if (vertexCount > 0) b.vertices.assign(vertices, vertices + vertexCount);
    if (indexCount > 0) b.indices.assign(indices, indices + indexCount);
    b.instructions.assign(instructions, instructions + instructionCount);
    // Vertices alone are enough to count as drawn, and so is a triangle instruction without
    // vertices. A call with neither goes to stateOnly.
    bool drawn = vertexCount > 0;
    for (const tD3DInstruction& in : b.instructions)
        drawn = drawn || in.op == PLATGL_OP_TRIANGLES;
    (drawn ? record.batches : record.stateOnly).push_back(std::move(b));
    return 1;
}

int ClearDepth(int x, int y, int w, int h, float value)
{
    // The cast drops the fraction: a clear of 320 x 240 to 1.0 reads "0 0 320 240 1", and a value
    // of 0.5 would read 0.
    record.clears.push_back(std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
                         std::to_string(h) + " " + std::to_string(static_cast<int>(value)));
    return 1;
}

int BeginScene()
{
    ++record.scenesBegun;
    return 1;
}

int EndScene()
{
    ++record.scenesEnded;
    return 1;
}

int ReadPixels(int, int, int, int, uint32_t*)
{
    return 0;
}

// Indexed by state number, so the order must follow the PLATGL state constants. A name left out
// would shift those after it and leave a null at the end.
constexpr const char* STATE_NAMES[PLATGL_STATE_COUNT] = {
    "texture",  "perspective", "magLinear",  "minLinear",    "subpixel",  "subpixelX",    "wrapU",
    "wrapV",    "blend",       "textureBlend", "sourceBlend", "destBlend", "alphaTest",   "alphaFunc",
    "stippled", "shade",       "mono",       "specular",     "fog",       "fill",         "dither",
    "antialias", "depth",      "depthWrite", "depthFunc",    "cull",      "fogColour",    "fogTable",
    "fogStart", "fogEnd"};
} // namespace

const tStd3DDriver driver{Enumerate,  Open,       Close,      Formats,  CreateTexture, ReleaseTexture,
                          Execute,    ClearDepth, BeginScene, EndScene, ReadPixels};

const char* StateName(uint32_t state)
{
    return state < PLATGL_STATE_COUNT ? STATE_NAMES[state] : "?";
}

std::string Batch::Listing() const
{
    std::string s;
    for (const tD3DInstruction& in : instructions)
    {
        if (in.op == PLATGL_OP_STATE)
            s += std::string("state ") + StateName(in.a) + " " + std::to_string(in.b) + "\n";
        else
            s += "triangles " + std::to_string(in.a) + " " + std::to_string(in.b) + "\n";
    }
    return s;
}

// An instruction's a is a position in the index list and b a triangle count: a = 6, b = 2 reads
// indices 6 to 8, then 9 to 11. The list must hold at least a + 3 * b entries.
std::vector<std::vector<int>> Batch::Triangles() const
{
    std::vector<std::vector<int>> out;
    for (const tD3DInstruction& in : instructions)
        if (in.op == PLATGL_OP_TRIANGLES)
            for (uint32_t t = 0; t < in.b; ++t)
                out.push_back({indices[in.a + 3 * t], indices[in.a + 3 * t + 1], indices[in.a + 3 * t + 2]});
    return out;
}

// Keeps the device, the failure switches and nextHandle, so handles given out after a clear never
// repeat earlier ones.
void Log::Clear()
{
    batches.clear();
    stateOnly.clear();
    uploads.clear();
    releases.clear();
    clears.clear();
    scenesBegun = scenesEnded = 0;
}

tD3DDevice DefaultDevice()
{
    tD3DDevice d{};
    d.hardware = 1;
    d.perspective = 1;
    d.hasDepthBuffer = 1;
    d.colorKey = 1;
    d.alphaTextures = 1;
    d.canBlend = 1;
    d.colorModels = 2;
    d.renderDepths = 0x10;
    d.depthCompares = 0xFF;
    d.depthBitDepths = 0x2;
    std::strcpy(d.name, "recorder");
    return d;
}

int SetDisplayMode(int width, int height, int bits)
{
    if (!stdDisplay_started && !stdDisplay_Startup()) return 0;
    if (!stdDisplay_deviceOpen && !stdDisplay_OpenDevice(0)) return 0;
    for (int i = 0; i < stdDisplay_numModes; ++i)
    {
        const tVideoFormat& f = stdDisplay_modes[i].format;
        if (f.width == width && f.height == height && f.colorFormat.bitsPerPixel == bits)
            return stdDisplay_SetMode(i, nullptr, 0);
    }
    return 0;
}

void CloseDisplay()
{
    stdDisplay_CloseAll();
    stdDisplay_Shutdown();
}

Record3D::Record3D(int width, int height, const tD3DDevice& device, int32_t textureMemory)
{
    // This also resets failOpen and failUploads, so setting them before construction has no
    // effect.
    record = Log{};
    record.device = device;
    previous = std3D_SetDriver(&driver);
    std3D_SetTextureMemory(textureMemory);
    std3D_SetTextureLimits(1, 1, 256, 256);
    ok = SetDisplayMode(width, height, 16) && std3D_EnumerateDevices() && std3D_OpenDevice(0, 1);
    // Drops whatever opening the device logged, so a test starts with empty lists.
    record.Clear();
}

Record3D::~Record3D()
{
    std3D_CloseDevice();
    std3D_ReleaseDirect3D();
    std3D_SetDriver(previous);
    std3D_SetTextureMemory(0);
    CloseDisplay();
}
} // namespace record3D
