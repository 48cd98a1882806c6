/*
 * Sets the boss up, receives its messages and actions, and gets the fight going. The constructor
 * registers the state callbacks and clears the handle arrays, and Init resolves cues, bones and
 * level objects by name. The start action or message then leads to StartFight, which binds the
 * Saurian and starts the movement and phase layers, so Init has to run first. Finished cues come
 * back through HandleMessage, which sorts them by handle into shooting, web rush and phase-4
 * attacks. Tuning values are read from the argument record by difficulty, with bounds checks and
 * fallbacks.
 */
#include "Gamelogic/BossesEnemy/Dorrik/ExoDorrik/ExoDorrik.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/Objects/SimpleProjectile.h"
#include "Gamelogic/BaseNPC/Misc/BossUtil.h"
#include "Gamelogic/BaseVantor/Object/WebRushScripted.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/BossesEnemy/Saurian/Saurian.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

// InitBody plays the body's cue on Saurian::kObjectLayer, while level data uses the constant in
// ExoDorrikData; the build stops here if the two ever drift apart.
static_assert(ExoDorrik::kObjectLayer == Saurian::kObjectLayer, "the boss plays the Saurian on its main layer");

namespace {

// Looked up on the Saurian's skeleton in StartFight. The boss's own move bone has a different name
// and comes from skauiBoneNames.
constexpr uint32_t kSaurianTransitionBone = 0xC56136F1;
constexpr uint32_t kFinisherListenerName = 0xD67EA982;
constexpr uint32_t kCopyPlain = 0;

// Physics: the suit is carried by its animation, not by gravity.
constexpr float kNoGravity = 0.0f;

// The mash helper of the web-rush phase.
constexpr float kMashMaximum = 10.0f;
constexpr float kMashSlowRate = 2.0f;
constexpr float kMashFastRate = 6.0f;
constexpr float kMashSlowSpeed = 0.0f;
constexpr float kMashMediumSpeed = 0.2f;
constexpr float kMashFastSpeed = 1.0f;

// 45 degrees in radians. It stays in force until a phase record supplies a turn rate of its own.
constexpr float kInitialTurnRate = skfPi / 4.0f;
constexpr float kInitialPauseAnim = 1.0f;
constexpr float kArenaCentreZ = 3000.0f;

// Reads element min(level, count - 1) of a {u16 offset, u16 count} array of
// 4-byte values; the fallback when the array is empty or lies outside the
// record.
template <class T>
T ReadLevelValue(const BaseArgs& record, size_t field, uint32_t level, T fallback)
{
    // This proves only that the array header fits in the record. The elements lie elsewhere and
    // are checked separately below.
    if (!record.Covers(field, sizeof(GLArgBlockArray<T>)))
        return fallback;
    const auto& array = GLArgBlockArray<T>::At(record, field);
    // Must come before the clamp: with a count of 0, count - 1u would wrap to the largest unsigned
    // value and let any level through.
    if (array.muiCount == 0)
        return fallback;
    // Levels past the end use the last value. With 3 values, level 1 reads index 1 and level 5
    // reads index 2; a single value serves every difficulty.
    const uint32_t index = std::min<uint32_t>(level, array.muiCount - 1u);
    // The offset counts from the array header itself, not from the start of the record. An offset
    // of 8 and index 2 give the header's address plus 16 for 4-byte values.
    const uint8_t* at = reinterpret_cast<const uint8_t*>(&array) + array.muiOffset + size_t{index} * sizeof(T);
    if (!record.Contains(at, sizeof(T)))
        return fallback;
    T value;
    // Copying the bytes avoids reading through a cast pointer, so the data needs no particular
    // alignment.
    std::memcpy(&value, at, sizeof(T));
    return value;
}

} // namespace

BaseObject* GLInstanciateExoDorrik(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ExoDorrik>(args, first, second);
}

