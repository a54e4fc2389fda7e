#pragma once
// Twenty kinds of damage done to a good saved game of the sample level, for the tests that hand each to
// a reader of saves (`oztool save info`, the program's load in a level and its load from the menu):
// every one must be refused with a message. Each damage is bytes to put in the save's place, or a
// folder or a pipe under the save's name.

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace saveDamage
{
// Where the parts of a save begin: the header (1580 bytes), the game's data (the episode's name, 32
// bytes, and its entry), the world's level name (32 bytes), the time and the mode block, then the
// records (id 2 bytes, sequence 2, length 4, payload), the last one the empty end record of id 0.
constexpr size_t GAME_DATA = 1580;
constexpr size_t LEVEL = GAME_DATA + 32 + 4;
constexpr size_t RECORDS = LEVEL + 32 + 4 + 24;

enum Kind
{
    BYTES,
    FOLDER,
    PIPE,
    HUGE_FILE, // a file larger than any save (its bytes are a hole: no disk is used)
};

struct Damage
{
    std::string what;
    Kind kind;
    std::vector<uint8_t> bytes;
};

inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The offsets of the records' headers.
inline std::vector<size_t> Records(const std::vector<uint8_t>& b)
{
    std::vector<size_t> out;
    for (size_t at = RECORDS; at + 8 <= b.size();)
    {
        out.push_back(at);
        const uint32_t length = b[at + 4] | (b[at + 5] << 8) | (b[at + 6] << 16) | (static_cast<uint32_t>(b[at + 7]) << 24);
        at += 8 + length;
    }
    return out;
}

inline std::vector<Damage> Make(const std::vector<uint8_t>& good)
{
    std::vector<Damage> out;
    auto edited = [&](const std::string& what, auto edit)
    {
        std::vector<uint8_t> b = good;
        edit(b);
        out.push_back({what, BYTES, b});
    };
    const std::vector<size_t> records = Records(good);
    const size_t end = records.back();
    const size_t middle = records[records.size() / 2];
    // 1. Cut at every 1/64 of its length.
    for (size_t k = 0; k < 64; ++k)
    {
        const size_t cut = good.size() * k / 64;
        out.push_back({"cut at " + std::to_string(k) + "/64", BYTES, std::vector<uint8_t>(good.begin(), good.begin() + long(cut))});
    }
    // 2-7. Flipped bytes where a reader must see them: the version, the level name's last byte (no
    // terminator), a record's length (its top byte), the end record's id and its length, the last byte.
    edited("flipped version byte", [](std::vector<uint8_t>& b) { b[0] ^= 0xFF; });
    edited("flipped level name end", [](std::vector<uint8_t>& b) { std::memset(&b[LEVEL], 0x7A, 32); });
    edited("flipped length of a record", [&](std::vector<uint8_t>& b) { b[middle + 7] ^= 0x80; });
    edited("flipped end record id", [&](std::vector<uint8_t>& b) { b[end] ^= 0xFF; });
    edited("flipped end record length", [&](std::vector<uint8_t>& b) { b[end + 4] ^= 0x01; });
    edited("flipped episode name end", [](std::vector<uint8_t>& b) { std::memset(&b[GAME_DATA], 0x7A, 32); });
    // 8-9. Huge and negative record lengths.
    edited("huge record length", [&](std::vector<uint8_t>& b) { Put32(b, middle + 4, 0x7FFFFFF0u); });
    edited("negative record length", [&](std::vector<uint8_t>& b) { Put32(b, records[1] + 4, 0xFFFFFFFFu); });
    // 10-11. Another version.
    edited("version 5", [](std::vector<uint8_t>& b) { Put32(b, 0, 5); });
    edited("version 7", [](std::vector<uint8_t>& b) { Put32(b, 0, 7); });
    // 12-14. Another level's name, another episode, and none.
    edited("another level's name", [](std::vector<uint8_t>& b)
           {
               std::memset(&b[LEVEL], 0, 32);
               std::memcpy(&b[LEVEL], "vaults.ozl", 10);
           });
    edited("another episode", [](std::vector<uint8_t>& b)
           {
               std::memset(&b[GAME_DATA], 0, 32);
               std::memcpy(&b[GAME_DATA], "arena", 5);
           });
    edited("no episode", [](std::vector<uint8_t>& b) { std::memset(&b[GAME_DATA], 0, 32); });
    // 15-17. The end: data after it, a record after it, none at all.
    edited("data after the end", [](std::vector<uint8_t>& b) { b.push_back(0); });
    edited("no end record", [&](std::vector<uint8_t>& b) { b.resize(end); });
    edited("a record cut after the end", [&](std::vector<uint8_t>& b)
           { b.insert(b.end(), good.begin() + long(records[0]), good.begin() + long(records[0] + 8)); });
    // 18-20. Not a file of bytes at all.
    out.push_back({"a folder", FOLDER, {}});
    out.push_back({"a pipe", PIPE, {}});
    out.push_back({"larger than a save can be", HUGE_FILE, {}});
    return out;
}

// Puts the damage in the place of `path`; false when it could not be made.
inline bool Put(const Damage& d, const std::string& path)
{
    std::error_code error;
    std::filesystem::remove_all(path, error);
    switch (d.kind)
    {
    case FOLDER:
        return std::filesystem::create_directory(path, error);
    case PIPE:
        return mkfifo(path.c_str(), 0600) == 0;
    case HUGE_FILE:
    {
        std::ofstream(path, std::ios::binary).put('\x06');
        std::filesystem::resize_file(path, 65u * 1024u * 1024u, error);
        return !error;
    }
    case BYTES:
    default:
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(d.bytes.data()), static_cast<std::streamsize>(d.bytes.size()));
        return bool(out);
    }
    }
}
} // namespace saveDamage
