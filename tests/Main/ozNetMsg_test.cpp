// The game's messages on the sample level in the real program, headless: each message written by its
// sender goes through the loopback pair in its network form and, handled, brings back the state it
// carries; golden bytes pin the layouts; damaged and hostile messages are refused and change nothing;
// a save written mid-duel and loaded back restores the blades, the first-person model, the target
// marker and the waggle.

#include "ozNetMsg.h"

#include "gameTest.h"
#include "support/sampleRoute.h"
#include "support/netKit.h"

#include "ozCog.h"
#include "ozDevConsole.h"
#include "ozEpisode.h"
#include "ozHud.h"
#include "ozPlayer.h"
#include "ozSaber.h"

#include "vornMain.h"
#include "vornMode.h"
#include "vornModel.h"
#include "vornMultiplayer.h"
#include "vornNetLoop.h"
#include "vornNetMsg.h"
#include "vornPlayer.h"
#include "vornPuppet.h"
#include "vornSaveGame.h"
#include "vornSector.h"
#include "vornSoundClass.h"
#include "vornTemplate.h"
#include "vornThing.h"
#include "vornTime.h"
#include "vornWorld.h"

#include "stdRandom.h"
#include "tsKeyframe.h"
#include "tsMaterial.h"
#include "tsMatrix.h"
#include "tsModel3.h"
#include "tsPuppet.h"

#include "platTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
using netKit::Sent;
using netKit::Hex;
// Both ids differ from the slot numbers 0 and 1, so code that confuses a slot with a network id
// gives a wrong value in the comparisons below.
constexpr int32_t HOST = 100;   // the loop's side 0 and the host's network id
constexpr int32_t CLIENT = 200; // side 1: the other player, slot 1

// Finds a thing by walking the level's array and returns the first one in use that bears the name,
// or null when there is no world or no match. The pointer goes straight into the world's array, so
// look the thing up again after a load.
vornThing* Named(const char* name)
{
    vornWorld* world = vornWorld_current;
    // highestThing is the index of the last thing and not a count, hence the <=. Free entries are
    // skipped because a name left in one would otherwise match.
    for (int32_t i = 0; world && world->things && i <= world->highestThing; ++i)
        if (world->things[i].type != VORNTHING_FREE && std::strcmp(world->things[i].name, name) == 0)
            return &world->things[i];
    return nullptr;
}

// Read from the current world at each call, so the result follows a level change or a load; it is
// null while no world is open.
vornThing* Player()
{
    return vornWorld_current ? vornWorld_current->localPlayer : nullptr;
}

const char* ModelOf(const tsThing& drawable)
{
    // The dash stands for both "not a model" and "no model set", which keeps a null pointer out of
    // the %s of the dumps.
    return drawable.kind == TS_THING_MODEL && drawable.model ? drawable.model->name : "-";
}

const char* TemplateName(const vornThing* templ)
{
    return templ ? templ->name : "-";
}

// Gives the hex text of the low 16 bits, low byte first, as the messages store them: 0x1234
// becomes "3412". Higher bits are dropped, so a negative value cast to unsigned works too.
std::string Le16(uint32_t v)
{
    char b[8];
    std::snprintf(b, sizeof b, "%02x%02x", v & 0xFF, (v >> 8) & 0xFF);
    return b;
}

// Low half first, then the high half: 6 becomes "06000000" and 0xFFFFFFFF becomes "ffffffff".
std::string Le32(uint32_t v)
{
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}

// A name field of 32 bytes.
std::string Field(const char* name)
{
    std::string s;
    char b[4];
    // Yields two hex digits per byte, 64 in all. Past the end of the name the bytes are 00, so
    // "qv.snd" gives 71762e736e64 followed by 26 zero bytes; the cuts with substr further down
    // rely on this fixed width.
    for (size_t i = 0; i < OZNETMSG_NAME_SIZE; ++i)
    {
        std::snprintf(b, sizeof b, "%02x", i < std::strlen(name) ? static_cast<unsigned char>(name[i]) : 0);
        s += b;
    }
    return s;
}

// What a game record holds, as text (the sweep only with sweep).
std::string RecordDump(const ozPlayerInfo& r, bool sweep = true)
{
    // Two records count as equal when their texts are equal. The numbers are printed with %g,
    // which keeps six significant digits, so a smaller difference goes unnoticed; a new field that
    // a message carries has to be added here before the tests can see it.
    char line[512];
    const tsBeam& beam = r.bladeBeam;
    std::snprintf(line, sizeof line,
                  "owner %d blade %d %s %s %g %g length %g full %g twinkle %d %d sparks %s %s %s super %d %d %d "
                  "mesh %s pov %s\n",
                  r.owner ? static_cast<int>(r.owner->index) : -1, ozSaber_HasBlade(&r),
                  beam.bodyFace.material ? beam.bodyFace.material->name : "-",
                  beam.capFace.material ? beam.capFace.material->name : "-", beam.baseWidth, beam.tipWidth, beam.length,
                  r.fullLength, r.twinkleMin, r.twinkleMax, TemplateName(r.wallSparks), TemplateName(r.bloodSparks),
                  TemplateName(r.saberSparks), r.superFlags[0], r.superFlags[1], r.superFlags[2], ModelOf(r.weaponMesh),
                  ModelOf(r.povModel));
    std::string out = line;
    // The sweep has a line of its own so that the save test can leave it out of its comparison.
    if (sweep)
    {
        std::snprintf(line, sizeof line, " sweep %d %g %g %g\n", r.sweepOn, r.damage, r.range, r.extra);
        out += line;
    }
    // A record without a mixer prints no track lines at all, so losing or gaining the mixer
    // changes the text as well.
    for (int i = 0; r.povMixer && i < TSPUPPET_MAX_TRACKS; ++i)
    {
        const tsPuppetTrack& t = r.povMixer->tracks[i];
        std::snprintf(line, sizeof line, " track %d %x %s %d %d %d %g %g %g %g\n", i, t.flags,
                      t.keyframe ? t.keyframe->name : "-", t.kept, t.lowPriority, t.highPriority, t.speed, t.weight,
                      t.time, t.prevTime);
        out += line;
    }
    return out;
}

// The game's state these messages carry, as text.
std::string GameState(bool sweep = true)
{
    // Joins the counts, both record arrays, the target marker, the waggle and the local player
    // into one text. Tests take it before and after an action and compare the two, so a stray
    // change in one of these places is caught without naming it.
    std::string out;
    char line[256];
    // The counts are printed first, so a record added or removed shows even before its contents
    // are compared.
    std::snprintf(line, sizeof line, "records %d armed %d\n", ozPlayer_recordCount, ozPlayer_armedCount);
    out += line;
    for (int i = 0; i < ozPlayer_recordCount; ++i)
        out += "player " + RecordDump(ozPlayer_records[i], sweep);
    for (int i = 0; i < ozPlayer_armedCount; ++i)
        out += "armed " + RecordDump(ozPlayer_armed[i], sweep);
    int colours[3];
    ozHud_GetTargetColors(colours);
    const vornThing* target = ozHud_GetTarget();
    const ozPlayerWaggle& w = ozPlayer_waggle;
    std::snprintf(line, sizeof line, "target %d colours %d %d %d waggle %g %g %g %g\n",
                  target ? static_cast<int>(target->index) : -1, colours[0], colours[1], colours[2], w.vector.x,
                  w.vector.y, w.vector.z, w.speed);
    out += line;
    // With no local player this line is missing, so a player who vanished also makes the text
    // differ.
    if (const vornThing* p = Player())
    {
        std::snprintf(line, sizeof line, "player model %s sounds %s team %d entry %d\n", ModelOf(p->render),
                      p->soundClass ? p->soundClass->name : "-", vornPlayer_slots[0].team, ozEpisode_current.current);
        out += line;
    }
    return out;
}

