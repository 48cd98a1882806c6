/*
 * Works out where a web effect sits and how it is turned, from the running enemy's bone. A wall
 * point selects the wall case; without one the bone's forward axis chooses between floor and
 * ceiling. Both cases must finish the orientation before the shared last step, which moves the
 * position back along its second row.
 */
#include "Gamelogic/BaseEnemies/Helper/WebEnemyHelper.h"

#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Main/SelfHandle.h"

void WebEnemyHelper::FillWebbedEffectData(WebbedWallObjectData& data, unsigned int bone, const BXVector3* wallPoint,
                                          const BXVector3* wallNormal)
{
    BUVector3 r0(1.0f, 0.0f, 0.0f);
    BUVector3 r1(0.0f, 1.0f, 0.0f);
    BUVector3 r2(0.0f, 0.0f, 1.0f);
    BUVector3 bonePosition(0.0f, 0.0f, 0.0f);
    BUVector3 enemyPosition(0.0f, 0.0f, 0.0f);
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, bone, &r0, &r1, &r2, &bonePosition);
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &enemyPosition);
    const BXVector3 right(r0);
    const BXVector3 second(r1);
    const BXVector3 forwardAxis(r2);

    if (wallPoint != nullptr) {
        data.muiFlag = 1;
        BXVector3 forward = wallNormal != nullptr ? *wallNormal : forwardAxis;
        // A normal pointing against the bone's forward axis is turned round, and the flag records
        // that.
        if (wallNormal != nullptr && forward * forwardAxis < 0.0f) {
            forward.Negate();
            data.muiFlag = 0;
        }
        data.mPosition = BXVector3(wallPoint->x, bonePosition.y, wallPoint->z);
        data.mOrientation.FromAtAndWantedUp(forward, second);
    } else {
        const bool ceiling = forwardAxis.y >= kfCeilingSlope;
        data.muiFlag = ceiling ? 1 : 0;
        const BXVector3 forward(0.0f, ceiling ? 1.0f : -1.0f, 0.0f);
        // The forward axis is vertical here, so this tests how upright the bone's second axis is.
        // Near-parallel axes give no dependable right axis, so the bone's own is used instead.
        if (std::fabs(forward * second) < kfParallelLimit) {
            data.mOrientation.FromAtAndWantedUp(forward, second);
        } else {
            data.mOrientation.SetRow(0, right);
            data.mOrientation.SetRow(1, forward ^ right);
            data.mOrientation.SetRow(2, forward);
        }
        // Takes the height from the enemy's own position and the rest from the bone.
        data.mPosition = BXVector3(bonePosition.x, enemyPosition.y, bonePosition.z);
    }
    data.mPosition = data.mPosition - data.mOrientation.GetRow(1) * kfBackOff;
}
