/*
 * Drives a GlobalLevelController through messages, direct UpdateWaiting calls and whole state
 * machine frames, and checks which sections it declares, whom it tells when a section or package
 * is ready, and when it lets the loading screen go. The fixture turns what the controller does
 * into text: the loading screen's deactivate message goes into the hooks log, while listeners and
 * gates write into mReceived. Much of the controller's state is static, so SetUp and TearDown both
 * reset it. A test that needs sections fills the level table before it creates the controller,
 * because PostInit declares them.
 */
#include "Gamelogic/Common/Manager/GlobalLevelController.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "../Util/UtilityObjFixture.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/LevelStreamingManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/TimeStamp.h"
#include "LevelTableFixture.h"
#include "SaveGame/SaveDataStatics.h"

namespace GlobalLevelControllerTest_cpp {

namespace {

using GLC = GlobalLevelController;
using LSM = LevelStreamingManager;

struct Hooks : BaseLevelControl::HooksStandIn {
    std::vector<std::string> log;
};

// An element of the HUD table besides the transition screen.
constexpr uint32_t kWatchedHUDEntry = 7;

// Holds the level table, the streaming manager and the recorders that the tests share. The hooks
// and two HUD entries are published through statics, so TearDown must withdraw them before the
// fixture is gone.
class GlobalLevelControllerTest : public UtilityObjFixture {
protected:
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        // The optional lets the table be built after the base fixture is up and be destroyed
        // before that fixture goes down.
        mTable.emplace();
        GameManager::ResetAll();
        HUDManager::ResetStatics();
        // The two HUD entries get objects with different handles, because Respawns tells the two
        // kinds of respawn apart by target handle alone.
        HUDManager::smHudData[HUDManager::kEntryTransitionScreen].object = Built("TransitionHUD")->GetHandle();
        HUDManager::smHudData[kWatchedHUDEntry].object = Built("HUD")->GetHandle();
        BaseLevelControl::SetHooks(&mHooks);
        // Statics outlive a test, so a restart flag or section id left by an earlier one would
        // change how this controller reacts to its first message.
        GLC::smbRestarting = false;
        GLC::smuiLastSectionReady = GLC::kNoSection;
        GLC::gfHackPlusPlus = 0.0f;
        GameManager::smuiCurrentLevelSection = LSM::kSectionNotStreamed;
        mpStreaming = As<LSM>(Game("LevelStreamingManager"));
        // The loading screen: what it is told goes into the log.
        GOGameObj* loading = Built("loading");
        // Only the deactivate message is logged, but each message is still passed on to BaseLogic,
        // so the object otherwise behaves as it would without the recorder.
        Logic(loading)->mOnMessage = [this](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            if (id == GLC::kMsgLoadingScreenDeActivate)
                mHooks.log.push_back("Loading " + std::to_string(id));
            return logic.BaseLogic::HandleMessage(id, data);
        };
        GameStateManager::smuiLoadingScreenId = loading->GetHandle();
    }

    void TearDown() override
    {
        // The static hook pointer refers to a member of this fixture and must not outlast it.
        BaseLevelControl::SetHooks(nullptr);
        HUDManager::ResetStatics();
        GameStateManager::smuiLoadingScreenId = kNoGameObjHandle;
        GameManager::ResetAll();
        // A despawn stops the play-time clock.
        TimeStamp::smbCalculateTime = true;
        GLC::smbRestarting = false;
        GLC::smuiLastSectionReady = GLC::kNoSection;
        GLC::gfHackPlusPlus = 0.0f;
        ResetSaveDataStatics();
        mTable.reset();
        UtilityObjFixture::TearDown();
    }

    // The game manager's respawns are told apart by what the HUD hears: a
    // respawn resets the HUDs (the watched element is hidden), a restart
    // shows the transition screen.
    std::vector<std::string> Respawns() const
    {
        // One entry is added for each matching message, in posting order, and messages to other
        // targets are skipped. Comparing the whole vector therefore also proves that a respawn
        // happened exactly once.
        std::vector<std::string> kinds;
        for (const GLPostedMessage* posted : Posted()) {
            if (posted->mhTarget == HUDManager::smHudData[kWatchedHUDEntry].object)
                kinds.push_back("Respawn");
            else if (posted->mhTarget == HUDManager::smHudData[HUDManager::kEntryTransitionScreen].object)
                kinds.push_back("Restart");
        }
        return kinds;
    }

