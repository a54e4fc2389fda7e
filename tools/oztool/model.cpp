// oztool model: builds .3do models from a small description of boxes, wedges and pyramids joined
// into a node hierarchy, through the model module's own writer, and shows what its loader makes of a
// .3do file.
//
// A description is a text file of lines ('#' starts a comment):
//   material NAME [flat]       a material of the model's list; "flat" when it has no texture
//   insert X Y Z               the insert offset
//   part NAME [key=VALUE...]   one hierarchy node, in order; the first is the root
// Part keys: parent=NAME (a part named before; the root has none), shape=box|wedge|pyramid|none,
// size=W,D,H (x, y, z extent, centred on the node unless offset moves it), offset=X,Y,Z (moves the
// shape's vertices), at=X,Y,Z (position in the parent), rot=P,Y,R, pivot=X,Y,Z, material=NAME (one
// listed), type=HEX, flags=HEX, geometry=N, lighting=N, texture=N (the mesh's and faces' modes),
// light=F (baked vertex light), tile=T (texture units per face edge, 64 by default), double (faces
// drawn from behind too).
// Radii and normals are computed from the shapes.

#include "oztool.h"
#include "toolDescription.h"
#include "toolGameFolder.h"

#include "tsMaterial.h"
#include "tsModel3.h"
#include "tsRender.h"

#include "stdCore.h"
#include "stdString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr const char* MODEL_USAGE = "usage: oztool model make DESCRIPTION OUT.3do\n"
                                    "       oztool model dump [-path DIR] FILE.3do\n";
// Where the engine's material cache looks, under the game folder, and what it falls back to.
constexpr const char* MATERIAL_FALLBACK = "dflt.mat";

// One part line as parsed. A part with only a name becomes an untextured 1 x 1 x 1 box. Parent and
// material stay names here; ParsePart makes sure both can be found, and Build turns them into
// pointers.
struct tPartDesc
{
    std::string name, parent, shape = "box", material;
    // Size and offset shape the mesh's vertices only, while at, rot and pivot are copied to the
    // node and leave the vertices alone.
    tsVector3 size{1, 1, 1}, offset{}, at{}, rot{}, pivot{};
    uint32_t type = 0, flags = 0;
    int geometry = 4, lighting = 3, texture = 1;
    float light = 0.0f, tile = 64.0f;
    bool doubleSided = false;
};

struct tMaterialDesc
{
    std::string name;
    // Becomes the TSMATERIAL_TEXTURED bit in Build, which in turn decides whether faces get
    // texture coordinates.
    bool textured = true;
};

struct tModelDesc
{
    std::vector<tMaterialDesc> materials;
    std::vector<tPartDesc> parts;
    tsVector3 insert{};
};

// The extra %c catches text after the third number: "1,2,3" converts 3 items, "1,2,3x" converts 4
// and "1,2" only 2, so exactly 3 is right. On failure out keeps its old value.
bool ParseVector(const std::string& text, tsVector3* out)
{
    float v[3];
    char tail;
    if (std::sscanf(text.c_str(), "%f,%f,%f%c", &v[0], &v[1], &v[2], &tail) != 3) return false;
    *out = {v[0], v[1], v[2]};
    return true;
}

// Accepts the text only if all of it was used, so "12x" fails; empty or out-of-range text throws
// and fails too. Whole numbers pass through a 64-bit type, which lets a hex value such as FFFFFFFF
// reach a uint32_t. On trailing text out has already been written, so a caller must drop it when
// this returns false. The base does not apply to floating-point types.
template <typename T> bool ParseNumber(const std::string& text, T* out, int base = 10)
{
    try
    {
        size_t used = 0;
        if constexpr (std::is_floating_point_v<T>)
            *out = static_cast<T>(std::stof(text, &used));
        else
            *out = static_cast<T>(std::stoll(text, &used, base));
        return used == text.size();
    }
    catch (...)
    {
        return false;
    }
}

