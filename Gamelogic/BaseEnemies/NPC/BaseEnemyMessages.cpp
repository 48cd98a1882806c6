// The enemy's message handler and the designer actions it accepts. An
// answer is written into the payload; every id not handled here goes to
// the base logic, which also routes actions to HandleAction.
#include <cfloat>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/Physic/PSDamper_Update_MsgData.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Gamelogic/BaseEnemies/Manager/SquadManager.h"
#include "Gamelogic/BaseEnemies/Manager/ThreeWayFightManager.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/BaseVantor/Helper/CombatHelperData.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Engine messages.
constexpr uint32_t kMsgTimer = 5;
constexpr uint32_t kMsgAnimEvent = 6;
constexpr uint32_t kMsgKillNearOrigin = 86;
constexpr uint32_t kMsgFallDeath = 103;

// Questions and orders, by id.
constexpr uint32_t kMsgFillCombatData = 0x04A13840;
// Both combat-data ids share one case in HandleMessage. The bool passed to FillRequestedCombatData
// is the only difference: true for kMsgFillCombatData, false for this id.
constexpr uint32_t kMsgFillCombatDataReset = 0x86CB2A1F;
constexpr uint32_t kMsgAskTrueA = 0x0C0CFA89;
constexpr uint32_t kMsgAskTrueB = 0xF9B32297;
constexpr uint32_t kMsgAskCocoonBone = 0x0D853DAB;
constexpr uint32_t kMsgRunDetection = 0x14F1B96A;
constexpr uint32_t kMsgAskStunBone = 0x1AB4E154;
constexpr uint32_t kMsgAssignTarget = 0x216482CB;
constexpr uint32_t kMsgBecomeAware = 0x268DF908;
constexpr uint32_t kMsgTreeFailed = 0x282312C0;
constexpr uint32_t kMsgAskAIBank = 0x2BF34848;
constexpr uint32_t kMsgActivateEnemyCopy = 0x2F6114F8;
constexpr uint32_t kMsgAskInterludeState = 0x31FBF2A2;
constexpr uint32_t kMsgNothing = 0x35E86DA6;
constexpr uint32_t kMsgAskSpawner = 0x36957E2A;
constexpr uint32_t kMsgSpawnerQuestion = 0x4DA1FED8;
constexpr uint32_t kMsgWebRushEngagementLeap = 0x3B57D421;
constexpr uint32_t kMsgStopDetection = 0x416BAE76;
constexpr uint32_t kMsgActivateInZone = 0x459B2735;
constexpr uint32_t kMsgEndEvent = BaseEnemyModule::kMsgEventEnd;
constexpr uint32_t kMsgPlayAdditiveHurt = 0x4B153E35;
constexpr uint32_t kMsgAskPathModule = 0x4D66BAEE;
constexpr uint32_t kMsgAskInterlude = 0x4D8425C4;
constexpr uint32_t kMsgAskHealth = BaseEnemy::kMsgAskHealth;
constexpr uint32_t kMsgSetMoveDestination = 0x54064C58;
constexpr uint32_t kMsgTargetGone = 0x54470386;
constexpr uint32_t kMsgAskPositionBoneA = 0x55CFE85E;
constexpr uint32_t kMsgAskPositionBoneB = 0x63C605CB;
constexpr uint32_t kMsgAskUntargetable = 0x56B1A800;
constexpr uint32_t kMsgCheckpointReached = 0x5D3D2690;
constexpr uint32_t kMsgAskOne = 0x63584B2F;
constexpr uint32_t kMsgEndForcedAnim = 0x6E0463DE;
constexpr uint32_t kMsgAskSoundType = 0x786EF041;
constexpr uint32_t kMsgDeactivate = 0x79F9E877;
constexpr uint32_t kMsgAskKeyPrimitive = 0x7DF0F766;
constexpr uint32_t kMsgPostReset = 0x802FB6B2;
constexpr uint32_t kMsgAskBone9 = 0x8DE9EF27;
constexpr uint32_t kMsgHeroShortWebRushAway = 0x97A41282;
constexpr uint32_t kMsgAskRanged = 0x97B9A702;
constexpr uint32_t kMsgAskInterludeAnims = 0x9DFCAE65;
constexpr uint32_t kMsgHarmedByOthers = 0xA7090937;
constexpr uint32_t kMsgAskBone7 = 0xAA96D1FA;
constexpr uint32_t kMsgPostRespawn = 0xAC9C2961;
constexpr uint32_t kMsgWebRushEngagementCocoon = 0xACE89369;
constexpr uint32_t kMsgAskArchetypeA = 0xB4507AB3;
constexpr uint32_t kMsgAskArchetypeB = 0xD58BC910;
constexpr uint32_t kMsgAskAttackingHero = 0xB5E75B2A;
constexpr uint32_t kMsgForcedAnimation = 0xB94191CB;
constexpr uint32_t kMsgAskBone11 = 0xB998B8DF;
constexpr uint32_t kMsgNoModelVariation = 0xC37FAE62;
constexpr uint32_t kMsgRemoveLater = 0xC38F0C99;
constexpr uint32_t kMsgClearEvent = 0xC3C22CBA;
constexpr uint32_t kMsgAskCocoon = 0xC8D8D33E;
constexpr uint32_t kMsgAskHangingRopeBone = 0xF580DC92;
constexpr uint32_t kMsgSpawnCocoon = 0xF67CDA17;
constexpr uint32_t kMsgAskCurrentEvent = 0xCDDF2F5E;
constexpr uint32_t kMsgHeroWebRushAway = 0xD01163FB;
constexpr uint32_t kMsgAskBone8 = 0xD971A8A9;
constexpr uint32_t kMsgAskStateFlags = 0xDA12E5AE;
constexpr uint32_t kMsgDropAllWeapons = 0xDF5BE681;
constexpr uint32_t kMsgAskAttackRange = 0xF7F9F26B;
constexpr uint32_t kMsgAskBone6 = 0xFE0E9674;

