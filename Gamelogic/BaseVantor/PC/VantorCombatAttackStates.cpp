// The states that play ordinary attacks: a stand-alone attack, a
// single-target attack (and its web-rush twin), a signature hit, a jump
// onto an enemy and the move to a combat location.
#include <algorithm>
#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The stand-alone attack's first section.
constexpr uint32_t kStandAloneFlags = 24;
constexpr uint8_t kStandAloneTransition = 2;
constexpr float kfStandAloneBlend = 0.05f;
constexpr float kfWeight = 1.0f;
constexpr float kfDefaultSpeed = 1.0f;
// Attack types of the single-target states.
constexpr uint32_t kAttackTypeSingle = 1;
constexpr uint32_t kAttackTypeDodgeAttack = 2;
constexpr uint32_t kAttackTypeSignature = 22;
constexpr uint32_t kAttackTypeLeadIn = 26;
// Attack types in this mask enter the single-target state without a look-at. Types 1, 22 and 26
// named above are in it; type 2 is not, so a dodge attack does get the look-at and reaches the
// forced-block clear nested under the same test.
constexpr uint32_t kNoLookAtTypes = CombatBits({1, 22, 23, 26, 30});
// Close-up moves and the pan their camera gets each frame.
constexpr uint32_t kCloseUpNodes[] = {446, 447};
constexpr float kfCloseUpRaise = 1.0f;
constexpr float kfCloseUpPanSpeed = skfPi;

bool IsCloseUpNode(uint32_t node)
{
    return std::find(std::begin(kCloseUpNodes), std::end(kCloseUpNodes), node) != std::end(kCloseUpNodes);
}

} // namespace

