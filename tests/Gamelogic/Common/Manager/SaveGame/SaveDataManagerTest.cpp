/*
 * Drives SaveDataManager against the shared SaveGameManager image and checks both directions: live
 * statics and owner objects into the current slot, and the slot back into them. The fixture
 * replaces gpAPIResource with a table that serves parameter blocks from memory, so the suit lookup
 * runs on data built per test. Owner objects answer the save messages through lambdas that write
 * one field and note what they are handed back. A test sets live or slot state, runs a commit,
 * clear or load, then compares. That state is static, so what is set or scrambled before a call
 * decides what the call can prove.
 */
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "../../Checkpoint/CheckpointFixture.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/Common/Checkpoint/CheckpointUtil.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GlobalLevelController.h"
#include "Gamelogic/Common/Manager/LevelStreamingManager.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/SuitTable.h"

namespace SaveDataManagerTest_cpp {

namespace {

using SDM = SaveDataManager;
using SGM = SaveGameManager;
using CU = CheckpointUtil;

// The section number differs from the 61 and 62 used for the streaming and level controller
// values, so a mix-up between the three shows in the round trip.
constexpr uint32_t kSection = 60;
constexpr uint32_t kNameA = 0xA0A0;
constexpr uint32_t kNameB = 0xB0B0;
constexpr uint32_t kRecordKey = 0x77;
constexpr uint32_t kRecordValue = 0x1234;

// Adds in-memory parameter blocks, record owners and persistent records to the checkpoint fixture.
// The test supplies the blocks; a lookup finds only the names present in mBlocks.
class SaveDataManagerTest : public CheckpointFixture {
protected:
    // The resource callbacks capture nothing, so they reach the running fixture through this
    // static. It is valid only between SetUp and TearDown.
    static SaveDataManagerTest*& Self()
    {
        static SaveDataManagerTest* self = nullptr;
        return self;
    }

    void SetUp() override
    {
        // The base runs first, so the pointer saved below is whatever it left in gpAPIResource,
        // and that same value is back in place before the base tears down.
        CheckpointFixture::SetUp();
        Self() = this;
        mpPreviousResource = gpAPIResource;
        // The two entries the tests need are assigned after this fill, so they are what stays in
        // the table.
        mResource.FillNotInit();
        // The name doubles as the handle, which lets GetParamBlock use the handle as its key into
        // mBlocks. A wrong type or an unknown name gives kNoResourceHandle.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t name) -> ResourceHandle {
            return type == CM_RESOURCE_PARAM_BLOCK && Self()->mBlocks.count(name) != 0 ? name : kNoResourceHandle;
        };
        // The entry is created on the first request, and std::map keeps its address, so a returned
        // pointer survives later insertions. The data pointer is set again on each call because a
        // test may have replaced the words in mBlocks. An unknown handle makes at() throw.
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t) -> GLParamBlock* {
            GLParamBlock& block = Self()->mParamBlocks[resource];
            block.SetParamBlock(reinterpret_cast<const BaseArgs*>(Self()->mBlocks.at(resource).data()));
            return &block;
        };
        gpAPIResource = &mResource;
    }

    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the engine pointer goes back before the base tears
        // down, since mResource dies with this fixture.
        gpAPIResource = mpPreviousResource;
        CheckpointFixture::TearDown();
        Self() = nullptr;
    }

    // The suit table: {id, resource} entries.
    void SetSuitTable(const std::vector<std::pair<uint32_t, uint32_t>>& entries)
    {
        // The first halfword is written as 0 because its value, the distance from the end of the
        // header to the first entry, is known only once the count is written. It is patched to 4
        // when the two halfwords directly follow the header.
        romwriter::ArgsRecordWriter writer(0x5017);
        writer.U16(0).U16(static_cast<uint16_t>(entries.size()));
        writer.PatchU16(BaseArgs::kHeaderSize, static_cast<uint16_t>(writer.Pos() - BaseArgs::kHeaderSize));
        // An entry is five 32-bit words, and its leading 20 equals their length in bytes. Entries
        // keep the given order, which matters because an unknown suit id falls back to the first
        // one.
        for (const auto& [id, resource] : entries)
            writer.U32(20).U32(0x5E17).U32(1).U32(id).U32(resource);
        const romwriter::Bytes bytes = writer.Build();
        // Held as words so that the later cast to BaseArgs sees 4-byte aligned data. The size
        // rounds up: 21 bytes would take 6 words, with the spare bytes zero.
        std::vector<uint32_t> words((bytes.size() + 3) / 4);
        std::memcpy(words.data(), bytes.data(), bytes.size());
        mBlocks[SuitTable::kBlockName] = words;
    }

    // A logic object owning a record: writes its value on GetDataToSave and
    // records what it reads on SetLoadedData.
    template <class Record, class Field>
    GOGameObj* Owner(const char* name, Field Record::*field, Field value, std::vector<uint32_t>& loaded)
    {
        // Record must be the type the manager sends to the role the object is registered for,
        // because the handler casts the message data to it unchecked.
        GOGameObj* object = Built(name);
        // The field and value are copied into the handler but the vector is held by reference, so
        // it must outlive the last message to the object. The tests declare it as a local before
        // the object.
        Logic(object)->mOnMessage = [field, value, &loaded](TestLogic&, uint32_t id, void* data) -> uint32_t {
            auto* record = static_cast<Record*>(data);
            if (id == SDM::kMsgGetDataToSave)
                record->*field = value;
            // Appending instead of overwriting lets a test see how often the record was delivered
            // as well as what it held.
            if (id == SDM::kMsgSetLoadedData)
                loaded.push_back(record->*field);
            return 1;
        };
        return object;
    }

    void* PersistentRecord(uint32_t key, uint32_t size)
    {
        // The answer comes back inside the request: the handler fills mpData, which is why it is
        // read only after Send has returned.
        PersistanceManager::GetMemory_MsgData request{key, size, nullptr};
        Send(mpPersistance, PersistanceManager::kMsgGetMemory, &request);
        return request.mpData;
    }

    APIResource mResource{};
    APIResource* mpPreviousResource = nullptr;
    // Keyed by resource name. The content is kept as words for the alignment that the cast in
    // GetParamBlock needs.
    std::map<uint32_t, std::vector<uint32_t>> mBlocks;
    std::map<ResourceHandle, GLParamBlock> mParamBlocks;
};

