/*
 * These tests run the suit manager frame by frame against fake resource and 3D object APIs. A swap
 * request makes the manager ask for a suit's data, wait until the fake reports it loaded, set the
 * hero's geometry, release the suit worn before and post a refresh to the hero. The fakes log
 * loads, unloads and geometry changes in the fixture, and the tests compare those logs with the
 * player data the manager writes. The API pointers and player data are global, so the fixture
 * installs them before a manager is built and puts them back afterwards.
 */
#include "Gamelogic/BaseVantor/Manager/SuitManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "../../Common/Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace SuitManagerTest_cpp {

namespace {

// A and B have both geometry and a table record.
constexpr uint32_t kSuitA = 0xA0A0A0A0;
constexpr uint32_t kSuitB = 0xB0B0B0B0;
// Has geometry but no table record, so it can be worn while its value must come from the fallback.
constexpr uint32_t kSuitC = 0xC0C0C0C0;
// Has no geometry either, so looking it up yields no resource.
constexpr uint32_t kUnknownSuit = 0x12345678;
constexpr uint32_t kValueDefault = 7;
constexpr uint32_t kValueA = 11;
constexpr uint32_t kValueB = 22;
// Frames a suit's discardable data takes to load.
constexpr int kLoadFrames = 2;

// Suits are geometry resources whose handle is their name hash; their data
// loads kLoadFrames queries after it is asked for. The suit table is a
// parameter block holding an array of {header, value, hash} records.
class SuitManagerTest : public UtilityObjFixture {
protected:
    // The API entries are lambdas without captures, so they reach the running test through this
    // pointer. It is null outside SetUp and TearDown.
    static SuitManagerTest*& Current()
    {
        static SuitManagerTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        mSuits = {SuitManager::kDefaultSuit, kSuitA, kSuitB, kSuitC};
        // The default suit's record comes first because the lookup falls back to the first record.
        // C is left out on purpose.
        WriteTable({{kValueDefault, SuitManager::kDefaultSuit}, {kValueA, kSuitA}, {kValueB, kSuitB}});
        InstallResource();
        Install3dObj();
        mHero = Built("hero");
        PlayerData::smPlayerInfo.mhHero = mHero->GetHandle();
        PlayerData::smPlayerInfo.muiSuitHash = kSuitA;
        // Starts at 0, a value no record holds, so a later 11 can only have been written by the
        // manager.
        PlayerData::smPlayerInfo.muiSuitValue = 0;
        // Cleared so that the first manager built in a test finds the entry free.
        Managers::smManagers[Managers::MANAGER_SUIT] = kNoGameObjHandle;
    }

    void TearDown() override
    {
        // The saved families belong to the base fixture's engine: they go back
        // before it tears down, so nothing is left pointing into its freed memory.
        gpAPIResource = mpPreviousResource;
        gpAPI3dObj = mpPrevious3dObj;
        UtilityObjFixture::TearDown();
        PlayerData::smPlayerInfo.mhHero = kNoGameObjHandle;
        PlayerData::smPlayerInfo.muiSuitHash = SuitManager::kNoSuitHash;
        PlayerData::smPlayerInfo.muiSuitValue = 0;
        Managers::smManagers[Managers::MANAGER_SUIT] = kNoGameObjHandle;
        Current() = nullptr;
    }

