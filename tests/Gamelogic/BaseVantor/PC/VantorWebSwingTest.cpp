// The outdoor web swing: its start refusals, the anchor it places over a box
// city (altitude levels, corridor, roof, arc), the bounded altitude search,
// the contacts of a swing step, steering and lean, and the impulses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSContactPoint_Info.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Engine/Physic/TestArcCircleCollisionInputData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/VantorWebSwing.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/Math/RandGen.h"
#include "VantorTraversalFixture.h"

namespace VantorWebSwingTest_cpp {

namespace {

// Fixture for the web swing tests. The input and physics callbacks are replaced by lambdas that
// answer from the fields at the bottom of this class, so a test sets a field, calls into the swing
// and then reads the velocity, gravity, animations and messages recorded in mWorld. The parameter
// blocks come from GiveBlocks, which SetUp calls once with default levels and several tests call
// again with their own.
class VantorWebSwingTest : public VantorTraversalFixture {
protected:
    static constexpr uint32_t kInputWebSwing = 54;
    static constexpr uint32_t kWallMaterialFlagsWord = 2;
    // These three ids only have to differ from one another: GiveBlocks writes them into the args
    // block and registers the pendulum, altitude and angle blocks under the same values.
    static constexpr uint32_t kPendulumName = 0x5E0D0001;
    static constexpr uint32_t kAltitudeName = 0x5E0D0002;
    static constexpr uint32_t kAngleName = 0x5E0D0003;
    static constexpr uint32_t kArgsSize = 0x30;
    static constexpr uint32_t kPendulumSize = 0x20;
    static constexpr uint32_t kAngleSize = 0x14;
    // Byte position of the first altitude level. The block stores it relative to 0x0C, so the
    // offset written is 0x10 - 0x0C = 4.
    static constexpr uint32_t kLevelsStart = 0x10;
    static constexpr float kfRope = 30.0f;
    static constexpr float kfReleaseAngle = 45.0f;
    static constexpr float kfSwingOutFallSpeed = 20.0f;
    static constexpr float kfPushForce = 12.0f;
    static constexpr float kfSteerForce = 40.0f;
    static constexpr float kfMaxSwingSpeed = 50.0f;
    static constexpr float kfTolerance = 1e-3f;

    // The cast is unchecked, so the callbacks that use it may run only while a test of this
    // fixture is the current one.
    static VantorWebSwingTest* Self() { return static_cast<VantorWebSwingTest*>(Current()); }

    // The base set-up runs first so that the callbacks assigned here are the ones left in place.
    // The blocks must exist before the swing prepares its animations and becomes the running
    // module.
    void SetUp() override
    {
        VantorTraversalFixture::SetUp();
        // The lambda captures nothing and reaches the test through Self(). The swing button reads
        // as an analog value, the two stick axes come from mafStick, and every other input reads
        // 0.
        gpAPIInput->GetInput = [](uint32_t index, uint32_t) -> float {
            VantorWebSwingTest* test = Self();
            if (index == kInputWebSwing)
                return test->mfSwingButton;
            return index == kInputMoveX ? test->mafStick[0] : index == kInputMoveY ? test->mafStick[1] : 0.0f;
        };
        // Independent of mfSwingButton: a test that needs the release reported here must set
        // mbButtonUp as well as lowering the analog value.
        gpAPIInput->IsInputUp = [](uint32_t index, uint32_t) { return index == kInputWebSwing && Self()->mbButtonUp; };
        // The query is recorded before the answer is chosen, so misses are logged too. The point
        // is written only on a hit, and the float output is left untouched in both cases.
        gpAPIPhysic->TestArcCircleCollision_Deprecated = [](const TestArcCircleCollisionInputData& in, float&,
                                                            BUVector3& point) {
            Self()->mArcs.push_back(in);
            if (!Self()->mbArcHit)
                return false;
            point = Self()->mArcPoint;
            return true;
        };
        // The reported count is the size of mContacts, the same size the copy below uses, so the
        // two callbacks agree as long as a test does not change the list in between.
        gpAPIPhysic->ManifoldGetNbContactPoints = [](void*) -> unsigned int {
            return static_cast<unsigned int>(Self()->mContacts.size());
        };
        // Copies as many points as mContacts holds, whatever room the caller has; the caller must
        // compare the count with its buffer first. The counter lets a test prove that no copy was
        // requested.
        gpAPIPhysic->ManifoldGetContactPointInfo = [](void*, PSContactPoint_Info* out) {
            ++Self()->muiContactCopies;
            std::memcpy(out, Self()->mContacts.data(), Self()->mContacts.size() * sizeof(PSContactPoint_Info));
        };
        // smPlayerInfo is static and outlives a single test, so the camera handle is put back to
        // none for each one.
        PlayerData::smPlayerInfo.mhCameraHolder = kNoGameObjHandle;
        GiveBlocks({0.0f, 20.0f, 40.0f}, 0.5f);
        Swing().InitAnimHandle();
        mHero.Run(&Swing());
    }

    VantorWebSwing& Swing() { return mHero->GetWebSwing(); }

