// Two programs on one machine meet through the multiplayer menus over loopback: one hosts the arena
// from the host settings screen, the other joins it by address from the game list; each makes a
// character on the way, both play the level together, and each sees the score screen as it leaves
// the level through the escape menu. The host runs in a child process of the test (the program's state is
// the process's own), with a user folder of its own.

#include "programKit.h"
#include "support/testPort.h"

#include "ozCredits.h"
#include "ozGUI.h"
#include "ozGUICharEdit.h"
#include "ozGUICharacters.h"
#include "ozGUIHost.h"
#include "ozGUINet.h"
#include "ozGUIScore.h"

#include "ozDevConsole.h"
#include "ozHud.h"

#include "stdComm.h"
#include "stdWide.h"
#include "stdWin95.h"
#include "vornMultiplayer.h"
#include "vornPlayer.h"
#include "vornActor.h"
#include "vornControl.h"
#include "vornInventory.h"
#include "vornWorld.h"
#include "vornNetThing.h"
#include "vornThing.h"

#include <csignal>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace
{
using namespace programKit;

int PlayersInUse()
{
    int n = 0;
    for (const vornPlayerInfo& p : vornPlayer_slots)
        if (p.flags & VORNPLAYER_IN_USE) ++n;
    return n;
}

bool Showing(const char* key)
{
    tMenuScreen* screen = stdMenu_loopDepth > 0 ? stdMenu_GetCurrentScreen() : nullptr;
    return screen && screen->elements && screen->elements[1].text &&
           std::u16string(screen->elements[1].text) == ozGUI_GetText(key);
}

// The host runs in a process of its own: this test program started again for the one test under way,
// with OZ_MULTIPLAYER_HOST set (a fork of a process whose earlier program runs left their libraries'
// threads could hang). It works in the test's folders (support/testFolder.h) and the sample game
// folder of the process that started it.
bool IsHostProcess()
{
    return std::getenv("OZ_MULTIPLAYER_HOST") != nullptr;
}

// The test process's id, the same in the host it started (ports are chosen from it).
pid_t TestPid()
{
    return IsHostProcess() ? getppid() : getpid();
}

// 0 in the started host; in the test process the host's process id (-1 when it could not start).
pid_t StartHost()
{
    if (IsHostProcess()) return 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return -1;
    std::vector<std::string> environment = {"OZ_MULTIPLAYER_HOST=1"};
    // The host runs its one test whole: a shard of a split run (GoogleTest's sharding variables) would give it none.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "GTEST_SHARD_INDEX=", 18) != 0 && std::strncmp(*e, "GTEST_TOTAL_SHARDS=", 19) != 0)
            environment.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char* const argv[] = {self, const_cast<char*>(filter.c_str()), nullptr};
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        // Nothing but the start of the program again: the fork may hold another thread's locks.
        execve(self, argv, envp.data());
        _exit(127);
    }
    return child;
}

