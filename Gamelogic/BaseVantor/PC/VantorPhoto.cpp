/*
 * Runs the hero's photo camera as a state machine, either as the main module for free photo mode
 * or from the sequence slot. In free mode, standby leads to a shot that freezes time, then to a
 * screenshot grab into a borrowed texture, then to a review that can save the picture, and back to
 * standby. Screenshot, screen and save results arrive as messages that set flags, which the state
 * updates poll. The picture texture, busy flag, input mask and time scale are shared across
 * states, so each way out must give them back. A save may outlive the module, so its texture is
 * held separately until the save ends.
 */
#include "Gamelogic/BaseVantor/PC/VantorPhoto.h"

#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/BaseGameplay/Manager/DynamicTextureManager.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoChallengeData.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoChallengeManager.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoManager.h"
#include "Gamelogic/BaseVantor/HUD/PhotoScreenMsg.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/Manager/FileManager/FileManager.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "Engine/GameLogic/GLAPIGraphics.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace {

// After a shot: the camera turns again and the world moves on.
void ResumePhotoWorld(GameObjHandle camera)
{
    // Undoes what a shot set up: EnterShot sends 0 with this same message to stop camera input,
    // and StartShot freezes time under the owner released below. The busy flag is not included, so
    // callers release it themselves.
    uint8_t on = 1;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(camera, nullptr, VantorPhoto::kMsgCameraInput, &on);
    TimeScaleManager::StopTimeScale(VantorPhoto::kTimeScaleOwner, 0.0f);
}

} // namespace

VantorPhoto::VantorPhoto() : VantorModule(STATE_COUNT, 1)
{
    // The callbacks after the state are step, enter and exit, in that order. A null means the
    // state has none: standby and single feedback have no exit, so what they start is cleaned up
    // by later states or by Deactivate.
    SetStateFn(STATE_TIMEDSEQUENCE, nullptr, static_cast<TransitionFn>(&VantorPhoto::EnterTimedSequence),
               static_cast<TransitionFn>(&VantorPhoto::ExitTimedSequence), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_TIMEDSEQUENCEREVIEW, static_cast<StepFn>(&VantorPhoto::UpdateTimedSequenceReview),
               static_cast<TransitionFn>(&VantorPhoto::EnterTimedSequenceReview),
               static_cast<TransitionFn>(&VantorPhoto::ExitTimedSequenceReview), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_STANDBY, static_cast<StepFn>(&VantorPhoto::UpdateStandby),
               static_cast<TransitionFn>(&VantorPhoto::EnterStandby), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_SHOT, static_cast<StepFn>(&VantorPhoto::UpdateShot),
               static_cast<TransitionFn>(&VantorPhoto::EnterShot), static_cast<TransitionFn>(&VantorPhoto::ExitShot),
               nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_SINGLEFEEDBACK, static_cast<StepFn>(&VantorPhoto::UpdateSingleFeedback),
               static_cast<TransitionFn>(&VantorPhoto::EnterSingleFeedback), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_QUICKSHOT, static_cast<StepFn>(&VantorPhoto::UpdateQuickShot),
               static_cast<TransitionFn>(&VantorPhoto::EnterQuickShot),
               static_cast<TransitionFn>(&VantorPhoto::ExitQuickShot), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_REVIEW, static_cast<StepFn>(&VantorPhoto::UpdateReview),
               static_cast<TransitionFn>(&VantorPhoto::EnterReview),
               static_cast<TransitionFn>(&VantorPhoto::ExitReview), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_STAGEDWEBRUSH, static_cast<StepFn>(&VantorPhoto::UpdateStagedWebRush),
               static_cast<TransitionFn>(&VantorPhoto::EnterStagedWebRush),
               static_cast<TransitionFn>(&VantorPhoto::ExitStagedWebRush), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    mpAudioBlock = VantorHurtHelper::FindParamBlock(kAudioBlockName);
    mPhotoHUD.Init();
    mPhotoHUD.InitFreePhotoHUD();
    mPhotoHUD.ResetFreePhotoHUD();
    mpColourBands = VantorHurtHelper::FindParamBlock(kColourBandBlockName);
    LoadColourBands();
}

// Writes the photo counter back to the save data, where PostInit of the next instance picks it up,
// so numbering goes on across instances. Without a save record the count is dropped.
VantorPhoto::~VantorPhoto()
{
    if (VantorPhotoSaveData* saved = SaveDataManager::GetVantorPhotoSaveData())
        saved->muiPhotoCount = muiPhotoCounter;
    mPhotoHUD.DeInitFreePhotoHUD();
}

// Takes over the stored photo count if there is a save record; otherwise the counter keeps its
// present value. The counter matters because UpdateReview uses it as the number of the next
// picture file.
void VantorPhoto::PostInit()
{
    if (const VantorPhotoSaveData* saved = SaveDataManager::GetVantorPhotoSaveData())
        muiPhotoCounter = saved->muiPhotoCount;
}

uint32_t VantorPhoto::GetStateFlag()
{
    // While a module is remembered as interrupted, its flag is reported instead of this one's, so
    // code that asks for the hero's state sees, for example, the wall idle's flag during photo
    // mode.
    return mpInterruptedModule != nullptr ? mpInterruptedModule->GetStateFlag() : VantorModule::GetStateFlag();
}

bool VantorPhoto::IsMainModuleType(const VantorModule* module, uint32_t type) const
{
    // Tests the module passed in, not the hero's current one; null gives false.
    return module != nullptr && module->GetModuleType() == type;
}

// --- Entry ---------------------------------------------------------------------------

bool VantorPhoto::CheckPhoto1st(float)
{
    // Every test below must pass before photo mode starts. They reject a running save, this module
    // already sitting in the sequence slot, an alternate ground move, an active web rush selection
    // and a state that is still running. Returns true only when photo mode is taken up or is
    // already the main module.
    Vantor* hero = GetVantor();
    if (!mbPhotoEnabled || hero == nullptr)
        return false;
    if (GameStateManager::GetBusyFlagCount(GameStateManager::BUSYFLAG_SAVEGAME) != 0)
        return false;
    if (hero->GetCurrentModule(kSequenceSlot) == this)
        return false;
    if (hero->GetGroundMove().GetAlternateState() != 0)
        return false;
    // The selector counts as idle in two cases, state 0 and kNoState; any other state blocks the
    // camera.
    if (hero->GetWebRushSelector().GetCurrentState(0) != 0 && hero->GetWebRushSelector().GetCurrentState(0) != kNoState)
        return false;
    if (gpAPIInput == nullptr || !gpAPIInput->IsInputDown(kInputStandby, kInputHeroMask))
        return false;
    if (GetCurrentState(0) != kNoState)
        return false;
    VantorModule* main = hero->GetMainModule();
    // Already the main module but without a current state: only standby has to be requested, and
    // not twice if it is already next. Going further would store this module as its own
    // interrupted module, and Leave would then have nothing else to return to.
    if (main == this) {
        if (GetNextState(0) != STATE_STANDBY)
            SetNextState(STATE_STANDBY, 0);
        return true;
    }
    // The wall idle lets go only once its camera has settled.
    if (main == &hero->GetWallIdle() && hero->GetWallIdle().GetCamValueA() <= 1.0f)
        return false;
    // Leave hands control back to this module, and Activate and Deactivate compare it with the
    // wall idle and the perch to decide about gravity and pose.
    mpInterruptedModule = main;
    hero->SafeSetNextMainModule(this);
    // Activate reads this both to choose the first state and to decide whether this is free photo
    // mode. Deactivate resets it to kNoState.
    muiStartState = STATE_STANDBY;
    return true;
}

void VantorPhoto::SetPhotoEnabled(bool on)
{
    // CheckPhoto1st reads this flag, so switching it off blocks new entries; this method itself
    // does not end a photo mode that is already running.
    mbPhotoEnabled = on;
    uint8_t enabled = on ? 1 : 0;
    const GameObjHandle receiver = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kPhotoEnabledReceiver);
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(receiver, nullptr, kMsgSetPhotoEnabled, &enabled);
}

