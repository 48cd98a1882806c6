/*
 * Runs a first-person photo camera on top of Camera3rd. Entering hides the hero and backpack and
 * opens the lens to its widest field of view; each active update then applies the zoom input and
 * pushes the result to the main lens. Stick turning is scaled by the current zoom. Leaving, or a
 * respawn, releases the lens property and restores the saved render masks, so entry and reset must
 * stay paired.
 */
#include "Gamelogic/BaseVantor/Camera/CameraPhoto.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Camera/CamPropertyData.h"
#include "Gamelogic/Common/Camera/CamPropertySet.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateCameraPhoto(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraPhoto>(args, first, second);
}

CameraPhoto::CameraPhoto(const BaseArgs* args) : Camera3rd(args, true)
{
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
}

CameraPhoto::~CameraPhoto() = default;

// Reads a float at a byte offset in the creation arguments, or 0 without arguments.
float CameraPhoto::ArgFloat(size_t offset) const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? args->ReadField<float>(offset, 0.0f) : 0.0f;
}

uint32_t CameraPhoto::ArgWord(size_t offset) const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? args->ReadField<uint32_t>(offset, AudioUtil::kNoName) : AudioUtil::kNoName;
}

void CameraPhoto::Init()
{
    Camera3rd::Init();
    smfFullZoomDistance = ArgFloat(kArgFullZoomDistance);
    // The limits are given in degrees but kept in radians, as mfFOV is.
    mfFOVMax = ArgFloat(kArgFovMax) * skfDegToRad;
    mfFOVMin = ArgFloat(kArgFovMin) * skfDegToRad;
}

uint32_t CameraPhoto::HandleMessage(uint32_t id, void* data)
{
    // Swallowed here: Camera3rd does not see this message, while the respawn one below is still
    // passed on after the reset.
    if (id == kMsgSetBlendTime)
        return 1;
    if (id == kMsgRespawnPreparation)
        ResetCamSettings();
    return Camera3rd::HandleMessage(id, data);
}

// The field of view of the main lens, at the photo priority for as long as
// the camera is active.
void CameraPhoto::SetLensFov(float blendOut) const
{
    CameraManager::CameraPropertiesSetValue(PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT],
                                            CAMPROPERTY_FOV, mfFOV, static_cast<Enums::CameraPriority_e>(kFovPriority),
                                            0.0f, blendOut, CamPropertyData::kNoDuration);
}

void CameraPhoto::EnterActive()
{
    Camera3rd::EnterActive();
    mbIsInPhotoMode = true;
    EnableAlternateInput(true);
    // Starting at the maximum means the first input is not scaled down.
    mfFOV = mfFOVMax;
    SetLensFov(0.0f);
    if (gpAPI3dObj == nullptr)
        return;
    // First person: neither the hero nor the backpack may show.
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    // The mask must be read before it is zeroed, since ResetCamSettings puts this value back.
    muiHeroRenderMask = gpAPI3dObj->GetRenderCamMask(hero, nullptr);
    gpAPI3dObj->SetRenderCamMask(hero, nullptr, 0);
    const GameObjHandle backpack = PlayerData::smPlayerInfo.mhBackPack;
    if (backpack != kNoGameObjHandle) {
        muiBackpackRenderMask = gpAPI3dObj->GetRenderCamMask(backpack, nullptr);
        gpAPI3dObj->SetRenderCamMask(backpack, nullptr, 0);
    }
}

void CameraPhoto::UpdateActive(float dt)
{
    // The base update runs before the zoom, so it works with the field of view of the previous
    // update.
    Camera3rd::UpdateActive(dt);
    ApplyZoom();
}

// Zoomed in, the same stick turns the view less.
bool CameraPhoto::UpdateInput(float dt)
{
    // Kept from before the base call, so the turn made by this input can be measured and scaled.
    const float yaw = mfYaw;
    const float pitch = mfPitch;
    if (!Camera3rd::UpdateInput(dt))
        return false;
    // At the widest view the ratio would be 1; the second test also keeps a zero maximum out of
    // the division.
    if (mfFOV == mfFOVMax || mfFOVMax <= 0.0f)
        return true;
    const float ratio = mfFOV / mfFOVMax;
    // Removes the wrap from the difference. If 3.10 turns by 0.10 and wraps to about -3.08 with a
    // correction of -6.28, the turn is still 0.10 rather than nearly a full circle.
    const float turnedYaw = mfYaw - mfYawWrapCorrection - yaw;
    mfYaw = yaw + turnedYaw * ratio;
    mfPitch = pitch + (mfPitch - pitch) * ratio;
    // Yaw and pitch were just rewritten, so both limits are applied again.
    ClampAngleX();
    ClampAngleY();
    return true;
}

