// Web-rush engagements: the combat state a landing on an enemy turns the
// chosen move into, the checks around it (the enemy's placing, a ledge to
// vault first, the perfect-sync placing), the engagement states with the
// multi-leaps and the far cocoon, the follow-ups, an aborted rush and the
// rewards an engagement earns.
#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

const BXVector3 kUp(0.0f, 1.0f, 0.0f);
// Only these attack types are engagements.
constexpr uint32_t kAttackTypeEngagement = 29;
constexpr uint32_t kAttackTypeFollowUp = 31;
constexpr uint32_t kAttackTypeJump = 13;
constexpr uint32_t kAttackTypeNoWebRush = 12;
constexpr uint32_t kDodgeWebRushBackTypes = CombatBits({14, 16, 17, 18});
// These states allow a web rush only while mbFreeWebRush is set; see CanUseWebRushMoves.
constexpr uint32_t kFreeWebRushOnlyStates = CombatBitRange(15, 18) | CombatBits({24});
// Nodes with their own work.
constexpr uint32_t kNodeAttackA = 446;
constexpr uint32_t kNodeAttackB = 447;
constexpr uint32_t kNodeCocoonPartner = 462;
constexpr uint32_t kNodeCocoonWebGrab = 475;
constexpr uint32_t kNodeFarCocoon = 477;
constexpr uint32_t kNodeJump = 484;
constexpr uint32_t kNodeFollowUpSync = 482;
// The target's state flag that refuses an engagement.
constexpr uint32_t kTargetStateNoEngagement = 0x200;
// A cosine: for unit vectors 0.2 is an angle of about 78 degrees, so the enemy may be well off to
// the side but not behind.
constexpr float kfFacingMin = 0.2f;
// The perfect-sync ray: raised, first contact, environment.
constexpr float kfSyncRayRaise = 0.75f;
constexpr float kfSyncDegenerateSq = 0.000001f;
constexpr uint32_t kSyncRayFlags = PSRayIntersectionIn::kFlagFirstContact;
constexpr uint32_t kSyncRayEnvironmentMask = 1;
constexpr uint32_t kLeadFlags = 1;
constexpr uint32_t kLeadLastWord = 1;
constexpr float kfLeadBlend = 0.2f;
constexpr uint32_t kSectionFlags = 24;
constexpr uint32_t kSectionChainFlags = 16;
constexpr uint32_t kSectionLastWord = 3;
constexpr uint32_t kFarSectionLastWord = 1;
constexpr float kfSectionBlend = 0.15f;
constexpr float kfFarSectionStart = 1.0f;
constexpr float kfFarSectionSpeed = 0.2f;
constexpr uint8_t kTransitionNone = 0;
constexpr uint8_t kTransitionBlend = 2;
constexpr float kfSpeed = 1.0f;
constexpr float kfWeight = 1.0f;
// The follow-up bounce's camera and its pan.
constexpr uint32_t kFollowUpCameraObject = 1;
constexpr uint32_t kFollowUpPriority = 4;
constexpr uint32_t kFollowUpLayer = 0;
constexpr auto kFollowUpTransition = CAMERA_TRANSITION_NEGOTIATE;
constexpr float kfFollowUpRaise = 1.0f;
constexpr float kfFollowUpPanSpeed = skfPi;
// The cocoon object, switched on with argument 0 when a cocoon ends.
constexpr uint32_t kCocoonObject = 3;
constexpr uint32_t kCocoonActivateMode = 0;
// The far cocoon's section for "no animation" to the enemy.
constexpr uint32_t kNoSection = 7;
// Rewards.
constexpr uint32_t kOutOfCombatReward = 1;
constexpr uint32_t kTakedownSingle = 1;
constexpr uint32_t kTakedownMulti = 2;

