// The rush back's entry, states and hand-over: Analyse builds the path to a
// target, MoveIn carries the hero along it while the in-move plays, MoveOut
// plays the landing, and the landing type picks the module that takes over.
#include "Gamelogic/BaseVantor/PC/VantorWebRushBack.h"

#include <limits>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimType/Procedural/AnimTransBone.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerManager.h"
#include "Gamelogic/BaseGameplay/Manager/AlertManager.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Objects/WebRope.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseVantor/Misc/SwingControlZone.h"
#include "Gamelogic/BaseVantor/PC/StartWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/StopWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Camera/BaseCameraController.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Util/MessageUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kIndoorContext = 1;
constexpr float kfPi = 3.1415927f;

// The rush-back camera: registered at this priority and layer, released
// with any handle at the same slot unless a web rush chains from here.
constexpr uint32_t kCameraPriority = 7;
constexpr uint32_t kCameraLayer = 0;
constexpr uint8_t kCameraTransition = 3;
constexpr uint8_t kAnswerNo = 0;

// Physics contexts: carried by the module, and after it.
constexpr uint32_t kMovingContext = 12;
constexpr uint32_t kAfterContext = 6;

// MoveIn: past this progress the camera pans to the threat.
constexpr float kfPanProgress = 0.25f;
// The launch into the air after an in-move that ends there.
constexpr float kfLaunchBack = 50.0f;
constexpr float kfLaunchDown = -30.0f;
constexpr float kfLaunchRisePerSecond = 30.0f;
// A fall after the rush takes the measured velocity this many times over.
constexpr float kfFallVelocityScale = 30.0f;
// The stick cuts a landing short from this squared magnitude.
constexpr uint32_t kInputTargetX = 62;
constexpr uint32_t kInputTargetY = 63;
constexpr uint32_t kPlayerMask = 128;
constexpr float kfStickCut = 0.3f;
// A move without animation ends at once.
constexpr float kfNoDuration = 1e-6f;

// The no-target cue indoors plays on the main blender.
constexpr uint32_t kMainBlender = 0xB37092DC;
constexpr size_t kNoTargetCueOffset = 24;
constexpr uint8_t kNoTargetTransition = 2;
constexpr float kfNoTargetBlend = 0.2f;
// The landing cue's play.
constexpr uint32_t kMovePlayFlags = 0x200018;
constexpr uint8_t kMoveTransition = 2;
constexpr uint32_t kTransitionBoneName = 0x5284488D;

// Web ropes: index 2 and up are not this module's; the rope end without
// a target point lies back, out and up (down after a start off the
// ground) from the hero.
constexpr uint32_t kRopeSlots = 2;
constexpr float kfRopeSide = 30.0f;
constexpr float kfRopeBack = 50.0f;
constexpr float kfRopeUp = 5.0f;
constexpr float kfRopeDelay = 0.5f;

// The fall's entry after an in-move into the air.
constexpr float kfFallEntryBlend = 0.0f;
constexpr float kfFallEntryValue = 1.0f;

using MessageUtil::Post;
using MessageUtil::Send;

BXVector3 HeroPosition()
{
    return PlayerData::GetHeroPos().GetTranslation();
}

} // namespace

// Each SetStateFn call names the step, enter and exit functions in that order. Analyse has just an
// enter function, because it does its work there and asks for MoveIn at once.
VantorWebRushBack::VantorWebRushBack() : VantorModule(STATE_COUNT, 1)
{
    SetStateFn(STATE_ANALYSE, nullptr, static_cast<TransitionFn>(&VantorWebRushBack::EnterAnalyse), nullptr, nullptr,
               nullptr, nullptr, kNoState);
    SetStateFn(STATE_MOVEIN, static_cast<StepFn>(&VantorWebRushBack::UpdateMoveIn),
               static_cast<TransitionFn>(&VantorWebRushBack::EnterMoveIn),
               static_cast<TransitionFn>(&VantorWebRushBack::ExitMoveIn), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_MOVEOUT, static_cast<StepFn>(&VantorWebRushBack::UpdateMoveOut),
               static_cast<TransitionFn>(&VantorWebRushBack::EnterMoveOut),
               static_cast<TransitionFn>(&VantorWebRushBack::ExitMoveOut), nullptr, nullptr, nullptr, kNoState);
    mGhost.Invalidate();
    mhCamera = GLAPIGameObj::FindGameObjFromCRC(static_cast<GameObjectTypes_e>(kCameraType), kCameraName);
}

