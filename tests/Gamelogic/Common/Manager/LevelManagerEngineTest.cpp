// The level manager over the engine's own package table: packages written
// to a temporary game card, loaded on their threads (joined each frame) and
// stepped by the package manager's update before the level manager's.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GameLogic/GLAPICity.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Loading/LDLoader.h"
#include "Engine/Package/PKPackageTestFixture.h"
#include "Gamelogic/Common/Manager/LevelManager.h"

namespace LevelManagerEngineTest_cpp {

namespace {

using LM = LevelManager;

// These ids are also the record indices in the table that SetUp loads: 2 is package A and depends
// on 3, package B, while 5 is package C and depends on nothing.
constexpr uint32_t kLevel = 2;
constexpr uint32_t kDependency = 3;
constexpr uint32_t kOther = 5;
// Both message stubs ignore the handle they receive, so this value need not belong to a real
// object.
constexpr GameObjHandle kListener = 0x00990001;

// One captured message. The defaulted equality lets a test compare whole vectors, which checks the
// order and number of messages as well as their contents.
struct Notice {
    uint32_t id;
    uint32_t package;

    bool operator==(const Notice&) const = default;
};

romwriter::PackageInfoRecord Info(unsigned int index, std::string baseName, std::vector<uint16_t> dependencies = {})
{
    romwriter::PackageInfoRecord record;
    record.index = index;
    record.baseName = std::move(baseName);
    record.dependencies = std::move(dependencies);
    return record;
}

class LevelManagerEngineTest : public PKPackageTest {
protected:
    // The message stubs capture nothing and so cannot reach the fixture's members; they write here
    // instead. The vector outlives each fixture, which is why SetUp and TearDown both clear it.
    static std::vector<Notice>& Notices()
    {
        static std::vector<Notice> notices;
        return notices;
    }

    void SetUp() override
    {
        PKPackageTest::SetUp();
        // The files must exist before Mount, and their names without the extension match the base
        // names in the table below.
        for (const char* name : {"A", "B", "C"})
            Write(std::string(name) + ".pak", romwriter::MinimalPackage());
        Mount();
        // The stream is given a pointer into this buffer, so the buffer has to stay alive until
        // LoadChunk has returned.
        const romwriter::Bytes bytes =
            romwriter::PackagesInfoChunk({Info(kLevel, "A", {kDependency}), Info(kDependency, "B"), Info(kOther, "C")})
                .Build();
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned int>(bytes.size()),
                           BUStream::kAccRead);
        LDChunk chunk;
        ASSERT_TRUE(chunk.Read(stream));
        LDLoader::GetLoader(CM_CHUNK_PACKAGES_INFO)->LoadChunk(chunk, stream, nullptr);

        // Kept so that TearDown can put the globals back; they are about to point into this
        // fixture, which is destroyed after the test.
        mpPreviousPackage = gpAPIPackage;
        mpPreviousCity = gpAPICity;
        mpPreviousLogic = gpAPILogic;
        mPackages.Init();
        gpAPIPackage = mPackages.GetAPI();
        mCity.Init();
        gpAPICity = mCity.GetAPI();
        mLogic = APILogic{};
        mLogic.FillNotInit();
        // The package id is copied out during the call, so a notice stays valid even if the level
        // record changes later.
        mLogic.SendMessage = [](GameObjHandle, GetObjParams*, uint32_t id, void* data) -> uint32_t {
            Notices().push_back({id, static_cast<LM::Level*>(data)->muiPackageId});
            return 1;
        };
        // Here the payload is raw bytes whose first four are the package id. The memcpy reads them
        // without assuming any alignment.
        mLogic.PostMessage = [](GameObjHandle, GetObjParams*, uint32_t id, const void* data, uint32_t, EngineStates_e) {
            uint32_t package = 0;
            std::memcpy(&package, data, sizeof(package));
            Notices().push_back({id, package});
        };
        gpAPILogic = &mLogic;
        Notices().clear();
        LM::ResetAll();
        LM::smhObjToNotify.PushBack(kListener);
    }

    void TearDown() override
    {
        // Runs while the globals still point at this fixture's APIs, before the earlier ones are
        // restored.
        LM::ResetAll();
        Notices().clear();
        gpAPIPackage = mpPreviousPackage;
        gpAPICity = mpPreviousCity;
        gpAPILogic = mpPreviousLogic;
        PKPackageTest::TearDown();
    }

    // One frame: the current load's thread is joined, the package manager
    // updates, then the level manager.
    void Frame()
    {
        // Joining first means a frame never depends on how far the loading thread happened to get.
        JoinCurrentLoad();
        Mgr().Update(0.0f, false);
        LM::UpdateLevels();
    }

