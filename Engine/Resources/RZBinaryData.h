// An opaque blob (type 6) kept as discardable data: its size comes with the
// class data, its bytes with the discardable data.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Resources/RZResourceDiscardable.h"

class RZBinaryData : public RZResourceDiscardable {
    BU_DECLARE_POOL(RZBinaryData, 32)

public:
    static constexpr unsigned int kBlockAlign = 32;

    explicit RZBinaryData(unsigned int nameCRC) : RZResourceDiscardable(CM_RESOURCE_BINARY_DATA, nameCRC, false) {}
    ~RZBinaryData() override { UnloadDiscardableData(); }

    // The first u32 of the class data is the size of the blob.
    void Load(LDChunk& chunk, BUStream& stream) override;
    void Unload() override {}
    // The size's bytes from the first sub-chunk, which must hold them all.
    bool LoadDiscardableData(LDChunk& record, BUStream& stream, unsigned int offset) override;
    int UnloadDiscardableData() override;

    uint32_t GetSize() const { return muiSize; }
    const void* GetData() const { return mpData; }

private:
    int8_t mcHeap = -1;
    uint32_t muiSize = 0;
    void* mpData = nullptr;
};
