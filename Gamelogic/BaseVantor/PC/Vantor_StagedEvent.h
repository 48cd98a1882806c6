// The hero module of a staged event: the event object binds it to its data
// and hands it to the hero, which then plays the event's layers in turn
// (plain and transition layers that also animate other objects, progressive
// and loop button mashes, custom and dodge branches the object asks for),
// may be held at a follow position, has its web-rush permission set by the
// layer, and at the end is aligned upright and handed to its ground or fall
// module.
#pragma once

#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseGameplay/Helper/ButtonMashingHelper.h"
#include "Gamelogic/BaseVantor/PC/VantorFall.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct LogicModuleEnabled_MsgData;
struct LogicModuleDisabled_MsgData;
namespace ParamDescBlocks {
struct StagedEventArgs;
} // namespace ParamDescBlocks

class Vantor_StagedEvent : public VantorModule {
public:
    enum States_e : uint32_t {
        STATE_TRANSITION = 0,
        STATE_PROGRESSIVEMASH = 1,
        STATE_PROGRESSIVEMASH_WAIT = 2,
        STATE_EVENTOUT = 3,
        STATE_LOOPMASH = 4,
        STATE_LOOPMASH_IDLE = 5,
        STATE_GENERALSETTINGS = 6,
        STATE_COUNT = 7,
    };
    // Which web rushes the hero may start during the event.
    enum EventAllowedWebRushType_e : uint32_t {
        WEBRUSH_NONE = 0,
        WEBRUSH_BACK_ONLY = 1,
        WEBRUSH_ALL = 2,
    };
    enum DodgeBranch_e : uint32_t {
        DODGE_A = 0,
        DODGE_B = 1,
    };
    // The button a mash layer asks for (Enums::ButtonMashInput_e).
    struct MashInputInfo {
        uint32_t muiLogicInput;
        uint32_t muiPromptText;
    };
    static constexpr uint32_t kMashInputCount = 4;
    static const MashInputInfo MashInputInfoTable[kMashInputCount];
    // The table entry of a data value; values above the table use the first.
    static const MashInputInfo& MashInput(uint32_t value);

    // The mash counter's tuning: presses per second and percent-per-second
    // values already scaled to the 0..1 bar.
    struct MashingStatsData {
        float mfSlowRate;
        float mfFastRate;
        float mfDecay;
        float mfSlowPush;
        float mfFastPush;
    };

    // One layer's progress: its f32 value holds a loop layer's press count.
    struct ProgressEntry {
        float mfValue;
        uint32_t muiFlags;
    };
    // One animated object of the current layer.
    struct ObjEntry {
        GameObjHandle mhObject = kNoGameObjHandle;
        AnimTreeHelper mTransitionAnims{0, kNoGameObjHandle};
        uint32_t muiSlot = AnimTreeHelper::kNoId;
        uint8_t mbTransitionPlaying = 0;
        AnimTreeHelper mMashAnims{0, kNoGameObjHandle};
        const BaseArgs* mpArgs = nullptr;
    };

    static constexpr uint32_t kModuleType = 37;
    static constexpr uint32_t kLayerCount = 2;
    static constexpr uint32_t kMainLayer = 0;
    static constexpr uint32_t kSettingsLayer = 1;
    static constexpr uint32_t kStateFlagMashing = 0x1000;
    static constexpr uint32_t kStateFlagOther = 0x10000;
    static constexpr uint32_t kMaxObjects = 10;
    static constexpr uint32_t kMaxProgressEntries = 64;
    static constexpr uint32_t kNoLayer = 0xFFFFFFFFu;
    static constexpr uint32_t kNoObject = 0xFFFFFFFFu;

    static constexpr uint32_t kHeroFullBodySlot = 0xB37092DC;
    static constexpr uint32_t kMashSlot = 0x2D6AC82F;
    static constexpr uint32_t kAdditiveSlot = 0x01002FCD;
    static constexpr uint32_t kObjectSlot = 0x5E26D394;
    static constexpr uint32_t kObjectTree = 0xAC0AE35E;
    static constexpr uint32_t kGenericMashCue = 0xDDBAC1A8;
    static constexpr uint32_t kMashActionText = 0x6D5A4709;
    static constexpr uint32_t kEventCameraName = 0xE63392C4;
    static constexpr uint32_t kPromptPriority = 8;
    static constexpr uint32_t kNoCameraSection = 315;

