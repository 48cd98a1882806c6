/*
 * Checks how the camera manager chooses a point of interest, holds the view on it and lets it go.
 * Tests place points with Point, describe them with Details, register them and call Step for a
 * frame; they then read the current point, the stored list, or the messages the camera received. A
 * frame lasts 0.25 s here, so a lock time of 2 s spans 8 frames. The camera trace adds up over a
 * test, which is why it is cleared before a count is meant to cover just the frames that follow.
 */
#include <gtest/gtest.h>

#include "POIRig.h"

namespace CameraManagerPOITest_cpp {

namespace {

class CameraManagerPOITest : public POIRig {};

// Two points, A then B in registration order; which one is current.
struct SelectionCase {
    const char* mpName;
    float mfDistanceA;
    // The largest distance at which A may be chosen. B has 30 in every case.
    float mfMaxA;
    bool mbAOffScreen;
    bool mbABehind;
    bool mbAHidden;
    float mfDistanceB;
    bool mbBOffScreen;
    // '-' stands for no current point.
    char mcExpected; // 'A', 'B' or '-'
};

TEST_F(CameraManagerPOITest, ChoosesNearestPointInRangeOnScreenAndUnhidden)
{
    // The range limit is inclusive: at distance 10 a limit of 10 still admits A, while 9.5 leaves
    // the choice to B.
    const SelectionCase cases[] = {
        {"nearer wins", 10, 30, false, false, false, 20, false, 'A'},
        {"off screen", 10, 30, true, false, false, 20, false, 'B'},
        {"behind camera", 10, 30, false, true, false, 20, false, 'B'},
        {"hidden", 10, 30, false, false, true, 20, false, 'B'},
        {"exactly at max distance", 10, 10, false, false, false, 20, false, 'A'},
        {"beyond max distance", 10, 9.5f, false, false, false, 20, false, 'B'},
        {"tie: last wins", 20, 30, false, false, false, 20, false, 'B'},
        {"none eligible", 10, 30, true, false, false, 20, true, '-'},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.mpName);
        // The points lie on different axes, so their positions differ even in the tie at distance
        // 20. The lists below name points by position and could not tell them apart otherwise.
        const BXVector3 posA(0.0f, 0.0f, c.mfDistanceA);
        const BXVector3 posB(c.mfDistanceB, 0.0f, 0.0f);
        GOGameObj* a = Point(posA);
        GOGameObj* b = Point(posB);
        // Positions from the previous case would still apply to the new points, as several cases
        // use the same places.
        mOffScreen.clear();
        mBehind.clear();
        mHidden.clear();
        if (c.mbAOffScreen)
            mOffScreen.push_back(posA);
        if (c.mbABehind)
            mBehind.push_back(posA);
        if (c.mbAHidden)
            mHidden.push_back(posA);
        if (c.mbBOffScreen)
            mOffScreen.push_back(posB);
        // A goes first in each case. The tie depends on this order, since the point registered
        // last wins at equal distance.
        RegisterPoint(Details(a, c.mfMaxA));
        RegisterPoint(Details(b, 30.0f));
        Step();
        const GameObjHandle expected = c.mcExpected == 'A'   ? a->GetHandle()
                                       : c.mcExpected == 'B' ? b->GetHandle()
                                                             : kNoGameObjHandle;
        EXPECT_EQ(Current(), expected);
        // This message empties the list, so the points of one case cannot compete in the next.
        SendToManager(CameraManagerPOI::kMsgSectionReady, nullptr);
        EXPECT_EQ(POI().GetCount(), 0u);
    }
}

TEST_F(CameraManagerPOITest, LeavingTheViewHandsOverInTheSameFrame)
{
    GOGameObj* a = Point(BXVector3(0, 0, 10));
    GOGameObj* b = Point(BXVector3(0, 0, 20));
    RegisterPoint(Details(a, 30.0f));
    RegisterPoint(Details(b, 30.0f));
    Step();
    EXPECT_EQ(Current(), a->GetHandle());
    // The hidden-point ray goes from the lens to the point with the
    // environment mask 1.
    ASSERT_FALSE(mRays.empty());
    EXPECT_EQ(mRays.back().environmentMask, 1u);
    mOffScreen.push_back(BXVector3(0, 0, 10));
    // A single frame both drops the point that left the view and picks the next one, with no frame
    // in between without a point.
    Step();
    EXPECT_EQ(Current(), b->GetHandle());
}

TEST_F(CameraManagerPOITest, ExclusivePointIgnoresRangeAndViewAndIsReplaced)
{
    GOGameObj* near = Point(BXVector3(0, 0, 5));
    GOGameObj* first = Point(BXVector3(0, 0, 500));
    GOGameObj* second = Point(BXVector3(0, 0, 600));
    mOffScreen.push_back(BXVector3(0, 0, 500));
    RegisterPoint(Details(near, 30.0f));
    // Placed at 500 with a maximum distance of 1 and off screen, this point fails the ordinary
    // tests that the near one passes. Being exclusive is what makes it current.
    CameraManagerPOIDetails exclusive = Details(first, 1.0f);
    exclusive.mbExclusive = 1;
    RegisterPoint(exclusive);
    Step();
    EXPECT_EQ(Current(), first->GetHandle());
    GameObjHandle answer = 0;
    SendToManager(CameraManagerPOI::kMsgGetExclusive, &answer);
    EXPECT_EQ(answer, first->GetHandle());

    // Only the object changes. A second exclusive registration takes the place of the first and
    // does not wait for it to be withdrawn.
    exclusive.mhObject = second->GetHandle();
    RegisterPoint(exclusive);
    Step();
    EXPECT_EQ(Current(), second->GetHandle());
    SendToManager(CameraManagerPOI::kMsgGetExclusive, &answer);
    EXPECT_EQ(answer, second->GetHandle());

    // The exclusive point is forgotten during the call, and the first one does not come back. The
    // next frame returns to the ordinary choice.
    UnregisterPoint(second);
    SendToManager(CameraManagerPOI::kMsgGetExclusive, &answer);
    EXPECT_EQ(answer, kNoGameObjHandle);
    Step();
    EXPECT_EQ(Current(), near->GetHandle());
}

// Lock time 2 s at 0.25 s a frame. Per frame: pans sent, releases sent.
TEST_F(CameraManagerPOITest, LockTimeTimeline)
{
    GOGameObj* a = Point(BXVector3(0, 0, 10));
    RegisterPoint(Details(a, 30.0f, 2.0f));
    std::string timeline;
    // Runs one frame and adds one letter: P for a pan sent, R for a release, a dot for neither.
    // Clearing the trace first makes the counts those of this frame.
    auto frame = [&](bool input) {
        mInputs[BaseCameraController::kInputCamMoveX] = input ? 1.0f : 0.0f;
        CameraTrace().clear();
        Step();
        timeline += CamGot(kPanKeep) == 1 ? 'P' : CamGot(kStopPan) == 1 ? 'R' : '.';
    };
    frame(false); // the look starts at once
    frame(false);
    frame(true); // release, timer restarts
    frame(true); // 0.5 s of input
    for (int i = 0; i < 8; ++i)
        frame(false);
    // The look returns 1.5 s after the input stopped (7 frames of 0.25 s
    // after the first quiet frame).
    EXPECT_EQ(timeline, "PPR.......PP");

    // Input lasting 3 s: the look returns in the first quiet frame.
    timeline.clear();
    // 12 frames of input are longer than the 2 s lock time. The time runs out meanwhile, but the
    // look stays released until a frame without input.
    for (int i = 0; i < 12; ++i)
        frame(true);
    frame(false);
    EXPECT_EQ(timeline, "R...........P");
}

TEST_F(CameraManagerPOITest, ReleaseSendsStopAndAutoRotationOnce)
{
    GOGameObj* a = Point(BXVector3(0, 0, 10));
    RegisterPoint(Details(a, 30.0f, 2.0f));
    Step();
    EXPECT_EQ(CamGot(kPanKeep), 1u);
    EXPECT_EQ(CamGot(kAutoRotation), 1u); // off while held
    CameraTrace().clear();
    mInputs[BaseCameraController::kInputCamMoveX] = 1.0f;
    Step();
    Step();
    // Two frames of input give one release; the second finds the look already let go.
    EXPECT_EQ(CamGot(kStopPan), 1u);
    EXPECT_EQ(CamGot(kAutoRotation), 1u);
    // A small input does not release.
    mInputs[BaseCameraController::kInputCamMoveX] = 0.0f;
    // 8 quiet frames are 2 s, enough for the look to be held again before the small input is
    // tried.
    for (int i = 0; i < 8; ++i)
        Step();
    CameraTrace().clear();
    mInputs[BaseCameraController::kInputCamMoveX] = 0.5f; // squared 0.25, its square 0.0625
    Step();
    EXPECT_EQ(CamGot(kStopPan), 0u);
    EXPECT_EQ(CamGot(kPanKeep), 1u);
}

TEST_F(CameraManagerPOITest, LockTimeZeroIgnoresInput)
{
    GOGameObj* a = Point(BXVector3(0, 0, 10));
    RegisterPoint(Details(a, 30.0f, 0.0f));
    mInputs[BaseCameraController::kInputCamMoveX] = 1.0f;
    for (int i = 0; i < 4; ++i)
        Step();
    // One pan for each of the 4 frames, although the input is at the level that releases a point
    // with a lock time.
    EXPECT_EQ(CamGot(kPanKeep), 4u);
    EXPECT_EQ(CamGot(kStopPan), 0u);
}

TEST_F(CameraManagerPOITest, InstantLookTurnsIntoPanWhenThePointMoves)
{
    GOGameObj* a = Point(BXVector3(0, 0, 10));
    CameraManagerPOIDetails details = Details(a, 30.0f);
    details.mbInstantLook = 1;
    RegisterPoint(details);
    Step();
    EXPECT_EQ(CamGot(kPanInstant), 1u);
    EXPECT_EQ(CamGot(kPanKeep), 0u);
    // About 2.9 degrees seen from the camera: still instant.
    MoveTo(a, BXVector3(0.5f, 0, 10));
    mOffScreen.clear();
    CameraTrace().clear();
    Step();
    EXPECT_EQ(CamGot(kPanInstant), 1u);
    // About 11 degrees: a smooth pan from now on.
    MoveTo(a, BXVector3(2.0f, 0, 10));
    // Here it is atan(2 / 10), about 11.3 degrees, which is past the limit. The flag itself is
    // dropped, so later frames pan as well.
    CameraTrace().clear();
    Step();
    EXPECT_EQ(CamGot(kPanInstant), 0u);
    EXPECT_EQ(CamGot(kPanKeep), 1u);
    EXPECT_FALSE(POI().IsInstantLook());
}

TEST_F(CameraManagerPOITest, FieldOfViewAppliedAndReleasedAtOnceOnUnregister)
{
    GOGameObj* a = Point(BXVector3(0, 0, 10));
    RegisterPoint(Details(a, 30.0f));
    Step();
    EXPECT_TRUE(PointFov().IsSet());
    EXPECT_FLOAT_EQ(PointFov().mfValue, 0.8f);
    CameraTrace().clear();
    UnregisterPoint(a);
    // The field of view request and the current point are both gone before another frame runs. The
    // single message counted here is the release.
    EXPECT_FALSE(PointFov().IsSet());
    EXPECT_EQ(CamGot(kSetCameraProperties), 1u);
    EXPECT_EQ(Current(), kNoGameObjHandle);
    // Released once only.
    Step();
    EXPECT_EQ(CamGot(kSetCameraProperties), 1u);
}

TEST_F(CameraManagerPOITest, FullListIgnoresNewPointsAndUpdatesKnownOnes)
{
    std::vector<GOGameObj*> points;
    for (int i = 0; i < 11; ++i) {
        // Each point lies one unit farther than the last, and all are in range, so the list's size
        // decides who gets in.
        points.push_back(Point(BXVector3(0, 0, 10.0f + float(i))));
        RegisterPoint(Details(points.back(), 30.0f));
    }
    EXPECT_EQ(POI().GetCount(), CameraManagerPOI::kMaxPoints);
    for (uint32_t i = 0; i < CameraManagerPOI::kMaxPoints; ++i)
        EXPECT_EQ(POI().GetEntry(i).mhObject, points[i]->GetHandle());
    // A second registration of a known point overwrites its entry.
    RegisterPoint(Details(points[3], 50.0f));
    EXPECT_EQ(POI().GetCount(), CameraManagerPOI::kMaxPoints);
    // The maximum distance is stored squared: 50 * 50 = 2500.
    EXPECT_FLOAT_EQ(POI().GetEntry(3).mfMaxDistanceSq, 2500.0f);
    UnregisterPoint(points[3]);
    EXPECT_EQ(POI().GetCount(), CameraManagerPOI::kMaxPoints - 1);
    // The entries behind the removed one move down and keep their order.
    EXPECT_EQ(POI().GetEntry(3).mhObject, points[4]->GetHandle());
}

TEST_F(CameraManagerPOITest, KilledCurrentPointIsReleasedOnceAndRemoved)
{
    GOGameObj* a = Point(BXVector3(0, 0, 10));
    GOGameObj* b = Point(BXVector3(0, 0, 20));
    // The farther point is registered first, so the nearer one is current because of its distance.
    RegisterPoint(Details(b, 30.0f));
    RegisterPoint(Details(a, 30.0f, 2.0f));
    Step();
    ASSERT_EQ(Current(), a->GetHandle());
    CameraTrace().clear();
    GLAPIGameObj::Kill(a->GetHandle(), nullptr);
    // This frame releases the dead point and takes it off the list; the other point is checked for
    // after one more.
    Step();
    EXPECT_EQ(CamGot(kStopPan), 1u);
    EXPECT_EQ(CamGot(kSetCameraProperties), 1u);
    EXPECT_FALSE(PointFov().IsSet());
    EXPECT_EQ(POI().GetCount(), 1u);
    EXPECT_EQ(POI().GetEntry(0).mhObject, b->GetHandle());
    Step();
    EXPECT_EQ(Current(), b->GetHandle());
    // Still one: the trace was not cleared, so the second frame sent no further release.
    EXPECT_EQ(CamGot(kStopPan), 1u);
}

TEST_F(CameraManagerPOITest, SelectorOrHeroStatesDropThePointUnlessKept)
{
    GOGameObj* a = Point(BXVector3(0, 0, 10));
    CameraManagerPOIDetails details = Details(a, 30.0f);
    RegisterPoint(details);
    Step();
    CameraTrace().clear();
    PlayerData::mbIsWebRushSelectorActive = true;
    Step();
    EXPECT_EQ(CamGot(kStopPan), 1u);
    EXPECT_EQ(CamGot(kPanKeep), 0u);
    // The flag belongs to the registration, so registering the known point again is how it is
    // changed.
    details.mbKeepWhileSelector = 1;
    RegisterPoint(details);
    CameraTrace().clear();
    Step();
    EXPECT_EQ(CamGot(kPanKeep), 1u);
    PlayerData::mbIsWebRushSelectorActive = false;
    // The flag set above covers the selector but not this hero state, so the point is dropped
    // again and its field of view with it.
    PlayerData::smuiHeroStateFlags = 0x4;
    CameraTrace().clear();
    Step();
    EXPECT_EQ(CamGot(kPanKeep), 0u);
    EXPECT_FALSE(PointFov().IsSet());
}

} // namespace

} // namespace CameraManagerPOITest_cpp
