// Stand-in: projected decals until the visual effects land. A package's
// decal set reads its count and keeps each 156-byte decal record as it
// stands; registration and the render-camera mask are only kept. The
// decals manager's pass counts the cameras it is asked to draw for.
#pragma once

#include <cstdint>

#include "Engine/Graphics/GRDelayedDeletion.h"

class BUStream;
#include "Engine/Graphics/3ds/Render/Effects/GRRenderDecals.h"

class GRCamera;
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

class GRDecalsMgrImp {
public:
    // A batch of decal triangles already in device memory, as the decal
    // manager will keep them.
    struct Batch {
        GRPhysAddr offsets;
        unsigned int count;
        bool index8;
        const GRTexture* texture;
        bool additive;
    };
    static constexpr unsigned int kMaxBatches = 8;

    // The decals pass of one camera: the batches through the decal pass.
    void RenderDecals(GRCamera* camera);
    // Fake batches for the pass until the decal manager lands; false when
    // full.
    bool AddBatch(const Batch& batch);

    unsigned int GetRenderCount() const { return muiRenders; }
    const GRCamera* GetLastCamera() const { return mpLastCamera; }

private:
    unsigned int muiRenders = 0;
    const GRCamera* mpLastCamera = nullptr;
    Batch maBatches[kMaxBatches] = {};
    unsigned int muiBatches = 0;
};

// The manager of the running graphics manager; null while there is none.
extern GRDecalsMgrImp* gpDecalsMgrPtr;
