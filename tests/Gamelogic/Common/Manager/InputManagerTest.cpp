#include "Gamelogic/Common/Manager/InputManager/3DS/InputManagerBC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../../Engine/Hud/HUDTestStrings.h"
#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/Hud/3ds/HUDTxtMgrImp.h"
#include "Engine/Input/3ds/INInputMgrImp.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"

namespace InputManagerTest_cpp {

namespace {

using IM = InputManager;
using Imp = InputManagerImp;

constexpr uint32_t kAll = 0xFFFFFFFFu;
constexpr uint32_t kMenus = 0x7;
constexpr uint32_t kPhoto = 0x40;
// This bit is also part of kCamera, since 0x480 is 0x80 plus 0x400. Camera rows therefore apply
// the hero context too.
constexpr uint32_t kHero = 0x80;
constexpr uint32_t kCamera = 0x480;
// Records the base inputs take from the pool (45 bindings, L + R is two),
// and the default preset's.
constexpr uint32_t kBaseRecords = 46;
// Together with the base records this gives 46 + 31 = 77 records in use once the manager is
// initialised.
constexpr uint32_t kPresetRecords = 31;

// Logic inputs named by the tests.
constexpr uint32_t kMenuX = 10;
constexpr uint32_t kHeroMoveX = 51;
constexpr uint32_t kHeroMoveY = 52;
constexpr uint32_t kJump = 53;
constexpr uint32_t kWebRush = 60;
constexpr uint32_t kCamReset = 69;
constexpr uint32_t kPhotoZoomIn = 77;
constexpr uint32_t kCamMoveLeft = 85;

constexpr unsigned kStringPackage = 6;
// The package number sits above bit 20 and the string index below it, so string 0 of package 6 is
// 0x600000 and string 1 is 0x600001.
constexpr StringHandle kUnboundFits = kStringPackage << 20;
constexpr StringHandle kUnboundTooLong = kUnboundFits | 1;

// Hardware input ids are the engine's pad-0 slots.
static_assert(Imp::HWINPUT_A == INInputMgrImp::kSlotA);
// These equalities let a PadState name its slots by hardware input id, because Update uses the id
// directly as an index into the pad values.
static_assert(Imp::HWINPUT_DPAD_X == INInputMgrImp::kSlotDPadX && Imp::HWINPUT_DPAD_Y == INInputMgrImp::kSlotDPadY);
static_assert(Imp::HWINPUT_STICK_X == INInputMgrImp::kSlotStickX && Imp::HWINPUT_STICK_Y == INInputMgrImp::kSlotStickY);
static_assert(Imp::HWINPUT_TOUCH_X == INInputMgrImp::kSlotTouchX && Imp::HWINPUT_TOUCH_Y == INInputMgrImp::kSlotTouchY);
static_assert(Imp::HWINPUT_TOUCH == INInputMgrImp::kSlotTouched);

using PadState = std::vector<std::pair<uint32_t, float>>;
using Values = std::map<uint32_t, float>;

class InputManagerTest : public UtilityObjFixture {
protected:
    // The API tables hold plain function pointers, so their lambdas cannot capture the fixture and
    // reach it through this pointer instead. It returns a reference so that SetUp can set it and
    // TearDown can clear it, and it is null between tests.
    static InputManagerTest*& Current()
    {
        static InputManagerTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        // The values must be in the member order of Previous, since this is a positional
        // initialisation.
        mpPrevious = {gpAPIInput, gpAPIEngine, gpAPIPackage, gpAPIHUD};
        // Entries that are not assigned below keep the filler, so a test only relies on the calls
        // that are replaced here.
        mInput.FillNotInit();
        mInput.GetInputMask = [] { return Current()->muiMask; };
        mInput.SetLogicInputMgr = [](GameObjHandle handle, GetObjParams*) { Current()->mhReceiver = handle; };
        mInput.SetNbLogicInput = [](uint32_t count) { Current()->muiLogicInputCount = count; };
        gpAPIInput = &mInput;
        mEngine.FillNotInit();
        // The requested clock is recorded along with the answer, so a test can check that time was
        // measured on the right one.
        mEngine.GetDeltaTime = [](DeltaTypes_e type) {
            Current()->mDeltaTypes.push_back(type);
            return Current()->mfDelta;
        };
        gpAPIEngine = &mEngine;
        mPackage.FillNotInit();
        mPackage.IsLoaded = [](uint32_t id) { return Current()->mPackages.count(id) != 0; };
        // at() throws for an id that is not in the map, so the manager has to ask IsLoaded before
        // it touches a package's mask.
        mPackage.GetPausedMask = [](uint32_t id) { return Current()->mPackages.at(id); };
        mPackage.Pause = [](uint32_t id, uint32_t mask) { Current()->mPackages.at(id) = mask; };
        gpAPIPackage = &mPackage;
        // Tag values are recorded; the unbound text is a package string
        // formatted by the string family.
        mHUD.FillNotInit();
        // Both texts are copied at once, so the record does not depend on how long the caller's
        // buffers live.
        mHUD.TextWndSetTagValue = [](char16_t* tag, char16_t* value) {
            Current()->mTags.emplace_back(std::u16string(tag), std::u16string(value));
        };
        // Answers each id with the current mhUnbound, so a test can switch to the long text. The
        // ids are recorded because the answer itself would not reveal a wrong one.
        mHUD.FindStringFromCRC = [](uint32_t id) {
            Current()->mStringIds.push_back(id);
            return Current()->mhUnbound;
        };
        gpAPIHUD = &mHUD;
        // The text manager has to exist and be published before the strings enter it. TearDown
        // undoes this in reverse order.
        mTexts = std::make_unique<HUDTxtMgrImp>();
        gpHUDTxtMgrPtr = mTexts.get();
        mStrings = std::make_unique<HUDTestStrings>();
        mStrings->Enter(kStringPackage, {HUDTestStrings::Table({u"Unbound", u"Unbound text"})});
    }

