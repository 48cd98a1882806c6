// The controllers in the level flow: a level table with two streamed
// sections, the global level controller declaring them, the streaming and
// level managers moving between them over a package table whose loads take
// frames, and a section controller for each section.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "../../Common/Manager/FakePackageTable.h"
#include "../../Common/Manager/LevelTableFixture.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Gamelogic/BaseGameplay/Streaming/SectionController.h"
#include "Gamelogic/BaseGameplay/Streaming/StreamingCheckTrigger.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GlobalLevelController.h"
#include "Gamelogic/Common/Manager/LevelManager.h"
#include "Gamelogic/Common/Manager/LevelStreamingManager.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Common/Util/TimeStamp.h"
#include "StreamingObjFixture.h"

namespace SectionStreamingFlowTest_cpp {

namespace {

using SC = SectionController;
using SCT = StreamingCheckTrigger;
using LSM = LevelStreamingManager;
using GLC = GlobalLevelController;
using LM = LevelManager;

constexpr uint32_t kSectionA = 60;
constexpr uint32_t kSectionB = 61;
constexpr uint32_t kControllerA = 0xA0A0;
constexpr uint32_t kControllerB = 0xB0B0;
constexpr uint32_t kTriggerName = 0x5C7;
constexpr uint32_t kListenerName = 0x104;
constexpr uint32_t kCheckAction = 0xC4EC;
constexpr uint32_t kContextB = 2;
constexpr uint32_t kFrameLimit = 60;

class SectionStreamingFlowTest : public StreamingObjFixture {
protected:
    void SetUp() override
    {
        StreamingObjFixture::SetUp();
        LM::ResetAll();
        GameManager::ResetAll();
        mpPreviousPackageApi = gpAPIPackage;
        mPackageApi = mPackageTable.Table();
        gpAPIPackage = &mPackageApi;
        mTable.emplace();
        // Section B keeps a deferred package that streams in after it is ready.
        mTable->SetLevelTable(
            {{500,
              10,
              0,
              0,
              {},
              {{kSectionA, kControllerA, {{70, 0, 1}}}, {kSectionB, kControllerB, {{71, 0, 1}, {72, 1, 1}}}}}});
        mPackageTable.packages[72].loadFrames = 5;

        mhHero = Recorder("hero", 0x1E0)->GetHandle();
        PlayerData::smPlayerInfo.mhHero = mhHero;
        PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT] = Recorder("lens0", 0x1E1)->GetHandle();
        PlayerData::smPlayerInfo.muiPlayerContext = PlayerDataInfo::kStartPlayerContext;
        Recorder("postfx", 0x101);
        Recorder("lens", 0x102);
        Recorder("section", 0x103);
        Recorder("loading", SCT::kLoadingScreenName);
        GOGameObj* listener = Recorder("listener", kListenerName);
        Logic(listener)->mOnMessage = [this](TestLogic&, uint32_t id, void*) {
            if (id == TriggerUtil::kMsgDoAction)
                mFiredFrames.push_back(muiFrame);
            return 1u;
        };

        GOGameObj* streaming = Game("LevelStreamingManager");
        mNames[streaming->GetHandle()] = "streaming";
        mpStreaming = As<LSM>(streaming);
        GOGameObj* global = Game("GlobalLevelController");
        Instance(global)->PostInit();

        ArgsRecord check(0x5C7, 20);
        check.U32(SCT::kLoadingScreenOffset, 1).Actions(SCT::kReadyListOffset, {{kListenerName, kCheckAction}});
        mCheckRecord = check;
        mpTrigger = Make("StreamingCheckTrigger", mCheckRecord, kTriggerName, "trigger");
        // Section A starts nothing; section B's ready list starts the check.
        mRecordA = Controller(0, {});
        mRecordB = Controller(kContextB, {{kTriggerName, SCT::kActionStart}});
        mpControllerA = Make("SectionController", mRecordA, kControllerA, "controllerA");
        mpControllerB = Make("SectionController", mRecordB, kControllerB, "controllerB");
        Instance(mpControllerA)->PostInit();
        Instance(mpControllerB)->PostInit();
    }

