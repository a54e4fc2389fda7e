// oztool world: writes box worlds for fixtures and the sample episode, and loads a world through the
// engine's own loader to report what it holds.

#include "oztool.h"
#include "toolGameFolder.h"
#include "toolWorldFile.h"

#include "vornCamera.h"
#include "vornMain.h"
#include "vornRender.h"

#include "vornMaterial.h"
#include "vornModel.h"
#include "vornParticle.h"
#include "vornPuppet.h"
#include "vornSector.h"
#include "vornSurface.h"
#include "vornSprite.h"
#include "vornTemplate.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsCanvas.h"
#include "tsColormap.h"
#include "tsRender.h"
#include "tsSpanBuffer.h"

#include "stdBitmap.h"
#include "stdBmp.h"
#include "stdDisplay.h"

#include "stdCore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Room in the material cache for the materials of each model a box world names.
constexpr int MATERIALS_PER_MODEL = 8;

struct tBoxWorld
{
    int rooms = 2;
    float width = 4.0f, depth = 4.0f, height = 3.0f; // x, y and z extent of each room
    std::string material;                            // empty: the surfaces have none
    std::string colormap = "dflt.cmp";
    std::vector<std::string> templates; // "NAME BASE key=value ...", written as they stand
    std::vector<std::string> models;    // the "models" section; the material cache gets room for theirs
    std::vector<std::string> sprites;   // the "sprites" section; one material each
    struct Thing
    {
        std::string templ, name;
        int room;
        std::vector<std::string> params; // "key=value"
    };
    std::vector<Thing> things;
    int thingCapacity = 0; // 0: room for the things placed and 32 more
    // Openings by the lower of their two rooms: closed ones do not render (a door of the material that
    // things still pass), window ones show the material translucent.
    std::vector<int> closed, windows;
    std::vector<std::string> sounds; // files of the game's sound folder, loaded with the level
    std::vector<std::string> cogs; // "SCRIPT [VALUE ...]", instances of scripts of the game's cog folder
    uint32_t skyFlags = 0; // added to every ceiling: 0x200 horizon sky, 0x400 ceiling sky
    float texels = 1.0f;   // texels across each surface's texture coordinates
};

bool Has(const std::vector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The words of a text, split at spaces and tabs.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    size_t pos = 0;
    while (pos < text.size())
    {
        const size_t start = text.find_first_not_of(" \t", pos);
        if (start == std::string::npos) break;
        size_t end = text.find_first_of(" \t", start);
        if (end == std::string::npos) end = text.size();
        words.push_back(text.substr(start, end - start));
        pos = end;
    }
    return words;
}

// A word the world file would read as something else (a comment, a section line, an empty word).
bool PlainWord(const std::string& word)
{
    return !word.empty() && word.find_first_of("#\n\r") == std::string::npos && word.size() < 64;
}

// The words of an option's value when there are at least `least` and each is plain, else none.
std::vector<std::string> PlainWords(const std::string& text, size_t least)
{
    std::vector<std::string> words = Words(text);
    if (words.size() < least || !std::all_of(words.begin(), words.end(), PlainWord)) words.clear();
    return words;
}

std::string Joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& w : words)
        text += (text.empty() ? "" : " ") + w;
    return text;
}

struct tVec
{
    float x, y, z;
};