// Designer actions.
constexpr uint32_t kActionEndForcedAnim = 0xEFC7D003;
constexpr uint32_t kActionFlagAware = 0xA5B0D5C7;
constexpr uint32_t kActionActivate = 0xC39FACB3;
constexpr uint32_t kActionPatrolGraph = 0xEDB4BCCB;
constexpr uint32_t kActionAssignTarget = 0x8AF60A12;
constexpr uint32_t kActionDeactivate = 0x8B4EFCCD;
constexpr uint32_t kActionAlert = 0xA0EFEAFF;
constexpr uint32_t kActionCombatZone = 0x39A10323;
constexpr uint32_t kActionForcedAnimation = 0x11340444;
constexpr uint32_t kActionRedoVision = 0x2518671E;
constexpr uint32_t kActionNewVisions = 0x7E551E43;
constexpr uint32_t kActionForgetHero = 0x477F34F5;
constexpr uint32_t kMsgSquadForgetHero = 0xF5856B15;
constexpr uint32_t kMsgSquadCalmDown = 0x22B7FC97;
// Action fields.
constexpr uint32_t kActionFirst = 0x0C;
// HandleAction reads both fields up front for each action type, so what they mean depends on the
// type: a name, a mode, an animation cue or a plain on/off value.
constexpr uint32_t kActionSecond = 0x10;
// Patrol-graph action modes.
constexpr uint32_t kPatrolModePatrol = 0;
constexpr uint32_t kPatrolModeAlert = 1;
// Mode 0 takes effect only while the enemy is unaware, mode 2 only while it is aware, and mode 1
// in both cases. SetPatrolGraphByAction makes that choice.
constexpr uint32_t kPatrolModeWhenAware = 2;

// Flags of the enemy bank set by an assigned target.
constexpr uint32_t kFlagsAssigned = EnemyKnowledgeBank::kFlagsAware | EnemyKnowledgeBank::kFlagNonHeroTarget;
// Hit type of a web shot.
constexpr uint32_t kHitTypeWebShot = 9;

// Bone slots answered to questions.
constexpr uint32_t kBoneStun = 0;
constexpr uint32_t kBonePosition = 2;
constexpr uint32_t kBone6 = 6;
constexpr uint32_t kBone7 = 7;
constexpr uint32_t kBone8 = 8;
constexpr uint32_t kBone9 = 9;
constexpr uint32_t kBone11 = 11;

// The cocoon's bones a hanging rope starts from, by name in the flags
// block: one for a ceiling, one for a ledge.
constexpr uint32_t kFlagsCocoonCeilingBone = 0x3C;
constexpr uint32_t kFlagsCocoonLedgeBone = 0x40;

// Parameter-slot-3 lists fired by messages.
constexpr uint32_t kListCocoonEngagement = 0x6C;
constexpr uint32_t kListLeapEngagement = 0x70;
constexpr uint32_t kListStartAttacking = 0x9C;

// Objects the engine's message 86 removes near the world origin.
constexpr uint32_t kOriginObjects[] = {0xAFBB20CC, 0x69B49284, 0x9BD29B39, 0xF8D5421D, 0x5DDD2971};
constexpr float kfOriginRadiusSq = 25.0f;
// Contacts with objects of this group are never damped; the damping factor
// of every other contact is this word of the physics block.
constexpr uint32_t kGroupUndamped = 53;
constexpr uint32_t kPhysicsDamperFactor = 0x14;

// The collision damper asks how a contact is damped.
void AnswerDamper(PSDamper_Update_MsgData& msg, GameObjHandle self, const BaseArgs* physics)
{
    const bool involved = msg.ownerA == self || msg.ownerB == self;
    // If ownerA is this enemy, the other side is ownerB. In the remaining cases it is ownerA, even
    // when neither owner is this enemy; the involved flag then keeps the group test from applying.
    const GameObjHandle other = msg.ownerA == self ? msg.ownerB : msg.ownerA;
    // A contact without a second object is left as it came in: neither result nor factor is
    // written, so the sender's own values stand.
    if (other == kNoGameObjHandle)
        return;
    if (involved && GLAPIGameObj::GetGroupId(other, nullptr) == kGroupUndamped) {
        msg.result = 0;
        return;
    }
    // Result 1 goes together with a factor, while result 0 above leaves the factor untouched.
    // Without a physics block, or when the field can't be read, the factor is 0.
    msg.result = 1;
    msg.factor = physics != nullptr ? physics->ReadField<float>(kPhysicsDamperFactor, 0.0f) : 0.0f;
}

// When an enemy is removed, children of this group are let go and live on;
// every other child goes with it.
constexpr uint32_t kGroupReleasedChild = 40;

// Walks the sibling chain once and decides for each child whether it is detached or killed. It has
// to run before the enemy itself is killed, or the children to be released would still be attached
// at that moment.
void RemoveChildren(GameObjHandle self)
{
    GameObjHandle child = GLAPIGameObj::GetChild(self, nullptr);
    while (child != kNoGameObjHandle) {
        // The next sibling is fetched before the child is touched, because leaving the parent or
        // being killed takes the child out of the chain being walked.
        const GameObjHandle next = GLAPIGameObj::GetSibling(child, nullptr);
        if (GLAPIGameObj::GetGroupId(child, nullptr) == kGroupReleasedChild)
            GLAPIGameObj::LeaveParent(child, nullptr);
        else
            GLAPIGameObj::Kill(child, nullptr);
        child = next;
    }
}

// An enemy that fell out of the world is held this far above where it last
// stood.
constexpr float kfFallDeathLift = 3.0f;

// The combat countdown starts in [0, 1]; the factor is drawn in [0.75, 2.0].
constexpr float kfFactorBase = 0.75f;
constexpr float kfFactorRange = 1.25f;

