// The game booted whole on a ROM of its own, saved and loaded through the
// host's save folder: the logo movies, the front screen, a new game into the
// level's streamed section, the hero walking to the checkpoint, the
// automatic save, the quit; then the program starts again on the same save
// folder, continues, and the hero is back at the checkpoint. Bad save files
// each end in the game's error path and are never written over.
//
// Two test objects stand in for what is not built: the front screen (it asks
// for the load, then continues the first slot holding a game or starts a new
// one, and turns saving on as the start screen does) and the error pop-ups
// (each is traced and answered "no", as a player who keeps the file would).
// The hero is a stand-in too: it appears at the respawn point the player
// data holds, else at its own start, and walks to the checkpoint.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "GoldenText.h"
#include "RestartingGameRunTest.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Checkpoint/Checkpoint.h"
#include "Gamelogic/Common/Checkpoint/CheckpointUtil.h"
#include "Gamelogic/Common/HUD/HUDPopupManager.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/LevelStreamingManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameData.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManagerLoadModule.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager_Module.h"
#include "Gamelogic/Common/Movie/MoviePlayer.h"
#include "Gamelogic/Common/Startup/StartupControlKVR300.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "SaveLoadRom.h"
#include "host/faults.h"
#include "host/host.h"
#include "nn/fs.h"

namespace SaveLoadBootTest_cpp {

namespace {

using SGM = SaveGameManager;
using Module = SaveGameManager_Module;
using Bytes = std::vector<uint8_t>;

constexpr GameObjHandle kSelf = GOGameObjMgrBC::kHandleCurrentLogic;
// Enough for the boot, a load, the level and a save with their one-second
// indicators; the movies are cut short to keep the runs brief.
constexpr unsigned kFrames = 200;
// The runs of bad files end this many frames after the hero touches the
// checkpoint, enough for its save to be asked for and refused; the boot's
// length before it follows the movie decoder's thread, so a busy machine
// takes more frames to get there, within the cap.
constexpr unsigned kFramesAfterTouch = 40;
constexpr unsigned kBadRunCap = 1000;
constexpr double kMovieSeconds = 0.05;
// The hero's pace, in units a frame, and how near he must come.
constexpr float kHeroStep = 1.0f;
constexpr float kReachDistance = 1.5f;
constexpr uint32_t kAnswerNo = 1;
// In a slot, from its state byte: the file manager's file count (at most 30).
constexpr size_t kSlotFileCountOffset = 13442;
constexpr uint8_t kCountPastTheRecord = 200;

std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

// Lines outlive the engine's heap: they are copied into the C library's.
void Record(const std::string& event)
{
    host::SystemAllocationScope system;
    Trace().emplace_back(event.data(), event.size());
}

std::string Vector(const float* v)
{
    char text[80];
    std::snprintf(text, sizeof text, "(%g, %g, %g)", v[0], v[1], v[2]);
    return text;
}

// The logic of an object, null when there is none.
template <class Logic>
const Logic* LogicOf(GameObjHandle handle)
{
    GOGameObj* object = handle != kNoGameObjHandle ? GOGameObjMgr::ResolveHandle(handle, false) : nullptr;
    if (object == nullptr || object->logicInstances == nullptr)
        return nullptr;
    return static_cast<const Logic*>(object->logicInstances->GetLogic());
}

// Traces each error pop-up and answers "no".
class PopupStandIn : public BaseLogic {
public:
    explicit PopupStandIn(const BaseArgs* args) : BaseLogic(0, args) {}

    void Init() override { HUDPopupManager::smhMyHandle = GLAPIGameObj::GetGameObj(kSelf, nullptr); }
    ~PopupStandIn() override { HUDPopupManager::smhMyHandle = kNoGameObjHandle; }

    uint32_t HandleMessage(uint32_t id, void* data) override
    {
        if (id != HUDPopupManager::kMsgShowError || data == nullptr)
            return BaseLogic::HandleMessage(id, data);
        const auto* popup = static_cast<const HUDPopupManager_PopupMsgData*>(data);
        Record("error pop-up " + std::to_string(popup->mucKind));
        if (popup->mhRequester != kNoGameObjHandle) {
            Module::PopupAnswer answer{kAnswerNo, popup->mucKind};
            gpAPILogic->SendMessage(popup->mhRequester, nullptr, Module::kMsgPopupAnswer, &answer);
        }
        return 1;
    }
};

// A new game in this slot whatever the file holds, when not negative.
int32_t sNewGameSlot = -1;

// The front screen: load, then continue or a new game, into the level.
class FrontScreenStandIn : public BaseLogic {
public:
    explicit FrontScreenStandIn(const BaseArgs* args) : BaseLogic(1, args)
    {
        SetStateFn(0, static_cast<StepFn>(&FrontScreenStandIn::Step), nullptr, nullptr, nullptr, nullptr, nullptr,
                   BaseObjectStateEntry::kNoParent);
        SetNextState(0, BaseObject::kExecutingSlot);
    }

