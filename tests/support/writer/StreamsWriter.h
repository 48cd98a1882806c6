// The streamed-audio file "Streams2.dat": a root chunk with the language
// map and the package headers (per language mask, {package, table offset}
// entries), then each package's table of 32-byte file records followed by
// its streamed files (chunk header, optional extra header sub-chunk, gap,
// data sub-chunk header, audio data).
#pragma once

#include <cstdint>
#include <vector>

#include "support/writer/AudioBankWriter.h"
#include "support/writer/ChunkWriter.h"

namespace romwriter {

struct StreamedFile {
    uint32_t id = 0;
    bool withExtraHeader = false;
    ExtraHeader extraHeader;
    uint32_t gap = 0;
    Bytes audio;
};

struct StreamsPackageTable {
    uint32_t package = 0;
    std::vector<StreamedFile> files;
};

// One package header: the language mask and the tables it lists.
struct StreamsLanguageHeader {
    uint32_t mask = 0;
    std::vector<StreamsPackageTable> tables;
};

struct StreamsFile {
    std::vector<uint32_t> languages;
    std::vector<StreamsLanguageHeader> headers;
};

// Where a streamed file's audio data begins in the built file.
struct StreamedFilePlace {
    uint32_t id = 0;
    uint64_t recordOffset = 0;
    uint64_t dataOffset = 0;
};

Bytes BuildStreamsFile(const StreamsFile& file, std::vector<StreamedFilePlace>* places = nullptr);
// A mono 16-bit PCM RIFF WAVE image of the given samples count.
Bytes PcmWave(uint32_t rate, uint32_t samples);

} // namespace romwriter