// Answers to which attack an enemy holding a token runs.
constexpr uint8_t kAttackRangeMelee = 0;
constexpr uint8_t kAttackRangeRange = 1;
constexpr uint8_t kAttackRangeOther = 2;

// What a dead or inactive enemy leaves in its checkpoint record.
constexpr uint32_t kDealtWith = 0xFFFFFFFFu;

// The answer to kMsgAskInterludeState, written straight into the sender's memory. Order and widths
// are the contract: three bytes, one byte of padding, then the 32-bit health at offset 4, 8 bytes
// in total.
struct InterludeState_MsgData {
    uint8_t mbTriggerInterlude;
    uint8_t mbForcefieldActive;
    uint8_t mbMustDisarm;
    uint32_t muiHealth;
};

// Writes sizeof(T) bytes to the payload, so callers name T explicitly and it must match what the
// asker reserved. Answer<uint8_t> changes one byte and leaves its neighbours alone;
// Answer<uint32_t> on a one-byte payload would write past its end. A question without a payload is
// dropped.
template <class T>
void Answer(void* data, T value)
{
    if (data != nullptr)
        *static_cast<T*>(data) = value;
}

// The counterpart of Answer for incoming payloads. The fallback decides what a message without a
// payload means, so each caller picks one that suits its case, such as EVENT_NONE for an event id.
template <class T>
T Read(const void* data, T fallback)
{
    return data != nullptr ? *static_cast<const T*>(data) : fallback;
}

// Turns one integer draw of the shared generator into a float by multiplying it with the draw
// scale. Each call makes a new draw, so two calls in one case give two separate values.
float Rand01()
{
    return static_cast<float>(MathUtil::smRandGen.Rand()) * RandGen::DrawScale();
}

} // namespace

