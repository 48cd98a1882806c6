/*
 * Tests how the manager answers health events sent as messages: which event it holds as current,
 * which message and sound it gives the hero, and when the near-death prompt goes up or comes down.
 * The fixture swaps in its own HUD table and registers four sounds, EventMgr builds a manager from
 * a hand-laid argument block, and Trigger sends it one event. The tests then read back the calls
 * that the base fixture recorded. The current event and the active sound are static on the manager
 * class, so a result depends on the triggers before it.
 */
#include "Gamelogic/BaseGameplay/HealthSystem/HealthEventManager.h"

#include <gtest/gtest.h>

#include <string>

#include "Engine/GameLogic/GLAPIHUD.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "HealthSystemFixture.h"

namespace HealthEventManagerTest_cpp {

namespace {

using HEM = HealthEventManager;

// The low hex digit of each id equals its event number, which lets Sounds() print 0x50D3 as "play
// 3".
constexpr uint32_t kEventSounds[HEM::EVENT_COUNT] = {0x50D0, 0x50D1, 0x50D2, 0x50D3};
constexpr StringHandle kPromptText = 0x00300007;

class HealthEventManagerTest : public HealthSystemFixture {
protected:
    void SetUp() override
    {
        HealthSystemFixture::SetUp();
        // The HUD family answers the prompt text's hash with its handle.
        mpPreviousHUD = gpAPIHUD;
        mHUD.FillNotInit();
        mHUD.FindStringFromCRC = [](uint32_t id) {
            return id == HEM::kNearDeathPromptString ? kPromptText : HEM::kNoHudString;
        };
        gpAPIHUD = &mHUD;
        // An id that is not in mAudioEvents counts as a missing resource, which a later test
        // relies on with 0xBAD.
        for (uint32_t sound : kEventSounds)
            mAudioEvents.insert(sound);
        mhAudioManager = Built("audio")->GetHandle();
        AudioUtil::smhAudioManager = mhAudioManager;
        // The near-death prompt is held back at zero health, so the tests start from a living
        // value.
        HealthManager::smuiCurrentHealth = 10;
    }

    void TearDown() override
    {
        // Removing the flag here rather than in the test body means it also happens when an ASSERT
        // leaves the test early.
        if (muiBusyKey != 0)
            GameStateManager::RemoveBusyFlag(muiBusyKey);
        // mHUD is a member of the fixture, so the global must stop pointing at it before the
        // fixture is destroyed.
        gpAPIHUD = mpPreviousHUD;
        HealthSystemFixture::TearDown();
    }

    // Four per-event records of 28 bytes from byte 16, each linking at its
    // byte 24 to a 16-byte sound record from byte 128.
    GOGameObj* EventMgr(const uint32_t (&sounds)[HEM::EVENT_COUNT] = kEventSounds)
    {
        // The low half is an offset counted from this field, the high half the number of records.
        // The field sits at byte 12, so an offset of 4 leads to byte 16.
        std::vector<uint32_t> fields = {4u | (HEM::EVENT_COUNT << 16)};
        // A link counts from its own byte. Record i has its link at 40 + 28 * i and its sound
        // record at 128 + 16 * i, so the distance is 88 - 12 * i. For record 1 that is 68 + 76 =
        // 144.
        for (uint32_t i = 0; i < HEM::EVENT_COUNT; ++i)
            fields.insert(fields.end(), {28, 0xE7, 1, 0, 0, 0, 88 - 12 * i});
        for (uint32_t sound : sounds)
            fields.insert(fields.end(), {16, 0x50, 1, sound});
        return Manager("HealthEventManager", fields);
    }

    void Trigger(GOGameObj* manager, uint8_t ignore, uint32_t event)
    {
        HEM::HealthTriggerData trigger{ignore, event};
        Send(manager, HEM::kMsgTriggerEvent, &trigger);
    }

