// The cue player of the older audio family, kept for old levels: prepare a
// cue, play it when prepared, stop it, and fire action lists when it is
// ready and when it ends. That family plays nothing on this platform, so
// only the bookkeeping takes effect.
#pragma once

#include <cstdint>

#include "Engine/Audio2/ADAudioTypes.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class AudioCuePlayer_deprecated : public BaseLogic {
public:
    static constexpr uint32_t kArgReadyActions = 24;
    static constexpr uint32_t kArgEndActions = 28;
    static constexpr uint32_t kArgStoppedEndActions = 32;

    static constexpr uint32_t kActionPrepare = 0xED9397C7;
    static constexpr uint32_t kActionPlay = 0x745EEF1B;
    static constexpr uint32_t kActionStop = 0x0863E390;
    static constexpr uint32_t kMsgCueEnded = 12;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;

    static constexpr uint32_t kFlagPlayWhenPrepared = 0x1;
    static constexpr uint32_t kFlagStopped = 0x2;
    static constexpr uint32_t kGroupMask = 0x2000;

    explicit AudioCuePlayer_deprecated(const BaseArgs* args);

    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void PlayCue();

    AudioHandle GetPrepared() const { return mhPrepared; }
    AudioHandle GetPlaying() const { return mhPlaying; }
    uint8_t GetFlags() const { return mucFlags; }

private:
    enum State_e : uint32_t { STATE_PREPARING = 0, STATE_COUNT = 1 };

    void UpdatePreparing(float step);
    void StopBoth(uint32_t playingMode);

    AudioHandle mhPrepared = kInvalidAudioHandle;
    AudioHandle mhPlaying = kInvalidAudioHandle;
    uint8_t mucFlags = 0;
};

BaseObject* GLInstanciateAudioCuePlayer_deprecated(const BaseArgs* args, uint32_t* first, uint32_t* second);
