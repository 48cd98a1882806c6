/*
 * Runs a repeating wind-up, cone attack and recovery, moved on by animation ends rather than by
 * timers. InitData follows the leaf's block ids to the cues, the cone's limits and the hit record;
 * without a hit record Activate starts nothing. HandleAnimEnd drives the two states: the end of
 * the wind-up asks for the attack state, which then lasts through both the attack and the recovery
 * animation. During that state UpdateAttack compares the target's position with the cone and
 * switches an endless damage over time on and off, with mbDotRunning as its record, so leaving the
 * state has to end it.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/FrontalConeAttack.h"

#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitDamageData.h"
#include "Gamelogic/BaseGameplay/Manager/DoTManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/Math/GLArgMultiValue.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// How the cone's animations take over the combat cue.
constexpr uint32_t kConePlayFlags = AnimCueParams::kNotifyEnd;
constexpr uint8_t kConeTransition = 2;
constexpr float kfConeBlend = 0.25f;
constexpr uint32_t kConeTransitionFlags = 3;
// How the enemy turns towards its target (radians, radians per second).
constexpr float kfConeLookZoneLow = 2.5307274f;
constexpr float kfConeLookZoneHigh = 6.2831855f;
// 4π, two full turns a second; InitData passes it for both speed limits.
constexpr float kfConeLookSpeed = 12.566371f;
constexpr float kfConeDegToRad = 0.017453292f;
constexpr float kfConeTwoPi = 6.2831855f;
// CreatePool divides Rand() by this, so a result of 32767 maps to one full turn.
constexpr float kfConeRandMax = 32767.0f;
constexpr float kfConeMinLength = 1e-6f;
// Beyond this the up axis is too close to world Z to build a heading on.
constexpr float kfConeUpNearZ = 0.9f;
// A pool-object list entry is one name hash.
constexpr size_t kConePoolEntrySize = sizeof(uint32_t);

const BXVector3 kConeUp(0.0f, 1.0f, 0.0f);

// An absent field, kNoName or a missing resource API all give kNoResourceHandle, which
// HandleAnimEnd refuses to match.
ResourceHandle ConeCue(const BaseArgs& block, uint32_t field)
{
    const uint32_t name = block.ReadField<uint32_t>(field, FrontalConeAttack::kNoName);
    if (name == FrontalConeAttack::kNoName || gpAPIResource == nullptr)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name);
}

BXVector3 ConeUnitOr(BXVector3 v, const BXVector3& fallback)
{
    // Compares squares to avoid a root: anything shorter than 1e-6 takes the fallback, as dividing
    // by such a length would give a meaningless direction.
    if (v.SquaredLength() < kfConeMinLength * kfConeMinLength)
        return fallback;
    v.Normalize();
    return v;
}

// Sent at once on the main thread, posted from elsewhere.
void ConeToDoTManager(uint32_t id, const void* data, uint32_t size)
{
    // Without the logic API the message is dropped, yet RegisterDot and EndDot still update
    // mbDotRunning.
    if (gpAPILogic == nullptr)
        return;
    if (gpAPILogic->IsRunningOnMainThread())
        gpAPILogic->SendMessage(DoTManager::smhMyHandle, nullptr, id, const_cast<void*>(data));
    else
        gpAPILogic->PostMessage(DoTManager::smhMyHandle, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
}

} // namespace

FrontalConeAttack::FrontalConeAttack(Enums::EnemyCombatModule_e kind) : AttackModule(kStateCount, kind, kLayerCount)
{
    SetStateFn(kStateAnticipation, static_cast<StepFn>(&FrontalConeAttack::UpdateAnticipation),
               static_cast<TransitionFn>(&FrontalConeAttack::EnterAnticipation),
               static_cast<TransitionFn>(&FrontalConeAttack::ExitAnticipation), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // Recovery has no state of its own; it plays out inside this one.
    SetStateFn(kStateAttack, static_cast<StepFn>(&FrontalConeAttack::UpdateAttack),
               static_cast<TransitionFn>(&FrontalConeAttack::EnterAttack),
               static_cast<TransitionFn>(&FrontalConeAttack::ExitAttack), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

FrontalConeAttack::~FrontalConeAttack() = default;

AnimTreeHelper& FrontalConeAttack::CombatAnims() const
{
    return Enemy().mCombat.GetAnimHelper();
}

uint32_t FrontalConeAttack::HandleMessage(uint32_t id, void* data)
{
    return AttackModule::HandleMessage(id, data);
}

uint32_t FrontalConeAttack::HandleMessageWhenActive(uint32_t id, void* data)
{
    return AttackModule::HandleMessageWhenActive(id, data);
}

// The blocks are read as a chain, and a missing link ends the set-up there. Without the animation
// block the cone is not read either, so mpHitRecord is not set and Activate has nothing to start
// from.
void FrontalConeAttack::InitData(const BaseArgs* args)
{
    if (args == nullptr)
        return;
    const BaseArgs* anims = LevelUtil::FindBlock(args->ReadField<uint32_t>(kArgAnimsId, kNoName));
    if (anims == nullptr)
        return;
    mhAnticipationAnim = ConeCue(*anims, kAnimsAnticipation);
    mhConeAttackAnim = ConeCue(*anims, kAnimsAttack);
    mhConeRecoveryAnim = ConeCue(*anims, kAnimsRecovery);
    const BaseArgs* cone = LevelUtil::FindBlock(args->ReadField<uint32_t>(kArgParamsId, kNoName));
    if (cone == nullptr)
        return;
    mpCone = cone;
    const float range = cone->ReadField<float>(kConeRange, 0.0f);
    // Kept squared so that the range test needs no root: a range of 5 is stored as 25.
    mfSquaredRange = range * range;
    // The half angle is stored in degrees. 60 gives a cosine of 0.5, and a wider cone gives a
    // smaller one, so a target is inside when its own cosine is greater.
    mfConeCosine = std::cos(cone->ReadField<float>(kConeHalfAngle, 0.0f) * kfConeDegToRad);
    const BaseArgs* hit = LevelUtil::FindBlock(cone->ReadField<uint32_t>(kConeHitId, kNoName));
    if (hit != nullptr) {
        mpHitRecord = hit;
        mfTickInterval = cone->ReadField<float>(kConeTickInterval, 0.0f);
    }
    mLook.SetLookUpdate(MoveHelper::LOOKUPDATE_AXIS);
    mLook.SetLookAxis(kConeUp);
    mLook.SetLookZone(kfConeLookZoneLow, kfConeLookZoneHigh);
    mLook.SetLookMaxSpeed(kfConeLookSpeed, kfConeLookSpeed);
}

// --- Running ---------------------------------------------------------------------------------

void FrontalConeAttack::Activate(LogicModuleEnabled_MsgData&)
{
    // No state is requested without a hit record, so no wind-up plays and no actions fire.
    if (mpHitRecord == nullptr)
        return;
    mbDotRunning = false;
    mbHeroTargeted = false;
    SetNextState(kStateAnticipation, 0);
}

void FrontalConeAttack::Deactivate(LogicModuleDisabled_MsgData&)
{
    Enemy().mCombatBank.mbCanUseSpecial = 0;
}

// A list field is two 16-bit halves, the offset and then the count, so the count of the list at
// 0x20 is read at 0x22. A block too short to hold the field counts as having no list.
bool FrontalConeAttack::HasConeList(uint32_t field) const
{
    if (mpCone == nullptr || !mpCone->Covers(field, sizeof(uint32_t)))
        return false;
    return mpCone->ReadField<uint16_t>(field + sizeof(uint16_t), 0) != 0;
}

void FrontalConeAttack::FireConeList(uint32_t field) const
{
    if (HasConeList(field))
        ManagerMessaging::FireActionList(mpCone, field);
}

void FrontalConeAttack::EnterAnticipation(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    // mbHeroTargeted needs both the hero as target and a non-empty action list. With an empty list
    // the tingle does not start and ExitAnticipation fires no end actions.
    if (HasConeList(kConeAnticipationActions) && enemy.mAIBank.mhTarget == PlayerData::smPlayerInfo.mhHero) {
        FireConeList(kConeAnticipationActions);
        mbHeroTargeted = true;
    }
    float speed = 1.0f;
    if (mpCone != nullptr && mpCone->Covers(kConeAnticipationAnimSpeed, sizeof(GLArgMultiValue<float, 1>))) {
        const auto* values = reinterpret_cast<const GLArgMultiValue<float, 1>*>(
            reinterpret_cast<const uint8_t*>(mpCone) + kConeAnticipationAnimSpeed);
        // The speed is resolved anew for each wind-up; a block without the field plays at 1.0.
        speed = DDT::GetVar(*values, *mpCone, 1.0f);
    }
    CombatAnims().Play(EnemyCombatModule::kCombatCue, mhAnticipationAnim, kConePlayFlags, kConeTransition, kfConeBlend,
                       0.0f, speed, 1.0f, kConeTransitionFlags);
    // Thinking stays off until the attack animation ends or the attack state is left, whichever
    // comes first.
    StopThinking();
    if (mbHeroTargeted)
        StartTingle();
    // The time since the last cone counts from the start of the wind-up, not from the first
    // damage.
    enemy.mCombatBank.mfTimeSinceFrontCone = 0.0f;
}

// Turning towards the target happens in this state only. UpdateAttack does not steer, so the
// target can step out of the cone once the attack has begun.
void FrontalConeAttack::UpdateAnticipation(float dt)
{
    BaseEnemy& enemy = Enemy();
    mLook.SetLookPos(enemy.mAIBank.mvTargetPosition, kConeUp);
    mLook.UpdateLook(dt, enemy.mhSelf, false, false);
}

void FrontalConeAttack::ExitAnticipation(uint32_t)
{
    // Tests the flag set on entry, not the current target, so the end actions pair with the start
    // actions even if the target changed in between.
    if (mbHeroTargeted) {
        FireConeList(kConeAnticipationEndActions);
        StopTingle();
    }
    mbHeroTargeted = false;
}

void FrontalConeAttack::EnterAttack(uint32_t)
{
    FireConeList(kConeAttackStartActions);
}

// Acts on changes only. In range for steps 2 and 3 of 4, the target causes one add at step 2 and
// one remove at step 4, with nothing sent in between.
void FrontalConeAttack::UpdateAttack(float)
{
    const bool inRange = IsTargetInRange();
    if (inRange && !mbDotRunning)
        RegisterDot();
    else if (!inRange && mbDotRunning)
        EndDot();
}

void FrontalConeAttack::ExitAttack(uint32_t)
{
    StartThinking();
    // The damage was registered without an end time, so an attack left while the target is still
    // in the cone must remove it here.
    if (mbDotRunning)
        EndDot();
    FireConeList(kConeAttackEndActions);
    CreatePool();
}

bool FrontalConeAttack::HandleAnimEnd(AnimCueEnd_MsgData* end)
{
    // An animation that could not be resolved also holds kNoResourceHandle, so an end message
    // without a cue would otherwise match it.
    if (end == nullptr || end->muiCue == kNoResourceHandle)
        return false;
    const ResourceHandle ended = end->muiCue;
    if (ended == mhAnticipationAnim) {
        // The attack is chained by naming it as the next cue; EnterAttack itself plays nothing.
        end->muiNextCue = mhConeAttackAnim;
        end->mfSpeed = 1.0f;
        SetNextState(kStateAttack, 0);
        return true;
    }
    // No state change here: the range test and the damage go on through the recovery, while
    // thinking already resumes.
    if (ended == mhConeAttackAnim) {
        StartThinking();
        end->muiNextCue = mhConeRecoveryAnim;
        end->mfSpeed = 1.0f;
        return true;
    }
    if (ended == mhConeRecoveryAnim) {
        // Leaving the attack state runs ExitAttack, and EnterAnticipation plays the next wind-up,
        // so no next cue is named.
        SetNextState(kStateAnticipation, 0);
        return true;
    }
    return false;
}

// --- The cone --------------------------------------------------------------------------------

bool FrontalConeAttack::IsTargetInRange() const
{
    // Tests height, flat distance and angle, cheapest first. With range 5, half angle 60 and the
    // enemy facing +Z, an offset of (3, 0, 3) has 18 < 25 and a cosine of 0.707 > 0.5, so it is
    // inside; (4, 0, 1) has 17 < 25 but a cosine of 0.24, so it is outside.
    const AIBaseKnowledgeBank& bank = Enemy().mAIBank;
    const BXVector3 d = bank.mvTargetPosition - bank.mvPosition;
    if (std::fabs(d.y) > kfMaxHeightGap)
        return false;
    if (d.x * d.x + d.z * d.z >= mfSquaredRange)
        return false;
    // A target straight above or below has no flat direction, so world Z stands in for it.
    const BXVector3 flat = ConeUnitOr(BXVector3(d.x, 0.0f, d.z), BXVector3(0.0f, 0.0f, 1.0f));
    return bank.mvAxisZ * flat > mfConeCosine;
}

// Turns the hit record into a damage-over-time request on the current target. The target handle is
// taken once, here, and not refreshed while the damage runs.
void FrontalConeAttack::RegisterDot()
{
    BaseEnemy& enemy = Enemy();
    HitDamageData damage;
    if (mpHitRecord != nullptr)
        damage.FillFrom(static_cast<const ParamDescBlocks::HitDamageArgs&>(*mpHitRecord));
    DoTDataIn dot;
    dot.mHit.type = damage.type;
    dot.mHit.element = damage.element;
    dot.mHit.setting1 = damage.setting1;
    dot.mHit.setting2 = damage.setting2;
    dot.mHit.setting3 = false;
    dot.mHit.damage = damage.damage;
    dot.mHit.code = 0;
    // setting3 of the record travels as a flag instead of a field: with it set, the flags become
    // 0x40001.
    dot.mHit.flags = kHitFlags | (damage.setting3 ? kHitFlagMoving : 0u);
    dot.mHit.attacker = enemy.mhSelf;
    dot.mHit.source = kNoGameObjHandle;
    dot.mHit.origin = enemy.mAIBank.mvPosition;
    dot.mHit.direction = BXVector3(0.0f, 0.0f, 0.0f);
    dot.mfInterval = mfTickInterval;
    // Has no end of its own; EndDot is what stops it.
    dot.mfRemaining = kfEndless;
    dot.mhTarget = enemy.mAIBank.mhTarget;
    dot.mhSource = enemy.mhSelf;
    dot.mOffset = BXVector3(0.0f, 0.0f, 0.0f);
    dot.muiEffectFlags = 0;
    if (mfTickInterval > kfMinTickInterval)
        ConeToDoTManager(DoTManager::kMsgAdd, &dot, sizeof(dot));
    // Counted as running even when too fast to ask for: the end message
    // still goes out.
    mbDotRunning = true;
}

void FrontalConeAttack::EndDot()
{
    // Removal is keyed by the source, so the enemy's own handle is enough and the target need not
    // be known any more.
    GameObjHandle source = Enemy().mhSelf;
    ConeToDoTManager(DoTManager::kMsgRemoveSource, &source, sizeof(source));
    mbDotRunning = false;
}

void FrontalConeAttack::CreatePool()
{
    if (mpCone == nullptr || !mpCone->Covers(kConePoolObjects, sizeof(uint32_t)))
        return;
    const uint16_t offset = mpCone->ReadField<uint16_t>(kConePoolObjects, 0);
    const uint16_t count = mpCone->ReadField<uint16_t>(kConePoolObjects + sizeof(uint16_t), 0);
    // An empty list leaves no pool, and the modulo below needs a count other than zero.
    if (count == 0)
        return;
    const uint32_t entry = MathUtil::smRandGen.Rand() % count;
    // The offset counts from the list field itself, not from the start of the block. For field
    // 0x24, offset 0x40 and entry 2 the name is read at 0x24 + 0x40 + 8 = 0x6C.
    const size_t at = size_t{kConePoolObjects} + offset + size_t{entry} * kConePoolEntrySize;
    const uint32_t name = mpCone->ReadField<uint32_t>(at, kNoName);
    const GameObjHandle source = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, name);
    if (source == kNoGameObjHandle)
        return;
    const AIBaseKnowledgeBank& bank = Enemy().mAIBank;
    const BXVector3 position = bank.mvPosition + bank.mvAxisZ;
    const BXVector3 up = bank.mvAxisY;
    const GameObjHandle pool = GLAPIGameObj::Copy(source, nullptr, nullptr, 0);
    if (pool == kNoGameObjHandle)
        return;
    // The helper axis must not run nearly parallel to up, or the cross product below would shrink
    // towards zero.
    const BXVector3 across =
        std::fabs(up.z) > kfConeUpNearZ ? BXVector3(0.0f, 1.0f, 0.0f) : BXVector3(0.0f, 0.0f, 1.0f);
    // The double cross product keeps the part of the helper axis that is perpendicular to up. For
    // up (0, 1, 0) it gives (0, 0, 1).
    BXVector3 heading = ConeUnitOr((up ^ across) ^ up, BXVector3(0.0f, 0.0f, 1.0f));
    // A random turn about up keeps the pools from all facing the same way; Rand() = 16383 is about
    // half a turn.
    heading.Rotate(up, static_cast<float>(MathUtil::smRandGen.Rand()) * kfConeTwoPi / kfConeRandMax);
    const BUVector3 upAxis = up;
    const BUVector3 at3 = heading;
    const BUVector3 where = position;
    // The copy is placed before it is activated, and told to start only once it is active.
    GLAPIGameObj::SetPos(pool, nullptr, &upAxis, &at3, &where);
    GLAPIGameObj::Activate(pool, nullptr, GLAPIGameObj::kActivateOn);
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(pool, nullptr, kMsgStartPool, nullptr);
}

void FrontalConeAttack::StartTingle()
{
    // A second start would overwrite muiTingle, and the first effect could then no longer be
    // stopped.
    if (muiTingle != kNoTingle || Enemy().mAIBank.mhTarget != PlayerData::smPlayerInfo.mhHero)
        return;
    muiTingle = ArkelSenseTingle::ActivateFX(Enums::ARKELSENSETINGLE_STEADY, false, Enums::ARKELSENSETINGLECOLOR_1);
}

void FrontalConeAttack::StopTingle()
{
    if (muiTingle == kNoTingle)
        return;
    ArkelSenseTingle::DeactivateFX(muiTingle);
    // Clearing the id makes a repeated stop harmless and lets the next wind-up start a new tingle.
    muiTingle = kNoTingle;
}
