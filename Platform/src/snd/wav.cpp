/*
 * Writes interleaved 16-bit samples to a WAV file. Open writes a complete header for an empty
 * file, Write appends samples and counts their bytes, and Close goes back to fill in the two sizes
 * from that count. The destructor closes too, so a writer that goes out of scope still leaves a
 * finished header. Write and Close do nothing when no file is open.
 */
#include "wav.h"

#include <algorithm>

namespace host::snd {

namespace {

// 12 bytes of RIFF header, 24 of format chunk (8 and its 16 of content) and 8 to open the data
// chunk.
constexpr uint32_t kHeaderBytes = 44;
constexpr uint32_t kFmtChunkBytes = 16;
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kBitsPerSample = 16;
constexpr uint32_t kBytesPerSample = kBitsPerSample / 8;
// Offsets of the two sizes the header gets at the end.
constexpr long kRiffSizeOffset = 4;
constexpr long kDataSizeOffset = 40;
// RIFF sizes are 32 bits: the data stops growing there.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFu - (kHeaderBytes - 8);
constexpr uint64_t kBatchSamples = 1024;

void Put16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// Low half first: 0x11223344 becomes 44 33 22 11.
void Put32(uint8_t* at, uint32_t value)
{
    Put16(at, static_cast<uint16_t>(value));
    Put16(at + 2, static_cast<uint16_t>(value >> 16));
}

// Leaves the file position just after the size, so no samples may be appended afterwards.
void WriteSize(std::FILE* file, long offset, uint32_t value)
{
    uint8_t bytes[4];
    Put32(bytes, value);
    std::fseek(file, offset, SEEK_SET);
    std::fwrite(bytes, 1, sizeof bytes, file);
}

} // namespace

WavWriter::~WavWriter()
{
    Close();
}

bool WavWriter::Open(const std::string& path, uint32_t channels, uint32_t rate)
{
    Close();
    mpFile = std::fopen(path.c_str(), "wb");
    if (mpFile == nullptr)
        return false;
    muiChannels = channels;
    muiDataBytes = 0;
    uint8_t header[kHeaderBytes] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    // Bytes per frame: 2 channels give 4, and at a rate of 32000 the header states 128000 bytes a
    // second.
    const uint32_t blockAlign = channels * kBytesPerSample;
    Put32(header + 16, kFmtChunkBytes);
    Put16(header + 20, kFormatPcm);
    Put16(header + 22, static_cast<uint16_t>(channels));
    Put32(header + 24, rate);
    Put32(header + 28, rate * blockAlign);
    Put16(header + 32, static_cast<uint16_t>(blockAlign));
    Put16(header + 34, kBitsPerSample);
    header[36] = 'd';
    header[37] = 'a';
    header[38] = 't';
    header[39] = 'a';
    // The sizes say "empty" until Close writes them.
    Put32(header + kRiffSizeOffset, kHeaderBytes - 8);
    std::fwrite(header, 1, sizeof header, mpFile);
    return true;
}

void WavWriter::Write(const int16_t* samples, uint32_t frames)
{
    if (mpFile == nullptr)
        return;
    const uint64_t count = uint64_t{frames} * muiChannels;
    // A write that would pass the limit is dropped whole, so the data never ends in the middle of
    // a frame.
    if (muiDataBytes + count * kBytesPerSample > kMaxDataBytes)
        return;
    // Little-endian on disk whatever the host's order, a batch at a time.
    uint8_t bytes[kBatchSamples * kBytesPerSample];
    for (uint64_t done = 0; done < count;) {
        const uint64_t batch = std::min<uint64_t>(count - done, kBatchSamples);
        for (uint64_t i = 0; i < batch; ++i)
            Put16(bytes + i * kBytesPerSample, static_cast<uint16_t>(samples[done + i]));
        std::fwrite(bytes, kBytesPerSample, batch, mpFile);
        done += batch;
    }
    muiDataBytes += count * kBytesPerSample;
}

void WavWriter::Close()
{
    if (mpFile == nullptr)
        return;
    // The RIFF size leaves out the file's first 8 bytes: 1000 bytes of data give 1036. The limit
    // in Write keeps both sizes within 32 bits.
    WriteSize(mpFile, kRiffSizeOffset, static_cast<uint32_t>(kHeaderBytes - 8 + muiDataBytes));
    WriteSize(mpFile, kDataSizeOffset, static_cast<uint32_t>(muiDataBytes));
    std::fclose(mpFile);
    // Makes a second Close, such as the destructor's, do nothing.
    mpFile = nullptr;
}

} // namespace host::snd
