// Collision models built the way the loaders build them: from stored
// collision-volume records, which stay alive beside the model (hull
// shapes read them in place).
#pragma once

#include <vector>

#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "support/writer/ColVolumeWriter.h"

namespace PSColModelFixture {

struct BuiltModel {
    explicit BuiltModel(const std::vector<romwriter::ColVolume>& volumes) : data(romwriter::ColVolumeData(volumes))
    {
        consumed = model.InitCollisionVolumes(static_cast<unsigned>(volumes.size()), data.data(), data.size(), nullptr,
                                              0, false, nullptr, nullptr, nullptr);
    }
    PSObjColPrim& Prim(unsigned index) { return *model.GetPrim(index); }

    romwriter::Bytes data;
    PSColModelBC model;
    unsigned consumed = 0;
};

// count primitives without shape, enabled.
inline std::vector<romwriter::ColVolume> Shapeless(unsigned count)
{
    romwriter::ColVolume volume;
    volume.kind = romwriter::ColVolume::kKindNone;
    volume.values.clear();
    return std::vector<romwriter::ColVolume>(count, volume);
}

// One enabled sphere of this radius, collision and type masks 1.
inline std::vector<romwriter::ColVolume> Sphere(float radius)
{
    romwriter::ColVolume volume;
    volume.values = {radius};
    return {volume};
}

} // namespace PSColModelFixture
