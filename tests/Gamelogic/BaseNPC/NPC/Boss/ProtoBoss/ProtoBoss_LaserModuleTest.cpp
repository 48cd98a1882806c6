// The prototype boss's sweeping laser on a started boss: the shot's
// timeline, the aim direction chosen before it, what the ray and the end
// sphere hurt, the contact lists and the level records.
#include <cmath>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PSSphereCastIn.h"
#include "Engine/Physic/PhysicSphereCast_MsgData.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "ProtoBossFixture.h"

namespace ProtoBoss_LaserModuleTest_cpp {

using namespace protobossfixture;
using LM = ProtoBoss_LaserModule;

// Lets the case tables give expected vectors by their proportions: (0, -0.7071, 0.2929) has length
// 0.7654 and becomes (0, -0.924, 0.383).
BXVector3 UnitVec(const BXVector3& v)
{
    return MathUtil::UnitOrZero(v);
}

constexpr uint32_t kBeamName = 0xBEA1, kVehicleName = 0x7E41, kCrateName = 0xC4A7, kCameraName = 0xCA3E;

// Runs the laser against scripted physics: a test sets mRayAnswer, steps the boss, then reads what
// the replaced API calls and the recorder objects logged. The ray and the sphere cast find nothing
// by themselves, so a test must say what each one meets.
class ProtoBoss_LaserModuleTest : public ProtoBossFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the code below uses the hero and changes API tables
        // that it does not create itself.
        ProtoBossFixture::SetUp();
        Recorder("beam template", kBeamTemplateName);
        mhBeam = Recorder("beam", kBeamName)->GetHandle();
        mpVehicle = Recorder("vehicle", kVehicleName);
        mhVehicle = mpVehicle->GetHandle();
        gpAPIGameObj->SetGroupId(mhVehicle, nullptr, LM::kVehicleGroupId);
        mpCrate = Recorder("crate", kCrateName);
        mhCrate = mpCrate->GetHandle();
        mhCamera = Recorder("camera", kCameraName)->GetHandle();
        PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT] = mhCamera;
        // Each handler captures its own object's handle, so hits are filed under the object that
        // received them.
        for (GOGameObj* recorder : {mpVehicle, mpCrate, mpHero}) {
            const GameObjHandle object = recorder->GetHandle();
            Logic(recorder)->mOnMessage = [this, object](TestLogic&, uint32_t id, void* data) {
                // The hit is stored by value, so a test can still read it after the message has
                // been delivered.
                if (id == HitData::kMsgHit)
                    mHits[object].push_back(*static_cast<const HitData*>(data));
                return 1u;
            };
        }
        // Whatever is copied, the answer is the one beam recorder. Tests therefore know the beam's
        // handle before the laser asks for a copy.
        mGameObj.Copy = [](GameObjHandle, GetObjParams*, const BaseArgs*, unsigned int) -> GameObjHandle {
            return Me()->mhBeam;
        };
        // Notes whether the object was switched on, then passes the call to the previous API so
        // that activation still takes place. A mode other than kActivateOn counts as hidden.
        mGameObj.Activate = [](GameObjHandle object, GetObjParams* params, unsigned int mode) {
            Me()->mShown[object] = mode == GLAPIGameObj::kActivateOn;
            Me()->mpPreviousGameObj->Activate(object, params, mode);
        };
        m3dObj.SetRenderCamMask = [](GameObjHandle object, GetObjParams*, uint32_t mask) {
            Me()->mMasks[object] = mask;
        };
        // The hero's aim bone is its position.
        m3dObj.BoneGetWorldPos = [](GameObjHandle object, GetObjParams*, uint32_t bone, BUVector3* x, BUVector3* y,
                                    BUVector3* z, BUVector3* p) {
            // For the hero the bone index is ignored and its own frame is written; other objects
            // go through BoneWorld with the bone asked for.
            const bool hero = object == PlayerData::smPlayerInfo.mhHero;
            Write(hero ? Me()->BossFrame(object) : Me()->BoneWorld(object, bone), x, y, z, p);
        };
        // Logs the ray and returns the prepared answer without testing any geometry. The return
        // value is worked out from the same result field, so the two cannot disagree.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            Me()->mRays.push_back(in);
            out = Me()->mRayAnswer;
            return out.result != PSRayIntersectionOut::kResultNone;
        };
        // Only logs the request. Objects inside the sphere are reported separately, by a test
        // calling SphereReport.
        mPhysic.SphereCast = [](const PSSphereCastIn& in) -> unsigned int {
            Me()->mCasts.push_back(in);
            return 1;
        };
        mRayAnswer.result = PSRayIntersectionOut::kResultNone;
    }

    // The lambdas put into the API tables capture nothing, so they reach the running test's
    // members through this. The cast holds only while the current test belongs to this fixture.
    static ProtoBoss_LaserModuleTest* Me() { return static_cast<ProtoBoss_LaserModuleTest*>(Current()); }

    // A started boss at the origin facing +z, the hero 30 ahead.
    LM& Laser()
    {
        PB& boss = StartedBoss();
        Place(mpBoss->GetHandle(), BXVector3(0.0f, 0.0f, 0.0f));
        HeroAt(BXVector3(0.0f, 0.0f, 30.0f));
        // Behind and above the boss, so the hero 30 ahead of the boss also lies in front of the
        // camera.
        Place(mhCamera, BXVector3(0.0f, 5.0f, -20.0f));
        return boss.GetLaserModule();
    }

    // Charges and steps into the first firing frame.
    void Fire(LM& laser)
    {
        // Setting the state only starts the charge; the steps carry it through to firing. The
        // limit of 20 steps stops a laser that never fires from hanging the test.
        laser.SetState(LM::STATE_CHARGING);
        for (int i = 0; i < 20 && laser.GetState() != LM::STATE_FIRING; ++i)
            Step();
        ASSERT_EQ(laser.GetState(), LM::STATE_FIRING);
    }

    // The answer stays in force for every later ray until it is replaced, so one call can cover
    // several frames. The normal is left as it was.
    void RayHitsObject(GameObjHandle object, const BXVector3& at)
    {
        mRayAnswer.result = PSRayIntersectionOut::kResultObject;
        mRayAnswer.object = object;
        mRayAnswer.point = at;
        mRayAnswer.collisionFlags = 0;
    }

    // The point is fixed 25 ahead of the origin, since the contact tests vary only the normal and
    // the collision flags.
    void RayHitsMap(const BXVector3& normal, uint32_t flags)
    {
        mRayAnswer.result = PSRayIntersectionOut::kResultEnvironment;
        mRayAnswer.object = PSRayIntersectionOut::kNoObject;
        mRayAnswer.point = BXVector3(0.0f, 0.0f, 25.0f);
        mRayAnswer.normal = normal;
        mRayAnswer.collisionFlags = flags;
    }

    // Plays the part of the physics reporting one object inside the end sphere, and returns the
    // boss's answer. The flush before returning lets callers check mHits straight away.
    uint32_t SphereReport(GameObjHandle object, uint32_t tag = LM::kSphereCastTag)
    {
        PhysicSphereCast_MsgData report;
        report.object = object;
        report.userWord = tag;
        report.centre = BUVector3(1.0f, 2.0f, 3.0f);
        report.radius = 2.0f;
        const uint32_t answer = Send(mpBoss, PhysicSphereCast_MsgData::kMsgId, &report);
        Flush();
        return answer;
    }

    GOGameObj* mpVehicle = nullptr;
    GOGameObj* mpCrate = nullptr;
    GameObjHandle mhBeam = kNoGameObjHandle;
    GameObjHandle mhVehicle = kNoGameObjHandle;
    GameObjHandle mhCrate = kNoGameObjHandle;
    GameObjHandle mhCamera = kNoGameObjHandle;
    PSRayIntersectionOut mRayAnswer;
    std::vector<PSRayIntersectionIn> mRays;
    std::vector<PSSphereCastIn> mCasts;
    // Reading a missing handle with [] adds false, so an object that was never activated reads as
    // hidden.
    std::map<GameObjHandle, bool> mShown;
    std::map<GameObjHandle, uint32_t> mMasks;
    std::map<GameObjHandle, std::vector<HitData>> mHits;
};

