#include "support/writer/AudioMediaWriter.h"

#include <iterator>

namespace romwriter {

namespace {

// PCM is written in the extensible format, which names its channels: the
// sound engine's sources play only media whose channel mask matches the
// channel count.
constexpr uint16_t kTagPcmExtensible = 0xFFFE;
constexpr uint16_t kTagAdpcm = 2;
constexpr uint16_t kMono = 1;
// The one channel of mono media: front centre.
constexpr uint32_t kMonoChannelMask = 4;
constexpr uint16_t kPcmBits = 16;
constexpr uint16_t kPcmBlock = 2;
constexpr uint16_t kAdpcmBits = 4;
// The extensible format's extension: valid bits, channel mask, sub-format.
constexpr uint16_t kPcmExtensionBytes = 22;
// The PCM sub-format's identifier.
constexpr uint8_t kPcmSubFormat[] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                     0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr uint16_t kAdpcmFrameBytes = 8;
constexpr uint32_t kAdpcmBytesPerSecondShift = 1; // half a byte a sample
// A sample chunk: 36 bytes of head (the loop count at byte 28), then one
// 24-byte loop record.
constexpr uint32_t kSmplHead = 36;
constexpr uint32_t kSmplLoopsAt = 28;
constexpr uint32_t kSmplLoopBytes = 24;
// Each cue point: id, position, then 16 bytes left at 0.
constexpr uint32_t kCuePointTail = 16;
// The start and loop states of a DSP-ADPCM format: gain, predictor/scale,
// two history samples, then the loop's three.
constexpr uint32_t kAdpcmStateWords = 7;

void PutChunk(Bytes& out, const char* id, const Bytes& body)
{
    out.insert(out.end(), id, id + 4);
    PutU32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1)
        out.push_back(0);
}

Bytes Format(uint16_t tag, uint32_t rate, uint32_t bytesPerSecond, uint16_t block, uint16_t bits)
{
    Bytes fmt;
    PutU16(fmt, tag);
    PutU16(fmt, kMono);
    PutU32(fmt, rate);
    PutU32(fmt, bytesPerSecond);
    PutU16(fmt, block);
    PutU16(fmt, bits);
    return fmt;
}

// "fmt ", then the loop and the cue points with their labels, then "data".
Bytes Wave(const Bytes& fmt, const Bytes& data, const WaveOptions& options)
{
    Bytes out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    PutChunk(out, "fmt ", fmt);
    if (options.loop) {
        Bytes smpl(kSmplHead + kSmplLoopBytes, 0);
        smpl[kSmplLoopsAt] = 1;
        PutChunk(out, "smpl", smpl);
    }
    if (!options.markers.empty()) {
        Bytes cue;
        PutU32(cue, uint32_t(options.markers.size()));
        Bytes list = {'a', 'd', 't', 'l'};
        for (uint32_t i = 0; i < options.markers.size(); ++i) {
            const WaveMarker& marker = options.markers[i];
            PutU32(cue, i + 1);
            PutU32(cue, marker.position);
            cue.resize(cue.size() + kCuePointTail, 0);
            Bytes label;
            PutU32(label, i + 1);
            label.insert(label.end(), marker.label.begin(), marker.label.end());
            label.push_back(0);
            PutChunk(list, "labl", label);
        }
        PutChunk(out, "cue ", cue);
        PutChunk(out, "LIST", list);
    }
    PutChunk(out, "data", data);
    const uint32_t riff = uint32_t(out.size() - 8);
    for (uint32_t i = 0; i < 4; ++i)
        out[4 + i] = uint8_t(riff >> (8 * i));
    return out;
}

} // namespace

Bytes PcmWave(uint32_t rate, const std::vector<int16_t>& samples, const WaveOptions& options)
{
    Bytes data;
    for (const int16_t sample : samples)
        PutU16(data, uint16_t(sample));
    Bytes fmt = Format(kTagPcmExtensible, rate, rate * kPcmBlock, kPcmBlock, kPcmBits);
    PutU16(fmt, kPcmExtensionBytes);
    PutU16(fmt, kPcmBits);
    PutU32(fmt, kMonoChannelMask);
    fmt.insert(fmt.end(), std::begin(kPcmSubFormat), std::end(kPcmSubFormat));
    return Wave(fmt, data, options);
}

// The format's extension: its size and a reserved word, the channel mask,
// the total sample count, the coefficients, then the start state (the first
// frame's header) and a loop state alike.
Bytes AdpcmWave(uint32_t rate, const AdpcmFrames& adpcm, const WaveOptions& options)
{
    Bytes fmt = Format(kTagAdpcm, rate, rate >> kAdpcmBytesPerSecondShift, kAdpcmFrameBytes, kAdpcmBits);
    PutU16(fmt, 0);
    PutU16(fmt, 0);
    PutU32(fmt, kMonoChannelMask);
    PutU32(fmt, adpcm.samples);
    for (const int16_t c : adpcm.coef)
        PutU16(fmt, uint16_t(c));
    const uint16_t header = adpcm.frames.empty() ? 0 : adpcm.frames[0];
    const uint16_t state[kAdpcmStateWords] = {0, header, 0, 0, header, 0, 0};
    for (const uint16_t word : state)
        PutU16(fmt, word);
    return Wave(fmt, adpcm.frames, options);
}

ResourceRecord AudioSampleRecord(uint32_t nameCRC, const char* name, uint32_t fileId, uint32_t mediaSize,
                                 int dataRecord, uint32_t flags)
{
    ResourceRecord record;
    record.header.nameCRC = nameCRC;
    record.header.type = kResourceTypeAudioSample;
    record.header.name = name;
    record.classData = ChunkWriter(CM_SUBCHUNK_AUDIO_SAMPLE_DATA);
    record.classData.U32(fileId).U32(flags).U32(mediaSize);
    record.dataRecord = dataRecord;
    return record;
}

ChunkWriter AudioSampleDataRecord(const Bytes& media)
{
    return ChunkWriter(CM_SUBCHUNK_AUDIO_SAMPLE_DATA).Sub(ChunkWriter(CM_SUBCHUNK_AUDIO_MEDIA).Raw(media));
}

} // namespace romwriter
