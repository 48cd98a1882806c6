// A projectile copied into a small scene (a shooter, a box that can be hit,
// another object, an end listener) and launched along +Z. The physics is a
// recording stand-in: the test reports the contacts of a physics frame, sets
// what a ray meets, and fires the object's timers itself.
#include "Gamelogic/BaseGameplay/Objects/SimpleProjectile.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../Common/Util/EffectCopies.h"
#include "../Trigger/TriggerFixture.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitDamageData.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/Math/GLArgMultiValue.h"
#include "Gamelogic/BaseGameplay/Manager/AoeManager.h"

namespace SimpleProjectileTest_cpp {

namespace {

using SP = SimpleProjectile;
// Stands for an empty effect, sound or object argument in the record. Group arguments use
// SP::kNoGroup for the same purpose.
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kShooterName = 0x5407;
constexpr uint32_t kBoxName = 0xB0C5;
constexpr uint32_t kOtherName = 0x07E4;
constexpr uint32_t kEndName = 0x0E4D;
constexpr uint32_t kProjectileName = 0x9B07;
constexpr uint32_t kRecordBytes = 168;
constexpr float kSpeed = 10.0f;
constexpr float kLifeTime = 2.0f;
// At 0.1 s a frame, a 0.5 s delay takes five frames and a turn rate of 90 degrees a second allows
// 9 degrees a frame. Changing the step breaks the frame counts the tests rely on.
constexpr float kStep = 0.1f;
constexpr uint32_t kFirstPhysicFrame = 40;
constexpr uint32_t kDamageRecordBytes = 48;
// The three damage values sit at bytes 36, 40 and 44, so the last one ends exactly at the record's
// 48 bytes.
constexpr uint32_t kDamageValues = 36;
// The link is relative to the multi-value field it is stored in, not to the start of the record,
// so the field's own offset is subtracted.
constexpr uint32_t kDamageValuesLink = kDamageValues - HitDamageData::kDamageOffset;
constexpr uint32_t kDamageType = 3;

// What a test may vary in the projectile's argument record. The defaults give a plain shot:
// updated each frame, no delay, no ray, no homing and no area, so a test sets just the values it
// is about.
struct Shot {
    uint32_t updateEachFrame = 1;
    float effectDelay = 0.0f;
    uint32_t immediateGroup = SP::kNoGroup;
    float rayReach = 0.0f;
    uint32_t aoeSkipGroup = SP::kNoGroup;
    uint32_t homing = 0;
    float homingTurnRate = 0.0f;
    // Written to the record only when it has entries.
    std::vector<SubRecordLayout> surfaceFX;
    uint32_t wallObject = kNone;
    float areaRadius = 0.0f;
    // A damage record: its own flag and the damage of the three difficulty
    // levels; none when empty.
    uint32_t damageFlag = 0;
    // Needs exactly GLArgMultiValue<int, 1>::kuiValueCount values, in the order low, middle, high.
    // With another length Projectile() leaves the damage record out without reporting it.
    std::vector<int32_t> damage;
};

// Swaps the physics and game object function tables for local copies with a few entries replaced.
// The replacements are plain function pointers and can't capture the fixture, so they reach its
// members through Current(). Contacts and timers come from the test itself, which makes each step
// of a flight happen at a known point.
class SimpleProjectileTest : public TriggerFixture {
protected:
    // The running fixture, as seen by the replaced table functions. It is set in SetUp() before
    // they are installed and is null again once TearDown() is done, so those functions must not be
    // called outside a test.
    static SimpleProjectileTest*& Current()
    {
        static SimpleProjectileTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        TriggerFixture::SetUp();
        Current() = this;
        InstallPhysic();
        InstallTimers();
        mpShooter = Recorder("shooter", kShooterName);
        mpBox = Recorder("box", kBoxName);
        mpOther = Recorder("other", kOtherName);
        mpEnd = Recorder("end", kEndName);
        // Both objects carry the hit mask, so either can be the struck object or the launch
        // target. The shooter isn't given it here.
        GLAPIGameObj::AddGroupMask(mpBox->GetHandle(), nullptr, HitData::kGroupCanBeHit);
        GLAPIGameObj::AddGroupMask(mpOther->GetHandle(), nullptr, HitData::kGroupCanBeHit);
    }

    void TearDown() override
    {
        // The global pointers refer to tables inside this fixture. They are put back before it is
        // destroyed, or they would be left pointing into a dead object.
        gpAPIPhysic = mpPreviousPhysic;
        gpAPIGameObj = mpPreviousGameObj;
        TriggerFixture::TearDown();
        Current() = nullptr;
    }

    void InstallPhysic()
    {
        // Starting from a copy of the current table keeps the entries that aren't replaced below
        // working as before.
        mPhysic = *gpAPIPhysic;
        mPhysic.GetPhysicFrameCount = []() -> unsigned int { return Current()->muiPhysicFrame; };
        // There is one velocity for all objects, as the handle is ignored. It holds whatever was
        // set last, so a test should read it while just one projectile is flying.
        mPhysic.SetLinearVelocity = [](GameObjHandle, GetObjParams*, const BUVector3& v) { Current()->mVelocity = v; };
        mPhysic.GetLinearVelocity = [](GameObjHandle, GetObjParams*, BUVector3& out) { out = Current()->mVelocity; };
        // Each request is recorded, even one that misses. On a miss the result is 0 and the output
        // is left untouched.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            Current()->mRays.push_back(in);
            if (!Current()->mRayHit)
                return 0;
            out = *Current()->mRayHit;
            return 1;
        };
        mpPreviousPhysic = gpAPIPhysic;
        gpAPIPhysic = &mPhysic;
    }

