// The collectible: set up after its package, taken when the hero reaches its
// radius, recorded in the save slot, rewarded by type through the currency
// manager (a recorder here), and gone at load once recorded.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../Trigger/TriggerFixture.h"
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "Gamelogic/BaseGameplay/Objects/Collectible.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"

namespace CollectibleTest_cpp {

namespace {

using C = Collectible;

constexpr uint32_t kCurrencyName = 0xCC;
constexpr uint32_t kPickedUp = 0x21, kActive = 0x22, kInactive = 0x23;
constexpr float kRadius = 2.0f;
constexpr float kStep = 0.25f;
constexpr uint32_t kLevel = 4;

// Replaces three pieces of global state for each test: the collectible save table, the current
// level and the currency manager's handle. All three are put back in TearDown, so no test sees the
// pick-ups of another.
class CollectibleTest : public TriggerFixture {
protected:
    // Holds a copy of the message bytes, since the pointer given to the recorder is only good for
    // the duration of the call.
    struct Reward {
        uint32_t id;
        std::vector<uint8_t> payload;
    };

    void SetUp() override
    {
        TriggerFixture::SetUp();
        mSavedTable = Table();
        // Starting from an empty table makes entry 0 the first pick-up that the test itself
        // records.
        Table() = CollectibleSaveData();
        mSavedLevel = GameManager::smuiCurrentLevel;
        GameManager::smuiCurrentLevel = kLevel;
        mpCurrency = Recorder("currency", kCurrencyName);
        Logic(mpCurrency)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) {
            // The size has to be chosen by message, as the data arrives as an untyped pointer: 12
            // bytes are copied for a magazine, 8 for anything else.
            const size_t size = id == CurrencyManager::kMsgMagazine ? 12 : 8;
            const auto* bytes = static_cast<const uint8_t*>(data);
            mRewards.push_back({id, std::vector<uint8_t>(bytes, bytes + size)});
            return 1u;
        };
        mSavedCurrency = CurrencyManager::smhMyHandle;
        // Rewards are sent to whatever this static handle names, so pointing it at the recorder
        // diverts them into mRewards.
        CurrencyManager::smhMyHandle = mpCurrency->GetHandle();
        // Ten units away is well outside the pick-up radius of 2, so nothing is taken until a test
        // moves the hero.
        HeroAt(BXVector3(0.0f, 0.0f, 10.0f));
    }

    void TearDown() override
    {
        CurrencyManager::smhMyHandle = mSavedCurrency;
        GameManager::smuiCurrentLevel = mSavedLevel;
        Table() = mSavedTable;
        TriggerFixture::TearDown();
    }

    static CollectibleSaveData& Table() { return SaveGameManager::GetCurSlotData()->mCollectibleSaveData; }

    static void HeroAt(const BXVector3& position)
    {
        PlayerData::smHeroPos = BXMatrix4();
        // The translation sits in the fourth row of the matrix, with 1 in its last element.
        PlayerData::smHeroPos.m[3][0] = position.x;
        PlayerData::smHeroPos.m[3][1] = position.y;
        PlayerData::smHeroPos.m[3][2] = position.z;
        PlayerData::smHeroPos.m[3][3] = 1.0f;
    }

    // Built and set up, one frame run.
    GOGameObj* Make(uint32_t startActive, uint32_t type, uint32_t name = kTriggerName)
    {
        GOGameObj* collectible = Build(startActive, type, name);
        Steps(collectible, 1);
        return collectible;
    }

    // Creates the object without running a frame, so a test can look at it straight after
    // creation; Make adds the first frame. Each list fires its own action at the same target,
    // which lets Fired tell the lists apart and show their order.
    GOGameObj* Build(uint32_t startActive, uint32_t type, uint32_t name)
    {
        return MakeTrigger("Collectible",
                           TriggerArgs(44)
                               .U32(C::kStartActiveOffset, startActive)
                               .List(C::kPickedUpListOffset, {{kTarget, kPickedUp}})
                               .U32(C::kTypeOffset, type)
                               .List(C::kActiveListOffset, {{kTarget, kActive}})
                               .List(C::kInactiveListOffset, {{kTarget, kInactive}})
                               .F32(C::kPickupRadiusOffset, kRadius),
                           name);
    }

