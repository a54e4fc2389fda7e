// oztool play: a level played without a window or a sound device, for tests, benchmarks and level
// authors. The game folder is opened as the program opens it (the resource layer, the episode that
// names the level and its archives), the engine and the game's own modules start from their one
// start-up table each, and the engine ticks in fixed 20 ms steps of a virtual clock, so that a run is
// the same every time for a seed. Timed input comes from a file, one event a line:
//
//   MS press FUNCTION      a control function's key goes down (its first key of the default bindings);
//   MS release FUNCTION    ... and up again;
//   MS mouse DX DY         the mouse moves by DX, DY counts.
//
// FUNCTION is one of the control functions' names (FORWARD, TURN, SLIDE, JUMP, ACTIVATE, FIRE1, ...);
// a leading "-" takes the function's first inverted key instead, the other way of an analog one
// ("-FORWARD" walks back, "-TURN" turns right). Blank lines and lines starting with "#" are skipped. An
// event takes effect before the first step that starts at or after its time.
//
// Every --every milliseconds a status line "t=MS name=value ..." is printed (from t=0); the scripts'
// console lines are printed as they come. The "ai" field gives each AI actor's name, mode word and
// position. The fields of a status line are the rows of one table, so a module that makes something
// new observable adds a row.

#include "oztool.h"

#include "ozEpisode.h"
#include "ozHudInv.h"
#include "ozPlayer.h"
#include "ozMain.h"
#include "ozRes.h"

#include "stdControl.h"
#include "stdCore.h"
#include "stdRandom.h"
#include "stdString.h"
#include "vornAI.h"
#include "tsRender.h"
#include "vornCamera.h"
#include "vornCog.h"
#include "vornControl.h"
#include "vornInventory.h"
#include "vornMain.h"
#include "vornMode.h"
#include "vornSector.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "platAudio.h"
#include "platInput.h"
#include "platTest.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Names of files and functions match without regard to the case of ASCII letters, as the game's do.
bool SameName(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        if (stdString_LowerChar(*a) != stdString_LowerChar(*b)) return false;
        if (!*a) return true;
    }
}

constexpr uint32_t STEP_MS = 20;
constexpr uint32_t START_MS = 1000;
// Long enough for any level an author plays through, short enough that a typing slip does not run for
// days: an hour of play.
constexpr long MAX_SECONDS = 3600;

enum class eEvent
{
    PRESS,
    RELEASE,
    MOUSE
};

struct tEvent
{
    uint32_t ms;
    eEvent kind;
    int key; // press and release: the key code
    int dx, dy;
    int line;
};

struct tOptions
{
    const char* game = nullptr;
    const char* level = nullptr;
    const char* input = nullptr;
    long seconds = 10;
    long every = 1000;
    long difficulty = 1;
    long seed = STDRANDOM_DEFAULT_SEED;
};

// ---- the status line ----

const vornThing* LocalPlayer()
{
    return vornWorld_current ? vornWorld_current->localPlayer : nullptr;
}

void FieldPosition(char* out, size_t size)
{
    const vornThing* player = LocalPlayer();
    const tsVector3 p = player ? player->position : tsVector3{};
    std::snprintf(out, size, "(%.3f/%.3f/%.3f)", p.x, p.y, p.z);
}

void FieldSector(char* out, size_t size)
{
    const vornThing* player = LocalPlayer();
    std::snprintf(out, size, "%d", player && player->sector ? static_cast<int>(player->sector->index) : -1);
}

void FieldHealth(char* out, size_t size)
{
    const vornThing* player = LocalPlayer();
    std::snprintf(out, size, "%.1f", player ? player->actor.health : 0.0f);
}