// --- Messages ------------------------------------------------------------------------

uint32_t VantorPhoto::HandleMessage(uint32_t id, void* data)
{
    // Returns 2 when the save data was filled or read and 1 when a message was handled without
    // that, as with a null payload. Other messages go on to the base class.
    switch (id) {
    case kMsgGetDataToSave:
        if (data == nullptr)
            return 1;
        static_cast<VantorPhotoSaveData*>(data)->muiPhotoCount = muiPhotoCounter;
        return 2;
    case kMsgSetLoadedData:
        if (data == nullptr)
            return 1;
        muiPhotoCounter = static_cast<const VantorPhotoSaveData*>(data)->muiPhotoCount;
        return 2;
    case kMsgSaveFinished:
    case kMsgSaveDoneNoSave:
    case kMsgSaveDone:
    case kMsgSaveDoneAutoSave:
        // A save the module left behind still ends here.
        if (!HasFlags(kFlagActive) && mbSaveInProgress) {
            // The picture was written: it still joins the album.
            const auto* result = static_cast<const SaveFinished_MsgData*>(data);
            // Only a successful kMsgSaveFinished carries a file index for the album. The other
            // save messages, or a failed save, go straight to SaveEnded, which also returns the
            // texture that was kept for the save.
            if (id == kMsgSaveFinished && result != nullptr && result->mbError == 0)
                AddToAlbum(result->muiIndex);
            SaveEnded();
            return 1;
        }
        break;
    default:
        break;
    }
    return VantorModule::HandleMessage(id, data);
}

