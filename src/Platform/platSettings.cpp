/*
 * Keeps typed settings in a text file and serves them from a parsed copy in memory. A public call
 * that needs the settings goes through Load, which works out the path, compares the file's
 * signature with the cached one and parses again only when they differ. A call that changes
 * something edits a copy of the store and hands it to Save, which writes the whole text to a
 * temporary file and renames it into place; only then does the copy become the cache, so a failed
 * write leaves the earlier values in memory. Parse and Format are a pair: what one writes, the
 * other must read back.
 */
#include "platSettings.h"

#include "platFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// One setting, its value held as raw bytes. INT, FLOAT and BOOL hold exactly four, lowest first;
// ToWord32 reads four without checking, so the parser and platSettings_Write must both keep to
// that length. A string is held unescaped and without its quotes.
struct Value
{
    std::string name;
    int type;
    std::string bytes;
};

// A section of the file. Values stay in the order they were read or added, so a rewrite does not
// shuffle them.
struct Key
{
    std::string name;
    std::vector<Value> values;
};

struct Store
{
    std::vector<Key> keys;
};

// What identifies one version of the file on disk, so that it is parsed (and its damage reported)
// once, not on every value the game reads.
struct Signature
{
    // False stands for a missing file, with the other fields at zero, so two looks at a missing
    // file compare equal and its empty store can be cached too.
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const Signature& other) const
    {
        return present == other.present && device == other.device && inode == other.inode &&
               size == other.size && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

std::string overridePath;
bool overridden = false;
// Owns the text behind the pointer PathInUse returns when no override is set, so that pointer is
// good only until the path is next worked out.
std::string currentPath;
tPlatSettingsWarnFn warningHandler = nullptr;

// The last store parsed or saved. It counts only while cacheValid is true and both cachePath and
// cacheSignature match the file in use.
Store cache;
Signature cacheSignature;
std::string cachePath;
bool cacheValid = false;
// The temporary names this process has cleared of a file left by a crash of an earlier run.
std::vector<std::string> clearedTemporaries;

// Indexed by the PLATSETTINGS type constants; entry 0 is null because TypeFromWord gives 0 for an
// unknown word.
constexpr const char* TYPE_NAMES[] = {nullptr, "int", "float", "bool", "binary", "string"};


void Warn(const std::string& path, int line, const char* message)
{
    char text[1024];
    std::snprintf(text, sizeof text, "%s(%d): %s\n", path.c_str(), line, message);
    if (warningHandler)
        warningHandler(text);
    else
        std::fputs(text, stderr);
}

// Parse and the public calls look here before adding a key, which keeps names unique in the store.
// The result points into the vector and is void once a key is added or removed.
Key* FindKey(Store& store, std::string_view name)
{
    for (Key& key : store.keys)
        if (platFile_SameNameBlind(key.name, name)) return &key;
    return nullptr;
}

Value* FindValue(Key& key, std::string_view name)
{
    for (Value& value : key.values)
        if (platFile_SameNameBlind(value.name, name)) return &value;
    return nullptr;
}

// Format writes key names between brackets without escapes, so a line break in one would split its
// header; control characters are therefore refused, as are null and empty names. Value names need
// no such test, because WriteQuoted escapes them.
bool ValidKeyName(const char* key)
{
    if (!key || !*key) return false;
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 names
    // would be refused.
    for (const char* c = key; *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) return false;
    return true;
}

// Gives -1 for anything else; callers test for it before combining digits.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void SkipBlanks(std::string_view text, size_t& at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
}

