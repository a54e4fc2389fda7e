// Saved games at the engine's level: where a save's name leads. A name typed by the player or given by
// a script stays a plain file of the player's folder, and a profile's name that could climb out of the
// players' folder writes nowhere.

#include "Engine/engineKit.h"

#include "vornPlayer.h"
#include "vornSaveGame.h"

#include <iterator>
#include <string>

namespace
{
class vornSaveGameTest : public EngineTest
{
protected:
    ~vornSaveGameTest() override { vornPlayer_slots[0] = vornPlayerInfo{}; }

    void Name(const char16_t* name)
    {
        vornPlayer_localSlot = 0;
        vornPlayer_slots[0] = vornPlayerInfo{};
        for (int i = 0; name[i] && i < VORNPLAYER_NAME_SIZE - 1; ++i)
            vornPlayer_slots[0].name[i] = name[i];
    }

    std::string User() const { return folder.Path("user") + "/orielzenith/player"; }
};

TEST_F(vornSaveGameTest, ASaveNameIsAPlainFileOfThePlayersFolder)
{
    struct Case
    {
        const char16_t* player;
        const char* file;
        const char* path; // below the players' folder; null: refused
    };
    const Case cases[] = {
        {u"Jan", "slot1.ozs", "/Jan/slot1.ozs"},
        {u"Jan", "", "/Jan/"}, // the player's own folder, where the saves are listed
        {u"", "slot1.ozs", "/slot1.ozs"}, // no profile named yet
        {u"Jan", "..", nullptr},
        {u"Jan", "../slot1.ozs", nullptr},
        {u"Jan", "..\\slot1.ozs", nullptr},
        {u"Jan", "saves/slot1.ozs", nullptr},
        {u"Jan", "saves\\slot1.ozs", nullptr},
        {u"Jan", "/tmp/slot1.ozs", nullptr},
        {u"Jan", "c:slot1.ozs", nullptr},
        {u"..", "slot1.ozs", nullptr},
        {u"a/b", "slot1.ozs", nullptr},
        {u"c:", "slot1.ozs", nullptr},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        Name(c.player);
        char path[512] = "unchanged";
        const int made = vornSaveGame_MakePath(path, sizeof path, c.file);
        if (!c.path)
        {
            EXPECT_EQ(0, made) << "case " << i;
            EXPECT_STREQ("", path) << "case " << i;
            continue;
        }
        EXPECT_EQ(1, made) << "case " << i;
        EXPECT_EQ(User() + c.path, path) << "case " << i;
    }
    // A path that does not fit the buffer is refused, not cut.
    Name(u"Jan");
    char small[16] = "unchanged";
    EXPECT_EQ(0, vornSaveGame_MakePath(small, sizeof small, "slot1.ozs"));
    EXPECT_STREQ("", small);
}

// Where no user folder can be made there is no save path at all, not an empty one.
TEST_F(vornSaveGameTest, WithoutAUserFolderThereIsNoSavePath)
{
    folder.Write("blocked", "a file where the user folder would be made");
    setenv("XDG_DATA_HOME", folder.Path("blocked").c_str(), 1);
    Name(u"Jan");
    for (const char* file : {"slot1.ozs", ""})
    {
        char path[512] = "unchanged";
        EXPECT_EQ(0, vornSaveGame_MakePath(path, sizeof path, file)) << file;
        EXPECT_STREQ("", path) << file;
    }
    EXPECT_EQ(0, vornSaveGame_Save("slot1.ozs", 1, 0, u"nowhere"));
    EXPECT_EQ(VORNSAVEGAME_NONE, vornSaveGame_GetPending());
}
} // namespace
