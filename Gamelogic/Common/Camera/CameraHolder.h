// The object that carries the player's view: an animated 3D object of the
// level whose bone 0xC2B2E5BF holds the engine camera object. The camera
// manager places it at the active camera's frame; what it plays on its own
// tree moves that bone and so the view: the rest pose and scripted camera
// animations on the base cue, a second cue, and camera shakes from a table
// of twelve slots on the shake cue, arbitrated in three priority entries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"

class CameraHolder : public BaseLogic {
public:
    static constexpr uint32_t kStateActive = 0;
    static constexpr uint32_t kStateCount = 1;
    // The group the level control sends its respawn notice to.
    static constexpr uint32_t kGroupMask = 0x2000;
    static constexpr uint32_t kCameraBone = 0xC2B2E5BF;
    static constexpr uint32_t kCueBase = 0x89494C6B;
    static constexpr uint32_t kCueSecond = 0x1AF962B0;
    static constexpr uint32_t kCueShake = 0xDFE1689A;
    static constexpr uint32_t kBlenderId = 0x3F3DDF19;
    static constexpr uint32_t kBlendMode = 0x200000;

    // Shake table: slot 0 is the calm loop (its alternative plays while
    // paused); slot 9 can be replaced; slot 10 is read as 3.
    static constexpr uint32_t kShakeSlotCount = 12;
    static constexpr uint32_t kShakePriorityCount = 3;
    static constexpr uint32_t kSlotNoShake = 0;
    static constexpr uint32_t kSlotCustom = 9;
    static constexpr uint32_t kSlotAlias = 10;
    static constexpr uint32_t kSlotAliasTarget = 3;
    static constexpr uint32_t kKindLoop = 2;
    static constexpr uint32_t kKindBlendBack = 1;
    static constexpr float kDefaultShakeBlend = 0.01f;

    // Play flags: looping, end message, and what a one-shot camera animation
    // gets added.
    static constexpr uint32_t kPlayLoop = 0x1;
    static constexpr uint32_t kPlayNotifyEnd = 0x10;
    static constexpr uint32_t kPlayOnceExtra = 0x18;
    static constexpr uint8_t kTransitionCut = 0;
    static constexpr uint8_t kTransitionBlend = 1;
    static constexpr uint8_t kTransitionStop = 2;

    // Args: base animation, shake records (slot, main, alternative at 12,
    // 16, 20 of each), camera object name.
    static constexpr size_t kArgBaseAnim = 12;
    static constexpr size_t kArgShakeRecords = 16;
    static constexpr size_t kArgCameraName = 20;
    static constexpr size_t kShakeRecordSlot = 12;
    static constexpr size_t kShakeRecordMain = 16;
    static constexpr size_t kShakeRecordAlternative = 20;
    static constexpr size_t kShakeRecordSize = 24;

    // Messages.
    static constexpr uint32_t kMsgGetAnimTree = 0x922AD4AA;
    static constexpr uint32_t kMsgShakePause = 0xBD58C8F0;
    static constexpr uint32_t kMsgCustomShakeAnim = 0xEACEDC1C;
    static constexpr uint32_t kMsgRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgPlayCameraAnim = 0xA6536F0A;
    static constexpr uint32_t kMsgPlaySecondAnim = 0x35AF620D;
    static constexpr uint32_t kMsgStopCameraAnim = 0x4BF7B941;
    static constexpr uint32_t kMsgStopSecondAnim = 0xD8C87D24;
    static constexpr uint32_t kMsgBlenderFade = 0xB1AF439A;
    static constexpr uint32_t kMsgSecondAddFactor = 0xB1BBE1CC;
    static constexpr uint32_t kMsgShake = 0x1D0534A4;
    static constexpr uint32_t kMsgShakeByDistance = 0x8806A757;
    static constexpr uint32_t kMsgAnimEnd = 0;
    static constexpr uint32_t kMsgRefresh = 18;

    // Data actions.
    static constexpr uint32_t kActionStartShake = 0xC42CAAC9;
    static constexpr uint32_t kActionStartShakeByDistance = 0x21627509;
    static constexpr uint32_t kActionCustomShake = 0x22B866DA;
    static constexpr uint32_t kActionStopShake = 0x3C44391E;