// Full round trip: set live state, reach a checkpoint, write the image to bytes, read it into a
// fresh image, scramble the live state, then restore and compare.
TEST_F(SaveDataManagerTest, CommitThroughTheFileAndRestoreBringsEveryOwnerBack)
{
    std::vector<uint32_t> heroLoaded, fileLoaded, photoLoaded, vigilanteLoaded;
    GOGameObj* hero = Owner("Hero", &VantorPhotoSaveData::muiPhotoCount, uint32_t{21}, heroLoaded);
    // The hero has no Register call here. It is found through the handle in the player data, so
    // this assignment is what makes it an owner.
    PlayerData::smPlayerInfo.mhHero = hero->GetHandle();
    SDM::RegisterVigilanteControl(
        Owner("Vigilante", &VigilanteSaveData::muiActionPoints, uint16_t{4321}, vigilanteLoaded)->GetHandle());
    SDM::RegisterFileManager(Owner("Files", &FileManagerSaveData::muiCount, uint8_t{2}, fileLoaded)->GetHandle());
    // An owner that left is not asked.
    std::vector<uint32_t> goneLoaded;
    // Registers and withdraws one owner before the real one takes the same role. Its value 9
    // differs from the later 3, so a commit that still asked it would show up.
    SDM::RegisterPhotoManager(Owner("Gone", &PhotoManagerSaveData::muiCount, uint8_t{9}, goneLoaded)->GetHandle());
    SDM::UnregisterPhotoManager();
    EXPECT_EQ(SDM::smhPhotoManager, kNoGameObjHandle);
    SDM::RegisterPhotoManager(Owner("Photos", &PhotoManagerSaveData::muiCount, uint8_t{3}, photoLoaded)->GetHandle());

    // Live state of every static owner.
    GameManager::smbGyroEnabled = false;
    GameManager::smbMapRotating = false;
    GameManager::smRescueChoice = 2;
    GameManager::smkFlowType = 3;
    GameManager::smTaskComplete = 0x9;
    GameManager::smuiGameplayDifficulty = 2;
    // Bit 4 of the combat set is what IsUnlocked(1, 4) reads after the restore.
    UpgradeManager::smuiCombatUpgradesUnlocked = 1u << 4;
    UpgradeManager::smuiWebTechUpgradesBlocked = 0x3;
    UnlockablesManager::mUnlockedItems[0].SetBit(12);
    PlayerDataInfo& player = PlayerData::smPlayerInfo;
    player.muiTechPoints = 100;
    player.muiExperiencePoints = 2000;
    player.muiExperienceLevel = 3;
    player.muiSuitValue = 2;
    player.muiPowerState = 2;
    // The record is written straight into the memory the persistence manager hands out, so the
    // commit has to pick it up from there.
    std::memcpy(PersistentRecord(kRecordKey, 4), &kRecordValue, sizeof(kRecordValue));
    LevelStreamingManager::smuiSavedSectionIndex = 61;
    GlobalLevelController::smuiLastSectionReady = 62;
    // Two checkpoints are registered but only number 8 is reached, so the restore must bring back
    // different flags for the two instead of one value for both.
    MakeCheckpoint(7, kSection, kNameA, 5);
    GOGameObj* reached = MakeCheckpoint(8, kSection, kNameB, 6);
    const BUVector3 position(1.0f, 2.0f, 3.0f);
    // The position must be set before the checkpoint is reached, because the commit takes the
    // respawn transform at that moment. The y value 2.0 is the one checked at the end.
    GLAPIGameObj::SetPos(reached->GetHandle(), nullptr, nullptr, nullptr, &position);
    // Reaching the checkpoint is what triggers the commit; the test makes no commit call of its
    // own. Live state set after this line would not be in the slot.
    ReachAction(reached);

    const AllGameSaveData& committed = *SGM::GetCurSlotData();
    EXPECT_EQ(committed.muiGuard, AllGameSaveData::kGuardWord);
    EXPECT_TRUE(SGM::smSaveGameData.mSlots[0].HoldsGame());
    EXPECT_EQ(committed.mVantorPhotoSaveData.muiPhotoCount, 21u);
    EXPECT_EQ(committed.mVigilanteSaveData.muiActionPoints, 4321u);
    EXPECT_EQ(committed.mFileManagerSaveData.muiCount, 2u);
    EXPECT_EQ(committed.mPhotoManagerSaveData.muiCount, 3u);

    // Through the file's bytes into a fresh image, as a later run would.
    std::vector<uint8_t> bytes(SaveGameData::kSize);
    // WriteImage fills exactly kSize bytes, so the buffer is sized for that up front.
    SGM::smSaveGameData.WriteImage(bytes.data());
    auto loaded = std::make_unique<SaveGameData>();
    ASSERT_TRUE(loaded->ReadSlots(bytes.data(), bytes.size()));
    // Emptying the shared image leaves the loaded copy as the only source of the values checked
    // below.
    SGM::smSaveGameData = SaveGameData{};

    // Scramble the live state.
    GameManager::ResetAll();
    UpgradeManager::SetLoadedData(UpgradeManagerSaveData{});
    UnlockablesManager::SetLoadedData(UnlockablesManagerSaveData{});
    // Resetting the player data would also drop the hero's handle, and the restore could then not
    // find the hero to message it. The handle is therefore carried across the reset.
    const GameObjHandle heroHandle = player.mhHero;
    player = PlayerDataInfo{};
    player.mhHero = heroHandle;
    // Drops the live records, so that both lookups further down can only succeed through the
    // slot's persistence block.
    Send(mpPersistance, PersistanceManager::kMsgClearMemory, nullptr);
    LevelStreamingManager::smuiSavedSectionIndex = 0;
    GlobalLevelController::smuiLastSectionReady = 0;
    CU::Reset();

    // Taking the loaded image in restores the game from the current slot.
    SGM::SetSaveData(loaded.get());
    EXPECT_FALSE(GameManager::smbGyroEnabled);
    EXPECT_FALSE(GameManager::smbMapRotating);
    EXPECT_EQ(GameManager::smRescueChoice, 2u);
    EXPECT_EQ(GameManager::smkFlowType, 3u);
    EXPECT_EQ(GameManager::smTaskComplete, 0x9u);
    EXPECT_EQ(GameManager::smuiGameplayDifficulty, 2u);
    // The test sets neither of these itself. They follow from reaching checkpoint 8 in section 60.
    EXPECT_EQ(GameManager::smuiCheckpointLevelSection, kSection);
    EXPECT_EQ(GameManager::smuiCheckpointIndex, 8u);
    EXPECT_TRUE(UpgradeManager::IsUnlocked(1, 4));
    EXPECT_EQ(UpgradeManager::smuiWebTechUpgradesBlocked, 0x3u);
    EXPECT_TRUE(UnlockablesManager::IsArtUnlocked(12));
    // Item 12 lands in byte 12 / 8 = 1 at bit 12 % 8 = 4, which gives 0x10.
    EXPECT_EQ(SGM::GetCurSlotData()->mUnlockablesManagerSaveData.maUnlocked[0][1], 0x10u);
    EXPECT_EQ(player.muiTechPoints, 100u);
    EXPECT_EQ(player.muiExperiencePoints, 2000u);
    EXPECT_EQ(player.muiExperienceLevel, 3u);
    EXPECT_EQ(player.muiSuitValue, 2u);
    EXPECT_EQ(player.muiPowerState, 2u);
    // No suit table: the suit's resource is none.
    EXPECT_EQ(player.muiSuitHash, SuitTable::kNoResource);
    EXPECT_EQ(StoredValue(kRecordKey), kRecordValue);
    // Reaching checkpoint 8 stored this record under the checkpoint's name, so it travels in the
    // same block as the test's own record.
    EXPECT_EQ(StoredValue(kNameB), Checkpoint::kRecordReached);
    EXPECT_EQ(LevelStreamingManager::smuiSavedSectionIndex, 61u);
    EXPECT_EQ(GlobalLevelController::smuiLastSectionReady, 62u);
    EXPECT_EQ(CU::GetCurrentCheckpointIndex(), 8u);
    EXPECT_EQ(CU::GetCheckpointByIndex(8)->mbReached, 1u);
    EXPECT_EQ(CU::GetCheckpointByIndex(7)->mbReached, 0u);
    EXPECT_EQ(player.mafRespawnPos[1], 2.0f);
    // The 6 is the last argument given to MakeCheckpoint for checkpoint 8.
    EXPECT_EQ(player.muiRespawnValue, 6u);
    // Comparing whole vectors checks that an owner got its record exactly once, with the value it
    // had written itself.
    EXPECT_EQ(heroLoaded, std::vector<uint32_t>{21});
    EXPECT_EQ(vigilanteLoaded, std::vector<uint32_t>{4321});
    EXPECT_EQ(fileLoaded, std::vector<uint32_t>{2});
    EXPECT_EQ(photoLoaded, std::vector<uint32_t>{3});
    EXPECT_TRUE(goneLoaded.empty());
}

