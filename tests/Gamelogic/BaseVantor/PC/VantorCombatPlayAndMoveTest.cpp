// Play-and-move and root-motion scaling with fabricated animation data:
// each cue's first animation has an authored move-bone travel and each bone
// a first-frame position. The play-and-move decision table, the scale
// table (horizontal ratio, vertical match, no slide without travel), the
// signed at-length and the wanted end position, and the standard and
// out-section move-by-animation values written to the hero's body.
#include <cstring>
#include <map>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "VantorCombatFixture.h"

namespace VantorCombatPlayAndMoveTest_cpp {

namespace {

constexpr ResourceHandle kCue = 0x5100;
constexpr ResourceHandle kEmptyCue = 0x5200;
constexpr ResourceHandle kFirstAnim = 0x5101;

class VantorCombatPlayAndMoveTest : public VantorCombatFixture {
protected:
    static VantorCombatPlayAndMoveTest* Test() { return static_cast<VantorCombatPlayAndMoveTest*>(Current()); }

    void SetUp() override
    {
        VantorCombatFixture::SetUp();
        mAnimationFamily.Init();
        mAnimation = *mAnimationFamily.GetAPI();
        mAnimation.AnimCueResourceGetAnimsCount = [](ResourceHandle cue) -> unsigned int {
            return cue == kCue ? 1 : 0;
        };
        mAnimation.AnimCueResourceGetAnims = [](ResourceHandle cue, unsigned int, ResourceHandle* out) -> unsigned int {
            if (cue != kCue)
                return 0;
            *out = kFirstAnim;
            return 1;
        };
        mAnimation.AnimationGetMoveBoneFinalPosition = [](ResourceHandle anim, BUVector3* position, BUVector4*) {
            if (anim != kFirstAnim)
                return false;
            *position = Test()->mTravel;
            return true;
        };
        mAnimation.AnimGetBoneFirstFramePosition = [](GameObjHandle, GetObjParams*, unsigned int bone,
                                                      ResourceHandle anim, BUVector3*, BUVector3*, BUVector3*,
                                                      BUVector3* position) {
            auto found = Test()->mFirstFrame.find(bone);
            if (anim != kFirstAnim || found == Test()->mFirstFrame.end())
                return false;
            *position = found->second;
            return true;
        };
        mpSavedAnimation = gpAPIAnimation;
        gpAPIAnimation = &mAnimation;
        gpAPIPhysic->ModuleGetParams = [](unsigned int, void* out) {
            *static_cast<PSMoveByAnimationParams*>(out) = Test()->mMoveByAnim;
        };
        gpAPIPhysic->ModuleSetParams = [](unsigned int, const void* in) {
            Test()->mMoveByAnim = *static_cast<const PSMoveByAnimationParams*>(in);
        };
        mMoveByAnim.modeFlags = 1;
        mMoveByAnim.linearScales = BXVector3(9.0f, 9.0f, 9.0f);
    }
    void TearDown() override
    {
        VantorCombatFixture::TearDown();
        gpAPIAnimation = mpSavedAnimation;
    }

    void SetFirstFrame(const BXVector3& a, const BXVector3& b, const BXVector3& base)
    {
        mFirstFrame.clear();
        mFirstFrame[Combat().GetCombatBone(0)] = a;
        mFirstFrame[Combat().GetCombatBone(1)] = b;
        mFirstFrame[mpHero->GetBone(0)] = base;
    }
    BXVector3 Scales() const { return mMoveByAnim.linearScales; }