// The animation helpers start without an object because none is known yet. They are rebuilt later:
// the boss's in InitBones, the body's in InitBody and the Saurian's in StartFight.
ExoDorrik::ExoDorrik(const BaseArgs* args)
    : BaseLogic(STATE_COUNT, args, LAYER_COUNT), mSaurianAnims(AnimTreeHelper::kOwnTree, kNoGameObjHandle),
      mBodyAnims(AnimTreeHelper::kOwnTree, kNoGameObjHandle), mHeroAnims(AnimTreeHelper::kOwnTree, kNoGameObjHandle),
      mBossAnims(AnimTreeHelper::kOwnTree, kNoGameObjHandle), mArenaCentre(0.0f, 0.0f, kArenaCentreZ)
{
    mPhase.mfTurnRate = kInitialTurnRate;
    mPhase.mfPauseAnim = kInitialPauseAnim;
    SetUpStates();
    // The handle is resolved once here, and the engine calls in Init and later use it to address
    // the boss.
    mhSelf = gpAPIGameObj->GetGameObj(kSelf, nullptr);
    if (gpAPILogic != nullptr)
        gpAPILogic->SetLogicMultithreadable(kSelf, nullptr, false);
    // These arrays have no initialisers in the class. The destructor tests each projectile handle,
    // so without this fill a boss destroyed before Init would pass garbage to Kill.
    std::fill(std::begin(mahProjectiles), std::end(mahProjectiles), kNoGameObjHandle);
    std::fill(std::begin(mahZones), std::end(mahZones), kNoGameObjHandle);
    std::fill(std::begin(mauiAnims), std::end(mauiAnims), kNoResourceHandle);
    std::fill(std::begin(mauiBones), std::end(mauiBones), GLAPI3dObj::kNoBone);
    muiSaurianReferenceBone = GLAPI3dObj::kNoBone;
    // The arm layer runs from construction on, before any fight; StartFight sets only the movement
    // and phase layers.
    SetNextState(STATE_REMOVE_ARMS, LAYER_ARMS);
}

ExoDorrik::~ExoDorrik()
{
    // The web-rush helper lets go of the hero while the boss and its members still exist.
    mWebRush.LeaveHero();
    // Only the projectiles are killed, since they are copies made by InitGameObjects. The
    // templates, zones and cameras were merely looked up in the level.
    for (GameObjHandle projectile : mahProjectiles) {
        if (projectile != kNoGameObjHandle)
            gpAPIGameObj->Kill(projectile, nullptr);
    }
}

// Binds each state number to its update, enter and exit callbacks. Numbers 2 and 6 have no entry
// here, so they must not be passed to SetNextState without adding one.
void ExoDorrik::SetUpStates()
{
    SetStateFn(STATE_MOVE, static_cast<StepFn>(&ExoDorrik::UpdateMove),
               static_cast<TransitionFn>(&ExoDorrik::EnterMove), nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_SHOOTING, static_cast<StepFn>(&ExoDorrik::UpdateShooting),
               static_cast<TransitionFn>(&ExoDorrik::EnterShooting), nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_REMOVE_ARMS, static_cast<StepFn>(&ExoDorrik::UpdateRemoveArms), nullptr, nullptr, nullptr, nullptr,
               nullptr, kNoState);
    SetStateFn(STATE_SAURIAN_MOVE, static_cast<StepFn>(&ExoDorrik::UpdateSaurianMove), nullptr, nullptr, nullptr,
               nullptr, nullptr, kNoState);
    // Phases 1 and 3 share their update and exit and differ in the enter callback. Shared code can
    // tell them apart through InPhase3.
    SetStateFn(STATE_PHASE1, static_cast<StepFn>(&ExoDorrik::UpdatePhase),
               static_cast<TransitionFn>(&ExoDorrik::EnterPhase1), static_cast<TransitionFn>(&ExoDorrik::ExitPhase),
               nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_PHASE3, static_cast<StepFn>(&ExoDorrik::UpdatePhase),
               static_cast<TransitionFn>(&ExoDorrik::EnterPhase3), static_cast<TransitionFn>(&ExoDorrik::ExitPhase),
               nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_PHASE4, static_cast<StepFn>(&ExoDorrik::UpdatePhase4),
               static_cast<TransitionFn>(&ExoDorrik::EnterPhase4), static_cast<TransitionFn>(&ExoDorrik::ExitPhase4),
               nullptr, nullptr, nullptr, kNoState);
    // Both struggles run the same three callbacks, so the current state number is what records
    // which phase came before.
    for (uint32_t state : {STATE_WEBRUSH_AFTER_PHASE1, STATE_WEBRUSH_AFTER_PHASE3})
        SetStateFn(state, static_cast<StepFn>(&ExoDorrik::UpdateWebRush),
                   static_cast<TransitionFn>(&ExoDorrik::EnterWebRush),
                   static_cast<TransitionFn>(&ExoDorrik::ExitWebRush), nullptr, nullptr, nullptr, kNoState);
    for (uint32_t state : {STATE_WEBRUSH_END_AFTER_PHASE1, STATE_WEBRUSH_END_AFTER_PHASE3})
        SetStateFn(state, static_cast<StepFn>(&ExoDorrik::UpdateWebRushEnd),
                   static_cast<TransitionFn>(&ExoDorrik::EnterWebRushEnd), nullptr, nullptr, nullptr, nullptr,
                   kNoState);
}

