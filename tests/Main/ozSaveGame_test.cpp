// Saved games on the sample level in the real program, headless: a save written mid-level (the switch
// pressed and the door on its way, a pack picked up, the guard hurt) and loaded back in place gives the
// same world, field by field; damaged saves fail the load with a message and change no file; a save
// whose writing fails leaves the old save as it was.

#include "ozGameState.h"
#include "ozNetMsg.h"
#include "ozRes.h"

#include "gameTest.h"
#include "support/sampleRoute.h"
#include "support/netKit.h"
#include "support/saveDamage.h"

#include "vornActor.h"
#include "vornCamera.h"
#include "vornMain.h"
#include "vornPlayer.h"
#include "vornSaveGame.h"
#include "vornTime.h"
#include "vornTimedTask.h"
#include "vornValueAnim.h"

#include "vornAI.h"
#include "vornCogTypes.h"
#include "vornNetMsg.h"
#include "vornNetThing.h"

#include "vornMode.h"
#include "vornSector.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdMenu.h"
#include "stdPalEffects.h"
#include "stdWide.h"
#include "stdWindow.h"
#include "stdWin95.h"
#include "tsPuppet.h"

#include "platTest.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace
{
namespace route = sampleRoute;

std::string Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Line(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return std::string(text) + "\n";
}

std::string V(const tsVector3& v)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%g %g %g)", v.x, v.y, v.z);
    return text;
}

// The world as the saved game carries it, as text.
std::string Dump()
{
    std::string out;
    const vornWorld* world = vornWorld_current;
    if (!world) return "no world\n";
    out += Line("level %s time %u mode %d %x %x %x %d", world->fileName, vornTime_gameTimeMs,
                vornMode_block.engineMode, vornMode_block.submodeFlags, vornMode_block.worldLoadFlags,
                vornMode_block.debugFlags, vornMode_block.difficulty);
    for (int32_t i = 0; i <= world->highestThing; ++i)
    {
        const vornThing& t = world->things[i];
        if (!vornThing_IsLasting(&t)) continue;
        out += Line("thing %d %s type %u templ %s sig %u id %u flags %x sector %d life %u %s %s", i, t.name, t.type,
                    t.templ ? t.templ->name : "-", t.signature, t.netId, t.flags,
                    t.sector ? static_cast<int>(t.sector->index) : -1, t.lifetimeMs, V(t.position).c_str(),
                    V(t.orientation.forward).c_str());
        out += Line("  attach %x move %d phys %x %s %s health %g type %x cogs %d %d", t.attachFlags, t.moveType,
                    t.physics.flags, V(t.physics.velocity).c_str(), V(t.physics.angularVelocity).c_str(),
                    t.actor.health, t.actor.typeFlags, t.classCog ? t.classCog->index : -1,
                    t.captureCog ? t.captureCog->index : -1);
        if (t.moveType == VORNTHING_MOVE_PATH)
            out += Line("  path %x frame %d %d %d %g %g frames %u", t.path.flags, t.path.currentFrame, t.path.nextFrame,
                        t.path.goalFrame, t.path.remainingTime, t.path.speed, t.path.frameCount);
        if (const vornAIActor* a = t.aiActor)
        {
            out += Line("  ai %s mode %x think %u target %d follow %d flee %d move %s look %s home %s frames %u",
                        a->aiClass ? a->aiClass->name : "-", a->mode, a->nextThinkMs, a->target.index, a->follow.index,
                        a->fleeFrom.index, V(a->moveTarget).c_str(), V(a->lookDirection).c_str(),
                        V(a->homePosition).c_str(), a->frameCount);
            for (uint32_t k = 0; k < a->instinctCount; ++k)
                out += Line("   instinct %u %x %u %g %g %g %g", k, a->states[k].flags, a->states[k].nextRunMs,
                            a->states[k].s0, a->states[k].s1, a->states[k].s2, a->states[k].s3);
        }
        if (const tsPuppet* mixer = t.render.puppet)
            for (int k = 0; k < TSPUPPET_MAX_TRACKS; ++k)
            {
                const tsPuppetTrack& track = mixer->tracks[k];
                if (track.flags)
                    out += Line("  track %d %x %p %g %g %g %d", k, track.flags, static_cast<const void*>(track.keyframe),
                                track.time, track.weight, track.speed, track.callerWord);
            }
    }
    for (uint32_t i = 0; i < world->instanceCount; ++i)
    {
        const vornCogInstance& c = world->instances[i];
        // A stopped script waits on nothing and resumes nowhere (its next message starts at its handler):
        // what its wait word and code position last held is no part of its state (a save does not carry
        // them), and shows only while the script runs or waits.
        const bool live = c.execState != VORNCOG_EXEC_STOPPED;
        out += Line("cog %u exec %d flags %x pc %u wait %d pulse %d %u timer %u", i, c.execState, c.flags,
                    live ? c.pc : 0, live ? c.waitArg : 0, c.pulsePeriod, c.nextPulse, c.timerDue);
        for (uint32_t k = 0; c.symbols && k < c.symbols->count; ++k)
        {
            const vornCogValue& v = c.symbols->entries[k].value;
            if (v.type != VORNCOG_TYPE_STRING) out += Line(" sym %u %d %x %x %x", k, v.type, v.data0, v.data1, v.data2);
        }
    }
    for (uint32_t i = 0; i < world->sectorCount; ++i)
    {
        const vornSector& s = world->sectors[i];
        out += Line("sector %u %x %g %g %s", i, s.flags, s.ambientLight, s.extraLight, V(s.tint).c_str());
    }
    for (uint32_t i = 0; i < world->surfaceCount; ++i)
    {
        const vornSurface& s = world->surfaces[i];
        out += Line("surface %u %x cel %d %g %g", i, s.flags, s.face.cel, s.face.textureOffset.x, s.face.textureOffset.y);
    }
    if (const vornPlayerInfo* p = vornPlayer_local)
        for (int bin = 0; bin < VORNPLAYER_BINS; ++bin)
            if (p->inventory[bin].amount != 0 || p->inventory[bin].flags)
                out += Line("bin %d %g %x", bin, p->inventory[bin].amount, p->inventory[bin].flags);
    for (int i = 0; i <= vornValueAnim_GetHighest(); ++i)
        if (const vornValueAnimSlot* s = vornValueAnim_GetSlot(i); s && s->flags)
            out += Line("anim %x %x cel %d due %u", s->id, s->flags, s->cel, s->nextDueMs);
    for (const vornTimedEvent* e = vornTimedTask_GetQueue(); e; e = e->next)
        out += Line("event %d due %u", e->slot, e->dueMs);
    for (int i = 0; i < STDPALEFFECTS_NUM_SLOTS; ++i)
        if (stdPalEffects_IsUsed(i))
        {
            const tPalEffect* p = stdPalEffects_GetEffect(i);
            out += Line("effect %d owner %d tint %g %g %g add %d %d %d fade %g", i, stdPalEffects_GetOwner(i), p->tint[0],
                        p->tint[1], p->tint[2], p->add[0], p->add[1], p->add[2], p->fade);
        }
    out += Line("camera %d cycle %d", vornCamera_GetSlotIndex(vornCamera_current), vornCamera_GetCycleIndex());
    if (const vornPlayerInfo* p = vornPlayer_local)
        out += Line("local %d thing %d bins %d %d %d effects %d %d", vornPlayer_localSlot,
                    p->thing ? static_cast<int>(p->thing->index) : -1, p->currentItem, p->currentWeapon,
                    p->currentPower, p->tintEffect, p->sectorTintEffect);
    return out;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every file under a folder with its bytes (but the one left out).
std::map<std::string, std::vector<uint8_t>> Snapshot(const std::string& folder, const std::string& leftOut = "")
{
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().string() != leftOut && entry.is_regular_file())
            files[entry.path().string()] = ReadFile(entry.path().string());
    return files;
}