    GLC* Controller()
    {
        // PostInit reads the level table, so SetLevelTable has to come before this call in tests
        // that expect declared sections.
        GOGameObj* object = Game("GlobalLevelController");
        GLC* controller = As<GLC>(object);
        controller->PostInit();
        return controller;
    }

    void FlushAll()
    {
        // A posted message waits for the flush phase it belongs to. Running the three phases in
        // order delivers it without the test having to know which one that is.
        for (EngineStates_e phase :
             {ENGINE_STATE_FLUSH_PHASE_0, ENGINE_STATE_FLUSH_PHASE_1, ENGINE_STATE_FLUSH_PHASE_2})
            mLogicMgr->ProcessPostedMessages(phase);
    }

    // A plain test object in the groups and category that records the u32
    // of each message it gets as "name id value".
    GOGameObj* Listener(const char* name, uint32_t groups, uint32_t category = 0)
    {
        GOGameObj* object = Built(name);
        object->groupMask = groups;
        object->groupId = category;
        // The handler owns a copy of the name and reads the first four bytes of the payload, so a
        // non-null payload must be at least that long. A null payload is recorded as 0.
        Logic(object)->mOnMessage = [this, label = std::string(name)](TestLogic&, uint32_t id, void* data) {
            uint32_t value = 0;
            if (data != nullptr)
                std::memcpy(&value, data, sizeof(value));
            mReceived.push_back(label + " " + std::to_string(id) + " " + std::to_string(value));
            return 1u;
        };
        return object;
    }

    // A plain object of the category that writes its answer into the gate's
    // shared byte and records the byte it found.
    GOGameObj* Gate(const char* name, uint32_t category, uint8_t answer)
    {
        GOGameObj* object = Built(name);
        object->groupId = category;
        // The byte is recorded before it is overwritten, which makes the answer of the previous
        // gate visible: after a gate that answers 1, the next one logs "found 1". The payload is
        // dereferenced unchecked, so a gate must only get gate questions.
        Logic(object)->mOnMessage = [this, answer, label = std::string(name)](TestLogic&, uint32_t, void* data) {
            auto* shared = static_cast<uint8_t*>(data);
            mReceived.push_back(label + " found " + std::to_string(*shared));
            *shared = answer;
            return 1u;
        };
        return object;
    }

    // Shared by listeners and gates, in the order of delivery, so one comparison covers who was
    // told, in what order and with what value.
    std::vector<std::string> mReceived;
    std::optional<LevelTableFixture> mTable;
    Hooks mHooks;
    LSM* mpStreaming = nullptr;
};

TEST_F(GlobalLevelControllerTest, PostInitDeclaresTheStreamedSections)
{
    // Ten packages, 300 to 309, for section 62. Apart from the ids this is what sets it apart from
    // section 61, which has one package and is declared.
    std::vector<FixturePackage> ten;
    for (uint32_t i = 0; i < 10; ++i)
        ten.push_back({300 + i, 0, 1});
    mTable->SetLevelTable(
        {{500, 10, 0, 0, {}, {{1, 0, {{5, 0, 1}}}, {60, 0x1234, {{70, 0, 1}, {71, 1, 2}, {72, 1, 1}, {73, 0, 0}}}}},
         {600, 11, 0, 0, {}, {{61, 0, {{80, 0, 1}}}, {62, 0, ten}}}});
    // Of the four sections in the table only 60 and 61 reach the streaming manager. Sections 1 and
    // 62 must stay unknown to it.
    GLC* controller = Controller();
    EXPECT_EQ(mpStreaming->GetSectionCount(), 2u);
    EXPECT_EQ(mpStreaming->FindSection(1), nullptr);
    EXPECT_EQ(mpStreaming->FindSection(62), nullptr);
    ASSERT_NE(mpStreaming->FindSection(61), nullptr);
    const StreamedSection* section = mpStreaming->FindSection(60);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->muiControllerHash, 0x1234u);
    ASSERT_EQ(section->mPackages.GetCount(), 4u);
    // The last two numbers of each package row decide its flags. Row {70, 0, 1} gives activate
    // with section, {71, 1, 2} gives deferred plus activate on request, {72, 1, 1} gives deferred
    // plus activate with section, and {73, 0, 0} gives no flag.
    const uint32_t flags[] = {StreamedSection::kFlagActivateWithSection,
                              StreamedSection::kFlagDeferred | StreamedSection::kFlagActivateOnRequest,
                              StreamedSection::kFlagDeferred | StreamedSection::kFlagActivateWithSection, 0};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(section->mPackages[i].muiFlags, flags[i]) << i;
    // Section 61 stands in the row with level 11, so 11 comes back. No row holds section 99, which
    // yields the "no level" value rather than a neighbouring level.
    EXPECT_EQ(LevelUtil::FindGameLevelFromSection(61), 11u);
    EXPECT_EQ(LevelUtil::FindGameLevelFromSection(99), LevelUtil::kNoGameLevel);
    EXPECT_EQ(GameManager::smhSectionLevelControl, GameManager::smhMainLevelControl);
    (void)controller;
}

