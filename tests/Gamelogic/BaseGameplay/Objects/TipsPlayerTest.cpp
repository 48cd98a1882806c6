// Tips players built from small records of tips, driven by tip actions (sent
// directly or forwarded by the tips manager) and run frame by frame. Voice
// lines are read back from the voice-over manager's waiting lists.
#include "Gamelogic/BaseGameplay/Objects/TipsPlayer.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../Common/Audio/VO/VOManagerDouble.h"
#include "../Trigger/TriggerFixture.h"
#include "Engine/Audio2/ADSoundEnded_MsgData.h"
#include "Gamelogic/BaseGameplay/Manager/TipsManager.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Manager/GlobalLevelController.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace TipsPlayerTest_cpp {

namespace {

using TP = TipsPlayer;
// Marks a tip's text or voice as absent; a tip with neither of them nor a text key is dropped on
// loading.
constexpr uint32_t kNone = 0xFFFFFFFFu;
// Size of one entry in the record, five words; Player() works out its offsets from it.
constexpr uint32_t kEntryBytes = 20;
constexpr uint32_t kHidden = 0x41;
// A quarter second is exact in floating point, so delays of 0.25 and 0.5 take exactly one and two
// frames, with no rounding to upset the frame counts below.
constexpr float kFrame = 0.25f;
constexpr uint32_t kVoice = 0x7001;
constexpr uint32_t kText = 0x7E47;

// Content of one tip before it is written into a record. The defaults give an enabled tip without
// content, delay or required triggers, so a test sets only what it is about; with content added,
// such a tip is due in the first frame.
struct Tip {
    uint32_t name;
    float delay = 0.0f;
    float displayTime = 0.0f;
    uint32_t minCount = 0;
    int32_t repeatCount = 0;
    uint32_t textCRC = kNone;
    uint32_t onlyOnce = 0;
    uint32_t startEnabled = 1;
    std::string textKey;
    uint32_t voice = kNone;

    explicit Tip(uint32_t tipName) : name(tipName) {}
};

// Tips players register in static members of TipsManager, which outlive a test, so the fixture
// clears them before and after each one.
class TipsPlayerTest : public TriggerFixture {
protected:
    void SetUp() override
    {
        TriggerFixture::SetUp();
        ClearManager();
        mVO.Install();
    }

    void TearDown() override
    {
        mVO.Remove();
        TriggerFixture::TearDown();
        // Runs after the base teardown, so whatever that does to the static registry is wiped too.
        ClearManager();
    }

    // Resets the registry, the tip player now playing and the manager's handle. A playing pointer
    // left behind would keep the players of the next test or case from showing anything.
    static void ClearManager()
    {
        for (TipsPlayer*& player : TipsManager::smPlayerData)
            player = nullptr;
        TipsManager::smuiPlayerCount = 0;
        TipsManager::smpTipsPlayingFromTipPlayer = nullptr;
        TipsManager::smhMyHandle = kNoGameObjHandle;
    }

    // A tips player of the tips, in load order: the entries, then the
    // descriptions each entry links.
    GOGameObj* Player(const std::vector<Tip>& tips, uint32_t name = kTriggerName)
    {
        constexpr uint32_t kFirstEntryWord = 5;
        // Words 0 to 4 are the record's own fields, then come the entries, then the descriptions.
        // With two tips the entries start at words 5 and 10 and the descriptions at word 15.
        const uint32_t firstDescWord = kFirstEntryWord + static_cast<uint32_t>(tips.size()) * (kEntryBytes / 4);
        const uint32_t descWords = TP::kDescSize / 4;
        std::vector<SubRecordLayout> entries;
        std::vector<SubRecordLayout> descs;
        for (const Tip& tip : tips) {
            // Only the name is written here; the link to the description is filled in below, once
            // both positions are known.
            entries.push_back({kEntryBytes, {{TP::kEntryName, tip.name}}, {}});
            descs.push_back({TP::kDescSize,
                             {{TP::kDescDelay, FloatBits(tip.delay)},
                              {TP::kDescDisplayTime, FloatBits(tip.displayTime)},
                              {TP::kDescMinCount, tip.minCount},
                              {TP::kDescRepeatCount, static_cast<uint32_t>(tip.repeatCount)},
                              {TP::kDescTextCRC, tip.textCRC},
                              {TP::kDescOnlyOnce, tip.onlyOnce},
                              {TP::kDescStartEnabled, tip.startEnabled},
                              {TP::kDescVOCRC, tip.voice}},
                             {{TP::kDescHideActions, {{kTarget, kHidden}}}}});
        }
        // The record's second field only anchors the descriptions.
        TriggerArgs args(20);
        // The entries must be added before the descriptions, because the word positions worked out
        // above assume that order.
        args.Records(TP::kArgTips, entries).Records(16, descs);
        for (uint32_t i = 0; i < tips.size(); ++i) {
            const uint32_t field = kFirstEntryWord + i * (kEntryBytes / 4) + TP::kEntryDescription / 4;
            const uint32_t desc = firstDescWord + i * descWords;
            // The link is a byte distance counted from the link field itself, not from the start
            // of the record, hence the difference of the two word positions times 4.
            args.U32(field * 4, (desc - field) * 4);
            // Tips without a key get no string at all, so the player can tell them from tips that
            // have one.
            if (!tips[i].textKey.empty())
                args.Text((desc + TP::kDescTextKey / 4) * 4, tips[i].textKey);
        }
        return MakeTrigger("TipsPlayer", args, name);
    }