void CameraPhoto::AttachToTarget()
{
    Camera3rd::AttachToTarget();
    BXVector3 lensFront;
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, nullptr, nullptr, &lensFront, nullptr);
    // Elevation of the lens above the horizon: 60 degrees from up gives a pitch of 30 degrees, and
    // a lens pointing below the horizon gives a negative one.
    const float pitch = skfHalfPi - MathUtil::Get3DVectorAngle(lensFront, mReferenceFrame.GetUp());
    // The hero writes a whole u32.
    uint32_t moduleType = kMainModuleQueryPreset;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgHeroGetMainModuleType, &moduleType);
    // With the ground module a downward lens is replaced by the negated rest pitch; otherwise the
    // holder's pitch is kept.
    mfPitch = moduleType == kMainModuleGround && pitch < 0.0f ? -mfRestPitch : pitch;
    ClampAngleY();
}

// The sign is dropped, so an axis counts the same in either direction; without the input interface
// there is no zoom.
float CameraPhoto::ZoomInput(uint32_t input)
{
    const float value = gpAPIInput != nullptr ? gpAPIInput->GetInput(input, kInputMask) : 0.0f;
    return std::clamp(std::fabs(value), 0.0f, 1.0f);
}

void CameraPhoto::ApplyZoom()
{
    const float zoomIn = ZoomInput(kInputZoomIn);
    const float zoomOut = ZoomInput(kInputZoomOut);
    const float previous = mfFOV;
    // Zooming in narrows the view, and equal inputs cancel out. The step is in radians per call:
    // 0.02 with zoom-in at 0.5 takes off 0.01. The minimum must not exceed the maximum, as
    // std::clamp requires.
    mfFOV = std::clamp(mfFOV + (zoomOut - zoomIn) * ArgFloat(kArgZoomStep), mfFOVMin, mfFOVMax);
    // Measured after clamping, so holding the input at a limit gives 0 and ends the zoom sound.
    const float change = std::fabs(mfFOV - previous);
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    AudioUtil::SetAudioVariable(ArgWord(kArgZoomSoundRTPC), change, 0.0f, AD_CURVE_LINEAR, hero,
                                AudioUtil::kWholeObjectKey);
    // The handle test starts the sound once per zoom movement instead of on every update.
    if (change >= kZoomEpsilon && mhZoomSound == kInvalidAudioHandle) {
        // The trigger pauses it at once when a level load holds its bus.
        mhZoomSound = AudioUtil::TriggerAudioEventByName(ArgWord(kArgZoomSound), hero, AudioUtil::kWholeObjectKey);
    } else if (change < kZoomEpsilon && mhZoomSound != kInvalidAudioHandle) {
        if (gpAPIAudio2 != nullptr)
            gpAPIAudio2->StopHandle(kStopWithFade, mhZoomSound, 0.0f, AD_CURVE_LINEAR);
        mhZoomSound = kInvalidAudioHandle;
    }
    SetLensFov(kZoomBlendOut);
}

void CameraPhoto::ExitActive()
{
    // ApplyZoom stops running once the camera is inactive, so a sound still playing has to be
    // stopped here.
    if (mhZoomSound != kInvalidAudioHandle && gpAPIAudio2 != nullptr)
        gpAPIAudio2->StopHandle(kStopWithFade, mhZoomSound, 0.0f, AD_CURVE_LINEAR);
    mhZoomSound = kInvalidAudioHandle;
    EnableAlternateInput(false);
    mbIsInPhotoMode = false;
    ResetCamSettings();
    Camera3rd::ExitActive();
}

void CameraPhoto::ExitTransition()
{
    Camera3rd::ExitTransition();
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgCameraReady, nullptr);
}

// Undoes EnterActive's lens and visibility changes. Both a respawn and ExitActive call it,
// possibly in succession, so it has to tolerate repeated calls.
void CameraPhoto::ResetCamSettings()
{
    // Property, priority and lens match those used in SetLensFov, so the clear names the same
    // entry.
    CamPropertySet release{CAMPROPERTY_FOV, kFovPriority,
                           PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT]};
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kPropertyClear, &release);
    if (gpAPI3dObj != nullptr) {
        if (muiHeroRenderMask != kNoRenderMask)
            gpAPI3dObj->SetRenderCamMask(PlayerData::smPlayerInfo.mhHero, nullptr, muiHeroRenderMask);
        if (muiBackpackRenderMask != kNoRenderMask)
            gpAPI3dObj->SetRenderCamMask(PlayerData::smPlayerInfo.mhBackPack, nullptr, muiBackpackRenderMask);
    }
    // Marks the masks as used up, so a second reset cannot overwrite a mask set by others in the
    // meantime.
    muiHeroRenderMask = kNoRenderMask;
    muiBackpackRenderMask = kNoRenderMask;
    mbIsInPhotoMode = false;
}
