// The charge caught in a trap or by a heavy object: stuck for a while,
// carrying what it ran into, open to scripted web-rush blows until defeated.
#include <cfloat>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/ChargeAttack.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemySecondActionLists.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitDamageData.h"
#include "Gamelogic/BaseGameplay/Manager/AoeManager.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Util/GOUtil.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/SetAllObjColPrimData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

constexpr unsigned int kTrapActivateOff = 0;
constexpr uint32_t kTrapNotify = AnimCueParams::kNotifyEnd;
constexpr uint32_t kTrapLoop = AnimCueParams::kLoop;
constexpr uint8_t kTrapTransition = 2;
constexpr float kfTrapBlend = 0.3f;
// The trap objects' own animation when the enemy strikes them.
constexpr uint32_t kTrapHitCue = 0x5E26D394;
constexpr AnimTreeHandle kTrapObjectTree = 0;
// Where a web-rush point sits on the enemy.
constexpr float kfTrapPointY = 0.0f;
constexpr float kfTrapPointZ = 0.0f;
// The area request's cast record.
constexpr uint32_t kTrapAoeCastTag = 0x4E3F000F;
// The whole screen, for the centre tap zone while stuck.
constexpr float kfTrapScreenMin = 0.0f;
constexpr float kfTrapScreenMax = 1.0f;

const BXVector3 kTrapUp(0.0f, 1.0f, 0.0f);
const BXVector3 kTrapForward(0.0f, 0.0f, 1.0f);

// Takes only the last output of GetPos and passes null for the axes, for callers that need a
// position without an orientation.
BXVector3 TrapObjectPosition(GameObjHandle object)
{
    BXVector3 position;
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    return position;
}

} // namespace

// Looks for the first active trap whose box contains the enemy's position and, on a match,
// remembers its index and requests the trapped state. The return value tells the caller whether a
// trap was caught. muiTrapIndex is written only on success, and the later trap methods all fetch
// their record through it.
bool ChargeAttack::CheckTrap()
{
    if (mpTrapBlock == nullptr || mpTrapBlock->ReadField<uint32_t>(kTrapsContactOnly, 0) != 0)
        return false;
    BaseEnemy& enemy = Enemy();
    for (uint32_t i = 0; i < kMaxTrapObjects; ++i) {
        // The records are read as a gapless list: the first missing one ends the search with
        // false, so a record placed after a gap would never be tested. An object that is absent or
        // inactive only skips its own record.
        const BaseArgs* trap = TrapRecord(i);
        if (trap == nullptr)
            return false;
        const GameObjHandle object =
            GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, trap->ReadField<uint32_t>(kTrapObject, kNoName));
        if (object == kNoGameObjHandle || !GLAPIGameObj::IsActive(object, nullptr))
            continue;
        BUVector3 right, up, at, centre;
        GLAPIGameObj::GetPos(object, nullptr, &right, &up, &at, &centre);
        // The trap's own right, up and at axes orient the box, so the test turns with the trap
        // rather than following the world axes.
        if (!MathUtil::IsInBox(BXVector3(centre), enemy.mAIBank.mvPosition,
                               BXVector3(kfTrapBoxX, kfTrapBoxY, kfTrapBoxZ), BXVector3(right), BXVector3(up),
                               BXVector3(at)))
            continue;
        muiTrapIndex = i;
        gpAPILogic->PostMessage(enemy.mhSelf, nullptr, kMsgWebbedLastStage, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        // This flag stays on the enemy's primitives for the whole time it is stuck. ExitTrapped
        // removes the same flag, so the two must be changed together.
        SetAllObjColPrimData apart{};
        apart.disableCollisionFlagsAdd = kNoCollisionFlag;
        PhysicUtil::SetAllObjColPrim(enemy.mhSelf, nullptr, &apart);
        SetNextState(kStateTrapped, 0);
        return true;
    }
    return false;
}

