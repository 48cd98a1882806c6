/*
 * Drives the game manager through death, respawn, despawn, restart, difficulty, saving and
 * loading, and checks the messages, screen transitions and static state that result. The fixture
 * puts fake engine, audio and resource tables in place, Manager() builds the object under test,
 * and World() surrounds it with listeners that log what they receive. Most tests call a static
 * function of the manager, then deliver what it posted with FlushAll or DelayedFrame, and compare
 * the log. The game's state lives in statics, so ResetStatics runs before and after each test.
 * Callbacks without captures find the running fixture through Current().
 */
#include "Gamelogic/Common/Manager/GameManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../HUD/HUDWorld.h"
#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/Common/Audio/Music/MusicManager.h"
#include "Gamelogic/Common/HUD/BaseHUDElement.h"
#include "Gamelogic/Common/HUD/DisplayParamsStandIn.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/HUD/HUDTransitionScreen.h"
#include "Gamelogic/Common/HUD/SubtitleManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/InputManager/Generic/InputManager.h"
#include "Gamelogic/Common/Manager/LevelStreamingManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameRecords.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveRecordWriter.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/TimeStamp.h"
#include "SaveGame/SaveDataStatics.h"
#include "support/writer/ParamBlockWriter.h"

namespace GameManagerTest_cpp {

namespace {

using GM = GameManager;
using GSM = GameStateManager;

constexpr float kStep = 1.0f / 60.0f;
constexpr uint32_t kWatchedHUDEntry = 7;
constexpr uint32_t kHUDState = 1;
constexpr uint32_t kSubtitleObject = 0x55D262BBu;
constexpr uint32_t kDeathBlock = 0x1234;
// Pairs a parameter block with its fade-in time. The times must differ and be exactly
// representable as floats, because Transitions() compares them with == to find out which block was
// used.
const std::pair<uint32_t, float> kTransitionBlocks[] = {
    {kDeathBlock, 0.5f}, {GameManager::kDefaultTransitionParams, 1.5f}, {GameManager::kRestartTransitionParams, 2.5f}};

class GameManagerTest : public UtilityObjFixture {
protected:
    // Returns the pointer by reference so that SetUp and TearDown can assign it, while the
    // callbacks just read it.
    static GameManagerTest*& Current()
    {
        static GameManagerTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        ResetStatics();
        mpPreviousEngine = gpAPIEngine;
        mEngine.FillNotInit();
        // Read from the fixture at call time, so a test that wants another language sets
        // muiLanguage before it calls Manager().
        mEngine.GetActiveLanguage = []() { return static_cast<Languages_e>(Current()->muiLanguage); };
        gpAPIEngine = &mEngine;
        mpPreviousAudio = gpAPIAudio2;
        mAudio.FillNotInit();
        mAudio.SetRTPCValue = [](GameObjHandle, GetObjParams*, uint32_t, uint32_t id, float value, float,
                                 ADAPICurveInterpolation curve) {
            Current()->mRTPCs.push_back({id, value, curve});
        };
        gpAPIAudio2 = &mAudio;
        mpPreviousResource = gpAPIResource;
        mResource.FillNotInit();
        // The name doubles as the handle. A block exists for the code under test exactly when
        // mBlocks has an entry for it, so a test makes a table missing by leaving it out or
        // erasing it.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t name) -> ResourceHandle {
            return type == CM_RESOURCE_PARAM_BLOCK && Current()->mBlocks.count(name) != 0 ? name : kNoResourceHandle;
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t) -> GLParamBlock* {
            // The wrapper is pointed at the stored bytes on each call, so a block replaced in the
            // middle of a test is picked up by the next lookup. The map keeps the address of a
            // wrapper stable while others are added.
            GLParamBlock& block = Current()->mParamBlocks[resource];
            block.SetParamBlock(reinterpret_cast<const BaseArgs*>(Current()->mBlocks.at(resource).data()));
            return &block;
        };
        gpAPIResource = &mResource;
        InstallTransitionScreen();
    }

    void TearDown() override
    {
        gpAPIEngine = mpPreviousEngine;
        gpAPIAudio2 = mpPreviousAudio;
        gpAPIResource = mpPreviousResource;
        HUDManager::ResetStatics();
        UtilityObjFixture::TearDown();
        mHudWorld.reset();
        ResetStatics();
        // Cleared last, because the message handlers of the test objects go through it for as long
        // as those objects exist.
        Current() = nullptr;
    }

    static void ResetStatics()
    {
        // Also called in the middle of a test, between the cases of the kill test. It clears the
        // hero, level control and manager handles, so a world has to be built again after it.
        GM::ResetAll();
        GSM::smBusyFlag.Reset();
        GSM::smhGameStateManagerHandle = kNoGameObjHandle;
        InputManager::smuiMyObjHandle = kNoGameObjHandle;
        // One preset, number 0. A test that loads another one has to raise this count first.
        InputManager::smuiPresetCount = 1;
        InputManager::smuiPlayerCurrentControlPreset[0] = 0;
        for (GameObjHandle& slot : Managers::smManagers)
            slot = kNoGameObjHandle;
        PlayerData::smPlayerInfo = {};
        PlayerData::smhCityRespawnManager = kNoGameObjHandle;
        TimeStamp::smbCalculateTime = true;
        TimeStamp::smPlayTime = {};
        LevelStreamingManager::smhLevelStreamingManager = kNoGameObjHandle;
        DisplayParamsStandIn::Reset();
        MusicManager::smuiMyFlags = 0;
        ResetSaveDataStatics();
        for (uint32_t i = 0; i < GLAPILogic::kMultiValueStateCount; ++i)
            GLAPILogic::suiMultiValueStateTable[i] = 0;
    }

