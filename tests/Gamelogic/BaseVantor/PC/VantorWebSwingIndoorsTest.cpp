// The indoor web swing: its start refusals, the swing-in lift the ceiling
// probe picks, the alternating kits with side blends, turns and direction
// changes, the hold under the ceiling, and the release of the button.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "Engine/Animation/BlenderFadeState.h"
#include "Engine/Physic/PSContactPoint_Info.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/VantorWebSwingIndoors.h"
#include "VantorTraversalFixture.h"

namespace VantorWebSwingIndoorsTest_cpp {

namespace {

using Indoors = VantorWebSwingIndoors;

// Adds swing planes, two button values and instant blends to the traversal fixture. Tests with a
// case table call TearDown and SetUp themselves between cases, so SetUp has to work more than once
// on the same object.
class VantorWebSwingIndoorsTest : public VantorTraversalFixture {
protected:
    static constexpr uint32_t kInputWebSwing = 54;
    static constexpr uint32_t kInputWebSwingUp = 55;
    static constexpr float kfStep = 1.0f / 60.0f;
    static constexpr float kfTolerance = 1e-4f;

    // The cast holds because the tests in this file run with this fixture, so Current() points to
    // an object of this class.
    static VantorWebSwingIndoorsTest* Self() { return static_cast<VantorWebSwingIndoorsTest*>(Current()); }

    // The base runs first because it installs the tables whose entries are replaced here. The
    // containers are emptied for repeated calls, but the two button values and the rise keep what
    // a test last gave them, so a case that depends on one must set it.
    void SetUp() override
    {
        VantorTraversalFixture::SetUp();
        mBoxes.clear();
        mPlanes.clear();
        mBlends.clear();
        mWorld.mPlaying.clear();
        // The value the entry test lists as indoors; 0 is its outdoor case.
        PlayerData::smPlayerInfo.muiPlayerContext = 1;
        PlayerData::smPlayerInfo.mhCameraHolder = kNoGameObjHandle;
        gpAPIInput->GetInput = [](uint32_t index, uint32_t) -> float {
            VantorWebSwingIndoorsTest* test = Self();
            if (index == kInputWebSwing)
                return test->mfSwingButton;
            if (index == kInputWebSwingUp)
                return test->mfUpButton;
            return index == kInputMoveX ? test->mafStick[0] : index == kInputMoveY ? test->mafStick[1] : 0.0f;
        };
        // Swing planes carry their collision flag; rays that ask only for
        // swing planes meet nothing else.
        FakeHeroWorld::RayFn boxes = mWorld.mRayFn;
        // Wraps the fixture's box test and adds flags to the hit it found. A ray whose mask is
        // exactly the swing-plane flag is reported as a miss when that hit is not on a swing
        // plane.
        mWorld.mRayFn = [boxes](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) {
            if (!boxes(in, out))
                return false;
            out.collisionFlags = Self()->IsOnSwingPlane(out.point) ? Indoors::kSwingPlaneFlag : 0;
            return in.environmentMask != Indoors::kSwingPlaneFlag || out.collisionFlags != 0;
        };
        // Gives the same rise for whichever cue is asked about, so a test controls the divisor of
        // the swing-in scale through mfSwingInRise.
        gpAPIAnimation->AnimationGetMoveBoneFinalPosition = [](ResourceHandle, BUVector3* position, BUVector4*) {
            *position = BUVector3(0.0f, Self()->mfSwingInRise, 0.0f);
            return true;
        };
        // Procedural plays (additive, play-and-move) play their cue too.
        gpAPIAnimation->AnimCuePlayProc = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                             const AnimCuePlayParams* play, unsigned int) -> unsigned int {
            // Keeps both records in step: the history of plays, and the cue now playing on that
            // blender, which InSwingBlender reads.
            Self()->mWorld.mPlays.push_back({cue.muiNameCRC, play->muiCue, play->muiFlags, cue.muiTree});
            Self()->mWorld.mPlaying[cue.muiNameCRC] = play->muiCue;
            return 1;
        };
        // A blender's fade reaches its target at once.
        gpAPIAnimation->BlenderSetFade = [](GameObjHandle, GetObjParams*, const BlenderGetParams& blender,
                                            const BlenderFadeParams& fade) {
            Self()->mBlends[blender.muiNameCRC] = fade.mfTarget;
            return true;
        };
        // A blender that was not faded since SetUp has no entry and reports failure rather than a
        // weight of 0.
        gpAPIAnimation->BlenderGetFadeState = [](GameObjHandle, GetObjParams*, const BlenderGetParams& blender,
                                                 BlenderFadeState& state) {
            auto found = Self()->mBlends.find(blender.muiNameCRC);
            if (found == Self()->mBlends.end())
                return false;
            state.mfCurrent = found->second;
            return true;
        };
        // Comes last, so the module sets up its animation handles with the replaced entries in
        // place.
        Swing().InitAnimHandle();
    }

