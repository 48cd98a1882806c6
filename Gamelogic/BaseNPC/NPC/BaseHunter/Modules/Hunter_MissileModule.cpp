/*
 * Launches a salvo of missiles set up by a preset and lets the hero catch one of them and send it
 * back. Two state slots run side by side: SLOT_FIRING launches and steps the missiles, while
 * SLOT_LOCK takes the missile in miLocked through approach, dodge window, carrying and return. The
 * firing state sets miLocked at launch, leaves that missile's explosion to the lock slot and
 * cannot end by itself until miLocked is cleared. UpdatePreset has to run before anything counts
 * missiles, because the count comes from mpPreset; both activation and a new salvo call it first.
 */
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Modules/Hunter_MissileModule.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Modules/Hunter_ProjectileModule.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Presets = GLArgBlockArray<BaseArgs>;
using Settings = Hunter_MissileModule::Settings;
using Preset = Hunter_MissileModule::Preset;

constexpr float kTwoPi = 6.2831855f;
constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kNoSaved = 0;
constexpr uint32_t kCueTree = 0;
// The animation cue plays with its first value (flags) set to 1.
constexpr uint32_t kCueFlags = 1;
constexpr uint32_t kHeldWord = 0;

BXVector3 Unit(const BXVector3& v)
{
    BXVector3 out = v;
    out.TryNormalize();
    return out;
}

} // namespace

// Looks up the template object, the animation cue and the dodge bone by name. Without settings or
// a template the constructor stops early; the states are set up by then, but UpdatePreset will
// make no missiles.
Hunter_MissileModule::Hunter_MissileModule(const Settings* settings) : BaseModule(STATE_COUNT, SLOT_COUNT)
{
    SetUpStates();
    mpSettings = settings;
    if (PresetCount() != 0)
        muiPresetIndex = 0;
    const uint32_t name = settings != nullptr ? settings->ReadField<uint32_t>(Settings::kTemplate, kNoName) : kNoName;
    mhTemplate = name != kNoName ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, name) : kNoGameObjHandle;
    if (mhTemplate == kNoGameObjHandle)
        return;
    GLAPIGameObj::Activate(mhTemplate, nullptr, 0);
    // settings is not null from here on: a null one leaves name at kNoName, hence no template, and
    // has returned above.
    const uint32_t animation = settings->ReadField<uint32_t>(Settings::kAnimation, kNoName);
    if (animation != kNoName)
        mhAnimation = GLAPIResource::FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, animation);
    muiBone = GLAPI3dObj::FindBoneIndexFromCRC(mhTemplate, nullptr,
                                               settings->ReadField<uint32_t>(Settings::kDodgeBone, kNoName));
}

Hunter_MissileModule::~Hunter_MissileModule()
{
    // The bookkeeping is cleared along with the objects, so no index or count refers to a missile
    // that KillMissiles has removed.
    miLocked = kNoMissile;
    muiTingle = kNoTingle;
    muiFlyingCount = 0;
    KillMissiles();
}

