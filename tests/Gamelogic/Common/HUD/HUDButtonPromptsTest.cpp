// The button prompts: the highest filled priority wins and a lower one takes
// over without a hide; the two removal messages hide on the next update or
// at once; removals through AddAction; prompt kinds and their sound, with
// no replay for an identical request; posting from a constructor; one and
// two texts; the data action. The contextual action forwards to the
// prompts, and its entry query refuses priorities past the table.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "GameplayHUDWorld.h"

namespace HUDButtonPromptsTest_cpp {

namespace {

using BP = HUDButtonPrompts;
using CA = HUDContextualAction;

// Drives the prompt element and the contextual action inside a simulated HUD world and reads back
// what they leave there. Requests enter through static calls, direct messages or data actions;
// Deliver flushes posted messages and Run gives the element one frame, so most checks follow a
// Step. Results are read from the priority table, the logic state, the visibility of the base
// window and the recorded texts and sounds. The static calls find the element through the shared
// handle smhMyHandle, which one test points at a recorder for a while. The second fixture builds
// on the first, so both elements live side by side there.
class HUDButtonPromptsTest : public GameplayHUDWorld {
protected:
    static constexpr uint32_t kSound = 0x50A0D;
    static constexpr uint32_t kTextA = 0xA1;
    static constexpr uint32_t kTextB = 0xB2;
    static constexpr float kDt = 1.0f / 30.0f;
    static constexpr StringHandle kNone = HUDButtonPromptData::kNoText;

    void SetUp() override
    {
        GameplayHUDWorld::SetUp();
        mBase.InitFromHandle(Window(BP::kBaseWindowName));
        mText = Window(BP::kTextWindowName);
        // Declares the two-text format as taking two arguments, which the text test later reads
        // back as args[0] and args[1].
        mFormatArgs[S(BP::kTwoTextFormat)] = 2;
        // The argument block ends right after the four-byte sound id, so the sound is its last
        // word. The windows above are created before the element is.
        mPrompts = Element("HUDButtonPrompts", Words({{BP::kSoundOffset, kSound}}, BP::kSoundOffset + 4));
    }

    void TearDown() override
    {
        // The handle is static and outlives the fixture; left set, it would still name an object
        // of a finished test.
        BP::smhMyHandle = kNoGameObjHandle;
        GameplayHUDWorld::TearDown();
    }

    // Turns a string's name into its handle by adding a fixed offset. AddAction is given handles,
    // while the data actions are given the bare names and look them up.
    static StringHandle S(uint32_t name) { return name + kStringOffset; }
    BP& Prompts() { return *As<BP>(mPrompts); }

    // The request reaches the element, then one frame runs.
    void Add(uint32_t priority, uint32_t kind, StringHandle text, StringHandle second = kNone)
    {
        BP::AddAction({priority, kind, text, second, 0});
        Step();
    }
    // Messages are flushed before the frame runs, so a request that was still posted is in the
    // table when the element updates in the same step.
    void Step()
    {
        Deliver();
        Run(mPrompts, kDt);
    }

    std::string State() const
    {
        // Names the current state for readable failures. The default covers the time before a
        // first prompt and the time after a hide has finished.
        switch (Instance(mPrompts)->GetLogic()->GetCurrentState(BP::kPromptSlot)) {
        case BP::STATE_SHOW_BUTTON_MASH:
            return "mash";
        case BP::STATE_SHOW_BUTTON_PUSH:
            return "push";
        case BP::STATE_SHOW_BUTTON_HINT:
            return "hint";
        case BP::STATE_HIDE:
            return "hide";
        default:
            return "none";
        }
    }
    // With no text recorded yet this gives kNone, so a check against a real text fails instead of
    // reading an empty vector.
    StringHandle LastText() const { return mTexts.empty() ? kNone : mTexts.back().text; }

