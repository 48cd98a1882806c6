// Choice, task, difficulty, spawn, voice-over and text triggers.
#include <gtest/gtest.h>

#include <cstdarg>
#include <map>
#include <string>

#include "../../Common/Audio/VO/VOManagerDouble.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/Hud/HUDTxtChars.h"
#include "Gamelogic/BaseGameplay/Trigger/DebugGameText.h"
#include "Gamelogic/BaseGameplay/Trigger/DifficultyTrigger.h"
#include "Gamelogic/BaseGameplay/Trigger/FlowChoiceTrigger.h"
#include "Gamelogic/BaseGameplay/Trigger/IfTaskCompleteTrigger.h"
#include "Gamelogic/BaseGameplay/Trigger/OnSpawnTrigger.h"
#include "Gamelogic/BaseGameplay/Trigger/RescueChoiceTrigger.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/BaseGameplay/Trigger/VOTrigger.h"
#include "Gamelogic/Main/Math/RandGen.h"
#include "TriggerFixture.h"

namespace ConditionTriggersTest_cpp {

namespace {

// The ids differ from list to list, so the contents of Fired() tell which list ran.
constexpr uint32_t kActionA = 0xA1;
constexpr uint32_t kActionB = 0xB2;
constexpr uint32_t kActionC = 0xC3;
constexpr uint32_t kActionD = 0xD4;
// As a target name this resolves to the object that sent the action rather than to one registered
// under a name.
constexpr uint32_t kSenderTarget = 0x80000001u;
constexpr uint32_t kActivate = BaseLogic::kActionActivate;

using Ids = std::vector<uint32_t>;

class ConditionTriggersTest : public TriggerFixture {};

// --- Choices ------------------------------------------------------------------------------------

TEST_F(ConditionTriggersTest, ChoiceTriggersFireTheListOfTheValue)
{
    // mpValue points at the static game value the trigger class reads, which lets one loop cover
    // both classes.
    struct Case {
        const char* mpClass;
        uint32_t* mpValue;
        uint32_t muiValue;
        Ids mExpected;
    };
    // Values 0 and 1 pick their list; a value beyond them, 2 or 7 here, fires nothing and is still
    // reported as handled.
    const Case cases[] = {
        {"FlowChoiceTrigger", &GameManager::smkFlowType, 0, {kActionA}},
        {"FlowChoiceTrigger", &GameManager::smkFlowType, 1, {kActionB}},
        {"FlowChoiceTrigger", &GameManager::smkFlowType, 2, {}},
        {"RescueChoiceTrigger", &GameManager::smRescueChoice, 0, {kActionA}},
        {"RescueChoiceTrigger", &GameManager::smRescueChoice, 1, {kActionB}},
        {"RescueChoiceTrigger", &GameManager::smRescueChoice, 7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mpClass) + " " + std::to_string(c.muiValue));
        *c.mpValue = c.muiValue;
        // The list offsets of FlowChoiceTrigger are used for both classes, so the test relies on
        // the two having the same argument layout.
        GOGameObj* choice =
            MakeTrigger(c.mpClass, TriggerArgs(20)
                                       .List(FlowChoiceTrigger::kValue0ListOffset, {{kTarget, kActionA}})
                                       .List(FlowChoiceTrigger::kValue1ListOffset, {{kTarget, kActionB}}));
        EXPECT_FALSE(IsOn(choice));
        EXPECT_EQ(Act(choice, kActivate), 1u);
        EXPECT_EQ(Fired(), c.mExpected);
        EXPECT_FALSE(IsOn(choice)) << "the activate action is taken over";
    }
}

TEST_F(ConditionTriggersTest, ChoiceListsActForWhoeverFiredThem)
{
    GameManager::smkFlowType = 1;
    GOGameObj* flow = MakeTrigger(
        "FlowChoiceTrigger", TriggerArgs(20).List(FlowChoiceTrigger::kValue1ListOffset, {{kSenderTarget, kActionC}}));
    // The last argument is the sender. The list is aimed at the sender, so the action comes back
    // to mpTarget.
    Act(flow, kActivate, 0, mpTarget->GetHandle());
    EXPECT_EQ(Fired(), Ids{kActionC});
    // The action arrives with the original sender, not with the trigger that passed it on.
    EXPECT_EQ(mSenders.back(), mpTarget->GetHandle());

    GOGameObj* viaMessage = MakeTrigger(
        "FlowChoiceTrigger", TriggerArgs(20).List(FlowChoiceTrigger::kValue1ListOffset, {{kTarget, kActionD}}));
    // The activate message takes the same path as the action and needs no data, so there is no
    // sender to act for and the list names its target directly.
    EXPECT_EQ(Send(viaMessage, TriggerHelper::kMsgActivate, nullptr), 1u);
    EXPECT_EQ(Fired(), Ids{kActionD});
}

// --- Tasks and difficulty -------------------------------------------------------------------

TEST_F(ConditionTriggersTest, TaskTriggerNeedsEveryListedTask)
{
    // muiDone is a bit mask in which bit n stands for task n, and the trigger has to find the bits
    // of its whole task list set.
    struct Case {
        const char* mpName;
        uint64_t muiDone;
        std::vector<uint32_t> mTasks;
        uint32_t muiExpected;
    };
    // With bit 3 set, the list {3} is complete, but {3, 5} is not, since bit 5 is missing. Task 63
    // is the top bit of the 64-bit mask. Task 70 has no bit, and shifting by 64 or more is
    // undefined in C++, so it has to count as incomplete even with the full mask set.
    const Case cases[] = {
        {"empty list is complete", 0, {}, kActionA},          {"one done task", 1ull << 3, {3}, kActionA},
        {"one task missing", 1ull << 3, {3, 5}, kActionB},    {"task 63 is the last one", 1ull << 63, {63}, kActionA},
        {"task 70 is never complete", ~0ull, {70}, kActionB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        GameManager::smTaskComplete = c.muiDone;
        GOGameObj* task = MakeTrigger("IfTaskCompleteTrigger",
                                      TriggerArgs(24)
                                          .List(IfTaskCompleteTrigger::kCompleteListOffset, {{kTarget, kActionA}})
                                          .List(IfTaskCompleteTrigger::kIncompleteListOffset, {{kTarget, kActionB}})
                                          .Values(IfTaskCompleteTrigger::kTasksOffset, c.mTasks));
        EXPECT_EQ(Act(task, IfTaskCompleteTrigger::kActionTest), 1u);
        EXPECT_EQ(Fired(), Ids{c.muiExpected});
    }
}

TEST_F(ConditionTriggersTest, DifficultyComparisons)
{
    struct Case {
        uint32_t muiComparison;
        uint32_t muiDifficulty;
        uint32_t muiValue;
        bool mbHolds;
    };
    // Read as difficulty against value, the codes behave as: 0 equal, 1 at least, 2 at most, 3
    // less, 4 greater. Each of them is tried on both sides of its limit, and the unknown code 5
    // does not hold even for equal numbers.
    const Case cases[] = {
        {0, 2, 2, true}, {0, 2, 1, false}, {1, 2, 2, true}, {1, 1, 2, false}, {2, 2, 2, true},  {2, 3, 2, false},
        {3, 1, 2, true}, {3, 2, 2, false}, {4, 3, 2, true}, {4, 2, 2, false}, {5, 2, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.muiComparison);
        EXPECT_EQ(DifficultyTrigger::Compare(c.muiComparison, c.muiDifficulty, c.muiValue), c.mbHolds);
    }
}

TEST_F(ConditionTriggersTest, DifficultyRecordsFireOneListEach)
{
    // The two sources get different numbers, 2 and 0, so that a condition reading the wrong one
    // would fire the other list.
    GameManager::smuiGameplayDifficulty = 2;
    GameManager::smuiLowestGameplayDifficultyUsed = 0;
    // Builds one 32-byte condition: a 12-byte header, then source, comparison and value, then the
    // links to its two lists.
    auto condition = [](uint32_t source, uint32_t comparison, uint32_t value, uint32_t yes, uint32_t no) {
        return SubRecordLayout{32,
                               {{DifficultyTrigger::kSourceOffset, source},
                                {DifficultyTrigger::kComparisonOffset, comparison},
                                {DifficultyTrigger::kValueOffset, value}},
                               {{DifficultyTrigger::kTrueListOffset, {{kTarget, yes}}},
                                {DifficultyTrigger::kFalseListOffset, {{kTarget, no}}}}};
    };
    GOGameObj* difficulty =
        MakeTrigger("DifficultyTrigger",
                    TriggerArgs(16).Records(DifficultyTrigger::kConditionsOffset,
                                            {condition(0, 0, 2, kActionA, kActionB),
                                             condition(1, 0, 2, kActionC, kActionD), condition(0, 5, 2, 0xE1, 0xE2)}));
    // One test action works through the records in order and fires one list for each. The first
    // compares 2 with 2 and fires its true list; the second compares 0 with 2 and fires its false
    // list; the third has an unknown comparison, which counts as false.
    EXPECT_EQ(Act(difficulty, DifficultyTrigger::kActionTest), 1u);
    EXPECT_EQ(Fired(), (Ids{kActionA, kActionD, 0xE2}));
}

// --- Spawn -----------------------------------------------------------------------------------------

class OnSpawnTriggerTest : public TriggerFixture {
protected:
    GOGameObj* Spawner(uint32_t wait)
    {
        return MakeTrigger("OnSpawnTrigger", TriggerArgs(24)
                                                 .List(OnSpawnTrigger::kSpawnListOffset, {{kTarget, kActionA}})
                                                 .List(OnSpawnTrigger::kDestroyListOffset, {{kTarget, kActionB}})
                                                 .U32(OnSpawnTrigger::kWaitForHeroOffset, wait));
    }
};

TEST_F(OnSpawnTriggerTest, FiresAtTheFirstFlushAndWhenDestroyed)
{
    GOGameObj* spawner = Spawner(0);
    // Nothing has arrived after Init: the spawn list waits for the queue to be delivered, so other
    // objects can be set up first.
    EXPECT_TRUE(Fired().empty());
    Flush();
    EXPECT_EQ(Fired(), Ids{kActionA});
    EXPECT_TRUE(As<OnSpawnTrigger>(spawner)->HasSpawned());
    Instance(spawner)->Terminate();
    Flush();
    EXPECT_EQ(Fired(), Ids{kActionB});

    // The destroy list depends on the spawn having happened. A trigger that ends before its first
    // flush fires neither list.
    GOGameObj* early = Spawner(0);
    Instance(early)->Terminate();
    Flush();
    EXPECT_TRUE(Fired().empty()) << "destroyed before the flush: nothing";
}

TEST_F(OnSpawnTriggerTest, WaitsForTheHeroInThePostRespawnGroup)
{
    struct Case {
        const char* mpName;
        uint8_t muiSpawnStatus;
        bool mbWaits;
    };
    const Case cases[] = {
        {"hero not spawned yet", GameManager::SPAWNSTATUS_INPLAY, true},
        {"hero already spawned", GameManager::SPAWNSTATUS_RESPAWNED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        GameManager::smuiSpawnStatus = c.muiSpawnStatus;
        GOGameObj* spawner = Spawner(1);
        Flush();
        // Bit 0x8000 is the group the trigger joins while it waits for the hero; with the hero
        // already there it stays out and fires at the flush.
        EXPECT_EQ((Groups(spawner) & 0x8000u) != 0, c.mbWaits);
        EXPECT_EQ(Fired().empty(), c.mbWaits);
        if (!c.mbWaits)
            continue;
        // The message is sent twice, first to the inactive trigger, to show that being ignored
        // does not use up the pending spawn.
        GLAPIGameObj::Activate(spawner->GetHandle(), nullptr, 0);
        Send(spawner, 0x0FD4B3F6, nullptr);
        EXPECT_TRUE(Fired().empty()) << "an inactive object ignores it";
        GLAPIGameObj::Activate(spawner->GetHandle(), nullptr, 1);
        Send(spawner, 0x0FD4B3F6, nullptr);
        EXPECT_EQ(Fired(), Ids{kActionA});
        // Having fired, the trigger leaves the group, so a later respawn does not reach it through
        // the group again.
        EXPECT_EQ(Groups(spawner) & 0x8000u, 0u);
    }
}

// --- Voice-over ------------------------------------------------------------------------------------

class VOTriggerTest : public TriggerFixture {
protected:
    static constexpr uint32_t kEvent = 0xE7E7;
    static constexpr uint32_t kSpeakerName = 0x5EA;

    void SetUp() override
    {
        TriggerFixture::SetUp();
        mVO.Install();
    }

    void TearDown() override
    {
        mVO.Remove();
        TriggerFixture::TearDown();
    }

    // The chance runs from 0 to 1, and the cooldown is drawn between the two limits, with 0 and 0
    // meaning none. No bone is given, so the line is scheduled for the whole object.
    GOGameObj* Voice(float chance, float minCooldown, float maxCooldown, uint32_t speaker = kSpeakerName)
    {
        return MakeTrigger("VOTrigger", TriggerArgs(60)
                                            .U32(VOTrigger::kBoneOffset, 0xFFFFFFFFu)
                                            .F32(VOTrigger::kChanceOffset, chance)
                                            .U32(VOTrigger::kEventOffset, kEvent)
                                            .U32(VOTrigger::kSpeakerOffset, speaker)
                                            .F32(VOTrigger::kMinCooldownOffset, minCooldown)
                                            .F32(VOTrigger::kMaxCooldownOffset, maxCooldown));
    }

    VOManagerDouble mVO;
};

TEST_F(VOTriggerTest, AlwaysWithoutCooldownPlaysEveryTime)
{
    GOGameObj* speaker = Recorder("speaker", kSpeakerName);
    GOGameObj* voice = Voice(1.0f, 0.0f, 0.0f);
    EXPECT_NE(Groups(voice) & 0x2000u, 0u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Act(voice, VOTrigger::kActionPlay), 1u);
    ASSERT_EQ(mVO.Scheduled().size(), 3u);
    EXPECT_EQ(mVO.Scheduled()[0].muiEvent, kEvent);
    EXPECT_EQ(mVO.Scheduled()[0].mhSpeaker, speaker->GetHandle());
    EXPECT_EQ(mVO.Scheduled()[0].muiValue, VO::kWholeObjectKey);
    // The trigger passes itself as the second handle of the request, next to the speaker.
    EXPECT_EQ(mVO.Scheduled()[0].mhSecond, voice->GetHandle());
    EXPECT_EQ(Act(voice, VOTrigger::kActionConsumed), 1u);

    GLAPIGameObj::Activate(voice->GetHandle(), nullptr, 0);
    EXPECT_EQ(Act(voice, VOTrigger::kActionPlay), 0u) << "an inactive trigger does not handle it";
    // The count is still three, so the refused action scheduled nothing.
    EXPECT_EQ(mVO.Scheduled().size(), 3u);
}

TEST_F(VOTriggerTest, ChanceIsDrawnFromTheSharedGenerator)
{
    GOGameObj* never = Voice(0.0f, 0.0f, 0.0f, 0xFFFFFFFFu);
    MathUtil::smRandGen.SetSeed(5);
    EXPECT_EQ(Act(never, VOTrigger::kActionPlay), 1u);
    EXPECT_TRUE(mVO.Scheduled().empty());
    // The state equals the seed, so the shared sequence has not moved. The prediction below starts
    // from seed 5 and relies on this.
    EXPECT_EQ(MathUtil::smRandGen.GetState(), 5u) << "chance 0 draws nothing";

    GOGameObj* half = Voice(0.5f, 0.0f, 0.0f, 0xFFFFFFFFu);
    // A second generator with the same seed predicts the outcome. It stays in step as long as a
    // play action draws exactly one number; an extra draw, say for the zero cooldown, would shift
    // the sequence.
    RandGen expected(5);
    size_t plays = 0;
    for (int i = 0; i < 40; ++i) {
        plays += expected.Randf(0.0f, 1.0f) <= 0.5f ? 1 : 0;
        Act(half, VOTrigger::kActionPlay);
        // Taken at once: a speaker's waiting list holds 8.
        mVO.Scheduled();
    }
    EXPECT_EQ(mVO.Scheduled().size(), plays);
    // The two bounds make sure that the 40 tries contain both plays and refusals, as the
    // comparison would prove little otherwise.
    EXPECT_GT(plays, 0u);
    EXPECT_LT(plays, 40u);
    EXPECT_EQ(mVO.Scheduled()[0].mhSpeaker, kNoGameObjHandle);
}

TEST_F(VOTriggerTest, CooldownIgnoresFiringsUntilTheTimerOrARespawn)
{
    MathUtil::smRandGen.SetSeed(31);
    // The expected cooldown is the first number after the seed. A chance of 1 must therefore not
    // draw, or the trigger would use the second number.
    const float cooldown = RandGen(31).Randf(2.0f, 4.0f);
    GOGameObj* voice = Voice(1.0f, 2.0f, 4.0f);
    EXPECT_EQ(Act(voice, VOTrigger::kActionPlay), 1u);
    // During the cooldown the action is reported as not handled, unlike a failed chance, which
    // returns 1.
    EXPECT_EQ(Act(voice, VOTrigger::kActionPlay), 0u);
    // Stops 0.05 s before the predicted end; the next step of 0.1 s goes 0.05 s past it.
    voice->UpdateTimers(cooldown - 0.05f);
    EXPECT_FALSE(As<VOTrigger>(voice)->IsReady());
    voice->UpdateTimers(0.1f);
    EXPECT_TRUE(As<VOTrigger>(voice)->IsReady());
    EXPECT_EQ(Act(voice, VOTrigger::kActionPlay), 1u);
    // The second play has drawn a cooldown of its own, which the message below ends without time
    // passing.
    EXPECT_EQ(Act(voice, VOTrigger::kActionPlay), 0u);
    Send(voice, 0x13E5F310, nullptr);
    EXPECT_EQ(Act(voice, VOTrigger::kActionPlay), 1u) << "a level respawn makes it ready at once";
    // Three plays were accepted: the first, the one after the timer and the one after the respawn.
    EXPECT_EQ(mVO.Scheduled().size(), 3u);
}

// --- Text --------------------------------------------------------------------------------------------

class DebugGameTextTest : public TriggerFixture {
protected:
    static constexpr uint32_t kStringName = 0x57;
    static constexpr StringHandle kString = 0x10057;
    static constexpr uint32_t kWindowName = 0x3D;
    // The bit is added to a window name to form its handle and removed again for the call log, so
    // kWindowName, 0x3D, is logged as 61.
    static constexpr uint32_t kWindowBit = 0x40000000u;

    // The HUD table holds plain function pointers, which cannot carry the fixture, so they find it
    // here.
    static DebugGameTextTest*& Current()
    {
        static DebugGameTextTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        TriggerFixture::SetUp();
        Current() = this;
        mpPreviousHUD = gpAPIHUD;
        mHUD.FillNotInit();
        // One string name is known. Another name yields kNoString, which makes the trigger fall
        // back to its inline text.
        mHUD.FindStringFromCRC = [](uint32_t name) { return name == kStringName ? kString : HUDTxtChars::kNoString; };
        mHUD.FindHUDWndFromCRC = [](uint32_t name) -> HUDWndHandle { return name | kWindowBit; };
        mHUD.TextWndSetText = &SetText;
        mHUD.TextWndSetString = &SetString;
        mHUD.Activate = [](HUDWndHandle window, bool on) {
            Current()->mCalls.push_back((on ? "On " : "Off ") + std::to_string(window & ~kWindowBit));
        };
        gpAPIHUD = &mHUD;
    }

    void TearDown() override
    {
        // The old table goes back before Current() is cleared, so a HUD call made during the base
        // teardown does not run into a null fixture.
        gpAPIHUD = mpPreviousHUD;
        Current() = nullptr;
        TriggerFixture::TearDown();
    }

    // The trailing dots are needed to match the type of the table entry; the extra arguments are
    // not read.
    static void SetText(HUDWndHandle window, StringHandle text, ...)
    {
        Current()->mCalls.push_back("Text " + std::to_string(window & ~kWindowBit) + " " + std::to_string(text));
    }

    // The window gets its text through "%s".
    static void SetString(HUDWndHandle window, const char* format, ...)
    {
        // With a fixed "%s" a percent sign in the text is plain text and not a format, and there
        // is exactly one argument to fetch below.
        EXPECT_STREQ(format, "%s");
        va_list args;
        va_start(args, format);
        const char* text = va_arg(args, const char*);
        va_end(args);
        Current()->mCalls.push_back("String " + std::to_string(window & ~kWindowBit) + " " + text);
    }

    // A time of 0 leaves the text up until it is hidden. The string name is tried first, and the
    // inline text is used when that name is unknown.
    GOGameObj* Text(float time, uint32_t string, const std::string& inline_, uint32_t window = kWindowName)
    {
        return MakeTrigger("DebugGameText", TriggerArgs(32)
                                                .F32(DebugGameText::kDisplayTimeOffset, time)
                                                .U32(DebugGameText::kStringOffset, string)
                                                .Text(DebugGameText::kInlineTextOffset, inline_)
                                                .List(DebugGameText::kHiddenListOffset, {{kTarget, kActionA}})
                                                .U32(DebugGameText::kWindowOffset, window));
    }

    // Swapping empties the log, so each call returns what happened since the one before.
    std::vector<std::string> Calls()
    {
        std::vector<std::string> calls;
        calls.swap(mCalls);
        return calls;
    }

    APIHUD mHUD{};
    APIHUD* mpPreviousHUD = nullptr;
    std::vector<std::string> mCalls;
};

TEST_F(DebugGameTextTest, ShowsForItsTimeThenHidesOnce)
{
    GOGameObj* text = Text(3.0f, kStringName, "unused");
    // Comparing with the whole mask requires both group bits; a test for non-zero would accept one
    // of them.
    EXPECT_EQ(Groups(text) & 0xC000u, 0xC000u);
    Act(text, DebugGameText::kActionShow);
    Frame(text, 0.1f);
    // The order matters: the text is set before the window is switched on, so the window does not
    // appear with its old contents.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Text 61 " + std::to_string(kString), "On 61"}));
    // 2.9 s stays below the display time of 3 s; the 0.2 s that follow go past it.
    text->UpdateTimers(2.9f);
    Flush();
    EXPECT_TRUE(Fired().empty());
    text->UpdateTimers(0.2f);
    Flush();
    EXPECT_EQ(Fired(), Ids{kActionA});
    EXPECT_EQ(Calls(), std::vector<std::string>{"Off 61"});
    // The hiding is done by the timer, while the state is left in the frame after it.
    Frame(text, 0.1f);
    EXPECT_EQ(CurrentState(text), DebugGameText::kNoState);
    text->UpdateTimers(5.0f);
    Flush();
    EXPECT_TRUE(Fired().empty()) << "a single-shot timer";
}

TEST_F(DebugGameTextTest, InlineTextAndTheDefaultWindow)
{
    GOGameObj* text = Text(0.0f, 0x999, "Hello", 0xFFFFFFFFu);
    Act(text, DebugGameText::kActionShow);
    Frame(text, 0.1f);
    const std::string window = std::to_string(DebugGameText::kDefaultWindow);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"String " + window + " Hello", "On " + window}));
    // With a display time of 0 no timer runs, so 100 s change nothing and the hide action has to
    // end it.
    text->UpdateTimers(100.0f);
    Flush();
    EXPECT_TRUE(Fired().empty()) << "no time: shown until hidden";
    Act(text, DebugGameText::kActionHide);
    Flush();
    EXPECT_EQ(Fired(), Ids{kActionA});
}

