#pragma once
// The sprite cache and sprite files (.spr, in "misc\spr"). A sprite file is one text line: material
// name, sprite type (0, 1 or 2), width and height (above 0), geometry, lighting and texture modes,
// extra light and the offset x, y, z. Sprites follow the shared cache rule: a name hash shared by the
// current and the static world and an array in the loading world sized by its "sprites" section.

#include <cstdint>

struct tsSprite;
struct vornWorld;

constexpr int VORNSPRITE_HASH_SIZE = 128;
constexpr int VORNSPRITE_MATERIAL_SIZE = 32;
constexpr int VORNSPRITE_WORDS = 11;
constexpr int32_t VORNSPRITE_MAX_TYPE = 2;
constexpr const char* VORNSPRITE_FOLDER = "misc\\spr";
constexpr const char* VORNSPRITE_FALLBACK = "default.spr";

// What a sprite file says.
struct vornSpriteFile
{
    char material[VORNSPRITE_MATERIAL_SIZE]; // 31 characters kept
    int32_t type;
    float width;
    float height;
    int32_t geometryMode;
    int32_t lightingMode;
    int32_t textureMode;
    float extraLight;
    float offset[3];
};

// Creates the hash; on failure prints "Failed to allocate memory for sprites." and returns 0.
int vornSprite_Startup();
void vornSprite_Shutdown();

// A hash hit; else the file from "misc\spr" in the loading world's next slot. A file that cannot be
// opened gives the fallback sprite (unless this is the fallback); one that opens but does not read,
// or whose material does not load, gives null.
tsSprite* vornSprite_Load(const char* name);
tsSprite* vornSprite_GetByIndex(int32_t index);
int32_t vornSprite_GetIndex(const tsSprite* sprite);
void vornSprite_FreeWorld(vornWorld* world);

// The line of an open sprite file: 1, or 0 for fewer than 11 words, a word that is no number, a type
// outside 0..2 or a width or height not above 0. ReadFile opens the file itself: -1 when it cannot.
int vornSprite_ReadLine(vornSpriteFile* file);
int vornSprite_ReadFile(const char* path, vornSpriteFile* file);
// Writes a sprite file that ReadFile reads back unchanged; sourceName goes into its first comment.
int vornSprite_WriteFile(const char* path, const vornSpriteFile* file, const char* sourceName);

int vornSprite_ReadSection(vornWorld* world, int mode);