    // The transition screen in entry 0 of the HUD table, and the three
    // transition blocks told apart by their fade-in times.
    void InstallTransitionScreen()
    {
        mHudWorld = std::make_unique<HUDWorld>();
        mHudWorld->Named(HUDTransitionScreen::kWindowName);
        // Comes before the HUD state is set and the screen is created, since a reset after them
        // would undo that setup.
        HUDManager::ResetStatics();
        // A HUD state the transition screen shows in.
        HUDManager::smuiCurrentState = kHUDState;
        for (const auto& [block, inTime] : kTransitionBlocks) {
            romwriter::ArgsRecordWriter writer(0);
            // Colour and alpha, then the fade-in, fade-out and hold times.
            writer.F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f).F32(inTime).F32(1.0f).F32(1.0f);
            mBlocks[block] = writer.Build();
        }
        mpScreen = Game("HUDTransitionScreen");
    }

    // The blocks of the transitions queued since the last call, in order;
    // mhRequester is the last one's requester.
    std::vector<uint32_t> Transitions()
    {
        // muiSeen is a cursor into the screen's queue and keeps its place between calls. The kill
        // test relies on this: the same screen serves all its cases, and each one sees just its
        // own transition.
        const HUDTransitionScreen& screen = *As<HUDTransitionScreen>(mpScreen);
        std::vector<uint32_t> blocks;
        for (; muiSeen < screen.GetCount(); ++muiSeen) {
            const HUDTransitionScreenWorkData& transition = screen.GetTransition(muiSeen);
            for (const auto& [block, inTime] : kTransitionBlocks)
                if (transition.mfInTime == inTime)
                    blocks.push_back(block);
            mhRequester = transition.mhRequester;
        }
        return blocks;
    }
    // The HUD entries told to show (or, for hide, to hide) since the last
    // flush, in order.
    std::vector<uint32_t> ToldHUDEntries(uint32_t message) const
    {
        std::vector<uint32_t> entries;
        // Looks at messages still waiting for delivery, so it has to be called before FlushAll.
        // Empty table entries are skipped, as otherwise a post without a target would match them.
        for (const GLPostedMessage* posted : Posted())
            for (uint32_t entry = 0; entry < HUDManager::kEntryCount; ++entry)
                if (posted->muiId == message && HUDManager::smHudData[entry].object != kNoGameObjHandle &&
                    HUDManager::smHudData[entry].object == posted->mhTarget)
                    entries.push_back(entry);
        return entries;
    }

    // An element in the HUD table besides the transition screen, and the
    // subtitle object, which records what it is told to show.
    void InstallHUDListeners()
    {
        // This entry and the transition screen are the ones the fixture fills, which is why the
        // expected lists name one or the other.
        HUDManager::smHudData[kWatchedHUDEntry].object = Built("HUD")->GetHandle();
        GOGameObj* subtitles = Built("Subtitles");
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, kSubtitleObject, subtitles->GetHandle());
        Logic(subtitles)->mOnMessage = [](TestLogic&, uint32_t id, void* data) {
            if (id == SubtitleManager::kMsgSetVisible)
                Current()->mSubtitles.push_back(*static_cast<uint8_t*>(data) != 0);
            return 1u;
        };
    }

    // The manager, with the volume parameter ids 71, 72 and 73 in its
    // arguments, and the objects it talks to.
    GOGameObj* Manager()
    {
        mArgs = {28, 0x6A3E, 1, 71, 72, 73, 0};
        // The listeners must stand before the manager starts, because it tells the subtitle object
        // its setting during construction or Init and that message would otherwise go unrecorded.
        InstallHUDListeners();
        GOGameObj* object = Object("GameManager");
        // The arguments are attached before Constructor and Init run, so both can read them. The
        // bytes live in a member and so outlast this function.
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.data()), Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        return object;
    }

    // Hands the manager back both through the parameter and as the result. Everything built here
    // is reached through static handles or group masks, so the tests address the objects by name
    // in the log alone.
    GOGameObj* World(GOGameObj*& manager)
    {
        manager = Manager();
        mHero = Built("Hero");
        PlayerData::smPlayerInfo.mhHero = mHero->GetHandle();
        GM::smhMainLevelControl = Built("Main")->GetHandle();
        GM::smhSectionLevelControl = Built("Section")->GetHandle();
        GOGameObj* preparer = Built("Preparer");
        // One object in two groups, so its log shows both the respawn preparation and the death
        // transition.
        GLAPIGameObj::AddGroupMask(preparer->GetHandle(), nullptr,
                                   GM::kGroupRespawnPreparation | GM::kGroupDeathTransition);
        GOGameObj* streaming = Built("Streaming");
        // Copies the record while the message is being handled, since the pointer need not be
        // valid afterwards.
        Logic(streaming)->mOnMessage = [](TestLogic&, uint32_t id, void* data) {
            if (id == GM::kMsgGoToSection)
                Current()->mGoTos.push_back(*static_cast<GM::GoToSection_MsgData*>(data));
            return 1u;
        };
        LevelStreamingManager::smhLevelStreamingManager = streaming->GetHandle();
        return manager;
    }

    void FlushAll()
    {
        // The three flush phases in their order, so a post is delivered whichever of them it was
        // queued for.
        for (EngineStates_e phase :
             {ENGINE_STATE_FLUSH_PHASE_0, ENGINE_STATE_FLUSH_PHASE_1, ENGINE_STATE_FLUSH_PHASE_2})
            mLogicMgr->ProcessPostedMessages(phase);
    }

    // One frame of delayed messages, then the flush points.
    void DelayedFrame(uint32_t frame)
    {
        // Delayed messages go first, so whatever their handlers post is still delivered within the
        // same frame.
        mLogicMgr->ProcessPostedDelayedMessages(kStep, kStep, 1.0f, frame);
        FlushAll();
    }

    struct RTPC {
        uint32_t id;
        float value;
        ADAPICurveInterpolation curve;
    };

