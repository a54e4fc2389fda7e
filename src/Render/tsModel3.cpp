/*
 * Reads hierarchical models from text files, writes them back, derives radii and normals, and
 * draws them. Loading runs from tsModel3_Load through tsModel3_LoadEntry to a reader that works
 * strictly down the file; when it stops early, the partly filled record still has to go through
 * the free functions. Drawing runs from tsModel3_DrawThing through nodes and meshes to faces,
 * which end as polygons submitted to tsCache. Those steps share one file-wide draw record, so only
 * one thing can be drawn at a time, and the node, mesh and face calls do nothing useful outside
 * tsModel3_DrawThing.
 */
#include "tsModel3.h"

#include "tsCache.h"
#include "tsCamera.h"
#include "tsClip.h"
#include "tsColormap.h"
#include "tsDraw3D.h"
#include "tsLight.h"
#include "tsMaterial.h"
#include "tsMath.h"
#include "tsPuppet.h"
#include "tsRender.h"
#include "tsThing.h"
#include "tsTextLine.h"

#include "stdConffile.h"
#include "stdCore.h"
#include "stdString.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Counts the things that tsModel3_DrawThing carried to its end since the last tsModel3_NewFrame.
uint32_t thingsDrawn;
// While a load hook is set it replaces the built-in loading entirely, and a free hook likewise
// replaces the built-in release. Null means the built-in path.
tsModel3LoadHook loadHook;
tsModel3FreeHook freeHook;

constexpr const char* TSMODEL3_UNKNOWN = "UNKNOWN";
constexpr int TSMODEL3_NODE_FIELDS = 17; // after the number: flags to pivot z, then the name
// Added as a share of the measured radius: a farthest vertex at 2.0 gives a radius of 2.2.
constexpr float TSMODEL3_RADIUS_MARGIN = 0.1f;

// At least one element is allocated even for a count of 0, so a null result means lack of memory
// and never an empty list. A mesh with no texture vertices, for example, still gets a non-null
// array.
template <typename T> T* AllocZeroed(int32_t count)
{
    auto* block = static_cast<T*>(tsRender_Alloc(sizeof(T) * static_cast<size_t>(std::max(count, 1))));
    if (block) std::fill_n(block, std::max(count, 1), T{});
    return block;
}

// One .3do file being read: every line must come and match, and the first that does not refuses
// the whole model.
class tModelReader : public tsTextLine
{
public:
    // The reader borrows the model: it fills the record but never frees it, not even after a
    // refusal.
    tModelReader(const char* path, tsModel3* model) : tsTextLine(path, "Model"), model(model) {}

    int Read()
    {
        // The order is that of the file and also one of need: faces look up materials by number,
        // and nodes are checked against the mesh counts of the geosets. The || chain stops at the
        // first stage that fails.
        if (!Header() || !Materials() || !Geometry() || !Hierarchy()) return 0;
        return 1;
    }

private:
    tsModel3* model;

    // Steps into the first section, reads the version line and steps on to the next section. Only
    // the presence of a second word is required; its value is not examined.
    int Header()
    {
        if (!Section()) return 0;
        if (!Next() || !Keyword("3do") || count < 2) return Refuse("expected the version line \"3do\"");
        return Section();
    }

    int Materials()
    {
        int32_t n;
        if (!Count("materials", TSMODEL3_MAX_MATERIALS, &n)) return 0;
        model->materials = AllocZeroed<tsMaterial*>(n);
        if (!model->materials) return Refuse("out of memory");
        // The count is set as soon as the zeroed list exists, before any material loads. If a
        // later one fails, the release code finds the materials loaded so far, and the slots after
        // them are still null.
        model->materialCount = n;
        for (int32_t i = 0; i < n; ++i)
        {
            if (!NextIndexed() || count < 1) return Refuse("expected a material line");
            model->materials[i] = tsMaterial_Load(tokens[0], 0, 0);
            if (!model->materials[i]) return Refuse("its material '%s' does not load", tokens[0]);
        }
        // Each stage but the last ends by stepping to the next section, so the stage that follows
        // starts on its own first line.
        return Section();
    }

    int Geometry()
    {
        if (!Next() || !Keyword("radius") || !Float(1, &model->radius)) return Refuse("expected \"radius\"");
        if (!Next() || !Keyword("insert", "offset") || !Vector(2, &model->insertOffset))
            return Refuse("expected \"insert offset\"");
        int32_t geosets;
        if (!Count("geosets", TSMODEL3_MAX_GEOSETS, &geosets)) return 0;
        for (int32_t g = 0; g < geosets; ++g)
        {
            // The number on the geoset line must parse but is not used: geosets are stored in the
            // order in which they come.
            int32_t ignored;
            if (!Next() || !Keyword("geoset") || !Int(1, &ignored)) return Refuse("expected \"geoset\"");
            int32_t meshes;
            if (!Count("meshes", TSGEOSET_MAX_MESHES, &meshes)) return 0;
            tsGeoset& geoset = model->geosets[g];
            geoset.meshes = AllocZeroed<tsMesh>(meshes);
            if (!geoset.meshes) return Refuse("out of memory");
            geoset.meshCount = meshes;
            // The count grows one geoset at a time, once its mesh array exists, so a refusal
            // halfway through never leaves geosetCount covering a geoset without meshes.
            model->geosetCount = g + 1;
            // One flag per slot. As exactly meshCount blocks are read, each with a valid number
            // that has not come before, every slot is filled by the end although the blocks may
            // come in any order.
            std::vector<bool> seen(static_cast<size_t>(meshes), false);
            for (int32_t m = 0; m < meshes; ++m)
                if (!Mesh(geoset, seen)) return 0;
        }
        return Section();
    }

    int Mesh(tsGeoset& geoset, std::vector<bool>& seen)
    {
        int32_t j;
        if (!Next() || !Keyword("mesh") || !Int(1, &j)) return Refuse("expected \"mesh\"");
        // A mesh is kept in the slot its block names: a second block for one slot would overwrite it.
        if (j < 0 || j >= geoset.meshCount) return Refuse("mesh %d is not one of the geoset's %d", j, geoset.meshCount);
        if (seen[static_cast<size_t>(j)]) return Refuse("mesh %d comes twice", j);
        seen[static_cast<size_t>(j)] = true;
        tsMesh& mesh = geoset.meshes[j];
        mesh.meshIndex = j;

        if (!Next() || !Keyword("name")) return Refuse("expected \"name\"");
        stdString_SafeCopy(mesh.name, count > 1 ? tokens[1] : "", sizeof mesh.name);
        if (!Next() || !Keyword("radius") || !Float(1, &mesh.radius)) return Refuse("expected \"radius\"");
        if (!Next() || !Keyword("geometrymode") || !Int(1, &mesh.geometryMode)) return Refuse("expected \"geometrymode\"");
        if (!Next() || !Keyword("lightingmode") || !Int(1, &mesh.lightingMode)) return Refuse("expected \"lightingmode\"");
        if (!Next() || !Keyword("texturemode") || !Int(1, &mesh.textureMode)) return Refuse("expected \"texturemode\"");
        // The order cannot change: vertex normals take their number from the vertex count, faces
        // check their indices against the vertex and texture vertex counts, and face normals are
        // stored in the faces already read.
        return Vertices(mesh) && TexVertices(mesh) && VertexNormals(mesh) && Faces(mesh) && FaceNormals(mesh);
    }

