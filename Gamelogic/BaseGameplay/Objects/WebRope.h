// The web line the hero shoots: a short-lived copy of the template rope
// that draws a textured line of points from its start to its end point,
// grows towards the end (Stretching), holds while its creator needs it
// (Stretched), and fades out and kills itself when released (Fading). Four
// ropes are tracked; creating a fifth releases the oldest.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Common/Misc/SoftBodyRope.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;

namespace ParamDescBlocks {
struct StartWebRopeArgs;
}

// What a rope is made from. The rope copies it whole on creation, so the
// caller's record may live on the stack.
struct WebRopeData {
    // Flags: draw a cubic curve through the control points; while fading,
    // the free start keeps its object's velocity, the start or the end stays
    // on its object; fade as a soft-body rope hanging from the end point.
    // 0x20 has no effect on the rope (some callers set it).
    static constexpr uint8_t kFlagBezier = 0x1;
    static constexpr uint8_t kFlagFollowStartVelocity = 0x2;
    static constexpr uint8_t kFlagKeepStartPt = 0x4;
    static constexpr uint8_t kFlagKeepEndPt = 0x8;
    static constexpr uint8_t kFlagSoftBodyFade = 0x10;
    static constexpr uint8_t kFlagNoEffect = 0x20;
    static constexpr uint32_t kImpactSoundCount = 16;
    static constexpr uint32_t kDefaultTexture = 0xFFFFFFFFu;
    static constexpr uint32_t kAllDefaultCams = 15;

    PositionHelper mStartPt;
    PositionHelper mEndPt;
    PositionHelper mControlPt1;
    PositionHelper mControlPt2;
    // Told (0xB90E887B) when the rope reaches its end point.
    GameObjHandle mhNotifyObj = kNoGameObjHandle;
    // Inner control points sit at end point + (control point - end point) x scale.
    float mfBezierScale = 1.0f;
    // Stretching speed (units/s) and its change (units/s^2).
    float mfSpeed = 80.0f;
    float mfAcceleration = 0.0f;
    uint8_t muiFlags = kFlagKeepEndPt;
    // Zigzag size while stretching (0.01 or less: straight) and while fading.
    float mfRadius = 1.0f;
    float mfFadeRadius = 1.5f;
    // Carried for the caller: the rope sets its own on receipt.
    float mfFadeTime = 3.0f;
    // 0: a released rope disappears at once.
    uint8_t mucCanFade = 1;
    uint32_t muiImpactSoundIndex = 0;
    uint32_t muiTextureCRC = kDefaultTexture;
    uint32_t muiRenderCamMask = kAllDefaultCams;
};

class WebRope : public BaseLogic {
public:
    // State 0 is a dead rope or the template.
    enum State_e : uint32_t {
        STATE_DEAD = 0,
        STATE_STRETCHING = 1,
        STATE_STRETCHED = 2,
        STATE_FADING = 3,
        STATE_COUNT
    };
    enum WebRopePt_e : uint8_t { StartPt = 0, EndPt = 1, ControlPt1 = 2, ControlPt2 = 3 };

    static constexpr uint32_t kMaxRopes = 4;
    static constexpr uint32_t skuiMinWebPts = 10;
    static constexpr uint32_t skuiMaxWebPts = 30;
    static const BXVector3 skvSoftBodyGravity;

    // The template: a plain object of this name.
    static constexpr uint32_t kTemplateName = 0x9D345E11;
    // Messages a rope takes: its record (WebRopeData*, sent), its release
    // (u32 flags, posted), a point moved ({byte point, PositionHelper*}),
    // an update now (under the world transform), the default texture (u32),
    // a bone released ({u32 bone}), an end-point move ({u32,
    // PositionHelper*, byte, f32}) and one it ignores.
    static constexpr uint32_t kMsgSetData = 0x2A6397F2;
    static constexpr uint32_t kMsgKill = 0x87CE86CC;
    static constexpr uint32_t kMsgChangePt = 0x0506F6BF;
    static constexpr uint32_t kMsgUpdateNow = 0xB7FB9909;
    static constexpr uint32_t kMsgSetTexture = 0xC29F0FA6;
    static constexpr uint32_t kMsgBoneReleased = 0xFC09E5B5;
    static constexpr uint32_t kMsgMoveEndPt = 0x3A8AA978;
    static constexpr uint32_t kMsgIgnored = 0x66BC3127;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    // Messages it sends: to the end point's object {byte 1 stretched, 0
    // released}, to NotifyObj when stretched, to the hero {bool right} on
    // creation.
    static constexpr uint32_t kMsgEndAttached = 0x5C3A12BC;
    static constexpr uint32_t kMsgStretched = 0xB90E887B;
    static constexpr uint32_t kMsgWebshooterFiring = 0xC6F896A1;
    // Kill flags: freeze the end where it is, fade in 0.5 s, freeze the start.
    static constexpr uint32_t kKillFreezeEnd = 0x1;
    static constexpr uint32_t kKillQuickFade = 0x2;
    static constexpr uint32_t kKillFreezeStart = 0x4;

