// Scripts across machines: a script message that a client does not run itself, and a trigger sent to
// every machine, cross the message stream through the engine's own script hooks and run on the other
// side; the world checksum that a joiner must match covers every word of every script's code.

#include "Engine/engineKit.h"
#include "support/levelKit.h"
#include "support/netKit.h"

#include "vornNetCog.h"
#include "vornNetLoop.h"
#include "vornNetMsg.h"

#include "vornCog.h"
#include "vornCogTypes.h"
#include "vornCogVM.h"
#include "vornMultiplayer.h"
#include "vornPlayer.h"

#include "vornCollide.h"
#include "vornMode.h"
#include "vornThing.h"
#include "vornTime.h"
#include "vornWorld.h"

#include "tsMatrix.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using netKit::Sent;
// A trigger to every machine at start-up; user0 counts its calls; the trigger keeps what it carried.
const char* const SCRIPT = "symbols\nmessage startup\nmessage trigger\nmessage user0\nint source=0\n"
                           "flex first=0\nint heard=0\nend\ncode\n"
                           "startup:\n    SendTrigger(-1, 5, 1.5, 2, 3, 4);\n    return;\n"
                           "user0:\n    heard = heard + 1;\n    return;\n"
                           "trigger:\n    source = GetSourceRef();\n    first = GetParam(0);\n    return;\nend\n";

constexpr int32_t HOST = 100;
constexpr int32_t CLIENT = 200;

// Counts the touches the script runs; it runs on the host alone.
const char* const COUNTER = "symbols\nmessage touched\nint touches=0\nend\ncode\n"
                            "touched:\n    touches = touches + 1;\n    return;\nend\n";

// The stream's view of a two-player game: the host (100) holds slot 0, the client (200) slot 1, and
// the machine this process plays is the one set last.
int localSlot = 1;

const vornNetMsgHooks* TwoPlayers(const vornNetMsgHooks& base)
{
    static vornNetMsgHooks hooks;
    hooks = base;
    hooks.playerOfNetId = [](int32_t id) { return id == HOST ? 0 : id == CLIENT ? 1 : -1; };
    hooks.netIdOfSlot = [](int slot) { return slot == 0 ? HOST : slot == 1 ? CLIENT : 0; };
    hooks.slotInUse = [](int slot) { return slot == 0 || slot == 1 ? 1 : 0; };
    hooks.playerCount = [] { return 2; };
    hooks.localSlot = [] { return localSlot; };
    hooks.heard = nullptr;
    return &hooks;
}
} // namespace

class NetCogTest : public EngineTest
{
protected:
    NetCogTest()
    {
        StartEngine();
        netKit::OpenLoop(CLIENT, HOST);
        vornMode_block.submodeFlags |= VORNMODE_SUBMODE_MULTIPLAYER;
    }
    ~NetCogTest() override
    {
        DropWorld();
        vornMode_block.submodeFlags &= ~VORNMODE_SUBMODE_MULTIPLAYER;
        vornMultiplayer_host = 0;
        netKit::CloseLoop();
    }

    void NewWorld(const char* source = SCRIPT)
    {
        DropWorld();
        levelKit::Level level;
        level.rooms = levelKit::Row(1);
        world = level.Build();
        levelKit::MakeCurrent(world);
        world->scripts = static_cast<vornCogScript*>(vornWorld_AllocArray(2, sizeof(vornCogScript)));
        world->scriptCapacity = 2;
        world->instances = static_cast<vornCogInstance*>(vornWorld_AllocArray(2, sizeof(vornCogInstance)));
        world->instanceCapacity = 2;
        folder.Write("relay.cog", source);
        vornWorld_loading = world;
        instance = vornCog_CreateInstanceFromPath(folder.Path("relay.cog").c_str());
        vornWorld_loading = nullptr;
        ASSERT_NE(nullptr, instance);
    }

    void DropWorld()
    {
        if (!world) return;
        vornCog_FreeWorld(world);
        vornWorld_Delete(world);
        if (vornWorld_current == world) vornWorld_current = nullptr;
        world = nullptr;
        instance = nullptr;
    }

