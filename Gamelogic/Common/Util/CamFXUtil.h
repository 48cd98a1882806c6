// The camera-shake actions of level data, posted to the camera holder kept
// in the shared player data.
#pragma once

#include "Engine/GameObj/GameObjHandle.h"

namespace ParamDescBlocks {
struct FXStartCamShakeActionArgs;
struct FXStopCamShakeActionArgs;
struct FXStartCamShakeByDistanceActionArgs;
} // namespace ParamDescBlocks

class CamFXUtil {
public:
    static constexpr float kStartShakeStep = 0.01f;
    static constexpr float kStopShakeStep = 0.0f;

    static void StartCamShake(const ParamDescBlocks::FXStartCamShakeActionArgs& args);
    static void StopCamShake(const ParamDescBlocks::FXStopCamShakeActionArgs& args);
    // Nothing when the source or the target names no object.
    static void StartCamShakeByDistance(GameObjHandle acting,
                                        const ParamDescBlocks::FXStartCamShakeByDistanceActionArgs& args);
};