uint32_t VantorPhoto::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgScreenshotDone: {
        // A null payload counts as success; only a non-zero byte at the failure offset marks the
        // grab as aborted. UpdateSingleFeedback polls both flags.
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        const bool failed = bytes != nullptr && bytes[kScreenshotFailedOffset] != 0;
        (failed ? mbCaptureAborted : mbCaptureDone) = true;
        return 1;
    }
    case PhotoScreenMsg::kClosed:
        mbScreenClosed = true;
        return 1;
    case kMsgCameraReady:
        // Until this arrives, UpdateStandby returns at once, so no shot can be taken and the
        // standby display stays hidden while the camera is getting ready.
        mPhotoHUD.ShowStandbyHUD();
        mbCameraReady = true;
        return 1;
    case kMsgLeave:
        Leave();
        return 1;
    case kMsgSaveFinished:
        if (data == nullptr)
            return 1;
        // The same message serves two flows: a save during the timed sequence review, with no
        // feedback screen shown, belongs to the sequence. In every other case it is the single
        // picture from UpdateReview.
        if (GetCurrentState(0) == STATE_TIMEDSEQUENCEREVIEW && !mPhotoHUD.IsFeedbackShown())
            SequenceSaveFinished(*static_cast<const SaveFinished_MsgData*>(data));
        else
            SaveFinished(*static_cast<const SaveFinished_MsgData*>(data));
        return 1;
    case kMsgSaveDoneNoSave:
    case kMsgSaveDone:
    case kMsgSaveDoneAutoSave:
        // Also the end of the auto save that SaveFinished chains after a picture: the feedback
        // screen stays open until one of these messages comes.
        SaveEnded();
        CloseFeedbackScreen();
        return 1;
    case kMsgDriftOnA:
    case kMsgDriftOnB:
        mbDriftOn = true;
        return 1;
    case kMsgTargetReached:
        if (data != nullptr)
            TargetReached(*static_cast<const WebRushGhost*>(data));
        return 1;
    case kMsgSequenceCameraUpdate:
        // The sequence camera moves only in the staged web rush state; in other states the message
        // is consumed without effect. Without an engine interface the step is 0.0.
        if (GetCurrentState(0) == STATE_STAGEDWEBRUSH)
            UpdateTimedSequenceCamera(gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_STEP) : 0.0f);
        return 1;
    default:
        break;
    }
    return VantorModule::HandleMessageWhenActive(id, data);
}

uint32_t VantorPhoto::HandleAction(const ActionContext* context)
{
    // A missing context or action is left to the base class. The two ignored actions return 1 as
    // well, so they count as handled and do not reach the base class.
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action == nullptr)
        return VantorModule::HandleAction(context);
    switch (action->muiTypeId) {
    case kActionStopSequence:
        mPhotoHUD.SendScreenShow(false, false);
        EmptySequenceSlot();
        return 1;
    case kActionStartWebRushSequence:
        HandlePhotoStartWRSequence(action);
        return 1;
    case kActionStartTimedSequence:
        StartTimedSequence(action);
        return 1;
    case kActionIgnoredA:
    case kActionIgnoredB:
        return 1;
    default:
        return VantorModule::HandleAction(context);
    }
}

// --- Activation ----------------------------------------------------------------------

void VantorPhoto::Activate(LogicModuleEnabled_MsgData& data)
{
    // Takes the resources that Deactivate gives back. Sound, camera, gravity and the contextual
    // action display are touched only in free photo mode; a sequence started from the slot gets
    // just the shared part, such as the friction, the input mask and the HUD flag.
    VantorModule::Activate(data);
    Vantor* hero = GetVantor();
    mhPictureTexture = kNoHandle;
    if (muiStartState != kNoState)
        SetNextState(muiStartState, 0);
    mModeHUD.Init(kModeWindow);
    mhPhotoLensHandle = PlayerData::smPlayerInfo.mhCameraHolder;
    mhLensHandle = PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT];
    BUVector3 lensPos;
    GLAPIGameObj::GetPos(mhPhotoLensHandle, nullptr, nullptr, nullptr, nullptr, &lensPos);
    mPhotoLensPos = lensPos;
    const GameObjHandle self = hero != nullptr ? hero->GetHandle() : kNoGameObjHandle;
    if (gpAPIPhysic != nullptr) {
        // Reads the current physics parameters first and changes only the friction, so that the
        // others are written back as they were.
        PSPhysicParams params;
        gpAPIPhysic->GetPhysicParams(self, nullptr, params);
        params.friction = kPhotoPhysicValue;
        gpAPIPhysic->SetPhysicParams(self, nullptr, params);
    }
    // Decided once here from the start state and kept until the next activation, because
    // Deactivate must undo the same set of steps and UpdateReview needs it to know where to go
    // after a picture.
    mbIsFreePhotoMode = muiStartState == STATE_STANDBY;
    if (mbIsFreePhotoMode && hero != nullptr) {
        TriggerSound(kAudioEnter);
        const uint32_t camera = hero->GetCameraHandle(static_cast<Vantor::VNCameraType_e>(kPhotoCameraType));
        const Vantor::Camera3CRegisterData& slot = hero->GetCameraData(kPhotoCameraType);
        CameraManager::RegisterCamera(camera, static_cast<Enums::CameraPriority_e>(slot.muiPriority),
                                      static_cast<Enums::CameraPriorityLayer_e>(slot.muiLayer),
                                      static_cast<CameraTransitions_e>(kCameraTransition));
        mhCameraHandle = camera;
        // The interrupted module and the current main module are both checked, so gravity goes off
        // if either one is the wall idle or the perch, where the hero is held in place rather than
        // standing on the ground.
        VantorModule* main = hero->GetMainModule();
        if (mpInterruptedModule == &hero->GetWallIdle() || mpInterruptedModule == &hero->GetPerch() ||
            main == &hero->GetWallIdle() || main == &hero->GetPerch())
            hero->EnableGravity(false);
    }
    // A key of 0 means no mask was added. It is mapped to kNoHandle so that the single comparison
    // in Deactivate covers both cases.
    const unsigned int key = GameStateManager::smInputMask.AddMask(kInputPhotoMask, kInputMaskPriority);
    muiInputMaskHandle = key != 0 ? key : kNoHandle;
    if (mbIsFreePhotoMode)
        HUDManager::ShowHUDElement(kContextualActionEntry, false, true);
    ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_PHOTO, false);
    muiHUDFlagHandle = GameStateManager::AddHUDManagerFlag(kHUDManagerFlag);
    // Starts without a busy flag, which StartShot asserts before it takes one.
    muiBusyFlagHandle = kNoHandle;
}

