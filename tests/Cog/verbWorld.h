/*
 * Runs short pieces of script against a real level and turns their effects into text that a test
 * can compare. SetUp starts the modules, takes the engine's own script hooks with two replaced,
 * then builds the level, its arrays and its things in that order. Run wraps code in a script,
 * compiles it through Make and sends it a message through Send, which returns the printed text.
 * Requests that leave through the bridge land in calls and sent, and Calls joins the former into
 * one string. These records are static because the hooks capture nothing, so SetUp clears them for
 * each test.
 */
#pragma once
// The verb groups at work on a small generated level: three rooms in a row (sectors 0 to 2, surfaces 0
// to 17, room 0's opening 5 mirrored by room 1's surface 10), two materials, two colormaps, templates
// for a crate (physics), a door (path, three frames) and an actor, things made from them, and the
// script core started with the world lookups of the bridge. The bridge's hooks record what the verbs
// ask of path moves, value animations, puppets, inventory and the network. Scripts run their user0
// handler; what they print comes back joined by blanks.

#include "cogTest.h"

#include "support/levelKit.h"

#include "vornCog.h"
#include "vornCogBridge.h"
#include "vornCogVM.h"

#include "vornCogLink.h"
#include "vornCollide.h"
#include "vornMode.h"
#include "vornPhysics.h"
#include "vornSector.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornTime.h"
#include "vornTimedTask.h"
#include "vornWorld.h"

#include "tsColormap.h"
#include "tsMaterial.h"

#include "stdFmt.h"
#include "stdString.h"

#include <string>
#include <vector>

class VerbTest : public CogTest
{
protected:
    static constexpr uint32_t TEMPLATES = 4; // 0 unused, 1 crate, 2 door, 3 actor
    static inline std::string console;
    static inline std::vector<std::string> calls;
    static inline std::vector<vornCogNetMessage> sent;
    static inline int syncOn = 0;
    static inline int isHost = 0;
    // Shared by all the animation hooks and set back to 1 in SetUp, so the first animation of a
    // test is 1 and the next 2, whatever their kinds.
    static inline int32_t nextAnim = 1;
    // One set of amounts for all things: the inventory hooks ignore which thing they are asked
    // about.
    static inline float inventory[VORNCOG_INVENTORY_BINS];
    vornWorld* level = nullptr;
    int scriptCount = 0;
    vornThing* crate = nullptr; // thing indices 0, 1, 2 in rooms 0, 1, 1
    vornThing* door = nullptr;
    vornThing* actor = nullptr;

    static void Call(const std::string& text)
    {
        calls.push_back(text);
    }

    // The %g format keeps six significant digits and drops trailing zeros, so 2.0f reads "2" and
    // 0.1f reads "0.1" in the expected texts.
    static std::string F(float v)
    {
        char text[32];
        stdString_Format(text, sizeof text, "%g", static_cast<double>(v));
        return text;
    }

    // Records name a thing by its index, which is the same in every run, where a pointer would not
    // be.
    static std::string Name(const vornThing* t)
    {
        return t ? std::to_string(t->index) : "none";
    }

    // The modules start from the world upwards and the script core comes last; TearDown stops them
    // in the reverse order.
    void SetUp() override
    {
        CogTest::SetUp();
        vornCog_Shutdown();
        vornMode_Clear();
        ASSERT_TRUE(vornWorld_Startup());
        vornCollide_Startup();
        vornThing_Startup();
        vornPhysics_Startup();
        vornTimedTask_Startup();
        ASSERT_TRUE(vornCog_Startup());
        vornTime_Set(1000);
        vornTime_frameCounter = 10;
        console.clear();
        calls.clear();
        sent.clear();
        syncOn = 0;
        isHost = 0;
        nextAnim = 1;
        for (float& amount : inventory)
            amount = 0.0f;

        // The scripts' thing hooks and the engine's table for the scripts, as the engine's start-up and
        // link step install them.
        vornCogLink_Register();
        // Works on a copy of the registered table, so the thing lookups stay the engine's and only
        // printing and the host query are replaced. Registration has to come first.
        vornCogHooks hooks = *vornCogLink_Hooks();
        hooks.consolePrint = [](const char* text)
        {
            // The blank goes before each text but the first, so printing 4 and then -1 gives "4
            // -1" with nothing trailing.
            console += console.empty() ? "" : " ";
            console += text;
        };
        // Reads the variable at the time of the call, so a test may change isHost after SetUp.
        hooks.isHost = [] { return isHost; };
        vornCog_SetHooks(&hooks);
        vornCogBridge_SetHooks(&BridgeHooks());

        levelKit::Level kit;
        kit.rooms = levelKit::Row(3);
        level = kit.Build();
        levelKit::MakeCurrent(level);
        vornWorld_loading = level;
        // Must come before MakeThings, which copies its things from the templates filled in here.
        AddArrays();
        MakeThings();
    }