// The id alone fixes the payload's type; no size comes with it, so a case and its senders must
// agree on the layout. Most cases return 1 for handled. Exceptions are the hit case, which returns
// 2 or 0, the interlude animation question, which can return 0, and whatever the base logic
// returns.
uint32_t BaseEnemy::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgInitAnimHandle:
    case kMsgInitSFXHandle:
        // Both init messages are passed on to each reaction module, but only the animation one
        // also sets up the enemy's own handle, and it does so before the modules get the message.
        if (id == kMsgInitAnimHandle)
            InitAnimHandle();
        for (uint32_t reaction = 0; reaction < kReactionModuleCount; ++reaction)
            ReactionModule(static_cast<Reaction_e>(reaction)).HandleMessage(id, data);
        return 1;
    case kMsgTimer: {
        auto* timer = static_cast<GOTimer::Message*>(data);
        // Only the running stun timer is handled here. The extra test against kNoTimer matters
        // when no stun is running: a message carrying the empty handle would otherwise compare
        // equal and refill the health.
        if (timer == nullptr || timer->handle != muiStunTimer || muiStunTimer == kNoTimer)
            return BaseLogic::HandleMessage(id, data);
        // The stun has run out without being used: its effect and the prompt are taken down and
        // health goes back to full. The reply field is set as well as the return value.
        DisplayStunFX(false);
        mbPromptEnabled = 0;
        DisplaySignatureMovePrompt(false, false);
        ResetHealthToFull();
        timer->reply = 1;
        return 1;
    }
    case kMsgAnimEvent:
        // The enemy gets the first look at an animation event. What HandleAnimEvent turns down,
        // and an event without data, goes on to the base logic.
        if (data != nullptr && HandleAnimEvent(static_cast<AnimEvent_MsgData*>(data)))
            return 1;
        return BaseLogic::HandleMessage(id, data);
    case kMsgKillNearOrigin:
        // A missing payload reads as 1, which the handler takes as registering, so the enemy is
        // then never removed by this message.
        HandleKillNearOrigin(Read<uint8_t>(data, 1));
        return 1;
    case kMsgFallDeath:
        HandleFallDeath();
        return 1;
    case kMsgFillCombatData:
    case kMsgFillCombatDataReset:
        if (data != nullptr)
            FillRequestedCombatData(*static_cast<CombatHelperData*>(data), id == kMsgFillCombatData);
        return 1;
    case kMsgAskTrueA:
    case kMsgAskTrueB:
        Answer<uint8_t>(data, 1);
        return 1;
    case kMsgAskCocoonBone:
        // This bone goes out as a single byte, while the stun bone below goes out as 32 bits. The
        // width belongs to the question, so these cases can't be merged into one.
        Answer<uint8_t>(data, mauiBones[kBoneSlotCocoon]);
        return 1;
    case kMsgRunDetection:
        SetNextModule(&mDetection, kLayerDetection);
        return 1;
    case kMsgAskStunBone:
        Answer<uint32_t>(data, mauiBones[kBoneStun]);
        return 1;
    case kMsgAssignTarget:
        // The flags mark the enemy as aware and its target as something other than the hero. They
        // are set even when the payload is missing and the target becomes kNoGameObjHandle.
        // kMsgTargetGone takes the non-hero mark away again.
        mEnemyBank.muiStateFlags |= kFlagsAssigned;
        AssignTarget(Read<GameObjHandle>(data, kNoGameObjHandle));
        return 1;
    case kMsgBecomeAware:
        mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagsAware;
        return 1;
    case kMsgTooFarFromGround:
        // Ignored for an inactive enemy and during the combat sync, spawn and fall events. In any
        // other event, being too far from the ground kills the enemy.
        if (GLAPIGameObj::IsActive(kSelf, nullptr) && muiCurrentEvent != EVENT_COMBAT_SYNC &&
            muiCurrentEvent != EVENT_SPAWN && muiCurrentEvent != EVENT_FALL)
            TriggerTooFarFromGroundDeath();
        return 1;
    case kMsgTreeFailed:
        // Another tree's failure (the combat tree's) goes on to its module.
        if (data != &mMainTree)
            return BaseLogic::HandleMessage(id, data);
        // The main tree failed, so the behavior layer is emptied: a running module is dropped if
        // there is one, otherwise the layer's state is cleared. One message does only one of the
        // two.
        if (GetCurrentModule(kLayerBehavior) != nullptr)
            SetNextModule(nullptr, kLayerBehavior);
        else
            SetNextState(kNoState, kLayerBehavior);
        return 1;
    case kMsgAskAIBank:
        // Hands out a pointer to the enemy's own member, not a copy. It is valid only as long as
        // the enemy exists, and the asker must not free it. The pathfinding question works the
        // same way.
        Answer<AIBaseKnowledgeBank*>(data, &mAIBank);
        return 1;
    case kMsgSquadAlarm:
        // Set before the event is thrown, so that a reaction starting inside ThrowEvent already
        // finds the right value.
        mReaction.mbNotFromScream = false;
        ThrowEvent(EVENT_REACTION, false);
        return 1;
    case kMsgActivateEnemyCopy:
        if (data != nullptr)
            ActivateEnemyCopy(static_cast<ActivateEnemyCopyInfo*>(data));
        return 1;
    case kMsgAskInterludeState:
        if (data != nullptr) {
            auto* state = static_cast<InterludeState_MsgData*>(data);
            // All four values describe the same moment, and the disarm check is given the same
            // current health that is reported in the struct.
            state->mbTriggerInterlude = CheckShouldTriggerInterlude() ? 1 : 0;
            state->muiHealth = mHealth.muiCurrent;
            state->mbForcefieldActive = IsForceFieldActive() ? 1 : 0;
            state->mbMustDisarm = CheckMustDisarm(mHealth.muiCurrent) ? 1 : 0;
        }
        return 1;
    case kMsgNothing:
        return 1;
    case kMsgAskSpawner:
        // Without a spawner the answer is 0. With one, the asker's payload is passed along
        // unchanged, so the spawner writes its answer directly into it; the message is therefore
        // sent and not posted.
        if (mhSpawner == kNoGameObjHandle)
            Answer<uint8_t>(data, 0);
        else if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(mhSpawner, nullptr, kMsgSpawnerQuestion, data);
        return 1;
    case kMsgWebRushEngagementLeap:
        ManagerMessaging::FireActionList(mParams.Get(EnemyParamsHelper::SLOT_ACTIONS), kListLeapEngagement);
        return 1;
    case kMsgStopDetection:
        // Vision is switched off before the detection layer loses its state. kMsgRunDetection is
        // the opposite and puts the detection module back on that layer.
        mDetection.SetCurrentVisionState(kVisionOff);
        SetNextState(kNoState, kLayerDetection);
        return 1;
    case kMsgActivateInZone:
        if (data != nullptr) {
            auto* spawn = static_cast<ActivateInZoneInfo*>(data);
            // The zone is optional. It is set before activation so that the enemy is already bound
            // to it when ActivateEnemyCopy runs.
            if (spawn->mpCombatZone != nullptr)
                SetCombatZone(*spawn->mpCombatZone);
            ActivateEnemyCopy(&spawn->mCopy);
        }
        return 1;
    case kMsgEndEvent:
        CatchEventEnd(static_cast<BaseEnemyEvent_e>(Read<uint8_t>(data, EVENT_NONE)));
        return 1;
    case kMsgPlayAdditiveHurt:
        if (data != nullptr)
            PlayAdditiveHurt(data);
        return 1;
    case kMsgAskPathModule:
        Answer<PathfindingModule*>(data, &mPathfinding);
        return 1;
    case kMsgAskInterlude:
        Answer<uint8_t>(data, CheckShouldTriggerInterlude() ? 1 : 0);
        return 1;
    case kMsgStartCombatCountdown:
        // FLT_MAX means that no countdown has been started. A second start message therefore
        // leaves a running countdown alone, though it still draws a new factor below.
        if (mfCombatCountdown == FLT_MAX)
            mfCombatCountdown = Rand01();
        // A draw of 0.5 gives 0.75 + 0.5 * 1.25 = 1.375. The factor is kept in the enemy and also
        // applied at once to the current attack, if there is one, as its animation speed.
        mfCombatRandomFactor = kfFactorBase + Rand01() * kfFactorRange;
        if (AttackModule* attack = mCombat.GetCurrentAttack())
            attack->mfAnimSpeedScale = mfCombatRandomFactor;
        return 1;
    case kMsgRemoveInvalid:
        // The order matters: the enemy is unregistered while it still exists, then its children
        // are released or killed, and only then does it go itself. Nothing may use the enemy's
        // object after the last call.
        UnregisterFromAll();
        PostUnregisterFromAll();
        RemoveChildren(mhSelf);
        GLAPIGameObj::Kill(kSelf, nullptr);
        return 1;
    case kMsgResetAttackFactor:
        // Undoes the speed set by kMsgStartCombatCountdown on the current attack. This comes
        // before the brain is reset, while the attack that was given the factor can still be
        // looked up. mfCombatRandomFactor itself keeps its value.
        if (AttackModule* attack = mCombat.GetCurrentAttack())
            attack->mfAnimSpeedScale = 1.0f;
        mCombat.ResetCombatBrain();
        return 1;
    case kMsgAskHealth:
        Answer<uint32_t>(data, mHealth.muiCurrent);
        return 1;
    case kMsgSetMoveDestination:
        if (data != nullptr) {
            // The payload is three packed floats in x, y, z order. Without one, the earlier
            // destination stays.
            const float* xyz = static_cast<const float*>(data);
            mvEventDestination = BXVector3(xyz[0], xyz[1], xyz[2]);
        }
        return 1;
    case kMsgTargetGone: {
        const GameObjHandle gone = Read<GameObjHandle>(data, kNoGameObjHandle);
        // Only the loss of an object the sensor holds as threat or default target counts; news
        // about others is ignored. The enemy then turns back to the hero, and the non-hero mark is
        // removed first so that flags and target agree. A missing payload reads as
        // kNoGameObjHandle and so matches a sensor slot that is empty.
        if (mpTargetSensor != nullptr &&
            (gone == mpTargetSensor->GetThreatTarget() || gone == mpTargetSensor->GetDefaultTarget())) {
            mEnemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagNonHeroTarget;
            AssignTarget(PlayerData::smPlayerInfo.mhHero);
        }
        return 1;
    }
    case kMsgAskPositionBoneA:
    case kMsgAskPositionBoneB:
        Answer<uint8_t>(data, mauiBones[kBonePosition]);
        return 1;
    case kMsgAskUntargetable:
        // The flag is turned into 1 or 0 before it is answered. Writing the masked bit itself into
        // one byte would lose any flag above bit 7. The other flag questions do the same.
        Answer<uint8_t>(data, (mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagUntargetableAnswer) != 0 ? 1 : 0);
        return 1;
    case kMsgResetCombatBrain:
        mCombat.ResetCombatBrain();
        return 1;
    case kMsgCheckpointReached:
        RecordCheckpoint();
        return 1;
    case kMsgStartAttackingHero:
        // Two lists are fired at the start of an attack: the one in the enemy's own arguments,
        // then the one in its parameter slot. The stop message fires only a list from the
        // arguments.
        ManagerMessaging::FireActionList(GetArgs(), kArgStartAttackActions);
        ManagerMessaging::FireActionList(mParams.Get(EnemyParamsHelper::SLOT_ACTIONS), kListStartAttacking);
        return 1;
    case kMsgAskOne:
        Answer<uint32_t>(data, 1);
        return 1;
    case kMsgPostDeactivate:
        PostDeactivate();
        return 1;
    case kMsgEndStun:
        ClearStun();
        return 1;
    case kMsgEndForcedAnim:
        // The check keeps a late end message from touching whatever event has replaced the forced
        // animation.
        if (muiCurrentEvent == EVENT_FORCE_ANIM)
            CatchEventEnd(EVENT_FORCE_ANIM);
        return 1;
    case kMsgAskSoundType:
        Answer<uint32_t>(data, muiSoundType);
        return 1;
    case kMsgDeactivate:
        Deactivate();
        return 1;
    case kMsgAskKeyPrimitive:
        Answer<uint32_t>(data, muiKeyPrimitive);
        return 1;
    case kMsgPostReset:
        PostReset();
        return 1;
    case kMsgRestartPatrol:
        mPatrol.mbGraphChanged = true;
        return 1;
    case kMsgThrowEvent:
        ThrowEvent(static_cast<BaseEnemyEvent_e>(Read<uint8_t>(data, EVENT_NONE)), false);
        return 1;
    case kMsgAskBone9:
        Answer<uint32_t>(data, mauiBones[kBone9]);
        return 1;
    case kMsgHeroShortWebRushAway:
        // A short rush concerns the enemy only while the hero is its actual target. The full web
        // rush below goes by the non-hero flag instead.
        if (mAIBank.mhTarget == PlayerData::smPlayerInfo.mhHero)
            mWakeUp.HandleHeroShortWebRushAway();
        return 1;
    case kMsgAskRanged:
        Answer<uint8_t>(data, (mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagRanged) != 0 ? 1 : 0);
        return 1;
    case kMsgFlagAwareOfHero:
        FlagAwareOfHero();
        return 1;
    case kMsgAskInterludeAnims:
        // Once the step has moved past the last interlude, the answer is 0 and the payload stays
        // unwritten, so an asker has to check the return value before using the pointer.
        if (muiInterludeStep >= mInterludes.GetCount())
            return 0;
        Answer<const void*>(data, GetInterludeAnims());
        return 1;
    case kMsgStopAttackingHero:
        ManagerMessaging::FireActionList(GetArgs(), kArgStopAttackActions);
        return 1;
    case kMsgAddAttackModule:
        if (data != nullptr)
            AddAttackModule(*static_cast<AttackBehaviorSetupInfo*>(data));
        return 1;
    case BehaviorTreeModule::kMsgBehaviorEvent:
    case BehaviorTreeModule::kMsgUpdateBehavior:
        // Both tree messages carry the same data; the bool tells the handler which one it is, true
        // for the behavior event. What it doesn't take goes to the base logic.
        if (data != nullptr && HandleUpdateBehavior(*static_cast<const UpdateBehaviorMsgData*>(data),
                                                    id == BehaviorTreeModule::kMsgBehaviorEvent))
            return 1;
        return BaseLogic::HandleMessage(id, data);
    case kMsgHarmedByOthers:
        mbHarmedByOthers = Read<uint8_t>(data, 0);
        return 1;
    case kMsgPostActivate:
        PostActivate();
        return 1;
    case kMsgAskBone7:
        Answer<uint32_t>(data, mauiBones[kBone7]);
        return 1;
    case kMsgPostRespawn:
        ApplyAutoDeactivationAfterRespawn();
        return 1;
    case kMsgWebRushEngagementCocoon:
        ManagerMessaging::FireActionList(mParams.Get(EnemyParamsHelper::SLOT_ACTIONS), kListCocoonEngagement);
        return 1;
    case kMsgAskArchetypeA:
    case kMsgAskArchetypeB:
        Answer<uint32_t>(data, GetArchetype());
        return 1;
    case kMsgAskAttackingHero:
        Answer<uint8_t>(data, (mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAttackingHero) != 0 ? 1 : 0);
        return 1;
    case kMsgResetSearch:
        mAlert.ResetSearchData();
        return 1;
    case kMsgSideActivated:
        TellSideOnHero();
        return 1;
    case kMsgForcedAnimation:
        // This comparison relies on the order of the event enum: events up to and including
        // EVENT_SCAN may be interrupted by a forced animation, later ones may not. A new event's
        // place in the enum decides which side it falls on.
        if (data != nullptr && muiCurrentEvent <= EVENT_SCAN) {
            const auto* words = static_cast<const uint32_t*>(data);
            // The payload is a 32-bit animation resource followed by one byte at offset 4. Only
            // that byte is read for the flag, since the sender need not supply more than five
            // bytes.
            StartForcedAnimation(words[0], static_cast<const uint8_t*>(data)[sizeof(uint32_t)] != 0);
        }
        return 1;
    case kMsgAskBone11:
        Answer<uint8_t>(data, mauiBones[kBone11]);
        return 1;
    case kMsgNoModelVariation:
        mbNoModelVariation = 1;
        return 1;
    case kMsgRemoveLater:
        // Posted rather than sent: the removal then arrives as its own message and the enemy isn't
        // killed in the middle of the caller's work.
        if (gpAPILogic != nullptr)
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgRemoveInvalid, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        return 1;
    case kMsgClearEvent:
        // Resets only the id. Unlike kMsgEndEvent this doesn't go through CatchEventEnd, so no end
        // handling runs for the event that was current.
        muiCurrentEvent = EVENT_NONE;
        return 1;
    case kMsgAskCocoon:
        Answer<GameObjHandle>(data, mhCocoon);
        return 1;
    case kMsgAskHangingRopeBone:
        AnswerHangingRopeBone(data);
        return 1;
    case kMsgSpawnCocoon:
        SpawnCocoon();
        return 1;
    case VantorCombat::kMsgWebEnemyToEnv:
        WebEnemyToEnv();
        return 1;
    case WebshotTargetModule::kMsgGetAimPoint:
        // Web shots aim at the enemy's position bone.
        if (data != nullptr)
            static_cast<PositionHelper*>(data)->Init(mhSelf, mauiBones[kBonePosition], nullptr,
                                                     Enums::POSITIONOFFSET_BONE, nullptr);
        return 1;
    case PSDamper_Update_MsgData::kMsgId:
        if (data != nullptr)
            AnswerDamper(*static_cast<PSDamper_Update_MsgData*>(data), mhSelf,
                         mParams.Get(EnemyParamsHelper::SLOT_PHYSICS));
        return 1;
    case HitData::kMsgHit: {
        if (data == nullptr)
            return 1;
        auto* hit = static_cast<HitData*>(data);
        // Web shots have their own path and always report 1. Other hits report 2 if HandleHit
        // accepts them and 0 if it doesn't, so the sender can tell the outcomes apart.
        if (hit->code == kHitTypeWebShot) {
            HandleWebShotHit(hit);
            return 1;
        }
        return HandleHit(hit) ? 2 : 0;
    }
    case kMsgAskCurrentEvent:
        Answer<uint8_t>(data, muiCurrentEvent);
        return 1;
    case kMsgHeroWebRushAway:
        // With another target the rush only makes the enemy lose its awareness of the hero. The
        // wake-up logic runs only when the hero is the one being fought.
        if ((mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagNonHeroTarget) != 0)
            mEnemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagAwareOfHero;
        else
            mWakeUp.HandleHeroWebRushAway();
        return 1;
    case kMsgAskBone8:
        Answer<uint32_t>(data, mauiBones[kBone8]);
        return 1;
    case kMsgAskStateFlags:
        Answer<uint32_t>(data, RetrieveCharacterStateFlag());
        return 1;
    case kMsgDropAllWeapons:
        DropAllWeapons();
        return 1;
    case kMsgAskAttackRange:
        Answer<uint8_t>(data, AttackRangeAnswer());
        return 1;
    case kMsgAskBone6:
        Answer<uint32_t>(data, mauiBones[kBone6]);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// Removes the enemy if it stands close to the world origin and its name is listed. Both conditions
