#pragma once
// Ogg Vorbis files made at test time from 16-bit samples (libvorbisenc), for the music-track tests:
// no encoded file is kept in the tree. Linked to the test programs only (oz_oggkit).

#include <cstdint>
#include <string>
#include <vector>

namespace oggKit
{
// The bytes of an Ogg Vorbis file holding the interleaved samples at the rate, encoded at a high
// quality so that a tone's level survives within a percent; empty when the encoder refuses.
std::string Encode(const std::vector<int16_t>& samples, int channels, int rate);
} // namespace oggKit
