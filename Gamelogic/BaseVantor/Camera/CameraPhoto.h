// The first-person camera of free photo mode: an orbit camera that hides
// the hero and the backpack, turns more slowly while zoomed in, and zooms by
// narrowing the main lens's field of view with the two zoom inputs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"

class CameraPhoto : public Camera3rd {
public:
    // Args words after the orbit camera's record.
    static constexpr size_t kArgFovMax = 352;   // degrees
    static constexpr size_t kArgFovMin = 356;   // degrees
    static constexpr size_t kArgZoomStep = 360; // radians per update at full input
    static constexpr size_t kArgFullZoomDistance = 364;
    static constexpr size_t kArgZoomSound = 368; // audio event name hash
    static constexpr size_t kArgZoomSoundRTPC = 372;

    // Group mask bit of the photo cameras.
    static constexpr uint32_t kGroupMask = 0x4000;
    // The field of view is asked for at this priority.
    static constexpr uint32_t kFovPriority = 9;
    static constexpr float kZoomBlendOut = 0.1f;
    // A field-of-view change below this is no zoom.
    static constexpr float kZoomEpsilon = 1e-6f;

    // Logic inputs of photo mode.
    static constexpr uint32_t kInputZoomIn = 77;
    static constexpr uint32_t kInputZoomOut = 78;
    static constexpr uint32_t kInputMask = 0x40;

    // Asked of the hero: its main module type (u32, preset 49); 0 is the
    // ground movement.
    static constexpr uint32_t kMsgHeroGetMainModuleType = 0x0639671F;
    static constexpr uint32_t kMainModuleQueryPreset = 49;
    static constexpr uint32_t kMainModuleGround = 0;
    // Sent to the hero when the camera's transition ends.
    static constexpr uint32_t kMsgCameraReady = 0x72581B10;
    // Consumed: the camera keeps its own blend time.
    static constexpr uint32_t kMsgSetBlendTime = 0x86B90A00;
    // Before a respawn: give the lens and the hero back.
    static constexpr uint32_t kMsgRespawnPreparation = 0x2DE0D24C;

    static constexpr uint32_t kNoRenderMask = 0xFFFFFFFFu;
    // Stops a sound with the given fade.
    static constexpr ADAPIStopHandleType kStopWithFade = static_cast<ADAPIStopHandleType>(1);

    // Word 91 of the last initialised photo camera: how far a full zoom
    // brings a subject closer.
    static inline float smfFullZoomDistance = 0.0f;

    explicit CameraPhoto(const BaseArgs* args);
    ~CameraPhoto() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void EnterActive() override;
    void UpdateActive(float dt) override;
    void ExitActive() override;
    void ExitTransition() override;
    void AttachToTarget() override;
    bool UpdateInput(float dt) override;

    void ApplyZoom();
    void ResetCamSettings();

    // What tests read back.
    float GetFOV() const { return mfFOV; }
    float GetFOVMax() const { return mfFOVMax; }
    float GetFOVMin() const { return mfFOVMin; }
    AudioHandle GetZoomSound() const { return mhZoomSound; }

private:
    float ArgFloat(size_t offset) const;
    uint32_t ArgWord(size_t offset) const;
    void SetLensFov(float blendOut) const;
    static float ZoomInput(uint32_t input);

    AudioHandle mhZoomSound = kInvalidAudioHandle;
    float mfFOV = 0.0f;
    float mfFOVMax = 0.0f;
    float mfFOVMin = 0.0f;
    uint32_t muiHeroRenderMask = kNoRenderMask;
    uint32_t muiBackpackRenderMask = kNoRenderMask;
};

BaseObject* GLInstanciateCameraPhoto(const BaseArgs* args, uint32_t* first, uint32_t* second);
