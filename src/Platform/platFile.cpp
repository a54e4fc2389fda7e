#include "platFile.h"

#include <string>

FILE* platFile_Open(const char* name, const char* mode)
{
    if (!name || !mode)
        return nullptr;
    std::string path(name);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return std::fopen(path.c_str(), mode);
}
