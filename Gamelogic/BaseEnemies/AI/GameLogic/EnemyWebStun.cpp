/*
 * Collects web shots into a level and turns that level into stun stages for torso, head and whole
 * body. A hit refreshes the parameters in InitData, may fly an enemy already in one of the states
 * into a wall, and otherwise raises the level; CheckWantedState then puts the wanted stage in
 * muiNextState, and CheckModuleActivation either changes the running state or throws the stun
 * event, after which Activate reads muiNextState. Ending animations lead back down stage by stage
 * until the enemy is free. The level outlives deactivation, so ReturnToWebStun can resume an
 * interrupted stun.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyWebStun.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyHumanNavigationModule.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyHurt.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyReactionUtil.h"
#include "Gamelogic/BaseEnemies/Control/BaseEnemiesControl.h"
#include "Gamelogic/BaseEnemies/Helper/WebEnemyHelper.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Common/Manager/AchievementManager.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "Gamelogic/Common/Util/GOUtil.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kReactionCue = 0x4E7D63B4;
constexpr uint32_t kAdditiveCue = 0x36D8AACA;
constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kNoIndex = 0xFFFFFFFFu;
constexpr uint32_t kAnimKinds[EnemyWebStun::ANIM_COUNT] = {143, 142, 144, 145, 141, 140, 147,
                                                           146, 148, 149, 150, 151, 152};
constexpr float kfRateMin = 0.6f;
constexpr float kfRateMax = 1.0f;
constexpr float kfShortBlend = 0.1f;
constexpr float kfLongBlend = 0.25f;
constexpr uint8_t kReactionTransition = 2;
constexpr uint32_t kFlagsAdditive = 0;
constexpr uint32_t kFlagsSpecial = 0x10;
constexpr uint32_t kFlagsReaction = 0x18;
constexpr uint32_t kFlagsLoop = 1;
constexpr uint32_t kFlagsStruggle = 0x10;
constexpr float kfMinSlowTime = 1e-6f;
// The hero's web upgrades that let a web shot fly an enemy into a wall, and
// the lowest state each allows it from.
constexpr uint32_t kUpgradeWeb = 3;
// Ordered from the highest level down, since CheckWallProximity stops at the first unlocked entry.
// With levels 13 and 14 both unlocked, 14 is found first and the head stage is already enough.
constexpr struct {
    uint32_t level;
    uint32_t fromState;
} kWallUpgrades[] = {
    {15, EnemyWebStun::STATE_TORSO_STUCK},
    {14, EnemyWebStun::STATE_HEAD_STUCK},
    {13, EnemyWebStun::STATE_STUCK},
};
// The hit the wall test gives the knock-back.
constexpr uint32_t kWallHitType = 3;
constexpr uint32_t kWallHitElement = 1;
constexpr uint32_t kWallHitCount = 1;
constexpr int32_t kWallHitDamage = -1;
constexpr uint32_t kWallHitFlags = 2;
constexpr uint32_t kRayObjectMask = 0;
constexpr uint32_t kRayEnvironmentMask = 0xFFFFFFFFu;

// Blends three consecutive floats linearly, the middle one applying at a difficulty of 0.5. For 2,
// 4 and 8, a difficulty of 0.25 gives 2 + 2 * 2 * 0.25 = 3 and 0.75 gives 4 + 4 * 2 * 0.25 = 6.
// Missing fields read as zero.
float ByDifficulty(const BaseArgs& row, size_t offset)
{
    const float e0 = row.ReadField<float>(offset, 0.0f);
    const float e1 = row.ReadField<float>(offset + 4, 0.0f);
    const float e2 = row.ReadField<float>(offset + 8, 0.0f);
    const float d = DDT::smfDDTValue;
    return d <= 0.5f ? e0 + (e1 - e0) * 2.0f * d : e1 + (e2 - e1) * 2.0f * (d - 0.5f);
}

// Returns null when the record is too short to hold the array header, so callers treat an older or
// shorter record as having no entries.
template <class T>
const GLArgBlockArray<T>* ArrayAt(const BaseArgs& record, size_t offset)
{
    if (!record.Covers(offset, sizeof(GLArgBlockArray<T>)))
        return nullptr;
    return reinterpret_cast<const GLArgBlockArray<T>*>(reinterpret_cast<const uint8_t*>(&record) + offset);
}

float RandomRate()
{
    return MathUtil::smRandGen.Randf(kfRateMin, kfRateMax);
}

} // namespace

// The three stuck stages share STATE_STUCK_IN_SOME_WAY as parent, which carries the count of
// immobilised enemies. The torso hit has no parent and so stays out of that count; it has no
// update either and finishes through HandleAnimEnd.
EnemyWebStun::EnemyWebStun() : BaseEnemyModule(STATE_COUNT)
{
    std::fill(std::begin(mahStunAnims), std::end(mahStunAnims), kNoResourceHandle);
    SetStateFn(STATE_TORSO_HIT, nullptr, static_cast<TransitionFn>(&EnemyWebStun::EnterTorsoHit), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_STUCK_IN_SOME_WAY, nullptr, static_cast<TransitionFn>(&EnemyWebStun::EnterStuckInSomeWay),
               static_cast<TransitionFn>(&EnemyWebStun::ExitStuckInSomeWay), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_TORSO_STUCK, static_cast<StepFn>(&EnemyWebStun::UpdateStuckStage),
               static_cast<TransitionFn>(&EnemyWebStun::EnterTorsoStuck), nullptr, nullptr, nullptr, nullptr,
               STATE_STUCK_IN_SOME_WAY);
    SetStateFn(STATE_HEAD_STUCK, static_cast<StepFn>(&EnemyWebStun::UpdateStuckStage),
               static_cast<TransitionFn>(&EnemyWebStun::EnterHeadStuck), nullptr, nullptr, nullptr, nullptr,
               STATE_STUCK_IN_SOME_WAY);
    SetStateFn(STATE_STUCK, static_cast<StepFn>(&EnemyWebStun::UpdateStuck),
               static_cast<TransitionFn>(&EnemyWebStun::EnterStuck), nullptr, nullptr, nullptr, nullptr,
               STATE_STUCK_IN_SOME_WAY);
}

EnemyWebStun::~EnemyWebStun() = default;

BaseEnemy& EnemyWebStun::Enemy() const
{
    BU_ASSERT(GetOwner() != nullptr, "the web stun runs registered with its enemy");
    return *static_cast<BaseEnemy*>(GetOwner());
}

// Slots are cleared first so that a kind the enemy lacks stays at kNoResourceHandle, which the
// play methods test before playing. The slot order has to match kAnimKinds: kind 143 fills slot 0,
// kind 142 slot 1.
void EnemyWebStun::InitAnimHandle()
{
    std::fill(std::begin(mahStunAnims), std::end(mahStunAnims), kNoResourceHandle);
    EnemyReactionUtil::ForEachAnim(Enemy(), [this](uint32_t kind, ResourceHandle anim) {
        for (uint8_t slot = 0; slot < ANIM_COUNT; ++slot)
            if (kAnimKinds[slot] == kind)
                mahStunAnims[slot] = anim;
    });
}

void EnemyWebStun::FireActions(Actions_e list) const
{
    BU_ASSERT(list < ACTIONS_COUNT, "an action list of the web stun");
    ManagerMessaging::FireActionList(maActionLists[list].mpRecord, maActionLists[list].muiOffset);
}

// Null when there are no parameters or no row array, so callers outside InitData test it and fall
// back to a neutral result.
const BaseArgs* EnemyWebStun::Row() const
{
    if (mpStunParams == nullptr)
        return nullptr;
    const auto* rows = ArrayAt<BaseArgs>(*mpStunParams, kParamsRows);
    return rows != nullptr ? rows->Get(*mpStunParams, muiParamRow) : nullptr;
}

// Prepares everything a hit needs and has to run before the level is changed. A null mpStunParams
// afterwards means that the enemy cannot be stunned by this hit; HandleWebShotHit and
// SetEnemyWebStunned both test for it.
void EnemyWebStun::InitData(uint32_t hitFlags)
{
    mbHasWebShot = false;
    mpStunParams = mpOwnerStunParams;
    if (mpStunParams == nullptr)
        return;
    const auto* rows = ArrayAt<BaseArgs>(*mpStunParams, kParamsRows);
    const uint32_t rowCount = rows != nullptr ? rows->GetCount(*mpStunParams) : 0;
    muiParamRow = (hitFlags & kHitFlagSecondRow) != 0 ? 1 : 0;
    // A hit asking for the second row on an enemy that has just one drops the parameters, so the
    // hit is ignored instead of falling back to the first row.
    if (muiParamRow >= rowCount) {
        mpStunParams = nullptr;
        return;
    }
    // Reset for each hit, so a multiplier does not carry over from an earlier shot. If both flags
    // are set, the double one wins.
    mfWebMultiplier = 1.0f;
    if ((hitFlags & kHitFlagDouble) != 0)
        mfWebMultiplier = kfMultiplierDouble;
    else if ((hitFlags & kHitFlagTriple) != 0)
        mfWebMultiplier = kfMultiplierTriple;

    const BaseArgs& row = *Row();
    muiEffectBack = row.ReadField<uint32_t>(kRowEffectBack, EFFECT_STUN);
    muiEffectFront = row.ReadField<uint32_t>(kRowEffectFront, EFFECT_STUN);
    // The head and torso limits are fractions of the stuck limit and so scale with difficulty
    // along with it. A stuck level of 10 with fractions 0.6 and 0.3 gives limits of 10, 6 and 3.
    mfStuckThreshold = ByDifficulty(row, kRowStuckLevel);
    mfHeadThreshold = row.ReadField<float>(kRowHeadFraction, 0.0f) * mfStuckThreshold;
    mfTorsoThreshold = row.ReadField<float>(kRowTorsoFraction, 0.0f) * mfStuckThreshold;

    // Later hits stop here; running the rest again would wipe the level that earlier shots built
    // up.
    if (mbInitialised)
        return;
    // Called while mbInitialised is still false, because InitWebObject builds the bone pairs of
    // the enemy's own web only then. Setting the flag earlier would leave that web without pairs.
    InitWebObject(false, nullptr);
    mbBonesFollowAll = false;
    muiNextState = kNoNextState;
    muiStruggleState = STRUGGLE_IDLE;
    muiParamRow = 0;
    mfWebLevel = 0.0f;
    mbInitialised = true;
}

// Resolves bone names to indices once, so the per-frame update needs no lookup. The list is
// replaced, not extended, and is shared by the enemy's own web and the wall web; entries beyond
// its capacity are dropped.
void EnemyWebStun::BuildBonePairs(GameObjHandle web, size_t arrayOffset)
{
    mBonePairs.Clear();
    if (mpWebObjectParams == nullptr)
        return;
    const auto* pairs = ArrayAt<BaseArgs>(*mpWebObjectParams, arrayOffset);
    const uint32_t count = pairs != nullptr ? pairs->GetCount(*mpWebObjectParams) : 0;
    for (uint32_t i = 0; i < count && !mBonePairs.IsFull(); ++i) {
        const BaseArgs* entry = pairs->Get(i);
        const uint32_t enemyBone =
            GLAPI3dObj::FindBoneIndexFromCRC(kSelf, nullptr, entry->ReadField<uint32_t>(kPairEnemyBone, kNoName));
        const uint32_t webBone =
            GLAPI3dObj::FindBoneIndexFromCRC(web, nullptr, entry->ReadField<uint32_t>(kPairWebBone, kNoName));
        mBonePairs.PushBack({enemyBone, webBone, entry->ReadField<uint32_t>(kPairFollowsOnlyWithAll, 0) != 0});
    }
}

// Creates either the web on the enemy or the one on a wall, each as a copy of a template object.
// Calling it again while that copy exists changes nothing, so callers need not check first.
void EnemyWebStun::InitWebObject(bool wall, const WebbedWallObjectData* record)
{
    // The parameter block is looked up through the stun parameters and then kept, so mpStunParams
    // has to be set before the first call.
    if (mpWebObjectParams == nullptr && mpStunParams != nullptr && gpAPIResource != nullptr) {
        const uint32_t name = mpStunParams->ReadField<uint32_t>(kParamsWebObject, kNoName);
        const GLParamBlock* block =
            name != kNoName
                ? gpAPIResource->GetParamBlock(gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, name), 0)
                : nullptr;
        mpWebObjectParams = block != nullptr ? block->GetData() : nullptr;
    }
    if (mpWebObjectParams == nullptr)
        return;
    const BaseArgs& params = *mpWebObjectParams;
    if (wall) {
        if (mhWallWebObject != kNoGameObjHandle || record == nullptr)
            return;
        const bool large = record->muiFlag != 0;
        const uint32_t name = params.ReadField<uint32_t>(large ? kWebLargeTemplate : kWebSmallTemplate, kNoName);
        const GameObjHandle source = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, name);
        if (source == kNoGameObjHandle)
            return;
        mhWallWebObject = GLAPIGameObj::Copy(source, nullptr, nullptr, 0);
        if (mhWallWebObject == kNoGameObjHandle)
            return;
        // The wall web is placed at the recorded position and is not attached to the enemy, unlike
        // the other web, which becomes his child.
        GLAPIGameObj::Activate(mhWallWebObject, nullptr, GLAPIGameObj::kActivateOn);
        const BUVector3 up(record->mOrientation.GetUp());
        const BUVector3 at(record->mOrientation.GetAt());
        const BUVector3 position(record->mPosition);
        GLAPIGameObj::SetPos(mhWallWebObject, nullptr, &up, &at, &position);
        BuildBonePairs(mhWallWebObject, large ? kWebLargeBonePairs : kWebSmallBonePairs);
        return;
    }
    if (mhWebObject != kNoGameObjHandle)
        return;
    const GameObjHandle source =
        GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, params.ReadField<uint32_t>(kWebTemplate, kNoName));
    if (source == kNoGameObjHandle)
        return;
    mhWebObject = GLAPIGameObj::Copy(source, nullptr, nullptr, 0);
    if (mhWebObject == kNoGameObjHandle)
        return;
    GOUtil::AddChildKeepPosOri(kSelf, nullptr, mhWebObject, nullptr, BaseEnemy::kNoBone, nullptr, nullptr);
    // Names and animations lie in consecutive words indexed by the material number. Each layer
    // starts hidden, so a fresh web shows nothing until a stage enables its material.
    for (uint32_t m = MATERIAL_HEAD; m <= MATERIAL_FULL; ++m) {
        const uint32_t name = params.ReadField<uint32_t>(kWebMaterials + m * sizeof(uint32_t), kNoName);
        mauiMaterials[m] =
            gpAPI3dObj != nullptr ? gpAPI3dObj->FindMaterialIndexFromCRC(mhWebObject, nullptr, name) : kNoIndex;
        mauiMaterialAnims[m] = params.ReadField<uint32_t>(kWebMaterialAnims + m * sizeof(uint32_t), kNoName);
        EnableMaterial(static_cast<Material_e>(m), false);
    }
    if (!mbInitialised)
        BuildBonePairs(mhWebObject, kWebBonePairs);
}

void EnemyWebStun::KillWebObject()
{
    if (mhWebObject == kNoGameObjHandle)
        return;
    GLAPIGameObj::Kill(mhWebObject, nullptr);
    // Dropping the handle keeps the other methods off the dead object and lets InitWebObject make
    // a new copy for the next stun.
    mhWebObject = kNoGameObjHandle;
}

void EnemyWebStun::TryKillWallWebbedEffect()
{
    if (mhWallWebObject == kNoGameObjHandle)
        return;
    GLAPIGameObj::Kill(mhWallWebObject, nullptr);
    mhWallWebObject = kNoGameObjHandle;
}

void EnemyWebStun::ActivateWebObject()
{
    if (mhWebObject != kNoGameObjHandle)
        GLAPIGameObj::Activate(mhWebObject, nullptr, GLAPIGameObj::kActivateOn);
}

// A material whose name was not found keeps kNoIndex and is skipped here and in PlayMaterialAnim.
void EnemyWebStun::EnableMaterial(Material_e material, bool enable)
{
    if (mhWebObject != kNoGameObjHandle && gpAPI3dObj != nullptr && mauiMaterials[material] != kNoIndex)
        gpAPI3dObj->MaterialSetEnable(mhWebObject, nullptr, mauiMaterials[material], enable);
}

void EnemyWebStun::PlayMaterialAnim(Material_e material)
{
    if (mhWebObject == kNoGameObjHandle || gpAPI3dObj == nullptr || mauiMaterials[material] == kNoIndex)
        return;
    const MaterialAnimHandle anim = gpAPI3dObj->FindMaterialAnimHandleFromCRC(
        mhWebObject, nullptr, mauiMaterials[material], mauiMaterialAnims[material]);
    gpAPI3dObj->MaterialAnimPlay(mhWebObject, nullptr, mauiMaterials[material], anim, 0, mhWebObject, nullptr);
}

// The sign of the dot product between the enemy's forward axis and the vector to the hero decides.
// Facing +z with the hero at z = -2 gives a negative value, so behind; a hero exactly to the side
// gives zero and counts as front.
uint32_t EnemyWebStun::GetDirection() const
{
    BUVector3 forward(0.0f, 0.0f, 1.0f);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, &forward, &position);
    const BXVector3 toHero = PlayerData::smHeroPos.GetTranslation() - BXVector3(position);
    return toHero * BXVector3(forward) < 0.0f ? DIRECTION_BEHIND : DIRECTION_FRONT;
}

bool EnemyWebStun::InStunState() const
{
    const uint32_t state = GetCurrentState(0);
    return state >= STATE_STUCK_IN_SOME_WAY && state <= STATE_STUCK;
}

void EnemyWebStun::PlayOnReactionLayer(Anim_e slot, float blend, uint32_t flags, bool randomRate)
{
    if (mahStunAnims[slot] == kNoResourceHandle)
        return;
    AnimCuePlayParams params;
    params.muiFlags = flags;
    params.muiCue = mahStunAnims[slot];
    params.mucTransition = kReactionTransition;
    params.mfTransitionTime = blend;
    if (randomRate)
        params.mfSpeed = RandomRate();
    AnimTreeHelper anim = Enemy().mAnimHelper;
    anim.Play(kReactionCue, params);
}

// The slot depends on muiNextState, so that has to be set before the call. An animation already
// playing on its cue is left running, so quick shots do not keep restarting it.
void EnemyWebStun::TryPlayReactionAnimation(uint32_t direction, bool additive)
{
    const bool behind = direction == DIRECTION_BEHIND;
    AnimTreeHelper anim = Enemy().mAnimHelper;
    if (additive) {
        const ResourceHandle cue = mahStunAnims[behind ? ANIM_ADDITIVE_BEHIND : ANIM_ADDITIVE_FRONT];
        if (cue == kNoResourceHandle || anim.GetPlaying(kAdditiveCue) == cue)
            return;
        AnimCuePlayParams params;
        params.muiFlags = kFlagsAdditive;
        params.muiCue = cue;
        params.mucTransition = kReactionTransition;
        params.mfTransitionTime = kfLongBlend;
        params.mfSpeed = RandomRate();
        anim.Play(kAdditiveCue, params);
        return;
    }
    Anim_e slot = behind ? ANIM_HIT_BEHIND : ANIM_HIT_FRONT;
    if (muiNextState == STATE_TORSO_HIT)
        slot = behind ? ANIM_TORSO_HIT_BEHIND : ANIM_TORSO_HIT_FRONT;
    else if (muiNextState == STATE_TORSO_STUCK)
        slot = behind ? ANIM_TORSO_STUCK_BEHIND : ANIM_TORSO_STUCK_FRONT;
    if (mahStunAnims[slot] == kNoResourceHandle || anim.GetPlaying(kReactionCue) == mahStunAnims[slot])
        return;
    PlayOnReactionLayer(slot, kfLongBlend, kFlagsReaction, true);
}

// Raises the level by one shot, asks CheckWantedState what that means and starts the stun if there
// is one. InitData must have run, since the limits and effects come from its row.
void EnemyWebStun::HandleWebShotDamage(const HitData& hit, bool reaction)
{
    const uint32_t direction = GetDirection();
    const bool behind = direction == DIRECTION_BEHIND;
    const uint32_t effect = behind ? muiEffectBack : muiEffectFront;
    // The special effect leaves the level untouched: at most an additive animation plays, and just
    // for a shot from the front. With a stun state already wanted, the hit goes through the normal
    // path below.
    if (effect == EFFECT_SPECIAL && muiNextState == kNoNextState) {
        if (!behind && mahStunAnims[ANIM_SPECIAL_FRONT] != kNoResourceHandle) {
            AnimCuePlayParams params;
            params.muiFlags = kFlagsSpecial;
            params.muiCue = mahStunAnims[ANIM_SPECIAL_FRONT];
            params.mfTransitionTime = kfShortBlend;
            params.mfSpeed = RandomRate();
            AnimTreeHelper anim = Enemy().mAnimHelper;
            anim.Play(kAdditiveCue, params);
        }
        return;
    }
    const bool alreadyStuck = GetCurrentState(0) >= STATE_STUCK_IN_SOME_WAY && GetCurrentState(0) <= STATE_STUCK;
    // A torso-only enemy cannot climb past the torso limit unless he is already stuck. If a shot
    // were worth 1 and the limits were 3 and 10, a level of 2.5 would rise to 3 for him and to 3.5
    // for others.
    const float cap = effect == EFFECT_TORSO_ONLY && !alreadyStuck ? mfTorsoThreshold : mfStuckThreshold;
    mfWebLevel = std::max(0.0f, std::min(mfWebLevel + kfLevelPerShot, cap));
    // Cleared so that a wish left from an earlier shot cannot trigger a stun if this one reaches
    // no stage.
    muiNextState = kNoNextState;
    if (!CheckWantedState(effect, behind, alreadyStuck, hit))
        return;
    // The fully stuck state plays its own loop in EnterStuck, so no hit reaction is started ahead
    // of it.
    if (reaction && muiNextState != STATE_STUCK)
        TryPlayReactionAnimation(direction, false);
    CheckModuleActivation();
}

// True when the enemy is to be stunned by the hit; the cases that settle
// everything themselves answer false.
bool EnemyWebStun::CheckWantedState(uint32_t effect, bool behind, bool alreadyStuck, const HitData& hit)
{
    // A shot at a fully stuck enemy asks for the same state again, and re-entering it refills the
    // countdown in EnterStuck.
    if (GetCurrentState(0) == STATE_STUCK) {
        muiNextState = STATE_STUCK;
        CheckModuleActivation();
        return false;
    }
    const bool torsoOnly = effect == EFFECT_TORSO_ONLY && !alreadyStuck;
    if ((hit.flags & kHitFlagReaction) != 0) {
        if (torsoOnly) {
            muiNextState = STATE_TORSO_HIT;
            CheckModuleActivation();
            return false;
        }
        // The hurt event goes to an enemy who is in no stun state yet. The method carries on
        // afterwards, so the same hit can still reach a stun stage.
        if (effect == EFFECT_STUN && GetCurrentState(0) == kNoState) {
            BaseEnemy& enemy = Enemy();
            enemy.mHurt.SetHitData(hit);
            enemy.ThrowEvent(BaseEnemy::EVENT_HURT, false);
        }
    }
    // Picks the highest stage whose limit is reached. With limits 3, 6 and 10, a level of 4 means
    // torso, 7 head and 10 stuck. A torso-only enemy is kept out even when his level sits exactly
    // at the torso limit.
    if (!torsoOnly && mfWebLevel >= mfTorsoThreshold) {
        if (mfWebLevel < mfHeadThreshold)
            muiNextState = STATE_TORSO_STUCK;
        else if (mfWebLevel < mfStuckThreshold)
            muiNextState = STATE_HEAD_STUCK;
        else
            muiNextState = STATE_STUCK;
        return true;
    }
    const BaseArgs* row = Row();
    if (row != nullptr) {
        // The row's slow-down word goes to the receiver as it is stored.
        EnemyHumanNavigationModule::SlowDown_MsgData slow{row->ReadField<float>(kRowSlowValue, 0.0f),
                                                          row->ReadField<float>(kRowSlowTime, 0.0f) * mfWebMultiplier};
        // A slow-down without duration is not sent. The additive reaction below plays in either
        // case, so a shot that reaches no stage still shows.
        if (slow.mfDuration > kfMinSlowTime && gpAPILogic != nullptr)
            gpAPILogic->SendMessage(kSelf, nullptr, EnemyHumanNavigationModule::kMsgSlowDown, &slow);
    }
    TryPlayReactionAnimation(behind ? DIRECTION_BEHIND : DIRECTION_FRONT, true);
    return false;
}

// Takes muiNextState into effect. If the module already runs on the behavior layer the state is
// changed directly, with RestartState when it is the current one, so that its entry code runs
// again; otherwise the event is thrown and Activate reads the wish.
void EnemyWebStun::CheckModuleActivation()
{
    BaseEnemy& enemy = Enemy();
    const uint32_t phase = enemy.mCombatSync.muiLastPhase;
    // During these two phases nothing is started, but the level and muiNextState keep what the hit
    // set.
    if (phase == 1 || phase == 2)
        return;
    if (enemy.GetCurrentModule(BaseEnemy::kLayerBehavior) == this) {
        if (GetCurrentState(0) == muiNextState)
            EnemyReactionUtil::RestartState(*this, muiNextState, 0);
        else
            SetNextState(muiNextState, 0);
        return;
    }
    if (muiNextState != kNoNextState)
        enemy.ThrowEvent(BaseEnemy::EVENT_WEB_STUN, false);
}

// Puts the enemy straight into a stage: setting1 of 2 means head, 3 stuck, anything else torso.
// HandleWebShotDamage then adds one shot on top, within its cap, so the final stage can be higher.
// True means that stun parameters existed, not that a state changed.
bool EnemyWebStun::SetEnemyWebStunned(const HitData& hit)
{
    InitData(hit.flags);
    if (mpStunParams == nullptr)
        return false;
    if (hit.setting1 == 2)
        mfWebLevel = mfHeadThreshold;
    else if (hit.setting1 == 3)
        mfWebLevel = mfStuckThreshold;
    else
        mfWebLevel = mfTorsoThreshold;
    // Has to follow InitData, which clears the flag. The stage entries read it to show the lower
    // web layers that were skipped.
    mbHasWebShot = true;
    HandleWebShotDamage(hit, false);
    return true;
}

// True when the hit was turned into a knock-back, in which case HandleWebShotHit adds no web. It
// applies only to an enemy who is already in one of this module's states, at or above the stage
// his hero's upgrades ask for.
bool EnemyWebStun::CheckWallProximity()
{
    BaseEnemy& enemy = Enemy();
    const uint32_t state = GetCurrentState(0);
    if (state == kNoState || state >= STATE_COUNT || !enemy.CheckWallProximityEnabled())
        return false;
    uint32_t lowest = kNoState;
    for (const auto& upgrade : kWallUpgrades) {
        if (UpgradeManager::IsUnlocked(kUpgradeWeb, upgrade.level)) {
            lowest = upgrade.fromState;
            break;
        }
    }
    if (lowest == kNoState || state < lowest)
        return false;
    BUVector3 at(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &at);
    const BXVector3 position(at);
    BXVector3 away = position - PlayerData::smHeroPos.GetTranslation();
    const float length = std::sqrt(away * away);
    // A hero at the very same position gives no direction, so +z stands in and a division by zero
    // is avoided. Otherwise a hero at the origin and an enemy at (3, 0, 4) give a length of 5 and
    // a direction of (0.6, 0, 0.8). Height differences are kept, so the rays can slope.
    away = length > 0.0f ? away * (1.0f / length) : BXVector3(0.0f, 0.0f, 1.0f);
    const BXVector3 lower = position + BXVector3(0.0f, kfLowerOffset, 0.0f);
    const BXVector3 upper = lower + BXVector3(0.0f, kfUpperOffsetAdd, 0.0f);
    PSRayIntersectionOut out;
    // Both rays have to hit, so an obstacle that reaches the lower height but not the upper one
    // does not count as a wall.
    if (PhysicUtil::Raycast(lower, away * kfWallRayLength, 0.0f, kRayObjectMask, kRayEnvironmentMask, kSelf,
                            out, 0) == 0)
        return false;
    if (PhysicUtil::Raycast(upper, away * kfWallRayLength, 0.0f, kRayObjectMask, kRayEnvironmentMask, kSelf,
                            out, 0) == 0)
        return false;
    // The web goes first, since the knock-back replaces the stun and the enemy should not fly with
    // it still attached.
    KillWebObject();
    HitData hit;
    hit.type = kWallHitType;
    hit.element = kWallHitElement;
    hit.setting1 = kWallHitCount;
    hit.setting2 = 1.0f;
    hit.damage = kWallHitDamage;
    hit.flags = kWallHitFlags;
    hit.attacker = kNoGameObjHandle;
    hit.direction = away;
    enemy.mKnockback.SetHitData(hit);
    enemy.ThrowEvent(BaseEnemy::EVENT_KNOCKBACK, false);
    return true;
}

// The sneak attack is handled even for an enemy without stun parameters. The wall test comes
// before the damage, so it judges the state before this shot raises the level.
void EnemyWebStun::HandleWebShotHit(const HitData& hit)
{
    InitData(hit.flags);
    BaseEnemy& enemy = Enemy();
    enemy.mHurt.HandleSneakAttack();
    if (mpStunParams != nullptr && !CheckWallProximity())
        HandleWebShotDamage(hit, true);
}

uint32_t EnemyWebStun::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgWebShotHit:
        if (data != nullptr)
            HandleWebShotHit(*static_cast<const HitData*>(data));
        return 2;
    case kMsgWebbedToWall:
        if (data != nullptr) {
            // The wall web can be asked for before any shot has run InitData, and InitWebObject
            // finds the template through these parameters.
            if (mpStunParams == nullptr)
                mpStunParams = mpOwnerStunParams;
            InitWebObject(true, static_cast<const WebbedWallObjectData*>(data));
        }
        return 1;
    case kMsgKillWallWeb:
        TryKillWallWebbedEffect();
        return 1;
    case kMsgDisableMaterial:
        if (data != nullptr && mhWebObject != kNoGameObjHandle && gpAPI3dObj != nullptr)
            gpAPI3dObj->MaterialSetEnable(mhWebObject, nullptr, *static_cast<const uint32_t*>(data), false);
        return 1;
    case kMsgUpdateWebBones:
        // The payload is just a switch: null moves the enemy's own web, anything else the wall
        // web. UpdateStuckStage posts null.
        PostUpdateWebbedEffectBones(data != nullptr);
        return 1;
    default:
        return BaseEnemyModule::HandleMessage(id, data);
    }
}

uint32_t EnemyWebStun::HandleMessageWhenActive(uint32_t id, void* data)
{
    // The data points to the asker's pointer, and the answer is written through it. In other
    // states nothing is written, so the asker has to set a default beforehand.
    if (id == kMsgAskStuck) {
        if (data != nullptr && GetCurrentState(0) == STATE_STUCK)
            **static_cast<uint32_t**>(data) = kAnswerStuck;
        return 1;
    }
    return BaseEnemyModule::HandleMessageWhenActive(id, data);
}

void EnemyWebStun::Activate(LogicModuleEnabled_MsgData& data)
{
    BaseEnemyModule::Activate(data);
    FireActions(ACTIONS_START);
    Enemy().FlagInCombat();
    // CheckModuleActivation left the wanted stage here before throwing the event. Without one, no
    // state is requested.
    if (muiNextState != kNoNextState)
        SetNextState(muiNextState, 0);
    if (!mbReturning)
        InitWebObject(false, nullptr);
}

void EnemyWebStun::ResetStun()
{
    mbBonesFollowAll = false;
    muiNextState = kNoNextState;
    muiParamRow = 0;
    muiStruggleState = STRUGGLE_IDLE;
    mfWebLevel = 0.0f;
}

// A level above zero means the stun was interrupted, not finished, so web and level are kept for
// ReturnToWebStun. At zero the web, the values and the reaction animation are all cleared.
void EnemyWebStun::Deactivate(LogicModuleDisabled_MsgData& data)
{
    mbReturning = false;
    if (mfWebLevel <= 0.0f) {
        KillWebObject();
        ResetStun();
        if (gpAPIAnimation != nullptr) {
            AnimTreeHelper anim = Enemy().mAnimHelper;
            AnimCueGetParams cue = anim.GetCueQuery();
            cue.muiNameCRC = kReactionCue;
            gpAPIAnimation->AnimCueStop(kSelf, nullptr, cue);
        }
    }
    BaseEnemyModule::Deactivate(data);
}

// Releases the bone pairs that wait for this moment; EnterHeadStuck and ResetStun hold them back
// again.
bool EnemyWebStun::HandleAnimEvent(AnimEvent_MsgData* data)
{
    if (data == nullptr || data->muiId != kAnimEventBonesFollowAll)
        return false;
    mbBonesFollowAll = true;
    return true;
}

// Stops the enemy's motion, then picks the slot as TryPlayReactionAnimation does. The hit actions
// are fired only when the animation really starts, so a repeated shot during the same clip does
// not set them off again.
void EnemyWebStun::EnterTorsoHit(uint32_t)
{
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
    const bool behind = GetDirection() == DIRECTION_BEHIND;
    Anim_e slot = behind ? ANIM_HIT_BEHIND : ANIM_HIT_FRONT;
    if (muiNextState == STATE_TORSO_HIT)
        slot = behind ? ANIM_TORSO_HIT_BEHIND : ANIM_TORSO_HIT_FRONT;
    else if (muiNextState == STATE_TORSO_STUCK)
        slot = behind ? ANIM_TORSO_STUCK_BEHIND : ANIM_TORSO_STUCK_FRONT;
    AnimTreeHelper anim = Enemy().mAnimHelper;
    if (mahStunAnims[slot] == kNoResourceHandle || anim.GetPlaying(kReactionCue) == mahStunAnims[slot])
        return;
    FireActions(ACTIONS_WEB_HIT);
    PlayOnReactionLayer(slot, kfShortBlend, kFlagsReaction, true);
}

// As entry of the parent state it counts an enemy when the stun begins. The counter is shared by
// all enemies, and the achievement is checked against the raised value.
void EnemyWebStun::EnterStuckInSomeWay(uint32_t)
{
    ++BaseEnemiesControl::smuiEnemiesImmobilizedByWeb;
    AchievementManager::CheckWebEnemiesAchievement(BaseEnemiesControl::smuiEnemiesImmobilizedByWeb);
}

void EnemyWebStun::ExitStuckInSomeWay(uint32_t)
{
    // The test keeps the unsigned counter from wrapping round to a huge value.
    if (BaseEnemiesControl::smuiEnemiesImmobilizedByWeb > 0)
        --BaseEnemiesControl::smuiEnemiesImmobilizedByWeb;
}

void EnemyWebStun::EnterTorsoStuck(uint32_t)
{
    FireActions(ACTIONS_TORSO);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
    ActivateWebObject();
    EnableMaterial(MATERIAL_TORSO, true);
    // An enemy resuming his stun goes straight to breaking free, without a new hit reaction or web
    // animation. The flag is used up here.
    if (mbReturning) {
        mbReturning = false;
        PlayOnReactionLayer(ANIM_FREE_FROM_TORSO, kfLongBlend, kFlagsStruggle, true);
        return;
    }
    if (mbHasWebShot && muiNextState != STATE_STUCK)
        TryPlayReactionAnimation(GetDirection(), false);
    PlayMaterialAnim(MATERIAL_TORSO);
}

void EnemyWebStun::EnterHeadStuck(uint32_t previous)
{
    mbBonesFollowAll = false;
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
    // Coming back from the stuck stage, or repeating this one, the layers are already shown and
    // HandleAnimEnd has started the next animation. Just the web's bone hierarchy is reset.
    if (previous == STATE_HEAD_STUCK || previous == STATE_STUCK) {
        if (mhWebObject != kNoGameObjHandle && gpAPI3dObj != nullptr)
            gpAPI3dObj->HierarchyReset(mhWebObject, nullptr, true);
        return;
    }
    FireActions(ACTIONS_HEAD);
    ActivateWebObject();
    // A jump straight to this stage never ran EnterTorsoStuck, so the torso layer has to be shown
    // here as well. For a returning enemy it appears without its animation.
    if (mbHasWebShot || mbReturning) {
        EnableMaterial(MATERIAL_TORSO, true);
        if (mbReturning) {
            PlayOnReactionLayer(ANIM_FREE_FROM_HEAD, kfLongBlend, kFlagsStruggle, true);
        } else {
            if (muiNextState != STATE_STUCK)
                TryPlayReactionAnimation(GetDirection(), false);
            PlayMaterialAnim(MATERIAL_TORSO);
        }
    }
    EnableMaterial(MATERIAL_HEAD, true);
    if (!mbReturning)
        PlayMaterialAnim(MATERIAL_HEAD);
}

void EnemyWebStun::EnterStuck(uint32_t previous)
{
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
    muiStruggleState = STRUGGLE_COUNTDOWN;
    const BaseArgs* row = Row();
    // The hold time comes from the difficulty curve, stretched by the multiplier of the last hit.
    // Without a row it is zero and the struggle starts on the first update.
    mfStuckTimer = row != nullptr ? ByDifficulty(*row, kRowStuckTime) * mfWebMultiplier : 0.0f;
    // A repeated shot renews the countdown above but must not fire the actions or replay the web
    // animations.
    if (previous != STATE_STUCK) {
        FireActions(ACTIONS_STUCK);
        ActivateWebObject();
        if (mbHasWebShot) {
            EnableMaterial(MATERIAL_TORSO, true);
            PlayMaterialAnim(MATERIAL_TORSO);
            EnableMaterial(MATERIAL_HEAD, true);
            PlayMaterialAnim(MATERIAL_HEAD);
        }
        EnableMaterial(MATERIAL_FULL, true);
        PlayMaterialAnim(MATERIAL_FULL);
    }
    AnimTreeHelper anim = Enemy().mAnimHelper;
    // A loop already running is left alone, so renewing the countdown causes no visible jump.
    if (mahStunAnims[ANIM_STUCK_LOOP] != kNoResourceHandle &&
        anim.GetPlaying(kReactionCue) != mahStunAnims[ANIM_STUCK_LOOP])
        PlayOnReactionLayer(ANIM_STUCK_LOOP, kfShortBlend, kFlagsLoop, false);
}

// The bone update is posted for a later phase instead of being done here, and is posted anew on
// each update because the web has to follow the moving enemy.
void EnemyWebStun::UpdateStuckStage(float)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgUpdateWebBones, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_2);
}

// Counts down once and then starts the struggle, whose ending animation HandleAnimEnd uses to
// lower the stage. The change of muiStruggleState keeps the struggle from being restarted on each
// later update.
void EnemyWebStun::UpdateStuck(float dt)
{
    UpdateStuckStage(dt);
    if (muiStruggleState != STRUGGLE_COUNTDOWN)
        return;
    mfStuckTimer -= dt;
    if (mfStuckTimer > 0.0f)
        return;
    mfStuckTimer = 0.0f;
    muiStruggleState = STRUGGLE_STRUGGLING;
    PlayOnReactionLayer(ANIM_STRUGGLE, kfShortBlend, kFlagsStruggle, false);
}

// Drives the way out: struggle leads to the head stage, then to the torso stage, then to freedom,
// each step lowering the level to the limit of the stage it enters. The early test for an empty
// handle keeps missing animations from matching their empty slots.
bool EnemyWebStun::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    if (data == nullptr || data->muiCue == kNoResourceHandle)
        return false;
    const ResourceHandle ended = data->muiCue;
    // Hides a layer through a posted message that HandleMessage carries out, passing the material
    // index itself, not the Material_e value.
    const auto postDisable = [](uint32_t material) {
        if (gpAPILogic != nullptr)
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgDisableMaterial, &material, sizeof(material),
                                    ENGINE_STATE_CURRENT_PHASE);
    };
    if (ended == mahStunAnims[ANIM_STRUGGLE]) {
        SetNextState(STATE_HEAD_STUCK, 0);
        mfWebLevel = mfHeadThreshold;
        postDisable(mauiMaterials[MATERIAL_FULL]);
        PlayOnReactionLayer(ANIM_FREE_FROM_HEAD, kfShortBlend, kFlagsStruggle, true);
        return true;
    }
    if (ended == mahStunAnims[ANIM_FREE_FROM_HEAD]) {
        SetNextState(STATE_TORSO_STUCK, 0);
        mfWebLevel = mfTorsoThreshold;
        postDisable(mauiMaterials[MATERIAL_HEAD]);
        PlayOnReactionLayer(ANIM_FREE_FROM_TORSO, kfShortBlend, kFlagsStruggle, true);
        return true;
    }
    if (ended == mahStunAnims[ANIM_FREE_FROM_TORSO]) {
        // The level has to be zero before the event ends, because Deactivate removes the web only
        // at that level.
        ResetStun();
        Enemy().CatchEventEnd(BaseEnemy::EVENT_WEB_STUN);
        FireActions(ACTIONS_FREED);
        return true;
    }
    // A hit reaction has finished. For the torso and head stages the enemy starts working himself
    // free at once, with no countdown; for any other wanted state the event ends.
    for (Anim_e slot : {ANIM_TORSO_STUCK_BEHIND, ANIM_TORSO_STUCK_FRONT, ANIM_HIT_BEHIND, ANIM_HIT_FRONT}) {
        if (ended != mahStunAnims[slot])
            continue;
        if (muiNextState == STATE_TORSO_STUCK)
            PlayOnReactionLayer(ANIM_FREE_FROM_TORSO, kfShortBlend, kFlagsStruggle, true);
        else if (muiNextState == STATE_HEAD_STUCK)
            PlayOnReactionLayer(ANIM_FREE_FROM_HEAD, kfShortBlend, kFlagsStruggle, true);
        else
            Enemy().CatchEventEnd(BaseEnemy::EVENT_WEB_STUN);
        return true;
    }
    if (ended == mahStunAnims[ANIM_TORSO_HIT_BEHIND] || ended == mahStunAnims[ANIM_TORSO_HIT_FRONT]) {
        Enemy().CatchEventEnd(BaseEnemy::EVENT_WEB_STUN);
        return true;
    }
    return false;
}

// Takes off one stage per hit and tells whether anything came off. With limits 3, 6 and 10, a
// level of 10 drops to 6, then 3, then 0, so three hits free the enemy. A level between zero and
// the torso limit is kept and gives false.
bool EnemyWebStun::NotifyGettingHit()
{
    mbReturning = false;
    if (mfWebLevel <= 0.0f)
        return false;
    // This archetype loses the whole web at the first hit, whatever the level.
    if (Enemy().GetArchetype() == kArchetypeFreedAtOnce) {
        mfWebLevel = 0.0f;
        KillWebObject();
        FireActions(ACTIONS_FULL_RELEASE);
        return true;
    }
    if (mfWebLevel >= mfStuckThreshold) {
        FireActions(ACTIONS_FULL_RELEASE);
        EnableMaterial(MATERIAL_FULL, false);
        mfWebLevel = mfHeadThreshold;
        return true;
    }
    if (mfWebLevel >= mfHeadThreshold) {
        FireActions(ACTIONS_HEAD_RELEASE);
        EnableMaterial(MATERIAL_HEAD, false);
        mfWebLevel = mfTorsoThreshold;
        return true;
    }
    if (mfWebLevel >= mfTorsoThreshold) {
        FireActions(ACTIONS_TORSO_RELEASE);
        // The torso is the last layer, so the whole web object goes and no material needs hiding.
        mfWebLevel = 0.0f;
        KillWebObject();
        return true;
    }
    return false;
}

// Fires the release actions of each stage reached, from the outermost inwards: with limits 3, 6
// and 10, a level of 7 gives head and torso. The level is cleared last because the tests above
// read it.
void EnemyWebStun::FreeEnemyFromWebStun()
{
    if (mfWebLevel > 0.0f) {
        if (mfWebLevel >= mfStuckThreshold)
            FireActions(ACTIONS_FULL_RELEASE);
        if (mfWebLevel >= mfHeadThreshold)
            FireActions(ACTIONS_HEAD_RELEASE);
        if (mfWebLevel >= mfTorsoThreshold)
            FireActions(ACTIONS_TORSO_RELEASE);
    }
    KillWebObject();
    mfWebLevel = 0.0f;
}

// Derives the stage from the level kept through the interruption. Anything below the head limit,
// even zero, resumes as torso, so the caller should make sure that a stun is left to return to.
void EnemyWebStun::ReturnToWebStun()
{
    if (mfWebLevel < mfHeadThreshold)
        muiNextState = STATE_TORSO_STUCK;
    else if (mfWebLevel < mfStuckThreshold)
        muiNextState = STATE_HEAD_STUCK;
    else
        muiNextState = STATE_STUCK;
    Enemy().ThrowEvent(BaseEnemy::EVENT_WEB_STUN, false);
    mbHasWebShot = true;
    mbReturning = true;
}

// Copies the world transform of each paired enemy bone to the web's bone, reading mBonePairs as
// BuildBonePairs last filled it. The right axis is read but not passed on, since up and at fix the
// orientation.
void EnemyWebStun::PostUpdateWebbedEffectBones(bool wall)
{
    const GameObjHandle web = wall ? mhWallWebObject : mhWebObject;
    if (web == kNoGameObjHandle)
        return;
    for (const BonePair& pair : mBonePairs) {
        // Such pairs stay where they are until the animation event sets mbBonesFollowAll.
        if (pair.mbFollowsOnlyWithAll && !mbBonesFollowAll)
            continue;
        BUVector3 right, up, at, position;
        GLAPI3dObj::BoneGetWorldPos(kSelf, nullptr, pair.muiEnemyBone, &right, &up, &at, &position);
        GLAPI3dObj::BoneSetWorldPos(web, nullptr, pair.muiWebBone, &up, &at, &position);
    }
}
