/*
 * Drives the hero's tutorial module through web-rush and rush-back lessons and checks what it
 * sends, shows and switches. A Lesson holds the raw action record, Start passes it to HandleAction
 * and then activates the module, and the tests step through single states by entering, updating
 * and exiting them. Results are read from the messages kept by the fake world, the two prompt
 * windows, the ghost layer, the selector's flags and a set of statics. Those statics outlive a
 * test, so SetUp and TearDown put them into a known state. A Lesson has to outlive the steps that
 * use its record.
 */
#include "Gamelogic/BaseVantor/PC/VantorTutorial.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "../../Common/HUD/HUDWorld.h"

#include "ContextualLayerShown.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "FakeHero.h"
#include "FakeHeroWorld.h"
#include "HeroServices.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Camera/BaseCameraController.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "Gamelogic/Common/Manager/TimeScaleRequestData.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "support/writer/ParamBlockWriter.h"

namespace VantorTutorialTest_cpp {

namespace {

using romwriter::ArgsRecordWriter;
using romwriter::Bytes;

// The same two values name the windows in the HUD world and fill the window fields of the lesson,
// so both uses must stay equal for the prompts to be found.
constexpr uint32_t kFirstWindow = 0xF1F1;
constexpr uint32_t kSecondWindow = 0x5E5E;
// Type ids of the two nested actions. They must differ, as Delivered tells the actions apart by
// type id alone.
constexpr uint32_t kActivationAction = 0xAC71;
constexpr uint32_t kTargetingAction = 0x7A76;
constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr GameObjHandle kTimeScaleManager = 0x7155;
constexpr GameObjHandle kWebRushManager = 0x3E5A;
// The object the lesson's actions are aimed at.
constexpr uint32_t kActionTarget = 0x7A26E7;

// A lesson record as loaded (4-byte aligned): the fields by offset (the
// targeting mode last), one activation action and one targeting action,
// both aimed at one object.
class Lesson {
public:
    // Fields are written in order of offset, and the two action lists start as a zero offset with
    // a count of one. Offsets are patched in once their targets have been placed, each counted
    // from the position of the offset field itself.
    Lesson(uint32_t action, float scale, uint32_t targetingMode = 0)
    {
        ArgsRecordWriter writer(action);
        writer.F32(scale).U32(kFirstWindow).U32(kNoName).U16(0).U16(0);
        const uint32_t activation = writer.Pos();
        writer.U16(0).U16(1);
        // Zero-fills up to the second window's offset in steps of four, so that field lands
        // exactly there. This holds only while the fields before it end at or before that offset
        // and a multiple of four bytes away from it.
        for (uint32_t at = writer.Pos(); at < VantorTutorial::kSecondWindowOffset; at += 4)
            writer.U32(0);
        writer.U32(kSecondWindow).U32(0);
        const uint32_t targeting = writer.Pos();
        writer.U16(0).U16(1);
        writer.U32(kNoName).U32(0).U32(targetingMode);
        const uint32_t activationLink = Action(writer, activation);
        const uint32_t targetingLink = Action(writer, targeting);
        // Both list entries come before both nested actions, so this link skips its own 4 bytes
        // and the 20 of the targeting entry: 24. The targeting link below skips its own 4 bytes
        // and the 12 of the activation action: 16.
        writer.PatchU16(activationLink, static_cast<uint16_t>(writer.Pos() - activationLink));
        writer.U32(12).U32(kActivationAction).U32(1);
        writer.PatchU16(targetingLink, static_cast<uint16_t>(writer.Pos() - targetingLink));
        writer.U32(12).U32(kTargetingAction).U32(1);
        const Bytes bytes = writer.Build();
        // Rounds up to whole words, so 50 bytes would take 13 words; resize zeroes the spare tail
        // bytes. Word storage is what gives the record its 4-byte alignment.
        mWords.resize((bytes.size() + 3) / 4);
        std::memcpy(mWords.data(), bytes.data(), bytes.size());
    }

