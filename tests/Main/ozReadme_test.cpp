// The README is the player's manual: every option of the command line and every control a new player
// starts with must be found in it, named as the program names them (the keyboard screen's texts).

#include "gameTest.h"

#include "ozGUI.h"
#include "ozGUIKeyboard.h"
#include "ozPlayer.h"

#include "stdWide.h"
#include "vornControl.h"

#include <fstream>
#include <sstream>

namespace
{
std::vector<std::string> ReadmeLines()
{
    std::ifstream in(OZ_SAMPLE_DIR "/../../README.md");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A whole word or name of the line: the characters around it are no letters or digits.
bool HasName(const std::string& line, const std::string& name)
{
    for (size_t at = line.find(name); at != std::string::npos; at = line.find(name, at + 1))
    {
        const size_t end = at + name.size();
        const bool openBefore = at == 0 || !std::isalnum(static_cast<unsigned char>(line[at - 1]));
        const bool openAfter = end == line.size() || !std::isalnum(static_cast<unsigned char>(line[end]));
        if (openBefore && openAfter) return true;
    }
    return false;
}

TEST(Readme, NamesEveryOptionOfTheCommandLine)
{
    const std::vector<std::string> lines = ReadmeLines();
    ASSERT_FALSE(lines.empty()) << "README.md not found";
    // The shell's options, then the ones this program adds for scripts, tests and network play.
    const char* const options[] = {"-path", "-devMode", "-displayConfig", "-windowGUI", "-dispStats", "-frameRate",
                                   "-noHUD", "-debug", "-verbose", "-?", "-frames", "-host", "-join", "-port"};
    for (const char* option : options)
    {
        // Each stands in the options table, at the start of a row, as it is typed.
        const std::string cell = std::string("| `") + option;
        bool found = false;
        for (const std::string& line : lines)
            found = found || line.rfind(cell, 0) == 0;
        EXPECT_TRUE(found) << "no row of the options table starts with " << cell;
    }
    for (const char* value : {"con", "log", "none"})
    {
        bool found = false;
        for (const std::string& line : lines)
            found = found || line.find(std::string("`-debug ") + value + "`") != std::string::npos;
        EXPECT_TRUE(found) << "-debug " << value;
    }
}

class ReadmeControls : public SampleGameTest
{
};

struct tShownBinding
{
    std::string function; // the keyboard screen's text of the function
    std::string input;    // the key's, button's or axis's text
};

int CollectBinding(int, const char* name, uint32_t, int bindingIndex, int code, uint32_t bindingFlags,
                   vornControlBinding*, void* user)
{
    if (bindingIndex < 0) return 1;
    // The items' hot keys have no text of their own on the keyboard screen: the README names them as
    // the control function they are.
    const char16_t* function = ozGUIKeyboard_FunctionText(name);
    const char* key = (bindingFlags & VORNCONTROL_BIND_KEY) ? ozGUIKeyboard_KeyName(code) : ozGUIKeyboard_AxisName(code);
    static_cast<std::vector<tShownBinding>*>(user)->push_back(
        {function ? stdWide_ToUtf8(function) : "`" + std::string(name) + "`", stdWide_ToUtf8(ozGUI_GetText(key))});
    return 1;
}

// The controls table has a row per function, its first cell the function's text as the keyboard screen
// shows it; the row names every key, button and axis a new player has bound to it.
TEST_F(ReadmeControls, NamesEveryControlOfANewPlayer)
{
    const std::vector<std::string> lines = ReadmeLines();
    ASSERT_FALSE(lines.empty()) << "README.md not found";
    ASSERT_EQ(StartProgram(), 1);
    ASSERT_EQ(ozPlayer_CreatePlayer(u"Reader"), 1);
    std::vector<tShownBinding> bindings;
    vornControl_EnumBindings(CollectBinding, 1, 1, 1, &bindings);
    ozMain_Shutdown();
    ASSERT_GT(bindings.size(), 60u);

    std::ostringstream missing;
    for (const tShownBinding& b : bindings)
    {
        const std::string cell = "| " + b.function + " |";
        const std::string* row = nullptr;
        for (const std::string& line : lines)
            if (line.rfind(cell, 0) == 0) row = &line;
        if (!row)
            missing << "no row " << cell << " (for " << b.input << ")\n";
        else if (!HasName(row->substr(cell.size()), b.input))
            missing << "row " << cell << " does not name " << b.input << "\n";
    }
    EXPECT_EQ(missing.str(), "");
}
} // namespace
