// Fixture for tests that load banks from memory into the engine's index
// through the bank manager, as the bank thread does, and release them at
// the end.
#pragma once

#include <cstdint>
#include <vector>

#include "SeBankBuilder.h"
#include "SeEngineFixture.h"
#include "SoundEngine/SeAudiolib/CSeBankMgr.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

class SeBankLoadTest : public SeEngineTest {
protected:
    static constexpr uint8_t kHircSound = 2;
    static constexpr uint8_t kHircAction = 3;
    static constexpr uint8_t kHircEvent = 4;
    static constexpr uint8_t kHircDialogueEvent = 15;

    void SetUp() override
    {
        SeEngineTest::SetUp();
        if (HasFatalFailure())
            return;
        SeCallTrace::Clear();
    }

    void TearDown() override
    {
        UnloadAll();
        SeEngineTest::TearDown();
    }

    SERESULT Load(const std::vector<uint8_t>& bank)
    {
        // The image must outlive nothing: the loader copies what it keeps.
        SeBankQueueItem item{};
        item.bankLoadFlag = SeBankLoadFlag_InMemory;
        item.load.BankID = CSeBankMgr::GetBankIDFromInMemorySpace(bank.data(), static_cast<uint32_t>(bank.size()));
        item.load.pInMemoryBank = bank.data();
        item.load.ui32InMemoryBankSize = static_cast<uint32_t>(bank.size());
        item.load.memPoolId = SE_INVALID_POOL_ID;
        CSeUsageSlot* slot = nullptr;
        const SERESULT result = Banks().LoadBank(item, slot, SeLoadBankDataMode_OneBlock, false);
        if (slot)
            mSlots.push_back(slot);
        return result;
    }

    // Releases every loaded bank's objects and slot.
    void UnloadAll()
    {
        for (CSeUsageSlot* slot : mSlots) {
            Banks().UnloadMedia(slot);
            SeDelete(g_DefaultPoolId, slot);
        }
        std::vector<CSeUsageSlot*>().swap(mSlots);
    }

    // The engine's bank manager, used directly on the test's thread while
    // its bank thread has nothing to do.
    static CSeBankMgr& Banks() { return *g_pBankManager; }
    std::vector<CSeUsageSlot*> mSlots;
};