// The host's process as the joiner sees it.
class HostProcess
{
public:
    explicit HostProcess(pid_t pid) : pid(pid) {}
    // Whether the host has ended (its status kept).
    bool Ended()
    {
        if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
        return ended;
    }
    // Waits for the host's end (it leaves once it has read the joiner's word); true when it ended well.
    // A host that never does is ended, as a failure.
    bool EndedWell()
    {
        for (int waited = 0; !Ended(); ++waited)
        {
            if (waited > 3000)
            {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ended = true;
                ADD_FAILURE() << "the host never ended";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid;
    int status = 0;
    bool ended = false;
};

// The joiner's word to the host in the marker file: "seen" once it saw its scores, "given up" when
// its run ended without them. A host whose joiner gave up has nothing left to wait for.
bool JoinerGaveUp(const std::string& marker)
{
    std::ifstream in(marker);
    std::string word;
    std::getline(in, word);
    return word == "given up";
}

// The joiner's run of the program beside the host: it gives up once the host has ended while the
// joiner has not seen its scores, and then says so in the marker file. Afterwards the host must end
// well and the joiner must have printed no error. The run's exit code.
int RunTheJoiner(HostProcess& host, const std::string& marker, std::vector<std::string> words,
                 std::function<bool()> sawScores)
{
    Run::giveUpWhen = [&host, sawScores] { return !sawScores() && host.Ended(); };
    const int code = Run::Program(std::move(words));
    ozGUINet_SetAddress("");
    if (!sawScores()) std::ofstream(marker) << "given up\n";
    EXPECT_TRUE(host.EndedWell()) << "the host side failed";
    EXPECT_EQ(Run::errors.find("rror"), std::string::npos) << Run::errors;
    return code;
}

struct Seen
{
    bool together = false, scores = false, quitting = false, leaving = false;
};

// The started host's own user folder and settings, under the test's shared folder.
void UseHostFolders(const std::string& hostFolder)
{
    setenv("XDG_DATA_HOME", (hostFolder + "/user").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (hostFolder + "/config").c_str(), 1);
    std::filesystem::create_directories(hostFolder);
    platWindow_SetInstanceFolder(hostFolder.c_str());
}

// The started host's end: its verdict is its exit status, which the test process reads.
[[noreturn]] void EndHost(bool ok)
{
    std::fflush(nullptr);
    _exit(ok ? 0 : 1);
}

constexpr int NET_JOIN = 1, NET_HOST = 2; // the multiplayer menu's entries

// The multiplayer menu's entry `entry`, then the provider (the one there is); `again` names the
// situations of a second round.
std::vector<Situation> ThroughTheNetMenu(int entry, const std::string& again = "")
{
    return {
        {"multiplayer menu" + again, [] { return On(ozGUINet_GetMenuScreen()); },
         [=] { Centre(&ozGUINet_GetMenuScreen()->elements[entry]); }},
        {"provider" + again, [] { return On(ozGUINet_GetProviderScreen()); }, [] { Key(KEY_ENTER); }},
    };
}

// On the game list: the first session listed, chosen and joined.
void JoinFirstListed()
{
    tMenuScreen* list = ozGUINet_GetGameListScreen();
    tMenuElement* rows = &list->elements[3];
    rows->value = 0;
    stdMenu_ActivateElement(rows, list, rows->rect.x + 1, rows->rect.y + 1, 0);
    Key(KEY_ENTER);
}

// The host's way in: the multiplayer menu's Host, the provider, then the host settings screen's
// elements as `fill` leaves them, confirmed.
std::vector<Situation> HostWayIn(std::function<void(tMenuElement*)> fill, const std::string& again = "")
{
    tMenuScreen* host = ozGUIHost_GetScreen();
    auto confirm = [=]
    {
        fill(host->elements);
        Key(KEY_ENTER);
    };
    return Then(ThroughTheNetMenu(NET_HOST, again),
                {{"host settings" + again, [=] { return On(host); }, confirm}});
}

// The joiner's way in: the multiplayer menu's Join, the provider, then the first session of the game
// list once `listed` holds.
std::vector<Situation> JoinWayIn(const std::string& what, std::function<bool()> listed,
                                 const std::string& again = "")
{
    return Then(ThroughTheNetMenu(NET_JOIN, again), {{what, listed, JoinFirstListed}});
}

// Any session on the game list.
bool SessionListed()
{
    return On(ozGUINet_GetGameListScreen()) && stdComm_sessionCount > 0;
}

// The way from the new player's name to the level: the main menu's Multiplayer, then the way in
// (hosting or joining), then a character made on the way (none exists yet).
// A program started with -host or -join goes from the new player's name straight to its way in.
std::vector<Situation> IntoTheArena(const std::string& player, const std::string& character,
                                    std::vector<Situation> wayIn, bool throughTheMainMenu = true)
{
    tMenuScreen* newPlayer = ozGUIPlayer_GetNewScreen();
    tMenuScreen* mainMenu = ozGUIMain_GetScreen();
    std::vector<Situation> first = {
        {"new player", [=] { return On(newPlayer); },
         [=]
         {
             Text(player.c_str());
             Key(KEY_ENTER);
         }},
    };
    if (throughTheMainMenu)
        first.push_back({"main menu", [=] { return On(mainMenu); }, [=] { Centre(&mainMenu->elements[1]); }});
    std::vector<Situation> character_ = {
        {"no character yet", [] { return Showing("GUI_NOVALIDCHARACTERS"); }, [] { Key(KEY_ENTER); }},
        {"new character", [] { return On(ozGUICharacters_GetNewScreen()); },
         [=]
         {
             Text(character.c_str());
             Key(KEY_ENTER);
         }},
        {"editor", [] { return On(ozGUICharEdit_GetScreen()); }, [] { Key(KEY_ENTER); }},
        {"character chosen", [] { return On(ozGUICharacters_GetLoadScreen()); }, [] { Key(KEY_ENTER); }},
    };
    return Then(Then(first, wayIn), character_);
}

// Together in the level until it may be left; then the escape menu's Abort, which in a multiplayer
// game shows the scores on the way out; OK on them, and the main menu's Quit.
std::vector<Situation> PlayToTheScores(std::shared_ptr<Seen> seen, std::function<bool()> mayLeave)
{
    tMenuScreen* mainMenu = ozGUIMain_GetScreen();
    tMenuScreen* escape = ozGUIEsc_GetScreen();
    return {
        {"together", [] { return ozGameState_GetState() == OZGAMESTATE_PLAY && PlayersInUse() >= 2; },
         [=] { seen->together = true; }},
        {"leaving", [=] { return seen->together && ozGameState_GetState() == OZGAMESTATE_PLAY && mayLeave(); },
         [=]
         {
             seen->leaving = true;
             Key(KEY_ESCAPE);
         }},
        {"escape menu", [=] { return On(escape); }, [=] { Centre(&escape->elements[8]); }},
        {"abort confirmed",
         [=] { return seen->leaving && ozGameState_GetState() == OZGAMESTATE_ESCMENU && stdMenu_loopDepth > 0 && !On(escape); },
         [] { Key(KEY_ENTER); }},
        {"scores", [] { return On(ozGUIScore_GetScreen()); },
         [=]
         {
             seen->scores = true;
             Key(KEY_ENTER);
         }},
        {"main menu again", [=] { return seen->scores && On(mainMenu); },
         [=]
         {
             seen->quitting = true;
             Key(KEY_ESCAPE);
         }},
        {"quit confirmed", [=] { return seen->quitting && stdMenu_loopDepth > 0 && !On(mainMenu); },
         [] { Key(KEY_ENTER); }},
    };
}

// The joiner's side of it: it plays a while (two seconds of the level) before it leaves, and once it
// has seen its scores it tells the host through the marker file.
std::vector<Situation> JoinerPlaysToTheScores(std::shared_ptr<Seen> seen, const std::string& marker)
{
    auto played = std::make_shared<int>(0);
    std::vector<Situation> play = PlayToTheScores(seen, [=] { return ++*played > 100; });
    play[4].act = [=]
    {
        seen->scores = true;
        std::ofstream(marker) << "seen\n";
        Key(KEY_ENTER);
    };
    return play;
}

// The score screen's rows as "name score kills deaths suicides", one a line.
std::string ScoreRows()
{
    constexpr int FIRST_ROW = 7, ROWS = 16, COLUMNS = 5;
    const tMenuElement* e = ozGUIScore_GetScreen()->elements;
    std::string rows;
    for (int k = 0; k < ROWS; ++k)
    {
        if (!e[FIRST_ROW + k].text || !e[FIRST_ROW + k].text[0]) continue;
        for (int column = 0; column < COLUMNS; ++column)
        {
            const char16_t* text = e[FIRST_ROW + column * ROWS + k].text;
            char narrow[64] = {};
            for (int i = 0; text && text[i] && i < 63; ++i)
                narrow[i] = static_cast<char>(text[i]);
            rows += (column ? " " : "") + std::string(narrow);
        }
        rows += "\n";
    }
    return rows;
}

// Whether a message line on the screen holds the text.
bool LineShows(const std::u16string& text)
{
    for (int i = 0; i < ozDevConsole_GetLineCount(); ++i)
        if (const ozDevConsoleLine* line = ozDevConsole_GetLine(i);
            line && std::u16string(line->text).find(text) != std::u16string::npos)
            return true;
    return false;
}

// The backpacks lying in the level (a killed player's, made of the "+backpack" template).
int Backpacks()
{
    const vornWorld* world = vornWorld_current;
    int n = 0;
    for (int32_t i = 0; world && world->things && i <= world->highestThing; ++i)
    {
        const vornThing& t = world->things[i];
        n += t.type == VORNTHING_ITEM && t.templ && std::strcmp(t.templ->name, VORNINV_BACKPACK_TEMPLATE) == 0;
    }
    return n;
}

// What one side of the two-minute game saw.
struct Game
{
    uint32_t started = 0; // the virtual time the level started with both players in it
    bool together = false, killed = false, respawned = false, heard = false, scores = false, quitting = false;
    bool limitSaid = false; // the host's word that the time limit was reached, on this side's message lines
    bool armed = false;     // this side's player seen in the game with the blaster and its 30 charges
    int backpacks = 0; // the most seen at once
    uint32_t scoredAfter = 0; // game time when the scores came
    std::string rows;
    std::vector<uint64_t> hashes; // frame hashes 30, 60 and 90 s into the game
    uint32_t PlayedMs() const { return started ? platTest_TimeMs() - started : 0; }
};

// Both sides: together in the level (the clock of the game starts), the scores at its time limit
// (the rows kept; OK once the other side may go on), then the main menu's Quit.
std::vector<Situation> ToTheTimeLimit(std::shared_ptr<Game> game, std::vector<Situation> during,
                                      std::function<bool()> mayClose, std::function<void()> onScores)
{
    tMenuScreen* mainMenu = ozGUIMain_GetScreen();
    std::vector<Situation> start = {
        {"together", [] { return ozGameState_GetState() == OZGAMESTATE_PLAY && PlayersInUse() >= 2; },
         [=]
         {
             game->together = true;
             game->started = platTest_TimeMs();
         }},
    };
    std::vector<Situation> end = {
        {"scores at the time limit", [] { return On(ozGUIScore_GetScreen()); },
         [=]
         {
             game->scores = true;
             game->scoredAfter = game->PlayedMs();
             game->rows = ScoreRows();
             onScores();
         }},
        {"scores closed", [=] { return game->scores && On(ozGUIScore_GetScreen()) && mayClose(); },
         [] { Key(KEY_ENTER); }},
        {"main menu again", [=] { return game->scores && On(mainMenu) && mayClose(); },
         [=]
         {
             game->quitting = true;
             Key(KEY_ESCAPE);
         }},
        {"quit confirmed", [=] { return game->quitting && stdMenu_loopDepth > 0 && !On(mainMenu); },
         [] { Key(KEY_ENTER); }},
    };
    return Then(Then(start, during), end);
}

// Frame hashes at fixed times of the game, taken as the play state draws.
std::function<void()> HashesAt(std::shared_ptr<Game> game)
{
    return [=]
    {
        const uint32_t due = 30000u * static_cast<uint32_t>(game->hashes.size() + 1);
        if (game->hashes.size() < 3 && ozGameState_GetState() == OZGAMESTATE_PLAY && game->PlayedMs() >= due)
            game->hashes.push_back(FrameHash());
        if (ozGameState_GetState() == OZGAMESTATE_PLAY) game->backpacks = std::max(game->backpacks, Backpacks());
    };
}

class MultiplayerProgram : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        Run::pacedToRealTime = true;
    }
    void TearDown() override
    {
        Run::pacedToRealTime = false;
        ProgramTest::TearDown();
    }
    TestFolder shared;
    std::string Marker() const { return shared.Path("joiner-saw-scores"); }
    void PlayToTheLimit(bool byScore);
};

TEST_F(MultiplayerProgram, TwoProgramsMeetThroughTheMenusPlayTheArenaAndSeeTheScores)
{
    const std::string port = std::to_string(testPort::Of(TestPid()));
    const std::string marker = Marker();
    const std::string hostFolder = shared.Path("host");
    std::fflush(nullptr);
    const pid_t child = StartHost();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        UseHostFolders(hostFolder);
        auto seen = std::make_shared<Seen>();
        std::vector<Situation> wayIn =
            HostWayIn([](tMenuElement* e) { stdWide_SafeCopy(e[3].buffer, u"Duel: arena", 17); });
        // The host leaves once the joiner has seen its scores.
        Run::situations = Then(IntoTheArena("Hosty", "Hero", wayIn),
                               PlayToTheScores(seen, [=] { return std::filesystem::exists(marker); }));
        Run::giveUpWhen = [=] { return JoinerGaveUp(marker); };
        const int code = Run::Program({"-port", port});
        const bool ok = code == 0 && seen->together && seen->scores && !::testing::Test::HasFailure();
        if (!ok) std::fprintf(stderr, "host: exit %d, together %d, scores %d\n", code, seen->together, seen->scores);
        EndHost(ok);
    }

