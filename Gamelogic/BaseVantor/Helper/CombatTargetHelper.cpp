/*
 * Collects the enemies a combat move may choose from and ranks them. GetEnemyArray has
 * GetEnemyList fill and filter the caller's list, then weighs each entry from the hero's current
 * position and sorts. Both replace the list's earlier contents, and the weights are set only by
 * GetEnemyArray.
 */
#include "Gamelogic/BaseVantor/Helper/CombatTargetHelper.h"

#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIUtil.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace {

constexpr float kfDirectionWeight = 75.0f;
constexpr float kfProximityWeight = 20.0f * 0.5f;
// Below this horizontal distance the enemy counts as standing at the hero.
constexpr float kfAtHero = 0.001f;

// Fills the gap with the last entry, so the list's order is not kept.
void RemoveAt(CombatTargetHelper::EnemyList& list, uint32_t i)
{
    list[i] = list[list.GetCount() - 1];
    list.Erase(list.GetCount() - 1);
}

} // namespace

float CombatTargetHelper::CalculateWeight(GameObjHandle enemy, const BXVector3& direction,
                                          const BXVector3& heroPosition)
{
    BUVector3 position;
    gpAPIGameObj->GetPos(enemy, nullptr, nullptr, nullptr, nullptr, &position);
    BXVector3 d = BXVector3(position) - heroPosition;
    // Height is dropped, so an enemy above or below the hero weighs the same as one level with
    // him.
    d.y = 0.0f;
    const float distance = std::sqrt(d.SquaredLength());
    const BXVector3 unit = distance <= kfAtHero ? BXVector3(1.0f, 0.0f, 0.0f) : d / distance;
    // With a unit direction, an enemy 2 away straight ahead gets 75 + 10 / 2 = 80, and one 0.5
    // away directly behind gets -75 + 20 = -55. Very close, nearness wins: at 0.1 to the side the
    // weight is 0 + 100.
    return kfDirectionWeight * (unit * direction) + kfProximityWeight / distance;
}

bool CombatTargetHelper::CompareEnemyWeight(const void* a, const void* b)
{
    return static_cast<const CombatTargettingData*>(a)->mfWeight >
           static_cast<const CombatTargettingData*>(b)->mfWeight;
}

bool CombatTargetHelper::GetEnemyList(EnemyList& list, uint8_t flag, bool visibleOnly, float maxRange, float minRange,
                                      GameObjHandle exclude)
{
    list.Clear();
    // The flag matters only without a range, and minRange only with one.
    if (maxRange > 0.0f) {
        const BXVector3 hero = PlayerData::smHeroPos.GetTranslation();
        CombatTableManager::CombatTableSpecialiseTargetting query;
        query.mpCentre = &hero;
        query.mfMaxRange = maxRange;
        query.mfMinRange = minRange;
        query.mpResult = &list;
        CombatTableManager::ProcessGetTargetInRange(query);
    } else {
        CombatTableManager::ProcessGetTargetingData(list, flag);
    }
    if (visibleOnly) {
        GameObjHandle camera = kNoGameObjHandle;
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kGetActiveCamHandle,
                                &camera);
        // Runs backwards so that the entry swapped into a gap is one already tested; none is
        // skipped.
        for (uint32_t i = list.GetCount(); i > 0; --i)
            if (!gpAPI3dObj->IsVisibleInCam(list[i - 1].mhEnemy, nullptr, camera, nullptr))
                RemoveAt(list, i - 1);
    }
    // Stops at the first match, so at most one entry is taken out.
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        if (list[i].mhEnemy == exclude) {
            RemoveAt(list, i);
            break;
        }
    }
    return !list.IsEmpty();
}

bool CombatTargetHelper::GetEnemyArray(EnemyList& list, const BXVector3& direction, uint8_t flag, bool visibleOnly,
                                       float maxRange, GameObjHandle exclude, float minRange)
{
    GetEnemyList(list, flag, visibleOnly, maxRange, minRange, exclude);
    const BXVector3 hero = PlayerData::smHeroPos.GetTranslation();
    // Has to precede the sort, which compares the stored weights.
    for (CombatTargettingData& entry : list)
        entry.mfWeight = CalculateWeight(entry.mhEnemy, direction, hero);
    gpAPIUtil->QuickSort(&CompareEnemyWeight, list.GetData(), sizeof(CombatTargettingData), list.GetCount());
    return !list.IsEmpty();
}
