/*
 * Checks that held inputs fire the action lists of the selected profile, frame by frame. Each
 * profile is a trigger whose entries pair a slot with a list; the manager's static map turns the
 * slot into an input index, and a fake input table answers whether that index is held. The manager
 * has to exist before a profile is made, or the profile is not counted. Held inputs, map and
 * current profile are shared state that the tests change between frames.
 */
#include <gtest/gtest.h>

#include <set>

#include "Engine/GameLogic/GLAPIInput.h"
#include "Gamelogic/BaseGameplay/Trigger/UserInputTriggerManager.h"
#include "TriggerFixture.h"

namespace UserInputTriggerTest_cpp {

namespace {

constexpr uint32_t kFirstList = 0xD1;
constexpr uint32_t kSecondList = 0xD2;
constexpr uint32_t kOtherList = 0xD3;
constexpr float kFrame = 0.25f;

// Inputs held this frame, read under the manager's context only.
class UserInputTriggerTest : public TriggerFixture {
protected:
    void SetUp() override
    {
        TriggerFixture::SetUp();
        // The input callback is a captureless lambda, so it reads the held inputs through this
        // static pointer.
        sHeld = &mHeld;
        mpPreviousInput = gpAPIInput;
        mInput.IsInputDown = [](uint32_t index, uint32_t flags) {
            // A query with other flags gets false even for a held input, so the tests also depend
            // on the flags the manager passes.
            return flags == UserInputTriggerManager::kInputFlags && sHeld->count(index) != 0;
        };
        gpAPIInput = &mInput;
    }

    void TearDown() override
    {
        // The saved families belong to the base fixture's engine: they go back
        // before it tears down, so nothing is left pointing into its freed memory.
        gpAPIInput = mpPreviousInput;
        TriggerFixture::TearDown();
        // These statics outlive the manager object. Without the reset, the next test would begin
        // with this test's profile index and slot mapping.
        UserInputTriggerManager::smhMyHandle = kNoGameObjHandle;
        UserInputTriggerManager::smuiCurrentProfile = 0;
        for (uint8_t& input : UserInputTriggerManager::smuiInputMap)
            input = UserInputTriggerManager::kNoInput;
        sHeld = nullptr;
    }

    // A profile of entries {slot, list}.
    GOGameObj* Profile(const std::vector<std::pair<uint32_t, uint32_t>>& entries, uint32_t name)
    {
        std::vector<SubRecordLayout> records;
        // An entry is 20 bytes, with the slot at +12 and the link to its action list at +16.
        for (const auto& entry : entries)
            records.push_back({20, {{12, entry.first}}, {{16, {{kTarget, entry.second}}}}});
        TriggerArgs args(16);
        args.Records(UserInputTriggerManager::kArgEntries, records);
        return MakeTrigger("UserInputTrigger", args, name);
    }

    static inline std::set<uint32_t>* sHeld = nullptr;
    std::set<uint32_t> mHeld;
    APIInput mInput{};
    APIInput* mpPreviousInput = nullptr;
};

TEST_F(UserInputTriggerTest, CurrentProfileFiresWhileItsInputsAreHeld)
{
    Profile({{0, kOtherList}}, 0x7D00); // before the manager: ignored
    GOGameObj* manager = Game("UserInputTriggerManager");
    EXPECT_EQ(UserInputTriggerManager::smhMyHandle, manager->GetHandle());
    GOGameObj* first = Profile({{0, kFirstList}, {3, kSecondList}}, 0x7D01);
    Profile({{0, kOtherList}}, 0x7D02);
    // Three profiles were made but only two count, as the first came before the manager.
    EXPECT_EQ(As<UserInputTriggerManager>(manager)->GetProfileCount(), 2u);

    // Slots 0 and 3 now read inputs 20 and 21. Nothing is held yet, so the first frame fires
    // nothing.
    UserInputTriggerManager::smuiInputMap[0] = 20;
    UserInputTriggerManager::smuiInputMap[3] = 21;
    Frame(manager, kFrame);
    EXPECT_TRUE(Fired().empty());
    mHeld = {20, 21};
    Frame(manager, kFrame);
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kFirstList, kSecondList}));
    // Input 21 stays down from the frame before and its list fires again: holding is enough, no
    // new press is needed.
    mHeld = {21};
    Frame(manager, kFrame);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kSecondList});

    // Index 1 is the profile named 0x7D02. It uses slot 0 too, so input 20 now fires kOtherList.
    UserInputTriggerManager::smuiCurrentProfile = 1;
    mHeld = {20};
    Frame(manager, kFrame);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kOtherList});

    // The first profile goes with its trigger; the other moves up.
    Instance(first)->Terminate();
    // Index 1 is past the end once one profile is left, so the held input 20 fires nothing until
    // the index goes back to 0, where the remaining profile now sits.
    EXPECT_EQ(As<UserInputTriggerManager>(manager)->GetProfileCount(), 1u);
    Frame(manager, kFrame);
    EXPECT_TRUE(Fired().empty());
    UserInputTriggerManager::smuiCurrentProfile = 0;
    Frame(manager, kFrame);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kOtherList});
}

TEST_F(UserInputTriggerTest, TableHoldsTenProfiles)
{
    GOGameObj* manager = Game("UserInputTriggerManager");
    // The two profiles beyond the capacity are still built as triggers, but the count stops at the
    // capacity.
    for (uint32_t i = 0; i < UserInputTriggerManager::kProfileCapacity + 2; ++i)
        Profile({{0, kFirstList}}, 0x7E00 + i);
    EXPECT_EQ(As<UserInputTriggerManager>(manager)->GetProfileCount(), UserInputTriggerManager::kProfileCapacity);
    Instance(manager)->Terminate();
    EXPECT_EQ(UserInputTriggerManager::smhMyHandle, kNoGameObjHandle);
}

} // namespace

} // namespace UserInputTriggerTest_cpp
