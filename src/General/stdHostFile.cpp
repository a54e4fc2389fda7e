/*
 * Wraps the host's file slots so that callers get a plain success or failure instead of byte
 * counts and seek results.
 */
#include "stdHostFile.h"

#include "stdCore.h"

int stdHostFile_ReadExact(const tHostServices* host, stdFile_t file, void* buffer, size_t count)
{
    return count == 0 || host->fileRead(file, buffer, count) == count;
}

int stdHostFile_WriteExact(const tHostServices* host, stdFile_t file, const void* buffer, size_t count)
{
    return count == 0 || host->fileWrite(file, buffer, count) == count;
}

int64_t stdHostFile_BytesLeft(const tHostServices* host, stdFile_t file)
{
    const long here = host->fileTell(file);
    if (here < 0 || host->fileSeek(file, 0, STDFILE_SEEK_END) != 0) return -1;
    const long end = host->fileTell(file);
    // The position is restored before the end is judged, so a failed tell still leaves the reader
    // in place. At 100 in a 250-byte file the result is 150.
    if (host->fileSeek(file, here, STDFILE_SEEK_SET) != 0) return -2;
    return end >= here ? static_cast<int64_t>(end - here) : -1;
}

int stdHostFile_CloseWritten(stdFile_t file, const char* path, bool written)
{
    // Closes first, even after a failed write, so the handle is released either way.
    const bool closed = stdCore_host->fileClose(file) == 0;
    if (!written || !closed)
    {
        STD_REPORT(printError, "Error writing to file '%s'.\n", path);
        return 0;
    }
    return 1;
}
