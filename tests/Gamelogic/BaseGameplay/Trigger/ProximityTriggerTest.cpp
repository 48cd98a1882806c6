// Proximity trigger: radius boundaries, aggregate lists, the record limit,
// stopping and restarting.
#include <gtest/gtest.h>

#include "BaseUtils/Math/BUVector3.h"
#include "Gamelogic/BaseGameplay/Trigger/ProximityTrigger.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "TriggerFixture.h"

namespace ProximityTriggerTest_cpp {

namespace {

// The values are the ids that the kTarget recorder reports through Fired(). They are all distinct,
// so an expected list shows which lists fired and in what order.
constexpr uint32_t kReferenceName = 0x9E0;
constexpr uint32_t kAnyEntered = 0xAE;
constexpr uint32_t kAnyLeft = 0xA1E;
constexpr uint32_t kAllWithin = 0xA11;
constexpr uint32_t kAllBeyond = 0xA0B;
constexpr float kEnterRadius = 2.0f;
constexpr float kLeaveRadius = 4.0f;
constexpr float kStep = 0.1f;

using Ids = std::vector<uint32_t>;

// Watched object i fires 0x400 + i on entering and 0x500 + i on leaving.
class ProximityTriggerTest : public TriggerFixture {
protected:
    // The base fixture must be set up first, because Recorder and Place work on the engine it
    // creates. With the reference at the origin and objects moved along x alone, the distance of a
    // watched object is simply the absolute value of its x.
    void SetUp() override
    {
        TriggerFixture::SetUp();
        mpReference = Recorder("reference", kReferenceName);
        Place(mpReference, 0.0f);
    }

    // Watched objects named 0x800 + i.
    GOGameObj* Proximity(unsigned count, uint32_t start = 1, uint32_t hero = 0)
    {
        std::vector<SubRecordLayout> records;
        for (unsigned i = 0; i < count; ++i) {
            // Recorders are created on first use and shared by later calls in the same test. A
            // second Proximity() therefore finds object 0 where the test last placed it, while a
            // new one starts at 100, far beyond the leaving radius of 4.
            if (mWatched.size() <= i) {
                mWatched.push_back(Recorder("watched" + std::to_string(i), 0x800 + i));
                Place(mWatched.back(), 100.0f);
            }
            records.push_back({32,
                               {{ProximityTrigger::kObjectNameOffset, 0x800 + i},
                                {ProximityTrigger::kEnterRadiusOffset, FloatBits(kEnterRadius)},
                                {ProximityTrigger::kLeaveRadiusOffset, FloatBits(kLeaveRadius)}},
                               {{ProximityTrigger::kEnterListOffset, {{kTarget, 0x400 + i}}},
                                {ProximityTrigger::kLeaveListOffset, {{kTarget, 0x500 + i}}}}});
        }
        GOGameObj* proximity =
            MakeTrigger("ProximityTrigger", TriggerArgs(44)
                                                .U32(ProximityTrigger::kStartOffset, start)
                                                .U32(ProximityTrigger::kReferenceOffset, kReferenceName)
                                                .U32(ProximityTrigger::kHeroOffset, hero)
                                                .Records(ProximityTrigger::kWatchedOffset, records)
                                                .List(ProximityTrigger::kAnyEnteredListOffset, {{kTarget, kAnyEntered}})
                                                .List(ProximityTrigger::kAnyLeftListOffset, {{kTarget, kAnyLeft}})
                                                .List(ProximityTrigger::kAllWithinListOffset, {{kTarget, kAllWithin}})
                                                .List(ProximityTrigger::kAllBeyondListOffset, {{kTarget, kAllBeyond}}));
        // Reading Fired() also empties it, so anything fired during creation is dropped and the
        // first Update() reports its own frame.
        Fired();
        return proximity;
    }

    static void Place(GOGameObj* object, float x)
    {
        const BUVector3 position(x, 0.0f, 0.0f);
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, nullptr, nullptr, &position);
    }

    // Returns what has fired since the last read, which is normally the result of this single
    // frame.
    Ids Update(GOGameObj* proximity)
    {
        Frame(proximity, kStep);
        return Fired();
    }