    // The table's records: {value, suit hash}; an empty list writes an
    // empty array.
    void WriteTable(const std::vector<std::pair<uint32_t, uint32_t>>& records)
    {
        // Five 32-bit words: three of header, then the value and the suit hash.
        constexpr uint32_t kRecordSize = 20;
        // The leading 16 bytes are the block's three header words and the array word, so three
        // records give 16 + 3 * 20 = 76 bytes.
        const uint32_t size = 16 + kRecordSize * static_cast<uint32_t>(records.size());
        std::vector<uint32_t> words = {size, 0x5017, 1};
        const uint16_t array[2] = {4, static_cast<uint16_t>(records.size())};
        uint32_t arrayWord;
        // Packs the two 16-bit halves into one word in memory order; the record count is the
        // second half.
        std::memcpy(&arrayWord, array, sizeof(arrayWord));
        words.push_back(arrayWord);
        for (const auto& [value, hash] : records)
            words.insert(words.end(), {kRecordSize, 0x5018, 1, value, hash});
        // Stored as bytes in the fixture, because the block handed out later points into this
        // buffer.
        mTable.assign(reinterpret_cast<const uint8_t*>(words.data()),
                      reinterpret_cast<const uint8_t*>(words.data() + words.size()));
        // An empty list still counts as a table that exists. A test that wants no table clears
        // this flag itself.
        mbHasTable = true;
    }

    void InstallResource()
    {
        // The whole table is reset and filled first, and then the entries these tests rely on are
        // set.
        mResource = {};
        mResource.FillNotInit();
        // A found resource's handle is its own hash, which lets the tests compare handles with
        // suit constants directly. The suit table is found only while mbHasTable is set.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            SuitManagerTest* test = Current();
            if (type == CM_RESOURCE_PARAM_BLOCK)
                return crc == SuitManager::kSuitTableName && test->mbHasTable ? crc : kNoResourceHandle;
            if (type != CM_RESOURCE_GEOMETRY)
                return kNoResourceHandle;
            for (uint32_t suit : test->mSuits)
                if (suit == crc)
                    return crc;
            return kNoResourceHandle;
        };
        mResource.GetParamBlock = [](ResourceHandle, uint32_t index) -> GLParamBlock* {
            SuitManagerTest* test = Current();
            if (index != 0)
                return nullptr;
            // The block is pointed at the table on every request, so a table rewritten in the
            // middle of a test is picked up even if the buffer has moved.
            test->mBlock.SetParamBlock(reinterpret_cast<const BaseArgs*>(test->mTable.data()));
            return &test->mBlock;
        };
        // Logs the request and starts the countdown. Asking again for the same suit starts it
        // over.
        mResource.LoadDiscardableData = [](ResourceHandle suit) {
            Current()->mLoads.push_back(suit);
            Current()->mFramesToLoad[suit] = kLoadFrames;
        };
        mResource.IsDiscardableDataLoaded = [](ResourceHandle suit) {
            int& frames = Current()->mFramesToLoad[suit];
            // Each query counts as progress. With 2 frames to load, the first query leaves 1 and
            // answers no, and the second leaves 0 and answers yes.
            return --frames <= 0;
        };
        // An entry appears only with the first unload, so an empty map means nothing was released,
        // and comparing whole maps also catches extra releases.
        mResource.UnloadDiscardableData = [](ResourceHandle suit) { ++Current()->mUnloads[suit]; };
        mResource.GetResourceCRC = [](ResourceHandle suit) -> uint32_t { return suit; };
        // Saved before the pointer is replaced, for TearDown to restore.
        mpPreviousResource = gpAPIResource;
        gpAPIResource = &mResource;
    }

    void Install3dObj()
    {
        m3dObj = {};
        m3dObj.FillNotInit();
        // Records the object along with the suit, so that Worn can check who was dressed.
        m3dObj.SetGeometry = [](GameObjHandle object, GetObjParams*, ResourceHandle suit) {
            Current()->mGeometries.push_back({object, suit});
        };
        mpPrevious3dObj = gpAPI3dObj;
        gpAPI3dObj = &m3dObj;
    }

    // Every call builds another manager, which the tests of the registry entry make use of.
    GOGameObj* Manager()
    {
        GOGameObj* manager = Game("SuitManager");
        return manager;
    }

    static SuitManager* Logic(GOGameObj* manager) { return As<SuitManager>(manager); }

    // Loading is counted in queries and not in seconds, so the number of frames matters here and
    // their length does not.
    static void Frames(GOGameObj* manager, int count)
    {
        for (int i = 0; i < count; ++i)
            Frame(manager, 1.0f / 30.0f);
    }