    void TearDown() override
    {
        // The saved families belong to the base fixture's engine: they go back
        // before it tears down, so nothing is left pointing into its freed memory.
        gpAPIInput = mpPrevious.input;
        gpAPIEngine = mpPrevious.engine;
        gpAPIPackage = mpPrevious.package;
        gpAPIHUD = mpPrevious.hud;
        UtilityObjFixture::TearDown();
        mStrings.reset();
        gpHUDTxtMgrPtr = nullptr;
        mTexts.reset();
        // Runs after the base teardown, so that whatever the teardown still does to these statics
        // is wiped as well.
        ResetStatics();
        Current() = nullptr;
    }

    static void ResetStatics()
    {
        for (LogicInput& input : IM::smLogicInputs)
            input = LogicInput{};
        for (HWInputData& input : IM::smHWInputDataBuffer)
            input = HWInputData{};
        for (InputMapItem& item : IM::smCurrentInputMap)
            item = InputMapItem{};
        // With the index at 0 the next manager fills the pool from its start, which the tests that
        // count records depend on.
        IM::smuiHWInputDataBufferIndex = 0;
        IM::smuiGameSpecificLogicInputStartIndex = 0;
        IM::smPlayerInputData = PlayerInputData{};
        IM::smPadInfo = PadInfo{};
        IM::smuiPlayerCurrentControlPreset[0] = 0;
        IM::smuiMyObjHandle = kNoGameObjHandle;
        IM::smuiButtonHelperObjHandle = kNoGameObjHandle;
        GameStateManager::smPauseFlag.Reset();
    }

    // The manager, constructed, initialised and post-initialised.
    GOGameObj* Manager()
    {
        GOGameObj* object = Object("InputManagerBC");
        // The order matters: Init fills the bindings and writes the tags, then PostInit registers
        // the object with the engine. The object is kept in mpManager because the helpers below
        // send to it.
        Instance(object)->Constructor();
        Instance(object)->Init();
        Instance(object)->PostInit();
        mpManager = object;
        return object;
    }

    // One input update over the pad state; the 88 values.
    std::array<float, IM::kLogicInputCount> Update(const PadState& pad = {})
    {
        // Slots that the pad state does not name read 0. The slot numbers are not range checked,
        // so they must be below kPadValueCount.
        std::array<float, INInputMgrBase::kPadValueCount> values{};
        for (const auto& [slot, value] : pad)
            values[slot] = value;
        float* pads[] = {values.data()};
        // The array starts at zero for each update, so an input that the manager does not write is
        // seen as 0 and not as its previous value.
        std::array<float, IM::kLogicInputCount> logic{};
        INInputMsgData data;
        // The message points at local arrays. That works because Send handles it before it
        // returns.
        data.mppPadValues = pads;
        data.mpLogicInputs = logic.data();
        data.muiLogicInputCount = IM::kLogicInputCount;
        EXPECT_EQ(Send(mpManager, IM::kMsgInputUpdate, &data), 1u);
        return logic;
    }

    // Each call is a full update of the manager and so uses up a one-shot force or a step of a
    // timed one, even when another input is being read.
    float UpdateOne(uint32_t logicInput, const PadState& pad = {}) { return Update(pad)[logicInput]; }

    void Force(const ForceInputData& data)
    {
        // Sends the force directly, so it holds from the next update. IM::ForceInput posts it
        // instead and needs FlushAll first. The copy is there because the message payload is not
        // const.
        ForceInputData copy = data;
        Send(mpManager, IM::kMsgForceInput, &copy);
    }

    void FlushAll()
    {
        for (EngineStates_e phase :
             {ENGINE_STATE_FLUSH_PHASE_0, ENGINE_STATE_FLUSH_PHASE_1, ENGINE_STATE_FLUSH_PHASE_2})
            mLogicMgr->ProcessPostedMessages(phase);
    }

    void LoadPreset(uint32_t player, uint8_t preset)
    {
        // The message is packed: four bytes of player, then one byte of preset. A struct with
        // these two fields would normally be padded to eight bytes, hence the bytes written by
        // hand.
        uint8_t payload[5] = {};
        std::memcpy(payload, &player, sizeof(player));
        payload[4] = preset;
        EXPECT_EQ(Send(mpManager, IM::kMsgLoadControlPreset, payload), 1u);
    }

    std::u16string TagText(const std::u16string& name) const
    {
        std::u16string text;
        for (const auto& [tag, value] : mTags)
            if (tag == name)
                text = value;
        return text;
    }

