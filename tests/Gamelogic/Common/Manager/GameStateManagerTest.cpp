#include "Gamelogic/Common/Manager/GameStateManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICutscene.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPISoftBody.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Gamelogic/Common/Audio/Music/MusicPlayer.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/HUD/NoHomeMenuHUD.h"
#include "Gamelogic/Common/Manager/Audio/VolumeManager.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "support/writer/ParamBlockWriter.h"

namespace GameStateManagerTest_cpp {

namespace {

using GSM = GameStateManager;

// This handle and the next have no object behind them. The tests only check that they turn up as
// targets in the recorded calls.
constexpr GameObjHandle kTimeScaleManager = 0x00770001;
constexpr GameObjHandle kRenderCamera = 0x00780001;
// The action of each list names its offset in the arguments.
constexpr uint32_t kActionTag = 0xAC000000;
// The lists run from offset 12 to 216 in steps of 4, which makes 52. They form 26 pairs of a
// first-flag list and a last-flag list: 16 pairs for busy kinds and 10 for pause kinds, as the
// tables in EachBusyAndPauseKindFiresItsOwnLists show.
constexpr uint32_t kFirstList = 12;
constexpr uint32_t kLastList = 216;
constexpr uint32_t kListStep = 4;
constexpr uint32_t kAllBits = 0xFFFFFFFFu;

// One posted message as it was handed to the engine. It is recorded at the time of posting, so its
// presence says nothing about delivery.
struct PostRecord {
    GameObjHandle target;
    uint32_t id;
    std::vector<uint8_t> payload;
    EngineStates_e phase;
};

// Every list of the arguments holds one action aimed at the manager itself
// whose type is kActionTag | the list's offset.
std::vector<uint32_t> ManagerArgs()
{
    romwriter::ArgsRecordWriter writer(0x65A7E);
    // All list headers must be written before any list body, because they sit side by side from
    // kFirstList on. Each is a 16-bit offset, left at 0 for now, and a count of 1.
    for (uint32_t at = kFirstList; at <= kLastList; at += kListStep)
        writer.U16(0).U16(1);
    std::vector<uint32_t> links;
    for (uint32_t at = kFirstList; at <= kLastList; at += kListStep) {
        // Offsets are relative to the field that holds them, so the header's own position is
        // subtracted from the position of the body that starts here.
        writer.PatchU16(at, static_cast<uint16_t>(writer.Pos() - at));
        writer.U32(sizeof(GLActionArgs)).U32(0xAC7).U32(1).U32(GLActionArgs::kTargetSelf);
        // Remembers where this entry's second offset lies; it can be filled in only once the
        // action record it leads to has a position.
        links.push_back(writer.Pos());
        writer.U16(0).U16(0);
    }
    // The links were collected in list order, so stepping the offset alongside them gives each
    // action the tag of its own list. The first action gets 0xAC00000C and the last 0xAC0000D8.
    uint32_t list = kFirstList;
    for (uint32_t link : links) {
        writer.PatchU16(link, static_cast<uint16_t>(writer.Pos() - link));
        writer.U32(12).U32(kActionTag | list).U32(1);
        list += kListStep;
    }
    const romwriter::Bytes bytes = writer.Build();
    // Rounds the size up to whole words, so 13 bytes would take 4 words. Storing words rather than
    // bytes also gives the buffer the alignment needed when Manager() reads it as a BaseArgs.
    std::vector<uint32_t> words((bytes.size() + 3) / 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    return words;
}

// Swaps the engine tables for recording ones during a test and puts the old ones back afterwards.
// The tables are members, so the global pointers to them must not outlive the fixture object.
class GameStateManagerTest : public UtilityObjFixture {
protected:
    // The engine tables hold plain function pointers, so the lambdas put into them cannot capture
    // the fixture. They reach it through this pointer, which SetUp must set before any hook can
    // run.
    static GameStateManagerTest*& Current()
    {
        static GameStateManagerTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        ResetStatics();
        HUDManager::ResetStatics();
        // Has to follow the base SetUp, since it copies the logic table that gpAPILogic points to
        // at that moment.
        InstallTables();
        MusicPlayer::smMusicPriorityData.Clear();
        VolumeManager::smSoundPriorityData.Clear();
        mArgs = ManagerArgs();
    }

    void TearDown() override
    {
        // The saved families belong to the base fixture's engine: they go back
        // before it tears down, so nothing is left pointing into its freed memory.
        gpAPILogic = mpPrevious.logic;
        gpAPI3DS = mpPrevious.ds;
        gpAPIPackage = mpPrevious.package;
        gpAPIPhysic = mpPrevious.physic;
        gpAPISoftBody = mpPrevious.softBody;
        gpAPICutscene = mpPrevious.cutscene;
        gpAPIInput = mpPrevious.input;
        gpAPI3dObj = mpPrevious.obj;
        UtilityObjFixture::TearDown();
        HUDManager::ResetStatics();
        MusicPlayer::smMusicPriorityData.Clear();
        VolumeManager::smSoundPriorityData.Clear();
        ResetStatics();
        Current() = nullptr;
    }

    // Puts the static state back to that of a program without a manager. Clearing the handles
    // matters as much as clearing the flags, because a handle from an earlier test would name an
    // object that is gone.
    static void ResetStatics()
    {
        for (FlagHelper* flags : std::initializer_list<FlagHelper*>{&GSM::smBusyFlag, &GSM::smPauseFlag,
                                                                    &GSM::smHUDManagerFlag, &GSM::smDisableRenderFlag})
            flags->Reset();
        GSM::smBusyFlag.mhManager = kNoGameObjHandle;
        GSM::smPauseFlag.mhManager = kNoGameObjHandle;
        GSM::smHUDManagerFlag.mhManager = kNoGameObjHandle;
        GSM::smDisableRenderFlag.mhManager = kNoGameObjHandle;
        // Only the handle is cleared here; the entries on the mask stack are left alone. The tests
        // that call AddMask directly remove the keys they were given.
        GSM::smInputMask.mhManager = kNoGameObjHandle;
        GSM::smhGameStateManagerHandle = kNoGameObjHandle;
        GSM::smuiLoadingScreenId = kNoGameObjHandle;
        GSM::smuiDisableRenderCamera = kNoGameObjHandle;
        GSM::smuiCurrentInputMask = 0;
        GSM::smuiSoundStatusHandle = GSM::kNoStatus;
        TimeScaleManager::smhTimeScaleManager = kNoGameObjHandle;
        NoHomeMenuHUD::smhNoHome = kNoGameObjHandle;
        NoHomeMenuHUD::smhGameStateManager = kNoGameObjHandle;
        NoHomeMenuHUD::smbLegalMustWait = false;
    }

    // Saves the current tables and installs the recording ones. The logic table starts as a copy,
    // so everything but the two message functions keeps working as in the base fixture. The others
    // start from FillNotInit and get just the entries these tests rely on.
    void InstallTables()
    {
        mpPrevious = {gpAPILogic,    gpAPI3DS,      gpAPIPackage, gpAPIPhysic,
                      gpAPISoftBody, gpAPICutscene, gpAPIInput,   gpAPI3dObj};
        // Messages go their usual way; the tests read them back.
        mLogic = *gpAPILogic;
        // The original functions are kept in statics for the same reason as Current(): the
        // replacing lambdas cannot capture them.
        smSend = mLogic.SendMessage;
        smPost = mLogic.PostMessage;
        // Records before forwarding, so a message sent from inside another one's handler is listed
        // after the one that caused it. Taking the tag off the action type leaves the list offset:
        // 0xAC000064 is recorded as 100.
        mLogic.SendMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, void* data) -> uint32_t {
            if (id == TriggerUtil::kMsgDoAction && data != nullptr)
                Current()->mActions.push_back(static_cast<ActionContext*>(data)->mpAction->muiTypeId & ~kActionTag);
            // Only sends that carry query parameters are recorded here. The data is read as a
            // single byte, the paused state.
            if (id == GSM::kMsgPauseObject && params != nullptr)
                Current()->mObjectPauses.push_back(
                    {target, params->muiFlags, params->muiGroupId, *static_cast<uint8_t*>(data)});
            return smSend(target, params, id, data);
        };
        mLogic.PostMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, const void* data,
                                uint32_t length, EngineStates_e phase) {
            // The bytes are copied at once, because the pointer may refer to a local of the caller
            // that is gone by the time a test looks at the record.
            const auto* bytes = static_cast<const uint8_t*>(data);
            Current()->mPostRecords.push_back({target, id, std::vector<uint8_t>(bytes, bytes + length), phase});
            smPost(target, params, id, data, length, phase);
        };
        gpAPILogic = &mLogic;

        m3DS.FillNotInit();
        m3DS.AllowHomeMenu = [](bool allow) { Current()->mHomeMenu.push_back(allow); };
        gpAPI3DS = &m3DS;

        mPackage.FillNotInit();
        // A package counts as loaded when it has an entry in mPackages. The two functions below
        // use at(), which throws for a missing id, so asking about a package that is not loaded
        // makes the test fail.
        mPackage.IsLoaded = [](uint32_t id) { return Current()->mPackages.count(id) != 0; };
        mPackage.GetPausedMask = [](uint32_t id) { return Current()->mPackages.at(id); };
        // Replaces the whole mask instead of adding to it. Bits other than the pause bit therefore
        // survive only if the caller read the old mask and passed them back.
        mPackage.Pause = [](uint32_t id, uint32_t mask) { Current()->mPackages.at(id) = mask; };
        gpAPIPackage = &mPackage;

        mPhysic.FillNotInit();
        mPhysic.PauseGlobalWind = [](bool pause) { Current()->mWind.push_back(pause); };
        gpAPIPhysic = &mPhysic;
        mSoftBody.FillNotInit();
        mSoftBody.PauseAllSoftBodies = [](bool pause) { Current()->mSoftBodies.push_back(pause); };
        gpAPISoftBody = &mSoftBody;
        mCutscene.FillNotInit();
        mCutscene.PauseAll = [](bool pause, uint32_t flag) { Current()->mCutscenes.push_back({pause, flag}); };
        gpAPICutscene = &mCutscene;

        mInput.FillNotInit();
        // Models the engine's mask as bits that are added and removed separately. The call counter
        // lets a test tell an untouched mask from one that was rewritten with the same value.
        mInput.AddInputMask = [](uint32_t bits) {
            Current()->muiEngineMask |= bits;
            ++Current()->muiInputCalls;
        };
        mInput.RemoveInputMask = [](uint32_t bits) {
            Current()->muiEngineMask &= ~bits;
            ++Current()->muiInputCalls;
        };
        gpAPIInput = &mInput;

        m3dObj.FillNotInit();
        m3dObj.SetRenderCamMask = [](GameObjHandle object, GetObjParams*, uint32_t mask) {
            Current()->mRenderMasks.push_back({object, mask});
        };
        gpAPI3dObj = &m3dObj;
    }

