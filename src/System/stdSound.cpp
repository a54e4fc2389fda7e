/*
 * Puts the engine's sound calls onto platAudio and finds the samples in WAVE files.
 * stdSound_Startup opens a device or takes over one already open, and sets the started flag that
 * the device calls test first; without it they do nothing or return a failure value. On the way
 * down, volumes and pans become integers on the device's scales and vectors change their axis
 * order. stdSound_ReadWaveHeader stands apart from the device: it needs only the host's file
 * functions and yields the rate, bits and channel layout that stdSound_BufferCreate takes.
 */
#include "stdSound.h"

#include "stdBytes.h"
#include "stdCore.h"

#include "platAudio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int stdSound_lowRate = 0;
int stdSound_use3D = 0;
float stdSound_masterVolume = 1.0f;

namespace
{
// Hundredths of a decibel at volume 0, so the master volume reaches down to -50 dB and a buffer's
// own to -25 dB.
constexpr int MASTER_VOLUME_SCALE = -5000;
constexpr int BUFFER_VOLUME_SCALE = -2500;
constexpr int FLAT_VOLUME_OFFSET = -200; // buffers without 3-D controls play this much lower
constexpr float PAN_SCALE = 2000.0f;
constexpr float PAN_LIMIT = 5.0f;
constexpr uint32_t RIFF_HEADER_BYTES = 12;
constexpr uint32_t CHUNK_HEADER_BYTES = 8;
constexpr uint32_t FORMAT_BYTES = 16;
constexpr uint32_t WAVE_FORMAT_PCM = 1;

bool started;
// True only when the start-up opened the device itself; the shutdown leaves a device that was
// already open running.
bool ownsDevice;
int savedPrimaryVolume;
int primaryBits;
int primaryRate;

bool ReadExactly(stdFile_t file, void* out, size_t n)
{
    // A short read counts as failure, so a truncated file never leaves a half-filled header in
    // use. stdCore_host must be set by now.
    return stdCore_host->fileRead(file, out, n) == n;
}

// Converts an engine vector (z up) into the device's order (y up).
void ToDevice(const float in[3], float out[3])
{
    // The two arrays must be distinct, since out[1] is written before in[1] is read. Engine (1, 2,
    // 3) becomes (1, 3, 2).
    out[0] = in[0];
    out[1] = in[2];
    out[2] = in[1];
}
} // namespace

int stdSound_Startup()
{
    if (started) return 1;
    ownsDevice = false;
    if (!platAudio_IsOpen())
    {
        if (!platAudio_Startup(stdSound_lowRate ? STDSOUND_LOW_RATE : STDSOUND_RATE))
        {
            // Code that reads this flag must not expect 3-D controls when there is no device. The
            // started flag stays false, so a later call tries again.
            stdSound_use3D = 0;
            if (stdCore_host && stdCore_host->printMessage)
                stdCore_host->printMessage("No sound device could be opened: the game runs silent.\n");
            return 0;
        }
        ownsDevice = true;
    }
    // Must be read before stdSound_SetMasterVolume below changes it, as the shutdown puts this
    // value back.
    savedPrimaryVolume = platAudio_GetMasterVolume();
    primaryBits = 16;
    primaryRate = stdSound_lowRate ? STDSOUND_LOW_RATE : STDSOUND_RATE;
    // Has to be set before the next call, which would otherwise only store the volume and not send
    // it to the device.
    started = true;
    stdSound_SetMasterVolume(stdSound_masterVolume);
    return 1;
}

void stdSound_Shutdown()
{
    if (!started) return;
    // The volume goes back while the device is still open; this matters for a device that outlives
    // the shutdown.
    platAudio_SetMasterVolume(savedPrimaryVolume);
    if (ownsDevice) platAudio_Shutdown();
    ownsDevice = false;
    started = false;
}

int stdSound_IsStarted()
{
    return started ? 1 : 0;
}

void stdSound_SetMasterVolume(float v)
{
    // Stored even before the start-up, which then applies it.
    stdSound_masterVolume = v;
    if (!started) return;
    // Squaring the distance from full volume makes the drop gentle near the top: 0.5 gives 0.25 *
    // -5000 = -1250, or -12.5 dB.
    const float down = 1.0f - v;
    platAudio_SetMasterVolume(static_cast<int>(down * down * static_cast<float>(MASTER_VOLUME_SCALE)));
}

int stdSound_SetPrimaryFormat(int bits, int rate)
{
    // A refused format leaves the recorded one unchanged.
    if (!started || (bits != 8 && bits != 16) || rate <= 0) return 0;
    // The device mixes at its own rate; the format is what the mix is sent on at.
    primaryBits = bits;
    primaryRate = rate;
    return 1;
}