// Adds or removes one fixed set of flags on the hold primitive, and does nothing if there is no
// such primitive. Removal does not check whether the flags were added, so it may be called
// repeatedly, as happens when the timer runs out and the state then exits.
void ChargeAttack::SetHoldFlags(bool on)
{
    if (muiHoldPrimitive == kNoPrimitive)
        return;
    const GameObjHandle self = Enemy().mhSelf;
    if (on) {
        gpAPIPhysic->ColPrimFlagsAdd(self, nullptr, muiHoldPrimitive, kHoldPrimFlags);
        gpAPIPhysic->ColPrimCollisionFlagsEnvAdd(self, nullptr, muiHoldPrimitive, kHoldEnvFlags);
        gpAPIPhysic->ColPrimCollisionFlagsObjAdd(self, nullptr, muiHoldPrimitive, kHoldObjFlags);
        return;
    }
    gpAPIPhysic->ColPrimFlagsRemove(self, nullptr, muiHoldPrimitive, kHoldPrimFlags);
    gpAPIPhysic->ColPrimCollisionFlagsEnvRemove(self, nullptr, muiHoldPrimitive, kHoldEnvFlags);
    gpAPIPhysic->ColPrimCollisionFlagsObjRemove(self, nullptr, muiHoldPrimitive, kHoldObjFlags);
}

// Starts the stuck phase in one of two forms. Without a first web-rush point the enemy is only
// held out of sync. With one, a point is chosen and attached, and the enemy is taken out of normal
// targeting until StopWebRushScripted puts it back.
void ChargeAttack::EnterTrapped(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    mfStunTimer = DifficultyFloat(kParamsTrappedTime);
    Play(TrappedAnim, kTrapNotify, kfTrapBlend, 1.0f);
    // Clears what is left of the charge's speed, which would otherwise carry the enemy on past the
    // trap.
    gpAPIPhysic->SetLinearVelocity(enemy.mhSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
    if (mhWebRushPointA == kNoGameObjHandle) {
        // These two settings are undone in ExitTrapped under the same test on mhWebRushPointA, so
        // that handle has to stay unchanged while the enemy is stuck.
        enemy.mbSyncHold = 1;
        enemy.SetForceDontSync(true);
    } else {
        mhWebRushPoint = mhWebRushPointA;
        // The dot product with the enemy's forward axis tells on which side the reference object
        // lies. With the enemy at the origin facing +z, a reference at z = 5 gives 5 and selects
        // point B, while one at z = -5 gives -5 and keeps point A. Point A also stays when either
        // the reference or point B is missing.
        if (mhReference != kNoGameObjHandle && mhWebRushPointB != kNoGameObjHandle &&
            (TrapObjectPosition(mhReference) - enemy.mAIBank.mvPosition) * enemy.mAIBank.mvAxisZ > 0.0f)
            mhWebRushPoint = mhWebRushPointB;
        GLAPIGameObj::Activate(mhWebRushPoint, nullptr, GLAPIGameObj::kActivateOn);
        GLAPIGameObj::AddChild(enemy.mhSelf, nullptr, mhWebRushPoint, nullptr);
        const BXVector3 local(0.0f, kfTrapPointY, kfTrapPointZ);
        GLAPIGameObj::SetPos(mhWebRushPoint, nullptr, &kTrapUp, &kTrapForward, &local);
        gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr,
                                CombatTableManager::kMsgNotTargetable, &enemy.mhSelf, sizeof(enemy.mhSelf),
                                ENGINE_STATE_CURRENT_PHASE);
        WebshotTargetModule::UnregisterTarget(enemy.mhSelf);
    }
    FireSecondList(EnemySecondActionLists::kTrappedEnterActions);
    gpAPILogic->PostMessage(enemy.mhSelf, nullptr, kMsgHideTraps, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_2);
    // The tap zone is static state shared beyond this enemy, so it must be given back.
    // StopWebRushScripted does that through ResetDefaultCenterZone.
    WebRushGhostManager::smfCenterTapZoneWidth = kfTrapScreenMax;
    WebRushGhostManager::smfCenterTapZoneHeight = kfTrapScreenMax;
    WebRushGhostManager::smfCenterTapZoneMinX = kfTrapScreenMin;
    WebRushGhostManager::smfCenterTapZoneMaxX = kfTrapScreenMax;
    WebRushGhostManager::smfCenterTapZoneMinY = kfTrapScreenMin;
    WebRushGhostManager::smfCenterTapZoneMaxY = kfTrapScreenMax;
    if (muiHoldBone != kNoBone) {
        mbHoldActive = 1;
        SetHoldFlags(true);
    }
}