// Runs the persistent commit first, on a fresh slot, so a progression field it leaves alone still
// shows its default. The progression commit then has to change those same fields.
TEST_F(SaveDataManagerTest, APersistentCommitLeavesTheProgressionAlone)
{
    AllGameSaveData& slot = *SGM::GetCurSlotData();
    PlayerDataInfo& player = PlayerData::smPlayerInfo;
    // Differs from the slot's default of kMaxPowerState, which is how the test can tell that the
    // persistent commit skipped it.
    player.muiPowerState = 1;
    player.muiTechPoints = 30;
    GameManager::smuiCheckpointIndex = 44;
    GameManager::smbCameraXAxisInverted = true;
    MakeCheckpoint(5, kSection, kNameA);
    std::memcpy(PersistentRecord(kRecordKey, 4), &kRecordValue, sizeof(kRecordValue));
    SDM::CommitPersitentData();
    // A persistent commit alone is enough to mark the slot as holding a game, even though the
    // guard word is still 0.
    EXPECT_TRUE(SGM::smSaveGameData.mSlots[0].HoldsGame());
    EXPECT_EQ(slot.mPlayerDataSaveData.muiTechPoints, 30u);
    EXPECT_EQ(slot.mGameSaveData.mbCameraXAxisInverted, 1u);
    EXPECT_EQ(slot.mPlayerDataSaveData.muiPowerState, PlayerDataSaveData::kMaxPowerState);
    EXPECT_EQ(slot.mGameSaveData.muiCheckpointIndex, 0u);
    EXPECT_EQ(slot.muiGuard, 0u);
    EXPECT_EQ(slot.mPersistanceSaveData.muiRecordCount, 0u);
    EXPECT_EQ(slot.mCheckpointUtilSaveData.mCheckpoints[0].muiCheckpointId, 0u);

    // The progression commit writes them, with any checkpoint record given.
    SDM::CommitProgressionData(CU::GetCheckpointByIndex(5));
    EXPECT_EQ(slot.mPlayerDataSaveData.muiPowerState, 1u);
    EXPECT_EQ(slot.mGameSaveData.muiCheckpointIndex, 44u);
    EXPECT_EQ(slot.muiGuard, AllGameSaveData::kGuardWord);
    // One record is expected, the test's own. The checkpoint was registered but not reached, so it
    // added none.
    EXPECT_EQ(slot.mPersistanceSaveData.muiRecordCount, 1u);
    EXPECT_EQ(slot.mCheckpointUtilSaveData.muiCurrentId, 5u);
    EXPECT_EQ(slot.mCheckpointUtilSaveData.mCheckpoints[0].muiCheckpointId, 5u);
    // Only registered checkpoints get an entry; id 0 marks the rest of the table as unused.
    EXPECT_EQ(slot.mCheckpointUtilSaveData.mCheckpoints[1].muiCheckpointId, 0u);
}

