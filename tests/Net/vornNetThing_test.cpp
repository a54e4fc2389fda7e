// What a thing does while it lives, between two copies of one level: shots, deaths, models, keyframes,
// submodes, path commands, sound-class modes and item pick-ups written in world A through the loopback
// pair and applied to a fresh world B; golden bytes pin the layouts; damaged and forged messages leave
// world B exactly as it was.

#include "Engine/engineKit.h"
#include "support/levelKit.h"
#include "support/neckKit.h"
#include "support/netKit.h"

#include "vornNetLoop.h"
#include "vornNetMsg.h"
#include "vornNetThing.h"
#include "vornPhysics.h"

#include "vornCogBridge.h"
#include "vornItem.h"
#include "vornMultiplayer.h"
#include "vornPlayer.h"
#include "vornPlayerAction.h"
#include "vornSoundMixer.h"
#include "vornWeapon.h"

#include "vornMode.h"
#include "vornPuppet.h"
#include "vornSound.h"
#include "vornSoundClass.h"
#include "vornTemplate.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsKeyframe.h"
#include "tsMatrix.h"
#include "tsPuppet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using netKit::Sent;
using netKit::Hex;
constexpr int SUBMODE = 9;
constexpr int SOUND_MODE = 7;
constexpr int32_t HOST = 100;   // the loop's side 0
constexpr int32_t CLIENT = 200; // side 1
// The run-time ids both copies give their things.
constexpr uint32_t ACTOR = 0x10001, LIFT = 0x10002, ITEM = 0x10003, SHOT = 0x10004;

// The sound-class modes the world plays, with the variant each picked.
std::vector<std::string> heard;
vornSoundChannel channel{};
vornSound sounds[3]{};

vornSoundChannel* PlayOnThing(vornSound* sound, vornThing* thing, float, float, float, uint32_t)
{
    heard.push_back(std::to_string(thing->index) + ":" + std::to_string(sound - sounds));
    channel = vornSoundChannel{};
    channel.handle = 0x42;
    return &channel;
}
} // namespace

class NetThingTest : public EngineTest
{
protected:
    NetThingTest()
    {
        StartEngine();
        netKit::OpenLoop(HOST, CLIENT);
        savedPlayer = *vornSoundClass_GetPlayer();
        vornSoundClassPlayer player = savedPlayer;
        player.playOnThing = PlayOnThing;
        vornSoundClass_SetPlayer(&player);
        savedNet = *vornNetMsg_GetHooks();
        heard.clear();
        for (int i = 0; i < 3; ++i)
        {
            variants[i].sound = &sounds[i];
            variants[i].volume = 1.0f;
            variants[i].next = i < 2 ? &variants[i + 1] : nullptr;
        }
        variants[0].variantCount = 3;
        for (vornSoundVariant*& mode : soundClass.modes)
            mode = &variants[0];
        for (int i = 0; i < KEYFRAMES; ++i)
            std::snprintf(keyframes[i].name, sizeof keyframes[i].name, "key%d.key", i);
        animClass.modes[0][SUBMODE].keyframe = &keyframes[2];
        animClass.modes[0][VORNPLAYERACTION_PUPPET_ACTIVATE].keyframe = &keyframes[1];
    }
    ~NetThingTest() override
    {
        DropWorld();
        vornMode_block.submodeFlags &= ~VORNMODE_SUBMODE_MULTIPLAYER;
        vornMultiplayer_host = 0;
        vornNetMsg_SetHooks(&savedNet);
        vornSoundClass_SetPlayer(&savedPlayer);
        netKit::CloseLoop();
        vornPlayer_slots[PLAYER_SLOT].thing = nullptr;
    }

    // Two rooms; an actor with a track mixer, an anim class and a sound class; a lift with three
    // frames; an item; shots come from template 1.
    void NewWorld()
    {
        DropWorld();
        levelKit::Level level;
        level.rooms = levelKit::Row(2);
        world = level.Build();
        levelKit::MakeCurrent(world);
        world->keyframes = keyframes;
        world->keyframeCount = world->keyframeCapacity = KEYFRAMES;
        vornThing_SetNetSerial(1);
        vornThing_SetSignatureSerial(1);
        world->templates = static_cast<vornThing*>(vornWorld_AllocArray(TEMPLATE_COUNT, sizeof(vornThing)));
        world->templateCount = world->templateCapacity = TEMPLATE_COUNT;
        vornThing* t = world->templates;
        for (uint32_t i = 0; i < TEMPLATE_COUNT; ++i)
            vornThing_Clear(&t[i]);
        t[1] = levelKit::Template(VORNTHING_WEAPON, 0.05f);
        t[2] = levelKit::Player();
        t[2].type = VORNTHING_ACTOR;
        t[3] = levelKit::Template(VORNTHING_COG, 0.1f);
        t[3].moveType = VORNTHING_MOVE_PATH;
        t[4] = levelKit::Template(VORNTHING_ITEM, 0.1f);
        t[4].moveType = VORNTHING_MOVE_NONE;
        tsMatrix34 identity;
        tsMatrix_Identity34(&identity);
        const tsVector3 standing{2, 1, 0.5f};
        actor = vornThing_CreateFromTemplate(&t[2], &standing, &identity, &world->sectors[0], nullptr);
        ASSERT_NE(nullptr, actor);
        ASSERT_NE(nullptr, tsPuppet_New(&actor->render));
        actor->animClass = &animClass;
        vornPuppet_NewState(actor);
        actor->soundClass = &soundClass;
        const tsVector3 lift{5, 1, 0.25f};
        mover = vornThing_CreateFromTemplate(&t[3], &lift, &identity, &world->sectors[1], nullptr);
        ASSERT_NE(nullptr, mover);
        vornThingPath& path = mover->path;
        path.frames = static_cast<vornPathFrame*>(stdCore_host->alloc(3 * sizeof(vornPathFrame)));
        path.frameCount = path.frameCapacity = 3;
        for (int i = 0; i < 3; ++i)
            path.frames[i] = {{5, 1, 0.25f + static_cast<float>(i)}, {0, 0, 0}};
        const tsVector3 corner{0.5f, 0.5f, 0.1f};
        item = vornThing_CreateFromTemplate(&t[4], &corner, &identity, &world->sectors[0], nullptr);
        ASSERT_NE(nullptr, item);
    }