    // The manager, constructed from the arguments, initialised and
    // post-initialised.
    GOGameObj* Manager()
    {
        GOGameObj* object = Object("GameStateManager");
        // mArgs is a member, so the argument buffer stays alive for as long as the manager may
        // refer to it.
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.data()), Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        Instance(object)->PostInit();
        return object;
    }

    // A test object that the manager finds by name.
    GOGameObj* NamedObject(const char* name, uint32_t nameCrc)
    {
        GOGameObj* object = Built(name);
        object->nameCrc = nameCrc;
        // Registers the handle under the name's CRC. Without this the object would exist but a
        // lookup by name would not find it.
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, nameCrc, object->GetHandle());
        return object;
    }

    // Runs the phases in ascending order, so a message posted to a later phase while an earlier
    // one is processed can still go out in the same call.
    void FlushAll()
    {
        for (EngineStates_e phase :
             {ENGINE_STATE_FLUSH_PHASE_0, ENGINE_STATE_FLUSH_PHASE_1, ENGINE_STATE_FLUSH_PHASE_2})
            mLogicMgr->ProcessPostedMessages(phase);
    }

    // Returns the matches in posting order, counted since the last ClearRecords(). Flushing does
    // not take them away.
    std::vector<PostRecord> PostedOf(uint32_t id) const
    {
        std::vector<PostRecord> found;
        for (const PostRecord& posted : mPostRecords)
            if (posted.id == id)
                found.push_back(posted);
        return found;
    }

    // Empties the call records, including the log that Received() counts from. The simulated
    // engine state stays: mPackages, muiEngineMask and muiInputCalls keep their values, so a test
    // that counts input calls sets that counter to 0 itself.
    void ClearRecords()
    {
        mActions.clear();
        mPostRecords.clear();
        mHomeMenu.clear();
        mWind.clear();
        mSoftBodies.clear();
        mCutscenes.clear();
        mRenderMasks.clear();
        mObjectPauses.clear();
        LogicLog().clear();
    }

    static inline decltype(APILogic::SendMessage) smSend = nullptr;
    static inline decltype(APILogic::PostMessage) smPost = nullptr;

    // The table pointers as they were before InstallTables(), in the order its braced list fills
    // them. A new table needs a member here, an entry in that list and a line in TearDown().
    struct Previous {
        APILogic* logic;
        API3DS* ds;
        APIPackage* package;
        APIPhysic* physic;
        APISoftBody* softBody;
        APICutscene* cutscene;
        APIInput* input;
        API3dObj* obj;
    } mpPrevious{};
    APILogic mLogic{};
    API3DS m3DS{};
    APIPackage mPackage{};
    APIPhysic mPhysic{};
    APISoftBody mSoftBody{};
    APICutscene mCutscene{};
    APIInput mInput{};
    API3dObj m3dObj{};

    std::vector<uint32_t> mArgs;
    std::vector<uint32_t> mActions;
    // {handle, query flags, query group, paused byte} of each object pause.
    std::vector<std::vector<uint32_t>> mObjectPauses;
    std::vector<PostRecord> mPostRecords;
    std::vector<bool> mHomeMenu;
    // Package id to paused mask. It serves as both input and result: tests fill it beforehand and
    // compare it after the flush.
    std::map<uint32_t, uint32_t> mPackages;
    std::vector<bool> mWind;
    std::vector<bool> mSoftBodies;
    std::vector<std::pair<bool, uint32_t>> mCutscenes;
    uint32_t muiEngineMask = 0;
    uint32_t muiInputCalls = 0;
    std::vector<std::pair<GameObjHandle, uint32_t>> mRenderMasks;
};

