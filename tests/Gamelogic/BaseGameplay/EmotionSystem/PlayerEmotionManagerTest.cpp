/*
 * Checks how a running emotion manager turns the score and the hero's action in EmotionMatrixData
 * into animation, breathing, reaction and camera values, frame by frame. Inputs and results lie in
 * the same static data, so the fixture resets them around each test and puts back the globals it
 * replaces. A test stores the tuning it needs, takes a manager from Running, writes the inputs,
 * steps it with Frame and reads the results. For the sway the manager also asks two test objects
 * for the active camera and its factor, and tests steer those answers through fixture fields.
 */
#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerEmotionManager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../HealthSystem/HealthSystemFixture.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/EmotionMatrixData.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"

namespace PlayerEmotionManagerTest_cpp {

namespace {

using Camera = PlayerEmotionCameraManager;

// The camera tuning: tilts, then the low and high vectors, return strength,
// factor and score scale, as they lie in the block from byte 12 on.
struct CameraTuning {
    // The low and high members are the two ends of a blend by score: for the tilt, score 0 gives
    // tiltLow and score 1 gives tiltHigh. The members stand in the order in which
    // StoreCameraTuning writes them.
    float tiltHigh = 0.0f;
    float tiltLow = 0.0f;
    BXVector3 limitLow, stepLow, limitHigh, stepHigh;
    float returnStrength = 0.0f;
    // Multiplies the factor that the camera answers, so the default 1 lets the sway tests work out
    // their numbers from mfCameraFactor alone.
    float factor = 1.0f;
    BXVector3 turnLow, turnHigh;
    // Left at 0, it makes the sway use the high vectors, which SwayTuning relies on.
    float scoreScale = 0.0f;
};

class PlayerEmotionManagerTest : public HealthSystemFixture {
protected:
    void SetUp() override
    {
        HealthSystemFixture::SetUp();
        // The globals are read before anything below overwrites them, since TearDown can only put
        // back what was saved here.
        mSavedSpawnStatus = GameManager::smuiSpawnStatus;
        mhSavedCameraManager = CameraManager::smhMyHandle;
        mSavedHeroPos = PlayerData::smHeroPos;
        ResetEmotion();
        // The camera channel sways under this status and resets under SPAWNSTATUS_INPLAY, so the
        // sway tests depend on this line.
        GameManager::smuiSpawnStatus = GameManager::SPAWNSTATUS_RESPAWNED;

        mpCameraManager = Built("camera manager");
        // The lambda reads mhActiveCamera at the time of the call, so a test can clear or swap the
        // camera in mid-run without installing a new handler.
        Logic(mpCameraManager)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id != CameraMsg::kGetActiveCamHandle)
                return 0;
            *static_cast<GameObjHandle*>(data) = mhActiveCamera;
            return 1;
        };
        CameraManager::smhMyHandle = mpCameraManager->GetHandle();
        mpCamera = Built("camera");
        // The factor goes back through data, and the return value tells whether it was written.
        // With mbCameraAnswers false the float stays untouched and 0 is returned.
        Logic(mpCamera)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id != Camera::kMsgGetCameraFactor || !mbCameraAnswers)
                return 0;
            *static_cast<float*>(data) = mfCameraFactor;
            return 1;
        };
        mhActiveCamera = mpCamera->GetHandle();
    }

    // What SetUp replaced is static and outlives the fixture; leaving it would carry this camera
    // manager handle and hero position into later tests.
    void TearDown() override
    {
        ResetEmotion();
        GameManager::smuiSpawnStatus = mSavedSpawnStatus;
        CameraManager::smhMyHandle = mhSavedCameraManager;
        PlayerData::smHeroPos = mSavedHeroPos;
        HealthSystemFixture::TearDown();
    }

    // Gives the starting point the tests count on: a score of 0.5, and a banking of zero so that
    // the first sway frame shows the bare step.
    static void ResetEmotion()
    {
        EmotionMatrixData::sfEmotionScore = 0.5f;
        EmotionMatrixData::sActionCurrent = 0;
        EmotionMatrixData::sfCameraTiltAngle = 0.0f;
        EmotionMatrixData::svCameraBanking = BXVector3();
        EmotionMatrixData::sAnimTypeWanted = 0;
        EmotionMatrixData::sfAnimAdditiveRunDelay = 0.0f;
        EmotionMatrixData::sSFXBreathTypeSuggested = 0;
        EmotionMatrixData::sfSFXBreathDistanceRatio = 0.0f;
        EmotionMatrixData::sfNPCTimeSinceLastReaction = 0.0f;
        EmotionMatrixData::sbNPCIsReactionAllowed = false;
        EmotionMatrixData::sNPCReaction = 0;
    }

    // Animation delays 0.1 / 0.2 / 0.3 for types 2 / 1 / 0, breathing
    // thresholds 0.33 / 0.66, reactions at least minReaction apart.
    void StoreChannelTuning(float minReaction)
    {
        StoreBlock(PlayerEmotionAnimManager::kTuningBlock, {F(0.1f), F(0.2f), F(0.3f)});
        StoreBlock(PlayerEmotionSFXManager::kTuningBlock, {F(0.33f), F(0.66f)});
        StoreBlock(PlayerEmotionVOManager::kTuningBlock, {F(minReaction)});
    }

    // Flattens the tuning into 23 words: two tilts, four vectors, two scalars, two more vectors
    // and the scale. The order of the words is the layout, so a value inserted in the wrong place
    // shifts all that follow it.
    void StoreCameraTuning(const CameraTuning& t)
    {
        std::vector<uint32_t> words = {F(t.tiltHigh), F(t.tiltLow)};
        for (const BXVector3* v : {&t.limitLow, &t.stepLow, &t.limitHigh, &t.stepHigh})
            words.insert(words.end(), {F(v->x), F(v->y), F(v->z)});
        words.insert(words.end(), {F(t.returnStrength), F(t.factor)});
        for (const BXVector3* v : {&t.turnLow, &t.turnHigh})
            words.insert(words.end(), {F(v->x), F(v->y), F(v->z)});
        words.push_back(F(t.scoreScale));
        StoreBlock(Camera::kTuningBlock, words);
    }

    // The manager, activated and running its update state.
    GOGameObj* Running()
    {
        // A new manager is inactive and has no state, so it needs both the activation and the
        // update state before a Frame changes any result.
        GOGameObj* manager = Manager("PlayerEmotionManager", {});
        GLAPIGameObj::Activate(manager->GetHandle(), nullptr, 1);
        As<PlayerEmotionManager>(manager)->SetNextState(PlayerEmotionManager::STATE_UPDATE, 0);
        return manager;
    }

    static const Camera& CameraChannel(GOGameObj* manager)
    {
        return As<PlayerEmotionManager>(manager)->GetCameraManager();
    }

    static void Place(GOGameObj* object, const BXVector3& position)
    {
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, nullptr, nullptr, &position);
    }

    uint8_t mSavedSpawnStatus = 0;
    GameObjHandle mhSavedCameraManager = kNoGameObjHandle;
    BXMatrix4 mSavedHeroPos;
    GOGameObj* mpCameraManager = nullptr;
    GOGameObj* mpCamera = nullptr;
    // What the camera manager answers; kNoGameObjHandle means that no camera is active.
    GameObjHandle mhActiveCamera = kNoGameObjHandle;
    bool mbCameraAnswers = true;
    // At the default 0 the sway gets no step, so tests that want movement set it first.
    float mfCameraFactor = 0.0f;
};

