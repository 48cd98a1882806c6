// Activates the level's petty crimes in their unlock order and records the
// completed ones in the save data. A completed crime is not offered again;
// its followers are, once their task is done. When every crime is done and
// the reward suit is still locked, it shows a message, tells the reward
// object and saves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/TextWindowComponent.h"

struct BaseArgs;

class PettyCrimeManagerMid : public BaseLogic {
public:
    static constexpr uint32_t kMsgStart = 0x936EC2E7;
    // Action data: the crime id at offset 12.
    static constexpr uint32_t kActionComplete = 0xE694F683;
    static constexpr size_t kActionCrimeId = 12;
    // To a crime's object: offer the crime.
    static constexpr uint32_t kMsgRegister = 0x99CADC58;

    // Argument record: the crimes, then the ids offered first.
    static constexpr size_t kArgCrimes = 12;
    static constexpr size_t kArgInitialIds = 16;
    // Crime record.
    static constexpr size_t kCrimeObject = 12;
    static constexpr size_t kCrimeId = 16;
    static constexpr size_t kCrimeFollowers = 20;
    static constexpr size_t kCrimeTask = 24;
    static constexpr size_t kCrimeRecordSize = 28;
    static constexpr uint32_t kNoTask = 64;

    // Only this many crimes have a save bit.
    static constexpr uint32_t kSavedCrimes = 48;
    static constexpr uint32_t kNoCrime = 0xFFFFFFFF;

    // The reward: its message, the suit it unlocks and the object told.
    static constexpr uint32_t kRewardText = 0xC930F482;
    static constexpr uint32_t kRewardTitle = 0x2A85D46A;
    static constexpr uint32_t kRewardSuit = 1;
    static constexpr uint32_t kRewardObject = 0x7B3687A9;

    explicit PettyCrimeManagerMid(const BaseArgs* args);

    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // The index of the first crime with the id, or kNoCrime.
    uint32_t FindCrime(uint32_t crimeId) const;
    static bool IsCompleted(uint32_t index);
    const TextWindowComponent& GetTextComponent() const { return mText; }

private:
    // Crimes already walked in one registration, by index.
    using Visited = uint64_t;

    uint32_t GetCrimeCount() const;
    // The crime record, null when the record does not hold it.
    const BaseArgs* Crime(uint32_t index) const;
    void Start();
    void Register(uint32_t index, Visited& visited);
    void Complete(uint32_t crimeId);
    void CheckAll();

    TextWindowComponent mText;
};

BaseObject* GLInstanciatePettyCrimeManagerMid(const BaseArgs* args, uint32_t* first, uint32_t* second);
