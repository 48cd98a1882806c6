/*
 * Checks how the player manager keeps a stress level between 0 and 100 and derives the difficulty
 * factor and the emotion score. Stress rises and falls through LogEvent and through frames, which
 * add stress at low health or let it decay after a calm time. The values under test are static
 * members, so cases set them directly and read them back after a Frame or a Flush. Tuning must be
 * stored before the manager is built, because building it already samples the difficulty curve.
 */
#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerManager.h"

#include <gtest/gtest.h>

#include "../HealthSystem/HealthSystemFixture.h"

namespace PlayerManagerTest_cpp {

namespace {

using PM = PlayerManager;

class PlayerManagerTest : public HealthSystemFixture {
protected:
    // Health 100 with weak threshold 0.5; the player manager with the
    // tuning curves: difficulty, stress decay, stress by health.
    void Build(const std::vector<Keys>& curves)
    {
        StoreTuning(curves);
        mpHealth = HealthMgr();
        mpStress = Manager("PlayerManager", {});
        mAnswers.blocksRegen = true;
    }

    void SetHealth(uint32_t health) { HealthManager::smuiCurrentHealth = health; }

    // An event with data takes effect within the call, so the record may live on the stack and no
    // Flush is needed. An event without data is posted and waits for one.
    void Log(PM::EventType_e type, uint32_t damage)
    {
        HealthManager::InflictDamage_MsgData record{damage, 0};
        PM::LogEvent(type, &record);
    }

