// Hits of the combat module with synthetic damage tables: the upgrade
// ladders, the damage with the move's multiplier and the difficulty curve,
// the hit records sent per move kind (exactly one move bit), contact and
// no-contact directions, the ring of recently hit objects and the streak
// each counted hit raises.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "VantorCombatFixture.h"

namespace VantorCombatHitsTest_cpp {

namespace {

constexpr uint32_t kMainTable = 0x7A000001;
constexpr uint32_t kSecondaryTable = 0x7A000002;
constexpr uint32_t kDamageCurve = 0x0462F64F;
constexpr uint32_t kMoveBits = 0x80 | 0x100 | 0x200 | 0x400 | 0x800 | 0x2000 | 0x20000;

// Unlocks upgrade n of a type in the upgrade manager's sets.
void Unlock(uint32_t type, uint32_t n)
{
    uint32_t* sets[] = {&UpgradeManager::smuiCombatUpgradesUnlocked, &UpgradeManager::smuiWebRushUpgradesUnlocked,
                        &UpgradeManager::smuiWebTechUpgradesUnlocked};
    *sets[type - UpgradeManager::UPGRADE_COMBAT] |= 1u << n;
}

uint32_t Bits(float f)
{
    uint32_t word;
    std::memcpy(&word, &f, sizeof(word));
    return word;
}

struct Row {
    uint32_t type;
    uint32_t element;
    uint32_t setting1;
    float setting2;
    uint32_t setting3;
    int32_t damage;
};

// A damage table: header, flag word, rows array, then the rows (each with
// its damage values for the three difficulties, all the same).
std::vector<uint32_t> DamageTable(uint32_t name, uint32_t flags, const std::vector<Row>& rows)
{
    constexpr uint32_t kRowWords = 12;
    constexpr uint32_t kFirstRowByte = 20;
    std::vector<uint32_t> block = {0, name, 1, flags,
                                   (kFirstRowByte - VC::kDamageTableRows) | static_cast<uint32_t>(rows.size()) << 16};
    for (const Row& row : rows) {
        const uint32_t damage = static_cast<uint32_t>(row.damage);
        const uint32_t valuesOffset = 4;
        block.insert(block.end(), {kRowWords * 4, 0, 0, row.type, row.element, row.setting1, Bits(row.setting2),
                                   row.setting3, valuesOffset, damage, damage, damage});
    }
    block[0] = static_cast<uint32_t>(block.size() * 4);
    return block;
}

class VantorCombatHitsTest : public VantorCombatFixture {
protected:
    void SetUp() override
    {
        VantorCombatFixture::SetUp();
        UpgradeManager::smuiCombatUpgradesUnlocked = 0;
        UpgradeManager::smuiWebRushUpgradesUnlocked = 0;
        UpgradeManager::smuiWebTechUpgradesUnlocked = 0;
        mfSavedDDT = DDT::smfDDTValue;
        for (auto& enemy : mEnemies)
            GLAPIGameObj::AddGroupMask(enemy->Handle(), nullptr, HitData::kGroupCanBeHit);
        mTables[0] = DamageTable(kMainTable, 0, {{3, 4, 5, 2.5f, 1, 10}, {6, 7, 8, 0.5f, 0, 20}});
        mTables[1] = DamageTable(kSecondaryTable, 1, {{9, 9, 9, 1.0f, 0, 4}});
        CombatData& move = Combat().GetCurrentMove();
        move.mpMainDamageTable = reinterpret_cast<const BaseArgs*>(mTables[0].data());
        move.mpSecondaryDamageTable = reinterpret_cast<const BaseArgs*>(mTables[1].data());
        move.mfDamageMultiplier = 1.5f;
        move.muiAttackType = 1;
        move.muiCombatNode = 100;
    }
    void TearDown() override
    {
        UpgradeManager::smuiCombatUpgradesUnlocked = 0;
        UpgradeManager::smuiWebRushUpgradesUnlocked = 0;
        UpgradeManager::smuiWebTechUpgradesUnlocked = 0;
        DDT::smfDDTValue = mfSavedDDT;
        VantorCombatFixture::TearDown();
    }

    std::vector<HitData> Hits(GameObjHandle target) const
    {
        std::vector<HitData> hits;
        for (const Posted& posted : mPosted) {
            if (posted.muiId != HitData::kMsgHit || posted.mhTarget != target)
                continue;
            HitData hit;
            EXPECT_EQ(posted.mBytes.size(), sizeof(HitData));
            std::memcpy(&hit, posted.mBytes.data(), sizeof(hit));
            hits.push_back(hit);
        }
        return hits;
    }
    // One hit on a fresh ring, as the move's hit event sends it.
    HitData HitOnce(GameObjHandle target, uint32_t damageType = 0,
                    const BXVector3& contact = BXVector3(VC::kfNoContact, 0, 0))
    {
        mPosted.clear();
        Combat().GetCombatHelper().mfCombatStreak = 0.0f;
        HitData hit;
        hit.damage = -1;
        AsHero([&](Vantor&) {
            Combat().ResetHitRing();
            Combat().ApplyDamageToTarget(target, contact, damageType, true, false, false);
        });
        const std::vector<HitData> hits = Hits(target);
        EXPECT_EQ(hits.size(), 1u);
        return hits.empty() ? hit : hits[0];
    }