    GOGameObj* mpReference = nullptr;
    std::vector<GOGameObj*> mWatched;
};

TEST_F(ProximityTriggerTest, RadiusBoundaries)
{
    GOGameObj* proximity = Proximity(1);
    EXPECT_NE(Groups(proximity) & 0x100000u, 0u);
    struct Case {
        const char* mpName;
        float mfX;
        Ids mFired;
    };
    // The cases are steps of one path and depend on their order, since the trigger remembers
    // whether the object is inside. At 3.0 nothing fires either time: first the object is inside
    // and not yet beyond 4.0, later it is outside and not yet within 2.0. Both comparisons are
    // strict, so 2.0 does not enter and 4.0 does not leave.
    const Case path[] = {
        {"far away", 10.0f, {}},
        {"exactly at the entering radius is not within", kEnterRadius, {}},
        {"within", 1.5f, {0x400, kAnyEntered, kAllWithin}},
        {"still within", 0.0f, {}},
        {"between the radii", 3.0f, {}},
        {"exactly at the leaving radius is not beyond", kLeaveRadius, {}},
        {"beyond", 4.5f, {0x500, kAnyLeft, kAllBeyond}},
        {"back between the radii", 3.0f, {}},
    };
    for (const Case& c : path) {
        SCOPED_TRACE(c.mpName);
        Place(mWatched[0], c.mfX);
        EXPECT_EQ(Update(proximity), c.mFired);
    }
}

TEST_F(ProximityTriggerTest, AllWithinFiresWhenTheLastObjectEnters)
{
    GOGameObj* proximity = Proximity(2);
    Place(mWatched[0], 1.0f);
    EXPECT_EQ(Update(proximity), (Ids{0x400, kAnyEntered}));
    // A negative x checks that distance counts and not the signed coordinate: -1.0 is 1.0 away,
    // within the radius of 2.
    Place(mWatched[1], -1.0f);
    EXPECT_EQ(Update(proximity), (Ids{0x401, kAnyEntered, kAllWithin}));
    // Object 1 is still inside, so the leaving fires without the all-beyond list.
    Place(mWatched[0], 5.0f);
    EXPECT_EQ(Update(proximity), (Ids{0x500, kAnyLeft}));
    // 3.0 is outside the entering radius but not beyond 4.0, so object 1 still counts as inside
    // and all-beyond has to wait for the next move.
    Place(mWatched[1], 3.0f);
    EXPECT_EQ(Update(proximity), Ids{}) << "between the radii is neither";
    Place(mWatched[1], -5.0f);
    EXPECT_EQ(Update(proximity), (Ids{0x501, kAnyLeft, kAllBeyond}));
}

TEST_F(ProximityTriggerTest, RecordsBeyondTenAreIgnored)
{
    // Twelve records give indices 0 to 11. The last two objects are placed inside the radius as
    // well, yet 0x40A and 0x40B must not appear.
    GOGameObj* proximity = Proximity(12);
    EXPECT_EQ(As<ProximityTrigger>(proximity)->GetWatchedCount(), ProximityTrigger::kMaxWatched);
    for (GOGameObj* watched : mWatched)
        Place(watched, 0.5f);
    Ids expected;
    for (uint32_t i = 0; i < ProximityTrigger::kMaxWatched; ++i)
        expected.push_back(0x400 + i);
    // Ten objects enter in the same frame, but the any-entered list fires once, after the single
    // lists in record order and before all-within.
    expected.insert(expected.end(), {kAnyEntered, kAllWithin});
    EXPECT_EQ(Update(proximity), expected);
    // One bit for each watched record: ten bits set give 0x3FF.
    EXPECT_EQ(As<ProximityTrigger>(proximity)->GetInsideMask(), 0x3FFu);
}

TEST_F(ProximityTriggerTest, HeroReferenceUsesThePlayerData)
{
    GOGameObj* hero = Recorder("hero", 0x4E0);
    PlayerData::smPlayerInfo.mhHero = hero->GetHandle();
    // The hero object itself is not placed at 50, so the distance has to come from smHeroPos. At x
    // = 0.5 the object is 49.5 away from there, and at 49.0 it is 1.0 away.
    PlayerData::smHeroPos.SetTranslation(BXVector3(50.0f, 0.0f, 0.0f));
    GOGameObj* proximity = Proximity(1, 1, 1);
    Place(mWatched[0], 0.5f);
    EXPECT_TRUE(Update(proximity).empty()) << "near the named reference, far from the hero";
    Place(mWatched[0], 49.0f);
    EXPECT_EQ(Update(proximity), (Ids{0x400, kAnyEntered, kAllWithin}));
}

TEST_F(ProximityTriggerTest, StopClearAndRestart)
{
    GOGameObj* idle = Proximity(1, 0);
    Place(mWatched[0], 0.5f);
    EXPECT_TRUE(Update(idle).empty()) << "not started at load";
    EXPECT_EQ(CurrentState(idle), ProximityTrigger::kNoState);

    // Object 0 is still at 0.5 from the idle part, so the new trigger sees it enter on its first
    // update without another Place.
    GOGameObj* proximity = Proximity(1);
    EXPECT_EQ(Update(proximity), (Ids{0x400, kAnyEntered, kAllWithin}));
    EXPECT_EQ(Act(proximity, ProximityTrigger::kActionClear), 1u);
    EXPECT_EQ(Update(proximity), (Ids{0x400, kAnyEntered, kAllWithin})) << "a cleared mask enters again";
    EXPECT_EQ(Act(proximity, ProximityTrigger::kActionStop), 1u);
    // The state is checked after a further frame, and whatever that frame might fire would still
    // show up in the Update() below.
    Frame(proximity, kStep);
    EXPECT_EQ(CurrentState(proximity), ProximityTrigger::kNoState);
    // The object was inside before the stop, so a trigger still running would fire its leaving
    // lists here.
    Place(mWatched[0], 10.0f);
    EXPECT_TRUE(Update(proximity).empty());

    // Entering fires again after the restart, which shows that the object was no longer recorded
    // as inside.
    Send(proximity, TriggerHelper::kMsgActivate, nullptr);
    Place(mWatched[0], 0.5f);
    EXPECT_EQ(Update(proximity), (Ids{0x400, kAnyEntered, kAllWithin}));
    EXPECT_EQ(CurrentState(proximity), ProximityTrigger::STATE_ACTIVE);
}

} // namespace

} // namespace ProximityTriggerTest_cpp