// Dirties fields across the slot's records, then clears with both flags. Volume, difficulty and
// suit id survive only the partial clear, while a few fields listed below survive both.
TEST_F(SaveDataManagerTest, ClearResetsTheSlotAndKeepsOptionsAndSuitOnlyWhenNotFull)
{
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full);
        // Each pass starts from a fresh image, so nothing kept by the partial clear leaks into the
        // full one.
        SGM::smSaveGameData = SaveGameData{};
        AllGameSaveData& slot = *SGM::GetCurSlotData();
        SaveGameSlot& header = SGM::smSaveGameData.mSlots[0];
        header.muiState = SaveGameSlot::kStateGame;
        header.muiPlayHours = 5;
        slot.mGameSaveData.mfMusicVolume = 0.5f;
        slot.mGameSaveData.muiDifficulty = 2;
        slot.mGameSaveData.muiCheckpointIndex = 9;
        slot.mPlayerDataSaveData.muiSuitId = 4;
        slot.mPlayerDataSaveData.muiTechPoints = 50;
        slot.mPlayerDataSaveData.muiPowerState = 1;
        slot.mPersistanceSaveData.muiRecordCount = 3;
        slot.mPersistanceSaveData.maArena[100] = 7;
        slot.muiGuard = AllGameSaveData::kGuardWord;
        slot.mCollectibleSaveData.mEntries[3].muiNameHash = 5;
        slot.mCheckpointUtilSaveData.mCheckpoints[0].muiCheckpointId = 3;
        slot.mVantorPhotoSaveData.muiPhotoCount = 6;
        slot.mPhotoManagerSaveData.mPhotos[0].muiPicture = 12;
        slot.mPhotoManagerSaveData.muiCount = 1;
        slot.mVigilanteSaveData.muiLevel = 8;
        slot.mVigilanteSaveData.muiLoot[VigilanteSaveData::kLootKindCount - 1] = 4;
        slot.mFileManagerSaveData.muiCount = 1;
        slot.mUnlockablesManagerSaveData.maUnlocked[0][0] = 1;
        slot.mPettyCrimeManagerMidSaveData.maCompleted[5] = 0x80;

        SDM::Clear(full);
        EXPECT_EQ(slot.mGameSaveData.mfMusicVolume, full ? 1.0f : 0.5f);
        EXPECT_EQ(slot.mGameSaveData.muiDifficulty, full ? 1u : 2u);
        EXPECT_EQ(slot.mGameSaveData.muiCheckpointIndex, 0u);
        EXPECT_EQ(slot.mPlayerDataSaveData.muiSuitId, full ? 0u : 4u);
        EXPECT_EQ(slot.mPlayerDataSaveData.muiTechPoints, 0u);
        EXPECT_EQ(slot.mPlayerDataSaveData.muiPowerState, PlayerDataSaveData::kMaxPowerState);
        EXPECT_EQ(slot.mPersistanceSaveData.muiRecordCount, 0u);
        EXPECT_EQ(slot.mPersistanceSaveData.maArena[100], 0u);
        EXPECT_EQ(slot.muiGuard, AllGameSaveData::kGuardWord);
        // A cleared entry holds the kFreeEntry marker, not 0, because the marker is what a search
        // for a free place compares against.
        EXPECT_EQ(slot.mCollectibleSaveData.mEntries[3].muiNameHash, CollectibleSaveData::kFreeEntry);
        EXPECT_EQ(slot.mCheckpointUtilSaveData.mCheckpoints[0].muiCheckpointId, 0u);
        EXPECT_EQ(slot.mVantorPhotoSaveData.muiPhotoCount, 0u);
        // Clearing photos resets the count and leaves the entries as they were, so the picture
        // number 12 is still there with a count of 0.
        EXPECT_EQ(slot.mPhotoManagerSaveData.mPhotos[0].muiPicture, 12u);
        EXPECT_EQ(slot.mPhotoManagerSaveData.muiCount, 0u);
        EXPECT_EQ(slot.mVigilanteSaveData.muiLevel, VigilanteSaveData::kMinLevel);
        // The last loot kind is left out of the reset, even on a full clear.
        EXPECT_EQ(slot.mVigilanteSaveData.muiLoot[VigilanteSaveData::kLootKindCount - 1], 4u);
        EXPECT_EQ(slot.mFileManagerSaveData.muiCount, 0u);
        EXPECT_EQ(slot.mUnlockablesManagerSaveData.maUnlocked[0][0], 0u);
        // The suit row does not go to zero: bit 0 of its first byte is set after the clear.
        EXPECT_EQ(slot.mUnlockablesManagerSaveData.maUnlocked[UnlockablesManagerSaveData::kSuitType][0], 1u);
        EXPECT_EQ(slot.mPettyCrimeManagerMidSaveData.maCompleted[5], 0u);
        // The slot header is not the records'.
        EXPECT_TRUE(header.HoldsGame());
        EXPECT_EQ(header.muiPlayHours, 5u);
    }
}

