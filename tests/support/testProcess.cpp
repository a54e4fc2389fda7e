// Linked into every test program: the process starts with the environment CTest gives it, also when
// the program is run directly. Video and sound take the headless drivers, and OpenAL its silent output,
// so that no test looks for a sound server (whose client library would leave a runtime folder of its
// own in the temporary folder). A value already set is kept.

#include <cstdlib>

namespace
{
struct TestProcess
{
    TestProcess()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
    }
} testProcess;
} // namespace
