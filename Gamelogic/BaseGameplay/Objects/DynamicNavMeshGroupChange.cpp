/*
 * Rewrites the group numbers of navigation-mesh triangles according to which side of the hero they
 * lie on. The switch-on action finds the mesh under the object, copies each triangle's group into
 * a table and requests the active state, whose update then changes the mesh's own triangles in
 * place as the hero moves. The table supplies the original groups for triangles that come back in
 * front. It also serves as the on flag: while it is null, updating and restoring do nothing.
 * Switch-off and destruction write it back before freeing it.
 */
#include "Gamelogic/BaseGameplay/Objects/DynamicNavMeshGroupChange.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPINavMesh.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/NavMesh/NMNavMeshTriInfos.h"
#include "Gamelogic/BaseGameplay/Objects/GameplayObjHelper.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Pathfinding/NavMeshInformation.h"
#include "Gamelogic/Common/Pathfinding/PathfindingManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

// The mesh's triangles as the manager keeps them; the groups are changed in
// place, as the mesh's users read them there.
NMNavMeshTriInfos* NavMeshGroupTriangles(const NavMeshInformation& info)
{
    return const_cast<NMNavMeshTriInfos*>(info.mpTriangles);
}

} // namespace

BaseObject* GLInstanciateDynamicNavMeshGroupChange(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<DynamicNavMeshGroupChange>(args, first, second);
}

DynamicNavMeshGroupChange::DynamicNavMeshGroupChange(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&DynamicNavMeshGroupChange::UpdateActive),
               static_cast<TransitionFn>(&DynamicNavMeshGroupChange::EnterActive),
               static_cast<TransitionFn>(&DynamicNavMeshGroupChange::ExitActive), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // Starts out deactivated; the switch-on action activates the object once the groups are saved.
    GLAPIGameObj::Activate(kSelf, nullptr, TriggerHelper::kDeactivate);
}

DynamicNavMeshGroupChange::~DynamicNavMeshGroupChange()
{
    // Restoring reads the table that the next call frees, so the order must stay.
    RestoreGroups();
    FreeGroups();
}

uint32_t DynamicNavMeshGroupChange::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionSwitchOn:
        Activate();
        return 1;
    case kActionSwitchOff:
        Deactivate();
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

// A second switch-on while the groups are saved would save the changed
// groups as the originals: it is ignored.
void DynamicNavMeshGroupChange::Activate()
{
    if (mpSavedGroups != nullptr)
        return;
    BU_ASSERT(muiCount == 0, "nav mesh group count kept without saved groups");
    BUVector3 own(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &own);
    NavMeshHandle navMesh;
    // Searches from the object's own position, not the hero's, through triangles of any group,
    // from 20 units below to 2 above. The mesh that was hit comes back in navMesh.
    const uint32_t tri = PathfindingManager::FindNavMeshTriIdxFromPointOnAllNavMesh(
        navMesh, BXVector3(own.x, own.y, own.z), kAnyGroup, kfSearchDown, kfSearchUp, nullptr, nullptr);
    if (tri == NavMeshInformation::kNoTriangle) {
        // With no mesh under it the object has nothing to change, so it removes itself. No table
        // exists yet, so nothing needs restoring.
        GLAPIGameObj::Kill(kSelf, nullptr);
        return;
    }
    NavMeshInformation info;
    // The early returns from here to the allocation leave the table null, so a later switch-on can
    // try again.
    if (!PathfindingManager::GetNavMeshInfo(navMesh, info) || info.mpTriangles == nullptr || info.muiTriCount == 0)
        return;
    mpSavedGroups = AllocUtil::NewTable<SavedGroup>(info.muiTriCount, MEMALLOCTYPE_OBJECT);
    if (mpSavedGroups == nullptr)
        return;
    mhNavMesh = navMesh;
    // The count is the table's size and limits each later loop over it, even if the mesh then
    // reports another number of triangles.
    muiCount = info.muiTriCount;
    const BaseArgs* args = GetArgs();
    const uint32_t zoneName = args != nullptr ? args->ReadField<uint32_t>(kZoneNameOffset, GameplayObjHelper::kNoName)
                                              : GameplayObjHelper::kNoName;
    const GameObjHandle zone = zoneName != GameplayObjHelper::kNoName
                                   ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ZONE, zoneName)
                                   : kNoGameObjHandle;
    for (uint32_t i = 0; i < muiCount; ++i) {
        const NMNavMeshTriInfos& triangle = info.mpTriangles[i];
        // Zone membership is decided once, by the triangle's centre, and stored, so the update
        // needs no zone queries. If no zone was found the flag is 0 throughout and no triangle is
        // exempt from the change.
        const bool inZone = zone != kNoGameObjHandle && gpAPIZone != nullptr &&
                            gpAPIZone->IsPointInZone(zone, nullptr, triangle.mCentre);
        mpSavedGroups[i] = {triangle.muiGroup, inZone ? 1u : 0u};
    }
    const uint32_t groupName = args != nullptr ? args->ReadField<uint32_t>(kGroupNameOffset, GameplayObjHelper::kNoName)
                                               : GameplayObjHelper::kNoName;
    // The group name is looked up in the environment of the mesh that was found, so this has to
    // follow the search.
    muiNewGroup = gpAPINavMesh != nullptr ? gpAPINavMesh->FindGroupIndexFromCRC(navMesh.mhEnvironment, groupName)
                                          : GLAPINavMesh::kNone;
    GLAPIGameObj::Activate(kSelf, nullptr, TriggerHelper::kActivate);
    SetNextState(STATE_ACTIVE, kExecutingSlot);
}

