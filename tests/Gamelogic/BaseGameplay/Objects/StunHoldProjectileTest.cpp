// A stun-hold projectile launched along +Z at a wall: the test reports the
// contacts of a physics step, fires the phase timer itself, and plays the
// hero (which answers whether it is still caught) and the thrower, both
// recorders.
#include "Gamelogic/BaseGameplay/Objects/StunHoldProjectile.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../Trigger/TriggerFixture.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace StunHoldProjectileTest_cpp {

namespace {

using SH = StunHoldProjectile;
// Stands for "nothing" in the effect, sound and object arguments of the record; group arguments
// use SP::kNoGroup instead.
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kHeroName = 0x4E40;
constexpr uint32_t kOwnerName = 0x0A4E;
constexpr uint32_t kBoxName = 0xB0C5;
// One message id per action list of the projectile, so Fired() shows which lists ran and in what
// order.
constexpr uint32_t kLaunched = 0x31, kStuck = 0x32, kPhase1End = 0x33, kPhase2End = 0x34, kStunHit = 0x35;
constexpr float kStunRadius = 3.0f;
// Distance of the wall along +Z from the launch point. No wall object exists: the projectile
// learns of it only through WallContact().
constexpr float kWall = 5.0f;
constexpr float kStep = 0.1f;
constexpr uint32_t kPhysicFrame = 7;

// Runs the projectile against copies of the physics and game object tables whose timer and
// collision primitive entries write to a log. No timer runs out by itself here, so the phases move
// on only when a test calls FireTimer().
class StunHoldProjectileTest : public TriggerFixture {
protected:
    // The lambdas put into the API tables capture nothing, so they find the running test through
    // this pointer. It is returned by reference so that SetUp() can set it and TearDown() can
    // clear it.
    static StunHoldProjectileTest*& Current()
    {
        static StunHoldProjectileTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        TriggerFixture::SetUp();
        Current() = this;
        // The table is copied whole, after the base has set up, so entries not replaced below go
        // on working as they did.
        mPhysic = *gpAPIPhysic;
        mPhysic.GetPhysicFrameCount = []() -> unsigned int { return kPhysicFrame; };
        // One primitive per object, which is why only index 0 turns up in the "key" and "prim"
        // lines of the log.
        mPhysic.ColPrimGetNb = [](GameObjHandle, GetObjParams*) -> unsigned int { return 1; };
        mPhysic.ColPrimFlagsRemove = [](GameObjHandle, GetObjParams*, unsigned int prim, unsigned int flags) {
            Current()->mTimers.push_back("prim " + std::to_string(prim) + " remove " + Hex(flags));
        };
        mPhysic.SetKeyColPrimID = [](GameObjHandle, GetObjParams*, unsigned int prim) {
            Current()->mTimers.push_back("key " + std::to_string(prim));
        };
        mpPreviousPhysic = gpAPIPhysic;
        gpAPIPhysic = &mPhysic;
        mGameObj = *gpAPIGameObj;
        mGameObj.TimerCreate = [](GameObjHandle, GetObjParams*, unsigned int id) -> unsigned int {
            // Handles count up from 1 and are never reused within a test. The first projectile's
            // timer is therefore 1, while tests that make several projectiles must ask GetTimer().
            const unsigned int handle = ++Current()->muiLastTimer;
            Current()->mTimers.push_back("create " + std::to_string(handle) + " id " + std::to_string(id));
            return handle;
        };
        // std::to_string writes six decimals and three characters are kept, so 0.5 gives "0.5" out
        // of "0.500000". This suits intervals below 10 with one decimal; 0.25 would be logged as
        // "0.2".
        mGameObj.TimerSetInterval = [](unsigned int timer, float interval) {
            Current()->mTimers.push_back("interval " + std::to_string(timer) + " " +
                                         std::to_string(interval).substr(0, 3));
        };
        mGameObj.TimerStart = [](unsigned int timer) {
            Current()->mTimers.push_back("start " + std::to_string(timer));
        };
        mGameObj.TimerKill = [](unsigned int timer) { Current()->mTimers.push_back("kill " + std::to_string(timer)); };
        mpPreviousGameObj = gpAPIGameObj;
        gpAPIGameObj = &mGameObj;

        mpHero = Recorder("hero", kHeroName);
        mpOwner = Recorder("owner", kOwnerName);
        mpBox = Recorder("box", kBoxName);
        GLAPIGameObj::AddGroupMask(mpHero->GetHandle(), nullptr, HitData::kGroupCanBeHit);
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        // The caught question is answered by writing through the data pointer, so the projectile
        // has its answer as soon as the send returns. Hits are copied into mHits, which lets a
        // test inspect them after the flush.
        Logic(mpHero)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) {
            if (id == SH::kMsgIsHeroCaught)
                *static_cast<bool*>(data) = mbHeroCaught;
            if (id == HitData::kMsgHit)
                mHits.push_back(*static_cast<const HitData*>(data));
            return 1u;
        };
        HeroAt(0.0f);
    }

