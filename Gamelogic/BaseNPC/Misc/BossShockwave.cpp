/*
 * Drives a spherical shockwave that drains the hero's health while he stands in it and then bursts
 * outwards. A start message stores the run's data, picks the difficulty record and enters
 * anticipation, which waits for the build-up message; from there build-up, implosion and explosion
 * follow one another as their curves run out, and the object kills itself. Each of those three
 * states resets a shared timer and samples its own curve for the radius, which scales the visible
 * copy and decides whether the hero is reached. The flag for a hero inside the sphere links
 * entering, leaving and removing the damage, so it must change together with them.
 */
#include "Gamelogic/BaseNPC/Misc/BossShockwave.h"

#include <cmath>
#include <limits>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/Manager/DoTManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/BaseNPC/Misc/BossUtil.h"
#include "Gamelogic/BaseVantor/PC/VNShockwaveHurtData.h"
#include "Gamelogic/BaseVantor/PC/VantorHurt.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/Math/GLArgMultiValue.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr unsigned int kActivateOff = 0;
// The damage over time lasts until the hero leaves the sphere.
constexpr float kfEndlessDoT = std::numeric_limits<float>::max();
constexpr uint32_t kDoTHitType = 6;
constexpr uint32_t kDoTHitElement = 4;

} // namespace

BaseObject* GLInstanciateBossShockwave(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<BossShockwave>(args, first, second);
}

