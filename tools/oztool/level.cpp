// oztool level: turns a small level description into a world file. A level author writes sectors as
// axis-aligned boxes; the tool finds where boxes touch and joins them by mirrored adjoins, cuts the
// walls around the openings, gives every surface the corners of others that lie along its edges, lights
// the vertices, places things in the sectors that hold them and writes every section the world loader
// reads.
//
// A description is a text file of lines ('#' starts a comment, a line may go on after a trailing '\'):
//   header KEY=VALUE...       gravity, skyz, horizon, pixelsperrev (the header's numbers)
//   colormap FILE.cmp         the world's colormaps in order; sectors pick one by index (default 0)
//   texels N                  texels per unit of length on every surface (default 32)
//   sector NAME X0 Y0 Z0 X1 Y1 Z1 [floor=MAT] [ceiling=MAT] [walls=MAT] [light=L] [extra=E] [colormap=I]
//          [flags=HEX] [water] [sky=ceiling|horizon] [tint=R,G,B] [sound=FILE.wav,VOLUME] [wallflags=HEX]
//                             a convex room from corner to corner (z is up); boxes must not overlap;
//                             wallflags are surface flags added to its walls and the panels on them
//   wallflags HEX             surface flags added to the walls (and wall panels) of every sector, such
//                             as 0x80: a thing running into a wall is not hurt as by a fall
//   join A B [flags=HEX] [material=MAT] [translucent]
//                             how the openings between sectors A and B look and let things pass
//                             (every pair of touching boxes is joined; flags 0x3 by default)
//   panel NAME SECTOR SIDE B0 B1 C0 C1 [material=MAT] [flags=HEX] [extra=E]
//                             a surface of its own on one side (west east south north floor ceiling)
//                             of a sector, from B0 to B1 along the side and C0 to C1 up it (x or y,
//                             then z, for walls; x, then y, for floors and ceilings), for scripts
//   light X Y Z INTENSITY RANGE
//                             a point that lights the vertices within RANGE (falling off linearly)
//   template NAME BASE [KEY=VALUE...]        a template line, as it stands
//   thing TEMPLATE NAME X Y Z [pyr=P,Y,R] [KEY=VALUE...]
//                             a thing in the sector that holds the point (its floor belongs to it);
//                             an aiclass=FILE.ai key, here or on its template, joins the level's classes
//   cog FILE.cog [VALUE...]   a script instance; thing:NAME, sector:NAME and surface:PANEL become
//                             the index of that thing, sector or panel's surface
//   models|sprites|keyframes|puppets|soundclasses|aiclasses|sounds|scripts|materials FILE...
//                             resources the level loads up front
//   headroom N                free slots in each resource array for what things load later (default 32)
//   things N                  the level's thing capacity (default: the things placed and 64 more)
//
// `level make DESCRIPTION OUT.ozl [--materials FOLDER]...`: with --materials, every material the
// description names must be one the folders hold, as NAME.mat or as its source NAME.txt (the game
// recipe passes the folder its material step fills); the engine would draw any other as a checker.
// A description without sectors makes a world of resources only, such as the static world.

#include "oztool.h"
#include "toolWorldFile.h"

#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct tLevelVec
{
    double v[3] = {0, 0, 0};
    double& operator[](int i) { return v[i]; }
    double operator[](int i) const { return v[i]; }
};

struct tLevelSector
{
    std::string name;
    int line = 0; // where the description gives it
    tLevelVec lo, hi;
    std::string floorMat, ceilingMat, wallMat;
    double light = 0.5, extra = 0.0;
    int colormap = 0;
    uint32_t flags = 0;
    uint32_t wallFlags = 0; // surface flags added to its walls and the panels on them
    uint32_t skyFlags = 0; // 0x400 ceiling sky, 0x200 horizon sky
    bool tinted = false;
    double tint[3] = {0, 0, 0};
    std::string sound;
    double soundVolume = 1.0;
};

struct tLevelJoin
{
    int a = -1, b = -1;
    uint32_t flags = 0x3;
    std::string material;
    bool translucent = false;
};

struct tLevelPanel
{
    std::string name;
    int sector;
    int axis, side; // the side's axis (0 x, 1 y, 2 z) and 0 for its low face, 1 for its high one
    double b0, b1, c0, c1;
    std::string material;
    uint32_t flags = 0x4;
    double extra = 0.0;
    int surface = -1; // filled when the surfaces are cut
};

struct tLevelLight
{
    tLevelVec at;
    double intensity, range;
};

struct tLevelThing
{
    std::string templ, name;
    tLevelVec at;
    double pyr[3] = {0, 0, 0};
    std::vector<std::string> params;
};

struct tLevelCog
{
    std::string file;
    std::vector<std::string> values;
    int line;
};

struct tLevelDesc
{
    std::string path;
    std::map<std::string, double> header{
        {"gravity", 4.0}, {"skyz", 15.0}, {"horizon", 200.0}, {"pixelsperrev", 768.0}};
    std::vector<std::string> colormaps;
    double texels = 32.0;
    std::vector<tLevelSector> sectors;
    std::vector<tLevelJoin> joins;
    std::vector<tLevelPanel> panels;
    std::vector<tLevelLight> lights;
    std::vector<std::string> templates;
    std::vector<tLevelThing> things;
    std::vector<tLevelCog> cogs;
    std::map<std::string, std::vector<std::string>> resources;
    std::vector<std::pair<std::string, int>> materialsNamed; // each material with the line naming it
    int headroom = 32;
    int thingCapacity = 0;
    uint32_t wallFlags = 0; // surface flags added to every sector's walls
};

// Axes of a side: the side's own axis, then the axis along it and the one up it.
constexpr int ALONG[3] = {1, 0, 0};
constexpr int UP[3] = {2, 2, 1};
// How far the player's eyes stay below a ceiling at the least.
constexpr double EYE_ROOM = 0.1;
const char* const SIDE_NAMES[6] = {"west", "east", "south", "north", "floor", "ceiling"};

int Error(const tLevelDesc& desc, int line, const std::string& what)
{
    std::fprintf(stderr, "oztool: %s(%d): %s\n", desc.path.c_str(), line, what.c_str());
    return 0;
}

