// Stand-in: the material animation player as a 3D object drives it, until
// the player lands. It keeps what the object sets and reads (current
// animation, flags, speed scale, track times, values) and advances nothing.
#pragma once

#include <cstdint>

#include "Engine/Animation/ANMaterialAnimResultStandIn.h"
#include "Engine/GameObj/GameObjHandle.h"

class GRMaterial;
class GRMaterialAnimation;
struct GetObjParams;

// Animation index in the low 16 bits, material index in the high 16 bits.
using MaterialAnimHandle = uint32_t;

class ANMaterialAnim {
public:
    static constexpr uint32_t kFlagRunning = 0x1;
    static constexpr uint32_t kFlagPaused = 0x2;
    static constexpr uint32_t kFlagTimeSet = 0x8;
    static constexpr unsigned kTracks = 4;
    static constexpr MaterialAnimHandle kNoAnimation = 0xFFFFFFFFu;

    void Play(MaterialAnimHandle animation, unsigned flags, GameObjHandle target, GetObjParams* query);
    // Clears the current animation; resetValues false also clears the values.
    void Stop(bool keepValues, bool unused);
    // The largest track time, at least 0.
    float GetTime() const;
    // The current animation of the materials, or null.
    const GRMaterialAnimation* GetMaterialAnimation(GRMaterial* const* materials, unsigned count) const;
    const ANMaterialAnimResult* GetValues() const { return &mValues; }

    uint32_t muiFlags = 0;
    float mfSpeedScale = 1.0f;
    float mafTimes[kTracks] = {};
    MaterialAnimHandle muiCurrent = kNoAnimation;
    uint32_t muiPlayFlags = 0;
    GameObjHandle mhTarget = kNoGameObjHandle;
    GetObjParams* mpQuery = nullptr;

private:
    ANMaterialAnimResult mValues;
};
