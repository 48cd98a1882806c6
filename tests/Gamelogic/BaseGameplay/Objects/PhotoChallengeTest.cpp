// The photo challenge object: its rules read from its parameter blocks, its
// record registered with the manager (a recorder here) after set-up, its
// active flag raised and lowered by actions, its completion list fired by
// the manager's report, and its unregistration.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "../Trigger/TriggerFixture.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoChallengeManager.h"
#include "Gamelogic/BaseGameplay/Objects/PhotoChallenge.h"

namespace PhotoChallengeTest_cpp {

namespace {

using PC = PhotoChallenge;

constexpr uint32_t kManagerName = 0x5A;
constexpr uint32_t kSubjectA = 0x601, kSubjectB = 0x602;
// No object or resource is set up under this name, so looking it up finds nothing.
constexpr uint32_t kMissing = 0x6FF;
constexpr uint32_t kCompleted = 0x77;
constexpr uint32_t kId = 5;
constexpr uint32_t kSetting = 9;
constexpr uint32_t kAnimation = 0xA11, kFacing = 2;
constexpr uint32_t kNone = 0xFFFFFFFFu;

using Words = std::vector<uint32_t>;

// A rule block: header, its values from +12, then the conditions element
// that the reference at conditionsAt points to, then further words.
Words Rule(uint32_t type, Words values, size_t conditionsAt, Words tail = {})
{
    // The first word is the block's size in bytes, known only once everything is appended, so it
    // is filled in last.
    Words block = {0, type, 1};
    block.insert(block.end(), values.begin(), values.end());
    // Taken before the element is appended, so it is the byte offset at which the element will
    // start.
    const uint32_t elementAt = static_cast<uint32_t>(block.size() * 4);
    // The element is 20 bytes, its own size first, with the animation at +12 and the facing at
    // +16.
    block.insert(block.end(), {20, 0x5B, 1, kAnimation, kFacing});
    // A reference holds the distance from itself to the element in its low half and the element
    // count in its high half. It overwrites a word, so the caller leaves a placeholder among the
    // values. With values {2, 0, 0x77} and the reference at 16, the element starts at 24 and the
    // word becomes 8 | 1 << 16, or 0x10008.
    block[conditionsAt / 4] = (elementAt - static_cast<uint32_t>(conditionsAt)) | (1u << 16);
    block.insert(block.end(), tail.begin(), tail.end());
    block[0] = static_cast<uint32_t>(block.size() * 4);
    return block;
}

// A kind-9 rule naming the objects.
Words SubjectsRule(const Words& names)
{
    // The two zeros are placeholders: the word at +12 becomes the reference to the names, the one
    // at +16 the reference to the conditions.
    Words block = Rule(PC::kRuleSubjects, {0, 0}, 16);
    const uint32_t namesAt = static_cast<uint32_t>(block.size() * 4);
    block.insert(block.end(), names.begin(), names.end());
    // Same form of reference, counted from +12. The names start at 40, so two of them give 28 | 2
    // << 16.
    block[3] = (namesAt - 12) | (static_cast<uint32_t>(names.size()) << 16);
    // The names made the block longer than the size Rule wrote, 40 bytes, so the size is set
    // again: 48 with two names.
    block[0] = static_cast<uint32_t>(block.size() * 4);
    return block;
}

// Builds challenges from hand-made parameter blocks and stands a recorder in for the manager.
// Blocks comes before Make or Challenge, which hand the last given array to the object; a test
// that never calls it gets a challenge without rules.
class PhotoChallengeTest : public TriggerFixture {
protected:
    static PhotoChallengeTest*& Current()
    {
        static PhotoChallengeTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        TriggerFixture::SetUp();
        Current() = this;
        mpManager = Recorder("manager", kManagerName);
        // Registering carries the whole record, which is copied here while the message is being
        // handled. The lambda reads every other message as carrying the challenge's handle, so one
        // sent without data would break it.
        Logic(mpManager)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) {
            mManagerIds.push_back(id);
            if (id == PhotoChallengeManager::kMsgRegisterAndActivate)
                std::memcpy(&mRegistered, data, sizeof(mRegistered));
            else
                mHandles.push_back(*static_cast<const GameObjHandle*>(data));
            return 1u;
        };
        // The manager's handle is static and outlives the test, so the old value is kept and put
        // back in TearDown.
        mSavedManager = PhotoChallengeManager::smhPhotoChallengeManager;
        PhotoChallengeManager::smhPhotoChallengeManager = mpManager->GetHandle();
        mpSubjectA = Recorder("a", kSubjectA);
        mpSubjectB = Recorder("b", kSubjectB);
    }

