// The GOB archive reader: every member a loaded directory lists is opened and read whole, by blocks,
// by lines and by wide lines.
#include "fuzzSupport.h"

#include "stdGob.h"

// Mounts the input as an archive and reads each member that opens in three passes, closing it
// before the next is opened. Start-up runs once and ahead of the first block count, so what it
// keeps is not charged to an input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (stdGob_Startup(Fuzz_Host()), true);
    (void)started;
    const std::string path = Fuzz_WriteFile("input.gob", data, size);
    const int before = Fuzz_LiveBlocks();
    if (tGobArchive* archive = stdGob_Load(path.c_str(), 2, 0))
    {
        for (int i = 0; i < archive->entryCount; ++i)
        {
            tGobFile* member = stdGob_FileOpen(archive, archive->entries[i].name);
            if (!member) continue;
            char chunk[37];
            while (stdGob_FileRead(member, chunk, sizeof chunk) > 0)
            {
            }
            // The block pass stops at the end of the member, so the line pass has to rewind first.
            stdGob_FileSeek(member, 0, STDFILE_SEEK_SET);
            char line[24];
            while (stdGob_FileGets(member, line, sizeof line))
            {
            }
            stdGob_FileSeek(member, 3, STDFILE_SEEK_SET);
            char16_t wide[9];
            // The limit counts characters, not bytes: 9 here, where sizeof would give 18.
            while (stdGob_FileGetws(member, wide, 9))
            {
            }
            stdGob_FileTell(member);
            stdGob_FileEof(member);
            stdGob_FileClose(member);
        }
        stdGob_Free(archive);
    }
    Fuzz_CheckBalance(before, "stdGob");
    return 0;
}
