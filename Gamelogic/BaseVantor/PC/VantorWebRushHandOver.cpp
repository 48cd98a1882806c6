// How a chosen target reaches the rush: the rules for interactions,
// repeated targets, chains and detours, the notices to the previous target
// and to the enemies, the camera and the module request; the take-over of
// the handed target when MoveIn begins; and what may cut a moving rush.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseGameplay/Manager/AlertManager.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseVantor/Object/WebRushScripted.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/Common/Util/MessageUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kIndoorContext = 1;
// Free centre ghosts, and kinds that chain at most up to this one.
constexpr uint32_t kFreeCentreKind = 2;
constexpr uint32_t kMaxChainKind = 3;
constexpr uint32_t kMaxChainCount = 3;
constexpr uint32_t kInteractionKind = 10;
constexpr uint32_t kCombatKind = 12;
// Kinds whose rush alerts no enemy.
constexpr uint32_t kQuietKinds[] = {0, 1, 6, 7, 11};
constexpr float kfSameFreeTargetSquared = 1.0f;
// Land and register type that take no camera set-up.
constexpr uint8_t kLandOnObject = 11;
constexpr uint32_t kRegisterNoCamera = 10;
constexpr uint32_t kRegisterLandAtOnce = 8;
// Select-lock bytes: held until 20 % of the In.
constexpr uint8_t kSelectLockHeld = 1;
constexpr float kfSelectLockRelease = 0.2f;
// A swing may take over before 95 % of the In, leaving at 80 m/s.
constexpr float kfSwingTakeOver = 0.95f;
constexpr float kfSwingExitSpeed = 80.0f;
constexpr uint32_t kInputJump = 53;
constexpr uint32_t kInputMask = 0x80;
constexpr uint32_t kCutSurface = 3;

using MessageUtil::Send;

// Infinity is the mark for an unset position here, as SetNextGhost shows with mvCameraTarget, so
// this test tells a known point from an unknown one. NaN fails it as well.
bool Finite(const BXVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsWallLand(uint8_t land)
{
    return land == WEBRUSHLAND_WALL_A || land == WEBRUSHLAND_WALL_B;
}

} // namespace

