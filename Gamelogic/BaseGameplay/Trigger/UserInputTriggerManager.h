// Keeps the input profiles of the level's user-input triggers and, every
// frame, fires the lists of the current profile whose inputs are held.
// Which profile is current and which input each slot reads are set by
// game code through the statics.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class UserInputTriggerManager : public BaseLogic {
public:
    static constexpr uint32_t kProfileCapacity = 10;
    static constexpr uint32_t kInputSlotCount = 20;
    static constexpr uint8_t kNoInput = 0xFF;
    // Inputs are read under this context.
    static constexpr uint32_t kInputFlags = 1;
    // A profile: entries {+12 u32 input slot, +16 action list}.
    static constexpr size_t kArgEntries = 12;
    static constexpr size_t kEntrySlot = 12;
    static constexpr size_t kEntryList = 16;

    static constexpr uint32_t kMsgAddProfile = 0x9F25119F;    // Profile_MsgData
    static constexpr uint32_t kMsgRemoveProfile = 0xFF447383; // GameObjHandle owner

    // Sent at once, never posted: it carries a pointer into package data.
    struct Profile_MsgData {
        GameObjHandle mhOwner;
        const BaseArgs* mpArgs;
    };

    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;
    static inline uint32_t smuiCurrentProfile = 0;
    static inline uint8_t smuiInputMap[kInputSlotCount] = {
        kNoInput, kNoInput, kNoInput, kNoInput, kNoInput, kNoInput, kNoInput, kNoInput, kNoInput, kNoInput,
        kNoInput, kNoInput, kNoInput, kNoInput, kNoInput, kNoInput, kNoInput, kNoInput, kNoInput, kNoInput};

    explicit UserInputTriggerManager(const BaseArgs* args);
    ~UserInputTriggerManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // Ignored while no manager exists.
    static void AddProfile(GameObjHandle owner, const BaseArgs& args);
    static void RemoveProfile(GameObjHandle owner);

    uint32_t GetProfileCount() const { return muiProfileCount; }

private:
    void UpdateActive(float dt);
    void StoreProfile(const Profile_MsgData& profile);
    void DropProfile(GameObjHandle owner);

    uint32_t muiProfileCount = 0;
    Profile_MsgData maProfiles[kProfileCapacity] = {};
};

BaseObject* GLInstanciateUserInputTriggerManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