    Indoors& Swing() { return mHero->GetWebSwingIndoors(); }

    // A point counts when it lies within the slab's x and z extent and at the height of its
    // underside. Hits on the top of the slab do not count.
    bool IsOnSwingPlane(const BXVector3& point) const
    {
        for (const Box& plane : mPlanes)
            if (point.x >= plane.mMin.x && point.x <= plane.mMax.x && point.z >= plane.mMin.z &&
                point.z <= plane.mMax.z && std::fabs(point.y - plane.mMin.y) < kfTolerance)
                return true;
        return false;
    }
    // A ceiling slab whose underside is `above` over the hero.
    void AddCeiling(float above, bool swingPlane)
    {
        // One unit thick and placed from the hero's height at the time of the call; moving the
        // hero later changes the distance to it.
        Box slab =
            Ahead(BXVector3(0.0f, 0.0f, 1.0f), -kfFar, kfFar, kfFar, mHeroPos.y + above, mHeroPos.y + above + 1.0f);
        AddBox(slab);
        // The slab is then in both lists: the box makes rays hit it, the plane entry gives the hit
        // its flag.
        if (swingPlane)
            mPlanes.push_back(slab);
    }
    float Gravity() const { return BXVector3(mWorld.mParams.gravity).y; }
    ResourceHandle InSwingBlender() { return mWorld.mPlaying[Indoors::kBlenderSwing]; }
    ResourceHandle Kit(uint32_t kit, uint32_t index) const { return Indoors::kauiKitNames[kit][index]; }

    // The swing's animation ends; a chained follow-up starts playing.
    void EndSwingAnim()
    {
        // The module receives the ended cue and may write a follow-up into the same message.
        // Without a follow-up the ended cue stays marked as playing, so callers should then look
        // at the requested state instead.
        AnimCueEnd_MsgData end;
        end.muiCue = InSwingBlender();
        Swing().HandleAnimEnd(&end);
        if (end.muiNextCue != kNoResourceHandle)
            mWorld.mPlaying[Indoors::kBlenderSwing] = end.muiNextCue;
    }
    // In Swing with kit 0's loop playing, as after the swing-in.
    void StartSwinging()
    {
        // The swing-in must end before Swing is entered, because it is the end message that chains
        // kit 0's loop.
        mHero.Run(&Swing());
        FakeHero::Enter(Swing(), Indoors::STATE_SWINGIN);
        EndSwingAnim();
        FakeHero::Enter(Swing(), Indoors::STATE_SWING);
    }

