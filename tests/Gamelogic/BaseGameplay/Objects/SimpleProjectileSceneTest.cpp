// A projectile in a real physics world: a wall (a collision map across +Z),
// a static box that can be hit (group mask 0x20) and a second such object,
// the mark. The physics manager steps the bodies and tells the projectile of
// its contacts; each frame the projectile's logic runs after the step. The
// traces hold the projectile's position every few frames and the messages
// it sends.
#include "Gamelogic/BaseGameplay/Objects/SimpleProjectile.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../Trigger/TriggerFixture.h"
#include "BaseUtils/Math/BUDbvtNodePool.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSCollisionMapFixture.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRaycastMgrBC.h"
#include "Engine/Physic/PSWorldSolid.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Manager/AoeManager.h"
#include "support/writer/CollisionMapWriter.h"

namespace SimpleProjectileSceneTest_cpp {

namespace {

using SP = SimpleProjectile;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kShooterName = 0x5407;
constexpr uint32_t kBoxName = 0xB0C5;
constexpr uint32_t kMarkName = 0x7A66;
constexpr uint32_t kEndName = 0x0E4D;
constexpr uint32_t kProjectileName = 0x9B07;
constexpr uint32_t kAoeName = 0xA0E0;
constexpr uint32_t kRecordBytes = 168;
constexpr float kSpeed = 10.0f;
constexpr float kLifeTime = 2.0f;
constexpr float kStep = 1.0f / 60.0f;
constexpr uint32_t kTraceEvery = 5;
constexpr uint32_t kMaxFrames = 150;
constexpr float kHomingTurnRate = 180.0f;
constexpr float kAreaRadius = 4.0f;
constexpr float kSmallAreaRadius = 2.0f;
constexpr float kEffectDelay = 0.25f;
// Above 20 the sweep-ray shot resolves inside its launch.
constexpr float kLongRayReach = 25.0f;
constexpr float kShortLifeTime = 0.5f;
// Frames a shot aimed at the mark flies on after striking the box.
constexpr uint32_t kFramesAfterTheBox = 30;
// Sideways part of a launch direction that clears the box.
constexpr float kPastTheBoxX = -0.4f;
// A reused projectile is launched again this many frames into its flight.
constexpr uint32_t kRelaunchAfter = 18;
// The projectile's sphere; the box's half extents.
constexpr float kProjectileRadius = 0.25f;
constexpr float kBoxHalf = 0.5f;
// The wall stands across z = kWallZ, facing the launch point.
constexpr float kWallZ = 6.0f;
// Collision flags shared by the projectile's object mask and the hit bodies.
constexpr uint32_t kObjectFlags = 0x800000;
constexpr uint32_t kWallFlags = 0x1;

struct Shot {
    uint32_t updateEachFrame = 1;
    float effectDelay = 0.0f;
    float rayReach = 0.0f;
    uint32_t homing = 0;
    float homingTurnRate = 0.0f;
    float areaRadius = 0.0f;
    float lifeTime = kLifeTime;
};

class SimpleProjectileSceneTest : public TriggerFixture {
protected:
    void SetUp() override
    {
        TriggerFixture::SetUp();
        static const bool sNodePool = (BUDbvtNodePool::StaticInit(), true);
        (void)sNodePool;
        mPhysics = std::make_unique<PSPhysicMgr>();
        gpPhysicMgrPtr = mPhysics.get();
        ASSERT_TRUE(mPhysics->Init());
        mpPreviousRays = gpRaycastMgrPtr;
        gpRaycastMgrPtr = &mRays;
        mPhysicFamily.Init();
        mPhysic = *mPhysicFamily.GetAPI();
        mpPreviousPhysic = gpAPIPhysic;
        gpAPIPhysic = &mPhysic;
        mEngineFamily.Init();
        mEngine = *mEngineFamily.GetAPI();
        mpPreviousEngine = gpAPIEngine;
        gpAPIEngine = &mEngine;

        mpShooter = Recorder("shooter", kShooterName);
        mpEnd = Recorder("end", kEndName);
        mpAoe = Game("AoeManager");
        Name(mpAoe, kAoeName, "areas");
        mpBox = Recorder("box", kBoxName);
        mpMark = Recorder("mark", kMarkName);
        GLAPIGameObj::AddGroupMask(mpBox->GetHandle(), nullptr, HitData::kGroupCanBeHit);
        GLAPIGameObj::AddGroupMask(mpMark->GetHandle(), nullptr, HitData::kGroupCanBeHit);
        mBox = Solid(mpBox, BoxVolume(), BUVector3(kBoxX, 0.0f, kBoxZ));
        mMark = Solid(mpMark, BoxVolume(), BUVector3(kMarkX, 0.0f, kMarkZ));
        AddWall();
    }