    // The joiner: sessions are asked for at the host's address on loopback.
    ozGUINet_SetAddress(("127.0.0.1:" + port).c_str());
    auto seen = std::make_shared<Seen>();
    std::vector<Situation> wayIn = JoinWayIn("the host's game listed", SessionListed);
    Run::situations = Then(IntoTheArena("Joiny", "Jedi", wayIn), JoinerPlaysToTheScores(seen, marker));
    HostProcess host(child);
    EXPECT_EQ(RunTheJoiner(host, marker, {}, [seen] { return seen->scores; }), 0);
    EXPECT_TRUE(seen->together);
    EXPECT_TRUE(seen->scores);
}

// Two programs play the arena through the menus until its limit: the joiner says something that the
// host's screen shows, twenty seconds in the host's player kills the joiner's, and at the limit (the
// two minutes of the time limit, or the one kill of the score limit) both programs show the scores
// with the kill counted and go back to their main menus.
void MultiplayerProgram::PlayToTheLimit(bool byScore)
{
    const std::string port = std::to_string(testPort::Of(TestPid(), byScore ? 4057 : 7919));
    const std::string marker = Marker();
    const std::string hostFolder = shared.Path("host");
    std::fflush(nullptr);
    const pid_t child = StartHost();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        UseHostFolders(hostFolder);
        auto game = std::make_shared<Game>();
        // A game of the one level, of two minutes or to the first kill.
        std::vector<Situation> wayIn = HostWayIn(
            [=](tMenuElement* e)
            {
                stdWide_SafeCopy(e[3].buffer, u"Timed arena", 17);
                e[6].value = byScore ? 1 : 0; // the score limit
                stdWide_SafeCopy(e[7].buffer, u"1", 5);
                e[8].value = byScore ? 0 : 1; // the time limit
                stdWide_SafeCopy(e[9].buffer, u"2", 5);
                e[11].value = 1; // the one level
            });
        // Twenty seconds in, the host's player strikes the joiner's a deadly blow: the damage goes out as
        // a weapon's script sends it, and the joiner's machine, which owns that player, takes it.
        std::vector<Situation> during = {
            {"the kill", [=] { return game->together && game->PlayedMs() > 20000; },
             [=]
             {
                 vornThing* own = vornPlayer_slots[vornPlayer_localSlot].thing;
                 for (int i = 0; i < VORNPLAYER_MAX; ++i)
                     if (i != vornPlayer_localSlot && (vornPlayer_slots[i].flags & VORNPLAYER_IN_USE) &&
                         vornPlayer_slots[i].thing)
                         vornNetThing_SendDamage(vornPlayer_slots[i].thing, own, 10000.0f, VORNDAMAGE_ENERGY,
                                                 VORNNETMSG_TO_ALL, VORNNETMSG_ALL_CHANNELS);
                 game->killed = true;
             }},
        };
        Run::situations = Then(IntoTheArena("Hosty", "Hero", wayIn),
                               ToTheTimeLimit(game, during, [=] { return std::filesystem::exists(marker); }, [] {}));
        Run::everyTick = [=, hashes = HashesAt(game)]
        {
            hashes();
            game->heard = game->heard || LineShows(u"says 'hello arena'");
            game->limitSaid = game->limitSaid || LineShows(u"The time limit has been reached.");
        };
        Run::giveUpWhen = [=] { return JoinerGaveUp(marker); };
        const int code = Run::Program({"-port", port});
        const bool ok = code == 0 && game->killed && game->heard && game->scores && (byScore || game->backpacks >= 1) &&
                        // The limit runs from the host's level start, before the joiner came in (a join
                        // that a loaded machine draws out): the game ended on the limit's own word.
                        (byScore ? game->scoredAfter < 60000 : game->limitSaid && game->scoredAfter >= 60000) &&
                        (byScore || game->hashes.size() == 3) &&
                        game->rows.find(" 1 1 0 0\n") != std::string::npos && !::testing::Test::HasFailure();
        if (!ok)
            std::fprintf(stderr, "host: exit %d, killed %d, heard %d, scores %d after %u ms, hashes %zu, backpacks %d, "
                         "rows:\n%s",
                         code, game->killed, game->heard, game->scores, game->scoredAfter, game->hashes.size(),
                         game->backpacks,
                         game->rows.c_str());
        EndHost(ok);
    }

    ozGUINet_SetAddress(("127.0.0.1:" + port).c_str());
    auto game = std::make_shared<Game>();
    std::vector<Situation> wayIn = JoinWayIn("the host's game listed", SessionListed);
    // Ten seconds in the joiner talks (the talk key, a line typed, Enter); between the first and the
    // second frame hash it turns.
    constexpr int KEY_T = 0x14, KEY_SPACE = 0x39;
    std::vector<Situation> during = {
        {"talk", [=] { return game->together && game->PlayedMs() > 10000; }, [] { Key(KEY_T); }},
        {"typing", [] { return ozHud_ChatIsOpen() != 0; },
         []
         {
             Text("hello arena");
             Key(KEY_ENTER);
         }},
        // Killed by the host, the joiner's player comes back with the activate key once it may.
        {"respawn",
         []
         {
             return vornPlayer_localThing && (vornPlayer_localThing->flags & VORNTHING_DEAD) &&
                    vornControl_respawnPromptTime == 0;
         },
         [=]
         {
             game->respawned = true;
             Key(KEY_SPACE);
         }},
        {"turning", [=] { return game->PlayedMs() > 40000; }, [] { platTest_InjectKey(Window(), KEY_LEFT, 1); }},
        {"turned", [=] { return game->PlayedMs() > 41000; }, [] { platTest_InjectKey(Window(), KEY_LEFT, 0); }},
    };
    Run::situations = Then(IntoTheArena("Joiny", "Jedi", wayIn),
                           ToTheTimeLimit(game, during, [] { return true; },
                                          [=] { std::ofstream(marker) << "seen\n"; }));
    Run::everyTick = [=, hashes = HashesAt(game)]
    {
        hashes();
        game->limitSaid = game->limitSaid || LineShows(u"The time limit has been reached.");
        // The arena's script arms each machine's own player, the joiner's once it has its slot.
        const vornThing* own = vornPlayer_localThing;
        game->armed = game->armed || (game->together && own && vornInventory_GetCurWeapon(own) == 2 &&
                                      vornInventory_GetAmount(own, 11) == 30.0f);
    };
    HostProcess host(child);
    EXPECT_EQ(RunTheJoiner(host, marker, {}, [game] { return game->scores; }), 0);
    EXPECT_TRUE(game->together);
    EXPECT_TRUE(game->scores);
    EXPECT_TRUE(game->armed);
    // The game ran its two minutes (from the host's start, before the joiner's arrival, which a loaded
    // machine draws out) and ended on the host's word that the limit was reached, or ended soon after
    // the kill: the scores came at the limit, not before.
    if (byScore)
    {
        EXPECT_GT(game->scoredAfter, 10000u);
        EXPECT_LT(game->scoredAfter, 60000u);
    }
    else
    {
        EXPECT_TRUE(game->limitSaid);
        EXPECT_GE(game->scoredAfter, 60000u);
    }
    // The host's player with one kill and the joiner's with one death.
    EXPECT_NE(game->rows.find(" 1 1 0 0\n"), std::string::npos) << game->rows;
    EXPECT_NE(game->rows.find(" 0 0 1 0\n"), std::string::npos) << game->rows;
    if (byScore) return;
    // The killed player's backpack: its script runs on the host, which makes it for every machine.
    EXPECT_GE(game->backpacks, 1);
    ASSERT_EQ(game->hashes.size(), 3u);
    for (uint64_t hash : game->hashes)
        EXPECT_NE(hash, 0u);
    EXPECT_TRUE(game->respawned);
    EXPECT_NE(game->hashes[0], game->hashes[1]) << "the joiner turned between them";
}

