// The saved-game screen and the control-set screen: their rules as tables (the order of the list, the
// saves it hides, the delete refusal, the overwrite question, the number of a new file), the set files'
// round trip and their damaged forms, and both screens driven headless.

#include "guiKit.h"

#include "ozGUIControlSaveLoad.h"
#include "ozGUISaveLoad.h"

#include "vornControl.h"
#include "vornSaveGame.h"
#include "vornWorld.h"

#include "stdBytes.h"
#include "stdControl.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace guiKit;

namespace
{
// A save of the screen's version with what the list shows.
std::string SaveBytes(const char* episode, const char* level, const char16_t* description, float health = 80,
                      float maxHealth = 100, float shields = 25, int32_t version = VORNSAVEGAME_VERSION)
{
    vornSaveHeader h{};
    h.version = version;
    std::snprintf(h.episodeName, sizeof h.episodeName, "%s", episode);
    std::snprintf(h.levelFile, sizeof h.levelFile, "%s", level);
    h.health = health;
    h.maxHealth = maxHealth;
    h.bins[OZGUISAVELOAD_SHIELDS_BIN] = shields;
    stdWide_SafeCopy(h.description, description, VORNSAVEGAME_DESCRIPTION_SIZE);
    std::vector<uint8_t> bytes;
    tByteWriter w = stdBytes_Writer(&bytes);
    vornSaveGame_WriteHeader(&w, &h);
    // The rest of a save: this screen never reads it.
    bytes.resize(bytes.size() + 64, 0);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::u16string> ListTexts(tMenuList* list)
{
    std::vector<std::u16string> texts;
    for (int i = 0; i < stdMenu_ListCount(list); ++i)
        if (const char16_t* text = stdMenu_ListGetText(list, i)) texts.emplace_back(text);
    return texts;
}

TEST(SaveLoadRules, TextsSortWithoutRegardToCaseAndMissingOnesLast)
{
    struct Case
    {
        const char16_t *a, *b;
        int sign;
    };
    const Case cases[] = {{u"alpha", u"Beta", -1},  {u"Beta", u"alpha", 1},   {u"ALPHA", u"alpha", 0},
                          {u"alp", u"alpha", -1},   {u"alpha", u"alp", 1},    {u"zed", nullptr, -1},
                          {nullptr, u"zed", 1},     {nullptr, nullptr, 0},    {u"", u"a", -1}};
    for (const Case& c : cases)
    {
        const int got = ozGUISaveLoad_CompareTexts(c.a, c.b);
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << (c.a ? stdWide_ToUtf8(c.a) : "null") << " / "
                                                 << (c.b ? stdWide_ToUtf8(c.b) : "null");
    }
}

TEST(SaveLoadRules, LevelStartSavesAreHiddenAndTheQuickSaveIsKept)
{
    struct Case
    {
        const char* file;
        int listed, deletable;
    };
    const Case cases[] = {{"_OZAUTO_sample.ozs", 0, 1}, {"_ozauto_sample.ozs", 0, 1}, {"x_OZAUTO_.ozs", 1, 1},
                          {"quicksave.ozs", 1, 0},      {"QuickSave.OZS", 1, 0},      {"quicksave2.ozs", 1, 1},
                          {"save0000.ozs", 1, 1}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(ozGUISaveLoad_Listed(c.file), c.listed) << c.file;
        EXPECT_EQ(ozGUISaveLoad_Deletable(c.file), c.deletable) << c.file;
    }
    EXPECT_EQ(std::u16string(ozGUISaveLoad_SaveName(u"Level~my save")), u"my save");
    EXPECT_EQ(std::u16string(ozGUISaveLoad_SaveName(u"Level~a~b")), u"a~b");
    EXPECT_EQ(ozGUISaveLoad_SaveName(u"no tilde"), nullptr);
}

TEST(SaveLoadRules, ANewFileTakesTheSmallestNumberNeitherListedNorOnDisk)
{
    TestHost host;
    TestFolder folder;
    struct Case
    {
        std::vector<const char*> listed;
        std::vector<std::string> onDisk;
        const char* wanted;
    };
    const Case cases[] = {
        {{}, {}, "save0000.ozs"},
        {{"save0000.ozs", "save0002.ozs"}, {}, "save0001.ozs"},
        // A damaged save0001 the list leaves out is on disk all the same: it is never written over.
        {{"save0000.ozs", "save0002.ozs"}, {"save0001.ozs"}, "save0003.ozs"},
        {{"quicksave.ozs", "save0001.ozs"}, {"SAVE0000.OZS"}, "save0002.ozs"},
        {{"save0000.ozs", "other.ozs"}, {}, "save0001.ozs"},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        const std::string name = "case" + std::to_string(n++);
        const std::string dir = folder.Path(name);
        std::filesystem::create_directories(dir);
        for (const std::string& file : c.onDisk)
            folder.Write(name + "/" + file, "damaged");
        char out[OZGUISAVELOAD_FILE_SIZE];
        ASSERT_EQ(ozGUISaveLoad_FreeFileName(out, sizeof out, "save%04d.ozs", c.listed.data(),
                                             static_cast<int>(c.listed.size()), dir.c_str()),
                  1);
        EXPECT_STREQ(out, c.wanted);
    }
}

TEST(SaveLoadRules, TheListShowsEverySaveOfThisVersionSortedAndHidesTheRest)
{
    TestHost host;
    TestFolder folder;
    folder.Write("saves/save0000.ozs", SaveBytes("sample", "sample.ozl", u"Yard~charlie"));
    folder.Write("saves/save0001.ozs", SaveBytes("sample", "sample.ozl", u"Yard~Alpha"));
    folder.Write("saves/quicksave.ozs", SaveBytes("sample", "sample.ozl", u"Quick save~Yard"));
    folder.Write("saves/Save0003.OZS", SaveBytes("sample", "sample.ozl", u"Yard~beta"));
    folder.Write("saves/_OZAUTO_sample.ozs", SaveBytes("sample", "sample.ozl", u"Yard~auto"));
    folder.Write("saves/notilde.ozs", SaveBytes("sample", "sample.ozl", u"Yard without a name"));
    folder.Write("saves/old.ozs", SaveBytes("sample", "sample.ozl", u"Yard~old", 1, 1, 1, 5));
    folder.Write("saves/short.ozs", SaveBytes("sample", "sample.ozl", u"Yard~short").substr(0, 1000));
    folder.Write("saves/other.txt", SaveBytes("sample", "sample.ozl", u"Yard~text"));
    // A folder and a pipe named like saves are no saves, and the pipe never holds the listing: a
    // listing that opened it to read would wait for a writer, and this one gives it a save to list.
    std::filesystem::create_directory(folder.Path("saves/folder.ozs"));
    const std::string pipe = folder.Path("saves/pipe.ozs");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::atomic<bool> done{false};
    std::thread writer(
        [&]
        {
            const std::string bytes = SaveBytes("sample", "sample.ozl", u"Yard~pipe");
            while (!done)
            {
                const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    continue;
                }
                fcntl(fd, F_SETFL, 0);
                if (write(fd, bytes.data(), bytes.size()) < 0) break;
                close(fd);
                break;
            }
        });
    tMenuList list;
    EXPECT_EQ(ozGUISaveLoad_FillList(&list, folder.Path("saves").c_str()), 4);
    done = true;
    writer.join();
    EXPECT_EQ(ListTexts(&list), (std::vector<std::u16string>{u"Alpha", u"beta", u"charlie", u"Yard"}));
    // The files by row, in lower case, with their headers.
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i)
        files.emplace_back(reinterpret_cast<const ozGUISaveItem*>(stdMenu_ListGetData(&list, i))->file);
    EXPECT_EQ(files, (std::vector<std::string>{"save0001.ozs", "save0003.ozs", "save0000.ozs", "quicksave.ozs"}));
    // An exact name is found; one that differs in case is another name.
    EXPECT_EQ(ozGUISaveLoad_FindName(&list, u"beta"), 1);
    EXPECT_EQ(ozGUISaveLoad_FindName(&list, u"Beta"), -1);
    EXPECT_EQ(ozGUISaveLoad_FindName(&list, u"Yard"), 3);
    ozGUISaveLoad_FreeList(&list);
}

