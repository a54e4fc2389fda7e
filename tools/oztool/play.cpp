// oztool play: a level played without a window or a sound device, for tests, benchmarks and level
// authors. The game folder is opened as the program opens it (the resource layer, the episode that
// names the level and its archives), the engine and the game's own modules start from their one
// start-up table each, and the engine ticks in fixed 20 ms steps of a virtual clock, so that a run is
// the same every time for a seed. Timed input comes from a file, one event a line:
//
//   MS press FUNCTION      a control function's key goes down (its first key of the default bindings);
//   MS release FUNCTION    ... and up again;
//   MS mouse DX DY         the mouse moves by DX, DY counts;
//   MS console TEXT        TEXT runs as a line typed on the console (its output is printed);
//   MS leave               the player leaves the game: the run ends there (a host ends its session);
//   MS mute                from then on the run's game messages are lost on the way out, its
//                          connection kept: a machine gone silent, which the host drops after 45 s.
//
// FUNCTION is one of the control functions' names (FORWARD, TURN, SLIDE, JUMP, ACTIVATE, FIRE1, ...);
// a leading "-" takes the function's first inverted key instead, the other way of an analog one
// ("-FORWARD" walks back, "-TURN" turns right). Blank lines and lines starting with "#" are skipped. An
// event takes effect before the first step that starts at or after its time.
//
// With --host PORT the run hosts a multiplayer session of the level on that port; with --join
// ADDRESS:PORT it joins the session there: it asks the host for its place every 2 seconds until the
// host's world has arrived ("join: slot N") or the host refuses ("join: refused with status S", and
// the run fails). Both pace their steps to the real clock, so that two runs meet as two programs would;
// the "peers" field of a status line gives each other player's slot and position. --loss PCT makes the
// run lose PCT percent of the game messages it receives and hold back as many behind the next one.
// A host's run ends after its seconds once no other player is left in its game (a minute later at
// most), so that a joiner slowed down by a busy machine still finishes its part. A joiner's seconds
// count from the arrival of its host's world (it waits a minute for it at most), so that a busy machine's
// slow join still leaves it its seconds in the game. A run whose game
// ended it (its player was ejected, or its host left) prints "left: the game ended" and ends there.
// --name NAME is the player's name in the session (as the player's profile names it in the game).
//
// --teams makes the host's game a team game with automatic teams, where every player wears its team's
// model. Each run shows the others its character once its player is in the game, as the game does.
//
// --record FILE keeps what this run receives from the other machines, as the fuzz targets of the
// network take it: FILE gets each datagram as a sender byte (0), its 16-bit length and its bytes, and
// FILE.records each message as a saved game's record (id, sequence, length, payload). A host's record
// is a joiner's side of a real join exchange, a joiner's the host's world state.
//
// --dump FILE writes the state the session shares (the engine's dump of it: settings, players,
// things, sectors, surfaces) to FILE at the end: a joiner's as it leaves, a host's as it stood on its
// last step with another player still in the game. Two runs of one game that ended settled write the
// same file.
//
// Every --every milliseconds a status line "t=MS name=value ..." is printed (from t=0); the scripts'
// console lines are printed as they come. The "ai" field gives each AI actor's name, mode word ("dead"
// once it died), position and health, a thing made during play named "name#signature" so that two of
// one template stay apart; "bins" the local player's bins whose amounts changed since the level
// started, as bin:amount; "yaw" and "pitch" the player's facing in degrees; "vel" its velocity in
// units a second. A level that ends (a script's ozendlevel) prints "end: t=MS the level ended" and
// ends the run; --seconds may have a fraction. The fields of a status line are the rows of one table, so a module that makes something
// new observable adds a row.

#include "oztool.h"

#include "ozDevConsole.h"
#include "ozEpisode.h"
#include "ozGameState.h"
#include "ozHud.h"
#include "ozHudInv.h"
#include "ozPlayer.h"
#include "ozMain.h"
#include "ozNetMsg.h"
#include "ozRes.h"

