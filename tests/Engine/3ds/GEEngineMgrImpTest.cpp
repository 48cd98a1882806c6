/*
 * Checks the engine manager's language mapping, console host name and quit countdown without the
 * managers that surround it in a running engine. Each test but the mapping one builds a manager on
 * the stack and terminates it before it goes out of scope. The applet is reset on both sides of a
 * test because a close order raised in one would otherwise reach the next.
 */
#include <string>

#include <gtest/gtest.h>

#include "Engine/3ds/GEEngineMgrImp.h"
#include "host/applet.h"
#include "host_runtime.h"
#include "support/HostTest.h"

namespace GEEngineMgrImpTest_cpp {

namespace {

class GEEngineMgrImpTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        host::Applet().Reset();
    }

    void TearDown() override
    {
        host::Applet().Reset();
        HostTest::TearDown();
    }
};

TEST_F(GEEngineMgrImpTest, SystemLanguageMapsToTheEngineLanguage)
{
    // Codes 0 to 8 have a language of their own. 9, 11 and -1 stand for values outside that range,
    // which fall back to English.
    const std::pair<int, Languages_e> cases[] = {
        {0, LANGUAGE_JAPANESE},
        {1, LANGUAGE_ENGLISH},
        {2, LANGUAGE_FRENCH},
        {3, LANGUAGE_GERMAN},
        {4, LANGUAGE_ITALIAN},
        {5, LANGUAGE_SPANISH},
        {6, LANGUAGE_CHINESE_SIMPLIFIED},
        {7, LANGUAGE_KOREAN},
        {8, LANGUAGE_DUTCH},
        {9, LANGUAGE_ENGLISH},
        {11, LANGUAGE_ENGLISH},
        {-1, LANGUAGE_ENGLISH},
    };
    for (const auto& [system, engine] : cases)
        EXPECT_EQ(GEEngineMgrImp::MapSystemLanguage(system), engine) << system;
}

TEST_F(GEEngineMgrImpTest, ConstructionTakesTheSystemLanguage)
{
    // Must be set before the manager is built, since the constructor reads it.
    host::Config().language = 3;
    GEEngineMgrImp engine;
    EXPECT_EQ(engine.GetSystemLanguage(), LANGUAGE_GERMAN);
    EXPECT_EQ(engine.GetActiveLanguage(), LANGUAGE_GERMAN);
    EXPECT_EQ(engine.GetRequestedLanguage(), LANGUAGE_GERMAN);
    EXPECT_EQ(engine.GetPlatformFlags(), 5);
    EXPECT_TRUE(engine.IsQuitCountdownIdle());
    engine.Terminate();
}

// The console's host name is the machine's, cut to the field and always
// terminated.
TEST_F(GEEngineMgrImpTest, TheHostNameIsTheMachines)
{
    GEEngineMgrImp engine;
    const std::string machine = host::HostName();
    // One character of the field is kept for the terminator, hence the size less one.
    EXPECT_EQ(engine.GetConsoleHostName(), machine.substr(0, GEEngineMgrBC::kHostNameSize - 1));
    const std::string longName(200, 'h');
    engine.SetConsoleHostName(longName.c_str());
    EXPECT_EQ(std::string(engine.GetConsoleHostName()), longName.substr(0, GEEngineMgrBC::kHostNameSize - 1));
    engine.SetConsoleHostName(nullptr);
    EXPECT_STREQ(engine.GetConsoleHostName(), "");
    engine.Terminate();
}

TEST_F(GEEngineMgrImpTest, QuitSetsTheFlagOnTheThirdUpdate)
{
    GEEngineMgrImp engine;
    EXPECT_FALSE(engine.Update());
    EXPECT_TRUE(engine.IsQuitCountdownIdle());
    engine.Quit();
    for (int frame = 1; frame <= 2; ++frame) {
        EXPECT_FALSE(engine.Update());
        EXPECT_FALSE(engine.IsQuit()) << frame;
    }
    // A second request during the countdown does not start it again: 1 remains after two frames,
    // not 3.
    engine.Quit();
    EXPECT_EQ(engine.GetQuitCountdown(), 1);
    EXPECT_FALSE(engine.Update());
    EXPECT_TRUE(engine.IsQuit());
    EXPECT_EQ(engine.GetQuitCountdown(), 0);
    // Nor does a request after the end: the countdown stays at 0.
    engine.Quit();
    EXPECT_EQ(engine.GetQuitCountdown(), 0);
    engine.Terminate();
}

TEST_F(GEEngineMgrImpTest, CloseOrderStartsTheCountdownOnce)
{
    GEEngineMgrImp engine;
    host::RaiseCloseOrder();
    // The Update that sees the order only sets the countdown to 3, so the flag comes three Updates
    // later, on the fourth.
    engine.Update();
    EXPECT_EQ(engine.GetQuitCountdown(), 3);
    engine.Update();
    engine.Update();
    EXPECT_FALSE(engine.IsQuit());
    engine.Update();
    EXPECT_TRUE(engine.IsQuit());
    engine.Terminate();
}

} // namespace

} // namespace GEEngineMgrImpTest_cpp