void Hunter_MissileModule::SetUpStates()
{
    using M = Hunter_MissileModule;
    // Each state gets only an update, an enter and an exit function; the other callbacks stay null
    // and no state has a parent.
    const auto set = [this](uint32_t state, StepFn update, TransitionFn enter, TransitionFn exit) {
        SetStateFn(state, update, enter, exit, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    };
    set(STATE_FIRING, static_cast<StepFn>(&M::UpdateFiring), static_cast<TransitionFn>(&M::EnterFiring),
        static_cast<TransitionFn>(&M::ExitFiring));
    set(STATE_LOCKED_ON_VN, static_cast<StepFn>(&M::UpdateLockedOnVN), static_cast<TransitionFn>(&M::EnterLockedOnVN),
        static_cast<TransitionFn>(&M::ExitLockedOnVN));
    set(STATE_WAIT_FOR_DODGE, static_cast<StepFn>(&M::UpdateWaitForDodge),
        static_cast<TransitionFn>(&M::EnterWaitForDodge), static_cast<TransitionFn>(&M::ExitWaitForDodge));
    set(STATE_DODGE_LINKED, static_cast<StepFn>(&M::UpdateDodgeLinked), static_cast<TransitionFn>(&M::EnterDodgeLinked),
        static_cast<TransitionFn>(&M::ExitDodgeLinked));
    set(STATE_WAIT_FOR_REVENGE, static_cast<StepFn>(&M::UpdateWaitForRevenge),
        static_cast<TransitionFn>(&M::EnterWaitForRevenge), static_cast<TransitionFn>(&M::ExitWaitForRevenge));
}

const Projectile& Hunter_MissileModule::GetMissile(uint32_t i) const
{
    BU_ASSERT(i < kMissileCount, "missile index past the launcher");
    return maMissiles[i];
}

// Zero without settings, which also keeps UpdatePreset from reading a preset through a null
// pointer.
uint32_t Hunter_MissileModule::PresetCount() const
{
    if (mpSettings == nullptr)
        return 0;
    return Presets::At(*mpSettings, Settings::kPresets).GetCount(*mpSettings, Preset::kFieldsEnd);
}

// The preset's missiles, at most the launcher's ten.
uint32_t Hunter_MissileModule::GetMissileCount() const
{
    // Without a preset the count is 0, so the loops over GetMissileCount do nothing. A preset
    // asking for 12 missiles gets 10, the size the array index must stay below.
    return mpPreset != nullptr ? std::min(mpPreset->ReadField<uint32_t>(Preset::kMissiles, 0), kMissileCount) : 0;
}

// Null without a preset; otherwise it points into the preset's own data, so it is tied to the
// current mpPreset.
const Projectile::PhaseList* Hunter_MissileModule::PhaseListAt(uint32_t offset) const
{
    return mpPreset != nullptr ? &Projectile::PhaseList::At(*mpPreset, offset) : nullptr;
}

// A new preset drops the missiles of the previous one; the missiles are
// copied from the template once per preset.
void Hunter_MissileModule::UpdatePreset()
{
    const Preset* preset = nullptr;
    if (muiPresetIndex < PresetCount())
        preset = static_cast<const Preset*>(Presets::At(*mpSettings, Settings::kPresets).Get(muiPresetIndex));
    // Presets are compared by address. The first call finds mpPreset null and has nothing to drop;
    // a call with the same preset keeps the missiles already made. The lock and the flying count
    // must go with the old objects, since miLocked indexes the array that is about to be reset.
    if (preset != mpPreset && mpPreset != nullptr) {
        muiFlyingCount = 0;
        muiTingle = kNoTingle;
        miLocked = kNoMissile;
        KillMissiles();
    }
    mpPreset = preset;
    if (mhTemplate == kNoGameObjHandle)
        return;
    // Starts at the number already made, so a repeated call with the same preset copies nothing.
    // After a preset change KillMissiles has set that number to 0 and the full count is made
    // again.
    for (uint32_t i = muiMissilesMade; i < GetMissileCount(); ++i)
        maMissiles[i].Initialize(mhTemplate, mpSettings);
    muiMissilesMade = std::max(muiMissilesMade, GetMissileCount());
}

void Hunter_MissileModule::KillMissiles()
{
    for (uint32_t i = 0; i < muiMissilesMade; ++i) {
        if (maMissiles[i].GetObject() != kNoGameObjHandle)
            GLAPIGameObj::Kill(maMissiles[i].GetObject(), nullptr);
        // Resetting the entry drops the handle of the killed object, so a later Activate or
        // UpdatePreset does not meet it again.
        maMissiles[i] = Projectile();
    }
    muiMissilesMade = 0;
}

void Hunter_MissileModule::DeactivateMissiles()
{
    for (uint32_t i = 0; i < GetMissileCount(); ++i)
        maMissiles[i].Deactivate();
}

// Returns 1 for the messages handled here, even if nothing changed, and passes the others to
// BaseModule.
uint32_t Hunter_MissileModule::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgStart:
        SetNextState(STATE_FIRING, SLOT_FIRING);
        return 1;
    case kMsgExpire:
        // Goes over the whole array, not just the preset's count, so entries without an object get
        // the call too.
        for (Projectile& missile : maMissiles)
            missile.ExpireSoon();
        return 1;
    case kMsgMeanPos:
        // With no missile in flight the buffer is left untouched although the answer is still 1,
        // so the sender should preset it. The buffer must hold three floats.
        if (muiFlyingCount != 0 && data != nullptr) {
            const float mean[3] = {mMeanPos.x, mMeanPos.y, mMeanPos.z};
            std::memcpy(data, mean, sizeof(mean));
        }
        return 1;
    default:
        return BaseModule::HandleMessage(id, data);
    }
}

