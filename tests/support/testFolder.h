#pragma once
// A fresh folder under the system's temporary folder (TMPDIR) for tests that touch the file system, removed
// with everything in it when the test ends. Its name carries the test's name and a random part, so
// tests running side by side never share one. Removal does not follow symbolic links.

#include <gtest/gtest.h>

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
        std::string name = "tmp_";
        name += info ? std::string(info->test_suite_name()) + "_" + info->name() : "test";
        for (char& c : name)
            if (c == '/') c = '_';
        std::random_device random;
        name += "_" + std::to_string(random() % 1000000000u);
        root = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(root);
    }
    ~TestFolder()
    {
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
    std::filesystem::path root;
};