void VantorPhoto::Deactivate(LogicModuleDisabled_MsgData& data)
{
    // Can run in the middle of any state, so it releases everything a shot may still hold, not
    // just what Activate took. Handles are reset to kNoHandle after release, which makes a second
    // release do nothing.
    Vantor* hero = GetVantor();
    mPhotoHUD.ResetFreePhotoHUD();
    mPhotoHUD.SendScreenShow(false, false);
    mPhotoHUD.HideStandbyHUD();
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_2);
    if (mbIsFreePhotoMode && hero != nullptr) {
        TriggerSound(kAudioLeave);
        // Must come while mpInterruptedModule and the photo lens still describe this session,
        // since the hero's new heading and perch are taken from them.
        ResetVantor();
        CloseCamera();
        if (mpInterruptedModule == &hero->GetWallIdle() || mpInterruptedModule == &hero->GetPerch())
            hero->EnableGravity(true);
        VantorWallIdle& wallIdle = hero->GetWallIdle();
        // Going back to the wall needs the wall idle's own stored position and orientation, since
        // FaceLens has just turned the hero. Its camera is then reset and given a blend time.
        if (data.mpNextModule == &wallIdle) {
            wallIdle.ForceWallIdle(wallIdle.GetWallPos(), wallIdle.GetWallOri(), wallIdle.IsWallLeft(), nullptr, false,
                                   false, true);
            const GameObjHandle camera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, VantorWallIdle::kCameraName);
            float blend = kWallIdleCamBlend;
            if (gpAPILogic != nullptr) {
                gpAPILogic->SendMessage(camera, nullptr, kMsgWallIdleCamReset, nullptr);
                gpAPILogic->SendMessage(camera, nullptr, kMsgWallIdleCamBlend, &blend);
            }
        }
        HUDManager::ShowHUDElement(kContextualActionEntry, true, true);
    }
    if (muiInputMaskHandle != kNoHandle)
        GameStateManager::smInputMask.RemoveMask(muiInputMaskHandle);
    muiInputMaskHandle = kNoHandle;
    // If the module is left during a shot, the world would otherwise stay frozen at time scale 0.
    // The busy flag below is dropped for the same reason.
    TimeScaleManager::StopTimeScale(kTimeScaleOwner, 0.0f);
    ReleaseBusyFlag();
    muiStartState = kNoState;
    ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_PHOTO, true);
    if (muiHUDFlagHandle != kNoHandle)
        GameStateManager::RemoveHUDManagerFlag(muiHUDFlagHandle);
    muiHUDFlagHandle = kNoHandle;
    // Done before the state is cleared. If ExitReview runs afterwards and calls this again, the
    // picture handle is already kNoHandle and nothing is released twice.
    KeepOrReleasePicture();
    SetNextState(kNoState, 0);
    EmptySequenceSlot();
    VantorModule::Deactivate(data);
}