TEST_F(MultiplayerProgram, TwoMinutesInTheArenaWithChatAndAKillEndOnTheTimeLimitWithTheScores)
{
    PlayToTheLimit(false);
}

// The score limit ends the game on the host, whose end of the level goes out to the joiner.
TEST_F(MultiplayerProgram, TheFirstKillEndsAGameWithAScoreLimitOfOneWithTheScoresInBoth)
{
    PlayToTheLimit(true);
}

// Situations that apply only once the gate opens (a second round whose screens the first one shows too).
std::vector<Situation> Gated(std::vector<Situation> situations, std::function<bool()> open)
{
    for (Situation& s : situations)
        s.applies = [open, applies = s.applies] { return open() && applies(); };
    return situations;
}

// A game ended on its time limit leaves both programs free to meet again: the host's one-minute game
// of the whole episode ends with the scores and the credits, and back in their main menus the host
// hosts a second game and the joiner joins it, without a restart.
TEST_F(MultiplayerProgram, AGameEndedThroughTheScoresAndCreditsIsHostedAndJoinedAgain)
{
    const std::string port = std::to_string(testPort::Of(TestPid(), 2333));
    const std::string marker = Marker();
    const std::string hostFolder = shared.Path("host");
    std::fflush(nullptr);
    const pid_t child = StartHost();
    ASSERT_GE(child, 0);
    tMenuScreen* mainMenu = ozGUIMain_GetScreen();
    tMenuScreen* characters = ozGUICharacters_GetLoadScreen();
    if (child == 0)
    {
        UseHostFolders(hostFolder);
        auto firstOver = std::make_shared<bool>(false);
        auto firstTogether = std::make_shared<bool>(false), credits = std::make_shared<bool>(false);
        auto second = std::make_shared<Seen>();
        std::vector<Situation> wayIn = HostWayIn(
            [](tMenuElement* e)
            {
                // One minute of the episode, not of the one level: its end is the episode's.
                stdWide_SafeCopy(e[3].buffer, u"Round one", 17);
                e[6].value = 0;
                e[8].value = 1;
                stdWide_SafeCopy(e[9].buffer, u"1", 5);
                e[11].value = 0;
            });
        std::vector<Situation> firstGame = {
            {"together", [] { return ozGameState_GetState() == OZGAMESTATE_PLAY && PlayersInUse() >= 2; },
             [=] { *firstTogether = true; }},
            {"scores at the time limit", [=] { return *firstTogether && On(ozGUIScore_GetScreen()); },
             [] { Key(KEY_ENTER); }},
            {"credits", [] { return ozGameState_GetState() == OZGAMESTATE_CREDITS && ozCredits_IsRunning(); },
             [=]
             {
                 *credits = true;
                 Key(KEY_ESCAPE);
             }},
            {"main menu after the game", [=] { return *firstTogether && On(mainMenu); },
             [=]
             {
                 *firstOver = true;
                 Centre(&mainMenu->elements[1]);
             }},
        };
        std::vector<Situation> again = HostWayIn(
            [](tMenuElement* e)
            {
                stdWide_SafeCopy(e[3].buffer, u"Round two", 17);
                e[8].value = 0;
            },
            " again");
        again.push_back({"character again", [=] { return On(characters); }, [] { Key(KEY_ENTER); }});
        again = Then(again, PlayToTheScores(second, [=] { return std::filesystem::exists(marker); }));
        Run::situations = Then(Then(IntoTheArena("Hosty", "Hero", wayIn), firstGame),
                               Gated(again, [=] { return *firstOver; }));
        Run::giveUpWhen = [=] { return JoinerGaveUp(marker); };
        const int code = Run::Program({"-port", port});
        const bool ok = code == 0 && *firstTogether && *credits && second->together && second->scores &&
                        !::testing::Test::HasFailure();
        if (!ok)
            std::fprintf(stderr, "host: exit %d, first game %d, credits %d, second game %d, scores %d\n", code,
                         *firstTogether, *credits, second->together, second->scores);
        EndHost(ok);
    }

    ozGUINet_SetAddress(("127.0.0.1:" + port).c_str());
    auto firstTogether = std::make_shared<bool>(false), firstScores = std::make_shared<bool>(false);
    auto firstOver = std::make_shared<bool>(false);
    auto second = std::make_shared<Seen>();
    auto listed = [](const char16_t* name)
    { return [=] { return SessionListed() && std::u16string(stdComm_sessions[0].name) == name; }; };
    std::vector<Situation> wayIn = JoinWayIn("the first game listed", listed(u"Round one"));
    std::vector<Situation> firstGame = {
        {"together", [] { return ozGameState_GetState() == OZGAMESTATE_PLAY && PlayersInUse() >= 2; },
         [=] { *firstTogether = true; }},
        {"scores at the time limit", [=] { return *firstTogether && On(ozGUIScore_GetScreen()); },
         [=]
         {
             *firstScores = true;
             Key(KEY_ENTER);
         }},
        // The joiner's way back may show the credits too.
        {"credits", [] { return ozGameState_GetState() == OZGAMESTATE_CREDITS && ozCredits_IsRunning(); },
         [] { Key(KEY_ESCAPE); }},
        {"main menu after the game", [=] { return *firstScores && On(mainMenu); },
         [=]
         {
             *firstOver = true;
             Centre(&mainMenu->elements[1]);
         }},
    };
    std::vector<Situation> again = JoinWayIn("the second game listed", listed(u"Round two"), " again");
    again.push_back({"character again", [=] { return On(characters); }, [] { Key(KEY_ENTER); }});
    again = Then(again, JoinerPlaysToTheScores(second, marker));
    Run::situations = Then(Then(IntoTheArena("Joiny", "Jedi", wayIn), firstGame),
                           Gated(again, [=] { return *firstOver; }));
    HostProcess host(child);
    EXPECT_EQ(RunTheJoiner(host, marker, {}, [second] { return second->scores; }), 0);
    EXPECT_TRUE(*firstTogether);
    EXPECT_TRUE(*firstScores);
    EXPECT_TRUE(second->together) << "joined again";
    EXPECT_TRUE(second->scores);
}