// Checks a part against those accepted so far. The caller appends it only afterwards, so a part
// can name neither itself nor a later part as parent, and the hierarchy cannot contain a loop.
int ParsePart(const char* path, int line, std::istringstream& words, const tModelDesc& desc, tPartDesc* part)
{
    if (!(words >> part->name)) return ozTool_DescError(path, line, "part needs a name");
    // Build finds nodes by name, so a second part of the same name would take over the first one's
    // children.
    for (const tPartDesc& other : desc.parts)
        if (other.name == part->name)
            return ozTool_DescError(path, line, "part '" + part->name + "' comes twice");
    std::string word;
    while (words >> word)
    {
        if (word == "double")
        {
            part->doubleSided = true;
            continue;
        }
        const size_t eq = word.find('=');
        if (eq == std::string::npos)
            return ozTool_DescError(path, line, "expected KEY=VALUE, not '" + word + "'");
        const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
        // Only a malformed value clears this; all keys then share the one error message after the
        // chain.
        bool ok = true;
        if (key == "parent")
            part->parent = value;
        else if (key == "shape")
            part->shape = value;
        else if (key == "material")
            part->material = value;
        else if (key == "size")
            ok = ParseVector(value, &part->size);
        else if (key == "offset")
            ok = ParseVector(value, &part->offset);
        else if (key == "at")
            ok = ParseVector(value, &part->at);
        else if (key == "rot")
            ok = ParseVector(value, &part->rot);
        else if (key == "pivot")
            ok = ParseVector(value, &part->pivot);
        else if (key == "type")
            ok = ParseNumber(value, &part->type, 16);
        else if (key == "flags")
            ok = ParseNumber(value, &part->flags, 16);
        else if (key == "geometry")
            ok = ParseNumber(value, &part->geometry);
        else if (key == "lighting")
            ok = ParseNumber(value, &part->lighting);
        else if (key == "texture")
            ok = ParseNumber(value, &part->texture);
        else if (key == "light")
            ok = ParseNumber(value, &part->light);
        else if (key == "tile")
            ok = ParseNumber(value, &part->tile);
        else
            return ozTool_DescError(path, line, "unknown part key '" + key + "'");
        if (!ok) return ozTool_DescError(path, line, "'" + word + "' has a malformed value");
    }
    // The checks wait until every key is read, since shape, size and parent may come in any order.
    if (part->shape != "box" && part->shape != "wedge" && part->shape != "pyramid" && part->shape != "none")
        return ozTool_DescError(path, line, "unknown shape '" + part->shape + "'");
    // Shape none makes no mesh, so its size does not matter.
    if (part->shape != "none" && (part->size.x <= 0 || part->size.y <= 0 || part->size.z <= 0))
        return ozTool_DescError(path, line, "a shape's size is above 0 in every direction");
    if (desc.parts.empty() && !part->parent.empty())
        return ozTool_DescError(path, line, "the first part is the root");
    // A part without a parent key fails here as well: its parent is the empty string, and no part
    // has an empty name.
    if (!desc.parts.empty())
    {
        bool found = false;
        for (const tPartDesc& other : desc.parts)
            found = found || other.name == part->parent;
        if (!found)
            return ozTool_DescError(path, line, "part '" + part->name + "' needs a parent named before it");
    }
    // The material line must stand above the part. Otherwise the lookup in Build would quietly
    // give a null material.
    if (!part->material.empty())
    {
        bool found = false;
        for (const tMaterialDesc& m : desc.materials)
            found = found || m.name == part->material;
        if (!found) return ozTool_DescError(path, line, "material '" + part->material + "' is not listed");
    }
    // The node's name field also needs room for the terminator, so a longer name would be cut.
    if (part->name.size() >= TSNODE_NAME_SIZE)
        return ozTool_DescError(path, line, "a part name has at most 63 characters");
    return 1;
}

