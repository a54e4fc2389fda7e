#include "platAudio.h"

#include "platMusic.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

// The sample memory a buffer and its duplicates share: what the caller wrote, and the device's
// copies of it, one per channel, so that a flat voice can send each channel to its own speaker.
struct tPlatAudioData
{
    int refs;
    int channels;
    int rate;
    int bits;
    uint32_t bytes;
    std::vector<uint8_t> memory;
    ALuint channelBuffers[2]; // the right one is the left one for mono data
    bool uploaded;
};

struct tPlatAudio3D
{
    tPlatAudioBuffer* owner;
};

struct tPlatAudioBuffer
{
    tPlatAudioData* data;
    ALuint sources[2]; // left and right speaker of a flat voice; a spatial one uses the first
    bool attached;
    bool spatial;
    bool locked;
    int volume;
    int pan;
    uint32_t frequency;
    int mode3D;
    float position[3];
    float velocity[3];
    tPlatAudio3D view;
    tPlatAudioBuffer* next; // every live buffer, so the shutdown releases what callers forgot
};

namespace
{
ALCdevice* device;
ALCcontext* context;
bool loopback;
int deviceRate;
int masterVolume;
float absorption;
bool haveEfx;
tPlatAudioBuffer* buffers;
LPALCRENDERSAMPLESSOFT renderSamples;

// The feeder of the music stream for a real device, which plays on by itself as a drive does.
std::thread feeder;
std::atomic<bool> feederRun;

// Frames rendered between two feeds of the music stream: far less than one stream buffer.
constexpr int RENDER_STEP = 512;
constexpr float SPEAKER_LEFT[3] = {-1.0f, 0.0f, 0.0f};
constexpr float SPEAKER_RIGHT[3] = {1.0f, 0.0f, 0.0f};
// Sound coordinates are half a metre per unit (the distance factor of the design).
constexpr float SPEED_OF_SOUND_UNITS = 686.0f;

float Gain(int hundredths)
{
    if (hundredths <= -10000) return 0.0f;
    return static_cast<float>(std::pow(10.0, std::min(hundredths, 0) / 2000.0));
}

// The design's coordinates are left-handed with z forward; OpenAL's forward is -z.
void ToAL(const float in[3], float out[3])
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = -in[2];
}

ALenum MonoFormat(int bits)
{
    return bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
}

bool Flat(const tPlatAudioBuffer* b)
{
    return !b->spatial || b->mode3D == PLATAUDIO_3D_DISABLE;
}