// are needed: an unlisted enemy may stand there, and a listed one may live elsewhere.
void BaseEnemy::HandleKillNearOrigin(uint8_t registering)
{
    if (registering != 0)
        return;
    BXVector3 position;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &position);
    // The product of a vector with itself is its squared length, so no square root is needed: 25
    // stands for a radius of 5. At (3, 0, 3) the value is 18 and the name is checked; at (3, 0, 4)
    // it is exactly 25 and the enemy stays.
    if (position * position >= kfOriginRadiusSq || gpAPIGameObj == nullptr)
        return;
    const uint32_t name = gpAPIGameObj->GetGameObjCRC(kSelf, nullptr);
    for (uint32_t listed : kOriginObjects) {
        if (listed == name) {
            GLAPIGameObj::Kill(kSelf, nullptr);
            return;
        }
    }
}

// Reads the flag from the request and writes the bone index back into the same struct. If the
// cocoon, the flags block or the engine interface is absent, the request's bone is left as the
// sender set it.
void BaseEnemy::AnswerHangingRopeBone(void* data) const
{
    auto* rope = static_cast<VantorCombat::SpawnHangingWebRopeData*>(data);
    const BaseArgs* flags = mParams.Get(EnemyParamsHelper::SLOT_FLAGS);
    if (rope == nullptr || mhCocoon == kNoGameObjHandle || flags == nullptr || gpAPI3dObj == nullptr)
        return;
    // Only the low byte of the flag counts. A value of 1 picks the ledge bone, while 0x100 has a
    // zero low byte and picks the ceiling bone.
    const bool ledge = static_cast<uint8_t>(rope->muiFlag) != 0;
    const uint32_t name = flags->ReadField<uint32_t>(ledge ? kFlagsCocoonLedgeBone : kFlagsCocoonCeilingBone, kNoName);
    // The index is looked up on the cocoon's model, not the enemy's, so it is only meaningful
    // together with the cocoon's handle.
    rope->muiBone = gpAPI3dObj->FindBoneIndexFromCRC(mhCocoon, nullptr, name);
}