VantorWebRushBack::~VantorWebRushBack()
{
    // The module owns its path spline; the flag keeps the kill from running on a handle that holds
    // none.
    if (mbPathSplineExists != 0)
        GLAPIGameObj::Kill(mhPathSpline, nullptr);
}

// --- Messages ---------------------------------------------------------------------------------

uint32_t VantorWebRushBack::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgRushBackGhost)
        return VantorModule::HandleMessage(id, data);
    // A message without data is still answered as handled, but changes nothing. Targets that
    // arrive this way leave a running combat alone, since endCombat is false.
    if (data != nullptr)
        SetNextGhost(*static_cast<const WebRushGhost*>(data), false);
    return 1;
}

uint32_t VantorWebRushBack::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgIsBusy:
        // The answer is a single byte, and this module reports itself as not busy in every state.
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = 0;
        return 1;
    case kMsgTransition:
        // Hands over from whichever state is running, without waiting for the in-move or the
        // landing to finish.
        TransitionToNextModule();
        return 1;
    default:
        return VantorModule::HandleMessageWhenActive(id, data);
    }
}

// --- Entry ------------------------------------------------------------------------------------

void VantorWebRushBack::SetNextGhost(const WebRushGhost& ghost, bool endCombat)
{
    // Three cases follow. A ghost with a landing is stored for Activate; indoors without one, a
    // cue plays and the module is not requested; elsewhere a path without a target is built here,
    // before activation, and may still be refused.
    InitMoveParams();
    Vantor* hero = GetVantor();
    if (ghost.Land != WEBRUSHLAND_NONE) {
        // Activate consumes this flag. It tells a fresh target from a ghost left over from an
        // earlier rush.
        mbHasGhost = 1;
        mGhost = ghost;
    } else if (PlayerData::smPlayerInfo.muiPlayerContext == kIndoorContext) {
        // Indoors without a target the hero only plays the no-target cue.
        const uint32_t name = mpMoveParams != nullptr
                                  ? mpMoveParams->ReadField<uint32_t>(kNoTargetCueOffset, kNoResourceHandle)
                                  : kNoResourceHandle;
        const ResourceHandle cue = name != kNoResourceHandle && gpAPIResource != nullptr
                                       ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name)
                                       : kNoResourceHandle;
        if (cue != kNoResourceHandle && hero != nullptr) {
            AnimCuePlayParams play;
            play.muiCue = cue;
            play.mucTransition = kNoTargetTransition;
            play.mfTransitionTime = kfNoTargetBlend;
            hero->GetAnimTree().Play(kMainBlender, play);
        }
        return;
    } else {
        // The start type has to be known before the path is built, and it depends on the module
        // the hero is in now. With a target this step waits for Activate, which receives the
        // previous module.
        FindStartType(hero != nullptr ? hero->GetMainModule() : nullptr);
        CreatePath();
        // A rush that both starts and ends in the air needs a place that suits swinging. Other
        // combinations skip the check and go on to request the module.
        const bool airToAir = mInMove.meLandType == LAND_AIR && mLandingMove.meLandType == LAND_AIR;
        if (hero != nullptr && hero->GetMainModule() != nullptr && airToAir) {
            BXVector3 start;
            BXVector3 end;
            if (gpAPIBSpline != nullptr && mbPathSplineExists != 0) {
                BUVector3 point(0.0f, 0.0f, 0.0f);
                // The two ends of the path are read back from the spline, at distance 0 and at its
                // full length, for the zone and height tests.
                gpAPIBSpline->GetPosAtDistance(mhPathSpline, nullptr, 0.0f, &point, nullptr, nullptr);
                start = point;
                gpAPIBSpline->GetPosAtDistance(mhPathSpline, nullptr, SplineLength(), &point, nullptr, nullptr);
                end = point;
            }
            // A forced zone at the start is enough by itself. Otherwise the height map check
            // between both ends and the swing permission at the start must both pass.
            const bool swingPlace =
                SwingControlZone::IsInForcedZone(&start) ||
                (ContextualGhostManager::CheckHeightMap(start, end) && SwingControlZone::IsSwingPermitted(&start));
            // Returning here leaves the hero's current module in charge and the combat state
            // untouched.
            if (!swingPlace)
                return;
        }
    }
    if (hero == nullptr)
        return;
    // Nothing is requested when this module already runs, or when the hero's death is current or
    // next, so a rush cannot displace it.
    if (hero->GetMainModule() != this && !hero->IsDeathCurrentOrNext())
        hero->SetNextModule(this, Vantor::kMainSlot);
    // This is also reached when the module was already active or the hero is dying; it depends on
    // the caller's wish and a started combat alone.
    if (endCombat && PlayerData::smPlayerInfo.mbCombatStarted != 0)
        hero->GetCombat().CheckEndCombat(false, true, true);
}

