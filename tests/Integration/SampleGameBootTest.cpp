// The sample game, the default ROM, played in this process twice on one
// save folder with the player's input scripts: the logo movies, the front
// screen, a new game whose save writes the file, the hero's run along the
// lane to the checkpoint, whose save writes it again, then the quit; the
// second run continues that slot, and the hero stands at the checkpoint
// with the health and the tech points he had there. The deck, pit and pillar of the hero's course stand
// beside the machinery, their objects moved with them; running on past the
// checkpoint, he falls into the pool beyond the machinery's far end. The
// checkpoint's save shows the saving icon. A save file cut short ends in the load's error
// pop-up and is kept byte for byte.
//
// The trace is taken once a frame and tells only what changed, never when:
// the logo movies are paced by the decoder's thread, so the frame the level
// arrives at varies from run to run.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "Engine/GECallTrace.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Camera/BaseCameraController.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Checkpoint/CheckpointUtil.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/HUD/HUDSaving.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameData.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager_Module.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Sample/SampleFrontScreen.h"
#include "Gamelogic/Sample/SampleGameLayout.h"
#include "Gamelogic/Sample/SampleHeroCourse4Layout.h"
#include "GoldenText.h"
#include "RestartingGameRunTest.h"
#include "SampleFrontEndFrames.h"
#include "host/applet.h"
#include "host/host.h"
#include "host/input_script.h"
#include "nn/fs.h"
#include "nn/hid.h"

namespace SampleGameBootTest_cpp {

namespace {

using SGM = SaveGameManager;
using Module = SaveGameManager_Module;

constexpr const char* kSaveScript = "input/SampleGameSave.txt";
constexpr const char* kContinueScript = "input/SampleGameContinue.txt";
// Enough for the boot, the level and the run to the checkpoint; and for
// the boot and the level of a continued game.
constexpr unsigned kSaveFrames = 700 + kSampleFrontEndFrames;
constexpr unsigned kContinueFrames = 400 + kSampleFrontEndFrames;
constexpr const char* kEachFrame = "PSPhysicMgr::Update";
// A frame with the level long loaded and the hero still where the game
// put him: the first run's stick starts later.
constexpr int64_t kStandingFrame = 290 + kSampleFrontEndFrames;

// The logic of an object, null when there is none.
template <class Logic>
const Logic* LogicOf(GameObjHandle handle)
{
    GOGameObj* object = handle != kNoGameObjHandle ? GOGameObjMgr::ResolveHandle(handle, false) : nullptr;
    if (object == nullptr || object->logicInstances == nullptr)
        return nullptr;
    return static_cast<const Logic*>(object->logicInstances->GetLogic());
}

template <class Logic>
const Logic* LogicNamed(const char* name)
{
    return LogicOf<Logic>(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, BUCRCGenerate(name)));
}

std::string Vector(const float* v)
{
    char text[80];
    std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f)", v[0], v[1], v[2]);
    return text;
}

std::string HeroValues()
{
    return "health " + std::to_string(HealthManager::smuiCurrentHealth) + " of " +
           std::to_string(HealthManager::smuiMaxHealth) + ", tech points " +
           std::to_string(PlayerData::smPlayerInfo.muiTechPoints);
}

// One slot of an image, as the file holds it.
std::string SlotRecord(const SaveGameSlot& slot)
{
    if (!slot.HoldsGame())
        return "empty";
    const AllGameSaveData& data = slot.mData;
    return "game, checkpoint " + std::to_string(data.mCheckpointUtilSaveData.muiCurrentId) + " section " +
           std::to_string(data.mGameSaveData.muiCheckpointSection) + " at " +
           Vector(data.mCheckpointUtilSaveData.mfPosition) + ", tech points " +
           std::to_string(data.mPlayerDataSaveData.muiTechPoints);
}

// What a run shows, line by line, as it changes.
class Watch {
public:
    explicit Watch(std::string saveFile) : mSaveFile(std::move(saveFile)) { muSaveSize = SaveSize(); }

    void OnFrame(int64_t frame)
    {
        WatchFrontScreen();
        if (frame == kStandingFrame) {
            TellHero();
            TellDeck();
        }
        WatchCheckpoint();
        WatchWater();
        WatchSaveFile();
        WatchSavingIcon();
    }

    const std::string& Text() const { return mText; }
    const std::vector<uint32_t>& Popups() const { return mPopups; }
    void Add(const std::string& line) { mText += line + "\n"; }

private:
    void WatchFrontScreen()
    {
        const auto* front = LogicNamed<SampleFrontScreen>(samplegame::kFrontScreenName);
        if (front == nullptr)
            return;
        if (front->IsShown() && !mbFrontShown) {
            mbFrontShown = true;
            Add("front screen");
        }
        for (; mPopups.size() < front->GetPopupCount() && mPopups.size() < SampleFrontScreen::kMaxPopups;) {
            mPopups.push_back(front->GetPopupKind(static_cast<uint32_t>(mPopups.size())));
            Add("error pop-up " + std::to_string(mPopups.back()));
        }
    }