uint32_t Hunter_MissileModule::HandleMessageWhenActive(uint32_t id, void* data)
{
    return id == kMsgAccepted ? 1 : BaseModule::HandleMessageWhenActive(id, data);
}

void Hunter_MissileModule::Activate(LogicModuleEnabled_MsgData&)
{
    // Must come first: the loop below takes its count from the preset chosen here, and the objects
    // it switches on may only just have been made.
    UpdatePreset();
    muiTingle = kNoTingle;
    muiFlyingCount = 0;
    miLocked = kNoMissile;
    for (uint32_t i = 0; i < GetMissileCount(); ++i) {
        if (maMissiles[i].GetObject() != kNoGameObjHandle)
            GLAPIGameObj::Activate(maMissiles[i].GetObject(), nullptr, GLAPIGameObj::kActivateOn);
    }
    // Activation fires nothing; the salvo waits for kMsgStart.
    SetNextState(kNoState, SLOT_FIRING);
}

void Hunter_MissileModule::Deactivate(LogicModuleDisabled_MsgData&)
{
    DeactivateMissiles();
    // Leaving STATE_FIRING runs ExitFiring, which also ends the lock slot.
    SetNextState(kNoState, SLOT_FIRING);
}

uint32_t Hunter_MissileModule::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionDodge:
        // Leaving the dodge window this way runs ExitWaitForDodge with miLocked still set, so the
        // close actions fire and the tingle stops before the hero carries the missile.
        SetNextState(STATE_DODGE_LINKED, SLOT_LOCK);
        return 1;
    case kActionRevenge:
        SetNextState(STATE_WAIT_FOR_REVENGE, SLOT_LOCK);
        return 1;
    case kActionPreset: {
        // Takes effect at the next salvo or activation.
        const int32_t index = Hunter_ProjectileModule::DifficultyIndex(context);
        // An index outside the preset list is ignored and the previous choice stays.
        if (index >= 0 && static_cast<uint32_t>(index) < PresetCount())
            muiPresetIndex = static_cast<uint32_t>(index);
        return 1;
    }
    default:
        return BaseModule::HandleAction(context);
    }
}

// Spreads the launch directions over a cone around dir, kfRingAngle away from it. For a level dir
// and 4 missiles, t is 0, 90, 180 and 270 degrees, so they lean towards c, up, away from c and
// down. count must not be 0, and EnterFiring returns before that can happen.
BXVector3 Hunter_MissileModule::RingDirection(const BXVector3& dir, uint32_t i, uint32_t count)
{
    const BXVector3 a = BXVector3::sUnitY;
    const BXVector3 c = dir ^ a;
    const float t = static_cast<float>(i) * kTwoPi / static_cast<float>(count);
    return (a * std::sin(t) + c * std::cos(t)) * std::sin(kfRingAngle) + dir * std::cos(kfRingAngle);
}

void Hunter_MissileModule::PlayCue(const Projectile& missile) const
{
    AnimCueGetParams cue;
    cue.muiTree = kCueTree;
    cue.muiNameCRC = kAnimCue;
    AnimCuePlayParams play;
    play.muiFlags = kCueFlags;
    play.muiCue = mhAnimation;
    gpAPIAnimation->AnimCuePlay(missile.GetObject(), nullptr, cue, &play);
}