// --- Life -------------------------------------------------------------------------------------

void VantorWebRushBack::Activate(LogicModuleEnabled_MsgData& data)
{
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        hero->GetWebShot().ForceStopRecharge();
    muiStateFlags = kStateFlagsActive;
    // Manual camera control is off from here on. A landing that plays its cue gives it back in
    // EnterMoveOut, the other ways out in Deactivate.
    BaseCameraController::smbManualControlActivated = 0;
    // The flag is spent at once, so a later activation without a new target takes the other branch
    // and clears the landing and aim instead of rushing to the old ghost.
    if (mbHasGhost != 0) {
        mbHasGhost = 0;
    } else {
        mGhost.Land = WEBRUSHLAND_NONE;
        mGhost.AimPos.Init(BXVector3(WebRushGhost::kUnsetX, 0.0f, 0.0f));
    }
    // The path carries the hero, so gravity must not pull on him meanwhile; Deactivate turns it on
    // again.
    if (hero != nullptr)
        hero->EnableGravity(false);
    // Without a target the start type was already found in SetNextGhost, where the path was built
    // from it.
    if (mGhost.IsValid())
        FindStartType(static_cast<VantorModule*>(data.mpPreviousModule));
    // A hero released for a scripted sequence is taken over here.
    if (hero != nullptr)
        hero->SetCutsceneSnap(false);
    InitStartOri();
    // The message gets the address of a local copy, so nothing done to it by a receiver reaches
    // mStartOri.
    BXMatrix3 frame = mStartOri;
    Send(mhCamera, kMsgCameraFrame, &frame);
    if (hero != nullptr)
        hero->GetWebRushSelector().SetContextualFirst(false);
    // The contextual web rush ghosts stay hidden while the module is active. Deactivate shows them
    // again and also restores the selector's contextual-first setting.
    ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_WEBRUSH, false);
    SetNextState(STATE_ANALYSE, 0);
    PlayerManager::LogEvent(PlayerManager::EVENTTYPE_HEALTHCHECK, nullptr);
}

void VantorWebRushBack::Deactivate(LogicModuleDisabled_MsgData& data)
{
    BaseCameraController::smbManualControlActivated = 1;
    mGhost.Invalidate();
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        hero->EnableGravity(true);
    SetPhysicContext(kAfterContext);
    // After a launch into the fall the velocity is applied here, at the very end of the module. In
    // every other case the hero is brought to rest instead.
    if (mbKeepLaunchVelocity != 0) {
        if (gpAPIPhysic != nullptr)
            gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, mvLaunchVelocity);
    } else {
        StopHero();
    }
    mvVelocity = BXVector3(0.0f, 0.0f, 0.0f);
    // Ropes that no stop event removed would outlive the rush. Clearing each handle keeps a later
    // kill from naming a rope that is gone.
    for (GameObjHandle& rope : mahWebRopes) {
        WebRope::KillRope(rope, 0);
        rope = kNoGameObjHandle;
    }
    if (hero != nullptr)
        hero->GetWebRushSelector().SetContextualFirst(true);
    ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_WEBRUSH, true);
    // The clean-up above holds for a chained web rush too; the early return spares just the
    // camera, so the view does not drop back between the two moves.
    if (hero != nullptr && data.mpNextModule == &hero->GetWebRush())
        return;
    const RegisterCamData release{kCameraPriority, kCameraLayer, kNoGameObjHandle, kCameraTransition};
    Post(PlayerData::smPlayerInfo.mhCameraManager, CameraMsg::kUnregister, &release, sizeof(release));
}