    // Frames until no swap is under way.
    static void Settle(GOGameObj* manager) { Frames(manager, kLoadFrames + 2); }

    static uint32_t SwapDone(GOGameObj* manager)
    {
        // Prefilled with a value that is neither 0 nor 1, so a message nobody answers fails either
        // expectation.
        uint8_t done = 0xEE;
        Send(manager, SuitManager::kMsgIsSwapDone, &done);
        return done;
    }

    static void Swap(GOGameObj* manager, uint32_t hash) { Send(manager, SuitManager::kMsgSwapSuit, &hash); }

    static void Act(GOGameObj* manager, uint32_t action, uint32_t word)
    {
        // A 16-byte action record with one field. It lives on the stack, which is enough because
        // the action is handled before this returns.
        const uint32_t record[4] = {16, action, 1, word};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(record);
        Logic(manager)->HandleAction(&context);
    }

    // Counts only refreshes addressed to the hero. The count runs over the whole test, so it
    // includes the one from the first dressing.
    size_t Refreshes() const
    {
        size_t count = 0;
        for (GLPostedMessage* message : Posted())
            count += message->muiId == SuitManager::kMsgHeroRefresh && message->mhTarget == mHero->GetHandle();
        return count;
    }

    // The suits in the order they were put on, so the last one is what the hero wears. Each use
    // also checks that no other object was dressed.
    std::vector<ResourceHandle> Worn() const
    {
        std::vector<ResourceHandle> worn;
        for (const auto& [object, suit] : mGeometries) {
            EXPECT_EQ(object, mHero->GetHandle());
            worn.push_back(suit);
        }
        return worn;
    }

    std::vector<uint32_t> mSuits;
    std::vector<uint8_t> mTable;
    bool mbHasTable = false;
    GLParamBlock mBlock;
    std::vector<ResourceHandle> mLoads;
    std::map<ResourceHandle, int> mFramesToLoad;
    std::map<ResourceHandle, int> mUnloads;
    std::vector<std::pair<GameObjHandle, ResourceHandle>> mGeometries;
    GOGameObj* mHero = nullptr;
    APIResource mResource;
    APIResource* mpPreviousResource = nullptr;
    API3dObj m3dObj;
    API3dObj* mpPrevious3dObj = nullptr;
};

TEST_F(SuitManagerTest, PlacedManagerDressesTheStoredSuitOnceItsDataIsLoaded)
{
    GOGameObj* manager = Manager();
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_SUIT], manager->GetHandle());
    EXPECT_EQ(SwapDone(manager), 0u);

    // One frame short of the load time: the data has been asked for, but the geometry must not
    // change yet.
    Frames(manager, kLoadFrames - 1);
    EXPECT_TRUE(Worn().empty());
    EXPECT_EQ(mLoads, std::vector<ResourceHandle>{kSuitA});
    Frames(manager, 1);
    EXPECT_EQ(Worn(), std::vector<ResourceHandle>{kSuitA});
    EXPECT_EQ(Refreshes(), 1u);
    EXPECT_EQ(PlayerData::smPlayerInfo.muiSuitHash, kSuitA);
    EXPECT_EQ(PlayerData::smPlayerInfo.muiSuitValue, kValueA);
    // Nothing was worn before this suit, so there is nothing to release.
    EXPECT_TRUE(mUnloads.empty());
    Settle(manager);
    EXPECT_EQ(SwapDone(manager), 1u);
    EXPECT_EQ(Logic(manager)->GetCurrentSuit(), kSuitA);
    EXPECT_EQ(Logic(manager)->GetPendingSuit(), kNoResourceHandle);
}

TEST_F(SuitManagerTest, SwapToTheSuitAlreadyWornDoesNothing)
{
    GOGameObj* manager = Manager();
    Settle(manager);
    Swap(manager, kSuitA);
    EXPECT_EQ(SwapDone(manager), 1u);
    Settle(manager);
    // The single entry in each count comes from the first dressing; the request adds none.
    EXPECT_EQ(Worn().size(), 1u);
    EXPECT_EQ(Refreshes(), 1u);
    EXPECT_EQ(mLoads.size(), 1u);
}

