// The extra header of a sound file (sub-chunk 4607): its id, a word kept
// with it, the size of the data that follows it in the stream, and where in
// that data the second table lies (0: no subtitle timing) and whether there
// is one. Version 2 records are 16 bytes without the kept word.
#pragma once

#include <cstdint>

class BUStream;

struct CMExtraHeader {
    static constexpr uint32_t kNoWord = 0xFFFFFFFFu;
    static constexpr unsigned short kShortVersion = 2;
    static constexpr uint32_t kSize = 20;
    static constexpr uint32_t kShortSize = 16;

    uint32_t muiId = 0;
    uint32_t muiWord = kNoWord;
    uint32_t muiDataSize = 0;
    uint32_t muiSecondTableOffset = 0;
    uint32_t muiSecondTable = 0;

    // Reads the record of a sub-chunk of the given version, widening a
    // version 2 record. False on a short read.
    bool Read(BUStream& stream, unsigned short version);
};
