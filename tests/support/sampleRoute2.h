#pragma once
// The route through the sample episode's second level, the vaults (data/sample/level/vaults.txt), that
// the play tests follow: from the player start to the gate's switch, through the gate into the hall,
// where the sentry is shot down, through the slit into the hidden vault (the secret, an energy cell
// and a health pack), back and up the stairs into the crypt, whose guard (come out of its post behind
// the crypt's south door, which it opens, to meet the player) is shot down and whose health pack is taken, through the arch into the sanctum, where the second sentry is shot down, the player
// heals with a medkit, and into the exit, which ends the level. One table for every test that plays it.
//
// Unlike the first level's timed keys, the route is a list of points of interest that a player steers
// to, as a player with a mouse would: a step turns the local player toward its point (or its target)
// every frame of a virtual clock advanced FRAME_MS at a time, and holds the keys its kind gives:
//   WALK   holds FORWARD until the player stands within REACH of the point (x, y);
//   PRESS  walks toward the point (a switch on a wall) until the wall stops the player, then holds
//          ACTIVATE for one frame;
//   SHOOT  faces the thing named and holds FIRE1 until it has fallen;
//   HEAL   makes the medkit (bin MEDKIT_BIN) the current item, as the inventory keys would, and holds
//          USEINV for one frame;
//   WAIT   holds nothing.
//   HURT   holds nothing until the player's health has fallen (an enemy's shot landed).
// Each step is bounded by its milliseconds (a walk's bound gives the player's walking pace, 1.3 units a
// second, room to spare); after it the local player stands in the sector given.
// The keys are set-1 scan codes (the system's key codes), each with the control function the default
// bindings give it.

#include <cstdint>