// The saved-game screen headless, with the saves in the players' folder (no profile is chosen).
class SaveLoadScreen : public GuiTest
{
protected:
    static inline std::vector<std::string> loads;
    int result = 0;
    void SetUp() override
    {
        GuiTest::SetUp();
        loads.clear();
        texts["GUI_SLHEALTH"] = u"H %d/%d";
        texts["GUI_SLSHIELDS"] = u"S %d";
        texts["GUI_SLLOADGAME"] = u"Load";
        texts["GUI_SLSAVEGAME"] = u"Save";
        services.loadSave = [](const char* file)
        {
            loads.push_back(std::string("load:") + file);
            return 1;
        };
        services.startSavedGame = [](const char* episode, const char* file, const char* level, const char16_t* name)
        { loads.push_back(std::string("start:") + episode + "," + file + "," + level + "," + stdWide_ToUtf8(name)); };
        WriteSave("quicksave.ozs", SaveBytes("sample", "sample.ozl", u"Quick save~Yard", 42.9f, 100, 7.5f));
        WriteSave("save0000.ozs", SaveBytes("other", "court.ozl", u"Court~alpha", 10, 50, 3));
    }
    void WriteSave(const std::string& file, const std::string& bytes) { game.Write(SaveFolder() + file, bytes); }
    static std::string SaveFolder() { return "user/orielzenith/player/"; }
    int Show(int save)
    {
        return RunInMenu([this, save] { result = ozGUISaveLoad_Show(save); });
    }
    static tMenuScreen* Screen() { return ozGUISaveLoad_GetScreen(); }
    enum : int
    {
        TITLE,
        ENTER_NAME,
        NAME,
        SELECT,
        LIST,
        EPISODE = 6,
        LEVEL = 8,
        HEALTH = 9,
        SHIELDS = 10,
        OK = 11,
        CANCEL = 12,
        DELETE = 13
    };
};