// Counts the stuck time down while keeping the hold bone on the carried object. The release runs
// inside this state; the state's own clean-up is left to ExitTrapped.
void ChargeAttack::UpdateTrapped(float dt)
{
    BaseEnemy& enemy = Enemy();
    mfStunTimer -= dt;
    // The bone is placed again on every update from the object's current transform, so it keeps up
    // if the object moves.
    if (muiHoldBone != kNoBone && mhCarried != kNoGameObjHandle) {
        BUVector3 right, up, at, position;
        GLAPIGameObj::GetPos(mhCarried, nullptr, &right, &up, &at, &position);
        GLAPI3dObj::BoneSetWorldPos(enemy.mhSelf, nullptr, muiHoldBone, &up, &at, &position);
    }
    if (mfStunTimer <= 0.0f) {
        // Released once: the timer is far out of reach afterwards.
        mfStunTimer = kfReleasedTimer;
        const BaseArgs* trap = TrapRecord(muiTrapIndex);
        if (trap != nullptr)
            ManagerMessaging::FireActionList(trap, kTrapReleaseActions);
        Play(TrappedExitAnim, kTrapNotify, kfTrapBlend, 1.0f);
        // Drops the hold flags as soon as the exit animation starts instead of waiting for the
        // state to end.
        SetHoldFlags(false);
        gpAPILogic->PostMessage(enemy.mhSelf, nullptr, kMsgShowTraps, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_2);
    }
    gpAPILogic->PostMessage(enemy.mhSelf, nullptr, kMsgFollowTrapBones, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_2);
}

// Undoes what the stuck phase set up. The first part runs for every exit; the part after the early
// return runs only when no state follows. A move into the scripted blows therefore keeps the enemy
// untargetable and the web-rush point attached, and ExitWebRushScripted finishes the job through
// StopWebRushScripted.
void ChargeAttack::ExitTrapped(uint32_t next)
{
    BaseEnemy& enemy = Enemy();
    mbHoldActive = 0;
    SetHoldFlags(false);
    SetAllObjColPrimData together{};
    together.disableCollisionFlagsRemove = kNoCollisionFlag;
    PhysicUtil::SetAllObjColPrim(enemy.mhSelf, nullptr, &together);
    // DropCarried also turns collisions with the object back on and clears the handle, so later
    // calls find nothing to drop.
    if (mhCarried != kNoGameObjHandle)
        DropCarried();
    FireSecondList(EnemySecondActionLists::kTrappedExitActions);
    // Marks the trap that caught the enemy so that ShowTrapObjects will activate it even if
    // HideTrapObjects never recorded it. Going into the scripted blows adds no such mark. The
    // index check is needed because muiTrapIndex comes from the trap records, while this table has
    // its own count.
    if (next != kStateWebRushScripted && muiTrapIndex < muiTrapObjectCount)
        maTrapObjects[muiTrapIndex].mbWasActive = 1;
    gpAPILogic->PostMessage(enemy.mhSelf, nullptr, kMsgShowTraps, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_2);
    if (next != kNoState)
        return;
    if (mhWebRushPointA == kNoGameObjHandle) {
        enemy.NotifyTauntOpportunity(kTauntOpportunityCharge);
        enemy.mbSyncHold = 0;
        enemy.SetForceDontSync(false);
    }
    if (mhWebRushPoint != kNoGameObjHandle)
        GLAPIGameObj::LeaveParent(mhWebRushPoint, nullptr);
    StopWebRushScripted();
}

// Switches off the active trap objects and flags each one it touched. Objects already inactive are
// skipped with their flag left alone, so a second call does not lose what the first recorded, and
// an object that was off beforehand is not switched on by ShowTrapObjects.
void ChargeAttack::HideTrapObjects()
{
    BU_ASSERT(muiTrapObjectCount <= kMaxTrapObjects, "trap objects within their table");
    for (uint32_t i = 0; i < muiTrapObjectCount; ++i) {
        TrapObjectEntry& entry = maTrapObjects[i];
        if (entry.mhObject == kNoGameObjHandle || !GLAPIGameObj::IsActive(entry.mhObject, nullptr))
            continue;
        entry.mbWasActive = 1;
        GLAPIGameObj::Activate(entry.mhObject, nullptr, kTrapActivateOff);
    }
}

void ChargeAttack::ShowTrapObjects()
{
    BU_ASSERT(muiTrapObjectCount <= kMaxTrapObjects, "trap objects within their table");
    for (uint32_t i = 0; i < muiTrapObjectCount; ++i) {
        TrapObjectEntry& entry = maTrapObjects[i];
        if (entry.mbWasActive == 0)
            continue;
        // The flag is used up here, so showing twice in a row activates an object only once.
        entry.mbWasActive = 0;
        if (entry.mhObject != kNoGameObjHandle)
            GLAPIGameObj::Activate(entry.mhObject, nullptr, GLAPIGameObj::kActivateOn);
    }
}

