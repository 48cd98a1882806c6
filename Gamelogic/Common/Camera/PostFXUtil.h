// The post-effect actions of level data: start and stop bloom, fog and
// halo. Bloom and fog go to the player's lens through the post-effect
// manager; the halo is a 3D object's own setting.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

struct BaseArgs;

namespace ParamDescBlocks {
// Field offsets of the action records, counted from the record start.
struct FXStartBloomActionArgs {
    static constexpr uint32_t kAmount = 12;
    static constexpr uint32_t kTime = 40;
    static constexpr uint32_t kPriority = 44;
};
struct FXStopBloomActionArgs {
    static constexpr uint32_t kPriority = 12;
    static constexpr uint32_t kTime = 16;
};
struct FXStartFogActionArgs {
    static constexpr uint32_t kTime = 12;
    static constexpr uint32_t kStart = 16;
    static constexpr uint32_t kEnd = 20;
    static constexpr uint32_t kRed = 24;
    static constexpr uint32_t kFlag = 40;
    static constexpr uint32_t kPriority = 48;
};
struct FXStopFogActionArgs {
    static constexpr uint32_t kTime = 12;
    static constexpr uint32_t kPriority = 16;
};
struct FXStartHaloActionArgs {
    static constexpr uint32_t kObject = 12;
    static constexpr uint32_t kFlag = 16;
    static constexpr uint32_t kRed = 20;
    static constexpr uint32_t kGreen = 24;
    static constexpr uint32_t kBlue = 28;
    static constexpr uint32_t kValue = 36;
};
struct FXStopHaloActionArgs {
    static constexpr uint32_t kObject = 12;
};
} // namespace ParamDescBlocks

class PostFXUtil {
public:
    // The object name of a halo action that means the object given.
    static constexpr uint32_t kGivenObject = 0xFFFFFFFFu;

    // The player's secondary lens when there is one, else the player's camera.
    static GameObjHandle GetPlayerLense();

    static void StartBloom(const BaseArgs& args);
    static void StopBloom(const BaseArgs& args);
    static void StartFog(const BaseArgs& args);
    static void StopFog(const BaseArgs& args);
    static void StartHalo(const BaseArgs& args, GameObjHandle object);
    static void StopHalo(const BaseArgs& args, GameObjHandle object);

private:
    static GameObjHandle HaloTarget(const BaseArgs& args, uint32_t field, GameObjHandle object);
};