bool Number(const std::string& text, double* out)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end || !std::isfinite(value) || std::fabs(value) > 1.0e6) return false;
    *out = value;
    return true;
}

bool Hex(const std::string& text, uint32_t* out)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    if (text.empty() || *end || value > 0xFFFFFFFFul) return false;
    *out = static_cast<uint32_t>(value);
    return true;
}

// A word that the world file would read as something else, or that a fixed field cannot hold.
bool PlainWord(const std::string& word)
{
    return !word.empty() && word.size() < 32 && word.find_first_of("#\r\n:") == std::string::npos;
}

bool Triple(const std::string& text, double out[3])
{
    std::string parts[3];
    int k = 0;
    for (char c : text)
    {
        if (c == ',')
        {
            if (++k > 2) return false;
        }
        else
            parts[k] += c;
    }
    return k == 2 && Number(parts[0], &out[0]) && Number(parts[1], &out[1]) && Number(parts[2], &out[2]);
}

int SectorIndex(const tLevelDesc& desc, const std::string& name)
{
    for (size_t i = 0; i < desc.sectors.size(); ++i)
        if (desc.sectors[i].name == name) return static_cast<int>(i);
    return -1;
}

// Splits key=value; a word without '=' has an empty value and no key match.
bool KeyValue(const std::string& word, std::string* key, std::string* value)
{
    const size_t eq = word.find('=');
    if (eq == std::string::npos) return false;
    *key = word.substr(0, eq);
    *value = word.substr(eq + 1);
    return true;
}

int ReadSector(tLevelDesc& desc, const std::vector<std::string>& w, int line)
{
    if (w.size() < 8) return Error(desc, line, "sector needs a name and two corners");
    tLevelSector s;
    s.name = w[1];
    s.line = line;
    if (!PlainWord(s.name) || SectorIndex(desc, s.name) >= 0)
        return Error(desc, line, "a sector needs a name of its own");
    for (int i = 0; i < 3; ++i)
        if (!Number(w[2 + i], &s.lo[i]) || !Number(w[5 + i], &s.hi[i]))
            return Error(desc, line, "a corner coordinate is no number");
    for (int i = 0; i < 3; ++i)
        if (!(s.hi[i] > s.lo[i]))
            return Error(desc, line, "the second corner must lie above the first on every axis");
    for (size_t k = 8; k < w.size(); ++k)
    {
        std::string key, value;
        if (w[k] == "water")
        {
            s.flags |= 0x2;
            continue;
        }
        if (!KeyValue(w[k], &key, &value)) return Error(desc, line, "unknown sector word '" + w[k] + "'");
        double number = 0;
        if ((key == "floor" || key == "ceiling" || key == "walls") && PlainWord(value))
        {
            (key == "floor" ? s.floorMat : key == "ceiling" ? s.ceilingMat : s.wallMat) = value;
            desc.materialsNamed.emplace_back(value, line);
        }
        else if (key == "light" && Number(value, &number) && number >= 0)
            s.light = number;
        else if (key == "extra" && Number(value, &number))
            s.extra = number;
        else if (key == "colormap" && Number(value, &number) && number >= 0 && number == std::floor(number))
            s.colormap = static_cast<int>(number);
        else if (key == "flags" && Hex(value, &s.flags))
            ;
        else if (key == "wallflags" && Hex(value, &s.wallFlags))
            ;
        else if (key == "sky" && (value == "ceiling" || value == "horizon"))
            s.skyFlags = value == "ceiling" ? 0x400 : 0x200;
        else if (key == "tint" && Triple(value, s.tint))
            s.tinted = true;
        else if (key == "sound")
        {
            const size_t comma = value.find(',');
            s.sound = value.substr(0, comma);
            if (!PlainWord(s.sound) || comma == std::string::npos ||
                !Number(value.substr(comma + 1), &s.soundVolume))
                return Error(desc, line, "sound=FILE.wav,VOLUME");
        }
        else
            return Error(desc, line, "bad sector word '" + w[k] + "'");
    }
    desc.sectors.push_back(s);
    return 1;
}

int ReadJoin(tLevelDesc& desc, const std::vector<std::string>& w, int line)
{
    if (w.size() < 3) return Error(desc, line, "join needs two sectors");
    tLevelJoin j;
    j.a = SectorIndex(desc, w[1]);
    j.b = SectorIndex(desc, w[2]);
    if (j.a < 0 || j.b < 0 || j.a == j.b)
        return Error(desc, line, "join names two different sectors given before it");
    for (size_t k = 3; k < w.size(); ++k)
    {
        std::string key, value;
        if (w[k] == "translucent")
            j.translucent = true;
        else if (KeyValue(w[k], &key, &value) && key == "flags" && Hex(value, &j.flags))
            ;
        else if (KeyValue(w[k], &key, &value) && key == "material" && PlainWord(value))
        {
            j.material = value;
            desc.materialsNamed.emplace_back(value, line);
        }
        else
            return Error(desc, line, "bad join word '" + w[k] + "'");
    }
    desc.joins.push_back(j);
    return 1;
}

