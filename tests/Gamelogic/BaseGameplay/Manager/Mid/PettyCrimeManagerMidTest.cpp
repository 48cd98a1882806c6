/*
 * Tests a chain of petty crimes in which a completed crime hands on to its followers and finishing
 * the last one brings a reward. Crimes builds a manager from short specs, Complete sends the
 * completing action, and Start sends the start message and returns the names of the crimes told to
 * register. Completion is kept as bits in the current save slot, which Saved reads for slot 0.
 * Save data, finished tasks and unlocks are all static, so SetUp keeps the old values and TearDown
 * puts them back.
 */
#include <cstring>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "../PeripheryFixture.h"
#include "Gamelogic/BaseGameplay/Manager/Mid/PettyCrimeManagerMid.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/UnlockablesManager.h"

namespace PettyCrimeManagerMidTest_cpp {

namespace {

using PC = PettyCrimeManagerMid;
using SGM = SaveGameManager;

// One crime of the record: its id, its object's name, its followers and
// its task.
struct CrimeSpec {
    // Followers, initial ids and Complete refer to this id, whereas Start reports the object's
    // name. The save bit depends on neither but on the crime's position in the record.
    uint32_t id;
    uint32_t object;
    std::vector<uint32_t> followers;
    // Number of the bit in smTaskComplete that must be set before the crime is offered; with
    // kNoTask it waits for nothing.
    uint32_t task = PC::kNoTask;
};

class PettyCrimeManagerMidTest : public PeripheryFixture {
protected:
    void SetUp() override
    {
        PeripheryFixture::SetUp();
        mSavedSlot = SGM::smuiCurrentSaveSlot;
        mSavedSlots = SGM::smSaveGameData.mSlots[0].mData.mPettyCrimeManagerMidSaveData;
        mSavedNext = SGM::smSaveGameData.mSlots[1].mData.mPettyCrimeManagerMidSaveData;
        mSavedTasks = GameManager::smTaskComplete;
        mSavedAutoSave = SGM::smbAutoSave;
        mSavedCheat = SGM::smbSaveDisabledByCheat;
        mSavedSaveManager = SGM::smhSaveManager;
        // The unlocks are read and put back through their save data. A default set is then loaded,
        // so the suit starts out locked.
        UnlockablesManager::GetDataToSave(mSavedUnlockables);
        UnlockablesManagerSaveData locked;
        UnlockablesManager::SetLoadedData(locked);
        SGM::smuiCurrentSaveSlot = 0;
        Saved() = PettyCrimeManagerMidSaveData{};
        GameManager::smTaskComplete = 0;
        // Off by default, so finishing the last crime asks for a save only where a test turns this
        // on.
        SGM::smbAutoSave = false;
        SGM::smbSaveDisabledByCheat = false;
        SGM::smhSaveManager = Target("save manager", BXVector3(), false);
        mhReward = Named("reward", GAMEOBJ_BASE, PC::kRewardObject);
        mPayloadSizes[UnlockablesManager::kMsgUnlockSuit] = sizeof(uint32_t);
        mPayloadSizes[SGM::kMsgSave] = sizeof(SGM::SaveGameMgrMsgParameters);
    }

    void TearDown() override
    {
        // The fixture is taken down first; the old static values go back once its objects are done
        // with the test's ones.
        PeripheryFixture::TearDown();
        SGM::smuiCurrentSaveSlot = mSavedSlot;
        SGM::smSaveGameData.mSlots[0].mData.mPettyCrimeManagerMidSaveData = mSavedSlots;
        SGM::smSaveGameData.mSlots[1].mData.mPettyCrimeManagerMidSaveData = mSavedNext;
        GameManager::smTaskComplete = mSavedTasks;
        SGM::smbAutoSave = mSavedAutoSave;
        SGM::smbSaveDisabledByCheat = mSavedCheat;
        SGM::smhSaveManager = mSavedSaveManager;
        UnlockablesManager::SetLoadedData(mSavedUnlockables);
    }

    static PettyCrimeManagerMidSaveData& Saved()
    {
        return SGM::smSaveGameData.mSlots[0].mData.mPettyCrimeManagerMidSaveData;
    }