    void Init() override
    {
        mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
        GLAPIGameObj::AddGroupMask(kSelf, nullptr, GameManager::kGroupFrontScreen);
    }

    ~FrontScreenStandIn() override
    {
        if (!mScenery.empty())
            Record("scenery streamed in " + mScenery + " the section was ready");
    }

    uint32_t HandleMessage(uint32_t id, void* data) override
    {
        switch (id) {
        case GameManager::kMsgFrontScreen:
            if (!mbShown)
                ShowFrontScreen();
            return 1;
        case SaveGameManagerLoadModule::kMsgLoadDoneAutoSave:
        case Module::kMsgDone:
            if (mbLoading)
                LoadDone(id == SaveGameManagerLoadModule::kMsgLoadDoneAutoSave);
            return 1;
        default:
            return BaseLogic::HandleMessage(id, data);
        }
    }

private:
    void ShowFrontScreen()
    {
        mbShown = true;
        Record("front screen");
        // The level controller's table, for the one section of the level.
        StreamedSection section;
        section.muiSectionId = saverom::kLevelSection;
        section.mPackages.PushBack({saverom::kLevelPackage, StreamedSection::kFlagActivateWithSection});
        section.mPackages.PushBack({saverom::kSceneryPackage,
                                    StreamedSection::kFlagActivateWithSection | StreamedSection::kFlagDeferred});
        gpAPILogic->SendMessage(LevelStreamingManager::smhLevelStreamingManager, nullptr,
                                LevelStreamingManager::kMsgAddSection, &section);
        mbLoading = true;
        SGM::SaveGameMgrMsgParameters request{mhSelf, 0, 0};
        gpAPILogic->SendMessage(SGM::smhSaveManager, nullptr, SGM::kMsgLoad, &request);
    }

    void LoadDone(bool autoSave)
    {
        mbLoading = false;
        std::string slots;
        int32_t first = -1;
        for (uint32_t slot = 0; slot < SaveGameData::kSlotCount; ++slot) {
            const bool game = SGM::smSaveGameData.mSlots[slot].HoldsGame();
            slots += game ? "G" : "-";
            if (game && first < 0)
                first = static_cast<int32_t>(slot);
        }
        Record(std::string("load done, auto-save ") + (autoSave ? "on" : "off") + ", slots " + slots);
        uint32_t section = saverom::kLevelSection;
        if (first >= 0 && sNewGameSlot < 0) {
            SGM::smuiCurrentSaveSlot = static_cast<uint32_t>(first);
            SaveDataManager::LoadCommittedSaveData();
            section = GameManager::smuiCheckpointLevelSection;
            Record("continue slot " + std::to_string(first) + " at section " + std::to_string(section) +
                   ", checkpoint " + std::to_string(CheckpointUtil::GetCurrentCheckpointIndex()));
        } else {
            const uint32_t slot = sNewGameSlot < 0 ? 0 : static_cast<uint32_t>(sNewGameSlot);
            SGM::smuiCurrentSaveSlot = slot;
            gpAPILogic->SendMessage(SGM::smhSaveManager, nullptr, SGM::kMsgNewGame, nullptr);
            Record("new game in slot " + std::to_string(slot));
        }
        SGM::SetAutoSave(true);
        LevelStreamingManager::SetCurrentSection_MsgData request{section, 0};
        gpAPILogic->SendMessage(LevelStreamingManager::smhLevelStreamingManager, nullptr,
                                LevelStreamingManager::kMsgSetCurrentSection, &request);
        mbWaitingForSection = true;
        muiSection = section;
    }

    void Step(float)
    {
        WatchMovies();
        WatchScenery();
        if (!mbWaitingForSection)
            return;
        LevelStreamingManager::SectionAnswer_MsgData ready{muiSection, 0};
        gpAPILogic->SendMessage(LevelStreamingManager::smhLevelStreamingManager, nullptr,
                                LevelStreamingManager::kMsgIsSectionReadyEx, &ready);
        if (ready.mucAnswer == 0)
            return;
        mbWaitingForSection = false;
        Record("section " + std::to_string(muiSection) + " ready");
        ReportCheckpoint();
    }

