// Hits of the combat module with synthetic damage tables: the upgrade
// ladders, the damage with the move's multiplier and the difficulty curve,
// the hit records sent per move kind (exactly one move bit), contact and
// no-contact directions, the ring of recently hit objects and the streak
// each counted hit raises; the hit event on the main target (immunity,
// force fields, evasion, shake, freeze frame), collision contacts of the
// hit volumes, collateral and area damage, hit effects and the time-scale
// event.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "../../Common/Util/EffectCopies.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PhysicPrimCollision_MsgData.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Manager/AoeManager.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "Gamelogic/Common/Manager/TimeScaleRequestData.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "VantorCombatFixture.h"

namespace VantorCombatHitsTest_cpp {

namespace {

// These names go only into the headers of the tables built below. The tests hand the tables to the
// move by pointer, so the names are never looked up.
constexpr uint32_t kMainTable = 0x7A000001;
constexpr uint32_t kSecondaryTable = 0x7A000002;
// Only VantorCombatHitsCurveTest registers this block. The other tests run without it and expect
// the row's damage times the move's multiplier, unscaled.
constexpr uint32_t kDamageCurve = 0x0462F64F;
// The bits of which a hit may carry at most one. 0x8000 is left out on purpose, because it can
// stand beside a move bit, as the type 23 engagement case shows.
constexpr uint32_t kMoveBits = 0x80 | 0x100 | 0x200 | 0x400 | 0x800 | 0x2000 | 0x20000;

// Unlocks upgrade n of a type in the upgrade manager's sets.
void Unlock(uint32_t type, uint32_t n)
{
    // The order of the array must follow the order of the upgrade types, since the type minus
    // UPGRADE_COMBAT is the index. Unlock(2, 6) sets bit 6 of the web rush set. A type outside
    // these three would index past the array, and n must stay below 32. Bits are added with OR, so
    // earlier unlocks remain until a test clears the sets.
    uint32_t* sets[] = {&UpgradeManager::smuiCombatUpgradesUnlocked, &UpgradeManager::smuiWebRushUpgradesUnlocked,
                        &UpgradeManager::smuiWebTechUpgradesUnlocked};
    *sets[type - UpgradeManager::UPGRADE_COMBAT] |= 1u << n;
}

// Gives the bit pattern of a float, because the parameter blocks are built as arrays of 32-bit
// words. 1.0f becomes 0x3F800000. A plain cast would convert the value to 1 instead.
uint32_t Bits(float f)
{
    uint32_t word;
    // Copying the bytes avoids the undefined behaviour of reading a float through a uint32_t
    // pointer.
    std::memcpy(&word, &f, sizeof(word));
    return word;
}

// The values of one table row that the tests choose; DamageTable adds the header and the offset
// around them. The first five end up in the hit record as they are, while the damage is still
// multiplied.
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
    // Three header words, five reaction words, the offset of the values and three damage values: 3
    // + 5 + 1 + 3 = 12. This must change together with the list inserted per row, or the size word
    // of the row will be wrong.
    constexpr uint32_t kRowWords = 12;
    // The rows start after the five words of the table's own header, 5 x 4 = 20 bytes. The array
    // word holds the distance from kDamageTableRows to that byte in its low half and the number of
    // rows in its high half.
    constexpr uint32_t kFirstRowByte = 20;
    std::vector<uint32_t> block = {0, name, 1, flags,
                                   (kFirstRowByte - VC::kDamageTableRows) | static_cast<uint32_t>(rows.size()) << 16};
    for (const Row& row : rows) {
        const uint32_t damage = static_cast<uint32_t>(row.damage);
        // Counted from the offset word itself, so 4 points at the word right behind it, the first
        // damage value.
        const uint32_t valuesOffset = 4;
        block.insert(block.end(), {kRowWords * 4, 0, 0, row.type, row.element, row.setting1, Bits(row.setting2),
                                   row.setting3, valuesOffset, damage, damage, damage});
    }
    // The size can be filled in only once the rows are there. Two rows give 5 + 2 x 12 = 29 words,
    // which is 116 bytes.
    block[0] = static_cast<uint32_t>(block.size() * 4);
    return block;
}

// Gives the current move two synthetic damage tables and makes the enemies hittable. Upgrade sets
// and difficulty are static and outlive a test, so SetUp puts them into a known state and TearDown
// puts them back.
class VantorCombatHitsTest : public VantorCombatFixture {
protected:
    void SetUp() override
    {
        // The base comes first, because the hero and the enemies used below are created there.
        VantorCombatFixture::SetUp();
        UpgradeManager::smuiCombatUpgradesUnlocked = 0;
        UpgradeManager::smuiWebRushUpgradesUnlocked = 0;
        UpgradeManager::smuiWebTechUpgradesUnlocked = 0;
        // The curve test overwrites this static value, so it is kept here for TearDown.
        mfSavedDDT = DDT::smfDDTValue;
        // Without this group a target is ignored by the damage code, as the prop in the ring test
        // shows, and no hit would be posted.
        for (auto& enemy : mEnemies)
            GLAPIGameObj::AddGroupMask(enemy->Handle(), nullptr, HitData::kGroupCanBeHit);
        // The upgrade level picks the row, so the two rows differ in every value. With the
        // multiplier of 1.5 they give 15 and 30.
        mTables[0] = DamageTable(kMainTable, 0, {{3, 4, 5, 2.5f, 1, 10}, {6, 7, 8, 0.5f, 0, 20}});
        // The flag word of 1 is what sets bit 0x40 in the hit. The damage of 4 x 1.5 = 6 differs
        // from both main rows, so a test can tell from the damage alone which table was used.
        mTables[1] = DamageTable(kSecondaryTable, 1, {{9, 9, 9, 1.0f, 0, 4}});
        CombatData& move = Combat().GetCurrentMove();
        // The move keeps bare pointers into the vectors. They must not be resized or reassigned
        // while the move still refers to them.
        move.mpMainDamageTable = reinterpret_cast<const BaseArgs*>(mTables[0].data());
        move.mpSecondaryDamageTable = reinterpret_cast<const BaseArgs*>(mTables[1].data());
        move.mfDamageMultiplier = 1.5f;
        // Attack type 1 with node 100 is the neutral move: it sets no move bit and not 0x8000.
        // Tests that need a special move overwrite one or both.
        move.muiAttackType = 1;
        move.muiCombatNode = 100;
    }
    void TearDown() override
    {
        // Unlocked upgrades left behind would select other rows in whatever test runs next in the
        // same process.
        UpgradeManager::smuiCombatUpgradesUnlocked = 0;
        UpgradeManager::smuiWebRushUpgradesUnlocked = 0;
        UpgradeManager::smuiWebTechUpgradesUnlocked = 0;
        DDT::smfDDTValue = mfSavedDDT;
        VantorCombatFixture::TearDown();
    }

