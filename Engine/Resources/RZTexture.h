// A texture (type 4): one texture object of the renderer, its header read
// with the class data and its pixels as discardable data, loaded in two
// stages (a first image, then a high-quality refresh asked for the first
// time the texture is drawn). Another texture may stand in for it.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Resources/RZResourceDiscardable.h"

class GRTexture;

class RZTexture : public RZResourceDiscardable {
    BU_DECLARE_POOL(RZTexture, 16)

public:
    // Refresh flags.
    static constexpr uint16_t kRefreshComplete = 0x1;
    static constexpr uint16_t kRefreshHighQuality = 0x2;
    static constexpr uint16_t kRefreshCleared = 0x8;
    // Flag word bit cleared when a first image is in memory.
    static constexpr uint32_t kFlagFirstImagePending = 0x20;

    explicit RZTexture(unsigned int nameCRC) : RZResourceDiscardable(CM_RESOURCE_TEXTURE, nameCRC, false) {}
    ~RZTexture() override;

    // Creates the texture object and reads its header; an unusable header
    // leaves the resource without one.
    void Load(LDChunk& chunk, BUStream& stream) override;
    void Unload() override;
    bool IsSpecificSubResourcesLoaded(bool deep) override;
    // The pixels of the record's next sub-chunk.
    bool LoadDiscardableData(LDChunk& record, BUStream& stream, unsigned int offset) override;
    int UnloadDiscardableData() override;
    void RefreshData(STIOStream& stream, unsigned int offset) override;

    // The texture to draw: the replacement's, the override, or the current
    // one; the first call after a load that left it incomplete queues the
    // high-quality refresh.
    GRTexture* GetTexture(bool unused);
    // Draws other (held) in place of this texture; null ends it. A
    // replacement whose own replacements lead back here is refused.
    void TextureReplace(RZTexture* other);
    void SetOverrideTexture(GRTexture* texture) { mpOverrideTexture = texture; }

    // Deactivation of the package: a texture whose refresh was asked for
    // gets its refresh flags set again; true when it is to be refreshed.
    bool PrepareDeactivationRefresh();

    GRTexture* GetTextureObject() const { return mpTexture; }
    RZTexture* GetReplacement() const { return mpReplacement; }
    bool IsComplete() const { return mucComplete.load() != 0; }
    bool IsRefreshRequested() const { return mucRefreshRequested.load() != 0; }
    uint16_t GetRefreshFlags() const { return muiRefreshFlags.load(); }

private:
    GRTexture* mpTexture = nullptr;
    GRTexture* mpCurrentTexture = nullptr;
    GRTexture* mpOverrideTexture = nullptr;
    RZTexture* mpReplacement = nullptr;
    // Written by the loader thread's loads and refreshes, read and written
    // by the main thread's draws.
    std::atomic<uint8_t> mucComplete{0};
    std::atomic<uint8_t> mucRefreshRequested{0};
    std::atomic<uint16_t> muiRefreshFlags{0};
};
