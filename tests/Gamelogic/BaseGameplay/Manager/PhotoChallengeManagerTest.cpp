/*
 * Drives a PhotoChallengeManager through messages and checks its challenge table, its active list,
 * the slot's saved flags and the messages it sends. A test first builds the manager with
 * Challenges(), then sends the registration records made by Object(), and then completions,
 * deactivations or queries. Recorders take the places of the currency manager, the unlockables
 * object and the challenge objects, so GotBy() shows what reached them. Sent messages take effect
 * at once, while posted ones wait for FlushAll(), so the place of each flush among the checks
 * matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Gamelogic/BaseGameplay/Manager/PhotoChallengeManager.h"
#include "RewardManagersFixture.h"

namespace PhotoChallengeManagerTest_cpp {

namespace {

using PCM = PhotoChallengeManager;
using Packed = PhotoChallengeSaveData::PackedPhotoChallengeDesc;

// Eight words of four bytes, the number that Challenges() writes for each description.
constexpr uint32_t kDescSize = 32;
constexpr uint32_t kDescTypeId = 0xDE5C;
// Byte distance from the array word to the first description, which follows directly behind that
// word.
constexpr uint32_t kFirstDescOffset = 4;

struct Desc {
    uint32_t type;
    uint32_t id;
    uint32_t level;
};

// The text hash of a challenge in these tests.
uint32_t TextOf(uint32_t id)
{
    // The base keeps a text hash apart from its id: challenge 48 has text 0x7E030, so an answer
    // that mixed up the two would fail.
    return 0x7E000 + id;
}

class PhotoChallengeManagerTest : public RewardManagersFixture {
protected:
    void SetUp() override
    {
        RewardManagersFixture::SetUp();
        // Rewards() reads words 0 to 3 of a reward and Unlocked() reads word 0 of an unlock, so at
        // least that many words must be recorded.
        mWordCounts[PCM::kMsgReward] = 4;
        mWordCounts[PCM::kMsgUnlockArt] = 1;
        CurrencyManager::smhMyHandle = Recorder(0xC0C0, "currency");
        Recorder(PCM::kUnlockablesName, "unlockables");
        // This is above 53, so activation passes start out filtered by level: 50 counts as
        // reached, 70 does not.
        GameManager::smuiCurrentLevel = 60;
    }

    void ResetStatics() override
    {
        RewardManagersFixture::ResetStatics();
        // The handle is static and would otherwise carry over from one test to the next.
        PCM::smhPhotoChallengeManager = kNoGameObjHandle;
    }

    // The manager with the descriptions; their texts are TextOf(id).
    GOGameObj* Challenges(const std::vector<Desc>& descs)
    {
        // The array word holds the offset in its low half and the count in its high half: two
        // descriptions give 0x20004.
        std::vector<uint32_t> fields = {kFirstDescOffset | static_cast<uint32_t>(descs.size()) << 16};
        // Type, id, text hash and level go into words 3, 4, 6 and 7 of the element; a shift by one
        // word would make the manager read the wrong fields.
        for (const Desc& d : descs)
            fields.insert(fields.end(), {kDescSize, kDescTypeId, 1, d.type, d.id, 0, TextOf(d.id), d.level});
        mpManager = Manager("PhotoChallengeManager", fields);
        return mpManager;
    }

    // Valid only after Challenges(), since mpManager is null until then.
    PCM& Logic() const { return *As<PCM>(mpManager); }

    // A challenge object (PhotoChallenge stand-in): its registration record.
    PhotoChallengeData Object(uint32_t id)
    {
        PhotoChallengeData data;
        // The handle differs from the id, for example 0xC4A014 for challenge 20, so a test can
        // tell whether a message was matched by handle or by id.
        data.mhObject = Recorder(0xC4A000 + id, "challenge" + std::to_string(id));
        data.muiId = id;
        return data;
    }

    void Msg(uint32_t id, uint32_t word) { Send(mpManager, id, &word); }

    const PhotoChallengeFull& Entry(uint32_t id) const
    {
        // Searches by the id in the table entry, not the one in mData, so a challenge is found
        // even before its object registers or after it has gone.
        for (uint32_t i = 0; i < Logic().GetChallengeCount(); ++i)
            if (Logic().GetTable()[i].muiId == id)
                return Logic().GetTable()[i];
        // ADD_FAILURE does not end the test, so a reference must still be returned; the static
        // object keeps it valid after the call.
        static const PhotoChallengeFull none;
        ADD_FAILURE() << "no challenge " << id;
        return none;
    }

    // The ids of the active list's entries, in list order.
    std::vector<uint32_t> ActiveIds() const
    {
        std::vector<uint32_t> ids;
        // The active list holds pointers to the mData inside table entries. Matching by address
        // also checks that: a pointer from elsewhere would add no id and the comparison would
        // fail.
        for (const PhotoChallengeData* data : Logic().GetActiveList())
            for (uint32_t i = 0; i < Logic().GetChallengeCount(); ++i)
                if (&Logic().GetTable()[i].mData == data)
                    ids.push_back(Logic().GetTable()[i].muiId);
        return ids;
    }

    std::vector<uint32_t> Unlocked() const
    {
        std::vector<uint32_t> items;
        // Other messages to the same recorder are skipped, and the items stay in order of arrival.
        for (const Got& got : GotBy("unlockables"))
            if (got.id == PCM::kMsgUnlockArt)
                items.push_back(got.words.at(0));
        return items;
    }

    // Rewards the currency manager got: {type, level-art flag}.
    std::vector<std::pair<uint32_t, uint32_t>> Rewards() const
    {
        std::vector<std::pair<uint32_t, uint32_t>> rewards;
        for (const Got& got : GotBy("currency")) {
            EXPECT_EQ(got.words.at(0), 0u);
            EXPECT_EQ(got.words.at(2), 0xFFFFFFFFu);
            // The flag is compared by its low byte only, so the other three bytes of the word have
            // no say.
            rewards.push_back({got.words.at(1), got.words.at(3) & 0xFF});
        }
        return rewards;
    }

    GOGameObj* mpManager = nullptr;
};

// At level 53 or below every registered challenge activates; above it only
// those of levels reached; registration by 0xE337BAC0 activates at once.
TEST_F(PhotoChallengeManagerTest, ActivationPassByLevel)
{
    // At level 60, challenges 10 and 12 are of reached levels, while 11 and 13 at level 70 are
    // not.
    Challenges({{2, 10, 50}, {2, 11, 70}, {2, 12, 30}, {3, 13, 70}});
    for (uint32_t id : {10u, 11u}) {
        PhotoChallengeData data = Object(id);
        Send(mpManager, PCM::kMsgRegister, &data);
    }
    // kMsgRegister only stores the record; it takes a pass to activate even the reached challenge
    // 10.
    EXPECT_TRUE(ActiveIds().empty());

    Send(mpManager, PCM::kMsgLevelRespawn, nullptr);
    EXPECT_EQ(ActiveIds(), std::vector<uint32_t>{10});
    EXPECT_FALSE(Entry(11).mbActive);
    // Challenge 12 is of a level reached but has no object.
    EXPECT_FALSE(Entry(12).mbActive);

    // Its level 70 is above 60, so only the message's own activation can put it on the list.
    PhotoChallengeData late = Object(13);
    Send(mpManager, PCM::kMsgRegisterAndActivate, &late);
    EXPECT_EQ(ActiveIds(), (std::vector<uint32_t>{10, 13}));
    EXPECT_EQ(Entry(13).mData.mhObject, late.mhObject);

    // At 53 the level filter falls away, so 11 joins despite its level 70. It comes last because
    // 10 and 13 are already listed and are not added twice.
    GameManager::smuiCurrentLevel = 53;
    Send(mpManager, PCM::kMsgLevelRespawn, nullptr);
    EXPECT_EQ(ActiveIds(), (std::vector<uint32_t>{10, 13, 11}));
    EXPECT_EQ(PCM::GetActiveChallengeList(), &Logic().GetActiveList());
}

TEST_F(PhotoChallengeManagerTest, ChallengeFortyEightIsActiveFromInit)
{
    // The type 4 description is not kept, which leaves two entries.
    Challenges({{4, 99, 50}, {2, 47, 90}, {3, 48, 90}});
    EXPECT_EQ(Logic().GetChallengeCount(), 2u);
    EXPECT_TRUE(Entry(48).mbActive);
    // Challenge 48 is listed although no object has registered for it and its level is 90;
    // challenge 47, at the same level, is not.
    EXPECT_EQ(ActiveIds(), std::vector<uint32_t>{48});
    EXPECT_EQ(Entry(48).mhText, TextOf(48));
    EXPECT_EQ(PCM::smhPhotoChallengeManager, mpManager->GetHandle());
    EXPECT_FALSE(GLAPIGameObj::IsActive(mpManager->GetHandle(), nullptr));
    EXPECT_NE(GLAPIGameObj::GetGroupMask(mpManager->GetHandle(), nullptr) & PCM::kGroupLevelRespawn, 0u);

    // Registered and deactivated by its object, then forced back by a level
    // restart although its level is not reached.
    PhotoChallengeData data = Object(48);
    Send(mpManager, PCM::kMsgRegister, &data);
    Msg(PCM::kMsgDeactivate, data.mhObject);
    EXPECT_TRUE(ActiveIds().empty());
    EXPECT_FALSE(Entry(48).mbActive);
    Send(mpManager, PCM::kMsgLevelRespawn, nullptr);
    EXPECT_EQ(ActiveIds(), std::vector<uint32_t>{48});
}

// Completing level 62's last type-3 challenge unlocks the level's art and
// sends the reward with the flag; earlier ones send it without.
TEST_F(PhotoChallengeManagerTest, LastLevelChallengeUnlocksTheLevelArt)
{
    // Only 20 and 21 decide about level 62's art: 22 is of another level and 23 of another type,
    // and 23 stays uncompleted throughout.
    Challenges({{3, 20, 62}, {3, 21, 62}, {3, 22, 68}, {2, 23, 62}});
    // The challenge objects post their registration from their PostInit.
    std::vector<PhotoChallengeData> objects;
    for (uint32_t id : {20u, 21u, 22u}) {
        objects.push_back(Object(id));
        gpAPILogic->PostMessage(PCM::smhPhotoChallengeManager, nullptr, PCM::kMsgRegisterAndActivate, &objects.back(),
                                sizeof(PhotoChallengeData), ENGINE_STATE_CURRENT_PHASE);
    }
    // The registrations are posted, so nothing is listed before the flush.
    EXPECT_TRUE(ActiveIds().empty());
    FlushAll();
    EXPECT_EQ(ActiveIds(), (std::vector<uint32_t>{20, 21, 22}));
    Msg(PCM::kMsgComplete, objects[0].mhObject);
    EXPECT_TRUE(Entry(20).mbCompleted);
    EXPECT_FALSE(Entry(20).mbActive);
    // The last entry fills the gap: 20 leaves {20, 21, 22} and 22 moves to the front.
    EXPECT_EQ(ActiveIds(), (std::vector<uint32_t>{22, 21}));
    EXPECT_EQ(GotBy("challenge20").size(), 1u);
    EXPECT_EQ(GotBy("challenge20")[0].id, PCM::kMsgCompleted);
    EXPECT_TRUE(Unlocked().empty());

    // The photo mode posts the challenge's id.
    const uint32_t picked = 21;
    // kMsgComplete is matched by id here and by handle above, so it must accept both.
    gpAPILogic->PostMessage(PCM::smhPhotoChallengeManager, nullptr, PCM::kMsgComplete, &picked, sizeof(picked),
                            ENGINE_STATE_CURRENT_PHASE);
    FlushAll();
    EXPECT_TRUE(Entry(21).mbCompleted);
    EXPECT_EQ(GotBy("challenge21").size(), 1u);
    EXPECT_EQ(Unlocked(), (std::vector<uint32_t>{0, 1, 3, 4, 5, 6}));

    FlushAll();
    // Both completions give a type 3 reward; only 21, which finished the level, carries the flag.
    EXPECT_EQ(Rewards(), (std::vector<std::pair<uint32_t, uint32_t>>{{3, 0}, {3, 1}}));
    // The first word asks for a level and the other two are overwritten, which the 99s make
    // visible. Both come back as 2, so the type 2 challenge 23 is not counted.
    uint32_t counts[3] = {62, 99, 99};
    Send(mpManager, PCM::kMsgLevelCount, counts);
    EXPECT_EQ(counts[1], 2u);
    EXPECT_EQ(counts[2], 2u);

    const PhotoChallengeSaveData* saved = SaveDataManager::GetPhotoChallengeManagerSaveData();
    const uint8_t activeOnly = Packed::kFlagActivated;
    EXPECT_EQ(saved->mChallenges[0].muiId, 20);
    // Completion clears the activated flag as well, so the completed flag stands alone.
    EXPECT_EQ(saved->mChallenges[0].muiFlags, Packed::kFlagCompleted);
    EXPECT_EQ(saved->mChallenges[1].muiFlags, Packed::kFlagCompleted);
    EXPECT_EQ(saved->mChallenges[2].muiId, 22);
    EXPECT_EQ(saved->mChallenges[2].muiFlags, activeOnly);
    EXPECT_EQ(saved->mChallenges[3].muiId, 23);
    // The four descriptions are saved in table order, including 23 that never registered; the
    // entry behind them has id 0.
    EXPECT_EQ(saved->mChallenges[4].muiId, 0);
}

// Enemy art: unlocked while its checked item is still locked.
TEST_F(PhotoChallengeManagerTest, EnemyChallengeUnlocksItsArtOnce)
{
    Challenges({{2, 91, 60}, {2, 94, 60}});
    PhotoChallengeData first = Object(91);
    PhotoChallengeData second = Object(94);
    Send(mpManager, PCM::kMsgRegisterAndActivate, &first);
    Send(mpManager, PCM::kMsgRegisterAndActivate, &second);
    // With this art item already unlocked, two completions send only one set of art, items 68 to
    // 71.
    UnlockablesManager::mUnlockedItems[UnlockablesManager::UNLOCKABLE_ART].SetBit(22);
    Msg(PCM::kMsgComplete, first.mhObject);
    Msg(PCM::kMsgCompleteById, 94);
    EXPECT_TRUE(Entry(94).mbCompleted);
    EXPECT_EQ(Unlocked(), (std::vector<uint32_t>{68, 69, 70, 71}));
    FlushAll();
    // The reward does not depend on the art: both completions earn it.
    EXPECT_EQ(Rewards(), (std::vector<std::pair<uint32_t, uint32_t>>{{2, 0}, {2, 0}}));
}

// Without a slot a completion is kept but neither saved nor rewarded, and
// no activation pass follows.
TEST_F(PhotoChallengeManagerTest, CompletionWithoutASlot)
{
    Challenges({{2, 30, 50}, {2, 31, 50}});
    PhotoChallengeData done = Object(30);
    PhotoChallengeData waiting = Object(31);
    Send(mpManager, PCM::kMsgRegisterAndActivate, &done);
    // Challenge 31 shows whether a pass ran: its level 50 is reached and it has an object, so any
    // pass would activate it.
    Send(mpManager, PCM::kMsgRegister, &waiting);
    // Slot indices end below kSlotCount, so this value selects no slot.
    SaveGameManager::smuiCurrentSaveSlot = SaveGameData::kSlotCount;
    Msg(PCM::kMsgComplete, done.mhObject);
    EXPECT_TRUE(Entry(30).mbCompleted);
    EXPECT_FALSE(Entry(31).mbActive);
    FlushAll();
    EXPECT_TRUE(Rewards().empty());

    SaveGameManager::smuiCurrentSaveSlot = 0;
    // This word matches no challenge, yet with a slot the message still runs a pass, which
    // activates 31, and sends a reward of type 0.
    Msg(PCM::kMsgComplete, 0x7777);
    EXPECT_TRUE(Entry(31).mbActive);
    FlushAll();
    EXPECT_EQ(Rewards(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}}));
}

// A challenge object that goes unregisters: it leaves the active list (the
// last entry takes its place) and its record is reset.
TEST_F(PhotoChallengeManagerTest, DestroyedChallengeLeavesTheActiveList)
{
    Challenges({{2, 40, 50}, {2, 41, 50}, {2, 42, 50}});
    std::vector<PhotoChallengeData> objects;
    for (uint32_t id : {40u, 41u, 42u}) {
        objects.push_back(Object(id));
        // These values differ from the defaults so that the reset shows which fields it restores.
        objects.back().mbFlag9 = 1;
        objects.back().muiWord52 = 9;
        objects.back().mauiSpareWork[1] = 77;
        Send(mpManager, PCM::kMsgRegisterAndActivate, &objects.back());
    }
    Msg(PCM::kMsgUnregister, objects[0].mhObject);
    EXPECT_EQ(ActiveIds(), (std::vector<uint32_t>{42, 41}));
    // The table entry keeps its id, so Entry(40) still finds it; only the registered record inside
    // is reset.
    const PhotoChallengeData& reset = Entry(40).mData;
    EXPECT_EQ(reset.mhObject, kNoGameObjHandle);
    EXPECT_EQ(reset.muiId, 0u);
    EXPECT_EQ(reset.mbFlag9, 0);
    EXPECT_EQ(reset.muiWord52, PhotoChallengeData::kDefaultWord52);
    // The reset leaves the spare words as the object registered them.
    EXPECT_EQ(reset.mauiSpareWork[1], 77u);

    Msg(PCM::kMsgLowerFlag, objects[1].mhObject);
    EXPECT_EQ(Entry(41).mData.mbFlag9, 0);
    Msg(PCM::kMsgSeen, objects[1].mhObject);
    EXPECT_TRUE(Entry(41).mbSeen);
}

// More than 80 kept descriptions fill 80 records; a registration's counts
// past the capacities are held to them.
TEST_F(PhotoChallengeManagerTest, CountsBeyondCapacityAreClamped)
{
    std::vector<Desc> descs;
    // This makes 95 descriptions, of which the 14 with i divisible by 7 are of type 4 and dropped.
    // The 80th kept one is i = 93, id 193, and i = 94 is left over.
    for (uint32_t i = 0; i < PCM::kMaxChallenges + 15; ++i)
        descs.push_back({i % 7 == 0 ? 4u : 2u, 100 + i, 50});
    Challenges(descs);
    // 81 kept descriptions: the last one finds no record.
    EXPECT_EQ(Logic().GetChallengeCount(), PCM::kMaxChallenges);
    EXPECT_EQ(Logic().GetTable()[PCM::kMaxChallenges - 1].muiId, 193u);
    EXPECT_EQ(Logic().FindChallengeById(194), -1);
    // Id 107 comes from i = 7, a dropped type 4 description.
    EXPECT_EQ(Logic().FindChallengeById(107), -1);

    PhotoChallengeData data = Object(101);
    // Only the counts are held to their limits; the array contents set below must still arrive
    // unchanged.
    data.mRules.muiCount = 9;
    data.mRules.maData[1].mSubjects.muiCount = 7;
    data.mRules.maData[1].mSubjects.maData[2] = 0x5B;
    data.mRules.maData[4].muiRequired = 2;
    data.mFrameSubjects.muiCount = 200;
    Send(mpManager, PCM::kMsgRegister, &data);
    const PhotoChallengeData& copy = Entry(101).mData;
    EXPECT_EQ(copy.mRules.muiCount, PhotoChallengeData::kMaxRules);
    EXPECT_EQ(copy.mRules.maData[1].mSubjects.muiCount, PhotoChallengeRule::kMaxSubjects);
    EXPECT_EQ(copy.mRules.maData[1].mSubjects.maData[2], 0x5Bu);
    EXPECT_EQ(copy.mRules.maData[4].muiRequired, 2u);
    EXPECT_EQ(copy.mFrameSubjects.muiCount, PhotoChallengeData::kMaxFrameSubjects);
}

TEST_F(PhotoChallengeManagerTest, QueriesAnswerTheirEmptyValuesForUnknownChallenges)
{
    Challenges({{3, 50, 62}});
    PhotoChallengeData data = Object(50);
    Send(mpManager, PCM::kMsgRegister, &data);

    PCM::TypeQuery_MsgData type{data.mhObject, 0};
    Send(mpManager, PCM::kMsgGetType, &type);
    EXPECT_EQ(type.muiType, 3u);
    // The handle belongs to no challenge, so the answer must be the unknown type, not the 3 from
    // the query before.
    type = {0x4444, 0};
    Send(mpManager, PCM::kMsgGetType, &type);
    EXPECT_EQ(type.muiType, static_cast<uint32_t>(PCM::CHALLENGE_UNKNOWN));

    PCM::RecordQuery_MsgData record{data.mhObject, nullptr};
    Send(mpManager, PCM::kMsgGetRecord, &record);
    EXPECT_EQ(record.mpRecord, &Entry(50));
    record = {kNoGameObjHandle, nullptr};
    Send(mpManager, PCM::kMsgGetRecord, &record);
    EXPECT_EQ(record.mpRecord, nullptr);

    // The photo mode asks with the challenge id, the challenge objects with
    // their handle.
    for (uint32_t asked : {data.mhObject, 50u}) {
        PCM::TextQuery_MsgData text{asked, 6, 0};
        Send(mpManager, PCM::kMsgGetText, &text);
        EXPECT_EQ(text.mhText, TextOf(50));
    }
    PCM::TextQuery_MsgData text{0x4444, 6, 0};
    Send(mpManager, PCM::kMsgGetText, &text);
    EXPECT_EQ(text.mhText, 0xFFFFFFFFu);

    // The message data is the address of this pointer, and the manager writes the table's address
    // into it.
    const PhotoChallengeFull* table = nullptr;
    Send(mpManager, PCM::kMsgGetTable, &table);
    EXPECT_EQ(table, Logic().GetTable());
}

// The slot's flags come back at PostInit; the active list waits for the
// challenge objects.
TEST_F(PhotoChallengeManagerTest, SavedFlagsAreRestored)
{
    // The flags must be in the slot before Challenges() runs, because PostInit reads them.
    PhotoChallengeSaveData* saved = SaveDataManager::GetPhotoChallengeManagerSaveData();
    saved->mChallenges[0] = {61, Packed::kFlagActivated | Packed::kFlagMessageReceived};
    saved->mChallenges[1] = {62, Packed::kFlagCompleted};
    // No description has id 999, so this saved entry must be passed over without disturbing the
    // others.
    saved->mChallenges[2] = {999, Packed::kFlagCompleted};
    Challenges({{2, 60, 50}, {2, 61, 50}, {2, 62, 50}});
    EXPECT_FALSE(Entry(60).mbActive);
    EXPECT_TRUE(Entry(61).mbActive);
    EXPECT_TRUE(Entry(61).mbSeen);
    EXPECT_FALSE(Entry(61).mbCompleted);
    EXPECT_TRUE(Entry(62).mbCompleted);
    EXPECT_TRUE(ActiveIds().empty());

    // A completed challenge stays off the active list even when its object asks for activation; 61
    // gets in because it is not completed.
    PhotoChallengeData done = Object(62);
    Send(mpManager, PCM::kMsgRegisterAndActivate, &done);
    PhotoChallengeData seen = Object(61);
    Send(mpManager, PCM::kMsgRegisterAndActivate, &seen);
    EXPECT_EQ(ActiveIds(), std::vector<uint32_t>{61});
}

} // namespace

} // namespace PhotoChallengeManagerTest_cpp
