// oztool par: builds .par particle clouds from a description of points and point shapes through the
// particle module's own writer, and shows what its loader makes of a .par file.
//
// A description is a text file of lines ('#' starts a comment):
//   material NAME            the material whose cels colour the points (required)
//   size F                   the edge of each point's square (required, above 0)
//   lighting N               the cloud's lighting mode (0 by default)
//   insert X Y Z             the insert offset
//   point X Y Z [CELS]       one point
//   sphere N R [CELS]        N points spread evenly over a sphere of radius R around the origin
//   ring N R [CELS]          N points evenly round a circle of radius R in the x-y plane
// CELS is one cel number, or A..B to hand the points the cels A to B in turn; without it a point
// shows the material's current cel (-1). At most 256 points in all. The radius written is the
// farthest point's distance plus half a square's diagonal, so the cloud's sphere holds every square.

#include "oztool.h"
#include "toolDescription.h"
#include "toolGameFolder.h"

#include "tsMaterial.h"
#include "tsParticle.h"
#include "tsRender.h"

#include "stdCore.h"
#include "stdString.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Where the engine's material cache looks, under the game folder.
constexpr float GOLDEN_ANGLE = 2.39996323f; // radians

struct tParDesc
{
    std::string material;
    float size = 0.0f;
    int lighting = 0;
    tsVector3 insert{};
    std::vector<tsVector3> points;
    std::vector<int> cels;
};

// "A" or "A..B"; -1 alone when the word is missing.
bool ReadCels(std::istringstream& words, int* first, int* last)
{
    std::string word;
    *first = *last = -1;
    if (!(words >> word)) return true;
    const size_t dots = word.find("..");
    try
    {
        size_t used = 0;
        *first = std::stoi(word, &used);
        if (dots == std::string::npos) return used == word.size() && (*last = *first, *first >= -1);
        if (used != dots) return false;
        *last = std::stoi(word.substr(dots + 2), &used);
        return used == word.size() - dots - 2 && *first >= 0 && *last >= *first;
    }
    catch (...)
    {
        return false;
    }
}

void AddPoint(tParDesc* desc, tsVector3 p, int first, int last, int i)
{
    desc->points.push_back(p);
    desc->cels.push_back(first < 0 ? -1 : first + i % (last - first + 1));
}

int ReadDescription(const char* path, tParDesc* desc)
{
    auto each = [&](int line, std::string word, std::istringstream& words)
    {
        bool ok = true;
        if (word == "material")
            ok = static_cast<bool>(words >> desc->material) && desc->material.size() < TSMATERIAL_NAME_SIZE;
        else if (word == "size")
            ok = static_cast<bool>(words >> desc->size) && desc->size > 0.0f && std::isfinite(desc->size);
        else if (word == "lighting")
            ok = static_cast<bool>(words >> desc->lighting) && desc->lighting >= 0 && desc->lighting <= 3;
        else if (word == "insert")
            ok = static_cast<bool>(words >> desc->insert.x >> desc->insert.y >> desc->insert.z);
        else if (word == "point")
        {
            tsVector3 p;
            int first, last;
            ok = static_cast<bool>(words >> p.x >> p.y >> p.z) && ReadCels(words, &first, &last);
            if (ok) AddPoint(desc, p, first, last, 0);
        }
        else if (word == "sphere" || word == "ring")
        {
            int n, first, last;
            float r;
            ok = static_cast<bool>(words >> n >> r) && n > 0 && n <= TSPARTICLE_MAX_POINTS && r >= 0.0f &&
                 ReadCels(words, &first, &last);
            for (int i = 0; ok && i < n; ++i)
            {
                // A spiral from pole to pole keeps the sphere's points evenly apart.
                const float z = word == "ring" ? 0.0f : 1.0f - (2.0f * static_cast<float>(i) + 1.0f) / static_cast<float>(n);
                const float across = std::sqrt(std::max(0.0f, 1.0f - z * z));
                const float a = word == "ring" ? 6.2831853f * static_cast<float>(i) / static_cast<float>(n)
                                               : GOLDEN_ANGLE * static_cast<float>(i);
                AddPoint(desc, {r * across * std::cos(a), r * across * std::sin(a), r * z}, first, last, i);
            }
        }
        else
            return ozTool_DescError(path, line, "unknown line '" + word + "'");
        if (!ok) return ozTool_DescError(path, line, "malformed '" + word + "' line");
        std::string extra;
        if (words >> extra) return ozTool_DescError(path, line, "unexpected '" + extra + "'");
        if (desc->points.size() > static_cast<size_t>(TSPARTICLE_MAX_POINTS))
            return ozTool_DescError(path, line, "a cloud has at most 256 points");
        return 1;
    };
    if (!ozTool_ReadDescription(path, each)) return 0;
    if (desc->material.empty() || desc->size <= 0.0f)
    {
        std::fprintf(stderr, "oztool: %s: a cloud needs a material and a size above 0\n", path);
        return 0;
    }
    return 1;
}