public:
    // Public because handlers written in the test bodies reach these members through a
    // GameManagerTest pointer, and C++ denies a derived test class protected access by way of a
    // base pointer.
    std::vector<uint32_t> mArgs;
    APIEngine mEngine{};
    APIAudio2 mAudio{};
    APIEngine* mpPreviousEngine = nullptr;
    APIAudio2* mpPreviousAudio = nullptr;
    APIResource mResource{};
    APIResource* mpPreviousResource = nullptr;
    std::map<uint32_t, romwriter::Bytes> mBlocks;
    std::map<uint32_t, GLParamBlock> mParamBlocks;
    uint32_t muiLanguage = 1;
    uint32_t muiGameState = 0;
    std::vector<uint8_t> mPresets;
    GOGameObj* mHero = nullptr;
    std::unique_ptr<HUDWorld> mHudWorld;
    GOGameObj* mpScreen = nullptr;
    uint32_t muiSeen = 0;
    GameObjHandle mhRequester = kNoGameObjHandle;
    std::vector<bool> mSubtitles;
    std::vector<GM::GoToSection_MsgData> mGoTos;
    std::vector<RTPC> mRTPCs;
};

} // namespace

TEST_F(GameManagerTest, KillHeroWaitsForItsTimerOnlyWhenTheKindAndDelayAskForIt)
{
    struct Case {
        bool record;
        float delay;
        uint32_t kind;
        bool waits;
    };
    // A wait takes kind 1 together with a delay of at least 0.01: 0.009 is too short, and kinds 0
    // and 3 go ahead at once even with 5 seconds. Without a record the default transition is used,
    // also at once.
    const Case cases[] = {
        {false, 0.0f, 0, false}, {true, 0.009f, 1, false}, {true, 0.01f, 1, true},
        {true, 5.0f, 0, false},  {true, 5.0f, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.delay) + " kind " + std::to_string(c.kind));
        GOGameObj* manager = nullptr;
        World(manager);
        GM::KillHeroData kill;
        kill.mfDelay = c.delay;
        kill.muiKind = c.kind;
        kill.muiTransitionParams = kDeathBlock;
        GM::KillHero(c.record ? &kill : nullptr);
        EXPECT_EQ(GM::smuiSpawnStatus, GM::SPAWNSTATUS_DYING);
        EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_DEATH), 1u);
        EXPECT_EQ(Received("Hero", GM::kMsgKillHero), 1u);
        const uint32_t block = c.record ? kDeathBlock : GM::kDefaultTransitionParams;
        if (c.waits) {
            EXPECT_TRUE(Transitions().empty());
            // The delete reply makes this a one-shot timer: it starts the transition and does not
            // come round again.
            EXPECT_EQ(FireTimer(manager, GM::kDeathTimerId), GOTimer::kReplyDelete);
        }
        EXPECT_EQ(Transitions(), std::vector<uint32_t>{block});
        EXPECT_EQ(mhRequester, manager->GetHandle());
        EXPECT_EQ(ToldHUDEntries(BaseHUDElement::kMsgShow), std::vector<uint32_t>{HUDManager::kEntryTransitionScreen});
        FlushAll();
        // Empties the log so that the next case again counts exactly one kill message for its new
        // hero.
        LogicLog().clear();
        ResetStatics();
    }
}