// Reads a quoted text with escapes starting at the opening quote; `at` ends past the closing one.
bool ParseQuoted(std::string_view text, size_t& at, std::string& out)
{
    if (at >= text.size() || text[at] != '"') return false;
    ++at;
    out.clear();
    while (at < text.size())
    {
        char c = text[at++];
        if (c == '"') return true;
        if (c != '\\')
        {
            out += c;
            continue;
        }
        // A backslash at the very end has nothing to escape.
        if (at >= text.size()) return false;
        const char e = text[at++];
        switch (e)
        {
        case '\\':
        case '"':
            out += e;
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x':
        {
            // Exactly two digits are taken, so \x414 gives A followed by 4.
            if (at + 2 > text.size()) return false;
            const int high = HexDigit(text[at]);
            const int low = HexDigit(text[at + 1]);
            if (high < 0 || low < 0) return false;
            out += static_cast<char>(high * 16 + low);
            at += 2;
            break;
        }
        default:
            return false;
        }
    }
    // The text ran out before a closing quote.
    return false;
}

void WriteQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"')
        {
            out += '\\';
            out += c;
        }
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (byte < 0x20 || byte == 0x7F)
        {
            // Room for the backslash, the x, two digits and the final null: byte 1 becomes \x01.
            // Bytes from 0x80 up are not escaped, so UTF-8 text stays readable.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            out += escape;
        }
        else
            out += c;
    }
    out += '"';
}

// Shifting makes the layout independent of the machine's byte order: 640 is 0x280 and gives 80 02
// 00 00.
std::string Word32(uint32_t bits)
{
    const char bytes[4] = {static_cast<char>(bits & 0xFF), static_cast<char>((bits >> 8) & 0xFF),
                           static_cast<char>((bits >> 16) & 0xFF), static_cast<char>((bits >> 24) & 0xFF)};
    return std::string(bytes, 4);
}

// Starts at the last byte, the highest, and works down to the first, so 80 02 00 00 gives 0x280
// again.
uint32_t ToWord32(const std::string& bytes)
{
    uint32_t bits = 0;
    for (int i = 3; i >= 0; --i)
        bits = (bits << 8) | static_cast<unsigned char>(bytes[i]);
    return bits;
}

// from_chars takes no leading plus sign, so one is skipped first. A number outside the signed
// 32-bit range, such as 2147483648, or anything left after the digits is refused, and bytes is
// then untouched.
bool ParseInt(std::string_view text, std::string& bytes)
{
    int32_t value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last) return false;
    bytes = Word32(static_cast<uint32_t>(value));
    return true;
}

// Ten characters beginning with 0x are the float's bits, anything else is decimal: 0x3FA00000 and
// 1.25 give the same four bytes.
bool ParseFloat(std::string_view text, std::string& bytes)
{
    if (text.size() == 10 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        uint32_t bits = 0;
        for (size_t i = 2; i < 10; ++i)
        {
            const int digit = HexDigit(text[i]);
            if (digit < 0) return false;
            bits = bits * 16 + static_cast<uint32_t>(digit);
        }
        bytes = Word32(bits);
        return true;
    }
    float value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // from_chars also accepts words such as inf and nan; they are refused here, which leaves the
    // bit form as the one way to write them.
    if (error != std::errc() || end != last || first == last || !std::isfinite(value)) return false;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bytes = Word32(bits);
    return true;
}

// high holds the first digit of a pair, or -1 between pairs. In "0a ff" the 0 waits, the a
// completes byte 0x0a, the blank passes because nothing waits, and ff follows. Empty text gives an
// empty value, matching what FormatValue writes for one.
bool ParseBinary(std::string_view text, std::string& bytes)
{
    bytes.clear();
    int high = -1;
    for (char c : text)
    {
        if (c == ' ' || c == '\t')
        {
            if (high >= 0) return false; // a byte is two digits side by side
            continue;
        }
        const int digit = HexDigit(c);
        if (digit < 0) return false;
        if (high < 0)
            high = digit;
        else
        {
            bytes += static_cast<char>(high * 16 + digit);
            high = -1;
        }
    }
    // A digit still waiting means the last byte is incomplete.
    return high < 0;
}