// Puts the hero back where it stood, turned the way the photo looked.
void VantorPhoto::ResetVantor()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // Turning to the lens is enough for every interrupted module but the perch, which also needs
    // the stored position and an upright orientation forced on it.
    FaceLens();
    if (mpInterruptedModule != &hero->GetPerch())
        return;
    const BXMatrix4 stored = PlayerData::GetHeroPos();
    BUVector3 lensUp, lensFront;
    GLAPIGameObj::GetPos(mhPhotoLensHandle, nullptr, nullptr, &lensUp, &lensFront, nullptr);
    // Looking straight up or down, the lens's up axis gives the heading.
    BXVector3 direction = lensFront;
    // Near the vertical, the front axis has almost no horizontal part to give a heading. Looking
    // straight up with front (0,1,0) and lens up (0,0,-1), the negated up axis gives (0,0,1), the
    // way the hero was facing. Looking straight down, the lens up axis already points forward, so
    // it is used unchanged.
    if (std::fabs(direction.y) > kPerchSteepLook)
        direction = direction.y > 0.0f ? -BXVector3(lensUp) : BXVector3(lensUp);
    BXMatrix3 ori;
    // World up is the fixed axis and the direction only a wish, so the hero stands upright on the
    // perch however the lens was tilted.
    ori.FromUpAndWantedAt(BXVector3::sUnitY, direction);
    hero->GetPerch().SetForcedPerch(stored.GetTranslation(), ori, kNoGameObjHandle);
}

// The hero keeps its stored up axis and faces where the photo lens looks.
void VantorPhoto::FaceLens() const
{
    if (GetVantor() == nullptr)
        return;
    // Row 1 of the stored hero matrix is its up axis. Position is passed as null below, so only
    // the orientation changes.
    const BXVector3 heroUp = PlayerData::GetHeroPos().GetRow(1);
    BUVector3 lensFront;
    GLAPIGameObj::GetPos(mhPhotoLensHandle, nullptr, nullptr, nullptr, &lensFront, nullptr);
    GLAPIGameObj::SetPos(GetVantor()->GetHandle(), nullptr, &heroUp, &lensFront, nullptr);
}

void VantorPhoto::CloseCamera()
{
    // Uses the priority, layer and handle the camera manager needs to find the camera. The
    // unregistering is posted for a later phase, while input off and close are sent to the camera
    // at once.
    const RegisterCamData release{kCloseCameraPriority, kCloseCameraLayer, mhCameraHandle, kCameraTransition};
    if (gpAPILogic != nullptr) {
        gpAPILogic->PostMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kUnregister, &release, sizeof(release),
                                ENGINE_STATE_FLUSH_PHASE_0);
        uint8_t on = 0;
        gpAPILogic->SendMessage(mhCameraHandle, nullptr, kMsgCameraInput, &on);
        gpAPILogic->SendMessage(mhCameraHandle, nullptr, kMsgCameraClose, nullptr);
    }
    // Makes UpdateStandby wait for a new kMsgCameraReady the next time the mode is entered.
    mbCameraReady = false;
}

// --- Free photo mode -----------------------------------------------------------------

void VantorPhoto::Leave()
{
    // Control goes back to the interrupted module unless the hero is dying or about to, in which
    // case the death module must not be replaced. The photo state is cleared either way.
    Vantor* hero = GetVantor();
    if (hero != nullptr && mpInterruptedModule != nullptr && !hero->IsDeathCurrentOrNext())
        hero->SafeSetNextMainModule(mpInterruptedModule);
    SetNextState(kNoState, 0);
}

void VantorPhoto::EnterStandby(uint32_t)
{
    Vantor* hero = GetVantor();
    // Runs on entry and again after each review, so the hero's body keeps following the direction
    // of the last look.
    FaceLens();
    mModeHUD.SetVisible(false);
    mPhotoHUD.UseFirstPersonHUD();
    if (hero != nullptr && gpAPIAnimation != nullptr) {
        AnimCueGetParams cue;
        cue.muiTree = hero->GetAnimTree().GetTree();
        cue.muiNameCRC = kFullBodyCue;
        gpAPIAnimation->AnimCueStop(hero->GetAnimTree().GetObject(), nullptr, cue);
    }
}

void VantorPhoto::UpdateStandby(float)
{
    if (!mbCameraReady)
        return;
    // Runs each step before input is read, even while the standby display is hidden, so the
    // picture's analysis is up to date when a shot is requested.
    AnalyzeFrame();
    if (!mPhotoHUD.IsStandbyShown() || gpAPIInput == nullptr)
        return;
    if (gpAPIInput->IsInputDown(kInputTakePhoto, kInputPhotoMask))
        SetNextState(STATE_SHOT, 0);
    // Leaving wins over a shot asked for in the same frame.
    if (gpAPIInput->IsInputDown(kInputStandby, kInputPhotoMask) ||
        gpAPIInput->IsInputDown(kInputReject, kInputPhotoMask))
        Leave();
}

void VantorPhoto::StartShot(uint32_t flags)
{
    // Shared by the normal and the quick shot. Each shot takes one busy flag, and UpdateReview or
    // UpdateSingleFeedback gives it back; overwriting a held handle would leave its flag set with
    // nothing left to remove it.
    BU_ASSERT(muiBusyFlagHandle == kNoHandle, "a shot starts while the last one still holds the busy flag");
    mPhotoHUD.StartShotHUD();
    // Scale 0 stops the world under this module's owner key. The flags differ between the two
    // kinds of shot. ResumePhotoWorld or Deactivate ends the freeze.
    TimeScaleManager::StartTimeScale(0.0f, kTimeScaleOwner, static_cast<Enums::TimeScalePriority_e>(kTimeScalePriority),
                                     flags, 0.0f, kTimeScaleHold, 0.0f, kNoGameObjHandle, 1.0f);
    const unsigned int key = GameStateManager::AddBusyFlag(GameStateManager::BUSYFLAG_PHOTO);
    muiBusyFlagHandle = key != 0 ? key : kNoHandle;
}

