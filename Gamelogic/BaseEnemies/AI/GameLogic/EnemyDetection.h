// The sight of an enemy: visions described by parameter blocks, each shown
// by cone objects on a bone of the enemy or of an object it holds. The live
// visions, chosen by the vision state, test the hero and the detectable
// objects twenty times a second against an elliptic-cylinder volume and
// confirm with asynchronous rays; a first sighting of the hero throws the
// wake-up event, a sighted object becomes an alert point. The module also
// blends the enemy's aim point, warns the alert manager when a lamp's spot
// nears the hero and stretches the cones to the walls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/AlertPointData.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct BaseArgs;
struct PSRayIntersectionOut;
struct DetectableObject;
class BaseEnemy;

namespace Enums {

enum VisionState_e : uint32_t {
    VISIONSTATE_SPECIAL = 0,
    VISIONSTATE_COMBAT = 1,
    VISIONSTATE_PATROL = 2,
    VISIONSTATE_WAKEUP = 3,
    VISIONSTATE_POINTING = 4,
    VISIONSTATE_SCAN = 5,
    VISIONSTATE_ALERT_A = 6,
    VISIONSTATE_ALERT_B = 7,
    VISIONSTATE_OFF = 8,
};

} // namespace Enums

namespace ParamDescBlocks {

// Field offsets of a vision's parameter block.
struct VisionParamsArgs {
    static constexpr size_t kVisionRange = 12;
    static constexpr size_t kCloseRange = 16;
    static constexpr size_t kWakeUpDelayNear = 20;
    static constexpr size_t kIsLightSource = 24;
    static constexpr size_t kAttachToHeldObject = 28;
    static constexpr size_t kVisionStates = 32;
    static constexpr size_t kOnActivateActions = 36;
    static constexpr size_t kOnDeactivateActions = 40;
    static constexpr size_t kTargetKind = 44;
    static constexpr size_t kWakeUpDelayFar = 48;
    static constexpr size_t kForwardOffset = 52;
    static constexpr size_t kSideRadius = 56;
    static constexpr size_t kHalfHeight = 60;
    static constexpr size_t kNoRayTest = 64;
    static constexpr size_t kKeepBoneOrientation = 68;
    static constexpr size_t kVisionObjects = 72;
};

// Field offsets of one cone object of a vision.
struct VisionObjectArgs {
    static constexpr size_t kObjectCRC = 12;
    static constexpr size_t kLocalOffset = 16;
    static constexpr size_t kStretchBoneCRC = 28;
};

} // namespace ParamDescBlocks

class EnemyDetection : public BaseEnemyModule {
public:
    static constexpr uint32_t kMaxVisions = 8;
    static constexpr uint32_t kMaxVisionObjects = 8;
    static constexpr uint8_t kNoBone = 255;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    static constexpr uint32_t kHeroBoneCount = 3;

    // Messages handled.
    static constexpr uint32_t kMsgAimPoint = 0x39D5D3E6;        // 3 floats, or none: unset
    static constexpr uint32_t kMsgStretch = 0x525084F7;         // none
    static constexpr uint32_t kMsgBoneOrientation = 0x9EC41A25; // none
    static constexpr uint32_t kMsgObjectDetected = 0xFA154DE0;  // handle
    static constexpr uint32_t kMsgRayResult = 127;              // PSRayIntersectionOut
    // Messages sent.
    static constexpr uint32_t kMsgAlertPoint = AlertPointData::kMsgAlertPoint;
    static constexpr uint32_t kMsgObjectActivate = 0x705598E1;
    static constexpr uint32_t kMsgObjectDeactivate = 0xF5A9CE6C;

    // Ray ids: vision index times this, plus the kind.
    static constexpr uint32_t kRayIdStride = 1000;
    static constexpr uint32_t kRayKindHero = 1;
    static constexpr uint32_t kRayKindObject = 2;

    static constexpr float kfCheckInterval = 0.05f;

    // The enemy's vision parameter block: its vision list, the scan's
    // detection switch and delay, and the name of its aim bone.
    static constexpr size_t kParamVisionList = 0x0C;
    static constexpr size_t kParamScanCanDetect = 0x10;
    static constexpr size_t kParamScanDetectTime = 0x14;
    static constexpr size_t kParamAimBoneName = 0x18;

    struct VisionEntry {
        const BaseArgs* mpParams = nullptr;
        uint8_t mbIsActive = 0;
        StaticArray<GameObjHandle, kMaxVisionObjects> mObjects;
    };

    EnemyDetection();
    ~EnemyDetection() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;

    void SetVisionParams(const GLArgArray<unsigned int>& ids, const BaseArgs& record);
    // The build from the enemy's own vision list.
    void SetVisionParamsFromOwner();
    void SetCurrentVisionState(Enums::VisionState_e state);
    void ResetVisionObjects();
    void KillAllVisions();
    void RedoVisionInitialization();
    void Reset();
    bool CanPointWithLightSource() const;

    void UpdateActive(float dt);
    bool IsAimPointSet() const;

    float mfCheckTimer = 0.0f;
    uint8_t muiSeenMask = 0;
    uint8_t muiVisionBone = kNoBone;
    BXVector3 mavVisionBoneRestAxes[3];
    uint8_t muiHeldVisionBone = kNoBone;
    BXVector3 mavHeldBoneRestAxes[3];
    GameObjHandle mhHeldObject = kNoGameObjHandle;
    Enums::VisionState_e meCurrentVisionState = Enums::VISIONSTATE_OFF;
    StaticArray<VisionEntry, kMaxVisions> mVisions;
    BXVector3 mvAimPoint;
    BXVector3 mvAimTarget;
    uint8_t muiHeroBoneCursor = 0;

private:
    static constexpr uint32_t kStateActive = 0;

    BaseEnemy& Enemy() const;
    static float DrawCheckTimer();
    bool BuildVision(const BaseArgs& params);
    void SwitchObjects(const VisionEntry& vision, bool on);
    void UpdateAimPoint(float dt);
    void UpdateDistanceWarning();
    void UpdateVision(const BaseArgs& params, uint32_t index, bool checkFrame);
    bool CarrierOf(const BaseArgs& params, GameObjHandle& object, uint8_t& bone) const;
    bool IsInVolume(const BaseArgs& params, const BXVector3 axes[3], const BXVector3& eye,
                    const BXVector3& point) const;
    bool CheckIfHeroInSight(const BaseArgs& params, uint32_t index, const BXVector3 axes[3], const BXVector3& eye);
    void CheckIfObjInSight(const BaseArgs& params, uint32_t index, const BXVector3 axes[3], const BXVector3& eye,
                           const DetectableObject& object);
    void DoRaycastRequest(const BXVector3& eye, const BXVector3& target, uint32_t id, GameObjHandle user);
    uint32_t HandleRayResult(const PSRayIntersectionOut& result);
    void HandleHeroDetected(uint32_t index);
    void HandleObjectDetected(GameObjHandle object);
    void HandleAimPoint(const float* point);
    void RestoreBoneOrientation();
    void StretchCones();
    static BXVector3 DetectablePoint(const DetectableObject& object);
};