    void InstallTimers()
    {
        mGameObj = *gpAPIGameObj;
        // Hands out handles 1, 2, 3 and so on and writes a text line, but starts nothing: time
        // passing never fires a timer here, FireTimer() has to. The interval keeps three
        // characters, so 2.0f gives "2.000000" and then "2.0".
        mGameObj.TimerSingleShot = [](GameObjHandle, GetObjParams*, unsigned int id, float interval,
                                      bool) -> unsigned int {
            const unsigned int handle = ++Current()->muiLastTimer;
            Current()->mTimers.push_back("start " + std::to_string(handle) + " id " + std::to_string(id) + " " +
                                         std::to_string(interval).substr(0, 3));
            return handle;
        };
        // A kill is only written down. FireTimer() can still deliver that handle afterwards, which
        // is how a late message from an old timer is simulated.
        mGameObj.TimerKill = [](unsigned int timer) { Current()->mTimers.push_back("kill " + std::to_string(timer)); };
        mpPreviousGameObj = gpAPIGameObj;
        gpAPIGameObj = &mGameObj;
    }

    // Builds the argument record from the shot, creates the projectile with it and puts it at the
    // origin facing +Z. Because of that placement a contact's z coordinate is also its distance
    // along the front axis.
    GOGameObj* Projectile(const Shot& shot = Shot())
    {
        TriggerArgs args(kRecordBytes);
        args.F32(SP::kArgMass, 1.0f)
            .F32(SP::kArgSpeed, kSpeed)
            .F32(SP::kArgLifeTime, kLifeTime)
            .U32(SP::kArgTrailFX, kNone)
            .U32(SP::kArgFriendlyGroupId, SP::kNoGroup)
            .U32(SP::kArgNotifyObject, kNone)
            .F32(SP::kArgEffectDelay, shot.effectDelay)
            .U32(SP::kArgImmediateEffectGroupId, shot.immediateGroup)
            .F32(SP::kArgRayReach, shot.rayReach)
            .U32(SP::kArgImpactFX, kNone)
            .U32(SP::kArgLaunchFX, kNone)
            .U32(SP::kArgDeflectObject, kNone)
            .U32(SP::kArgWallObject, shot.wallObject)
            .U32(SP::kArgUpdateEachFrame, shot.updateEachFrame)
            .U32(SP::kArgAoeSkipGroupId, shot.aoeSkipGroup)
            .U32(SP::kArgDeflectSound, kNone)
            .U32(SP::kArgLaunchSound, kNone)
            .U32(SP::kArgFlightLoopSound, kNone)
            .U32(SP::kArgHeroHitFX, kNone)
            .U32(SP::kArgHeroHitSound, kNone)
            .U32(SP::kArgHoming, shot.homing)
            .F32(SP::kArgHomingTurnRate, shot.homingTurnRate);
        if (!shot.surfaceFX.empty())
            args.Records(SP::kArgSurfaceFX, shot.surfaceFX);
        args.F32(SP::kArgAreaRadius, shot.areaRadius);
        // The damage record is added only for a complete set of values, since the link below
        // points at a block of exactly that many.
        if (shot.damage.size() == GLArgMultiValue<int, 1>::kuiValueCount) {
            // Type, own flag, the multi-value's link to the three values
            // that follow it.
            SubRecordLayout record{kDamageRecordBytes, {{HitDamageData::kHitTypeOffset, kDamageType},
                                                        {HitDamageData::kSetting3Offset, shot.damageFlag},
                                                        {HitDamageData::kDamageOffset, kDamageValuesLink}},
                                   {}};
            // For damage {10, 20, 40} this writes 10 at byte 36, 20 at byte 40 and 40 at byte 44.
            for (uint32_t i = 0; i < shot.damage.size(); ++i)
                record.mFields.emplace_back(kDamageValues + 4 * i, static_cast<uint32_t>(shot.damage[i]));
            args.Records(SP::kArgHitDamage, {record});
        }
        GOGameObj* projectile = MakeTrigger("SimpleProjectile", args, kProjectileName);
        // The log uses this name, and the checks search for lines such as "Post projectile"
        // followed by the message id.
        mNames[projectile->GetHandle()] = "projectile";
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        const BUVector3 at(0.0f, 0.0f, 1.0f);
        const BUVector3 origin(0.0f, 0.0f, 0.0f);
        GLAPIGameObj::SetPos(projectile->GetHandle(), nullptr, &up, &at, &origin);
        return projectile;
    }

    // Delivers the launch message directly, with the shooter and the end listener filled in. A
    // target set here doesn't set the aim point; homing tests use LaunchAt() for that.
    void Launch(GOGameObj* projectile, uint32_t flags = 0, GameObjHandle target = kNoGameObjHandle)
    {
        SimpleProjectileData data;
        data.mhShooter = mpShooter->GetHandle();
        data.mhEndNotify = mpEnd->GetHandle();
        data.mhTarget = target;
        data.muiFlags = flags;
        Send(projectile, SP::kMsgLaunchProjectile, &data);
    }

    // Reports a touch on the flight axis at the given distance, with the normal facing back at the
    // projectile. Resolving it takes a posted message, so the outcome shows after Flush() and
    // several contacts can be reported before that.
    void ObjectContact(GOGameObj* projectile, GOGameObj* other, float distance)
    {
        PhysicPrimCollision_MsgData contact{};
        contact.normal = BUVector3(0.0f, 0.0f, -1.0f);
        contact.otherObject = other->GetHandle();
        contact.pointOnOther = BUVector3(0.0f, 0.0f, distance);
        Send(projectile, SP::kMsgObjContact, &contact);
    }

    // The wall counterpart of ObjectContact(). The kind is the surface kind; the default of 3 lies
    // within the 16-entry tables, so it is passed on unchanged.
    void WallContact(GOGameObj* projectile, float distance, uint32_t kind = 3)
    {
        PhysicPrimCollisionWithEnv_MsgData contact{};
        contact.normal = BUVector3(0.0f, 0.0f, -1.0f);
        contact.material = kind;
        contact.contactPos = BUVector3(0.0f, 0.0f, distance);
        Send(projectile, SP::kMsgEnvContact, &contact);
    }

