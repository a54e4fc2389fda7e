#pragma once
// The tables of functions through which a layer reaches the modules above it. Every table names its
// slots once, beside its struct, in a slot list that a static_assert holds to the struct: a slot added
// to the struct and not to the list stops the build. With the list the program can name every slot
// still empty, and a test compares those with the modules that have not landed yet: a connection
// forgotten cannot stay silent.
//
// A slot is one function pointer, an array of them (each element its own slot), a nested table (its
// own list), or a plain value kept in the table beside the functions (never reported).

#include <cstddef>
#include <string>
#include <vector>

struct stdHookTable;

// Puts fn into a hook slot of a copy of the hooks (on), or empties the slot (off) only while it still
// holds fn, so that a module that stops never takes away what another installed after it. Thing hooks
// and the other tables a module serves itself are set and cleared this one way.
template <typename Slot, typename Fn> void stdHooks_Swap(Slot& slot, Fn fn, bool on)
{
    if (on)
        slot = fn;
    else if (slot == fn)
        slot = nullptr;
}

enum class eHookSlot
{
    FUNCTION,
    NESTED,
    VALUE,
};

struct stdHookSlot
{
    const char* name;
    size_t offset;
    size_t size;
    eHookSlot kind;
    const stdHookTable* nested; // the list of a nested table
};

struct stdHookTable
{
    const char* name;
    const stdHookSlot* slots;
    size_t count;
    size_t size; // sizeof the struct
};

#define STD_HOOK(Type, member) stdHookSlot{#member, offsetof(Type, member), sizeof(Type::member), eHookSlot::FUNCTION, nullptr}
#define STD_HOOK_NESTED(Type, member, table)                                                            \
    stdHookSlot{#member, offsetof(Type, member), sizeof(Type::member), eHookSlot::NESTED, &table}
#define STD_HOOK_VALUE(Type, member) stdHookSlot{#member, offsetof(Type, member), sizeof(Type::member), eHookSlot::VALUE, nullptr}
#define STD_HOOK_TABLE(name, Type, slots) stdHookTable{name, slots, sizeof slots / sizeof slots[0], sizeof(Type)}

// The slots of the list follow each other in the struct with nothing between them but padding, and
// the last ends the struct: no member was left out of the list.
constexpr bool stdHooks_Covers(const stdHookTable& table)
{
    size_t end = 0;
    for (size_t i = 0; i < table.count; ++i)
    {
        const stdHookSlot& slot = table.slots[i];
        if (slot.offset < end || slot.offset - end >= sizeof(void*)) return false;
        if (slot.kind == eHookSlot::FUNCTION && slot.size % sizeof(void (*)()) != 0) return false;
        if (slot.kind == eHookSlot::NESTED && slot.nested->size != slot.size) return false;
        end = slot.offset + slot.size;
    }
    return end <= table.size && table.size - end < sizeof(void*);
}

// Appends "table.slot" (with "[i]" for an element of an array) for every function slot of a live table
// that is null; a nested table's slots read "table.nested.slot".
void stdHooks_ListEmpty(const stdHookTable& table, const void* live, std::vector<std::string>* out);

// A table with the getter of its live copy: {&vornRender_hookTable, stdHooks_Live<vornRender_GetHooks>}.
struct stdHookLive
{
    const stdHookTable* table;
    const void* (*live)();
};
template <auto Get> const void* stdHooks_Live()
{
    return Get();
}
// The empty slots of every table of a layer.
template <size_t N> void stdHooks_ListEmpty(const stdHookLive (&tables)[N], std::vector<std::string>* out)
{
    for (const stdHookLive& t : tables)
        stdHooks_ListEmpty(*t.table, t.live(), out);
}