    // The section's deferred package, once it is in. Its frame depends on
    // the loading thread: it is told when the program quits.
    void WatchScenery()
    {
        if (mScenery.empty() && GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, BUCRCGenerate("Tree")) != kNoGameObjHandle)
            mScenery = mbWaitingForSection ? "before" : "after";
    }

    // The logo movies as they start, once each.
    void WatchMovies()
    {
        const MoviePlayer* player = LogicOf<MoviePlayer>(Managers::smManagers[Managers::MANAGER_MOVIEPLAYER]);
        if (player == nullptr)
            return;
        for (uint32_t i = 0; i < player->GetEntryCount(); ++i) {
            const MoviePlayer::MovieData& entry = player->GetEntry(i);
            const std::string name = entry.mMovie.mszName;
            if (entry.mucState != MoviePlayer::ENTRY_PLAYING || name == mLastMovie)
                continue;
            mLastMovie = name;
            Record("movie " + name + " plays");
        }
    }

    // The checkpoint as the level has it: reached or not (its record in the
    // persistence arena), and the registry's current one.
    static void ReportCheckpoint()
    {
        const GameObjHandle handle = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, BUCRCGenerate("Checkpoint"));
        const Checkpoint* checkpoint = LogicOf<Checkpoint>(handle);
        if (checkpoint == nullptr)
            return;
        Record("checkpoint " + std::to_string(checkpoint->GetId()) + (checkpoint->IsReached() ? " reached" : " not reached") +
               ", current checkpoint " + std::to_string(CheckpointUtil::GetCurrentCheckpointIndex()) +
               ", restart point level " + std::to_string(GameManager::smuiCheckpointLevel) + " section " +
               std::to_string(GameManager::smuiCheckpointLevelSection));
    }

    GameObjHandle mhSelf = kNoGameObjHandle;
    uint32_t muiSection = 0;
    std::string mLastMovie;
    std::string mScenery;
    bool mbShown = false;
    bool mbLoading = false;
    bool mbWaitingForSection = false;
};

// The hero: at the player data's respawn point when there is a current
// checkpoint, else at its start (which becomes the respawn point); on a new
// game it walks to the checkpoint and touches it.
class SaveHeroStandIn : public BaseLogic {
public:
    explicit SaveHeroStandIn(const BaseArgs* args) : BaseLogic(1, args)
    {
        SetStateFn(0, static_cast<StepFn>(&SaveHeroStandIn::Step), nullptr, nullptr, nullptr, nullptr, nullptr,
                   BaseObjectStateEntry::kNoParent);
        SetNextState(0, BaseObject::kExecutingSlot);
    }

    void Init() override
    {
        PlayerDataInfo& player = PlayerData::smPlayerInfo;
        player.mhHero = GLAPIGameObj::GetGameObj(kSelf, nullptr);
        BUVector3 right, up, at, position;
        GLAPIGameObj::GetPos(kSelf, nullptr, &right, &up, &at, &position);
        mbWalking = !CheckpointUtil::HasCheckpoint();
        if (mbWalking) {
            const float start[3] = {position.x, position.y, position.z};
            std::copy(start, start + 3, player.mafRespawnPos);
            Record("hero at his start " + Vector(start));
            return;
        }
        const BUVector3 to(player.mafRespawnPos[0], player.mafRespawnPos[1], player.mafRespawnPos[2]);
        const BUVector3 respawnUp(player.mafRespawnAxes[1][0], player.mafRespawnAxes[1][1], player.mafRespawnAxes[1][2]);
        const BUVector3 respawnAt(player.mafRespawnAxes[2][0], player.mafRespawnAxes[2][1], player.mafRespawnAxes[2][2]);
        GLAPIGameObj::SetPos(kSelf, nullptr, &respawnUp, &respawnAt, &to);
        GLAPIGameObj::GetPos(kSelf, nullptr, &right, &up, &at, &position);
        const float now[3] = {position.x, position.y, position.z};
        Record("hero at the respawn point " + Vector(now) + ", spawn state " + std::to_string(player.muiRespawnValue));
    }