    // Allocates the four arrays that run parallel to the vertices, although only positions and
    // intensities are read here. VertexNormals fills the normals, and the lights are working space
    // that tsModel3_DrawMesh fills for gouraud lighting.
    int Vertices(tsMesh& mesh)
    {
        int32_t n;
        if (!Count("vertices", TSMESH_MAX_VERTICES, &n)) return 0;
        mesh.vertices = AllocZeroed<tsVector3>(n);
        mesh.vertexIntensities = AllocZeroed<float>(n);
        mesh.vertexLights = AllocZeroed<float>(n);
        mesh.vertexNormals = AllocZeroed<tsVector3>(n);
        if (!mesh.vertices || !mesh.vertexIntensities || !mesh.vertexLights || !mesh.vertexNormals)
            return Refuse("out of memory");
        // Set only when all four arrays exist. After a failed allocation the count stays 0, while
        // the arrays that did succeed hang on the mesh, where FreeMesh releases them whatever the
        // count.
        mesh.vertexCount = n;
        for (int32_t i = 0; i < n; ++i)
            if (!NextIndexed() || !Vector(0, &mesh.vertices[i]) || !Float(3, &mesh.vertexIntensities[i]))
                return Refuse("expected vertex %d", i);
        return 1;
    }

    int TexVertices(tsMesh& mesh)
    {
        int32_t n;
        if (!Count2("texture", "vertices", TSMESH_MAX_TEXVERTICES, &n)) return 0;
        mesh.texVertices = AllocZeroed<tsVector2>(n);
        if (!mesh.texVertices) return Refuse("out of memory");
        mesh.texVertexCount = n;
        for (int32_t i = 0; i < n; ++i)
            if (!NextIndexed() || !Vector2(0, &mesh.texVertices[i])) return Refuse("expected texture vertex %d", i);
        return 1;
    }

    // This block carries no count of its own, so the vertex count decides how many lines are read.
    // Its heading line is taken without a look at its words.
    int VertexNormals(tsMesh& mesh)
    {
        if (!Next()) return Refuse("expected the vertex normals");
        for (int32_t i = 0; i < mesh.vertexCount; ++i)
            if (!NextIndexed() || !Vector(0, &mesh.vertexNormals[i])) return Refuse("expected vertex normal %d", i);
        return 1;
    }

    int Faces(tsMesh& mesh)
    {
        int32_t n;
        if (!Count("faces", TSMESH_MAX_FACES, &n)) return 0;
        mesh.faces = AllocZeroed<tsFace>(n);
        if (!mesh.faces) return Refuse("out of memory");
        // Every face is initialised before the count is set and before the first one is read, so
        // that after a refusal FreeMesh can pass the unread faces to tsFace_FreeEntry too.
        for (int32_t i = 0; i < n; ++i)
            tsFace_Init(&mesh.faces[i]);
        mesh.faceCount = n;
        for (int32_t i = 0; i < n; ++i)
            if (!Face(mesh, mesh.faces[i], i)) return 0;
        return 1;
    }

    // Reads one face: seven fixed fields, then a vertex and texture vertex number for each corner.
    // Numbers are checked against the mesh and the material list here, so later code can index
    // with them.
    int Face(const tsMesh& mesh, tsFace& face, int32_t number)
    {
        face.number = number;
        int32_t material, vertices;
        uint32_t type;
        if (!NextIndexed(true) || !Int(0, &material) || !Hex(1, &type) || !Int(2, &face.geometryMode) ||
            !Int(3, &face.lightingMode) || !Int(4, &face.textureMode) || !Float(5, &face.extraLight) ||
            !Int(6, &vertices))
            return Refuse("expected face %d", number);
        // The flags are read as unsigned hexadecimal and stored as signed; WriteMesh casts them
        // back before it prints them.
        face.type = static_cast<int32_t>(type);
        // Material -1 stands for no material and becomes a null pointer below. With 3 materials,
        // -1 to 2 are accepted and 3 is refused.
        if (material < -1 || material >= model->materialCount)
            return Refuse("face %d names material %d of %d", number, material, model->materialCount);
        if (vertices < 1 || vertices > TSFACE_MAX_VERTICES)
            return Refuse("face %d has %d vertices, not 1 to %d", number, vertices, TSFACE_MAX_VERTICES);
        // Each corner takes two fields after the first seven, so a triangle needs 7 + 2 * 3 = 13.
        // Its last pair, k = 2, sits in fields 11 and 12.
        if (count < 7 + 2 * vertices) return Refuse("face %d lacks vertex pairs", number);
        face.material = material >= 0 ? model->materials[material] : nullptr;

        // A face whose material has no texture cannot ask for texture geometry: the drawing would
        // read texture vertices it does not have.
        const bool textured = face.material && (face.material->type & TSMATERIAL_TEXTURED);
        if (!textured) face.geometryMode = std::min(face.geometryMode, TS_GEOMETRY_SOLID);

        face.vertexIndices = AllocZeroed<int32_t>(vertices);
        if (!face.vertexIndices) return Refuse("out of memory");
        // Only a textured face gets texture indices. In other faces the pointer stays null, which
        // WriteMesh tests when it prints the pairs.
        if (textured)
        {
            face.texVertexIndices = AllocZeroed<int32_t>(vertices);
            if (!face.texVertexIndices) return Refuse("out of memory");
        }
        face.vertexCount = vertices;
        for (int32_t k = 0; k < vertices; ++k)
        {
            // The second number must parse even when it is not used. For an untextured face it is
            // then skipped unchecked, because WriteMesh puts 0 there and a mesh without texture
            // vertices would fail the range test on it.
            int32_t v, t;
            if (!Int(7 + 2 * k, &v) || !Int(8 + 2 * k, &t)) return Refuse("face %d has a malformed vertex pair", number);
            if (v < 0 || v >= mesh.vertexCount) return Refuse("face %d names vertex %d of %d", number, v, mesh.vertexCount);
            face.vertexIndices[k] = v;
            if (!textured) continue;
            if (t < 0 || t >= mesh.texVertexCount)
                return Refuse("face %d names texture vertex %d of %d", number, t, mesh.texVertexCount);
            face.texVertexIndices[k] = t;
        }
        return 1;
    }

    // Like the vertex normals, this block has no count: one line is read for each face, in face
    // order.
    int FaceNormals(tsMesh& mesh)
    {
        if (!Next()) return Refuse("expected the face normals");
        for (int32_t i = 0; i < mesh.faceCount; ++i)
            if (!NextIndexed() || !Vector(0, &mesh.faces[i].normal)) return Refuse("expected face normal %d", i);
        return 1;
    }

    // Allocates the nodes in one array before the first is read, so a link may point to a node
    // further down the file. The links are pointers into that array, which therefore must not move
    // while the model lives.
    int Hierarchy()
    {
        int32_t n;
        if (!Count2("hierarchy", "nodes", TSMODEL3_MAX_NODES, &n)) return 0;
        model->nodes = AllocZeroed<tsHierarchyNode>(n);
        if (!model->nodes) return Refuse("out of memory");
        model->nodeCount = n;
        for (int32_t i = 0; i < n; ++i)
            if (!Node(model->nodes[i], i)) return 0;
        return Tree();
    }

    // Index of a link field: -1 for none, else a node.
    int Link(int field, tsHierarchyNode** link, int32_t number, const char* what)
    {
        int32_t index;
        if (!Int(field, &index)) return Refuse("node %d has a malformed %s", number, what);
        if (index < -1 || index >= model->nodeCount)
            return Refuse("node %d names %s %d of %d", number, what, index, model->nodeCount);
        *link = index >= 0 ? &model->nodes[index] : nullptr;
        return 1;
    }