TEST_F(GameStateManagerTest, InitTakesTheHandlesAndRegistersWithTheNotice)
{
    GOGameObj* manager = Manager();
    const GameObjHandle handle = manager->GetHandle();
    EXPECT_EQ(GSM::smhGameStateManagerHandle, handle);
    EXPECT_EQ(GSM::smBusyFlag.mhManager, handle);
    EXPECT_EQ(GSM::smPauseFlag.mhManager, handle);
    EXPECT_EQ(GSM::smHUDManagerFlag.mhManager, handle);
    EXPECT_EQ(GSM::smDisableRenderFlag.mhManager, handle);
    EXPECT_EQ(GSM::smInputMask.mhManager, handle);
    EXPECT_EQ(NoHomeMenuHUD::smhGameStateManager, handle);
    EXPECT_EQ(GSM::smuiDisableRenderCamera, kNoGameObjHandle);
    // Nothing raised: nothing to catch up.
    EXPECT_TRUE(mPostRecords.empty());
}

TEST_F(GameStateManagerTest, BusyKindReactsToItsFirstAndLastFlag)
{
    Manager();
    GSM::smuiLoadingScreenId = Built("loading")->GetHandle();
    // The second pass repeats everything with the legal wait on, which changes only the final home
    // menu call.
    for (bool waitForLegal : {false, true}) {
        SCOPED_TRACE(waitForLegal);
        NoHomeMenuHUD::smbLegalMustWait = waitForLegal;
        ClearRecords();

        const unsigned int first = GSM::AddBusyFlag(GSM::BUSYFLAG_LEVELSTREAMING);
        const unsigned int second = GSM::AddBusyFlag(GSM::BUSYFLAG_LEVELSTREAMING);
        // Both flags are of one kind, so its list at 100 fires for the first flag alone. The list
        // at 104 waits until the count falls back to zero.
        EXPECT_EQ(mActions, std::vector<uint32_t>({100}));
        EXPECT_EQ(mHomeMenu, std::vector<bool>({false}));
        EXPECT_EQ(Received("loading", GSM::kMsgActivate), 1u);
        EXPECT_TRUE(GSM::IsBusy());
        EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_LEVELSTREAMING), 2u);

        GSM::RemoveBusyFlag(first);
        EXPECT_EQ(mActions.size(), 1u);
        EXPECT_EQ(mHomeMenu.size(), 1u);

        GSM::RemoveBusyFlag(second);
        EXPECT_EQ(mActions, std::vector<uint32_t>({100, 104}));
        // Lowering the last flag calls AllowHomeMenu in both passes. The value passed is true
        // normally and false while the legal wait is on.
        EXPECT_EQ(mHomeMenu, std::vector<bool>({false, !waitForLegal}));
        EXPECT_FALSE(GSM::IsBusy());
        EXPECT_EQ(Received("loading", GSM::kMsgActivate), 1u);
    }
}