TEST_F(ProtoBoss_LaserModuleTest, AShotChargesFiresAndReturnsToIdle)
{
    LM& laser = Laser();
    EXPECT_EQ(laser.GetState(), LM::STATE_IDLE);
    EXPECT_EQ(laser.GetBeam(), mhBeam);
    EXPECT_FALSE(mShown[mhBeam]);
    // The result is dropped on purpose: reading the list empties it, so the next comparison holds
    // only this shot's actions.
    Fired();
    Fire(laser);
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kActLaserCharge, kActLaserFire}));
    EXPECT_TRUE(mShown[mhBeam]);
    EXPECT_EQ(mMasks[mhBeam], 15u);
    EXPECT_EQ(Count("Post boss " + Hex(LM::kMsgShotStarted)), 1u);
    // The swallowed notice is handled by the laser, not passed on.
    EXPECT_EQ(Send(mpBoss, LM::kMsgShotStarted, nullptr), 1u);
    // Firing time 2 s at 0.1 s a frame.
    int frames = 0;
    // The limit is twice the expected length: 2 s at 0.1 s a frame gives 20 frames, with one frame
    // of slack for where the state change falls.
    for (; frames < 40 && laser.GetState() == LM::STATE_FIRING; ++frames)
        Step();
    EXPECT_NEAR(frames, 20, 1);
    EXPECT_EQ(laser.GetState(), LM::STATE_IDLE);
    EXPECT_FALSE(mShown[mhBeam]);
    EXPECT_EQ(mMasks[mhBeam], 0u);
    EXPECT_GE(mCasts.size(), 19u);
}