TEST_F(SuitManagerTest, SwapReleasesThePreviousSuitAndStoresTheNewOne)
{
    GOGameObj* manager = Manager();
    Settle(manager);
    Swap(manager, kSuitB);
    Settle(manager);
    EXPECT_EQ(Worn(), (std::vector<ResourceHandle>{kSuitA, kSuitB}));
    // Only the old suit is released, and only once. B stays loaded while it is worn.
    EXPECT_EQ(mUnloads, (std::map<ResourceHandle, int>{{kSuitA, 1}}));
    EXPECT_EQ(PlayerData::smPlayerInfo.muiSuitHash, kSuitB);
    EXPECT_EQ(PlayerData::smPlayerInfo.muiSuitValue, kValueB);
    EXPECT_EQ(Refreshes(), 2u);
}

TEST_F(SuitManagerTest, UnknownOrNoSuitDressesAndStoresTheDefault)
{
    for (uint32_t hash : {kUnknownSuit, SuitManager::kNoSuitHash}) {
        SCOPED_TRACE(hash);
        // Each pass builds its own manager, which dresses A first. Clearing the log makes the
        // expected two entries A and then the default.
        mGeometries.clear();
        GOGameObj* manager = Manager();
        Settle(manager);
        Swap(manager, hash);
        Settle(manager);
        ASSERT_EQ(Worn().size(), 2u);
        EXPECT_EQ(Worn().back(), SuitManager::kDefaultSuit);
        EXPECT_EQ(PlayerData::smPlayerInfo.muiSuitHash, SuitManager::kDefaultSuit);
        EXPECT_EQ(PlayerData::smPlayerInfo.muiSuitValue, kValueDefault);
        // The pass has stored the default suit, so A is put back for the next manager to start
        // from.
        PlayerData::smPlayerInfo.muiSuitHash = kSuitA;
    }
}

TEST_F(SuitManagerTest, CostumeLeavesTheStoredSuitAndTheStoredSuitActionRestoresIt)
{
    GOGameObj* manager = Manager();
    Settle(manager);
    Act(manager, SuitManager::kActionCostume, kSuitC);
    EXPECT_FALSE(Logic(manager)->GetStoreChoice());
    Settle(manager);
    EXPECT_EQ(Worn().back(), kSuitC);
    // The costume changes the geometry only; hash and value still describe A.
    EXPECT_EQ(PlayerData::smPlayerInfo.muiSuitHash, kSuitA);
    EXPECT_EQ(PlayerData::smPlayerInfo.muiSuitValue, kValueA);

    // Carries no suit of its own: the manager goes back to the hash kept in the player data.
    Act(manager, SuitManager::kActionStoredSuit, 0);
    EXPECT_TRUE(Logic(manager)->GetStoreChoice());
    Settle(manager);
    EXPECT_EQ(Worn(), (std::vector<ResourceHandle>{kSuitA, kSuitC, kSuitA}));
    EXPECT_EQ(PlayerData::smPlayerInfo.muiSuitHash, kSuitA);
}

TEST_F(SuitManagerTest, SwapInterruptedByAnotherReleasesTheFirstPendingSuitOnce)
{
    GOGameObj* manager = Manager();
    Settle(manager);
    Swap(manager, kSuitB);
    // One frame is enough to start loading B but not to finish it, so the next swap arrives while
    // B is pending.
    Frames(manager, 1);
    EXPECT_EQ(mLoads.back(), kSuitB);
    Swap(manager, kSuitC);
    Settle(manager);

    EXPECT_EQ(Worn(), (std::vector<ResourceHandle>{kSuitA, kSuitC}));
    // A is released because C replaced it, and B because it was dropped before it was ever worn.
    EXPECT_EQ(mUnloads, (std::map<ResourceHandle, int>{{kSuitA, 1}, {kSuitB, 1}}));
    EXPECT_EQ(Logic(manager)->GetCurrentSuit(), kSuitC);
    EXPECT_EQ(PlayerData::smPlayerInfo.muiSuitHash, kSuitC);
}