    // Delivers a timer message with any handle, whether or not that timer was started, killed or
    // already fired. Telling a current timer from an old one is left to the projectile.
    void FireTimer(GOGameObj* projectile, uint32_t handle, uint32_t id)
    {
        GOTimer::Message message{handle, id, 0.0f, 0, 0};
        Send(projectile, SP::kMsgTimer, &message);
    }

    // These checks search the message log gathered so far. A test that runs several flights has to
    // clear mLog between them, or an earlier flight's messages would satisfy a later check.
    bool Hit(const char* name) const { return Count(std::string("Post ") + name + " " + Hex(HitData::kMsgHit)) != 0; }
    bool WallHit() const { return Count("Post projectile " + Hex(SP::kMsgFxPostEnvCollision)) != 0; }
    // The end message is looked up as a "Send" line, while hits and wall effects are "Post" lines.
    // A check with the wrong word would find nothing.
    bool EndTold() const { return Count("Send end " + Hex(SP::kMsgEnded)) != 0; }

    APIPhysic mPhysic{};
    APIPhysic* mpPreviousPhysic = nullptr;
    APIGameObj mGameObj{};
    APIGameObj* mpPreviousGameObj = nullptr;
    unsigned int muiPhysicFrame = kFirstPhysicFrame;
    BUVector3 mVelocity{0.0f, 0.0f, 0.0f};
    // What the next rays meet. Empty means a miss; a value stays in force for every later ray
    // until it is changed.
    std::optional<PSRayIntersectionOut> mRayHit;
    std::vector<PSRayIntersectionIn> mRays;
    unsigned int muiLastTimer = 0;
    std::vector<std::string> mTimers;
    GOGameObj* mpShooter = nullptr;
    GOGameObj* mpBox = nullptr;
    GOGameObj* mpOther = nullptr;
    GOGameObj* mpEnd = nullptr;
};

// With updateEachFrame at 1 the flight runs in STATE_SHOT and starts no timer. With 0 it runs in
// STATE_SHOT_PHYSIC and a timer limits its lifetime, as the reuse test shows.
TEST_F(SimpleProjectileTest, LaunchFliesAlongTheFrontAxisAtItsSpeed)
{
    GOGameObj* projectile = Projectile();
    Launch(projectile);
    Frame(projectile, kStep);
    EXPECT_EQ(CurrentState(projectile), SP::STATE_SHOT);
    EXPECT_FLOAT_EQ(mVelocity.z, kSpeed);
    EXPECT_FLOAT_EQ(mVelocity.x, 0.0f);
    EXPECT_EQ(As<SP>(projectile)->GetLaunchData().mhShooter, mpShooter->GetHandle());
    EXPECT_TRUE(mTimers.empty()) << "a per-frame flight ends by its own check";
}

// The contacts of one physics frame are resolved after it: the nearest
// along the front axis wins, the wall wins a tie, a later physics frame and
// the shooter do not count.
TEST_F(SimpleProjectileTest, ContactsResolveNearestFirst)
{
    struct Case {
        const char* what;
        float object;
        float wall;
        bool shooterNearer;
        // Moves the physics frame count on between the object's contact and the wall's.
        bool wallInLaterFrame;
        bool objectWins;
    };
    const Case cases[] = {
        {"object nearer", 1.0f, 2.0f, false, false, true},
        {"wall nearer", 2.0f, 1.0f, false, false, false},
        {"tie goes to the wall", 1.5f, 1.5f, false, false, false},
        {"nearer wall of a later frame ignored", 2.0f, 1.0f, false, true, true},
        {"shooter ignored", 3.0f, 4.0f, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log and the frame count carry over from the case before: old messages would be
        // counted again, and the later-frame case has moved the count on by one.
        mLog.clear();
        muiPhysicFrame = kFirstPhysicFrame;
        GOGameObj* projectile = Projectile();
        Launch(projectile);
        Frame(projectile, kStep);
        // At 0.5 the shooter would be the nearest contact of all if it counted. It is also
        // reported first, so arriving first gives it no advantage either.
        if (c.shooterNearer)
            ObjectContact(projectile, mpShooter, 0.5f);
        ObjectContact(projectile, mpBox, c.object);
        // The box is recorded in physics frame 40 and the wall in frame 41. The wall is nearer,
        // 1.0 against 2.0, yet the box wins because the contact being resolved belongs to frame
        // 40.
        if (c.wallInLaterFrame)
            ++muiPhysicFrame;
        WallContact(projectile, c.wall);
        Flush();
        EXPECT_EQ(Hit("box"), c.objectWins);
        // Exactly one of the two outcomes may happen: a wall effect next to a box hit would mean
        // both contacts were resolved.
        EXPECT_EQ(WallHit(), !c.objectWins);
        EXPECT_FALSE(Hit("shooter"));
        EXPECT_TRUE(Killed(projectile));
        EXPECT_TRUE(EndTold());
    }
}

// The lifetime timer of a flight that ended early by a hit must not end the
// next flight of the reused projectile.
TEST_F(SimpleProjectileTest, ReusedProjectileIgnoresTheTimerOfAnEarlierFlight)
{
    Shot shot;
    shot.updateEachFrame = 0;
    GOGameObj* projectile = Projectile(shot);
    // Sent before the first launch. From here on the end of a flight deactivates the object
    // instead of killing it, so it can be launched again.
    Send(projectile, SP::kMsgMakeReusable, nullptr);
    Launch(projectile);
    Frame(projectile, kStep);
    EXPECT_EQ(CurrentState(projectile), SP::STATE_SHOT_PHYSIC);
    // Handle 1, timer id 0, 2.0 s. This is an ASSERT because the handles used below depend on the
    // first flight having taken number 1.
    ASSERT_EQ(mTimers, (std::vector<std::string>{"start 1 id 0 2.0"}));

    WallContact(projectile, 1.0f);
    Flush();
    Frame(projectile, kStep);
    EXPECT_FALSE(Killed(projectile)) << "a reusable projectile is only deactivated";
    EXPECT_TRUE(EndTold());
    // The wall ended the flight before its 2.0 s were over, so the pending timer is cancelled as
    // part of that end.
    EXPECT_EQ(mTimers.back(), "kill 1");

    mLog.clear();
    Launch(projectile);
    Frame(projectile, kStep);
    EXPECT_EQ(CurrentState(projectile), SP::STATE_SHOT_PHYSIC);
    EXPECT_FALSE(As<SP>(projectile)->IsHitFound()) << "a launch resets the collision record";
    EXPECT_EQ(As<SP>(projectile)->GetLifeTimer(), 2u);

    // Both flights use the same timer id, so only the handle tells them apart. The message of
    // timer 1 arrives during the second flight, as if it had already been on its way when the
    // timer was killed.
    FireTimer(projectile, 1, SP::kLifeTimerId);
    Frame(projectile, kStep);
    EXPECT_EQ(CurrentState(projectile), SP::STATE_SHOT_PHYSIC) << "the old flight's timer is ignored";
    EXPECT_FALSE(EndTold());

    // Handle 2 is the one this flight stored, so the same message now ends it. The projectile is
    // still reusable and therefore isn't killed.
    FireTimer(projectile, 2, SP::kLifeTimerId);
    Frame(projectile, kStep);
    EXPECT_TRUE(EndTold());
    EXPECT_FALSE(Killed(projectile));
    EXPECT_NE(CurrentState(projectile), SP::STATE_SHOT_PHYSIC);
}

TEST_F(SimpleProjectileTest, KilledProjectileStopsItsLifetimeTimer)
{
    Shot shot;
    shot.updateEachFrame = 0;
    GOGameObj* projectile = Projectile(shot);
    Launch(projectile);
    Frame(projectile, kStep);
    // The flight ends while the message is handled: the checks below need neither a frame nor a
    // flush. Comparing the whole timer list also rules out a kill line for the handle that has
    // just fired.
    FireTimer(projectile, 1, SP::kLifeTimerId);
    EXPECT_TRUE(Killed(projectile));
    EXPECT_TRUE(EndTold());
    EXPECT_EQ(mTimers, (std::vector<std::string>{"start 1 id 0 2.0"})) << "a fired timer is not killed again";
}

// A sweep-ray shot with a long reach is resolved inside the launch; a
// shorter one flies and casts its ray at the next update.
TEST_F(SimpleProjectileTest, LongSweepRayResolvesInsideTheLaunch)
{
    PSRayIntersectionOut hit;
    hit.result = PSRayIntersectionOut::kResultObject;
    hit.object = mpBox->GetHandle();
    hit.fraction = 0.1f;
    // Stays set for both shots, so they differ in their reach and not in what the ray meets.
    mRayHit = hit;

    Shot longShot;
    longShot.rayReach = 25.0f;
    GOGameObj* resolved = Projectile(longShot);
    Launch(resolved, SimpleProjectileData::kFlagSweepRay);
    // Checked before any frame or flush, which proves that the ray and the end of the shot both
    // happened during the launch message.
    EXPECT_TRUE(Killed(resolved)) << "gone before the next frame";
    ASSERT_EQ(mRays.size(), 1u);
    // A reach of 25 leads to a ray of 125 along the front axis, so the ray's length isn't the
    // reach itself.
    EXPECT_FLOAT_EQ(mRays[0].rayVector.z, 125.0f);
    Flush();
    EXPECT_TRUE(Hit("box"));

    mRays.clear();
    mLog.clear();
    Shot shortShot;
    // Exactly 20 is the boundary and still counts as short: only a reach above 20 is resolved in
    // the launch.
    shortShot.rayReach = 20.0f;
    GOGameObj* flying = Projectile(shortShot);
    Launch(flying, SimpleProjectileData::kFlagSweepRay);
    EXPECT_FALSE(Killed(flying));
    EXPECT_TRUE(mRays.empty());
    Frame(flying, kStep);
    EXPECT_EQ(mRays.size(), 1u) << "the sweep ray runs at the update";
    EXPECT_TRUE(Killed(flying)) << "a sweep-ray shot ends right after its ray";
}

// With a target set, another object hit lets the flight go on; the target
// itself ends it.
TEST_F(SimpleProjectileTest, OffTargetHitResumesTheFlight)
{
    GOGameObj* projectile = Projectile();
    // The target is the other object, while the contact below is with the box.
    Launch(projectile, 0, mpOther->GetHandle());
    Frame(projectile, kStep);
    ObjectContact(projectile, mpBox, 1.0f);
    Flush();
    Frame(projectile, kStep);
    EXPECT_FALSE(Killed(projectile));
    EXPECT_EQ(CurrentState(projectile), SP::STATE_SHOT);
    EXPECT_FLOAT_EQ(mVelocity.z, kSpeed) << "the body is not stopped";
    EXPECT_TRUE(Hit("box"));
}

TEST_F(SimpleProjectileTest, DelayedEffectWaitsThenKills)
{
    Shot shot;
    shot.effectDelay = 0.5f;
    GOGameObj* projectile = Projectile(shot);
    Launch(projectile);
    Frame(projectile, kStep);
    ObjectContact(projectile, mpBox, 1.0f);
    Flush();
    // The flush has resolved the contact; this frame shows that the projectile now waits in its
    // delay state and the box hasn't been hit yet.
    Frame(projectile, kStep);
    EXPECT_EQ(CurrentState(projectile), SP::STATE_DELAY_BEFORE_EFFECT);
    EXPECT_FALSE(Hit("box"));
    // Five frames of 0.1 s cover the 0.5 s delay.
    for (int i = 0; i < 5; ++i)
        Frame(projectile, kStep);
    EXPECT_TRUE(Hit("box"));
    // The projectile posts the kill to itself, so the hit goes out first and the object lives
    // until the flush delivers the message.
    EXPECT_EQ(Count("Post projectile " + Hex(SP::kMsgKillAfterDelay)), 1u);
    Flush();
    EXPECT_TRUE(Killed(projectile));

    // The extra delay of a launch adds to the object's own delay.
    GOGameObj* again = Projectile(shot);
    SimpleProjectileData data;
    data.mfExtraEffectDelay = 0.25f;
    Send(again, SP::kMsgLaunchProjectile, &data);
    // The second launch adds to the value the first one left: 0.5 + 0.25 + 0.25 = 1.0. The delay
    // isn't reset to the object's own value in between.
    Send(again, SP::kMsgLaunchProjectile, &data);
    EXPECT_FLOAT_EQ(As<SP>(again)->GetEffectDelay(), 1.0f);
}

TEST_F(SimpleProjectileTest, ImmediateGroupSkipsTheDelay)
{
    constexpr uint32_t kGroup = 77;
    GLAPIGameObj::SetGroupId(mpBox->GetHandle(), nullptr, kGroup);
    Shot shot;
    shot.effectDelay = 0.5f;
    shot.immediateGroup = kGroup;
    GOGameObj* projectile = Projectile(shot);
    Launch(projectile);
    Frame(projectile, kStep);
    ObjectContact(projectile, mpBox, 1.0f);
    Flush();
    // No frame runs after the flush, so the 0.5 s delay can't have passed: the box's group matched
    // and the effect came at once.
    EXPECT_TRUE(Hit("box"));
    EXPECT_TRUE(Killed(projectile));
}

TEST_F(SimpleProjectileTest, AreaHitsOfTheSkippedGroupAreMarked)
{
    constexpr uint32_t kGroup = 55;
    GLAPIGameObj::SetGroupId(mpOther->GetHandle(), nullptr, kGroup);
    Shot shot;
    shot.aoeSkipGroup = kGroup;
    GOGameObj* projectile = Projectile(shot);
    Launch(projectile);
    AoeHitData skipped;
    skipped.mhTarget = mpOther->GetHandle();
    // The projectile answers by writing into the structure it is sent. Send() delivers at once, so
    // the answer can be read on the next line.
    Send(projectile, SP::kMsgAoeHit, &skipped);
    EXPECT_EQ(skipped.mbCancel, 1);
    AoeHitData kept;
    kept.mhTarget = mpBox->GetHandle();
    Send(projectile, SP::kMsgAoeHit, &kept);
    EXPECT_EQ(kept.mbCancel, 0);
    // Two area hits were offered but the shooter hears of one: a cancelled hit isn't reported.
    EXPECT_EQ(Count("Send shooter " + Hex(SP::kMsgShooterHit)), 1u);
}

} // namespace

} // namespace SimpleProjectileTest_cpp

