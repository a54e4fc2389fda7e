/*
 * Writes a world as text, section by section, through the engine's single open text file. A caller
 * opens the file, calls the section writers in the order it wants and closes it; each of them
 * passes its lines through one function that records failure in the file's ok flag. The section
 * writers return nothing, so the result of the whole run is known from that flag, which the close
 * reports. Entries are numbered by their place in the caller's vectors, and the indices in
 * surfaces and sectors refer to those places.
 */
#include "toolWorldFile.h"

#include "vornWorld.h"

#include "stdConffile.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace
{
std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* format, ...)
{
    // At most 1023 characters come back and the rest is cut, which is why the corner and number
    // lists are appended piece by piece rather than formatted in one call.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string Numbers(const double* values, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? " " : "") + ozTool_WorldNumber(values[i]);
    return text;
}
} // namespace

std::string ozTool_WorldNumber(double value)
{
    // Anything that would round to zero becomes a plain zero, so -0.0000003 is written as "0" and
    // not as "-0".
    if (std::fabs(value) < 5e-7) value = 0;
    std::string text = Fmt("%.6f", value);
    // The point stops the trimming, so zeros of the whole part survive: "100.000000" becomes
    // "100." and then "100", while "2.500000" becomes "2.5".
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
}

bool ozTool_WorldFileOpen(tOzToolWorldFile* file, const char* path)
{
    file->path = path;
    file->ok = stdConffile_OpenWrite(path) != 0;
    if (!file->ok) std::fprintf(stderr, "oztool: cannot write '%s'\n", path);
    return file->ok;
}

bool ozTool_WorldFileClose(tOzToolWorldFile* file)
{
    // The writer is closed even after a lost line, so the engine's text file does not stay open
    // after a failure.
    stdConffile_CloseWrite();
    if (!file->ok) std::fprintf(stderr, "oztool: writing '%s' failed\n", file->path.c_str());
    return file->ok;
}

void ozTool_WorldLine(tOzToolWorldFile* file, const std::string& text)
{
    // Once one line fails, ok stays false and later lines are not attempted, so callers may go on
    // writing without checking each call.
    file->ok = file->ok && stdConffile_WriteString((text + "\n").c_str());
}

void ozTool_WorldHeader(tOzToolWorldFile* file, const tOzToolWorldHeader& header)
{
    auto line = [&](const std::string& text) { ozTool_WorldLine(file, text); };
    line("section: copyright");
    for (const char* notice : vornWorld_copyrightNotice)
        line(notice);
    line("");
    line("section: header");
    line("version 1");
    line("world gravity " + ozTool_WorldNumber(header.gravity));
    line("ceiling sky z " + ozTool_WorldNumber(header.skyZ));
    line("horizon distance " + ozTool_WorldNumber(header.horizonDistance));
    line("horizon pixels per rev " + ozTool_WorldNumber(header.pixelsPerRev));
    line("horizon sky offset 0 0");
    line("ceiling sky offset 0 0");
    line("mipmap distances " + ozTool_WorldNumber(header.mipDistances[0]) + " " +
         ozTool_WorldNumber(header.mipDistances[1]) + " " + ozTool_WorldNumber(header.mipDistances[2]) + " " +
         ozTool_WorldNumber(header.mipDistances[3]));
    // These distances, like the sky offsets above, are the same for each world; the header struct
    // has no field for them.
    line("lod distances 0.3 0.6 0.9 1.2");
    line("perspective distance 2");
    line("gouraud distance 4");
}

void ozTool_WorldList(tOzToolWorldFile* file, const char* section, const char* kind, int capacity,
                      const std::vector<std::string>& entries, bool numbered)
{
    ozTool_WorldLine(file, "");
    ozTool_WorldLine(file, std::string("section: ") + section);
    // The capacity comes from the caller and is not compared with the number of entries, so it can
    // leave room for more than are listed.
    ozTool_WorldLine(file, Fmt("world %s %d", kind, capacity));
    for (size_t i = 0; i < entries.size(); ++i)
        ozTool_WorldLine(file,
                         numbered ? Fmt("%d: %s", static_cast<int>(i), entries[i].c_str()) : entries[i]);
    ozTool_WorldLine(file, "end");
}

