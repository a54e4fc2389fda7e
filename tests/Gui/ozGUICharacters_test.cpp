// The multiplayer characters: a new character's rank arrows and stars, a list that closes when the
// first character is not made, only characters within the game's ranks offered for a game, and the
// editor's tables read from misc\models.dat and misc\sabers.dat however they are written.

#include "guiKit.h"

#include "ozGUICharEdit.h"
#include "ozGUICharacters.h"
#include "ozPlayerChar.h"

#include "vornPlayer.h"

#include "platTest.h"

#include <filesystem>

using namespace guiKit;

namespace
{
// Positions in the element array of the new-character screen, as N() looks them up; they have to
// follow that screen's own layout.
enum : int
{
    N_RANK = 7,
    N_DOWN = 8,
    N_UP = 9,
    N_NAME = 11,
};

// Adds a player named Kyle, his profile folder, rank names and small model and saber tables to the
// menu fixture.
class CharacterScreens : public GuiTest
{
protected:
    vornPlayerInfo info{};
    int result = 0;
    // The base has to run first: it assigns the whole text table, which would drop entries added
    // earlier. The profile folder lies below the game folder because the base fixture points
    // XDG_DATA_HOME there.
    void SetUp() override
    {
        GuiTest::SetUp();
        // The global points at a member of this fixture, so TearDown has to clear it before the
        // object goes away.
        vornPlayer_local = &info;
        stdWide_SafeCopy(ozPlayer_name, u"Kyle", 32);
        std::filesystem::create_directories(game.Path("user/orielzenith/player/Kyle"));
        texts["GUI_RANK"] = u"%d %ls";
        texts["RANK_0_L"] = u"Seeker";
        texts["RANK_2_L"] = u"Apprentice";
        texts["RANK_8_L"] = u"Paragon";
        game.Write("misc/models.dat", "nummodels: 2\n0: ky.3do ky.snd\n1: jan.3do jan.snd\n");
        game.Write("misc/sabers.dat", "numsabers: 1\n0: sabBlue.bm sabBlueSide.mat sabBlueTip.mat\n");
    }
    void TearDown() override
    {
        vornPlayer_local = nullptr;
        ozPlayer_ClearCharacter();
        GuiTest::TearDown();
    }
    static tMenuElement* N(int i) { return El(ozGUICharacters_GetNewScreen(), i); }
    std::string CharacterFile(const std::string& name) { return game.Path("user/orielzenith/player/Kyle/" + name + ".mpc"); }
    // Sets up the player's current character and then writes it to Kyle's folder, so the last one
    // made also stays current. A failed ASSERT leaves only this helper, and the calling test goes
    // on.
    void MakeCharacter(const char16_t* name, int rank)
    {
        ozPlayer_SetCharacter(name, "ky.3do", "ky.snd", "sabBlueSide.mat", "sabBlueTip.mat");
        ozPlayer_SetForceRank(rank);
        ASSERT_EQ(ozPlayer_WriteCharacterFile(ozPlayer_name, name), 1);
    }
};

TEST(CharacterRanks, TheNewCharacterArrowsWrapBetweenZeroAndEight)
{
    // Each row is a rank, a step and the expected rank. There are nine ranks, so one down from 0
    // gives 8 and one up from 8 gives 0.
    const int cases[][3] = {{0, -1, 8}, {8, 1, 0}, {3, 1, 4}, {3, -1, 2}, {1, -1, 0}, {7, 1, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(ozGUICharacters_StepRank(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

TEST(CharacterRanks, AModelsNameIsItsFileWithoutFolderOrExtensionInLowerCase)
{
    char16_t name[16];
    ozGUICharacters_ModelName("3do\\KyBlue.3DO", name, 16);
    EXPECT_EQ(std::u16string(name), u"kyblue");
    // 16 units hold 15 characters and the terminator, so the name is cut after "lo".
    ozGUICharacters_ModelName("averyveryverylongmodelname.3do", name, 16);
    EXPECT_EQ(std::u16string(name), u"averyveryverylo");
}

TEST_F(CharacterScreens, ANewCharacterStartsWithThreeStarsPerRankAndIsWrittenWhenSaved)
{
    // Each lambda is a step of its own, so the effect of a click is checked in the step after it.
    // The rank goes from 0 to 8, then with three clicks up to 0, 1 and 2.
    Steps({[] { Centre(N(N_DOWN)); },
           [] {
               EXPECT_EQ(Shown(N(N_RANK)), u"8 Paragon"); // 0 down wraps to 8
               Centre(N(N_UP));
           },
           [] { Centre(N(N_UP)); },
           [] { Centre(N(N_UP)); },
           [] {
               EXPECT_EQ(Shown(N(N_RANK)), u"2 Apprentice");
               // Enter accepts the name and leads to the character editor, where the next step
               // finds itself.
               Text("Zed");
               Key(KEY_ENTER);
           },
           [] {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), ozGUICharEdit_GetScreen());
               EXPECT_EQ(ozGUICharEdit_GetModelCount(), 2);
               Key(KEY_ENTER); // Save
           }});
    EXPECT_EQ(RunInMenu([&] { result = ozGUICharacters_New(-1, 0); }), 0);
    EXPECT_EQ(result, 1);
    // Rank 2 gives 2 * 3 = 6 stars, and none of them count as earned.
    EXPECT_EQ(ozPlayer_GetBinInt(OZPLAYER_BIN_STARS), 6);
    EXPECT_EQ(ozPlayer_GetBinInt(OZPLAYER_BIN_EARNED), 0);
    EXPECT_TRUE(std::filesystem::exists(CharacterFile("Zed")));
}

// A character the editor saved that cannot be written (a full disk) is told on the game's own screen;
// a character already on the disk keeps its file as it was.
TEST_F(CharacterScreens, ACharacterThatCannotBeWrittenIsTold)
{
    MakeCharacter(u"Old", 1);
    // Taken while writes still work. The disk may be filled only after MakeCharacter, or that
    // character could not be written either.
    const auto before = std::filesystem::file_size(CharacterFile("Old"));
    FillTheDisk();
    Steps({[] {
               Text("Zed");
               Key(KEY_ENTER);
           },
           [] { Key(KEY_ENTER); }, // Save in the editor
           [] {
               EXPECT_EQ(BoxText(), u"Error: Cannot write Zed.mpc");
               Key(KEY_ENTER);
           }});
    EXPECT_EQ(RunInMenu([&] { result = ozGUICharacters_New(-1, 0); }), 0);
    // No step is left over, so the message box did appear and was answered.
    EXPECT_TRUE(Script::steps.empty());
    // The result is 1 even though the write failed; the message box is what tells the player.
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(std::filesystem::exists(CharacterFile("Zed")));
    // The failed write must not leave its temporary file behind either.
    EXPECT_FALSE(std::filesystem::exists(CharacterFile("Zed") + ".tmp"));
    EXPECT_EQ(std::filesystem::file_size(CharacterFile("Old")), before);
}

TEST_F(CharacterScreens, ANewCharacterCancelledInTheEditorLeavesNoFile)
{
    // The name is accepted before the editor opens, but Escape there leaves without saving, so no
    // file may exist for it.
    Steps({[] {
               Text("Ghost");
               Key(KEY_ENTER);
           },
           [] { Key(KEY_ESCAPE); }});
    EXPECT_EQ(RunInMenu([&] { result = ozGUICharacters_New(-1, 0); }), 0);
    EXPECT_FALSE(std::filesystem::exists(CharacterFile("Ghost")));
}

TEST_F(CharacterScreens, WithNoCharacterCancellingTheNewOneClosesTheListAtOnce)
{
    // Kyle's folder is empty, so showing the list goes straight to the new-character screen. One
    // Escape is all that is scripted: the list must then close without another key.
    Steps({[] {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), ozGUICharacters_GetNewScreen());
               Key(KEY_ESCAPE);
           }});
    EXPECT_EQ(RunInMenu([&] { result = ozGUICharacters_Show(); }), 0);
    EXPECT_TRUE(Script::steps.empty());
}

TEST_F(CharacterScreens, OnlyCharactersWithinTheGamesRanksCanBeChosen)
{
    // The game below takes ranks 0 to 4, so rank 2 is offered and rank 6 is left out of the list.
    MakeCharacter(u"Low", 2);
    MakeCharacter(u"High", 6);
    ozPlayerCharacterEntry entry{};
    Steps({[] {
               tMenuScreen* load = ozGUICharacters_GetLoadScreen();
               ASSERT_EQ(stdMenu_GetCurrentScreen(), load);
               EXPECT_EQ(Rows(El(load, 3)), (std::vector<std::u16string>{u"Low"}));
               Key(KEY_ENTER);
           }});
    EXPECT_EQ(RunInMenu([&] { result = ozGUICharacters_Choose(&entry, "sample", "arena.ozl", 0, 4); }), 0);
    EXPECT_EQ(result, 1);
    // The entry is filled from the chosen character, although "High" was the last one made and
    // still the current one.
    EXPECT_EQ(std::u16string(entry.name), u"Low");
    EXPECT_STREQ(entry.model, "ky.3do");
}

TEST_F(CharacterScreens, TheTablesAreCappedAndSkipLinesOutsideThemAndNamesAreCutToTheirFields)
{
    const std::string longName(40, 'm');
    // The number before the colon picks the slot. -1 and 70 lie outside the table and are passed
    // over, as are the line without a number and the one that lacks a field; an extra field does
    // no harm.
    game.Write("misc/models.dat", "nummodels: 100000\n0: a.3do a.snd\n-1: x.3do x.snd\n70: y.3do y.snd\n"
                                  "1: " + longName + " b.snd\n2: onlyone.3do\nnonsense\n3: c.3do c.snd extra\n");
    ozGUICharModel models[OZGUICHAREDIT_MAX_MODELS];
    // The count comes from the header, cut to the capacity, and not from the number of good lines.
    // Callers therefore have to expect empty slots, such as 2 and 63 below.
    EXPECT_EQ(ozGUICharEdit_LoadModels("misc\\models.dat", models, OZGUICHAREDIT_MAX_MODELS), OZGUICHAREDIT_MAX_MODELS);
    EXPECT_STREQ(models[0].modelFile, "a.3do");
    // The 40 letters are cut to 31, which leaves room for the terminator.
    EXPECT_EQ(std::string(models[1].modelFile), std::string(31, 'm'));
    EXPECT_STREQ(models[1].soundClass, "b.snd");
    EXPECT_STREQ(models[2].modelFile, ""); // a line without its sound class is passed over
    EXPECT_STREQ(models[3].soundClass, "c.snd");
    EXPECT_STREQ(models[63].modelFile, "");

    game.Write("misc/sabers.dat", "numsabers: 2\n0: p.bm side.mat\n1: q.bm s.mat t.mat\n5: r.bm s.mat t.mat\n");
    ozGUICharSaber sabers[OZGUICHAREDIT_MAX_SABERS];
    EXPECT_EQ(ozGUICharEdit_LoadSabers("misc\\sabers.dat", sabers, OZGUICHAREDIT_MAX_SABERS), 2);
    EXPECT_STREQ(sabers[0].picture, ""); // three fields needed
    EXPECT_STREQ(sabers[1].tipMat, "t.mat");

    // An empty file, a count of zero, a negative count and a missing header all give 0, even where
    // a well-formed line follows.
    for (const char* text : {"", "nummodels: 0\n0: a.3do a.snd\n", "nummodels: -5\n", "0: a.3do a.snd\n"})
    {
        game.Write("misc/models.dat", text);
        EXPECT_EQ(ozGUICharEdit_LoadModels("misc\\models.dat", models, OZGUICHAREDIT_MAX_MODELS), 0) << text;
    }
    // A missing file gives the same 0 as an empty table, so the two look alike to a caller.
    EXPECT_EQ(ozGUICharEdit_LoadModels("misc\\missing.dat", models, OZGUICHAREDIT_MAX_MODELS), 0);
}

TEST_F(CharacterScreens, EmptyTablesDisableTheArrowsAndThePreviewAndUnsafeNamesAreNeverLoaded)
{
    game.Write("misc/models.dat", "nummodels: 0\n");
    game.Write("misc/sabers.dat", "");
    tMenuScreen* editor = ozGUICharEdit_GetScreen();
    Steps({[&]
           {
               // Elements 9 to 12 are the arrows and 6 is the preview; with both tables empty
               // there is nothing to step through or show.
               for (int i : {9, 10, 11, 12})
                   EXPECT_TRUE(El(editor, i)->disabled) << i;
               EXPECT_FALSE(El(editor, 6)->visible);
               EXPECT_EQ(ozGUICharEdit_PreviewModel(), nullptr);
               Key(KEY_ESCAPE);
           }});
    EXPECT_EQ(RunInMenu([&] { result = ozGUICharEdit_Show(0); }), 0);
    // Leaving with Escape gives -1.
    EXPECT_EQ(result, -1);

    // The first name climbs out of its folder with "..", so the preview gives null for it, but its
    // slot still counts and the arrows stay enabled.
    game.Write("misc/models.dat", "nummodels: 2\n0: ..\\..\\secret.3do a.snd\n1: ok.3do b.snd\n");
    Steps({[&]
           {
               EXPECT_FALSE(El(editor, 9)->disabled);
               EXPECT_EQ(ozGUICharEdit_PreviewModel(), nullptr); // the first model's name is not safe
               Centre(El(editor, 10));
           },
           [&]
           {
               EXPECT_STREQ(ozGUICharEdit_PreviewModel(), "ok.3do");
               EXPECT_TRUE(ozGUICharEdit_ModelPending());
               // The virtual clock moves only when told to, so the wait can be tested to the
               // millisecond.
               platTest_AdvanceClock(600);
               Centre(El(editor, 10)); // wraps back to the first: the wait starts again
           },
           [&]
           {
               // 600 ms have already passed since the first click, so a wait counted from there
               // would be over by now. Time is moved in one step and checked in the next, which
               // lets the menu run in between.
               platTest_AdvanceClock(OZGUICHAREDIT_MODEL_DELAY_MS - 1);
           },
           [&]
           {
               EXPECT_TRUE(ozGUICharEdit_ModelPending()); // a second after the first step, not the last
               platTest_AdvanceClock(1);
           },
           [&]
           {
               // The full delay since the last click has now passed, so nothing is pending any
               // more.
               EXPECT_FALSE(ozGUICharEdit_ModelPending());
           },
           [&]
           {
               EXPECT_EQ(ozGUICharEdit_GetModel(), 0);
               Key(KEY_ESCAPE);
           }});
    EXPECT_EQ(RunInMenu([&] { result = ozGUICharEdit_Show(0); }), 0);
}
} // namespace