TEST_F(GameManagerTest, KillHeroPutsTheLevelMusicInItsDeathState)
{
    std::vector<std::pair<uint32_t, uint32_t>> states;
    // The audio callback cannot capture the local vector, so it goes through this static pointer,
    // which is set back to null before the vector goes out of scope.
    static std::vector<std::pair<uint32_t, uint32_t>>* sStates = nullptr;
    sStates = &states;
    mAudio.SetGameState = [](uint32_t group, uint32_t state) { sStates->push_back({group, state}); };
    MusicManager::muiLevelStateGroup = 0x600D;
    MusicManager::smuiDeathState = 0xDEAD;
    GOGameObj* manager = nullptr;
    World(manager);
    GM::KillHero(nullptr);
    EXPECT_NE(MusicManager::smuiMyFlags & MusicManager::kFlagHeroDead, 0u);
    EXPECT_EQ(states, (std::vector<std::pair<uint32_t, uint32_t>>{{0x600D, 0xDEAD}}));
    // ResetStatics restores just the music flags, so these two ids have to be put back by hand or
    // later tests would run with them.
    MusicManager::muiLevelStateGroup = MusicManager::kNoState;
    MusicManager::smuiDeathState = MusicManager::kNoState;
    sStates = nullptr;
}

TEST_F(GameManagerTest, DeathTransitionRespawnTraceAndASecondRespawnCancelsTheFirstChain)
{
    GOGameObj* manager = nullptr;
    World(manager);
    GM::KillHero(nullptr);
    // The transition screen is up: the dying hero's section hears of it, posted.
    Send(manager, GM::kMsgTransitionScreenDone, nullptr);
    EXPECT_EQ(Received("Section", GM::kMsgDeathTransition), 0u);
    FlushAll();
    EXPECT_EQ(Received("Section", GM::kMsgDeathTransition), 1u);
    EXPECT_EQ(Received("Preparer", GM::kMsgDeathTransition), 1u);

    // Swaps the death busy flag for the respawn one. The second argument keeps the hero in play,
    // and the transition screen is left out of the elements told to hide.
    GM::Respawn(nullptr, true);
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_DEATH), 0u);
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_RESPAWN), 1u);
    EXPECT_EQ(GM::smuiSpawnStatus, GM::SPAWNSTATUS_RESPAWNING);
    EXPECT_EQ(ToldHUDEntries(BaseHUDElement::kMsgHide), std::vector<uint32_t>{kWatchedHUDEntry});
    // Kept in play: the hero is not taken out.
    FlushAll();
    EXPECT_EQ(Received("Hero", GM::kMsgActivate), 0u);

    // A second death while the respawn runs is ignored.
    GM::KillHero(nullptr);
    // The status would have gone back to dying if the call had been accepted.
    EXPECT_EQ(GM::smuiSpawnStatus, GM::SPAWNSTATUS_RESPAWNING);

    // The fake engine's frame clock stays at 0, so every chain is due at
    // frames 2, 4 and 6 of the count passed to the delayed list.
    for (uint32_t frame = 1; frame <= 3; ++frame)
        DelayedFrame(frame);
    // Three frames in, the first chain has delivered its frame 2 message, while the one due at
    // frame 4 is still waiting.
    EXPECT_EQ(Received("Preparer", GM::kMsgRespawnPreparation), 1u);
    EXPECT_EQ(Received("Main", GM::kMsgRespawn), 0u);
    // The second respawn at frame 3 cancels the first chain's remaining posts.
    GM::Respawn(nullptr, true);
    // The new chain is also due at 2, 4 and 6, so at frame 4 its overdue preparation and its
    // respawn arrive together. That makes two preparations in total but one respawn; had the first
    // chain survived, the main level control would have received two.
    DelayedFrame(4);
    EXPECT_EQ(Received("Preparer", GM::kMsgRespawnPreparation), 2u);
    EXPECT_EQ(Received("Main", GM::kMsgRespawn), 1u);
    DelayedFrame(5);
    EXPECT_EQ(GM::smuiSpawnStatus, GM::SPAWNSTATUS_RESPAWNING);
    for (uint32_t frame = 6; frame <= 9; ++frame)
        DelayedFrame(frame);
    EXPECT_EQ(Received("Main", GM::kMsgRespawn), 1u);
    // The manager's own last message does not show up in the log, so its arrival is read from the
    // status changing to respawned.
    EXPECT_EQ(Received("GameManager", GM::kMsgPostRespawn), 0u);
    EXPECT_EQ(GM::smuiSpawnStatus, GM::SPAWNSTATUS_RESPAWNED);
    // Zero after two calls to Respawn, so the second one left no extra count behind that would
    // keep the game busy.
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_RESPAWN), 0u);
}

TEST_F(GameManagerTest, RespawnPostsArriveTwoFourAndSixFramesLater)
{
    GOGameObj* manager = nullptr;
    World(manager);
    GM::RespawnInfo info{0xCAFE};
    GM::Respawn(&info, false);
    std::vector<uint32_t> preparation, respawn, post;
    for (uint32_t frame = 1; frame <= 7; ++frame) {
        // Takes the counts before the frame and compares them after it, which gives the frame in
        // which each message arrived. For the last step the change of status serves instead.
        const size_t p = Received("Preparer", GM::kMsgRespawnPreparation);
        const size_t r = Received("Main", GM::kMsgRespawn);
        const uint8_t status = GM::smuiSpawnStatus;
        DelayedFrame(frame);
        if (Received("Preparer", GM::kMsgRespawnPreparation) > p)
            preparation.push_back(frame);
        if (Received("Main", GM::kMsgRespawn) > r)
            respawn.push_back(frame);
        if (status != GM::SPAWNSTATUS_RESPAWNED && GM::smuiSpawnStatus == GM::SPAWNSTATUS_RESPAWNED)
            post.push_back(frame);
    }
    EXPECT_EQ(preparation, std::vector<uint32_t>{2});
    EXPECT_EQ(respawn, std::vector<uint32_t>{4});
    EXPECT_EQ(post, std::vector<uint32_t>{6});
    // Not kept: the hero was taken out of play.
    EXPECT_EQ(Received("Hero", GM::kMsgActivate), 1u);
}

