#include "ozEpisode.h"

#include "ozWinMain.h"

#include "stdCore.h"
#include "stdString.h"

#include "platFile.h"

#include <cstdio>
#include <cstring>

ozEpisodeSeq ozEpisode_current;

namespace
{
// Reports carry the module's own source path, as every report of the game layer does.
constexpr const char* SOURCE = ".\\Main\\ozEpisode";
constexpr const char* FILE_NAME = "episode.oz";
constexpr int LINE_SIZE = 128;
constexpr int WORD_SIZE = 64;

int damaged;
void (*reloadStrings)();

char* NextLine(stdFile_t file, char* line)
{
    return ozEpisode_ReadLine(stdCore_host, file, line, LINE_SIZE);
}

int Fail(stdFile_t file)
{
    stdCore_host->fileClose(file);
    return 0;
}

// One entry line. A word longer than 63 characters, and a file name that would leave the resource
// locations (a drive, a leading separator, ".."), make the line bad.
bool ParseEntry(const char* line, ozEpisodeEntry* entry)
{
    int kind0 = -1, kind1 = -1, file0 = -1, file1 = -1;
    const int fields = std::sscanf(line, " %d: %d %d %n%*s%n %n%*s%n %d %d %d %d", &entry->lineNumber, &entry->disc,
                                   &entry->level, &kind0, &kind1, &file0, &file1, &entry->lightBin, &entry->darkBin,
                                   &entry->gotoA, &entry->gotoB);
    if (fields != 7 || kind1 < 0 || file1 < 0) return false;
    if (kind1 - kind0 >= WORD_SIZE || file1 - file0 >= WORD_SIZE) return false;
    // The first letter decides (L a level, C a cutscene, anything else a decision), except that the
    // word "choice", which authors write for a decision, is one despite its C.
    const char kind = stdString_LowerChar(line[kind0]);
    char kindWord[WORD_SIZE];
    std::memcpy(kindWord, line + kind0, static_cast<size_t>(kind1 - kind0));
    kindWord[kind1 - kind0] = 0;
    stdString_ToLower(kindWord);
    entry->kind = kind == 'l'                                          ? OZEPISODE_KIND_LEVEL
                  : kind == 'c' && std::strcmp(kindWord, "choice") != 0 ? OZEPISODE_KIND_CUTSCENE
                                                                       : OZEPISODE_KIND_DECISION;
    const int length = file1 - file0 < OZEPISODE_FILE_SIZE - 1 ? file1 - file0 : OZEPISODE_FILE_SIZE - 1;
    std::memcpy(entry->fileName, line + file0, static_cast<size_t>(length));
    entry->fileName[length] = 0;
    char whole[WORD_SIZE];
    std::memcpy(whole, line + file0, static_cast<size_t>(file1 - file0));
    whole[file1 - file0] = 0;
    return platFile_IsSafeName(whole) != 0;
}
} // namespace

char* ozEpisode_ReadLine(const tHostServices* host, stdFile_t file, char* line, int size)
{
    for (;;)
    {
        if (!host->fileGets(file, line, size)) return nullptr;
        if (!std::strchr(line, '\n'))
        {
            char rest[64];
            while (host->fileGets(file, rest, sizeof rest) && !std::strchr(rest, '\n'))
            {
            }
        }
        const char* c = line;
        while (*c == ' ' || *c == '\t')
            ++c;
        if (*c && *c != '#' && *c != '\r' && *c != '\n') return line;
    }
}

void ozEpisode_SetReloadStringsHook(void (*hook)())
{
    reloadStrings = hook;
}

int ozEpisode_IsDamaged()
{
    return damaged;
}

void ozEpisode_Free(ozEpisodeSeq* seq)
{
    if (seq->entries) stdCore_host->free(seq->entries);
    seq->entries = nullptr;
    seq->count = 0;
    seq->current = 0;
}

