/*
 * Turns interleaved 16-bit samples into a complete Ogg Vorbis file held in a string. The samples
 * enter the encoder as blocks of floats and come out as packets, the Ogg stream gathers the
 * packets into pages, and Append copies each page to the result. The three header packets must go
 * in before any audio.
 */
#include "support/oggKit.h"

#include <vorbis/vorbisenc.h>

namespace oggKit
{
namespace
{
// A page only points into the stream's own memory, which later calls on the stream may reuse, so
// its bytes are copied at once.
void Append(std::string* out, const ogg_page& page)
{
    out->append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
    out->append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}
} // namespace

std::string Encode(const std::vector<int16_t>& samples, int channels, int rate)
{
    if (channels < 1 || channels > 2 || rate <= 0) return {};
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.9f) != 0)
    {
        vorbis_info_clear(&info);
        return {};
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1); // a fixed serial number: the same bytes every run

    std::string out;
    ogg_packet header, commentPacket, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    // Flushing closes the page even when it is not full, because Vorbis audio has to begin on a
    // fresh page.
    while (ogg_stream_flush(&stream, &page) != 0)
        Append(&out, page);

    // The samples in blocks, then the end of the stream (a block of none).
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    constexpr size_t CHUNK = 1024;
    // 2500 frames go in as 1024, 1024, 452 and then 0; empty input goes straight to the 0.
    for (size_t done = 0;;)
    {
        const size_t n = frames - done < CHUNK ? frames - done : CHUNK;
        if (n > 0)
        {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(done + i) * static_cast<size_t>(channels) + c] / 32768.0f;
        }
        // A count of 0 marks the end of the input, so the loop below then drains the last blocks.
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        done += n;
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1)
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    Append(&out, page);
            }
        }
        if (n == 0) break;
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        Append(&out, page);

    // The info is cleared last, since the dsp state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}
} // namespace oggKit
