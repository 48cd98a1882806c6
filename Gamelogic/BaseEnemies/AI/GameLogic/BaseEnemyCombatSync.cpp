/*
 * Plays the enemy's half of a move the hero performs on it. A sync request stores the move, picks
 * its phase animations and enters one of three states: normal phases, generic block or web grab; a
 * wall hit during phase 4 can lead into a fourth. Messages start the phases and animation ends
 * chain the later ones, until TryCompleteSync closes the combat-sync event or a death, launch or
 * ragdoll takes over. The stored request steers nearly every decision, so it must stay intact
 * until the module has cleaned up after the move.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/BaseEnemyCombatSync.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/Physic/KeyPhysicsHitMsg.h"
#include "Engine/Physic/PSFollowPosition.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PhysicPrimCollisionWithEnv_MsgData.h"
#include "Engine/Physic/PhysicPrimCollision_MsgData.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyKnockback.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyNavigationAnims.h"
#include "Gamelogic/BaseEnemies/Helper/WebEnemyHelper.h"
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseEnemies/Util/EnemyUtil.h"
#include "Gamelogic/BaseGameplay/Combat/CombatUtil.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerManager.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Manager/DetectionManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/Common/Audio/VO/VOManager.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kReactionCue = 0x4E7D63B4;
constexpr uint32_t kNoName = 0xFFFFFFFFu;

// Attack types and nodes the module tests by value.
constexpr uint32_t kTypeCounter = 2;
// Takes its animations from the enemy's interlude list, and plays phase 4 from the enemy's own
// place instead of the hero's.
constexpr uint32_t kTypeInterlude = 12;
// Phase 4 of this type first gives the enemy a chance to counter.
constexpr uint32_t kTypeJump = 13;
constexpr uint32_t kTypeFinisherA = 14;
constexpr uint32_t kTypeFinisherB = 16;
constexpr uint32_t kTypeStunClearA = 17;
// The three finisher types make the enemy invulnerable before a phase 4 that follows phase 2
// directly, and kill it when phase 4 ends. A and B also clear a stun at the start of the sync; C
// does not.
constexpr uint32_t kTypeFinisherC = 18;
constexpr uint32_t kTypeWebGrabStart = 29;
// Besides never counting towards a turn-around, this type clears a stun, and its wall hits wait
// for the animation event that allows them.
constexpr uint32_t kTypeNoTurnAround = 30;
constexpr uint32_t kNodeNeverTurns = 213;
constexpr uint32_t kNodeSwitchTree = 338;
constexpr uint32_t kNodeAbortLateA = 294;
constexpr uint32_t kNodeAbortLateB = 295;
constexpr uint32_t kNodeCocoonNoPullA = 475;
constexpr uint32_t kNodeCocoonNoPullB = 476;
constexpr uint32_t kNodeSentinelA = 478;
constexpr uint32_t kNodeSentinelB = 479;
constexpr uint32_t kNodeWallLate = 482;
constexpr uint32_t kNodeCeiling = 539;
// The wall-thread moves: the first webs the enemy to the wall, the second kills it there.
constexpr uint32_t kNodeWallThreadWeb = 540;
constexpr uint32_t kNodeWallThreadKill = 541;
// Moves that never take a wall impact.
constexpr uint32_t kNodeNoWallA = 294;
constexpr uint32_t kNodeNoWallB = 295;
constexpr uint32_t kNodeNoWallC = 481;
// Set-in-position nodes moved in phase 1 only; the others also in phase 2.
constexpr uint32_t kSetInPositionFirstA = 448;
constexpr uint32_t kSetInPositionLastA = 450;
constexpr uint32_t kSetInPositionFirstB = 454;
// Both ranges include their ends: nodes 448 to 450 and 454 to 456.
constexpr uint32_t kSetInPositionLastB = 456;

// Phases.
constexpr uint32_t kPhase1 = 1;
constexpr uint32_t kPhase2 = 2;
constexpr uint32_t kPhase3 = 3;
constexpr uint32_t kPhase4 = 4;

// Web-grab slots this module plays itself.
constexpr uint32_t kWebGrabTurnAround = 0;
constexpr uint32_t kWebGrabRagdollA = 1;
constexpr uint32_t kWebGrabRagdollB = 2;
// These are the ragdoll slots again. In the wall state HandleCheckWallRecovery is asked about them
// first; elsewhere their end goes straight to the ragdoll.
constexpr uint32_t kWebGrabWallFrontA = 1;
constexpr uint32_t kWebGrabWallFrontB = 2;
constexpr uint32_t kWebGrabWallSideA = 3;
constexpr uint32_t kWebGrabWallSideB = 4;
constexpr uint32_t kWebGrabWallOtherA = 5;
constexpr uint32_t kWebGrabWallOtherB = 7;
constexpr uint32_t kWebGrabEndA = 6;
constexpr uint32_t kWebGrabEndB = 8;
constexpr uint32_t kWebGrabJumpCounter = 9;
constexpr uint32_t kWebGrabStart = 10;
// Animation kinds of the web-grab slots, then of the block slots.
constexpr uint32_t kWebGrabKinds[BaseEnemyCombatSync::kWebGrabAnimCount] = {70,  157, 159, 160, 161, 153,
                                                                            155, 154, 156, 158, 109};
constexpr uint32_t kKindBlockStart = 18;
constexpr uint32_t kKindBlockLoop = 19;
constexpr uint32_t kKindBlockHitPositive = 21;
constexpr uint32_t kKindBlockHitNegative = 22;
constexpr uint32_t kKindBlockHitSide = 20;

// Play records.
constexpr uint32_t kFlagsInPlace = 0x18;
constexpr uint32_t kFlagsPlayAndMove = 0x200018;
constexpr uint32_t kFlagsBlock = 0x10;
constexpr uint8_t kTransition = 2;
constexpr uint32_t kTransitionWord = 3;
constexpr float kfPlayAndMoveBlend = 0.1f;
constexpr float kfBlockBlend = 0.1f;
constexpr float kfShortBlend = 0.05f;
constexpr float kfNormalRate = 1.0f;
constexpr float kfWeight = 1.0f;

// Look-at settings.
constexpr float kfLookSpeedLow = 3.0f * 3.1415927f;
// Two full turns per second; the low speed above is one and a half.
constexpr float kfLookSpeedHigh = 4.0f * 3.1415927f;
constexpr float kfTinyLength = 1e-6f;

// Move-by-animation settings.
constexpr uint32_t kMoveByAnimModule = 0;
constexpr uint32_t kStandardMoveFlags = 0x89;
constexpr uint32_t kActivationMoveFlag = 0x8;
// Halves the horizontal travel of an animation and keeps its vertical travel.
const BXVector3 kOutScale(0.5f, 1.0f, 0.5f);
constexpr float kfCeilingMargin = 0.5f;
// The wanted position is kept within this distance of the hero.
constexpr float kfWantedRangeSq = 100.0f;

// Wall impacts: the recovery play, the wall-height ray's length, the
// positions that take a wall at any angle but square on, and the key
// primitive's flag switched off while the enemy is against the wall.
constexpr float kfWallImpactBlend = 0.25f;
constexpr float kfWallRecoveryBlend = 0.5f;
constexpr uint32_t kFlagsRecovery = 0x10;
constexpr float kfWallRayLength = 1.0f;
// Positions 0 to 2 accept a wall on either side of the enemy; higher ones need it more squarely in
// front or behind.
constexpr uint8_t kLastSquarePosition = 2;
constexpr uint8_t kPositionFront = 1;
constexpr uint8_t kPositionSide = 2;
constexpr uint8_t kPositionBack = 4;
constexpr uint8_t kPositionFacing = 0;
constexpr uint8_t kPositionOther = 3;
constexpr uint32_t kColFlagWall = 0x4;
// The square of kfTinyLength, because it is compared with a squared length.
constexpr float kfMinHorizontalSq = 1e-12f;
// The enemy's bone slot the web on the wall is placed from.
constexpr uint32_t kWebbedEffectBoneSlot = 0;
// Web grab: plays, the thrown enemy's place beside the hero and its context.
constexpr float kfWebGrabBlend = 0.2f;
constexpr uint32_t kFlagsWebGrab = 0x10;
constexpr float kfThrowSideOffset = 1.5f;
constexpr uint32_t kContextWebGrab = 10;
constexpr uint32_t kFollowPositionModule = 2;

// Physics.
constexpr uint32_t kContextSync = 3;
constexpr uint32_t kContextBit0 = 0x1;

// Combat table: the in-sync state bit.
constexpr uint8_t kTableSyncBit = 2;
// Squad-mate collisions: the group of enemies and the hittable mask bit.
constexpr uint32_t kEnemyGroup = 15;
// The block prompt shows from this many counted blocks on.
constexpr uint32_t kBlockPromptFrom = 3;
constexpr uint32_t kBlockPromptPriority = 1;
constexpr uint32_t kBlockPromptText = 0x0B1B6BBA;
constexpr uint32_t kArchetypeNoBlockCount = 8;
constexpr uint8_t kVOPriority = 255;
constexpr size_t kHurtTableList = EnemyParamsHelper::kHurtTableList;
constexpr size_t kHurtEntryNode = EnemyParamsHelper::kHurtEntryNode;
constexpr size_t kHurtEntryNames = EnemyParamsHelper::kHurtEntryNames;
constexpr const auto& kHurtEntryPhases = EnemyParamsHelper::kHurtEntryPhases;
// Phases of the interlude's animation entries, in order.
constexpr uint32_t kInterludePhases[] = {1, 2, 4, 0, 3};
constexpr size_t kAnimEntryName = 0x0C;
// The counter-attack module's block-animation record: phases 1, 2 and 4.
constexpr uint32_t kCounterPhases[] = {1, 2, 4};
// The sentinel's blender reset at the start of its two grab nodes.
constexpr uint32_t kSentinelBlender = 0xE2678CEA;
// The key primitive's attack collision flag.
constexpr uint32_t kColFlagAttack = 0x10;

// Death settings.
constexpr float kfCocoonDeathDelay = 6.0f;
constexpr float kfDeathDelay = 3.5f;
constexpr uint32_t kColMode2 = 2;
constexpr uint8_t kCocoonPhysics = 1;
// Animation events.
constexpr uint32_t kEventWallCollisionAllowed = 0xE0493D02;
constexpr uint32_t kEventPhysicsContext = 0x8ECDAC77;
constexpr uint32_t kEventWebToWall = 0x9954043A;
constexpr uint32_t kEventWallRecovery = 0xDCD5D342;
constexpr uint32_t kEventComplete = 0x26A95F90;

// An unset name and a missing resource interface both give no handle. The phase code takes that as
// a phase without animation and skips it.
ResourceHandle FindAnim(uint32_t name)
{
    if (name == kNoName || gpAPIResource == nullptr)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name);
}

// Copies the bytes because message data and records give no promise of alignment for a direct
// read.
uint32_t Word(const void* data, size_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, static_cast<const uint8_t*>(data) + offset, sizeof(value));
    return value;
}

// The three-value difficulty curve.
float DifficultyCurve(const float values[3])
{
    // Two straight lines through the values at 0, 0.5 and 1. With {2, 4, 10} a difficulty of 0.25
    // gives 2 + 2 * 2 * 0.25 = 3, and 0.75 gives 4 + 6 * 2 * 0.25 = 7.
    const float d = DDT::smfDDTValue;
    return d <= 0.5f ? values[0] + (values[1] - values[0]) * 2.0f * d
                     : values[1] + (values[2] - values[1]) * 2.0f * (d - 0.5f);
}

BXVector3 Horizontal(const BXVector3& v)
{
    return BXVector3(v.x, 0.0f, v.z);
}

} // namespace

CombatSyncRequest CombatSyncRequest::Read(const void* data)
{
    // Reads a fixed layout: a byte at 0, words at 4 and 8, a byte at 12 and a float at 16. The
    // sender must therefore supply at least 20 bytes; null gives the default request.
    CombatSyncRequest request;
    if (data == nullptr)
        return request;
    const auto* bytes = static_cast<const uint8_t*>(data);
    request.mbIsSecondTarget = bytes[0];
    request.muiAttackType = Word(data, 4);
    request.muiCombatNode = Word(data, 8);
    request.mucPosition = bytes[12];
    std::memcpy(&request.mfAnimSpeed, bytes + 16, sizeof(float));
    return request;
}

// The moves that skip turning towards the hero start out as a copy of the cocoon set.
BaseEnemyCombatSync::BaseEnemyCombatSync() : BaseEnemyModule(STATE_COUNT), mNoLookMoves(kBaseEnemyCombatSyncIsCocoon)
{
    std::fill(std::begin(mahPhaseAnims), std::end(mahPhaseAnims), kNoResourceHandle);
    std::fill(std::begin(mahWebGrabAnims), std::end(mahWebGrabAnims), kNoResourceHandle);
    SetStateFn(STATE_EXTERNALLY_CONTROLLED, static_cast<StepFn>(&BaseEnemyCombatSync::UpdateExternallyControlled),
               static_cast<TransitionFn>(&BaseEnemyCombatSync::EnterExternallyControlled),
               static_cast<TransitionFn>(&BaseEnemyCombatSync::ExitExternallyControlled), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_EXTERNALLY_CONTROLLED_GENERIC_BLOCK, static_cast<StepFn>(&BaseEnemyCombatSync::UpdateGenericBlock),
               static_cast<TransitionFn>(&BaseEnemyCombatSync::EnterGenericBlock),
               static_cast<TransitionFn>(&BaseEnemyCombatSync::ExitGenericBlock), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_EXTERNALLY_CONTROLLED_WEB_GRAB, static_cast<StepFn>(&BaseEnemyCombatSync::UpdateWebGrab),
               static_cast<TransitionFn>(&BaseEnemyCombatSync::EnterWebGrab),
               static_cast<TransitionFn>(&BaseEnemyCombatSync::ExitWebGrab), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_EXTERNALLY_CONTROLLED_COLLIDED_WITH_WALL, nullptr,
               static_cast<TransitionFn>(&BaseEnemyCombatSync::EnterCollidedWithWall),
               static_cast<TransitionFn>(&BaseEnemyCombatSync::ExitCollidedWithWall), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);

    const BaseArgs* params = nullptr;
    ResourceHandle resource = kNoResourceHandle;
    // The block is optional: without it mpParams stays as it was and TurnAroundThreshold leaves
    // the hit count unscaled.
    if (EnemyParamsHelper::FindNamed(kParamsName, params, resource))
        mpParams = params;
    if (gpAPIPhysic != nullptr) {
        PSPhysicParams physics;
        gpAPIPhysic->GetPhysicParams(kSelf, nullptr, physics);
        // Gives mfSavedFriction a real value from the start; Activate saves it again before it
        // sets the friction to zero.
        mfSavedFriction = physics.friction;
    }
    // A handle of 0 stands for no timer, and later uses of the timer test for it.
    muiOutOfSyncTimer = GLAPIGameObj::TimerCreate(kSelf, nullptr, 0);
}

BaseEnemyCombatSync::~BaseEnemyCombatSync()
{
    if (muiOutOfSyncTimer != 0 && gpAPIGameObj != nullptr)
        GLAPIGameObj::TimerKill(muiOutOfSyncTimer);
}

BaseEnemy& BaseEnemyCombatSync::Enemy() const
{
    // The cast relies on the module being registered with a BaseEnemy. HandleMessage can run
    // before that, so it tests the owner itself before anything reaches this.
    BU_ASSERT(GetOwner() != nullptr, "the combat sync runs registered with its enemy");
    return *static_cast<BaseEnemy*>(GetOwner());
}

bool BaseEnemyCombatSync::MustIgnoreRagdoll() const
{
    return IsNode(kBaseEnemyCombatSyncDontStopHurtAnim);
}

bool BaseEnemyCombatSync::IsPlaying(ResourceHandle anim) const
{
    // An idle cue reports no handle too, so without the first test an empty animation slot would
    // count as playing.
    return anim != kNoResourceHandle && Enemy().mAnimHelper.GetPlaying(kReactionCue) == anim;
}

bool BaseEnemyCombatSync::IsWebStuckAtTorso() const
{
    return Enemy().mWebStun.IsWebStuckAtTorso();
}

void BaseEnemyCombatSync::PostToOwner(uint32_t id)
{
    // Posted, not sent, so the handler does not run inside the caller. HandleAnimEnd relies on
    // this when it leaves completion to kMsgCompleteLater.
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, id, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_2);
}

void BaseEnemyCombatSync::TellCombatTable()
{
    const CombatTableManager::SetBit_MsgData bit{kTableSyncBit, 0, 0, Enemy().mhSelf};
    ManagerMessaging::SendOrPost(CombatTableManager::smhCombatTableManager, CombatTableManager::kMsgSetStateBit, &bit,
                                 sizeof(bit), false);
}

// --- Animations ---------------------------------------------------------------

void BaseEnemyCombatSync::InitAnimHandle()
{
    // Cleared first, so a slot whose kind is not in the list, or an enemy without a list, ends
    // with no handle instead of an old one.
    std::fill(std::begin(mahWebGrabAnims), std::end(mahWebGrabAnims), kNoResourceHandle);
    const BaseArgs* list = Enemy().GetParams().Get(EnemyParamsHelper::SLOT_ANIMATIONS);
    if (list == nullptr)
        return;
    EnemyNavigationAnims::ForEach(*list, ~0u, [this](uint32_t kind, ResourceHandle anim) {
        // Turns an animation kind into its slot: kind 70 fills slot 0 and kind 109 fills slot 10.
        // The order of the kind table must therefore match the slot constants. If a kind comes up
        // twice, the later animation stays.
        for (uint32_t slot = 0; slot < kWebGrabAnimCount; ++slot)
            if (kWebGrabKinds[slot] == kind)
                mahWebGrabAnims[slot] = anim;
        if (kind == kKindBlockStart)
            mhBlockStartAnim = anim;
        else if (kind == kKindBlockLoop)
            mhBlockLoopAnim = anim;
        else if (kind == kKindBlockHitPositive)
            mhBlockHitPositiveAnim = anim;
        else if (kind == kKindBlockHitNegative)
            mhBlockHitNegativeAnim = anim;
        else if (kind == kKindBlockHitSide)
            mhBlockHitSideAnim = anim;
    });
}

void BaseEnemyCombatSync::InitSFXHandle()
{
    // A sound set without a voice-over reads 0.
    const uint32_t vo = Enemy().muiSoundParameter;
    // Maps 0 to kNoName, so HandleAnimEnd has a single value to test before it schedules the
    // voice-over.
    muiHurtVO = vo != 0 ? vo : kNoName;
}

// Fills the phase slots from one of three sources: the interlude list, the counter module's record
// or a hurt table. A slot left empty matters: PlayCombatAnimation ignores such a phase, and
// HandleAnimEnd moves on to the next one that has an animation.
void BaseEnemyCombatSync::ChoosePhaseAnims()
{
    std::fill(std::begin(mahPhaseAnims), std::end(mahPhaseAnims), kNoResourceHandle);
    BaseEnemy& enemy = Enemy();
    if (mRequest.muiAttackType == kTypeInterlude) {
        const auto* anims = static_cast<const GLArgBlockArray<BaseArgs>*>(enemy.GetInterludeAnims());
        if (anims == nullptr)
            return;
        // Entries beyond the known phase list are ignored, and a shorter list leaves the remaining
        // phases empty.
        const uint32_t count = std::min<uint32_t>(anims->GetCount(), std::size(kInterludePhases));
        // The entry order is not the phase order: the third entry is phase 4, the fourth is
        // skipped and the fifth is phase 3.
        for (uint32_t i = 0; i < count; ++i)
            if (kInterludePhases[i] != 0)
                mahPhaseAnims[kInterludePhases[i]] =
                    FindAnim(anims->Get(i)->ReadField<uint32_t>(kAnimEntryName, kNoName));
        return;
    }
    if (mRequest.muiAttackType == kTypeCounter) {
        const void* record = nullptr;
        // Sent, not posted, because the reply is written into record and needed on the next line.
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(kSelf, nullptr, kMsgCounterRecord, &record);
        // With no reply the counter falls through to the hurt table like an ordinary attack.
        if (record != nullptr) {
            // Words 0, 1 and 2 go to phases 1, 2 and 4. Phase 3 stays empty, so the end of phase 2
            // leads straight to phase 4.
            for (uint32_t i = 0; i < std::size(kCounterPhases); ++i)
                mahPhaseAnims[kCounterPhases[i]] = FindAnim(Word(record, i * sizeof(uint32_t)));
            return;
        }
    }
    const BaseArgs* table =
        enemy.GetParams().Get(mRequest.mbIsSecondTarget != 0 ? EnemyParamsHelper::SLOT_ALT_HURT_ANIMATIONS
                                                             : EnemyParamsHelper::SLOT_HURT_ANIMATIONS);
    // The block must be long enough to hold the array header before its bytes are read as one.
    if (table == nullptr || !table->Covers(kHurtTableList, sizeof(GLArgBlockArray<BaseArgs>)))
        return;
    const auto& entries =
        *reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(table) + kHurtTableList);
    const unsigned count = entries.GetCount(*table);
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs& entry = *entries.Get(i);
        // The first entry for the node wins; the return below ends the search. With no match, all
        // phases stay empty.
        if (entry.ReadField<uint32_t>(kHurtEntryNode, CombatSyncRequest::kNoNode) != mRequest.muiCombatNode)
            continue;
        for (uint32_t field = 0; field < std::size(kHurtEntryPhases); ++field)
            if (kHurtEntryPhases[field] != 0)
                mahPhaseAnims[kHurtEntryPhases[field]] =
                    FindAnim(entry.ReadField<uint32_t>(kHurtEntryNames + field * sizeof(uint32_t), kNoName));
        return;
    }
}

void BaseEnemyCombatSync::SetLookUpdates()
{
    mMove.SetLookUpdate(MoveHelper::LOOKUPDATE_AXIS);
    mMove.SetLookAxis(BXVector3(0.0f, 1.0f, 0.0f));
    mMove.SetLookMaxSpeed(kfLookSpeedLow, kfLookSpeedHigh);
}

// Faces the enemy to the hero along the ground. With atOnce the orientation is written directly;
// otherwise only the goal is set, and the UpdateLook calls in the state steps turn the enemy over
// the following frames.
void BaseEnemyCombatSync::LookAtHero(bool atOnce)
{
    BXVector3 position;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &position);
    BXVector3 direction = Horizontal(PlayerData::smHeroPos.GetTranslation() - position);
    const float length = std::sqrt(direction.SquaredLength());
    // An enemy standing on the hero's spot has no direction to normalise, so a fixed one is used
    // instead of dividing by almost zero.
    direction = length < kfTinyLength ? BXVector3(0.0f, 0.0f, 1.0f) : direction * (1.0f / length);
    // Moves made from behind need the enemy's back to the hero.
    if (IsNode(kBaseEnemyCombatSyncFacingAwayMoves))
        direction = direction * -1.0f;
    const BXVector3 up(0.0f, 1.0f, 0.0f);
    if (atOnce) {
        GLAPIGameObj::SetPos(kSelf, nullptr, &up, &direction, nullptr);
        return;
    }
    mMove.SetLookAt(direction, up);
}

void BaseEnemyCombatSync::SetMoveByAnimationScale(const BXVector3& scale)
{
    if (gpAPIPhysic == nullptr)
        return;
    const uint32_t module = Enemy().mauiPhysicModules[kMoveByAnimModule];
    PSMoveByAnimationParams params;
    // The current settings are read first, so writing the record back changes the scales and keeps
    // the mode flags and the offset.
    gpAPIPhysic->ModuleGetParams(module, &params);
    params.linearScales = scale;
    gpAPIPhysic->ModuleSetParams(module, &params);
}

void BaseEnemyCombatSync::SetStandardMoveByAnimation()
{
    if (gpAPIPhysic == nullptr)
        return;
    const uint32_t module = Enemy().mauiPhysicModules[kMoveByAnimModule];
    PSMoveByAnimationParams params;
    gpAPIPhysic->ModuleGetParams(module, &params);
    // Puts flags, offset and scales back to their standard values. The flags contain the
    // activation flag as well, since 0x89 includes 0x8.
    params.modeFlags = kStandardMoveFlags;
    params.linearOffset = BUVector3(0.0f, 0.0f, 0.0f);
    params.linearScales = BUVector3(1.0f, 1.0f, 1.0f);
    gpAPIPhysic->ModuleSetParams(module, &params);
}

void BaseEnemyCombatSync::SetPlayAndMoveTargetFromHero(bool fromSelf)
{
    const GameObjHandle reference = fromSelf ? Enemy().mhSelf : PlayerData::smPlayerInfo.mhHero;
    // Facing the hero is wanted only after a turn-around. Otherwise the target set earlier, for
    // example by kMsgPlayAndMoveTarget, stays as it is.
    if (!fromSelf && (reference == kNoGameObjHandle || !mbTurnedAround))
        return;
    BXVector3 right, up, at, position;
    GLAPIGameObj::GetPos(reference, nullptr, &right, &up, &at, &position);
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &mvPlayAndMovePos);
    // The enemy keeps its own position and faces against the reference: a hero whose at vector is
    // (0, 0, 1) gives a forward of (0, 0, -1).
    const BXVector3 forward = at * -1.0f;
    mPlayAndMoveOri.SetRow(0, BXVector3(-forward.z, 0.0f, forward.x));
    mPlayAndMoveOri.SetRow(1, up);
    mPlayAndMoveOri.SetRow(2, forward);
}

void BaseEnemyCombatSync::PlayAndMove(ResourceHandle anim, float blend)
{
    AnimCuePlayParams params;
    params.muiFlags = kFlagsPlayAndMove;
    params.muiCue = anim;
    params.mucTransition = kTransition;
    params.mfTransitionTime = blend;
    params.mfSpeed = kfNormalRate;
    Enemy().mAnimHelper.PlayAndMove(kReactionCue, params, mvPlayAndMovePos, mPlayAndMoveOri, false, nullptr, 0);
}

void BaseEnemyCombatSync::PlayInPlace(ResourceHandle anim, uint32_t flags, float blend, float speed)
{
    Enemy().mAnimHelper.Play(kReactionCue, anim, flags, kTransition, blend, 0.0f, speed, kfWeight, kTransitionWord);
}

// --- Sync start and phases ------------------------------------------------------

void BaseEnemyCombatSync::StartSync(const CombatSyncRequest& request)
{
    BaseEnemy& enemy = Enemy();
    mRequest = request;
    mbOutOfSync = false;
    // A timer still running from the previous sync would otherwise end this one early.
    if (muiOutOfSyncTimer != 0) {
        GLAPIGameObj::TimerStop(muiOutOfSyncTimer);
        GLAPIGameObj::TimerReset(muiOutOfSyncTimer);
    }
    mvWantedPos = BXVector3(0.0f, 0.0f, 0.0f);
    // Only the two grab nodes need the blender faded out, and only on sentinels.
    if (kBaseEnemyArchetypeIsSentinel.TestBit(enemy.GetArchetype()) &&
        (mRequest.muiCombatNode == kNodeSentinelA || mRequest.muiCombatNode == kNodeSentinelB))
        enemy.mAnimHelper.BlenderSetFade(kSentinelBlender, 0.0f, 0.0f, 0);
    if (mRequest.muiAttackType == kTypeFinisherA || mRequest.muiAttackType == kTypeFinisherB ||
        mRequest.muiAttackType == kTypeStunClearA || mRequest.muiAttackType == kTypeNoTurnAround)
        enemy.ClearStun();
    // Runs before the later web checks, because TryCompleteSync returns a still webbed enemy to
    // its web stun instead of ending the sync.
    if (IsWebStuckAtTorso() &&
        (IsNode(kBaseEnemyCombatAttackClearWebStun) || IsType(kBaseEnemyCombatAttackTypeClearWebStun)))
        enemy.mWebStun.FreeEnemyFromWebStun();
    mbLookAtHeroWhileBlocking = false;
    mbWasAttacking = false;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(kSelf, nullptr, kMsgIsAttacking, &mbWasAttacking);
    if (!IsNode(mNoLookMoves)) {
        SetLookUpdates();
        LookAtHero(false);
    }
    // TryCompleteSync ignores a call in this same frame, so a late completion of the previous move
    // cannot close the new one.
    muiSyncFrame = gpAPIEngine != nullptr ? gpAPIEngine->GetFrameCount() : 0;
    TellCombatTable();
    enemy.ThrowEvent(BaseEnemy::EVENT_COMBAT_SYNC, false);
    if (mRequest.muiAttackType != kTypeCounter)
        PostToOwner(kMsgHaloOff);
    const bool blocking = enemy.mbBlocking != 0;
    // A blocking enemy plays block animations, so the phase slots are not chosen here.
    // EnterWebGrab chooses them again for itself, because a web grab can also start from a block.
    if (!blocking)
        ChoosePhaseAnims();
    const bool webGrab = IsNode(kBaseEnemyCombatSyncIsWebGrabThrow) || IsNode(kBaseEnemyCombatSyncIsWebGrabSwirl);
    // A web grab wins over a block, and a block over the normal phases.
    muiStateOnActivate = webGrab    ? STATE_EXTERNALLY_CONTROLLED_WEB_GRAB
                         : blocking ? STATE_EXTERNALLY_CONTROLLED_GENERIC_BLOCK
                                    : STATE_EXTERNALLY_CONTROLLED;
    // While another module holds the behaviour layer the state is only remembered, and Activate
    // enters it later.
    if (enemy.GetCurrentModule(BaseEnemy::kLayerBehavior) != this)
        return;
    // A new move during the same state needs a forced transition, so that the exit and enter
    // functions run again for it.
    if (GetCurrentState(0) == muiStateOnActivate && gpAPILogic != nullptr)
        gpAPILogic->ForceConcurrentStateTransition(0);
    else
        SetNextState(muiStateOnActivate, 0);
}

// Starts one phase of the current move. Moves with a fixed position are played first and return
// early; the rest pass a series of tests that can drop the phase, and then go to ChooseHowToPlay
// with a blend time.
void BaseEnemyCombatSync::PlayCombatAnimation(uint32_t phase)
{
    BaseEnemy& enemy = Enemy();
    const bool stealth = IsNode(kBaseEnemyCombatSyncDetectableStealthtMoves);
    if (phase == kPhase3 && IsNode(kBaseEnemyCombatSyncIsThread))
        PostToOwner(kMsgDropWeapons);
    if (phase == kPhase4) {
        // The last phase is when the enemy may escape early, if the attack type and the parameters
        // allow a delay.
        TryStartOutOfSyncTimer();
        if (IsType(kBaseEnemyCombatSyncDropWeapon) || stealth)
            PostToOwner(kMsgDropWeapons);
    }
    if (phase == kPhase1)
        mbSuspendTurnAround = 0;
    muiLastPhase = phase;
    if (phase < kPhaseCount && IsNode(kBaseEnemyCombatSyncSetInPositionMoves)) {
        const uint32_t node = mRequest.muiCombatNode;
        const bool firstOnly = (node >= kSetInPositionFirstA && node <= kSetInPositionLastA) ||
                               (node >= kSetInPositionFirstB && node <= kSetInPositionLastB);
        // Phase 1 always goes to the stored place, phase 2 only for nodes outside the two ranges.
        // Node 449 therefore plays its phase 2 through the ordinary path below.
        if (phase == kPhase1 || (phase == kPhase2 && !firstOnly)) {
            AnimCuePlayParams params;
            params.muiFlags = kFlagsPlayAndMove;
            params.muiCue = mahPhaseAnims[phase];
            params.mucTransition = kTransition;
            params.mfTransitionTime = skfSlowInterpolation;
            params.mfSpeed = kfNormalRate;
            enemy.mAnimHelper.PlayAndMove(kReactionCue, params, mvPlayAndMovePos, mPlayAndMoveOri, false, nullptr, 0);
            return;
        }
    }
    // Once the enemy has countered a jump, further phases of the hero's move must not replace the
    // counter animation.
    if (mbJumpCounterTriggered)
        return;
    if (phase == kPhase4 && IsNode(kBaseEnemyCombatSyncReachHero)) {
        // Earlier scaling is removed before the enemy is placed, so phase 4 starts from the wanted
        // position with its normal travel.
        SetStandardMoveByAnimation();
        const BXVector3 hero = PlayerData::smHeroPos.GetTranslation();
        // A squared limit of 100 is ten units. A position farther from the hero than that is
        // replaced by the hero's own.
        if ((mvWantedPos - hero).SquaredLength() > kfWantedRangeSq)
            mvWantedPos = hero;
        GLAPIGameObj::SafeSetPos(kSelf, nullptr, nullptr, nullptr, &mvWantedPos);
    }
    if (GetCurrentState(0) == STATE_EXTERNALLY_CONTROLLED_GENERIC_BLOCK || phase >= kPhaseCount)
        return;
    // After a turn-around its animation takes the place of phase 4, even when the move has a phase
    // 4 of its own.
    const ResourceHandle anim =
        mbTurnedAround && phase == kPhase4 ? mahWebGrabAnims[kWebGrabTurnAround] : mahPhaseAnims[phase];
    if (anim == kNoResourceHandle)
        return;
    // An enemy caught in mid-attack keeps its attack collision through phase 1 and loses it here.
    if (phase == kPhase2 && mbWasAttacking && gpAPIPhysic != nullptr)
        gpAPIPhysic->ColPrimFlagsRemove(kSelf, nullptr, enemy.muiKeyPrimitive, kColFlagAttack);
    // A repeated request does not restart a running animation. Phase 1 is the exception, since a
    // new move may begin with the same one.
    if (IsPlaying(anim) && phase != kPhase1)
        return;
    float blend = skfNoInterpolation;
    if (phase == kPhase1) {
        blend = skfSlowInterpolation;
    } else if (phase == kPhase2) {
        // Dodged attacks blend into phase 2 more slowly than others.
        blend = IsType(kBaseEnemyCombatSyncIsDodge) ? skfVerySlowInterpolation : skfSlowInterpolation;
        if (!IsNode(mNoLookMoves) && gpAPILogic != nullptr)
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgFaceHero, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    }
    if (phase == kPhase4 && IsNode(kBaseEnemyCombatSyncIsCocoon) && mRequest.muiCombatNode != kNodeCocoonNoPullA &&
        mRequest.muiCombatNode != kNodeCocoonNoPullB && gpAPIPhysic != nullptr) {
        BXVector3 position;
        GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &position);
        // Only a cocooned enemy farther than the minimum distance is given a velocity. It runs
        // against the hero's forward row, and the two excluded nodes skip it.
        if ((position - PlayerData::smHeroPos.GetTranslation()).SquaredLength() > sfMinVelDistanceSquared) {
            gpAPIPhysic->SetContext(kSelf, nullptr, gpAPIPhysic->GetContext(kSelf, nullptr) & ~kContextBit0);
            const BXVector3 heroForward = PlayerData::smHeroPos.GetRow(2);
            gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, heroForward * -sfVelLength);
        }
    }
    ChooseHowToPlay(phase, anim, blend);
}

// Decides how the chosen animation moves the enemy. A countered jump replaces it; thread moves,
// interludes and turn-arounds play phase 4 towards a fixed pose; the rest play in place, with the
// travel scaled for some moves.
void BaseEnemyCombatSync::ChooseHowToPlay(uint32_t phase, ResourceHandle anim, float blend)
{
    if (phase == kPhase4 && mRequest.muiAttackType == kTypeJump && !mbJumpCounterTriggered &&
        TryTriggerCombatJumpCounter())
        return;
    const bool interlude = mRequest.muiAttackType == kTypeInterlude;
    if (phase == kPhase4 && (IsNode(kBaseEnemyCombatSyncIsThread) || interlude || mbTurnedAround)) {
        BaseEnemy& enemy = Enemy();
        // Speed left from the earlier phases would add to the animation's own movement towards its
        // target.
        if (gpAPIPhysic != nullptr)
            gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
        CombatUtil::SetObjectToMasterBasePosition(enemy.muiMasterBaseIndex);
        SetStandardMoveByAnimation();
        // An interlude takes the enemy itself as reference; the other two cases pass false, which
        // changes the target only after a turn-around.
        SetPlayAndMoveTargetFromHero(interlude);
        PlayAndMove(anim, kfPlayAndMoveBlend);
        return;
    }
    if (phase == kPhase4 && IsType(kBaseEnemyCombatSyncOutScaled))
        SetMoveByAnimationScale(kOutScale);
    PlayInPlace(anim, kFlagsInPlace, blend, mRequest.mfAnimSpeed);
    // Only the ceiling node in phase 4 is scaled further, and only once a ceiling height has been
    // received.
    if (phase != kPhase4 || mRequest.muiCombatNode != kNodeCeiling || mfCeilingHeight <= 0.0f ||
        gpAPIAnimation == nullptr)
        return;
    BUVector3 end(0.0f, 0.0f, 0.0f);
    // An animation that ends at its starting height has no vertical travel to fit to the ceiling.
    if (!gpAPIAnimation->AnimationGetMoveBoneFinalPosition(anim, &end, nullptr) || end.y == 0.0f)
        return;
    // Fits the climb to the ceiling, with the margin added to the animation's rise. With a height
    // of 3 and an end at 2.5 the factor is 3 / (2.5 + 0.5) = 1; with a height of 6 it is 2.
    SetMoveByAnimationScale(BXVector3(1.0f, mfCeilingHeight / (std::fabs(end.y) + kfCeilingMargin), 1.0f));
}

void BaseEnemyCombatSync::HandleWantedPosition(const float* xyz)
{
    if (xyz == nullptr)
        return;
    mvWantedPos = BXVector3(xyz[0], xyz[1], xyz[2]);
    // A position more than ten units from the hero is replaced by the hero's own, as in
    // PlayCombatAnimation. It is not moved to the edge of the range.
    const BXVector3 hero = PlayerData::smHeroPos.GetTranslation();
    if ((mvWantedPos - hero).SquaredLength() > kfWantedRangeSq)
        mvWantedPos = hero;
    BXVector3 position;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &position);
    BUVector3 end(0.0f, 0.0f, 0.0f);
    const bool hasEnd = gpAPIAnimation != nullptr && mahPhaseAnims[kPhase2] != kNoResourceHandle &&
                        gpAPIAnimation->AnimationGetMoveBoneFinalPosition(mahPhaseAnims[kPhase2], &end, nullptr);
    // The horizontal distance phase 2 covers unscaled. Without an animation or an end position it
    // is 0, and the scale then stays at 1.
    const float travel = hasEnd ? std::sqrt(end.x * end.x + end.z * end.z) : 0.0f;
    // An animation that does not travel cannot be scaled to a distance.
    const float scale =
        travel > kfTinyLength ? std::sqrt(Horizontal(mvWantedPos - position).SquaredLength()) / travel : 1.0f;
    // Stretches phase 2 so that it ends at the wanted position: an animation that travels 2 units
    // towards a point 3 units away is scaled by 1.5 along the ground, while its height is
    // unchanged.
    SetMoveByAnimationScale(BXVector3(scale, 1.0f, scale));
}

// --- Completion, out of sync, turn-around, jump counter -----------------------

void BaseEnemyCombatSync::TryCompleteSync()
{
    BaseEnemy& enemy = Enemy();
    // An enemy webbed to the wall does not return to the fight: completing the move kills it.
    if (mbWebbedToWall) {
        enemy.GiveDeathXP();
        enemy.mHealth.muiCurrent = 0;
        enemy.TriggerGenericRagdoll();
        return;
    }
    const uint32_t frame = gpAPIEngine != nullptr ? gpAPIEngine->GetFrameCount() : 0;
    // The move started, or hit a wall, in this very frame, so the request to complete belongs to
    // what came before.
    if (frame == muiSyncFrame)
        return;
    if (!IsWebStuckAtTorso()) {
        TellCombatTable();
        enemy.CatchEventEnd(BaseEnemy::EVENT_COMBAT_SYNC);
        return;
    }
    // The web outlasts the hero's move, so the enemy goes back to its web stun instead of ending
    // the sync event.
    enemy.mWebStun.ReturnToWebStun();
    enemy.ThrowEvent(BaseEnemy::EVENT_WEB_STUN, false);
}

float BaseEnemyCombatSync::OutOfSyncDelay() const
{
    // A negative delay means the enemy cannot escape early, and TryStartOutOfSyncTimer then leaves
    // the timer alone.
    if (mpOutOfSyncParams == nullptr || IsType(kBaseEnemyCombatCantEscapeSync))
        return -1.0f;
    return DifficultyCurve(IsType(kBaseEnemyCombatHardAttack) ? mpOutOfSyncParams->mafHardAttack
                                                              : mpOutOfSyncParams->mafOther);
}

void BaseEnemyCombatSync::TryStartOutOfSyncTimer()
{
    const float delay = OutOfSyncDelay();
    if (delay < 0.0f || muiOutOfSyncTimer == 0)
        return;
    GLAPIGameObj::TimerSetInterval(muiOutOfSyncTimer, delay);
    GLAPIGameObj::TimerStart(muiOutOfSyncTimer);
}

void BaseEnemyCombatSync::HandleOutOfSyncTimer(void* data)
{
    auto* timer = static_cast<GOTimer::Message*>(data);
    timer->reply = 1;
    // While this holds, the timer's end changes nothing and the sync runs on to its normal end.
    if (CombatTableManager::ProcessCanEnemyAttack())
        return;
    TellCombatTable();
    // Only a mark: the next UpdateExternallyControlled sees it and completes the sync from there.
    mbOutOfSync = true;
}

int32_t BaseEnemyCombatSync::TurnAroundValue() const
{
    if (mpTurnAroundValues == nullptr)
        return -1;
    const float values[3] = {static_cast<float>(mpTurnAroundValues[0]), static_cast<float>(mpTurnAroundValues[1]),
                             static_cast<float>(mpTurnAroundValues[2])};
    // The curve works on floats and the result is rounded to whole hits: {3, 5, 8} at a difficulty
    // of 0.6 gives 5 + 3 * 2 * 0.1 = 5.6, so 6.
    return static_cast<int32_t>(std::round(DifficultyCurve(values)));
}

int32_t BaseEnemyCombatSync::TurnAroundThreshold() const
{
    const float value = static_cast<float>(TurnAroundValue());
    // Tested before scaling, because a factor would turn the marker for no threshold into an
    // ordinary number.
    if (value == -1.0f)
        return -1;
    // Without the parameter block the upgrades do not scale the count.
    float factor = 1.0f;
    if (mpParams != nullptr) {
        // The sixth upgrade is tested first, so its factor replaces that of the fifth when both
        // are unlocked; the two are not multiplied.
        if (UpgradeManager::IsUnlocked(kUpgradeTypeCombat, kUpgradeTurnAround6))
            factor = mpParams->ReadField<float>(kParamTurnAroundFactorUpgrade6, 1.0f);
        else if (UpgradeManager::IsUnlocked(kUpgradeTypeCombat, kUpgradeTurnAround5))
            factor = mpParams->ReadField<float>(kParamTurnAroundFactorUpgrade5, 1.0f);
    }
    // Cut towards zero, not rounded: 5 hits with a factor of 0.5 give 2.
    return static_cast<int32_t>(value * factor);
}

// Counts the hits taken from behind and turns the enemy round at the threshold. Dead enemies,
// moves that do not face away and the excluded node and type return before the counter, so their
// hits do not count.
void BaseEnemyCombatSync::CheckMustTurnAround()
{
    BaseEnemy& enemy = Enemy();
    if (enemy.mHealth.muiCurrent == 0 || !IsNode(kBaseEnemyCombatSyncFacingAwayMoves) ||
        mRequest.muiCombatNode == kNodeNeverTurns || mRequest.muiAttackType == kTypeNoTurnAround ||
        mbSuspendTurnAround != 0)
        return;
    const int32_t threshold = TurnAroundThreshold();
    if (threshold == -1)
        return;
    ++muiHitsTaken;
    // With a threshold of 3 the third counted hit turns the enemy. Later hits still count, but
    // change nothing more during this move.
    if (static_cast<int64_t>(muiHitsTaken) < threshold || mbTurnedAround)
        return;
    mbTurnedAround = true;
    // If phase 4 has not begun, the mark is enough: PlayCombatAnimation picks the turn-around
    // animation when it starts. Only a phase 4 already under way has to be replaced here.
    if (!IsPlaying(mahPhaseAnims[kPhase4]))
        return;
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
    CombatUtil::SetObjectToMasterBasePosition(enemy.muiMasterBaseIndex);
    SetStandardMoveByAnimation();
    SetPlayAndMoveTargetFromHero(false);
    PlayAndMove(mahWebGrabAnims[kWebGrabTurnAround], kfPlayAndMoveBlend);
}

bool BaseEnemyCombatSync::TryTriggerCombatJumpCounter()
{
    BaseEnemy& enemy = Enemy();
    if (!enemy.CanCounterCombatJump())
        return false;
    mbJumpCounterTriggered = true;
    if (mpJumpCounterHit == nullptr)
        return false;
    // Works on a copy, so the configured hit stays unchanged while the attacker, origin and
    // direction of this enemy are filled in.
    HitData hit = *mpJumpCounterHit;
    hit.attacker = enemy.mhSelf;
    hit.source = kNoGameObjHandle;
    BXVector3 at, position;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, &at, &position);
    hit.origin = position;
    hit.direction = at;
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhHero, nullptr, HitData::kMsgHit, &hit, sizeof(hit),
                                ENGINE_STATE_CURRENT_PHASE);
    PlayInPlace(mahWebGrabAnims[kWebGrabJumpCounter], kFlagsInPlace, kfShortBlend, kfNormalRate);
    return true;
}

// --- Activation and states ------------------------------------------------------

void BaseEnemyCombatSync::SetGravityZero()
{
    if (gpAPIPhysic == nullptr)
        return;
    PSPhysicParams physics;
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, physics);
    physics.gravity = BUVector3(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, physics);
}

void BaseEnemyCombatSync::StopReactionAnimation()
{
    // Playing no handle on the reaction cue is what clears it.
    Enemy().mAnimHelper.Play(kReactionCue, kNoResourceHandle, 0, kTransition, 0.0f, 0.0f, kfNormalRate, kfWeight,
                             kTransitionWord);
}

void BaseEnemyCombatSync::SetFriction(float friction, bool save)
{
    if (gpAPIPhysic == nullptr)
        return;
    PSPhysicParams physics;
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, physics);
    // Only Activate asks for saving. Deactivate restores with save off, so the zero used during
    // the move does not overwrite the value to return to.
    if (save)
        mfSavedFriction = physics.friction;
    physics.friction = friction;
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, physics);
}

void BaseEnemyCombatSync::Activate(LogicModuleEnabled_MsgData& data)
{
    BaseEnemyModule::Activate(data);
    BaseEnemy& enemy = Enemy();
    mbHasWeapons = enemy.mCombat.GetWeaponCount() != 0;
    mbOutOfSync = false;
    // Enters the state StartSync remembered while another module was still running.
    if (muiStateOnActivate != kNoStateOnActivate)
        SetNextState(muiStateOnActivate, 0);
    // Enemies on a thread hang without gravity; this must be tested before mbKilledDuringThread is
    // cleared below.
    if (IsNode(kBaseEnemyCombatSyncIsThread) && !mbKilledDuringThread)
        SetGravityZero();
    // The animation moves the enemy during the move, so friction is removed until Deactivate
    // restores it.
    SetFriction(0.0f, true);
    if (gpAPIPhysic != nullptr) {
        const uint32_t module = enemy.mauiPhysicModules[kMoveByAnimModule];
        PSMoveByAnimationParams params;
        gpAPIPhysic->ModuleGetParams(module, &params);
        params.modeFlags |= kActivationMoveFlag;
        gpAPIPhysic->ModuleSetParams(module, &params);
    }
    // Hit count, ceiling height and turn-around belong to a single activation. Ceiling heights are
    // accepted only while the module is active, so clearing the value here loses none meant for
    // this move.
    muiHitsTaken = 0;
    mfCeilingHeight = 0.0f;
    mbTurnedAround = false;
    mbKilledDuringThread = false;
    if (!IsNode(kBaseEnemyCombatSyncDontFlagInCombatMoves))
        enemy.FlagInCombat();
    // Deactivate undoes this under the same test, which is why the request has to survive until
    // then.
    if (IsNode(kBaseEnemyCombatSyncDetectableStealthtMoves))
        EnemyUtil::RegisterAsDetectable(Enums::DETECTABLETYPE_SYNCFIGHT, enemy.muiDetectionBone, kSelf);
}

void BaseEnemyCombatSync::Deactivate(LogicModuleDisabled_MsgData& data)
{
    BaseEnemy& enemy = Enemy();
    // Must come before the request is reset further down, or the test would no longer recognise
    // the move.
    if (IsNode(kBaseEnemyCombatSyncDetectableStealthtMoves))
        DetectionManager::UnregisterDetectableObj(enemy.mhSelf);
    SetFriction(mfSavedFriction, false);
    muiStateOnActivate = kNoStateOnActivate;
    muiLastPhase = kNoPhase;
    // Covers a webbed enemy whose module is taken away before the move completes: it dies here
    // instead.
    if (mbWebbedToWall) {
        enemy.GiveDeathXP();
        enemy.mHealth.muiCurrent = 0;
        enemy.TriggerGenericRagdoll();
    }
    if (IsNode(kBaseEnemyCombatSyncIsThread)) {
        if (mbKilledDuringThread) {
            StopReactionAnimation();
            // A kill on the thread prepares the death settings that KillByMove also uses, once the
            // reaction animation has stopped.
            SetDeathInfo(true, kCocoonPhysics);
        } else {
            mRequest = CombatSyncRequest();
            // A thrown enemy keeps the speed of its launch; any other stops dead when it leaves
            // the thread.
            if (!mbLaunchThrown && gpAPIPhysic != nullptr)
                gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
        }
    }
    BaseEnemyModule::Deactivate(data);
}

void BaseEnemyCombatSync::EnterExternallyControlled(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    if (gpAPIPhysic != nullptr) {
        // The ceiling move works without gravity in the same way as the thread moves.
        if (mRequest.muiCombatNode == kNodeCeiling)
            SetGravityZero();
        gpAPIPhysic->SetContext(kSelf, nullptr, kContextSync);
    }
    // The marks of the previous move are cleared, since this function also runs when one move
    // follows another without a new activation.
    mbWallCollisionAllowed = false;
    mbJumpCounterTriggered = false;
    mbTurnedAround = false;
    SetStandardMoveByAnimation();
    // An enemy hit in mid-attack may still land its blow during phase 1, except in moves that fix
    // its position and in jumps.
    const bool keepAttack =
        mbWasAttacking && !IsNode(kBaseEnemyCombatSyncSetInPositionMoves) && mRequest.muiAttackType != kTypeJump;
    if (!keepAttack && gpAPIPhysic != nullptr)
        gpAPIPhysic->ColPrimFlagsRemove(kSelf, nullptr, enemy.muiKeyPrimitive, kColFlagAttack);
    if (mRequest.muiAttackType == kTypeInterlude) {
        const GLArgBlockArray<GLActionArgs>* actions =
            enemy.GetInterludeEvent(BaseEnemy::INTERLUDE_ACTION_START, false);
        if (actions != nullptr)
            TriggerUtil::SendActions(*actions, nullptr, TriggerDebugInfo{});
    }
    // Started only when nothing plays on the cue, so a phase animation already begun is not cut
    // off.
    if (mRequest.muiAttackType == kTypeWebGrabStart && enemy.mAnimHelper.GetPlaying(kReactionCue) == kNoResourceHandle)
        PlayInPlace(mahWebGrabAnims[kWebGrabStart], kFlagsInPlace, kfShortBlend, kfNormalRate);
}

void BaseEnemyCombatSync::UpdateExternallyControlled(float dt)
{
    // Completes in the step instead of in the timer's message handler. The remaining work is
    // skipped because the enemy is leaving the move.
    if (mbOutOfSync) {
        TryCompleteSync();
        return;
    }
    TryUpdateWeaponData();
    if (IsWebStuckAtTorso())
        PostToOwner(kMsgPostUpdateWebbedEffectBones);
    // The enemy turns towards the hero only during the opening animation; turning later would
    // disturb the poses the two share.
    if (!IsNode(mNoLookMoves) && (IsPlaying(mahPhaseAnims[kPhase1]) || IsPlaying(mahWebGrabAnims[kWebGrabStart])))
        mMove.UpdateLook(dt, kSelf, false, false);
}

// Weapons the hero's move takes away (thread and stealth moves, disarming
// attacks) carry their swing into the drop.
void BaseEnemyCombatSync::TryUpdateWeaponData()
{
    if (!mbHasWeapons || !IsPlaying(mahPhaseAnims[kPhase2]))
        return;
    if (!IsNode(kBaseEnemyCombatSyncIsThread) && !IsNode(kBaseEnemyCombatSyncDetectableStealthtMoves) &&
        !IsType(kBaseEnemyCombatSyncDropWeapon))
        return;
    Enemy().mCombat.TrackWeaponVelocities();
}

void BaseEnemyCombatSync::ExitExternallyControlled(uint32_t next)
{
    // Given back on every exit, whether EnterExternallyControlled or phase 2 took it away.
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->ColPrimFlagsAdd(kSelf, nullptr, Enemy().muiKeyPrimitive, kColFlagAttack);
    // Completes only when no state follows. A change to the wall state, for example, continues the
    // same move.
    if (next == kNoState)
        TryCompleteSync();
}

void BaseEnemyCombatSync::EnterGenericBlock(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    if (enemy.GetArchetype() != kArchetypeNoBlockCount) {
        // Counts blocks across separate visits to this state. The prompt appears with the third
        // one.
        ++suiNumberBlockDone;
        if (suiNumberBlockDone >= kBlockPromptFrom)
            HUDButtonPrompts::AddAction(
                {.priority = kBlockPromptPriority, .text = HUDButtonPrompts::FindStringFromCRC(kBlockPromptText)});
    }
    PlayerManager::LogEvent(PlayerManager::EVENTTYPE_4, nullptr);
    PlayInPlace(mhBlockStartAnim, kFlagsBlock, kfBlockBlend, kfNormalRate);
    if (mbLookAtHeroWhileBlocking) {
        SetLookUpdates();
        LookAtHero(false);
    }
}

void BaseEnemyCombatSync::UpdateGenericBlock(float dt)
{
    if (IsWebStuckAtTorso())
        PostToOwner(kMsgPostUpdateWebbedEffectBones);
    // The turn always runs during the start animation; the flag extends it over the loop and the
    // hit reactions.
    if (mbLookAtHeroWhileBlocking || IsPlaying(mhBlockStartAnim))
        mMove.UpdateLook(dt, kSelf, false, false);
}

void BaseEnemyCombatSync::ExitGenericBlock(uint32_t)
{
    // Below three the count is kept for the next block. From three on, the prompt is taken down
    // and counting starts again from zero.
    if (suiNumberBlockDone < kBlockPromptFrom)
        return;
    HUDButtonPrompts::RemoveAction(kBlockPromptPriority);
    suiNumberBlockDone = 0;
}

// --- Events, hits, collisions, abort ------------------------------------------

bool BaseEnemyCombatSync::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    if (data == nullptr)
        return false;
    BaseEnemy& enemy = Enemy();
    // The phase animations are cues: the ended cue names the phase.
    const ResourceHandle ended = data->muiCue;
    if (ended == kNoResourceHandle)
        return false;
    // Whichever animation ends first kills an enemy webbed to the wall; the checks below still run
    // afterwards.
    if (mbWebbedToWall) {
        enemy.GiveDeathXP();
        enemy.mHealth.muiCurrent = 0;
        enemy.TriggerGenericRagdoll();
    }
    // Asked first, because the wall animations share slots with endings handled further down.
    if (GetCurrentState(0) == STATE_EXTERNALLY_CONTROLLED_COLLIDED_WITH_WALL && HandleCheckWallRecovery(ended))
        return true;
    if (GetCurrentState(0) == STATE_EXTERNALLY_CONTROLLED_GENERIC_BLOCK) {
        // Only the start leads into the loop. With no loop animation the start's end completes the
        // sync, as the other block endings do.
        if (ended == mhBlockStartAnim && mhBlockLoopAnim != kNoResourceHandle) {
            PlayInPlace(mhBlockLoopAnim, kFlagsBlock, kfBlockBlend, kfNormalRate);
            return true;
        }
        if (ended == mhBlockStartAnim || ended == mhBlockLoopAnim || ended == mhBlockHitPositiveAnim ||
            ended == mhBlockHitNegativeAnim || ended == mhBlockHitSideAnim) {
            TryCompleteSync();
            return true;
        }
        return false;
    }
    // Nothing follows phase 1 by itself: phase 2 is started from outside through
    // kMsgPlayCombatAnimation.
    if (ended == mahPhaseAnims[kPhase1])
        return true;
    if (ended == mahPhaseAnims[kPhase2]) {
        if (muiHurtVO != kNoName)
            VOManager::ScheduleVO(muiHurtVO, enemy.mhSelf, kVOPriority, kNoGameObjHandle, nullptr, nullptr, nullptr);
        // Phase 3 comes next if the move has one, otherwise phase 4, otherwise the move is over.
        if (mahPhaseAnims[kPhase3] != kNoResourceHandle) {
            PlayCombatAnimation(kPhase3);
        } else if (mahPhaseAnims[kPhase4] != kNoResourceHandle) {
            // A finisher has already decided the fight, so the enemy takes no other hits while its
            // last animation plays.
            if (mRequest.muiAttackType == kTypeFinisherA || mRequest.muiAttackType == kTypeFinisherB ||
                mRequest.muiAttackType == kTypeFinisherC)
                enemy.SetInvulnerable(true, true);
            PlayCombatAnimation(kPhase4);
        } else {
            TryCompleteSync();
        }
        return true;
    }
    if (ended == mahPhaseAnims[kPhase3] && IsNode(kBaseEnemyCombatSyncIsWebGrabThrow)) {
        // A throw has no phase 4 here: the end of phase 3 launches the enemy, and mbLaunchThrown
        // keeps Deactivate from stopping its flight.
        enemy.ThrowEvent(BaseEnemy::EVENT_LAUNCH, false);
        mbLaunchThrown = true;
        return true;
    }
    if (ended == mahPhaseAnims[kPhase3]) {
        if (mahPhaseAnims[kPhase4] != kNoResourceHandle)
            PlayCombatAnimation(kPhase4);
        else
            TryCompleteSync();
        return true;
    }
    // Several animations can stand in for phase 4, so their ends are treated alike: the
    // turn-around, the two wall endings and the jump counter.
    const bool phase4End = ended == mahPhaseAnims[kPhase4] || ended == mahWebGrabAnims[kWebGrabTurnAround] ||
                           ended == mahWebGrabAnims[kWebGrabEndA] || ended == mahWebGrabAnims[kWebGrabEndB] ||
                           ended == mahWebGrabAnims[kWebGrabJumpCounter];
    if (phase4End) {
        if (mRequest.muiCombatNode == kNodeSwitchTree) {
            enemy.TriggerGenericRagdoll();
            PostToOwner(kMsgSwitchCombatTree);
        }
        if (mRequest.muiAttackType == kTypeFinisherA || mRequest.muiAttackType == kTypeFinisherB ||
            mRequest.muiAttackType == kTypeFinisherC) {
            enemy.mHealth.muiCurrent = 0;
            enemy.TriggerGenericRagdoll();
            // The ragdoll takes over, so a finished-off enemy skips the completion below.
            return true;
        }
        GameObjHandle target = kNoGameObjHandle;
        // Both questions are sent, not posted, because the answers are written into the local
        // variables before the next test. Unanswered, they keep values that let the move complete.
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgAskHeroTarget, &target);
        if (target == enemy.mhSelf) {
            uint8_t hold = 0;
            if (gpAPILogic != nullptr)
                gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgAskHeroHold, &hold);
            // The hero still has this enemy as target and asks to hold it, so the sync stays open
            // and a later message has to complete it.
            if (hold != 0)
                return true;
        }
        // Completion arrives as a message after this handler has returned, so a new sync request
        // may come first.
        PostToOwner(kMsgCompleteLater);
        return true;
    }
    if (ended == mahWebGrabAnims[kWebGrabRagdollA] || ended == mahWebGrabAnims[kWebGrabRagdollB]) {
        enemy.TriggerGenericRagdoll();
        TryCompleteSync();
        return true;
    }
    return false;
}

bool BaseEnemyCombatSync::HandleAnimEvent(AnimEvent_MsgData* data)
{
    if (data == nullptr)
        return false;
    switch (data->muiId) {
    case kEventWallCollisionAllowed:
        mbWallCollisionAllowed = true;
        return true;
    case kEventPhysicsContext:
        if (gpAPIPhysic != nullptr)
            gpAPIPhysic->SetContext(kSelf, nullptr, kContextSync);
        return true;
    case kEventWebToWall:
        PostToOwner(kMsgWebToWall);
        return true;
    case kEventWallRecovery:
        if (GetCurrentState(0) == STATE_EXTERNALLY_CONTROLLED_COLLIDED_WITH_WALL)
            HandleCheckWallRecovery(Enemy().mAnimHelper.GetPlaying(kReactionCue));
        // The event ends a wall animation early: the one now playing is handed on as if it had
        // just ended.
        return true;
    case kEventComplete: {
        TryCompleteSync();
        const EnemyKnowledgeBank* bank = &Enemy().mEnemyBank;
        // The payload is the bank's address, not its contents, hence the size of a pointer.
        ManagerMessaging::SendOrPost(TokenManager::smhTokenManager, TokenManager::kMsgForceMeleeToken, &bank,
                                     sizeof(bank), false);
        return true;
    }
    default:
        return false;
    }
}

void BaseEnemyCombatSync::HandleHit(const HitData& hit)
{
    // Comes before the state test, because hits in the other states count towards the turn-around
    // too.
    CheckMustTurnAround();
    if (GetCurrentState(0) != STATE_EXTERNALLY_CONTROLLED_GENERIC_BLOCK)
        return;
    BXVector3 right;
    GLAPIGameObj::GetPos(kSelf, nullptr, &right, nullptr, nullptr, nullptr);
    // The product of two vectors is their dot product, here the share of the hit along the enemy's
    // right axis. Beyond sfCos45 to either side it picks one of the directional reactions,
    // otherwise the third.
    const float d = BXVector3(hit.direction) * right;
    const ResourceHandle anim = d > sfCos45    ? mhBlockHitPositiveAnim
                                : d < -sfCos45 ? mhBlockHitNegativeAnim
                                               : mhBlockHitSideAnim;
    PlayInPlace(anim, kFlagsBlock, kfBlockBlend, kfNormalRate);
}

void BaseEnemyCombatSync::HandleCollision(const void* data)
{
    const auto* collision = static_cast<const PhysicPrimCollision_MsgData*>(data);
    const GameObjHandle other = collision->otherObject;
    // Only other enemies that can be hit matter; the rest of the collisions are ignored.
    if (GLAPIGameObj::GetGroupId(other, nullptr) != kEnemyGroup ||
        (GLAPIGameObj::GetGroupMask(other, nullptr) & HitData::kGroupCanBeHit) == 0 || gpAPILogic == nullptr)
        return;
    // The body of an enemy under this finisher hurts the enemies it runs into.
    if (mRequest.muiAttackType == kTypeFinisherB) {
        const uint8_t event = BaseEnemy::EVENT_HURT;
        gpAPILogic->PostMessage(other, nullptr, BaseEnemy::kMsgThrowEvent, &event, sizeof(event),
                                ENGINE_STATE_CURRENT_PHASE);
    }
    // The hero hears about collisions only once the enemy is being swung, after the two opening
    // phases.
    if (GetCurrentState(0) != STATE_EXTERNALLY_CONTROLLED_WEB_GRAB || IsPlaying(mahPhaseAnims[kPhase1]) ||
        IsPlaying(mahPhaseAnims[kPhase2]))
        return;
    // Sent as raw bytes, so the order matters: the other object's handle, the contact point on it
    // and this enemy's position.
    struct {
        GameObjHandle mhOther;
        float mafContact[3];
        float mafOwner[3];
    } report = {other, {collision->pointOnOther.x, collision->pointOnOther.y, collision->pointOnOther.z}, {}};
    BXVector3 position;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &position);
    report.mafOwner[0] = position.x;
    report.mafOwner[1] = position.y;
    report.mafOwner[2] = position.z;
    gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgHeroCollision, &report, sizeof(report),
                            ENGINE_STATE_CURRENT_PHASE);
}

// Called when the hero's attack breaks off. With no reaction playing the sync ends at once;
// otherwise the animation under way decides whether the enemy is let go or finishes its part.
void BaseEnemyCombatSync::HandleAbort()
{
    BaseEnemy& enemy = Enemy();
    if (enemy.mAnimHelper.GetPlaying(kReactionCue) != kNoResourceHandle) {
        const bool webGrab = IsNode(kBaseEnemyCombatSyncIsWebGrabThrow) || IsNode(kBaseEnemyCombatSyncIsWebGrabSwirl);
        // An enemy in a web grab is off the ground, so it is launched as well as released.
        if (webGrab && GetCurrentState(0) != kNoState) {
            TryCompleteSync();
            enemy.ThrowEvent(BaseEnemy::EVENT_LAUNCH, false);
            mbLaunchThrown = true;
            return;
        }
        // The counter is the enemy's own action and is not cut short by the hero stopping.
        if (IsPlaying(mahWebGrabAnims[kWebGrabJumpCounter]))
            return;
        if (mRequest.muiAttackType == kTypeNoTurnAround || mRequest.muiCombatNode == kNodeWallLate) {
            // Past the event that allows wall hits, the enemy is already flying and has to finish
            // the move.
            if (mbWallCollisionAllowed)
                return;
        } else if ((IsPlaying(mahPhaseAnims[kPhase4]) && mRequest.muiCombatNode != kNodeAbortLateA &&
                    mRequest.muiCombatNode != kNodeAbortLateB) ||
                   GetNextState(0) == STATE_EXTERNALLY_CONTROLLED_COLLIDED_WITH_WALL) {
            // Phase 4 runs to its end without the hero, except for the two nodes named here, and a
            // wall hit about to start is left to take over.
            return;
        }
    }
    TryCompleteSync();
}

void BaseEnemyCombatSync::SetDeathInfo(bool mode2, uint8_t physics)
{
    EnemyDeath& death = Enemy().mDeath;
    death.mfCocoonTimerDelay = IsNode(kBaseEnemyCombatSyncIsCocoon) ? kfCocoonDeathDelay : kfDeathDelay;
    death.mbCocoonPhysics = physics;
    death.muiCocoonColMode = mode2 ? kColMode2 : 0;
}

void BaseEnemyCombatSync::KillByMove()
{
    BaseEnemy& enemy = Enemy();
    // The death settings are written before the death event is thrown, so they are in place when
    // the enemy starts to die.
    SetDeathInfo(true, kCocoonPhysics);
    StopReactionAnimation();
    enemy.GiveDeathXP();
    enemy.mHealth.muiCurrent = 0;
    enemy.ThrowEvent(BaseEnemy::EVENT_DEATH, false);
}

// --- Messages -----------------------------------------------------------------

uint32_t BaseEnemyCombatSync::HandleMessage(uint32_t id, void* data)
{
    BaseEnemy* enemy = static_cast<BaseEnemy*>(GetOwner());
    // Messages may arrive before the module is registered; Enemy() must not be used until this
    // test has passed.
    if (enemy == nullptr)
        return BaseEnemyModule::HandleMessage(id, data);
    switch (id) {
    case kMsgSyncRequest:
        StartSync(CombatSyncRequest::Read(data));
        // Tested after StartSync, because IsNode looks at the request just stored.
        if (IsNode(kBaseEnemyCombatSyncIsWebGrabThrow) || IsNode(kBaseEnemyCombatSyncIsWebGrabSwirl))
            enemy->SetupForWebGrab();
        return 1;
    case kMsgPlayCombatAnimation: {
        // The phase is ignored when no move is stored, during a knockback, or while an event with
        // a higher value than the combat sync is current.
        if (data == nullptr || mRequest.muiAttackType == CombatSyncRequest::kNoAttackType ||
            enemy->GetCurrentModule(BaseEnemy::kLayerBehavior) == &enemy->mKnockback ||
            enemy->muiCurrentEvent > BaseEnemy::EVENT_COMBAT_SYNC)
            return 1;
        const uint32_t phase = Word(data, 0);
        // This finisher can reach its later phases while the module is inactive and not requested,
        // so the sync event is thrown again to bring it back.
        if (!HasFlags(kFlagActive) && phase > kPhase1 && enemy->GetNextModule(BaseEnemy::kLayerBehavior) != this &&
            mRequest.muiAttackType == kTypeFinisherB)
            enemy->ThrowEvent(BaseEnemy::EVENT_COMBAT_SYNC, false);
        PlayCombatAnimation(phase);
        return 1;
    }
    case kMsgPlayWebGrabAnimation:
        if (data != nullptr)
            PlayWebGrabAnimation(Word(data, 0), nullptr);
        return 1;
    case kMsgCurrentAttackAborted:
        HandleAbort();
        return 1;
    case kMsgTryComplete:
        TryCompleteSync();
        return 1;
    case kMsgMoveExcluded:
        // Clearing the type makes later phase messages for the excluded move fall at the test in
        // kMsgPlayCombatAnimation.
        mRequest.muiAttackType = CombatSyncRequest::kNoAttackType;
        enemy->CatchEventEnd(BaseEnemy::EVENT_WEB_STUN);
        return 1;
    case kMsgKilledByMove:
        KillByMove();
        return 1;
    case kMsgFaceHero:
        LookAtHero(true);
        return 1;
    case kMsgToMasterBase:
        CombatUtil::SetObjectToMasterBasePosition(enemy->muiMasterBaseIndex);
        return 1;
    case kMsgPlayAndMoveTarget:
        if (data != nullptr) {
            // Twelve packed floats: three for the position, then three rows of the orientation.
            // Row 1, for example, comes from values 6 to 8.
            float values[12];
            std::memcpy(values, data, sizeof(values));
            mvPlayAndMovePos = BXVector3(values[0], values[1], values[2]);
            for (uint32_t row = 0; row < 3; ++row)
                mPlayAndMoveOri.SetRow(row, BXVector3(values[3 + row * 3], values[4 + row * 3], values[5 + row * 3]));
        }
        return 1;
    case kMsgAskFalse:
        if (data != nullptr)
            *static_cast<bool*>(data) = false;
        return 1;
    default:
        return BaseEnemyModule::HandleMessage(id, data);
    }
}

uint32_t BaseEnemyCombatSync::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case HitData::kMsgHit:
        if (data == nullptr)
            return 0;
        HandleHit(*static_cast<const HitData*>(data));
        // The hit counts as handled only in the block state, where a reaction has been played for
        // it.
        return GetCurrentState(0) == STATE_EXTERNALLY_CONTROLLED_GENERIC_BLOCK ? 1 : 0;
    case kMsgMoveScale:
        if (data != nullptr) {
            const auto* xyz = static_cast<const float*>(data);
            SetMoveByAnimationScale(BXVector3(xyz[0], xyz[1], xyz[2]));
        }
        return 1;
    case kMsgWantedPosition:
        HandleWantedPosition(static_cast<const float*>(data));
        return 1;
    case kMsgCeilingHeight:
        if (data != nullptr)
            std::memcpy(&mfCeilingHeight, data, sizeof(float));
        return 1;
    case kMsgKilledDuringThread:
        // Set before the death event is thrown, so Deactivate finds it and uses its branch for a
        // kill on the thread.
        mbKilledDuringThread = true;
        Enemy().ThrowEvent(BaseEnemy::EVENT_DEATH, false);
        return 1;
    case kMsgCompleteLater:
        TryCompleteSync();
        return 1;
    case kMsgHasTurnAround:
        if (data != nullptr)
            *static_cast<bool*>(data) = TurnAroundValue() != 0;
        return 1;
    case kMsgFollowPosition:
        if (data != nullptr)
            HandleWantedFollowPos(*static_cast<const CombatFollowPosData*>(data));
        return 1;
    case kMsgWebGrabPlayAndMove:
        PlayWebGrabAnimation(kPhase4, static_cast<const CombatWebGrabPlayAndMoveData*>(data));
        return 1;
    case kMsgWallImpactEnd:
        HandleWallImpactEnd(data != nullptr && *static_cast<const uint8_t*>(data) != 0);
        return 1;
    case kMsgWebToWall:
        WebEnemyToWall(nullptr, nullptr);
        return 1;
    case kMsgEnvironmentCollision: {
        if (data == nullptr)
            return 0;
        const auto& collision = *static_cast<const PhysicPrimCollisionWithEnv_MsgData*>(data);
        return HandleGenericColWithEnv(BXVector3(collision.normal), BXVector3(collision.contactPos)) ? 1 : 0;
    }
    case kMsgEnvironmentContact: {
        auto* contact = static_cast<KeyPhysicsHitMsg*>(data);
        if (contact == nullptr || contact->hit == nullptr ||
            !HandleGenericColWithEnv(BXVector3(contact->hit->normal), BXVector3(contact->hit->point)))
            return 0;
        // Tells the sender through the message itself that the contact was used, in addition to
        // the return value.
        contact->handled = 1;
        return 1;
    }
    case kMsgTimer:
        // Other timers can reach this module as well; only the out-of-sync timer is handled here.
        if (data == nullptr || static_cast<GOTimer::Message*>(data)->handle != muiOutOfSyncTimer)
            return BaseEnemyModule::HandleMessageWhenActive(id, data);
        HandleOutOfSyncTimer(data);
        return 1;
    case kMsgCollision:
        if (data != nullptr)
            HandleCollision(data);
        return 0;
    default:
        return BaseEnemyModule::HandleMessageWhenActive(id, data);
    }
}

uint32_t BaseEnemyCombatSync::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr || context->mpAction->muiTypeId != kActionToMasterBase)
        return BaseEnemyModule::HandleAction(context);
    // The action only posts the move to the master base, which HandleMessage then carries out.
    PostToOwner(kMsgToMasterBase);
    return 1;
}

// --- Wall impacts ---------------------------------------------------------------

bool BaseEnemyCombatSync::HandleGenericColWithEnv(const BXVector3& normal, const BXVector3& point)
{
    BaseEnemy& enemy = Enemy();
    if (kBaseEnemyArchetypeIsSentinel.TestBit(enemy.GetArchetype()))
        return false;
    const uint32_t node = mRequest.muiCombatNode;
    const bool wallThread = node == kNodeWallThreadWeb || node == kNodeWallThreadKill;
    // The two wall-thread nodes count even for enemies that contextual moves do not affect.
    if (!wallThread && !enemy.IsAffectedByContextualCombatMove())
        return false;
    if (node < CombatSyncRequest::kNoNode && IsNode(kBaseEnemyCombatSyncSignatureMoveIgnoreWall))
        return false;
    if (node == kNodeNoWallA || node == kNodeNoWallB || node == kNodeNoWallC)
        return false;
    // Only the flight of phase 4 can end at a wall, and finishers run to their own end.
    if (mahPhaseAnims[kPhase4] == kNoResourceHandle || !IsPlaying(mahPhaseAnims[kPhase4]) ||
        IsType(kBaseEnemyCombatSyncIsFinisher))
        return false;
    const bool late = mRequest.muiAttackType == kTypeNoTurnAround || wallThread;
    // These moves reach the wall at a time set by the animation, so they wait for its event. The
    // others must hit early in phase 4 and meet an upright surface.
    if (late) {
        if (!mbWallCollisionAllowed)
            return false;
    } else {
        const float duration = enemy.mAnimHelper.GetDuration(kReactionCue);
        // The length is tested first, so the division cannot be by zero.
        if (duration <= kfTinyLength ||
            enemy.mAnimHelper.GetTime(kReactionCue) / duration > sfMaxRatioToCollideWithWall)
            return false;
        // A normal pointing mostly up or down belongs to a floor, slope or ceiling, not a wall.
        if (std::fabs(normal.y) > sfCos45)
            return false;
    }
    BXVector3 horizontal = Horizontal(normal);
    const float lengthSq = horizontal.SquaredLength();
    if (lengthSq <= kfMinHorizontalSq)
        return false;
    const float length = std::sqrt(lengthSq);
    // From here on the normal is flat and of unit length, as the dot product below and the
    // one-unit offset in EnterCollidedWithWall need.
    horizontal = length <= kfTinyLength ? BXVector3(0.0f, 0.0f, 1.0f) : horizontal * (1.0f / length);

    BXVector3 position;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &position);
    PSRayIntersectionIn ray;
    // Looks from sfValidWallHeight above the enemy's position one unit into the wall. A low ledge
    // that touched the enemy is missed by the ray and does not count.
    ray.start = position + BXVector3(0.0f, sfValidWallHeight, 0.0f);
    ray.rayVector = horizontal * -kfWallRayLength;
    ray.ignoredObject = enemy.mhSelf;
    ray.requester = enemy.mhSelf;
    PSRayIntersectionOut out;
    if (gpAPIPhysic == nullptr || gpAPIPhysic->RayIntersect(ray, out) == 0)
        return false;

    if (wallThread) {
        WebEnemyToWall(&normal, &point);
        return true;
    }
    // For positions 0 to 2 any wall not exactly side on is accepted. For the others the normal
    // must lie closer to the enemy's forward axis, in either direction.
    const float threshold = mRequest.mucPosition <= kLastSquarePosition ? 0.0f : sfCos45;
    BXVector3 forward;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, &forward, nullptr);
    const float d = horizontal * forward;
    // A positive product means the wall faces the same way as the enemy, so it is behind its back;
    // a negative one means the enemy faces the wall.
    if (d > threshold)
        mucWallSide = kWallSideAlong;
    else if (d < -threshold)
        mucWallSide = kWallSideAgainst;
    else
        return false;
    // Kept for EnterCollidedWithWall, which receives nothing but the previous state.
    mvWallNormal = horizontal;
    mvWallPoint = point;
    // A completion requested in the same frame is then ignored and cannot end the move before the
    // impact plays.
    muiSyncFrame = gpAPIEngine != nullptr ? gpAPIEngine->GetFrameCount() : 0;
    SetNextState(STATE_EXTERNALLY_CONTROLLED_COLLIDED_WITH_WALL, 0);
    return true;
}

void BaseEnemyCombatSync::WebEnemyToWall(const BXVector3* normal, const BXVector3* point)
{
    BaseEnemy& enemy = Enemy();
    // The animation event has no contact to offer, so the prompt and the ground effect are cleared
    // and a default record is sent instead of one placed on the wall.
    if (normal == nullptr || point == nullptr) {
        enemy.DisplaySignatureMovePrompt(false, false);
        enemy.mGroundVulnerable.KillVulnerableFX();
        WebbedWallObjectData record;
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(kSelf, nullptr, EnemyKnockback::kMsgWebbedToWall, &record);
        mbWebbedToWall = true;
        return;
    }
    // Another event has taken over in the meantime, so the contact no longer belongs to this move.
    if (enemy.muiCurrentEvent != BaseEnemy::EVENT_COMBAT_SYNC)
        return;
    if (mRequest.muiCombatNode == kNodeWallThreadWeb) {
        WebbedWallObjectData record;
        WebEnemyHelper::FillWebbedEffectData(record, enemy.mauiBones[kWebbedEffectBoneSlot], point, normal);
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(kSelf, nullptr, EnemyKnockback::kMsgWebbedToWall, &record);
        mbWebbedToWall = true;
        return;
    }
    // Only the killing node is left here. The request is cleared, so nothing later treats the dead
    // enemy as part of a move.
    mRequest = CombatSyncRequest();
    enemy.GiveDeathXP();
    enemy.mHealth.muiCurrent = 0;
}

void BaseEnemyCombatSync::EnterCollidedWithWall(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    const uint8_t position = mRequest.mucPosition;
    // In these two positions the enemy stays open to a follow-up and gets the prompt; otherwise it
    // is withdrawn from targeting until BecomeReachable.
    if (mRequest.muiAttackType == kTypeNoTurnAround && (position == kPositionFacing || position == kPositionSide)) {
        enemy.DisplaySignatureMovePrompt(true, false);
        enemy.mGroundVulnerable.SpawnVulnerableFX();
    } else {
        enemy.mbOutOfReach = 1;
        if (gpAPILogic != nullptr)
            gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr,
                                    CombatTableManager::kMsgNotTargetable, &enemy.mhSelf, sizeof(enemy.mhSelf),
                                    ENGINE_STATE_CURRENT_PHASE);
        WebshotTargetModule::UnregisterTarget(enemy.mhSelf);
    }
    SetStandardMoveByAnimation();
    if (gpAPIPhysic != nullptr) {
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
        // The wall flag is off while the animation holds the enemy against the wall;
        // BecomeReachable adds it again.
        gpAPIPhysic->ColPrimFlagsRemove(kSelf, nullptr, enemy.muiKeyPrimitive, kColFlagWall);
    }
    const bool along = mucWallSide == kWallSideAlong;
    // The side picks the first or second animation of a pair and the position picks the pair:
    // position 2 uses slot 3 with the wall behind and slot 4 facing it.
    uint32_t slot = along ? kWebGrabWallOtherA : kWebGrabWallOtherB;
    if (position == kPositionFront)
        slot = along ? kWebGrabWallFrontA : kWebGrabWallFrontB;
    else if (position == kPositionSide)
        slot = along ? kWebGrabWallSideA : kWebGrabWallSideB;

    BXVector3 own;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &own);
    // One unit out from the contact along the flat normal, at the enemy's own height, so the
    // height of the contact does not lift or sink it.
    mvPlayAndMovePos = mvWallPoint + mvWallNormal;
    mvPlayAndMovePos.y = own.y;
    // With the wall behind, the enemy faces along the normal, away from it; otherwise it faces
    // into the wall.
    const BXVector3 forward = along ? mvWallNormal : mvWallNormal * -1.0f;
    mPlayAndMoveOri.SetRow(0, BXVector3(forward.z, 0.0f, -forward.x));
    mPlayAndMoveOri.SetRow(1, BXVector3(0.0f, 1.0f, 0.0f));
    mPlayAndMoveOri.SetRow(2, forward);
    CombatUtil::SetObjectToMasterBasePosition(enemy.muiMasterBaseIndex);
    if (mahWebGrabAnims[slot] != kNoResourceHandle)
        PlayAndMove(mahWebGrabAnims[slot], kfWallImpactBlend);
}

void BaseEnemyCombatSync::BecomeReachable()
{
    BaseEnemy& enemy = Enemy();
    enemy.mbOutOfReach = 0;
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr, CombatTableManager::kMsgTargetable,
                                &enemy.mhSelf, sizeof(enemy.mhSelf), ENGINE_STATE_CURRENT_PHASE);
    WebshotTargetModule::RegisterTarget(enemy.mhSelf);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->ColPrimFlagsAdd(kSelf, nullptr, enemy.muiKeyPrimitive, kColFlagWall);
}

void BaseEnemyCombatSync::ExitCollidedWithWall(uint32_t)
{
    // Also undoes the withdrawal when the state is left without a recovery.
    BecomeReachable();
}

void BaseEnemyCombatSync::PostWallImpactEnd()
{
    const uint8_t complete = 1;
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgWallImpactEnd, &complete, sizeof(complete),
                                ENGINE_STATE_CURRENT_PHASE);
}

// Decides what follows a wall animation, by the position the hero attacked from: a recovery, lying
// vulnerable on the ground, or the fatal end. It gets the ended animation, or the current one from
// the recovery event; false hands the animation back to HandleAnimEnd.
bool BaseEnemyCombatSync::HandleCheckWallRecovery(ResourceHandle ended)
{
    BaseEnemy& enemy = Enemy();
    const auto is = [&](uint32_t slot) { return ended != kNoResourceHandle && ended == mahWebGrabAnims[slot]; };
    // The enemy lands in one of two poses, depending on the side that met the wall, and the
    // ground-vulnerable event takes it over.
    const auto toGround = [&](bool altPose) {
        if (altPose)
            enemy.mGroundVulnerable.mbAltPose = true;
        enemy.ThrowEvent(BaseEnemy::EVENT_GROUND_VULNERABLE, false);
        return true;
    };
    switch (mRequest.mucPosition) {
    case kPositionBack:
        // The recovery animation's own end is not matched here either: it returns false, and
        // HandleAnimEnd then treats it as the end of phase 4.
        if (!is(kWebGrabWallOtherA) && !is(kWebGrabWallOtherB))
            return false;
        BecomeReachable();
        PlayInPlace(mahWebGrabAnims[mucWallSide == kWallSideAlong ? kWebGrabEndA : kWebGrabEndB], kFlagsRecovery,
                    kfWallRecoveryBlend, kfNormalRate);
        return true;
    case kPositionFacing:
    case kPositionOther:
        if (ended == kNoResourceHandle)
            return false;
        if (is(kWebGrabWallOtherA))
            return toGround(true);
        if (is(kWebGrabWallOtherB))
            return toGround(false);
        // Animations without a ground pose to follow lead to the fatal end.
        if (ended == mahPhaseAnims[kPhase4] || is(kWebGrabWallFrontA) || is(kWebGrabWallFrontB)) {
            PostWallImpactEnd();
            return true;
        }
        return false;
    case kPositionSide:
        if (ended == kNoResourceHandle)
            return false;
        if (is(kWebGrabWallSideA))
            return toGround(true);
        if (is(kWebGrabWallSideB))
            return toGround(false);
        PostWallImpactEnd();
        return true;
    default:
        PostWallImpactEnd();
        return true;
    }
}

void BaseEnemyCombatSync::HandleWallImpactEnd(bool complete)
{
    // A wall impact that does not end on the ground is fatal.
    if (complete)
        TryCompleteSync();
    BaseEnemy& enemy = Enemy();
    enemy.GiveDeathXP();
    enemy.mHealth.muiCurrent = 0;
    enemy.TriggerGenericRagdoll();
}

// --- Web grab ----------------------------------------------------------------------

void BaseEnemyCombatSync::HandleWantedFollowPos(const CombatFollowPosData& data)
{
    const BUVector3 up(data.mvUp.x, data.mvUp.y, data.mvUp.z);
    const BUVector3 at(data.mvAt.x, data.mvAt.y, data.mvAt.z);
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, nullptr);
    if (gpAPIPhysic == nullptr)
        return;
    PSFollowPositionParams params;
    params.target = BUVector3(data.mvPosition.x, data.mvPosition.y, data.mvPosition.z);
    gpAPIPhysic->ModuleSetParams(Enemy().mauiPhysicModules[kFollowPositionModule], &params);
}

void BaseEnemyCombatSync::EnterWebGrab(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    if (gpAPIPhysic != nullptr) {
        PSPhysicParams physics;
        gpAPIPhysic->GetPhysicParams(kSelf, nullptr, physics);
        // Read before SetGravityZero wipes it; ExitWebGrab puts it back as the vertical part.
        mfWebGrabSavedGravity = physics.gravity.y;
    }
    SetGravityZero();
    // StartSync skips this for a blocking enemy, so the phases are chosen again before phase 1 is
    // played.
    ChoosePhaseAnims();
    PlayWebGrabAnimation(kPhase1, nullptr);
    if (gpAPIPhysic != nullptr) {
        gpAPIPhysic->ColPrimFlagsRemove(kSelf, nullptr, enemy.muiKeyPrimitive, kColFlagAttack);
        gpAPIPhysic->SetContext(kSelf, nullptr, kContextWebGrab);
    }
    // Holds the enemy at its present place and orientation until the first kMsgFollowPosition
    // arrives, so it is not drawn towards an older target.
    CombatFollowPosData hold;
    GLAPIGameObj::GetPos(kSelf, nullptr, &hold.mvRight, &hold.mvUp, &hold.mvAt, &hold.mvPosition);
    HandleWantedFollowPos(hold);
}

void BaseEnemyCombatSync::UpdateWebGrab(float dt)
{
    if (IsPlaying(mahPhaseAnims[kPhase1]))
        mMove.UpdateLook(dt, kSelf, false, false);
}

void BaseEnemyCombatSync::ExitWebGrab(uint32_t next)
{
    BaseEnemy& enemy = Enemy();
    if (gpAPIPhysic != nullptr) {
        PSPhysicParams physics;
        gpAPIPhysic->GetPhysicParams(kSelf, nullptr, physics);
        physics.gravity = BUVector3(0.0f, mfWebGrabSavedGravity, 0.0f);
        gpAPIPhysic->SetPhysicParams(kSelf, nullptr, physics);
        gpAPIPhysic->ColPrimFlagsAdd(kSelf, nullptr, enemy.muiKeyPrimitive, kColFlagAttack);
        gpAPIPhysic->SetContext(kSelf, nullptr, kContextSync);
    }
    // Another sync state continues the move. Leaving for anything else means the hero has let go,
    // and the enemy is launched.
    if (next == STATE_EXTERNALLY_CONTROLLED || next == STATE_EXTERNALLY_CONTROLLED_WEB_GRAB)
        return;
    enemy.ThrowEvent(BaseEnemy::EVENT_LAUNCH, false);
    mbLaunchThrown = true;
}

// Plays one phase of a web grab. The first three are played in place while the follow module
// carries the enemy; phase 4 moves to a pose taken from the hero's bone or from the throw target.
void BaseEnemyCombatSync::PlayWebGrabAnimation(uint32_t phase, const CombatWebGrabPlayAndMoveData* record)
{
    // A throw launches the enemy at the end of phase 3, so it has no phase 4 to play.
    if (phase >= kPhaseCount || (phase == kPhase4 && IsNode(kBaseEnemyCombatSyncIsWebGrabThrow)))
        return;
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
    const ResourceHandle anim = mahPhaseAnims[phase];
    if (phase == kPhase2 || phase == kPhase3) {
        // Turned at once, since UpdateWebGrab turns the enemy only during phase 1.
        LookAtHero(true);
        PlayInPlace(anim, kFlagsWebGrab, kfWebGrabBlend, kfNormalRate);
        return;
    }
    if (phase != kPhase4) {
        PlayInPlace(anim, kFlagsWebGrab, kfWebGrabBlend, kfNormalRate);
        return;
    }
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetContext(kSelf, nullptr, kContextSync);
    // The message that names only a phase brings no record, so phase 4 then just resets the
    // physics context; kMsgWebGrabPlayAndMove supplies the pose.
    if (record == nullptr)
        return;
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    BXVector3 right, up, at, position;
    GLAPI3dObj::BoneGetWorldPos(hero, nullptr, record->muiBone, &right, &up, &at, &position);
    // With a throw target the bone only serves as the starting point for the direction;
    // orientation and position are then built anew.
    if (record->mhThrowTarget != kNoGameObjHandle) {
        BXVector3 target;
        GLAPIGameObj::GetPos(record->mhThrowTarget, nullptr, nullptr, nullptr, nullptr, &target);
        BXVector3 forward = Horizontal(target - position);
        const float length = std::sqrt(forward.SquaredLength());
        // A target straight above or below the bone gives no flat direction, so a fixed one is
        // used.
        forward = length < kfTinyLength ? BXVector3(0.0f, 0.0f, 1.0f) : forward * (1.0f / length);
        at = forward;
        up = BXVector3(0.0f, 1.0f, 0.0f);
        right = BXVector3(forward.z, 0.0f, -forward.x);
        // Places the enemy beside the hero, clear of his body: a forward of (0, 0, 1) gives a
        // right of (1, 0, 0), so it starts 1.5 units along x from him.
        position = PlayerData::smHeroPos.GetTranslation() + right * kfThrowSideOffset;
    }
    mvPlayAndMovePos = position;
    mPlayAndMoveOri.SetRow(0, right);
    mPlayAndMoveOri.SetRow(1, up);
    mPlayAndMoveOri.SetRow(2, at);
    CombatUtil::SetObjectToMasterBasePosition(Enemy().muiMasterBaseIndex);
    PlayAndMove(anim, kfWebGrabBlend);
}
