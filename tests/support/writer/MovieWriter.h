// Writes movies in the host's movie container: a header with the stream
// table, then frames (video pictures in the block codec, IMA-ADPCM audio,
// a timeline with the duration), each with its own frame header.
#pragma once

#include <cstdint>
#include <vector>

#include "support/writer/ChunkWriter.h"

namespace romwriter {

class MovieWriter {
public:
    static constexpr uint8_t kVideo = 0;
    static constexpr uint8_t kAudio = 1;
    static constexpr uint8_t kTimeline = 2;
    static constexpr uint32_t kMaxPayload = 0x40000;

    // Stream records; each returns the stream's index.
    uint32_t AddVideoStream(uint32_t width, uint32_t height);
    uint32_t AddAudioStream(uint32_t sampleRate, uint32_t channels);
    uint32_t AddTimelineStream();
    void AddFrame(uint32_t stream, uint64_t timestampUs, const Bytes& payload);
    // The whole file.
    Bytes Finish() const;

    // A picture from Y, U and V planes (U and V at half size); uniform
    // blocks are written flat.
    static Bytes EncodePicture(uint32_t width, uint32_t height, const std::vector<uint8_t>& y,
                               const std::vector<uint8_t>& u, const std::vector<uint8_t>& v);
    // A picture of one colour.
    static Bytes EncodeSolidPicture(uint32_t width, uint32_t height, uint8_t y, uint8_t u, uint8_t v);
    // Interleaved 16-bit samples; decoded is what a decoder gives back.
    static Bytes EncodeAudio(const std::vector<int16_t>& samples, uint32_t channels, std::vector<int16_t>* decoded);
    static Bytes Timeline(uint64_t durationUs);

private:
    struct Stream {
        uint8_t type;
        uint8_t codec;
        uint32_t a;
        uint32_t b;
    };
    struct Frame {
        uint32_t stream;
        uint64_t timestampUs;
        Bytes payload;
    };
    std::vector<Stream> mStreams;
    std::vector<Frame> mFrames;
};

// A test movie: pictures of changing solid colours at 30 a second, and
// optionally a tone in IMA-ADPCM frames of 1,024 samples.
struct TestMovieParams {
    uint32_t width = 64;
    uint32_t height = 32;
    uint32_t pictures = 10;
    uint32_t sampleRate = 32000;
    uint32_t channels = 2; // 0: no audio
    bool timeline = true;
};
Bytes MakeTestMovie(const TestMovieParams& params);
// The luma of picture i of a test movie.
uint8_t TestMovieLuma(uint32_t picture);

} // namespace romwriter
