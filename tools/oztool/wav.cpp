// oztool wav: makes RIFF WAVE sounds from a small description, and shows what the engine's header
// reader makes of a WAVE file.
//
// A description is a text file of lines ('#' starts a comment); segments play one after the other:
//   rate HZ | bits 8|16 | channels 1|2             the format (22050, 16, 1 by default)
//   tone SECONDS HZ [AMP] [attack=S] [decay=S]     a sine (amplitude 0..1, 0.5 by default)
//   sweep SECONDS HZ0 HZ1 [AMP] [attack=S] [decay=S] a sine gliding from HZ0 to HZ1
//   noise SECONDS [AMP] [seed=N] [attack=S] [decay=S] a burst of white noise
//   silence SECONDS
// attack ramps the segment up from silence over S seconds, decay down to silence over its last S.

#include "oztool.h"
#include "toolDescription.h"

#include "stdBytes.h"
#include "stdCore.h"
#include "stdRandom.h"
#include "stdSound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Turns a sound description into a WAVE file, or prints what the engine reads from one. For
// "make", ReadDescription renders each segment line into the shared sample list as soon as it is
// read, and Make then converts the finished list to bytes behind a 44-byte header. A segment uses
// the rate in force when its line is read, while the header takes the last one, so rate belongs
// before the segments; bits and channels only matter in Make. Samples are kept once per frame,
// whatever the channel count.
struct tWavDesc
{
    uint32_t rate = 22050;
    int bits = 16;
    int channels = 1;
    std::vector<double> samples; // -1..1, one per frame
};

// Reads "key=value" options after the positional words.
bool Options(std::istringstream& words, double* attack, double* decay, uint32_t* seed)
{
    std::string word;
    while (words >> word)
    {
        const size_t eq = word.find('=');
        if (eq == std::string::npos) return false;
        const std::string key = word.substr(0, eq);
        char* end = nullptr;
        const double value = std::strtod(word.c_str() + eq + 1, &end);
        // Text left after the number makes the option invalid, so "attack=0.1s" is refused.
        if (*end || value < 0) return false;
        // The caller passes a null seed for tone and sweep, which makes seed= an unknown key
        // there.
        if (key == "attack") *attack = value;
        else if (key == "decay") *decay = value;
        else if (key == "seed" && seed) *seed = static_cast<uint32_t>(value);
        else return false;
    }
    return true;
}

// Returns 1 when the description gave at least one sample, else 0 after an error.
int ReadDescription(const char* path, tWavDesc* desc)
{
    auto each = [&](int line, std::string word, std::istringstream& words)
    {
        if (word == "rate")
        {
            if (!(words >> desc->rate) || desc->rate < 1000 || desc->rate > 192000)
                return ozTool_DescError(path, line, "rate needs 1000..192000");
            return 1;
        }
        if (word == "bits")
        {
            if (!(words >> desc->bits) || (desc->bits != 8 && desc->bits != 16))
                return ozTool_DescError(path, line, "bits is 8 or 16");
            return 1;
        }
        if (word == "channels")
        {
            if (!(words >> desc->channels) || (desc->channels != 1 && desc->channels != 2))
                return ozTool_DescError(path, line, "channels is 1 or 2");
            return 1;
        }
        double seconds = 0, hz0 = 0, hz1 = 0, amplitude = 0.5, attack = 0, decay = 0;
        uint32_t seed = 1;
        bool ok = static_cast<bool>(words >> seconds) && seconds >= 0 && seconds <= 60;
        if (ok && (word == "tone" || word == "sweep"))
        {
            ok = static_cast<bool>(words >> hz0) && hz0 > 0;
            if (ok && word == "sweep") ok = static_cast<bool>(words >> hz1) && hz1 > 0;
            // A tone is a sweep whose two ends are equal, so one formula below serves both.
            if (word == "tone") hz1 = hz0;
        }
        if (ok && word != "silence")
        {
            // AMP may be left out, so the next word may be an option such as "attack=0.1". The
            // failed read is then undone by clearing the error and going back to this position.
            const std::streampos at = words.tellg();
            if (!(words >> amplitude))
            {
                words.clear();
                words.seekg(at);
                // A failed number read can leave 0 in the variable, so the default is put back.
                amplitude = 0.5;
            }
            ok = amplitude >= 0 && amplitude <= 1 && Options(words, &attack, &decay, word == "noise" ? &seed : nullptr);
        }
        else if (ok)
            ok = !(words >> word);
        // Unknown words are caught only here, after their values were read. For silence, the
        // failed read at the line's end leaves word unchanged, so it still matches.
        if (!ok || (word != "tone" && word != "sweep" && word != "noise" && word != "silence"))
            return ozTool_DescError(path, line,
                                    "expected 'tone', 'sweep', 'noise' or 'silence' with its values");
        // The fraction of a frame is dropped: 0.0001 s at 22050 Hz gives 2 frames. Zero seconds
        // gives none, so the division by seconds below is never reached.
        const size_t frames = static_cast<size_t>(seconds * desc->rate);
        // Seeded anew for each segment, so equal seeds repeat the same noise.
        tRandomState random;
        stdRandom_SeedState(&random, seed);
        double phase = 0;
        for (size_t i = 0; i < frames; ++i)
        {
            const double t = static_cast<double>(i) / desc->rate;
            double v = 0;
            if (word == "noise")
                v = stdRandom_NextState(&random) / 16383.5 - 1.0;
            else if (word != "silence")
            {
                v = std::sin(phase);
                // The phase is summed step by step so the wave stays continuous while its
                // frequency glides. In a 1 s sweep from 100 to 300 Hz, the step at 0.5 s uses 200
                // Hz.
                phase += 2 * M_PI * (hz0 + (hz1 - hz0) * t / seconds) / desc->rate;
            }
            double envelope = 1.0;
            if (attack > 0 && t < attack) envelope = t / attack;
            // Where attack and decay overlap, the lower ramp wins. With 1 s, attack=0.2 and
            // decay=0.5, the factor is 0.5 at 0.1 s and again at 0.75 s.
            if (decay > 0 && seconds - t < decay) envelope = std::min(envelope, (seconds - t) / decay);
            desc->samples.push_back(amplitude * envelope * v);
        }
        return 1;
    };
    if (!ozTool_ReadDescription(path, each)) return 0;
    if (desc->samples.empty()) return ozTool_DescError(path, 0, "the sound has no samples");
    return 1;
}

