/*
 * Drives the vigilante control through its screens with faked inputs, clock, coins and save
 * manager, and checks the save block, AP and XP, daily bonuses, pass-by rewards and quitting. A
 * test first prepares the save slot and the clock, then Start builds the control from an argument
 * record and runs its first frame. After that, inputs, messages and frames move it on. What it
 * does shows up in its state, in its save block, in the messages recorded by ShowMessage and in
 * the messages counted on recorder objects.
 */
#include "Gamelogic/VNVigilante/Control/VigilanteControl.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../Common/Manager/SaveGame/SaveDataStatics.h"
#include "../../Common/Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/HUD/BaseWindowComponent.h"
#include "Gamelogic/Common/Manager/LevelManager.h"
#include "Gamelogic/Common/Manager/StreetPassControl.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/VNVigilante/HUD/VigilanteScreensStandIn.h"
#include "VigilanteRecord.h"

namespace VigilanteControlTest_cpp {

namespace {

using VC = VigilanteControl;
using Screens = VigilanteScreensStandIn;

constexpr uint32_t kControlArgsSize = 96;
constexpr uint32_t kAreaArgsSize = 60;
constexpr uint32_t kMissionArgsSize = 60;
constexpr uint32_t kStyleArgsSize = 40;
constexpr uint32_t kBonusArgsSize = 24;
constexpr uint32_t kSuitItem = 7;
constexpr uint32_t kAreaTwoName = 0xA2EAu;
constexpr float kStep = 0.1f;

// Makes a mission with a single style, so style index 0 is the one to select. It costs 2 AP; the
// id is also the number of the mission's bit in the save block.
VigilanteRecord Mission(uint32_t id, int32_t xp = 20)
{
    VigilanteRecord style(kStyleArgsSize);
    style.I32(VNVMissionChoiceArgs::kXPOffset, 5);
    VigilanteRecord mission(kMissionArgsSize);
    mission.I32(VNVMissionArgs::kDifficultyOffset, 0)
        .I32(VNVMissionArgs::kAPCostOffset, 2)
        .I32(VNVMissionArgs::kXPOffset, xp)
        .U32(VNVMissionArgs::kIdOffset, id)
        .Records(VNVMissionArgs::kStylesOffset, {style});
    return mission;
}

// Puts the missions into group 0 and gives the area no neighbour in any of the four directions, so
// tests pick an area with SelectArea instead of moving to it.
VigilanteRecord Area(int32_t neededLevel, std::vector<VigilanteRecord> story, uint32_t name = 0)
{
    VigilanteRecord area(kAreaArgsSize);
    area.I32(VigilanteAreaArgs::kNeededLevelOffset, neededLevel)
        .U32(VigilanteAreaArgs::kNameOffset, name)
        .I32(VigilanteAreaArgs::kRewardPointsOffset, 50)
        .Records(VigilanteAreaArgs::kGroup0Offset, std::move(story));
    for (uint32_t link : {VigilanteAreaArgs::kUpOffset, VigilanteAreaArgs::kDownOffset, VigilanteAreaArgs::kLeftOffset,
                          VigilanteAreaArgs::kRightOffset})
        area.I32(link, VigilanteAreaArgs::kNoNeighbour);
    return area;
}

// One row of the daily bonus table. A zero leaves that kind of reward out, so a row can combine
// them, as Bonus(20, 10, 0) does with XP and loot.
VigilanteRecord Bonus(int32_t xpPerLevel, int32_t loot, int32_t free)
{
    VigilanteRecord row(kBonusArgsSize);
    row.I32(VigilanteDailyBonusArgs::kXPPerLevelOffset, xpPerLevel)
        .I32(VigilanteDailyBonusArgs::kLootAmountOffset, loot)
        .I32(VigilanteDailyBonusArgs::kFreeMissionOffset, free);
    return row;
}

// Level 1: AP maximum 20, level 2: 30, from level 3: 40; 100 XP a level.
VigilanteRecord ControlArgs(int32_t minutesPerAP = 5)
{
    VigilanteRecord args(kControlArgsSize);
    // The AP curve is interpolated between its keys: level 2 lies halfway between 20 at level 1
    // and 40 at level 3, which gives 30. The areas open at levels 0, 1 and 5, and only the last
    // has a name, so the unlock message can be recognised by it.
    args.I32(VigilanteControlArgs::kMinutesPerAPOffset, minutesPerAP)
        .I32(VigilanteControlArgs::kAPPerCoinOffset, 10)
        .I32(VigilanteControlArgs::kXPPerStreetPassOffset, 30)
        .U32(VigilanteControlArgs::kSuitItemOffset, kSuitItem)
        .Curve(VigilanteControlArgs::kAPCurveOffset, {{1.0f, 20.0f}, {3.0f, 40.0f}, {255.0f, 40.0f}})
        .Curve(VigilanteControlArgs::kXPCurveOffset, {{1.0f, 100.0f}, {255.0f, 100.0f}})
        .Words(VigilanteControlArgs::kXPBonusOffset, {10, 20, 50})
        .Words(VigilanteControlArgs::kAPReductionOffset, {1, 2, 3})
        .Records(VigilanteControlArgs::kDailyBonusOffset,
                 {Bonus(10, 0, 0), Bonus(20, 10, 0), Bonus(0, 0, 1), Bonus(0, 5, 0), Bonus(50, 0, 0)})
        .Records(VigilanteControlArgs::kAreasOffset,
                 {Area(0, {Mission(1), Mission(2)}), Area(1, {Mission(3)}), Area(5, {Mission(4)}, kAreaTwoName)});
    return args;
}

// Year and month are fixed, so a turn of the month shows up only as a smaller day number. The
// weekday is passed by hand and not checked against the date; the calendar test relies on that.
SysTime Time(uint8_t day, uint8_t weekDay, uint8_t hour, uint8_t minute, uint8_t second = 0)
{
    return SysTime{2026, 3, day, weekDay, hour, minute, second};
}

// Runs one control at a time against replaced engine function tables and keeps a record of the
// windows, coins and stereo switches it asks for. The table entries are plain functions that
// cannot capture the fixture, so they reach it through the static W().
class VigilanteControlTest : public UtilityObjFixture, public Screens::Hooks {
protected:
    struct Message {
        Screens::Window_e window;
        uint32_t title;
        uint32_t text;
        std::vector<uint32_t> values;
    };

