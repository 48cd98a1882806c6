// The sentinel's self-destruct: three countdown ticks (two action lists,
// then the explosion), two area blasts, and a single explosion whatever
// sets it off.
#include <gtest/gtest.h>

#include <vector>

#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemySelfDestruct.h"
#include "Gamelogic/BaseGameplay/Manager/AoeManager.h"
#include "ReactionRig.h"

namespace EnemySelfDestructTest_cpp {

namespace {

// The values written into the parameter block by Params and expected back in the blasts.
constexpr float kfCountdown = 3.0f;
constexpr float kfRadius = 6.0f;
// What the animation fake reports as playing: the first means the explosion is under way, the
// second that something else plays.
constexpr uint32_t kExplosionCue = 0x5D96;
constexpr uint32_t kOtherCue = 0x5D97;

class EnemySelfDestructTest : public ReactionRig {
protected:
    void SetUp() override
    {
        ReactionRig::SetUp();
        mpAoe = Built("aoe");
        // The module finds the area manager through this static handle, so a plain test object can
        // take its place and record the requests.
        AoeManager::mhMyHandle = mpAoe->GetHandle();
        Logic(mpAoe)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            // Stored by value, because the message data is only lent for the length of the call.
            if (id == AoeManager::kMsgAddArea)
                mAreas.push_back(*static_cast<const AoeDataIn*>(data));
            return 1;
        };
        mSavedAnimation = gpAPIAnimation;
        // Copies the whole table and replaces one entry, so other animation calls still reach the
        // functions installed by the base rig. TearDown restores the pointer before the base rig
        // is taken down.
        mAnimation = *gpAPIAnimation;
        // A lambda without captures cannot reach the fixture, which is why suiPlaying is static
        // and has to be reset in SetUp.
        mAnimation.AnimCueGetPlaying = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) -> unsigned int {
            return suiPlaying;
        };
        gpAPIAnimation = &mAnimation;
        suiPlaying = kOtherCue;
        PlayerData::smPlayerInfo.mbSelfDestruct = 0;
    }

    void TearDown() override
    {
        gpAPIAnimation = mSavedAnimation;
        AoeManager::mhMyHandle = kNoGameObjHandle;
        PlayerData::smPlayerInfo.mbSelfDestruct = 0;
        ReactionRig::TearDown();
    }

    // In order: the countdown, the damage range 10 to 20 of the area blast, the radius, and the
    // damage range 30 to 40 of the hero blast.
    static Bytes Params() { return Block(kPlainType, {F(kfCountdown), 10, 20, F(kfRadius), 30, 40}); }

    // The sentinel's action record: each list fires one action whose id is
    // the list's offset.
    static Bytes Actions()
    {
        const uint32_t lists[] = {EnemySelfDestruct::kExplosionActions, EnemySelfDestruct::kSelfDestructStartActions,
                                  EnemySelfDestruct::kCountdownActions1, EnemySelfDestruct::kCountdownActions2};
        romwriter::ArgsRecordWriter w(kPlainType);
        // Zero-fills up to the end of the last list header, so the four headers can be patched in
        // place. This relies on kCountdownActions2 being the highest of the four offsets.
        while (w.Pos() < EnemySelfDestruct::kCountdownActions2 + 4)
            w.U32(0);
        for (uint32_t list : lists) {
            // A header holds the distance from itself to its data, then the number of entries.
            // With a header at 8 and its data at 40, the value stored is 32.
            w.PatchU16(list, static_cast<uint16_t>(w.Pos() - list));
            w.PatchU16(list + 2, 1);
            w.U32(sizeof(GLActionArgs)).U32(0xAC7).U32(1).U32(kListenerName);
            // The action has a relative offset of its own, patched once its target is known. It
            // comes to 4, the size of the two 16-bit words just written.
            const uint32_t action = w.Pos();
            w.U16(0).U16(0);
            w.PatchU16(action, static_cast<uint16_t>(w.Pos() - action));
            // The list's own offset serves as the action's id, so a log line tells which list was
            // fired.
            w.U32(romwriter::ArgsRecordWriter::kHeaderSize).U32(list).U32(1);
        }
        return w.Build();
    }

