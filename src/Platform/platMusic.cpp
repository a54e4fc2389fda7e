/*
 * Streams numbered music files through one OpenAL source, a few short buffers at a time.
 * PumpLocked is the centre: it takes back the buffers already heard, has the current decoder fill
 * them as 16-bit stereo, queues them again and moves on to the next file when one runs out. The
 * stream advances only inside a pump, whether from platMusic_Pump, from starting a range or from
 * asking if it still plays. The public functions take one shared lock and then work through the
 * helpers; the OpenAL objects exist only between a successful startup and the shutdown.
 */
#include "platMusic.h"

#include "platAudio.h"
#include "platFile.h"

#include <AL/al.h>
#include <AL/alext.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// The four buffers hold 4 * 4096 = 16384 frames, about 0.74 s at 22050 Hz. Pumps further apart
// than that let the source run dry.
constexpr int STREAM_BUFFERS = 4;
constexpr int STREAM_FRAMES = 4096; // per stream buffer: 0.19 s at 22050 Hz
constexpr const char* DEFAULT_FOLDER = "music";

// A track's samples as interleaved 16-bit stereo frames.
class tDecoder
{
public:
    // OpenTrack hands decoders out as base pointers, so deleting one must reach the derived
    // destructor, which closes the file.
    virtual ~tDecoder() = default;
    // Up to `frames` frames into out; 0 at the end of the track (or when it cannot be read on).
    virtual int Read(int16_t* out, int frames) = 0;
    int rate = 0;
};

// PCM WAVE: the chunk list is walked for "fmt " and "data"; 8 or 16 bits, one or two channels.
class tWaveDecoder : public tDecoder
{
public:
    // Open leaves the file to this destructor when it rejects it, so its early returns need no
    // cleanup of their own.
    ~tWaveDecoder() override { platFile_Close(file); }

    // Succeeds with the file positioned at the first sample and left holding the byte count of the
    // data. The format must come before the data, since nothing could be decoded without it.
    bool Open(const char* path)
    {
        file = platFile_Open(path, "rb");
        if (!file) return false;
        uint8_t head[12];
        if (platFile_Read(file, head, 12) != 12 || std::memcmp(head, "RIFF", 4) || std::memcmp(head + 8, "WAVE", 4))
            return false;
        bool haveFormat = false;
        for (;;)
        {
            uint8_t chunk[8];
            if (platFile_Read(file, chunk, 8) != 8) return false;
            const uint32_t length = Le32(chunk + 4);
            if (!std::memcmp(chunk, "fmt ", 4))
            {
                uint8_t format[16];
                if (length < 16 || platFile_Read(file, format, 16) != 16) return false;
                channels = Le16(format + 2);
                rate = static_cast<int>(Le32(format + 4));
                bits = Le16(format + 14);
                if (Le16(format) != 1 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate <= 0)
                    return false;
                haveFormat = true;
                // Chunks are padded to an even length. A format chunk of 18 bytes has 16 read and
                // 2 skipped here; an unknown chunk of 5 bytes is skipped as 6.
                if (platFile_Seek(file, static_cast<long>((length - 16) + (length & 1)), PLATFILE_SEEK_CUR)) return false;
            }
            else if (!std::memcmp(chunk, "data", 4))
            {
                if (!haveFormat) return false;
                left = length;
                return true;
            }
            else if (platFile_Seek(file, static_cast<long>(length + (length & 1)), PLATFILE_SEEK_CUR))
                return false;
        }
    }