    void TearDown() override
    {
        // The scripts close before the level that holds their instances is deleted, and the hooks
        // stay in place until both are done.
        vornCog_Close();
        vornWorld_Delete(level);
        vornCogLink_Unregister();
        vornCog_SetHooks(nullptr);
        vornCogBridge_SetHooks(nullptr);
        // The sync settings belong to the modules and not to the level, so they are put back here
        // in case a test turned them on.
        vornSector_SetSync(0, nullptr);
        vornSurface_SetSync(0, nullptr);
        CogTest::TearDown();
        vornTimedTask_Shutdown();
        vornPhysics_Shutdown();
        vornThing_Shutdown();
        vornCollide_Shutdown();
        vornWorld_Shutdown();
    }

    // The bridge with no module behind it.
    static void NoModules()
    {
        // Value-initialised, so every hook in it is null; static, so the pointer handed to the
        // bridge stays valid after the return.
        static const vornCogBridgeHooks none{};
        vornCogBridge_SetHooks(&none);
    }

    // Builds the table on the first call and returns the same one afterwards. That is enough for
    // all tests, because the lambdas read the static members when called and so see what SetUp
    // reset.
    static const vornCogBridgeHooks& BridgeHooks()
    {
        static vornCogBridgeHooks hooks = []
        {
            vornCogBridgeHooks h{};
            h.syncMode = [] { return syncOn; };
            // Keeps a copy of the message, so the test can look at it after the sender's own is
            // gone.
            h.send = [](const vornCogNetMessage* m) { sent.push_back(*m); };
            h.pathMoveSteps = [](vornThing* t, int32_t f, float s)
            { Call("steps " + Name(t) + " " + std::to_string(f) + " " + F(s)); };
            h.pathMoveStraight = [](vornThing* t, int32_t f, float s)
            { Call("straight " + Name(t) + " " + std::to_string(f) + " " + F(s)); };
            // Blanks separate the fields and commas the parts of a vector, as in "pivot 1 6,2,0.5
            // 0,0,1 3".
            h.pathRotatePivot = [](vornThing* t, const tsVector3* p, const tsVector3* a, float s)
            {
                Call("pivot " + Name(t) + " " + F(p->x) + "," + F(p->y) + "," + F(p->z) + " " + F(a->x) + "," +
                     F(a->y) + "," + F(a->z) + " " + F(s));
            };
            h.pathRotate = [](vornThing* t, const tsVector3* r)
            { Call("spin " + Name(t) + " " + F(r->x) + "," + F(r->y) + "," + F(r->z)); };
            h.pathStop = [](vornThing* t) { Call("stop " + Name(t)); };
            // Answers from the thing's real path flags and records nothing: flags 2 give 1, flags
            // 4 give 0.
            h.pathPause = [](vornThing* t) { return (t->path.flags & 0x3) ? 1 : 0; };
            h.pathResume = [](vornThing*) { return 1; };
            // The current and the goal frame answer differently, 2 and 1, so a verb that asks for
            // the wrong one is noticed.
            h.pathCurrentFrame = [](const vornThing*) { return 2; };
            h.pathGoalFrame = [](const vornThing*) { return 1; };
            h.animThingLight = [](vornThing* t, float target, float s, int loop)
            {
                Call("thinglight " + Name(t) + " " + F(target) + " " + F(s) + " " + std::to_string(loop));
                return nextAnim++;
            };
            h.animSectorLight = [](vornSector* x, float target, float s, int loop)
            {
                Call("sectorlight " + std::to_string(x->index) + " " + F(target) + " " + F(s) + " " +
                     std::to_string(loop));
                return nextAnim++;
            };
            h.animSurfaceLight = [](vornSurface* x, float target, float s, int loop)
            {
                Call("surfacelight " + std::to_string(x->index) + " " + F(target) + " " + F(s) + " " +
                     std::to_string(loop));
                return nextAnim++;
            };
            h.animSlideSurface = [](vornSurface* x, const tsVector3* d)
            {
                Call("slide " + std::to_string(x->index) + " " + F(d->x) + "," + F(d->y) + "," + F(d->z));
                return nextAnim++;
            };
            h.animSlideSky = [](int32_t kind, float u, float v)
            {
                Call("sky " + std::to_string(kind) + " " + F(u) + "," + F(v));
                return nextAnim++;
            };
            h.puppetPlaySubmode = [](vornThing* t, int32_t submode)
            {
                Call("submode " + Name(t) + " " + std::to_string(submode));
                // Submode 7 is the one that fails, for tests of a refused animation; the others
                // answer track 1.
                return submode == 7 ? -1 : 1;
            };
            // The keyframe pointer is left out of the record. The answer 2 is the one track that
            // puppetStopTrack accepts, so a script can stop what it has just played.
            h.puppetPlayKeyframe = [](vornThing* t, tsKeyframe*, int32_t low, int32_t high, int32_t flags)
            {
                Call("key " + Name(t) + " " + std::to_string(low) + " " + std::to_string(high) + " " +
                     std::to_string(flags));
                return 2;
            };
            h.puppetStopTrack = [](vornThing* t, int32_t track, float fade)
            {
                Call("stopkey " + Name(t) + " " + std::to_string(track) + " " + F(fade));
                return track == 2 ? 1 : 0;
            };
            h.puppetSetArmedMode = [](vornThing* t, int32_t mode)
            { Call("armed " + Name(t) + " " + std::to_string(mode)); };
            h.puppetMajorMode = [](const vornThing*) { return 4; };
            h.hideNode = [](vornThing* t, int32_t node) { Call("hide " + Name(t) + " " + std::to_string(node)); };
            // The bin is used directly as the array index, so it must lie between 0 and
            // VORNCOG_INVENTORY_BINS - 1.
            h.invGetAmount = [](vornThing*, int32_t bin) { return inventory[bin]; };
            // Setting 250 stores 100, the limit that invGetMax reports. Only the upper end is
            // applied here.
            h.invSetAmount = [](vornThing*, int32_t bin, float v) { inventory[bin] = std::min(v, 100.0f); };
            // Returns the amount after the limit and not the change: 90 plus 30 gives 100.
            h.invChangeAmount = [](vornThing*, int32_t bin, float d)
            { return inventory[bin] = std::min(inventory[bin] + d, 100.0f); };
            h.invGetMin = [](vornThing*, int32_t) { return 0.0f; };
            h.invGetMax = [](vornThing*, int32_t) { return 100.0f; };
            h.invGetCurWeapon = [](vornThing*) { return 3; };
            h.invSetCurWeapon = [](vornThing* t, int32_t bin) { Call("weapon " + Name(t) + " " + std::to_string(bin)); };
            h.itemTaken = [](vornThing* item, vornThing* taker) { Call("taken " + Name(item) + " " + Name(taker)); };
            return h;
        }();
        return hooks;
    }