    void TearDown() override
    {
        // Both replacement tables are members of this fixture, so the global pointers have to go
        // back before it is destroyed. Current() is cleared last because the logging lambdas
        // dereference it.
        gpAPIPhysic = mpPreviousPhysic;
        gpAPIGameObj = mpPreviousGameObj;
        TriggerFixture::TearDown();
        Current() = nullptr;
    }

    // Moves the hero along the projectile's axis only, so a distance to the wall contact is a
    // plain difference of z values.
    static void HeroAt(float z)
    {
        PlayerData::smHeroPos = BXMatrix4();
        PlayerData::smHeroPos.m[3][2] = z;
        PlayerData::smHeroPos.m[3][3] = 1.0f;
    }

    // Makes a projectile at the origin, facing +Z. The three phase times differ (0.5, 1.0 and
    // 2.0), so an "interval" line in the log tells which phase set it, and each action list sends
    // its own message to kTarget.
    GOGameObj* Projectile()
    {
        TriggerArgs args(SH::kRecordSize);
        args.F32(SP::kArgMass, 1.0f)
            .F32(SP::kArgSpeed, 10.0f)
            .F32(SP::kArgLifeTime, 5.0f)
            .U32(SP::kArgTrailFX, kNone)
            .U32(SP::kArgFriendlyGroupId, SP::kNoGroup)
            .U32(SP::kArgNotifyObject, kNone)
            .U32(SP::kArgImmediateEffectGroupId, SP::kNoGroup)
            .U32(SP::kArgImpactFX, kNone)
            .U32(SP::kArgLaunchFX, kNone)
            .U32(SP::kArgDeflectObject, kNone)
            .U32(SP::kArgWallObject, kNone)
            .U32(SP::kArgUpdateEachFrame, 1)
            .U32(SP::kArgAoeSkipGroupId, SP::kNoGroup)
            .U32(SP::kArgDeflectSound, kNone)
            .U32(SP::kArgLaunchSound, kNone)
            .U32(SP::kArgFlightLoopSound, kNone)
            .U32(SP::kArgHeroHitFX, kNone)
            .U32(SP::kArgHeroHitSound, kNone)
            .F32(SH::kArgStunRadius, kStunRadius)
            .F32(SH::kArgPhase1Time, 0.5f)
            .F32(SH::kArgPhase2Time, 1.0f)
            .F32(SH::kArgPhase3Time, 2.0f)
            .List(SH::kArgLaunchActions, {{kTarget, kLaunched}})
            .List(SH::kArgStickActions, {{kTarget, kStuck}})
            .List(SH::kArgPhase1EndActions, {{kTarget, kPhase1End}})
            .List(SH::kArgPhase2EndActions, {{kTarget, kPhase2End}})
            .List(SH::kArgStunHitActions, {{kTarget, kStunHit}});
        GOGameObj* projectile = MakeTrigger("StunHoldProjectile", args, 0x57A0);
        // Gives the object the name that the message log prints, which the Count("Post projectile
        // ...") checks rely on.
        mNames[projectile->GetHandle()] = "projectile";
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        const BUVector3 at(0.0f, 0.0f, 1.0f);
        const BUVector3 origin(0.0f, 0.0f, 0.0f);
        GLAPIGameObj::SetPos(projectile->GetHandle(), nullptr, &up, &at, &origin);
        return projectile;
    }

