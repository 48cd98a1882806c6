// A projected decal (type 37): the material the decal boxes of a package
// draw with, and one value.
#pragma once

#include <cstdint>

#include "Engine/Resources/RZResource.h"

class GRMaterial;

class RZProjectedDecal : public RZResource {
public:
    explicit RZProjectedDecal(unsigned int nameCRC);
    ~RZProjectedDecal() override { Unload(); }

    // A 4-byte value sub-chunk, then the material sub-chunk.
    void Load(LDChunk& chunk, BUStream& stream) override;
    void Unload() override;
    void RequestSpecificSubResourcesLoad(RZResDiscardablePriority_e priority) override;
    void RequestSpecificSubResourcesUnload() override;
    bool IsSpecificSubResourcesLoaded(bool deep) override;

    GRMaterial* GetMaterial() const { return mpMaterial; }
    uint32_t GetValue() const { return muiValue; }

private:
    GRMaterial* mpMaterial = nullptr;
    uint32_t muiValue = 0;
};