    // Messages posted earlier are delivered before each frame, and the flush after the loop
    // delivers what the last frame posted, so callers can check results at once.
    void Steps(GOGameObj* collectible, int count)
    {
        for (int i = 0; i < count; ++i) {
            Flush();
            Frame(collectible, kStep);
        }
        Flush();
    }

    CollectibleSaveData mSavedTable;
    uint32_t mSavedLevel = 0;
    GameObjHandle mSavedCurrency = kNoGameObjHandle;
    GOGameObj* mpCurrency = nullptr;
    std::vector<Reward> mRewards;
};

TEST_F(CollectibleTest, ReachedAtItsRadiusItIsTakenRecordedAndRewarded)
{
    GOGameObj* collectible = Make(1, C::TYPE_TECH_PIECE);
    // Fired returns the actions since its previous call and forgets them, so each check covers
    // just the steps before it.
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kActive});
    EXPECT_EQ(CurrentState(collectible), C::STATE_ACTIVE);
    EXPECT_NE(Groups(collectible) & (C::kGroupMaskBuilt | C::kGroupMaskInit), 0u);
    // With the hero still ten units away, further frames must not take it.
    Steps(collectible, 2);
    EXPECT_EQ(CurrentState(collectible), C::STATE_ACTIVE);

    // Exactly at the radius.
    HeroAt(BXVector3(0.0f, 0.0f, kRadius));
    Steps(collectible, 2);
    // Taken, then inactive at once.
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kPickedUp, kInactive}));
    EXPECT_EQ(CurrentState(collectible), C::STATE_INACTIVE);
    EXPECT_FALSE(IsOn(collectible));
    EXPECT_TRUE(SaveDataManager::WasCollectiblePickedUp(kTriggerName));
    EXPECT_EQ(Table().mEntries[0].muiLevel, kLevel);
    EXPECT_EQ(Table().mEntries[0].muiType, C::TYPE_TECH_PIECE);
    ASSERT_EQ(mRewards.size(), 1u);
    EXPECT_EQ(mRewards[0].id, CurrencyManager::kMsgTechPiece);
    uint32_t words[2];
    // The payload is a vector of bytes, so it is copied into words instead of being read through a
    // cast pointer. This message was stored with 8 bytes, exactly two words.
    std::memcpy(words, mRewards[0].payload.data(), sizeof(words));
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 0xFFFFFFFFu);
    // The hero is still within the radius here, so a second pick-up would show as another action
    // or reward.
    Steps(collectible, 2);
    EXPECT_TRUE(Fired().empty());
    EXPECT_EQ(mRewards.size(), 1u);
}

TEST_F(CollectibleTest, InactiveAtSetUpItWaitsForItsAction)
{
    // The hero stands on the spot from the start, so only the inactive state can keep the
    // collectible from being taken.
    HeroAt(BXVector3(0.0f, 0.0f, 0.0f));
    GOGameObj* collectible = Make(0, C::TYPE_TECH_PIECE);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kInactive});
    Steps(collectible, 2);
    EXPECT_FALSE(SaveDataManager::WasCollectiblePickedUp(kTriggerName));

    EXPECT_EQ(Act(collectible, C::kActionActivate), 1u);
    EXPECT_TRUE(IsOn(collectible));
    Steps(collectible, 2);
    // The hero is already in reach, so activation, pick-up and the return to inactive all follow
    // within two frames.
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kActive, kPickedUp, kInactive}));
    EXPECT_TRUE(SaveDataManager::WasCollectiblePickedUp(kTriggerName));
}

