/*
 * Runs the streaming manager together with the level manager over a fake package system and checks
 * how a change of section loads, activates, keeps and drops packages. Requests enter through Sent,
 * which calls the manager directly; posted and delayed messages wait in mQueue and are handed over
 * by Frame. Package calls and traced messages share one log, so a test can count both with Count.
 * Most tests declare sections with Add, enter one with SetSection and run frames until the
 * manager's ready report arrives. The managers keep static state, which SetUp and TearDown reset
 * around each test.
 */
#include "Gamelogic/Common/Manager/LevelStreamingManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "FakePackageTable.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Checkpoint/CheckpointUtil.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/LevelManager.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/TimeStamp.h"
#include "LevelTableFixture.h"
#include <optional>

namespace LevelStreamingManagerTest_cpp {

namespace {

using LSM = LevelStreamingManager;
using LM = LevelManager;
constexpr uint32_t kActivate = StreamedSection::kFlagActivateWithSection;
constexpr uint32_t kDeferred = StreamedSection::kFlagDeferred;

// A queued message. The payload is a copy, since the sender's buffer may be gone by the time of
// delivery, and due is an absolute frame number, not a remaining delay.
struct Delivery {
    GameObjHandle target;
    uint32_t id;
    std::vector<uint8_t> payload;
    uint32_t due;
};

// Drives the streaming manager over a real level manager and the fake
// package table: messages to the manager are delivered (posted ones at the
// next frame, delayed ones after their frames), every other message is kept
// in a trace.
class LevelStreamingManagerTest : public UtilityObjFixture {
protected:
    // The way from the captureless lambdas in the logic table to the running fixture; valid
    // between SetUp and TearDown.
    static LevelStreamingManagerTest*& Current()
    {
        static LevelStreamingManagerTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        LM::ResetAll();
        LevelUtil::smpPermanentPackageList = nullptr;
        mpPreviousLogic = gpAPILogic;
        mpPreviousPackage = gpAPIPackage;
        // The entries not replaced below keep the behaviour of the base fixture's table.
        mLogic = *gpAPILogic;
        mLogic.SendMessage = [](GameObjHandle target, GetObjParams*, uint32_t id, void* data) -> uint32_t {
            return Current()->Sent(target, id, data);
        };
        // A posted message gets a delay of one frame, so it is never handled inside the call that
        // posts it.
        mLogic.PostMessage = [](GameObjHandle target, GetObjParams*, uint32_t id, const void* data, uint32_t length,
                                EngineStates_e) { Current()->Queue(target, id, data, length, 1); };
        mLogic.PostDelayedMessage = [](GameObjHandle target, GetObjParams*, uint32_t id, void* data, uint32_t length,
                                       uint32_t frames, MsgTimeDelayTypes_e, float,
                                       uint32_t) { Current()->Queue(target, id, data, length, frames); };
        gpAPILogic = &mLogic;
        mPackageTable = mPackages.Table();
        gpAPIPackage = &mPackageTable;
        mTable.emplace();
        GameManager::ResetAll();
        CheckpointUtil::ResetAll();
        mhController = Built("controller")->GetHandle();
        mpObject = Game("LevelStreamingManager");
        mpManager = As<LSM>(mpObject);
        // The handle comes from the manager's own static, so the fixture addresses it as other
        // game code would.
        mhManager = LSM::smhLevelStreamingManager;
    }

    void TearDown() override
    {
        mpObject = nullptr;
        LM::ResetAll();
        CheckpointUtil::ResetAll();
        GameManager::ResetAll();
        // A despawn stops the play-time clock.
        TimeStamp::smbCalculateTime = true;
        // The saved section is static; one test leaves 44 in it, which would otherwise reach the
        // next test.
        LSM::smuiSavedSectionIndex = 0;
        mTable.reset();
        gpAPILogic = mpPreviousLogic;
        gpAPIPackage = mpPreviousPackage;
        // Cleared once the old tables are back, because the fake entries dereference this pointer.
        Current() = nullptr;
        UtilityObjFixture::TearDown();
    }