TEST_F(GlobalLevelControllerTest, DeathEndsInFullRespawnUnderTheGlobalControl)
{
    constexpr uint32_t kCommittedCheckpoint = 0x5A5;
    // The checkpoint is stored in the save slot before the death message, so finding it in
    // GameManager afterwards shows that the controller took it from there.
    SaveGameManager::GetCurSlotData()->mGameSaveData.muiCheckpointIndex = kCommittedCheckpoint;
    GLC* controller = Controller();
    // The controller only marks the restart and restores the checkpoint. At this point no respawn
    // may have been posted.
    controller->HandleMessage(BaseLevelControl::kMsgDeathTransition, nullptr);
    EXPECT_TRUE(GLC::smbRestarting);
    EXPECT_TRUE(mHooks.log.empty());
    EXPECT_TRUE(Respawns().empty());
    EXPECT_EQ(GameManager::smuiCheckpointIndex, kCommittedCheckpoint);

    // The same message to a plain BaseLevelControl does post a respawn. Since none was found just
    // before, the single entry can only come from this call.
    BaseLevelControl* plain = As<BaseLevelControl>(Game("BaseLevelControl"));
    plain->HandleMessage(BaseLevelControl::kMsgDeathTransition, nullptr);
    EXPECT_TRUE(mHooks.log.empty());
    EXPECT_EQ(Respawns(), std::vector<std::string>{"Respawn"});
}

TEST_F(GlobalLevelControllerTest, SectionReadyAfterRestartGoesToTheRestartGroupOnce)
{
    mTable->SetLevelTable({{500, 10, 0, 0, {}, {{60, 0, {{70, 0, 1}}}}}});
    GLC* controller = Controller();
    // Makes 60 the current section, the same id that the ready report below carries.
    LSM::SetCurrentSection_MsgData request{60, 0};
    mpStreaming->HandleMessage(LSM::kMsgSetCurrentSection, &request);
    StreamedSection ready;
    ready.muiSectionId = 60;
    Listener("Restart", GLC::kGroupSectionReadyAfterRestart);
    Listener("Ready", GLC::kGroupSectionReady);
    Listener("Other", 0x1);
    GLC::SetIsRestarting(true);
    // The first report finds the restart flag set, goes to the restart group and clears the flag.
    // The identical second report therefore goes to the ordinary group, and the listener in group
    // 0x1 hears neither.
    controller->HandleMessage(GLC::kMsgSectionReady, &ready);
    // The notices are posted, so they must be flushed before the second report if mReceived is to
    // show the order.
    FlushAll();
    controller->HandleMessage(GLC::kMsgSectionReady, &ready);
    FlushAll();
    const std::vector<std::string> expected = {"Restart " + std::to_string(GLC::kMsgSectionReadyAfterRestart) + " 60",
                                               "Ready " + std::to_string(GLC::kMsgSectionReadyNotice) + " 60"};
    EXPECT_EQ(mReceived, expected);
    EXPECT_FALSE(GLC::smbRestarting);
    EXPECT_EQ(GLC::smuiLastSectionReady, 60u);
    // The level is looked up from the section: 60 belongs to the table row with level 10.
    EXPECT_EQ(GameManager::smuiCurrentLevel, 10u);
    EXPECT_TRUE(controller->IsWaiting());
}