    const vornCogValue& Symbol(const char* name) const
    {
        const vornCogSymbolTable* table = instance->symbols;
        for (uint32_t i = 0; i < table->count; ++i)
            if (table->entries[i].name && std::strcmp(table->entries[i].name, name) == 0)
                return table->entries[i].value;
        ADD_FAILURE() << "no symbol " << name;
        static const vornCogValue none{};
        return none;
    }
    int32_t Int(const char* name) const { return static_cast<int32_t>(Symbol(name).data0); }
    float Flex(const char* name) const { return std::bit_cast<float>(Symbol(name).data0); }

    vornWorld* world = nullptr;
    vornCogInstance* instance = nullptr;
};

TEST_F(NetCogTest, WhatAClientsScriptSendsRunsOnTheHost)
{
    NewWorld();
    vornMultiplayer_host = 0;
    vornMultiplayer_hostId = HOST;
    // The client: its start-up sends the trigger everywhere and asks the host to run the trigger and
    // user0 that it may not run itself.
    vornCog_SendMessage(instance, VORNCOG_MSG_STARTUP, 0, 0, 0, 0, 0);
    vornCog_SendMessage(instance, VORNCOG_MSG_USER0, 0, 0, 0, 0, 0);
    EXPECT_EQ(0, Int("source"));
    EXPECT_FLOAT_EQ(0.0f, Flex("heard"));
    std::vector<int32_t> targets;
    const std::vector<vornNetMsg> sent = Sent(1, &targets);
    ASSERT_FALSE(sent.empty());
    bool toEveryone = false, toTheHost = false;
    for (size_t i = 0; i < sent.size(); ++i)
    {
        EXPECT_EQ(VORNNETCOG_MSG_MESSAGE, sent[i].id);
        EXPECT_EQ(34u, sent[i].length);
        int16_t addressed = 0;
        std::memcpy(&addressed, sent[i].payload + 4, 2);
        toEveryone = toEveryone || (addressed == -1 && targets[i] == VORNNETMSG_TO_EACH);
        toTheHost = toTheHost || (addressed == instance->index && targets[i] == HOST);
    }
    EXPECT_TRUE(toEveryone) << "the trigger for every machine";
    EXPECT_TRUE(toTheHost) << "the messages the client does not run";

    // The host takes them through the stream's own table and runs them.
    vornMultiplayer_host = 1;
    for (vornNetMsg m : sent)
        EXPECT_EQ(1, vornNetMsg_Dispatch(&m));
    EXPECT_EQ(5, Int("source"));
    EXPECT_FLOAT_EQ(1.5f, Flex("first"));
    EXPECT_FLOAT_EQ(1.0f, Flex("heard")); // the sum is a flex
}

TEST_F(NetCogTest, TheHostRunsItsOwnScriptsAndSendsOnlyTheTrigger)
{
    NewWorld();
    vornMultiplayer_host = 1;
    vornCog_SendMessage(instance, VORNCOG_MSG_STARTUP, 0, 0, 0, 0, 0);
    vornCog_SendMessage(instance, VORNCOG_MSG_USER0, 0, 0, 0, 0, 0);
    EXPECT_EQ(5, Int("source"));
    EXPECT_FLOAT_EQ(1.0f, Flex("heard")); // the sum is a flex
    const std::vector<vornNetMsg> sent = Sent();
    ASSERT_EQ(1u, sent.size());
    int16_t addressed = 0;
    std::memcpy(&addressed, sent[0].payload + 4, 2);
    EXPECT_EQ(-1, addressed);
}

