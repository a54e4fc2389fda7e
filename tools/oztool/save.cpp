// oztool save info: a saved game's header, the game's data and its records, read with the engine's own header reader
// and the message stream's record reader. A damaged file is reported where it stops making sense.

#include "oztool.h"

#include "ozNetMsg.h"

#include "vornNetMsg.h"
#include "vornSaveGame.h"

#include "stdBytes.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
void Narrow(const char16_t* wide, char* out, size_t size)
{
    size_t i = 0;
    for (; wide[i] && i + 1 < size; ++i)
        out[i] = wide[i] < 128 && wide[i] >= 32 ? static_cast<char>(wide[i]) : '?';
    out[i] = 0;
}

int Info(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "oztool: cannot open '%s'\n", path);
        return 1;
    }
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    tByteReader r = stdBytes_Reader(bytes.data(), bytes.size());
    vornSaveHeader header;
    if (!vornSaveGame_ReadHeader(&r, &header))
    {
        std::fprintf(stderr, "oztool: '%s' is no saved game of version %d\n", path, VORNSAVEGAME_VERSION);
        return 1;
    }
    char description[VORNSAVEGAME_DESCRIPTION_SIZE];
    Narrow(header.description, description, sizeof description);
    std::printf("version %d\nepisode %s\nlevel %s\nhealth %g of %g\ndescription %s\n", header.version,
                header.episodeName, header.levelFile, header.health, header.maxHealth, description);
    // The game's data: the mounted episode and its entry.
    char episode[OZNETMSG_EPISODE_SIZE + 1] = {};
    stdBytes_ReadBytes(&r, episode, OZNETMSG_EPISODE_SIZE);
    const int32_t entry = stdBytes_ReadI32(&r);
    char level[VORNSAVEGAME_LEVEL_SIZE + 1] = {};
    stdBytes_ReadBytes(&r, level, VORNSAVEGAME_LEVEL_SIZE);
    const uint32_t time = stdBytes_ReadU32(&r);
    stdBytes_Skip(&r, VORNSAVEGAME_MODE_SIZE);
    if (!stdBytes_ReaderOk(&r) || !std::memchr(level, 0, VORNSAVEGAME_LEVEL_SIZE) ||
        !std::memchr(episode, 0, OZNETMSG_EPISODE_SIZE))
    {
        std::fprintf(stderr, "oztool: '%s' is cut short before its records\n", path);
        return 1;
    }
    std::printf("game episode %s entry %d\nworld %s at %u ms\n", episode, entry, level, time);
    int count = 0;
    vornNetMsg msg{};
    for (;;)
    {
        const size_t at = bytes.size() - stdBytes_Remaining(&r);
        if (stdBytes_Remaining(&r) == 0)
        {
            std::fprintf(stderr, "oztool: '%s' ends without its end record (cut short after %d records)\n", path,
                         count);
            return 1;
        }
        if (!vornNetMsg_ReadRecordForm(&r, &msg))
        {
            std::fprintf(stderr, "oztool: '%s': the record at byte %zu is damaged\n", path, at);
            return 1;
        }
        if (msg.id == VORNSAVEGAME_END_ID) break;
        std::printf("record %d: id %u length %u\n", count++, msg.id, msg.length);
    }
    if (stdBytes_Remaining(&r) != 0)
    {
        std::fprintf(stderr, "oztool: '%s' has data after its end record\n", path);
        return 1;
    }
    std::printf("%d records\n", count);
    return 0;
}
} // namespace

int ozTool_SaveMain(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[0], "info") == 0) return Info(argv[1]);
    return OZTOOL_USAGE;
}