void VantorPhoto::EnterShot(uint32_t)
{
    // The camera's input is switched off so that the view cannot turn between the shutter and the
    // end of the review. ResumePhotoWorld switches it on again.
    TriggerSound(kAudioShutter);
    StartShot(kTimeScaleFlagsShot);
    uint8_t on = 0;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhCameraHandle, nullptr, kMsgCameraInput, &on);
    mPhotoHUD.ShowShotFrame(true);
}

void VantorPhoto::UpdateShot(float dt)
{
    mPhotoHUD.UpdateShotHUD(dt);
    // The state lasts as long as the shot display runs; the screenshot itself is taken on entry to
    // the next state, after ExitShot has removed the frame and flash from the screen.
    if (mPhotoHUD.IsShotDone())
        SetNextState(STATE_SINGLEFEEDBACK, 0);
}

void VantorPhoto::ExitShot(uint32_t)
{
    mPhotoHUD.ShowShotFrame(false);
    mPhotoHUD.HideShotFlash();
    mPhotoHUD.StopShotHUD();
}

void VantorPhoto::EnterQuickShot(uint32_t)
{
    mPhotoHUD.UseThirdPersonHUD();
    StartShot(kTimeScaleFlagsQuickShot);
    mPhotoHUD.ShowShotFrame(true);
}

void VantorPhoto::UpdateQuickShot(float)
{
    // The world stands still: the flash runs on the unscaled frame time.
    mPhotoHUD.UpdateShotHUD(gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_CLAMPED) : 0.0f);
    if (!mPhotoHUD.IsShotDone())
        return;
    // Hidden here rather than in the exit function, which removes only the flash and stops the
    // display.
    mPhotoHUD.ShowShotFrame(false);
    SetNextState(STATE_SINGLEFEEDBACK, 0);
}

void VantorPhoto::ExitQuickShot(uint32_t)
{
    mPhotoHUD.HideShotFlash();
    mPhotoHUD.StopShotHUD();
}

void VantorPhoto::EnterSingleFeedback(uint32_t)
{
    // Cleared before the grab is requested, because the answer comes back as a message that sets
    // one of the capture flags. An old flag would otherwise end this wait at once with the
    // previous result.
    mbScreenClosed = false;
    mbCaptureDone = false;
    mbCaptureAborted = false;
    BU_ASSERT(mhPictureTexture == kNoHandle, "a grab starts while a picture is still held");
    // The manager writes the lent texture into the request. If nothing answers, mhTexture keeps
    // its initial kNoTexture.
    DynamicTextureManager::LendRequest request{DynamicTextureManager::kNoTexture, 0, kAnySize, kAnySize};
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(DynamicTextureManager::smhDynamicTextureManager, nullptr,
                                DynamicTextureManager::kMsgLend, &request);
    mhPictureTexture = request.mhTexture;
    const GameObjHandle hero = GetVantor() != nullptr ? GetVantor()->GetHandle() : kNoGameObjHandle;
    // A grab refused at once is treated like one that fails later, so UpdateSingleFeedback needs
    // only one path for cleaning up.
    if (!gpAPIGraphics->DynamicTextureGrabScreenshot(static_cast<DynamicTextureHandle>(mhPictureTexture), hero, nullptr,
                                                      false))
        mbCaptureAborted = true;
}

void VantorPhoto::UpdateSingleFeedback(float)
{
    // With neither flag set the state simply waits. Success goes on with time still frozen and the
    // busy flag held, because the review needs both; an aborted grab has to undo them here and
    // return to standby.
    if (mbCaptureDone) {
        SetNextState(STATE_REVIEW, 0);
        return;
    }
    if (!mbCaptureAborted)
        return;
    ReleasePicture();
    // Without a picture to review the world moves on again.
    ResumePhotoWorld(mhCameraHandle);
    ReleaseBusyFlag();
    mPhotoHUD.ShowStandbyHUD();
    SetNextState(STATE_STANDBY, 0);
}

bool VantorPhoto::PictureMeetsChallenge() const
{
    // All bits of kPictureMeets must be set, not just some of them. Without a best challenge the
    // flags are not looked at.
    return mpBestChallenge != nullptr && (mucPictureFlags & kPictureMeets) == kPictureMeets;
}