namespace sampleRoute2
{
constexpr uint32_t FRAME_MS = 20;

// The level's file as the episode names it.
inline constexpr const char* LEVEL_FILE = "vaults.ozl";

// The level's sectors, in the order the description lists them (their indices in the world).
enum eSector : int
{
    ENTRY,
    GATE,
    HALL,
    SLIT,
    VAULT,
    STEP1,
    STEP2,
    STEP3,
    STEP4,
    STEP5,
    CRYPT,
    ARCH,
    SANCTUM,
    EXIT,
    POSTGAP,
    POST,
    SECTOR_COUNT
};
inline constexpr const char* SECTOR_NAMES[SECTOR_COUNT] = {"entry",   "gate",  "hall",  "slit",  "vault",   "step1",
                                                           "step2",   "step3", "step4", "step5", "crypt",   "arch",
                                                           "sanctum", "exit",  "postgap", "post"};

// The secret the tally counts: the first step of the local player into it.
constexpr int SECRET_SECTOR = VAULT;

// The keys the route presses.
constexpr int KEY_W = 0x11;        // FORWARD
constexpr int KEY_SPACE = 0x39;    // ACTIVATE
constexpr int KEY_LCONTROL = 0x1D; // FIRE1
constexpr int KEY_RETURN = 0x1C;   // USEINV

// The medkit's bin, which both health packs fill and whose use heals.
constexpr int MEDKIT_BIN = 40;

// How near a walk comes to its point.
constexpr float REACH = 0.2f;

enum eKind : int
{
    WALK,
    PRESS,
    SHOOT,
    HEAL,
    WAIT,
    HURT
};

struct Step
{
    eKind kind;
    const char* what;
    float x, y;         // the point of a walk or a press
    const char* target; // the thing a shot is aimed at
    uint32_t ms;        // the longest the step may take (a WAIT takes all of it), a multiple of FRAME_MS
    int sector;         // eSector where the player stands after the step
};

// The level's enemies (their things' names and AI classes), in the order the route fells them.
struct Enemy
{
    const char* name;
    const char* aiClass;
    int sector;
};
inline constexpr Enemy ENEMIES[] = {
    {"sentry1", "sentry.ai", HALL},
    {"guard", "default.ai", POST},
    {"sentry2", "sentry.ai", SANCTUM},
};
constexpr int ENEMY_COUNT = static_cast<int>(sizeof ENEMIES / sizeof ENEMIES[0]);

// The items the route takes: the energy cell (15 blaster charges, bin 1) and the health pack in the
// vault, and the health pack in the crypt (each into the medkit bin, 40).
inline constexpr const char* ITEMS[] = {"cell", "medpack2", "medpack"};
constexpr int ITEM_COUNT = static_cast<int>(sizeof ITEMS / sizeof ITEMS[0]);

// The player starts at (1.5, 3) in the entry facing east, in line with the gate (x 6..7, y 2.5..3.5);
// the switch is on the same wall to its left (y 3.7..4.1, at eye height).
inline constexpr Step STEPS[] = {
    {WAIT, "stand at the start (the controls' first reads after the level opened)", 0, 0, nullptr, 200, ENTRY},
    {WALK, "walk toward the switch", 5.0f, 3.9f, nullptr, 6400, ENTRY},
    {PRESS, "walk up to the switch and press it: the gate slides open", 6.0f, 3.9f, nullptr, 3200, ENTRY},
    {WAIT, "wait for the gate", 0, 0, nullptr, 1000, ENTRY},
    {WALK, "step back in line with the gate", 5.2f, 3.0f, nullptr, 3200, ENTRY},
    {WALK, "walk through the gate into the hall", 8.0f, 3.0f, nullptr, 4800, HALL},
    {SHOOT, "shoot the hall's sentry down", 0, 0, "sentry1", 15000, HALL},
    {WALK, "walk to the slit in the hall's north wall", 12.5f, 5.3f, nullptr, 12800, HALL},
    {WALK, "through the slit into the hidden vault: the secret", 12.5f, 8.0f, nullptr, 6400, VAULT},
    {WALK, "take the energy cell", 12.0f, 8.9f, nullptr, 4800, VAULT},
    {WALK, "take the health pack", 13.0f, 8.9f, nullptr, 4800, VAULT},
    {WALK, "back to the slit", 12.5f, 7.5f, nullptr, 4800, VAULT},
    {WALK, "back through the slit into the hall", 12.5f, 4.0f, nullptr, 6400, HALL},
    {WALK, "walk to the hall's east end, in line with the stairs", 16.3f, 3.0f, nullptr, 9600, HALL},
    {WALK, "up the stairs into the crypt", 20.0f, 3.0f, nullptr, 6400, CRYPT},
    {SHOOT, "shoot the crypt's guard down", 0, 0, "guard", 15000, CRYPT},
    {WALK, "take the crypt's health pack", 20.0f, 5.0f, nullptr, 4800, CRYPT},
    {WALK, "walk to the arch", 26.3f, 3.0f, nullptr, 12800, CRYPT},
    {WALK, "through the arch into the sanctum", 29.0f, 3.0f, nullptr, 4800, SANCTUM},
    // The crypt's guard walks up to the player and falls wherever it met it, and the sentries step
    // aside from the player's bolts: the player stands in the sanctum's door until the sentry's bolts
    // have hurt it, so that it has a use for the medkit.
    {HURT, "stand in the sanctum's door until the sentry's bolts land", 0, 0, nullptr, 20000, SANCTUM},
    {SHOOT, "shoot the sanctum's sentry down", 0, 0, "sentry2", 15000, SANCTUM},
    {HEAL, "use a medkit: the player heals", 0, 0, nullptr, 200, SANCTUM},
    {WALK, "walk to the way out", 35.5f, 3.0f, nullptr, 12800, SANCTUM},
    {WALK, "into the exit: the level ends", 37.0f, 3.0f, nullptr, 4800, EXIT},
};
constexpr int STEP_COUNT = static_cast<int>(sizeof STEPS / sizeof STEPS[0]);
} // namespace sampleRoute2