    // Points into mWords, so the result is valid only as long as this Lesson exists.
    const BaseArgs* Args() const { return reinterpret_cast<const BaseArgs*>(mWords.data()); }

private:
    // The list's one action at the writer's position; the offset of its link.
    static uint32_t Action(ArgsRecordWriter& writer, uint32_t list)
    {
        writer.PatchU16(list, static_cast<uint16_t>(writer.Pos() - list));
        // Four words here plus the two 16-bit values of the link below make up the 20 bytes given
        // as the first word.
        writer.U32(20).U32(0xAC7).U32(1).U32(kActionTarget);
        const uint32_t link = writer.Pos();
        writer.U16(0).U16(0);
        return link;
    }

    std::vector<uint32_t> mWords;
};

class VantorTutorialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The module's messages are checked against these handles as their receivers, so they are
        // set before any lesson starts.
        TimeScaleManager::smhTimeScaleManager = kTimeScaleManager;
        PlayerData::smhWebRushManager = kWebRushManager;
        ResetHeroServices();
        ShowAllLayers();
        // Entering a lesson state clears this flag, so it starts set for the later checks to show
        // a real change.
        BaseCameraController::smbManualControlActivated = 1;
        // Delivered reads mpAction out of the recorded payload, which therefore has to span the
        // whole ActionContext.
        mWorld.mSendSizes[TriggerUtil::kMsgDoAction] = sizeof(ActionContext);
        // The lesson's actions name this object by kActionTarget, so it is made active, registered
        // and tied to that id before a lesson can fire.
        auto* target = new GOGameObj(kActionTarget, GAMEOBJ_BASE);
        target->GetHandle();
        target->flags |= GOGameObj::kFlagsFullyActive;
        gpGameObjMgrPtr->Register(target);
        gpGameObjMgrPtr->SetObjectHandle(GAMEOBJ_BASE, kActionTarget, target->GetHandle());
    }

    void TearDown() override
    {
        TimeScaleManager::smhTimeScaleManager = kNoGameObjHandle;
        PlayerData::smhWebRushManager = kNoGameObjHandle;
        BaseCameraController::smbManualControlActivated = 1;
        ResetHeroServices();
        // Must stay even for tests that exit their state, since exiting writes computed zone
        // values and not the ones found at construction.
        mZones.Restore();
    }

    // The ghost manager's zone statics, which a lesson rewrites: kept at
    // construction, put back at the end.
    class Zones {
    public:
        Zones()
        {
            for (size_t i = 0; i < std::size(kFields); ++i)
                mSaved[i] = *kFields[i];
        }
        void Restore() const
        {
            for (size_t i = 0; i < std::size(kFields); ++i)
                *kFields[i] = mSaved[i];
        }

    private:
        using M = WebRushGhostManager;
        // Save and restore both walk this table, so a zone static missing from it would leak its
        // changed value into later tests.
        static constexpr float* kFields[] = {
            &M::smfCamAspectRatio,     &M::smfCenterZoneMinX,    &M::smfCenterZoneMaxX,    &M::smfCenterZoneMinY,
            &M::smfCenterZoneMaxY,     &M::smfCenterZoneWidth,   &M::smfCenterZoneHeight,  &M::smfCenterTapZoneMinX,
            &M::smfCenterTapZoneMaxX,  &M::smfCenterTapZoneMinY, &M::smfCenterTapZoneMaxY, &M::smfCenterTapZoneWidth,
            &M::smfCenterTapZoneHeight};
        float mSaved[std::size(kFields)];
    } mZones;

    VantorTutorial& Tutorial() { return mHero->GetTutorial(); }

    // The lesson fired at the hero, then the module switched on.
    void Start(const Lesson& lesson)
    {
        // HandleAction comes first because it hands over the lesson that Activate then runs. A
        // failed ASSERT_EQ leaves only this helper, not the calling test, which would carry on
        // with a module that was never activated.
        ActionContext context(0x5E4D, 0);
        context.mpAction = lesson.Args();
        ASSERT_EQ(Tutorial().HandleAction(&context), 1u);
        LogicModuleEnabled_MsgData enabled{nullptr};
        Tutorial().Activate(enabled);
    }