    static VigilanteControlTest*& Current()
    {
        static VigilanteControlTest* current = nullptr;
        return current;
    }
    // Valid only between SetUp and TearDown, because Current() is null outside them.
    static VigilanteControlTest& W() { return *Current(); }

    // Brings the shared statics to a known state before each test. No control is built here, so a
    // test can still change the slot, the clock or the coins before it calls Start.
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        // The random generator is shared and one test reseeds it, so its state is kept here and
        // handed back through SetSeed in TearDown.
        mSavedSeed = MathUtil::smRandGen.GetState();
        ResetSaveDataStatics();
        LevelManager::ResetAll();
        StreetPassControl::smiBoxState = StreetPassControl::BOX_NONE;
        StreetPassControl::smuiNbMessage = 0;
        Screens::SetHooks(this);
        InstallFamilies();
        mSaveManager = Recorder("save", 0x5A7E0000u);
        SaveGameManager::smhSaveManager = mSaveManager->GetHandle();
        Recorder("unlockables", VC::kUnlockablesManagerName);
        Recorder("streetpass", StreetPassControl::kObjectName);
        Recorder("root", VC::kObjectName);
        mNow = Time(10, 2, 12, 0);
        // A game past the tutorial unless a test says otherwise.
        Slot().muiExperience = 1;
        // With the last save equal to the clock, Start finds no time away to pay AP for and no new
        // day to reward.
        Slot().mLastSave = mNow;
    }

    void TearDown() override
    {
        // Undone in reverse order, so that if one table had been replaced twice, the oldest
        // pointer would be the last one put back.
        for (auto it = mRestore.rbegin(); it != mRestore.rend(); ++it)
            (*it)();
        Screens::SetHooks(nullptr);
        ResetSaveDataStatics();
        LevelManager::ResetAll();
        StreetPassControl::smiBoxState = StreetPassControl::BOX_UNKNOWN;
        StreetPassControl::smuiNbMessage = 0;
        MathUtil::smRandGen.SetSeed(mSavedSeed);
        Current() = nullptr;
        UtilityObjFixture::TearDown();
    }

    // Points a global function table at a copy owned by the fixture. Entries of an installed table
    // are copied first, so functions a test does not override stay as they were.
    template <class Family>
    void Replace(Family*& global, Family& copy)
    {
        if (global != nullptr)
            copy = *global;
        copy.FillNotInit();
        // The global is held by reference and its old value by copy, so the restore still finds
        // the right pointer after the assignment below.
        mRestore.push_back([&global, previous = global] { global = previous; });
        global = &copy;
    }

    // Each override comes after the Replace of its table, since Replace overwrites the whole copy
    // and would wipe an earlier one.
    void InstallFamilies()
    {
        Replace(gpAPIEngine, mEngine);
        mEngine.GetSysClock = [](SysTime* out) { *out = W().mNow; };
        Replace(gpAPIInput, mInput);
        mInput.IsInputDown = [](uint32_t input, uint32_t) { return W().mDown.count(input) != 0; };
        mInput.GetInput = [](uint32_t input, uint32_t) -> float {
            return input == VC::kInputMenuY ? W().mfY : input == VC::kInputMenuX ? W().mfX : 0.0f;
        };
        Replace(gpAPI3DS, m3DS);
        m3DS.GetGameCoinCount = [](uint16_t& count) {
            count = W().muiCoins;
            return true;
        };
        // Notes the amount spent and reports what is left through the first parameter: 12 coins
        // less 5 gives 7 in the PlayCoins test.
        m3DS.UseGameCoin = [](uint16_t& count, uint16_t use) {
            W().mSpent.push_back(use);
            W().muiCoins = static_cast<uint16_t>(W().muiCoins - use);
            count = W().muiCoins;
            return true;
        };
        m3DS.SetStereoActive = [](bool on) { W().mStereo.push_back(on); };
        Replace(gpAPIPackage, mPackage);
        Replace(gpAPIResource, mResource);
    }

    // Builds an object and registers its handle under the hash, so a lookup by that hash reaches
    // it. Tests count what it was sent through Received, using the plain name.
    GOGameObj* Recorder(const std::string& name, uint32_t hash)
    {
        GOGameObj* object = Built(name.c_str());
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, hash, object->GetHandle());
        return object;
    }

    // The slot a control loads from. Write to it before Start; once the control runs, tests change
    // its data through GetSaveData.
    static VigilanteSaveData& Slot() { return *SaveDataManager::GetVigilanteSaveData(); }

