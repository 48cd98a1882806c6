// Stand-in: projected decals until the visual effects land. A package's
// decal set reads its count and keeps each 156-byte decal record as it
// stands; registration and the render-camera mask are only kept.
#pragma once

#include <cstdint>

#include "Engine/Graphics/GRDelayedDeletion.h"

class BUStream;
class LDChunk;

class GRProjectedDecalInfo : public GRDelayedDeletion {
public:
    static constexpr unsigned int kDecalSize = 156;

    GRProjectedDecalInfo() = default;
    ~GRProjectedDecalInfo() override;

    // The count from the first sub-chunk, then one decal a sub-chunk. A
    // count that the chunk cannot hold, or a decal sub-chunk shorter than a
    // decal, is refused: false, and the set stays empty.
    bool Load(LDChunk& chunk, BUStream& stream);
    void Register() { mbRegistered = true; }
    void Unregister() { mbRegistered = false; }
    void SetRenderCamMask(unsigned int mask) { muiRenderCamMask = mask; }

    unsigned int GetCount() const { return muiCount; }
    // A decal's record as read; null past the count.
    const uint8_t* GetDecal(unsigned int index) const;
    bool IsRegistered() const { return mbRegistered; }
    unsigned int GetRenderCamMask() const { return muiRenderCamMask; }

private:
    void Clear();

    uint8_t* mpDecals = nullptr;
    unsigned int muiCount = 0;
    unsigned int muiRenderCamMask = 0;
    bool mbRegistered = false;
};
