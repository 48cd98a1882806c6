// The third destroyer's ride fight driven by a scripted level (cutscene and
// mash objects that report their ends, a fighter that hands phase 2 back):
// a golden trace from activation to the boss's defeat, the fight start by
// the stored stage, the failure and time-out paths of the mashes, the
// volleys, the walk, and the records and messages the level may get wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "Destroyer03Rig.h"

namespace Destroyer03Test_cpp {

using namespace Destroyer03Rig;

class Destroyer03Test : public Destroyer03TestRig {
protected:
    void Activated()
    {
        Send(mBoss, D03::kMsgActivate, nullptr);
        Flush();
        Step();
        Take();
    }

    // Activated with phase 1 reached before: the ride and the combat run.
    void InPhase1()
    {
        muiStoredStage = D03::STAGE_PHASE1;
        Activated();
        Step();
        Step();
        Take();
    }

    size_t Count(const std::vector<std::string>& trace, const std::string& line)
    {
        return static_cast<size_t>(std::count(trace.begin(), trace.end(), line));
    }
};

TEST_F(Destroyer03Test, GoldenRideFightToTheBossDefeat)
{
    Make(Args());
    Take();
    Note("-- activate");
    Send(mBoss, D03::kMsgActivate, nullptr);
    Flush();
    Trace();
    Note("-- first intro cutscene ends");
    CutsceneEnd("I1");
    Trace();
    Note("-- second intro cutscene");
    Act(D03::kActionIntroSecond);
    CutsceneEnd("I2");
    Trace(2);
    Note("-- combat: the hero in the mash state draws fire");
    PlayerData::smuiHeroStateFlags = D03::kHeroMashBit;
    Trace(6);
    Note("-- the enemies leave");
    for (uint32_t i = Boss().GetEnemyCount(); i-- > 0;) {
        GameObjHandle enemy = Boss().GetEnemy(i).mhObject;
        Send(mBoss, D03::kMsgEnemyDestroyed, &enemy);
    }
    PlayerData::smuiHeroStateFlags = 0;
    Trace(2);
    Note("-- first stage change");
    Act(D03::kActionStageChangeB);
    Trace();
    CutsceneEnd("stageA");
    Trace();
    Note("-- the fighter is beaten: phase 2");
    Send(mBoss, D03::kMsgJumpToPhase2, nullptr);
    Flush();
    Trace();
    Note("-- first mash");
    CutsceneEnd("C1");
    Act(D03::kActionMashDone, Handle("M1"));
    Trace();
    Note("-- second mash with a dodge warning");
    CutsceneEnd("C3");
    Trace(6);
    Act(D03::kActionDodged);
    Trace(2);
    Act(D03::kActionMashDone, Handle("M2"));
    Trace();
    Note("-- last mash");
    CutsceneEnd("C5");
    Act(D03::kActionMashDone, Handle("M3"));
    Trace();
    // {repeats, line}
    const std::vector<std::pair<int, std::string>> golden = {
        {1, "-- activate"},
        {1, "obj80 D2ADBFA2"},
        {1, "health 3F5814A2"},
        {1, "hero F52E8358"},
        {1, "on E4"},
        {1, "on E8"},
        {1, "on D4"},
        {1, "on DC"},
        {1, "off D8"},
        {1, "off E0"},
        {1, "act 030"},
        {1, "attach introObj to hero bone 255"},
        {1, "I1 9D9A1F70"},
        {1, "fight Intro"},
        {1, "-- first intro cutscene ends"},
        {1, "manager 4541CDD2"},
        {1, "hero DE9BD958"},
        {1, "wallCrawl 56E9C8CB"},
        {1, "fight Intro"},
        {1, "-- second intro cutscene"},
        {1, "I2 9D9A1F70"},
        {1, "act 034"},
        {1, "play boss A13C layer E51B604 flags 1"},
        {1, "play boss A140 layer 8F8837FC flags 1"},
        {1, "detach dorrik"},
        {1, "attach dorrik to boss bone 255"},
        {1, "play dorrik A02C layer 5E26D394 flags 1"},
        {1, "hero E8D78311"},
        {1, "act 038"},
        {1, "hero DE9BD958"},
        {1, "on enemy0"},
        {1, "enemy0 2F6114F8"},
        {1, "fight Phase1 stage P1Combat"},
        {1, "override manager boss"},
        {1, "detach playerCam"},
        {1, "attach camInstance to holder bone 4"},
        {1, "hero 35DFB73A"},
        {1, "manager 685093FF"},
        {1, "listener 1 listener"},
        {1, "hero 923FE945"},
        {1, "ride InstancesActive fight Phase1 stage P1Combat"},
        {1, "-- combat: the hero in the mash state draws fire"},
        {1, "play boss A144 layer E51B604 flags 16"},
        {1, "on proj0"},
        {1, "ride InstancesActive fight Phase1 stage P1Combat"},
        {1, "on proj1"},
        {1, "ride InstancesActive fight Phase1 stage P1Combat"},
        {1, "off proj0"},
        {1, "on proj2"},
        {1, "on enemy1"},
        {1, "enemy1 2F6114F8"},
        {1, "ride InstancesActive fight Phase1 stage P1Combat"},
        {1, "off proj1"},
        {1, "on proj3"},
        {1, "ride InstancesActive fight Phase1 stage P1Combat"},
        {1, "off proj2"},
        {1, "on proj4"},
        {1, "ride InstancesActive fight Phase1 stage P1Combat"},
        {1, "off proj3"},
        {1, "on proj5"},
        {1, "ride InstancesActive fight Phase1 stage P1Combat"},
        {1, "-- the enemies leave"},
        {1, "enemy1 4F9B9739"},
        {1, "enemy0 4F9B9739"},
        {1, "off proj4"},
        {1, "ride InstancesActive fight Phase1 stage P1Combat"},
        {1, "off impact"},
        {1, "off projTemplate"},
        {1, "impact F5A9CE6C"},
        {1, "ride InstancesActive fight Phase1"},
        {1, "-- first stage change"},
        {1, "stop boss layer E51B604"},
        {1, "stop boss layer 8F8837FC"},
        {1, "stageA 9D9A1F70"},
        {1, "listener 1 none"},
        {1, "override manager none"},
        {1, "detach camInstance"},
        {1, "attach playerCam to holder bone 4"},
        {1, "hero 35DFB73A"},
        {1, "manager FF438103"},
        {1, "hero DE9BD958"},
        {1, "hero F0B031B7"},
        {1, "fight Phase1"},
        {1, "off D4"},
        {1, "on D8"},
        {1, "hero DE9BD958"},
        {1, "override manager boss"},
        {1, "detach playerCam"},
        {1, "attach camInstance to holder bone 4"},
        {1, "hero 35DFB73A"},
        {1, "manager 685093FF"},
        {1, "listener 1 listener"},
        {1, "act 134"},
        {1, "detach dorrik"},
        {1, "fighter 4D9C1AE5"},
        {1, "fighter 48A944B0"},
        {1, "on fighter"},
        {1, "hero E8D78311"},
        {1, "hero 923FE945"},
        {1, "ride InstancesActive fight Phase1 stage P1Dorrik"},
        {1, "-- the fighter is beaten: phase 2"},
        {1, "detach carrier"},
        {1, "detach dorrik"},
        {1, "attach dorrik to carrier bone 255"},
        {1, "stop boss layer E51B604"},
        {1, "stop boss layer 8F8837FC"},
        {1, "C1 9D9A1F70"},
        {1, "listener 1 none"},
        {1, "override manager none"},
        {1, "detach camInstance"},
        {1, "attach playerCam to holder bone 4"},
        {1, "hero 35DFB73A"},
        {1, "manager FF438103"},
        {1, "stop boss layer E51B604"},
        {1, "stop boss layer 8F8837FC"},
        {1, "act 03C"},
        {1, "act 040"},
        {1, "hero DE9BD958"},
        {1, "hero F0B031B7"},
        {1, "fight Phase2"},
        {1, "-- first mash"},
        {1, "M1 E3A48A39"},
        {1, "C2 943BD5CB"},
        {1, "C2 9D9A1F70"},
        {1, "C2 4C5B6EE6"},
        {1, "C3 9D9A1F70"},
        {1, "C4 943BD5CB"},
        {1, "fight Phase2"},
        {1, "-- second mash with a dodge warning"},
        {1, "M2 E3A48A39"},
        {1, "C4 943BD5CB"},
        {1, "C4 9D9A1F70"},
        {5, "fight Phase2 mash Mashing"},
        {1, "hero C5845BAA"},
        {1, "halo dorrik 1"},
        {2, "fight Phase2 mash DodgeWarning"},
        {1, "halo dorrik 0"},
        {1, "fight Phase2"},
        {1, "C4 4C5B6EE6"},
        {1, "C5 9D9A1F70"},
        {1, "C6 943BD5CB"},
        {1, "fight Phase2"},
        {1, "-- last mash"},
        {1, "M3 E3A48A39"},
        {1, "attach grip1 to hero bone 255"},
        {1, "on grip1"},
        {1, "attach grip2 to hero bone 255"},
        {1, "on grip2"},
        {1, "C6 9D9A1F70"},
        {1, "detach grip1"},
        {1, "off grip1"},
        {1, "detach grip2"},
        {1, "off grip2"},
        {1, "C6 4C5B6EE6"},
        {1, "act 044"},
        {1, "act 0B0"},
        {1, "fight BossDeath"},
    };
    const auto actual = Compress(Take());
    if (actual != golden)
        Print(actual);
    EXPECT_EQ(actual, golden);
    EXPECT_EQ(muiStoredStage, uint32_t(D03::STAGE_PHASE2));
}

} // namespace Destroyer03Test_cpp
