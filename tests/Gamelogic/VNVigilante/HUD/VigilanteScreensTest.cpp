// The vigilante screens on a real HUD manager: every window the screens
// use exists by its name hash, strings are named by their hash and a
// recorder keeps the text (with its values) and texture each window got.
// Per-state dumps of the windows show what each state puts on screen for
// fixed argument data; the mission meter is traced with a fixed seed.
#include "Gamelogic/VNVigilante/HUD/VigilanteScreens.h"

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../Common/HUD/HUDWorld.h"
#include "../../Common/Manager/SaveGame/SaveDataStatics.h"
#include "../../Common/Util/UtilityObjFixture.h"
#include "../Control/VigilanteRecord.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/Common/Manager/LevelManager.h"
#include "Gamelogic/Common/Manager/StreetPassControl.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/VNVigilante/Control/VigilanteControl.h"

namespace VigilanteScreensTest_cpp {

namespace {

using VC = VigilanteControl;
using VS = VigilanteScreens;

constexpr uint32_t kControlArgsSize = 96;
constexpr uint32_t kAreaArgsSize = 60;
constexpr uint32_t kMissionArgsSize = 60;
constexpr uint32_t kStyleArgsSize = 40;
// 0.125 is exact in binary, so 24 frames add up to exactly 3.000 and the times in the golden
// traces carry no rounding error.
constexpr float kStep = 0.125f;
// The icon of loot kind k is this plus k, with kinds counted from 1, so a texture in a dump reads
// back as its kind: 1C03 is kind 3.
constexpr uint32_t kLootIconBase = 0x1C00u;
constexpr uint32_t kMsgSendActions = 0xEEAE0224u;
constexpr uint32_t kFailureObject = 0x0B0A3037u;
constexpr uint32_t kSuccessObject = 0x4990E84Du;
constexpr uint32_t kProgressionEndObject = 0x08A932F7u;

// A style: its name, needed loot (kind, count), success and loot bonuses.
VigilanteRecord Style(uint32_t name, uint32_t kind, uint32_t count, float success, float loot)
{
    // Fields not set here stay 0. The 5 experience points are the same for all styles and add to a
    // mission's 20, which is the 25 in the dumps.
    VigilanteRecord style(kStyleArgsSize);
    style.U32(VNVMissionChoiceArgs::kNameOffset, name)
        .U32(VNVMissionChoiceArgs::kNeededKindOffset, kind)
        .U32(VNVMissionChoiceArgs::kNeededCountOffset, count)
        .F32(VNVMissionChoiceArgs::kSuccessBonusOffset, success)
        .I32(VNVMissionChoiceArgs::kXPOffset, 5)
        .F32(VNVMissionChoiceArgs::kLootBonusOffset, loot);
    return style;
}

// Mission titles are 0x7100 + id, descriptions 0x7200 + id.
VigilanteRecord Mission(uint32_t id, int32_t cost, std::vector<VigilanteRecord> styles, uint32_t lootKind = 0)
{
    // Difficulty 0 makes the base success rate level / level = 1, so the style's bonus alone
    // settles the outcome: a bonus of 0 gives a sure success and -1.0 a sure failure. The loot
    // chance is 0.7 before the style's bonus is added.
    VigilanteRecord mission(kMissionArgsSize);
    mission.U32(VNVMissionArgs::kTitleOffset, 0x7100 + id)
        .U32(VNVMissionArgs::kDescriptionOffset, 0x7200 + id)
        .U32(VNVMissionArgs::kFailureTextOffset, 0x7300 + id)
        .I32(VNVMissionArgs::kDifficultyOffset, 0)
        .I32(VNVMissionArgs::kAPCostOffset, cost)
        .U32(VNVMissionArgs::kLootKindOffset, lootKind)
        .I32(VNVMissionArgs::kXPOffset, 20)
        .F32(VNVMissionArgs::kLootChanceOffset, 0.7f)
        .U32(VNVMissionArgs::kIdOffset, id)
        .U32(VNVMissionArgs::kSuccessTextOffset, 0x7400 + id)
        .Records(VNVMissionArgs::kStylesOffset, std::move(styles));
    return mission;
}

VigilanteRecord PlainStyle()
{
    return Style(0x5701, 0, 0, 0.0f, 0.0f);
}

// Area i: name 0xA000 + i, pictures 0xB000 + i (open) and 0xC000 + i (locked).
VigilanteRecord Area(uint32_t i, int32_t neededLevel, std::vector<VigilanteRecord> story,
                     std::vector<VigilanteRecord> side = {})
{
    // Group 2 is not filled: its count stays 0 in the zeroed fixed part, which gives the tests
    // their empty group.
    VigilanteRecord area(kAreaArgsSize);
    area.I32(VigilanteAreaArgs::kNeededLevelOffset, neededLevel)
        .U32(VigilanteAreaArgs::kNameOffset, 0xA000 + i)
        .U32(VigilanteAreaArgs::kPictureOffset, 0xB000 + i)
        .U32(VigilanteAreaArgs::kLockedPictureOffset, 0xC000 + i)
        .I32(VigilanteAreaArgs::kRewardPointsOffset, 50)
        .Records(VigilanteAreaArgs::kGroup0Offset, std::move(story))
        .Records(VigilanteAreaArgs::kGroup1Offset, std::move(side));
    for (uint32_t link : {VigilanteAreaArgs::kUpOffset, VigilanteAreaArgs::kDownOffset, VigilanteAreaArgs::kLeftOffset,
                          VigilanteAreaArgs::kRightOffset})
        area.I32(link, VigilanteAreaArgs::kNoNeighbour);
    return area;
}

// Area 0: missions 1 (cost 0, three styles, loot kind 3) and 2 (cost 2000)
// in the story group, mission 9 in group 1, none in group 2. Area 1 needs
// level 1, area 2 level 5. Loot icons are 0x1C01 to 0x1C06.
VigilanteRecord ControlArgs()
{
    // Both curves are flat, so whatever the level there are 20 action points at most and 100
    // experience points to a level; the dumps show these as 20 of 20 and 1 of 100. At 10 action
    // points per coin the offers of 1, 5 and 10 coins show 10, 50 and 100. Mission 2 costs 2000 to
    // go beyond the largest cost the rows show, 1000.
    VigilanteRecord args(kControlArgsSize);
    args.I32(VigilanteControlArgs::kMinutesPerAPOffset, 5)
        .I32(VigilanteControlArgs::kAPPerCoinOffset, 10)
        .Curve(VigilanteControlArgs::kAPCurveOffset, {{1.0f, 20.0f}, {255.0f, 20.0f}})
        .Curve(VigilanteControlArgs::kXPCurveOffset, {{1.0f, 100.0f}, {255.0f, 100.0f}})
        .Words(VigilanteControlArgs::kLootIconsOffset, {kLootIconBase + 1, kLootIconBase + 2, kLootIconBase + 3,
                                                        kLootIconBase + 4, kLootIconBase + 5, kLootIconBase + 6})
        .Words(VigilanteControlArgs::kXPBonusOffset, {10, 20, 50})
        .Words(VigilanteControlArgs::kAPReductionOffset, {1, 2, 3})
        .Records(
            VigilanteControlArgs::kAreasOffset,
            {Area(0, 0,
                  {Mission(1, 0, {Style(0x5701, 2, 3, 0.0f, 0.5f), PlainStyle(), Style(0x5703, 0, 0, -1.0f, 0.0f)}, 3),
                   Mission(2, 2000, {PlainStyle()})},
                  {Mission(9, 5, {PlainStyle()})}),
             Area(1, 1, {Mission(3, 2, {PlainStyle()})}), Area(2, 5, {Mission(4, 2, {PlainStyle()})})});
    return args;
}

// Every window the dumps look at, in dump order.
const std::vector<uint32_t>& Watched()
{
    // Built once and shared. SetUp creates a window for each name here and Dump prints in this
    // order, so adding or moving a name can change the golden dumps, and a window that is missing
    // here can be neither dumped nor looked up by a test.
    static const std::vector<uint32_t> windows = [] {
        std::vector<uint32_t> all = {VS::kInfoPanel, VS::kLootBar, VS::kResultPanel, VS::kNeedle};
        for (const auto* group : {&VS::kAreaPictures, &VS::kAreaFrames})
            all.insert(all.end(), std::begin(*group), std::end(*group));
        // The loop variable points to a whole array, so all arrays in one braced list must have
        // the same length. Arrays of another length need a list or an insert of their own.
        for (const auto* group : {&VS::kMissionRows, &VS::kMissionTitles, &VS::kMissionDifficulties, &VS::kMissionIcons,
                                  &VS::kMissionCosts, &VS::kStyleRows})
            all.insert(all.end(), std::begin(*group), std::end(*group));
        all.insert(all.end(), std::begin(VS::kGroupButtons), std::end(VS::kGroupButtons));
        all.insert(all.end(), std::begin(VS::kCoinOptions), std::end(VS::kCoinOptions));
        all.insert(all.end(), std::begin(VS::kLegendPages), std::end(VS::kLegendPages));
        all.insert(
            all.end(),
            {// top and bottom windows of the states
             0x996565AAu, 0xDF845C3Eu, 0x45EA1CCBu, 0xEFDAC42Cu, 0xFBA85556u, 0x9F47C1CEu, 0x2F3CB6C2u, 0xD138BF94u,
             0x2438C1B3u, 0xE31896D0u, 0x9B05F1B3u, 0x4D6C6A92u,
             // player information, area information, descriptions
             0x41FC3208u, 0x96869516u, 0x8EFCD3C7u, 0xBB828365u, 0x49F8E5FBu, 0x308EFDA7u, 0xE62EB952u, 0x590E8984u,
             0x10B58E2Eu, 0xA3F13A41u, 0x1D77756Au, 0x77F3D734u, 0x8C296B54u, 0xEC887284u, 0xF0CED585u,
             // loot bar counts and icons
             0xB2A0F8E6u, 0x81B3C733u, 0xF62D15C3u, 0x6D8859ACu,
             // style row 0 parts
             0xDACCD225u, 0x8370E6D3u, 0x6E9FC4EAu, 0xE2A2564Bu, 0x1B833C69u, 0x222E9ACAu, 0x112273B6u, 0xE1F7D9EEu,
             0x66BCA146u,
             // meter and result panel
             0x46ABDAB3u, 0x2723D2E5u, 0xE2654BF2u, 0xC67F918Du, 0x1D54B512u, 0x4BF60501u, 0x6E8B3C7Bu, 0x3B241A37u,
             // play coins and skill points
             0x722FAB08u, 0x872603CAu, 0x9F5C451Bu, 0xC416B6FAu, 0x64822481u, 0x7CF86250u});
        return all;
    }();
    return windows;
}

// Runs a VigilanteControl with its screens on a HUDWorld, with the engine's API tables swapped for
// copies whose clock, input, coin, resource and HUD entries are faked. The screens write through
// the faked HUD entries into mTexts and mTextures, and the tests read them back with TextOf,
// TextureOf or Dump. Input goes the other way, from mDown, mfX and mfY into the control when a
// frame runs.
class VigilanteScreensTest : public UtilityObjFixture {
protected:
    struct TextRecord {
        uint32_t text;
        uint32_t values[VS::kMaxValues];
    };