TEST_F(SuitManagerTest, SwapBackToTheWornSuitWhileLoadingCallsTheSwapOff)
{
    GOGameObj* manager = Manager();
    Settle(manager);
    Swap(manager, kSuitB);
    Frames(manager, 1);
    Swap(manager, kSuitA);
    Settle(manager);

    EXPECT_EQ(Worn(), std::vector<ResourceHandle>{kSuitA});
    // B's load had begun, so its data has to be released, while A stays on and is kept.
    EXPECT_EQ(mUnloads, (std::map<ResourceHandle, int>{{kSuitB, 1}}));
    EXPECT_EQ(Logic(manager)->GetCurrentSuit(), kSuitA);
    EXPECT_EQ(SwapDone(manager), 1u);
    // A was never taken off, so the hero gets no second refresh.
    EXPECT_EQ(Refreshes(), 1u);
}

TEST_F(SuitManagerTest, SuitValueComesFromTheMatchingRecordElseTheFirstElseZero)
{
    EXPECT_EQ(SuitManager::FindSuitValue(kSuitB), kValueB);
    // C has no record, so the value is that of the first record, the default's 7.
    EXPECT_EQ(SuitManager::FindSuitValue(kSuitC), kValueDefault);
    // A table with no records, as opposed to no table at all, which is the case after it.
    WriteTable({});
    EXPECT_EQ(SuitManager::FindSuitValue(kSuitA), 0u);
    mbHasTable = false;
    EXPECT_EQ(SuitManager::FindSuitValue(kSuitA), 0u);
}

TEST_F(SuitManagerTest, SecondManagerLeavesTheRegistryToTheFirst)
{
    GOGameObj* first = Manager();
    GOGameObj* second = Manager();
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_SUIT], first->GetHandle());
    // The second manager never held the entry, so its end must not clear it.
    Instance(second)->Terminate();
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_SUIT], first->GetHandle());
}

TEST_F(SuitManagerTest, DestroyingTheManagerClearsItsEntryAndReleasesTheWornSuit)
{
    GOGameObj* manager = Manager();
    Settle(manager);
    Instance(manager)->Terminate();
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_SUIT], kNoGameObjHandle);
    // The worn suit's data belongs to the manager, which gives it up on its way out.
    EXPECT_EQ(mUnloads, (std::map<ResourceHandle, int>{{kSuitA, 1}}));
}

} // namespace

// Asked back to the worn suit before the swap it was asked for has started:
// the swap is called off before it asks for any data.
TEST_F(SuitManagerTest, SwapBackToTheWornSuitBeforeTheSwapStartsCallsItOff)
{
    GOGameObj* manager = Manager();
    Settle(manager);
    Swap(manager, kSuitB);
    // No frame has run yet: the request alone marks a swap as under way.
    EXPECT_EQ(SwapDone(manager), 0u);
    Swap(manager, kSuitA);
    EXPECT_EQ(SwapDone(manager), 1u);
    Settle(manager);

    EXPECT_EQ(Worn(), std::vector<ResourceHandle>{kSuitA});
    // B is missing from the loads, so there is nothing to release either. Once a frame has run,
    // calling the swap off does cost an unload.
    EXPECT_EQ(mLoads, std::vector<ResourceHandle>{kSuitA});
    EXPECT_TRUE(mUnloads.empty());
    EXPECT_EQ(Logic(manager)->GetCurrentSuit(), kSuitA);
    EXPECT_EQ(Logic(manager)->GetPendingSuit(), kNoResourceHandle);
    EXPECT_EQ(Refreshes(), 1u);
}

} // namespace SuitManagerTest_cpp