int ReadPanel(tLevelDesc& desc, const std::vector<std::string>& w, int line)
{
    if (w.size() < 8) return Error(desc, line, "panel NAME SECTOR SIDE B0 B1 C0 C1");
    tLevelPanel p;
    p.name = w[1];
    p.sector = SectorIndex(desc, w[2]);
    if (!PlainWord(p.name)) return Error(desc, line, "bad panel name");
    for (const tLevelPanel& other : desc.panels)
        if (other.name == p.name) return Error(desc, line, "a second panel named '" + p.name + "'");
    if (p.sector < 0) return Error(desc, line, "no sector '" + w[2] + "' before this line");
    int side = -1;
    for (int i = 0; i < 6; ++i)
        if (w[3] == SIDE_NAMES[i]) side = i;
    if (side < 0) return Error(desc, line, "the side is one of west east south north floor ceiling");
    p.axis = side / 2;
    p.side = side % 2;
    if (!Number(w[4], &p.b0) || !Number(w[5], &p.b1) || !Number(w[6], &p.c0) || !Number(w[7], &p.c1) ||
        !(p.b1 > p.b0) || !(p.c1 > p.c0))
        return Error(desc, line, "the panel's extent is two increasing pairs of numbers");
    const tLevelSector& s = desc.sectors[p.sector];
    const int b = ALONG[p.axis], c = UP[p.axis];
    if (p.b0 < s.lo[b] || p.b1 > s.hi[b] || p.c0 < s.lo[c] || p.c1 > s.hi[c])
        return Error(desc, line, "the panel reaches past its side");
    for (size_t k = 8; k < w.size(); ++k)
    {
        std::string key, value;
        double number = 0;
        if (!KeyValue(w[k], &key, &value)) return Error(desc, line, "bad panel word '" + w[k] + "'");
        if (key == "material" && PlainWord(value))
        {
            p.material = value;
            desc.materialsNamed.emplace_back(value, line);
        }
        else if (key == "flags" && Hex(value, &p.flags))
            ;
        else if (key == "extra" && Number(value, &number))
            p.extra = number;
        else
            return Error(desc, line, "bad panel word '" + w[k] + "'");
    }
    desc.panels.push_back(p);
    return 1;
}

int ReadThing(tLevelDesc& desc, const std::vector<std::string>& w, int line)
{
    if (w.size() < 6) return Error(desc, line, "thing TEMPLATE NAME X Y Z");
    tLevelThing t;
    t.templ = w[1];
    t.name = w[2];
    if (!PlainWord(t.templ) || !PlainWord(t.name)) return Error(desc, line, "bad template or thing name");
    for (const tLevelThing& other : desc.things)
        if (other.name == t.name) return Error(desc, line, "a second thing named '" + t.name + "'");
    for (int i = 0; i < 3; ++i)
        if (!Number(w[3 + i], &t.at[i])) return Error(desc, line, "a position coordinate is no number");
    for (size_t k = 6; k < w.size(); ++k)
    {
        std::string key, value;
        if (KeyValue(w[k], &key, &value) && key == "pyr")
        {
            if (!Triple(value, t.pyr)) return Error(desc, line, "pyr=PITCH,YAW,ROLL");
        }
        else if (w[k].size() < 64 && w[k].find('=') != std::string::npos &&
                 w[k].find('#') == std::string::npos)
            t.params.push_back(w[k]);
        else
            return Error(desc, line, "bad thing parameter '" + w[k] + "'");
    }
    desc.things.push_back(t);
    return 1;
}

const char* const RESOURCE_KINDS[] = {"models",       "sprites",   "keyframes", "puppets",  "soundclasses",
                                      "aiclasses",    "sounds",    "scripts",   "materials"};

int ReadDescription(tLevelDesc& desc)
{
    std::ifstream in(desc.path);
    if (!in)
    {
        std::fprintf(stderr, "oztool: cannot open '%s'\n", desc.path.c_str());
        return 0;
    }
    std::string text, pending;
    int line = 0, first = 0;
    while (std::getline(in, text))
    {
        ++line;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        text = text.substr(0, text.find('#'));
        if (pending.empty()) first = line;
        if (!text.empty() && text.back() == '\\')
        {
            pending += text.substr(0, text.size() - 1) + " ";
            continue;
        }
        text = pending + text;
        pending.clear();
        std::istringstream words(text);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty()) continue;
        const std::string& verb = w[0];
        if (verb == "sector")
        {
            if (!ReadSector(desc, w, first)) return 0;
        }
        else if (verb == "join")
        {
            if (!ReadJoin(desc, w, first)) return 0;
        }
        else if (verb == "panel")
        {
            if (!ReadPanel(desc, w, first)) return 0;
        }
        else if (verb == "thing")
        {
            if (!ReadThing(desc, w, first)) return 0;
        }
        else if (verb == "header")
        {
            for (size_t k = 1; k < w.size(); ++k)
            {
                std::string key, value;
                double number = 0;
                if (!KeyValue(w[k], &key, &value) || !desc.header.count(key) || !Number(value, &number))
                    return Error(desc, first, "bad header word '" + w[k] + "'");
                desc.header[key] = number;
            }
        }
        else if (verb == "light")
        {
            tLevelLight l{};
            if (w.size() != 6 || !Number(w[1], &l.at[0]) || !Number(w[2], &l.at[1]) ||
                !Number(w[3], &l.at[2]) || !Number(w[4], &l.intensity) || !Number(w[5], &l.range) ||
                !(l.range > 0))
                return Error(desc, first, "light X Y Z INTENSITY RANGE");
            desc.lights.push_back(l);
        }
        else if (verb == "colormap" && w.size() == 2 && PlainWord(w[1]))
            desc.colormaps.push_back(w[1]);
        else if (verb == "texels" && w.size() == 2)
        {
            if (!Number(w[1], &desc.texels) || !(desc.texels > 0))
                return Error(desc, first, "texels N, N above 0");
        }
        else if (verb == "wallflags")
        {
            if (w.size() != 2 || !Hex(w[1], &desc.wallFlags)) return Error(desc, first, "wallflags HEX");
        }
        else if ((verb == "headroom" || verb == "things") && w.size() == 2)
        {
            double n = 0;
            if (!Number(w[1], &n) || n < 0 || n > VORNTHING_MAX || n != std::floor(n))
                return Error(desc, first,
                             verb + " takes a whole number up to " + std::to_string(VORNTHING_MAX));
            (verb == "headroom" ? desc.headroom : desc.thingCapacity) = static_cast<int>(n);
        }
        else if (verb == "template" && w.size() >= 3)
        {
            std::string line2;
            for (const std::string& word : w)
            {
                if (word.size() >= 64) return Error(desc, first, "a template word is too long");
                if (&word != &w[0]) line2 += (line2.empty() ? "" : " ") + word;
            }
            desc.templates.push_back(line2);
        }
        else if (verb == "cog" && w.size() >= 2 && PlainWord(w[1]))
            desc.cogs.push_back({w[1], std::vector<std::string>(w.begin() + 2, w.end()), first});
        else if (std::find(std::begin(RESOURCE_KINDS), std::end(RESOURCE_KINDS), verb) !=
                 std::end(RESOURCE_KINDS))
        {
            for (size_t k = 1; k < w.size(); ++k)
            {
                if (!PlainWord(w[k])) return Error(desc, first, "bad file name '" + w[k] + "'");
                desc.resources[verb].push_back(w[k]);
                if (verb == "materials") desc.materialsNamed.emplace_back(w[k], first);
            }
        }
        else
            return Error(desc, first, "unknown line '" + verb + "'");
    }
    if (desc.colormaps.empty() && !desc.sectors.empty()) desc.colormaps.push_back("dflt.cmp");
    if (desc.sectors.empty() && (!desc.things.empty() || !desc.panels.empty() || !desc.colormaps.empty()))
        return Error(desc, line,
                     "a level without sectors (the static world) has no colormaps, panels or things");
    for (const tLevelSector& s : desc.sectors)
        if (s.colormap >= static_cast<int>(desc.colormaps.size()))
            return Error(desc, line, "sector '" + s.name + "' names a colormap the level does not list");
    // Convex rooms that overlap would put one point in two sectors.
    for (size_t i = 0; i < desc.sectors.size(); ++i)
        for (size_t j = i + 1; j < desc.sectors.size(); ++j)
        {
            const tLevelSector &a = desc.sectors[i], &b = desc.sectors[j];
            bool overlap = true;
            for (int k = 0; k < 3; ++k)
                overlap = overlap && a.lo[k] < b.hi[k] && b.lo[k] < a.hi[k];
            if (overlap)
                return Error(desc, b.line,
                             "sectors '" + a.name + "' (line " + std::to_string(a.line) + ") and '" + b.name +
                                 "' (line " + std::to_string(b.line) + ") overlap");
        }
    return 1;
}