int ReadDescription(const char* path, tModelDesc* desc)
{
    // Handles one line. A part or material is built in a local and appended only when it passes,
    // so desc holds no half-read entries.
    auto each = [&](int line, std::string word, std::istringstream& words)
    {
        if (word == "material")
        {
            tMaterialDesc m;
            std::string kind;
            if (!(words >> m.name)) return ozTool_DescError(path, line, "material needs a file name");
            // The second word is optional; when it is absent the material stays textured.
            if (words >> kind)
            {
                if (kind != "flat") return ozTool_DescError(path, line, "a material is textured or 'flat'");
                m.textured = false;
            }
            if (desc->materials.size() >= TSMODEL3_MAX_MATERIALS)
                return ozTool_DescError(path, line, "too many materials");
            desc->materials.push_back(m);
        }
        else if (word == "insert")
        {
            if (!(words >> desc->insert.x >> desc->insert.y >> desc->insert.z))
                return ozTool_DescError(path, line, "insert needs X Y Z");
        }
        else if (word == "part")
        {
            tPartDesc part;
            if (!ParsePart(path, line, words, *desc, &part)) return 0;
            if (desc->parts.size() >= TSMODEL3_MAX_NODES)
                return ozTool_DescError(path, line, "too many parts");
            desc->parts.push_back(part);
        }
        else
            return ozTool_DescError(path, line, "unknown line '" + word + "'");
        return 1;
    };
    if (!ozTool_ReadDescription(path, each)) return 0;
    // Build makes the first part the root, so an empty list has no hierarchy to write.
    if (desc->parts.empty())
    {
        std::fprintf(stderr, "oztool: %s: a model needs at least one part\n", path);
        return 0;
    }
    return 1;
}

// The corners and faces of a shape, faces wound counter-clockwise seen from outside.
struct tShape
{
    // Each corner is stored once, and the faces that meet there share it by index.
    std::vector<tsVector3> corners;
    std::vector<std::vector<int32_t>> faces;
};

tShape MakeShape(const tPartDesc& part)
{
    // Half extents, so that the shape is centred: size=2,4,6 runs from -1 to 1, -2 to 2 and -3 to
    // 3.
    const float x = part.size.x / 2, y = part.size.y / 2, z = part.size.z / 2;
    tShape s;
    // Every shape starts with this base, counter-clockwise seen from above. The bottom face lists
    // it as 0, 3, 2, 1 because it is seen from below.
    s.corners = {{-x, -y, -z}, {x, -y, -z}, {x, y, -z}, {-x, y, -z}};
    if (part.shape == "box")
    {
        s.corners.insert(s.corners.end(), {{-x, -y, z}, {x, -y, z}, {x, y, z}, {-x, y, z}});
        // Corner k + 4 lies above corner k. The side {0, 1, 5, 4} goes along the front bottom
        // edge, up, and back along the top, which makes it face outward.
        s.faces = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {3, 0, 4, 7}};
    }
    else if (part.shape == "wedge") // the top slopes from the front bottom edge up to the back
    {
        s.corners.insert(s.corners.end(), {{-x, y, z}, {x, y, z}});
        // Corners 4 and 5 lie above 3 and 2 at the back. The faces are the bottom, the back, the
        // slope and two triangular sides.
        s.faces = {{0, 3, 2, 1}, {2, 3, 4, 5}, {0, 1, 5, 4}, {1, 2, 5}, {3, 0, 4}};
    }
    else // pyramid
    {
        s.corners.push_back({0, 0, z});
        s.faces = {{0, 3, 2, 1}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
    }
    // Runs last, so the offset moves the finished shape away from the node's origin without
    // changing its form.
    for (tsVector3& c : s.corners)
        tsVector_Add3Acc(&c, &part.offset);
    return s;
}

// Never asks for zero elements, so a null result means that memory ran out and not that a list was
// empty. A model without materials still passes Build's null check. The block is filled with
// default values, which leaves pointers null and counts at 0.
template <typename T> T* Alloc(size_t count)
{
    auto* block = static_cast<T*>(tsRender_Alloc(sizeof(T) * (count ? count : 1)));
    if (block) std::fill_n(block, count ? count : 1, T{});
    return block;
}