    void TellHero()
    {
        const GOGameObj* hero = GOGameObjMgrBC::ResolveHandle(PlayerData::smPlayerInfo.mhHero, false);
        if (hero == nullptr) {
            Add("no hero yet");
            return;
        }
        mbHeroSeen = true;
        muiCheckpoint = CheckpointUtil::GetCurrentCheckpointIndex();
        const BUVector3 at = hero->worldMatrix.GetRow(3);
        const float where[3] = {at.x, at.y, at.z};
        Add("hero at " + Vector(where) + ", slot " + std::to_string(SGM::smuiCurrentSaveSlot) + ", checkpoint " +
            std::to_string(CheckpointUtil::GetCurrentCheckpointIndex()) + ", " + HeroValues());
    }

    // The deck's course, moved beside the machinery: its landing object
    // where the move put it, and its indoor area around the pit there.
    void TellDeck()
    {
        using namespace samplehero::course4;
        const auto& by = samplegame::kDeckOffset;
        const GameObjHandle landing = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, BUCRCGenerate(kLandingName));
        const GameObjHandle area = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ZONE, BUCRCGenerate(kIndoorAreaName));
        if (landing == kNoGameObjHandle || area == kNoGameObjHandle) {
            Add("no deck");
            return;
        }
        BUVector3 at;
        GLAPIGameObj::GetPos(landing, nullptr, nullptr, nullptr, nullptr, &at);
        const float where[3] = {at.x, at.y, at.z};
        const BUVector3 pit((kPitMinX + kPitMaxX) / 2 + by[0], samplehero::kFloorY - 1.0f + by[1], (kPitMinZ + kPitMaxZ) / 2 + by[2]);
        const BUVector3 unmoved(pit.x - by[0], pit.y - by[1], pit.z - by[2]);
        Add("deck landing at " + Vector(where) + ", the pit " +
            (gpAPIZone->IsPointInZone(area, nullptr, pit) ? "in" : "out of") + " the indoor area, where it was " +
            (gpAPIZone->IsPointInZone(area, nullptr, unmoved) ? "in" : "out of") + " it");
    }

    void WatchCheckpoint()
    {
        const uint32_t checkpoint = CheckpointUtil::GetCurrentCheckpointIndex();
        if (!mbHeroSeen || checkpoint == muiCheckpoint)
            return;
        muiCheckpoint = checkpoint;
        Add("checkpoint " + std::to_string(checkpoint) + " reached, " + HeroValues());
    }

    // The pool past the machinery: the hero runs on into it.
    void WatchWater()
    {
        const auto* hero = LogicOf<Vantor>(PlayerData::smPlayerInfo.mhHero);
        if (mbInWater || hero == nullptr || hero->GetCurrentMainModuleType() != Vantor::VNMODULE_FALLINWATER)
            return;
        mbInWater = true;
        const GOGameObj* object = GOGameObjMgrBC::ResolveHandle(PlayerData::smPlayerInfo.mhHero, false);
        const BUVector3 at = object->worldMatrix.GetRow(3);
        Add("hero in the water, " + std::string(at.z > samplegame::kPoolOffset[2] ? "past" : "short of") +
            " the machinery's far end");
    }

    uintmax_t SaveSize() const
    {
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(mSaveFile, error);
        return error ? 0 : size;
    }

    void WatchSaveFile()
    {
        const uintmax_t now = SaveSize();
        if (now == muSaveSize)
            return;
        muSaveSize = now;
        Add("save file of " + std::to_string(now) + " bytes");
    }

    void WatchSavingIcon()
    {
        const auto* icon = LogicOf<HUDSaving>(HUDManager::smHudData[HUDSaving::kHUDEntry].object);
        const bool shown = icon != nullptr && icon->IsShown();
        if (shown == mbSavingShown)
            return;
        mbSavingShown = shown;
        Add(shown ? "saving icon shown" : "saving icon hidden");
    }

    std::string mSaveFile;
    std::string mText;
    std::vector<uint32_t> mPopups;
    uintmax_t muSaveSize = 0;
    uint32_t muiCheckpoint = 0;
    bool mbFrontShown = false;
    bool mbHeroSeen = false;
    bool mbSavingShown = false;
    bool mbInWater = false;
};

