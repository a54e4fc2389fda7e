/*
 * Draws the in-game display over the world picture: status panels, crosshair, target marker,
 * overlay map and score tables, and keeps the typed chat line. ozHud_Open loads fonts and pictures
 * for the draw buffer's pixel depth and keeps clean panel copies, which ozHud_Close frees.
 * ozHud_ClearBehind blanks areas that would keep old pixels, and ozHud_Draw measures the local
 * player and repaints a panel only when its values changed. Colours are held as palette indices
 * and converted to pixels while the display is open. The chat text, score page and target are
 * file-level state that the entry points change and the drawing reads.
 */
#include "ozHud.h"

#include "ozDevConsole.h"
#include "ozGame.h"
#include "ozCommandLine.h"
#include "ozMain.h"
#include "ozNetMsg.h"
#include "ozPlayer.h"
#include "ozStrings.h"
#include "ozWinMain.h"

#include "vornAutomap.h"
#include "vornCamera.h"
#include "vornInventory.h"
#include "vornMultiplayer.h"
#include "vornPlayer.h"
#include "vornThing.h"
#include "vornTime.h"
#include "vornWorld.h"

#include "stdBitmap.h"
#include "stdColor.h"
#include "stdControl.h"
#include "stdDisplay.h"
#include "stdFloat.h"
#include "stdFont.h"
#include "stdFmt.h"
#include "stdMath.h"
#include "stdString.h"
#include "stdWide.h"
#include "tsCanvas.h"
#include "tsDraw2D.h"
#include "tsDraw3D.h"
#include "tsModel3.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace
{
// Inventory bins the panels show.
constexpr int BIN_AMMO_ENERGY = 11;
constexpr int BIN_AMMO_POWER = 12;
constexpr int BIN_AMMO_RAIL = 15;
constexpr int BIN_AMMO_DETONATOR = 4;
constexpr int BIN_AMMO_MINE = 8;
constexpr int BIN_BATTERY = 13;
constexpr int BIN_FORCE = 14;
constexpr int BIN_FIELD_LIGHT = 42;
constexpr int BIN_SHIELDS = 60;
// The ammunition bin of each weapon number 0..10; -1 for none.
constexpr int AMMO_BINS[] = {-1,           -1, BIN_AMMO_ENERGY, BIN_AMMO_ENERGY, BIN_AMMO_DETONATOR, BIN_AMMO_POWER,
                             BIN_AMMO_POWER, BIN_AMMO_RAIL, BIN_AMMO_MINE, BIN_AMMO_POWER, -1};

// These limits serve twice: BinValue clamps to them and the gauges take them as full scale, so a
// clamped amount maps onto an existing frame.
constexpr int BATTERY_MAX = 200;
constexpr int FORCE_MAX = 400;
constexpr int SHIELDS_MAX = 200;
constexpr int NUMBER_MAX_WIDTH = 999;
// SUPER_HEALTH changes the font of both left-panel numbers, SUPER_AMMO that of the ammunition
// number, and SUPER_FORCE replaces the force gauge with a single picture.
constexpr uint32_t SUPER_AMMO = 0x1, SUPER_HEALTH = 0x2, SUPER_FORCE = 0x4;

constexpr int CROSSHAIR_COLOUR = 48;
constexpr int TARGET_RADIUS = 20;
constexpr float TARGET_RATE = 200.0f;
constexpr float CIRCLE_STEP = 20.0f;
// Indexed by team number, so the order must match the names in TeamName.
constexpr int TEAM_PALETTE[OZHUD_TEAMS] = {0, 6, 105, 31, 2};
constexpr int SCORE_Y = 60, SCORE_WIDTH = 240, SCORE_HEIGHT = 120, SCORE_LEFT_OF_CENTRE = 110;
constexpr int CLEAR_FRAMES = 2;
// Room for 15 characters and the terminator.
constexpr int CHARACTER_KEY_SIZE = 16;

// The overlay map's settings (the bands nearest first).
constexpr float OVERLAY_LIMITS[] = {0.2f, 0.4f, 0.8f, 1.0f, 2.0f};
// The band count comes from OVERLAY_LIMITS but the pixels from this list, so the two must stay
// equally long.
constexpr int OVERLAY_BAND_PALETTE[] = {1, 2, 3, 4, 5};
constexpr int OVERLAY_PLAYER = 6, OVERLAY_PLAYER_HEADING = 7, OVERLAY_ACTOR = 114, OVERLAY_ACTOR_HEADING = 116;
constexpr int OVERLAY_ITEM = 11, OVERLAY_WEAPON = 17, OVERLAY_OTHER = 48;

enum eFont
{
    F_HEALTH,
    F_SHIELDS,
    F_SUPER_NUMBERS,
    F_AMMO,
    F_SUPER_AMMO,
    F_MESSAGE,
    F_COUNT
};
// Rows follow eFont. Column 0 is loaded for draw buffers of up to 8 bits per pixel, column 1 for
// deeper ones.
const char* const FONT_NAMES[F_COUNT][2] = {
    {"HelthNum.sft", "HelthNum16.sft"},         {"ArmorNum.sft", "ArmorNum16.sft"},
    {"ArmorNumsSuper.sft", "ArmorNumsSuper16.sft"}, {"AmoNums.sft", "AmoNums16.sft"},
    {"AmoNumsSuper.sft", "AmoNumsSuper16.sft"}, {"msgFont.sft", "msgFont16.sft"},
};
enum eBitmap
{
    B_LEFT,
    B_RIGHT,
    B_FIELD_LIGHT,
    B_FORCE,
    B_BATTERY,
    B_HEALTH,
    B_SHIELDS,
    B_SUPER_FORCE,
    B_COUNT
};
// Rows follow eBitmap, with the same two columns as the fonts.
const char* const BITMAP_NAMES[B_COUNT][2] = {
    {"statusLeft.bm", "statusLeft16.bm"}, {"statusRight.bm", "statusRight16.bm"},
    {"stFieldLite.bm", "stFieldLite16.bm"}, {"stFrc.bm", "stFrc16.bm"},
    {"stBat.bm", "stBat16.bm"},           {"stHealth.bm", "stHealth16.bm"},
    {"stShield.bm", "stShield16.bm"},     {"stFrcSuper.bm", "stFrcSuper16.bm"},
};

// What the panels show; a value that differs from the last shown one redraws its panel.
struct Shown
{
    int shields, health, ammo, force, battery, fieldLight;
    uint32_t superFlags;
    bool operator==(const Shown&) const = default;
};
// Measure gives no negative shields, health, force or battery, so these values make both panels
// redraw at the first ozHud_Draw after opening.
constexpr Shown NOTHING_SHOWN = {-1, -1, -1 - 999, -1, -1, -1, 0xFFFFFFFFu};

struct PlayerRow
{
    char16_t name[32];
    char16_t character[32];
    int score;
    int team;
};
// The rows get sorted by score, so the team number is stored here and cannot be taken from the
// array position.
struct TeamRow
{
    int team, score, present, players;
};

int started, opened;
tFont* fonts[F_COUNT];
tBitmap* bitmaps[B_COUNT];
// The panels as loaded: every redraw starts from them.
tVBuffer* cleanLeft;
tVBuffer* cleanRight;
ozHudLayout layout;
Shown shown = NOTHING_SHOWN;
// True when a palette index is itself the pixel value: on a buffer of up to 8 bits per pixel, and
// whenever the HUD is closed. It also picks the set of files that LoadAll reads.
bool eightBit = true;

// The target marker: the thing by index and signature, checked at every use.
int targetOn;
int32_t targetIndex = -1;
uint32_t targetSignature;
int targetPalette[3] = {1, 2, 3};
uint32_t targetPixels[3] = {1, 2, 3};
uint32_t teamPixels[OZHUD_TEAMS] = {TEAM_PALETTE[0], TEAM_PALETTE[1], TEAM_PALETTE[2], TEAM_PALETTE[3],
                                     TEAM_PALETTE[4]};
uint32_t crosshairPixel = CROSSHAIR_COLOUR;

// The overlay map's settings, kept for the engine's copy.
uint32_t overlayBandPixels[std::size(OVERLAY_BAND_PALETTE)];

// Score tables.
int scoreX, scoreMode, scoreFirst, scoreRows, scoreClear;
// Gather fills this from the front; only the first playerCount rows are current.
PlayerRow players[VORNPLAYER_MAX];
TeamRow teams[OZHUD_TEAMS];
int playerCount;

// Chat line.
char chatText[OZHUD_CHAT_SIZE];
// chatLength leaves out the terminator, and chatText[chatLength] is kept at 0.
int chatLength, chatMode = OZHUD_CHAT_COMMAND, chatOpen;

// hiddenArmed is 1 until the HUD gets hidden, so the counter is loaded once per hiding and not on
// every frame.
int hiddenCounter, hiddenArmed = 1;

bool Off()
{
    return ozCommandLine_options.noHUD != 0;
}

// Falls back to the bare index when there is no draw buffer or palette to convert with, so a
// caller gets a value in any case.
uint32_t Pixel(int index)
{
    if (eightBit) return static_cast<uint32_t>(index);
    const tVBuffer* screen = ozGame_GetDrawBuffer();
    const uint8_t* palette = stdDisplay_GetPalette();
    if (!screen || !palette) return static_cast<uint32_t>(index);
    return stdColor_PaletteToPixel(index, palette, &screen->format.colorFormat);
}

// The results hold for one display format only. Run it again whenever eightBit or the draw buffer
// changes, and before OpenOverlayMap, which hands on the team and band pixels.
void ComputeColours()
{
    for (int i = 0; i < 3; ++i)
        targetPixels[i] = Pixel(targetPalette[i]);
    for (int i = 0; i < OZHUD_TEAMS; ++i)
        teamPixels[i] = Pixel(TEAM_PALETTE[i]);
    crosshairPixel = Pixel(CROSSHAIR_COLOUR);
    for (size_t i = 0; i < std::size(OVERLAY_BAND_PALETTE); ++i)
        overlayBandPixels[i] = Pixel(OVERLAY_BAND_PALETTE[i]);
}

// The settings struct is local, but its band pointers lead to file-level arrays that outlive the
// call.
void OpenOverlayMap()
{
    vornAutomapOverlaySettings s{};
    s.bands = {static_cast<int32_t>(std::size(OVERLAY_LIMITS)), OVERLAY_LIMITS, overlayBandPixels};
    s.playerColour = Pixel(OVERLAY_PLAYER);
    s.playerHeadingColour = Pixel(OVERLAY_PLAYER_HEADING);
    s.actorColour = Pixel(OVERLAY_ACTOR);
    s.actorHeadingColour = Pixel(OVERLAY_ACTOR_HEADING);
    s.itemColour = Pixel(OVERLAY_ITEM);
    s.weaponColour = Pixel(OVERLAY_WEAPON);
    s.otherColour = Pixel(OVERLAY_OTHER);
    s.rotateWithPlayer = ozPlayer_options.rotateOverlayMap;
    std::copy(std::begin(teamPixels), std::end(teamPixels), s.teamColours);
    vornAutomap_OpenOverlay(&s);
}

// Each pointer is cleared after its object is freed, so a second run cannot free the same object
// twice.
void FreeAll()
{
    for (tFont*& font : fonts)
    {
        stdFont_Free(font);
        font = nullptr;
    }
    for (tBitmap*& bitmap : bitmaps)
    {
        stdBitmap_Free(bitmap);
        bitmap = nullptr;
    }
    if (cleanLeft) stdDisplay_VBufferFree(cleanLeft);
    if (cleanRight) stdDisplay_VBufferFree(cleanRight);
    cleanLeft = cleanRight = nullptr;
}

void Fatal(const char* path)
{
    FreeAll();
    ozWinMain_FatalError("ERR_CANNOT_LOAD_FILE %s", path);
}

// eightBit must be set before this runs, as it selects the file column. Everything is converted to
// the draw buffer's colour format here, once, and not at each copy.
void LoadAll(const tColorFormat& format)
{
    const int which = eightBit ? 0 : 1;
    char path[128];
    for (int i = 0; i < F_COUNT; ++i)
    {
        std::snprintf(path, sizeof path, "ui\\sft\\%s", FONT_NAMES[i][which]);
        fonts[i] = stdFont_Load(path, 0, 0);
        if (!fonts[i]) Fatal(path);
        if (fonts[i]->strip) stdBitmap_ConvertFormat(&format, fonts[i]->strip);
    }
    for (int i = 0; i < B_COUNT; ++i)
    {
        std::snprintf(path, sizeof path, "ui\\bm\\%s", BITMAP_NAMES[i][which]);
        bitmaps[i] = stdBitmap_Load(path, 0, 0);
        if (!bitmaps[i]) Fatal(path);
        stdBitmap_ConvertFormat(&format, bitmaps[i]);
    }
    // A panel needs a picture to draw into.
    for (int panel : {B_LEFT, B_RIGHT})
        if (bitmaps[panel]->numFrames < 1 || !bitmaps[panel]->frames[0]) Fatal(bitmaps[panel]->name);
}

// The caller owns the new buffer. Null means it could not be made, and DrawPanels then skips
// restoring that panel. The colour key is set separately so that the copy keeps the same
// transparent colour.
tVBuffer* Copy(const tVBuffer* from)
{
    tVBuffer* copy = stdDisplay_VBufferNew(&from->format, 0, 0, from->palette);
    if (copy) stdDisplay_VBufferCopy(copy, const_cast<tVBuffer*>(from), 0, 0, nullptr, 0);
    if (copy) copy->colorKey = from->colorKey;
    return copy;
}

vornThing* LocalThing()
{
    vornWorld* world = vornWorld_current;
    return world ? world->localPlayer : nullptr;
}

// Only players and actors have their actor data read; other things, and null, count as having no
// flags.
uint32_t TypeFlags(const vornThing* thing)
{
    return thing && (thing->type == VORNTHING_PLAYER || thing->type == VORNTHING_ACTOR) ? thing->actor.typeFlags : 0;
}

// Drops the fraction, so 57.9 gives 57. The indefinite result becomes 0, which keeps it out of the
// panels and gauges.
int Truncated(float value)
{
    const int32_t v = truncToInt(value);
    return v == STDFLOAT_INDEFINITE ? 0 : v;
}

// A bin without a slot reads as 0. Amounts are cut to the range: a battery amount of 250 with a
// limit of 200 gives 200.
int BinValue(const vornThing* thing, int bin, int high)
{
    if (!vornInventory_GetSlot(thing, bin)) return 0;
    return std::clamp(Truncated(vornInventory_GetAmount(thing, bin)), 0, high);
}

// A frame number outside the picture set draws nothing, which covers the -1 that ozHud_GaugeFrame
// returns for an empty set. The position in the panel comes from the bitmap itself.
void Gauge(tVBuffer* panel, const tBitmap* gauge, int frame)
{
    if (!gauge || frame < 0 || frame >= gauge->numFrames || !gauge->frames[frame]) return;
    stdDisplay_VBufferCopy(panel, gauge->frames[frame], gauge->x, gauge->y, nullptr, STDDISPLAY_COPY_KEYED);
}

void Number(tVBuffer* panel, const tFont* font, int x, int y, const char* text)
{
    if (font) stdFont_DrawAscii(panel, font, x, y, NUMBER_MAX_WIDTH, text, STDDISPLAY_COPY_KEYED);
}

// The thing must not be null, as its health is read directly. DrawPanels is called only for a
// player.
Shown Measure(const vornThing* thing)
{
    Shown now{};
    now.battery = BinValue(thing, BIN_BATTERY, BATTERY_MAX);
    now.fieldLight = vornInventory_IsActivated(thing, BIN_FIELD_LIGHT) ? 1 : 0;
    now.force = BinValue(thing, BIN_FORCE, FORCE_MAX);
    now.shields = BinValue(thing, BIN_SHIELDS, SHIELDS_MAX);
    const int maxHealth = Truncated(thing->actor.maxHealth);
    // The upper bound is raised to at least 0 because std::clamp needs its low bound not to exceed
    // the high one.
    now.health = std::clamp(Truncated(thing->actor.health), 0, std::max(0, maxHealth));
    now.ammo = ozHud_GetAmmo(thing);
    now.superFlags = ozPlayer_GetSuperFlags();
    return now;
}

// A panel is redrawn whole from its clean picture when anything it shows changed.
void DrawPanels(const vornThing* thing)
{
    const Shown now = Measure(thing);
    // Only the flag bits that this panel shows are compared, so a change in the ammunition bit
    // does not repaint the left panel.
    const bool leftChanged = now.shields != shown.shields || now.health != shown.health ||
                             (now.superFlags & SUPER_HEALTH) != (shown.superFlags & SUPER_HEALTH);
    const bool rightChanged = now.ammo != shown.ammo || now.force != shown.force || now.battery != shown.battery ||
                              now.fieldLight != shown.fieldLight ||
                              (now.superFlags & (SUPER_AMMO | SUPER_FORCE)) !=
                                  (shown.superFlags & (SUPER_AMMO | SUPER_FORCE));
    char text[16];
    if (leftChanged)
    {
        tVBuffer* left = bitmaps[B_LEFT]->frames[0];
        // Numbers and gauges are copied with a transparent key, so without the clean picture
        // underneath the old digits would show through the new ones.
        if (cleanLeft) stdDisplay_VBufferCopy(left, cleanLeft, 0, 0, nullptr, 0);
        const bool super = now.superFlags & SUPER_HEALTH;
        std::snprintf(text, sizeof text, "%03d", now.shields);
        Number(left, fonts[super ? F_SUPER_NUMBERS : F_SHIELDS], 23, 43, text);
        const tBitmap* shield = bitmaps[B_SHIELDS];
        // The gauge counts what is missing, so frame 0 stands for full shields. With 150 of 200
        // and 5 frames, 50 * 4 / 200 gives frame 1.
        Gauge(left, shield, ozHud_GaugeFrame(SHIELDS_MAX - now.shields, SHIELDS_MAX, shield->numFrames));
        std::snprintf(text, sizeof text, "%03d", now.health);
        Number(left, fonts[super ? F_SUPER_NUMBERS : F_HEALTH], 13, 35, text);
        const int maxHealth = Truncated(thing->actor.maxHealth);
        const tBitmap* health = bitmaps[B_HEALTH];
        // Health works the same way, but its scale is the thing's own maximum; if that is 0 or
        // less, the last frame is used.
        Gauge(left, health, ozHud_GaugeFrame(maxHealth - now.health, maxHealth, health->numFrames));
    }
    if (rightChanged)
    {
        tVBuffer* right = bitmaps[B_RIGHT]->frames[0];
        if (cleanRight) stdDisplay_VBufferCopy(right, cleanRight, 0, 0, nullptr, 0);
        const tBitmap* battery = bitmaps[B_BATTERY];
        // Unlike shields, health and force, the battery counts what is left: 50 of 200 with 5
        // frames gives frame 1, and a full one gives frame 4.
        Gauge(right, battery, ozHud_GaugeFrame(now.battery, BATTERY_MAX, battery->numFrames));
        // The 0 or 1 from Measure is used directly as the frame number.
        Gauge(right, bitmaps[B_FIELD_LIGHT], now.fieldLight);
        if (now.superFlags & SUPER_FORCE)
            Gauge(right, bitmaps[B_SUPER_FORCE], 0);
        else
        {
            const tBitmap* force = bitmaps[B_FORCE];
            Gauge(right, force, ozHud_GaugeFrame(FORCE_MAX - now.force, FORCE_MAX, force->numFrames));
        }
        ozHud_FormatAmmo(now.ammo, text, sizeof text);
        Number(right, fonts[(now.superFlags & SUPER_AMMO) ? F_SUPER_AMMO : F_AMMO], 13, 19, text);
    }
    // Stored after both panels are done, since the comparisons above need the previous values.
    shown = now;
}

void StatusText(vornThing* thing)
{
    if (!ozCommandLine_options.dispStats || !thing || thing->type != VORNTHING_PLAYER) return;
    char text[256];
    const float force = vornInventory_GetSlot(thing, BIN_FORCE) ? vornInventory_GetAmount(thing, BIN_FORCE) : 0.0f;
    // snprintf returns the length the whole text would have had, which can exceed the buffer. The
    // later tests of n against the size keep sizeof text - n from wrapping round to a huge
    // unsigned value.
    int n = std::snprintf(text, sizeof text, "force: %3.0f, ", static_cast<double>(force));
    const int item = vornInventory_GetCurItem(thing), power = vornInventory_GetCurPower(thing);
    if (item >= 0 && item < VORNINV_BIN_COUNT && n < static_cast<int>(sizeof text))
        n += std::snprintf(text + n, sizeof text - n, " item: %s,", vornInventory_BinAt(item)->name);
    if (power >= 0 && power < VORNINV_BIN_COUNT && n < static_cast<int>(sizeof text))
        std::snprintf(text + n, sizeof text - n, " force: %s,", vornInventory_BinAt(power)->name);
    ozDevConsole_SetMessageAscii(OZHUD_STATUS_LINE, text);
}

void TargetMarker(tsCanvas* canvas)
{
    // The target is looked up again for every drawing, so a thing that has gone or been replaced
    // simply gets no marker. A point that cannot be projected gets none either.
    const vornThing* target = targetOn ? ozHud_GetTarget() : nullptr;
    tsScreenPoint at{};
    if (!target || !tsDraw3D_ProjectPoint(&target->position, &at)) return;
    float radii[3];
    ozHud_TargetRadii(vornTime_gameTimeSeconds, radii);
    for (int i = 0; i < 3; ++i)
        tsDraw2D_Circle(canvas, at.x, at.y, radii[i], CIRCLE_STEP, targetPixels[i], TSDRAW2D_SOLID);
}

// ---- score tables ----

bool TeamGame()
{
    return vornMultiplayer_IsTeamGame() != 0;
}

// The model's base name, lower case, without folder or extension: the game text key of a character.
void CharacterKey(const vornThing* thing, char* key)
{
    // The key stays empty for a thing without a model, and Gather then shows an empty character
    // name.
    key[0] = 0;
    if (!thing || thing->render.kind != TS_THING_MODEL || !thing->render.model) return;
    const char* name = thing->render.model->name;
    const char* base = name;
    // Leaves base just after the last separator of either kind: "a\b/Guard.x" gives "Guard.x",
    // which the next loop turns into "guard". A base name of more than 15 characters is cut.
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/') base = p + 1;
    int n = 0;
    for (; base[n] && base[n] != '.' && n < CHARACTER_KEY_SIZE - 1; ++n)
        key[n] = stdString_LowerChar(base[n]);
    key[n] = 0;
}

// Rebuilds both tables from the player slots, so no row position stays valid from one call to the
// next. It runs before every table drawing and wherever the player count is needed.
void Gather()
{
    for (int i = 0; i < OZHUD_TEAMS; ++i)
        teams[i] = {i, 0, 0, 0};
    playerCount = 0;
    for (int i = 0; i < VORNPLAYER_MAX && i < vornPlayer_count; ++i)
    {
        const vornPlayerInfo& slot = vornPlayer_slots[i];
        if (!(slot.flags & VORNPLAYER_IN_USE)) continue;
        PlayerRow& row = players[playerCount++];
        stdWide_SafeCopy(row.name, slot.name, 32);
        char key[CHARACTER_KEY_SIZE];
        CharacterKey(slot.thing, key);
        stdWide_SafeCopy(row.character, key[0] ? ozStrings_GetText(key) : u"", 32);
        row.score = slot.score;
        // The team comes from a peer: only the five the tables have count.
        row.team = std::clamp<int32_t>(slot.team, 0, OZHUD_TEAMS - 1);
        teams[row.team].present = 1;
        ++teams[row.team].players;
    }
    // The highest score comes first. The sort is stable, so equal scores keep slot order: scores
    // 5, 9, 5 in slots 0, 1, 2 are listed as slots 1, 0, 2.
    std::stable_sort(players, players + playerCount, [](const PlayerRow& a, const PlayerRow& b) { return a.score > b.score; });
    // Outside a team game the team rows stay in number order with score 0.
    if (!TeamGame()) return;
    // Team 0 is left out of the copying and keeps score 0, though it still takes part in the sort.
    for (int t = 1; t < OZHUD_TEAMS; ++t)
        teams[t].score = vornMultiplayer_teamScores[t];
    std::stable_sort(teams, teams + OZHUD_TEAMS, [](const TeamRow& a, const TeamRow& b) { return a.score > b.score; });
}

// Takes the first frame of the font's strip as the height of the whole font, or 0 when there is
// none.
int FontHeight(const tFont* font)
{
    return font && font->strip && font->strip->numFrames > 0 && font->strip->frames[0]
               ? font->strip->frames[0]->format.height
               : 0;
}

const char* TeamName(int team)
{
    static const char* const NAMES[OZHUD_TEAMS] = {"GUI_NONE", "GUI_RED", "GUI_GOLD", "GUI_BLUE", "GUI_GREEN"};
    return NAMES[std::clamp(team, 0, OZHUD_TEAMS - 1)];
}

void Text(tVBuffer* screen, const tFont* font, int x, int y, const char16_t* text)
{
    stdFont_Draw(screen, font, x, y, NUMBER_MAX_WIDTH, text, STDDISPLAY_COPY_KEYED);
}

// The box stays one pixel inside the text line at top and bottom: a font 12 high gives a box 10
// high starting at y + 1. The team must lie in 0..4, which Gather's clamp ensures for the rows.
void Swatch(tVBuffer* screen, const tFont* font, int x, int y, int team)
{
    const tRect box{x, y + 1, 9, std::max(0, FontHeight(font) - 2)};
    stdDisplay_VBufferFill(screen, static_cast<int>(teamPixels[team]), &box);
}

// Mode 1 lists the teams; any other mode except 0 lists one page of players beginning at
// scoreFirst.
void ScoreTables(tVBuffer* screen, const tFont* font, int left)
{
    if (scoreMode == 0 || !font) return;
    Gather();
    // Distance from one row to the next: a font 11 high with a spacing of 2 puts the rows 13
    // pixels apart.
    const int step = font->spacing + FontHeight(font);
    char16_t line[64];
    if (scoreMode == 1)
    {
        stdFont_DrawCentered(screen, font, left, SCORE_Y, SCORE_WIDTH, 0, STDFONT_ALIGN_HCENTER,
                             ozStrings_GetText("HUD_TEAMSCORESTITLE"), STDDISPLAY_COPY_KEYED);
        Text(screen, font, left + 40, 80, ozStrings_GetText("HUD_TEAMNAME"));
        Text(screen, font, left + 80, 80, ozStrings_GetText("HUD_TEAMPLAYERS"));
        Text(screen, font, left + 140, 80, ozStrings_GetText("HUD_TEAMSCORE"));
        int y = 100;
        for (const TeamRow& team : teams)
        {
            // A team without players takes no line, so the rows below move up.
            if (!team.present) continue;
            Swatch(screen, font, left + 20, y, team.team);
            Text(screen, font, left + 40, y, ozStrings_GetText(TeamName(team.team)));
            stdFmt_Format(line, 64, u"%4d", team.players);
            Text(screen, font, left + 90, y, line);
            stdFmt_Format(line, 64, u"%4d", team.score);
            Text(screen, font, left + 150, y, line);
            y += step;
        }
        return;
    }
    stdFont_DrawCentered(screen, font, left, SCORE_Y, SCORE_WIDTH, 0, STDFONT_ALIGN_HCENTER,
                         ozStrings_GetText("HUD_PLAYERSCORES"), STDDISPLAY_COPY_KEYED);
    int y = 80;
    scoreRows = 0;
    // Stops at the end of the page or of the list, whichever comes first. If players have left and
    // scoreFirst is now past the end, no row is drawn.
    for (int i = scoreFirst; i < playerCount && scoreRows < OZHUD_SCORE_ROWS; ++i, ++scoreRows)
    {
        const PlayerRow& row = players[i];
        if (TeamGame() && row.team != 0) Swatch(screen, font, left, y, row.team);
        // The precisions in the formats, 16 for the name and 8 for the character, limit how far a
        // long text runs into the next column.
        stdFmt_Format(line, 64, u"%.16ls", row.name);
        Text(screen, font, left + 10, y, line);
        stdFmt_Format(line, 64, u"(%.8ls)", row.character);
        Text(screen, font, left + 130, y, line);
        stdFmt_Format(line, 64, u"%4d", row.score);
        Text(screen, font, left + 190, y, line);
        y += step;
    }
}

// ---- chat line ----

bool Multiplayer()
{
    return vornMultiplayer_IsMultiplayer() != 0;
}

} // namespace

