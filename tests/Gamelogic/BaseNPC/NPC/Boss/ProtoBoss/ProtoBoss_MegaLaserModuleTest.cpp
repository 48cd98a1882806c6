// The prototype boss's mega laser and its eyes on a started boss: eyes
// destroyed once and by groups, the eye table's limit, the pointers' cone,
// the main beam's hits, the dodge challenge's hurt, and hostile settings.
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseVantor/PC/VantorHurt.h"
#include "ProtoBossFixture.h"

namespace ProtoBoss_MegaLaserModuleTest_cpp {

using namespace protobossfixture;
using ML = ProtoBoss_MegaLaserModule;

constexpr uint32_t kCameraName = 0xCA31, kHurtCameraName = 0x15880233;

// Replaces the copy, bone and ray calls of the engine with scripted ones and records what the hero
// is sent. A test starts a boss through Mega(), sets a state or sends an action, advances with
// Step(), then reads the module, the fired actions and the vectors below.
class ProtoBoss_MegaLaserModuleTest : public ProtoBossFixture {
protected:
    void SetUp() override
    {
        ProtoBossFixture::SetUp();
        Recorder("eye beam template", kEyeBeamTemplateName);
        mhHurtCamera = Recorder("hurt camera", kHurtCameraName)->GetHandle();
        mhCamera = Recorder("camera", kCameraName)->GetHandle();
        // The camera takes the player's default lense slot and stands at z = -30, a value the
        // camera-target test reads back as the aim point.
        PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT] = mhCamera;
        Place(mhCamera, BXVector3(0.0f, 5.0f, -30.0f));
        // Payloads are copied by value, because the tests look at them long after the message call
        // has ended.
        Logic(mpHero)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) {
            mHeroMessages.push_back(id);
            if (id == HitData::kMsgHit)
                mHeroHits.push_back(*static_cast<const HitData*>(data));
            if (id == VantorHurt::kMsgCustomHit)
                mHurts.push_back(*static_cast<const VNCustomHitData*>(data));
            return 1u;
        };
        // The counter gives each copy a name of its own: the first beam is 0x6100, the second
        // 0x6101.
        mGameObj.Copy = [](GameObjHandle, GetObjParams*, const BaseArgs*, unsigned int) -> GameObjHandle {
            return Me()->Recorder("eye beam", 0x6100 + Me()->muiCopies++)->GetHandle();
        };
        // Bones the fixture knows on the boss answer with their own world frame. Another object,
        // or an index past mBones, answers with the object's frame, so the table is not read out
        // of range.
        m3dObj.BoneGetWorldPos = [](GameObjHandle object, GetObjParams*, uint32_t bone, BUVector3* x, BUVector3* y,
                                    BUVector3* z, BUVector3* p) {
            const bool plain = !Me()->IsBoss(object) || bone >= Me()->mBones.size();
            Write(plain ? Me()->BossFrame(object) : Me()->BoneWorld(object, bone), x, y, z, p);
        };
        // The query is recorded before it is answered, so mRays also holds the misses. The result
        // starts as none, so a mRayFn that writes nothing, or an empty one, means a miss, and the
        // return value follows the result.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            Me()->mRays.push_back(in);
            out.result = PSRayIntersectionOut::kResultNone;
            if (Me()->mRayFn)
                Me()->mRayFn(in, out);
            return out.result != PSRayIntersectionOut::kResultNone;
        };
    }

    // The engine lambdas capture nothing, so they reach the running test through here. The cast
    // holds only while that test belongs to this fixture.
    static ProtoBoss_MegaLaserModuleTest* Me() { return static_cast<ProtoBoss_MegaLaserModuleTest*>(Current()); }

    // A started boss at the origin facing +z, its eyes in a row above it
    // looking forward, the hero 40 ahead.
    ML& Mega(const TriggerArgs& args)
    {
        // Eye i stands at x = i - 5. Twelve are placed, two more than the module keeps, for the
        // test that lists them all.
        for (uint32_t i = 0; i < 12; ++i)
            Place(mEyes[i], BXVector3(-5.0f + static_cast<float>(i), 10.0f, 2.0f));
        PB& boss = StartedBoss(args);
        mpBossLogic = &boss;
        Place(mpBoss->GetHandle(), BXVector3(0.0f, 0.0f, 0.0f));
        HeroAt(BXVector3(0.0f, 0.0f, 40.0f));
        return boss.GetMegaLaserModule();
    }

    ML& Mega() { return Mega(BossArgs()); }

    // Reads through mpBossLogic, which is null until Mega() has run and is good only while that
    // boss lives.
    uint32_t EyesLeft() const { return mpBossLogic->GetKnowledge().muiEyesLeft; }

    // Writes result, object and point only; the other fields of the answer stay as they came in.
    void Hit(PSRayIntersectionOut& out, GameObjHandle object, const BXVector3& at)
    {
        out.result = PSRayIntersectionOut::kResultObject;
        out.object = object;
        out.point = at;
    }

    PB* mpBossLogic = nullptr;
    GameObjHandle mhCamera = kNoGameObjHandle;
    GameObjHandle mhHurtCamera = kNoGameObjHandle;
    uint32_t muiCopies = 0;
    // Left empty, it makes each ray a miss.
    std::function<void(const PSRayIntersectionIn&, PSRayIntersectionOut&)> mRayFn;
    std::vector<PSRayIntersectionIn> mRays;
    std::vector<HitData> mHeroHits;
    std::vector<VNCustomHitData> mHurts;
};