TEST_F(GameStateManagerTest, SecondBusyKindFiresItsListOnly)
{
    Manager();
    ClearRecords();
    const unsigned int streaming = GSM::AddBusyFlag(GSM::BUSYFLAG_LEVELSTREAMING);
    const unsigned int movie = GSM::AddBusyFlag(GSM::BUSYFLAG_MOVIE);
    const unsigned int photo = GSM::AddBusyFlag(GSM::BUSYFLAG_PHOTO);
    // Lists go by the count of their own kind, while the home menu goes by the total. The movie
    // flag therefore fires 84 although the game is already busy, and the home menu is not told a
    // second time.
    EXPECT_EQ(mActions, std::vector<uint32_t>({100, 84}));
    EXPECT_EQ(mHomeMenu, std::vector<bool>({false}));
    GSM::RemoveBusyFlag(streaming);
    GSM::RemoveBusyFlag(movie);
    EXPECT_EQ(mActions, std::vector<uint32_t>({100, 84, 104, 88}));
    // Kind 16 has no list but keeps the game busy.
    EXPECT_TRUE(GSM::IsBusy());
    GSM::RemoveBusyFlag(photo);
    EXPECT_EQ(mActions.size(), 4u);
    EXPECT_EQ(mHomeMenu, std::vector<bool>({false, true}));
}

TEST_F(GameStateManagerTest, EachBusyAndPauseKindFiresItsOwnLists)
{
    Manager();
    // Indexed by busy kind; each value is the first-flag list, with the last-flag list 4 bytes
    // after it. Kinds 5 to 15 follow 76 + 8 * kind, giving 116 for 5 and 196 for 15, but kinds 0
    // to 4 do not, hence the table.
    const uint32_t busyLists[] = {92, 100, 108, 84, 204, 116, 124, 132, 140, 148, 156, 164, 172, 180, 188, 196};
    for (uint32_t kind = 0; kind < 16; ++kind) {
        ClearRecords();
        GSM::RemoveBusyFlag(GSM::AddBusyFlag(static_cast<GSM::BusyFlag_e>(kind)));
        EXPECT_EQ(mActions, std::vector<uint32_t>({busyLists[kind], busyLists[kind] + 4})) << "busy " << kind;
    }
    // Indexed by pause kind. A 0 marks a kind without lists, which cannot clash with a real offset
    // because the first list lies at 12. The loop runs to PAUSEFLAG_COUNT, so a new kind needs an
    // entry here or the table is read past its end.
    const uint32_t pauseLists[] = {12, 212, 20, 28, 36, 44, 52, 0, 60, 68, 76, 0};
    for (uint32_t kind = 0; kind < GSM::PAUSEFLAG_COUNT; ++kind) {
        ClearRecords();
        GSM::RemovePauseFlag(GSM::AddPauseFlag(static_cast<GSM::PauseFlag_e>(kind)));
        const std::vector<uint32_t> expected = pauseLists[kind] == 0
                                                   ? std::vector<uint32_t>()
                                                   : std::vector<uint32_t>({pauseLists[kind], pauseLists[kind] + 4});
        EXPECT_EQ(mActions, expected) << "pause " << kind;
    }
}