TEST_F(CollectibleTest, EachTypeHasItsReward)
{
    struct Case {
        // An id of 0 in the table means that no reward message is expected, as for type 2, which
        // matches none of the named types.
        uint32_t type;
        uint32_t id;
        uint8_t kind;
    };
    const Case cases[] = {{C::TYPE_MAGAZINE, CurrencyManager::kMsgMagazine, 0},
                          {C::TYPE_SPECIAL_MAGAZINE, CurrencyManager::kMsgMagazine, 2},
                          {C::TYPE_TECH_PIECE, CurrencyManager::kMsgTechPiece, 0},
                          {2, 0, 0}};
    HeroAt(BXVector3(0.0f, 0.0f, 0.0f));
    uint32_t name = kTriggerName;
    for (const Case& c : cases) {
        mRewards.clear();
        // Each case needs a fresh name, because a name already recorded as picked up would be
        // removed at load.
        GOGameObj* collectible = Make(1, c.type, ++name);
        Steps(collectible, 2);
        if (c.id == 0) {
            EXPECT_TRUE(mRewards.empty()) << c.type;
            continue;
        }
        ASSERT_EQ(mRewards.size(), 1u) << c.type;
        EXPECT_EQ(mRewards[0].id, c.id) << c.type;
        if (c.id == CurrencyManager::kMsgMagazine) {
            // Both magazine types use the same message; its first byte tells them apart, 0 for the
            // plain one and 2 for the special one.
            EXPECT_EQ(mRewards[0].payload[0], c.kind) << c.type;
        }
    }
}

TEST_F(CollectibleTest, OneAlreadyTakenIsGoneAtLoad)
{
    SaveDataManager::SetCollectiblePickedUp(kTriggerName, kLevel, C::TYPE_TECH_PIECE);
    GOGameObj* collectible = Build(1, C::TYPE_TECH_PIECE, kTriggerName);
    // Checked before any frame has run: the removal happens while the object is being set up.
    EXPECT_TRUE(Killed(collectible));
    Flush();
    // Not even the inactive list fires for an object removed this way.
    EXPECT_TRUE(Fired().empty());
}

// Once taken, a level respawn, an activation message or the activate action
// leaves it inactive: it is never taken, nor rewarded, a second time.
TEST_F(CollectibleTest, TakenItStaysGoneThroughRespawnAndActivation)
{
    const uint32_t wakes[] = {C::kMsgLevelRespawn, C::kMsgActivate, C::kActionActivate};
    for (uint32_t wake : wakes) {
        SCOPED_TRACE(Hex(wake));
        // Each pass builds the collectible under the same name, so the previous pass's record has
        // to be wiped or the new one would be killed at load.
        Table() = CollectibleSaveData();
        mRewards.clear();
        // Out of reach first, so that set-up and pick-up happen as two separate steps.
        HeroAt(BXVector3(0.0f, 0.0f, 10.0f));
        GOGameObj* collectible = Make(1, C::TYPE_MAGAZINE);
        HeroAt(BXVector3(0.0f, 0.0f, 0.0f));
        Steps(collectible, 2);
        ASSERT_EQ(mRewards.size(), 1u);
        // Discards the actions of set-up and pick-up, leaving the final check to see just what the
        // wake-up causes.
        Fired();
        if (wake == C::kActionActivate)
            Act(collectible, wake);
        else
            Send(collectible, wake, nullptr);
        // The hero is still on the spot, so a collectible that woke up would be taken again during
        // these frames.
        Steps(collectible, 3);
        EXPECT_EQ(CurrentState(collectible), C::STATE_INACTIVE);
        EXPECT_FALSE(IsOn(collectible));
        EXPECT_EQ(mRewards.size(), 1u);
        EXPECT_TRUE(Fired().empty());
    }
}

// Two pick-up messages queued before the first is handled reward once.
TEST_F(CollectibleTest, ASecondPickUpMessageIsStale)
{
    GOGameObj* collectible = Make(1, C::TYPE_TECH_PIECE);
    // The hero stays ten units away throughout, so the single reward can come only from these
    // messages and not from the radius test.
    Send(collectible, C::kMsgPickedUp, nullptr);
    Send(collectible, C::kMsgPickedUp, nullptr);
    Steps(collectible, 2);
    EXPECT_EQ(mRewards.size(), 1u);
}

} // namespace

} // namespace CollectibleTest_cpp