// Covers replacing an entry by id, the cut of level and second number to one byte, and a full
// table.
TEST_F(SaveDataManagerTest, CollectiblesKeepOneEntryPerIdAndCountByLowBytes)
{
    SDM::SetCollectiblePickedUp(0x99, 3, 1);
    // The same id again replaces entry 0 and takes no new place. Only low bytes are stored, so
    // 0x104 becomes 4 and 0x201 becomes 1.
    SDM::SetCollectiblePickedUp(0x99, 0x104, 0x201);
    SDM::SetCollectiblePickedUp(0x98, 3, 1);
    SDM::SetCollectiblePickedUp(0x97, 3, 2);
    const CollectibleSaveData& table = SGM::GetCurSlotData()->mCollectibleSaveData;
    EXPECT_EQ(table.mEntries[0].muiNameHash, 0x99u);
    EXPECT_EQ(table.mEntries[0].muiLevel, 4u);
    EXPECT_EQ(table.mEntries[1].muiNameHash, 0x98u);
    // Id 0x99 has moved to (4, 1) and 0x97 is (3, 2), so only 0x98 still matches. The next query
    // is cut the same way: 0x304 and 0x101 become 4 and 1, which finds 0x99.
    EXPECT_EQ(SDM::GetCollectiblePickedUpCount(3, 1), 1u);
    EXPECT_EQ(SDM::GetCollectiblePickedUpCount(0x304, 0x101), 1u);
    EXPECT_TRUE(SDM::WasCollectiblePickedUp(0x97));
    EXPECT_FALSE(SDM::WasCollectiblePickedUp(0x96));
    // The lookup compares ids only, so the free marker itself is found for as long as an unused
    // entry exists.
    EXPECT_TRUE(SDM::WasCollectiblePickedUp(CollectibleSaveData::kFreeEntry));

    // Three of the 200 places are taken, so ids 1000 to 1196 fit and the last three are dropped.
    // That gives the expected count of 197.
    for (uint32_t id = 1000; id < 1000 + CollectibleSaveData::kCollectibleCount; ++id)
        SDM::SetCollectiblePickedUp(id, 5, 5);
    EXPECT_FALSE(SDM::WasCollectiblePickedUp(CollectibleSaveData::kFreeEntry));
    // The 201st id leaves the table as it was.
    EXPECT_EQ(SDM::GetCollectiblePickedUpCount(5, 5), CollectibleSaveData::kCollectibleCount - 3);
    const CollectibleSaveData before = table;
    SDM::SetCollectiblePickedUp(5000, 5, 5);
    EXPECT_EQ(std::memcmp(&before, &table, sizeof(table)), 0);
    EXPECT_FALSE(SDM::WasCollectiblePickedUp(5000));
}