void BaseEnemy::HandleFallDeath()
{
    // The cocoon settings of the death are put in place first, because the death event may start
    // inside this function and should find them.
    mDeath.mfCocoonTimerDelay = EnemyDeath::kfDefaultCocoonTimerDelay;
    mDeath.mbCocoonPhysics = 0;
    mDeath.muiCocoonColMode = 0;
    if (muiCurrentEvent != EVENT_DEATH) {
        // When a direct call isn't possible, the same event is posted to the enemy itself and
        // comes back through kMsgThrowEvent. That case reads one byte, so the payload is a single
        // byte as well. An enemy already in its death event doesn't start it twice.
        if (CanCallDirectly()) {
            ThrowEvent(EVENT_DEATH, false);
        } else if (gpAPILogic != nullptr) {
            const uint8_t event = EVENT_DEATH;
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgThrowEvent, &event, sizeof(event), ENGINE_STATE_CURRENT_PHASE);
        }
    }
    if (gpAPIPhysic == nullptr)
        return;
    const BUVector3 still(0.0f, 0.0f, 0.0f);
    PSPhysicParams params;
    // The current parameters are read first so that only gravity changes and the rest is written
    // back as it was. Clearing gravity alone would not do: the speed already gained would keep the
    // body falling, so the velocity is zeroed too.
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    params.gravity = still;
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, still);
    // The base is the position in the AI bank, not the place the enemy has fallen to. A stored
    // height of 10 puts it at 13, with the stored axes as its orientation. This step is skipped
    // too if the physics interface is absent.
    const BXVector3 lifted = mAIBank.mvPosition + BXVector3(0.0f, kfFallDeathLift, 0.0f);
    GLAPIGameObj::SetPos(kSelf, nullptr, &mAIBank.mvAxisY, &mAIBank.mvAxisZ, &lifted);
}

