// The hero's ways into combat, run by its transition checks: a combat
// press (or a press near civilians), a web attack, and a jump onto an
// enemy; and the check function of web attacks.
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kInputAttack = 79;
constexpr uint32_t kInputWeb = 81;
constexpr uint32_t kCombatInputMask = 128;
// Hero state flags: on the ground, and the bit that hands the flags to
// the web attack's choice.
constexpr uint32_t kStateFlagGrounded = 0x1;
constexpr uint32_t kStateFlagWebAttackInput = 0x20;
// The player context in which civilians answer a press.
constexpr uint32_t kPlayerContextCivilians = 0;
// The web-rush selector offers web attacks only from its first state.
constexpr uint32_t kSelectorIdle = 0;
// Jump attacks: the attack type that needs the combo window, the in-air
// ask-ground bits, a stick below this is idle, the least weight of the
// first candidate.
constexpr uint32_t kAttackTypeJumpChain = 13;
constexpr uint32_t kAskGroundAirborne = 0x4000 | 0x0008;
constexpr float kfIdleStick = 1e-12f;
constexpr float kfJumpMinWeight = 60.0f;
// Web attacks: the web shot, and the nodes played as single-target moves.
constexpr uint32_t kNodeWebShot = 430;
constexpr uint32_t kNodeSingleFirst = 440;
constexpr uint32_t kNodeSingleLast = 442;

bool InputDown(uint32_t input)
{
    return gpAPIInput != nullptr && gpAPIInput->IsInputDown(input, kCombatInputMask);
}

bool InCombat()
{
    return PlayerData::smPlayerInfo.mbCombatStarted != 0;
}

} // namespace

bool VantorCombat::CheckCombat(float)
{
    UpdateCombatStreakDecrementOverTime();
    UpdateCombatStreakHUD();
    if (!mCombatHelper.CheckCombatInput())
        return false;
    float magnitude = 0.0f;
    mOrientationInput = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    if (mCombatHelper.mbMoveInputAllowed == 0)
        return false;
    GetCombatTargets();
    FillCombatData();
    if (!IsEnemy(mMainTargetData.mhTarget) && (mMainTargetData.muiHeroStateFlags & kStateFlagGrounded) != 0 &&
        PlayerData::smPlayerInfo.muiPlayerContext == kPlayerContextCivilians && InputDown(kInputAttack)) {
        PostSimpleMessage(kSelf, kMsgPostHandleCivilianInteraction, ENGINE_STATE_CURRENT_PHASE);
        return false;
    }
    if (!CheckClearanceToTarget(kNoGameObjHandle, false))
        mMainTargetData.mbBlockedPath = 1;
    return HandlePressWithoutCivilian();
}

bool VantorCombat::CheckWebAttack(float)
{
    if (mCombatHelper.mbStandAloneOnly != 0 && mCombatHelper.mbWebShotAllowed == 0)
        return false;
    Vantor* hero = GetVantor();
    if (hero != nullptr && hero->GetWebRushSelector().GetCurrentState(0) != kSelectorIdle) {
        mCombatHelper.ClearMnemonics();
        mCombatHelper.ResetInputDurations();
        return false;
    }
    if (mCombatHelper.mbMoveInputAllowed == 0)
        return false;
    const uint32_t stateFlags = PlayerData::smuiHeroStateFlags;
    if ((stateFlags & kStateFlagWebAttackInput) != 0) {
        mMainTargetData.muiHeroStateFlags = stateFlags;
        mCombatHelper.CheckCombatInput();
    }
    if (gpAPIInput != nullptr && gpAPIInput->GetInput(kInputWeb, kCombatInputMask) != 0.0f &&
        !CheckClearanceToTarget(kNoGameObjHandle, false))
        mMainTargetData.mbBlockedPath = 1;
    if (!mCombatHelper.CheckWebAttack(mCurrentMove, mMainTargetData, InCombat()))
        return false;
    const CheckCombatFn check = GetCheckCombatFunction(mCurrentMove.muiAttackType);
    if (check == nullptr)
        return false;
    ClearOverrideCamera();
    return (this->*check)();
}

bool VantorCombat::CheckWebAttackGeneric()
{
    Vantor* hero = GetVantor();
    const uint32_t node = mCurrentMove.muiCombatNode;
    if (node == kNodeWebShot) {
        if (hero != nullptr) {
            hero->GetWebShot().RequestNewWebShot(mhPreviousTarget, true, false);
            if ((PlayerData::smuiHeroStateFlags & kStateFlagGrounded) != 0 && IsMainModule())
                AskDefaultModule();
        }
        mMainTargetData.Reset();
    } else if (kVNCombatIsWebGrabSwirl.Has(node) || kVNCombatIsWebGrabThrow.Has(node)) {
        SetupCombatModule(VNCOMBAT_WEBGRAB, false);
        SetupCombatSync(mMainTargetData, nullptr);
    } else if (node >= kNodeSingleFirst && node <= kNodeSingleLast) {
        SetupCombatModule(VNCOMBAT_SINGLETARGETATTACK, false);
        SetupCombatSync(mMainTargetData, nullptr);
    } else {
        SetupCombatModule(VNCOMBAT_STANDALONEATTACK, false);
    }
    mCombatHelper.ClearMnemonics();
    mCombatHelper.ResetInputDurations();
    return true;
}

bool VantorCombat::CheckCombatJump(float)
{
    if (mCombatHelper.mbStandAloneOnly != 0 || mCandidates.IsEmpty())
        return false;
    const GameObjHandle first = FirstCandidate();
    if (!IsAlive(first))
        return false;
    const uint32_t type = mCurrentMove.muiAttackType;
    if ((type == kAttackTypeJumpChain && mCombatHelper.mbMoveInputAllowed == 0) || IsInMask(kVNCombatFinisher, type) ||
        (muiAskGround & kAskGroundAirborne) != 0 || mOrientationInput.SquaredLength() < kfIdleStick ||
        mCandidates[0].mfWeight < kfJumpMinWeight || !CheckClearanceToTarget(kNoGameObjHandle, false))
        return false;
    mMainTargetData.muiHeroStateFlags = PlayerData::smuiHeroStateFlags;
    if (!mCombatHelper.CheckCombatJump(mCurrentMove, mMainTargetData, InCombat()))
        return false;
    SetupCombatSync(mMainTargetData, nullptr);
    SetupCombatModule(VNCOMBAT_JUMP, false);
    return true;
}