namespace SimpleProjectileTest_cpp {

namespace {

// Homing shots at 90 degrees a second: the aim point is the other object.
class SimpleProjectileHomingTest : public SimpleProjectileTest {
protected:
    static constexpr float kTurnRate = 90.0f;

    GOGameObj* HomingProjectile(bool homing)
    {
        Shot shot;
        shot.homing = homing ? 1u : 0u;
        shot.homingTurnRate = kTurnRate;
        return Projectile(shot);
    }

    // Homing follows the aim point through the object's handle, so the object is moved to its
    // place before the launch.
    void LaunchAt(GOGameObj* projectile, const BUVector3& aim)
    {
        GLAPIGameObj::SetPos(mpOther->GetHandle(), nullptr, nullptr, nullptr, &aim);
        SimpleProjectileData data;
        data.mhShooter = mpShooter->GetHandle();
        data.mhEndNotify = mpEnd->GetHandle();
        data.mhTarget = mpOther->GetHandle();
        data.mAimPoint.SetObjHandle(mpOther->GetHandle());
        Send(projectile, SP::kMsgLaunchProjectile, &data);
    }
};

// Posted wall effects are seen with their surface kind.
class SimpleProjectileSurfaceTest : public SimpleProjectileTest {
protected:
    void SetUp() override
    {
        SimpleProjectileTest::SetUp();
        // The earlier function is kept in a static because the replacement can't capture it. Calls
        // are passed on to it, so logging and delivery go on as usual.
        smQueuePost = mLogic.PostMessage;
        mLogic.PostMessage = [](GameObjHandle target, GetObjParams* query, uint32_t id, const void* data,
                                uint32_t length, EngineStates_e phase) {
            if (id == SP::kMsgFxPostEnvCollision && data != nullptr)
                Kinds().push_back(*static_cast<const uint32_t*>(data));
            smQueuePost(target, query, id, data, length, phase);
        };
        // The list is static and outlives a single test, so entries of an earlier test have to be
        // dropped.
        Kinds().clear();
    }

