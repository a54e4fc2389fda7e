#pragma once
// The text world file as oztool writes it, for both of its world makers (level make and world box):
// one writer per section, numbers in one short form. The maker that knows the world picks which
// sections it writes and in what order; the writer knows how each section's lines look.
//
// Lines go out through the engine's text-file writer, so only one world file is open at a time.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct tOzToolWorldHeader
{
    double gravity = 4.0;
    double skyZ = 15.0; // the ceiling sky's height
    double horizonDistance = 200.0;
    double pixelsPerRev = 768.0;
    // Beyond each distance a surface's texture is drawn from the next smaller mip level. The renderer's
    // own defaults suit 32 texels a unit at 640 pixels across: a texel shrinks below a pixel at 10.
    double mipDistances[4] = {10.0, 20.0, 40.0, 80.0};
};

struct tOzToolWorldAdjoin
{
    uint32_t flags;
    int mirror; // the adjoin on the other side of the opening
};

struct tOzToolWorldSurface
{
    int material = -1; // -1: none
    uint32_t flags = 0, faceFlags = 0;
    int geometry = 4;                 // how the face is drawn: 4 textured, 0 not at all
    int adjoin = -1;                  // -1: none
    double extra = 0.0;               // extra light
    std::vector<int> vertex{}, tex{}; // corners, wound counter-clockwise about the normal
    std::vector<double> light{};      // at each corner
    std::array<double, 3> normal{};
};

struct tOzToolWorldGeometry
{
    std::vector<std::string> colormaps;
    std::vector<std::array<double, 3>> vertices;
    std::vector<std::array<double, 2>> texVertices;
    std::vector<tOzToolWorldAdjoin> adjoins;
    std::vector<tOzToolWorldSurface> surfaces;
};

struct tOzToolWorldSector
{
    uint32_t flags = 0;
    double ambient = 0.5, extra = 0.0;
    int colormap = 0;
    bool tinted = false;
    std::array<double, 3> tint{};
    std::array<double, 3> lo{}, hi{}; // the bounding box
    // Every face of the sector lies on its bounding box: the box is then also its collide box, inside
    // which a moving sphere meets none of its surfaces, and the collision search skips them there.
    bool boxed = false;
    std::string sound;                // empty: no ambient sound
    double soundVolume = 1.0;
    std::array<double, 3> center{};
    double radius = 0.0;
    std::vector<int> vertices; // world vertex indices
    int firstSurface = 0, surfaceCount = 0;
};

struct tOzToolWorldThing
{
    std::string templ, name;
    std::array<double, 3> at{}, pyr{};
    int sector;
    std::vector<std::string> params; // "key=value", written as they stand
};

// Six decimals at most and no trailing zeros: what the loader reads back exactly enough, and short.
std::string ozTool_WorldNumber(double value);

// The open world file: false once a line could not be written.
struct tOzToolWorldFile
{
    bool ok = true;
    std::string path;
};

// False after printing the error.
bool ozTool_WorldFileOpen(tOzToolWorldFile* file, const char* path);
// False after printing the error when a line was lost.
bool ozTool_WorldFileClose(tOzToolWorldFile* file);

void ozTool_WorldLine(tOzToolWorldFile* file, const std::string& text);
// The copyright section and the header section.
void ozTool_WorldHeader(tOzToolWorldFile* file, const tOzToolWorldHeader& header);
// "section: SECTION", "world KIND CAPACITY", the entries ("i: entry" when numbered, else as they stand)
// and "end", after a blank line.
void ozTool_WorldList(tOzToolWorldFile* file, const char* section, const char* kind, int capacity,
                      const std::vector<std::string>& entries, bool numbered = true);
// The georesource section: colormaps, vertices, texture vertices, adjoins, surfaces and their normals.
void ozTool_WorldGeometry(tOzToolWorldFile* file, const tOzToolWorldGeometry& geometry);
void ozTool_WorldSectors(tOzToolWorldFile* file, const std::vector<tOzToolWorldSector>& sectors);
void ozTool_WorldThings(tOzToolWorldFile* file, int capacity, const std::vector<tOzToolWorldThing>& things);
