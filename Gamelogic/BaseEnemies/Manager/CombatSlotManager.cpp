/*
 * Gives fighting enemies places around the hero on rings, or in secondary slots when the rings
 * have no free place or the target is another object. Static calls become messages that
 * HandleMessage answers, while UpdateActive spreads the upkeep over several steps. Ownership is
 * held twice, in the slot's mpOwner and in the bank's mpCombatSlot, so code that moves an enemy
 * must change both. An enemy put on another ring than it wanted waits in maWanted until a slot of
 * its ring comes free.
 */
#include "Gamelogic/BaseEnemies/Manager/CombatSlotManager.h"

#include <cfloat>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPINavMesh.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/NavMesh/NMNavMeshTriInfos.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PSRaycastMgrBC.h"
#include "Gamelogic/BaseEnemies/AI/EnemyKnowledgeBank.h"
#include "Gamelogic/BaseGameplay/Combat/InteractiveWRCombatObjectManager.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Common/Pathfinding/PathfindingManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

constexpr uint32_t kExecutingSlot = 0;
constexpr uint32_t kRingPhaseFrames = CombatSlotManager::kRingCount;
// The hero's triangle: a vertical ray from above to far below him, else
// the nearest triangle around him.
constexpr float kfHeroRayUp = 2.0f;
constexpr float kfHeroRayDown = 50.0f;
constexpr float kfHeroSearchRadius = 10.0f;
// The hero stands on reachable ground near his triangle's centre.
constexpr float kfReachableSqDist = 30.0f;
constexpr float kfReachableHeight = 1.0f;
// A secondary slot's point is used on walkable ground found this far up.
constexpr float kfGroundProbeUp = 2.0f;
constexpr float kfDegenerateLength = 1e-6f;
// Ray answers name their slot as ring x 100 + index; a height answer adds
// this.
constexpr uint32_t kRayHeightAnswer = 1000;
constexpr uint32_t kRayRingFactor = 100;

bool IsPlainMovement(Enums::PathfindingMovementType_e type)
{
    return type != Enums::PATHFINDINGMOVEMENTTYPE_7 && type != Enums::PATHFINDINGMOVEMENTTYPE_8;
}

bool IsOnMainThread()
{
    return gpAPILogic != nullptr && gpAPILogic->IsRunningOnMainThread();
}

bool CanHandleNow()
{
    return gpAPILogic != nullptr && !gpAPILogic->IsInConstructor() && !gpAPILogic->IsInitializing() &&
           gpAPIEngine->IsInSingleThreadedState();
}

// Off the main thread the request is dropped without notice and the caller's data stays as it was,
// so callers that expect an answer must preset one.
void SendToManager(uint32_t id, void* data)
{
    if (IsOnMainThread())
        gpAPILogic->SendMessage(CombatSlotManager::smhCombatSlotManager, nullptr, id, data);
}

BXVector3 PositionOf(GameObjHandle object)
{
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    return position;
}

// Unit vector from `from` to `to` and their distance; (0, 0, 1) and 0 when
// they meet.
float DirectionTo(const BXVector3& from, const BXVector3& to, BXVector3& unit)
{
    const BXVector3 d = to - from;
    const float length = std::sqrt(d.SquaredLength());
    if (length <= kfDegenerateLength) {
        unit = BXVector3(0.0f, 0.0f, 1.0f);
        return 0.0f;
    }
    unit = d * (1.0f / length);
    return length;
}

// s(k) = 0, -1, +1, -2, +2 ...: slot 0 faces the formation, the others
// alternate to either side.
int SlotStep(uint32_t k)
{
    // For k = 3 half is 2 and the odd index gives -2; for k = 4 half is again 2 and gives +2.
    const int half = static_cast<int>((k + 1) / 2);
    return k % 2 == 0 ? half : -half;
}

} // namespace

BaseObject* GLInstanciateCombatSlotManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CombatSlotManager>(args, first, second);
}

CombatSlotManager::CombatSlotManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    mhMyHandle = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleCurrentLogic, nullptr);
    smhCombatSlotManager = mhMyHandle;
    // Must come before the loop below, which sizes the ring tables from the counts read here.
    ReadLevelData();
    for (uint32_t ring = 0; ring < kRingCount; ++ring) {
        CombatSlotManagerRow& row = maRows[ring];
        row.muiCapacity = mauiSlotCount[ring];
        if (row.muiCapacity == 0)
            continue;
        row.mpSlots = AllocUtil::ConstructArray(AllocUtil::NewTable<CombatSlot>(row.muiCapacity, MEMALLOCTYPE_OBJECT),
                                                row.muiCapacity);
        // A failed allocation turns the ring into an empty one. Reset copies the capacity into
        // muiCount, so the loops over slots do not touch the null table.
        if (row.mpSlots == nullptr)
            row.muiCapacity = 0;
    }
    for (uint32_t i = 0; i < kSecondarySlotCount; ++i)
        maSecondarySlots[i] = CombatSecondarySlot{};
}

