#pragma once
// Shared by the world-render tests: a started host whose file slots look inside a scratch game folder,
// the render library, the world modules, the render driver and the cameras started, box worlds and their
// colormap and material made by oztool, an 8-bit canvas with a depth buffer, and one frame drawn from a
// point through the held camera, as the engine's frame entry draws it.

#include "support/memoryBuffer.h"
#include "support/testFolder.h"
#include "support/testHost.h"
#include "tools/oztool/runTool.h"

#include "vornCamera.h"
#include "vornRender.h"

#include "vornMaterial.h"
#include "vornMode.h"
#include "vornSector.h"
#include "vornSurface.h"
#include "vornTemplate.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsCanvas.h"
#include "tsRender.h"
#include "tsSpanBuffer.h"

#include "stdDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace renderKit
{
inline std::string root;
inline stdFile_t (*realOpen)(const char*, const char*);

inline stdFile_t FolderOpen(const char* name, const char* mode)
{
    if (!name || name[0] == '/') return realOpen(name, mode);
    return realOpen((root + "/" + name).c_str(), mode);
}

// A memory canvas of its own: 8-bit colour and, when asked, a 16-bit depth buffer.
struct Canvas
{
    Canvas(int w, int h, bool withDepth) : width(w), height(h), colour(w * h), depth(w * h)
    {
        memoryBuffer::Wrap(&colourBuffer, colour.data(), w, h, w, 8);
        memoryBuffer::Wrap(&depthBuffer, reinterpret_cast<uint8_t*>(depth.data()), w, h, 2 * w, 16);
        tsCanvas_Init(&canvas, withDepth ? TSCANVAS_DEPTH_BUFFER : 0, &colourBuffer, withDepth ? &depthBuffer : nullptr,
                      0, 0, 0, 0, TSCANVAS_DEPTH_SHIFT);
    }
    void Clear(uint8_t value)
    {
        std::fill(colour.begin(), colour.end(), value);
        // Depth the span buffer noted but has not written yet is cleared with the rest.
        tsSpanBuffer_ClearNotedDepth(&canvas, 0, 0, width - 1, height - 1);
        std::fill(depth.begin(), depth.end(), uint16_t{0});
    }
    // The depth buffer as a reader finds it: with the depth the span buffer noted written.
    const std::vector<uint16_t>& Depth()
    {
        tsSpanBuffer_WriteNotedDepth(&canvas);
        return depth;
    }
    int Count(uint8_t value) const { return static_cast<int>(std::count(colour.begin(), colour.end(), value)); }

    int width, height;
    std::vector<uint8_t> colour;
    std::vector<uint16_t> depth;
    tVBuffer colourBuffer{}, depthBuffer{};
    tsCanvas canvas{};
};

// The sector whose surfaces all face the point.
inline vornSector* SectorAt(vornWorld* world, const tsVector3& p)
{
    for (uint32_t s = 0; s < world->sectorCount; ++s)
    {
        vornSector* sector = &world->sectors[s];
        bool inside = true;
        for (uint32_t i = 0; inside && i < sector->surfaceCount; ++i)
        {
            const tsFace& face = sector->firstSurface[i].face;
            const tsVector3& v = world->vertices[face.vertexIndices[0]];
            inside = (p.x - v.x) * face.normal.x + (p.y - v.y) * face.normal.y + (p.z - v.z) * face.normal.z >= 0.0f;
        }
        if (inside) return sector;
    }
    return nullptr;
}

// "" when the image equals the golden one <name>.pgm under $OZ_FIXTURES/Engine/golden; with
// OZ_UPDATE_GOLDEN=1 it is written there instead.
inline std::string CompareGolden(const std::string& name, const std::vector<uint8_t>& image, int w, int h)
{
    const char* fixtures = std::getenv("OZ_FIXTURES");
    if (!fixtures) return "OZ_FIXTURES is not set";
    const std::string path = std::string(fixtures) + "/Engine/golden/" + name + ".pgm";
    const std::string header = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    const char* update = std::getenv("OZ_UPDATE_GOLDEN");
    if (update && std::strcmp(update, "1") == 0)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream out(path, std::ios::binary);
        out << header;
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        return out ? "" : "cannot write " + path;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return "no golden image " + path + " (run with OZ_UPDATE_GOLDEN=1 to make it)";
    const std::string contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (contents.compare(0, header.size(), header) != 0) return "golden image " + name + " has another size";
    if (contents.size() != header.size() + image.size()) return "golden image " + name + " is cut short";
    int differ = 0, first = -1;
    for (size_t i = 0; i < image.size(); ++i)
        if (static_cast<uint8_t>(contents[header.size() + i]) != image[i])
        {
            if (first < 0) first = static_cast<int>(i);
            ++differ;
        }
    if (!differ) return "";
    return "golden image " + name + ": " + std::to_string(differ) + " pixels differ, the first at (" +
           std::to_string(first % w) + ", " + std::to_string(first / w) + ")";
}
} // namespace renderKit