// --- States -----------------------------------------------------------------------------------

void VantorWebRushBack::EnterAnalyse(uint32_t)
{
    // With a target the path is built now, and the landing type is checked once it exists. Without
    // one, the path made by CreatePath in SetNextGhost is kept.
    if (mGhost.Type != WebRushGhost::kDefaultType && mGhost.Land != WEBRUSHLAND_NONE) {
        CreateTargetPath(mGhost.AimPos.GetPos(), static_cast<WebRushLand_e>(mGhost.Land));
        CheckLandType();
    }
    // The answer is preset to no, so a camera that does not reply is not registered.
    uint8_t allowed = kAnswerNo;
    Send(mhCamera, CameraMsg::kMayRegister, &allowed);
    if (allowed != kAnswerNo) {
        const RegisterCamData request{kCameraPriority, kCameraLayer, mhCamera, kCameraTransition};
        Post(PlayerData::smPlayerInfo.mhCameraManager, CameraMsg::kRegister, &request, sizeof(request));
    }
    SetNextState(STATE_MOVEIN, 0);
}

// Restarts the module's clock and path distances, then chooses and plays the in-move. The path
// must be complete by now, because the alerts measure the distance to its end.
void VantorWebRushBack::EnterMoveIn(uint32_t)
{
    // Left set from an earlier launch, this flag would make ExitMoveIn and Deactivate skip
    // stopping the hero.
    mbKeepLaunchVelocity = 0;
    mfPathDistanceOffset = 0.0f;
    mfElapsed = 0.0f;
    mfPathDistance = 0.0f;
    SetPhysicContext(kMovingContext);
    StopHero();
    // The cue is tested only after the selection has run. A rush without one still travels, since
    // UpdateMoveIn does not depend on it.
    SelectAnims();
    if (mInMove.mhAnimCue != kNoResourceHandle)
        PlayInAnim();
    mvPrevPos = HeroPosition();
    SendAlerts();
}

// The alert manager learns how far the hero rushed away; a rush beyond its
// radius also tells the hero and the combat table.
void VantorWebRushBack::SendAlerts()
{
    // Distances stay squared to save a root. With a radius of 20, an end 25 away gives 625 against
    // 400 and counts as far; one 15 away gives 225 and counts as short.
    const float squared = (mvPathEnd - HeroPosition()).SquaredLength();
    // Stored before the message goes out, so the alert manager can read the new distance while
    // handling it.
    AlertManager::smfSqrDistMovedInLastWRAway = squared;
    Send(AlertManager::smhAlertManager, AlertManager::kMsgHeroWebRushAway, nullptr);
    // If nobody answers, the radius stays at the largest float. Its square overflows to infinity,
    // no distance exceeds that, and the rush counts as short.
    float radius = std::numeric_limits<float>::max();
    Send(AlertManager::smhAlertManager, AlertManager::kMsgGetValue, &radius);
    const GameObjHandle table = CombatTableManager::smhCombatTableManager;
    if (radius * radius < squared) {
        Send(PlayerData::smPlayerInfo.mhHero, VantorWebRush::kMsgFarRushAway, nullptr);
        Post(table, CombatTableManager::kMsgHeroWebRushAway, nullptr, 0);
        return;
    }
    const uint32_t relayed = VantorWebRush::kHeroShortWebRushAway;
    Post(table, CombatTableManager::kMsgToBankedEnemies, &relayed, sizeof(relayed));
}