    void DropWorld()
    {
        if (!world) return;
        world->keyframes = nullptr;
        world->keyframeCount = world->keyframeCapacity = 0;
        vornWorld_Delete(world);
        if (vornWorld_current == world) vornWorld_current = nullptr;
        world = nullptr;
    }

    // What these messages change, as text.
    std::string Dump() const
    {
        std::string out;
        char line[512];
        for (int32_t i = 0; i <= world->highestThing; ++i)
        {
            const vornThing* t = vornThing_GetByIndex(i);
            if (!t) continue;
            std::snprintf(line, sizeof line, "thing %d: id %x type %u flags %x sector %d (%g %g %g) health %g\n", i,
                          t->netId, t->type, t->flags, t->sector ? static_cast<int>(t->sector->index) : -1,
                          t->position.x, t->position.y, t->position.z, t->actor.health);
            out += line;
            if (const tsPuppet* mixer = t->render.puppet)
                for (const tsPuppetTrack& track : mixer->tracks)
                {
                    std::snprintf(line, sizeof line, "  track %x %td %x %d %d\n", track.flags,
                                  track.keyframe ? track.keyframe - keyframes : -1, track.callerWord, track.lowPriority,
                                  track.highPriority);
                    out += line;
                }
            if (t->moveType == VORNTHING_MOVE_PATH)
            {
                const vornThingPath& p = t->path;
                std::snprintf(line, sizeof line, "  path %x goal %d next %d speed %g command %u %d %u\n", p.flags,
                              p.goalFrame, p.nextFrame, p.speed, p.commandApplied, p.commandSender, p.commandCounter);
                out += line;
            }
        }
        for (const std::string& h : heard)
            out += "heard " + h + "\n";
        return out;
    }

    // A multiplayer game in which the transport's ids map to slots: the host's 100 to 0, 200 to the
    // player slot, 300 to slot 5.
    void Multiplayer(bool host)
    {
        vornMode_block.submodeFlags |= VORNMODE_SUBMODE_MULTIPLAYER;
        vornMultiplayer_host = host ? 1 : 0;
        vornNetMsgHooks hooks = savedNet;
        hooks.playerOfNetId = [](int32_t id) { return id == HOST ? 0 : id == CLIENT ? PLAYER_SLOT : id == 300 ? 5 : -1; };
        hooks.netIdOfSlot = [](int slot) { return slot == 0 ? HOST : 0; };
        vornNetMsg_SetHooks(&hooks);
    }

    // World A's things at work, each through its sender.
    void Act()
    {
        const tsVector3 direction{0, 1, 0}, from{2, 1.25f, 0.75f};
        vornThing* shot = vornWeapon_CreateProjectile(actor, &world->templates[1], &direction, &from, nullptr, -1, 1.0f,
                                                      0, 0.0f);
        ASSERT_NE(nullptr, shot);
        vornNetThing_SendFire(actor, &world->templates[1], &direction, &from, nullptr, -1, 2.0f, 0x8, 0.25f, shot);
        const int track = vornPuppet_PlayKeyframe(actor->render.puppet, &keyframes[1], 3, 5, 0x10, nullptr);
        ASSERT_GE(track, 0);
        vornNetThing_SendKeyframe(actor, &keyframes[1], 3, 0x10, actor->render.puppet->tracks[track].callerWord,
                                  VORNNETMSG_TO_ALL, VORNNETMSG_ALL_CHANNELS);
        vornNetThing_SendSubmode(actor, SUBMODE, 0x50003, VORNNETMSG_TO_ALL, VORNNETMSG_ALL_CHANNELS);
        vornNetThing_SendStopKeyframe(actor, actor->render.puppet->tracks[track].callerWord, 0.0f, VORNNETMSG_TO_ALL,
                                      VORNNETMSG_ALL_CHANNELS);
        vornNetThing_SendSoundMode(actor, SOUND_MODE, 77, 1.0f);
        vornNetThing_SendSoundMode(actor, SOUND_MODE, 78, -1.0f);
        vornThing_SetPosition(mover, {5, 1.5f, 0.25f});
        vornNetThing_SendPathMove(mover, 2, 0.5f, VORNNETTHING_PATH_MOVE, VORNNETMSG_TO_ALL, VORNNETMSG_ALL_CHANNELS);
        vornNetThing_SendDeath(actor, mover, VORNNETTHING_DEATH_KILLED, VORNNETMSG_TO_ALL, VORNNETMSG_ALL_CHANNELS);
    }

