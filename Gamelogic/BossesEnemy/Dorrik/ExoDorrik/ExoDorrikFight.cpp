// The exo-suit boss's phases: phases 1 and 3 (arms, values, projectile
// speeds, ghost, zones, the Saurian's destinations and the phase camera) and
// phase 4 (seven linked attacks, one per press).
#include <algorithm>
#include <cmath>
#include <iterator>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseGameplay/Objects/SimpleProjectile.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtCustom.h"
#include "Gamelogic/BossesEnemy/Dorrik/ExoDorrik/ExoDorrik.h"
#include "Gamelogic/BossesEnemy/Saurian/Saurian.h"
#include "Gamelogic/Common/Camera/BaseCameraController.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// Paired with GLAPIGameObj::kActivateOn when UpdateGhost switches the ghost.
constexpr unsigned int kActivateOff = 0;
// Phase 3 has lost arms 1 and 2.
constexpr uint32_t kFirstArmKeptInPhase3 = 2;

// The hero's camera override kind while a phase runs.
constexpr uint32_t kHeroCameraKind = 1;
// SendHero passes the struct as an untyped pointer, so a layout mismatch would slip past the type
// checks; this stops the build if the size is no longer 8 bytes.
static_assert(sizeof(VantorHurtCustom::OverrideCamera_MsgData) == 8);

// The Saurian's next destination.
constexpr float kFirstSaurianIntervalMin = 3.0f;
constexpr float kFirstSaurianIntervalMax = 4.0f;
constexpr float kSaurianIntervalMin = 2.0f;
constexpr float kSaurianIntervalMax = 5.0f;
constexpr float kSaurianDistanceMin = 4.0f;
// Equal to kSaurianRange in ExoDorrikMove.cpp, so a chosen destination lies no farther out than
// the radius UpdateSaurianMove clamps to. Raise the two together, or the Saurian is pulled back
// short of its goal.
constexpr float kSaurianDistanceMax = 15.0f;

// The ghost is live while the hero is more than 120 degrees off the facing.
constexpr float kGhostCosine = -0.5f;
constexpr float kTapZoneSize = 1.0f;
constexpr float kTapZoneCentre = 0.5f;

// The phase camera: the stick, and the pan after the hero has moved a while.
constexpr uint32_t kInputCamX = 67;
constexpr uint32_t kInputCamY = 68;
constexpr uint32_t kInputCamMask = 0x480;
// The second pair of inputs is read when the first pair is exactly zero on both axes.
constexpr uint32_t kInputStickX = 74;
constexpr uint32_t kInputStickY = 75;
constexpr uint32_t kInputStickMask = 0x40;
constexpr float kCameraDelay = 1.5f;
// Compared with a squared speed, so the hero counts as at rest below about 0.032 units a second.
constexpr float kHeroAtRest = 0.001f;
constexpr float kPanSpeed = 2.0944f;
constexpr float kPanFraming = 0.2f;

// Phase 4.
constexpr uint32_t kAttackMask = 0x80;
constexpr uint32_t kPromptPriority = 8;
constexpr uint32_t kPromptKind = 2;
constexpr uint32_t kPromptText = 0xFFED253E;
constexpr uint32_t kPromptSecondText = 0x6D5A4709;
constexpr float kLinkedLead = 0.01f;
constexpr float kAddFactor = 1.0f;

// Squares the size but keeps the sign: -0.5 gives -0.25, where a plain square would lose the
// direction. Zero stays zero, which the no-input test depends on.
float SignedSquare(float v)
{
    return v * std::fabs(v);
}

// Finds the cue by its name CRC in the object's own tree. An empty handle or a missing animation
// interface makes it a no-op, so callers need no check of their own.
void SetAddFactor(GameObjHandle object, uint32_t cue, float factor)
{
    if (gpAPIAnimation == nullptr || object == kNoGameObjHandle)
        return;
    AnimCueGetParams query;
    query.muiTree = AnimTreeHelper::kOwnTree;
    query.muiNameCRC = cue;
    gpAPIAnimation->AnimCueSetAddFactor(object, nullptr, query, factor);
}

