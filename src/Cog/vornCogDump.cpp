/*
 * Turns a compiled script, or a single value, into readable text. vornCogDump_Script goes through
 * the script from front to back, formats one line at a time into a buffer on its own stack and
 * hands it to the emit callback before it reuses that buffer, so a callback that wants to keep a
 * line has to copy it. Symbol lines join the value text with the reference that points at the
 * symbol, and code lines come from the VM's disassembler. No state is kept between calls.
 */
#include "vornCogDump.h"

#include "vornCog.h"
#include "vornCogParse.h"
#include "vornCogVM.h"

#include <bit>
#include <cstdio>
#include <iterator>

namespace
{
// Indexed by reference kind, so the order has to follow the numbering of the kinds.
constexpr const char* kindNames[] = {"none",     "int",   "flex", "thing",    "template", "sector", "surface",
                                     "keyframe", "sound", "cog",  "material", "vector",   "model",  "ai"};

// A line is cut to this length; string literals are the only long texts and the cut keeps a listing
// readable.
constexpr size_t LINE_SIZE = 512;

// The first named symbol whose label equals the handler's wins; without one the message number is
// looked up. A message that has no name either gives "?", so the result is never null.
const char* HandlerName(const vornCogScript* script, const vornCogHandlerEntry& handler)
{
    if (script->symbols)
        for (uint32_t i = 0; i < script->symbols->count; ++i)
            if (script->symbols->entries[i].label == handler.label && script->symbols->entries[i].name)
                return script->symbols->entries[i].name;
    const char* name = vornCog_GetMessageName(handler.message);
    return name ? name : "?";
}

// The first reference to the symbol index, or null. The loop stops at VORNCOG_MAX_REFERENCES even
// when the stored count is larger.
const vornCogReference* ReferenceOf(const vornCogScript* script, uint32_t symbol)
{
    for (uint32_t i = 0; i < script->referenceCount && i < VORNCOG_MAX_REFERENCES; ++i)
        if (script->references[i].symbol == static_cast<int32_t>(symbol)) return &script->references[i];
    return nullptr;
}
} // namespace

const char* vornCogDump_KindName(int kind)
{
    // The range follows the table's own size: with 14 words, 0 to 13 give a word, while -1 and 14
    // give "?".
    return kind >= 0 && kind < static_cast<int>(std::size(kindNames)) ? kindNames[kind] : "?";
}

void vornCogDump_Value(const vornCogValue* value, const vornCogSymbolTable* symbols, char* text, size_t size)
{
    if (!text || size == 0) return;
    if (!value)
    {
        std::snprintf(text, size, "-");
        return;
    }
    char x[32], y[32], z[32];
    switch (value->type)
    {
    case VORNCOG_TYPE_VERB:
        std::snprintf(text, size, "verb #%u", value->data0);
        break;
    case VORNCOG_TYPE_SYMBOL:
        std::snprintf(text, size, "symbol %d", static_cast<int32_t>(value->data0));
        break;
    // The bits of data0 are reinterpreted, not converted: 0x40200000 reads as 2.5.
    case VORNCOG_TYPE_FLEX:
        vornCogVM_FormatFlex(std::bit_cast<float>(value->data0), x, sizeof x);
        std::snprintf(text, size, "flex %s", x);
        break;
    case VORNCOG_TYPE_INT:
        std::snprintf(text, size, "int %d", static_cast<int32_t>(value->data0));
        break;
    case VORNCOG_TYPE_STRING:
    {
        const char* string = vornCogParse_GetStringText(symbols, value);
        char escaped[LINE_SIZE / 2];
        vornCogVM_EscapeText(string, escaped, sizeof escaped);
        // A string that cannot be resolved is listed by its raw number.
        if (string)
            std::snprintf(text, size, "string \"%s\"", escaped);
        else
            std::snprintf(text, size, "string #%d", static_cast<int32_t>(value->data0));
        break;
    }
    case VORNCOG_TYPE_VECTOR:
        vornCogVM_FormatFlex(std::bit_cast<float>(value->data0), x, sizeof x);
        vornCogVM_FormatFlex(std::bit_cast<float>(value->data1), y, sizeof y);
        vornCogVM_FormatFlex(std::bit_cast<float>(value->data2), z, sizeof z);
        std::snprintf(text, size, "vector (%s %s %s)", x, y, z);
        break;
    default:
        std::snprintf(text, size, "type %d", value->type);
        break;
    }
}

void vornCogDump_Script(const vornCogScript* script, vornCogDumpLineFn emit, void* context)
{
    if (!script || !emit) return;
    char line[LINE_SIZE];
    std::snprintf(line, sizeof line, "script %s", script->name);
    emit(context, line);
    std::snprintf(line, sizeof line, "flags 0x%x", script->flags);
    emit(context, line);

    const vornCogSymbolTable* symbols = script->symbols;
    const uint32_t count = symbols ? symbols->count : 0;
    std::snprintf(line, sizeof line, "symbols %u", count);
    emit(context, line);
    for (uint32_t i = 0; i < count; ++i)
    {
        const vornCogSymbol& symbol = symbols->entries[i];
        char value[LINE_SIZE / 2];
        vornCogDump_Value(&symbol.value, symbols, value, sizeof value);
        // snprintf returns the length it wanted, so after a cut used can exceed the buffer. Each
        // append below first checks that used is still inside the line; otherwise the remaining
        // size would wrap around to a huge number.
        int used = std::snprintf(line, sizeof line, "  %3d %-20s %s", symbol.id,
                                 symbol.name ? symbol.name : "-", value);
        const vornCogReference* reference = ReferenceOf(script, i);
        if (reference && used > 0 && static_cast<size_t>(used) < sizeof line)
        {
            used += std::snprintf(line + used, sizeof line - used, "  [%s%s linkid=%d mask=0x%x",
                                  vornCogDump_KindName(reference->kind),
                                  (reference->flags & VORNCOG_REF_LOCAL) ? " local" : "", reference->linkId,
                                  reference->mask);
            if (static_cast<size_t>(used) < sizeof line && reference->defaultText[0])
                used += std::snprintf(line + used, sizeof line - used, " default=%s", reference->defaultText);
            if (static_cast<size_t>(used) < sizeof line) std::snprintf(line + used, sizeof line - used, "]");
        }
        emit(context, line);
    }

    std::snprintf(line, sizeof line, "code %u", script->codeLength);
    emit(context, line);
    for (uint32_t pc = 0; script->code && pc < script->codeLength;)
    {
        // The prefix takes at most 14 characters, two spaces, ten digits and two spaces, so an
        // instruction of this size still fits the line.
        char instruction[LINE_SIZE - 16];
        // Moves pc by whole instructions; the loop ends only if the returned offset lies beyond
        // pc.
        const uint32_t next = vornCogVM_Disassemble(script->code, script->codeLength, pc, symbols,
                                                    instruction, sizeof instruction);
        std::snprintf(line, sizeof line, "  %5u  %s", pc, instruction);
        emit(context, line);
        pc = next;
    }

    // A count past the limit lists no handlers at all, where ReferenceOf cuts its count to the
    // limit.
    const uint32_t handlers = script->handlerCount <= VORNCOG_MAX_HANDLERS ? script->handlerCount : 0;
    std::snprintf(line, sizeof line, "handlers %u", handlers);
    emit(context, line);
    for (uint32_t i = 0; i < handlers; ++i)
    {
        const vornCogHandlerEntry& handler = script->handlers[i];
        std::snprintf(line, sizeof line, "  %-20s message %d offset %d", HandlerName(script, handler),
                      handler.message, handler.codeOffset);
        emit(context, line);
    }
}
