/*
 * Checks what happens when a checkpoint is reached, reloaded, respawned at or restored from a
 * save. Most cases build checkpoints with MakeCheckpoint, send them the reach action or a group
 * message, and then compare the lists that fired with the registry in CheckpointUtil and the
 * statics of GameManager and PlayerData. Those statics are shared by all cases, so each one relies
 * on the fixture to reset them. Anything posted needs FlushAll before its effect can be seen.
 */
#include "Gamelogic/Common/Checkpoint/Checkpoint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BaseUtils/Math/BUVector3.h"
#include "CheckpointFixture.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Checkpoint/CheckpointUtil.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/GlobalLevelController.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace CheckpointTest_cpp {

namespace {

using CU = CheckpointUtil;
using SGM = SaveGameManager;

// An ordinary section; it has to differ from CU::kRefusedSection, or the checkpoints built with it
// would not be taken.
constexpr uint32_t kSection = 60;
// The name is the key of a checkpoint's stored record, so checkpoints that live side by side need
// different names. The reload case reuses one on purpose.
constexpr uint32_t kNameA = 0xA0A0;
constexpr uint32_t kNameB = 0xB0B0;
constexpr uint32_t kNameC = 0xC0C0;

class CheckpointTest : public CheckpointFixture {};

// Both reach actions arrive while the Trigger object is being constructed. The checkpoint stays
// unreached until the flush, and the two requests then give one fired list and one notice with id
// 5.
TEST_F(CheckpointTest, ReachingDuringAnotherObjectsConstructionIsPostedAndHappensOnce)
{
    GOGameObj* checkpoint = MakeCheckpoint(5, kSection, kNameA);
    TestLogic::sOnConstruct = [checkpoint](TestLogic&) {
        ReachAction(checkpoint);
        ReachAction(checkpoint);
    };
    Built("Trigger");
    // Checked before the flush to prove that the work was put off and not done inside the
    // constructor hook.
    EXPECT_FALSE(AsCheckpoint(checkpoint)->IsReached());
    EXPECT_FALSE(CU::HasCheckpoint());
    FlushAll();
    EXPECT_TRUE(AsCheckpoint(checkpoint)->IsReached());
    EXPECT_EQ(mFired, std::vector<uint32_t>{Checkpoint::kArgReachedList});
    EXPECT_EQ(mBroadcasts, std::vector<uint32_t>{5});
    EXPECT_EQ(CU::GetCurrentCheckpointIndex(), 5u);
    EXPECT_EQ(GameManager::smuiCheckpointLevelSection, kSection);
    EXPECT_EQ(GameManager::smuiCheckpointIndex, 5u);

    // Reached again, at once this time: nothing more happens.
    ReachAction(checkpoint);
    EXPECT_EQ(mFired.size(), 1u);
    EXPECT_EQ(mBroadcasts.size(), 1u);
}

// The refusal has to come before any side effect: no current checkpoint, no notice, and a save
// slot whose guard word is still 0. Asking the registry directly by id 6 is refused as well, with
// 0.
TEST_F(CheckpointTest, ACheckpointInSectionOneIsNotTaken)
{
    GOGameObj* checkpoint = MakeCheckpoint(6, CU::kRefusedSection, kNameA);
    ReachAction(checkpoint);
    EXPECT_FALSE(CU::HasCheckpoint());
    EXPECT_TRUE(mBroadcasts.empty());
    EXPECT_EQ(SGM::GetCurSlotData()->muiGuard, 0u);
    EXPECT_EQ(CU::CheckpointReached(6u), 0u);
}

TEST_F(CheckpointTest, ReachingStoresStateCommitsAndSavesOnlyWithAutoSave)
{
    // While a job of the service is on its way to another object (the file
    // manager's), the service is not handed over: that job's end notice
    // stays its own.
    struct Case {
        bool autoSave;
        bool disabledByCheat;
        bool hud;
        // Expected result, not an input: true just where autoSave is on and the cheat has not
        // disabled saving. The slot checks below hold in all four cases, so storing and committing
        // do not depend on it.
        bool saves;
        bool serviceBusy;
    } cases[] = {{true, false, true, true, false},
                 {true, false, true, true, true},
                 {true, true, false, false, false},
                 {false, false, true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.autoSave) + std::to_string(c.disabledByCheat) + std::to_string(c.serviceBusy));
        GOGameObj* saveManager = Built("SaveManager");
        SGM::smhSaveManager = saveManager->GetHandle();
        SGM::smbAutoSave = c.autoSave;
        SGM::smbSaveDisabledByCheat = c.disabledByCheat;
        // Any state but STATE_NONE would mean a running job; a load stands for it here. In the
        // second case the save message is still sent once, but no manager is handed over.
        mucSaveServiceState = c.serviceBusy ? SGSaveGameMgrBC::STATE_LOAD : SGSaveGameMgrBC::STATE_NONE;
        CU::EnableHud(c.hud);
        // This checkpoint is not reached itself. It is there to show that reaching the other one
        // makes it write its state too, which gives the record count of 2 below.
        GOGameObj* first = MakeCheckpoint(7, kSection, kNameA, 2);
        GOGameObj* second = MakeCheckpoint(8, kSection, kNameB, 3);
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        const BUVector3 at(1.0f, 0.0f, 0.0f);
        const BUVector3 position(4.0f, 5.0f, 6.0f);
        // The pose must be set before the reach action, since that is when it is copied. The
        // checks find z = 6 in the save record, x = 4 in the respawn position and the at vector in
        // row 2 of the respawn axes.
        GLAPIGameObj::SetPos(second->GetHandle(), nullptr, &up, &at, &position);

        ReachAction(second);
        // Every checkpoint wrote its state before the arena was committed.
        EXPECT_EQ(StoredValue(kNameA), Checkpoint::kRecordNotReached);
        EXPECT_EQ(StoredValue(kNameB), Checkpoint::kRecordReached);
        const AllGameSaveData& slot = *SGM::GetCurSlotData();
        EXPECT_EQ(slot.mPersistanceSaveData.muiRecordCount, 2u);
        EXPECT_EQ(slot.muiGuard, AllGameSaveData::kGuardWord);
        EXPECT_TRUE(SGM::smSaveGameData.mSlots[0].HoldsGame());
        EXPECT_EQ(slot.mGameSaveData.muiCheckpointIndex, 8u);
        EXPECT_EQ(slot.mCheckpointUtilSaveData.muiCurrentId, 8u);
        EXPECT_EQ(slot.mCheckpointUtilSaveData.mfPosition[2], 6.0f);
        EXPECT_EQ(PlayerData::smPlayerInfo.mafRespawnPos[0], 4.0f);
        EXPECT_EQ(PlayerData::smPlayerInfo.mafRespawnAxes[2][0], 1.0f);
        EXPECT_EQ(PlayerData::smPlayerInfo.muiRespawnValue, 3u);
        // The HUD message follows the HUD switch alone: the fourth case posts one although it does
        // not save.
        EXPECT_EQ(CheckpointHUDMessages(), c.hud ? 1u : 0u);
        EXPECT_EQ(Received("SaveManager", SGM::kMsgSave), c.saves ? 1u : 0u);
        EXPECT_EQ(mSaveManagersSet, c.saves && !c.serviceBusy ? std::vector<GameObjHandle>{saveManager->GetHandle()}
                                                               : std::vector<GameObjHandle>{});
        (void)first;
        // Gives the next case fresh objects and statics. The SetUp after the last case is matched
        // by the TearDown that gtest runs itself.
        TearDown();
        SetUp();
    }
}