TEST_F(SaveLoadScreen, LoadShowsTheChosenSaveAndStartsASaveOfAnotherLevel)
{
    installed = {Episode("other", u"The Other Episode", 1)};
    Steps({[&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), Screen());
               EXPECT_EQ(Shown(El(Screen(), TITLE)), u"Load");
               EXPECT_EQ(El(Screen(), NAME)->visible, 0);
               EXPECT_EQ(El(Screen(), SELECT)->visible, 1);
               EXPECT_EQ(Rows(El(Screen(), LIST)), (std::vector<std::u16string>{u"alpha", u"Yard"}));
               // Row 0: another episode's save, shown by the episode's title although nothing in the
               // main menu has listed the episodes yet; health cut toward zero.
               EXPECT_EQ(Shown(El(Screen(), EPISODE)), u"The Other Episode");
               EXPECT_EQ(Shown(El(Screen(), LEVEL)), u"Court");
               EXPECT_EQ(Shown(El(Screen(), HEALTH)), u"H 10/50");
               EXPECT_EQ(Shown(El(Screen(), SHIELDS)), u"S 3");
               EXPECT_EQ(El(Screen(), DELETE)->visible, 1);
               Key(KEY_DOWN);
           },
           [&]
           {
               // The quick save cannot be deleted.
               EXPECT_EQ(Shown(El(Screen(), LEVEL)), u"Quick save");
               EXPECT_EQ(Shown(El(Screen(), HEALTH)), u"H 42/100");
               EXPECT_EQ(Shown(El(Screen(), SHIELDS)), u"S 7");
               EXPECT_EQ(El(Screen(), DELETE)->visible, 0);
               Key(KEY_UP);
           },
           [] { Key(KEY_ENTER); }});
    EXPECT_EQ(Show(0), 0);
    EXPECT_EQ(result, OZGUISAVELOAD_STARTED);
    EXPECT_EQ(loads, (std::vector<std::string>{"start:other,save0000.ozs,court.ozl,alpha"}));
}

