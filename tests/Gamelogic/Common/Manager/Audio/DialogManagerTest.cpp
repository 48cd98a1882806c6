// Dialogues: a manager starting copies of the template player, lines
// scheduled through the real voice-over manager one after the other, the
// drawn pauses before each line's start actions, skips, stops, busy or dead
// speakers and the idle watchdog, as traces of sounds, actions and notices.
#include "Gamelogic/Common/Manager/Audio/DialogManager.h"

#include <gtest/gtest.h>

#include "../../Audio/VO/VOFixture.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Common/Manager/Audio/DialogPlayer.h"
#include "Gamelogic/Main/Math/RandGen.h"

namespace DialogManagerTest_cpp {

namespace {

using Lines = std::vector<std::string>;
using DM = DialogManager;
using DP = DialogPlayer;

constexpr uint32_t kBus = 0xB0A;
constexpr uint32_t kDialogue = 0xD1A;
constexpr uint32_t kTarget = 0x7A6;
constexpr uint32_t kSpeakerA = 0x5A;
constexpr uint32_t kSpeakerB = 0x5B;
// SetUp seeds the game's generator with this value and a test can seed its own with it, which
// makes the drawn pauses predictable.
constexpr uint32_t kSeed = 12345;
// Word counts of one line and one action in a dialogue block. Dialogue computes its offsets from
// them, so its two initializer lists must stay exactly 11 and 8 words long.
constexpr uint32_t kLineWords = 11;
constexpr uint32_t kActionWords = 8;

// A speaker of kNone gives the line to the hero. Equal pause bounds mean a fixed pause, with no
// random draw.
struct LineSpec {
    uint32_t event;
    uint32_t speaker;
    float minPause;
    float maxPause;
};

// Runs the dialogue manager and its players on the real voice-over manager. Just the copying of
// the template is replaced, so that each player made is known to the test.
class DialogManagerTest : public VOFixture {
protected:
    void SetUp() override
    {
        VOFixture::SetUp();
        // The Copy function below captures nothing and reaches the fixture through Self(), so this
        // has to be set before anything is copied.
        Self() = this;
        mpSavedGameObj = gpAPIGameObj;
        // The whole table is copied first, so the functions other than Copy keep working as
        // before.
        mGameObj = *gpAPIGameObj;
        mGameObj.Copy = [](GameObjHandle source, GetObjParams* p, const BaseArgs* args,
                           unsigned int flags) -> GameObjHandle {
            DialogManagerTest& self = *Self();
            // Copies of other objects go on to the saved function.
            if (source != self.mTemplate->GetHandle())
                return self.mpSavedGameObj->Copy(source, p, args, flags);
            GOGameObj* player = self.Make("DialogPlayer", {0, 0x4A5C, 1});
            // Players are numbered in the order they are copied, which need not be the number of
            // their slot.
            self.mPlayers.push_back(player);
            self.mNames[player->GetHandle()] = "player" + std::to_string(self.mPlayers.size() - 1);
            return player->GetHandle();
        };
        gpAPIGameObj = &mGameObj;
        MathUtil::smRandGen.SetSeed(kSeed);

        Manager({{0, 1.0f, 0, kLong, 4, 0, 0, kBus, 0}});
        // Gives a known event to as many lines as the longest dialogue built by these tests, which
        // has kMaxLines of them.
        for (uint32_t event = 0xE0; event < 0xE0 + DP::kMaxLines; ++event)
            AddEvent(event, kBus);
        mTemplate = Named(DM::kTemplateName);
        mA = Named(kSpeakerA);
        mNames[mA->GetHandle()] = "a";
        mB = Named(kSpeakerB);
        mNames[mB->GetHandle()] = "b";
        mHero = Speaker("hero");
        PlayerData::smPlayerInfo.mhHero = mHero->GetHandle();
        // The target's label is empty, so its actions read "act 5000", while notices to the
        // requester carry its name in front.
        Noter(Named(kTarget), "");
        mRequester = Speaker("requester");
        Noter(mRequester, "requester ");
        mDialogs = Make("DialogManager", {0, 0x4A5C, 1}, DP::kDialogManagerName);
    }

