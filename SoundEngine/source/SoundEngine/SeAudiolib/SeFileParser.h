// Reads the RIFF header at the start of a media (in a bank or a streamed
// file): its format, cue markers and labels, loop points, seek table and
// where the audio data starts. Every field read lies inside its chunk and
// the buffer; only the "data" chunk may run past the buffer.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/Common/SeTypes.h"
#include "SoundEngine/SeAudiolib/CSeMarkers.h"

// The "fmt " fields, decoded; fields beyond uFormatSize stay zero.
struct WaveFormatExtensible {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
    uint16_t wSamplesPerBlock;
    uint32_t dwChannelMask;
};

struct FormatInfo {
    // Size of the "fmt " chunk: users require the fields they read to lie
    // below it.
    uint32_t uFormatSize;
    // The chunk's bytes as they stand.
    const uint8_t* pFormat;
    WaveFormatExtensible format;
};

struct SeekInfo {
    uint32_t uSeekChunkSize;
    const uint8_t* pSeekTable;
};

namespace SeFileParser {

// SE_InvalidParameter for no buffer, SE_InvalidFile for a header that is
// not a RIFF media with its format before a "data" chunk, or the markers'
// allocation error. Every out pointer may be null.
SERESULT Parse(const void* buffer, uint32_t bufferSize, FormatInfo& out, CSeMarkers* markers, uint32_t* loopStart,
               uint32_t* loopEnd, uint32_t* dataSize, uint32_t* dataOffset, SeekInfo* seek);

} // namespace SeFileParser
