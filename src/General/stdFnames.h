#pragma once
// Path names in the system's convention: folders separated by backslashes (a slash, which the
// host's own paths use, separates too), the extension after the last dot of the file part; a dot in
// a folder name is no extension. Everything works in place or in a caller's buffer, cut to its size
// (at most size - 1 characters and a terminator); nothing allocates. A null path or buffer does
// nothing and gives null or 0.

#include <cstddef>

// The text after the last separator, or the whole path when it has none.
const char* stdFnames_FilePart(const char* path);
// Just after the last dot of the file part, or null when it has none.
const char* stdFnames_FindExtension(const char* path);
// Appends "." and the extension (given without its dot) when the file part has no dot: 1, or 0
// when it has one or the result would not fit in `size` (the path is then unchanged).
int stdFnames_AddExtension(char* path, size_t size, const char* extension);
// Cuts the path at the last dot of its file part (the dot goes too).
void stdFnames_StripExtension(char* path);
// Cuts right after the last dot of the file part (the dot stays); the cut position, or null.
char* stdFnames_CutAfterDot(char* path);
// Strips the extension, then appends "." and the new one: 1, or 0 when the result would not fit
// (the path is then unchanged).
int stdFnames_ChangeExtension(char* path, size_t size, const char* extension);
// Moves the bare name (no drive part up to the last colon, no folders, no extension) to the start
// of the same buffer.
void stdFnames_NameOnly(char* path);
// Copies the extension: 1, or an empty buffer and 0 when there is none.
int stdFnames_CopyExtension(char* buffer, size_t size, const char* path);
// Copies the file part; returns buffer.
char* stdFnames_CopyFilePart(char* buffer, size_t size, const char* path);
// Copies the path and cuts the copy at its last separator: the cut position, or null when the copy
// has no separator (it is then left whole).
char* stdFnames_CopyFolder(char* buffer, size_t size, const char* path);
// Copies the file part without its extension; returns buffer.
char* stdFnames_BaseName(char* buffer, size_t size, const char* path);
// In place: adds a backslash when the folder is not empty, does not end in a separator and has room,
// then appends the name within the size. Returns folder.
char* stdFnames_Append(char* folder, const char* name, size_t size);
// Copies the folder into buffer, then as stdFnames_Append; returns buffer.
char* stdFnames_Join(char* buffer, size_t size, const char* folder, const char* name);
// Copies first, then appends second and third, within the size; returns buffer.
char* stdFnames_Concat(char* buffer, size_t size, const char* first, const char* second, const char* third);