// Switched off by option, the HUD still reports success so that start-up goes on.
int ozHud_Startup()
{
    if (Off()) return 1;
    targetOn = 0;
    targetIndex = -1;
    targetSignature = 0;
    // Nothing is open yet, so this stores the indices themselves as pixels; ComputeColours
    // converts them when the HUD opens.
    ozHud_SetTargetColors(1, 2, 3);
    started = 1;
    return 1;
}

void ozHud_Shutdown()
{
    if (Off()) return;
    targetOn = 0;
    targetIndex = -1;
    targetSignature = 0;
    started = 0;
}

// Returns 1 with nothing loaded when the HUD is switched off, and 0 when it is already open or
// there is no draw buffer.
int ozHud_Open()
{
    if (Off()) return 1;
    if (opened) return 0;
    tVBuffer* screen = ozGame_GetDrawBuffer();
    if (!screen) return 0;
    // Must be known before LoadAll and ComputeColours, which both depend on it.
    eightBit = screen->format.colorFormat.bitsPerPixel <= 8;
    LoadAll(screen->format.colorFormat);
    cleanLeft = Copy(bitmaps[B_LEFT]->frames[0]);
    cleanRight = Copy(bitmaps[B_RIGHT]->frames[0]);
    // The newly loaded panels carry no numbers yet, so the remembered values must go or unchanged
    // ones would not be drawn.
    shown = NOTHING_SHOWN;
    const int width = screen->format.width, height = screen->format.height;
    const tVideoFormat& left = bitmaps[B_LEFT]->frames[0]->format;
    const tVideoFormat& right = bitmaps[B_RIGHT]->frames[0]->format;
    // The panels sit in the bottom corners. On a 640 by 480 buffer, pictures of 64 by 64 go to (0,
    // 416) and (576, 416).
    layout = {0, height - left.height, left.width, left.height,
              width - right.width, height - right.height, right.width, right.height};
    ComputeColours();
    OpenOverlayMap();
    const tsCanvas* canvas = ozGame_GetCanvas();
    // With the view centre at 320 the table starts at 210 and covers columns 210 to 449.
    scoreX = (canvas ? nearestToInt(canvas->centreX) : width / 2) - SCORE_LEFT_OF_CENTRE;
    scoreMode = 0;
    scoreFirst = 0;
    opened = 1;
    return 1;
}