// A message built by hand, as a peer (or a forger) would send it.
vornNetMsg Make(uint16_t id, const std::function<void(tByteWriter*)>& write, int32_t sender = HOST)
{
    // The writer fills the message's body between Begin and End, and End must return 1 for the
    // message to be usable. The sender is set afterwards because it is not part of the written
    // bytes; it says who the handler believes the message came from.
    vornNetMsg msg{};
    tByteWriter w = vornNetMsg_Begin(&msg, id);
    write(&w);
    EXPECT_EQ(1, vornNetMsg_End(&msg, &w));
    msg.sender = sender;
    return msg;
}

void Name(tByteWriter* w, const char* name)
{
    stdBytes_WriteText(w, name, OZNETMSG_NAME_SIZE);
}

// A name field filled to its end: no terminator inside it.
void Unterminated(tByteWriter* w)
{
    for (size_t i = 0; i < OZNETMSG_NAME_SIZE; ++i)
        stdBytes_WriteU8(w, 'a');
}
} // namespace

// The fixture for these tests: a single process plays both machines. StartLevel comes first, then
// OpenLoop, then as many switches between Single and Multiplayer as a test wants, and Finish last.
// Sending leaves messages in the loop, Sent takes them out, and Deliver hands them to the handlers
// of the same process in whatever role it has by then.
class NetMsgGame : public SampleGameTest
{
protected:
    static void Frame()
    {
        // The clock moves before the tick, so that the tick finds one frame's time gone by; the
        // other way round the first tick would see no time pass.
        platTest_AdvanceClock(sampleRoute::FRAME_MS);
        vornMain_Tick();
    }

    void StartLevel()
    {
        // The ASSERT lines here leave this function and not the calling test, since that is how a
        // fatal failure in a helper works in googletest.
        ASSERT_NE(IntoANewSampleGame(), nullptr);
        ASSERT_NE(nullptr, ozSaber_GetRecord(Player()));
        vornThing* duelist = Named("duelist");
        ASSERT_NE(nullptr, ozSaber_GetRecord(duelist));
        // The duellist's blade as its script gives it, drawn with the sample's blade materials.
        ozSaber_Setup(duelist, OZPLAYER_SABER_SIDE, OZPLAYER_SABER_TIP, 0.012f, 0.008f, 0.6f,
                      vornTemplate_GetByName(OZPLAYER_SPARKS_WALL), vornTemplate_GetByName(OZPLAYER_SPARKS_BLOOD),
                      vornTemplate_GetByName(OZPLAYER_SPARKS_SABER));
        // The saber info tests and several of the refused messages start from a duellist with a
        // blade, so its presence is checked once here.
        ASSERT_TRUE(ozSaber_HasBlade(ozSaber_GetRecord(duelist)));
    }

    void OpenLoop()
    {
        // The hooks are copied before the loop pair is opened. Each Multiplayer() call starts from
        // this copy, so switching roles many times does not pile one change on another.
        savedNet = *vornNetMsg_GetHooks();
        netKit::OpenLoop(HOST, CLIENT);
        vornNetLoop_SetSide(0);
        loopOpen = true;
    }

    // Back to single play, the loop closed: what the program's shutdown expects.
    void Finish()
    {
        // Single has to run while loopOpen is still true, because it puts the saved hooks back
        // under that condition. The loop is closed after that, and the game is shut down last.
        Single();
        if (loopOpen)
        {
            netKit::CloseLoop();
            loopOpen = false;
        }
        ozMain_Shutdown();
    }

    // A two-player game in which this machine is the host (slot 0) or the client (slot 1).
    void Multiplayer(bool host)
    {
        vornMode_block.submodeFlags |= VORNMODE_SUBMODE_MULTIPLAYER;
        // The role is this one flag. The host's id stays HOST in both roles, so a message stamped
        // HOST comes from the host even while this process plays the client.
        vornMultiplayer_host = host ? 1 : 0;
        vornMultiplayer_hostId = HOST;
        vornNetMsgHooks hooks = savedNet;
        // Id 100 maps to slot 0 and id 200 to slot 1; another id gives -1, meaning no player. The
        // reverse hook below gives 0 for a slot without a player. The lambdas capture nothing,
        // which lets them be used as plain function pointers.
        hooks.playerOfNetId = [](int32_t id) { return id == HOST ? 0 : id == CLIENT ? 1 : -1; };
        hooks.netIdOfSlot = [](int slot) { return slot == 0 ? HOST : slot == 1 ? CLIENT : 0; };
        vornNetMsg_SetHooks(&hooks);
    }

    void Single()
    {
        // Undoes all that Multiplayer sets, and clears the game flags too, so that team play set
        // by one step does not reach the next.
        vornMode_block.submodeFlags &= ~VORNMODE_SUBMODE_MULTIPLAYER;
        vornMultiplayer_host = 0;
        vornMultiplayer_hostId = 0;
        vornMultiplayer_gameFlags = 0;
        // Before OpenLoop has run, savedNet is still all zero, and setting it would wipe the hooks
        // in use.
        if (loopOpen) vornNetMsg_SetHooks(&savedNet);
    }

    // Each message handled as the receiving machine would; the handlers' results, in order.
    static std::vector<int> Deliver(std::vector<vornNetMsg> messages, int32_t sender = HOST)
    {
        // The vector is taken by value, so the sender is stamped on copies. A test can deliver the
        // same messages twice, once as the host's and once as a client's, and compare the results.
        std::vector<int> results;
        for (vornNetMsg& m : messages)
        {
            m.sender = sender;
            // In these tests 1 means the message was taken, which includes one that the receiver
            // rightly ignores, and 0 means it was refused.
            results.push_back(vornNetMsg_Dispatch(&m));
        }
        return results;
    }

    // Empties the loop and expects exactly one message in it with the given id. A message left
    // over from an earlier step is therefore reported here, at the next call.
    static vornNetMsg One(uint16_t id)
    {
        std::vector<vornNetMsg> sent = Sent();
        // These checks do not stop the test, so an empty loop has to give back a zeroed message
        // instead of reading sent[0].
        EXPECT_EQ(1u, sent.size());
        EXPECT_EQ(id, sent.empty() ? 0 : sent[0].id);
        return sent.empty() ? vornNetMsg{} : sent[0];
    }