// A message naming an instance the host's world does not have reaches every instance, as one for all.
TEST_F(NetCogTest, AMessageForAnUnknownInstanceGoesToEveryInstance)
{
    NewWorld();
    vornMultiplayer_host = 0;
    vornMultiplayer_hostId = HOST;
    for (const int16_t index : {int16_t{-1}, int16_t{99}, int16_t{0x7fff}})
    {
        vornCogInstance named = *instance;
        named.index = index;
        ASSERT_EQ(1, vornNetCog_SendMessage(index == -1 ? nullptr : &named, VORNCOG_MSG_USER0, 0, 0, 0, 0, 0, 0, 0,
                                            0, 0, HOST));
    }
    vornMultiplayer_host = 1;
    for (vornNetMsg m : Sent())
        EXPECT_EQ(1, vornNetMsg_Dispatch(&m));
    EXPECT_FLOAT_EQ(3.0f, Flex("heard"));
    vornMultiplayer_host = 0;
}

TEST_F(NetCogTest, TheWorldChecksumCoversEveryWordOfTheScripts)
{
    NewWorld();
    const uint32_t first = vornWorld_Checksum(world, 77);
    NewWorld();
    EXPECT_EQ(first, vornWorld_Checksum(world, 77)) << "the same level, the same checksum";
    ASSERT_GT(instance->script->codeLength, 8u);
    // A change anywhere in the code, the last word too, is another game.
    for (uint32_t at : {0u, instance->script->codeLength / 2, instance->script->codeLength - 1})
    {
        SCOPED_TRACE(at);
        uint32_t& word = instance->script->code[at];
        const uint32_t kept = word;
        word ^= 0x01000000;
        EXPECT_NE(first, vornWorld_Checksum(world, 77));
        word = kept;
    }
    EXPECT_EQ(first, vornWorld_Checksum(world, 77));
    // The scripts' part of it is the byte checksum of each code word, little-endian, chained.
    uint32_t scripts = 77;
    for (uint32_t i = 0; i < instance->script->codeLength; ++i)
    {
        const uint32_t w = instance->script->code[i];
        const uint8_t bytes[4] = {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
        for (uint8_t b : bytes)
            scripts = b ^ std::rotl(scripts, 1);
    }
    EXPECT_EQ(scripts, vornCog_ChecksumScripts(world, 77));
    EXPECT_EQ(77u, vornCog_ChecksumScripts(nullptr, 77));
}

// A player walks over an item whose script runs on the host alone. Its machine reports the touch once
// for the whole walk, and that report goes reliable: the first copy lost on the way, the resend brings
// it to the host, whose script runs it once however often it arrives; a report that arrives after the
// host gave the item away (hidden until it returns, or gone) runs nothing. A touch of anything else
// still goes plain.
TEST_F(NetCogTest, AClientsWalkOverAnItemReachesTheHostOnceThoughTheFirstReportIsLost)
{
    NewWorld(COUNTER);
    const vornNetMsgHooks saved = *vornNetMsg_GetHooks();
    // The stream's clock is the game's: both go back to where they were.
    struct Restore
    {
        vornNetMsgHooks hooks;
        uint32_t gameTimeMs;
        ~Restore()
        {
            vornNetMsg_SetHooks(&hooks);
            vornNetMsg_receiveEnabled = 0;
            vornNetLoop_SetSide(0);
            vornTime_gameTimeMs = gameTimeMs;
        }
    } restore{saved, vornTime_gameTimeMs};
    vornNetMsg_SetHooks(TwoPlayers(saved));
    vornNetMsg_receiveEnabled = VORNNETMSG_RECEIVING;
    vornMultiplayer_hostId = HOST;

    world->templates = static_cast<vornThing*>(vornWorld_AllocArray(3, sizeof(vornThing)));
    world->templateCount = world->templateCapacity = 3;
    world->templates[0] = levelKit::Player();
    world->templates[1] = levelKit::Template(VORNTHING_ITEM, 0.3f);
    world->templates[1].moveType = VORNTHING_MOVE_NONE;
    world->templates[2] = levelKit::Template(VORNTHING_ACTOR, 0.3f);
    tsMatrix34 identity;
    tsMatrix_Identity34(&identity);
    vornSector* room = &world->sectors[0];
    const tsVector3 start{0.5f, 2, 0.5f}, onTheWay{2, 2, 0.5f}, aside{2, 0.5f, 0.5f};
    vornThing* player = vornThing_CreateFromTemplate(&world->templates[0], &start, &identity, room, nullptr);
    vornThing* item = vornThing_CreateFromTemplate(&world->templates[1], &onTheWay, &identity, room, nullptr);
    vornThing* actor = vornThing_CreateFromTemplate(&world->templates[2], &aside, &identity, room, nullptr);
    ASSERT_TRUE(player && item && actor);
    for (vornThing* scripted : {item, actor})
    {
        scripted->classCog = instance;
        scripted->flags |= VORNTHING_HAS_COG;
    }
    auto client = [] {
        localSlot = 1;
        vornMultiplayer_host = 0;
        vornNetLoop_SetSide(0);
    };
    auto host = [] {
        localSlot = 0;
        vornMultiplayer_host = 1;
        vornNetLoop_SetSide(1);
    };
    // The host takes what came and answers; the client hears the answers.
    auto exchange = [&] {
        host();
        vornNetMsg_ReceiveAll();
        client();
        vornNetMsg_ReceiveAll();
    };
    std::vector<vornNetLoopDatagram>& toHost = *vornNetLoop_Queue(1);
    auto sequenceOf = [](const vornNetLoopDatagram& d) {
        vornNetMsg m{};
        EXPECT_EQ(1, vornNetMsg_ReadNetForm(d.bytes.data(), d.bytes.size(), &m));
        return m.sequence;
    };

    // The client's player walks across the room, over the item: one report, reliable.
    client();
    const tsVector3 east{1, 0, 0}, west{-1, 0, 0};
    vornCollide_MoveThing(player, &east, 3.0f, 0);
    EXPECT_NEAR(3.5f, player->position.x, 1e-4f);
    ASSERT_EQ(1u, toHost.size());
    EXPECT_NE(0, sequenceOf(toHost[0])) << "the item's touch waits for the host's acknowledgement";
    EXPECT_EQ(1, vornNetMsg_GetPendingCount());
    EXPECT_EQ(0.0f, Flex("touches"));

    // Lost on the way; the stream sends it again 1.7 s later, and the host runs it.
    toHost.clear();
    vornTime_gameTimeMs += VORNNETMSG_RESEND_MS;
    vornNetMsg_Resend();
    ASSERT_EQ(1u, toHost.size());
    const vornNetLoopDatagram resent = toHost[0];
    exchange();
    EXPECT_EQ(1.0f, Flex("touches"));
    EXPECT_EQ(0, vornNetMsg_GetPendingCount()) << "acknowledged";
    // A copy that comes once more (an acknowledgement lost on the way back) is not run again.
    toHost.push_back(resent);
    exchange();
    EXPECT_EQ(1.0f, Flex("touches"));

    // The player walks back over it before hearing that the host gave the item away in the meantime:
    // hidden until it returns, or on its way out, the host's item takes no more touches.
    struct Taken
    {
        uint32_t flag;
        const char* how;
    };
    for (const Taken& taken :
         {Taken{VORNTHING_DORMANT, "hidden until it returns"}, Taken{VORNTHING_REMOVE, "gone"}})
    {
        client();
        vornTime_gameTimeMs += 1000;
        const tsVector3& way = player->position.x > 2 ? west : east;
        vornCollide_MoveThing(player, &way, 3.0f, 0);
        ASSERT_EQ(1u, toHost.size()) << taken.how;
        item->flags |= taken.flag;
        exchange();
        item->flags &= ~taken.flag;
        EXPECT_EQ(1.0f, Flex("touches")) << taken.how;
    }

    // What is touched again while the touch lasts (here a scripted actor) goes plain.
    client();
    vornCog_ThingMessage(actor, player, VORNCOG_MSG_TOUCHED);
    ASSERT_EQ(1u, toHost.size());
    EXPECT_EQ(0, sequenceOf(toHost[0]));
}

// A peer speaks for its own player alone: a touch it forwards in the name of another player's thing is
// dropped by the host, one in its own player's name runs.
TEST_F(NetCogTest, AClientCannotTouchInAnotherPlayersName)
{
    NewWorld(COUNTER);
    const vornNetMsgHooks saved = *vornNetMsg_GetHooks();
    struct Restore
    {
        vornNetMsgHooks hooks;
        ~Restore()
        {
            vornNetMsg_SetHooks(&hooks);
            vornNetMsg_receiveEnabled = 0;
            vornNetLoop_SetSide(0);
        }
    } restore{saved};
    vornNetMsg_SetHooks(TwoPlayers(saved));
    vornNetMsg_receiveEnabled = VORNNETMSG_RECEIVING;
    vornMultiplayer_hostId = HOST;

    world->templates = static_cast<vornThing*>(vornWorld_AllocArray(2, sizeof(vornThing)));
    world->templateCount = world->templateCapacity = 2;
    world->templates[0] = levelKit::Player();
    world->templates[1] = levelKit::Template(VORNTHING_ITEM, 0.3f);
    world->templates[1].moveType = VORNTHING_MOVE_NONE;
    tsMatrix34 identity;
    tsMatrix_Identity34(&identity);
    vornSector* room = &world->sectors[0];
    const tsVector3 a{0.5f, 1, 0.5f}, b{0.5f, 3, 0.5f}, c{2, 2, 0.5f};
    vornThing* hostPlayer = vornThing_CreateFromTemplate(&world->templates[0], &a, &identity, room, nullptr);
    vornThing* clientPlayer = vornThing_CreateFromTemplate(&world->templates[0], &b, &identity, room, nullptr);
    vornThing* item = vornThing_CreateFromTemplate(&world->templates[1], &c, &identity, room, nullptr);
    ASSERT_TRUE(hostPlayer && clientPlayer && item);
    hostPlayer->actor.player = &vornPlayer_slots[0];
    clientPlayer->actor.player = &vornPlayer_slots[1];
    item->classCog = instance;
    item->flags |= VORNTHING_HAS_COG;

    struct Case
    {
        vornThing* toucher;
        float touches; // after the host took the message
        const char* what;
    };
    for (const Case& step : {Case{hostPlayer, 0.0f, "the host's player, named by the client"},
                             Case{clientPlayer, 1.0f, "the client's own player"}})
    {
        localSlot = 1;
        vornMultiplayer_host = 0;
        vornNetLoop_SetSide(0);
        ASSERT_EQ(1, vornNetCog_SendMessage(instance, VORNNETCOG_TOUCHED, VORNCOG_KIND_THING,
                                            static_cast<int32_t>(item->index), VORNCOG_KIND_THING,
                                            static_cast<int32_t>(step.toucher->index), 0, 0, 0, 0, 0, HOST));
        localSlot = 0;
        vornMultiplayer_host = 1;
        vornNetLoop_SetSide(1);
        vornNetMsg_ReceiveAll();
        EXPECT_EQ(step.touches, Flex("touches")) << step.what;
    }
    hostPlayer->actor.player = nullptr;
    clientPlayer->actor.player = nullptr;
}

// A script message (8) for an instance, sent by a thing, is delivered only when that thing still
// exists and carries a class script; one sent by no thing is delivered as it is.
TEST_F(NetCogTest, AMessageFromAThingReachesItsInstanceOnlyWhileTheThingHasAClassScript)
{
    NewWorld();
    vornThing templ = levelKit::Template(VORNTHING_DEBRIS, 0.1f);
    tsMatrix34 identity;
    tsMatrix_Identity34(&identity);
    const tsVector3 at{1, 1, 0.5f};
    vornThing* withScript = vornThing_CreateFromTemplate(&templ, &at, &identity, &world->sectors[0], nullptr);
    vornThing* without = vornThing_CreateFromTemplate(&templ, &at, &identity, &world->sectors[0], nullptr);
    ASSERT_NE(withScript, nullptr);
    ASSERT_NE(without, nullptr);
    withScript->flags |= VORNTHING_HAS_COG;
    without->flags &= ~VORNTHING_HAS_COG;
    struct tCase
    {
        const char* what;
        int32_t senderType, sender;
        float heard;
    };
    const tCase cases[] = {
        {"a thing with a class script", VORNCOG_KIND_THING, static_cast<int32_t>(withScript->index), 1},
        {"a thing without one", VORNCOG_KIND_THING, static_cast<int32_t>(without->index), 0},
        {"a thing that is gone", VORNCOG_KIND_THING, 0x7ffff, 0},
        {"no thing", VORNCOG_KIND_NONE, 0, 1},
    };
    vornMultiplayer_hostId = HOST;
    for (const tCase& c : cases)
    {
        vornMultiplayer_host = 0;
        ASSERT_EQ(1, vornNetCog_SendMessage(instance, VORNCOG_MSG_USER0, c.senderType, c.sender, 0, 0, 0, 0, 0, 0, 0,
                                            HOST));
        vornMultiplayer_host = 1;
        const float before = Flex("heard");
        for (vornNetMsg m : Sent())
            EXPECT_EQ(1, vornNetMsg_Dispatch(&m)) << c.what;
        EXPECT_FLOAT_EQ(c.heard, Flex("heard") - before) << c.what;
    }
    vornMultiplayer_host = 0;
}

// A saved game keeps a script's state record (pc, exec state, message context and symbols; what the
// save writes for each instance). A script saved asleep inside a loop, where its steps are combined,
// loads into a fresh instance and runs on to the end the script reaches unsaved, whether the loaded
// instance runs combined steps or word by word.
TEST_F(NetCogTest, AScriptSavedAsleepInsideALoopLoadsAndRunsOnAsItWouldHave)
{
    const char* const source = "symbols\nmessage startup\nflex sum=0\nflex i=0\nint bits=0\nend\ncode\n"
                               "startup:\n    while (i < 6) {\n        sum = sum + i * 2 + bitset(i, 1);\n"
                               "        if (i == 3) sleep(0.5);\n        bits = bits + bitset(bits, i) * 2;\n"
                               "        i = i + 1;\n    }\n    return;\nend\n";
    auto end = [&]
    {
        EXPECT_EQ(VORNCOG_EXEC_STOPPED, instance->execState);
        return std::vector<float>{Flex("sum"), Flex("i"), static_cast<float>(Int("bits"))};
    };
    // Unsaved, word by word: the end every other run must reach.
    NewWorld(source);
    vornCogVM_FreeTranslation(instance->script);
    vornCog_SendMessage(instance, VORNCOG_MSG_STARTUP, 0, 0, 0, 0, 0);
    ASSERT_EQ(VORNCOG_EXEC_SLEEPING, instance->execState);
    vornCogVM_Run(instance);
    const std::vector<float> expected = end();
    ASSERT_EQ(6.0f, expected[1]);

    for (const bool savedTranslated : {true, false})
        for (const bool loadedTranslated : {true, false})
        {
            SCOPED_TRACE(std::string(savedTranslated ? "saved combined" : "saved word by word") +
                         (loadedTranslated ? ", loaded combined" : ", loaded word by word"));
            NewWorld(source);
            if (!savedTranslated) vornCogVM_FreeTranslation(instance->script);
            vornCog_SendMessage(instance, VORNCOG_MSG_STARTUP, 0, 0, 0, 0, 0);
            ASSERT_EQ(VORNCOG_EXEC_SLEEPING, instance->execState);
            const uint32_t pc = instance->pc;
            Sent();
            ASSERT_EQ(1, vornNetCog_SendState(instance, HOST, VORNNETMSG_ALL_CHANNELS));
            std::vector<vornNetMsg> saved = Sent();
            ASSERT_EQ(1u, saved.size());

            NewWorld(source);
            if (!loadedTranslated) vornCogVM_FreeTranslation(instance->script);
            ASSERT_EQ(1, vornNetCog_HandleState(&saved[0]));
            EXPECT_EQ(VORNCOG_EXEC_SLEEPING, instance->execState);
            EXPECT_EQ(pc, instance->pc);
            EXPECT_EQ(3.0f, Flex("i"));
            vornCogVM_Run(instance);
            EXPECT_EQ(expected, end());
        }
}