#include "stdBytes.h"
#include "stdComm.h"
#include "stdControl.h"
#include "stdCore.h"
#include "stdRandom.h"
#include "stdString.h"
#include "vornAI.h"
#include "tsMatrix.h"
#include "tsModel3.h"
#include "tsRender.h"
#include "tsThing.h"
#include "vornCamera.h"
#include "vornConsole.h"
#include "vornControl.h"
#include "vornInventory.h"
#include "vornMain.h"
#include "vornMode.h"
#include "vornMultiplayer.h"
#include "vornNetMsg.h"
#include "vornNetSession.h"
#include "vornNetWorld.h"
#include "vornPlayer.h"
#include "vornSaveGame.h"
#include "vornSector.h"
#include "vornSoundClass.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "platAudio.h"
#include "platInput.h"
#include "platNet.h"
#include "platTest.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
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

constexpr uint32_t STEP_MS = 20;
constexpr uint32_t START_MS = 1000;
// Long enough for any level an author plays through, short enough that a typing slip does not run for
// days: an hour of play.
constexpr long MAX_SECONDS = 3600;

enum class eEvent
{
    PRESS,
    RELEASE,
    MOUSE,
    CONSOLE,
    LEAVE,
    MUTE
};

struct tEvent
{
    uint32_t ms;
    eEvent kind;
    int key; // press and release: the key code
    int dx, dy;
    int line;
    std::string text; // console: the command line
};

