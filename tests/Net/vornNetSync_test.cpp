// The sync messages between two worlds of the same level: state written in world A through the
// loopback pair is applied to a fresh world B and both dumps compare equal; golden bytes pin the
// layouts; a table of damaged messages is refused with world B left exactly as it was.

#include "Engine/engineKit.h"
#include "support/levelKit.h"

#include "vornNetCog.h"
#include "vornNetLoop.h"
#include "vornNetMsg.h"
#include "vornNetThing.h"
#include "vornNetWorld.h"

#include "vornCog.h"
#include "vornCogTypes.h"
#include "vornTimedTask.h"

#include "vornSector.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsColormap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace
{
const char* const SCRIPT = "symbols\nint count\nflex speed=2.5\nvector spot\nmessage startup\nend\ncode\n"
                           "startup:\n    count = 7;\n    spot = VectorSet(1, 2, 3);\n    Sleep(5);\n"
                           "    count = 8;\n    return;\nend\n";

uint32_t timedRuns = 0;
int TimedCallback(uint32_t, const uint32_t*)
{
    ++timedRuns;
    return 1;
}
} // namespace

class NetSyncTest : public EngineTest
{
protected:
    NetSyncTest()
    {
        StartEngine();
        vornNetLoop_Open(100, 200);
        vornNetMsg_SetTransport(vornNetLoop_Transport());
        vornNetMsg_syncMode = VORNNETMSG_NETWORK;
    }
    ~NetSyncTest() override
    {
        DropWorld();
        vornNetMsg_syncMode = 0;
        vornNetMsg_SetTransport(nullptr);
        vornNetMsg_ClearPending();
        vornNetLoop_Close();
        vornTimedTask_Set(2, nullptr, 0, 0);
    }

    // A fresh copy of the level: two rooms, a crate in the first, two colormaps, one script instance.
    void NewWorld()
    {
        DropWorld();
        levelKit::Level level;
        level.rooms = levelKit::Row(2);
        world = level.Build();
        levelKit::MakeCurrent(world);
        colormaps.assign(2, tsColormap{});
        world->colormaps = colormaps.data();
        world->colormapCount = 2;
        for (uint32_t i = 0; i < world->sectorCount; ++i)
            world->sectors[i].colormap = &colormaps[0];
        world->scripts = static_cast<vornCogScript*>(vornWorld_AllocArray(4, sizeof(vornCogScript)));
        world->scriptCapacity = 4;
        world->instances = static_cast<vornCogInstance*>(vornWorld_AllocArray(4, sizeof(vornCogInstance)));
        world->instanceCapacity = 4;
        folder.Write("counter.cog", SCRIPT);
        vornWorld_loading = world;
        instance = vornCog_CreateInstanceFromPath(folder.Path("counter.cog").c_str());
        vornWorld_loading = nullptr;
        ASSERT_NE(nullptr, instance);
        // Both copies number their things alike, as a level's things are numbered by the world file.
        vornThing_SetNetSerial(1);
        templates.push_back(levelKit::Template(VORNTHING_DEBRIS, 0.2f));
        templates.back().moveType = VORNTHING_MOVE_NONE;
        tsMatrix34 identity;
        tsMatrix_Identity34(&identity);
        const tsVector3 at{1, 1, 0.5f};
        crate = vornThing_CreateFromTemplate(&templates.back(), &at, &identity, &world->sectors[0], nullptr);
        ASSERT_NE(nullptr, crate);
        vornTimedTask_Reset();
        vornTimedTask_Set(2, TimedCallback, 0, 0);
    }

    void DropWorld()
    {
        if (!world) return;
        vornTimedTask_Reset();
        world->colormaps = nullptr;
        world->colormapCount = 0;
        vornCog_FreeWorld(world);
        vornWorld_Delete(world);
        if (vornWorld_current == world) vornWorld_current = nullptr;
        world = nullptr;
    }