    void TearDown() override
    {
        // Has to come before the blocks are destroyed with the fixture, because their data
        // pointers lead into mRules.
        ForgetBlocks();
        PhotoChallengeManager::smhPhotoChallengeManager = mSavedManager;
        Current() = nullptr;
        TriggerFixture::TearDown();
    }

    // The blocks hold the test's words: they must not free them.
    void ForgetBlocks()
    {
        for (GLParamBlock& block : mBlocks)
            block.mpData = nullptr;
    }

    // The parameter blocks the next challenge is built with.
    void Blocks(std::vector<Words> rules)
    {
        // Detaches the blocks of earlier calls as well, which is allowed since a challenge reads
        // them only while it is constructed.
        ForgetBlocks();
        // Appending to a deque leaves its earlier elements where they are, so pointers to older
        // rules and blocks stay valid.
        mRules.insert(mRules.end(), rules.begin(), rules.end());
        mPointers.clear();
        // Starts at the first rule of this call: with one older rule and one new one, only index 1
        // gets a block.
        for (size_t i = mRules.size() - rules.size(); i < mRules.size(); ++i) {
            mBlocks.emplace_back();
            mBlocks.back().mpData = reinterpret_cast<BaseArgs*>(mRules[i].data());
            mPointers.push_back(&mBlocks.back());
        }
        mArrays.emplace_back();
        // The pointer list is complete by now. Its address is taken below, and a later push_back
        // could move it.
        mArrays.back().muiCount = static_cast<uint32_t>(mPointers.size());
        // One block is held in place, more through the pointers.
        if (mPointers.size() == 1)
            mArrays.back().mpBlock = mPointers[0];
        else
            mArrays.back().mppBlocks = mPointers.data();
    }

