/*
 * Drives a ring of six states, idle, glow, charge, silence, attack and post-attack, on state layer
 * 0. SetParams resolves objects, bones and lights from the settings, while timings, radii and
 * damage come from the level record, which TakeLevel refreshes in idle and on entering glow, so
 * the later states of a pulse share one record. All states use one timer, set to zero by each
 * enter function. Lights and beam objects are handed from state to state, and an exit function
 * switches them off when the next state is not the one that follows. BindBoss's pointers must be
 * set before a pulse can start.
 */
#include "Gamelogic/BaseNPC/NPC/Boss/Boss_RepulseModule.h"

#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILight.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/LightInfo.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseNPC/Misc/BossUtil.h"
#include "Gamelogic/BaseVantor/PC/VantorHurt.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr unsigned int kActivateOff = 0;
constexpr float kfHalf = 0.5f;
// Charge steps at a quarter, half and three quarters of the charge.
constexpr float kfStepFraction = 0.25f;
// Full charge is not counted as a step: it ends the state, and ExitCharge fires its own actions.
constexpr uint32_t kChargeSteps = 3;

// Reads element 0 of the array stored at the given field. The callers test the result for null,
// which stands for a setting left empty.
const BaseArgs* FirstElement(const BaseArgs& record, size_t field)
{
    return GLArgBlockArray<BaseArgs>::At(record, field).Get(record, 0);
}

// A name that is absent or kNoName gives kNoGameObjHandle without a search. The rest of the module
// takes that handle to mean the object is not used.
GameObjHandle Find(const BaseArgs& settings, size_t field, GameObjectTypes_e type)
{
    const uint32_t name = settings.ReadField<uint32_t>(field, Boss_RepulseModule::kNoName);
    return name == Boss_RepulseModule::kNoName ? kNoGameObjHandle : gpAPIGameObj->FindGameObjFromCRC(type, name);
}

uint32_t FindBone(GameObjHandle object, const BaseArgs& settings, size_t field)
{
    return gpAPI3dObj->FindBoneIndexFromCRC(object, nullptr,
                                            settings.ReadField<uint32_t>(field, Boss_RepulseModule::kNoName));
}

// Accepts a null element, so SetParams can look up the three hurt animations without first testing
// whether the settings hold any.
ResourceHandle FindAnim(const BaseArgs* element, size_t field)
{
    if (element == nullptr)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE,
                                              element->ReadField<uint32_t>(field, Boss_RepulseModule::kNoName));
}

// Skips an absent object, which is why SetLights and ShowBeamObjects can pass on their handles
// unchecked.
void Show(GameObjHandle object, bool on)
{
    if (object != kNoGameObjHandle)
        gpAPIGameObj->Activate(object, nullptr, on ? GLAPIGameObj::kActivateOn : kActivateOff);
}

} // namespace