    // Frames until the record reaches the state; false after the guard.
    bool RunUntil(uint32_t id, uint8_t state)
    {
        // At least one frame runs even if the state already matches. The record must exist
        // beforehand, because the lookup result is dereferenced directly.
        for (int guard = 0; guard < 32; ++guard) {
            Frame();
            if (LM::FindLevel(id, false)->muiCurrentState == state)
                return true;
        }
        return false;
    }

    // Empties the list, so each check sees just the messages sent since the previous call.
    std::vector<Notice> Take()
    {
        std::vector<Notice> notices = Notices();
        Notices().clear();
        return notices;
    }

    GLAPIPackage mPackages;
    GLAPICity mCity;
    APILogic mLogic{};
    APIPackage* mpPreviousPackage = nullptr;
    APICity* mpPreviousCity = nullptr;
    APILogic* mpPreviousLogic = nullptr;
};

TEST_F(LevelManagerEngineTest, LoadPrepareActivateAndKillARealPackage)
{
    LM::LoadLevel(kLevel, nullptr);
    ASSERT_TRUE(RunUntil(kLevel, LM::LEVELSTATE_LOADED));
    // The test asked for kLevel alone; its dependency came in through the package table.
    EXPECT_TRUE(gpAPIPackage->IsLoaded(kDependency));
    EXPECT_EQ(Take(), (std::vector<Notice>{{LM::kMsgLevelLoaded, kLevel}}));

    // No cities here: prepared at once.
    EXPECT_EQ(LM::PrepareLevel(kLevel, nullptr), 0u);
    EXPECT_EQ(Take(), (std::vector<Notice>{{LM::kMsgLevelPrepared, kLevel}}));

    EXPECT_EQ(LM::ActivateLevel(kLevel, nullptr), 1u);
    // Activation spans two frames: after the first the camera mask is set but the record still
    // reads loaded, and after the second it reads active.
    Frame();
    EXPECT_EQ(gpAPIPackage->GetRenderCamMask(kLevel), LM::kRenderCamMaskAll);
    EXPECT_EQ(LM::FindLevel(kLevel, false)->muiCurrentState, LM::LEVELSTATE_LOADED);
    Frame();
    EXPECT_TRUE(gpAPIPackage->IsActivated(kLevel));
    EXPECT_EQ(LM::FindLevel(kLevel, false)->muiCurrentState, LM::LEVELSTATE_ACTIVE);
    EXPECT_EQ(Take(), (std::vector<Notice>{{LM::kMsgLevelActivated, kLevel}}));

    const LM::LevelActivationData kill{kNoGameObjHandle, LM::kRequestWaitDependencies, LOADING_PRIORITY_NORMAL};
    LM::KillLevel(kLevel, &kill);
    ASSERT_TRUE(RunUntil(kLevel, LM::LEVELSTATE_NONE));
    EXPECT_TRUE(gpAPIPackage->IsUnloaded(kLevel));
    EXPECT_EQ(Take(), (std::vector<Notice>{{LM::kMsgKillLevel, kLevel}}));
}

TEST_F(LevelManagerEngineTest, ReloadAskedDuringTheUnloadEndsLoaded)
{
    LM::LoadLevel(kLevel, nullptr);
    ASSERT_TRUE(RunUntil(kLevel, LM::LEVELSTATE_LOADED));
    LM::KillLevel(kLevel, nullptr);
    LM::LoadLevel(kOther, nullptr);
    LM::LoadLevel(kLevel, nullptr);
    // Drops the messages so far, so the kill notice looked for below has to come from the frames
    // that follow. No frame has run since the kill, hence the unloading state.
    Take();
    EXPECT_EQ(LM::FindLevel(kLevel, false)->muiCurrentState, LM::LEVELSTATE_UNLOADING);
    ASSERT_TRUE(RunUntil(kLevel, LM::LEVELSTATE_LOADED));
    EXPECT_TRUE(gpAPIPackage->IsLoaded(kLevel));
    EXPECT_TRUE(gpAPIPackage->IsLoaded(kOther));
    const std::vector<Notice> notices = Take();
    // Searched for rather than compared as a whole list, since loading kOther can add notices of
    // its own.
    EXPECT_NE(std::find(notices.begin(), notices.end(), Notice{LM::kMsgKillLevel, kLevel}), notices.end());
    EXPECT_EQ(notices.back(), (Notice{LM::kMsgLevelLoaded, kLevel}));

    // An unload by someone else settles the record at none with a notice.
    gpAPIPackage->Unload(kLevel);
    ASSERT_TRUE(RunUntil(kLevel, LM::LEVELSTATE_NONE));
    EXPECT_EQ(Take().back(), (Notice{LM::kMsgKillLevel, kLevel}));
}

} // namespace

} // namespace LevelManagerEngineTest_cpp
