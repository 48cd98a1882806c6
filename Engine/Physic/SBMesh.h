// A mesh soft body: particles and links read from a packed mesh block,
// pinned particles following the owner.
#pragma once

#include "Engine/Physic/PSSoftBody.h"
#include "Engine/Physic/SBMeshDynamicParticle.h"

class BUMatrix;
class GOGameObj;
struct SBMeshParams;

class SBMesh : public PSSoftBody {
public:
    // A particle this light or lighter is pinned.
    static constexpr float kPinnedMass = 0.0001f;
    static constexpr unsigned kVertexRecordWords = 11;
    static constexpr unsigned kParticleRecordWords = SBMeshDynamicParticle::kWords;

    SBMesh(uint32_t flags, const SBMeshParams& params);

    // Particles take their skinned record positions (as position and
    // previous position); with pinnedOnly only the pinned ones.
    void SynchParticlePositionFromGO(bool pinnedOnly);

    uint32_t GetLowestPinned() const { return muiLowestPinned; }
    uint32_t GetHighestPinned() const { return muiHighestPinned; }

private:
    const BUMatrix& SkinningMatrix(const GOGameObj& owner) const;
    // Reads the block; false when it runs past its end (nothing is built).
    bool ReadBlock(const SBMeshParams& params);
    void ReadParticles(const uint32_t* records, uint32_t count);
    void ReadLinks(const uint32_t* entries, uint32_t count, uint32_t vertexCount);
};

static_assert(sizeof(SBMesh) == sizeof(PSSoftBody), "every kind of soft body fits the soft-body pool's slots");