    // As MakeTrigger, with the blocks last given.
    GOGameObj* Make(const TriggerArgs& args, uint32_t name)
    {
        // A copy is kept in the fixture, because the parameter block is created from the record's
        // own words and the caller's record may be a temporary.
        mRecords.push_back(args);
        GOGameObj* object = Object("PhotoChallenge");
        Name(object, name, "challenge");
        if (!mArrays.empty())
            object->paramBlocks = &mArrays.back();
        // The parameter block has to exist before the constructor runs, which reads its settings
        // and rules; Init and PostInit follow in that order.
        gpParamBlockMgrPtr->Create(mRecords.back().Args(), Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        Instance(object)->PostInit();
        // Read at construction only; the object does not own them.
        object->paramBlocks = nullptr;
        // Delivers the registration, so the manager's records are filled when this returns.
        Flush();
        return object;
    }

    GOGameObj* Challenge(uint32_t id, uint32_t allRules = 1)
    {
        return Make(TriggerArgs(28)
                        .U32(PC::kSettingOffset, kSetting)
                        .U32(PC::kChallengeIdOffset, id)
                        .U32(PC::kAllRulesOffset, allRules)
                        .List(PC::kCompletedListOffset, {{kTarget, kCompleted}}),
                    kTriggerName);
    }

    // The challenge's own record, as opposed to mRegistered, the copy that reached the manager.
    static const PhotoChallengeData& Data(GOGameObj* challenge) { return As<PC>(challenge)->GetData(); }

    std::deque<Words> mRules;
    std::deque<GLParamBlock> mBlocks;
    std::vector<GLParamBlock*> mPointers;
    std::deque<GLParamBlockArray> mArrays;
    GOGameObj* mpManager = nullptr;
    GOGameObj* mpSubjectA = nullptr;
    GOGameObj* mpSubjectB = nullptr;
    GameObjHandle mSavedManager = kNoGameObjHandle;
    std::vector<uint32_t> mManagerIds;
    // Registering adds no handle, so this list can be shorter than mManagerIds and the two do not
    // match index by index.
    std::vector<GameObjHandle> mHandles;
    PhotoChallengeData mRegistered;
};

TEST_F(PhotoChallengeTest, ItsRulesComeFromItsBlocksAndItsRecordReachesTheManager)
{
    // The kind-6 rule has its conditions reference at +12 and its count after it, at +16, the
    // reverse of the props rule before it.
    Blocks({Rule(PC::kRuleProps, {2, 0, 0x77}, 16), Rule(PC::kRuleKind6, {0, 3}, 12),
            // Not a rule block; a count of 0; a civilian option without its
            // resource.
            Rule(0x1234, {1, 0}, 16), Rule(PC::kRuleEnemies, {0, 0, 4}, 16),
            Rule(PC::kRuleCivilians, {1, 2, 0, 1, 1, kMissing}, 20), SubjectsRule({kSubjectA, kMissing}),
            Rule(PC::kRuleVehicles, {1, 0, 7, 8, 9}, 16), Rule(PC::kRuleKind1, {1, 0}, 16),
            // A sixth valid rule is dropped.
            Rule(PC::kRuleProps, {1, 0, 0}, 16)});
    GOGameObj* challenge = Challenge(kId);
    const PhotoChallengeData& data = Data(challenge);
    // Being switched on and being an active challenge are separate: the object is off while
    // IsActive is true.
    EXPECT_FALSE(IsOn(challenge));
    EXPECT_EQ(data.mhObject, challenge->GetHandle());
    EXPECT_EQ(data.muiId, kId);
    EXPECT_EQ(data.muiWord52, kSetting);
    EXPECT_TRUE(As<PC>(challenge)->IsActive());
    EXPECT_EQ(data.mbRequireAllRules, 1u);
    // Of the nine blocks five are kept, in the order given: props, kind 6, subjects, vehicles and
    // kind 1. The refused ones leave no gap, so the sixth block, the subjects, is rule 2.
    ASSERT_EQ(data.mRules.GetCount(), PhotoChallengeData::kMaxRules);
    const PhotoChallengeRule& props = data.mRules[0];
    EXPECT_EQ(props.muiKind, PC::KIND_PROP);
    EXPECT_EQ(props.muiAnyOfKind, 2u);
    EXPECT_EQ(props.mauiOptions[PC::OPTION_PROP_VALUE], 0x77u);
    EXPECT_EQ(props.mauiOptions[PC::OPTION_ANIMATION], kAnimation);
    EXPECT_EQ(props.mauiOptions[PC::OPTION_FACING], kFacing);
    EXPECT_EQ(data.mRules[1].muiKind, PC::KIND_6);
    EXPECT_EQ(data.mRules[1].muiAnyOfKind, 3u);
    EXPECT_EQ(data.mRules[1].mauiOptions[PC::OPTION_ANIMATION], kAnimation);
    const PhotoChallengeRule& subjects = data.mRules[2];
    EXPECT_EQ(subjects.muiKind, PC::KIND_SUBJECTS);
    EXPECT_EQ(subjects.muiAnyOfKind, 0u);
    ASSERT_EQ(subjects.mSubjects.GetCount(), 2u);
    EXPECT_EQ(subjects.mSubjects[0], mpSubjectA->GetHandle());
    // A name that finds no object keeps its place in the list with no handle, and the rule itself
    // stays.
    EXPECT_EQ(subjects.mSubjects[1], kNoGameObjHandle);
    const PhotoChallengeRule& vehicles = data.mRules[3];
    EXPECT_EQ(vehicles.mauiOptions[PC::OPTION_VEHICLE_VALUE1], 7u);
    EXPECT_EQ(vehicles.mauiOptions[PC::OPTION_VEHICLE_VALUE3], 9u);
    EXPECT_EQ(data.mRules[4].muiKind, PC::KIND_1);

    ASSERT_EQ(mManagerIds, std::vector<uint32_t>{PhotoChallengeManager::kMsgRegisterAndActivate});
    EXPECT_EQ(mRegistered.mhObject, challenge->GetHandle());
    EXPECT_EQ(mRegistered.mRules.GetCount(), PhotoChallengeData::kMaxRules);
}

TEST_F(PhotoChallengeTest, ASubjectsRuleNamesOneToThreeObjects)
{
    struct Case {
        Words names;
        bool kept;
    };
    // The limits are checked on the number of names alone: the same object named twice still
    // counts as two, so A, B, A is a valid three.
    const Case cases[] = {{{}, false},
                          {{kSubjectA}, true},
                          {{kSubjectA, kSubjectB, kSubjectA}, true},
                          {{kSubjectA, kSubjectB, kSubjectA, kSubjectB}, false}};
    // Raised before each use, so every challenge in the loop gets its own name.
    uint32_t name = kTriggerName;
    for (const Case& c : cases) {
        Blocks({SubjectsRule(c.names)});
        GOGameObj* challenge = Make(TriggerArgs(28).U32(PC::kChallengeIdOffset, kId), ++name);
        EXPECT_EQ(Data(challenge).mRules.GetCount(), c.kept ? 1u : 0u) << c.names.size() << " names";
    }
}

// A block that ends before the last word its kind reads makes no rule, and
// an empty conditions array leaves the conditions at 0 instead of reading
// an element that is not there.
TEST_F(PhotoChallengeTest, AShortBlockMakesNoRuleAndEmptyConditionsStayZero)
{
    struct Case {
        Words block;
        bool kept;
    };
    Words noConditions = Rule(PC::kRuleEnemies, {3, 0, 4}, 16);
    // Clears the count in the upper half and leaves the offset, so 0x10008 becomes 8: the
    // reference still points at an element but declares none.
    noConditions[4] &= 0xFFFFu;
    // The vehicle block stops at 28, where its third value would begin, and the kind-1 block stops
    // at 16, where its conditions reference would be.
    const Case cases[] = {
        {Rule(PC::kRuleProps, {2, 0, 0x77}, 16), true},
        // The prop value at +20 lies past a 20-byte block.
        {Words{20, PC::kRuleProps, 1, 2, 0}, false},
        // The resource name at +32 lies past a 32-byte civilian block.
        {Words{32, PC::kRuleCivilians, 1, 1, 2, 0, 1, 0}, false},
        {Words{28, PC::kRuleVehicles, 1, 1, 0, 7, 8}, false},
        {Words{16, PC::kRuleKind1, 1, 1}, false},
        {noConditions, true},
    };
    uint32_t name = kTriggerName;
    for (const Case& c : cases) {
        Blocks({c.block});
        GOGameObj* challenge = Make(TriggerArgs(28).U32(PC::kChallengeIdOffset, kId), ++name);
        const PhotoChallengeData& data = Data(challenge);
        ASSERT_EQ(data.mRules.GetCount(), c.kept ? 1u : 0u) << std::hex << c.block[1];
        // Only the last case equals noConditions. Its count and enemy value are still read, while
        // the animation and facing stay at 0 although the element's words are in the block.
        if (c.block == noConditions) {
            EXPECT_EQ(data.mRules[0].muiAnyOfKind, 3u);
            EXPECT_EQ(data.mRules[0].mauiOptions[PC::OPTION_ENEMY_VALUE], 4u);
            EXPECT_EQ(data.mRules[0].mauiOptions[PC::OPTION_ANIMATION], 0u);
            EXPECT_EQ(data.mRules[0].mauiOptions[PC::OPTION_FACING], 0u);
        }
    }
}

TEST_F(PhotoChallengeTest, WithoutAnIdItRegistersAnEmptyRecord)
{
    // The rule is a valid one, so the rule count of 0 below comes from the missing id and not from
    // the block.
    Blocks({Rule(PC::kRuleProps, {2, 0, 0}, 16)});
    Challenge(0);
    EXPECT_EQ(mRegistered.mhObject, kNoGameObjHandle);
    EXPECT_EQ(mRegistered.muiId, 0u);
    EXPECT_EQ(mRegistered.mbFlag9, 0u);
    EXPECT_EQ(mRegistered.mRules.GetCount(), 0u);
    // Challenge passes kSetting here too, but without an id the record keeps its default word.
    EXPECT_EQ(mRegistered.muiWord52, PhotoChallengeData::kDefaultWord52);
}

TEST_F(PhotoChallengeTest, ActionsRaiseAndLowerItsFlagOnceAndTheManagersReportFiresItsList)
{
    GOGameObj* challenge = Challenge(kId);
    mManagerIds.clear();
    const GameObjHandle self = challenge->GetHandle();
    // Active from construction: activating again tells no one.
    EXPECT_EQ(Act(challenge, PC::kActionActivate), 1u);
    EXPECT_EQ(Act(challenge, PC::kActionDeactivate), 1u);
    EXPECT_EQ(Act(challenge, PC::kActionDeactivate), 1u);
    EXPECT_FALSE(As<PC>(challenge)->IsActive());
    EXPECT_EQ(Act(challenge, PC::kActionActivate), 1u);
    EXPECT_EQ(Act(challenge, PC::kActionNothing), 1u);
    // An unknown action is answered with 0, while the one that does nothing still counts as
    // handled.
    EXPECT_EQ(Act(challenge, 0x1234), 0u);
    Flush();
    // Only real changes are reported. Of the four activate and deactivate calls the first and
    // third change nothing, which leaves one lowering and one raising.
    EXPECT_EQ(mManagerIds,
              (std::vector<uint32_t>{PhotoChallengeManager::kMsgLowerFlag, PhotoChallengeManager::kMsgRaiseFlag}));
    EXPECT_EQ(mHandles, (std::vector<GameObjHandle>{self, self}));

    // Discards whatever fired before, so that the list below holds only what the two reports
    // cause.
    Fired();
    // Completion is not limited to once: each report fires the list again.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Send(challenge, PhotoChallengeManager::kMsgCompleted, nullptr), 1u);
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kCompleted, kCompleted}));
}

TEST_F(PhotoChallengeTest, DestroyedItUnregisters)
{
    GOGameObj* challenge = Challenge(kId);
    // Taken while the object is still whole, to compare with the handle sent during Terminate.
    const GameObjHandle self = challenge->GetHandle();
    mManagerIds.clear();
    Instance(challenge)->Terminate();
    Flush();
    EXPECT_EQ(mManagerIds, std::vector<uint32_t>{PhotoChallengeManager::kMsgUnregister});
    EXPECT_EQ(mHandles, std::vector<GameObjHandle>{self});
}

} // namespace

} // namespace PhotoChallengeTest_cpp
