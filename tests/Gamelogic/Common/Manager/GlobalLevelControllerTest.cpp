#include "Gamelogic/Common/Manager/GlobalLevelController.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../Util/UtilityObjFixture.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/LevelStreamingManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Util/GameFlowStandIn.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/TimeStamp.h"
#include "LevelTableFixture.h"
#include "SaveGame/SaveDataStatics.h"

namespace {

using GLC = GlobalLevelController;
using LSM = LevelStreamingManager;

// The game manager's respawns are told apart by the first service each calls:
// a respawn resets the HUDs, a restart first shows the restart transition; a
// full respawn restores the committed save data (the test marks the slot).
struct Hooks : BaseLevelControl::HooksStandIn, GameFlowStandIn::Hooks {
    void PostToGroup(uint32_t group, uint32_t id, const void*, uint32_t) override
    {
        log.push_back("Post " + std::to_string(group) + " " + std::to_string(id));
    }
    uint8_t AskCategory(uint32_t category, uint32_t, uint8_t initial) override
    {
        return category == closedCategory ? 0 : initial == 0 ? 1 : initial;
    }
    void LoadingScreen(uint32_t id, bool) override { log.push_back("Loading " + std::to_string(id)); }
    void ResetAllHUDs() override { log.push_back("Respawn"); }
    void AddTransitionScreen(uint32_t block, GameObjHandle) override
    {
        if (block == GameManager::kRestartTransitionParams)
            log.push_back("Restart");
    }

    uint32_t closedCategory = 0xFFFFFFFF;
    std::vector<std::string> log;
};

class GlobalLevelControllerTest : public UtilityObjFixture {
protected:
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        mTable.emplace();
        GameManager::ResetAll();
        GameFlowStandIn::SetHooks(&mHooks);
        BaseLevelControl::SetHooks(&mHooks);
        GLC::smbRestarting = false;
        GLC::smuiLastSectionReady = GLC::kNoSection;
        GLC::gfHackPlusPlus = 0.0f;
        GameManager::smuiCurrentLevelSection = LSM::kSectionNotStreamed;
        mpStreaming = As<LSM>(Game("LevelStreamingManager"));
    }

    void TearDown() override
    {
        BaseLevelControl::SetHooks(nullptr);
        GameFlowStandIn::SetHooks(nullptr);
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

    GLC* Controller()
    {
        GOGameObj* object = Game("GlobalLevelController");
        GLC* controller = As<GLC>(object);
        controller->PostInit();
        return controller;
    }

    std::optional<LevelTableFixture> mTable;
    Hooks mHooks;
    LSM* mpStreaming = nullptr;
};

TEST_F(GlobalLevelControllerTest, PostInitDeclaresTheStreamedSections)
{
    std::vector<FixturePackage> ten;
    for (uint32_t i = 0; i < 10; ++i)
        ten.push_back({300 + i, 0, 1});
    mTable->SetLevelTable(
        {{500, 10, 0, 0, {}, {{1, 0, {{5, 0, 1}}}, {60, 0x1234, {{70, 0, 1}, {71, 1, 2}, {72, 1, 1}, {73, 0, 0}}}}},
         {600, 11, 0, 0, {}, {{61, 0, {{80, 0, 1}}}, {62, 0, ten}}}});
    GLC* controller = Controller();
    EXPECT_EQ(mpStreaming->GetSectionCount(), 2u);
    EXPECT_EQ(mpStreaming->FindSection(1), nullptr);
    EXPECT_EQ(mpStreaming->FindSection(62), nullptr);
    ASSERT_NE(mpStreaming->FindSection(61), nullptr);
    const StreamedSection* section = mpStreaming->FindSection(60);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->muiControllerHash, 0x1234u);
    ASSERT_EQ(section->mPackages.GetCount(), 4u);
    const uint32_t flags[] = {StreamedSection::kFlagActivateWithSection,
                              StreamedSection::kFlagDeferred | StreamedSection::kFlagActivateOnRequest,
                              StreamedSection::kFlagDeferred | StreamedSection::kFlagActivateWithSection, 0};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(section->mPackages[i].muiFlags, flags[i]) << i;
    EXPECT_EQ(LevelUtil::FindGameLevelFromSection(61), 11u);
    EXPECT_EQ(LevelUtil::FindGameLevelFromSection(99), LevelUtil::kNoGameLevel);
    EXPECT_EQ(GameManager::smhSectionLevelControl, GameManager::smhMainLevelControl);
    (void)controller;
}