tVec Sub(tVec a, tVec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

tVec Cross(tVec a, tVec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(tVec a, tVec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// One wall, floor or ceiling of a room: four corners wound counter-clockwise seen from inside (the
// side its normal points to), its normal, its flags and the adjoin it holds.
struct tBoxSurface
{
    int corners[4];
    tVec normal;
    uint32_t flags;
    int adjoin; // -1: none
};

// Vertex k * 4 + y * 2 + z sits on the k-th wall plane across x, at the near or far y and the low
// or high z.
int Corner(int plane, int y, int z)
{
    return plane * 4 + y * 2 + z;
}

tVec VertexAt(const tBoxWorld& box, int index)
{
    const int plane = index / 4;
    return {plane * box.width, ((index / 2) % 2) * box.depth, (index % 2) * box.height};
}

// Orders a quad so that its winding agrees with its normal by the right-hand rule.
void Wind(const tBoxWorld& box, tBoxSurface* s)
{
    const tVec a = VertexAt(box, s->corners[0]), b = VertexAt(box, s->corners[1]),
               c = VertexAt(box, s->corners[2]);
    if (Dot(Cross(Sub(b, a), Sub(c, a)), s->normal) < 0) std::swap(s->corners[1], s->corners[3]);
}

void RoomSurfaces(const tBoxWorld& box, int room, tBoxSurface out[6])
{
    const int lo = room, hi = room + 1;
    const uint32_t wall = 0x4, floor = 0x5, ceiling = wall | box.skyFlags;
    const int adjoinLow = room > 0 ? 2 * (room - 1) + 1 : -1;
    const int adjoinHigh = room < box.rooms - 1 ? 2 * room : -1;
    out[0] = {{Corner(lo, 0, 0), Corner(hi, 0, 0), Corner(hi, 1, 0), Corner(lo, 1, 0)}, {0, 0, 1}, floor, -1};
    out[1] = {{Corner(lo, 0, 1), Corner(lo, 1, 1), Corner(hi, 1, 1), Corner(hi, 0, 1)}, {0, 0, -1}, ceiling, -1};
    out[2] = {{Corner(lo, 0, 0), Corner(lo, 1, 0), Corner(lo, 1, 1), Corner(lo, 0, 1)},
              {1, 0, 0},
              adjoinLow < 0 ? wall : 0u,
              adjoinLow};
    out[3] = {{Corner(hi, 0, 0), Corner(hi, 0, 1), Corner(hi, 1, 1), Corner(hi, 1, 0)},
              {-1, 0, 0},
              adjoinHigh < 0 ? wall : 0u,
              adjoinHigh};
    out[4] = {{Corner(lo, 0, 0), Corner(lo, 0, 1), Corner(hi, 0, 1), Corner(hi, 0, 0)}, {0, 1, 0}, wall, -1};
    out[5] = {{Corner(lo, 1, 0), Corner(hi, 1, 0), Corner(hi, 1, 1), Corner(lo, 1, 1)}, {0, -1, 0}, wall, -1};
    for (int i = 0; i < 6; ++i)
        Wind(box, &out[i]);
}

bool WriteBox(const tBoxWorld& box, const char* path)
{
    const int rooms = box.rooms;
    tOzToolWorldGeometry geometry;
    geometry.colormaps = {box.colormap};
    for (int i = 0; i < (rooms + 1) * 4; ++i)
    {
        const tVec v = VertexAt(box, i);
        geometry.vertices.push_back({v.x, v.y, v.z});
    }
    const double texels = box.texels;
    geometry.texVertices = {{0.0, 0.0}, {texels, 0.0}, {texels, texels}, {0.0, texels}};
    for (int i = 0; i < 2 * (rooms - 1); ++i) // each opening's two sides name each other
        geometry.adjoins.push_back({Has(box.closed, i / 2) ? 0x2u : 0x3u, i ^ 1});
    const int material = box.material.empty() ? -1 : 0;
    std::vector<tOzToolWorldSector> sectors;
    const float radius =
        0.5f * std::sqrt(box.width * box.width + box.depth * box.depth + box.height * box.height);
    for (int r = 0; r < rooms; ++r)
    {
        tBoxSurface s[6];
        RoomSurfaces(box, r, s);
        for (int k = 0; k < 6; ++k)
        {
            const bool opening = s[k].adjoin >= 0;
            const int pair = s[k].adjoin / 2;
            const bool door = opening && Has(box.closed, pair), window = opening && Has(box.windows, pair);
            // Openings between rooms are drawn textured when they hold a door or a window.
            geometry.surfaces.push_back(
                {.material = opening && !door && !window ? -1 : material,
                 .flags = s[k].flags,
                 .faceFlags = window ? 0x2u : 0x0u,
                 .geometry = 4,
                 .adjoin = s[k].adjoin,
                 .extra = 0.0,
                 .vertex = {s[k].corners[0], s[k].corners[1], s[k].corners[2], s[k].corners[3]},
                 .tex = {0, 1, 2, 3},
                 .light = {1.0, 1.0, 1.0, 1.0},
                 .normal = {s[k].normal.x, s[k].normal.y, s[k].normal.z}});
        }
        const float x0 = r * box.width, x1 = (r + 1) * box.width;
        tOzToolWorldSector sector;
        sector.lo = {x0, 0.0, 0.0};
        sector.hi = {x1, box.depth, box.height};
        sector.center = {0.5f * (x0 + x1), 0.5f * box.depth, 0.5f * box.height};
        sector.radius = radius;
        sector.boxed = true;
        for (int k = 0; k < 8; ++k)
            sector.vertices.push_back(r * 4 + k);
        sector.firstSurface = r * 6;
        sector.surfaceCount = 6;
        sectors.push_back(sector);
    }

    tOzToolWorldFile file;
    if (!ozTool_WorldFileOpen(&file, path)) return false;
    ozTool_WorldLine(&file, "# " + std::to_string(rooms) +
                                " box rooms in a row along x, written by oztool world box.");
    // Box rooms are a few units across: their mip levels switch within a few units, so that one room
    // shows several levels.
    ozTool_WorldHeader(&file, tOzToolWorldHeader{.mipDistances = {1.0, 2.0, 3.0, 4.0}});
    const int modelMaterials = static_cast<int>(box.models.size()) * MATERIALS_PER_MODEL;
    const int spriteMaterials = static_cast<int>(box.sprites.size());
    std::vector<std::string> materials;
    if (!box.material.empty()) materials.push_back(box.material + " 1 1");
    ozTool_WorldList(&file, "materials", "materials",
                     static_cast<int>(materials.size()) + modelMaterials + spriteMaterials, materials);
    if (!box.models.empty())
        ozTool_WorldList(&file, "models", "models", static_cast<int>(box.models.size()), box.models);
    if (!box.sprites.empty())
        ozTool_WorldList(&file, "sprites", "sprites", static_cast<int>(box.sprites.size()), box.sprites);
    ozTool_WorldGeometry(&file, geometry);
    ozTool_WorldSectors(&file, sectors);
    if (!box.sounds.empty())
        ozTool_WorldList(&file, "sounds", "sounds", static_cast<int>(box.sounds.size()), box.sounds, false);
    // The scripts go before the templates: a template's class script (cog=) is made an instance while
    // the template is read. The instance count makes room for those beside the level's own.
    std::vector<std::string> scripts;
    auto addScript = [&](const std::string& script)
    {
        if (std::find(scripts.begin(), scripts.end(), script) == scripts.end()) scripts.push_back(script);
    };
    for (const std::string& cog : box.cogs)
        addScript(Words(cog)[0]);
    int classCogs = 0;
    for (const std::string& templ : box.templates)
        for (const std::string& word : Words(templ))
            if (word.rfind("cog=", 0) == 0 && word.size() > 4)
            {
                addScript(word.substr(4));
                ++classCogs;
            }
    if (!scripts.empty())
    {
        ozTool_WorldList(&file, "cogscripts", "scripts", static_cast<int>(scripts.size()), scripts);
        ozTool_WorldList(&file, "cogs", "cogs", static_cast<int>(box.cogs.size()) + classCogs, box.cogs);
    }
    if (!box.templates.empty())
        ozTool_WorldList(&file, "templates", "templates", static_cast<int>(box.templates.size()),
                         box.templates, false);
    if (!box.things.empty() || box.thingCapacity > 0)
    {
        std::vector<tOzToolWorldThing> things;
        for (const tBoxWorld::Thing& t : box.things)
        {
            const float x = (t.room + 0.5f) * box.width, y = 0.5f * box.depth;
            things.push_back({t.templ, t.name, {x, y, 0.0}, {}, t.room, t.params});
        }
        ozTool_WorldThings(
            &file, box.thingCapacity > 0 ? box.thingCapacity : static_cast<int>(box.things.size()) + 32,
            things);
    }
    return ozTool_WorldFileClose(&file);
}

bool ParseFloat(const char* text, float* out)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (!end || *end || !(value > 0.0) || value > 1.0e6) return false;
    *out = static_cast<float>(value);
    return true;
}

int Box(int argc, char** argv)
{
    tBoxWorld box;
    int i = 0;
    for (; i < argc - 1; ++i)
    {
        const std::string option = argv[i];
        if (option == "--rooms" && i + 1 < argc - 1)
        {
            box.rooms = std::atoi(argv[++i]);
            if (box.rooms < 1 || box.rooms > 1000) break;
        }
        else if (option == "--size" && i + 3 < argc - 1)
        {
            if (!ParseFloat(argv[i + 1], &box.width) || !ParseFloat(argv[i + 2], &box.depth) ||
                !ParseFloat(argv[i + 3], &box.height))
                break;
            i += 3;
        }
        else if (option == "--material" && i + 1 < argc - 1)
            box.material = argv[++i];
        else if (option == "--colormap" && i + 1 < argc - 1)
            box.colormap = argv[++i];
        else if ((option == "--model" || option == "--sprite") && i + 1 < argc - 1)
        {
            const std::string name = argv[++i];
            if (!PlainWord(name) || name.find_first_of(" \t") != std::string::npos) break;
            (option == "--model" ? box.models : box.sprites).push_back(name);
        }
        else if (option == "--template" && i + 1 < argc - 1)
        {
            const std::vector<std::string> words = PlainWords(argv[++i], 2);
            if (words.empty()) break;
            box.templates.push_back(Joined(words));
        }
        else if (option == "--sound" && i + 1 < argc - 1)
        {
            const std::vector<std::string> words = PlainWords(argv[++i], 1);
            if (words.size() != 1) break;
            box.sounds.push_back(words[0]);
        }
        else if (option == "--cog" && i + 1 < argc - 1)
        {
            const std::vector<std::string> words = PlainWords(argv[++i], 1);
            if (words.empty()) break;
            box.cogs.push_back(Joined(words));
        }
        else if (option == "--thing" && i + 1 < argc - 1)
        {
            const std::vector<std::string> words = PlainWords(argv[++i], 3);
            const bool plain = !words.empty();
            char* end = nullptr;
            const long room = plain ? std::strtol(words[2].c_str(), &end, 10) : -1;
            if (!plain || !end || *end || room < 0 || room >= box.rooms) break;
            box.things.push_back(
                {words[0], words[1], static_cast<int>(room), {words.begin() + 3, words.end()}});
        }
        else if ((option == "--closed" || option == "--window") && i + 1 < argc - 1)
        {
            char* end = nullptr;
            const long room = std::strtol(argv[++i], &end, 10);
            if (!end || *end || room < 0 || room > 1000) break;
            (option == "--closed" ? box.closed : box.windows).push_back(static_cast<int>(room));
        }
        else if (option == "--texels" && i + 1 < argc - 1)
        {
            if (!ParseFloat(argv[++i], &box.texels)) break;
        }
        else if (option == "--sky" && i + 1 < argc - 1)
        {
            const std::string kind = argv[++i];
            if (kind == "horizon")
                box.skyFlags = 0x200;
            else if (kind == "ceiling")
                box.skyFlags = 0x400;
            else
                break;
        }
        else if (option == "--things" && i + 1 < argc - 1)
        {
            box.thingCapacity = std::atoi(argv[++i]);
            if (box.thingCapacity < 1 || box.thingCapacity > static_cast<int>(VORNTHING_MAX)) break;
        }
        else
            break;
    }
    // A room named before --rooms changed the count is checked again against the final count.
    for (const tBoxWorld::Thing& thing : box.things)
        if (thing.room >= box.rooms) i = -1;
    for (const std::vector<int>* openings : {&box.closed, &box.windows})
        for (int room : *openings)
            if (room >= box.rooms - 1) i = -1;
    if (i != argc - 1 || ozTool_IsOptionLike(argv[argc - 1])) return OZTOOL_USAGE;
    return WriteBox(box, argv[argc - 1]) ? 0 : 1;
}

// The file that "info" was given, which the loader asks for as "ozl\<its name>".
std::string infoFile;
std::string infoName;
stdFile_t (*hostOpen)(const char*, const char*);

stdFile_t InfoOpen(const char* name, const char* mode)
{
    if (name && infoName == name) return hostOpen(infoFile.c_str(), mode);
    return hostOpen(name, mode);
}

// Loads the world as the engine names it, with the current folder as the game folder, and prints a
// line per count and the checksum.
int QuietMessage(const char*, ...)
{
    return 1;
}

std::vector<std::string> skippedSections;
void NoteSkipped(const char* name)
{
    skippedSections.push_back(name);
}

int Summarise(const char* name)
{
    // The loader's timing lines are for the engine console, not for this report.
    const tPrintFn printMessage = stdCore_host->printMessage;
    stdCore_host->printMessage = QuietMessage;
    tsRender_Startup(stdCore_host);
    vornMain_Startup(stdCore_host);
    skippedSections.clear();
    vornWorld_SetSkipCallback(NoteSkipped);
    vornWorld* world = vornWorld_New();
    vornWorld_current = world;
    const int loaded = world && vornWorld_Load(world, name);
    if (loaded)
    {
        std::printf("vertices: %u\n", world->vertexCount);
        std::printf("texture vertices: %u\n", world->texVertexCount);
        std::printf("adjoins: %u\n", world->adjoinCount);
        std::printf("surfaces: %u\n", world->surfaceCount);
        std::printf("sectors: %u\n", world->sectorCount);
        std::printf("colormaps: %u\n", world->colormapCount);
        std::printf("materials: %u\n", world->materialCount);
        std::printf("models: %u\n", world->modelCount);
        std::printf("sprites: %u\n", world->spriteCount);
        std::printf("particle clouds: %u\n", world->particleCount);
        std::printf("keyframes: %u\n", world->keyframeCount);
        std::printf("anim classes: %u\n", world->animClassCount);
        std::printf("templates: %u\n", world->templateCount);
        uint32_t placed = 0;
        for (uint32_t i = 0; world->things && i < world->thingCapacity; ++i)
            if (world->things[i].type != VORNTHING_FREE) ++placed;
        std::printf("things: %u\n", placed);
        std::printf("checksum: %08x\n", vornWorld_Checksum(world, 0));
        for (const std::string& skipped : skippedSections)
            std::printf("skipped: %s\n", skipped.c_str());
    }
    vornWorld_SetSkipCallback(nullptr);
    vornMain_Shutdown();
    tsRender_Shutdown();
    stdCore_host->printMessage = printMessage;
    return loaded ? 0 : 1;
}

int Check(int argc, char** argv)
{
    const char* folder;
    const char* name;
    if (!ozTool_PathAndWord(argc, argv, &folder, &name)) return OZTOOL_USAGE;
    return ozTool_UseGameFolder(folder) ? Summarise(name) : 1;
}

// A world file anywhere: its folder's parent is the game folder when the folder is "ozl", else the
// folder itself; the file is read whatever folder it is in.
int Info(const char* file)
{
    std::error_code error;
    const fs::path path = fs::absolute(file, error);
    if (error || !fs::is_regular_file(path, error))
    {
        std::fprintf(stderr, "oztool: cannot open '%s'\n", file);
        return 1;
    }
    fs::path game = path.parent_path();
    std::string folderName = game.filename().string();
    for (char& c : folderName)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (folderName == "ozl") game = game.parent_path();
    fs::current_path(game, error);
    infoFile = path.string();
    const std::string fileName = path.filename().string();
    infoName = "ozl\\" + fileName;
    hostOpen = stdCore_host->fileOpen;
    stdCore_host->fileOpen = InfoOpen;
    const int result = Summarise(fileName.c_str());
    stdCore_host->fileOpen = hostOpen;
    return result;
}
// The sector whose surfaces all face the point (on a plane counts as inside), or null.
vornSector* SectorAt(vornWorld* world, const tsVector3& p)
{
    for (uint32_t s = 0; s < world->sectorCount; ++s)
    {
        vornSector* sector = &world->sectors[s];
        bool inside = sector->surfaceCount > 0;
        for (uint32_t i = 0; inside && i < sector->surfaceCount; ++i)
        {
            const tsFace& face = sector->firstSurface[i].face;
            if (face.vertexCount < 1) continue;
            const tsVector3& v = world->vertices[face.vertexIndices[0]];
            inside = (p.x - v.x) * face.normal.x + (p.y - v.y) * face.normal.y + (p.z - v.z) * face.normal.z >= 0.0f;
        }
        if (inside) return sector;
    }
    return nullptr;
}

bool ParseNumber(const char* text, float* out)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (!end || *end || !std::isfinite(value) || std::fabs(value) > 1.0e6) return false;
    *out = static_cast<float>(value);
    return true;
}

struct tShot
{
    const char* folder = ".";
    const char* world = nullptr;
    const char* out = nullptr;
    tsVector3 at{};
    float yaw = 0.0f, pitch = 0.0f;
    int width = 320, height = 200;
    std::string mode = "span";
};

// One frame of the world from the point, drawn by the engine's renderer, written as an 8-bit .bmp with
// the world's first colormap's palette. The engine starts and opens the level as the game does: the
// render library, the engine's module table, the cameras; then one frame between the render library's
// frame begin and end.
int DrawShot(const tShot& shot)
{
    const tPrintFn printMessage = stdCore_host->printMessage;
    stdCore_host->printMessage = QuietMessage;
    tsRender_Startup(stdCore_host);
    tsRender_Open(0);
    vornMain_Startup(stdCore_host);
    vornCamera_Startup();

    const bool depth = shot.mode != "flat";
    tVideoFormat format{};
    format.width = shot.width;
    format.height = shot.height;
    format.colorFormat.bitsPerPixel = 8;
    tVBuffer* colour = stdDisplay_VBufferNew(&format, 0, 0, nullptr);
    format.colorFormat.bitsPerPixel = 16;
    tVBuffer* depthBuffer = depth ? stdDisplay_VBufferNew(&format, 0, 0, nullptr) : nullptr;
    tsCanvas canvas{};
    int result = 1;
    if (!colour || (depth && !depthBuffer))
        std::fprintf(stderr, "oztool: no memory for a %d x %d picture\n", shot.width, shot.height);
    else if (!vornMain_OpenWorld(shot.world))
        std::fprintf(stderr, "oztool: cannot load '%s'\n", shot.world);
    else if (vornSector* sector = SectorAt(vornWorld_current, shot.at); !sector)
        std::fprintf(stderr, "oztool: the point %g %g %g lies in no sector\n", shot.at.x, shot.at.y, shot.at.z);
    else
    {
        tsCanvas_Init(&canvas, depth ? TSCANVAS_DEPTH_BUFFER : 0, colour, depthBuffer, 0, 0, 0, 0,
                      TSCANVAS_DEPTH_SHIFT);
        stdDisplay_VBufferFill(colour, 0, nullptr);
        if (depthBuffer) stdDisplay_VBufferFill(depthBuffer, 0, nullptr);
        vornRender_SetFlags(VORN_RENDER_VERTEX_LIGHTS | (shot.mode == "span" ? 0u : VORN_RENDER_NO_SPAN_BUFFER));
        vornCamera_Open(&canvas, 1.0f);
        vornCameraRec* held = vornCamera_GetSlot(2);
        const tsVector3 angles{shot.pitch, shot.yaw, 0.0f};
        tsMatrix_BuildFromAnglesAndPos34(&held->matrix, &angles, &shot.at);
        held->eyeSector = sector;
        vornCamera_SetCurrent(held);
        tsRender_BeginFrame();
        vornMain_DrawFrame();
        tsRender_EndFrame();
        vornCamera_Close();

        uint8_t palette[768];
        std::memcpy(palette, vornWorld_current->colormaps[0].palette, sizeof palette);
        tBitmap bitmap{};
        bitmap.flags = STDBITMAP_FLAG_PALETTE;
        bitmap.colorFormat = colour->format.colorFormat;
        bitmap.palette = palette;
        bitmap.numFrames = 1;
        bitmap.frames = &colour;
        result = stdBmp_Write(shot.out, &bitmap) ? 0 : 1;
        if (result) std::fprintf(stderr, "oztool: cannot write '%s'\n", shot.out);
    }
    vornMain_CloseWorld();
    vornCamera_Shutdown();
    vornMain_Shutdown();
    tsRender_Close();
    if (colour) stdDisplay_VBufferFree(colour);
    if (depthBuffer) stdDisplay_VBufferFree(depthBuffer);
    tsRender_Shutdown();
    stdCore_host->printMessage = printMessage;
    return result;
}

int Shot(int argc, char** argv)
{
    tShot shot;
    int i = 0;
    if (argc >= 2 && std::strcmp(argv[0], "-path") == 0)
    {
        shot.folder = argv[1];
        i = 2;
    }
    bool at = false, look = false;
    for (; i < argc; ++i)
    {
        const std::string word = argv[i];
        if (word == "--at" && i + 3 < argc)
        {
            if (!ParseNumber(argv[i + 1], &shot.at.x) || !ParseNumber(argv[i + 2], &shot.at.y) ||
                !ParseNumber(argv[i + 3], &shot.at.z))
                return OZTOOL_USAGE;
            at = true;
            i += 3;
        }
        else if (word == "--look" && i + 2 < argc)
        {
            if (!ParseNumber(argv[i + 1], &shot.yaw) || !ParseNumber(argv[i + 2], &shot.pitch)) return OZTOOL_USAGE;
            look = true;
            i += 2;
        }
        else if (word == "--size" && i + 2 < argc)
        {
            char* end1 = nullptr;
            char* end2 = nullptr;
            const long w = std::strtol(argv[i + 1], &end1, 10), h = std::strtol(argv[i + 2], &end2, 10);
            // Only sizes every rasteriser draws: beyond them the span buffer would draw nothing.
            if (*end1 || *end2 || w < 16 || h < 16 || !tsSpanBuffer_SizeFits(static_cast<int32_t>(w), static_cast<int32_t>(h)))
                return OZTOOL_USAGE;
            shot.width = static_cast<int>(w);
            shot.height = static_cast<int>(h);
            i += 2;
        }
        else if (word == "--mode" && i + 1 < argc)
        {
            shot.mode = argv[++i];
            if (shot.mode != "flat" && shot.mode != "depth" && shot.mode != "span") return OZTOOL_USAGE;
        }
        else if (ozTool_IsOptionLike(argv[i]))
            return OZTOOL_USAGE;
        else if (!shot.world)
            shot.world = argv[i];
        else if (!shot.out)
            shot.out = argv[i];
        else
            return OZTOOL_USAGE;
    }
    if (!shot.world || !shot.out || !at || !look) return OZTOOL_USAGE;
    // The picture goes where it was asked for, before the game folder becomes the working folder.
    std::error_code error;
    const std::string out = fs::absolute(shot.out, error).string();
    if (!ozTool_UseGameFolder(shot.folder)) return 1;
    shot.out = out.c_str();
    return DrawShot(shot);
}
} // namespace

int ozTool_WorldMain(int argc, char** argv)
{
    if (argc >= 1 && std::strcmp(argv[0], "shot") == 0) return Shot(argc - 1, argv + 1);
    if (argc >= 1 && std::strcmp(argv[0], "box") == 0) return Box(argc - 1, argv + 1);
    if (argc >= 1 && std::strcmp(argv[0], "check") == 0) return Check(argc - 1, argv + 1);
    if (argc == 2 && std::strcmp(argv[0], "info") == 0) return Info(argv[1]);
    return OZTOOL_USAGE;
}