    // Messages to the manager are handled on the spot and its answer is returned. Until SetUp has
    // stored both handle and pointer, they fall through to the trace like any other.
    uint32_t Sent(GameObjHandle target, uint32_t id, void* data)
    {
        if (target == mhManager && mpManager != nullptr)
            return mpManager->HandleMessage(id, data);
        uint32_t value = 0;
        // Only messages to the controller have their first four bytes read, so these must carry at
        // least that much. All others are traced with the value 0.
        if (data != nullptr && target == mhController)
            std::memcpy(&value, data, sizeof(value));
        Trace("Send " + Hex(id) + " " + std::to_string(value));
        return 1;
    }

    void Queue(GameObjHandle target, uint32_t id, const void* data, uint32_t length, uint32_t frames)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        // Example: a message posted in frame 7 with a delay of 1 is due in frame 8, which is the
        // next call of Frame.
        mQueue.push_back({target, id, std::vector<uint8_t>(bytes, bytes + length), muiFrame + frames});
    }

    static std::string Hex(uint32_t id)
    {
        // Eight digits and the terminator fit. Upper case and leading zeros matter, because the
        // tests compare complete trace lines.
        char text[16];
        std::snprintf(text, sizeof(text), "%08X", id);
        return text;
    }

    void Trace(const std::string& line) { mPackages.Log(line); }

    // One frame: the package system, the level manager, then the messages
    // whose delay is over.
    void Frame()
    {
        // The counter moves before anything else, so messages queued during this frame are dated
        // from the new number.
        ++muiFrame;
        mPackages.Frame();
        LM::UpdateLevels();
        // Due messages are taken out of the queue before any is handled. A handler may queue new
        // ones, which would invalidate the iterator, and those wait for a later frame even with a
        // delay of 0.
        std::vector<Delivery> due;
        for (auto it = mQueue.begin(); it != mQueue.end();) {
            if (it->due <= muiFrame) {
                due.push_back(*it);
                it = mQueue.erase(it);
            } else {
                ++it;
            }
        }
        for (Delivery& delivery : due) {
            if (delivery.target == mhManager) {
                // Logged before the handler runs, so in the trace "Ready" stands ahead of whatever
                // the report sets off.
                if (delivery.id == LSM::kMsgReadyReport)
                    Trace("Ready");
                mpManager->HandleMessage(delivery.id, delivery.payload.empty() ? nullptr : delivery.payload.data());
            } else {
                Trace("Post " + Hex(delivery.id));
            }
        }
    }

    // Frames until the section is reported ready (at most limit).
    uint32_t RunUntilReady(uint32_t limit = 40)
    {
        for (uint32_t i = 1; i <= limit; ++i) {
            // Compares with the count before the frame, so reports left in the log from an earlier
            // section are not taken for a new one.
            const size_t before = Count("Ready");
            Frame();
            if (Count("Ready") > before)
                return i;
        }
        return 0;
    }

    void Run(uint32_t frames)
    {
        for (uint32_t i = 0; i < frames; ++i)
            Frame();
    }

    // Builds a section that names the fixture's controller as its declarer, which is where the
    // section messages in the trace go.
    StreamedSection Section(uint32_t id, std::vector<StreamedSection::Package> packages)
    {
        StreamedSection section;
        section.muiSectionId = id;
        section.mhDeclaringController = mhController;
        for (const StreamedSection::Package& package : packages)
            section.mPackages.PushBack(package);
        return section;
    }

    void Add(uint32_t id, std::vector<StreamedSection::Package> packages)
    {
        StreamedSection section = Section(id, packages);
        // ASSERT_EQ returns from the function it stands in, so this helper has to be void.
        ASSERT_EQ(Sent(mhManager, LSM::kMsgAddSection, &section), 1u);
    }

    uint32_t SetSection(uint32_t section, uint32_t flags = 0)
    {
        // The request lives on the stack; that is enough because Sent handles it before returning.
        LSM::SetCurrentSection_MsgData request{section, flags};
        return Sent(mhManager, LSM::kMsgSetCurrentSection, &request);
    }

    size_t Count(const std::string& line) const
    {
        size_t count = 0;
        for (const std::string& call : mPackages.calls)
            count += call == line;
        return count;
    }

