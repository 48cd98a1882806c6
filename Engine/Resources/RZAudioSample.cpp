/*
 * Loads sound media in two steps. The class data gives file id, flags and size; the discardable
 * data gives an optional extra header and, unless the sample is purely streamed, the media image.
 * An image is checked for a usable format, then registered by sample name with the bank manager,
 * and the sound engine gets it when no image was registered under that name before. Unloading
 * reverses this, and the engine's media goes with the last reference.
 */
#include "Engine/Resources/RZAudioSample.h"

#include <cstring>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/Audio2/ADSndHooks.h"
#include "Engine/Audio2/ADSoundEngine.h"
#include "Engine/Audio2/CMExtraHeader.h"
#include "Engine/Loading/CMChunkTypes.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Memory/MMMemoryHeaps.h"

BUPool<RZAudioSample, 32> RZAudioSample::sPool;

namespace {

constexpr unsigned int kClassDataSize = 12;
constexpr unsigned int kRiffHeaderSize = 12;
constexpr unsigned int kChunkHeaderSize = 8;
constexpr unsigned int kFormatMinSize = 20;
constexpr unsigned int kSixChannels = 6;
// Where the sub-chunk header's type and version lie before its payload.
constexpr unsigned long long kSubTypeBack = LDChunk::kHeaderSize;
constexpr uint16_t kVersionMask = 0xFFFF;

// Format tags and the codecs they give.
struct FormatCodec {
    uint16_t tag;
    unsigned int codec;
};
constexpr FormatCodec kFormatCodecs[] = {{1, 1}, {2, 5}, {0x166, 3}, {0xFFFE, 1}, {0xFFFF, 4}};

uint32_t Word(const unsigned char* at)
{
    // Built byte by byte, so the address needs no alignment and the result does not depend on the
    // host's byte order.
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

uint16_t Half(const unsigned char* at)
{
    return uint16_t(at[0] | at[1] << 8);
}

bool IsId(const unsigned char* at, const char* id)
{
    return std::memcmp(at, id, 4) == 0;
}

// The header of the sub-chunk whose payload starts at the stream's position.
struct SubHeader {
    uint32_t type = 0;
    uint16_t version = 0;
    uint32_t size = 0;
};

SubHeader PeekSubHeader(BUStream& stream)
{
    // The stream already stands behind the header, so this steps back over it, reads it and
    // returns to the payload. A position too near the start to have a header before it gives an
    // all-zero header.
    SubHeader header;
    const unsigned long long payload = stream.GetPos();
    if (payload < kSubTypeBack)
        return header;
    stream.SetPos(payload - kSubTypeBack);
    header.type = stream.ReadInt32();
    header.version = static_cast<uint16_t>(stream.ReadInt32() & kVersionMask);
    header.size = stream.ReadInt32();
    stream.SetPos(payload);
    return header;
}

} // namespace

void RZAudioSample::Load(LDChunk& chunk, BUStream& stream)
{
    if (chunk.GetSize() < kClassDataSize)
        return;
    const uint32_t fileId = stream.ReadInt32();
    const uint32_t flags = stream.ReadInt32();
    const uint32_t size = stream.ReadInt32();
    if (stream.Fail())
        return;
    // The members change only once all three words have been read, so a short stream leaves the
    // sample as it was.
    muiFileId = fileId;
    muiSampleFlags = flags;
    muiMediaSize = size;
    // Size 0 with flags 0 becomes 0x10, which is purely streamed. Flags 0x1 become 0x11: streamed
    // as well, but the prefetch bit makes IsPurelyStreamed false, so the media is still loaded.
    if (muiMediaSize == 0 || (muiSampleFlags & kFlagPrefetch) != 0)
        muiSampleFlags |= kFlagStreamed;
}

bool RZAudioSample::LoadDiscardableData(LDChunk& record, BUStream& stream, unsigned int)
{
    UnloadDiscardableData();
    SubHeader current = PeekSubHeader(stream);
    if (stream.Fail())
        return false;
    bool extraRead = false;
    if (current.type == CM_SUBCHUNK_AUDIO_EXTRA_HEADER) {
        extraRead = true;
        muiExtraHeaderSize = current.size;
        if (current.size != 0) {
            CMExtraHeader header;
            // The id is stored only after a good read, so a failure here leaves unloading no extra
            // header to undo.
            if (!header.Read(stream, current.version))
                return false;
            muiExtraHeaderId = header.muiId;
            // Infos that were not taken must not be unloaded later, hence the reset to kNone.
            if (gpAudioBankMgrPtr != nullptr && !gpAudioBankMgrPtr->LoadExtraHeaderInfos(header, stream))
                muiExtraHeaderId = kNone;
        }
    }
    if (IsPurelyStreamed())
        return true;
    // The record's cursor marks the end of the first sub-chunk, so this is what remains of it.
    // After an extra header the media is the next sub-chunk, and its size replaces this value.
    uint64_t available = record.GetCursor() - stream.GetPos();
    if (extraRead) {
        LDChunk next;
        // An extra header with nothing behind it counts as a complete load.
        if (!record.ReadSub(next, stream))
            return true;
        current.type = next.GetType();
        available = next.GetSize();
    }
    if (current.type != CM_SUBCHUNK_AUDIO_MEDIA)
        return true;
    return LoadMedia(stream, available);
}

// A header that does not parse or media the sound engine refuses leave the
// sample without media; that is no failure of the load.
bool RZAudioSample::LoadMedia(BUStream& stream, uint64_t available)
{
    if (muiMediaSize == 0 || muiMediaSize > available)
        return false;
    auto* image = static_cast<unsigned char*>(AllocData(muiMediaSize, kImageAlign, MEMHEAP_DEVICE));
    if (image == nullptr)
        return false;
    if (stream.Read(image, muiMediaSize) != muiMediaSize) {
        FreeData(image);
        return false;
    }
    ADFlushDataCache(image, muiMediaSize);
    unsigned int codec = kCodecNone, channels = 0, rate = 0;
    // Parsed before the image is registered, so an image with an unusable header never takes a
    // reference.
    if (!ParseHeader(image, muiMediaSize, codec, channels, rate)) {
        FreeData(image);
        return true;
    }
    if (gpAudioBankMgrPtr != nullptr) {
        unsigned char* shared = gpAudioBankMgrPtr->GetAudioSampleMemoryRef(GetNameCRC(), image);
        mbHoldsMemoryRef = true;
        // A different pointer means an image of this name is already registered. This copy is
        // dropped, the reference stays on the shared one, and the engine is not called again.
        if (shared != image) {
            FreeData(image);
            mpImage = shared;
            return true;
        }
    }
    const bool prefetch = (muiSampleFlags & kFlagPrefetch) != 0;
    if (ADSoundEngine::GESndLoadSingleMedia(codec, muiFileId, GetNameCRC(), image, muiMediaSize, false, prefetch,
                                            channels == kSixChannels) == ADSoundEngine::kResultSuccess) {
        mpImage = image;
        return true;
    }
    // The engine refused the image, so the reference goes back. Another sample may have picked the
    // image up since it was registered, so it is freed here only if this was the last reference.
    const bool last = !mbHoldsMemoryRef || gpAudioBankMgrPtr->ReleaseAudioSampleMemoryRef(GetNameCRC());
    mbHoldsMemoryRef = false;
    if (last)
        FreeData(image);
    return true;
}

int RZAudioSample::UnloadDiscardableData()
{
    if (muiExtraHeaderId != kNone) {
        if (gpAudioBankMgrPtr != nullptr)
            gpAudioBankMgrPtr->UnloadExtraHeaderInfos(muiExtraHeaderId);
        muiExtraHeaderId = kNone;
    }
    if (mbHoldsMemoryRef) {
        // True means the last reference is gone; until then other samples of this name still use
        // the engine's media.
        if (gpAudioBankMgrPtr->ReleaseAudioSampleMemoryRef(GetNameCRC()))
            ADSoundEngine::GESndReleaseSingleMedia(GetNameCRC());
        mbHoldsMemoryRef = false;
    } else if (mpImage != nullptr) {
        // No shared images to count users in: the media was this sample's own.
        ADSoundEngine::GESndReleaseSingleMedia(GetNameCRC());
    }
    mpImage = nullptr;
    return 1;
}

bool RZAudioSample::ParseHeader(const unsigned char* data, unsigned int size, unsigned int& codec,
                                unsigned int& channels, unsigned int& rate)
{
    // Three letters are compared, so the fourth is free. Chunk ids are likewise accepted in either
    // byte order below, while numbers are read as little-endian.
    if (data == nullptr || size <= kRiffHeaderSize || std::memcmp(data, "RIF", 3) != 0 || !IsId(data + 8, "WAVE"))
        return false;
    // The position is 64 bits wide, so adding a payload near 4 GiB cannot wrap back into the
    // buffer.
    for (uint64_t at = kRiffHeaderSize; at + kChunkHeaderSize <= size;) {
        const unsigned char* chunk = data + at;
        const uint64_t payload = Word(chunk + 4);
        const bool isData = IsId(chunk, "data") || IsId(chunk, "atad");
        // A data chunk may claim more than the buffer holds, as when only part of the media is in
        // memory; stepping over it then ends the loop. Any other chunk must fit whole, which keeps
        // the format reads below in range.
        if (at + kChunkHeaderSize + payload > size && !isData)
            return false;
        if ((IsId(chunk, "fmt ") || IsId(chunk, " tmf")) && payload >= kFormatMinSize) {
            const unsigned char* format = chunk + kChunkHeaderSize;
            channels = Half(format + 2);
            rate = Word(format + 4);
            const uint16_t tag = Half(format);
            codec = kCodecNone;
            for (const FormatCodec& known : kFormatCodecs) {
                if (known.tag == tag)
                    codec = known.codec;
            }
            // An unknown tag fails here although channels and rate have been written, so callers
            // must check the result before using them.
            return codec != kCodecNone;
        }
        at += kChunkHeaderSize + payload;
    }
    return false;
}
