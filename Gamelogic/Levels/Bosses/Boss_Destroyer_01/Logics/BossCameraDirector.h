// Steers the hero's cameras in the prototype boss's arena. When the fight
// starts the arena's own cameras take the place of several of the hero's
// camera kinds; every frame of the fight their distance and angle follow
// curves of the hero's distance to the boss, and once the player has left
// the camera alone for a while (or the boss has been in view long enough)
// the active camera pans to the boss, or to a forced look-at point.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class BossCameraDirector : public BaseLogic {
public:
    enum States_e : uint32_t {
        STATE_START_BOSS_FIGHT = 0,
        STATE_IN_BOSS_FIGHT = 1,
        STATE_END_BOSS_FIGHT = 2,
        STATE_COUNT = 3,
    };

    static constexpr uint32_t kGroupMask = 0x01000000;

    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgStartFight = 0x48A944B0;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;
    static constexpr uint32_t kMsgDeathTransition = 0x7EA38781;
    static constexpr uint32_t kMsgForceLookAt = 0x4FAB0C21; // BXVector3
    static constexpr uint32_t kMsgForceLookAtOff = 0xF43A6A75;

    // Construction arguments.
    static constexpr size_t kArgNoPanDistance = 0x0C;
    static constexpr size_t kArgBoss = 0x14;
    static constexpr size_t kArgViewTime = 0x18;
    static constexpr size_t kArgInputTime = 0x1C;
    static constexpr size_t kArgInputDeadZone = 0x20;

    // The arena's cameras (plain objects).
    static constexpr uint32_t kDistanceCameraName = 0x6B8A00E8;
    static constexpr uint32_t kMainCameraName = 0xD917728F;
    static constexpr uint32_t kExtraCameraName = 0xAA15F75C;
    // Curves of the hero's distance (to the boss, or to a near forced point).
    static constexpr uint32_t kMainDistanceCurve = 0x7EFB866A;
    static constexpr uint32_t kMainAngleCurve = 0x400334FF; // degrees
    static constexpr uint32_t kForcedMainDistanceCurve = 0xAA2C40E9;
    static constexpr uint32_t kForcedDistanceCurve = 0x8A550F50;
    static constexpr uint32_t kBossBodyBone = 0x8F3FE551;

    // Hero camera kinds the arena cameras stand in for.
    static constexpr uint32_t kKindDistanceA = 5;
    static constexpr uint32_t kKindDistanceB = 7;
    static constexpr uint32_t kKindMainA = 1;
    static constexpr uint32_t kKindMainB = 0;
    static constexpr uint32_t kKindExtra = 16;

    // A forced point this near the hero has distance curves of its own.
    static constexpr float kForcedNearDistance = 30.0f;
    static constexpr float kDistanceBlend = 2.0f;
    static constexpr float kDistanceHold = FLT_MAX;
    // The boss is seen this fraction of the screen height above the centre.
    static constexpr float kLookAtRaise = 0.25f;
    static constexpr float kPanSpeed = 1.5707964f;
    // Logic input that asks for the boss at once.
    static constexpr uint32_t kInputLookAtBoss = 58;
    static constexpr uint32_t kInputMask = 0x80;
    // A forced point's screen height is brought into this band.
    static constexpr float kScreenCentre = 0.5f;
    static constexpr float kScreenBandLow = 0.2f;
    static constexpr float kScreenBandHigh = 0.8f;
    static constexpr float kScreenCorrection = 0.25f;

    // Payload of the camera distance message.
    struct CameraDistance_MsgData {
        uint32_t muiReserved = 0;
        int32_t miPriority = -1;
        float mfDistance = 0.0f;
        float mfBlend = kDistanceBlend;
        float mfHold = kDistanceHold;
    };
    // Payload of the camera angle message.
    struct CameraAngle_MsgData {
        uint32_t muiReserved = 0;
        int32_t miPriority = -1;
        float mfYaw = 0.0f;
        float mfPitch = 0.0f;
    };

    explicit BossCameraDirector(const BaseArgs* args);
    ~BossCameraDirector() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Takes the hero's camera kinds back from the arena cameras.
    void RemoveCameraOverwrites();

    float GetInputTime() const { return mfInputTime; }
    float GetViewTime() const { return mfViewTime; }
    const BXVector3& GetLookAtPoint() const { return mvLookAtPoint; }
    bool HasForcedLookAt() const { return mbForcedLookAt != 0; }

    // A point's screen height correction, in fractions of the screen.
    static float ScreenCorrection(float screenY);

private:
    static constexpr uint32_t kCurveCount = 4;

    void EnterStartBossFight(uint32_t previous);
    void UpdateInBossFight(float dt);
    void EnterEndBossFight(uint32_t previous);

    float Arg(size_t offset) const;
    float CurveAt(uint32_t curve, float x) const;
    void UpdateTimers(float dt, GameObjHandle active);
    void UpdateDistance(float bossDistance);
    void UpdateLookAt(float bossDistance, GameObjHandle active);
    BXVector3 CorrectedForcedPoint() const;
    void SendOverwrite(uint32_t kind, GameObjHandle camera) const;

    GameObjHandle mhBoss = kNoGameObjHandle;
    GameObjHandle mhDistanceCamera = kNoGameObjHandle;
    GameObjHandle mhMainCamera = kNoGameObjHandle;
    GameObjHandle mhExtraCamera = kNoGameObjHandle;
    float mfInputTime = 0.0f;
    float mfViewTime = 0.0f;
    uint8_t mbForcedLookAt = 0;
    BXVector3 mvForcedPoint;
    ResourceHandle mahCurves[kCurveCount] = {kNoResourceHandle, kNoResourceHandle, kNoResourceHandle,
                                             kNoResourceHandle};
    uint32_t muiBossBodyBone = 0;
    BXVector3 mvLookAtPoint;
};

BaseObject* GLInstanciateBossCameraDirector(const BaseArgs* args, uint32_t* first, uint32_t* second);
