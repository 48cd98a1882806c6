// A height map (type 35): a header of twelve words that the world code
// reads, and a discardable block of height data.
#pragma once

#include <cstdint>

#include "Engine/Resources/RZHeightMapData.h"

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Resources/RZResourceDiscardable.h"

class RZHeightMap : public RZResourceDiscardable {
    BU_DECLARE_POOL(RZHeightMap, 32)

public:
    static constexpr unsigned int kHeaderWords = 12;
    // On file the header has a thirteenth word, the place of the data pointer.
    static constexpr unsigned int kHeaderFileSize = 52;
    static constexpr unsigned int kDataAlign = 16;

    explicit RZHeightMap(unsigned int nameCRC) : RZResourceDiscardable(CM_RESOURCE_HEIGHT_MAP, nameCRC, false) {}
    ~RZHeightMap() override { UnloadDiscardableData(); }

    // A 52-byte class-data chunk; any other size leaves the header zero.
    void Load(LDChunk& chunk, BUStream& stream) override;
    void Unload() override {}
    // The whole payload of the sub-chunk after the first one.
    bool LoadDiscardableData(LDChunk& record, BUStream& stream, unsigned int offset) override;
    int UnloadDiscardableData() override;

    uint32_t GetHeaderWord(unsigned int index) const { return index < kHeaderWords ? mauiHeader[index] : 0; }
    const void* GetData() const { return mpData; }
    uint32_t GetDataSize() const { return muiDataSize; }
    // The header as game code reads it, with the data block while it is loaded.
    const RZHeightMapData& GetRecord() const { return mRecord; }

private:
    void SetData(void* data, uint32_t size);

    uint32_t mauiHeader[kHeaderWords] = {};
    void* mpData = nullptr;
    uint32_t muiDataSize = 0;
    RZHeightMapData mRecord{};
};