// Stores one 32-bit word per enemy, keyed by the object's name, so an enemy without a name can't
// be recorded.
void BaseEnemy::RecordCheckpoint()
{
    const uint32_t name = gpAPIGameObj != nullptr ? gpAPIGameObj->GetGameObjCRC(kSelf, nullptr) : kNoName;
    if (name == kNoName || gpAPILogic == nullptr)
        return;
    PersistanceManager::GetMemory_MsgData record{name, sizeof(uint32_t), nullptr};
    // Sent, not posted, because the manager's answer is needed on the next line: it fills mpData
    // with the place to write to. If that stays null, nothing is recorded.
    gpAPILogic->SendMessage(PersistanceManager::smhMyHandle, nullptr, PersistanceManager::kMsgGetMemory, &record);
    if (record.mpData == nullptr)
        return;
    // An enemy counts as gone if it is in its death event or merely inactive. Otherwise 0 is
    // written, which also overwrites an earlier mark.
    const bool gone = muiCurrentEvent == EVENT_DEATH || !GLAPIGameObj::IsActive(kSelf, nullptr);
    *static_cast<uint32_t*>(record.mpData) = gone ? kDealtWith : 0u;
}

void BaseEnemy::ApplyAutoDeactivationAfterRespawn()
{
    ApplyAutoDeactivation();
    // Auto-deactivation comes first, then the sensor's threat is put back on the hero if it points
    // elsewhere. The bone index is taken from the player data, so the target is complete and not
    // just a handle.
    if (mpTargetSensor != nullptr && mpTargetSensor->GetThreatTarget() != PlayerData::smPlayerInfo.mhHero) {
        TargetInfo hero;
        hero.mhObject = PlayerData::smPlayerInfo.mhHero;
        hero.muiCentralBone = PlayerData::smPlayerInfo.mauiBoneIndices[MultiTargetManager::kHeroAimBone];
        mpTargetSensor->SetThreatInfo(hero);
    }
}

void BaseEnemy::TellSideOnHero()
{
    // Missing arguments and an unset field both end up as kNoSide. Only the two known sides go on;
    // for any other value no request is made.
    const uint32_t side = GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(kArgSide, kNoSide) : kNoSide;
    if ((side != kSideFirst && side != kSideSecond) || gpAPILogic == nullptr)
        return;
    // The second value is 1 for the first side and 0 for the second. It is derived from the side,
    // not from the enemy's present target.
    const ThreeWayFightManager::Fighter_MsgData onHero{mEnemyBank.mhOwner, side == kSideFirst ? 1u : 0u};
    gpAPILogic->PostMessage(ThreeWayFightManager::smhThreeWayFight, nullptr, ThreeWayFightManager::kMsgTargetRequest,
                            &onHero, sizeof(onHero), ENGINE_STATE_CURRENT_PHASE);
}

void BaseEnemy::StartForcedAnimation(uint32_t resource, bool flag)
{
    // The three fields are the input of the forced animation, so they must be filled in before
    // CatchEvent, which starts the event. Callers check the current event themselves; there is no
    // such check here.
    mForceAnim.muiAnimKind = EnemyForceAnim::kNoKind;
    mForceAnim.mhAnim = resource;
    mForceAnim.mbLoop = flag;
    CatchEvent(EVENT_FORCE_ANIM);
}

uint8_t BaseEnemy::AttackRangeAnswer() const
{
    const AttackModule* attack = mCombat.GetCurrentAttack();
    // Without a token the answer is "other" even if an attack is selected. Holding a token without
    // a current attack gives the same answer, as does an attack that is neither melee nor range.
    if ((mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagHasToken) == 0 || attack == nullptr)
        return kAttackRangeOther;
    if (attack->GetKind() == Enums::ENEMYCOMBATMODULE_MELEE_ATTACK)
        return kAttackRangeMelee;
    if (attack->GetKind() == Enums::ENEMYCOMBATMODULE_RANGE_ATTACK)
        return kAttackRangeRange;
    return kAttackRangeOther;
}