TEST_F(GameManagerTest, DespawnBehindTheTransitionComesBackWhenTheScreenAnswers)
{
    GOGameObj* manager = nullptr;
    World(manager);
    GM::Despawn(GM::kDespawnTellHero);
    EXPECT_EQ(Received("Hero", GM::kMsgDespawnHero), 1u);
    EXPECT_EQ(Transitions(), std::vector<uint32_t>{GM::kDefaultTransitionParams});
    EXPECT_EQ(GM::smuiSpawnStatus, GM::SPAWNSTATUS_DESPAWNED);
    EXPECT_FALSE(TimeStamp::smbCalculateTime);
    Send(manager, GM::kMsgTransitionDone, nullptr);
    // Both level controls have heard of it before any flush, so they are told directly. The hero's
    // activation is posted and needs the FlushAll below.
    EXPECT_EQ(Received("Main", GM::kMsgLevelControlDespawned), 1u);
    EXPECT_EQ(Received("Section", GM::kMsgLevelControlDespawned), 1u);
    FlushAll();
    EXPECT_EQ(Received("Hero", GM::kMsgActivate), 1u);
    EXPECT_EQ(GM::smuiSpawnStatus, GM::SPAWNSTATUS_INPLAY);
}

TEST_F(GameManagerTest, ReturnToFrontScreenAndRestart)
{
    GOGameObj* manager = nullptr;
    World(manager);
    GOGameObj* screen = Built("Screen");
    GLAPIGameObj::AddGroupMask(screen->GetHandle(), nullptr, GM::kGroupFrontScreen);
    // Set to true first, so that the quit message can be seen to turn it off.
    SaveGameManager::smbAutoSave = true;
    Send(manager, GM::kMsgQuitWithoutSaving, nullptr);
    EXPECT_FALSE(SaveGameManager::smbAutoSave);
    GM::ReturnToFrontScreen(false);
    // The quit message and the call after it are counted together, as nothing is cleared between
    // them. The requests arrive without a flush, whereas the front screen group is told by post.
    ASSERT_EQ(mGoTos.size(), 2u);
    EXPECT_EQ(mGoTos[0].muiSection, 2u);
    EXPECT_EQ(mGoTos[0].muiMode, 0u);
    EXPECT_EQ(mGoTos[1].muiMode, 2u);
    FlushAll();
    EXPECT_EQ(Received("Screen", GM::kMsgFrontScreen), 2u);

    mGoTos.clear();
    GOGameObj* tracker = Built("Tracker");
    Managers::smManagers[Managers::MANAGER_OBJECTIVETRACKER] = tracker->GetHandle();
    // The restart point comes back from the committed slot.
    SaveGameManager::GetCurSlotData()->mGameSaveData.muiCheckpointSection = 17;
    // A live value unlike the 17 in the slot. Getting 17 back, both here and in the section
    // request, shows that the restart reads the slot and not what was current.
    GM::smuiCheckpointLevelSection = 5;
    GM::RestartLevel();
    EXPECT_EQ(Received("Tracker", GM::kMsgObjectiveClear), 1u);
    EXPECT_EQ(Transitions(), std::vector<uint32_t>{GM::kRestartTransitionParams});
    EXPECT_EQ(GM::smuiCheckpointLevelSection, 17u);
    ASSERT_EQ(mGoTos.size(), 1u);
    EXPECT_EQ(mGoTos[0].muiSection, 17u);
    EXPECT_EQ(mGoTos[0].muiMode, 1u);
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_RESPAWN), 1u);
}

TEST_F(GameManagerTest, DifficultyKeepsTheLowestAndTasksNotifyOnce)
{
    GOGameObj* manager = nullptr;
    World(manager);
    GOGameObj* listener = Built("Listener");
    GLAPIGameObj::AddGroupMask(listener->GetHandle(), nullptr, GM::kGroupDifficulty);
    // Going from 0 up to 2 moves the current difficulty but leaves the lowest at 0. Each of the
    // two calls notifies the group once.
    GM::SetDifficulty(0);
    GM::SetDifficulty(2);
    EXPECT_EQ(GM::smuiGameplayDifficulty, 2u);
    EXPECT_EQ(GM::smuiLowestGameplayDifficultyUsed, 0u);
    EXPECT_EQ(gpAPILogic->GetMultiValueState(GM::kDifficultyState), 2u);
    FlushAll();
    EXPECT_EQ(Received("Listener", GM::kMsgDifficultyChanged), 2u);

    GOGameObj* currency = Built("Currency");
    Managers::smManagers[Managers::MANAGER_CURRENCY] = currency->GetHandle();
    // The first call sets bit 5, giving a mask of 32, and notifies. The repeat finds the bit
    // already set and stays silent. Task 64 lies past the last bit of the 64-bit mask, 63, and
    // changes nothing.
    GM::SetTaskComplete(5);
    GM::SetTaskComplete(5);
    GM::SetTaskComplete(64);
    FlushAll();
    EXPECT_EQ(Received("Currency", GM::kMsgTaskComplete), 1u);
    EXPECT_EQ(GM::smTaskComplete, uint64_t{1} << 5);
}

