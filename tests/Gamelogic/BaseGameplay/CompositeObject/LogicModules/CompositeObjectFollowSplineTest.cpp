/*
 * Runs a spline-following module on a composite object against a fake straight spline and checks
 * where the object is after fixed time steps. SetUp swaps the game-object and spline API tables
 * for copies whose replaced entries use fixture fields, so a position the module sets comes back
 * on its next query. Each test turns a Fields value into a binary argument block, makes the object
 * and runs a frame of zero length before the timed ones. Results are read from the recorded x
 * values, the module's state and distance, and the actions collected in mFired.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectFollowSpline.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include <gtest/gtest.h>

#include "../CompositeObjectFixture.h"
#include "Engine/GameLogic/GLAPIBSpline.h"

namespace CompositeObjectFollowSplineTest_cpp {

namespace {

using Follow = CompositeObjectFollowSpline;
constexpr uint32_t kSplineName = 0x5B1;
constexpr GameObjHandle kSpline = 0x5B10;
// The spline: a straight line of 10 units along +x.
constexpr float kLength = 10.0f;
constexpr float kStep = 0.1f;
constexpr uint32_t kEndCode = 0xC1;

struct Fields {
    float speed = 2.0f;
    uint32_t start = 1;
    uint32_t orient = 1;
    uint32_t endMode = Follow::ENDMODE_BACK_AND_FORTH;
    uint32_t drive = 1;
    uint32_t useCurve = 0;
    std::vector<std::pair<float, float>> keys;
    float offsetUp = 0.0f;
};

class CompositeObjectFollowSplineTest : public CompositeObjectFixture {
protected:
    // The API tables hold plain function pointers, so the replacement lambdas cannot capture
    // anything and reach the running fixture through this pointer. It is valid between SetUp and
    // TearDown.
    static CompositeObjectFollowSplineTest*& Current()
    {
        static CompositeObjectFollowSplineTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        CompositeObjectFixture::SetUp();
        Current() = this;
        mpPreviousGameObj = gpAPIGameObj;
        mGameObj = *gpAPIGameObj;
        mGameObj.FindGameObjFromCRC = [](GameObjectTypes_e type, unsigned int crc) -> GameObjHandle {
            return type == GAMEOBJ_SPLINE && crc == kSplineName ? kSpline : kNoGameObjHandle;
        };
        mGameObj.GetPos = [](GameObjHandle, GetObjParams*, BUVector3* right, BUVector3* up, BUVector3* at,
                             BUVector3* position) {
            if (right != nullptr)
                *right = BUVector3(1.0f, 0.0f, 0.0f);
            if (up != nullptr)
                *up = BUVector3(0.0f, 1.0f, 0.0f);
            if (at != nullptr)
                *at = BUVector3(0.0f, 0.0f, 1.0f);
            if (position != nullptr)
                *position = Current()->mPosition;
        };
        mGameObj.SetPos = [](GameObjHandle, GetObjParams*, const BUVector3* up, const BUVector3* at,
                             const BUVector3* position) {
            Current()->mSetWithPosition.push_back(position != nullptr);
            if (at != nullptr)
                Current()->mFront = *at;
            if (up != nullptr)
                Current()->mUp = *up;
            if (position != nullptr && !Current()->mbHeld)
                Current()->mPosition = *position;
        };
        gpAPIGameObj = &mGameObj;
        mpPreviousSpline = gpAPIBSpline;
        mSpline = *gpAPIBSpline;
        mSpline.GetLength = [](GameObjHandle handle, GetObjParams*) { return handle == kSpline ? kLength : 0.0f; };
        // The distance is used directly as x and the tangent stays +x, so a front that points to
        // -x must come from the module's own reversal.
        mSpline.GetPosAtDistance = [](GameObjHandle, GetObjParams*, float distance, BUVector3* pos, BUVector3* dir,
                                      BSplineCursor*) {
            *pos = BUVector3(distance, 0.0f, 0.0f);
            *dir = BUVector3(1.0f, 0.0f, 0.0f);
        };
        // The answer is a fraction of the length, not a distance: x = 3 gives 0.3, and points
        // beyond either end are clamped to 0 or 1.
        mSpline.GetNearestPoint = [](GameObjHandle, GetObjParams*, unsigned int, const BUVector3& point, BUVector3*,
                                     BUVector3*) { return std::clamp(point.x / kLength, 0.0f, 1.0f); };
        gpAPIBSpline = &mSpline;
    }

    void TearDown() override
    {
        // The globals point into this fixture, so they go back to the earlier tables before its
        // members are destroyed.
        gpAPIGameObj = mpPreviousGameObj;
        gpAPIBSpline = mpPreviousSpline;
        Current() = nullptr;
        CompositeObjectFixture::TearDown();
    }

    // Writes the record front to back: fixed fields, curve keys, then the end list. Offsets start
    // as zero and are patched once the position of their target is known.
    static std::vector<uint8_t> Block(const Fields& f)
    {
        romwriter::ArgsRecordWriter w(Gameplay::kFollowSplineBlock);
        w.U32(kSplineName).U32(Bits(f.speed)).U32(f.start).U32(f.orient).U32(f.endMode).U32(f.drive);
        w.U16(0).U16(0);
        // The curve record: u16, u16, key offset from its byte 4, key count.
        w.U16(0).U16(0).U32(0).U32(static_cast<uint32_t>(f.keys.size()));
        w.U32(f.useCurve).U32(0).U32(Bits(f.offsetUp)).U32(0);
        const uint32_t keys = w.Pos();
        w.PatchU16(Follow::kArgSpeedCurve + 4, static_cast<uint16_t>(keys - (Follow::kArgSpeedCurve + 4)));
        for (const auto& [time, value] : f.keys)
            w.U32(Bits(time)).U32(Bits(value));
        // This offset counts from its own field, unlike the curve's. The second half is the number
        // of entries, here one listener.
        w.PatchU16(Follow::kArgEndList, static_cast<uint16_t>(w.Pos() - Follow::kArgEndList));
        w.PatchU16(Follow::kArgEndList + 2, 1);
        w.U32(sizeof(GLActionArgs)).U32(kArgsType).U32(1).U32(kListenerHash);
        const uint32_t link = w.Pos();
        w.U16(0).U16(0);
        w.PatchU16(link, static_cast<uint16_t>(w.Pos() - link));
        w.U32(BaseArgs::kHeaderSize).U32(kActionTag | kEndCode).U32(1);
        return w.Build();
    }

    GOGameObj* MakeFollower(const Fields& fields)
    {
        mBlockLists.push_back({Block(fields)});
        GOGameObj* object = Make(mBlockLists.back());
        FlushAll();
        mFired.clear();
        return object;
    }

    static Follow* Module(GOGameObj* object) { return static_cast<Follow*>(Modules(object).mapModules[0]); }

    // Frames of kStep for the given seconds; the position x after each.
    std::vector<float> Run(GOGameObj* object, float seconds)
    {
        std::vector<float> xs;
        // A quotient such as 5.2 / 0.1 can land just below 52 in floating point, and plain
        // truncation would then lose a frame.
        const int frames = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < frames; ++i) {
            Frame(object, kStep);
            xs.push_back(mPosition.x);
        }
        return xs;
    }

    APIGameObj mGameObj{};
    APIGameObj* mpPreviousGameObj = nullptr;
    APIBSpline mSpline{};
    APIBSpline* mpPreviousSpline = nullptr;
    BUVector3 mPosition{0.0f, 0.0f, 0.0f};
    BUVector3 mFront{0.0f, 0.0f, 1.0f};
    BUVector3 mUp{0.0f, 1.0f, 0.0f};
    bool mbHeld = false;
    std::vector<bool> mSetWithPosition;
    // A deque leaves its elements in place when it grows at the end, so a list handed to Make
    // keeps its address when further objects are made.
    std::deque<std::vector<std::vector<uint8_t>>> mBlockLists;
};

TEST_F(CompositeObjectFollowSplineTest, BackAndForthReachesTheEndAtFiveSecondsAndReturnsAtTen)
{
    GOGameObj* object = MakeFollower(Fields{});
    // A frame of zero length lets the module start without covering any distance, which keeps the
    // frame counts below exact.
    Frame(object, 0.0f);
    const std::vector<float> out = Run(object, 5.0f);
    EXPECT_NEAR(out.back(), kLength, 1e-3f);
    EXPECT_NEAR(out[24], 5.0f, 1e-3f);
    EXPECT_GT(mFront.x, 0.99f);
    // The frame that passes the end holds it and turns back; the front
    // follows the reversed tangent.
    const std::vector<float> back = Run(object, 5.1f);
    EXPECT_NEAR(back[0], kLength, 1e-6f);
    // Frame 0 is spent holding the end, so index 25 has moved back 25 * 0.2 = 5 units, and index
    // 50, the last, arrives at 0.
    EXPECT_NEAR(back[25], 5.0f, 1e-3f);
    EXPECT_LT(mFront.x, -0.99f);
    EXPECT_NEAR(back.back(), 0.0f, 1e-3f);
    EXPECT_NEAR(mUp.y, 1.0f, 1e-5f);
    EXPECT_TRUE(mFired.empty());
}

TEST_F(CompositeObjectFollowSplineTest, EndModesAtTheEndOfTheSpline)
{
    struct Case {
        uint32_t mode;
        float xAfter;
        bool active;
        size_t fired;
    };
    // 5.2 s at 2 units a second: 10.4 units asked for.
    const Case cases[] = {
        {Follow::ENDMODE_BACK_AND_FORTH, 9.8f, true, 0},
        {Follow::ENDMODE_LOOP, 0.2f, true, 0},
        {Follow::ENDMODE_ONCE, kLength, false, 1},
    };
    // Of the 52 frames, the 50th reaches 10 and the 51st tries to pass it but is stopped at an end
    // of the spline. The 52nd moves 0.2 from there: 10 - 0.2 = 9.8 going back, 0 + 0.2 = 0.2 after
    // a loop. The once mode stays at 10 and leaves the active state.
    for (const Case& c : cases) {
        Fields fields;
        fields.endMode = c.mode;
        GOGameObj* object = MakeFollower(fields);
        Frame(object, 0.0f);
        const std::vector<float> xs = Run(object, 5.2f);
        EXPECT_NEAR(xs.back(), c.xAfter, 1e-3f) << c.mode;
        EXPECT_EQ(Module(object)->GetCurrentState(0) == Follow::STATE_ACTIVE, c.active) << c.mode;
        // The loop jumps from the end straight to the start.
        if (c.mode == Follow::ENDMODE_LOOP) {
            EXPECT_NEAR(xs[49], kLength, 1e-3f);
            EXPECT_NEAR(xs[50], 0.0f, 1e-6f);
        }
        Run(object, 1.0f);
        EXPECT_EQ(mFired.size(), c.fired) << c.mode;
        mFired.clear();
    }
}

TEST_F(CompositeObjectFollowSplineTest, WithoutDrivingTheDistanceFollowsAHeldObject)
{
    Fields fields;
    fields.drive = 0;
    mPosition = BUVector3(3.0f, 0.0f, 0.0f);
    GOGameObj* object = MakeFollower(fields);
    Frame(object, 0.0f);
    mSetWithPosition.clear();
    Run(object, 2.0f);
    // Two seconds at speed 2 would add 4 units if the module advanced by itself. The distance
    // comes from the nearest point instead: 0.3 * 10 = 3.
    EXPECT_NEAR(Module(object)->GetDistance(), 3.0f, 1e-5f);
    EXPECT_TRUE(std::none_of(mSetWithPosition.begin(), mSetWithPosition.end(), [](bool b) { return b; }));
    mPosition = BUVector3(3.5f, 0.0f, 0.0f);
    Frame(object, kStep);
    EXPECT_NEAR(Module(object)->GetDistance(), 3.5f, 1e-5f);
}

TEST_F(CompositeObjectFollowSplineTest, SpeedCurveByTravelledFractionAndOffsets)
{
    struct Case {
        std::vector<std::pair<float, float>> keys;
        float firstSecond;
    };
    // Two keys 1 -> 3 over the spline; one key holds its value; none stands still.
    const Case cases[] = {
        {{{0.0f, 1.0f}, {1.0f, 3.0f}}, -1.0f},
        {{{0.5f, 4.0f}}, 4.0f},
        {{}, 0.0f},
    };
    for (const Case& c : cases) {
        Fields fields;
        fields.useCurve = 1;
        fields.keys = c.keys;
        fields.offsetUp = 0.5f;
        mPosition = BUVector3(0.0f, 0.0f, 0.0f);
        GOGameObj* object = MakeFollower(fields);
        Frame(object, 0.0f);
        Run(object, 1.0f);
        if (c.firstSecond >= 0.0f) {
            // With one key the speed is 4 along the whole spline, so 10 frames of 0.4 give 4
            // units. Without keys the object stays at the start.
            EXPECT_NEAR(Module(object)->GetDistance(), c.firstSecond, 1e-4f);
        } else {
            // Speeding up from 1: more than 1 unit, less than 3.
            EXPECT_GT(Module(object)->GetDistance(), 1.05f);
            // With linear interpolation the speed is 1 + 2 * x / 10, which steps of 0.1 s turn
            // into 5 * (1.02^10 - 1), about 1.095 units. The bounds leave room around that but
            // rule out a constant speed of 1.
            EXPECT_LT(Module(object)->GetDistance(), 1.3f);
        }
        EXPECT_NEAR(mPosition.y, 0.5f, 1e-5f);
    }
}

} // namespace

} // namespace CompositeObjectFollowSplineTest_cpp