void ozHud_Close()
{
    // Comes before the option test because ozHud_OpenChat does not look at the option: an open
    // line would otherwise keep the keyboard suspended.
    if (chatOpen) ozHud_CloseChat();
    if (Off()) return;
    vornAutomap_CloseOverlay();
    FreeAll();
    // The pixels of the display it was open on go with it: closed, the HUD draws in palette indices
    // again until it opens on another display.
    eightBit = true;
    ComputeColours();
    opened = 0;
}

// Index and signature refer to the things of the level being left, so they must not be tried
// against the next level's.
void ozHud_LevelClosed()
{
    targetOn = 0;
    targetIndex = -1;
    targetSignature = 0;
}

void ozHud_ClearBehind()
{
    if (Off() || !opened) return;
    tVBuffer* screen = ozGame_GetDrawBuffer();
    const tsCanvas* canvas = ozGame_GetCanvas();
    if (!screen || !canvas) return;
    // The canvas corners are inclusive, hence the - 1: a table starting at 210 and 240 wide ends
    // at 449 and still fits when x2 is 449. A table wholly inside the canvas is not blanked here.
    const bool inside = scoreX >= canvas->x1 && SCORE_Y >= canvas->y1 && scoreX + SCORE_WIDTH - 1 <= canvas->x2 &&
                        SCORE_Y + SCORE_HEIGHT - 1 <= canvas->y2;
    if (!inside && (scoreMode != 0 || scoreClear > 0))
    {
        const tRect box{scoreX, SCORE_Y, SCORE_WIDTH, SCORE_HEIGHT};
        stdDisplay_VBufferFill(screen, 0, &box);
    }
    // Counts down only once the table is off. A scoreClear of 2 therefore blanks the old table
    // area in two more calls.
    if (scoreMode == 0 && scoreClear > 0) --scoreClear;

    if (TypeFlags(LocalThing()) & OZHUD_NO_HUD_TYPE_FLAG)
    {
        // The first call with the flag set loads the counter, and the next calls use it up. The
        // flag has to go away before the panels can be blanked again.
        if (hiddenArmed)
        {
            hiddenCounter = CLEAR_FRAMES;
            hiddenArmed = 0;
        }
        // Blanking, and the counting with it, happens only below full view size, the same
        // condition under which ozHud_Draw shows the panels.
        if (hiddenCounter > 0 && ozDisplaySettings.viewSize < OZGAME_FULL_VIEW)
        {
            const tRect leftBox{layout.leftX, layout.leftY, layout.leftWidth, layout.leftHeight};
            const tRect rightBox{layout.rightX, layout.rightY, layout.rightWidth, layout.rightHeight};
            stdDisplay_VBufferFill(screen, 0, &leftBox);
            stdDisplay_VBufferFill(screen, 0, &rightBox);
            --hiddenCounter;
        }
    }
    else
        hiddenArmed = 1;
}