    // Runs fn on a module that is separate from the enemy's own ones, registered, activated and
    // already in its self-destruct state. It may be called more than once in a test; each call
    // makes a new enemy.
    template <class Fn>
    void WithSelfDestruct(Fn fn)
    {
        AddEnemyPackage();
        GOGameObj* object = Ready();
        // Both buffers are declared outside the lambda because the module keeps pointers into them
        // and must not outlive them.
        const Bytes params = Params();
        const Bytes actions = Actions();
        AsEnemy(object, [&](FixtureEnemy& e) {
            EnemySelfDestruct module;
            module.RegisterOwner(&e, nullptr, e.mhSelf);
            module.mpSelfDestructParams = reinterpret_cast<const BaseArgs*>(params.data());
            module.mpSentinelActions = reinterpret_cast<const BaseArgs*>(actions.data());
            module.mhExplosionAnim = kExplosionCue;
            e.mHealth.muiCurrent = 50;
            LogicModuleEnabled_MsgData on{};
            module.Activate(on);
            PutInState(module, EnemySelfDestruct::STATE_SELF_DESTRUCT);
            module.EnterSelfDestruct(EnemySelfDestruct::STATE_SELF_DESTRUCT);
            fn(e, module);
            // The module is a local object, so it is detached from the enemy before it goes out of
            // scope.
            module.UnregisterOwner(e.mhSelf);
        });
        // Delivers what is still queued, so that callers can check mAreas as soon as this returns.
        FlushAll();
    }

    // Reads the handle at the moment of the call. Once the countdown is gone the handle is
    // kNoTimer, and the tests expect 0 for such a tick.
    static uint32_t Tick(EnemySelfDestruct& module)
    {
        GOTimer::Message timer{module.GetCountdownTimer(), EnemySelfDestruct::kCountdownTimerId, 1.0f, 0, 0};
        return module.HandleMessage(GOTimer::kMsgTimerFired, &timer);
    }

    std::vector<std::string> Lists()
    {
        std::vector<std::string> lists;
        // Takes the log, so each call returns just the lists fired since the previous one. The
        // rfind test at position 0 means that the line starts with the prefix.
        for (const std::string& line : TakeLog())
            if (line.rfind("list ", 0) == 0)
                lists.push_back(line);
        return lists;
    }

    static std::string List(uint32_t offset) { return "list " + Hex(offset); }

    GOGameObj* mpAoe = nullptr;
    std::vector<AoeDataIn> mAreas;
    APIAnimation mAnimation{};
    APIAnimation* mSavedAnimation = nullptr;
    static inline unsigned int suiPlaying = 0;
};