    // The replaced API entries are lambdas without captures, so they find the running fixture
    // through this pointer. It is set early in SetUp and cleared in TearDown. W dereferences it
    // and so must not be called outside that span.
    static VigilanteScreensTest*& Current()
    {
        static VigilanteScreensTest* current = nullptr;
        return current;
    }
    static VigilanteScreensTest& W() { return *Current(); }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        mSavedSeed = MathUtil::smRandGen.GetState();
        // The meter's waypoints are random, so the seed is fixed; the golden traces were taken
        // with this value and change with it.
        MathUtil::smRandGen.SetSeed(0x5EED);
        ResetSaveDataStatics();
        LevelManager::ResetAll();
        StreetPassControl::smiBoxState = StreetPassControl::BOX_NONE;
        mWorld = std::make_unique<HUDWorld>();
        for (uint32_t name : Watched())
            mHandles[name] = mWorld->Named(name);
        InstallFamilies();
        // Objects that are addressed by hash. The messages they get are counted under the short
        // name, as the meter test does for success, failure and end.
        Recorder("root", VC::kObjectName);
        Recorder("failure", kFailureObject);
        Recorder("success", kSuccessObject);
        Recorder("end", kProgressionEndObject);
        mNow = SysTime{2026, 3, 10, 2, 12, 0, 0};
        // One experience point keeps the player at level 1, which is enough for area 1 but not for
        // area 2.
        Slot().muiExperience = 1;
        Slot().muiActionPoints = 20;
        // The last save equals the faked clock, so no time has passed that could earn action
        // points.
        Slot().mLastSave = mNow;
        Slot().muiLoot[0] = 4;
    }

    void TearDown() override
    {
        // The control ends first, while the faked tables and the HUD world it may use are still in
        // place.
        if (mControl != nullptr)
            Instance(mControl)->Terminate();
        // Undone in reverse order, so that a table replaced twice still ends at the pointer it had
        // first.
        for (auto it = mRestore.rbegin(); it != mRestore.rend(); ++it)
            (*it)();
        mWorld.reset();
        ResetSaveDataStatics();
        LevelManager::ResetAll();
        StreetPassControl::smiBoxState = StreetPassControl::BOX_UNKNOWN;
        MathUtil::smRandGen.SetSeed(mSavedSeed);
        Current() = nullptr;
        UtilityObjFixture::TearDown();
    }

