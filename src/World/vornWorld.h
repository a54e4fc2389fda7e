#pragma once
// The world record a level (or the static world) loads into, the registry of world-file section
// readers, the loader that walks a world file section by section, the world's own sections
// ("georesource", "header", "copyright"), the pass that finalises a loaded world and the freeing of
// one.
//
// A world's arrays are sized once from the counts in its file and never move while it is loaded: the
// resource hashes keep pointers to the records' own names, and records point at one another.

#include "stdHooks.h"
#include "vornThing.h"

#include "tsVector.h"

#include <cstddef>
#include <cstdint>

struct tsColormap;
struct tsMaterial;
struct tsModel3;
struct tsSprite;
struct tsParticle;
struct tsKeyframe;
struct vornSector;
struct vornSurface;
struct vornAdjoin;
struct vornThing;
struct vornSound;
struct vornSoundClass;
struct vornCogScript;
struct vornCogInstance;
struct vornAIClassRecord;
struct vornAnimClass;

constexpr uint32_t VORNWORLD_STATIC = 0x1;
constexpr uint32_t VORNWORLD_FINALIZED = 0x2;

constexpr int VORNWORLD_NAME_SIZE = 32;
constexpr int VORNWORLD_MAX_SECTIONS = 32;
constexpr int VORNWORLD_SECTION_NAME_SIZE = 32;
// Any count read from a world file above this is damage, refused before anything is allocated (as is
// any count whose records could not fit in the rest of the file).
constexpr int32_t VORNWORLD_MAX_COUNT = 0x100000;

// The notice every world file carries in its "copyright" section: this many lines of this many
// characters, compared byte for byte.
constexpr int VORNWORLD_COPYRIGHT_LINES = 34;
constexpr int VORNWORLD_COPYRIGHT_WIDTH = 32;
extern const char* const vornWorld_copyrightNotice[VORNWORLD_COPYRIGHT_LINES];

struct vornWorld
{
    uint32_t flags; // VORNWORLD_ flags
    char fileName[VORNWORLD_NAME_SIZE];
    char episodeName[VORNWORLD_NAME_SIZE];

    uint32_t colormapCount;
    tsColormap* colormaps;

    uint32_t sectorCount;
    vornSector* sectors;

    uint32_t materialCount;
    uint32_t materialCapacity;
    tsMaterial* materials;
    tsVector2* materialScales; // the two numbers of each material's line, by slot

    uint32_t modelCount;
    uint32_t modelCapacity;
    tsModel3* models;

    uint32_t spriteCount;
    uint32_t spriteCapacity;
    tsSprite* sprites;

    uint32_t particleCount;
    uint32_t particleCapacity;
    tsParticle* particles;

    uint32_t vertexCount;
    tsVector3* vertices;
    tsVector3* transformedVertices; // filled by the world render driver
    // Work words of the world render driver, one per vertex: the frame stamp of the transformation, the
    // dynamic light and the frame stamp of that light. The stamps are cleared with the visibility marks.
    uint32_t* vertexWork1;
    float* vertexWork2;
    uint32_t* vertexWork3;

    uint32_t texVertexCount;
    tsVector2* texVertices;

    uint32_t surfaceCount;
    vornSurface* surfaces;

    uint32_t adjoinCount;
    vornAdjoin* adjoins;

    uint32_t thingCapacity;
    int32_t highestThing;
    vornThing* things;

    uint32_t templateCount;
    uint32_t templateCapacity;
    vornThing* templates;

    // The "header" section.
    float gravity;
    float ceilingSkyZ;
    float horizonDistance;
    float horizonPixelsPerRev;
    tsVector2 horizonSkyOffset;
    tsVector2 ceilingSkyOffset;
    float mipmapDistances[4];
    float lodDistances[4];
    float perspectiveDistance;
    float gouraudDistance;

    vornThing* cameraFocus;
    vornThing* localPlayer;

    uint32_t soundCount;
    uint32_t soundCapacity;
    vornSound* sounds;