// Turns a chosen ghost into mNextGhost and raises mbNextPending; mTargetGhost stays the running
// target until SwapGhostToNext copies the next one over it. The early returns refuse a ghost
// without touching mNextGhost, but those after the reset of mvCameraTarget have already cleared
// the camera target and, on a restart, the chain.
void VantorWebRush::SetNextGhost(const WebRushGhost& ghost, bool allowChain, const BXVector3* cameraTarget,
                                 bool restart)
{
    Vantor* hero = GetVantor();
    // Interactions never become a rush target: the linked object goes to the hero's interaction
    // code and no rush field changes.
    if (ghost.Type == kInteractionKind) {
        if (hero != nullptr)
            hero->GetInteraction().ForceInteraction(ghost.Register.LinkedObject);
        return;
    }
    // Two free centre targets less than one unit apart count as the same. This test comes before
    // the camera target is cleared, so a repeated selection leaves the running rush and its camera
    // as they are.
    if (ghost.Type == kFreeCentreKind && mTargetGhost.IsValid() && mTargetGhost.Type == kFreeCentreKind &&
        (ghost.LandPos.GetPos() - mTargetGhost.LandPos.GetPos()).SquaredLength() < kfSameFreeTargetSquared)
        return;
    mvCameraTarget = BXVector3(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::infinity());
    // A restart forgets the old chain before the ghost is checked, so even a ghost refused below
    // ends the chain.
    if (restart) {
        mFinalGhost.Invalidate();
        muiChainCount = 0;
        mbUseFinalGhost = 0;
    }
    if (ghost.Land == WEBRUSHLAND_NONE || !Finite(GetEndPos(ghost)))
        return;
    // Repeats are recognised by the linked object and not by position, so another ghost on the
    // same object is refused too. Free centre ghosts are exempt on either side.
    if (ghost.Type != kFreeCentreKind && mTargetGhost.Type != kFreeCentreKind && mLastGhost.IsValid() &&
        ghost.Register.LinkedObject == mLastGhost.Register.LinkedObject)
        return;

    const uint32_t nextState = GetNextState(0);
    // In this case the ghost is not stored as the next target. The effect is restarted for it and
    // the end surface of the current air target is looked up again. A chain in use, a stacked
    // ghost, a pending target or a coming MoveOut or Land rules this out.
    if (mbUseFinalGhost == 0 && !mStackedGhost.IsValid() &&
        !CheckChangeDirection(GetEndPos(mTargetGhost), GetEndPos(ghost), ghost.Land) &&
        mTargetGhost.Land == WEBRUSHLAND_AIR && mbNextPending == 0 && nextState != STATE_MOVEOUT &&
        nextState != STATE_LAND && CheckAirborneContinuity(mTargetGhost, ghost)) {
        KillWebRushFX();
        StartSelectionAppliedFX(ghost);
        mOutMove.eSurface = FindEndType(mTargetGhost);
        return;
    }

    // The target: the ghost, or a hop toward it.
    WebRushGhost target = ghost;
    mbChainCamera = 0;
    const bool context1 = PlayerData::smPlayerInfo.muiPlayerContext == kIndoorContext;
    // The count is compared before it is raised. Starting from 0 after a restart, hops bring it to
    // 1, 2, 3 and 4; with 4 the test against 3 fails while the final ghost is in use, and the last
    // branch below goes straight to the given ghost and sets the count back to 0.
    const bool mayChain = allowChain && ghost.Option78 != 0 && PlayerData::smPlayerInfo.mbNoChain == 0 &&
                          (mbUseFinalGhost == 0 || muiChainCount <= kMaxChainCount);
    if (ghost.Type > kMaxChainKind || context1) {
        target = ghost;
    } else if (mayChain) {
        // Kept from the first link on, so later hops still head for the same destination and
        // inherit its cut mode.
        if (!mFinalGhost.IsValid())
            mFinalGhost = ghost;
        WebRushGhost hop;
        if (FindChainHop(ghost, hop)) {
            target = hop;
            target.CutMode = mFinalGhost.CutMode;
            mbUseFinalGhost = 1;
            mbNextPending = 1;
            ++muiChainCount;
        } else {
            const BXMatrix4 heroPos = PlayerData::GetHeroPos();
            BXMatrix3 heroOri;
            heroPos.GetRotation(heroOri);
            const BXVector3 at = heroPos.GetTranslation();
            // CheckCurveBall can leave a detour in mStackedGhost. Reading the slot before the call
            // tells a detour found now from one that was already waiting.
            const bool hadStacked = mStackedGhost.IsValid();
            const bool clear = CheckCurveBall(at + heroPos.GetRow(1), at, GetEndPos(ghost) + ghost.LandOri.GetUp(),
                                              &ghost, heroOri, true, true);
            if (clear && !hadStacked && mStackedGhost.IsValid()) {
                // A detour first; the ghost waits as the final target.
                target = mStackedGhost;
                target.CutMode = mFinalGhost.CutMode;
                mbUseFinalGhost = 1;
                mbStackedChain = 1;
                mbNextPending = 1;
            } else {
                // With the way not clear and no detour taken, the rush goes for the final ghost if
                // one is held. It has to be copied before the Invalidate below wipes it.
                if (!clear)
                    target = mFinalGhost.IsValid() ? mFinalGhost : ghost;
                mbUseFinalGhost = 0;
                mFinalGhost.Invalidate();
            }
        }
    } else {
        mbUseFinalGhost = 0;
        mFinalGhost.Invalidate();
        muiChainCount = 0;
    }

    // A detour has been copied into target by now. Emptying the slot keeps SwapGhostToNext from
    // handing the same ghost over again.
    mStackedGhost.Invalidate();
    if (!target.IsValid())
        return;
    // Must run before mLastGhost is overwritten further down, or the notice would go to the new
    // target instead of the one being given up.
    TellNoLongerTarget(mLastGhost);
    mNextGhost = target;
    mbNextPending = 1;

    // A wall target that the next one lies behind flips its side.
    if (IsWallLand(mTargetGhost.Land)) {
        BXVector3 side = mTargetGhost.LandOri.GetRight();
        if (mTargetGhost.Land == WEBRUSHLAND_WALL_A)
            side = side * -1.0f;
        // The product is a dot product along the wall's side axis. With right = (1, 0, 0) and
        // WALL_A, side is (-1, 0, 0); a next target 5 units toward +x gives -5, so the wall
        // becomes WALL_B. Under WALL_B the same target gives +5 and nothing changes.
        if ((GetEndPos(target) - GetEndPos(mTargetGhost)) * side < 0.0f)
            mTargetGhost.Land = mTargetGhost.Land == WEBRUSHLAND_WALL_A ? WEBRUSHLAND_WALL_B : WEBRUSHLAND_WALL_A;
    }
    // The interaction's offset, applied only when it is known.
    const BXVector3& offset = target.Register.AnimOffset;
    if (target.Type != kFreeCentreKind && Finite(offset)) {
        const BXMatrix3& ori = target.LandOri;
        // The offset is in the ghost's own axes: (0, 2, 0) moves the aim point 2 units along its
        // up axis. Only the aim of mNextGhost moves; the landing point and the copy kept in
        // mLastGhost stay without it.
        const BXVector3 moved =
            target.AimPos.GetPos() + ori.GetRight() * offset.x + ori.GetUp() * offset.y + ori.GetAt() * offset.z;
        mNextGhost.AimPos.Init(moved);
    }
    mLastGhost = target;
    if (cameraTarget != nullptr)
        mvCameraTarget = *cameraTarget;
    SendAlerts(target);

    if (!(target.Land == kLandOnObject && target.Register.LandType == kRegisterNoCamera))
        SetUpCamera(target);
    RequestModule();
    // A fresh selection without a cut mode of its own starts locked; UpdateSelectorAndCut lifts
    // the lock during the In. Targets set without restart keep the mode they came with.
    if (restart && mNextGhost.CutMode == 0)
        mNextGhost.CutMode = kSelectLockHeld;
}

