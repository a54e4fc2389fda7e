#pragma once
// Runs the built oztool with arguments and collects its exit code, standard output and standard error.

#include "support/testFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct ToolRun
{
    int exitCode = -1;
    std::string out, err;
};

inline std::string ToolQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline std::string ToolReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The shell records the exit code in a file, so no process-status decoding is needed here. The tool
// runs inside the scratch folder, so a file it writes under a relative name stays there.
inline ToolRun RunTool(const std::filesystem::path& scratch, const std::vector<std::string>& args)
{
    const std::filesystem::path out = scratch / "tool.out", err = scratch / "tool.err",
                                code = scratch / "tool.code";
    // What the tool writes to the user's folder (a level's start save) stays in the scratch folder too.
    std::string command = "cd " + ToolQuote(scratch.string()) + " && XDG_DATA_HOME=" +
                          ToolQuote((scratch / "user").string()) + " " + ToolQuote(OZTOOL_PATH);
    for (const std::string& arg : args)
        command += " " + ToolQuote(arg);
    command += " >" + ToolQuote(out.string()) + " 2>" + ToolQuote(err.string()) + "; echo $? >" +
               ToolQuote(code.string());
    ToolRun run;
    if (std::system(command.c_str()) != 0) return run;
    run.exitCode = std::atoi(ToolReadFile(code).c_str());
    run.out = ToolReadFile(out);
    run.err = ToolReadFile(err);
    return run;
}

// A test of the tool with a scratch folder of its own, removed when the test ends.
class ToolTest : public ::testing::Test
{
protected:
    TestFolder folder;
    const std::filesystem::path scratch{folder.Path()};

    std::string Path(const std::string& name) const { return folder.Path(name); }
    // Writes a file into the scratch folder and returns its path.
    std::string Put(const std::string& name, const std::string& bytes) const
    {
        folder.Write(name, bytes);
        return folder.Path(name);
    }
};
