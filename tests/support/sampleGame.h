#pragma once
// The sample episode built into a game folder by oztool ("oztool game build"), for tests that run the
// program itself: the game needs its menus' fonts and pictures to start. Built once per test
// program into a folder of its own beside the test program (tests may change the working directory),
// and removed when the program ends. A test program started by another for one death test (see
// testFolder.h) takes the other's folder, named in the environment, and leaves it in place.
// Needs OZTOOL_PATH and OZ_SAMPLE_DIR.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace sampleGame
{
struct Folder
{
    std::filesystem::path path;
    bool built = false;
    bool owner = true;
    Folder()
    {
        if (const char* given = std::getenv("OZ_SAMPLE_GAME"); given && std::filesystem::is_directory(given))
        {
            path = given;
            built = true;
            owner = false;
            return;
        }
        path = std::filesystem::temp_directory_path() / ("tmp_sample_game_" + std::to_string(getpid()));
        std::filesystem::remove_all(path);
        const std::string command = std::string(OZTOOL_PATH) + " game build '" + OZ_SAMPLE_DIR + "' '" +
                                    path.string() + "' >/dev/null 2>&1";
        built = std::system(command.c_str()) == 0;
        if (built) setenv("OZ_SAMPLE_GAME", path.c_str(), 1);
    }
    ~Folder()
    {
        if (!owner) return;
        unsetenv("OZ_SAMPLE_GAME");
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

// The game folder's path ("" when it could not be built).
inline std::string Path()
{
    static Folder folder;
    return folder.built ? folder.path.string() : std::string();
}

// Copies the built game folder into another folder (a test that adds files of its own).
inline bool CopyTo(const std::string& target)
{
    const std::string source = Path();
    if (source.empty()) return false;
    std::error_code error;
    std::filesystem::copy(source, target,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          error);
    return !error;
}
} // namespace sampleGame