// A rush onto an enemy keeps the combat streak from running down on the way.
void VantorWebRush::StopCombatStreakTimer()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // The timer is left stopped here. VantorWebRushInteraction::Deactivate resets the same timer
    // and starts it again.
    const uint32_t streak = hero->GetCombat().GetTimer(VantorCombat::TIMER_STREAK_DECREMENT);
    GLAPIGameObj::TimerReset(streak);
    GLAPIGameObj::TimerStop(streak);
}

// Who learns of the rush: quiet kinds only mark it; the combat kind resets
// the combat timer; every other kind alerts the enemies near or far.
void VantorWebRush::SendAlerts(const WebRushGhost& target)
{
    if (std::find(std::begin(kQuietKinds), std::end(kQuietKinds), target.Type) != std::end(kQuietKinds)) {
        muiStateFlags |= kStateFlagAlerting;
        return;
    }
    if (target.Type == kCombatKind) {
        StopCombatStreakTimer();
        muiStateFlags |= kStateFlagAlerting;
        return;
    }
    muiStateFlags &= ~kStateFlagAlerting;
    const float squared = (GetEndPos(target) - PlayerData::GetHeroPos().GetTranslation()).SquaredLength();
    // Stored before the message is sent, so the distance is already in place when the manager
    // handles it.
    AlertManager::smfSqrDistMovedInLastWRAway = squared;
    Send(AlertManager::smhAlertManager, AlertManager::kMsgHeroWebRushAway, nullptr);
    // The manager overwrites this with its radius. If nothing answers, the square of the largest
    // float overflows to infinity and the rush counts as near. With a radius of 20, a rush of 15
    // units (225 against 400) is near and one of 25 (625) is far.
    float radius = std::numeric_limits<float>::max();
    Send(AlertManager::smhAlertManager, AlertManager::kMsgGetValue, &radius);
    const GameObjHandle table = CombatTableManager::smhCombatTableManager;
    if (squared <= radius * radius) {
        const uint32_t relayed = kHeroShortWebRushAway;
        if (gpAPILogic != nullptr && table != kNoGameObjHandle)
            gpAPILogic->PostMessage(table, nullptr, CombatTableManager::kMsgToBankedEnemies, &relayed, sizeof(relayed),
                                    ENGINE_STATE_CURRENT_PHASE);
        return;
    }
    Send(PlayerData::smPlayerInfo.mhHero, kMsgFarRushAway, nullptr);
    if (gpAPILogic != nullptr && table != kNoGameObjHandle)
        gpAPILogic->PostMessage(table, nullptr, CombatTableManager::kMsgHeroWebRushAway, nullptr, 0,
                                ENGINE_STATE_CURRENT_PHASE);
}

// The rush becomes the next main module unless it or the wall idle runs, or
// death is on its way.
void VantorWebRush::RequestModule()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    const BaseObject* main = hero->GetMainModule();
    if (main == this || main == &hero->GetWallIdle() || hero->IsDeathCurrentOrNext())
        return;
    hero->SafeSetNextMainModule(this);
}

