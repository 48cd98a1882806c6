/*
 * Builds enemy packages in memory, places enemies from them and checks what they make of the data:
 * the look chosen by seed, the animation handles, the interlude steps and a clean start and end
 * with optional blocks missing. Blocks and resources have to be set before AddEnemyPackage, and
 * the enemy is placed after it. Init then runs before PostInit, which picks the look and reads the
 * animation handles. Looks are compared through the log of calls, the rest through the enemy's own
 * fields.
 */
#include <gtest/gtest.h>

#include <random>

#include "BaseEnemyRig.h"
#include "Engine/GameLogic/GLAPIAnimation.h"

namespace BaseEnemyAppearanceTest_cpp {

namespace {

class BaseEnemyAppearanceTest : public BaseEnemyRig {
protected:
    // Swaps use the material ids from base + 0 to base + 9 and the hidden sets base + 100 to base
    // + 102, so the two groups cannot overlap while there are fewer than 51 looks.
    static constexpr uint32_t kGeometryBase = 0x6E0;
    static constexpr uint32_t kMaterialBase = 0x3A70;
    static constexpr uint32_t kLooks = 5;

    // A model-variation block of kLooks looks: geometry kGeometryBase + i,
    // a swap of materials 2i and 2i+1, three hidden sets of one material.
    static Bytes ModelBlock()
    {
        romwriter::ArgsRecordWriter w(EnemyParamsHelper::kTypeModelVariations);
        w.U16(0).U16(0).U16(0).U16(0);
        // A list is an offset and a count, and the offset is counted from its own field. Eight
        // bytes follow from position 12, so the looks start at 20 and the offset is 8.
        w.PatchU16(12, static_cast<uint16_t>(w.Pos() - 12)).PatchU16(14, kLooks);
        // Three words, four half words, one word and two half words: 12 + 8 + 4 + 4 = 28. Inside a
        // look, the list of sets is at 16, the geometry at 20 and the list of swaps at 24.
        constexpr uint32_t kLookSize = 28;
        std::vector<uint32_t> looks;
        // The fixed parts are all written first because one offset and one count reach them as an
        // array. The second loop appends each look's own lists and patches their offsets in.
        for (uint32_t i = 0; i < kLooks; ++i) {
            looks.push_back(w.Pos());
            w.U32(kLookSize).U32(0x100C).U32(1).U16(0).U16(0).U16(0).U16(0).U32(kGeometryBase + i).U16(0).U16(0);
        }
        for (uint32_t i = 0; i < kLooks; ++i) {
            const uint32_t sets = looks[i] + 16;
            const uint32_t swaps = looks[i] + 24;
            w.PatchU16(swaps, static_cast<uint16_t>(w.Pos() - swaps)).PatchU16(swaps + 2, 1);
            w.U32(20).U32(0x5A9).U32(1).U32(kMaterialBase + 2 * i).U32(kMaterialBase + 2 * i + 1);
            w.PatchU16(sets, static_cast<uint16_t>(w.Pos() - sets)).PatchU16(sets + 2, 3);
            std::vector<uint32_t> lists;
            // The same two passes again: the three set records must lie side by side, so their
            // material lists follow after them. Each list field sits 12 bytes into its record.
            for (uint32_t set = 0; set < 3; ++set) {
                lists.push_back(w.Pos() + 12);
                w.U32(16).U32(0x5E7).U32(1).U16(0).U16(0);
            }
            for (uint32_t set = 0; set < 3; ++set) {
                w.PatchU16(lists[set], static_cast<uint16_t>(w.Pos() - lists[set])).PatchU16(lists[set] + 2, 1);
                w.U32(kMaterialBase + 100 + set);
            }
        }
        return w.Build();
    }

    void SetUp() override
    {
        BaseEnemyRig::SetUp();
        // The ids ModelBlock writes are made known to the rig here; both have to change together.
        for (uint32_t i = 0; i < kLooks; ++i)
            mGeometries.insert(kGeometryBase + i);
        for (uint32_t m = 0; m < 2 * kLooks; ++m)
            mMaterials[kMaterialBase + m] = m;
        for (uint32_t set = 0; set < 3; ++set)
            mMaterials[kMaterialBase + 100 + set] = 100 + set;
    }