class SampleGameBootTest : public RestartingGameRunTest {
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
        GameRunTest::TearDown();
    }

    // The ROM as the build wrote it, every file of it.
    void StartProgram() override
    {
        nn::fs::Finalize();
        ResetGameStatics();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(GAME_SAMPLE_ROM_DIR)) {
            if (!entry.is_regular_file())
                continue;
            host::SystemAllocationScope system;
            std::ifstream in(entry.path(), std::ios::binary);
            const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::string path = std::filesystem::relative(entry.path(), GAME_SAMPLE_ROM_DIR).string();
            ASSERT_TRUE(WriteRom(path.c_str(), bytes)) << path;
        }
        ASSERT_TRUE(MountRom());
        GECallTrace::SetListener(&SampleGameBootTest::OnCall, this);
    }

    void StopProgram() override
    {
        GECallTrace::SetListener(nullptr, nullptr);
        nn::hid::Finalize();
        host::SetInputSource(nullptr);
        nn::fs::Finalize();
        ResetGameStatics();
    }

    // The game's statics, as a new process has them.
    static void ResetGameStatics()
    {
        ResetSaveStatics();
        for (HUDElementData& entry : HUDManager::smHudData)
            entry = HUDElementData{};
        CameraManager::smhMyHandle = kNoGameObjHandle;
        BaseCameraController::ResetAlternateInput();
        PlayerData::smPlayerInfo = PlayerData::PlayerInfo{kNoGameObjHandle, kNoGameObjHandle};
        HealthManager::smuiCurrentHealth = 0;
        HealthManager::smuiMaxHealth = 0;
    }

    // The program quits and starts again for this many frames.
    void Restart(const Folder& folder, unsigned frames)
    {
        muiFrames = frames;
        RestartingGameRunTest::Restart(folder);
    }

    // A run of the program on the input script; its trace.
    std::string Run(const char* script)
    {
        {
            host::SystemAllocationScope system;
            std::string error;
            EXPECT_TRUE(host::LoadInputScript(goldentext::SourcePath(script), error)) << error;
            mWatch = std::make_unique<Watch>(SavePath());
            mLastFrame = -1;
        }
        nn::hid::Initialize();
        EXPECT_TRUE(RunEngine());
        host::SystemAllocationScope system;
        mWatch->Add("quit; busy flags " + std::to_string(GameStateManager::smBusyFlag.GetCount()) + ", pause flags " +
                    std::to_string(GameStateManager::smPauseFlag.GetCount()));
        std::string text = mWatch->Text();
        mPopups = mWatch->Popups();
        mWatch.reset();
        return text;
    }

    unsigned muiFrames = kSaveFrames;
    // The error pop-ups of the last run, in order.
    std::vector<uint32_t> mPopups;

private:
    static void OnCall(const char* call, void* cookie)
    {
        auto* self = static_cast<SampleGameBootTest*>(cookie);
        const int64_t frame = host::PresentedFrames();
        if (std::string_view(call) != kEachFrame || frame == self->mLastFrame || self->mWatch == nullptr)
            return;
        self->mLastFrame = frame;
        host::SystemAllocationScope system;
        self->mWatch->OnFrame(frame);
    }

    std::unique_ptr<Watch> mWatch;
    int64_t mLastFrame = -1;
};

TEST_F(SampleGameBootTest, ANewGameSavedAtTheCheckpointContinuesThereWithTheSameValues)
{
    std::string text = "-- first run\n" + Run(kSaveScript);
    const Bytes file = SaveFile();
    text += "-- the save file\n" + SlotRecords(file, SlotRecord);
    Restart(SaveFolder(), kContinueFrames);
    text += "-- second run\n" + Run(kContinueScript);
    text += std::string("-- the save file ") + (SaveFile() == file ? "unchanged" : "changed") + "\n";
    goldentext::ExpectSame(text, "golden/SampleGameBoot.txt", "SampleGameBoot.actual.txt");
}

// A save file cut short: the load answers with its error pop-up (kept
// "no", the file kept), a new game starts in slot 0, and the checkpoint's
// save is refused rather than written over the file. One test per cut, so
// each runs the game twice, not three times.
class SampleGameBootCutTest : public SampleGameBootTest {
protected:
    // The good file a first run saves, cut to keep bytes (negative: that
    // many fewer than the whole). The expected pop-ups live on the stack:
    // the heap the test allocates from is laid anew by the game's run.
    void ExpectRefusedAndKept(long keep, const std::array<uint32_t, 2>& popups)
    {
        Run(kSaveScript);
        const Bytes good = SaveFile();
        ASSERT_EQ(good.size(), SaveGameData::kSize + kServiceWord);
        const Bytes cut(good.begin(), keep < 0 ? good.end() + keep : good.begin() + keep);
        Restart(WithSaveFile(SaveFolder(), cut), kSaveFrames);
        const std::string run = Run(kSaveScript);
        ASSERT_EQ(mPopups.size(), popups.size()) << run;
        EXPECT_TRUE(std::equal(popups.begin(), popups.end(), mPopups.begin())) << run;
        EXPECT_NE(run.find("slot 0, checkpoint 0"), std::string::npos) << run;
        EXPECT_NE(run.find("checkpoint 1 reached"), std::string::npos) << run;
        EXPECT_EQ(SaveFile(), cut);
    }
};

TEST_F(SampleGameBootCutTest, ASaveFileCutByAByteEndsInTheLoadErrorAndIsKept)
{
    ExpectRefusedAndKept(-1, {Module::kPopupWrongImage, Module::kPopupFailure});
}

TEST_F(SampleGameBootCutTest, ASaveFileCutToTheEnginesWordEndsInTheLoadErrorAndIsKept)
{
    ExpectRefusedAndKept(long(kServiceWord), {Module::kPopupCorrupt, Module::kPopupFailure});
}

} // namespace

} // namespace SampleGameBootTest_cpp
