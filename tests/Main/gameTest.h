#pragma once
// What the game-layer tests share: a folder that is the working directory for the test (the game
// folder), and archives packed by oztool.

#include "support/testFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// The game folder of one test: made the working directory while the test runs.
class GameFolder : public TestFolder
{
public:
    GameFolder() : previous(std::filesystem::current_path()) { std::filesystem::current_path(Path()); }
    ~GameFolder() { std::filesystem::current_path(previous); }

    // Packs the members (name, bytes) into an archive at the relative path with oztool.
    void Gob(const std::string& relative, const std::vector<std::pair<std::string, std::string>>& members) const
    {
        const std::string staging = Path("staging_" + std::to_string(++packed));
        for (const auto& [name, bytes] : members)
            Write("staging_" + std::to_string(packed) + "/" + name, bytes);
        std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
        const std::string command = std::string(OZTOOL_PATH) + " gob pack '" + staging + "' '" + Path(relative) +
                                    "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::filesystem::remove_all(staging);
    }

private:
    std::filesystem::path previous;
    mutable int packed = 0;
};
