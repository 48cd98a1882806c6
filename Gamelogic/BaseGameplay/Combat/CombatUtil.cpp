/*
 * Tests clearance by sweeping a sphere between two points and judging the first thing it meets,
 * and moves the running object onto one of its bones. PointOf picks each end point and reports
 * what kind it is, which decides whether CheckClearanceToTarget raises it. The engine API pointers
 * are used without a check, so they must be set before either helper runs.
 */
#include "Gamelogic/BaseGameplay/Combat/CombatUtil.h"

#include <bit>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

enum class PointKind { Bone, Model, Other };

// A bone's world position, a 3D object's bounding-sphere centre, or (for
// anything else) the object's position; the kind tells which.
BXVector3 PointOf(GameObjHandle object, unsigned bone, bool isTarget, PointKind& kind)
{
    BUVector3 point(0.0f, 0.0f, 0.0f);
    // A given bone wins over the object's type, so even a 3D object is then measured from the bone
    // and not from its sphere.
    if (bone != CombatUtil::kNoBone) {
        kind = PointKind::Bone;
        gpAPI3dObj->BoneGetWorldPos(object, nullptr, bone, nullptr, nullptr, nullptr, &point);
        return point;
    }
    if (gpAPIGameObj->GetType(object, nullptr) == GAMEOBJ_3DOBJ) {
        kind = PointKind::Model;
        float radius = 0.0f;
        gpAPI3dObj->GetBSphere(object, nullptr, &point, &radius);
        return point;
    }
    kind = PointKind::Other;
    // Only the target end takes the hero's position from the player data; a hero at the starting
    // end is asked through the object API.
    if (isTarget && object == PlayerData::smPlayerInfo.mhHero)
        return PlayerData::smHeroPos.GetTranslation();
    gpAPIGameObj->GetPos(object, nullptr, nullptr, nullptr, nullptr, &point);
    return point;
}

} // namespace

bool CombatUtil::CheckClearanceToTarget(GameObjHandle from, GameObjHandle target, unsigned fromBone,
                                        unsigned targetBone, float radius, BXVector3* targetOffset,
                                        unsigned collisionFlags, unsigned filter, bool flagA, bool flagB)
{
    if (from == kNoGameObjHandle || target == kNoGameObjHandle)
        return false;
    PointKind kind = PointKind::Other;
    BXVector3 start = PointOf(from, fromBone, false, kind);
    if (kind == PointKind::Other)
        start.y += kfRaise;
    // This call overwrites kind, so the start point has to be raised before it.
    BXVector3 end = PointOf(target, targetBone, true, kind);
    if (kind == PointKind::Other)
        end.y += kfRaise;
    // The offset is added along the world axes; it is not turned with the target.
    if (targetOffset != nullptr)
        end = end + *targetOffset;

    const BXVector3 d = end - start;
    // With a radius of zero or more, the test below also catches a zero length, which would
    // otherwise be a divisor further down.
    const float length = d.Length();
    // Compared on the bits: any gap at or below the epsilon, negative ones included.
    if (std::bit_cast<int32_t>(length - radius) <= std::bit_cast<int32_t>(kfClearEpsilon))
        return true;

    PSRayIntersectionIn cast;
    cast.start = start;
    // The path is shortened by the radius so that the sphere stops as it touches the end point: a
    // length of 5 and a radius of 1 give a ray of 4.
    cast.rayVector = d * ((length - radius) / length);
    cast.radius = radius;
    cast.environmentMask = kCastEnvironmentMask;
    cast.ignoredObject = from;
    cast.objectMask = collisionFlags | kCastObjectFlag;
    cast.objectDisableMask = filter;
    // The flags are crossed to their parameter order: flagB sets the exclusion for objects, flagA
    // the one for the environment.
    cast.objectExclusionMask = flagB ? kCastExclusion : 0;
    cast.environmentExclusionMask = flagA ? kCastExclusion : 0;
    PSRayIntersectionOut result;
    const unsigned int met = gpAPIPhysic->RayIntersect(cast, result);
    if (met == PSRayIntersectionOut::kResultNone)
        return true;
    if (met == PSRayIntersectionOut::kResultEnvironment)
        return false;
    // Meeting another object still counts as clear when it shares the target's group id.
    return result.object == target ||
           gpAPIGameObj->GetGroupId(result.object, nullptr) == gpAPIGameObj->GetGroupId(target, nullptr);
}

// The bone's world frame must be read before the object moves. The object takes that frame, and
// the bone is then written back to the same frame, so it ends where it began.
void CombatUtil::SetObjectToMasterBasePosition(unsigned bone)
{
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, bone, &right, &up, &at, &position);
    gpAPIGameObj->SafeSetPos(kSelf, nullptr, &up, &at, &position);
    gpAPI3dObj->BoneSetWorldPos(kSelf, nullptr, bone, &up, &at, &position);
}