    // Asks only for whole frames: with 10 bytes left and 4 bytes a frame, at most 8 are read, and
    // the next call finds no whole frame and returns 0.
    int Read(int16_t* out, int frames) override
    {
        const size_t frameBytes = static_cast<size_t>(channels * bits / 8);
        const size_t want = std::min<size_t>(static_cast<size_t>(frames) * frameBytes, left - left % frameBytes);
        raw.resize(want);
        const size_t got = want ? platFile_Read(file, raw.data(), want) : 0;
        const int n = static_cast<int>(got / frameBytes);
        left -= static_cast<uint32_t>(got);
        for (int f = 0; f < n; ++f)
            for (int c = 0; c < 2; ++c)
            {
                // A mono file uses channel 0 for both sides, so the output is stereo either way.
                const size_t at = static_cast<size_t>(f) * frameBytes + static_cast<size_t>(channels == 2 ? c : 0) * (bits / 8);
                // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
                // becomes 32512. 16-bit samples are signed, low byte first.
                out[2 * f + c] = bits == 8 ? static_cast<int16_t>((raw[at] - 128) * 256)
                                           : static_cast<int16_t>(raw[at] | raw[at + 1] << 8);
            }
        return n;
    }

private:
    static uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
    static int Le16(const uint8_t* p) { return p[0] | p[1] << 8; }

    tPlatFile* file = nullptr;
    int channels = 0;
    int bits = 0;
    uint32_t left = 0;
    std::vector<uint8_t> raw;
};

// Follows the fread contract libvorbisfile expects: the result counts items, not bytes, and an
// item size of 0 must not reach the division.
size_t VorbisRead(void* out, size_t size, size_t count, void* source)
{
    return size ? platFile_Read(static_cast<tPlatFile*>(source), out, size * count) / size : 0;
}

int VorbisSeek(void* source, ogg_int64_t offset, int origin)
{
    return platFile_Seek(static_cast<tPlatFile*>(source), static_cast<long>(offset), origin);
}

long VorbisTell(void* source)
{
    return platFile_Tell(static_cast<tPlatFile*>(source));
}

// Ogg Vorbis through libvorbisfile, reading through the host file layer.
class tVorbisDecoder : public tDecoder
{
public:
    // Exactly one side closes the file: the library once it has opened the stream, this class
    // before that. Doing both would close it twice.
    ~tVorbisDecoder() override
    {
        if (open) ov_clear(&vf);
        else platFile_Close(file);
    }

    bool Open(const char* path)
    {
        file = platFile_Open(path, "rb");
        if (!file) return false;
        // The library closes the file through the close callback once it owns it.
        const ov_callbacks callbacks = {VorbisRead, VorbisSeek,
                                        [](void* source) { return platFile_Close(static_cast<tPlatFile*>(source)); },
                                        VorbisTell};
        if (ov_open_callbacks(file, &vf, nullptr, 0, callbacks) != 0) return false;
        open = true;
        const vorbis_info* info = ov_info(&vf, -1);
        // The library already owns the file here, so a stream rejected for its format is still
        // closed through ov_clear.
        if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0) return false;
        rate = static_cast<int>(info->rate);
        channels = info->channels;
        return true;
    }

    // ov_read may give less than was asked, so the loop goes on until the request is filled or the
    // track ends.
    int Read(int16_t* out, int frames) override
    {
        int done = 0;
        std::vector<int16_t> pcm(static_cast<size_t>(frames) * 2);
        while (done < frames)
        {
            int section = 0;
            const long got = ov_read(&vf, reinterpret_cast<char*>(pcm.data()), (frames - done) * channels * 2, 0, 2, 1,
                                     &section);
            if (got <= 0) break; // the end, or damage: the track ends there
            const vorbis_info* info = ov_info(&vf, section);
            // A chained file may change format between sections. The rate was fixed when the track
            // was opened, so the track ends at a section that differs.
            if (!info || info->channels != channels || info->rate != rate) break;
            const int n = static_cast<int>(got / (2 * channels));
            for (int f = 0; f < n; ++f)
            {
                out[2 * (done + f)] = pcm[static_cast<size_t>(f * channels)];
                // The index channels - 1 is the second sample of a stereo frame and the only
                // sample of a mono one.
                out[2 * (done + f) + 1] = pcm[static_cast<size_t>(f * channels + channels - 1)];
            }
            done += n;
        }
        return done;
    }

private:
    tPlatFile* file = nullptr;
    OggVorbis_File vf{};
    bool open = false;
    int channels = 0;
};