TEST_F(ProtoBoss_LaserModuleTest, TheRayIsAFiveHundredUnitProbeFromTheCannonPastTheBoss)
{
    LM& laser = Laser();
    Fire(laser);
    Step();
    ASSERT_FALSE(mRays.empty());
    const PSRayIntersectionIn& ray = mRays.back();
    EXPECT_NEAR(BXVector3(ray.rayVector).Length(), 500.0f, 1e-2f);
    EXPECT_EQ(ray.objectMask, 0x4002u);
    EXPECT_EQ(ray.environmentMask, 1u);
    EXPECT_EQ(ray.ignoredObject, mpBoss->GetHandle());
    ASSERT_FALSE(mCasts.empty());
    const PSSphereCastIn& cast = mCasts.back();
    EXPECT_EQ(cast.userWord, LM::kSphereCastTag);
    EXPECT_EQ(cast.size, sizeof(PSSphereCastIn));
    EXPECT_EQ(cast.objectMask, 0x100u);
    EXPECT_EQ(cast.requester, mpBoss->GetHandle());
    EXPECT_FLOAT_EQ(cast.radius, 2.0f);
    // No hit: the sphere sits at the beam's end.
    EXPECT_FLOAT_EQ(cast.centre.z, laser.GetBeamEnd().z);
}

