// The HUD manager table: dynamic entries and the no-entry value, showing
// against the HUD state with suppression, state changes with and without
// animation, auto-hide timers, forced hiding, contextual actions and the
// data actions (refused flag values, forwarding).
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/HUD/BaseHUDElement.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/HUD/HUDTransitionScreenData.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "HUDWorld.h"

namespace HUDManagerTest_cpp {

namespace {

// Drives the static HUD manager table with recorder objects standing in as HUD elements. Each
// recorder notes the messages it gets in mRecorders under its own name and answers the manager's
// queries from that record. Show and hide messages are posted, so a test calls an operation, then
// Deliver, then reads the log with Taken. Data actions go straight into HandleAction through Act,
// and their parameter block comes from a patched copy of the resource API.
class HUDManagerTest : public UtilityObjFixture {
protected:
    // What a recorder element was told and answers.
    struct Recorder {
        // Follows the last show or hide delivered and is the answer to kMsgIsShown, so the manager
        // sees the effect of its own messages.
        bool shown = false;
        // Answer to kMsgGetStateMask. Zero leaves the mask given to AddHUD in force; a nonzero
        // value takes its place.
        uint32_t ownMask = 0;
        std::vector<std::string> log; // "show 1", "hide 0", ...
        // The first two words of every contextual, prompt removal or forwarded message, appended
        // in order, so two messages leave four words.
        std::vector<uint32_t> payloadWords;
        std::vector<HUDTransitionScreenData> transitions;
        std::vector<HUDButtonPromptData> prompts;
    };

    // The lambdas installed below capture nothing and reach the running fixture through this
    // pointer. It is set only between SetUp and TearDown.
    static HUDManagerTest*& Current()
    {
        static HUDManagerTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        mHudWorld = std::make_unique<HUDWorld>();
        // The handle differs from its CRC by a fixed offset, so a test can tell a looked-up string
        // from a CRC passed through unchanged.
        mHudWorld->API().FindStringFromCRC = [](uint32_t crc) -> StringHandle { return crc + kStringOffset; };
        mpPreviousResource = gpAPIResource;
        // The whole API table is copied first, so the functions not replaced below keep working
        // while gpAPIResource points at the copy.
        mResource = *gpAPIResource;
        // Only a parameter block lookup of kBlockCRC succeeds. Any other type or CRC, such as
        // 0xDEAD, gives kNoResourceHandle.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            return type == CM_RESOURCE_PARAM_BLOCK && crc == kBlockCRC ? kBlockResource : kNoResourceHandle;
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t index) -> GLParamBlock* {
            return resource == kBlockResource && index == 0 ? &Current()->mBlock : nullptr;
        };
        gpAPIResource = &mResource;
        // The table is static and outlives a test, so entries of an earlier one must go before the
        // manager is built.
        HUDManager::ResetStatics();
        mManager = Game("HUDManager");
    }

    void TearDown() override
    {
        HUDManager::ResetStatics();
        GameStateManager::ResetHUDManagerFlag();
        // Must happen before the fixture is destroyed, since the global still points at its member
        // mResource.
        gpAPIResource = mpPreviousResource;
        // mpData points into mBlockWords, which is declared after mBlock and so is destroyed
        // first. Clearing it keeps the block from holding a dangling pointer.
        mBlock.mpData = nullptr;
        UtilityObjFixture::TearDown();
        mHudWorld.reset();
        // Cleared last, because a recorder that hears a message during the base teardown still
        // goes through Current().
        Current() = nullptr;
    }

