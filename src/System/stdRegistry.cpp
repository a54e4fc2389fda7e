/*
 * Keeps the name of one settings key and passes typed reads and writes on to platSettings under
 * it. stdRegistry_Open builds the name, compares the stored version and stamps the expected one;
 * after that the writers go through Write and the four-byte readers through ReadWord, and both ask
 * Key() for the name. While Key() gives null, writes return 0 and reads fail or give their
 * default. The whole state is one flag and one static buffer, so a second open replaces the first
 * key.
 */
#include "stdRegistry.h"

#include "stdCore.h"
#include "stdString.h"

#include "platSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Raised before stdRegistry_Open has checked its path, so it does not prove a usable key by
// itself; Key() also wants a non-empty name.
bool opened = false;
// The root's name and the caller's path, as the settings file names the key.
char keyName[STDREGISTRY_MAX_PATH + 32];

const char* RootName(tRegistryRoot root)
{
    switch (root)
    {
    case STDREGISTRY_CLASSES_ROOT:
        return "HKEY_CLASSES_ROOT";
    case STDREGISTRY_CURRENT_USER:
        return "HKEY_CURRENT_USER";
    case STDREGISTRY_LOCAL_MACHINE:
        return "HKEY_LOCAL_MACHINE";
    case STDREGISTRY_USERS:
        return "HKEY_USERS";
    }
    // Null is no failure here: stdRegistry_Open then spells the root as a hexadecimal number.
    return nullptr;
}

void PrintWarning(const char* text)
{
    // Passing the text through "%s" keeps a percent sign in it from being taken as a format.
    if (stdCore_host && stdCore_host->printWarning) stdCore_host->printWarning("%s", text);
}

// The key of this run, or null when it was never opened (or has been closed).
const char* Key()
{
    return opened && keyName[0] ? keyName : nullptr;
}

int Write(const char* name, int type, const void* data, size_t length)
{
    const char* key = Key();
    return key && name ? platSettings_Write(key, name, type, data, length) : 0;
}

// Reads exactly four bytes into `out`; anything else counts as missing.
bool ReadWord(const char* name, void* out)
{
    const char* key = Key();
    // A local array takes the read, so a missing or short value leaves the caller's variable
    // untouched.
    unsigned char bytes[4];
    size_t length = sizeof bytes;
    int type = 0;
    if (!key || !name || platSettings_Read(key, name, &type, bytes, &length) != 1 || length != sizeof bytes)
        return false;
    // The bits are copied without conversion: the integer 1065353216 (0x3F800000) read by
    // stdRegistry_ReadFloat comes back as 1.0.
    std::memcpy(out, bytes, sizeof bytes);
    return true;
}

} // namespace

int stdRegistry_Startup()
{
    platSettings_SetWarningHandler(PrintWarning);
    return 1;
}

void stdRegistry_Shutdown()
{
    platSettings_SetWarningHandler(nullptr);
    opened = false;
    keyName[0] = '\0';
}

int stdRegistry_Open(tRegistryRoot root, const char* path, const char* version)
{
    opened = true;
    // Emptying the old name first makes a refused path leave Key() null instead of still naming
    // the key opened before.
    keyName[0] = '\0';
    const char* rootName = RootName(root);
    char unknownRoot[16];
    if (!rootName)
    {
        std::snprintf(unknownRoot, sizeof unknownRoot, "0x%08X", root);
        rootName = unknownRoot;
    }
    // With the longest root name the text needs 18 + 1 + 256 + 1 = 276 bytes, which fits keyName's
    // 288.
    if (!path || std::strlen(path) > STDREGISTRY_MAX_PATH) return 0;
    std::snprintf(keyName, sizeof keyName, "%s\\%s", rootName, path);

    if (!platSettings_CreateKey(keyName)) return 0;
    if (!version) return 1;
    char stored[STDREGISTRY_VERSION_SIZE];
    size_t length = sizeof stored;
    int type = 0;
    // Only a version that was read and differs, or was too long, condemns the key. One without a
    // readable version keeps its values and is merely stamped below.
    const int read = platSettings_Read(keyName, "Version", &type, stored, &length);
    // A version too long to compare cannot be the one expected either.
    const bool differs = read == PLATSETTINGS_TOO_LONG || (read == 1 && !stdString_SameBlind({stored, length}, version));
    if (differs && (!platSettings_DeleteKey(keyName) || !platSettings_CreateKey(keyName))) return 0;
    // The result of the stamp is not looked at; success means that the key exists afterwards.
    platSettings_Write(keyName, "Version", PLATSETTINGS_STRING, version, std::strlen(version));
    return platSettings_KeyExists(keyName);
}

void stdRegistry_Close()
{
    // The name stays in keyName, but Key() ignores it until the next open writes a new one.
    opened = false;
}

int stdRegistry_WriteInt(const char* name, int value)
{
    // The fixed width makes the value exactly the four bytes ReadWord insists on.
    const int32_t word = value;
    return Write(name, PLATSETTINGS_INT, &word, sizeof word);
}

int stdRegistry_WriteFloat(const char* name, float value)
{
    return Write(name, PLATSETTINGS_FLOAT, &value, sizeof value);
}

int stdRegistry_WriteBool(const char* name, int value)
{
    const int32_t word = value;
    return Write(name, PLATSETTINGS_BOOL, &word, sizeof word);
}

int stdRegistry_WriteBinary(const char* name, const void* data, size_t length)
{
    // Null data is accepted with length 0, which writes an empty value.
    if (!data && length) return 0;
    return Write(name, PLATSETTINGS_BINARY, data, length);
}

int stdRegistry_WriteString(const char* name, const char* text)
{
    if (!text) return 0;
    return Write(name, PLATSETTINGS_STRING, text, std::strlen(text));
}

int stdRegistry_ReadInt(const char* name, int defaultValue)
{
    int32_t value;
    return ReadWord(name, &value) ? value : defaultValue;
}

float stdRegistry_ReadFloat(const char* name, float defaultValue)
{
    float value;
    return ReadWord(name, &value) ? value : defaultValue;
}

int stdRegistry_ReadBool(const char* name, int defaultValue)
{
    return stdRegistry_ReadInt(name, defaultValue);
}

int stdRegistry_ReadBinary(const char* name, void* buffer, size_t length, size_t* got)
{
    const char* key = Key();
    int type = 0;
    // Goes in as the buffer's capacity and comes back as the value's length.
    size_t room = length;
    if (got) *got = 0;
    if (!key || !name || !buffer) return 0;
    if (platSettings_Read(key, name, &type, buffer, &room) != 1) return 0;
    if (got) *got = room;
    return 1;
}

int stdRegistry_ReadString(const char* name, char* buffer, size_t size, const char* defaultValue)
{
    if (!buffer || size == 0) return 0;
    const char* key = Key();
    int type = 0;
    size_t room = size - 1; // the terminator is ours to add
    if (key && name && platSettings_Read(key, name, &type, buffer, &room) == 1)
    {
        buffer[room] = '\0';
        return 1;
    }
    if (defaultValue)
    {
        const size_t length = std::min(std::strlen(defaultValue), size - 1);
        // memmove, because the default may lie in the buffer itself. With size 8, at most 7
        // characters are copied.
        std::memmove(buffer, defaultValue, length);
        buffer[length] = '\0';
    }
    return 0;
}
