// The hero module of a button-mash encounter: the object that carries it
// binds it to its data and hands it to the hero. The hero is snapped or
// moved onto the object, idles or mashes by how fast the player presses,
// takes the object's hits and dodges, plays the finish move once enough
// presses are made, then waits for a web-rush back or is aligned upright
// and handed to its ground or fall module. The press count goes back to
// the object when the module leaves, so a failed attempt can resume.
#pragma once

#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/PC/EncounterHelper.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"

struct LogicModuleEnabled_MsgData;
struct LogicModuleDisabled_MsgData;
namespace ParamDescBlocks {
struct ButtonMashableArgs;
} // namespace ParamDescBlocks

class Vantor_ButtonMash : public VantorModule {
public:
    enum States_e : uint32_t {
        STATE_IDLE = 0,
        STATE_MASH = 1,
        STATE_FINISHMOVE = 2,
        STATE_WAITFORWEBRUSHBACK = 3,
        STATE_LOCKPOS_DODGE = 4,
        STATE_LOCKPOS_HIT = 5,
        STATE_TRANSITIONOUT = 6,
        STATE_COUNT = 7,
    };
    // The cue table: per animation set, the hero's and the object's cues.
    enum Cue_e : uint32_t {
        CUE_HEROIDLE = 0,
        CUE_HEROMASH = 1,
        CUE_OBJECTMASH = 2,
        CUE_OBJECTIDLE = 3,
        CUE_HEROFINISH = 4,
        CUE_OBJECTFINISH = 5,
        CUE_HEROWAIT = 6,
        CUE_OBJECTWAIT = 7,
        CUE_COUNT = 8,
    };
    // Flags.
    static constexpr uint8_t kFlagFastEnough = 0x01;
    static constexpr uint8_t kFlagSnapToObject = 0x02;
    static constexpr uint8_t kFlagWebRushBack = 0x04;
    static constexpr uint8_t kFlagWebRushInFinish = 0x08;
    static constexpr uint8_t kFlagFinishStarted = 0x10;

    static constexpr uint32_t kModuleType = 36;
    static constexpr uint32_t kStateFlag = 0x1000;
    static constexpr uint32_t kAnimSetCount = 2;

    static constexpr uint32_t kMashSlot = 0x2D6AC82F;
    static constexpr uint32_t kAdditiveSlot = 0x01002FCD;
    static constexpr uint32_t kHeroFullBodySlot = 0xB37092DC;
    static constexpr uint32_t kObjectSlot = 0x5E26D394;
    static constexpr uint32_t kGenericMashCue = 0xDDBAC1A8;
    static constexpr uint32_t kTuningBlock = 0x8F0C90F3;
    static constexpr uint32_t kEventCameraName = 0xE63392C4;

    // Messages this module answers while it runs.
    static constexpr uint32_t kMsgTransitionEnded = 118;
    static constexpr uint32_t kMsgPlaceAtObject = 0x245A4D81;
    static constexpr uint32_t kMsgPostAnimEnd = 0x6492B74A;
    static constexpr uint32_t kMsgIsEncounterModule = 0x6C67B59E;
    static constexpr uint32_t kMsgGetEventObject = 0x7A937F0C;
    static constexpr uint32_t kMsgHit = 0xA3E3C28F;
    static constexpr uint32_t kMsgDodge = 0xCD9BEB74;
    static constexpr uint32_t kMsgEndAlign = 0xFF4D1A93;
    static constexpr uint32_t kActionUnpause = 0x290AC4C9;
    // Messages to the event object.
    static constexpr uint32_t kMsgGetPressCount = 0xDCA94530;
    static constexpr uint32_t kMsgSetPressCount = 0xA817897C;
    static constexpr uint32_t kMsgFinished = 0x5EBB31B8;
    static constexpr uint32_t kMsgChildDone = 0x26B80D1F;
    // Messages to the cameras.
    static constexpr uint32_t kMsgCameraFinish = 0xF9E07831;
    static constexpr uint32_t kMsgCameraManagerScale = 0x6EB88315;
    static constexpr uint32_t kMsgCameraManagerRelease = 0xDAAD375A;
    static constexpr uint32_t kMsgCameraAnimStop = 0x4BF7B941;
    // Animation events.
    static constexpr uint32_t kEventActionsA = 0x165CB96D;
    static constexpr uint32_t kEventPause = 0x20ABA218;
    static constexpr uint32_t kEventWebRushInFinish = 0x20E21A70;
    static constexpr uint32_t kEventActionsB = 0x54BA97B8;
    static constexpr uint32_t kEventTooSlow = 0x67217B39;