    FakePackageTable mPackages;
    APIPackage mPackageTable{};
    APILogic mLogic{};
    // Optional so that SetUp can build the table after the API tables are swapped, and TearDown
    // can drop it before they are restored.
    std::optional<LevelTableFixture> mTable;
    std::vector<Delivery> mQueue;
    GOGameObj* mpObject = nullptr;
    LSM* mpManager = nullptr;
    GameObjHandle mhManager = kNoGameObjHandle;
    GameObjHandle mhController = kNoGameObjHandle;
    uint32_t muiFrame = 0;
    APILogic* mpPreviousLogic = nullptr;
    APIPackage* mpPreviousPackage = nullptr;
};

TEST_F(LevelStreamingManagerTest, AddSectionTakesOnlyValidSections)
{
    struct Case {
        uint32_t id;
        uint32_t packages;
        // Nine packages are accepted and ten refused; an empty section and the two listed ids are
        // refused even though the rest of the section is valid.
        bool taken;
    } cases[] = {{20, 9, true}, {21, 10, false}, {22, 0, false}, {0xFFFF, 1, false}, {0xFFFFFFFF, 1, false}};
    for (const Case& c : cases) {
        std::vector<StreamedSection::Package> packages;
        for (uint32_t i = 0; i < c.packages; ++i)
            packages.push_back({100 + i, 0});
        StreamedSection section = Section(c.id, packages);
        EXPECT_EQ(Sent(mhManager, LSM::kMsgAddSection, &section), c.taken ? 1u : 0u) << c.id;
    }
    // The stored record has its own package storage.
    const StreamedSection* stored = mpManager->FindSection(20);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->mPackages.GetCount(), 9u);
    // The packages are numbered from 100, so the ninth one is 108.
    EXPECT_EQ(stored->mPackages[8].muiPackageId, 108u);

    // One place is already taken by section 20. Ids from 1000 up avoid it, and the loop fills the
    // rest, so the extra section meets a full table.
    for (uint32_t id = 1000; mpManager->GetSectionCount() < LSM::kMaxSections; ++id)
        Add(id, {{1, 0}});
    StreamedSection extra = Section(5000, {{1, 0}});
    EXPECT_EQ(Sent(mhManager, LSM::kMsgAddSection, &extra), 0u);
    EXPECT_EQ(mpManager->GetSectionCount(), LSM::kMaxSections);
}

TEST_F(LevelStreamingManagerTest, SectionChangeTrace)
{
    Add(30, {{10, kActivate}, {11, kActivate}});
    // Each package takes a different path on the change from 30: 11 stays loaded but is no longer
    // activated, 12 and 13 are new, and 14 is held back until the section is ready.
    Add(31, {{11, 0}, {12, kActivate}, {13, kActivate}, {14, kDeferred | kActivate}});
    EXPECT_EQ(SetSection(30), 1u);
    ASSERT_GT(RunUntilReady(), 0u);
    EXPECT_EQ(GameStateManager::GetBusyFlagCount(GameStateManager::BUSYFLAG_LEVELSTREAMING), 0u);
    EXPECT_EQ(LSM::GetPackageState(10), LSM::kPackageStateActive);
    // Emptied so that the counts below, "Ready" included, belong to the second section alone.
    mPackages.calls.clear();

    EXPECT_EQ(SetSection(31), 1u);
    EXPECT_EQ(GameStateManager::GetBusyFlagCount(GameStateManager::BUSYFLAG_LEVELSTREAMING), 1u);
    // Only 12 and 13 are counted: 11 is loaded already and the deferred 14 does not delay the
    // section.
    EXPECT_EQ(mpManager->GetPendingLoads(), 2u);
    EXPECT_EQ(LM::FindLevel(12, false)->muiPriority, LSM::kPriorityRequired);
    EXPECT_EQ(LM::FindLevel(13, false)->muiPriority, LSM::kPriorityRequired);
    // Package 10 is not part of section 31 and is to go completely, while 11 is merely switched
    // off.
    EXPECT_EQ(LM::FindLevel(10, false)->muiWantedState, LM::LEVELSTATE_NONE);
    EXPECT_EQ(LM::FindLevel(11, false)->muiWantedState, LM::LEVELSTATE_DEACTIVATED);
    EXPECT_EQ(Count("Send 7B74773D 31"), 1u);

    // The ready report comes two frames after the last activated notice,
    // then the deferred package loads at the lower priority.
    uint32_t lastActivated = 0;
    for (uint32_t i = 0; i < 40 && Count("Ready") == 0; ++i) {
        // Read before the frame to catch the step from some to none. Without the test for a value
        // above 0, the frames before any activation was pending would also match.
        const uint32_t before = mpManager->GetPendingActivations();
        Frame();
        if (before > 0 && mpManager->GetPendingActivations() == 0)
            lastActivated = muiFrame;
    }
    ASSERT_EQ(Count("Ready"), 1u);
    EXPECT_EQ(muiFrame, lastActivated + LSM::kReadyDelayFrames);
    EXPECT_EQ(GameStateManager::GetBusyFlagCount(GameStateManager::BUSYFLAG_LEVELSTREAMING), 0u);
    EXPECT_EQ(Count("Send 653C50AF 31"), 1u);
    EXPECT_EQ(Count("Load 12"), 1u);
    EXPECT_EQ(Count("Load 13"), 1u);
    EXPECT_EQ(Count("Unload 10"), 1u);
    EXPECT_EQ(Count("Activate 11 off"), 1u);
    // The loop stopped in the frame of the ready report, so the record for 14 must have been
    // created while that report was handled.
    ASSERT_NE(LM::FindLevel(14, false), nullptr);
    EXPECT_EQ(LM::FindLevel(14, false)->muiPriority, LSM::kPriorityDeferred);
    Run(10);
    EXPECT_EQ(LSM::GetPackageState(14), LSM::kPackageStateActive);
}