struct NodeState {
    uint32_t muiFirst;
    uint32_t muiLast;
    uint32_t muiState;
};
// Both ends of a row are included. The rows do not overlap, so their order does not affect the
// result; a new row should keep it that way, because the lookup stops at the first match.
constexpr NodeState kNodeStates[] = {
    {445, 445, VantorCombat::VNCOMBAT_WRENGAGEMENTLEAP},
    {482, 482, VantorCombat::VNCOMBAT_WRENGAGEMENTLEAP},
    {446, 447, VantorCombat::VNCOMBAT_WRENGAGEMENTATTACK},
    {448, 448, VantorCombat::VNCOMBAT_WRENGAGEMENTMULTILEAP},
    {449, 450, VantorCombat::VNCOMBAT_WRENGAGEMENTMULTILEAPALTERNATE},
    {460, 460, VantorCombat::VNCOMBAT_WRENGAGEMENTWALLTHREAD},
    {461, 461, VantorCombat::VNCOMBAT_WRENGAGEMENTMULTIWALLTHREADB},
    {466, 466, VantorCombat::VNCOMBAT_WRENGAGEMENTMULTIWALLTHREADB},
    {462, 464, VantorCombat::VNCOMBAT_WRENGAGEMENTCOCOON},
    {475, 475, VantorCombat::VNCOMBAT_WRENGAGEMENTCOCOON},
    {465, 465, VantorCombat::VNCOMBAT_WRENGAGEMENTWALLTHREADB},
    {469, 469, VantorCombat::VNCOMBAT_WRENGAGEMENTWALLTHREADB},
    {467, 467, VantorCombat::VNCOMBAT_WRENGAGEMENTCEILINGTHREAD},
    {470, 470, VantorCombat::VNCOMBAT_WRENGAGEMENTCEILINGTHREAD},
    {468, 468, VantorCombat::VNCOMBAT_WRENGAGEMENTMULTICEILINGTHREAD},
    {477, 477, VantorCombat::VNCOMBAT_WRENGAGEMENTFARCOCOON},
    {478, 479, VantorCombat::VNCOMBAT_WRENGAGEMENTKNOCKDOWN},
    {483, 483, VantorCombat::VNCOMBAT_WRENGAGEMENTAOE},
    {484, 484, VantorCombat::VNCOMBAT_JUMP},
    {485, 485, VantorCombat::VNCOMBAT_WRENGAGEMENTFOLLOWUPBOUNCE},
};

void ShowWebRushGhosts(bool on)
{
    ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_COMBAT, on);
}

} // namespace

uint32_t VantorCombat::GetWebRushEngagementState(uint32_t node)
{
    for (const NodeState& entry : kNodeStates)
        if (node >= entry.muiFirst && node <= entry.muiLast)
            return entry.muiState;
    // Nodes in the gaps between rows, such as 455, end here.
    return kNoCombatState;
}

// Turns the chosen move into a combat state on landing. False means only that the move is not an
// engagement; a refused placing also returns true, because the dodge roll has then taken over.
// Otherwise the environment data is prepared, a ledge may put a vault in front, and the state is
// started.
bool VantorCombat::CheckWebRushEngagement()
{
    const uint32_t type = mCurrentMove.muiAttackType;
    if (type != kAttackTypeEngagement && type != kAttackTypeFollowUp)
        return false;
    if (!CheckEnemyValidPositioning(true)) {
        // The roll lets go of the target: it is told before it is lost.
        const GameObjHandle target = mhMainTarget;
        // The handle was saved beforehand because the message goes out only after the setup, when
        // mhMainTarget may no longer be the enemy that has to hear of it.
        SetupCombatModule(VNCOMBAT_DODGEROLL, false);
        if (IsAlive(target) && gpAPILogic != nullptr)
            gpAPILogic->SendMessage(target, nullptr, kMsgCurrentAttackAborted, nullptr);
        return true;
    }
    const uint32_t node = mCurrentMove.muiCombatNode;
    // Kept apart from the current move so that CheckWRXp can still tell which engagement to reward
    // when the state exits.
    muiEngagementNode = node;
    uint32_t state = GetWebRushEngagementState(node);
    // Ceiling states always need the ceiling data. The far cocoon works from either surface, so
    // the hero's ceiling flag picks between ceiling and wall data.
    if (state == VNCOMBAT_WRENGAGEMENTCEILINGTHREAD || state == VNCOMBAT_WRENGAGEMENTMULTICEILINGTHREAD)
        SetupCeilingData();
    else if (node == kNodeFarCocoon && (PlayerData::smuiHeroStateFlags & kEnvFlagCeiling) != 0)
        SetupCeilingData();
    else if (node == kNodeFarCocoon)
        SetupWallData();
    else if (node == kNodeJump)
        mCurrentMove.muiAttackType = kAttackTypeJump;
    // Cleared on each engagement so that a state parked by an earlier vault cannot be taken up
    // again.
    muiVaultFollowUpState = kNoCombatState;
    const bool ledge = DetectLedge() == ENVIRONMENT_LEDGE;
    if (ledge) {
        BU_ASSERT(state != VNCOMBAT_VAULTOVER, "a vault never waits for another vault");
        // The engagement is parked here while the vault plays in its place. On this path
        // collisions stay as they are and the sync below is skipped.
        muiVaultFollowUpState = state;
        PostSimpleMessage(mhMainTarget, kMsgLedgeFound, ENGINE_STATE_CURRENT_PHASE);
        state = VNCOMBAT_VAULTOVER;
    } else {
        SetCombatDisableCollisionFlag(true);
    }
    // Both a vault and the back-only nodes end the free web rush and leave the player only the web
    // rush back.
    if (ledge || kVNSingleTargetWRBackOnly.Has(node)) {
        mbFreeWebRush = 0;
        const float dt = gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_STEP) : 0.0f;
        if (Vantor* hero = GetVantor(); hero != nullptr)
            hero->GetWebRushSelector().AllowWebRushBackOnly(dt);
    }
    SetupCombatModule(state, false);
    // The sync is set up after the state has been started, and only when the hero goes straight
    // into the engagement.
    if (!ledge)
        SetupCombatSync(mMainTargetData, nullptr);
    return true;
}