// Puts the voice's volume, pan, pitch and placement on its sources.
void Apply(tPlatAudioBuffer* b)
{
    // The master volume is the effects' own: it is applied per voice, as the listener's gain would
    // also turn down the music stream.
    const float gain = Gain(b->volume) * Gain(masterVolume);
    const float pitch =
        b->data->rate > 0 ? static_cast<float>(b->frequency) / static_cast<float>(b->data->rate) : 1.0f;
    for (ALuint s : b->sources)
    {
        alSourcef(s, AL_PITCH, std::clamp(pitch, 0.01f, 255.0f));
        alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
        if (haveEfx) alSourcef(s, AL_AIR_ABSORPTION_FACTOR, absorption);
    }
    if (Flat(b))
    {
        // A pan only ever attenuates the side away from it.
        const int centred = b->spatial ? 0 : b->pan;
        alSourcei(b->sources[0], AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcei(b->sources[1], AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcefv(b->sources[0], AL_POSITION, SPEAKER_LEFT);
        alSourcefv(b->sources[1], AL_POSITION, SPEAKER_RIGHT);
        alSource3f(b->sources[0], AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        alSource3f(b->sources[1], AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        alSourcef(b->sources[0], AL_GAIN, gain * Gain(-std::max(centred, 0)));
        alSourcef(b->sources[1], AL_GAIN, gain * Gain(std::min(centred, 0)));
        return;
    }
    float p[3], v[3];
    ToAL(b->position, p);
    ToAL(b->velocity, v);
    // A placed sound is heard as one point: stereo data plays both its channels from that point, each
    // at half the gain (their mean), mono data only from the first source.
    const bool stereo = b->data->channels == 2;
    for (int i = 0; i < (stereo ? 2 : 1); ++i)
    {
        alSourcei(b->sources[i], AL_SOURCE_RELATIVE,
                  b->mode3D == PLATAUDIO_3D_HEADRELATIVE ? AL_TRUE : AL_FALSE);
        alSourcefv(b->sources[i], AL_POSITION, p);
        alSourcefv(b->sources[i], AL_VELOCITY, v);
        alSourcef(b->sources[i], AL_GAIN, stereo ? 0.5f * gain : gain);
    }
    if (!stereo) alSourcef(b->sources[1], AL_GAIN, 0.0f);
}

void Attach(tPlatAudioBuffer* b)
{
    if (b->attached || !b->data->uploaded) return;
    alSourcei(b->sources[0], AL_BUFFER, static_cast<ALint>(b->data->channelBuffers[0]));
    alSourcei(b->sources[1], AL_BUFFER, static_cast<ALint>(b->data->channelBuffers[1]));
    b->attached = true;
}

void Detach(tPlatAudioBuffer* b)
{
    if (!b->attached) return;
    alSourceStopv(2, b->sources);
    alSourcei(b->sources[0], AL_BUFFER, 0);
    alSourcei(b->sources[1], AL_BUFFER, 0);
    b->attached = false;
}

tPlatAudioBuffer* NewVoice(tPlatAudioData* data, bool spatial)
{
    auto* b = new (std::nothrow) tPlatAudioBuffer{};
    if (!b) return nullptr;
    alGetError();
    alGenSources(2, b->sources);
    if (alGetError() != AL_NO_ERROR)
    {
        delete b;
        return nullptr;
    }
    b->data = data;
    b->spatial = spatial;
    b->frequency = static_cast<uint32_t>(data->rate);
    b->mode3D = PLATAUDIO_3D_NORMAL;
    b->view.owner = b;
    ++data->refs;
    b->next = buffers;
    buffers = b;
    Apply(b);
    Attach(b);
    return b;
}

void FreeData(tPlatAudioData* data)
{
    if (--data->refs > 0) return;
    alDeleteBuffers(data->channels, data->channelBuffers);
    delete data;
}

void Unlink(tPlatAudioBuffer* b)
{
    for (tPlatAudioBuffer** p = &buffers; *p; p = &(*p)->next)
        if (*p == b)
        {
            *p = b->next;
            return;
        }
}

bool Live(const tPlatAudioBuffer* b)
{
    return device && b;
}

// Splits interleaved frames into one run per channel and hands them to the device.
bool Upload(tPlatAudioData* data)
{
    alGetError();
    if (data->channels == 1)
    {
        alBufferData(data->channelBuffers[0], MonoFormat(data->bits), data->memory.data(),
                     static_cast<ALsizei>(data->bytes), data->rate);
    }
    else
    {
        const size_t sample = static_cast<size_t>(data->bits / 8);
        const size_t frames = data->bytes / (2 * sample);
        std::vector<uint8_t> side(frames * sample);
        for (int c = 0; c < 2; ++c)
        {
            for (size_t f = 0; f < frames; ++f)
                std::memcpy(&side[f * sample], &data->memory[(2 * f + static_cast<size_t>(c)) * sample], sample);
            alBufferData(data->channelBuffers[c], MonoFormat(data->bits), side.data(),
                         static_cast<ALsizei>(side.size()), data->rate);
        }
    }
    // A refused upload leaves the device's copy as it was.
    const bool ok = alGetError() == AL_NO_ERROR;
    if (ok) data->uploaded = true;
    return ok;
}

void FeederLoop()
{
    while (feederRun.load())
    {
        platMusic_Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool OpenContext(const ALCint* attributes)
{
    context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context))
    {
        if (context) alcDestroyContext(context);
        context = nullptr;
        alcCloseDevice(device);
        device = nullptr;
        return false;
    }
    haveEfx = alcIsExtensionPresent(device, "ALC_EXT_EFX") != ALC_FALSE;
    alSpeedOfSound(SPEED_OF_SOUND_UNITS);
    alDistanceModel(AL_NONE);
    masterVolume = 0;
    absorption = 0.0f;
    alListenerf(AL_GAIN, 1.0f);
    return true;
}
} // namespace

namespace
{
// The sound library and the system's sound layer beneath it tell standard error about every output
// they try and fail to open (a machine without a sound card gets a screenful); the caller says the
// one thing a player needs to know instead.
ALCdevice* OpenDeviceQuietly()
{
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const bool redirected = saved >= 0 && quiet >= 0 && dup2(quiet, STDERR_FILENO) >= 0;
    ALCdevice* opened = alcOpenDevice(nullptr);
    if (redirected) dup2(saved, STDERR_FILENO);
    if (quiet >= 0) close(quiet);
    if (saved >= 0) close(saved);
    return opened;
}
} // namespace

int platAudio_Startup(int rate)
{
    if (device) return 0;
    device = OpenDeviceQuietly();
    if (!device) return 0;
    const ALCint attributes[] = {ALC_FREQUENCY, rate, 0};
    if (!OpenContext(attributes)) return 0;
    loopback = false;
    deviceRate = rate;
    feederRun = true;
    feeder = std::thread(FeederLoop);
    return 1;
}

int platAudio_StartupLoopback(int rate)
{
    if (device || alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") == ALC_FALSE) return 0;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !renderSamples) return 0;
    device = open(nullptr);
    if (!device) return 0;
    // No head-related filtering: each speaker must carry exactly what was sent to it.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, rate, ALC_HRTF_SOFT, ALC_FALSE, 0};
    if (!OpenContext(attributes)) return 0;
    loopback = true;
    deviceRate = rate;
    return 1;
}

void platAudio_Shutdown()
{
    if (!device) return;
    if (feeder.joinable())
    {
        feederRun = false;
        feeder.join();
    }
    platMusic_Shutdown();
    while (buffers) platAudio_BufferRelease(buffers);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    context = nullptr;
    device = nullptr;
    loopback = false;
    deviceRate = 0;
}

int platAudio_IsOpen()
{
    return device ? 1 : 0;
}

int platAudio_Render(float* out, int frames)
{
    if (!loopback || !out || frames < 0) return 0;
    while (frames > 0)
    {
        const int step = std::min(frames, RENDER_STEP);
        platMusic_Pump();
        renderSamples(device, out, step);
        out += 2 * step;
        frames -= step;
    }
    return 1;
}

void platAudio_SetMasterVolume(int hundredths)
{
    if (!device) return;
    masterVolume = std::clamp(hundredths, -10000, 0);
    for (tPlatAudioBuffer* b = buffers; b; b = b->next)
        Apply(b);
}

int platAudio_GetMasterVolume()
{
    return masterVolume;
}

void platAudio_SetListener(const float position[3], const float front[3], const float top[3])
{
    if (!device || !position || !front || !top) return;
    float p[3], orientation[6];
    ToAL(position, p);
    ToAL(front, orientation);
    ToAL(top, orientation + 3);
    alListenerfv(AL_POSITION, p);
    alListenerfv(AL_ORIENTATION, orientation);
}

void platAudio_SetAbsorption(float factor)
{
    if (!device) return;
    absorption = std::clamp(factor, 0.0f, 10.0f);
    for (tPlatAudioBuffer* b = buffers; b; b = b->next) Apply(b);
}

tPlatAudioBuffer* platAudio_BufferCreate(int channels, int rate, int bits, uint32_t bytes, int spatial)
{
    if (!device || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate <= 0) return nullptr;
    const uint32_t frame = static_cast<uint32_t>(channels * bits / 8);
    if (bytes < frame) return nullptr;
    auto* data = new (std::nothrow) tPlatAudioData{};
    if (!data) return nullptr;
    data->channels = channels;
    data->rate = rate;
    data->bits = bits;
    data->bytes = bytes - bytes % frame;
    alGetError();
    alGenBuffers(channels, data->channelBuffers);
    if (alGetError() != AL_NO_ERROR)
    {
        delete data;
        return nullptr;
    }
    if (channels == 1) data->channelBuffers[1] = data->channelBuffers[0];
    try
    {
        // Silence: 8-bit samples are unsigned.
        data->memory.assign(bytes, bits == 8 ? 0x80 : 0x00);
    }
    catch (const std::bad_alloc&)
    {
        alDeleteBuffers(channels, data->channelBuffers);
        delete data;
        return nullptr;
    }
    tPlatAudioBuffer* b = NewVoice(data, spatial != 0);
    if (!b)
    {
        alDeleteBuffers(channels, data->channelBuffers);
        delete data;
        return nullptr;
    }
    Upload(data);
    Attach(b);
    return b;
}

tPlatAudioBuffer* platAudio_BufferDuplicate(tPlatAudioBuffer* original)
{
    if (!Live(original)) return nullptr;
    tPlatAudioBuffer* b = NewVoice(original->data, original->spatial);
    if (!b) return nullptr;
    b->volume = original->volume;
    b->pan = original->pan;
    b->frequency = original->frequency;
    Apply(b);
    return b;
}

void platAudio_BufferRelease(tPlatAudioBuffer* b)
{
    if (!Live(b)) return;
    Detach(b);
    alDeleteSources(2, b->sources);
    Unlink(b);
    FreeData(b->data);
    delete b;
}

uint32_t platAudio_BufferSize(const tPlatAudioBuffer* b)
{
    return Live(b) ? b->data->bytes : 0;
}

void* platAudio_BufferLock(tPlatAudioBuffer* b, uint32_t bytes)
{
    if (!Live(b) || b->locked || bytes == 0 || bytes > b->data->bytes) return nullptr;
    b->locked = true;
    return b->data->memory.data();
}

int platAudio_BufferUnlock(tPlatAudioBuffer* b, void* data, uint32_t bytes)
{
    if (!Live(b) || !b->locked || data != b->data->memory.data() || bytes > b->data->bytes) return 0;
    b->locked = false;
    // The device refuses new data for memory a voice holds: this voice lets go for the moment.
    Detach(b);
    const bool ok = Upload(b->data);
    Attach(b);
    Apply(b);
    return ok ? 1 : 0;
}

int platAudio_BufferPlay(tPlatAudioBuffer* b, int loop)
{
    if (!Live(b)) return 0;
    Attach(b);
    if (!b->attached) return 0;
    alSourcei(b->sources[0], AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcei(b->sources[1], AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    ALint state = AL_STOPPED;
    alGetSourcei(b->sources[0], AL_SOURCE_STATE, &state);
    // Both speakers start in the same mix so the two channels stay in step.
    if (state != AL_PLAYING) alSourcePlayv(2, b->sources);
    return 1;
}

int platAudio_BufferStop(tPlatAudioBuffer* b)
{
    if (!Live(b)) return 0;
    alSourceRewindv(2, b->sources);
    return 1;
}

int platAudio_BufferPause(tPlatAudioBuffer* b)
{
    if (!Live(b)) return 0;
    ALint state = AL_STOPPED;
    alGetSourcei(b->sources[0], AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) alSourcePausev(2, b->sources);
    return 1;
}

int platAudio_BufferStatus(tPlatAudioBuffer* b, uint32_t* position)
{
    if (!Live(b)) return -1;
    ALint state = AL_STOPPED, offset = 0;
    alGetSourcei(b->sources[0], AL_SOURCE_STATE, &state);
    alGetSourcei(b->sources[0], AL_SAMPLE_OFFSET, &offset);
    if (position)
        *position = static_cast<uint32_t>(std::max(offset, 0)) * static_cast<uint32_t>(b->data->channels * b->data->bits / 8);
    return state == AL_PLAYING ? 1 : 0;
}

void platAudio_BufferSetVolume(tPlatAudioBuffer* b, int hundredths)
{
    if (!Live(b)) return;
    b->volume = std::clamp(hundredths, -10000, 0);
    Apply(b);
}

int platAudio_BufferGetVolume(const tPlatAudioBuffer* b)
{
    return Live(b) ? b->volume : 0;
}

void platAudio_BufferSetPan(tPlatAudioBuffer* b, int pan)
{
    if (!Live(b)) return;
    b->pan = std::clamp(pan, -10000, 10000);
    Apply(b);
}

int platAudio_BufferGetPan(const tPlatAudioBuffer* b)
{
    return Live(b) ? b->pan : 0;
}

void platAudio_BufferSetFrequency(tPlatAudioBuffer* b, uint32_t hz)
{
    if (!Live(b)) return;
    // 0 asks for the sample memory's own rate, as the design's sound system reads it.
    b->frequency = hz ? std::clamp<uint32_t>(hz, 100, 200000) : static_cast<uint32_t>(b->data->rate);
    Apply(b);
}

uint32_t platAudio_BufferGetFrequency(const tPlatAudioBuffer* b)
{
    return Live(b) ? b->frequency : 0;
}

tPlatAudio3D* platAudio_Get3D(tPlatAudioBuffer* b)
{
    return Live(b) && b->spatial ? &b->view : nullptr;
}

void platAudio_3DSetMode(tPlatAudio3D* view, int mode)
{
    if (!device || !view || mode < PLATAUDIO_3D_NORMAL || mode > PLATAUDIO_3D_DISABLE) return;
    view->owner->mode3D = mode;
    Apply(view->owner);
}

void platAudio_3DSetPosition(tPlatAudio3D* view, const float position[3])
{
    if (!device || !view || !position) return;
    std::memcpy(view->owner->position, position, sizeof view->owner->position);
    Apply(view->owner);
}

void platAudio_3DSetVelocity(tPlatAudio3D* view, const float velocity[3])
{
    if (!device || !view || !velocity) return;
    std::memcpy(view->owner->velocity, velocity, sizeof view->owner->velocity);
    Apply(view->owner);
}