    // Calls the state's exit handler straight from its table entry, with kNoState as the state to
    // follow, so the handler's effects can be checked without entering another state.
    static void Exit(VantorTutorial& module, uint32_t state)
    {
        const BaseObjectStateEntry* entry = module.GetStateEntry(state);
        ASSERT_NE(entry, nullptr);
        (module.*(entry->mExit))(BaseObject::kNoState);
    }

    // Actions of that type delivered so far.
    size_t Delivered(uint32_t actionType) const
    {
        size_t count = 0;
        for (const FakeHeroWorld::Message& message : mWorld.Of(TriggerUtil::kMsgDoAction)) {
            const BaseArgs* action = nullptr;
            // A payload too short to hold the pointer is skipped, as copying from it would read
            // past its end.
            if (message.payload.size() < offsetof(ActionContext, mpAction) + sizeof(action))
                continue;
            // Copied bytewise because the payload is a plain byte buffer. The pointer is followed
            // on the next line, so the action record behind it must still exist when counting.
            std::memcpy(&action, message.payload.data() + offsetof(ActionContext, mpAction), sizeof(action));
            count += action != nullptr && action->muiTypeId == actionType;
        }
        return count;
    }

    // Before the hero, so its prompt windows outlive it.
    HUDWorld mHudWorld;
    // Initialised from mHudWorld, so these must stay declared after it.
    HUDWndHandle mhFirst = mHudWorld.Named(kFirstWindow);
    HUDWndHandle mhSecond = mHudWorld.Named(kSecondWindow);
    FakeHeroWorld mWorld;
    FakeHero mHero;
};

} // namespace

TEST_F(VantorTutorialTest, LessonRunsAtItsTimeScaleNeverBelowTheFloor)
{
    // Zero, negative and tiny scales all come out as 1.0e-6, while 0.25 is above the floor and
    // passes unchanged.
    struct Case {
        float scale;
        float expected;
    } const cases[] = {{0.0f, 1.0e-6f}, {-2.0f, 1.0e-6f}, {1.0e-8f, 1.0e-6f}, {0.25f, 0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        // The cases share one world, so without this the second case would find two time scale
        // messages instead of one.
        mWorld.mMessages.clear();
        const Lesson lesson(VantorTutorial::kActionWebRush, c.scale);
        Start(lesson);
        EXPECT_EQ(mHero.NextMain(), &Tutorial());
        const std::vector<FakeHeroWorld::Message> posted = mWorld.Of(VantorTutorial::kMsgSetTimeScale);
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].to, kTimeScaleManager);
        ASSERT_EQ(posted[0].payload.size(), 48u);
        const auto request = FakeHeroWorld::PayloadAs<TimeScaleRequestData>(posted[0]);
        float scale = 0.0f;
        // Read from byte 16 of the payload, which also pins where the scale sits in the message.
        std::memcpy(&scale, posted[0].payload.data() + 16, sizeof(scale));
        EXPECT_EQ(scale, c.expected);
        EXPECT_EQ(request.mfHold, 3.1536e8f);
        EXPECT_EQ(request.mucThird, 3u);
    }
}

