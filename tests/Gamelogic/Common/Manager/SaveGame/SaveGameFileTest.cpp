// The save game manager over the engine's real save service and the host's
// save archive: what one run of the program writes, the next one reads.
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPISaveGame.h"
#include "Engine/SaveGame/3ds/SGSaveGameMgrImp.h"
#include "Gamelogic/Common/Checkpoint/CheckpointUtil.h"
#include "Gamelogic/Common/Manager/FileManager/FileManager.h"
#include "../../HUD/PopupRecorder.h"
#include "SaveDataStatics.h"
#include "host/faults.h"
#include "host/host.h"
#include "nn/fs.h"

namespace SaveGameFileTest_cpp {

namespace {

using SGM = SaveGameManager;
using Module = SaveGameManager_Module;
using Bytes = std::vector<uint8_t>;

constexpr float kStep = 1.0f / 60.0f;
constexpr uint32_t kAnswerNo = 1;
// More frames than any chain of state changes and jobs needs.
constexpr int kFrames = 16;

class SaveGameFileTest : public UtilityObjFixture {
protected:
    void SetUp() override
    {
        mRoot = host::TestStartUp({});
        host::Faults().Clear();
        StartProgram();
    }

    void TearDown() override
    {
        StopProgram();
        host::Faults().Clear();
        host::TestShutDown();
    }

    // The game side and the engine's save service, as a run of the program
    // builds them over the save folder.
    void StartProgram()
    {
        UtilityObjFixture::SetUp();
        ResetStatics();
        mPopups.clear();
        mPopupRecorder.Install([this](uint32_t kind, GameObjHandle answerTo) { ShowError(kind, answerTo); });
        SGSaveGameMgrImp::smbNANDMounted = false;
        mSaves = std::make_unique<SGSaveGameMgrImp>();
        gpSaveGameMgrPtr = mSaves.get();
        mManager = Game("SaveGameManager");
        mRequester = Built("Requester");
    }

    // Everything goes, the folder stays.
    void StopProgram()
    {
        mSaves->Terminate();
        gpSaveGameMgrPtr = nullptr;
        mSaves.reset();
        nn::fs::Finalize();
        SGSaveGameMgrImp::smbNANDMounted = false;
        mPopupRecorder.Remove();
        UtilityObjFixture::TearDown();
        ResetStatics();
    }

    void Restart()
    {
        StopProgram();
        StartProgram();
    }

    static void ResetStatics()
    {
        ResetSaveDataStatics();
        SGM::smSaveGameData = SaveGameData{};
        SGM::smuiCurrentSaveSlot = 0;
        SGM::smbAutoSave = false;
        SGM::smbSaveDisabledByCheat = false;
        SGM::smbDeviceSelected = false;
        SGM::smbMustConfirmOverwrite = false;
        SGM::smbForceDisplaySelectDeviceMenu = false;
        SGM::smbImageMatchesFile = false;
        SGM::smhSaveManager = kNoGameObjHandle;
    }

    void ShowError(uint32_t kind, GameObjHandle) { mPopups.push_back(kind); }

    SGM* Manager() { return As<SGM>(mManager); }

    // Frames go by until the manager has nothing left to do: each frame
    // makes the state changes asked for, and the save thread's jobs run to
    // their end, whose notices may ask for the next change.
    void RunJobs()
    {
        for (int frame = 0; frame < kFrames; ++frame) {
            Frame(mManager, kStep);
            while (mSaves->IsJobInProgress()) {
                std::this_thread::yield();
                mSaves->Update(kStep);
            }
        }
    }

    // The picture files' job makes its steps, a frame each; the service's
    // jobs run only when asked for.
    void StepFiles(GOGameObj* files, bool runJobs)
    {
        for (int frame = 0; frame < kFrames; ++frame) {
            Frame(files, kStep);
            while (runJobs && mSaves->IsJobInProgress()) {
                std::this_thread::yield();
                mSaves->Update(kStep);
            }
        }
    }

    // The indicator's second passes.
    void TimerFires()
    {
        FireTimer(mManager, Module::kIndicatorTimerId);
        RunJobs();
    }