// First pause flag: after the physics flush every loaded package 1-4000 is
// paused (bit 0, other bits kept), time, wind, soft bodies and cutscenes
// are paused and one music status is added.
TEST_F(GameStateManagerTest, FirstPauseFlagPausesEverythingAfterThePhysicsFlush)
{
    // The entries cover both ends of the range, a package with another bit already set, and one id
    // just outside the range.
    mPackages = {{1, 0x0}, {5, 0x4}, {4000, 0x2}, {4001, 0x0}};
    TimeScaleManager::smhTimeScaleManager = kTimeScaleManager;
    Manager();
    GOGameObj* vo = NamedObject("vo", GSM::kVOManagerName);
    ClearRecords();

    const unsigned int menu = GSM::AddPauseFlag(GSM::PAUSEFLAG_MENU);
    // The action list and the voice message go out at once, unlike the rest of the pause, which
    // waits in the posted message.
    EXPECT_EQ(mActions, std::vector<uint32_t>({20}));
    EXPECT_EQ(Received("vo", GSM::kMsgVOPaused), 1u);
    // Nothing paused before the flush after physics.
    EXPECT_EQ(mPackages[1], 0x0u);
    const std::vector<PostRecord> pauses = PostedOf(GSM::kMsgSetPause);
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(pauses[0].phase, ENGINE_STATE_FLUSH_PHASE_2);
    // A second kind arriving before the flush adds no second message, as the game already counts
    // as paused.
    const unsigned int minigame = GSM::AddPauseFlag(GSM::PAUSEFLAG_MINIGAME);
    EXPECT_EQ(PostedOf(GSM::kMsgSetPause).size(), 1u);

    FlushAll();
    // Bit 0 is added to what was there: 0x4 becomes 0x5 and 0x2 becomes 0x3. Package 4001 lies
    // outside the range and keeps 0x0.
    const std::map<uint32_t, uint32_t> paused = {{1, 0x1}, {5, 0x5}, {4000, 0x3}, {4001, 0x0}};
    EXPECT_EQ(mPackages, paused);
    const std::vector<PostRecord> timeScale = PostedOf(GSM::kMsgTimeScalePause);
    ASSERT_EQ(timeScale.size(), 1u);
    EXPECT_EQ(timeScale[0].target, kTimeScaleManager);
    EXPECT_EQ(timeScale[0].payload, std::vector<uint8_t>({1}));
    const std::vector<std::vector<uint32_t>> objectPause = {{0x80000004u, 0x101u, 29u, 1u}};
    EXPECT_EQ(mObjectPauses, objectPause);
    EXPECT_EQ(mWind, std::vector<bool>({true}));
    EXPECT_EQ(mSoftBodies, std::vector<bool>({true}));
    EXPECT_EQ(mCutscenes, (std::vector<std::pair<bool, uint32_t>>{{true, 1}}));
    ASSERT_EQ(MusicPlayer::smMusicPriorityData.GetCount(), 1u);
    const AudioManagerMusicStatus_deprecatedData music = MusicPlayer::GetTopStatus();
    EXPECT_EQ(music.mucKind, AudioManagerMusicStatus_deprecatedData::KIND_PAUSE);
    EXPECT_FLOAT_EQ(music.mfFadeTime, 0.3f);
    EXPECT_EQ(music.muiFirst, 0xFFFFFFFFu);
    EXPECT_EQ(music.muiSecond, 0xFFFFFFFFu);
    // At priority 9: a status of priority 10 goes on top, one of 8 does not.
    uint32_t above = MusicPlayer::kNoStatus;
    uint32_t below = MusicPlayer::kNoStatus;
    MusicPlayer::TryAddMusicStatus(above, AudioManagerMusicStatus_deprecatedData{}, 10);
    EXPECT_EQ(MusicPlayer::GetTopStatus().mucKind, AudioManagerMusicStatus_deprecatedData::KIND_STOP);
    MusicPlayer::TryRemoveMusicStatus(above);
    MusicPlayer::TryAddMusicStatus(below, AudioManagerMusicStatus_deprecatedData{}, 8);
    EXPECT_EQ(MusicPlayer::GetTopStatus().mucKind, AudioManagerMusicStatus_deprecatedData::KIND_PAUSE);
    MusicPlayer::TryRemoveMusicStatus(below);

    // The minigame flag is still up, so lowering the menu flag resumes nothing. The voice message
    // goes out only with the last flag.
    GSM::RemovePauseFlag(menu);
    EXPECT_EQ(Received("vo", GSM::kMsgVOResumed), 0u);
    GSM::RemovePauseFlag(minigame);
    EXPECT_EQ(Received("vo", GSM::kMsgVOResumed), 1u);
    FlushAll();
    // Resuming clears bit 0 alone, so each package returns to the mask it had before the pause.
    const std::map<uint32_t, uint32_t> resumed = {{1, 0x0}, {5, 0x4}, {4000, 0x2}, {4001, 0x0}};
    EXPECT_EQ(mPackages, resumed);
    EXPECT_EQ(mWind, std::vector<bool>({true, false}));
    EXPECT_EQ(PostedOf(GSM::kMsgTimeScalePause).back().payload, std::vector<uint8_t>({0}));
    ASSERT_EQ(mObjectPauses.size(), 2u);
    EXPECT_EQ(mObjectPauses[1][3], 0u);

    // Pausing again keeps the one status; it goes with the manager.
    GSM::AddPauseFlag(GSM::PAUSEFLAG_MENU);
    FlushAll();
    EXPECT_EQ(MusicPlayer::smMusicPriorityData.GetCount(), 1u);
    (void)vo;
}