    // The first keyframe of the level.
    static tsKeyframe* SomeKeyframe(int32_t* index)
    {
        // Looks at indices 0 to 15 and takes the first that holds a keyframe. When none does,
        // *index is left as it was, which is why the callers start it at -1.
        for (int32_t i = 0; i < 16; ++i)
            if (tsKeyframe* kf = vornPuppet_GetKeyframeByIndex(i))
            {
                *index = i;
                return kf;
            }
        return nullptr;
    }

    vornNetMsgHooks savedNet{};
    bool loopOpen = false;
};

// Most steps follow one pattern: set the state, keep its text, send, catch the message, wipe the
// state, deliver the message and compare the text. The wipe matters most, because without it a
// handler that did nothing would pass. The steps share one running game, so each leaves state that
// later ones build on.
TEST_F(NetMsgGame, EachMessageBringsBackTheStateItCarries)
{
    StartLevel();
    OpenLoop();
    vornThing* player = Player();
    vornThing* duelist = Named("duelist");
    ozPlayerInfo* mine = ozSaber_GetRecord(player);
    ozPlayerInfo* its = ozSaber_GetRecord(duelist);

    // 48: the sweep's values.
    ozSaber_EnableSweep(player, 3.0f, 0.5f, 0.25f);
    std::string before = RecordDump(*mine);
    ASSERT_EQ(1, ozNetMsg_SendSaberFlags(player));
    vornNetMsg m = One(OZNETMSG_SABER_STATE);
    // 14 bytes are the 16-bit thing index and three 32-bit floats: 2 + 3 * 4.
    EXPECT_EQ(14u, m.length);
    ozSaber_DisableSweep(player);
    // Switching the sweep off is followed by zeroing its three values by hand, so that the text
    // can match again only if the message brings back the values as well as the switch.
    mine->damage = mine->range = mine->extra = 0.0f;
    EXPECT_EQ(std::vector<int>{1}, Deliver({m}));
    EXPECT_EQ(before, RecordDump(*mine));

    // 49 with a blade: materials, sizes, length, sparks, twinkles and super flags.
    ASSERT_TRUE(ozSaber_HasBlade(its));
    // A quarter is less than the full length of 0.6 set in StartLevel, so a handler that took the
    // full length for the present one would be found out.
    its->bladeBeam.length = 0.25f;
    its->twinkleMin = 3;
    its->twinkleMax = 11;
    its->superFlags[1] = 5;
    its->saberSparks = vornTemplate_GetByName(OZPLAYER_SPARKS_SABER);
    before = RecordDump(*its);
    ASSERT_EQ(1, ozNetMsg_SendSaberInfo(duelist));
    m = One(OZNETMSG_SABER_INFO);
    // 114 bytes: 16 for kind, record, thing id, mesh and the two twinkle counts, 12 for three
    // floats, 64 for two material names, 4 for the length, 12 for three spark templates and 6 for
    // the super flags.
    EXPECT_EQ(114u, m.length);
    // Everything the message carries is taken away from the record here, from the blade to the
    // spark templates, so the equal text below has to come from the handler.
    ozSaber_FreeBlade(its);
    its->twinkleMin = its->twinkleMax = its->superFlags[1] = 0;
    its->fullLength = 0.0f;
    its->wallSparks = its->bloodSparks = its->saberSparks = nullptr;
    EXPECT_EQ(std::vector<int>{1}, Deliver({m}));
    EXPECT_EQ(before, RecordDump(*its));
    // Without a blade the message is shorter, and the record keeps no blade.
    ozSaber_FreeBlade(its);
    before = RecordDump(*its);
    ASSERT_EQ(1, ozNetMsg_SendSaberInfo(duelist));
    m = One(OZNETMSG_SABER_INFO);
    // 72 bytes fewer than with a blade: the two 32-byte material names and 8 bytes of sizes are
    // left out, 114 - 72 = 42.
    EXPECT_EQ(42u, m.length);
    // One value is changed after sending, so that the delivery has something to put back.
    its->twinkleMax = 1;
    EXPECT_EQ(std::vector<int>{1}, Deliver({m}));
    EXPECT_EQ(before, RecordDump(*its));

    // 50: the first-person model's tracks, a used one with every field.
    ASSERT_NE(nullptr, mine->povMixer);
    int32_t keyframeIndex = -1;
    tsKeyframe* keyframe = SomeKeyframe(&keyframeIndex);
    ASSERT_NE(nullptr, keyframe);
    // The level may already have tracks playing on this mixer. They are cleared because a used
    // track takes more bytes than an empty one and would change the length checked below.
    for (tsPuppetTrack& t : mine->povMixer->tracks)
        t = tsPuppetTrack{};
    tsPuppetTrack& used = mine->povMixer->tracks[2];
    // Every field gets a value different from its neighbours', so two fields swapped between
    // writing and reading show in the text.
    used.flags = TS_TRACK_ACTIVE | TS_TRACK_PLAYING;
    used.keyframe = keyframe;
    used.kept = 77;
    used.lowPriority = 2;
    used.highPriority = 4;
    used.speed = 15.0f;
    used.weight = 0.5f;
    used.time = 1.5f;
    used.prevTime = 1.0f;
    before = RecordDump(*mine);
    ASSERT_EQ(1, ozNetMsg_SendPovState(mine));
    m = One(OZNETMSG_POV_STATE);
    // 8 bytes for the player index and the model, then 4 bytes of flags for each of the four
    // tracks, then 28 more for the one in use: 8 + 16 + 28 = 52. An empty track sends its flags
    // and nothing else.
    EXPECT_EQ(8u + 4 * 4 + 28, m.length);
    for (tsPuppetTrack& t : mine->povMixer->tracks)
        t = tsPuppetTrack{};
    EXPECT_EQ(std::vector<int>{1}, Deliver({m}));
    EXPECT_EQ(before, RecordDump(*mine));
    // From a sender whose model had no mixer only the index and the model come: taken, tracks as they are.
    m.length = 8;
    EXPECT_EQ(std::vector<int>{1}, Deliver({m}));
    EXPECT_EQ(before, RecordDump(*mine));

    // 51: a keyframe played on the first-person model (received only).
    for (tsPuppetTrack& t : mine->povMixer->tracks)
        t = tsPuppetTrack{};
    m = Make(OZNETMSG_POV_KEYFRAME, [&](tByteWriter* w)
             {
                 stdBytes_WriteU16(w, static_cast<uint16_t>(player->index));
                 stdBytes_WriteU16(w, static_cast<uint16_t>(keyframeIndex));
                 stdBytes_WriteI16(w, 1);
                 stdBytes_WriteU32(w, 0);
             });
    EXPECT_EQ(1, vornNetMsg_Dispatch(&m));
    bool played = false;
    // Which track the mixer picks is not laid down here, so a match on any of them will do. It
    // must hold the keyframe with priorities 1 and 3.
    for (const tsPuppetTrack& t : mine->povMixer->tracks)
        played = played || (t.flags && t.keyframe == keyframe && t.lowPriority == 1 && t.highPriority == 3);
    EXPECT_TRUE(played);

    // 53 and 54, as a save file carries them.
    m = Make(OZNETMSG_TARGET, [&](tByteWriter* w)
             {
                 // Five 16-bit values: 1, the index of the marked thing and the three colours. The
                 // index is a position in the level's array, with -1 for no thing, as the next
                 // message shows.
                 for (int v : {1, static_cast<int>(duelist->index), 11, 22, 33})
                     stdBytes_WriteI16(w, static_cast<int16_t>(v));
             });
    EXPECT_EQ(1, vornNetMsg_Dispatch(&m));
    EXPECT_EQ(duelist, ozHud_GetTarget());
    int colours[3];
    ozHud_GetTargetColors(colours);
    EXPECT_EQ(11, colours[0]);
    EXPECT_EQ(33, colours[2]);
    m = Make(OZNETMSG_TARGET, [&](tByteWriter* w)
             {
                 for (int v : {1, -1, 0, 0, 0})
                     stdBytes_WriteI16(w, static_cast<int16_t>(v));
             });
    EXPECT_EQ(1, vornNetMsg_Dispatch(&m));
    EXPECT_EQ(nullptr, ozHud_GetTarget()) << "no thing turns the marker off";
    m = Make(OZNETMSG_WAGGLE, [](tByteWriter* w)
             {
                 for (float v : {1.0f, 2.0f, 3.0f, 0.5f})
                     stdBytes_WriteF32(w, v);
             });
    EXPECT_EQ(1, vornNetMsg_Dispatch(&m));
    EXPECT_EQ(2.0f, ozPlayer_waggle.vector.y);
    EXPECT_EQ(0.5f, ozPlayer_waggle.speed);

    // 55: a script text on the message lines; never to a slot without a network id.
    ASSERT_EQ(1, ozNetMsg_SendText(1, -1));
    m = One(OZNETMSG_TEXT);
    ozDevConsole_ClearMessages();
    EXPECT_EQ(std::vector<int>{1}, Deliver({m}));
    ASSERT_EQ(1, ozDevConsole_GetLineCount());
    EXPECT_EQ(std::u16string(ozCog_GetText(1)), std::u16string(ozDevConsole_GetLine(0)->text));
    EXPECT_EQ(0, ozNetMsg_SendText(1, 0));
    EXPECT_EQ(0, ozNetMsg_SendText(1, 5));
    EXPECT_TRUE(Sent().empty());

    // 59: the weapon mesh with the twinkle counts.
    tsThing_FreeEntry(&its->weaponMesh);
    tsThing_Init(&its->weaponMesh, nullptr);
    tsThing_SetModel(&its->weaponMesh, vornModel_Load("key.3do", 1));
    its->twinkleMin = 4;
    its->twinkleMax = 9;
    before = RecordDump(*its);
    ASSERT_EQ(1, ozNetMsg_SendWeaponMesh(duelist));
    m = One(OZNETMSG_WEAPON_MESH);
    tsThing_FreeEntry(&its->weaponMesh);
    // After freeing, the mesh is replaced by an empty one, which the dump prints as a dash until
    // the message puts the model back.
    its->weaponMesh = tsThing{};
    its->twinkleMin = its->twinkleMax = 0;
    EXPECT_EQ(std::vector<int>{1}, Deliver({m}));
    EXPECT_EQ(before, RecordDump(*its));

    // 56: sent three times; the host's is taken, a client's refused.
    Multiplayer(true);
    // The process sends as the host, and then turns into the client to handle what it sent. Each
    // of the three copies is accepted with 1, so a repeated end of level does no harm.
    ASSERT_EQ(1, ozNetMsg_SendEndLevel());
    std::vector<vornNetMsg> ends = Sent();
    ASSERT_EQ(3u, ends.size());
    Multiplayer(false);
    EXPECT_EQ((std::vector<int>{1, 1, 1}), Deliver(ends, HOST));
    EXPECT_EQ((std::vector<int>{0, 0, 0}), Deliver(ends, CLIENT));

    // A player joins: the host repeats the pending end of the level; every machine shows its blade and
    // its character.
    auto ids = [](const std::vector<vornNetMsg>& messages)
    {
        std::vector<int> out;
        for (const vornNetMsg& msg : messages)
            out.push_back(msg.id);
        return out;
    };
    Multiplayer(true);
    ozNetMsg_OnPlayerJoined();
    // The ids in sending order: three times the end of the level, then the blade (49) and the
    // character (58). A client that sees the same join sends the last two alone.
    EXPECT_EQ((std::vector<int>{56, 56, 56, 49, 58}), ids(Sent()));
    Multiplayer(false);
    ozNetMsg_OnPlayerJoined();
    EXPECT_EQ((std::vector<int>{49, 58}), ids(Sent()));
    // The pending end lasts its ten seconds (the join above started them again): a host joined by a
    // player once they are over tells it nothing of an end.
    const uint32_t joinedAt = vornTime_gameTimeMs;
    Multiplayer(true);
    // One millisecond before the end of the delay the end of the level is still pending, so the
    // host repeats it.
    vornTime_gameTimeMs = joinedAt + OZNETMSG_END_DELAY_MS - 1;
    ozNetMsg_OnPlayerJoined();
    EXPECT_EQ((std::vector<int>{56, 56, 56, 49, 58}), ids(Sent()));
    // The join just handled started the delay afresh, so a whole delay is added to the present
    // time. That lands exactly on its end, which shows that the end no longer counts as pending
    // once the full delay has passed.
    vornTime_gameTimeMs += OZNETMSG_END_DELAY_MS;
    ozNetMsg_OnPlayerJoined();
    EXPECT_EQ((std::vector<int>{49, 58}), ids(Sent()));
    // The clock goes back to where it was, so the jump does not reach the steps below.
    vornTime_gameTimeMs = joinedAt;

    // The chat line talks to everyone in a multiplayer game (the engine's chat message, with the local
    // slot as its sender); in single play, or after Tab switched it to commands, it runs the line as a
    // command and sends nothing.
    struct ChatCase
    {
        bool multiplayer;
        const char16_t* typed;
    };
    // The carriage return ends the line and closes the chat. In the second case the Tab comes
    // first, so the same word is run as a command even though the game is a multiplayer one.
    for (const ChatCase& c : {ChatCase{true, u"hello\r"}, ChatCase{true, u"\thello\r"}, ChatCase{false, u"hello\r"}})
    {
        if (c.multiplayer)
            Multiplayer(false);
        else
            Single();
        ozHud_OpenChat();
        for (char16_t key : std::u16string(c.typed))
            ozHud_ChatKey(key);
        EXPECT_FALSE(ozHud_ChatIsOpen());
        std::vector<vornNetMsg> said = Sent();
        if (!c.multiplayer || c.typed[0] == u'\t')
        {
            EXPECT_TRUE(said.empty()) << c.multiplayer;
            // A line run as a command has no message to look at, so the byte check below is
            // skipped for it.
            continue;
        }
        ASSERT_EQ(1u, said.size());
        EXPECT_EQ(VORNMULTIPLAYER_MSG_CHAT, said[0].id);
        // The body is -1, the local slot, the length and the text. The length is 6 for "hello"
        // because it counts the closing zero, and the typed 16-bit characters go out as single
        // bytes.
        EXPECT_EQ(Le32(0xFFFFFFFF) + Le32(static_cast<uint32_t>(vornPlayer_localSlot)) + Le32(6) + "68656c6c6f00",
                  Hex(said[0]));
    }
    Finish();
}