    // Fields after the node's number: 0 flags, 1 type, 2 mesh, 3 parent, 4 child, 5 sibling, 6
    // child count, 7 to 9 position, 10 to 12 rotation, 13 to 15 pivot, 16 name.
    int Node(tsHierarchyNode& node, int32_t number)
    {
        node.index = number;
        // The name may be missing, which is why one field less than the full 17 is enough: a line
        // with 16 fields gives a node with an empty name.
        if (!NextIndexed() || count < TSMODEL3_NODE_FIELDS - 1 || !Hex(0, &node.flags) || !Hex(1, &node.type) ||
            !Int(2, &node.mesh) || !Int(6, &node.childCount) || !Vector(7, &node.pos) || !Vector(10, &node.rot) ||
            !Vector(13, &node.pivot))
            return Refuse("expected node %d", number);
        if (!Link(3, &node.parent, number, "parent") || !Link(4, &node.child, number, "child") ||
            !Link(5, &node.sibling, number, "sibling"))
            return 0;
        const char* name = count > 16 ? tokens[16] : "";
        if (std::strlen(name) >= sizeof node.name) return Refuse("node %d has a name of more than 63 characters", number);
        stdString_SafeCopy(node.name, name, sizeof node.name);
        // The node's mesh is looked up in whichever geoset is drawn.
        if (node.mesh < -1) return Refuse("node %d names mesh %d", number, node.mesh);
        // The mesh number must exist in every geoset, not just in one. With geosets of 10 and 6
        // meshes, a node that names mesh 7 is refused because of the second.
        for (int32_t g = 0; g < model->geosetCount; ++g)
            if (node.mesh >= model->geosets[g].meshCount)
                return Refuse("node %d names mesh %d, but geoset %d has %d", number, node.mesh, g,
                              model->geosets[g].meshCount);
        return 1;
    }

    // Every walk of the hierarchy starts at node 0 and follows first children and next siblings,
    // child count times: the links must form one tree that such walks cover exactly.
    int Tree()
    {
        const int32_t n = model->nodeCount;
        if (n == 0) return 1;
        if (model->nodes[0].parent) return Refuse("node 0 has a parent");
        std::vector<bool> seen(static_cast<size_t>(n), false);
        // Nodes whose children are still to be walked. The order in which they are taken does not
        // matter, since each node is marked as seen when it is put in.
        std::vector<int32_t> pending{0};
        seen[0] = true;
        int32_t reached = 1;
        while (!pending.empty())
        {
            tsHierarchyNode& node = model->nodes[pending.back()];
            pending.pop_back();
            int32_t chain = 0;
            for (tsHierarchyNode* child = node.child; child; child = child->sibling)
            {
                // This test comes before the node is marked, and it is also what ends a sibling
                // chain that loops: each step has to find a new node, so the loops together take
                // fewer than n steps.
                if (seen[static_cast<size_t>(child->index)])
                    return Refuse("node %d is reached twice: the hierarchy has a cycle", child->index);
                if (child->parent != &node)
                    return Refuse("node %d is a child of node %d but names another parent", child->index, node.index);
                seen[static_cast<size_t>(child->index)] = true;
                ++reached;
                ++chain;
                pending.push_back(child->index);
            }
            // The drawing and radius walks stop after childCount children. A count of 2 on a chain
            // of 3 would silently leave out the third, so the two must agree.
            if (chain != node.childCount)
                return Refuse("node %d has %d children, not the %d it counts", node.index, chain, node.childCount);
        }
        // Nodes outside the tree pass the checks above because nothing leads to them; the total
        // shows them. The loop then finds the first one to name it in the message.
        if (reached != n)
            for (int32_t i = 0; i < n; ++i)
                if (!seen[static_cast<size_t>(i)]) return Refuse("node %d is not in the tree of node 0", i);
        return 1;
    }
};

// Releases what one mesh points to and resets it to empty; the mesh record itself lies in the
// geoset's array and stays. After the reset a second call finds null pointers and counts of 0.
void FreeMesh(tsMesh& mesh)
{
    // The faces hold their own index arrays, so each must be released while the array of faces
    // still exists.
    if (mesh.faces)
        for (int32_t i = 0; i < mesh.faceCount; ++i)
            tsFace_FreeEntry(&mesh.faces[i]);
    tsRender_Free(mesh.faces);
    tsRender_Free(mesh.vertices);
    tsRender_Free(mesh.texVertices);
    tsRender_Free(mesh.vertexIntensities);
    tsRender_Free(mesh.vertexLights);
    tsRender_Free(mesh.vertexNormals);
    mesh = tsMesh{};
}

// Releases the contents first and the record last, because the record holds the pointers to them.
// It suits only a record that came from tsRender_Alloc by itself.
void FreeRecord(tsModel3* model, bool withMaterials)
{
    if (withMaterials)
        tsModel3_FreeEntryWithMaterials(model);
    else
        tsModel3_FreeEntry(model);
    tsRender_Free(model);
}

// The radius walk places a node's mesh as the joint matrices do: the parent's matrix times the
// node's rotation, translated by its position and pivot and back by the parent's pivot.
float NodeExtent(const tsModel3* model, const tsHierarchyNode* node, const tsMatrix34* parent, int depth)
{
    // The depth starts at 0 for the root and a tree can never go deeper than its number of nodes.
    // For a record whose links form a loop, this is what ends the recursion.
    if (depth > model->nodeCount) return 0.0f;
    tsMatrix34 local;
    tsMatrix_BuildFromAnglesAndPos34(&local, &node->rot, &node->pos);
    tsMatrix_PreTranslate34(&local, &node->pivot);
    // With no rotation, a position of (1, 0, 0), a pivot of (0, 0, 0.5) and a parent pivot of (0,
    // 0, 0.2), the mesh origin lands at (1, 0, 0.3) in the parent's space.
    if (node->parent) tsVector_Sub3Acc(&local.pos, &node->parent->pivot);
    tsMatrix34 placed;
    tsMatrix_Multiply34(&placed, parent, &local);

    float extent = 0.0f;
    const tsGeoset& geoset = model->geosets[0];
    if (node->mesh >= 0 && node->mesh < geoset.meshCount)
    {
        const tsMesh& mesh = geoset.meshes[node->mesh];
        for (int32_t i = 0; i < mesh.vertexCount; ++i)
        {
            tsVector3 p;
            tsMatrix_TransformPoint34(&p, &mesh.vertices[i], &placed);
            extent = std::max(extent, tsVector_Length3(&p));
        }
    }
    const tsHierarchyNode* child = node->child;
    // Children are placed from this node's finished matrix, so the farthest distance is always
    // measured from the origin of the whole model.
    for (int32_t i = 0; i < node->childCount && child; ++i, child = child->sibling)
        extent = std::max(extent, NodeExtent(model, child, &placed, depth + 1));
    return extent;
}

// Guards the normal calculations against faces that did not pass the reader's checks, such as
// those of a mesh put in by tsModel3_ReplaceMesh.
bool ValidIndices(const tsMesh& mesh, const tsFace& face)
{
    if (!face.vertexIndices || face.vertexCount < 1) return false;
    for (int32_t k = 0; k < face.vertexCount; ++k)
        if (face.vertexIndices[k] < 0 || face.vertexIndices[k] >= mesh.vertexCount) return false;
    return true;
}

// Compares pointers, not names, and gives the first match when a material is listed twice. A null
// material, or one that is not in the list, gives -1, which the reader takes as no material.
int32_t MaterialPosition(const tsModel3* model, const tsMaterial* material)
{
    for (int32_t i = 0; material && i < model->materialCount; ++i)
        if (model->materials[i] == material) return i;
    return -1;
}

constexpr const char* SECTION_RULE = "###############\n";