    // Everything the messages carry, as text, field by field.
    std::string Dump() const
    {
        std::string out;
        char line[256];
        for (uint32_t i = 0; i < world->sectorCount; ++i)
        {
            const vornSector& s = world->sectors[i];
            std::snprintf(line, sizeof line, "sector %u: %x cmp%td %g %g (%g %g %g) (%g %g %g)\n", i, s.flags,
                          s.colormap - world->colormaps, s.ambientLight, s.extraLight, s.thrust.x, s.thrust.y,
                          s.thrust.z, s.tint.x, s.tint.y, s.tint.z);
            out += line;
        }
        for (uint32_t i = 0; i < world->surfaceCount; ++i)
        {
            const vornSurface& s = world->surfaces[i];
            const tsFace& f = s.face;
            std::snprintf(line, sizeof line, "surface %u: %x %p %d (%g %g) %g %d %d %d %d %x\n", i, s.flags,
                          static_cast<void*>(f.material), f.cel, f.textureOffset.x, f.textureOffset.y, f.extraLight,
                          f.type, f.geometryMode, f.lightingMode, f.textureMode, s.adjoin ? s.adjoin->flags : 0u);
            out += line;
        }
        for (int32_t i = 0; i <= world->highestThing; ++i)
        {
            const vornThing* t = vornThing_GetByIndex(i);
            if (!t) continue;
            tsVector3 angles;
            tsMatrix_ExtractAngles34(&t->orientation, &angles);
            std::snprintf(line, sizeof line, "thing %d: id %u flags %x sector %u (%g %g %g) (%g %g %g)\n", i,
                          t->netId, t->flags, t->sector ? t->sector->index : 999u, t->position.x, t->position.y,
                          t->position.z, angles.x, angles.y, angles.z);
            out += line;
        }
        const vornCogInstance* c = instance;
        std::snprintf(line, sizeof line, "cog: exec %d flags %x pc %u wait %d link %d %d/%d %d/%d pulse %d %u timer %u\n",
                      c->execState, c->flags, c->pc, c->waitArg, c->linkId, c->senderIndex, c->senderType,
                      c->sourceIndex, c->sourceType, c->pulsePeriod, c->nextPulse, c->timerDue);
        out += line;
        for (uint32_t i = 0; i < c->symbols->count; ++i)
        {
            const vornCogValue& v = c->symbols->entries[i].value;
            std::snprintf(line, sizeof line, "symbol %u: %d %x %x %x\n", i, v.type, v.data0, v.data1, v.data2);
            out += line;
        }
        for (const vornTimedEvent* e = vornTimedTask_GetQueue(); e; e = e->next)
        {
            std::snprintf(line, sizeof line, "event slot %d due %u: %x %x %x %x\n", e->slot, e->dueMs, e->payload[0],
                          e->payload[1], e->payload[2], e->payload[3]);
            out += line;
        }
        return out;
    }

    // World A's changes, as the sync messages that carry them.
    void ChangeAndSend()
    {
        vornSector* room = &world->sectors[1];
        room->flags |= VORNSECTOR_THRUST | VORNSECTOR_UNDERWATER;
        room->thrust = {0.5f, 0, -1};
        room->tint = {0.2f, 0.3f, 0.9f};
        room->ambientLight = 0.25f;
        room->extraLight = 0.125f;
        room->colormap = &colormaps[1];
        world->sectors[0].flags |= VORNSECTOR_REPORTS;
        vornSurface* wall = &world->surfaces[2];
        wall->flags |= VORNSURFACE_SCROLLING;
        wall->face.textureOffset = {3.5f, -1.25f};
        wall->face.extraLight = 0.75f;
        wall->face.geometryMode = 3;
        crate->position = {5, 2, 0.75f};
        vornThing_MoveToSector(crate, &world->sectors[1], 1);
        tsVector3 angles{0, 90, 0};
        tsMatrix_BuildRotate34(&crate->orientation, &angles);
        vornCog_SendMessage(instance, VORNCOG_MSG_STARTUP, 0, 0, 0, 0, 0);
        const uint32_t payload[4] = {1, 2, 3, 0xDEADBEEF};
        vornTimedTask_Schedule(2, payload, 400);

        vornNetWorld_SendSector(room, 0, VORNNETMSG_ALL_CHANNELS);
        vornNetWorld_SendSectorFlags(&world->sectors[0], 0, VORNNETMSG_ALL_CHANNELS);
        for (uint32_t i = 0; i < world->surfaceCount; ++i)
            vornNetWorld_SendSurface(&world->surfaces[i], 0, VORNNETMSG_ALL_CHANNELS);
        vornNetThing_SendPosition(crate, 0, 1);
        vornNetCog_SendState(instance, 0, VORNNETMSG_ALL_CHANNELS);
        vornNetWorld_SendTimedEvent(vornTimedTask_GetQueue(), 0, VORNNETMSG_ALL_CHANNELS);
    }

    // What side 0 sent, decoded from the network form.
    std::vector<vornNetMsg> Sent()
    {
        std::vector<vornNetMsg> out;
        for (const vornNetLoopDatagram& d : *vornNetLoop_Queue(1))
        {
            out.emplace_back();
            EXPECT_EQ(1, vornNetMsg_ReadNetForm(d.bytes.data(), d.bytes.size(), &out.back()));
        }
        vornNetLoop_Queue(1)->clear();
        return out;
    }

