#pragma once
// For the targets whose files a world's section lists (particle clouds, anim classes, sound classes):
// runs a section reader over a section text, as the world file reader would, so the loading world gets
// its arrays the way a level gives them. The count line is followed by a comment long enough for the
// count to fit in what is left of the file.
#include "fuzzSupport.h"

#include "stdConffile.h"
#include "vornWorld.h"

#include <string>

inline int Fuzz_ReadSection(vornWorld* world, int (*reader)(vornWorld*, int), const std::string& countLine,
                            const std::string& lines)
{
    const std::string text = countLine + "\n#" + std::string(200, '-') + "\n" + lines + "end\n";
    Fuzz_WriteFile("section.txt", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (!stdConffile_Open("section.txt")) return 0;
    const int result = reader(world, 0);
    stdConffile_Close();
    return result;
}