namespace {

// Interior levels 210 and 220.
romwriter::Bytes InteriorLevels()
{
    // The levels follow a 12-byte header. The 4 is an offset counted from its own position, so 12
    // + 4 = 16 is where the first level starts, and the 2 is the number of levels.
    romwriter::ArgsRecordWriter w(0xD6D9F2E1);
    w.U16(4).U16(2).U32(210).U32(220);
    return w.Build();
}

} // namespace

TEST_F(GameManagerTest, SaveRecordRoundTripAndLoadOutsideGameStateTwo)
{
    GOGameObj* manager = nullptr;
    World(manager);
    // Needed for the load further down: a dungeon in progress is kept only if this table lists it.
    mBlocks[0xD6D9F2E1] = InteriorLevels();
    GM::smfVoiceVolume = 0.25f;
    GM::smfSFXVolume = 0.5f;
    GM::smfBGMVolume = 0.75f;
    DisplayParamsStandIn::Reset(0.0f, -0.5f);
    GM::smbSubtitles = true;
    GM::smbCameraXAxisInverted = true;
    GM::smbMapRotating = false;
    GM::smRescueChoice = 2;
    GM::smuiCheckpointLevel = 300;
    GM::smuiCheckpointLevelSection = 12;
    GM::smuiCheckpointIndex = 4;
    GM::smuiGameplayDifficulty = 0;
    GM::smuiDungeonInProgress = 210;
    GM::smkFlowType = 3;
    GM::smTaskComplete = 0x8000000100000002ull;
    GameSaveData data;
    // Gives the fields that the two save functions leave alone a known value of zero.
    std::memset(static_cast<void*>(&data), 0, sizeof(data));
    EXPECT_EQ(GM::GetPersistentDataToSave(data), 1u);
    EXPECT_EQ(GM::GetProgressionDataToSave(data), 1u);
    uint8_t bytes[GameSaveData::kSize] = {};
    SaveRecordWriter out(bytes, sizeof(bytes));
    data.Write(out);
    // Copies the bytes out instead of casting the pointer, which avoids trouble with alignment and
    // aliasing.
    auto f32 = [&bytes](size_t at) {
        float v;
        std::memcpy(&v, bytes + at, sizeof(v));
        return v;
    };
    auto u32 = [&bytes](size_t at) {
        uint32_t v;
        std::memcpy(&v, bytes + at, sizeof(v));
        return v;
    };
    EXPECT_EQ(f32(0), 0.25f);
    EXPECT_EQ(f32(4), 0.5f);
    EXPECT_EQ(f32(8), 0.75f);
    EXPECT_EQ(f32(12), -0.5f);
    EXPECT_EQ(bytes[16], 1);
    EXPECT_EQ(bytes[18], 0);
    EXPECT_EQ(bytes[19], 1);
    EXPECT_EQ(bytes[20], 0);
    EXPECT_EQ(bytes[21], 1);
    EXPECT_EQ(bytes[22], 2);
    EXPECT_EQ(u32(24), 300u);
    EXPECT_EQ(u32(28), 12u);
    EXPECT_EQ(u32(32), 4u);
    EXPECT_EQ(u32(36), 0u);
    EXPECT_EQ(u32(40), 210u);
    EXPECT_EQ(u32(44), 3u);
    // The 64-bit task mask is stored low word first: 0x8000000100000002 gives 2 at offset 48 and
    // 0x80000001 at 52.
    EXPECT_EQ(u32(48), 2u);
    EXPECT_EQ(u32(52), 0x80000001u);

    // Loaded while the game state is 1: volumes and subtitles stay.
    GOGameObj* gsm = Built("GSM");
    // The answer goes back through the message data, so the test switches game states by changing
    // muiGameState.
    Logic(gsm)->mOnMessage = [](TestLogic&, uint32_t id, void* out) {
        if (id == GSM::kMsgGetState)
            *static_cast<uint32_t*>(out) = Current()->muiGameState;
        return 1u;
    };
    GSM::smhGameStateManagerHandle = gsm->GetHandle();
    GOGameObj* input = Built("Input");
    Logic(input)->mOnMessage = [](TestLogic&, uint32_t id, void* record) {
        if (id == InputManager::kMsgLoadControlPreset)
            Current()->mPresets.push_back(static_cast<uint8_t*>(record)[4]);
        return 1u;
    };
    InputManager::smuiMyObjHandle = input->GetHandle();
    InputManager::smuiPresetCount = 2;
    // Returns the manager's statics to their defaults, so a value seen after the load must have
    // come from the record. The manager's own handle is then set again by hand.
    GM::ResetAll();
    GM::smhMyId = manager->GetHandle();
    data.muiControlPreset = 1;
    DisplayParamsStandIn::Reset(0.3f, 0.1f);
    muiGameState = GSM::GAMESTATE_1;
    GM::SetLoadedData(data);
    // 1.0 is the value left by the reset, not the saved 0.25. The camera, map, preset and
    // checkpoint values below are loaded in this state all the same.
    EXPECT_EQ(GM::smfVoiceVolume, 1.0f);
    EXPECT_EQ(DisplayParamsStandIn::GetValue2(), 0.1f);
    EXPECT_FALSE(GM::smbSubtitles);
    EXPECT_TRUE(mRTPCs.empty());
    EXPECT_TRUE(GM::smbCameraXAxisInverted);
    EXPECT_FALSE(GM::smbMapRotating);
    EXPECT_EQ(mPresets, std::vector<uint8_t>{1});
    // Level 300 and section 12 are kept as saved because this test supplies no level table to
    // check them against.
    EXPECT_EQ(GM::smuiCheckpointLevel, 300u);
    EXPECT_EQ(GM::smuiCheckpointLevelSection, 12u);
    EXPECT_EQ(GM::smuiDungeonInProgress, 210u);
    EXPECT_EQ(GM::smTaskComplete, 0x8000000100000002ull);
    EXPECT_EQ(GM::smuiGameplayDifficulty, 0u);
    EXPECT_EQ(GM::smuiLowestGameplayDifficultyUsed, 0u);

    // In game state 2 the volumes reach the sound engine; a preset past the
    // table loads preset 0 and a difficulty past 2 loads the default.
    data.muiControlPreset = 5;
    // Both values are out of range here: the preset count is 2, so 1 is the highest valid preset,
    // and difficulties end at 2.
    data.muiDifficulty = 9;
    muiGameState = GSM::GAMESTATE_2;
    GM::SetLoadedData(data);
    EXPECT_EQ(GM::smfVoiceVolume, 0.25f);
    EXPECT_TRUE(GM::smbSubtitles);
    // The adjustment goes into the display parameters alone.
    DisplayParams display;
    DisplayParamsStandIn::GetDisplayParameters(display);
    EXPECT_EQ(display.mfDisplayValue2, -0.5f);
    EXPECT_EQ(display.mfDisplayValue1, 0.0f);
    // The load in state 1 sent nothing, so all three come from this one. Their ids 71 to 73 are
    // those in the manager's arguments.
    ASSERT_EQ(mRTPCs.size(), 3u);
    EXPECT_EQ(mRTPCs[0].id, 71u);
    EXPECT_EQ(mRTPCs[0].value, 0.25f);
    EXPECT_EQ(mRTPCs[2].id, 73u);
    EXPECT_EQ(mRTPCs[2].curve, AD_CURVE_LINEAR);
    EXPECT_EQ(mPresets.back(), 0);
    EXPECT_EQ(GM::smuiGameplayDifficulty, GM::kDefaultDifficulty);
}

