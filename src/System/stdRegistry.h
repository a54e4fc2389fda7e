#pragma once
// The program's settings: typed values in one settings key, opened once with the settings version
// the program expects. A key written by another version is thrown away and made again, so old
// values never reach a newer program. Every accessor opens the key, reads or writes one value and
// closes it again; the key lives in the host's settings file (platSettings), so nothing is held
// between calls.

#include <cstddef>
#include <cstdint>

// Roots of the key path, as the system names them; the root becomes part of the key's name.
using tRegistryRoot = uint32_t;
constexpr tRegistryRoot STDREGISTRY_CLASSES_ROOT = 0x80000000;
constexpr tRegistryRoot STDREGISTRY_CURRENT_USER = 0x80000001;
constexpr tRegistryRoot STDREGISTRY_LOCAL_MACHINE = 0x80000002;
constexpr tRegistryRoot STDREGISTRY_USERS = 0x80000003;

// Longest key path the module keeps (the caller's text is copied, so it need not stay alive).
constexpr size_t STDREGISTRY_MAX_PATH = 256;
// Room for the stored version when it is compared at open.
constexpr size_t STDREGISTRY_VERSION_SIZE = 128;

// Sends reports about a damaged settings file to the host's warning printer.
int stdRegistry_Startup();
void stdRegistry_Shutdown();

// Creates or opens the key, replaces it when its "Version" differs from `version` (compared without
// regard to case) and writes the version. 1 when the key exists afterwards; 0 when the path is
// missing or too long, or the key cannot be created (the accessors then fail or give defaults).
int stdRegistry_Open(tRegistryRoot root, const char* path, const char* version);
void stdRegistry_Close();

// Each returns 1, or 0 when the key does not open (or the name is null).
int stdRegistry_WriteInt(const char* name, int value);
int stdRegistry_WriteFloat(const char* name, float value);
int stdRegistry_WriteBool(const char* name, int value); // stored as given, not reduced to 0 or 1
int stdRegistry_WriteBinary(const char* name, const void* data, size_t length);
int stdRegistry_WriteString(const char* name, const char* text);

// The stored four bytes, or the default when the key does not open, the value is missing or its
// data is not four bytes long. The type a value was stored with is not checked.
int stdRegistry_ReadInt(const char* name, int defaultValue);
float stdRegistry_ReadFloat(const char* name, float defaultValue);
int stdRegistry_ReadBool(const char* name, int defaultValue);
// 1 when the value was read into the buffer (at most length bytes; a longer value is not read), with
// the number of bytes it had in *got when got is not null (0 when nothing was read). A caller that
// needs every byte checks it: the rest of the buffer is left as it was.
int stdRegistry_ReadBinary(const char* name, void* buffer, size_t length, size_t* got = nullptr);
// 1 when the value was read and fits with its terminator. Otherwise 0; then a non-null default is
// copied into the buffer (cut to size - 1 characters, terminated), and a null one leaves the buffer
// as it was.
int stdRegistry_ReadString(const char* name, char* buffer, size_t size, const char* defaultValue);
