// A pick-up placed in the level (a token, a page, an audio log): taken when
// the hero comes within its radius, recorded as picked up in the save slot
// with its level and type, rewarded through the currency manager by type,
// and gone for good: one the save data lists as picked up removes itself
// when the level loads. While active it may play a looping sound that the
// listener hears within the sound's audible distance.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Audio2/ADAudioTypes.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;

class Collectible : public BaseLogic {
public:
    enum State_e : uint32_t { STATE_INACTIVE = 0, STATE_ACTIVE = 1, STATE_PICKED_UP = 2, STATE_COUNT = 3 };
    // The types rewarded.
    enum Type_e : uint32_t { TYPE_MAGAZINE = 0, TYPE_SPECIAL_MAGAZINE = 1, TYPE_TECH_PIECE = 3 };

    // Argument record.
    static constexpr size_t kStartActiveOffset = 12;  // u32
    static constexpr size_t kPickedUpListOffset = 16; // action list
    static constexpr size_t kTypeOffset = 24;         // u32 Type_e
    static constexpr size_t kActiveListOffset = 32;   // action list
    static constexpr size_t kInactiveListOffset = 36; // action list
    static constexpr size_t kPickupRadiusOffset = 40; // f32
    // The sound block among its model's blocks: three action lists, then the
    // looping sound's event name (-1 none).
    static constexpr uint32_t kSoundBlockType = 0xAABF617C;
    static constexpr size_t kSoundPickedUpListOffset = 12;
    static constexpr size_t kSoundActiveListOffset = 16;
    static constexpr size_t kSoundInactiveListOffset = 20;
    static constexpr size_t kLoopSoundOffset = 24;

    static constexpr uint32_t kMsgSetUp = 0x0FD4B3F6;
    static constexpr uint32_t kMsgPostRespawn = 0xAC9C2961;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgPickedUp = 0x2B39272E;
    static constexpr uint32_t kActionActivate = 0x8096910A;
    static constexpr uint32_t kActionDeactivate = 0xB9925A0C;
    static constexpr uint32_t kGroupMaskBuilt = 0x2000;
    static constexpr uint32_t kGroupMaskInit = 0xA000;
    static constexpr uint32_t kGroupId = 47;

    explicit Collectible(const BaseArgs* args);
    ~Collectible() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    AudioHandle GetSound() const { return mhSound; }

private:
    void EnterInactive(uint32_t previous);
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void EnterPickedUp(uint32_t previous);

    void SetUp();
    void ActivateFromArgs();
    // Picked up in this visit or in the save slot.
    bool IsTaken() const;
    void SetUpdateFrequency() const;
    void FindSoundBlock();
    void UpdateSound();
    void StopSound();
    void PostReward() const;
    // The list at offset of the arguments, then the one at soundOffset of the
    // sound block when there is one.
    void FireLists(size_t offset, size_t soundOffset) const;
    float PickupRadius() const;
    uint32_t LoopSound() const;

    BXVector3 mPosition;
    float mfPickupRadiusSq = 0.0f;
    uint32_t muiType = 0;
    AudioHandle mhSound = kInvalidAudioHandle;
    float mfSoundRangeSq = 3.4028235e38f;
    const BaseArgs* mpSoundBlock = nullptr;
    // The pick-up has been recorded; later pick-up messages are stale.
    bool mbTaken = false;
};

BaseObject* GLInstanciateCollectible(const BaseArgs* args, uint32_t* first, uint32_t* second);