TEST_F(GameManagerTest, SubtitlesByDefaultFollowTheLanguageMask)
{
    // The mask 0x3FE1 has bits 0 and 5 to 13 set, so languages 1 to 4, 14 and 15 start without
    // subtitles.
    for (uint32_t language = 0; language < 16; ++language) {
        GM::smuiCurrentLanguage = static_cast<uint8_t>(language);
        EXPECT_EQ(GM::GetSubtitlesEnabledByDefault(), ((0x3FE1u >> language) & 1u) != 0) << language;
    }
    // Bit 5 is set, unlike bit 1 for the fixture's default language. The manager reads the
    // language as it starts, turns subtitles on and tells the subtitle object once.
    muiLanguage = 5;
    Manager();
    EXPECT_EQ(GM::smuiCurrentLanguage, 5u);
    EXPECT_TRUE(GM::smbSubtitles);
    EXPECT_EQ(mSubtitles, std::vector<bool>{true});
}

namespace {

// Level table: group 0 (level 300, entry checkpoint 7) holds sections 1
// (not streamed) and 31; group 1 (level 400) holds section 50.
romwriter::Bytes LevelTable()
{
    romwriter::ArgsRecordWriter w(0x1E689601);
    w.U16(4).U16(2);
    // The offsets again count from their own position. The first group starts at byte 16 with its
    // offset at 28, and 28 + 36 = 64 is the first section. The second group has its offset at 52,
    // and 52 + 60 = 112 is the third section, two 24-byte entries further on.
    w.U32(24).U32(0).U32(1).U16(36).U16(2).U32(7).U32(300);
    w.U32(24).U32(0).U32(1).U16(60).U16(1).U32(9).U32(400);
    for (uint32_t section : {1u, 31u, 50u})
        w.U32(24).U32(0).U32(1).U16(0).U16(0).U32(0xAA).U32(section);
    return w.Build();
}

// Dungeon collectibles: level 210 has 12 of type 3 and 40 of type 5.
romwriter::Bytes CollectibleTable()
{
    romwriter::ArgsRecordWriter w(0x303A3461);
    w.U16(4).U16(1);
    // This group is 20 bytes long and starts at 16, with its offset at byte 32. 32 + 4 = 36 is the
    // first of its two entries.
    w.U32(20).U32(0).U32(1).U32(210).U16(4).U16(2);
    w.U32(20).U32(0).U32(1).U32(3).U32(12);
    w.U32(20).U32(0).U32(1).U32(5).U32(40);
    return w.Build();
}

} // namespace