void ozHud_Draw()
{
    if (Off() || !opened) return;
    vornThing* thing = LocalThing();
    if (TypeFlags(thing) & OZHUD_NO_HUD_TYPE_FLAG) return;
    tVBuffer* screen = ozGame_GetDrawBuffer();
    tsCanvas* canvas = ozGame_GetCanvas();
    if (!screen || !canvas) return;
    StatusText(thing);
    // The lines go straight into the draw buffer's pixels, which a surface has only while locked (in
    // software too: the play display unlocks it once the world is drawn).
    stdDisplay_VBufferLock(screen);
    vornAutomap_DrawOverlay(canvas);
    const bool player = thing && thing->type == VORNTHING_PLAYER;
    // This paints into the panel pictures, not the screen; the copies at the end of the function
    // put them on display. It runs at full view size too, so the pictures stay current.
    if (player) DrawPanels(thing);
    ozHud_DrawCrosshair(canvas, screen->format.width, screen->format.height, thing);
    TargetMarker(canvas);
    stdDisplay_VBufferUnlock(screen);
    // Drawn after the unlock, as are the panels, because these go through buffer copies and fills
    // and not through the canvas.
    ozHud_DrawScores(screen, fonts[F_MESSAGE], scoreX);
    if (ozDisplaySettings.viewSize < OZGAME_FULL_VIEW)
    {
        stdDisplay_VBufferCopy(screen, bitmaps[B_LEFT]->frames[0], layout.leftX, layout.leftY, nullptr,
                               STDDISPLAY_COPY_KEYED);
        stdDisplay_VBufferCopy(screen, bitmaps[B_RIGHT]->frames[0], layout.rightX, layout.rightY, nullptr,
                               STDDISPLAY_COPY_KEYED);
    }
}

