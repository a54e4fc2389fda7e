// The colormap reader: every table a loaded colormap's flags promise is read whole.
#include "fuzzSupport.h"

#include "tsColormap.h"
#include "tsRender.h"

namespace
{
// Loads the input as a colormap and sums the bytes of its palette and tables, so a table shorter
// than its fixed size is read past its end. The total goes into this volatile, which keeps the
// compiler from dropping the reads.
volatile uint32_t sum;

void Read(const void* table, size_t bytes)
{
    uint32_t s = 0;
    // A null table ends the loop at once, so callers pass absent tables unchecked.
    for (size_t i = 0; table && i < bytes; ++i)
        s += static_cast<const uint8_t*>(table)[i];
    sum = sum + s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (tsRender_Startup(Fuzz_Host()), true);
    (void)started;
    const std::string path = Fuzz_WriteFile("input.cmp", data, size);
    const int before = Fuzz_LiveBlocks();
    if (tsColormap* colormap = tsColormap_Load(path.c_str()))
    {
        Read(colormap->palette, sizeof colormap->palette);
        Read(colormap->lightTable, TSCOLORMAP_LIGHT_TABLE_BYTES);
        Read(colormap->translucencyTable, TSCOLORMAP_TRANSLUCENCY_BYTES);
        Read(colormap->lightTable16, TSCOLORMAP_LIGHT_TABLE_BYTES * sizeof(uint16_t));
        Read(colormap->inverseTable, TSCOLORMAP_INVERSE_BYTES);
        tsColormap_Free(colormap);
    }
    Fuzz_CheckBalance(before, "tsColormap");
    return 0;
}
