/*
 * Checks the records that carry a hit from its parameter block to the object it strikes.
 * HitDamageData reads a damage record, choosing the amount by the global difficulty value, and
 * CopyTo lays the result over the front of a HitData. PostHit then posts that HitData whole, if
 * the target belongs to the group that can be hit. The remaining tests pin the default values that
 * mark a field or slot as unset.
 */
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>

#include "Gamelogic/BaseGameplay/HealthSystem/HitDamageData.h"
#include "Gamelogic/BaseGameplay/HealthSystem/ObjectToHitData.h"
#include "Gamelogic/BaseVantor/PC/VNCustomHitData.h"
#include "HealthSystemFixture.h"

namespace HitDataTest_cpp {

TEST(HitDataTest, DefaultRecordHasNoAttackerSourceOriginOrDirection)
{
    const HitData hit;
    EXPECT_EQ(hit.attacker, kNoGameObjHandle);
    EXPECT_EQ(hit.source, kNoGameObjHandle);
    EXPECT_EQ(hit.damage, 0);
    EXPECT_EQ(hit.setting1, 1u);
    EXPECT_FLOAT_EQ(hit.setting2, 1.0f);
    // Only the two validity bits are checked; other flag bits may have defaults of their own.
    EXPECT_EQ(hit.flags & (HitData::kFlagOriginValid | HitData::kFlagDirectionValid), 0u);
    EXPECT_EQ(hit.invincibility.mask, 0u);
}

TEST(HitDataTest, CustomHitDefaultsLaunchAtTwentyWithoutAnimationsCameraOrFlags)
{
    const VNCustomHitData custom;
    EXPECT_FLOAT_EQ(custom.mfLaunchSpeed, 20.0f);
    EXPECT_EQ(custom.mhLaunchAnim, kNoResourceHandle);
    EXPECT_EQ(custom.mhLoopAnim, kNoResourceHandle);
    EXPECT_EQ(custom.mhLandingAnim, kNoResourceHandle);
    EXPECT_EQ(custom.mhOverrideCamera, kNoGameObjHandle);
    EXPECT_EQ(custom.muiNoCRFlags, VNCustomHitData::kNoCRFlagsNone);
}

namespace {

// A damage block with the triple right after the record fields.
struct DamageBlock {
    ParamDescBlocks::HitDamageArgs args;
    int32_t values[3];
};

DamageBlock MakeDamage(int32_t low, int32_t mid, int32_t high)
{
    DamageBlock block{};
    block.args.muiSize = sizeof(DamageBlock);
    block.args.muiTypeId = 0xDA7A;
    block.args.muiThirdWord = 1;
    block.args.muiHitType = 3;
    block.args.muiHitElement = 2;
    block.args.muiSetting1 = 7;
    block.args.mfSetting2 = 2.5f;
    block.args.muiSetting3 = 9;
    // The offset counts from the damage field itself, not from the start of the record. Being
    // relative, it stays right when the block is returned by value.
    block.args.mDamage.muiOffset =
        static_cast<uint16_t>(sizeof(ParamDescBlocks::HitDamageArgs) - HitDamageData::kDamageOffset);
    block.values[0] = low;
    block.values[1] = mid;
    block.values[2] = high;
    return block;
}

// The difficulty value is global, so it is saved and restored here to keep it from leaking into
// other tests.
class HitDamageTest : public ::testing::Test {
protected:
    void SetUp() override { mfSaved = DDT::smfDDTValue; }
    void TearDown() override { DDT::smfDDTValue = mfSaved; }
    float mfSaved = 0.5f;
};

TEST_F(HitDamageTest, FillFromPicksTheDifficultyValueRoundedHalvesAwayFromZero)
{
    struct Case {
        int32_t low, mid, high;
        float factor;
        int32_t damage;
    };
    // Factors 0, 0.5 and 1 give the low, middle and high value, and those between are
    // interpolated: 0.75 lies halfway from 20 to 40, giving 30. The last four test rounding: 1.5
    // gives 2, -1.5 gives -2, -0.5 gives -1 and 0.4 gives 0.
    const Case cases[] = {
        {10, 20, 40, 0.0f, 10}, {10, 20, 40, 0.5f, 20},  {10, 20, 40, 1.0f, 40}, {10, 20, 40, 0.75f, 30},
        {1, 2, 2, 0.25f, 2},    {-1, -2, -2, 0.25f, -2}, {0, -1, -1, 0.25f, -1}, {0, 1, 1, 0.2f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " " << c.mid << " " << c.high << " at " << c.factor);
        const DamageBlock block = MakeDamage(c.low, c.mid, c.high);
        DDT::smfDDTValue = c.factor;
        HitDamageData damage;
        damage.FillFrom(block.args);
        EXPECT_EQ(damage.damage, c.damage);
        EXPECT_EQ(damage.type, 3u);
        EXPECT_EQ(damage.element, 2u);
        EXPECT_EQ(damage.setting1, 7u);
        EXPECT_FLOAT_EQ(damage.setting2, 2.5f);
        // The record holds the number 9 here; any nonzero value is expected to read as true.
        EXPECT_TRUE(damage.setting3);
    }
}

TEST_F(HitDamageTest, ATripleOutsideTheRecordGivesNoDamageAndShortRecordsKeepDefaults)
{
    DamageBlock block = MakeDamage(10, 20, 40);
    // Points past the end of the record, so the triple must not be read and the damage stays 0.
    block.args.mDamage.muiOffset = 400;
    HitDamageData damage;
    damage.FillFrom(block.args);
    EXPECT_EQ(damage.damage, 0);

    // A record that ends after setting 1.
    block = MakeDamage(10, 20, 40);
    // The size now ends where setting 2 begins. Setting 1 is still read, while setting 2, setting
    // 3 and the triple lie outside and keep their defaults, although the bytes are still in
    // memory.
    block.args.muiSize = HitDamageData::kSetting2Offset;
    HitDamageData shortDamage;
    shortDamage.FillFrom(block.args);
    EXPECT_EQ(shortDamage.setting1, 7u);
    EXPECT_FLOAT_EQ(shortDamage.setting2, 1.0f);
    EXPECT_FALSE(shortDamage.setting3);
    EXPECT_EQ(shortDamage.damage, 0);
}

TEST_F(HitDamageTest, CopyToOverwritesOnlyTheFrontOfAHit)
{
    HitDamageData damage;
    damage.type = 4;
    damage.element = 5;
    damage.setting1 = 6;
    damage.setting2 = 0.5f;
    damage.setting3 = true;
    damage.damage = 12;
    HitData hit;
    // The attacker and flags are set beforehand to show that CopyTo leaves the fields behind the
    // damage part alone.
    hit.attacker = 77;
    hit.flags = HitData::kFlagOriginValid;
    damage.CopyTo(hit);
    EXPECT_EQ(hit.type, 4u);
    EXPECT_EQ(hit.element, 5u);
    EXPECT_EQ(hit.setting1, 6u);
    EXPECT_FLOAT_EQ(hit.setting2, 0.5f);
    EXPECT_TRUE(hit.setting3);
    EXPECT_EQ(hit.damage, 12);
    EXPECT_EQ(hit.attacker, 77u);
    EXPECT_EQ(hit.flags, HitData::kFlagOriginValid);
}

TEST(ObjectToHitDataTest, DefaultIsAnEmptySlot)
{
    const ObjectToHitData slot;
    EXPECT_EQ(slot.target, kNoGameObjHandle);
    EXPECT_EQ(slot.attacker, kNoGameObjHandle);
    // An empty slot holds the largest float as its time, not zero, so code must not take zero as
    // the mark of an unused slot.
    EXPECT_EQ(slot.time, std::numeric_limits<float>::max());
    EXPECT_EQ(slot.hit.attacker, kNoGameObjHandle);
}

class HitPostTest : public HealthSystemFixture {};

TEST_F(HitPostTest, HitsArePostedWholeOnlyToObjectsThatCanBeHit)
{
    const GameObjHandle target = Built("target")->GetHandle();
    const GameObjHandle bystander = Built("bystander")->GetHandle();
    gpAPIGameObj->AddGroupMask(target, nullptr, HitData::kGroupCanBeHit);
    // A group without the can-be-hit bit, so the refusal is due to the wrong group and not to
    // having no group at all.
    gpAPIGameObj->AddGroupMask(bystander, nullptr, 0x2000);
    HitData hit;
    hit.damage = 12;
    hit.attacker = mhHero;
    hit.invincibility = {0x4, 1.5f};
    EXPECT_TRUE(HitData::PostHit(target, hit));
    EXPECT_FALSE(HitData::PostHit(bystander, hit));
    EXPECT_FALSE(HitData::PostHit(kNoGameObjHandle, hit));
    // Read without a Flush, as delivery would empty the held posts. One post from three calls
    // shows that the refused ones posted nothing.
    const std::vector<Message> posted = PostsOf(HitData::kMsgHit);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].target, target);
    ASSERT_EQ(posted[0].payload.size(), sizeof(HitData));
    HitData received;
    // The payload is a plain byte vector, so it is copied into a real HitData before its fields
    // are read.
    std::memcpy(static_cast<void*>(&received), posted[0].payload.data(), sizeof(received));
    EXPECT_EQ(received.damage, 12);
    EXPECT_EQ(received.attacker, mhHero);
    EXPECT_EQ(received.invincibility.mask, 0x4u);
    EXPECT_FLOAT_EQ(received.invincibility.duration, 1.5f);
}

} // namespace

} // namespace HitDataTest_cpp