    HUD mBase;
    HUDWndHandle mText = HUD::kNoWindow;
    GOGameObj* mPrompts = nullptr;
};

TEST_F(HUDButtonPromptsTest, PostInitRegistersEntryTwentyTwoWithEverythingEmpty)
{
    EXPECT_EQ(HUDManager::smHudData[BP::kHUDEntry].object, mPrompts->GetHandle());
    EXPECT_EQ(HUDManager::smHudData[BP::kHUDEntry].stateMask, 1u);
    EXPECT_EQ(BP::smhMyHandle, mPrompts->GetHandle());
    // An empty slot holds the default priority, not its own index, and the current priority is -1
    // while no slot is filled.
    for (uint32_t priority = 0; priority < BP::kPriorityCount; ++priority) {
        EXPECT_EQ(Prompts().GetEntry(priority).text, kNone);
        EXPECT_EQ(Prompts().GetEntry(priority).priority, HUDButtonPromptData::kDefaultPriority);
    }
    EXPECT_EQ(Prompts().GetCurrentPriority(), -1);
    EXPECT_EQ(State(), "none");
    EXPECT_FALSE(mBase.IsVisible());
}

// Priorities arrive as 1, 8, 3. The 8 replaces the 1, the 3 is stored but waits, and removing the
// 8 brings up the 3 rather than the older 1.
TEST_F(HUDButtonPromptsTest, HighestPriorityWinsAndTheNextTakesOverWithoutAHide)
{
    Add(1, BP::KIND_HINT, S(kTextA));
    EXPECT_EQ(Prompts().GetCurrentPriority(), 1);
    EXPECT_EQ(LastText(), S(kTextA));
    EXPECT_TRUE(mBase.IsVisible());

    Add(8, BP::KIND_PUSH, S(kTextB));
    EXPECT_EQ(Prompts().GetCurrentPriority(), 8);
    EXPECT_EQ(State(), "push");
    EXPECT_EQ(LastText(), S(kTextB));

    // A lower priority arriving later does not take the screen.
    Add(3, BP::KIND_HINT, S(kTextA));
    EXPECT_EQ(Prompts().GetCurrentPriority(), 8);
    EXPECT_EQ(LastText(), S(kTextB));

    // The removal is handled inside the call: the current priority is already 3 on the next line.
    // The matching state is only requested at that point, which is why GetNextState is checked
    // here and the current state after the Step.
    BP::RemoveAction(8);
    EXPECT_EQ(Prompts().GetCurrentPriority(), 3);
    EXPECT_EQ(Instance(mPrompts)->GetLogic()->GetNextState(BP::kPromptSlot), uint32_t{BP::STATE_SHOW_BUTTON_HINT});
    Step();
    EXPECT_EQ(State(), "hint");
    EXPECT_EQ(LastText(), S(kTextA));
    EXPECT_TRUE(mBase.IsVisible());
    EXPECT_TRUE(Prompts().IsPromptShown());
}

TEST_F(HUDButtonPromptsTest, LastRemovalHidesOnTheNextUpdateOrAtOnce)
{
    struct Case {
        uint32_t message;
        bool hiddenInTheCall;
    };
    // Both cases run on the same element, so the first must end with the table empty and the state
    // back at none before the second begins.
    for (const Case& c : {Case{BP::kMsgRemovePrompt, false}, Case{BP::kMsgRemoveNow, true}}) {
        SCOPED_TRACE(c.message);
        Add(4, BP::KIND_PUSH, S(kTextA));
        ASSERT_TRUE(mBase.IsVisible());

        uint32_t priority = 4;
        Tell(mPrompts, c.message, &priority);
        Deliver();
        EXPECT_EQ(Prompts().GetEntry(4).text, kNone);
        // Both messages clear the entry at once. They differ in the window: after kMsgRemovePrompt
        // it is still visible until the Step below, after kMsgRemoveNow it is already gone.
        EXPECT_EQ(mBase.IsVisible(), !c.hiddenInTheCall);
        EXPECT_EQ(Prompts().IsPromptShown(), !c.hiddenInTheCall);

        Step();
        EXPECT_FALSE(mBase.IsVisible());
        EXPECT_FALSE(Prompts().IsPromptShown());
        EXPECT_EQ(Prompts().GetCurrentPriority(), -1);
        // One more frame is needed for the hide state to end; the Step before it only takes the
        // window away.
        Step();
        EXPECT_EQ(State(), "none");
    }
}

TEST_F(HUDButtonPromptsTest, RemovalsOutsideTheTableAreDropped)
{
    GOGameObj* recorder = Built("prompts");
    // With the shared handle pointing at a recorder, the static calls can be counted in the log
    // without the real element reacting.
    BP::smhMyHandle = recorder->GetHandle();
    const std::string removal = "Message prompts " + std::to_string(BP::kMsgRemovePrompt);
    // Counts the removals logged since the last call and then empties the log, so each check sees
    // just the call before it.
    const auto removals = [&] {
        size_t count = 0;
        for (const std::string& line : LogicLog())
            count += line == removal;
        LogicLog().clear();
        return count;
    };

    // Both texts -1 makes AddAction a removal.
    BP::AddAction({3, BP::KIND_PUSH, kNone, kNone, 0});
    EXPECT_EQ(removals(), 1u);
    BP::AddAction({12, BP::KIND_PUSH, kNone, kNone, 0});
    EXPECT_EQ(removals(), 0u);
    // The limit is tested from both sides: 10 is the first refused priority and 9 the last
    // accepted one.
    BP::RemoveAction(10);
    EXPECT_EQ(removals(), 0u);
    BP::RemoveAction(9);
    EXPECT_EQ(removals(), 1u);

    // Straight to the element: a priority past the table changes nothing.
    BP::smhMyHandle = mPrompts->GetHandle();
    Add(2, BP::KIND_HINT, S(kTextA));
    uint32_t priority = 10;
    Tell(mPrompts, BP::kMsgRemoveNow, &priority);
    // Were this request accepted, 10 would beat 2 and show the other text, so an unchanged
    // priority and text prove that it was refused.
    HUDButtonPromptData outside{10, BP::KIND_HINT, S(kTextB), kNone, 0};
    Tell(mPrompts, BP::kMsgSetPrompt, &outside);
    Step();
    EXPECT_EQ(Prompts().GetCurrentPriority(), 2);
    EXPECT_EQ(LastText(), S(kTextA));
}

TEST_F(HUDButtonPromptsTest, KindChoosesTheStateAndPushAndMashPlayTheSound)
{
    struct Case {
        uint32_t kind;
        const char* state;
        size_t sounds;
    };
    // Kind 7 is none of the named kinds and is treated as a push, with its sound.
    const Case cases[] = {
        {BP::KIND_HINT, "hint", 0}, {BP::KIND_PUSH, "push", 1}, {BP::KIND_MASH, "mash", 1}, {7, "push", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        mSounds.clear();
        Add(5, c.kind, S(kTextA));
        EXPECT_EQ(State(), c.state);
        // The vector is built from a count and a value: 0 sounds gives an empty list, 1 gives a
        // list holding kSound once.
        EXPECT_EQ(mSounds, std::vector<uint32_t>(c.sounds, kSound));
        BP::RemoveAction(5);
        // The prompt needs two frames to go from shown through hide to none. The next case asserts
        // its own state and sounds, so it must start from there.
        Step();
        Step();
        ASSERT_EQ(State(), "none");
    }
}

TEST_F(HUDButtonPromptsTest, AnIdenticalRequestReplaysNothing)
{
    Add(6, BP::KIND_MASH, S(kTextA), S(kTextB));
    ASSERT_EQ(mSounds.size(), 1u);
    // Taken after the first request, so a text written again by the identical one shows up as a
    // larger count.
    const size_t texts = mTexts.size();

    Add(6, BP::KIND_MASH, S(kTextA), S(kTextB));
    // A second frame after the repeat also catches a replay that would come one update late.
    Step();
    EXPECT_EQ(mSounds.size(), 1u);
    EXPECT_EQ(mTexts.size(), texts);
    EXPECT_EQ(State(), "mash");

    // Another kind is a change: the state comes again with its sound.
    Add(6, BP::KIND_PUSH, S(kTextA), S(kTextB));
    EXPECT_EQ(State(), "push");
    EXPECT_EQ(mSounds.size(), 2u);
}

TEST_F(HUDButtonPromptsTest, OneTextAloneTwoTextsThroughTheFormat)
{
    Add(2, BP::KIND_HINT, S(kTextA));
    ASSERT_FALSE(mTexts.empty());
    EXPECT_EQ(mTexts.back().window, mText);
    EXPECT_EQ(mTexts.back().text, S(kTextA));

    // The same priority is used again, so the new request replaces the entry instead of competing
    // with it.
    Add(2, BP::KIND_HINT, S(kTextA), S(kTextB));
    ASSERT_FALSE(mTexts.empty());
    EXPECT_EQ(mTexts.back().window, mText);
    // With two texts the window is given the format's handle, and the texts travel as its
    // arguments in the order of the request.
    EXPECT_EQ(mTexts.back().text, S(BP::kTwoTextFormat));
    EXPECT_EQ(mTexts.back().args[0], S(kTextA));
    EXPECT_EQ(mTexts.back().args[1], S(kTextB));

    // Without a first text the request is dropped.
    Add(7, BP::KIND_HINT, kNone, S(kTextB));
    // Priority 7 would beat 2 if the request had been stored.
    EXPECT_EQ(Prompts().GetCurrentPriority(), 2);
}

TEST_F(HUDButtonPromptsTest, ACallFromAConstructorArrivesOneFlushLaterWithItsOwnCopy)
{
    // The hook runs while the new object is being constructed. It changes its local prompt after
    // the call, so finding kTextA in the table later proves that the message took its copy at the
    // time of the call.
    TestLogic::sOnConstruct = [](TestLogic&) {
        HUDButtonPromptData prompt{7, BP::KIND_PUSH, S(kTextA), kNone, 0};
        BP::AddAction(prompt);
        prompt.text = S(kTextB);
    };
    Built("requester");
    // Still empty here: the request is waiting and needs the Step below to arrive.
    EXPECT_EQ(Prompts().GetEntry(7).text, kNone);
    Step();
    EXPECT_EQ(Prompts().GetEntry(7).text, S(kTextA));
    EXPECT_EQ(Prompts().GetCurrentPriority(), 7);
    EXPECT_EQ(State(), "push");
}

TEST_F(HUDButtonPromptsTest, DataActionsLookTheirTextsUpAndRemove)
{
    // The arguments are priority, kind and the names of both texts. A second name without a string
    // is allowed and is stored as kNone.
    EXPECT_EQ(Act(mPrompts, BP::kActionSetPrompt, {9, BP::KIND_PUSH, kTextA, kMissingString}), 1u);
    Step();
    EXPECT_EQ(Prompts().GetEntry(9).text, S(kTextA));
    EXPECT_EQ(Prompts().GetEntry(9).secondText, kNone);
    EXPECT_EQ(LastText(), S(kTextA));

    // A first text that names no string drops the request.
    Act(mPrompts, BP::kActionSetPrompt, {1, BP::KIND_PUSH, kMissingString, kTextB});
    // The second name was valid, so an empty second text shows that nothing of the dropped request
    // was stored.
    EXPECT_EQ(Prompts().GetEntry(1).secondText, kNone);

    EXPECT_EQ(Act(mPrompts, BP::kActionRemovePrompt, {9}), 1u);
    Step();
    EXPECT_FALSE(mBase.IsVisible());
}

class HUDContextualActionTest : public HUDButtonPromptsTest {
protected:
    // A marker placed in the answer's second word; finding it again means the query wrote nothing
    // there.
    static constexpr uint32_t kUntouched = 0xABCDEF01u;

    void SetUp() override
    {
        HUDButtonPromptsTest::SetUp();
        mActionBase.InitFromHandle(Window(CA::kBaseWindowName));
        // Called for its effect: the window has to exist under this name, but its handle is not
        // needed.
        Window(CA::kTextWindowName);
        mContextual = Element("HUDContextualAction");
    }
    void TearDown() override
    {
        CA::sbHideContextualAction = false;
        GameplayHUDWorld::TearDown();
    }

    HUD mActionBase;
    GOGameObj* mContextual = nullptr;
};

TEST_F(HUDContextualActionTest, RegistersEntryThirteenHidden)
{
    EXPECT_EQ(CA::shHUDContextualAction, mContextual->GetHandle());
    EXPECT_EQ(HUDManager::smHudData[CA::kHUDEntry].object, mContextual->GetHandle());
    EXPECT_FALSE(mActionBase.IsVisible());
}

TEST_F(HUDContextualActionTest, AnAddShowsNothingButTheRemovalsReachThePrompts)
{
    // The action answers 1, as handled, although no entry appears in the prompts.
    EXPECT_EQ(Act(mContextual, CA::kActionAdd, {3, kTextA}), 1u);
    Step();
    EXPECT_EQ(Prompts().GetEntry(3).text, kNone);
    EXPECT_EQ(Prompts().GetCurrentPriority(), -1);

    // Put in directly through the prompts, so the contextual action's removal has an entry to
    // clear.
    Add(3, BP::KIND_HINT, S(kTextB));
    ASSERT_EQ(Prompts().GetCurrentPriority(), 3);
    EXPECT_EQ(Act(mContextual, CA::kActionRemove, {3}), 1u);
    Step();
    EXPECT_EQ(Prompts().GetEntry(3).text, kNone);
    EXPECT_FALSE(mBase.IsVisible());

    // The manager's removal arrives as a message with text -1.
    Add(4, BP::KIND_HINT, S(kTextB));
    HUDManager::RemoveContextualAction(4);
    Step();
    EXPECT_EQ(Prompts().GetEntry(4).text, kNone);
    EXPECT_FALSE(mBase.IsVisible());
}

TEST_F(HUDContextualActionTest, EntryQueryAnswersInsideTheTableOnly)
{
    struct Case {
        uint32_t priority;
        uint32_t first;
        uint32_t second;
    };
    // Inside the table an empty entry answers 0 and kNone. From 10 on both words stay as sent. The
    // largest value would be -1 as a signed number and slip under a plain upper limit, so it is
    // tested as well.
    const Case cases[] = {{0, 0, kNone},
                          {9, 0, kNone},
                          {10, 10, kUntouched},
                          {12, 12, kUntouched},
                          {0xFFFFFFFFu, 0xFFFFFFFFu, kUntouched}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priority);
        // The payload works both ways: the priority goes in through the first word, and the answer
        // overwrites both.
        uint32_t payload[2] = {c.priority, kUntouched};
        Tell(mContextual, CA::kMsgGetEntry, payload);
        EXPECT_EQ(payload[0], c.first);
        EXPECT_EQ(payload[1], c.second);
    }
}

TEST_F(HUDContextualActionTest, RefreshWithAnEmptyTableKeepsTheEntryHidden)
{
    // Showing leaves the hide flag false and hiding sets it, but neither makes the window visible
    // while there is nothing to show.
    CA::ShowCurrentAction();
    Deliver();
    EXPECT_FALSE(CA::sbHideContextualAction);
    EXPECT_FALSE(mActionBase.IsVisible());
    CA::HideCurrentAction();
    Deliver();
    EXPECT_TRUE(CA::sbHideContextualAction);
    EXPECT_FALSE(mActionBase.IsVisible());
}

} // namespace

} // namespace HUDButtonPromptsTest_cpp