// ---- cutting the boxes into surfaces ----

struct tCutSurface
{
    int sector;
    std::array<tLevelVec, 4> corners; // wound counter-clockwise about the normal
    tLevelVec normal;
    uint32_t flags = 0, faceFlags = 0;
    std::string material;
    int adjoin = -1; // index into the adjoin list
    double extra = 0;
};

struct tCutAdjoin
{
    uint32_t flags;
    int mirror;
};

struct tCut
{
    std::vector<tCutSurface> surfaces; // grouped by sector, in sector order
    std::vector<tCutAdjoin> adjoins;
    std::vector<int> firstSurface, surfaceCount;
};

const tLevelJoin* FindJoin(const tLevelDesc& desc, int a, int b)
{
    for (const tLevelJoin& j : desc.joins)
        if ((j.a == a && j.b == b) || (j.a == b && j.b == a)) return &j;
    return nullptr;
}

struct tRect
{
    double b0, b1, c0, c1;
    bool Contains(double b, double c) const { return b > b0 && b < b1 && c > c0 && c < c1; }
};

tCutSurface MakeSurface(int sector, int axis, int side, double plane, const tRect& r)
{
    tCutSurface s;
    s.sector = sector;
    const int b = ALONG[axis], c = UP[axis];
    const double bs[4] = {r.b0, r.b1, r.b1, r.b0}, cs[4] = {r.c0, r.c0, r.c1, r.c1};
    for (int k = 0; k < 4; ++k)
    {
        s.corners[k][axis] = plane;
        s.corners[k][b] = bs[k];
        s.corners[k][c] = cs[k];
    }
    s.normal[axis] = side == 0 ? 1.0 : -1.0; // into the room
    // Going b then c winds about +axis where (b, c, axis) is right-handed (x and z sides), about -axis
    // on the y sides (x then z); the normal points into the room.
    const bool aboutPlus = axis != 1;
    if (aboutPlus != (side == 0)) std::swap(s.corners[1], s.corners[3]);
    return s;
}