TEST_F(PlayerEmotionManagerTest, IsBuiltSwitchedOffAndWithoutAState)
{
    GOGameObj* manager = Manager("PlayerEmotionManager", {});
    EXPECT_FALSE(GLAPIGameObj::IsActive(manager->GetHandle(), nullptr));
    EXPECT_EQ(CurrentState(manager), BaseObject::kNoState);
    StoreChannelTuning(0.0f);
    // A running manager would answer this low score with animation type 2, so a type still at 0
    // after the frame shows that no update ran.
    EmotionMatrixData::sfEmotionScore = 0.1f;
    Frame(manager, 0.1f);
    EXPECT_EQ(EmotionMatrixData::sAnimTypeWanted, 0);
}

TEST_F(PlayerEmotionManagerTest, ChannelsFollowTheScoreAndTheHerosActivity)
{
    struct Case {
        float score;
        uint8_t action;
        uint8_t anim;
        float delay;
        uint32_t reaction;
        bool allowed;
        uint8_t breath;
    };
    // Animation type, delay and reaction follow the score alone, while reactions are allowed just
    // for actions 0 to 2. Breathing uses both: at 0.2 it is 2 for action 0, 1 for actions 1 and 2,
    // and 3 from action 3 on. On the thresholds the channels part: at 0.33 the animation already
    // takes its middle type 1 but breathing still gives the low-score 2, and at 0.66 the animation
    // already takes 0 but breathing still gives 3.
    const Case cases[] = {
        {0.2f, 0, 2, 0.1f, 2, true, 2},
        {0.2f, 1, 2, 0.1f, 2, true, 1},
        {0.2f, 2, 2, 0.1f, 2, true, 1},
        {0.2f, 3, 2, 0.1f, 2, false, 3},
        {0.2f, 4, 2, 0.1f, 2, false, 3},
        {0.2f, 5, 2, 0.1f, 2, false, 3},
        {0.5f, 0, 1, 0.2f, 1, true, 1},
        {0.5f, 1, 1, 0.2f, 1, true, 1},
        {0.5f, 2, 1, 0.2f, 1, true, 1},
        {0.5f, 3, 1, 0.2f, 1, false, 3},
        {0.5f, 4, 1, 0.2f, 1, false, 3},
        {0.5f, 5, 1, 0.2f, 1, false, 3},
        {0.8f, 0, 0, 0.3f, 0, true, 0},
        {0.8f, 1, 0, 0.3f, 0, true, 0},
        {0.8f, 2, 0, 0.3f, 0, true, 0},
        {0.8f, 3, 0, 0.3f, 0, false, 0},
        {0.8f, 4, 0, 0.3f, 0, false, 0},
        {0.8f, 5, 0, 0.3f, 0, false, 0},
        // The thresholds themselves.
        {0.33f, 0, 1, 0.2f, 1, true, 2},
        {0.66f, 3, 0, 0.3f, 0, false, 3},
    };
    // A minimum time of 0 removes the wait, so whether a reaction is allowed depends on the action
    // alone.
    StoreChannelTuning(0.0f);
    GOGameObj* manager = Running();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "score " << c.score << " action " << int{c.action});
        EmotionMatrixData::sfEmotionScore = c.score;
        EmotionMatrixData::sActionCurrent = c.action;
        Frame(manager, 0.1f);
        EXPECT_EQ(EmotionMatrixData::sAnimTypeWanted, c.anim);
        EXPECT_FLOAT_EQ(EmotionMatrixData::sfAnimAdditiveRunDelay, c.delay);
        EXPECT_EQ(EmotionMatrixData::sNPCReaction, c.reaction);
        EXPECT_EQ(EmotionMatrixData::sbNPCIsReactionAllowed, c.allowed);
        EXPECT_EQ(EmotionMatrixData::sSFXBreathTypeSuggested, c.breath);
    }
}