    // The swing's four blocks, the altitude levels given.
    void GiveBlocks(const std::vector<float>& levels, float levelDropFraction, float rope = kfRope)
    {
        // The args block is the root: it carries the ids through which the other three blocks are
        // found. Every block is filled completely before the next AddBlock, so no reference is
        // used after a later insertion.
        std::vector<uint8_t>& args = mWorld.AddBlock(VantorWebSwing::kArgsName, kArgsSize);
        FakeHeroWorld::Set<float>(args, VantorWebSwing::kArgSwingPushForce, kfPushForce);
        FakeHeroWorld::Set<float>(args, VantorWebSwing::kArgSwingSteerForce, kfSteerForce);
        FakeHeroWorld::Set<uint32_t>(args, VantorWebSwing::kArgPendulumParamsId, kPendulumName);
        FakeHeroWorld::Set<uint32_t>(args, VantorWebSwing::kArgAltitudeParamsId, kAltitudeName);
        FakeHeroWorld::Set<float>(args, VantorWebSwing::kArgLevelDropFraction, levelDropFraction);
        FakeHeroWorld::Set<uint32_t>(args, VantorWebSwing::kArgAngleParamsId, kAngleName);
        FakeHeroWorld::Set<float>(args, VantorWebSwing::kArgFallGravity, 30.0f);
        FakeHeroWorld::Set<uint32_t>(args, VantorWebSwing::kArgSwingOutAirControlId, 0xFFFFFFFFu);
        FakeHeroWorld::Set<float>(args, VantorWebSwing::kArgSwingOutGravityTime, 0.5f);
        std::vector<uint8_t>& pendulum = mWorld.AddBlock(kPendulumName, kPendulumSize);
        FakeHeroWorld::Set<float>(pendulum, VantorWebSwing::kPendulumRopeLength, rope);
        FakeHeroWorld::Set<float>(pendulum, VantorWebSwing::kPendulumGravity, 30.0f);
        FakeHeroWorld::Set<float>(pendulum, VantorWebSwing::kPendulumMaxSwingSpeed, kfMaxSwingSpeed);
        // Sized to end exactly after the last level: three levels give 0x10 + 3 * 4 = 0x1C bytes,
        // and an empty list leaves just the 0x10 bytes in front of the array.
        std::vector<uint8_t>& altitude =
            mWorld.AddBlock(kAltitudeName, kLevelsStart + static_cast<uint32_t>(levels.size() * sizeof(float)));
        // The array is described by two 16-bit values side by side, the offset first and the
        // element count two bytes later. A test can therefore break the count without touching the
        // levels.
        FakeHeroWorld::Set<uint16_t>(altitude, VantorWebSwing::kAltitudeLevels, kLevelsStart - 0x0C);
        FakeHeroWorld::Set<uint16_t>(altitude, VantorWebSwing::kAltitudeLevels + 2,
                                     static_cast<uint16_t>(levels.size()));
        // Levels are written in the order given, without sorting; the callers here pass them in
        // ascending order.
        for (size_t i = 0; i < levels.size(); ++i)
            FakeHeroWorld::Set<float>(altitude, kLevelsStart + static_cast<uint32_t>(i * sizeof(float)), levels[i]);
        std::vector<uint8_t>& angle = mWorld.AddBlock(kAngleName, kAngleSize);
        FakeHeroWorld::Set<float>(angle, VantorWebSwing::kAngleReleaseAngle, kfReleaseAngle);
        FakeHeroWorld::Set<float>(angle, VantorWebSwing::kAngleSwingOutFallSpeed, kfSwingOutFallSpeed);
        // Comes last, when all four blocks are in place. Tests that alter or erase one of these
        // blocks afterwards set the mode again before they look at the swing.
        Swing().SetWebswingMode(VantorWebSwing::MODE_DEFAULT);
    }

    // Builds the input of GetTargetAltitude directly, so the altitude rules can be tested without
    // placing the hero. Only height and vertical speed vary; the horizontal parts are zero.
    VantorWebSwing::SwingPointDeterminationData At(float y, float vy)
    {
        VantorWebSwing::SwingPointDeterminationData det;
        det.position = BXVector3(0.0f, y, 0.0f);
        det.velocity = BXVector3(0.0f, vy, 0.0f);
        return det;
    }

    // The environment value alone tells world geometry from an object here: kNoEnvironment marks
    // an object. Value initialisation leaves the material words zero, so a plain contact carries
    // no runnable wall flags.
    static PSContactPoint_Info Contact(const BXVector3& normal, bool world, float localX = 1.0f)
    {
        PSContactPoint_Info contact{};
        contact.normal = normal;
        contact.localPointA = BXVector3(localX, 0.0f, 0.0f);
        contact.environment = world ? 7u : PSCollisionMap::kNoEnvironment;
        return contact;
    }
    // A contact with a runnable wall's material.
    static PSContactPoint_Info WallContact(const BXVector3& normal)
    {
        PSContactPoint_Info contact = Contact(normal, true);
        contact.material[kWallMaterialFlagsWord] = VantorWallRun::kuiWallMaterialFlags;
        contact.materialIndex = 0;
        return contact;
    }
    // Runs the contact half of a physics step. The message itself stays at its defaults; the
    // contact points reach the swing through the manifold callbacks, so fill mContacts beforehand.
    void Step()
    {
        PSRedirector_Update_MsgData update;
        Swing().HandlePhysicUpdate(&update);
    }
    // Signed vertical gravity as the swing last left it in the world's parameters; negative pulls
    // down.
    float Gravity() const { return BXVector3(mWorld.mParams.gravity).y; }

    // The swing's animation ended, as the animation system reports it.
    AnimCueEnd_MsgData EndOf(ResourceHandle anim)
    {
        // The handler writes its follow-up into the message it receives, so the message is
        // returned for the test to read muiNextCue.
        AnimCueEnd_MsgData end;
        end.muiCue = anim;
        Swing().HandleAnimEnd(&end);
        return end;
    }
    // A follow-up block on an animation: count entries of the stride, the
    // array's offset from its header, each entry naming its four follow-ups.
    void GiveFollowUps(ResourceHandle anim, uint32_t count, uint32_t stride, uint16_t offset)
    {
        // The offset counts from 0x0C, so an offset of 4 puts the first entry at 0x10. Two entries
        // of 0x1C bytes then need a block of 0x10 + 0x38 = 0x48 bytes.
        const uint32_t first = 0x0C + offset;
        std::vector<uint8_t>& block = mWorld.AddBlock(anim, first + count * stride);
        FakeHeroWorld::Set<uint16_t>(block, 0x0C, offset);
        FakeHeroWorld::Set<uint16_t>(block, 0x0E, static_cast<uint16_t>(count));
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t at = first + i * stride;
            FakeHeroWorld::Set<uint32_t>(block, at, stride);
            // The ids occupy words 3 to 6 of an entry, and the stride check keeps the writes
            // inside it: 0x1C bytes hold all four, while 0x18 bytes stop after word 5. Entry 1,
            // word 3 becomes kFollowUpBase + 0x13.
            for (uint32_t word = 3; word * 4 + 4 <= stride && word < 7; ++word)
                FakeHeroWorld::Set<uint32_t>(block, at + word * 4, kFollowUpBase + i * 0x10 + word);
        }
    }
    // Entries are 0x10 apart and word numbers stay below 7, so every generated id is unique and
    // shows which entry and word it came from.
    static constexpr uint32_t kFollowUpBase = 0xF0110000;