    // The audio calls as "play 0x50D3", "stop", "pause".
    std::vector<std::string> Sounds() const
    {
        std::vector<std::string> out;
        for (const AudioCall& call : mAudioCalls) {
            std::string line = call.what;
            if (line == "play")
                line += " " + std::to_string(call.value & 0xF);
            out.push_back(line);
        }
        return out;
    }

    unsigned int muiBusyKey = 0;
    APIHUD mHUD{};
    APIHUD* mpPreviousHUD = nullptr;
};

TEST_F(HealthEventManagerTest, ConstructionRecordsTheHandleAndPrompt)
{
    GOGameObj* manager = EventMgr();
    EXPECT_EQ(HEM::smhHealthEventManagerHandle, manager->GetHandle());
    EXPECT_EQ(HEM::muiCurrentEvent, HEM::EVENT_NONE);
    EXPECT_EQ(HEM::mhNearDeathWarningButtonHudString, kPromptText);
}

TEST_F(HealthEventManagerTest, TriggerSequence)
{
    // The steps share one manager and build on each other's current event. The third step clears
    // the event but leaves sound 3 playing, so the "stop" appears only in the fourth step, just
    // before "play 0".
    struct Step {
        uint8_t ignore;
        uint32_t event;
        uint32_t current;
        std::vector<int> heroEvents;
        std::vector<std::string> sounds;
        size_t prompts;
        size_t removed;
    };
    // Each step lists what it adds.
    const Step steps[] = {
        {1, 3, 3, {3}, {"play 3"}, 0, 1},
        {1, 3, 3, {}, {}, 0, 0},                  // repeat with the ignore byte: nothing
        {0, 3, 4, {}, {}, 0, 0},                  // repeat without: off, no event left
        {1, 0, 0, {0}, {"stop", "play 0"}, 1, 0}, // near death shows the prompt
        {1, 1, 1, {1}, {"stop", "play 1"}, 0, 1},
        {1, 2, 2, {2}, {"stop", "play 2"}, 0, 1},
        {1, 7, 2, {}, {}, 0, 0}, // no such event
    };
    GOGameObj* manager = EventMgr();
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(i);
        // Clearing the records but not the manager's state makes the expectations cover this step
        // alone.
        mHeroMessages.clear();
        mAudioCalls.clear();
        mPrompts.clear();
        mRemovedPrompts.clear();
        Trigger(manager, s.ignore, s.event);
        EXPECT_EQ(HEM::muiCurrentEvent, s.current);
        std::vector<int> events;
        for (const Message& m : mHeroMessages)
            if (m.id == HEM::kMsgHeroEvent)
                events.push_back(m.payload[0]);
        EXPECT_EQ(events, s.heroEvents);
        EXPECT_EQ(Sounds(), s.sounds);
        EXPECT_EQ(mPrompts.size(), s.prompts);
        // Events 1 to 3 remove the prompt when they become current, even if none is up, as in the
        // first step.
        EXPECT_EQ(mRemovedPrompts, std::vector<uint32_t>(s.removed, HEM::kPromptPriority));
    }
    // The near-death prompt carries its text at priority 1; sounds stop
    // with a half-second linear fade of kind 1.
    Trigger(manager, 1, 0);
    ASSERT_EQ(mPrompts.size(), 1u);
    EXPECT_EQ(mPrompts[0].first, kPromptText);
    EXPECT_EQ(mPrompts[0].second, HEM::kPromptPriority);
    // The loop ended with the sound of event 2 active, so the stop is recorded first and the new
    // play after it.
    ASSERT_FALSE(mAudioCalls.empty());
    EXPECT_EQ(std::string(mAudioCalls[0].what), "stop");
    EXPECT_EQ(mAudioCalls[0].value, 1u);
    EXPECT_FLOAT_EQ(mAudioCalls[0].fade, HEM::kSoundFadeOut);
    EXPECT_EQ(mAudioCalls[0].curveOrFlags, static_cast<uint32_t>(AD_CURVE_LINEAR));
}

TEST_F(HealthEventManagerTest, NearDeathPromptOnlyWhenThePlayerCanAct)
{
    struct Case {
        const char* name;
        uint8_t bossFight;
        uint32_t health;
        uint8_t power;
        uint8_t backpack;
        bool shown;
    };
    // Each blocked case differs from "free" in a single value, so that value alone must hold the
    // prompt back.
    const Case cases[] = {
        {"free", 0, 10, 2, 0, true},           {"boss fight", 1, 10, 2, 0, false},  {"no health", 0, 0, 2, 0, false},
        {"power state 1", 0, 10, 1, 0, false}, {"backpack on", 0, 10, 2, 1, false},
    };
    GOGameObj* manager = EventMgr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerData::smPlayerInfo.mbBossFight = c.bossFight;
        PlayerData::smPlayerInfo.muiPowerState = c.power;
        PlayerData::smPlayerInfo.mbBackPackOn = c.backpack;
        HealthManager::smuiCurrentHealth = c.health;
        mPrompts.clear();
        // Event 3 first moves the manager off event 0. Without it the second case would repeat
        // event 0 with the ignore byte clear, which switches the event off instead of starting it.
        Trigger(manager, 0, 3);
        Trigger(manager, 0, 0);
        EXPECT_EQ(mPrompts.size(), c.shown ? 1u : 0u);
        // The event becomes current even when its prompt is held back.
        EXPECT_EQ(HEM::muiCurrentEvent, 0u);
    }
}