    // Messages this module answers while it runs.
    static constexpr uint32_t kMsgEndStagedEvent = 0x308129BF;     // s8 success
    static constexpr uint32_t kMsgStartStagedLayer = 0xE75186C0;   // u32
    static constexpr uint32_t kMsgStartCustomLayer = 0x55187B8C;   // u32
    static constexpr uint32_t kMsgPlayStagedLayer = 0x6F9704E8;    // u32
    static constexpr uint32_t kMsgPlayCustomLayer = 0xDDDEF9A4;    // u32
    static constexpr uint32_t kMsgDodgeA = 0xCD9BEB74;             // u32 custom layer
    static constexpr uint32_t kMsgDodgeB = 0xA3E3C28F;             // u32 custom layer
    static constexpr uint32_t kMsgDodgeCueA = 0x50140ACC;          // DodgeCue_MsgData
    static constexpr uint32_t kMsgDodgeCueB = 0x47B83AA2;          // DodgeCue_MsgData
    static constexpr uint32_t kMsgEndAlign = 0x7BD8B694;           // BXMatrix4
    static constexpr uint32_t kMsgFollow = 0x846F0709;             // none
    static constexpr uint32_t kMsgStopFollow = 0x8B54ED3E;         // none
    static constexpr uint32_t kMsgRefreshLoopObjects = 0xA577FB11; // none
    static constexpr uint32_t kMsgIsEncounterModule = 0x6C67B59E;  // u8 out
    // Animation events.
    static constexpr uint32_t kEventWebRushType = 0xBFA24125;
    static constexpr uint32_t kEventDodgeActions = 0x165CB96D;
    static constexpr uint32_t kEventActionBlock = 0x75019BBE;
    // To and from the event object.
    static constexpr uint32_t kMsgGetStartLayer = 0x48761139; // u32 out
    static constexpr uint32_t kMsgGetStartKind = 0x5EF9EF3B;  // u8 out
    static constexpr uint32_t kMsgFollowPlaced = 0xF3089D68;
    static constexpr uint32_t kMsgEventEnded = 0xCA85C3FE;    // u8 success
    static constexpr uint32_t kMsgGetObjectSlot = 0x42C1AA76; // u32 out
    static constexpr uint8_t kStartKindCustom = 1;
    static constexpr uint8_t kStartKindUnset = 2;
    // To the cameras.
    static constexpr uint32_t kMsgCameraManagerScale = 0x6EB88315;
    static constexpr uint32_t kMsgCameraManagerRelease = 0xDAAD375A;
    // A hero leaving the event in the air starts his fall this way.
    static constexpr float kfFallEntryBlend = 0.5f;

    // The dodge-cue question: the custom layer, the cue written back.
    struct DodgeCue_MsgData {
        uint32_t muiIndex;
        ResourceHandle mhCue;
    };

    Vantor_StagedEvent();
    ~Vantor_StagedEvent() override;

    // Calls of the event object.
    void Init(GameObjHandle eventObject, const ParamDescBlocks::StagedEventArgs* args);
    void HeroStartStagedEvent();
    void HeroPlayStagedEventLayer(uint32_t index);
    void HeroPlayCustomEventLayer(uint32_t index);
    void HeroEndStagedEvent(bool success);
    void HeroSetEventAllowedWebRushType(uint32_t type);
    void GiveWebRopesOwnership(GameObjHandle* ropes, uint32_t count);

    uint32_t GetModuleType() const override { return kModuleType; }
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    uint32_t HandleAnimEvent(AnimEvent_MsgData* data) override;
    uint32_t GetStateFlag() override;
    void CreateWebRope(const ParamDescBlocks::StartWebRopeArgs* args, WebRopeData& data) override;
    void DestroyWebRope(const ParamDescBlocks::StopWebRopeArgs* args) override;

    void StartStagedEventLayer(uint32_t index);
    void StartCustomEventLayer(uint32_t index);
    void StartDodgeEventLayer(uint32_t index, DodgeBranch_e branch);
    void EndStagedEvent(bool success);
    void AlignHeroEnd(const BXMatrix4& frame);
    // How the fall starts after the event: no entry cue and no root
    // motion, half a second of blend, no aerial-fall blend, gravity ramped.
    static VantorFall::EntryParams FallEntryParams();
    // The object's entry in the layer's list, or kNoObject when it cannot be
    // found, is killed, or the list is full.
    uint32_t AddObjToStagedEventObjList(const BaseArgs* info);
    // The rate ratio of an average press interval (1 fastest, 0 slowest,
    // negative when slower); a set whose rates meet gives 1 or -1.
    static float RateRatio(float average, float fastest, float slowest);
    static float LongestInterval(float slowest);