// The payload is untyped: the caller must pass the type that belongs to the message id.
void SendHero(uint32_t id, void* data)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, id, data);
}

} // namespace

void ExoDorrik::EnterPhase1(uint32_t)
{
    EnterPhase(false);
}

void ExoDorrik::EnterPhase3(uint32_t)
{
    EnterPhase(true);
}

// Shared entry of phases 1 and 3. The flag picks the arms, the value set and the actions; the rest
// is set up afresh in both cases, so nothing here relies on what the previous phase left behind.
void ExoDorrik::EnterPhase(bool phase3)
{
    // In phase 3 indices 0 and 1 become false and the others true; in phase 1 all are true.
    // UpdatePostRemoveArms hides the arms whose flag is false.
    for (uint32_t arm = 0; arm < kArmCount; ++arm)
        mabArmPresent[arm] = !phase3 || arm >= kFirstArmKeptInPhase3;
    // Has to come before the projectile speeds below and before the shooting state, since both
    // draw from the ranges in mPhase.
    ReadPhaseValues(phase3 ? kPhase3Args : kPhase1Args);
    for (GameObjHandle projectile : mahProjectiles) {
        // Drawn once per projectile on phase entry, so the copies differ from one another but keep
        // their speed from shot to shot until another speed message arrives.
        float speed = MathUtil::smRandGen.Randf(mPhase.mfSpeedMin, mPhase.mfSpeedMax);
        if (projectile != kNoGameObjHandle && gpAPILogic != nullptr)
            gpAPILogic->SendMessage(projectile, nullptr, SimpleProjectile::kMsgSetSpeed, &speed);
    }
    // The boss walks to the centre and at first looks there too; UpdateShootTracking replaces the
    // look target once the hero and the Saurian lie in different directions.
    mMoveTarget = PositionHelper(mArenaCentre);
    mLookTarget = mMoveTarget;
    // Just a request: UpdateMove compares it with mbStance and plays the transition if they
    // differ.
    mbWantedStance = true;
    SetNextState(STATE_MOVE, LAYER_MOVE);
    mfSaurianMoveInterval = MathUtil::smRandGen.Randf(kFirstSaurianIntervalMin, kFirstSaurianIntervalMax);
    // The timer starts full, so the first UpdateSaurianDestination picks a destination at once:
    // with an interval of 3.4, 3.4 + dt already reaches it. Later waits start from zero.
    mfSaurianMoveTimer = mfSaurianMoveInterval;
    GameObjHandle ghost = mhGhost;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PlayerData::smhWebRushManager, nullptr, WebRushGhostManager::kMsgRegisterDynamic,
                                &ghost);
    // This setting lives in the ghost manager and not in the boss, so it outlasts the phase until
    // ExitPhase restores the default.
    WebRushGhostManager::SetTapCenterZone(kTapZoneSize, kTapZoneSize, kTapZoneCentre, kTapZoneCentre);
    const BXVector3 zero(0.0f, 0.0f, 0.0f);
    // Bound to the object with a zero offset, not to a fixed point like mMoveTarget; the weapon
    // code asks both helpers for a position on each tracking update.
    mHeroTarget = PositionHelper(PlayerData::smPlayerInfo.mhHero, &zero, Enums::POSITIONOFFSET_OBJECT, nullptr);
    mSaurianTarget = PositionHelper(mhSaurian, &zero, Enums::POSITIONOFFSET_OBJECT, nullptr);
    // Requested after both targets are set, because UpdateShooting reads them through
    // UpdateShootTracking.
    SetNextState(STATE_SHOOTING, LAYER_SHOOTING);
    for (GameObjHandle zone : mahZones) {
        if (zone != kNoGameObjHandle)
            gpAPIGameObj->Activate(zone, nullptr, GLAPIGameObj::kActivateOn);
    }
    if (phase3)
        FireActions(kArgActionsPhase3);
    // ExitPhase clears the override by this same kind, so the two must agree.
    VantorHurtCustom::OverrideCamera_MsgData override{kHeroCameraKind, mhHeroCameraObject};
    SendHero(VantorHurtCustom::kMsgSetOverrideCamera, &override);
    mfCameraTimer = kCameraDelay;
    mbCameraTimer = false;
    // Phase 1 fires its actions after the hero's camera override, phase 3 before it.
    if (!phase3)
        FireActions(kArgActionsPhase1);
}