TEST_F(PlayerEmotionManagerTest, ReactionsWaitForTheMinimumTimeAndNeverComeWhileTheHeroIsBusy)
{
    StoreChannelTuning(2.0f);
    GOGameObj* manager = Running();
    EmotionMatrixData::sActionCurrent = 3;
    // The time goes on counting while action 3 blocks the reactions. It reaches 100 s, far beyond
    // the 2 s minimum, so here it is the action that holds them back.
    for (int i = 0; i < 100; ++i) {
        Frame(manager, 1.0f);
        ASSERT_FALSE(EmotionMatrixData::sbNPCIsReactionAllowed) << i;
    }
    EXPECT_FLOAT_EQ(EmotionMatrixData::sfNPCTimeSinceLastReaction, 100.0f);

    // A passer-by reacted: the time starts again.
    EmotionMatrixData::sActionCurrent = 2;
    EmotionMatrixData::sfNPCTimeSinceLastReaction = 0.0f;
    // The frames bring the time to 0.5, 1.0, 1.5, 2.0 and 2.5 s. Exactly 2.0 is enough, and
    // allowing a reaction does not restart the time, so the last frame is allowed too.
    const bool expected[] = {false, false, false, true, true};
    for (bool allowed : expected) {
        Frame(manager, 0.5f);
        EXPECT_EQ(EmotionMatrixData::sbNPCIsReactionAllowed, allowed) << EmotionMatrixData::sfNPCTimeSinceLastReaction;
    }
}

