/*
 * Feeds a redirector hand-built argument records and messages, then checks what it sends to the
 * hero and to the button prompts. The fixture replaces static game state (player info, health,
 * prompt handle) with known values, and puts the old values back afterwards together with the
 * difficulty value that tests change. A test sets its inputs first, sends a message, then reads
 * the recorder's list of sent messages. That list keeps growing until it is cleared, so the loops
 * clear it before each case.
 */
#include "Gamelogic/BaseGameplay/Combat/CutsceneHitRedirectorObj.h"

#include <bit>

#include <gtest/gtest.h>

#include "../Physics/EngineApiRecorder.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/DDT.h"

namespace CutsceneHitRedirectorObjTest_cpp {

namespace {

using Redirector = CutsceneHitRedirectorObj;
constexpr GameObjHandle kHero = 0x900;
constexpr GameObjHandle kCamera = 0x901;
constexpr GameObjHandle kPrompts = 0x902;
constexpr uint32_t kNoHandle = 0xFFFFFFFFu;

class CutsceneHitRedirectorObjTest : public EngineApiRecorder {
protected:
    void SetUp() override
    {
        EngineApiRecorder::SetUp();
        mSavedPlayer = PlayerData::smPlayerInfo;
        mfSavedDDT = DDT::smfDDTValue;
        muiSavedHealth = HealthManager::smuiCurrentHealth;
        mhSavedPrompts = HUDButtonPrompts::smhMyHandle;
        PlayerData::smPlayerInfo.mhHero = kHero;
        PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT] = kCamera;
        // The camera looks along +x, so a hit that comes from the viewer must report a direction
        // with x = -1.
        mObjects[kCamera].frame.at = BUVector3(1.0f, 0.0f, 0.0f);
        mObjects[kHero].groupMask = HitData::kGroupCanBeHit;
        // 100 is above the largest damage of the default record, 10, so health does not hold back
        // a hit unless a test lowers it.
        HealthManager::smuiCurrentHealth = 100;
        HUDButtonPrompts::smhMyHandle = kPrompts;
        // The recorder is told the payload size of both prompt messages, so that their contents
        // can be read back through As.
        mPayloadSizes[HUDButtonPrompts::kMsgSetPrompt] = sizeof(HUDButtonPromptData);
        mPayloadSizes[HUDButtonPrompts::kMsgRemovePrompt] = sizeof(uint32_t);
        Build(2, 4, 10);
    }

    void TearDown() override
    {
        // The redirector goes first, while the recorder and the replaced statics are still in
        // place.
        mpRedirector.reset();
        PlayerData::smPlayerInfo = mSavedPlayer;
        DDT::smfDDTValue = mfSavedDDT;
        HealthManager::smuiCurrentHealth = muiSavedHealth;
        HUDButtonPrompts::smhMyHandle = mhSavedPrompts;
        EngineApiRecorder::TearDown();
    }

    // The argument record: no targets, then the hit block (type 0x31,
    // element 2, settings 3, 1.5 and true) with the three damage values.
    void Build(int32_t low, int32_t middle, int32_t high)
    {
        // Word 6, at byte 24, holds an offset of 4 counted from itself, so the hit block starts at
        // byte 28 (word 7). Its size of 48 bytes covers the 12 words up to the end. The 4 in word
        // 15, at byte 60, leads to the damage values at byte 64 in the same way.
        mArgs = {0,
                 0xC0DE,
                 1,
                 0,
                 0,
                 kNoHandle,
                 4,
                 48,
                 0xB10C,
                 1,
                 0x31,
                 2,
                 3,
                 std::bit_cast<uint32_t>(1.5f),
                 1,
                 4,
                 static_cast<uint32_t>(low),
                 static_cast<uint32_t>(middle),
                 static_cast<uint32_t>(high)};
        // The record's size is filled in from the finished list: 19 words give 76 bytes.
        mArgs[0] = static_cast<uint32_t>(mArgs.size() * 4);
        mpRedirector.reset();
        mpRedirector = std::make_unique<Redirector>(reinterpret_cast<const BaseArgs*>(mArgs.data()));
    }