// Every surface of every sector: openings where two boxes touch, panels, and the walls around them cut
// into rectangles along the edges of both.
int Cut(const tLevelDesc& desc, tCut* cut, std::vector<tLevelPanel>* panels)
{
    struct tOpening
    {
        tRect rect;
        int other, adjoin;
    };
    // Openings are found once per pair, so both sides hold the same rectangle and name each other.
    std::map<std::pair<int, int>, std::vector<tOpening>> openings; // by (sector, side)
    const int count = static_cast<int>(desc.sectors.size());
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            for (int axis = 0; axis < 3; ++axis)
                for (int side = 0; side < 2; ++side)
                {
                    const tLevelSector &a = desc.sectors[i], &o = desc.sectors[j];
                    const double plane = side ? a.hi[axis] : a.lo[axis];
                    if ((side ? o.lo[axis] : o.hi[axis]) != plane) continue;
                    const int b = ALONG[axis], c = UP[axis];
                    tRect r{std::max(a.lo[b], o.lo[b]), std::min(a.hi[b], o.hi[b]),
                            std::max(a.lo[c], o.lo[c]), std::min(a.hi[c], o.hi[c])};
                    if (!(r.b1 > r.b0) || !(r.c1 > r.c0)) continue;
                    const tLevelJoin* join = FindJoin(desc, i, j);
                    const uint32_t flags = join ? join->flags : 0x3;
                    const int first = static_cast<int>(cut->adjoins.size());
                    cut->adjoins.push_back({flags, first + 1});
                    cut->adjoins.push_back({flags, first});
                    openings[{i, axis * 2 + side}].push_back({r, j, first});
                    openings[{j, axis * 2 + (1 - side)}].push_back({r, i, first + 1});
                }

    for (int i = 0; i < count; ++i)
    {
        const tLevelSector& s = desc.sectors[i];
        cut->firstSurface.push_back(static_cast<int>(cut->surfaces.size()));
        for (int sideIndex = 0; sideIndex < 6; ++sideIndex)
        {
            const int axis = sideIndex / 2, side = sideIndex % 2;
            const int b = ALONG[axis], c = UP[axis];
            const double plane = side ? s.hi[axis] : s.lo[axis];
            const std::vector<tOpening>& holes = openings[{i, sideIndex}];
            std::vector<tLevelPanel*> own;
            for (tLevelPanel& p : *panels)
                if (p.sector == i && p.axis == axis && p.side == side) own.push_back(&p);
            std::vector<double> bs{s.lo[b], s.hi[b]}, cs{s.lo[c], s.hi[c]};
            for (const tOpening& h : holes)
            {
                bs.insert(bs.end(), {h.rect.b0, h.rect.b1});
                cs.insert(cs.end(), {h.rect.c0, h.rect.c1});
            }
            for (const tLevelPanel* p : own)
            {
                bs.insert(bs.end(), {p->b0, p->b1});
                cs.insert(cs.end(), {p->c0, p->c1});
                for (const tOpening& h : holes)
                    if (p->b0 < h.rect.b1 && h.rect.b0 < p->b1 && p->c0 < h.rect.c1 && h.rect.c0 < p->c1)
                    {
                        std::fprintf(stderr, "oztool: %s: panel '%s' overlaps an opening\n",
                                     desc.path.c_str(), p->name.c_str());
                        return 0;
                    }
            }
            std::sort(bs.begin(), bs.end());
            bs.erase(std::unique(bs.begin(), bs.end()), bs.end());
            std::sort(cs.begin(), cs.end());
            cs.erase(std::unique(cs.begin(), cs.end()), cs.end());

            const bool floor = axis == 2 && side == 0, ceiling = axis == 2 && side == 1;
            const std::string& wallMat = floor ? s.floorMat : ceiling ? s.ceilingMat : s.wallMat;
            uint32_t wallFlags = floor ? 0x5u : 0x4u;
            if (ceiling || (!floor && s.skyFlags == 0x200)) wallFlags |= s.skyFlags;
            const uint32_t sideFlags = axis == 2 ? 0u : desc.wallFlags | s.wallFlags;
            wallFlags |= sideFlags;

            // Openings and panels are one surface each; the rest of the side goes in rectangles, each
            // row's neighbouring cells merged.
            for (const tOpening& h : holes)
            {
                tCutSurface o = MakeSurface(i, axis, side, plane, h.rect);
                o.adjoin = h.adjoin;
                const tLevelJoin* join = FindJoin(desc, i, h.other);
                if (join && !join->material.empty())
                {
                    o.material = join->material;
                    if (join->translucent) o.faceFlags = 0x2;
                }
                cut->surfaces.push_back(o);
            }
            for (tLevelPanel* p : own)
            {
                tCutSurface o = MakeSurface(i, axis, side, plane, {p->b0, p->b1, p->c0, p->c1});
                o.material = p->material.empty() ? wallMat : p->material;
                o.flags = p->flags | sideFlags;
                o.extra = p->extra;
                p->surface = static_cast<int>(cut->surfaces.size());
                cut->surfaces.push_back(o);
            }
            for (size_t row = 0; row + 1 < cs.size(); ++row)
            {
                size_t start = 0;
                bool open = false;
                for (size_t col = 0; col + 1 <= bs.size(); ++col)
                {
                    bool wall = false;
                    if (col + 1 < bs.size())
                    {
                        const double mb = 0.5 * (bs[col] + bs[col + 1]), mc = 0.5 * (cs[row] + cs[row + 1]);
                        wall = true;
                        for (const tOpening& h : holes)
                            wall = wall && !h.rect.Contains(mb, mc);
                        for (const tLevelPanel* p : own)
                            wall = wall && !tRect{p->b0, p->b1, p->c0, p->c1}.Contains(mb, mc);
                    }
                    if (wall && !open)
                    {
                        start = col;
                        open = true;
                    }
                    else if (!wall && open)
                    {
                        tCutSurface w =
                            MakeSurface(i, axis, side, plane, {bs[start], bs[col], cs[row], cs[row + 1]});
                        w.material = wallMat;
                        w.flags = wallFlags;
                        cut->surfaces.push_back(w);
                        open = false;
                    }
                }
            }
        }
        cut->surfaceCount.push_back(static_cast<int>(cut->surfaces.size()) - cut->firstSurface.back());
    }
    return 1;
}

// Where two surfaces meet along a line, each must hold the same vertices along it: a corner of one
// that lies inside an edge of the other (a T-junction: the top of a low wall along a longer one, a
// step's riser along the floor beyond) would otherwise make their shared line two lines, projected
// from different ends, which the renderer brings together only to its float precision, and a pixel
// centre lying between them would be drawn by neither. Each edge of a surface takes, in order, every
// corner of the level that lies strictly inside it; the boxes are axis-aligned, so the test is exact.
struct tRingPoint
{
    tLevelVec at;
    int edge; // the surface's edge from corner `edge` to the next
    double f; // how far along it: 0 at the corner itself
};

std::vector<tRingPoint> Ring(const tCutSurface& s, const std::vector<tLevelVec>& corners)
{
    std::vector<tRingPoint> ring;
    for (int k = 0; k < 4; ++k)
    {
        const tLevelVec& a = s.corners[k];
        const tLevelVec& b = s.corners[(k + 1) % 4];
        ring.push_back({a, k, 0.0});
        const int along = a[0] != b[0] ? 0 : a[1] != b[1] ? 1 : 2;
        const double lo = std::min(a[along], b[along]), hi = std::max(a[along], b[along]);
        std::vector<tRingPoint> inside;
        for (const tLevelVec& p : corners)
        {
            bool on = p[along] > lo && p[along] < hi;
            for (int c = 0; c < 3 && on; ++c)
                on = c == along || p[c] == a[c];
            if (on) inside.push_back({p, k, (p[along] - a[along]) / (b[along] - a[along])});
        }
        std::sort(inside.begin(), inside.end(),
                  [](const tRingPoint& p, const tRingPoint& q) { return p.f < q.f; });
        ring.insert(ring.end(), inside.begin(), inside.end());
    }
    return ring;
}

// ---- writing ----

struct tVertexKey
{
    long long x, y, z;
    bool operator<(const tVertexKey& o) const { return x != o.x ? x < o.x : y != o.y ? y < o.y : z < o.z; }
};

tVertexKey KeyOf(const tLevelVec& v)
{
    return {std::llround(v[0] * 10000.0), std::llround(v[1] * 10000.0), std::llround(v[2] * 10000.0)};
}