TEST_F(PlayerEmotionManagerTest, BreathingDistanceRatioIsFiveTimesTheCameraToHeroDistance)
{
    StoreChannelTuning(0.0f);
    GOGameObj* manager = Running();
    // Camera and hero end up (3, 4, 0) apart, which is a distance of 5 and a ratio of 5 * 5 = 25.
    Place(mpCamera, BXVector3(4.0f, 5.0f, 1.0f));
    PlayerData::smHeroPos.SetTranslation(BXVector3(1.0f, 1.0f, 1.0f));
    Frame(manager, 0.1f);
    EXPECT_FLOAT_EQ(EmotionMatrixData::sfSFXBreathDistanceRatio, 25.0f);
}

TEST_F(PlayerEmotionManagerTest, TiltBlendsTheTwoTiltsByTheScore)
{
    CameraTuning tuning;
    tuning.tiltHigh = 10.0f;
    tuning.tiltLow = 30.0f;
    StoreCameraTuning(tuning);
    GOGameObj* manager = Running();
    // A quarter of the way from tiltLow to tiltHigh is 30 + 0.25 * (10 - 30) = 25 degrees; the
    // result is kept in radians.
    EmotionMatrixData::sfEmotionScore = 0.25f;
    Frame(manager, 0.1f);
    EXPECT_NEAR(EmotionMatrixData::sfCameraTiltAngle, 25.0f * 0.017453292f, 1e-6f);
}

// Score scale 0 uses the high-score tuning; camera factor 2 with overall
// factor 1: per 0.1 s frame the offset limit is 0.1, the steps 0.06 / 0.02
// and the turn points 2 / 1.
CameraTuning SwayTuning()
{
    CameraTuning tuning;
    // Limits and steps scale with camera factor and frame time, 0.5 * 2 * 0.1 = 0.1, but turn
    // points with the factor only, 1.0 * 2 = 2.
    tuning.limitHigh = BXVector3(0.5f, 0.5f, 0.0f);
    tuning.stepHigh = BXVector3(0.3f, 0.1f, 0.0f);
    tuning.turnHigh = BXVector3(1.0f, 0.5f, 0.0f);
    // The low vectors are far off the high ones, so any share of them in the blend would miss the
    // expected numbers clearly.
    tuning.limitLow = BXVector3(9.0f, 9.0f, 0.0f);
    tuning.stepLow = BXVector3(9.0f, 9.0f, 0.0f);
    tuning.turnLow = BXVector3(9.0f, 9.0f, 0.0f);
    return tuning;
}