BossShockwave::BossShockwave(const BaseArgs* args) : BaseLogic(STATE_COUNT, args), muiTingle(BossUtil::kNoTingle)
{
    // Anticipation gets no exit function, while the other three states pass step, enter and exit
    // in that order.
    SetStateFn(STATE_ANTICIPATION, static_cast<StepFn>(&BossShockwave::UpdateAnticipation),
               static_cast<TransitionFn>(&BossShockwave::EnterAnticipation), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_BUILDUP, static_cast<StepFn>(&BossShockwave::UpdateBuildUp),
               static_cast<TransitionFn>(&BossShockwave::EnterBuildUp),
               static_cast<TransitionFn>(&BossShockwave::ExitBuildUp), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_IMPLODE, static_cast<StepFn>(&BossShockwave::UpdateImplode),
               static_cast<TransitionFn>(&BossShockwave::EnterImplode),
               static_cast<TransitionFn>(&BossShockwave::ExitImplode), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_EXPLODE, static_cast<StepFn>(&BossShockwave::UpdateExplode),
               static_cast<TransitionFn>(&BossShockwave::EnterExplode),
               static_cast<TransitionFn>(&BossShockwave::ExitExplode), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

BossShockwave::~BossShockwave()
{
    // A run cut short must not leave the hero losing health or tingling.
    SendDoTRemoval();
}

void BossShockwave::Init()
{
    BaseLogic::Init();
    // The real handle is kept because other objects are given it as the source of hits and damage,
    // where kSelf would not name this object.
    mhSelf = gpAPIGameObj->GetGameObj(kSelf, nullptr);
}

void BossShockwave::PostInit()
{
    muiLevelIndex = 0;
}

// --- Messages and actions ---------------------------------------------------------------------

uint32_t BossShockwave::HandleMessage(uint32_t id, void* data)
{
    // Handled messages return 1 even when their data is null: a start without data is ignored, and
    // a harmless message without data clears the flag just as false does.
    switch (id) {
    case kMsgStart:
        if (data != nullptr)
            Start(*static_cast<const StartData*>(data));
        return 1;
    case kMsgBuildUp:
        SetNextState(STATE_BUILDUP, 0);
        return 1;
    case kMsgHarmless:
        if (data != nullptr && *static_cast<const bool*>(data))
            muiFlags |= kFlagHarmless;
        else
            muiFlags &= static_cast<uint8_t>(~kFlagHarmless);
        return 1;
    case kMsgStop:
        // The removal goes first because End itself does not take the damage over time off the
        // hero.
        SendDoTRemoval();
        End();
        return 1;
    case kMsgAimEmitter:
        AimEmitter();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t BossShockwave::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr || context->mpAction->muiTypeId != kActionStartCopy)
        return 0;
    // The action starts a copy of this object, so each trigger gets a run of its own with its own
    // timer, flags and sphere. Other actions return 0 and have no effect.
    const GameObjHandle copy = gpAPIGameObj->Copy(kSelf, nullptr, nullptr, 0);
    gpAPIGameObj->Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
    StartData start;
    start.mhSource = mhSelf;
    start.mbFollowSource = false;
    start.mbCopySourceAxes = false;
    // The start is sent, so the copy has read this local struct and asked for anticipation before
    // the build-up is posted. The other way round, the start would replace the requested build-up
    // with anticipation, which has no way on by itself.
    gpAPILogic->SendMessage(copy, nullptr, kMsgStart, &start);
    gpAPILogic->PostMessage(copy, nullptr, kMsgBuildUp, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    return 1;
}

// --- Start and level --------------------------------------------------------------------------

void BossShockwave::Start(const StartData& data)
{
    // Stored by value, since the source handle and the follow flags are read again in later
    // states, long after the caller's data may be gone.
    mStart = data;
    gpAPIGameObj->Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
    // A restarted run does not leave the earlier sphere and ring behind.
    KillCopies();
    const BaseArgs* level = PickLevel();
    // The curves are rebuilt only when the picked record differs from the one in use; a restart at
    // the same difficulty keeps them.
    if (level != mpLevel) {
        mpLevel = level;
        mBuildUpCurve = LevelCurve(kLevelBuildUpCurve);
        mExplodeCurve = LevelCurve(kLevelExplodeCurve);
        mImplodeCurve = LevelCurve(kLevelImplodeCurve);
    }
    SetNextState(STATE_ANTICIPATION, 0);
}

// The record of the difficulty; none when the array is empty.
const BaseArgs* BossShockwave::PickLevel() const
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return nullptr;
    const auto& levels = GLArgBlockArray<BaseArgs>::At(*args, kArgLevels);
    const uint32_t count = levels.GetCount(*args, kLevelSize);
    if (count == 0)
        return nullptr;
    int index = 0;
    // An argument block too short to hold the index field falls back to the first record instead
    // of being read past its end.
    if (args->Covers(kArgLevelIndices, sizeof(GLArgMultiValue<int, 1>))) {
        const auto* indices =
            reinterpret_cast<const GLArgMultiValue<int, 1>*>(reinterpret_cast<const uint8_t*>(args) + kArgLevelIndices);
        index = DDT::GetVar(*indices, *args, 0);
    }
    // An index outside the array also selects the first record: with three records, 2 is kept,
    // while 3 or -1 becomes 0. The sign is tested before the cast, which would turn -1 into a huge
    // number.
    if (index < 0 || static_cast<uint32_t>(index) >= count)
        index = 0;
    return levels.Get(static_cast<unsigned>(index));
}

Curve BossShockwave::LevelCurve(size_t offset) const
{
    // Without a level the curve is empty. With one, GetArgs cannot be null here, because PickLevel
    // found the record inside that same block.
    if (mpLevel == nullptr)
        return Curve();
    const auto* bytes = reinterpret_cast<const uint8_t*>(mpLevel);
    return Curve(reinterpret_cast<const GLCurveArgs*>(bytes + offset), *GetArgs());
}

uint32_t BossShockwave::LevelWord(size_t offset) const
{
    return mpLevel != nullptr ? mpLevel->ReadField<uint32_t>(offset, 0) : 0;
}

float BossShockwave::LevelFloat(size_t offset) const
{
    return mpLevel != nullptr ? mpLevel->ReadField<float>(offset, 0.0f) : 0.0f;
}

// --- States -----------------------------------------------------------------------------------

void BossShockwave::EnterAnticipation(uint32_t)
{
    mfTimer = 0.0f;
}

void BossShockwave::UpdateAnticipation(float)
{
    // No timer runs here. The state only keeps up with the source until the build-up or stop
    // message arrives.
    UpdatePos();
}

void BossShockwave::EnterBuildUp(uint32_t)
{
    FireActions(kArgBuildUpEnterActions);
    mhSphere = CopyTemplate(kArgSphereTemplate, GAMEOBJ_3DOBJ);
    if (mhSphere != kNoGameObjHandle) {
        gpAPILogic->SendMessage(mhSphere, nullptr, GameManager::kMsgActivate, nullptr);
        BXVector3 pos;
        gpAPIGameObj->GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &pos);
        // The sphere is placed once. Neither build-up nor implosion calls UpdatePos, so from here
        // on it stays where anticipation last left this object.
        gpAPIGameObj->SetPos(mhSphere, nullptr, nullptr, nullptr, &pos);
    }
    mfTimer = 0.0f;
    // The length of the curve is the length of the state, which is why the timer must restart at
    // zero with it.
    mfDuration = mBuildUpCurve.GetMaxTime();
}

void BossShockwave::UpdateBuildUp(float dt)
{
    if (UpdateSphere(mBuildUpCurve, dt))
        SetNextState(STATE_IMPLODE, 0);
}

void BossShockwave::ExitBuildUp(uint32_t)
{
    FireActions(kArgBuildUpExitActions);
}

void BossShockwave::EnterImplode(uint32_t)
{
    // The hero-inside flag is deliberately left as build-up set it: a hero already in the sphere
    // goes on taking the same damage without a second entry being added.
    FireActions(kArgImplodeEnterActions);
    mfTimer = 0.0f;
    mfDuration = mImplodeCurve.GetMaxTime();
}

void BossShockwave::UpdateImplode(float dt)
{
    if (UpdateSphere(mImplodeCurve, dt))
        SetNextState(STATE_EXPLODE, 0);
}

void BossShockwave::ExitImplode(uint32_t)
{
    // The sphere is gone: a hero still inside stops taking its damage.
    SendDoTRemoval();
    EnableRedTingle(false);
    FireActions(kArgImplodeExitActions);
    // The sphere is only switched off and its handle kept, so that KillCopies can still kill it at
    // the end or on a restart.
    if (mhSphere != kNoGameObjHandle)
        gpAPIGameObj->Activate(mhSphere, nullptr, kActivateOff);
}

void BossShockwave::EnterExplode(uint32_t)
{
    FireActions(kArgExplodeEnterActions);
    // Cleared on entry so that the coming explosion can hit once; TestExplosion sets it again on
    // the first hit.
    muiFlags &= static_cast<uint8_t>(~kFlagExplosionHit);
    const GameObjHandle emitter = CopyTemplate(kArgEmitterTemplate, GAMEOBJ_EMITTER);
    if (emitter != kNoGameObjHandle) {
        mhEmitter = emitter;
        AimEmitter();
    }
    mhRing = CopyTemplate(kArgRingTemplate, GAMEOBJ_3DOBJ);
    if (mhRing != kNoGameObjHandle) {
        BXVector3 pos;
        gpAPIGameObj->GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &pos);
        gpAPIGameObj->SetPos(mhRing, nullptr, nullptr, nullptr, &pos);
    }
    mfTimer = 0.0f;
    mfDuration = mExplodeCurve.GetMaxTime();
}