tSoundBuffer* stdSound_BufferCreate(int stereo, int rate, int bits, uint32_t size)
{
    if (!started) return nullptr;
    tSoundBuffer* buffer = platAudio_BufferCreate(stereo ? 2 : 1, rate, bits, size, stdSound_use3D);
    // A new buffer starts with its 3-D processing disabled, so it is not placed in space until a
    // caller picks another mode with stdSound_3DSetMode.
    if (buffer && stdSound_use3D) platAudio_3DSetMode(platAudio_Get3D(buffer), PLATAUDIO_3D_DISABLE);
    return buffer;
}

tSoundBuffer* stdSound_BufferDuplicate(tSoundBuffer* buffer)
{
    return started ? platAudio_BufferDuplicate(buffer) : nullptr;
}

tSound3DBuffer* stdSound_Get3DBuffer(tSoundBuffer* buffer)
{
    return started ? platAudio_Get3D(buffer) : nullptr;
}

int stdSound_BufferPlay(tSoundBuffer* buffer, int loop)
{
    return started ? platAudio_BufferPlay(buffer, loop) : 0;
}

int stdSound_BufferStop(tSoundBuffer* buffer)
{
    return started ? platAudio_BufferStop(buffer) : 0;
}

int stdSound_BufferPause(tSoundBuffer* buffer)
{
    return started ? platAudio_BufferPause(buffer) : 0;
}

void stdSound_BufferSetPan(tSoundBuffer* buffer, float x)
{
    // The platform holds a pan to five times full left or right; a wilder one (a script's or a peer's
    // number) is held there before it is scaled, as a value past any integer cannot be converted.
    if (!started) return;
    // NaN is tested apart because clamp would let it through to the integer conversion. 0.5 gives
    // 1000; 7 is held at 5 and gives 10000.
    const float held = std::isnan(x) ? 0.0f : std::clamp(x, -PAN_LIMIT, PAN_LIMIT);
    platAudio_BufferSetPan(buffer, static_cast<int>(held * PAN_SCALE));
}

int stdSound_VolumeToHundredths(float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    const float down = 1.0f - v;
    // The cast drops the fraction toward zero. For v = 0.5 this is 0.25 * -2500 = -625, and -825
    // once the flat offset is added without 3-D sound.
    int volume = static_cast<int>(down * down * static_cast<float>(BUFFER_VOLUME_SCALE));
    if (!stdSound_use3D) volume += FLAT_VOLUME_OFFSET;
    return volume;
}

void stdSound_BufferSetVolume(tSoundBuffer* buffer, float v)
{
    if (started) platAudio_BufferSetVolume(buffer, stdSound_VolumeToHundredths(v));
}

void stdSound_BufferMute(tSoundBuffer* buffer)
{
    // Silence is only a volume: the buffer is not stopped, and the next stdSound_BufferSetVolume
    // replaces it.
    if (started) platAudio_BufferSetVolume(buffer, PLATAUDIO_SILENT);
}

void stdSound_BufferSetFrequency(tSoundBuffer* buffer, uint32_t hz)
{
    if (started) platAudio_BufferSetFrequency(buffer, hz);
}

void stdSound_3DSetPosition(tSound3DBuffer* buffer, const float position[3])
{
    if (!started || !position) return;
    float p[3];
    ToDevice(position, p);
    platAudio_3DSetPosition(buffer, p);
}

void stdSound_3DSetVelocity(tSound3DBuffer* buffer, const float velocity[3])
{
    if (!started || !velocity) return;
    float v[3];
    ToDevice(velocity, v);
    platAudio_3DSetVelocity(buffer, v);
}

void stdSound_3DSetMode(tSound3DBuffer* buffer, int mode)
{
    if (started) platAudio_3DSetMode(buffer, mode);
}

void stdSound_SetListener(const float position[3], const float front[3], const float top[3])
{
    // All three vectors are required, so the listener is never updated in part.
    if (!started || !stdSound_use3D || !position || !front || !top) return;
    float p[3], f[3], t[3];
    ToDevice(position, p);
    ToDevice(front, f);
    ToDevice(top, t);
    platAudio_SetListener(p, f, t);
}

void stdSound_CommitDeferred()
{
    // The device applies every setting as it is made.
}

void stdSound_SetProviderSetting(float value)
{
    if (started && stdSound_use3D) platAudio_SetAbsorption(value);
}

int stdSound_BufferIsPlaying(tSoundBuffer* buffer, uint32_t* position)
{
    // Without a device the answer is -1, which is also non-zero; callers must compare with 1
    // rather than test for truth.
    return started ? platAudio_BufferStatus(buffer, position) : -1;
}

void* stdSound_BufferLock(tSoundBuffer* buffer, uint32_t n)
{
    return started ? platAudio_BufferLock(buffer, n) : nullptr;
}

int stdSound_BufferUnlock(tSoundBuffer* buffer, void* data, uint32_t n)
{
    return started ? platAudio_BufferUnlock(buffer, data, n) : 0;
}

