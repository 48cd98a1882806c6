/*
 * Checks a targeting marker that takes its size from the target's bounding sphere, lies on the
 * ground below the target and hides when it has no ground or no target. The fixture swaps the
 * global 3D object and physics function tables for copies in which a few entries are replaced, so
 * each test decides the radius, the bone position and whether the ray hits. The replaced entries
 * write the rays and the render mask back into the fixture through sTest. A test builds a marker,
 * aims it with an activate message and then runs frames, after which the results are read.
 */
#include <gtest/gtest.h>

#include <map>

#include "../../Common/Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/FX/FXTargetting.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Manager/GlobalLevelController.h"

namespace FXTargettingTest_cpp {

namespace {

constexpr float kFrame = 0.1f;

// Targets with a bounding sphere and maybe a bone, a ground that the test
// switches on and off, and the marker's render mask as last set.
class FXTargettingTest : public UtilityObjFixture {
protected:
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        sTest = this;
        mpPrevious3dObj = gpAPI3dObj;
        // Starting from a copy of the current table keeps the entries that are not replaced below;
        // an empty table serves when there is none.
        m3dObj = gpAPI3dObj != nullptr ? *gpAPI3dObj : API3dObj{};
        // The centre is fixed 3 m up, and the radius is the one Target stored for that handle. A
        // handle without an entry gets radius 0, since the map's operator[] inserts it.
        m3dObj.GetBSphere = [](GameObjHandle object, GetObjParams*, BUVector3* centre, float* radius) {
            *centre = BUVector3(0.0f, 3.0f, 0.0f);
            *radius = sTest->mRadius[object];
        };
        // The bone number becomes the height, so the start of a ray shows which bone was asked
        // for: bone 7 gives y = 7.
        m3dObj.BoneGetWorldPos = [](GameObjHandle, GetObjParams*, uint32_t bone, BUVector3*, BUVector3*, BUVector3*,
                                    BUVector3* position) {
            *position = BUVector3(0.0f, static_cast<float>(bone), 0.0f);
        };
        m3dObj.SetRenderCamMask = [](GameObjHandle, GetObjParams*, uint32_t mask) { sTest->muiMask = mask; };
        gpAPI3dObj = &m3dObj;
        mpPreviousPhysic = gpAPIPhysic;
        mPhysic = gpAPIPhysic != nullptr ? *gpAPIPhysic : APIPhysic{};
        // Each ray is recorded even when it misses. A hit lies straight below the start at y = 0;
        // a miss returns 0 and leaves the output untouched.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            sTest->mRays.push_back(in);
            if (!sTest->mbGround)
                return 0;
            out.point = BUVector3(in.start.x, 0.0f, in.start.z);
            return 1;
        };
        gpAPIPhysic = &mPhysic;
    }

    void TearDown() override
    {
        // The saved families belong to the base fixture's engine: they go back
        // before it tears down, so nothing is left pointing into its freed memory.
        gpAPI3dObj = mpPrevious3dObj;
        gpAPIPhysic = mpPreviousPhysic;
        UtilityObjFixture::TearDown();
        sTest = nullptr;
    }

    GOGameObj* Target(float radius, uint32_t bone = FXTargetting::kNoBone)
    {
        GOGameObj* target = Built("target");
        mRadius[target->GetHandle()] = radius;
        // Answers the bone query by writing through the payload pointer; other messages are just
        // acknowledged with 1. With the default kNoBone the target offers no bone.
        Logic(target)->mOnMessage = [bone](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == FXTargetting::kMsgGetTargetBone)
                *static_cast<uint32_t*>(data) = bone;
            return 1;
        };
        return target;
    }

    GOGameObj* Marker()
    {
        // The marker has had one frame without a target when this returns, and its render mask is
        // then expected to be off.
        GOGameObj* marker = Game("FXTargetting");
        Instance(marker)->PostInit();
        Frame(marker, kFrame);
        return marker;
    }

    static void Aim(GOGameObj* marker, GOGameObj* target)
    {
        GameObjHandle handle = target->GetHandle();
        Send(marker, TriggerHelper::kMsgActivate, &handle);
    }

    // The replaced table entries capture nothing, so this pointer is their only way to the running
    // fixture.
    static inline FXTargettingTest* sTest = nullptr;
    std::map<GameObjHandle, float> mRadius;
    std::vector<PSRayIntersectionIn> mRays;
    bool mbGround = true;
    // Stays 99 until a mask is set, and is shared by all markers of a test.
    uint32_t muiMask = 99;
    API3dObj m3dObj{};
    API3dObj* mpPrevious3dObj = nullptr;
    APIPhysic mPhysic{};
    APIPhysic* mpPreviousPhysic = nullptr;
};