// The sender goes into the action context, so the fired actions can refer to the missile
// concerned; the salvo list has none and passes kNoGameObjHandle.
void Hunter_MissileModule::FireList(uint32_t offset, GameObjHandle sender) const
{
    if (mpSettings == nullptr)
        return;
    ActionContext context(sender, kNoSaved);
    TriggerHelper::Fire(mpSettings, offset, &context);
}

GameObjHandle Hunter_MissileModule::LockedObject() const
{
    if (miLocked == kNoMissile)
        return kNoGameObjHandle;
    BU_ASSERT(miLocked >= 0 && uint32_t(miLocked) < kMissileCount, "locked missile past the launcher");
    return maMissiles[miLocked].GetObject();
}

float Hunter_MissileModule::LockDistance() const
{
    return mpPreset != nullptr ? mpPreset->ReadField<float>(Preset::kLockDistance, 0.0f) : 0.0f;
}

// Measured to the hero position shared by all projectiles, which the firing state refreshes, not
// to a position read here. Without a locked missile the result is 0, which would count as within
// lock distance, so callers test miLocked first.
float Hunter_MissileModule::LockedDistanceToHero() const
{
    if (miLocked == kNoMissile)
        return 0.0f;
    BU_ASSERT(miLocked >= 0 && uint32_t(miLocked) < kMissileCount, "locked missile past the launcher");
    return (maMissiles[miLocked].GetPosition() - Projectile::smvVantorPos).Length();
}

// --- Salvo ----------------------------------------------------------------

void Hunter_MissileModule::EnterFiring(uint32_t)
{
    // State of the previous salvo is cleared before UpdatePreset, which is also the point where a
    // preset chosen by action takes effect.
    muiTingle = kNoTingle;
    muiFlyingCount = 0;
    miLocked = kNoMissile;
    UpdatePreset();
    DeactivateMissiles();
    FireList(Settings::kSalvoActions, kNoGameObjHandle);
    const uint32_t count = GetMissileCount();
    // Nothing to launch: the next post-physics update finds no flying and no locked missile and
    // ends the state.
    if (count == 0)
        return;

    // The shared hero position is set before the launches, so the missiles do not start with the
    // one left from an earlier salvo.
    const BXVector3 heroPoint = Projectile::GetHeroAimPos();
    Projectile::smvVantorPos = heroPoint;
    const BXVector3 origin = Projectile::GetMuzzlePos();
    BXVector3 heroVelocity;
    gpAPIPhysic->GetLinearVelocity(PlayerData::smPlayerInfo.mhHero, nullptr, heroVelocity);
    // ComputeAimPos starts from the hero's aim point and adjusts it for his velocity and the
    // launch speed.
    BXVector3 aim = heroPoint;
    PhysicUtil::ComputeAimPos(aim, heroVelocity, origin, kfLaunchSpeed);
    const BXVector3 dir = Unit(aim - origin);

    const Projectile::PhaseList* leaderList = PhaseListAt(Preset::kLeaderPhases);
    const Projectile::PhaseList* followerList = PhaseListAt(Preset::kFollowerPhases);
    GameObjHandle leader = kNoGameObjHandle;
    // Missile 0 flies the leader phases and the others the follower phases with the leader as
    // target, so it has to be launched first for its handle to be known.
    for (uint32_t i = 0; i < count; ++i) {
        Projectile& missile = maMissiles[i];
        if (!missile.Launch(origin, RingDirection(dir, i, count), mpPreset, i == 0 ? leaderList : followerList))
            continue;
        if (i == 0) {
            leader = missile.GetObject();
        } else {
            missile.SetTarget(leader, Projectile::kOwnFrame, true);
            missile.AddFlags(Projectile::kFlagNoNearTarget);
        }
        missile.AddFlags(Projectile::kFlagCorkscrew);
        // The first missile that really launches becomes the locked one, normally the leader. If
        // missile 0 fails and missile 1 launches, miLocked is 1. The lock slot starts only here,
        // so a salvo without a launch leaves it alone.
        if (miLocked == kNoMissile) {
            miLocked = static_cast<int32_t>(i);
            missile.AddFlags(Projectile::kFlagLocked);
            SetNextState(STATE_LOCKED_ON_VN, SLOT_LOCK);
        }
        PlayCue(missile);
    }
}