    uint32_t soundClassCount;
    uint32_t soundClassCapacity;
    vornSoundClass* soundClasses;

    uint32_t scriptCount;
    uint32_t scriptCapacity;
    vornCogScript* scripts;

    uint32_t instanceCount;
    uint32_t instanceCapacity;
    vornCogInstance* instances;

    uint32_t aiClassCount;
    uint32_t aiClassCapacity;
    vornAIClassRecord* aiClasses;

    uint32_t keyframeCount;
    uint32_t keyframeCapacity;
    tsKeyframe* keyframes;

    uint32_t animClassCount;
    uint32_t animClassCapacity;
    vornAnimClass* animClasses;
};

// A section reader reads the lines that follow its section line from the open file (mode 0).
// Non-zero: the section was read; 0 ends the load.
using vornWorldSectionFn = int (*)(vornWorld* world, int mode);

struct vornWorldSection
{
    char name[VORNWORLD_SECTION_NAME_SIZE];
    vornWorldSectionFn handler;
};

// What the world needs of the modules above it (scripts, AI, players, physics), registered by them at
// their start-up. Every slot may be null: the step is then skipped.
struct vornWorldHooks
{
    void (*freeScripts)(vornWorld* world);   // scripts and script instances
    void (*freeAIClasses)(vornWorld* world); // AI classes and their hash entries
    // Chains the world checksum over the world's compiled scripts.
    uint32_t (*checksumScripts)(const vornWorld* world, uint32_t seed);
    void (*findPlayers)(vornWorld* world);  // finalise: the players module finds the player things
    void (*attachThings)(vornWorld* world); // finalise: things that start attached to the floor
    void (*setupPlayers)(vornWorld* world); // the players' level set-up
    void (*installPlayerEffects)();         // the local player's palette effects
    vornThingHooks things;                  // what the thing module needs of the modules above
};
inline constexpr stdHookSlot VORNWORLD_HOOK_SLOTS[] = {
    STD_HOOK(vornWorldHooks, freeScripts),
    STD_HOOK(vornWorldHooks, freeAIClasses),
    STD_HOOK(vornWorldHooks, checksumScripts),
    STD_HOOK(vornWorldHooks, findPlayers),
    STD_HOOK(vornWorldHooks, attachThings),
    STD_HOOK(vornWorldHooks, setupPlayers),
    STD_HOOK(vornWorldHooks, installPlayerEffects),
    STD_HOOK_NESTED(vornWorldHooks, things, vornThing_hookTable),
};
inline constexpr stdHookTable vornWorld_hookTable = STD_HOOK_TABLE("vornWorldHooks", vornWorldHooks, VORNWORLD_HOOK_SLOTS);
static_assert(stdHooks_Covers(vornWorld_hookTable));

// Rows of the memory statistics, in the order the "mem" command reads them; the last two are unused.
enum eWorldMemStat
{
    VORNWORLD_MEM_MATERIALS,
    VORNWORLD_MEM_VERTICES,
    VORNWORLD_MEM_TEXVERTICES,
    VORNWORLD_MEM_SURFACES,
    VORNWORLD_MEM_ADJOINS,
    VORNWORLD_MEM_SECTORS,
    VORNWORLD_MEM_SOUNDS,
    VORNWORLD_MEM_INSTANCES,
    VORNWORLD_MEM_SCRIPTS,
    VORNWORLD_MEM_MODELS,
    VORNWORLD_MEM_KEYFRAMES,
    VORNWORLD_MEM_ANIMCLASSES,
    VORNWORLD_MEM_SPRITES,
    VORNWORLD_MEM_TEMPLATES,
    VORNWORLD_MEM_THINGS,
    VORNWORLD_MEM_ROWS = 17
};

struct vornWorldMemStats
{
    uint32_t values[VORNWORLD_MEM_ROWS];
};

