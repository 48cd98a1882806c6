// A scripted minute of play: hits on a standing and a running hero with the
// health, health event and player managers together. Every frame's health,
// level, event and stress are traced; the golden lines are the trace at each
// whole second, checked by hand against the rules (2 s regeneration delay,
// 10/s standing and 20/s running, levels at 0.25 / 0.5 / 0.8, stress +5 and
// the damage share x 5 per hit, the stress-by-health curve below 0.3 health,
// decay after 5 calm seconds).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "HealthSystemFixture.h"

namespace HealthRunTraceTest_cpp {

namespace {

class HealthRunTraceTest : public HealthSystemFixture {};

// At 0.1 s a frame, the standing rate of 10/s is one health point a frame and the running rate of
// 20/s is two, so the golden health values are whole numbers that can be counted by hand.
constexpr float kStep = 0.1f;
constexpr int kFramesPerSecond = 10;
constexpr int kSeconds = 60;

struct Hit {
    int frame;
    uint32_t damage;
    bool dizzy;
};

// Runs frames 0 to 600 inclusive, so the trace has 61 lines, from 0 s to 60 s. The limits on
// health and stress are asserted on every frame, while the text is compared only for the whole
// seconds.
TEST_F(HealthRunTraceTest, OneMinuteOfHitsRegenerationAndStress)
{
    // Only the first three curves get keys; StoreTuning leaves the rest with a key count of zero.
    // The first is flat at 0.5, which fits the difficulty value asserted in the loop. The second
    // is the decay speed and the third the stress by health, which reaches zero at 0.3.
    StoreTuning(
        {{{0.0f, 0.5f}, {1.0f, 0.5f}}, {{0.0f, 1.0f}, {10.0f, 3.0f}}, {{0.0f, 2.0f}, {0.3f, 0.0f}, {1.0f, 0.0f}}});
    // The 3.0 is the dizzy time in seconds: the hit at frame 200 shows dizzy at 20, 21 and 22 s
    // and no longer at 23 s. The plain hits at frames 205 and 220 do not prolong it.
    StoreBlock(HealthManager::kDizzyBlock, {0, 0, F(3.0f), 0, 0});
    GOGameObj* health = HealthMgr(HealthArgs(100, 2.0f, 10, 20, 0.5f, 0.8f, 0.25f, 1.0f));
    GOGameObj* events = Manager("HealthEventManager", {});
    GOGameObj* stress = Manager("PlayerManager", {});
    PlayerData::smPlayerInfo.muiPowerState = 3;
    GameManager::smuiGameplayDifficulty = 1;

    // Frames, not seconds. The hit at frame 30 comes just as the 2 s delay of the first one ends,
    // and those at 40 and 50 come sooner, so health falls 70, 55, 40, 25 with no recovery between.
    // The first hit adds 5 + 0.30 x 5 = 6.50 stress. The hit of 20 leaves health at exactly 0.8,
    // which still counts as level 2; 81 is level 3.
    const Hit hits[] = {{10, 30, false},  {30, 15, false},  {40, 15, false},  {50, 15, false},  {200, 30, true},
                        {205, 10, false}, {220, 40, false}, {400, 20, false}, {500, 100, false}};
    std::vector<std::string> everySecond;
    for (int frame = 0; frame <= kSeconds * kFramesPerSecond; ++frame) {
        // The hero runs from 10 s to 30 s.
        mVelocity = frame >= 100 && frame < 300 ? BUVector3{3.0f, 0.0f, 0.0f} : BUVector3{0.0f, 0.0f, 0.0f};
        // Hits go in before the managers' frames, so a hit on a whole second already shows in that
        // second's line.
        for (const Hit& hit : hits) {
            if (hit.frame != frame)
                continue;
            HealthManager::InflictDamage_MsgData damage{hit.damage, static_cast<uint8_t>(hit.dizzy ? 1 : 0)};
            Send(health, HealthManager::kMsgInflictDamage, &damage);
        }
        // Health is updated first, so that events and stress work from this frame's health. Flush
        // then delivers what was posted before any value is read; reading earlier could trace
        // values one frame old.
        Frame(health, kStep);
        Frame(events, kStep);
        Frame(stress, kStep);
        Flush();

        uint32_t level = 0;
        Send(health, HealthManager::kMsgGetHealthLevel, &level);
        ASSERT_LE(HealthManager::smuiCurrentHealth, HealthManager::smuiMaxHealth);
        ASSERT_GE(PlayerManager::smfStressLevel, 0.0f);
        ASSERT_LE(PlayerManager::smfStressLevel, PlayerManager::kMaxStress);
        // StoreTuning's flat first curve must keep this at 0.5 however health and stress change.
        ASSERT_FLOAT_EQ(DDT::smfDDTValue, 0.5f);
        if (frame % kFramesPerSecond != 0)
            continue;
        char line[96];
        // The fixed field widths are part of the golden text, so a changed format breaks each
        // line. Two decimals hide small float rounding in the stress.
        std::snprintf(line, sizeof line, "%2ds hp %3u lvl %u ev %u dizzy %d stress %6.2f", frame / kFramesPerSecond,
                      HealthManager::smuiCurrentHealth, level, HealthEventManager::muiCurrentEvent,
                      HealthManager::smbDizzy ? 1 : 0, static_cast<double>(PlayerManager::smfStressLevel));
        everySecond.push_back(line);
    }
    // clang-format off
    const std::vector<std::string> golden = {
        " 0s hp 100 lvl 3 ev 3 dizzy 0 stress   0.00",
        " 1s hp  70 lvl 2 ev 2 dizzy 0 stress   6.50",
        " 2s hp  70 lvl 2 ev 2 dizzy 0 stress   6.50",
        " 3s hp  55 lvl 2 ev 2 dizzy 0 stress  12.25",
        " 4s hp  40 lvl 1 ev 1 dizzy 0 stress  18.00",
        " 5s hp  25 lvl 0 ev 0 dizzy 0 stress  23.92",
        " 6s hp  25 lvl 0 ev 0 dizzy 0 stress  25.58",
        " 7s hp  26 lvl 1 ev 1 dizzy 0 stress  27.22",
        " 8s hp  36 lvl 1 ev 1 dizzy 0 stress  27.42",
        " 9s hp  46 lvl 1 ev 1 dizzy 0 stress  27.42",
        "10s hp  57 lvl 2 ev 2 dizzy 0 stress  27.42",
        "11s hp  77 lvl 2 ev 2 dizzy 0 stress  27.42",
        "12s hp  97 lvl 3 ev 3 dizzy 0 stress  27.42",
        "13s hp 100 lvl 3 ev 3 dizzy 0 stress  24.77",
        "14s hp 100 lvl 3 ev 3 dizzy 0 stress  20.40",
        "15s hp 100 lvl 3 ev 3 dizzy 0 stress  15.32",
        "16s hp 100 lvl 3 ev 3 dizzy 0 stress   9.55",
        "17s hp 100 lvl 3 ev 3 dizzy 0 stress   3.07",
        "18s hp 100 lvl 3 ev 3 dizzy 0 stress   0.00",
        "19s hp 100 lvl 3 ev 3 dizzy 0 stress   0.00",
        "20s hp  70 lvl 2 ev 2 dizzy 1 stress   6.50",
        "21s hp  60 lvl 2 ev 2 dizzy 1 stress  12.00",
        "22s hp  20 lvl 0 ev 0 dizzy 1 stress  19.33",
        "23s hp  20 lvl 0 ev 0 dizzy 0 stress  22.67",
        "24s hp  22 lvl 0 ev 0 dizzy 0 stress  25.93",
        "25s hp  42 lvl 1 ev 1 dizzy 0 stress  26.33",
        "26s hp  62 lvl 2 ev 2 dizzy 0 stress  26.33",
        "27s hp  82 lvl 3 ev 3 dizzy 0 stress  26.33",
        "28s hp 100 lvl 3 ev 3 dizzy 0 stress  26.33",
        "29s hp 100 lvl 3 ev 3 dizzy 0 stress  26.33",
        "30s hp 100 lvl 3 ev 3 dizzy 0 stress  23.69",
        "31s hp 100 lvl 3 ev 3 dizzy 0 stress  19.31",
        "32s hp 100 lvl 3 ev 3 dizzy 0 stress  14.24",
        "33s hp 100 lvl 3 ev 3 dizzy 0 stress   8.46",
        "34s hp 100 lvl 3 ev 3 dizzy 0 stress   1.99",
        "35s hp 100 lvl 3 ev 3 dizzy 0 stress   0.00",
        "36s hp 100 lvl 3 ev 3 dizzy 0 stress   0.00",
        "37s hp 100 lvl 3 ev 3 dizzy 0 stress   0.00",
        "38s hp 100 lvl 3 ev 3 dizzy 0 stress   0.00",
        "39s hp 100 lvl 3 ev 3 dizzy 0 stress   0.00",
        "40s hp  80 lvl 2 ev 2 dizzy 0 stress   6.00",
        "41s hp  80 lvl 2 ev 2 dizzy 0 stress   6.00",
        "42s hp  81 lvl 3 ev 3 dizzy 0 stress   6.00",
        "43s hp  91 lvl 3 ev 3 dizzy 0 stress   6.00",
        "44s hp 100 lvl 3 ev 3 dizzy 0 stress   6.00",
        "45s hp 100 lvl 3 ev 3 dizzy 0 stress   6.00",
        "46s hp 100 lvl 3 ev 3 dizzy 0 stress   2.12",
        "47s hp 100 lvl 3 ev 3 dizzy 0 stress   0.00",
        "48s hp 100 lvl 3 ev 3 dizzy 0 stress   0.00",
        "49s hp 100 lvl 3 ev 3 dizzy 0 stress   0.00",
        "50s hp   0 lvl 0 ev 0 dizzy 0 stress   1.00",
        "51s hp   0 lvl 0 ev 0 dizzy 0 stress  11.00",
        "52s hp   0 lvl 0 ev 0 dizzy 0 stress  21.00",
        "53s hp   0 lvl 0 ev 0 dizzy 0 stress  31.00",
        "54s hp   0 lvl 0 ev 0 dizzy 0 stress  41.00",
        "55s hp   0 lvl 0 ev 0 dizzy 0 stress  51.00",
        "56s hp   0 lvl 0 ev 0 dizzy 0 stress  61.00",
        "57s hp   0 lvl 0 ev 0 dizzy 0 stress  71.00",
        "58s hp   0 lvl 0 ev 0 dizzy 0 stress  81.00",
        "59s hp   0 lvl 0 ev 0 dizzy 0 stress  91.00",
        "60s hp   0 lvl 0 ev 0 dizzy 0 stress 100.00",
    };
    // clang-format on
    EXPECT_EQ(everySecond, golden);
    // Health stays at 0 from 50 s to the end, so this shows that death is reported once and not
    // again on each later frame. Stress meanwhile climbs by 10 a second, from 91.00 to the cap at
    // 100.00 instead of 101.
    EXPECT_EQ(HeroGot(HealthManager::kMsgHeroDied).size(), 1u);
}

} // namespace

} // namespace HealthRunTraceTest_cpp