    void TearDown() override
    {
        // mGameObj dies with the fixture, so the global goes back to the saved table first.
        gpAPIGameObj = mpSavedGameObj;
        VOFixture::TearDown();
        Self() = nullptr;
    }

    static DialogManagerTest*& Self()
    {
        static DialogManagerTest* self = nullptr;
        return self;
    }

    // Notes the actions and the dialogue notices the object gets.
    void Noter(GOGameObj* object, const std::string& label)
    {
        Logic(object)->mOnMessage = [this, label](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            // Read as words only in the notice cases: word 0 is the dialogue and, for the line
            // notices, word 1 is the line. An action message carries an ActionContext instead.
            const auto* words = static_cast<const uint32_t*>(data);
            switch (id) {
            case TriggerUtil::kMsgDoAction:
                mNotes.push_back(label + "act " + Hex(static_cast<const ActionContext*>(data)->mpAction->muiTypeId));
                return 1u;
            case DP::kMsgRequesterLineStarted:
                mNotes.push_back(label + "line started " + Hex(words[0]) + " " + std::to_string(words[1]));
                return 1u;
            case DP::kMsgRequesterLineSkipped:
                mNotes.push_back(label + "line skipped " + Hex(words[0]) + " " + std::to_string(words[1]));
                return 1u;
            case DM::kMsgDialogFinished:
                mNotes.push_back(label + "finished " + Hex(words[0]));
                return 1u;
            case DM::kMsgDialogStopped:
                mNotes.push_back(label + "stopped " + Hex(words[0]));
                return 1u;
            case DM::kMsgAllDialogsStopped:
                mNotes.push_back(label + "all stopped " + Hex(words[0]));
                return 1u;
            default:
                return logic.BaseLogic::HandleMessage(id, data);
            }
        };
    }

    // The dialogue block: lines with one start action (0x5000 + line) and
    // one end action (0xE000 + line) each, sent to the target object.
    void Dialogue(uint32_t name, const std::vector<LineSpec>& lines, float chance = 1.0f)
    {
        const uint32_t count = static_cast<uint32_t>(lines.size());
        // The seven words written next: three of header, the array word at word 3, two zeros and
        // the chance.
        constexpr uint32_t kFirstLine = 7;
        std::vector<uint32_t> words = {0, 0xD1A, 1, ArrayWord(3, kFirstLine, count), 0, 0, Word(chance)};
        // The actions follow behind the last line. With three lines they start at word 7 + 3 * 11
        // = 40.
        const uint32_t actions = kFirstLine + count * kLineWords;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t at = kFirstLine + i * kLineWords;
            const uint32_t start = actions + i * 2 * kActionWords;
            const LineSpec& l = lines[i];
            // The array words for the start and end actions are words 8 and 9 of the line, and
            // each is given its own position in the block along with that of its action.
            words.insert(words.end(),
                         {kLineWords * 4, 0x11E, 1, kNone, l.speaker, Word(l.minPause), Word(l.maxPause), 0,
                          ArrayWord(at + 8, start, 1), ArrayWord(at + 9, start + kActionWords, 1), l.event});
        }
        // Has to append in the order the offsets above assume: line by line, the start action
        // before the end action.
        for (uint32_t i = 0; i < count; ++i) {
            for (uint32_t id : {0x5000 + i, 0xE000 + i})
                words.insert(words.end(), {20, 0xAC7, 1, kTarget, 4, 12, id, 1});
        }
        AddBlock(name, words);
    }

    // Calls the manager directly, so a test gets the result at once; false means the dialogue was
    // refused.
    bool Start(uint32_t dialogue) { return As<DM>(mDialogs)->StartDialogImp(dialogue, mRequester->GetHandle()); }

    // The player's pending state change and one update of step seconds.
    void Run(uint32_t player, float step) { Frame(mPlayers[player], step); }

    DP* Player(uint32_t i) { return As<DP>(mPlayers[i]); }

    // The pauses the seeded generator gives, in order.
    static float Drawn(RandGen& generator, float low, float high)
    {
        // The generator's 0 gives low and 32767 gives high: 0.5 to 1.5 with a draw of 0 is 0.5.
        // The arithmetic has to match the player's for the pauses to compare equal.
        return low + static_cast<float>(generator.Rand()) / 32767.0f * (high - low);
    }