TEST_F(GameStateManagerTest, InputStackAppliesTheTopMask)
{
    constexpr uint32_t kMaskA = 0x11;
    constexpr uint32_t kMaskB = 0x22;
    constexpr uint32_t kMaskC = 0x44;
    // Starts with bits that no stack entry owns. The first AddMask must leave exactly 0x11, which
    // shows that the old bits are removed and not merged.
    muiEngineMask = 0xF0F0;
    const unsigned int a = GSM::smInputMask.AddMask(kMaskA, 5);
    EXPECT_EQ(muiEngineMask, kMaskA);
    const unsigned int b = GSM::smInputMask.AddMask(kMaskB, 5);
    // At equal priority the newer mask goes on top.
    EXPECT_EQ(muiEngineMask, kMaskB);
    // A lower priority does not become the top: the engine is not touched.
    muiInputCalls = 0;
    const unsigned int c = GSM::smInputMask.AddMask(kMaskC, 4);
    EXPECT_EQ(muiInputCalls, 0u);
    GSM::smInputMask.RemoveMask(b);
    // Mask A comes back ahead of C although C was added later, because priority 5 outranks 4.
    EXPECT_EQ(muiEngineMask, kMaskA);
    // An unknown key and the key 0 are both ignored, so a caller may pass the 0 it got from a
    // refused AddMask.
    GSM::smInputMask.RemoveMask(0x12345);
    GSM::smInputMask.RemoveMask(0);
    EXPECT_EQ(muiEngineMask, kMaskA);
    GSM::smInputMask.RemoveMask(a);
    EXPECT_EQ(muiEngineMask, kMaskC);
    GSM::smInputMask.RemoveMask(c);
    // With the stack empty the engine mask is 0; the 0xF0F0 from the start is not restored.
    EXPECT_EQ(muiEngineMask, 0u);
    EXPECT_EQ(GSM::smInputMask.GetCount(), 0u);
}

TEST_F(GameStateManagerTest, InputStackRefusesAnEleventhMask)
{
    std::vector<unsigned int> keys;
    for (uint32_t i = 0; i < 10; ++i)
        keys.push_back(GSM::smInputMask.AddMask(1u << i, 1));
    // Ten masks of equal priority leave the last one on top, 1 << 9 or 0x200.
    EXPECT_EQ(muiEngineMask, 1u << 9);
    muiInputCalls = 0;
    // A full stack refuses even a priority that would go on top. It returns 0 as the key and drops
    // no existing entry to make room.
    EXPECT_EQ(GSM::smInputMask.AddMask(0x8000, 100), 0u);
    EXPECT_EQ(GSM::smInputMask.GetCount(), 10u);
    EXPECT_EQ(muiInputCalls, 0u);
    EXPECT_EQ(muiEngineMask, 1u << 9);
    for (unsigned int key : keys)
        GSM::smInputMask.RemoveMask(key);
    EXPECT_EQ(muiEngineMask, 0u);
}

TEST_F(GameStateManagerTest, EveryStackOfAnInstantiationHasItsOwnKeyBase)
{
    const unsigned int key = GSM::smInputMask.AddMask(1, 1);
    // Checks a range and not an exact key, since this static stack may already have handed out
    // keys earlier in the same run.
    EXPECT_GE(key, 100000u);
    EXPECT_LT(key, 200000u);
    GSM::smInputMask.RemoveMask(key);
    PriorityHelper<unsigned int, 10> first;
    PriorityHelper<unsigned int, 10> second;
    const uint32_t firstKey = first.AddEntry(7, 0);
    const uint32_t secondKey = second.AddEntry(7, 0);
    // A new stack's first key is its base, a multiple of 100000, and later keys count up from
    // there. Stacks of one instantiation have bases 100000 apart, so a key from one is not
    // mistaken for a key of its neighbour until that many have been handed out.
    EXPECT_EQ(firstKey % 100000, 0u);
    EXPECT_EQ(secondKey, firstKey + 100000);
    EXPECT_EQ(first.AddEntry(8, 0), firstKey + 1);
    // Another instantiation counts its own instances: making one does not
    // move this one's count (the test cannot know how many the program
    // made before, so it compares neighbours).
    PriorityHelper<float, 2> other;
    const uint32_t otherKey = other.AddEntry(1.0f, 0);
    EXPECT_EQ(otherKey % 100000, 0u);
    PriorityHelper<unsigned int, 10> third;
    EXPECT_EQ(third.AddEntry(7, 0), secondKey + 100000);
    PriorityHelper<float, 2> another;
    EXPECT_EQ(another.AddEntry(1.0f, 0), otherKey + 100000);
}