TEST_F(SaveDataManagerTest, TheSuitResourceComesFromTheSuitTableOrIsNone)
{
    // The table flag separates a missing block from a block with no entries; both must end in
    // kNoResource.
    struct Case {
        const char* name;
        bool table;
        std::vector<std::pair<uint32_t, uint32_t>> entries;
        uint32_t suitId;
        uint32_t resource;
    } cases[] = {
        {"listed", true, {{0, 0xA}, {4, 0xB}}, 4, 0xB},
        {"unknown id takes the first", true, {{0, 0xA}, {4, 0xB}}, 9, 0xA},
        {"empty table", true, {}, 4, SuitTable::kNoResource},
        {"no table", false, {}, 4, SuitTable::kNoResource},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the table of an earlier case would still be found in the case that has
        // none.
        mBlocks.clear();
        if (c.table)
            SetSuitTable(c.entries);
        SGM::GetCurSlotData()->mPlayerDataSaveData.muiSuitId = c.suitId;
        SDM::LoadCommittedSaveData();
        EXPECT_EQ(PlayerData::smPlayerInfo.muiSuitHash, c.resource);
        // The suit id is kept as saved even when the table does not list it: id 9 stays 9 while
        // its resource falls back to 0xA.
        EXPECT_EQ(PlayerData::smPlayerInfo.muiSuitValue, c.suitId);
    }
}