// Held by the public functions while they touch the state below, because the feeder and the game
// may call from different threads.
std::recursive_mutex lock;
bool opened;
std::string folder;
ALuint source;
ALuint streamBuffers[STREAM_BUFFERS];
// Buffers not on the source's queue. PumpLocked may fill only these, as OpenAL does not let a
// queued buffer be rewritten.
std::vector<ALuint> freeBuffers;
// Rate of the buffers last queued, 0 after a stop; it tells PumpLocked when a new track has to
// wait.
int queuedRate;
bool playing;
int currentTrack;
int endTrack; // one past the last track to play
std::unique_ptr<tDecoder> decoder;
float volume = 1.0f;
std::vector<int16_t> pcm;

std::string TrackPath(int track, const char* extension)
{
    char name[32];
    std::snprintf(name, sizeof name, "track%02d.%s", track, extension);
    return folder + "/" + name;
}

bool FileExists(const std::string& path)
{
    tPlatFileInfo info;
    return platFile_GetInfo(path.c_str(), &info) && !(info.attributes & PLATFILE_ATTR_DIRECTORY);
}

// The ogg file is preferred, and a wav of the same number is the fallback even when the ogg exists
// but does not open.
std::unique_ptr<tDecoder> OpenTrack(int track)
{
    const std::string ogg = TrackPath(track, "ogg");
    if (FileExists(ogg))
    {
        auto d = std::make_unique<tVorbisDecoder>();
        if (d->Open(ogg.c_str())) return d;
    }
    const std::string wav = TrackPath(track, "wav");
    if (FileExists(wav))
    {
        auto d = std::make_unique<tWaveDecoder>();
        if (d->Open(wav.c_str())) return d;
    }
    return nullptr;
}

// Tests for the file only, not whether it decodes, so a damaged file still counts as a track. The
// result is false until opened is set.
bool HasTrackLocked(int track)
{
    return opened && track >= 1 && track <= PLATMUSIC_MAX_TRACK &&
           (FileExists(TrackPath(track, "ogg")) || FileExists(TrackPath(track, "wav")));
}

int LastTrackLocked()
{
    for (int t = PLATMUSIC_MAX_TRACK; t >= 1; --t)
        if (HasTrackLocked(t)) return t;
    return 0;
}

void Reclaim()
{
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0)
    {
        ALuint b = 0;
        alSourceUnqueueBuffers(source, 1, &b);
        freeBuffers.push_back(b);
    }
}

int Queued()
{
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    return queued;
}

// Opens the next track of the range that the disc has; false at the end of the range.
bool NextTrack()
{
    decoder.reset();
    while (++currentTrack < endTrack)
    {
        decoder = OpenTrack(currentTrack);
        if (decoder) return true;
    }
    // The last buffers may still be sounding at this point, so the current track reads 0 while the
    // music still counts as playing.
    currentTrack = 0;
    return false;
}

void StopLocked()
{
    playing = false;
    currentTrack = 0;
    decoder.reset();
    if (!opened) return;
    // Stopping marks the queued buffers as processed, which is what lets Reclaim unqueue them. The
    // free list is then rebuilt whole, so it holds each buffer once.
    alSourceStop(source);
    Reclaim();
    alSourcei(source, AL_BUFFER, 0);
    freeBuffers.assign(streamBuffers, streamBuffers + STREAM_BUFFERS);
    queuedRate = 0;
}

void PumpLocked()
{
    if (!opened || !playing) return;
    Reclaim();
    while (!freeBuffers.empty() && decoder)
    {
        // Buffers of one queue share one rate: a track at another rate waits for the queue to drain.
        if (decoder->rate != queuedRate && Queued() > 0) break;
        const int n = decoder->Read(pcm.data(), STREAM_FRAMES);
        if (n <= 0)
        {
            // Either a new decoder is in place or none is left. Going round again tests the new
            // track's rate before any of it is decoded.
            NextTrack();
            continue;
        }
        const ALuint b = freeBuffers.back();
        // A frame is two 16-bit samples, hence 4 bytes; 4096 frames are 16384 bytes. OpenAL copies
        // them, so pcm can be reused at once.
        alBufferData(b, AL_FORMAT_STEREO16, pcm.data(), n * 4, decoder->rate);
        alSourceQueueBuffers(source, 1, &b);
        freeBuffers.pop_back();
        queuedRate = decoder->rate;
    }
    // The range ends only when no decoder is left and the queue is empty too, so the last buffers
    // are heard out.
    const int queued = Queued();
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // Starting, a stall, or the first buffers at a new rate.
    if (queued > 0 && state != AL_PLAYING) alSourcePlay(source);
    else if (queued == 0 && !decoder)
        playing = false;
}
} // namespace