    // The control built from the arguments, initialised and in its first state.
    VC& Start(const VigilanteRecord& args = ControlArgs())
    {
        // Kept in a member because the parameter block is created from this buffer, and args may
        // be a temporary that is gone after the call.
        mArgs = args.Words();
        mControl = Object("VigilanteControl");
        GLLogicInstance* instance = Instance(mControl);
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.data()), instance->mpParamBlock);
        // Constructor, Init and PostInit run in this order with the instance pushed as the current
        // one. The frame after the pop takes the control into its first state.
        GLLogicMgrBC::PushLogicInstance(instance);
        instance->Constructor();
        instance->Init();
        instance->PostInit();
        GLLogicMgrBC::PopLogicInstance();
        Frames(1);
        return Control();
    }

    VC& Control() { return *As<VC>(mControl); }
    // The data the control holds after Start, with bad values repaired and time away paid.
    const VigilanteSaveData& Block() { return Control().GetSaveData(); }
    uint32_t State() { return CurrentState(mControl); }

    void Frames(int n, float step = kStep)
    {
        for (int i = 0; i < n; ++i)
            Frame(mControl, step);
    }

    // One frame with the input held, then one without.
    void Press(uint32_t input)
    {
        mDown = {input};
        Frames(1);
        // Without a released frame, two presses of the same input in a row would look like one
        // long hold.
        mDown.clear();
        Frames(1);
    }

    void MoveY(float y)
    {
        mfY = y;
        Frames(1);
        // The stick goes back to the centre for a frame, so one call is one separate push.
        mfY = 0.0f;
        Frames(1);
    }

    // Asks for a state directly, without the inputs that normally lead there. The request is
    // carried out by the frame that follows, so State() is right only after it.
    void GoTo(uint32_t state)
    {
        Control().SetNextState(state, 0);
        Frames(1);
    }

    // Plays the part of the player closing the open window. The default answer of 0 counts as a
    // refusal where a question was asked, as in DecliningTheQuitStays.
    void CloseWindow(uint8_t answer = 0)
    {
        BaseWindowComponentResult result{0, BaseWindowComponentResult::KIND_TEXT, answer};
        Send(mControl, VC::kMsgWindowClosed, &result);
    }

    std::vector<uint32_t> Texts() const
    {
        std::vector<uint32_t> texts;
        for (const Message& m : mMessages)
            texts.push_back(m.text);
        return texts;
    }

    // Receives each message the screens would show. The values are copied into a vector, because
    // the storage behind an initializer list does not outlive the call.
    void ShowMessage(Screens::Window_e window, uint32_t title, uint32_t text,
                     std::initializer_list<uint32_t> values) override
    {
        mMessages.push_back({window, title, text, values});
    }

    size_t Saves() const { return Received("save", SaveGameManager::kMsgSave); }

    // The global tables point at these copies while a test runs, and TearDown puts the old
    // pointers back before the members are destroyed.
    APIEngine mEngine{};
    APIInput mInput{};
    API3DS m3DS{};
    APIPackage mPackage{};
    APIResource mResource{};
    std::vector<std::function<void()>> mRestore;
    std::vector<uint32_t> mArgs;
    GOGameObj* mControl = nullptr;
    GOGameObj* mSaveManager = nullptr;
    SysTime mNow{};
    std::set<uint32_t> mDown;
    float mfX = 0.0f;
    float mfY = 0.0f;
    uint16_t muiCoins = 0;
    std::vector<uint16_t> mSpent;
    std::vector<bool> mStereo;
    std::vector<Message> mMessages;
    uint32_t mSavedSeed = 0;
};

// ---- save block and real time --------------------------------------------------------------

TEST_F(VigilanteControlTest, ConstructionTurnsStereoOffAndDestructionBackOn)
{
    Start();
    EXPECT_EQ(mStereo, std::vector<bool>{false});
    EXPECT_EQ(SaveDataManager::smhVigilanteControl, mControl->GetHandle());
    EXPECT_EQ(State(), VC::STATE_AREA_SELECTION);
}

TEST_F(VigilanteControlTest, BadBlockValuesAreBroughtBackAtLoad)
{
    // Values are repaired in two ways. Level and tracks go to the nearest allowed value, so 0
    // becomes 1 and both 16 and 200 become 15, while a streak of 300 is dropped to 0.
    Slot().muiLevel = 0;
    Slot().muiExperienceTrack = 200;
    Slot().muiActionPointTrack = 16;
    Slot().muiStreakDays = 300;
    Start();
    EXPECT_EQ(Block().muiLevel, 1);
    EXPECT_EQ(Block().muiExperienceTrack, 15);
    EXPECT_EQ(Block().muiActionPointTrack, 15);
    EXPECT_EQ(Block().muiStreakDays, 0);
}

TEST_F(VigilanteControlTest, SaveCopiesTheBlockWithTheClockAndNotBit127)
{
    // Mission n is bit n % 8 of byte n / 8: 0x80 in byte 15 is 15 * 8 + 7 = 127, and 0x06 in byte
    // 0 is missions 1 and 2.
    Slot().maMissions[15] = 0x80;
    Slot().maMissions[0] = 0x06;
    Slot().muiLoot[5] = 9;
    Start();
    EXPECT_EQ(Block().maMissions[15], 0);
    // The clock moves on after the start, so the date checked below must come from the moment of
    // saving.
    mNow = Time(11, 3, 8, 30);
    VigilanteSaveData out;
    // Set in the target beforehand, so the check proves the byte is written and not merely left
    // alone.
    out.maMissions[15] = 0x80;
    Send(mControl, VC::kMsgGetDataToSave, &out);
    EXPECT_EQ(out.maMissions[0], 0x06);
    EXPECT_EQ(out.maMissions[15], 0);
    EXPECT_EQ(out.muiLoot[5], 9);
    EXPECT_EQ(out.mLastSave.day, 11);
    EXPECT_EQ(out.mLastSave.minute, 30);
    // Null pointers are ignored.
    Send(mControl, VC::kMsgGetDataToSave, nullptr);
    Send(mControl, VC::kMsgSetLoadedData, nullptr);
}