TEST_F(LevelStreamingManagerTest, SameSectionChangesNothingUnlessReloaded)
{
    // Package 20 is permanent and 21 is not, which is the whole difference the reload below
    // depends on.
    mTable->SetPermanent({20});
    Add(30, {{20, kActivate}, {21, kActivate}});
    SetSection(30);
    ASSERT_GT(RunUntilReady(), 0u);
    mPackages.calls.clear();

    EXPECT_EQ(SetSection(30), 1u);
    Run(5);
    // The log also holds the traced messages, so an empty one means no package call and no word to
    // the controller.
    EXPECT_TRUE(mPackages.calls.empty());

    EXPECT_EQ(SetSection(30, LSM::kSectionFlagReload), 1u);
    // A reload unloads and loads again without leaving the section. Only 21 counts as pending,
    // since 20 is held by its permanent reference and never goes away.
    EXPECT_EQ(mpManager->GetPendingUnloads(), 1u);
    EXPECT_EQ(GameStateManager::GetBusyFlagCount(GameStateManager::BUSYFLAG_LEVELSTREAMING), 1u);
    EXPECT_EQ(LM::FindLevel(20, false)->muiPermanentCount, 1u);
    ASSERT_GT(RunUntilReady(), 0u) << ::testing::PrintToString(mPackages.calls);
    // The permanent package kept its extra reference: only 21 unloaded.
    EXPECT_EQ(Count("Unload 21"), 1u);
    EXPECT_EQ(Count("Unload 20"), 0u);
    EXPECT_EQ(Count("Load 21"), 1u);
    EXPECT_TRUE(mPackages.IsLoaded(20));
    EXPECT_EQ(LSM::GetPackageState(20), LSM::kPackageStateActive);
    EXPECT_EQ(LSM::GetPackageState(21), LSM::kPackageStateActive);
    EXPECT_EQ(GameStateManager::GetBusyFlagCount(GameStateManager::BUSYFLAG_LEVELSTREAMING), 0u);
}

TEST_F(LevelStreamingManagerTest, UnknownSectionIsRefused)
{
    Add(30, {{10, kActivate}});
    EXPECT_EQ(SetSection(99), 0u);
    // A refused request must leave no trace: no current section and no busy flag, which would have
    // no ready report to lift it.
    EXPECT_EQ(mpManager->GetCurrentSectionId(), LSM::kSectionNotStreamed);
    EXPECT_EQ(GameStateManager::GetBusyFlagCount(GameStateManager::BUSYFLAG_LEVELSTREAMING), 0u);
    EXPECT_FALSE(mpManager->IsSectionReadyEx(99));
}