// A character: a client asks the host, the host applies it and tells everyone; a team game puts the
// team model on every player; a model that does not exist changes nothing and tells no one.
TEST_F(NetMsgGame, TheHostDecidesEveryCharacter)
{
    // The team model of team 1, beside the resources.
    std::filesystem::create_directories(game.Path("resource/3do"));
    // Copies a model the sample already has to the name the game will ask for as the team model.
    // The single quotes keep the shell from eating the backslash in the archive path. The file is
    // written in lower case while the game asks for qvX0.3do, so the lookup has to ignore case.
    const std::string copy = std::string(OZTOOL_PATH) + " gob cat '" + game.Path("resource/sample.gob") +
                             "' '3do\\figure.3do' > '" + game.Path("resource/3do/qvx0.3do") + "'";
    ASSERT_EQ(0, std::system(copy.c_str()));
    StartLevel();
    OpenLoop();
    vornThing* player = Player();
    // Kept so that the player can be given its first model again between steps; otherwise an
    // earlier success would hide a later step that did nothing.
    tsModel3* own = player->render.model;
    ASSERT_NE(nullptr, own);

    Multiplayer(false);
    ASSERT_EQ(1, ozNetMsg_RequestCharacter(player, "figure.3do", "walker.snd", "sabergreen1.mat", "sabergreen0.mat"));
    std::vector<int32_t> targets;
    std::vector<vornNetMsg> sent = Sent(1, &targets);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(OZNETMSG_CHARACTER_REQUEST, sent[0].id);
    EXPECT_EQ(HOST, targets[0]) << "a request goes to the host alone";
    // A request is the player's network id followed by four name fields: 4 + 4 * 32 = 132 bytes.
    EXPECT_EQ(Le32(static_cast<uint32_t>(player->netId)) + Field("figure.3do") + Field("walker.snd") +
                  Field("sabergreen1.mat") + Field("sabergreen0.mat"),
              Hex(sent[0]));
    EXPECT_EQ(std::vector<int>{1}, Deliver(sent, HOST)) << "a client ignores requests";
    // The result was 1 though nothing changed: the client took the message and left the model
    // alone. The model has to be checked as well, since the result does not tell the two apart.
    EXPECT_EQ(own, player->render.model);

    Multiplayer(true);
    // The very message the client ignored is delivered again, now that this process is the host.
    EXPECT_EQ(std::vector<int>{1}, Deliver(sent, CLIENT));
    EXPECT_STREQ("figure.3do", ModelOf(player->render));
    ASSERT_NE(nullptr, player->soundClass);
    EXPECT_STREQ("walker.snd", player->soundClass->name);
    // These are the host's words to everyone. They are kept and delivered twice below, once from
    // the wrong sender and once from the right one.
    std::vector<vornNetMsg> told = Sent();
    ASSERT_EQ(1u, told.size());
    EXPECT_EQ(OZNETMSG_CHARACTER, told[0].id);

    // The client takes the character from the host, never from another player.
    Multiplayer(false);
    vornThing_SetModel(player, own);
    EXPECT_EQ(std::vector<int>{0}, Deliver(told, CLIENT));
    EXPECT_EQ(own, player->render.model);
    EXPECT_EQ(std::vector<int>{1}, Deliver(told, HOST));
    EXPECT_STREQ("figure.3do", ModelOf(player->render));

    // A model that does not exist: nothing changes and nothing is sent.
    Multiplayer(true);
    vornThing_SetModel(player, own);
    // On the host a request is handled on the spot, so the model can be compared at once. The call
    // returns 1 even for a model that cannot be found; the unchanged model and the empty loop show
    // that it had no effect.
    ASSERT_EQ(1, ozNetMsg_RequestCharacter(player, "nothere.3do", "", "", ""));
    EXPECT_EQ(own, player->render.model);
    EXPECT_TRUE(Sent().empty());

    // A team game: the team's model and sound class, whatever was asked.
    vornMultiplayer_gameFlags = OZNETMSG_TEAM_PLAY | OZNETMSG_TEAM_MODELS;
    vornPlayer_slots[0].team = 1;
    ASSERT_EQ(1, ozNetMsg_RequestCharacter(player, "figure.3do", "walker.snd", "", ""));
    EXPECT_STRCASEEQ("qvX0.3do", ModelOf(player->render));
    told = Sent();
    ASSERT_EQ(1u, told.size());
    // The first 8 hex digits are the player's id. The 128 after them are the 64 bytes of the model
    // and sound class names, where the team's names stand in place of the ones asked for.
    EXPECT_EQ(Field("qvX0.3do") + Field("qv.snd"), Hex(told[0]).substr(8, 128));
    // With 0x20 the characters stay as they are.
    vornMultiplayer_gameFlags |= OZNETMSG_NO_CHARACTERS;
    vornThing_SetModel(player, own);
    // Nothing may be sent here either: a leftover message would be counted by One() at the end of
    // the next step.
    ASSERT_EQ(1, ozNetMsg_RequestCharacter(player, "figure.3do", "", "", ""));
    EXPECT_EQ(own, player->render.model);

    // A team change on the host: the team, and the settings sent again.
    vornMultiplayer_gameFlags = OZNETMSG_TEAM_PLAY | OZNETMSG_TEAM_MODELS;
    // Set to 0 first, so that the 1 found below can only come from the team change.
    vornMultiplayer_settingsResend = 0;
    ASSERT_EQ(1, ozNetMsg_SendTeamChange(1));
    EXPECT_EQ(1, vornPlayer_slots[0].team);
    EXPECT_STRCASEEQ("qvX0.3do", ModelOf(player->render));
    EXPECT_EQ(1, vornMultiplayer_settingsResend);
    EXPECT_EQ(OZNETMSG_CHARACTER, One(OZNETMSG_CHARACTER).id);
    // Without both flags nothing happens; a client's change goes to the host.
    vornMultiplayer_gameFlags = OZNETMSG_TEAM_PLAY;
    // Again the call returns 1 without doing anything; that the team is still 1 and not 3 is what
    // shows it.
    ASSERT_EQ(1, ozNetMsg_SendTeamChange(3));
    EXPECT_EQ(1, vornPlayer_slots[0].team);
    Multiplayer(false);
    ASSERT_EQ(1, ozNetMsg_SendTeamChange(2));
    targets.clear();
    sent = Sent(1, &targets);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(HOST, targets[0]);
    // The slot and then the team, 16 bits each: slot 0 and team 2 give "00000200". The client does
    // not change its own team here, it asks the host.
    EXPECT_EQ(Le16(0) + Le16(2), Hex(sent[0]));
    Finish();
}

