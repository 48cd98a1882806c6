// One piece of sound media (type 14). Its resident part says where the
// media lives; its discardable data is the extra header streamed media need
// and the media image, shared between samples of one name and handed to the
// sound engine as single media.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Resources/RZResourceDiscardable.h"

class RZAudioSample : public RZResourceDiscardable {
    BU_DECLARE_POOL(RZAudioSample, 32)

public:
    static constexpr uint32_t kFlagPrefetch = 0x1;
    static constexpr uint32_t kFlagStreamed = 0x10;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr uint32_t kCodecNone = 0xFFFFFFFFu;
    static constexpr unsigned int kImageAlign = 32;

    // enter: a sample of the streamed-samples table has no library and goes
    // into the name hash at once.
    explicit RZAudioSample(unsigned int nameCRC, bool enter = false)
        : RZResourceDiscardable(CM_RESOURCE_AUDIO_SAMPLE, nameCRC, enter)
    {}
    ~RZAudioSample() override { UnloadDiscardableData(); }

    // 12 bytes of the class data: file id, flags, media size.
    void Load(LDChunk& chunk, BUStream& stream) override;
    void Unload() override {}
    bool LoadDiscardableData(LDChunk& record, BUStream& stream, unsigned int offset) override;
    int UnloadDiscardableData() override;
    // Samples registered from the streamed-samples table are streamed.
    void LoadStreamingSample() { muiSampleFlags |= kFlagStreamed; }

    // A RIFF WAVE header: the codec, channels and rate of its format chunk.
    static bool ParseHeader(const unsigned char* data, unsigned int size, unsigned int& codec, unsigned int& channels,
                            unsigned int& rate);

    uint32_t GetFileId() const { return muiFileId; }
    uint32_t GetSampleFlags() const { return muiSampleFlags; }
    uint32_t GetMediaSize() const { return muiMediaSize; }
    const unsigned char* GetImage() const { return mpImage; }
    uint32_t GetExtraHeaderId() const { return muiExtraHeaderId; }
    bool IsPurelyStreamed() const
    {
        return (muiSampleFlags & kFlagStreamed) != 0 && (muiSampleFlags & kFlagPrefetch) == 0;
    }

private:
    bool LoadMedia(BUStream& stream, uint64_t available);

    uint32_t muiFileId = kNone;
    uint32_t muiSampleFlags = 0;
    uint32_t muiMediaSize = 0;
    unsigned char* mpImage = nullptr;
    uint32_t muiExtraHeaderId = kNone;
    uint32_t muiExtraHeaderSize = 0;
    // Whether the loaded image holds a reference of the shared images: only
    // then does unloading give one back.
    bool mbHoldsMemoryRef = false;
};