    // Collects the hit messages posted to one target, in the order of posting. Messages with
    // another id or for another target are skipped, so a test may count the result even when one
    // action posts several kinds of message.
    std::vector<HitData> Hits(GameObjHandle target) const
    {
        std::vector<HitData> hits;
        for (const Posted& posted : mPosted) {
            if (posted.muiId != HitData::kMsgHit || posted.mhTarget != target)
                continue;
            HitData hit;
            EXPECT_EQ(posted.mBytes.size(), sizeof(HitData));
            // The payload is kept as raw bytes, so it is copied into a proper record rather than
            // read in place.
            std::memcpy(&hit, posted.mBytes.data(), sizeof(hit));
            hits.push_back(hit);
        }
        return hits;
    }
    // One hit on a fresh ring, as the move's hit event sends it.
    HitData HitOnce(GameObjHandle target, uint32_t damageType = 0,
                    const BXVector3& contact = BXVector3(VC::kfNoContact, 0, 0))
    {
        // Old messages and the old streak are dropped, so that the count checked below belongs to
        // this call alone.
        mPosted.clear();
        Combat().GetCombatHelper().mfCombatStreak = 0.0f;
        HitData hit;
        // A value that no caller expects. If no hit was posted, this record is returned and the
        // caller's damage check fails as well, instead of passing by chance on 0.
        hit.damage = -1;
        AsHero([&](Vantor&) {
            // Needed because tests call this repeatedly on the same target. Without the reset, the
            // second call would find the target in the ring and send nothing.
            Combat().ResetHitRing();
            Combat().ApplyDamageToTarget(target, contact, damageType, true, false, false);
        });
        const std::vector<HitData> hits = Hits(target);
        EXPECT_EQ(hits.size(), 1u);
        return hits.empty() ? hit : hits[0];
    }

    // Storage of the main table (0) and the secondary table (1), to which the current move points.
    std::vector<uint32_t> mTables[2];
    float mfSavedDDT = 0.0f;
};

TEST_F(VantorCombatHitsTest, UpgradeLadders)
{
    // unlocked lists the upgrade numbers within the given type, and level is what the ladder must
    // report for them.
    struct Case {
        uint32_t ladder;
        uint32_t type;
        std::vector<uint32_t> unlocked;
        uint32_t level;
    };
    // The highest unlocked step decides: with upgrades 1 and 2, ladder 0 gives 2, and upgrade 2
    // alone gives 2 as well, so the lower step is no precondition. The last two cases give 0:
    // ladder 8 reports no level even with upgrades unlocked, and ladder 2 ignores number 7 when it
    // is unlocked under the wrong type.
    const Case cases[] = {
        {0, 1, {}, 0},   {0, 1, {1}, 1},    {0, 1, {2}, 2},    {0, 1, {1, 2}, 2}, {1, 1, {3}, 1},
        {1, 1, {4}, 2},  {2, 1, {7, 8}, 2}, {3, 2, {3}, 1},    {4, 3, {12}, 2},   {5, 2, {5}, 1},
        {6, 3, {20}, 1}, {7, 3, {17}, 2},   {8, 1, {1, 2}, 0}, {2, 2, {7}, 0},
    };
    for (const Case& c : cases) {
        // Unlock only adds bits, so the upgrades of the previous case would otherwise raise the
        // level of this one.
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
    // The flag word of the main table is 0, so the bit stays clear. The secondary table further
    // down is the counterpart.
    EXPECT_EQ(hit.flags & 0x40u, 0u);
    EXPECT_EQ(hit.attacker, HeroHandle());
    // Combat upgrade 1: row 1, 20 x 1.5 = 30.
    Unlock(1, 1);
    // The upgrade level is read anew for each hit, so unlocking between two calls is enough to
    // move to the next row.
    EXPECT_EQ(HitOnce(target.Handle()).damage, 30);
    // Upgrade 2: row 2, one past the table: nothing filled, damage 0.
    Unlock(1, 2);
    // The upgrades 1 and 2 are both unlocked now and the level is 2, while the table has just the
    // rows 0 and 1.
    hit = HitOnce(target.Handle());
    EXPECT_EQ(hit.damage, 0);
    EXPECT_EQ(hit.type, 0u);
    // Secondary table with its flag word set: bit 0x40.
    UpgradeManager::smuiCombatUpgradesUnlocked = 0;
    // Damage type 1 selects the secondary table. The upgrades were cleared first because this
    // table has a single row.
    hit = HitOnce(target.Handle(), 1);
    EXPECT_EQ(hit.damage, 6);
    EXPECT_NE(hit.flags & 0x40u, 0u);
    // No table: defaults.
    Combat().GetCurrentMove().mpMainDamageTable = nullptr;
    // The hit is still posted in this case, since HitOnce insists on exactly one record. Only its
    // damage falls to 0.
    EXPECT_EQ(HitOnce(target.Handle()).damage, 0);
}

class VantorCombatHitsCurveTest : public VantorCombatHitsTest {
protected:
    // Six words, hence 24 bytes: three of header, then the factors 0.5, 1 and 2 for difficulty 0,
    // 0.5 and 1.
    void AddBlocks() override { mBlocks[kDamageCurve] = {24, kDamageCurve, 1, Bits(0.5f), Bits(1.0f), Bits(2.0f)}; }
};

TEST_F(VantorCombatHitsCurveTest, DifficultyCurveScalesTheDamage)
{
    // Between two factors the curve is linear, and the result is cut to a whole number, not
    // rounded. At 0.25 the factor is 0.75 and 15 x 0.75 = 11.25 gives 11. At 0.75 it is 1.5 and
    // 22.5 gives 22. At 0 it is 0.5 and 7.5 gives 7.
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
    // The pairs that share a node show that the attack type goes first. Node 213 gives 0x800 with
    // type 1 but 0x2000 with the finisher type, and node 290 gives 0x200 with type 1 but 0x100
    // with the interlude type. For type 27 the result hangs on the node and the damage type.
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
        // The mask hides the direction and contact bits. HitOnce passes no contact here, so 0x20
        // is set in these hits and would spoil a comparison of the whole word.
        EXPECT_EQ(hit.flags & (kMoveBits | 0x8000u), c.bits) << c.name;
    }
}

TEST_F(VantorCombatHitsTest, ContactGivesTheHorizontalDirectionElseTheNoContactBit)
{
    const Enemy& target = *mEnemies[0]; // at (0, 0, 3)
    HitData hit = HitOnce(target.Handle());
    // With no contact point, 0x20 stands alone: neither a valid direction (0x02) nor a contact
    // (0x1000) is claimed.
    EXPECT_EQ(hit.flags & (0x01u | 0x02u | 0x20u | 0x1000u), 0x20u);
    // From the contact (-2, 1, 3) to the target at (0, 0, 3) is (2, -1, 0). The height is dropped
    // and the rest normalised, which gives the direction (1, 0, 0). The origin keeps the height of
    // the contact.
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
    // One target more than the ring has places, so that the last one must push out the first. The
    // enemies alone are not enough, so plain objects fill up the list.
    while (targets.size() < VC::kHitRingSize + 1) {
        GOGameObj* object = Plain();
        GLAPIGameObj::AddGroupMask(object->GetHandle(), nullptr, HitData::kGroupCanBeHit);
        targets.push_back(object->GetHandle());
    }
    // Deliberately left out of the can-be-hit group.
    GOGameObj* prop = Plain();
    const BXVector3 none(VC::kfNoContact, 0, 0);
    AsHero([&](Vantor&) {
        Combat().ResetHitRing();
        // The same enemy twice: one hit; an object that cannot be hit: none.
        Combat().ApplyDamageToTarget(targets[0], none, 0, true, false, false);
        // Dropped because the first call has already stored this handle in the ring.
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
        // The ring holds target 0 in place 0. Targets 1 to 9 fill the places 1 to 9, and target 10
        // wraps round to place 0.
        for (size_t i = 1; i < targets.size(); ++i)
            Combat().ApplyDamageToTarget(targets[i], none, 0, true, false, false);
        // The order of these two calls matters. Target 1 is still in place 1 and is refused.
        // Hitting target 0 first would have taken place 1 and let target 1 be hit again.
        Combat().ApplyDamageToTarget(targets[1], none, 0, true, false, false);
        Combat().ApplyDamageToTarget(targets[0], none, 0, true, false, false);
    });
    EXPECT_EQ(Hits(targets[0]).size(), 2u);
    EXPECT_EQ(Hits(targets[1]).size(), 1u);
    // Target 0 went into place 1 on its second hit, so place 0 still holds target 10.
    EXPECT_EQ(Combat().GetHitHelper().Get(0), targets[10]);
}

TEST_F(VantorCombatHitsTest, AStandAloneContactOnAnEnemyDealsNoDamage)
{
    AsHero([&](Vantor&) {
        Combat().ResetHitRing();
        // The main table would give 15 for this enemy. The hit is nevertheless posted with damage
        // 0, so the enemy can react to the contact without losing health.
        Combat().ApplyDamageToTarget(mEnemies[0]->Handle(), BXVector3(0, 0, 2), 0, false, true, true);
    });
    const std::vector<HitData> hits = Hits(mEnemies[0]->Handle());
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].damage, 0);
    // allowStreak false: the hit does not count.
    EXPECT_FLOAT_EQ(Combat().GetCombatHelper().mfCombatStreak, 0.0f);
}

