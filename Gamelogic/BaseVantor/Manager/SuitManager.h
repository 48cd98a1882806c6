// Dresses the hero: swaps the geometry of the hero's object for the suit
// chosen by the player or forced by a script, once the suit's discardable
// data is loaded, and keeps the player's chosen suit in the shared player
// data so that it survives levels and saves.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Util/SuitTable.h"

class SuitManager : public BaseLogic {
public:
    enum States_e : uint32_t { STATE_SWAPPING = 0, STATE_COUNT = 1 };

    static constexpr uint32_t kDefaultSuit = 0x4CF9FE5B;
    static constexpr uint32_t kNoSuitHash = 0xFFFFFFFFu;
    // {u32 suit hash}: swap to that suit (-1: the default).
    static constexpr uint32_t kMsgSwapSuit = 0x5A9CC7C1;
    // Writes a byte: 0 while a swap is about to start, else 1.
    static constexpr uint32_t kMsgIsSwapDone = 0x58E6BA89;
    // Dress the player's stored suit, storing the result.
    static constexpr uint32_t kActionStoredSuit = 0x130DE8D2;
    // Dress the suit named by the action's first word without storing it.
    static constexpr uint32_t kActionCostume = 0x5A9CC7C1;
    // Posted to the hero once a suit is worn.
    static constexpr uint32_t kMsgHeroRefresh = 0x7DB384EE;
    static constexpr uint32_t kSuitTableName = SuitTable::kBlockName;
    static constexpr uint32_t kGroupId = 52;

    explicit SuitManager(const BaseArgs* args);
    ~SuitManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void HandleSwapSuit(uint32_t hash);

    ResourceHandle GetCurrentSuit() const { return mCurrentSuit; }
    ResourceHandle GetPendingSuit() const { return mPendingSuit; }
    bool GetStoreChoice() const { return mStoreChoice != 0; }

    // The suit-table value of a suit: the record naming it, else the first
    // record; 0 for a missing or empty table.
    static uint32_t FindSuitValue(uint32_t hash);

private:
    void EnterSwapping(uint32_t previous);
    void UpdateSwapping(float dt);
    void ExitSwapping(uint32_t next);
    // Asks for the pending suit's data; gives up the data asked for.
    void RequestPending();
    void ReleaseRequested();
    void StoreSuit(ResourceHandle suit);
    // The geometry named by the hash; the default suit for -1 or a name
    // that is not found; -1 when even the default is missing.
    static ResourceHandle FindSuit(uint32_t hash);

    ResourceHandle mCurrentSuit = kNoResourceHandle;
    ResourceHandle mPendingSuit = kNoResourceHandle;
    uint8_t mStoreChoice = 1;
    // The suit whose discardable data the running swap asked for: given up
    // when another swap interrupts it, so no request is lost or released twice.
    ResourceHandle mRequestedSuit = kNoResourceHandle;
};

BaseObject* GLInstanciateSuitManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