    // The hurt request handed to the health manager on a hit: the damage
    // record it reads first, then the hurt animation and its address.
    struct HitDamage_MsgData {
        uint32_t muiDamage;
        uint8_t mbDizzy;
        uint8_t mbSecond;
        uint8_t maucPad[2];
        AnimCuePlayParams mHurt;
        BlenderGetParams mAddress;
    };
    static_assert(sizeof(HitDamage_MsgData) == 76);

    Vantor_ButtonMash();
    ~Vantor_ButtonMash() override;

    // Binding by the object, before each start.
    void Init(GameObjHandle object, const ParamDescBlocks::ButtonMashableArgs* args, AnimTreeHelper& objectAnims);
    // Refuses a set the data does not hold (and any beyond the cue table).
    void ChangeAnimSet(uint32_t set);
    // Hands this module to the hero and sets up the event camera.
    void Start();
    void GiveWebRopesOwnership(GameObjHandle* ropes, uint32_t count);

    uint32_t GetModuleType() const override { return kModuleType; }
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    uint32_t HandlePostAnimEvent(AnimEvent_MsgData* event) override;
    uint32_t GetStateFlag() override { return kStateFlag; }
    void CreateWebRope(const ParamDescBlocks::StartWebRopeArgs* args, WebRopeData& data) override;
    void DestroyWebRope(const ParamDescBlocks::StopWebRopeArgs* args) override;

    // Reactions asked by the object; true when one played.
    bool PlayHitAnim(uint32_t reaction);
    bool PlayDodgeAnim(uint32_t reaction);
    void TransitionOut(const BXMatrix4& frame);
    // The rate ratio of an average press interval: 1 at the fastest rate,
    // 0 at the slowest, negative when slower (not fast enough). A set whose
    // fastest and slowest rates meet gives 1 or -1.
    static float RateRatio(float average, float fastest, float slowest);
    // The longest interval between presses still counted.
    static float LongestInterval(float slowest);

    GameObjHandle GetEventObject() const { return mhEventObject; }
    GameObjHandle GetEventCamera() const { return mhEventCamera; }
    uint32_t GetAnimSet() const { return muiAnimSet; }
    uint32_t GetPressCount() const { return muiPressCount; }
    uint8_t GetFlags() const { return mucFlags; }
    bool IsFinished() const { return mbFinished != 0; }
    float GetAverageInterval() const { return mfAverageInterval; }
    float GetLongestInterval() const { return mfLongestInterval; }
    uint32_t GetInput() const { return mucInput; }
    ResourceHandle GetCue(uint32_t set, uint32_t cue) const
    {
        BU_ASSERT(set < kAnimSetCount && cue < CUE_COUNT, "button-mash cue index out of range");
        return maCues[set][cue];
    }

private:
    using MashArgs = ParamDescBlocks::ButtonMashableArgs;

    // Logic inputs by the data's input kind; any other kind is the attack.
    static constexpr uint32_t kMashInputDodge = 1;
    static constexpr uint32_t kMashInputJump = 2;
    static constexpr uint32_t kMashInputWeb = 3;
    static constexpr uint8_t kLogicInputAttack = 79;
    static constexpr uint8_t kLogicInputDodge = 80;
    static constexpr uint8_t kLogicInputJump = 53;
    static constexpr uint8_t kLogicInputWeb = 81;
    static constexpr uint32_t kMashInputMask = 0x80;

    static constexpr float kfMinRate = 0.000001f;
    static constexpr float kfMinAlignTime = 0.000001f;
    static constexpr float kfMinBlend = 0.000001f;
    // Intervals past this factor of the slowest rate's stop counting.
    static constexpr float kfLongestIntervalFactor = 1.1f;
    static constexpr float kfNoLongestInterval = 3.4028235e38f;
    static constexpr float kfStateBlend = 0.1f;
    static constexpr float kfAdditiveFade = 0.1f;
    static constexpr float kfFullSpeed = 1.0f;
    static constexpr float kfFullWeight = 1.0f;
    static constexpr float kfNoStart = 0.0f;
    static constexpr float kfNoBlend = 0.0f;
    static constexpr float kfCameraScale = 1.0f;
    static constexpr float kfCameraAnimStop = 0.0f;