void ExoDorrik::UpdatePhase(float dt)
{
    UpdateSaurianDestination(dt);
    UpdateGhost();
    UpdateCameraPhase1Phase3(dt);
}

// Reverses three things EnterPhase set outside the boss: the tap zone, the ghost's registration
// and the hero's camera override.
void ExoDorrik::ExitPhase(uint32_t)
{
    WebRushGhostManager::ResetDefaultCenterZone();
    GameObjHandle ghost = mhGhost;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PlayerData::smhWebRushManager, nullptr, WebRushGhostManager::kMsgUnregisterDynamic,
                                &ghost);
    // The clear message takes a pointer to a single byte, unlike the set message with its 8-byte
    // struct.
    uint8_t kind = kHeroCameraKind;
    SendHero(VantorHurtCustom::kMsgClearOverrideCamera, &kind);
}

// Counts up to the current interval, then picks a random point around the arena centre and draws
// the next interval. The walking itself is done by UpdateSaurianMove.
void ExoDorrik::UpdateSaurianDestination(float dt)
{
    mfSaurianMoveTimer += dt;
    if (mfSaurianMoveTimer < mfSaurianMoveInterval)
        return;
    const float x = MathUtil::smRandGen.Randf(-1.0f, 1.0f);
    const float z = MathUtil::smRandGen.Randf(-1.0f, 1.0f);
    BXVector3 direction(x, 0.0f, z);
    // The two draws fill a square, so their length varies and must be taken out before the
    // distance is applied. A direction of (0.6, 0, -0.8) with distance 10 gives the centre plus
    // (6, 0, -8).
    direction.TryNormalize();
    const float distance = MathUtil::smRandGen.Randf(kSaurianDistanceMin, kSaurianDistanceMax);
    mSaurianDestination = mArenaCentre + direction * distance;
    SetNextState(STATE_SAURIAN_MOVE, LAYER_SAURIAN);
    mfSaurianMoveInterval = MathUtil::smRandGen.Randf(kSaurianIntervalMin, kSaurianIntervalMax);
    mfSaurianMoveTimer = 0.0f;
}

// Switches the ghost by the hero's bearing from the boss, so it is live while the hero is well
// behind the boss's back.
void ExoDorrik::UpdateGhost()
{
    if (mhGhost == kNoGameObjHandle)
        return;
    const BXVector3 facing = AxesOf(mhSelf).GetAt();
    BXVector3 toHero = PosOf(PlayerData::smPlayerInfo.mhHero) - PosOf(mhSelf);
    toHero.TryNormalize();
    // Both vectors have unit length, so their product is the cosine of the angle between them: -1
    // straight behind turns the ghost on, 0 at the side turns it off. Height counts too, as
    // neither vector is flattened.
    gpAPIGameObj->Activate(mhGhost, nullptr, facing * toHero < kGhostCosine ? GLAPIGameObj::kActivateOn : kActivateOff);
}