    // Builds an object whose logic records under the name passed here. Tests must use that same
    // name with mRecorders and Taken; operator[] quietly creates an empty recorder for a misspelt
    // one.
    GameObjHandle Element(const char* name)
    {
        GOGameObj* object = Built(name);
        Logic(object)->mOnMessage = [](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            Recorder& rec = Current()->mRecorders[logic.mName];
            // Show and hide carry the animate flag in their first byte, and a message without data
            // counts as not animated. The value is worked out for every id but used only by those
            // two.
            const bool animate = data != nullptr && *static_cast<const uint8_t*>(data) != 0;
            switch (id) {
            case BaseHUDElement::kMsgShow:
                rec.shown = true;
                rec.log.push_back(std::string("show ") + (animate ? "1" : "0"));
                return 1;
            case BaseHUDElement::kMsgHide:
                rec.shown = false;
                rec.log.push_back(std::string("hide ") + (animate ? "1" : "0"));
                return 1;
            case BaseHUDElement::kMsgIsShown:
                *static_cast<bool*>(data) = rec.shown;
                return 1;
            case HUDManager::kMsgGetStateMask:
                *static_cast<uint32_t*>(data) = rec.ownMask;
                return 1;
            case HUDManager::kMsgAddTransitionScreen:
                rec.transitions.push_back(*static_cast<const HUDTransitionScreenData*>(data));
                return 1;
            case HUDManager::kMsgAddButtonPrompt:
                rec.prompts.push_back(*static_cast<const HUDButtonPromptData*>(data));
                return 1;
            case HUDManager::kMsgContextualAction:
            case HUDManager::kMsgRemoveButtonPrompt:
            case HUDManager::kActionForward:
                // Reads two words without a length check, so the sender's data must be at least
                // eight bytes long.
                rec.payloadWords.push_back(static_cast<const uint32_t*>(data)[0]);
                rec.payloadWords.push_back(static_cast<const uint32_t*>(data)[1]);
                return 1;
            default:
                return logic.BaseLogic::HandleMessage(id, data);
            }
        };
        return object->GetHandle();
    }

    // Delivers the messages the manager posted.
    void Deliver() { mLogicMgr->ProcessPostedMessages(mLogicMgr->GetNextPhase()); }

    // Returns the log and empties it, so each expectation covers only what was delivered since the
    // previous call.
    std::vector<std::string> Taken(const char* name)
    {
        std::vector<std::string> log = mRecorders[name].log;
        mRecorders[name].log.clear();
        return log;
    }

    // Builds an action record of three header words (size in bytes, id, 1) followed by the
    // arguments, and hands it to the manager without any message. One argument gives 4 words, so
    // the size word is 16. The record lives in mAction and is overwritten by the next call.
    uint32_t Act(uint32_t id, std::vector<uint32_t> args)
    {
        mAction.assign(3 + args.size(), 0);
        mAction[0] = static_cast<uint32_t>(mAction.size() * sizeof(uint32_t));
        mAction[1] = id;
        mAction[2] = 1;
        for (size_t i = 0; i < args.size(); ++i)
            mAction[3 + i] = args[i];
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(mAction.data());
        return As<HUDManager>(mManager)->HandleAction(&context);
    }

    // Indexes the table directly, so entry must lie inside it. The result can be null when the
    // entry has no timer.
    static GOTimer* Timer(uint32_t entry) { return GOTimer::Get(HUDManager::smHudData[entry].timer); }

    // A parameter block of size bytes: words from offset 12 are 1.0, 2.0, ...
    void SetBlock(uint32_t size)
    {
        // Three header words are written next, so size must be at least 12. A size of 40 gives ten
        // words.
        mBlockWords.assign(size / sizeof(uint32_t), 0);
        mBlockWords[0] = size;
        mBlockWords[1] = 0x1;
        mBlockWords[2] = 1;
        for (size_t i = 3; i < mBlockWords.size(); ++i) {
            // Word 3, at offset 12, holds 3 - 2 = 1.0, and in a block of 40 bytes word 9, at
            // offset 36, holds 7.0.
            const float value = static_cast<float>(i - 2);
            // The float's bits are copied, since the words are stored as integers and a plain
            // assignment would convert the value.
            std::memcpy(&mBlockWords[i], &value, sizeof(value));
        }
        // Set again on each call, because assign may have moved the vector's storage.
        mBlock.mpData = reinterpret_cast<BaseArgs*>(mBlockWords.data());
    }

    static constexpr uint32_t kStringOffset = 0x100;
    static constexpr uint32_t kBlockCRC = 0xB10C;
    static constexpr ResourceHandle kBlockResource = 0x77;

