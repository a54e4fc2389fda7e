#pragma once
// A fresh folder under the system's temporary folder (TMPDIR) for tests that touch the file system, removed
// with everything in it when the test ends. Its name carries the test's name and a random part, so
// tests running side by side never share one. Removal does not follow symbolic links.
// A death test run in a process of its own (the test program started again for that one test) works
// in the folders of the process that started it: each folder made is named in the environment by its
// place among the test's folders, and the started process, making the same folders in the same order
// for the same test, takes those and leaves their removal to the process that made them (it may end
// without running any destructor). Places count again from 0 once every folder made is gone, so a test
// run again in the same process (--gtest_repeat) names its folders as its started process will.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

class TestFolder
{
public:
    TestFolder()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string test = info ? std::string(info->test_suite_name()) + "_" + info->name() : "test";
        key = "OZ_TEST_FOLDER_" + std::to_string(Place(test));
        ++Live();
        if (const char* given = std::getenv(key.c_str()))
        {
            const std::string value = given;
            const size_t bar = value.find('|');
            if (bar != std::string::npos && value.substr(0, bar) == test &&
                std::filesystem::is_directory(value.substr(bar + 1)))
            {
                root = value.substr(bar + 1);
                owner = false;
                return;
            }
        }
        std::string name = "tmp_" + test;
        for (char& c : name)
            if (c == '/') c = '_';
        std::random_device random;
        name += "_" + std::to_string(random() % 1000000000u);
        root = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(root);
        setenv(key.c_str(), (test + "|" + root.string()).c_str(), 1);
    }
    ~TestFolder()
    {
        if (--Live() == 0) Place("");
        if (!owner) return;
        unsetenv(key.c_str());
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    // The folder's absolute path, or a path inside it.
    std::string Path(const std::string& relative = "") const
    {
        return relative.empty() ? root.string() : (root / relative).string();
    }

    // Writes bytes to a file inside the folder, making the folders on the way.
    void Write(const std::string& relative, const std::string& bytes) const
    {
        const auto path = root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }

    // The bytes of a file inside the folder ("" when it does not open).
    std::string Read(const std::string& relative) const
    {
        std::ifstream in(root / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Whether the entry exists itself (a dangling link counts).
    bool Exists(const std::string& relative) const
    {
        std::error_code error;
        return std::filesystem::exists(std::filesystem::symlink_status(root / relative, error));
    }

private:
    // The folders not yet removed.
    static int& Live()
    {
        static int live = 0;
        return live;
    }

    // The folder's place among those made for the test under way (0 for its first); an empty name
    // forgets the test.
    static int Place(const std::string& test)
    {
        static std::string current;
        static int made = 0;
        if (test != current)
        {
            current = test;
            made = 0;
        }
        return made++;
    }

    std::filesystem::path root;
    std::string key;
    bool owner = true;
};