// Each AI actor as name:mode:(position), joined by commas; "-" when there is none.
void FieldActors(char* out, size_t size)
{
    std::string text;
    for (int i = 0; i <= vornAI_GetHighestActor(); ++i)
    {
        const vornAIActor* actor = vornAI_GetActor(i);
        if (!actor || !actor->thing || !actor->aiClass) continue;
        const tsVector3& p = actor->thing->position;
        char one[128];
        std::snprintf(one, sizeof one, "%s%s:0x%x:(%.3f/%.3f/%.3f)", text.empty() ? "" : ",", actor->thing->name,
                      actor->mode, p.x, p.y, p.z);
        text += one;
    }
    std::snprintf(out, size, "%s", text.empty() ? "-" : text.c_str());
}

// The current weapon's bin (-1 none) and what it holds: a weapon bin's amount is its ammunition.
void FieldWeapon(char* out, size_t size)
{
    std::snprintf(out, size, "%d", LocalPlayer() ? vornInventory_GetCurWeapon(LocalPlayer()) : -1);
}

void FieldAmmo(char* out, size_t size)
{
    const vornThing* player = LocalPlayer();
    const int bin = player ? vornInventory_GetCurWeapon(player) : -1;
    std::snprintf(out, size, "%.1f", bin >= 0 ? vornInventory_GetAmount(player, bin) : 0.0f);
}

struct tStatusField
{
    const char* name;
    void (*format)(char* out, size_t size);
};

// In the order they are printed; later fields go at the end, so that a reader of the first ones keeps
// working.
constexpr tStatusField STATUS_FIELDS[] = {
    {"pos", FieldPosition},
    {"sector", FieldSector},
    {"health", FieldHealth},
    {"ai", FieldActors},
    {"weapon", FieldWeapon},
    {"ammo", FieldAmmo},
};

void PrintStatus(uint32_t elapsed)
{
    std::string line = "t=" + std::to_string(elapsed);
    for (const tStatusField& field : STATUS_FIELDS)
    {
        char value[1024];
        field.format(value, sizeof value);
        line += std::string(" ") + field.name + "=" + value;
    }
    std::printf("%s\n", line.c_str());
}

// The scripts' console lines, one output line each.
void ConsoleLine(const char* text)
{
    const size_t length = std::strlen(text);
    std::printf("%s%s", text, length && text[length - 1] == '\n' ? "" : "\n");
}

int Quiet(const char*, ...)
{
    return 1;
}

// ---- the command line and the input file ----

bool Number(const char* word, long low, long high, long* value)
{
    if (!word || !*word) return false;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(word, &end, 10);
    if (*end || errno || n < low || n > high) return false;
    *value = n;
    return true;
}

// The key that makes the function act, as the default bindings give it: its first key that is not
// inverted, or with a leading "-" its first inverted one. -1 when there is none.
int KeyOf(const char* name)
{
    const bool inverted = name[0] == '-';
    if (inverted) ++name;
    for (int f = 0; f < VORNCONTROL_NUM_FUNCTIONS; ++f)
    {
        if (!SameName(name, vornControl_functionNames[f])) continue;
        for (int i = 0; i < vornControl_GetBindingCount(f); ++i)
        {
            const vornControlBinding* b = vornControl_GetBinding(f, i);
            if ((b->flags & VORNCONTROL_BIND_KEY) && b->code < 256 &&
                ((b->flags & VORNCONTROL_BIND_INVERTED) != 0) == inverted)
                return b->code;
        }
        return -1;
    }
    return -1;
}

