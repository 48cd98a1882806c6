// Plays a list of voice-over events one after the other on its own object,
// with a pause after each, for example during a loading screen. Once a
// checkpoint is reached the list is marked played in the persistent records,
// so it does not play again after a reload.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class VOLoadingPlayer : public BaseLogic {
public:
    static constexpr uint32_t kPackagePausableMask = 2;
    static constexpr uint32_t kGroupId = 51;
    static constexpr uint32_t kGroupMask = 0x100000;

    // Argument record: a block array of entries {event name hash, f32 pause
    // after the line in seconds}.
    static constexpr uint32_t kArgEntries = 12;
    static constexpr uint32_t kEntryEvent = 12;
    static constexpr uint32_t kEntryPause = 16;

    static constexpr uint32_t kMsgSoundEnded = 153;
    static constexpr uint32_t kMsgTimer = 5;
    static constexpr uint32_t kTimerNextLine = 0xA507CCBF;
    static constexpr uint32_t kMsgIsFinished = 0x23DA5050; // u8 out
    static constexpr uint32_t kMsgCheckpoint = 0x5D3D2690;
    // The persistent record: one byte, set once the list was played.
    static constexpr uint32_t kRecordSize = 4;
    static constexpr uint32_t kNoEntry = 0xFFFFFFFFu;

    explicit VOLoadingPlayer(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    bool IsFinished() const { return mbFinished != 0; }

private:
    void StartNextVO();
    const BaseArgs* Entry(uint32_t index) const;
    uint32_t EntryCount() const;
    void MarkPlayed();

    uint32_t muiNextIndex = 0;
    uint8_t mbFinished = 0;
    uint32_t muiPlayedIndex = kNoEntry;
    GameObjHandle mhSelf = kNoGameObjHandle;
};

BaseObject* GLInstanciateVOLoadingPlayer(const BaseArgs* args, uint32_t* first, uint32_t* second);