void ozTool_WorldGeometry(tOzToolWorldFile* file, const tOzToolWorldGeometry& geometry)
{
    auto line = [&](const std::string& text) { ozTool_WorldLine(file, text); };
    line("");
    line("section: georesource");
    // Each list in this section gives its count first and then exactly that many lines, numbered
    // from 0.
    line(Fmt("world colormaps %d", static_cast<int>(geometry.colormaps.size())));
    for (size_t i = 0; i < geometry.colormaps.size(); ++i)
        line(Fmt("%d: %s", static_cast<int>(i), geometry.colormaps[i].c_str()));
    line("");
    line(Fmt("world vertices %d", static_cast<int>(geometry.vertices.size())));
    for (size_t i = 0; i < geometry.vertices.size(); ++i)
        line(Fmt("%d: ", static_cast<int>(i)) + Numbers(geometry.vertices[i].data(), 3));
    line("");
    line(Fmt("world texture vertices %d", static_cast<int>(geometry.texVertices.size())));
    for (size_t i = 0; i < geometry.texVertices.size(); ++i)
        line(Fmt("%d: ", static_cast<int>(i)) + Numbers(geometry.texVertices[i].data(), 2));
    line("");
    line(Fmt("world adjoins %d", static_cast<int>(geometry.adjoins.size())));
    for (size_t i = 0; i < geometry.adjoins.size(); ++i)
        line(
            Fmt("%d: 0x%x %d 0", static_cast<int>(i), geometry.adjoins[i].flags, geometry.adjoins[i].mirror));
    line("");
    line(Fmt("world surfaces %d", static_cast<int>(geometry.surfaces.size())));
    for (size_t i = 0; i < geometry.surfaces.size(); ++i)
    {
        const tOzToolWorldSurface& s = geometry.surfaces[i];
        const int corners = static_cast<int>(s.vertex.size());
        // The order is index, material, flags, face flags, geometry, the constants 3 and 1,
        // adjoin, extra light and corner count, then the corners as vertex,texture pairs and one
        // light per corner. A triangle may read "0: 2 0x4 0x0 4 3 1 -1 0 3 5,1 6,2 7,3 0.5 0.5
        // 0.5". The vertex list sets the corner count, so tex and light must hold at least as many
        // values.
        std::string text =
            Fmt("%d: %d 0x%x 0x%x %d 3 1 %d %s %d", static_cast<int>(i), s.material, s.flags, s.faceFlags,
                s.geometry, s.adjoin, ozTool_WorldNumber(s.extra).c_str(), corners);
        for (int k = 0; k < corners; ++k)
            text += Fmt(" %d,%d", s.vertex[k], s.tex[k]);
        line(text + " " + Numbers(s.light.data(), corners));
    }
    // The normals form a second run after all the surfaces, matched to them by index alone, with
    // no count line of their own.
    for (size_t i = 0; i < geometry.surfaces.size(); ++i)
        line(Fmt("%d: ", static_cast<int>(i)) + Numbers(geometry.surfaces[i].normal.data(), 3));
}

void ozTool_WorldSectors(tOzToolWorldFile* file, const std::vector<tOzToolWorldSector>& sectors)
{
    auto line = [&](const std::string& text) { ozTool_WorldLine(file, text); };
    line("");
    line("section: sectors");
    line(Fmt("world sectors %d", static_cast<int>(sectors.size())));
    for (size_t i = 0; i < sectors.size(); ++i)
    {
        const tOzToolWorldSector& s = sectors[i];
        line("");
        line(Fmt("sector %d", static_cast<int>(i)));
        line(Fmt("flags 0x%x", s.flags));
        line("ambient light " + ozTool_WorldNumber(s.ambient));
        line("extra light " + ozTool_WorldNumber(s.extra));
        line(Fmt("colormap %d", s.colormap));
        if (s.tinted) line("tint " + Numbers(s.tint.data(), 3));
        line("boundbox " + Numbers(s.lo.data(), 3) + " " + Numbers(s.hi.data(), 3));
        // Repeats the bounding box's numbers; a sector that is not boxed gets no such line at all.
        if (s.boxed) line("collidebox " + Numbers(s.lo.data(), 3) + " " + Numbers(s.hi.data(), 3));
        if (!s.sound.empty()) line("sound " + s.sound + " " + ozTool_WorldNumber(s.soundVolume));
        line("center " + Numbers(s.center.data(), 3));
        line("radius " + ozTool_WorldNumber(s.radius));
        line(Fmt("vertices %d", static_cast<int>(s.vertices.size())));
        // The first number is the place within the sector, the second the index in the world's
        // vertex list.
        for (size_t k = 0; k < s.vertices.size(); ++k)
            line(Fmt("%d: %d", static_cast<int>(k), s.vertices[k]));
        // A sector names its surfaces as a first index and a count, so they must stand next to
        // each other in the geometry's surface list.
        line(Fmt("surfaces %d %d", s.firstSurface, s.surfaceCount));
    }
}

void ozTool_WorldThings(tOzToolWorldFile* file, int capacity, const std::vector<tOzToolWorldThing>& things)
{
    std::vector<std::string> entries;
    for (const tOzToolWorldThing& t : things)
    {
        // The template comes before the thing's own name, then position, angles and sector; the
        // parameters follow, each after one space. An empty template or name would shift the words
        // after it.
        std::string text = t.templ + " " + t.name + " " + Numbers(t.at.data(), 3) + " " +
                           Numbers(t.pyr.data(), 3) + Fmt(" %d", t.sector);
        for (const std::string& p : t.params)
            text += " " + p;
        entries.push_back(text);
    }
    // Uses the default numbering, so the first thing's line starts with "0: ".
    ozTool_WorldList(file, "things", "things", capacity, entries);
}