// Reads the input file (the default bindings must be set); false after naming the bad line.
bool ReadInput(const char* path, std::vector<tEvent>* events)
{
    std::ifstream in(path);
    if (!in)
    {
        std::fprintf(stderr, "oztool: cannot read the input file '%s'\n", path);
        return false;
    }
    std::string text;
    uint32_t last = 0;
    for (int line = 1; std::getline(in, text); ++line)
    {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        char words[4][64] = {};
        char extra[2] = {};
        const int n = std::sscanf(text.c_str(), "%63s %63s %63s %63s %1s", words[0], words[1], words[2], words[3], extra);
        if (n <= 0 || words[0][0] == '#') continue;
        auto bad = [&](const char* why) {
            std::fprintf(stderr, "oztool: %s(%d): %s: '%s'\n", path, line, why, text.c_str());
            return false;
        };
        long ms = 0;
        if (!Number(words[0], 0, MAX_SECONDS * 1000, &ms))
            return bad("the line's time is no number of milliseconds");
        if (static_cast<uint32_t>(ms) < last) return bad("the line's time is earlier than the line before");
        last = static_cast<uint32_t>(ms);
        tEvent event{static_cast<uint32_t>(ms), eEvent::PRESS, 0, 0, 0, line};
        if (n == 3 && (std::strcmp(words[1], "press") == 0 || std::strcmp(words[1], "release") == 0))
        {
            event.kind = words[1][0] == 'p' ? eEvent::PRESS : eEvent::RELEASE;
            event.key = KeyOf(words[2]);
            if (event.key < 0) return bad("no control function of that name has a key of its own");
        }
        else if (n == 4 && std::strcmp(words[1], "mouse") == 0)
        {
            long dx = 0, dy = 0;
            if (!Number(words[2], -100000, 100000, &dx) || !Number(words[3], -100000, 100000, &dy))
                return bad("a mouse motion is two whole numbers of counts");
            event.kind = eEvent::MOUSE;
            event.dx = static_cast<int>(dx);
            event.dy = static_cast<int>(dy);
        }
        else
            return bad("a line is 'MS press FUNCTION', 'MS release FUNCTION' or 'MS mouse DX DY'");
        events->push_back(event);
    }
    return true;
}

// GAME LEVEL and the options; false after printing the error.
bool ReadOptions(int argc, char** argv, tOptions* o)
{
    std::vector<const char*> names;
    for (int i = 0; i < argc; ++i)
    {
        const char* word = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        auto number = [&](long low, long high, long* out) {
            ++i;
            if (Number(value, low, high, out)) return true;
            std::fprintf(stderr, "oztool: %s takes a whole number from %ld to %ld, not '%s'\n", word, low, high,
                         value ? value : "");
            return false;
        };
        if (std::strcmp(word, "--input") == 0)
        {
            o->input = value;
            ++i;
        }
        else if (std::strcmp(word, "--seconds") == 0)
        {
            if (!number(0, MAX_SECONDS, &o->seconds)) return false;
        }
        else if (std::strcmp(word, "--every") == 0)
        {
            if (!number(STEP_MS, MAX_SECONDS * 1000, &o->every)) return false;
            if (o->every % STEP_MS)
            {
                std::fprintf(stderr, "oztool: --every is a whole number of %u ms steps, not %ld\n", STEP_MS, o->every);
                return false;
            }
        }
        else if (std::strcmp(word, "--difficulty") == 0)
        {
            if (!number(0, 2, &o->difficulty)) return false;
        }
        else if (std::strcmp(word, "--seed") == 0)
        {
            if (!number(0, 0x7FFFFFFF, &o->seed)) return false;
        }
        else
            names.push_back(word);
    }
    if (names.size() != 2) return false;
    o->game = names[0];
    o->level = names[1];
    return true;
}

// ---- the game folder ----


// Mounts the first episode (in the resource layer's order) whose file names the level; false after
// the error.
bool MountEpisodeOf(const char* level)
{
    ozRes_ScanEpisodes();
    for (int e = 0; e < ozRes_numEpisodes; ++e)
    {
        const std::string name = ozRes_episodes[e].name;
        ozRes_MountEpisode(name.c_str());
        ozEpisodeSeq seq{};
        bool found = false;
        if (ozEpisode_Load(&seq))
            for (int i = 0; i < seq.count && !found; ++i)
                found = seq.entries[i].kind == OZEPISODE_KIND_LEVEL && SameName(seq.entries[i].fileName, level);
        ozEpisode_Free(&seq);
        if (found)
        {
            vornMain_SetEpisodeName(name.c_str());
            return true;
        }
    }
    std::fprintf(stderr, "oztool: no episode of the game folder names the level '%s'\n", level);
    return false;
}