    // A tip action naming the tips, sent to the object.
    static uint32_t TipAction(GOGameObj* object, uint32_t action, const std::vector<uint32_t>& names)
    {
        // Word 3 holds 4 in its low half and the number of names in its high half. For the names
        // 10 and 99 it is 0x00020004, and word 0, filled in last, becomes 24, the size of six
        // words in bytes.
        std::vector<uint32_t> record{0, action, 1, (4u) | (static_cast<uint32_t>(names.size()) << 16)};
        record.insert(record.end(), names.begin(), names.end());
        record[0] = static_cast<uint32_t>(record.size() * 4);
        ActionContext context(kNoGameObjHandle, 0);
        // The context points into the local vector, so the action has to be sent and handled
        // before this returns; posting it would leave a dangling pointer.
        context.mpAction = reinterpret_cast<const BaseArgs*>(record.data());
        return Send(object, BaseLogic::kMsgDoAction, &context);
    }

    // Sends one action per trigger, so each adds a single count.
    static void Trigger(GOGameObj* player, uint32_t name, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            TipAction(player, TP::kActionIncrementTipsCount, {name});
    }

    // Flushes before each frame, so the player sees what was posted earlier, and once more at the
    // end, so actions fired by the last frame have arrived when a test checks them.
    void Run(GOGameObj* player, int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            Flush();
            Frame(player, kFrame);
        }
        Flush();
    }

    // Finds the name of the tip on show by comparing addresses with the map's values. 0 means
    // none, so no test tip may be named 0.
    static uint32_t OnShow(GOGameObj* player)
    {
        const TP* tips = As<TP>(player);
        for (const TP::TipMap::Entry& entry : tips->GetTips()) {
            if (&entry.mValue == tips->GetTipOnShow())
                return entry.muiKey;
        }
        return 0;
    }

    VOManagerDouble mVO;
};

TEST_F(TipsPlayerTest, LoadsOnlyTipsWithContentOnceEach)
{
    Tip empty{1};
    Tip voice{2};
    voice.voice = kVoice;
    Tip text{3};
    text.textCRC = kText;
    Tip key{4};
    key.textKey = "TIP_KEY";
    Tip duplicate{2};
    duplicate.textCRC = kText;
    GOGameObj* player = Player({empty, voice, text, key, duplicate});
    const TP* tips = As<TP>(player);
    // Five tips go in and three stay: the one without content and the second one named 2 are
    // dropped.
    EXPECT_EQ(tips->GetTips().GetCount(), 3u);
    EXPECT_EQ(tips->FindTip(1), nullptr);
    ASSERT_NE(tips->FindTip(2), nullptr);
    EXPECT_EQ(tips->FindTip(2)->mDesc.muiVOCRC, kVoice) << "the first of a name is kept";
    ASSERT_NE(tips->FindTip(4), nullptr);
    EXPECT_TRUE(tips->FindTip(4)->mbHasTextKey);
    EXPECT_EQ(TipsManager::smuiPlayerCount, 1u);
    EXPECT_EQ(TipsManager::smPlayerData[0], tips);
}