// Decides in a fixed order. Stealth takedowns always pass, then the target's refusing flag fails
// it, then nodes 446 and 447 pass, and the remaining nodes need the enemy in front of the hero.
// With checkDistance set, an enemy that is too close fails as well. A failure leaves the hero's
// forward in mWantedDirection.
bool VantorCombat::CheckEnemyValidPositioning(bool checkDistance)
{
    const uint32_t node = mCurrentMove.muiCombatNode;
    if (kVNCombatStealthTakedown.Has(node))
        return true;
    // Zero stands when the target is dead or nobody can be asked, so the flag then refuses
    // nothing.
    uint32_t targetFlags = 0;
    if (IsAlive(mhMainTarget) && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhMainTarget, nullptr, kMsgRetrieveCharacterStateFlag, &targetFlags);
    BUVector3 forwardRead, heroRead;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, &forwardRead, &heroRead);
    const BXVector3 forward = forwardRead;
    const BXVector3 hero = heroRead;
    bool valid = false;
    if ((targetFlags & kTargetStateNoEngagement) != 0) {
        valid = false;
    } else if (node == kNodeAttackA || node == kNodeAttackB) {
        valid = true;
    } else {
        const BXVector3 target = GetObjPos(mhMainTarget);
        // The y comes from the hero's own forward, so a height difference does not count against
        // the enemy. With forward (0, 0, 1), an enemy 10 to the side and 3 ahead gives 0.29 and
        // passes; at 2 ahead it gives 0.196 and fails.
        BXVector3 v(target.x - hero.x, forward.y, target.z - hero.z);
        // sfDist is compared with the squared length, so it has to be given as a squared distance.
        if (!checkDistance || v.SquaredLength() > sfDist) {
            v.Normalize();
            valid = forward.Dot(v) > kfFacingMin;
        }
    }
    if (!valid)
        mWantedDirection = forward;
    return valid;
}

// Moves the hero onto the sync point unless something stands in between. Nothing happens without a
// sync handle or while the position is still the invalid marker, which is recognized by its x
// alone.
void VantorCombat::SetHeroToPerfectSyncPosition()
{
    if (mhSyncHandle == kNoGameObjHandle || mPerfectSyncPos.x == BXVector3::sInvalid.x)
        return;
    const BXVector3 from = PlayerData::smHeroPos.GetTranslation() + kUp * kfSyncRayRaise;
    const BXVector3 to = mPerfectSyncPos + kUp * kfSyncRayRaise;
    // Within about 0.001 units the ray would have no usable length, so the test is skipped and the
    // hero is placed directly.
    if ((to - from).SquaredLength() > kfSyncDegenerateSq && gpAPIPhysic != nullptr) {
        PSRayIntersectionIn in;
        in.start = from;
        in.rayVector = to - from;
        in.flags = kSyncRayFlags;
        in.environmentMask = kSyncRayEnvironmentMask;
        in.ignoredObject = PSRayIntersectionIn::kCallingObject;
        PSRayIntersectionOut out;
        // Any contact on the way leaves the hero where he is; the animation then carries on from
        // there.
        if (gpAPIPhysic->RayIntersect(in, out) != PSRayIntersectionOut::kResultNone)
            return;
    }
    const BUVector3 position = mPerfectSyncPos;
    GLAPIGameObj::SafeSetPos(kSelf, nullptr, nullptr, nullptr, &position);
}

// The combat base animation plays from the stored pose on the hero's
// full-body layer.
void VantorCombat::PlayLeadAnim()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    AnimCuePlayParams params;
    params.muiCue = mhCombatResource;
    params.muiFlags = kLeadFlags;
    params.mucTransition = kTransitionBlend;
    params.mfTransitionTime = kfLeadBlend;
    params.mfSpeed = kfSpeed;
    params.mfWeight = kfWeight;
    params.muiTransitionFlags = kLeadLastWord;
    // The pose has to be stored before this call. StartFarCocoon writes both parts, while
    // StartMultiLeap writes only the position and relies on an orientation stored earlier, which
    // PlaceMultiLeapTargets provides.
    mAnimTree.PlayAndMove(kHeroBaseLayer, params, mPlayPos, mPlayOri, true, nullptr, 0);
}

