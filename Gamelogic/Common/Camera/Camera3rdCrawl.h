// The orbit camera of the hero crawling on any surface. Its anchor is the
// hero's own transform without lag; the up of its reference frame follows
// the camera up the crawl publishes; its offset and orientation come from
// the crawl's camera animation for the present yaw and pitch. Its first
// angles depend on the camera that was active before it, and it blends in
// from the view that was on screen when it was chosen.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Camera/Camera3rd.h"

// The crawl's camera animation, asked for a pitch and a yaw relative to the
// hero's forward: the offset and orientation it answers in place.
struct CrawlCamUpdateData {
    float mfPitch;
    float mfYaw;
    BXVector3 mOffset;
    BXMatrix3 mOri;
};
static_assert(sizeof(CrawlCamUpdateData) == 56, "CrawlCamUpdateData is 56 bytes");

class Camera3rdCrawl : public Camera3rd {
public:
    // From the crawl: the hero moves (byte, then a byte not read).
    static constexpr uint32_t kMsgIsMoving = 0x3FC77326;
    // From the crawl: the hero landed on the wall from the air.
    static constexpr uint32_t kMsgAirEntry = 0x5167A7F5;
    // Asked of the hero: the crawl's camera up (BXVector3 in place).
    static constexpr uint32_t kMsgHeroCrawlCameraUp = 0x460F9E09;
    // Asked of the hero: the camera animation's pose (CrawlCamUpdateData).
    static constexpr uint32_t kMsgHeroUpdateCamAnim = 0x1F7E3ECA;

    // Previous cameras that hand over the view on screen as the first yaw.
    static constexpr uint32_t kPrevLensYaw1 = 0x5AD4E0C7;
    static constexpr uint32_t kPrevLensYaw2 = 0xCF21DD2A;
    // After it: the anchor's forward on an air entry, else the view's.
    static constexpr uint32_t kPrevAirEntry = 0x798CB4FC;
    // After these the camera starts at the rest pitch, unclamped.
    static constexpr uint32_t kPrevRestPitch[5] = {0x28462F95, 0x3B010EFB, 0xA6E2B391, 0xFF6836C8, 0x34F9853D};
    // After it the camera starts at its upper pitch limit.
    static constexpr uint32_t kPrevUpperPitch = 0x6F248B2C;

    // The up turns toward the crawl's at this proportional gain.
    static constexpr float kUpGain = 25.0f;
    // The collision ray starts this far up and ahead of the anchor.
    static constexpr float kCollisionUp = 0.8f;
    static constexpr float kCollisionForward = 0.1f;

    explicit Camera3rdCrawl(const BaseArgs* args);
    ~Camera3rdCrawl() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateInfo() override;
    void EnterActive() override;
    void UpdateActive(float dt) override;
    void UpdateBeforeCameraSwitch(float dt) override;
    void UpdateActiveOut(float dt) override;
    void EnterTransition(CamTransition* transition) override;
    using Camera3rd::UpdateTransition;
    bool UpdateTransition(float dt, CamTransition* transition) override;
    void GetAnchorPosOri(BXVector3& pos, BXMatrix3& ori) override;
    bool HandleTransitionPhysicCollision(float dt, const BXVector3& from, BXVector3& pos) override;
    void HandleCameraControllerSwitchPending(ActiveCameraChangedData* data) override;
    void AttachToTarget() override;
    void Update3rdPosOri(float dt) override;
    bool ComputeRefVectorForAutoRotationX(BXVector3& out) override;
    using Camera3rd::HandlePhysicCollision;
    bool HandlePhysicCollision(float dt, PSRayIntersectionOut* out) override;
    void ManageUpReference() override;

    // The anchor := the hero's transform, read as the game keeps it.
    void UpdateAnchorPosOri(float dt);

    // What tests read back.
    bool IsMoving() const { return mbMoving != 0; }
    bool HasAirEntry() const { return mbAirEntry != 0; }
    const BXVector3& GetCurrentUp() const { return mCurrentUp; }
    const BXVector3& GetEntryPos() const { return mEntryPos; }

private:
    uint8_t mbMoving = 0;
    BXMatrix3 mEntryOri = BXMatrix3::sZero;
    BXVector3 mEntryPos;
    uint8_t mbAirEntry = 0;
    BXVector3 mCurrentUp;
    BXVector3 mHeroAnchorPos;
    BXMatrix3 mHeroAnchorOri = BXMatrix3::sIdentity;
};

BaseObject* GLInstanciateCamera3rdCrawl(const BaseArgs* args, uint32_t* first, uint32_t* second);