    // Held by default, so a test that says nothing about the button runs with WEBSWING pressed.
    float mfSwingButton = 1.0f;
    bool mbButtonUp = false;
    // With the default of false the arc is free; mArcPoint matters only once this is true.
    bool mbArcHit = false;
    BUVector3 mArcPoint{0.0f, 0.0f, 0.0f};
    std::vector<TestArcCircleCollisionInputData> mArcs;
    // Stands for the whole manifold of the next Step; it stays in place until a test replaces it.
    std::vector<PSContactPoint_Info> mContacts;
    uint32_t muiContactCopies = 0;
};

// Levels {0, 20, 40} with a drop fraction of 0.5.
TEST_F(VantorWebSwingTest, TargetAltitudeFollowsTheLevels)
{
    // Two rows rest on the fall speed instead of a level: -5 - 10 / 2 = -10 at speed 21, and 55 -
    // 10 = 45 at speed 40.
    struct Case {
        float rope;
        float y;
        float vy;
        float altitude;
    };
    const Case cases[] = {
        {30.0f, 26.0f, -10.0f, 0.0f},   // 30 % up from 20: the level below it
        {30.0f, 35.0f, -10.0f, 20.0f},  // 75 % up: its own level
        {10.0f, 26.0f, -10.0f, 20.0f},  // dropped to 0, more than a rope above it: back up
        {10.0f, -5.0f, -21.0f, -10.0f}, // below the lowest: half a rope under him at 21
        {10.0f, 55.0f, -40.0f, 45.0f},  // above the highest + L: a rope under him at 40
        {10.0f, 41.0f, -1.0f, 40.0f},   // on the top level
    };
    for (const Case& c : cases) {
        // The rope length lives in the pendulum block, so the blocks are rebuilt for each row.
        GiveBlocks({0.0f, 20.0f, 40.0f}, 0.5f, c.rope);
        VantorWebSwing::SwingPointData pt;
        EXPECT_NEAR(Swing().GetTargetAltitude(pt, At(c.y, c.vy)), c.altitude, kfTolerance) << c.rope << " " << c.y;
    }
}

TEST_F(VantorWebSwingTest, EmptyOrBrokenLevelArraysGiveTheFallSpeedAltitude)
{
    // With no level to pick, the altitude is half a rope below the hero at fall speed 21: 26 - 10
    // / 2 = 21.
    GiveBlocks({}, 0.5f, 10.0f);
    VantorWebSwing::SwingPointData pt;
    EXPECT_NEAR(Swing().GetTargetAltitude(pt, At(26.0f, -21.0f)), 21.0f, kfTolerance);
    // A count that runs past the block.
    FakeHeroWorld::Set<uint16_t>(mWorld.mBlocks[kAltitudeName], VantorWebSwing::kAltitudeLevels + 2, 400);
    // The claimed 400 levels would need 1600 bytes after a 0x10 byte header. The whole array has
    // to be rejected, which is why the expected altitude equals that of the empty list.
    Swing().SetWebswingMode(VantorWebSwing::MODE_DEFAULT);
    EXPECT_NEAR(Swing().GetTargetAltitude(pt, At(26.0f, -21.0f)), 21.0f, kfTolerance);
    // With no level the swing still starts, on that altitude; the swing
    // first raises a speed below 40 to 40.
    PlaceHero(BXVector3(0.0f, 26.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
    mWorld.mVelocity = BUVector3(0.0f, -21.0f, 0.0f);
    // True lets the swing choose its altitude. The tests that pass false call SetRefAltitude
    // first, because that altitude is then the one used.
    EXPECT_TRUE(Swing().ComputeSwingParams(true));
    // At the raised speed of 40 the drop is a full rope: 26 - 10 = 16, not the 21 that the speed
    // of 21 gave above.
    EXPECT_NEAR(Swing().GetSwingFloor(), 16.0f, kfTolerance);
}

TEST_F(VantorWebSwingTest, HeroOneRopeAboveTheAltitudeHangsOneRopeAheadAtHisHeight)
{
    // One level and a hero exactly one rope above it make the geometry trivial: the rope starts
    // out horizontal, so the anchor lies 30 ahead at his height, plus a lift of 0.2.
    GiveBlocks({0.0f}, 0.5f);
    PlaceHero(BXVector3(0.0f, kfRope, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
    mWorld.mVelocity = BUVector3(0.0f, -10.0f, 0.0f);
    Swing().SetRefAltitude(0.0f);
    ASSERT_TRUE(Swing().ComputeSwingParams(false));
    const BXVector3 anchor = Swing().GetSwingHelper().GetAnchor();
    EXPECT_NEAR(anchor.x, 0.0f, kfTolerance);
    EXPECT_NEAR(anchor.y, kfRope + 0.2f, kfTolerance);
    EXPECT_NEAR(anchor.z, kfRope, kfTolerance);
    // The floor is the altitude itself and does not include the 0.2 lift: the lowest point of the
    // rope is 30.2 - 30 = 0.2 above it.
    EXPECT_NEAR(Swing().GetSwingFloor(), 0.0f, kfTolerance);
    EXPECT_NEAR(Swing().GetSwingHelper().mfTargetLength, kfRope, kfTolerance);
    // The arc test runs from the hero to the arc's end past the bottom.
    ASSERT_EQ(mArcs.size(), 1u);
    EXPECT_EQ(mArcs[0].envMask, 0x21u);
    EXPECT_EQ(mArcs[0].objectMask, 0x2000000u);
    EXPECT_NEAR(mArcs[0].normalYLow, -0.3f, kfTolerance);
    EXPECT_NEAR(mArcs[0].normalYHigh, 0.3f, kfTolerance);
    EXPECT_NEAR(mArcs[0].radius, kfRope, kfTolerance);
    // The arc is symmetric about the anchor at z = 30, so its far end lies at z = 60.
    EXPECT_NEAR(BXVector3(mArcs[0].pointB).z, 2.0f * kfRope, kfTolerance);
}

// A box city: a wall ahead, a roof under the hero, an obstacle on the arc.
TEST_F(VantorWebSwingTest, ProbesMoveTheAnchorAndLiftTheFloor)
{
    GiveBlocks({0.0f}, 0.5f);
    const BXVector3 forward(0.0f, 0.0f, 1.0f);
    // The flags choose what stands in the hero's way; the last three columns are the resulting
    // anchor height, anchor distance and swing floor.
    struct Case {
        const char* name;
        bool wall;
        bool roof;
        bool arc;
        float anchorY;
        float anchorZ;
        float floor;
    };
    // The arc is hit at height 10 and the floor goes 0.25 above that, to 10.25. The anchor rises
    // with it to 10.25 + 30 + 0.2 = 40.45. It must still be one rope from the hero at 30, who is
    // now 10.25 below the unlifted anchor, so the distance ahead shrinks to sqrt(900 - 105.06),
    // about 28.19.
    const float arcAnchorY = 10.25f + kfRope + 0.2f;
    const float arcAnchorZ = std::sqrt(kfRope * kfRope - 10.25f * 10.25f);
    // The wall's near face at 20 cuts the distance from 30 to 20 and leaves the height alone. The
    // roof top at 25 lifts only the floor, to 25 + 0.25, and does not move the anchor.
    const Case cases[] = {
        {"open", false, false, false, kfRope + 0.2f, kfRope, 0.0f},
        {"wall", true, false, false, kfRope + 0.2f, 20.0f, 0.0f},
        {"roof", false, true, false, kfRope + 0.2f, kfRope, 25.25f},
        {"arc", false, false, true, arcAnchorY, arcAnchorZ, 10.25f},
    };
    for (const Case& c : cases) {
        // Boxes and recorded arcs are dropped so that each row meets only its own geometry.
        mBoxes.clear();
        mArcs.clear();
        PlaceHero(BXVector3(0.0f, kfRope, 0.0f), forward);
        if (c.wall)
            AddBox(Ahead(forward, 20.0f, 22.0f, 5.0f, 0.0f, 60.0f));
        if (c.roof)
            AddBox(Ahead(forward, -5.0f, 5.0f, 5.0f, 0.0f, 25.0f));
        mbArcHit = c.arc;
        mArcPoint = BUVector3(0.0f, 10.0f, 20.0f);
        mWorld.mVelocity = BUVector3(0.0f, -10.0f, 0.0f);
        // Set again for every row because the call below passes false and works from the reference
        // altitude, which an earlier row may have moved.
        Swing().SetRefAltitude(0.0f);
        ASSERT_TRUE(Swing().ComputeSwingParams(false)) << c.name;
        const BXVector3 anchor = Swing().GetSwingHelper().GetAnchor();
        EXPECT_NEAR(anchor.y, c.anchorY, kfTolerance) << c.name;
        EXPECT_NEAR(anchor.z, c.anchorZ, kfTolerance) << c.name;
        EXPECT_NEAR(Swing().GetSwingFloor(), c.floor, kfTolerance) << c.name;
    }
}

// Levels {0, 20, 100}, L = 10: the rules give 20, one and a half ropes
// below a hero at 35, and the bottom check would choose 20 again forever.
TEST_F(VantorWebSwingTest, AltitudeSearchInAWideLevelGapIsBounded)
{
    // The hero at 35 is (35 - 20) / 80, about 19 %, up the gap, below the fraction of 0.5, so the
    // level drops to 0. That is more than one rope of 10 under him, so it goes back up to 20,
    // still 15 below. The search has to leave this loop and settle on 35 - 10 = 25.
    GiveBlocks({0.0f, 20.0f, 100.0f}, 0.5f, 10.0f);
    PlaceHero(BXVector3(0.0f, 35.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
    mWorld.mVelocity = BUVector3(0.0f, -40.0f, 0.0f);
    ASSERT_TRUE(Swing().ComputeSwingParams(true));
    // The fall-speed altitude: a rope under a hero falling at 40.
    EXPECT_NEAR(Swing().GetSwingFloor(), 25.0f, kfTolerance);
    // The reference altitude has to follow the fallback too, since a chained swing reuses it.
    EXPECT_NEAR(Swing().GetRefAltitude(), 25.0f, kfTolerance);
}

TEST_F(VantorWebSwingTest, StartRefusals)
{
    // The swing from the air and the one from the ground get separate expectations because only
    // the first demands a falling hero.
    struct Case {
        const char* name;
        float vy;
        uint32_t context;
        float button;
        bool swing;
        bool fromGround;
    };
    // A vertical speed of 0 already refuses the air swing, while -0.25 is enough to allow it. A
    // button value of 0.05 counts as released, and both that and context 1 refuse the two kinds of
    // swing alike.
    const Case cases[] = {
        {"falling", -10.0f, 0, 1.0f, true, true},       {"barely falling", -0.25f, 0, 1.0f, true, true},
        {"rising", 0.0f, 0, 1.0f, false, true},         {"context 1", -10.0f, 1, 1.0f, false, false},
        {"button off", -10.0f, 0, 0.05f, false, false},
    };
    for (const Case& c : cases) {
        PlaceHero(BXVector3(0.0f, 30.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
        mWorld.mVelocity = BUVector3(0.0f, c.vy, 0.0f);
        PlayerData::smPlayerInfo.muiPlayerContext = c.context;
        mfSwingButton = c.button;
        // The swing is already the running module here, so an accepted check shows up as the next
        // state in slot 0 and not as a module change.
        FakeHero::SetState(Swing(), VantorWebSwing::STATE_WEBSWINGOUT);
        Swing().GetStateInfo(0)->muiNextState = VantorWebSwing::kNoState;
        EXPECT_EQ(Swing().CheckWebSwing(0.016f), c.swing) << c.name;
        EXPECT_EQ(Swing().GetNextState(0), c.swing ? VantorWebSwing::STATE_WEBSWINGIN : VantorWebSwing::kNoState)
            << c.name;
        // The first check may have left a request behind; it is cleared so that the ground check
        // is judged on its own.
        Swing().GetStateInfo(0)->muiNextState = VantorWebSwing::kNoState;
        EXPECT_EQ(Swing().CheckWebSwingFromGround(0.016f), c.fromGround) << c.name;
    }
}

TEST_F(VantorWebSwingTest, FromAnotherModuleTheSwingIsRequestedWithItsState)
{
    // With the fall running, the swing cannot simply set its next state. The check has to ask the
    // hero for the module change and store the state in which the swing should begin.
    mHero.Run(&mHero->GetFall());
    PlaceHero(BXVector3(0.0f, 30.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
    mWorld.mVelocity = BUVector3(0.0f, -10.0f, 0.0f);
    ASSERT_TRUE(Swing().CheckWebSwing(0.016f));
    EXPECT_EQ(mHero.NextMain(), &Swing());
    EXPECT_EQ(Swing().GetRequestedState(), static_cast<uint32_t>(VantorWebSwing::STATE_WEBSWINGIN));
}

// A package without the swing's blocks: no swing, no crash.
TEST_F(VantorWebSwingTest, MissingBlocksRefuseEverySwing)
{
    // One block is erased per pass, and GiveBlocks at the top of the loop restores the one erased
    // before, so every refusal is caused by a single absent block.
    for (uint32_t missing : {VantorWebSwing::kArgsName, kPendulumName, kAltitudeName, kAngleName}) {
        GiveBlocks({0.0f, 20.0f}, 0.5f);
        mWorld.mBlocks.erase(missing);
        Swing().SetWebswingMode(VantorWebSwing::MODE_DEFAULT);
        // Height, fall speed and button match the accepted "falling" row of StartRefusals, so the
        // erased block is what refuses the swing.
        PlaceHero(BXVector3(0.0f, 30.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
        mWorld.mVelocity = BUVector3(0.0f, -10.0f, 0.0f);
        EXPECT_FALSE(Swing().HasParams()) << std::hex << missing;
        EXPECT_FALSE(Swing().CheckWebSwing(0.016f)) << std::hex << missing;
        EXPECT_FALSE(Swing().CheckWebSwingFromGround(0.016f)) << std::hex << missing;
        EXPECT_FALSE(Swing().TryWebSwing(true, VantorWebSwing::STATE_WEBSWINGIN)) << std::hex << missing;
    }
}

TEST_F(VantorWebSwingTest, ContactsBounceSlideOrLeaveTheHeroToTheWallRun)
{
    // nextState, wallRun and slides are the three possible reactions to a contact. No row expects
    // more than one of them, and "steep" and "object" expect none.
    struct Case {
        const char* name;
        PSContactPoint_Info contact;
        BXVector3 velocity;
        uint32_t nextState;
        bool webSwingHeld;
        bool wallRun;
        bool slides;
    };
    // Share of the speed that points into the wall. The rows put the limit for a slide between
    // 0.4, about 24 degrees off the wall, and 0.6, about 37 degrees.
    const float graze = 0.4f;
    const float steep = 0.6f;
    // The normal points along -x, so a positive x velocity moves the hero into the wall.
    const BXVector3 wall(-1.0f, 0.0f, 0.0f);
    const Case cases[] = {
        // A roof beats the wall run and the slide.
        {"roof", Contact(BXVector3(0.0f, 0.61f, 0.79f), true), BXVector3(0.0f, 0.0f, 20.0f),
         VantorWebSwing::STATE_REBOUND, true, false, false},
        {"graze", Contact(wall, true), BXVector3(graze, 0.0f, std::sqrt(1.0f - graze * graze)) * 20.0f,
         VantorWebSwing::kNoState, true, false, true},
        {"steep", Contact(wall, true), BXVector3(steep, 0.0f, std::sqrt(1.0f - steep * steep)) * 20.0f,
         VantorWebSwing::kNoState, true, false, false},
        {"object", Contact(wall, false), BXVector3(graze, 0.0f, std::sqrt(1.0f - graze * graze)) * 20.0f,
         VantorWebSwing::kNoState, true, false, false},
        // Into a runnable wall with WEBSWING held: the wall run takes the
        // hero before any slide; released, the graze slides.
        {"into a wall, held", WallContact(wall), BXVector3(20.0f, 0.0f, 0.0f), VantorWebSwing::kNoState, true, true,
         false},
        {"graze a wall, released", WallContact(wall), BXVector3(graze, 0.0f, std::sqrt(1.0f - graze * graze)) * 20.0f,
         VantorWebSwing::kNoState, false, false, true},
    };
    for (const Case& c : cases) {
        // State, next state and next module are reset for every row; otherwise a rebound or wall
        // run requested by one row would still be seen in the next.
        FakeHero::SetState(Swing(), VantorWebSwing::STATE_WEBSWING);
        Swing().GetStateInfo(0)->muiNextState = VantorWebSwing::kNoState;
        mHero->GetStateInfo(Vantor::kMainSlot)->mpNextModule = nullptr;
        mfSwingButton = c.webSwingHeld ? 1.0f : 0.0f;
        mContacts = {c.contact};
        mWorld.mVelocity = c.velocity;
        mWorld.mMessages.clear();
        Step();
        EXPECT_EQ(Swing().GetNextState(0), c.nextState) << c.name;
        EXPECT_EQ(mHero.NextMain() == &mHero->GetWallRun(), c.wallRun) << c.name;
        const BXVector3 v = mWorld.mVelocity;
        // A slide turns the velocity without slowing it: (8, 0, 18.33) becomes (0, 0, 20). The
        // other reactions leave the velocity as it was during this step.
        EXPECT_NEAR(v.Length(), 20.0f, kfTolerance) << c.name;
        // Ties the two together: the velocity changes exactly in the rows that slide.
        EXPECT_EQ((v - c.velocity).Length() > kfTolerance, c.slides) << c.name;
        if (c.slides) {
            EXPECT_NEAR(v * BXVector3(wall), 0.0f, kfTolerance) << c.name;
        }
        // The slide is announced by one message; rows without a slide must send none.
        EXPECT_EQ(mWorld.Of(VantorWebSwing::kMsgWallSlideSide).size(), c.slides ? 1u : 0u) << c.name;
    }
}

TEST_F(VantorWebSwingTest, AManifoldWithTooManyPointsIsRefusedWithoutACopy)
{
    FakeHero::SetState(Swing(), VantorWebSwing::STATE_WEBSWING);
    // One point more than the update message can hold. The upward normal would cause a rebound if
    // it were read, so a refusal is clearly told apart from a harmless contact.
    mContacts.assign(PSRedirector_Update_MsgData::kPointCount + 1, Contact(BXVector3(0.0f, 1.0f, 0.0f), true));
    Step();
    EXPECT_EQ(muiContactCopies, 0u);
    EXPECT_EQ(Swing().GetNoContactTime(), 0.0f);
    // Exactly at the limit the same contacts are accepted, copied once, and lead to the rebound.
    mContacts.resize(PSRedirector_Update_MsgData::kPointCount);
    Step();
    EXPECT_EQ(muiContactCopies, 1u);
    EXPECT_EQ(Swing().GetNextState(0), static_cast<uint32_t>(VantorWebSwing::STATE_REBOUND));
}

TEST_F(VantorWebSwingTest, SwingOutImpulseAtTheFastExitBoundary)
{
    struct Case {
        float vy;
        float outVy;
        float gravity;
    };
    // A rising speed of 35 is already a fast exit, 34.9 is not. The vertical speed is replaced and
    // not added to, which is why 34.9 and -5 both end at 14. Each kind of exit also sets its own
    // gravity.
    const Case cases[] = {{35.0f, 63.0f, -78.0f}, {34.9f, 14.0f, -23.0f}, {-5.0f, 14.0f, -23.0f}};
    for (const Case& c : cases) {
        mWorld.mVelocity = BUVector3(3.0f, c.vy, 4.0f);
        Swing().ApplySwingOutImpulse();
        const BXVector3 v = mWorld.mVelocity;
        EXPECT_NEAR(v.y, c.outVy, kfTolerance) << c.vy;
        EXPECT_NEAR(v.x, 3.0f, kfTolerance) << c.vy;
        EXPECT_NEAR(v.z, 4.0f, kfTolerance) << c.vy;
        EXPECT_NEAR(Gravity(), c.gravity, kfTolerance) << c.vy;
    }
}

// The rebound lifts the hero 25 and brings him down at 15 when the
// follow-up ends; an event on the last frame still gives a finite impulse.
TEST_F(VantorWebSwingTest, ReboundImpulseRisesTwentyFive)
{
    // For 0.6 the motion lasts 1.2 seconds. Speed and gravity follow from two conditions, 25 units
    // of height and -15 at the end: v = 2 * 25 / 1.2 + 15, about 56.67, and a = (-15 - 56.67) /
    // 1.2, about -59.7.
    for (float duration : {0.6f, 0.0f}) {
        mWorld.mfAnimDuration = duration;
        mWorld.mPlaying[WebSwingAnimHelper::kBlenderSwing] = Swing().GetAnim(VantorWebSwing::ANIM_REBOUND);
        Swing().ApplyReboundImpulse();
        const BXVector3 v = mWorld.mVelocity;
        const float a = Gravity();
        ASSERT_TRUE(std::isfinite(v.y) && std::isfinite(a)) << duration;
        // Twice the reported duration, but at least one sixtieth of a second. Without that lower
        // bound a duration of 0 would divide by zero; with it the launch speed is 3015, large but
        // finite.
        const float time = std::max(2.0f * duration, 1.0f / 60.0f);
        EXPECT_NEAR(v.y * time + 0.5f * a * time * time, 25.0f, 1e-2f) << duration;
        EXPECT_NEAR(v.y + a * time, -15.0f, 1e-2f) << duration;
        EXPECT_NEAR(v.z, 55.0f, kfTolerance) << duration;
    }
}

TEST_F(VantorWebSwingTest, LeapFromTheGroundRisesEight)
{
    for (float duration : {0.5f, 0.0f}) {
        mWorld.mfAnimDuration = duration;
        // The launch speed depends on gravity, so the test fixes it at 36. For half a second, v *
        // 0.5 - 18 * 0.25 = 8 gives v = 25.
        mWorld.mParams.gravity = BUVector3(0.0f, -36.0f, 0.0f);
        Swing().ApplySwingFromGroundImpulse();
        const BXVector3 v = mWorld.mVelocity;
        ASSERT_TRUE(std::isfinite(v.y)) << duration;
        // The same lower bound of one sixtieth applies here, this time to the plain duration: at 0
        // the speed becomes 8 * 60 + 0.3 = 480.3.
        const float time = std::max(duration, 1.0f / 60.0f);
        EXPECT_NEAR(v.y * time - 0.5f * 36.0f * time * time, 8.0f, 1e-3f) << duration;
        EXPECT_NEAR(v.z, 30.0f, kfTolerance) << duration;
    }
}

TEST_F(VantorWebSwingTest, SteeringLeansAndPushes)
{
    // Rope frame of a hero hanging straight down and facing +z, so the frame's axes coincide with
    // the world's and forces can be read off directly.
    BXMatrix3 frame;
    frame.FromUpAndWantedAt(BXVector3(0.0f, 1.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
    const ResourceHandle leanA = Swing().GetAnim(VantorWebSwing::ANIM_LEAN_A);
    const ResourceHandle leanB = Swing().GetAnim(VantorWebSwing::ANIM_LEAN_B);
    struct Case {
        float stickX;
        float stickY;
        ResourceHandle lean;
    };
    // The order of the rows matters. The mostly forward stick does not lean, the first full right
    // starts lean B, the second finds it already playing and must not restart it, and full left
    // switches to lean A.
    const Case cases[] = {
        {0.0f, 0.0f, kNoResourceHandle},
        {0.3f, 0.9f, kNoResourceHandle},
        {1.0f, 0.0f, leanB},
        {1.0f, 0.0f, leanB},
        {-1.0f, 0.0f, leanA},
    };
    for (const Case& c : cases) {
        SetStick(c.stickX, c.stickY);
        mWorld.mPlays.clear();
        // Read before the call, because a lean counts as newly started only if a different
        // animation was on the overlay.
        const ResourceHandle before = mWorld.mPlaying[VantorWebSwing::kBlenderOverlay];
        Swing().CalculateSwingForces(0.1f, mHeroPos, frame, BXVector3(0.0f, 0.0f, 10.0f));
        uint32_t overlayPlays = 0;
        // In these records cue holds the blender a play went to, so plays on other blenders are
        // not counted.
        for (const FakeHeroWorld::Play& play : mWorld.mPlays)
            overlayPlays += play.cue == VantorWebSwing::kBlenderOverlay ? 1u : 0u;
        const bool leaning = c.lean != kNoResourceHandle;
        EXPECT_EQ(overlayPlays, leaning && before != c.lean ? 1u : 0u) << c.stickX;
        if (leaning) {
            EXPECT_EQ(mWorld.mPlaying[VantorWebSwing::kBlenderOverlay], c.lean) << c.stickX;
        }
    }
    // No stick: the push drives the swing forward along the rope frame.
    SetStick(0.0f, 0.0f);
    Swing().CalculateSwingForces(0.1f, mHeroPos, frame, BXVector3(0.0f, 0.0f, 10.0f));
    const BXVector3 force = Swing().GetSwingHelper().mvExtraAcceleration;
    EXPECT_NEAR(force.z, kfPushForce, kfTolerance);
}

// A fall, the button pressed and held, then let go: the swing starts from
// the fall's entry, the hero stays on the rope and above the swing's floor
// while he swings down and forward, and letting go jumps him out.
TEST_F(VantorWebSwingTest, FallPressHoldRelease)
{
    // Each flight is 20 steps of one thirtieth, about 0.67 seconds of swinging.
    constexpr float kfStep = 1.0f / 30.0f;
    constexpr int kSteps = 20;
    mHero.Run(&mHero->GetFall());
    PlaceHero(BXVector3(0.0f, 35.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
    mWorld.mVelocity = BUVector3(0.0f, -10.0f, 5.0f);
    // Run while the fall is still active: the check only files the request. The Run and Activate
    // calls below then carry out the module change by hand.
    ASSERT_TRUE(Swing().CheckWebSwing(kfStep));
    ASSERT_EQ(mHero.NextMain(), &Swing());
    mHero.Run(&Swing());
    // Activation receives the module being left and turns the stored request into the swing's next
    // state.
    LogicModuleEnabled_MsgData enabled{&mHero->GetFall()};
    Swing().Activate(enabled);
    EXPECT_EQ(Swing().GetNextState(0), static_cast<uint32_t>(VantorWebSwing::STATE_WEBSWINGIN));
    EXPECT_EQ(Swing().GetInAnim(), 0x048D9D27u);
    EXPECT_EQ(mWorld.muiContext, 2u);
    EXPECT_NEAR(Gravity(), -30.0f, kfTolerance);
    FakeHero::Enter(Swing(), VantorWebSwing::STATE_WEBSWINGIN);
    // The entry raises the speed from sqrt(10 * 10 + 5 * 5), about 11.2, to the minimum of 40.
    EXPECT_NEAR(BXVector3(mWorld.mVelocity).Length(), 40.0f, kfTolerance);
    // World gravity is switched off while he hangs on the rope; the pendulum's own gravity takes
    // over, and leaving both on would pull him down twice.
    EXPECT_NEAR(Gravity(), 0.0f, kfTolerance);
    EXPECT_TRUE(mHero->GetFX().IsSwinging());
    // Anchor and floor are read once, after the entry, and hold for both flights: the change from
    // swinging in to swinging must not choose new ones.
    const BXVector3 anchor = Swing().GetSwingHelper().GetAnchor();
    const float floor = Swing().GetSwingFloor();
    PSRedirector_Base_MsgData step;
    step.step = kfStep;
    // Plays one frame in order: the pre-update sets the velocity from the pendulum, the hero is
    // moved by it, and the state then sees the new position.
    const auto fly = [&](uint32_t state) {
        for (int i = 0; i < kSteps; ++i) {
            Swing().HandlePhysicPreUpdate(&step);
            PlaceHero(mHeroPos + BXVector3(mWorld.mVelocity) * kfStep, BXVector3(0.0f, 0.0f, 1.0f));
            FakeHero::Update(Swing(), state, kfStep);
            EXPECT_GE(mHeroPos.y, floor - kfTolerance) << i;
            // Moving in straight steps leaves the circle slightly, so half a unit of stretch is
            // allowed.
            EXPECT_LE((mHeroPos - anchor).Length(), kfRope + 0.5f) << i;
        }
    };
    fly(VantorWebSwing::STATE_WEBSWINGIN);
    EXPECT_GT(mHeroPos.z, 0.0f);
    EXPECT_LT(mHeroPos.y, 35.0f);
    // The end of the entry animation, not the elapsed time, moves the swing on to its main state.
    EndOf(Swing().GetInAnim());
    EXPECT_EQ(Swing().GetNextState(0), static_cast<uint32_t>(VantorWebSwing::STATE_WEBSWING));
    FakeHero::Enter(Swing(), VantorWebSwing::STATE_WEBSWING);
    Swing().GetStateInfo(0)->muiNextState = VantorWebSwing::kNoState;
    fly(VantorWebSwing::STATE_WEBSWING);
    mfSwingButton = 0.0f;
    FakeHero::Update(Swing(), VantorWebSwing::STATE_WEBSWING, kfStep);
    EXPECT_EQ(Swing().GetNextState(0), static_cast<uint32_t>(VantorWebSwing::STATE_WEBSWINGOUT));
    // A rising speed of 5 is below the fast exit limit, so the jump-out sets 14 and leaves the
    // forward speed alone.
    mWorld.mVelocity = BUVector3(0.0f, 5.0f, 30.0f);
    FakeHero::Enter(Swing(), VantorWebSwing::STATE_WEBSWINGOUT);
    EXPECT_NEAR(BXVector3(mWorld.mVelocity).y, 14.0f, kfTolerance);
    EXPECT_NEAR(BXVector3(mWorld.mVelocity).z, 30.0f, kfTolerance);
}

// A fast entry is not braked at once: the speed cap comes down to the
// pendulum's maximum at 2 per second.
TEST_F(VantorWebSwingTest, PhysicsStepDrivesThePendulumUnderAFallingCap)
{
    PlaceHero(BXVector3(0.0f, 30.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
    // The anchor hangs exactly one rope above the hero, so the pendulum starts at its lowest
    // point.
    Swing().GetSwingHelper().StartPendulum(BXVector3(0.0f, 30.0f + kfRope, 0.0f));
    struct Case {
        float speed;
        float capAfterHalfASecond;
    };
    // From 70 the cap falls by 2 * 0.5 = 1 to 69. A speed of 10 is below the pendulum's maximum,
    // so the cap is that maximum from the start.
    const Case cases[] = {{70.0f, 69.0f}, {10.0f, kfMaxSwingSpeed}};
    for (const Case& c : cases) {
        mWorld.mVelocity = BUVector3(0.0f, 0.0f, c.speed);
        // The cap starts from the current velocity, so the velocity has to be set before this
        // call.
        Swing().InitSwingMaxVel(true);
        FakeHero::SetState(Swing(), VantorWebSwing::STATE_WEBSWING);
        mWorld.mVelocitySets.clear();
        PSRedirector_Base_MsgData step;
        step.step = 0.5f;
        Swing().HandlePhysicPreUpdate(&step);
        EXPECT_NEAR(Swing().GetSwingHelper().mfMaxSpeed, c.capAfterHalfASecond, kfTolerance) << c.speed;
        EXPECT_EQ(mWorld.mVelocitySets.size(), 1u) << c.speed;
        EXPECT_NEAR(Swing().GetNoContactTime(), 0.5f, kfTolerance) << c.speed;
        // mContacts is empty here: the update message alone brings the timer back to 0, which also
        // lets the next row start from zero.
        Step();
        EXPECT_EQ(Swing().GetNoContactTime(), 0.0f) << c.speed;
    }
}

TEST_F(VantorWebSwingTest, LettingGoJumpsOutAtOnceOrWithinHalfASecondOfAnAutomaticRelease)
{
    PlaceHero(BXVector3(0.0f, 30.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
    // Let go while swinging: released, and the jump-out impulse on entry.
    FakeHero::Enter(Swing(), VantorWebSwing::STATE_WEBSWING);
    mfSwingButton = 0.0f;
    FakeHero::Update(Swing(), VantorWebSwing::STATE_WEBSWING, 0.016f);
    EXPECT_EQ(Swing().GetNextState(0), static_cast<uint32_t>(VantorWebSwing::STATE_WEBSWINGOUT));
    EXPECT_TRUE(Swing().IsReleased());
    // Set after the release and before the entry, so the 14 checked below can only come from the
    // jump-out impulse.
    mWorld.mVelocity = BUVector3(0.0f, 10.0f, 20.0f);
    FakeHero::Enter(Swing(), VantorWebSwing::STATE_WEBSWINGOUT);
    EXPECT_NEAR(BXVector3(mWorld.mVelocity).y, 14.0f, kfTolerance);
    // Past the release angle with the button held: the let-go counts for
    // half a second.
    struct Case {
        float wait;
        float vy;
    };
    // A let-go after 0.3 seconds falls inside the window and sets 14. After 0.6 it is too late and
    // the speed stays at 10.
    const Case cases[] = {{0.3f, 14.0f}, {0.6f, 10.0f}};
    for (const Case& c : cases) {
        // Both button fakes go back to held, since the previous row ended with a release.
        mfSwingButton = 1.0f;
        mbButtonUp = false;
        FakeHero::Enter(Swing(), VantorWebSwing::STATE_WEBSWING);
        mWorld.mVelocity = BUVector3(0.0f, 10.0f, 20.0f);
        FakeHero::Enter(Swing(), VantorWebSwing::STATE_WEBSWINGOUT);
        // Entering the swing-out without a let-go must not add the impulse; the velocity stays as
        // set.
        EXPECT_NEAR(BXVector3(mWorld.mVelocity).y, 10.0f, kfTolerance) << c.wait;
        FakeHero::Update(Swing(), VantorWebSwing::STATE_WEBSWINGOUT, c.wait);
        // Written again after the wait, so that the final value depends only on what the let-go
        // does.
        mWorld.mVelocity = BUVector3(0.0f, 10.0f, 20.0f);
        mbButtonUp = true;
        mfSwingButton = 0.0f;
        FakeHero::Update(Swing(), VantorWebSwing::STATE_WEBSWINGOUT, 0.01f);
        EXPECT_NEAR(BXVector3(mWorld.mVelocity).y, c.vy, kfTolerance) << c.wait;
    }
}

// Held through the swing-out the next swing keeps the altitude; let go
// and pressed again it chooses a new one.
TEST_F(VantorWebSwingTest, ChainedSwingKeepsTheAltitudeUnlessPressedAgain)
{
    struct Case {
        bool pressedAgain;
        float floor;
    };
    // Kept, the altitude is the reference of 0 set below. Chosen anew, a hero at 35 is 75 % of the
    // way from 20 to 40 and gets his own level, 20.
    const Case cases[] = {{false, 0.0f}, {true, 20.0f}};
    for (const Case& c : cases) {
        PlaceHero(BXVector3(0.0f, 35.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
        mfSwingButton = 1.0f;
        mWorld.mVelocity = BUVector3(0.0f, 10.0f, 20.0f);
        FakeHero::Enter(Swing(), VantorWebSwing::STATE_WEBSWINGOUT);
        // Set after the entry, and different from what a new search would give, so the floor
        // reveals which of the two paths was taken.
        Swing().SetRefAltitude(0.0f);
        Swing().GetStateInfo(0)->muiNextState = VantorWebSwing::kNoState;
        mWorld.mVelocity = BUVector3(0.0f, -kfSwingOutFallSpeed, 20.0f);
        // One update with the button at 0 is needed for the swing to notice the release; changing
        // the value back and forth between updates would go unseen.
        if (c.pressedAgain) {
            mfSwingButton = 0.0f;
            FakeHero::Update(Swing(), VantorWebSwing::STATE_WEBSWINGOUT, 0.1f);
            mfSwingButton = 1.0f;
        }
        FakeHero::Update(Swing(), VantorWebSwing::STATE_WEBSWINGOUT, 0.6f);
        EXPECT_EQ(Swing().GetNextState(0), static_cast<uint32_t>(VantorWebSwing::STATE_WEBSWINGIN)) << c.pressedAgain;
        EXPECT_NEAR(Swing().GetSwingFloor(), c.floor, kfTolerance) << c.pressedAgain;
    }
}

TEST_F(VantorWebSwingTest, ReboundFollowUpWithTheButtonHeldSwingsTenBelowTheHero)
{
    // The expected floor of 33 - 10 = 23 is not one of the levels 0, 20 and 40, so it can only
    // come from the rebound's own rule.
    PlaceHero(BXVector3(0.0f, 33.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
    mWorld.mVelocity = BUVector3(0.0f, -5.0f, 20.0f);
    FakeHero::SetState(Swing(), VantorWebSwing::STATE_REBOUND);
    // The button is read when the rebound animation ends and decides the follow-up; only the end
    // of the held follow-up starts the new swing.
    const AnimCueEnd_MsgData rebound = EndOf(Swing().GetAnim(VantorWebSwing::ANIM_REBOUND));
    EXPECT_EQ(rebound.muiNextCue, Swing().GetAnim(VantorWebSwing::ANIM_REBOUND_HELD));
    EndOf(Swing().GetAnim(VantorWebSwing::ANIM_REBOUND_HELD));
    EXPECT_EQ(Swing().GetNextState(0), static_cast<uint32_t>(VantorWebSwing::STATE_WEBSWINGIN));
    EXPECT_NEAR(Swing().GetSwingFloor(), 23.0f, kfTolerance);
    mfSwingButton = 0.0f;
    EXPECT_EQ(EndOf(Swing().GetAnim(VantorWebSwing::ANIM_REBOUND)).muiNextCue,
              Swing().GetAnim(VantorWebSwing::ANIM_REBOUND_RELEASED));
}

// A fast exit chains the follow-up its animation's block names, drawn among
// the entries; a block whose entries are too short or run past it is
// ignored.
TEST_F(VantorWebSwingTest, FastExitChainsTheFollowUpOfItsAnimationsBlock)
{
    const ResourceHandle exitAnim = Swing().GetAnim(VantorWebSwing::ANIM_OUT_FAST);
    // Puts the first entry at 0x0C + 0x40 = 0x4C, well past the 0x20 bytes to which the block is
    // cut below.
    constexpr uint16_t kPastTheBlock = 0x40;
    constexpr uint32_t kShortBlock = 0x20;
    struct Case {
        const char* name;
        uint32_t count;
        uint32_t stride;
        uint16_t offset;
        bool found;
    };
    // An entry needs seven words, 0x1C bytes, to hold its four ids; 0x18 is one word short. Every
    // row that is not found must fall back to the default animations.
    const Case cases[] = {
        {"two entries", 2, 0x1C, 4, true},
        {"short entries", 2, 0x18, 4, false},
        {"past the block", 2, 0x1C, kPastTheBlock, false},
        {"empty", 0, 0x1C, 4, false},
    };
    for (const Case& c : cases) {
        mWorld.mBlocks.erase(exitAnim);
        GiveFollowUps(exitAnim, c.count, c.stride, c.offset);
        if (c.offset == kPastTheBlock) {
            // The block is first built large enough for its entries and then cut, with its leading
            // word rewritten to the new size, so the entries really lie outside it.
            mWorld.mBlocks[exitAnim].resize(kShortBlock);
            FakeHeroWorld::Set<uint32_t>(mWorld.mBlocks[exitAnim], 0, kShortBlock);
        }
        // A rising speed of 40 is above the limit of 35, so the swing-out below is a fast exit.
        mWorld.mVelocity = BUVector3(0.0f, 40.0f, 20.0f);
        FakeHero::Enter(Swing(), VantorWebSwing::STATE_WEBSWINGIN);
        FakeHero::Enter(Swing(), VantorWebSwing::STATE_WEBSWING);
        FakeHero::Enter(Swing(), VantorWebSwing::STATE_WEBSWINGOUT);
        // Without the flag the end of the animation would not look for a follow-up, so the row
        // would test nothing; hence the assert.
        ASSERT_NE(Swing().GetSwingFlags() & VantorWebSwing::kSwingFlagFastExit, 0) << c.name;
        // The shared generator and a local one get the same seed, so the local draw predicts the
        // entry the swing will pick. This holds only if nothing else draws before the animation
        // ends.
        MathUtil::smRandGen.SetSeed(7);
        RandGen draw(7);
        // The guard avoids a modulo by zero for the empty block, whose expected value does not use
        // the entry anyway.
        const uint32_t entry = c.count > 0 ? draw.Rand() % c.count : 0;
        const AnimCueEnd_MsgData end = EndOf(exitAnim);
        // Word 3 of the drawn entry is the animation chained next, and word 5 becomes the entry
        // animation of the following swing.
        const ResourceHandle expected =
            c.found ? kFollowUpBase + entry * 0x10 + 3 : Swing().GetAnim(VantorWebSwing::ANIM_FAST_EXIT_NEXT);
        EXPECT_EQ(end.muiNextCue, expected) << c.name;
        EXPECT_EQ(Swing().GetInAnim(),
                  c.found ? kFollowUpBase + entry * 0x10 + 5 : Swing().GetAnim(VantorWebSwing::ANIM_IN))
            << c.name;
        // The flag is used up by the end of the exit animation, whether or not a follow-up was
        // found.
        EXPECT_EQ(Swing().GetSwingFlags() & VantorWebSwing::kSwingFlagFastExit, 0) << c.name;
    }
}

} // namespace

} // namespace VantorWebSwingTest_cpp