void Inject(const tEvent& event)
{
    if (event.kind == eEvent::MOUSE)
        platInput_OnMouseMotion(event.dx, event.dy);
    else
        platInput_OnKey(event.key, event.kind == eEvent::PRESS);
}

int Play(const tOptions& o)
{
    std::error_code error;
    const fs::path input = o.input ? fs::absolute(o.input, error) : fs::path();
    fs::current_path(o.game, error);
    if (error || !fs::is_directory("episode", error))
    {
        std::fprintf(stderr, "oztool: '%s' is no game folder (it has no 'episode' folder)\n", o.game);
        return 1;
    }

    // The virtual clock for everything that reads time: the engine, the input layer, the scripts.
    platTest_UseVirtualClock(1, START_MS);
    tHostServices* host = stdCore_host;
    const auto realClock = host->getTimeMs;
    const tPrintFn realMessage = host->printMessage;
    host->getTimeMs = platTest_TimeMs;
    // The loaders' progress lines are no part of a run's output; errors still reach stderr.
    host->printMessage = Quiet;

    ozRes_Startup(host);
    ozRes_Open(host);
    tsRender_Startup(host);
    // Sounds load and play through the sound module, which wants a device: a loopback one plays nowhere.
    const int loopback = platAudio_StartupLoopback(22050);
    vornMain_Startup(host);
    ozMain_StartGameModules();
    vornCogHooks cogHooks = *vornCog_GetHooks();
    cogHooks.consolePrint = ConsoleLine;
    vornCog_SetHooks(&cogHooks);
    vornControl_SetDefaultBindings();

    int result = 0;
    std::vector<tEvent> events;
    if (o.input && !ReadInput(input.c_str(), &events))
        result = 1;
    else if (!MountEpisodeOf(o.level))
        result = 1;
    else
    {
        vornMain_LoadStaticWorld("static.ozl");
        // As the game's start-up: the item list defines the bins the level's scripts hand out.
        ozHudInv_LoadItemList("misc\\items.dat");
        vornMode_block.difficulty = static_cast<int32_t>(o.difficulty);
        stdRandom_Seed(static_cast<uint32_t>(o.seed));
        if (!vornMain_OpenWorld(o.level))
        {
            std::fprintf(stderr, "oztool: the level '%s' does not load\n", o.level);
            result = 1;
        }
    }
    if (result == 0)
    {
        // As the play state: the game's records of the players and armed actors, the players' blades.
        ozPlayer_OpenLevel();
        vornCamera_ResetForLevel();
        ozPlayer_SetupDefaultSabers();
        vornMain_StartLevel();
        stdControl_SetActive(1);
        stdControl_Flush();
        size_t next = 0;
        const uint32_t end = static_cast<uint32_t>(o.seconds * 1000);
        for (uint32_t elapsed = 0;; elapsed += STEP_MS)
        {
            if (elapsed % o.every == 0) PrintStatus(elapsed);
            if (elapsed >= end) break;
            for (; next < events.size() && events[next].ms <= elapsed; ++next)
                Inject(events[next]);
            platTest_AdvanceClock(STEP_MS);
            vornMain_Tick();
            std::fflush(stdout);
        }
        stdControl_SetActive(0);
        ozPlayer_FreeRecords();
        vornMain_CloseWorld();
    }
    vornMain_FreeStaticWorld();
    ozMain_StopGameModules();
    vornMain_Shutdown();
    tsRender_Shutdown();
    if (loopback) platAudio_Shutdown();
    ozRes_Close();
    ozRes_Shutdown();
    host->printMessage = realMessage;
    host->getTimeMs = realClock;
    platTest_UseVirtualClock(0, 0);
    return result;
}
} // namespace

int ozTool_PlayMain(int argc, char** argv)
{
    tOptions options;
    if (!ReadOptions(argc, argv, &options)) return OZTOOL_USAGE;
    return Play(options);
}
