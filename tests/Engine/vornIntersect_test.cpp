#include "vornIntersect.h"

#include "physicsTest.h"

#include "tsFace.h"
#include "tsModel3.h"

#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr float PI = 3.14159265358979f;

// A face on its own vertex array.
struct Polygon
{
    std::vector<tsVector3> vertices;
    std::vector<int32_t> indices;
    tsFace face{};

    Polygon(std::vector<tsVector3> points, tsVector3 normal) : vertices(std::move(points))
    {
        for (size_t i = 0; i < vertices.size(); ++i)
            indices.push_back(static_cast<int32_t>(i));
        face.vertexCount = static_cast<int32_t>(vertices.size());
        face.vertexIndices = indices.data();
        face.normal = normal;
    }
};

// The unit square of the floor z = 0, facing up, counter-clockwise from above.
Polygon Floor()
{
    return Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 1});
}

// A regular polygon of n vertices around the origin on z = 0, radius 1, facing up.
Polygon Round(int n)
{
    std::vector<tsVector3> points;
    for (int i = 0; i < n; ++i)
    {
        const float a = 2.0f * PI * static_cast<float>(i) / static_cast<float>(n);
        points.push_back({std::cos(a), std::sin(a), 0});
    }
    return Polygon(points, {0, 0, 1});
}

const tsVector3 down{0, 0, -1};
} // namespace

TEST(vornIntersectTest, PlaneSweepsFollowTheirEdgeCases)
{
    const tsVector3 n{0, 0, 1}, origin{0, 0, 0};
    struct Case
    {
        const char* what;
        tsVector3 from, dir;
        float length, radius;
        int flags;
        int hit;
        float dist;
    };
    const float s = std::sqrt(0.5f);
    const Case cases[] = {
        {"touching at the start", {0, 0, 0.05f}, down, 1, 0.1f, 0, 1, 0},
        {"overlap reported with the any-side flag", {0, 0, 0.05f}, down, 1, 0.1f, 0x400, 1, 0.05f},
        {"touching while moving away", {0, 0, 0.05f}, {0, 0, 1}, 1, 0.1f, 0, 1, 0},
        {"centre behind the plane", {0, 0, -0.05f}, down, 1, 0.1f, 0, 0, 0},
        {"straight down", {0, 0, 1}, down, 2, 0.1f, 0, 1, 0.9f},
        {"slanting", {0, 0, 1}, {s, 0, -s}, 2, 0, 0, 1, 1.0f / s},
        {"out of reach", {0, 0, 1}, down, 0.85f, 0.1f, 0, 0, 0},
        {"moving away", {0, 0, 1}, {0, 0, 1}, 2, 0.1f, 0, 0, 0},
        {"moving along", {0, 0, 1}, {1, 0, 0}, 2, 0.1f, 0, 0, 0},
        {"moving along exactly at contact height", {0, 0, 0.1f}, {1, 0, 0}, 2, 0.1f, 0, 0, 0},
        {"within tolerance of the plane counts as on it", {0, 0, -0.000005f}, down, 1, 0, 0, 1, 0},
        {"reach ends exactly at contact", {0, 0, 1}, down, 0.9f, 0.1f, 0, 1, 0.9f},
    };
    for (const Case& c : cases)
    {
        float dist = -1.0f;
        EXPECT_EQ(c.hit, vornIntersect_SweepFacePlane(&c.from, &c.dir, c.length, c.radius, &n, &origin, &dist, c.flags))
            << c.what;
        if (c.hit) { EXPECT_NEAR(c.dist, dist, 1e-5f) << c.what; }
    }
}