void BossShockwave::UpdateExplode(float dt)
{
    // Sampling also advances the timer, so it has to come before the end test below, and exactly
    // once per step.
    mfRadius = SampleRadius(mExplodeCurve, dt);
    const float scale = mfRadius * kfRadiusToScale;
    if (mhRing != kNoGameObjHandle)
        gpAPIGameObj->Scale(mhRing, nullptr, BXVector3(scale, scale, scale));
    UpdatePos();
    BXVector3 centre;
    gpAPIGameObj->GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &centre);
    // One mask covers both reasons to skip the test: a harmless shockwave, and an explosion that
    // has already hit the hero.
    if ((muiFlags & (kFlagHarmless | kFlagExplosionHit)) == 0)
        TestExplosion(centre);
    // Posted to itself for a later phase of the frame, so the camera position is read when that
    // message is handled and not during this update.
    if (mhEmitter != kNoGameObjHandle)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgAimEmitter, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_2);
    if (mfTimer > mfDuration)
        End();
}

void BossShockwave::ExitExplode(uint32_t)
{
    FireActions(kArgExplodeExitActions);
}

// --- Sphere and explosion ---------------------------------------------------------------------

float BossShockwave::SampleRadius(const Curve& curve, float dt)
{
    mfTimer += dt;
    float ratio = 0.0f;
    // With a duration of 2 seconds, a timer of 0.5 gives the ratio 0.25. A curve without length
    // avoids the division and jumps to its end as soon as any time has passed. The ratio may
    // slightly exceed 1 on the last step.
    if (mfDuration > 0.0f)
        ratio = mfTimer / mfDuration;
    else if (mfTimer > 0.0f)
        ratio = 1.0f;
    const float value = BossUtil::SampleAtRatio(curve, ratio);
    // Written so that a value that is not a number also ends up as the minimum radius, which keeps
    // the scale of the copies usable.
    return value > kfMinRadius ? value : kfMinRadius;
}

