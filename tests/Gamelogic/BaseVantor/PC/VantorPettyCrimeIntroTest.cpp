/*
 * Checks the petty crime intro in isolation and inside a running hero. The path tests write the
 * two static high points, call BuildCameraPath and compare the spline points it fills in, while
 * the perch target is checked as a plain function of two positions. The hero tests put a crime and
 * perch objects into the fixture's level. To play an intro they send the start message, which only
 * queues the module, and then step frames by hand so that it becomes current, flies, perches and
 * ends. Its progress is read from the module slots, the bars and the body's gravity.
 */
#include "Gamelogic/BaseVantor/PC/VantorPettyCrimeIntro.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../../Common/HUD/HUDWorld.h"

#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "VantorFixture.h"

namespace VantorPettyCrimeIntroTest_cpp {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Infinity in all three coordinates stands for a high point that has not been found.
BXVector3 Invalid()
{
    return BXVector3(kInf, kInf, kInf);
}

// Takes the part of the offset that runs along the line away from it, so the length left over is
// the perpendicular distance. The line is endless in both directions, and a and b must differ or
// there is no direction to normalise.
float DistanceFromLine(const BXVector3& p, const BXVector3& a, const BXVector3& b)
{
    BXVector3 direction = b - a;
    direction.Normalize();
    const BXVector3 offset = p - a;
    return std::sqrt((offset - direction * (offset * direction)).SquaredLength());
}

void ExpectNear(const BXVector3& actual, const BXVector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1.0e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1.0e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1.0e-4f);
}

class VantorPettyCrimeIntroPathTest : public ::testing::Test {
protected:
    // The high points are statics and outlive the fixture object, so they are reset here to keep
    // one test's values out of the next.
    void TearDown() override
    {
        VantorPettyCrimeIntro::smvFirstHighPoint = Invalid();
        VantorPettyCrimeIntro::smvHighestMapPoint = Invalid();
    }

    uint32_t Build(const BXVector3& first, const BXVector3& highest, bool hit)
    {
        VantorPettyCrimeIntro::smvFirstHighPoint = first;
        VantorPettyCrimeIntro::smvHighestMapPoint = highest;
        return VantorPettyCrimeIntro::BuildCameraPath(mStart, mEnd, hit, mPoints);
    }

    // A level path 50 long at height 8. A test may overwrite these ends freely, since each test
    // gets a new fixture object.
    BXVector3 mStart{0.0f, 8.0f, 0.0f};
    BXVector3 mEnd{0.0f, 8.0f, 50.0f};
    BSplinePoint mPoints[VantorPettyCrimeIntro::kMaxPathPoints];
};

} // namespace

TEST_F(VantorPettyCrimeIntroPathTest, HighestPointNearTheEndIsPushedOutToTenAtItsHeight)
{
    // 3 from the end: the middle point sits 10 from it on the straight path.
    ASSERT_EQ(Build(BXVector3(0.0f, 20.0f, 41.0f), BXVector3(0.0f, 20.0f, 47.0f), true), 3u);
    // The raw points are 6 apart, but moving the highest from z 47 to 40 leaves it 1 from the
    // first, and three points come out. The expected height is 8, that of the straight path, not
    // the 20 of the high point.
    ExpectNear(mPoints[1].position, BXVector3(0.0f, 8.0f, 40.0f));
    // Already 12 away: left where it is.
    ASSERT_EQ(Build(BXVector3(0.0f, 20.0f, 37.0f), BXVector3(0.0f, 20.0f, 38.0f), true), 3u);
    ExpectNear(mPoints[1].position, BXVector3(0.0f, 8.0f, 38.0f));
}

TEST_F(VantorPettyCrimeIntroPathTest, HighPointsWithinFiveGiveThreePointsOnTheCameraToEndLine)
{
    mStart = BXVector3(0.0f, 30.0f, 0.0f);
    mEnd = BXVector3(40.0f, 2.0f, 0.0f);
    // The two points are about 3.2 apart and both lie at z 3, off the camera-to-end line, so the
    // middle point has to be brought back onto it.
    ASSERT_EQ(Build(BXVector3(17.0f, 9.0f, 3.0f), BXVector3(20.0f, 10.0f, 3.0f), true), 3u);
    EXPECT_LT(DistanceFromLine(mPoints[1].position, mStart, mEnd), 1.0e-4f);
    ExpectNear(mPoints[0].position, mStart);
    ExpectNear(mPoints[2].position, mEnd);
    ExpectNear(mPoints[2].outgoing, mEnd);
}