// The second object has the same id and name as the first. It must start out reached, and its
// registry record must keep the reached flag while its handle moves to the new object; otherwise
// the reached list would fire again after each reload.
TEST_F(CheckpointTest, APackageReloadKeepsTheCheckpointReached)
{
    GOGameObj* checkpoint = MakeCheckpoint(9, kSection, kNameA);
    ReachAction(checkpoint);
    ASSERT_TRUE(AsCheckpoint(checkpoint)->IsReached());
    // The package loads again: a new object of the same name registers.
    GOGameObj* again = MakeCheckpoint(9, kSection, kNameA);
    EXPECT_TRUE(AsCheckpoint(again)->IsReached());
    ASSERT_NE(CU::GetCheckpointByIndex(9), nullptr);
    EXPECT_EQ(CU::GetCheckpointByIndex(9)->mbReached, 1u);
    EXPECT_EQ(CU::GetCheckpointByIndex(9)->mhCheckpoint, again->GetHandle());
    ReachAction(again);
    // Still the one entry from the first object, so the reach action on the new one fired nothing.
    EXPECT_EQ(mFired.size(), 1u);
    // Through the registry the reached record is not reached twice either.
    EXPECT_EQ(CU::CheckpointReached(CU::GetCheckpointByIndex(9)), 0u);
}