TEST_F(VantorTutorialTest, TargetingActionsFireOncePerOpening)
{
    const Lesson lesson(VantorTutorial::kActionWebRush, 0.5f);
    Start(lesson);
    // Start alone fires the activation action, before any state is entered; the last check of this
    // test shows that later frames do not repeat it.
    EXPECT_EQ(Delivered(kActivationAction), 1u);
    FakeHero::Enter(Tutorial(), VantorTutorial::STATE_DISPLAYHUD);
    FakeHero::Enter(Tutorial(), VantorTutorial::STATE_WEBRUSH);
    VantorWebRushSelector& selector = mHero->GetWebRushSelector();

    // Each row: the selector's state in a frame (slot 0: waiting, slowing,
    // targeting), then the actions fired so far and which prompt shows.
    // Every frame the lesson permits the rush.
    struct Frame {
        uint32_t selectorState;
        size_t fired;
        // The count rises when a frame leaves waiting for slowing, giving 1. Moving on to
        // targeting keeps it at 1, waiting again rearms it, and the next slowing frame makes it 2.
        bool firstShown;
    } const frames[] = {{VantorWebRushSelector::STATE_WAITINSTANTGHOST, 0, true},
                        {VantorWebRushSelector::STATE_SLOW, 1, false},
                        {VantorWebRushSelector::STATE_TARGETSELECT, 1, false},
                        {VantorWebRushSelector::STATE_WAITINSTANTGHOST, 1, true},
                        {VantorWebRushSelector::STATE_WAITINSTANTGHOST, 1, true},
                        {VantorWebRushSelector::STATE_SLOW, 2, false}};
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.selectorState);
        FakeHero::SetState(selector, frame.selectorState);
        // Forbids the rush before each update, so the allow flag checked below can only be there
        // because this frame's update set it again.
        selector.HandleMessage(VantorWebRushSelector::kMsgForbid, nullptr);
        FakeHero::Update(Tutorial(), VantorTutorial::STATE_WEBRUSH, 0.016f);
        EXPECT_EQ(Delivered(kTargetingAction), frame.fired);
        EXPECT_EQ(Tutorial().GetFirstWindow().IsVisible(), frame.firstShown);
        EXPECT_EQ(Tutorial().GetSecondWindow().IsVisible(), !frame.firstShown);
        EXPECT_NE(selector.GetAllowFlags() & VantorWebRushSelector::kAllow, 0);
    }
    // Visibility alone would not reveal swapped windows, so the handles are matched to the names
    // too.
    EXPECT_EQ(Tutorial().GetFirstWindow().GetHandle(), mhFirst);
    EXPECT_EQ(Tutorial().GetSecondWindow().GetHandle(), mhSecond);
    EXPECT_EQ(Delivered(kActivationAction), 1u);
}

// The lesson narrows the selector to what it teaches and gives everything
// back at its end, whatever the targeting mode.
TEST_F(VantorTutorialTest, LessonSwitchesTheSelectorAndRestoresIt)
{
    using S = VantorWebRushSelector;
    // Masks the comparison to these four flags; other configuration bits are not checked.
    constexpr uint8_t kAllConfig =
        S::kRushBackAllowed | S::kContextualFirst | S::kCentreRushEnabled | S::kTimeSlowEnabled;
    struct Case {
        uint32_t mode;
        uint8_t config;
        bool noHold;
    } const cases[] = {
        {0, S::kContextualFirst, true},
        {1, 0, false},
        {2, S::kContextualFirst, false},
    };
    // The cases share one hero, so each relies on the exit before it having given all four flags
    // back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const Lesson lesson(VantorTutorial::kActionWebRush, 0.5f, c.mode);
        Start(lesson);
        S& selector = mHero->GetWebRushSelector();
        FakeHero::Enter(Tutorial(), VantorTutorial::STATE_WEBRUSH);
        EXPECT_EQ(selector.GetConfigFlags() & kAllConfig, c.config);
        EXPECT_EQ((selector.GetAllowFlags() & S::kNoHold) != 0, c.noHold);
        Exit(Tutorial(), VantorTutorial::STATE_WEBRUSH);
        EXPECT_EQ(selector.GetConfigFlags() & kAllConfig, kAllConfig);
        EXPECT_EQ(selector.GetAllowFlags() & S::kNoHold, 0);
    }
}