    // Swaps one API table for a copy owned by the fixture. The copy starts from the current table,
    // if there is one, so entries that are not faked keep their earlier function. Fakes have to be
    // assigned after this call, since copying the table over them would lose them.
    template <class Family>
    void Replace(Family*& global, Family& copy)
    {
        if (global != nullptr)
            copy = *global;
        copy.FillNotInit();
        // The closure keeps the old pointer by value and the global by reference, so TearDown can
        // put it back long after this call has returned.
        mRestore.push_back([&global, previous = global] { global = previous; });
        global = &copy;
    }

    void InstallFamilies()
    {
        Replace(gpAPIEngine, mEngine);
        mEngine.GetSysClock = [](SysTime* out) { *out = W().mNow; };
        Replace(gpAPIInput, mInput);
        // Held inputs are looked up in mDown at the moment of asking. The second argument is
        // ignored, so the answer is the same whatever is passed there.
        mInput.IsInputDown = [](uint32_t input, uint32_t) { return W().mDown.count(input) != 0; };
        mInput.GetInput = [](uint32_t input, uint32_t) -> float {
            return input == VC::kInputMenuY ? W().mfY : input == VC::kInputMenuX ? W().mfX : 0.0f;
        };
        Replace(gpAPI3DS, m3DS);
        m3DS.GetGameCoinCount = [](uint16_t& count) {
            count = 7;
            return true;
        };
        Replace(gpAPIPackage, mPackage);
        Replace(gpAPIResource, mResource);
        // Textures are named by their hash; curves are absent, so animations run straight.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            return type == CM_RESOURCE_TEXTURE ? crc : kNoResourceHandle;
        };
        Replace(gpAPIHUD, mHUD);
        mHUD.FindStringFromCRC = [](uint32_t crc) -> StringHandle { return crc; };
        // Reads kMaxValues 32-bit values for any string, so callers must pass that many: reading
        // beyond the arguments given is undefined. Unused ones appear as 0 in the dumps. A later
        // text for the same window replaces the earlier one, so a dump shows the last.
        mHUD.TextWndSetTextVA = [](HUDWndHandle window, StringHandle text, va_list args) {
            TextRecord record{text, {}};
            for (uint32_t& value : record.values)
                value = va_arg(args, uint32_t);
            W().mTexts[window] = record;
        };
        mHUD.Wnd2DSetTexture = [](HUDWndHandle window, ResourceHandle texture, bool) {
            W().mTextures[window] = texture;
        };
    }

    // Builds an object under a name for the test and registers its handle under the hash, so that
    // messages sent to that hash arrive at an object whose count the test can read with Received.
    GOGameObj* Recorder(const std::string& name, uint32_t hash)
    {
        GOGameObj* object = Built(name.c_str());
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, hash, object->GetHandle());
        return object;
    }

    static VigilanteSaveData& Slot() { return *SaveDataManager::GetVigilanteSaveData(); }

    // Takes a control through the start-up calls by hand and runs one frame, after which the area
    // selection is on screen. Tests set up the save slot before calling it. mControl is
    // overwritten, so a test that starts a second control has to terminate the first itself.
    VC& Start()
    {
        // Kept in a member so that the records live as long as the control; a local would be gone
        // when Start returns.
        mArgs = ControlArgs().Words();
        mControl = Object("VigilanteControl");
        GLLogicInstance* instance = Instance(mControl);
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.data()), instance->mpParamBlock);
        // The instance is pushed as the current one for its start-up calls and popped right after.
        // Constructor, Init and PostInit run in that order inside the pair.
        GLLogicMgrBC::PushLogicInstance(instance);
        instance->Constructor();
        instance->Init();
        instance->PostInit();
        GLLogicMgrBC::PopLogicInstance();
        Frames(1);
        return Control();
    }

    VC& Control() { return *As<VC>(mControl); }
    const VS& Screens() { return Control().GetScreens(); }

    void Frames(int n, float step = kStep)
    {
        for (int i = 0; i < n; ++i)
            Frame(mControl, step);
    }

    // The input is down for one frame and up for the next, so a following Press counts as a new
    // one and not as the same input still held.
    void Press(uint32_t input)
    {
        mDown = {input};
        Frames(1);
        mDown.clear();
        Frames(1);
    }

    // Deflects the axis for one frame and lets it return to rest in the next, so one call is one
    // step. In the mission selection +1 goes from the group buttons to row 0 and then on down the
    // list.
    void MoveY(float y)
    {
        mfY = y;
        Frames(1);
        mfY = 0.0f;
        Frames(1);
    }

    void MoveX(float x)
    {
        mfX = x;
        Frames(1);
        mfX = 0.0f;
        Frames(1);
    }

    // Mission ids are bit numbers: id 9 is bit 1 of byte 1.
    static void Complete(uint32_t id) { Slot().maMissions[id / 8] |= static_cast<uint8_t>(1u << (id % 8)); }

    // The change is requested here and carried out by the frame that follows, so the state's
    // windows are filled when this returns.
    void GoTo(uint32_t state)
    {
        Control().SetNextState(state, 0);
        Frames(1);
    }

    // One line per window that is shown or got a text or texture since the
    // last dump: its text with values, texture and colour.
    std::string Dump()
    {
        std::string out;
        for (uint32_t name : Watched()) {
            HUD window;
            window.InitFromHandle(mHandles[name]);
            // A record counts even for a hidden window, because the screens also fill windows that
            // are not visible themselves; those would otherwise drop out of the dump.
            const bool touched = mTexts.count(mHandles[name]) != 0 || mTextures.count(mHandles[name]) != 0;
            if (!window.IsVisible() && !touched)
                continue;
            char line[160];
            std::snprintf(line, sizeof(line), "%08X %s", name, window.IsVisible() ? "shown" : "hidden");
            out += line;
            const auto text = mTexts.find(mHandles[name]);
            if (text != mTexts.end()) {
                const TextRecord& t = text->second;
                std::snprintf(line, sizeof(line), " text %X(%u,%u,%u,%u)", t.text, t.values[0], t.values[1],
                              t.values[2], t.values[3]);
                out += line;
            }
            const auto texture = mTextures.find(mHandles[name]);
            if (texture != mTextures.end()) {
                std::snprintf(line, sizeof(line), " tex %X", texture->second);
                out += line;
            }
            const BXVector4 c = window.GetColor();
            // Colour parts run from 0 to 1. Adding 0.5 before the cast rounds to the nearest step,
            // so a part of 55 / 255 prints as 55 even if the product falls just below it.
            std::snprintf(line, sizeof(line), " rgb %d,%d,%d\n", static_cast<int>(c.x * 255.0f + 0.5f),
                          static_cast<int>(c.y * 255.0f + 0.5f), static_cast<int>(c.z * 255.0f + 0.5f));
            out += line;
        }
        // Forgetting the records makes the next dump show what was written since this one. TextOf
        // and TextureOf also come back empty after it until the window is written again.
        mTexts.clear();
        mTextures.clear();
        return out;
    }

    // The name has to be in Watched: operator[] would otherwise add an empty handle for it, and
    // the result would not stand for a window of the world.
    HUD WindowOf(uint32_t name)
    {
        HUD window;
        window.InitFromHandle(mHandles[name]);
        return window;
    }
    uint32_t TextureOf(uint32_t name) { return mTextures.count(mHandles[name]) ? mTextures[mHandles[name]] : 0; }
    TextRecord TextOf(uint32_t name) { return mTexts.count(mHandles[name]) ? mTexts[mHandles[name]] : TextRecord{}; }
    std::vector<int> ColourOf(uint32_t name)
    {
        const BXVector4 c = WindowOf(name).GetColor();
        return {static_cast<int>(c.x * 255.0f + 0.5f), static_cast<int>(c.y * 255.0f + 0.5f),
                static_cast<int>(c.z * 255.0f + 0.5f)};
    }

    // Style selection of mission m (0 or 1) of area 0's story group.
    void ToStyles(int32_t mission)
    {
        Start();
        Control().SelectArea(0);
        Control().SelectMission(0, mission, 0);
        GoTo(VC::STATE_STYLE_SELECTION);
    }

    std::unique_ptr<HUDWorld> mWorld;
    std::map<uint32_t, HUDWndHandle> mHandles;
    std::map<HUDWndHandle, TextRecord> mTexts;
    std::map<HUDWndHandle, ResourceHandle> mTextures;
    // The global API pointers point at these copies between SetUp and TearDown, so the copies must
    // stay in place until mRestore has run.
    APIEngine mEngine{};
    APIInput mInput{};
    API3DS m3DS{};
    APIPackage mPackage{};
    APIResource mResource{};
    APIHUD mHUD{};
    std::vector<std::function<void()>> mRestore;
    std::vector<uint32_t> mArgs;
    // Null until Start; TearDown and the looping tests use this to see whether there is a control
    // to terminate.
    GOGameObj* mControl = nullptr;
    SysTime mNow{};
    std::set<uint32_t> mDown;
    float mfX = 0.0f;
    float mfY = 0.0f;
    uint32_t mSavedSeed = 0;
};