// Fills one cleared mesh slot and returns 0 if an allocation fails. What was attached by then
// stays in the mesh, for Make to free with the whole model.
int BuildMesh(const tPartDesc& part, int32_t index, tsMaterial* material, tsMesh* mesh)
{
    const tShape shape = MakeShape(part);
    stdString_SafeCopy(mesh->name, part.name.c_str(), sizeof mesh->name);
    mesh->meshIndex = index;
    mesh->geometryMode = part.geometry;
    mesh->lightingMode = part.lighting;
    mesh->textureMode = part.texture;
    const auto n = static_cast<int32_t>(shape.corners.size());
    mesh->vertices = Alloc<tsVector3>(shape.corners.size());
    mesh->vertexIntensities = Alloc<float>(shape.corners.size());
    mesh->vertexLights = Alloc<float>(shape.corners.size());
    mesh->vertexNormals = Alloc<tsVector3>(shape.corners.size());
    // The material is null for a part that names none; such a part and one with a flat material
    // are built the same way, without texture coordinates.
    const bool textured = material && (material->type & TSMATERIAL_TEXTURED);
    // A quad's corners take the texture's corners; a triangle's the first three.
    const float t = part.tile;
    mesh->texVertices = Alloc<tsVector2>(4);
    mesh->faces = Alloc<tsFace>(shape.faces.size());
    if (!mesh->vertices || !mesh->vertexIntensities || !mesh->vertexLights || !mesh->vertexNormals ||
        !mesh->texVertices || !mesh->faces)
        return 0;
    // The count is raised only after all the arrays are known to exist.
    mesh->vertexCount = n;
    for (int32_t i = 0; i < n; ++i)
    {
        mesh->vertices[i] = shape.corners[static_cast<size_t>(i)];
        mesh->vertexIntensities[i] = part.light;
    }
    // Without a texture the count stays 0, although the array exists. With the default tile the
    // four entries are (0, 0), (64, 0), (64, 64) and (0, 64).
    if (textured)
    {
        mesh->texVertexCount = 4;
        mesh->texVertices[0] = {0, 0};
        mesh->texVertices[1] = {t, 0};
        mesh->texVertices[2] = {t, t};
        mesh->texVertices[3] = {0, t};
    }
    mesh->faceCount = static_cast<int32_t>(shape.faces.size());
    for (int32_t f = 0; f < mesh->faceCount; ++f)
    {
        tsFace& face = mesh->faces[f];
        tsFace_Init(&face);
        const std::vector<int32_t>& corners = shape.faces[static_cast<size_t>(f)];
        face.number = f;
        face.type = part.doubleSided ? TSFACE_DOUBLE_SIDED : 0;
        // A face without texture coordinates must not ask for a textured mode, so its mode is
        // capped at solid. The mesh keeps the mode of the description.
        face.geometryMode = textured ? part.geometry : std::min(part.geometry, TS_GEOMETRY_SOLID);
        face.lightingMode = part.lighting;
        face.textureMode = part.texture;
        face.material = material;
        face.vertexCount = static_cast<int32_t>(corners.size());
        face.vertexIndices = Alloc<int32_t>(corners.size());
        if (!face.vertexIndices) return 0;
        if (textured)
        {
            face.texVertexIndices = Alloc<int32_t>(corners.size());
            if (!face.texVertexIndices) return 0;
        }
        for (int32_t k = 0; k < face.vertexCount; ++k)
        {
            face.vertexIndices[k] = corners[static_cast<size_t>(k)];
            // No shape has a face with more than four corners, so k stays within the four texture
            // vertices.
            if (textured) face.texVertexIndices[k] = k;
        }
    }
    return 1;
}