// The tingle starts at kNoTingle, so a stop request that comes before any start finds the marker
// for none.
Boss_RepulseModule::Boss_RepulseModule() : BossModule(STATE_COUNT, 1), muiTingle(BossUtil::kNoTingle)
{
    mHurt.mHit.flags = HitData::kFlagDirectionValid;
    // Each state gets a step, an enter and an exit function, and no parent. The casts turn
    // pointers to this class's methods into the base class's pointer types, which C++ does not do
    // implicitly in this direction.
    SetStateFn(STATE_IDLE, static_cast<StepFn>(&Boss_RepulseModule::UpdateIdle),
               static_cast<TransitionFn>(&Boss_RepulseModule::EnterIdle),
               static_cast<TransitionFn>(&Boss_RepulseModule::ExitIdle), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_GLOW, static_cast<StepFn>(&Boss_RepulseModule::UpdateGlow),
               static_cast<TransitionFn>(&Boss_RepulseModule::EnterGlow),
               static_cast<TransitionFn>(&Boss_RepulseModule::ExitGlow), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_CHARGE, static_cast<StepFn>(&Boss_RepulseModule::UpdateCharge),
               static_cast<TransitionFn>(&Boss_RepulseModule::EnterCharge),
               static_cast<TransitionFn>(&Boss_RepulseModule::ExitCharge), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_SILENCE, static_cast<StepFn>(&Boss_RepulseModule::UpdateSilence),
               static_cast<TransitionFn>(&Boss_RepulseModule::EnterSilence),
               static_cast<TransitionFn>(&Boss_RepulseModule::ExitSilence), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ATTACK, static_cast<StepFn>(&Boss_RepulseModule::UpdateAttack),
               static_cast<TransitionFn>(&Boss_RepulseModule::EnterAttack),
               static_cast<TransitionFn>(&Boss_RepulseModule::ExitAttack), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_POSTATTACK, static_cast<StepFn>(&Boss_RepulseModule::UpdatePostAttack),
               static_cast<TransitionFn>(&Boss_RepulseModule::EnterPostAttack),
               static_cast<TransitionFn>(&Boss_RepulseModule::ExitPostAttack), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

Boss_RepulseModule::~Boss_RepulseModule()
{
    // Stops the warning first, then kills the three beam objects that SetParams looked up. The two
    // lights are not killed, and the kills are skipped when the game object API is already gone.
    EnableRedTingle(false);
    for (GameObjHandle object : {mhBeam, mhImpact, mhWave}) {
        if (object != kNoGameObjHandle && gpAPIGameObj != nullptr)
            gpAPIGameObj->Kill(object, nullptr);
    }
}

void Boss_RepulseModule::BindBoss(const ProtoBossKnowledgeBank* knowledge, const BXVector3* headPos)
{
    // Both pointers are kept, not the values behind them, so the boss's later updates are seen
    // here and both targets must outlive the module. A null knowledge bank holds the module in
    // idle, and a null head position puts the hero out of range.
    mpKnowledge = knowledge;
    mpHeadPos = headPos;
}

bool Boss_RepulseModule::SetParams(const SettingsArgs& settings)
{
    // The settings are kept by address because FireActions reads its action lists from them
    // throughout the fight, so the record must outlive the module.
    mpSettings = &settings;
    muiLevelIndex = 0;
    mhBeam = Find(settings, SettingsArgs::kBeam, GAMEOBJ_3DOBJ);
    mhImpact = Find(settings, SettingsArgs::kImpact, GAMEOBJ_3DOBJ);
    mhWave = Find(settings, SettingsArgs::kWave, GAMEOBJ_3DOBJ);
    // The objects start hidden; EnterAttack shows them.
    ShowBeamObjects(false);
    // Bone names are resolved against the beam object, so mhBeam has to be looked up first. The
    // origin bone below belongs to the boss itself.
    muiBeamStartBone = FindBone(mhBeam, settings, SettingsArgs::kBeamStartBone);
    muiBeamEndBone = FindBone(mhBeam, settings, SettingsArgs::kBeamEndBone);
    muiOriginBone = FindBone(kSelf, settings, SettingsArgs::kOriginBone);

    if (const BaseArgs* sound = FirstElement(settings, SettingsArgs::kChargeSound)) {
        mChargeSound.SetSFXData(sound->ReadField<uint32_t>(SettingsArgs::kSoundStart, VariableSFX::kNone),
                                sound->ReadField<uint32_t>(SettingsArgs::kSoundStop, VariableSFX::kNone),
                                sound->ReadField<uint32_t>(SettingsArgs::kSoundBone, VariableSFX::kNone),
                                sound->ReadField<uint32_t>(SettingsArgs::kSoundParameter, VariableSFX::kNone), kSelf);
    }

    mhGlowLight = Find(settings, SettingsArgs::kGlowLight, GAMEOBJ_LIGHT);
    mhSecondLight = Find(settings, SettingsArgs::kSecondLight, GAMEOBJ_LIGHT);
    if (mhSecondLight != kNoGameObjHandle)
        gpAPILight->RangeSet(mhSecondLight, nullptr, kfSecondLightRange);
    if (mhGlowLight != kNoGameObjHandle) {
        LightInfo info;
        gpAPILight->LightInfoGet(mhGlowLight, nullptr, info);
        // The outer cone angle is remembered as the full glow. It has to be read before the first
        // SetGlow, which overwrites the angle in the light itself.
        mfGlowBase = info.coneAngles[1];
    }

    // May be null when the list is empty; FindAnim then yields no resource for all three
    // animations.
    const BaseArgs* anims = FirstElement(settings, SettingsArgs::kHurtAnims);
    mHurt.mhLaunchAnim = FindAnim(anims, SettingsArgs::kHurtLaunchAnim);
    mHurt.mhLoopAnim = FindAnim(anims, SettingsArgs::kHurtLoopAnim);
    mHurt.mhLandingAnim = FindAnim(anims, SettingsArgs::kHurtLandingAnim);
    // Without a level record there is nothing to run.
    return LevelCount() != 0;
}

// --- Switching and actions --------------------------------------------------------------------

void Boss_RepulseModule::Activate(LogicModuleEnabled_MsgData&)
{
    // EnterIdle zeroes both clocks, so each activation waits the full idle time again.
    SetNextState(STATE_IDLE, 0);
}

void Boss_RepulseModule::Deactivate(LogicModuleDisabled_MsgData&)
{
    ShowBeamObjects(false);
    // A warning cut off mid-charge must not hold the world slowed.
    EnableRedTingle(false);
    SetNextState(kNoState, 0);
}

// Chooses the level from three integers stored 12, 16 and 20 bytes into the action. Only the index
// changes here: mpLevel follows at the next TakeLevel, so a pulse that is already charging keeps
// its old timings and damage.
uint32_t Boss_RepulseModule::HandleAction(const ActionContext* context)
{
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action == nullptr || action->muiTypeId != kActionSetLevel)
        return BaseModule::HandleAction(context);
    const int index =
        DDT::GetVar(action->ReadField<int32_t>(kActionLevels, 0), action->ReadField<int32_t>(kActionLevels + 4, 0),
                    action->ReadField<int32_t>(kActionLevels + 8, 0));
    // An index outside the list falls back to level 0. With three levels, both -1 and 3 give 0,
    // while 2 is kept.
    muiLevelIndex = index >= 0 && static_cast<uint32_t>(index) < LevelCount() ? static_cast<uint32_t>(index) : 0;
    return 1;
}

uint32_t Boss_RepulseModule::LevelCount() const
{
    // Gives 0 without an owner or without arguments, so a nonzero count tells TakeLevel that the
    // arguments exist.
    const BaseArgs* args = GetOwner() != nullptr ? GetOwner()->GetArgs() : nullptr;
    return args != nullptr ? GLArgBlockArray<BaseArgs>::At(*args, kBossArgLevels).GetCount(*args, kLevelSize) : 0;
}

// --- Level ------------------------------------------------------------------------------------

void Boss_RepulseModule::TakeLevel()
{
    const BaseArgs* args = GetOwner() != nullptr ? GetOwner()->GetArgs() : nullptr;
    const uint32_t count = LevelCount();
    const BaseArgs* level = nullptr;
    if (count != 0)
        level = GLArgBlockArray<BaseArgs>::At(*args, kBossArgLevels).Get(muiLevelIndex < count ? muiLevelIndex : 0);
    // Idle calls this on each step, so an unchanged record returns here and the wave curve is not
    // built again.
    if (level == mpLevel)
        return;
    mpLevel = level;
    // The curve is embedded in the level record at kLevelWaveCurve. A level that is not null
    // implies args is not null either, because the count above came from it.
    mWaveCurve =
        level != nullptr
            ? Curve(reinterpret_cast<const GLCurveArgs*>(reinterpret_cast<const uint8_t*>(level) + kLevelWaveCurve),
                    *args)
            : Curve();
}

float Boss_RepulseModule::LevelFloat(size_t offset) const
{
    // Without a record every duration reads as 0, so a timed state would leave on its first
    // update.
    return mpLevel != nullptr ? mpLevel->ReadField<float>(offset, 0.0f) : 0.0f;
}

uint32_t Boss_RepulseModule::LevelWord(size_t offset) const
{
    return mpLevel != nullptr ? mpLevel->ReadField<uint32_t>(offset, 0) : 0;
}

// --- States -----------------------------------------------------------------------------------

void Boss_RepulseModule::EnterIdle(uint32_t)
{
    mfInRangeTime = 0.0f;
    mfTimer = 0.0f;
}

void Boss_RepulseModule::UpdateIdle(float dt)
{
    // Picks up a level change made by HandleAction while the boss waits.
    TakeLevel();
    // While the boss forbids the pulse, both clocks stand still and are not reset, so the wait
    // resumes where it stopped.
    if (mpKnowledge == nullptr || !mpKnowledge->HasFlags(ProtoBossKnowledgeBank::kFlagRepulseAllowed) ||
        mpLevel == nullptr)
        return;
    mfTimer += dt;
    if (mfTimer < LevelFloat(kLevelIdleTime))
        return;
    // The stay has to be unbroken, since one step out of range clears it. With an idle time of 5,
    // an in-range time of 2 and steps of 0.5, step 10 ends the idle wait and already counts the
    // first 0.5, so glow is requested on step 13.
    if (IsHeroInRange(LevelFloat(kLevelDetectionRadius)))
        mfInRangeTime += dt;
    else
        mfInRangeTime = 0.0f;
    if (mfInRangeTime >= LevelFloat(kLevelInRangeTime))
        SetNextState(STATE_GLOW, 0);
}

void Boss_RepulseModule::ExitIdle(uint32_t)
{
    mfInRangeTime = 0.0f;
}

void Boss_RepulseModule::EnterGlow(uint32_t)
{
    // The last refresh before the pulse; charge, silence and attack work with the record taken
    // here.
    TakeLevel();
    FireActions(SettingsArgs::kGlowBeginActions);
    mfTimer = 0.0f;
    // The cone is closed before the light is switched on, so it does not flash at the size left
    // from earlier.
    SetGlow(0.0f);
    SetLights(true);
}

void Boss_RepulseModule::UpdateGlow(float dt)
{
    const float duration = LevelFloat(kLevelGlowDuration);
    if (mfTimer >= duration) {
        SetNextState(STATE_CHARGE, 0);
        return;
    }
    mfTimer += dt;
    // The duration is above zero here, because a timer that starts at 0 has just been found
    // smaller than it. The last step can pass 1: a duration of 1 with steps of 0.4 gives 0.4, 0.8
    // and 1.2.
    SetGlow(mfTimer / duration);
}

void Boss_RepulseModule::ExitGlow(uint32_t next)
{
    FireActions(SettingsArgs::kGlowEndActions);
    // The lights stay on into the charge. Any other next state means the pulse was cut short, and
    // they go off.
    if (next != STATE_CHARGE)
        SetLights(false);
}

void Boss_RepulseModule::EnterCharge(uint32_t)
{
    FireActions(SettingsArgs::kChargeBeginActions);
    mChargeSound.Start();
    muiStep = 0;
    mfNextStep = LevelFloat(kLevelChargeDuration) * kfStepFraction;
    mfTimer = 0.0f;
}

void Boss_RepulseModule::UpdateCharge(float dt)
{
    const float duration = LevelFloat(kLevelChargeDuration);
    if (mfTimer >= duration) {
        SetNextState(STATE_SILENCE, 0);
        return;
    }
    // Keeps the warning in step with the hero, who may cross the hit radius at any moment of the
    // charge.
    CheckHitHero(true);
    mfTimer += dt;
    // At most one mark fires per update, even when a long step passes two of them.
    if (muiStep >= kChargeSteps || mfTimer < mfNextStep)
        return;
    static constexpr size_t kStepActions[kChargeSteps] = {
        SettingsArgs::kCharge25Actions, SettingsArgs::kCharge50Actions, SettingsArgs::kCharge75Actions};
    FireActions(kStepActions[muiStep]);
    ++muiStep;
    // muiStep has already moved on, so the next mark is muiStep + 1 quarters. For a duration of 4,
    // EnterCharge sets 1, then this line gives 2, 3 and finally 4.
    mfNextStep = muiStep < kChargeSteps ? duration * kfStepFraction * static_cast<float>(muiStep + 1) : duration;
}

void Boss_RepulseModule::ExitCharge(uint32_t next)
{
    // Ends the charge's own warning; UpdateSilence raises it again if the hero is still within
    // reach.
    EnableRedTingle(false);
    FireActions(SettingsArgs::kChargeEndActions);
    mChargeSound.Stop();
    if (next != STATE_SILENCE)
        SetLights(false);
}

void Boss_RepulseModule::EnterSilence(uint32_t)
{
    FireActions(SettingsArgs::kSilenceBeginActions);
    mfTimer = 0.0f;
}

void Boss_RepulseModule::UpdateSilence(float dt)
{
    CheckHitHero(true);
    if (mfTimer >= LevelFloat(kLevelSilenceDuration))
        SetNextState(STATE_ATTACK, 0);
    else
        mfTimer += dt;
}

void Boss_RepulseModule::ExitSilence(uint32_t next)
{
    EnableRedTingle(false);
    FireActions(SettingsArgs::kSilenceEndActions);
    if (next != STATE_ATTACK)
        SetLights(false);
}

void Boss_RepulseModule::EnterAttack(uint32_t)
{
    mfTimer = 0.0f;
    Show(mhSecondLight, false);
    // The beam is placed before it is shown, so the objects do not appear at the spot of the
    // previous attack.
    FireBeam();
    ShowBeamObjects(true);
    SetBeamCamMask(kAttackCamMask);
    // The hit is tested once, on entry. A hero who walks in while the wave grows is not hurt by
    // this module.
    CheckHitHero(false);
    FireActions(SettingsArgs::kAttackActions, mhBeam);
}

void Boss_RepulseModule::UpdateAttack(float dt)
{
    const float duration = mWaveCurve.GetMaxTime();
    if (mfTimer >= duration) {
        SetNextState(STATE_POSTATTACK, 0);
        return;
    }
    mfTimer += dt;
    // The raw time, not a share of the duration: the curve runs its whole
    // length over the first second.
    float scale = BossUtil::SampleAtRatio(mWaveCurve, mfTimer);
    // Keeps the wave from being scaled to zero or below where the curve starts or dips there.
    if (scale < kfMinWaveScale)
        scale = kfMinWaveScale;
    if (mhWave != kNoGameObjHandle)
        gpAPIGameObj->Scale(mhWave, nullptr, BXVector3(scale, scale, scale));
    // The glow fades as the wave runs: with a duration of 2 and the timer at 0.5 the light is at
    // 0.75 of its base.
    SetGlow(duration > 0.0f ? (duration - mfTimer) / duration : 0.0f);
}

void Boss_RepulseModule::ExitAttack(uint32_t next)
{
    FireActions(SettingsArgs::kAttackEndActions, mhBeam);
    Show(mhGlowLight, false);
    // A zero mask stops the beam objects from being drawn although they stay active through the
    // post-attack state; ExitPostAttack deactivates them.
    SetBeamCamMask(0);
    if (next != STATE_POSTATTACK)
        ShowBeamObjects(false);
    gpAPILogic->SendMessage(kSelf, nullptr, kMsgAttackEnded, nullptr);
}

void Boss_RepulseModule::EnterPostAttack(uint32_t)
{
    mfTimer = 0.0f;
}

void Boss_RepulseModule::UpdatePostAttack(float dt)
{
    // A fixed pause that adds to the level's idle time, which starts counting after it.
    if (mfTimer >= kfPostAttackTime)
        SetNextState(STATE_IDLE, 0);
    else
        mfTimer += dt;
}

void Boss_RepulseModule::ExitPostAttack(uint32_t)
{
    ShowBeamObjects(false);
}

// --- Hero, beam, glow -------------------------------------------------------------------------

// Not above the head and within the radius horizontally (the radius counts).
bool Boss_RepulseModule::IsHeroInRange(float radius) const
{
    if (mpHeadPos == nullptr)
        return false;
    // Row 3 of the hero's matrix is his position.
    const BXVector3 hero = PlayerData::smHeroPos.GetRow(3);
    if (hero.y > mpHeadPos->y)
        return false;
    const float dx = hero.x - mpHeadPos->x;
    const float dz = hero.z - mpHeadPos->z;
    // Compares squares to avoid a root: offsets of 3 and 4 give 25, which is within a radius of 5.
    return dx * dx + dz * dz <= radius * radius;
}

void Boss_RepulseModule::CheckHitHero(bool warningOnly)
{
    if (!IsHeroInRange(LevelFloat(kLevelHitRadius))) {
        EnableRedTingle(false);
        return;
    }
    EnableRedTingle(true);
    if (warningOnly)
        return;
    // Reaching this line proves mpHeadPos is not null, because IsHeroInRange returns false without
    // it.
    FireActions(SettingsArgs::kHeroHitActions);
    const BXVector3 hero = PlayerData::smHeroPos.GetRow(3);
    const float dx = hero.x - mpHeadPos->x;
    const float dz = hero.z - mpHeadPos->z;
    const float squared = dx * dx + dz * dz;
    // Scales the horizontal offset to length cos 30. For offsets 3 and 4, k is 0.866 / 5 = 0.173,
    // giving (0.52, 0.5, 0.69), a unit vector. With the hero exactly under the head there is no
    // direction to scale, and the push goes straight up.
    const float k = squared <= kfMinPushSquared ? 1.0f : kfPushCos / std::sqrt(squared);
    mHurt.mHit.attacker = gpAPIGameObj->GetGameObj(kSelf, nullptr);
    mHurt.mHit.flags = HitData::kFlagDirectionValid;
    mHurt.mHit.type = LevelWord(kLevelHitType);
    mHurt.mHit.damage = static_cast<int32_t>(LevelWord(kLevelDamage));
    mHurt.mHit.direction = BXVector3(dx * k, kfPushSin, dz * k);
    mHurt.mfLaunchSpeed = LevelFloat(kLevelLaunchSpeed);
    // The payload also carries the launch, loop and landing animations that SetParams stored in
    // mHurt.
    gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhHero, nullptr, VantorHurt::kMsgCustomHit, &mHurt, sizeof(mHurt),
                            ENGINE_STATE_CURRENT_PHASE);
}