// Makes the pending ghost the running target. The old target becomes mPreviousGhost only if it is
// valid with a finite aim, so an unset target never replaces a usable previous one. mbNextPending
// is cleared before the stacked ghost is handled, because SetNextGhost raises it again.
void VantorWebRush::SwapGhostToNext()
{
    if (Finite(mTargetGhost.AimPos.GetPos()) && mTargetGhost.IsValid())
        mPreviousGhost = mTargetGhost;
    mTargetGhost = mNextGhost;
    mbNextPending = 0;
    if (mStackedGhost.IsValid()) {
        // SetNextGhost takes its ghost by reference and invalidates mStackedGhost, so it is given
        // a copy.
        const WebRushGhost stacked = mStackedGhost;
        SetNextGhost(stacked, false, nullptr, false);
        // Set after the call because SetNextGhost clears mbChainCamera.
        mbChainCamera = 1;
        mbStackedChain = 1;
    }
    if (mTargetGhost.Register.LandType == kRegisterLandAtOnce && HasLiveObject(mTargetGhost)) {
        // Stays 0 when the object gives no answer, and the rush then goes on as usual.
        uint8_t landNow = 0;
        Send(mTargetGhost.Register.LinkedObject, kMsgLandAtOnce, &landNow);
        if (landNow != 0)
            OnLandEvent();
    }
}

// The stored landing point is the default; a live linked object may replace it through the
// message. The result can therefore differ from call to call when the object moves, and callers
// that need a usable point test it with Finite.
BXVector3 VantorWebRush::GetEndPos(const WebRushGhost& ghost) const
{
    BXVector3 end = ghost.LandPos.GetPos();
    if (HasLiveObject(ghost))
        Send(ghost.Register.LinkedObject, kMsgGetMovePos, &end);
    return end;
}

bool VantorWebRush::CheckCustomModule(uint32_t messageId)
{
    const GameObjHandle listener = WebRushScripted::GetListener();
    if (listener == kNoGameObjHandle)
        return false;
    // The listener sees the current target through the first field and names a module in the
    // second. That one starts as null, so a listener that stays silent means no custom module and
    // the rush carries on.
    CustomModule_MsgData record{&mTargetGhost, nullptr};
    Send(listener, messageId, &record);
    Vantor* hero = GetVantor();
    if (record.mpModule == nullptr || hero == nullptr)
        return false;
    static_cast<BaseModule*>(record.mpModule)->RegisterOwner(hero, nullptr, kSelf);
    hero->SafeSetNextMainModule(record.mpModule);
    SetNextState(BaseObject::kFirstSpecialState, 0);
    return true;
}

// Runs the checks that may end or redirect a moving rush, in order of precedence: a blocked move
// restarts MoveIn, then a swing, then the jump input. Each of these returns, so the combat
// follow-up at the end is reached only by a rush that continues.
void VantorWebRush::UpdateSelectorAndCut(float dt)
{
    if (!mStackedGhost.IsValid() && !IsAllowNextMove(GetEndPos(mTargetGhost) + mTargetGhost.LandOri.GetUp())) {
        RestartMoveIn();
        return;
    }
    // Share of the In already covered; a zero length counts as complete and avoids the division.
    // For an In of 30 units the lock ends at 6, and a swing can take over until 28.5.
    const float ratio = mInMove.fDistance > 0.0f ? mfTravelled / mInMove.fDistance : 1.0f;
    bool locked = mTargetGhost.CutMode == kSelectLockHeld;
    if (locked && ratio >= kfSelectLockRelease) {
        mTargetGhost.CutMode = 0;
        SetSelectorReleased();
        locked = false;
    }
    Vantor* hero = GetVantor();
    if (!locked && hero != nullptr) {
        hero->GetWebRushSelector().AllowWebRushHoldBefore(dt);
        const uint8_t land = mTargetGhost.Land;
        // Swings are refused when the target is one of the three wall lands, whatever the ratio.
        if (!IsWallLand(land) && land != WEBRUSHLAND_WALL_NEAR && ratio < kfSwingTakeOver &&
            hero->GetWebSwing().CheckWebSwing(dt)) {
            mvExitVelocity = PlayerData::GetHeroPos().GetRow(2) * kfSwingExitSpeed;
            TellNoLongerTarget(mLastGhost);
            return;
        }
        if (gpAPIInput != nullptr && gpAPIInput->IsInputDown(kInputJump, kInputMask)) {
            TransitionToFall(kCutSurface);
            TellNoLongerTarget(mLastGhost);
            return;
        }
    }
    // Outside the lock test above, so the follow-up is checked even while the select lock is still
    // held.
    if (mTargetGhost.Type == 0 && mTargetGhost.Register.CombatSlot != WebRushDynamicGhostRegister::kNoCombatSlot) {
        muiStateFlags |= kStateFlagCombatFollowUp;
        if (hero != nullptr)
            hero->GetCombat().CheckCombatWebRushFollowUp(dt);
    }
}