// Decides between the player's camera and a pan toward the boss. Stick input wins, then a hero at
// rest; both give auto rotation back. A hero who keeps moving without stick input gets the pan.
// Nothing changes while the web-rush selector is open, timer included.
void ExoDorrik::UpdateCameraPhase1Phase3(float dt)
{
    if (PlayerData::mbIsWebRushSelectorActive)
        return;
    float x = 0.0f;
    float y = 0.0f;
    // Without manual control both axes stay zero, which the code below treats as no stick input.
    if (BaseCameraController::smbManualControlActivated && gpAPIInput != nullptr) {
        x = gpAPIInput->GetInput(kInputCamX, kInputCamMask);
        y = gpAPIInput->GetInput(kInputCamY, kInputCamMask);
        if (x == 0.0f && y == 0.0f) {
            x = gpAPIInput->GetInput(kInputStickX, kInputStickMask);
            y = gpAPIInput->GetInput(kInputStickY, kInputStickMask);
        }
        if (GameManager::smbCameraXAxisInverted)
            x = -x;
        if (GameManager::smbCameraYAxisInverted)
            y = -y;
        x = SignedSquare(x);
        y = SignedSquare(y);
    }
    const GameObjHandle camera = CameraManager::GetActiveCamHandle();
    uint8_t autoRotation = 1;
    if (x != 0.0f || y != 0.0f) {
        // mbCameraTimer is left as it is, so a hero already on the move must go on moving for more
        // than kCameraDelay after the stick is released before the pan resumes.
        mfCameraTimer = 0.0f;
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(camera, nullptr, Camera3rd::kMsgEnableAutoRotation, &autoRotation);
        return;
    }
    BUVector3 velocity(0.0f, 0.0f, 0.0f);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->GetLinearVelocity(PlayerData::smPlayerInfo.mhHero, nullptr, velocity);
    if (BXVector3(velocity).SquaredLength() < kHeroAtRest) {
        mfCameraTimer = 0.0f;
        mbCameraTimer = false;
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(camera, nullptr, Camera3rd::kMsgEnableAutoRotation, &autoRotation);
    } else {
        // The first moving frame after a rest sets the timer to exactly 1.5, which the test below
        // still rejects; the next adds dt, say 1.516, and the pan begins. After stick input with
        // the flag still set, the count climbs from 0 instead.
        mfCameraTimer = mbCameraTimer ? mfCameraTimer + dt : kCameraDelay;
        mbCameraTimer = true;
    }
    if (mfCameraTimer <= kCameraDelay || gpAPILogic == nullptr)
        return;
    BXMatrix3 axes;
    CameraPanToPointData pan{};
    // Writes the position of the boss's reference bone straight into the message; the axes are a
    // required output. The pan is sent again on later moving frames, so its point follows the
    // boss.
    BoneFrame(BONE_REFERENCE, axes, pan.mPoint);
    pan.mfPanSpeed = kPanSpeed;
    pan.mfVerticalFraming = kPanFraming;
    pan.muiFlags = 0;
    pan.mhRequester = kNoGameObjHandle;
    pan.mbHold = 1;
    gpAPILogic->SendMessage(camera, nullptr, Camera3rd::kMsgCameraPanToPoint, &pan);
    // Auto rotation is switched off while the pan runs; the stick and rest branches above switch
    // it on again.
    autoRotation = 0;
    gpAPILogic->SendMessage(camera, nullptr, Camera3rd::kMsgEnableAutoRotation, &autoRotation);
}