    void TearDown() override
    {
        mpStreaming = nullptr;
        LM::ResetAll();
        GameManager::ResetAll();
        TimeStamp::smbCalculateTime = true;
        LSM::smuiSavedSectionIndex = 0;
        GLC::smbRestarting = false;
        GLC::smuiLastSectionReady = GLC::kNoSection;
        mTable.reset();
        // The saved families belong to the base fixture's engine: they go back
        // before it tears down, so nothing is left pointing into its freed memory.
        gpAPIPackage = mpPreviousPackageApi;
        StreamingObjFixture::TearDown();
    }

    static ArgsRecord Controller(uint32_t context, const std::vector<std::pair<uint32_t, uint32_t>>& ready)
    {
        ArgsRecord record(0x5EC, 36);
        record.U32(SC::kContextOffset, context)
            .U32(SC::kPostFxObjectOffset, 0x101)
            .U32(SC::kLensObjectOffset, 0x102)
            .U32(SC::kSectionObjectOffset, 0x103)
            .U32(SC::kDomeOffset, SC::kNoName)
            .Actions(SC::kReadyListOffset, ready);
        return record;
    }

    // One frame: the package system, the level manager, the flush, then the
    // check trigger's logic.
    void Frame()
    {
        ++muiFrame;
        mPackageTable.Frame();
        LM::UpdateLevels();
        Flush();
        StreamingObjFixture::Frame(mpTrigger, 1.0f / 30.0f);
        if (mbWasPrepared == 0 && mpStreaming->IsSectionPrepared(kSectionB))
            mbWasPrepared = muiFrame;
    }

    // Frames until the condition holds; false when it never did.
    bool RunUntil(const std::function<bool()>& done)
    {
        for (uint32_t i = 0; i < kFrameLimit; ++i) {
            if (done())
                return true;
            Frame();
        }
        return done();
    }

    void GoTo(uint32_t section, uint32_t flags = 0)
    {
        LSM::SetCurrentSection_MsgData request{section, flags};
        gpAPILogic->SendMessage(LSM::smhLevelStreamingManager, nullptr, LSM::kMsgSetCurrentSection, &request);
    }

    // Runs until the controller was told its section is ready n times.
    bool ReadyTimes(const std::string& controller, size_t n)
    {
        return RunUntil([&] { return Count("Post " + controller + " " + Hex(SC::kMsgSectionReady)) >= n; });
    }

    struct Applied {
        size_t postFx, lens, section, context;
    };
    Applied Now() const
    {
        return {Count("Send postfx " + Hex(SC::kMsgInitAllPostFx)), Count("Send lens " + Hex(SC::kMsgLensCamera)),
                Count("Send section " + Hex(SC::kMsgSectionApplied)),
                Count("Send hero " + Hex(PlayerData::kMsgPlayerContextChanged))};
    }
    static void ExpectDelta(const Applied& before, const Applied& after, Applied delta, const char* step)
    {
        EXPECT_EQ(after.postFx - before.postFx, delta.postFx) << step;
        EXPECT_EQ(after.lens - before.lens, delta.lens) << step;
        EXPECT_EQ(after.section - before.section, delta.section) << step;
        EXPECT_EQ(after.context - before.context, delta.context) << step;
    }