    static constexpr uint32_t kPlayLoop = AnimCueParams::kLoop;
    static constexpr uint32_t kPlayOnceNotify = 24;
    static constexpr uint32_t kPlayNotify = AnimCueParams::kNotifyEnd;
    static constexpr uint32_t kPlayStopTransitionMsg = AnimCueParams::kStopTransitionMsg;
    static constexpr uint8_t kTransitionNone = 0;
    static constexpr uint8_t kTransitionFinish = AnimCueParams::kTransitionBlend;
    static constexpr uint8_t kTransitionBlend = AnimCueParams::kTransitionBlendEnded;
    // The mash slot's status while its animation is paused.
    static constexpr unsigned int kCueStatusPaused = 4;
    static constexpr uint32_t kFadeOutWord = 0;

    static constexpr uint32_t kCameraPriority = 7;
    static constexpr uint32_t kCameraLayer = 0;
    static constexpr uint8_t kCameraRegisterTransition = 2;
    static constexpr uint32_t kCameraUnregisterPriority = 14;
    static constexpr uint32_t kCameraUnregisterLayer = 3;
    static constexpr uint8_t kCameraUnregisterTransition = 3;

    static constexpr uint32_t kEventCueField = BaseArgs::kHeaderSize;
    static constexpr uint32_t kNoAddress = 0xFFFFFFFFu;

    static ResourceHandle FindCue(uint32_t name);
    static ResourceHandle CueOf(const BaseArgs* block, uint32_t offset);
    static void PlayOn(GameObjHandle object, AnimTreeHandle tree, uint32_t slot, ResourceHandle cue, uint32_t flags,
                       uint8_t transition, float blend);
    static AnimCueGetParams CueAddress(AnimTreeHandle tree, uint32_t slot);

    void EnterIdle(uint32_t previous);
    void EnterMash(uint32_t previous);
    void EnterFinishMove(uint32_t previous);
    void ExitFinishMove(uint32_t next);
    void EnterWaitForWebRushBack(uint32_t previous);
    void UpdateInputMashing(float dt);
    void UpdateFinishMove(float dt);
    void UpdateWaitforWebRushBack(float dt);
    void UpdateLockPos(float dt);
    void UpdateTransitionOut(float dt);

    void InitAnimHandles();
    void InitCamera();
    const BaseArgs* CurrentSet() const;
    bool StartsInMash() const;
    // The current set was checked against the data when it was chosen.
    ResourceHandle Cue(uint32_t cue) const
    {
        BU_ASSERT(muiAnimSet < kAnimSetCount && cue < CUE_COUNT, "button-mash cue index out of range");
        return maCues[muiAnimSet][cue];
    }
    // The hero's cue of a state and the object's, and the extra objects'.
    void PlayStateAnims(uint32_t heroCue, uint32_t objectCue, uint32_t extraField, uint32_t flags, uint8_t transition,
                        float blend);
    void PlayExtraObjects(uint32_t extraField, uint32_t flags);
    // Aligns the hero on the object at the first entry into Idle or Mash.
    void PlayEnterAnim(uint32_t previous);
    void PlaceAtObject();
    void PostPlaceAtObject();
    void PressedOnce();
    void ApplyMashSpeed(float ratio);
    void SetMashSpeed(GameObjHandle object, AnimTreeHandle tree, float speed);
    void PauseMash(GameObjHandle object, AnimTreeHandle tree, bool pause);
    void PauseObjectSlot();
    uint32_t HandlePostAnimEnd(AnimCueEnd_MsgData* data);
    void ReturnFromReaction();
    void FinishMoveStartEvents();
    void HandleFinishMoveEnd();
    void Fire(uint32_t offset, GameObjHandle sender);

    GameObjHandle mhEventObject = kNoGameObjHandle;
    AnimTreeHelper* mpObjectAnims = nullptr;
    const ParamDescBlocks::ButtonMashableArgs* mpArgs = nullptr;
    AnimTreeHelper mHeroAnims;
    ResourceHandle mhGenericMashCue = kNoResourceHandle;
    const BaseArgs* mpTuning = nullptr;
    ResourceHandle maCues[kAnimSetCount][CUE_COUNT];
    GameObjHandle mhEventCamera = kNoGameObjHandle;
    uint8_t mucInput = 0;
    float mfLongestInterval = 0.0f;
    float mfTimeSincePress = 0.0f;
    float mfAverageInterval = -1.0f;
    uint32_t muiPressCount = 0;
    uint32_t muiSavedColFlags = 0;
    uint32_t muiAnimSet = 0;
    ResourceHandle mhLastReactionCue = kNoResourceHandle;
    ResourceHandle mhLastDodgeCue = kNoResourceHandle;
    uint8_t mbPauseOnce = 0;
    uint8_t mucFlags = 0;
    uint8_t mbFinished = 0;
    // The hero's children when the encounter began: only those attached
    // since are removed when it ends.
    EncounterHelper::KeptChildren mKeptChildren;
};
