// The Engine family through its table, on an engine manager of the test
// whose frame times the test sets.
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "BaseUtils/BUTimerBC.h"
#include "Engine/3ds/GEEngineMgrImp.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "host/applet.h"
#include "support/HostTest.h"

namespace GLAPIEngineTest_cpp {

namespace {

// Drives the Engine interface against a real engine manager and object manager that the fixture
// creates for each test and installs in place of the global ones. Requests go in through the
// interface and are checked on the engine or read back. A requested time scale waits until
// FrameEngine::StartFrame begins the next frame, so time tests must start a frame before they read
// it. Language and file-error handlers are object handles, which need a registered object to
// resolve.
constexpr GameObjHandle kNone = 0xFFFFFFFFu;

// An engine manager whose frame the test sets: the measured frame time,
// then the start of frame where the requested time scale applies.
class FrameEngine : public GEEngineMgrImp {
public:
    // All three times are rewritten from the measured one at each call, so a scale from the last
    // frame is not multiplied in twice. ApplyTimeScale has to come last because it works on these
    // fresh values.
    void StartFrame(float measured)
    {
        mfRawFrameTime = measured;
        mfScaledFrameTime = measured;
        mfClampedFrameTime = std::fmin(std::fmax(measured, kMinFrameTime), kMaxFrameTime);
        ApplyTimeScale();
    }
};

class GLAPIEngineTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        host::Applet().Reset();
        // The initialiser of a function-local static runs once per process, so the pool is set up
        // by the first test and not again by later ones. The comma expression just gives the call
        // a value to store.
        static const bool pool = (GLLogicInstance::StaticInit(), true);
        (void)pool;
        mObjects = std::make_unique<GOGameObjMgr>();
        // Handles are resolved through this global, so it has to point at the test's manager
        // before an object is registered or looked up.
        gpGameObjMgrPtr = mObjects.get();
        mEngine = std::make_unique<FrameEngine>();
        GLAPIEngine::SetEngineForTest(mEngine.get());
        GLAPIEngine::shFileIOErrorHandler = kNone;
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
    }

    // Undoes SetUp in reverse: the engine is detached from the family before it is terminated and
    // destroyed, so the family holds no pointer to a dead engine. The static error handler is
    // cleared too, as it would otherwise outlive the test with a handle from this object manager.
    void TearDown() override
    {
        GLAPIEngine::shFileIOErrorHandler = kNone;
        GLAPIEngine::SetEngineForTest(nullptr);
        mEngine->Terminate();
        mEngine.reset();
        mObjects.reset();
        gpGameObjMgrPtr = nullptr;
        host::Applet().Reset();
        HostTest::TearDown();
    }

    // Makes an object that handles can find: it is given its handle, marked fully active and then
    // registered. GetHandle is called for its effect, so its result is dropped.
    GOGameObj* Listed()
    {
        GOGameObj* object = new GOGameObj(0, GAMEOBJ_BASE);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        mObjects->Register(object);
        return object;
    }

    std::unique_ptr<GOGameObjMgr> mObjects;
    std::unique_ptr<FrameEngine> mEngine;
    GLAPIEngine mFamily;
    APIEngine* mpAPI = nullptr;
};

TEST_F(GLAPIEngineTest, TimeScaleRequestAppliesFromTheNextFrameAndBadValuesAreIgnored)
{
    mEngine->StartFrame(0.05f);
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        mpAPI->SetTimeScale(bad);
        // A frame must start after each bad request; without it the scale would still read 1
        // merely because the request was pending.
        mEngine->StartFrame(0.05f);
        EXPECT_EQ(mpAPI->GetTimeScale(), 1.0f) << bad;
    }
    mpAPI->SetTimeScale(0.5f);
    // The request is still waiting here. After the next StartFrame 0.05 seconds become 0.05 * 0.5
    // = 0.025 for the step and scaled times, while the clamped and real times stay at 0.05.
    EXPECT_EQ(mpAPI->GetTimeScale(), 1.0f);
    mEngine->StartFrame(0.05f);
    EXPECT_EQ(mpAPI->GetTimeScale(), 0.5f);
    EXPECT_FLOAT_EQ(mpAPI->GetDeltaTime(DELTA_STEP), 0.025f);
    EXPECT_FLOAT_EQ(mpAPI->GetDeltaTime(DELTA_SCALED), 0.025f);
    EXPECT_FLOAT_EQ(mpAPI->GetDeltaTime(DELTA_CLAMPED), 0.05f);
    EXPECT_FLOAT_EQ(mpAPI->GetDeltaTime(DELTA_REAL), 0.05f);
}