void ExoDorrik::Init()
{
    // The bone indices have to be resolved before StartFight, because InitBody attaches the body
    // to the torso bone.
    InitAnims();
    InitBones();
    InitGameObjects();
    if (gpAPIPhysic != nullptr) {
        PSPhysicParams physics{};
        // The current parameters are read first so that writing them back changes gravity and
        // nothing else.
        gpAPIPhysic->GetPhysicParams(mhSelf, nullptr, physics);
        physics.gravity = BXVector3(kNoGravity, kNoGravity, kNoGravity);
        gpAPIPhysic->SetPhysicParams(mhSelf, nullptr, physics);
    }
    mMash.mfProgress = 0.0f;
    mMash.mfMinimum = 0.0f;
    mMash.mfMaximum = kMashMaximum;
    mMash.mfSlowRate = kMashSlowRate;
    mMash.mfFastRate = kMashFastRate;
    mMash.mfSlowSpeed = kMashSlowSpeed;
    mMash.mfMediumSpeed = kMashMediumSpeed;
    mMash.mfFastSpeed = kMashFastSpeed;
    mMash.muiInput = kAttackInput;
    mMash.mbAnyInput = false;
    WebRushScripted::SetListener(mhSelf, 0);
    // The helper receives this object's address as well as its handle, so it depends on the boss
    // staying alive; the destructor makes it leave the hero first.
    mWebRush.Init(mhSelf, this);
    mfTorsoYaw = 0.0f;
    mfWantedTorsoYaw = 0.0f;
    // The current and the wanted angles are both zeroed, so no arm starts with a difference to
    // work off.
    std::fill(std::begin(mafArmSwing), std::end(mafArmSwing), 0.0f);
    std::fill(std::begin(mafWantedArmSwing), std::end(mafWantedArmSwing), 0.0f);
    std::fill(std::begin(mafArmLift), std::end(mafArmLift), 0.0f);
    std::fill(std::begin(mafWantedArmLift), std::end(mafWantedArmLift), 0.0f);
}

void ExoDorrik::InitAnims()
{
    // The order of skauiAnimNames is the meaning of each slot, as Anims_e indexes both arrays.
    // Some names occur twice, for example 0x6A22244F at entries 19 and 37, so a cue handle need
    // not point to a single entry.
    for (uint32_t i = 0; i < kAnimCount; ++i)
        mauiAnims[i] = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, skauiAnimNames[i]);
}

void ExoDorrik::InitBones()
{
    for (uint32_t i = 0; i < BONE_COUNT; ++i)
        mauiBones[i] = gpAPI3dObj->FindBoneIndexFromCRC(mhSelf, nullptr, skauiBoneNames[i]);
    // The whole helper is replaced here, so the move bone must be set after this line or it would
    // be lost.
    mBossAnims = AnimTreeHelper(AnimTreeHelper::kOwnTree, mhSelf);
    mBossAnims.muiMoveBone = mauiBones[BONE_BASE_TRANSITION];
}