    GLAPIAnimation mAnimationFamily;
    APIAnimation mAnimation;
    APIAnimation* mpSavedAnimation = nullptr;
    BXVector3 mTravel;
    std::map<uint32_t, BXVector3> mFirstFrame;
    PSMoveByAnimationParams mMoveByAnim;
};

void ExpectVector(const BXVector3& got, const BXVector3& expected, const char* name)
{
    EXPECT_NEAR(got.x, expected.x, 1e-5f) << name;
    EXPECT_NEAR(got.y, expected.y, 1e-5f) << name;
    EXPECT_NEAR(got.z, expected.z, 1e-5f) << name;
}

TEST_F(VantorCombatPlayAndMoveTest, PlayAndMoveDecisionTable)
{
    constexpr uint32_t kNone = VC::kNoCombatState;
    struct Case {
        uint32_t section;
        uint32_t state;
        uint32_t previous;
        uint32_t type;
        bool expected;
    };
    const Case cases[] = {
        {4, 1, kNone, 5, true},   // the out section always
        {1, 2, kNone, 14, false}, // no previous state: only section 4
        {0, 1, 0, 1, true},       // lead-in type from an engagement state, section 0
        {1, 1, 0, 1, true},       // ... and section 1
        {2, 1, 0, 1, false},      // ... not section 2
        {0, 1, 6, 1, false},      // lead-in type from another state
        {1, 1, 0, 23, true},      // in-section type from an engagement state
        {1, 1, 6, 23, false},     // ... from another state
        {0, 1, 0, 23, false},     // ... only section 1
        {1, 2, 6, 5, true},       // state 2
        {1, 17, 6, 5, true},      // a play-and-move state
        {1, 1, 3, 2, true},       // early dodge state with attack type 2
        {1, 1, 4, 2, false},      // state 4 is not an early dodge state
        {1, 26, 7, 5, true},      // jump from an engagement state
        {1, 26, 6, 5, false},     // jump from another state
        {1, 1, 6, 18, true},      // finisher-like type
        {0, 1, 6, 18, false},     // ... section 0 from another state
        {1, 1, 6, 5, false},
    };
    for (const Case& c : cases) {
        Combat().SetPreviousState(c.previous);
        Combat().GetCurrentMove().muiAttackType = c.type;
        EXPECT_EQ(Combat().PlayAndMoveOnAnimIsNeeded(c.section, c.state), c.expected)
            << "section " << c.section << " state " << c.state << " previous " << c.previous << " type " << c.type;
    }
}

TEST_F(VantorCombatPlayAndMoveTest, ScaleTable)
{
    struct Case {
        const char* name;
        ResourceHandle cue;
        BXVector3 travel;
        BXVector3 wantedEnd;
        float offset;
        BXVector3 scale;
    };
    const Case cases[] = {
        {"target 3 away, travel 1.5", kCue, {0, 0, 1.5f}, {0, 0, 3}, 0.0f, {2, 1, 2}},
        {"sideways travel", kCue, {1.2f, 0, 0.9f}, {0, 0, 3}, 0.0f, {2, 1, 2}},
        {"no travel: no slide", kCue, {0, 0, 0}, {0, 0, 3}, 0.0f, {0, 1, 0}},
        {"no animation in the cue", kEmptyCue, {0, 0, 1.5f}, {0, 0, 3}, 0.0f, {0, 1, 0}},
        {"vertical travel below 0.05", kCue, {0, 0.04f, 1.5f}, {0, 2, 3}, 0.0f, {2, 1, 2}},
        {"vertical to the target height", kCue, {0, -2.0f, 1.5f}, {0, 1, 3}, 0.0f, {2, 0.5f, 2}},
        {"thread offset", kCue, {0, 1.0f, 1.5f}, {0, 3.8f, 3}, 1.8f, {2, 2, 2}},
    };
    for (const Case& c : cases) {
        mTravel = c.travel;
        Combat().SetWantedEndPos(c.wantedEnd);
        ExpectVector(Combat().ComputeMoveByAnimScale(c.cue, BXVector3(0, 0, 0), c.offset), c.scale, c.name);
    }
}

TEST_F(VantorCombatPlayAndMoveTest, AtLengthIsNegativeWhenBoneAIsNotNearerTheBaseAndSetsTheWantedEnd)
{
    Enemy& target = *mEnemies[0]; // at (0, 0, 3)
    Combat().SetMainTarget(target.Handle());
    struct Case {
        const char* name;
        BXVector3 a;
        BXVector3 b;
        float length;
        BXVector3 end;
    };
    const Case cases[] = {
        {"A nearer the base", {0, 0, 1}, {0, 0, 2.5f}, 1.5f, {0, 0, 1.5f}},
        {"A farther", {0, 0, 3}, {0, 0, 1}, -2.0f, {0, 0, 5}},
        {"as far", {1, 0, 0}, {-1, 0, 0}, -2.0f, {0, 0, 5}},
    };
    for (const Case& c : cases) {
        SetFirstFrame(c.a, c.b, BXVector3(0, 0, 0));
        EXPECT_FLOAT_EQ(Combat().GetAnimWantedAtLength(kCue), c.length) << c.name;
        // The hero a little above the origin: the end stays level with the target.
        Combat().ComputeWantedMoveByAnimEndPos(kCue, BXVector3(0, 0.7f, 0));
        ExpectVector(Combat().GetWantedEndPos(), c.end, c.name);
    }
    SetFirstFrame({0, 0, 1}, {0, 0, 2.5f}, {0, 0, -0.5f});
    EXPECT_FLOAT_EQ(Combat().GetWantedDistanceToHero(kCue), 3.0f);
}

TEST_F(VantorCombatPlayAndMoveTest, HitSectionScaleBringsTheHeroToTheTarget)
{
    Enemy& target = *mEnemies[0];
    Combat().SetMainTarget(target.Handle());
    SetFirstFrame({0, 0, 0.5f}, {0, 0, 1.5f}, {0, 0, 0});
    // The authored move stops 1.0 short of the target and travels 1.0; the
    // target stands 3.0 away: the wanted end is 1.0 before it, a travel of 2.
    mTravel = BXVector3(0, 0, 1.0f);
    Combat().GetCurrentMove().muiCombatNode = 100;
    ExpectVector(Combat().GetAnimScale(kCue, 2), BXVector3(2, 1, 2), "ordinary move");
    EXPECT_EQ(PostedCount(VC::kMsgThreadAnimScale, target.Handle()), 0u);

    // A thread move's interlude section ends at the environment frame, less
    // the ceiling offset for node 460, and tells the target its scale.
    BXMatrix4 frame;
    frame.SetIdentity();
    frame.SetRow(3, BXVector3(0, 2.943f + 1.0f, 2.0f));
    Combat().SetEnvironmentFrame(frame);
    Combat().GetCurrentMove().muiCombatNode = 460;
    mTravel = BXVector3(0, 2.0f, 1.0f);
    const BXVector3 scale = Combat().GetAnimScale(kCue, 3);
    ExpectVector(scale, BXVector3(2, 1.5f, 2), "thread move");
    const Posted* posted = FindPosted(VC::kMsgThreadAnimScale);
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(posted->mhTarget, target.Handle());
    ASSERT_EQ(posted->mBytes.size(), 12u);
    BXVector3 sent;
    std::memcpy(&sent, posted->mBytes.data(), sizeof(sent));
    ExpectVector(sent, scale, "posted");
}

TEST_F(VantorCombatPlayAndMoveTest, StandardValuesAndOutSectionScale)
{
    Combat().SetStandardMoveByAnimValue();
    EXPECT_EQ(mMoveByAnim.modeFlags, 137u);
    ExpectVector(Scales(), BXVector3(0, 0, 0), "standard");

    struct Case {
        const char* name;
        uint32_t section;
        uint32_t type;
        bool outScaled;
    };
    const Case cases[] = {
        {"out section of type 1", 4, 1, true},
        {"out section of type 25", 4, 25, true},
        {"out section of type 3", 4, 3, false},
        {"wind-up section of type 1", 2, 1, false},
        {"dodge type", 4, 5, false},
        {"stand-alone out section", 4, 19, false},
    };
    for (const Case& c : cases) {
        mMoveByAnim.linearScales = BXVector3(9, 9, 9);
        Combat().GetCurrentMove().muiAttackType = c.type;
        Combat().ModifyMoveByAnimScaleIfNeeded(c.section, true, true);
        ExpectVector(Scales(), c.outScaled ? BXVector3(0.5f, 1, 0.5f) : BXVector3(9, 9, 9), c.name);
    }
}

} // namespace

} // namespace VantorCombatPlayAndMoveTest_cpp