TEST_F(HealthEventManagerTest, SilentMissingAndKilledSoundsPlayNothing)
{
    const uint32_t sounds[HEM::EVENT_COUNT] = {HEM::kNoSound, 0xBAD, kEventSounds[2], kEventSounds[3]};
    GOGameObj* manager = EventMgr(sounds);
    Trigger(manager, 1, 3);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"play 3"});
    Trigger(manager, 1, 0); // silence stops the playing sound
    Trigger(manager, 1, 1); // missing resource
    // The list covers the whole test, as nothing is cleared in between. Event 1 adds no second
    // "stop" because nothing was playing after event 0.
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"play 3", "stop"}));
    EXPECT_EQ(HEM::smhCurrentActiveSound, kInvalidAudioHandle);
    gpAPIGameObj->Kill(mhHero, nullptr);
    // Event 2 has a registered sound, so the silence here comes from the hero being gone.
    Trigger(manager, 1, 2);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"play 3", "stop"}));
}

TEST_F(HealthEventManagerTest, DuringAStreamingLoadTheAudioManagerMayHoldTheSound)
{
    GOGameObj* manager = EventMgr();
    Trigger(manager, 1, 3);
    // With no level streaming under way the audio manager is not asked.
    EXPECT_EQ(muiAudioAsks, 0u);

    muiBusyKey = GameStateManager::AddBusyFlag(GameStateManager::BUSYFLAG_LEVELSTREAMING);
    ASSERT_NE(muiBusyKey, 0u);
    mbAudioMayPlay = true;
    mAudioCalls.clear();
    Trigger(manager, 1, 2);
    EXPECT_EQ(muiAudioAsks, 1u);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"stop", "play 2"}));

    mbAudioMayPlay = false;
    mAudioCalls.clear();
    Trigger(manager, 1, 1);
    // When the audio manager says no, the sound is still started and then paused at once. Its
    // handle goes to the audio manager in a post.
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"stop", "play 1", "pause"}));
    EXPECT_EQ(mAudioCalls[2].handle, HEM::smhCurrentActiveSound);
    EXPECT_EQ(mAudioCalls[2].curveOrFlags, static_cast<uint32_t>(AD_CURVE_CONSTANT));
    const std::vector<Message> handed = PostsOf(HEM::kMsgAudioResumeLater);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].target, mhAudioManager);
    AudioHandle paused = 0;
    std::memcpy(&paused, handed[0].payload.data(), sizeof(paused));
    EXPECT_EQ(paused, HEM::smhCurrentActiveSound);
}

} // namespace

} // namespace HealthEventManagerTest_cpp
