// The hero's side of air magnetism: gathering the places that may pull the
// hero this step and the snap onto a perch object once it is reached.
#include <algorithm>
#include <iterator>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Gamelogic/BaseVantor/Manager/LedgeRunManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostParams.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Interactive objects that may be perched on: their authored land types.
// Only entries enabled as candidates count.
constexpr uint32_t kauiPerchKinds[] = {7, 13};
// A perch object level with or below the hero is taken within this
// horizontal distance when the step falls past its height.
constexpr float kfPerchSideDist = 0.25f;

bool IsPerchKind(uint32_t kind)
{
    return std::find(std::begin(kauiPerchKinds), std::end(kauiPerchKinds), kind) != std::end(kauiPerchKinds);
}

} // namespace

void Vantor::GatherMagnetismTargets(const BXVector3& pos, float radius)
{
    mMagnetism.ClearTargets();
    BXVector3 ledgePoint;
    // The nearest ledge point measured without the height.
    if (LedgeRunManager::GetSpline(pos, nullptr, radius, LedgeRunManager::kFlagIgnoreHeight, &ledgePoint, nullptr,
                                   nullptr, kNoGameObjHandle) != kNoGameObjHandle)
        mMagnetism.AddTarget(MagnetTargetInfo(PositionHelper(ledgePoint), MAGNET_TARGET_LEDGE, kNoGameObjHandle));
    const float radiusSq = radius * radius;
    for (const PackageInteractiveObject& table : WebRushGhostManager::GetInteractiveObjects()) {
        if (!WebRushGhostManager::IsSearched(table))
            continue;
        for (uint32_t j = 0; j < table.Count && mMagnetism.GetCount() < mMagnetism.GetCapacity(); ++j) {
            const WebRushInteractiveObject& object = table.Items[j];
            if (object.Params == nullptr || !IsPerchKind(object.Params->Word(WebRushGhostParams::kLandType)) ||
                (object.Flags & WebRushInteractiveObject::kFlagEnabled) == 0 ||
                !GLAPIGameObj::IsActive(object.Object, nullptr))
                continue;
            const PositionHelper where(object.Object, nullptr, Enums::POSITIONOFFSET_WORLD, nullptr);
            if ((where.GetPos() - pos).SquaredLength() <= radiusSq)
                mMagnetism.AddTarget(MagnetTargetInfo(where, MAGNET_TARGET_PERCH, object.Object));
        }
    }
}

bool Vantor::UpdateMagnetism(float dt, const BXVector3& inputDir, float inputMagnitude)
{
    if (gpAPIPhysic == nullptr)
        return false;
    BXVector3 pos;
    PhysicUtil::GetPhysicPos(kSelf, nullptr, pos);
    BXVector3 velocity;
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
    GatherMagnetismTargets(pos, std::max(velocity.Length(), skfMagnetismTargetMinDist));
    if (!mMagnetism.UpdateMagnetism(dt, inputDir, inputMagnitude))
        return false;
    const MagnetTargetInfo& target = mMagnetism.GetCurrentTarget();
    if (target.meType == MAGNET_TARGET_PERCH && IsPerchReached(pos, velocity.y * dt, target.mPosition.GetPos())) {
        BXMatrix3 ori;
        PlayerData::smHeroPos.GetRotation(ori);
        mPerch.SetForcedPerch(target.mPosition.GetPos(), ori, target.mhObject);
        SafeSetNextMainModule(&mPerch);
    }
    return true;
}

// Within the perch distance, or passing it horizontally during a step that
// falls past its height (fall is the step's signed vertical move).
bool Vantor::IsPerchReached(const BXVector3& pos, float fall, const BXVector3& target)
{
    const BXVector3 d = target - pos;
    if (d.SquaredLength() < skfPerchDist * skfPerchDist)
        return true;
    const float sideSq = d.x * d.x + d.z * d.z;
    return d.y <= 0.0f && d.y >= fall && sideSq <= kfPerchSideDist * kfPerchSideDist;
}