int Make(const char* descriptionPath, const char* out)
{
    tParDesc desc;
    if (!ReadDescription(descriptionPath, &desc)) return 1;
    // The writer names the material by its record; the cels are checked when the cloud is read.
    tsMaterial material{};
    stdString_SafeCopy(material.name, desc.material.c_str(), sizeof material.name);
    tsParticle cloud{};
    const int32_t n = static_cast<int32_t>(desc.points.size());
    if (!tsParticle_Init(&cloud, n, desc.size, &material, desc.lighting, 1))
    {
        std::fprintf(stderr, "oztool: out of memory building '%s'\n", out);
        return 1;
    }
    stdString_SafeCopy(cloud.name, fs::path(out).filename().string().c_str(), sizeof cloud.name);
    cloud.insertOffset = desc.insert;
    float farthest = 0.0f;
    for (int32_t i = 0; i < n; ++i)
    {
        const tsVector3& p = desc.points[static_cast<size_t>(i)];
        cloud.points[i] = p;
        cloud.cels[i] = desc.cels[static_cast<size_t>(i)];
        farthest = std::max(farthest, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
    }
    cloud.radius = farthest + desc.size * 0.70710678f;
    int result = 0;
    if (!tsParticle_Write(out, &cloud, fs::path(descriptionPath).filename().string().c_str()))
    {
        std::fprintf(stderr, "oztool: cannot write '%s'\n", out);
        result = 1;
    }
    tsParticle_FreeEntry(&cloud);
    return result;
}

void Print(const tsParticle& c)
{
    std::printf("name: %s\npoints: %d\nsize: %.4f\nlighting: %d\nmaterial: %s (%d cels)\nradius: %.4f\n", c.name,
                c.count, c.size, c.lightingMode, c.material->name, c.material->celCount, c.radius);
    std::printf("insert offset: %.4f %.4f %.4f\n", c.insertOffset.x, c.insertOffset.y, c.insertOffset.z);
    for (int32_t i = 0; i < c.count; ++i)
        std::printf("point %d: %.4f %.4f %.4f cel %d\n", i, c.points[i].x, c.points[i].y, c.points[i].z, c.cels[i]);
}

int Dump(int argc, char** argv)
{
    std::string file;
    if (const int entered = ozTool_EnterGameFolder(argc, argv, &file); entered != 0) return entered;
    ozTool_StartGameMaterials(nullptr);
    tsParticle cloud;
    const int loaded = tsParticle_LoadEntry(file.c_str(), &cloud);
    if (loaded) Print(cloud);
    tsParticle_FreeEntry(&cloud);
    ozTool_StopGameMaterials();
    return loaded ? 0 : 1;
}
} // namespace

int ozTool_ParMain(int argc, char** argv)
{
    int result = OZTOOL_USAGE;
    tsRender_Startup(stdCore_host);
    if (argc == 3 && std::strcmp(argv[0], "make") == 0)
        result = Make(argv[1], argv[2]);
    else if (argc >= 1 && std::strcmp(argv[0], "dump") == 0)
        result = Dump(argc - 1, argv + 1);
    tsRender_Shutdown();
    return result;
}