// A save of the level open in the world (episode and level file alike, without regard to case) is
// loaded into it; any other is started afresh through the saved-game state.
TEST_F(SaveLoadScreen, ASaveOfTheOpenLevelLoadsInPlaceAndAnyOtherRestarts)
{
    static int loadAnswer;
    services.loadSave = [](const char* file)
    {
        loads.push_back(std::string("load:") + file);
        return loadAnswer;
    };
    const struct
    {
        const char* episode; // of the open world; none open when null
        const char* level;
        int loadAnswer;
        int result;
        const char* done;
    } cases[] = {
        {"sample", "sample.ozl", 1, 1, "load:quicksave.ozs"},
        {"SAMPLE", "Sample.OZL", 1, 1, "load:quicksave.ozs"},
        {"sample", "sample.ozl", 0, -1, "load:quicksave.ozs"}, // the load failed: nothing happened
        {"sample", "court.ozl", 1, OZGUISAVELOAD_STARTED, "start:sample,quicksave.ozs,sample.ozl,Yard"},
        {"other", "sample.ozl", 1, OZGUISAVELOAD_STARTED, "start:sample,quicksave.ozs,sample.ozl,Yard"},
        {nullptr, nullptr, 1, OZGUISAVELOAD_STARTED, "start:sample,quicksave.ozs,sample.ozl,Yard"},
    };
    vornWorld world{};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.episode ? c.episode : "no world") << " " << (c.level ? c.level : ""));
        loads.clear();
        loadAnswer = c.loadAnswer;
        if (c.episode)
        {
            std::snprintf(world.episodeName, sizeof world.episodeName, "%s", c.episode);
            std::snprintf(world.fileName, sizeof world.fileName, "%s", c.level);
        }
        vornWorld_current = c.episode ? &world : nullptr;
        Steps({[] { Key(KEY_DOWN); }, // the quick save, of the sample's level
               [] { Key(KEY_ENTER); }});
        EXPECT_EQ(Show(0), 0);
        vornWorld_current = nullptr;
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(loads, std::vector<std::string>{c.done});
    }
}

// Opened in play, the screen names the episode by the list the game already has and does not list the
// episodes again (that would remount them under the open level); an episode not installed shows its name.
TEST_F(SaveLoadScreen, InPlayTheEpisodeTitleComesFromTheListTheGameAlreadyHas)
{
    installed = {Episode("sample", u"The Sample Episode", 1)};
    ozGUIEpisode scanned[4];
    ASSERT_EQ(ScanEpisodes(scanned, 4), 1);
    installed = {Episode("sample", u"Renamed since", 1), Episode("other", u"The Other Episode", 1)};
    vornWorld world{};
    std::snprintf(world.episodeName, sizeof world.episodeName, "%s", "sample");
    std::snprintf(world.fileName, sizeof world.fileName, "%s", "court.ozl");
    vornWorld_current = &world;
    Steps({[&]
           {
               EXPECT_EQ(Shown(El(Screen(), EPISODE)), u"other");
               Key(KEY_DOWN);
           },
           [&]
           {
               EXPECT_EQ(Shown(El(Screen(), EPISODE)), u"The Sample Episode");
               Key(KEY_ESCAPE);
           }});
    EXPECT_EQ(Show(0), 0);
    vornWorld_current = nullptr;
    EXPECT_EQ(result, -1);
}

TEST_F(SaveLoadScreen, DamagedNumbersOfAHeaderShowAsZero)
{
    std::filesystem::remove_all(game.Path(SaveFolder()));
    WriteSave("save0000.ozs", SaveBytes("sample", "sample.ozl", u"Yard~odd", std::nanf(""), 1e30f, -2.9f));
    Steps({[&]
           {
               EXPECT_EQ(Shown(El(Screen(), HEALTH)), u"H 0/0");
               EXPECT_EQ(Shown(El(Screen(), SHIELDS)), u"S -2");
               Key(KEY_ESCAPE);
           }});
    EXPECT_EQ(Show(0), 0);
    EXPECT_EQ(result, -1);
}

TEST_F(SaveLoadScreen, DeleteAsksFirstAndRemovesTheFile)
{
    Steps({[&] { Centre(El(Screen(), DELETE)); },
           [&]
           {
               EXPECT_NE(stdMenu_GetCurrentScreen(), Screen()); // the Yes/No box
               Key(KEY_ESCAPE);                                 // No
           },
           [&]
           {
               EXPECT_TRUE(game.Exists(SaveFolder() + "save0000.ozs"));
               Centre(El(Screen(), DELETE));
           },
           [] { Key(KEY_ENTER); }, // Yes
           [&]
           {
               EXPECT_FALSE(game.Exists(SaveFolder() + "save0000.ozs"));
               EXPECT_EQ(Rows(El(Screen(), LIST)), (std::vector<std::u16string>{u"Yard"}));
               // Only the quick save is left, and it cannot go.
               EXPECT_EQ(El(Screen(), DELETE)->visible, 0);
               Key(KEY_ESCAPE);
           }});
    EXPECT_EQ(Show(0), 0);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(loads.empty());
}