void Hunter_MissileModule::UpdateFiring(float)
{
    // The missiles are stepped in a later phase of the frame, not in the state update itself.
    CallPostUpdate(ENGINE_STATE_FLUSH_PHASE_2, static_cast<StepFn>(&Hunter_MissileModule::PostPhysicUpdateFiring));
}

void Hunter_MissileModule::PostPhysicUpdateFiring(float dt)
{
    Projectile::smvVantorPos = PlayerData::GetHeroPos().GetRow(3);
    muiFlyingCount = 0;
    BXVector3 sum;
    for (uint32_t i = 0; i < GetMissileCount(); ++i) {
        Projectile& missile = maMissiles[i];
        if (!missile.IsActive())
            continue;
        if (missile.Update(dt)) {
            ++muiFlyingCount;
            // Only missiles still flying after their step count towards the mean position. One
            // that ends in this step is handled at once, unless it is the locked one, whose
            // explosion may have to be held back by CheckLockedMissileExplosion.
            sum = sum + missile.GetPosition();
        } else if (static_cast<int32_t>(i) != miLocked) {
            HandleMissileExplosion(missile);
        }
    }
    // With none flying the last mean stays, which also avoids dividing by 0.
    if (muiFlyingCount != 0)
        mMeanPos = sum / static_cast<float>(muiFlyingCount);
    // The locked missile keeps the salvo open even when it is not flying, as while the hero
    // carries it or its explosion is held.
    if (muiFlyingCount == 0 && miLocked == kNoMissile)
        SetNextState(kNoState, SLOT_FIRING);
}

void Hunter_MissileModule::ExitFiring(uint32_t)
{
    DeactivateMissiles();
    gpAPILogic->SendMessage(kSelf, nullptr, kMsgSalvoEnded, nullptr);
    // The lock states depend on a missile of this salvo, so the lock slot ends with it.
    SetNextState(kNoState, SLOT_LOCK);
}

// Fires one list for each cause flag set, then the general explosion list in every case. A missile
// with both kFlagImpact and kFlagBlast fires three lists: impact, blast, explosion.
void Hunter_MissileModule::HandleMissileExplosion(const Projectile& missile) const
{
    struct CauseList {
        uint16_t cause;
        uint32_t offset;
    };
    static constexpr CauseList kLists[] = {{Projectile::kFlagImpact, Settings::kImpactActions},
                                           {Projectile::kFlagCause2, Settings::kCause2Actions},
                                           {Projectile::kFlagCause4, Settings::kCause4Actions},
                                           {Projectile::kFlagExpired, Settings::kExpiryActions},
                                           {Projectile::kFlagBlast, Settings::kBlastActions}};
    for (const CauseList& list : kLists) {
        if ((missile.GetFlags() & list.cause) != 0)
            FireList(list.offset, missile.GetObject());
    }
    FireList(Settings::kExplosionActions, missile.GetObject());
}

// --- The locked missile ------------------------------------------------------

// True once the locked missile has ended: while the countdown runs the hero
// is told the explosion is held; then it is handled and slot 1 ends.
bool Hunter_MissileModule::CheckLockedMissileExplosion()
{
    if (miLocked == kNoMissile || maMissiles[miLocked].IsActive())
        return false;
    // With a countdown of 3, three calls post the held message and the fourth handles the
    // explosion. The result is true in all four, so true alone does not mean the explosion is
    // done; a caller that needs this must enter with a countdown of 0.
    if (muiExplosionCountdown != 0) {
        const uint32_t held = kHeldWord;
        gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgDodgeClose, &held, sizeof(held),
                                ENGINE_STATE_CURRENT_PHASE);
        --muiExplosionCountdown;
        return true;
    }
    // The missile is read through miLocked, so the lists fire before the index is cleared.
    // Clearing it before the state change keeps ExitWaitForDodge from firing the close actions a
    // second time, and lets the firing state end.
    HandleMissileExplosion(maMissiles[miLocked]);
    FireList(Settings::kDodgeCloseActions, maMissiles[miLocked].GetObject());
    gpAPILogic->SendMessage(kSelf, nullptr, kMsgSalvoEnded, nullptr);
    miLocked = kNoMissile;
    SetNextState(kNoState, SLOT_LOCK);
    return true;
}

