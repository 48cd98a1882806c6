#include "SoundEngine/source/SoundEngine/SeAudiolib/SoundEngine.h"

#include <gtest/gtest.h>

#include "SoundEngine/source/SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/source/SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/source/SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/source/SoundEngine/SeAudiolib/SeTraceStandIn.h"

namespace {

constexpr uint32_t kDefaultPoolSize = 0x1000000;
constexpr uint32_t kProgramPoolSize = 0x40000;
constexpr uint32_t kProgramQueueSize = 0x100000;

class SoundEngineInitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SeMemoryMgrStandIn::Reset();
        SeTraceStandIn::Clear();
        SEStreamMgrStandIn::Create();
        CSeLEngine::SetInitResult(SE_Success);
        SE::SoundEngine::GetDefaultInitSettings(mSettings);
        mSettings.uDefaultPoolSize = kProgramPoolSize;
        mSettings.uCommandQueueSize = kProgramQueueSize;
    }

    void TearDown() override
    {
        SE::SoundEngine::Term();
        SEStreamMgrStandIn::Destroy();
        CSeLEngine::SetInitResult(SE_Success);
        ExpectNothingLeft();
    }

    static void ExpectNothingLeft()
    {
        EXPECT_EQ(SeMemoryMgrStandIn::LiveBlocks(), 0);
        EXPECT_EQ(SeMemoryMgrStandIn::LivePools(), 0);
        EXPECT_EQ(g_DefaultPoolId, SE_INVALID_POOL_ID);
        EXPECT_EQ(g_pIndex, nullptr);
        EXPECT_EQ(g_pAudioMgr, nullptr);
        EXPECT_EQ(g_pRegistryMgr, nullptr);
        EXPECT_FALSE(SE::SoundEngine::IsInitialized());
    }

    SeInitSettings mSettings{};
};

TEST_F(SoundEngineInitTest, WithoutStreamManagerNothingIsCreated)
{
    SEStreamMgrStandIn::Destroy();
    EXPECT_EQ(SE::SoundEngine::Init(&mSettings, nullptr), SE_StreamMgrNotInitialized);
    EXPECT_EQ(SeMemoryMgrStandIn::Requests(), 0u);
    ExpectNothingLeft();
}

TEST_F(SoundEngineInitTest, InitCreatesEveryManagerAndWritesTheSettingsBack)
{
    mSettings.uMaxNumPaths = 7;
    mSettings.uMaxNumTransitions = 9;
    SeInitSettings given = mSettings;
    ASSERT_EQ(SE::SoundEngine::Init(&given, nullptr), SE_Success);
    EXPECT_TRUE(SE::SoundEngine::IsInitialized());
    EXPECT_EQ(SeMemoryMgrStandIn::LastPoolSize(), kProgramPoolSize);
    EXPECT_EQ(SeFXMemAlloc::m_instanceUpper, g_DefaultPoolId);
    EXPECT_FLOAT_EQ(SE::g_fFreqRatio, 268111.0f);
    EXPECT_EQ(g_pPathManager->MaxPaths(), 7u);
    EXPECT_EQ(g_pTransitionManager->MaxTransitions(), 9u);
    for (const void* manager : {static_cast<const void*>(g_pIndex), static_cast<const void*>(g_pRTPCMgr),
                                static_cast<const void*>(g_pEnvironmentMgr), static_cast<const void*>(g_pBankManager),
                                static_cast<const void*>(g_pPlayingMgr),
                                static_cast<const void*>(g_pPositionRepository),
                                static_cast<const void*>(g_pRegistryMgr), static_cast<const void*>(g_pStateMgr),
                                static_cast<const void*>(g_pAudioMgr)})
        EXPECT_NE(manager, nullptr);
    EXPECT_TRUE(g_Interpol.IsInitialized());
    EXPECT_TRUE(CSeLEngine::IsInitialized());
    EXPECT_EQ(given.uCommandQueueSize, kProgramQueueSize);
}

TEST_F(SoundEngineInitTest, SecondInitFailsAndKeepsTheManagers)
{
    ASSERT_EQ(SE::SoundEngine::Init(&mSettings, nullptr), SE_Success);
    CSeAudioMgr* audio = g_pAudioMgr;
    CSeRegistryMgr* registry = g_pRegistryMgr;
    const SeMemPoolId pool = g_DefaultPoolId;
    const int32_t blocks = SeMemoryMgrStandIn::LiveBlocks();

    SeInitSettings second = mSettings;
    second.uMaxNumPaths = 3;
    SePlatformInitSettings platform{};
    SE::SoundEngine::GetDefaultPlatformInitSettings(platform);
    platform.uLEngineDefaultPoolSize = 1234;
    EXPECT_EQ(SE::SoundEngine::Init(&second, &platform), SE_Fail);
    EXPECT_EQ(g_pAudioMgr, audio);
    EXPECT_EQ(g_pRegistryMgr, registry);
    EXPECT_EQ(g_DefaultPoolId, pool);
    EXPECT_EQ(SeMemoryMgrStandIn::LiveBlocks(), blocks);
    EXPECT_EQ(g_pPathManager->MaxPaths(), mSettings.uMaxNumPaths);
    // Only the settings copy and the lower engine's settings change.
    EXPECT_EQ(SE::SoundEngine::g_settings.uMaxNumPaths, 3u);
    EXPECT_EQ(CSeLEngine::GlobalSettings().uLEngineDefaultPoolSize, 1234u);
    EXPECT_TRUE(SE::SoundEngine::IsInitialized());
}