TEST_F(GameStateManagerTest, FlagsRaisedBeforeTheManagerAreCaughtUpWithoutLists)
{
    mPackages = {{3, 0x0}};
    // With no manager yet, raising a flag only changes the static sets. The manager built below
    // has to find them and post the messages to itself.
    const unsigned int busy = GSM::AddBusyFlag(GSM::BUSYFLAG_MOVIE);
    GSM::AddPauseFlag(GSM::PAUSEFLAG_MENU);
    EXPECT_TRUE(GSM::IsBusy());
    EXPECT_TRUE(GSM::IsPaused());
    GOGameObj* manager = Manager();
    EXPECT_TRUE(mActions.empty());
    ASSERT_EQ(PostedOf(GSM::kMsgSetGameBusy).size(), 1u);
    EXPECT_EQ(PostedOf(GSM::kMsgSetGameBusy)[0].target, manager->GetHandle());
    EXPECT_EQ(PostedOf(GSM::kMsgSetGameBusy)[0].payload, std::vector<uint8_t>({1}));
    ASSERT_EQ(PostedOf(GSM::kMsgSetPause).size(), 1u);
    EXPECT_EQ(PostedOf(GSM::kMsgSetPause)[0].phase, ENGINE_STATE_FLUSH_PHASE_2);
    FlushAll();
    EXPECT_EQ(mHomeMenu, std::vector<bool>({false}));
    EXPECT_EQ(mPackages[3], 0x1u);
    EXPECT_TRUE(mActions.empty());
    // The later lowering reacts as usual.
    GSM::RemoveBusyFlag(busy);
    // The movie kind's first-flag list at 84 was never fired, yet its last-flag list at 88 fires
    // normally.
    EXPECT_EQ(mActions, std::vector<uint32_t>({88}));
    EXPECT_EQ(mHomeMenu, std::vector<bool>({false, true}));
}

TEST_F(GameStateManagerTest, AFullSetRefusesTheThirtySecondFlag)
{
    Manager();
    // Fills the set with 31 flags, its capacity across all kinds together. That is why a flag of a
    // different kind is refused below, with 0 as its key and no list fired.
    for (uint32_t i = 0; i < 31; ++i)
        EXPECT_NE(GSM::AddBusyFlag(GSM::BUSYFLAG_PHOTO), 0u);
    ClearRecords();
    EXPECT_EQ(GSM::AddBusyFlag(GSM::BUSYFLAG_0), 0u);
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_0), 0u);
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_PHOTO), 31u);
    EXPECT_TRUE(mActions.empty());
}

TEST_F(GameStateManagerTest, HUDManagerFlagsTellTheLargestMask)
{
    // The HUD manager's state follows every add and remove; a reset tells it nothing.
    const unsigned int menu = GSM::AddHUDManagerFlag(2);
    // The state is 1 shifted by the flag's kind, so 2 gives 0x4 and 9 gives 0x200. With several
    // kinds up, the largest mask is the one reported.
    EXPECT_EQ(HUDManager::smuiCurrentState, 0x4u);
    const unsigned int loading = GSM::AddHUDManagerFlag(9);
    EXPECT_EQ(HUDManager::smuiCurrentState, 0x200u);
    GSM::RemoveHUDManagerFlag(loading);
    EXPECT_EQ(HUDManager::smuiCurrentState, 0x4u);
    GSM::ResetHUDManagerFlag();
    EXPECT_EQ(HUDManager::smuiCurrentState, 0x4u);
    // This key is from before the reset and no longer names a flag. Removing it still reports the
    // set's current state, now empty, so the HUD manager drops from 0x4 to 0.
    GSM::RemoveHUDManagerFlag(menu);
    EXPECT_EQ(HUDManager::smuiCurrentState, 0x0u);
    GSM::AddHUDManagerFlag(6);
    EXPECT_EQ(HUDManager::smuiCurrentState, 0x40u);
}