TEST_F(PlayerEmotionManagerTest, BankingSwaysBetweenTheTurnPointsForTenSeconds)
{
    StoreCameraTuning(SwayTuning());
    mfCameraFactor = 2.0f;
    GOGameObj* manager = Running();
    const float turn[2] = {2.0f, 1.0f};
    const float limit = 0.1f;
    const float step[2] = {0.06f, 0.02f};

    // On x the offset grows to 0.06 and is then held at the limit 0.1, giving 0.06, 0.16, 0.26. On
    // y it grows 0.02, 0.04, 0.06 without reaching the limit, giving 0.02, 0.06, 0.12.
    const BXVector3 first[] = {{0.06f, 0.02f, 0.0f}, {0.16f, 0.06f, 0.0f}, {0.26f, 0.12f, 0.0f}};
    for (const BXVector3& expected : first) {
        Frame(manager, 0.1f);
        EXPECT_NEAR(EmotionMatrixData::svCameraBanking.x, expected.x, 1e-5f);
        EXPECT_NEAR(EmotionMatrixData::svCameraBanking.y, expected.y, 1e-5f);
    }

    int reversals[2] = {0, 0};
    bool crossed[2] = {false, false};
    for (int frame = 3; frame < 100; ++frame) {
        // Banking and direction are copied before the frame, because Frame changes both in place
        // and the checks compare the two sides.
        const BXVector3 before = EmotionMatrixData::svCameraBanking;
        const BXVector3 direction = CameraChannel(manager).GetDirection();
        Frame(manager, 0.1f);
        const BXVector3 after = EmotionMatrixData::svCameraBanking;
        const BXVector3 turned = CameraChannel(manager).GetDirection();
        const float b[2] = {before.x, before.y};
        const float a[2] = {after.x, after.y};
        const float d[2] = {direction.x, direction.y};
        const float t[2] = {turned.x, turned.y};
        // The offset needs 2 * limit / step frames to swing from one limit to the other, so the
        // bounds are about 2.43 on x and 2.1 on y.
        for (int axis = 0; axis < 2; ++axis) {
            SCOPED_TRACE(testing::Message() << "frame " << frame << " axis " << axis);
            // Never beyond the turn point by more than the frames it takes
            // the offset to swing round.
            EXPECT_LE(std::fabs(a[axis]), turn[axis] + limit * (2.0f * limit / step[axis] + 1.0f));
            // A direction may flip only if the banking before the frame was already past the turn
            // point on the side it was heading for. The product with the old direction makes one
            // check serve both sides.
            if (t[axis] != d[axis]) {
                ++reversals[axis];
                EXPECT_GT(b[axis] * d[axis], turn[axis]);
            }
            crossed[axis] = crossed[axis] || a[axis] < -turn[axis];
        }
    }
    // Together with the crossings, these counts rule out a sway that turns once and then stays on
    // one side.
    EXPECT_GE(reversals[0], 2);
    EXPECT_GE(reversals[1], 3);
    EXPECT_TRUE(crossed[0]);
    EXPECT_TRUE(crossed[1]);
}