TEST_F(VantorTutorialTest, LessonOpensTheWholeScreenAndExitRestoresTheCentreZone)
{
    // Set before the lesson because the zone width restored on exit is derived from it.
    WebRushGhostManager::smfCamAspectRatio = 1.6f;
    const Lesson lesson(VantorTutorial::kActionWebRush, 0.5f);
    Start(lesson);
    FakeHero::Enter(Tutorial(), VantorTutorial::STATE_WEBRUSH);
    EXPECT_EQ(WebRushGhostManager::smfCenterZoneMinX, 0.0f);
    EXPECT_EQ(WebRushGhostManager::smfCenterZoneMaxX, 1.0f);
    EXPECT_EQ(WebRushGhostManager::smfCenterZoneMinY, 0.0f);
    EXPECT_EQ(WebRushGhostManager::smfCenterZoneMaxY, 1.0f);
    EXPECT_FALSE(BaseCameraController::smbManualControlActivated);

    Exit(Tutorial(), VantorTutorial::STATE_WEBRUSH);
    // 0.1 / 1.6 gives 0.0625, so the zone runs from 0.46875 to 0.53125 across and from 0.45 to
    // 0.55 down.
    const float width = 0.1f / 1.6f;
    EXPECT_FLOAT_EQ(WebRushGhostManager::smfCenterZoneWidth, width);
    EXPECT_FLOAT_EQ(WebRushGhostManager::smfCenterZoneHeight, 0.1f);
    EXPECT_FLOAT_EQ(WebRushGhostManager::smfCenterZoneMinX, 0.5f - width / 2.0f);
    EXPECT_FLOAT_EQ(WebRushGhostManager::smfCenterZoneMaxX, 0.5f + width / 2.0f);
    EXPECT_FLOAT_EQ(WebRushGhostManager::smfCenterZoneMinY, 0.45f);
    EXPECT_FLOAT_EQ(WebRushGhostManager::smfCenterZoneMaxY, 0.55f);
    EXPECT_EQ(WebRushGhostManager::smfCenterTapZoneMinX, WebRushGhostManager::smfCenterZoneMinX);
    EXPECT_EQ(WebRushGhostManager::smfCenterTapZoneMaxY, WebRushGhostManager::smfCenterZoneMaxY);
    EXPECT_TRUE(BaseCameraController::smbManualControlActivated);
    EXPECT_TRUE(LayerShown(VantorTutorial::kGhostLayer));
    const std::vector<FakeHeroWorld::Message> done = mWorld.Of(WebRushGhostManager::kMsgClearForced);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].to, kWebRushManager);
}

TEST_F(VantorTutorialTest, RushBackLessonOnlyDrivesGhostsAndCameraControl)
{
    const Lesson lesson(VantorTutorial::kActionWebRushBack, 0.5f);
    Start(lesson);
    EXPECT_EQ(Tutorial().GetKind(), VantorTutorial::KIND_WEBRUSHBACK);
    FakeHero::Enter(Tutorial(), VantorTutorial::STATE_WEBRUSHBACK);
    EXPECT_FALSE(LayerShown(VantorTutorial::kGhostLayer));
    EXPECT_FALSE(BaseCameraController::smbManualControlActivated);
    FakeHero::Update(Tutorial(), VantorTutorial::STATE_WEBRUSHBACK, 0.016f);
    const uint8_t allowed = mHero->GetWebRushSelector().GetAllowFlags();
    // Masking with four flags and expecting two also proves that kBackWithRush and kNoHold are
    // clear.
    EXPECT_EQ(allowed & (VantorWebRushSelector::kAllow | VantorWebRushSelector::kBackOnly |
                         VantorWebRushSelector::kBackWithRush | VantorWebRushSelector::kNoHold),
              VantorWebRushSelector::kAllow | VantorWebRushSelector::kBackOnly);
    Exit(Tutorial(), VantorTutorial::STATE_WEBRUSHBACK);
    EXPECT_TRUE(LayerShown(VantorTutorial::kGhostLayer));
    EXPECT_TRUE(BaseCameraController::smbManualControlActivated);

    LogicModuleDisabled_MsgData disabled{nullptr};
    Tutorial().Deactivate(disabled);
    const std::vector<FakeHeroWorld::Message> stop = mWorld.Of(VantorTutorial::kMsgStopTimeScale);
    // Counts over the whole test, so leaving the state and deactivating together post a single
    // stop.
    ASSERT_EQ(stop.size(), 1u);
    EXPECT_EQ(stop[0].to, kTimeScaleManager);
    EXPECT_FALSE(Tutorial().GetFirstWindow().IsVisible());
}

TEST_F(VantorTutorialTest, OtherActionsAreLeftToTheBase)
{
    // Only the action type differs from a usable lesson, so the refusal rests on the type. Start
    // is not used here, as it asserts that the action is taken.
    const Lesson other(0x0BADBEEF, 0.5f);
    ActionContext context(0x5E4D, 0);
    context.mpAction = other.Args();
    EXPECT_EQ(Tutorial().HandleAction(&context), 0u);
    EXPECT_EQ(Tutorial().GetLesson(), nullptr);
    EXPECT_EQ(mHero.NextMain(), nullptr);
}

} // namespace VantorTutorialTest_cpp