    GOGameObj* Crimes(const std::vector<CrimeSpec>& crimes, const std::vector<uint32_t>& initial)
    {
        std::vector<PeripheryArgs::Record> records;
        for (const CrimeSpec& crime : crimes) {
            records.push_back(
                {PC::kCrimeRecordSize,
                 {{PC::kCrimeObject, crime.object}, {PC::kCrimeId, crime.id}, {PC::kCrimeTask, crime.task}},
                 {{PC::kCrimeFollowers, crime.followers}}});
            // An object is created just once per name, since the reward test builds a manager from
            // the same crimes in each of its cases.
            if (mNamed.count({GAMEOBJ_BASE, crime.object}) == 0)
                Named("crime", GAMEOBJ_BASE, crime.object);
        }
        return BuiltManager("PettyCrimeManagerMid",
                            PeripheryArgs(20).Records(PC::kArgCrimes, records).Values(PC::kArgInitialIds, initial));
    }

    // The crime objects told to register by a start, by name.
    std::vector<uint32_t> Start(GOGameObj* manager)
    {
        // Earlier messages are dropped, so the result holds the registrations of this start alone,
        // in the order they were sent.
        mSends.clear();
        Send(manager, PC::kMsgStart, nullptr);
        std::vector<uint32_t> registered;
        for (const Message& m : mSends) {
            if (m.id != PC::kMsgRegister)
                continue;
            // Messages carry handles, so the name is found by searching the named objects for the
            // one with that handle.
            for (const auto& named : mNamed)
                if (named.second == m.target)
                    registered.push_back(named.first.second);
        }
        return registered;
    }

    void Complete(GOGameObj* manager, uint32_t crimeId)
    {
        // Four words: the length in bytes (4 * 4 = 16), the action's type, a 1 and the crime's id.
        // The array is local, so the action is valid for the length of the Send call.
        const uint32_t action[4] = {16, PC::kActionComplete, 1, crimeId};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(action);
        Send(manager, BaseLogic::kMsgDoAction, &context);
    }