    // Sets the owner before the launch, then runs one frame. The shooter is filled in even without
    // an owner, so a test can tell messages meant for the owner from any sent to the shooter.
    void Launch(GOGameObj* projectile, bool withOwner = true)
    {
        if (withOwner) {
            GameObjHandle owner = mpOwner->GetHandle();
            Send(projectile, SH::kMsgSetOwner, &owner);
        }
        SimpleProjectileData data;
        data.mhShooter = mpOwner->GetHandle();
        Send(projectile, SP::kMsgLaunchProjectile, &data);
        Frame(projectile, kStep);
    }

    // Reports a contact whose normal points back at the projectile. The projectile answers with a
    // message posted to itself, so a test must call Flush() before it expects the stuck phase.
    static void WallContact(GOGameObj* projectile, float distance = kWall)
    {
        PhysicPrimCollisionWithEnv_MsgData contact{};
        contact.normal = BUVector3(0.0f, 0.0f, -1.0f);
        contact.contactPos = BUVector3(0.0f, 0.0f, distance);
        Send(projectile, SP::kMsgEnvContact, &contact);
    }

    // Delivers a timer message with the phase timer's user id and hands back the reply. The reply
    // starts at 0, so 0 also comes back when the handler leaves it alone.
    static uint8_t FireTimer(GOGameObj* projectile, uint32_t handle)
    {
        GOTimer::Message message{handle, SH::kTimerUserId, 0.0f, 0, 0};
        Send(projectile, SP::kMsgTimer, &message);
        return message.reply;
    }

    // What the owner and the hero heard, in order.
    std::vector<std::string> Heard() const
    {
        // The spaces around the names make the match hit the receiver's column of a log line,
        // between the verb and the message id.
        std::vector<std::string> heard;
        for (const std::string& line : mLog) {
            if (line.find(" owner ") != std::string::npos || line.find(" hero ") != std::string::npos)
                heard.push_back(line);
        }
        return heard;
    }

    using SP = SimpleProjectile;
    APIPhysic mPhysic{};
    APIPhysic* mpPreviousPhysic = nullptr;
    APIGameObj mGameObj{};
    APIGameObj* mpPreviousGameObj = nullptr;
    unsigned int muiLastTimer = 0;
    // Timer and collision primitive calls in the order they came, kept apart from the message log.
    std::vector<std::string> mTimers;
    GOGameObj* mpHero = nullptr;
    GOGameObj* mpOwner = nullptr;
    GOGameObj* mpBox = nullptr;
    bool mbHeroCaught = true;
    std::vector<HitData> mHits;
};