TEST_F(FXTargettingTest, SizeFollowsTheTargetWithinItsBounds)
{
    struct Case {
        float radius;
        float size;
    };
    // The size is the radius held between 0.5 and 4: 10 is cut to 4, 0.1 is raised to 0.5 and 2
    // passes unchanged.
    const Case cases[] = {{10.0f, 4.0f}, {0.1f, 0.5f}, {2.0f, 2.0f}};
    for (const Case& c : cases) {
        GOGameObj* marker = Marker();
        // From the second case on, the mask was left at all cameras by the marker before, so this
        // shows that the new marker switched itself off.
        EXPECT_EQ(muiMask, FXTargetting::kRenderNoCamera);
        Aim(marker, Target(c.radius));
        Frame(marker, kFrame);
        EXPECT_FLOAT_EQ(As<FXTargetting>(marker)->GetSize(), c.size) << c.radius;
        EXPECT_FALSE(As<FXTargetting>(marker)->IsHidden());
        EXPECT_EQ(muiMask, FXTargetting::kRenderAllCameras);
    }
}

// The ray starts at the bone (or the sphere's centre), goes 4 m down and
// ignores the target; without ground the marker hides.
TEST_F(FXTargettingTest, LiesOnTheGroundOrHides)
{
    GOGameObj* marker = Marker();
    GOGameObj* target = Target(1.0f, 7);
    Aim(marker, target);
    Frame(marker, kFrame);
    // Stops the test here if no ray was cast, because back() on an empty vector is undefined.
    ASSERT_FALSE(mRays.empty());
    EXPECT_FLOAT_EQ(mRays.back().start.y, 7.0f);
    EXPECT_FLOAT_EQ(mRays.back().rayVector.y, -FXTargetting::kGroundSearch);
    EXPECT_EQ(mRays.back().flags, FXTargetting::kRayFlags);
    EXPECT_EQ(mRays.back().environmentMask, FXTargetting::kRayEnvironmentMask);
    EXPECT_EQ(mRays.back().ignoredObject, target->GetHandle());
    // Starts away from zero so that a position never written would fail the check on y.
    BUVector3 position(1.0f, 1.0f, 1.0f);
    GLAPIGameObj::GetPos(marker->GetHandle(), nullptr, nullptr, nullptr, nullptr, &position);
    EXPECT_FLOAT_EQ(position.y, 0.0f);

    // Losing the ground only hides the marker: it stays in the active state, unlike after the
    // respawn message below, which moves it to the hide state.
    mbGround = false;
    Frame(marker, kFrame);
    EXPECT_TRUE(As<FXTargetting>(marker)->IsHidden());
    EXPECT_EQ(muiMask, FXTargetting::kRenderNoCamera);
    EXPECT_EQ(CurrentState(marker), FXTargetting::STATE_ACTIVE);

    Send(marker, GlobalLevelController::kMsgLevelRespawn, nullptr);
    Frame(marker, kFrame);
    EXPECT_EQ(CurrentState(marker), FXTargetting::STATE_HIDE);
}

TEST_F(FXTargettingTest, KilledTargetHidesTheMarker)
{
    GOGameObj* marker = Marker();
    GOGameObj* target = Target(1.0f);
    Aim(marker, target);
    Frame(marker, kFrame);
    GLAPIGameObj::Kill(target->GetHandle(), nullptr);
    // Two frames are run after the kill before the hide state is expected.
    Frame(marker, kFrame);
    Frame(marker, kFrame);
    EXPECT_EQ(CurrentState(marker), FXTargetting::STATE_HIDE);
    EXPECT_TRUE(As<FXTargetting>(marker)->IsHidden());
}

} // namespace

} // namespace FXTargettingTest_cpp
