// The Piranhas' arena run as the game runs it: the creature bosses' pit and
// a group of three Piranhas, followed frame by frame while the hero runs up
// the pit towards them and punches whichever is nearest until the last of
// them is dead. A run's trace (one row every ten frames: for each Piranha
// whether it is in play, the module on its behaviour layer, its event,
// health, whether it counts its group and the count, whether the group may
// teleport; the hero's main module and health, the camera's slot and the
// boss bar's value) is compared with a golden file; a run that differs
// leaves its trace in SampleBossPiranha.actual.txt in the test's working
// folder. The game program run on the same script shows the group, the
// hero and the boss bar on its upper screen.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BossArenaFrame.h"
#include "FightTrace.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseNPC/Misc/HUDHealthBarDestroyer.h"
#include "Gamelogic/BossesEnemy/Piranha/Piranha.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Sample/SampleBossArenaPiranhaLayout.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "HeroTraceTest.h"
#include "support/HostTest.h"

namespace SampleBossPiranhaTest_cpp {

namespace {

using namespace samplehero::piranha;

constexpr const char* kScript = "input/BossPiranha.txt";
constexpr const char* kGolden = "golden/SampleBossPiranha.txt";
constexpr unsigned int kFrames = 1200;
constexpr int64_t kTraceEvery = 10;

struct Member {
    bool found = false;
    bool active = false;
    const char* module = "none";
    uint32_t event = 0;
    uint32_t health = 0;
    uint32_t maximum = 0;
    bool counting = false;
    int count = 0;
    int canTeleport = 0;
};

struct Snapshot {
    int64_t frame = 0;
    std::array<Member, kPiranhaCount> members;
    uint32_t heroModule = herotrace::kNoModule;
    uint32_t heroHealth = 0;
    float bar = -1.0f;
    std::string camera;
};

const Piranha* PiranhaAt(uint32_t index)
{
    const GOGameObj* object = fighttrace::Object(kPiranhaNames[index]);
    if (object == nullptr || object->logicInstances == nullptr)
        return nullptr;
    return static_cast<const Piranha*>(object->logicInstances->GetLogic());
}

// The module on a Piranha's behaviour layer: its combat, its part in the
// hero's synchronised move, its death, or another of the enemy's.
const char* ModuleName(const Piranha& boss)
{
    const BaseObject* module = boss.GetCurrentModule(BaseEnemy::kLayerBehavior);
    if (module == nullptr)
        return "none";
    if (module == &boss.mCombat)
        return "combat";
    if (module == &boss.mCombatSync)
        return "sync";
    if (module == &boss.mDeath)
        return "death";
    return "other";
}

Member TakeMember(uint32_t index)
{
    Member member;
    if (const GOGameObj* object = fighttrace::Object(kPiranhaNames[index]))
        member.active = object->IsActive();
    const Piranha* boss = PiranhaAt(index);
    member.found = boss != nullptr;
    if (boss == nullptr)
        return member;
    member.module = ModuleName(*boss);
    member.event = boss->muiCurrentEvent;
    member.health = boss->mHealth.muiCurrent;
    member.maximum = boss->mHealth.muiMaximum;
    member.counting = boss->GetCurrentState(Piranha::kSlotCheckFriend) == Piranha::STATE_CHECK_FRIEND;
    member.count = boss->mCombatBank.miPiranhaCount;
    member.canTeleport = boss->mCombatBank.mbCanTeleport;
    return member;
}

Snapshot TakeSnapshot(int64_t frame)
{
    Snapshot snapshot;
    snapshot.frame = frame;
    snapshot.heroHealth = HealthManager::smuiCurrentHealth;
    snapshot.camera = fighttrace::CameraSlot();
    if (const GOGameObj* hero = fighttrace::Object(PlayerData::smPlayerInfo.mhHero);
        hero != nullptr && hero->logicInstances != nullptr)
        snapshot.heroModule = static_cast<const Vantor*>(hero->logicInstances->GetLogic())->GetCurrentMainModuleType();
    if (const GOGameObj* bar = fighttrace::Object(samplehero::hud::kBossBarName);
        bar != nullptr && bar->logicInstances != nullptr)
        snapshot.bar = static_cast<const HUDHealthBarDestroyer*>(bar->logicInstances->GetLogic())->GetHealth().mfTarget;
    for (uint32_t i = 0; i < kPiranhaCount; ++i)
        snapshot.members[i] = TakeMember(i);
    return snapshot;
}

std::string TraceRow(const Snapshot& s)
{
    std::string row = "frame " + std::to_string(s.frame);
    for (const Member& m : s.members) {
        char text[128];
        std::snprintf(text, sizeof text, " | %s %s event %u health %u count %s %d teleport %d",
                      !m.found ? "gone" : (m.active ? "in" : "off"), m.module, m.event, m.health,
                      m.counting ? "on" : "off", m.count, m.canTeleport);
        row += text;
    }
    char hero[96];
    std::snprintf(hero, sizeof hero, " | hero module %u health %u bar %.2f", s.heroModule, s.heroHealth, s.bar);
    return row + hero + " camera " + s.camera + "\n";
}

class SampleBossPiranhaTest : public HeroTraceTest {
protected:
    unsigned Frames() const override { return kFrames; }
    std::string RomDir() const override { return GAME_BOSS_ARENA_PIRANHA_DIR; }
    std::string Script() const override { return kScript; }

