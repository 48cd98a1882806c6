// The sentinel's shield: web shots wear it down by their damage, and
// waiting and activating stop while a higher event runs.
#include <gtest/gtest.h>

#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyForcefield.h"
#include "ReactionRig.h"

namespace EnemyForcefieldTest_cpp {

namespace {

constexpr float kfActivationTime = 1.0f;
constexpr float kfActivationDelay = 2.0f;
constexpr float kfDisabledTime = 4.0f;

class EnemyForcefieldTest : public ReactionRig {
protected:
    // The block is a plain run of 32-bit words read by position, with floats stored through F, so
    // the order of the entries must not change.
    static Bytes Params(uint32_t damage, uint32_t strength)
    {
        return Block(kPlainType,
                     {0, 0, F(kfActivationTime), F(kfActivationDelay), 0, damage, strength, F(kfDisabledTime)});
    }

    // Runs fn on a shield that lives only for this call. It is registered with the enemy before
    // use and unregistered before it goes out of scope.
    template <class Fn>
    void WithShield(const Bytes& params, Fn fn)
    {
        AddEnemyPackage();
        GOGameObj* object = Ready();
        AsEnemy(object, [&](FixtureEnemy& e) {
            EnemyForcefield shield;
            shield.RegisterOwner(&e, nullptr, e.mhSelf);
            // The shield points into the bytes of params, so they must outlive fn; a temporary
            // passed by the caller lasts until WithShield returns.
            shield.mpForcefieldParams = reinterpret_cast<const BaseArgs*>(params.data());
            fn(e, shield);
            shield.UnregisterOwner(e.mhSelf);
        });
    }
};

TEST_F(EnemyForcefieldTest, WebShotsWearTheShieldDownByTheirDamageAndOnlyAnOverdrawDisablesIt)
{
    const struct {
        uint32_t damage;
        // With strength 3 and damage 1 the shots leave 2, 1 and 0, and only the fourth, which asks
        // for more than is left, disables the shield. Damage 2 leaves 1 and overdraws on the
        // second shot.
        int shotsToDisable; // 0: never
    } cases[] = {{1, 4}, {2, 2}, {0, 0}, {4, 1}};
    for (const auto& c : cases) {
        WithShield(Params(c.damage, 3), [&](FixtureEnemy&, EnemyForcefield& shield) {
            // Entering the activating state fills the strength from the parameters, so this call
            // comes before the shots.
            shield.EnterActivating(EnemyForcefield::STATE_WAITING_TO_ACTIVATE);
            EXPECT_EQ(shield.GetStrength(), 3u);
            PutInState(shield, EnemyForcefield::STATE_ACTIVE);
            int disabledAt = 0;
            // The limit of ten shots ends the loop for damage 0, where disabledAt stays 0.
            for (int shot = 1; shot <= 10 && disabledAt == 0; ++shot) {
                shield.HandleWebShotHit();
                if (shield.GetNextState(0) == EnemyForcefield::STATE_DISABLED)
                    disabledAt = shot;
            }
            EXPECT_EQ(disabledAt, c.shotsToDisable) << c.damage;
            if (disabledAt != 0) {
                EXPECT_EQ(shield.GetStrength(), 0u);
            }
        });
    }
}

TEST_F(EnemyForcefieldTest, WaitingAndActivatingWaitWhileAnEventAboveSevenRuns)
{
    WithShield(Params(1, 3), [&](FixtureEnemy& e, EnemyForcefield& shield) {
        PutInState(shield, EnemyForcefield::STATE_INACTIVE);
        shield.TurnForcefieldOn();
        EXPECT_EQ(shield.GetNextState(0), EnemyForcefield::STATE_WAITING_TO_ACTIVATE);
        PutInState(shield, EnemyForcefield::STATE_WAITING_TO_ACTIVATE);
        shield.EnterWaitingToActivate(EnemyForcefield::STATE_INACTIVE);
        e.muiCurrentEvent = BaseEnemy::EVENT_HURT;
        // Ten seconds is well past the delay of 2, so only the hurt event can be holding the
        // shield back. The zero step further down adds no time, which shows that the time spent
        // under the event counted.
        shield.UpdateWaitingToActivate(10.0f);
        EXPECT_EQ(shield.GetNextState(0), EnemyForcefield::STATE_WAITING_TO_ACTIVATE);
        e.muiCurrentEvent = BaseEnemy::EVENT_NONE;
        shield.UpdateWaitingToActivate(0.0f);
        EXPECT_EQ(shield.GetNextState(0), EnemyForcefield::STATE_ACTIVATING);

        // Activating throws the forced animation of the shield.
        PutInState(shield, EnemyForcefield::STATE_ACTIVATING);
        shield.EnterActivating(EnemyForcefield::STATE_WAITING_TO_ACTIVATE);
        EXPECT_EQ(e.muiCurrentEvent, BaseEnemy::EVENT_FORCEFIELD_ANIM);
        // The query answers through the byte it is given, and a shield that is still activating
        // already counts as up.
        uint8_t up = 0;
        shield.HandleMessage(EnemyForcefield::kMsgIsForceFieldActive, &up);
        EXPECT_EQ(up, 1);
        e.muiCurrentEvent = BaseEnemy::EVENT_KNOCKBACK;
        shield.UpdateActivating(10.0f);
        EXPECT_EQ(shield.GetNextState(0), EnemyForcefield::STATE_ACTIVATING);
        // The shield's own animation event does not hold it back as the knockback did, and leaving
        // the state ends that event.
        e.muiCurrentEvent = BaseEnemy::EVENT_FORCEFIELD_ANIM;
        shield.UpdateActivating(0.0f);
        EXPECT_EQ(shield.GetNextState(0), EnemyForcefield::STATE_ACTIVE);
        shield.ExitActivating(EnemyForcefield::STATE_ACTIVE);
        EXPECT_EQ(e.muiCurrentEvent, BaseEnemy::EVENT_NONE);

        // Turned off while up, it goes down; destroyed, it stays off.
        PutInState(shield, EnemyForcefield::STATE_ACTIVE);
        shield.TurnForcefieldOff();
        EXPECT_EQ(shield.GetNextState(0), EnemyForcefield::STATE_INACTIVE);
        PutInState(shield, EnemyForcefield::STATE_INACTIVE);
        // The byte still holds 1 from the earlier query, so reading 0 proves that the inactive
        // shield writes its answer.
        shield.HandleMessage(EnemyForcefield::kMsgIsForceFieldActive, &up);
        EXPECT_EQ(up, 0);
    });
}

} // namespace

} // namespace EnemyForcefieldTest_cpp
