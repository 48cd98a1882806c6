// A placed object that plays a scripted sequence of animations, one step
// per trigger: each step says how it starts (at once, blended, or after the
// playing one ends), what its end does (deactivate, go on, hold, replay),
// its speed and blend, a random first start, the actions of its first start
// and of every end, and the checkpoints a resumed game continues it from.
// Besides, the object can loop along a spline, drive a sound whose
// parameter follows its speed, run effects while on and switch a set of its
// collision primitives. Its body moves with its animation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/GameObj/GOSpline.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"

struct AnimCueEnd_MsgData;
struct BaseArgs;

class AnimatedObject : public BaseLogic {
public:
    enum State_e : uint32_t { STATE_IDLE = 0, STATE_ACTIVE = 1, STATE_COUNT = 2 };
    enum EndMode_e : uint32_t { END_DEACTIVATE = 0, END_NEXT = 1, END_HOLD = 2, END_REPLAY = 3 };
    enum StartMode_e : uint32_t { START_NOW = 0, START_BLEND = 1, START_AFTER_END = 2 };
    // Flags.
    static constexpr uint8_t kFlagResuming = 0x1;
    static constexpr uint8_t kFlagWaiting = 0x2;
    static constexpr uint8_t kFlagEnded = 0x4;
    static constexpr uint8_t kFlagStartOnActive = 0x8;
    // PlayedMask has a bit per step.
    static constexpr uint32_t kMaxSteps = 32;

    // Argument record.
    static constexpr size_t kStepsOffset = 12;                // step records
    static constexpr size_t kAutoPlayOffset = 16;             // u32 bool
    static constexpr size_t kSplineSpeedOffset = 20;          // f32 units/s
    static constexpr size_t kSplineNameOffset = 24;           // u32 name hash
    static constexpr size_t kOrientOnSplineOffset = 28;       // u32 bool
    static constexpr size_t kDistanceUpdateOffset = 36;       // u32 bool
    static constexpr size_t kCollisionPrimsOffset = 40;       // u32 name list
    static constexpr size_t kGroupIdOffset = 44;              // u32
    static constexpr size_t kEffectsOffset = 48;              // effect records
    static constexpr size_t kCollisionsOnOffset = 52;         // u32 bool
    static constexpr size_t kCustomCollisionFlagsOffset = 56; // u32 bool
    static constexpr size_t kCollisionFlagBitsOffset = 60;    // u32 list
    static constexpr size_t kSoundEventOffset = 64;           // u32 name hash
    static constexpr size_t kSpeedRtpcOffset = 68;            // u32
    // A step record.
    static constexpr size_t kStepAnimationOffset = 12;    // u32 name hash
    static constexpr size_t kStepEndModeOffset = 16;      // u32
    static constexpr size_t kStepStartModeOffset = 20;    // u32
    static constexpr size_t kStepBlendTimeOffset = 24;    // f32 s
    static constexpr size_t kStepRandomStartOffset = 28;  // u32 bool
    static constexpr size_t kStepCheckpointsOffset = 32;  // u32 list
    static constexpr size_t kStepOnEndOffset = 36;        // action list
    static constexpr size_t kStepOnFirstStartOffset = 40; // action list
    static constexpr size_t kStepSpeedOffset = 44;        // f32
    static constexpr uint32_t kStepSize = 48;
    // An effect record: the template's and the bone's name hashes.
    static constexpr size_t kEffectTemplateOffset = 12;
    static constexpr size_t kEffectBoneOffset = 16;

    static constexpr uint32_t kMsgAnimEnd = 0;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgNextStep = 0x76130A5A;
    static constexpr uint32_t kMsgReplay = 0xDF18224B;
    static constexpr uint32_t kMsgDeactivate = 0xF5A9CE6C;
    static constexpr uint32_t kMsgCollisionsOn = 0xCD45BC84;
    static constexpr uint32_t kMsgCollisionsOff = 0x5E281682;
    static constexpr uint32_t kMsgEffectsOff = 0x558AE68D;
    static constexpr uint32_t kActionRewind = 0xE818A7F5;
    static constexpr uint32_t kActionNextStep = 0xA88D9F51;
    static constexpr uint32_t kActionDeactivate = 0x8E4A2B53;
    static constexpr uint32_t kActionSpeed = 0x50C15785;
    static constexpr uint32_t kActionPause = 0x751DC994;
    static constexpr size_t kActionSpeedValueOffset = 12;

    // The transition of a step blended from another animation.
    static constexpr uint8_t kBlendTransition = 2;
    static constexpr uint32_t kGroupMask = 0xC000;
    static constexpr uint32_t kKeepGroupId = 1;
    static constexpr uint32_t kDefaultCollisionFlags = 0x12;
    static constexpr uint32_t kPhysicFlagStatic = 8;
    static constexpr uint32_t kMoveByAnimContext = 1;
    // A resumed step shows its last moment.
    static constexpr float kfResumeBeforeEnd = 0.05f;

    explicit AnimatedObject(const BaseArgs* args);
    ~AnimatedObject() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void Reset();
    void AnimCursorUpdate();
    void PlayAnimation(uint32_t step);
    float PickAnimStartTimeFromCursor(uint32_t step);
    void HandleAnimEnd(AnimCueEnd_MsgData& end);
    void ActivateCols(bool on);
    void ActivateFX(bool on);

    uint32_t GetStepCount() const { return muiStepCount; }
    uint32_t GetAnimCursor() const { return muiAnimCursor; }
    uint32_t GetPlayedMask() const { return muiPlayedMask; }
    uint8_t GetFlags() const { return mucFlags; }
    float GetTravelDistance() const { return mfTravelDistance; }
    AudioHandle GetSound() const { return muiSound; }

private:
    void InitPhysic();
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void SetDistanceUpdate();
    void EffectsOff();
    void Deactivate();
    const BaseArgs* Step(uint32_t step) const;
    template <class T>
    T StepField(uint32_t step, size_t offset, T fallback) const;
    template <class T>
    T Field(size_t offset, T fallback) const
    {
        const BaseArgs* args = GetArgs();
        return args != nullptr ? args->ReadField<T>(offset, fallback) : fallback;
    }
    uint32_t EffectCount() const;
    uint32_t RecordStepCount() const;

    bool mbStartActive = false;
    uint32_t* mpBuffer = nullptr;
    uint32_t muiStepCount = 0;
    uint32_t muiAnimCursor = 0;
    uint32_t muiPlayedMask = 0;
    AnimTreeHelper mTree;
    uint32_t* mpAnimResources = nullptr;
    BUVector3 mHomePos{0.0f, 0.0f, 0.0f};
    BUVector3 mHomeUp{0.0f, 0.0f, 0.0f};
    BUVector3 mHomeAt{0.0f, 0.0f, 0.0f};
    float mfTravelDistance = 0.0f;
    float mfSplineLength = 0.0f;
    BSplineCursor mSplineCursor{0.0f, 0, 0xFFFFFFFFu};
    GameObjHandle mhSpline = kNoGameObjHandle;
    uint8_t mucFlags = 0;
    GameObjHandle* mpFxHandles = nullptr;
    AudioHandle muiSound = kInvalidAudioHandle;
};

BaseObject* GLInstanciateAnimatedObject(const BaseArgs* args, uint32_t* first, uint32_t* second);