// Starts with an empty line, dropping any earlier text. Outside multiplayer there is nobody to
// talk to, so the line takes commands.
void ozHud_OpenChat()
{
    chatText[0] = 0;
    chatLength = 0;
    chatMode = Multiplayer() ? OZHUD_CHAT_ALL : OZHUD_CHAT_COMMAND;
    chatOpen = 1;
    // What is typed belongs to the line: the controls read no key until it closes.
    stdControl_SuspendKeyboard(1);
    ozHud_RedrawChat();
}

// Builds the whole line anew, prompt first, and replaces the one on display. When both do not fit,
// the end of the typed text is cut.
void ozHud_RedrawChat()
{
    char16_t line[OZHUD_CHAT_SIZE];
    const char16_t* prompt = ozStrings_GetText(chatMode == OZHUD_CHAT_ALL ? "HUD_SENDTOALL" : "HUD_COMMAND");
    int n = 0;
    for (; prompt && prompt[n] && n < OZHUD_CHAT_SIZE - 1; ++n)
        line[n] = prompt[n];
    // The cast to unsigned char keeps codes from 0x80 up positive: 0xE9 becomes 0x00E9, where a
    // signed char would widen to 0xFFE9.
    for (int i = 0; i < chatLength && n < OZHUD_CHAT_SIZE - 1; ++i)
        line[n++] = static_cast<unsigned char>(chatText[i]);
    line[n] = 0;
    ozDevConsole_SetMessage(OZHUD_CHAT_LINE, line);
}