// Counted only while enabled; the delay runs only while nothing is on show;
// the voice line is spoken by the player's camera for this object.
TEST_F(TipsPlayerTest, MinCountDelayAndVoiceLine)
{
    Tip tip{10};
    tip.minCount = 2;
    tip.delay = 0.5f;
    tip.voice = kVoice;
    tip.startEnabled = 0;
    GOGameObj* camera = Recorder("camera", 0xCA3);
    // The voice line's speaker is looked up in this camera slot, so it must be filled before the
    // tip plays.
    PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT] = camera->GetHandle();
    GOGameObj* player = Player({tip});
    // Three triggers would be enough for a MinCount of 2, had the tip been enabled.
    Trigger(player, 10, 3);
    Run(player, 3);
    EXPECT_EQ(As<TP>(player)->FindTip(10)->muiCount, 0u) << "not counted while disabled";
    TipAction(player, TP::kActionSetTipsCanBeShown, {10});
    // Enabling does not bring back the earlier triggers: this is the first that counts, and one of
    // two is not enough however many frames run.
    Trigger(player, 10);
    Run(player, 3);
    EXPECT_EQ(OnShow(player), 0u);
    Trigger(player, 10);
    // Due now: two frames take the delay, the third plays.
    Run(player, 2);
    EXPECT_EQ(OnShow(player), 0u);
    Run(player, 1);
    EXPECT_EQ(OnShow(player), 10u);
    EXPECT_EQ(TipsManager::smpTipsPlayingFromTipPlayer, As<TP>(player));
    const std::vector<VO> lines = VOManagerDouble::TakeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].muiEvent, kVoice);
    EXPECT_EQ(lines[0].mhSpeaker, camera->GetHandle());
    EXPECT_EQ(lines[0].mhSecond, player->GetHandle());
    // A voice tip with a display time is not hidden by time; the line's end
    // hides it in the next flush.
    Run(player, 20);
    EXPECT_EQ(OnShow(player), 10u);
    ADSoundEnded_MsgData ended{kVoice, 1, kNoGameObjHandle};
    Send(player, TP::kMsgSoundEnded, &ended);
    EXPECT_EQ(OnShow(player), 10u);
    Flush();
    EXPECT_EQ(OnShow(player), 0u);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kHidden});
    // Hiding also releases the pointer shared between players, without which no other tip could be
    // shown.
    EXPECT_EQ(TipsManager::smpTipsPlayingFromTipPlayer, nullptr);
}

TEST_F(TipsPlayerTest, TimedTipHidesAfterItsDisplayTime)
{
    Tip tip{10};
    tip.textCRC = kText;
    tip.displayTime = 0.6f;
    GOGameObj* player = Player({tip});
    Run(player);
    EXPECT_EQ(OnShow(player), 10u);
    // Two more frames make 0.5 s, still under 0.6; the third makes 0.75 s and hides the tip.
    Run(player, 2);
    EXPECT_EQ(OnShow(player), 10u);
    Run(player, 1);
    EXPECT_EQ(OnShow(player), 0u);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kHidden});
}