// Advances the hero by the progress t that UpdateMoveInfo returns. At 1 the in-move is over and
// the landing type chooses the way on; before that, the camera is turned once a quarter of the
// move is done.
void VantorWebRushBack::UpdateMoveIn(float dt)
{
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        hero->CheckTransition(Vantor::CHECK_WEBRUSHBACK, dt);
    mfElapsed += dt;
    BXVector3 pos;
    const float t = UpdateMoveInfo(mInMove, &pos);
    if (t >= 1.0f) {
        // An air landing goes first because its cue is not a landing to play here: it becomes the
        // intro of the fall.
        if (mLandingMove.meLandType == LAND_AIR) {
            LaunchIntoFall();
            return;
        }
        // A wall landing skips MoveOut although it may have a cue, since SetWebRushIdle hands that
        // cue to the wall idle module. A landing without a cue has nothing to play and hands over
        // directly.
        if (mLandingMove.mhAnimCue == kNoResourceHandle || mLandingMove.meLandType == LAND_WALL) {
            TransitionToNextModule();
            return;
        }
        SetNextState(STATE_MOVEOUT, 0);
        return;
    }
    if (t < kfPanProgress)
        return;
    // The camera turns to the threat the selector finds near the end of the path, or else to where
    // the rush began.
    BXVector3 point = mvStartPos;
    bool found = false;
    if (hero != nullptr)
        hero->GetWebRushSelector().GetThreatPosition(mvPathEnd, mvLandNormal, point, found);
    // The start is put back because the search was given point to write to and may have changed it
    // without finding anything.
    if (!found)
        point = mvStartPos;
    CameraPanToPointData pan{};
    pan.mPoint = point;
    pan.mfPanSpeed = kfPi;
    pan.mhRequester = kNoGameObjHandle;
    Send(mhCamera, Camera3rd::kMsgCameraPanToPoint, &pan);
    const float inf = std::numeric_limits<float>::max();
    mvVelocity = dt > 0.0f ? (pos - mvPrevPos) * (1.0f / dt) : BXVector3(inf, inf, inf);
    mvPrevPos = pos;
}

// An in-move that ends in the air throws the hero backwards into the fall,
// whose intro is the landing move's cue.
void VantorWebRushBack::LaunchIntoFall()
{
    Send(mhCamera, kMsgCameraLaunch, nullptr);
    const BXVector3 front = PlayerData::GetHeroPos().GetRow(2);
    // The push is level, against the hero's facing, while the vertical part grows with the length
    // of the fall's intro: 0.5 seconds gives -15, 1 second gives 0 and 1.5 seconds gives 15.
    mvLaunchVelocity =
        BXVector3(-front.x * kfLaunchBack, kfLaunchDown + kfLaunchRisePerSecond * mLandingMove.mfAnimDuration,
                  -front.z * kfLaunchBack);
    Vantor* hero = GetVantor();
    if (hero != nullptr) {
        VantorFall::EntryParams& entry = hero->GetFall().GetEntryParams();
        // The landing move's cue carries on as the fall's entry animation, so the switch of
        // modules does not interrupt the movement.
        entry.muiEntryCue = mLandingMove.mhAnimCue;
        entry.mfBlendTime = kfFallEntryBlend;
        entry.mbRootMotion = 0;
        entry.mbAerialFallAfterEntry = 0;
        entry.mbAerialFallBlendStart = 1;
        entry.mbGravityRamp = 1;
        entry.mfEntryValue2 = kfFallEntryValue;
        // The hero keeps facing away from the path while he falls.
        hero->GetFall().SetOrientByVel(false);
        hero->SafeSetNextMainModule(&hero->GetFall());
    }
    // Must be set before the state is left: ExitMoveIn and Deactivate both read it, the first to
    // skip stopping the hero, the second to apply mvLaunchVelocity.
    mbKeepLaunchVelocity = 1;
}

void VantorWebRushBack::ExitMoveIn(uint32_t)
{
    // The distance covered so far is kept as the offset; EnterMoveIn sets it back to zero for the
    // next rush.
    mfPathDistanceOffset = mfPathDistance;
    SetPhysicContext(kAfterContext);
    // A launched hero is left alone here; otherwise speed from the in-move would carry over into
    // the landing.
    if (mbKeepLaunchVelocity == 0)
        StopHero();
}

// The landing orientation for a path without a valid ghost: up follows the surface normal and
// forward leans toward world up. On a wall with normal (1, 0, 0) the hero's forward points
// straight up the wall.
BXMatrix3 VantorWebRushBack::LandingFrame() const
{
    BXMatrix3 frame;
    frame.FromUpAndWantedAt(mvLandNormal, BXVector3(0.0f, 1.0f, 0.0f));
    return frame;
}