// Writes the blocks in exactly the order in which the reader's Mesh method asks for them; a block
// moved here would make the reader refuse the file. Intensities and vertex normals are optional
// and come out as zeros when their arrays are missing.
void WriteMesh(const tsMesh& mesh, const tsModel3* model)
{
    stdConffile_Printf("\n# Mesh definition\nMESH %d\n\n", mesh.meshIndex);
    stdConffile_Printf("NAME %s\nRADIUS %10.6f\n", mesh.name, mesh.radius);
    stdConffile_Printf("GEOMETRYMODE %d\nLIGHTINGMODE %d\nTEXTUREMODE %d\n\n", mesh.geometryMode, mesh.lightingMode,
                       mesh.textureMode);
    stdConffile_Printf("VERTICES %d\n\n# num:     x:         y:         z:         i: \n", mesh.vertexCount);
    for (int32_t i = 0; i < mesh.vertexCount; ++i)
        stdConffile_Printf("   %3d: %10.6f %10.6f %10.6f %10.6f\n", i, mesh.vertices[i].x, mesh.vertices[i].y,
                           mesh.vertices[i].z, mesh.vertexIntensities ? mesh.vertexIntensities[i] : 0.0f);
    stdConffile_Printf("\nTEXTURE VERTICES %d\n\n# num:     u:         v:\n", mesh.texVertexCount);
    for (int32_t i = 0; i < mesh.texVertexCount; ++i)
        stdConffile_Printf("   %3d: %10.6f %10.6f\n", i, mesh.texVertices[i].x, mesh.texVertices[i].y);
    stdConffile_Printf("\nVERTEX NORMALS\n\n# num:     x:         y:         z:\n");
    for (int32_t i = 0; i < mesh.vertexCount; ++i)
    {
        const tsVector3 n = mesh.vertexNormals ? mesh.vertexNormals[i] : tsVector3{};
        stdConffile_Printf("   %3d: %10.6f %10.6f %10.6f\n", i, n.x, n.y, n.z);
    }
    stdConffile_Printf("\nFACES %d\n\n#  num:  material:   type:  geo:  light:   tex:  extralight:  verts:\n",
                       mesh.faceCount);
    for (int32_t i = 0; i < mesh.faceCount; ++i)
    {
        const tsFace& f = mesh.faces[i];
        stdConffile_Printf("   %3d: %9d  0x%04x  %4d %7d %6d %12.4f %7d  ", i, MaterialPosition(model, f.material),
                           static_cast<uint32_t>(f.type), f.geometryMode, f.lightingMode, f.textureMode, f.extraLight,
                           f.vertexCount);
        for (int32_t k = 0; k < f.vertexCount; ++k)
        {
            if (f.texVertexIndices)
                stdConffile_Printf("%3d,%3d ", f.vertexIndices[k], f.texVertexIndices[k]);
            else
                stdConffile_Printf("%3d, 0 ", f.vertexIndices[k]);
        }
        stdConffile_WriteString("\n");
    }
    stdConffile_Printf("\nFACE NORMALS\n\n# num:     x:         y:         z:\n");
    for (int32_t i = 0; i < mesh.faceCount; ++i)
        stdConffile_Printf("   %3d: %10.6f %10.6f %10.6f\n", i, mesh.faces[i].normal.x, mesh.faces[i].normal.y,
                           mesh.faces[i].normal.z);
}

// Turns a link back into the number that the reader expects. Null, or a pointer outside the
// model's own node array, becomes -1; the subtraction counts nodes, not bytes.
int32_t NodePosition(const tsModel3* model, const tsHierarchyNode* node)
{
    if (!node || node < model->nodes || node >= model->nodes + model->nodeCount) return -1;
    return static_cast<int32_t>(node - model->nodes);
}

// What the writer needs of a record before any line goes out.
const char* WriteProblem(const tsModel3* m)
{
    // The result is null when the record can be written, else the words that complete the error
    // message. Counts and pointers are checked from the outside in, so each loop below runs only
    // over an array already known to exist.
    if (m->geosetCount < 0 || m->geosetCount > TSMODEL3_MAX_GEOSETS) return "its geoset count is not 0 to 4";
    if (m->materialCount < 0 || (m->materialCount > 0 && !m->materials)) return "its material list is missing";
    if (m->nodeCount < 0 || (m->nodeCount > 0 && !m->nodes)) return "its nodes are missing";
    for (int32_t g = 0; g < m->geosetCount; ++g)
    {
        const tsGeoset& geoset = m->geosets[g];
        if (geoset.meshCount < 0 || (geoset.meshCount > 0 && !geoset.meshes)) return "a geoset's meshes are missing";
        for (int32_t j = 0; j < geoset.meshCount; ++j)
        {
            const tsMesh& mesh = geoset.meshes[j];
            if ((mesh.vertexCount > 0 && !mesh.vertices) || (mesh.texVertexCount > 0 && !mesh.texVertices) ||
                (mesh.faceCount > 0 && !mesh.faces) || mesh.vertexCount < 0 || mesh.texVertexCount < 0 ||
                mesh.faceCount < 0)
                return "a mesh's arrays are missing";
            for (int32_t i = 0; i < mesh.faceCount; ++i)
                if (mesh.faces[i].vertexCount < 1 || mesh.faces[i].vertexCount > TSFACE_MAX_VERTICES ||
                    !mesh.faces[i].vertexIndices)
                    return "a face has no vertices";
        }
    }
    return nullptr;
}
} // namespace

// Returns the hook that was set before, so a caller can put it back later or call it from its own.
// Passing null brings back the built-in loading.
tsModel3LoadHook tsModel3_RegisterLoader(tsModel3LoadHook hook)
{
    const tsModel3LoadHook previous = loadHook;
    loadHook = hook;
    return previous;
}

// The hook takes over the whole release, record included. It also receives models whose built-in
// load failed, so it must cope with a partly filled record.
tsModel3FreeHook tsModel3_RegisterUnloader(tsModel3FreeHook hook)
{
    const tsModel3FreeHook previous = freeHook;
    freeHook = hook;
    return previous;
}

// Allocates a record, fills it from the file and returns it, or null on failure. The caller owns
// the result and gives it back through tsModel3_Free.
tsModel3* tsModel3_Load(const char* name)
{
    if (loadHook) return loadHook(name, 0);
    auto* model = static_cast<tsModel3*>(tsRender_Alloc(sizeof(tsModel3)));
    if (!model) return nullptr;
    if (tsModel3_LoadEntry(name, model)) return model;
    // A failed read does not clean up after itself, so whatever it had allocated or loaded is
    // released here, along with the record.
    if (freeHook)
        freeHook(model);
    else
        FreeRecord(model, true);
    return nullptr;
}

// Fills a record supplied by the caller and returns 1 on success. On 0 the record may hold part of
// the model, and the caller still has to release it.
int tsModel3_LoadEntry(const char* path, tsModel3* model)
{
    if (!model) return 0;
    // Comes before the other checks, so that even a call refused for its path leaves an empty
    // record that can be handed to the free functions.
    tsModel3_Init(model);
    if (!path || !tsRender_host) return 0;
    stdString_SafeCopy(model->name, stdCore_FilePart(path), sizeof model->name);
    if (!stdConffile_Open(path)) return 0;
    tModelReader reader(path, model);
    const int ok = reader.Read();
    // The file is closed whether or not the read succeeded, as the reader returns here in both
    // cases.
    stdConffile_Close();
    return ok;
}

int tsModel3_Free(tsModel3* model)
{
    if (!model) return 0;
    if (freeHook)
        freeHook(model);
    else
        FreeRecord(model, true);
    return 1;
}

// Empties the record but does not free it, and drops the list of materials without releasing the
// materials themselves; for that, call tsModel3_FreeEntryWithMaterials. Name, radius and insert
// offset stay as they were.
void tsModel3_FreeEntry(tsModel3* model)
{
    if (!model) return;
    // Goes over the whole fixed array instead of geosetCount. A geoset whose mesh array was
    // allocated just before a refusal may not be counted yet, and this still finds it.
    for (tsGeoset& geoset : model->geosets)
    {
        if (geoset.meshes)
            for (int32_t j = 0; j < geoset.meshCount; ++j)
                FreeMesh(geoset.meshes[j]);
        tsRender_Free(geoset.meshes);
        geoset = tsGeoset{};
    }
    model->geosetCount = 0;
    tsRender_Free(model->nodes);
    model->nodes = nullptr;
    model->nodeCount = 0;
    tsRender_Free(model->materials);
    model->materials = nullptr;
    model->materialCount = 0;
}

