/*
 * Brings the front end up and down through one state. Init resolves the backdrop objects and the
 * root window, then requests that state; EnterActive shows the backdrop, hangs the camera in the
 * scene, starts the music, masks input and activates the first screen. Later control arrives as
 * messages, which toggle the backdrop, leave the state or start a level. ExitActive undoes only
 * part of the entry, and the destructor releases the input mask.
 */
#include "Gamelogic/FrontScreen/Manager/FrontScreenControl_Mid.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIDebug.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Audio/VO/VOManager.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/PostFXManager.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/HUD/HUDTransitionScreen.h"
#include "Gamelogic/Common/HUD/HUDTransitionScreenData.h"
#include "Gamelogic/Common/Manager/CheatsManagerKVR300.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/LevelManager.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kMainSlot = 0;
constexpr uint32_t kUpperScreen = 0;
// Window flag: shown.
constexpr uint32_t kFlagVisible = 0x1;

// Accepts kNoWindow and a missing HUD interface, so a failed lookup can be passed straight in.
void ShowWindow(HUDWndHandle window, bool shown)
{
    if (gpAPIHUD == nullptr || window == HUD::kNoWindow)
        return;
    if (shown)
        gpAPIHUD->WndAddFlags(window, kFlagVisible);
    else
        gpAPIHUD->WndRemoveFlags(window, kFlagVisible);
}

// Looked up by name at each use instead of being kept, so entry and exit each find the window
// afresh.
HUDWndHandle LowerBackdropWindow()
{
    return gpAPIHUD != nullptr ? gpAPIHUD->FindHUDWndFromCRC(FrontScreenControl_Mid::kLowerBackdropWindowName)
                               : HUD::kNoWindow;
}

void SetGyroscope(bool on)
{
    if (gpAPI3DS != nullptr)
        gpAPI3DS->EnableGyroscope(on);
}

} // namespace

BaseObject* GLInstanciateFrontScreenControl_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<FrontScreenControl_Mid>(args, first, second);
}

FrontScreenControl_Mid::FrontScreenControl_Mid(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&FrontScreenControl_Mid::UpdateActive),
               static_cast<TransitionFn>(&FrontScreenControl_Mid::EnterActive),
               static_cast<TransitionFn>(&FrontScreenControl_Mid::ExitActive), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // No state runs until Init has found the objects that EnterActive needs.
    SetNextState(kNoState, kMainSlot);
}

// ExitActive leaves the mask in place, so this is where it is removed. The key test covers an
// object that never became active and so holds no mask.
FrontScreenControl_Mid::~FrontScreenControl_Mid()
{
    if (muiInputMaskKey != kNoMaskKey) {
        GameStateManager::smInputMask.RemoveMask(muiInputMaskKey);
        muiInputMaskKey = kNoMaskKey;
    }
    PostFXManager::Reset();
}

void FrontScreenControl_Mid::Init()
{
    GameManager::smhMainLevelControl = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kMainLevelControlName);
    mhBackdropCamera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_CAMERA, kBackdropCameraName);
    mhBackdropScene = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, kBackdropSceneName);
    mRoot.Init(kRootWindowName);
    // Requested after the camera, the scene and the root window are resolved, because EnterActive
    // uses all three. The figure found below is not used there.
    SetNextState(STATE_ACTIVE, kMainSlot);
    mhBackdropFigure = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, FrontScreenKit::kBackdropFigureName);
}

// Returning 1 ends the handling here. Leaving the state and starting a game also pass the message
// on to BaseLogic.
uint32_t FrontScreenControl_Mid::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case FrontScreenKit::kMsgShowBackdrop:
        mRoot.SetVisible(true);
        return 1;
    case FrontScreenKit::kMsgHideBackdrop:
        mRoot.SetVisible(false);
        return 1;
    case FrontScreenKit::kMsgDeActivate:
        SetNextState(kNoState, kMainSlot);
        return BaseLogic::HandleMessage(id, data);
    case kMsgStartGame:
        // The level number is read through the pointer, so a start message without data starts
        // nothing.
        if (data != nullptr)
            StartGame(*static_cast<const uint32_t*>(data));
        return BaseLogic::HandleMessage(id, data);
    default:
        break;
    }
    // These are answered here and do not reach BaseLogic.
    for (uint32_t ignored : kIgnoredMessages)
        if (id == ignored)
            return 1;
    return BaseLogic::HandleMessage(id, data);
}

uint32_t FrontScreenControl_Mid::HandleAction(const ActionContext* context)
{
    // Either pointer may be null, in which case the base class decides.
    if (context != nullptr && context->mpAction != nullptr && context->mpAction->muiTypeId == kActionConsumed)
        return 1;
    return BaseLogic::HandleAction(context);
}

// The transition is requested before any level changes, and the chosen level is activated before
// the front end's own level is killed.
void FrontScreenControl_Mid::StartGame(uint32_t level)
{
    HUDTransitionScreenData transition;
    transition.mfHoldTime = kTransitionHold;
    transition.muiPriority = kTransitionPriority;
    HUDTransitionScreen::Request(transition);
    HUDManager::ShowHUDElement(kTransitionEntry, true, true);
    LevelManager::ActivateLevel(level, nullptr);
    LevelManager::KillLevel(kFrontEndLevel, nullptr);
}