// Does nothing without an active camera or a logic API, so callers need no check of their own. The
// const_cast only fits SendMessage's parameter type; a receiver must not write through the
// pointer.
void VantorCombat::SendToActiveCamera(uint32_t id, const void* data) const
{
    const GameObjHandle camera = CameraManager::GetActiveCamHandle();
    if (camera != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(camera, nullptr, id, const_cast<void*>(data));
}

void VantorCombat::EnterStandAloneAttack(uint32_t)
{
    // Remember the target before the target data is reset below.
    mhPreviousTarget = mhMainTarget;
    mMainTargetData.Reset();
    GLAPIGameObj::TimerStart(mauiTimers[TIMER_STREAK_DECREMENT]);
    InitCombatMoveData(kNoCombatState);
    InitLookAtData(mahSectionAnims[kSectionStart], mhMainTarget);
    // Other states can leave both settings changed: EnterMoveCombatLocation sets the disable flag
    // and a type 1 attack switches gravity off. This attack starts with collision and gravity
    // restored.
    SetCombatDisableCollisionFlag(false);
    ActivateGravity(true);
    InitAnimTree();
    // Only the hero's start section is played here, on kCombatSectionCue. UpdateStandAloneAttack
    // compares the same cue with the same section to tell whether the attack still runs.
    if (Vantor* hero = GetVantor(); hero != nullptr)
        SectionTree().Play(kCombatSectionCue, mahSectionAnims[kSectionStart], kStandAloneFlags, kStandAloneTransition,
                           kfStandAloneBlend, 0.0f, StandAloneSpeed(), kfWeight,
                           AnimCueParams::kDefaultTransitionFlags);
    ModifyMoveByAnimScaleIfNeeded(kSectionStart, false, true);
}

// Works in two phases. While the start section plays, only the look-at advances and no transition
// is tried, not even the hurt one. Once the cue plays something else, module transitions are tried
// first, then hurt.
void VantorCombat::UpdateStandAloneAttack(float dt)
{
    Vantor* hero = GetVantor();
    const ResourceHandle first = mahSectionAnims[kSectionStart];
    // An empty start section skips the waiting phase, so a move without that animation cannot hold
    // the state here.
    if (hero != nullptr && first != kNoResourceHandle && SectionTree().GetPlaying(kCombatSectionCue) == first) {
        UpdateLookAt(dt, false);
        return;
    }
    // The module check stands first in the condition, so it runs even when there is no hero.
    if (CheckModuleTransition(dt) || hero == nullptr)
        return;
    hero->CheckTransition(Vantor::CHECK_COMBAT_HURT, dt);
}

void VantorCombat::ExitStandAloneAttack(uint32_t)
{
    KillCombatWebRope(nullptr, true);
    ClearOverrideCamera();
}

void VantorCombat::EnterSingleTargetAttack(uint32_t previous)
{
    // Without a move there is no node or attack type to play. Control goes back to the default
    // module before anything is set up.
    if (mCurrentMove.mpMove == nullptr) {
        AskDefaultModule();
        return;
    }
    if (IsCloseUpNode(mCurrentMove.muiCombatNode))
        RegisterCloseUpCamera();
    mTouchedEnemies.Clear();
    DefaultEnterStateSetup(previous);
    const uint32_t type = mCurrentMove.muiAttackType;
    // Type 1 plays without gravity. ActivateGravity also sets the move-by-animation bit, so both
    // change together.
    if (type == kAttackTypeSingle)
        ActivateGravity(false);
    if (!IsInMask(kNoLookAtTypes, type)) {
        InitLookAtData(mahSectionAnims[kSectionStart], mhMainTarget);
        if (type == kAttackTypeDodgeAttack)
            mCombatHelper.ClearForceBlockedAttack(mhMainTarget);
    }
    // A type 26 attack opens with its lead-in section; other types go straight to the start
    // section.
    PlayOnBothSides(type == kAttackTypeLeadIn ? kSectionLeadIn : kSectionStart);
    // The signature framing is sent only when a type 22 attack follows a jump; from another state
    // the camera keeps its framing.
    if (previous == VNCOMBAT_JUMP && type == kAttackTypeSignature)
        SendToActiveCamera(Camera3rdCombat::kMsgFramingOverride, &mSignatureCamera);
}

void VantorCombat::UpdateSingleTargetAttack(float dt)
{
    // Registering a camera does not make it the active one: the request may be refused, and the
    // handle is remembered even then. The pan is therefore sent only while the remembered camera
    // really is active.
    if (IsCloseUpNode(mCurrentMove.muiCombatNode) && mhOverrideCamera != kNoGameObjHandle &&
        CameraManager::GetActiveCamHandle() == mhOverrideCamera && gpAPILogic != nullptr) {
        CameraPanToPointData pan{};
        // The point is recomputed each frame so the camera follows a moving target. A target at
        // (2, 0, 5) gives the point (2, 1, 5).
        pan.mPoint = GetObjPos(mhMainTarget) + BXVector3(0.0f, kfCloseUpRaise, 0.0f);
        pan.mfPanSpeed = kfCloseUpPanSpeed;
        pan.mhRequester = kNoGameObjHandle;
        gpAPILogic->SendMessage(mhOverrideCamera, nullptr, Camera3rd::kMsgCameraPanToPoint, &pan);
    }
    Vantor* hero = GetVantor();
    // The order matters: a module transition wins over the hurt check, which is not even asked
    // once the first has succeeded.
    if (CheckModuleTransition(dt) || hero == nullptr || hero->CheckTransition(Vantor::CHECK_COMBAT_HURT, dt))
        return;
    SectionTree().GetPlaying(kCombatSectionCue);
}

void VantorCombat::ExitSingleTargetAttack(uint32_t next)
{
    // Stands before the early return so that it runs on every exit, including the one to the
    // combat location.
    CheckWRXp();
    // The move to a combat location continues the same attack setup, so the override camera, web
    // rope and framing are kept and no target switch is reported.
    if (next == VNCOMBAT_MOVECOMBATLOCATION)
        return;
    NotifyTargetSwitch(next);
    ClearOverrideCamera();
    KillCombatWebRope(nullptr, true);
    SendToActiveCamera(Camera3rdCombat::kMsgWithdrawFramingOverride, &mCameraRecord);
}

void VantorCombat::EnterSignatureMoveHit(uint32_t previous)
{
    DefaultEnterStateSetup(previous);
    PlayOnBothSides(kSectionStart);
}

// A new move may follow the signature hit at once.
void VantorCombat::UpdateSignatureMoveHit(float dt)
{
    // Later checks run only if the earlier ones decline: the module transition, then a new combat
    // move, then a web attack. At most one of them takes over in a frame.
    if (CheckModuleTransition(dt))
        return;
    if (!CheckCombat(dt))
        CheckWebAttack(dt);
}

void VantorCombat::EnterJump(uint32_t previous)
{
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        hero->GetWebRush().ResetLastGhost();
    muiAskGround = kAskGroundInAir;
    mTouchedEnemies.Clear();
    mDodgeTargetData.Reset();
    DefaultEnterStateSetup(previous);
    InitLookAtData(mahSectionAnims[kSectionStart], mhMainTarget);
    // The target answers by writing into this byte. It stays 0 when the target is dead, the logic
    // API is absent or nobody answers, and all of these count as not jumpable.
    uint8_t jumpable = 0;
    if (IsAlive(mhMainTarget) && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhMainTarget, nullptr, kMsgCanBeJumpedOn, &jumpable);
    // A target that cannot be jumped on clears the hero's active combat flag. Otherwise
    // SetAttackableUnlessLocked decides about it.
    if (jumpable == 0)
        PlayerData::SetHeroCombatFlagState(VNCOMBATSTATEFLAG_ACTIVE, false);
    else
        SetAttackableUnlessLocked();
    PlayOnBothSides(kSectionStart);
    SendToActiveCamera(Camera3rdCombat::kMsgFramingOverride, &mJumpCamera);
}

void VantorCombat::UpdateJump(float dt)
{
    if (CheckModuleTransition(dt))
        return;
    if (Vantor* hero = GetVantor(); hero != nullptr)
        hero->CheckTransition(Vantor::CHECK_COMBAT_HURT, dt);
}

// The rope and collisions are cleaned up whatever comes next, but the framing sent by EnterJump is
// withdrawn only when combat ends. A following combat state inherits it or sends its own, as a
// type 22 attack does.
void VantorCombat::ExitJump(uint32_t next)
{
    CheckWRXp();
    KillCombatWebRope(nullptr, true);
    ResetCombatCollisions();
    if (next == kNoCombatState)
        SendToActiveCamera(Camera3rdCombat::kMsgWithdrawFramingOverride, &mCameraRecord);
}

// Start position, location, travel time, heading angle and start forward are read by the update
// but not set here, so they must be filled in before the state is entered.
void VantorCombat::EnterMoveCombatLocation(uint32_t)
{
    SetCombatDisableCollisionFlag(true);
    mfTravelClock = 0.0f;
}

// The hero travels the straight line to the location, turning by the same
// fraction of the heading; at the end it stands on the location facing
// along it.
void VantorCombat::UpdateMoveCombatLocation(float dt)
{
    const BUVector3 up(0.0f, 1.0f, 0.0f);
    if (mfTravelClock < mfTravelTime) {
        mfTravelClock += dt;
        // The division is reached only while the clock is below the travel time, so a travel time
        // of zero goes straight to the end branch. The clamp catches the last step: with a time of
        // 0.5, a clock of 0.48 and a dt of 0.04, 1.04 becomes 1.
        const float t = std::clamp(mfTravelClock / mfTravelTime, 0.0f, 1.0f);
        const BUVector3 position = mStartPos + (mLocationPos - mStartPos) * t;
        const float c = std::cos(mfHeadingAngle * t);
        const float s = std::sin(mfHeadingAngle * t);
        const BXVector3& from = mLocationStartForward;
        // Rotates the start forward about the vertical axis, with y forced to 0 to keep the
        // heading level. From (0, 0, 1) with an angle of pi/2 and t = 0.5, the result is about
        // (-0.71, 0, 0.71), so a positive angle turns +z toward -x.
        const BUVector3 at = BXVector3(from.x * c - from.z * s, 0.0f, from.x * s + from.z * c);
        GLAPIGameObj::SafeSetPos(kSelf, nullptr, &up, &at, &position);
        return;
    }
    // The clock no longer advances here, so this branch repeats each frame and holds the hero on
    // the location until the state changes.
    mWantedEndPos = mLocationPos;
    const BUVector3 position = mLocationPos, at = mLocationForward;
    GLAPIGameObj::SafeSetPos(kSelf, nullptr, &up, &at, &position);
}