// After a showing a repeating tip needs RepeatCount more triggers; a plain
// one MinCount new triggers; a once-only tip never comes back.
TEST_F(TipsPlayerTest, ComingBackAfterAShowing)
{
    struct Case {
        const char* what;
        int32_t repeat;
        uint32_t onlyOnce;
        int triggersNeeded; // -1 never
    };
    // MinCount is 1 in each case, so the repeating tip's three triggers can only come from its
    // RepeatCount, and the plain tip's single one from MinCount.
    const Case cases[] = {{"repeating", 3, 0, 3}, {"plain", 0, 0, 1}, {"once only", 0, 1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearManager();
        Tip tip{10};
        tip.textCRC = kText;
        tip.minCount = 1;
        tip.repeatCount = c.repeat;
        tip.onlyOnce = c.onlyOnce;
        GOGameObj* player = Player({tip});
        Trigger(player, 10);
        Run(player);
        ASSERT_EQ(OnShow(player), 10u);
        Send(player, TP::kMsgHideTip, nullptr);
        EXPECT_EQ(OnShow(player), 0u);
        // A tip that never returns is given five triggers, more than either of the other cases
        // needs.
        const int tries = c.triggersNeeded < 0 ? 5 : c.triggersNeeded;
        for (int i = 0; i < tries; ++i) {
            Run(player);
            // Checked before each new trigger, so pass i has seen i triggers since the showing.
            // For the repeating tip that covers 0, 1 and 2; the third is given at the end of the
            // last pass, and the run after the loop shows it.
            EXPECT_EQ(OnShow(player), 0u) << "after " << i << " triggers";
            Trigger(player, 10);
        }
        Run(player);
        EXPECT_EQ(OnShow(player), c.triggersNeeded < 0 ? 0u : 10u);
        Send(player, TP::kMsgHideTip, nullptr);
        // Ends this case's player after its tip is hidden, so it no longer takes part when the
        // next case makes one of the same name.
        Instance(player)->Terminate();
    }
}

TEST_F(TipsPlayerTest, DisablingTheTipOnShowHidesIt)
{
    Tip tip{10};
    tip.textCRC = kText;
    GOGameObj* player = Player({tip});
    Run(player);
    ASSERT_EQ(OnShow(player), 10u);
    Flush();
    // Reading the list empties it, so the check below sees only what disabling fires.
    Fired();
    TipAction(player, TP::kActionSetTipsCannotBeShown, {10});
    EXPECT_EQ(OnShow(player), 10u) << "forbidding keeps it on show";
    // No tip is named 99; the unknown name is skipped and the action still counts as handled.
    EXPECT_EQ(TipAction(player, TP::kActionDisableTips, {10, 99}), 1u);
    EXPECT_EQ(OnShow(player), 0u);
    Flush();
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kHidden});
    EXPECT_EQ(TipAction(player, 0x1234, {10}), 0u);
}

// Two due tips: different empty buckets play in load order; two names equal
// modulo the bucket count play the later-loaded first.
TEST_F(TipsPlayerTest, BucketOrderDecidesWhichDueTipPlays)
{
    struct Case {
        uint32_t first;
        uint32_t second;
        uint32_t plays;
    };
    // Neither tip has a delay or a required count, so both are due in the first frame and only the
    // map's order decides. Names 5 and 5 + kBucketCount share a bucket.
    const Case cases[] = {{5, 6, 5}, {5, 5 + TP::kBucketCount, 5 + TP::kBucketCount}};
    for (const Case& c : cases) {
        ClearManager();
        Tip a{c.first};
        a.textCRC = kText;
        Tip b{c.second};
        b.textCRC = kText;
        GOGameObj* player = Player({a, b});
        Run(player);
        EXPECT_EQ(OnShow(player), c.plays);
        Send(player, TP::kMsgHideTip, nullptr);
        Instance(player)->Terminate();
    }
}

// One tip on show across players: the second waits, its delay frozen.
TEST_F(TipsPlayerTest, OneTipOnShowAcrossPlayers)
{
    Tip a{10};
    a.textCRC = kText;
    // Needing a trigger keeps the first tip from coming straight back once it is hidden in frame
    // 3.
    a.minCount = 1;
    Tip b{20};
    b.textCRC = kText;
    b.delay = 0.25f;
    GOGameObj* first = Player({a}, 0x7101);
    GOGameObj* second = Player({b}, 0x7102);
    Trigger(first, 10);
    std::vector<std::string> trace;
    for (int frame = 0; frame < 6; ++frame) {
        if (frame == 3)
            Send(first, TP::kMsgHideTip, nullptr);
        Run(first);
        Run(second);
        trace.push_back(std::to_string(OnShow(first)) + "/" + std::to_string(OnShow(second)));
    }
    // The second tip spends frame 3 on its 0.25 s delay and shows in frame 4. Had the delay run
    // while the first was on show, frame 3 would already read 0/20.
    EXPECT_EQ(trace, (std::vector<std::string>{"10/0", "10/0", "10/0", "0/0", "0/20", "0/20"}));
}