    static std::vector<uint32_t>& Kinds()
    {
        static std::vector<uint32_t> kinds;
        return kinds;
    }

    static inline decltype(APILogic::PostMessage) smQueuePost = nullptr;
};

} // namespace

// The flight turns towards the aim point by at most the turn rate; an aim
// point within the limit is taken at once; one behind stays behind.
TEST_F(SimpleProjectileHomingTest, HomingTurnsAtMostByTheTurnRate)
{
    // The largest turn in one frame, in radians: 90 * 0.1 = 9 degrees, about 0.157. An aim at a
    // right angle therefore gives a sideways speed of about 1.56 and a forward speed of about
    // 9.88, still 10 in total.
    const float limit = kTurnRate * kStep * 3.14159265f / 180.0f;
    struct Case {
        const char* what;
        bool homing;
        BUVector3 aim;
        BUVector3 velocity;
    };
    // The third aim is about 0.57 degrees off the axis, well under the 9 allowed, so the expected
    // velocity is the exact direction, (1, 0, 100) normalised and times 10. Straight behind,
    // neither side is the shorter way round, and the flight keeps its direction.
    const Case cases[] = {
        {"right angle to the right", true, {10.0f, 0.0f, 0.0f}, {kSpeed * std::sin(limit), 0.0f, kSpeed * std::cos(limit)}},
        {"right angle to the left", true, {-10.0f, 0.0f, 0.0f}, {-kSpeed * std::sin(limit), 0.0f, kSpeed * std::cos(limit)}},
        {"within the limit", true, {1.0f, 0.0f, 100.0f}, {kSpeed * 0.0099995f, 0.0f, kSpeed * 0.99995f}},
        {"straight behind", true, {0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, kSpeed}},
        {"homing off", false, {10.0f, 0.0f, 0.0f}, {0.0f, 0.0f, kSpeed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GOGameObj* projectile = HomingProjectile(c.homing);
        LaunchAt(projectile, c.aim);
        // Exactly one frame runs, so the velocity shows a single turning step.
        Frame(projectile, kStep);
        EXPECT_NEAR(mVelocity.x, c.velocity.x, 1e-3f);
        EXPECT_NEAR(mVelocity.y, c.velocity.y, 1e-3f);
        EXPECT_NEAR(mVelocity.z, c.velocity.z, 1e-3f);
    }
}

// Surface kinds index 16-entry tables: a kind of 16 or more is kind 0.
TEST_F(SimpleProjectileSurfaceTest, SurfaceKindsBeyondTheTableAreKindZero)
{
    // 15 is the last valid kind and 16 the first beyond the table. 200 tells falling back to 0
    // from wrapping round: 200 modulo 16 would be 8.
    const uint32_t kinds[] = {3, 15, 16, 200};
    for (uint32_t kind : kinds) {
        GOGameObj* projectile = Projectile();
        Launch(projectile);
        Frame(projectile, kStep);
        WallContact(projectile, 1.0f, kind);
        Flush();
        EXPECT_TRUE(Killed(projectile)) << kind;
    }
    // One entry per shot in launch order, so this also shows that each wall hit posted its effect
    // once.
    EXPECT_EQ(Kinds(), (std::vector<uint32_t>{3, 15, 0, 0}));
}


namespace {

// Wall effects and the wall object seen as the copies the engine makes:
// emitters for surface slots 0 and 5 (and an entry for slot 16, ignored),
// and a plain object to leave on the wall.
class SimpleProjectileWallTest : public SimpleProjectileTest {
protected:
    static constexpr uint32_t kFxSlot0 = 0xF0000;
    static constexpr uint32_t kFxSlot5 = 0xF0005;
    static constexpr uint32_t kWallObjectName = 0x3A11;
    static constexpr uint32_t kSlotRecordBytes = 20;

    void SetUp() override
    {
        SimpleProjectileTest::SetUp();
        // Installed on top of the base fixture's setup and removed before its teardown, so the two
        // are undone in reverse order.
        mEffects.Install();
        mhFx0 = EffectCopies::Template(kFxSlot0, GAMEOBJ_EMITTER);
        mhFx5 = EffectCopies::Template(kFxSlot5, GAMEOBJ_EMITTER);
        mhWallObject = EffectCopies::Template(kWallObjectName, GAMEOBJ_BASE);
    }
    void TearDown() override
    {
        mEffects.Uninstall();
        SimpleProjectileTest::TearDown();
    }

    static SubRecordLayout Slot(uint32_t slot, uint32_t name)
    {
        return {kSlotRecordBytes, {{SP::kSlotEntrySlot, slot}, {SP::kSlotEntryName, name}}, {}};
    }

    EffectCopies mEffects;
    GameObjHandle mhFx0 = kNoGameObjHandle;
    GameObjHandle mhFx5 = kNoGameObjHandle;
    GameObjHandle mhWallObject = kNoGameObjHandle;
};

} // namespace

// The wall effect of the surface's slot (slot 0's for an empty slot or a
// kind of 16 or more) starts at the contact point facing out of the wall,
// and a copy of the wall object is left there, activated, facing back.
TEST_F(SimpleProjectileWallTest, WallHitPlaysTheSurfaceEffectAndLeavesTheWallObject)
{
    struct Case {
        uint32_t kind;
        bool slot5;
    };
    // Kind 5 has its own effect; 7 is in range but its slot is empty. 16 has an entry in the
    // record that must not be used. 21 would become 5 if kinds wrapped at 16, so it too has to
    // give slot 0's effect.
    const Case cases[] = {{5, true}, {7, false}, {16, false}, {21, false}};
    Shot shot;
    shot.surfaceFX = {Slot(0, kFxSlot0), Slot(5, kFxSlot5), Slot(16, kFxSlot5)};
    shot.wallObject = kWallObjectName;
    // Copies made in earlier cases still exist, so the expected numbers are running totals over
    // the loop.
    size_t fx0 = 0;
    size_t fx5 = 0;
    size_t walls = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        GOGameObj* projectile = Projectile(shot);
        Launch(projectile);
        Frame(projectile, kStep);
        WallContact(projectile, 2.0f, c.kind);
        Flush();
        (c.slot5 ? fx5 : fx0) += 1;
        ++walls;
        const std::vector<GameObjHandle> started = EffectCopies::Of(c.slot5 ? mhFx5 : mhFx0);
        // Both effects are counted, so starting the wrong one, or both, fails as well.
        EXPECT_EQ(EffectCopies::Of(mhFx0).size(), fx0);
        EXPECT_EQ(EffectCopies::Of(mhFx5).size(), fx5);
        // Guards the back() call below, which is undefined on an empty list. The last copy is
        // taken as the one this case made.
        ASSERT_FALSE(started.empty());
        const EffectCopies::Placement effect = EffectCopies::PlacementOf(started.back());
        // The contact was reported at z = 2 with a normal of (0, 0, -1). The effect takes its
        // position from the point and its front axis from the normal.
        EXPECT_FLOAT_EQ(effect.mPosition.z, 2.0f);
        EXPECT_FLOAT_EQ(effect.mAt.z, -1.0f);
        const std::vector<GameObjHandle> left = EffectCopies::Of(mhWallObject);
        ASSERT_EQ(left.size(), walls);
        const EffectCopies::Placement wall = EffectCopies::PlacementOf(left.back());
        EXPECT_FLOAT_EQ(wall.mPosition.z, 2.0f);
        EXPECT_FLOAT_EQ(wall.mAt.z, -1.0f);
        EXPECT_TRUE(GLAPIGameObj::IsActive(left.back(), nullptr));
    }
}


namespace {

// A projectile model whose geometry's first parameter block names a
// material shown only below a time scale of 0.5.
class SimpleProjectileSlowMotionTest : public SimpleProjectileTest {
protected:
    static constexpr ResourceHandle kGeometry = 0x6E0;
    static constexpr uint32_t kMaterialName = 0x5107;
    static constexpr uint32_t kMaterialIndex = 3;
    static constexpr float kThreshold = 0.5f;

    // The cast holds because SetUp() makes Current() the running fixture, and the functions that
    // use S() are installed by this class alone.
    static SimpleProjectileSlowMotionTest& S() { return static_cast<SimpleProjectileSlowMotionTest&>(*Current()); }

    void SetUp() override
    {
        SimpleProjectileTest::SetUp();
        mpPrev3dObj = gpAPI3dObj;
        m3dObj = *gpAPI3dObj;
        m3dObj.GeometryGet = [](GameObjHandle, GetObjParams*) -> ResourceHandle { return kGeometry; };
        m3dObj.FindMaterialIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            return crc == kMaterialName ? kMaterialIndex : GLAPI3dObj::kNoIndex;
        };
        m3dObj.MaterialSetEnable = [](GameObjHandle, GetObjParams*, uint32_t index, bool on) {
            S().mMaterial.push_back(std::to_string(index) + (on ? " on" : " off"));
        };
        gpAPI3dObj = &m3dObj;
        mpPrevResource = gpAPIResource;
        mResource = *gpAPIResource;
        // Only index 0 of the one geometry has a block, and only while mbHasBlock is set, so a
        // test can take the material away without changing the tables.
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t index) -> GLParamBlock* {
            return resource == kGeometry && index == 0 && S().mbHasBlock ? &S().mBlock : nullptr;
        };
        gpAPIResource = &mResource;
        mpPrevEngine = gpAPIEngine;
        mEngine = *gpAPIEngine;
        mEngine.GetTimeScale = []() { return S().mfTimeScale; };
        gpAPIEngine = &mEngine;
        // The last two words are the material's name and the threshold, the latter stored as the
        // bits of a float.
        mBlockWords = {20, 0x51B, 1, kMaterialName, FloatBits(kThreshold)};
        // The block borrows the vector's memory and doesn't copy it, so the vector must not grow
        // or be replaced while the block is in use. TearDown() clears the pointer again.
        mBlock.mpData = reinterpret_cast<BaseArgs*>(mBlockWords.data());
    }
    void TearDown() override
    {
        mBlock.mpData = nullptr;
        gpAPIEngine = mpPrevEngine;
        gpAPIResource = mpPrevResource;
        gpAPI3dObj = mpPrev3dObj;
        SimpleProjectileTest::TearDown();
    }

    // The projectile as a model (type 3D object) without geometry of its
    // own, updated every frame.
    GOGameObj* ModelProjectile()
    {
        TriggerArgs args(kRecordBytes);
        args.F32(SP::kArgMass, 1.0f)
            .F32(SP::kArgSpeed, kSpeed)
            .F32(SP::kArgLifeTime, kLifeTime)
            .U32(SP::kArgUpdateEachFrame, 1);
        // The parameter block is created from this stored copy and not from the local one, which
        // is gone when the function returns.
        mRecords.push_back(args);
        // Built by hand because the projectile has to be a GO3dObj here. The order matters: the
        // logic instance is attached first, then its parameter block is filled, and only then do
        // Constructor, Init and PostInit run, so they find their arguments in place.
        auto* model = new GO3dObj(0);
        model->AllocateGeometryHierarchy(nullptr, nullptr, 0);
        model->GetHandle();
        model->flags |= GOGameObj::kFlagsFullyActive;
        auto* instance = new GLLogicInstance;
        instance->SetLogicCodeHandle(Code("SimpleProjectile")->GetHandle());
        model->AddLogicInstance(instance);
        mGameObjMgr->Register(model);
        Name(model, kProjectileName, "projectile");
        gpParamBlockMgrPtr->Create(mRecords.back().Args(), Instance(model)->mpParamBlock);
        Instance(model)->Constructor();
        Instance(model)->Init();
        Instance(model)->PostInit();
        return model;
    }

    API3dObj m3dObj{};
    API3dObj* mpPrev3dObj = nullptr;
    APIResource mResource{};
    APIResource* mpPrevResource = nullptr;
    APIEngine mEngine{};
    APIEngine* mpPrevEngine = nullptr;
    std::vector<uint32_t> mBlockWords;
    GLParamBlock mBlock{};
    bool mbHasBlock = true;
    float mfTimeScale = 1.0f;
    std::vector<std::string> mMaterial;
};

} // namespace

