/*
 * Walks a table's slot list beside the raw bytes of its live struct and collects the names of the
 * null function slots. Nested tables are handled by recursion, and names are appended to whatever
 * the output already holds.
 */
#include "stdHooks.h"

#include <cstdint>
#include <cstring>

namespace
{
bool IsNull(const unsigned char* bytes)
{
    // A null function pointer is all zero bits on every machine the program runs on.
    unsigned char zero[sizeof(void (*)())] = {};
    return std::memcmp(bytes, zero, sizeof zero) == 0;
}

void List(const stdHookTable& table, const unsigned char* live, const std::string& prefix,
          std::vector<std::string>* out)
{
    for (size_t i = 0; i < table.count; ++i)
    {
        const stdHookSlot& slot = table.slots[i];
        const std::string name = prefix + slot.name;
        const unsigned char* at = live + slot.offset;
        // Nested offsets count from the nested struct, so its address becomes the new base and its
        // name joins the prefix.
        if (slot.kind == eHookSlot::NESTED)
            List(*slot.nested, at, name + ".", out);
        else if (slot.kind == eHookSlot::FUNCTION)
        {
            // With 8-byte pointers a 32-byte slot holds 4 elements, reported as name[0] to
            // name[3].
            const size_t count = slot.size / sizeof(void (*)());
            for (size_t k = 0; k < count; ++k)
                if (IsNull(at + k * sizeof(void (*)())))
                    out->push_back(count == 1 ? name : name + "[" + std::to_string(k) + "]");
        }
    }
}
} // namespace

void stdHooks_ListEmpty(const stdHookTable& table, const void* live, std::vector<std::string>* out)
{
    if (!live || !out) return;
    List(table, static_cast<const unsigned char*>(live), std::string(table.name) + ".", out);
}