// Colours as ColourOf returns them, in steps of 0 to 255. In the mission selection green marks the
// selection, grey a locked row or an empty group, red the lock icon and dark green the completed
// icon.
const std::vector<int> kWhite = {255, 255, 255};
const std::vector<int> kGreen = {0, 255, 0};
const std::vector<int> kDarkGreen = {0, 128, 0};
const std::vector<int> kRed = {255, 0, 0};
const std::vector<int> kGrey = {55, 55, 55};

// Frame and picture are chosen separately: a selected area gets the selected frame even when it is
// locked, while its picture is still the locked one. The third case has this with area 2, frame
// kFrameSelected and picture 0xC002.
TEST_F(VigilanteScreensTest, AreaFramesShowLockedOpenCompletedAndSelected)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> completed;
        uint32_t selected;
        std::vector<uint32_t> frames;   // areas 0 to 2
        std::vector<uint32_t> pictures; // areas 0 to 2
    };
    const Case cases[] = {
        // Area 0 not done: areas 1 and 2 are locked whatever the level.
        {"fresh", {}, 0, {VS::kFrameSelected, VS::kFrameLocked, VS::kFrameLocked}, {0xB000, 0xC001, 0xC002}},
        // Area 0 done: area 1 (level 1) opens, area 2 (level 5) stays locked.
        {"area 0 done",
         {1, 2, 9},
         1,
         {VS::kFrameCompleted, VS::kFrameSelected, VS::kFrameLocked},
         {0xB000, 0xB001, 0xC002}},
        // Only the story missions done: area 0 is open but not complete.
        {"story done", {1, 2}, 2, {VS::kFrameOpen, VS::kFrameLocked, VS::kFrameSelected}, {0xB000, 0xC001, 0xC002}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an emptied slot, so completed missions do not carry over, and the
        // control of the case before is terminated before a new one starts.
        ResetSaveDataStatics();
        Slot().muiExperience = 1;
        Slot().mLastSave = mNow;
        for (uint32_t id : c.completed)
            Complete(id);
        if (mControl != nullptr)
            Instance(mControl)->Terminate();
        Start();
        Control().SelectArea(c.selected);
        // Leaving for the legend and coming back makes the area selection set its textures again,
        // now with the chosen area selected.
        Control().SetNextState(VC::STATE_LEGEND, 0);
        Frames(1);
        Control().SetNextState(VC::STATE_AREA_SELECTION, 0);
        Frames(1);
        for (uint32_t area = 0; area < 3; ++area) {
            EXPECT_EQ(TextureOf(VS::kAreaFrames[area]), c.frames[area]) << area;
            EXPECT_EQ(TextureOf(VS::kAreaPictures[area]), c.pictures[area]) << area;
        }
    }
}

// A story mission opens when the one before it is completed. With nothing completed, row 0 is open
// and row 1 locked. Area 0 has two story missions, so row 2 stays hidden.
TEST_F(VigilanteScreensTest, MissionRowsShowCostsStatusAndTheStoryLock)
{
    Start();
    Control().SelectArea(0);
    // kNoMission leaves the focus on the group buttons, so the first MoveY enters the list at row
    // 0 and does not go on to row 1.
    Control().SelectMission(0, VC::kNoMission, 0);
    GoTo(VC::STATE_MISSION_SELECTION);
    // Costs 0 and 2000 show as 1 and 1000.
    EXPECT_EQ(TextOf(VS::kMissionCosts[0]).values[0], 1u);
    EXPECT_EQ(TextOf(VS::kMissionCosts[1]).values[0], 1000u);
    // Mission 2 waits for mission 1: red lock icon, grey row.
    EXPECT_FALSE(WindowOf(VS::kMissionIcons[0]).IsVisible());
    EXPECT_TRUE(WindowOf(VS::kMissionIcons[1]).IsVisible());
    EXPECT_EQ(TextureOf(VS::kMissionIcons[1]), VS::kFrameLocked);
    EXPECT_EQ(ColourOf(VS::kMissionIcons[1]), kRed);
    EXPECT_EQ(ColourOf(VS::kMissionRows[1]), kGrey);
    EXPECT_EQ(ColourOf(VS::kMissionRows[0]), kWhite);
    EXPECT_FALSE(WindowOf(VS::kMissionRows[2]).IsVisible());
    EXPECT_FALSE(WindowOf(VS::kMissionIcons[2]).IsVisible());
    // Entering the list selects row 0; selecting the locked row is refused.
    MoveY(1.0f);
    EXPECT_EQ(ColourOf(VS::kMissionRows[0]), kGreen);
    EXPECT_EQ(TextOf(0xF0CED585u).text, 0x7201u);
    // The locked row can be reached, but a fixed text takes the place of its description 0x7202,
    // and pressing select leaves the state as it is.
    MoveY(1.0f);
    EXPECT_EQ(TextOf(0xF0CED585u).text, 0x036A9D7Bu);
    Press(VC::kInputMenuSelect);
    EXPECT_EQ(CurrentState(mControl), VC::STATE_MISSION_SELECTION);
}