void VantorPhoto::EnterReview(uint32_t)
{
    SendFeedbackOnChallenge();
    // The query carries the challenge id and text kind in, and the text handle out. The reward
    // stays kNoHandle unless the picture meets the challenge, so the screen is then shown without
    // one.
    PhotoChallengeManager::TextQuery_MsgData text{kNoGameObjHandle, 0, kNoHandle};
    StringHandle reward = kNoHandle;
    if (PictureMeetsChallenge()) {
        text = {mpBestChallenge->muiId, kRewardTextKind, kNoHandle};
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(PhotoChallengeManager::smhPhotoChallengeManager, nullptr,
                                    PhotoChallengeManager::kMsgGetText, &text);
        reward = text.mhText;
    }
    mPhotoHUD.SendScreenShow(false, false);
    mPhotoHUD.HideStandbyHUD();
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_2);
    uint8_t fast = 0;
    PhotoShowHUD_MsgData show{mhPictureTexture, reward};
    if (gpAPILogic != nullptr) {
        gpAPILogic->SendMessage(mPhotoHUD.GetFeedbackScreen(), nullptr, PhotoScreenMsg::kFastFade, &fast);
        gpAPILogic->SendMessage(mPhotoHUD.GetFeedbackScreen(), nullptr, PhotoScreenMsg::kShowHUD, &show);
    }
    mPhotoHUD.SetFeedbackShown(true);
}

void VantorPhoto::UpdateReview(float)
{
    Vantor* hero = GetVantor();
    // Set by the screen's closed message, not by the button press: the screen gets time to close
    // before the texture it shows is returned. Free mode goes back to standby; a shot from the
    // slot ends the module's work there.
    if (mbScreenClosed) {
        ReleasePicture();
        ResumePhotoWorld(mhCameraHandle);
        ReleaseBusyFlag();
        if (mbIsFreePhotoMode) {
            mPhotoHUD.ShowStandbyHUD();
            SetNextState(STATE_STANDBY, 0);
        } else {
            EmptySequenceSlot();
            SetNextState(kNoState, 0);
        }
        return;
    }
    // Input is ignored while a save is running or after closing was requested, since
    // CloseFeedbackScreen clears the shown flag. This prevents a second save of the same picture.
    if (!mPhotoHUD.IsFeedbackShown() || mbSaveInProgress || gpAPIInput == nullptr || gpAPILogic == nullptr)
        return;
    // Rejecting wins over accepting in the same step, and the screen is then not asked for its
    // selection. On accept, the screen writes its choice into save, and 0 means close without
    // saving.
    bool close = gpAPIInput->IsInputDown(kInputReject, kInputPhotoMask);
    if (!close && gpAPIInput->IsInputDown(kInputAccept, kInputPhotoMask)) {
        uint8_t save = 0;
        const GameObjHandle screen =
            mPhotoHUD.IsFeedbackShown() ? mPhotoHUD.GetFeedbackScreen() : mPhotoHUD.GetReviewScreen();
        gpAPILogic->SendMessage(screen, nullptr, PhotoScreenMsg::kIsSaveSelected, &save);
        close = save == 0;
        if (!close) {
            mbSaveInProgress = true;
            FileManager::SetFileData(FileManager::DynamicTextureFileData{mhPictureTexture, kPictureFormat});
            const GameObjHandle requester = hero != nullptr ? hero->GetHandle() : kNoGameObjHandle;
            // The counter is the file number: with a count of 12 the picture is requested as
            // number 12 and the next one gets 13. It also advances when the request was not sent.
            const bool sent = FileManager::SaveFile(FileManager::FILETYPE_DYNAMICTEXTURE, muiPhotoCounter, requester);
            // Sleep and power-off stay blocked while the file is being written; SaveEnded allows
            // them again.
            AllowSleep(!sent);
            ++muiPhotoCounter;
            // No answer comes for a request that was not sent.
            mbSaveInProgress = sent;
            close = !sent;
        }
    }
    if (close)
        CloseFeedbackScreen();
}

void VantorPhoto::ExitReview(uint32_t)
{
    // Leaving during a save moves the texture to the saving handle instead of returning it. The
    // challenge is reported complete only here, after the review, and only if the picture met it.
    KeepOrReleasePicture();
    if (!PictureMeetsChallenge() || gpAPILogic == nullptr)
        return;
    const uint32_t id = mpBestChallenge->muiId;
    gpAPILogic->PostMessage(PhotoChallengeManager::smhPhotoChallengeManager, nullptr,
                            PhotoChallengeManager::kMsgComplete, &id, sizeof(id), ENGINE_STATE_CURRENT_PHASE);
}

void VantorPhoto::CloseFeedbackScreen()
{
    if (gpAPILogic == nullptr)
        return;
    // Without a feedback screen the review screen is the one to close. Otherwise the shown flag is
    // cleared right after the request, while the state itself waits for the closed message.
    if (!mPhotoHUD.IsFeedbackShown()) {
        gpAPILogic->SendMessage(mPhotoHUD.GetReviewScreen(), nullptr, PhotoScreenMsg::kClose, nullptr);
        return;
    }
    gpAPILogic->SendMessage(mPhotoHUD.GetFeedbackScreen(), nullptr, PhotoScreenMsg::kClose, nullptr);
    mPhotoHUD.SetFeedbackShown(false);
    mbCaptureDone = false;
}

