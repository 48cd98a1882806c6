#include <gtest/gtest.h>

#include "../FrontEndWorld.h"
#include "Gamelogic/Common/Manager/FileManager/FileManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveRecordReader.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveRecordWriter.h"

namespace HUDSaveSelect_MidOperationsTest_cpp {

// Offsets in a slot's records of what a copy drops: the file count, the 30
// file names of 260 bytes, the photo count.
constexpr size_t kFileCountAt = 13418;
constexpr size_t kFileNamesAt = 13419;
constexpr size_t kFileNameSize = 260;
constexpr size_t kFileNames = 30;
constexpr size_t kPhotoCountAt = 21460;
constexpr uint32_t kPhotoIdBase = 0xF0700000u;

class SaveOperationsTest : public FrontEndWorld {
protected:
    void SetUp() override
    {
        FrontEndWorld::SetUp();
        SaveGameManager::smbAutoSave = true;
        Recorder("control", Kit::kControlName);
        mStartScreen = Recorder("title", Kit::kStartScreenName);
        Recorder("menu", Kit::kMainMenuName);
        Recorder("filetable", Saves::kFileTableOwnerName);
        // The file manager records each DELETE with the file it names.
        mFiles = Recorder("files", 0xF11E0000u);
        FileManager::smhFileManager = mFiles->GetHandle();
        Logic(mFiles)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == FileManager::kMsgDelete && data != nullptr)
                Me().RecordDelete(*static_cast<const FileManager::FileMgrMsgParameters*>(data));
            return 1;
        };
        mSaves = MakeSaves();
        mTrace.clear();
    }
    static SaveOperationsTest& Me() { return static_cast<SaveOperationsTest&>(W()); }
    void RecordDelete(const FileManager::FileMgrMsgParameters& params)
    {
        mTrace.push_back("delete " + Hex(params.muiIndex) + " type " + std::to_string(params.muiType) + " by " +
                         Name(params.mhRequester));
    }
    void TearDown() override
    {
        FileManager::smhFileManager = kNoGameObjHandle;
        FrontEndWorld::TearDown();
    }

    // Slot 0 empty, slots 1 and 2 used.
    static void ThreeSlots()
    {
        SetSlot(0, false);
        SetSlot(1, true, 5);
        SetSlot(2, true, 1, 6);
    }
    static void SetPhotos(uint32_t slot, uint32_t count)
    {
        PhotoManagerSaveData& photos = SaveGameManager::smSaveGameData.mSlots[slot].mData.mPhotoManagerSaveData;
        for (uint32_t i = 0; i < PhotoManagerSaveData::kPhotoCount; ++i)
            photos.mPhotos[i].muiPicture = kPhotoIdBase + i;
        photos.muiCount = static_cast<uint8_t>(count);
    }
    void Open()
    {
        SendFrom(mStartScreen, mSaves, Kit::kMsgActivate);
        ASSERT_TRUE(RunTo(mSaves, Saves::STATE_ACTIVE));
        mTrace.clear();
    }
    // Confirms the copy or delete button and waits for the slot choice.
    void Choose(uint32_t button)
    {
        Touch(mSaves, button);
        Press(Kit::kInputMenuSelect);
        ASSERT_TRUE(RunTo(mSaves, Saves::STATE_OPERATION));
    }
    void Confirm()
    {
        Frames(20);
        Press(Kit::kInputMenuSelect);
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Step();
    }
    void PhotoDeleted() { SendFrom(mFiles, mSaves, FileManager_LoadModule::kMsgDeleted); }
    void SaveDone() { SendFrom(mSaveManager, mSaves, Kit::kMsgSaveDone); }
    // The lines of the save, file and sleep traffic.
    std::vector<std::string> Traffic() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : mTrace)
            for (const char* prefix : {"sleep", "filetable", "delete", "save"})
                if (line.rfind(prefix, 0) == 0)
                    lines.push_back(line);
        return lines;
    }
    static std::vector<uint8_t> RecordBytes(uint32_t slot)
    {
        std::vector<uint8_t> bytes(AllGameSaveData::kSize);
        SaveRecordWriter out(bytes.data(), bytes.size());
        SaveGameManager::smSaveGameData.mSlots[slot].mData.Write(out);
        return bytes;
    }
    static std::vector<uint8_t> ImageBytes()
    {
        std::vector<uint8_t> bytes(SaveGameData::kSize);
        SaveGameManager::smSaveGameData.WriteImage(bytes.data());
        return bytes;
    }
    Saves& Screen() { return Get<Saves>(mSaves); }

    GOGameObj* mStartScreen = nullptr;
    GOGameObj* mFiles = nullptr;
    GOGameObj* mSaves = nullptr;
};