TEST_F(VigilanteScreensTest, ACompletedMissionOpensTheNextStoryRow)
{
    Complete(1);
    Start();
    Control().SelectArea(0);
    Control().SelectMission(0, VC::kNoMission, 0);
    GoTo(VC::STATE_MISSION_SELECTION);
    EXPECT_EQ(TextureOf(VS::kMissionIcons[0]), 0xCD07BC67u);
    EXPECT_EQ(ColourOf(VS::kMissionIcons[0]), kDarkGreen);
    EXPECT_FALSE(WindowOf(VS::kMissionIcons[1]).IsVisible());
    EXPECT_EQ(ColourOf(VS::kMissionRows[1]), kWhite);
}

TEST_F(VigilanteScreensTest, AnEmptyGroupIsGreyAndItsListDoesNotMove)
{
    Start();
    Control().SelectArea(0);
    Control().SelectMission(0, VC::kNoMission, 0);
    GoTo(VC::STATE_MISSION_SELECTION);
    EXPECT_EQ(ColourOf(VS::kGroupButtons[0]), kGreen);
    EXPECT_EQ(ColourOf(VS::kGroupButtons[1]), kWhite);
    EXPECT_EQ(ColourOf(VS::kGroupButtons[2]), kGrey);
    // Two steps lead from group 0 over group 1, which has mission 9, to the empty group 2. It can
    // be selected although it is grey.
    MoveX(1.0f);
    MoveX(1.0f);
    EXPECT_EQ(TextOf(0xEC887284u).text, 0x5333C63Fu);
    for (uint32_t row = 0; row < VS::kRowCount; ++row)
        EXPECT_FALSE(WindowOf(VS::kMissionRows[row]).IsVisible()) << row;
    MoveY(1.0f);
    EXPECT_EQ(TextOf(0xEC887284u).text, 0x5333C63Fu);
    Press(VC::kInputMenuSelect);
    EXPECT_EQ(CurrentState(mControl), VC::STATE_MISSION_SELECTION);
}

// The chance shown is the mission's 0.7 plus the style's bonus, in percent: 0.7 + 0.5 = 1.2 is
// shown as 100 and not as 120.
TEST_F(VigilanteScreensTest, TheRewardChanceIsClampedTo100)
{
    Start();
    Control().SelectArea(0);
    Control().SelectMission(0, 0, 0);
    GoTo(VC::STATE_STYLE_SELECTION);
    // 0.7 + 0.5 for style 0, 0.7 alone for style 1.
    EXPECT_EQ(TextOf(0x112273B6u).values[0], 100u);
    EXPECT_EQ(TextOf(0x66BCA146u).values[0], 70u);
    EXPECT_EQ(TextureOf(0xE1F7D9EEu), kLootIconBase + 3);
    // Style 0 needs loot of kind 2: its icon is drawn larger at the top.
    const BXVector2 size = WindowOf(0xF62D15C3u).GetSize();
    const BXVector2 plain = WindowOf(0x81B3C733u).GetSize();
    EXPECT_FLOAT_EQ(size.x, plain.x * 1.2f);
}

// The needle, one line per frame: progression time and x, until the
// result shows, then two more frames.
std::string Trace(const std::function<void()>& frame, const VS& screens)
{
    // A line is taken before each frame and a last one after the loop. The limit of 40 frames, 5.0
    // at kStep and well beyond the 3.0 of the golden traces, keeps a meter that does not finish
    // from hanging the test; the comparison with the golden trace then fails.
    std::string out;
    for (int i = 0; i < 40 && !screens.IsResultShown(); ++i) {
        char line[64];
        std::snprintf(line, sizeof(line), "%.3f %.4f\n", screens.GetProgressionTime(), screens.GetNeedleX());
        out += line;
        frame();
    }
    char line[64];
    std::snprintf(line, sizeof(line), "%.3f %.4f shown\n", screens.GetProgressionTime(), screens.GetNeedleX());
    out += line;
    return out;
}

// Golden dumps of what each state shows for the fixture's data.
const char* const kStateDumps[] = {
    // state 0
    R"(F37975F7 shown rgb 255,255,255
E6E1FEBF shown rgb 255,255,255
A9EDCF41 hidden tex B000 rgb 255,255,255
DE731DB1 hidden tex C001 rgb 255,255,255
45D651DE hidden tex C002 rgb 255,255,255
F97E37F1 hidden tex 5F1820CA rgb 255,255,255
8EE0E501 hidden tex 9FF302CE rgb 255,255,255
1545A96E hidden tex 9FF302CE rgb 255,255,255
996565AA shown rgb 255,255,255
DF845C3E shown rgb 255,255,255
41FC3208 hidden text 4E9F2142(1,0,0,0) rgb 255,255,255
96869516 hidden text A3F58F0D(1,100,0,0) rgb 255,255,255
8EFCD3C7 hidden text A3F58F0D(20,20,0,0) rgb 255,255,255
590E8984 hidden text A000(0,0,0,0) rgb 255,255,255
10B58E2E hidden text 778AC28C(0,2,0,0) rgb 255,255,255
A3F13A41 hidden text 778AC28C(0,1,0,0) rgb 255,255,255
1D77756A hidden text 778AC28C(0,0,0,0) rgb 255,255,255
B2A0F8E6 hidden text 95B8BC17(4,0,0,0) rgb 255,255,255
81B3C733 hidden tex 1C01 rgb 255,255,255
F62D15C3 hidden tex 1C02 rgb 255,255,255
6D8859AC hidden tex 1C03 rgb 255,255,255
)",
    // state 1
    R"(A9EDCF41 hidden tex B000 rgb 255,255,255
DE731DB1 hidden tex C001 rgb 255,255,255
45D651DE hidden tex C002 rgb 255,255,255
F97E37F1 hidden tex 5F1820CA rgb 255,255,255
8EE0E501 hidden tex 9FF302CE rgb 255,255,255
1545A96E hidden tex 9FF302CE rgb 255,255,255
DF845C3E shown rgb 255,255,255
45EA1CCB shown rgb 255,255,255
77F3D734 hidden text E53EB82A(40960,50,0,0) rgb 255,255,255
)",
    // state 2
    R"(F37975F7 shown rgb 255,255,255