    // Non-zero: the program is ordered to close that many frames after the
    // hero touches the checkpoint.
    static inline unsigned smuiCloseAfterTouch = 0;

private:
    void Step(float)
    {
        if (muiUntilClose > 0 && --muiUntilClose == 0)
            host::RaiseCloseOrder();
        if (!mbWalking)
            return;
        BUVector3 right, up, at, position;
        GLAPIGameObj::GetPos(kSelf, nullptr, &right, &up, &at, &position);
        const GameObjHandle checkpoint = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, BUCRCGenerate("Checkpoint"));
        if (checkpoint == kNoGameObjHandle)
            return;
        BUVector3 cRight, cUp, cAt, target;
        GLAPIGameObj::GetPos(checkpoint, nullptr, &cRight, &cUp, &cAt, &target);
        BUVector3 way(target.x - position.x, target.y - position.y, target.z - position.z);
        const float distance = std::sqrt(way.x * way.x + way.y * way.y + way.z * way.z);
        if (distance <= kReachDistance) {
            mbWalking = false;
            muiUntilClose = smuiCloseAfterTouch;
            const float now[3] = {position.x, position.y, position.z};
            Record("hero touches the checkpoint at " + Vector(now));
            gpAPILogic->SendMessage(checkpoint, nullptr, CheckpointUtil::kMsgReach, nullptr);
            return;
        }
        const float scale = std::min(kHeroStep, distance) / distance;
        const BUVector3 next(position.x + way.x * scale, position.y + way.y * scale, position.z + way.z * scale);
        GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, &next);
    }

    bool mbWalking = false;
    unsigned muiUntilClose = 0;
};

// One slot of an image, as the file holds it.
std::string SlotRecord(const SaveGameSlot& slot)
{
    const AllGameSaveData& data = slot.mData;
    const CheckpointUtilSaveData& checkpoints = data.mCheckpointUtilSaveData;
    std::string text = std::string("state ") + (slot.HoldsGame() ? "game" : "empty");
    if (!slot.HoldsGame())
        return text;
    text += ", checkpoint level " + std::to_string(data.mGameSaveData.muiCheckpointLevel) + " section " +
            std::to_string(data.mGameSaveData.muiCheckpointSection) + " index " +
            std::to_string(data.mGameSaveData.muiCheckpointIndex);
    text += ", current checkpoint " + std::to_string(checkpoints.muiCurrentId) + " at " +
            Vector(checkpoints.mfPosition) + " up " + Vector(checkpoints.mfUp) + " front " +
            Vector(checkpoints.mfFront);
    for (const CheckpointRef& ref : checkpoints.mCheckpoints) {
        if (ref.muiCheckpointId == 0)
            continue;
        text += ", registered " + std::to_string(ref.muiCheckpointId) + " section " +
                std::to_string(ref.muiLevelSection) + " spawn " + std::to_string(ref.muiRespawnValue) +
                (ref.mbReached ? " reached" : " not reached");
    }
    text += ", persistence records " + std::to_string(data.mPersistanceSaveData.muiRecordCount);
    text += ", guard " + std::string(data.muiGuard == AllGameSaveData::kGuardWord ? "set" : "clear");
    return text;
}

class SaveLoadBootTest : public RestartingGameRunTest {
protected:
    unsigned Frames() const override { return muiFrames; }

    void SetUp() override
    {
        GameRunTest::SetUp();
        StartProgram();
    }

    void TearDown() override
    {
        StopProgram();
        SaveHeroStandIn::smuiCloseAfterTouch = 0;
        GameRunTest::TearDown();
    }

    // What a start of the program finds: the ROM, the classes, a clean
    // game state.
    void StartProgram() override
    {
        // Nothing of an earlier run's archives: the program mounts its own.
        nn::fs::Finalize();
        host::Config().moviePlaceholderSeconds = kMovieSeconds;
        host::Faults().Clear();
        ASSERT_TRUE(WriteRom("Data/Main.pak", saverom::MainPackage()));
        ASSERT_TRUE(WriteRom("Data/Boot.pak", saverom::BootPackage()));
        ASSERT_TRUE(WriteRom("Data/Level.pak", saverom::LevelPackage()));
        ASSERT_TRUE(WriteRom("Data/Scenery.pak", saverom::SceneryPackage()));
        for (const char* name : StartupControlKVR300::kMovieNames) {
            std::string path = std::string("video/") + name + ".moflex";
            std::replace(path.begin(), path.end(), '\\', '/');
            ASSERT_TRUE(WriteRom(path.c_str(), Bytes(16, 0x4D)));
        }
        ASSERT_TRUE(MountRom());
        TestLogicClasses::Add(saverom::kFrontScreenClass, &GLInstanciate<FrontScreenStandIn>);
        TestLogicClasses::Add(saverom::kPopupClass, &GLInstanciate<PopupStandIn>);
        TestLogicClasses::Add(saverom::kHeroClass, &GLInstanciate<SaveHeroStandIn>);
        ResetGameStatics();
        Trace().clear();
    }