TEST_F(GlobalLevelControllerTest, StartWaitsForTheGatesAndTenSecondsInSection219)
{
    GLC* controller = Controller();
    const std::string hidden = "Loading " + std::to_string(GLC::kMsgLoadingScreenDeActivate);
    GOGameObj* cutscene = Gate("Cutscene", GLC::kGateCutscene, 0);
    GameManager::smuiCurrentLevelSection = GLC::kTimedStartSection;
    // The gate is closed, so these 5 seconds must not count. If they did, 5 + 4 + 4 = 13 would
    // pass the limit and the log would already be filled after the second step of 4.
    controller->UpdateWaiting(5.0f);
    EXPECT_TRUE(mHooks.log.empty());
    // Swaps only the answer. The object stays in its category, so the gate is opened by a yes and
    // not by being empty.
    Logic(cutscene)->mOnMessage = [](TestLogic&, uint32_t, void* data) {
        *static_cast<uint8_t*>(data) = 1;
        return 1u;
    };
    // The fake clock: the timer only counts once the gates are open.
    controller->UpdateWaiting(4.0f);
    controller->UpdateWaiting(4.0f);
    EXPECT_TRUE(mHooks.log.empty());
    // The counted time goes from 8 to exactly 10 seconds, which shows that the limit itself is
    // enough to start.
    controller->UpdateWaiting(2.0f);
    EXPECT_EQ(mHooks.log, std::vector<std::string>{hidden});
}

// Each gate asks its plain objects in turn with one shared byte; the first
// object to leave it at 0 holds the start for this frame, and a gate with
// no object is open whatever its byte starts at.
TEST_F(GlobalLevelControllerTest, GatesAskTheirCategoryInTurnAndStopAtTheFirstNo)
{
    GLC* controller = Controller();
    const std::string hidden = "Loading " + std::to_string(GLC::kMsgLoadingScreenDeActivate);
    Gate("A51", GLC::kGate51, 1);
    GOGameObj* refusing = Gate("B51", GLC::kGate51, 0);
    Gate("C51", GLC::kGate51, 1);
    // Not a plain object: never asked.
    GOGameObj* graph = new GOGameObj(0, GAMEOBJ_GRAPH);
    graph->GetHandle();
    graph->flags |= GOGameObj::kFlagsFullyActive;
    // This object is alone in its category. Its handler would answer 0 and hold the start, so the
    // start further down also proves that a gate without plain objects counts as open.
    graph->groupId = GLC::kGateSuit;
    auto* instance = new GLLogicInstance;
    instance->SetLogicCodeHandle(Code("TestLogic")->GetHandle());
    graph->AddLogicInstance(instance);
    mGameObjMgr->Register(graph);
    instance->Constructor();
    Logic(graph)->mOnMessage = [this](TestLogic&, uint32_t, void* data) {
        mReceived.push_back("Graph asked");
        *static_cast<uint8_t*>(data) = 0;
        return 1u;
    };
    controller->UpdateWaiting(0.1f);
    // The byte starts at 0, A51 sets it to 1, B51 finds that 1 and sets 0, and the round ends
    // there. C51 is not asked in this frame.
    EXPECT_EQ(mReceived, (std::vector<std::string>{"A51 found 0", "B51 found 1"}));
    EXPECT_TRUE(mHooks.log.empty()) << "the loading screen stays";

    mReceived.clear();
    // Category 0 takes the refusing object out of the gate. C51 now finds the 1 left by A51, no
    // object says no, and the loading screen is dismissed in the same update.
    refusing->groupId = 0;
    controller->UpdateWaiting(0.1f);
    EXPECT_EQ(mReceived, (std::vector<std::string>{"A51 found 0", "C51 found 1"}));
    EXPECT_EQ(mHooks.log, std::vector<std::string>{hidden});
}