E6E1FEBF shown rgb 255,255,255
1F04AEEC shown rgb 255,255,255
689A7C1C shown rgb 55,55,55
D6247333 hidden text 7101(0,0,0,0) rgb 255,255,255
A1BAA1C3 hidden text 7102(0,0,0,0) rgb 255,255,255
8E377D98 hidden text 852F4AEE(0,0,0,0) rgb 255,255,255
9F4A17E1 hidden text 852F4AEE(0,0,0,0) rgb 255,255,255
F7A42ECF shown tex 9FF302CE rgb 255,0,0
9B4C817A hidden text C0CE0D7B(1,0,0,0) rgb 255,255,255
34E5CCB0 hidden text C0CE0D7B(1000,0,0,0) rgb 255,255,255
EFDAC42C shown rgb 255,255,255
FBA85556 shown rgb 255,255,255
41FC3208 hidden text 4E9F2142(1,0,0,0) rgb 255,255,255
96869516 hidden text A3F58F0D(1,100,0,0) rgb 255,255,255
8EFCD3C7 hidden text A3F58F0D(20,20,0,0) rgb 255,255,255
8C296B54 hidden text 55D70E85(40960,0,0,0) rgb 255,255,255
EC887284 hidden text D31F0119(0,0,0,0) rgb 255,255,255
F0CED585 hidden text 660ED233(0,0,0,0) rgb 255,255,255
B2A0F8E6 hidden text 95B8BC17(4,0,0,0) rgb 255,255,255
81B3C733 hidden tex 1C01 rgb 255,255,255
F62D15C3 hidden tex 1C02 rgb 255,255,255
6D8859AC hidden tex 1C03 rgb 255,255,255
)",
    // state 3
    R"(F37975F7 shown rgb 255,255,255
E6E1FEBF shown rgb 255,255,255
1F04AEEC shown rgb 255,255,255
689A7C1C shown rgb 55,55,55
F7A42ECF shown rgb 255,0,0
FFD83E23 shown rgb 0,255,0
8846ECD3 shown rgb 255,255,255
13E3A0BC shown rgb 255,255,255
EFDAC42C shown rgb 255,255,255
9F47C1CE shown rgb 255,255,255
41FC3208 hidden text 4E9F2142(1,0,0,0) rgb 255,255,255
96869516 hidden text A3F58F0D(1,100,0,0) rgb 255,255,255
8EFCD3C7 hidden text A3F58F0D(20,20,0,0) rgb 255,255,255
EC887284 hidden text 7101(0,0,0,0) rgb 255,255,255
F0CED585 hidden text 7201(0,0,0,0) rgb 255,255,255
B2A0F8E6 hidden text 95B8BC17(4,0,0,0) rgb 255,255,255
81B3C733 hidden tex 1C01 rgb 255,255,255
F62D15C3 hidden tex 1C02 rgb 255,255,255
6D8859AC hidden tex 1C03 rgb 255,255,255
DACCD225 hidden text 5701(0,0,0,0) rgb 255,255,255
8370E6D3 hidden text 49C1B6CC(100,0,0,0) rgb 255,255,255
6E9FC4EA hidden text 2EB5BAB1(25,0,0,0) rgb 255,255,255
E2A2564B shown tex 1C02 rgb 255,255,255
1B833C69 shown text 3C21CE29(3,0,0,0) rgb 255,255,255
222E9ACA shown rgb 255,255,255
112273B6 hidden text 49C1B6CC(100,0,0,0) rgb 255,255,255
E1F7D9EE hidden tex 1C03 rgb 255,255,255
66BCA146 hidden text 49C1B6CC(70,0,0,0) rgb 255,255,255
)",
    // state 5
    R"(F37975F7 shown rgb 255,255,255
E6E1FEBF shown rgb 255,255,255
1F04AEEC shown rgb 255,255,255
689A7C1C shown rgb 55,55,55
F7A42ECF shown rgb 255,0,0
FFD83E23 shown rgb 0,255,0
8846ECD3 shown rgb 255,255,255
13E3A0BC shown rgb 255,255,255
2438C1B3 shown rgb 255,255,255
E31896D0 shown rgb 255,255,255
41FC3208 hidden text 4E9F2142(1,0,0,0) rgb 255,255,255
96869516 hidden text A3F58F0D(1,100,0,0) rgb 255,255,255
8EFCD3C7 hidden text A3F58F0D(20,20,0,0) rgb 255,255,255
B2A0F8E6 hidden text 95B8BC17(4,0,0,0) rgb 255,255,255
81B3C733 hidden tex 1C01 rgb 255,255,255
F62D15C3 hidden tex 1C02 rgb 255,255,255
6D8859AC hidden tex 1C03 rgb 255,255,255
E2A2564B shown rgb 255,255,255
1B833C69 shown rgb 255,255,255
222E9ACA shown rgb 255,255,255
872603CA hidden text 25E49028(1,0,0,0) rgb 255,255,255
9F5C451B hidden text F344D4DD(10,0,0,0) rgb 255,255,255
C416B6FA hidden tex E733F9E rgb 255,255,255
64822481 hidden tex 72357F16 rgb 255,255,255
7CF86250 hidden tex 72357F16 rgb 255,255,255
)",
    // state 6
    R"(F37975F7 shown rgb 255,255,255
E6E1FEBF shown rgb 255,255,255
1F04AEEC shown rgb 255,255,255
689A7C1C shown rgb 55,55,55
F7A42ECF shown rgb 255,0,0
FFD83E23 shown rgb 0,255,0
8846ECD3 shown rgb 255,255,255
13E3A0BC shown rgb 255,255,255
BBFE370A hidden text 85CBCDD6(1,10,0,0) rgb 0,255,0
CC60E5FA hidden text 85CBCDD6(5,50,0,0) rgb 255,255,255
57C5A995 hidden text 85CBCDD6(10,100,0,0) rgb 255,255,255
9B05F1B3 shown rgb 255,255,255
41FC3208 hidden text 4E9F2142(1,0,0,0) rgb 255,255,255
96869516 hidden text A3F58F0D(1,100,0,0) rgb 255,255,255
8EFCD3C7 hidden text A3F58F0D(20,20,0,0) rgb 255,255,255
B2A0F8E6 hidden text 95B8BC17(4,0,0,0) rgb 255,255,255
81B3C733 hidden tex 1C01 rgb 255,255,255
F62D15C3 hidden tex 1C02 rgb 255,255,255
6D8859AC hidden tex 1C03 rgb 255,255,255
E2A2564B shown rgb 255,255,255
1B833C69 shown rgb 255,255,255
222E9ACA shown rgb 255,255,255
722FAB08 hidden text DDDC48DF(7,0,0,0) rgb 255,255,255
)",
    // state 7
    R"(E6E1FEBF shown rgb 255,255,255