TEST_F(GameStateManagerTest, PauseCountsByKind)
{
    GSM::AddPauseFlag(GSM::PAUSEFLAG_MENU);
    GSM::AddPauseFlag(GSM::PAUSEFLAG_MENU);
    GSM::AddPauseFlag(GSM::PAUSEFLAG_CONSOLE);
    GSM::AddPauseFlag(GSM::PAUSEFLAG_7);
    EXPECT_EQ(GSM::GetPauseFlagCount(GSM::PAUSEFLAG_MENU), 2u);
    // The total takes in other kinds besides the one asked for. The two menu flags give 2, asking
    // for the console gives 3, and the minigame gives 4 although no minigame flag was raised.
    EXPECT_EQ(GSM::GetTotalPauseFlagCount(GSM::PAUSEFLAG_MENU), 2u);
    EXPECT_EQ(GSM::GetTotalPauseFlagCount(GSM::PAUSEFLAG_CONSOLE), 3u);
    EXPECT_EQ(GSM::GetTotalPauseFlagCount(GSM::PAUSEFLAG_MINIGAME), 4u);
}

TEST_F(GameStateManagerTest, StateMessages)
{
    GOGameObj* manager = Manager();
    // Starts at a value that is not the expected answer, so reading 0 afterwards proves that the
    // handler wrote it.
    uint32_t state = 99;
    EXPECT_EQ(Send(manager, GSM::kMsgGetState, &state), 1u);
    EXPECT_EQ(state, 0u);
    Frame(manager, 0.016f);
    // The smaller of the current and the next state.
    GSM::SetGameState(GSM::GAMESTATE_2);
    Send(manager, GSM::kMsgGetState, &state);
    // The current state is 0 and the next is 2, so the smaller, 0, is reported until a frame makes
    // the change.
    EXPECT_EQ(state, 0u);
    Frame(manager, 0.016f);
    Send(manager, GSM::kMsgGetState, &state);
    EXPECT_EQ(state, 2u);
    GSM::SetGameState(GSM::GAMESTATE_1);
    Send(manager, GSM::kMsgGetState, &state);
    // Going down shows at once: the current state is 2 and the next is 1, so 1 is reported without
    // another frame.
    EXPECT_EQ(state, 1u);
}

TEST_F(GameStateManagerTest, BusyAndInputMaskMessages)
{
    GOGameObj* manager = Manager();
    uint32_t key = 0;
    // The message data works both ways: adding writes the new key into it, and removing reads the
    // same variable to know which flag to lower.
    EXPECT_EQ(Send(manager, GSM::kMsgAddBusy, &key), 1u);
    EXPECT_NE(key, 0u);
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_NOHOMEMENU), 1u);
    EXPECT_EQ(Send(manager, GSM::kMsgRemoveBusy, &key), 1u);
    EXPECT_FALSE(GSM::IsBusy());

    muiEngineMask = 0xFF00;
    uint32_t mask = 0x0033;
    EXPECT_EQ(Send(manager, GSM::kMsgSetInputMask, &mask), 1u);
    EXPECT_EQ(GSM::smuiCurrentInputMask, 0x33u);
    // The message's mask replaces the engine's bits, so nothing of 0xFF00 is left.
    EXPECT_EQ(muiEngineMask, 0x33u);
}

TEST_F(GameStateManagerTest, DisableRenderSwitchesTheCameraMask)
{
    Manager();
    GSM::smuiDisableRenderCamera = kRenderCamera;
    const unsigned int first = GSM::smDisableRenderFlag.AddFlag(0);
    const unsigned int second = GSM::smDisableRenderFlag.AddFlag(0);
    // The change is posted, not made directly, so the camera is untouched until the flush.
    EXPECT_TRUE(mRenderMasks.empty());
    FlushAll();
    GSM::smDisableRenderFlag.RemoveFlag(first);
    FlushAll();
    GSM::smDisableRenderFlag.RemoveFlag(second);
    FlushAll();
    // Two calls for four flag changes: mask 0 when the first flag goes up and 15 when the last
    // comes down. The second add and the first remove do nothing to the camera.
    const std::vector<std::pair<GameObjHandle, uint32_t>> expected = {{kRenderCamera, 0}, {kRenderCamera, 15}};
    EXPECT_EQ(mRenderMasks, expected);
}

TEST_F(GameStateManagerTest, DestructionReleasesTheStatuses)
{
    Manager();
    GSM::AddPauseFlag(GSM::PAUSEFLAG_MENU);
    FlushAll();
    ASSERT_EQ(MusicPlayer::smMusicPriorityData.GetCount(), 1u);
    // The music status comes from the pause itself, while the sound status is planted by hand so
    // that the manager has one of each to release.
    GSM::smuiSoundStatusHandle = VolumeManager::smSoundPriorityData.AddEntry(SoundStatusData{}, 1);
    // Destroys the game objects, the manager among them. The global pointer is cleared right
    // after, since it would otherwise refer to the freed object manager during tear-down.
    mGameObjMgr.reset();
    gpGameObjMgrPtr = nullptr;
    EXPECT_EQ(GSM::smhGameStateManagerHandle, kNoGameObjHandle);
    EXPECT_EQ(MusicPlayer::smMusicPriorityData.GetCount(), 0u);
    EXPECT_EQ(VolumeManager::smSoundPriorityData.GetCount(), 0u);
    EXPECT_EQ(GSM::smuiSoundStatusHandle, GSM::kNoStatus);
}

} // namespace

} // namespace GameStateManagerTest_cpp
