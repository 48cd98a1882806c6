// The host's movie container, read by the demultiplexer. All fields are
// little-endian.
//
//   file header (12 bytes): "HMVF", u16 version (1), u16 stream count
//                           (1..kMaxStreams), u32 largest frame payload
//   stream records (16 bytes each): u8 type (StreamType), u8 codec, u16 0,
//                           u32 a, u32 b, u32 0
//                           video: a width, b height (even, non-zero)
//                           audio: a sample rate, b channel count
//   frames, in file order (16-byte header, then the payload):
//                           u8 stream index, u8 0, u16 0, u32 payload size,
//                           u64 timestamp in microseconds
//
// Video payload (codec kCodecBlockVideo): u16 width, u16 height, then the Y,
// U and V planes (U and V at half width and height) as 8 x 8 blocks in
// raster order, each clipped to its plane: tag 0 and one value (a flat
// block), or tag 1 and the block's pixels row by row.
// Audio payload (codec kCodecImaAdpcm): u16 samples per channel, then per
// channel u16 predictor (signed) and u8 step index (0..88) and u8 0, then
// per channel (samples + 1) / 2 bytes of 4-bit codes, low nibble first.
// Timeline payload: at least 16 bytes; the second u64 is the duration in
// microseconds.
#pragma once

#include <cstdint>

namespace mw::mo::file {

constexpr char kMagic[4] = {'H', 'M', 'V', 'F'};
constexpr uint16_t kVersion = 1;
constexpr uint32_t kFileHeaderSize = 12;
constexpr uint32_t kStreamRecordSize = 16;
constexpr uint32_t kFrameHeaderSize = 16;
constexpr uint32_t kMaxStreams = 8;
// No frame payload may be larger, whatever the header says.
constexpr uint32_t kMaxFramePayload = 0x40000;

enum StreamType : uint8_t { kStreamVideo = 0, kStreamAudio = 1, kStreamTimeline = 2 };
enum Codec : uint8_t { kCodecNone = 0, kCodecBlockVideo = 1, kCodecImaAdpcm = 2 };

constexpr uint32_t kBlockSize = 8;
enum BlockTag : uint8_t { kBlockFlat = 0, kBlockRaw = 1 };
constexpr uint32_t kAudioChannelHeaderSize = 4;
constexpr uint32_t kMaxAudioSamplesPerFrame = 0x4000;

} // namespace mw::mo::file