    void TearDown() override
    {
        for (GOGameObj* object : {mpBox, mpMark, mpProjectile})
            if (object != nullptr)
                object->physicBody = nullptr;
        mProjectile.reset();
        mBox.reset();
        mMark.reset();
        if (mWall)
            mPhysics->Unregister(mWall.get());
        mWall.reset();
        gpAPIPhysic = mpPreviousPhysic;
        gpAPIEngine = mpPreviousEngine;
        gpRaycastMgrPtr = mpPreviousRays;
        TriggerFixture::TearDown();
        gpPhysicMgrPtr = nullptr;
        mPhysics.reset();
    }

    static romwriter::ColVolume BoxVolume()
    {
        romwriter::ColVolume box;
        box.kind = romwriter::kShapeBox;
        box.values = {kBoxHalf, kBoxHalf, kBoxHalf};
        box.collisionMask = kObjectFlags;
        return box;
    }

    std::unique_ptr<PSWorldSolid> Solid(GOGameObj* owner, const romwriter::ColVolume& volume, const BUVector3& at,
                                        float mass = 0.0f)
    {
        auto solid = std::make_unique<PSWorldSolid>(owner, *mPhysics, volume, at, mass, BUVector3(1, 1, 1));
        owner->physicBody = &solid->body;
        return solid;
    }

    void AddWall()
    {
        using PSCollisionMapFixture::Triangle;
        romwriter::CollisionMap map;
        romwriter::CollisionMaterial material;
        material.crc = 1;
        material.collisionFlags = kWallFlags;
        map.materials.push_back(material);
        // Two triangles across z = kWallZ, facing -Z.
        map.triangles.push_back(Triangle({-5, -5, kWallZ}, {5, 5, kWallZ}, {5, -5, kWallZ}));
        map.triangles.push_back(Triangle({-5, -5, kWallZ}, {-5, 5, kWallZ}, {5, 5, kWallZ}));
        mWall = PSCollisionMapFixture::Load(map);
        mPhysics->Register(mWall.get());
    }

    // The projectile's object, body and logic: the body exists before the
    // logic is built, as it does for an object copied from a template.
    GOGameObj* Projectile(const Shot& shot = Shot())
    {
        TriggerArgs args(kRecordBytes);
        args.F32(SP::kArgMass, 1.0f)
            .F32(SP::kArgSpeed, kSpeed)
            .F32(SP::kArgLifeTime, shot.lifeTime)
            .U32(SP::kArgTrailFX, kNone)
            .U32(SP::kArgFriendlyGroupId, SP::kNoGroup)
            .U32(SP::kArgNotifyObject, kNone)
            .F32(SP::kArgEffectDelay, shot.effectDelay)
            .U32(SP::kArgImmediateEffectGroupId, SP::kNoGroup)
            .F32(SP::kArgRayReach, shot.rayReach)
            .U32(SP::kArgImpactFX, kNone)
            .U32(SP::kArgLaunchFX, kNone)
            .U32(SP::kArgDeflectObject, kNone)
            .U32(SP::kArgWallObject, kNone)
            .U32(SP::kArgUpdateEachFrame, shot.updateEachFrame)
            .U32(SP::kArgAoeSkipGroupId, SP::kNoGroup)
            .U32(SP::kArgDeflectSound, kNone)
            .U32(SP::kArgLaunchSound, kNone)
            .U32(SP::kArgFlightLoopSound, kNone)
            .U32(SP::kArgHeroHitFX, kNone)
            .U32(SP::kArgHeroHitSound, kNone)
            .U32(SP::kArgHoming, shot.homing)
            .F32(SP::kArgHomingTurnRate, shot.homingTurnRate)
            .F32(SP::kArgAreaRadius, shot.areaRadius);
        mRecords.push_back(args);
        GOGameObj* projectile = Object("SimpleProjectile");
        Name(projectile, kProjectileName, "projectile");
        romwriter::ColVolume sphere;
        sphere.values = {kProjectileRadius};
        sphere.collisionMask = 0;
        // An earlier projectile of the test lets go of the body it loses.
        if (mpProjectile != nullptr)
            mpProjectile->physicBody = nullptr;
        mProjectile = Solid(projectile, sphere, BUVector3(0.0f, 0.0f, 0.0f), 1.0f);
        mpProjectile = projectile;
        gpParamBlockMgrPtr->Create(mRecords.back().Args(), Instance(projectile)->mpParamBlock);
        Instance(projectile)->Constructor();
        Instance(projectile)->Init();
        Instance(projectile)->PostInit();
        return projectile;
    }