// Slots run from 0 to 2. With 3 selected, getters give null, queries give false or 0, and neither
// the image nor the live state may change.
TEST_F(SaveDataManagerTest, ASlotNumberOutOfRangeMakesEveryCallDoNothing)
{
    const auto before = std::make_unique<SaveGameData>(SGM::smSaveGameData);
    SGM::smuiCurrentSaveSlot = 3;
    EXPECT_EQ(SDM::GetVigilanteSaveData(), nullptr);
    EXPECT_EQ(SDM::GetPlayerDataSaveData(), nullptr);
    EXPECT_EQ(SDM::GetFileManagerSaveData(), nullptr);
    EXPECT_EQ(SDM::GetPhotoManagerSaveData(), nullptr);
    EXPECT_EQ(SDM::GetVantorPhotoSaveData(), nullptr);
    EXPECT_EQ(SDM::GetUnlockablesManagerSaveData(), nullptr);
    EXPECT_EQ(SDM::GetPettyCrimeManagerMidSaveData(), nullptr);
    EXPECT_EQ(SDM::GetPhotoChallengeManagerSaveData(), nullptr);
    PlayerData::smPlayerInfo.muiTechPoints = 7;
    SDM::CommitPersitentData();
    SDM::CommitProgressionData(nullptr);
    SDM::Clear(true);
    SDM::SetCollectiblePickedUp(1, 1, 1);
    // With a usable slot and a free entry this same query is true, so false here shows that no
    // table was searched.
    EXPECT_FALSE(SDM::WasCollectiblePickedUp(CollectibleSaveData::kFreeEntry));
    EXPECT_EQ(SDM::GetCollectiblePickedUpCount(0, 0), 0u);
    SDM::LoadCommittedSaveData();
    EXPECT_EQ(PlayerData::smPlayerInfo.muiTechPoints, 7u);
    // The images are compared as file bytes, so padding inside the structs has no part in the
    // result.
    std::vector<uint8_t> expected(SaveGameData::kSize), actual(SaveGameData::kSize);
    before->WriteImage(expected.data());
    SGM::smSaveGameData.WriteImage(actual.data());
    EXPECT_EQ(actual, expected);
}

// Puts out-of-range values straight into the slot and loads. The live state gets corrected values
// while the slot keeps what it was given.
TEST_F(SaveDataManagerTest, HostileSlotValuesAreBroughtIntoRangeOnlyInLiveState)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    AllGameSaveData& slot = *SGM::GetCurSlotData();
    slot.mPlayerDataSaveData.muiPowerState = 9;
    slot.mPlayerDataSaveData.muiExperienceLevel = 40;
    slot.mGameSaveData.muiDifficulty = 7;
    // A flag byte counts as set when it is not zero, so 0x80 must load as true.
    slot.mGameSaveData.mbGyroEnabled = 0x80;
    slot.mGameSaveData.muiDungeonInProgress = 77;
    // A persistence block whose count and first header run past the arena.
    slot.mPersistanceSaveData.muiRecordCount = 5000;
    // The second word is 16 short of 2^32, so adding an offset of 16 or more to it in 32 bits
    // wraps round to a small number. The record must not be found after the load.
    const uint32_t header[3] = {kRecordKey, 0xFFFFFFF0, 0};
    std::memcpy(slot.mPersistanceSaveData.maArena, header, sizeof(header));
    MakeCheckpoint(3, kSection, kNameA, 1);
    slot.mCheckpointUtilSaveData.muiCurrentId = 3;
    slot.mCheckpointUtilSaveData.mfPosition[1] = kNaN;
    slot.mCheckpointUtilSaveData.mCheckpoints[0] = CU::smvCheckpoints[0];
    // A known value in the live position shows whether the transform was taken; one NaN component
    // in the slot is enough to have it refused.
    PlayerData::smPlayerInfo.mafRespawnPos[1] = 11.0f;

    SDM::LoadCommittedSaveData();
    EXPECT_EQ(PlayerData::smPlayerInfo.muiPowerState, PlayerDataSaveData::kMaxPowerState);
    // The experience level has no upper limit applied on load, unlike the power state.
    EXPECT_EQ(PlayerData::smPlayerInfo.muiExperienceLevel, 40u);
    EXPECT_EQ(GameManager::smuiGameplayDifficulty, GameSaveData::kDefaultDifficulty);
    EXPECT_TRUE(GameManager::smbGyroEnabled);
    EXPECT_EQ(GameManager::smuiDungeonInProgress, GameManager::kNoDungeon);
    EXPECT_EQ(StoredValue(kRecordKey), kNoRecord);
    // The current checkpoint is known, its non-finite transform is not taken.
    EXPECT_EQ(CU::GetCurrentCheckpointIndex(), 3u);
    EXPECT_EQ(PlayerData::smPlayerInfo.mafRespawnPos[1], 11.0f);
    // The slot keeps its bytes as read.
    EXPECT_EQ(slot.mPlayerDataSaveData.muiPowerState, 9u);
    EXPECT_EQ(slot.mGameSaveData.muiDifficulty, 7u);
    EXPECT_EQ(slot.mPersistanceSaveData.muiRecordCount, 5000u);
}