// Stacks three layers on the boss, the Saurian, the hero and the body: a base loop, an additive
// loop and the linked animation. PlayPhase4Attack later replaces the linked one, and ExitPhase4
// stops all three.
void ExoDorrik::EnterPhase4(uint32_t)
{
    std::fill(std::begin(mabArmPresent), std::end(mabArmPresent), false);
    muiAttackCount = 0;
    // The first press is accepted right away; after that each attack clears the flag.
    mbAttackReady = true;
    mHeroAnims = AnimTreeHelper(AnimTreeHelper::kOwnTree, PlayerData::smPlayerInfo.mhHero);
    struct Tree {
        // A reference, so the calls below act on the member helpers that PlayPhase4Attack goes on
        // using, not on copies.
        AnimTreeHelper& anims;
        uint32_t mainLayer;
        uint32_t addEntry;
        ResourceHandle linked;
    };
    const ResourceHandle bodyAnim = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, kBodyAnimName);
    // The main layers here must match the table in ExitPhase4, or a base loop is left playing
    // after the phase.
    Tree trees[] = {
        {mBossAnims, kBossLayer, ANIM_PHASE4_ADD_BOSS, mauiAnims[ANIM_LINKED_BOSS]},
        {mSaurianAnims, Saurian::kObjectLayer, ANIM_PHASE4_ADD, mauiAnims[ANIM_LINKED_SAURIAN]},
        {mHeroAnims, Saurian::kHeroLayer, ANIM_PHASE4_ADD, mauiAnims[ANIM_LINKED_HERO]},
        {mBodyAnims, Saurian::kObjectLayer, ANIM_PHASE4_ADD_BODY, bodyAnim},
    };
    for (Tree& t : trees)
        t.anims.Play(t.mainLayer, mauiAnims[ANIM_PHASE4_BASE], AnimCueParams::kLoop, kNoTransition, 0.0f, 0.0f, 1.0f,
                     1.0f, AnimCueParams::kDefaultTransitionFlags);
    for (Tree& t : trees) {
        t.anims.Play(kPhase4AddLayer, mauiAnims[t.addEntry], AnimCueParams::kLoop, kNoTransition, 0.0f, 0.0f, 1.0f,
                     1.0f, AnimCueParams::kDefaultTransitionFlags);
        // kPhase4AddLayer serves both as the layer to play on and as the cue name by which the
        // factor is set.
        SetAddFactor(t.anims.GetObject(), kPhase4AddLayer, kAddFactor);
    }
    // The last pose of the web-rush ending: each linked animation from just
    // before its end.
    for (Tree& t : trees) {
        // A linked animation lasting 2.0 starts at 1.99 and then holds its last pose.
        const float duration = gpAPIAnimation != nullptr ? gpAPIAnimation->AnimationGetDuration(t.linked) : 0.0f;
        t.anims.Play(kPhase4LinkedLayer, t.linked, AnimCueParams::kHold, kNoTransition, 0.0f, duration - kLinkedLead,
                     1.0f, 1.0f, AnimCueParams::kDefaultTransitionFlags);
    }
    PlaceAtBoss(mhSaurian);
    PlaceAtBoss(PlayerData::smPlayerInfo.mhHero);
    // The priority is also the key by which ExitPhase4 removes the prompt.
    HUDButtonPrompts::AddAction(HUDButtonPromptData{kPromptPriority, kPromptKind, kPromptText, kPromptSecondText, 0});
    FireActions(kArgActionsPhase4);
}

// Starts one attack per press and ignores input until mbAttackReady is set again.
void ExoDorrik::UpdatePhase4(float)
{
    if (!mbAttackReady)
        return;
    // Tested before the input, so the fight ends once the last attack is over, without a further
    // press. Clearing the flag keeps the message from going out twice.
    if (muiAttackCount == kPhase4AttackCount) {
        mbAttackReady = false;
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(mhNotify, nullptr, kMsgFightOver, nullptr);
        SetNextState(kNoState, LAYER_PHASE);
        return;
    }
    if (gpAPIInput == nullptr || !gpAPIInput->IsInputDown(kAttackInput, kAttackMask))
        return;
    FireActions(kArgActionsPhase4Attack);
    mbAttackReady = false;
    // Plays with the count before it is raised, so the first press uses set 0 and the last
    // kPhase4AttackCount - 1.
    PlayPhase4Attack(muiAttackCount);
    ++muiAttackCount;
}

