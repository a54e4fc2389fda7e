// Every verb oztool knows, in the order --help lists them.

#include "oztool.h"

int ozTool_GobMain(int argc, char** argv);
int ozTool_UniMain(int argc, char** argv);
int ozTool_CmpMain(int argc, char** argv);
int ozTool_MatMain(int argc, char** argv);
int ozTool_CogMain(int argc, char** argv);
int ozTool_ImageMain(int argc, char** argv);
int ozTool_BmMain(int argc, char** argv);
int ozTool_SftMain(int argc, char** argv);
int ozTool_WorldMain(int argc, char** argv);
int ozTool_ModelMain(int argc, char** argv);
int ozTool_KeyMain(int argc, char** argv);

const tOzToolVerb ozTool_verbs[] = {
    {"gob", "pack FOLDER ARCHIVE.gob | list ARCHIVE.gob | cat ARCHIVE.gob MEMBER", ozTool_GobMain},
    {"uni", "dump FILE.uni", ozTool_UniMain},
    {"cmp", "make PALETTE.txt|--builtin OUT.cmp [--fade R,G,B] [--tint R,G,B] [--translucent ALPHA] | dump FILE.cmp",
     ozTool_CmpMain},
    {"mat", "make DESCRIPTION OUT.mat | dump FILE.mat", ozTool_MatMain},
    {"cog", "compile FILE.cog | run FILE.cog... [-msg NAME]... [-time SECONDS]", ozTool_CogMain},
    {"image", "convert IN OUT | info FILE   (.bmp .pcx .gif .lbm .bm)", ozTool_ImageMain},
    {"bm", "make OUT.bm [--palette F] [--key N] [--pos X Y] [--type T] [--split N] SOURCE... | dump FILE.bm",
     ozTool_BmMain},
    {"sft", "make OUT.sft [--ink N] [--key N] [--shadow N] [--spacing N] [--space N] [--scale N] | dump FILE.sft",
     ozTool_SftMain},
    {"world", "box [--rooms N] [--size W D H] [--material M] OUT.ozl | check [-path DIR] NAME.ozl | info FILE.ozl",
     ozTool_WorldMain},
    {"model", "make DESCRIPTION OUT.3do | dump [-path DIR] FILE.3do", ozTool_ModelMain},
    {"key", "make DESCRIPTION OUT.key | dump FILE.key", ozTool_KeyMain},
};
const int ozTool_verbCount = static_cast<int>(sizeof ozTool_verbs / sizeof ozTool_verbs[0]);