int ozEpisode_Load(ozEpisodeSeq* seq)
{
    seq->count = 0;
    seq->current = 0;
    seq->entries = nullptr;
    damaged = 0;
    const stdFile_t file = stdCore_host->fileOpen(FILE_NAME, "rt");
    if (!file) return 0;

    char line[LINE_SIZE];
    // The title line belongs to the episode list; this reader only steps past it.
    if (!NextLine(file, line) || !NextLine(file, line) || std::sscanf(line, "TYPE %d", &seq->type) != 1)
    {
        stdCore_Report(stdCore_host->printError, SOURCE, __LINE__,
                       "Bad 'TYPE n' line in sequence list 'episode.ozl'\n");
        return Fail(file);
    }
    int n = 0;
    // A count the file cannot hold, or one that would overflow the allocation, is a bad header.
    if (!NextLine(file, line) || std::sscanf(line, "SEQ %d", &n) != 1 || n < 0 || n > OZEPISODE_MAX_ENTRIES)
    {
        stdCore_Report(stdCore_host->printError, SOURCE, __LINE__,
                       "Bad 'SEQ n' line in sequence list 'episode.ozl'\n");
        return Fail(file);
    }
    const size_t bytes = static_cast<size_t>(n + 1) * sizeof(ozEpisodeEntry);
    seq->entries = static_cast<ozEpisodeEntry*>(stdCore_host->alloc(bytes));
    if (!seq->entries) ozWinMain_FatalError("ERR_OUT_OF_MEMORY");
    std::memset(seq->entries, 0, bytes);

    int read = 0;
    bool stopped = false;
    while (read < n)
    {
        if (!NextLine(file, line))
        {
            stopped = true;
            break;
        }
        if (stdString_LowerChar(line[0]) == 'e' && stdString_LowerChar(line[1]) == 'n' &&
            stdString_LowerChar(line[2]) == 'd')
        {
            stdCore_Report(stdCore_host->printError, SOURCE, __LINE__,
                           "Premature 'end' found in episode file 'episode.ozl' after %d lines.\n", read);
            // The array stays the caller's to free, as after every read.
            return Fail(file);
        }
        if (!ParseEntry(line, &seq->entries[read]))
        {
            stdCore_Report(stdCore_host->printError, SOURCE, __LINE__,
                           "Bad line or wrong number of messages in 'episode.ozl'.  Check 'SEQ xxx' header.\n");
            stopped = true;
            break;
        }
        ++read;
    }
    if (!stopped)
    {
        char word[WORD_SIZE] = "";
        if (NextLine(file, line)) stdString_NextToken(line, word, sizeof word, " \t\r\n");
        if (!(stdString_LowerChar(word[0]) == 'e' && stdString_LowerChar(word[1]) == 'n' &&
              stdString_LowerChar(word[2]) == 'd' && word[3] == 0))
            stdCore_Report(stdCore_host->printError, SOURCE, __LINE__,
                           "'END' not found in 'episode.ozl'.  Check number in 'MSG xxx' header.\n");
        seq->count = n;
    }
    if (reloadStrings) reloadStrings();
    stdCore_host->fileClose(file);
    return seq->entries != nullptr;
}

ozEpisodeEntry* ozEpisode_GetCurrent(ozEpisodeSeq* seq)
{
    if (!seq->entries || seq->count <= 0 || seq->current < 0 || seq->current >= seq->count) return nullptr;
    return &seq->entries[seq->current];
}

ozEpisodeEntry* ozEpisode_Next(ozEpisodeSeq* seq, int choice)
{
    const ozEpisodeEntry* current = ozEpisode_GetCurrent(seq);
    if (!current) return nullptr;
    const int target = choice ? current->gotoA : current->gotoB;
    if (target == -1) return nullptr;
    for (int i = 0; i < seq->count; ++i)
        if (seq->entries[i].lineNumber == target)
        {
            seq->current = i;
            return &seq->entries[i];
        }
    // A goto past the sequence is damage in the file, not a reason to end the program: the player is
    // told and the sequencing goes back to the menus.
    damaged = 1;
    ozWinMain_ErrorBox("ERR_BAD_EPISODE_FILE %d %d", seq->current, target);
    return nullptr;
}

int ozEpisode_SeekLevel(ozEpisodeSeq* seq, int level)
{
    for (int i = 0; i < seq->count; ++i)
        if (seq->entries[i].level == level)
        {
            seq->current = i;
            return 1;
        }
    return 0;
}

int ozEpisode_SeekFile(ozEpisodeSeq* seq, const char* fileName)
{
    for (int i = 0; i < seq->count; ++i)
    {
        const char* a = seq->entries[i].fileName;
        const char* b = fileName;
        while (*a && stdString_LowerChar(*a) == stdString_LowerChar(*b))
            ++a, ++b;
        if (!*a && !*b)
        {
            seq->current = i;
            return 1;
        }
    }
    return 0;
}
