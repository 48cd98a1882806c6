// The save image: a two-word header, three save slots and the pass-by
// activation flag, serialised field by field to the 64,500 bytes written to
// the save file and read back from them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Manager/SaveGame/SaveGameRecords.h"

// One slot: its state, the date and play time of its last save, then the
// owners' records.
struct SaveGameSlot {
    static constexpr size_t kSize = 21496;
    static constexpr size_t kHeaderSize = 24;
    static constexpr uint8_t kStateEmpty = 1;
    static constexpr uint8_t kStateGame = 0;

    uint8_t muiState = kStateEmpty;
    SysTime mSaveTime{};
    uint32_t muiPlayHours = 0;
    uint32_t muiPlayMinutes = 0;
    float mfPlaySeconds = 0.0f;
    AllGameSaveData mData;

    // Any state byte but 0 counts as empty.
    bool HoldsGame() const { return muiState == kStateGame; }

    void Write(SaveRecordWriter& out) const;
    void Read(SaveRecordReader& in);
};

struct SaveGameData {
    static constexpr size_t kSize = 64500;
    static constexpr uint32_t kVersion = 18;
    static constexpr uint32_t kSlotCount = 3;
    static constexpr size_t kHeaderSize = 8;
    static constexpr size_t kFlagPad = 3;

    uint32_t muiVersion = kVersion;
    uint32_t muiSize = kSize;
    SaveGameSlot mSlots[kSlotCount];
    // 1 once the player agreed to activate pass-by messages.
    uint8_t mbStreetPassActivation = 0;

    // The whole image into out (kSize bytes), padding zero.
    void WriteImage(uint8_t* out) const;
    // True for exactly kSize bytes whose header reads version 18 and size
    // 64500; anything else is not an image of this game.
    static bool IsValidImage(const uint8_t* bytes, size_t size);
    // Copies the three slots of a valid image; the header and the flag stay
    // as they are. Nothing is changed when the image is not valid.
    bool ReadSlots(const uint8_t* bytes, size_t size);
};

// A stored play time brought into range before the play-time clock takes
// it: seconds that are not a finite number or are negative count as 0, and
// whole minutes in the seconds and whole hours in the minutes are carried
// (the hours stop at their largest value).
void NormalisePlayTime(uint32_t& hours, uint32_t& minutes, float& seconds);