// Fills bytes in the layout Value needs for the type. A BOOL may be any 32-bit integer and is not
// reduced to 0 or 1.
bool ParseValue(int type, std::string_view text, std::string& bytes)
{
    switch (type)
    {
    case PLATSETTINGS_INT:
    case PLATSETTINGS_BOOL:
        return ParseInt(text, bytes);
    case PLATSETTINGS_FLOAT:
        return ParseFloat(text, bytes);
    case PLATSETTINGS_BINARY:
        return ParseBinary(text, bytes);
    case PLATSETTINGS_STRING:
    {
        size_t at = 0;
        // Anything after the closing quote makes the value unreadable; Parse has already trimmed
        // trailing blanks.
        return ParseQuoted(text, at, bytes) && at == text.size();
    }
    }
    return false;
}

// Each save puts every value through here, so the text must lead ParseValue back to the same
// bytes.
void FormatValue(std::string& out, const Value& value)
{
    switch (value.type)
    {
    case PLATSETTINGS_INT:
    case PLATSETTINGS_BOOL:
        // Signed, as ParseInt reads it: ff ff ff ff becomes -1.
        out += std::to_string(static_cast<int32_t>(ToWord32(value.bytes)));
        break;
    case PLATSETTINGS_FLOAT:
    {
        const uint32_t bits = ToWord32(value.bytes);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        char text[32];
        if (std::isfinite(f))
        {
            // The shortest text that reads back as the same float.
            const auto result = std::to_chars(text, text + sizeof text, f);
            out.append(text, result.ptr);
        }
        else
        {
            // Keeps the exact bits of a NaN; positive infinity becomes 0x7F800000.
            std::snprintf(text, sizeof text, "0x%08X", bits);
            out += text;
        }
        break;
    }
    case PLATSETTINGS_BINARY:
        for (size_t i = 0; i < value.bytes.size(); ++i)
        {
            char pair[4];
            std::snprintf(pair, sizeof pair, i ? " %02x" : "%02x",
                          static_cast<unsigned char>(value.bytes[i]));
            out += pair;
        }
        break;
    case PLATSETTINGS_STRING:
        WriteQuoted(out, value.bytes);
        break;
    }
}

int TypeFromWord(std::string_view word)
{
    for (int type = PLATSETTINGS_INT; type <= PLATSETTINGS_STRING; ++type)
        if (word == TYPE_NAMES[type]) return type;
    return 0;
}

// A carriage return is cut at the end only, so files with Windows line ends read the same.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Adds what it can read to the store and reports the rest. A bad setting costs only its own line,
// a bad header the settings below it up to the next header.
void Parse(const std::string& path, std::string_view text, Store& store)
{
    Key* key = nullptr;
    int lineNumber = 0;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        // The last line may lack its line break.
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = Trim(text.substr(start, end - start));
        start = end + 1;
        ++lineNumber;
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        // ValidKeyName sees a C string and would stop at a null byte, leaving the rest of the name
        // unchecked.
        if (line.find('\0') != std::string_view::npos)
        {
            Warn(path, lineNumber, "unreadable setting ignored");
            continue;
        }
        if (line[0] == '[')
        {
            // The closing bracket is dropped only when present, so a lone opening one gives an
            // empty name and not a length that wraps below zero.
            const std::string name(line.substr(1, line.size() - 1 - (line.back() == ']' ? 1 : 0)));
            if (line.back() != ']' || !ValidKeyName(name.c_str()))
            {
                Warn(path, lineNumber, "unreadable key name; its settings are ignored");
                // Otherwise the settings that follow would land in the previous key.
                key = nullptr;
                continue;
            }
            // A section that appears twice is continued, not replaced.
            key = FindKey(store, name);
            if (!key)
            {
                store.keys.push_back(Key{name, {}});
                // Taken after push_back, which may move the keys in memory.
                key = &store.keys.back();
            }
            continue;
        }
        // The type word ends at a blank or a quote, so int"Width"=640 is read as well.
        size_t at = 0;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '"')
            ++at;
        const int type = TypeFromWord(line.substr(0, at));
        if (!type)
        {
            Warn(path, lineNumber, "setting of unknown type ignored");
            continue;
        }
        Value value{{}, type, {}};
        SkipBlanks(line, at);
        bool ok = ParseQuoted(line, at, value.name);
        SkipBlanks(line, at);
        ok = ok && at < line.size() && line[at] == '=';
        if (ok)
        {
            ++at;
            SkipBlanks(line, at);
            ok = ParseValue(type, line.substr(at), value.bytes);
        }
        if (!ok)
        {
            Warn(path, lineNumber, "unreadable setting ignored");
            continue;
        }
        if (!key)
        {
            Warn(path, lineNumber, "setting outside a key ignored");
            continue;
        }
        if (Value* old = FindValue(*key, value.name))
        {
            Warn(path, lineNumber, "repeated setting replaces the earlier one");
            *old = std::move(value);
        }
        else
            key->values.push_back(std::move(value));
    }
}