void DynamicNavMeshGroupChange::Deactivate()
{
    GLAPIGameObj::Activate(kSelf, nullptr, TriggerHelper::kDeactivate);
    SetNextState(kNoState, kExecutingSlot);
    // Without an earlier switch-on the table is null and both calls return at once.
    RestoreGroups();
    FreeGroups();
}

// Only while the mesh is still registered: an unloaded mesh's triangles are
// gone.
void DynamicNavMeshGroupChange::RestoreGroups()
{
    NavMeshInformation info;
    if (mpSavedGroups == nullptr || !PathfindingManager::GetNavMeshInfo(mhNavMesh, info) || info.mpTriangles == nullptr)
        return;
    BU_ASSERT(info.muiTriCount == muiCount, "nav mesh changed its triangle count while its groups were saved");
    NMNavMeshTriInfos* triangles = NavMeshGroupTriangles(info);
    // Bounded by both counts: the table has no entries past muiCount and the mesh no triangles
    // past its own count.
    for (uint32_t i = 0; i < muiCount && i < info.muiTriCount; ++i)
        triangles[i].muiGroup = mpSavedGroups[i].muiGroup;
}

void DynamicNavMeshGroupChange::FreeGroups()
{
    if (mpSavedGroups == nullptr)
        return;
    AllocUtil::MemFree(mpSavedGroups, 1);
    // Pointer and count are cleared together, because Activate() takes a null pointer as switched
    // off and then asserts that the count is zero.
    mpSavedGroups = nullptr;
    muiCount = 0;
}

// Gives the origin when there is no hero, so a caller that needs a real position must test the
// handle itself, as UpdateActive() does.
BXVector3 DynamicNavMeshGroupChange::HeroPos() const
{
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    if (hero != kNoGameObjHandle)
        GLAPIGameObj::GetPos(hero, nullptr, nullptr, nullptr, nullptr, &pos);
    return BXVector3(pos.x, pos.y, pos.z);
}

void DynamicNavMeshGroupChange::EnterActive(uint32_t)
{
    // Takes the hero's position on entry as the reference, so no group changes until the hero has
    // moved far enough from here.
    mLastHeroPos = HeroPos();
}

void DynamicNavMeshGroupChange::UpdateActive(float)
{
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    const BXVector3 heroPos = HeroPos();
    const BXVector3 moved = heroPos - mLastHeroPos;
    // Compares squared lengths, which avoids a square root. A move of (0.6, 0, 0.8) has squared
    // length 1 and is not enough; (1, 0, 1) gives 2 and passes. Turning on the spot does not count
    // as movement, so the groups then stay as they are.
    if (hero == kNoGameObjHandle || mpSavedGroups == nullptr ||
        moved.SquaredLength() <= skfCamMoveThreshold * skfCamMoveThreshold)
        return;
    NavMeshInformation info;
    if (!PathfindingManager::GetNavMeshInfo(mhNavMesh, info) || info.mpTriangles == nullptr)
        return;
    BU_ASSERT(muiCount != 0, "nav mesh groups saved without a count");
    // The reference moves only when the groups are really updated, so several small steps add up
    // until they pass the threshold.
    mLastHeroPos = heroPos;
    BUVector3 at(0.0f, 0.0f, 1.0f);
    GLAPIGameObj::GetPos(hero, nullptr, nullptr, nullptr, &at, nullptr);
    const BXVector3 forward(at.x, at.y, at.z);
    NMNavMeshTriInfos* triangles = NavMeshGroupTriangles(info);
    for (uint32_t i = 0; i < muiCount && i < info.muiTriCount; ++i) {
        // Triangles inside the zone are never changed, so they still hold their original group.
        if (mpSavedGroups[i].muiInZone != 0)
            continue;
        const BUVector3& corner = triangles[i].maVertices[0];
        const BXVector3 toCorner = BXVector3(corner.x, corner.y, corner.z) - heroPos;
        // The sign of the dot product tells front from back, with the first corner standing for
        // the whole triangle. With the hero at the origin facing (0, 0, 1), a corner at (3, 0, -2)
        // gives -2 and takes the new group, while (3, 0, 2) gives 2 and gets its saved group back.
        // A corner exactly level with the hero gives 0 and counts as in front.
        triangles[i].muiGroup = toCorner * forward < 0.0f ? muiNewGroup : mpSavedGroups[i].muiGroup;
    }
}

void DynamicNavMeshGroupChange::ExitActive(uint32_t) {}