    // Held by default, so a test that says nothing about the button can swing.
    float mfSwingButton = 1.0f;
    float mfUpButton = 0.0f;
    float mfSwingInRise = 2.0f;
    std::vector<Box> mPlanes;
    std::map<uint32_t, float> mBlends;
};

TEST_F(VantorWebSwingIndoorsTest, EntryRefusals)
{
    struct Case {
        const char* name;
        uint32_t context;
        float button;
        bool fromGroundMove;
        float ceiling; // distance above; 0: none
        bool enters;
    };
    const Case cases[] = {
        {"indoors, button held", 1, 1.0f, false, 0.0f, true}, {"outdoors", 0, 1.0f, false, 0.0f, false},
        {"button released", 1, 0.0f, false, 0.0f, false},     {"from the ground move", 1, 1.0f, true, 0.0f, false},
        {"ceiling within 2", 1, 1.0f, false, 1.9f, false},    {"ceiling beyond 2", 1, 1.0f, false, 2.1f, true},
    };
    for (const Case& c : cases) {
        // The framework made the first SetUp and will make the last TearDown, so tearing down
        // first keeps the calls paired and gives the case a fresh world.
        TearDown();
        SetUp();
        PlayerData::smPlayerInfo.muiPlayerContext = c.context;
        mfSwingButton = c.button;
        mHero.Run(c.fromGroundMove ? static_cast<BaseObject*>(&mHero->GetGroundMove())
                                   : static_cast<BaseObject*>(&mHero->GetJump()));
        // Something else is already requested for the main slot: an accepted swing has to replace
        // it, and a refused one must not appear there.
        mHero->SetNextModule(&mHero->GetJump(), Vantor::kMainSlot);
        if (c.ceiling > 0.0f)
            AddCeiling(c.ceiling, false);
        // The two ceiling cases sit at 1.9 and 2.1, either side of the limit of 2.
        EXPECT_EQ(Swing().CheckWebSwingIndoors(kfStep), c.enters) << c.name;
        EXPECT_EQ(mHero.NextMain() == &Swing(), c.enters) << c.name;
        // The jump is airborne: a swing after it is a flagged one.
        if (c.enters) {
            EXPECT_TRUE(Swing().IsFromFlaggedModule()) << c.name;
        }
    }
}

// The swing-in lifts the hero to 4.0 under a far swing plane, 2.5 under a
// close one, 1.0 otherwise: the scale divides that by the cue's rise; a cue
// that does not rise keeps its own motion.
TEST_F(VantorWebSwingIndoorsTest, SwingInScaleFollowsTheCeilingProbe)
{
    struct Case {
        const char* name;
        float ceiling; // 0: none
        bool swingPlane;
        float rise;
        float scale;
    };
    // The lifts divided by the rise: 4.0 / 2 = 2.0, 2.5 / 2 = 1.25, 1.0 / 2 = 0.5 and 1.0 / 0.5 =
    // 2.0. A plane exactly 2.75 up already counts as far. A rise of 0 or 1e-7 is not divided by;
    // the scale is then 1.
    const Case cases[] = {
        {"far swing plane", 3.0f, true, 2.0f, 2.0f},    {"swing plane exactly 2.75 up", 2.75f, true, 2.0f, 2.0f},
        {"close swing plane", 2.5f, true, 2.0f, 1.25f}, {"plain ceiling", 2.5f, false, 2.0f, 0.5f},
        {"nothing above", 0.0f, false, 0.5f, 2.0f},     {"flat cue", 3.0f, true, 0.0f, 1.0f},
        {"nearly flat cue", 3.0f, true, 1e-7f, 1.0f},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // No module before: the plain swing-in, lifted by the probe.
        mHero.Run(nullptr);
        if (c.ceiling > 0.0f)
            AddCeiling(c.ceiling, c.swingPlane);
        mfSwingInRise = c.rise;
        ASSERT_TRUE(Swing().CheckWebSwingIndoors(kfStep)) << c.name;
        FakeHero::Enter(Swing(), Indoors::STATE_SWINGIN);
        EXPECT_TRUE(std::isfinite(Swing().GetSwingInScale())) << c.name;
        EXPECT_NEAR(Swing().GetSwingInScale(), c.scale, kfTolerance) << c.name;
        EXPECT_EQ(InSwingBlender(), Indoors::kauiSingleNames[Indoors::SINGLE_SWING_IN]) << c.name;
    }
}

// Five swings: no stick, full left, full right (a direction change), stick
// back (a turn), no stick. The kits alternate between the swings.
TEST_F(VantorWebSwingIndoorsTest, GoldenKitSequence)
{
    StartSwinging();
    ASSERT_EQ(InSwingBlender(), Kit(0, Indoors::KIT_LOOP));
    // x is -1 for left and 1 for right, and a y of 1 is the stick pulled back.
    const float sticks[5][2] = {{0.0f, 0.0f}, {-1.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, 0.0f}};
    std::vector<ResourceHandle> sequence;
    // Adds two entries per swing: the cue after the update has read the stick, and the cue chained
    // at its end. Five sticks therefore give the ten golden entries.
    for (const auto& stick : sticks) {
        SetStick(stick[0], stick[1]);
        FakeHero::Update(Swing(), Indoors::STATE_SWING, kfStep);
        sequence.push_back(InSwingBlender());
        EXPECT_EQ(mHero.NextMain(), nullptr) << sequence.size();
        EndSwingAnim();
        sequence.push_back(InSwingBlender());
    }
    // Loops hand over to the other kit, and so does a direction change, from kit 1 to kit 0's
    // follow-up. A turn is the exception: it stays in its kit and goes on to that kit's own loop.
    const std::vector<ResourceHandle> golden = {
        Kit(0, Indoors::KIT_LOOP),     Kit(1, Indoors::KIT_LOOP),           // no stick
        Kit(1, Indoors::KIT_LOOP),     Kit(0, Indoors::KIT_LOOP),           // left
        Kit(1, Indoors::KIT_CHANGE_A), Kit(0, Indoors::KIT_AFTER_CHANGE_A), // left to right
        Kit(1, Indoors::KIT_TURN),     Kit(1, Indoors::KIT_LOOP),           // back: turn
        Kit(1, Indoors::KIT_LOOP),     Kit(0, Indoors::KIT_LOOP),           // no stick
    };
    EXPECT_EQ(sequence, golden);
}

TEST_F(VantorWebSwingIndoorsTest, StickBackPlaysOneTurn)
{
    StartSwinging();
    SetStick(0.0f, 1.0f);
    const BXVector3 front = PlayerData::smHeroPos.GetRow(2);
    // Checks the setup itself: a dot product below -0.7 means the stick points more than about 134
    // degrees away from the hero's front.
    ASSERT_LT(StickDirection(Swing()) * front, -0.7f);
    FakeHero::Update(Swing(), Indoors::STATE_SWING, kfStep);
    ASSERT_EQ(InSwingBlender(), Kit(1, Indoors::KIT_TURN));
    // While it plays nothing else starts.
    const size_t plays = mWorld.mPlays.size();
    // The stick is still back, so an update that ignored the running turn would start a second one
    // and the play count would grow.
    FakeHero::Update(Swing(), Indoors::STATE_SWING, kfStep);
    EXPECT_EQ(InSwingBlender(), Kit(1, Indoors::KIT_TURN));
    EXPECT_EQ(mWorld.mPlays.size(), plays);
    // At its end the kit's loop follows.
    EndSwingAnim();
    EXPECT_EQ(InSwingBlender(), Kit(1, Indoors::KIT_LOOP));
}

// With WEBSWINGUP the hero rises toward 3.5 under the ceiling at most at 5
// per second and stops there; without it he never rises.
TEST_F(VantorWebSwingIndoorsTest, CeilingDistanceTrace)
{
    for (const bool up : {false, true}) {
        TearDown();
        SetUp();
        // Leaves 0.95 to rise before the 3.5 distance. At 5 per second a step covers 0.0833, so
        // eleven full steps reach 0.917, and a full twelfth would overshoot by 0.05.
        AddCeiling(4.45f, false);
        mfUpButton = up ? 1.0f : 0.0f;
        const float ceilingY = mHeroPos.y + 4.45f;
        float highest = mHeroPos.y;
        for (int step = 0; step < 60; ++step) {
            // Reset before the call, so the velocity read afterwards is what this step alone
            // wrote.
            mWorld.mVelocity = BUVector3(0.0f, 0.0f, 0.0f);
            Swing().UpdateVelToReachNearestPlane(kfStep);
            const float vy = BXVector3(mWorld.mVelocity).y;
            EXPECT_LE(vy, Indoors::skfVelToReachPlane + kfTolerance);
            if (!up) {
                EXPECT_EQ(vy, 0.0f) << step;
            }
            // No physics runs here; the test moves the hero by the velocity itself.
            PlaceHero(mHeroPos + BXVector3(0.0f, vy * kfStep, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
            // Records an overshoot even if the hero has settled back to the right height by the
            // last step.
            highest = std::max(highest, mHeroPos.y);
        }
        if (up) {
            EXPECT_NEAR(ceilingY - mHeroPos.y, Indoors::kfCeilingDistance, 1e-3f);
            EXPECT_GE(ceilingY - highest, Indoors::kfCeilingDistance - 1e-3f);
        } else {
            EXPECT_EQ(mHeroPos.y, 0.0f);
            EXPECT_EQ(Gravity(), -10.0f);
        }
    }
}

TEST_F(VantorWebSwingIndoorsTest, HoldUnderTheCeiling)
{
    struct Case {
        const char* name;
        float ceiling; // 0: none
        bool swingPlane;
        bool up;
        float gravity;
        float vy;
    };
    // The hold is on when gravity reads 0. At 4.0 under a ceiling there is 0.5 to go, which in one
    // step would take 30 per second, so the cap of 5 shows. Closer than 3.5 the hero keeps his
    // gravity and is not pushed down, and a swing plane holds him without the up button.
    const Case cases[] = {
        {"closer than 3.5", 3.0f, false, true, -10.0f, 0.0f},
        {"under a swing plane without up", 4.0f, true, false, 0.0f, 5.0f},
        {"under a plain ceiling without up", 4.0f, false, false, -10.0f, 0.0f},
        {"under a plain ceiling with up", 4.0f, false, true, 0.0f, 5.0f},
        {"nothing above with up", 0.0f, false, true, 0.0f, 5.0f},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        if (c.ceiling > 0.0f)
            AddCeiling(c.ceiling, c.swingPlane);
        mfUpButton = c.up ? 1.0f : 0.0f;
        mWorld.mVelocity = BUVector3(0.0f, 0.0f, 0.0f);
        Swing().UpdateVelToReachNearestPlane(kfStep);
        EXPECT_EQ(Gravity(), c.gravity) << c.name;
        EXPECT_NEAR(BXVector3(mWorld.mVelocity).y, c.vy, kfTolerance) << c.name;
    }
}

TEST_F(VantorWebSwingIndoorsTest, ReleasingTheButton)
{
    mHero.Run(&Swing());
    FakeHero::Enter(Swing(), Indoors::STATE_SWINGIN);
    mfSwingButton = 0.0f;
    // A release during the swing-in is not acted on at once; the swing-out is requested when the
    // swing-in's animation ends.
    FakeHero::Update(Swing(), Indoors::STATE_SWINGIN, kfStep);
    EXPECT_NE(Swing().GetNextState(0), static_cast<uint32_t>(Indoors::STATE_SWINGOUT));
    EndSwingAnim();
    EXPECT_EQ(Swing().GetNextState(0), static_cast<uint32_t>(Indoors::STATE_SWINGOUT));

    TearDown();
    SetUp();
    StartSwinging();
    mfSwingButton = 0.0f;
    // In the swing itself the update asks for the swing-out directly, without waiting for the loop
    // to end.
    FakeHero::Update(Swing(), Indoors::STATE_SWING, kfStep);
    EXPECT_EQ(Swing().GetNextState(0), static_cast<uint32_t>(Indoors::STATE_SWINGOUT));
    // The swing-out's end hands the hero to the fall.
    FakeHero::Enter(Swing(), Indoors::STATE_SWINGOUT);
    // The swing-out replaces the usual -10 with a stronger pull.
    EXPECT_EQ(Gravity(), -30.0f);
    EndSwingAnim();
    EXPECT_EQ(mHero.NextMain(), &mHero->GetFall());
}

// Without WEBSWINGUP an upward velocity is dropped after the step unless a
// steep contact blocked the hero.
TEST_F(VantorWebSwingIndoorsTest, RisingOnlyWithWebSwingUp)
{
    struct Case {
        const char* name;
        bool up;
        float normalY; // 2: no contact
        float vy;
    };
    // A normal y of 2 cannot occur in a unit vector, so it marks the case without a contact. A
    // wall has y 0 and keeps the upward velocity; a floor has y 1 and does not.
    const Case cases[] = {
        {"no contact", false, 2.0f, 0.0f},
        {"floor contact", false, 1.0f, 0.0f},
        {"wall contact", false, 0.0f, 3.0f},
        {"up held", true, 2.0f, 3.0f},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        StartSwinging();
        mfUpButton = c.up ? 1.0f : 0.0f;
        std::vector<PSContactPoint_Info> contacts;
        if (c.normalY <= 1.0f) {
            PSContactPoint_Info contact{};
            // The x part completes a unit normal: y 0 gives (1, 0, 0) and y 1 gives (0, 1, 0).
            contact.normal = BXVector3(std::sqrt(1.0f - c.normalY * c.normalY), c.normalY, 0.0f);
            contacts.push_back(contact);
        }
        // The manifold lambdas capture nothing, so they reach the contacts through this pointer,
        // which is set anew for the case's own vector.
        static std::vector<PSContactPoint_Info>* current = nullptr;
        current = &contacts;
        gpAPIPhysic->ManifoldGetNbContactPoints = [](void*) -> unsigned int {
            return static_cast<unsigned int>(current->size());
        };
        gpAPIPhysic->ManifoldGetContactPointInfo = [](void*, PSContactPoint_Info* out) {
            for (size_t i = 0; i < current->size(); ++i)
                out[i] = (*current)[i];
        };
        // The three handlers run in the order of a physics step. The velocity is written after the
        // first two, so whatever they did to it has no effect on the check.
        PSRedirector_Base_MsgData pre;
        pre.step = kfStep;
        Swing().HandlePhysicPreUpdate(&pre);
        PSRedirector_Update_MsgData update;
        Swing().HandlePhysicUpdate(&update);
        mWorld.mVelocity = BUVector3(0.0f, 3.0f, 0.0f);
        Swing().HandlePhysicPostUpdate(&pre);
        // Compared exactly, because the velocity is either left at 3 or set to 0, not computed.
        EXPECT_EQ(BXVector3(mWorld.mVelocity).y, c.vy) << c.name;
    }
}

} // namespace

} // namespace VantorWebSwingIndoorsTest_cpp