// Pins the trap's bones to the enemy's by copying world positions pair by pair. Only the position
// is passed on; the axes are null on both the read and the write.
void ChargeAttack::PostUpdateChargeTrapBones()
{
    const BaseArgs* trap = TrapRecord(muiTrapIndex);
    if (trap == nullptr)
        return;
    const GameObjHandle object =
        GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, trap->ReadField<uint32_t>(kTrapObject, kNoName));
    if (object == kNoGameObjHandle)
        return;
    const GameObjHandle self = Enemy().mhSelf;
    BU_ASSERT(muiTrapBoneCount <= kMaxTrapBones, "trap bone pairs within their table");
    for (uint32_t i = 0; i < muiTrapBoneCount; ++i) {
        const TrapBonePair& pair = maTrapBones[i];
        // Bone numbers are signed here, and a negative one or one at or above kNoBone marks an
        // unusable pair. The check has to come before the casts, since -1 would turn into a huge
        // unsigned index.
        if (pair.miEnemyBone < 0 || pair.miEnemyBone >= kNoBone || pair.miTrapBone < 0 || pair.miTrapBone >= kNoBone)
            continue;
        BUVector3 position;
        GLAPI3dObj::BoneGetWorldPos(self, nullptr, static_cast<uint32_t>(pair.miEnemyBone), nullptr, nullptr, nullptr,
                                    &position);
        GLAPI3dObj::BoneSetWorldPos(object, nullptr, static_cast<uint32_t>(pair.miTrapBone), nullptr, nullptr,
                                    &position);
    }
}

// Takes hold of the object the charge ran into: its motion is stopped, it is told that it is held,
// and collisions between it and the enemy go off before it is attached. Without a carry bone all
// of this still happens except the attaching.
void ChargeAttack::PickUpCarried()
{
    if (mhCarried == kNoGameObjHandle)
        return;
    const BUVector3 zero(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->SetLinearVelocity(mhCarried, nullptr, zero);
    gpAPIPhysic->SetAngularVelocity(mhCarried, nullptr, zero);
    gpAPILogic->SendMessage(mhCarried, nullptr, kMsgHeld, nullptr);
    SetCollisionsWith(mhCarried, false);
    if (muiCarryBone != kNoBone)
        GOUtil::AddChildKeepPosOri(Enemy().mhSelf, nullptr, mhCarried, nullptr, muiCarryBone, nullptr, nullptr);
}

// Turns the enemy to face the surface it hit without moving the carried object. The object is
// detached first because a child would swing round with its parent, then attached again where it
// stands.
void ChargeAttack::TurnToCarried()
{
    if (mhCarried == kNoGameObjHandle)
        return;
    // The contact normal is reversed and flattened to the ground plane: a normal of (0.6, 0.5,
    // -0.8) gives a facing of (-0.6, 0, 0.8).
    const BXVector3 facing(-mvContactNormal.x, 0.0f, -mvContactNormal.z);
    if (muiCarryBone != kNoBone)
        GLAPIGameObj::LeaveParent(mhCarried, nullptr);
    GLAPIGameObj::SetPos(Enemy().mhSelf, nullptr, &kTrapUp, &facing, nullptr);
    if (muiCarryBone != kNoBone)
        GOUtil::AddChildKeepPosOri(Enemy().mhSelf, nullptr, mhCarried, nullptr, muiCarryBone, nullptr, nullptr);
}

// Reverses PickUpCarried's attachment and collision change. Clearing the handle comes last because
// both calls before it need it, and it makes a repeated drop do nothing.
void ChargeAttack::DropCarried()
{
    if (mhCarried == kNoGameObjHandle)
        return;
    GLAPIGameObj::LeaveParent(mhCarried, nullptr);
    SetCollisionsWith(mhCarried, true);
    mhCarried = kNoGameObjHandle;
}

// Makes the trap react to a strike: the listed hit objects play the shared hit animation, then the
// trap object itself receives a charge hit from the enemy's position. A missing animation skips
// only the first part; the hit is still sent.
void ChargeAttack::TrapHit()
{
    const BaseArgs* trap = TrapRecord(muiTrapIndex);
    if (trap == nullptr)
        return;
    const uint32_t anim = mpTrapBlock->ReadField<uint32_t>(kTrapsHitAnim, kNoName);
    const ResourceHandle cue = anim != kNoName && gpAPIResource != nullptr
                                   ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, anim)
                                   : kNoResourceHandle;
    const auto& hitObjects = GLArgArray<uint32_t>::At(*trap, kTrapHitObjects);
    const unsigned count = hitObjects.GetCount(*trap);
    for (unsigned i = 0; i < count; ++i) {
        const GameObjHandle object = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, hitObjects.Get(i));
        if (object == kNoGameObjHandle || cue == kNoResourceHandle)
            continue;
        AnimTreeHelper helper(kTrapObjectTree, object);
        helper.Play(kTrapHitCue, cue, 0, 0, 0.0f, 0.0f, 1.0f, 1.0f, 3);
    }
    const GameObjHandle trapObject =
        GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, trap->ReadField<uint32_t>(kTrapObject, kNoName));
    if (trapObject != kNoGameObjHandle)
        SendChargeHit(trapObject, Enemy().mAIBank.mvPosition);
}