TEST_F(VantorPettyCrimeIntroPathTest, HighPointsFartherApartGiveFourPointsAtTheCommonHeight)
{
    // Here the gap is about 20. Both inner points keep their own z but lose the sideways offset of
    // 1, and they share height 13, above the 10 and 12 passed in.
    ASSERT_EQ(Build(BXVector3(1.0f, 10.0f, 10.0f), BXVector3(1.0f, 12.0f, 30.0f), true), 4u);
    ExpectNear(mPoints[1].position, BXVector3(0.0f, 13.0f, 10.0f));
    ExpectNear(mPoints[2].position, BXVector3(0.0f, 13.0f, 30.0f));
    ExpectNear(mPoints[3].position, mEnd);
}

TEST_F(VantorPettyCrimeIntroPathTest, ScanWithoutHitPassesOverTheMidpoint)
{
    // Without a hit the highest point at z 10 must have no effect: the middle point is half of 50,
    // at z 25.
    ASSERT_EQ(Build(Invalid(), BXVector3(0.0f, 40.0f, 10.0f), false), 3u);
    ExpectNear(mPoints[1].position, BXVector3(0.0f, 8.0f, 25.0f));
}

TEST(VantorPettyCrimeIntroTargetTest, PerchWithinReachIsUsedElseFiveShortOfIt)
{
    // The perch is at the origin. A hero 3 away, or exactly 5, gets the perch itself; one 12 away
    // along x gets the point 5 from the perch on the hero's side.
    struct Case {
        BXVector3 hero;
        BXVector3 expected;
    } const cases[] = {
        {BXVector3(3.0f, 0.0f, 0.0f), BXVector3(0.0f, 0.0f, 0.0f)},
        {BXVector3(0.0f, 0.0f, 5.0f), BXVector3(0.0f, 0.0f, 0.0f)},
        {BXVector3(12.0f, 0.0f, 0.0f), BXVector3(5.0f, 0.0f, 0.0f)},
        {BXVector3(0.0f, -20.0f, 0.0f), BXVector3(0.0f, -5.0f, 0.0f)},
    };
    for (const Case& c : cases)
        ExpectNear(VantorPettyCrimeIntro::GetPerchTarget(BXVector3(0.0f, 0.0f, 0.0f), c.hero), c.expected);
}

namespace {

constexpr uint32_t kPerchKind = VantorPettyCrimeIntro::kPerchRecordKind;

// The hero in a level with a crime and perch objects, each perch holding one
// parameter record {type, kind}.
class VantorPettyCrimeIntroHeroTest : public VantorFixture {
protected:
    void SetUp() override
    {
        VantorFixture::SetUp();
        CreateHero();
        ActivateHero();
        PlaceHero(BXVector3(0.0f, 0.0f, 0.0f));
        mCrime = Plain();
        Place(mCrime, BXVector3(0.0f, 1.0f, 0.0f));
    }

    void TearDown() override
    {
        // The arrays belong to this test, not to the objects, so the pointers are cleared before
        // the base teardown deals with the objects.
        for (GOGameObj* object : mPerches)
            object->paramBlocks = nullptr;
        VantorFixture::TearDown();
    }

    static void Place(GOGameObj* object, const BXVector3& at)
    {
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, nullptr, nullptr, &at);
    }

    GOGameObj* Perch(const BXVector3& at, uint32_t type, uint32_t kind)
    {
        GOGameObj* object = Plain();
        Place(object, at);
        const uint32_t record[4] = {16, type, 1, kind};
        // Blocks and arrays are held through unique_ptr, so the raw pointers handed out below stay
        // valid when a later call makes the vectors grow.
        mBlocks.push_back(std::make_unique<GLParamBlock>());
        mBlocks.back()->SetParamBlock(reinterpret_cast<const BaseArgs*>(record));
        mArrays.push_back(std::make_unique<GLParamBlockArray>());
        mArrays.back()->mpBlock = mBlocks.back().get();
        mArrays.back()->muiCount = 1;
        object->paramBlocks = mArrays.back().get();
        mPerches.push_back(object);
        return object;
    }

    VantorPettyCrimeIntro& Intro() { return Hero()->GetPettyCrimeIntro(); }

    void StartCrime()
    {
        GameObjHandle crime = mCrime->GetHandle();
        AsHero([&](Vantor& hero) {
            // The message returns 1 even when no perch qualifies, so this does not show that an
            // intro was started.
            EXPECT_EQ(hero.GetPettyCrimeIntro().HandleMessage(VantorPettyCrimeIntro::kMsgStartIntro, &crime), 1u);
        });
    }

