/*
 * Walks a description file line by line, strips comments and passes the words to the caller's
 * handler, which can stop the reading by returning 0.
 */
#include "toolDescription.h"

#include <cstdio>
#include <fstream>

int ozTool_ReadDescription(
    const char* path, const std::function<int(int line, std::string word, std::istringstream& words)>& each)
{
    std::ifstream in(path);
    if (!in)
    {
        std::fprintf(stderr, "oztool: cannot open '%s'\n", path);
        return 0;
    }
    std::string text;
    for (int line = 1; std::getline(in, text); ++line)
    {
        std::istringstream words(text.substr(0, text.find('#')));
        std::string word;
        // Blank and comment-only lines are skipped but still counted, so reported numbers match
        // the file.
        if (!(words >> word)) continue;
        if (!each(line, word, words)) return 0;
    }
    return 1;
}

int ozTool_DescError(const char* path, int line, const std::string& what)
{
    std::fprintf(stderr, "oztool: %s(%d): %s\n", path, line, what.c_str());
    return 0;
}