1F04AEEC shown rgb 255,255,255
689A7C1C shown rgb 55,55,55
F7A42ECF shown rgb 255,0,0
FFD83E23 shown rgb 0,255,0
8846ECD3 shown rgb 255,255,255
13E3A0BC shown rgb 255,255,255
843DDE90 shown rgb 255,255,255
4D6C6A92 shown rgb 255,255,255
B2A0F8E6 hidden text 95B8BC17(4,0,0,0) rgb 255,255,255
81B3C733 hidden tex 1C01 rgb 255,255,255
F62D15C3 hidden tex 1C02 rgb 255,255,255
6D8859AC hidden tex 1C03 rgb 255,255,255
E2A2564B shown rgb 255,255,255
1B833C69 shown rgb 255,255,255
222E9ACA shown rgb 255,255,255
)",
};

// Dump forgets what it printed, so a golden dump lists what its state wrote plus the windows still
// visible from earlier states, such as the grey mission row 689A7C1C in the later ones. The order
// of the states is therefore part of the expected text.
TEST_F(VigilanteScreensTest, EachStateShowsItsWindows)
{
    std::vector<std::string> dumps;
    Start();
    dumps.push_back(Dump());
    GoTo(VC::STATE_AREA_COMPLETED);
    dumps.push_back(Dump());
    // The selection is made before the state is entered, because the windows are filled from it:
    // with no mission chosen the list has no green row, and with mission 0 the style selection
    // shows that mission's three styles.
    Control().SelectMission(0, VC::kNoMission, 0);
    GoTo(VC::STATE_MISSION_SELECTION);
    dumps.push_back(Dump());
    Control().SelectMission(0, 0, 0);
    GoTo(VC::STATE_STYLE_SELECTION);
    dumps.push_back(Dump());
    for (uint32_t state : {VC::STATE_SKILL_POINT, VC::STATE_PLAY_COIN, VC::STATE_LEGEND}) {
        GoTo(state);
        dumps.push_back(Dump());
    }
    ASSERT_EQ(dumps.size(), std::size(kStateDumps));
    for (size_t i = 0; i < dumps.size(); ++i)
        EXPECT_EQ(dumps[i], kStateDumps[i]) << "dump " << i;
}

struct MeterCase {
    uint32_t style;
    // Values of VigilanteMission's results: 2 is the failure and 6 the first completion with loot.
    uint32_t result;
    const char* trace;
    const char* resultDump;
};

// Style 1 always succeeds (first completion with loot), style 2 always
// fails; the random waypoints come from the fixed seed.
const MeterCase kMeterCases[] = {
    {1, 6,
     R"(0.125 0.4187
0.250 0.3875
0.375 0.4187
0.500 0.4500
0.625 0.4812
0.750 0.4949
0.875 0.4949
1.000 0.4949
1.125 0.4637
1.250 0.4500
1.375 0.4500
1.500 0.5000
1.625 0.5417
1.750 0.5833
1.875 0.6250
2.000 0.6667
2.125 0.7083
2.250 0.7500
2.375 0.7917
2.500 0.8333
2.625 0.8750
2.750 0.9000
2.875 0.9000
3.000 0.9000 shown
)",
     R"(F37975F7 shown rgb 255,255,255
49D8A019 shown rgb 255,255,255
A9EDCF41 hidden tex B000 rgb 255,255,255
DE731DB1 hidden tex C001 rgb 255,255,255
45D651DE hidden tex C002 rgb 255,255,255
F97E37F1 hidden tex 5F1820CA rgb 255,255,255
8EE0E501 hidden tex 9FF302CE rgb 255,255,255
1545A96E hidden tex 9FF302CE rgb 255,255,255
FFD83E23 shown rgb 255,255,255
8846ECD3 shown rgb 0,255,0
13E3A0BC shown rgb 255,255,255
2F3CB6C2 shown rgb 255,255,255
D138BF94 shown rgb 255,255,255
41FC3208 hidden text 4E9F2142(1,0,0,0) rgb 255,255,255
96869516 hidden text A3F58F0D(1,100,0,0) rgb 255,255,255
8EFCD3C7 hidden text A3F58F0D(20,20,0,0) rgb 255,255,255
590E8984 hidden text A000(0,0,0,0) rgb 255,255,255
10B58E2E hidden text 778AC28C(0,2,0,0) rgb 255,255,255
A3F13A41 hidden text 778AC28C(0,1,0,0) rgb 255,255,255
1D77756A hidden text 778AC28C(0,0,0,0) rgb 255,255,255
EC887284 hidden text 7101(0,0,0,0) rgb 255,255,255
F0CED585 hidden text 7201(0,0,0,0) rgb 255,255,255
B2A0F8E6 hidden text 95B8BC17(4,0,0,0) rgb 255,255,255
81B3C733 hidden tex 1C01 rgb 255,255,255
F62D15C3 hidden tex 1C02 rgb 255,255,255
6D8859AC hidden tex 1C03 rgb 255,255,255
DACCD225 hidden text 5701(0,0,0,0) rgb 255,255,255
8370E6D3 hidden text 49C1B6CC(100,0,0,0) rgb 255,255,255
6E9FC4EA hidden text 2EB5BAB1(25,0,0,0) rgb 255,255,255
E2A2564B shown tex 1C02 rgb 255,255,255
1B833C69 shown text 3C21CE29(3,0,0,0) rgb 255,255,255
222E9ACA shown rgb 255,255,255
112273B6 hidden text 49C1B6CC(100,0,0,0) rgb 255,255,255
E1F7D9EE hidden tex 1C03 rgb 255,255,255
66BCA146 hidden text 49C1B6CC(70,0,0,0) rgb 255,255,255
46ABDAB3 hidden tex EFCA929D rgb 255,255,255
2723D2E5 hidden tex A5EA7F57 rgb 255,255,255
E2654BF2 hidden text 7101(0,0,0,0) rgb 255,255,255
C67F918D hidden text 7401(0,0,0,0) rgb 255,255,255
1D54B512 hidden text D0A2DD7A(0,0,0,0) rgb 255,255,255
4BF60501 shown text 2EB5BAB1(25,0,0,0) rgb 255,255,255
6E8B3C7B shown tex 1C03 rgb 255,255,255
3B241A37 shown text 95B8BC17(1,0,0,0) rgb 255,255,255
)"},
    {2, 2,
     R"(0.125 0.4187
0.250 0.3875
0.375 0.4187
0.500 0.4500
0.625 0.4812
0.750 0.4949
0.875 0.4949
1.000 0.4949
1.125 0.4637
1.250 0.4500
1.375 0.4500
1.500 0.5000
1.625 0.4583
1.750 0.4167
1.875 0.3750
2.000 0.3333
2.125 0.2917
2.250 0.2500
2.375 0.2083
2.500 0.1667
2.625 0.1250
2.750 0.0833
2.875 0.0417
3.000 0.0000 shown
)",
     R"(F37975F7 shown rgb 255,255,255