int platMusic_Startup(const char* name)
{
    std::lock_guard guard(lock);
    if (opened || !platAudio_IsOpen()) return 0;
    folder = name && *name ? name : DEFAULT_FOLDER;
    opened = true; // for the track search
    if (!LastTrackLocked())
    {
        opened = false;
        return 0;
    }
    // Clears any older error, so the check below judges only the two calls that create the
    // objects.
    alGetError();
    alGenSources(1, &source);
    alGenBuffers(STREAM_BUFFERS, streamBuffers);
    if (alGetError() != AL_NO_ERROR)
    {
        opened = false;
        return 0;
    }
    // The tracks' two channels go to the two speakers as they are.
    alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    // Relative to the listener and without rolloff, the music keeps its level wherever the
    // listener goes.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcef(source, AL_GAIN, volume);
    freeBuffers.assign(streamBuffers, streamBuffers + STREAM_BUFFERS);
    pcm.resize(static_cast<size_t>(STREAM_FRAMES) * 2);
    queuedRate = 0;
    return 1;
}

void platMusic_Shutdown()
{
    std::lock_guard guard(lock);
    if (!opened) return;
    // The buffers must be off the source before they are deleted: OpenAL refuses to delete one
    // still attached.
    StopLocked();
    alDeleteSources(1, &source);
    alDeleteBuffers(STREAM_BUFFERS, streamBuffers);
    opened = false;
    volume = 1.0f;
}

int platMusic_IsOpen()
{
    std::lock_guard guard(lock);
    return opened ? 1 : 0;
}

int platMusic_HasTrack(int track)
{
    std::lock_guard guard(lock);
    return HasTrackLocked(track) ? 1 : 0;
}

int platMusic_LastTrack()
{
    std::lock_guard guard(lock);
    return opened ? LastTrackLocked() : 0;
}

// With 12 as the highest track, 3 and 6 play tracks 3 to 5, while 3 and 0 play 3 to 12, as does an
// end not above first. A first track that is not on the disc leaves the current music running; one
// that fails to open has already stopped it.
int platMusic_Play(int first, int end)
{
    std::lock_guard guard(lock);
    if (!opened || !HasTrackLocked(first)) return 0;
    StopLocked();
    decoder = OpenTrack(first);
    if (!decoder) return 0;
    currentTrack = first;
    const int discEnd = LastTrackLocked() + 1;
    endTrack = end > first && end < discEnd ? end : discEnd;
    playing = true;
    PumpLocked();
    return 1;
}

void platMusic_Stop()
{
    std::lock_guard guard(lock);
    StopLocked();
}

int platMusic_IsPlaying()
{
    std::lock_guard guard(lock);
    // Pumping first lets a queue that has just drained be noticed in this same call.
    PumpLocked();
    return playing ? 1 : 0;
}

int platMusic_CurrentTrack()
{
    std::lock_guard guard(lock);
    return playing ? currentTrack : 0;
}

void platMusic_SetVolume(float v)
{
    std::lock_guard guard(lock);
    // Kept even while closed; the next startup applies it to the new source.
    volume = std::clamp(v, 0.0f, 1.0f);
    if (opened) alSourcef(source, AL_GAIN, volume);
}

float platMusic_GetVolume()
{
    std::lock_guard guard(lock);
    return volume;
}

void platMusic_Pump()
{
    std::lock_guard guard(lock);
    PumpLocked();
}
