// The hero module of a custom-animation object: the hero plays one of the
// object's listed animations, optionally blended over a transition time
// from where it stands onto a target's frame, is held there while the
// animation plays, and is handed back to its ground or fall module when
// told to leave.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseVantor/PC/EncounterHelper.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct LogicModuleEnabled_MsgData;
struct LogicModuleDisabled_MsgData;

class Vantor_CustomAnim : public VantorModule {
public:
    enum States_e : uint32_t {
        STATE_LOCKPOS = 0,
        STATE_TRANSITION = 1,
        STATE_TRANSITIONOUT = 2,
        STATE_COUNT = 3,
    };

    static constexpr uint32_t kModuleType = 42;
    static constexpr uint32_t kStateFlag = 0x10000;
    static constexpr uint32_t kHeroFullBodySlot = 0xB37092DC;

    // {u32 entry index, GameObjHandle requester}.
    static constexpr uint32_t kMsgPlay = 0xE12311C4;
    static constexpr uint32_t kMsgPlaceAtTarget = 0x245A4D81;
    // f32 ratio of the transition.
    static constexpr uint32_t kMsgTransitionRatio = 0x21AEA421;
    // To the owner when the module leaves.
    static constexpr uint32_t kMsgStopAnim = 0xDF76C769;

    // The owner's argument record: after the header, a list of entries.
    static constexpr uint32_t kArgEntries = 12;
    static constexpr uint32_t kEntryCue = 12;
    static constexpr uint32_t kEntryPlayOnce = 20;
    static constexpr uint32_t kEntryTransitionTime = 24;
    static constexpr uint32_t kEntryTarget = 28;
    static constexpr uint32_t kEntryHold = 32;
    static constexpr uint32_t kEntryRequesterTarget = 36;
    static constexpr uint32_t kEntryLeaveAtEnd = 40;
    static constexpr uint32_t kEntryEndActions = 44;
    static constexpr uint32_t kEntrySize = 48;
    static constexpr uint32_t kOwnTarget = 0xFFFFFFFFu;
    static constexpr uint32_t kNoEntry = 0xFFFFFFFFu;

    struct Play_MsgData {
        uint32_t muiIndex;
        GameObjHandle mhRequester;
    };
    static_assert(sizeof(Play_MsgData) == 8);

    Vantor_CustomAnim();

    // The object that owns the module; it is also the first target.
    void SetOwner(GameObjHandle owner, const BaseArgs* args);
    void Play(uint32_t index, GameObjHandle requester);
    // The module leaves: the hero is handed back.
    void Leave() { SetNextState(STATE_TRANSITIONOUT, 0); }

    uint32_t GetModuleType() const override { return kModuleType; }
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    uint32_t GetStateFlag() override { return kStateFlag; }

    uint32_t GetEntryCount() const;
    uint32_t GetCurrentEntry() const { return muiCurrentEntry; }
    GameObjHandle GetTarget() const { return mhTarget; }
    GameObjHandle GetCamera() const { return mhCamera; }
    float GetElapsed() const { return mfElapsed; }

private:
    void EnterLockPos(uint32_t previous);
    void UpdateLockPos(float dt);
    void EnterTransition(uint32_t previous);
    void UpdateTransition(float dt);
    void UpdateTransitionOut(float dt);
    const BaseArgs* Entry(uint32_t index) const;
    void PlaceAtTarget();
    void BlendTowardTarget(float ratio);
    void RegisterCamera();

    GameObjHandle mhOwner = kNoGameObjHandle;
    GameObjHandle mhTarget = kNoGameObjHandle;
    const BaseArgs* mpArgs = nullptr;
    BXMatrix3 mStartOri;
    BXVector3 mvStartPos;
    uint32_t muiFirstBone = 0;
    uint32_t muiSecondBone = 0;
    GameObjHandle mhCamera = kNoGameObjHandle;
    uint32_t muiSavedColFlags = 0;
    uint32_t muiCurrentEntry = kNoEntry;
    float mfElapsed = 0.0f;
    EncounterHelper::KeptChildren mKeptChildren;
};