// Starts the four animations of set n in the same call and without a transition, so that the
// actors stay in step.
void ExoDorrik::PlayPhase4Attack(uint32_t n)
{
    BU_ASSERT(n < kPhase4AttackCount, "phase-4 attack past the seven sets");
    // Repeated for each attack, so that the Saurian and the hero start from the boss's frame
    // wherever they were before.
    PlaceAtBoss(mhSaurian);
    PlaceAtBoss(PlayerData::smPlayerInfo.mhHero);
    // Sets lie one after another in mauiAnims: set 2 begins 2 * kAttackEntryStride past
    // ANIM_ATTACK_FIRST. Within a set the hero is at 0, the Saurian at 1, the boss at
    // kAttackBossEntry and the body at 3.
    const uint32_t first = ANIM_ATTACK_FIRST + n * kAttackEntryStride;
    // The boss's cue alone asks for an end notification, so an attack reports its end once and not
    // four times.
    constexpr uint32_t kBossFlags = AnimCueParams::kHold | AnimCueParams::kNotifyEnd;
    mHeroAnims.Play(kPhase4LinkedLayer, mauiAnims[first], AnimCueParams::kHold, kNoTransition, 0.0f, 0.0f, 1.0f, 1.0f,
                    AnimCueParams::kDefaultTransitionFlags);
    mSaurianAnims.Play(kPhase4LinkedLayer, mauiAnims[first + 1], AnimCueParams::kHold, kNoTransition, 0.0f, 0.0f, 1.0f,
                       1.0f, AnimCueParams::kDefaultTransitionFlags);
    mBossAnims.Play(kPhase4LinkedLayer, mauiAnims[first + kAttackBossEntry], kBossFlags, kNoTransition, 0.0f, 0.0f,
                    1.0f, 1.0f, AnimCueParams::kDefaultTransitionFlags);
    mBodyAnims.Play(kPhase4LinkedLayer, mauiAnims[first + 3], AnimCueParams::kHold, kNoTransition, 0.0f, 0.0f, 1.0f,
                    1.0f, AnimCueParams::kDefaultTransitionFlags);
}

void ExoDorrik::ExitPhase4(uint32_t)
{
    HUDButtonPrompts::RemoveAction(kPromptPriority);
    struct Tree {
        GameObjHandle object;
        uint32_t mainLayer;
    };
    const Tree trees[] = {{mhSelf, kBossLayer},
                          {mhSaurian, Saurian::kObjectLayer},
                          {PlayerData::smPlayerInfo.mhHero, Saurian::kHeroLayer},
                          {mhBody, Saurian::kObjectLayer}};
    // Stops the layers in the reverse of the order in which EnterPhase4 started them.
    for (const Tree& t : trees) {
        StopCue(t.object, kPhase4LinkedLayer);
        StopCue(t.object, kPhase4AddLayer);
        StopCue(t.object, t.mainLayer);
    }
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->HierarchyReset(PlayerData::smPlayerInfo.mhHero, nullptr, true);
}

// Addresses a layer by its cue name in the object's own tree, like SetAddFactor. An empty handle
// is skipped, so the table may hold absent objects.
void ExoDorrik::StopCue(GameObjHandle object, uint32_t cue)
{
    if (gpAPIAnimation == nullptr || object == kNoGameObjHandle)
        return;
    AnimCueGetParams query;
    query.muiTree = AnimTreeHelper::kOwnTree;
    query.muiNameCRC = cue;
    gpAPIAnimation->AnimCueStop(object, nullptr, query);
}

// Copies the boss's position and orientation to the object; up and at are enough to fix the
// orientation, so right is not fetched.
void ExoDorrik::PlaceAtBoss(GameObjHandle object)
{
    if (object == kNoGameObjHandle)
        return;
    BUVector3 up, at, pos;
    gpAPIGameObj->GetPos(mhSelf, nullptr, nullptr, &up, &at, &pos);
    gpAPIGameObj->SetPos(object, nullptr, &up, &at, &pos);
}