TEST(vornIntersectTest, FaceSweepsTellFaceEdgeAndVertexContacts)
{
    Polygon floor = Floor();
    struct Case
    {
        const char* what;
        tsVector3 from;
        float radius;
        int code;
        tsVector3 normal;
    };
    const Case cases[] = {
        {"inside", {0.5f, 0.5f, 1}, 0, 4, {0, 0, 1}},
        {"ray 0.001 outside an edge", {1.001f, 0.5f, 1}, 0, 0, {}},
        {"sphere 0.001 outside an edge", {1.001f, 0.5f, 1}, 0.01f, 8, {0.001f, 0, 0.99f}},
        {"sphere beyond a corner", {1.005f, 1.005f, 1}, 0.01f, 0x10, {0.005f, 0.005f, 0.99f}},
        {"sphere too far outside", {1.02f, 0.5f, 1}, 0.01f, 0, {}},
    };
    for (const Case& c : cases)
    {
        float dist = -1.0f;
        tsVector3 normal{};
        EXPECT_EQ(c.code, vornIntersect_SweepFace(&c.from, &down, 2, c.radius, &floor.face, floor.vertices.data(), &dist,
                                                  &normal, 0))
            << c.what;
        if (!c.code) continue;
        EXPECT_NEAR(1.0f - c.radius, dist, 1e-5f) << c.what;
        tsVector3 want = c.normal;
        tsVector_Normalize3(&want);
        // An edge contact's normal points from the edge back to where the sphere started.
        EXPECT_NEAR(want.x, normal.x, 1e-3f) << c.what;
        EXPECT_NEAR(want.z, normal.z, 1e-3f) << c.what;
    }
    // A face the motion does not meet head on counts only with the any-side flag.
    const tsVector3 below{0.5f, 0.5f, -1}, up{0, 0, 1};
    Polygon back({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {0, 0, -1});
    float dist = 0.0f;
    const tsVector3 above{0.5f, 0.5f, 1};
    EXPECT_EQ(0, vornIntersect_SweepFace(&below, &up, 2, 0, &floor.face, floor.vertices.data(), &dist, nullptr, 0));
    tsVector3 sideways{1, 0, 0};
    const tsVector3 onPlane{0.5f, 0.5f, 0.05f};
    EXPECT_EQ(0, vornIntersect_SweepFace(&onPlane, &sideways, 1, 0.1f, &floor.face, floor.vertices.data(), &dist,
                                         nullptr, 0));
    EXPECT_EQ(4, vornIntersect_SweepFace(&onPlane, &sideways, 1, 0.1f, &floor.face, floor.vertices.data(), &dist,
                                         nullptr, 0x400));
    EXPECT_EQ(0, vornIntersect_SweepFace(&above, &down, 2, 0, &back.face, back.vertices.data(), &dist, nullptr, 0));
}

// The inside test projects a face onto the two axes its normal leans least on, each of the six ways
// round its own: the unit floor square turned (by exact quarter and half turns) to face along each axis
// keeps every answer, the edges a point lies just outside of included, and a ray along the normal still
// meets its centre.
TEST(vornIntersectTest, AFaceTurnedToEachAxisKeepsItsInsideAndItsEdges)
{
    struct Turn
    {
        const char* facing;
        tsVector3 (*apply)(tsVector3);
    };
    const Turn turns[] = {
        {"+z", [](tsVector3 p) { return p; }},
        {"-z", [](tsVector3 p) { return tsVector3{p.x, -p.y, -p.z}; }},
        {"+x", [](tsVector3 p) { return tsVector3{p.z, p.x, p.y}; }},
        {"-x", [](tsVector3 p) { return tsVector3{-p.z, p.y, p.x}; }},
        {"+y", [](tsVector3 p) { return tsVector3{p.y, p.z, p.x}; }},
        {"-y", [](tsVector3 p) { return tsVector3{p.x, -p.z, p.y}; }},
    };
    struct Case
    {
        const char* what;
        tsVector3 point; // on the floor square's plane
        float radius;
        int inside;
        vornEdgeMask edges;
    };
    const Case cases[] = {
        {"centre", {0.5f, 0.5f, 0}, 0, 1, 0},
        {"centre, sphere", {0.5f, 0.5f, 0}, 0.1f, 1, 0},
        {"ray just past edge 0", {0.5f, -0.05f, 0}, 0, 0, 0},
        {"sphere just past edge 0", {0.5f, -0.05f, 0}, 0.1f, 1, 0x1},
        {"sphere just past edge 1", {1.05f, 0.5f, 0}, 0.1f, 1, 0x2},
        {"sphere just past edge 2", {0.5f, 1.05f, 0}, 0.1f, 1, 0x4},
        {"sphere just past edge 3", {-0.05f, 0.5f, 0}, 0.1f, 1, 0x8},
        {"sphere past the corner of edges 1 and 2", {1.05f, 1.05f, 0}, 0.1f, 1, 0x6},
        {"sphere too far past edge 3", {-0.2f, 0.5f, 0}, 0.1f, 0, 0},
        {"ray past two edges", {1.5f, -0.5f, 0}, 0, 0, 0},
    };
    for (const Turn& turn : turns)
    {
        Polygon floor = Floor();
        for (tsVector3& v : floor.vertices)
            v = turn.apply(v);
        floor.face.normal = turn.apply(floor.face.normal);
        for (const Case& c : cases)
        {
            const tsVector3 point = turn.apply(c.point);
            vornEdgeMask mask = ~vornEdgeMask{0};
            EXPECT_EQ(c.inside, vornIntersect_FaceContainsPoint(&point, c.radius, &floor.face, floor.vertices.data(), &mask))
                << turn.facing << ": " << c.what;
            if (c.inside)
            {
                EXPECT_EQ(c.edges, mask) << turn.facing << ": " << c.what;
            }
        }
        const tsVector3 n = floor.face.normal;
        const tsVector3 centre = turn.apply({0.5f, 0.5f, 0});
        const tsVector3 from = tsVector_Add(centre, n), back = tsVector_Scale(n, -1.0f);
        float dist = 0.0f;
        EXPECT_EQ(VORNINTERSECT_FACE, vornIntersect_SweepFace(&from, &back, 2, 0, &floor.face, floor.vertices.data(),
                                                              &dist, nullptr, 0))
            << turn.facing;
        EXPECT_EQ(1.0f, dist) << turn.facing;
    }
}

TEST(vornIntersectTest, AdjoinSweepsLetThePlaneDecideForSpheresAndTheFaceForRays)
{
    Polygon opening = Floor();
    const tsVector3 outside{1.5f, 0.5f, 1}, inside{0.5f, 0.5f, 1};
    float dist = -1.0f;
    EXPECT_EQ(4, vornIntersect_SweepFaceEdges(&outside, &down, 2, 0.01f, &opening.face, opening.vertices.data(), &dist, 0));
    EXPECT_NEAR(0.99f, dist, 1e-5f);
    EXPECT_EQ(0, vornIntersect_SweepFaceEdges(&outside, &down, 2, 0, &opening.face, opening.vertices.data(), &dist, 0));
    EXPECT_EQ(4, vornIntersect_SweepFaceEdges(&inside, &down, 2, 0, &opening.face, opening.vertices.data(), &dist, 0));
    EXPECT_NEAR(1.0f, dist, 1e-5f);
}

TEST(vornIntersectTest, FacesOfManyVerticesKeepEveryEdgeInTheMask)
{
    // Contacts just outside edges far beyond the 32nd, and beyond the 63rd that shares the top bit.
    for (int n : {40, 70, 200})
    {
        Polygon round = Round(n);
        for (int edge : {0, 5, n / 2 + 3, n - 2, n - 1})
        {
            const float a = 2.0f * PI * (static_cast<float>(edge) + 0.5f) / static_cast<float>(n);
            const float apothem = std::cos(PI / static_cast<float>(n));
            const tsVector3 near{(apothem + 0.002f) * std::cos(a), (apothem + 0.002f) * std::sin(a), 1};
            const tsVector3 far{(apothem + 0.05f) * std::cos(a), (apothem + 0.05f) * std::sin(a), 1};
            float dist = 0.0f;
            tsVector3 normal{};
            EXPECT_EQ(8, vornIntersect_SweepFace(&near, &down, 2, 0.01f, &round.face, round.vertices.data(), &dist, &normal, 0))
                << n << " vertices, edge " << edge;
            // The normal leans out across the edge that was touched, not any other.
            EXPECT_GT(normal.x * std::cos(a) + normal.y * std::sin(a), 0.0f) << n << " " << edge;
            EXPECT_EQ(0, vornIntersect_SweepFace(&far, &down, 2, 0.01f, &round.face, round.vertices.data(), &dist, nullptr, 0))
                << n << " vertices, edge " << edge;
            vornEdgeMask mask = 0;
            const tsVector3 onPlane{near.x, near.y, 0};
            ASSERT_EQ(1, vornIntersect_FaceContainsPoint(&onPlane, 0.01f, &round.face, round.vertices.data(), &mask));
            const int bit = edge < 63 ? edge : 63;
            EXPECT_NE(0u, mask & (vornEdgeMask{1} << bit)) << n << " " << edge;
        }
        const tsVector3 centre{0.1f, 0.1f, 1};
        float dist = 0.0f;
        EXPECT_EQ(4, vornIntersect_SweepFace(&centre, &down, 2, 0.01f, &round.face, round.vertices.data(), &dist, nullptr, 0));
    }
}

TEST(vornIntersectTest, SphereSweepsCountStartsInsideAndLateEntriesAsTouches)
{
    const tsVector3 x{1, 0, 0};
    struct Case
    {
        const char* what;
        tsVector3 from;
        float length;
        int allowInside, flags;
        int hit;
        float dist;
    };
    const Case cases[] = {
        {"head on", {-0.6f, 0, 0}, 0.5f, 0, 0, 1, 0.4f},
        {"head on, short", {-0.6f, 0, 0}, 0.3f, 0, 0, 0, 0},
        {"passing at 0.15, entry beyond the travel", {-0.6f, 0.15f, 0}, 0.4f, 0, 0, 1, 0},
        {"passing at 0.25", {-0.6f, 0.25f, 0}, 2, 0, 0, 0, 0},
        {"starting inside", {-0.1f, 0, 0}, 1, 0, 0, 1, 0},
        {"behind, moving away", {0.1f, 0.05f, 0}, 1, 0, 0, 0, 0},
        {"behind but inside, allowed", {0.1f, 0.05f, 0}, 1, 1, 0, 1, 0},
        {"behind but inside, overlap distance", {0.1f, 0, 0}, 1, 1, 0x400, 1, 0.1f},
        {"no travel, inside", {0.05f, 0, 0}, 0, 0, 0, 1, 0},
    };
    const tsVector3 centre{0, 0, 0};
    for (const Case& c : cases)
    {
        float dist = -1.0f;
        EXPECT_EQ(c.hit, vornIntersect_SweepSphere(&c.from, &x, c.length, 0.1f, &centre, 0.1f, &dist, c.allowInside, c.flags))
            << c.what;
        if (c.hit) { EXPECT_NEAR(c.dist, dist, 1e-5f) << c.what; }
    }
}

// A mesh sweep keeps the nearest face; among faces met at the same distance a face contact wins over
// an edge or vertex one, then the face that meets the move more head on, and on a full tie the first.
TEST(vornIntersectTest, MeshSweepsBreakTiesByContactThenFacingThenOrder)
{
    // The unit floor square as two triangles about its diagonal; then a slope beside it.
    std::vector<tsVector3> vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::vector<int32_t> indices = {0, 1, 2, 0, 2, 3};
    tsFace faces[2]{};
    for (int f = 0; f < 2; ++f)
    {
        faces[f].vertexCount = 3;
        faces[f].vertexIndices = &indices[static_cast<size_t>(f) * 3];
        faces[f].normal = {0, 0, 1};
    }
    tsMesh mesh{};
    mesh.vertices = vertices.data();
    mesh.vertexCount = static_cast<int32_t>(vertices.size());
    mesh.faces = faces;
    mesh.faceCount = 2;
    const tsVector3 down{0, 0, -1};
    // Straight down onto the diagonal: both triangles are met face on at the same distance.
    const tsVector3 onDiagonal{0.5f, 0.5f, 1.0f};
    float dist = -1.0f;
    const tsFace* face = nullptr;
    tsVector3 normal{};
    EXPECT_EQ(VORNINTERSECT_FACE, vornIntersect_SweepMesh(&onDiagonal, &down, 2.0f, 0.1f, &mesh, &dist, &face, &normal));
    EXPECT_NEAR(0.9f, dist, 1e-5f);
    EXPECT_EQ(&faces[0], face) << "a full tie keeps the first face";
    // Off the diagonal, inside the second triangle only: that one.
    const tsVector3 inSecond{0.25f, 0.75f, 1.0f};
    face = nullptr;
    EXPECT_EQ(VORNINTERSECT_FACE, vornIntersect_SweepMesh(&inSecond, &down, 2.0f, 0.1f, &mesh, &dist, &face, &normal));
    EXPECT_EQ(&faces[1], face);
}

class vornIntersectWorldTest : public PhysicsTest
{
};

TEST_F(vornIntersectWorldTest, PointsAreInASectorByItsInwardNormals)
{
    std::vector<levelKit::Room> rooms = levelKit::Row(2);
    rooms[0].sectorFlags = VORNSECTOR_COLLIDE_BOX;
    Build(rooms);
    const vornSector* room = &world->sectors[0];
    struct Case
    {
        tsVector3 p;
        float radius;
        int inside;
    };
    const Case cases[] = {
        {{2, 2, 1}, 0, 1},      {{2, 2, 0}, 0, 1},         {{2, 2, 0.000005f}, 0, 1}, {{2, 2, -0.01f}, 0, 0},
        {{2, 2, 0.1f}, 0.2f, 0}, {{3.9f, 2, 1}, 0.2f, 0}, // the opening to room 1 bounds it as a wall does
        {{4.1f, 2, 1}, 0, 0},    {{0.3f, 0.3f, 0.3f}, 0.2f, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, vornIntersect_PointInSector(&c.p, c.radius, room)) << c.p.x << "," << c.p.z << " r" << c.radius;
    // The collide box answers for points well inside without a look at the surfaces.
    world->sectors[0].collideBox[1] = {10, 10, 10};
    const tsVector3 beyond{5, 2, 1};
    EXPECT_EQ(1, vornIntersect_PointInSector(&beyond, 0, room));
}

TEST_F(vornIntersectWorldTest, ModelSweepsUseTheModelsFacesInWorldAxes)
{
    Build(levelKit::Row(1));
    levelKit::BoxModel box(0.5f, 0.5f, 0.25f);
    vornThing crate = levelKit::Template(VORNTHING_COG, 0.8f);
    crate.collideType = 3;
    crate.moveType = VORNTHING_MOVE_NONE;
    crate.render.kind = TS_THING_MODEL;
    crate.render.model = &box.model;
    vornThing_SetPosition(&crate, {2, 2, 1});
    // Rolled a quarter turn: its local top now faces world -x.
    const tsVector3 roll{0, 0, 90};
    tsMatrix_BuildRotate34(&crate.orientation, &roll);
    // Whichever way the roll turns, one of the top and the bottom now faces -x and the other +x.
    const int facingBack = crate.orientation.up.x < 0.0f ? 0 : 1;
    ASSERT_NEAR(1.0f, std::fabs(crate.orientation.up.x), 1e-5f);
    const tsVector3 from{0, 2, 1}, along{1, 0, 0};
    float dist = 0.0f;
    const tsMesh* mesh = nullptr;
    const tsFace* face = nullptr;
    tsVector3 normal{};
    const int code = vornIntersect_SweepModel(nullptr, &from, &along, 4, 0.1f, &crate, 0, &dist, &mesh, &face, &normal);
    EXPECT_EQ(4 | 1, code);
    EXPECT_NEAR(2.0f - 0.25f - 0.1f, dist, 1e-4f);
    EXPECT_EQ(&box.mesh, mesh);
    EXPECT_EQ(&box.faces[facingBack], face);
    EXPECT_NEAR(-1.0f, normal.x, 1e-4f);
    // By bounding sphere only: contact with the 0.8 sphere, the normal from its centre.
    EXPECT_EQ(1, vornIntersect_SweepModel(nullptr, &from, &along, 4, 0.1f, &crate, 0x80, &dist, &mesh, &face, &normal));
    EXPECT_NEAR(2.0f - 0.9f, dist, 1e-4f);
    EXPECT_NEAR(-1.0f, normal.x, 1e-4f);
    // A mover of the face type sweeps the other's sphere against its own model; the normal faces back.
    vornThing ball = levelKit::Template(VORNTHING_DEBRIS, 0.1f);
    vornThing_SetPosition(&ball, {3, 2, 1});
    vornThing_SetPosition(&crate, from);
    EXPECT_EQ(4 | 1, vornIntersect_SweepModel(&crate, &from, &along, 4, 0.8f, &ball, 0, &dist, &mesh, &face, &normal));
    EXPECT_NEAR(3.0f - 0.25f - 0.1f, dist, 1e-4f);
    EXPECT_EQ(&box.faces[1 - facingBack], face);
    EXPECT_NEAR(-1.0f, normal.x, 1e-4f);
}

namespace
{
// A jointed figure: a body box on the root node at the model's origin and a head box on a child node
// 0.7 above it, each mesh stored about its own node as a model file keeps it. Standing at (2, 2, 1): the
// body spans z 0.5..1.5, the head 1.6..1.8, both 0.2 deep along x around x = 2.
struct Figure
{
    levelKit::BoxModel body{0.1f, 0.2f, 0.5f};
    levelKit::BoxModel head{0.1f, 0.1f, 0.1f};
    std::array<tsMesh, 2> meshes{};
    std::array<tsHierarchyNode, 2> nodes{};
    tsModel3 model{};

    Figure()
    {
        meshes = {body.mesh, head.mesh};
        model.geosets[0].meshes = meshes.data();
        model.geosets[0].meshCount = 2;
        model.geosetCount = 1;
        nodes[0].index = 0;
        nodes[0].mesh = 0;
        nodes[0].child = &nodes[1];
        nodes[0].childCount = 1;
        nodes[1].index = 1;
        nodes[1].mesh = 1;
        nodes[1].parent = &nodes[0];
        nodes[1].pos = {0, 0, 0.7f};
        model.nodes = nodes.data();
        model.nodeCount = 2;
        model.radius = 0.85f;
    }

    vornThing Thing(int32_t collideType) const
    {
        vornThing t = levelKit::Template(VORNTHING_ACTOR, 0.25f);
        t.collideType = collideType;
        t.render.kind = TS_THING_MODEL;
        t.render.model = const_cast<tsModel3*>(&model);
        vornThing_SetPosition(&t, {2, 2, 1});
        return t;
    }
};
} // namespace

// Each mesh of a jointed model is met where its node holds it: the head above the body, not at the
// model's origin where its file stores it.
TEST_F(vornIntersectWorldTest, ModelSweepsMeetEachMeshWhereItsNodePlacesIt)
{
    Build(levelKit::Row(1));
    const Figure figure;
    vornThing thing = figure.Thing(VORNINTERSECT_COLLIDE_FACES);
    thing.collideSize = 0.9f; // the face type looks for faces within its own sphere only
    vornThing_PlaceChanged(&thing);
    const tsVector3 along{1, 0, 0};
    struct Case
    {
        const char* what;
        float z;
        int code;
        const tsMesh* mesh;
        const tsFace* face;
    };
    const Case cases[] = {
        {"through the head", 1.7f, 4 | 1, &figure.meshes[1], &figure.head.faces[3]},
        {"through the body", 1.3f, 4 | 1, &figure.meshes[0], &figure.body.faces[3]},
        {"through the neck", 1.55f, 0, nullptr, nullptr},
        {"over the head", 1.9f, 0, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const tsVector3 from{0, 2, c.z};
        float dist = -1.0f;
        const tsMesh* mesh = nullptr;
        const tsFace* face = nullptr;
        tsVector3 normal{};
        EXPECT_EQ(c.code, vornIntersect_SweepModel(nullptr, &from, &along, 4, 0.02f, &thing, 0, &dist, &mesh,
                                                   &face, &normal));
        if (!c.code) continue;
        EXPECT_NEAR(2.0f - 0.1f - 0.02f, dist, 1e-4f);
        EXPECT_EQ(c.mesh, mesh);
        EXPECT_EQ(c.face, face);
        EXPECT_NEAR(-1.0f, normal.x, 1e-4f);
    }
}

// A body meets moving things by its sphere and strikes (shots, and blades whose sweep says so) by its
// model's faces, out to the model's radius; a thing of the sphere type shows strikes only its sphere.
TEST_F(vornIntersectWorldTest, StrikesMeetABodyByItsModelAndEverythingElseByItsSphere)
{
    Build(levelKit::Row(1));
    const Figure figure;
    vornThing shot = levelKit::Template(VORNTHING_WEAPON, 0.05f);
    vornThing crate = levelKit::Template(VORNTHING_DEBRIS, 0.05f);
    vornThing swordsman = levelKit::Template(VORNTHING_ACTOR, 0.05f);
    const tsVector3 along{1, 0, 0};
    constexpr int STRIKE = VORNINTERSECT_STRIKE;
    static_assert(VORNCOLLIDE_STRIKE == VORNINTERSECT_STRIKE);
    struct Case
    {
        const char* what;
        const vornThing* mover;
        int flags;
        int32_t collideType;
        float y, z;
        int code;
        float dist;
    };
    const Case cases[] = {
        {"a shot at the head", &shot, 0, VORNINTERSECT_COLLIDE_BODY, 2, 1.7f, 4 | 1, 2.0f - 0.1f - 0.05f},
        {"a shot at the chest", &shot, 0, VORNINTERSECT_COLLIDE_BODY, 2, 1.3f, 4 | 1, 2.0f - 0.1f - 0.05f},
        {"a shot at the middle", &shot, 0, VORNINTERSECT_COLLIDE_BODY, 2, 1.0f, 4 | 1, 2.0f - 0.1f - 0.05f},
        {"a shot over the head", &shot, 0, VORNINTERSECT_COLLIDE_BODY, 2, 1.9f, 0, 0},
        {"a shot beside the chest", &shot, 0, VORNINTERSECT_COLLIDE_BODY, 2.3f, 1.3f, 0, 0},
        {"a shot beside the middle, inside the sphere", &shot, 0, VORNINTERSECT_COLLIDE_BODY, 2.27f, 1.0f, 0, 0},
        {"a crate at the head", &crate, 0, VORNINTERSECT_COLLIDE_BODY, 2, 1.7f, 0, 0},
        {"a crate at the middle", &crate, 0, VORNINTERSECT_COLLIDE_BODY, 2, 1.0f, 1, 2.0f - 0.25f - 0.05f},
        {"a shot at a sphere's head", &shot, 0, 1, 2, 1.7f, 0, 0},
        {"a shot at a sphere's middle", &shot, 0, 1, 2, 1.0f, 1, 2.0f - 0.25f - 0.05f},
        {"a blade at the chest", &swordsman, STRIKE, VORNINTERSECT_COLLIDE_BODY, 2, 1.3f, 4 | 1, 2.0f - 0.1f - 0.05f},
        {"a blade over the head", &swordsman, STRIKE, VORNINTERSECT_COLLIDE_BODY, 2, 1.9f, 0, 0},
        {"a blade at a sphere's head", &swordsman, STRIKE, 1, 2, 1.7f, 0, 0},
        {"a walker's sweep at the head", &swordsman, 0, VORNINTERSECT_COLLIDE_BODY, 2, 1.7f, 0, 0},
        {"a walker's sweep at the middle", &swordsman, 0, VORNINTERSECT_COLLIDE_BODY, 2, 1.0f, 1, 2.0f - 0.25f - 0.05f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const vornThing body = figure.Thing(c.collideType);
        const tsVector3 from{0, c.y, c.z};
        float dist = -1.0f;
        EXPECT_EQ(c.code, vornIntersect_SweepModel(c.mover, &from, &along, 4, 0.05f, &body, c.flags, &dist, nullptr,
                                                   nullptr, nullptr));
        if (c.code)
        {
            EXPECT_NEAR(c.dist, dist, 1e-4f);
        }
        // The search finds the body exactly when the sweep meets it: its reach is the model's for strikes.
        vornThing templ = levelKit::Template(VORNTHING_ACTOR, 0.25f);
        templ.collideType = c.collideType;
        vornThing* placed = Make(templ, body.position, 0);
        ASSERT_NE(nullptr, placed);
        placed->render.kind = TS_THING_MODEL;
        placed->render.model = body.render.model;
        vornCollide_Search(&world->sectors[0], const_cast<vornThing*>(c.mover), &from, &along, 4, 0.05f,
                           VORNCOLLIDE_NO_CROSSINGS | c.flags);
        int found = 0;
        while (vornCollideHit* hit = vornCollide_NextHit())
            found += (hit->flags & VORNCOLLIDE_HIT_THING) && hit->thing == placed;
        vornCollide_EndSearch();
        EXPECT_EQ(c.code ? 1 : 0, found);
        placed->render.kind = TS_THING_NONE;
        placed->render.model = nullptr;
        vornThing_FreeNow(placed);
    }
}