    // Launched from the origin, along +Z unless told; a homing shot aims at
    // its target.
    void Launch(GOGameObj* projectile, uint32_t flags = 0, GOGameObj* target = nullptr,
                const BUVector3& at = BUVector3(0.0f, 0.0f, 1.0f))
    {
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        const BUVector3 origin(0.0f, 0.0f, 0.0f);
        const BUVector3 front = at * (1.0f / at.Length());
        GLAPIGameObj::SetPos(projectile->GetHandle(), nullptr, &up, &front, &origin);
        SimpleProjectileData data;
        data.mhShooter = mpShooter->GetHandle();
        data.mhEndNotify = mpEnd->GetHandle();
        data.muiFlags = flags;
        if (target != nullptr) {
            data.mhTarget = target->GetHandle();
            data.mAimPoint.SetObjHandle(target->GetHandle());
        }
        mEnded = false;
        Send(projectile, SP::kMsgLaunchProjectile, &data);
        Trace("launch");
    }

    // One frame: the physics step, then the projectile's logic and what it
    // posted.
    void Step(GOGameObj* projectile)
    {
        mPhysics->Update(kStep);
        mProjectile->Follow();
        projectile->UpdateTimers(kStep);
        Frame(projectile, kStep);
        Frame(mpAoe, kStep);
        Flush();
        ++muiFrame;
    }

    // Frames until the projectile ends its flight (or the frame budget runs
    // out), the position every few frames and every message on the way.
    void Fly(GOGameObj* projectile, uint32_t frames = kMaxFrames)
    {
        for (uint32_t frame = 1; frame <= frames; ++frame) {
            Step(projectile);
            const bool ended = EndTold() || Killed(projectile);
            if (frame % kTraceEvery == 0 || ended || !mLog.empty())
                Trace("frame " + std::to_string(frame));
            if (ended)
                return;
        }
    }

    void Trace(const std::string& when)
    {
        const BUVector3 at = mProjectile->Position();
        char line[96];
        std::snprintf(line, sizeof(line), "%s at %.2f %.2f %.2f", when.c_str(), at.x, at.y, at.z);
        mTrace.push_back(line);
        for (const std::string& message : mLog)
            mTrace.push_back("  " + message);
        mEnded = mEnded || Count("Send end " + Hex(SP::kMsgEnded)) != 0;
        mLog.clear();
    }

    bool EndTold() const { return mEnded || Count("Send end " + Hex(SP::kMsgEnded)) != 0; }

    std::string TraceText() const
    {
        std::string text;
        for (const std::string& line : mTrace)
            text += line + "\n";
        return text;
    }

    static constexpr float kBoxX = 0.0f;
    static constexpr float kBoxZ = 3.0f;
    static constexpr float kMarkX = 3.0f;
    static constexpr float kMarkZ = 4.0f;