    std::vector<uint32_t> mTables[2];
    float mfSavedDDT = 0.0f;
};

TEST_F(VantorCombatHitsTest, UpgradeLadders)
{
    struct Case {
        uint32_t ladder;
        uint32_t type;
        std::vector<uint32_t> unlocked;
        uint32_t level;
    };
    const Case cases[] = {
        {0, 1, {}, 0},   {0, 1, {1}, 1},    {0, 1, {2}, 2},    {0, 1, {1, 2}, 2}, {1, 1, {3}, 1},
        {1, 1, {4}, 2},  {2, 1, {7, 8}, 2}, {3, 2, {3}, 1},    {4, 3, {12}, 2},   {5, 2, {5}, 1},
        {6, 3, {20}, 1}, {7, 3, {17}, 2},   {8, 1, {1, 2}, 0}, {2, 2, {7}, 0},
    };
    for (const Case& c : cases) {
        UpgradeManager::smuiCombatUpgradesUnlocked = 0;
        UpgradeManager::smuiWebRushUpgradesUnlocked = 0;
        UpgradeManager::smuiWebTechUpgradesUnlocked = 0;
        for (uint32_t n : c.unlocked)
            Unlock(c.type, n);
        EXPECT_EQ(VC::GetUpgradeLevel(c.ladder), c.level) << "ladder " << c.ladder;
    }
}

TEST_F(VantorCombatHitsTest, DamageRowWithMultiplierAndDifficultyCurve)
{
    const Enemy& target = *mEnemies[0];
    // Row 0: 10 x 1.5 = 15; its reaction words copied.
    HitData hit = HitOnce(target.Handle());
    EXPECT_EQ(hit.damage, 15);
    EXPECT_EQ(hit.type, 3u);
    EXPECT_EQ(hit.element, 4u);
    EXPECT_EQ(hit.setting1, 5u);
    EXPECT_FLOAT_EQ(hit.setting2, 2.5f);
    EXPECT_TRUE(hit.setting3);
    EXPECT_EQ(hit.flags & 0x40u, 0u);
    EXPECT_EQ(hit.attacker, HeroHandle());
    // Combat upgrade 1: row 1, 20 x 1.5 = 30.
    Unlock(1, 1);
    EXPECT_EQ(HitOnce(target.Handle()).damage, 30);
    // Upgrade 2: row 2, one past the table: nothing filled, damage 0.
    Unlock(1, 2);
    hit = HitOnce(target.Handle());
    EXPECT_EQ(hit.damage, 0);
    EXPECT_EQ(hit.type, 0u);
    // Secondary table with its flag word set: bit 0x40.
    UpgradeManager::smuiCombatUpgradesUnlocked = 0;
    hit = HitOnce(target.Handle(), 1);
    EXPECT_EQ(hit.damage, 6);
    EXPECT_NE(hit.flags & 0x40u, 0u);
    // No table: defaults.
    Combat().GetCurrentMove().mpMainDamageTable = nullptr;
    EXPECT_EQ(HitOnce(target.Handle()).damage, 0);
}

class VantorCombatHitsCurveTest : public VantorCombatHitsTest {
protected:
    void AddBlocks() override { mBlocks[kDamageCurve] = {24, kDamageCurve, 1, Bits(0.5f), Bits(1.0f), Bits(2.0f)}; }
};

TEST_F(VantorCombatHitsCurveTest, DifficultyCurveScalesTheDamage)
{
    const struct {
        float d;
        int32_t damage;
    } cases[] = {{0.0f, 7}, {0.25f, 11}, {0.5f, 15}, {0.75f, 22}, {1.0f, 30}};
    for (const auto& c : cases) {
        DDT::smfDDTValue = c.d;
        EXPECT_EQ(HitOnce(mEnemies[0]->Handle()).damage, c.damage) << c.d;
    }
}

TEST_F(VantorCombatHitsTest, OneMoveBitPerMoveKind)
{
    struct Case {
        const char* name;
        uint32_t node;
        uint32_t type;
        uint32_t damageType;
        uint32_t bits; // move bits and 0x8000
    };
    const Case cases[] = {
        {"node 213", 213, 1, 0, 0x800},
        {"web-grab swirl, damage type 0", 437, 27, 0, 0x80},
        {"web-grab throw, damage type 1", 434, 27, 1, 0},
        {"interlude type", 290, 12, 0, 0x100},
        {"hard filler", 290, 1, 0, 0x200},
        {"finisher type", 213, 14, 0, 0x2000},
        {"signature type", 100, 17, 0, 0x2000},
        {"thread move", 462, 9, 0, 0x400},
        {"engagement move", 446, 1, 0, 0x20000},
        {"type 24", 100, 24, 0, 0x8000},
        {"type 23 engagement", 484, 23, 0, 0x8000 | 0x20000},
        {"plain", 100, 1, 0, 0},
    };
    for (const Case& c : cases) {
        Combat().GetCurrentMove().muiCombatNode = c.node;
        Combat().GetCurrentMove().muiAttackType = c.type;
        const HitData hit = HitOnce(mEnemies[0]->Handle(), c.damageType);
        EXPECT_EQ(hit.flags & (kMoveBits | 0x8000u), c.bits) << c.name;
    }
}

TEST_F(VantorCombatHitsTest, ContactGivesTheHorizontalDirectionElseTheNoContactBit)
{
    const Enemy& target = *mEnemies[0]; // at (0, 0, 3)
    HitData hit = HitOnce(target.Handle());
    EXPECT_EQ(hit.flags & (0x01u | 0x02u | 0x20u | 0x1000u), 0x20u);
    hit = HitOnce(target.Handle(), 0, BXVector3(-2.0f, 1.0f, 3.0f));
    EXPECT_EQ(hit.flags & (0x01u | 0x02u | 0x20u | 0x1000u), 0x02u | 0x1000u);
    EXPECT_FLOAT_EQ(hit.origin.x, -2.0f);
    EXPECT_FLOAT_EQ(hit.origin.y, 1.0f);
    EXPECT_FLOAT_EQ(hit.direction.x, 1.0f);
    EXPECT_FLOAT_EQ(hit.direction.y, 0.0f);
    EXPECT_FLOAT_EQ(hit.direction.z, 0.0f);
}

TEST_F(VantorCombatHitsTest, EachObjectIsHitOncePerWindowAndTheRingOverwritesItsOldest)
{
    std::vector<GameObjHandle> targets;
    for (auto& enemy : mEnemies)
        targets.push_back(enemy->Handle());
    while (targets.size() < VC::kHitRingSize + 1) {
        GOGameObj* object = Plain();
        GLAPIGameObj::AddGroupMask(object->GetHandle(), nullptr, HitData::kGroupCanBeHit);
        targets.push_back(object->GetHandle());
    }
    GOGameObj* prop = Plain();
    const BXVector3 none(VC::kfNoContact, 0, 0);
    AsHero([&](Vantor&) {
        Combat().ResetHitRing();
        // The same enemy twice: one hit; an object that cannot be hit: none.
        Combat().ApplyDamageToTarget(targets[0], none, 0, true, false, false);
        Combat().ApplyDamageToTarget(targets[0], none, 0, true, false, false);
        Combat().ApplyDamageToTarget(prop->GetHandle(), none, 0, true, false, false);
        Combat().ApplyDamageToTarget(kNoGameObjHandle, none, 0, true, false, false);
    });
    EXPECT_EQ(Hits(targets[0]).size(), 1u);
    EXPECT_TRUE(Hits(prop->GetHandle()).empty());
    // Only the counted hit raised the streak.
    EXPECT_FLOAT_EQ(Combat().GetCombatHelper().mfCombatStreak, 1.0f);
    // Ten more targets: the eleventh overwrites the first, which can be hit again.
    AsHero([&](Vantor&) {
        for (size_t i = 1; i < targets.size(); ++i)
            Combat().ApplyDamageToTarget(targets[i], none, 0, true, false, false);
        Combat().ApplyDamageToTarget(targets[1], none, 0, true, false, false);
        Combat().ApplyDamageToTarget(targets[0], none, 0, true, false, false);
    });
    EXPECT_EQ(Hits(targets[0]).size(), 2u);
    EXPECT_EQ(Hits(targets[1]).size(), 1u);
    EXPECT_EQ(Combat().GetHitHelper().Get(0), targets[10]);
}

TEST_F(VantorCombatHitsTest, AStandAloneContactOnAnEnemyDealsNoDamage)
{
    AsHero([&](Vantor&) {
        Combat().ResetHitRing();
        Combat().ApplyDamageToTarget(mEnemies[0]->Handle(), BXVector3(0, 0, 2), 0, false, true, true);
    });
    const std::vector<HitData> hits = Hits(mEnemies[0]->Handle());
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].damage, 0);
    // allowStreak false: the hit does not count.
    EXPECT_FLOAT_EQ(Combat().GetCombatHelper().mfCombatStreak, 0.0f);
}

} // namespace

} // namespace VantorCombatHitsTest_cpp