class RenderTest : public ::testing::Test
{
protected:
    RenderTest()
    {
        renderKit::root = folder.Path();
        renderKit::realOpen = host.table.fileOpen;
        host.table.fileOpen = renderKit::FolderOpen;
        tsRender_Startup(&host.table);
        vornMode_Clear();
        vornWorld_Startup();
        vornMaterial_Startup();
        vornThing_Startup();
        vornTemplate_Startup();
        vornWorld_SetEpisodeName("");
        vornRender_Startup();
        vornCamera_Startup();
        tsRender_Open(0);
    }

    ~RenderTest() override
    {
        vornRender_SetHooks(nullptr);
        vornRender_SetDrawThingHook(nullptr);
        vornCamera_SetTrace(nullptr);
        vornCamera_Shutdown();
        vornRender_Shutdown();
        vornWorld_Shutdown();
        vornTemplate_Shutdown();
        vornThing_Shutdown();
        vornMaterial_Shutdown();
        vornMode_Clear();
        tsRender_Close();
        tsRender_Shutdown();
        host.table.fileOpen = renderKit::realOpen;
    }

    void Tool(const std::vector<std::string>& args)
    {
        const ToolRun run = RunTool(folder.Path(), args);
        ASSERT_EQ(0, run.exitCode) << run.err;
    }

    // The builtin colormap, a checker material and a colour-keyed one.
    void WriteAssets()
    {
        folder.Write("misc/cmp/.keep", "");
        folder.Write("mat/.keep", "");
        Tool({"cmp", "make", "--builtin", "misc/cmp/dflt.cmp"});
        folder.Write("wall.txt", "texture checker 16 16 mips=2 a=40 b=200 size=4\ncel texture 0\n");
        Tool({"mat", "make", "wall.txt", "mat/wall.mat"});
    }

    // A box world of the arguments after "world box", with the checker material, loaded as the current
    // world and opened for drawing into the canvas.
    vornWorld* Box(std::vector<std::string> args, renderKit::Canvas* canvas)
    {
        WriteAssets();
        folder.Write("ozl/.keep", "");
        std::vector<std::string> command{"world", "box", "--material", "wall.mat", "--texels", "16"};
        command.insert(command.end(), args.begin(), args.end());
        command.push_back("ozl/box.ozl");
        Tool(command);
        vornWorld* world = vornWorld_New();
        vornWorld_current = world;
        EXPECT_EQ(1, vornWorld_Load(world, "box.ozl"));
        vornRender_Open();
        vornCamera_Close();
        vornCamera_Open(&canvas->canvas, 1.0f);
        return world;
    }

    // One frame from the point through the held camera: the visibility frame advances, the camera is
    // placed and applied, and the world drawn.
    void Shot(const tsVector3& at, float yaw, float pitch, float roll = 0.0f)
    {
        vornCameraRec* held = vornCamera_GetSlot(2);
        const tsVector3 angles{pitch, yaw, roll};
        tsMatrix_BuildFromAnglesAndPos34(&held->matrix, &angles, &at);
        held->eyeSector = renderKit::SectorAt(vornWorld_current, at);
        ASSERT_NE(nullptr, held->eyeSector);
        ASSERT_EQ(1, vornCamera_SetCurrent(held));
        vornRender_NextVisFrame();
        vornCamera_Update(held);
        vornCamera_ApplyCurrent();
    }

    TestHost host;
    TestFolder folder;
};