TEST_F(SaveLoadScreen, WithNothingToLoadNothingIsLoaded)
{
    std::filesystem::remove_all(game.Path(SaveFolder()));
    Steps({[&]
           {
               EXPECT_EQ(El(Screen(), OK)->visible, 0);
               EXPECT_EQ(El(Screen(), DELETE)->visible, 0);
               EXPECT_EQ(Shown(El(Screen(), HEALTH)), u"");
               // A double click on the empty list.
               Centre(El(Screen(), LIST));
               Centre(El(Screen(), LIST));
           },
           [] { Key(KEY_ESCAPE); }});
    EXPECT_EQ(Show(0), 0);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(loads.empty());
}

TEST_F(SaveLoadScreen, AnExactNameAsksToOverwriteAndAnEmptyNameIsRefused)
{
    // No level is open here: the save itself fails and says so, and the screen stays.
    Steps({[&]
           {
               EXPECT_EQ(Shown(El(Screen(), TITLE)), u"Save");
               EXPECT_EQ(Screen()->focused, El(Screen(), NAME));
               EXPECT_EQ(El(Screen(), OK)->visible, 1);
               Key(KEY_ENTER); // nothing typed
           },
           [&]
           {
               EXPECT_NE(stdMenu_GetCurrentScreen(), Screen()); // the OK box
               Key(KEY_ENTER);
           },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), Screen());
               Text("alpha");
               Key(KEY_ENTER);
           },
           [&]
           {
               // "alpha" is a listed save's exact name: the overwrite question.
               EXPECT_NE(stdMenu_GetCurrentScreen(), Screen());
               Key(KEY_ESCAPE); // No
           },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), Screen());
               Key(KEY_HOME);
               for (int i = 0; i < 5; ++i)
                   Key(KEY_DELETE);
               Text("ALPHA");
               Key(KEY_ENTER);
           },
           [&]
           {
               // Another name: no question; the save is tried and, with no level open, fails in a box.
               EXPECT_EQ(stdWide_ToUtf8(El(Screen(), NAME)->buffer), "ALPHA");
               EXPECT_NE(stdMenu_GetCurrentScreen(), Screen());
               Key(KEY_ENTER);
           }});
    EXPECT_EQ(Show(1), 0);
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(game.Exists(SaveFolder() + "save0001.ozs"));
    EXPECT_TRUE(loads.empty());
}

// Control sets: the engine's bindings module started alone, the sets in the user folder.
class ControlSets : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_EQ(vornControl_Startup(), 1);
        vornControl_SetDefaultBindings();
    }
    void TearDown() override
    {
        vornControl_Shutdown();
        GuiTest::TearDown();
    }
    struct Binding
    {
        int function, code;
        uint32_t flags;
        float sensitivity;
        bool operator==(const Binding&) const = default;
    };
    static std::vector<Binding> Bindings()
    {
        std::vector<Binding> all;
        for (int fn = 0; fn < VORNCONTROL_NUM_FUNCTIONS; ++fn)
            for (int i = 0; i < vornControl_GetBindingCount(fn); ++i)
            {
                const vornControlBinding* b = vornControl_GetBinding(fn, i);
                all.push_back({fn, b->code, b->flags, b->sensitivity});
            }
        return all;
    }
    std::string SetPath(const std::string& file) { return game.Path("user/orielzenith/controls/" + file); }
    static tMenuScreen* Screen() { return ozGUIControlSaveLoad_GetScreen(); }
    int result = 0;
    int Show(int save)
    {
        return RunInMenu([this, save] { result = ozGUIControlSaveLoad_Show(save); });
    }
    enum : int
    {
        TITLE,
        ENTER_NAME,
        NAME,
        SELECT,
        LIST,
        OK,
        CANCEL,
        DELETE
    };
};