CombatSlotManager::~CombatSlotManager()
{
    if (CombatTableManager::smhCombatTableManager != kNoGameObjHandle) {
        const CombatTableManager::Listener_MsgData listener{mhMyHandle, CombatTableManager::LISTENER_COMBATSLOT};
        ManagerMessaging::SendOrPost(CombatTableManager::smhCombatTableManager, CombatTableManager::kMsgRemoveListener,
                                     &listener, sizeof(listener), false);
    }
    maWanted.Clear();
    for (CombatSlotManagerRow& row : maRows) {
        AllocUtil::MemFree(row.mpSlots, 1);
        row = CombatSlotManagerRow{};
    }
    // Cleared only while it still names this object, so that a manager which has since put its own
    // handle here stays reachable.
    if (smhCombatSlotManager == mhMyHandle)
        smhCombatSlotManager = kNoGameObjHandle;
}

// Rings beyond the fourth are not used; slot counts above the ring size and
// radius lists that do not fit the record are refused.
void CombatSlotManager::ReadLevelData()
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr || !args->Covers(kArgRings, sizeof(GLArgBlockArray<BaseArgs>)))
        return;
    const auto& rings =
        *reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(args) + kArgRings);
    const uint32_t count = rings.GetCount(*args);
    muiLevelRingCount = count;
    for (uint32_t ring = 0; ring < count && ring < kRingCount; ++ring) {
        const BaseArgs& record = *rings.Get(*args, ring);
        const uint32_t slots = record.ReadField<uint32_t>(kRingArgSlotCount, 0);
        // A count above the limit becomes 0 and is not cut down to it. The limit also protects the
        // fixed distance array in UpdateCombatSlotsOwners.
        mauiSlotCount[ring] = slots <= kMaxSlotsPerRing ? slots : 0;
        if (!record.Covers(kRingArgRadii, sizeof(GLArgBlockArray<BaseArgs>)))
            continue;
        const auto& radii = *reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(
            reinterpret_cast<const uint8_t*>(&record) + kRingArgRadii);
        const BaseArgs* first = radii.Get(*args, 0);
        if (first == nullptr)
            continue;
        // The ring's radius is the midpoint of the two values: 2 and 4 give 3.
        mafRadius[ring] =
            (first->ReadField<float>(kRadiiArgFirst, 0.0f) + first->ReadField<float>(kRadiiArgSecond, 0.0f)) * 0.5f;
    }
}

void CombatSlotManager::Init()
{
    mhMyHandle = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleCurrentLogic, nullptr);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&CombatSlotManager::UpdateActive), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    SetNextState(STATE_ACTIVE, kExecutingSlot);
    Reset();
    if (gpAPILogic == nullptr)
        return;
    gpAPILogic->PostMessage(InteractiveWRCombatObjectManager::smhInteractiveWRCombatObjectManager, nullptr,
                            InteractiveWRCombatObjectManager::kMsgSetListener, &mhMyHandle, sizeof(mhMyHandle),
                            ENGINE_STATE_CURRENT_PHASE);
    // The destructor sends the matching removal with the same handle and listener kind, so the two
    // must be changed together.
    const CombatTableManager::Listener_MsgData listener{mhMyHandle, CombatTableManager::LISTENER_COMBATSLOT};
    gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr, CombatTableManager::kMsgAddListener,
                            &listener, sizeof(listener), ENGINE_STATE_CURRENT_PHASE);
}

void CombatSlotManager::Reset()
{
    for (uint32_t ring = 0; ring < kRingCount; ++ring) {
        CombatSlotManagerRow& row = maRows[ring];
        row.mfFormationAngle = 0.0f;
        row.muiCount = row.muiCapacity;
        if (row.muiCount == 0)
            continue;
        // With 6 slots the step is 60 degrees and the slots lie at 0, -60, +60, -120, +120 and
        // -180. These directions stay fixed in the ring's frame; turning the ring changes only the
        // row's rotation.
        const float step = skfTwoPi / static_cast<float>(row.muiCount);
        for (uint32_t k = 0; k < row.muiCount; ++k) {
            CombatSlot& slot = row.mpSlots[k];
            slot = CombatSlot{};
            slot.muiRow = ring;
            slot.muiIndex = k;
            const float angle = step * static_cast<float>(SlotStep(k));
            slot.mafDirection[0] = std::cos(angle);
            slot.mafDirection[1] = std::sin(angle);
        }
    }
    muiPhase = PHASE_HERO;
    muiRingCursor = 0;
    mfFormationTime = 0.0f;
    mHeroNavMesh = NavMeshHandle{};
    // Until the hero phase finds a triangle, IsSlotReachable answers false.
    muiHeroTri = NavMeshHandle::kNoNavMesh;
}

