// The base of the hero modules that can run as the main module: the stick
// direction relative to the camera, stick-driven movement and turning,
// ground detection with a once-per-frame cache, carrying by moving ground,
// the physics-phase hooks the hero forwards, web ropes started by animation
// events, and camera re-orientation requests.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/PC/CamContext.h"
#include "Gamelogic/BaseVantor/PC/GroundDetectionResult.h"
#include "Gamelogic/BaseVantor/PC/VantorBaseModule.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class AirControlHelper;
struct BaseArgs;
class BXMatrix3;
struct AnimCueEnd_MsgData;
struct AnimEvent_MsgData;
struct PSDamper_Update_MsgData;
struct PSRedirector_Base_MsgData;
struct PSRedirector_Update_MsgData;
struct WebRopeData;
namespace ParamDescBlocks {
struct StartWebRopeArgs;
struct StopWebRopeArgs;
} // namespace ParamDescBlocks

class VantorModule : public VantorBaseModule {
public:
    // The hero's three module initialisation messages.
    static constexpr uint32_t kMsgInitColPrim = 0x457280B1;
    static constexpr uint32_t kMsgInitAudio = 0x1248CAB8;
    static constexpr uint32_t kMsgInitVFX = 0xC17743D7;
    // {f32 deadX, f32 deadY} in, BXVector3 out.
    static constexpr uint32_t kMsgGetStickDirection = 0x97A9FD4D;
    static constexpr uint32_t kMsgPostAnimEvent = 0x88D915EC;
    static constexpr uint32_t kMsgGetVelocity = 0xD14D955C;
    static constexpr uint32_t kMsgReOrientHeroCam = 0xC7E82A9F;
    static constexpr uint32_t kMsgStopOrientHeroCam = 0x30207D49;
    static constexpr uint32_t kEventWebRopeStart = 0xAE3E571C;
    static constexpr uint32_t kEventWebRopeStop = 0x494054DF;
    static constexpr uint32_t kModuleParamsName = 0x85F7FB97;
    static constexpr uint32_t kRopeCount = 2;
    static constexpr uint32_t kNoRope = 0xFFFFFFFFu;
    // The hands a web rope leaves from, how it hangs on them, and how a
    // rope it replaces goes.
    static constexpr uint32_t kRopeLeftHandBone = 16;
    static constexpr uint32_t kRopeRightHandBone = 17;
    static constexpr uint32_t kRopeHandOffsetKind = 2;
    static constexpr uint32_t kRopeReplacedMode = 1;
    // The fade of a rope that ends at an object rather than at its end block.
    static constexpr float kfObjectRopeFadeTime = 0.5f;
    // GetStateFlag bit: the module stands on the ground.
    static constexpr uint32_t kStateFlagOnGround = 0x1;

    // The record ReOrientHeroCam posts (the whole record is zero-filled, so
    // a reader of a 32-bit word at the last field finds 0).
    struct ReOrientHeroCam_MsgData {
        uint32_t muiContext;
        uint32_t muiCamera;
        float mfPitch;
        float mfYaw;
        float mfSpeed;
        uint8_t mbBase;
    };

    // The module data block's payload of kMsgGetStickDirection.
    struct StickDirection_MsgData {
        float mfDeadX;
        float mfDeadY;
        BXVector3 mDirection;
    };

    VantorModule(uint32_t stateCount, uint32_t slotCount);

    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;

