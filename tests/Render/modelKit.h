#pragma once
// Models built in memory for the drawing tests and the benchmark: boxes whose faces wind so that
// their normals point outwards, hung on a chain or a tree of hierarchy nodes.

#include "tsFace.h"
#include "tsModel3.h"
#include "tsRender.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <vector>

namespace modelKit
{
// Face order of every box: front (-y), back (+y), right (+x), left (-x), top (+z), bottom (-z).
enum Side
{
    FRONT,
    BACK,
    RIGHT,
    LEFT,
    TOP,
    BOTTOM,
    SIDES
};

// Corner i of a box is (x > 0, y > 0, z > 0) in bits 0, 1 and 2.
constexpr std::array<std::array<int32_t, 4>, SIDES> BOX_FACES = {{
    {0, 1, 5, 4}, // front
    {3, 2, 6, 7}, // back
    {1, 3, 7, 5}, // right
    {2, 0, 4, 6}, // left
    {4, 5, 7, 6}, // top
    {0, 2, 3, 1}, // bottom
}};
constexpr std::array<tsVector3, SIDES> BOX_NORMALS = {{
    {0, -1, 0}, {0, 1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}}};

struct Modes
{
    int32_t geometry = TS_GEOMETRY_TEXTURE;
    int32_t lighting = TS_LIGHTING_GOURAUD;
    int32_t texture = TS_TEXTURE_PERSPECTIVE;
};

// One box mesh: its arrays live as long as the record.
struct Box
{
    std::vector<tsVector3> vertices, normals;
    std::vector<tsVector2> texVertices{{0, 0}, {63, 0}, {63, 63}, {0, 63}};
    std::vector<float> intensities, lights;
    std::array<std::array<int32_t, 4>, SIDES> indices = BOX_FACES;
    std::array<std::array<int32_t, 4>, SIDES> texIndices{};
    std::vector<tsFace> faces;
    tsMesh mesh{};

    // A box of half sizes h around centre c, each side painted with its own material (or all with
    // materials[0] when one is given).
    Box(tsVector3 c, tsVector3 h, const std::vector<tsMaterial*>& materials, Modes modes = {}, float baked = 0.0f)
        : faces(SIDES)
    {
        for (int i = 0; i < 8; ++i)
        {
            const float sx = (i & 1) ? 1.0f : -1.0f, sy = (i & 2) ? 1.0f : -1.0f, sz = (i & 4) ? 1.0f : -1.0f;
            vertices.push_back({c.x + sx * h.x, c.y + sy * h.y, c.z + sz * h.z});
            const float k = 1.0f / std::sqrt(3.0f);
            normals.push_back({sx * k, sy * k, sz * k});
        }
        intensities.assign(8, baked);
        lights.assign(8, 0.0f);
        for (int s = 0; s < SIDES; ++s)
        {
            texIndices[s] = {0, 1, 2, 3};
            tsFace& f = faces[s];
            tsFace_Init(&f);
            f.number = s;
            f.geometryMode = modes.geometry;
            f.lightingMode = modes.lighting;
            f.textureMode = modes.texture;
            f.vertexCount = 4;
            f.vertexIndices = indices[s].data();
            f.texVertexIndices = texIndices[s].data();
            f.material = materials.empty() ? nullptr : materials[materials.size() == 1 ? 0 : s];
            f.normal = BOX_NORMALS[s];
        }
        mesh.geometryMode = modes.geometry;
        mesh.lightingMode = modes.lighting;
        mesh.textureMode = modes.texture;
        mesh.vertices = vertices.data();
        mesh.texVertices = texVertices.data();
        mesh.vertexIntensities = intensities.data();
        mesh.vertexLights = lights.data();
        mesh.faces = faces.data();
        mesh.vertexNormals = normals.data();
        mesh.vertexCount = 8;
        mesh.texVertexCount = 4;
        mesh.faceCount = SIDES;
        float r = 0.0f;
        for (const tsVector3& v : vertices)
            r = std::max(r, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
        mesh.radius = r;
    }
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;
};

// A model of up to four geosets of meshes and a hierarchy. AddNode names the mesh (by index into every
// geoset) and the parent; Finish links the tree and places the arrays.
struct Model
{
    tsModel3 record{};
    std::deque<Box> boxes;
    std::array<std::vector<tsMesh>, TSMODEL3_MAX_GEOSETS> geosets;
    std::vector<tsHierarchyNode> nodes;
    std::vector<int> parents;

    // A box mesh appended to a geoset; its index in that geoset.
    int AddMesh(int geoset, tsVector3 c, tsVector3 h, const std::vector<tsMaterial*>& materials, Modes modes = {},
                float baked = 0.0f)
    {
        boxes.emplace_back(c, h, materials, modes, baked);
        boxes.back().mesh.meshIndex = static_cast<int32_t>(geosets[geoset].size());
        geosets[geoset].push_back(boxes.back().mesh);
        return boxes.back().mesh.meshIndex;
    }
    int AddNode(int mesh, int parent, tsVector3 pos = {}, tsVector3 rot = {})
    {
        tsHierarchyNode n{};
        std::snprintf(n.name, sizeof n.name, "node%zu", nodes.size());
        n.mesh = mesh;
        n.pos = pos;
        n.rot = rot;
        nodes.push_back(n);
        parents.push_back(parent);
        return static_cast<int>(nodes.size()) - 1;
    }
    tsModel3* Finish(float radius)
    {
        record.geosetCount = 0;
        for (int g = 0; g < TSMODEL3_MAX_GEOSETS; ++g)
            if (!geosets[g].empty())
            {
                record.geosets[g].meshCount = static_cast<int32_t>(geosets[g].size());
                record.geosets[g].meshes = geosets[g].data();
                record.geosetCount = g + 1;
            }
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            nodes[i].index = static_cast<int32_t>(i);
            if (parents[i] < 0) continue;
            tsHierarchyNode& parent = nodes[static_cast<size_t>(parents[i])];
            nodes[i].parent = &parent;
            // Appended as the last child.
            tsHierarchyNode** link = &parent.child;
            while (*link)
                link = &(*link)->sibling;
            *link = &nodes[i];
            ++parent.childCount;
        }
        record.nodes = nodes.data();
        record.nodeCount = static_cast<int32_t>(nodes.size());
        record.radius = radius;
        return &record;
    }
};
} // namespace modelKit