TEST_F(GameManagerTest, ARestartSectionUnknownToTheLevelTableFallsBackToAStreamedOne)
{
    GOGameObj* manager = nullptr;
    World(manager);
    mBlocks[0x1E689601] = LevelTable();
    struct Case {
        uint32_t level, section, index;
        uint32_t wantLevel, wantSection, wantIndex;
    };
    // A known section is kept together with its index. Level 400 with section 99 falls back to
    // section 50 and entry checkpoint 9. Level 300 passes over section 1, which is not streamed,
    // and takes 31 with checkpoint 7. Level 500 is not in the table, so the start level and
    // section are used with index 0.
    const Case cases[] = {
        {300, 31, 4, 300, 31, 4},
        {400, 99, 4, 400, 50, 9},
        {300, 99, 4, 300, 31, 7},
        {500, 99, 4, GM::kStartLevel, GM::kStartSection, 0},
    };
    for (const Case& c : cases) {
        GameSaveData data;
        data.muiCheckpointLevel = c.level;
        data.muiCheckpointSection = c.section;
        data.muiCheckpointIndex = c.index;
        GM::SetLoadedData(data);
        EXPECT_EQ(GM::smuiCheckpointLevel, c.wantLevel) << c.level << " " << c.section;
        EXPECT_EQ(GM::smuiCheckpointLevelSection, c.wantSection) << c.level << " " << c.section;
        EXPECT_EQ(GM::smuiCheckpointIndex, c.wantIndex) << c.level << " " << c.section;
    }
}

TEST_F(GameManagerTest, ADungeonInProgressTheInteriorLevelsDoNotListFallsBackToNone)
{
    GOGameObj* manager = nullptr;
    World(manager);
    // Byte 14 is the low byte of the count, just after the 12-byte header and the 2-byte offset.
    // Nine levels would take 36 bytes where the block has 8, so even level 210, which is still
    // there, is not found.
    romwriter::Bytes cut = InteriorLevels();
    // A count that runs past the block lists nothing.
    cut[14] = 9;
    struct Case {
        const char* blocks;
        uint32_t dungeon, want;
    };
    const Case cases[] = {
        {"listed", 210, 210},
        {"listed", 220, 220},
        {"listed", 215, GM::kNoDungeon},
        {"listed", GM::kNoDungeon, GM::kNoDungeon},
        {"listed", 0, GM::kNoDungeon},
        {"missing", 210, GM::kNoDungeon},
        {"missing", GM::kNoDungeon, GM::kNoDungeon},
        {"cut", 210, GM::kNoDungeon},
    };
    for (const Case& c : cases) {
        // The map outlives a pass of the loop, so the block of the previous case has to go before
        // the missing cases can mean anything.
        mBlocks.erase(0xD6D9F2E1);
        if (std::string(c.blocks) == "listed")
            mBlocks[0xD6D9F2E1] = InteriorLevels();
        else if (std::string(c.blocks) == "cut")
            mBlocks[0xD6D9F2E1] = cut;
        // A value that is neither loaded nor expected in any case, so a load that left the field
        // alone would be noticed.
        GM::smuiDungeonInProgress = 230;
        GameSaveData data;
        data.muiDungeonInProgress = c.dungeon;
        GM::SetLoadedData(data);
        EXPECT_EQ(GM::smuiDungeonInProgress, c.want) << c.blocks << " " << c.dungeon;
    }
}

TEST_F(GameManagerTest, DungeonCollectibleTotalsComeFromTheTableOrAreZero)
{
    // Asked before the table exists, and without a manager. The lookups after the next line
    // succeed, so the failed one is not remembered.
    EXPECT_EQ(GM::GetDungeonCollectibleTotalCount(210, 5), 0u);
    mBlocks[0x303A3461] = CollectibleTable();
    EXPECT_EQ(GM::GetDungeonCollectibleTotalCount(210, 5), 40u);
    EXPECT_EQ(GM::GetDungeonCollectibleTotalCount(210, 3), 12u);
    EXPECT_EQ(GM::GetDungeonCollectibleTotalCount(210, 9), 0u);
    EXPECT_EQ(GM::GetDungeonCollectibleTotalCount(211, 5), 0u);
    // A count that runs past the block reads nothing.
    romwriter::Bytes cut = CollectibleTable();
    // Here the byte counts levels: nine entries of 20 bytes would need 180, more than the whole
    // block holds, and the total becomes 0 although level 210 is still in place.
    cut[14] = 9;
    mBlocks[0x303A3461] = cut;
    EXPECT_EQ(GM::GetDungeonCollectibleTotalCount(210, 5), 0u);
}

} // namespace GameManagerTest_cpp