// The countdown fires the first list, then the second, then explodes: two
// blasts, the owner's health at 0 and death thrown.
TEST_F(EnemySelfDestructTest, ThreeTicksFireTwoListsThenExplodeWithTwoBlasts)
{
    WithSelfDestruct([&](FixtureEnemy& e, EnemySelfDestruct& module) {
        EXPECT_NE(e.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagSelfDestruct, 0u);
        ASSERT_NE(module.GetCountdownTimer(), EnemySelfDestruct::kNoTimer);
        // The lists reach the log through queued messages, so the queue is flushed before each
        // look at it.
        FlushAll();
        EXPECT_EQ(Lists(), (std::vector<std::string>{List(EnemySelfDestruct::kSelfDestructStartActions)}));
        EXPECT_EQ(Tick(module), 1u);
        EXPECT_EQ(Tick(module), 1u);
        FlushAll();
        EXPECT_EQ(Lists(), (std::vector<std::string>{List(EnemySelfDestruct::kCountdownActions1),
                                                     List(EnemySelfDestruct::kCountdownActions2)}));
        // After two of the three ticks nothing has been harmed yet: no blast has been requested
        // and the health is still 50.
        EXPECT_TRUE(mAreas.empty());
        EXPECT_EQ(e.mHealth.muiCurrent, 50u);
        EXPECT_EQ(Tick(module), 1u);
        EXPECT_EQ(module.GetCountdownTimer(), EnemySelfDestruct::kNoTimer);
        EXPECT_EQ(e.mHealth.muiCurrent, 0u);
        EXPECT_EQ(e.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagSelfDestruct, 0u);
        EXPECT_EQ(e.mbExperienceGiven, 1);
        FlushAll();
        EXPECT_EQ(Lists(), (std::vector<std::string>{List(EnemySelfDestruct::kExplosionActions)}));
    });
    // Checked after the final flush, and fatal because both entries are indexed below.
    ASSERT_EQ(mAreas.size(), 2u);
    // The order is part of the check: the blast on the area mask comes first with 10 to 20 damage,
    // then the one on the hero mask with 30 to 40.
    EXPECT_EQ(mAreas[0].mCast.objectMask, EnemySelfDestruct::kAreaMask);
    EXPECT_EQ(mAreas[0].mHit.muiHitFlags, EnemySelfDestruct::kAreaHitKind);
    EXPECT_EQ(mAreas[0].mHit.miMinDamage, 10);
    EXPECT_EQ(mAreas[0].mHit.miMaxDamage, 20);
    EXPECT_EQ(mAreas[1].mCast.objectMask, EnemySelfDestruct::kHeroMask);
    EXPECT_EQ(mAreas[1].mHit.muiHitFlags, EnemySelfDestruct::kHeroHitKind);
    EXPECT_EQ(mAreas[1].mHit.miMinDamage, 30);
    EXPECT_EQ(mAreas[1].mHit.miMaxDamage, 40);
    for (const AoeDataIn& area : mAreas) {
        // An exact comparison is enough, since the radius is passed on without any arithmetic.
        EXPECT_EQ(area.mCast.radius, kfRadius);
        EXPECT_EQ(area.muiAreaFlags, EnemySelfDestruct::kAreaFlagsDefault);
    }
}

// A hit while charging explodes at once; a hit while the explosion plays,
// or a tick of a timer that is gone, explodes no second time.
TEST_F(EnemySelfDestructTest, AHitDuringTheExplosionDoesNotExplodeTwice)
{
    WithSelfDestruct([&](FixtureEnemy& e, EnemySelfDestruct& module) {
        module.HitWhileChargingUp();
        EXPECT_EQ(e.mHealth.muiCurrent, 0u);
        // From here the fake reports the explosion as playing, which is how the second hit is
        // recognised as coming too late.
        suiPlaying = kExplosionCue;
        module.HitWhileChargingUp();
        EXPECT_EQ(Tick(module), 0u);
    });
    // Two areas are one explosion; a second would have made four.
    EXPECT_EQ(mAreas.size(), 2u);
}

// Killed, the countdown never explodes; asked to, the module explodes now.
TEST_F(EnemySelfDestructTest, TheCountdownCanBeKilledOrCutShort)
{
    WithSelfDestruct([&](FixtureEnemy&, EnemySelfDestruct& module) {
        EXPECT_EQ(module.HandleMessage(EnemySelfDestruct::kMsgKillCountdown, nullptr), 1u);
        EXPECT_EQ(module.GetCountdownTimer(), EnemySelfDestruct::kNoTimer);
        // Three ticks, as many as lead to the explosion in the first test, so a countdown that was
        // still running would show up in mAreas.
        EXPECT_EQ(Tick(module), 0u);
        EXPECT_EQ(Tick(module), 0u);
        EXPECT_EQ(Tick(module), 0u);
    });
    EXPECT_TRUE(mAreas.empty());
    // Set before the second module is created. It changes the area flags of the blast from the
    // default ones to kAreaFlagsHeroFlag.
    PlayerData::smPlayerInfo.mbSelfDestruct = 1;
    WithSelfDestruct([&](FixtureEnemy& e, EnemySelfDestruct& module) {
        EXPECT_EQ(module.HandleMessage(EnemySelfDestruct::kMsgExplodeNow, nullptr), 1u);
        EXPECT_EQ(e.mHealth.muiCurrent, 0u);
    });
    // The first run left mAreas empty, so both entries come from the explosion that was asked for.
    ASSERT_EQ(mAreas.size(), 2u);
    EXPECT_EQ(mAreas[0].muiAreaFlags, EnemySelfDestruct::kAreaFlagsHeroFlag);
}

} // namespace

} // namespace EnemySelfDestructTest_cpp