void tsModel3_FreeEntryWithMaterials(tsModel3* model)
{
    if (!model) return;
    // The materials have to go first, since tsModel3_FreeEntry throws away the list that leads to
    // them.
    if (model->materials)
        for (int32_t i = 0; i < model->materialCount; ++i)
            tsMaterial_Free(model->materials[i]);
    tsModel3_FreeEntry(model);
}

// Overwrites the record without releasing anything. A record that already holds arrays must go
// through one of the free functions first, or their pointers are lost.
void tsModel3_Init(tsModel3* model)
{
    *model = tsModel3{};
    stdString_SafeCopy(model->name, TSMODEL3_UNKNOWN, sizeof model->name);
}

// Searches in node order, so the first of several nodes with the same name wins. The result points
// into the model's node array and is good only until the model is freed.
tsHierarchyNode* tsModel3_FindNode(const char* name, tsModel3* model)
{
    if (!name || !model || !model->nodes) return nullptr;
    for (int32_t i = 0; i < model->nodeCount; ++i)
        if (stdString_SameBlind(model->nodes[i].name, name)) return &model->nodes[i];
    return nullptr;
}

void tsModel3_NewFrame()
{
    thingsDrawn = 0;
}

// Things culled as a whole are not counted, but a thing counts once even if each of its meshes was
// culled afterwards.
uint32_t tsModel3_GetThingsDrawn()
{
    return thingsDrawn;
}

// Writes the sections in the order in which tModelReader reads them: header, materials, geometry,
// hierarchy. The source name appears only in the remark at the top, and null prints as nothing
// there.
int tsModel3_Write(const char* path, const tsModel3* model, const char* sourceName)
{
    if (!path || !model) return 0;
    // Checked before the file is opened, so a record that cannot be written leaves an existing
    // file at that path untouched.
    if (const char* problem = WriteProblem(model))
    {
        STD_REPORT(printError, "Model '%s' not written: %s.\n", path, problem);
        return 0;
    }
    if (!stdConffile_OpenWrite(path)) return 0;
    stdConffile_Printf("# MODEL '%s' created from '%s'\n\n", model->name, sourceName ? sourceName : "");
    stdConffile_Printf("%sSECTION: HEADER\n\n3DO %d.%d\n\n", SECTION_RULE, 2, 1);
    stdConffile_Printf("%sSECTION: MODELRESOURCE\n\n# Materials list\nMATERIALS %d\n\n", SECTION_RULE,
                       model->materialCount);
    for (int32_t i = 0; i < model->materialCount; ++i)
        stdConffile_Printf("%10d:%15s\n", i, model->materials[i] ? model->materials[i]->name : "none");
    stdConffile_Printf("\n\n%sSECTION: GEOMETRYDEF\n\n", SECTION_RULE);
    stdConffile_Printf("# Object radius\nRADIUS %10.6f\n\n", model->radius);
    stdConffile_Printf("# Insertion offset\nINSERT OFFSET %10.6f %10.6f %10.6f\n\n", model->insertOffset.x,
                       model->insertOffset.y, model->insertOffset.z);
    stdConffile_Printf("# Number of Geometry Sets\nGEOSETS %d\n", model->geosetCount);
    for (int32_t g = 0; g < model->geosetCount; ++g)
    {
        const tsGeoset& geoset = model->geosets[g];
        stdConffile_Printf("\n# Geometry Set definition\nGEOSET %d\n\n# Number of Meshes\nMESHES %d\n", g,
                           geoset.meshCount);
        for (int32_t j = 0; j < geoset.meshCount; ++j)
            WriteMesh(geoset.meshes[j], model);
    }
    stdConffile_Printf("\n\n%sSECTION: HIERARCHYDEF\n\n# Hierarchy node list\nHIERARCHY NODES %d\n\n", SECTION_RULE,
                       model->nodeCount);
    stdConffile_WriteString("#  num:   flags:   type:    mesh:  parent:  child:  sibling:  numChildren:        x:"
                            "         y:         z:     pitch:       yaw:      roll:    pivotx:    pivoty:    pivotz:"
                            "  hnodename:\n");
    int ok = 1;
    for (int32_t i = 0; i < model->nodeCount; ++i)
    {
        const tsHierarchyNode& n = model->nodes[i];
        stdConffile_Printf("   %3d:  0x%04x 0x%05X %8d %8d %7d %9d %13d", i, n.flags, n.type, n.mesh,
                           NodePosition(model, n.parent), NodePosition(model, n.child), NodePosition(model, n.sibling),
                           n.childCount);
        const float values[9] = {n.pos.x, n.pos.y, n.pos.z, n.rot.x, n.rot.y, n.rot.z, n.pivot.x, n.pivot.y, n.pivot.z};
        // A blank before every number: a wide one would run into the field before it and read back wrong.
        for (float v : values)
            stdConffile_Printf(" %10.6f", v);
        // The print stands to the left of && so that it still runs when ok is already 0; the other
        // way round, one failure would drop the names of all later nodes.
        ok = stdConffile_Printf("  %s\n", n.name) && ok;
    }
    stdConffile_CloseWrite();
    return ok;
}

// Stricter than the loader in one case: a face without a material must have geometry mode none,
// while the loader lets it keep up to solid. A model can therefore load and still give 0 here.
int tsModel3_Validate(const tsModel3* model)
{
    if (!model) return 0;
    for (int32_t g = 0; g < model->geosetCount; ++g)
    {
        const tsGeoset& geoset = model->geosets[g];
        for (int32_t j = 0; j < geoset.meshCount; ++j)
            for (int32_t i = 0; i < geoset.meshes[j].faceCount; ++i)
            {
                const tsFace& f = geoset.meshes[j].faces[i];
                if (!f.material && f.geometryMode > TS_GEOMETRY_NONE) return 0;
                if (f.material && !(f.material->type & TSMATERIAL_TEXTURED) && f.geometryMode > TS_GEOMETRY_SOLID)
                    return 0;
            }
    }
    return 1;
}

// Tries the thing's override first, then the model's default, and gives null when neither is in
// range. An override of 3 on a model with 2 geosets and default 0 falls back to geoset 0.
tsGeoset* tsModel3_ChooseGeoset(tsModel3* model, int32_t geosetOverride)
{
    if (!model) return nullptr;
    const int32_t count = std::min(model->geosetCount, TSMODEL3_MAX_GEOSETS);
    if (geosetOverride >= 0 && geosetOverride < count) return &model->geosets[geosetOverride];
    if (model->defaultGeoset >= 0 && model->defaultGeoset < count) return &model->geosets[model->defaultGeoset];
    return nullptr;
}

void tsModel3_CalcDerived(tsModel3* model)
{
    tsModel3_CalcRadius(model);
    // The face normals must come before the vertex normals, which are averaged from them. The
    // radius depends on neither.
    tsModel3_CalcFaceNormals(model);
    tsModel3_CalcVertexNormals(model);
}

// Measures geoset 0 only: its meshes get new radii, while those of other geosets keep the values
// they had. The model's radius follows from the positions and rotations stored in the nodes;
// without nodes it becomes 0.
void tsModel3_CalcRadius(tsModel3* model)
{
    if (!model || model->geosetCount < 1) return;
    const tsGeoset& geoset = model->geosets[0];
    for (int32_t j = 0; j < geoset.meshCount; ++j)
    {
        tsMesh& mesh = geoset.meshes[j];
        float r = 0.0f;
        for (int32_t i = 0; i < mesh.vertexCount; ++i)
            r = std::max(r, tsVector_Length3(&mesh.vertices[i]));
        // The distance is taken from the mesh's own origin, not from its middle, because
        // tsModel3_DrawMesh centres the culling sphere on the joint's position.
        mesh.radius = r + r * TSMODEL3_RADIUS_MARGIN;
    }
    float r = 0.0f;
    if (model->nodes && model->nodeCount > 0)
    {
        tsMatrix34 identity;
        tsMatrix_Identity34(&identity);
        r = NodeExtent(model, &model->nodes[0], &identity, 0);
    }
    model->radius = r + r * TSMODEL3_RADIUS_MARGIN;
}