// The level, the static world (shared resources, loaded once) and the world a file is loading into
// (every resource cache adds to it). The engine's open and close set the first two.
extern vornWorld* vornWorld_current;
extern vornWorld* vornWorld_static;
extern vornWorld* vornWorld_loading;

int vornWorld_Startup();
int vornWorld_IsStarted();
// Frees the current and static world records (and whatever arrays they still hold).
void vornWorld_Shutdown();

// Replaces the handler of a registered name (compared without regard to case) or takes a new slot;
// a name is kept cut to 31 characters. 0 when all 32 slots are taken or an argument is null.
int vornWorld_RegisterSection(const char* name, vornWorldSectionFn handler);
int vornWorld_FindSection(const char* name);
int vornWorld_GetSectionCount();
const vornWorldSection* vornWorld_GetSection(int index);

void vornWorld_SetHooks(const vornWorldHooks* hooks);
const vornWorldHooks* vornWorld_GetHooks();

// The episode name copied into every world loaded afterwards (31 characters at most).
void vornWorld_SetEpisodeName(const char* name);

// A zeroed record from the host allocator, or null. vornWorld_Delete frees its arrays and the record
// and forgets it wherever it was current, static or loading.
vornWorld* vornWorld_New();
void vornWorld_Delete(vornWorld* world);

// Loads "ozl\<fileName>" into the world. 1, or 0 after printing "Parse problem in file ..." with the
// world's arrays freed; the record itself always stays the caller's. A null name only finalises.
int vornWorld_Load(vornWorld* world, const char* fileName);
int vornWorld_Finalize(vornWorld* world);
// Frees the arrays, not the record; a freed world may be loaded again.
void vornWorld_Free(vornWorld* world);
// Frees the current world when the loader marked it loaded, and forgets it.
void vornWorld_FreeCurrent();
int vornWorld_IsCurrentLoaded();

// Told the name of every section the loader skips as unknown (cut to 31 characters), for tools that
// report what a file holds.
using vornWorldSkipFn = void (*)(const char* name);
void vornWorld_SetSkipCallback(vornWorldSkipFn fn);

using vornWorldProgressFn = void (*)(float percent);
void vornWorld_SetProgressCallback(vornWorldProgressFn fn);
void vornWorld_ReportProgress(float percent);

void vornWorld_ResetVisMarks(vornWorld* world);
void vornWorld_ResetSyncMarks(vornWorld* world);
int vornWorld_SetupPlayers(vornWorld* world);
uint32_t vornWorld_Checksum(const vornWorld* world, uint32_t seed);
void vornWorld_GetMemStats(const vornWorld* world, vornWorldMemStats* bytes, vornWorldMemStats* counts);

// The world's own section readers.
int vornWorld_ReadGeoresource(vornWorld* world, int mode);
int vornWorld_ReadCopyright(vornWorld* world, int mode);
int vornWorld_ReadHeader(vornWorld* world, int mode);

// For section readers. The next line of the open file that holds more than blanks, with the blanks
// around it removed; null at the end of the file.
char* vornWorld_ReadLine();
// The next such line matched against a vornScan format; the number of conversions, 0 at the end.
int vornWorld_ScanLine(const char* format, ...) __attribute__((format(scanf, 1, 2)));
// Prints "World file '<name>', line <n>: <what>." through the error slot; returns 0.
int vornWorld_LineError(const char* what);
// A zeroed host block of count elements, or null (also for count 0 or a product that overflows).
void* vornWorld_AllocArray(size_t count, size_t size);
// A count read from the open file is usable when 0 <= count <= VORNWORLD_MAX_COUNT and that many
// records of at least minBytes bytes each fit in what is left of the file, so an absurd count is
// refused before anything is allocated for it.
int vornWorld_CountFits(int32_t count, size_t minBytes);
// The fewest bytes a line of `words` words can take: one character each and a blank between them, the
// last line of a file possibly without its line end.
constexpr size_t vornWorld_MinLineBytes(int words)
{
    return words > 0 ? static_cast<size_t>(2 * words - 1) : 1;
}