// Runs a designer action on this enemy. A return of 0 tells the caller the action wasn't taken
// here, which includes a missing action and unknown types; spawn entrance and exit return whatever
// the spawn module decides.
uint32_t BaseEnemy::HandleAction(const ActionContext* context)
{
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action == nullptr)
        return 0;
    // An enemy whose parameters are invalid or incomplete accepts the action without doing
    // anything. This check comes before all the cases, so they can rely on the required
    // parameters.
    if (GetNextState(kLayerBehavior) == STATE_INVALID_PARAMS || !mParams.HasAllRequiredParams())
        return 1;
    const uint32_t first = action->ReadField<uint32_t>(kActionFirst, kNoName);
    const uint32_t second = action->ReadField<uint32_t>(kActionSecond, 0);
    switch (action->muiTypeId) {
    case kActionEndForcedAnim:
        if (muiCurrentEvent == EVENT_FORCE_ANIM)
            CatchEventEnd(EVENT_FORCE_ANIM);
        return 1;
    case kActionFlagAware:
        FlagAwareOfHero();
        return 1;
    case kActionActivate:
        if (!GLAPIGameObj::IsActive(kSelf, nullptr))
            Activate();
        return 1;
    case kActionPatrolGraph:
        SetPatrolGraphByAction(first, second);
        return 1;
    case kActionAssignTarget:
        AssignTarget(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, first));
        return 1;
    case kActionDeactivate:
        // Deactivation goes through the enemy's own message, so it takes the same route as a
        // request from outside. It is sent, and so done before the action returns. Already
        // inactive enemies are left alone, just as activation skips active ones.
        if (GLAPIGameObj::IsActive(kSelf, nullptr) && gpAPILogic != nullptr)
            gpAPILogic->SendMessage(kSelf, nullptr, kMsgDeactivate, nullptr);
        return 1;
    case kActionAlert:
        mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagAwareAlert;
        return 1;
    case kActionCombatZone: {
        const BaseArgs* zone = nullptr;
        ResourceHandle resource = kNoResourceHandle;
        // The zone pointer is used only when the lookup by name succeeds; an unknown name leaves
        // the current combat zone in place.
        if (EnemyParamsHelper::FindNamed(first, zone, resource))
            SetCombatZone(*zone);
        return 0;
    }
    case kActionForcedAnimation:
        // The same event limit as for kMsgForcedAnimation applies. Note the order of the fields:
        // the second one names the animation cue and the first is the flag. The message instead
        // carries a resource that has already been found.
        if (muiCurrentEvent <= EVENT_SCAN && gpAPIResource != nullptr)
            StartForcedAnimation(gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, second), first != 0);
        return 1;
    case kActionRedoVision:
        mDetection.RedoVisionInitialization();
        return 1;
    case kActionNewVisions:
        // The running visions are ended before their objects are reset, so none is still working
        // on an object while it is being cleared.
        mDetection.KillAllVisions();
        mDetection.ResetVisionObjects();
        return 1;
    case kActionForgetHero:
        ForgetHero(first != 0);
        return 1;
    case EnemySpawn::kActionExit:
    case EnemySpawn::kActionEntrance:
        return mSpawn.HandleAction(context);
    default:
        return 0;
    }
}

void BaseEnemy::SetPatrolGraphByAction(uint32_t graphName, uint32_t mode)
{
    // Awareness is sampled once, so a single call can't match both the unaware and the aware mode.
    // For example, mode 2 on an unaware enemy matches no branch and changes nothing; it isn't kept
    // for later.
    const bool aware = (mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAwarePostpone) != 0;
    const GameObjHandle graph = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_GRAPH, graphName);
    if (mode == kPatrolModePatrol && !aware) {
        mPatrol.SetPatrolGraph(graph);
    } else if (mode == kPatrolModeAlert) {
        mAlert.SetAlertGraph(graph);
    } else if (mode == kPatrolModeWhenAware && aware) {
        mPatrol.SetPatrolGraph(graph);
        // The node keeps the graph's name, while the patrol module gets the handle found from it.
        // Both are updated together so that they refer to the same graph.
        mPatrolGraphNode.mPayload = graphName;
    }
}

// Makes the enemy and its squads lose the hero. With calmDown they also get a second message, and
// the enemy drops its alert flag; without it that flag survives.
void BaseEnemy::ForgetHero(bool calmDown)
{
    const BaseArgs* args = GetArgs();
    // The squad array is read directly out of the argument block, so the block must be long enough
    // to contain it. If it isn't, the function ends here and even the enemy's own flags stay as
    // they are.
    if (args == nullptr || !args->Covers(kArgSquads, sizeof(GLArgArray<uint32_t>)))
        return;
    const auto& squads =
        *reinterpret_cast<const GLArgArray<uint32_t>*>(reinterpret_cast<const uint8_t*>(args) + kArgSquads);
    // The squad flag also guards against repeats. If two members of one squad get this action, the
    // first clears the flag and broadcasts; the second finds it cleared and sends nothing, but
    // still clears its own awareness below.
    if (SquadManager::TestFlagOr(squads, *args, SquadManager::SQUADFLAG_AWARE)) {
        SquadManager::SetFlagMultipleSquad(squads, *args, SquadManager::SQUADFLAG_AWARE, false);
        SquadManager::BroadcastMessageMultipleSquad(kMsgSquadForgetHero, squads, *args, kNoGameObjHandle, nullptr);
    }
    mEnemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagAwareOfHero;
    if (!calmDown)
        return;
    // This broadcast doesn't depend on the squad flag, so the squads are told to calm down even if
    // they had already forgotten the hero.
    SquadManager::BroadcastMessageMultipleSquad(kMsgSquadCalmDown, squads, *args, kNoGameObjHandle, nullptr);
    mEnemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagAwareAlert;
}