void VantorWebRushBack::EnterMoveOut(uint32_t)
{
    // SetLandOri comes first because the orientation is read from the ghost right after it.
    if (mGhost.IsValid()) {
        SetLandOri();
        mLandOri = mGhost.LandOri;
    } else {
        mLandOri = LandingFrame();
    }
    // Ground and perch landings play nothing here. UpdateMoveOut ends them on its first step, and
    // the module that takes over shows the landing.
    if (mLandingMove.meLandType == LAND_GROUND || mLandingMove.meLandType == LAND_PERCH)
        return;
    SetPhysicContext(kMovingContext);
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    AnimCuePlayParams play;
    play.muiCue = mLandingMove.mhAnimCue;
    play.muiFlags = kMovePlayFlags;
    play.mucTransition = kMoveTransition;
    play.mfTransitionTime = mLandingMove.mfBlendTime;
    // The transition is given one bone with the camera holder's current position, so the blend
    // starts from where the holder is now. If the holder yields no position, the origin is used.
    AnimTransBone bone{};
    bone.muiBone = gpAPI3dObj != nullptr ? gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, kTransitionBoneName) : 0;
    BUVector3 holder(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, nullptr, nullptr, nullptr, &holder);
    bone.mPosition = holder;
    // The landing is placed at the end of the path in the landing orientation, not at the hero's
    // present position, which may be slightly off it.
    hero->GetAnimTree().PlayAndMove(kMainBlender, play, mvPathEnd, mLandOri, false, &bone, 1);
    BaseCameraController::smbManualControlActivated = 1;
}

void VantorWebRushBack::UpdateMoveOut(float dt)
{
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        hero->CheckTransition(Vantor::CHECK_WEBRUSHBACK, dt);
    const float time = GetCueTime();
    const float duration = hero != nullptr ? hero->GetAnimTree().GetDuration(kMainBlender) : 0.0f;
    mfElapsed += dt;
    const bool ground = mLandingMove.meLandType == LAND_GROUND || mLandingMove.meLandType == LAND_PERCH;
    // A landing without animation ends at once rather than never.
    if (ground || duration <= kfNoDuration || time / duration == 1.0f) {
        TransitionToNextModule();
        return;
    }
    if (gpAPIInput == nullptr)
        return;
    const float x = gpAPIInput->GetInput(kInputTargetX, kPlayerMask);
    const float y = gpAPIInput->GetInput(kInputTargetY, kPlayerMask);
    // The sum is compared without a root. A stick at (0.4, 0.4) gives 0.32 and cuts the landing,
    // while (0.5, 0) gives 0.25 and lets it play on.
    if (x * x + y * y >= kfStickCut)
        TransitionToNextModule();
}

void VantorWebRushBack::ExitMoveOut(uint32_t)
{
    muiStateFlags = kStateFlagsActive;
    SetPhysicContext(kAfterContext);
}

// --- Hand-over --------------------------------------------------------------------------------

void VantorWebRushBack::TransitionToNextModule()
{
    // Reached from both moving states and from the transition message, so it resets the physics
    // context and stops the hero itself instead of relying on a state's exit.
    SetPhysicContext(kAfterContext);
    StopHero();
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // The landing type alone decides who takes over. Ground is left to the ground module's own
    // landing transition, and types without a case of their own, air among them, end in a fall.
    switch (mLandingMove.meLandType) {
    case LAND_GROUND:
        hero->GetGroundMove().TriggerLandTransition();
        return;
    case LAND_WALL:
        SetWebRushIdle();
        return;
    case LAND_CEILING:
        hero->GetCrawl().SetForceCrawl(true, kNoResourceHandle);
        hero->SafeSetNextMainModule(&hero->GetCrawl());
        return;
    case LAND_PERCH:
        hero->GetPerch().SetForcedPerch(mvPathEnd, mGhost.LandOri, kNoGameObjHandle);
        hero->SafeSetNextMainModule(&hero->GetPerch());
        return;
    default:
        SetFall();
        return;
    }
}