49D8A019 shown rgb 255,255,255
A9EDCF41 hidden tex B000 rgb 255,255,255
DE731DB1 hidden tex C001 rgb 255,255,255
45D651DE hidden tex C002 rgb 255,255,255
F97E37F1 hidden tex 5F1820CA rgb 255,255,255
8EE0E501 hidden tex 9FF302CE rgb 255,255,255
1545A96E hidden tex 9FF302CE rgb 255,255,255
1F04AEEC shown rgb 0,255,0
689A7C1C shown rgb 255,255,255
D6247333 hidden text 7101(0,0,0,0) rgb 255,255,255
A1BAA1C3 hidden text 7102(0,0,0,0) rgb 255,255,255
8E377D98 hidden text 852F4AEE(0,0,0,0) rgb 255,255,255
9F4A17E1 hidden text 852F4AEE(0,0,0,0) rgb 255,255,255
803AFC3F shown tex CD07BC67 rgb 0,128,0
9B4C817A hidden text C0CE0D7B(1,0,0,0) rgb 255,255,255
34E5CCB0 hidden text C0CE0D7B(1000,0,0,0) rgb 255,255,255
FFD83E23 shown rgb 255,255,255
8846ECD3 shown rgb 255,255,255
13E3A0BC shown rgb 0,255,0
FBA85556 shown rgb 255,255,255
2F3CB6C2 shown rgb 255,255,255
D138BF94 shown rgb 255,255,255
41FC3208 hidden text 4E9F2142(1,0,0,0) rgb 255,255,255
96869516 hidden text A3F58F0D(1,100,0,0) rgb 255,255,255
8EFCD3C7 hidden text A3F58F0D(20,20,0,0) rgb 255,255,255
590E8984 hidden text A000(0,0,0,0) rgb 255,255,255
10B58E2E hidden text 778AC28C(0,2,0,0) rgb 255,255,255
A3F13A41 hidden text 778AC28C(0,1,0,0) rgb 255,255,255
1D77756A hidden text 778AC28C(0,0,0,0) rgb 255,255,255
8C296B54 hidden text 55D70E85(40960,0,0,0) rgb 255,255,255
EC887284 hidden text 7101(0,0,0,0) rgb 255,255,255
F0CED585 hidden text 7201(0,0,0,0) rgb 255,255,255
B2A0F8E6 hidden text 95B8BC17(4,0,0,0) rgb 255,255,255
81B3C733 hidden tex 1C01 rgb 255,255,255
F62D15C3 hidden tex 1C02 rgb 255,255,255
6D8859AC hidden tex 1C03 rgb 255,255,255
DACCD225 hidden text 5701(0,0,0,0) rgb 255,255,255
8370E6D3 hidden text 49C1B6CC(100,0,0,0) rgb 255,255,255
6E9FC4EA hidden text 2EB5BAB1(25,0,0,0) rgb 255,255,255
E2A2564B shown tex 1C02 rgb 255,255,255
1B833C69 shown text 3C21CE29(3,0,0,0) rgb 255,255,255
222E9ACA shown rgb 255,255,255
112273B6 hidden text 49C1B6CC(100,0,0,0) rgb 255,255,255
E1F7D9EE hidden tex 1C03 rgb 255,255,255
66BCA146 hidden text 49C1B6CC(70,0,0,0) rgb 255,255,255
46ABDAB3 shown tex EFCA929D rgb 255,255,255
2723D2E5 shown tex A5EA7F57 rgb 255,255,255
E2654BF2 hidden text 7101(0,0,0,0) rgb 255,255,255
C67F918D hidden text 7301(0,0,0,0) rgb 255,255,255
1D54B512 hidden text 86988A73(0,0,0,0) rgb 255,255,255
4BF60501 hidden text 2EB5BAB1(25,0,0,0) rgb 255,255,255
)"},
};

TEST_F(VigilanteScreensTest, TheMeterWalksToItsOutcomeAndShowsTheResultOnce)
{
    // The cases share the save slot and the recorded texts, so their order matters: the first run
    // completes mission 1, and the second dump has its completed icon and the mission list that
    // the first run went back to.
    for (const MeterCase& c : kMeterCases) {
        SCOPED_TRACE(c.style);
        if (mControl != nullptr)
            Instance(mControl)->Terminate();
        // Set again for each case, or the second run would go on from where the first left the
        // generator and walk other waypoints.
        MathUtil::smRandGen.SetSeed(0x5EED);
        Slot().muiActionPoints = 20;
        const size_t successesBefore = Received("success", kMsgSendActions);
        const size_t failuresBefore = Received("failure", kMsgSendActions);
        const size_t endsBefore = Received("end", kMsgSendActions);
        Start();
        Control().SelectArea(0);
        Control().SelectMission(0, 0, 0);
        GoTo(VC::STATE_STYLE_SELECTION);
        // Entering the state selects style 0, so c.style steps down reach the wanted row.
        for (uint32_t i = 0; i < c.style; ++i)
            MoveY(1.0f);
        Press(VC::kInputMenuSelect);
        // A wrong result stops the test here, since the trace and the dump belong to one outcome.
        // The result is already known although the needle has not arrived.
        ASSERT_EQ(Control().GetLastResult(), c.result);
        // Press has already run two frames, which is why the trace opens at 0.125 and not at 0.
        EXPECT_EQ(Trace([this] { Frames(1); }, Screens()), c.trace);
        // More frames after the result show that its message goes out once and not again while the
        // result stays up.
        Frames(2);
        const bool success = c.result != VigilanteMission::RESULT_FAILURE;
        EXPECT_EQ(Received("success", kMsgSendActions) - successesBefore, success ? 1u : 0u);
        EXPECT_EQ(Received("failure", kMsgSendActions) - failuresBefore, success ? 0u : 1u);
        // No dump was taken since this run began, so this one also has the texts of the area and
        // style selections passed on the way.
        EXPECT_EQ(Dump(), c.resultDump);
        Press(VC::kInputMenuSelect);
        EXPECT_EQ(CurrentState(mControl), VC::STATE_MISSION_SELECTION);
        EXPECT_EQ(Received("end", kMsgSendActions) - endsBefore, 1u);
        EXPECT_FALSE(WindowOf(VS::kResultPanel).IsVisible());
    }
}

} // namespace

} // namespace VigilanteScreensTest_cpp