// The hit event's part of a move: a move record with a shake kind, enemy 0
// the main target, and the messages they lead to.
class VantorCombatDamageTest : public VantorCombatHitsTest {
protected:
    // Made-up handles for the receivers of screen shake, time scale and area requests. They need
    // to differ from one another, as the tests tell the messages apart by target.
    static constexpr GameObjHandle kScreen = 0x70000002u;
    static constexpr GameObjHandle kTimeScale = 0x70000003u;
    static constexpr GameObjHandle kAoe = 0x70000004u;

    void SetUp() override
    {
        VantorCombatHitsTest::SetUp();
        // Just long enough to contain the shake kind, the last field used here. The other words
        // stay 0 apart from the header.
        mMove.assign(VC::kMoveShakeKind / 4 + 1, 0);
        mMove[0] = static_cast<uint32_t>(mMove.size() * 4);
        mMove[2] = 1;
        mMove[VC::kMoveShakeKind / 4] = 3;
        Combat().GetCurrentMove().mpMove = reinterpret_cast<const ParamDescBlocks::CombatMoveArgs*>(mMove.data());
        // DamageTarget and the contact rules treat the main target differently from other enemies,
        // so it has to be set before a test acts.
        Combat().SetMainTarget(Target().Handle());
        mSavedScreen = PlayerData::smPlayerInfo.mhScreenFeedbackReceiver;
        PlayerData::smPlayerInfo.mhScreenFeedbackReceiver = kScreen;
        mSavedTimeScale = TimeScaleManager::smhTimeScaleManager;
        TimeScaleManager::smhTimeScaleManager = kTimeScale;
        mSavedAoe = AoeManager::mhMyHandle;
        AoeManager::mhMyHandle = kAoe;
        // Effect starts are seen as the requests posted to the running logic
        // (the fixture's logic table, recording and queueing the rest).
        smQueuePost = gpAPILogic->PostMessage;
        // PostMessage is a plain function pointer, so the lambda can capture nothing. It finds the
        // running test through Current() and the previous function through the static smQueuePost.
        gpAPILogic->PostMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, const void* data,
                                     uint32_t length, EngineStates_e phase) {
            // The length is compared before the cast, so a message with the same id but another
            // payload is not read as an effect request.
            if (id == AnimEventFXUtil::kMsgStartFx && target == GOGameObjMgrBC::kHandleCurrentLogic &&
                data != nullptr && length == sizeof(AnimEventFXUtil::FXUtilStartFXParams))
                static_cast<VantorCombatDamageTest*>(Current())->mEffects.mPositions.push_back(
                    static_cast<const AnimEventFXUtil::FXUtilStartFXParams*>(data)->mOffset);
            // Everything is passed on, effect starts included, so the fixture goes on recording
            // and queueing as before.
            smQueuePost(target, params, id, data, length, phase);
        };
    }
    void TearDown() override
    {
        // The receivers are static as well. Left in place, the made-up handles would be used by
        // later tests.
        PlayerData::smPlayerInfo.mhScreenFeedbackReceiver = mSavedScreen;
        TimeScaleManager::smhTimeScaleManager = mSavedTimeScale;
        AoeManager::mhMyHandle = mSavedAoe;
        VantorCombatHitsTest::TearDown();
    }

    Enemy& Target() { return *mEnemies[0]; }
    // Runs the damage part of a hit event on the main target with an empty message list and an
    // empty ring, so a test can call it several times and look at each result by itself.
    void Damage()
    {
        mPosted.clear();
        AsHero([&](Vantor&) {
            Combat().ResetHitRing();
            Combat().DamageTarget(Target().Handle());
        });
    }
    // Looks at the module requested for the main slot, not at the one running, so no update is
    // needed between the hit and this check.
    bool HeroHurtNext() { return mpHero->GetNextModule(Vantor::kMainSlot) == &mpHero->GetHurt(); }
    template <class T>
    std::vector<T> Records(uint32_t id, GameObjHandle target) const
    {
        std::vector<T> found;
        for (const Posted& posted : mPosted) {
            // A message of the wrong size is skipped, so it shows up in the tests as a missing
            // record.
            if (posted.muiId != id || posted.mhTarget != target || posted.mBytes.size() != sizeof(T))
                continue;
            T record;
            std::memcpy(&record, posted.mBytes.data(), sizeof(record));
            found.push_back(record);
        }
        return found;
    }
    // Sends one animation event to the combat module as the hero and returns the handler's answer.
    // The args are a whole block, header included, and are only borrowed: they must live until the
    // call returns, which a temporary in the argument list does.
    uint32_t Event(uint32_t id, const std::vector<uint32_t>& args)
    {
        GLParamBlock block;
        block.SetParamBlock(reinterpret_cast<const BaseArgs*>(args.data()));
        AnimEvent_MsgData event{0, id, 0, &block, 0.0f};
        uint32_t result = 0;
        AsHero([&](Vantor&) { result = Combat().HandlePostAnimEvent(&event); });
        return result;
    }

    // The positions of the effects started.
    struct Effects {
        std::vector<BXVector3> mPositions;
    } mEffects;
    // Static because the lambda in SetUp has no other way to reach it.
    static inline decltype(APILogic::PostMessage) smQueuePost = nullptr;
    // The move points into this vector, so a test can write to a word here and the next hit sees
    // the change.
    std::vector<uint32_t> mMove;
    GameObjHandle mSavedScreen = kNoGameObjHandle;
    GameObjHandle mSavedTimeScale = kNoGameObjHandle;
    GameObjHandle mSavedAoe = kNoGameObjHandle;
};