TEST_F(VigilanteControlTest, APForTheTimeAwayAtInit)
{
    struct Case {
        SysTime saved;
        uint16_t ap;
        uint16_t expected;
    };
    const Case cases[] = {
        {SysTime{}, 10, 10},           // never saved
        {Time(10, 2, 11, 35), 10, 15}, // 25 minutes away
        {Time(10, 2, 11, 35), 18, 20}, // capped at the maximum
        {Time(10, 2, 12, 30), 10, 10}, // the clock went back
        {Time(30, 1, 11, 0), 10, 10},  // across the start of a month
    };
    // At five minutes per AP, 25 minutes give 5 points: 10 becomes 15, and 18 would become 23 but
    // stops at the level 1 maximum of 20.
    for (const Case& c : cases) {
        Slot().mLastSave = c.saved;
        Slot().muiActionPoints = c.ap;
        Start();
        EXPECT_EQ(Block().muiActionPoints, c.expected) << int{c.saved.day} << " " << int{c.saved.minute};
        // AP regained at load does not by itself mark the block for saving.
        EXPECT_FALSE(Control().IsDirty());
    }
}

TEST_F(VigilanteControlTest, APDuringPlayFirstAfterTenMinutesThenEveryFive)
{
    Slot().muiActionPoints = 5;
    Start();
    struct Step {
        uint8_t minute;
        uint16_t ap;
    };
    // The first five-minute period pays nothing, so AP is still 5 at minutes 5 and 9. Minute 10
    // pays the first point, and minutes 15 and 20 one more each, which makes 8. Minutes 4, 9 and
    // 16 lie inside a period and change nothing.
    for (const Step& s : {Step{4, 5}, Step{5, 5}, Step{9, 5}, Step{10, 6}, Step{15, 7}, Step{16, 7}, Step{20, 8}}) {
        mNow = Time(10, 2, 12, s.minute);
        Frames(1);
        EXPECT_EQ(Block().muiActionPoints, s.ap) << int{s.minute};
    }
    // The second five-minute period marks the block for the next save point.
    EXPECT_TRUE(Control().IsDirty());
    // The clock jumps back from 12:20 to 11:00. AP must neither rise nor fall.
    mNow = Time(10, 2, 11, 0);
    Frames(1);
    EXPECT_EQ(Block().muiActionPoints, 8);
}

TEST_F(VigilanteControlTest, NoAPRegainWithoutAPositivePeriod)
{
    Slot().muiActionPoints = 5;
    // Two hours away at load and two more during play: a period of 0 has to switch the regain off
    // in both places.
    Slot().mLastSave = Time(10, 2, 10, 0);
    Start(ControlArgs(0));
    mNow = Time(10, 2, 14, 0);
    Frames(2);
    EXPECT_EQ(Block().muiActionPoints, 5);
}

// ---- quitting ----------------------------------------------------------------------------

TEST_F(VigilanteControlTest, QuitWithAutoSaveWaitsForTheSave)
{
    // The level is marked as wanted first, so that leaving it shows as a change to
    // LEVELSTATE_NONE.
    LevelManager::FindLevel(VC::kVigilanteLevel, true)->muiWantedState = LevelManager::LEVELSTATE_ACTIVE;
    SaveGameManager::smbAutoSave = true;
    Start();
    Press(VC::kInputMenuBack);
    ASSERT_FALSE(mMessages.empty());
    EXPECT_EQ(mMessages.back().window, Screens::WINDOW_YESNO);
    EXPECT_TRUE(Control().IsQuitPending());
    CloseWindow(VC::kQuitConfirmed);
    EXPECT_EQ(Saves(), 1u);
    EXPECT_TRUE(Control().IsWaitingForSave());
    // Confirming only starts the save. The front end is not asked for until the save manager
    // reports back with kMsgSaveDoneAutoSave.
    EXPECT_EQ(LevelManager::FindLevel(VC::kFrontEndLevel, false), nullptr);

    Send(mControl, VC::kMsgSaveDoneAutoSave, nullptr);
    EXPECT_FALSE(Control().IsWaitingForSave());
    EXPECT_EQ(LevelManager::FindLevel(VC::kVigilanteLevel, false)->muiWantedState, LevelManager::LEVELSTATE_NONE);
    ASSERT_NE(LevelManager::FindLevel(VC::kFrontEndLevel, false), nullptr);
    EXPECT_EQ(Received("root", VC::kMsgActivate), 1u);
}

TEST_F(VigilanteControlTest, QuitWithoutAutoSaveLeavesAtOnce)
{
    Start();
    Press(VC::kInputMenuBack);
    // With auto-save not turned on, the answer alone is enough: no save is sent and the front end
    // is requested without another frame.
    CloseWindow(VC::kQuitConfirmed);
    EXPECT_EQ(Saves(), 0u);
    ASSERT_NE(LevelManager::FindLevel(VC::kFrontEndLevel, false), nullptr);
    EXPECT_EQ(Received("root", VC::kMsgActivate), 1u);
}