// What the program printed as errors since the last clear.
std::string errors;
int CaptureError(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    errors += text;
    return 1;
}

std::string warnings;
int CaptureWarning(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    warnings += text;
    return 1;
}

struct Record
{
    size_t at; // offset of the record's header in the file
    uint16_t id;
    uint32_t length;
};

uint32_t Get32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Where the game's data and the level's name begin.
constexpr size_t GAME_DATA = VORNSAVEGAME_HEADER_SIZE;
constexpr size_t LEVEL = GAME_DATA + OZNETMSG_EPISODE_SIZE + 4;

// The records of a save: after the header, the game's data (the episode's name and entry), the level's
// name, the time and the mode block.
std::vector<Record> Records(const std::vector<uint8_t>& b)
{
    std::vector<Record> out;
    size_t at = LEVEL + VORNSAVEGAME_LEVEL_SIZE + 4 + VORNSAVEGAME_MODE_SIZE;
    while (at + 8 <= b.size())
    {
        const Record r{at, static_cast<uint16_t>(b[at] | (b[at + 1] << 8)), Get32(b, at + 4)};
        out.push_back(r);
        at += 8 + r.length;
    }
    return out;
}
} // namespace

class SaveGameProgram : public SampleGameTest
{
protected:
    static void Key(int code, int down) { platTest_InjectKey(stdWin95_GetWindow(), code, down); }

    // The window's idle hook where a load may fail: the message screen a failed load shows is read
    // (its texts kept in `boxes`) and closed as a player would close it.
    static void AnswerDialogs()
    {
        if (LeaveAnUnwantedMainMenu()) return;
        tMenuScreen* screen = stdMenu_loopDepth ? stdMenu_GetCurrentScreen() : nullptr;
        if (!screen || screen->result) return;
        boxes += "dialog:";
        for (const tMenuElement* e = screen->elements; e && e->kind != STDMENU_END; ++e)
            if (e->text) boxes += " " + stdWide_ToUtf8(e->text);
        boxes += "\n";
        screen->result = STDMENU_RESULT_OK;
    }

    static void Frame()
    {
        platTest_AdvanceClock(route::FRAME_MS);
        vornMain_Tick();
    }

    static vornThing* Named(const char* name)
    {
        vornWorld* world = vornWorld_current;
        for (int32_t i = 0; world && i <= world->highestThing; ++i)
            if (world->things[i].type != VORNTHING_FREE && std::strcmp(world->things[i].name, name) == 0)
                return &world->things[i];
        return nullptr;
    }

    // The sample level started, the first steps of the route walked up to the switch pressed and the
    // door under way, the pack beside the start picked up and the guard hurt.
    void PlayIntoTheLevel()
    {
        ASSERT_EQ(StartProgram(), 1);
        ozMain_host->printError = CaptureError;
        PastTheIntro();
        ASSERT_NE(NewSampleGame(), nullptr);
        GiveDefaultBindings();
        const route::Step* previous = nullptr;
        for (int s = 0; s < 5; ++s)
        {
            const route::Step& step = route::STEPS[s];
            if (previous)
                for (int key : previous->keys)
                    if (key) Key(key, 0);
            for (int key : step.keys)
                if (key) Key(key, 1);
            for (uint32_t ms = 0; ms < step.ms; ms += route::FRAME_MS)
                Frame();
            previous = &step;
        }
        for (int key : previous->keys)
            if (key) Key(key, 0);
        for (int i = 0; i < 10; ++i)
            Frame();
        const vornThing* door = Named("door");
        ASSERT_NE(nullptr, door);
        ASSERT_EQ(1, door->path.goalFrame) << "the switch sent the door open";
        vornThing* player = vornWorld_current->localPlayer;
        vornThing* pack = Named("medpack");
        ASSERT_NE(nullptr, player);
        if (pack)
        {
            // Standing on the pack takes it.
            vornThing_MoveToSector(player, pack->sector, 0);
            vornThing_SetPosition(player, pack->position);
            for (int i = 0; i < 5; ++i)
                Frame();
        }
        vornThing* guard = Named("guard");
        ASSERT_NE(nullptr, guard);
        vornActor_Damage(guard, player, 5.0f, 1);
        for (int i = 0; i < 5; ++i)
            Frame();
    }

    std::string SavePath(const char* file)
    {
        char path[512];
        EXPECT_EQ(1, vornSaveGame_MakePath(path, sizeof path, file));
        return path;
    }

    void SaveNow(const char* file)
    {
        ASSERT_EQ(1, vornSaveGame_Save(file, 1, 1, u"test~save"));
        vornSaveGame_Process();
        ASSERT_TRUE(std::filesystem::exists(SavePath(file))) << file;
    }
};