// A slot with three photos: the three DELETEs go one after the other, each
// after the previous one's answer, then the slot is cleared and saved.
TEST_F(SaveOperationsTest, DeleteWithThreePhotosGoldenTrace)
{
    ThreeSlots();
    SetPhotos(1, 3);
    Open();
    Choose(Saves::kTouchDelete);
    EXPECT_EQ(Saves::smuiCurSelected, 1u);
    EXPECT_TRUE(Screen().IsMaskShown(0));
    Confirm();
    EXPECT_EQ(mhDialogQuestion, Saves::kDeleteQuestion);
    Answer(mSaves, true);
    EXPECT_EQ(Count("files caeabb01"), 1u);
    Frames(5);
    EXPECT_EQ(Count("files caeabb01"), 1u);
    PhotoDeleted();
    PhotoDeleted();
    EXPECT_TRUE(SaveGameManager::smSaveGameData.mSlots[1].HoldsGame());
    PhotoDeleted();
    EXPECT_FALSE(SaveGameManager::smSaveGameData.mSlots[1].HoldsGame());
    Frames(60);
    EXPECT_EQ(StateOf(mSaves), Saves::STATE_INTRO);
    SaveDone();
    ASSERT_TRUE(RunTo(mSaves, Saves::STATE_ACTIVE));

    const std::vector<std::string> expected = {
        "sleep off",
        "filetable 43896f07",
        "delete f0700000 type 1 by HUDSaveSelect_Mid",
        "delete f0700001 type 1 by HUDSaveSelect_Mid",
        "delete f0700002 type 1 by HUDSaveSelect_Mid",
        "save bc0c941a",
        "save SAVE for HUDSaveSelect_Mid",
        "sleep off",
        "sleep on",
    };
    EXPECT_EQ(Traffic(), expected);
    EXPECT_EQ(StringOf(Saves::kSlotNames[1]), Saves::kEmptySlotString);
    EXPECT_FALSE(Screen().ArePhotosPending());
}

