// A level camera keeping the hero and a second subject in view: it stands on
// the side of the line between them where the view already is, looks at a
// point on that line and zooms along its zoom direction so that both fill a
// set share of the screen, never into a wall. It agrees to be registered only
// when it can build such a view.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Camera/BaseCameraController.h"

class CameraDuoFocus : public BaseCameraController {
public:
    static constexpr size_t kArgScreenFraction = 108;
    static constexpr size_t kArgMinDistance = 112;
    static constexpr size_t kArgMaxDistance = 116;
    static constexpr size_t kArgLookAtFraction = 120;
    static constexpr size_t kArgHeroRadiusFactor = 124;
    static constexpr size_t kArgPitchSpeed = 128;
    static constexpr size_t kArgInitialPitch = 132;
    static constexpr size_t kArgYawSpeed = 136;
    static constexpr size_t kArgInitialYaw = 140;
    static constexpr size_t kArgTrackSpeed = 144;
    static constexpr size_t kArgTrackOffset = 148;
    static constexpr size_t kArgUnused = 152;
    static constexpr size_t kArgZoomInGain = 156;
    static constexpr size_t kArgZoomOutGain = 160;

    // The second subject := the handle given.
    static constexpr uint32_t kMsgSetSubject = 0x0F6011FC;
    // Asked of the hero: it may write the second subject's handle.
    static constexpr uint32_t kMsgHeroGetSubject = 0xB99634A9;

    static constexpr float kSweepRadius = 0.25f;
    static constexpr float kMinLength = 1e-6f;
    // A subject closer than this in depth is left out of the framing.
    static constexpr float kMinDepth = 1e-6f;
    // Preset of the focus-bone answer: a byte answer gives that byte; no
    // answer keeps the bone.
    static constexpr uint32_t kNoBoneAnswer = 255;

    explicit CameraDuoFocus(const BaseArgs* args);
    ~CameraDuoFocus() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateInfo() override;
    void EnterActive() override;
    void UpdateActive(float dt) override;
    void ExitActive() override;

    bool GetFocusVector(BXVector3& f);
    bool GetEstimatedFocusVector(BXVector3& f);
    void ComputeZoomTrackUnitVector(const BXVector3& f);
    float GetAvailableDistance(float wanted);
    float GetMinimalFramingFactor() const;

    // One subject's framing value seen from a camera frame, or -1 when the
    // subject lies in the camera's plane (no depth) or nothing is visible.
    static float FramingValue(const BXVector3& v, float radius, const BXVector3& forward, const BXVector3& up,
                              const BXVector3& right, float fov, float aspect, float screenFraction);
    // The zoom distance after one update for the framing factor k.
    static float NextZoomDistance(float d, float k, float zoomInGain, float zoomOutGain);

    const BXVector3& GetZoomDirection() const { return mZoom; }
    float GetSide() const { return mfSide; }
    float GetZoomDistance() const { return mfDistance; }
    GameObjHandle GetSubject() const { return mhSubject; }

private:
    GameObjHandle Hero() const;
    void AskHeroForSubject();

    // Settings.
    float mfScreenFraction = 0.0f;
    float mfLookAtFraction = 0.0f;
    float mfMinDistance = 0.0f;
    float mfMaxDistance = 0.0f;
    float mfHeroRadiusFactor = 0.0f;
    float mfPitchSpeed = 0.0f;
    float mfInitialPitch = 0.0f;
    float mfYawSpeed = 0.0f;
    float mfInitialYaw = 0.0f;
    float mfTrackSpeed = 0.0f;
    float mfInitialTrackOffset = 0.0f;
    float mfZoomInGain = 0.0f;
    float mfZoomOutGain = 0.0f;
    uint32_t muiUnused = 0;

    BXVector3 mRight, mUp, mForward, mPos;
    BXVector3 mZoom;
    BXVector3 mTrackAxis;
    BXVector3 mHeroFocus, mSubjectFocus;
    GameObjHandle mhSubject = kNoGameObjHandle;
    uint32_t muiHeroBone = 0;
    uint32_t muiSubjectBone = 0;
    float mfHeroRadius = 0.0f;
    float mfSubjectRadius = 0.0f;
    float mfDistance = 0.0f;
    float mfSide = 1.0f;
    float mfTrackOffset = 0.0f;
};

BaseObject* GLInstanciateCameraDuoFocus(const BaseArgs* args, uint32_t* first, uint32_t* second);