    // The look an enemy of that seed argument and name takes.
    std::vector<std::string> LookOf(uint32_t seed, uint32_t name)
    {
        GOGameObj* object = Place({{BaseEnemy::kArgVariationSeed, seed}});
        // The name has to be in place before the look is chosen, since seed 0 falls back on it.
        object->nameCrc = name;
        Instance(object)->Init();
        // Drops what Init logged, so the returned lines come from PostInit alone.
        TakeLog();
        Instance(object)->PostInit();
        return TakeLog();
    }
};

TEST_F(BaseEnemyAppearanceTest, TheSameSeedAndNameGiveTheSameLookAndSeedZeroUsesTheName)
{
    mRootExtras = {ModelBlock()};
    AddEnemyPackage();
    const std::vector<std::string> first = LookOf(77, 0xAB);
    ASSERT_GE(first.size(), 4u);
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // line begins with the word.
    EXPECT_EQ(first[0].rfind("load ", 0), 0u);
    EXPECT_EQ(first[1].rfind("geometry ", 0), 0u);
    EXPECT_EQ(first[2].rfind("swap ", 0), 0u);
    EXPECT_EQ(first[3].rfind("material ", 0), 0u);
    EXPECT_EQ(LookOf(77, 0xAB), first);

    // Seed 0 takes the name's hash as its seed.
    const uint32_t name = 0x1234567;
    // The second enemy has another name but the first one's name as its seed. Equal looks show
    // both the fallback and that a seed other than 0 ignores the name.
    EXPECT_EQ(LookOf(0, name), LookOf(name, 0xCD));

    // Different seeds spread over the looks.
    std::set<std::string> geometries;
    // The second log line holds the geometry. Forty seeds need to reach only two different ones,
    // so the test does not depend on how evenly they spread.
    for (uint32_t seed = 1; seed <= 40; ++seed)
        geometries.insert(LookOf(seed, 0xAB)[1]);
    EXPECT_GT(geometries.size(), 1u);
}

TEST_F(BaseEnemyAppearanceTest, AnimationHandlesAreReadOnceAndUnknownTypesChangeNothing)
{
    // Animation list: {name, type} entries.
    const std::vector<std::pair<uint32_t, uint32_t>> anims = {{0xA051, 51},  {0xA071, 71},  {0xA080, 80},
                                                              {0xA081, 81},  {0xA082, 82},  {0xA178, 178},
                                                              {0xA184, 184}, {0xA999, 999}, {0xA100, 100}};
    romwriter::ArgsRecordWriter w(kPlainType);
    // The offset 4 skips the offset and count themselves, so the entries follow directly. Each is
    // five words, 20 bytes, with name and type last.
    w.U16(4).U16(static_cast<uint16_t>(anims.size()));
    for (const auto& [name, type] : anims)
        w.U32(20).U32(0xA1).U32(1).U32(name).U32(type);
    mSlotBlocks[EnemyParamsHelper::SLOT_ANIMATIONS] = {w.Build()};
    AddEnemyPackage();
    // Every animation of the list is found, as itself.
    APIResource resource = *gpAPIResource;
    // The replacement function below captures nothing, so what it needs is kept in statics. They
    // outlive the test, hence the assignment after each declaration.
    static APIResource* sOuter;
    sOuter = gpAPIResource;
    // While set, the spawn animation is not found: a module that reads it
    // again is seen to.
    static bool sSpawnHidden;
    sSpawnHidden = false;
    resource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t name) -> ResourceHandle {
        if (type == CM_RESOURCE_ANIMATION_CUE)
            return sSpawnHidden && name == 0xA100 ? kNoResourceHandle : name;
        return sOuter->FindResourceFromCRC(type, name);
    };
    gpAPIResource = &resource;