    GOGameObj* mpHealth = nullptr;
    GOGameObj* mpStress = nullptr;
};

// Flat curves switch a contribution off, or hold it at 1, wherever the curve is sampled, so a test
// sees just the effect it is about.
const PlayerManagerTest::Keys kFlat0 = {{0.0f, 0.0f}, {1.0f, 0.0f}};
const PlayerManagerTest::Keys kFlat1 = {{0.0f, 1.0f}, {10.0f, 1.0f}};

TEST_F(PlayerManagerTest, InitRecordsTheHandleAndResetsFromTheDifficultyCurve)
{
    struct Case {
        const char* name;
        PlayerManagerTest::Keys difficulty;
        float factor;
    };
    const Case cases[] = {
        {"mid-range sample", {{0.0f, 0.2f}, {10.0f, 0.6f}}, 0.4f},
        {"one key", {{3.0f, 0.9f}}, 0.9f},
        {"no keys", {}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A value that no case expects, so even the 0 of the case without keys shows that building
        // the manager wrote the factor.
        DDT::smfDDTValue = 0.123f;
        StoreTuning({c.difficulty});
        GOGameObj* manager = Manager("PlayerManager", {});
        EXPECT_EQ(PM::smhMyHandle, manager->GetHandle());
        EXPECT_FLOAT_EQ(DDT::smfDDTValue, c.factor);
        EXPECT_FLOAT_EQ(PM::smfStressLevel, 0.0f);
        EXPECT_FLOAT_EQ(EmotionMatrixData::sfEmotionScore, 0.5f);
        ASSERT_FALSE(mGameStates.empty());
        EXPECT_EQ(mGameStates.back(), std::make_pair(PM::kSoundStateGroup, PM::kSoundState));
        // Ending the manager must clear the recorded handle, which the next case then sees set
        // anew.
        Instance(manager)->Terminate();
        mManagers.pop_back();
        EXPECT_EQ(PM::smhMyHandle, kNoGameObjHandle);
    }
}

TEST_F(PlayerManagerTest, EventsChangeStressWithinItsRange)
{
    struct Case {
        const char* name;
        float start;
        PM::EventType_e type;
        uint32_t damage; // 0: logged without data
        uint32_t health;
        float stress;
    };
    // The start values put the clamps to the test: 90 + 25 would be 115 and stops at 100. The
    // table case with data shows that the damage of 1 does not change the amount of 10.
    const Case cases[] = {
        {"quarter hit", 0.0f, PM::EVENTTYPE_DAMAGE, 25, 75, 6.25f},
        {"health check at 0.3", 0.0f, PM::EVENTTYPE_HEALTHCHECK, 0, 30, 7.5f},
        {"health check at 0.8", 0.0f, PM::EVENTTYPE_HEALTHCHECK, 0, 80, 0.0f},
        {"table +25", 0.0f, PM::EVENTTYPE_DEATH, 0, 100, 25.0f},
        {"table +10 sent with data", 50.0f, PM::EVENTTYPE_3, 1, 100, 60.0f},
        {"table -2", 10.0f, PM::EVENTTYPE_5, 0, 100, 8.0f},
        {"never below 0", 3.0f, PM::EVENTTYPE_ALERTENDED, 0, 100, 0.0f},
        {"never above 100", 90.0f, PM::EVENTTYPE_DEATH, 0, 100, 100.0f},
        {"unknown type", 10.0f, static_cast<PM::EventType_e>(9), 0, 100, 10.0f},
    };
    Build({kFlat0, kFlat0, kFlat0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PM::smfStressLevel = c.start;
        SetHealth(c.health);
        if (c.damage != 0) {
            Log(c.type, c.damage);
        } else {
            PM::LogEvent(c.type, nullptr);
            // Exactly one post must be waiting; the Flush then delivers it and leaves the queue
            // free for the next case's count.
            ASSERT_EQ(PostsOf(PM::kMsgLogEventType).size(), 1u);
            Flush();
        }
        EXPECT_FLOAT_EQ(PM::smfStressLevel, c.stress);
    }
}

TEST_F(PlayerManagerTest, DecayStartsAfterFiveCalmSecondsAndAnyRiseRestartsThem)
{
    Build({kFlat0, kFlat1, kFlat0});
    Log(PM::EVENTTYPE_DAMAGE, 100); // +10
    for (int i = 0; i < 5; ++i)
        Frame(mpStress, 1.0f);
    EXPECT_FLOAT_EQ(PM::smfStressLevel, 10.0f);
    // The sixth calm second is the first to decay, by 3.5 with the curve at 1, so 10 becomes 6.5.
    Frame(mpStress, 1.0f);
    EXPECT_FLOAT_EQ(PM::smfStressLevel, 6.5f);
    PM::LogEvent(PM::EVENTTYPE_3, nullptr); // +10
    Flush();
    for (int i = 0; i < 5; ++i)
        Frame(mpStress, 1.0f);
    EXPECT_FLOAT_EQ(PM::smfStressLevel, 16.5f);
    Frame(mpStress, 1.0f);
    Frame(mpStress, 1.0f);
    EXPECT_FLOAT_EQ(PM::smfStressLevel, 9.5f);
    // A fall does not restart the calm time.
    PM::LogEvent(PM::EVENTTYPE_5, nullptr);
    Flush();
    // The event took 9.5 to 7.5 and decay goes straight on to 4.0. Had the fall restarted the calm
    // time, 7.5 would remain.
    Frame(mpStress, 1.0f);
    EXPECT_FLOAT_EQ(PM::smfStressLevel, 4.0f);
    Frame(mpStress, 1.0f);
    EXPECT_FLOAT_EQ(PM::smfStressLevel, 0.5f);
    Frame(mpStress, 1.0f);
    EXPECT_FLOAT_EQ(PM::smfStressLevel, 0.0f);
}

TEST_F(PlayerManagerTest, LowHealthAddsStressAndHoldsOffTheDecay)
{
    // 2 per unit at no health, nothing from a third of the health up.
    Build({kFlat0, kFlat1, {{0.0f, 2.0f}, {0.3f, 0.0f}, {1.0f, 0.0f}}});
    // Health 15 of 100 is 0.15, halfway between the keys at 0 and 0.3, so the curve gives 1.0 and
    // ten seconds add 50.
    SetHealth(15); // curve 1.0 -> +5/s
    for (int i = 0; i < 10; ++i)
        Frame(mpStress, 1.0f);
    EXPECT_FLOAT_EQ(PM::smfStressLevel, 50.0f);
    // The last rising frame already counted one calm second.
    SetHealth(100);
    for (int i = 0; i < 4; ++i)
        Frame(mpStress, 1.0f);
    EXPECT_FLOAT_EQ(PM::smfStressLevel, 50.0f);
    Frame(mpStress, 1.0f);
    EXPECT_FLOAT_EQ(PM::smfStressLevel, 46.5f);
}

TEST_F(PlayerManagerTest, DifficultySetsTheFactorAtEveryUpdate)
{
    Build({kFlat0, kFlat0, kFlat0});
    struct Case {
        uint32_t difficulty;
        float factor;
    };
    // Difficulties 0 to 2 force a fixed factor. For 3 the factor keeps the 0.77 written before the
    // frame.
    const Case cases[] = {{0, 0.0f}, {1, 0.5f}, {2, 1.0f}, {3, 0.77f}};
    for (const Case& c : cases) {
        GameManager::smuiGameplayDifficulty = c.difficulty;
        DDT::smfDDTValue = 0.77f;
        Frame(mpStress, 0.1f);
        EXPECT_FLOAT_EQ(DDT::smfDDTValue, c.factor) << c.difficulty;
    }
}

TEST_F(PlayerManagerTest, EmotionScoreFollowsPowerStateHealthAndStress)
{
    struct Case {
        const char* name;
        uint8_t power;
        uint32_t health;
        float stress;
        uint8_t engaged;
        float score; // after 10 s
    };
    const Case cases[] = {
        {"power 0 forces 0", 0, 100, 0.0f, 0, 0.0f},
        {"power 0 forces 0 even stressed", 0, 100, 90.0f, 1, 0.0f},
        {"power 1", 1, 100, 50.0f, 0, 0.3f},
        {"power 2", 2, 100, 50.0f, 0, 0.7f},
        {"power 3, weak health", 3, 40, 50.0f, 0, 0.0f},
        {"power 4, settled", 4, 100, 50.0f, 0, 0.5f},
        {"calm and engaged: target drifts up", 3, 100, 10.0f, 1, 0.53f},
        {"stressed and engaged: target drifts down", 3, 100, 90.0f, 1, 0.47f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager sets the score back to 0.5, so each case starts from the same place. The
        // drifting cases move only 0.03 from there in ten seconds.
        Build({kFlat0, kFlat0, kFlat0});
        PlayerData::smPlayerInfo.muiPowerState = c.power;
        PlayerData::smPlayerInfo.mbCombatStarted = c.engaged;
        SetHealth(c.health);
        for (int i = 0; i < 100; ++i) {
            // Stress is written again before each frame so that the score answers to a constant
            // level throughout.
            PM::smfStressLevel = c.stress;
            Frame(mpStress, 0.1f);
        }
        EXPECT_NEAR(EmotionMatrixData::sfEmotionScore, c.score, 0.005f);
        // Build adds new managers for each case, so the old ones are ended and dropped before the
        // next round.
        for (GOGameObj* object : mManagers)
            Instance(object)->Terminate();
        mManagers.clear();
    }
}

TEST_F(PlayerManagerTest, FlagMessagesAreAnswered)
{
    Build({kFlat0, kFlat0, kFlat0});
    // Both messages come without data, and only the reply of 1 is checked.
    EXPECT_EQ(Send(mpStress, PM::kMsgSetFlag, nullptr), 1u);
    EXPECT_EQ(Send(mpStress, PM::kMsgClearFlag, nullptr), 1u);
}

} // namespace

} // namespace PlayerManagerTest_cpp
