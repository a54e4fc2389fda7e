// Scripts across machines: a script message that a client does not run itself, and a trigger sent to
// every machine, cross the message stream through the engine's own script hooks and run on the other
// side; the world checksum that a joiner must match covers every word of every script's code.

#include "Engine/engineKit.h"
#include "support/levelKit.h"

#include "vornNetCog.h"
#include "vornNetLoop.h"
#include "vornNetMsg.h"

#include "vornCog.h"
#include "vornCogTypes.h"
#include "vornMultiplayer.h"

#include "vornMode.h"
#include "vornWorld.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A trigger to every machine at start-up; user0 counts its calls; the trigger keeps what it carried.
const char* const SCRIPT = "symbols\nmessage startup\nmessage trigger\nmessage user0\nint source=0\n"
                           "flex first=0\nint heard=0\nend\ncode\n"
                           "startup:\n    SendTrigger(-1, 5, 1.5, 2, 3, 4);\n    return;\n"
                           "user0:\n    heard = heard + 1;\n    return;\n"
                           "trigger:\n    source = GetSourceRef();\n    first = GetParam(0);\n    return;\nend\n";

constexpr int32_t HOST = 100;
constexpr int32_t CLIENT = 200;
} // namespace

class NetCogTest : public EngineTest
{
protected:
    NetCogTest()
    {
        StartEngine();
        vornNetLoop_Open(CLIENT, HOST);
        vornNetMsg_SetTransport(vornNetLoop_Transport());
        vornNetMsg_syncMode = VORNNETMSG_NETWORK;
        vornMode_block.submodeFlags |= VORNMODE_SUBMODE_MULTIPLAYER;
    }
    ~NetCogTest() override
    {
        DropWorld();
        vornMode_block.submodeFlags &= ~VORNMODE_SUBMODE_MULTIPLAYER;
        vornMultiplayer_host = 0;
        vornNetMsg_syncMode = 0;
        vornNetMsg_SetTransport(nullptr);
        vornNetMsg_ClearPending();
        vornNetLoop_Close();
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

    // What the client sent, decoded from the network form, with the targets the transport was given.
    std::vector<vornNetMsg> Sent(std::vector<int32_t>* targets = nullptr)
    {
        std::vector<vornNetMsg> out;
        for (const vornNetLoopDatagram& d : *vornNetLoop_Queue(1))
        {
            out.emplace_back();
            EXPECT_EQ(1, vornNetMsg_ReadNetForm(d.bytes.data(), d.bytes.size(), &out.back()));
            out.back().sender = d.sender;
            if (targets) targets->push_back(d.target);
        }
        vornNetLoop_Queue(1)->clear();
        return out;
    }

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
    const std::vector<vornNetMsg> sent = Sent(&targets);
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
