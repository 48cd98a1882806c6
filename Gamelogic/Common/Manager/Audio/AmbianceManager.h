// The level's background ambience: one state group of the sound engine
// takes the state of the highest-priority request (the first of equal
// priority). The first request starts the ambiance event on the in-game
// listener, the last one gone starts the stop event. Requests come from
// ambiance zones and actions; the data lives in static members and the
// public calls go through the manager object (at once in the single-threaded
// part of the frame, else posted to it).
#pragma once

#include <cstdint>

#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct BaseArgs;

class AmbianceManager : public BaseLogic {
public:
    static constexpr uint32_t kMaxAmbiances = 8;
    static constexpr uint32_t kNoState = 0xFFFFFFFFu;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    static constexpr uint32_t kFlagUpdatesStopped = 0x1;

    // Argument record: state group, start event and stop event name hashes.
    static constexpr uint32_t kArgStateGroup = 12;
    static constexpr uint32_t kArgStartEvent = 16;
    static constexpr uint32_t kArgStopEvent = 20;

    // Actions: {state @12, priority @16} adds, {state @12} removes.
    static constexpr uint32_t kActionAdd = 0x2E72D352;
    static constexpr uint32_t kActionRemove = 0x54442247;
    static constexpr uint32_t kActionState = 12;
    static constexpr uint32_t kActionPriority = 16;

    // Messages to the manager object: play the start or the stop event.
    static constexpr uint32_t kMsgPlayStart = 0x4C8F64AA;
    static constexpr uint32_t kMsgPlayStop = 0x3E79FE22;
    // The public calls carried to the object: Ambiance_MsgData for add and
    // remove, nothing for the others.
    static constexpr uint32_t kMsgAdd = 0x2E72D352;
    static constexpr uint32_t kMsgRemove = 0x54442247;
    static constexpr uint32_t kMsgClear = 0x9E6C1F27;
    static constexpr uint32_t kMsgStopUpdating = 0x5D0A4E13;
    static constexpr uint32_t kMsgResumeUpdating = 0x6B25C9D8;

    struct Ambiance {
        uint32_t muiState = kNoState;
        uint32_t muiPriority = 0;
        uint32_t muiCount = 0;
    };
    struct Ambiance_MsgData {
        uint32_t muiState;
        uint32_t muiPriority;
    };

    explicit AmbianceManager(const BaseArgs* args);
    ~AmbianceManager() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    static void AddAmbiance(uint32_t state, uint32_t priority);
    static void RemoveAmbiance(uint32_t state);
    static void ClearAllAmbiances();
    static void StopUpdatingAmbiance();
    static void ResumeUpdatingAmbiance();
    // The request in force; state -1 when there is none.
    static void GetHighestPriorityAmbiance(Ambiance& ambiance);

    static inline StaticArray<Ambiance, kMaxAmbiances> smCurrentAmbiances;
    static inline uint32_t smuiAmbianceStateGroupCRC = kNoState;
    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;
    static inline AudioHandle smhPlayingAmbiance = kInvalidAudioHandle;
    static inline uint32_t smuiMyFlags = 0;

private:
    static void Add(uint32_t state, uint32_t priority);
    static void Remove(uint32_t state);
    static void Clear();
    static void Resume();
    static void SetGroupState(uint32_t state);
    static void Carry(uint32_t id, void* data, uint32_t size);
    void PlayEvent(uint32_t offset);

    GameObjHandle mhSelf = kNoGameObjHandle;
};

BaseObject* GLInstanciateAmbianceManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