// Puts the hero on the wall at the end of the path. TransitionToNextModule has already returned
// for a missing hero, so the pointer is used unchecked here and in SetFall.
void VantorWebRushBack::SetWebRushIdle()
{
    Vantor* hero = GetVantor();
    const BXMatrix3 ori = mGhost.IsValid() ? mGhost.LandOri : LandingFrame();
    Send(PlayerData::smPlayerInfo.mhHero, kMsgWallIdleLanding, nullptr);
    VantorWallIdle& wallIdle = hero->GetWallIdle();
    // The cue and entry kind are set before ForceWallIdle, so they are in place when the wall idle
    // is forced.
    wallIdle.SetTransitionAnim(mLandingMove.mhAnimCue);
    wallIdle.SetEntryKind(0);
    wallIdle.ForceWallIdle(mvPathEnd, ori, true, nullptr, false, false, false);
}

void VantorWebRushBack::SetFall()
{
    Vantor* hero = GetVantor();
    // The velocity is written after TransitionToNextModule has zeroed the body; the other order
    // would wipe it out.
    mvVelocity = mvVelocity * kfFallVelocityScale;
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, mvVelocity);
    // The aerial fall gets the first chance. The plain fall is requested when that check declines.
    if (hero->GetAerialFall().CheckAerialFall())
        return;
    hero->GetFall().SetOrientByVel(false);
    hero->SafeSetNextMainModule(&hero->GetFall());
}

// --- Web ropes --------------------------------------------------------------------------------

void VantorWebRushBack::CreateWebRope(const ParamDescBlocks::StartWebRopeArgs* args, WebRopeData& data)
{
    // The index is unsigned, so this one comparison keeps it within the rope array: 0 and 1 pass,
    // 2 and up are ignored.
    if (args == nullptr || args->muiRopeIndex >= kRopeSlots)
        return;
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    hero->GetFX().StartWebSlingInFX();
    const bool second = args->muiHand != 0;
    data.muiFlags |= WebRopeData::kFlagFollowStartVelocity;
    // The start follows the throwing hand's bone, while the end is a point computed once and fixed
    // in the world, so the rope stretches as the hero moves.
    data.mStartPt.Init(mHandle, hero->GetBone(second ? VantorWebShot::kSecondHandBone : VantorWebShot::kFirstHandBone),
                       nullptr, Enums::POSITIONOFFSET_BONE, nullptr);
    data.mEndPt.Init(GetWebRopePos(second));
    data.mfFadeTime = kfRopeDelay;
    GameObjHandle& rope = mahWebRopes[args->muiRopeIndex];
    // The slot's old rope is killed before its handle is overwritten; afterwards nothing here
    // could reach it.
    WebRope::KillRope(rope, 0);
    rope = WebRope::CreateRope(&data, second);
}

// The offsets follow the hero's side and forward axes, but the height follows world up. For an
// unrotated hero at the origin who left the ground, the first hand gets (-30, 5, -50) and the
// second (30, 5, -50); from any other start the height is -5.
BXVector3 VantorWebRushBack::GetWebRopePos(bool second) const
{
    const BXMatrix4 hero = PlayerData::GetHeroPos();
    const float up = mInMove.meLandType == LAND_GROUND ? kfRopeUp : -kfRopeUp;
    return hero.GetTranslation() + hero.GetRow(0) * (second ? kfRopeSide : -kfRopeSide) - hero.GetRow(2) * kfRopeBack +
           BXVector3(0.0f, up, 0.0f);
}

void VantorWebRushBack::DestroyWebRope(const ParamDescBlocks::StopWebRopeArgs* args)
{
    if (args == nullptr || args->muiRopeIndex >= kRopeSlots)
        return;
    if (Vantor* hero = GetVantor())
        hero->GetFX().StartWebSlingOutFX();
    WebRope::KillRope(mahWebRopes[args->muiRopeIndex], 0);
    // With the handle cleared, a second stop event or Deactivate does not name the same rope
    // again.
    mahWebRopes[args->muiRopeIndex] = kNoGameObjHandle;
}

// --- Physics ----------------------------------------------------------------------------------

void VantorWebRushBack::SetPhysicContext(uint32_t context) const
{
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetContext(kSelf, nullptr, context);
}

// Clears spin as well as speed, so no rotation from the move is left when another state or module
// takes the hero.
void VantorWebRushBack::StopHero() const
{
    if (gpAPIPhysic == nullptr)
        return;
    const BUVector3 zero(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, zero);
    gpAPIPhysic->SetAngularVelocity(kSelf, nullptr, zero);
}