    std::unique_ptr<PSPhysicMgr> mPhysics;
    PSRaycastMgrBC mRays;
    PSRaycastMgrBC* mpPreviousRays = nullptr;
    GLAPIPhysic mPhysicFamily;
    APIPhysic mPhysic{};
    APIPhysic* mpPreviousPhysic = nullptr;
    GLAPIEngine mEngineFamily;
    APIEngine mEngine{};
    APIEngine* mpPreviousEngine = nullptr;
    std::unique_ptr<PSCollisionMap> mWall;
    std::unique_ptr<PSWorldSolid> mBox;
    std::unique_ptr<PSWorldSolid> mMark;
    std::unique_ptr<PSWorldSolid> mProjectile;
    GOGameObj* mpAoe = nullptr;
    GOGameObj* mpShooter = nullptr;
    GOGameObj* mpEnd = nullptr;
    GOGameObj* mpBox = nullptr;
    GOGameObj* mpMark = nullptr;
    GOGameObj* mpProjectile = nullptr;
    std::vector<std::string> mTrace;
    bool mEnded = false;
};

// A straight shot's flight onto the box, up to the contacts of the step
// that meets it.
const std::string kFlightOntoTheBox = R"(launch at 0.00 0.00 0.00
frame 5 at 0.00 -0.03 0.67
frame 10 at 0.00 -0.12 1.50
frame 15 at 0.00 -0.29 2.33
frame 16 at 0.00 -0.29 2.50
  Post projectile 009785B7
)";

// Flies straight, falling under gravity, onto the box's face at z = 2.5:
// the contacts of that step resolve after it, the box is hit and told, the
// shooter hears of the hit, and the follow-up ends the projectile.
TEST_F(SimpleProjectileSceneTest, PlainShotHitsTheBox)
{
    GOGameObj* projectile = Projectile();
    Launch(projectile);
    Fly(projectile);
    EXPECT_EQ(TraceText(), kFlightOntoTheBox + R"(  Send shooter 3DB8BB63
  Post box CC7564CB
  Post projectile C858D2DB
  Send end DC2965F8
)");
    EXPECT_TRUE(Killed(projectile));
}

// Turning at 180 degrees a second it passes the box and hits the mark
// at its corner nearest the launch.
TEST_F(SimpleProjectileSceneTest, HomingShotTurnsToTheMark)
{
    Shot shot;
    shot.homing = 1;
    shot.homingTurnRate = kHomingTurnRate;
    GOGameObj* projectile = Projectile(shot);
    Launch(projectile, 0, mpMark);
    Fly(projectile);
    EXPECT_EQ(TraceText(), R"(launch at 0.00 0.00 0.00
frame 5 at 0.09 -0.03 0.66
frame 10 at 0.38 -0.09 1.43
frame 15 at 0.86 -0.16 2.11
frame 20 at 1.46 -0.16 2.69
frame 25 at 2.09 -0.10 3.23
frame 28 at 2.50 -0.08 3.50
  Post projectile 009785B7
  Send shooter 3DB8BB63
  Post mark CC7564CB
  Post projectile C858D2DB
  Send end DC2965F8
)");
    EXPECT_EQ(Count("Post box " + Hex(HitData::kMsgHit)), 0u);
}

// The box stops it; instead of a direct hit the area manager is asked for
// an area around the projectile. The area hits what lies within its radius
// and the projectile collides with: the owner is asked and the shooter told
// before each hit. The mark lies 3.4 from where the shot stops.
TEST_F(SimpleProjectileSceneTest, AreaShotHitsWhatLiesWithinItsRadius)
{
    const std::string kAsked = "  Send projectile 309BA224\n  Send shooter 3DB8BB63\n";
    const struct {
        float radius;
        std::string hits;
    } kCases[] = {
        {kAreaRadius, kAsked + "  Post box CC7564CB\n" + kAsked + "  Post mark CC7564CB\n"},
        {kSmallAreaRadius, kAsked + "  Post box CC7564CB\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.radius);
        mTrace.clear();
        Shot shot;
        shot.areaRadius = c.radius;
        GOGameObj* projectile = Projectile(shot);
        Launch(projectile);
        Fly(projectile);
        // The second flight may differ in its last digits: only the messages
        // from the area request on are compared.
        const std::string text = TraceText();
        const size_t area = text.find("  Post areas");
        ASSERT_NE(area, std::string::npos);
        EXPECT_EQ(text.substr(area),
                  "  Post areas 775D051B\n  Post projectile C858D2DB\n" + c.hits + "  Send end DC2965F8\n");
    }
}

// The hit stops the body on the box and the shot waits 0.25 s (15 frames)
// in its delay state, dropping under gravity, before the box is hit.
TEST_F(SimpleProjectileSceneTest, DelayedEffectWaitsAfterTheHit)
{
    Shot shot;
    shot.effectDelay = kEffectDelay;
    GOGameObj* projectile = Projectile(shot);
    Launch(projectile);
    Fly(projectile);
    EXPECT_EQ(TraceText(), kFlightOntoTheBox + R"(  Post projectile C858D2DB
frame 20 at 0.00 -0.26 2.37
frame 25 at 0.00 -0.34 2.29
frame 30 at 0.00 -0.50 2.25
frame 31 at 0.00 -0.54 2.24
  Send shooter 3DB8BB63
  Post box CC7564CB
  Post projectile D5365EAC
  Send end DC2965F8
)");
}

// With a reach above 20 the sweep ray is cast inside the launch and the
// shot is over before the first frame. The ray meets the box, not the wall
// behind it.
TEST_F(SimpleProjectileSceneTest, SweepRayShotResolvesInsideTheLaunch)
{
    Shot shot;
    shot.rayReach = kLongRayReach;
    GOGameObj* projectile = Projectile(shot);
    Launch(projectile, SimpleProjectileData::kFlagSweepRay);
    Fly(projectile, 1);
    EXPECT_EQ(TraceText(), R"(launch at 0.00 0.00 0.00
  Post projectile C858D2DB
  Send shooter 3DB8BB63
  Post box CC7564CB
  Send end DC2965F8
frame 1 at 0.00 0.00 0.00
)");
    EXPECT_EQ(Count("Post projectile " + Hex(SP::kMsgFxPostEnvCollision)), 0u);
}

// Aimed past the box, it meets the wall: the wall effect's follow-up ends
// the projectile at the contact point and nothing is hit.
TEST_F(SimpleProjectileSceneTest, ShotPastTheBoxMeetsTheWall)
{
    GOGameObj* projectile = Projectile();
    Launch(projectile, 0, nullptr, BUVector3(kPastTheBoxX, 0.0f, 1.0f));
    Fly(projectile);
    EXPECT_EQ(TraceText(), R"(launch at 0.00 0.00 0.00
frame 5 at -0.25 -0.03 0.62
frame 10 at -0.56 -0.12 1.39
frame 15 at -0.87 -0.29 2.17
frame 20 at -1.18 -0.53 2.94
frame 25 at -1.49 -0.83 3.71
frame 30 at -1.80 -1.21 4.49
frame 35 at -2.10 -1.65 5.26
frame 39 at -2.29 -1.95 6.00
  Post projectile 009785B7
  Post projectile DA6C5E63
  Send end DC2965F8
)");
    EXPECT_TRUE(Killed(projectile));
    EXPECT_EQ(Count("Post box " + Hex(HitData::kMsgHit)), 0u);
}

// Aimed at the mark but launched straight, it strikes the box on the way:
// the box is hit, and the flight goes on instead of ending.
TEST_F(SimpleProjectileSceneTest, ShotAtTheMarkGoesOnAfterHittingTheBox)
{
    GOGameObj* projectile = Projectile();
    Launch(projectile, 0, mpMark);
    Fly(projectile, kFramesAfterTheBox);
    EXPECT_NE(TraceText().find(kFlightOntoTheBox + R"(  Send shooter 3DB8BB63
  Post box CC7564CB
  Post projectile C858D2DB
)"),
              std::string::npos);
    EXPECT_FALSE(EndTold());
    EXPECT_FALSE(Killed(projectile));
    EXPECT_EQ(CurrentState(projectile), SP::STATE_SHOT);
}

// Relaunched 0.3 s into a 0.5 s flight, the projectile flies its whole new
// lifetime (30 frames), then is deactivated, not killed.
TEST_F(SimpleProjectileSceneTest, ReusedProjectileRelaunchedBeforeItsLifetimeEnds)
{
    Shot shot;
    shot.updateEachFrame = 0;
    shot.lifeTime = kShortLifeTime;
    GOGameObj* projectile = Projectile(shot);
    Send(projectile, SP::kMsgMakeReusable, nullptr);
    // Away from the wall and the objects: only the lifetime ends a flight.
    const BUVector3 back(0.0f, 0.0f, -1.0f);
    Launch(projectile, 0, nullptr, back);
    Fly(projectile, kRelaunchAfter);
    Launch(projectile, 0, nullptr, back);
    Fly(projectile);
    EXPECT_EQ(TraceText(), R"(launch at 0.00 0.00 0.00
frame 5 at 0.00 -0.03 -0.67
frame 10 at 0.00 -0.12 -1.50
frame 15 at 0.00 -0.29 -2.33
launch at 0.00 0.00 0.00
frame 5 at 0.00 -0.04 -0.83
frame 10 at 0.00 -0.15 -1.67
frame 15 at 0.00 -0.33 -2.50
frame 20 at 0.00 -0.58 -3.33
frame 25 at 0.00 -0.90 -4.17
frame 30 at 0.00 -1.29 -5.00
  Send end DC2965F8
)");
    EXPECT_FALSE(Killed(projectile));
    EXPECT_FALSE(IsOn(projectile));
}

} // namespace

} // namespace SimpleProjectileSceneTest_cpp