// The manager writes its state over the preset; without one the preset stays.
uint32_t FrontScreenControl_Mid::AskGameState()
{
    // The preset 3 is not below kPassedTitleState, which is 2, so an unanswered question leads to
    // the main menu and to stereo being switched on.
    uint32_t state = kUnansweredState;
    // The address of a local goes out, so the answer has to be written before Send returns.
    FrontScreenKit::Send(GameStateManager::smhGameStateManagerHandle, kMsgGetState, &state);
    return state;
}

void FrontScreenControl_Mid::SetCheatDetection(bool enabled)
{
    // Without a registered cheats manager or the logic interface the request is dropped, and
    // nothing retries it.
    if (CheatsManagerKVR300::smhMyID == kNoGameObjHandle || gpAPILogic == nullptr)
        return;
    CheatsManagerKVR300::SetDetection_MsgData detection{};
    detection.mbEnabled = enabled ? 1 : 0;
    detection.muiSlot = kCheatSlot;
    gpAPILogic->PostMessage(CheatsManagerKVR300::smhMyID, nullptr, CheatsManagerKVR300::kMsgSetDetection, &detection,
                            sizeof(detection), ENGINE_STATE_CURRENT_PHASE);
}

// Does nothing without a camera. The lens settings need the camera interface, while the pose below
// is set even when that is absent.
void FrontScreenControl_Mid::SetUpCamera()
{
    if (mhBackdropCamera == kNoGameObjHandle)
        return;
    if (gpAPICamera != nullptr) {
        gpAPICamera->SetRenderCam(mhBackdropCamera, nullptr, kUpperScreen);
        gpAPICamera->SetNearClipping(mhBackdropCamera, nullptr, kNearClip);
        gpAPICamera->SetFarClipping(mhBackdropCamera, nullptr, kFarClip);
        gpAPICamera->SetFOVAngle(mhBackdropCamera, nullptr, kFieldOfView);
        gpAPICamera->SetRenderCamMask(mhBackdropCamera, nullptr, kRenderCamMask);
    }
    // The camera is put at the origin with unit axes before it is attached to the bone.
    GLAPIGameObj::SetPos(mhBackdropCamera, nullptr, &BXVector3::sUnitY, &BXVector3::sUnitZ, &BXVector3::sZero);
    // Without a scene to hang from, the camera keeps the pose just set.
    if (gpAPI3dObj == nullptr || mhBackdropScene == kNoGameObjHandle)
        return;
    const uint32_t bone = gpAPI3dObj->FindBoneIndexFromCRC(mhBackdropScene, nullptr, kCameraBoneName);
    gpAPI3dObj->AddChild(mhBackdropScene, nullptr, mhBackdropCamera, nullptr, bone);
}

void FrontScreenControl_Mid::EnterActive(uint32_t)
{
    SetCheatDetection(true);
    mRoot.SetVisible(true);
    // States 0 and 1 open the start screen; 2 and above open the main menu.
    mhNextScreen = FrontScreenKit::Find(AskGameState() < kPassedTitleState ? FrontScreenKit::kStartScreenName
                                                                           : FrontScreenKit::kMainMenuName);
    VOManager::ClearAllVOs(true);
    if (gpAPIDebug != nullptr)
        gpAPIDebug->ResetUsedMemPeak(MEMHEAP_CURRENT);
    if (mhBackdropScene != kNoGameObjHandle)
        GLAPIGameObj::Activate(mhBackdropScene, nullptr, GLAPIGameObj::kActivateOn);
    if (mhBackdropCamera != kNoGameObjHandle)
        GLAPIGameObj::Activate(mhBackdropCamera, nullptr, GLAPIGameObj::kActivateOn);
    // Comes after the scene and the camera have been activated.
    SetUpCamera();
    AudioUtilStandIn::TriggerAudioEvent(kMusicEventName, GLAPIGameObj::GetGameObj(kSelf, nullptr),
                                        FrontScreenKit::kSoundVolume);
    // The key survives ExitActive, so entering the state again must not add a second mask: the
    // first key would be overwritten and its mask could no longer be removed.
    if (muiInputMaskKey == kNoMaskKey)
        muiInputMaskKey = GameStateManager::smInputMask.AddMask(kInputMask, kInputMaskPriority);
    // Buttons are cleared before the next screen is activated, so it does not start with the
    // presses that came before it.
    FrontScreenKit::ClearButtons();
    FrontScreenKit::Send(mhNextScreen, FrontScreenKit::kMsgActivate, nullptr);
    // The state is asked for again here, after the screen has been activated, instead of reusing
    // the answer that chose the screen.
    if (AskGameState() >= kPassedTitleState && gpAPI3DS != nullptr)
        gpAPI3DS->SetStereoActive(true);
    // The lower window is moved under the lower root before it is shown.
    const HUDWndHandle lower = LowerBackdropWindow();
    if (gpAPIHUD != nullptr && lower != HUD::kNoWindow)
        gpAPIHUD->WndSetParent(lower, FrontScreenKit::kLowerRoot);
    ShowWindow(lower, true);
    SetGyroscope(false);
}

void FrontScreenControl_Mid::UpdateActive(float) {}

// Reverses the cheat detection, both windows and the gyroscope. The input mask, the camera setup,
// the stereo setting and the music are not touched here.
void FrontScreenControl_Mid::ExitActive(uint32_t)
{
    SetCheatDetection(false);
    mRoot.SetVisible(false);
    ShowWindow(LowerBackdropWindow(), false);
    SetGyroscope(true);
}