    // A request run to its end; the indicator's second passes at the end.
    void Run(uint32_t id)
    {
        SGM::SaveGameMgrMsgParameters params{mRequester->GetHandle(), 0, 0};
        Send(mManager, id, &params);
        RunJobs();
        TimerFires();
    }

    void Answer(uint32_t answer, uint32_t kind)
    {
        Module::PopupAnswer record{answer, kind};
        Send(mManager, Module::kMsgPopupAnswer, &record);
        RunJobs();
        TimerFires();
    }

    Bytes SaveFile() const
    {
        std::ifstream in(mRoot + "/save/" + SGM::kSaveFileName, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void WriteSaveFile(const Bytes& bytes) const
    {
        std::ofstream out(mRoot + "/save/" + SGM::kSaveFileName, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    static Bytes Image()
    {
        Bytes bytes(SaveGameData::kSize);
        SGM::smSaveGameData.WriteImage(bytes.data());
        return bytes;
    }

    // Slot 1 holds a game with a few recognisable values.
    static void PlaySlot1(uint32_t tasks)
    {
        SGM::smuiCurrentSaveSlot = 1;
        AllGameSaveData data = *SGM::GetCurSlotData();
        data.mGameSaveData.mTaskComplete = tasks;
        data.mGameSaveData.mfMusicVolume = 0.5f;
        data.mPlayerDataSaveData.muiExperience = 1234;
        SGM::SetCurSlotData(data);
    }

    // The program's first run: no save yet, then slot 1 saved.
    Bytes FirstRunSaves(uint32_t tasks)
    {
        Run(SGM::kMsgLoad);
        EXPECT_TRUE(SGM::smbImageMatchesFile);
        SGM::smbAutoSave = true;
        PlaySlot1(tasks);
        Run(SGM::kMsgSave);
        EXPECT_EQ(Received("Requester", SaveGameManagerSaveModule::kMsgSaveDoneAutoSave), 1u);
        EXPECT_TRUE(mPopups.empty());
        return SaveFile();
    }

    std::string mRoot;
    std::unique_ptr<SGSaveGameMgrImp> mSaves;
    GOGameObj* mManager = nullptr;
    GOGameObj* mRequester = nullptr;
    std::vector<uint32_t> mPopups;
    PopupRecorder mPopupRecorder;
};

} // namespace

TEST_F(SaveGameFileTest, WhatOneRunSavesTheNextRunLoadsByteForByte)
{
    const Bytes file = FirstRunSaves(0x55);
    const Bytes image = Image();
    // The service's word, then the image.
    ASSERT_EQ(file.size(), SaveGameData::kSize + 4);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), Bytes(4, 0));
    EXPECT_EQ(Bytes(file.begin() + 4, file.end()), image);

    Restart();
    EXPECT_NE(Image(), image);
    SGM::smbAutoSave = true;
    SGM::smuiCurrentSaveSlot = 1;
    Run(SGM::kMsgLoad);
    EXPECT_EQ(Received("Requester", SaveGameManagerLoadModule::kMsgLoadDoneAutoSave), 1u);
    EXPECT_TRUE(mPopups.empty());
    EXPECT_EQ(Image(), image);
    EXPECT_TRUE(SGM::smSaveGameData.mSlots[1].HoldsGame());
    EXPECT_FALSE(SGM::smSaveGameData.mSlots[0].HoldsGame());
    ASSERT_EQ(gpAPISaveGame->GetGameCount(), 1u);
    EXPECT_STREQ(gpAPISaveGame->GetGameFilename(0), SGM::kSaveFileName);
}

TEST_F(SaveGameFileTest, AWriteThatFailsPartWayKeepsTheOldFile)
{
    struct Case {
        const char* fault;
        std::vector<uint32_t> popups;
        bool answered;
    };
    // The header goes out first and unflushed: a failed write is the
    // header's, a failed flush comes after the first piece of the image.
    // A damaged archive ends the save without a pop-up.
    const Case cases[] = {
        {"fs:save:write:desc=210", {Module::kPopupNoSpace}, true},
        {"fs:save:flush:desc=290", {Module::kPopupFailure}, false},
        {"fs:save:flush:desc=395", {}, false},
    };
    const Bytes file = FirstRunSaves(0x55);
    const Bytes image = Image();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        mPopups.clear();
        SGM::smbAutoSave = true;
        PlaySlot1(0xAA);
        std::string error;
        ASSERT_TRUE(host::Faults().Add(c.fault, error)) << error;
        const size_t noticesBefore = Received("Requester", Module::kMsgDone);
        Run(SGM::kMsgSave);
        host::Faults().Clear();
        ASSERT_EQ(mPopups, c.popups);
        if (c.answered)
            Answer(kAnswerNo, c.popups.back());
        EXPECT_EQ(Manager()->GetOperation(), SGM::OPERATION_NONE);
        EXPECT_FALSE(SGM::smbAutoSave);
        EXPECT_EQ(Received("Requester", Module::kMsgDone), noticesBefore + 1);
        EXPECT_EQ(SaveFile(), file);
    }