// The repeated index must change neither the count nor the fired actions: ten eyes become nine,
// with one kActEyeDestroyed.
TEST_F(ProtoBoss_MegaLaserModuleTest, SwitchingOnCountsTheEyesAndDestroyingAnEyeTwiceCountsOnce)
{
    ML& mega = Mega();
    EXPECT_EQ(mega.GetEyeCount(), 10u);
    EXPECT_EQ(EyesLeft(), 10u);
    EXPECT_EQ(mega.GetCurrentState(ML::kSlotAttack), ML::STATE_IDLE);
    EXPECT_EQ(mega.GetCurrentState(ML::kSlotEyes), ML::STATE_EYE_FEEDBACK_OFF);
    EXPECT_EQ(mega.GetCurrentState(ML::kSlotRing), ML::STATE_EYE_RING_FEEDBACK_OFF);
    // Drops what the start fired, so the exact comparison below sees the eye's action alone.
    Fired();
    mega.DestroyEye(3);
    mega.DestroyEye(3);
    EXPECT_EQ(EyesLeft(), 9u);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kActEyeDestroyed});
    EXPECT_FALSE(mega.IsEyeIntact(3));
    EXPECT_EQ(mega.GetEye(3).muiFlags & (ML::kEyeDestroyed | ML::kEyeOutOfPlay), ML::kEyeDestroyed | ML::kEyeOutOfPlay);
    // The loss must also reach the boss's own view of the eye object, while its neighbour stays
    // functional.
    EXPECT_FALSE(mpBossLogic->IsFunctional(mEyes[3]));
    EXPECT_TRUE(mpBossLogic->IsFunctional(mEyes[4]));
    // Indices past the table do nothing.
    mega.DestroyEye(10);
    EXPECT_EQ(EyesLeft(), 9u);
}