TEST_F(VantorCombatDamageTest, ForceFieldRepulsesOrdinaryMovesOnly)
{
    struct Case {
        const char* name;
        uint32_t node;
        uint8_t forceField;
        uint32_t webRushUpgrade; // 0 none
        bool repulsed;
    };
    // Node 446 appears with and without upgrade (2, 6): the upgrade lets the engagement move
    // through the field, while the ordinary move is thrown back even with it. Node 405 passes
    // without any upgrade.
    const Case cases[] = {
        {"no field", 100, 0, 0, false},
        {"ordinary move", 100, 1, 0, true},
        {"no-repulse move", 405, 1, 0, false},
        {"engagement move", 446, 1, 0, true},
        {"engagement move with upgrade (2, 6)", 446, 1, 6, false},
        {"ordinary move with upgrade (2, 6)", 100, 1, 6, true},
    };
    for (const Case& c : cases) {
        // A requested hurt module, the streak and the unlocked upgrades would carry over to the
        // next case, so each one gets a new fixture. The first TearDown matches the SetUp of the
        // test framework, and the last SetUp is matched by its final TearDown.
        TearDown();
        SetUp();
        // Must follow SetUp, which clears the upgrade sets.
        if (c.webRushUpgrade != 0)
            Unlock(2, c.webRushUpgrade);
        Combat().GetCurrentMove().muiCombatNode = c.node;
        Target().mucForceField = c.forceField;
        Damage();
        EXPECT_EQ(HeroHurtNext(), c.repulsed) << c.name;
        // The hit goes out all the same; behind a field it starts a streak of 1.
        EXPECT_EQ(Hits(Target().Handle()).size(), 1u) << c.name;
        EXPECT_FLOAT_EQ(Combat().GetCombatHelper().mfCombatStreak, 1.0f) << c.name;
    }
}

TEST_F(VantorCombatDamageTest, ImmuneTargetTakesNothing)
{
    // Both answers are set to show that immunity is decided first: otherwise the force field would
    // send the hero into the hurt module.
    Target().mucImmune = 1;
    Target().mucForceField = 1;
    Damage();
    EXPECT_TRUE(Hits(Target().Handle()).empty());
    EXPECT_FALSE(HeroHurtNext());
    EXPECT_TRUE(Records<VC::ScreenShake_MsgData>(VC::kMsgScreenShake, kScreen).empty());
}

TEST_F(VantorCombatDamageTest, AgileEnemiesEvadeUnlessTheMoveForbidsIt)
{
    struct Case {
        const char* name;
        uint32_t archetype;
        uint32_t type;
        uint32_t node;
        uint8_t says;
        bool evades;
    };
    // Three things must agree for an evasion: an agile archetype, a yes from the enemy and a move
    // that allows it. Nodes 528 and 446 show the separate lists: 528 stops archetype 22 but not
    // 23, and 446 stops archetype 23.
    const Case cases[] = {
        {"agile, says yes", 22, 1, 100, 1, true},
        {"agile, says no", 22, 1, 100, 0, false},
        {"not agile", 5, 1, 100, 1, false},
        {"finisher", 22, 14, 100, 1, false},
        {"do-not-evade node", 22, 1, 528, 1, false},
        {"piranha, its own list", 23, 1, 446, 1, false},
        {"piranha, common list does not apply", 23, 1, 528, 1, true},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // The archetype is written straight into the main target's data, so this has to come after
        // SetUp has chosen that target.
        Combat().GetMainTargetData().muiArchetype = c.archetype;
        Combat().GetCurrentMove().muiAttackType = c.type;
        Combat().GetCurrentMove().muiCombatNode = c.node;
        // The enemy's answer when it is asked whether it can evade.
        Target().mBytes[VC::kMsgCanEvade] = c.says;
        Damage();
        EXPECT_EQ(Combat().HasEvaded(), c.evades) << c.name;
        // An evasion has three visible effects that must go together: the module remembers it, the
        // enemy is told to evade and the hero is sent into the hurt module.
        EXPECT_EQ(PostedCount(VC::kMsgDoEvade, Target().Handle()), c.evades ? 1u : 0u) << c.name;
        EXPECT_EQ(HeroHurtNext(), c.evades) << c.name;
    }
}