    Restart();
    SGM::smuiCurrentSaveSlot = 1;
    Run(SGM::kMsgLoad);
    EXPECT_EQ(Image(), image);
    EXPECT_EQ(SGM::GetCurSlotData()->mGameSaveData.mTaskComplete, 0x55u);
}

TEST_F(SaveGameFileTest, AFailedLoadIsNeverFollowedByASaveOverTheFile)
{
    struct Case {
        const char* fault;
        uint32_t popup;
        bool answered;
    };
    const Case cases[] = {
        {"fs:save:read:desc=395", Module::kPopupCorrupt, true},
        // A file that is there but cannot be read is not a missing file,
        // whatever the description says.
        {"fs:save:read:desc=100", Module::kPopupFailure, false},
        {"fs:save:read:desc=120", Module::kPopupFailure, false},
        {"fs:save:read:desc=129", Module::kPopupFailure, false},
        {"fs:save:open:desc=150", Module::kPopupFailure, false},
        {"fs:save:mount:desc=150", Module::kPopupFailure, false},
    };
    const Bytes file = FirstRunSaves(0x55);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Restart();
        std::string error;
        ASSERT_TRUE(host::Faults().Add(c.fault, error)) << error;
        Run(SGM::kMsgLoad);
        host::Faults().Clear();
        ASSERT_EQ(mPopups, std::vector<uint32_t>{c.popup});
        if (c.answered)
            Answer(kAnswerNo, c.popup);
        EXPECT_EQ(Manager()->GetOperation(), SGM::OPERATION_NONE);
        EXPECT_FALSE(SGM::smSaveGameData.mSlots[1].HoldsGame());

        // The start screen turns saving on and play reaches a checkpoint.
        mPopups.clear();
        SGM::smbAutoSave = true;
        PlaySlot1(0xAA);
        Run(SGM::kMsgSave);
        EXPECT_EQ(mPopups, std::vector<uint32_t>{Module::kPopupFailure});
        EXPECT_FALSE(SGM::smbAutoSave);
        EXPECT_EQ(SaveFile(), file);
    }
}

TEST_F(SaveGameFileTest, TheSaveTakesTheServiceBackFromThePictureFiles)
{
    const Bytes file = FirstRunSaves(0x55);
    // The picture files count the slot's files over the same service.
    GOGameObj* files = Game("FileManager");
    FileManager::FileMgrMsgParameters count{mRequester->GetHandle(), FileManager::FILETYPE_IMAGE, 0, 0, 0};
    Send(files, FileManager::kMsgCount, &count);
    StepFiles(files, true);
    FireTimer(files, FileManager::kIndicatorTimerId);
    StepFiles(files, true);
    EXPECT_EQ(As<FileManager>(files)->GetJob(), FileManager::JOB_NONE);

    SGM::smbAutoSave = true;
    PlaySlot1(0xAA);
    Run(SGM::kMsgSave);
    EXPECT_EQ(Manager()->GetOperation(), SGM::OPERATION_NONE);
    EXPECT_EQ(Received("Requester", SaveGameManagerSaveModule::kMsgSaveDoneAutoSave), 2u);
    const Bytes saved = SaveFile();
    EXPECT_NE(saved, file);
    ASSERT_EQ(saved.size(), SaveGameData::kSize + 4);
    EXPECT_EQ(Bytes(saved.begin() + 4, saved.end()), Image());
    FileManager::smhFileManager = kNoGameObjHandle;
}

TEST_F(SaveGameFileTest, APictureJobDoesNotTakeTheNoticesOfASaveOnItsWay)
{
    FirstRunSaves(0x55);
    GOGameObj* files = Game("FileManager");
    SGM::smbAutoSave = true;
    PlaySlot1(0xAA);
    SGM::SaveGameMgrMsgParameters save{mRequester->GetHandle(), 0, 0};
    Send(mManager, SGM::kMsgSave, &save);
    for (int frame = 0; frame < kFrames && !mSaves->IsJobInProgress(); ++frame)
        Frame(mManager, kStep);
    ASSERT_TRUE(mSaves->IsJobInProgress());
    // The service has one job at a time: the count is refused and ends.
    FileManager::FileMgrMsgParameters count{mRequester->GetHandle(), FileManager::FILETYPE_IMAGE, 0, 0, 0};
    Send(files, FileManager::kMsgCount, &count);
    StepFiles(files, false);
    FireTimer(files, FileManager::kIndicatorTimerId);
    StepFiles(files, false);
    EXPECT_EQ(As<FileManager>(files)->GetJob(), FileManager::JOB_NONE);

    RunJobs();
    TimerFires();
    EXPECT_EQ(Manager()->GetOperation(), SGM::OPERATION_NONE);
    EXPECT_EQ(Received("Requester", SaveGameManagerSaveModule::kMsgSaveDoneAutoSave), 2u);
    const Bytes saved = SaveFile();
    ASSERT_EQ(saved.size(), SaveGameData::kSize + 4);
    EXPECT_EQ(Bytes(saved.begin() + 4, saved.end()), Image());
}

// Play reaches a checkpoint while a picture job runs on the service: the
// checkpoint's save must not take the notices of that job, or the file
// manager would wait for them for ever. Both end.
TEST_F(SaveGameFileTest, ACheckpointReachedDuringAPictureJobLeavesTheJobItsNotices)
{
    FirstRunSaves(0x55);
    GOGameObj* files = Game("FileManager");
    FileManager::FileMgrMsgParameters count{mRequester->GetHandle(), FileManager::FILETYPE_IMAGE, 0, 0, 0};
    Send(files, FileManager::kMsgCount, &count);
    for (int frame = 0; frame < kFrames && !mSaves->IsJobInProgress(); ++frame)
        Frame(files, kStep);
    ASSERT_TRUE(mSaves->IsJobInProgress());

    // A checkpoint of the level being played: {id 1 at 20, section 60 at 32}.
    const uint32_t checkpointArgs[] = {40, 0xC4EC, 1, 0, 0, 1, 0, 0, 60, 0};
    GOGameObj* checkpoint = Object("Checkpoint");
    gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(checkpointArgs), Instance(checkpoint)->mpParamBlock);
    Instance(checkpoint)->Constructor();
    Instance(checkpoint)->Init();
    Instance(checkpoint)->PostInit();
    SGM::smbAutoSave = true;
    Send(checkpoint, CheckpointUtil::kMsgReach, nullptr);
    ASSERT_EQ(CheckpointUtil::GetCurrentCheckpointIndex(), 1u);
    ASSERT_EQ(Manager()->GetOperation(), SGM::OPERATION_SAVE);