bool BossShockwave::UpdateSphere(const Curve& curve, float dt)
{
    mfRadius = SampleRadius(curve, dt);
    BXVector3 centre;
    // The hero is measured from the sphere's own position; if no sphere could be copied, this
    // object's position stands in and the damage works without a visible sphere.
    if (mhSphere != kNoGameObjHandle) {
        const float scale = mfRadius * kfRadiusToScale;
        gpAPIGameObj->Scale(mhSphere, nullptr, BXVector3(scale, scale, scale));
        gpAPIGameObj->GetPos(mhSphere, nullptr, nullptr, nullptr, nullptr, &centre);
    } else {
        gpAPIGameObj->GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &centre);
    }
    CheckHeroInBuildUpSphere(centre, mfRadius);
    // The comparison is strict: with a duration of 1 second and steps of 0.25, the fourth step
    // reaches 1.0 and stays, and the fifth ends the state.
    return mfTimer > mfDuration;
}

void BossShockwave::CheckHeroInBuildUpSphere(const BXVector3& centre, float radius)
{
    if ((muiFlags & kFlagHarmless) != 0)
        return;
    BXVector3 direction = BossUtil::GetHeroReferencePos() - centre;
    const float distance = std::sqrt(direction.SquaredLength());
    // A hero practically at the centre has no usable direction, so a fixed axis replaces a
    // division by nearly zero.
    direction = distance < kfMinDistance ? BXVector3(0.0f, 0.0f, 1.0f) : direction / distance;

    const bool inside = (muiFlags & kFlagHeroInside) != 0;
    // Only a change of side acts, so the actions fire once per crossing. With a radius of 5, a
    // distance of 4 enters, exactly 5 changes nothing, and 5.5 leaves. The radius moves too, so a
    // hero standing still can cross the border.
    if (inside && distance > radius) {
        SendDoTRemoval();
        FireActions(kArgHeroLeaveActions);
        EnableRedTingle(false);
    } else if (!inside && distance < radius) {
        const float period = LevelFloat(kLevelDoTPeriod);
        // A period that is too short, including the 0 read when there is no level, adds no damage
        // over time, but the hero still counts as inside and the actions and the tingle still
        // start.
        if (period > kfMinDoTPeriod) {
            DoTDataIn dot;
            dot.mHit.type = kDoTHitType;
            dot.mHit.element = kDoTHitElement;
            dot.mHit.damage = static_cast<int32_t>(LevelWord(kLevelDoTDamage));
            dot.mHit.flags = HitData::kFlagDirectionValid;
            dot.mHit.attacker = mStart.mhSource;
            dot.mHit.source = mhSelf;
            dot.mHit.direction = direction;
            dot.mfInterval = period;
            dot.mfRemaining = kfEndlessDoT;
            dot.mhTarget = PlayerData::smPlayerInfo.mhHero;
            // Target and source together identify the entry; SendDoTRemoval names the same pair to
            // end it.
            dot.mhSource = mhSelf;
            // Off the main thread the message must be posted, and the size is passed along because
            // this struct is a local that is gone once the function returns.
            if (gpAPILogic->IsRunningOnMainThread())
                gpAPILogic->SendMessage(DoTManager::smhMyHandle, nullptr, DoTManager::kMsgAdd, &dot);
            else
                gpAPILogic->PostMessage(DoTManager::smhMyHandle, nullptr, DoTManager::kMsgAdd, &dot, sizeof(dot),
                                        ENGINE_STATE_CURRENT_PHASE);
        }
        muiFlags |= kFlagHeroInside;
        FireActions(kArgHeroEnterActions);
        EnableRedTingle(true);
    }
}