// Enter sends or runs the text and closes the line, backspace removes one character, and tab
// switches between talk and command in multiplayer. Other characters are added until the line is
// full.
void ozHud_ChatKey(char16_t c)
{
    if (!chatOpen) return;
    if (c == u'\r')
    {
        if (chatLength > 0)
        {
            if (chatMode == OZHUD_CHAT_ALL && Multiplayer())
            {
                // The fixed wording takes 11 characters, so the longest text, OZHUD_CHAT_SIZE - 1,
                // still fits with its terminator.
                char said[OZHUD_CHAT_SIZE + 16];
                std::snprintf(said, sizeof said, "You say, '%s'", chatText);
                ozDevConsole_Print(said);
                ozNetMsg_SendChat(chatText, OZHUD_CHAT_ALL, vornPlayer_localSlot);
            }
            else
                ozDevConsole_RunChatLine(chatText);
        }
        // Has to follow the sending or running of the text, because closing erases it. Enter on an
        // empty line just closes it.
        ozHud_CloseChat();
        return;
    }
    if (c == u'\b')
    {
        if (chatLength > 0) chatText[--chatLength] = 0;
    }
    else if (c == u'\t')
    {
        if (Multiplayer()) chatMode = chatMode == OZHUD_CHAT_ALL ? OZHUD_CHAT_COMMAND : OZHUD_CHAT_ALL;
    }
    else if (chatLength < OZHUD_CHAT_SIZE - 1)
    {
        // The line is 8-bit text: a character it cannot hold is typed as a question mark.
        chatText[chatLength++] = c < 0x100 ? static_cast<char>(c) : '?';
        chatText[chatLength] = 0;
    }
    ozHud_RedrawChat();
}