TEST_F(VantorCombatDamageTest, ShakeAndFreezeFrameOfAHit)
{
    struct Case {
        const char* name;
        uint32_t node;
        uint32_t kind;
        bool shakes;
    };
    // Kind 11 is the last tested kind that shakes, and 12 sends nothing. Node 460 suppresses the
    // shake although kind 3 would give one.
    const Case cases[] = {
        {"kind 3", 100, 3, true},
        {"kind 11", 100, 11, true},
        {"kind 12", 100, 12, false},
        {"effect-less move", 460, 3, false},
    };
    for (const Case& c : cases) {
        // Changes the move in place. No new fixture is needed, because Damage clears the messages
        // and the ring.
        mMove[VC::kMoveShakeKind / 4] = c.kind;
        Combat().GetCurrentMove().muiCombatNode = c.node;
        Damage();
        const auto shakes = Records<VC::ScreenShake_MsgData>(VC::kMsgScreenShake, kScreen);
        ASSERT_EQ(shakes.size(), c.shakes ? 1u : 0u) << c.name;
        if (c.shakes) {
            EXPECT_EQ(shakes[0].muiKind, c.kind);
            EXPECT_EQ(shakes[0].mauiZero[0] | shakes[0].mauiZero[1], 0u);
            EXPECT_FLOAT_EQ(shakes[0].mfStep, 0.01f);
            EXPECT_EQ(shakes[0].muiPriority, 1u);
        }
        // The previous freeze frame stops before the next would start.
        const auto stops =
            Records<TimeScaleManager::StopTimeScale_MsgData>(TimeScaleManager::kMsgStopTimeScale, kTimeScale);
        // Expected in the cases without a shake too, so stopping the old freeze frame does not
        // depend on the shake.
        ASSERT_EQ(stops.size(), 1u) << c.name;
        EXPECT_EQ(stops[0].mhKey, VC::kTimeScaleOwner);
    }
    // Without a move block the hit goes nowhere.
    Combat().GetCurrentMove().mpMove = nullptr;
    Damage();
    EXPECT_TRUE(Hits(Target().Handle()).empty());
}

class VantorCombatFreezeFrameTest : public VantorCombatDamageTest {
protected:
    void AddBlocks() override
    {
        // Eight words, 32 bytes: the header, then scale 0.1, blend-in 0.02, hold 0.2, blend-out
        // 0.05 and a last word of 1. The test below expects these four times and scales in the
        // request, with flag 8 set.
        mBlocks[0x4DC61827] = {32, 0x4DC61827, 1, Bits(0.1f), Bits(0.02f), Bits(0.2f), Bits(0.05f), 1};
    }
};

TEST_F(VantorCombatFreezeFrameTest, TheFreezeFrameFollowsItsBlock)
{
    Damage();
    const auto starts = Records<TimeScaleRequestData>(TimeScaleManager::kMsgSetTimeScale, kTimeScale);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].mhKey, VC::kTimeScaleOwner);
    EXPECT_EQ(starts[0].muiPriority, 2u);
    EXPECT_FLOAT_EQ(starts[0].mfScale, 0.1f);
    EXPECT_FLOAT_EQ(starts[0].mfBlendIn, 0.02f);
    EXPECT_FLOAT_EQ(starts[0].mfHold, 0.2f);
    EXPECT_FLOAT_EQ(starts[0].mfBlendOut, 0.05f);
    EXPECT_EQ(starts[0].muiFlags & 8u, 8u);
    // The stop comes first.
    size_t stop = mPosted.size(), start = mPosted.size();
    for (size_t i = 0; i < mPosted.size(); ++i) {
        if (mPosted[i].muiId == TimeScaleManager::kMsgStopTimeScale && stop == mPosted.size())
            stop = i;
        if (mPosted[i].muiId == TimeScaleManager::kMsgSetTimeScale)
            start = i;
    }
    // Stop and start use the same key, so a stop sent afterwards would be aimed at the freeze
    // frame just begun.
    EXPECT_LT(stop, start);
}

TEST_F(VantorCombatDamageTest, TimeScaleEventOncePerCoolDown)
{
    // Scale 0.25, hold 0.5 s, then the blends as frame counts at 30 per second: 3 frames are 0.1 s
    // and 6 are 0.2 s. The final 0 goes with flag 8 staying clear.
    const std::vector<uint32_t> args = {32, 0, 1, Bits(0.25f), Bits(0.5f), 3, 6, 0};
    mPosted.clear();
    EXPECT_EQ(Event(0x361B9F65, args), 1u);
    // The second event is answered with 1 like the first, although the cool-down keeps it from
    // sending a request.
    EXPECT_EQ(Event(0x361B9F65, args), 1u);
    const auto starts = Records<TimeScaleRequestData>(TimeScaleManager::kMsgSetTimeScale, kTimeScale);
    ASSERT_EQ(starts.size(), 1u);
    // The key is the hero here, not kTimeScaleOwner, so this request and the freeze frame of a hit
    // are told apart by their keys.
    EXPECT_EQ(starts[0].mhKey, HeroHandle());
    EXPECT_FLOAT_EQ(starts[0].mfScale, 0.25f);
    EXPECT_FLOAT_EQ(starts[0].mfHold, 0.5f);
    EXPECT_FLOAT_EQ(starts[0].mfBlendIn, 3 * 0.03333334f);
    EXPECT_FLOAT_EQ(starts[0].mfBlendOut, 6 * 0.03333334f);
    EXPECT_EQ(starts[0].muiFlags & 8u, 0u);
    // The cool-down runs for the default 3 s.
    const GOTimer* timer = GOTimer::Get(Combat().GetTimer(VC::TIMER_TIMESCALE_COOLDOWN));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(Running(Combat().GetTimer(VC::TIMER_TIMESCALE_COOLDOWN)));
    EXPECT_FLOAT_EQ(timer->interval, 3.0f);
}

