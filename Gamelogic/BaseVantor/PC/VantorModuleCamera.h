// The camera handling the hero's traversal modules share: taking a camera of
// the hero's table when it agrees to be registered, releasing it, and
// playing a camera animation on the player's camera rig.
#pragma once

#include <cstdint>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"

class Vantor;

class VantorModuleCamera {
public:
    // Byte: 0 when a module takes the camera.
    static constexpr uint32_t kMsgCameraLand = 0x9E95386C;
    // Two play records for the camera rig.
    static constexpr uint32_t kMsgPlayCameraAnim = 0xA6536F0A;
    static constexpr uint32_t kCameraTypeCount = 33;
    // Out-of-range camera types stand for this one.
    static constexpr uint32_t kFallbackCameraType = 1;

    // The payload of kMsgPlayCameraAnim.
    struct CameraAnim_MsgData {
        AnimCuePlayParams maPlays[2];
    };

    // The camera of that type (override first), registered when it agrees
    // and told it is taken; -1 when the hero has none.
    static GameObjHandle Take(Vantor& hero, uint32_t type);
    // Unregisters the camera (nothing for -1) and forgets it.
    static void Release(GameObjHandle& camera);
    // The cue plays on the player's camera rig; the second record keeps its
    // defaults with the same blend time.
    static void PlayAnimation(ResourceHandle cue, uint32_t flags, uint8_t transition, float blend);
};