void ExoDorrik::InitGameObjects()
{
    mhBossCamera = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_BASE, Saurian::kTransitionCamera);
    mhHeroCameraObject = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_BASE, kHeroCameraObjectName);
    mhGhost = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_BASE, kGhostName);
    mhFinisherListener = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_BASE, kFinisherListenerName);
    for (size_t i = 0; i < std::size(kZoneNames); ++i)
        mahZones[i] = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ZONE, kZoneNames[i]);
    mhBodyTemplate = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, kBodyName);
    mhProjectileTemplate = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, kProjectileName);
    mhUnusedTemplate = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, kUnusedTemplateName);
    muiNextProjectile = 0;
    // Without a template every slot stays kNoGameObjHandle, which is why the code that walks the
    // pool tests each handle.
    if (mhProjectileTemplate == kNoGameObjHandle)
        return;
    // Makes the pool of 40 copies up front. Each is told to be reusable, as shots draw on this
    // fixed set through muiNextProjectile.
    for (GameObjHandle& projectile : mahProjectiles) {
        projectile = gpAPIGameObj->Copy(mhProjectileTemplate, nullptr, nullptr, kCopyPlain);
        if (projectile != kNoGameObjHandle && gpAPILogic != nullptr)
            gpAPILogic->SendMessage(projectile, nullptr, SimpleProjectile::kMsgMakeReusable, nullptr);
    }
}

void ExoDorrik::PostInit()
{
    muiNextProjectile = 0;
    // Works on the copies made by InitGameObjects, so it has an effect only once Init has filled
    // the pool.
    for (GameObjHandle projectile : mahProjectiles) {
        if (projectile != kNoGameObjHandle)
            gpAPIGameObj->SetEnableRenderPosOverride(projectile, nullptr, true);
    }
}

// Sorts messages by id. The boss's own commands return 1 even when their data is null and nothing
// was done, while an animation end returns 0 unless the shooting code answers it.
uint32_t ExoDorrik::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgAnimEnd: {
        if (data == nullptr)
            return 0;
        auto& end = *static_cast<AnimCueEnd_MsgData*>(data);
        const ResourceHandle ended = BossUtil::EndedCue(end);
        if (ended == kNoResourceHandle)
            return 0;
        // Shooting cues are taken first because their handler gets the whole message, not just the
        // handle, and its result goes back to the sender.
        if (ended == mauiAnims[ANIM_SHOOT_LOOP] || ended == mauiAnims[ANIM_SHOOT_PAUSE])
            return HandleShootingAnimEnd(end);
        // A cue claimed by the web rush stops here, so it can't also mark a phase-4 attack as
        // finished.
        if (HandleWebRushAnimEnd(ended))
            return 0;
        for (uint32_t n = 0; n < kPhase4AttackCount; ++n) {
            // Only the boss's cue counts among the four of an attack. Its entry is 55 + n * 4 + 2,
            // so attack 0 gives 57 and attack 6 gives 81.
            if (ended == mauiAnims[ANIM_ATTACK_FIRST + n * kAttackEntryStride + kAttackBossEntry])
                mbAttackReady = true;
        }
        return 0;
    }
    case kMsgStartFight:
        if (data != nullptr)
            StartFight(*static_cast<const GameObjHandle*>(data));
        return 1;
    case kMsgSetNotify:
        if (data != nullptr)
            mhNotify = *static_cast<const GameObjHandle*>(data);
        return 1;
    // The sender passes a 32-bit slot, and the boss answers by writing 1 into it.
    case kMsgPhotoSubject:
        if (data != nullptr)
            *static_cast<uint32_t*>(data) = 1;
        return 1;
    // This and the next two cases carry no data. They are the receiving end of PostToSelf and do
    // the bone work put off until later in the frame.
    case kMsgPostTorsoTracking:
        UpdatePostTorsoTracking();
        return 1;
    case kMsgPostArmsTracking:
        UpdatePostArmsTracking();
        return 1;
    case kMsgPostRemoveArms:
        UpdatePostRemoveArms();
        return 1;
    case VantorWebRush::kMsgCustomMoveIn:
    case VantorWebRush::kMsgCustomMoveOut:
        return HandleWebRushMessage(id, data);
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// Handles the start action and leaves a missing context, a missing action or any other type to the
// base class.
uint32_t ExoDorrik::HandleAction(const ActionContext* context)
{
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action == nullptr || action->muiTypeId != kActionStart)
        return BaseLogic::HandleAction(context);
    // The Saurian's name is the first field after the action's header.
    GameObjHandle saurian =
        gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, action->ReadField<uint32_t>(BaseArgs::kHeaderSize, 0));
    const BUVector3 origin(0.0f, 0.0f, 0.0f);
    // Only the position is given; the null axes leave the orientation out of the call. The boss is
    // moved before it is activated, so it becomes active at its new place.
    gpAPIGameObj->SetPos(mhSelf, nullptr, nullptr, nullptr, &origin);
    gpAPIGameObj->Activate(mhSelf, nullptr, GLAPIGameObj::kActivateOn);
    // The data is the address of a local variable, so the message has to be handled before this
    // call returns. A posted message would outlive it.
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhSelf, nullptr, kMsgStartFight, &saurian);
    return 1;
}