    // The API pointers found by SetUp, kept so that TearDown can put them back.
    struct Previous {
        APIInput* input;
        APIEngine* engine;
        APIPackage* package;
        APIHUD* hud;
    } mpPrevious{};
    APIHUD mHUD{};
    std::unique_ptr<HUDTxtMgrImp> mTexts;
    std::unique_ptr<HUDTestStrings> mStrings;
    APIInput mInput{};
    APIEngine mEngine{};
    APIPackage mPackage{};
    GOGameObj* mpManager = nullptr;
    uint32_t muiMask = kAll;
    GameObjHandle mhReceiver = kNoGameObjHandle;
    uint32_t muiLogicInputCount = 0;
    // Seconds per update as told to the manager. At the default of 0 no time passes for timed
    // forces.
    float mfDelta = 0.0f;
    std::vector<DeltaTypes_e> mDeltaTypes;
    // Maps a package id to its paused mask. Being in the map is what counts as loaded.
    std::map<uint32_t, uint32_t> mPackages;
    std::vector<std::pair<std::u16string, std::u16string>> mTags;
    std::vector<uint32_t> mStringIds;
    // The unbound text: string 0 fits a tag, string 1 does not.
    StringHandle mhUnbound = kUnboundFits;
};

TEST_F(InputManagerTest, PostInitRegistersWithTheEngine)
{
    GOGameObj* manager = Manager();
    EXPECT_EQ(IM::smuiMyObjHandle, manager->GetHandle());
    EXPECT_EQ(mhReceiver, manager->GetHandle());
    // The engine is told the size of the logic array, the same count that Update allocates.
    EXPECT_EQ(muiLogicInputCount, IM::kLogicInputCount);
    EXPECT_EQ(IM::smPlayerInputData.maMaps[0].mpLogicInputs, IM::smLogicInputs);
    EXPECT_EQ(IM::smPlayerInputData.muiLockedPad, PlayerInputData::kNoPad);
    EXPECT_EQ(IM::smPadInfo.miPad, PadInfo::kNoPad);
}

// Each row: a pad state and an applied mask; every logic input not listed
// reads 0.
struct BindingRow {
    const char* mpcName;
    PadState mPad;
    uint32_t muiMask;
    Values mExpected;
};

// The rows for L and R show a chord taking over: L alone moves the camera left (85), but with R
// held as well 85 reads 0 and the inputs bound to both buttons, such as camera reset (69), read 1.
TEST_F(InputManagerTest, BindingTableOverPadStates)
{
    using H = Imp::HWInput_e;
    // The photo rows show bindings that add up. X gives 1 for zoom in, D-pad up arrives as -1 and
    // counts as 1, and both together give 2, while inputs 11 and 68 pass the raw -1 on.
    const std::vector<BindingRow> rows = {
        {"X alone", {{H::HWINPUT_X, 1.0f}}, kPhoto, {{kPhotoZoomIn, 1.0f}}},
        {"D-pad up alone", {{H::HWINPUT_DPAD_Y, -1.0f}}, kPhoto, {{kPhotoZoomIn, 1.0f}, {11, -1.0f}, {68, -1.0f}}},
        {"X and D-pad up",
         {{H::HWINPUT_X, 1.0f}, {H::HWINPUT_DPAD_Y, -1.0f}},
         kPhoto,
         {{kPhotoZoomIn, 2.0f}, {11, -1.0f}, {68, -1.0f}}},
        {"D-pad down", {{H::HWINPUT_DPAD_Y, 1.0f}}, kPhoto, {{78, 1.0f}, {11, 1.0f}, {68, 1.0f}}},
        {"L alone", {{H::HWINPUT_L, 1.0f}}, kCamera, {{kCamMoveLeft, 1.0f}}},
        {"L and R",
         {{H::HWINPUT_L, 1.0f}, {H::HWINPUT_R, 1.0f}},
         kCamera | kMenus,
         {{18, 1.0f}, {19, 1.0f}, {20, 1.0f}, {kCamReset, 1.0f}, {87, 1.0f}}},
        {"circle pad X 0.6",
         {{H::HWINPUT_STICK_X, 0.6f}},
         kAll,
         {{25, 0.6f}, {48, 0.6f}, {kHeroMoveX, 0.6f}, {65, 0.6f}, {74, 0.6f}}},
        {"circle pad X 0.6 and D-pad right",
         {{H::HWINPUT_STICK_X, 0.6f}, {H::HWINPUT_DPAD_X, 1.0f}},
         kAll,
         {{kMenuX, 1.0f},
          {25, 0.6f},
          {33, 1.0f},
          {41, 1.0f},
          {48, 0.6f},
          {kHeroMoveX, 0.6f},
          {62, 1.0f},
          {65, 0.6f},
          {67, 1.0f},
          {74, 0.6f}}},
        {"A with no context", {{H::HWINPUT_A, 1.0f}}, 0, {}},
        {"A in the menus", {{H::HWINPUT_A, 1.0f}}, kMenus, {{6, 1.0f}, {8, 1.0f}, {9, 1.0f}, {14, 1.0f}}},
        {"touch",
         {{H::HWINPUT_TOUCH, 1.0f}, {H::HWINPUT_TOUCH_X, 0.25f}, {H::HWINPUT_TOUCH_Y, 0.5f}},
         0x4,
         {{2, 1.0f}, {3, 0.25f}, {4, 0.5f}, {28, 1.0f}}},
        {"START in the loading screen", {{H::HWINPUT_START, 1.0f}}, 0x8, {{17, 1.0f}}},
    };
    // One manager serves all the rows, so a row must not rely on forces or latches, which would
    // carry over into the next.
    Manager();
    for (const BindingRow& row : rows) {
        SCOPED_TRACE(row.mpcName);
        muiMask = row.muiMask;
        const auto values = Update(row.mPad);
        // All 88 inputs are compared, so a binding that answers in a context where it should not
        // makes the row fail too.
        for (uint32_t i = 0; i < IM::kLogicInputCount; ++i) {
            const auto expected = row.mExpected.find(i);
            EXPECT_FLOAT_EQ(values[i], expected != row.mExpected.end() ? expected->second : 0.0f)
                << "logic input " << i;
        }
    }
}

TEST_F(InputManagerTest, ForcedOnceReadsForExactlyOneUpdate)
{
    Manager();
    muiMask = kHero;
    // What a touch-screen button posts.
    ForceInputData touch{kWebRush, 0, 0, LogicInput::kFlagForcedOnce, 1.0f, 0.0f, 1, 1};
    IM::ForceInput(touch);
    EXPECT_FLOAT_EQ(UpdateOne(kWebRush), 0.0f) << "the force waits for the flush";
    // Delivers the posted force. The update before this did not see it and did not use it up, so
    // the next one is the single update that reports it.
    FlushAll();
    EXPECT_FLOAT_EQ(UpdateOne(kWebRush), 1.0f);
    EXPECT_FLOAT_EQ(UpdateOne(kWebRush), 0.0f);
    EXPECT_FLOAT_EQ(UpdateOne(kWebRush, {{Imp::HWINPUT_X, 1.0f}}), 1.0f) << "the binding reads again";
}

TEST_F(InputManagerTest, ForcedForATimeLastsItsFramesThenItsRealTime)
{
    // The number of updates that still report the force, for a given step in seconds.
    struct Case {
        float mfDelta;
        int miReports;
    };
    // Time 0.5 s, 3 frames: the frames hold it even when the time is spent
    // sooner; the update that finds the time spent still reports.
    for (const Case& c : {Case{0.0625f, 8}, Case{0.25f, 4}, Case{1.0f, 4}}) {
        SCOPED_TRACE(c.mfDelta);
        Manager();
        muiMask = kHero;
        mfDelta = c.mfDelta;
        Force({kWebRush, 0, 0, LogicInput::kFlagForcedTimed, 0.7f, 0.5f, 1, 3});
        for (int update = 0; update < c.miReports; ++update)
            EXPECT_FLOAT_EQ(UpdateOne(kWebRush), 0.7f) << "update " << update;
        EXPECT_FLOAT_EQ(UpdateOne(kWebRush), 0.0f);
        // The flag must be gone as well, since a value of 0 alone could also come from a force
        // that is still running.
        EXPECT_EQ(IM::smLogicInputs[kWebRush].muiFlags & LogicInput::kFlagForcedTimed, 0);
    }
    // Each time query in all three cases has to ask for the real clock.
    for (DeltaTypes_e type : mDeltaTypes)
        EXPECT_EQ(type, DELTA_REAL);
}

TEST_F(InputManagerTest, ConstantReportsTheStoredValueUntilCleared)
{
    Manager();
    muiMask = kHero;
    // The seventh field switches the flag on with 1 and off with 0. While it is on, the stored
    // 0.25 wins over the pressed button, which would give 1.
    Force({kJump, 0, 0, LogicInput::kFlagConstant, 0.25f, 0.0f, 1, 0});
    EXPECT_FLOAT_EQ(UpdateOne(kJump, {{Imp::HWINPUT_B, 1.0f}}), 0.25f);
    EXPECT_FLOAT_EQ(UpdateOne(kJump), 0.25f);
    Force({kJump, 0, 0, LogicInput::kFlagConstant, 0.0f, 0.0f, 0, 0});
    EXPECT_FLOAT_EQ(UpdateOne(kJump, {{Imp::HWINPUT_B, 1.0f}}), 1.0f);
}

TEST_F(InputManagerTest, LatchedInputKeepsItsValueOutsideItsContexts)
{
    Manager();
    // Only the X axis is latched. The Y axis goes through the same mask changes and shows what
    // happens without the latch.
    Force({kHeroMoveX, 0, 0, LogicInput::kFlagLatch, 0.0f, 0.0f, 1, 0});
    muiMask = kHero;
    EXPECT_FLOAT_EQ(UpdateOne(kHeroMoveX, {{Imp::HWINPUT_STICK_X, 0.5f}}), 0.5f);
    muiMask = kMenus;
    // The stick has moved to -1, but the hero context is off, so X still reports the 0.5 it read
    // last while Y drops to 0.
    const auto values = Update({{Imp::HWINPUT_STICK_X, -1.0f}, {Imp::HWINPUT_STICK_Y, 1.0f}});
    EXPECT_FLOAT_EQ(values[kHeroMoveX], 0.5f) << "latched";
    EXPECT_FLOAT_EQ(values[kHeroMoveY], 0.0f) << "not latched";
    muiMask = kHero;
    // Back in context with the stick at rest, X reads 0, and that becomes the value to keep. The
    // next update outside the context therefore gives 0 although the stick is at 1.
    EXPECT_FLOAT_EQ(UpdateOne(kHeroMoveX), 0.0f);
    muiMask = kMenus;
    EXPECT_FLOAT_EQ(UpdateOne(kHeroMoveX, {{Imp::HWINPUT_STICK_X, 1.0f}}), 0.0f);
}

TEST_F(InputManagerTest, SuspendedPlayerUpdatesNothing)
{
    Manager();
    // The binding and its context would give 1 here, as the last check shows, so the 0 comes from
    // the suspend flag alone.
    IM::smPlayerInputData.muiPlayerFlags |= PlayerInputData::kFlagSuspend;
    EXPECT_FLOAT_EQ(UpdateOne(kJump, {{Imp::HWINPUT_B, 1.0f}}), 0.0f);
    IM::smPlayerInputData.muiPlayerFlags = 0;
    EXPECT_FLOAT_EQ(UpdateOne(kJump, {{Imp::HWINPUT_B, 1.0f}}), 1.0f);
}

TEST_F(InputManagerTest, InputsWithoutContextsNeverRead)
{
    Manager();
    muiMask = kAll;
    // Forcing a constant 1 on each input takes the bindings out of the question, so only the
    // context check can still keep an input at 0.
    for (uint32_t i = 0; i < IM::kLogicInputCount; ++i)
        Force({i, 0, 0, LogicInput::kFlagConstant, 1.0f, 0.0f, 1, 0});
    const auto values = Update();
    // These inputs have no context bit, so even a mask with all bits set does not match them. Some
    // of the tests below use 35 to 38 as free inputs for the same reason.
    const std::vector<uint32_t> none = {35, 36, 37, 38, 43, 59};
    for (uint32_t i = 0; i < IM::kLogicInputCount; ++i) {
        const bool never = std::find(none.begin(), none.end(), i) != none.end();
        EXPECT_FLOAT_EQ(values[i], never ? 0.0f : 1.0f) << "logic input " << i;
    }
}

TEST_F(InputManagerTest, ForceOutOfRangeIsIgnored)
{
    Manager();
    // A byte copy of the whole table, so a write to a field of any entry would be noticed, not
    // just one to the input that was aimed at.
    const std::vector<uint8_t> before(reinterpret_cast<const uint8_t*>(IM::smLogicInputs),
                                      reinterpret_cast<const uint8_t*>(IM::smLogicInputs + IM::kLogicInputCount));
    // Each entry breaks one limit: the first has an index just past the last input, the second and
    // third have a 1 where only 0 is accepted.
    for (const ForceInputData& data :
         {ForceInputData{IM::kLogicInputCount, 0, 0, 0x7, 1.0f, 1.0f, 1, 1},
          ForceInputData{kJump, 1, 0, 0x7, 1.0f, 1.0f, 1, 1}, ForceInputData{kJump, 0, 1, 0x7, 1.0f, 1.0f, 1, 1}})
        Force(data);
    const std::vector<uint8_t> after(reinterpret_cast<const uint8_t*>(IM::smLogicInputs),
                                     reinterpret_cast<const uint8_t*>(IM::smLogicInputs + IM::kLogicInputCount));
    EXPECT_EQ(before, after);
}

TEST_F(InputManagerTest, PresetReloadsUseThePoolOnce)
{
    Manager();
    // The base bindings stay at the front of the pool. A preset is written from this index
    // onwards, so a reload can start over there without touching them.
    EXPECT_EQ(IM::smuiGameSpecificLogicInputStartIndex, kBaseRecords);
    EXPECT_EQ(IM::smuiHWInputDataBufferIndex, kBaseRecords + kPresetRecords);
    const std::vector<uint8_t> bound(reinterpret_cast<const uint8_t*>(IM::smLogicInputs),
                                     reinterpret_cast<const uint8_t*>(IM::smLogicInputs + IM::kLogicInputCount));
    // Preset 0 twice, a saved custom preset (2), a damaged save (7).
    for (uint8_t preset : {0, 0, 2, 7}) {
        SCOPED_TRACE(static_cast<int>(preset));
        LoadPreset(0, preset);
        // A reload goes back to record 46 before it adds its 31, so the total stays 77. Without
        // that step a second load would reach 108.
        EXPECT_EQ(IM::smuiHWInputDataBufferIndex, kBaseRecords + kPresetRecords);
        // The custom preset and the out-of-range one both fall back to preset 0, and the stored
        // preset says so.
        EXPECT_EQ(IM::smuiPlayerCurrentControlPreset[0], 0);
        const std::vector<uint8_t> now(reinterpret_cast<const uint8_t*>(IM::smLogicInputs),
                                       reinterpret_cast<const uint8_t*>(IM::smLogicInputs + IM::kLogicInputCount));
        EXPECT_EQ(now, bound);
    }
    // A second player does not exist.
    IM::smuiHWInputDataBufferIndex = kBaseRecords;
    LoadPreset(1, 0);
    EXPECT_EQ(IM::smuiHWInputDataBufferIndex, kBaseRecords);
}

TEST_F(InputManagerTest, AppliedMapReplacesThePresetAndIsRemembered)
{
    Manager();
    muiMask = kHero;
    // Jump on A plus a required L; nothing else.
    InputMapItem map[IM::kInputMapElementCount] = {};
    // Element 2 of the map supplies the bindings of kJump. The elements left empty give their
    // inputs no binding, which is why hero movement reads 0 further down.
    map[2].maInputs[0] = {INPUTMEDIA_GAMEPAD, Imp::HWINPUT_A, 0.0f, 0.0f, 0.0f, 0.0f, 0};
    map[2].maInputs[1] = {INPUTMEDIA_GAMEPAD, Imp::HWINPUT_L, 0.0f, 0.0f, 0.0f, 0.0f, HWInputData::kFlagRequired};
    IM::ApplyInputMap_MsgData apply{0, 0, map, 0};
    // Drops the tags written by Init, so that those found afterwards must come from applying the
    // map.
    mTags.clear();
    EXPECT_EQ(Send(mpManager, IM::kMsgApplyInputMap, &apply), 1u);
    EXPECT_EQ(IM::smuiPlayerCurrentControlPreset[0], CONTROLPRESET_CUSTOM);
    // The preset's 31 records are replaced by the two of this map, which gives 46 + 2 = 48.
    EXPECT_EQ(IM::smuiHWInputDataBufferIndex, kBaseRecords + 2);
    EXPECT_EQ(IM::smLogicInputs[kJump].muiContextMask, kHero) << "contexts written again";
    EXPECT_FALSE(mTags.empty()) << "tags written again";
    EXPECT_FLOAT_EQ(UpdateOne(kJump, {{Imp::HWINPUT_A, 1.0f}}), 0.0f) << "L required";
    EXPECT_FLOAT_EQ(UpdateOne(kJump, {{Imp::HWINPUT_A, 1.0f}, {Imp::HWINPUT_L, 1.0f}}), 1.0f);
    EXPECT_FLOAT_EQ(UpdateOne(kJump, {{Imp::HWINPUT_B, 1.0f}}), 0.0f);
    EXPECT_FLOAT_EQ(UpdateOne(kHeroMoveX, {{Imp::HWINPUT_STICK_X, 1.0f}}), 0.0f) << "unbound by the map";

    // The current map again; then no map at all is refused.
    IM::ApplyInputMap_MsgData current{0, 0, nullptr, 1};
    EXPECT_EQ(Send(mpManager, IM::kMsgApplyInputMap, &current), 1u);
    EXPECT_EQ(IM::smuiHWInputDataBufferIndex, kBaseRecords + 2);
    // With neither a map nor the flag the message changes nothing: the count stays, and A with L
    // still jumps.
    IM::ApplyInputMap_MsgData none{0, 0, nullptr, 0};
    Send(mpManager, IM::kMsgApplyInputMap, &none);
    EXPECT_EQ(IM::smuiHWInputDataBufferIndex, kBaseRecords + 2);
    EXPECT_FLOAT_EQ(UpdateOne(kJump, {{Imp::HWINPUT_A, 1.0f}, {Imp::HWINPUT_L, 1.0f}}), 1.0f);

    // The saved custom preset reloads the default.
    LoadPreset(0, CONTROLPRESET_CUSTOM);
    EXPECT_FLOAT_EQ(UpdateOne(kJump, {{Imp::HWINPUT_B, 1.0f}}), 1.0f);
}

TEST_F(InputManagerTest, BindingsRefuseAFifthBindingAndAFullPool)
{
    Manager();
    // An input without default bindings, so the limit of four is reached by exactly the four calls
    // below.
    constexpr uint32_t kFree = 35;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(IM::AddBindingSingleInput(0, 0, kFree, INPUTMEDIA_GAMEPAD, Imp::HWINPUT_A, 0, 0, 0, 0, 0));
    const uint32_t used = IM::smuiHWInputDataBufferIndex;
    // A refused binding must not take a record from the pool either, which the comparison with the
    // stored index checks. The three calls after it each break one range: logic input, player and
    // map.
    EXPECT_FALSE(IM::AddBindingSingleInput(0, 0, kFree, INPUTMEDIA_GAMEPAD, Imp::HWINPUT_A, 0, 0, 0, 0, 0));
    EXPECT_FALSE(IM::AddBindingSingleInput(0, 0, IM::kLogicInputCount, INPUTMEDIA_GAMEPAD, 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(IM::AddBindingSingleInput(1, 0, 36, INPUTMEDIA_GAMEPAD, 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(IM::AddBindingSingleInput(0, 1, 36, INPUTMEDIA_GAMEPAD, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(IM::smuiHWInputDataBufferIndex, used);
    EXPECT_EQ(IM::smLogicInputs[kFree].mucBindingCount, LogicInput::kMaxBindings);

    const HWInputData two[2] = {};
    // Leaves a single free record. A binding of two inputs is then refused as a whole, with no
    // half binding left behind, while a binding of one fits and fills the pool exactly.
    IM::smuiHWInputDataBufferIndex = IM::kHWInputDataBufferSize - 1;
    EXPECT_FALSE(IM::AddBindingMultiInput(0, 0, 36, two, 2, 0));
    EXPECT_EQ(IM::smLogicInputs[36].mucBindingCount, 0);
    EXPECT_TRUE(IM::AddBindingMultiInput(0, 0, 36, two, 1, LogicInput::kFlagBindingsAdd));
    EXPECT_EQ(IM::smuiHWInputDataBufferIndex, IM::kHWInputDataBufferSize);
    // The flags in the last argument end up on the logic input and not on the binding.
    EXPECT_EQ(IM::smLogicInputs[36].muiFlags, LogicInput::kFlagBindingsAdd);
}

TEST_F(InputManagerTest, BindingsAddUpWhenTheLogicInputSaysSo)
{
    Manager();
    muiMask = kAll;
    // Input 36 (no context by default): A and B.
    IM::smLogicInputs[36].muiContextMask = kAll;
    const HWInputData a[] = {{INPUTMEDIA_GAMEPAD, Imp::HWINPUT_A, 0.0f, 0.0f, 0.0f, 0.0f, 0}};
    // After the medium and id come dead zone, window minimum, window maximum, scale and flags.
    // Here B is scaled by 2, so it outweighs A.
    const HWInputData b[] = {{INPUTMEDIA_GAMEPAD, Imp::HWINPUT_B, 0.0f, 0.0f, 0.0f, 2.0f, HWInputData::kFlagScale}};
    IM::AddBindingMultiInput(0, 0, 36, a, 1, 0);
    IM::AddBindingMultiInput(0, 0, 36, b, 1, 0);
    EXPECT_FLOAT_EQ(UpdateOne(36, {{Imp::HWINPUT_A, 1.0f}, {Imp::HWINPUT_B, 1.0f}}), 2.0f) << "largest wins";
    // A gives 1 and B gives 2. By default the larger counts, and with this flag the sum of 3 does.
    IM::smLogicInputs[36].muiFlags = LogicInput::kFlagBindingsAdd;
    EXPECT_FLOAT_EQ(UpdateOne(36, {{Imp::HWINPUT_A, 1.0f}, {Imp::HWINPUT_B, 1.0f}}), 3.0f);
    // Invertible inputs follow the player's invert flag.
    IM::smLogicInputs[36].muiFlags = LogicInput::kFlagInvertible;
    IM::smPlayerInputData.muiPlayerFlags = PlayerInputData::kFlagInvert;
    EXPECT_FLOAT_EQ(UpdateOne(36, {{Imp::HWINPUT_A, 1.0f}}), -1.0f);
}

TEST_F(InputManagerTest, InputFlagsShapeTheValue)
{
    // One hardware input with its flags, the raw stick value and what must come out.
    struct Case {
        const char* mpcName;
        HWInputData mInput;
        float mfRaw;
        float mfExpected;
    };
    constexpr auto kPad = INPUTMEDIA_GAMEPAD;
    constexpr auto kStick = Imp::HWINPUT_STICK_X;
    // The window from 0.2 to 0.8 keeps 0.5 and turns 0.9 into 0. Scaling comes before clamping:
    // -0.5 times 3 is -1.5, which is cut to -1. The dead zone of 0.3 works on the size of the
    // value, so -0.25 becomes 0.
    const std::vector<Case> cases = {
        {"window keeps", {kPad, kStick, 0.0f, 0.2f, 0.8f, 0.0f, HWInputData::kFlagWindow}, 0.5f, 0.5f},
        {"window drops", {kPad, kStick, 0.0f, 0.2f, 0.8f, 0.0f, HWInputData::kFlagWindow}, 0.9f, 0.0f},
        {"scale then clamp",
         {kPad, kStick, 0.0f, 0.0f, 0.0f, 3.0f, HWInputData::kFlagScale | HWInputData::kFlagClamp},
         -0.5f,
         -1.0f},
        {"invert", {kPad, kStick, 0.0f, 0.0f, 0.0f, 0.0f, HWInputData::kFlagInvert}, 0.5f, -0.5f},
        {"dead zone", {kPad, kStick, 0.3f, 0.0f, 0.0f, 0.0f, HWInputData::kFlagDeadZone}, -0.25f, 0.0f},
        {"positive only", {kPad, kStick, 0.0f, 0.0f, 0.0f, 0.0f, HWInputData::kFlagPositiveOnly}, -0.5f, 0.0f},
    };
    Manager();
    IM::smLogicInputs[36].muiContextMask = kAll;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpcName);
        // Setting the count to 0 unbinds the previous case. Otherwise its binding would be
        // evaluated too, and the larger of the two values could win.
        IM::smLogicInputs[36].mucBindingCount = 0;
        IM::AddBindingMultiInput(0, 0, 36, &c.mInput, 1, 0);
        EXPECT_FLOAT_EQ(UpdateOne(36, {{kStick, c.mfRaw}}), c.mfExpected);
    }
}

TEST_F(InputManagerTest, TagTextsGolden)
{
    Manager();
    const std::u16string unbound = u"Unbound";
    // The glyph of L, a plus and the glyph of R, as shown for an input that needs both buttons.
    const std::u16string lr = u"\u0305+\u0304";
    // The order is part of the expectation. Names such as INTERACT and DODGEINPUT appear twice,
    // first with the unbound text and later with a glyph, so swapping the two writes would change
    // which value comes last.
    const std::vector<std::pair<std::u16string, std::u16string>> golden = {
        {u"BACKSLASH", u"\\"},
        {u"LB", u"["},
        {u"RB", u"]"},
        {u"MENUX", u"\u030E"},
        {u"MENUY", u"\u030E"},
        {u"MENUALTX", unbound},
        {u"MENUALTY", unbound},
        {u"MENUSELECT", u"\u0300"},
        {u"MENUBACK", u"\u0301"},
        {u"MENUCANCEL", u"\u0301"},
        {u"PRESSSTART", u"\u0307"},
        {u"MENUSTART", u"\u0307"},
        {u"MENUALTSTART", lr},
        {u"MENUPREVPAGE", u"\u0305"},
        {u"MENUNEXTPAGE", u"\u0304"},
        {u"MENUOPT1", u"\u0303"},
        {u"MENUOPT2", u"\u0302"},
        {u"HEROMOVEX", u"\u030E"},
        {u"HEROMOVEY", u"\u030E"},
        {u"CAMMOVEX", u"\u0309"},
        {u"CAMMOVEY", u"\u0309"},
        {u"PHOTOLOOKAROUND", u"\u030E"},
        {u"PHOTOPHOTOSTANDBY", unbound},
        {u"PHOTOTAKEPHOTO", u"\u0304"},
        {u"PHOTOACCEPT", u"\u0300"},
        {u"PHOTOREJECT", u"\u0301"},
        {u"CAMRESET", lr},
        {u"JUMP", u"\u0301"},
        {u"DODGEINPUT", unbound},
        {u"ATTACK", u"\u0303"},
        {u"INTERACT", unbound},
        {u"FOCUSPOI", unbound},
        {u"WEBRUSHBACK", unbound},
        {u"WEBATTACK", u"\u0300"},
        {u"WEBRUSH", u"\u0302"},
        {u"WEBSWING", u"\u0301"},
        {u"SIGNATUREMOVE", u"\u0300"},
        {u"INTERACTX", unbound},
        {u"INTERACTA", unbound},
        {u"INTERACTB", unbound},
        {u"INTERACTY", unbound},
        {u"SKIPCUT", u"\u0300"},
        {u"WEBSWINGUP", u"\u0303"},
        {u"WEBGRAB", u"\u0300"},
        {u"VAULTOVER", u"\u0301"},
        {u"PROMPTHINT", u"\u0804"},
        {u"CAMMOVELEFT", u"\u0305"},
        {u"CAMMOVERIGHT", u"\u0304"},
        {u"ACTIVATEGYRO", lr},
        {u"MINIMAPMOVEX", u"\u030E"},
        {u"MINIMAPMOVEY", u"\u030E"},
        {u"PHOTOZOOMIN", u"\u0302\u030A"},
        {u"PHOTOZOOMOUT", u"\u0303\u030C"},
        {u"GYRO", u"\u030F"},
        {u"PLAYCOIN", u"\u0316"},
        {u"TOGGLECRAWL", u"\u0319"},
        {u"INTERACT", u"\u0319"},
        {u"DODGEINPUT", u"\u0319"},
        {u"WEBRUSHBACK", u"\u0318"},
        {u"PHOTOPHOTOSTANDBY", u"\u0317"},
        {u"DPADUPDOWN", u"\u031A"},
    };
    // Init writes them once; the message writes them again.
    ASSERT_EQ(mTags.size(), golden.size());
    EXPECT_EQ(mTags, golden);
    mTags.clear();
    EXPECT_EQ(Send(mpManager, IM::kMsgSetFontTagValues, nullptr), 1u);
    EXPECT_EQ(mTags, golden);
    for (uint32_t id : mStringIds)
        EXPECT_EQ(id, IM::kUnboundTextId);
}

TEST_F(InputManagerTest, CreateInputTagSeparatesAndStaysInItsText)
{
    Manager();
    struct Case {
        const char* mpcName;
        uint32_t muiLogicInput;
        bool mbSpaced;
        std::u16string mExpected;
    };
    // Input 36: L, X (additive), R, B (blocker), Y (additive).
    const HWInputData inputs[] = {
        {INPUTMEDIA_GAMEPAD, Imp::HWINPUT_L, 0.0f, 0.0f, 0.0f, 0.0f, 0},
        {INPUTMEDIA_GAMEPAD, Imp::HWINPUT_X, 0.0f, 0.0f, 0.0f, 0.0f, HWInputData::kFlagAdditive},
        {INPUTMEDIA_GAMEPAD, Imp::HWINPUT_R, 0.0f, 0.0f, 0.0f, 0.0f, 0},
        {INPUTMEDIA_GAMEPAD, Imp::HWINPUT_B, 0.0f, 0.0f, 0.0f, 0.0f, HWInputData::kFlagBlocker},
        {INPUTMEDIA_GAMEPAD, Imp::HWINPUT_Y, 0.0f, 0.0f, 0.0f, 0.0f, HWInputData::kFlagAdditive},
    };
    IM::AddBindingMultiInput(0, 0, 36, inputs, 5, 0);
    // Input 37: four plain buttons, too long to show spaced.
    IM::AddBindingMultiInput(0, 0, 37, inputs, 1, 0);
    // Spaced text puts the given separator between the ordinary inputs as well. For input 36 that
    // gives L, space, slash, space, R, space, slash, which is seven units, and the additive glyphs
    // no longer fit.
    const std::vector<Case> cases = {
        {"plain", 36, false, u"\u0305+\u0304/\u0302\u0303"},
        {"spaced, cut to seven units", 36, true, u"\u0305 / \u0304 /"},
        {"CAMRESET spaced", kCamReset, true, u"\u0305 / \u0304"},
        {"additive only", kPhotoZoomIn, true, u"\u0302\u030A"},
        {"one input", 37, true, u"\u0305"},
        {"unbound", 38, false, u"Unbound"},
        {"no such input", IM::kLogicInputCount, false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpcName);
        std::array<char16_t, InputTag::kTextUnits> text;
        // The filler makes a missing terminator or an untouched buffer visible. For an input
        // number that does not exist, an empty string must still be written.
        text.fill(u'#');
        IM::CreateInputTag(text.data(), c.muiLogicInput, c.mbSpaced, u'/');
        EXPECT_EQ(std::u16string(text.data()), c.mExpected);
    }
    // An unbound text longer than a tag is not written at all.
    mhUnbound = kUnboundTooLong;
    std::array<char16_t, InputTag::kTextUnits> text;
    text.fill(u'#');
    IM::CreateInputTag(text.data(), 38, false, u'/');
    // Compares the full array and not the text up to a terminator, so that even a single written
    // unit would be noticed.
    EXPECT_EQ(std::u16string(text.data(), text.size()), std::u16string(text.size(), u'#'));
}

TEST_F(InputManagerTest, GlyphsOfTheHardwareInputs)
{
    Manager();
    // The flags are part of the question, because half of an axis has its own glyph.
    struct Case {
        uint32_t muiId;
        uint16_t muiFlags;
        uint16_t muiGlyph;
    };
    // Without a direction flag the D-pad X axis has the glyph 0x309, while its negative half has
    // 0x30B and its positive half 0x30D. An id just past the last input gives 0, and the message
    // is still answered with 1.
    const std::vector<Case> cases = {
        {Imp::HWINPUT_A, 0, 0x300},
        {Imp::HWINPUT_START, 0, 0x307},
        {Imp::HWINPUT_DPAD_X, 0, 0x309},
        {Imp::HWINPUT_DPAD_X, HWInputData::kFlagNegativeOnly, 0x30B},
        {Imp::HWINPUT_DPAD_X, HWInputData::kFlagPositiveOnly, 0x30D},
        {Imp::HWINPUT_DPAD_Y, HWInputData::kFlagNegativeOnly, 0x30A},
        {Imp::HWINPUT_DPAD_Y, HWInputData::kFlagPositiveOnly, 0x30C},
        {Imp::HWINPUT_STICK_Y, 0, 0x30E},
        {Imp::HWINPUT_TOUCH, 0, 0x306},
        {Imp::kHWInputCount, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.muiId);
        GetFontData data;
        data.muiId = c.muiId;
        data.muiFlags = c.muiFlags;
        EXPECT_EQ(Send(mpManager, IM::kMsgGetFont, &data), 1u);
        EXPECT_EQ(data.muiGlyph, c.muiGlyph);
    }
    // The last two arguments choose the binding and the input within it. Jump has one binding with
    // one input, B, so index 1 in either place gives 0.
    EXPECT_EQ(IM::GetLogicInputFontID(kJump, 0, 0, 0, 0), 0x301);
    EXPECT_EQ(IM::GetLogicInputFontID(kJump, 0, 0, 1, 0), 0) << "no second binding";
    EXPECT_EQ(IM::GetLogicInputFontID(kJump, 0, 0, 0, 1), 0) << "no second input";
}

TEST_F(InputManagerTest, HomeButtonShowsTheNoHomeMenuNotice)
{
    GOGameObj* notice = Built("notice");
    notice->nameCrc = Imp::kNoHomeMenuNoticeName;
    // The manager looks the notice up by name, so the object has to be entered under that name
    // before the message is sent.
    mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, Imp::kNoHomeMenuNoticeName, notice->GetHandle());
    std::vector<uint8_t> shown;
    Logic(notice)->mOnMessage = [&shown](TestLogic&, uint32_t id, void* data) -> uint32_t {
        // Other messages are answered but not recorded. The single payload byte is 1 for showing
        // the notice.
        if (id == Imp::kMsgShowHUD)
            shown.push_back(*static_cast<uint8_t*>(data));
        return 1;
    };
    Manager();
    EXPECT_EQ(Send(mpManager, Imp::kMsgHomeButton, nullptr), 1u);
    EXPECT_EQ(shown, std::vector<uint8_t>{1});
}

TEST_F(InputManagerTest, OverlayPausesThePackagesWhileShown)
{
    Manager();
    // The packages start with different masks, one of them 0, so the test can tell adding a pause
    // bit from overwriting the mask.
    mPackages = {{1, 0x1}, {17, 0x4}, {4000, 0x0}};
    const std::map<uint32_t, uint32_t> before = mPackages;
    auto overlay = [this](uint8_t shown) {
        IM::ConsoleOverlayUpdate_MsgData data{shown};
        EXPECT_EQ(Send(mpManager, IM::kMsgConsoleOverlay, &data), 1u);
    };
    overlay(1);
    EXPECT_EQ(GameStateManager::GetPauseFlagCount(GameStateManager::PAUSEFLAG_CONSOLE), 1u);
    // Bit 0x2 is added to what was there: 0x1 becomes 0x3, 0x4 becomes 0x6 and 0x0 becomes 0x2.
    EXPECT_EQ(mPackages, (std::map<uint32_t, uint32_t>{{1, 0x3}, {17, 0x6}, {4000, 0x2}}));
    // Being told twice must not raise the pause flag twice, or the single hide that follows would
    // leave the game paused.
    overlay(1);
    EXPECT_EQ(GameStateManager::GetPauseFlagCount(GameStateManager::PAUSEFLAG_CONSOLE), 1u) << "no change";
    overlay(0);
    EXPECT_EQ(GameStateManager::GetPauseFlagCount(GameStateManager::PAUSEFLAG_CONSOLE), 0u);
    // Only the overlay's own bit is taken away, so packages that were paused for another reason
    // stay paused.
    EXPECT_EQ(mPackages, before);
    overlay(0);
    EXPECT_EQ(mPackages, before);
}

TEST_F(InputManagerTest, DestroyedWhileTheOverlayIsUpLowersItsPauseFlag)
{
    // The test deletes this manager itself, so it builds the object by hand and runs only the
    // constructor and Init.
    GOGameObj* manager = UnlistedObject("InputManagerBC");
    Instance(manager)->Constructor();
    Instance(manager)->Init();
    mpManager = manager;
    IM::ConsoleOverlayUpdate_MsgData shown{1};
    Send(manager, IM::kMsgConsoleOverlay, &shown);
    EXPECT_EQ(GameStateManager::GetPauseFlagCount(GameStateManager::PAUSEFLAG_CONSOLE), 1u);
    // Read before the delete, because the object cannot be asked for its handle afterwards.
    const GameObjHandle handle = manager->GetHandle();
    delete manager;
    // The pause flag is counted in a static that outlives the manager. If the destructor did not
    // lower it, nothing would remain that knows it has to.
    EXPECT_EQ(GameStateManager::GetPauseFlagCount(GameStateManager::PAUSEFLAG_CONSOLE), 0u);
    EXPECT_NE(IM::smuiMyObjHandle, handle);
}

} // namespace

} // namespace InputManagerTest_cpp