// Both checkpoints are in the same section and get the same group messages, so what fires depends
// on which one is current. After a restart the restart list comes before the respawn list, and
// firing it uses up the restarted flag.
TEST_F(CheckpointTest, AfterARespawnOnlyTheCurrentCheckpointFiresAndARestartFiresFirst)
{
    GOGameObj* current = MakeCheckpoint(10, kSection, kNameA);
    GOGameObj* other = MakeCheckpoint(11, kSection, kNameB);
    ReachAction(current);
    mFired.clear();
    // The message goes to a query, not to one object: the flag selects matching by group mask, and
    // the mask names the group. The same params are reused below with another mask.
    GetObjParams group;
    group.muiFlags = GetObjParams::kFlagGroupMask;
    group.muiGroupMask = Checkpoint::kGroupPostRespawn;
    gpAPILogic->SendMessage(GOGameObjMgrBC::kHandleQueryFirst, &group, Checkpoint::kMsgPostRespawn, nullptr);
    EXPECT_EQ(mFired, std::vector<uint32_t>{Checkpoint::kArgRespawnList});

    mFired.clear();
    group.muiGroupMask = Checkpoint::kGroupSectionReadyAfterRestart;
    gpAPILogic->SendMessage(GOGameObjMgrBC::kHandleQueryFirst, &group, Checkpoint::kMsgSectionReadyAfterRestart,
                            nullptr);
    // The checkpoint that is not current is marked as restarted too, yet it adds nothing to mFired
    // at the respawn that follows.
    EXPECT_TRUE(AsCheckpoint(other)->IsRestarted());
    group.muiGroupMask = Checkpoint::kGroupPostRespawn;
    gpAPILogic->SendMessage(GOGameObjMgrBC::kHandleQueryFirst, &group, Checkpoint::kMsgPostRespawn, nullptr);
    const std::vector<uint32_t> expected = {Checkpoint::kArgRestartList, Checkpoint::kArgRespawnList};
    EXPECT_EQ(mFired, expected);
    EXPECT_FALSE(AsCheckpoint(current)->IsRestarted());

    // Without a current checkpoint a respawn fires nothing.
    CU::Reset();
    mFired.clear();
    gpAPILogic->SendMessage(GOGameObjMgrBC::kHandleQueryFirst, &group, Checkpoint::kMsgPostRespawn, nullptr);
    EXPECT_TRUE(mFired.empty());
    EXPECT_EQ(CU::GetCurrentCheckpointIndex(), 0u);
}

TEST_F(CheckpointTest, ACheckpointWithoutIdRemovesItselfAndTheOverridePlacesIt)
{
    // Built without PostInit because with id 0 the object is already killed by the end of Init.
    GOGameObj* none = MakeCheckpoint(0, kSection, kNameA, 0, false);
    EXPECT_TRUE(GLAPIGameObj::IsKilled(none->GetHandle(), nullptr));

    // The override must be in place before the checkpoint with that id is built. Row 3 of the
    // matrix is the position, so y becomes 8, and the index goes back to 0 once used; checkpoint
    // 13 then keeps y = 0.
    GameManager::smuiCheckpointIndexToOvewrite = 12;
    BXMatrix4 placed = BXMatrix4::sIdentity;
    placed.SetRow(3, BXVector3(7.0f, 8.0f, 9.0f));
    GameManager::smMatCheckpointOverwritePos = placed;
    GOGameObj* moved = MakeCheckpoint(12, kSection, kNameB);
    BUVector3 right, up, at, position;
    GLAPIGameObj::GetPos(moved->GetHandle(), nullptr, &right, &up, &at, &position);
    EXPECT_EQ(position.y, 8.0f);
    EXPECT_EQ(GameManager::smuiCheckpointIndexToOvewrite, 0u);
    GOGameObj* kept = MakeCheckpoint(13, kSection, kNameC);
    GLAPIGameObj::GetPos(kept->GetHandle(), nullptr, &right, &up, &at, &position);
    EXPECT_EQ(position.y, 0.0f);
}