    APIGameObj mGameObj{};
    APIGameObj* mpSavedGameObj = nullptr;
    GOGameObj* mTemplate = nullptr;
    GOGameObj* mA = nullptr;
    GOGameObj* mB = nullptr;
    GOGameObj* mHero = nullptr;
    GOGameObj* mRequester = nullptr;
    GOGameObj* mDialogs = nullptr;
    std::vector<GOGameObj*> mPlayers;
};

} // namespace

TEST_F(DialogManagerTest, ThreeLinesPlayInOrderWithTheDrawnPausesBeforeTheirStartActions)
{
    Dialogue(kDialogue, {{0xE0, kSpeakerA, 0.5f, 1.5f}, {0xE1, kSpeakerB, 1.0f, 1.0f}, {0xE2, kNone, 0.0f, 0.0f}});
    RandGen draws(kSeed);
    ASSERT_TRUE(Start(kDialogue));
    ASSERT_EQ(mPlayers.size(), 1u);
    EXPECT_EQ(As<DM>(mDialogs)->GetSlot(0).mhPlayer, mPlayers[0]->GetHandle());
    // The sound starts and the requester hears of it at once, but no action shows up: the pause
    // before the start actions still has to run.
    EXPECT_EQ(Step(), (Lines{"play e0 by a as 0", "requester line started d1a 0"}));

    // Line 0 started: the pause before its start actions is drawn.
    Run(0, 0.0f);
    const float first = Drawn(draws, 0.5f, 1.5f);
    EXPECT_FLOAT_EQ(Player(0)->GetPauseLeft(), first);
    // Stops 0.01 seconds short of the pause, where nothing may fire; the next 0.02 seconds go past
    // it.
    Run(0, first - 0.01f);
    EXPECT_EQ(Step(), Lines{});
    Run(0, 0.02f);
    EXPECT_EQ(Step(), (Lines{"act 5000"}));

    // Its end: its end actions, the next line on the next speaker.
    End(0);
    EXPECT_EQ(Step(), (Lines{"play e1 by b as 1", "act e000", "requester line started d1a 1"}));
    Run(0, 0.0f);
    EXPECT_FLOAT_EQ(Player(0)->GetPauseLeft(), 1.0f) << "equal bounds draw nothing";
    Run(0, 1.01f);
    EXPECT_EQ(Step(), (Lines{"act 5001"}));

    // The last line is the player's. The end of line 1 finds the player
    // still in its timer state: line 2's pause of 0 fires its start actions
    // at once, and they do not fire again when the line starts.
    End(1);
    EXPECT_EQ(Step(), (Lines{"play e2 by hero as 2", "act e001", "act 5002", "requester line started d1a 2"}));
    Run(0, 0.0f);
    EXPECT_EQ(Step(), Lines{});
    End(2);
    // After the last line's end action the requester gets the finished notice, and the player is
    // killed and its slot freed.
    EXPECT_EQ(Step(), (Lines{"act e002", "requester finished d1a"}));
    EXPECT_TRUE(Killed(mPlayers[0]));
    EXPECT_EQ(As<DM>(mDialogs)->GetSlot(0).mhPlayer, kNoGameObjHandle);
}

TEST_F(DialogManagerTest, ChanceZeroSucceedsWithoutPlayingAndSixtyFourLinesAreRefused)
{
    Dialogue(kDialogue, {{0xE0, kSpeakerA, 0.0f, 0.0f}}, 0.0f);
    // Losing the chance roll is a success for the caller, though no player is copied for it.
    EXPECT_TRUE(Start(kDialogue));
    EXPECT_TRUE(mPlayers.empty());

    std::vector<LineSpec> many;
    for (uint32_t i = 0; i < DP::kMaxLines; ++i)
        many.push_back({0xE0 + i, kSpeakerA, 0.0f, 0.0f});
    Dialogue(0xD1B, many);
    // A dialogue must have fewer than kMaxLines lines; with one line taken away the same list is
    // accepted.
    EXPECT_FALSE(Start(0xD1B));
    many.pop_back();
    Dialogue(0xD1C, many);
    EXPECT_TRUE(Start(0xD1C));
    EXPECT_EQ(Player(0)->GetLineCount(), DP::kMaxLines - 1);
    EXPECT_FALSE(Start(0x0BAD)) << "an unknown dialogue";
    // A start without any dialogue name is refused as well.
    EXPECT_FALSE(As<DM>(mDialogs)->StartDialogImp(kNone, kNoGameObjHandle));
}