// Builds an area hit centred on the enemy and hands it to AoeManager. The enemy is given as both
// attacker and source, and no object or group is excluded in the request.
void ChargeAttack::DoAoeBlast()
{
    BaseEnemy& enemy = Enemy();
    AoeDataIn request{};
    request.mCast.tag = kTrapAoeCastTag;
    request.mCast.size = sizeof(request.mCast);
    request.mCast.requester = enemy.mhSelf;
    request.mCast.centre = enemy.mAIBank.mvPosition;
    request.mCast.radius = mfBlastRadius;
    request.mCast.objectMask = kBlastMask;
    request.mCast.ignoredObject = kNoGameObjHandle;
    request.muiSkippedGroupId = AoeDataIn::kNoSkippedGroup;
    HitDamageData damage;
    // Without a hit block, the type and amount stay as HitDamageData's constructor left them.
    if (mpHitBlock != nullptr)
        damage.FillFrom(static_cast<const ParamDescBlocks::HitDamageArgs&>(*mpHitBlock));
    request.mHit.muiType = damage.type;
    // Minimum and maximum get the same value, so the request carries no damage range.
    request.mHit.miMinDamage = damage.damage;
    request.mHit.miMaxDamage = damage.damage;
    request.mHit.muiHitFlags = kBlastHitKind;
    request.mHit.mhAttacker = enemy.mhSelf;
    request.mHit.mhSource = enemy.mhSelf;
    AoeManager::ExecuteAoe(request);
}

// --- Scripted web-rush blows ---------------------------------------------------------------

void ChargeAttack::WebRushHit()
{
    BaseEnemy& enemy = Enemy();
    SetNextState(kStateWebRushScripted, 0);
    const int32_t hits = AskOwner(kMsgGetWebRushHits) + 1;
    // The comparison is for equality, so the death XP and defeat actions come with the blow that
    // reaches the limit and are not repeated by blows counted beyond it.
    if (hits == DifficultyInt(kParamsWebRushHitsToDefeat)) {
        StopWebRushScripted();
        enemy.GiveDeathXP();
        FireSecondList(EnemySecondActionLists::kDefeatActions);
    }
    TellOwner(kMsgSetWebRushHits, hits);
}

// Disables the traps listed as neighbours of the one that caught the enemy, so they take no
// further part.
void ChargeAttack::DisableNeighbourTraps()
{
    const BaseArgs* trap = TrapRecord(muiTrapIndex);
    if (trap == nullptr)
        return;
    BaseEnemy& enemy = Enemy();
    const auto& neighbours = GLArgArray<uint32_t>::At(*trap, kTrapNeighbours);
    const unsigned count = neighbours.GetCount(*trap);
    for (unsigned i = 0; i < count; ++i) {
        const uint32_t name = neighbours.Get(i);
        enemy.DisableTrap(name);
        const GameObjHandle object = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name);
        // Clearing the flag keeps ShowTrapObjects from bringing the neighbour back. The loop does
        // not stop at the first match, so duplicate entries for the same object are cleared too.
        for (uint32_t j = 0; j < muiTrapObjectCount; ++j)
            if (object != kNoGameObjHandle && maTrapObjects[j].mhObject == object)
                maTrapObjects[j].mbWasActive = 0;
    }
}

