// The level's audio action receiver: it executes the audio actions of the
// action system (sounds, voice-overs, grunts, game parameters, music,
// switches, states, reverb, dialogues, picked voice-overs) and keeps the
// sounds the load-time pause rule paused during a load, resuming them at
// the next level respawn.
#pragma once

#include <cstdint>

#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class AudioManager : public BaseLogic {
public:
    static constexpr uint32_t kPausedCapacity = 50;
    static constexpr uint32_t kGroupMask = 0x2000;
    // Argument record: the mixing buses that may play during loads.
    static constexpr uint32_t kArgAllowedBuses = 12;

    static constexpr uint32_t kActionTriggerAudioEvent = 0x112B6547;
    static constexpr uint32_t kActionPlayVO = 0x1389999E;
    static constexpr uint32_t kActionStopVOs = 0x9DD3E60F;
    static constexpr uint32_t kActionPlayGruntVOs = 0x7B136D4A;
    static constexpr uint32_t kActionSetAudioVariable = 0x948377A0;
    static constexpr uint32_t kActionEnableMusic = 0x7E223B2F;
    static constexpr uint32_t kActionDisableMusic = 0x1B86B62F;
    static constexpr uint32_t kActionClearMusics = 0x369D2848;
    static constexpr uint32_t kActionSetObjectSwitch = 0x4542C680; // group, state
    static constexpr uint32_t kActionSetGameState = 0x046D63D9;    // group, state
    static constexpr uint32_t kActionReverbOn = 0x611A53A9;
    static constexpr uint32_t kActionReverbOff = 0x29D9E9A3;
    static constexpr uint32_t kActionStartDialogue = 0x10056678; // word 3 dialogue
    static constexpr uint32_t kActionStopDialogue = 0xB731848D;  // word 4 dialogue
    static constexpr uint32_t kActionPickVO = 0x16A5B8C2;
    static constexpr uint32_t kActionWord3 = 12;
    static constexpr uint32_t kActionWord4 = 16;

    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgForgetPaused = 0xE46BE20F;
    // To the dialogue manager: {dialogue, requester} start, {dialogue} stop.
    static constexpr uint32_t kMsgStartDialogue = 0x2427C83F;
    static constexpr uint32_t kMsgStopDialogue = 0x0DC84CEE;
    // To the voice-over picker manager.
    static constexpr uint32_t kMsgPickVO = 0x8F484095;

    static constexpr float kResumeFade = 0.5f;

    struct StartDialogue_MsgData {
        uint32_t muiDialogue;
        GameObjHandle mhRequester;
    };
    struct StopDialogue_MsgData {
        uint32_t muiDialogue;
    };
    // The action's own argument record and the object it acts for.
    struct PickVO_MsgData {
        const BaseArgs* mpArgs;
        GameObjHandle mhActor;
    };

    explicit AudioManager(const BaseArgs* args);
    ~AudioManager() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    uint32_t GetPausedCount() const { return muiPausedCount; }
    AudioHandle GetPaused(uint32_t i) const { return maPaused[i]; }

private:
    bool IsBusAllowed(uint32_t bus) const;
    void ResumePaused();
    uint32_t HandleAudioAction(uint32_t id, const BaseArgs* action, GameObjHandle actor);

    GameObjHandle mhSelf = kNoGameObjHandle;
    uint32_t muiPausedCapacity = kPausedCapacity;
    uint32_t muiPausedCount = 0;
    AudioHandle maPaused[kPausedCapacity] = {};
};

BaseObject* GLInstanciateAudioManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