    // Picks the hits out of the recorded messages in sending order and checks on the way that each
    // was posted to the hero. These checks do not stop the test, so a hit with a wrong target is
    // still returned.
    std::vector<HitData> Hits() const
    {
        std::vector<HitData> hits;
        for (const Sent& s : mSent) {
            if (s.id != HitData::kMsgHit)
                continue;
            EXPECT_EQ(s.target, kHero);
            EXPECT_TRUE(s.posted);
            hits.push_back(As<HitData>(s));
        }
        return hits;
    }

    PlayerDataInfo mSavedPlayer;
    float mfSavedDDT = 0.0f;
    uint32_t muiSavedHealth = 0;
    GameObjHandle mhSavedPrompts = kNoGameObjHandle;
    std::vector<uint32_t> mArgs;
    std::unique_ptr<Redirector> mpRedirector;
};

TEST_F(CutsceneHitRedirectorObjTest, TheDamageFollowsTheDifficulty)
{
    struct Case {
        float ddt;
        int32_t damage;
    };
    // With 2, 4 and 10 the damage runs from low to middle over 0 to 0.5 and from middle to high
    // over 0.5 to 1. So 0.25 gives 2 + 2 * 0.5 = 3, and 0.75 gives 4 + 6 * 0.5 = 7.
    const Case cases[] = {{0.0f, 2}, {0.25f, 3}, {0.5f, 4}, {0.75f, 7}, {1.0f, 10}};
    for (const Case& c : cases) {
        mSent.clear();
        DDT::smfDDTValue = c.ddt;
        EXPECT_EQ(mpRedirector->HandleMessage(Redirector::kMsgCutsceneHit, nullptr), 1u);
        const std::vector<HitData> hits = Hits();
        // A wrong count must end the test here, because the next check indexes the first hit.
        ASSERT_EQ(hits.size(), 1u) << c.ddt;
        EXPECT_EQ(hits[0].damage, c.damage) << c.ddt;
    }
    // The list still holds the hit of the last case, since clearing happens at the start of a
    // round.
    const HitData hit = Hits()[0];
    EXPECT_EQ(hit.type, 0x31u);
    EXPECT_EQ(hit.element, 2u);
    EXPECT_EQ(hit.setting1, 3u);
    EXPECT_EQ(hit.setting2, 1.5f);
    EXPECT_TRUE(hit.setting3);
    EXPECT_EQ(hit.attacker, mhSelf);
    EXPECT_EQ(hit.source, kNoGameObjHandle);
    EXPECT_EQ(hit.flags, 0u);
    // From the viewer: minus the camera's forward axis.
    EXPECT_EQ(hit.direction.x, -1.0f);
}

TEST_F(CutsceneHitRedirectorObjTest, ACutsceneHitNeverKillsAndNeedsAHittableHero)
{
    DDT::smfDDTValue = 1.0f;
    struct Case {
        const char* what;
        uint32_t health;
        uint32_t heroMask;
        size_t hits;
    };
    // The damage is 10 here. Health must be strictly greater for the hit to go out, so 11 passes
    // while 10, which would leave nothing, does not. The last case has plenty of health, so the
    // missing group bit alone has to stop it.
    const Case cases[] = {
        {"health above", 11, HitData::kGroupCanBeHit, 1},
        {"health equal", 10, HitData::kGroupCanBeHit, 0},
        {"health below", 3, HitData::kGroupCanBeHit, 0},
        {"hero not hittable", 100, 0, 0},
    };
    for (const Case& c : cases) {
        mSent.clear();
        HealthManager::smuiCurrentHealth = c.health;
        mObjects[kHero].groupMask = c.heroMask;
        mpRedirector->HandleMessage(Redirector::kMsgCutsceneHit, nullptr);
        EXPECT_EQ(Hits().size(), c.hits) << c.what;
    }
}

TEST_F(CutsceneHitRedirectorObjTest, AnAnimationEventGivesItsOwnTypeAndDamagePerLevel)
{
    // Type 0x77 at 12, an array of three levels at 16 (values from 20).
    std::vector<uint32_t> event = {32, 0xE7E7, 1, 0x77, 4u | (3u << 16), 7, 8, 9};
    struct Case {
        uint32_t level;
        int32_t damage;
    };
    // A level past the array keeps the difficulty's damage (0.5: middle).
    const Case cases[] = {{0, 7}, {2, 9}, {3, 4}};
    // Level 0 picks 7 and level 2 picks 9. Level 3 is one past the three values, yet the type must
    // still be the event's, so type and damage are taken over independently.
    for (const Case& c : cases) {
        mSent.clear();
        muiDifficultyLevel = c.level;
        mpRedirector->HandleMessage(Redirector::kMsgCutsceneHit, event.data());
        const std::vector<HitData> hits = Hits();
        ASSERT_EQ(hits.size(), 1u) << c.level;
        EXPECT_EQ(hits[0].damage, c.damage) << c.level;
        EXPECT_EQ(hits[0].type, 0x77u) << c.level;
    }
}

TEST_F(CutsceneHitRedirectorObjTest, HalvesRoundAwayFromZero)
{
    // 1 + (4 - 1) * 0.5 = 2.5 must become 3. Cutting off the fraction or rounding to the even
    // neighbour would give 2.
    Build(1, 4, 4);
    DDT::smfDDTValue = 0.25f;
    mpRedirector->HandleMessage(Redirector::kMsgCutsceneHit, nullptr);
    ASSERT_EQ(Hits().size(), 1u);
    EXPECT_EQ(Hits()[0].damage, 3);
}

TEST_F(CutsceneHitRedirectorObjTest, ABlockOutsideTheRecordIsIgnored)
{
    // Byte 24 plus 0x400 is 1048, far past the 76-byte record. The new redirector is made
    // directly, because Build would write the valid offset again.
    mArgs[6] = 0x400;
    mpRedirector = std::make_unique<Redirector>(reinterpret_cast<const BaseArgs*>(mArgs.data()));
    mpRedirector->HandleMessage(Redirector::kMsgCutsceneHit, nullptr);
    EXPECT_TRUE(Hits().empty());
}

TEST_F(CutsceneHitRedirectorObjTest, ThePromptShowsTheTextOfItsKindAndIsRemoved)
{
    // Each kind's text gets its own handle, so a prompt shows which text was looked up. Kind 3
    // then loses its string again.
    for (uint32_t kind = 0; kind < Redirector::kPromptKindCount; ++kind)
        mStrings[Redirector::kPromptTexts[kind]] = 0x500 + kind;
    mStrings.erase(Redirector::kPromptTexts[3]);
    for (uint32_t kind : {0u, 2u, 3u, 4u})
        mpRedirector->HandleMessage(Redirector::kMsgShowPrompt, &kind);
    mpRedirector->HandleMessage(Redirector::kMsgRemovePrompt, nullptr);

    // Four requests and one removal lead to three messages: kinds 0 and 2 are shown, while 3 and 4
    // send nothing.
    const std::vector<Sent> sent = SentTo(kPrompts);
    ASSERT_EQ(sent.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(sent[i].id, HUDButtonPrompts::kMsgSetPrompt);
        const auto prompt = As<HUDButtonPromptData>(sent[i]);
        EXPECT_EQ(prompt.priority, 9u);
        EXPECT_EQ(prompt.kind, 1u);
        EXPECT_EQ(prompt.text, i == 0 ? 0x500u : 0x502u);
        EXPECT_EQ(prompt.secondText, kNoHandle);
        EXPECT_EQ(prompt.reserved, 16u);
    }
    EXPECT_EQ(sent[2].id, HUDButtonPrompts::kMsgRemovePrompt);
    // The removal carries the priority the prompts were set with, 9, which ties it to them.
    EXPECT_EQ(As<uint32_t>(sent[2]), 9u);
}

} // namespace

} // namespace CutsceneHitRedirectorObjTest_cpp