// Stuck on the wall, armed, the stun reaches the hero, the hold ends with
// the hero caught: owner told twice, hero stunned and struck, one timer.
TEST_F(StunHoldProjectileTest, PhaseTimelineWithTheHeroCaught)
{
    GOGameObj* projectile = Projectile();
    EXPECT_EQ(As<SH>(projectile)->GetPhase(), SH::PHASE_IDLE);
    EXPECT_EQ(mTimers, std::vector<std::string>{"key 0"});
    // Making the projectile has already logged its key primitive; dropping that lets the list
    // checked at the end begin with the launch.
    mTimers.clear();
    Launch(projectile);
    EXPECT_EQ(As<SH>(projectile)->GetPhase(), SH::PHASE_LAUNCHED);
    // The handle and user id are the right ones, yet before the wall is hit a firing must neither
    // earn a stop reply nor move the phase on.
    EXPECT_EQ(FireTimer(projectile, 1), 0) << "a timer in phase 0 is not its own";
    WallContact(projectile);
    Flush();
    EXPECT_EQ(As<SH>(projectile)->GetPhase(), SH::PHASE_STUCK);
    EXPECT_FALSE(Killed(projectile)) << "a stuck projectile stays";
    // Puts the hero on the contact point, at distance 0 and so well inside the radius of 3, before
    // the first phase ends.
    HeroAt(kWall);
    FireTimer(projectile, 1);
    EXPECT_EQ(As<SH>(projectile)->GetPhase(), SH::PHASE_ARMED);
    FireTimer(projectile, 1);
    Flush();
    EXPECT_EQ(As<SH>(projectile)->GetPhase(), SH::PHASE_HOLD);
    EXPECT_EQ(FireTimer(projectile, 1), GOTimer::kReplyStop);
    Flush();
    EXPECT_TRUE(Killed(projectile));
    // Handle 1 runs through the whole list: the same timer gets a new interval for each phase,
    // 0.5, then 1.0, then 2.0, and is killed once when the hold ends.
    EXPECT_EQ(mTimers, (std::vector<std::string>{"create 1 id 0", "interval 1 0.5", "start 1", "prim 0 remove 00800040",
                                                 "interval 1 1.0", "interval 1 2.0", "kill 1"}));
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kLaunched, kStuck, kPhase1End, kPhase2End, kStunHit}));
    // The caught question is sent, since its answer decides what follows, while the other messages
    // are posted. The owner hears of the caught hero before the hit is posted.
    EXPECT_EQ(Heard(), (std::vector<std::string>{
                           "Post hero " + Hex(SH::kMsgStunHero), "Post owner " + Hex(SH::kMsgStunReachedHero),
                           "Send hero " + Hex(SH::kMsgIsHeroCaught), "Post owner " + Hex(SH::kMsgHoldEndedCaught),
                           "Post hero " + Hex(HitData::kMsgHit)}));
    ASSERT_EQ(mHits.size(), 1u);
    EXPECT_EQ(mHits[0].flags, 0u);
    // The hit names the owner as attacker and the projectile only as its source.
    EXPECT_EQ(mHits[0].attacker, mpOwner->GetHandle());
    EXPECT_EQ(mHits[0].source, projectile->GetHandle());
    EXPECT_EQ(Count("Post projectile " + Hex(SH::kMsgHide)), 1u);
}

