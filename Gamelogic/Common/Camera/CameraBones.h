// Bone look-ups the cameras share, through the engine's 3D-object family:
// a bone index by name (255 when there is none) and a bone's world frame
// (the identity at the origin for a missing object or bone).
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

namespace CameraBones {

inline constexpr uint32_t kNoBone = 255;

inline uint32_t FindIndex(GameObjHandle object, uint32_t nameCrc)
{
    return gpAPI3dObj != nullptr ? gpAPI3dObj->FindBoneIndexFromCRC(object, nullptr, nameCrc) : kNoBone;
}

inline void GetWorldFrame(GameObjHandle object, uint32_t bone, BXVector3& pos, BXMatrix3& axes)
{
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 front(0.0f, 0.0f, 1.0f);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneGetWorldPos(object, nullptr, bone, &right, &up, &front, &position);
    axes.SetRow(BXMatrix3::kRightRow, right);
    axes.SetRow(BXMatrix3::kUpRow, up);
    axes.SetRow(BXMatrix3::kAtRow, front);
    pos = position;
}

inline BXVector3 GetWorldPos(GameObjHandle object, uint32_t bone)
{
    BXVector3 pos;
    BXMatrix3 axes;
    GetWorldFrame(object, bone, pos, axes);
    return pos;
}

} // namespace CameraBones
