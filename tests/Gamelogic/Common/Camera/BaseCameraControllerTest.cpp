/*
 * Drives a camera controller through the messages its manager, level data and timers would send,
 * and compares the frames, flags and posted requests that come back. Most tests create a camera
 * from scripted arguments, activate it with the shared record, send an update and then read
 * results through message data or the controller's getters. Registration and unregistration are
 * not immediate: the camera posts requests, which the tests collect as short strings at the flush
 * phase. Input options, the manual-control flag and the alternate-input count are static and
 * shared by the cameras, so a test sets the values it depends on before it checks anything.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "CameraRig.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Camera/ApplyPlayAndMove_MsgData.h"
#include "Gamelogic/Common/Camera/CamTransition.h"
#include "Gamelogic/Common/Camera/CameraManagerRecord.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/RandGen.h"

namespace BaseCameraControllerTest_cpp {

namespace {

// Adds to the camera rig a manager record and helpers for transitions, level actions and posted
// requests. The record belongs to the fixture because an activated camera keeps its address, not a
// copy, so it has to outlive the activation.
class BaseCameraControllerTest : public CameraRig {
protected:
    void SetUp() override
    {
        CameraRig::SetUp();
        mRecord = CameraManagerRecord{};
        mRecord.mhManager = kNoGameObjHandle;
        // The collision test depends on this distance: a point 5 behind the anchor leaves a look
        // line of 5 - 0.1 = 4.9.
        mRecord.mfNear = 0.1f;
        // Comes back as the radius of the collision ray query.
        mRecord.mfNearPlaneRadius = 0.2f;
    }

    // Activates the camera as the manager does, with the rig's record.
    void Activate(GOGameObj* camera) { Send(camera, CameraMsg::kActivate, &mRecord); }

    // A transition whose source frame is identity axes at pos.
    static CamTransition From(const BXVector3& pos, uint8_t kind)
    {
        // Value initialization zeroes the output fields too, so a nonzero output in a test was
        // written by the camera.
        CamTransition t{};
        t.mhSource = kNoGameObjHandle;
        t.mSourcePos = pos;
        t.mSourceRight = BXVector3(1, 0, 0);
        t.mSourceUp = BXVector3(0, 1, 0);
        t.mSourceFront = BXVector3(0, 0, 1);
        t.muiTransitionType = kind;
        return t;
    }

    // The camera's registration action (or, with register false, its
    // unregistration action) as level data fires it.
    static uint32_t FireAction(GOGameObj* camera, bool reg, uint32_t priority = 0, bool unregisterOnInput = false,
                               float timeToLive = 0.0f, bool pauseHero = false)
    {
        // Lays out the action as the header followed by four 32-bit fields, and the controller
        // receives only a pointer to the header. The first header number follows the layout: 28
        // with four fields here, 16 with the single field in OtherActionsAreNotHandled.
        struct {
            BaseArgs header;
            uint32_t muiPriority;
            uint32_t muiUnregisterOnInput;
            float mfTimeToLive;
            uint32_t muiPauseHero;
        } action{{28, reg ? BaseCameraController::kActionRegister : BaseCameraController::kActionUnregister, 1},
                 priority,
                 unregisterOnInput ? 1u : 0u,
                 timeToLive,
                 pauseHero ? 1u : 0u};
        ActionContext context(kNoGameObjHandle, 0);
        // The context points into this stack frame, so the action is only valid while the Send
        // below runs.
        context.mpAction = &action.header;
        return Send(camera, TriggerUtil::kMsgDoAction, &context);
    }

    // The registration and unregistration requests waiting for the flush
    // after the logic update, as "R p l" and "U p l", then dropped.
    std::vector<std::string> TakeRequests()
    {
        // The requests are turned into strings before the phase is processed, because the payloads
        // belong to the queued messages.
        std::vector<std::string> requests;
        const GLPostedMessageList& list = mLogicMgr->GetPhaseList(ENGINE_STATE_FLUSH_PHASE_0);
        for (GLPostedMessage* message = list.GetHead(); message != nullptr; message = message->mpNext) {
            // Other messages may share the phase list, and their payloads need not have the layout
            // of a request.
            if (message->muiId != CameraMsg::kRegister && message->muiId != CameraMsg::kUnregister)
                continue;
            RegisterCamData request{};
            std::memcpy(&request, message->mpPayload, sizeof(request));
            requests.push_back((message->muiId == CameraMsg::kRegister ? "R " : "U ") +
                               std::to_string(request.muiPriority) + " " + std::to_string(request.muiLayer));
        }
        // Processing empties the phase, so the next call reports only what was posted after this
        // one.
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_0);
        return requests;
    }

    // Delivers the time-to-live timer's firing and the camera's own repost.
    void FireTimeToLive(GOGameObj* camera)
    {
        // Two steps are needed: the timer message only makes the camera post to itself, and the
        // work happens when the next phase delivers that post.
        FireTimer(camera, BaseCameraController::kTimeToLiveTimerId);
        mLogicMgr->ProcessPostedMessages(mLogicMgr->GetNextPhase());
    }

    CameraManagerRecord mRecord{};
};

TEST_F(BaseCameraControllerTest, RegistrationProbability)
{
    GOGameObj* always = Camera("Always", {}, 1.0f, 1.0f);
    GOGameObj* never = Camera("Never", {}, 1.0f, 0.0f);
    GOGameObj* half = Camera("Half", {}, 1.0f, 0.5f);
    MathUtil::smRandGen.SetSeed(12345);
    uint8_t answer = 0;
    Send(always, CameraMsg::kMayRegister, &answer);
    EXPECT_EQ(answer, 1);
    // With probability 1 the camera answers without drawing a number, so the shared random
    // sequence stays where the seed put it.
    EXPECT_EQ(MathUtil::smRandGen.GetState(), 12345u);
    Send(never, CameraMsg::kMayRegister, &answer);
    EXPECT_EQ(answer, 0);

    // Starts from the same seed as the shared generator. The comparison below holds only if
    // neither the probability 1 nor the probability 0 camera has used up a draw.
    RandGen reference(12345);
    uint32_t accepted = 0;
    for (int i = 0; i < 64; ++i) {
        // Repeats the controller's comparison on the same draw, with the bound included. A draw of
        // 16383 scales to about 0.49998 and is accepted, while 16384 scales to about 0.50002 and
        // is refused.
        const bool expected = static_cast<float>(reference.Rand()) * 3.05185e-05f <= 0.5f;
        // Neither valid answer, so a camera that leaves the byte untouched fails the check.
        answer = 7;
        Send(half, CameraMsg::kMayRegister, &answer);
        EXPECT_EQ(answer, expected ? 1 : 0) << i;
        accepted += answer;
    }
    // Both outcomes have to occur, otherwise a constant answer could pass for a probability of one
    // half.
    EXPECT_GT(accepted, 0u);
    EXPECT_LT(accepted, 64u);
}

TEST_F(BaseCameraControllerTest, LinearBlendFollowsTheCurveAndEnds)
{
    // The blend time is 2 s and the target lies at x = 8, so the two steps of 1 s below land on
    // the middle and the end of the blend.
    GOGameObj* camera = Camera("X", {8, 0, 0}, 2.0f);
    Activate(camera);
    Send(camera, CameraMsg::kUpdateActive, &mafDelta[0]);
    CamTransition t = From({0, 0, 0}, CAMERA_TRANSITION_LINEAR);
    Send(camera, CameraMsg::kEnterTransition, &t);
    // u = 0.5 with both control values 0: f = 0.125.
    EXPECT_TRUE(Rig(camera)->UpdateTransition(1.0f, &t));
    // From x = 0 to x = 8 at f = 0.125 gives 8 * 0.125 = 1, where a straight line in time would
    // give 4.
    EXPECT_NEAR(t.mOutputPos.x, 1.0f, 1e-5f);
    // The call that reaches the blend time answers false but still writes the final frame, so a
    // caller can use the output of the last step.
    EXPECT_FALSE(Rig(camera)->UpdateTransition(1.0f, &t));
    EXPECT_NEAR(t.mOutputPos.x, 8.0f, 1e-5f);

    // A blend time of 0 must end on the first update with the target frame, whatever the time
    // step, and must not turn u into a division by zero.
    GOGameObj* instant = Camera("Y", {8, 0, 0}, 0.0f);
    Activate(instant);
    Send(instant, CameraMsg::kUpdateActive, &mafDelta[0]);
    CamTransition u = From({0, 0, 0}, CAMERA_TRANSITION_LINEAR);
    Send(instant, CameraMsg::kEnterTransition, &u);
    EXPECT_FALSE(Rig(instant)->UpdateTransition(kFrameTime, &u));
    EXPECT_NEAR(u.mOutputPos.x, 8.0f, 1e-5f);
}

// The yaw goes the short way round, both ways across the half turn: from
// -175 to 175 degrees is -10, from 175 to -175 is +10; halfway the camera
// is straight behind the point, not in front of it.
TEST_F(BaseCameraControllerTest, OrbitBlendTakesTheShortWayRound)
{
    const float a = 175.0f * skfDegToRad;
    const BXVector3 poi(0, 1, 0); // the hero at the origin, offset (0, 1, 0)
    for (const float from : {-1.0f, 1.0f}) {
        SCOPED_TRACE(from);
        // Puts source and target on mirrored sides of the half turn. For from = -1 the source is
        // at x = -0.436 and the target at x = 0.436, both at z = -4.981, 5 away from the point.
        const float sinSource = from * std::sin(a);
        GOGameObj* camera = Camera("X", poi + BXVector3(-sinSource, 0, std::cos(a)) * 5.0f, 1.0f);
        mfAnchorRadius = 0.0f;
        Activate(camera);
        Send(camera, CameraMsg::kUpdateActive, &mafDelta[0]);
        CamTransition t = From(poi + BXVector3(sinSource, 0, std::cos(a)) * 5.0f, CAMERA_TRANSITION_ORBIT);
        Send(camera, CameraMsg::kEnterTransition, &t);
        // Half of the time gives half of the turn here, unlike the linear test, where u = 0.5
        // gives f = 0.125.
        EXPECT_TRUE(Rig(camera)->UpdateTransition(0.5f, &t));
        EXPECT_NEAR(t.mOutputPos.x, 0.0f, 1e-4f);
        EXPECT_NEAR(t.mOutputPos.y, 1.0f, 1e-4f);
        // This tells an orbit from a straight blend: the orbit keeps the distance of 5, while the
        // straight line between the two positions would pass at z = -4.981. The long way round
        // would end up at z = +5.
        EXPECT_NEAR(t.mOutputPos.z, -5.0f, 1e-4f);
        EXPECT_FALSE(Rig(camera)->UpdateTransition(0.5f, &t));
        EXPECT_NEAR(t.mOutputPos.x, -5.0f * sinSource, 1e-4f);
        EXPECT_NEAR(t.mOutputPos.z, 5.0f * std::cos(a), 1e-4f);
    }
}

TEST_F(BaseCameraControllerTest, CutAnswersFalseWithTheOwnFrame)
{
    GOGameObj* camera = Camera("X", {3, 2, 1});
    Activate(camera);
    Send(camera, CameraMsg::kUpdateActive, &mafDelta[0]);
    CamTransition t = From({0, 0, 0}, CAMERA_TRANSITION_CUT);
    Send(camera, CameraMsg::kEnterTransition, &t);
    // Sent as a message, so the result of the transition update arrives as the message's return
    // value. A cut is over on its first update and leaves the source frame unused.
    EXPECT_EQ(Send(camera, CameraMsg::kUpdateTransition, &t), 0u);
    EXPECT_FLOAT_EQ(t.mOutputPos.x, 3.0f);
    EXPECT_FLOAT_EQ(t.mOutputPos.y, 2.0f);
    EXPECT_FLOAT_EQ(t.mOutputFront.z, 1.0f);
}

TEST_F(BaseCameraControllerTest, NegotiationKeepsAChosenKindAndOffersThePreference)
{
    GOGameObj* camera = Camera("X", {});
    // The first preference applies when this camera is entered, the second when it is asked about
    // being left.
    Rig(camera)->SetPreferences(CAMERA_TRANSITION_ORBIT, CAMERA_TRANSITION_CUT);
    CamTransition t = From({0, 0, 0}, CAMERA_TRANSITION_NEGOTIATE);
    Send(camera, CameraMsg::kEnterTransition, &t);
    // The answer is written into the transition itself, replacing the negotiate value that the
    // sender put there.
    EXPECT_EQ(t.muiTransitionType, CAMERA_TRANSITION_ORBIT);
    t = From({0, 0, 0}, CAMERA_TRANSITION_LINEAR);
    Send(camera, CameraMsg::kEnterTransition, &t);
    EXPECT_EQ(t.muiTransitionType, CAMERA_TRANSITION_LINEAR);
    uint8_t outgoing = CAMERA_TRANSITION_NEGOTIATE;
    Send(camera, CameraMsg::kOutgoingTransitionKind, &outgoing);
    EXPECT_EQ(outgoing, CAMERA_TRANSITION_CUT);
    uint8_t flag = 0;
    Send(camera, CameraMsg::kIsInTransition, &flag);
    // Entering a transition is enough to raise the flag, with no transition update needed, and it
    // stays up until the exit message.
    EXPECT_EQ(flag, 1);
    Send(camera, CameraMsg::kExitTransition, nullptr);
    Send(camera, CameraMsg::kIsInTransition, &flag);
    EXPECT_EQ(flag, 0);
}

TEST_F(BaseCameraControllerTest, CollisionSnapsInAndRecovers)
{
    // The calls below pass a time step of 0.1 and a recovery rate of 1. The wanted position is
    // both input and output, so it is reset to z = -5 before the recovery call.
    GOGameObj* camera = Camera("X", {0, 0, -5});
    const BXVector3 from(0, 0, 0);
    BXVector3 pos(0, 0, -5);
    // Not active: no query, nothing changes.
    EXPECT_FALSE(Rig(camera)->HandlePhysicCollision(0.1f, 1.0f, from, pos, false, nullptr));
    EXPECT_EQ(muiRayQueries, 0u);

    Activate(camera);
    Send(camera, CameraMsg::kUpdateActive, &mafDelta[0]);
    // The camera looks along +Z: the look line runs from the point back to
    // the near plane, 4.9 long.
    const float length = 4.9f;
    // The rig reports a hit at this fraction of the ray, and a negative value stands for no hit.
    mfRayHitFraction = 0.5f;
    EXPECT_TRUE(Rig(camera)->HandlePhysicCollision(0.1f, 1.0f, from, pos, false, nullptr));
    EXPECT_FLOAT_EQ(Rig(camera)->GetCollisionRatio(), 0.5f);
    // The shortened look line ends at the near plane, and the camera sits 0.1 behind that: -0.5 *
    // 4.9 - 0.1 = -2.55.
    EXPECT_NEAR(pos.z, -0.5f * length - 0.1f, 1e-5f);
    EXPECT_EQ(mLastRay.objectMask, 4u);
    EXPECT_EQ(mLastRay.environmentMask, 2u);
    // The look line starts at the hero's own position, so without this exclusion the hero could
    // block his own camera.
    EXPECT_EQ(mLastRay.ignoredObject, mHero->GetHandle());
    EXPECT_FLOAT_EQ(mLastRay.radius, 0.2f);

    mfRayHitFraction = -1.0f;
    pos = BXVector3(0, 0, -5);
    // False means that nothing was hit this time, not that the camera is back at its wanted place:
    // the position is still being pulled in.
    EXPECT_FALSE(Rig(camera)->HandlePhysicCollision(0.1f, 1.0f, from, pos, false, nullptr));
    // A hit takes effect at once, but the way back is gradual. The ratio goes from 0.5 to 0.6 in
    // this step, which puts the camera at -0.6 * 4.9 - 0.1 = -3.04.
    EXPECT_NEAR(Rig(camera)->GetCollisionRatio(), 0.5f + 0.5f * 2.0f * 1.0f * 0.1f, 1e-6f);
    EXPECT_NEAR(pos.z, -0.6f * length - 0.1f, 1e-5f);

    // The wanted position at the near plane: no query.
    const uint32_t queries = muiRayQueries;
    // Here the look line has length 0, so there is no direction to cast along.
    pos = BXVector3(0, 0, -0.1f);
    EXPECT_FALSE(Rig(camera)->HandlePhysicCollision(0.1f, 1.0f, from, pos, false, nullptr));
    EXPECT_EQ(muiRayQueries, queries);
}

TEST_F(BaseCameraControllerTest, CameraInput)
{
    struct Case {
        bool manual;
        bool selector;
        bool ignoreSelector;
        bool invertX;
        bool invertY;
        float x;
        float y;
    };
    // Axis values are squared with their sign kept: 0.5 becomes 0.25 and -0.5 becomes -0.25. An
    // active selector moves the reading from axes 67 and 68 to 65 and 66, so 0.9 and 0.1 give 0.81
    // and 0.01, unless the caller ignores the selector. Without manual control both outputs are 0.
    const Case cases[] = {
        {true, false, false, false, false, 0.25f, -0.25f}, {true, false, false, true, true, -0.25f, 0.25f},
        {true, true, false, false, false, 0.81f, 0.01f},   {true, true, true, false, false, 0.25f, -0.25f},
        {false, false, false, false, false, 0.0f, 0.0f},
    };
    GOGameObj* camera = Camera("X", {});
    mInputs = {{67, 0.5f}, {68, -0.5f}, {65, 0.9f}, {66, 0.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.manual << c.selector << c.ignoreSelector << c.invertX << c.invertY);
        BaseCameraController::smbManualControlActivated = c.manual ? 1 : 0;
        PlayerData::mbIsWebRushSelectorActive = c.selector;
        GameManager::smbCameraXAxisInverted = c.invertX;
        GameManager::smbCameraYAxisInverted = c.invertY;
        // Starting from 9 shows that both outputs are written even when there is no input, as in
        // the last case.
        float x = 9.0f;
        float y = 9.0f;
        // The result is true as soon as one of the two axes is nonzero.
        EXPECT_EQ(Rig(camera)->GetCameraInput(x, y, c.ignoreSelector), c.x != 0.0f || c.y != 0.0f);
        EXPECT_NEAR(x, c.x, 1e-6f);
        EXPECT_NEAR(y, c.y, 1e-6f);
    }
    // The look-around axes stand in when the camera stick is still.
    BaseCameraController::smbManualControlActivated = 1;
    PlayerData::mbIsWebRushSelectorActive = false;
    GameManager::smbCameraXAxisInverted = false;
    GameManager::smbCameraYAxisInverted = false;
    mInputs = {{74, -0.5f}, {75, 0.0f}};
    float input[2] = {0.0f, 0.0f};
    // The message form fills two consecutive floats, x first, with the same squaring: -0.5 becomes
    // -0.25.
    Send(camera, CameraMsg::kGetCameraInput, input);
    EXPECT_FLOAT_EQ(input[0], -0.25f);
    EXPECT_FLOAT_EQ(input[1], 0.0f);
}

TEST_F(BaseCameraControllerTest, ActivationStateAndDestructionWhileActive)
{
    GOGameObj* camera = Camera("X", {});
    Activate(camera);
    EXPECT_EQ(Rig(camera)->GetManagerRecord(), &mRecord);
    EXPECT_EQ(Rig(camera)->GetAnchor(), mHero->GetHandle());
    float dt = 0.1f;
    Send(camera, CameraMsg::kUpdateActiveOut, &dt);
    EXPECT_TRUE(Rig(camera)->IsUpdatingOut());
    // A second activation clears the updating-out state, so a camera that is taken back while
    // fading out counts as active again.
    Activate(camera);
    EXPECT_FALSE(Rig(camera)->IsUpdatingOut());
    // Terminating an active camera must post an unregistration, or the manager would keep a
    // request for a camera that is gone.
    Instance(camera)->Terminate();
    const std::vector<GLPostedMessage*> posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]->muiId, CameraMsg::kUnregister);
    RegisterCamData request{};
    std::memcpy(&request, posted[0]->mpPayload, sizeof(request));
    // The request carries 14 and 3 although this camera never registered. Unregistrations after a
    // register action with priority 6 carry the same pair.
    EXPECT_EQ(request.muiPriority, 14u);
    EXPECT_EQ(request.muiLayer, 3u);
    EXPECT_EQ(request.mhCamera, camera->GetHandle());
}

TEST_F(BaseCameraControllerTest, TimeToLiveUnregistersTheCameraWhenItFires)
{
    GOGameObj* camera = Camera("X", {});
    float seconds = 2.0f;
    Send(camera, CameraMsg::kCreateTimeToLive, &seconds);
    ASSERT_TRUE(Rig(camera)->HasTimeToLive());
    const GOTimer* timer = GOTimer::Get(Rig(camera)->GetTimeToLiveTimer());
    ASSERT_NE(timer, nullptr);
    EXPECT_FLOAT_EQ(timer->interval, 2.0f);
    EXPECT_EQ(timer->id, BaseCameraController::kTimeToLiveTimerId);
    // Creating the timer posts no request by itself.
    EXPECT_EQ(TakeRequests(), std::vector<std::string>{});

    // Another timer of the object does nothing.
    FireTimer(camera, 0x1234);
    EXPECT_EQ(TakeRequests(), std::vector<std::string>{});
    EXPECT_TRUE(Rig(camera)->HasTimeToLive());

    // The two steps of FireTimeToLive are done by hand here so that the state between them can be
    // checked.
    FireTimer(camera, BaseCameraController::kTimeToLiveTimerId);
    EXPECT_TRUE(Rig(camera)->HasTimeToLive()) << "handled at the flush point, not inside the timer walk";
    mLogicMgr->ProcessPostedMessages(mLogicMgr->GetNextPhase());
    EXPECT_FALSE(Rig(camera)->HasTimeToLive());
    EXPECT_EQ(TakeRequests(), std::vector<std::string>{"U 14 3"});
}

TEST_F(BaseCameraControllerTest, TimeToLiveRestartsOnCameraInputWhenAsked)
{
    GOGameObj* camera = Camera("X", {});
    Activate(camera);
    float seconds = 2.0f;
    Send(camera, CameraMsg::kCreateTimeToLive, &seconds);
    GOTimer* timer = GOTimer::Get(Rig(camera)->GetTimeToLiveTimer());
    ASSERT_NE(timer, nullptr);
    mInputs = {{67, 0.5f}};
    // The elapsed time is set by hand, so that both a restart and the lack of one can be seen
    // without running the timers.
    timer->elapsed = 1.5f;
    Send(camera, CameraMsg::kUpdateActive, &mafDelta[0]);
    EXPECT_FLOAT_EQ(timer->elapsed, 1.5f) << "no restart unless asked";
    uint8_t restart = 1;
    Send(camera, CameraMsg::kRestartTimeToLiveOnInput, &restart);
    // Same input and same time step as the update before; only the restart flag differs.
    Send(camera, CameraMsg::kUpdateActive, &mafDelta[0]);
    // The timer is rewound in place and keeps running, so the pointer fetched earlier still refers
    // to the one in use.
    EXPECT_FLOAT_EQ(timer->elapsed, 0.0f);
    EXPECT_NE(timer->flags & GOTimer::kFlagRunning, 0u);
}

// Every scenario ends with the hero's pause count back at 0 once the camera
// is gone, however the actions are combined.
TEST_F(BaseCameraControllerTest, RegisterActionsPauseTheHeroAndAlwaysRelease)
{
    // One event in the life of a camera. The last three fields matter only for 'R'.
    struct Step {
        char what; // 'R' register action, 'U' unregister action, 'T' time to live fires, 'E' evicted
        bool unregisterOnInput;
        float timeToLive;
        bool pause;
    };
    struct Case {
        const char* name;
        float probability;
        std::vector<Step> steps;
        int32_t pausedAfterFirst;
        // Counts pause and release messages together, so one pause and its release make 2.
        uint32_t pauseMessages;
        std::vector<std::string> requests;
    };
    // A camera holds at most one pause, however many pausing actions it gets. A later register
    // action that does not pause, or that unregisters on input, gives the pause back, and a first
    // action with unregister on input never takes it. A refused registration pauses and releases
    // within the same step, hence 0 after the first step but 2 messages. Eviction releases without
    // posting an unregistration, as the slot is already lost.
    const Case cases[] = {
        {"pause then unregister", 1.0f, {{'R', false, 0, true}, {'U', false, 0, false}}, 1, 2, {"R 6 2", "U 14 3"}},
        {"pause and unregister on input",
         1.0f,
         {{'R', true, 0, true}, {'U', false, 0, false}},
         0,
         0,
         {"R 6 2", "U 14 3"}},
        {"second action without pause",
         1.0f,
         {{'R', false, 0, true}, {'R', false, 0, false}},
         1,
         2,
         {"R 6 2", "R 6 2"}},
        {"second action with unregister on input",
         1.0f,
         {{'R', false, 0, true}, {'R', true, 0, true}},
         1,
         2,
         {"R 6 2", "R 6 2"}},
        {"two pauses count once",
         1.0f,
         {{'R', false, 0, true}, {'R', false, 0, true}, {'U', false, 0, false}},
         1,
         2,
         {"R 6 2", "R 6 2", "U 14 3"}},
        {"refused registration", 0.0f, {{'R', false, 0, true}}, 0, 2, {}},
        {"time to live releases", 1.0f, {{'R', false, 2.0f, true}, {'T', false, 0, false}}, 1, 2, {"R 6 2", "U 14 3"}},
        {"eviction releases", 1.0f, {{'R', false, 2.0f, true}, {'E', false, 0, false}}, 1, 2, {"R 6 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counters live in the rig and would otherwise carry over from the case before.
        miHeroPauseCount = 0;
        muiHeroPauseMessages = 0;
        GOGameObj* camera = Camera("X", {}, 1.0f, c.probability);
        std::vector<std::string> requests;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            if (step.what == 'R') {
                // The action counts as handled even when the registration is refused, so the
                // return value does not tell whether a request was posted.
                EXPECT_EQ(FireAction(camera, true, 6, step.unregisterOnInput, step.timeToLive, step.pause), 1u);
            } else if (step.what == 'U') {
                EXPECT_EQ(FireAction(camera, false), 1u);
            } else if (step.what == 'T') {
                FireTimeToLive(camera);
            } else {
                Send(camera, CameraMsg::kEvicted, nullptr);
            }
            // Checked in the middle because the final count of 0 would also hold for a camera that
            // never paused the hero.
            if (i == 0) {
                EXPECT_EQ(miHeroPauseCount, c.pausedAfterFirst);
            }
            // Collected after each step, which keeps the requests in the order of the actions that
            // caused them.
            for (const std::string& request : TakeRequests())
                requests.push_back(request);
        }
        EXPECT_EQ(miHeroPauseCount, 0);
        EXPECT_FALSE(Rig(camera)->IsHeroPaused());
        EXPECT_EQ(muiHeroPauseMessages, c.pauseMessages);
        EXPECT_EQ(requests, c.requests);
    }
}

TEST_F(BaseCameraControllerTest, OtherActionsAreNotHandled)
{
    GOGameObj* camera = Camera("X", {});
    struct {
        BaseArgs header;
        uint32_t muiValue;
    } action{{16, 0x12345678, 1}, 0};
    ActionContext context(kNoGameObjHandle, 0);
    context.mpAction = &action.header;
    // An action with an unknown identifier has to be answered with 0, where the two known ones
    // answer 1.
    EXPECT_EQ(Send(camera, TriggerUtil::kMsgDoAction, &context), 0u);
}

TEST_F(BaseCameraControllerTest, UnregisterOnInput)
{
    struct Case {
        std::map<uint32_t, float> inputs;
        uint32_t button;
        bool unregisters;
    };
    // Axes 51 and 52 are compared by size, so -0.06 counts as much as 0.06, and 0.05 is still too
    // small. Axes 67 and 68 are squared first, so a raw 0.2 does not count although it is above
    // 0.06. Buttons 53, 54 and 60 count by themselves, and 57 does not.
    const Case cases[] = {
        {{}, 0, false},
        {{{51, 0.06f}}, 0, true},
        {{{52, -0.06f}}, 0, true},
        {{{51, 0.05f}}, 0, false},
        {{{67, 0.3f}}, 0, true},   // squared: 0.09
        {{{68, -0.2f}}, 0, false}, // squared: 0.04
        {{}, 53, true},
        {{}, 54, true},
        {{}, 60, true},
        {{}, 57, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inputs.size() << " " << c.button);
        // Input left over from the case before could trigger the unregistration before the step
        // under test.
        mInputs = {};
        mButtonsDown = {};
        GOGameObj* camera = Camera("X", {});
        FireAction(camera, true, 6, true);
        Activate(camera);
        // Discards the registration request posted by the action, so that the later check sees
        // only what the input caused.
        TakeRequests();
        mInputs = c.inputs;
        if (c.button != 0)
            mButtonsDown.push_back(c.button);
        Send(camera, CameraMsg::kUpdateActive, &mafDelta[0]);
        EXPECT_EQ(TakeRequests(), c.unregisters ? std::vector<std::string>{"U 14 3"} : std::vector<std::string>{});
        // Asking to unregister also clears the setting, and this is what stops the repeat below,
        // where the input is still held.
        EXPECT_EQ(Rig(camera)->UnregistersOnInput(), !c.unregisters);
        // Once gone, the camera does not ask again.
        Send(camera, CameraMsg::kUpdateActive, &mafDelta[0]);
        EXPECT_EQ(TakeRequests(), std::vector<std::string>{});
    }
}

TEST_F(BaseCameraControllerTest, AlternateInputCountFollowsTheOption)
{
    BaseCameraController::EnableAlternateInput(true);
    EXPECT_EQ(BaseCameraController::smiEnabledAlternateInputRefCount, 0) << "option off: not counted";
    BaseCameraController::EnableAlternateInput(false);
    EXPECT_EQ(BaseCameraController::smiEnabledAlternateInputRefCount, 0) << "never below 0";
    GameManager::smbGyroEnabled = true;
    BaseCameraController::EnableAlternateInput(true);
    BaseCameraController::EnableAlternateInput(true);
    // Needs a count above 0 and the option turned on. Switching the option off hides the count but
    // does not clear it.
    EXPECT_TRUE(BaseCameraController::IsEnabledAlternateInput());
    GameManager::smbGyroEnabled = false;
    EXPECT_FALSE(BaseCameraController::IsEnabledAlternateInput());
    BaseCameraController::EnableAlternateInput(false);
    // Counting down may not depend on the option: a user who enabled the input before the option
    // went off would otherwise leave the count too high.
    EXPECT_EQ(BaseCameraController::smiEnabledAlternateInputRefCount, 1) << "counts down with the option off";
    BaseCameraController::ResetAlternateInput();
    EXPECT_EQ(BaseCameraController::smiEnabledAlternateInputRefCount, 0);
}

TEST_F(BaseCameraControllerTest, GyroscopeTurnsTheAngles)
{
    const float dt = 0.5f;
    // The gyroscope reports turns per second, so a speed of 0.2 is about 1.257 radians per second.
    const float turn = skfTwoPi; // one turn per second in radians per second
    struct Case {
        const char* name;
        float speed[3];
        float pitch;
        bool changed;
        float yawStep;
        float pitchStep;
    };
    // Each step is speed * turn * dt * sensitivity. A speed of 0.2 gives 0.2 * 6.283 * 0.5 * 2 =
    // 1.257 of yaw, and 0.1 gives 0.628 of pitch, cut to 0.503 by the factor 0.8 when turning
    // down. Close to the vertical, the yaw comes from the second axis with its sign reversed. A
    // speed of 0.01 is 0.063 radians per second, below the dead zone of 0.1.
    const Case cases[] = {
        {"up and round", {0.1f, 0.3f, 0.2f}, 0.0f, true, 0.2f * turn * dt * 2.0f, -0.1f * turn * dt * 2.0f},
        {"down is slower", {-0.1f, 0.0f, 0.0f}, 0.0f, true, 0.0f, 0.1f * turn * dt * 0.8f * 2.0f},
        {"near vertical: yaw from the other axis",
         {0.0f, 0.3f, 0.2f},
         skfHalfPi - 0.1f,
         true,
         -0.3f * turn * dt * 2.0f,
         0.0f},
        {"inside the dead zone", {0.01f, 0.0f, -0.01f}, 0.0f, false, 0.0f, 0.0f},
    };
    // Sensitivity 2, dead zone 0.1 radians per second.
    GlobalParams(2.0f, 0.1f);
    GOGameObj* camera = Camera("X", {});
    // The option must be on before the next call, because a request made while it is off is not
    // counted.
    GameManager::smbGyroEnabled = true;
    BaseCameraController::EnableAlternateInput(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mGyro = nn::hid::GyroscopeStatus{};
        std::copy(std::begin(c.speed), std::end(c.speed), mGyro.speed);
        // The angles are yaw, then pitch, and the call adds to them, so the starting pitch also
        // selects the near-vertical case.
        BXVector2 angles(0.0f, c.pitch);
        EXPECT_EQ(Rig(camera)->AddAngleFromAlternateInput(angles, dt), c.changed);
        EXPECT_NEAR(angles.x, c.yawStep, 1e-5f);
        EXPECT_NEAR(angles.y, c.pitch + c.pitchStep, 1e-5f);
    }

    // Well outside the dead zone, so the refusals below can only come from manual control being
    // off and then from the count being back at 0.
    mGyro.speed[2] = 0.5f;
    BXVector2 angles(0.0f, 0.0f);
    BaseCameraController::smbManualControlActivated = 0;
    EXPECT_FALSE(Rig(camera)->AddAngleFromAlternateInput(angles, dt));
    BaseCameraController::smbManualControlActivated = 1;
    BaseCameraController::EnableAlternateInput(false);
    EXPECT_FALSE(Rig(camera)->AddAngleFromAlternateInput(angles, dt));
    EXPECT_EQ(angles.x, 0.0f);
}

// A package without the global camera parameters: the gyroscope adds nothing.
TEST_F(BaseCameraControllerTest, GyroscopeWithoutGlobalParametersAddsNothing)
{
    GOGameObj* camera = Camera("X", {});
    GameManager::smbGyroEnabled = true;
    BaseCameraController::EnableAlternateInput(true);
    // One turn per second on two axes with both switches on leaves the missing parameters as the
    // only reason for adding nothing.
    mGyro.speed[0] = 1.0f;
    mGyro.speed[2] = 1.0f;
    BXVector2 angles(0.0f, 0.0f);
    EXPECT_FALSE(Rig(camera)->AddAngleFromAlternateInput(angles, 0.1f));
    EXPECT_EQ(angles.x, 0.0f);
    EXPECT_EQ(angles.y, 0.0f);
}

// Engine message 18 resets the camera; only the manager's active camera
// enters again (which reads its blend time back from its arguments).
TEST_F(BaseCameraControllerTest, RefreshEntersAgainOnlyWhenActiveAtTheManager)
{
    GOGameObj* manager = Manager();
    GOGameObj* active = Camera("A", {}, 1.0f);
    GOGameObj* other = Camera("B", {}, 1.0f);
    Register(active, 5, 0);
    RunFrame(manager);
    ASSERT_EQ(TheManager(manager)->GetActiveCamera(), active->GetHandle());
    // This camera has been activated, but the manager did not choose it, so its own active state
    // alone must not make it enter again.
    Send(other, CameraMsg::kActivate, &mRecord);
    // Differs from the 1.0 in the cameras' arguments, which makes it visible whether a camera read
    // them again.
    float blend = 5.0f;
    Send(active, CameraMsg::kSetBlendTime, &blend);
    Send(other, CameraMsg::kSetBlendTime, &blend);
    Send(active, CameraMsg::kRefresh, nullptr);
    Send(other, CameraMsg::kRefresh, nullptr);
    EXPECT_FLOAT_EQ(Rig(active)->GetBlendTime(), 1.0f);
    EXPECT_FLOAT_EQ(Rig(other)->GetBlendTime(), 5.0f);
}

// The hero jumps to a new start frame with the same axes: only the anchor
// position blends, over 0.3 s; a camera blending in takes the jump at once.
TEST_F(BaseCameraControllerTest, PlayAndMoveBlendsOnlyWhatChanged)
{
    for (const bool inTransition : {false, true}) {
        SCOPED_TRACE(inTransition ? "in transition" : "active");
        // The first pass leaves the hero at x = 3, so he has to go back before the second.
        GLAPIGameObj::SetPos(mHero->GetHandle(), nullptr, nullptr, nullptr, &BXVector3::sZero);
        GOGameObj* camera = Camera("X", {0, 0, -5});
        Activate(camera);
        if (inTransition) {
            CamTransition t = From({0, 0, -5}, CAMERA_TRANSITION_CUT);
            Send(camera, CameraMsg::kEnterTransition, &t);
        }
        const BXVector3 target(3, 0, 0);
        ApplyPlayAndMove_MsgData move{BXMatrix3::sIdentity, target};
        // Sent while the hero still stands at the origin; he is moved only afterwards. The axes
        // are the same before and after, so x is the only thing left to blend.
        Send(camera, CameraMsg::kApplyPlayAndMove, &move);
        GLAPIGameObj::SetPos(mHero->GetHandle(), nullptr, nullptr, nullptr, &target);
        float dt = 0.1f;
        Send(camera, CameraMsg::kUpdateActive, &dt);
        // Holds three axes in rows of four floats, which puts the diagonal at 0, 5 and 10, and
        // then the position at 12 to 14.
        float frame[15] = {};
        Send(camera, CameraMsg::kGetAnchorPosOri, frame);
        // Anchor position plus the point-of-interest offset (0, 1, 0).
        EXPECT_NEAR(frame[12], inTransition ? 3.0f : 1.0f, 1e-5f);
        EXPECT_NEAR(frame[13], 1.0f, 1e-5f);
        EXPECT_FLOAT_EQ(frame[0], 1.0f) << "axes unchanged";
        EXPECT_FLOAT_EQ(frame[10], 1.0f);
        Send(camera, CameraMsg::kUpdateActive, &dt);
        Send(camera, CameraMsg::kGetAnchorPosOri, frame);
        // Each update of 0.1 s covers a third of the 0.3 s blend, so x goes 1, 2, 3 over the 3
        // units of the jump.
        EXPECT_NEAR(frame[12], inTransition ? 3.0f : 2.0f, 1e-5f);
        Send(camera, CameraMsg::kUpdateActive, &dt);
        Send(camera, CameraMsg::kGetAnchorPosOri, frame);
        EXPECT_NEAR(frame[12], 3.0f, 1e-5f);
    }
}

// Looseness: a lag direction along +x lets the anchor trail behind a hero
// running toward +x (within the maximum lag); the opposite direction keeps
// it on the hero.
TEST_F(BaseCameraControllerTest, AnchorLagsBehindTheHerosMotion)
{
    for (const float direction : {1.0f, -1.0f}) {
        SCOPED_TRACE(direction);
        GLAPIGameObj::SetPos(mHero->GetHandle(), nullptr, nullptr, nullptr, &BXVector3::sZero);
        // The arguments are edited while a camera is being created, so this has to be set before
        // the Camera call. The direction is captured by value and stays the one of this pass.
        mEditArgs = [direction](CameraArgs& args) {
            args.mafLag[0] = direction; // lag direction x
            args.mafLag[3] = 1.0f;      // maximum lag along x
            args.mafReturnRate[0] = 0.1f;
        };
        GOGameObj* camera = Camera("X", {0, 0, -5});
        Activate(camera);
        float dt = 0.1f;
        const BXVector3 hero(0.5f, 0, 0);
        GLAPIGameObj::SetPos(mHero->GetHandle(), nullptr, nullptr, nullptr, &hero);
        Send(camera, CameraMsg::kUpdateActive, &dt);
        float frame[15] = {};
        Send(camera, CameraMsg::kGetAnchorPosOri, frame);
        if (direction > 0.0f) {
            EXPECT_LT(frame[12], 0.5f - 1e-3f) << "trails behind";
            // The hero is at 0.5 and the maximum lag is 1, so the anchor may not fall behind -0.5.
            EXPECT_GE(frame[12], -0.5f) << "within the maximum lag";
        } else {
            EXPECT_NEAR(frame[12], 0.5f, 1e-5f);
        }
    }
}

} // namespace

} // namespace BaseCameraControllerTest_cpp