// The material starts off and is switched only when the time scale crosses
// the threshold.
TEST_F(SimpleProjectileSlowMotionTest, MaterialShowsOnlyInSlowMotion)
{
    GOGameObj* projectile = ModelProjectile();
    // Already switched off before the launch: the material is looked up by name and hidden while
    // the projectile is being set up.
    EXPECT_EQ(mMaterial, (std::vector<std::string>{"3 off"}));
    Launch(projectile);
    Frame(projectile, kStep);
    mfTimeScale = 0.25f;
    Frame(projectile, kStep);
    // A second frame at the same time scale must not switch the material again, which is why "3
    // on" is expected once.
    Frame(projectile, kStep);
    // Exactly 0.5 counts as normal speed: the material shows strictly below the threshold, so this
    // turns it off.
    mfTimeScale = kThreshold;
    Frame(projectile, kStep);
    Frame(projectile, kStep);
    EXPECT_EQ(mMaterial, (std::vector<std::string>{"3 off", "3 on", "3 off"}));

    // Without the block there is no such material.
    mMaterial.clear();
    mbHasBlock = false;
    GOGameObj* plain = ModelProjectile();
    Launch(plain);
    mfTimeScale = 0.25f;
    Frame(plain, kStep);
    EXPECT_TRUE(mMaterial.empty());
}

} // namespace SimpleProjectileTest_cpp