void VantorCombat::PlaySectionOnCombatCue(uint32_t section, uint32_t flags)
{
    BU_ASSERT(section < kSectionCount, "combat section out of range");
    if (Vantor* hero = GetVantor(); hero != nullptr)
        SectionTree().Play(kCombatSectionCue, mahSectionAnims[section], flags, kTransitionBlend, kfSectionBlend, 0.0f,
                           kfSpeed, kfWeight, kSectionLastWord);
}

// Tells both enemies which section to play, so their animations follow the hero's. An empty handle
// is skipped, so the same call serves moves with one target and with two.
void VantorCombat::PostSectionToTargets(uint32_t section) const
{
    BU_ASSERT(section < kSectionCount, "combat section out of range");
    if (gpAPILogic == nullptr)
        return;
    for (GameObjHandle target : {mhMainTarget, mhSecondaryTarget})
        if (target != kNoGameObjHandle)
            gpAPILogic->PostMessage(target, nullptr, kMsgPlayCombatAnimation, &section, sizeof(section),
                                    ENGINE_STATE_CURRENT_PHASE);
}

void VantorCombat::PlaceEnemy(GameObjHandle target, const BXVector3& position, const BXMatrix3& orientation) const
{
    PlaceEnemy_MsgData place{position, orientation};
    if (IsAlive(target) && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(target, nullptr, kMsgPlaceEnemy, &place);
}

void VantorCombat::ApplySectionScaleFrom(uint32_t section, const BXVector3& from)
{
    // Scales the hero's movement for a section that starts at the given point, so it has to be
    // called again whenever a new travelling section begins.
    BU_ASSERT(section < kSectionCount, "combat section out of range");
    ApplyWantedMoveByAnimScale(ComputeMoveByAnimScale(mahSectionAnims[section], from, 0.0f));
}

// Starts with the wind-up, not the start section: the enemies were already placed and sent their
// start section by NotifyMultiLeapInitiated when the player picked the ghost.
void VantorCombat::StartMultiLeap()
{
    mPlayPos = PlayerData::smHeroPos.GetTranslation();
    PlayLeadAnim();
    PlaySectionOnCombatCue(kSectionWindUp, kSectionFlags);
    // PlayMultiLeapOut moves the hero to this point when the wind-up ends.
    mPerfectSyncPos = mSyncPoint;
    ApplySectionScaleFrom(kSectionWindUp, mPlayPos);
    PostSectionToTargets(kSectionWindUp);
}

void VantorCombat::StartFarCocoon()
{
    mPlayPos = PlayerData::smHeroPos.GetTranslation();
    // The hero is turned toward the target around the world's up axis before the lead animation
    // reads the pose.
    mPlayOri.FromAtAndWantedUp(GetAtToTarget(mhMainTarget, nullptr, nullptr), kUp);
    PlayLeadAnim();
    PlaySectionOnCombatCue(kSectionStart, kSectionFlags);
}

void VantorCombat::NotifyMultiLeapInitiated()
{
    // Called by the combat web rush on selection, ahead of the engagement state, so only the
    // enemies are set up here; the hero's own animation begins in StartMultiLeap.
    PlayMultiLeapAnim(kSectionStart);
}

// Stands the two enemies one unit to either side of the sync point, both facing the hero, and
// stores the hero's facing in mPlayOri. With the hero at the origin and the sync point at (0, 0,
// 10), the main target goes to (1, 0, 10) and the secondary to (-1, 0, 10). The sync point must
// lie some way off horizontally, or there is no direction to normalize.
void VantorCombat::PlaceMultiLeapTargets()
{
    BXVector3 d = mSyncPoint - PlayerData::smHeroPos.GetTranslation();
    d.y = 0.0f;
    d.Normalize();
    const BXVector3 side(d.z, 0.0f, -d.x);
    mPlayOri.SetRow(BXMatrix3::kRightRow, side);
    mPlayOri.SetRow(BXMatrix3::kUpRow, kUp);
    mPlayOri.SetRow(BXMatrix3::kAtRow, d);
    BXMatrix3 pose;
    // Right and at are both negated, which is a half turn about the up axis and keeps the frame's
    // handedness.
    pose.SetRow(BXMatrix3::kRightRow, -side);
    pose.SetRow(BXMatrix3::kUpRow, kUp);
    pose.SetRow(BXMatrix3::kAtRow, -d);
    PlaceEnemy(mhMainTarget, mSyncPoint + side, pose);
    PlaceEnemy(mhSecondaryTarget, mSyncPoint - side, pose);
}

// Drives the enemies only. They are placed just once, at the start section, so later sections do
// not pull them back.
void VantorCombat::PlayMultiLeapAnim(uint32_t section)
{
    if (section == kSectionStart)
        PlaceMultiLeapTargets();
    PostSectionToTargets(section);
}

void VantorCombat::PlayMultiLeapAlternateAnim(uint32_t section)
{
    mPlayPos = PlayerData::smHeroPos.GetTranslation();
    if (section == kSectionStart) {
        // Placing comes first because it writes the orientation that PlayLeadAnim then plays with.
        PlaceMultiLeapTargets();
        PlayLeadAnim();
        PlaySectionOnCombatCue(section, kSectionFlags);
    }
    PostSectionToTargets(section);
}

// Common parts of the engagement states.
void VantorCombat::EnterWebRushEngagementLeap(uint32_t previous)
{
    // The ghosts stay hidden for the length of the leap; the exit shows them again, so the two
    // calls must stay paired.
    ShowWebRushGhosts(false);
    DefaultEnterStateSetup(previous);
    PlayCombatAnimation(kSectionWindUp);
    TryPlayAnimOnEnemy(kSectionWindUp);
    SendToActiveCamera(kMsgLeapCamera, nullptr);
}

void VantorCombat::ExitWebRushEngagementLeap(uint32_t)
{
    // Pays the reward for the node that CheckWebRushEngagement stored and then forgets it.
    CheckWRXp();
    ShowWebRushGhosts(true);
    if (Vantor* hero = GetVantor(); hero != nullptr)
        hero->GetWebRush().ResetLastGhost();
    SendSimple(mhMainTarget, kMsgWebRushEngagementLeap);
}

void VantorCombat::EnterWebRushEngagementMultiLeap(uint32_t previous)
{
    mbAnimTreeStarted = 1;
    DefaultEnterStateSetup(previous);
    StartMultiLeap();
}

void VantorCombat::EnterWebRushEngagementMultiLeapAlternate(uint32_t previous)
{
    DefaultEnterStateSetup(previous);
    PlayMultiLeapAlternateAnim(kSectionStart);
}

void VantorCombat::ExitWebRushEngagementMultiLeap(uint32_t)
{
    CheckWRXp();
    if (Vantor* hero = GetVantor(); hero != nullptr)
        hero->GetWebRush().ResetLastGhost();
    // Both enemies took part in the leap, so both are told that it is over.
    SendSimple(mhMainTarget, kMsgWebRushEngagementLeap);
    SendSimple(mhSecondaryTarget, kMsgWebRushEngagementLeap);
}

void VantorCombat::EnterWebRushEngagementCocoon(uint32_t previous)
{
    const uint32_t node = mCurrentMove.muiCombatNode;
    // The targets are settled before the common setup runs. Node 462 brings in the partner as the
    // second target, and node 475 switches to the enemy caught by the web shot, if there is one.
    if (node == kNodeCocoonPartner)
        mhSecondaryTarget = mMainTargetData.mhPartner;
    if (node == kNodeCocoonWebGrab && GetWebShotTarget() != kNoGameObjHandle)
        mhMainTarget = GetWebShotTarget();
    DefaultEnterStateSetup(previous);
    PlayOnBothSides(kSectionStart);
}

void VantorCombat::ExitWebRushEngagementCocoon(uint32_t)
{
    if (mahWorldObjects[kCocoonObject] != kNoGameObjHandle)
        GLAPIGameObj::Activate(mahWorldObjects[kCocoonObject], nullptr, kCocoonActivateMode);
    // The partner belongs to this cocoon alone; left in place, it would still receive the sections
    // a later move posts to both targets.
    mhSecondaryTarget = kNoGameObjHandle;
    KillCombatWebRope(nullptr, true);
    ClearOverrideCamera();
    FireActionList(ACTIONS_ENGAGEMENT_END);
    SendSimple(mhMainTarget, kMsgWebRushEngagementCocoon);
}

void VantorCombat::EnterWebRushEngagementFarCocoon(uint32_t previous)
{
    mbAnimTreeStarted = 1;
    DefaultEnterStateSetup(previous);
    StartFarCocoon();
}

// Hands the hero over according to where he is. A ceiling leads to a forced crawl at the stored
// environment pose, a wall to the wall idle, and neither to the default module. The ceiling is
// tested first and wins if both flags are set.
void VantorCombat::ExitWebRushEngagementFarCocoon(uint32_t)
{
    ActivateGravity(true);
    const uint32_t flags = PlayerData::smuiHeroStateFlags;
    Vantor* hero = GetVantor();
    if (hero != nullptr && (flags & kEnvFlagCeiling) != 0) {
        BXMatrix3 orientation;
        mEnvironmentFrame.GetRotation(orientation);
        const BXVector3 position = mEnvironmentFrame.GetTranslation();
        hero->GetCrawl().SetForceCrawlWithOri(&orientation, &position, true);
    } else if (hero != nullptr && (flags & kEnvFlagWall) != 0) {
        hero->GetWallIdle().ForceWallIdle(nullptr, false);
    } else if ((flags & kEnvFlagNothing) != 0) {
        AskDefaultModule();
    }
    FireActionList(ACTIONS_ENGAGEMENT_END);
    SendSimple(mhMainTarget, kMsgWebRushEngagementCocoon);
}

void VantorCombat::EnterWebRushEngagementKnockdown(uint32_t previous)
{
    ShowWebRushGhosts(false);
    DefaultEnterStateSetup(previous);
    PlayOnBothSides(kSectionStart);
}

void VantorCombat::ExitWebRushEngagementKnockdown(uint32_t)
{
    CheckWRXp();
    ShowWebRushGhosts(true);
}

void VantorCombat::EnterWebRushEngagementAoE(uint32_t previous)
{
    DefaultEnterStateSetup(previous);
    // Only the hero's animation is started here, whereas the knockdown starts both sides.
    PlayCombatAnimation(kSectionWindUp);
}

void VantorCombat::ExitWebRushEngagementAoE(uint32_t)
{
    CheckWRXp();
}

void VantorCombat::EnterWebRushEngagementFollowUpBounce(uint32_t previous)
{
    // The last ghost is reset on entry here, while the leaps do it on exit.
    if (Vantor* hero = GetVantor(); hero != nullptr)
        hero->GetWebRush().ResetLastGhost();
    DefaultEnterStateSetup(previous);
    PlayOnBothSides(kSectionWindUp);
    RegisterFollowUpCamera();
}

void VantorCombat::UpdateWebRushEngagementFollowUpBounce(float dt)
{
    const GameObjHandle camera = mahWorldObjects[kFollowUpCameraObject];
    // The pan is sent only while the bounce's own camera is the active one, so another camera that
    // has taken over is left alone. The point is worked out again on each update and so follows a
    // moving enemy.
    if (camera != kNoGameObjHandle && CameraManager::GetActiveCamHandle() == camera && gpAPILogic != nullptr) {
        CameraPanToPointData pan{};
        pan.mPoint = GetObjPos(mhMainTarget) + kUp * kfFollowUpRaise;
        pan.mfPanSpeed = kfFollowUpPanSpeed;
        pan.mhRequester = kNoGameObjHandle;
        gpAPILogic->SendMessage(camera, nullptr, Camera3rd::kMsgCameraPanToPoint, &pan);
    }
    UpdateSignatureMoveHit(dt);
}

void VantorCombat::ExitWebRushEngagementFollowUpBounce(uint32_t)
{
    ClearOverrideCamera();
}

void VantorCombat::EnterSignatureMoveToCeiling(uint32_t previous)
{
    // The sync is set up here, ahead of the common setup, because this state is not entered
    // through the engagement check that would otherwise do it.
    SetupCombatSync(mMainTargetData, nullptr);
    DefaultEnterStateSetup(previous);
    PlayOnBothSides(kSectionStart);
}

void VantorCombat::RegisterFollowUpCamera()
{
    const GameObjHandle camera = mahWorldObjects[kFollowUpCameraObject];
    if (camera != kNoGameObjHandle)
        CameraManager::RegisterCamera(camera, static_cast<Enums::CameraPriority_e>(kFollowUpPriority),
                                      static_cast<Enums::CameraPriorityLayer_e>(kFollowUpLayer), kFollowUpTransition);
    // Stored even when there is no camera object, which replaces any earlier override; the exit
    // clears it through ClearOverrideCamera.
    mhOverrideCamera = camera;
}

void VantorCombat::SendSimple(GameObjHandle target, uint32_t id) const
{
    if (IsAlive(target) && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(target, nullptr, id, nullptr);
}

// Passes the end of an animation to the handler of the current state. False means that nobody took
// it, which is also the answer for states not listed here; the thread handlers return a number,
// and any nonzero value counts as taken.
bool VantorCombat::HandleOtherStateAnimEnd(AnimCueEnd_MsgData* end, uint32_t state)
{
    switch (state) {
    case VNCOMBAT_WRENGAGEMENTCOCOON:
        return HandleWebRushEngagementCocoonAnimEnd(end);
    case VNCOMBAT_WRENGAGEMENTFARCOCOON:
        return HandleWebRushEngagementFarCocoonAnimEnd(end);
    case VNCOMBAT_WRENGAGEMENTMULTILEAP:
        return HandleWebRushEngagementMultiLeapAnimEnd(end);
    case VNCOMBAT_WRENGAGEMENTMULTILEAPALTERNATE:
        return HandleWebRushEngagementMultiLeapAlternateAnimEnd(end);
    case VNCOMBAT_WRENGAGEMENTWALLTHREAD:
    case VNCOMBAT_WRENGAGEMENTWALLTHREADB:
    case VNCOMBAT_WRENGAGEMENTCEILINGTHREAD:
        return HandleWebRushEngagementThreadAnimEnd(end) != 0;
    case VNCOMBAT_WRENGAGEMENTMULTIWALLTHREAD:
    case VNCOMBAT_WRENGAGEMENTMULTIWALLTHREADB:
    case VNCOMBAT_WRENGAGEMENTMULTICEILINGTHREAD:
        return HandleWebRushEngagementMultiThreadAnimEnd(end) != 0;
    default:
        return false;
    }
}

// Chains the sections on both sides: the end of the start section begins the wind-up, and the end
// of the wind-up begins the recovery. The end of the recovery is not taken here, so false goes
// back to the caller.
bool VantorCombat::HandleWebRushEngagementCocoonAnimEnd(AnimCueEnd_MsgData* end)
{
    if (IsSection(end->muiCue, kSectionStart)) {
        mhPreviousTarget = mhMainTarget;
        PlayOnBothSides(kSectionWindUp);
        return true;
    }
    if (!IsSection(end->muiCue, kSectionWindUp))
        return false;
    // The ropes go between wind-up and recovery. The second one exists only for the partner node,
    // hence the extra test.
    KillTargettedWebRope(mhMainTarget, true);
    if (mCurrentMove.muiCombatNode == kNodeCocoonPartner && mhSecondaryTarget != kNoGameObjHandle)
        KillTargettedWebRope(mhSecondaryTarget, false);
    PlayOnBothSides(kSectionRecover);
    return true;
}

// Takes every end and returns true. Start leads to wind-up and wind-up to recovery; after any
// other end the hero starts nothing and the enemy is sent 7, meaning no animation.
bool VantorCombat::HandleWebRushEngagementFarCocoonAnimEnd(AnimCueEnd_MsgData* end)
{
    uint32_t section = kNoSection;
    if (IsSection(end->muiCue, kSectionStart))
        section = kSectionWindUp;
    else if (IsSection(end->muiCue, kSectionWindUp))
        section = kSectionRecover;
    Vantor* hero = GetVantor();
    if (section != kNoSection && hero != nullptr)
        SectionTree().Play(kCombatSectionCue, mahSectionAnims[section], kSectionFlags, kTransitionBlend, 0.0f,
                           kfFarSectionStart, kfFarSectionSpeed, kfWeight, kFarSectionLastWord);
    if (gpAPILogic != nullptr && mhMainTarget != kNoGameObjHandle)
        gpAPILogic->PostMessage(mhMainTarget, nullptr, kMsgPlayCombatAnimation, &section, sizeof(section),
                                ENGINE_STATE_CURRENT_PHASE);
    return true;
}

void VantorCombat::PlayMultiLeapOut()
{
    // The hero is set on the sync point first, because the recovery then plays with no transition
    // to hide a late correction.
    SetHeroToPerfectSyncPosition();
    if (Vantor* hero = GetVantor(); hero != nullptr)
        SectionTree().Play(kCombatSectionCue, mahSectionAnims[kSectionRecover], kSectionChainFlags, kTransitionNone,
                           0.0f, 0.0f, kfSpeed, kfWeight, AnimCueParams::kDefaultTransitionFlags);
    PostSectionToTargets(kSectionRecover);
}

bool VantorCombat::HandleWebRushEngagementMultiLeapAnimEnd(AnimCueEnd_MsgData* end)
{
    if (!IsSection(end->muiCue, kSectionWindUp))
        return false;
    PlayMultiLeapOut();
    return true;
}

bool VantorCombat::HandleWebRushEngagementMultiLeapAlternateAnimEnd(AnimCueEnd_MsgData* end)
{
    if (IsSection(end->muiCue, kSectionStart)) {
        // Unlike the plain multi-leap, which enters with the wind-up, this one plays the start
        // section first and moves to the wind-up here. The sync point and the movement scale are
        // therefore set at this moment, from where the hero stands now.
        if (Vantor* hero = GetVantor(); hero != nullptr)
            SectionTree().Play(kCombatSectionCue, mahSectionAnims[kSectionWindUp], kSectionChainFlags, kTransitionNone,
                               0.0f, 0.0f, kfSpeed, kfWeight, AnimCueParams::kDefaultTransitionFlags);
        mPerfectSyncPos = mSyncPoint;
        ApplySectionScaleFrom(kSectionWindUp, PlayerData::smHeroPos.GetTranslation());
        PostSectionToTargets(kSectionWindUp);
        return true;
    }
    // From the wind-up on, both variants run alike, so its end is left to the plain handler.
    return HandleWebRushEngagementMultiLeapAnimEnd(end);
}

bool VantorCombat::CheckWebRushEngagementFollowUp()
{
    NotifyCombatStarted();
    SetupCombatModule(VNCOMBAT_SINGLETARGETATTACK, false);
    // Only node 482 lines the hero up with the enemy again; the other follow-ups attack from where
    // he stands.
    if (mCurrentMove.muiCombatNode == kNodeFollowUpSync)
        SetupCombatSync(mMainTargetData, nullptr);
    return true;
}

// Looks for a follow-up move on the current main target, but only when there is combat input. The
// enemy data is read afresh first, as it may have changed since the landing.
bool VantorCombat::CheckCombatWebRushFollowUp(float)
{
    if (!mCombatHelper.CheckCombatInput())
        return false;
    RetrieveEnemyData(mhMainTarget, mMainTargetData, false, PlayerData::smuiHeroStateFlags);
    mMainTargetData.muiHeroStateFlags = PlayerData::smuiHeroStateFlags;
    // The environment is set to nothing after the read, so the move search does not take the
    // surroundings into account.
    mMainTargetData.mucEnvironment = ENVIRONMENT_NOTHING;
    if (!mCombatHelper.CheckCombatMove(mCurrentMove, mMainTargetData, PlayerData::smPlayerInfo.mbCombatStarted != 0))
        return false;
    // The input that led to this move is used up, so it cannot set off a second one.
    mCombatHelper.ClearMnemonics();
    mCombatHelper.ResetInputDurations();
    return true;
}

void VantorCombat::HandleWebRushAborted()
{
    // Runs while mhMainTarget still holds the old enemy; the handles are cleared further down, and
    // the order should stay so.
    NotifyTargetSwitch(kNoCombatState);
    // From here on everything the rush had claimed is given back: free web rush and move input are
    // allowed again, and the move and its target data are emptied.
    mbFreeWebRush = 1;
    mMainTargetData.Reset();
    mCurrentMove = CombatData();
    mCombatHelper.mbMoveInputAllowed = 1;
    mhMainTarget = mhPreviousTarget = kNoGameObjHandle;
    SetAttackableUnlessLocked();
    SetStandardMoveByAnimValue();
}

// More than a query: in a dodge state, or during a move of types 14, 16, 17 or 18, it also starts
// the dodge's web rush back and returns false. Callers should not use it as a plain test.
bool VantorCombat::CanUseWebRushMoves()
{
    const uint32_t state = GetCurrentState(0);
    const uint32_t type = mCurrentMove.muiAttackType;
    if (IsInMask(kVNCombatDodgeStates, state) || IsInMask(kDodgeWebRushBackTypes, type)) {
        HandleDodgeWebRushBack();
        return false;
    }
    if (IsInMask(kFreeWebRushOnlyStates, state) && mbFreeWebRush == 0)
        return false;
    if (IsInMask(kVNCombatWRNotAllowedStates, state))
        return false;
    return type != kAttackTypeNoWebRush;
}

// Pays at most once per engagement. An engagement move chosen out of combat earns the plain
// reward; failing that, a stealth takedown earns its own, counted as 2 for a multi-target node and
// 1 otherwise. A node that fits neither earns nothing.
void VantorCombat::CheckWRXp()
{
    const uint32_t node = muiEngagementNode;
    const GameObjHandle currency = CurrencyManager::smhMyHandle;
    // This asks for the combat state at the time of selection, not now, since the landing itself
    // may have started the fight.
    if (kVNCombatWREngagementMove.Has(node) && mbInCombatAtSelection == 0) {
        const uint32_t reward = kOutOfCombatReward;
        if (gpAPILogic != nullptr && currency != kNoGameObjHandle)
            gpAPILogic->PostMessage(currency, nullptr, CurrencyManager::kMsgCounterB, &reward, sizeof(reward),
                                    ENGINE_STATE_CURRENT_PHASE);
    } else if (kVNCombatStealthTakedown.Has(node)) {
        CurrencyManager::StealthTakedown_MsgData takedown{};
        takedown.muiUnused1 = kNoGameObjHandle;
        takedown.muiCount = kVNCombatWRMulti.Has(node) ? kTakedownMulti : kTakedownSingle;
        if (gpAPILogic != nullptr && currency != kNoGameObjHandle)
            gpAPILogic->PostMessage(currency, nullptr, CurrencyManager::kMsgStealth, &takedown, sizeof(takedown),
                                    ENGINE_STATE_CURRENT_PHASE);
    }
    // Forgotten even if nothing was paid, so a later exit cannot claim a reward for the same node.
    muiEngagementNode = kNoNode;
}