TEST_F(TipsPlayerTest, ManagerForwardsActionsAndResetsOnRespawn)
{
    GOGameObj* manager = Game("TipsManager");
    Tip tip{10};
    tip.textCRC = kText;
    tip.minCount = 1;
    GOGameObj* first = Player({tip}, 0x7101);
    GOGameObj* second = Player({tip}, 0x7102);
    ASSERT_EQ(TipsManager::smuiPlayerCount, 2u);
    EXPECT_EQ(TipsManager::smPlayerData[0], As<TP>(first));
    EXPECT_EQ(TipsManager::smPlayerData[1], As<TP>(second));
    EXPECT_EQ(TipAction(manager, TipsManager::kActionIncrementTipsCount, {10}), 1u);
    EXPECT_EQ(As<TP>(first)->FindTip(10)->muiCount, 1u);
    EXPECT_EQ(As<TP>(second)->FindTip(10)->muiCount, 1u);
    EXPECT_EQ(TipAction(manager, TipsManager::kActionSetTipsCannotBeShown, {10}), 1u);
    // Forbidding a tip clears mbEnabled, while disabling it, further down, clears mbCanBeShown and
    // also hides it.
    EXPECT_FALSE(As<TP>(second)->FindTip(10)->mbEnabled);
    EXPECT_EQ(TipAction(manager, TipsManager::kActionSetTipsCanBeShown, {10}), 1u);
    // No new trigger is given, so the tip can only show because its count of 1 survived being
    // forbidden and allowed again.
    Run(first);
    ASSERT_EQ(OnShow(first), 10u);
    EXPECT_EQ(TipAction(manager, TipsManager::kActionDisableTips, {10}), 1u);
    EXPECT_EQ(OnShow(first), 0u);
    EXPECT_FALSE(As<TP>(second)->FindTip(10)->mbCanBeShown);
    EXPECT_EQ(TipAction(manager, 0x1234, {10}), 0u);
    // Clears out the hide action of the disabling above, which would otherwise be taken for one
    // fired by the reset.
    Flush();
    Fired();
    Send(manager, GlobalLevelController::kMsgLevelRespawn, nullptr);
    Flush();
    EXPECT_TRUE(As<TP>(second)->FindTip(10)->mbCanBeShown);
    EXPECT_EQ(As<TP>(second)->FindTip(10)->muiCount, 0u);
    EXPECT_TRUE(Fired().empty()) << "a reset fires no hide actions";
    Instance(first)->Terminate();
    EXPECT_EQ(TipsManager::smuiPlayerCount, 1u);
    // The list closes up when a player ends: the second moves from slot 1 to slot 0.
    EXPECT_EQ(TipsManager::smPlayerData[0], As<TP>(second));
}

TEST_F(TipsPlayerTest, SecondManagerRemovesItselfAndKeepsThePlayers)
{
    GOGameObj* first = Game("TipsManager");
    Tip tip{10};
    tip.textCRC = kText;
    Player({tip});
    ASSERT_EQ(TipsManager::smuiPlayerCount, 1u);
    GOGameObj* second = Game("TipsManager");
    EXPECT_TRUE(Killed(second) || GLAPIGameObj::IsKilled(second->GetHandle(), nullptr));
    EXPECT_FALSE(GLAPIGameObj::IsKilled(first->GetHandle(), nullptr));
    EXPECT_EQ(TipsManager::smhMyHandle, first->GetHandle());
    EXPECT_EQ(TipsManager::smuiPlayerCount, 1u);
    // Ending the surplus manager must leave the shared handle alone, since it belongs to the first
    // one.
    Instance(second)->Terminate();
    EXPECT_EQ(TipsManager::smhMyHandle, first->GetHandle());
    // The first manager has to stay in the respawn group to keep receiving the message that resets
    // the tips.
    EXPECT_NE(GLAPIGameObj::GetGroupMask(first->GetHandle(), nullptr) & GlobalLevelController::kGroupLevelRespawn, 0u);
}

TEST_F(TipsPlayerTest, ASixthPlayerIsNotRegistered)
{
    Tip tip{10};
    tip.textCRC = kText;
    // Makes one player more than the registry holds, each under its own name; the last is created
    // but the count stays at the limit.
    for (uint32_t i = 0; i < TipsManager::kMaxPlayers + 1; ++i)
        Player({tip}, 0x7101 + i);
    EXPECT_EQ(TipsManager::smuiPlayerCount, TipsManager::kMaxPlayers);
}

} // namespace

} // namespace TipsPlayerTest_cpp