// The description is read in full before the output is opened, so a bad one leaves an existing
// file alone. Returns the exit status, 0 for success.
int Make(const char* descPath, const char* outPath)
{
    tWavDesc desc;
    if (!ReadDescription(descPath, &desc)) return 1;
    std::vector<uint8_t> data;
    tByteWriter w = stdBytes_Writer(&data);
    const uint32_t blockAlign = static_cast<uint32_t>(desc.channels * desc.bits / 8);
    const uint32_t dataBytes = static_cast<uint32_t>(desc.samples.size()) * blockAlign;
    stdBytes_WriteBytes(&w, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36. One second at the default
    // format has 44100 data bytes and stores 44136.
    stdBytes_WriteU32(&w, 36 + dataBytes);
    stdBytes_WriteBytes(&w, "WAVEfmt ", 8);
    stdBytes_WriteU32(&w, 16);
    // Format 1 is plain PCM, which needs just the 16-byte format block announced above.
    stdBytes_WriteU16(&w, 1);
    stdBytes_WriteU16(&w, static_cast<uint16_t>(desc.channels));
    stdBytes_WriteU32(&w, desc.rate);
    stdBytes_WriteU32(&w, desc.rate * blockAlign);
    stdBytes_WriteU16(&w, static_cast<uint16_t>(blockAlign));
    stdBytes_WriteU16(&w, static_cast<uint16_t>(desc.bits));
    stdBytes_WriteBytes(&w, "data", 4);
    stdBytes_WriteU32(&w, dataBytes);
    for (double v : desc.samples)
        for (int c = 0; c < desc.channels; ++c)
        {
            // Full scale is 32767 either way. 8-bit WAVE samples are unsigned around 128: 1.0
            // becomes 127 + 128 = 255, 0 becomes 128 and -1.0 becomes 0. With two channels both
            // get the same value.
            const long s = std::lround(std::clamp(v, -1.0, 1.0) * 32767.0);
            if (desc.bits == 8) stdBytes_WriteU8(&w, static_cast<uint8_t>((s >> 8) + 128));
            else stdBytes_WriteI16(&w, static_cast<int16_t>(s));
        }
    std::ofstream out(outPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // A file that could not be opened also shows up here, since the stream stays failed through
    // the write.
    if (!stdBytes_WriterOk(&w) || !out)
    {
        std::fprintf(stderr, "oztool: cannot write '%s'\n", outPath);
        return 1;
    }
    return 0;
}

int Info(const char* path)
{
    const stdFile_t file = stdCore_host->fileOpen(path, "rb");
    if (!file)
    {
        std::fprintf(stderr, "oztool: cannot open '%s'\n", path);
        return 1;
    }
    uint32_t rate = 0, bits = 0, offset = 0;
    int stereo = 0;
    const uint32_t bytes = stdSound_ReadWaveHeader(file, &rate, &bits, &stereo, &offset);
    // Closed before the result is looked at, so both outcomes release the file.
    stdCore_host->fileClose(file);
    if (!bytes)
    {
        std::fprintf(stderr, "oztool: '%s' is not a WAVE file this engine plays\n", path);
        return 1;
    }
    std::printf("rate %u\nbits %u\nchannels %d\ndata %u bytes at %u\n", rate, bits, stereo ? 2 : 1, bytes, offset);
    return 0;
}
} // namespace

int ozTool_WavMain(int argc, char** argv)
{
    // argv[0] is the subcommand, not the program name; the count is tested first so that no absent
    // argument is read.
    if (argc == 3 && std::strcmp(argv[0], "make") == 0) return Make(argv[1], argv[2]);
    if (argc == 2 && std::strcmp(argv[0], "info") == 0) return Info(argv[1]);
    return OZTOOL_USAGE;
}