// Builds the text from the store alone, so comments added to the file by hand are not carried
// over.
std::string Format(const Store& store)
{
    std::string out =
        "# Settings of Oriel Zenith. The game rewrites this file whenever a setting changes.\n"
        "# One value a line: type \"name\" = value; types int, float, bool, binary (hex bytes)\n"
        "# and string (quoted, with C escapes).\n";
    for (const Key& key : store.keys)
    {
        out += "\n[";
        out += key.name;
        out += "]\n";
        for (const Value& value : key.values)
        {
            out += TYPE_NAMES[value.type];
            out += ' ';
            WriteQuoted(out, value.name);
            out += " = ";
            FormatValue(out, value);
            out += '\n';
        }
    }
    return out;
}

// The environment is read anew on each call unless a file was set; Load notices a changed path
// through cachePath. Null means there is nowhere to keep the file, and Load and Save then fail.
const char* PathInUse()
{
    if (overridden) return overridePath.c_str();
    const char* named = std::getenv("OZ_SETTINGS_FILE");
    const char* config = platFile_FolderFromEnv("XDG_CONFIG_HOME");
    const char* home = platFile_FolderFromEnv("HOME");
    if (named && *named)
        currentPath = named;
    else if (config)
        currentPath = std::string(config) + "/orielzenith/settings";
    else if (home)
        currentPath = std::string(home) + "/.config/orielzenith/settings";
    else
        return nullptr;
    return currentPath.c_str();
}

// The one temporary name of a settings file: a write that a crash cut short leaves at most this one
// file, and the first use of the name in a run removes it.
std::string TemporaryOf(const std::string& path)
{
    std::string temporary = path + ".tmp";
    // Removed once per name and run: later on, a file of this name may be one that another copy of
    // the game is writing.
    if (std::find(clearedTemporaries.begin(), clearedTemporaries.end(), temporary) == clearedTemporaries.end())
    {
        unlink(temporary.c_str());
        clearedTemporaries.push_back(temporary);
    }
    return temporary;
}