TEST_F(ControlSets, ASetKeepsEveryBindingAndItsName)
{
    // Beside the defaults: a key moved to another function, an inverted key, and an axis's sensitivity
    // changed (keys have none: the reader gives them 0).
    vornControl_BindKey(VORNCONTROL_JUMP, 0x39, VORNCONTROL_BIND_KEY | VORNCONTROL_BIND_INVERTED);
    vornControl_BindKey(VORNCONTROL_TALK, 0x14, VORNCONTROL_BIND_KEY);
    bool axisSeen = false;
    for (int i = 0; i < vornControl_GetBindingCount(VORNCONTROL_TURN); ++i)
        if (vornControlBinding* b = vornControl_GetBinding(VORNCONTROL_TURN, i); b->flags & VORNCONTROL_BIND_AXIS)
        {
            b->sensitivity = 2.5f;
            axisSeen = true;
        }
    EXPECT_TRUE(axisSeen) << "the defaults bind the mouse to TURN";
    vornControl_flags = VORNCONTROL_ALWAYS_RUN | VORNCONTROL_CENTER_WHEN_WALKING;
    const std::vector<Binding> before = Bindings();
    std::filesystem::create_directories(SetPath(""));
    ASSERT_EQ(ozGUIControlSaveLoad_WriteSet(SetPath("set0000.ctl").c_str(), u"Mine \u00e9"), 1);
    EXPECT_FALSE(std::filesystem::exists(SetPath("set0000.ctl.tmp")));
    EXPECT_EQ(std::filesystem::file_size(SetPath("set0000.ctl")) > OZGUICONTROLSET_HEADER_SIZE, true);
    vornControl_ClearBindings();
    vornControl_flags = 0;
    ozGUIControlSetHeader header;
    ASSERT_EQ(ozGUIControlSaveLoad_ReadSet(SetPath("set0000.ctl").c_str(), &header), 1);
    EXPECT_EQ(header.version, 1);
    EXPECT_EQ(std::u16string(header.name), u"Mine \u00e9");
    const std::vector<Binding> after = Bindings();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i], before[i]) << i << ": function " << before[i].function << " code " << before[i].code
                                       << " flags " << before[i].flags << " sensitivity " << before[i].sensitivity
                                       << " came back as function " << after[i].function << " code "
                                       << after[i].code << " flags " << after[i].flags << " sensitivity "
                                       << after[i].sensitivity;
    EXPECT_EQ(vornControl_flags, VORNCONTROL_ALWAYS_RUN | VORNCONTROL_CENTER_WHEN_WALKING);
}

TEST_F(ControlSets, ASetThatCannotBePutInPlaceIsNotReportedWritten)
{
    // The target is a folder: the rename fails, nothing is left beside it, and the old contents stay.
    std::filesystem::create_directories(SetPath("set0000.ctl/inside"));
    EXPECT_EQ(ozGUIControlSaveLoad_WriteSet(SetPath("set0000.ctl").c_str(), u"Blocked"), 0);
    EXPECT_FALSE(std::filesystem::exists(SetPath("set0000.ctl.tmp")));
    EXPECT_TRUE(std::filesystem::is_directory(SetPath("set0000.ctl/inside")));
    // A folder that does not exist cannot take the file either.
    EXPECT_EQ(ozGUIControlSaveLoad_WriteSet(SetPath("missing/set0000.ctl").c_str(), u"Nowhere"), 0);
}

TEST_F(ControlSets, ADamagedSetIsNotListedNorReadAndLeavesTheBindings)
{
    std::filesystem::create_directories(SetPath(""));
    ASSERT_EQ(ozGUIControlSaveLoad_WriteSet(SetPath("good.ctl").c_str(), u"Good"), 1);
    std::ifstream in(SetPath("good.ctl"), std::ios::binary);
    const std::string good{std::istreambuf_iterator<char>(in), {}};
    std::string version2 = good, unterminated = good, noFlags = good.substr(0, OZGUICONTROLSET_HEADER_SIZE);
    version2[0] = 2;
    for (size_t i = 4; i < OZGUICONTROLSET_HEADER_SIZE; i += 2)
        unterminated[i] = 'x', unterminated[i + 1] = 0;
    noFlags += "bind 4 57 0x2\nend.\n";
    struct Case
    {
        const char* file;
        std::string bytes;
        int listed, read;
    };
    const Case cases[] = {{"short.ctl", good.substr(0, 131), 0, 0},
                          {"version2.ctl", version2, 0, 0},
                          {"unterminated.ctl", unterminated, 0, 0},
                          // A header of its own but a body that is no bindings text: listed, not read.
                          {"noflags.ctl", noFlags, 1, 0}};
    for (const Case& c : cases)
    {
        std::filesystem::remove_all(SetPath(""));
        std::filesystem::create_directories(SetPath(""));
        game.Write("user/orielzenith/controls/" + std::string(c.file), c.bytes);
        tMenuList list;
        EXPECT_EQ(ozGUIControlSaveLoad_FillList(&list, SetPath("").c_str()), c.listed) << c.file;
        ozGUIControlSaveLoad_FreeList(&list);
        if (vornControlBinding* b = vornControl_BindKey(VORNCONTROL_TALK, 0x14, VORNCONTROL_BIND_KEY))
            b->sensitivity = 0.5f;
        const std::vector<Binding> before = Bindings();
        const uint32_t flags = vornControl_flags;
        ozGUIControlSetHeader header;
        EXPECT_EQ(ozGUIControlSaveLoad_ReadSet(SetPath(c.file).c_str(), &header), c.read) << c.file;
        EXPECT_EQ(Bindings(), before) << c.file;
        EXPECT_EQ(vornControl_flags, flags) << c.file;
    }
}