TEST_F(PlayerEmotionManagerTest, WithoutAStepTheSwaySettlesAxisByAxis)
{
    struct Case {
        const char* name;
        BXVector3 step;
        std::vector<BXVector3> trace;
    };
    // Without a step, x loses 5 * 0.1 = 0.5 a frame and stops at 0 instead of overshooting from
    // 0.2. In the second case x gains 0.06 and then 0.1 a frame, and its moving offset keeps y at
    // 0.3.
    const Case cases[] = {
        {"no step: both axes return at 5 per second",
         {0.0f, 0.0f, 0.0f},
         {{0.7f, 0.0f, 0.0f}, {0.2f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}},
        {"a step on x keeps y from settling",
         {0.3f, 0.0f, 0.0f},
         {{1.26f, 0.3f, 0.0f}, {1.36f, 0.3f, 0.0f}, {1.46f, 0.3f, 0.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraTuning tuning = SwayTuning();
        tuning.stepHigh = c.step;
        // The turn points become 50 * 2 = 100, out of reach in three frames, so no reversal
        // disturbs the traces.
        tuning.turnHigh = BXVector3(50.0f, 50.0f, 0.0f);
        StoreCameraTuning(tuning);
        mfCameraFactor = 2.0f;
        GOGameObj* manager = Running();
        EmotionMatrixData::svCameraBanking = BXVector3(1.2f, 0.3f, 0.0f);
        for (const BXVector3& expected : c.trace) {
            Frame(manager, 0.1f);
            EXPECT_NEAR(EmotionMatrixData::svCameraBanking.x, expected.x, 1e-5f);
            EXPECT_NEAR(EmotionMatrixData::svCameraBanking.y, expected.y, 1e-5f);
        }
        // Each case builds its own manager, so the finished one is ended and taken off the list
        // before the next tuning is stored.
        Instance(manager)->Terminate();
        mManagers.pop_back();
    }
}

TEST_F(PlayerEmotionManagerTest, ReturnStrengthPullsTheSwayBack)
{
    CameraTuning tuning = SwayTuning();
    tuning.stepHigh = BXVector3(0.0f, 0.0f, 0.0f);
    tuning.returnStrength = 0.5f;
    StoreCameraTuning(tuning);
    mfCameraFactor = 2.0f;
    GOGameObj* manager = Running();
    // The pull is 0.5 * 0.04 = 0.02 against the banking. That is within the limit of 0.1, so it is
    // not cut.
    EmotionMatrixData::svCameraBanking = BXVector3(0.04f, 0.0f, 0.0f);
    // The offset -0.02 is not settled: the banking moves by it alone.
    Frame(manager, 0.1f);
    EXPECT_NEAR(CameraChannel(manager).GetOffset().x, -0.02f, 1e-6f);
    EXPECT_NEAR(EmotionMatrixData::svCameraBanking.x, 0.02f, 1e-6f);
}

TEST_F(PlayerEmotionManagerTest, OutOfPlayTheChannelResetsButTheSwayKeepsItsValue)
{
    StoreCameraTuning(SwayTuning());
    mfCameraFactor = 2.0f;
    GOGameObj* manager = Running();
    // x passes its turn point 2 in frame 21, so after 40 frames it is heading back. Without that
    // negative direction the reset to 1 below would prove nothing.
    for (int i = 0; i < 40; ++i)
        Frame(manager, 0.1f);
    ASSERT_LT(CameraChannel(manager).GetDirection().x, 0.0f);
    const BXVector3 banking = EmotionMatrixData::svCameraBanking;
    const float tilt = EmotionMatrixData::sfCameraTiltAngle;

    GameManager::smuiSpawnStatus = GameManager::SPAWNSTATUS_INPLAY;
    EmotionMatrixData::sfEmotionScore = 0.9f;
    Frame(manager, 0.1f);
    EXPECT_EQ(CameraChannel(manager).GetOffset().x, 0.0f);
    EXPECT_EQ(CameraChannel(manager).GetOffset().y, 0.0f);
    EXPECT_EQ(CameraChannel(manager).GetDirection().x, 1.0f);
    EXPECT_EQ(CameraChannel(manager).GetDirection().y, 1.0f);
    EXPECT_EQ(CameraChannel(manager).GetDirection().z, 1.0f);
    // Exact comparison is intended: the banking must stay untouched, not merely close to its old
    // value.
    EXPECT_EQ(EmotionMatrixData::svCameraBanking.x, banking.x);
    EXPECT_EQ(EmotionMatrixData::svCameraBanking.y, banking.y);
    EXPECT_EQ(EmotionMatrixData::sfCameraTiltAngle, tilt);
}

TEST_F(PlayerEmotionManagerTest, WithoutAnActiveCameraOrItsAnswerTheSwayDoesNotMove)
{
    StoreCameraTuning(SwayTuning());
    GOGameObj* manager = Running();
    EmotionMatrixData::svCameraBanking = BXVector3(0.5f, 0.5f, 0.0f);
    // With no camera to ask, the frame leaves the banking alone and does not even return it to
    // rest.
    mhActiveCamera = kNoGameObjHandle;
    Frame(manager, 0.1f);
    EXPECT_EQ(EmotionMatrixData::svCameraBanking.x, 0.5f);

    // A camera that does not answer gives factor 0: no step, the sway
    // returns to rest.
    mhActiveCamera = mpCamera->GetHandle();
    mbCameraAnswers = false;
    // The return of 5 per second takes off 0.5 in this frame, just enough to bring x from 0.5 to
    // 0.
    Frame(manager, 0.1f);
    EXPECT_NEAR(EmotionMatrixData::svCameraBanking.x, 0.0f, 1e-6f);
}

} // namespace

} // namespace PlayerEmotionManagerTest_cpp