// With the debug flag set, reaching makes the checkpoint current but fires no list. It is marked
// as restarted instead, and the flag is cleared so that it affects one reach.
TEST_F(CheckpointTest, FromTheDebugLevelSelectionTheReachedListWaitsForTheRestart)
{
    GameManager::smbFromDebugLevelSelect = true;
    GOGameObj* checkpoint = MakeCheckpoint(14, kSection, kNameA);
    ReachAction(checkpoint);
    EXPECT_TRUE(mFired.empty());
    EXPECT_TRUE(AsCheckpoint(checkpoint)->IsRestarted());
    EXPECT_FALSE(GameManager::smbFromDebugLevelSelect);
    EXPECT_TRUE(CU::HasCheckpoint());
}

TEST_F(CheckpointTest, TheRegistryRefusesThe401stCheckpointAndReplacesByIdKeepingReached)
{
    CheckpointRef record;
    record.mhCheckpoint = mpListener->GetHandle();
    record.muiLevelSection = kSection;
    for (uint32_t id = 1; id <= CU::kMaxCheckpoints; ++id) {
        record.muiCheckpointId = id;
        // Id 1 alone is registered as reached, to be looked at again when it is replaced below.
        record.mbReached = id == 1 ? 1 : 0;
        ASSERT_TRUE(CU::RegisterCheckpoint(record));
    }
    // With the registry full, a new id is turned down: the call returns false, the refused count
    // goes to 1 and a lookup finds nothing.
    record.muiCheckpointId = CU::kMaxCheckpoints + 1;
    EXPECT_FALSE(CU::RegisterCheckpoint(record));
    EXPECT_EQ(CU::GetRefusedCount(), 1u);
    EXPECT_EQ(CU::GetCheckpointByIndex(CU::kMaxCheckpoints + 1), nullptr);
    // Registering id 1 again takes the new values and keeps its reached flag.
    record.muiCheckpointId = 1;
    record.muiRespawnValue = 9;
    // Registers an existing id as not reached. That works in a full registry because the record is
    // replaced in place: the count stays the same, the respawn value becomes 9 and the reached
    // flag stays 1.
    record.mbReached = 0;
    EXPECT_TRUE(CU::RegisterCheckpoint(record));
    EXPECT_EQ(CU::smvCheckpoints.GetCount(), CU::kMaxCheckpoints);
    EXPECT_EQ(CU::GetCheckpointByIndex(1)->muiRespawnValue, 9u);
    EXPECT_EQ(CU::GetCheckpointByIndex(1)->mbReached, 1u);

    // Without a current record nothing is written into the save record.
    CheckpointUtilSaveData data;
    // A marker value: 77 must survive the call, and the first saved record must keep id 0 although
    // the registry is full.
    data.muiCurrentId = 77;
    CU::GetDataToSave(data, nullptr);
    EXPECT_EQ(data.muiCurrentId, 77u);
    EXPECT_EQ(data.mCheckpoints[0].muiCheckpointId, 0u);
}

