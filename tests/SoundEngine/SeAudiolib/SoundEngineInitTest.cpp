/*
 * Starts and stops the sound engine under good and bad conditions and checks that a failed start,
 * like a normal end, leaves no manager, pool or memory behind. The stream manager is created
 * outside the engine and must exist before Init. The fixture therefore makes it first, takes the
 * memory baseline, and compares against that baseline after the engine has ended. Tests cover
 * missing prerequisites, a second Init, default settings, running out of memory at successive
 * points, a failing lower engine, and the extension callbacks.
 */
#include "SoundEngine/SeAudiolib/SoundEngine.h"

#include <gtest/gtest.h>

#include "SeEngineFixture.h"
#include "SeMemoryFixture.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeEffectsMgr.h"
#include "SoundEngine/SeAudiolib/CSePathManager.h"
#include "SoundEngine/SeAudiolib/CSeTransitionManager.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SeCallTrace.h"

namespace SoundEngineInitTest_cpp {

namespace {

constexpr uint32_t kProgramPoolSize = 0x40000;
// Four times the default queue size of 0x40000 that the null-settings test expects, so a start
// that ignored the given settings would be noticed.
constexpr uint32_t kProgramQueueSize = 0x100000;

class SoundEngineInitTest : public SeMemoryTest {
protected:
    void SetUp() override
    {
        SeMemoryTest::SetUp();
        if (HasFatalFailure())
            return;
        // The stream manager is there before the engine starts and after it ends.
        SeStreamMgrCreate();
        // Taken after the stream manager exists, so its memory is part of the baseline. TearDown
        // must therefore compare before it destroys that manager.
        mUsedBefore = Used();
        SeCallTrace::Clear();
        CSeLEngine::SetInitResult(SE_Success);
        SE::SoundEngine::GetDefaultInitSettings(mSettings);
        mSettings.uDefaultPoolSize = kProgramPoolSize;
        mSettings.uCommandQueueSize = kProgramQueueSize;
    }

    // Runs the leak check after each test, whether its engine is still running, has already ended
    // or never started, so SeTermEngine must cope with all three. The fill is released before the
    // comparison because its blocks count as used memory.
    void TearDown() override
    {
        SeTermEngine();
        CSeLEngine::SetInitResult(SE_Success);
        ReleaseFill();
        SeCallTrace::Clear();
        ExpectNothingLeft(mUsedBefore);
        SeStreamMgrDestroy();
        SeMemoryTest::TearDown();
    }

    // The expected usage is a parameter because tests compare against different baselines, such as
    // a filled device or one without the stream manager.
    void ExpectNothingLeft(uint32_t used) const
    {
        EXPECT_EQ(Used(), used);
        EXPECT_EQ(g_DefaultPoolId, SE_INVALID_POOL_ID);
        EXPECT_EQ(g_pIndex, nullptr);
        EXPECT_EQ(g_pAudioMgr, nullptr);
        EXPECT_EQ(g_pRegistryMgr, nullptr);
        EXPECT_FALSE(SE::SoundEngine::IsInitialized());
    }