TEST_F(SaveGameProgram, ASaveWrittenMidLevelLoadsBackToTheSameWorld)
{
    PlayIntoTheLevel();
    const std::string before = Dump();
    SaveNow("mid.ozs");
    EXPECT_EQ(before, Dump()) << "writing a save changes nothing";
    EXPECT_STREQ("mid.ozs", vornPlayer_lastSave);

    // The level goes on; the load brings back the world as it was saved, in place.
    for (int i = 0; i < 50; ++i)
        Frame();
    ASSERT_NE(before, Dump());
    const vornWorld* world = vornWorld_current;
    ASSERT_EQ(1, vornSaveGame_LoadFile(SavePath("mid.ozs").c_str())) << errors;
    EXPECT_EQ(world, vornWorld_current) << "the open level is reset in place";
    EXPECT_EQ(before, Dump());
    // And plays on from there.
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_TRUE(vornMain_IsWorldOpen());

    // A pending load of the level-start save, as the escape menu's restart asks for it.
    char autoName[VORNSAVEGAME_NAME_SIZE];
    vornMain_AutoSaveName(autoName, sizeof autoName, vornWorld_current->fileName);
    ASSERT_TRUE(std::filesystem::exists(SavePath(autoName))) << "the level start wrote its save";
    ASSERT_EQ(1, vornSaveGame_Load(autoName, 0, 0));
    EXPECT_EQ(VORNSAVEGAME_LOAD, vornSaveGame_GetPending());
    Frame();
    EXPECT_EQ(VORNSAVEGAME_NONE, vornSaveGame_GetPending());
    EXPECT_TRUE(vornMain_IsWorldOpen());
    EXPECT_STREQ(autoName, vornPlayer_lastSave);

    // A dead player in single play restarts from the last save written or loaded.
    for (int i = 0; i < 20; ++i)
        Frame();
    const std::string saved = Dump();
    SaveNow("late.ozs");
    for (int i = 0; i < 20; ++i)
        Frame();
    vornThing* player = vornWorld_current->localPlayer;
    ASSERT_NE(nullptr, player);
    player->flags |= VORNTHING_DEAD;
    vornPlayer_RestartAfterDeath(player);
    EXPECT_EQ(VORNSAVEGAME_LOAD, vornSaveGame_GetPending());
    Frame();
    EXPECT_EQ(saved, Dump());
    EXPECT_FALSE(vornWorld_current->localPlayer->flags & VORNTHING_DEAD);
    EXPECT_EQ(boxes, "");
    ozMain_Shutdown();
}

// A save loaded while another level is open closes that level and opens the save's own: the world
// that comes back is the saved one, not the other level reset in place.
TEST_F(SaveGameProgram, ASaveOfAnotherLevelReplacesTheOpenLevel)
{
    // A stopped script's last position and wait are not part of its state (a save carries neither):
    // a freshly opened level holds 0 there. A keyframe opened again lives at another address.
    const auto played = [](const std::string& dump)
    {
        static const std::regex stopped("(cog [0-9]+ exec 0 flags [0-9a-f]+) pc [0-9]+ wait -?[0-9]+");
        static const std::regex keyframe("(track [0-9]+ [0-9a-f]+) 0x[0-9a-f]+");
        return std::regex_replace(std::regex_replace(dump, stopped, "$1"), keyframe, "$1");
    };
    PlayIntoTheLevel();
    const std::string before = played(Dump());
    SaveNow("mid.ozs");
    ASSERT_EQ(1, vornMain_OpenWorld("vaults.ozl"));
    for (int i = 0; i < 5; ++i)
        Frame();
    ASSERT_STREQ("vaults.ozl", vornWorld_current->fileName);
    errors.clear();
    ASSERT_EQ(1, vornSaveGame_LoadFile(SavePath("mid.ozs").c_str())) << errors;
    EXPECT_STREQ("sample.ozl", vornWorld_current->fileName);
    EXPECT_EQ(before, played(Dump()));
    ozMain_Shutdown();
}