    uint32_t mSavedSlot = 0;
    PettyCrimeManagerMidSaveData mSavedSlots;
    PettyCrimeManagerMidSaveData mSavedNext;
    uint64_t mSavedTasks = 0;
    bool mSavedAutoSave = false;
    bool mSavedCheat = false;
    GameObjHandle mSavedSaveManager = kNoGameObjHandle;
    UnlockablesManagerSaveData mSavedUnlockables;
    GameObjHandle mhReward = kNoGameObjHandle;
};

TEST_F(PettyCrimeManagerMidTest, CompletedCrimesHandOnToTheirFollowersOnceTheirTaskIsDone)
{
    // 100 -> 101 -> {102 (task 5), 103} and 103 -> 100 closes a cycle.
    GOGameObj* manager =
        Crimes({{100, 0xC0, {101}}, {101, 0xC1, {102, 103}}, {102, 0xC2, {}, 5}, {103, 0xC3, {100}}}, {100, 999});
    // An unknown id is not the last crime.
    EXPECT_EQ(Start(manager), std::vector<uint32_t>{0xC0});
    // Crime 100 is first in the record, hence bit 0 and the value 0x01. The next start passes over
    // it and offers its follower 101.
    Complete(manager, 100);
    EXPECT_EQ(Saved().maCompleted[0], 0x01u);
    EXPECT_EQ(Start(manager), std::vector<uint32_t>{0xC1});
    Complete(manager, 101);
    // Both followers of 101 are reached, but 102 is held back while task 5 is open.
    EXPECT_EQ(Start(manager), std::vector<uint32_t>{0xC3});
    GameManager::smTaskComplete = uint64_t{1} << 5;
    EXPECT_EQ(Start(manager), (std::vector<uint32_t>{0xC2, 0xC3}));
    // Completing 103 closes the cycle: the walk ends.
    Complete(manager, 103);
    // Crimes 100, 101 and 103 stand at positions 0, 1 and 3: 1 + 2 + 8 = 0x0B. The bit for 102,
    // worth 4, is still clear.
    EXPECT_EQ(Saved().maCompleted[0], 0x0Bu);
    // 103 leads back to 100, which the walk has already passed. Without a stop there it would go
    // round for ever, as all crimes in the cycle are completed.
    EXPECT_EQ(Start(manager), std::vector<uint32_t>{0xC2});
    Complete(manager, 102);
    EXPECT_TRUE(Start(manager).empty());
}

TEST_F(PettyCrimeManagerMidTest, OnlyTheFirstFortyEightCrimesHaveSaveBitsAndUnknownIdsCompleteNothing)
{
    std::vector<CrimeSpec> crimes;
    for (uint32_t i = 0; i < 50; ++i)
        crimes.push_back({1000 + i, 0xD000 + i, {}});
    GOGameObj* manager = Crimes(crimes, {1047, 1048, 1049});
    // Id 1047 is at position 47, the last one with a bit: byte 47 / 8 = 5, bit 47 % 8 = 7, so
    // 0x80.
    Complete(manager, 1047);
    EXPECT_EQ(Saved().maCompleted[5], 0x80u);
    EXPECT_TRUE(PC::IsCompleted(47));

    // The whole save is compared, not just the crime bits, because a write for position 48 or 49
    // would land in a seventh byte, outside the 48 bits. Id 77 is in no record and has no position
    // at all.
    const SaveGameData before = SGM::smSaveGameData;
    for (const uint32_t id : {1048u, 1049u, 77u})
        Complete(manager, id);
    EXPECT_EQ(std::memcmp(&before, &SGM::smSaveGameData, sizeof(before)), 0);
    EXPECT_FALSE(PC::IsCompleted(48));
    EXPECT_FALSE(PC::IsCompleted(49));
    // Crimes without a save bit are always offered.
    EXPECT_EQ(Start(manager), (std::vector<uint32_t>{0xD030, 0xD031}));

    // Without save data nothing is completed and nothing is written.
    SGM::smuiCurrentSaveSlot = SaveGameData::kSlotCount;
    Complete(manager, 1000);
    // 0xD02F is crime 1047, completed in slot 0 but offered again here because its bit cannot be
    // read.
    EXPECT_EQ(Start(manager), (std::vector<uint32_t>{0xD02F, 0xD030, 0xD031}));
    SGM::smuiCurrentSaveSlot = 0;
    EXPECT_EQ(Saved().maCompleted[0], 0u);
}

TEST_F(PettyCrimeManagerMidTest, TheLastCrimeBringsTheRewardWhileTheSuitIsLocked)
{
    // The first three fields set up a case, the last two are what must follow. The last row shows
    // that the save depends on the reward: auto-save is on, yet nothing is saved when the suit was
    // unlocked before.
    struct Case {
        bool suitUnlocked;
        bool autoSave;
        bool cheat;
        bool reward;
        bool save;
    };
    const Case cases[] = {
        {false, true, false, true, true},
        {false, false, false, true, false},
        {false, true, true, true, false},
        {true, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.suitUnlocked << c.autoSave << c.cheat);
        // All cases run in one test, so the bits, the windows, the recorded messages and the
        // unlocks have to be reset by hand in each round.
        Saved() = PettyCrimeManagerMidSaveData{};
        HUDWindowManager::ResetStatics();
        mSends.clear();
        UnlockablesManagerSaveData suits;
        UnlockablesManager::SetLoadedData(suits);
        if (c.suitUnlocked)
            UnlockablesManager::Unlock(UnlockablesManager::UNLOCKABLE_SUIT, PC::kRewardSuit);
        SGM::smbAutoSave = c.autoSave;
        SGM::smbSaveDisabledByCheat = c.cheat;
        // No initial ids are given: a crime can be completed without having been offered by a
        // start.
        GOGameObj* manager = Crimes({{1, 0xE0, {}}, {2, 0xE1, {}}}, {});
        // Crime 2 goes first and brings nothing. What counts is that no crime is left open, not
        // the position in the record.
        Complete(manager, 2);
        EXPECT_TRUE(Sent(mhReward, UnlockablesManager::kMsgUnlockSuit).empty());
        Complete(manager, 1);

        const std::vector<Message> rewards = Sent(mhReward, UnlockablesManager::kMsgUnlockSuit);
        ASSERT_EQ(rewards.size(), c.reward ? 1u : 0u);
        EXPECT_EQ(HUDWindowManager::smWindows[0].mhDialog != kNoGameObjHandle, c.reward);
        if (c.reward) {
            EXPECT_EQ(Payload<uint32_t>(rewards[0]), PC::kRewardSuit);
            const TextWindowComponent& text = As<PC>(manager)->GetTextComponent();
            EXPECT_EQ(text.mhText, PC::kRewardText);
            EXPECT_EQ(text.mahCaptions[0], PC::kRewardTitle);
        }
        const std::vector<Message> saves = Sent(SGM::smhSaveManager, SGM::kMsgSave);
        ASSERT_EQ(saves.size(), c.save ? 1u : 0u);
        if (c.save) {
            // The manager names itself as the requester of the save.
            EXPECT_EQ(Payload<SGM::SaveGameMgrMsgParameters>(saves[0]).mhRequester, manager->GetHandle());
        }
    }
}

} // namespace

} // namespace PettyCrimeManagerMidTest_cpp