// The expected values fit a blend from forward to down, weighted by how far the hero's direction
// from the boss points against the camera's front. Straight ahead or sideways gives weight 0,
// directly behind gives 1. For (30, 0, -30) the weight is 0.7071, giving (0, -0.7071, 0.2929)
// before normalising.
TEST_F(ProtoBoss_LaserModuleTest, TheAimDirectionTurnsDownAsTheHeroStandsBehindTheCameraFront)
{
    LM& laser = Laser();
    // The camera looks along +z with y up; the boss stands at the origin.
    const struct {
        BXVector3 hero;
        BXVector3 direction;
    } cases[] = {
        {{0.0f, 0.0f, 30.0f}, {0.0f, 0.0f, 1.0f}},
        {{30.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
        {{0.0f, 0.0f, -30.0f}, {0.0f, -1.0f, 0.0f}},
        {{30.0f, 0.0f, -30.0f}, UnitVec(BXVector3(0.0f, -0.70710677f, 1.0f - 0.70710677f))},
    };
    for (const auto& c : cases) {
        HeroAt(c.hero);
        // No shot has been started, so this also shows that the aim follows the hero while the
        // laser is idle.
        Step();
        const BXVector3 d = laser.GetAimDirection();
        EXPECT_NEAR(d.x, c.direction.x, 1e-4f) << c.hero.x << " " << c.hero.z;
        EXPECT_NEAR(d.y, c.direction.y, 1e-4f) << c.hero.x << " " << c.hero.z;
        EXPECT_NEAR(d.z, c.direction.z, 1e-4f) << c.hero.x << " " << c.hero.z;
        EXPECT_NEAR(laser.GetAimPoint().z, c.hero.z, 1e-4f);
    }
    // The hero on the boss's own position leaves the direction as it was.
    HeroAt(BXVector3(0.0f, 0.0f, 0.0f));
    Step();
    // A zero offset has no direction to take, so the value from the last row, about -0.924, must
    // remain. Rows added after that one would need a new index here.
    EXPECT_NEAR(laser.GetAimDirection().y, cases[3].direction.y, 1e-4f);
}

TEST_F(ProtoBoss_LaserModuleTest, AnObjectOnTheRayIsHurtEveryFrameAndAVehicleExplodes)
{
    LM& laser = Laser();
    Fire(laser);
    Fired();
    RayHitsObject(mhVehicle, BXVector3(0.0f, 0.0f, 20.0f));
    Place(mhVehicle, BXVector3(0.0f, 0.0f, 20.0f));
    // Three frames must give three hits, three explosions and three actions: the ray keeps no
    // memory of what it has hurt, unlike the end sphere.
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_EQ(Count("Post vehicle " + Hex(LM::kMsgExplode)), 3u);
    ASSERT_EQ(mHits[mhVehicle].size(), 3u);
    const HitData& hit = mHits[mhVehicle][0];
    EXPECT_EQ(hit.type, 3u);
    EXPECT_EQ(hit.damage, 7);
    EXPECT_EQ(hit.flags, 2u);
    EXPECT_EQ(hit.setting1, 1u);
    EXPECT_FLOAT_EQ(hit.setting2, 1.0f);
    EXPECT_EQ(hit.attacker, mpBoss->GetHandle());
    EXPECT_EQ(hit.source, kNoGameObjHandle);
    EXPECT_FLOAT_EQ(hit.origin.z, 20.0f);
    EXPECT_FLOAT_EQ(hit.direction.z, 1.0f);
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kActLaserVehicle, kActLaserVehicle, kActLaserVehicle}));
    // The beam ends where the ray met the vehicle.
    EXPECT_FLOAT_EQ(laser.GetBeamEnd().z, 20.0f);
    // An object on the ray is not a map contact, so neither the ground nor the wall list starts,
    // and the shot goes on.
    EXPECT_EQ(laser.GetContactType(), LM::CONTACT_NONE);
    EXPECT_EQ(laser.GetState(), LM::STATE_FIRING);
}

TEST_F(ProtoBoss_LaserModuleTest, TouchingTheHeroEndsTheShotAtTheNextUpdate)
{
    LM& laser = Laser();
    Fire(laser);
    Step();
    Fired();
    RayHitsObject(mpHero->GetHandle(), BXVector3(0.0f, 0.0f, 30.0f));
    Step();
    ASSERT_EQ(mHits[mpHero->GetHandle()].size(), 1u);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kActLaserHero});
    // The next update ends the shot without sweeping the hero again.
    Step();
    // The ray answer still names the hero during these steps, so an unchanged hit count shows that
    // the sweep did not run again. Only a few of the shot's 20 or so frames have passed, so
    // running out of time cannot explain the idle state.
    Step();
    EXPECT_EQ(laser.GetState(), LM::STATE_IDLE);
    EXPECT_EQ(mHits[mpHero->GetHandle()].size(), 1u);
    EXPECT_FALSE(mShown[mhBeam]);
}