// The other tests write and read with the same code, so a layout changed on both sides would pass
// them. Here the bytes are compared with text written out by hand, which fails if a field moves or
// changes size.
TEST_F(NetMsgGame, TheLayoutsKeepTheirBytes)
{
    StartLevel();
    OpenLoop();
    vornThing* player = Player();
    vornThing* duelist = Named("duelist");
    ozPlayerInfo* its = ozSaber_GetRecord(duelist);

    ozSaber_EnableSweep(player, 3.0f, 0.5f, 0.25f);
    ASSERT_EQ(1, ozNetMsg_SendSaberFlags(player));
    // Floats go low byte first: 3.0 is 0x40400000 and so 00004040, 0.5 is 0000003f and 0.25 is
    // 0000803e.
    EXPECT_EQ(Le16(player->index) + "00004040" "0000003f" "0000803e", Hex(One(OZNETMSG_SABER_STATE)));

    ASSERT_EQ(1, ozNetMsg_SendText(7, -1));
    EXPECT_EQ("07000000", Hex(One(OZNETMSG_TEXT)));

    its->twinkleMin = 4;
    its->twinkleMax = 9;
    tsThing_FreeEntry(&its->weaponMesh);
    its->weaponMesh = tsThing{};
    ASSERT_EQ(1, ozNetMsg_SendWeaponMesh(duelist));
    // A record without a mesh sends -1 as its model, then the twinkle counts 4 and 9 in 16 bits
    // each.
    EXPECT_EQ(Le32(duelist->netId) + "ffffffff" "0400" "0900", Hex(One(OZNETMSG_WEAPON_MESH)));

    // The duellist's blade: kind 1, its record, no mesh, the sizes and the two materials.
    ASSERT_TRUE(ozSaber_HasBlade(its));
    its->superFlags[0] = 1;
    ASSERT_EQ(1, ozNetMsg_SendSaberInfo(duelist));
    const std::string info = Hex(One(OZNETMSG_SABER_INFO));
    // These 32 digits are the first 16 bytes. The record's number is its distance from the start
    // of ozPlayer_armed, because kind 1 counts within that array and not among the players.
    EXPECT_EQ("0100" + Le16(static_cast<uint32_t>(its - ozPlayer_armed)) + Le32(duelist->netId) + "ffffffff" "0400" "0900",
              info.substr(0, 32));
    // Digit 56 is byte 28, after the 16 bytes above and three floats; the two names fill the next
    // 64 bytes.
    EXPECT_EQ(Field(its->bladeBeam.bodyFace.material->name) + Field(its->bladeBeam.capFace.material->name),
              info.substr(56, 128));
    // Digit 216 is byte 108, where the three 16-bit super flags close the message. The first was
    // set to 1 above.
    EXPECT_EQ("0100" "0000" "0000", info.substr(216));

    Multiplayer(true);
    ASSERT_EQ(1, ozNetMsg_SendEndLevel());
    // The message carries the level number of the episode's current entry, so there must be one to
    // compare with.
    const ozEpisodeEntry* entry = ozEpisode_GetCurrent(&ozEpisode_current);
    ASSERT_NE(nullptr, entry);
    for (const vornNetMsg& end : Sent())
        EXPECT_EQ(Le32(static_cast<uint32_t>(entry->level)), Hex(end));
    Finish();
}