void stdSound_BufferRelease(tSoundBuffer* buffer)
{
    if (started) platAudio_BufferRelease(buffer);
}

void stdSound_3DRelease(tSound3DBuffer*)
{
    // The 3-D controls are a view of their buffer and go with it.
}

namespace
{
// Serves only the error message; the tag itself has already decided that the file is refused.
const char* WaveFormatName(uint32_t tag)
{
    switch (tag)
    {
    case 2:
        return "ADPCM";
    case 3:
        return "IEEE float";
    case 6:
        return "A-law";
    case 7:
        return "mu-law";
    case 0x11:
        return "IMA ADPCM";
    case 0x55:
        return "MPEG layer 3";
    case 0xFFFE:
        return "extensible";
    default:
        return "unknown";
    }
}
} // namespace

uint32_t stdSound_ReadWaveHeader(stdFile_t file, uint32_t* rate, uint32_t* bits, int* stereo, uint32_t* dataOffset)
{
    if (!file) return 0;
    // The caller's position does not matter and is not restored: the header is always read from
    // the beginning of the file.
    const long start = stdCore_host->fileTell(file);
    if (start < 0 || stdCore_host->fileSeek(file, 0, STDFILE_SEEK_END) != 0) return 0;
    const long end = stdCore_host->fileTell(file);
    if (end < 0 || stdCore_host->fileSeek(file, 0, STDFILE_SEEK_SET) != 0) return 0;

    uint8_t riff[RIFF_HEADER_BYTES];
    // The size field in bytes 4 to 7 is not consulted; the chunk lengths are checked against the
    // real end of the file instead.
    if (!ReadExactly(file, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return 0;

    // Chunks may come in any order and others may stand between them (lists, cue points, facts):
    // each is skipped by its own length, padded to an even size.
    bool haveFormat = false;
    uint32_t formatRate = 0, formatBits = 0;
    int formatStereo = 0;
    for (;;)
    {
        uint8_t header[CHUNK_HEADER_BYTES];
        // This is also how the walk ends without a data chunk: every round consumes at least these
        // eight bytes, so the file runs out and the read fails.
        if (!ReadExactly(file, header, sizeof header)) return 0;
        tByteReader reader = stdBytes_Reader(header + 4, 4);
        const uint32_t length = stdBytes_ReadU32(&reader);
        const long here = stdCore_host->fileTell(file);
        // Checked before any skip or allocation can rely on the length. Both sides are widened to
        // 64 bits so that a huge length cannot turn negative.
        if (here < 0 || static_cast<uint64_t>(length) > static_cast<uint64_t>(end - here)) return 0;
        if (std::memcmp(header, "data", 4) == 0)
        {
            // The format must come first, because the samples cannot be described without it. The
            // outputs are written only past this point, so a failure leaves them alone.
            if (!haveFormat || length == 0) return 0;
            if (rate) *rate = formatRate;
            if (bits) *bits = formatBits;
            if (stereo) *stereo = formatStereo;
            if (dataOffset) *dataOffset = static_cast<uint32_t>(here);
            return length;
        }
        // An odd chunk is followed by a pad byte that its length does not count: 5 skips 6.
        uint32_t skip = length + (length & 1);
        if (std::memcmp(header, "fmt ", 4) == 0)
        {
            uint8_t format[FORMAT_BYTES];
            // A longer format chunk is fine; only its first 16 bytes are read and the rest is
            // skipped.
            if (length < FORMAT_BYTES || !ReadExactly(file, format, sizeof format)) return 0;
            tByteReader r = stdBytes_Reader(format, sizeof format);
            // Only plain PCM samples can be handed to a buffer: anything else would play as noise.
            const uint32_t tag = stdBytes_ReadU16(&r);
            if (tag != WAVE_FORMAT_PCM)
            {
                STD_REPORT(printError, "WAVE data in format %u (%s) is not PCM.\n", tag, WaveFormatName(tag));
                return 0;
            }
            const uint32_t channels = stdBytes_ReadU16(&r);
            formatRate = stdBytes_ReadU32(&r);
            stdBytes_ReadU32(&r); // bytes per second
            const uint32_t blockAlign = stdBytes_ReadU16(&r);
            if (channels < 1 || channels > 2 || blockAlign % channels != 0) return 0;
            // The sample size comes from the block size, not from the bits field that follows it:
            // 4 bytes per block in stereo give 4 / 2 * 8 = 16 bits.
            formatBits = blockAlign / channels * 8;
            if (formatBits != 8 && formatBits != 16) return 0;
            formatStereo = channels == 2;
            haveFormat = true;
            // These bytes are already behind the file position. An 18-byte chunk leaves 2 to skip;
            // without the subtraction the walk would land inside a later chunk.
            skip -= FORMAT_BYTES;
        }
        if (skip && stdCore_host->fileSeek(file, static_cast<long>(skip), STDFILE_SEEK_CUR) != 0) return 0;
    }
}