// Follows a restart from end to end: section ready, respawn at checkpoint 15, then the delayed
// post-respawn step. Reaching fires the reached list at once, while the restart and respawn lists
// come within kPostRespawnFrames frames.
TEST_F(CheckpointTest, TheLevelControllerRespawnsAtTheRestartCheckpointAndItsListsFollow)
{
    constexpr float kStep = 1.0f / 60.0f;
    constexpr uint32_t kRespawnFrames = GameManager::kPostRespawnFrames;
    GOGameObj* restart = MakeCheckpoint(15, kSection, kNameA);
    MakeCheckpoint(16, kSection, kNameB);
    PlayerData::smPlayerInfo.mhHero = Built("Hero")->GetHandle();
    // Chooses the checkpoint that the controller respawns at; 16 is registered as well to show
    // that it stays out of the result.
    GameManager::smuiCheckpointIndex = 15;
    auto* controller = As<GlobalLevelController>(Game("GlobalLevelController"));
    // A restart: the section comes back ready, then the respawn at the
    // checkpoint the game restarts from.
    GetObjParams group;
    group.muiFlags = GetObjParams::kFlagGroupMask;
    group.muiGroupMask = Checkpoint::kGroupSectionReadyAfterRestart;
    gpAPILogic->SendMessage(GOGameObjMgrBC::kHandleQueryFirst, &group, Checkpoint::kMsgSectionReadyAfterRestart,
                            nullptr);
    controller->HandleMessage(GlobalLevelController::kMsgCheckpointRespawn, nullptr);
    EXPECT_TRUE(AsCheckpoint(restart)->IsReached());
    EXPECT_EQ(CU::GetCurrentCheckpointIndex(), 15u);
    EXPECT_EQ(mFired, std::vector<uint32_t>{Checkpoint::kArgReachedList});
    mFired.clear();
    // Each turn is one frame of 1/60 s. Delayed messages are processed first and the posted ones
    // flushed after, so that work posted by a delayed message is done in the same frame.
    for (uint32_t frame = 1; frame <= kRespawnFrames; ++frame) {
        mLogicMgr->ProcessPostedDelayedMessages(kStep, kStep, 1.0f, frame);
        FlushAll();
    }
    const std::vector<uint32_t> expected = {Checkpoint::kArgRestartList, Checkpoint::kArgRespawnList};
    EXPECT_EQ(mFired, expected);

    // An ordinary respawn afterwards fires only the respawn list.
    mFired.clear();
    // The restarted flag was used up by the first respawn, so the same number of frames now yields
    // the respawn list alone.
    GameManager::Respawn(nullptr, false);
    for (uint32_t frame = 1; frame <= kRespawnFrames; ++frame) {
        mLogicMgr->ProcessPostedDelayedMessages(kStep, kStep, 1.0f, frame);
        FlushAll();
    }
    EXPECT_EQ(mFired, std::vector<uint32_t>{Checkpoint::kArgRespawnList});
    // The busy flag is a static that outlives the objects of this test, so it is cleared here for
    // the next one.
    GameStateManager::smBusyFlag.Reset();
}

// A saved record of no object (-1) is passed over, whatever its id: it
// changes no registered record and is not appended. A record of an object
// is taken, by id, keeping the live handle.
TEST_F(CheckpointTest, SavedRecordsOfNoObjectAreSkippedOnLoad)
{
    GOGameObj* live = MakeCheckpoint(5, kSection, kNameA, 2);
    // Any handle other than -1 serves as the saved one; the listener's is simply at hand.
    const GameObjHandle earlierRun = mpListener->GetHandle();
    CheckpointUtilSaveData saved;
    // The fields are handle, respawn value, section, id and reached flag. If the first record were
    // taken, checkpoint 5 would change its respawn value from 2 to 9, its section from 60 to 61
    // and its flag to 1.
    const CheckpointRef records[] = {
        {CheckpointRef::kNoHandle, 9, kSection + 1, 5, 1},
        {CheckpointRef::kNoHandle, 9, kSection, 6, 1},
        {earlierRun, 4, kSection + 2, 7, 1},
    };
    size_t next = 0;
    for (const CheckpointRef& record : records)
        saved.mCheckpoints[next++] = record;
    CU::SetLoadedData(saved);

    // Checkpoint 5 and the appended 7 make 2; the skipped id 6 and the unfilled entries of the
    // save record add nothing.
    ASSERT_EQ(CU::smvCheckpoints.GetCount(), 2u);
    const CheckpointRef* five = CU::GetCheckpointByIndex(5);
    EXPECT_EQ(five->mhCheckpoint, live->GetHandle());
    EXPECT_EQ(five->muiRespawnValue, 2u);
    EXPECT_EQ(five->muiLevelSection, kSection);
    EXPECT_EQ(five->mbReached, 0u);
    EXPECT_EQ(CU::GetCheckpointByIndex(6), nullptr);
    ASSERT_NE(CU::GetCheckpointByIndex(7), nullptr);
    EXPECT_EQ(CU::GetCheckpointByIndex(7)->muiRespawnValue, 4u);
    EXPECT_EQ(CU::GetCheckpointByIndex(7)->mbReached, 1u);
}

} // namespace

} // namespace CheckpointTest_cpp