void tsModel3_CalcFaceNormals(tsModel3* model)
{
    if (!model) return;
    for (int32_t g = 0; g < model->geosetCount; ++g)
        for (int32_t j = 0; j < model->geosets[g].meshCount; ++j)
        {
            tsMesh& mesh = model->geosets[g].meshes[j];
            for (int32_t f = 0; f < mesh.faceCount; ++f)
            {
                tsFace& face = mesh.faces[f];
                if (!ValidIndices(mesh, face)) continue;
                const int32_t n = face.vertexCount;
                // Tries one corner after another until it and its two neighbours are not in a
                // line. For 4 corners and i = 0 these are corners 0, 1 and 3. If no corner will
                // do, the face keeps its old normal.
                for (int32_t i = 0; i < n; ++i)
                {
                    const tsVector3* a = &mesh.vertices[face.vertexIndices[i]];
                    const tsVector3* b = &mesh.vertices[face.vertexIndices[(i + 1) % n]];
                    const tsVector3* c = &mesh.vertices[face.vertexIndices[(i + n - 1) % n]];
                    if (tsMath_Colinear(a, b, c)) continue;
                    tsMath_CalcSurfaceNormal(&face.normal, a, b, c);
                    break;
                }
            }
        }
}

void tsModel3_CalcVertexNormals(tsModel3* model)
{
    if (!model) return;
    for (int32_t g = 0; g < model->geosetCount; ++g)
        for (int32_t j = 0; j < model->geosets[g].meshCount; ++j)
        {
            tsMesh& mesh = model->geosets[g].meshes[j];
            if (!mesh.vertexNormals) continue;
            std::vector<tsVector3> sum(static_cast<size_t>(mesh.vertexCount), tsVector3{});
            std::vector<int32_t> uses(static_cast<size_t>(mesh.vertexCount), 0);
            // Starts at -1 because 0 is a real face number; with 0, the first face would be taken
            // as already counted for every vertex.
            std::vector<int32_t> lastFace(static_cast<size_t>(mesh.vertexCount), -1);
            for (int32_t f = 0; f < mesh.faceCount; ++f)
            {
                const tsFace& face = mesh.faces[f];
                if (!ValidIndices(mesh, face)) continue;
                for (int32_t k = 0; k < face.vertexCount; ++k)
                {
                    const auto v = static_cast<size_t>(face.vertexIndices[k]);
                    if (lastFace[v] == f) continue; // a face counts once for each vertex it uses
                    lastFace[v] = f;
                    // Each face weighs the same, whatever its size. Normals (1, 0, 0) and (0, 1,
                    // 0) sum to (1, 1, 0), the mean is (0.5, 0.5, 0), and normalising gives about
                    // (0.707, 0.707, 0).
                    tsVector_Add3Acc(&sum[v], &face.normal);
                    ++uses[v];
                }
            }
            for (int32_t i = 0; i < mesh.vertexCount; ++i)
            {
                tsVector3& normal = mesh.vertexNormals[i];
                const auto v = static_cast<size_t>(i);
                // A vertex that no face uses has a zero sum with no direction to normalise, so it
                // gets a fixed unit vector instead.
                if (uses[v] == 0)
                    normal = {1.0f, 0.0f, 0.0f};
                else
                {
                    // One face gives its own (unit) normal; more give their normalised mean.
                    tsVector_Divide3(&normal, &sum[v], static_cast<float>(uses[v]));
                    tsVector_Normalize3(&normal);
                }
            }
        }
}

// Copies out the matrix of one node for a thing that shows a model, and returns 0 when the thing
// or the node number does not fit.
int tsModel3_GetJointMatrix(tsThing* thing, const tsMatrix34* placement, int node, tsMatrix34* out)
{
    if (!thing || !out || thing->kind != TS_THING_MODEL || !thing->model || !thing->joints) return 0;
    if (node < 0 || node >= thing->model->nodeCount) return 0;
    // The joints are rebuilt only if their stamp is not that of the current frame. The placement
    // matters only then: once they are built, a different placement in the same frame changes
    // nothing.
    if (thing->jointStamp != tsRender_GetFrameStamp()) tsPuppet_BuildJoints(thing, placement);
    *out = thing->joints[node];
    return 1;
}

namespace
{
// Two intensities this close count as one light: the face is queued with a single level.
constexpr float TSMODEL3_UNIFORM_LIGHT = 0.015625f;

// The working state of one tsModel3_DrawThing, kept here so nothing is allocated while drawing.
struct tModelDraw
{
    tsCamera* camera;
    tsThing* thing;
    tsModel3* model;
    tsGeoset* geoset;
    // Together with the mesh's and the face's own modes these form a chain of minimums, so a cap
    // set here can be lowered further down but never raised.
    int32_t geometry, lighting, texture; // the thing's modes after the caps
    tsVector3 eyeWorld;
    int32_t lightCount; // gathered for the thing
    tsLight* lights[TSCAMERA_MAX_LIGHTS];
    tsVector3 lightPositions[TSCAMERA_MAX_LIGHTS]; // world space
    // The mesh being drawn.
    tsMesh* mesh;
    int32_t meshGeometry, meshLighting, meshTexture;
    // Decides in tsModel3_DrawFace whether faces are clipped: a mesh wholly inside the view can
    // skip it.
    int32_t meshClip;
    int32_t meshLightCount;
    tsLight* meshLights[TSCAMERA_MAX_LIGHTS];
    // Lights and eye are brought into the mesh's space so that its vertices and normals can be
    // used as stored; only a few points have to be transformed that way.
    tsVector3 meshLightPositions[TSCAMERA_MAX_LIGHTS]; // mesh space
    tsVector3 eye;                                     // mesh space
    // Indexed like the mesh's own vertices, so the face indices serve for both arrays. The fixed
    // size is why tsModel3_DrawMesh turns away a mesh with more vertices.
    tsVector3 cameraVertices[TSMESH_MAX_VERTICES];
    tsVector3 clipped[TSCLIP_MAX_VERTICES];
};
// The one instance. A non-null thing marks a draw in progress, and tsModel3_DrawNode and
// tsModel3_DrawMesh return at once without it. Two draws, nested or on two threads, would
// overwrite each other's state.
tModelDraw draw;

float Distance(const tsVector3& a, const tsVector3& b)
{
    tsVector3 d;
    tsVector_Sub3(&d, &a, &b);
    return tsVector_Length3(&d);
}

bool SameColormap()
{
    return tsColormap_current == tsColormap_display;
}

// The lighting a polygon is queued with, once its light is known: full ambient light needs no
// lighting at all, and a light that is one level everywhere needs no gouraud shading.
void ReduceLighting(tsPolygon* polygon, int32_t vertexCount)
{
    // A reference, so the reduced mode lands in the polygon itself; the caller has to read it
    // back. Ambient, face light and intensities must be filled in before this runs.
    int32_t& lighting = polygon->lightingMode;
    // Full ambient light (even when it made the thing's mode full) still shows another colormap's
    // tint: the colormap's light table at level 1.0 is not the identity.
    if (polygon->ambient >= 1.0f)
    {
        if (SameColormap())
            lighting = TS_LIGHTING_FULL;
        else
        {
            lighting = TS_LIGHTING_DIFFUSE;
            polygon->faceLight = 1.0f;
        }
    }
    else if (lighting == TS_LIGHTING_DIFFUSE)
    {
        if (polygon->faceLight >= 1.0f && SameColormap())
            lighting = TS_LIGHTING_FULL;
        else if (polygon->faceLight <= 0.0f)
            lighting = TS_LIGHTING_NONE;
    }
    else if (lighting == TS_LIGHTING_GOURAUD)
    {
        // Every corner is compared with the first. Intensities 0.50, 0.51 and 0.505 stay within
        // 0.015625 and become one diffuse level of 0.50; with 0.52 among them the difference is
        // 0.02 and gouraud stays.
        const float first = polygon->intensities[0];
        for (int32_t i = 1; i < vertexCount; ++i)
            if (std::fabs(polygon->intensities[i] - first) > TSMODEL3_UNIFORM_LIGHT) return;
        if (first == 1.0f)
        {
            if (SameColormap())
                lighting = TS_LIGHTING_FULL;
            else
            {
                lighting = TS_LIGHTING_DIFFUSE;
                polygon->faceLight = 1.0f;
            }
        }
        else if (first == 0.0f)
        {
            lighting = TS_LIGHTING_NONE;
            polygon->faceLight = 0.0f;
        }
        else
        {
            lighting = TS_LIGHTING_DIFFUSE;
            polygon->faceLight = first;
        }
    }
}

bool VisibleChild(const tsThing* thing, const tsModel3* model, const tsHierarchyNode* child)
{
    // A hidden child is not entered at all, so its flag also hides everything below it.
    return child->index >= 0 && child->index < model->nodeCount && !thing->hidden[child->index];
}

void DrawChildren(tsHierarchyNode* node)
{
    // The loader proved the hierarchy a tree; the child count still bounds the walk.
    tsHierarchyNode* child = node->child;
    for (int32_t i = 0; i < node->childCount && child; ++i, child = child->sibling)
        if (VisibleChild(draw.thing, draw.model, child)) tsModel3_DrawNode(child);
}

void DrawNodeMesh(const tsHierarchyNode* node)
{
    // A node without a mesh (-1) draws nothing itself, but its children are still walked by the
    // caller.
    if (node->mesh < 0 || node->mesh >= draw.geoset->meshCount) return;
    if (node->index < 0 || node->index >= draw.model->nodeCount) return;
    tsModel3_DrawMesh(&draw.geoset->meshes[node->mesh], &draw.thing->joints[node->index]);
}
} // namespace

