#pragma once
// A host-services table for tests: the platform defaults with every printer captured, so a test can
// assert on exactly what a module printed and through which slot.

#include "stdHostServices.h"

#include <string>

struct TestHost
{
    TestHost();  // fills the table with the defaults, captures the printers, starts stdCore
    ~TestHost(); // shuts stdCore down and forgets the captured text

    tHostServices table{};

    // Everything printed since the last clear, per slot.
    static std::string messages, warnings, errors, debug;
    static void Clear();
};