double LightAt(const tLevelDesc& desc, const tLevelSector& s, const tLevelVec& p)
{
    double light = s.light;
    for (const tLevelLight& l : desc.lights)
    {
        const double dx = p[0] - l.at[0], dy = p[1] - l.at[1], dz = p[2] - l.at[2];
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d < l.range) light += l.intensity * (1.0 - d / l.range);
    }
    return std::clamp(light, 0.0, 1.0);
}

// The sector holding the point: inside its box, its floor and low walls counted in, its ceiling and
// high walls left to the neighbour.
int SectorAt(const tLevelDesc& desc, const tLevelVec& p)
{
    for (size_t i = 0; i < desc.sectors.size(); ++i)
    {
        const tLevelSector& s = desc.sectors[i];
        bool inside = true;
        for (int k = 0; k < 3; ++k)
            inside = inside && p[k] >= s.lo[k] && p[k] < s.hi[k];
        if (inside) return static_cast<int>(i);
    }
    return -1;
}

int Resolve(const tLevelDesc& desc, const std::vector<tLevelPanel>& panels, const std::string& value,
            const tLevelCog& cog, std::string* out)
{
    const size_t colon = value.find(':');
    const std::string kind = colon == std::string::npos ? "" : value.substr(0, colon);
    const std::string name = colon == std::string::npos ? "" : value.substr(colon + 1);
    if (kind == "thing")
    {
        for (size_t i = 0; i < desc.things.size(); ++i)
            if (desc.things[i].name == name) return *out = std::to_string(i), 1;
        return Error(desc, cog.line, "no thing named '" + name + "'");
    }
    if (kind == "sector")
    {
        const int s = SectorIndex(desc, name);
        if (s < 0) return Error(desc, cog.line, "no sector named '" + name + "'");
        return *out = std::to_string(s), 1;
    }
    if (kind == "surface")
    {
        for (const tLevelPanel& p : panels)
            if (p.name == name) return *out = std::to_string(p.surface), 1;
        return Error(desc, cog.line, "no panel named '" + name + "'");
    }
    if (!PlainWord(value)) return Error(desc, cog.line, "bad script value '" + value + "'");
    *out = value;
    return 1;
}

// A template's value for a key: the thing's own parameters first, then its template and the templates it
// comes from, nearest first. Empty when none of them gives it.
std::string ThingValue(const tLevelDesc& desc, const tLevelThing& thing, const std::string& key)
{
    std::string k, v;
    for (const std::string& p : thing.params)
        if (KeyValue(p, &k, &v) && k == key) return v;
    std::string name = thing.templ;
    for (int depth = 0; depth < 16 && name != "none"; ++depth)
    {
        const std::string* found = nullptr;
        for (const std::string& t : desc.templates)
            if (t.compare(0, name.size() + 1, name + " ") == 0) found = &t;
        if (!found) break;
        std::istringstream words(*found);
        std::string word, parent;
        words >> word >> parent;
        while (words >> word)
            if (KeyValue(word, &k, &v) && k == key) return v;
        name = parent;
    }
    return {};
}

// The camera sits at the player's eyes, which the collision sphere does not cover: a sector the player's
// sphere fits into but whose ceiling is below its eyes lets the view out through the ceiling (the level
// is drawn from outside the sector, walls seen from behind). The player is the first thing of type player.
int CheckEyeRoom(const tLevelDesc& desc)
{
    for (const tLevelThing& t : desc.things)
    {
        if (ThingValue(desc, t, "type") != "player") continue;
        double height = 0, size = 0, eye[3] = {0, 0, 0};
        std::string eyeText = ThingValue(desc, t, "eyeoffset");
        if (eyeText.size() >= 2 && eyeText.front() == '(' && eyeText.back() == ')')
            eyeText = eyeText.substr(1, eyeText.size() - 2);
        std::replace(eyeText.begin(), eyeText.end(), '/', ',');
        if (!Number(ThingValue(desc, t, "height"), &height) || !Number(ThingValue(desc, t, "size"), &size) ||
            !Triple(eyeText, eye))
            return 1;
        const double eyes = height + eye[2];
        for (const tLevelSector& s : desc.sectors)
        {
            const double room = s.hi[2] - s.lo[2];
            if ((s.flags & 0x2) || room <= height + size || room >= eyes + EYE_ROOM - 1e-9) continue;
            std::ostringstream what;
            what << "sector '" << s.name << "' is " << room << " high: the player fits in but its eyes, " << eyes
                 << " above the floor, look out through the ceiling (give it at least " << eyes + EYE_ROOM << ")";
            return Error(desc, s.line, what.str());
        }
        return 1;
    }
    return 1;
}

