// Anti-web-rush zones: built switched off and enabled at PostInit, asked in
// list order whether a point (or the hero) lies in an enabled zone, enabled
// and disabled by actions, at most five listed, removed when destroyed.
#include "Gamelogic/BaseGameplay/Objects/AntiWebRushZone.h"

#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "../Trigger/TriggerFixture.h"
#include "Engine/GameLogic/GLAPIZone.h"

namespace AntiWebRushZoneTest_cpp {

namespace {

using Zone = AntiWebRushZone;
constexpr uint32_t kFirstZoneName = 0xA2A0;
// Each zone covers one unit around its centre on the x axis.
constexpr float kHalfWidth = 1.0f;

class AntiWebRushZoneTest : public TriggerFixture {
protected:
    static AntiWebRushZoneTest*& Current()
    {
        static AntiWebRushZoneTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        TriggerFixture::SetUp();
        Current() = this;
        Zone::smRegisteredZones.Clear();
        mpPreviousZone = gpAPIZone;
        mZone = gpAPIZone != nullptr ? *gpAPIZone : APIZone{};
        mZone.IsPointInZone = [](GameObjHandle zone, GetObjParams*, const BUVector3& p) {
            Current()->mAsked.push_back(zone);
            const auto found = Current()->mCentres.find(zone);
            return found != Current()->mCentres.end() && p.x >= found->second - kHalfWidth &&
                   p.x <= found->second + kHalfWidth;
        };
        gpAPIZone = &mZone;
    }

    void TearDown() override
    {
        gpAPIZone = mpPreviousZone;
        Zone::smRegisteredZones.Clear();
        Current() = nullptr;
        TriggerFixture::TearDown();
    }

    // A zone centred at x, built as the level builds it.
    GOGameObj* MakeZone(float x)
    {
        GOGameObj* zone = MakeTrigger("AntiWebRushZone", TriggerArgs(12), kFirstZoneName + mZones.size());
        mCentres[zone->GetHandle()] = x;
        mZones.push_back(zone);
        return zone;
    }

    static bool In(float x)
    {
        const BXVector3 point(x, 0.0f, 0.0f);
        return Zone::IsInZone(&point);
    }

    std::vector<GameObjHandle> Listed() const
    {
        return std::vector<GameObjHandle>(Zone::smRegisteredZones.begin(), Zone::smRegisteredZones.end());
    }

    APIZone mZone{};
    APIZone* mpPreviousZone = nullptr;
    std::map<GameObjHandle, float> mCentres;
    std::vector<GOGameObj*> mZones;
    std::vector<GameObjHandle> mAsked;
};

} // namespace

// Without zones nothing is forbidden, the hero's own position included.
TEST_F(AntiWebRushZoneTest, WithoutZonesNothingIsInAZone)
{
    PlayerData::smHeroPos.SetTranslation(BXVector3(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(In(0.0f));
    EXPECT_FALSE(Zone::IsInZone(nullptr));
    EXPECT_TRUE(mAsked.empty());
}

// A zone needs no updates: its object is switched off when built, and the
// zone still answers; a null point asks for the hero.
TEST_F(AntiWebRushZoneTest, BuiltSwitchedOffAndEnabled)
{
    GOGameObj* zone = MakeZone(10.0f);
    EXPECT_FALSE(IsOn(zone));
    EXPECT_EQ(Listed(), (std::vector<GameObjHandle>{zone->GetHandle()}));
    struct Case {
        float x;
        bool in;
    };
    for (const Case& c : {Case{10.0f, true}, Case{10.9f, true}, Case{11.5f, false}, Case{0.0f, false}}) {
        EXPECT_EQ(In(c.x), c.in) << c.x;
        PlayerData::smHeroPos.SetTranslation(BXVector3(c.x, 0.0f, 0.0f));
        EXPECT_EQ(Zone::IsInZone(nullptr), c.in) << c.x;
    }
}

// Disabled it no longer forbids; enabled again it does. Enabling a listed
// zone or disabling an unlisted one changes nothing.
TEST_F(AntiWebRushZoneTest, DisableAndEnable)
{
    GOGameObj* zone = MakeZone(0.0f);
    EXPECT_EQ(Act(zone, Zone::kActionDisable), 1u);
    EXPECT_FALSE(In(0.0f));
    EXPECT_EQ(Act(zone, Zone::kActionDisable), 1u);
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(Act(zone, Zone::kActionEnable), 1u);
    EXPECT_EQ(Act(zone, Zone::kActionEnable), 1u);
    EXPECT_EQ(Listed().size(), 1u);
    EXPECT_TRUE(In(0.0f));
}

// Removing the first of three moves the third into its place: the zones are
// asked in another order, with the same answers.
TEST_F(AntiWebRushZoneTest, RemovingTheFirstReordersWithoutChangingAnswers)
{
    GOGameObj* a = MakeZone(0.0f);
    GOGameObj* b = MakeZone(10.0f);
    GOGameObj* c = MakeZone(20.0f);
    Act(a, Zone::kActionDisable);
    EXPECT_EQ(Listed(), (std::vector<GameObjHandle>{c->GetHandle(), b->GetHandle()}));
    mAsked.clear();
    EXPECT_TRUE(In(10.0f));
    EXPECT_EQ(mAsked, (std::vector<GameObjHandle>{c->GetHandle(), b->GetHandle()}));
    EXPECT_TRUE(In(20.0f));
    EXPECT_FALSE(In(0.0f));
}

// A sixth zone is never listed and never forbids; a destroyed zone leaves
// the list, which makes room.
TEST_F(AntiWebRushZoneTest, AtMostFiveZonesAndDestroyedZonesLeave)
{
    for (int i = 0; i < 6; ++i)
        MakeZone(10.0f * static_cast<float>(i));
    EXPECT_EQ(Listed().size(), Zone::kMaxZones);
    EXPECT_FALSE(In(50.0f));
    Act(mZones[5], Zone::kActionEnable);
    EXPECT_FALSE(In(50.0f));

    Instance(mZones[0])->Terminate();
    EXPECT_EQ(Listed().size(), Zone::kMaxZones - 1);
    EXPECT_FALSE(In(0.0f));
    Act(mZones[5], Zone::kActionEnable);
    EXPECT_TRUE(In(50.0f));
}

} // namespace AntiWebRushZoneTest_cpp