    // A shake request.
    struct ShakeData {
        uint32_t muiSlot;
        uint32_t muiKind;
        float mfDuration; // 0: no limit
        float mfBlendTime;
        uint32_t muiPriority;
    };
    // A place of a distance-scaled shake: the plain data of a position
    // helper on an object (and bone), rebuilt on receipt.
    struct ShakePlace {
        GameObjHandle mhObject;
        uint32_t muiBone;
        // Without an object: a fixed world position.
        BXVector3 mPos = BXVector3();
    };
    struct ShakeScale {
        ShakePlace mSource;
        ShakePlace mTarget;
        uint32_t muiFarLevel;
        uint32_t muiNearLevel;
        float mfFarDistance;
        float mfNearDistance;
    };
    // A distance-scaled shake request, and an entry of the arbitration.
    struct ShakeScaleData {
        void Reset();
        // The distance part back to none.
        void ResetScale();
        bool IsLive() const;

        ShakeData mShake;
        ShakeScale mScale;
        // While above 0 the level follows the distance every period.
        float mfPeriod;
        float mfAccumulator;
    };
    struct ShakeAnims {
        ResourceHandle mhMain;
        ResourceHandle mhAlternative;
    };
    // A camera-animation request.
    struct CameraAnimRequest {
        AnimCuePlayParams mPlay;
        AnimCueGetParams mGet;
        GameObjHandle mhRequester;
    };

    explicit CameraHolder(const BaseArgs* args);

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    virtual void EnterActive(uint32_t previous);
    virtual void UpdateActive(float dt);
    virtual void ExitActive(uint32_t next);
    virtual void Reset();

    // The entry that plays: the live one of highest priority, else entry 0.
    ShakeScaleData& GetMostPioritaryShakeData();
    // The shake slot for the distance between the scale's two places.
    static uint32_t ComputeShakeByDistance(const ShakeScale& scale);

    // What tests read back.
    GameObjHandle GetCameraObject() const { return mhCameraObject; }
    const ShakeScaleData& GetShakeEntry(uint32_t priority) const
    {
        BU_ASSERT(priority < kShakePriorityCount, "shake priority past the shake table");
        return maShakes[priority];
    }
    uint32_t GetPauseCount() const { return muiPauseCount; }
    ResourceHandle GetCameraAnim() const { return mhCameraAnim; }

private:
    void LoadAnimations();
    void SetBlender();
    void Play(uint32_t cue, ResourceHandle anim, uint32_t flags, uint8_t transition, float blend);
    // How an entry is played on the shake cue.
    struct ShakePlay {
        ResourceHandle mhAnim;
        uint32_t muiFlags;
        uint8_t mucTransition;
        float mfBlend;
    };

    void HandleCameraShake(ShakeScaleData& request);
    ShakePlay ShakePlayOf(const ShakeScaleData& entry) const;
    void PlayShakeEntry(ShakeScaleData& top);
    void UpdateShake(float dt);
    void PauseShake(bool pause);
    void PlayCameraAnim(CameraAnimRequest& request);
    void StopCameraAnim(const float* blend);
    void PlaySecondAnim(CameraAnimRequest& request);
    void HandleAnimEnd(AnimCueEnd_MsgData& end);
    void BlenderFade(const uint32_t* payload);
    void Activate(bool on);
    void PostToHolder(uint32_t id, const void* data, uint32_t size) const;
    static ShakePlace FindPlace(uint32_t objectName, uint32_t boneName, GameObjHandle fallback);

    AnimTreeHelper mAnimTree;
    GameObjHandle mhCameraObject = kNoGameObjHandle;
    ShakeAnims maShakeAnims[kShakeSlotCount];
    ResourceHandle mhBaseAnim = kNoResourceHandle;
    ResourceHandle mhCameraAnim = kNoResourceHandle;
    GameObjHandle mhRequester = kNoGameObjHandle;
    uint32_t muiCameraAnimCue = kNoResourceHandle;
    ShakeScaleData maShakes[kShakePriorityCount];
    uint32_t muiPauseCount = 0;
};