TEST_F(LevelStreamingManagerTest, LateNoticeOfLeftSectionKillsThePackage)
{
    // Six frames of loading against one frame spent in section 30: the package is still on its way
    // when the section is left.
    mPackages.packages[40].loadFrames = 6;
    Add(30, {{40, kActivate}});
    Add(31, {{41, kActivate}});
    SetSection(30);
    Frame();
    SetSection(31);
    ASSERT_GT(RunUntilReady(), 0u);
    // The new section can be ready before package 40 has finished loading, so more frames are run
    // for the late notice and the unload it leads to.
    Run(10);
    EXPECT_FALSE(mPackages.IsLoaded(40));
    EXPECT_EQ(LSM::GetPackageState(41), LSM::kPackageStateActive);
}

TEST_F(LevelStreamingManagerTest, BackAndForthWhileUnloadingStillEndsReady)
{
    mPackages.packages[50].unloadFrames = 4;
    Add(30, {{50, kActivate}});
    Add(31, {{51, kActivate}});
    SetSection(30);
    ASSERT_GT(RunUntilReady(), 0u);
    SetSection(31);
    Frame();
    // Returns after one of the four unload frames. The package cannot load before the unload is
    // over, so the section has to wait for both, and the counters and the busy flag must still
    // come back to 0.
    SetSection(30);
    ASSERT_GT(RunUntilReady(60), 0u);
    EXPECT_EQ(LSM::GetPackageState(50), LSM::kPackageStateActive);
    EXPECT_EQ(GameStateManager::GetBusyFlagCount(GameStateManager::BUSYFLAG_LEVELSTREAMING), 0u);
    EXPECT_EQ(mpManager->GetPendingLoads(), 0u);
    EXPECT_EQ(mpManager->GetPendingUnloads(), 0u);
}