TEST_F(ProtoBoss_LaserModuleTest, TheEndSphereHurtsAnObjectOncePerShot)
{
    LM& laser = Laser();
    Fire(laser);
    // Membership of this group is what lets the sphere hurt the crate; the vehicle is reported
    // below without it.
    gpAPIGameObj->AddGroupMask(mhCrate, nullptr, HitData::kGroupCanBeHit);
    Place(mhCrate, BXVector3(1.0f, 2.0f, 8.0f));
    EXPECT_EQ(SphereReport(mhCrate), 1u);
    // The repeat is still answered with 1 although it causes no second hit, so the answer means
    // the report was handled, not that damage was done.
    EXPECT_EQ(SphereReport(mhCrate), 1u);
    ASSERT_EQ(mHits[mhCrate].size(), 1u);
    const HitData& hit = mHits[mhCrate][0];
    EXPECT_EQ(hit.type, 5u);
    EXPECT_EQ(hit.setting1, 2u);
    EXPECT_FLOAT_EQ(hit.setting2, 1.5f);
    EXPECT_EQ(hit.damage, 11);
    EXPECT_EQ(hit.flags, 2u);
    EXPECT_EQ(hit.attacker, mpBoss->GetHandle());
    // From the sphere's centre to the object, not normalised.
    EXPECT_FLOAT_EQ(hit.direction.z, 5.0f);
    // The origin is neither the sphere's centre, at z 3, nor the crate, at z 8; it agrees with the
    // boss's place at z 0.
    EXPECT_FLOAT_EQ(hit.origin.z, 0.0f);
    // Objects outside the hit group are remembered but not hurt; other tags are not the laser's.
    SphereReport(mhVehicle);
    EXPECT_TRUE(mHits[mhVehicle].empty());
    // The crate counts once despite its two reports, and the vehicle makes two.
    EXPECT_EQ(laser.GetHitSetCount(), 2u);
    SphereReport(0x1234, 0x55);
    EXPECT_EQ(laser.GetHitSetCount(), 2u);
    // The next shot hurts it again.
    for (int i = 0; i < 40 && laser.GetState() != LM::STATE_IDLE; ++i)
        Step();
    Fire(laser);
    SphereReport(mhCrate);
    EXPECT_EQ(mHits[mhCrate].size(), 2u);
}

// The set holds 100 objects and is emptied by the report that finds it full, before that report's
// object is looked up. The crate and 98 others make 99, where the crate is still remembered. One
// more makes 100, and the crate's next report then clears the set, leaving it as the sole entry
// and hurt a second time.
TEST_F(ProtoBoss_LaserModuleTest, AFullHitSetStartsOverSoAnObjectIsHurtAgainAfterAHundredOthers)
{
    LM& laser = Laser();
    Fire(laser);
    gpAPIGameObj->AddGroupMask(mhCrate, nullptr, HitData::kGroupCanBeHit);
    SphereReport(mhCrate);
    for (uint32_t i = 0; i < 98; ++i)
        SphereReport(0x70000000u + i);
    EXPECT_EQ(laser.GetHitSetCount(), 99u);
    SphereReport(mhCrate);
    EXPECT_EQ(mHits[mhCrate].size(), 1u);
    SphereReport(0x70000000u + 98);
    EXPECT_EQ(laser.GetHitSetCount(), 100u);
    SphereReport(mhCrate);
    EXPECT_EQ(laser.GetHitSetCount(), 1u);
    EXPECT_EQ(mHits[mhCrate].size(), 2u);
}