// Draws one thing through the current camera and returns 1, or returns 0 if it has nothing to draw
// or lies outside the view. The current camera needs its frustum and projection function set
// beforehand.
int tsModel3_DrawThing(tsThing* thing, const tsMatrix34* placement)
{
    tsCamera* camera = tsCamera_current;
    if (!thing || !placement || !camera || !camera->frustum || !camera->projectList) return 0;
    tsModel3* model = thing->kind == TS_THING_MODEL ? thing->model : nullptr;
    if (!model || !model->nodes || model->nodeCount < 1 || !thing->joints || !thing->hidden) return 0;

    tsVector3 centre;
    tsMatrix_TransformPoint34(&centre, &placement->pos, &camera->viewMatrix);
    // With object culling on, the model's sphere is tested here, in camera space; otherwise the
    // clip state stored in the thing is used. Either comes before the joints are built, which
    // saves that work for things out of view.
    const int clip = (tsRender_GetCullFlags() & TS_CULL_OBJECT)
                         ? tsClip_SphereInView(camera->frustum, &centre, model->radius)
                         : thing->clipState;
    if (clip == TSCLIP_SPHERE_OUTSIDE) return 0;

    tsGeoset* geoset = tsModel3_ChooseGeoset(model, thing->geosetOverride);
    if (!geoset || !geoset->meshes) return 0;
    if (thing->jointStamp != tsRender_GetFrameStamp()) tsPuppet_BuildJoints(thing, placement);

    draw.camera = camera;
    draw.thing = thing;
    draw.model = model;
    draw.geoset = geoset;
    const bool floor = (tsRender_GetFlags() & TS_RENDER_AMBIENT_FLOOR) != 0;
    draw.geometry = std::min(thing->geometryMode, tsRender_GetMaxGeometryMode());
    // At full ambient light no lamp can add anything, so the mode goes straight to full and the
    // gathering of lights below is skipped.
    draw.lighting = floor && camera->ambientLight >= 1.0f
                        ? TS_LIGHTING_FULL
                        : std::min(thing->lightingMode, tsRender_GetMaxLightingMode());
    draw.texture = std::min(thing->textureMode, tsRender_GetMaxTextureMode());

    // The eye as the view matrix places it, so the back-face rule always agrees with what is drawn.
    tsMatrix34 eye;
    tsMatrix_InvertOrtho34(&eye, &camera->viewMatrix);
    draw.eyeWorld = eye.pos;

    draw.lightCount = 0;
    if (draw.lighting == TS_LIGHTING_DIFFUSE || draw.lighting == TS_LIGHTING_GOURAUD)
    {
        // The camera's count is held to the size of the arrays in the draw record before it is
        // used as a loop bound.
        const int32_t count = std::clamp(camera->lightCount, 0, TSCAMERA_MAX_LIGHTS);
        for (int32_t i = 0; i < count; ++i)
        {
            tsLight* light = camera->lights[i];
            // A light matters only if its range reaches the model's sphere. With range 3 and
            // radius 1, a light at distance 3.9 is kept and one at 4.0 is not.
            if (light && Distance(camera->lightPositions[i], placement->pos) < light->range + model->radius)
            {
                draw.lights[draw.lightCount] = light;
                draw.lightPositions[draw.lightCount] = camera->lightPositions[i];
                ++draw.lightCount;
            }
        }
    }

    // Node 0 is the root: its own hide flag hides nothing.
    tsHierarchyNode* root = &model->nodes[0];
    DrawNodeMesh(root);
    DrawChildren(root);
    // Clearing these ends the draw: later calls of the node, mesh or face functions from outside
    // see null and return.
    draw.thing = nullptr;
    draw.mesh = nullptr;
    ++thingsDrawn;
    return 1;
}

// Does not look at the node's own hide flag, because DrawChildren tests it before calling.
// Together the two functions form the recursion over the hierarchy.
void tsModel3_DrawNode(tsHierarchyNode* node)
{
    if (!node || !draw.thing) return;
    DrawNodeMesh(node);
    DrawChildren(node);
}