    // The memory comes from the world's allocator and no constructor runs, so T must be a plain
    // record.
    template <typename T> static T* Array(uint32_t count)
    {
        return static_cast<T*>(vornWorld_AllocArray(count, sizeof(T)));
    }

    void AddArrays()
    {
        level->scripts = Array<vornCogScript>(64);
        level->scriptCapacity = 64;
        level->instances = Array<vornCogInstance>(64);
        level->instanceCapacity = 64;
        level->materials = Array<tsMaterial>(2);
        level->materialCount = level->materialCapacity = 2;
        // The cel counts differ, 3 against 1, so a test can tell an animated material from a still
        // one.
        level->materials[0].celCount = 3;
        level->materials[1].celCount = 1;
        level->colormaps = Array<tsColormap>(2);
        level->colormapCount = 2;
        // Sector 1 is drawn from its floor's corners.
        vornSector& middle = level->sectors[1];
        const tsFace& floor = middle.firstSurface[0].face;
        middle.vertexCount = 4;
        // The sector gets an array of its own instead of pointing into the face's, so the two
        // never share memory.
        middle.vertexIndices = Array<int32_t>(4);
        for (int k = 0; k < 4; ++k)
            middle.vertexIndices[k] = floor.vertexIndices[k];
        // Room 0's walls wear the three-cel material.
        for (uint32_t s = 0; s < 6; ++s)
            level->surfaces[s].face.material = &level->materials[0];

        level->templates = Array<vornThing>(TEMPLATES);
        level->templateCount = level->templateCapacity = TEMPLATES;
        // Slots 1 to 3 are overwritten below; slot 0 stays in this cleared state.
        for (uint32_t i = 0; i < TEMPLATES; ++i)
            vornThing_Clear(&level->templates[i]);
        // The assignment replaces the whole record, so single fields such as the mass have to be
        // set after it.
        level->templates[1] = levelKit::Template(VORNTHING_DEBRIS, 0.3f);
        level->templates[1].physics.mass = 2.0f;
        vornThing& doorTemplate = level->templates[2];
        doorTemplate = levelKit::Template(VORNTHING_COG, 0.5f);
        doorTemplate.moveType = VORNTHING_MOVE_PATH;
        doorTemplate.path.frames = Array<vornPathFrame>(3);
        doorTemplate.path.frameCapacity = doorTemplate.path.frameCount = 3;
        // The first frame is the spot where MakeThings puts the door. The second lies 2 units
        // higher, and the third 1 unit further along x, so each move changes one coordinate.
        doorTemplate.path.frames[0] = {{6, 2, 0.5f}, {0, 0, 0}};
        doorTemplate.path.frames[1] = {{6, 2, 2.5f}, {0, 90, 0}};
        doorTemplate.path.frames[2] = {{7, 2, 2.5f}, {10, 20, 30}};
        level->templates[3] = levelKit::Template(VORNTHING_ACTOR, 0.2f);
        // Health starts 30 below its maximum, which leaves room to test both a rise that fits and
        // one that reaches the limit.
        level->templates[3].actor.health = 50.0f;
        level->templates[3].actor.maxHealth = 80.0f;
    }

