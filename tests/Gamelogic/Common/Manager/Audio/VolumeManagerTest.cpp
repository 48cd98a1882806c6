/*
 * Checks how VolumeManager moves its volume modifiers over time and how its sound statuses affect
 * the category list. Most tests push modifiers straight into the static list VM::mModifiers,
 * advance time with VM::Update, then read mfCurrent or the product that GetCategoryFactor gives.
 * One test goes through a game object instead, to show that its frame runs the same update. The
 * list, the statuses and the level start timer are all static, and the tests count entries on the
 * understanding that they begin with an empty modifier list.
 */
#include "Gamelogic/Common/Manager/Audio/VolumeManager.h"

#include <gtest/gtest.h>

#include "../../Audio/GameAudioFixture.h"

namespace VolumeManagerTest_cpp {

namespace {

using VM = VolumeManager;
using Modifier = VM::VolumeModifier;

constexpr uint32_t kCategory = 0xCA7;
constexpr uint32_t kLinear = 1;

// Starts mfCurrent at the start value, so a modifier is consistent before its first update. Tests
// call this with the namespace in front because the fixture has its own Make, which would hide
// this one inside a test body.
Modifier Make(float start, float target, float duration, uint32_t curve, bool release, uint32_t category = kCategory)
{
    Modifier modifier;
    modifier.muiCategory = category;
    modifier.mfStart = start;
    modifier.mfTarget = target;
    modifier.mfCurrent = start;
    modifier.mfDuration = duration;
    modifier.muiCurve = curve;
    modifier.muiFlags = release ? Modifier::kFlagRelease : 0;
    return modifier;
}

SoundStatusData Mode(uint8_t mode)
{
    SoundStatusData status;
    status.mucMixMode = mode;
    return status;
}

class VolumeManagerTest : public GameAudioFixture {};

} // namespace

TEST_F(VolumeManagerTest, TheObjectRunsTheUpdateAndResetsTheStatuses)
{
    // Both statics are dirtied before the object exists, so the checks after its creation show
    // that creating it cleared the entries and set the snapshot words to all ones.
    VM::smSoundPriorityData.AddEntry(Mode(2), 1);
    VM::smMixSnapshotMod[4] = {{1, 2, 3}};
    GOGameObj* manager = Make("VolumeManager", Header());
    EXPECT_EQ(VM::smSoundPriorityData.GetCount(), 0u);
    EXPECT_EQ(VM::smMixSnapshotMod[4].muiWords[1], 0xFFFFFFFFu);
    VM::mModifiers.PushBack(VolumeManagerTest_cpp::Make(0.0f, 1.0f, 1.0f, kLinear, true));
    Frame(manager, 0.25f);
    EXPECT_FLOAT_EQ(VM::mModifiers[0].mfCurrent, 0.25f);
    // A cue start changes nothing here.
    Send(manager, BaseLogic::kMsgSoundCueStarted, nullptr);
    EXPECT_FLOAT_EQ(VM::mModifiers[0].mfCurrent, 0.25f);
}

TEST_F(VolumeManagerTest, CurvesOfReleaseAndHeldModifiers)
{
    // The curve rises from 1/64 at 0 to 1 at 1, but an input of -1 gives exactly 0 rather than a
    // smaller fraction.
    EXPECT_FLOAT_EQ(VM::ExponentialCurve(0.0f), 1.0f / 64.0f);
    EXPECT_FLOAT_EQ(VM::ExponentialCurve(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(VM::ExponentialCurve(-1.0f), 0.0f);

    struct Case {
        float at;
        float release; // linear 0 -> 1 over 1 s
        float held;    // linear 0 -> 1 over 1 s, held
    };
    const Case cases[] = {{0.25f, 0.25f, 0.25f}, {0.5f, 0.5f, 0.5f}};
    VM::mModifiers.PushBack(VolumeManagerTest_cpp::Make(0.0f, 1.0f, 1.0f, kLinear, true));
    // The second modifier has its own category so that the one left after the release has gone can
    // be told apart.
    VM::mModifiers.PushBack(VolumeManagerTest_cpp::Make(0.0f, 1.0f, 1.0f, kLinear, false, kCategory + 1));
    float time = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        // Update takes the time passed, not the time reached, so the last case's time is
        // subtracted: both steps here are 0.25 s.
        VM::Update(c.at - time);
        time = c.at;
        ASSERT_EQ(VM::mModifiers.GetCount(), 2u);
        EXPECT_FLOAT_EQ(VM::mModifiers[0].mfCurrent, c.release);
        EXPECT_FLOAT_EQ(VM::mModifiers[1].mfCurrent, c.held);
    }
    // At 1 s the release reaches its target and goes with the update; the
    // held one stays at its target.
    VM::Update(0.5f);
    ASSERT_EQ(VM::mModifiers.GetCount(), 1u);
    EXPECT_EQ(VM::mModifiers[0].muiCategory, kCategory + 1);
    EXPECT_FLOAT_EQ(VM::mModifiers[0].mfCurrent, 1.0f);
    EXPECT_FLOAT_EQ(VM::GetCategoryFactor(kCategory), 1.0f);

    // An exponential release: 1/64 of the way at the start, the target at
    // the end.
    VM::mModifiers.Clear();
    VM::mModifiers.PushBack(VolumeManagerTest_cpp::Make(0.0f, 1.0f, 2.0f, Modifier::kCurveExponential, true));
    // An update of zero length evaluates the curve without moving time, which shows the value at
    // the very start.
    VM::Update(0.0f);
    EXPECT_FLOAT_EQ(VM::mModifiers[0].mfCurrent, 1.0f / 64.0f);
    VM::Update(1.0f);
    // After 1 s of 2 s the curve is at 0.5, and 64 to the power of (0.5 - 1) is 1/8.
    EXPECT_FLOAT_EQ(VM::mModifiers[0].mfCurrent, 0.125f);
}

TEST_F(VolumeManagerTest, FinishedReleasesGoAtTheEndOfTheirUpdateWhateverTheirPlaces)
{
    // Held, release (0 s), held, release (finishing now).
    VM::mModifiers.PushBack(VolumeManagerTest_cpp::Make(1.0f, 0.5f, 10.0f, kLinear, false, 1));
    // With a duration of 0 this release is at its target of 0.2 in the first update, so it is
    // finished at once.
    VM::mModifiers.PushBack(VolumeManagerTest_cpp::Make(1.0f, 0.2f, 0.0f, kLinear, true, 2));
    VM::mModifiers.PushBack(VolumeManagerTest_cpp::Make(1.0f, 0.5f, 10.0f, Modifier::kCurveExponential, false, 3));
    VM::mModifiers.PushBack(VolumeManagerTest_cpp::Make(0.0f, 0.8f, 0.1f, kLinear, true, 2));
    VM::Update(0.1f);
    // The survivors keep their order, although one release sat between them and one behind them.
    ASSERT_EQ(VM::mModifiers.GetCount(), 2u);
    EXPECT_EQ(VM::mModifiers[0].muiCategory, 1u);
    EXPECT_EQ(VM::mModifiers[1].muiCategory, 3u);
    // Both releases scaled category 2 in that update.
    EXPECT_FLOAT_EQ(VM::GetCategoryFactor(2), 0.2f * 0.8f);
    // After 0.1 s of 10 s the linear modifier has gone 1% of the way from 1 to 0.5: 1 - 0.5 * 0.01
    // = 0.995.
    EXPECT_FLOAT_EQ(VM::GetCategoryFactor(1), 0.995f);

    // A held modifier reaches its target and stays; past its duration it
    // no longer scales its category.
    VM::Update(9.9f);
    // 0.1 s and 9.9 s add up to the full 10 s, where the linear and the exponential curve both
    // meet the target.
    EXPECT_FLOAT_EQ(VM::mModifiers[0].mfCurrent, 0.5f);
    EXPECT_FLOAT_EQ(VM::mModifiers[1].mfCurrent, 0.5f);
    VM::Update(0.5f);
    VM::Update(0.5f);
    EXPECT_EQ(VM::mModifiers.GetCount(), 2u);
    EXPECT_FLOAT_EQ(VM::GetCategoryFactor(1), 1.0f);
}

TEST_F(VolumeManagerTest, TheLevelStartWindowCountsDownOncePlusOncePerCategory)
{
    VM::StartLevel();
    VM::Update(0.5f);
    EXPECT_FLOAT_EQ(VM::smfLevelBeginTime, 1.5f);
    VM::mModifiers.PushBack(VolumeManagerTest_cpp::Make(1.0f, 0.5f, 10.0f, kLinear, false, 1));
    VM::mModifiers.PushBack(VolumeManagerTest_cpp::Make(1.0f, 0.5f, 10.0f, kLinear, false, 2));
    VM::Update(0.25f);
    // Two categories make this update count three times: 1.5 - 3 * 0.25 = 0.75. The next one takes
    // the same 0.75 and closes the window at 0.
    EXPECT_FLOAT_EQ(VM::smfLevelBeginTime, 0.75f);
    VM::Update(0.25f);
    EXPECT_EQ(VM::smbLevelBegin, 0);
    EXPECT_FLOAT_EQ(VM::smfLevelBeginTime, 0.0f);
}

TEST_F(VolumeManagerTest, RemovingStatusesEmptiesTheCategoryListOnlyWhenTheModeReturnsToOne)
{
    const auto fill = [] {
        VM::smphCategoryToPlay[0] = 5;
        VM::smuiCategoryCount = 1;
    };
    fill();
    const uint32_t two = VM::smSoundPriorityData.AddEntry(Mode(2), 1);
    // The entry added with 5 ranks above the one added with 1, so mode 3 is in force until this
    // entry is removed.
    const uint32_t three = VM::smSoundPriorityData.AddEntry(Mode(3), 5);
    // Not the top: the list stays.
    VM::RemoveSoundStatus(two);
    EXPECT_EQ(VM::smuiCategoryCount, 1u);
    // The last one, mode 3 -> none (1): emptied.
    VM::RemoveSoundStatus(three);
    EXPECT_EQ(VM::smuiCategoryCount, 0u);
    EXPECT_EQ(VM::smphCategoryToPlay[0], VM::kNoCategory);

    // From mode 1 to none: nothing to empty.
    fill();
    uint32_t one = VM::smSoundPriorityData.AddEntry(Mode(1), 1);
    // The handle is passed as a variable because a removal sets it to kNoStatus; a handle already
    // at that value is left as it is.
    VM::TryRemoveSoundStatus(one);
    EXPECT_EQ(one, VM::kNoStatus);
    EXPECT_EQ(VM::smuiCategoryCount, 1u);
    uint32_t none = VM::kNoStatus;
    VM::TryRemoveSoundStatus(none);
    EXPECT_EQ(none, VM::kNoStatus);
}

} // namespace VolumeManagerTest_cpp