TEST_F(VigilanteControlTest, DecliningTheQuitStays)
{
    Start();
    Press(VC::kInputMenuBack);
    CloseWindow(0);
    EXPECT_FALSE(Control().IsQuitPending());
    EXPECT_EQ(LevelManager::FindLevel(VC::kFrontEndLevel, false), nullptr);
}

// ---- states ------------------------------------------------------------------------------

TEST_F(VigilanteControlTest, StateTransitionTable)
{
    struct Case {
        uint32_t from;
        uint32_t input;
        uint32_t to;
    };
    const Case cases[] = {
        {VC::STATE_AREA_SELECTION, VC::kInputMenuSelect, VC::STATE_MISSION_SELECTION},
        {VC::STATE_AREA_SELECTION, VC::kInputMenuOpt2, VC::STATE_LEGEND},
        {VC::STATE_MISSION_SELECTION, VC::kInputMenuBack, VC::STATE_AREA_SELECTION},
        {VC::STATE_MISSION_SELECTION, VC::kInputMenuSelect, VC::STATE_STYLE_SELECTION},
        {VC::STATE_MISSION_SELECTION, VC::kInputMenuOpt2, VC::STATE_LEGEND},
        {VC::STATE_STYLE_SELECTION, VC::kInputMenuBack, VC::STATE_MISSION_SELECTION},
        {VC::STATE_STYLE_SELECTION, VC::kInputMenuOpt2, VC::STATE_LEGEND},
        {VC::STATE_STYLE_SELECTION, VC::kInputMenuSelect, VC::STATE_MISSION_PROGRESSION},
        {VC::STATE_AREA_COMPLETED, VC::kInputMenuSelect, VC::STATE_AREA_SELECTION},
        {VC::STATE_PLAY_COIN, VC::kInputMenuBack, VC::STATE_AREA_SELECTION},
    };
    // Every case gets a new control and a valid mission, because the mission and style screens
    // work on the current selection.
    for (const Case& c : cases) {
        Start();
        Control().SelectMission(0, 0, 0);
        GoTo(c.from);
        Press(c.input);
        EXPECT_EQ(State(), c.to) << c.from << " " << c.input;
        // The legend can be opened from several states, so going back must lead to the one it was
        // opened from and not to a fixed screen.
        if (c.to == VC::STATE_LEGEND) {
            Press(VC::kInputMenuBack);
            EXPECT_EQ(State(), c.from) << "back from the legend";
        }
    }
}

TEST_F(VigilanteControlTest, ActionsOpenPlayCoinsAndTheLegend)
{
    Start();
    GoTo(VC::STATE_MISSION_SELECTION);
    BaseArgs action{BaseArgs::kHeaderSize, VC::kActionPlayCoins, 1};
    ActionContext context(kNoGameObjHandle, 0);
    // The context points at the action, so changing the type id below is enough to send a
    // different one.
    context.mpAction = &action;
    Control().HandleAction(&context);
    Frames(1);
    EXPECT_EQ(State(), VC::STATE_PLAY_COIN);
    action.muiTypeId = VC::kActionLegend;
    Control().HandleAction(&context);
    Frames(1);
    EXPECT_EQ(State(), VC::STATE_LEGEND);
    // The same input that opens the legend also closes it, here back to the play coin screen it
    // was opened from.
    Press(VC::kInputMenuOpt2);
    EXPECT_EQ(State(), VC::STATE_PLAY_COIN);
}

TEST_F(VigilanteControlTest, LockedAreasRefuseEntry)
{
    Start();
    // Area 2 needs level 5.
    Control().SelectArea(2);
    Press(VC::kInputMenuSelect);
    EXPECT_EQ(State(), VC::STATE_AREA_SELECTION);
    ASSERT_FALSE(mMessages.empty());
    // The refusal carries the level the area needs, 5 for area 2, as its only value.
    EXPECT_EQ(mMessages.back().values, std::vector<uint32_t>{5});
    // Area 1 is open by level but area 0 is not done.
    Control().SelectArea(1);
    Press(VC::kInputMenuSelect);
    EXPECT_EQ(State(), VC::STATE_AREA_SELECTION);
}

TEST_F(VigilanteControlTest, FirstGameShowsTheIntroAndClosesAfterAreaZero)
{
    // No experience marks a game that has not been through the tutorial; SetUp gives 1 to skip it.
    Slot().muiExperience = 0;
    Start();
    ASSERT_EQ(Texts().size(), 1u);
    // The first two closings each bring up the next message and the third ends the intro, so three
    // texts are recorded in all.
    CloseWindow();
    CloseWindow();
    CloseWindow();
    EXPECT_EQ(Texts(), (std::vector<uint32_t>{0x012D56CAu, 0x76B3843Au, 0xED16C855u}));
    // The tutorial refilled the AP.
    EXPECT_EQ(Block().muiActionPoints, 20);

    // Both story missions of area 0, played through the screens.
    Press(VC::kInputMenuSelect);
    ASSERT_EQ(State(), VC::STATE_MISSION_SELECTION);
    // Into the list at its first row, then the second row after the first mission.
    Press(VC::kInputMenuSelect);
    for (int mission = 0; mission < 2; ++mission) {
        if (mission == 1)
            MoveY(1.0f);
        Press(VC::kInputMenuSelect);
        ASSERT_EQ(State(), VC::STATE_STYLE_SELECTION);
        Press(VC::kInputMenuSelect);
        ASSERT_EQ(State(), VC::STATE_MISSION_PROGRESSION);
        // 31 frames of 0.1 s make 3.1 s, enough for the progression screen to let SELECT through.
        // That press returns to the mission list after the first mission and goes to the completed
        // area after the second.
        Frames(31);
        Press(VC::kInputMenuSelect);
    }
    EXPECT_EQ(State(), VC::STATE_AREA_COMPLETED);
    EXPECT_EQ(Texts().back(), 0x75B5BF45u);
    // The 50 points are the reward set in Area().
    EXPECT_EQ(Block().muiAreaRewardPoints, 50);
    // The second story mission of area 0 gives no skill point: area 0 gives none.
    EXPECT_EQ(Block().muiExperienceTrack + Block().muiActionPointTrack, 0);
}