// Static requests.

void CombatSlotManager::RegisterEnemy(EnemyKnowledgeBank& bank, unsigned int wantedRing)
{
    RegisterInfo info{&bank, wantedRing};
    SendToManager(kMsgRegisterEnemy, &info);
}

void CombatSlotManager::UnregisterEnemy(EnemyKnowledgeBank& bank)
{
    SendToManager(kMsgUnregisterEnemy, &bank);
}

void CombatSlotManager::NotifyTargetSwitch(TargetSwitchInfo& info)
{
    SendToManager(kMsgNotifyTargetSwitch, &info);
}

bool CombatSlotManager::IsHeroReachable()
{
    // Preset to reachable, which is the answer when the request is not delivered, for instance off
    // the main thread.
    uint8_t reachable = 1;
    SendToManager(kMsgIsHeroReachable, &reachable);
    return reachable != 0;
}

void CombatSlotManager::GetCirclesRadius(CombatCircleRadius& radius)
{
    SendToManager(kMsgGetCirclesRadius, &radius);
}

uint32_t CombatSlotManager::HandleMessage(uint32_t id, void* data)
{
    // These messages carry a pointer that is dereferenced below, so a null one is reported as
    // handled and ignored. Other ids go to the base class.
    const bool needsData = id == kMsgRegisterEnemy || id == kMsgUnregisterEnemy || id == kMsgNotifyTargetSwitch ||
                           id == kMsgIsHeroReachable || id == kMsgGetCirclesRadius ||
                           id == PSRaycastMgrBC::kMsgDelayedRayAnswer || id == kMsgDelayedRayAnswer;
    if (!needsData)
        return BaseLogic::HandleMessage(id, data);
    if (data == nullptr)
        return 1;
    switch (id) {
    case kMsgRegisterEnemy:
        ProcessRegister(*static_cast<const RegisterInfo*>(data), kNoGameObjHandle);
        return 1;
    case kMsgUnregisterEnemy:
        ProcessUnregister(*static_cast<EnemyKnowledgeBank*>(data));
        return 1;
    case kMsgNotifyTargetSwitch:
        ProcessTargetSwitch(*static_cast<const TargetSwitchInfo*>(data));
        return 1;
    case kMsgIsHeroReachable:
        *static_cast<uint8_t*>(data) = muiHeroReachable;
        return 1;
    case kMsgGetCirclesRadius: {
        auto* radius = static_cast<CombatCircleRadius*>(data);
        // For a ring the level does not have, the caller's radius is left unchanged.
        if (radius->muiRing < muiLevelRingCount)
            radius->mfRadius = GetRingRadius(radius->muiRing);
        return 1;
    }
    // The two ray messages leave the switch here and share the handling below.
    default:
        break;
    }
    // An answer can move enemies between slots, so it is applied only when the engine state allows
    // it. Otherwise the raycast manager's message is posted once more under this class's own id.
    // If that second message also comes at a bad time it is dropped, which keeps an answer from
    // being posted round and round.
    if (CanHandleNow())
        HandleRayAnswer(*static_cast<const PSRayIntersectionOut*>(data));
    else if (id == PSRaycastMgrBC::kMsgDelayedRayAnswer && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(mhMyHandle, nullptr, kMsgDelayedRayAnswer, data, sizeof(PSRayIntersectionOut),
                                ENGINE_STATE_CURRENT_PHASE);
    return 1;
}

// The cycle.

void CombatSlotManager::UpdateActive(float dt)
{
    // Time is summed over the whole cycle because the formation phase runs once in it. Passing
    // that phase a single step's time would make the rings turn too slowly.
    mfFormationTime += dt;
    switch (muiPhase) {
    case PHASE_HERO:
        UpdateHeroTriangle();
        muiPhase = PHASE_RINGS;
        return;
    case PHASE_RINGS:
        UpdateRing(muiRingCursor);
        // One ring is updated per call, so a full cycle takes kRingCount + 5 calls. This phase
        // comes after the hero phase because it uses the hero position, triangle and rotations set
        // there.
        if (++muiRingCursor < kRingPhaseFrames)
            return;
        muiRingCursor = 0;
        muiPhase = PHASE_OWNERS;
        return;
    case PHASE_OWNERS:
        UpdateCombatSlotsOwners();
        muiPhase = PHASE_FORMATION;
        return;
    case PHASE_FORMATION:
        UpdateFormationAngle(mfFormationTime, mvHeroPos);
        mfFormationTime = 0.0f;
        muiPhase = PHASE_SECONDARY;
        return;
    case PHASE_SECONDARY:
        UpdateSecondaryRow();
        muiPhase = PHASE_REACHABLE;
        return;
    default:
        UpdateHeroReachable();
        muiPhase = PHASE_HERO;
        return;
    }
}

void CombatSlotManager::UpdateHeroTriangle()
{
    // Sine and cosine are taken once per cycle, so the slots of a ring are all placed with the
    // same angle even though the formation phase changes it later. CalculateSlotWorldPos reads
    // elements 1 and 3.
    for (CombatSlotManagerRow& row : maRows) {
        const float s = std::sin(row.mfFormationAngle);
        const float c = std::cos(row.mfFormationAngle);
        row.mafRotation[0] = -s;
        row.mafRotation[1] = c;
        row.mafRotation[2] = c;
        row.mafRotation[3] = s;
    }
    mvHeroPos = PlayerData::smHeroPos.GetTranslation();
    // The ray search needs a known mesh to start from.
    if (mHeroNavMesh.muiNavMesh != NavMeshHandle::kNoNavMesh) {
        const BXVector3 top(mvHeroPos.x, mvHeroPos.y + kfHeroRayUp, mvHeroPos.z);
        const BXVector3 bottom(mvHeroPos.x, mvHeroPos.y - kfHeroRayDown, mvHeroPos.z);
        muiHeroTri =
            PathfindingManager::FindNearestNavIndexFromRayOnAllNavMeshOptimized(top, bottom, mHeroNavMesh, nullptr);
    }
    // Tests the mesh again rather than using an else, so the wider search also runs if the ray
    // search left no mesh.
    if (mHeroNavMesh.muiNavMesh == NavMeshHandle::kNoNavMesh) {
        BXVector3 probe = mvHeroPos;
        muiHeroTri = PathfindingManager::FindNearestNavIndexFromPointOnAllNavMeshOptimized(probe, mHeroNavMesh,
                                                                                           kfHeroSearchRadius, false);
    }
}

void CombatSlotManager::CalculateSlotWorldPos(const CombatSlotManagerRow& row, CombatSlot& slot, float radius) const
{
    const float dx = slot.mafDirection[0];
    const float dy = slot.mafDirection[1];
    const float c = row.mafRotation[1];
    const float s = row.mafRotation[3];
    // Rotates the slot's direction by the ring's angle and scales it by the radius, at the hero's
    // height. With the ring turned 90 degrees (c = 0, s = 1), slot 0's direction (1, 0) and a
    // radius of 3 give the hero's position plus 3 along z.
    slot.mvPosition =
        BXVector3(mvHeroPos.x + radius * (c * dx - s * dy), mvHeroPos.y, mvHeroPos.z + radius * (s * dx + c * dy));
}

bool CombatSlotManager::IsSlotReachable(const CombatSlot& slot) const
{
    if (muiHeroTri == NavMeshHandle::kNoNavMesh)
        return false;
    // The cast is given a copy, so the slot's own position cannot be changed by it.
    BXVector3 end = slot.mvPosition;
    return PathfindingManager::NavMeshRayCast(mHeroNavMesh, muiHeroTri, mvHeroPos, end, false, true, false) !=
           NavMeshHandle::kNoNavMesh;
}

void CombatSlotManager::UpdateRing(uint32_t ring)
{
    BU_ASSERT(ring < kRingCount, "ring index past the rings");
    CombatSlotManagerRow& row = maRows[ring];
    BU_ASSERT(row.muiCount <= row.muiCapacity, "a ring's slot count within its table");
    for (uint32_t k = 0; k < row.muiCount; ++k) {
        CombatSlot& slot = row.mpSlots[k];
        CalculateSlotWorldPos(row, slot, mafRadius[ring]);
        // Free slots that are not blocked skip the ray cast; they are tested once someone holds
        // them.
        if (slot.mpOwner == nullptr && !slot.IsBlocked())
            continue;
        // The occupant is moved before the slot is marked. It may find no other place, so a
        // blocked slot can still have an owner.
        if (!IsSlotReachable(slot)) {
            if (slot.mpOwner != nullptr)
                SwapSlotWithAny(slot);
            slot.muiFlags |= CombatSlot::kFlagBlocked;
        } else if (slot.IsBlocked()) {
            // The slot is usable again and is offered to the enemies waiting for this ring.
            slot.muiFlags &= ~CombatSlot::kFlagBlocked;
            UpdateWantedRows(ring, slot);
        }
    }
}

// Registration.

void CombatSlotManager::ProcessRegister(const RegisterInfo& info, GameObjHandle target)
{
    EnemyKnowledgeBank* bank = info.mpBank;
    if (bank == nullptr)
        return;
    // Searches from the wanted ring towards higher indices: an enemy wanting ring 1 may land on
    // ring 2 but not on ring 0. The blocked flag is not tested here; UpdateRing later tries to
    // move the holder of an unreachable slot.
    for (uint32_t ring = info.muiWantedRing; ring < kRingCount; ++ring) {
        CombatSlotManagerRow& row = maRows[ring];
        for (uint32_t k = 0; k < row.muiCount; ++k) {
            CombatSlot& slot = row.mpSlots[k];
            if (slot.mpOwner != nullptr)
                continue;
            slot.mpOwner = bank;
            bank->mpCombatSlot = &slot;
            bank->muiStateFlags |= EnemyKnowledgeBank::kFlagHasSlot;
            // Placed on another ring than asked for, so the enemy is listed to move when its own
            // ring has room.
            if (ring != info.muiWantedRing)
                AddWanted(*bank, info.muiWantedRing);
            return;
        }
    }
    // A secondary slot handed out here is marked taken by its owner as well
    // as by its target, so that no later registration shares it.
    CombatSecondarySlot* secondary = FirstFreeSecondary();
    // With no place left the bank gets no slot, so callers must test mpCombatSlot afterwards.
    if (secondary == nullptr)
        return;
    secondary->mpOwner = bank;
    // The enemy's own position serves as a first value. UpdateSecondaryRow replaces it if the slot
    // has a target; a plain registration passes none, and the position then stays.
    secondary->mvPosition = bank->mvPosition;
    secondary->mhTarget = target;
    bank->muiStateFlags |= EnemyKnowledgeBank::kFlagHasSlot;
    bank->mpCombatSlot = secondary;
}

void CombatSlotManager::ProcessUnregister(EnemyKnowledgeBank& bank)
{
    // Done before the slot test, because the list holds bank pointers that UpdateWantedRows
    // follows. An entry left behind would outlive the registration.
    RemoveWanted(bank.mhOwner);
    CombatSlot* slot = bank.mpCombatSlot;
    if (slot == nullptr)
        return;
    bank.mpCombatSlot = nullptr;
    bank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagHasSlot;
    if (!slot->IsSecondary()) {
        // The slot has another owner by now, so it must not be cleared.
        if (slot->mpOwner != &bank)
            return;
        // The owner must be cleared before the call below, which does nothing for an occupied
        // slot.
        slot->mpOwner = nullptr;
        UpdateWantedRows(slot->muiRow, *slot);
        return;
    }
    // Found again by the enemy's handle, which yields the derived type whose target has to be
    // cleared as well; a slot with a target left in it would not count as free.
    CombatSecondarySlot* secondary = FindSecondary(bank.mhOwner);
    if (secondary == nullptr)
        return;
    secondary->mpOwner = nullptr;
    secondary->mhTarget = kNoGameObjHandle;
}

// Only a free slot is handed on: a blocked slot that comes free again may
// still hold an occupant that had nowhere to go.
void CombatSlotManager::UpdateWantedRows(uint32_t ring, CombatSlot& freed)
{
    if (freed.mpOwner != nullptr)
        return;
    int chosen = -1;
    float best = FLT_MAX;
    for (uint32_t i = 0; i < maWanted.GetCount(); ++i) {
        const RegisterInfo& entry = maWanted[i];
        const CombatSlot* held = entry.mpBank->mpCombatSlot;
        // MoveOwner needs a ring slot to vacate, so entries whose bank holds none or holds a
        // secondary slot are passed over and stay listed.
        if (entry.muiWantedRing != ring || held == nullptr || held->IsSecondary())
            continue;
        const float d = (entry.mpBank->mvPosition - freed.mvPosition).SquaredLength();
        // Picks the enemy nearest to the freed slot. The comparison is strict, so of two equally
        // near the earlier entry wins.
        if (d < best) {
            best = d;
            chosen = static_cast<int>(i);
        }
    }
    if (chosen < 0)
        return;
    EnemyKnowledgeBank* bank = maWanted[static_cast<uint32_t>(chosen)].mpBank;
    // One call moves one enemy, and the slot it leaves is not offered on here. The entry is erased
    // afterwards because the enemy now stands on the ring it wanted.
    MoveOwner(*bank->mpCombatSlot, freed);
    maWanted.Erase(static_cast<uint32_t>(chosen));
}

void CombatSlotManager::SwapSlotWithAny(CombatSlot& slot)
{
    EnemyKnowledgeBank* bank = slot.mpOwner;
    BU_ASSERT(bank != nullptr, "only an occupied slot is vacated");
    const uint32_t wanted = bank->muiWantedRing;
    if (wanted >= kRingCount)
        return;
    // An enemy wanting ring 0 is tried on rings 0, 1, 2 and so on; one wanting ring 2 is tried on
    // 2, 1 and 0.
    const bool outwards = wanted == 0;
    for (uint32_t step = 0; step < kRingCount; ++step) {
        // Stops the inward search after ring 0, before the unsigned subtraction below could wrap.
        if (!outwards && step > wanted)
            return;
        const uint32_t ring = outwards ? step : wanted - step;
        CombatSlotManagerRow& row = maRows[ring];
        for (uint32_t k = 0; k < row.muiCount; ++k) {
            CombatSlot& free = row.mpSlots[k];
            // The slot being vacated still has its owner, so it cannot be chosen as its own
            // replacement.
            if (free.mpOwner != nullptr || free.IsBlocked())
                continue;
            MoveOwner(slot, free);
            // The enemy may already be waiting from an earlier move, and a second entry would
            // survive the erase of the first. If no slot is found at all, it keeps the one it has.
            if (ring != wanted && !IsWanted(bank->mhOwner))
                AddWanted(*bank, wanted);
            return;
        }
    }
}

// Moves an enemy in one step, so that no slot or bank points at a stale partner. The has-slot flag
// needs no change because the bank holds a slot before and after.
void CombatSlotManager::MoveOwner(CombatSlot& from, CombatSlot& to)
{
    EnemyKnowledgeBank* bank = from.mpOwner;
    BU_ASSERT(bank != nullptr && to.mpOwner == nullptr, "an occupant moves into a free slot");
    to.mpOwner = bank;
    from.mpOwner = nullptr;
    bank->mpCombatSlot = &to;
}

// Slot 0's occupant is only ever exchanged by slot 0 itself, so the ring
// keeps facing the same enemy while it turns.
void CombatSlotManager::UpdateCombatSlotsOwners()
{
    for (CombatSlotManagerRow& row : maRows) {
        float distance[kMaxSlotsPerRing];
        for (uint32_t k = 0; k < row.muiCount; ++k) {
            const CombatSlot& slot = row.mpSlots[k];
            // Empty and blocked slots count as infinitely far. An open empty slot therefore takes
            // a nearby enemy, and a holder on a blocked slot is easily drawn away.
            distance[k] = slot.mpOwner != nullptr && !slot.IsBlocked()
                              ? (slot.mpOwner->mvPosition - slot.mvPosition).SquaredLength()
                              : FLT_MAX;
        }
        for (uint32_t k = 0; k < row.muiCount; ++k) {
            CombatSlot& slot = row.mpSlots[k];
            if (slot.IsBlocked())
                continue;
            int chosen = -1;
            float best = distance[k];
            // Slots other than 0 start looking at 1, which keeps them from taking slot 0's
            // occupant.
            for (uint32_t j = k == 0 ? 0u : 1u; j < row.muiCount; ++j) {
                const CombatSlot& other = row.mpSlots[j];
                if (j == k || other.mpOwner == nullptr)
                    continue;
                const float d = (other.mpOwner->mvPosition - slot.mvPosition).SquaredLength();
                // Slot 0 takes the nearest enemy outright. For the others the enemy must also end
                // up nearer than it is now. With squared distances, a holder at 9 is replaced by
                // an enemy that is at 1 from this slot and at 4 from its own, but not by one at
                // 0.5 from its own.
                if (d < best && (k == 0 || d < distance[j])) {
                    best = d;
                    chosen = static_cast<int>(j);
                }
            }
            if (chosen < 0)
                continue;
            CombatSlot& other = row.mpSlots[chosen];
            EnemyKnowledgeBank* mine = slot.mpOwner;
            // The two occupants trade places and both back pointers follow. If this slot was
            // empty, the other one becomes empty.
            slot.mpOwner = other.mpOwner;
            slot.mpOwner->mpCombatSlot = &slot;
            other.mpOwner = mine;
            distance[k] = best;
            // The distances are refreshed at once, since later slots in this pass compare against
            // the new holders. A blocked slot keeps the infinite value.
            distance[chosen] = FLT_MAX;
            if (mine != nullptr) {
                mine->mpCombatSlot = &other;
                if (!other.IsBlocked())
                    distance[chosen] = (mine->mvPosition - other.mvPosition).SquaredLength();
            }
        }
    }
}

void CombatSlotManager::UpdateFormationAngle(float dt, const BXVector3& hero)
{
    for (CombatSlotManagerRow& row : maRows) {
        // Without an occupant in slot 0 there is nothing to face, so the ring keeps its angle.
        if (row.muiCount == 0 || row.mpSlots[0].mpOwner == nullptr)
            continue;
        const BXVector3& owner = row.mpSlots[0].mpOwner->mvPosition;
        const float dx = owner.x - hero.x;
        const float dz = owner.z - hero.z;
        float a = 0.0f;
        if (dx != 0.0f) {
            a = std::atan(dz / dx);
            // The arctangent covers only half the circle, so a negative dx needs half a turn added
            // or taken off: dx = -1 and dz = 1 give -45 + 180 = 135 degrees.
            if (dx < 0.0f)
                a += dz >= 0.0f ? skfPi : -skfPi;
        }
        const float current = row.mfFormationAngle;
        // Wrapping picks the shorter way round: going from 170 to -170 degrees is a turn of +20,
        // not -340.
        const float delta = MathUtil::WrapAngle(a - current);
        // Limits turning to half a turn per second, so 0.1 seconds allow 18 degrees.
        const float limit = skfPi * dt;
        row.mfFormationAngle = MathUtil::WrapAngle(current + MathUtil::Clamp(delta, -limit, limit));
    }
}

void CombatSlotManager::UpdateSecondaryRow()
{
    for (CombatSecondarySlot& slot : maSecondarySlots) {
        if (slot.mpOwner == nullptr || slot.mhTarget == kNoGameObjHandle)
            continue;
        BXVector3 unit;
        const float d = DirectionTo(slot.mpOwner->mvPosition, PositionOf(slot.mhTarget), unit);
        // Aims for a point on the line to the target, one ring radius short of it. At distance 10
        // and radius 3 that is 7 units ahead; at distance 2 it is -1, which lies behind the enemy
        // and makes it back off.
        slot.mvPosition = slot.mpOwner->mvPosition + unit * (d - GetRingRadius(slot.mpOwner->muiWantedRing));
    }
}

void CombatSlotManager::UpdateHeroReachable()
{
    // Cleared first, so that the early returns below report the hero as unreachable.
    muiHeroReachable = 0;
    if (muiHeroTri == NavMeshHandle::kNoNavMesh || gpAPINavMesh == nullptr)
        return;
    const uint32_t count = gpAPINavMesh->GetTriCount(mHeroNavMesh.mhEnvironment, mHeroNavMesh.muiNavMesh);
    const NMNavMeshTriInfos* triangles =
        gpAPINavMesh->GetTriangles(mHeroNavMesh.mhEnvironment, mHeroNavMesh.muiNavMesh);
    // The triangle index was found in an earlier phase, so it is checked against the mesh's
    // current count before use.
    if (triangles == nullptr || muiHeroTri >= count)
        return;
    const BXVector3 centre = triangles[muiHeroTri].mCentre;
    const BXVector3 d = mvHeroPos - centre;
    // A squared distance of 30 is about 5.5 units. The separate height test refuses a hero who is
    // close to the centre but more than 1 unit above or below it.
    if (d.SquaredLength() <= kfReachableSqDist && std::fabs(d.y) <= kfReachableHeight)
        muiHeroReachable = 1;
}

// Target switches.

void CombatSlotManager::ProcessTargetSwitch(const TargetSwitchInfo& info)
{
    EnemyKnowledgeBank* bank = info.mpBank;
    if (bank == nullptr)
        return;
    // Looks for the slot held now: first a secondary one, then the ring slot the bank points at,
    // then a ring slot found by the enemy's handle.
    CombatSecondarySlot* secondary = FindSecondary(info.mhEnemy);
    CombatSlot* current = secondary;
    if (current == nullptr && bank->mpCombatSlot != nullptr && !bank->mpCombatSlot->IsSecondary())
        current = bank->mpCombatSlot;
    if (current == nullptr)
        current = FindRingSlot(info.mhEnemy);
    if (current == nullptr) {
        ProcessRegister({bank, bank->muiWantedRing}, info.mhTarget);
        // A secondary slot given by the registration already carries the target, so nothing is
        // left to do. A ring slot goes on to be handled below.
        if (bank->mpCombatSlot == nullptr || bank->mpCombatSlot->IsSecondary())
            return;
        current = bank->mpCombatSlot;
    }
    if (current->mpOwner == nullptr)
        return;
    if (info.mhTarget == PlayerData::smPlayerInfo.mhHero) {
        // A secondary slot counts as free only without owner and target, so both are cleared. This
        // happens before registering, so that the old slot is among those that can be handed out.
        if (secondary != nullptr)
            secondary->mhTarget = kNoGameObjHandle;
        current->mpOwner = nullptr;
        bank->mpCombatSlot = nullptr;
        ProcessRegister({bank, bank->muiWantedRing}, info.mhTarget);
        return;
    }
    if (secondary == nullptr) {
        secondary = FirstFreeSecondary();
        // With no secondary slot free, the enemy keeps its ring slot.
        if (secondary == nullptr)
            return;
        // It is about to leave the rings and must no longer wait for a place on one.
        RemoveWanted(info.mhEnemy);
    }
    secondary->mhTarget = info.mhTarget;
    // This is a first position measured with ring 0's radius. UpdateSecondaryRow later recomputes
    // it from the enemy's wanted ring.
    CalculateSecondarySlotPosition(info.mhTarget, *bank, secondary->mvPosition);
    // An enemy already in a secondary slot only gets the new target and position; MoveOwner
    // requires a destination without an owner.
    if (secondary != current)
        MoveOwner(*current, *secondary);
}

void CombatSlotManager::CalculateSecondarySlotPosition(GameObjHandle target, const EnemyKnowledgeBank& enemy,
                                                       BXVector3& out) const
{
    const BXVector3 targetPos = PositionOf(target);
    BXVector3 unit;
    const float d = DirectionTo(enemy.mvPosition, targetPos, unit);
    const float r = GetRingRadius(0);
    const BXVector3 near = enemy.mvPosition + unit * (d - r);
    const BXVector3 beyond = enemy.mvPosition + unit * (d + r);
    for (const BXVector3& candidate : {near, beyond}) {
        Enums::PathfindingMovementType_e type = Enums::PATHFINDINGMOVEMENTTYPE_0;
        if (PathfindingManager::GetNavMeshMovementTypeUnderPoint(candidate, type, kfGroundProbeUp) &&
            IsPlainMovement(type)) {
            out = near;
            return;
        }
    }
    // Neither candidate point has walkable ground, so the target's own position is used.
    out = targetPos;
}

// Ray answers.

void CombatSlotManager::HandleRayAnswer(const PSRayIntersectionOut& answer)
{
    uint32_t value = answer.userWord0;
    const bool hit = answer.result != PSRayIntersectionOut::kResultNone;
    // An answer of 203 is the sight check of ring 2, index 3, and 1203 is the height for the same
    // slot. The scheme needs slot indices below 100.
    if (value < kRayHeightAnswer) {
        HandleLosCheck(value / kRayRingFactor, value % kRayRingFactor, hit);
        return;
    }
    // A height ray that met nothing leaves the slot's height alone.
    if (!hit)
        return;
    value -= kRayHeightAnswer;
    const uint32_t ring = value / kRayRingFactor;
    const uint32_t index = value % kRayRingFactor;
    if (ring >= kRingCount || index >= maRows[ring].muiCount)
        return;
    // Only the height is replaced, and it lasts until UpdateRing next places the slot at the
    // hero's height.
    maRows[ring].mpSlots[index].mvPosition.y = answer.point.y;
}

void CombatSlotManager::HandleLosCheck(uint32_t ring, uint32_t index, bool hit)
{
    if (ring >= kRingCount || index >= maRows[ring].muiCount)
        return;
    CombatSlot& slot = maRows[ring].mpSlots[index];
    if (slot.mpOwner != nullptr) {
        // A hit means something stands in the way. As in UpdateRing, the occupant is moved first
        // and the slot is blocked even if it had to stay.
        if (hit) {
            SwapSlotWithAny(slot);
            slot.muiFlags |= CombatSlot::kFlagBlocked;
        } else {
            slot.muiFlags &= ~CombatSlot::kFlagBlocked;
        }
        return;
    }
    // A free slot is only ever unblocked here; a hit on a free slot changes nothing.
    if (slot.IsBlocked() && !hit) {
        slot.muiFlags &= ~CombatSlot::kFlagBlocked;
        UpdateWantedRows(ring, slot);
    }
}

// Lists.

void CombatSlotManager::AddWanted(EnemyKnowledgeBank& bank, uint32_t wantedRing)
{
    // When the list is full the enemy is not recorded. It keeps its present slot but is not
    // considered when one comes free on the ring it wanted.
    if (!maWanted.IsFull())
        maWanted.PushBack({&bank, wantedRing});
}

void CombatSlotManager::RemoveWanted(GameObjHandle enemy)
{
    for (uint32_t i = 0; i < maWanted.GetCount(); ++i) {
        if (maWanted[i].mpBank->mhOwner != enemy)
            continue;
        // Returns right after the erase, because the loop's index and count no longer describe the
        // list.
        maWanted.Erase(i);
        return;
    }
}

bool CombatSlotManager::IsWanted(GameObjHandle enemy) const
{
    for (const RegisterInfo& entry : maWanted)
        if (entry.mpBank->mhOwner == enemy)
            return true;
    return false;
}

CombatSecondarySlot* CombatSlotManager::FindSecondary(GameObjHandle enemy)
{
    // Matches by the owner's object handle, so it also works for callers that have only the handle
    // and not the slot.
    for (CombatSecondarySlot& slot : maSecondarySlots)
        if (slot.mpOwner != nullptr && slot.mpOwner->mhOwner == enemy)
            return &slot;
    return nullptr;
}

CombatSecondarySlot* CombatSlotManager::FirstFreeSecondary()
{
    for (CombatSecondarySlot& slot : maSecondarySlots)
        if (slot.IsFree())
            return &slot;
    return nullptr;
}

CombatSlot* CombatSlotManager::FindRingSlot(GameObjHandle enemy)
{
    // Goes by muiCount, so rings without a table are passed over.
    for (CombatSlotManagerRow& row : maRows)
        for (uint32_t k = 0; k < row.muiCount; ++k)
            if (row.mpSlots[k].mpOwner != nullptr && row.mpSlots[k].mpOwner->mhOwner == enemy)
                return &row.mpSlots[k];
    return nullptr;
}