    // Frames of both, the service's jobs running to their ends.
    for (int round = 0; round < 2; ++round) {
        for (int frame = 0; frame < kFrames; ++frame) {
            Frame(mManager, kStep);
            Frame(files, kStep);
            while (mSaves->IsJobInProgress()) {
                std::this_thread::yield();
                mSaves->Update(kStep);
            }
        }
        FireTimer(files, FileManager::kIndicatorTimerId);
        FireTimer(mManager, Module::kIndicatorTimerId);
    }
    EXPECT_EQ(As<FileManager>(files)->GetJob(), FileManager::JOB_NONE);
    EXPECT_EQ(Manager()->GetOperation(), SGM::OPERATION_NONE);
    FileManager::smhFileManager = kNoGameObjHandle;
}

// Bad files in the archive, as another program or a damaged card leaves
// them: each load ends in its pop-up and touches nothing; the checkpoint
// save that follows leaves the file as it was.
TEST_F(SaveGameFileTest, BadFilesEndInTheirPopupAndAreNeverWrittenOver)
{
    const Bytes good = FirstRunSaves(0x55);
    const auto withVersion = [&good](uint8_t version) {
        Bytes bytes = good;
        bytes[4] = version;
        return bytes;
    };
    Bytes longer = good;
    longer.push_back(0);
    Bytes countsPast = good;
    // Slot 0 holds a game whose file count (at 13,442 in the slot) says
    // 200 of 30.
    countsPast[4 + SaveGameData::kHeaderSize] = SaveGameSlot::kStateGame;
    countsPast[4 + SaveGameData::kHeaderSize + 13442] = 200;
    struct Case {
        const char* name;
        Bytes bytes;
        uint32_t popup;
    };
    const Case cases[] = {
        {"cut", Bytes(good.begin(), good.end() - 1), Module::kPopupWrongImage},
        {"cut to the service's word", Bytes(good.begin(), good.begin() + 4), Module::kPopupCorrupt},
        {"empty", Bytes(), Module::kPopupCorrupt},
        {"lengthened", longer, Module::kPopupWrongImage},
        {"older version", withVersion(17), Module::kPopupWrongImage},
        {"newer version", withVersion(19), Module::kPopupWrongImage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        WriteSaveFile(c.bytes);
        Run(SGM::kMsgLoad);
        ASSERT_EQ(mPopups, std::vector<uint32_t>{c.popup});
        Answer(kAnswerNo, c.popup);
        EXPECT_EQ(Manager()->GetOperation(), SGM::OPERATION_NONE);
        EXPECT_FALSE(SGM::smSaveGameData.mSlots[1].HoldsGame());

        mPopups.clear();
        SGM::smbAutoSave = true;
        PlaySlot1(0xAA);
        const size_t noticesBefore = Received("Requester", Module::kMsgDone);
        Run(SGM::kMsgSave);
        // Refused with the general pop-up, or ended by the list the
        // damaged archive gives; either way nothing is written.
        EXPECT_LE(mPopups.size(), 1u);
        EXPECT_FALSE(SGM::smbAutoSave);
        EXPECT_EQ(Received("Requester", Module::kMsgDone), noticesBefore + 1);
        EXPECT_EQ(SaveFile(), c.bytes);
    }

    // Slot 1 good beside a slot 0 whose count runs past its record: slot 1
    // loaded without a warning, and the next save of slot 1 writes slot 0
    // back as it was read.
    Restart();
    WriteSaveFile(countsPast);
    SGM::smuiCurrentSaveSlot = 1;
    Run(SGM::kMsgLoad);
    EXPECT_TRUE(mPopups.empty());
    EXPECT_EQ(SGM::GetCurSlotData()->mGameSaveData.mTaskComplete, 0x55u);
    SGM::smbAutoSave = true;
    PlaySlot1(0xAA);
    Run(SGM::kMsgSave);
    EXPECT_TRUE(mPopups.empty());
    const Bytes saved = SaveFile();
    ASSERT_EQ(saved.size(), countsPast.size());
    const size_t slot0 = 4 + SaveGameData::kHeaderSize;
    EXPECT_EQ(Bytes(saved.begin() + slot0, saved.begin() + slot0 + SaveGameSlot::kSize),
              Bytes(countsPast.begin() + slot0, countsPast.begin() + slot0 + SaveGameSlot::kSize));
    Restart();
    SGM::smuiCurrentSaveSlot = 1;
    Run(SGM::kMsgLoad);
    EXPECT_TRUE(mPopups.empty());
    EXPECT_TRUE(SGM::smSaveGameData.mSlots[0].HoldsGame());
    EXPECT_TRUE(SGM::smSaveGameData.mSlots[1].HoldsGame());
    EXPECT_EQ(SGM::GetCurSlotData()->mGameSaveData.mTaskComplete, 0xAAu);
}

} // namespace SaveGameFileTest_cpp