void Boss_RepulseModule::FireBeam()
{
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, muiOriginBone, nullptr, nullptr, nullptr, &mBeamStart);
    // Without ground below, the beam ends at the floor height.
    mBeamEnd = BXVector3(mBeamStart.x, kfBeamFloorY, mBeamStart.z);
    PSRayIntersectionIn ray;
    ray.start = mBeamStart;
    // The vector holds the length as well as the direction: from a start height of 20 it is (0,
    // -30, 0), reaching down to the floor height.
    ray.rayVector = mBeamEnd - mBeamStart;
    ray.radius = 0.0f;
    ray.flags = 0;
    // No objects are tested, just the map layers in the environment mask, so other actors do not
    // shorten the beam.
    ray.objectMask = 0;
    ray.environmentMask = kBeamRayMapMask;
    ray.ignoredObject = PlayerData::smPlayerInfo.mhHero;
    PSRayIntersectionOut hit;
    gpAPIPhysic->RayIntersect(ray, hit);
    if (hit.result != PSRayIntersectionOut::kResultNone)
        mBeamEnd = hit.point;

    // These axes turn the beam's at direction to the world's vertical, with the x axis as its up.
    const BXVector3 up(1.0f, 0.0f, 0.0f);
    const BXVector3 at(0.0f, 1.0f, 0.0f);
    if (mhBeam != kNoGameObjHandle) {
        gpAPIGameObj->SetPos(mhBeam, nullptr, &up, &at, &mBeamStart);
        // Pinning the two end bones in world space lets one model span whatever length the ray
        // found.
        gpAPI3dObj->BoneSetWorldPos(mhBeam, nullptr, muiBeamStartBone, &up, &at, &mBeamStart);
        gpAPI3dObj->BoneSetWorldPos(mhBeam, nullptr, muiBeamEndBone, &up, &at, &mBeamEnd);
    }
    // Impact and wave move to the beam's end and, with null axes, are given no new orientation.
    for (GameObjHandle object : {mhImpact, mhWave}) {
        if (object != kNoGameObjHandle)
            gpAPIGameObj->SetPos(object, nullptr, nullptr, nullptr, &mBeamEnd);
    }
}