    static std::string Hex(const vornNetMsg& m)
    {
        std::string s;
        char b[4];
        for (uint32_t i = 0; i < m.length; ++i)
        {
            std::snprintf(b, sizeof b, "%02x", m.payload[i]);
            s += b;
        }
        return s;
    }

    vornWorld* world = nullptr;
    vornCogInstance* instance = nullptr;
    vornThing* crate = nullptr;
    std::vector<tsColormap> colormaps;
    std::deque<vornThing> templates;
};

TEST_F(NetSyncTest, StateWrittenFromWorldAAndAppliedToAFreshWorldBCompareEqual)
{
    NewWorld();
    ChangeAndSend();
    const std::string a = Dump();
    const std::vector<vornNetMsg> sent = Sent();
    ASSERT_EQ(4u + world->surfaceCount + 1, sent.size());

    NewWorld();
    const std::string fresh = Dump();
    ASSERT_NE(a, fresh);
    for (vornNetMsg m : sent)
        EXPECT_EQ(1, vornNetMsg_Dispatch(&m)) << m.id;
    EXPECT_EQ(a, Dump());
    // The script goes on from where it slept in world A.
    EXPECT_EQ(VORNCOG_EXEC_SLEEPING, instance->execState);
}

TEST_F(NetSyncTest, TheMessagesKeepTheirBytes)
{
    NewWorld();
    ChangeAndSend();
    const std::vector<vornNetMsg> sent = Sent();
    std::vector<std::string> seen;
    for (const vornNetMsg& m : sent)
        seen.push_back(std::to_string(m.id) + ":" + Hex(m));
    // Our own output for this level, regenerated only on purpose: the room's full state with its thrust,
    // the first room's flags, a scrolling wall, an opening with its adjoin flags, the crate turned to
    // 90 degrees, the script asleep at pc 22 until 5000 ms with count 7, speed 2.5 and spot (1, 2, 3),
    // and the timed event 400 ms ahead.
    const std::vector<std::string> golden = {
        "18:010001000a0000000000803e0000003e0000003f00000000000080bfcdcc4c3e9a99993e6666663f",
        "3:000004000000",
        "14:020004080000ffffffffffff000060400000a0bf0000403f00000000030000000000000000000000",
        "14:050000000000ffffffffffff0000000000000000000000000000000000000000000000000000000003000000",
        "1:01000100000001000000a040000000400000403f000000000000b44200000000",
        "13:000000000200000000000000881300001600000000000000000000000000000000000000000000000302050307000000"
        "000020400000803f000000400000404003000000",
        "23:90010000010000000200000003000000efbeadde0200",
    };
    for (const std::string& line : golden)
        EXPECT_NE(seen.end(), std::find(seen.begin(), seen.end(), line)) << line;
}

