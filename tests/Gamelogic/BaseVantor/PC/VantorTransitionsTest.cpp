// Module switching: the transition-check lists walked under the allowed
// groups, death holding the main slot, power states, and group bytes sent
// by objects.
#include <gtest/gtest.h>

#include "Gamelogic/BaseVantor/PC/VantorFixture.h"

namespace {

class VantorTransitionsTest : public VantorFixture {
protected:
    void SetUp() override
    {
        VantorFixture::SetUp();
        mpHero = CreateHero();
        ActivateHero();
    }

    // The calls each stand-in check-owning module of list 0 received, in
    // list order of the module classes.
    std::vector<uint32_t> List0Calls()
    {
        Vantor& h = *mpHero;
        return {h.GetPhoto().GetCheckCalls(),
                mInputDownCalls[VantorInteraction::kInputInteract],
                h.GetCombat().GetCheckCalls(),
                h.GetCrawl().GetCheckCalls(),
                h.GetWebSwing().GetCheckCalls(),
                h.GetWebSwingIndoors().GetCheckCalls(),
                h.GetLedgeRun().GetCheckCalls(),
                h.GetWebRushSelector().GetCheckCalls()};
    }

    bool Check(Vantor::CheckStates_e list)
    {
        bool passed = false;
        AsHero([&](Vantor& hero) { passed = hero.CheckTransition(list, 0.016f); });
        return passed;
    }

    void SetGroupByMessage(uint8_t group) { Send(0x69E40CA0, &group); }

    Vantor* mpHero = nullptr;
};

TEST_F(VantorTransitionsTest, ListZeroUnderTheGroups)
{
    struct Case {
        uint8_t group;
        std::vector<uint32_t> calls; // photo, interaction, combat x3, crawl, swing, indoors, ledge, selector x2
    };
    const Case cases[] = {
        {0, {0, 0, 3, 0, 0, 0, 0, 2}},
        {6, {1, 1, 3, 1, 1, 1, 1, 2}},
        // Groups without a mask (sent by data) restrict nothing and read no mask.
        {5, {1, 1, 3, 1, 1, 1, 1, 2}},
        {200, {1, 1, 3, 1, 1, 1, 1, 2}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        SetGroupByMessage(c.group);
        EXPECT_FALSE(Check(Vantor::CHECK_GROUNDMOVE)) << int(c.group);
        EXPECT_EQ(List0Calls(), c.calls) << int(c.group);
    }
}

TEST_F(VantorTransitionsTest, TheWalkStopsAtTheFirstPassingCheck)
{
    mpHero->GetWebSwing().SetCheckResult(true);
    EXPECT_TRUE(Check(Vantor::CHECK_GROUNDMOVE));
    EXPECT_EQ(mpHero->GetWebSwing().GetCheckCalls(), 1u);
    EXPECT_EQ(mpHero->GetWebSwingIndoors().GetCheckCalls(), 0u);
    EXPECT_EQ(mpHero->GetWebRushSelector().GetCheckCalls(), 0u);
    Switch();
    EXPECT_EQ(mpHero->GetCurrentMainModuleType(), Vantor::VNMODULE_WEBSWING);
}

TEST_F(VantorTransitionsTest, AbsentListsFailAtOnce)
{
    mpHero->GetWebRushSelector().SetCheckResult(true);
    EXPECT_FALSE(Check(Vantor::CHECK_WEBRUSHBACK));
    EXPECT_FALSE(Check(Vantor::CHECK_NONE));
    EXPECT_FALSE(Check(static_cast<Vantor::CheckStates_e>(44)));
    EXPECT_EQ(mpHero->GetWebRushSelector().GetCheckCalls(), 0u);
}

TEST_F(VantorTransitionsTest, DeathKeepsTheMainSlotAgainstAPassingCheck)
{
    AsHero([](Vantor& hero) { hero.SafeSetNextMainModule(&hero.GetDeath()); });
    mpHero->GetWebSwing().SetCheckResult(true);
    EXPECT_TRUE(Check(Vantor::CHECK_GROUNDMOVE));
    EXPECT_EQ(mpHero->GetNextModule(0), &mpHero->GetDeath());
    Switch();
    EXPECT_EQ(mpHero->GetCurrentMainModuleType(), Vantor::VNMODULE_DEATH);
}

TEST_F(VantorTransitionsTest, PowerStatesSetGroupFlagsAndPhoto)
{
    struct Row {
        uint32_t state;
        uint8_t group;
        bool tingleDisabled;
        bool ghostsShown;
        uint8_t flagA;
        uint8_t flagB;
        bool humanJump;
        bool photo;
    };
    const Row rows[] = {
        {0, 2, true, false, 1, 0, true, false}, {1, 3, true, false, 1, 1, true, true},
        {2, 4, true, false, 0, 1, false, true}, {3, 6, false, true, 0, 1, false, false},
        {4, 6, false, true, 0, 1, false, true},
    };
    for (const Row& r : rows) {
        mPosted.clear();
        AsHero([&](Vantor& hero) { hero.SetPowerState(static_cast<Vantor::VNPowerStates_e>(r.state)); });
        EXPECT_EQ(PlayerData::smPlayerInfo.muiPowerState, r.state);
        EXPECT_EQ(mpHero->GetAllowedGroup(), r.group) << r.state;
        EXPECT_EQ(VantorServicesStandIn::smbForceDisableTingleFX, r.tingleDisabled) << r.state;
        EXPECT_EQ(VantorServicesStandIn::smabGhostLayerShown[6], r.ghostsShown) << r.state;
        EXPECT_EQ(mpHero->GetCombat().GetCombatFlagA(), r.flagA) << r.state;
        EXPECT_EQ(mpHero->GetCombat().GetCombatFlagB(), r.flagB) << r.state;
        EXPECT_EQ(mpHero->GetJump().IsHumanJump(), r.humanJump) << r.state;
        EXPECT_EQ(mpHero->GetPhoto().IsPhotoEnabled(), r.photo) << r.state;
        EXPECT_NE(FindPosted(0x7DB384EE), nullptr) << r.state;
    }

    mPosted.clear();
    AsHero([](Vantor& hero) { hero.SetPowerState(static_cast<Vantor::VNPowerStates_e>(7)); });
    EXPECT_EQ(PlayerData::smPlayerInfo.muiPowerState, 7u);
    EXPECT_EQ(mpHero->GetAllowedGroup(), 6u);
    EXPECT_TRUE(mpHero->GetPhoto().IsPhotoEnabled());
    EXPECT_NE(FindPosted(0x7DB384EE), nullptr);
}

TEST_F(VantorTransitionsTest, AnEmptyMainSlotReportsNoModule)
{
    AsHero([](Vantor& hero) { hero.SafeSetNextMainModule(nullptr); });
    Switch();
    EXPECT_EQ(mpHero->GetCurrentMainModuleType(), Vantor::VNMODULE_NONE);
    EXPECT_TRUE(mpHero->IsModuleTransitionAllowed(Vantor::VNMODULE_TUTORIAL));
    AsHero([](Vantor& hero) { hero.SetAllowedModuleTransitionGroup(Vantor::VNALLOWED_GROUP0); });
    EXPECT_FALSE(mpHero->IsModuleTransitionAllowed(Vantor::VNMODULE_JUMP));
    EXPECT_TRUE(mpHero->IsModuleTransitionAllowed(Vantor::VNMODULE_COMBAT));
    EXPECT_FALSE(mpHero->IsModuleTransitionAllowed(Vantor::VNMODULE_NONE));
}

} // namespace
