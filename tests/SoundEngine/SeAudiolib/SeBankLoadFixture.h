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
        ASSERT_EQ(mBanks.Init(), SE_Success);
        SeTraceStandIn::Clear();
    }

    void TearDown() override
    {
        UnloadAll();
        mBanks.Term();
        SeEngineTest::TearDown();
    }

    SERESULT Load(const std::vector<uint8_t>& bank)
    {
        // The image must outlive nothing: the loader copies what it keeps.
        SeBankQueueItem item{};
        item.eLoadFlag = SeBankLoadFlag_InMemory;
        item.bankID = CSeBankMgr::GetBankIDFromInMemorySpace(bank.data(), static_cast<uint32_t>(bank.size()));
        item.pInMemoryBank = bank.data();
        item.ui32InMemoryBankSize = static_cast<uint32_t>(bank.size());
        item.memPoolId = SE_INVALID_POOL_ID;
        CSeUsageSlot* slot = nullptr;
        const SERESULT result = mBanks.LoadBank(item, slot, SeLoadBankDataMode_OneBlock, false);
        if (slot)
            mSlots.push_back(slot);
        return result;
    }

    // Releases every loaded bank's objects and slot.
    void UnloadAll()
    {
        for (CSeUsageSlot* slot : mSlots) {
            mBanks.UnloadMedia(slot);
            SeDelete(g_DefaultPoolId, slot);
        }
        std::vector<CSeUsageSlot*>().swap(mSlots);
    }

    CSeBankMgr mBanks;
    std::vector<CSeUsageSlot*> mSlots;
};