TEST_F(DialogManagerTest, SkippingTheSecondOfThreeLinesFiresWhatIsLeft)
{
    Dialogue(kDialogue, {{0xE0, kSpeakerA, 0.0f, 0.0f}, {0xE1, kSpeakerB, 0.0f, 0.0f}, {0xE2, kSpeakerA, 0.0f, 0.0f}});
    ASSERT_TRUE(Start(kDialogue));
    Step();
    Run(0, 0.0f);
    End(0);
    Step();
    Run(0, 0.0f);
    EXPECT_EQ(Step(), (Lines{"act 5001"}));
    // Line 1's start actions fired already: its end actions and both of
    // line 2's fire.
    VOManager::ClearVO(VO(0xE1, mB->GetHandle()));
    EXPECT_EQ(Step(), (Lines{"stop 1", "act e001", "act 5002", "act e002", "requester line skipped d1a 1"}));
    // The player has let go of its dialogue: no current line and no lines left.
    EXPECT_EQ(Player(0)->GetCurrentLine(), DP::kNoLine);
    EXPECT_EQ(Player(0)->GetLineCount(), 0u);
}

TEST_F(DialogManagerTest, ASkipBeforeTheStartActionsFiresThemToo)
{
    Dialogue(kDialogue, {{0xE0, kSpeakerA, 2.0f, 2.0f}, {0xE1, kSpeakerB, 0.0f, 0.0f}});
    ASSERT_TRUE(Start(kDialogue));
    Step();
    Run(0, 0.0f);
    VOManager::ClearVO(VO(0xE0, mA->GetHandle()));
    // Nothing has fired yet, so both actions of both lines come out, in order.
    EXPECT_EQ(Step(),
              (Lines{"stop 0", "act 5000", "act e000", "act 5001", "act e001", "requester line skipped d1a 0"}));
}

TEST_F(DialogManagerTest, ABusyOrDeadSpeakerEndsTheDialogueFiringEveryTrigger)
{
    // The same expectations hold for both reasons a speaker cannot talk.
    struct Case {
        const char* what;
        bool busy;
    };
    // Both passes run in one fixture, so players and sounds pile up; the code below therefore
    // takes the last of each.
    for (const Case& c : {Case{"busy", true}, Case{"killed", false}}) {
        SCOPED_TRACE(c.what);
        GOGameObj* speaker = Named(0x5C);
        if (c.busy)
            Logic(speaker)->mOnMessage = [](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
                // Just the busy question is answered, by setting the byte it points to; other
                // messages keep the base behaviour.
                if (id != DP::kMsgAskBusy)
                    return logic.BaseLogic::HandleMessage(id, data);
                *static_cast<uint8_t*>(data) = 1;
                return 1u;
            };
        else
            GLAPIGameObj::Kill(speaker->GetHandle(), nullptr);
        Dialogue(kDialogue, {{0xE0, kSpeakerA, 0.0f, 0.0f}, {0xE1, 0x5C, 0.0f, 0.0f}});
        ASSERT_TRUE(Start(kDialogue));
        Step();
        Run(static_cast<uint32_t>(mPlayers.size() - 1), 0.0f);
        EXPECT_EQ(Step(), (Lines{"act 5000"}));
        End(static_cast<uint32_t>(mSoundEvents.size() - 1));
        EXPECT_EQ(Step(), (Lines{"act e000", "act 5001", "act e001"}));
        EXPECT_EQ(Player(static_cast<uint32_t>(mPlayers.size() - 1))->GetLineCount(), 0u);
    }
}