// Damaged and hostile messages: each refused (0), and the game as it was.
TEST_F(NetMsgGame, DamagedAndHostileMessagesChangeNothing)
{
    StartLevel();
    OpenLoop();
    vornThing* player = Player();
    vornThing* duelist = Named("duelist");
    vornThing* door = Named("door");
    // The door is a real thing without a saber record. It tests messages whose index or id is
    // valid but names the wrong sort of thing.
    ASSERT_NE(nullptr, door);
    int32_t keyframe = -1;
    ASSERT_NE(nullptr, SomeKeyframe(&keyframe));
    const uint16_t me = static_cast<uint16_t>(player->index);
    const int32_t myId = static_cast<int32_t>(player->netId);
    const int32_t itsId = static_cast<int32_t>(duelist->netId);
    const float nan = std::numeric_limits<float>::quiet_NaN();

    enum Mode
    {
        SINGLE,
        HOSTING,
        CLIENTING
    };
    struct Case
    {
        const char* what;
        Mode mode;
        vornNetMsg msg;
    };
    // A good message of this kind has 14 bytes. With extraBytes -1 it has 12, as the last value is
    // cut to two bytes, and with 1 it has 15; both lengths must be refused.
    auto saberState = [&](uint16_t index, float damage, int extraBytes)
    {
        return Make(OZNETMSG_SABER_STATE, [=](tByteWriter* w)
                    {
                        stdBytes_WriteU16(w, index);
                        for (float v : {damage, 1.0f})
                            stdBytes_WriteF32(w, v);
                        // Short: the last value has two bytes of its four.
                        if (extraBytes < 0)
                            stdBytes_WriteI16(w, 0);
                        else
                            stdBytes_WriteF32(w, 0.0f);
                        for (int i = 0; i < extraBytes; ++i)
                            stdBytes_WriteU8(w, 0);
                    });
    };
    // A saber info message with a blade; the edit changes one field as it is written.
    auto saberInfo = [&](int16_t kind, int16_t index, int32_t id, const char* side, float length, bool cut)
    {
        // The arguments are the fields a case may spoil, and the rest is written with usable
        // values, so that the refusal can be put down to the spoilt one. A null side gives a name
        // without a terminator, and cut leaves out the last super flag, for 112 bytes instead of
        // 114.
        return Make(OZNETMSG_SABER_INFO, [=](tByteWriter* w)
                    {
                        stdBytes_WriteI16(w, kind);
                        stdBytes_WriteI16(w, index);
                        stdBytes_WriteI32(w, id);
                        stdBytes_WriteI32(w, -1);
                        stdBytes_WriteI16(w, 8);
                        stdBytes_WriteI16(w, 16);
                        for (float v : {0.12f, 0.0032f, 0.0018f})
                            stdBytes_WriteF32(w, v);
                        if (side)
                            Name(w, side);
                        else
                            Unterminated(w);
                        Name(w, "sabergreen0.mat");
                        stdBytes_WriteF32(w, length);
                        for (int i = 0; i < 3; ++i)
                            stdBytes_WriteI32(w, -1);
                        for (int i = 0; i < (cut ? 2 : 3); ++i)
                            stdBytes_WriteI16(w, 0);
                    });
    };
    auto target = [&](int16_t index, int16_t colour)
    {
        return Make(OZNETMSG_TARGET, [=](tByteWriter* w)
                    {
                        // The constants are spelled as int16_t because a braced list in a
                        // range-for needs one type for all its values.
                        for (int16_t v : {int16_t{1}, index, colour, int16_t{0}, int16_t{0}})
                            stdBytes_WriteI16(w, v);
                    });
    };
    auto character = [&](uint16_t id, int32_t thing, const char* model, const char* sounds, int32_t sender,
                         const char* side = "sabergreen1.mat")
    {
        // A null model or side writes a field with no terminator. The sender is an argument
        // because some of these messages are well formed and have to be refused just for who sent
        // them.
        return Make(id, [=](tByteWriter* w)
                    {
                        stdBytes_WriteI32(w, thing);
                        if (model)
                            Name(w, model);
                        else
                            Unterminated(w);
                        Name(w, sounds);
                        if (side)
                            Name(w, side);
                        else
                            Unterminated(w);
                        Name(w, "sabergreen0.mat");
                    },
                    sender);
    };
    auto team = [&](int16_t slot, int16_t value, int32_t sender)
    {
        return Make(OZNETMSG_TEAM, [=](tByteWriter* w)
                    {
                        stdBytes_WriteI16(w, slot);
                        stdBytes_WriteI16(w, value);
                    },
                    sender);
    };
    auto track = [&](float time, bool cut)
    {
        return Make(OZNETMSG_POV_STATE, [=](tByteWriter* w)
                    {
                        stdBytes_WriteI32(w, 0);
                        // The model is the one the player really has, so the refusal has to come
                        // from the track data after it.
                        stdBytes_WriteI32(w, vornModel_GetIndex(ozPlayer_records[0].povModel.model));
                        stdBytes_WriteU32(w, 1);
                        stdBytes_WriteI32(w, keyframe);
                        stdBytes_WriteI32(w, 0);
                        stdBytes_WriteI16(w, 1);
                        stdBytes_WriteI16(w, 3);
                        for (float v : {1.0f, 1.0f, time, 0.0f})
                            stdBytes_WriteF32(w, v);
                        // The three unused tracks are one zero flags word each. With cut one of
                        // them is missing, so the message ends after 48 bytes where 52 are due.
                        for (int i = 0; i < (cut ? 2 : 3); ++i)
                            stdBytes_WriteU32(w, 0);
                    });
    };
    // The messages are built here, once, from the indices and ids of the running level. Each names
    // the message number it tests in its text, which is what a failure prints.
    const Case cases[] = {
        {"48 short", SINGLE, saberState(me, 1.0f, -1)},
        {"48 long", SINGLE, saberState(me, 1.0f, 1)},
        {"48 thing past the array", SINGLE, saberState(60000, 1.0f, 0)},
        {"48 a door has no blade", SINGLE, saberState(static_cast<uint16_t>(door->index), 1.0f, 0)},
        {"48 damage not a number", SINGLE, saberState(me, nan, 0)},
        {"49 kind 2", SINGLE, saberInfo(2, 0, itsId, "sabergreen1.mat", 0.1f, false)},
        {"49 player record 32", SINGLE, saberInfo(0, 32, myId, "sabergreen1.mat", 0.1f, false)},
        {"49 armed record 16", SINGLE, saberInfo(1, 16, itsId, "sabergreen1.mat", 0.1f, false)},
        {"49 record -1", SINGLE, saberInfo(1, -1, itsId, "sabergreen1.mat", 0.1f, false)},
        {"49 a player's record on an actor", SINGLE, saberInfo(0, 0, itsId, "sabergreen1.mat", 0.1f, false)},
        {"49 an actor's record on a player", SINGLE, saberInfo(1, 0, myId, "sabergreen1.mat", 0.1f, false)},
        {"49 no such thing", SINGLE, saberInfo(1, 0, 0x7FFF0000, "sabergreen1.mat", 0.1f, false)},
        {"49 a door", SINGLE, saberInfo(1, 0, static_cast<int32_t>(door->netId), "sabergreen1.mat", 0.1f, false)},
        {"49 material not terminated", SINGLE, saberInfo(1, 0, itsId, nullptr, 0.1f, false)},
        {"49 material climbs out", SINGLE, saberInfo(1, 0, itsId, "../sabergreen1.mat", 0.1f, false)},
        {"49 material with a folder", SINGLE, saberInfo(1, 0, itsId, "mat\\sabergreen1.mat", 0.1f, false)},
        {"49 length not a number", SINGLE, saberInfo(1, 0, itsId, "sabergreen1.mat", nan, false)},
        {"49 cut short", SINGLE, saberInfo(1, 0, itsId, "sabergreen1.mat", 0.1f, true)},
        {"50 player 1 of 1", SINGLE,
         Make(OZNETMSG_POV_STATE, [](tByteWriter* w)
              {
                  stdBytes_WriteI32(w, 1);
                  stdBytes_WriteI32(w, -1);
              })},
        {"50 player -1", SINGLE,
         Make(OZNETMSG_POV_STATE, [](tByteWriter* w)
              {
                  stdBytes_WriteI32(w, -1);
                  stdBytes_WriteI32(w, -1);
              })},
        {"50 a track time not a number", SINGLE, track(nan, false)},
        {"50 tracks cut short", SINGLE, track(1.0f, true)},
        {"51 thing past the array", SINGLE,
         Make(OZNETMSG_POV_KEYFRAME, [&](tByteWriter* w)
              {
                  stdBytes_WriteU16(w, 60000);
                  stdBytes_WriteU16(w, static_cast<uint16_t>(keyframe));
                  stdBytes_WriteI16(w, 1);
                  stdBytes_WriteU32(w, 0);
              })},
        {"51 no such keyframe", SINGLE,
         Make(OZNETMSG_POV_KEYFRAME, [&](tByteWriter* w)
              {
                  stdBytes_WriteU16(w, me);
                  stdBytes_WriteU16(w, 999);
                  stdBytes_WriteI16(w, 1);
                  stdBytes_WriteU32(w, 0);
              })},
        {"53 target past the array", SINGLE, target(30000, 1)},
        {"53 target -2", SINGLE, target(-2, 1)},
        {"53 colour 300", SINGLE, target(static_cast<int16_t>(duelist->index), 300)},
        {"54 not a number", SINGLE,
         Make(OZNETMSG_WAGGLE, [&](tByteWriter* w)
              {
                  for (float v : {1.0f, nan, 1.0f, 1.0f})
                      stdBytes_WriteF32(w, v);
              })},
        {"55 short", SINGLE, Make(OZNETMSG_TEXT, [](tByteWriter* w) { stdBytes_WriteI16(w, 1); })},
        {"56 from a client", CLIENTING,
         Make(OZNETMSG_END_LEVEL, [](tByteWriter* w) { stdBytes_WriteI32(w, 1); }, CLIENT)},
        {"56 from a client to the host", HOSTING,
         Make(OZNETMSG_END_LEVEL, [](tByteWriter* w) { stdBytes_WriteI32(w, 1); }, CLIENT)},
        {"57 model not terminated", HOSTING, character(OZNETMSG_CHARACTER_REQUEST, myId, nullptr, "", CLIENT)},
        {"57 side material not terminated", HOSTING,
         character(OZNETMSG_CHARACTER_REQUEST, myId, "figure.3do", "", CLIENT, nullptr)},
        {"57 model climbs out", HOSTING, character(OZNETMSG_CHARACTER_REQUEST, myId, "../figure.3do", "", CLIENT)},
        {"57 model from the root", HOSTING, character(OZNETMSG_CHARACTER_REQUEST, myId, "/figure.3do", "", CLIENT)},
        {"57 sound class with a folder", HOSTING,
         character(OZNETMSG_CHARACTER_REQUEST, myId, "figure.3do", "misc\\snd\\walker.snd", CLIENT)},
        {"57 no such thing", HOSTING, character(OZNETMSG_CHARACTER_REQUEST, 0x7FFF0000, "figure.3do", "", CLIENT)},
        {"57 not a player", HOSTING, character(OZNETMSG_CHARACTER_REQUEST, itsId, "figure.3do", "", CLIENT)},
        {"58 from a client", CLIENTING, character(OZNETMSG_CHARACTER, myId, "figure.3do", "", CLIENT)},
        {"58 from a client to the host", HOSTING, character(OZNETMSG_CHARACTER, myId, "figure.3do", "", CLIENT)},
        {"58 model climbs out", CLIENTING, character(OZNETMSG_CHARACTER, myId, "..\\figure.3do", "", HOST)},
        {"59 no such thing", SINGLE,
         Make(OZNETMSG_WEAPON_MESH, [](tByteWriter* w)
              {
                  stdBytes_WriteI32(w, 0x7FFF0000);
                  stdBytes_WriteI32(w, -1);
                  stdBytes_WriteI16(w, 1);
                  stdBytes_WriteI16(w, 2);
              })},
        {"60 on a client", CLIENTING, team(0, 2, HOST)},
        {"60 team 5", HOSTING, team(1, 5, CLIENT)},
        {"60 team 0", HOSTING, team(1, 0, CLIENT)},
        {"60 player 7 of 1", HOSTING, team(7, 2, HOST)},
        {"60 another player's team", HOSTING, team(0, 2, CLIENT)},
    };
    // The marker and three different colours are set beforehand, so that a target message applied
    // halfway would show in the state.
    ozHud_SetTarget(duelist);
    ozHud_SetTargetColors(1, 2, 3);
    // Taken once for the whole table. A case that does change something fails, and so do the ones
    // after it, so read the first failure.
    const std::string before = GameState();
    for (const Case& c : cases)
    {
        if (c.mode == SINGLE)
            Single();
        else
            Multiplayer(c.mode == HOSTING);
        // Set after the role, because Single() clears these flags. With team play on, a refused
        // team message cannot be put down to the game having no teams.
        vornMultiplayer_gameFlags = OZNETMSG_TEAM_PLAY | OZNETMSG_TEAM_MODELS;
        // The table is constant and the dispatcher wants a message it may write to, so it gets a
        // copy.
        vornNetMsg msg = c.msg;
        EXPECT_EQ(0, vornNetMsg_Dispatch(&msg)) << c.what;
        EXPECT_EQ(before, GameState()) << c.what;
        // This also empties the loop, so an answer sent by one case is not blamed on the next.
        EXPECT_TRUE(Sent().empty()) << c.what;
    }
    Finish();
}

