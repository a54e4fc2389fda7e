#pragma once
// The host's settings store: named keys of typed values, kept in one human-readable text file.
//
// The file is $XDG_CONFIG_HOME/orielzenith/settings ($HOME/.config/orielzenith/settings when that is
// unset or not absolute; a HOME that is not absolute is no home either). The environment variable OZ_SETTINGS_FILE names another file, and
// platSettings_SetFile overrides both (tests use it). A key is a section headed by its name in
// brackets; each value is one line:
//
//     [HKEY_LOCAL_MACHINE\Software\Company\Product\v1.0]
//     string "Version" = "0.1"
//     int "Screen Width" = 640
//     float "Gamma" = 1.25
//     bool "Sound" = 1
//     binary "Key Map" = 0a ff 03
//
// Key and value names are matched without regard to case. Strings are quoted with C escapes
// (\\ \" \n \r \t \xHH); a float whose value has no decimal form (infinity, NaN) is written as its
// bits, 0x followed by eight hex digits, which the reader also takes for any float. Lines starting
// with '#' or ';' are comments.
//
// Every change rewrites the whole file through a temporary file in the same folder, flushed to the
// disk and renamed over the old one, so the file is always either the old or the new one. Lines
// that cannot be read are reported through the warning handler and ignored (and are gone after the
// next change); a file that exists but cannot be read is never overwritten.

#include <cstddef>

// Value types; each of INT, FLOAT and BOOL holds exactly four bytes (little-endian).
constexpr int PLATSETTINGS_INT = 1;
constexpr int PLATSETTINGS_FLOAT = 2;
constexpr int PLATSETTINGS_BOOL = 3;
constexpr int PLATSETTINGS_BINARY = 4;
constexpr int PLATSETTINGS_STRING = 5;

// A file larger than this is not a settings file; it is reported and ignored.
constexpr size_t PLATSETTINGS_MAX_FILE = 1 << 20;

// Null returns to the file named by the environment.
void platSettings_SetFile(const char* path);
// The file in use, or null when there is no home to keep it in.
const char* platSettings_File();

// Where the reports about a damaged file go (standard error when null). The text is one line in the
// form "file(line): message\n".
using tPlatSettingsWarnFn = void (*)(const char* text);
void platSettings_SetWarningHandler(tPlatSettingsWarnFn handler);

// 1 when the key exists after the call (it is created when missing), 0 when the file cannot be
// read or written or the key name is empty or holds control characters.
int platSettings_CreateKey(const char* key);
// 1 when the key is in the file.
int platSettings_KeyExists(const char* key);
// Removes the key with all its values; 1 when it is gone afterwards.
int platSettings_DeleteKey(const char* key);

constexpr int PLATSETTINGS_TOO_LONG = -1;
// Reads a value's type and bytes. `length` gives the room in `data` and receives the value's
// length. 1 when the value was read (with a null `data` only its type and length are given);
// PLATSETTINGS_TOO_LONG when it does not fit (nothing is copied); 0 when the key or the value is
// missing (the length is then 0).
int platSettings_Read(const char* key, const char* name, int* type, void* data, size_t* length);
// Stores a value in an existing key, replacing one of the same name (whose spelling is kept).
// 1 on success; 0 when the key is missing, the type or length is wrong, or the file cannot be
// written.
int platSettings_Write(const char* key, const char* name, int type, const void* data, size_t length);