namespace SimpleProjectileTest_cpp {

namespace {

// The hit and area records the projectile posts, as they leave it.
class SimpleProjectileDamageTest : public SimpleProjectileTest {
protected:
    void SetUp() override
    {
        SimpleProjectileTest::SetUp();
        smQueuePost = mLogic.PostMessage;
        mLogic.PostMessage = [](GameObjHandle target, GetObjParams* query, uint32_t id, const void* data,
                                uint32_t length, EngineStates_e phase) {
            // The record is copied before the call is passed on, because the pointer is only good
            // for the duration of the call.
            if (id == HitData::kMsgHit && data != nullptr)
                Hits().push_back(*static_cast<const HitData*>(data));
            if (id == AoeManager::kMsgAddArea && data != nullptr)
                Areas().push_back(*static_cast<const AoeDataIn*>(data));
            smQueuePost(target, query, id, data, length, phase);
        };
        Hits().clear();
        Areas().clear();
        // The blend factor and the difficulty level are global and would leak into other tests, so
        // their values are kept here and put back in TearDown().
        mfPreviousFactor = DDT::smfDDTValue;
        muiPreviousLevel = gpAPILogic->GetMultiValueState(GameManager::kDifficultyState);
    }

    void TearDown() override
    {
        DDT::smfDDTValue = mfPreviousFactor;
        // Needs the logic interface, so it runs before the base teardown.
        gpAPILogic->SetMultiValueState(GameManager::kDifficultyState, muiPreviousLevel);
        SimpleProjectileTest::TearDown();
    }