    virtual void InitAnimHandle() {}
    virtual void InitAudioHandle() {}
    virtual void InitVFXHandle() {}
    // 1 handled, 0 not.
    virtual uint32_t HandleDamper(PSDamper_Update_MsgData* data);
    virtual uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data);
    virtual uint32_t HandleAnimEvent(AnimEvent_MsgData* data);
    virtual uint32_t HandlePostAnimEvent(AnimEvent_MsgData* data);
    virtual uint32_t HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data);
    virtual uint32_t HandlePhysicUpdate(PSRedirector_Update_MsgData* data);
    virtual uint32_t HandlePhysicPostUpdate(PSRedirector_Base_MsgData* data);
    virtual uint32_t HandlePhysicFinalUpdate(PSRedirector_Base_MsgData* data);
    // Bit set other parts read; bit 0: on the ground.
    virtual uint32_t GetStateFlag() { return kStateFlagOnGround; }
    virtual uint32_t GetAlternateState() { return 0; }
    virtual uint32_t GetAerialFallIntroAnim() { return 0xFFFFFFFFu; }
    virtual void CreateWebRope(const ParamDescBlocks::StartWebRopeArgs* args, WebRopeData& data);
    virtual void DestroyWebRope(const ParamDescBlocks::StopWebRopeArgs* args);
    // The ropes handed over with the hero become this module's (their slots
    // in ropes become none); a rope already held in a slot is replaced.
    void TakeWebRopes(GameObjHandle* ropes, uint32_t count);
    // As CreateWebRope, but a rope without an end block of its own ends at
    // the object.
    void CreateWebRopeEndingAt(GameObjHandle object, const ParamDescBlocks::StartWebRopeArgs* args, WebRopeData& data);
    virtual bool IsHeadTrackingPermitted() { return false; }

    // The stick as a world direction relative to the camera (or to ori),
    // its magnitude into *magnitude.
    BXVector3 GetInputDirectionRelativeToCam(float* magnitude, const BXVector3* up, const BXMatrix3* ori, float deadX,
                                             float deadY);
    void UpdateMovement(PSRedirector_Base_MsgData* data, bool orient);
    void UpdateOriByVel(float dt);
    void UpdateOriByVelWithMoveHelper(float dt, MoveHelper& move, const BXVector3* pos, BXMatrix3* ori, float minSpeed);
    void UpdateGroundDetection(GroundDetectionResult& result, float radiusScale);
    // 0 none, 1 floor, 2 wall, 3 ceiling.
    uint32_t CheckPotentialCol(const BXVector3& from, const BXVector3& to, BXVector3* hitPos, BXVector3* hitNormal);
    // Flies pos and vel under air control in steps of step seconds up to
    // duration; the first collision's kind (CheckPotentialCol), its
    // position and normal, and the velocity there; 0 when none.
    uint32_t CheckColOnTrajectory(const BXVector3& pos, const BXVector3& vel, const AirControlHelper& airControl,
                                  const BXVector3& inputDir, float inputMag, float step, float duration,
                                  BXVector3* hitPos, BXVector3* hitNormal, BXVector3* hitVel);
    bool HandleSmallStepEnvCollision(PSRedirector_Update_MsgData* data, float stepHeight, const BXVector3* up);
    void ReOrientHeroCam(const BXVector3* pitchDir, const BXVector3* yawDir, float speed, Enums::CamContext_e context);
    void StopOrientHeroCam(bool a, bool b);
    // The first parameter block of an animation resource, or null.
    const void* GetHeroAnimArgs(ResourceHandle anim);
    uint32_t HandleWebRopeAnimEvent(AnimEvent_MsgData* event);

    float GetCollisionRadius() const { return mColPrimDim.x; }
    uint32_t GetContactSurface() const { return muiContactSurface; }
    uint32_t GetWebRope(uint32_t index) const { return mauiWebRopes[index]; }
    float GetSpeedFactor() const { return mfSpeedFactor; }
    MoveHelper& GetMoveHelper() { return mMove; }

    // A field of a parameter record by byte offset from the record start;
    // fallback when the record is missing or too short.
    static float ReadParamFloat(const BaseArgs* record, uint32_t offset, float fallback);
    static uint32_t ReadParamWord(const BaseArgs* record, uint32_t offset, uint32_t fallback);
    // The hero's linear velocity set in the physics (nothing without it).
    static void SetHeroVelocity(const BXVector3& velocity);
    // The orientation whose rows are the given axes.
    static BXMatrix3 AxesOf(const BUVector3& right, const BUVector3& up, const BUVector3& at);

    // The once-per-frame ground cache shared by every module.
    static constexpr uint32_t kNoCachedFrame = 0xFFFFFFFFu;
    static inline GroundDetectionResult smCachedGroundDetection;
    static inline uint32_t smuiCachedGroundDetectFrame = kNoCachedFrame;

protected:
    // The shared hero-module block: word 3 turn rate (deg/s), word 4 speed
    // scale, words 5 to 8 the look zone and look speeds.
    float GetModuleParam(uint32_t word, float fallback) const;
    // Lets the active camera rewrite the input reference.
    void OfferReferenceToCamera(BXMatrix3& reference);
    // Casts the ray pair under the hero.
    void DetectGround(GroundDetectionResult& result, float radiusScale);
    void KillWebRopes();
    // For a module a level object owns and lends the hero: whether the hero
    // it was lent to is still in play (his object not gone), and taking the
    // module out of every slot of his that still names it (as current or
    // next module); true when it was a current one.
    static bool IsHeroInPlay(const Vantor* hero, GameObjHandle handle);
    bool LeaveHeroSlots(Vantor& hero);

    const BaseArgs* mpModuleParams = nullptr;
    GameObjHandle mHandle = kNoGameObjHandle;
    uint32_t mauiWebRopes[kRopeCount] = {kNoRope, kNoRope};
    MoveHelper mMove;
    // The hero's main collision primitive dimensions; x is the radius.
    BXVector3 mColPrimDim;
    float mfSpeedFactor = 0.0f;
    uint32_t mauiReserved[3] = {};
    uint32_t muiContactSurface = 0;
};