// Leaving interior level 11 for level 10 (its entry checkpoint 500 is in
// 11's list) ends the interior; inside an interior with player context 2 the
// second interior checkpoint is used.
TEST_F(LevelStreamingManagerTest, GoToSectionChoosesTheRestartPoint)
{
    // Each row starts with the entry checkpoint and the level number, followed by the two interior
    // checkpoints. For level 12 these are 700, then 710 and 720, and its section is 62.
    mTable->SetLevelTable({{500, 10, 510, 520, {}, {{60, 0, {{70, 0, 1}}}}},
                           {600, 11, 610, 620, {500}, {{61, 0, {{71, 0, 1}}}}},
                           {700, 12, 710, 720, {}, {{62, 0, {{72, 0, 1}}}}}});
    Add(60, {{70, kActivate}});
    Add(61, {{71, kActivate}});
    Add(62, {{72, kActivate}});
    auto goTo = [this](uint32_t value) {
        // An action block laid out by hand: its size in bytes comes first, then the action id, and
        // the target section is the fourth word.
        uint32_t words[5] = {sizeof(words), LSM::kActionGoToSection, 1, value, 0};
        ActionContext context(mhManager, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(words);
        return mpManager->HandleAction(&context);
    };

    // No previous section right after start: nothing.
    EXPECT_EQ(goTo(LSM::kSectionPrevious), 0u);
    EXPECT_EQ(mpManager->GetCurrentSectionId(), LSM::kSectionNotStreamed);

    struct Case {
        uint32_t currentLevel;
        // 0 is a dungeon in progress, not the absence of one; kNoDungeon stands for none. That is
        // why row three gets 710 where row two gets 700.
        uint32_t dungeon;
        uint32_t context;
        uint32_t target;
        uint32_t checkpoint;
        uint32_t dungeonAfter;
    } cases[] = {
        {11, 0, 0, 60, 500, GameManager::kNoDungeon}, // leaving the interior
        {10, GameManager::kNoDungeon, 0, 62, 700, GameManager::kNoDungeon},
        {10, 0, 0, 62, 710, 0},
        {10, 0, LSM::kInteriorContext, 62, 720, 0},
    };
    for (const Case& c : cases) {
        GameManager::smuiCurrentLevel = c.currentLevel;
        GameManager::smuiDungeonInProgress = c.dungeon;
        PlayerData::smPlayerInfo.muiPlayerContext = c.context;
        // A reset of the checkpoints turns their notice off.
        CheckpointUtil::EnableHud(true);
        // The last two rows go to section 62 while it is already current. The call still returns 1
        // and moves the restart point.
        EXPECT_EQ(goTo(c.target), 1u);
        EXPECT_EQ(mpManager->GetCurrentSectionId(), c.target);
        EXPECT_EQ(GameManager::smuiCheckpointLevelSection, c.target);
        EXPECT_EQ(GameManager::smuiCheckpointIndex, c.checkpoint) << c.target;
        EXPECT_EQ(GameManager::smuiDungeonInProgress, c.dungeonAfter) << c.target;
        EXPECT_FALSE(CheckpointUtil::smbHUDEnabled);
    }
    // Player data is static and TearDown in this fixture does not restore it, so the test does.
    PlayerData::smPlayerInfo.muiPlayerContext = PlayerDataInfo::kStartPlayerContext;
}

TEST_F(LevelStreamingManagerTest, MappedSectionMovesTheRestartPoint)
{
    mTable->SetMapping({{80, 81, 900}});
    // Only 81 is declared. The request for 80 succeeds through the mapping, which also supplies
    // checkpoint 900.
    Add(81, {{90, kActivate}});
    EXPECT_EQ(SetSection(80), 1u);
    EXPECT_EQ(mpManager->GetCurrentSectionId(), 81u);
    EXPECT_EQ(GameManager::smuiCheckpointLevelSection, 81u);
    EXPECT_EQ(GameManager::smuiCheckpointIndex, 900u);
}

TEST_F(LevelStreamingManagerTest, TemporaryPackagesJoinAndLeaveTheCurrentSection)
{
    Add(30, {{10, kActivate}});
    Add(31, {{11, kActivate}});
    SetSection(30);
    ASSERT_GT(RunUntilReady(), 0u);
    EXPECT_TRUE(mpManager->AddTemporaryPackage(15));
    // A package already in the section and the "no package" id are both refused.
    EXPECT_FALSE(mpManager->AddTemporaryPackage(15));
    EXPECT_FALSE(mpManager->AddTemporaryPackage(LSM::kNoPackageId));
    Run(4);
    EXPECT_EQ(LSM::GetPackageState(15), LSM::kPackageStateActive);
    // Package 10 was declared with the section, so it cannot be removed as a temporary one.
    EXPECT_FALSE(mpManager->RemoveTemporaryPackage(10));
    // Added right before the change, so 16 is still loading when the section is left, while 15 is
    // active. Both must be gone in the end.
    EXPECT_TRUE(mpManager->AddTemporaryPackage(16));
    // Leaving the section kills the temporary package and drops its entry.
    SetSection(31);
    ASSERT_GT(RunUntilReady(), 0u);
    EXPECT_EQ(mpManager->FindSection(30)->mPackages.GetCount(), 1u);
    Run(4);
    EXPECT_FALSE(mPackages.IsLoaded(15));
    EXPECT_FALSE(mPackages.IsLoaded(16));
}

TEST_F(LevelStreamingManagerTest, SavedSectionTravelsThroughTheSaveRecord)
{
    Add(30, {{10, kActivate}});
    SetSection(30);
    // With kSectionNotStreamed in place of a section, the action saves the current one, which is
    // 30 here.
    uint32_t words[5] = {sizeof(words), LSM::kActionSaveSection, 1, LSM::kSectionNotStreamed, LSM::kNoObjectHash};
    ActionContext context(mhManager, 0);
    context.mpAction = reinterpret_cast<const BaseArgs*>(words);
    EXPECT_EQ(mpManager->HandleAction(&context), 1u);
    // Starts at 0, so the 30 checked below can only come from the manager.
    LSM::LevelStreamingManagerSaveData record{0};
    Sent(mhManager, LSM::kMsgGetDataToSave, &record);
    EXPECT_EQ(record.muiSavedSection, 30u);
    record.muiSavedSection = 44;
    Sent(mhManager, LSM::kMsgSetLoadedData, &record);
    // The loaded value is taken over as it is, although no section 44 was declared.
    EXPECT_EQ(LSM::smuiSavedSectionIndex, 44u);
    // The answer starts at 1, so reading 0 afterwards shows that the manager wrote it.
    LSM::NextCitySection_MsgData query{1, kNoGameObjHandle};
    Sent(mhManager, LSM::kMsgIsControllerOfNextCitySection, &query);
    EXPECT_EQ(query.mucAnswer, 0u);
}

} // namespace

} // namespace LevelStreamingManagerTest_cpp