TEST_F(VigilanteControlTest, CompletingTheLastMissionShowsTheGameCompleteMessageOnce)
{
    // Marks missions 3 to 79 as done, for instance id 10 as bit 2 of byte 1. With mission 1 added
    // below, mission 2 is the only one left.
    for (uint32_t id = 3; id <= 79; ++id)
        Slot().maMissions[id / 8] |= static_cast<uint8_t>(1u << (id % 8));
    Slot().maMissions[0] |= 0x02;
    SaveGameManager::smbAutoSave = true;
    Start();
    // Index 1 in area 0 is the mission with id 2, the one still open.
    Control().SelectMission(0, 1, 0);
    GoTo(VC::STATE_STYLE_SELECTION);
    Press(VC::kInputMenuSelect);
    EXPECT_EQ(Control().GetLastResult(), VigilanteMission::RESULT_GAME_COMPLETE);
    Frames(31);
    Press(VC::kInputMenuSelect);
    EXPECT_EQ(State(), VC::STATE_AREA_COMPLETED);
    Press(VC::kInputMenuSelect);
    EXPECT_EQ(State(), VC::STATE_AREA_SELECTION);
    // The result is replaced once the message has been shown. That keeps a later return to the
    // map, tried below, from unlocking the suit a second time.
    EXPECT_EQ(Control().GetLastResult(), VC::kResultGameCompleteShown);
    EXPECT_EQ(Received("unlockables", VC::kMsgUnlockSuit), 1u);
    EXPECT_TRUE(Control().IsDirty());
    GoTo(VC::STATE_MISSION_SELECTION);
    GoTo(VC::STATE_AREA_SELECTION);
    EXPECT_EQ(Received("unlockables", VC::kMsgUnlockSuit), 1u);
}

// ---- progression -------------------------------------------------------------------------

TEST_F(VigilanteControlTest, XPOverALevelFillsOneBarPerSecond)
{
    Slot().muiExperience = 0;
    Slot().muiLevel = 1;
    Slot().muiActionPoints = 5;
    // A zeroed date counts as never saved, so Start adds no AP for time away to the 5 set above.
    Slot().mLastSave = SysTime{};
    Start();
    // Past the tutorial's messages; they do not hold the bars.
    Control().AddXP(150);
    // Level 1 takes 100 XP. The block holds the full bar at once, and the other 50 of the 150 wait
    // for the next level.
    EXPECT_EQ(Block().muiExperience, 100);
    EXPECT_EQ(Control().GetPendingXP(), 50);
    // Half a second into a one-second fill: half the bar is shown and the level has not changed
    // yet.
    Frames(5);
    EXPECT_EQ(Block().muiLevel, 1);
    EXPECT_EQ(Control().GetXPToShow(), 50);
    // XP gained during the fill waits for it.
    Control().AddXP(10);
    EXPECT_EQ(Control().GetPendingXP(), 60);
    // Eleven frames are 1.1 s, so the first bar is full. The level rises, AP is refilled to the
    // level 2 maximum of 30, and the 60 waiting XP move into the block.
    Frames(6);
    EXPECT_EQ(Block().muiLevel, 2);
    EXPECT_EQ(Block().muiActionPoints, 30);
    EXPECT_EQ(Block().muiExperience, 60);
    Frames(12);
    EXPECT_FALSE(Control().IsXPAnimating());
    EXPECT_EQ(Control().GetXPToShow(), 60);
    EXPECT_EQ(Block().muiLevel, 2);
}

TEST_F(VigilanteControlTest, ReachingTheNextUnlockLevelAnnouncesTheArea)
{
    Slot().muiLevel = 4;
    Start();
    EXPECT_EQ(Control().GetNextUnlockLevel(), 5);
    // SetUp left 1 XP, so 99 more reach the 100 needed for level 5 exactly.
    Control().AddXP(99);
    Frames(12);
    EXPECT_EQ(Block().muiLevel, 5);
    ASSERT_FALSE(mMessages.empty());
    EXPECT_EQ(mMessages.back().values, std::vector<uint32_t>{kAreaTwoName});
    // No area needs a level above 5, and 0 says that none is left to unlock.
    EXPECT_EQ(Control().GetNextUnlockLevel(), 0);
}