TEST_F(DialogManagerTest, TheWatchdogEndsADialogueWhoseLineStoppedPlaying)
{
    Dialogue(kDialogue, {{0xE0, kSpeakerA, 0.0f, 0.0f}, {0xE1, kSpeakerB, 0.0f, 0.0f}});
    ASSERT_TRUE(Start(kDialogue));
    Step();
    Run(0, 0.0f);
    Step();
    // Together 5.5 seconds, long enough for the watchdog to act if the line were silent.
    Run(0, 3.0f);
    Run(0, 2.5f);
    EXPECT_EQ(Step(), Lines{}) << "the line still plays";
    // The sound is gone without its end reaching the player.
    VOManager::smPlayingVOs.Clear();
    // The silence counts from when the line stopped playing: 3 seconds are not enough, and the 2.5
    // that follow bring it past the limit.
    Run(0, 3.0f);
    EXPECT_EQ(Step(), Lines{});
    Run(0, 2.5f);
    EXPECT_EQ(Step(), (Lines{"act e000", "act 5001", "act e001"}));
    EXPECT_EQ(Player(0)->GetLineCount(), 0u);
}

TEST_F(DialogManagerTest, StopAndStopAllTellTheRequesterAndFreeTheSlots)
{
    Dialogue(kDialogue, {{0xE0, kSpeakerA, 0.0f, 0.0f}});
    Dialogue(0xD1B, {{0xE1, kSpeakerB, 0.0f, 0.0f}});
    ASSERT_TRUE(Start(kDialogue));
    ASSERT_TRUE(Start(0xD1B));
    Step();
    uint32_t stop = kDialogue;
    EXPECT_EQ(Send(mDialogs, DM::kMsgStop, &stop), 1u);
    // A stop cuts the sound and fires no end action, unlike a skip. The other dialogue goes on.
    EXPECT_EQ(Step(), (Lines{"stop 0", "requester stopped d1a"}));
    EXPECT_TRUE(Killed(mPlayers[0]));
    EXPECT_EQ(As<DM>(mDialogs)->GetSlot(0).mhPlayer, kNoGameObjHandle);
    EXPECT_EQ(Send(mDialogs, DM::kMsgStopAll, nullptr), 1u);
    // Needs no payload. The notice names the dialogue that was stopped, here the one still
    // running.
    EXPECT_EQ(Step(), (Lines{"stop 1", "requester all stopped d1b"}));
    EXPECT_TRUE(Killed(mPlayers[1]));
}

TEST_F(DialogManagerTest, ASixthDialogueWithFiveRunningIsRefused)
{
    std::vector<uint32_t> names;
    // Builds one dialogue more than there are slots, each with a single line and an event of its
    // own.
    for (uint32_t i = 0; i < DM::kSlotCount + 1; ++i) {
        names.push_back(0xD10 + i);
        Dialogue(names.back(), {{0xE0 + i, kSpeakerA, 0.0f, 0.0f}});
    }
    for (uint32_t i = 0; i < DM::kSlotCount; ++i)
        ASSERT_TRUE(Start(names[i]));
    // Refused for want of a slot, before the template is copied, so the count of players stays the
    // same.
    EXPECT_FALSE(Start(names.back()));
    EXPECT_EQ(mPlayers.size(), DM::kSlotCount) << "no player was copied";
    // Slots are filled from 0 up, so slot and player numbers agree here, and the refused start has
    // not touched the running players.
    for (uint32_t i = 0; i < DM::kSlotCount; ++i) {
        EXPECT_EQ(As<DM>(mDialogs)->GetSlot(i).mhPlayer, mPlayers[i]->GetHandle());
        EXPECT_FALSE(Killed(mPlayers[i]));
    }
    // A stopped dialogue frees its slot.
    uint32_t stop = names[2];
    Send(mDialogs, DM::kMsgStop, &stop);
    Step();
    EXPECT_TRUE(Start(names.back()));
    // The new player takes the freed slot 2 and the others stay where they were.
    EXPECT_EQ(As<DM>(mDialogs)->GetSlot(2).mhPlayer, mPlayers.back()->GetHandle());
    // So does one whose line was skipped (its player reset itself): the
    // idle player goes.
    EXPECT_FALSE(Start(names[2]));
    // 0xE0 is the line of the first dialogue, so the player in slot 0 is the one that goes idle.
    VOManager::ClearVO(VO(0xE0, mA->GetHandle()));
    Step();
    ASSERT_TRUE(Start(names[2]));
    EXPECT_TRUE(Killed(mPlayers[0]));
    // The new player sits in slot 0, in place of the idle one.
    EXPECT_EQ(As<DM>(mDialogs)->GetSlot(0).mhPlayer, mPlayers.back()->GetHandle());
}

} // namespace DialogManagerTest_cpp