    vornWorld* world = nullptr;
    vornThing* actor = nullptr;
    vornThing* mover = nullptr;
    vornThing* item = nullptr;
    static constexpr int KEYFRAMES = 3;
    tsKeyframe keyframes[KEYFRAMES]{};
    vornAnimClass animClass{};
    vornSoundClass soundClass{};
    vornSoundVariant variants[3]{};
    vornSoundClassPlayer savedPlayer{};
    vornNetMsgHooks savedNet{};
    static constexpr uint32_t TEMPLATE_COUNT = 5;
    static constexpr int PLAYER_SLOT = 3;
};

TEST_F(NetThingTest, WhatAThingDoesInWorldAHappensInWorldB)
{
    NewWorld();
    vornTime_frameCounter = 1234;
    Act();
    std::vector<vornNetMsg> sent = Sent();
    ASSERT_EQ(8u, sent.size());
    heard.clear();

    NewWorld();
    std::vector<std::string> after;
    std::vector<uint32_t> handles;
    for (vornNetMsg m : sent)
    {
        EXPECT_EQ(1, vornNetMsg_Dispatch(&m)) << m.id;
        after.push_back(Dump());
        handles.push_back(channel.handle);
    }
    // The shot: a copy of template 1 with the sent id, driven from over there, its damage scaled.
    vornThing* shot = vornThing_GetById(SHOT);
    ASSERT_NE(nullptr, shot);
    EXPECT_EQ(VORNTHING_WEAPON, shot->type);
    EXPECT_TRUE(shot->flags & VORNTHING_REMOTE);
    // The keyframe plays at priorities 3 and 5 and keeps the sender's handle, by which the stop finds it.
    EXPECT_NE(std::string::npos, after[1].find("track 3 1 10001 3 5")) << after[1];
    EXPECT_NE(std::string::npos, after[2].find(" 2 50003 ")) << after[2];
    EXPECT_EQ(std::string::npos, after[3].find(" 1 10001 ")) << after[3];
    // The sound modes: the whole fraction picks the second of three variants; the channel takes the handle.
    EXPECT_NE(std::string::npos, after[4].find("heard 0:1")) << after[4];
    EXPECT_EQ(77u, handles[4]);
    EXPECT_EQ(78u, handles[5]);
    // The lift is put where the sender had it and goes through its frames toward frame 2.
    EXPECT_FLOAT_EQ(1.5f, mover->position.y);
    EXPECT_EQ(2, mover->path.goalFrame);
    EXPECT_EQ(1234u, mover->path.commandCounter);
    // The actor dies.
    EXPECT_EQ(0.0f, actor->actor.health);
}

// A thing its owner sends at rest stands on the receiver exactly where the owner has it (the physics
// correction's pull on the last millimetres would lose to static friction), upright as it stands there:
// the angles on the wire are exact, not the table arc cosine's, which reads an upright thing as tilted
// by a degree. A thing still moving is pulled toward the place instead of being put there.
TEST_F(NetThingTest, AThingSentAtRestStandsWhereItsOwnerHasIt)
{
    for (const bool moving : {false, true})
    {
        NewWorld();
        const tsVector3 angles{0.0f, -26.55f, 0.0f};
        tsMatrix34 turned;
        tsMatrix_BuildRotate34(&turned, &angles);
        vornThing_SetPosOrient(actor, nullptr, &turned);
        vornThing_SetPosition(actor, {2.003f, 1.002f, 0.5f});
        actor->physics.velocity = moving ? tsVector3{0.5f, 0.0f, 0.0f} : tsVector3{};
        ASSERT_EQ(1, vornNetThing_SendPosition(actor, VORNNETMSG_TO_ALL, 0));
        const tsMatrix34 owner = actor->orientation;
        std::vector<vornNetMsg> sent = Sent();
        ASSERT_EQ(1u, sent.size());

        NewWorld();
        ASSERT_EQ(1, vornNetMsg_Dispatch(&sent[0]));
        if (moving)
            EXPECT_EQ(2.0f, actor->position.x) << "pulled by its velocity, not put";
        else
        {
            EXPECT_EQ(2.003f, actor->position.x);
            EXPECT_EQ(1.002f, actor->position.y);
        }
        // The owner's matrix comes from the sine table, a ten-thousandth off unit length; the copy's is exact.
        EXPECT_NEAR(owner.forward.x, actor->orientation.forward.x, 1e-3f);
        EXPECT_NEAR(owner.forward.y, actor->orientation.forward.y, 1e-3f);
        EXPECT_NEAR(owner.forward.z, actor->orientation.forward.z, 1e-5f);
        EXPECT_NEAR(owner.right.z, actor->orientation.right.z, 1e-5f);
    }
}