    struct WebRopeInstanceInfo {
        GameObjHandle mhRope = kNoGameObjHandle;
        uint32_t muiCreationFrame = 0;
    };

    struct ChangePt_MsgData {
        uint8_t mucPoint;
        const PositionHelper* mpHelper;
    };

    struct MoveEndPt_MsgData {
        uint32_t muiUnused;
        const PositionHelper* mpDestination;
        uint8_t mucStartFlag;
        float mfDuration;
    };

    explicit WebRope(const BaseArgs* args);
    ~WebRope() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // -1 without any texture (no default and no TextureCRC).
    static GameObjHandle CreateRope(WebRopeData* data, bool rightShooter);
    // Posts the release; nothing for -1 or a killed rope.
    static void KillRope(GameObjHandle rope, uint32_t flags);
    static void PrepareData(GameObjHandle startObj, GameObjHandle, const ParamDescBlocks::StartWebRopeArgs*,
                            WebRopeData& data);
    static void ChangeRopePt(GameObjHandle rope, WebRopePt_e pt, const PositionHelper& helper);
    // Puts the tracked ropes into a moving frame and updates them at once;
    // while it is set ropes update only through this call.
    static void SetWorldTransform(const BXMatrix4& m);
    static void CancelWorldTransform();

    const WebRopeData& GetData() const { return mData; }
    int GetWeb() const { return miWeb; }
    uint32_t GetPointCount() const { return muiNbPts; }

    static WebRopeInstanceInfo smWebRopeInstances[kMaxRopes];
    static inline GameObjHandle smhBaseWebRopeHandle = kNoGameObjHandle;
    static inline ResourceHandle smhTextureHandle = kNoResourceHandle;
    static inline bool smbIsWorldTransformed = false;
    static inline BXMatrix4 smWorldTransform;

private:
    void ReadImpactSounds();
    void ReceiveData(const WebRopeData& data);
    void KillRope(uint32_t flags);
    static void CheckForCountLimit(GameObjHandle rope);
    void ClearRecord() const;
    void Die();
    PositionHelper* Point(uint32_t pt);
    static void Freeze(PositionHelper& point);
    void RunPostPhysicsNow();

    void EnterStretching(uint32_t previous);
    void UpdateStretching(float step);
    void UpdateStretchingPostPhysics(float step);
    void EnterStretched(uint32_t previous);
    void UpdateStretched(float step);
    void UpdateStretchedPostPhysics(float step);
    void EnterFading(uint32_t previous);
    void UpdateFading(float step);
    void UpdateFadingPostPhysics(float step);
    void RegisterPostPhysics(StepFn fn);
    void CheckRopeDestPtChange(float step);

    void CreateWeb();
    void RefreshWeb(const BXVector3& a, const BXVector3& b, float amount, float radius, bool taper);
    void RefreshBezierWeb(const BXVector3& a, const BXVector3& c1, const BXVector3& b, const BXVector3& c2, float u0,
                          float u1, float radius, float amount);
    void RefreshSoftBodyWeb();
    void GetBezierPts(uint32_t n, BXVector3* out, const BXVector3& a, const BXVector3& b, const BXVector3& c,
                      const BXVector3& d, float scale, float u0, float u1) const;
    void AddRadiusToWebPts(BXVector3* points, uint32_t n, const BXVector3& axis, float radius, float amount,
                           bool taper);
    void AdjustWebParams(float amplitude, float rate) const;
    static void WorldTransform(BXVector3* points, uint32_t n);
    void InitFadeSoftBodyRope();
    void SendEndAttached(uint8_t attached) const;

    void StartStretchingFX();
    void StartImpactFX();

    WebRopeData mData;
    int miWeb = -1;
    uint32_t muiNbPts = 0;
    float* mpfWideningFactors = nullptr;
    float mfTravelled = 0.0f;
    float mfCurrentSpeed = 0.0f;
    float mfFadeTimer = 0.0f;
    BXVector3 mUp;
    BXVector3 mSide;
    BXVector3 mStartVelocityDir;
    float mfStartSpeed = 0.0f;
    float mfStartSpeedLeft = 0.0f;
    bool mbMoveEndPt = false;
    float mfMoveDuration = 0.0f;
    float mfMoveTimer = 0.0f;
    PositionHelper mMoveDestination;
    uint8_t mucFxFlags = 0;
    uint32_t mauiImpactSounds[WebRopeData::kImpactSoundCount];
    uint32_t muiStretchingSound = 0xFFFFFFFFu;
    SoftBodyRope mSoftBody;
};

BaseObject* GLInstanciateWebRope(const BaseArgs* args, uint32_t* first, uint32_t* second);