// The delete changes the deleted slot's empty flag and nothing else of the
// image: the other slots keep every byte.
TEST_F(SaveOperationsTest, DeleteChangesOnlyTheDeletedSlot)
{
    ThreeSlots();
    const std::vector<uint8_t> before = ImageBytes();
    Open();
    Choose(Saves::kTouchDelete);
    Confirm();
    Answer(mSaves, true);
    const std::vector<uint8_t> after = ImageBytes();
    ASSERT_EQ(before.size(), after.size());
    const size_t slot1 = SaveGameData::kHeaderSize + SaveGameSlot::kSize;
    for (size_t i = 0; i < before.size(); ++i) {
        if (i == slot1)
            EXPECT_EQ(after[i], SaveGameSlot::kStateEmpty);
        else
            EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
}

// A copy onto an empty slot asks nothing; the destination then holds the
// source's records byte for byte except its files and photos.
TEST_F(SaveOperationsTest, CopyOntoAnEmptySlotKeepsEverythingButThePhotos)
{
    SetSlot(0, true, 5);
    SetSlot(1, false);
    SetSlot(2, false);
    std::vector<uint8_t> source(AllGameSaveData::kSize);
    uint32_t seed = 12345;
    for (uint8_t& byte : source) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>((seed >> 16) | 1u);
    }
    source[kFileCountAt] = 2;
    source[kPhotoCountAt] = 2;
    SaveRecordReader in(source.data(), source.size());
    SaveGameManager::smSaveGameData.mSlots[0].mData.Read(in);
    const std::vector<uint8_t> sourceBytes = RecordBytes(0);

    Open();
    Choose(Saves::kTouchCopy);
    EXPECT_EQ(Saves::smuiCurSelected, 0u);
    Confirm();
    ASSERT_TRUE(RunTo(mSaves, Saves::STATE_OPERATION));
    EXPECT_EQ(Screen().GetMode(), Saves::MODE_COPY_DESTINATION);
    EXPECT_TRUE(Screen().IsMaskShown(0));
    EXPECT_EQ(Saves::smuiCurSelected, 1u);
    Frames(20);
    StickY(1.0f);
    EXPECT_EQ(Saves::smuiCurSelected, 2u);
    Confirm();
    EXPECT_EQ(muiDialogId, 0xFFFFFFFFu);
    EXPECT_EQ(Lines("delete"), std::vector<std::string>{});
    EXPECT_TRUE(Has("save SAVE for HUDSaveSelect_Mid"));
    Frames(60);
    EXPECT_EQ(StateOf(mSaves), Saves::STATE_OPERATIONTRANSITION);
    SaveDone();
    ASSERT_TRUE(RunTo(mSaves, Saves::STATE_ACTIVE));

    EXPECT_TRUE(SaveGameManager::smSaveGameData.mSlots[2].HoldsGame());
    const std::vector<uint8_t> copy = RecordBytes(2);
    std::set<size_t> dropped = {kFileCountAt, kPhotoCountAt};
    for (size_t k = 0; k < kFileNames; ++k)
        dropped.insert(kFileNamesAt + k * kFileNameSize);
    for (size_t i = 0; i < copy.size(); ++i) {
        if (dropped.count(i) != 0) {
            EXPECT_NE(sourceBytes[i], 0u) << "byte " << i;
            EXPECT_EQ(copy[i], 0u) << "byte " << i;
        } else {
            ASSERT_EQ(copy[i], sourceBytes[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(RecordBytes(0), sourceBytes);
}

// A used destination asks first; no leaves the choice open, yes copies
// after deleting the destination's own photos and restarts the screen.
TEST_F(SaveOperationsTest, CopyOntoAUsedSlotAsksFirst)
{
    ThreeSlots();
    SetPhotos(2, 1);
    SaveGameManager::smuiCurrentSaveSlot = 1;
    Open();
    Choose(Saves::kTouchCopy);
    Confirm();
    ASSERT_TRUE(RunTo(mSaves, Saves::STATE_OPERATION));
    EXPECT_EQ(Saves::smuiCurSelected, 2u);
    Confirm();
    EXPECT_EQ(mhDialogQuestion, Saves::kCopyQuestion);
    Answer(mSaves, false);
    Frames(5);
    EXPECT_EQ(StateOf(mSaves), Saves::STATE_OPERATION);
    EXPECT_FALSE(Has("save SAVE for HUDSaveSelect_Mid"));
    Confirm();
    Answer(mSaves, true);
    EXPECT_EQ(Lines("delete"), std::vector<std::string>{"delete f0700000 type 1 by HUDSaveSelect_Mid"});
    Frames(5);
    EXPECT_EQ(StateOf(mSaves), Saves::STATE_INTRO);
    PhotoDeleted();
    EXPECT_TRUE(Has("save SAVE for HUDSaveSelect_Mid"));
    EXPECT_EQ(SaveGameManager::smSaveGameData.mSlots[2].mData.mGameSaveData.muiDungeonInProgress, 5u);
    EXPECT_EQ(SaveGameManager::smSaveGameData.mSlots[2].mData.mPhotoManagerSaveData.muiCount, 0u);
}

// Back walks the copy steps back to the slots: destination, source, Active.
TEST_F(SaveOperationsTest, BackWalksTheCopyStepsBack)
{
    ThreeSlots();
    SaveGameManager::smuiCurrentSaveSlot = 1;
    Open();
    Choose(Saves::kTouchCopy);
    Confirm();
    ASSERT_TRUE(RunTo(mSaves, Saves::STATE_OPERATION));
    Frames(20);
    Press(Kit::kInputMenuBack);
    ASSERT_TRUE(RunTo(mSaves, Saves::STATE_OPERATION));
    EXPECT_EQ(Screen().GetMode(), Saves::MODE_COPY_SOURCE);
    EXPECT_TRUE(Screen().IsMaskShown(0));
    EXPECT_FALSE(Screen().IsMaskShown(1));
    EXPECT_EQ(Saves::smuiCurSelected, 0u);
    // The highlight rests on the masked empty slot: it is no copy source.
    Confirm();
    EXPECT_EQ(Screen().GetMode(), Saves::MODE_COPY_SOURCE);
    Frames(20);
    Press(Kit::kInputMenuBack);
    ASSERT_TRUE(RunTo(mSaves, Saves::STATE_ACTIVE));
    EXPECT_EQ(Screen().GetMode(), Saves::MODE_NONE);
    for (uint32_t name : Saves::kMaskNames)
        EXPECT_FALSE(Visible(name));
    EXPECT_TRUE(Visible(Saves::kButtonNames[0]));
}

// Empty slots can be neither deleted nor chosen as a copy source: the
// highlight passes over them.
TEST_F(SaveOperationsTest, EmptySlotsAreSkipped)
{
    for (uint32_t button : {Saves::kTouchDelete, Saves::kTouchCopy}) {
        SCOPED_TRACE(button);
        SetSlot(0, false);
        SetSlot(1, true, 5);
        SetSlot(2, false);
        Open();
        Choose(button);
        EXPECT_EQ(Saves::smuiCurSelected, 1u);
        for (float axis : {1.0f, -1.0f}) {
            Frames(20);
            StickY(axis);
            EXPECT_EQ(Saves::smuiCurSelected, 1u);
        }
        Frames(20);
        Press(Kit::kInputMenuBack);
        ASSERT_TRUE(RunTo(mSaves, Saves::STATE_ACTIVE));
    }
}

// The photo count comes from the save file: more than the list holds
// deletes the list's 30 and no more.
TEST_F(SaveOperationsTest, PhotoCountBeyondTheListDeletesThirty)
{
    ThreeSlots();
    SetPhotos(1, 200);
    Open();
    Choose(Saves::kTouchDelete);
    Confirm();
    Answer(mSaves, true);
    for (int i = 0; i < 40; ++i)
        PhotoDeleted();
    const std::vector<std::string> deletes = Lines("delete");
    ASSERT_EQ(deletes.size(), PhotoManagerSaveData::kPhotoCount);
    EXPECT_EQ(deletes.back(), "delete f070001d type 1 by HUDSaveSelect_Mid");
    EXPECT_EQ(Count("save SAVE for HUDSaveSelect_Mid"), 1u);
}

// Saving switched off while photos wait: no file is touched, the slot
// changes in memory at once, sleep and power come back and the screen goes
// on; a late deletion notice changes nothing.
TEST_F(SaveOperationsTest, SavingOffWithPhotosPendingWritesInMemoryAtOnce)
{
    ThreeSlots();
    SetPhotos(1, 3);
    Open();
    Choose(Saves::kTouchDelete);
    Confirm();
    SaveGameManager::smbSaveDisabledByCheat = true;
    Answer(mSaves, true);
    EXPECT_EQ(Lines("delete"), std::vector<std::string>{});
    EXPECT_FALSE(Has("save SAVE for HUDSaveSelect_Mid"));
    EXPECT_FALSE(SaveGameManager::smSaveGameData.mSlots[1].HoldsGame());
    EXPECT_FALSE(Screen().ArePhotosPending());
    EXPECT_TRUE(Screen().IsReady());
    EXPECT_EQ(Lines("sleep").back(), "sleep on");
    EXPECT_TRUE(FileManager_LoadModule::mbAskRetryAfterNo);
    ASSERT_TRUE(RunTo(mSaves, Saves::STATE_ACTIVE));
    PhotoDeleted();
    EXPECT_EQ(Lines("delete"), std::vector<std::string>{});
    EXPECT_EQ(Count("save bc0c941a"), 1u);
}

// The validation screen's answers: confirmed carries the pending delete
// out, cancelled drops the mode.
TEST_F(SaveOperationsTest, ValidationAnswers)
{
    ThreeSlots();
    Open();
    Choose(Saves::kTouchDelete);
    ASSERT_EQ(Saves::smuiCurSelected, 1u);
    SendFrom(nullptr, mSaves, Saves::kMsgOperationConfirmed);
    EXPECT_FALSE(SaveGameManager::smSaveGameData.mSlots[1].HoldsGame());
    EXPECT_TRUE(Has("save SAVE for HUDSaveSelect_Mid"));
    SendFrom(nullptr, mSaves, Saves::kMsgOperationCancelled);
    EXPECT_EQ(Screen().GetMode(), Saves::MODE_NONE);
}

} // namespace HUDSaveSelect_MidOperationsTest_cpp
