// The Gnawer: a second jump synchronisation in a row is dodged, every
// other request goes on to the mini boss; its animations switch its
// invulnerability; other animation events are not its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../Skink/CreatureBossRig.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BossesEnemy/Gnawer/Gnawer.h"

namespace GnawerTest_cpp {

namespace {

using namespace creaturebossrig;

// The Gnawer with its fake synchronised hurts counted.
class RecordingGnawer : public Gnawer {
public:
    explicit RecordingGnawer(const BaseArgs* args) : Gnawer(args) {}
    // Counts the call first and then forwards it, so the base behaviour still runs and the test
    // sees the same Gnawer with a counter on top.
    void PlayFakeSyncHurt() override
    {
        ++muiFakeHurts;
        Gnawer::PlayFakeSyncHurt();
    }
    uint32_t muiFakeHurts = 0;
};

class GnawerTest : public CreatureBossRig {
protected:
    void SetUp() override
    {
        CreatureBossRig::SetUp();
        // The string must match the name the last test passes to ReadyBoss, because the boss is
        // made through the class registered under it.
        TestLogicClasses::Add("RecordingGnawer", &GLInstanciate<RecordingGnawer>);
    }

    static Gnawer& G(GOGameObj* object) { return Boss<Gnawer>(object); }
};

TEST_F(GnawerTest, ASecondJumpSynchronisationInARowIsDodgedUntilAnotherTypeComes)
{
    // One boss serves every step, since the outcome depends on the type before. Type 13 passes
    // first, is dodged twice, passes again once 5 has come between, and is dodged once more before
    // 12 passes.
    GOGameObj* object = ReadyBoss("Gnawer");
    struct Step {
        uint32_t type;
        bool reachesMiniBoss;
    } const steps[] = {{13, true}, {13, false}, {13, false}, {5, true}, {13, true}, {13, false}, {12, true}};
    for (const Step& step : steps) {
        // Cleared before each step so that a dodged request shows as an untouched value, not as
        // the type left by an earlier step.
        G(object).mCombatSync.mRequest.muiAttackType = CombatSyncRequest::kNoAttackType;
        SyncRequest request;
        request.muiType = step.type;
        // The answer is 1 for dodged and passed requests alike, so the stored attack type has to
        // tell them apart.
        EXPECT_EQ(Send(object, BaseEnemyCombatSync::kMsgSyncRequest, &request), 1u);
        EXPECT_EQ(G(object).mCombatSync.mRequest.muiAttackType,
                  step.reachesMiniBoss ? step.type : CombatSyncRequest::kNoAttackType)
            << step.type;
    }
    EXPECT_EQ(G(object).GetLastSyncType(), 12u);
}

TEST_F(GnawerTest, AnimationsSwitchInvulnerabilityAndTellTheCombatTable)
{
    GOGameObj* object = ReadyBoss("Gnawer");
    // The order matters: both cases run on one boss, so the second shows that the flag set by the
    // first is cleared again.
    struct Case {
        uint32_t event;
        uint8_t ignoring;
        uint32_t told;
    } const cases[] = {{Gnawer::kAnimEventInvulnerable, 1, CombatTableManager::kMsgNotTargetable},
                       {Gnawer::kAnimEventVulnerable, 0, CombatTableManager::kMsgTargetable}};
    for (const Case& c : cases) {
        AnimEvent_MsgData event = Event(c.event);
        Run<Gnawer>(object, [&](Gnawer& g) { EXPECT_TRUE(g.HandleAnimEvent(&event)); });
        EXPECT_EQ(G(object).mbIgnoringHits, c.ignoring);
        // The message to the table is posted, so it has to be delivered before the log is
        // compared.
        FlushAll();
        EXPECT_EQ(TakeLogicLog(), std::vector<std::string>{Msg("table", c.told)});
    }
    // The mini boss's own events are not the Gnawer's.
    AnimEvent_MsgData tingle = Event(BaseMiniBoss::kAnimEventStartTingle);
    // The false return says the event was not consumed, and the unchanged tingle value below shows
    // it was not acted on either.
    Run<Gnawer>(object, [&](Gnawer& g) { EXPECT_FALSE(g.HandleAnimEvent(&tingle)); });
    EXPECT_EQ(G(object).muiTingle, BaseMiniBoss::kNoTingle);
}

TEST_F(GnawerTest, APromptQuestionIsRefused)
{
    GOGameObj* object = ReadyBoss("Gnawer");
    // Starts at 0, so the 1 below must have been written by the handler.
    uint8_t answer = 0;
    EXPECT_EQ(Send(object, Gnawer::kMsgPromptRefused, &answer), 1u);
    EXPECT_EQ(answer, 1);
}

TEST_F(GnawerTest, AnAdditiveHurtIsFakedUnlessSynchronisationIsBarredOrItIsInvulnerable)
{
    struct Case {
        bool forceDontSync;
        bool invulnerable;
        bool fake;
    } const cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        // A fresh boss for each case, so the hurt counter and the awareness flag do not carry
        // over.
        GOGameObj* object = ReadyBoss("RecordingGnawer");
        auto& g = Boss<RecordingGnawer>(object);
        g.SetForceDontSync(c.forceDontSync);
        g.mbIgnoringHits = c.invulnerable ? 1 : 0;
        Run<Gnawer>(object, [](Gnawer& boss) { boss.PlayAdditiveHurt(nullptr); });
        // Awareness of the hero is expected in all three cases, even where the fake hurt is held
        // back.
        EXPECT_NE(g.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAwareOfHero, 0u);
        EXPECT_EQ(g.muiFakeHurts, c.fake ? 1u : 0u) << c.forceDontSync << c.invulnerable;
    }
}

} // namespace

} // namespace GnawerTest_cpp