// The command line's lobby start: one program started with -host and -port goes from the player's name
// to the host settings, the other started with -join finds that session at once; they meet in the
// arena without the main menu and leave it through the scores.
TEST_F(MultiplayerProgram, TheCommandLinesHostAndJoinMeetWithoutTheMainMenu)
{
    const std::string port = std::to_string(testPort::Of(TestPid(), 1543));
    const std::string marker = Marker();
    const std::string hosting = shared.Path("hosting");
    const std::string hostFolder = shared.Path("host");
    std::fflush(nullptr);
    const pid_t child = StartHost();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        UseHostFolders(hostFolder);
        auto seen = std::make_shared<Seen>();
        tMenuScreen* host = ozGUIHost_GetScreen();
        // The session is open by the time the host settings show: the joiner may start.
        std::vector<Situation> wayIn = {
            {"host settings", [=] { return On(host); },
             [=]
             {
                 // The name the command line gave.
                 EXPECT_EQ(std::u16string(host->elements[3].buffer), u"Lobby game");
                 std::ofstream(hosting) << "open\n";
                 Key(KEY_ENTER);
             }},
        };
        Run::situations = Then(IntoTheArena("Hosty", "Hero", wayIn, false),
                               PlayToTheScores(seen, [=] { return std::filesystem::exists(marker); }));
        Run::giveUpWhen = [=] { return JoinerGaveUp(marker); };
        const int code = Run::Program({"-host", "Lobby game", "-port", port});
        const bool ok = code == 0 && seen->together && seen->scores && !::testing::Test::HasFailure();
        if (!ok) std::fprintf(stderr, "host: exit %d, together %d, scores %d\n", code, seen->together, seen->scores);
        EndHost(ok);
    }

    HostProcess host(child);
    for (int waited = 0; !std::filesystem::exists(hosting) && !host.Ended() && waited < 3000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!std::filesystem::exists(hosting))
    {
        std::ofstream(marker) << "given up\n";
        host.EndedWell();
        FAIL() << "the host never opened its session";
    }
    auto seen = std::make_shared<Seen>();
    Run::situations = Then(IntoTheArena("Joiny", "Jedi", {}, false), JoinerPlaysToTheScores(seen, marker));
    // The joiner shows the statistics line; in a network game it ends with the messages and bytes the
    // session sent since the line before ("%d m %d b"), each message with its 4 bytes of id and sequence.
    auto sent = std::make_shared<std::pair<int, int>>(0, 0);
    auto badLines = std::make_shared<int>(0);
    Run::everyTick = [=]
    {
        for (int i = 0; i < ozDevConsole_GetLineCount(); ++i)
        {
            const ozDevConsoleLine* line = ozDevConsole_GetLine(i);
            if (!line || line->id != OZDEVCONSOLE_STATS_ID || ozGameState_GetState() != OZGAMESTATE_PLAY ||
                !vornMultiplayer_IsMultiplayer())
                continue;
            std::string text;
            for (const char16_t* c = line->text; *c; ++c)
                text += static_cast<char>(*c);
            const size_t tail = text.find(" fo ");
            int messages = 0, bytes = 0;
            if (tail == std::string::npos || std::sscanf(text.c_str() + tail, " fo %d m %d b", &messages, &bytes) != 2)
                ++*badLines;
            else if (messages > sent->first)
                *sent = {messages, bytes};
        }
    };
    const std::vector<std::string> join = {"-join", "127.0.0.1:" + port, "-dispStats"};
    EXPECT_EQ(RunTheJoiner(host, marker, join, [seen] { return seen->scores; }), 0);
    EXPECT_EQ(*badLines, 0) << "a statistics line in the game without its network part";
    EXPECT_GT(sent->first, 0);
    EXPECT_GE(sent->second, 4 * sent->first);
    EXPECT_TRUE(seen->together);
    EXPECT_TRUE(seen->scores);
}