TEST_F(GlobalLevelControllerTest, DeathEndsInFullRespawnUnderTheGlobalControl)
{
    constexpr uint32_t kCommittedCheckpoint = 0x5A5;
    SaveGameManager::GetCurSlotData()->mGameSaveData.muiCheckpointIndex = kCommittedCheckpoint;
    GLC* controller = Controller();
    controller->HandleMessage(BaseLevelControl::kMsgDeathTransition, nullptr);
    EXPECT_TRUE(GLC::smbRestarting);
    EXPECT_TRUE(mHooks.log.empty());
    EXPECT_EQ(GameManager::smuiCheckpointIndex, kCommittedCheckpoint);

    mHooks.log.clear();
    BaseLevelControl* plain = As<BaseLevelControl>(Game("BaseLevelControl"));
    plain->HandleMessage(BaseLevelControl::kMsgDeathTransition, nullptr);
    EXPECT_EQ(mHooks.log, std::vector<std::string>{"Respawn"});
}

TEST_F(GlobalLevelControllerTest, SectionReadyAfterRestartGoesToTheRestartGroupOnce)
{
    mTable->SetLevelTable({{500, 10, 0, 0, {}, {{60, 0, {{70, 0, 1}}}}}});
    GLC* controller = Controller();
    LSM::SetCurrentSection_MsgData request{60, 0};
    mpStreaming->HandleMessage(LSM::kMsgSetCurrentSection, &request);
    StreamedSection ready;
    ready.muiSectionId = 60;
    GLC::SetIsRestarting(true);
    controller->HandleMessage(GLC::kMsgSectionReady, &ready);
    controller->HandleMessage(GLC::kMsgSectionReady, &ready);
    const std::vector<std::string> expected = {"Post " + std::to_string(GLC::kGroupSectionReadyAfterRestart) + " " +
                                                   std::to_string(GLC::kMsgSectionReadyAfterRestart),
                                               "Post " + std::to_string(GLC::kGroupSectionReady) + " " +
                                                   std::to_string(GLC::kMsgSectionReadyNotice)};
    EXPECT_EQ(mHooks.log, expected);
    EXPECT_FALSE(GLC::smbRestarting);
    EXPECT_EQ(GLC::smuiLastSectionReady, 60u);
    EXPECT_EQ(GameManager::smuiCurrentLevel, 10u);
    EXPECT_TRUE(controller->IsWaiting());
}

TEST_F(GlobalLevelControllerTest, StartWaitsForTheGatesAndTenSecondsInSection219)
{
    GLC* controller = Controller();
    const std::string hidden = "Loading " + std::to_string(GLC::kMsgLoadingScreenDeActivate);
    mHooks.closedCategory = GLC::kGateCutscene;
    GameManager::smuiCurrentLevelSection = GLC::kTimedStartSection;
    controller->UpdateWaiting(5.0f);
    EXPECT_TRUE(mHooks.log.empty());
    mHooks.closedCategory = 0xFFFFFFFF;
    // The fake clock: the timer only counts once the gates are open.
    controller->UpdateWaiting(4.0f);
    controller->UpdateWaiting(4.0f);
    EXPECT_TRUE(mHooks.log.empty());
    controller->UpdateWaiting(2.0f);
    EXPECT_EQ(mHooks.log, std::vector<std::string>{hidden});
}

} // namespace