// Ends the damage over time of a hero inside the sphere.
void BossShockwave::SendDoTRemoval()
{
    // The flag makes repeated calls harmless: the stop message, the end of the implosion and the
    // destructor may all come here, and only the first call after an entry sends a removal.
    if ((muiFlags & kFlagHeroInside) == 0)
        return;
    muiFlags &= static_cast<uint8_t>(~kFlagHeroInside);
    DoTManager::RemoveTarget_MsgData removal{PlayerData::smPlayerInfo.mhHero, mhSelf};
    // This also runs from the destructor, so the interface may be absent, and a removal during
    // destruction is posted instead of sent.
    if (gpAPILogic != nullptr) {
        if (gpAPILogic->IsRunningOnMainThread() && !gpAPILogic->IsInDestructor())
            gpAPILogic->SendMessage(DoTManager::smhMyHandle, nullptr, DoTManager::kMsgRemoveTargetSource, &removal);
        else
            gpAPILogic->PostMessage(DoTManager::smhMyHandle, nullptr, DoTManager::kMsgRemoveTargetSource, &removal,
                                    sizeof(removal), ENGINE_STATE_CURRENT_PHASE);
    }
    EnableRedTingle(false);
}

void BossShockwave::TestExplosion(const BXVector3& centre)
{
    const BXVector3 toHero = BossUtil::GetHeroReferencePos() - centre;
    // Comparing squares saves a root: with a radius of 3 and an offset of (2, 2, 0), 9 is greater
    // than 8 and the hero is in reach. Without a level there is no damage value, so nothing is
    // tested.
    if (!(mfRadius * mfRadius > toHero.SquaredLength()) || mpLevel == nullptr)
        return;
    PSRayIntersectionIn ray;
    ray.start = centre;
    // The vector is the whole offset from the centre to the hero, not a unit direction.
    ray.rayVector = toHero;
    ray.radius = 0.0f;
    ray.flags = 0;
    ray.objectMask = kExplosionRayObjectMask;
    ray.environmentMask = kExplosionRayMapMask;
    PSRayIntersectionOut hit;
    gpAPIPhysic->RayIntersect(ray, hit);
    // Being in range is not enough; the ray must end on an object. Otherwise the hit flag stays
    // clear and the next step tries again, so a hero leaving cover can still be struck while the
    // explosion lasts.
    if (hit.result != PSRayIntersectionOut::kResultObject)
        return;
    muiFlags |= kFlagExplosionHit;
    VNShockwaveHurtData hurt;
    hurt.mHit.damage = static_cast<int32_t>(LevelWord(kLevelExplosionDamage));
    hurt.mHit.attacker = mStart.mhSource;
    hurt.mHit.source = mhSelf;
    hurt.mOrigin = centre;
    gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhHero, nullptr, VantorHurt::kMsgShockwaveHurt, &hurt,
                            sizeof(hurt), ENGINE_STATE_CURRENT_PHASE);
}

