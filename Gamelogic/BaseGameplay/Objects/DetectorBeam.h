// A security beam cast from a bone of its source object. It may sweep back
// and forth about one axis of the bone, pausing at both ends, and wobbles
// inside a small cone about the other. Every frame a ray along the beam
// places the beam's end bone and detects the hero on a hit; on a miss the
// hero's body inside the fan swept by the wobble, in sight of the beam's
// origin, is detected too. A detection fires the lists and tells the
// source, then deactivates the beam or re-arms it after a cool-down.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct ActionContext;
struct BaseArgs;

class DetectorBeam : public BaseLogic {
public:
    static constexpr uint32_t kStateActive = 0;
    static constexpr uint32_t kStateCount = 1;

    // Argument offsets.
    static constexpr size_t kArgRotationBlockName = 12;
    static constexpr size_t kArgVisionBlockName = 16;
    static constexpr size_t kArgOnDetect = 20;
    static constexpr size_t kArgDeactivateOnDetect = 24;
    // Rotation block.
    static constexpr size_t kRotSpeed = 12;         // f32 degrees/s
    static constexpr size_t kRotEndPause = 16;      // f32 s
    static constexpr size_t kRotSweeps = 20;        // u32 bool
    static constexpr size_t kRotSweepAmplitude = 24; // f32 degrees, end to end
    static constexpr size_t kRotConeAngle = 28;     // f32 degrees, full
    // Vision block.
    static constexpr size_t kVisIgnoreHiddenHero = 12;
    static constexpr size_t kVisRange = 16;
    static constexpr size_t kVisOnActivate = 20;
    static constexpr size_t kVisOnDetectDeactivate = 24;
    static constexpr size_t kVisOnDetectAlert = 28;
    static constexpr size_t kVisSourceBoneName = 32;
    static constexpr size_t kVisEndBoneName = 36;

    static constexpr uint32_t kNoBone = 255;
    // Sweep about the bone's right axis (wobble about up); other modes the
    // other way round.
    static constexpr uint32_t kAxisModeRight = 1;
    static constexpr uint32_t kDefaultAxisMode = 2;
    static constexpr float kfDefaultRange = 100.0f;
    static constexpr float kfWobbleStep = 0.2f;
    static constexpr float kfWobbleLimit = 1.0f;
    static constexpr float kfRearmTime = 1.5f;
    // The line of sight aims this high above the hero's position.
    static constexpr float kfHeroSightHeight = 1.2f;
    // The beam ray meets objects and the environment; the sight ray only
    // the environment.
    static constexpr uint32_t kRayFlags = 0x80;
    static constexpr uint32_t kRayObjectMask = 2;
    static constexpr uint32_t kRayEnvironmentMask = 1;
    static constexpr uint32_t kSightObjectMask = 0;

    static constexpr uint32_t kMsgAttach = 0xE4C653A8;
    static constexpr uint32_t kMsgDetected = 0xCB259159;
    static constexpr uint32_t kMsgGetMainColPrim = 0x6F227A75;
    static constexpr uint32_t kActionSwitchOn = 0xC39FACB3;
    static constexpr uint32_t kActionSwitchOff = 0x8B4EFCCD;

    // Payload of kMsgAttach.
    struct Attach_MsgData {
        GameObjHandle mhSource;
        uint32_t muiSourceBone;
        uint32_t muiAxisMode;
        uint8_t mbDeactivateOnDetect;
        float mfPhase;
        float mfAngleOffset; // radians
    };

    explicit DetectorBeam(const BaseArgs* args);
    ~DetectorBeam() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    virtual void EnterActive(uint32_t previous);
    virtual void UpdateActive(float dt);

    float GetSweepAngle() const { return mfSweepAngle; }
    float GetSweepSpeed() const { return mfSweepSpeed; }
    float GetSweepTravel() const { return mfSweepTravel; }
    float GetPauseTimer() const { return mfPauseTimer; }
    float GetWobble() const { return mfWobble; }
    float GetConeHalfAngle() const { return mfConeHalfAngle; }
    float GetBeamLength() const { return mfBeamLength; }
    float GetRange() const { return mfRange; }
    bool IsDetected() const { return mbDetected; }
    GameObjHandle GetSource() const { return mhSource; }
    uint32_t GetSourceBone() const { return muiSourceBone; }
    uint32_t GetEndBone() const { return muiEndBone; }

private:
    // The rotation and vision blocks' fields; their defaults without the block.
    float RotationFloat(size_t offset) const;
    bool Sweeps() const;
    void InitVision();
    bool HasBones() const { return muiSourceBone != kNoBone && muiEndBone != kNoBone; }
    void FireVision(size_t offset) const;
    void UpdateRotation(float dt);
    // Puts the sweep at the attach message's phase of its cycle.
    void ApplyOffset();
    // The sweep and wobble axes of the source bone's frame.
    void GetAxes(BXVector3& origin, BXVector3& forward, BXVector3& sweepAxis, BXVector3& wobbleAxis) const;
    void RadiusCheck(const BXVector3& origin, const BXVector3& direction, const BXVector3& centre,
                     const BXVector3& wobbleAxis);
    bool IsHeroInFan(const BXVector3& origin, const BXVector3& centre, const BXVector3& wobbleAxis) const;
    bool IsHeroInSight(const BXVector3& origin, GameObjHandle hero) const;
    // v turned about the unit axis by angle radians, the game's way.
    static BXVector3 RotateAbout(const BXVector3& v, const BXVector3& axis, float angle);
    GameObjHandle Self() const;

    const BaseArgs* mpRotationParams = nullptr;
    uint32_t muiAxisMode = kDefaultAxisMode;
    float mfPauseTimer = 0.0f;
    float mfSweepTravel = 0.0f;
    float mfSweepAngle = 0.0f;
    float mfSweepSpeed = 0.0f;
    float mfDetectTimer = 0.0f;
    float mfPhase = 0.0f;
    float mfAngleOffset = 0.0f;
    float mfWobbleStep = -kfWobbleStep;
    float mfWobble = kfWobbleLimit;
    float mfConeHalfAngle = 0.0f;
    const BaseArgs* mpVisionParams = nullptr;
    float mfBeamLength = kfDefaultRange;
    float mfRange = kfDefaultRange;
    GameObjHandle mhSource = kNoGameObjHandle;
    uint32_t muiSourceBone = kNoBone;
    uint32_t muiEndBone = kNoBone;
    bool mbDetected = false;
    bool mbDeactivateOnDetect = true;
};

BaseObject* GLInstanciateDetectorBeam(const BaseArgs* args, uint32_t* first, uint32_t* second);
