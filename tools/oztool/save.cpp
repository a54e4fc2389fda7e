// oztool save info: a saved game's header, the game's data and its records, read with the engine's own header reader
// and the message stream's record reader. A damaged file is reported where it stops making sense.

#include "oztool.h"

#include "ozNetMsg.h"

#include "vornNetMsg.h"
#include "vornSaveGame.h"

#include "stdBytes.h"

#include "platFile.h"

#include <cstdio>
#include <cstring>
#include <exception>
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

// The file whole under the engine's own rules: a plain file (a folder, a pipe or a device is refused
// without waiting on it), no larger than a save can be, measured before a byte is read.
const char* ReadSave(const char* path, std::vector<uint8_t>* bytes)
{
    tPlatFile* file = platFile_Open(path, "rb");
    if (!file) return "cannot be opened as a file";
    const char* why = nullptr;
    long size = -1;
    if (platFile_Seek(file, 0, PLATFILE_SEEK_END) == 0) size = platFile_Tell(file);
    if (size < 0 || platFile_Seek(file, 0, PLATFILE_SEEK_SET) != 0)
        why = "cannot be read";
    else if (static_cast<unsigned long>(size) > VORNSAVEGAME_MAX_FILE)
        why = "is larger than a saved game can be";
    else
    {
        bytes->resize(static_cast<size_t>(size));
        if (platFile_Read(file, bytes->data(), bytes->size()) != bytes->size()) why = "cannot be read";
    }
    platFile_Close(file);
    return why;
}

int Info(const char* path)
{
    std::vector<uint8_t> bytes;
    if (const char* why = ReadSave(path, &bytes))
    {
        std::fprintf(stderr, "oztool: '%s' %s\n", path, why);
        return 1;
    }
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
    // What the engine's load refuses before it opens anything: a world of another level than the
    // header names, and game data of another episode than the one the header's level belongs to.
    if (!platFile_SameNameBlind(level, header.levelFile))
    {
        std::fprintf(stderr, "oztool: '%s': its world is of level '%s', its header names '%s'\n", path, level,
                     header.levelFile);
        return 1;
    }
    if (!episode[0] || std::strcmp(episode, header.episodeName) != 0)
    {
        std::fprintf(stderr, "oztool: '%s': its game data names episode '%s', its header '%s'\n", path, episode,
                     header.episodeName);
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
        if (msg.id == VORNSAVEGAME_END_ID)
        {
            if (msg.length != 0)
            {
                std::fprintf(stderr, "oztool: '%s': its end record at byte %zu is not empty\n", path, at);
                return 1;
            }
            break;
        }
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
    if (argc == 2 && std::strcmp(argv[0], "info") == 0)
    {
        try
        {
            return Info(argv[1]);
        }
        catch (const std::exception& e)
        {
            std::fprintf(stderr, "oztool: '%s' cannot be read: %s\n", argv[1], e.what());
            return 1;
        }
    }
    return OZTOOL_USAGE;
}
