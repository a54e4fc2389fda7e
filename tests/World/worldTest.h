#pragma once
// Shared by the world tests: a started host whose file slots look inside a scratch game folder, the
// render library and the world modules started, counted allocations, and writers for the colormap and
// materials a world file names.

#include "support/countingAllocator.h"
#include "support/testFolder.h"
#include "support/testHost.h"

#include "vornMaterial.h"
#include "vornMode.h"
#include "vornModel.h"
#include "vornParticle.h"
#include "vornPuppet.h"
#include "vornSprite.h"
#include "vornTemplate.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsColormap.h"
#include "tsMaterial.h"
#include "tsRender.h"

#include "stdDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace worldTest
{
inline std::string root;
inline stdFile_t (*realOpen)(const char*, const char*);

// Names the engine builds are relative to the game folder; here that is the test's scratch folder.
inline stdFile_t FolderOpen(const char* name, const char* mode)
{
    if (!name || name[0] == '/') return realOpen(name, mode);
    return realOpen((root + "/" + name).c_str(), mode);
}

inline std::string Fixture(const std::string& name)
{
    const char* fixtures = std::getenv("OZ_FIXTURES");
    std::ifstream in(std::string(fixtures ? fixtures : "tests/fixtures") + "/world/" + name,
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the first line that starts with `start` (after its blanks) by `with`, which may hold
// several lines or none. An unmatched start leaves a marker that no world accepts, so a stale edit
// cannot pass silently.
inline std::string EditLine(const std::string& text, const std::string& start, const std::string& with)
{
    size_t pos = 0;
    while (pos < text.size())
    {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line.compare(first, start.size(), start) == 0)
        {
            const size_t after = end < text.size() ? end + 1 : end;
            return text.substr(0, pos) + (with.empty() ? "" : with + "\n") + text.substr(after);
        }
        pos = end + 1;
    }
    return "edit not applied: " + start;
}
// The copyright section every world file needs, for worlds written whole by a test.
inline std::string Notice()
{
    std::string text = "section: copyright\n";
    for (const char* line : vornWorld_copyrightNotice)
        text += std::string(line) + "\n";
    return text;
}
} // namespace worldTest

class WorldTest : public ::testing::Test
{
protected:
    WorldTest()
    {
        worldTest::root = folder.Path();
        worldTest::realOpen = host.table.fileOpen;
        host.table.fileOpen = worldTest::FolderOpen;
        tsRender_Startup(&host.table);
        vornMode_Clear();
        vornWorld_Startup();
        vornMaterial_Startup();
        vornModel_Startup();
        vornPuppet_Startup();
        vornSprite_Startup();
        vornParticle_Startup();
        vornThing_Startup();
        vornTemplate_Startup();
        vornWorld_SetEpisodeName("");
    }

    ~WorldTest() override
    {
        vornWorld_Shutdown();
        vornTemplate_Shutdown();
        vornThing_Shutdown();
        vornParticle_Shutdown();
        vornSprite_Shutdown();
        vornPuppet_Shutdown();
        vornModel_Shutdown();
        vornMaterial_Shutdown();
        vornWorld_SetProgressCallback(nullptr);
        vornMode_Clear();
        tsRender_Shutdown();
        host.table.fileOpen = worldTest::realOpen;
    }

    // The colormap and the two materials the fixture world names.
    void WriteAssets()
    {
        WriteColormap("misc/cmp/dflt.cmp");
        WriteMaterial("mat/floor.mat", true, false);
        WriteMaterial("mat/wall.mat", false, false);
    }

    void WriteColormap(const std::string& relative)
    {
        folder.Write(relative, "");
        tsColormap colormap{};
        ASSERT_EQ(1, tsColormap_MakeGreyRamp(&colormap));
        ASSERT_EQ(1, tsColormap_Write(folder.Path(relative).c_str(), &colormap));
        tsColormap_FreeEntry(&colormap);
    }

    // One cel: a 4x4 texture (colour-keyed when asked) or a flat colour.
    void WriteMaterial(const std::string& relative, bool textured, bool colorKey)
    {
        folder.Write(relative, "");
        tsMaterial material{};
        tsMaterialCel cel{};
        tsTexture texture{};
        material.format.bitsPerPixel = 8;
        material.celCount = 1;
        material.cels[0] = &cel;
        if (textured)
        {
            tVideoFormat format{};
            format.width = 4;
            format.height = 4;
            format.colorFormat = material.format;
            texture.mips[0] = stdDisplay_VBufferNew(&format, 0, 0, nullptr);
            ASSERT_NE(nullptr, texture.mips[0]);
            texture.mipCount = 1;
            texture.flags = colorKey ? TSTEXTURE_COLOR_KEY : 0;
            material.type = TSMATERIAL_TEXTURED;
            material.textures = &texture;
            material.textureCount = 1;
            cel.flags = TSMATERIALCEL_TEXTURED;
            cel.texture = &texture;
        }
        else
            cel.colour = 7;
        const int written = tsMaterial_Write(folder.Path(relative).c_str(), &material);
        if (texture.mips[0]) stdDisplay_VBufferFree(texture.mips[0]);
        ASSERT_EQ(1, written);
    }

    // A one-triangle model on one node, painted with the given material; its radius tells copies apart.
    void WriteModel(const std::string& relative, const std::string& material, float radius = 1.5f)
    {
        folder.Write(relative, "section: header\n3do 2.1\nsection: modelresource\nmaterials 1\n0: " + material +
                                   "\nsection: geometrydef\nradius " + std::to_string(radius) +
                                   "\ninsert offset 0 0 0\ngeosets 1\ngeoset 0\nmeshes 1\nmesh 0\nname body\n"
                                   "radius 1\ngeometrymode 3\nlightingmode 3\ntexturemode 0\nvertices 3\n"
                                   "0: 0 0 0 1\n1: 1 0 0 1\n2: 0 1 0 1\ntexture vertices 0\nvertex normals\n"
                                   "0: 0 0 1\n1: 0 0 1\n2: 0 0 1\nfaces 1\n0: 0 0x0 3 3 0 0.0 3 0,0 1,0 2,0\n"
                                   "face normals\n0: 0 0 1\nsection: hierarchydef\nhierarchy nodes 1\n"
                                   "0: 0x0 0x1 0 -1 -1 -1 0 0 0 0 0 0 0 0 0 0 root\n");
    }

    // A keyframe of `frames` frames driving node 0.
    void WriteKeyframe(const std::string& relative, int frames = 10)
    {
        folder.Write(relative, "section: header\nflags 0\ntype 0x1\nframes " + std::to_string(frames) +
                                   "\nfps 10.0\njoints 1\nsection: keyframe nodes\nnodes 1\nnode 0\n"
                                   "mesh name body\nentries 1\n 0: 0 0x0 0 0 0 0 0 0\n    0 0 0 0 0 0\n");
    }

    void WriteWorld(const std::string& name, const std::string& text) { folder.Write("ozl/" + name, text); }

    // A new world being loaded, as the sections before the one under test leave it: room for
    // `materials` materials, and the static world or the current one (deleting the one before).
    vornWorld* BeginLoading(uint32_t materials, bool isStatic)
    {
        vornWorld* world = vornWorld_New();
        if (materials > 0)
        {
            world->materials = static_cast<tsMaterial*>(vornWorld_AllocArray(materials, sizeof(tsMaterial)));
            world->materialScales =
                static_cast<tsVector2*>(vornWorld_AllocArray(materials, sizeof(tsVector2)));
            world->materialCapacity = materials;
        }
        if (isStatic)
        {
            world->flags = VORNWORLD_STATIC;
            vornWorld_static = world;
        }
        else
        {
            vornWorld_Delete(vornWorld_current);
            vornWorld_current = world;
        }
        vornWorld_loading = world;
        return world;
    }

    // Loads into a new current world, replacing the one before; the last is deleted by the world's
    // shutdown.
    vornWorld* LoadCurrent(const std::string& name, int* result)
    {
        vornWorld_Delete(vornWorld_current);
        vornWorld* world = vornWorld_New();
        vornWorld_current = world;
        *result = vornWorld_Load(world, name.c_str());
        return world;
    }

    TestHost host;
    CountingAllocator counting{&host.table}; // so a failed load can be seen to leak nothing
    TestFolder folder;
};