TEST_F(VantorCombatDamageTest, CollateralDamageNeedsTheCollateralTable)
{
    GOGameObj* crate = Plain();
    GLAPIGameObj::AddGroupMask(crate->GetHandle(), nullptr, HitData::kGroupCanBeHit);
    // The crate stands 4 units along x, which is why the hit direction checked below is (1, 0, 0).
    const BUVector3 up(0, 1, 0), at(0, 0, 1), p(4, 0, 0);
    GLAPIGameObj::SetPos(crate->GetHandle(), nullptr, &up, &at, &p);
    VC::CollateralDamageTargetData data{crate->GetHandle(), BXVector3(4.0f, 1.0f, 0.0f)};
    mPosted.clear();
    AsHero([&](Vantor&) { Combat().HandleCollateralDamage(&data); });
    EXPECT_TRUE(Hits(crate->GetHandle()).empty());
    EXPECT_TRUE(mEffects.mPositions.empty());

    // The secondary table of the grab (flag word set): its row value, no
    // move multiplier; from the hero towards the object; a contact hit.
    Combat().SetCollateralDamageTable(reinterpret_cast<const BaseArgs*>(mTables[1].data()));
    AsHero([&](Vantor&) {
        // The same ring guards collateral hits: the two calls that follow name the same crate and
        // give one hit.
        Combat().ResetHitRing();
        Combat().HandleCollateralDamage(&data);
        Combat().HandleCollateralDamage(&data);
    });
    const std::vector<HitData> hits = Hits(crate->GetHandle());
    ASSERT_EQ(hits.size(), 1u);
    // The plain row value. With the move's multiplier of 1.5 it would be 6.
    EXPECT_EQ(hits[0].damage, 4);
    EXPECT_EQ(hits[0].type, 9u);
    // Valid direction, contact and the flag of the secondary table are set, and the no-contact bit
    // 0x20 is clear.
    EXPECT_EQ(hits[0].flags & (0x02u | 0x20u | 0x40u | 0x1000u), 0x02u | 0x40u | 0x1000u);
    EXPECT_FLOAT_EQ(hits[0].direction.x, 1.0f);
    EXPECT_FLOAT_EQ(hits[0].origin.y, 1.0f);
    EXPECT_EQ(hits[0].attacker, HeroHandle());
}

// Contacts of the hit volumes: the five volumes are primitives 10 to 14.
class VantorCombatCollisionTest : public VantorCombatDamageTest {
protected:
    void SetUp() override
    {
        VantorCombatDamageTest::SetUp();
        // Stands in for the lookup of primitives by name: the five volume names give 10 to 14 and
        // any other name gives 0.
        gpAPIPhysic->ColPrimFindIndexFromCRC = [](GameObjHandle, GetObjParams*, unsigned int crc) -> unsigned int {
            for (uint32_t i = 0; i < VC::kCombatPrimitiveCount; ++i)
                if (VC::kCombatPrimitiveNames[i] == crc)
                    return kFirstVolume + i;
            return 0;
        };
        // Must run after the lookup has been replaced, so that the module gets the indices that
        // Touch uses.
        AsHero([&](Vantor&) { Combat().InitCombatCollisions(); });
        // Makes the enemies answer that they accept collision hits. The body contact test switches
        // this off for one enemy.
        for (auto& enemy : mEnemies)
            enemy->mBytes[VC::kMsgHitByCollision] = 1;
    }
    // Brings the combat module into the given state by a real activation. The hero first leaves
    // for ground movement, and the wanted state is set before the switch back, because the
    // activation picks it up.
    void EnterState(uint32_t state)
    {
        SwitchTo(&mpHero->GetGroundMove());
        Combat().SetWantedState(state);
        SwitchTo(&Combat());
        Combat().SetMainTarget(Target().Handle());
        // Leaving the module cleared the move: the test's move again.
        CombatData& move = Combat().GetCurrentMove();
        move.mpMainDamageTable = reinterpret_cast<const BaseArgs*>(mTables[0].data());
        move.mpSecondaryDamageTable = reinterpret_cast<const BaseArgs*>(mTables[1].data());
        move.mfDamageMultiplier = 1.5f;
        move.muiAttackType = 1;
        move.muiCombatNode = 100;
    }
    // Reports a contact between one of the hero's primitives and an object, and returns the
    // handler's answer. In the cases below, 1 goes with a hit sent and 0 with none.
    uint32_t Touch(GameObjHandle object, uint32_t primitive)
    {
        PhysicPrimCollision_MsgData contact{};
        contact.otherObject = object;
        contact.receiverPrimitive = primitive;
        contact.pointOnOther = BUVector3(0.0f, 1.0f, 2.5f);
        uint32_t result = 0;
        AsHero([&](Vantor&) { result = Combat().HandlePhysicPrimCol(&contact); });
        return result;
    }
    static constexpr uint32_t kFirstVolume = 10;
};