    // One frame of the hero's logic.
    void Frame(float dt)
    {
        // The transition runs before the update, so a module queued by a message becomes current
        // in the next frame, and Frame(0.0f) does this without any time passing.
        GLLogicMgrBC::PushLogicInstance(Instance(mHero));
        Instance(mHero)->HandleStateTransition();
        Instance(mHero)->UpdateState(dt);
        GLLogicMgrBC::PopLogicInstance();
    }

    GOGameObj* mCrime = nullptr;
    std::vector<GOGameObj*> mPerches;
    std::vector<std::unique_ptr<GLParamBlock>> mBlocks;
    std::vector<std::unique_ptr<GLParamBlockArray>> mArrays;

    // Being a member, it exists before SetUp creates the hero and with it the bar windows, and it
    // outlasts TearDown.
    HUDWorld mHudWorld;
};

} // namespace

// The letterbox bars are two hidden black windows of their own on the upper
// screen, made with the module.
TEST_F(VantorPettyCrimeIntroHeroTest, BarsAreHiddenBlackUpperScreenWindows)
{
    struct Row {
        uint32_t bar;
        BURect rect;
    } const rows[] = {{VantorPettyCrimeIntro::BAR_TOP, BURect(0.0f, 0.0f, 1.0f, 0.1f)},
                      {VantorPettyCrimeIntro::BAR_BOTTOM, BURect(0.0f, 0.9f, 1.0f, 0.1f)}};
    ASSERT_NE(Intro().GetBar(VantorPettyCrimeIntro::BAR_TOP).GetHandle(),
              Intro().GetBar(VantorPettyCrimeIntro::BAR_BOTTOM).GetHandle());
    for (const Row& row : rows) {
        const HUD& bar = Intro().GetBar(row.bar);
        ASSERT_TRUE(bar.IsValid());
        const BURect rect = bar.GetSizeAndPos();
        EXPECT_FLOAT_EQ(rect.mX, row.rect.mX);
        EXPECT_FLOAT_EQ(rect.mY, row.rect.mY);
        EXPECT_FLOAT_EQ(rect.mWidth, row.rect.mWidth);
        EXPECT_FLOAT_EQ(rect.mHeight, row.rect.mHeight);
        const BXVector4 colour = bar.GetColor();
        EXPECT_EQ(colour.x, 0.0f);
        EXPECT_EQ(colour.y, 0.0f);
        EXPECT_EQ(colour.z, 0.0f);
        EXPECT_EQ(colour.w, 1.0f);
        // Only the bits of kBarFlags are compared, so other flags on the window do not matter.
        const uint32_t flags = mHudWorld.API().WndGetFlags(bar.GetHandle());
        EXPECT_EQ(flags & VantorPettyCrimeIntro::kBarFlags, VantorPettyCrimeIntro::kBarFlags);
        EXPECT_FALSE(bar.IsVisible());
        EXPECT_EQ(bar.GetParent().GetHandle(), HUDWindowBC::kUpperRoot);
    }
}

TEST_F(VantorPettyCrimeIntroHeroTest, CrimeWithoutAPerchWithinReachStartsNoIntro)
{
    // Each perch fails on one point only: the first is too far away, the second has the wrong kind
    // and the third the wrong record type.
    Perch(BXVector3(150.0f, 5.0f, 0.0f), VantorPettyCrimeIntro::kPerchRecordType, kPerchKind);
    Perch(BXVector3(10.0f, 5.0f, 0.0f), VantorPettyCrimeIntro::kPerchRecordType, kPerchKind - 1);
    Perch(BXVector3(12.0f, 5.0f, 0.0f), 0x0BADBEEF, kPerchKind);
    StartCrime();
    EXPECT_EQ(Intro().GetPerchObject(), kNoGameObjHandle);
    EXPECT_EQ(Hero()->GetNextModule(VantorPettyCrimeIntro::kSlot), nullptr);
}

TEST_F(VantorPettyCrimeIntroHeroTest, BestScoredPerchWithAClearLineIsChosen)
{
    // Near the hero-crime line but seen through the floor: skipped.
    GOGameObj* blocked = Perch(BXVector3(2.0f, 5.0f, 0.0f), VantorPettyCrimeIntro::kPerchRecordType, kPerchKind);
    // From y -1, a line to the perch at y 5 crosses y 0, while lines to the two perches at y -0.5
    // stay below it.
    Place(mCrime, BXVector3(0.0f, -1.0f, 0.0f));
    GOGameObj* far = Perch(BXVector3(0.0f, -0.5f, 40.0f), VantorPettyCrimeIntro::kPerchRecordType, kPerchKind);
    // Created after the farther one, so simply taking the first clear perch would fail the test.
    GOGameObj* near = Perch(BXVector3(0.0f, -0.5f, 20.0f), VantorPettyCrimeIntro::kPerchRecordType, kPerchKind);
    StartCrime();
    EXPECT_NE(Intro().GetPerchObject(), blocked->GetHandle());
    EXPECT_NE(Intro().GetPerchObject(), far->GetHandle());
    EXPECT_EQ(Intro().GetPerchObject(), near->GetHandle());
    EXPECT_EQ(Hero()->GetNextModule(VantorPettyCrimeIntro::kSlot), &Intro());
}