// The rows place the limit between ground and wall at a normal height between 0.6 and 0.8: (0.6,
// 0.8, 0) is ground and (0.8, 0.6, 0) is wall. Collision flag 4 makes a wall even of a surface
// facing straight up.
TEST_F(ProtoBoss_LaserModuleTest, MapContactIsGroundOrWallAndEachChangeEndsTheOldListFirst)
{
    LM& laser = Laser();
    Fire(laser);
    Fired();
    // Cleared so that the sender check after the loop covers only the contact actions, which must
    // come from the beam and not the boss.
    mSenders.clear();
    const BXVector3 up(0.0f, 1.0f, 0.0f);
    const struct {
        BXVector3 normal;
        uint32_t flags;
        bool map;
        LM::LaserContactType_e contact;
        std::vector<uint32_t> fired;
    } cases[] = {
        {up, 0, true, LM::CONTACT_GROUND, {kActGroundBegin}},
        {UnitVec(BXVector3(0.6f, 0.8f, 0.0f)), 0, true, LM::CONTACT_GROUND, {}},
        {UnitVec(BXVector3(0.8f, 0.6f, 0.0f)), 0, true, LM::CONTACT_WALL, {kActGroundEnd, kActWallBegin}},
        {up, 4, true, LM::CONTACT_GROUND, {kActWallEnd, kActGroundBegin}},
        {up, 4, true, LM::CONTACT_WALL, {kActGroundEnd, kActWallBegin}},
        {up, 0, false, LM::CONTACT_NONE, {kActWallEnd}},
    };
    bool first = true;
    for (const auto& c : cases) {
        if (!c.map) {
            mRayAnswer.result = PSRayIntersectionOut::kResultNone;
        } else if (first) {
            RayHitsMap(c.normal, c.flags);
        } else {
            // The row that lists flag 4 with ground is sent with flags 0, which brings the contact
            // back to plain ground. The row after it sends the flag itself, so the change to wall
            // there comes from the flag alone.
            RayHitsMap(c.normal, c.flags == 4 && c.contact == LM::CONTACT_GROUND ? 0 : c.flags);
        }
        first = false;
        // Six rows take six frames, well within the 2 s of firing, so the shot cannot run out in
        // the middle of the table.
        Step();
        EXPECT_EQ(laser.GetContactType(), c.contact) << c.normal.y << " " << c.flags;
        EXPECT_EQ(Fired(), c.fired) << c.normal.y << " " << c.flags;
    }
    for (GameObjHandle sender : mSenders)
        EXPECT_EQ(sender, mhBeam);
    // The last row has already ended the contact, so this flag outlasts the contact that set it.
    EXPECT_NE(laser.GetModuleFlags() & LM::kFlagGroundTouched, 0);
    // Leaving the shot on a wall ends the wall contact.
    RayHitsMap(BXVector3(1.0f, 0.0f, 0.0f), 0);
    Step();
    Fired();
    // The ray answer still describes a wall, so it is leaving the firing state that ends the
    // contact, not a lost hit.
    laser.SetState(LM::STATE_IDLE);
    Step();
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kActWallEnd});
    EXPECT_EQ(laser.GetContactType(), LM::CONTACT_NONE);
}

TEST_F(ProtoBoss_LaserModuleTest, TheLevelActionPicksARecordForTheNextChargeAndFallsBackToTheFirst)
{
    TriggerArgs args = BossArgs();
    args.Records(static_cast<uint32_t>(LM::kBossArgLevels), {LaserLevel(0.5f, 2.0f), LaserLevel(1.0f, 0.3f)});
    PB& boss = StartedBoss(args);
    LM& laser = boss.GetLaserModule();
    const struct {
        int index;
        // Index 2 is one past the end and -1 lies before the start; both fall back to record 0.
        // The last row selects record 1 again because the charge below depends on it.
        uint32_t taken;
    } cases[] = {{1, 1}, {2, 0}, {-1, 0}, {1, 1}};
    for (const auto& c : cases) {
        ActMulti(LM::kActionSetLevel, c.index);
        EXPECT_EQ(laser.GetLevelIndex(), c.taken) << c.index;
    }
    // Level 1 charges for a second.
    laser.SetState(LM::STATE_CHARGING);
    int frames = 0;
    for (; frames < 30 && laser.GetState() != LM::STATE_FIRING; ++frames)
        Step();
    // Ten steps of 0.1 s make up the second, plus about one for the state change. Record 0 with
    // its 0.5 s would finish near 6 and fail, so the count shows which record was used.
    EXPECT_NEAR(frames, 11, 1);
}

// An empty record list does not stop the boss from starting; its laser just never enters a state,
// not even idle, and the boss's valid flag for it stays clear.
TEST_F(ProtoBoss_LaserModuleTest, WithoutLevelRecordsTheLaserIsNeverUsable)
{
    TriggerArgs args = BossArgs();
    args.Records(static_cast<uint32_t>(LM::kBossArgLevels), {});
    PB& boss = StartedBoss(args);
    EXPECT_EQ(boss.GetFlags16() & PB::kFlagLaserValid, 0);
    EXPECT_EQ(boss.GetLaserModule().GetState(), BaseObject::kNoState);
}

} // namespace ProtoBoss_LaserModuleTest_cpp
