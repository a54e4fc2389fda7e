// Every verb oztool knows, in the order --help lists them, with their usage and options.

#include "oztool.h"

// The entry points are declared by hand so that the table below can hold their addresses. They
// must stay outside the unnamed namespace: inside it they would name other functions, local to
// this file, and the definitions elsewhere would not be found by the linker. A new verb needs its
// declaration here as well as its row in the table.
int ozTool_GobMain(int argc, char** argv);
// The words an entry point gets start after the verb's name: for "oztool uni dump FILE.uni"
// argv[0] is "dump" and argc is 2. It returns 0 for success, 1 after a failure, or OZTOOL_USAGE
// when the words do not fit.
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
// Shares the model verb's option list, as its dump takes the same -path.
int ozTool_PupMain(int argc, char** argv);
int ozTool_SprMain(int argc, char** argv);
int ozTool_ParMain(int argc, char** argv);
int ozTool_WavMain(int argc, char** argv);
int ozTool_SndMain(int argc, char** argv);
int ozTool_LevelMain(int argc, char** argv);
int ozTool_PictureMain(int argc, char** argv);
int ozTool_GameMain(int argc, char** argv);
int ozTool_VideoMain(int argc, char** argv);
int ozTool_PlayMain(int argc, char** argv);
int ozTool_SaveMain(int argc, char** argv);
int ozTool_CtlMain(int argc, char** argv);

namespace
{
// Each row holds an option's spelling and how many words follow it, which has to agree with the
// verb's usage text: --builtin stands alone, while --fade is followed by one word, R,G,B. The
// table holds only a pointer to the list and no length, so the empty row at the end must stay
// last; a row added after it would lie beyond the end mark.
const tOzToolOption CMP_OPTIONS[] = {
    {"--builtin", 0}, {"--fade", 1}, {"--tint", 1}, {"--translucent", 1}, {"--set", 1}, {}};
// --pos is followed by two separate words, X and Y. The list belongs to the verb and not to one of
// its subcommands, so make, dump and rgb16 share it.
const tOzToolOption BM_OPTIONS[] = {{"--palette", 1}, {"--key", 1},   {"--pos", 2},
                                    {"--type", 1},    {"--split", 1}, {}};
// --ink, --key and --shadow take a palette index, the spacing and scale options a number and
// --palette a file, but the list records only that one word follows; what the word means is left
// to the verb.
const tOzToolOption SFT_OPTIONS[] = {{"--ink", 1},   {"--key", 1},   {"--shadow", 1},  {"--spacing", 1},
                                     {"--space", 1}, {"--scale", 1}, {"--palette", 1}, {}};
// One list serves box, shot, check and info. --size stands twice because its word count depends on
// the subcommand given in the third field: "box --size W D H" has three words and "shot --size W
// H" two. Rows without a third field are not tied to a subcommand here, even where the usage text
// shows the option under one only, as with --rooms for box or --at for shot.
const tOzToolOption WORLD_OPTIONS[] = {{"--rooms", 1},    {"--size", 3, "box"}, {"--size", 2, "shot"},
                                       {"--material", 1}, {"--colormap", 1}, {"--model", 1}, {"--sprite", 1},
                                       {"--template", 1}, {"--thing", 1}, {"--cog", 1}, {"--sound", 1}, {"--things", 1},
                                       {"-path", 1},
                                       {"--closed", 1},   {"--window", 1}, {"--sky", 1},      {"--at", 3},
                                       {"--look", 2},     {"--mode", 1},   {"--texels", 1}, {}};
// The count is for one use of the option: --materials may be repeated, with one FOLDER each time.
const tOzToolOption LEVEL_OPTIONS[] = {{"--materials", 1}, {}};
// These options are spelled with a single dash, as -path is elsewhere, and the spelling here must
// match the usage text exactly. -msg may be given several times, one NAME each.
const tOzToolOption COG_OPTIONS[] = {{"-msg", 1}, {"-time", 1}, {"-world", 1}, {}};
// Used by both the model and the pup rows of the table, so an option added here is listed for both
// verbs.
const tOzToolOption MODEL_OPTIONS[] = {{"-path", 1}, {}};
// Holds the same single option as the model list but is separate, so par can gain options without
// changing model and pup.
const tOzToolOption PAR_OPTIONS[] = {{"-path", 1}, {}};
// Both options belong to make; --bindings is followed by the name of a file, not by the bindings
// themselves.
const tOzToolOption CTL_OPTIONS[] = {{"--name", 1}, {"--bindings", 1}, {}};
const tOzToolOption PLAY_OPTIONS[] = {{"--input", 1},      {"--seconds", 1}, {"--every", 1},
                                      {"--difficulty", 1}, {"--seed", 1},    {"--save", 1},
                                      {"--host", 1},       {"--join", 1},    {"--loss", 1},
                                      {"--dump", 1},       {"--teams", 0},   {"--name", 1},
                                      {"--record", 1},     {}};
} // namespace