// Works out the start, end and turn of the scripted move but does not start it: mbScriptedRunning
// is left at 0, and UpdateWebRushScripted does nothing until it is set.
void ChargeAttack::EnterWebRushScripted(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    if (mhWebRushPoint != kNoGameObjHandle)
        GLAPIGameObj::Activate(mhWebRushPoint, nullptr, kTrapActivateOff);
    // The move puts the hero and the enemy at the same position, so their collisions must be off
    // throughout. ExitWebRushScripted turns them on again.
    SetCollisionsWith(PlayerData::smPlayerInfo.mhHero, false);
    mvScriptedEnd = mhReference != kNoGameObjHandle ? TrapObjectPosition(mhReference) : enemy.mAIBank.mvPosition;
    mvScriptedForward = enemy.mAIBank.mvAxisZ;
    mvScriptedStart = enemy.mAIBank.mvPosition;
    const bool pointB = mhWebRushPoint != kNoGameObjHandle && mhWebRushPoint == mhWebRushPointB;
    const float length = pointB ? mfWebRushDistance - kfPointBShorter : mfWebRushDistance;
    // The end point lies at a set distance from the reference, on the enemy's side, measured on
    // the ground plane. With the reference at (10, 0, 0), the enemy at (6, 0, 3) and a length of
    // 2.5, the offset (-4, 0, 3) is 5 long, scales to (-2, 0, 1.5) and gives an end of (8, 0,
    // 1.5).
    BXVector3 away(mvScriptedStart.x - mvScriptedEnd.x, 0.0f, mvScriptedStart.z - mvScriptedEnd.z);
    const float own = std::sqrt(away * away);
    // With no reference, or one directly above or below the enemy, the offset has no usable
    // direction. World +z is taken instead, which also avoids a division by zero.
    away = own < kfMinLength ? BXVector3(0.0f, 0.0f, length) : away * (length / own);
    mvScriptedEnd = mvScriptedEnd + away;
    // For point B the enemy ends up facing the reference; otherwise it ends up facing away from
    // it.
    const BXVector3 wanted = pointB ? away * -1.0f : away;
    mfScriptedTurn = -MathUtil::GetHorizontalAngle(mvScriptedForward, wanted);
    mbScriptedRunning = 0;
    mfScriptedTimer = 0.0f;
    if (mpTrapBlock != nullptr && mpTrapBlock->ReadField<uint32_t>(kTrapsContactOnly, 0) == 0)
        DisableNeighbourTraps();
}

void ChargeAttack::UpdateWebRushScripted(float dt)
{
    if (mbScriptedRunning == 0)
        return;
    mfScriptedTimer += dt;
    // The blend reaches 1 when the timer reaches 0.5 and then stays there; at 0.25 half the path
    // and half the turn are done. If kfScriptedMoveTime were below 0.5, the move could stop short
    // of its end.
    const float a = std::fmin(std::fmax(2.0f * mfScriptedTimer, 0.0f), 1.0f);
    BXVector3 forward = mvScriptedForward;
    // Each update rotates a fresh copy of the starting direction by a share of the whole turn, so
    // no error builds up from frame to frame.
    forward.RotateY(mfScriptedTurn * a);
    const BXVector3 position = mvScriptedStart + (mvScriptedEnd - mvScriptedStart) * a;
    GLAPIGameObj::SafeSetPos(Enemy().mhSelf, nullptr, &kTrapUp, &forward, &position);
    GLAPIGameObj::SafeSetPos(PlayerData::smPlayerInfo.mhHero, nullptr, &kTrapUp, &forward, &position);
    if (mfScriptedTimer > kfScriptedMoveTime)
        mbScriptedRunning = 0;
}

void ChargeAttack::ExitWebRushScripted(uint32_t)
{
    SetCollisionsWith(PlayerData::smPlayerInfo.mhHero, true);
    StopWebRushScripted();
    mbScriptedRunning = 0;
}

// Ends the web-rush set-up: the point is switched off and detached, the enemy can be targeted
// again and the tap zone returns to its default. It is reached from a defeating blow as well as
// from both state exits, so it can run more than once; the point's handle is not cleared here.
void ChargeAttack::StopWebRushScripted()
{
    BaseEnemy& enemy = Enemy();
    if (mhWebRushPoint != kNoGameObjHandle) {
        GLAPIGameObj::Activate(mhWebRushPoint, nullptr, kTrapActivateOff);
        GLAPIGameObj::LeaveParent(mhWebRushPoint, nullptr);
    }
    gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr, CombatTableManager::kMsgTargetable,
                            &enemy.mhSelf, sizeof(enemy.mhSelf), ENGINE_STATE_CURRENT_PHASE);
    WebshotTargetModule::RegisterTarget(enemy.mhSelf);
    WebRushGhostManager::ResetDefaultCenterZone();
}