void tsModel3_DrawMesh(tsMesh* mesh, const tsMatrix34* joint)
{
    tsCamera* camera = draw.camera;
    if (!mesh || !joint || !draw.thing || mesh->geometryMode == TS_GEOMETRY_NONE) return;
    if (mesh->vertexCount < 0 || mesh->vertexCount > TSMESH_MAX_VERTICES || (mesh->vertexCount && !mesh->vertices))
        return;

    // Without mesh culling the mesh is taken to cross the edge of the view, so its faces are
    // clipped rather than assumed to be inside.
    draw.meshClip = TSCLIP_SPHERE_CROSSING;
    if (tsRender_GetCullFlags() & TS_CULL_MESH)
    {
        tsVector3 centre;
        tsMatrix_TransformPoint34(&centre, &joint->pos, &camera->viewMatrix);
        draw.meshClip = tsClip_SphereInView(camera->frustum, &centre, mesh->radius);
        if (draw.meshClip == TSCLIP_SPHERE_OUTSIDE) return;
    }

    tsMatrix34 toCamera, toMesh;
    // The joint is applied first and the view second, taking a vertex from mesh to world to camera
    // space. All vertices are transformed once here, as faces share them.
    tsMatrix_Multiply34(&toCamera, &camera->viewMatrix, joint);
    tsMatrix_TransformPoints34(&toCamera, mesh->vertices, draw.cameraVertices, mesh->vertexCount);
    tsMatrix_InvertOrtho34(&toMesh, joint);

    draw.mesh = mesh;
    draw.meshGeometry = std::min(mesh->geometryMode, draw.geometry);
    draw.meshLighting = std::min(mesh->lightingMode, draw.lighting);
    draw.meshTexture = std::min(mesh->textureMode, draw.texture);

    draw.meshLightCount = 0;
    if (draw.meshLighting == TS_LIGHTING_DIFFUSE || draw.meshLighting == TS_LIGHTING_GOURAUD)
    {
        // Narrows the thing's lights again, this time by the mesh's own smaller sphere, and moves
        // those that remain into mesh space.
        for (int32_t i = 0; i < draw.lightCount; ++i)
            if (Distance(draw.lightPositions[i], joint->pos) < draw.lights[i]->range + mesh->radius)
            {
                draw.meshLights[draw.meshLightCount] = draw.lights[i];
                tsMatrix_TransformPoint34(&draw.meshLightPositions[draw.meshLightCount], &draw.lightPositions[i], &toMesh);
                ++draw.meshLightCount;
            }
        // Gouraud light is worked out once for all vertices, whereas diffuse light is left to
        // tsModel3_DrawFace. The result goes into an array of the mesh, which things sharing the
        // model also share, so each such draw overwrites it.
        if (draw.meshLighting == TS_LIGHTING_GOURAUD && mesh->vertexLights && mesh->vertexNormals &&
            mesh->vertexIntensities)
            tsLight_CalcVertexIntensities(draw.meshLights, draw.meshLightPositions, draw.meshLightCount,
                                          mesh->vertexNormals, mesh->vertices, mesh->vertexIntensities,
                                          mesh->vertexLights, mesh->vertexCount, camera->attenuation);
    }

    tsMatrix_TransformPoint34(&draw.eye, &draw.eyeWorld, &toMesh);
    const bool cullBackFaces = (tsRender_GetFlags() & TS_RENDER_CULL_BACKFACES) != 0;
    for (int32_t f = 0; f < mesh->faceCount && mesh->faces; ++f)
    {
        tsFace* face = &mesh->faces[f];
        if (face->vertexCount < 1 || !face->vertexIndices) continue;
        tsVector3 toEye;
        tsVector_Sub3(&toEye, &draw.eye, &mesh->vertices[face->vertexIndices[0]]);
        // A face is seen from the front when the eye lies on its normal's side. With normal (0, 0,
        // 1) and a vertex at z = 2, an eye at z = 5 gives 3, the front; at z = 2 it gives 0, which
        // counts as the back.
        if (tsVector_Dot3(&toEye, &face->normal) > 0.0f)
            tsModel3_DrawFace(face, 0);
        else if ((face->type & TSFACE_DOUBLE_SIDED) || !cullBackFaces)
            tsModel3_DrawFace(face, 1);
    }
}

// Clips, lights, projects and queues one face of the mesh in the draw record. Nonzero reversed
// means that it is seen from behind. The result is 0 when nothing is queued.
int tsModel3_DrawFace(tsFace* face, int reversed)
{
    tsMesh* mesh = draw.mesh;
    tsCamera* camera = draw.camera;
    if (!face || !mesh || !camera) return 0;
    // Taken before clipping because the clipper writes texture vertices and intensities straight
    // into the polygon. Only the positions go through draw.clipped, since they still have to be
    // projected.
    tsPolygon* polygon = tsCache_AllocPolygon();
    if (!polygon) return 0;

    const int32_t geometry = std::min(face->geometryMode, draw.meshGeometry);
    int32_t lighting = std::min(face->lightingMode, draw.meshLighting);
    const int32_t texture = std::min(face->textureMode, draw.meshTexture);

    const tsDraw3DFace source{face->vertexCount, face->vertexIndices, face->texVertexIndices, draw.cameraVertices,
                              mesh->texVertices,  mesh->vertexLights,  nullptr};
    tsDraw3DVertices out{0, draw.clipped, polygon->texVertices, polygon->intensities};
    const int count = draw.meshClip != TSCLIP_SPHERE_INSIDE
                          ? tsDraw3D_ClipFace(camera->frustum, geometry, lighting, texture, &source, &out,
                                              &face->textureOffset)
                          : tsDraw3D_ClipFaceAttrs(geometry, lighting, texture, &source, &out, &face->textureOffset);
    // Clipping can leave fewer corners than the face had, or none; fewer than three enclose no
    // area.
    if (count < 3) return 0;

    float level = 0.0f;
    if (lighting == TS_LIGHTING_DIFFUSE)
    {
        tsVector3 normal = face->normal;
        // Seen from behind, the face is lit by the light that falls on that side, so the normal is
        // turned round on a copy.
        if (reversed) tsVector_Neg3InPlace(&normal);
        level = tsLight_CalcFaceIntensity(draw.meshLights, draw.meshLightPositions, draw.meshLightCount, face,
                                          &normal, mesh->vertices, camera->attenuation);
    }
    camera->projectList(polygon->vertices, draw.clipped, count);

    polygon->faceFlags = static_cast<uint32_t>(face->type);
    polygon->geometryMode = geometry;
    polygon->lightingMode = lighting;
    polygon->textureMode = texture;
    polygon->material = face->material;
    polygon->celIndex = face->cel;
    // With the ambient floor switched off this is 0, so the full ambient case in ReduceLighting
    // cannot arise.
    polygon->ambient = (tsRender_GetFlags() & TS_RENDER_AMBIENT_FLOOR) ? camera->ambientLight : 0.0f;
    polygon->faceLight = level;
    polygon->extraLight = face->extraLight;
    polygon->reversed = reversed;
    ReduceLighting(polygon, count);
    // Read back because the choice of pools depends on the reduced mode: a gouraud face that
    // turned out evenly lit is now diffuse and needs no intensities.
    lighting = polygon->lightingMode;

    uint32_t pools = TSCACHE_POOL_VERTICES;
    if (geometry == TS_GEOMETRY_TEXTURE) pools |= TSCACHE_POOL_TEXVERTICES;
    if (lighting == TS_LIGHTING_GOURAUD) pools |= TSCACHE_POOL_INTENSITIES;
    return tsCache_SubmitPolygon(0, count, pools);
}

int tsModel3_ReplaceMesh(tsModel3* model, int geoset, int meshIndex, const tsMesh* mesh)
{
    if (!model || !mesh || geoset < 0 || geoset >= std::min(model->geosetCount, TSMODEL3_MAX_GEOSETS)) return 0;
    tsGeoset& g = model->geosets[geoset];
    if (!g.meshes || meshIndex < 0 || meshIndex >= g.meshCount) return 0;
    // Copies the record, not the arrays behind it. The model's free functions will later release
    // the arrays that came with the new mesh, so they must come from tsRender_Alloc and have no
    // other owner. The old arrays are not released here; a caller who wants them must save the old
    // record first.
    g.meshes[meshIndex] = *mesh;
    return 1;
}

// Picks a geoset from depth z, with lower numbers for nearer things; a z equal to a limit already
// belongs to the next level. Without distances, or with a single geoset, the answer is 0.
int32_t tsModel3_LevelOfDetail(int32_t geosetCount, float z, const float distances[3])
{
    if (geosetCount <= 1 || !distances) return 0;
    // Two geosets switch at the second distance, three use the first and second. With distances 1,
    // 2 and 4 and z = 1.5, two geosets give 0, while three or four give 1.
    if (geosetCount == 2) return z < distances[1] ? 0 : 1;
    if (geosetCount == 3) return z < distances[0] ? 0 : (z < distances[1] ? 1 : 2);
    for (int32_t level = 0; level < 3; ++level)
        if (z < distances[level]) return level;
    return 3;
}