TEST_F(VantorCombatCollisionTest, ContactRules)
{
    struct Case {
        const char* name;
        uint32_t state;
        uint32_t enemy;
        uint32_t volume;
        uint8_t immune;
        uint32_t result;
        int32_t damage; // -1: no hit
    };
    // The fifth volume uses the secondary table, so 4 x 1.5 = 6 instead of 15. In an ordinary
    // state a contact does not damage the main target unless it is immune. State 0 sends the hit
    // with damage 0 for main target and other enemies alike, and states 4 and 5 send nothing.
    const Case cases[] = {
        {"other enemy, first volume", 2, 1, 0, 0, 1, 15},
        {"other enemy, fifth volume: secondary damage", 2, 1, 4, 0, 1, 6},
        {"main target, ordinary state", 2, 0, 0, 0, 0, -1},
        {"main target, immune", 2, 0, 0, 1, 1, 15},
        {"stand-alone state: no damage", 0, 1, 0, 0, 1, 0},
        {"stand-alone state, main target", 0, 0, 0, 0, 1, 0},
        {"dodge whiff ignores contacts", 4, 1, 0, 0, 0, -1},
        {"dodge roll ignores contacts", 5, 1, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        EnterState(c.state);
        // Stops the test if the state was not reached, since the results below would then say
        // nothing about the case.
        ASSERT_EQ(Combat().GetCurrentState(0), c.state) << c.name;
        mEnemies[c.enemy]->mucImmune = c.immune;
        AsHero([&](Vantor&) { Combat().ResetHitRing(); });
        mPosted.clear();
        EXPECT_EQ(Touch(mEnemies[c.enemy]->Handle(), kFirstVolume + c.volume), c.result) << c.name;
        const std::vector<HitData> hits = Hits(mEnemies[c.enemy]->Handle());
        ASSERT_EQ(hits.size(), c.damage < 0 ? 0u : 1u) << c.name;
        if (c.damage >= 0) {
            EXPECT_EQ(hits[0].damage, c.damage) << c.name;
            EXPECT_EQ(hits[0].flags & (0x02u | 0x1000u), 0x02u | 0x1000u) << c.name;
        }
        // The enemies are shared by all the cases, so the answer is taken back.
        mEnemies[c.enemy]->mucImmune = 0;
    }
}

TEST_F(VantorCombatCollisionTest, TwoVolumesInOneWindowHitOnce)
{
    EnterState(2);
    const GameObjHandle other = mEnemies[1]->Handle();
    AsHero([&](Vantor&) { Combat().ResetHitRing(); });
    mPosted.clear();
    EXPECT_EQ(Touch(other, kFirstVolume + 1), 1u);
    // A different volume does not matter: the ring stores the object that was hit, not the
    // primitive.
    EXPECT_EQ(Touch(other, kFirstVolume + 2), 0u);
    EXPECT_EQ(Hits(other).size(), 1u);
    // A new window hits again.
    AsHero([&](Vantor&) { Combat().ResetCombatCollisions(); });
    EXPECT_EQ(Touch(other, kFirstVolume + 2), 1u);
    EXPECT_EQ(Hits(other).size(), 2u);
}

TEST_F(VantorCombatCollisionTest, BodyContactsAndTheVaultOnlyReportTheTouch)
{
    const uint32_t body = mpHero->GetMainColPrim();
    // If the body had one of the indices 10 to 14, its contact would be taken for a hit volume and
    // the test would check the wrong path.
    ASSERT_TRUE(body < kFirstVolume || body >= kFirstVolume + VC::kCombatPrimitiveCount);
    EnterState(2);
    // The hero's body meets an enemy that takes no collision hits.
    mEnemies[1]->mBytes[VC::kMsgHitByCollision] = 0;
    mPosted.clear();
    EXPECT_EQ(Touch(mEnemies[1]->Handle(), body), 0u);
    // The touch is posted to the hero itself, even though no hit follows.
    EXPECT_EQ(PostedCount(VC::kMsgCollidedWithEnemy, kSelf), 1u);
    // In the vault the main target is only touched.
    EnterState(VC::VNCOMBAT_VAULTOVER);
    mPosted.clear();
    EXPECT_EQ(Touch(Target().Handle(), kFirstVolume), 0u);
    EXPECT_EQ(PostedCount(VC::kMsgCollidedWithEnemy, kSelf), 1u);
    EXPECT_TRUE(Hits(Target().Handle()).empty());
    // Objects that cannot be hit are ignored.
    GOGameObj* wall = Plain();
    mPosted.clear();
    EXPECT_EQ(Touch(wall->GetHandle(), kFirstVolume), 0u);
    // Unlike the enemy contacts above, not even the touch is reported.
    EXPECT_TRUE(mPosted.empty());
}

TEST_F(VantorCombatCollisionTest, ActivationFlagsTheVolumesAndSweepsThem)
{
    // Seven words, 28 bytes: the header and four fields. The event that ends the sweep needs no
    // fields, so its block is the 12-byte header alone.
    const std::vector<uint32_t> args = {28, 0, 1, 3, 0, 4, 9};
    EXPECT_FALSE(Combat().IsInterpolating());
    EXPECT_EQ(Event(0xDE88CFF4, args), 1u);
    EXPECT_TRUE(Combat().IsInterpolating());
    EXPECT_EQ(Event(0xC2BEBE16, {12, 0, 1}), 1u);
    EXPECT_FALSE(Combat().IsInterpolating());
}

// Hit effects: rows by archetype, the last matching row winning, the
// default row failing that.
class VantorCombatHitFXTest : public VantorCombatDamageTest {
protected:
    static constexpr uint32_t kNormalFX = 0x55EA27D7;
    // A row: header, archetype, entries by attack type (one), none by
    // effect type, then the entry {attack type 1, effect, sound}.
    static std::vector<uint32_t> Row(uint32_t archetype, uint32_t effect)
    {
        // The entries word sits at byte 16, and its offset of 8 leads to byte 24, where the single
        // entry starts; the upper half holds the count of 1. The entry itself has six words, hence
        // its size of 24, and the whole row has twelve, hence 48.
        return {48, 0, 1, archetype, 8u | 1u << 16, 0, 24, 0, 1, 1, effect, 0xFFFFFFFFu};
    }
    void AddBlocks() override
    {
        // The rows word is at byte 12, so an offset of 4 leads to byte 16, right behind it. The
        // upper half is the number of rows and must match the list below.
        std::vector<uint32_t> table = {0, kNormalFX, 1, 4u | 3u << 16};
        for (const auto& row : {Row(0, 0xA), Row(22, 0xB), Row(22, 0xC)})
            table.insert(table.end(), row.begin(), row.end());
        table[0] = static_cast<uint32_t>(table.size() * 4);
        mBlocks[kNormalFX] = table;
    }
    uint32_t EffectFor(uint32_t archetype, uint32_t attackType)
    {
        const BaseArgs* entry = Combat().FindAppropriateFX(VC::HITFX_NORMAL, attackType, archetype);
        // Turns a missing entry into 0, which none of the rows uses as an effect.
        return entry != nullptr ? entry->ReadField<uint32_t>(VC::kHitFXEntryEffect, 0) : 0;
    }
};

TEST_F(VantorCombatHitFXTest, LastRowOfTheArchetypeElseTheDefaultRow)
{
    EXPECT_EQ(EffectFor(22, 1), 0xCu);
    EXPECT_EQ(EffectFor(5, 1), 0xAu);
    // No row has an entry for attack type 2.
    EXPECT_EQ(EffectFor(22, 2), 0u);
    // Only the normal table is registered, so a search in the table for immune targets finds
    // nothing.
    EXPECT_EQ(Combat().FindAppropriateFX(VC::HITFX_IMMUNE, 1, 22), nullptr);
    // The table follows the target's answers.
    EXPECT_EQ(Combat().GetCorrectHitFXType(), VC::HITFX_NORMAL);
    Target().mucForceField = 1;
    EXPECT_EQ(Combat().GetCorrectHitFXType(), VC::HITFX_FORCEFIELD);
    // The force field is still on, so this also shows that immunity takes precedence over it.
    Target().mucImmune = 1;
    EXPECT_EQ(Combat().GetCorrectHitFXType(), VC::HITFX_IMMUNE);
}

TEST_F(VantorCombatHitFXTest, HitEventOnlyOnEnemiesAndNotAfterAnEvasion)
{
    // Registers an emitter template under each effect number in the table, so that the effect
    // chosen has something to start from.
    for (const uint32_t effect : {0xAu, 0xBu, 0xCu})
        EffectCopies::Template(effect, GAMEOBJ_EMITTER);
    Combat().GetCurrentMove().muiAttackType = 1;
    // The hit's effect at the position the target names for its bone.
    Logic(Target().mpObject)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == VC::kMsgGetHitFXPosition)
            static_cast<VC::HitFXPosition_MsgData*>(data)->mPosition = BXVector3(0.0f, 1.5f, 3.0f);
        return 1;
    };
    // The fourth word is the effect type: 2 starts an effect here, and 1 in the call further down
    // does not.
    const std::vector<uint32_t> hit = {32, 0, 1, 2, 7, 0, 0, 0};
    EXPECT_EQ(Event(0xF73F4ECC, hit), 1u);
    ASSERT_EQ(mEffects.mPositions.size(), 1u);
    EXPECT_FLOAT_EQ(mEffects.mPositions[0].y, 1.5f);
    // Effect type 1: none.
    EXPECT_EQ(Event(0xF73F4ECC, {32, 0, 1, 1, 7, 0, 0, 0}), 1u);
    // The list of positions is not cleared between the events, so an unchanged count of 1 means
    // that nothing was added.
    EXPECT_EQ(mEffects.mPositions.size(), 1u);
    // A prop as main target: no damage, no effect.
    GOGameObj* prop = Plain();
    // The prop can be hit in principle, so it is refused for not being an enemy and not for
    // lacking the group.
    GLAPIGameObj::AddGroupMask(prop->GetHandle(), nullptr, HitData::kGroupCanBeHit);
    Combat().SetMainTarget(prop->GetHandle());
    mPosted.clear();
    EXPECT_EQ(Event(0xF73F4ECC, hit), 1u);
    EXPECT_TRUE(Hits(prop->GetHandle()).empty());
    EXPECT_EQ(mEffects.mPositions.size(), 1u);
}