// A save written while the duellist's blade is out and the player's first-person model plays, with a
// target marker on the duellist and a waggle of its own: after the duel went on, the load gives back
// every blade record, the first-person tracks, the marker and the waggle.
TEST_F(NetMsgGame, ASaveWrittenMidDuelRestoresTheBlades)
{
    StartLevel();
    // A fixed seed makes the duel run the same way each time, so that the moment of the save can
    // be repeated.
    stdRandom_Seed(7);
    vornThing* player = Player();
    vornWorld* world = vornWorld_current;
    vornThing_SetPosition(player, {57.8f, 4.0f, 5.39f});
    const tsVector3 west{0.0f, 90.0f, 0.0f};
    tsMatrix_BuildRotate34(&player->orientation, &west);
    // Position, direction and sector are set together. The sector given must be the one that holds
    // the position, so change them as a pair.
    vornThing_MoveToSector(player, &world->sectors[sampleRoute::COURT], 1);
    // The test runs up to 450 frames of the duel, and the player has to outlive them for its
    // record to be compared.
    player->actor.health = player->actor.maxHealth = 1000.0f;
    player->gameFlags = OZSABER_LIT | OZSABER_MAY_HIT | OZSABER_FULL_AT_ONCE;
    vornThing* duelist = Named("duelist");
    const ozPlayerInfo* its = ozSaber_GetRecord(duelist);
    // Runs until the blade is partly out, longer than zero and shorter than its full length, for
    // at most 400 frames. With a full length of 0.6 it stops at 0.3 but goes on at 0 or 0.6. A
    // half-drawn blade shows that the present length is saved and not just the full one.
    for (int i = 0; i < 400 && !(ozSaber_GetLength(its) > 0.0f && ozSaber_GetLength(its) < its->fullLength); ++i)
        Frame();
    ASSERT_GT(ozSaber_GetLength(its), 0.0f) << "the duellist lit its blade";
    ozPlayerInfo* mine = ozSaber_GetRecord(player);
    ASSERT_NE(nullptr, mine->povMixer);
    int32_t keyframeIndex = -1;
    tsKeyframe* keyframe = SomeKeyframe(&keyframeIndex);
    ASSERT_NE(nullptr, keyframe);
    // The call gives the track it used, or a negative number when it could not play the keyframe.
    ASSERT_GE(vornPuppet_PlayKeyframe(mine->povMixer, keyframe, 2, 4, 0, nullptr), 0);
    // A blade of the player's own, not the default one the character message rebuilds.
    ozSaber_Setup(player, OZPLAYER_SABER_TIP, OZPLAYER_SABER_SIDE, 0.005f, 0.002f, 0.2f, nullptr,
                  vornTemplate_GetByName(OZPLAYER_SPARKS_BLOOD), nullptr);
    // Shorter than the full length of 0.2 just set, so the two lengths have to be restored
    // separately.
    mine->bladeBeam.length = 0.15f;
    mine->twinkleMax = 12;
    ozHud_SetTarget(duelist);
    ozHud_SetTargetColors(11, 22, 33);
    const tsVector3 sway{1.5f, 2.5f, 0.5f};
    ozPlayer_SetWaggle(player, &sway, 7.0f);

    // The sweep is left out of all the comparisons in this test.
    const std::string saved = GameState(false);
    ASSERT_EQ(1, vornSaveGame_Save("duel.ozs", 1, 1, u"duel"));
    vornSaveGame_Process();
    // Compared after both calls, so a change made by asking for the save or by writing it would be
    // seen.
    EXPECT_EQ(saved, GameState(false)) << "writing a save changes nothing";

    // The duel goes on, the marker is taken off and the sway is still; the load brings all of it back.
    for (int i = 0; i < 30; ++i)
        Frame();
    ozHud_EndTarget();
    const tsVector3 still{};
    ozPlayer_SetWaggle(player, &still, 0.0f);
    ozSaber_FreeBlade(ozSaber_GetRecord(Named("duelist")));
    // Makes sure that the state really differs before the load; otherwise the equality below would
    // prove nothing.
    ASSERT_NE(saved, GameState(false));
    char path[512];
    ASSERT_EQ(1, vornSaveGame_MakePath(path, sizeof path, "duel.ozs"));
    ASSERT_EQ(1, vornSaveGame_LoadFile(path));
    // The state is read afresh from the globals here. The thing and record pointers taken before
    // the load are not used after it, and should not be, as the load rebuilds what they pointed
    // to.
    EXPECT_EQ(saved, GameState(false));
    // And the duel goes on from there.
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_TRUE(vornMain_IsWorldOpen());
    EXPECT_EQ(boxes, "");
    Finish();
}