void ozHud_CloseChat()
{
    chatText[0] = 0;
    chatLength = 0;
    chatOpen = 0;
    ozDevConsole_RemoveMessage(OZHUD_CHAT_LINE);
    // The keys typed on the line were never read: the flush drops them and lets go of any key still
    // held from before it opened, so none comes back stuck.
    stdControl_SuspendKeyboard(0);
    stdControl_Flush();
}

int ozHud_ChatIsOpen()
{
    return chatOpen;
}

const char* ozHud_GetChatText()
{
    return chatText;
}

int ozHud_GetChatMode()
{
    return chatMode;
}

void ozHud_SetTarget(vornThing* thing)
{
    if (Off()) return;
    // An invalid or null thing clears the index and signature but leaves targetOn as it was;
    // ozHud_GetTarget still returns null because the index is negative.
    if (thing && vornThing_IsValid(thing))
    {
        targetIndex = static_cast<int32_t>(thing->index);
        targetSignature = thing->signature;
        targetOn = 1;
    }
    else
    {
        targetIndex = -1;
        targetSignature = 0;
    }
}

void ozHud_EndTarget()
{
    if (Off()) return;
    targetOn = 0;
    targetIndex = -1;
    targetSignature = 0;
}

void ozHud_SetTargetColors(int c1, int c2, int c3)
{
    if (Off()) return;
    const int colours[3] = {c1, c2, c3};
    for (int i = 0; i < 3; ++i)
    {
        // A palette index from a script: only the palette's own 256.
        targetPalette[i] = std::clamp(colours[i], 0, 255);
        // While closed, the index itself is stored; the next ozHud_Open converts it for its
        // display.
        targetPixels[i] = opened ? Pixel(targetPalette[i]) : static_cast<uint32_t>(targetPalette[i]);
    }
}

// Gives back the palette indices as clamped, not the display's pixels.
void ozHud_GetTargetColors(int out[3])
{
    std::copy(targetPalette, targetPalette + 3, out);
}

// highestThing is itself a usable index, so only larger ones are refused. A slot now holding
// another thing has a different signature and gives null.
vornThing* ozHud_GetTarget()
{
    vornWorld* world = vornWorld_current;
    if (!targetOn || targetIndex < 0 || !world || !world->things || targetIndex > world->highestThing) return nullptr;
    vornThing* thing = &world->things[targetIndex];
    return thing->type != VORNTHING_FREE && thing->signature == targetSignature ? thing : nullptr;
}