// A session hosted by the session layer alone in a child process, until the stop file appears: the
// sessions a joiner must be refused by.
pid_t HostBare(uint16_t port, const char16_t* name, int32_t version, int32_t maxPlayers, const char16_t* password,
               const std::string& stop)
{
    // The program's application id (ozWinMain's): peers of another application are not listed.
    constexpr uint8_t PROGRAM_GUID[16] = {0x4f, 0x5a, 0x2d, 0x4f, 0x72, 0x69, 0x65, 0x6c,
                                          0x5a, 0x65, 0x6e, 0x69, 0x74, 0x68, 0x01, 0x00};
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child != 0) return child;
    stdWin95_SetAppGuid(PROGRAM_GUID);
    int ok = stdComm_Startup() && stdComm_InitProvider(0) == 0;
    stdComm_SetHostPort(port);
    tCommSession session{};
    stdWide_SafeCopy(session.name, name, STDCOMM_TEXT);
    std::strcpy(session.levelFolder, "arena");
    std::strcpy(session.levelFile, "arena.ozl");
    stdWide_SafeCopy(session.password, password, STDCOMM_TEXT);
    session.maxPlayers = maxPlayers;
    session.user3Low = version;
    session.user3High = 8;
    session.user4 = 180;
    ok = ok && stdComm_HostSession(&session) == 0 && stdComm_CreatePlayer(u"Bare", nullptr) != 0;
    for (int i = 0; ok && i < 24000 && !std::filesystem::exists(stop); ++i)
    {
        int32_t from = 0;
        uint8_t bytes[4096];
        uint32_t size = sizeof bytes;
        while (stdComm_Receive(&from, bytes, &size) != STDCOMM_NOTHING)
            size = sizeof bytes;
        stdComm_Flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stdComm_CloseSession();
    std::fflush(nullptr);
    _exit(ok ? 0 : 1);
}

