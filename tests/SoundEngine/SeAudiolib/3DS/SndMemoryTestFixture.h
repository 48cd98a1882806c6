// The engine's memory manager as the start-up hook builds it, made the
// engine's manager, with the sound engine's memory manager initialised.
#pragma once

#include "Engine/Memory/MemoryTestFixture.h"
#include "SoundEngine/SeAudiolib/Common/SeMemoryMgr.h"

class SndMemoryTest : public MemoryTest {
protected:
    static constexpr uint32_t kMaxPools = 64;

    void SetUp() override
    {
        MemoryTest::SetUp();
        if (HasFatalFailure())
            return;
        SetEngineMemoryMgr(mpMgr);
        SeMemSettings settings;
        settings.uMaxNumPools = kMaxPools;
        ASSERT_EQ(SE::MemoryMgr::Init(&settings), SE_Success);
    }

    void TearDown() override
    {
        SE::MemoryMgr::Term();
        g_DefaultPoolId = SE_INVALID_POOL_ID;
        SetEngineMemoryMgr(nullptr);
        MemoryTest::TearDown();
    }
};