    FakePackageTable mPackageTable;
    APIPackage mPackageApi{};
    APIPackage* mpPreviousPackageApi = nullptr;
    std::optional<LevelTableFixture> mTable;
    LSM* mpStreaming = nullptr;
    GameObjHandle mhHero = kNoGameObjHandle;
    ArgsRecord mCheckRecord{0, 12};
    ArgsRecord mRecordA{0, 12};
    ArgsRecord mRecordB{0, 12};
    GOGameObj* mpTrigger = nullptr;
    GOGameObj* mpControllerA = nullptr;
    GOGameObj* mpControllerB = nullptr;
    std::vector<uint32_t> mFiredFrames;
    uint32_t mbWasPrepared = 0;
};

TEST_F(SectionStreamingFlowTest, ControllersRegisterAndApplyTheirSectionOncePerChange)
{
    EXPECT_EQ(Count("Send streaming " + Hex(LSM::kMsgRegisterController)), 2u);
    ASSERT_NE(mpStreaming->FindSection(kSectionA), nullptr);
    EXPECT_EQ(mpStreaming->FindSection(kSectionA)->mhController, mpControllerA->GetHandle());
    EXPECT_EQ(mpStreaming->FindSection(kSectionB)->mhController, mpControllerB->GetHandle());

    Applied before = Now();
    GoTo(kSectionA);
    ASSERT_TRUE(ReadyTimes("controllerA", 1));
    ExpectDelta(before, Now(), {1, 1, 1, 1}, "first section");
    EXPECT_EQ(PlayerData::smPlayerInfo.muiPlayerContext, 0u);

    // A reload of the same section applies it again: only the section
    // object hears of it.
    before = Now();
    GoTo(kSectionA, LSM::kSectionFlagReload);
    ASSERT_TRUE(ReadyTimes("controllerA", 2));
    ExpectDelta(before, Now(), {0, 0, 1, 0}, "reload");

    before = Now();
    GoTo(kSectionB);
    ASSERT_TRUE(ReadyTimes("controllerB", 1));
    ExpectDelta(before, Now(), {1, 1, 1, 1}, "other section");
    EXPECT_EQ(PlayerData::smPlayerInfo.muiPlayerContext, kContextB);
    EXPECT_EQ(Count("Post controllerA " + Hex(SC::kMsgSectionReady)), 2u);
}

// Section B's ready list starts the check while its deferred package still
// streams in: the loading screen shows, and the list fires in the frame the
// section is complete.
TEST_F(SectionStreamingFlowTest, StreamingCheckFiresInTheFrameTheSectionIsComplete)
{
    GoTo(kSectionB);
    ASSERT_TRUE(ReadyTimes("controllerB", 1));
    EXPECT_EQ(Count("Send loading " + Hex(SCT::kMsgActivate)), 1u);
    EXPECT_TRUE(mFiredFrames.empty());
    ASSERT_TRUE(RunUntil([&] { return !mFiredFrames.empty(); }));
    EXPECT_EQ(mFiredFrames, std::vector<uint32_t>{mbWasPrepared});
    EXPECT_EQ(Count("Send streaming " + Hex(LSM::kMsgActivateOnRequest)), 1u);
    EXPECT_EQ(Count("Send loading " + Hex(SCT::kMsgDeActivate)), 1u);
}

TEST_F(SectionStreamingFlowTest, RespawnCancelsAStreamingCheck)
{
    GoTo(kSectionA);
    ASSERT_TRUE(ReadyTimes("controllerA", 1));
    // Started by hand while section B streams in, then cancelled.
    GoTo(kSectionB);
    uint32_t action[3] = {12, SCT::kActionStart, 1};
    ActionContext context(kNoGameObjHandle, 0);
    context.mpAction = reinterpret_cast<const BaseArgs*>(action);
    Send(mpTrigger, TriggerUtil::kMsgDoAction, &context);
    Frame();
    EXPECT_EQ(Count("Send loading " + Hex(SCT::kMsgActivate)), 1u);
    Send(mpTrigger, SCT::kMsgRespawnPreparation, nullptr);
    Frame();
    EXPECT_EQ(Count("Send loading " + Hex(SCT::kMsgDeActivate)), 1u);
    // Section B's own ready list starts a new check, which fires once.
    ASSERT_TRUE(ReadyTimes("controllerB", 1));
    ASSERT_TRUE(RunUntil([&] { return !mFiredFrames.empty(); }));
    EXPECT_EQ(mFiredFrames, std::vector<uint32_t>{mbWasPrepared});
    EXPECT_EQ(Count("Send streaming " + Hex(LSM::kMsgActivateOnRequest)), 1u);
}

} // namespace

} // namespace SectionStreamingFlowTest_cpp