// Package ready tells only that package's section-ready listeners, with the
// current level section.
TEST_F(GlobalLevelControllerTest, PackageReadyTellsTheListenersOfThatPackageOnly)
{
    constexpr uint32_t kPackage = 4;
    constexpr uint32_t kOtherPackage = 5;
    PKPackageMgr packages;
    PKPackage package(packages);
    PKPackage other(packages);
    // Both packages are brought to the active state by hand, so the listeners differ only in
    // package index and group.
    for (auto [index, entry] : {std::pair{kPackage, &package}, std::pair{kOtherPackage, &other}}) {
        entry->Preload(index, GOGameObj::kNoHandle, 0, LOADING_PRIORITY_NORMAL, 0);
        entry->ClearState(PKPackage::kStateQueued);
        entry->SetState(PKPackage::kStateActive);
        packages.EnterPackage(index, entry);
    }
    // The global points at a local manager, so it is cleared again before the test returns.
    gpPackageMgrPtr = &packages;
    GLC* controller = Controller();
    GameManager::smuiCurrentLevelSection = 77;
    GOGameObj* listeners[] = {Listener("Here", GLC::kGroupSectionReady), Listener("Elsewhere", GLC::kGroupSectionReady),
                              Listener("NotListening", 0x1)};
    listeners[0]->packageIndex = kPackage;
    listeners[1]->packageIndex = kOtherPackage;
    listeners[2]->packageIndex = kPackage;
    uint32_t index = kPackage;
    // The result is checked without a flush, so this notice has to be sent directly and not
    // posted.
    controller->HandleMessage(GLC::kMsgPackageReady, &index);
    EXPECT_EQ(mReceived, std::vector<std::string>{"Here " + std::to_string(GLC::kMsgSectionReadyNotice) + " 77"});
    gpPackageMgrPtr = nullptr;
    // The packages die with this test, so the listeners must not carry their indexes into the
    // fixture's teardown.
    for (GOGameObj* listener : listeners)
        listener->packageIndex = GOGameObj::kNoPackage;
}

// A section ready after a respawn puts the controller in its waiting state;
// the frames of the state machine run the gates and leave the state once they
// open.
TEST_F(GlobalLevelControllerTest, WaitingStateIsLeftThroughTheStateMachine)
{
    mTable->SetLevelTable({{500, 10, 0, 0, {}, {{60, 0, {{70, 0, 1}}}}}});
    GOGameObj* object = Game("GlobalLevelController");
    GLC* controller = As<GLC>(object);
    controller->PostInit();
    LSM::SetCurrentSection_MsgData request{60, 0};
    mpStreaming->HandleMessage(LSM::kMsgSetCurrentSection, &request);
    GameManager::smuiSpawnStatus = GameManager::SPAWNSTATUS_INPLAY;
    GOGameObj* gate = Gate("Cutscene", GLC::kGateCutscene, 0);
    StreamedSection ready;
    ready.muiSectionId = 60;
    controller->HandleMessage(GLC::kMsgSectionReady, &ready);
    ASSERT_TRUE(controller->IsWaiting());
    // Two frames are enough for the machine to be in the waiting state, and the closed gate must
    // keep it there with nothing logged.
    Frame(object, 0.1f);
    Frame(object, 0.1f);
    EXPECT_EQ(CurrentState(object), static_cast<uint32_t>(GLC::STATE_WAITING));
    EXPECT_TRUE(mHooks.log.empty());
    gate->groupId = 0;
    // This frame finds the gates open and ends the waiting. The state itself is only checked after
    // one more frame, since the machine changes state after the condition has turned.
    Frame(object, 0.1f);
    EXPECT_FALSE(controller->IsWaiting());
    Frame(object, 0.1f);
    EXPECT_NE(CurrentState(object), static_cast<uint32_t>(GLC::STATE_WAITING));
    const std::string hidden = "Loading " + std::to_string(GLC::kMsgLoadingScreenDeActivate);
    // The exact comparison also shows that the loading screen was told once only, over all the
    // frames.
    EXPECT_EQ(mHooks.log, std::vector<std::string>{hidden});
}

} // namespace

} // namespace GlobalLevelControllerTest_cpp