// A row gives the verb's name, its usage text, its option list, or nullptr when it has none, and
// its entry point. The usage holds one line per subcommand, split by \n and written without the
// verb's name. Neighbouring string pieces are joined with nothing between them, so each piece has
// to carry its own space or line break at the seam. An option that is added, removed or given
// another word count has to be changed both in its list and in this text.
const tOzToolVerb ozTool_verbs[] = {
    {"gob", "pack FOLDER ARCHIVE.gob\nlist ARCHIVE.gob\ncat ARCHIVE.gob MEMBER", nullptr, ozTool_GobMain},
    {"uni", "dump FILE.uni", nullptr, ozTool_UniMain},
    {"cmp",
     "make PALETTE.txt|--builtin OUT.cmp [--fade R,G,B] [--tint R,G,B] [--translucent ALPHA] [--set I=R,G,B]...\n"
     "dump FILE.cmp",
     CMP_OPTIONS, ozTool_CmpMain},
    {"mat", "make DESCRIPTION OUT.mat\ndump FILE.mat", nullptr, ozTool_MatMain},
    {"cog",
     "compile FILE.cog   (what the compiler made of the script; a parse error, a message without its label, a "
     "call of a name that is no verb and an undeclared variable are named with their lines and fail)\n"
     "verbs   (every verb with its arguments, message and global a script may name; every instinct and key of an "
     "AI class; every control function of oztool play's input)\n"
     "run FILE.cog... [-world FILE.ozl] [-msg NAME]... [-time SECONDS]   (with -world the "
     "level is opened "
     "as the engine opens it, with the current folder as the game folder, and played on the same clock)",
     COG_OPTIONS, ozTool_CogMain},
    {"image", "convert IN OUT   (.bmp .pcx .gif .lbm .bm, by extension)\ninfo FILE", nullptr,
     ozTool_ImageMain},
    {"bm",
     "make OUT.bm [--palette FILE] [--key N] [--pos X Y] [--type T] [--split N] SOURCE...   (image files, or "
     ".txt "
     "text pictures)\ndump FILE.bm\nrgb16 IN.bm OUT.bm   (the 16-bit display modes' twin of an 8-bit bitmap)",
     BM_OPTIONS, ozTool_BmMain},
    {"sft",
     "make OUT.sft [--ink INDEX] [--key INDEX] [--shadow INDEX] [--spacing N] [--space N] [--scale N] "
     "[--palette "
     "FILE.pal]\ndump FILE.sft\nrgb16 IN.sft OUT.sft   (the 16-bit display modes' twin of an 8-bit font)",
     SFT_OPTIONS, ozTool_SftMain},
    {"world",
     "box [--rooms N] [--size W D H] [--material NAME] [--colormap NAME] [--model NAME]... [--sprite "
     "NAME]... "
     "[--template 'NAME BASE [key=value ...]']... [--things N] [--thing 'TEMPLATE NAME ROOM [key=value "
     "...]']... "
     "[--sound NAME]... [--cog 'SCRIPT [VALUE ...]']... [--closed ROOM]... [--window ROOM]... "
     "[--sky horizon|ceiling] [--texels N] OUT.ozl   (a thing stands at the middle of its room's floor; "
     "--things sets the level's "
     "thing capacity; --sound lists a sound of the game's sound folder; --cog adds an instance of a script "
     "of the game's cog "
     "folder with its values; --closed and --window make the opening from ROOM to the next a closed door or "
     "a translucent "
     "window of the material; --texels spans each surface's texture over N texels; --model and --sprite list "
     "a .3do or a .spr "
     "in their section and make room in the material cache for their materials)\nshot [-path DIR] NAME.ozl "
     "--at X Y Z --look YAW PITCH [--size W H] "
     "[--mode flat|depth|span] OUT.bmp   (one frame from the point, drawn by the engine's renderer, W from 16 to 2047 "
     "and H from 16 to 1024; flat has "
     "no depth "
     "buffer, so things show through walls)\ncheck [-path DIR] "
     "NAME.ozl\ninfo "
     "FILE.ozl",
     WORLD_OPTIONS, ozTool_WorldMain},
    {"level",
     "make DESCRIPTION OUT.ozl [--materials FOLDER]...   (sectors as boxes joined where they touch, panels, "
     "lights, templates, things, scripts and resource lists; the description's format is described in "
     "tools/oztool/level.cpp; --materials: every material named must be in a FOLDER, as NAME.mat or its "
     "source NAME.txt)",
     LEVEL_OPTIONS, ozTool_LevelMain},
    {"picture",
     "make DESCRIPTION OUT.bmp   (8-bit pictures of fills, gradients, noise, rectangles, checks, stripes, "
     "discs "
     "and triangles in the built-in palette, for the bm verb)",
     nullptr, ozTool_PictureMain},
    {"game",
     "build SOURCES GAME   (makes the game folder GAME from the sources' recipe SOURCES/game.txt: "
     "GOB archives under GAME/resource and GAME/episode)\n"
     "check GAME EPISODE   (reads GAME as the game does: the episode file, its videos, the static world and every "
     "level through the archives, and every script)\n"
     "unpack GAME EPISODE DIR   (the archives' files as loose files in DIR, as the game would find them)",
     nullptr, ozTool_GameMain},
    {"play",
     "GAME LEVEL [--input FILE] [--seconds S] [--every MS] [--difficulty 0..2] [--seed N] [--save OUT.ozs] "
     "[--host PORT | --join ADDRESS:PORT] [--loss PCT] [--teams] [--dump OUT.txt] [--name NAME] [--record OUT.bin]   (plays LEVEL, a "
     "file name as its episode names it, with the game folder GAME opened as the game opens it, in fixed 20 ms "
     "steps of a virtual clock without a window or sound; FILE holds timed input, one event a line: 'MS press "
     "FUNCTION', 'MS release FUNCTION' (a control function's name, '-' before it for its other way), 'MS "
     "mouse DX DY', 'MS console TEXT' (a console command line), 'MS leave' (the player leaves the game; the run ends) or 'MS mute' (its game messages are lost from then on, "
     "its connection kept); every MS milliseconds (default 1000) a line "
     "'t=MS pos=(X/Y/Z) sector=N health=H ai=NAME:MODE:(X/Y/Z):HEALTH,... ... bins=BIN:AMOUNT,... yaw=Y pitch=P' (the "
     "bins changed since the level started; a dead actor's mode 'dead'), 'end: t=MS the level ended' when a script "
     "ends the level (the run ends there), "
     "and the console's lines (the scripts' prints among them) as they come; S defaults to 10 and may have a fraction; --save writes a "
     "saved game of the level as it stands at the end; --host hosts a multiplayer session of LEVEL on PORT and "
     "--join joins the one at ADDRESS:PORT, both paced to the real clock, with the other players as "
     "'peers=SLOT:(X/Y/Z),...' (a host ends once no other player is left, a minute after S at most; a joiner's S count from the arrival of "
     "the host's world, a minute's wait at most); --loss "
     "loses and reorders PCT percent of the messages received; --teams makes the host's game a team game "
     "with automatic teams; --dump writes the state the session shares "
     "as text at the end; --name is the player's name; a run whose game ended it (ejected, its host gone) "
     "prints 'left: the game ended' and ends)",
     PLAY_OPTIONS, ozTool_PlayMain},
    {"save", "info FILE.ozs   (the header and one line per record: id and length)", nullptr, ozTool_SaveMain},
    {"ctl",
     "make OUT.ctl [--name NAME] [--bindings FILE]   (a control set of the engine's default bindings, or of "
     "FILE's: the bindings text of a profile, from its 'flags=' line to 'end.')\n"
     "info FILE.ctl   (the set's name, the control flags and one line per binding)",
     CTL_OPTIONS, ozTool_CtlMain},
    {"model", "make DESCRIPTION OUT.3do\ndump [-path DIR] FILE.3do", MODEL_OPTIONS, ozTool_ModelMain},
    {"key", "make DESCRIPTION OUT.key\ndump FILE.key", nullptr, ozTool_KeyMain},
    {"spr", "make DESCRIPTION OUT.spr\ndump FILE.spr", nullptr, ozTool_SprMain},
    {"pup", "dump [-path DIR] FILE.pup   (keyframes from DIR's 3do\\key)", MODEL_OPTIONS, ozTool_PupMain},
    {"par", "make DESCRIPTION OUT.par\ndump [-path DIR] FILE.par   (materials from DIR/mat)", PAR_OPTIONS,
     ozTool_ParMain},
    {"wav", "make DESCRIPTION OUT.wav\ninfo FILE.wav", nullptr, ozTool_WavMain},
    {"snd", "dump FILE.snd", nullptr, ozTool_SndMain},
    {"video",
     "make DESCRIPTION OUT   (a cutscene video drawn from the description's scenes; the format is described in "
     "tools/oztool/video.cpp)\ninfo FILE   (the header and every frame, each decoded as the game does)",
     nullptr, ozTool_VideoMain},
};
// Worked out from the array itself, so a new row is counted without further change. Unlike the
// option lists, the verb table has no empty row at its end, and a loop over it has to stop at this
// count. Like any const at namespace scope, the table and the count are visible to other files
// only when declared extern.
const int ozTool_verbCount = static_cast<int>(sizeof ozTool_verbs / sizeof ozTool_verbs[0]);