TEST_F(SaveGameProgram, DamagedSavesFailTheLoadAndChangeNoFile)
{
    PlayIntoTheLevel();
    SaveNow("good.ozs");
    const std::vector<uint8_t> good = ReadFile(SavePath("good.ozs"));
    const std::vector<Record> records = Records(good);
    ASSERT_GT(records.size(), 10u);
    ASSERT_EQ(VORNSAVEGAME_END_ID, records.back().id);
    ASSERT_EQ(good.size(), records.back().at + 8);

    auto find = [&](uint16_t id, const std::function<bool(const uint8_t*)>& want) -> const Record*
    {
        for (const Record& r : records)
            if (r.id == id && want(&good[r.at + 8])) return &r;
        return nullptr;
    };
    // The door's whole record (a path thing) and its frame count after the fixed part and the move block.
    const vornThing* door = Named("door");
    ASSERT_NE(nullptr, door);
    const Record* doorRecord = find(12, [&](const uint8_t* p) { return (p[0] | (p[1] << 8)) == int(door->index); });
    ASSERT_NE(nullptr, doorRecord);
    const size_t frameCount = doorRecord->at + 8 + 103 + ((door->flags & 0x400) ? 4 : 0) + 122;
    ASSERT_EQ(door->path.frameCount, good[frameCount] | (good[frameCount + 1] << 8));
    // A script's state: its first symbol's type; and the same script made asleep at a program counter
    // past its code (its running message's seven words put in).
    const Record* script = find(13, [](const uint8_t* p) { return p[4] == 0 && p[5] == 0 && p[6] == 0 && p[7] == 0; });
    ASSERT_NE(nullptr, script);
    const size_t scriptAt = script->at + 8;
    const uint32_t flags = Get32(good, scriptAt + 8);
    const size_t firstType = scriptAt + 12 + ((flags & 0x4) ? 8 : 0) + ((flags & 0x8) ? 4 : 0);
    ASSERT_LT(firstType, scriptAt + script->length);
    std::vector<uint8_t> pastCode = good;
    Put32(pastCode, scriptAt + 4, VORNCOG_EXEC_SLEEPING);
    Put32(pastCode, script->at + 4, script->length + 28);
    std::vector<uint8_t> running(28, 0);
    Put32(running, 4, 0x7FFFFFF0);
    pastCode.insert(pastCode.begin() + static_cast<long>(scriptAt + 12), running.begin(), running.end());

    // A timed event for slot 9, put in before the end record.
    std::vector<uint8_t> event(good.begin(), good.begin() + static_cast<long>(records.back().at));
    const uint8_t eventRecord[8 + 22] = {23, 0, 0, 0, 22, 0, 0, 0, 100, 0, 0, 0};
    event.insert(event.end(), std::begin(eventRecord), std::end(eventRecord));
    Put16(event, event.size() - 2, 9);
    event.insert(event.end(), good.begin() + static_cast<long>(records.back().at), good.end());

    struct Case
    {
        std::string what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    auto edited = [&](const std::string& what, const std::function<void(std::vector<uint8_t>&)>& edit)
    {
        std::vector<uint8_t> b = good;
        edit(b);
        cases.push_back({what, b});
    };
    edited("version 5", [](std::vector<uint8_t>& b) { Put32(b, 0, 5); });
    edited("level name not terminated", [](std::vector<uint8_t>& b)
           { std::memset(&b[LEVEL], 'a', VORNSAVEGAME_LEVEL_SIZE); });
    edited("level name climbs out", [](std::vector<uint8_t>& b) { std::memcpy(&b[LEVEL], "../sample.ozl", 14); });
    // The game's data: the episode is mounted by its name, and its entry must be one of the episode's.
    edited("episode name not terminated", [](std::vector<uint8_t>& b)
           { std::memset(&b[GAME_DATA], 'a', OZNETMSG_EPISODE_SIZE); });
    edited("episode name climbs out", [](std::vector<uint8_t>& b) { std::memcpy(&b[GAME_DATA], "../sample", 10); });
    edited("episode name with a folder", [](std::vector<uint8_t>& b) { std::memcpy(&b[GAME_DATA], "a/sample", 9); });
    edited("episode entry 999", [](std::vector<uint8_t>& b) { Put32(b, GAME_DATA + OZNETMSG_EPISODE_SIZE, 999); });
    edited("episode entry -1", [](std::vector<uint8_t>& b) { Put32(b, GAME_DATA + OZNETMSG_EPISODE_SIZE, 0xFFFFFFFF); });
    edited("a length of 4000", [&](std::vector<uint8_t>& b) { Put32(b, records[3].at + 4, 4000); });
    edited("a frame count of -1", [&](std::vector<uint8_t>& b) { Put16(b, frameCount, 0xFFFF); });
    edited("a wrong symbol type", [&](std::vector<uint8_t>& b) { b[firstType] = b[firstType] == 1 ? 2 : 1; });
    edited("data after the end", [](std::vector<uint8_t>& b) { b.push_back(0); });
    cases.push_back({"a timed event of slot 9", event});
    cases.push_back({"a program counter past the code", pastCode});
    for (size_t cut : {size_t{0}, size_t{3}, VORNSAVEGAME_HEADER_SIZE - 1, VORNSAVEGAME_HEADER_SIZE + 10})
        cases.push_back({"cut at " + std::to_string(cut), std::vector<uint8_t>(good.begin(), good.begin() + long(cut))});
    for (const Record& r : records)
    {
        cases.push_back({"cut before record at " + std::to_string(r.at),
                         std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(r.at))});
        for (size_t into : {size_t{2}, size_t{6}, size_t{8} + r.length / 2})
            if (into < 8 + r.length)
                cases.push_back({"cut inside record at " + std::to_string(r.at) + "+" + std::to_string(into),
                                 std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(r.at + into))});
    }

    const std::string damaged = SavePath("damaged.ozs");
    const std::string userFolder = game.Path("user");
    for (const Case& c : cases)
    {
        WriteFile(damaged, c.bytes);
        const auto files = Snapshot(userFolder);
        errors.clear();
        EXPECT_EQ(0, vornSaveGame_LoadFile(damaged.c_str())) << c.what;
        EXPECT_NE(std::string::npos, errors.find("Cannot load the saved game")) << c.what;
        EXPECT_FALSE(vornMain_IsWorldOpen()) << c.what << ": a failed load closes the level";
        EXPECT_EQ(files, Snapshot(userFolder)) << c.what;
    }
    // The mode block comes back without this session's own bits: a multiplayer world or the wait for a
    // host's state would freeze single play, developer mode is the command line's to give.
    std::vector<uint8_t> modes = good;
    const size_t mode = LEVEL + VORNSAVEGAME_LEVEL_SIZE + 4;
    Put32(modes, mode + 4, Get32(modes, mode + 4) | VORNMODE_SUBMODE_MULTIPLAYER | VORNMODE_SUBMODE_AWAIT_STATE | 0x40);
    Put32(modes, mode + 12, Get32(modes, mode + 12) | 0x100 | 0x1);
    Put32(modes, mode + 16, 7);
    WriteFile(damaged, modes);
    ASSERT_EQ(1, vornSaveGame_LoadFile(damaged.c_str())) << errors;
    EXPECT_EQ(0x40u, vornMode_block.submodeFlags & (0x40 | VORNMODE_SUBMODE_MULTIPLAYER | VORNMODE_SUBMODE_AWAIT_STATE));
    EXPECT_EQ(0x1u, vornMode_block.debugFlags & 0x101);
    EXPECT_EQ(2, vornMode_block.difficulty);

    // A pending load that fails ends the level.
    ASSERT_EQ(1, vornSaveGame_LoadFile(SavePath("good.ozs").c_str()));
    WriteFile(damaged, cases[0].bytes);
    ASSERT_EQ(1, vornSaveGame_Load("damaged.ozs", 0, 1));
    vornSaveGame_Process();
    EXPECT_EQ(VORNMODE_ENGINE_LEAVE, vornMode_block.engineMode);
    ozMain_Shutdown();
}