void Hunter_MissileModule::EnterLockedOnVN(uint32_t)
{
    FireList(Settings::kLockActions, LockedObject());
    // No hold outside the dodge window: a missile that ends in this state is handled on the next
    // update.
    muiExplosionCountdown = 0;
}

void Hunter_MissileModule::UpdateLockedOnVN(float)
{
    if (CheckLockedMissileExplosion())
        return;
    // Opens the dodge window once the missile is nearer than the preset's lock distance. With no
    // preset the distance is 0 and the window stays shut.
    if (miLocked != kNoMissile && LockedDistanceToHero() < LockDistance())
        SetNextState(STATE_WAIT_FOR_DODGE, SLOT_LOCK);
}

void Hunter_MissileModule::ExitLockedOnVN(uint32_t)
{
    // Skipped when the missile exploded, since miLocked is already cleared then; the list marks
    // the end of a lock on a missile that still exists.
    if (miLocked != kNoMissile)
        FireList(Settings::kLockEndActions, LockedObject());
}

void Hunter_MissileModule::EnterWaitForDodge(uint32_t)
{
    StartTingle();
    const GameObjHandle leader = LockedObject();
    // The hero receives the handle of the locked missile along with the news that he may dodge.
    gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgDodgeOpen, &leader, sizeof(leader),
                            ENGINE_STATE_CURRENT_PHASE);
    FireList(Settings::kDodgeOpenActions, leader);
    // From now on an explosion is held for this many updates, which leaves the hero time to answer
    // with the dodge action even if the missile has just ended.
    muiExplosionCountdown = kExplosionHold;
}

void Hunter_MissileModule::UpdateWaitForDodge(float)
{
    if (CheckLockedMissileExplosion())
        return;
    // The window closes farther out than it opens, so a missile hovering at the limit does not
    // toggle it. With a lock distance of 10 and a hysteresis of, say, 2, it opens below 10 and
    // closes above 12.
    if (miLocked != kNoMissile && LockedDistanceToHero() > LockDistance() + kfLockHysteresis)
        SetNextState(STATE_LOCKED_ON_VN, SLOT_LOCK);
}

void Hunter_MissileModule::ExitWaitForDodge(uint32_t)
{
    if (miLocked != kNoMissile)
        FireList(Settings::kDodgeCloseActions, LockedObject());
    // Sent without data, unlike the message posted while an explosion is held, which carries a
    // word. It goes out on every way of leaving the window, also after an explosion.
    gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgDodgeClose, nullptr, 0,
                            ENGINE_STATE_CURRENT_PHASE);
    StopTingle();
}

// A steady danger-sense tingle on the base effect; refused (kNoTingle) when
// tingles are off or the hero answers that it refuses one.
void Hunter_MissileModule::StartTingle()
{
    muiTingle = ArkelSenseTingle::ActivateFX(Enums::ARKELSENSETINGLE_STEADY, false, Enums::ARKELSENSETINGLECOLOR_0);
}

void Hunter_MissileModule::StopTingle()
{
    if (muiTingle != kNoTingle)
        ArkelSenseTingle::DeactivateFX(muiTingle);
    muiTingle = kNoTingle;
}