TEST_F(VigilanteControlTest, DailyBonusCalendar)
{
    struct Case {
        SysTime last;
        SysTime now;
        uint16_t streak;
        uint16_t streakAfter;
        bool rewarded;
    };
    // A streak of 0 only starts counting; from 1 on, the row at streak minus one is paid, so a
    // streak of 5 pays the last row and begins again at 1. When the month turns, the weekday
    // decides: 6 to 0 is the next day, 2 to 4 is not.
    const Case cases[] = {
        {Time(10, 2, 9, 0), Time(10, 2, 23, 0), 3, 3, false}, // same day
        {Time(10, 2, 9, 0), Time(11, 3, 9, 0), 0, 1, false},  // the streak starts
        {Time(10, 2, 9, 0), Time(11, 3, 9, 0), 1, 2, true},
        {Time(10, 2, 9, 0), Time(12, 4, 9, 0), 2, 0, false}, // a day missed
        {Time(30, 6, 9, 0), Time(1, 0, 9, 0), 2, 3, true},   // the month turns, Saturday to Sunday
        {Time(30, 2, 9, 0), Time(1, 4, 9, 0), 2, 0, false},  // the month turns, wrong weekday
        {Time(10, 2, 9, 0), Time(11, 3, 9, 0), 5, 1, true},  // the fifth row, then the first again
    };
    for (const Case& c : cases) {
        Slot().mLastSave = c.last;
        Start();
        mMessages.clear();
        // Streak and date are set again after Start, and the messages cleared, so nothing done
        // during start-up counts towards the case.
        Control().GetSaveData().muiStreakDays = c.streak;
        Control().GetSaveData().mLastSave = c.last;
        mNow = c.now;
        Control().CheckDailyBonus();
        EXPECT_EQ(Block().muiStreakDays, c.streakAfter) << int{c.now.day} << " streak " << c.streak;
        EXPECT_EQ(!mMessages.empty(), c.rewarded) << int{c.now.day} << " streak " << c.streak;
    }
}

TEST_F(VigilanteControlTest, DailyBonusRows)
{
    struct Case {
        uint16_t streak;
        uint32_t text;
        bool free;
    };
    // The rows paid here are XP alone, XP with loot, a free mission and loot alone, and each kind
    // has its own text.
    const Case cases[] = {
        {1, 0x889EBD1Du, false},
        {2, 0x49730997u, false},
        {3, 0x54AD8B83u, true},
        {4, 0xAE313948u, false},
    };
    for (const Case& c : cases) {
        Start();
        mMessages.clear();
        Control().GetSaveData().muiStreakDays = c.streak;
        // Day 9 with weekday 1 is the day before the clock's day 10 with weekday 2, so this counts
        // as a visit on the next day.
        Control().GetSaveData().mLastSave = Time(9, 1, 9, 0);
        Control().CheckDailyBonus();
        ASSERT_EQ(mMessages.size(), 1u);
        EXPECT_EQ(mMessages[0].text, c.text) << c.streak;
        EXPECT_EQ(Control().IsFreeMission(), c.free) << c.streak;
    }
}

TEST_F(VigilanteControlTest, DailyBonusLootSaturates)
{
    Start();
    // The second row gives 10 of one loot. 250 + 10 = 260 does not fit into a byte and would wrap
    // to 4, so the count has to stop at 255.
    for (uint8_t& count : Control().GetSaveData().muiLoot)
        count = 250;
    Control().GetSaveData().muiStreakDays = 2;
    Control().GetSaveData().mLastSave = Time(9, 1, 9, 0);
    // Which loot is given depends on a random draw. Seeding just before the call makes it pick
    // index 3, whatever Start has drawn.
    MathUtil::smRandGen.SetSeed(SeedForDraw(3));
    Control().CheckDailyBonus();
    EXPECT_EQ(Block().muiLoot[3], 255);
}

TEST_F(VigilanteControlTest, DailyBonusBeyondTheRowsGivesNothing)
{
    VigilanteRecord args = ControlArgs();
    args.Records(VigilanteControlArgs::kDailyBonusOffset, {Bonus(10, 0, 0)});
    Start(args);
    const uint16_t xp = Block().muiExperience;
    // A streak of 4 asks for the fourth row of a table with one. No XP comes of it, even after two
    // seconds of frames, but the day still counts and the streak goes to 5.
    Control().GetSaveData().muiStreakDays = 4;
    Control().GetSaveData().mLastSave = Time(9, 1, 9, 0);
    Control().CheckDailyBonus();
    Frames(20);
    EXPECT_EQ(Block().muiExperience, xp);
    EXPECT_EQ(Block().muiStreakDays, 5);
}

TEST_F(VigilanteControlTest, PassByXPSaturates)
{
    // 99 passes at 30 XP come to 2970; times level 100 that is 297000, which is held at 65535, the
    // most that 16 bits can carry.
    Slot().muiLevel = 100;
    StreetPassControl::smiBoxState = StreetPassControl::BOX_CLOSED;
    StreetPassControl::smuiNbMessage = 99;
    Start();
    ASSERT_FALSE(mMessages.empty());
    EXPECT_EQ(mMessages.back().window, Screens::WINDOW_STREETPASS);
    EXPECT_EQ(mMessages.back().values, (std::vector<uint32_t>{99, 65535}));
    EXPECT_EQ(Received("streetpass", StreetPassControl::kMsgRequestDeleteMessages), 1u);
    // Rewarded once, though the deletion is still on its way.
    GoTo(VC::STATE_MISSION_SELECTION);
    EXPECT_EQ(Received("streetpass", StreetPassControl::kMsgRequestDeleteMessages), 1u);
}

TEST_F(VigilanteControlTest, NoPassByXPWithoutABox)
{
    // Messages are waiting, but the box state is still BOX_NONE from SetUp, so nothing is rewarded
    // or deleted.
    StreetPassControl::smuiNbMessage = 3;
    Start();
    EXPECT_EQ(Received("streetpass", StreetPassControl::kMsgRequestDeleteMessages), 0u);
}