    GameObjHandle GetEventObject() const { return mhEventObject; }
    GameObjHandle GetEventCamera() const { return mhEventCamera; }
    uint32_t GetStagedIndex() const { return muiStagedIndex; }
    uint32_t GetCustomIndex() const { return muiCustomIndex; }
    uint32_t GetAllowedWebRushType() const { return muiAllowedWebRushType; }
    bool IsSuccess() const { return mbSuccess != 0; }
    bool IsFollowing() const { return mbFollow != 0; }
    bool IsHeroAnimPlaying() const { return mbHeroAnimPlaying != 0; }
    float GetMashProgress() const { return mfMashProgress; }
    float GetAnimProgress() const { return mfAnimProgress; }
    uint32_t GetPressCount() const { return muiPressCount; }
    float GetAverageInterval() const { return mfAverageInterval; }
    float GetLongestInterval() const { return mfLongestInterval; }
    bool IsFastEnough() const { return mbFastEnough != 0; }
    uint32_t GetLoopInput() const { return mucLoopInput; }
    const ButtonMashingHelper& GetMashCounter() const { return mMashCounter; }
    const BXVector3& GetSmoothedVelocity() const { return mSmoothedVelocity; }
    uint32_t GetObjectCount() const { return maObjects.GetCount(); }
    const ObjEntry& GetObject(uint32_t index) const
    {
        BU_ASSERT(index < maObjects.GetCount(), "staged-event object index out of range");
        return maObjects[index];
    }
    uint32_t GetProgressCount() const { return maProgress.GetCount(); }
    const ProgressEntry& GetProgress(uint32_t index) const
    {
        BU_ASSERT(index < maProgress.GetCount(), "staged-event progress index out of range");
        return maProgress[index];
    }

private:
    using Args = ParamDescBlocks::StagedEventArgs;

    static constexpr uint32_t kMashInputMask = 0x80;
    static constexpr uint32_t kPlayLoop = AnimCueParams::kLoop;
    static constexpr uint32_t kPlayHold = AnimCueParams::kHold;
    static constexpr uint32_t kPlayOnceNotify = 24;
    static constexpr uint8_t kTransitionNone = 0;
    static constexpr uint8_t kTransitionBlendIn = 2;
    static constexpr uint8_t kCameraTransitionSnap = 2;
    static constexpr uint8_t kCameraTransitionBlend = 3;
    static constexpr uint32_t kCameraPriority = 7;
    static constexpr uint32_t kCameraLayer = 0;
    static constexpr uint32_t kCameraUnregisterPriority = 14;
    static constexpr uint32_t kCameraUnregisterLayer = 3;
    static constexpr float kfCameraScale = 1.0f;
    static constexpr float kfNoStart = 0.0f;
    static constexpr float kfNoBlend = 0.0f;
    static constexpr float kfFullSpeed = 1.0f;
    static constexpr float kfFullWeight = 1.0f;
    static constexpr float kfNoWeight = 0.0f;
    static constexpr float kfStateBlend = 0.2f;
    static constexpr float kfPercent = 0.01f;
    static constexpr float kfBarEnd = 1.0f;
    // Progressive mash: the bar and the animation chase each other.
    static constexpr float kfReleaseTime = 0.5f;
    static constexpr float kfCatchUpFactor = 3.0f;
    static constexpr float kfMaxCatchUpSpeed = 2.0f;
    static constexpr float kfFreezeLag = 0.1f;
    static constexpr float kfAdditiveFadeTime = 0.3f;
    static constexpr float kfPressTimeUnset = -1000.0f;
    // Loop mash.
    static constexpr float kfLongestIntervalFactor = 1.1f;
    static constexpr float kfNoLongestInterval = 3.4028235e38f;
    static constexpr float kfMinRateSpread = 0.000001f;
    // Web ropes made by the event's animation events.
    static constexpr uint32_t kEventValueField = BaseArgs::kHeaderSize;

    static ResourceHandle FindCue(uint32_t name);
    static ResourceHandle CueOf(const BaseArgs* block, uint32_t offset);
    static AnimCueGetParams CueAddress(AnimTreeHandle tree, uint32_t slot);
    static uint32_t BlockType(const BaseArgs* block);
    static bool IsMashBlock(const BaseArgs* block);

