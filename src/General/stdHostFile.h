#pragma once
// Files through a host-services table's file slots: exact reads and writes, how much of a file is
// left, and the close that tells whether a writer's work reached the file. The loaders and writers
// of the binary formats share these, so that a short read or write means the same everywhere.

#include "stdHostServices.h"

#include <cstddef>
#include <cstdint>

// 1 when all count bytes were read (or count is 0), 0 on a short read.
int stdHostFile_ReadExact(const tHostServices* host, stdFile_t file, void* buffer, size_t count);
// 1 when all count bytes were written (or count is 0), 0 on a short write. Nothing is reported.
int stdHostFile_WriteExact(const tHostServices* host, stdFile_t file, const void* buffer, size_t count);
// Bytes between the handle's position and the end of its file: -1 when the file slots cannot tell
// (the reads then find a short file themselves), -2 when the position could not be put back.
int64_t stdHostFile_BytesLeft(const tHostServices* host, stdFile_t file);

// Closes a file a writer has written through stdCore_host; a failed write (written false) or close
// is reported naming the path and gives 0.
int stdHostFile_CloseWritten(stdFile_t file, const char* path, bool written);
