#pragma once
// What every fuzz target shares: a started host whose printers are quiet (they still format their
// text, so a bad format is still caught), whose allocator slots are plain heap blocks (each gets the
// sanitizer's own red zones and quarantine, and a lost one is a leak the run reports), and a private
// folder in the system's temporary folder where each input is written for the real loader to open.

#include "stdHostServices.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Starts the host on first use; every later call gives the same table.
tHostServices* Fuzz_Host();

// The full path of `relative` inside the private folder.
std::string Fuzz_Path(const std::string& relative);

// Writes `size` bytes to `relative` inside the private folder, making the folders on the way; gives
// the full path.
std::string Fuzz_WriteFile(const std::string& relative, const uint8_t* data, size_t size);

// Makes the private folder the game folder: names the engine builds (relative ones) open inside it.
void Fuzz_UseFolderAsGameFolder();

// Counts the blocks live through the allocator slots. A target takes the count before an input and
// hands it to Fuzz_CheckBalance after: a block kept by a module (not only one lost) is a leak too,
// and stops the run with what leaked.
int Fuzz_LiveBlocks();
void Fuzz_CheckBalance(int before, const char* target);