    static std::vector<HitData>& Hits()
    {
        static std::vector<HitData> hits;
        return hits;
    }

    static std::vector<AoeDataIn>& Areas()
    {
        static std::vector<AoeDataIn> areas;
        return areas;
    }

    static inline decltype(APILogic::PostMessage) smQueuePost = nullptr;
    float mfPreviousFactor = 0.0f;
    uint32_t muiPreviousLevel = 0;
};

} // namespace

// A direct hit carries the blended damage and the launch's flags, or the
// damage-record flag alone when the record sets its own flag. An area hit
// takes the damage of the difficulty level itself, whatever the blend
// factor says.
TEST_F(SimpleProjectileDamageTest, DirectAndAreaDamageFollowTheDifficulty)
{
    struct Case {
        const char* what;
        // Above zero the shot asks for an area; zero gives a direct hit. The flags column is
        // compared for direct hits only.
        float area;
        uint32_t ownFlag;
        float factor;
        uint32_t level;
        int32_t damage;
        uint32_t flags;
    };
    constexpr uint32_t kStrongFlag = 0x20000;
    constexpr uint32_t kDamageRecordFlag = 0x40000;
    // With 10, 20 and 40 the blend gives 10 at factor 0, 20 at 0.5 and 40 at 1, so 0.25 gives 15.
    // The area cases pair each level with a factor that would give something else: 0.75 would
    // blend to 30, but the low level gives 10. Level 7 has no value of its own, so the blend at
    // 0.5 stays, 20.
    const Case cases[] = {
        {"direct, blend halfway to the middle value", 0.0f, 0, 0.25f, 0, 15, kStrongFlag | HitData::kFlagDirectionValid},
        {"direct, the record's own flag replaces the launch flags", 0.0f, 1, 1.0f, 2, 40, kDamageRecordFlag},
        {"area at the low level", 2.0f, 0, 0.75f, 0, 10, 0},
        {"area at the middle level", 2.0f, 0, 0.25f, 1, 20, 0},
        {"area at the high level", 2.0f, 0, 0.0f, 2, 40, 0},
        {"area past the levels keeps the blend", 2.0f, 0, 0.5f, 7, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hits().clear();
        Areas().clear();
        // Both settings are in place before the projectile is created, so it makes no difference
        // whether they are read at creation or at the hit.
        DDT::smfDDTValue = c.factor;
        gpAPILogic->SetMultiValueState(GameManager::kDifficultyState, c.level);
        Shot shot;
        shot.areaRadius = c.area;
        shot.damageFlag = c.ownFlag;
        shot.damage = {10, 20, 40};
        GOGameObj* projectile = Projectile(shot);
        // Every case launches with the strong flag, so the second one shows that the record's own
        // flag drops it rather than adding to it.
        Launch(projectile, SimpleProjectileData::kFlagHitStrong);
        Frame(projectile, kStep);
        ObjectContact(projectile, mpBox, 1.0f);
        Flush();
        if (c.area > 0.0f) {
            ASSERT_EQ(Areas().size(), 1u);
            // An area record carries a damage range. Both ends are the same here because the
            // difficulty level gives a single value.
            EXPECT_EQ(Areas()[0].mHit.miMinDamage, c.damage);
            EXPECT_EQ(Areas()[0].mHit.miMaxDamage, c.damage);
            EXPECT_EQ(Areas()[0].mHit.muiType, kDamageType);
            EXPECT_TRUE(Hits().empty());
        } else {
            ASSERT_EQ(Hits().size(), 1u);
            EXPECT_EQ(Hits()[0].damage, c.damage);
            // The whole flag word is compared, so an extra flag fails the test too. In the second
            // case even the direction flag has to be absent.
            EXPECT_EQ(Hits()[0].flags, c.flags);
            EXPECT_TRUE(Areas().empty());
        }
    }
}

} // namespace SimpleProjectileTest_cpp
