// The animation tree helper against animation tables of the test that keep
// every record it hands over: the selectors and play records field by
// field, the move calls' bone lists and transition kinds, the time and
// duration queries; placing the running object when a move starts from
// nothing, with the hero's position kept.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "FakeAnimationAPI.h"
#include "Gamelogic/Common/Helper/AnimCuePlay.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "PositionHelperFixture.h"

namespace AnimTreeHelperTest_cpp {

namespace {

constexpr AnimTreeHandle kTree = 0x70;
constexpr GameObjHandle kObject = 0x00020005;
// The handle that means the object whose logic is running. A helper built with it inside running
// logic holds that object's real handle, as the last test shows.
constexpr GameObjHandle kSelf = 0x80000001;
constexpr uint32_t kCue = 0xC0E;
constexpr ResourceHandle kWalk = 0x00030001;
constexpr ResourceHandle kRun = 0x00030002;
// The value of an unset name in the two queries and of an unset move bone.
constexpr uint32_t kNo = 0xFFFFFFFFu;

// Runs the helper against a fake animation API that appends each record and call to its own lists,
// so a test reads back what was sent by index or with back(). The base fixture supplies listed
// objects for the tests that place the running object.
class AnimTreeHelperTest : public PositionHelperFixture {
protected:
    void SetUp() override
    {
        PositionHelperFixture::SetUp();
        mFake.Install();
        // The player data is static and outlives a test, so the hero is cleared before and after
        // each one. Otherwise a handle left by one test could match an object of the next.
        PlayerData::smPlayerInfo.mhHero = kNoGameObjHandle;
    }

    void TearDown() override
    {
        mFake.Uninstall();
        PlayerData::smPlayerInfo.mhHero = kNoGameObjHandle;
        PositionHelperFixture::TearDown();
    }

    // A listed object whose logic runs while fn runs.
    template <class Fn>
    void AsRunning(GOGameObj* object, Fn fn)
    {
        GLLogicInstance* instance = AddLogic(object);
        // Push and pop must stay paired, or the instance would still count as running afterwards.
        // A failed ASSERT inside fn leaves only fn, so the pop is still reached.
        GLLogicMgrBC::PushLogicInstance(instance);
        fn();
        GLLogicMgrBC::PopLogicInstance();
    }

    // The play fields after the header, one by one.
    static void ExpectPlayFields(const AnimCuePlayParams& p, const AnimCuePlayParams& expected)
    {
        // The header is left to the callers, because derived records are passed here too and carry
        // their own tag and size.
        EXPECT_EQ(p.muiFlags, expected.muiFlags);
        EXPECT_EQ(p.muiCue, expected.muiCue);
        EXPECT_EQ(p.mfStartTime, expected.mfStartTime);
        EXPECT_EQ(p.mfSpeed, expected.mfSpeed);
        EXPECT_EQ(p.mfWeight, expected.mfWeight);
        EXPECT_EQ(p.mucTransition, expected.mucTransition);
        EXPECT_EQ(p.mfTransitionTime, expected.mfTransitionTime);
        EXPECT_EQ(p.muiTransitionFlags, expected.muiTransitionFlags);
        EXPECT_EQ(p.muiWord, expected.muiWord);
        EXPECT_EQ(p.muiBone, expected.muiBone);
    }

    // The helper's play value travels in muiBone, so an expected record is the given one with that
    // single field replaced. The argument is taken by value and the caller's record stays
    // unchanged.
    static AnimCuePlay WithPlayValue(AnimCuePlay play, uint32_t value)
    {
        play.muiBone = value;
        return play;
    }

    // Covers only the fields that a short record leaves at their defaults. Flags, cue, transition
    // and bone differ between calls and are checked by each test.
    static void ExpectPlayDefaults(const AnimCuePlayParams& p)
    {
        EXPECT_EQ(p.mfStartTime, 0.0f);
        EXPECT_EQ(p.mfSpeed, 1.0f);
        EXPECT_EQ(p.mfWeight, 1.0f);
        EXPECT_EQ(p.muiTransitionFlags, 3u);
        EXPECT_EQ(p.muiWord, 5u);
    }