bool ReadAll(int fd, std::string& text, size_t size)
{
    text.resize(size);
    size_t got = 0;
    while (got < size)
    {
        const ssize_t n = read(fd, text.data() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    // The file may have shrunk since its size was taken; cutting the text keeps padding null bytes
    // from the parser.
    text.resize(got);
    return true;
}

// Gives the store as the file holds it now. False when the file exists but cannot be read, so that
// nothing is written over it.
bool Load(Store*& store)
{
    const char* path = PathInUse();
    if (!path) return false;
    // Called for its side effect, so a leftover goes even in a run that saves nothing.
    TemporaryOf(path);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    Signature signature;
    if (fd < 0)
    {
        // A missing file is an empty store, not a failure. Any other error, such as a denied
        // permission, must stop here, or a later save would replace settings that were never read.
        if (errno != ENOENT && errno != ENOTDIR) return false;
    }
    else
    {
        struct stat st;
        // Asked of the open descriptor, so the signature belongs to the very file read below even
        // if another is renamed over the path meanwhile.
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        {
            close(fd);
            return false;
        }
        signature = Signature{true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    }
    if (cacheValid && cachePath == path && cacheSignature == signature)
    {
        if (fd >= 0) close(fd);
        store = &cache;
        return true;
    }
    cache = Store{};
    cachePath = path;
    cacheSignature = signature;
    cacheValid = true;
    if (fd >= 0)
    {
        if (static_cast<size_t>(signature.size) > PLATSETTINGS_MAX_FILE)
            Warn(path, 0, "settings file too large; all of it ignored");
        else
        {
            std::string text;
            ReadAll(fd, text, static_cast<size_t>(signature.size));
            Parse(path, text, cache);
        }
        close(fd);
    }
    store = &cache;
    return true;
}

// write may take only part of the text, so the loop goes on from where it stopped.
bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Whether the last change could not be written: a run of failures (a full disk at shutdown, when
// every screen writes its values) is told once, not once a value.
bool writeFailing = false;

bool SaveFile(const Store& store, const char* named);

// Replaces the file with the store's text; the cache follows only when the new file is in place.
// A change that cannot be written is told through the warning handler, with the system's reason:
// the file keeps its earlier values, and the player would otherwise find them back at the next start
// without a word.
bool Save(const Store& store)
{
    const char* named = PathInUse();
    if (!named) return false;
    // Cleared so that a failure which sets no error is told as unknown, not with a reason left
    // over from an earlier call.
    errno = 0;
    if (SaveFile(store, named))
    {
        writeFailing = false;
        return true;
    }
    // Kept at once, since building the message or running the handler may change errno.
    const int error = errno;
    if (!writeFailing)
    {
        const std::string message =
            std::string("the settings cannot be written (") + (error ? std::strerror(error) : "unknown error") +
            "); the file keeps its earlier values";
        Warn(named, 0, message.c_str());
    }
    writeFailing = true;
    return false;
}

// named is the path as configured, path the real file once a link is resolved. The temporary file
// and the rename use path; the cache uses named. On failure errno is left for Save to report.
bool SaveFile(const Store& store, const char* named)
{
    std::string path = named;
    mode_t mode = 0644;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0)
    {
        if (S_ISLNK(st.st_mode))
        {
            // A settings file kept elsewhere and linked here stays a link: its target is replaced.
            char* target = realpath(path.c_str(), nullptr);
            if (!target) return false;
            path = target;
            std::free(target);
            if (stat(path.c_str(), &st) != 0) return false;
        }
        // The rename puts a new file in place, so the old one's permissions have to be carried
        // over by hand.
        mode = st.st_mode & 07777;
    }
    const size_t slash = path.rfind('/');
    // Gives "." for settings, "/" for /settings and "/a" for /a/settings.
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    platFile_MakeHostFolders(folder.c_str(), 0700); // when it fails, so does the temporary file below

    // The new text reaches the disk under a name of its own before the rename puts it in the file's
    // place: after a crash the file is the old one or the new one, never a part of either. Whether
    // the rename itself survived the crash matters less than a second sync on every write.
    // A name taken since the start (another copy of the game writing at this moment) is not shared.
    const std::string temporary = TemporaryOf(path);
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    const std::string text = Format(store);
    // The file is made for its owner alone and gets its final mode once written; fchmod, unlike
    // open, is not narrowed by the umask. fsync must come before the rename, or a crash could
    // leave the new name on text that never reached the disk.
    bool ok = WriteAll(fd, text) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    // close stands first so that the descriptor is released even after a failed write.
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temporary.c_str(), path.c_str()) != 0)
    {
        // unlink may change errno, which Save still has to report.
        const int error = errno;
        unlink(temporary.c_str());
        errno = error;
        return false;
    }
    if (&store != &cache) cache = store;
    // The name as given, not the link's target, because Load compares it with PathInUse.
    cachePath = named;
    cacheValid = false;
    // Follows a link as open does in Load, so the next Load finds the same signature and need not
    // parse what was just written. If it fails, the cache stays invalid and the next Load reads
    // the file.
    if (stat(named, &st) == 0)
    {
        cacheSignature = Signature{true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
        cacheValid = true;
    }
    return true;
}
} // namespace

// Dropping the cache makes the next call read the file afresh, even when the same path is set
// again.
void platSettings_SetFile(const char* path)
{
    overridden = path != nullptr;
    overridePath = path ? path : "";
    cacheValid = false;
}

// The text belongs to this module and may change with a later call; copy it to keep it.
const char* platSettings_File()
{
    return PathInUse();
}

// The handler runs inside Load and Save. During Load the cache is still being filled, so a handler
// must not use the settings itself.
void platSettings_SetWarningHandler(tPlatSettingsWarnFn handler)
{
    warningHandler = handler;
}

int platSettings_CreateKey(const char* key)
{
    Store* store = nullptr;
    if (!ValidKeyName(key) || !Load(store)) return 0;
    // A key already there is left as it is, with no write.
    if (FindKey(*store, key)) return 1;
    Store changed = *store;
    changed.keys.push_back(Key{key, {}});
    return Save(changed) ? 1 : 0;
}

int platSettings_KeyExists(const char* key)
{
    Store* store = nullptr;
    return ValidKeyName(key) && Load(store) && FindKey(*store, key) ? 1 : 0;
}

int platSettings_DeleteKey(const char* key)
{
    Store* store = nullptr;
    if (!ValidKeyName(key) || !Load(store)) return 0;
    // A missing key counts as success and the file is not touched.
    if (!FindKey(*store, key)) return 1;
    Store changed = *store;
    std::erase_if(changed.keys, [key](const Key& k) { return platFile_SameNameBlind(k.name, key); });
    return Save(changed) ? 1 : 0;
}

// Type and length are filled in before the room is tested, so a caller told PLATSETTINGS_TOO_LONG
// can provide *length bytes and ask again.
int platSettings_Read(const char* key, const char* name, int* type, void* data, size_t* length)
{
    Store* store = nullptr;
    // Taken before *length is cleared. With a null length the room is 0, and only an empty value
    // can be copied.
    size_t room = length ? *length : 0;
    if (length) *length = 0;
    if (!name || !ValidKeyName(key) || !Load(store)) return 0;
    Key* found = FindKey(*store, key);
    const Value* value = found ? FindValue(*found, name) : nullptr;
    if (!value) return 0;
    if (type) *type = value->type;
    if (length) *length = value->bytes.size();
    if (!data) return 1;
    if (value->bytes.size() > room) return PLATSETTINGS_TOO_LONG;
    // No terminator is added: a string comes back as exactly the bytes stored.
    std::memcpy(data, value->bytes.data(), value->bytes.size());
    return 1;
}

int platSettings_Write(const char* key, const char* name, int type, const void* data, size_t length)
{
    if (!name || type < PLATSETTINGS_INT || type > PLATSETTINGS_STRING || (length && !data)) return 0;
    // Keeps the four-byte rule that ToWord32 depends on.
    if ((type == PLATSETTINGS_INT || type == PLATSETTINGS_FLOAT || type == PLATSETTINGS_BOOL) && length != 4)
        return 0;
    Store* store = nullptr;
    if (!ValidKeyName(key) || !Load(store) || !FindKey(*store, key)) return 0;
    Store changed = *store;
    // Looked up again because the key found above lies in the cache, and the change must go into
    // the copy.
    Key* target = FindKey(changed, key);
    std::string bytes = length ? std::string(static_cast<const char*>(data), length) : std::string();
    if (Value* old = FindValue(*target, name))
    {
        // The type may change along with the bytes, so an int can become a string under the same
        // name.
        old->type = type;
        old->bytes = std::move(bytes);
    }
    else
        target->values.push_back(Value{name, type, std::move(bytes)});
    return Save(changed) ? 1 : 0;
}