TEST_F(ControlSets, OkAlwaysMakesANewSetAndADoubleClickWritesOverTheChosenOne)
{
    std::filesystem::create_directories(SetPath(""));
    ASSERT_EQ(ozGUIControlSaveLoad_WriteSet(SetPath("set0000.ctl").c_str(), u"First"), 1);
    // An unlisted damaged set0001 is not written over either.
    game.Write("user/orielzenith/controls/set0001.ctl", "damaged");
    vornControl_BindKey(VORNCONTROL_JUMP, 0x39, VORNCONTROL_BIND_KEY);
    Steps({[&]
           {
               EXPECT_EQ(Rows(El(Screen(), LIST)), (std::vector<std::u16string>{u"First"}));
               EXPECT_EQ(El(Screen(), DELETE)->visible, 1);
               // The set chosen in the list names the new one; OK still makes a new file.
               Centre(El(Screen(), LIST));
           },
           [&]
           {
               EXPECT_EQ(stdWide_ToUtf8(El(Screen(), NAME)->buffer), "First");
               Key(KEY_ENTER);
           }});
    EXPECT_EQ(Show(1), 0);
    EXPECT_EQ(result, 1);
    ozGUIControlSetHeader header;
    ASSERT_EQ(ozGUIControlSaveLoad_ReadSet(SetPath("set0002.ctl").c_str(), &header), 1);
    EXPECT_EQ(std::u16string(header.name), u"First");

    // A double click on the first set writes over its file.
    vornControl_BindKey(VORNCONTROL_JUMP, 0x2D, VORNCONTROL_BIND_KEY);
    const std::vector<Binding> wanted = Bindings();
    Steps({[&]
           {
               Centre(El(Screen(), LIST));
               Centre(El(Screen(), LIST));
           }});
    EXPECT_EQ(Show(1), 0);
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(std::filesystem::exists(SetPath("set0003.ctl")));
    vornControl_ClearBindings();
    ASSERT_EQ(ozGUIControlSaveLoad_ReadSet(SetPath("set0000.ctl").c_str(), &header), 1);
    EXPECT_EQ(Bindings(), wanted);
}

// A set that cannot be written (a full disk) is told on the game's own screen, and ends the screen.
TEST_F(ControlSets, ASetThatCannotBeWrittenIsTold)
{
    FillTheDisk();
    Steps({[&]
           {
               Text("Mine");
               Key(KEY_ENTER);
           },
           [&]
           {
               EXPECT_EQ(BoxText(), u"Error: Cannot write set0000.ctl");
               Key(KEY_ENTER);
           }});
    EXPECT_EQ(Show(1), 0);
    EXPECT_TRUE(Script::steps.empty());
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(std::filesystem::exists(SetPath("set0000.ctl")));
    EXPECT_FALSE(std::filesystem::exists(SetPath("set0000.ctl.tmp")));
    EXPECT_TRUE(calls.empty()); // no box of the system
}

TEST_F(ControlSets, LoadingASetPutsItsBindingsInForce)
{
    std::filesystem::create_directories(SetPath(""));
    vornControl_BindKey(VORNCONTROL_JUMP, 0x2D, VORNCONTROL_BIND_KEY);
    const std::vector<Binding> saved = Bindings();
    ASSERT_EQ(ozGUIControlSaveLoad_WriteSet(SetPath("set0000.ctl").c_str(), u"Saved"), 1);
    vornControl_SetDefaultBindings();
    ASSERT_NE(Bindings(), saved);
    Steps({[&]
           {
               EXPECT_EQ(El(Screen(), NAME)->visible, 0);
               EXPECT_EQ(El(Screen(), OK)->visible, 1);
               Key(KEY_ENTER);
           }});
    EXPECT_EQ(Show(0), 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Bindings(), saved);
}
} // namespace