// --- Saving --------------------------------------------------------------------------

void VantorPhoto::AllowSleep(bool allow) const
{
    if (gpAPI3DS != nullptr)
        gpAPI3DS->AllowSleepAndPower(allow);
}

void VantorPhoto::SaveFinished(const SaveFinished_MsgData& result)
{
    // A failed picture never reaches the album. With the feedback screen open, the save ends and
    // the screen closes, just as after a success without auto save.
    if (result.mbError != 0) {
        AllowSleep(true);
        if (mPhotoHUD.IsFeedbackShown()) {
            SaveEnded();
            CloseFeedbackScreen();
        }
        return;
    }
    AddToAlbum(result.muiIndex);
    // With auto save on, the new album entry has to reach the save game too, so a second save
    // follows. mbSaveInProgress stays true and the screen stays open until a save-done message
    // ends both.
    if (SaveGameManager::IsAutoSave()) {
        SaveDataManager::CommitPersitentData();
        SaveGameManager::TakeSaveService(SaveGameManager::smhSaveManager);
        const GameObjHandle hero = GetVantor() != nullptr ? GetVantor()->GetHandle() : kNoGameObjHandle;
        SaveGameManager::SaveGameMgrMsgParameters request{hero, 0, 0};
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(SaveGameManager::smhSaveManager, nullptr, SaveGameManager::kMsgSave, &request);
        mbSaveInProgress = true;
        return;
    }
    SaveEnded();
    CloseFeedbackScreen();
}

void VantorPhoto::AddToAlbum(uint32_t index) const
{
    // The album entry pairs the saved file's index with the level being played at this moment.
    PhotoManager::PhotoInfo photo{index, GameManager::smuiCurrentLevel};
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, PhotoManager::kName), nullptr,
                                PhotoManager::kMsgAddPhoto, &photo);
}

// The save is over: sleep is allowed again and a picture kept for it goes
// back.
void VantorPhoto::SaveEnded()
{
    AllowSleep(true);
    mbSaveInProgress = false;
    if (mhSavingTexture != kNoHandle)
        DynamicTextureManager::ReleaseDynamicTextureHandle(mhSavingTexture);
    mhSavingTexture = kNoHandle;
}

// --- Helpers -------------------------------------------------------------------------

void VantorPhoto::ReleasePicture()
{
    if (mhPictureTexture != kNoHandle)
        DynamicTextureManager::ReleaseDynamicTextureHandle(mhPictureTexture);
    mhPictureTexture = kNoHandle;
}

// The file manager may still be saving from the picture: it then goes back
// when the save ends.
void VantorPhoto::KeepOrReleasePicture()
{
    // With texture 5 in a running save, 5 moves to mhSavingTexture, the release below finds
    // nothing, and SaveEnded returns 5 later. Without a save, 5 is returned right away. Either way
    // exactly one handle owns the texture.
    if (mbSaveInProgress && mhPictureTexture != kNoHandle) {
        mhSavingTexture = mhPictureTexture;
        mhPictureTexture = kNoHandle;
    }
    ReleasePicture();
}

void VantorPhoto::ReleaseBusyFlag()
{
    if (muiBusyFlagHandle != kNoHandle)
        GameStateManager::RemoveBusyFlag(muiBusyFlagHandle);
    muiBusyFlagHandle = kNoHandle;
}

void VantorPhoto::EmptySequenceSlot()
{
    // Requests an empty slot, which ends a sequence or quick shot running there; it does not touch
    // the main module.
    if (GetVantor() != nullptr)
        GetVantor()->SetNextModule(nullptr, kSequenceSlot);
}

void VantorPhoto::TriggerSound(size_t offset) const
{
    if (mpAudioBlock == nullptr || GetVantor() == nullptr)
        return;
    // The offset selects the field of the audio block that holds the event name, with kNoName as
    // the default. The sound is tied to the hero's object.
    AudioUtil::TriggerAudioEventByName(mpAudioBlock->ReadField<uint32_t>(offset, AudioUtil::kNoName),
                                       GetVantor()->GetHandle(), AudioUtil::kWholeObjectKey);
}

void VantorPhoto::SendFeedbackOnChallenge()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // Chooses which of the hero's action lists to run. Meeting the challenge is tested first, then
    // whether its subjects were visible, and anything else counts as missed. The player context is
    // checked only when there is no challenge, so it cannot silence challenge feedback.
    uint32_t list = kListNoChallenge;
    if (mpBestChallenge != nullptr) {
        if ((mucPictureFlags & kPictureMeets) == kPictureMeets)
            list = kListChallengeMet;
        else if ((mucPictureFlags & kPictureAllVisible) != 0)
            list = kListSubjectsVisible;
        else
            list = kListChallengeMissed;
    } else if (PlayerData::smPlayerInfo.muiPlayerContext == kPlayerContextNoFeedback) {
        return;
    }
    VantorHurtHelper::SendActions(hero->GetArgsRef(), list, hero->GetHandle());
}