// A player's head pitch reaches the copy through the actor's head setter, which bends the neck too.
TEST_F(NetThingTest, APlayersHeadPitchBendsTheCopysNeck)
{
    NewWorld();
    actor->type = VORNTHING_PLAYER;
    actor->actor.headAngles = {30.0f, 0.0f, 0.0f};
    ASSERT_EQ(1, vornNetThing_SendPosition(actor, VORNNETMSG_TO_ALL, 0));
    std::vector<vornNetMsg> sent = Sent();
    ASSERT_EQ(1u, sent.size());
    NewWorld();
    actor->type = VORNTHING_PLAYER;
    NeckKit neck(actor);
    ASSERT_EQ(1, vornNetMsg_Dispatch(&sent[0]));
    EXPECT_FLOAT_EQ(30.0f, actor->actor.headAngles.x);
    EXPECT_FLOAT_EQ(15.0f, neck[NeckKit::NECK].x);
    actor->type = VORNTHING_ACTOR;
}

// A copy that stands where its owner reports it at rest, but on a floor of the sector it came from (the
// join's transfer put it there before its first report), is put on the floor of the sector it is in.
TEST_F(NetThingTest, AThingAtRestOnAFloorOfAnotherSectorIsPutOnTheFloorWhereItStands)
{
    const tsVector3 there{6.0f, 1.0f, 0.5f};
    NewWorld();
    vornThing_SetPosition(actor, there);
    vornThing_MoveToSector(actor, &world->sectors[1], 0);
    vornPhysics_AttachToFloor(actor, 1);
    ASSERT_TRUE(actor->attachFlags & VORNTHING_ON_SURFACE);
    actor->physics.velocity = {};
    ASSERT_EQ(1, vornNetThing_SendPosition(actor, VORNNETMSG_TO_ALL, 0));
    std::vector<vornNetMsg> sent = Sent();
    ASSERT_EQ(1u, sent.size());

    NewWorld();
    vornPhysics_AttachToFloor(actor, 1);
    ASSERT_TRUE(actor->attachFlags & VORNTHING_ON_SURFACE);
    ASSERT_EQ(&world->sectors[0], static_cast<const vornSurface*>(actor->attachedTo)->sector);
    vornThing_SetPosition(actor, there);
    vornThing_MoveToSector(actor, &world->sectors[1], 0);
    ASSERT_EQ(1, vornNetMsg_Dispatch(&sent[0]));
    ASSERT_TRUE(actor->attachFlags & VORNTHING_ON_SURFACE);
    EXPECT_EQ(&world->sectors[1], static_cast<const vornSurface*>(actor->attachedTo)->sector);
    EXPECT_EQ(there.x, actor->position.x);
}

// The exact reading of a turned matrix gives back the angles it was built from, pitch and roll
// included, within the sine table's own error.
TEST(NetThingAngles, ReadBackTheAnglesAMatrixWasBuiltFrom)
{
    const tsVector3 cases[] = {{0, 0, 0}, {0, -45, 0}, {10, 120, -5}, {-30, -170, 60}, {75, 30, 170}};
    for (const tsVector3& a : cases)
    {
        tsMatrix34 m;
        tsMatrix_BuildRotate34(&m, &a);
        tsVector3 back;
        vornNetThing_Angles(&m, &back);
        EXPECT_NEAR(a.x, back.x, 0.05f) << a.y;
        EXPECT_NEAR(a.y, back.y, 0.05f) << a.y;
        EXPECT_NEAR(a.z, back.z, 0.05f) << a.y;
    }
}

TEST_F(NetThingTest, TheMessagesKeepTheirBytes)
{
    NewWorld();
    vornTime_frameCounter = 1234;
    Act();
    vornNetThing_SendModel(actor, VORNNETMSG_TO_ALL); // not a model thing: nothing
    std::vector<std::string> seen;
    for (const vornNetMsg& m : Sent())
        seen.push_back(std::to_string(m.id) + ":" + Hex(m));
    // Our own output, regenerated only on purpose.
    const std::vector<std::string> golden = {
        // Actor 0x10001 fires template 1 with damage scaled by 2 (flag 0x8), no sound or submode, from
        // (2, 1.25, 0.75) along y, 0.25 s behind; the shot is 0x10004.
        "4:0100010008000100ffffffff000000400000a03f0000403f000000000000803f00000000000000400000803e04000100",
        // Keyframe 1 at priority 3, flags 0x10, handle 0x10001 (track 0 of slot 0); submode 9 on handle 0x50003.
        "9:010001000100000003001000000001000100",
        "19:01000100030005000900",
        "27:010001000100010000000000",
        // Sound-class mode 7, handle 77, variant at fraction 1; handle 78, a random variant.
        "37:010001004d0000000000803f0700",
        "37:010001004e000000000080bf0700",
        // The lift through its frames to frame 2 at 0.5, at (5, 1.5, 0.25) in room 1, frame counter 1234.
        "20:0100000002000100d204000001000000a0400000c03f0000803e00000000000000000000000002000000003f",
        // The actor killed by the lift.
        "5:010001000200010000",
    };
    EXPECT_EQ(golden, seen);
}

