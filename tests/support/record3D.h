#pragma once
// A recording 3-D device for tests: a table of functions for std3D_SetDriver that keeps every batch,
// texture upload, release, depth clear and scene call instead of drawing, with a device record a
// test can shape (blending, alpha textures, square textures, vertex limit, depth comparisons).
//
// Record3D installs it, sets a 16-bit display mode of the given size and opens the device over it;
// its destructor closes everything and puts the built-in device back.

#include "std3D.h"

#include <cstdint>
#include <string>
#include <vector>

namespace record3D
{
struct Batch
{
    std::vector<tD3DVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<tD3DInstruction> instructions;

    // The instructions as text, one per line: "state NAME value" or "triangles first count".
    std::string Listing() const;
    // Triangles in the order drawn, as vertex index triples.
    std::vector<std::vector<int>> Triangles() const;
};

struct Upload
{
    int width, height, format;
    uint32_t handle;
    std::vector<uint16_t> texels;
};

struct Log
{
    tD3DDevice device{};       // what the device reports when listed
    bool failOpen = false;     // the device cannot be opened
    bool failUploads = false;  // every texture upload fails
    std::vector<Batch> batches; // every execute with vertices or triangles
    std::vector<Batch> stateOnly; // executes without triangles (full render states)
    std::vector<Upload> uploads;
    std::vector<uint32_t> releases;
    std::vector<std::string> clears; // "x y w h value"
    int scenesBegun = 0, scenesEnded = 0;
    uint32_t nextHandle = 1;

    void Clear();
};

extern Log record;
extern const tStd3DDriver driver;

const char* StateName(uint32_t state);

// The device record of a plain hardware device that blends, keys through alpha and compares by
// greater, with 512 vertices a batch.
tD3DDevice DefaultDevice();

class Record3D
{
public:
    // Opens the recording device over a width x height 16-bit mode. Check Ok() before use.
    explicit Record3D(int width = 320, int height = 240, const tD3DDevice& device = DefaultDevice(),
                      int32_t textureMemory = STD3D_DEFAULT_TEXTURE_MEMORY);
    ~Record3D();
    Record3D(const Record3D&) = delete;
    Record3D& operator=(const Record3D&) = delete;
    bool Ok() const { return ok; }

private:
    bool ok = false;
    const tStd3DDriver* previous;
};

// Sets a width x height display mode of the given depth on the windowed device, starting the display
// when needed. 0 when there is no such mode.
int SetDisplayMode(int width, int height, int bits);
void CloseDisplay();
} // namespace record3D