TEST_F(SaveGameProgram, AFailedWriteLeavesTheOldSaveAndNoTemporaryFile)
{
    PlayIntoTheLevel();
    SaveNow("keep.ozs");
    const std::string path = SavePath("keep.ozs");
    const std::vector<uint8_t> old = ReadFile(path);
    // A save that cannot be written (its temporary file's name is taken by a folder): nothing replaces
    // the old one, nothing is left behind, and the failure is told.
    std::filesystem::create_directory(path + ".tmp");
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(0, vornSaveGame_WriteFile(path.c_str(), 1));
    EXPECT_EQ(old, ReadFile(path));
    std::filesystem::remove(path + ".tmp");

    // A disk that fills half way: the write fails, the old save stays, the temporary file goes.
    static size_t room = 0;
    static size_t (*write)(stdFile_t, const void*, size_t) = nullptr;
    write = ozMain_host->fileWrite;
    ozMain_host->fileWrite = [](stdFile_t f, const void* data, size_t n) -> size_t
    {
        const size_t taken = std::min(n, room);
        room -= taken;
        return taken ? write(f, data, taken) : 0;
    };
    room = 3000;
    EXPECT_EQ(0, vornSaveGame_WriteFile(path.c_str(), 1));
    ozMain_host->fileWrite = write;
    EXPECT_EQ(old, ReadFile(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // One record of the world state lost while every later write, the end record's too, reaches the
    // disk: the save still failed.
    static int writes = 0;
    ozMain_host->fileWrite = [](stdFile_t f, const void* data, size_t n) -> size_t
    { return ++writes == 10 ? 0 : write(f, data, n); };
    writes = 0;
    EXPECT_EQ(0, vornSaveGame_WriteFile(path.c_str(), 1));
    ozMain_host->fileWrite = write;
    EXPECT_GT(writes, 10);
    EXPECT_EQ(old, ReadFile(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // The program killed while it writes: the old save is whole.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ozMain_host->fileWrite = [](stdFile_t f, const void* data, size_t n) -> size_t
        {
            if (n > room) _exit(0);
            room -= n;
            return write(f, data, n);
        };
        room = 3000;
        vornSaveGame_WriteFile(path.c_str(), 1);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "the child died in the middle of the write";
    EXPECT_EQ(old, ReadFile(path));
    // The next save goes through and replaces it.
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(1, vornSaveGame_WriteFile(path.c_str(), 1));
    EXPECT_NE(old, ReadFile(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // Without overwrite an existing save is refused.
    EXPECT_EQ(0, vornSaveGame_Save("keep.ozs", 0, 1, nullptr));
    // Names that are not plain file names are refused.
    for (const char* name : {"../x.ozs", "/tmp/x.ozs", "a/b.ozs", "c:x.ozs", ""})
        EXPECT_EQ(0, vornSaveGame_Save(name, 1, 1, nullptr)) << name;
    // A dead player cannot save.
    vornWorld_current->localPlayer->flags |= VORNTHING_DEAD;
    EXPECT_EQ(0, vornSaveGame_Save("other.ozs", 1, 1, nullptr));
    vornWorld_current->localPlayer->flags &= ~VORNTHING_DEAD;
    // Nor can a player of a multiplayer game, by hand or by the level start's own save.
    char other[512];
    ASSERT_EQ(1, vornSaveGame_MakePath(other, sizeof other, "other.ozs"));
    char start[VORNSAVEGAME_NAME_SIZE], startPath[512];
    vornMain_AutoSaveName(start, static_cast<int>(sizeof start), vornWorld_current->fileName);
    ASSERT_EQ(1, vornSaveGame_MakePath(startPath, sizeof startPath, start));
    std::filesystem::remove(startPath);
    // (A save taken is written at the next frame.)
    auto frames = [](const char* file) {
        for (int i = 0; i < 10 && !std::filesystem::exists(file); ++i)
            Frame();
        return std::filesystem::exists(file);
    };
    vornMode_block.submodeFlags |= VORNMODE_SUBMODE_MULTIPLAYER;
    EXPECT_EQ(0, vornSaveGame_Save("other.ozs", 1, 1, nullptr));
    vornSaveGame_LevelStart();
    vornMode_block.submodeFlags &= ~VORNMODE_SUBMODE_MULTIPLAYER;
    EXPECT_FALSE(frames(other));
    EXPECT_FALSE(frames(startPath));
    // The same saves go through in single play.
    EXPECT_EQ(1, vornSaveGame_Save("other.ozs", 1, 1, nullptr));
    EXPECT_TRUE(frames(other));
    vornSaveGame_LevelStart();
    EXPECT_TRUE(frames(startPath));
    ozMain_Shutdown();
}

// The world-state messages of a save of the sample level: our own bytes for each (regenerated only
// on purpose), and a table of damaged messages each refused with the world left exactly as it was.
TEST_F(SaveGameProgram, TheWorldStateMessagesKeepTheirBytesAndRefuseDamage)
{
    PlayIntoTheLevel();
    // The lamp by the pool flickers now and then and the pool hall's light with it: saved while the hall's
    // light changes (at most 8 s on).
    auto hallLightChanging = []
    {
        for (int i = 0; i <= vornValueAnim_GetHighest(); ++i)
            if (const vornValueAnimSlot* s = vornValueAnim_GetSlot(i); s && (s->flags & VORNVALUEANIM_SECTOR))
                return true;
        return false;
    };
    for (int i = 0; i < 400 && !hallLightChanging(); ++i)
        Frame();
    ASSERT_TRUE(hallLightChanging());
    SaveNow("bytes.ozs");
    const std::vector<uint8_t> file = ReadFile(SavePath("bytes.ozs"));
    std::map<uint16_t, std::vector<vornNetMsg>> byId;
    for (const Record& r : Records(file))
    {
        vornNetMsg m{};
        m.id = r.id;
        m.length = r.length;
        std::memcpy(m.payload, &file[r.at + 8], r.length);
        byId[r.id].push_back(m);
    }
    // Our own output for this point of the level: the guard's AI block (hurt, turning to the player, its
    // seven instincts), the ceiling sky's slide, the player's standing track, the cameras (the eye view
    // current, the player in focus), the player's two palette effects and the global state (no weapon
    // drawn, the fire times unset, the music off). Renewed when the player came to walk at 1.3 units a
    // second rather than 2: the route's first steps take longer, the save is written later (at the lamp's
    // flicker after that), and the guard and the player's track stand where they stand then; renewed
    // again when the route's keys came to be bound here (before, the player stood at the start through
    // the route's first steps and the door was never opened by its switch).
    const vornThing* guard = Named("guard");
    ASSERT_NE(nullptr, guard);
    const vornNetMsg* guardBlock = nullptr;
    for (const vornNetMsg& m : byId[15])
        if ((m.payload[0] | (m.payload[1] << 8)) == int(guard->index)) guardBlock = &m;
    ASSERT_NE(nullptr, guardBlock);
    const std::map<uint16_t, std::string> golden = {
        {15, "0d00010004000000262500000000000040400000c03f12aec73e274c7ebf1988293c30d9eabd01000000ffff000000000000"
         "0000000000000000000000000000000000000000000044333f42a9034a4272a9803fa5e5ba40000080bf0000000000000000"
         "ffff00004c420000803fcdccbc40000080bf00000080000000000000000000000000cdcccc3d000000000000000000000000"
         "0000000026250000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000041a077bf1514253cafc781bec03c703e00002040000000000000000000000000c30100000000000000000000"
         "00000000000000000aec4a42fd5b803fcdccbc40000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000"},
        {17, "0000010000001001000000000000000000000000000080400000c03f"},
        {21, "0000000003000000000000000000000000000000000020410000803f4633e3414633e3410000204101000100000000000000"
         "00000000000046190000000000000100000000000000ffffffffffffffff"},
        {24, "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000ffffffff"
         "0000b44200000000ffffffff0000b44200000000000000000000b442ffffffffffffffff0000000000000000000000000000"
         "b44200000000000000000000b44200000000000000000000b44200000100"},
        {30, "020001010101010000000000000000000000000000000000000000000000000000000000803f010001000000000000000000"
         "0000000000000000000000000000000000000000803f02000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000"},
        {31, "ffffffff00000000000080bf00000000000080bf00000000000080bf000080bf3e0a573e0000000000000000ffffffffffff"
         "ffff000000000200000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000803f"},
    };
    for (const auto& [id, bytes] : golden)
    {
        ASSERT_FALSE(byId[id].empty()) << id;
        EXPECT_EQ(bytes, netKit::Hex(id == 15 ? *guardBlock : byId[id][0])) << id;
    }
    // No attachment record (message 22): the things attached at this point are physics bodies standing on
    // a floor (the player, the crate, the sentry, the guard, the duellist), whose standing comes back with
    // their own state, and the others are attached to nothing.
    std::vector<std::string> attached;
    for (int32_t i = 0; i <= vornWorld_current->highestThing; ++i)
        if (vornWorld_current->things[i].attachFlags) attached.push_back(vornWorld_current->things[i].name);
    EXPECT_EQ(attached, (std::vector<std::string>{"player", "crate", "sentry1", "guard", "duelist"}));
    EXPECT_EQ(byId[VORNNETTHING_MSG_ATTACH].size(), 0u);

    auto put16 = [](vornNetMsg& m, uint32_t at, uint16_t v)
    {
        m.payload[at] = static_cast<uint8_t>(v);
        m.payload[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [](vornNetMsg& m, uint32_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m.payload[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    constexpr uint32_t NAN_BITS = 0x7FC00000;
    // Where the guard's frame count stands: after the fixed part and its class's instinct states.
    const uint32_t frameCount = 126 + 24 * guard->aiActor->instinctCount + 8;
    // The sector light's slot (the second value animation): its sector after the four light words.
    const vornNetMsg* sectorLight = nullptr;
    for (const vornNetMsg& m : byId[17])
        if (m.payload[7] & 0x02) sectorLight = &m;
    ASSERT_NE(nullptr, sectorLight);
    struct Case
    {
        const char* what;
        const vornNetMsg* base;
        std::function<void(vornNetMsg&)> edit;
    };
    const vornNetMsg* tracks = &byId[21][0];
    const vornNetMsg* camera = &byId[24][0];
    const vornNetMsg* effects = &byId[30][0];
    const vornNetMsg* global = &byId[31][0];
    const Case cases[] = {
        {"ai short", guardBlock, [](vornNetMsg& m) { --m.length; }},
        {"ai long", guardBlock, [](vornNetMsg& m) { ++m.length; }},
        {"ai on a thing without AI", guardBlock, [&](vornNetMsg& m) { put16(m, 0, 1); }},
        {"ai on no thing", guardBlock, [&](vornNetMsg& m) { put16(m, 0, 0x7FFF); }},
        {"ai class past the classes", guardBlock, [&](vornNetMsg& m) { put16(m, 2, 99); }},
        {"ai target no thing", guardBlock, [&](vornNetMsg& m) { put16(m, 12, 0x7FFF); }},
        {"ai target position not finite", guardBlock, [&](vornNetMsg& m) { put32(m, 14, NAN_BITS); }},
        {"ai frame count -1", guardBlock, [&](vornNetMsg& m) { put32(m, frameCount, 0xFFFFFFFF); }},
        {"ai frames past the message", guardBlock, [&](vornNetMsg& m) { put32(m, frameCount, 100); }},
        {"anim short", sectorLight, [](vornNetMsg& m) { --m.length; }},
        {"anim long", sectorLight, [](vornNetMsg& m) { ++m.length; }},
        {"anim light not finite", sectorLight, [&](vornNetMsg& m) { put32(m, 8, NAN_BITS); }},
        {"anim sector past the sectors", sectorLight, [&](vornNetMsg& m) { put32(m, 24, 999); }},
        {"anim thing without its words", sectorLight, [&](vornNetMsg& m) { m.payload[6] |= 0x04; }},
        {"anim two ways of changing", sectorLight, [&](vornNetMsg& m) { m.payload[6] |= 0x10; }},
        {"anim unknown option", sectorLight, [&](vornNetMsg& m) { m.payload[4] |= 0x10; }},
        {"tracks short", tracks, [](vornNetMsg& m) { --m.length; }},
        {"tracks long", tracks, [](vornNetMsg& m) { ++m.length; }},
        {"tracks of a thing without a mixer", tracks, [&](vornNetMsg& m) { put32(m, 0, 1); }},
        {"tracks unknown keyframe", tracks, [&](vornNetMsg& m) { put32(m, 8, 0x7777); }},
        {"tracks unknown flag", tracks, [&](vornNetMsg& m) { m.payload[5] |= 0x10; }},
        {"camera short", camera, [](vornNetMsg& m) { --m.length; }},
        {"camera long", camera, [](vornNetMsg& m) { ++m.length; }},
        {"camera never set up", camera, [&](vornNetMsg& m) { put16(m, 0, 3); }},
        {"camera slot 7", camera, [&](vornNetMsg& m) { put16(m, 0, 7); }},
        {"camera state 3", camera, [&](vornNetMsg& m) { put32(m, 2, 3); }},
        {"camera cycle 2", camera, [&](vornNetMsg& m) { put32(m, 6, 2); }},
        {"camera shake not finite", camera, [&](vornNetMsg& m) { put32(m, 10, NAN_BITS); }},
        {"camera focus no thing", camera, [&](vornNetMsg& m) { put32(m, 42, 0x7FFF); }},
        {"camera fov not finite", camera, [&](vornNetMsg& m) { put32(m, 50, NAN_BITS); }},
        {"camera effect 32", camera, [&](vornNetMsg& m) { put16(m, 126, 32); }},
        {"effects short", effects, [](vornNetMsg& m) { --m.length; }},
        {"effects long", effects, [](vornNetMsg& m) { ++m.length; }},
        {"effects count", effects, [&](vornNetMsg& m) { put16(m, 0, 5); }},
        {"effects stage 2", effects, [](vornNetMsg& m) { m.payload[2] = 2; }},
        {"effects used 2", effects, [&](vornNetMsg& m) { put16(m, 6, 2); }},
        {"effects filter bit", effects, [&](vornNetMsg& m) { put16(m, 8, 0x8); }},
        {"effects tint not finite", effects, [&](vornNetMsg& m) { put32(m, 10, NAN_BITS); }},
        {"global short", global, [](vornNetMsg& m) { --m.length; }},
        {"global long", global, [](vornNetMsg& m) { ++m.length; }},
        {"global master script", global, [&](vornNetMsg& m) { put32(m, 0, 999); }},
        {"global fire start not finite", global, [&](vornNetMsg& m) { put32(m, 8, NAN_BITS); }},
        {"global fire mode 2", global, [&](vornNetMsg& m) { put32(m, 44, 2); }},
        {"global pending bin 200", global, [&](vornNetMsg& m) { put32(m, 48, 200); }},
        {"global weapon bin 200", global, [&](vornNetMsg& m) { put32(m, 56, 200); }},
        {"global music flag 2", global, [&](vornNetMsg& m) { m.payload[m.length - 5] = 2; }},
        {"global hot key pressed 2", global, [&](vornNetMsg& m) { put32(m, 64, 2); }},
        {"global infrared 2", global, [&](vornNetMsg& m) { put32(m, 64 + 80 + 24, 2); }},
    };
    const std::string before = Dump();
    for (const Case& c : cases)
    {
        vornNetMsg m = *c.base;
        c.edit(m);
        EXPECT_EQ(0, vornNetMsg_Dispatch(&m)) << c.what;
        ASSERT_EQ(before, Dump()) << c.what;
    }
    // Each whole message is taken as it was written.
    for (uint16_t id : {15, 17, 21, 24, 30, 31})
        for (vornNetMsg m : byId[id])
            EXPECT_EQ(1, vornNetMsg_Dispatch(&m)) << id;
    EXPECT_EQ(before, Dump());
    ozMain_Shutdown();
}

// A save of the sample level damaged in twenty ways (see saveDamage.h) is refused with a message by
// both of the program's load paths: the load in the running level (asked for, and performed at the end
// of the tick), and the menu's Load through the saved-game state. Nothing else in the user's folder
// changes, no episode stays mounted after the menu's failed load, and the quick save loads after each.
TEST_F(SaveGameProgram, EveryDamagedSaveIsRefusedByBothLoadPathsAndTheQuickSaveLoadsAfter)
{
    PlayIntoTheLevel();
    // The message the play state shows when a level does not load is a menu screen of its own: it is
    // read and closed as a player would.
    static const tWindowGame answerBoxes = {nullptr, nullptr, AnswerDialogs};
    stdWindow_SetGame(&answerBoxes);
    ASSERT_EQ(1, vornSaveGame_Save("quicksave.ozs", 1, 0, u"quick~save"));
    Frame();
    ASSERT_EQ(1, vornSaveGame_LastSaveWritten());
    SaveNow("good.ozs");
    const std::vector<uint8_t> good = ReadFile(SavePath("good.ozs"));
    const std::string damaged = SavePath("damaged.ozs");
    const std::string userFolder = game.Path("user");
    auto tickUntil = [](const std::function<bool()>& state)
    {
        for (int i = 0; i < 600 && !state(); ++i)
            Tick(route::FRAME_MS);
        return state();
    };
    auto running = [] { return ozGameState_GetState() == OZGAMESTATE_PLAY && ozGameState_LevelRunning() && vornMain_IsWorldOpen(); };
    ASSERT_TRUE(tickUntil(running));
    for (const saveDamage::Damage& d : saveDamage::Make(good))
    {
        ASSERT_TRUE(saveDamage::Put(d, damaged)) << d.what;
        const auto files = Snapshot(userFolder, damaged);

        // In the level: the request, or its performing at the end of the engine's tick, refuses it;
        // a refused load ends the level (the game then goes to the menu).
        errors.clear();
        if (vornSaveGame_Load("damaged.ozs", 0, 1))
        {
            Frame();
            EXPECT_EQ(VORNMODE_ENGINE_LEAVE, vornMode_block.engineMode) << d.what;
        }
        EXPECT_NE(std::string::npos, errors.find("the saved game")) << d.what << ": " << errors;
        EXPECT_NE(std::string::npos, errors.find("damaged.ozs")) << d.what << ": " << errors;

        // From the menu's Load, through the saved-game state: the level does not start, the player is
        // told, and no episode stays mounted.
        errors.clear();
        boxes.clear();
        ozGameState_StartSavedGame("sample", "damaged.ozs", "sample.ozl", u"damaged");
        ASSERT_TRUE(tickUntil([] { return !boxes.empty(); })) << d.what;
        EXPECT_NE(std::string::npos, boxes.find("This saved game is damaged, or was made with other game data."))
            << d.what << ": the box names the saved game, not a level: " << boxes;
        EXPECT_EQ(OZGAMESTATE_MAINMENU, ozGameState_RequestedState()) << d.what;
        EXPECT_FALSE(vornMain_IsWorldOpen()) << d.what;
        EXPECT_STREQ("", ozRes_episodeName) << d.what << ": the failed load leaves no episode mounted";
        EXPECT_NE(std::string::npos, errors.find("damaged.ozs")) << d.what << ": " << errors;
        EXPECT_EQ(files, Snapshot(userFolder, damaged)) << d.what;

        // The quick save loads after it.
        errors.clear();
        ozGameState_StartSavedGame("sample", "quicksave.ozs", "sample.ozl", u"quick");
        ASSERT_TRUE(tickUntil(running)) << d.what << ": " << errors << boxes;
        EXPECT_STREQ("sample.ozl", vornWorld_current->fileName) << d.what;
        EXPECT_STREQ("quicksave.ozs", vornPlayer_lastSave) << d.what;
    }
    std::filesystem::remove_all(damaged);
    ozMain_Shutdown();
}

// A save whose records hold ids no handler knows loads, and says so once in the log.
TEST_F(SaveGameProgram, RecordsOfUnknownIdsAreSkippedAndToldOnce)
{
    PlayIntoTheLevel();
    SaveNow("good.ozs");
    std::vector<uint8_t> bytes = ReadFile(SavePath("good.ozs"));
    const std::vector<Record> records = Records(bytes);
    // Two records of an id without a handler, put in before the end record.
    const uint8_t unknown[8 + 2] = {250, 0, 0, 0, 2, 0, 0, 0, 1, 2};
    for (int i = 0; i < 2; ++i)
        bytes.insert(bytes.begin() + static_cast<long>(records.back().at), std::begin(unknown), std::end(unknown));
    WriteFile(SavePath("unknown.ozs"), bytes);
    warnings.clear();
    ozMain_host->printWarning = CaptureWarning;
    ASSERT_EQ(1, vornSaveGame_LoadFile(SavePath("unknown.ozs").c_str())) << errors;
    size_t told = 0;
    for (size_t at = warnings.find("unknown ids"); at != std::string::npos; at = warnings.find("unknown ids", at + 1))
        ++told;
    EXPECT_EQ(1u, told) << warnings;
    EXPECT_NE(std::string::npos, warnings.find("2 record(s)")) << warnings;
    EXPECT_NE(std::string::npos, warnings.find("the first: 250")) << warnings;
    warnings.clear();
    ASSERT_EQ(1, vornSaveGame_LoadFile(SavePath("good.ozs").c_str()));
    EXPECT_EQ("", warnings) << "a save of known records tells nothing";
    ozMain_Shutdown();
}

// A save oztool play writes of either sample level, before, during and after the switched door's move
// and its sound, a shot under way, loads through the menu's Load: the level goes on from where the run
// left the player (within the frame the load's first tick plays).
TEST_F(SaveGameProgram, ASaveWrittenByOztoolPlayLoadsFromTheMenuAndTheLevelGoesOn)
{
    // A load that fails shows its message on a screen of its own: read and closed, so that the failure
    // is reported instead of waiting there.
    static const tWindowGame answerBoxes = {nullptr, nullptr, AnswerDialogs};
    stdWindow_SetGame(&answerBoxes);
    ASSERT_EQ(StartProgram(), 1);
    ozMain_host->printError = CaptureError;
    PastTheIntro();
    const std::string save = SavePath("played.ozs");
    const std::string input = game.Path("walk.txt");
    // To the switch, which starts the door and its sound, a shot fired on the way, and through the door.
    const std::string walk = "200 press -SLIDE\n860 release -SLIDE\n1000 press FIRE1\n1060 release FIRE1\n"
                             "1360 press FORWARD\n5360 release FORWARD\n5360 press ACTIVATE\n5380 release ACTIVATE\n"
                             "6380 press SLIDE\n7040 release SLIDE\n7540 press FORWARD\n9500 release FORWARD\n";
    WriteFile(input, std::vector<uint8_t>(walk.begin(), walk.end()));
    const std::string out = game.Path("play.txt");
    for (const char* level : {"sample.ozl", "vaults.ozl"})
    for (const char* seconds : {"1.5", "3", "5.5", "6.3", "12"})
    {
        const std::string command = std::string(OZTOOL_PATH) + " play '" + game.Path() + "' " + level + " --input '" + input +
                                    "' --seconds " + seconds + " --every 500 --save '" + save + "' > '" + out + "' 2>&1";
        ASSERT_EQ(0, std::system(command.c_str())) << command;
        const std::vector<uint8_t> printed = ReadFile(out);
        const std::string text(printed.begin(), printed.end());
        // The run's last status line holds where it left the player.
        const size_t at = text.rfind("pos=(");
        ASSERT_NE(std::string::npos, at) << text;
        tsVector3 left{};
        ASSERT_EQ(3, std::sscanf(text.c_str() + at, "pos=(%f/%f/%f)", &left.x, &left.y, &left.z)) << text;

        errors.clear();
        boxes.clear();
        ozGameState_StartSavedGame("sample", "played.ozs", level, u"played");
        bool running = false;
        for (int i = 0; i < 600 && !running; ++i)
        {
            Tick(route::FRAME_MS);
            running = ozGameState_GetState() == OZGAMESTATE_PLAY && ozGameState_LevelRunning() && vornMain_IsWorldOpen();
        }
        ASSERT_TRUE(running) << seconds << ": " << errors << boxes;
        EXPECT_EQ("", errors) << seconds;
        EXPECT_STREQ("played.ozs", vornPlayer_lastSave);
        const vornThing* player = vornWorld_current->localPlayer;
        ASSERT_NE(nullptr, player);
        EXPECT_NEAR(left.x, player->position.x, 0.05f) << seconds;
        EXPECT_NEAR(left.y, player->position.y, 0.05f) << seconds;
        for (int i = 0; i < 20; ++i)
            Frame();
        EXPECT_TRUE(vornMain_IsWorldOpen()) << seconds;
    }
    std::filesystem::remove(input);
    std::filesystem::remove(out);
    ozMain_Shutdown();
}