TEST_F(NetThingTest, DamagedMessagesChangeNothing)
{
    NewWorld();
    Act();
    std::vector<vornNetMsg> sent = Sent();
    vornNetThing_SendPathMove(mover, 1, 1.0f, VORNNETTHING_PATH_SKIP, VORNNETMSG_TO_ALL, VORNNETMSG_ALL_CHANNELS);
    for (const vornNetMsg& m : Sent())
        sent.push_back(m);
    NewWorld();
    const std::string before = Dump();
    auto find = [&](uint16_t id) {
        for (const vornNetMsg& m : sent)
            if (m.id == id) return m;
        ADD_FAILURE() << id;
        return vornNetMsg{};
    };
    auto put16 = [](vornNetMsg& m, uint32_t at, uint32_t v) {
        m.payload[at] = static_cast<uint8_t>(v);
        m.payload[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [](vornNetMsg& m, uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m.payload[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    const struct Case
    {
        const char* what;
        uint16_t id;
        std::function<void(vornNetMsg&)> edit;
    } cases[] = {
        {"fire short", 4, [](vornNetMsg& m) { --m.length; }},
        {"fire long", 4, [](vornNetMsg& m) { ++m.length; }},
        {"fire unknown firer", 4, [&](vornNetMsg& m) { put32(m, 0, 77); }},
        {"fire template", 4, [&](vornNetMsg& m) { put16(m, 6, TEMPLATE_COUNT); }},
        {"fire negative template", 4, [&](vornNetMsg& m) { put16(m, 6, 0xFFFE); }},
        {"fire sound", 4, [&](vornNetMsg& m) { put16(m, 8, 0x7FFF); }},
        {"fire submode 43", 4, [&](vornNetMsg& m) { put16(m, 10, 43); }},
        {"fire submode -2", 4, [&](vornNetMsg& m) { put16(m, 10, 0xFFFE); }},
        {"fire negative flags", 4, [&](vornNetMsg& m) { put16(m, 4, 0x8000); }},
        {"fire position not finite", 4, [&](vornNetMsg& m) { put32(m, 12, 0x7FC00000); }},
        {"fire direction not finite", 4, [&](vornNetMsg& m) { put32(m, 28, 0x7F800000); }},
        {"fire scale not finite", 4, [&](vornNetMsg& m) { put32(m, 36, 0x7FC00000); }},
        {"fire negative catch-up", 4, [&](vornNetMsg& m) { put32(m, 40, 0xBF800000); }},
        {"fire catch-up of an hour", 4, [&](vornNetMsg& m) { put32(m, 40, 0x45610000); }},
        {"fire with a world-file id", 4, [&](vornNetMsg& m) { put32(m, 44, 3); }},
        {"fire with an id in use", 4, [&](vornNetMsg& m) { put32(m, 44, 0x10001); }},
        {"death short", 5, [](vornNetMsg& m) { --m.length; }},
        {"death long", 5, [](vornNetMsg& m) { ++m.length; }},
        {"death unknown thing", 5, [&](vornNetMsg& m) { put32(m, 0, 77); }},
        {"death of a lift", 5, [&](vornNetMsg& m) { put32(m, 0, LIFT); }},
        {"death of an item", 5, [&](vornNetMsg& m) { put32(m, 0, ITEM); }},
        {"death code 2", 5, [](vornNetMsg& m) { m.payload[8] = 2; }},
        {"keyframe short", 9, [](vornNetMsg& m) { --m.length; }},
        {"keyframe long", 9, [](vornNetMsg& m) { ++m.length; }},
        {"keyframe unknown thing", 9, [&](vornNetMsg& m) { put32(m, 0, 77); }},
        {"keyframe of a thing without a mixer", 9, [&](vornNetMsg& m) { put32(m, 0, LIFT); }},
        {"keyframe index", 9, [&](vornNetMsg& m) { put32(m, 4, KEYFRAMES); }},
        {"keyframe negative index", 9, [&](vornNetMsg& m) { put32(m, 4, 0xFFFFFFFF); }},
        {"keyframe static index", 9, [&](vornNetMsg& m) { put32(m, 4, 0x8000); }},
        {"keyframe negative flags", 9, [&](vornNetMsg& m) { put32(m, 10, 0x80000000); }},
        {"submode short", 19, [](vornNetMsg& m) { --m.length; }},
        {"submode long", 19, [](vornNetMsg& m) { ++m.length; }},
        {"submode unknown thing", 19, [&](vornNetMsg& m) { put32(m, 0, 77); }},
        {"submode 43", 19, [&](vornNetMsg& m) { put16(m, 8, 43); }},
        {"submode negative", 19, [&](vornNetMsg& m) { put16(m, 8, 0xFFFF); }},
        {"submode without a keyframe", 19, [&](vornNetMsg& m) { put16(m, 8, 1); }},
        {"stop short", 27, [](vornNetMsg& m) { --m.length; }},
        {"stop long", 27, [](vornNetMsg& m) { ++m.length; }},
        {"stop unknown thing", 27, [&](vornNetMsg& m) { put32(m, 0, 77); }},
        {"stop negative fade", 27, [&](vornNetMsg& m) { put32(m, 8, 0xBF800000); }},
        {"stop fade not finite", 27, [&](vornNetMsg& m) { put32(m, 8, 0x7F800000); }},
        {"sound mode short", 37, [](vornNetMsg& m) { --m.length; }},
        {"sound mode long", 37, [](vornNetMsg& m) { ++m.length; }},
        {"sound mode unknown thing", 37, [&](vornNetMsg& m) { put32(m, 0, 77); }},
        {"sound mode of a thing without a class", 37, [&](vornNetMsg& m) { put32(m, 0, LIFT); }},
        {"sound mode 0", 37, [&](vornNetMsg& m) { put16(m, 12, 0); }},
        {"sound mode 96", 37, [&](vornNetMsg& m) { put16(m, 12, 96); }},
        {"sound mode fraction above 1", 37, [&](vornNetMsg& m) { put32(m, 8, 0x3FC00000); }},
        {"sound mode fraction not a number", 37, [&](vornNetMsg& m) { put32(m, 8, 0x7FC00000); }},
        {"path short", 20, [](vornNetMsg& m) { --m.length; }},
        {"path long", 20, [](vornNetMsg& m) { ++m.length; }},
        {"path command 3", 20, [&](vornNetMsg& m) { put32(m, 0, 3); }},
        {"path negative command", 20, [&](vornNetMsg& m) { put32(m, 0, 0xFFFFFFFF); }},
        {"path unknown thing", 20, [&](vornNetMsg& m) { put32(m, 4, 77); }},
        {"path of a thing that is not a path thing", 20, [&](vornNetMsg& m) { put32(m, 4, ACTOR); }},
        {"path sector", 20, [&](vornNetMsg& m) { put16(m, 12, 2); }},
        {"path position not finite", 20, [&](vornNetMsg& m) { put32(m, 14, 0x7FC00000); }},
        {"path angles not finite", 20, [&](vornNetMsg& m) { put32(m, 26, 0x7F800000); }},
        {"path frame 3", 20, [&](vornNetMsg& m) { put16(m, 38, 3); }},
        {"path negative frame", 20, [&](vornNetMsg& m) { put16(m, 38, 0xFFFF); }},
        {"path speed not finite", 20, [&](vornNetMsg& m) { put32(m, 40, 0x7FC00000); }},
    };
    for (const Case& c : cases)
    {
        vornNetMsg m = find(c.id);
        c.edit(m);
        EXPECT_EQ(0, vornNetMsg_Dispatch(&m)) << c.what;
        ASSERT_EQ(before, Dump()) << c.what;
    }
    // Models travel by a name that must end inside its field and lie within the model folders.
    const struct
    {
        const char* what;
        std::function<void(vornNetMsg&)> edit;
    } models[] = {
        {"model short", [](vornNetMsg& m) { --m.length; }},
        {"model long", [](vornNetMsg& m) { ++m.length; }},
        {"model unterminated", [](vornNetMsg& m) { std::memset(m.payload + 4, 'a', 32); }},
        {"model empty", [](vornNetMsg& m) { m.payload[4] = 0; }},
        {"model outside the folders", [](vornNetMsg& m) { std::memcpy(m.payload + 4, "../../x.3do", 12); }},
        {"model of a thing that shows no model", [&](vornNetMsg& m) { put32(m, 0, ITEM); }},
    };
    actor->render.kind = TS_THING_MODEL;
    const std::string modelBefore = Dump();
    for (const auto& c : models)
    {
        vornNetMsg m{};
        tByteWriter w = vornNetMsg_Begin(&m, VORNNETTHING_MSG_MODEL);
        stdBytes_WriteI32(&w, ACTOR);
        stdBytes_WriteText(&w, "box.3do", 32);
        ASSERT_EQ(1, vornNetMsg_End(&m, &w));
        c.edit(m);
        EXPECT_EQ(0, vornNetMsg_Dispatch(&m)) << c.what;
        EXPECT_EQ(nullptr, actor->render.model) << c.what;
        ASSERT_EQ(modelBefore, Dump()) << c.what;
    }
    actor->render.kind = TS_THING_NONE;
}

// In a multiplayer game a player's thing answers only to its own machine and to the host, and a death
// of any other thing comes from the host alone: the transport names the sender, never the payload.
TEST_F(NetThingTest, APlayersThingAnswersToItsOwnMachineAndTheHost)
{
    NewWorld();
    Act();
    const std::vector<vornNetMsg> sent = Sent();
    NewWorld();
    actor->actor.player = &vornPlayer_slots[PLAYER_SLOT];
    vornPlayer_slots[PLAYER_SLOT].thing = actor;
    Multiplayer(true);
    const std::string before = Dump();
    for (vornNetMsg m : sent)
    {
        if (m.id == VORNNETTHING_MSG_PATH_MOVE) continue; // the lift is every machine's to move
        m.sender = 300; // another player's machine
        EXPECT_EQ(0, vornNetMsg_Dispatch(&m)) << m.id;
        m.sender = 999; // no player at all
        EXPECT_EQ(0, vornNetMsg_Dispatch(&m)) << m.id;
    }
    EXPECT_EQ(before, Dump());
    for (vornNetMsg m : sent)
    {
        m.sender = CLIENT; // the machine that drives the actor
        EXPECT_EQ(1, vornNetMsg_Dispatch(&m)) << m.id;
    }
    EXPECT_EQ(0.0f, actor->actor.health);

    // A lift's death is the host's alone to tell; an actor of no player's likewise.
    NewWorld();
    Multiplayer(false);
    vornNetMsg death = sent.back();
    ASSERT_EQ(VORNNETTHING_MSG_DEATH, death.id);
    death.sender = CLIENT;
    EXPECT_EQ(0, vornNetMsg_Dispatch(&death));
    EXPECT_EQ(100.0f, actor->actor.health);
    death.sender = HOST;
    EXPECT_EQ(1, vornNetMsg_Dispatch(&death));
    EXPECT_EQ(0.0f, actor->actor.health);
}

// Message 11 about a player that is dead here and alive in the message restarts it: its death's
// track stops at once. Any other thing takes the flags as they come and nothing more.
TEST_F(NetThingTest, AStateOfLifeRestartsAPlayerThatDiedHereAndNothingElse)
{
    for (const uint32_t type : {VORNTHING_PLAYER, VORNTHING_ACTOR})
    {
        NewWorld();
        Multiplayer(false);
        actor->type = type;
        actor->flags |= VORNTHING_REMOTE;
        ASSERT_EQ(1, vornNetThing_SendState(actor, VORNNETMSG_TO_ALL, VORNNETMSG_ALL_CHANNELS));
        std::vector<vornNetMsg> sent = Sent();
        ASSERT_EQ(1u, sent.size());
        // Here it died: dead, its death playing on the puppet.
        actor->flags |= VORNTHING_DEAD;
        const int track = vornPuppet_PlayKeyframe(actor->render.puppet, &keyframes[0], 1, 1, 0, nullptr);
        ASSERT_GE(track, 0);
        actor->puppet->spareTrack = track;
        sent[0].sender = HOST;
        EXPECT_EQ(1, vornNetMsg_Dispatch(&sent[0])) << type;
        EXPECT_FALSE(actor->flags & VORNTHING_DEAD) << type;
        EXPECT_EQ(type, actor->type);
        const bool restarted = type == VORNTHING_PLAYER;
        EXPECT_EQ(restarted ? -1 : track, actor->puppet->spareTrack) << type;
        EXPECT_EQ(restarted ? nullptr : &keyframes[0], actor->render.puppet->tracks[track].keyframe) << type;
    }
}

TEST_F(NetThingTest, AnOlderPathCommandOfTheSameMachineIsDropped)
{
    NewWorld();
    vornTime_frameCounter = 50;
    vornNetThing_SendPathMove(mover, 2, 1.0f, VORNNETTHING_PATH_MOVE, VORNNETMSG_TO_ALL, VORNNETMSG_ALL_CHANNELS);
    vornTime_frameCounter = 40;
    vornNetThing_SendPathMove(mover, 1, 1.0f, VORNNETTHING_PATH_SKIP, VORNNETMSG_TO_ALL, VORNNETMSG_ALL_CHANNELS);
    std::vector<vornNetMsg> sent = Sent();
    ASSERT_EQ(2u, sent.size());
    NewWorld();
    EXPECT_EQ(1, vornNetMsg_Dispatch(&sent[0]));
    EXPECT_EQ(2, mover->path.goalFrame);
    // The older one arrives late: taken as read, not applied.
    EXPECT_EQ(1, vornNetMsg_Dispatch(&sent[1]));
    EXPECT_EQ(2, mover->path.goalFrame);
    EXPECT_EQ(50u, mover->path.commandCounter);
    // Another machine counts its own frames: its command is not measured against the first machine's.
    sent[1].sender = 300;
    EXPECT_EQ(1, vornNetMsg_Dispatch(&sent[1]));
    EXPECT_EQ(1, mover->path.goalFrame);
    EXPECT_EQ(40u, mover->path.commandCounter);
}

// The script verbs number their path moves by kind; the wire by the receiver's routine, so a move
// through every frame on one machine is one on every machine.
TEST_F(NetThingTest, AScriptsPathMoveKeepsItsKindOnTheWire)
{
    NewWorld();
    const vornCogBridgeHooks* bridge = vornCogBridge_GetHooks();
    ASSERT_EQ(vornNetThing_SendFromScript, bridge->send);
    ASSERT_NE(nullptr, bridge->syncMode);
    EXPECT_EQ(1, bridge->syncMode());
    vornCogNetMessage m{};
    m.id = VORNCOG_NET_PATHMOVE;
    m.thing = mover;
    m.reliable = 1;
    m.flexes[0] = 1.0f;
    m.ints[1] = 2;
    for (int32_t command : {0, 1, 2, 3})
    {
        m.ints[0] = command;
        bridge->send(&m);
    }
    std::vector<int32_t> wire;
    for (const vornNetMsg& sent : Sent())
        wire.push_back(static_cast<int32_t>(sent.payload[0]));
    EXPECT_EQ((std::vector<int32_t>{VORNNETTHING_PATH_MOVE, VORNNETTHING_PATH_SKIP, VORNNETTHING_PATH_STOP}), wire);
}

TEST_F(NetThingTest, OnlyTheHostDecidesThatAnItemIsTaken)
{
    NewWorld();
    item->item.typeFlags = 0;
    // A client asks the host and changes nothing itself.
    Multiplayer(false);
    vornItem_Taken(item, actor, 0);
    ASSERT_EQ(1u, vornNetLoop_Queue(1)->size());
    EXPECT_EQ(HOST, vornNetLoop_Queue(1)->front().target);
    std::vector<vornNetMsg> sent = Sent();
    EXPECT_EQ(VORNNETTHING_MSG_TAKE_REQUEST, sent[0].id);
    EXPECT_EQ("0300010001000100", Hex(sent[0]));
    EXPECT_FALSE(item->flags & VORNTHING_REMOVE);
    vornNetMsg request = sent[0];

    // The host takes a request from the taker's own machine, tells every machine and takes the item.
    NewWorld();
    item->item.typeFlags = 0;
    actor->actor.player = &vornPlayer_slots[PLAYER_SLOT];
    vornPlayer_slots[PLAYER_SLOT].thing = actor;
    Multiplayer(true);
    request.sender = 300;
    EXPECT_EQ(0, vornNetMsg_Dispatch(&request)) << "a machine asks for its own player only";
    EXPECT_FALSE(item->flags & VORNTHING_REMOVE);
    request.sender = CLIENT;
    EXPECT_EQ(1, vornNetMsg_Dispatch(&request));
    EXPECT_TRUE(item->flags & VORNTHING_REMOVE);
    sent = Sent();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(VORNNETTHING_MSG_TAKEN, sent[0].id);
    EXPECT_EQ(Hex(request), Hex(sent[0]));
    vornNetMsg taken = sent[0];
    // The host takes no machine's word that an item is taken.
    vornNetMsg forged = taken;
    forged.sender = CLIENT;
    EXPECT_EQ(0, vornNetMsg_Dispatch(&forged));
    // A second request finds the item on its way out: nothing more is sent.
    EXPECT_EQ(1, vornNetMsg_Dispatch(&request));
    EXPECT_TRUE(Sent().empty());

    // The asker of an item the host no longer has is told to remove it.
    vornNetMsg gone = request;
    gone.payload[0] = 0x33;
    EXPECT_EQ(0, vornNetMsg_Dispatch(&gone));
    sent = Sent();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(VORNNETTHING_MSG_REMOVE, sent[0].id);
    EXPECT_EQ("33000100", Hex(sent[0]));

    // On a client the answer is taken from the host alone; a request is no client's to decide.
    NewWorld();
    item->item.typeFlags = 0;
    Multiplayer(false);
    taken.sender = 300;
    EXPECT_EQ(0, vornNetMsg_Dispatch(&taken));
    request.sender = HOST;
    EXPECT_EQ(0, vornNetMsg_Dispatch(&request));
    EXPECT_FALSE(item->flags & VORNTHING_REMOVE);
    taken.sender = HOST;
    EXPECT_EQ(1, vornNetMsg_Dispatch(&taken));
    EXPECT_TRUE(item->flags & VORNTHING_REMOVE);
    const vornNetMsg shortTaken = [&] {
        vornNetMsg m = taken;
        --m.length;
        return m;
    }();
    vornNetMsg m = shortTaken;
    EXPECT_EQ(0, vornNetMsg_Dispatch(&m));
}

// A player's own actions go to the other machines while a sync mode is on: the activation's submode
// with its track's handle, the jump's sound mode with its channel's handle and a random variant there.
TEST_F(NetThingTest, APlayersActivationAndJumpAreSent)
{
    NewWorld();
    actor->attachFlags = VORNTHING_ON_SURFACE;
    actor->attachedTo = world->sectors[0].firstSurface;
    vornPlayerAction_Activate(actor);
    vornPlayerAction_Jump(actor, 1.0f);
    std::vector<std::string> seen;
    for (const vornNetMsg& m : Sent())
        seen.push_back(std::to_string(m.id) + ":" + Hex(m));
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("19:01000100010001001700", seen[0]);
    EXPECT_EQ("37:0100010042000000000080bf", seen[1].substr(0, 27));
    // Single play sends nothing.
    vornNetMsg_syncMode = 0;
    actor->attachFlags = VORNTHING_ON_SURFACE;
    actor->attachedTo = world->sectors[0].firstSurface;
    vornPlayerAction_Activate(actor);
    vornPlayerAction_Jump(actor, 1.0f);
    EXPECT_TRUE(Sent().empty());
}
