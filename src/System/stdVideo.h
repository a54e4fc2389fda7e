#pragma once
// The cutscene video library: our own container of paletted 8-bit pictures with a palette on the
// frames that change it, a subtitle word and PCM sound on every frame, and a fixed frame period. The
// player (stdSmack) drives it through the few roles a video library offers: open, the due test,
// decode into a destination, the current frame's palette and subtitle, advance, sound on and off,
// close. oztool writes the files with the encoder here.
//
// The file, little-endian:
//   header (32 bytes): "OZVD", version 1 (16 bits), 0 (16 bits), width, height (16 bits each,
//     1..640 and 1..480), frame count (32 bits, 1..STDVIDEO_MAX_FRAMES), frame period in
//     microseconds (32 bits), sound rate in Hz (32 bits, 0 without sound), channels (8 bits, 1 or 2),
//     bits per sample (8 bits, 8 or 16), 0 (16 bits), 0 (32 bits)
//   frame table: per frame its offset from the start of the file and its size (32 bits each)
//   frames, each: flags (32 bits, STDVIDEO_FRAME_PALETTE), subtitle word (32 bits), the palette
//     (768 bytes) when flagged, sound byte count (32 bits) and the samples, picture coding (8 bits)
//     and the picture's bytes up to the end of the frame.
// Picture codings: SAME keeps the picture before (no bytes); RAW is width x height bytes row by row;
// OPS is a list of operations on the picture before, walking its pixels row by row: a byte whose top
// two bits are the kind (0 skip, 1 literal, 2 run; 3 is damage) and whose low six bits are the count
// less one; a count field of 63 is followed by 16 bits, the count being 64 plus them. A literal's
// bytes follow it, a run's one byte follows it. The first frame works on a picture of colour 0.
//
// Every count and size is checked against the picture and the rest of the file: a file that does not
// hold together is refused at open, a frame whose picture does not is refused at decode (the player
// then ends the video), and nothing is ever written outside the picture or the destination.

#include "stdSound.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t STDVIDEO_MAGIC = 0x44565A4F; // "OZVD"
constexpr int STDVIDEO_VERSION = 1;
constexpr int STDVIDEO_HEADER_SIZE = 32;
constexpr int STDVIDEO_MAX_WIDTH = 640;
constexpr int STDVIDEO_MAX_HEIGHT = 480;
constexpr uint32_t STDVIDEO_MAX_FRAMES = 65536;
constexpr uint32_t STDVIDEO_MIN_PERIOD_US = 1000;     // 1000 frames a second
constexpr uint32_t STDVIDEO_MAX_PERIOD_US = 10000000; // one frame in 10 s
constexpr uint32_t STDVIDEO_MIN_RATE = 4000;
constexpr uint32_t STDVIDEO_MAX_RATE = 48000;
// A whole file is read into memory: larger ones are refused.
constexpr size_t STDVIDEO_MAX_FILE_SIZE = 256u << 20;

constexpr uint32_t STDVIDEO_FRAME_PALETTE = 0x1;
// The subtitle word: bit 31 shows the subtitle whatever the player's choice, the low 31 bits are the
// subtitle's entry (0 none).
constexpr uint32_t STDVIDEO_SUBTITLE_ALWAYS = 0x80000000u;
constexpr uint32_t STDVIDEO_SUBTITLE_ENTRY = 0x7FFFFFFFu;

enum : uint8_t
{
    STDVIDEO_PICTURE_SAME = 0,
    STDVIDEO_PICTURE_RAW = 1,
    STDVIDEO_PICTURE_OPS = 2,
};

struct tVideoInfo
{
    int32_t width;
    int32_t height;
    uint32_t frameCount;
    uint32_t periodUs;
    uint32_t soundRate; // 0: no sound
    int32_t soundChannels;
    int32_t soundBits;
};

struct tVideoFrameEntry
{
    uint32_t offset;
    uint32_t size;
};

// The open video. The player reads the first fields; the rest is the library's.
struct tVideo
{
    tVideoInfo info;
    uint32_t currentFrame;
    int32_t newPalette;   // the current frame carries a palette
    uint8_t palette[768]; // the current frame's palette, when it carries one
    uint32_t subtitle;    // the current frame's subtitle word

    uint8_t* data; // the whole file
    size_t size;
    tVideoFrameEntry* frames;
    uint8_t* picture; // width x height, the last picture decoded
    // The destination of decoding: a buffer of width x height pixels, rows pitch bytes apart, the
    // picture going to x, y in it (clipped to it).
    uint8_t* destination;
    int32_t destX, destY, destPitch, destWidth, destHeight;
    // Timing: frame baseFrame was due at baseMs; each later one a period after the one before.
    int32_t timing;
    uint32_t baseMs;
    uint32_t baseFrame;
    tSoundBuffer* sound;
    int32_t soundOn;
    int32_t soundStarted;
};

// What a frame holds, for inspection.
struct tVideoFrameInfo
{
    uint32_t flags;
    uint32_t subtitle;
    uint32_t soundBytes;
    uint8_t coding;
    uint32_t pictureBytes;
};

// Reads the whole file through the host's file slots. Null, with the reason reported, when it cannot
// be read or is no video this library can play.
tVideo* stdVideo_Open(const char* path);
// The same for bytes in memory (copied).
tVideo* stdVideo_OpenMemory(const void* data, size_t size);
void stdVideo_Close(tVideo* video);

// Non-zero while the current frame is not yet due. The first call starts the clock; when the frame
// before was shown more than a period late (after a pause or a stall), the clock starts again from
// then, so a late video does not race to catch up.
int stdVideo_Wait(tVideo* video);
// The milliseconds until the current frame is due, counted as stdVideo_Wait counts them: 0 when it is
// due now or the clock has not started.
uint32_t stdVideo_MsToFrame(const tVideo* video);
// Where DoFrame puts the picture; null pixels: nowhere (the picture is still decoded).
void stdVideo_ToBuffer(tVideo* video, int x, int y, int pitch, int width, int height, uint8_t* pixels);
// Decodes the current frame and copies the picture to the destination; starts the sound with the
// first frame. 0 when the frame's picture is damaged (nothing outside the picture is touched).
int stdVideo_DoFrame(tVideo* video);
// Moves to the next frame (the last one stays current); reads its palette and subtitle.
void stdVideo_NextFrame(tVideo* video);
// 1 plays the sound, 0 silences it (a pause: it goes on where it was).
void stdVideo_SoundOnOff(tVideo* video, int on);
// 1 with the frame's description, 0 for a frame outside the video.
int stdVideo_GetFrameInfo(const tVideo* video, uint32_t frame, tVideoFrameInfo* out);

// Writing ------------------------------------------------------------------------------------------

struct tVideoFrameIn
{
    const uint8_t* picture; // width x height
    const uint8_t* palette; // 768 bytes, or null when the frame keeps the palette
    uint32_t subtitle;
    const uint8_t* sound; // soundBytes of samples in the video's format
    uint32_t soundBytes;
};

// The operations that turn `before` into `after` (width x height pixels each), appended to out.
void stdVideo_EncodeOps(std::vector<uint8_t>* out, const uint8_t* before, const uint8_t* after, int width,
                        int height);
// A whole file: each picture coded as the shortest of SAME, RAW and OPS. 0 when the description is
// outside the format's limits.
int stdVideo_Encode(std::vector<uint8_t>* out, const tVideoInfo* info, const tVideoFrameIn* frames, uint32_t count);
// Encodes and writes the file through the host's file slots; 1 or 0.
int stdVideo_Write(const char* path, const tVideoInfo* info, const tVideoFrameIn* frames, uint32_t count);