// Object handles in a save belong to the run that wrote it, so restored records are matched to
// live checkpoints by id. Until a match registers, a record is unresolved and its handle must not
// be used.
TEST_F(SaveDataManagerTest, ASaveOfAnEarlierRunNeverMessagesItsHandles)
{
    // The earlier run's handle now names another object: it must stay quiet.
    GOGameObj* stranger = Built("Stranger");
    CheckpointUtilSaveData& saved = SGM::GetCurSlotData()->mCheckpointUtilSaveData;
    // Fills the whole table with ids 1 to 400. Reached follows the index, not the id: id 2 sits at
    // index 1 and is reached, id 3 sits at index 2 and is not.
    for (uint32_t i = 0; i < CheckpointUtilSaveData::kCheckpointCount; ++i) {
        CheckpointRef& record = saved.mCheckpoints[i];
        record.mhCheckpoint = stranger->GetHandle();
        record.muiCheckpointId = i + 1;
        record.muiLevelSection = kSection;
        record.mbReached = i % 2;
    }
    // The current checkpoint is one with no live object in this run, so its transform can come
    // only from the save.
    saved.muiCurrentId = 4;
    saved.mfPosition[0] = 12.0f;
    // Two checkpoints of this run, one of them not in the save.
    GOGameObj* live = MakeCheckpoint(2, kSection, kNameA);
    MakeCheckpoint(500, kSection, kNameB);

    SDM::LoadCommittedSaveData();
    EXPECT_EQ(CU::smvCheckpoints.GetCount(), CU::kMaxCheckpoints);
    // The save's 400 ids and the live id 500 make 401 distinct checkpoints for 400 places, so
    // exactly one is refused.
    EXPECT_EQ(CU::GetRefusedCount(), 1u);
    // Id 2 exists on both sides: it keeps this run's handle and takes the reached flag from the
    // save.
    EXPECT_EQ(CU::GetCheckpointByIndex(2)->mhCheckpoint, live->GetHandle());
    EXPECT_EQ(CU::GetCheckpointByIndex(2)->mbReached, 1u);
    EXPECT_EQ(CU::GetCurrentCheckpointIndex(), 4u);
    EXPECT_EQ(PlayerData::smPlayerInfo.mafRespawnPos[0], 12.0f);

    // Unresolved records are neither reached nor asked for their transform.
    EXPECT_EQ(CU::CheckpointReached(CU::GetCheckpointByIndex(3)), 0u);
    EXPECT_EQ(CU::CheckpointReached(3u), 0u);
    // The current checkpoint 4 has no object to ask, so the commit must take the position from the
    // player data. The new value 13 tells that apart from the 12 loaded earlier.
    PlayerData::smPlayerInfo.mafRespawnPos[0] = 13.0f;
    SDM::CommitProgressionData(CU::GetCurrentCheckpoint());
    EXPECT_EQ(saved.mfPosition[0], 13.0f);
    // An unresolved record is written back with its old handle, whereas entry 0 now belongs to
    // checkpoint 2, registered first in this run.
    EXPECT_EQ(saved.mCheckpoints[3].mhCheckpoint, stranger->GetHandle());
    EXPECT_EQ(saved.mCheckpoints[0].mhCheckpoint, live->GetHandle());
    for (const std::string& line : LogicLog())
        EXPECT_EQ(line.find("Message Stranger"), std::string::npos) << line;

    // Once its checkpoint registers, the record is live again.
    GOGameObj* third = MakeCheckpoint(3, kSection, 0xC3C3);
    EXPECT_FALSE(CU::IsUnresolved(CU::GetCheckpointByIndex(3)));
    EXPECT_EQ(CU::GetCheckpointByIndex(3)->mhCheckpoint, third->GetHandle());
    EXPECT_EQ(CU::CheckpointReached(CU::GetCheckpointByIndex(3)), 1u);
    EXPECT_TRUE(AsCheckpoint(third)->IsReached());
}

} // namespace

} // namespace SaveDataManagerTest_cpp