    void UpdateGeneralSettings(float dt);
    void UpdateEventOut(float dt);
    void UpdateProgressiveMash(float dt);
    void ExitProgressiveMash(uint32_t next);
    void UpdateLoopMash(float dt);
    void ExitLoopMash(uint32_t next);

    void InitProgressData();
    void StartCamera();
    void StopCamera();
    bool IsMainModule() const;
    // A request of the event object: handled here when the hero runs the
    // call, else sent (or posted) to the hero.
    void Request(uint32_t id, const void* data, uint32_t size);
    void Fire(const BaseArgs* block, uint32_t offset);
    void SetAllowedWebRushType(uint32_t type);
    void SetFollow(const BaseArgs* block);
    void UpdateHeroFollowPos();
    void SendOnEndLayerEvent(const BaseArgs* block);
    void HandleStagedLayerEnd();
    void HandleCustomLayerEnd(ResourceHandle ended);
    void HandleLayerEnd();
    bool IsDodgeLayer(uint32_t index) const;
    const BaseArgs* DodgeBranch(uint32_t index, DodgeBranch_e branch) const;

    // Layers on the hero and the objects.
    void PlayBaseAnimSet(const BaseArgs* block, AnimCuePlayParams& play);
    void PlayTransitionAnimSet(const BaseArgs* block);
    void ClearObjects();

    // Mash layers.
    void PlayBaseMashAnimSet(const BaseArgs* block, AnimCuePlayParams& play);
    void PlayProgressiveMashAnimSet(const BaseArgs* block);
    void PlayLoopMashAnimSet(const BaseArgs* block);
    void InitButtonMash(uint32_t input, const MashingStatsData& stats);
    void AddButtonMashPrompt(uint32_t input);
    void PlayObjMashAnims(uint32_t flags);
    void PlayObjIdleAnims();
    void PlayObjAddAnims(float weight);
    void SetObjMashTime(float progress);
    void PlayHeroMash(ResourceHandle cue, uint32_t flags, uint8_t transition, float blend);
    void SetHeroMashTime(float progress);
    void SetMashSpeed(float speed);
    void FadeAdditives();
    void UpdateProgressiveMashing(float dt);
    void LoopMashPressed(const BaseArgs* block);
    void HandleLoopMashEnd();
    void RefreshLoopObjects();
    const BaseArgs* CurrentMashBlock(uint32_t type) const;
    bool IsMashState(uint32_t state) const;

    // Progress table: staged layers first, then custom layers.
    StaticArray<ProgressEntry, kMaxProgressEntries> maProgress;
    uint8_t mbProgressReady = 0;
    StaticArray<ObjEntry, kMaxObjects> maObjects;
    GameObjHandle mhEventCamera = kNoGameObjHandle;
    uint32_t muiStagedIndex = kNoLayer;
    uint32_t muiCustomIndex = kNoLayer;
    const BaseArgs* mpCurrentBlock = nullptr;
    ButtonMashingHelper mMashCounter;
    ResourceHandle mhGenericMashCue = kNoResourceHandle;
    uint32_t muiMashActionText = 0xFFFFFFFFu;
    ResourceHandle mhHeroLayerCue = kNoResourceHandle;
    ResourceHandle mhMashCue = kNoResourceHandle;
    uint8_t mbHeroAnimPlaying = 0;
    AnimTreeHelper mAnims;
    uint8_t mbSuccess = 0;
    uint8_t mbFollow = 0;
    PositionHelper mFollowPos;
    uint32_t muiSavedColFlags = 0;
    uint8_t mbKeepProgress = 0;
    float mfAnimProgress = 0.0f;
    float mfMashProgress = 0.0f;
    uint32_t muiAllowedWebRushType = WEBRUSH_NONE;
    float mfTimeSincePress = 0.0f;
    uint32_t muiPressCount = 0;
    float mfAverageInterval = -1.0f;
    uint8_t mbFastEnough = 0;
    float mfLongestInterval = 0.0f;
    uint8_t mucResumeCount = 0;
    uint8_t mucLoopInput = 0;
    BXVector3 mLastBonePos;
    BXVector3 mSmoothedVelocity;
    GameObjHandle mhEventObject = kNoGameObjHandle;
    const ParamDescBlocks::StagedEventArgs* mpArgs = nullptr;
    uint32_t muiStagedCount = 0;
    uint32_t muiCustomCount = 0;
};