// The stun test: the radius itself reaches; beyond it, or a hero that
// cannot be stunned, misses; a hero no longer caught takes no strike.
TEST_F(StunHoldProjectileTest, StunReachAndStrike)
{
    // heroDistance is measured back from the wall contact towards the launch point; caught is the
    // hero's answer when the hold ends, and stunned is the expected result.
    struct Case {
        const char* what;
        float heroDistance;
        uint32_t heroFlags;
        bool caught;
        bool stunned;
    };
    // With the wall at 5 and a radius of 3, the first three rows put the hero at z 2.3, 2.0 and
    // 1.7. The middle one is exact in floating point (5 - 2 = 3), so it really tests the limit.
    const Case cases[] = {
        {"0.9 of the radius", 0.9f * kStunRadius, 0, true, true},
        {"exactly the radius", kStunRadius, 0, true, true},
        {"1.1 of the radius", 1.1f * kStunRadius, 0, true, false},
        {"hero cannot be stunned", 0.0f, SH::kHeroUnstunnable, true, false},
        {"hero no longer caught", 0.0f, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mLog.clear();
        mHits.clear();
        mbHeroCaught = c.caught;
        // This is static state that outlives the test. The last row writes 0, so rows added after
        // it should also end on 0.
        PlayerData::smuiHeroStateFlags = c.heroFlags;
        GOGameObj* projectile = Projectile();
        Launch(projectile);
        WallContact(projectile);
        Flush();
        HeroAt(kWall - c.heroDistance);
        const uint32_t timer = As<SH>(projectile)->GetTimer();
        // Three firings take the projectile from stuck to armed, to hold, and to its end.
        FireTimer(projectile, timer);
        FireTimer(projectile, timer);
        FireTimer(projectile, timer);
        Flush();
        EXPECT_EQ(Count("Post owner " + Hex(SH::kMsgStunReachedHero)), c.stunned ? 1u : 0u);
        EXPECT_EQ(Count("Post owner " + Hex(SH::kMsgStunMissed)), c.stunned ? 0u : 1u);
        EXPECT_EQ(Count("Post hero " + Hex(SH::kMsgStunHero)), c.stunned ? 1u : 0u);
        // The strike depends on the caught answer alone: the rows out of reach or unstunnable
        // still give one hit, and the stunned hero who got free gives none.
        EXPECT_EQ(mHits.size(), c.caught ? 1u : 0u);
        EXPECT_TRUE(Killed(projectile));
    }
}

// Several wall contacts in one physics step, and a later one while armed,
// leave the one timer of the launch: the phases run once.
TEST_F(StunHoldProjectileTest, ManyContactsLeaveOneTimer)
{
    GOGameObj* projectile = Projectile();
    mTimers.clear();
    Launch(projectile);
    // Three contacts at 5, 4.5 and 5.5 arrive before the flush, so a nearer and a farther one both
    // follow the first.
    WallContact(projectile, kWall);
    WallContact(projectile, kWall - 0.5f);
    WallContact(projectile, kWall + 0.5f);
    Flush();
    FireTimer(projectile, 1);
    WallContact(projectile);
    Flush();
    EXPECT_EQ(As<SH>(projectile)->GetPhase(), SH::PHASE_ARMED) << "a later contact does not restart the phases";
    size_t created = 0;
    // rfind with position 0 matches only at the start of the line; each match adds 1.
    for (const std::string& line : mTimers)
        created += line.rfind("create", 0) == 0;
    EXPECT_EQ(created, 1u);
    // Four contacts were reported but one message was posted: the first three share it, and the
    // one while armed posts none.
    EXPECT_EQ(Count("Post projectile " + Hex(SP::kMsgPostPhysicCollision)), 1u);
}

// Object contacts never stop it; another timer goes to the flight; without
// an owner the owner hears nothing and the rest runs.
TEST_F(StunHoldProjectileTest, ObjectContactsOtherTimersAndNoOwner)
{
    GOGameObj* projectile = Projectile();
    Launch(projectile, false);
    PhysicPrimCollision_MsgData contact{};
    contact.otherObject = mpBox->GetHandle();
    contact.pointOnOther = BUVector3(0.0f, 0.0f, 1.0f);
    Send(projectile, SP::kMsgObjContact, &contact);
    Flush();
    EXPECT_FALSE(As<SH>(projectile)->IsHitFound());
    EXPECT_EQ(CurrentState(projectile), SP::STATE_SHOT);
    // Both the handle and the user id differ from the phase timer's, so the message falls through
    // to the simple projectile's handling, which ends the flight and leaves the phase untouched.
    GOTimer::Message other{99, SP::kEndDelayTimerId, 0.0f, 0, 0};
    Send(projectile, SP::kMsgTimer, &other);
    EXPECT_TRUE(Killed(projectile)) << "the end-delay timer is the flight's";
    EXPECT_EQ(As<SH>(projectile)->GetPhase(), SH::PHASE_LAUNCHED);

    GOGameObj* second = Projectile();
    Launch(second, false);
    WallContact(second);
    Flush();
    // Both projectiles draw handles from the same counter, so the second one's timer is asked for
    // and not assumed to be 1.
    const uint32_t timer = As<SH>(second)->GetTimer();
    FireTimer(second, timer);
    FireTimer(second, timer);
    FireTimer(second, timer);
    Flush();
    EXPECT_TRUE(Killed(second));
    EXPECT_EQ(Count("Post owner " + Hex(SH::kMsgStunReachedHero)) + Count("Post owner " + Hex(SH::kMsgStunMissed)) +
                  Count("Post owner " + Hex(SH::kMsgHoldEndedCaught)),
              0u);
    // The hero is still at z 0, 5 away from the contact and out of the stun's reach, but answers
    // that it is caught, so the strike lands without any owner.
    EXPECT_EQ(mHits.size(), 1u);
}

} // namespace

} // namespace StunHoldProjectileTest_cpp