// The hero carries the missile: it stops flying and shows, its speed
// measured from its bone.
void Hunter_MissileModule::EnterDodgeLinked(uint32_t)
{
    if (miLocked == kNoMissile)
        return;
    Projectile& missile = maMissiles[miLocked];
    // With the active flag cleared the firing state no longer moves the missile. The same flag is
    // what makes a missile look ended, so the carrying state must not call
    // CheckLockedMissileExplosion.
    missile.ClearFlags(Projectile::kFlagActive);
    missile.SetVisible(true);
    GLAPIGameObj::Activate(missile.GetObject(), nullptr, GLAPIGameObj::kActivateOn);
    // First sample for the speed; without it the first update would measure from an old bone
    // position.
    GLAPI3dObj::BoneGetWorldPos(missile.GetObject(), nullptr, muiBone, nullptr, nullptr, nullptr, &mPreviousBonePos);
    gpAPILogic->SendMessage(kSelf, nullptr, kMsgCarried, nullptr);
}

void Hunter_MissileModule::UpdateDodgeLinked(float dt)
{
    // A zero time step is skipped whole, keeping the old sample, so the movement counts in the
    // next update instead of being divided by 0.
    if (miLocked == kNoMissile || dt <= 0.0f)
        return;
    Projectile& missile = maMissiles[miLocked];
    BXVector3 bone;
    GLAPI3dObj::BoneGetWorldPos(missile.GetObject(), nullptr, muiBone, nullptr, nullptr, nullptr, &bone);
    // A bone that moved 0.5 units in 0.05 seconds gives a speed of 10, so the missile has the
    // speed of the carrying motion when it is released.
    missile.SetSpeed((bone - mPreviousBonePos).Length() / dt);
    mPreviousBonePos = bone;
}

void Hunter_MissileModule::ExitDodgeLinked(uint32_t)
{
    if (miLocked == kNoMissile)
        return;
    Projectile& missile = maMissiles[miLocked];
    BXVector3 up, at, position;
    // The carrying animation moves the bone, not the object's own position. Placing the object at
    // the bone before flight resumes keeps the missile from jumping back to where it was caught.
    GLAPI3dObj::BoneGetWorldPos(missile.GetObject(), nullptr, muiBone, nullptr, &up, &at, &position);
    GLAPIGameObj::SetPos(missile.GetObject(), nullptr, &up, &at, &position);
    PlayCue(missile);
    // Only the missile's flag goes; miLocked stays, because the return state still follows this
    // missile and waits for its explosion.
    missile.ClearFlags(Projectile::kFlagLocked);
    missile.AddFlags(Projectile::kFlagActive);
    // The flight starts again from the first of the leader phases, whichever phase the missile was
    // caught in and even if it was launched as a follower.
    missile.SetNextPhase(0, PhaseListAt(Preset::kLeaderPhases));
    gpAPILogic->SendMessage(kSelf, nullptr, kMsgReleased, nullptr);
}

void Hunter_MissileModule::EnterWaitForRevenge(uint32_t)
{
    // Clears what the dodge window left of the hold. Otherwise the first true from
    // CheckLockedMissileExplosion could be a held one, and the update would end this state before
    // the explosion was handled.
    muiExplosionCountdown = 0;
}

// The camera follows the missile sent back until it explodes.
void Hunter_MissileModule::UpdateWaitForRevenge(float)
{
    if (CheckLockedMissileExplosion()) {
        gpAPILogic->SendMessage(kSelf, nullptr, kMsgRevengeEnded, nullptr);
        SetNextState(kNoState, SLOT_LOCK);
        return;
    }
    // The pan is requested anew on each update with the missile's current position; with no active
    // camera the missile simply flies on.
    const GameObjHandle camera = CameraManager::GetActiveCamHandle();
    if (camera == kNoGameObjHandle || miLocked == kNoMissile)
        return;
    CameraPanToPointData pan{};
    pan.mPoint = maMissiles[miLocked].GetPosition();
    pan.mfPanSpeed = kfPanSpeed;
    pan.mhRequester = kNoGameObjHandle;
    gpAPILogic->SendMessage(camera, nullptr, Camera3rd::kMsgCameraPanToPoint, &pan);
}

void Hunter_MissileModule::ExitWaitForRevenge(uint32_t)
{
    // Also covers leaving before the explosion: with miLocked cleared, the firing state can end
    // once no missile is flying.
    miLocked = kNoMissile;
}
