// Two programs on one machine meet through the multiplayer menus over loopback: one hosts the arena
// from the host settings screen, the other joins it by address from the game list; each makes a
// character on the way, both play the level together, and each sees the score screen as it leaves
// the level through the escape menu. The host runs in a child process of the test (the program's state is
// the process's own), with a user folder of its own.

#include "programKit.h"

#include "ozGUI.h"
#include "ozGUICharEdit.h"
#include "ozGUICharacters.h"
#include "ozGUIHost.h"
#include "ozGUINet.h"
#include "ozGUIScore.h"

#include "stdComm.h"
#include "stdWide.h"
#include "vornPlayer.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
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

struct Seen
{
    bool together = false, scores = false, quitting = false, leaving = false;
};

// The way from the new player's name to the level: the main menu's Multiplayer, then the way in
// (hosting or joining), then a character made on the way (none exists yet).
std::vector<Situation> IntoTheArena(const std::string& player, const std::string& character,
                                    std::vector<Situation> wayIn)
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
        {"main menu", [=] { return On(mainMenu); }, [=] { Centre(&mainMenu->elements[1]); }},
    };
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

class MultiplayerProgram : public ProgramTest
{
protected:
    TestFolder shared;
    std::string Marker() const { return shared.Path("joiner-saw-scores"); }
};

TEST_F(MultiplayerProgram, TwoProgramsMeetThroughTheMenusPlayTheArenaAndSeeTheScores)
{
    const std::string port = std::to_string(30000 + getpid() % 30000);
    const std::string marker = Marker();
    const std::string hostFolder = shared.Path("host");
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The host: a user folder and settings of its own.
        setenv("XDG_DATA_HOME", (hostFolder + "/user").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (hostFolder + "/config").c_str(), 1);
        std::filesystem::create_directories(hostFolder);
        platWindow_SetInstanceFolder(hostFolder.c_str());
        auto seen = std::make_shared<Seen>();
        tMenuScreen* host = ozGUIHost_GetScreen();
        std::vector<Situation> wayIn = {
            {"multiplayer menu", [] { return On(ozGUINet_GetMenuScreen()); },
             [] { Centre(&ozGUINet_GetMenuScreen()->elements[2]); }},
            {"provider", [] { return On(ozGUINet_GetProviderScreen()); }, [] { Key(KEY_ENTER); }},
            {"host settings", [=] { return On(host); },
             [=]
             {
                 stdWide_SafeCopy(host->elements[3].buffer, u"Duel: arena", 17);
                 Key(KEY_ENTER);
             }},
        };
        // The host leaves once the joiner has seen its scores.
        Run::situations = Then(IntoTheArena("Hosty", "Hero", wayIn),
                               PlayToTheScores(seen, [=] { return std::filesystem::exists(marker); }));
        const int code = Run::Program({"-port", port});
        const bool ok = code == 0 && seen->together && seen->scores && !::testing::Test::HasFailure();
        if (!ok) std::fprintf(stderr, "host: exit %d, together %d, scores %d\n", code, seen->together, seen->scores);
        std::fflush(nullptr);
        _exit(ok ? 0 : 1);
    }

    // The joiner: sessions are asked for at the host's address on loopback.
    ozGUINet_SetAddress(("127.0.0.1:" + port).c_str());
    auto seen = std::make_shared<Seen>();
    std::vector<Situation> wayIn = {
        {"multiplayer menu", [] { return On(ozGUINet_GetMenuScreen()); },
         [] { Centre(&ozGUINet_GetMenuScreen()->elements[1]); }},
        {"provider", [] { return On(ozGUINet_GetProviderScreen()); }, [] { Key(KEY_ENTER); }},
        {"the host's game listed", [] { return On(ozGUINet_GetGameListScreen()) && stdComm_sessionCount > 0; },
         []
         {
             tMenuScreen* list = ozGUINet_GetGameListScreen();
             tMenuElement* rows = &list->elements[3];
             rows->value = 0;
             stdMenu_ActivateElement(rows, list, rows->rect.x + 1, rows->rect.y + 1, 0);
             Key(KEY_ENTER);
         }},
    };
    // The joiner plays a while (two seconds of the level) before it leaves.
    auto played = std::make_shared<int>(0);
    std::vector<Situation> play = PlayToTheScores(seen, [=] { return ++*played > 100; });
    // Once the joiner has seen its scores it tells the host.
    play[4].act = [=]
    {
        seen->scores = true;
        std::ofstream(marker) << "seen\n";
        Key(KEY_ENTER);
    };
    Run::situations = Then(IntoTheArena("Joiny", "Jedi", wayIn), play);
    const int code = Run::Program({});
    ozGUINet_SetAddress("");
    if (!seen->scores) std::ofstream(marker) << "given up\n";

    int status = 0;
    for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; ++waited)
    {
        if (waited > 3000)
        {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the host never ended";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(seen->together);
    EXPECT_TRUE(seen->scores);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the host side failed";
    EXPECT_EQ(Run::errors.find("rror"), std::string::npos) << Run::errors;
}
} // namespace