    std::unique_ptr<HUDWorld> mHudWorld;
    APIResource mResource;
    APIResource* mpPreviousResource = nullptr;
    GLParamBlock mBlock;
    std::vector<uint32_t> mBlockWords;
    GOGameObj* mManager = nullptr;
    std::map<std::string, Recorder> mRecorders;
    std::vector<uint32_t> mAction;
};

TEST_F(HUDManagerTest, DynamicEntriesAreHandedOutFrom42AndRunOutAt61)
{
    const GameObjHandle a = Element("a");
    EXPECT_EQ(HUDManager::AddHUD(42, a, 0x1, 0.0f), 42u);
    // Asking for 60 still yields 43: a request within the dynamic range takes the lowest free
    // entry, not the one named.
    EXPECT_EQ(HUDManager::AddHUD(60, a, 0x1, 0.0f), 43u);
    for (uint32_t entry = 44; entry <= 60; ++entry)
        EXPECT_EQ(HUDManager::AddHUD(42, a, 0x1, 0.0f), entry);
    const GameObjHandle b = Element("b");
    // Entries 42 to 60 are 19 slots, all taken by now, so both ends of the range are refused.
    EXPECT_EQ(HUDManager::AddHUD(42, b, 0x1, 0.0f), HUDManager::kNoEntry);
    EXPECT_EQ(HUDManager::AddHUD(60, b, 0x1, 0.0f), HUDManager::kNoEntry);
    for (const HUDElementData& data : HUDManager::smHudData)
        EXPECT_NE(data.object, b);
    HUDManager::RemoveHUD(50);
    // Entry 50 is the only free one, so it is handed out although 60 was asked for, and it carries
    // the new object and mask.
    EXPECT_EQ(HUDManager::AddHUD(60, b, 0x2, 0.0f), 50u);
    EXPECT_EQ(HUDManager::smHudData[50].object, b);
    EXPECT_EQ(HUDManager::smHudData[50].stateMask, 0x2u);
}

TEST_F(HUDManagerTest, NoEntryAndEntriesPastTheTableAreIgnored)
{
    const GameObjHandle a = Element("a");
    for (uint32_t entry : {61u, 62u, 1000u}) {
        EXPECT_EQ(HUDManager::AddHUD(entry, a, 0x1, 3.0f), HUDManager::kNoEntry);
        HUDManager::ShowHUDElement(entry, true, true);
        HUDManager::RemoveHUD(entry);
        HUDManager::StopDisappearTimer(entry);
        HUDManager::RestartDisappearTimer(entry);
    }
    // Messages are posted, so an empty log proves something only after a delivery.
    Deliver();
    EXPECT_TRUE(Taken("a").empty());
    for (const HUDElementData& data : HUDManager::smHudData)
        EXPECT_EQ(data.object, kNoGameObjHandle);
}

TEST_F(HUDManagerTest, ShowIsSuppressedOutsideTheMaskAndReturnsWithTheState)
{
    const GameObjHandle a = Element("a");
    HUDManager::AddHUD(8, a, 0x1, 0.0f);
    HUDManager::StateChange(0x4);
    // Mask 0x1 shares no bit with state 0x4, so the request turns into a hide that keeps the
    // animate flag, and the entry remembers that it was suppressed.
    HUDManager::ShowHUDElement(8, true, true);
    Deliver();
    EXPECT_EQ(Taken("a"), std::vector<std::string>{"hide 1"});
    EXPECT_TRUE(HUDManager::smHudData[8].suppressed);

    // No second show request is made: the suppressed entry comes back by itself once the state
    // matches its mask.
    HUDManager::StateChange(0x1);
    Deliver();
    EXPECT_EQ(Taken("a"), std::vector<std::string>{"show 1"});
    EXPECT_FALSE(HUDManager::smHudData[8].suppressed);

    // An element's own nonzero mask replaces the registered one.
    mRecorders["a"].ownMask = 0x4;
    // Under the registered mask 0x1 this state would hide the element. With its own mask 0x4 it
    // stays up, so the log checked below holds only the later show.
    HUDManager::StateChange(0x4);
    Deliver();
    HUDManager::ShowHUDElement(8, true, false);
    Deliver();
    EXPECT_EQ(Taken("a"), std::vector<std::string>{"show 0"});
}

TEST_F(HUDManagerTest, StateChangeScriptAnimatesExceptInto0x10And0x4)
{
    const GameObjHandle game = Element("game");
    const GameObjHandle both = Element("both");
    const GameObjHandle always = Element("always");
    const GameObjHandle menu = Element("menu");
    // Masks cover one state (0x1), two states (0x5 is 0x1 and 0x4), all states, and a state not
    // entered until the last step.
    HUDManager::AddHUD(10, game, 0x1, 0.0f);
    HUDManager::AddHUD(31, both, 0x5, 0.0f);
    HUDManager::AddHUD(12, always, HUDManager::kAllStates, 0.0f);
    HUDManager::AddHUD(42, menu, 0x10, 0.0f);
    HUDManager::StateChange(0x1);
    // Entry 42 has mask 0x10 and is suppressed at once in state 0x1, so it starts the script
    // hidden.
    for (uint32_t entry : {10u, 31u, 12u, 42u})
        HUDManager::ShowHUDElement(entry, true, false);
    Deliver();
    // Only the logs are emptied. The shown flags stay, since the manager asks for them during the
    // state changes.
    mRecorders["game"].log.clear();
    mRecorders["both"].log.clear();
    mRecorders["always"].log.clear();
    mRecorders["menu"].log.clear();

    struct Step {
        uint32_t state;
        const char* dump; // per entry 10, 31, 12, 42: shown/suppressed, last message
    } const script[] = {
        {0x4, "10:-S hide 0|31:+ |12:+ |42:-S |"},
        {0x1, "10:+ show 1|31:+ |12:+ |42:-S |"},
        {0x10, "10:-S hide 0|31:-S hide 0|12:+ |42:+ show 0|"},
    };
    for (const Step& step : script) {
        HUDManager::StateChange(step.state);
        Deliver();
        std::ostringstream dump;
        for (auto [entry, name] :
             {std::pair{10u, "game"}, std::pair{31u, "both"}, std::pair{12u, "always"}, std::pair{42u, "menu"}}) {
            const std::vector<std::string> log = Taken(name);
            // An entry that got no message leaves nothing after the space, which is how the script
            // shows that an unaffected element is not told again.
            dump << entry << ":" << (mRecorders[name].shown ? "+" : "-")
                 << (HUDManager::smHudData[entry].suppressed ? "S" : "") << " " << (log.empty() ? "" : log.back())
                 << "|";
        }
        EXPECT_EQ(dump.str(), step.dump) << "state " << step.state;
        EXPECT_EQ(HUDManager::smuiCurrentState, step.state);
    }
}

TEST_F(HUDManagerTest, AutoHideTimerStartsOnShowHidesOnExpiryAndRestartsFromZero)
{
    const GameObjHandle a = Element("a");
    HUDManager::StateChange(0x1);
    EXPECT_EQ(HUDManager::AddHUD(2, a, 0x1, 3.0f), 2u);
    ASSERT_NE(Timer(2), nullptr);
    // Adding an element with a time creates its timer stopped, with the entry number as its id.
    // Showing the element starts it.
    EXPECT_FLOAT_EQ(Timer(2)->interval, 3.0f);
    EXPECT_EQ(Timer(2)->id, 2u);
    EXPECT_EQ(Timer(2)->flags & GOTimer::kFlagRunning, 0u);

    HUDManager::ShowHUDElement(2, true, true);
    EXPECT_NE(Timer(2)->flags & GOTimer::kFlagRunning, 0u);
    // Set by hand so that the restart has something to bring back to zero.
    Timer(2)->elapsed = 2.0f;
    HUDManager::RestartDisappearTimer(2);
    EXPECT_FLOAT_EQ(Timer(2)->elapsed, 0.0f);
    EXPECT_NE(Timer(2)->flags & GOTimer::kFlagRunning, 0u);

    // The timer id leads the manager back to entry 2, which it hides with animation.
    FireTimer(mManager, 2);
    Deliver();
    // The show posted earlier is delivered together with the hide, in the order they were posted.
    EXPECT_EQ(Taken("a"), (std::vector<std::string>{"show 1", "hide 1"}));
    EXPECT_EQ(Timer(2)->flags & GOTimer::kFlagRunning, 0u);

    HUDManager::ShowHUDElement(2, true, true);
    HUDManager::StopDisappearTimer(2);
    EXPECT_EQ(Timer(2)->flags & GOTimer::kFlagRunning, 0u);
    // Kept aside because RemoveHUD resets the entry's own timer field.
    const uint32_t timer = HUDManager::smHudData[2].timer;
    HUDManager::RemoveHUD(2);
    EXPECT_EQ(HUDManager::smHudData[2].timer, HUDElementData::kNoTimer);
    // Either outcome is accepted: the timer is already gone, or it is marked for deletion.
    EXPECT_TRUE(GOTimer::Get(timer) == nullptr || (GOTimer::Get(timer)->flags & GOTimer::kFlagDelete) != 0);
}

TEST_F(HUDManagerTest, ForcedStateHidesEverythingAndResetLeavesEntryZero)
{
    const GameObjHandle screen = Element("screen");
    const GameObjHandle a = Element("a");
    HUDManager::AddHUD(0, screen, HUDManager::kAllStates, 0.0f);
    HUDManager::AddHUD(12, a, HUDManager::kAllStates, 0.0f);
    HUDManager::StateChange(0x1);
    HUDManager::ShowHUDElement(0, true, false);
    HUDManager::ShowHUDElement(12, true, false);
    Deliver();
    Taken("screen");
    Taken("a");
    // With both arguments 0x2 even elements registered for all states are hidden. Passing 0x1
    // first, as below, brings both back, animated each way.
    HUDManager::RefreshHUDToShowAndHide(0x2, 0x2);
    Deliver();
    EXPECT_EQ(Taken("a"), std::vector<std::string>{"hide 1"});
    EXPECT_EQ(Taken("screen"), std::vector<std::string>{"hide 1"});
    HUDManager::RefreshHUDToShowAndHide(0x1, 0x2);
    Deliver();
    EXPECT_EQ(Taken("a"), std::vector<std::string>{"show 1"});
    EXPECT_EQ(Taken("screen"), std::vector<std::string>{"show 1"});

    // Unlike the forced state, the reset hides without animation and sends entry 0 nothing.
    HUDManager::ResetAllHUDs();
    Deliver();
    EXPECT_EQ(Taken("a"), std::vector<std::string>{"hide 0"});
    EXPECT_TRUE(Taken("screen").empty());
}

TEST_F(HUDManagerTest, ContextualActionsGoToEntry13)
{
    HUDManager::AddHUD(HUDManager::kEntryContextualAction, Element("prompt"), 0x1, 0.0f);
    HUDManager::AddContextualAction(0x777, 3);
    HUDManager::RemoveContextualAction(3);
    // The payload puts the second argument first, then the action; a removal sends 0xFFFFFFFF in
    // the action's place. No Deliver is needed, as these messages are sent at once.
    EXPECT_EQ(mRecorders["prompt"].payloadWords, (std::vector<uint32_t>{3, 0x777, 3, 0xFFFFFFFFu}));
}

TEST_F(HUDManagerTest, FlagActionsHoldOneHandlePerFlagAndRefuseLargeFlags)
{
    EXPECT_EQ(Act(HUDManager::kActionRaiseFlag, {3}), 1u);
    const unsigned int held = HUDManager::smFlagHandles[3];
    EXPECT_NE(held, HUDManager::kNoFlagHandle);
    Act(HUDManager::kActionRaiseFlag, {3});
    // Raising a flag that is already up keeps the handle held, so a single lower is enough to free
    // it.
    EXPECT_EQ(HUDManager::smFlagHandles[3], held);
    // A refused flag still answers 1, so the return value does not show the refusal; only the
    // handle table does.
    for (uint32_t flag : {10u, 12u, 0xFFFFFFFFu}) {
        EXPECT_EQ(Act(HUDManager::kActionRaiseFlag, {flag}), 1u);
        EXPECT_EQ(Act(HUDManager::kActionLowerFlag, {flag}), 1u);
    }
    // Checks every slot, so a refused flag can neither have taken a handle nor have released the
    // one in slot 3.
    for (unsigned int slot = 0; slot < HUDManager::kFlagHandleCount; ++slot)
        EXPECT_EQ(HUDManager::smFlagHandles[slot] != HUDManager::kNoFlagHandle, slot == 3) << slot;
    Act(HUDManager::kActionLowerFlag, {3});
    EXPECT_EQ(HUDManager::smFlagHandles[3], HUDManager::kNoFlagHandle);
}

TEST_F(HUDManagerTest, PromptRemovalAndForwardedActionReachTheirEntries)
{
    HUDManager::AddHUD(HUDManager::kEntryButtonPrompts, Element("prompts"), 0x1, 0.0f);
    HUDManager::AddHUD(HUDManager::kEntryActionReceiver, Element("receiver"), 0x1, 0.0f);
    EXPECT_EQ(Act(HUDManager::kActionRemoveButtonPrompt, {5, 6}), 1u);
    EXPECT_EQ(mRecorders["prompts"].payloadWords, (std::vector<uint32_t>{5, 6}));
    EXPECT_EQ(Act(HUDManager::kActionForward, {9}), 1u);
    // The whole record: its size word, then its id.
    EXPECT_EQ(mRecorders["receiver"].payloadWords, (std::vector<uint32_t>{16, HUDManager::kActionForward}));
}

TEST_F(HUDManagerTest, TransitionActionQueuesTheBlocksTimesAndColourOnEntryZero)
{
    HUDManager::StateChange(0x1);
    HUDManager::AddHUD(HUDManager::kEntryTransitionScreen, Element("screen"), HUDManager::kAllStates, 0.0f);
    // A block shorter than the words read, or a missing one, sends nothing.
    for (uint32_t crc : {kBlockCRC, 0xDEADu}) {
        // At 20 bytes the block ends long before offset 36, the last word read. The second pass
        // fails earlier, since 0xDEAD finds no resource.
        SetBlock(20);
        EXPECT_EQ(Act(HUDManager::kActionTransitionScreen, {5, 0xE7, crc}), 1u);
    }
    Deliver();
    EXPECT_TRUE(mRecorders["screen"].transitions.empty());
    EXPECT_TRUE(Taken("screen").empty());

    // The last word read starts at offset 36 and ends at 40, so this is the smallest block that is
    // accepted.
    SetBlock(40);
    EXPECT_EQ(Act(HUDManager::kActionTransitionScreen, {5, 0xE7, kBlockCRC}), 1u);
    Deliver();
    ASSERT_EQ(mRecorders["screen"].transitions.size(), 1u);
    const HUDTransitionScreenData& t = mRecorders["screen"].transitions[0];
    // Words at 12..36 hold 1..7: colour 1-4, in 5 (28), out 6 (32), hold 7 (36).
    EXPECT_FLOAT_EQ(t.mfRed, 1.0f);
    EXPECT_FLOAT_EQ(t.mfAlpha, 4.0f);
    EXPECT_FLOAT_EQ(t.mfInTime, 5.0f);
    EXPECT_FLOAT_EQ(t.mfOutTime, 6.0f);
    EXPECT_FLOAT_EQ(t.mfHoldTime, 7.0f);
    EXPECT_FLOAT_EQ(t.mfElapsed, 0.0f);
    EXPECT_EQ(t.mhRequester, kNoGameObjHandle);
    EXPECT_EQ(t.muiPriority, 5u);
    EXPECT_EQ(t.muiEventResource, 0xE7u);
    // Queuing the transition also shows entry 0, with animation.
    EXPECT_EQ(Taken("screen"), std::vector<std::string>{"show 1"});
}

TEST_F(HUDManagerTest, ButtonPromptActionSendsWordsAndLookedUpStrings)
{
    HUDManager::AddHUD(HUDManager::kEntryButtonPrompts, Element("prompts"), 0x1, 0.0f);
    EXPECT_EQ(Act(HUDManager::kActionAddButtonPrompt, {4, 2, 0x10, 0x20}), 1u);
    ASSERT_EQ(mRecorders["prompts"].prompts.size(), 1u);
    // The first two arguments arrive unchanged, while the last two are string CRCs: 0x10 becomes
    // 0x110 and 0x20 becomes 0x120.
    const HUDButtonPromptData& p = mRecorders["prompts"].prompts[0];
    EXPECT_EQ(p.priority, 4u);
    EXPECT_EQ(p.kind, 2u);
    EXPECT_EQ(p.text, 0x10u + kStringOffset);
    EXPECT_EQ(p.secondText, 0x20u + kStringOffset);
    EXPECT_EQ(p.reserved, 0u);
}

} // namespace

} // namespace HUDManagerTest_cpp