TEST_F(ProtoBoss_MegaLaserModuleTest, AGroupMessageDestroysFiveEyesFromItsIndexWithinTheTable)
{
    // The range runs from the index over five eyes and is cut at the table's end: 7 takes 7, 8 and
    // 9 and leaves seven eyes. An index of 10 takes none and asks for no cry. 0xFFFFFFFF guards
    // against wrapping, since adding 5 to it in 32 bits gives 4, which would pass a plain end
    // check.
    const struct {
        uint32_t index;
        std::vector<uint32_t> destroyed;
        bool cry;
    } cases[] = {
        {7, {7, 8, 9}, true},
        {0, {0, 1, 2, 3, 4}, true},
        {10, {}, false},
        {0xFFFFFFFFu, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        ML& mega = Mega();
        uint32_t index = c.index;
        EXPECT_EQ(Send(mpBoss, ML::kMsgDestroyEye, &index), 1u);
        Flush();
        for (uint32_t i = 0; i < ML::kEyeCount; ++i) {
            const bool gone = std::find(c.destroyed.begin(), c.destroyed.end(), i) != c.destroyed.end();
            EXPECT_EQ(mega.IsEyeIntact(i), !gone) << i;
        }
        EXPECT_EQ(EyesLeft(), 10u - c.destroyed.size());
        EXPECT_EQ(mpBossLogic->GetKnowledge().HasFlags(ProtoBossKnowledgeBank::kFlagHurtCryRequested), c.cry);
        // Destroyed eyes stay destroyed, so each case needs a new boss. The mega reference belongs
        // to this one and must not be used after this line.
        Instance(mpBoss)->Terminate();
        mpBoss = nullptr;
    }
}

TEST_F(ProtoBoss_MegaLaserModuleTest, TheGroupActionBreaksOnlyTheTargetedEyesGroup)
{
    ML& mega = Mega();
    // No eye targeted: nothing is posted.
    mLog.clear();
    Act(ML::kActEyeGroupGone, kEyeNames[0]);
    EXPECT_EQ(Count("Post boss " + Hex(ML::kMsgDestroyEyeGroup)), 0u);
    EXPECT_EQ(EyesLeft(), 10u);
    // The flag is set even though no eye was targeted and no group was broken.
    EXPECT_NE(mega.GetModuleFlags() & ML::kFlagEyeGroupGone, 0);
    Act(ML::kActTargetEye, kEyeNames[5]);
    EXPECT_EQ(mega.GetTargetedEye(), 5);
    // Eye 0 is named in both calls, so the group has to come from the targeted eye: 5 to 9 go, 0
    // to 4 stay.
    Act(ML::kActEyeGroupGone, kEyeNames[0]);
    EXPECT_EQ(EyesLeft(), 5u);
    EXPECT_TRUE(mega.IsEyeIntact(4));
    EXPECT_FALSE(mega.IsEyeIntact(5));
}

TEST_F(ProtoBoss_MegaLaserModuleTest, TheEyeTableHoldsTenEyesWhateverTheDataLists)
{
    TriggerArgs args = BossArgs();
    // Must come before the boss starts, as the args are handed over there.
    AddMegaLaser(args, 12);
    ML& mega = Mega(args);
    EXPECT_EQ(mega.GetEyeCount(), 10u);
    EXPECT_EQ(EyesLeft(), 10u);
    // The eleventh eye was dropped from the table; kEyeCount is the answer for an object that is
    // not found.
    EXPECT_EQ(mega.FindEye(mEyes[10]), ML::kEyeCount);
    EXPECT_EQ(mega.FindEye(mEyes[9]), 9u);
}

TEST_F(ProtoBoss_MegaLaserModuleTest, HostileSettingsLeaveTheMegaLaserUnused)
{
    const struct {
        const char* what;
        bool noLevels;
        bool noMaterial;
    } cases[] = {{"no level", true, false}, {"material -1", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TriggerArgs args = BossArgs();
        if (c.noLevels)
            args.Records(static_cast<uint32_t>(ML::kBossArgLevels), {});
        if (c.noMaterial) {
            SubRecordLayout settings = MegaLaserSettings();
            // The material is picked by its position, third in the list MegaLaserSettings()
            // builds. Reordering that list would make this case spoil another field.
            settings.mFields[2].second = 0xFFFFFFFFu;
            args.Records(static_cast<uint32_t>(A::kMegaLaserSettings), {settings});
        }
        PB& boss = StartedBoss(args);
        // The boss itself still starts; only the flag that marks the mega laser as usable stays
        // clear.
        EXPECT_EQ(boss.GetFlags16() & PB::kFlagMegaLaserValid, 0);
        Instance(mpBoss)->Terminate();
        mpBoss = nullptr;
    }
}

TEST_F(ProtoBoss_MegaLaserModuleTest, APointerOutsideItsEyesConeVanishesAndCannotSpotTheHero)
{
    ML& mega = Mega();
    // Every ray meets the hero.
    mRayFn = [this](const PSRayIntersectionIn&, PSRayIntersectionOut& out) {
        Hit(out, mpHero->GetHandle(), BXVector3(0.0f, 0.0f, 40.0f));
    };
    // The hero far behind the eyes: every pointer leaves its cone.
    HeroAt(BXVector3(0.0f, 10.0f, -200.0f));
    mega.SetState(ML::STATE_LOCK);
    Step();
    Step();
    EXPECT_EQ(mega.GetState(), ML::STATE_LOCK);
    EXPECT_EQ(mega.GetModuleFlags() & ML::kFlagHeroSpotted, 0);
    // No ray goes out at all for a pointer outside its cone. Otherwise the scripted answer, which
    // names the hero for any ray, would have spotted him.
    EXPECT_TRUE(mRays.empty());
    for (uint32_t i = 0; i < mega.GetEyeCount(); ++i) {
        const ML::Laser& eye = mega.GetEye(i);
        // A vanished pointer has zero length: its end lies on its origin, which is 0.75 ahead of
        // the eye's z of 2.
        EXPECT_NEAR((eye.mEnd - eye.mOrigin).Length(), 0.0f, 1e-5f) << i;
        EXPECT_NEAR(eye.mOrigin.z, 2.75f, 1e-4f) << i;
    }
    // The limit is the cosine of 10 degrees. The outermost eye, at x = -5, sees the hero below 5
    // aside and 38 ahead, about 7.5 degrees off, so he is inside its cone.
    EXPECT_FLOAT_EQ(ProtoBoss::skfCosLaser, std::cos(0.17453292f));
    // In front of them the pointers meet the hero, and the attack charges.
    HeroAt(BXVector3(0.0f, 10.0f, 40.0f));
    Step();
    EXPECT_FALSE(mRays.empty());
    EXPECT_NE(mega.GetModuleFlags() & ML::kFlagHeroSpotted, 0);
    EXPECT_EQ(mRays.back().objectMask, 0x4042u);
    Step();
    Step();
    EXPECT_EQ(mega.GetState(), ML::STATE_CHARGING);
}

TEST_F(ProtoBoss_MegaLaserModuleTest, TheMainBeamHurtsTheHeroOncePerShotAndOthersEveryFrame)
{
    ML& mega = Mega();
    GOGameObj* crate = Recorder("crate", 0xC4A8);
    // Both targets carry the same group, so the different hit counts below can come only from who
    // is struck.
    gpAPIGameObj->AddGroupMask(crate->GetHandle(), nullptr, HitData::kGroupCanBeHit);
    gpAPIGameObj->AddGroupMask(mpHero->GetHandle(), nullptr, HitData::kGroupCanBeHit);
    std::vector<HitData> crateHits;
    Logic(crate)->mOnMessage = [&crateHits](TestLogic&, uint32_t id, void* data) {
        if (id == HitData::kMsgHit)
            crateHits.push_back(*static_cast<const HitData*>(data));
        return 1u;
    };
    // Captured by reference, so that assigning it later redirects the beam in the middle of the
    // shot.
    GameObjHandle struck = mpHero->GetHandle();
    mRayFn = [this, &struck](const PSRayIntersectionIn&, PSRayIntersectionOut& out) {
        Hit(out, struck, BXVector3(0.0f, 0.0f, 30.0f));
    };
    // Enters the shot directly, without the lock and charge before it.
    mega.SetState(ML::STATE_FIRING);
    Fired();
    for (int i = 0; i < 4; ++i)
        Step();
    EXPECT_EQ(mHeroHits.size(), 1u);
    // Stops the test here if nothing was hit, before element 0 is read.
    ASSERT_FALSE(mHeroHits.empty());
    EXPECT_EQ(mHeroHits[0].type, 2u);
    EXPECT_EQ(mHeroHits[0].damage, 13);
    EXPECT_EQ(mHeroHits[0].flags, 0x000A0006u);
    EXPECT_EQ(mHeroHits[0].attacker, mpBoss->GetHandle());
    const std::vector<uint32_t> fired = Fired();
    EXPECT_EQ(std::count(fired.begin(), fired.end(), kActMegaHeroHit), 1);
    EXPECT_EQ(std::count(fired.begin(), fired.end(), kActMegaImpact), 1);
    EXPECT_EQ(std::count(fired.begin(), fired.end(), kActMegaFire), 1);
    struck = crate->GetHandle();
    for (int i = 0; i < 3; ++i)
        Step();
    // Three frames give the crate three hits, while the hero keeps the single one from his four
    // frames.
    EXPECT_EQ(crateHits.size(), 3u);
    EXPECT_EQ(mHeroHits.size(), 1u);
    // Firing time over: back to idle, the beam hidden.
    for (int i = 0; i < 10; ++i)
        Step();
    EXPECT_EQ(mega.GetState(), ML::STATE_IDLE);
}

TEST_F(ProtoBoss_MegaLaserModuleTest, AimingAtTheCameraTheMainBeamNeverHurtsTheHero)
{
    ML& mega = Mega();
    gpAPIGameObj->AddGroupMask(mpHero->GetHandle(), nullptr, HitData::kGroupCanBeHit);
    // The ray names the hero on purpose: that no hit follows must be due to the camera target and
    // not to a miss.
    mRayFn = [this](const PSRayIntersectionIn&, PSRayIntersectionOut& out) {
        Hit(out, mpHero->GetHandle(), BXVector3(0.0f, 0.0f, 30.0f));
    };
    Act(ML::kActCameraTarget);
    EXPECT_NE(mega.GetModuleFlags() & ML::kFlagCameraTarget, 0);
    mega.SetState(ML::STATE_FIRING);
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_TRUE(mHeroHits.empty());
    // The beam's end is the camera's position.
    EXPECT_FLOAT_EQ(mega.GetAimPoint().z, -30.0f);
}

TEST_F(ProtoBoss_MegaLaserModuleTest, AFailedDodgeBlastsTheHeroWithTheEyeGroupsHurt)
{
    // Eyes 2 and 7 lie in different halves of the ten. The third case repeats eye 2 with the
    // camera as target, where the dodge ends but no hurt is sent.
    const struct {
        uint32_t eye;
        bool cameraTarget;
        bool hurt;
    } cases[] = {{2, false, true}, {7, false, true}, {2, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eye * 10 + c.cameraTarget);
        ML& mega = Mega();
        // The dodge delay is drawn when an attack first takes its level.
        mega.SetState(ML::STATE_LOCK);
        Step();
        mega.SetState(ML::STATE_IDLE);
        Act(ML::kActTargetEye, kEyeNames[c.eye]);
        Fired();
        mHeroMessages.clear();
        // Half a second's delay, put back by half a second when the eye is targeted so close to it.
        for (int i = 0; i < 20 && mega.GetCurrentState(ML::kSlotEyes) != ML::STATE_EYE_DODGE_WARNING; ++i)
            Step();
        ASSERT_EQ(mega.GetCurrentState(ML::kSlotEyes), ML::STATE_EYE_DODGE_WARNING);
        EXPECT_EQ(std::count(mHeroMessages.begin(), mHeroMessages.end(), ML::kMsgDodgeWarningOn), 1);
        // Switched on only once the warning runs, so the warning-on message has already been
        // counted.
        if (c.cameraTarget)
            Act(ML::kActCameraTarget);
        for (int i = 0; i < 80 && mega.GetCurrentState(ML::kSlotEyes) == ML::STATE_EYE_DODGE_WARNING; ++i)
            Step();
        EXPECT_EQ(mega.GetCurrentState(ML::kSlotEyes), ML::STATE_EYE_FEEDBACK_OFF);
        const std::vector<uint32_t> fired = Fired();
        EXPECT_EQ(std::count(fired.begin(), fired.end(), kActDodgeEnd), 1);
        EXPECT_EQ(std::count(fired.begin(), fired.end(), kActDodgeHit), c.hurt ? 1 : 0);
        EXPECT_EQ(std::count(mHeroMessages.begin(), mHeroMessages.end(), ML::kMsgDodgeWarningOff),
                  c.cameraTarget ? 0 : 1);
        // Must be an assertion, as the block below reads element 0.
        ASSERT_EQ(mHurts.size(), c.hurt ? 1u : 0u);
        if (c.hurt) {
            const VNCustomHitData& hurt = mHurts[0];
            EXPECT_EQ(hurt.mHit.type, 3u);
            EXPECT_EQ(hurt.mHit.damage, 21);
            EXPECT_EQ(hurt.mHit.flags, 2u);
            // The attacker is the eye, whereas the main beam's hits name the boss.
            EXPECT_EQ(hurt.mHit.attacker, mEyes[c.eye]);
            EXPECT_FLOAT_EQ(hurt.mHit.origin.z, 40.0f);
            // The hero stands at x = 0, so this is the eye's own x: -3 for eye 2 and 2 for eye 7.
            // The direction is therefore not of unit length.
            EXPECT_FLOAT_EQ(hurt.mHit.direction.x, -5.0f + static_cast<float>(c.eye));
            EXPECT_FLOAT_EQ(hurt.mfLaunchSpeed, 12.0f);
            EXPECT_EQ(hurt.mhOverrideCamera, mhHurtCamera);
            EXPECT_EQ(hurt.muiNoCRFlags, 0x4000u);
        }
        // The next case counts its hurts from zero.
        mHurts.clear();
        Instance(mpBoss)->Terminate();
        mpBoss = nullptr;
    }
}

} // namespace ProtoBoss_MegaLaserModuleTest_cpp