// Turns a checked description into a linked model. The materials belong to mats, and the model
// only points to them, so mats must stay alive until the model is written and freed. Returns 0
// when memory runs out.
int Build(const tModelDesc& desc, const char* out, tsModel3* model, std::vector<std::unique_ptr<tsMaterial>>* mats)
{
    tsModel3_Init(model);
    // Only the last part of the path is kept: out/crate.3do names the model crate.3do.
    stdString_SafeCopy(model->name, fs::path(out).filename().string().c_str(), sizeof model->name);
    model->insertOffset = desc.insert;
    std::map<std::string, tsMaterial*> byName;
    model->materials = Alloc<tsMaterial*>(desc.materials.size());
    if (!model->materials) return 0;
    for (const tMaterialDesc& d : desc.materials)
    {
        // Carries just a name and a type. No .mat file is read here, so the description's flat
        // mark alone tells BuildMesh whether there is a texture.
        auto m = std::make_unique<tsMaterial>();
        stdString_SafeCopy(m->name, d.name.c_str(), sizeof m->name);
        m->type = d.textured ? TSMATERIAL_TEXTURED : 0;
        // If a name is listed twice, both entries stay in the model's list and parts use the later
        // one.
        byName[d.name] = m.get();
        model->materials[model->materialCount++] = m.get();
        // Comes last, because the move leaves m empty and the lines above still need its pointer.
        mats->push_back(std::move(m));
    }

    const size_t parts = desc.parts.size();
    // Counted ahead because all meshes share one array that is allocated once.
    int32_t meshes = 0;
    for (const tPartDesc& p : desc.parts)
        meshes += p.shape != "none";
    model->geosetCount = 1;
    model->geosets[0].meshes = Alloc<tsMesh>(static_cast<size_t>(meshes));
    // Nodes point at each other inside this array, so it must not move once linking starts.
    model->nodes = Alloc<tsHierarchyNode>(parts);
    if (!model->geosets[0].meshes || !model->nodes) return 0;
    model->nodeCount = static_cast<int32_t>(parts);

    std::map<std::string, int32_t> nodeOf;
    for (size_t i = 0; i < parts; ++i)
    {
        const tPartDesc& p = desc.parts[i];
        tsHierarchyNode& node = model->nodes[i];
        stdString_SafeCopy(node.name, p.name.c_str(), sizeof node.name);
        node.index = static_cast<int32_t>(i);
        node.flags = p.flags;
        node.type = p.type;
        node.pos = p.at;
        node.rot = p.rot;
        node.pivot = p.pivot;
        // 0 is a valid mesh number, so -1 marks a node without one.
        node.mesh = -1;
        nodeOf[p.name] = node.index;
        if (p.shape != "none")
        {
            // Takes the next free slot: the shapes box, none, wedge get meshes 0, -1 and 1. The
            // count rises before the mesh is built, so after a failure it also covers the
            // half-built one.
            node.mesh = model->geosets[0].meshCount++;
            tsMaterial* material = p.material.empty() ? nullptr : byName[p.material];
            if (!BuildMesh(p, node.mesh, material, &model->geosets[0].meshes[node.mesh])) return 0;
        }
        if (i == 0) continue;
        // ParsePart ensured that the parent came earlier, so its name is already in the map. An
        // unknown name would be added with index 0 and hang the part on the root.
        tsHierarchyNode* parent = &model->nodes[nodeOf[p.parent]];
        node.parent = parent;
        // Children keep the order of the description.
        tsHierarchyNode** link = &parent->child;
        while (*link)
            link = &(*link)->sibling;
        *link = &node;
        ++parent->childCount;
    }
    // Needs finished meshes and links, so it follows the loop.
    tsModel3_CalcDerived(model);
    return 1;
}

// Returns 0 on success, the reverse of the helpers it calls, since its result becomes the tool's
// result.
int Make(const char* descriptionPath, const char* out)
{
    tModelDesc desc;
    if (!ReadDescription(descriptionPath, &desc)) return 1;
    tsModel3 model;
    // Declared here and not inside Build because the writer still reads the materials through the
    // model.
    std::vector<std::unique_ptr<tsMaterial>> materials;
    int result = 0;
    if (!Build(desc, out, &model, &materials))
    {
        std::fprintf(stderr, "oztool: out of memory building '%s'\n", out);
        result = 1;
    }
    else if (!tsModel3_Write(out, &model, fs::path(descriptionPath).filename().string().c_str()))
    {
        std::fprintf(stderr, "oztool: cannot write '%s'\n", out);
        result = 1;
    }
    // Runs on every path after Build, whose first step initialises the model, so even an early
    // failure leaves something valid to free.
    tsModel3_FreeEntry(&model);
    return result;
}

void PrintVector(const char* label, const tsVector3& v)
{
    std::printf(" %s %.4f %.4f %.4f", label, v.x, v.y, v.z);
}