    // The position must lie inside the given sector; the caller has to pass a matching pair.
    vornThing* MakeThing(uint32_t templ, tsVector3 position, int sector)
    {
        tsMatrix34 orientation{};
        const tsVector3 none{};
        // Zero angles give an unturned orientation, so each thing starts facing along +y.
        tsMatrix_BuildRotate34(&orientation, &none);
        return vornThing_CreateFromTemplate(&level->templates[templ], &position, &orientation,
                                            &level->sectors[sector], nullptr);
    }

    void MakeThings()
    {
        // The order of creation gives the indices 0, 1 and 2, and scripts name the things by these
        // numbers. Another order would make them act on the wrong things.
        crate = MakeThing(1, {2, 2, 0.3f}, 0);
        door = MakeThing(2, {6, 2, 0.5f}, 1);
        actor = MakeThing(3, {5, 1, 0.2f}, 1);
        // A failed ASSERT leaves only this function, so the call stands last in SetUp, where
        // nothing after it could use a null thing.
        ASSERT_NE(crate, nullptr);
        ASSERT_NE(door, nullptr);
        ASSERT_NE(actor, nullptr);
    }

    // An instance of a script whose user0 handler runs the code.
    vornCogInstance* Make(const std::string& code, const std::string& declarations = "")
    {
        // The declarations are put straight before the message line, so each must end with its own
        // line break. The closing stop ends the handler, and the code need not bring one.
        const std::string source =
            "symbols\n" + declarations + "message user0\nend\ncode\nuser0:\n" + code + "\nstop;\nend\n";
        // Each script gets a file name of its own, v0.cog, v1.cog and so on, so a second script in
        // a test does not overwrite the first one's source.
        const std::string name = "v" + std::to_string(scriptCount++) + ".cog";
        vornWorld_loading = level;
        return vornCog_CreateInstanceFromPath(WriteFile(name, source).c_str());
    }

    // Clears the console first, so the answer holds only what is printed before
    // vornCog_SendMessage returns. The same instance can be sent to again, and its script
    // variables then carry over.
    static std::string Send(vornCogInstance* instance)
    {
        console.clear();
        // The test's script runs on this machine in any kind of game (a client's scripts would
        // otherwise hand their messages to the host).
        instance->flags |= VORNCOG_FLAG_LOCAL;
        vornCog_SendMessage(instance, VORNCOG_MSG_USER0, 0, 0, 0, -1, 0);
        return console;
    }

    // Runs the code once; what it printed.
    std::string Run(const std::string& code, const std::string& declarations = "")
    {
        // Every call compiles a new instance, so nothing set by an earlier Run is left in the
        // script's variables. To keep them, use Make once and Send repeatedly.
        vornCogInstance* instance = Make(code, declarations);
        // An ASSERT cannot be used in a function that returns a value, so the failure is noted
        // here and the text returned below makes the caller's comparison fail too.
        EXPECT_NE(instance, nullptr) << code << "\n" << TestHost::errors;
        if (!instance) return "<did not compile>";
        return Send(instance);
    }

    // Empties the record as it reads it, so the next check sees only newer requests. Two of them
    // read as "stop 1; armed 2 3".
    static std::string Calls()
    {
        std::string text;
        for (const std::string& call : calls)
            text += (text.empty() ? "" : "; ") + call;
        calls.clear();
        return text;
    }
};

// One script line and what it prints, for the tables of cases.
struct VerbCase
{
    // The code goes to Run, and printed is its whole answer: two prints of -1 are expected as "-1
    // -1".
    const char* code;
    const char* printed;
};
