// The setup menu in the real program: reached from the main menu and from the escape menu, its
// changes kept in the settings file and the profile and in force at the next start.

#include "programKit.h"

#include "ozGUIGameplay.h"
#include "ozGUISetup.h"
#include "ozGUISound.h"

#include "vornSoundMixer.h"
#include "vornWeapon.h"

#include <fstream>
#include <sstream>

namespace
{
using namespace programKit;

// Drives the whole program twice in one test through scripted situations, each a name, a condition
// and an action to take once the condition holds. The first run changes sound and gameplay options
// from inside a level and leaves through the menus; the second only picks the player and reads
// back what is in force. Flags captured by reference carry the progress between situations,
// because the same screens come up more than once.
constexpr int MAIN_SETUP = 5, ESC_SETUP = 7, ESC_RETURN = 3;
constexpr int TAB_GAMEPLAY = 3, TAB_SOUND = 5;
// Indexes into the screens' element arrays, so they must follow any reordering of those menus.
constexpr int SOUND_MUSIC = 10, SOUND_CHANNELS = 18;

TEST_F(ProgramTest, SetupChangesAreKeptAndInForceAtTheNextStart)
{
    tMenuScreen* mainMenu = ozGUIMain_GetScreen();
    tMenuScreen* setup = ozGUISetup_GetScreen();
    tMenuScreen* sound = ozGUISound_GetScreen();
    tMenuScreen* gameplay = ozGUIGameplay_GetScreen();
    tMenuScreen* escape = ozGUIEsc_GetScreen();
    // Counts only while a level runs, since the tests before it in the condition cut the
    // evaluation short; Escape is pressed at the sixth such check.
    int playTicks = 0;
    bool changed = false, fromEscape = false;
    Run::situations = Then(
        IntoANewGame("Kyle"),
        {{"level open",
          [&] { return ozGameState_GetState() == OZGAMESTATE_PLAY && ozGameState_LevelRunning() && ++playTicks > 5; },
          [] { Key(KEY_ESCAPE); }},
         {"escape menu", [&] { return On(escape); }, [&] { Centre(&escape->elements[ESC_SETUP]); }},
         {"setup from the escape menu", [&] { return On(setup); }, [&] { Centre(&setup->elements[TAB_SOUND]); }},
         {"sound page", [&] { return On(sound); },
          [&]
          {
              sound->elements[SOUND_MUSIC].value = 30;
              // A position in the control, not a number of channels: 4 here is awaited as 12 in
              // the next situation, which shows that Enter has applied the page.
              sound->elements[SOUND_CHANNELS].value = 4;
              Key(KEY_ENTER);
          }},
         {"setup again", [&] { return On(setup) && ozGUISound_settings.numChannels == 12; },
          [&] { Centre(&setup->elements[TAB_GAMEPLAY]); }},
         {"gameplay page", [&] { return On(gameplay); },
          [&]
          {
              Centre(ozGUIGameplay_GetOptionBox(6, 0)); // auto-reload in single play
              // Tells the second look at the gameplay page, which confirms it, from the first, and
              // lets setup be left.
              changed = true;
          }},
         {"gameplay ok", [&] { return changed && On(gameplay); }, [] { Key(KEY_ENTER); }},
         {"leave setup", [&] { return changed && On(setup); },
          [&]
          {
              // Without this the escape menu's second showing could not be told from its first,
              // which opens setup.
              fromEscape = true;
              Key(KEY_ESCAPE);
          }},
         {"back in the escape menu", [&] { return fromEscape && On(escape); },
          [&] { Centre(&escape->elements[ESC_RETURN]); }},
         {"back in play", [&] { return fromEscape && ozGameState_GetState() == OZGAMESTATE_PLAY; },
          [] { Key(KEY_ESCAPE); }}});
    Run::situations = Then(Run::situations, OutThroughTheMenus());
    EXPECT_EQ(Run::Program({}), 0);
    EXPECT_EQ(Run::errors, "");
    // Ten situations are listed above and the two helpers bring the other seven, so adding a step
    // changes this count.
    EXPECT_EQ(Run::met.size(), 17u);
    EXPECT_EQ(Run::met.back(), "quit confirmed");
    EXPECT_EQ(vornSoundMixer_GetLimit(), 12);

    // The next start: the settings read back, the profile's options in force.
    tMenuScreen* players = ozGUIPlayer_GetListScreen();
    // Starting values that no check below accepts, so a run that never reaches the main menu
    // fails.
    float music = -1.0f;
    int channels = -1, reload = -1;
    bool checked = false;
    Run::situations = {
        {"player list", [&] { return On(players); }, [] { Key(KEY_ENTER); }},
        {"main menu", [&] { return On(mainMenu); },
         [&]
         {
             // Read before setup is opened in this run, so the values come from the start and the
             // chosen player, not from a menu page.
             music = ozGUISound_settings.musicVolume;
             channels = vornSoundMixer_GetLimit();
             reload = vornWeapon_options.autoReload;
             checked = true;
             Centre(&mainMenu->elements[MAIN_SETUP]);
         }},
        {"setup from the main menu", [&] { return On(setup); }, [] { Key(KEY_ESCAPE); }},
        {"main menu again", [&] { return checked && On(mainMenu); }, [] { Key(KEY_ESCAPE); }},
        {"quit confirmed", [&] { return checked && stdMenu_loopDepth > 0 && !On(mainMenu) && !On(setup); },
         [] { Key(KEY_ENTER); }},
    };
    EXPECT_EQ(Run::Program({}), 0);
    EXPECT_EQ(Run::met, (std::vector<std::string>{"player list", "main menu", "setup from the main menu",
                                                  "main menu again", "quit confirmed"}));
    // The music control's 30 is kept as a fraction, 30 / 100 = 0.3.
    EXPECT_FLOAT_EQ(music, 0.3f);
    EXPECT_EQ(channels, 12);
    EXPECT_EQ(reload, 1);
}
} // namespace