TEST_F(SoundEngineInitTest, DefaultPoolSizeOf64OrLessMeans16MiB)
{
    struct Case {
        uint32_t configured;
        uint32_t requested;
    };
    for (const Case& c : {Case{0, kDefaultPoolSize}, Case{64, kDefaultPoolSize}, Case{65, 65}}) {
        mSettings.uDefaultPoolSize = c.configured;
        ASSERT_EQ(SE::SoundEngine::Init(&mSettings, nullptr), SE_Success);
        EXPECT_EQ(SeMemoryMgrStandIn::LastPoolSize(), c.requested) << c.configured;
        SE::SoundEngine::Term();
    }
}

TEST_F(SoundEngineInitTest, NullSettingsUseTheDefaults)
{
    ASSERT_EQ(SE::SoundEngine::Init(nullptr, nullptr), SE_Success);
    EXPECT_EQ(SE::SoundEngine::g_settings.uCommandQueueSize, 0x40000u);
    EXPECT_EQ(SE::SoundEngine::g_settings.uContinuousPlaybackLookAhead, 1u);
    EXPECT_EQ(SE::SoundEngine::g_settings.uPrepareEventMemoryPoolID, SE_INVALID_POOL_ID);
    EXPECT_EQ(SeMemoryMgrStandIn::LastPoolSize(), kDefaultPoolSize);
}

// Every allocation of a start-up fails in turn: the failure is reported and
// nothing stays allocated.
TEST_F(SoundEngineInitTest, AnAllocationFailureAtAnyStepLeavesNothing)
{
    ASSERT_EQ(SE::SoundEngine::Init(&mSettings, nullptr), SE_Success);
    const uint32_t requests = SeMemoryMgrStandIn::Requests();
    SE::SoundEngine::Term();
    ASSERT_GT(requests, 12u);
    for (uint32_t failing = 0; failing < requests; ++failing) {
        SeMemoryMgrStandIn::Reset();
        SeMemoryMgrStandIn::FailRequest(failing);
        EXPECT_EQ(SE::SoundEngine::Init(&mSettings, nullptr), SE_InsufficientMemory) << failing;
        ExpectNothingLeft();
    }
}

TEST_F(SoundEngineInitTest, LowerEngineFailureIsReportedAndUndone)
{
    CSeLEngine::SetInitResult(SE_Fail);
    EXPECT_EQ(SE::SoundEngine::Init(&mSettings, nullptr), SE_Fail);
    EXPECT_FALSE(CSeLEngine::IsInitialized());
    ExpectNothingLeft();
}

int gExtensionCalls[2][2];

void FirstExtension(bool terminating) { ++gExtensionCalls[0][terminating]; }
void SecondExtension(bool terminating)
{
    // Newest first: the first one has not been called yet this time.
    EXPECT_EQ(gExtensionCalls[0][terminating], gExtensionCalls[1][terminating]);
    ++gExtensionCalls[1][terminating];
}

TEST_F(SoundEngineInitTest, BehavioralExtensionsRunNewestFirstEachFrameAndAtTerm)
{
    ASSERT_EQ(SE::SoundEngine::Init(&mSettings, nullptr), SE_Success);
    ASSERT_EQ(SE::SoundEngine::AddBehavioralExtension(FirstExtension), SE_Success);
    ASSERT_EQ(SE::SoundEngine::AddBehavioralExtension(SecondExtension), SE_Success);
    EXPECT_EQ(g_uNumBehavioralExtensions, 2u);
    g_pAudioMgr->Perform();
    g_pAudioMgr->Perform();
    EXPECT_EQ(gExtensionCalls[0][0], 2);
    EXPECT_EQ(gExtensionCalls[1][0], 2);
    SE::SoundEngine::Term();
    EXPECT_EQ(gExtensionCalls[0][1], 1);
    EXPECT_EQ(gExtensionCalls[1][1], 1);
    EXPECT_EQ(g_aBehavioralExtensions, nullptr);

    ASSERT_EQ(SE::SoundEngine::Init(&mSettings, nullptr), SE_Success);
    SeMemoryMgrStandIn::FailRequest(SeMemoryMgrStandIn::Requests());
    EXPECT_EQ(SE::SoundEngine::AddBehavioralExtension(FirstExtension), SE_InsufficientMemory);
    EXPECT_EQ(g_uNumBehavioralExtensions, 0u);
}

} // namespace