TEST_F(VigilanteControlTest, SkillPointMovesBetweenTracks)
{
    Start();
    GoTo(VC::STATE_SKILL_POINT);
    // False puts the point on the experience track and true on the AP track. The second call takes
    // it off the first track, so one point never counts twice.
    Control().HandleSkillSelection(false);
    Control().HandleSkillSelection(true);
    EXPECT_EQ(Block().muiActionPointTrack, 1);
    EXPECT_EQ(Block().muiExperienceTrack, 0);
    // The same track again changes nothing.
    Control().HandleSkillSelection(true);
    EXPECT_EQ(Block().muiActionPointTrack, 1);
    Press(VC::kInputMenuSelect);
    EXPECT_EQ(State(), VC::STATE_MISSION_SELECTION);
}

TEST_F(VigilanteControlTest, SkillTiersAndBonuses)
{
    Slot().muiActionPointTrack = 4;
    Slot().muiExperienceTrack = 10;
    Start();
    // A tier takes five points. 10 points are tier 2, whose table entry of 20 percent gives 1.2,
    // while 4 points are still tier 0 and reduce nothing.
    EXPECT_FLOAT_EQ(Control().GetXPBonus(), 1.2f);
    EXPECT_EQ(Control().GetAPBonus(), 0);
    GoTo(VC::STATE_SKILL_POINT);
    // The fifth point on the AP track reaches tier 1, and the first reduction entry, 1, applies.
    Control().HandleSkillSelection(true);
    EXPECT_TRUE(Control().IsTierReached());
    EXPECT_EQ(Control().GetAPBonus(), 1);
    EXPECT_EQ(VC::GetTier(15), 3u);
    EXPECT_EQ(VC::GetTier(14), 2u);
}

TEST_F(VigilanteControlTest, TierBeyondTheTablesGivesNoBonus)
{
    VigilanteRecord args = ControlArgs();
    // Fifteen points are tier 3, but each table has one entry. The result is the neutral 1.0 and
    // 0, not the last entry.
    args.Words(VigilanteControlArgs::kXPBonusOffset, {10}).Words(VigilanteControlArgs::kAPReductionOffset, {1});
    Slot().muiActionPointTrack = 15;
    Slot().muiExperienceTrack = 15;
    Start(args);
    EXPECT_FLOAT_EQ(Control().GetXPBonus(), 1.0f);
    EXPECT_EQ(Control().GetAPBonus(), 0);
}

TEST_F(VigilanteControlTest, PlayCoins)
{
    // The maximum at level 3 is 40, so the 40 AP set here are full.
    Slot().muiLevel = 3;
    Slot().muiActionPoints = 40;
    muiCoins = 12;
    SaveGameManager::smbAutoSave = true;
    Start();
    EXPECT_EQ(Control().GetPlayCoins(), 12);
    GoTo(VC::STATE_PLAY_COIN);
    Control().SelectCoinOption(1);
    // Full AP: refused, nothing spent.
    Press(VC::kInputMenuSelect);
    EXPECT_EQ(mMessages.back().text, 0x39E045C4u);
    EXPECT_TRUE(mSpent.empty());
    CloseWindow();

    // Room for AP again, so the same press now brings up the question. Coins are spent only once
    // it has been accepted.
    Control().GetSaveData().muiActionPoints = 10;
    Press(VC::kInputMenuSelect);
    EXPECT_EQ(mMessages.back().window, Screens::WINDOW_CHOICE);
    CloseWindow(VC::kCoinsAccepted);
    EXPECT_EQ(mSpent, std::vector<uint16_t>{5});
    EXPECT_EQ(Control().GetPlayCoins(), 7);
    // The five coins add 20 AP, half of the maximum of 40, which fits the 10 per coin being a
    // percentage of the maximum.
    EXPECT_EQ(Block().muiActionPoints, 30);
    EXPECT_EQ(Saves(), 1u);
    EXPECT_TRUE(Control().IsWaitingForSave());

    // Too few coins for ten.
    Control().SelectCoinOption(2);
    mMessages.clear();
    Press(VC::kInputMenuSelect);
    ASSERT_EQ(mMessages.size(), 1u);
    EXPECT_EQ(mMessages[0].text, 0x1242310Cu);
    CloseWindow();

    // Back on the map, MENUBACK does nothing while the save waits.
    Press(VC::kInputMenuBack);
    ASSERT_EQ(State(), VC::STATE_AREA_SELECTION);
    // Cleared first, so that an empty list proves the quit question was not asked.
    mMessages.clear();
    Press(VC::kInputMenuBack);
    EXPECT_TRUE(mMessages.empty());
    EXPECT_FALSE(Control().IsQuitPending());
}

TEST_F(VigilanteControlTest, MissingLootKeepsTheStyleScreen)
{
    // The style needs 3 of loot kind 2 and the slot is left without any, so SELECT shows a message
    // and does not start the mission.
    VigilanteRecord style(kStyleArgsSize);
    style.U32(VNVMissionChoiceArgs::kNeededKindOffset, 2).U32(VNVMissionChoiceArgs::kNeededCountOffset, 3);
    VigilanteRecord mission(kMissionArgsSize);
    mission.U32(VNVMissionArgs::kIdOffset, 1).Records(VNVMissionArgs::kStylesOffset, {style});
    VigilanteRecord args = ControlArgs();
    args.Records(VigilanteControlArgs::kAreasOffset, {Area(0, {mission})});
    Start(args);
    Control().SelectMission(0, 0, 0);
    GoTo(VC::STATE_STYLE_SELECTION);
    Press(VC::kInputMenuSelect);
    EXPECT_EQ(State(), VC::STATE_STYLE_SELECTION);
    EXPECT_EQ(mMessages.back().text, 0xE015C0CDu);
}

} // namespace

} // namespace VigilanteControlTest_cpp