TEST_F(VantorPettyCrimeIntroHeroTest, IntroFliesTwoSecondsThenPerchesBehindBarsUntilItEnds)
{
    GOGameObj* perch = Perch(BXVector3(0.0f, 3.0f, 12.0f), VantorPettyCrimeIntro::kPerchRecordType, kPerchKind);
    PlaceHero(BXVector3(0.0f, 3.0f, 0.0f));
    StartCrime();
    ASSERT_EQ(Intro().GetPerchObject(), perch->GetHandle());
    Frame(0.0f);
    ASSERT_EQ(Hero()->GetCurrentModule(VantorPettyCrimeIntro::kSlot), &Intro());
    EXPECT_EQ(mBody.mParams.gravity.y, 0.0f);
    EXPECT_FALSE(Intro().GetBar(VantorPettyCrimeIntro::BAR_TOP).IsVisible());

    // 25 steps of 0.1 make 2.5 seconds, which is past the two-second flight.
    for (int i = 0; i < 25; ++i)
        Frame(0.1f);
    EXPECT_EQ(Intro().GetCurrentState(0), static_cast<uint32_t>(VantorPettyCrimeIntro::STATE_PERCH));
    EXPECT_TRUE(Intro().GetBar(VantorPettyCrimeIntro::BAR_TOP).IsVisible());
    EXPECT_TRUE(Intro().GetBar(VantorPettyCrimeIntro::BAR_BOTTOM).IsVisible());
    // The perch holds the hero without gravity.
    EXPECT_EQ(mBody.mParams.gravity.y, 0.0f);
    const VantorPerch& perchModule = Hero()->GetPerch();
    EXPECT_TRUE(perchModule.IsForced());
    // The perch is 12 from the hero, beyond the reach of 5, so the target stops 5 short of it: 12
    // - 5 = 7.
    ExpectNear(perchModule.GetForcedPos(), BXVector3(0.0f, 3.0f, 7.0f));
    EXPECT_EQ(perchModule.GetEntryAnim(), VantorPettyCrimeIntro::kPerchEntryAnim);
    EXPECT_EQ(Hero()->GetCurrentModule(Vantor::kMainSlot), &Hero()->GetPerch());

    // The limit of 6 seconds keeps an intro that never ends from hanging the test; the check after
    // the loop then fails instead.
    for (int i = 0; i < 60 && Hero()->GetCurrentModule(VantorPettyCrimeIntro::kSlot) != nullptr; ++i)
        Frame(0.1f);
    EXPECT_EQ(Hero()->GetCurrentModule(VantorPettyCrimeIntro::kSlot), nullptr);
    EXPECT_FALSE(Intro().GetBar(VantorPettyCrimeIntro::BAR_TOP).IsVisible());
    EXPECT_FALSE(perchModule.GetFirstEntryFlag());
    // The hero stays perched after the intro has left its own slot.
    EXPECT_EQ(Hero()->GetCurrentModule(Vantor::kMainSlot), &Hero()->GetPerch());
}

TEST_F(VantorPettyCrimeIntroHeroTest, StoppedBeforeThePerchTheHeroFalls)
{
    Perch(BXVector3(0.0f, 3.0f, 12.0f), VantorPettyCrimeIntro::kPerchRecordType, kPerchKind);
    StartCrime();
    Frame(0.0f);
    // Only 0.1 seconds into the flight, so the perch has not been reached when the stop message
    // arrives.
    Frame(0.1f);
    AsHero([](Vantor& hero) { hero.GetPettyCrimeIntro().HandleMessage(VantorPettyCrimeIntro::kMsgStopIntro, nullptr); });
    Frame(0.1f);
    // Gives one more transition pass, for a change requested during the update of the frame
    // before.
    Frame(0.0f);
    EXPECT_EQ(Hero()->GetCurrentModule(VantorPettyCrimeIntro::kSlot), nullptr);
    EXPECT_LT(mBody.mParams.gravity.y, 0.0f);
    EXPECT_EQ(Hero()->GetCurrentModule(Vantor::kMainSlot), &Hero()->GetFall());
}

} // namespace VantorPettyCrimeIntroTest_cpp