    // A quarter turn about x with each row stretched to length s. Scaled(1) is therefore what any
    // Scaled(s) must become once normalised, and because the turn is not symmetric, a transposed
    // matrix would fail the comparison.
    static BXMatrix3 Scaled(float s)
    {
        BXMatrix3 m;
        m.SetRow(0, BXVector3(s, 0, 0));
        m.SetRow(1, BXVector3(0, 0, s));
        m.SetRow(2, BXVector3(0, -s, 0));
        return m;
    }

    FakeAnimationAPI mFake;
};

TEST_F(AnimTreeHelperTest, ThePlayRecordIsBuiltFromTheValuesWithTheHelpersPlayValue)
{
    AnimTreeHelper helper(kTree, kObject);
    helper.muiPlayValue = 7;
    // The arguments are distinct numbers, so two values swapped on their way into the record would
    // show.
    EXPECT_EQ(helper.Play(kCue, kWalk, 16, 2, 0.3f, 0.5f, 1.5f, 0.25f, 9), 1u);
    ASSERT_EQ(mFake.mCalls.size(), 1u);
    const FakeAnimationAPI::Call& call = mFake.mCalls[0];
    EXPECT_EQ(call.name, "Play");
    EXPECT_EQ(call.object, kObject);
    EXPECT_EQ(call.cue.mHeader.muiTag, ANRecordTag::kCueGet);
    EXPECT_EQ(call.cue.mHeader.muiSize, sizeof(AnimCueGetParams));
    EXPECT_EQ(call.cue.muiTree, kTree);
    EXPECT_EQ(call.cue.muiNameCRC, kCue);
    ASSERT_EQ(mFake.mPlays.size(), 1u);
    const AnimCuePlayParams& p = mFake.mPlays[0];
    EXPECT_EQ(p.mHeader.muiTag, ANRecordTag::kCuePlay);
    EXPECT_EQ(p.mHeader.muiSize, sizeof(AnimCuePlayParams));
    // The helper's play value replaces the record's.
    ExpectPlayFields(p, WithPlayValue(AnimCuePlay(kWalk, 16, 2, 0.3f, 0.5f, 1.5f, 0.25f, 9), 7));

    // A record given whole goes as it is, play value included.
    AnimCuePlay given(kRun, 8, 4, 1.0f);
    // The helper's own play value is still 7 at this point, so 255 arriving in the fake shows that
    // this form of Play does not put it in.
    EXPECT_EQ(given.muiBone, 255u);
    ExpectPlayDefaults(given);
    helper.Play(kCue + 1, given);
    ASSERT_EQ(mFake.mPlays.size(), 2u);
    // Comparing raw bytes takes in the header as well as the play fields.
    EXPECT_EQ(std::memcmp(&mFake.mPlays[1], static_cast<const AnimCuePlayParams*>(&given), sizeof(given)), 0);
    EXPECT_EQ(mFake.mCalls[1].cue.muiNameCRC, kCue + 1) << "each call writes its cue";
}

TEST_F(AnimTreeHelperTest, ProceduralPlaysCarryTheirRecords)
{
    AnimTreeHelper helper(kTree, kObject);
    helper.muiPlayValue = 12;
    AnimCuePlay base(kWalk, 1, 3, 0.4f, 0.1f, 2.0f, 0.5f, 6);
    // Unlike Play with a whole record, this call does replace the record's play value: the base is
    // expected back with 12 in muiBone.
    helper.PlayWithProcAdditive(kCue, base, kRun, 0x77);
    ASSERT_EQ(mFake.mAdditives.size(), 1u);
    const AnimCueProcTransitionAdd& add = mFake.mAdditives[0];
    EXPECT_EQ(mFake.mCalls[0].name, "PlayProc");
    EXPECT_EQ(mFake.mCalls[0].count, 1u);
    EXPECT_EQ(add.mHeader.muiTag, ANRecordTag::kProcTransitionAdd);
    EXPECT_EQ(add.mHeader.muiSize, sizeof(AnimCueProcTransitionAdd));
    ExpectPlayFields(add, WithPlayValue(base, 12));
    EXPECT_EQ(add.miConstraintSet, -1);
    EXPECT_EQ(add.muiReference, kRun);
    EXPECT_EQ(add.muiCurve, 0x77u);

    // The frozen-pose transition goes to the running object, with the bone
    // left out when one is named.
    for (uint32_t bone : {kNo, 4u}) {
        // Only the calls are cleared between the two rounds. The transition records pile up, so
        // both can be examined after the loop.
        mFake.mCalls.clear();
        helper.PlayProcTransition(kCue, kRun, 0x1000, 0.6f, bone);
        ASSERT_EQ(mFake.mCalls.size(), 1u);
        EXPECT_EQ(mFake.mCalls[0].name, "Play");
        EXPECT_EQ(mFake.mCalls[0].object, kSelf);
    }
    ASSERT_EQ(mFake.mTransitions.size(), 2u);
    for (const AnimCueProcTransition& t : mFake.mTransitions) {
        EXPECT_EQ(t.mHeader.muiTag, ANRecordTag::kProcTransition);
        EXPECT_EQ(t.mHeader.muiSize, sizeof(AnimCueProcTransition));
        EXPECT_EQ(t.muiFlags, 0x1000u);
        // No cue is named here, as the animation to reach goes in muiDestination instead.
        EXPECT_EQ(t.muiCue, kNoResourceHandle);
        EXPECT_EQ(t.miConstraintSet, -1);
        EXPECT_EQ(t.muiDestination, kRun);
        EXPECT_EQ(t.mfDuration, 0.6f);
        EXPECT_EQ(t.mucKind, 2u);
        // The helper's play value of 12 is not applied to this record, and a named bone goes into
        // the separate bone list, so the field keeps 255 in both rounds.
        EXPECT_EQ(t.muiBone, 255u);
        ExpectPlayDefaults(t);
    }
    EXPECT_TRUE(mFake.mTransitionBones[0].empty());
    EXPECT_EQ(mFake.mTransitionBones[1], std::vector<uint32_t>{4});
}

TEST_F(AnimTreeHelperTest, FadesTakeTheirValuesInOrder)
{
    AnimTreeHelper helper(kTree, kObject);
    // Both fades take target, time and flags in that order, while blender and cue are picked by
    // separate selector records. Different numbers in the two calls keep the fields apart.
    EXPECT_TRUE(helper.BlenderSetFade(0xB1, 0.5f, 0.2f, 0x3000000));
    helper.SetAddFactorFade(kCue, 0.75f, 1.5f, 4);
    ASSERT_EQ(mFake.mCalls.size(), 2u);
    EXPECT_EQ(mFake.mCalls[0].blender.mHeader.muiTag, ANRecordTag::kBlenderGet);
    EXPECT_EQ(mFake.mCalls[0].blender.muiTree, kTree);
    EXPECT_EQ(mFake.mCalls[0].blender.muiNameCRC, 0xB1u);
    const BlenderFadeParams& b = mFake.mBlenderFades.at(0);
    EXPECT_EQ(b.mHeader.muiTag, ANRecordTag::kBlenderFade);
    EXPECT_EQ(b.muiFlags, 0x3000000u);
    EXPECT_EQ(b.mfTarget, 0.5f);
    EXPECT_EQ(b.mfTime, 0.2f);
    const AnimFade& a = mFake.mAddFades.at(0);
    EXPECT_EQ(a.mHeader.muiTag, ANRecordTag::kFade);
    EXPECT_EQ(a.muiFlags, 4u);
    EXPECT_EQ(a.mfTarget, 0.75f);
    EXPECT_EQ(a.mfTime, 1.5f);
    EXPECT_EQ(mFake.mCalls[1].cue.muiNameCRC, kCue);
}

TEST_F(AnimTreeHelperTest, ACopyKeepsTreeObjectAndPlayValueAndResetsTheRest)
{
    AnimTreeHelper helper(kTree, kObject);
    helper.muiPlayValue = 3;
    // The move bone and both queries are filled first, so that a copy which carried them over
    // would be noticed.
    helper.muiMoveBone = 9;
    helper.GetPlaying(kCue);
    helper.BlenderSetFade(0xB1, 1, 1, 0);
    // One element is copy-constructed, the other assigned onto a helper built with tree and object
    // 0. The tree and object found in the second one can therefore only have come through the
    // assignment.
    for (const AnimTreeHelper& copy : {AnimTreeHelper(helper), [&] {
                                           AnimTreeHelper assigned(0, 0);
                                           assigned = helper;
                                           return assigned;
                                       }()}) {
        EXPECT_EQ(copy.GetTree(), kTree);
        EXPECT_EQ(copy.GetObject(), kObject);
        EXPECT_EQ(copy.muiPlayValue, 3u);
        EXPECT_EQ(copy.muiMoveBone, kNo);
        EXPECT_EQ(copy.GetCueQuery().muiNameCRC, kNo);
        EXPECT_EQ(copy.GetBlenderQuery().muiNameCRC, kNo);
    }
}

TEST_F(AnimTreeHelperTest, TimeAndDurationFollowTheCuesState)
{
    AnimTreeHelper helper(kTree, kObject);
    mFake.muiPlayingAnim = kWalk;
    mFake.mTypes[kWalk] = CM_RESOURCE_HANIM;
    mFake.mDurations[kWalk] = 2.0f;
    EXPECT_EQ(helper.GetDuration(kCue), 2.0f);
    // The ratio is turned into seconds with the duration of what plays: 0.5 of 2 seconds sets 1
    // second.
    helper.SetTimeRatio(kCue, 0.5f);
    EXPECT_EQ(mFake.mSetTimes.back(), 1.0f);
    // The fake gives different times for the cue and for its transition, so the result tells which
    // one was read. The status alone switches from 0.25 to 0.75.
    EXPECT_EQ(helper.GetTime(kCue), 0.25f);
    mFake.muiStatus = AnimTreeHelper::kCueStatusInTransition;
    EXPECT_EQ(helper.GetTime(kCue), 0.75f) << "the transition's time";

    // A cue resource playing, or nothing playing, has no duration.
    mFake.mTypes[kWalk] = CM_RESOURCE_ANIMATION_CUE;
    EXPECT_EQ(helper.GetDuration(kCue), 0.0f);
    mFake.muiPlayingAnim = kNoResourceHandle;
    EXPECT_EQ(helper.GetDuration(kCue), 0.0f);
    // With a duration of 0 a time is still sent, and it is 0. Had the call been skipped, the last
    // entry would still be the 1 second from above.
    helper.SetTimeRatio(kCue, 0.5f);
    EXPECT_EQ(mFake.mSetTimes.back(), 0.0f);
}

TEST_F(AnimTreeHelperTest, MovingAPlayingCueSendsTheBoneListAndAKindOfTwoOrFour)
{
    AnimTreeHelper helper(kTree, kObject);
    helper.muiPlayValue = 5;
    // A playing cue is what sends the move down the bone-list path. With nothing playing, the
    // helper places the running object and plays plainly instead.
    mFake.muiPlaying = kWalk;
    const BXVector3 target(1, 2, 3);
    struct Case {
        uint8_t given;
        uint8_t sent;
        uint32_t moveBone;
        bool moveIt;
        unsigned int bones;
    };
    // Only kind 4 is passed on as it is; the other kinds given here, 5 included, are sent as 2.
    // The list starts with bone 0 and gains the move bone only when one is set and moveIt is true,
    // so the first case has one bone for want of a name and the second for want of the flag.
    const Case cases[] = {{0, 2, kNo, true, 1},  {1, 2, 7, false, 1}, {2, 2, 7, true, 2},
                          {3, 2, kNo, false, 1}, {4, 4, 7, true, 2},  {5, 2, 7, true, 2}};
    for (const Case& c : cases) {
        helper.muiMoveBone = c.moveBone;
        AnimCuePlay params(kRun, 16, c.given, 0.3f, 0.2f, 1.5f, 0.5f, 8);
        helper.PlayAndMove(kCue, params, target, Scaled(2.0f), c.moveIt, nullptr, 0);
        const AnimCueProcTransitionBone& r = mFake.mBoneMoves.back();
        EXPECT_EQ(r.mucTransition, c.sent) << int(c.given);
        ASSERT_EQ(mFake.mMovedBones.back().size(), c.bones) << int(c.given);
        EXPECT_EQ(r.muiBoneCount, c.bones);
        if (c.bones == 2) {
            EXPECT_EQ(mFake.mMovedBones.back()[1].muiBone, 7u);
        }
    }
    // These checks look at the last case of the table: kind 5 sent as 2, move bone 7, orientation
    // Scaled(2).
    const AnimCueProcTransitionBone& r = mFake.mBoneMoves.back();
    EXPECT_EQ(mFake.mCalls.back().name, "PlayProc");
    EXPECT_EQ(mFake.mCalls.back().object, kObject);
    EXPECT_EQ(mFake.mCalls.back().cue.muiNameCRC, kCue);
    EXPECT_EQ(mFake.mCalls.back().count, 1u);
    EXPECT_EQ(r.mHeader.muiTag, ANRecordTag::kProcTransitionBone);
    EXPECT_EQ(r.mHeader.muiSize, sizeof(AnimCueProcTransitionBone));
    ExpectPlayFields(r, WithPlayValue(AnimCuePlay(kRun, 16, 2, 0.3f, 0.2f, 1.5f, 0.5f, 8), 5));
    EXPECT_EQ(r.miConstraintSet, -1);
    // The orientation's rows are normalised; bone 0 and the move bone share it.
    const BXMatrix3 unit = Scaled(1.0f);
    EXPECT_TRUE(Near(static_cast<const BXMatrix3&>(static_cast<const BUMatrix3&>(r.mTargetOrientation)), unit));
    EXPECT_TRUE(Near(r.mTargetPosition, target));
    for (const AnimTransBone& bone : mFake.mMovedBones.back()) {
        EXPECT_TRUE(Near(static_cast<const BXMatrix3&>(static_cast<const BUMatrix3&>(bone.mOrientation)), unit));
        EXPECT_TRUE(Near(bone.mPosition, target));
    }
    EXPECT_EQ(mFake.mMovedBones.back()[0].muiBone, 0u);
    EXPECT_TRUE(mFake.mPlays.empty()) << "no plain play while the cue plays";
}

TEST_F(AnimTreeHelperTest, ExtraBonesFollowTheBaseBonesUpToTheListsRoom)
{
    AnimTreeHelper helper(kTree, kObject);
    helper.muiMoveBone = 7;
    mFake.muiPlaying = kWalk;
    std::vector<AnimTransBone> extra(300);
    // Ids from 100 upwards cannot be taken for bone 0 or the move bone 7, and each one tells its
    // place in the extra list.
    for (size_t i = 0; i < extra.size(); ++i)
        extra[i] = AnimTransBone{static_cast<uint32_t>(100 + i), {}, {float(i), 0, 0}};
    struct Case {
        unsigned int count;
        bool moveIt;
        size_t sent;
    };
    // The list holds 256 bones and the base bones come first. With moveIt there are two, leaving
    // room for 254 extras, and without it one, leaving 255. The last two cases fill the list
    // exactly, while the 300s are cut off.
    const Case cases[] = {{3, true, 5}, {300, true, 256}, {300, false, 256}, {254, true, 256}, {255, false, 256}};
    for (const Case& c : cases) {
        helper.PauseAndMove(kCue, BXVector3(), Scaled(1.0f), c.moveIt, extra.data(), c.count);
        const std::vector<AnimTransBone>& sent = mFake.mMovedBones.back();
        ASSERT_EQ(sent.size(), c.sent) << c.count;
        const size_t base = c.moveIt ? 2 : 1;
        EXPECT_EQ(sent[base].muiBone, 100u);
        // The extras keep their order and lose only their tail. For 300 extras after two base
        // bones the last id sent is 100 + 253 = 353.
        EXPECT_EQ(sent.back().muiBone, 100u + (c.sent - base - 1));
    }
    helper.PauseAndMove(kCue, BXVector3(), Scaled(1.0f), false, nullptr, 40);
    EXPECT_EQ(mFake.mMovedBones.back().size(), 1u) << "no extra list, no extra bones";

    // The pause keeps what plays: a held freeze that lasts.
    const AnimCueProcTransitionBone& r = mFake.mBoneMoves.back();
    // The pause takes its cue from what is playing, so the record names kWalk although the caller
    // gave no animation.
    EXPECT_EQ(r.muiCue, kWalk);
    EXPECT_EQ(r.muiFlags, 8u);
    EXPECT_EQ(r.mucTransition, 4u);
    EXPECT_EQ(r.mfTransitionTime, 1000000.0f);
    EXPECT_EQ(r.muiBone, 255u);
    ExpectPlayDefaults(r);
}

TEST_F(AnimTreeHelperTest, MovingAnIdleCuePlacesTheRunningObjectAndKeepsTheHerosPosition)
{
    GOGameObj* hero = Listed();
    GOGameObj* other = Listed();
    const BXVector3 target(4, 5, 6);
    AnimTreeHelper helper(kTree, kObject);
    PlayerData::smPlayerInfo.mhHero = hero->GetHandle();
    // A fresh matrix makes a change visible: the first run must leave it alone and the second must
    // fill it.
    PlayerData::smHeroPos = BXMatrix4();
    // The object that gets placed is the running one, not the kObject the helper was built with.
    // Nothing plays in the fake, so the move ends in an ordinary play.
    AsRunning(other, [&] { helper.PlayAndMove(kCue, AnimCuePlay(kRun), target, Scaled(3.0f), true, nullptr, 0); });
    EXPECT_TRUE(Near(Position(other), target));
    // Scaled(3) has rows of length 3, yet the world matrix receives them at length 1.
    EXPECT_TRUE(Near(other->worldMatrix.GetRow(1), BXVector3(0, 0, 1)));
    EXPECT_TRUE(Near(other->worldMatrix.GetRow(2), BXVector3(0, -1, 0)));
    EXPECT_EQ(PlayerData::smHeroPos.m[3][3], 1.0f) << "not the hero: kept as it was, the default";
    EXPECT_EQ(PlayerData::smHeroPos.m[3][0], 0.0f);
    ASSERT_EQ(mFake.mPlays.size(), 1u) << "a plain play";
    EXPECT_EQ(mFake.mPlays[0].muiCue, kRun);
    EXPECT_TRUE(mFake.mBoneMoves.empty());

    // The same call made while the hero's logic runs also writes the hero's stored position, since
    // the running object's handle now matches mhHero.
    AsRunning(hero, [&] { helper.PlayAndMove(kCue, AnimCuePlay(kRun), target, Scaled(3.0f), true, nullptr, 0); });
    const BXMatrix4& pos = PlayerData::smHeroPos;
    // The first three rows are Scaled(3) brought to unit length, and the last is the target with a
    // closing 1.
    const float expected[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {4, 5, 6, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(pos.m[r][c], expected[r][c], kEps) << r << "," << c;
}

TEST_F(AnimTreeHelperTest, TheRunningObjectIsResolvedWhenTheHelperIsBuilt)
{
    GOGameObj* builder = Listed();
    GOGameObj* later = Listed();
    std::vector<AnimTreeHelper> helpers;
    // The helper is built while one object runs and used while another does. The query reaching
    // the builder shows that kSelf was replaced in the constructor and is not looked up again at
    // each call.
    AsRunning(builder, [&] { helpers.emplace_back(kTree, kSelf); });
    AsRunning(later, [&] { helpers[0].GetPlaying(kCue); });
    EXPECT_EQ(mFake.mCalls.back().object, builder->GetHandle());
}

} // namespace

} // namespace AnimTreeHelperTest_cpp