// Binds the opponent and starts the fight. It uses the body template and bone indices found by
// Init, and the states are set last, once the targets and animation helpers are ready.
void ExoDorrik::StartFight(GameObjHandle saurian)
{
    mbStance = false;
    mbWantedStance = false;
    InitBody();
    mhSaurian = saurian;
    mSaurianAnims = AnimTreeHelper(AnimTreeHelper::kOwnTree, saurian);
    // Set after the helper is replaced, as the assignment above would overwrite it.
    mSaurianAnims.muiMoveBone = gpAPI3dObj->FindBoneIndexFromCRC(saurian, nullptr, kSaurianTransitionBone);
    // The Saurian's own bone of the boss's reference name: the two models
    // need not number their bones alike.
    muiSaurianReferenceBone = gpAPI3dObj->FindBoneIndexFromCRC(saurian, nullptr, skauiBoneNames[BONE_REFERENCE]);
    const BXVector3 zero(0.0f, 0.0f, 0.0f);
    // The target is tied to the hero object with a zero offset rather than to a fixed point.
    // Movement and look targets both start out this way.
    mMoveTarget = PositionHelper(PlayerData::smPlayerInfo.mhHero, &zero, Enums::POSITIONOFFSET_OBJECT, nullptr);
    mLookTarget = mMoveTarget;
    // The two states sit on different layers, so they run side by side and neither replaces the
    // other.
    SetNextState(STATE_MOVE, LAYER_MOVE);
    SetNextState(STATE_PHASE1, LAYER_PHASE);
}

void ExoDorrik::InitBody()
{
    // The body is the level object itself, not a copy as with the projectiles, so the boss must
    // not kill it as its own.
    mhBody = mhBodyTemplate;
    mBodyAnims = AnimTreeHelper(AnimTreeHelper::kOwnTree, mhBody);
    // The helper above is still reset, but with no body there is nothing to attach, place or
    // animate.
    if (mhBody == kNoGameObjHandle)
        return;
    // Uses the engine's index for the torso bone, so InitBones must already have run.
    gpAPI3dObj->AddChild(mhSelf, nullptr, mhBody, nullptr, mauiBones[BONE_TORSO]);
    const BUVector3 up(0.0f, 1.0f, 0.0f);
    const BUVector3 at(0.0f, 0.0f, 1.0f);
    const BUVector3 pos(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->SetPos(mhBody, nullptr, &up, &at, &pos);
    gpAPIGameObj->Activate(mhBody, nullptr, GLAPIGameObj::kActivateOn);
    mBodyAnims.Play(Saurian::kObjectLayer, gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, kBodyAnimName),
                    AnimCueParams::kLoop, kNoTransition, 0.0f, 0.0f, 1.0f, 1.0f,
                    AnimCueParams::kDefaultTransitionFlags);
}

bool ExoDorrik::IsArmPresent(uint32_t arm) const
{
    // Valid arms are 0 to 3; the index isn't clamped.
    BU_ASSERT(arm < kArmCount, "arm index past the four arms");
    return mabArmPresent[arm];
}

GameObjHandle ExoDorrik::GetProjectile(uint32_t index) const
{
    BU_ASSERT(index < kProjectileCount, "projectile index past the copies");
    return mahProjectiles[index];
}

float ExoDorrik::GetArmSwing(uint32_t pair) const
{
    BU_ASSERT(pair < kArmPairCount, "arm pair index past the two pairs");
    return mafArmSwing[pair];
}

float ExoDorrik::GetArmLift(uint32_t pair) const
{
    BU_ASSERT(pair < kArmPairCount, "arm pair index past the two pairs");
    return mafArmLift[pair];
}

ResourceHandle ExoDorrik::GetAnim(uint32_t entry) const
{
    BU_ASSERT(entry < kAnimCount, "animation entry past the table");
    return mauiAnims[entry];
}