    // The engine leaves the save archive mounted: a new program mounts it
    // afresh.
    void StopProgram() override
    {
        host::Faults().Clear();
        nn::fs::Finalize();
        ResetGameStatics();
        host::SystemAllocationScope system;
        Trace().clear();
        Trace().shrink_to_fit();
    }

    // The game's statics, as a new process has them.
    static void ResetGameStatics()
    {
        ResetSaveStatics();
        sNewGameSlot = -1;
    }

    // The program quits and starts again on the same save folder (the
    // archive's own files with the save).
    void Restart() { RestartingGameRunTest::Restart(SaveFolder()); }
    using RestartingGameRunTest::Restart;

    // A run of the program; its trace, one line per event.
    std::string Run()
    {
        Trace().clear();
        EXPECT_TRUE(RunEngine());
        Record("quit; busy flags " + std::to_string(GameStateManager::smBusyFlag.GetCount()) + ", pause flags " +
               std::to_string(GameStateManager::smPauseFlag.GetCount()) + ", input masks " +
               std::to_string(GameStateManager::smInputMask.GetCount()));
        host::SystemAllocationScope system;
        std::string text;
        for (const std::string& line : Trace())
            text += line + "\n";
        return text;
    }

    void WriteSaveFile(const Bytes& bytes) const
    {
        host::SystemAllocationScope system;
        std::ofstream out(SavePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    unsigned muiFrames = kFrames;

    // The first run: a new game saved at the checkpoint.
    Bytes FirstRun(std::string& trace)
    {
        trace = Run();
        return SaveFile();
    }
};

TEST_F(SaveLoadBootTest, ANewGameSavedAtTheCheckpointContinuesThereAfterARestart)
{
    std::string text = "-- first run\n";
    std::string trace;
    const Bytes file = FirstRun(trace);
    text += trace;
    text += "-- the save file (" + std::to_string(file.size()) + " bytes)\n" + SlotRecords(file, SlotRecord);
    Restart();
    text += "-- second run\n" + Run();
    const Bytes after = SaveFile();
    text += std::string("-- the save file ") + (after == file ? "unchanged" : "changed") + "\n";
    goldentext::ExpectSame(text, "golden/SaveLoadBoot.txt", "SaveLoadBoot.actual.txt");
}

} // namespace

namespace {

// The error pop-ups of a run's trace, in order.
std::vector<uint32_t> Popups(const std::string& trace)
{
    static const std::string kPrefix = "error pop-up ";
    std::vector<uint32_t> kinds;
    for (size_t at = trace.find(kPrefix); at != std::string::npos; at = trace.find(kPrefix, at + 1))
        kinds.push_back(static_cast<uint32_t>(std::stoul(trace.substr(at + kPrefix.size()))));
    return kinds;
}

size_t SlotAt(uint32_t slot)
{
    return RestartingGameRunTest::kServiceWord + SaveGameData::kHeaderSize + slot * SaveGameSlot::kSize;
}

// Bad save files, as another program or a damaged card leaves them: each
// run ends in the game's error path, the hero starts a new game, and the
// checkpoint's automatic save never writes over the file.
TEST_F(SaveLoadBootTest, BadSaveFilesEndInTheErrorPathAndAreNeverWrittenOver)
{
    std::string trace;
    const Bytes good = FirstRun(trace);
    ASSERT_EQ(good.size(), SaveGameData::kSize + kServiceWord);
    const Folder folder = SaveFolder();
    const auto withVersion = [&good](uint8_t version) {
        Bytes bytes = good;
        bytes[kServiceWord] = version;
        return bytes;
    };
    Bytes longer = good;
    longer.push_back(0);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* fault;
        std::vector<uint32_t> popups;
    };
    // The first pop-up is the load's, answered "no" (keep the file); the
    // second refuses the checkpoint's save.
    const Case cases[] = {
        {"cut", Bytes(good.begin(), good.end() - 1), nullptr, {Module::kPopupWrongImage, Module::kPopupFailure}},
        {"cut to the service's word", Bytes(good.begin(), good.begin() + kServiceWord), nullptr,
         {Module::kPopupCorrupt, Module::kPopupFailure}},
        {"lengthened", longer, nullptr, {Module::kPopupWrongImage, Module::kPopupFailure}},
        {"older version", withVersion(SaveGameData::kVersion - 1), nullptr,
         {Module::kPopupWrongImage, Module::kPopupFailure}},
        {"newer version", withVersion(SaveGameData::kVersion + 1), nullptr,
         {Module::kPopupWrongImage, Module::kPopupFailure}},
        {"a read failure", good, "fs:save:read:desc=395@times=1", {Module::kPopupCorrupt, Module::kPopupFailure}},
    };
    muiFrames = kBadRunCap;
    SaveHeroStandIn::smuiCloseAfterTouch = kFramesAfterTouch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart(WithSaveFile(folder, c.bytes));
        std::string error;
        if (c.fault != nullptr) {
            ASSERT_TRUE(host::Faults().Add(c.fault, error)) << error;
        }
        const std::string run = Run();
        EXPECT_EQ(Popups(run), c.popups) << run;
        EXPECT_NE(run.find("new game in slot 0"), std::string::npos) << run;
        EXPECT_NE(run.find("hero touches the checkpoint"), std::string::npos) << run;
        EXPECT_EQ(SaveFile(), c.bytes);
    }
}