TEST_F(NetSyncTest, DamagedMessagesAreRefusedAndChangeNothing)
{
    NewWorld();
    ChangeAndSend();
    const std::vector<vornNetMsg> sent = Sent();
    auto find = [&](uint16_t id) {
        for (const vornNetMsg& m : sent)
            if (m.id == id) return m;
        return vornNetMsg{};
    };
    NewWorld();
    const std::string before = Dump();
    using Edit = std::function<void(vornNetMsg&)>;
    auto put16 = [](vornNetMsg& m, uint32_t at, uint16_t v) {
        m.payload[at] = static_cast<uint8_t>(v);
        m.payload[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [](vornNetMsg& m, uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m.payload[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    const uint32_t codeLength = instance->script->codeLength;
    struct Case
    {
        const char* what;
        uint16_t id;
        Edit edit;
    } cases[] = {
        {"sector short", 18, [](vornNetMsg& m) { --m.length; }},
        {"sector long", 18, [](vornNetMsg& m) { ++m.length; }},
        {"sector index", 18, [&](vornNetMsg& m) { put16(m, 0, 2); }},
        {"sector negative index", 18, [&](vornNetMsg& m) { put16(m, 0, 0xFFFF); }},
        {"sector colormap", 18, [&](vornNetMsg& m) { put16(m, 2, 2); }},
        {"sector colormap negative", 18, [&](vornNetMsg& m) { put16(m, 2, 0x8000); }},
        {"sector thrust flag gone", 18, [&](vornNetMsg& m) { m.payload[4] &= ~VORNSECTOR_THRUST; }},
        {"flags short", 3, [](vornNetMsg& m) { m.length = 5; }},
        {"flags index", 3, [&](vornNetMsg& m) { put16(m, 0, 0x8001); }},
        {"surface short", 14, [](vornNetMsg& m) { m.length = 39; }},
        {"surface index", 14, [&](vornNetMsg& m) { put16(m, 0, 0x7FFF); }},
        {"surface material", 14, [&](vornNetMsg& m) { put32(m, 6, 5); }},
        {"surface static material", 14, [&](vornNetMsg& m) { put32(m, 6, 0x8000); }},
        {"position short", 1, [](vornNetMsg& m) { --m.length; }},
        {"position long", 1, [](vornNetMsg& m) { m.length += 4; }},
        {"position unknown thing", 1, [&](vornNetMsg& m) { put32(m, 0, 77); }},
        {"position sector", 1, [&](vornNetMsg& m) { put16(m, 6, 9); }},
        {"position not finite", 1, [&](vornNetMsg& m) { put32(m, 8, 0x7FC00000); }},
        {"cog short", 13, [](vornNetMsg& m) { --m.length; }},
        {"cog long", 13, [](vornNetMsg& m) { ++m.length; }},
        {"cog instance", 13, [&](vornNetMsg& m) { put32(m, 0, 9); }},
        {"cog static instance", 13, [&](vornNetMsg& m) { put32(m, 0, 0x8000); }},
        {"cog state", 13, [&](vornNetMsg& m) { put32(m, 4, 5); }},
        {"cog negative state", 13, [&](vornNetMsg& m) { put32(m, 4, 0xFFFFFFFF); }},
        {"cog pc past the code", 13, [&](vornNetMsg& m) { put32(m, 16, codeLength); }},
        {"cog type change", 13, [&](vornNetMsg& m) { m.payload[40] = VORNCOG_TYPE_STRING; }},
        {"cog unknown type", 13, [&](vornNetMsg& m) { m.payload[40] = 9; }},
        {"cog pulse flag without its words", 13, [&](vornNetMsg& m) { m.payload[8] |= VORNCOG_FLAG_PULSE; }},
        {"event short", 23, [](vornNetMsg& m) { --m.length; }},
        {"event slot 0", 23, [&](vornNetMsg& m) { put16(m, 20, 0); }},
        {"event slot 5", 23, [&](vornNetMsg& m) { put16(m, 20, 5); }},
        {"event slot without callback", 23, [&](vornNetMsg& m) { put16(m, 20, 3); }},
        {"event negative slot", 23, [&](vornNetMsg& m) { put16(m, 20, 0xFFFF); }},
        {"remove unknown", 35, [&](vornNetMsg& m) { m.length = 4; put32(m, 0, 500); }},
        {"remove short", 35, [&](vornNetMsg& m) { m.length = 3; }},
        {"script message short", 8, [](vornNetMsg& m) { m.length = 33; }},
        {"script message sector", 8, [&](vornNetMsg& m) { m.length = 34; m.payload[6] = 5; put32(m, 8, 40); }},
        {"script message instance", 8, [&](vornNetMsg& m) { m.length = 34; put16(m, 4, 3); }},
    };
    for (const Case& c : cases)
    {
        vornNetMsg m = find(c.id);
        m.id = c.id;
        c.edit(m);
        EXPECT_EQ(0, vornNetMsg_Dispatch(&m)) << c.what;
        ASSERT_EQ(before, Dump()) << c.what;
    }
}

TEST_F(NetSyncTest, SectorFlagsSwitchTheAdjoinsOnlyWhenTheBitChanges)
{
    NewWorld();
    vornSector* room = &world->sectors[0];
    vornAdjoin* adjoin = room->firstAdjoin;
    ASSERT_NE(nullptr, adjoin);
    room->flags |= VORNSECTOR_ADJOINS_OFF;
    vornNetWorld_SendSectorFlags(room, 0, VORNNETMSG_ALL_CHANNELS);
    room->flags &= ~VORNSECTOR_ADJOINS_OFF;
    std::vector<vornNetMsg> sent = Sent();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(0, sent[0].sequence); // switching off goes plain
    EXPECT_EQ(1, vornNetMsg_Dispatch(&sent[0]));
    EXPECT_FALSE(adjoin->flags & VORNADJOIN_VISIBLE);
    const uint32_t off = adjoin->flags;
    EXPECT_EQ(1, vornNetMsg_Dispatch(&sent[0]));
    EXPECT_EQ(off, adjoin->flags);
    // A surface whose material has no such cel takes the current one.
    vornSurface* wall = &world->surfaces[1];
    wall->face.cel = 3;
    vornNetWorld_SendSurface(wall, 0, VORNNETMSG_ALL_CHANNELS);
    sent = Sent();
    EXPECT_EQ(1, vornNetMsg_Dispatch(&sent[0]));
    EXPECT_EQ(-1, wall->face.cel);
}
