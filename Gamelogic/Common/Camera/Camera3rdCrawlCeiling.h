// The orbit camera of the hero crawling under a ceiling. Its anchor stays
// upright; its point of interest follows a bone of the hero; it closes in
// when the moving hero faces a wall; its lowest pitch narrows with the
// angle between the view and the hero's facing; and it tells the hero a
// blend value taken from its pitch.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"

class Camera3rdCrawlCeiling : public Camera3rd {
public:
    // From the crawl: the hero moves (byte, then a byte not read).
    static constexpr uint32_t kMsgIsMoving = 0x3FC77326;
    // Asked of the hero: the index of its camera bone (u32, preset -1).
    static constexpr uint32_t kMsgHeroGetCameraBone = 0x0F41D90F;
    // To the hero: the blend value of the pitch (f32).
    static constexpr uint32_t kMsgHeroPitchBlend = 0xD0763B9A;
    // Curves: the blend value by pitch fraction, and the share of the lowest
    // pitch by the yaw (degrees) between the view and the hero's facing.
    static constexpr uint32_t kPitchCurveName = 0x11AFD8E8;
    static constexpr uint32_t kYawCurveName = 0xE57ADF4F;

    // Corner probe: from this high above the hero, this far ahead, against
    // this environment; a hit closes the camera in to the corner distance
    // at the corner speed.
    static constexpr float kCornerProbeHeight = 0.5f;
    static constexpr float kCornerProbeLength = 2.0f;
    static constexpr uint32_t kCornerProbeEnvironmentMask = 0xC04;
    static constexpr float kCornerDistance = 1.6f;
    static constexpr float kCornerSpeed = 1.0f;

    explicit Camera3rdCrawlCeiling(const BaseArgs* args);
    ~Camera3rdCrawlCeiling() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateInfo() override;
    void UpdateActive(float dt) override;
    void UpdateActiveOut(float dt) override;
    void ExitActive() override;
    void UpdatePOIOffset() override;
    bool ComputeRefVectorForAutoRotationX(BXVector3& out) override;
    bool ClampAngleY() override;
    void ManageUpReference() override;

    void UpdateAnchorOffset(float dt);
    void CheckForCorner();

    // What tests read back.
    bool IsMoving() const { return mbMoving != 0; }
    float GetSavedDistance() const { return mfSavedDistance; }
    const BXVector3& GetPoiOffsetParam() const { return mPoiOffset; }

private:
    void SendPitchBlend(float value) const;

    ResourceHandle mhPitchCurve = kNoResourceHandle;
    ResourceHandle mhYawCurve = kNoResourceHandle;
    uint8_t mbMoving = 0;
    // The point-of-interest offset (right, up, forward) and the distance as
    // the Args set them.
    BXVector3 mSavedPoiOffset;
    float mfSavedDistance = 0.0f;
};

BaseObject* GLInstanciateCamera3rdCrawlCeiling(const BaseArgs* args, uint32_t* first, uint32_t* second);