TEST_F(VantorCombatDamageTest, AreaAttackRowAndUpgradeFlags)
{
    // Area table: flag word, two rows of radius / damage / growth.
    constexpr uint32_t kRowWords = 13;
    // The last word is the array of rows: an offset of 4 bytes to the word behind it and a count
    // of 2 in the upper half.
    std::vector<uint32_t> area = {0, 0, 1, 0, 4u | 2u << 16};
    for (float radius : {2.0f, 3.5f})
        area.insert(area.end(),
                    {kRowWords * 4, 0, 0, 5, 6, 7, Bits(1.5f), 1, Bits(radius), 10, 20, Bits(0.4f), Bits(0.5f)});
    area[0] = static_cast<uint32_t>(area.size() * 4);
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> unlocked;
        float radius;
        uint32_t hitFlags;
    };
    // Every area hit carries a valid direction (0x2) beside its upgrade
    // bits.
    const Case cases[] = {
        {"none", {}, 2.0f, 0x2},
        {"ladder 5: the second row", {{2, 5}}, 3.5f, 0x2},
        {"web rush 6", {{2, 6}}, 2.0f, 0x20002},
        {"web tech 20 and 21", {{3, 20}, {3, 21}}, 2.0f, 0x800002},
        {"web tech 20", {{3, 20}}, 2.0f, 0x400002},
        {"web tech 16 and 17", {{3, 16}, {3, 17}}, 2.0f, 0x2000002},
        {"web tech 16", {{3, 16}}, 2.0f, 0x1000002},
        {"web rush 6, web tech 21 and 17", {{2, 6}, {3, 21}, {3, 17}}, 2.0f, 0x2820002},
    };
    for (const Case& c : cases) {
        // The combat set is not touched, as no case unlocks anything in it.
        UpgradeManager::smuiWebRushUpgradesUnlocked = 0;
        UpgradeManager::smuiWebTechUpgradesUnlocked = 0;
        for (auto [type, n] : c.unlocked)
            Unlock(type, n);
        Combat().GetCurrentMove().mpAreaTable = reinterpret_cast<const BaseArgs*>(area.data());
        mPosted.clear();
        AsHero([&](Vantor&) { Combat().HandleTriggerAoe(); });
        const auto requests = Records<AoeDataIn>(AoeManager::kMsgAddArea, kAoe);
        ASSERT_EQ(requests.size(), 1u) << c.name;
        const AoeDataIn& request = requests[0];
        EXPECT_EQ(request.mCast.tag, VC::kAreaCastTag);
        EXPECT_EQ(request.mCast.size, 56u);
        EXPECT_EQ(request.mCast.requester, HeroHandle());
        EXPECT_FLOAT_EQ(request.mCast.radius, c.radius) << c.name;
        // The sphere meets the characters' bodies.
        EXPECT_EQ(request.mCast.objectMask, VC::kAreaObjectMask);
        EXPECT_EQ(request.muiAreaFlags, AoeDataIn::kFlagWallsBlock);
        EXPECT_EQ(request.mHit.muiHitFlags, c.hitFlags) << c.name;
        EXPECT_EQ(request.mHit.muiType, 5u);
        EXPECT_EQ(request.mHit.muiSetting3, 1u);
        // The row's two damage numbers arrive as the lower and upper bound, without the move's
        // multiplier of 1.5.
        EXPECT_EQ(request.mHit.miMinDamage, 10);
        EXPECT_EQ(request.mHit.miMaxDamage, 20);
        EXPECT_EQ(request.mHit.mhAttacker, HeroHandle());
    }
    // Beyond the last row, or without a table: nothing.
    UpgradeManager::smuiWebRushUpgradesUnlocked = 0;
    Unlock(2, 5);
    // Cuts the count to one row while upgrade (2, 5) still asks for the second. The move already
    // points at this vector, so the change takes effect without setting the table again.
    area[4] = 4u | 1u << 16;
    mPosted.clear();
    AsHero([&](Vantor&) { Combat().HandleTriggerAoe(); });
    EXPECT_TRUE(Records<AoeDataIn>(AoeManager::kMsgAddArea, kAoe).empty());
}

} // namespace

} // namespace VantorCombatHitsTest_cpp