    GOGameObj* object = Place();
    Instance(object)->Init();
    FixtureEnemy& enemy = *Enemy(object);
    // Activation inside Init only posts the request; PostInit asks at once.
    EXPECT_EQ(enemy.muiMainAnimation, kNoResourceHandle);
    Instance(object)->PostInit();
    EXPECT_EQ(enemy.muiMainAnimation, 0xA051u);
    EXPECT_EQ(enemy.mPatrol.mParams.mauiAnims[0], 0xA071u);
    EXPECT_EQ(enemy.mhAdditiveHurt, 0xA184u);
    ASSERT_TRUE(enemy.mbFakeSyncHurtsCreated);
    EXPECT_EQ(enemy.mahFakeSyncHurts[0], 0xA178u);
    for (uint32_t slot = 1; slot < BaseEnemy::kFakeSyncHurtCount; ++slot)
        EXPECT_EQ(enemy.mahFakeSyncHurts[slot], kNoResourceHandle);
    // Types 80 to 82 and unknown ones fill no slot.
    for (uint32_t slot = 1; slot < HumanPatrol::ANIM_COUNT; ++slot)
        EXPECT_EQ(enemy.mPatrol.mParams.mauiAnims[slot], kNoResourceHandle) << slot;
    EXPECT_EQ(enemy.mSpawn.GetSpawnAnim(), 0xA100u);

    // The posted request and any later one: the reaction modules hear
    // them, the handles are not read again.
    sSpawnHidden = true;
    FlushAll();
    // The module read its animation again while it was hidden and found nothing, which proves that
    // the posted request reached it.
    EXPECT_EQ(enemy.mSpawn.GetSpawnAnim(), kNoResourceHandle);
    sSpawnHidden = false;
    // Emptied by hand: had the next request read these handles again, they would be filled.
    enemy.muiMainAnimation = kNoResourceHandle;
    enemy.mhAdditiveHurt = kNoResourceHandle;
    Send(object, BaseEnemy::kMsgInitAnimHandle, nullptr);
    EXPECT_EQ(enemy.muiMainAnimation, kNoResourceHandle);
    EXPECT_EQ(enemy.mhAdditiveHurt, kNoResourceHandle);
    EXPECT_EQ(enemy.mSpawn.GetSpawnAnim(), 0xA100u);
    // The replacement table is a local of this test, so the global pointer must leave it before
    // the test returns.
    gpAPIResource = sOuter;
}

TEST_F(BaseEnemyAppearanceTest, InterludesTriggerAtTheirThresholdsAndAdvanceOnTheLaterLists)
{
    romwriter::ArgsRecordWriter w(kPlainType);
    w.U16(4).U16(3);
    // Written as 30, 70, 0, yet the steps below come at 70, then 30, then 0, so the order in the
    // resource is not the order of play. Each entry has nine words, 36 bytes, with the threshold
    // as the fifth.
    for (uint32_t threshold : {30u, 70u, 0u})
        w.U32(36).U32(kPlainType).U32(1).U32(0).U32(threshold).U32(0).U32(0).U32(0).U32(0);
    AddResource(0x1A7E, {w.Build()});
    AddEnemyPackage();
    // The enemy is the only one in combat.
    Logic(mpTable)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == CombatTableManager::kMsgGetInCombatCount)
            *static_cast<uint32_t*>(data) = 1;
        return 1;
    };
    GOGameObj* object = Place({{BaseEnemy::kArgInterludes, 0x1A7E}});
    Instance(object)->Init();
    FixtureEnemy& enemy = *Enemy(object);
    // With a maximum of 100, points and percent are the same number, so the thresholds can be
    // compared with the health values directly.
    enemy.mHealth.muiMaximum = 100;

    const struct {
        uint32_t health;
        bool trigger;
    } before70[] = {{71, false}, {70, true}, {10, true}};
    // The threshold itself counts: 71 does not trigger, 70 does, and so does anything lower such
    // as 10.
    for (const auto& c : before70) {
        enemy.mHealth.muiCurrent = c.health;
        EXPECT_EQ(enemy.CheckShouldTriggerInterlude(), c.trigger) << c.health;
    }
    const void* firstAnims = enemy.GetInterludeAnims();
    EXPECT_NE(enemy.GetInterludeEvent(BaseEnemy::INTERLUDE_ACTION_START, true), nullptr);
    EXPECT_EQ(enemy.muiInterludeStep, 0u); // the first list never advances
    // Asking for an event of a later list moves on to the next step, so the animations change and
    // the next threshold is 30.
    enemy.GetInterludeEvent(BaseEnemy::INTERLUDE_ACTION_THIRD, true);
    EXPECT_EQ(enemy.muiInterludeStep, 1u);
    EXPECT_NE(enemy.GetInterludeAnims(), firstAnims);
    enemy.mHealth.muiCurrent = 31;
    EXPECT_FALSE(enemy.CheckShouldTriggerInterlude());
    enemy.mHealth.muiCurrent = 30;
    EXPECT_TRUE(enemy.CheckShouldTriggerInterlude());
    enemy.GetInterludeEvent(BaseEnemy::INTERLUDE_ACTION_SECOND, true);
    // A threshold of 0 never triggers; past the last step nothing does.
    enemy.mHealth.muiCurrent = 0;
    EXPECT_FALSE(enemy.CheckShouldTriggerInterlude());
    // This uses up the third and last step. From here on there is no event to return, and the
    // lookup gives null.
    enemy.GetInterludeEvent(BaseEnemy::INTERLUDE_ACTION_SECOND, true);
    EXPECT_FALSE(enemy.CheckShouldTriggerInterlude());
    EXPECT_EQ(enemy.GetInterludeEvent(BaseEnemy::INTERLUDE_ACTION_SECOND, true), nullptr);

    // A reset starts the steps again.
    AsEnemy(object, [](FixtureEnemy& e) { e.Reset(); });
    EXPECT_EQ(enemy.muiInterludeStep, 0u);
    EXPECT_EQ(enemy.mHealth.muiCurrent, enemy.mHealth.muiMaximum);
}