// The command line's lobby start is looked at in every run of the program, also after a run without
// one in the same process: -host goes from the new player's name to the host settings.
TEST_F(ProgramTest, ACommandLineHostAfterARunWithoutOneStillGoesStraightToTheHostSettings)
{
    tMenuScreen* newPlayer = ozGUIPlayer_GetNewScreen();
    tMenuScreen* mainMenu = ozGUIMain_GetScreen();
    auto quitting = std::make_shared<bool>(false);
    Run::situations = {
        {"new player", [=] { return On(newPlayer); }, [] { Text("Once"), Key(KEY_ENTER); }},
        {"main menu", [=] { return On(mainMenu); }, [=] { *quitting = true, Key(KEY_ESCAPE); }},
        {"quit confirmed", [=] { return *quitting && stdMenu_loopDepth > 0 && !On(mainMenu); },
         [] { Key(KEY_ENTER); }},
    };
    EXPECT_EQ(Run::Program({}), 0);

    // A user folder without players: the new player's name is asked for again.
    ScopedEnv again{"XDG_DATA_HOME", folder.Path("user2").c_str()};
    auto hosting = std::make_shared<bool>(false);
    auto inMainMenu = std::make_shared<bool>(false);
    Run::situations = {
        {"new player", [=] { return On(newPlayer); }, [] { Text("Twice"), Key(KEY_ENTER); }},
        {"main menu", [=] { return On(mainMenu); }, [=] { *inMainMenu = true; }},
        {"host settings", [] { return On(ozGUIHost_GetScreen()); },
         [=]
         {
             *hosting = true;
             stdMenu_abortLoops = 1;
             platEvents_Post(stdWin95_GetWindow(), PLATMSG_CLOSE, 0, 0);
         }},
    };
    Run::giveUpWhen = [=] { return *inMainMenu; };
    const std::string port = std::to_string(testPort::Of(getpid(), 3371));
    Run::Program({"-host", "Lobby game", "-port", port});
    EXPECT_TRUE(*hosting);
    EXPECT_FALSE(*inMainMenu) << "the main menu showed instead of the host settings";
}