void Boss_RepulseModule::EnableRedTingle(bool enable)
{
    if (enable)
        BossUtil::StartRedTingle(muiTingle);
    else
        BossUtil::StopRedTingle(muiTingle);
}

// The glow light at the given share of its base value (the inner value half).
void Boss_RepulseModule::SetGlow(float ratio)
{
    if (mhGlowLight == kNoGameObjHandle)
        return;
    LightInfo info;
    // The whole record is read first, so writing it back changes nothing but the two cone angles.
    // A base of 60 at ratio 0.5 gives 30 outside and 15 inside.
    gpAPILight->LightInfoGet(mhGlowLight, nullptr, info);
    const float value = mfGlowBase * ratio;
    info.coneAngles[0] = value * kfHalf;
    info.coneAngles[1] = value;
    gpAPILight->LightInfoSet(mhGlowLight, nullptr, info);
}

void Boss_RepulseModule::SetLights(bool on)
{
    Show(mhGlowLight, on);
    Show(mhSecondLight, on);
}

void Boss_RepulseModule::ShowBeamObjects(bool on)
{
    Show(mhImpact, on);
    Show(mhBeam, on);
    Show(mhWave, on);
}

void Boss_RepulseModule::SetBeamCamMask(uint32_t mask)
{
    for (GameObjHandle object : {mhBeam, mhImpact, mhWave}) {
        if (object != kNoGameObjHandle)
            gpAPI3dObj->SetRenderCamMask(object, nullptr, mask);
    }
}

void Boss_RepulseModule::FireActions(size_t field, GameObjHandle sender) const
{
    // A settings record too short to hold this list counts as having no actions.
    if (mpSettings == nullptr || !mpSettings->Covers(field, sizeof(GLArgBlockArray<GLActionArgs>)))
        return;
    const auto& list = GLArgBlockArray<GLActionArgs>::At(*mpSettings, field);
    ActionContext context(sender, 0);
    // A context goes along only when there is a sender, so actions that refer to their sender need
    // one passed in, as the attack does with the beam.
    TriggerUtil::SendActions(*mpSettings, list, sender != kNoGameObjHandle ? &context : nullptr, TriggerDebugInfo{});
}
