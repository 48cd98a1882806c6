/*
 * Tests the PhotoManager's list of picture and level pairs: adding, deleting, saving and loading.
 * Each test creates the manager with Photos() and then talks to it by messages; Entries() reads
 * the list back through the same kind of query. Slot data has to be set up before Photos(), since
 * PostInit loads it.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Gamelogic/BaseGameplay/Manager/PhotoManager.h"
#include "RewardManagersFixture.h"

namespace PhotoManagerTest_cpp {

namespace {

using PM = PhotoManager;
using Photo = PM::PhotoInfo;
using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

class PhotoManagerTest : public RewardManagersFixture {
protected:
    GOGameObj* Photos(bool postInit = true)
    {
        mpManager = Manager("PhotoManager", {}, postInit);
        return mpManager;
    }

    void Add(uint32_t picture, uint32_t level)
    {
        Photo photo{picture, level};
        Send(mpManager, PM::kMsgAddPhoto, &photo);
    }

    void Delete(uint32_t picture, uint32_t level)
    {
        Photo photo{picture, level};
        Send(mpManager, PM::kMsgDeletePhoto, &photo);
    }

    // The entries as the gallery reads them.
    Pairs Entries() const
    {
        // The reply points at the entries, so they are copied out here and later changes cannot
        // alter a result already taken.
        PM::PhotoList_MsgData list{nullptr, 0};
        Send(mpManager, PM::kMsgGetPhotos, &list);
        Pairs pairs;
        for (uint32_t i = 0; i < list.muiCount; ++i)
            pairs.push_back({list.mpEntries[i].muiPicture, list.mpEntries[i].muiLevel});
        return pairs;
    }

    GOGameObj* mpManager = nullptr;
};

TEST_F(PhotoManagerTest, RegistersWithTheSaveDataManagerWhileItLives)
{
    Photos();
    EXPECT_EQ(SaveDataManager::smhPhotoManager, mpManager->GetHandle());
    Instance(mpManager)->Terminate();
    EXPECT_EQ(SaveDataManager::smhPhotoManager, kNoGameObjHandle);
}

TEST_F(PhotoManagerTest, AddReplacesBySameNumberAndDeleteNeedsBothValues)
{
    Photos();
    Add(12, 3);
    // The second picture 12 overwrites the first in its place, so {12, 5} stays at the front.
    Add(12, 5);
    Add(14, 3);
    Add(15, 3);
    EXPECT_EQ(Entries(), (Pairs{{12, 5}, {14, 3}, {15, 3}}));
    // Picture 12 now has level 5, so level 3 matches nothing.
    Delete(12, 3);
    EXPECT_EQ(Entries().size(), 3u);
    Delete(12, 5);
    EXPECT_EQ(Entries(), (Pairs{{14, 3}, {15, 3}}));
    Send(mpManager, PM::kMsgGetPhotos, nullptr);
}

TEST_F(PhotoManagerTest, ThirtyEntriesRefuseAnyChange)
{
    Photos();
    for (uint32_t i = 0; i < PM::kMaxPhotos; ++i)
        Add(100 + i, 2);
    // Neither a new picture nor a new level for picture 100 gets in, though a shorter list would
    // accept both.
    Add(500, 2);
    Add(100, 9);
    const Pairs entries = Entries();
    ASSERT_EQ(entries.size(), PM::kMaxPhotos);
    EXPECT_EQ(entries.front(), std::make_pair(100u, 2u));
    EXPECT_EQ(entries.back(), std::make_pair(129u, 2u));
}

// Saving writes the used entries and the count; loading adds the saved
// entries as new pictures would be added.
TEST_F(PhotoManagerTest, SaveAndLoadRoundTrip)
{
    Photos();
    Add(3, 10);
    Add(4, 11);
    PhotoManagerSaveData saved;
    // An entry beyond the two used ones; it must keep its 99, which shows that saving leaves
    // unused entries alone.
    saved.mPhotos[5] = {99, 99};
    SaveDataManager::CommitPersitentData();
    Send(mpManager, PM::kMsgGetDataToSave, &saved);
    EXPECT_EQ(saved.muiCount, 2);
    EXPECT_EQ(saved.mPhotos[1].muiPicture, 4u);
    EXPECT_EQ(saved.mPhotos[5].muiPicture, 99u);
    EXPECT_EQ(SaveDataManager::GetPhotoManagerSaveData()->muiCount, 2);

    // Picture 3 appears twice in the loaded data. The later entry replaces the earlier, so three
    // saved entries still give two.
    saved.mPhotos[2] = {3, 12};
    saved.muiCount = 3;
    Send(mpManager, PM::kMsgSetLoadedData, &saved);
    EXPECT_EQ(Entries(), (Pairs{{3, 12}, {4, 11}}));
    Send(mpManager, PM::kMsgSetLoadedData, nullptr);
    Send(mpManager, PM::kMsgGetDataToSave, nullptr);
    EXPECT_EQ(Entries().size(), 2u);
}

// A slot record whose count runs past its 30 entries gives 30 at most, from
// PostInit and from a load alike.
TEST_F(PhotoManagerTest, CraftedCountLoadsAtMostThirty)
{
    PhotoManagerSaveData& slot = *SaveDataManager::GetPhotoManagerSaveData();
    for (uint32_t i = 0; i < PM::kMaxPhotos; ++i)
        slot.mPhotos[i] = {i, 7};
    slot.muiCount = 255;
    Photos();
    EXPECT_EQ(Entries().size(), PM::kMaxPhotos);
    EXPECT_EQ(Entries().back(), std::make_pair(PM::kMaxPhotos - 1, 7u));

    // A full list refuses changes, so one entry is removed first; the load then has room to put
    // picture 0 back.
    Delete(0, 7);
    Send(mpManager, PM::kMsgSetLoadedData, &slot);
    EXPECT_EQ(Entries().size(), PM::kMaxPhotos);
}

TEST_F(PhotoManagerTest, NoSlotLeavesTheListEmpty)
{
    SaveGameManager::smuiCurrentSaveSlot = SaveGameData::kSlotCount;
    Photos();
    EXPECT_TRUE(Entries().empty());
}

} // namespace

} // namespace PhotoManagerTest_cpp