TEST_F(DebugGameTextTest, CountTextIsCutToItsBuffer)
{
    struct Case {
        std::string mInline;
        uint32_t muiCount;
        std::string mExpected;
    };
    const std::string longText(300, 'w');
    // The count is appended as "x" and the number, also to an empty text. The 300 characters fill
    // the buffer up to its last byte, which the terminator needs, so the count is cut off
    // completely.
    const Case cases[] = {
        {"Webs", 3,
         "Webs"
         "x3"},
        {"", 12, "x12"},
        {longText, 3, std::string(DebugGameText::kTextBufferSize - 1, 'w')},
    };
    for (const Case& c : cases) {
        GOGameObj* text = Text(0.0f, 0x999, c.mInline);
        uint32_t count = c.muiCount;
        // The count message sets the text at once, without a frame, and does not switch the window
        // on: the log holds the one text call.
        Send(text, DebugGameText::kMsgCount, &count);
        EXPECT_EQ(Calls(), std::vector<std::string>{"String 61 " + c.mExpected});
    }
}

TEST_F(DebugGameTextTest, RespawnClearsWithoutTheListAndSwitchMessage)
{
    GOGameObj* text = Text(3.0f, kStringName, "");
    Act(text, DebugGameText::kActionShow);
    Frame(text, 0.1f);
    Send(text, 0x2DE0D24C, nullptr);
    Frame(text, 0.1f);
    EXPECT_EQ(CurrentState(text), DebugGameText::kNoState);
    // 5 s is past the display time, so the timer of the cancelled text must not fire the hidden
    // list any more.
    text->UpdateTimers(5.0f);
    Flush();
    EXPECT_TRUE(Fired().empty());

    // The switch message carries one byte: 1 shows the text through the state machine in the next
    // frame, 0 hides it. Hiding this way fires the hidden list, which the respawn above does not.
    uint8_t on = 1;
    Send(text, DebugGameText::kMsgSwitch, &on);
    Frame(text, 0.1f);
    EXPECT_TRUE(IsOn(text));
    EXPECT_EQ(CurrentState(text), DebugGameText::STATE_SHOWN);
    uint8_t off = 0;
    Send(text, DebugGameText::kMsgSwitch, &off);
    Flush();
    EXPECT_FALSE(IsOn(text));
    EXPECT_EQ(Fired(), Ids{kActionA});
}

} // namespace

} // namespace ConditionTriggersTest_cpp
