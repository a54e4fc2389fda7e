#pragma once
// Episode files: every episode folder or archive holds one text file, "episode.oz", listing the
// episode's title key, its type and its sequence of entries (levels, cutscenes and decision points)
// joined by "goto" line numbers. It is read through the host file slots, so the resource layer finds
// it in whichever episode is mounted.
//
//   "EPISODE_TITLE_KEY"
//   TYPE 1
//   SEQ 3
//   # line: disc level kind  file        light dark gotoA gotoB
//     10:   1    1     level 01demo.ozl  0     0    20    -1
//     20:   1    1     cut   01end.smk   0     0    30    -1
//     30:   1    2     level 02next.ozl  0     0    -1    -1
//   end

#include "stdHostServices.h"

#include <cstdint>

constexpr int OZEPISODE_FILE_SIZE = 32; // 31 characters and a terminator
constexpr int OZEPISODE_KIND_LEVEL = 0;
constexpr int OZEPISODE_KIND_CUTSCENE = 1;
constexpr int OZEPISODE_KIND_DECISION = 2;
// A sequence longer than this is damage, not an episode.
constexpr int OZEPISODE_MAX_ENTRIES = 4096;

struct ozEpisodeEntry
{
    int lineNumber; // the entry's label, the target of gotos
    int disc;
    int level; // entries of one level share it
    int kind;
    char fileName[OZEPISODE_FILE_SIZE];
    int lightBin; // inventory bin granted on the light path at the end of the level (0 none)
    int darkBin;
    int gotoA; // -1 none
    int gotoB;
};

struct ozEpisodeSeq
{
    int type;
    int count;
    int current;
    ozEpisodeEntry* entries; // count + 1 zeroed records from the host allocator, or null
};

// The current episode.
extern ozEpisodeSeq ozEpisode_current;

// The one reader of episode-file lines (the sequence here, the title and type of the episode list):
// the next line that is not blank or a comment, at most size - 1 characters; the rest of a longer
// line is read in pieces of 64 bytes and dropped. Null at the end of the file.
char* ozEpisode_ReadLine(const tHostServices* host, stdFile_t file, char* line, int size);

// Reads "episode.oz" into the record (count, current and entries are cleared first; the caller frees
// an old array before). 1 when an entry array was allocated.
int ozEpisode_Load(ozEpisodeSeq* seq);
// Frees the entry array through the host and clears the record's count.
void ozEpisode_Free(ozEpisodeSeq* seq);
// Null when the record has no entries.
ozEpisodeEntry* ozEpisode_GetCurrent(ozEpisodeSeq* seq);
// Goto A (choice non-zero) or goto B of the current entry: -1 gives null; otherwise the first entry
// with that line number becomes current and is returned. A goto to a line no entry has is damage:
// the "ERR_BAD_EPISODE_FILE %d %d" box is shown, the damaged flag set, and null returned.
ozEpisodeEntry* ozEpisode_Next(ozEpisodeSeq* seq, int choice);
int ozEpisode_SeekLevel(ozEpisodeSeq* seq, int level);
int ozEpisode_SeekFile(ozEpisodeSeq* seq, const char* fileName);
// 1 after a goto to a missing line, until the next load.
int ozEpisode_IsDamaged();

// The script string table is reloaded after every read (its owner registers the reload; null: none).
void ozEpisode_SetReloadStringsHook(void (*hook)());
