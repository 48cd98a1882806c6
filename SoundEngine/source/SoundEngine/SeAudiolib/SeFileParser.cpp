/*
 * Walks the chunks of a RIFF buffer in file order until it meets "data", the one place where
 * parsing succeeds. The walk moves a single offset that never passes the end of the buffer, and
 * the helpers decode each chunk from a pointer and a size already checked against it. Order
 * matters: the format has to come before cues and data, and labels attach only to markers that an
 * earlier cue chunk created. The format and seek results point into the buffer, so it must outlive
 * their use.
 */
#include "SoundEngine/SeAudiolib/SeFileParser.h"

#include <cstring>

#include "SoundEngine/SeAudiolib/SeFourCC.h"

namespace {

constexpr uint32_t kRiff = SeFourCC('R', 'I', 'F', 'F');
constexpr uint32_t kWave = SeFourCC('W', 'A', 'V', 'E');
constexpr uint32_t kXwma = SeFourCC('X', 'W', 'M', 'A');
constexpr uint32_t kFmt = SeFourCC('f', 'm', 't', ' ');
constexpr uint32_t kCue = SeFourCC('c', 'u', 'e', ' ');
constexpr uint32_t kList = SeFourCC('L', 'I', 'S', 'T');
constexpr uint32_t kLabl = SeFourCC('l', 'a', 'b', 'l');
constexpr uint32_t kSmpl = SeFourCC('s', 'm', 'p', 'l');
constexpr uint32_t kSeek = SeFourCC('s', 'e', 'e', 'k');
constexpr uint32_t kData = SeFourCC('d', 'a', 't', 'a');

// "RIFF", its size and the form type.
constexpr uint32_t kRiffHeaderSize = 12;
constexpr uint32_t kChunkHeaderSize = 8;
constexpr uint32_t kListTypeSize = 4;
constexpr uint32_t kCuePointSize = 24;
constexpr uint32_t kCueCountSize = 4;
constexpr uint32_t kLabelIdSize = 4;
// The sampler chunk before its loops, and one loop.
constexpr uint32_t kSampleChunkSize = 36;
// Within the sampler chunk, the loop count is at 28 and the byte count of the extra sampler data
// at 32.
constexpr uint32_t kSampleLoopsOffset = 28;
constexpr uint32_t kSamplerDataOffset = 32;
constexpr uint32_t kSampleLoopSize = 24;
constexpr uint32_t kLoopStartOffset = 8;
constexpr uint32_t kLoopEndOffset = 12;

// Builds the value byte by byte, so the pointer needs no alignment and the host's byte order does
// not matter.
uint32_t U32At(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t U16At(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// The fields of a "fmt " chunk that it holds.
void ReadFormat(const uint8_t* data, uint32_t size, WaveFormatExtensible& format)
{
    // Cleared first because the readers below skip a field that does not fit whole: a 16-byte
    // chunk fills everything up to wBitsPerSample and leaves cbSize and the rest zero.
    format = {};
    auto u16 = [&](uint32_t offset, uint16_t& field) {
        if (offset + 2 <= size)
            field = U16At(data + offset);
    };
    auto u32 = [&](uint32_t offset, uint32_t& field) {
        if (offset + 4 <= size)
            field = U32At(data + offset);
    };
    u16(0, format.wFormatTag);
    u16(2, format.nChannels);
    u32(4, format.nSamplesPerSec);
    u32(8, format.nAvgBytesPerSec);
    u16(12, format.nBlockAlign);
    u16(14, format.wBitsPerSample);
    u16(16, format.cbSize);
    u16(18, format.wSamplesPerBlock);
    u32(20, format.dwChannelMask);
}

SERESULT ReadCues(const uint8_t* data, uint32_t size, CSeMarkers* markers)
{
    if (size < kCueCountSize)
        return SE_InvalidFile;
    const uint32_t count = U32At(data);
    // Dividing the space left avoids the overflow that multiplying an untrusted count could cause.
    // A 52-byte chunk has room for (52 - 4) / 24 = 2 cue points.
    if (count > (size - kCueCountSize) / kCuePointSize)
        return SE_InvalidFile;
    // The count is checked even when the caller wants no markers, so a malformed cue chunk fails
    // either way.
    if (!markers || count == 0)
        return SE_Success;
    const SERESULT result = markers->Allocate(count);
    if (result != SE_Success)
        return result;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* point = data + kCueCountSize + i * kCuePointSize;
        markers->m_pMarkers[i].dwIdentifier = U32At(point);
        markers->m_pMarkers[i].dwPosition = U32At(point + 4);
    }
    return SE_Success;
}

// The first loop, when the sampler chunk holds it whole.
void ReadLoop(const uint8_t* data, uint32_t size, uint32_t* loopStart, uint32_t* loopEnd)
{
    if (size < kSampleChunkSize || U32At(data + kSampleLoopsOffset) == 0)
        return;
    // Summed in 64 bits so a huge sampler data size cannot wrap past the check below. With no
    // sampler data the loop starts at 36, so a 60-byte chunk just holds it, with its start at 44
    // and its end at 48.
    const uint64_t loop = static_cast<uint64_t>(kSampleChunkSize) + U32At(data + kSamplerDataOffset);
    if (loop + kSampleLoopSize > size)
        return;
    if (loopStart)
        *loopStart = U32At(data + loop + kLoopStartOffset);
    if (loopEnd)
        *loopEnd = U32At(data + loop + kLoopEndOffset);
}

} // namespace

SERESULT SeFileParser::Parse(const void* buffer, uint32_t bufferSize, FormatInfo& out, CSeMarkers* markers,
                             uint32_t* loopStart, uint32_t* loopEnd, uint32_t* dataSize, uint32_t* dataOffset,
                             SeekInfo* seek)
{
    if (!buffer || bufferSize == 0)
        return SE_InvalidParameter;
    // Zeroed up front, so media without a usable loop reports 0 for both points.
    if (loopStart)
        *loopStart = 0;
    if (loopEnd)
        *loopEnd = 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    if (bufferSize < kRiffHeaderSize || U32At(bytes) != kRiff)
        return SE_InvalidFile;
    const uint32_t form = U32At(bytes + 8);
    if (form != kWave && form != kXwma)
        return SE_InvalidFile;

    // The first chunk of each kind counts; later ones are skipped like unknown chunks.
    bool fmtSeen = false;
    bool cueSeen = false;
    bool smplSeen = false;
    bool seekSeen = false;
    uint32_t offset = kRiffHeaderSize;
    // The subtraction cannot wrap, since every step below keeps offset within bufferSize.
    while (bufferSize - offset >= kChunkHeaderSize) {
        const uint32_t id = U32At(bytes + offset);
        const uint32_t size = U32At(bytes + offset + 4);
        const uint32_t dataAt = offset + kChunkHeaderSize;
        // Handled before the size check because audio data may run past a buffer holding only the
        // start of the media; the size returned is the one the chunk declares.
        if (id == kData) {
            if (!fmtSeen)
                return SE_InvalidFile;
            if (dataSize)
                *dataSize = size;
            if (dataOffset)
                *dataOffset = dataAt;
            return SE_Success;
        }
        if (id == kList) {
            if (bufferSize - dataAt < kListTypeSize)
                return SE_InvalidFile;
            // Steps over the list's header and type only, 12 bytes in all, so the chunks inside
            // it, such as labels, are read by this same loop.
            offset = dataAt + kListTypeSize;
            continue;
        }
        if (size > bufferSize - dataAt)
            return SE_InvalidFile;
        const uint8_t* data = bytes + dataAt;
        if (id == kFmt && !fmtSeen) {
            fmtSeen = true;
            out.uFormatSize = size;
            out.pFormat = data;
            ReadFormat(data, size, out.format);
        } else if (id == kCue && !cueSeen) {
            if (!fmtSeen)
                return SE_InvalidFile;
            cueSeen = true;
            const SERESULT result = ReadCues(data, size, markers);
            if (result != SE_Success)
                return result;
        } else if (id == kLabl && cueSeen && markers && size >= kLabelIdSize) {
            const uint32_t cueID = U32At(data);
            const auto* text = reinterpret_cast<const char*>(data + kLabelIdSize);
            // The text may lack a terminator, so its length is bounded by what the chunk holds
            // after the cue id.
            const uint32_t length = static_cast<uint32_t>(strnlen(text, size - kLabelIdSize));
            for (uint32_t i = 0; i < markers->m_hdrMarkers.uNumMarkers; ++i) {
                if (markers->m_pMarkers[i].dwIdentifier != cueID)
                    continue;
                const SERESULT result = markers->SetLabel(i, text, length);
                if (result != SE_Success)
                    return result;
                break;
            }
        } else if (id == kSmpl && !smplSeen) {
            smplSeen = true;
            ReadLoop(data, size, loopStart, loopEnd);
        } else if (id == kSeek && !seekSeen) {
            seekSeen = true;
            if (seek) {
                seek->uSeekChunkSize = size;
                seek->pSeekTable = data;
            }
        }
        // RIFF chunks are padded to an even length: a size of 5 advances 6 bytes. The 64-bit sum
        // keeps the padding from wrapping the offset.
        const uint64_t next = static_cast<uint64_t>(dataAt) + size + (size & 1);
        if (next > bufferSize)
            break;
        offset = static_cast<uint32_t>(next);
    }
    // Reached when no "data" chunk header was found; the format, markers and loop points may
    // already have been written.
    return SE_InvalidFile;
}