// The links are pointers into m.nodes, so subtracting the start of the array gives the number; a
// missing link prints as -1.
int NodeIndex(const tsModel3& m, const tsHierarchyNode* node)
{
    return node ? static_cast<int>(node - m.nodes) : -1;
}

void Print(const tsModel3& m)
{
    // The totals need a pass of their own, because they are printed before the details of each
    // mesh.
    int meshes = 0, vertices = 0, texVertices = 0, faces = 0;
    for (int g = 0; g < m.geosetCount; ++g)
        for (int j = 0; j < m.geosets[g].meshCount; ++j)
        {
            const tsMesh& mesh = m.geosets[g].meshes[j];
            ++meshes;
            vertices += mesh.vertexCount;
            texVertices += mesh.texVertexCount;
            faces += mesh.faceCount;
        }
    std::printf("materials: %d\ngeosets: %d\nmeshes: %d\nvertices: %d\ntexture vertices: %d\nfaces: %d\nnodes: %d\n",
                m.materialCount, m.geosetCount, meshes, vertices, texVertices, faces, m.nodeCount);
    std::printf("radius: %.4f\n", m.radius);
    std::printf("insert offset: %.4f %.4f %.4f\n", m.insertOffset.x, m.insertOffset.y, m.insertOffset.z);
    for (int i = 0; i < m.materialCount; ++i)
        std::printf("material %d: %s%s\n", i, m.materials[i]->name,
                    m.materials[i]->type & TSMATERIAL_TEXTURED ? " textured" : "");
    for (int g = 0; g < m.geosetCount; ++g)
        for (int j = 0; j < m.geosets[g].meshCount; ++j)
        {
            const tsMesh& mesh = m.geosets[g].meshes[j];
            std::printf("geoset %d mesh %d '%s': vertices %d texture vertices %d faces %d radius %.4f modes %d %d %d\n", g,
                        j, mesh.name, mesh.vertexCount, mesh.texVertexCount, mesh.faceCount, mesh.radius,
                        mesh.geometryMode, mesh.lightingMode, mesh.textureMode);
        }
    for (int i = 0; i < m.nodeCount; ++i)
    {
        // The links print as node numbers, so the output can be compared with the order of the
        // parts in a description.
        const tsHierarchyNode& n = m.nodes[i];
        std::printf("node %d '%s': parent %d child %d sibling %d children %d mesh %d flags 0x%x type 0x%x", i, n.name,
                    NodeIndex(m, n.parent), NodeIndex(m, n.child), NodeIndex(m, n.sibling), n.childCount, n.mesh,
                    n.flags, n.type);
        PrintVector("pos", n.pos);
        PrintVector("rot", n.rot);
        PrintVector("pivot", n.pivot);
        std::printf("\n");
    }
}

int Dump(int argc, char** argv)
{
    std::string file;
    const int entered = ozTool_EnterGameFolder(argc, argv, &file);
    if (entered == OZTOOL_USAGE) std::fputs(MODEL_USAGE, stderr);
    // Any result but 0 ends the dump; the usage text is added only when the arguments were wrong.
    if (entered != 0) return 1;
    // The game's materials are started before the model is loaded and stopped only after it is
    // freed, since Print reads names and types through the model's material pointers.
    ozTool_StartGameMaterials(MATERIAL_FALLBACK);
    tsModel3 model;
    const int loaded = tsModel3_LoadEntry(file.c_str(), &model);
    if (loaded) Print(model);
    // Also runs after a failed load; the saved result then decides what is returned.
    tsModel3_FreeEntry(&model);
    ozTool_StopGameMaterials();
    return loaded ? 0 : 1;
}
} // namespace

int ozTool_ModelMain(int argc, char** argv)
{
    int result = 1;
    // Must come before Make, which allocates through tsRender_Alloc; the matching shutdown follows
    // once the model is freed.
    tsRender_Startup(stdCore_host);
    if (argc == 3 && std::strcmp(argv[0], "make") == 0)
        result = Make(argv[1], argv[2]);
    else if (argc >= 1 && std::strcmp(argv[0], "dump") == 0)
        result = Dump(argc - 1, argv + 1);
    else
        std::fputs(MODEL_USAGE, stderr);
    tsRender_Shutdown();
    return result;
}