struct tOptions
{
    const char* game = nullptr;
    const char* level = nullptr;
    const char* input = nullptr;
    const char* save = nullptr; // a saved game of the level as it stands at the end
    const char* dump = nullptr; // the shared state at the end, as text
    double seconds = 10.0;
    long every = 1000;
    long difficulty = 1;
    long seed = STDRANDOM_DEFAULT_SEED;
    long hostPort = 0;          // --host PORT
    const char* join = nullptr; // --join ADDRESS:PORT
    long loss = 0;              // --loss PCT: the share of game messages this run loses (and reorders)
    bool teams = false;         // --teams: the host's game is a team game with automatic teams
    const char* name = nullptr; // --name NAME: the player's name
    const char* record = nullptr; // --record FILE: what the run receives, for the fuzz targets' seeds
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

// The player's velocity: a fall's speed shows in its z before the landing that stops it.
void FieldVelocity(char* out, size_t size)
{
    const vornThing* player = LocalPlayer();
    const tsVector3 v = player ? player->physics.velocity : tsVector3{};
    std::snprintf(out, size, "(%.3f/%.3f/%.3f)", v.x, v.y, v.z);
}

void FieldHealth(char* out, size_t size)
{
    const vornThing* player = LocalPlayer();
    std::snprintf(out, size, "%.1f", player ? player->actor.health : 0.0f);
}

// The signatures of the things the level started with: a thing made later (by a script, a spawner)
// carries its template's name, which it shares with its like, so its name gets "#signature".
std::vector<uint32_t> startSignatures;

void RememberThings()
{
    startSignatures.clear();
    const vornWorld* world = vornWorld_current;
    for (uint32_t i = 0; world && world->things && i < world->thingCapacity; ++i)
        if (world->things[i].type != VORNTHING_FREE) startSignatures.push_back(world->things[i].signature);
}

std::string UniqueName(const vornThing* thing)
{
    std::string name = thing->name;
    if (std::find(startSignatures.begin(), startSignatures.end(), thing->signature) == startSignatures.end())
        name += "#" + std::to_string(thing->signature);
    return name;
}

bool IsDead(const vornThing* thing)
{
    return thing->type == VORNTHING_CORPSE || (thing->flags & VORNTHING_DEAD) || thing->actor.health <= 0.0f;
}

// Each AI actor as name:mode:(position):health, joined by commas; "-" when there is none. A dead
// actor's mode is "dead": its last mode says nothing any more.
void FieldActors(char* out, size_t size)
{
    std::string text;
    for (int i = 0; i <= vornAI_GetHighestActor(); ++i)
    {
        const vornAIActor* actor = vornAI_GetActor(i);
        if (!actor || !actor->thing || !actor->aiClass) continue;
        const vornThing* thing = actor->thing;
        const tsVector3& p = thing->position;
        char mode[16];
        if (IsDead(thing))
            std::snprintf(mode, sizeof mode, "dead");
        else
            std::snprintf(mode, sizeof mode, "0x%x", actor->mode);
        char one[160];
        std::snprintf(one, sizeof one, "%s%s:%s:(%.3f/%.3f/%.3f):%.1f", text.empty() ? "" : ",",
                      UniqueName(thing).c_str(), mode, p.x, p.y, p.z, thing->actor.health);
        text += one;
    }
    std::snprintf(out, size, "%s", text.empty() ? "-" : text.c_str());
}

// The player's facing in degrees: the yaw of its body (0 looks along +y, 90 along -x) and the pitch of
// its head (up is positive).
void FieldYaw(char* out, size_t size)
{
    const vornThing* player = LocalPlayer();
    tsVector3 angles{};
    if (player) tsMatrix_ExtractAngles34(&player->orientation, &angles);
    std::snprintf(out, size, "%.1f", angles.y);
}

void FieldPitch(char* out, size_t size)
{
    const vornThing* player = LocalPlayer();
    std::snprintf(out, size, "%.1f", player ? player->actor.headAngles.x : 0.0f);
}

// The current weapon's bin (-1 none) and what it holds: a weapon bin's amount is its ammunition.
void FieldWeapon(char* out, size_t size)
{
    std::snprintf(out, size, "%d", LocalPlayer() ? vornInventory_GetCurWeapon(LocalPlayer()) : -1);
}

// The charges of the current weapon as the head-up display reads them (its weapon's ammunition bin);
// 0 for a weapon without one.
void FieldAmmo(char* out, size_t size)
{
    const vornThing* player = LocalPlayer();
    const int ammo = player ? ozHud_GetAmmo(player) : OZHUD_NO_AMMO;
    std::snprintf(out, size, "%.1f", ammo == OZHUD_NO_AMMO ? 0.0f : static_cast<float>(ammo));
}

// The local player's bins whose amounts differ from what they held when the level started, as
// bin:amount joined by commas; "-" when none has changed. What a pick-up or a shot changed shows here.
float startAmounts[VORNPLAYER_BINS];

void RememberBins()
{
    const vornThing* player = LocalPlayer();
    for (int bin = 0; bin < VORNPLAYER_BINS; ++bin)
        startAmounts[bin] = player ? vornInventory_GetAmount(player, bin) : 0.0f;
}

void FieldBins(char* out, size_t size)
{
    const vornThing* player = LocalPlayer();
    std::string text;
    for (int bin = 0; player && bin < VORNPLAYER_BINS; ++bin)
    {
        const float amount = vornInventory_GetAmount(player, bin);
        if (amount == startAmounts[bin]) continue;
        char one[48];
        std::snprintf(one, sizeof one, "%s%d:%g", text.empty() ? "" : ",", bin, amount);
        text += one;
    }
    std::snprintf(out, size, "%s", text.empty() ? "-" : text.c_str());
}

// Every other player in the game as slot:(position), joined by commas; "-" when there is none.
void FieldPeers(char* out, size_t size)
{
    std::string text;
    for (int i = 0; vornMultiplayer_IsMultiplayer() && i < vornPlayer_count && i < VORNPLAYER_MAX; ++i)
    {
        const vornPlayerInfo& p = vornPlayer_slots[i];
        if (i == vornPlayer_localSlot || !(p.flags & VORNPLAYER_IN_USE) || !p.thing) continue;
        char one[128];
        std::snprintf(one, sizeof one, "%s%d:(%.3f/%.3f/%.3f)", text.empty() ? "" : ",", i, p.thing->position.x,
                      p.thing->position.y, p.thing->position.z);
        text += one;
    }
    std::snprintf(out, size, "%s", text.empty() ? "-" : text.c_str());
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
    {"bins", FieldBins},
    {"peers", FieldPeers},
    {"yaw", FieldYaw},
    {"pitch", FieldPitch},
    {"vel", FieldVelocity},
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

// The console's output (the scripts' prints among it), one output line each; it still reaches the
// game's own message lines as in play.
void ConsoleOutput(const char* text)
{
    if (!text) return;
    ozDevConsole_Print(text);
    const size_t length = std::strlen(text);
    std::printf("%s%s", text, length && text[length - 1] == '\n' ? "" : "\n");
}

// The on-screen messages, as UTF-8 lines.
void ConsoleShow(const char16_t* text)
{
    if (!text) return;
    ozDevConsole_AddMessage(text);
    std::string out;
    for (const char16_t* c = text; *c; ++c)
    {
        const uint32_t u = *c;
        if (u < 0x80)
            out += static_cast<char>(u);
        else if (u < 0x800)
        {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    std::printf("%s\n", out.c_str());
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
        if (!stdString_SameBlind(name, vornControl_functionNames[f])) continue;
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
        tEvent event{static_cast<uint32_t>(ms), eEvent::PRESS, 0, 0, 0, line, {}};
        if (n >= 2 && std::strcmp(words[1], "console") == 0)
        {
            // The rest of the line after the word, as typed.
            const size_t at = text.find("console") + std::strlen("console");
            const size_t start = text.find_first_not_of(" \t", at);
            if (start == std::string::npos) return bad("a console line has the text to run after 'console'");
            event.kind = eEvent::CONSOLE;
            event.text = text.substr(start);
        }
        else if (n == 2 && std::strcmp(words[1], "leave") == 0)
            event.kind = eEvent::LEAVE;
        else if (n == 2 && std::strcmp(words[1], "mute") == 0)
            event.kind = eEvent::MUTE;
        else if (n == 3 && (std::strcmp(words[1], "press") == 0 || std::strcmp(words[1], "release") == 0))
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
            return bad("a line is 'MS press FUNCTION', 'MS release FUNCTION', 'MS mouse DX DY', 'MS console TEXT', "
                       "'MS leave' or 'MS mute'");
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
        else if (std::strcmp(word, "--save") == 0)
        {
            o->save = value;
            ++i;
        }
        else if (std::strcmp(word, "--name") == 0)
        {
            if (!value || !*value || std::strlen(value) >= VORNPLAYER_NAME_SIZE)
            {
                std::fprintf(stderr, "oztool: --name takes a name of 1 to %d characters\n", VORNPLAYER_NAME_SIZE - 1);
                return false;
            }
            o->name = value;
            ++i;
        }
        else if (std::strcmp(word, "--record") == 0)
        {
            o->record = value;
            ++i;
        }
        else if (std::strcmp(word, "--dump") == 0)
        {
            o->dump = value;
            ++i;
        }
        else if (std::strcmp(word, "--seconds") == 0)
        {
            // Seconds may have a fraction (2.5); the run stops at the first step at or after them.
            char* end = nullptr;
            const double seconds = value ? std::strtod(value, &end) : -1.0;
            ++i;
            if (!value || end == value || *end || !(seconds >= 0.0) || seconds > MAX_SECONDS)
            {
                std::fprintf(stderr, "oztool: --seconds takes a number from 0 to %ld, not '%s'\n", MAX_SECONDS,
                             value ? value : "");
                return false;
            }
            o->seconds = seconds;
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
        else if (std::strcmp(word, "--host") == 0)
        {
            if (!number(1, 65535, &o->hostPort)) return false;
        }
        else if (std::strcmp(word, "--loss") == 0)
        {
            if (!number(0, 50, &o->loss)) return false;
        }
        else if (std::strcmp(word, "--teams") == 0)
            o->teams = true;
        else if (std::strcmp(word, "--join") == 0)
        {
            char address[64];
            uint16_t port = 0;
            if (!value || !stdComm_ParseAddress(value, address, sizeof address, &port))
            {
                std::fprintf(stderr, "oztool: --join takes ADDRESS:PORT, not '%s'\n", value ? value : "");
                return false;
            }
            o->join = value;
            ++i;
        }
        else
            names.push_back(word);
    }
    if (names.size() != 2) return false;
    if (o->hostPort && o->join)
    {
        std::fprintf(stderr, "oztool: a run either hosts (--host) or joins (--join)\n");
        return false;
    }
    if (o->teams && !o->hostPort)
    {
        std::fprintf(stderr, "oztool: --teams is the host's choice (--host)\n");
        return false;
    }
    o->game = names[0];
    o->level = names[1];
    return true;
}

// ---- the game folder ----


// Mounts the first episode (in the resource layer's order) whose file names the level; false after
// the error.
bool MountEpisodeOf(const char* level, bool network)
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
                found = seq.entries[i].kind == OZEPISODE_KIND_LEVEL && stdString_SameBlind(seq.entries[i].fileName, level);
        ozEpisode_Free(&seq);
        if (found)
        {
            vornMain_SetEpisodeName(name.c_str());
            return true;
        }
    }
    // A multiplayer level travels with an episode without being a step of its story.
    if (network && ozRes_numEpisodes > 0)
    {
        const std::string name = ozRes_episodes[0].name;
        ozRes_MountEpisode(name.c_str());
        vornMain_SetEpisodeName(name.c_str());
        return true;
    }
    std::fprintf(stderr, "oztool: no episode of the game folder names the level '%s'\n", level);
    return false;
}

// ---- the shared state's dump ----

void DumpLine(const char* text, void* context)
{
    *static_cast<std::string*>(context) += std::string(text) + "\n";
}

std::string DumpText()
{
    std::string text;
    vornNetWorld_DumpState(DumpLine, &text);
    return text;
}

bool WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

// Whether another player is in this machine's game.
bool OthersInGame()
{
    for (int i = 0; vornMultiplayer_IsMultiplayer() && i < vornPlayer_count && i < VORNPLAYER_MAX; ++i)
        if (i != vornPlayer_localSlot && (vornPlayer_slots[i].flags & VORNPLAYER_IN_USE)) return true;
    return false;
}

void Inject(const tEvent& event)
{
    if (event.kind == eEvent::CONSOLE)
        vornConsole_Exec(event.text.c_str());
    else if (event.kind == eEvent::MUTE)
        platNet_SetMuted(1);
    else if (event.kind == eEvent::MOUSE)
        platInput_OnMouseMotion(event.dx, event.dy);
    else
        platInput_OnKey(event.key, event.kind == eEvent::PRESS);
}

// ---- the network ----

constexpr int JOIN_SEARCHES = 10; // of 1.5 s each

bool joinRefused = false;
bool joined = false;
uint32_t lastRequest = 0;

// The host's answers to the join request (message 36): the game layer's screens take them in the program.
int JoinStatus(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t status = stdBytes_ReadI32(&r);
    stdBytes_ReadF32(&r);
    if (!vornNetMsg_ReadAll(&r) || msg->sender != vornNetSession_GetHostPlayerId()) return 1;
    if (status != VORNMULTIPLAYER_JOIN_OK && status != VORNMULTIPLAYER_JOIN_BUSY)
    {
        std::printf("join: refused with status %d\n", status);
        joinRefused = true;
    }
    return 1;
}

// As the game does when a multiplayer level starts, every machine shows the others its character:
// here the model and sounds its player has and the default blade (in a team game the host gives
// every player its team's model instead).
void ShowCharacter()
{
    vornThing* player = vornWorld_current ? vornWorld_current->localPlayer : nullptr;
    if (!player) return;
    const char* model = player->render.kind == TS_THING_MODEL && player->render.model ? player->render.model->name : "";
    ozNetMsg_RequestCharacter(player, model, player->soundClass ? player->soundClass->name : "", OZPLAYER_SABER_SIDE,
                              OZPLAYER_SABER_TIP);
}

// While the host's world has not arrived, the request goes again every 2 seconds.
void AskToJoin(uint32_t elapsed)
{
    const bool waiting = (vornMode_block.submodeFlags & VORNMODE_SUBMODE_AWAIT_STATE) != 0;
    if (!waiting)
    {
        if (!joined)
        {
            std::printf("join: slot %d\n", vornPlayer_localSlot);
            ShowCharacter();
        }
        joined = true;
        return;
    }
    if (elapsed && elapsed - lastRequest < 2000) return;
    lastRequest = elapsed;
    vornMultiplayer_SendJoinRequest(vornNetSession_GetHostPlayerId());
}

// What the run receives, kept for --record: the session's own receive, each message written out on its way.
std::ofstream recordDatagrams, recordRecords;
std::string recordPath; // --record's file, taken before the run moves into the game folder

int RecordingReceive(vornNetMsg* msg)
{
    if (!vornNetSession_Receive(msg)) return 0;
    uint8_t bytes[VORNNETMSG_HEADER_SIZE + VORNNETMSG_PAYLOAD_SIZE];
    tByteWriter w = stdBytes_Writer(bytes, sizeof bytes);
    if (vornNetMsg_WriteNetForm(msg, &w))
    {
        const size_t size = stdBytes_WriterSize(&w);
        const char head[3] = {0, static_cast<char>(size & 0xFF), static_cast<char>(size >> 8)};
        recordDatagrams.write(head, sizeof head);
        recordDatagrams.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    }
    uint8_t record[VORNNETMSG_RECORD_HEADER_SIZE];
    w = stdBytes_Writer(record, sizeof record);
    stdBytes_WriteU16(&w, msg->id);
    stdBytes_WriteU16(&w, msg->sequence);
    stdBytes_WriteU32(&w, msg->length);
    recordRecords.write(reinterpret_cast<const char*>(record), sizeof record);
    recordRecords.write(reinterpret_cast<const char*>(msg->payload), msg->length);
    recordDatagrams.flush();
    recordRecords.flush();
    return 1;
}

constexpr vornNetMsgTransport recordingTransport = {.send = vornNetSession_Send, .receive = RecordingReceive};

// Hosts or joins the session and opens the level as a multiplayer level; false after the error.
bool OpenNetwork(const tOptions& o)
{
    vornNetMsg_SetHandler(VORNMULTIPLAYER_MSG_JOIN_STATUS, JoinStatus);
    if (o.hostPort)
    {
        stdComm_SetHostPort(static_cast<uint16_t>(o.hostPort));
        vornNetSession_OpenConnection(0);
        const uint32_t gameFlags = o.teams ? VORNMULTIPLAYER_TEAMS | VORNMULTIPLAYER_AUTO_TEAMS : 0;
        const int result = vornMultiplayer_Host(u"oztool", nullptr, vornMain_GetEpisodeName(), o.level, 4, 0,
                                                gameFlags, VORNMULTIPLAYER_DEFAULT_PERIOD, 0);
        if (result != 0)
        {
            std::fprintf(stderr, "oztool: cannot host a session on port %ld (error 0x%08x)\n", o.hostPort,
                         static_cast<unsigned>(result));
            return false;
        }
    }
    else
    {
        stdComm_SetAddress(o.join);
        vornNetSession_OpenConnection(0);
        // A host started a moment before may still be loading: it is asked again for a while.
        for (int attempt = 0; attempt < JOIN_SEARCHES && stdComm_sessionCount < 1; ++attempt)
            vornNetSession_EnumSessions(0, nullptr);
        if (stdComm_sessionCount < 1)
        {
            std::fprintf(stderr, "oztool: no session answers at '%s'\n", o.join);
            return false;
        }
        const int result = vornNetSession_Join(0, nullptr);
        if (result != 0)
        {
            std::fprintf(stderr, "oztool: cannot join the session at '%s' (error 0x%08x)\n", o.join,
                         static_cast<unsigned>(result));
            return false;
        }
        vornMultiplayer_InitClient(static_cast<uint32_t>(stdComm_sessions[0].user4));
    }
    if (o.record)
    {
        recordDatagrams.open(recordPath, std::ios::binary | std::ios::trunc);
        recordRecords.open(recordPath + ".records", std::ios::binary | std::ios::trunc);
        if (!recordDatagrams || !recordRecords)
        {
            std::fprintf(stderr, "oztool: cannot write '%s'\n", o.record);
            return false;
        }
        vornNetMsg_SetTransport(&recordingTransport);
    }
    // A bad link for the tests: this run loses and holds back that share of what it receives.
    platNet_SetFaults(static_cast<int>(o.loss), static_cast<int>(o.loss), static_cast<uint32_t>(o.seed) + 1);
    if (!vornMain_OpenWorldMultiplayer(o.level))
    {
        std::fprintf(stderr, "oztool: the level '%s' does not load\n", o.level);
        return false;
    }
    // The joiner waits for the host's world as the game's join screen does.
    if (o.join) vornMode_block.submodeFlags |= VORNMODE_SUBMODE_AWAIT_STATE;
    return true;
}

int Play(const tOptions& o)
{
    std::error_code error;
    const fs::path input = o.input ? fs::absolute(o.input, error) : fs::path();
    const fs::path save = o.save ? fs::absolute(o.save, error) : fs::path();
    const fs::path dump = o.dump ? fs::absolute(o.dump, error) : fs::path();
    recordPath = o.record ? fs::absolute(o.record, error).string() : std::string();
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
    vornConsole_SetDisplayCallbacks(ConsoleOutput, ConsoleShow);
    vornControl_SetDefaultBindings();
    if (o.name)
    {
        char16_t name[VORNPLAYER_NAME_SIZE] = {};
        stdString_CharToWide(name, o.name, VORNPLAYER_NAME_SIZE - 1);
        vornPlayer_SetNames(name, name);
    }

    int result = 0;
    std::vector<tEvent> events;
    if (o.input && !ReadInput(input.c_str(), &events))
        result = 1;
    else if (!MountEpisodeOf(o.level, o.hostPort || o.join))
        result = 1;
    else
    {
        vornMain_LoadStaticWorld("static.ozl");
        // As the game's start-up: the item list defines the bins the level's scripts hand out.
        ozHudInv_LoadItemList("misc\\items.dat");
        vornMode_block.difficulty = static_cast<int32_t>(o.difficulty);
        stdRandom_Seed(static_cast<uint32_t>(o.seed));
        if (o.hostPort || o.join)
        {
            if (!OpenNetwork(o)) result = 1;
        }
        else if (!vornMain_OpenWorld(o.level))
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
        if (o.hostPort) ShowCharacter();
        RememberBins();
        RememberThings();
        stdControl_SetActive(1);
        stdControl_Flush();
        size_t next = 0;
        const uint32_t end = static_cast<uint32_t>(std::ceil(o.seconds * 1000.0));
        uint32_t joinerEnd = end;   // a joiner's end: its seconds after its host's world arrived
        const bool network = o.hostPort || o.join;
        const int pendingAtStart = ozGameState_SwitchPending();
        const auto realStart = std::chrono::steady_clock::now();
        // How long a host waits past its seconds for the other players to leave.
        constexpr auto LINGER = std::chrono::seconds(60);
        constexpr uint32_t LINGER_MS = 60000;
        std::string dumpText;
        for (uint32_t elapsed = 0;; elapsed += STEP_MS)
        {
            if (elapsed % o.every == 0) PrintStatus(elapsed);
            const bool others = o.hostPort && OthersInGame();
            if (o.dump && others) dumpText = DumpText();
            const bool awaitingWorld = o.join && !joined;
            if (awaitingWorld && !joinRefused && elapsed >= end + LINGER_MS) break;
            if ((o.join ? elapsed >= joinerEnd && !awaitingWorld : elapsed >= end) || joinRefused)
            {
                if (!others || std::chrono::steady_clock::now() > realStart + std::chrono::milliseconds(end) + LINGER)
                    break;
            }
            bool leave = false;
            for (; next < events.size() && events[next].ms <= elapsed; ++next)
            {
                leave = leave || events[next].kind == eEvent::LEAVE;
                if (!leave) Inject(events[next]);
            }
            if (leave) break;
            if (network)
            {
                std::this_thread::sleep_until(realStart + std::chrono::milliseconds(elapsed));
                if (o.join && !joined)
                {
                    AskToJoin(elapsed);
                    if (joined) joinerEnd = elapsed + end;
                }
            }
            platTest_AdvanceClock(STEP_MS);
            vornMain_Tick();
            // A script ended the level (or the engine asked to): the program would leave the level for
            // the next step of the episode here, and so the run ends.
            if (!network && (vornMain_endLevelRequest || (ozGameState_SwitchPending() && !pendingAtStart)))
            {
                std::printf("end: t=%u the level ended\n", elapsed + STEP_MS);
                break;
            }
            std::fflush(stdout);
            // The game ended this player's part (it was ejected, or its host left): the program would
            // leave the level here.
            if (network && vornMode_block.engineMode == VORNMODE_ENGINE_LEAVE)
            {
                std::printf("left: the game ended\n");
                break;
            }
        }
        stdControl_SetActive(0);
        if (o.dump && dumpText.empty()) dumpText = DumpText();
        if (o.dump && !WriteText(dump, dumpText))
        {
            std::fprintf(stderr, "oztool: cannot write the dump '%s'\n", o.dump);
            result = 1;
        }
        // The Load screen lists a save by its description "LEVEL~NAME" (the level's title, the save's
        // name), as the game's own save screen writes it.
        char16_t description[VORNSAVEGAME_DESCRIPTION_SIZE] = {};
        if (o.save)
        {
            stdString_CharToWide(description, o.level, VORNSAVEGAME_DESCRIPTION_SIZE - 16);
            const size_t length = std::char_traits<char16_t>::length(description);
            const char16_t* name = u"~oztool play";
            for (size_t i = 0; name[i] && length + i + 1 < VORNSAVEGAME_DESCRIPTION_SIZE; ++i)
                description[length + i] = name[i];
            vornSaveGame_FillHeader(description, nullptr);
        }
        if (o.save && !vornSaveGame_WriteFile(save.c_str(), 0))
        {
            std::fprintf(stderr, "oztool: cannot write the saved game '%s'\n", o.save);
            result = 1;
        }
        if (network)
        {
            if (o.join && (vornMode_block.submodeFlags & VORNMODE_SUBMODE_AWAIT_STATE))
            {
                std::fprintf(stderr, "oztool: the host's world did not arrive\n");
                result = 1;
            }
            if (joinRefused) result = 1;
            vornMultiplayer_EndLevel();
            vornMultiplayer_Leave();
        }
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
