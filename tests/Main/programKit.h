#pragma once
// The real program run headless inside the test process: its own start-up, tick and shutdown through
// the main window's loop, in the sample episode's game folder, on the virtual clock, with every
// block taken through its host table counted. The test drives it with situations: each tick the
// first situation not yet met whose condition holds acts once (injected input or checks), then the
// program ticks. A run that never gets where the situations lead is ended from the menus.

#include "ozCredits.h"
#include "ozCutscene.h"
#include "ozGUIEsc.h"
#include "ozGUIForce.h"
#include "ozGUIMain.h"
#include "ozGUIPlayer.h"
#include "ozGUISingle.h"
#include "ozGUITally.h"
#include "ozGameState.h"
#include "ozMain.h"

#include "stdHostServices.h"
#include "stdMenu.h"
#include "stdWin95.h"
#include "stdWindow.h"

#include "platEvents.h"
#include "platTest.h"
#include "platWindow.h"

#include "support/menuKit.h"
#include "support/sampleGame.h"
#include "support/scopedEnv.h"
#include "support/testFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cinttypes>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace programKit
{
using namespace menuKit;

// Each program tick moves the virtual clock by this much: the least more than the play state's 20 ms,
// so that every tick in play runs exactly one engine tick, of frames as near the shared route's as
// the program runs them.
constexpr uint32_t TICK_MS = 21;
constexpr uint32_t START_MS = 100000;
// Far more ticks than any scripted run needs: past this the run is ended as a failure.
constexpr int TICK_LIMIT = 20000;

struct Situation
{
    std::string name;
    std::function<bool()> applies;
    std::function<void()> act;
    bool done = false;
};

// A frame hash: FNV-1a over the picture's bytes and its palette.
inline uint64_t HashBytes(uint64_t hash, const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    return hash;
}

inline uint64_t FrameHash()
{
    tPlatTestFrame frame{};
    if (!platTest_GetFrame(&frame)) return 0;
    uint64_t hash = 0xCBF29CE484222325ull;
    hash = HashBytes(hash, frame.pixels,
                     static_cast<size_t>(frame.width) * frame.height *
                         static_cast<size_t>(frame.bitsPerPixel / 8));
    if (frame.palette) hash = HashBytes(hash, frame.palette, 768);
    return hash;
}

// The rows of a rectangle of the last picture shown, hashed (0 when none was shown).
inline uint64_t AreaHash(const tRect& r)
{
    tPlatTestFrame frame{};
    if (!platTest_GetFrame(&frame) || frame.bitsPerPixel != 8 || r.x + r.width > frame.width ||
        r.y + r.height > frame.height)
        return 0;
    uint64_t hash = 0xCBF29CE484222325ull;
    for (int y = r.y; y < r.y + r.height; ++y)
        hash = HashBytes(hash, frame.pixels + static_cast<size_t>(y) * frame.width + r.x, static_cast<size_t>(r.width));
    return hash;
}

// With OZ_PRINT_HASHES=1, the hashes as the rows of a golden table (each line begun with `indent`), to
// renew one on purpose.
inline void PrintHashes(const std::map<std::string, uint64_t>& hashes, const char* indent = "    ")
{
    if (std::getenv("OZ_PRINT_HASHES"))
        for (const auto& [name, hash] : hashes)
            std::printf("%s{\"%s\", 0x%016" PRIX64 "ull},\n", indent, name.c_str(), hash);
}

// Every golden picture drawn, each as its hash says.
inline void ExpectPictures(const std::map<std::string, uint64_t>& hashes,
                           const std::map<std::string, uint64_t>& golden)
{
    PrintHashes(hashes);
    for (const auto& [name, hash] : golden)
    {
        const auto drawn = hashes.find(name);
        ASSERT_NE(drawn, hashes.end()) << "no picture of the " << name;
        EXPECT_EQ(drawn->second, hash) << name;
    }
}

// The pixels of one colour in a part of a captured 8-bit frame.
inline int CountInFrame(const tPlatTestFrame& f, const tRect& r, int color)
{
    int n = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            n += f.pixels[y * f.width + x] == color;
    return n;
}

// The last picture as a binary PPM through its palette (for a person to look at what a run drew).
inline void SaveFrame(const std::string& path)
{
    tPlatTestFrame frame{};
    if (!platTest_GetFrame(&frame) || frame.bitsPerPixel != 8 || !frame.palette) return;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return;
    std::fprintf(out, "P6\n%d %d\n255\n", frame.width, frame.height);
    for (int i = 0; i < frame.width * frame.height; ++i)
        std::fwrite(frame.palette + frame.pixels[i] * 3, 1, 3, out);
    std::fclose(out);
}

struct Run
{
    static inline std::vector<Situation> situations;
    static inline std::vector<std::string> met; // the situations met, in order
    static inline int ticks;
    // Programs that meet over the network keep their clocks to the real one: a program that runs ahead
    // of its peer's real progress would count a busy machine's slowness as the peer's silence, and spend
    // its tick allowance while the peer has not yet started. A starved program falls behind instead.
    static inline bool pacedToRealTime = false;
    static inline std::chrono::steady_clock::time_point realStart;
    static inline bool givenUp;
    static inline std::function<void()> everyTick; // after the situations, before the program's tick
    // A state in which the run can no longer get where its situations lead (the program it meets over
    // the network has ended): the run is given up at once instead of at the tick limit.
    static inline std::function<bool()> giveUpWhen;

    // The host table's allocator: the blocks the program took and has not given back, from its first
    // block to its last (a block another test left behind and the program frees is none of its own).
    static inline void* (*realAlloc)(size_t);
    static inline void (*realFree)(void*);
    static inline void* (*realRealloc)(void*, size_t);
    static inline std::unordered_set<void*> liveBlocks;

    static void* Alloc(size_t size)
    {
        void* block = realAlloc(size);
        if (block) liveBlocks.insert(block);
        return block;
    }
    static void Free(void* block)
    {
        liveBlocks.erase(block);
        realFree(block);
    }
    static void* Realloc(void* block, size_t size)
    {
        const bool ours = block && liveBlocks.erase(block);
        void* grown = realRealloc(block, size);
        if (grown && (ours || !block)) liveBlocks.insert(grown);
        if (!grown && ours && size != 0) liveBlocks.insert(block); // a failed grow keeps the block
        return grown;
    }
    // What the program printed, by slot (the engine's load timings and the scripts' prints among it).
    static inline std::string messages, errors;
    template <std::string* Out> static int Capture(const char* format, ...)
    {
        char text[2048];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        *Out += text;
        return 1;
    }

    static void AdjustHost(tHostServices* host)
    {
        host->getTimeMs = platTest_TimeMs;
        host->printMessage = host->printStatus = Capture<&messages>;
        host->printWarning = host->printError = Capture<&errors>;
        realAlloc = host->alloc;
        realFree = host->free;
        realRealloc = host->realloc;
        host->alloc = Alloc;
        host->free = Free;
        host->realloc = Realloc;
    }

    static void Tick()
    {
        ++ticks;
        platTest_AdvanceClock(TICK_MS);
        for (Situation& s : situations)
            if (!s.done && s.applies())
            {
                s.done = true;
                met.push_back(s.name);
                s.act();
                break;
            }
        if (everyTick) everyTick();
        if (ticks > TICK_LIMIT || (giveUpWhen && giveUpWhen())) GiveUp();
        if (pacedToRealTime)
            std::this_thread::sleep_until(realStart + std::chrono::milliseconds(static_cast<int64_t>(ticks) * TICK_MS));
        ozMain_Tick();
    }

    // Leaves whatever is shown: back to the main menu, every menu loop ended, the window closed.
    static void GiveUp()
    {
        if (!givenUp)
        {
            givenUp = true;
            std::string seen;
            for (const std::string& name : met)
                seen += " [" + name + "]";
            ADD_FAILURE() << "the program never got there; situations met:" << seen;
        }
        const int state = ozGameState_GetState();
        if (state == OZGAMESTATE_PLAY || state == OZGAMESTATE_ESCMENU) ozGameState_RequestMainMenu();
        stdMenu_abortLoops = 1;
        platEvents_Post(stdWin95_GetWindow(), PLATMSG_CLOSE, 0, 0);
    }

    // Runs the program (its name and the words) to its end; its exit code.
    static int Program(std::vector<std::string> words)
    {
        static const tWindowGame program = {ozMain_Startup, ozMain_Shutdown, Tick};
        words.insert(words.begin(), "orielzenith");
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        met.clear();
        ticks = 0;
        realStart = std::chrono::steady_clock::now();
        givenUp = false;
        liveBlocks.clear();
        messages.clear();
        errors.clear();
        // Every run is a fresh start of the program: the main menu asks for a player first.
        ozGUIMain_ResetFirstShowing();
        platTest_UseVirtualClock(1, START_MS);
        ozMain_adjustHost = AdjustHost;
        platTest_SetHeadless("dummy");
        platTest_CaptureFrames(1);
        // A program that quits from inside a menu loop ends the process: after a failure (a test that
        // gave up closes the window) the process must not end with the program's own code 0.
        platTest_SetExitHook(menuKit::Script::ExitCode);
        stdWindow_SetGame(&program);
        const int code = stdWindow_Run(static_cast<int>(words.size()), argv.data(), "Program test");
        stdWindow_SetGame(nullptr);
        platTest_SetExitHook(nullptr);
        platTest_CaptureFrames(0);
        ozMain_adjustHost = nullptr;
        stdMenu_abortLoops = 0;
        platTest_UseVirtualClock(0, 0);
        return code;
    }
};

// Keys held for a while in play, one step after another. At the start of a step the keys the step
// before held and this one does not are let go and its own keys not yet down are pressed (a key held
// by two steps in a row stays down); the step lasts its milliseconds, to the next program tick.
struct HeldKeys
{
    std::string name;
    std::vector<int> keys; // set-1 scan codes
    uint32_t ms;
};

class KeyRoute
{
public:
    void Set(std::vector<HeldKeys> route)
    {
        steps = std::move(route);
        next = 0;
        running = false;
    }
    // Once per program tick while the level is running; true once every step is done (all keys let go).
    bool Step(uint32_t now)
    {
        if (running && now - started >= steps[next].ms)
        {
            running = false;
            ++next;
            if (next == steps.size()) Change(&steps[next - 1], nullptr);
        }
        if (!running && next < steps.size())
        {
            Change(next ? &steps[next - 1] : nullptr, &steps[next]);
            started = now;
            running = true;
        }
        return next >= steps.size();
    }
    // The step under way (-1 when done).
    int Current() const { return next < steps.size() ? static_cast<int>(next) : -1; }
    const char* CurrentName() const { return next < steps.size() ? steps[next].name.c_str() : ""; }

private:
    static bool Holds(const HeldKeys* step, int key)
    {
        if (!step) return false;
        for (int k : step->keys)
            if (k == key) return true;
        return false;
    }
    static void Change(const HeldKeys* from, const HeldKeys* to)
    {
        if (from)
            for (int key : from->keys)
                if (!Holds(to, key)) platTest_InjectKey(Window(), key, 0);
        if (to)
            for (int key : to->keys)
                if (!Holds(from, key)) platTest_InjectKey(Window(), key, 1);
    }

    std::vector<HeldKeys> steps;
    size_t next = 0;
    bool running = false;
    uint32_t started = 0;
};

inline bool On(tMenuScreen* screen)
{
    return stdMenu_loopDepth > 0 && stdMenu_GetCurrentScreen() == screen;
}

inline void Centre(const tMenuElement* e)
{
    Click(e->rect.x + e->rect.width / 2, e->rect.y + e->rect.height / 2);
}

// The way in to a new game: a new player's name typed, the main menu's first button, Enter on the
// single-player screen.
inline std::vector<Situation> IntoANewGame(const char* playerName)
{
    tMenuScreen* newPlayer = ozGUIPlayer_GetNewScreen();
    tMenuScreen* mainMenu = ozGUIMain_GetScreen();
    tMenuScreen* single = ozGUISingle_GetStartScreen();
    const std::string name = playerName;
    return {
        {"new player", [=] { return On(newPlayer); },
         [=]
         {
             Text(name.c_str());
             Key(KEY_ENTER);
         }},
        {"main menu", [=] { return On(mainMenu); }, [=] { Centre(&mainMenu->elements[0]); }},
        {"single player", [=] { return On(single); }, [] { Key(KEY_ENTER); }},
    };
}

// The way out once Escape was pressed in play: the escape menu's Abort, confirmed, then Escape in the
// main menu and its Quit, confirmed.
inline std::vector<Situation> OutThroughTheMenus()
{
    tMenuScreen* mainMenu = ozGUIMain_GetScreen();
    tMenuScreen* escape = ozGUIEsc_GetScreen();
    struct Progress
    {
        bool aborted = false, quitting = false;
    };
    auto progress = std::make_shared<Progress>();
    return {
        {"escape menu", [=] { return On(escape); }, [=] { Centre(&escape->elements[8]); }},
        {"abort confirmed",
         [=]
         { return stdMenu_loopDepth > 0 && ozGameState_GetState() == OZGAMESTATE_ESCMENU && !On(escape); },
         [=]
         {
             progress->aborted = true;
             Key(KEY_ENTER);
         }},
        {"main menu again", [=] { return progress->aborted && On(mainMenu); },
         [=]
         {
             progress->quitting = true;
             Key(KEY_ESCAPE);
         }},
        {"quit confirmed", [=] { return progress->quitting && stdMenu_loopDepth > 0 && !On(mainMenu); },
         [] { Key(KEY_ENTER); }},
    };
}

// The episode's end from the first level's tally on: each tally and force-power screen, cutscene and
// the credits noted in `ending` as it is met and left, then the main menu's Quit, confirmed.
inline std::vector<Situation> TheEpisodesEnd(std::vector<std::string>* ending)
{
    tMenuScreen* tally = ozGUITally_GetScreen();
    tMenuScreen* force = ozGUIForce_GetScreen();
    tMenuScreen* mainMenu = ozGUIMain_GetScreen();
    auto quitting = std::make_shared<bool>(false);
    auto met = [ending](const char* what, int key) { return [=] { ending->push_back(what), Key(key); }; };
    auto playing = [] { return ozGameState_GetState() == OZGAMESTATE_LEVELVIDEO && ozCutscene_IsPlaying(); };
    return {
        {"tally", [=] { return On(tally); }, met("tally", KEY_ENTER)},
        {"force powers", [=] { return On(force); }, met("force", KEY_ENTER)},
        {"cutscene", playing, met("cutscene", KEY_ESCAPE)},
        {"second tally", [=] { return On(tally); }, met("tally", KEY_ENTER)},
        {"second force powers", [=] { return On(force); }, met("force", KEY_ENTER)},
        {"closing cutscene", playing, met("cutscene", KEY_ESCAPE)},
        {"credits", [] { return ozGameState_GetState() == OZGAMESTATE_CREDITS && ozCredits_IsRunning(); },
         met("credits", KEY_ESCAPE)},
        {"main menu at the end", [=] { return On(mainMenu); },
         [=]
         {
             *quitting = true;
             Key(KEY_ESCAPE);
         }},
        {"quit confirmed", [=] { return *quitting && stdMenu_loopDepth > 0 && !On(mainMenu); },
         [] { Key(KEY_ENTER); }},
    };
}

// The situations of a whole run, in order.
inline std::vector<Situation> Then(std::vector<Situation> first, const std::vector<Situation>& next)
{
    first.insert(first.end(), next.begin(), next.end());
    return first;
}

// A user folder, settings and an instance lock of the test's own; the sample game folder as the
// working directory.
class ProgramTest : public ::testing::Test
{
protected:
    TestFolder folder;
    ScopedEnv data{"XDG_DATA_HOME", folder.Path("user").c_str()};
    ScopedEnv config{"XDG_CONFIG_HOME", folder.Path("config").c_str()};
    // The sound device on OpenAL's silent output, without a search for a sound card.
    ScopedEnv sound{"ALSOFT_DRIVERS", "null"};
    std::filesystem::path here = std::filesystem::current_path();

    void SetUp() override
    {
        ASSERT_FALSE(sampleGame::Path().empty()) << "the sample game folder could not be built";
        platWindow_SetInstanceFolder(folder.Path().c_str());
        std::filesystem::current_path(sampleGame::Path());
        Run::situations.clear();
        Run::everyTick = nullptr;
        Run::giveUpWhen = nullptr;
    }
    void TearDown() override
    {
        std::filesystem::current_path(here);
        platWindow_SetInstanceFolder(nullptr);
        Run::situations.clear();
        Run::everyTick = nullptr;
        Run::giveUpWhen = nullptr;
    }

    std::string Profile(const std::string& name) const
    {
        return folder.Path("user/orielzenith/player/" + name + "/" + name + ".plr");
    }
};
} // namespace programKit