int Write(tLevelDesc& desc, const char* outPath)
{
    if (!CheckEyeRoom(desc)) return 0;
    tCut cut;
    std::vector<tLevelPanel> panels = desc.panels;
    if (!Cut(desc, &cut, &panels)) return 0;

    // Things and script values resolve before anything is written, so a bad name leaves no file.
    std::vector<int> thingSectors;
    for (const tLevelThing& t : desc.things)
    {
        const int s = SectorAt(desc, t.at);
        if (s < 0)
        {
            std::fprintf(stderr, "oztool: %s: thing '%s' stands in no sector\n", desc.path.c_str(),
                         t.name.c_str());
            return 0;
        }
        thingSectors.push_back(s);
    }
    std::vector<std::vector<std::string>> cogValues;
    for (const tLevelCog& cog : desc.cogs)
    {
        cogValues.emplace_back();
        for (const std::string& v : cog.values)
        {
            std::string resolved;
            if (!Resolve(desc, panels, v, cog, &resolved)) return 0;
            cogValues.back().push_back(resolved);
        }
    }

    // Materials in the order surfaces first name them, then the ones listed for things.
    std::vector<std::string> materials;
    auto materialIndex = [&](const std::string& name) -> int
    {
        if (name.empty()) return -1;
        const auto it = std::find(materials.begin(), materials.end(), name);
        if (it != materials.end()) return static_cast<int>(it - materials.begin());
        materials.push_back(name);
        return static_cast<int>(materials.size()) - 1;
    };
    std::vector<int> surfaceMaterials;
    for (const tCutSurface& s : cut.surfaces)
        surfaceMaterials.push_back(materialIndex(s.material));
    for (const std::string& m : desc.resources["materials"])
        materialIndex(m);

    // Vertices and texture vertices are shared by every surface that meets them.
    tOzToolWorldGeometry geometry;
    geometry.colormaps = desc.colormaps;
    std::map<tVertexKey, int> vertexIndex;
    auto vertexOf = [&](const tLevelVec& v)
    {
        const auto [it, added] = vertexIndex.emplace(KeyOf(v), static_cast<int>(geometry.vertices.size()));
        if (added) geometry.vertices.push_back({v[0], v[1], v[2]});
        return it->second;
    };
    std::map<std::pair<long long, long long>, int> texIndex;
    auto texOf = [&](double u, double v)
    {
        const std::pair<long long, long long> key{std::llround(u * 1000.0), std::llround(v * 1000.0)};
        const auto [it, added] = texIndex.emplace(key, static_cast<int>(geometry.texVertices.size()));
        if (added) geometry.texVertices.push_back({u, v});
        return it->second;
    };
    for (const tCutAdjoin& a : cut.adjoins)
        geometry.adjoins.push_back({a.flags, a.mirror});
    std::vector<tLevelVec> corners;
    {
        std::map<tVertexKey, int> seen;
        for (const tCutSurface& s : cut.surfaces)
            for (const tLevelVec& p : s.corners)
                if (seen.emplace(KeyOf(p), 0).second) corners.push_back(p);
    }
    for (size_t i = 0; i < cut.surfaces.size(); ++i)
    {
        const tCutSurface& s = cut.surfaces[i];
        const int axis = s.normal[0] != 0 ? 0 : s.normal[1] != 0 ? 1 : 2;
        const int material = surfaceMaterials[i];
        tOzToolWorldSurface out{.material = material,
                                .flags = s.flags,
                                .faceFlags = s.faceFlags,
                                .geometry = material < 0 ? 0 : 4,
                                .adjoin = s.adjoin,
                                .extra = s.extra,
                                .normal = {s.normal[0], s.normal[1], s.normal[2]}};
        const std::vector<tRingPoint> ring = Ring(s, corners);
        if (ring.size() > static_cast<size_t>(VORNSURFACE_MAX_VERTICES))
        {
            std::fprintf(stderr,
                         "oztool: %s: a surface of sector '%s' has %d corners of other surfaces along its "
                         "edges (at most %d)\n",
                         desc.path.c_str(), desc.sectors[s.sector].name.c_str(),
                         static_cast<int>(ring.size()) - 4, VORNSURFACE_MAX_VERTICES - 4);
            return 0;
        }
        double cornerLight[4];
        for (int k = 0; k < 4; ++k)
            cornerLight[k] = LightAt(desc, desc.sectors[s.sector], s.corners[k]);
        for (const tRingPoint& p : ring)
        {
            out.vertex.push_back(vertexOf(p.at));
            // Texture v runs down the walls, so pictures stand the right way up.
            out.tex.push_back(texOf(p.at[ALONG[axis]] * desc.texels, -p.at[UP[axis]] * desc.texels));
            // A corner of another surface takes the light of its place along the edge, so the surface is
            // lit as its own four corners light it.
            const double a = cornerLight[p.edge], b = cornerLight[(p.edge + 1) % 4];
            out.light.push_back(p.f == 0.0 ? a : a + p.f * (b - a));
        }
        geometry.surfaces.push_back(out);
    }

    std::vector<tOzToolWorldSector> sectors;
    for (size_t i = 0; i < desc.sectors.size(); ++i)
    {
        const tLevelSector& s = desc.sectors[i];
        tOzToolWorldSector out;
        for (int k = cut.firstSurface[i]; k < cut.firstSurface[i] + cut.surfaceCount[i]; ++k)
            out.vertices.insert(out.vertices.end(), geometry.surfaces[k].vertex.begin(),
                                geometry.surfaces[k].vertex.end());
        std::sort(out.vertices.begin(), out.vertices.end());
        out.vertices.erase(std::unique(out.vertices.begin(), out.vertices.end()), out.vertices.end());
        out.flags = s.flags;
        out.ambient = s.light;
        out.extra = s.extra;
        out.colormap = s.colormap;
        out.tinted = s.tinted;
        out.tint = {s.tint[0], s.tint[1], s.tint[2]};
        double r = 0;
        for (int k = 0; k < 3; ++k)
        {
            out.lo[k] = s.lo[k];
            out.hi[k] = s.hi[k];
            out.center[k] = 0.5 * (s.lo[k] + s.hi[k]);
            r += (s.hi[k] - s.lo[k]) * (s.hi[k] - s.lo[k]);
        }
        out.radius = 0.5 * std::sqrt(r);
        out.boxed = true;
        out.sound = s.sound;
        out.soundVolume = s.soundVolume;
        out.firstSurface = cut.firstSurface[i];
        out.surfaceCount = cut.surfaceCount[i];
        sectors.push_back(out);
    }

    std::vector<tOzToolWorldThing> things;
    for (size_t i = 0; i < desc.things.size(); ++i)
    {
        const tLevelThing& t = desc.things[i];
        things.push_back({t.templ,
                          t.name,
                          {t.at[0], t.at[1], t.at[2]},
                          {t.pyr[0], t.pyr[1], t.pyr[2]},
                          thingSectors[i],
                          t.params});
    }
    const int capacity = desc.thingCapacity > 0 ? desc.thingCapacity
                                                : std::min(static_cast<int>(desc.things.size()) + 64,
                                                           static_cast<int>(VORNTHING_MAX));
    if (capacity < static_cast<int>(desc.things.size()))
    {
        std::fprintf(stderr, "oztool: %s: %d things do not fit a capacity of %d\n", desc.path.c_str(),
                     static_cast<int>(desc.things.size()), capacity);
        return 0;
    }

    tOzToolWorldFile out;
    if (!ozTool_WorldFileOpen(&out, outPath)) return 0;
    const int room = desc.headroom;
    ozTool_WorldLine(&out, "# " + desc.path.substr(desc.path.find_last_of("/\\") + 1) +
                               ", written by oztool level make.");
    tOzToolWorldHeader header{desc.header["gravity"], desc.header["skyz"], desc.header["horizon"],
                              desc.header["pixelsperrev"]};
    // Denser texels shrink below a pixel nearer: the mip levels switch nearer in proportion. Switching
    // them far nearer than that blurs the floor at one's feet and lets neighbouring pieces of one floor,
    // whose nearest points lie at different depths, show different levels side by side.
    for (double& distance : header.mipDistances)
        distance *= 32.0 / desc.texels;
    ozTool_WorldHeader(&out, header);

    // Sounds first: the sectors' ambient sounds and the sound classes fill the same array.
    std::vector<std::string> sounds = desc.resources["sounds"];
    for (const tLevelSector& s : desc.sectors)
        if (!s.sound.empty() && std::find(sounds.begin(), sounds.end(), s.sound) == sounds.end())
            sounds.push_back(s.sound);
    std::vector<std::string> soundLines;
    for (const std::string& s : sounds)
        soundLines.push_back(s + " 1");
    ozTool_WorldList(&out, "sounds", "sounds", static_cast<int>(sounds.size()) + 4 * room, soundLines, false);

    std::vector<std::string> materialLines;
    for (const std::string& m : materials)
        materialLines.push_back(m + " 1 1");
    ozTool_WorldList(&out, "materials", "materials", static_cast<int>(materials.size()) + room,
                     materialLines);

    // The static world has resources only; its geometry sections are left out.
    if (!desc.sectors.empty())
    {
        ozTool_WorldGeometry(&out, geometry);
        ozTool_WorldSectors(&out, sectors);
    }

    // Resource lists: what the level names up front, each array with room for what things load.
    const std::pair<const char*, const char*> lists[] = {{"models", "models"},
                                                         {"sprites", "sprites"},
                                                         {"keyframes", "keyframes"},
                                                         {"animclass", "puppets"},
                                                         {"soundclass", "soundclasses"},
                                                         {"aiclass", "aiclasses"}};
    // A class named by the aiclass= key of a template or a thing is loaded with the level's list, which
    // must hold it.
    std::vector<std::string>& classes = desc.resources["aiclasses"];
    auto addClass = [&](const std::string& words)
    {
        const size_t at = words.find("aiclass=");
        if (at == std::string::npos || (at > 0 && words[at - 1] != ' ')) return;
        const std::string name = words.substr(at + 8, words.find(' ', at) - at - 8);
        if (!name.empty() && std::find(classes.begin(), classes.end(), name) == classes.end()) classes.push_back(name);
    };
    for (const std::string& line : desc.templates)
        addClass(line);
    for (const tLevelThing& t : desc.things)
        for (const std::string& param : t.params)
            addClass(param);
    for (const auto& [section, kind] : lists)
    {
        const std::vector<std::string>& names = desc.resources[kind];
        ozTool_WorldList(&out, section, kind, static_cast<int>(names.size()) + room, names);
    }

    std::vector<std::string> scripts = desc.resources["scripts"];
    for (const tLevelCog& cog : desc.cogs)
        if (std::find(scripts.begin(), scripts.end(), cog.file) == scripts.end()) scripts.push_back(cog.file);
    ozTool_WorldList(&out, "cogscripts", "scripts", static_cast<int>(scripts.size()) + room, scripts);
    std::vector<std::string> cogLines;
    for (size_t i = 0; i < desc.cogs.size(); ++i)
    {
        std::string text = desc.cogs[i].file;
        for (const std::string& v : cogValues[i])
            text += " " + v;
        cogLines.push_back(text);
    }
    ozTool_WorldList(&out, "cogs", "cogs", static_cast<int>(desc.cogs.size()) + room, cogLines);

    ozTool_WorldList(&out, "templates", "templates", static_cast<int>(desc.templates.size()), desc.templates,
                     false);
    if (!desc.sectors.empty()) ozTool_WorldThings(&out, capacity, things);
    return ozTool_WorldFileClose(&out) ? 1 : 0;
}

} // namespace

