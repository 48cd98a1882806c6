// A material, shared by every user that loads the same 64-bit key: loaded
// once, counted, and destroyed (at once or two frames later) when its last
// user releases it.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Graphics/3ds/GRMaterialImp.h"

class GRMaterial : public GRMaterialImp {
    BU_DECLARE_POOL(GRMaterial, 16)

public:
    // The material of the chunk's key with one more reference: the one
    // already loaded (the rest of the chunk is skipped), or a new one read
    // from the chunk. Null when the key cannot be read or no material made.
    static GRMaterial* LoadMaterial(BUStream& stream, LDChunk& chunk);
    // Gives back a reference; the last one takes the material out of the
    // table and destroys it, two frames later when delayed.
    static void ReleaseMaterial(GRMaterial* material, bool delayed);

    // The material table and the pools of materials and their animations.
    static void StaticInitAll();

    // Reads the animation index, the settings and the animations.
    bool Load(BUStream& stream, LDChunk& chunk);

    unsigned long long GetKey() const { return mullKey; }
    int32_t GetRefCount() const { return miRefCount.load(); }

private:
    explicit GRMaterial(unsigned long long key) : mullKey(key) {}
    ~GRMaterial() override = default;

    unsigned long long mullKey;
    std::atomic<int32_t> miRefCount{0};
};