    void TearDown() override
    {
        // The spawn point marked him respawned; the next run starts as a
        // fresh process does.
        GameManager::smuiSpawnStatus = GameManager::SPAWNSTATUS_INPLAY;
        HeroTraceTest::TearDown();
    }

    void OnFrame(int64_t frame) override
    {
        if (frame % kTraceEvery != 0)
            return;
        mSnapshots.push_back(TakeSnapshot(frame));
        mTrace += TraceRow(mSnapshots.back());
    }

    std::vector<Snapshot> mSnapshots;
    std::string mTrace;
};

// Members of a frame that have not died (a member whose health is gone
// is dead once its death starts).
int Living(const Snapshot& s)
{
    return int(std::count_if(s.members.begin(), s.members.end(),
                             [](const Member& m) { return m.found && m.event != uint32_t(BaseEnemy::EVENT_DEATH); }));
}

TEST_F(SampleBossPiranhaTest, TheHeroPunchesTheGroupUntilItsLastMemberIsDefeated)
{
    ASSERT_TRUE(RunEngine());
    ASSERT_FALSE(mSnapshots.empty());
    goldentext::Expect(mTrace, kGolden, "SampleBossPiranha.actual.txt", fighttrace::Matches);

    // The loader made the three Piranhas from the arena's data, at full
    // health, none of them counting yet.
    const Snapshot& first = mSnapshots.front();
    for (const Member& m : first.members) {
        ASSERT_TRUE(m.found) << mTrace;
        EXPECT_GT(m.maximum, 0u);
        EXPECT_EQ(m.health, m.maximum);
        EXPECT_FALSE(m.counting);
    }

    // Health only falls; a member that counts its group counts exactly the
    // members that have not died (itself among them while it lives), the
    // dead ones too. Teleporting is switched for the whole group at once:
    // allowed at first, barred as they start attacking, allowed again once
    // the hero lands a blow.
    bool allCounting = false;
    std::vector<int> teleport = {first.members[0].canTeleport};
    uint32_t heroLowest = first.heroHealth;
    for (size_t i = 1; i < mSnapshots.size(); ++i) {
        const Snapshot& was = mSnapshots[i - 1];
        const Snapshot& now = mSnapshots[i];
        heroLowest = std::min(heroLowest, now.heroHealth);
        bool counting = true;
        for (uint32_t p = 0; p < kPiranhaCount; ++p) {
            const Member& m = now.members[p];
            ASSERT_TRUE(m.found) << "frame " << now.frame;
            EXPECT_LE(m.health, was.members[p].health) << "frame " << now.frame;
            EXPECT_EQ(m.canTeleport, now.members[0].canTeleport) << "frame " << now.frame;
            counting = counting && m.counting;
            if (m.counting && was.members[p].counting) {
                EXPECT_EQ(m.count, Living(now)) << "frame " << now.frame << "\n" << mTrace;
            }
        }
        allCounting = allCounting || counting;
        if (teleport.back() != now.members[0].canTeleport)
            teleport.push_back(now.members[0].canTeleport);
    }
    EXPECT_TRUE(allCounting) << mTrace;
    EXPECT_EQ(teleport, std::vector<int>({1, 0, 1})) << mTrace;
    EXPECT_LT(heroLowest, first.heroHealth) << mTrace;
    EXPECT_GT(heroLowest, 0u) << mTrace;

    // The group is defeated: every member dead, the hero standing.
    const Snapshot& last = mSnapshots.back();
    for (const Member& m : last.members) {
        EXPECT_EQ(m.health, 0u) << mTrace;
        EXPECT_EQ(m.event, uint32_t(BaseEnemy::EVENT_DEATH)) << mTrace;
        EXPECT_STREQ(m.module, "death") << mTrace;
    }
    EXPECT_GT(last.heroHealth, 0u);
    EXPECT_NE(last.camera, "none");
    // The boss bar shows over the whole fight.
    for (const Snapshot& s : mSnapshots)
        EXPECT_GE(s.bar, 0.0f) << "frame " << s.frame;
}

// The upper screen as the player sees it once the hero stands before the
// group: the Piranhas' blue, the hero's red and the boss bar's green fill.
class SampleBossPiranhaFramesTest : public HostTest {};

bool PiranhaBlue(const uint8_t* c)
{
    constexpr uint8_t kBlueAtLeast = 120, kRedBelow = 90, kGreenBelow = 120;
    return c[2] >= kBlueAtLeast && c[0] < kRedBelow && c[1] < kGreenBelow;
}

TEST_F(SampleBossPiranhaFramesTest, TheUpperScreenShowsTheGroupTheHeroAndTheBossBar)
{
    using namespace bossarenaframe;
    // Just before his first punch: all three Piranhas in front of him.
    constexpr uint32_t kFrame = 240;
    constexpr uint32_t kPiranhaPixels = 1000;
    PngPicture upper;
    std::string output;
    ASSERT_TRUE(UpperScreen(Root(), GAME_BOSS_ARENA_PIRANHA_DIR, kScript, kFrame, upper, output)) << output;
    EXPECT_GE(Count(upper, PiranhaBlue), kPiranhaPixels);
    EXPECT_GE(Count(upper, HeroRed), kHeroPixels);
    EXPECT_GE(Count(upper, BarGreen), kBarPixels);
}

} // namespace

} // namespace SampleBossPiranhaTest_cpp