TEST_F(GLAPIEngineTest, DeltaTimeTypesOfASlowFrame)
{
    mpAPI->SetTimeScale(2.0f);
    mEngine->StartFrame(0.2f);
    struct Case {
        unsigned type;
        float seconds;
    };
    // The frame of 0.2 seconds is clamped to 0.1 and the scale is 2, so the types read 0.1 * 2 =
    // 0.2, 0.2 * 2 = 0.4, 0.1 and 0.2. Type 4 is the first past the last, and unknown types answer
    // 0.
    const Case cases[] = {{0, 0.1f * 2.0f}, {1, 0.2f * 2.0f}, {2, 0.1f}, {3, 0.2f}, {4, 0.0f}, {0xFFFFFFFFu, 0.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(mpAPI->GetDeltaTime(static_cast<DeltaTypes_e>(c.type)), c.seconds) << c.type;
}

TEST_F(GLAPIEngineTest, GameNameKeepsAtMost259Characters)
{
    const std::string name(300, 'a');
    mpAPI->SetGameName(name.c_str());
    EXPECT_EQ(std::string(mEngine->GetGameName()), name.substr(0, 259));
    // A short name after the long one shows that no tail of the earlier characters is left behind.
    mpAPI->SetGameName("Short");
    EXPECT_STREQ(mEngine->GetGameName(), "Short");
    // Null is ignored and does not clear the name.
    mpAPI->SetGameName(nullptr);
    EXPECT_STREQ(mEngine->GetGameName(), "Short");
}

TEST_F(GLAPIEngineTest, LanguageListenerThatIsKilledBeforeTheSwitchIsNotTold)
{
    GOGameObj* listener = Listed();
    mpAPI->SetActiveLanguage(LANGUAGE_GERMAN, listener->GetHandle(), nullptr);
    EXPECT_EQ(mEngine->GetRequestedLanguage(), LANGUAGE_GERMAN);
    EXPECT_EQ(mEngine->GetLanguageListener(), listener);
    // The object stays registered and its handle is unchanged; the killed flag alone makes the
    // listener read as null.
    listener->flags |= GOGameObj::kFlagKilled;
    EXPECT_EQ(mEngine->GetLanguageListener(), nullptr);
    // Nothing to tell: the request stands without a listener.
    mpAPI->SetActiveLanguage(LANGUAGE_FRENCH, kNone, nullptr);
    EXPECT_EQ(mEngine->GetRequestedLanguage(), LANGUAGE_FRENCH);
    EXPECT_EQ(mEngine->GetLanguageListener(), nullptr);
}

TEST_F(GLAPIEngineTest, FileErrorHandlerIsKeptWhenTheHandleResolvesNothing)
{
    GOGameObj* handler = Listed();
    mpAPI->SetFileIOErrorHandler(handler->GetHandle(), nullptr);
    EXPECT_EQ(GLAPIEngine::GetFileIOErrorHandler(), handler->GetHandle());
    // A handle that resolves to nothing is no way to clear the handler: the earlier one stays.
    mpAPI->SetFileIOErrorHandler(kNone, nullptr);
    EXPECT_EQ(GLAPIEngine::GetFileIOErrorHandler(), handler->GetHandle());
}

TEST_F(GLAPIEngineTest, HardwareTimeConvertsInDoublePrecision)
{
    // Five hours of ticks: a float tick count would be off by whole seconds.
    const double hours = 5.0;
    // The inverse frequency is seconds per tick, so dividing 18000 seconds by it gives the tick
    // count that the conversion must turn back into 18000 within 0.01.
    const auto ticks = static_cast<uint64_t>(hours * 3600.0 / BUTimerBC::sfInvFrequency);
    EXPECT_NEAR(mpAPI->ConvertHardwareTimeToSeconds(ticks), hours * 3600.0, 0.01);
    const uint64_t first = mpAPI->GetCurrentHardwareTime();
    // Two reads in quick succession may fall on the same tick, so equality is allowed and just
    // going backwards fails.
    EXPECT_GE(mpAPI->GetCurrentHardwareTime(), first);
}

TEST_F(GLAPIEngineTest, FlagsAndPlatformConstants)
{
    mpAPI->SetGameLogicTarget(static_cast<GameLogicTargets_e>(3));
    EXPECT_EQ(mEngine->GetGameLogicTarget(), 3);
    mpAPI->SetIsInBlockingLoadingScreen(true);
    EXPECT_TRUE(mEngine->IsBlockingLoadingScreen());
    mpAPI->Quit();
    // Quit does not end the process at once; it starts a countdown, which is what can be seen
    // here.
    EXPECT_FALSE(mEngine->IsQuitCountdownIdle());
    EXPECT_EQ(mpAPI->GetTVMode(), 1u);
    EXPECT_EQ(mpAPI->GetWorkerThreadCount(), 1u);
    EXPECT_EQ(mpAPI->GetCurrentWorkerThreadIndex(), 0u);
    EXPECT_EQ(mpAPI->GetLocale(), 0u);
    EXPECT_EQ(mpAPI->DemoGetTimeoutValue(), 0u);
    EXPECT_TRUE(mpAPI->IsInSingleThreadedState());
    EXPECT_FALSE(mpAPI->IsDemo());
    EXPECT_FALSE(mpAPI->IsRunningOnEmulation());
}

} // namespace

} // namespace GLAPIEngineTest_cpp