// Reads the phase layer instead of a flag, so it is false in phase 4 and before the fight,
// whatever the movement layer is doing.
bool ExoDorrik::InPhase3() const
{
    return GetCurrentState(LAYER_PHASE) == STATE_PHASE3;
}

// Sends the action list stored at a byte offset in the argument record. A record too short to hold
// the list's header sends nothing, so older or smaller records are accepted.
void ExoDorrik::FireActions(size_t field) const
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr || !args->Covers(field, sizeof(GLArgBlockArray<GLActionArgs>)))
        return;
    // The boss's handle goes into the context, making it the object the actions are sent for.
    ActionContext context(mhSelf, 0);
    TriggerUtil::SendActions(*args, GLArgBlockArray<GLActionArgs>::At(*args, field), &context, TriggerDebugInfo{});
}

// Loads one phase's tuning for the current difficulty. Each value falls back to what mPhase
// already holds, so a field missing from phase 3 keeps the value phase 1 left there, and one
// missing from both keeps its constructor value.
void ExoDorrik::ReadPhaseValues(const PhaseOffsets& offsets)
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    // Without the logic API the first entry of every array is used.
    const uint32_t level = gpAPILogic != nullptr ? gpAPILogic->GetMultiValueState(GameManager::kDifficultyState) : 0;
    PhaseValues& v = mPhase;
    // The member's type selects how the 4 bytes are read: the mash rate and rounds are unsigned
    // integers, the others floats.
    v.mfTurnRate = ReadLevelValue(*args, offsets.turnRate, level, v.mfTurnRate);
    v.mfPauseAnim = ReadLevelValue(*args, offsets.pauseAnim, level, v.mfPauseAnim);
    v.mfSpeedMin = ReadLevelValue(*args, offsets.speedMin, level, v.mfSpeedMin);
    v.mfSpeedMax = ReadLevelValue(*args, offsets.speedMax, level, v.mfSpeedMax);
    v.muiMashRate = ReadLevelValue(*args, offsets.mashRate, level, v.muiMashRate);
    v.mfSlowMashTime = ReadLevelValue(*args, offsets.slowMashTime, level, v.mfSlowMashTime);
    v.muiRounds = ReadLevelValue(*args, offsets.rounds, level, v.muiRounds);
    v.mfShootMin = ReadLevelValue(*args, offsets.shootMin, level, v.mfShootMin);
    v.mfShootMax = ReadLevelValue(*args, offsets.shootMax, level, v.mfShootMax);
}

void ExoDorrik::PostToSelf(uint32_t id) const
{
    // Posted rather than sent, so the handler runs when the named engine phase is flushed and not
    // inside the caller.
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(mhSelf, nullptr, id, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_1);
}

BXVector3 ExoDorrik::PosOf(GameObjHandle object) const
{
    // Starts at the origin, which is the result if GetPos writes nothing.
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
    return BXVector3(pos);
}

// Packs the object's world axes into rows in the order named by the row constants, which code
// using the matrix relies on.
BXMatrix3 ExoDorrik::AxesOf(GameObjHandle object) const
{
    BUVector3 right, up, at;
    gpAPIGameObj->GetPos(object, nullptr, &right, &up, &at, nullptr);
    BXMatrix3 axes;
    axes.SetRow(BXMatrix3::kRightRow, BXVector3(right));
    axes.SetRow(BXMatrix3::kUpRow, BXVector3(up));
    axes.SetRow(BXMatrix3::kAtRow, BXVector3(at));
    return axes;
}

// Takes a Bones_e value, not an engine index, and maps it through mauiBones. It reads the boss's
// skeleton only; the Saurian's bones are numbered separately.
void ExoDorrik::BoneFrame(uint32_t bone, BXMatrix3& axes, BXVector3& pos) const
{
    BUVector3 right, up, at, position;
    gpAPI3dObj->BoneGetWorldPos(mhSelf, nullptr, mauiBones[bone], &right, &up, &at, &position);
    axes.SetRow(BXMatrix3::kRightRow, BXVector3(right));
    axes.SetRow(BXMatrix3::kUpRow, BXVector3(up));
    axes.SetRow(BXMatrix3::kAtRow, BXVector3(at));
    pos = BXVector3(position);
}