// A command-line start that cannot be made says why before the main menu: -join at an address where
// nobody hosts, and -host on a port another program holds.
TEST_F(ProgramTest, ACommandLineStartThatCannotBeMadeSaysWhyBeforeTheMainMenu)
{
    const uint16_t port = testPort::Of(getpid(), 5591);
    // Another program's socket on the port that -host is to find taken.
    const int holder = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    at.sin_port = htons(port);
    ASSERT_EQ(bind(holder, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
    struct tCase
    {
        std::vector<std::string> args;
        const char* text;
    } cases[] = {
        {{"-join", "127.0.0.1:" + std::to_string(testPort::Of(getpid(), 5592))}, "GUINET_NOGAMECONNECT"},
        {{"-host", "Taken", "-port", std::to_string(port)}, "GUINET_NOCONNECT"},
    };
    int run = 0;
    for (const tCase& c : cases)
    {
        SCOPED_TRACE(c.args[0]);
        ScopedEnv user{"XDG_DATA_HOME", folder.Path("user" + std::to_string(++run)).c_str()};
        tMenuScreen* newPlayer = ozGUIPlayer_GetNewScreen();
        tMenuScreen* mainMenu = ozGUIMain_GetScreen();
        auto told = std::make_shared<bool>(false), quitting = std::make_shared<bool>(false);
        Run::situations = {
            {"new player", [=] { return On(newPlayer); }, [] { Text("Eager"), Key(KEY_ENTER); }},
            {"told why", [=] { return !*told && Showing(c.text); }, [=] { *told = true, Key(KEY_ENTER); }},
            {"main menu", [=] { return On(mainMenu); }, [=] { *quitting = true, Key(KEY_ESCAPE); }},
            {"quit confirmed", [=] { return *quitting && stdMenu_loopDepth > 0 && !On(mainMenu); },
             [] { Key(KEY_ENTER); }},
        };
        EXPECT_EQ(Run::Program(c.args), 0);
        EXPECT_TRUE(*told);
    }
    close(holder);
}

// What a player sees when a join is refused, through the session layer on loopback: a session of
// another version, a wrong password, a full game, and an address where nobody hosts.
TEST_F(MultiplayerProgram, RefusedJoinsShowThePlayerWhy)
{
    const uint16_t base = testPort::Of(getpid(), 2711);
    const uint16_t oldPort = base, lockedPort = base + 1, fullPort = base + 2, nobodyPort = base + 3;
    const std::string stop = shared.Path("stop");
    const pid_t hosts[] = {HostBare(oldPort, u"Old", 9, 4, u"", stop),
                           HostBare(lockedPort, u"Locked", 10, 4, u"secret", stop),
                           HostBare(fullPort, u"Crowded", 10, 1, u"", stop)};

    tMenuScreen* list = ozGUINet_GetGameListScreen();
    // The screen's elements exist once the program has started its screens.
    auto rows = [=] { return &list->elements[3]; };
    auto address = [=](uint16_t port)
    {
        const std::string text = "127.0.0.1:" + std::to_string(port);
        tMenuElement* box = &list->elements[12];
        stdWide_FromUtf8(box->buffer, box->value + 1, text.c_str());
    };
    auto listed = [=](const char16_t* name)
    { return On(list) && stdComm_sessionCount > 0 && std::u16string(stdComm_sessions[0].name) == name; };
    // The steps after the game list first shows, strictly one after another.
    auto stage = std::make_shared<int>(0);
    auto step = [stage](std::string name, std::function<bool()> applies, std::function<void()> act) -> Situation
    {
        const int mine = (*stage)++;
        return {name, [=] { return *stage - 100 == mine && applies(); },
                [=]
                {
                    act();
                    ++*stage;
                }};
    };
    *stage = 0;
    std::vector<std::string> told;
    auto tells = [&](const char* key)
    {
        return step(std::string("told ") + key, [=] { return Showing(key); },
                    [&told, key]
                    {
                        told.push_back(key);
                        Key(KEY_ENTER);
                    });
    };
    auto waited = std::make_shared<uint32_t>(0);
    std::vector<Situation> steps = {
        step(
            "the old session listed", [=] { return listed(u"Old"); }, JoinFirstListed),
        tells("GUINET_WRONGVERSION"),
        step(
            "to the locked session", [=] { return On(list); },
            [=]
            {
                address(lockedPort);
                tMenuElement* password = &list->elements[5];
                stdWide_SafeCopy(password->buffer, u"guess", password->value + 1);
            }),
        step(
            "the locked session listed", [=] { return listed(u"Locked"); }, JoinFirstListed),
        tells("GUINET_WRONGPASSWORD"),
        step(
            "to the crowded session", [=] { return On(list); }, [=] { address(fullPort); }),
        step(
            "the crowded session listed", [=] { return listed(u"Crowded"); }, JoinFirstListed),
        tells("GUINET_GAMEFULL"),
        step(
            "to nobody", [=] { return On(list); },
            [=]
            {
                address(nobodyPort);
                *waited = platTest_TimeMs();
            }),
        // Two refreshes later the list still says that there is no game to join.
        step(
            "nobody there", [=] { return On(list) && platTest_TimeMs() - *waited > 11000; },
            [=, &told]
            {
                if (stdComm_sessionCount == 0 && rows()->disabled) told.push_back("no games");
                Key(KEY_ESCAPE);
            }),
        step(
            "out of the multiplayer menu", [] { return On(ozGUINet_GetMenuScreen()); },
            [] { Key(KEY_ESCAPE); }),
    };
    // The steps count from 100 once the game list shows for the first time.
    std::vector<Situation> wayIn = Then(ThroughTheNetMenu(NET_JOIN),
                                        {{"the game list", [=] { return On(list); }, [=] { *stage = 100; }}});
    wayIn.insert(wayIn.end(), steps.begin(), steps.end());
    // A character is made on the first join that gets that far (the way in's own character steps);
    // the last join chooses it again.
    std::vector<Situation> rest = {
        {"character chosen again", [=] { return *stage >= 106 && On(ozGUICharacters_GetLoadScreen()); },
         [] { Key(KEY_ENTER); }},
    };
    // Out through the main menu's Quit.
    auto quitting = std::make_shared<bool>(false);
    tMenuScreen* mainMenu = ozGUIMain_GetScreen();
    std::vector<Situation> out = {
        {"main menu again", [=] { return *stage == 111 && On(mainMenu); },
         [=]
         {
             *quitting = true;
             Key(KEY_ESCAPE);
         }},
        {"quit confirmed", [=] { return *quitting && stdMenu_loopDepth > 0 && !On(mainMenu); },
         [] { Key(KEY_ENTER); }},
    };
    ozGUINet_SetAddress(("127.0.0.1:" + std::to_string(oldPort)).c_str());
    Run::situations = Then(Then(IntoTheArena("Joiny", "Jedi", wayIn), rest), out);
    const int code = Run::Program({});
    ozGUINet_SetAddress("");
    std::ofstream(stop) << "stop\n";
    for (pid_t host : hosts)
    {
        int status = 0;
        waitpid(host, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a bare host failed";
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(told, (std::vector<std::string>{"GUINET_WRONGVERSION", "GUINET_WRONGPASSWORD", "GUINET_GAMEFULL",
                                              "no games"}));
}
} // namespace