// Each radius is 20 times a sine and swings between -20 and 20. Each circle runs 0.1 seconds
// behind the one before: at 1 second the angles passed on are 200, 180 and 160.
void ozHud_TargetRadii(float seconds, float radii[3])
{
    for (int i = 0; i < 3; ++i)
    {
        float sine = 0.0f, cosine = 0.0f;
        stdMath_SinCos(TARGET_RATE * (seconds - 0.1f * static_cast<float>(i)), &sine, &cosine);
        radii[i] = TARGET_RADIUS * sine;
    }
}

// Each call moves one step on: off, team table (team games only), then the player pages, then off
// again.
void ozHud_StepScores()
{
    if (Off() || !Multiplayer()) return;
    if (scoreMode == 0)
    {
        scoreMode = TeamGame() ? 1 : 2;
        scoreFirst = 0;
    }
    else if (scoreMode == 1)
    {
        scoreMode = 2;
        scoreFirst = 0;
    }
    else
    {
        // The player count may have changed since the last drawing, so it is refreshed before
        // testing whether another page exists.
        Gather();
        scoreFirst += OZHUD_SCORE_ROWS;
        if (scoreFirst >= playerCount)
        {
            scoreMode = 0;
            scoreFirst = 0;
            // Has ozHud_ClearBehind blank the table's area after it has gone, where the world view
            // does not contain it.
            scoreClear = CLEAR_FRAMES;
        }
    }
}

int ozHud_GetScoreMode()
{
    return scoreMode;
}

int ozHud_GetScoreFirstRow()
{
    return scoreFirst;
}

// Counts the rows from scoreFirst on, whatever the mode, so it also gives a figure while no table
// is shown.
int ozHud_GetScoreRowsShown()
{
    Gather();
    return std::clamp(playerCount - scoreFirst, 0, OZHUD_SCORE_ROWS);
}

// Looks up the current weapon's bin: weapons 2 and 3 share one, as do 5, 6 and 9. Weapons 0, 1 and
// 10, numbers outside the table and bins without a slot give OZHUD_NO_AMMO, which is kept apart
// from an amount of 0.
int ozHud_GetAmmo(const vornThing* thing)
{
    if (!thing) return OZHUD_NO_AMMO;
    const int weapon = vornInventory_GetCurWeapon(thing);
    if (weapon < 0 || weapon >= static_cast<int>(std::size(AMMO_BINS))) return OZHUD_NO_AMMO;
    const int bin = AMMO_BINS[weapon];
    if (bin < 0 || !vornInventory_GetSlot(thing, bin)) return OZHUD_NO_AMMO;
    return std::max(0, Truncated(vornInventory_GetAmount(thing, bin)));
}

// Pads to three digits, so 7 becomes "007"; larger numbers are not shortened, so 1250 stays
// "1250".
void ozHud_FormatAmmo(int ammo, char* out, int size)
{
    if (ammo == OZHUD_NO_AMMO)
        std::snprintf(out, static_cast<size_t>(size), ":::");
    else
        std::snprintf(out, static_cast<size_t>(size), "%03d", ammo);
}

// Scales linearly and rounds towards zero, so the last frame is reached only at the full
// numerator: 199 of 200 with 5 frames gives 3, and 200 gives 4. The product is 64 bits wide so
// that it cannot overflow.
int ozHud_GaugeFrame(int numerator, int denominator, int frames)
{
    if (frames <= 0) return -1;
    if (denominator <= 0) return frames - 1;
    return static_cast<int>(static_cast<int64_t>(numerator) * (frames - 1) / denominator);
}

// Sizes are given for 640 by 480 and scaled. With the centre at (320, 240) the cross lies at (322,
// 242) with arms from 6 to 18 pixels out; at a width of 1280 they run from 12 to 36. Both arm
// lengths follow the width, so the arms stay equal on any display shape.
ozHudCrosshair ozHud_Crosshair(int displayWidth, int displayHeight, float viewCentreX, float viewCentreY)
{
    const float s = static_cast<float>(displayWidth) / 640.0f;
    auto round = [](float v) { return truncToInt(v + 0.5f); };
    return {round(viewCentreX + 2.0f * s), round(viewCentreY + 2.0f * static_cast<float>(displayHeight) / 480.0f),
            round(18.0f * s), round(6.0f * s)};
}

// Draws four separate strokes that leave the middle free. They appear only for a current camera of
// kind 1 and not for a dead thing; a null thing does not prevent them.
void ozHud_DrawCrosshair(tsCanvas* canvas, int displayWidth, int displayHeight, const vornThing* thing)
{
    if (!ozPlayer_options.crosshair || !vornCamera_current || vornCamera_current->kind != 1) return;
    if (thing && (thing->flags & VORNTHING_DEAD)) return;
    if (!canvas) return;
    const ozHudCrosshair c = ozHud_Crosshair(displayWidth, displayHeight, canvas->centreX, canvas->centreY);
    const uint32_t colour = crosshairPixel;
    tsDraw2D_ClippedLine(canvas, c.x - c.outer, c.y, c.x - c.inner, c.y, colour, TSDRAW2D_SOLID);
    tsDraw2D_ClippedLine(canvas, c.x + c.inner, c.y, c.x + c.outer, c.y, colour, TSDRAW2D_SOLID);
    tsDraw2D_ClippedLine(canvas, c.x, c.y - c.outer, c.x, c.y - c.inner, colour, TSDRAW2D_SOLID);
    tsDraw2D_ClippedLine(canvas, c.x, c.y + c.inner, c.x, c.y + c.outer, colour, TSDRAW2D_SOLID);
}

// Buffer, font and position come from the caller, so it does not depend on the HUD being open; a
// null buffer or font draws nothing.
void ozHud_DrawScores(tVBuffer* screen, const tFont* font, int x)
{
    if (!Off() && screen) ScoreTables(screen, font, x);
}

// Points at the file's own layout, which ozHud_Open fills in and ozHud_Close leaves unchanged.
const ozHudLayout* ozHud_GetLayout()
{
    return &layout;
}