namespace
{
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The materials a folder holds, built (NAME.mat) or as sources (NAME.txt), by lower-case name: the
// game's file layer finds names without regard to case.
int ReadMaterialFolder(const std::string& folder, std::set<std::string>* known)
{
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error), end;
    if (error)
    {
        std::fprintf(stderr, "oztool: cannot read the material folder '%s'\n", folder.c_str());
        return 0;
    }
    for (; it != end; it.increment(error))
    {
        const std::string name = Lower(it->path().filename().string());
        if (name.size() > 4 && name.ends_with(".mat"))
            known->insert(name);
        else if (name.size() > 4 && name.ends_with(".txt"))
            known->insert(name.substr(0, name.size() - 4) + ".mat");
    }
    return 1;
}

// Every material the description names that none of the folders holds, each with its line.
int CheckMaterials(const tLevelDesc& desc, const std::set<std::string>& known)
{
    int unknown = 0;
    std::set<std::string> told;
    for (const auto& [name, line] : desc.materialsNamed)
        if (!known.count(Lower(name)) && told.insert(Lower(name)).second)
            unknown += 1 - Error(desc, line, "unknown material '" + name + "': the game would draw it as a checker");
    return unknown == 0;
}
} // namespace

int ozTool_LevelMain(int argc, char** argv)
{
    std::vector<const char*> words;
    std::set<std::string> knownMaterials;
    bool checkMaterials = false;
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "--materials") == 0 && i + 1 < argc)
        {
            if (!ReadMaterialFolder(argv[++i], &knownMaterials)) return 1;
            checkMaterials = true;
        }
        else
            words.push_back(argv[i]);
    if (words.size() != 3 || std::strcmp(words[0], "make") != 0) return OZTOOL_USAGE;
    tLevelDesc desc;
    desc.path = words[1];
    if (!ReadDescription(desc)) return 1;
    if (checkMaterials && !CheckMaterials(desc, knownMaterials)) return 1;
    return Write(desc, words[2]) ? 0 : 1;
}