// Slot 0 holds a game whose file count runs past its record: the slot is
// kept as read (its owners bring the count into range when it is played),
// so a new game in slot 1 saves at the checkpoint without a pop-up and
// writes slot 0 back byte for byte.
TEST_F(SaveLoadBootTest, ASlotWithACountPastItsRecordSurvivesTheSaveOfAnotherSlot)
{
    std::string trace;
    const Bytes good = FirstRun(trace);
    ASSERT_EQ(good.size(), SaveGameData::kSize + kServiceWord);
    Bytes file = good;
    file[SlotAt(0) + kSlotFileCountOffset] = kCountPastTheRecord;
    Restart(WithSaveFile(SaveFolder(), file));
    sNewGameSlot = 1;
    const std::string run = Run();
    EXPECT_TRUE(Popups(run).empty()) << run;
    EXPECT_NE(run.find("load done, auto-save off, slots G--"), std::string::npos) << run;
    EXPECT_NE(run.find("new game in slot 1"), std::string::npos) << run;
    EXPECT_NE(run.find("hero touches the checkpoint"), std::string::npos) << run;
    const Bytes saved = SaveFile();
    ASSERT_EQ(saved.size(), file.size());
    EXPECT_EQ(Bytes(saved.begin() + SlotAt(0), saved.begin() + SlotAt(1)),
              Bytes(file.begin() + SlotAt(0), file.begin() + SlotAt(1)));
    EXPECT_NE(Bytes(saved.begin() + SlotAt(1), saved.begin() + SlotAt(2)),
              Bytes(file.begin() + SlotAt(1), file.begin() + SlotAt(2)));
}

// A save whose write fails (the header's write for want of room, or the
// flush after the first piece of the image) leaves the previous file whole:
// the next start loads it and continues at its checkpoint.
TEST_F(SaveLoadBootTest, ASaveInterruptedByAWriteFaultLeavesThePreviousFileReadable)
{
    struct Case {
        const char* fault;
        uint32_t popup;
    };
    const Case cases[] = {
        {"fs:save:write:desc=210", Module::kPopupNoSpace},
        {"fs:save:flush:desc=290", Module::kPopupFailure},
    };
    std::string trace;
    const Bytes good = FirstRun(trace);
    ASSERT_EQ(good.size(), SaveGameData::kSize + kServiceWord);
    const Folder folder = SaveFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Restart(folder);
        sNewGameSlot = 1;
        std::string error;
        ASSERT_TRUE(host::Faults().Add(c.fault, error)) << error;
        const std::string run = Run();
        EXPECT_NE(run.find("new game in slot 1"), std::string::npos) << run;
        EXPECT_EQ(Popups(run), std::vector<uint32_t>{c.popup}) << run;
        EXPECT_EQ(SaveFile(), good);
    }

    Restart();
    const std::string again = Run();
    EXPECT_TRUE(Popups(again).empty()) << again;
    EXPECT_NE(again.find("continue slot 0 at section 10, checkpoint 5"), std::string::npos) << again;
    EXPECT_NE(again.find("hero at the respawn point (12, 0, 34)"), std::string::npos) << again;
}

} // namespace

} // namespace SaveLoadBootTest_cpp