void BossShockwave::AimEmitter()
{
    // Covers an emitter template that is not set or could not be copied, since the aim message can
    // come in from outside at any time.
    if (mhEmitter == kNoGameObjHandle)
        return;
    BXVector3 pos, camera;
    gpAPIGameObj->GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &pos);
    gpAPIGameObj->GetPos(PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_DEFAULT, 0), nullptr, nullptr, nullptr,
                         nullptr, &camera);
    const BXVector3 up(0.0f, 1.0f, 0.0f);
    // The front axis points from the shockwave to the camera, so the effect faces the viewer; it
    // is passed on without being normalised.
    const BXVector3 front = camera - pos;
    gpAPIGameObj->SetPos(mhEmitter, nullptr, &up, &front, &pos);
}

void BossShockwave::UpdatePos()
{
    // Without the follow flag or a source the shockwave stays put. When following, the source's
    // orientation is taken over only on request, otherwise just its position.
    if (!mStart.mbFollowSource || mStart.mhSource == kNoGameObjHandle)
        return;
    BXVector3 up, front, pos;
    gpAPIGameObj->GetPos(mStart.mhSource, nullptr, nullptr, &up, &front, &pos);
    if (mStart.mbCopySourceAxes)
        gpAPIGameObj->SetPos(kSelf, nullptr, &up, &front, &pos);
    else
        gpAPIGameObj->SetPos(kSelf, nullptr, nullptr, nullptr, &pos);
}

void BossShockwave::EnableRedTingle(bool enable)
{
    if (enable)
        BossUtil::StartRedTingle(muiTingle);
    else
        BossUtil::StopRedTingle(muiTingle);
}

// --- Objects ----------------------------------------------------------------------------------

GameObjHandle BossShockwave::CopyTemplate(size_t field, uint32_t type) const
{
    const BaseArgs* args = GetArgs();
    const uint32_t name = args != nullptr ? args->ReadField<uint32_t>(field, kNoName) : kNoName;
    // Missing arguments, an unset name and an object that is not found all give the empty handle.
    // Callers test for it and carry on without that visual.
    if (name == kNoName)
        return kNoGameObjHandle;
    const GameObjHandle found = gpAPIGameObj->FindGameObjFromCRC(static_cast<GameObjectTypes_e>(type), name);
    if (found == kNoGameObjHandle)
        return kNoGameObjHandle;
    const GameObjHandle copy = gpAPIGameObj->Copy(found, nullptr, nullptr, 0);
    if (copy != kNoGameObjHandle)
        gpAPIGameObj->Activate(copy, nullptr, GLAPIGameObj::kActivateOn);
    return copy;
}

void BossShockwave::KillCopies()
{
    if (mhSphere != kNoGameObjHandle)
        gpAPIGameObj->Kill(mhSphere, nullptr);
    if (mhRing != kNoGameObjHandle)
        gpAPIGameObj->Kill(mhRing, nullptr);
    // Resetting the handles keeps a later call, or a state still running, from addressing killed
    // objects.
    mhSphere = kNoGameObjHandle;
    mhRing = kNoGameObjHandle;
}

void BossShockwave::End()
{
    // The source learns of the end by a posted message, so its reaction does not run in the middle
    // of this shutdown. A stopped run reports its end in the same way as a finished one.
    if (mStart.mhSource != kNoGameObjHandle)
        gpAPILogic->PostMessage(mStart.mhSource, nullptr, kMsgEnded, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    gpAPIGameObj->Kill(kSelf, nullptr);
    KillCopies();
}

void BossShockwave::FireActions(size_t field) const
{
    ManagerMessaging::FireActionList(GetArgs(), field);
}
