// A 16-bit PCM WAV file written as frames come: the header's sizes are
// written when the file is closed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace host::snd {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // False when the file cannot be created.
    bool Open(const std::string& path, uint32_t channels, uint32_t rate);
    bool IsOpen() const { return mpFile != nullptr; }
    // Appends frames of interleaved samples.
    void Write(const int16_t* samples, uint32_t frames);
    // Writes the sizes into the header and closes the file.
    void Close();

private:
    std::FILE* mpFile = nullptr;
    uint32_t muiChannels = 0;
    uint64_t muiDataBytes = 0;
};

} // namespace host::snd
