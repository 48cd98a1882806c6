// A package's set of projected decals (chunk 71): loaded on the package's
// loading thread, registered in the clip tree on activation and taken out
// on clean-up on the main thread, freed by delayed deletion once the
// renderer is done with it.
#pragma once

#include <cstdint>

#include "Engine/Graphics/GRDelayedDeletion.h"

class BUStream;
class GRProjectedDecal;
class LDChunk;

class GRProjectedDecalInfo : public GRDelayedDeletion {
public:
    GRProjectedDecalInfo() = default;
    ~GRProjectedDecalInfo() override;

    // A first sub-chunk whose payload starts with the u32 count, then one
    // sub-chunk per decal. A count the chunk cannot hold, or a decal
    // sub-chunk too short for its version, is refused: false, and the set
    // stays empty.
    bool Load(LDChunk& chunk, BUStream& stream);
    void Register();
    void Unregister();
    void SetRenderCamMask(unsigned int mask);

    unsigned int GetCount() const { return muiCount; }
    // Null past the count.
    GRProjectedDecal* GetDecal(unsigned int index) const;
    // Some decal holds a clip entry.
    bool IsRegistered() const;
    // The mask the decals were given last (15 until then).
    unsigned int GetRenderCamMask() const;

private:
    void Clear();

    GRProjectedDecal* mpDecals = nullptr;
    unsigned int muiCount = 0;
};