    SeInitSettings mSettings{};
    uint32_t mUsedBefore = 0;
};

TEST_F(SoundEngineInitTest, WithoutStreamManagerNothingIsCreated)
{
    SeStreamMgrDestroy();
    // The fixture's baseline includes the stream manager just destroyed, so this test needs its
    // own.
    const uint32_t used = Used();
    EXPECT_EQ(SE::SoundEngine::Init(&mSettings, nullptr), SE_StreamMgrNotInitialized);
    ExpectNothingLeft(used);
    // TearDown compares with the baseline that includes the stream manager and then destroys it,
    // so it has to be back by then.
    SeStreamMgrCreate();
}

TEST_F(SoundEngineInitTest, InitCreatesEveryManagerAndWritesTheSettingsBack)
{
    mSettings.uMaxNumPaths = 7;
    mSettings.uMaxNumTransitions = 9;
    // Init gets a copy because it writes through the pointer; mSettings keeps what was asked for.
    SeInitSettings given = mSettings;
    ASSERT_EQ(SE::SoundEngine::Init(&given, nullptr), SE_Success);
    EXPECT_TRUE(SE::SoundEngine::IsInitialized());
    EXPECT_EQ(SeFXMemAlloc::m_instanceUpper.m_poolId, g_DefaultPoolId);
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

// A second Init is refused but is not free of effects: the running managers, pool and memory stay,
// while the stored settings are overwritten. Afterwards g_settings says 3 paths although the path
// manager still has its first maximum, so g_settings does not describe the running engine.
TEST_F(SoundEngineInitTest, SecondInitFailsAndKeepsTheManagers)
{
    ASSERT_EQ(SE::SoundEngine::Init(&mSettings, nullptr), SE_Success);
    CSeAudioMgr* audio = g_pAudioMgr;
    CSeRegistryMgr* registry = g_pRegistryMgr;
    const SeMemPoolId pool = g_DefaultPoolId;
    const uint32_t blocks = Used();

    SeInitSettings second = mSettings;
    second.uMaxNumPaths = 3;
    SePlatformInitSettings platform{};
    SE::SoundEngine::GetDefaultPlatformInitSettings(platform);
    platform.uLEngineDefaultPoolSize = 1234;
    EXPECT_EQ(SE::SoundEngine::Init(&second, &platform), SE_Fail);
    EXPECT_EQ(g_pAudioMgr, audio);
    EXPECT_EQ(g_pRegistryMgr, registry);
    EXPECT_EQ(g_DefaultPoolId, pool);
    EXPECT_EQ(Used(), blocks);
    EXPECT_EQ(g_pPathManager->MaxPaths(), mSettings.uMaxNumPaths);
    // Only the settings copy and the lower engine's settings change.
    EXPECT_EQ(SE::SoundEngine::g_settings.uMaxNumPaths, 3u);
    EXPECT_EQ(CSeLEngine::GlobalSettings().uLEngineDefaultPoolSize, 1234u);
    EXPECT_TRUE(SE::SoundEngine::IsInitialized());
}

TEST_F(SoundEngineInitTest, NullSettingsUseTheDefaults)
{
    ASSERT_EQ(SE::SoundEngine::Init(nullptr, nullptr), SE_Success);
    EXPECT_EQ(SE::SoundEngine::g_settings.uCommandQueueSize, 0x40000u);
    EXPECT_EQ(SE::SoundEngine::g_settings.uContinuousPlaybackLookAhead, 1u);
    EXPECT_EQ(SE::SoundEngine::g_settings.uPrepareEventMemoryPoolID, SE_INVALID_POOL_ID);
}

// The device memory runs out at ever later points of the start-up (the
// memory filled up, then given back a block at a time, smallest first): the
// failure is reported and nothing stays allocated.
TEST_F(SoundEngineInitTest, AnAllocationFailureAtAnyStepLeavesNothing)
{
    // Each pass tries a full start. On failure one block is given back and the next pass gets a
    // little further, until a start succeeds.
    FillDevice();
    uint32_t failures = 0;
    for (;;) {
        // Measured again on each pass, because the block freed at the end of the previous one
        // lowers the usage.
        const uint32_t filled = Used();
        const SERESULT result = SE::SoundEngine::Init(&mSettings, nullptr);
        if (result == SE_Success) {
            SeTermEngine();
            EXPECT_EQ(Used(), filled);
            break;
        }
        ++failures;
        // The curve tables report their lack of memory as a plain failure.
        EXPECT_TRUE(result == SE_InsufficientMemory || result == SE_Fail) << int{result};
        ExpectNothingLeft(filled);
        // Also bounds the loop: if no block is left to free and Init still fails, the test stops
        // here instead of repeating for ever.
        ASSERT_TRUE(FreeLastFill());
    }
    // Guards the test itself: with only a few failures the loop would have covered hardly any of
    // the steps.
    EXPECT_GT(failures, 5u);
}

TEST_F(SoundEngineInitTest, LowerEngineFailureIsReportedAndUndone)
{
    // The forced result is global state; TearDown sets it back to success for the tests that
    // follow.
    CSeLEngine::SetInitResult(SE_Fail);
    EXPECT_EQ(SE::SoundEngine::Init(&mSettings, nullptr), SE_Fail);
    EXPECT_FALSE(CSeLEngine::IsInitialized());
    ExpectNothingLeft(mUsedBefore);
}

// The first index is the extension, the second the terminating flag: 0 counts calls from frames, 1
// calls at the engine's end.
int gExtensionCalls[2][2];

void FirstExtension(bool terminating) { ++gExtensionCalls[0][terminating]; }
void SecondExtension(bool terminating)
{
    // Newest first: the first one has not been called yet this time.
    EXPECT_EQ(gExtensionCalls[0][terminating], gExtensionCalls[1][terminating]);
    // In the first frame both counts are 0 when this runs, then this one becomes 1 and the first
    // extension follows. In the opposite order the check above would see 1 against 0.
    ++gExtensionCalls[1][terminating];
}

TEST_F(SoundEngineInitTest, BehavioralExtensionsRunNewestFirstEachFrameAndAtTerm)
{
    // The counts start from zero however often the test runs.
    gExtensionCalls[0][0] = gExtensionCalls[0][1] = gExtensionCalls[1][0] = gExtensionCalls[1][1] = 0;
    ASSERT_EQ(SE::SoundEngine::Init(&mSettings, nullptr), SE_Success);
    ASSERT_EQ(SE::SoundEngine::AddBehavioralExtension(FirstExtension), SE_Success);
    ASSERT_EQ(SE::SoundEngine::AddBehavioralExtension(SecondExtension), SE_Success);
    EXPECT_EQ(g_uNumBehavioralExtensions, 2u);
    g_pAudioMgr->Perform();
    g_pAudioMgr->Perform();
    EXPECT_EQ(gExtensionCalls[0][0], 2);
    EXPECT_EQ(gExtensionCalls[1][0], 2);
    SeTermEngine();
    EXPECT_EQ(gExtensionCalls[0][1], 1);
    EXPECT_EQ(gExtensionCalls[1][1], 1);
    EXPECT_EQ(g_aBehavioralExtensions, nullptr);

    // A new start begins with no extension array, so adding the first one has to allocate. With
    // the device full that fails, and the count must stay at 0.
    ASSERT_EQ(SE::SoundEngine::Init(&mSettings, nullptr), SE_Success);
    FillDevice();
    EXPECT_EQ(SE::SoundEngine::AddBehavioralExtension(FirstExtension), SE_InsufficientMemory);
    EXPECT_EQ(g_uNumBehavioralExtensions, 0u);
    ReleaseFill();
}

} // namespace

} // namespace SoundEngineInitTest_cpp