TEST_F(BaseEnemyAppearanceTest, AHundredEnemiesWithRandomOptionalBlocksComeAndGoCleanly)
{
    // The fixed seed gives the same sequence of choices in each run, so a failure can be repeated.
    std::mt19937 random(1234);
    const std::vector<Bytes> optional = {ModelBlock(), Block(EnemyParamsHelper::kTypeDifficulty, {kNone}),
                                         Block(EnemyParamsHelper::kTypeCombatMove, {0}),
                                         Block(EnemyParamsHelper::kTypeVoiceLines, {0})};
    for (int i = 0; i < 100; ++i) {
        mRootExtras.clear();
        for (const Bytes& block : optional)
            if (random() % 2 == 0)
                mRootExtras.push_back(block);
        const bool interludes = random() % 2 == 0;
        const bool zone = random() % 2 == 0;
        // Called in each round, after the extras are chosen, so that every enemy is built from its
        // own mix of blocks.
        AddEnemyPackage();
        GOGameObj* object = Place({{BaseEnemy::kArgInterludes, interludes ? SlotName(3) : kNone},
                                   {BaseEnemy::kArgCombatZone, zone ? SlotName(5) : kNone},
                                   {BaseEnemy::kArgVariationSeed, static_cast<uint32_t>(i)}});
        Instance(object)->Init();
        Instance(object)->PostInit();
        FlushAll();
        // The combat move block is present in about half of the rounds, and the answer has to
        // follow its presence exactly.
        EXPECT_EQ(Enemy(object)->WillBlockWebGrab(),
                  Enemy(object)->GetParams().Get(EnemyParamsHelper::SLOT_COMBAT_MOVE) != nullptr);
        // Some enemies are deactivated before they are terminated and others are not, so both ways
        // of ending are covered.
        if (random() % 2 == 0)
            AsEnemy(object, [](FixtureEnemy& e) { e.Deactivate(); });
        Instance(object)->Terminate();
        // Delivers what is still posted after the enemy has been terminated, so leftovers show up
        // in this round and not in the next.
        FlushAll();
        TakeLog();
    }
}

} // namespace

} // namespace BaseEnemyAppearanceTest_cpp
