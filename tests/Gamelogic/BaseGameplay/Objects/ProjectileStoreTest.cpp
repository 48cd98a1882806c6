// A projectile store over a test world: its pooled copies are recorders, the
// ray reports what the test sets, the camera sits at the origin looking
// along +Z and the hero's target bone is a point the test places.
#include "Gamelogic/BaseGameplay/Objects/ProjectileStore.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Physic/PSColMaterialParams.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "PlacedObjFixture.h"

namespace ProjectileStoreTest_cpp {

namespace {

using PS = ProjectileStore;
// Name hashes shared between the store's record and the fake lookups: the template and the bone
// are found only because both sides use the same value.
constexpr uint32_t kTemplateName = 0x7E3;
constexpr uint32_t kBoneName = 0xB0E;
constexpr uint32_t kHeroBone = 5;
// One message id per action list, all different, so the ids returned by Fired() show exactly which
// lists ran and in what order.
constexpr uint32_t kLaunched = 0x61, kEnded = 0x62, kSurface1 = 0x63, kSurface8 = 0x64, kFloor = 0x65, kWall = 0x66,
                   kHeroHit = 0x67, kGroup39 = 0x68, kObjectHit = 0x69;
// Chosen for easy sums: a frame of 0.1 s at speed 10 moves a projectile by 1 unit, and a life of 1
// s lasts ten frames.
constexpr float kSpeed = 10.0f;
constexpr float kLifeTime = 1.0f;
constexpr float kHitRadius = 0.5f;
constexpr float kFrame = 0.1f;
constexpr uint32_t kPoolSize = 3;

// Builds on the placed object tables and replaces the entries a store depends on. Pool copies
// become real recorder objects with positions and masks, so tests can follow a projectile through
// flying, ending and free, by its pool entry as well as by its object.
class ProjectileStoreTest : public PlacedObjFixture {
protected:
    // World() has the base type and cannot see the members added here, so the entries replaced
    // below use this typed pointer.
    static ProjectileStoreTest*& Current()
    {
        static ProjectileStoreTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        // Has to run first, as it builds the tables whose entries are overridden below; run later,
        // it would overwrite them.
        PlacedObjFixture::SetUp();
        Current() = this;
        mpTemplate = Recorder("template", kTemplateName);
        mGameObj.FindGameObjFromCRC = [](GameObjectTypes_e type, unsigned int name) -> GameObjHandle {
            return type == GAMEOBJ_3DOBJ && name == kTemplateName ? Current()->mpTemplate->GetHandle()
                                                                  : kNoGameObjHandle;
        };
        // Takes the place of the base entry, so mCopied and mhCopy have no part here. The counter
        // runs on through the whole test: a second store of three gets p3 to p5, so names stay
        // distinct.
        mGameObj.Copy = [](GameObjHandle, GetObjParams*, const BaseArgs*, unsigned int flags) -> GameObjHandle {
            Current()->muiCopyFlags = flags;
            const uint32_t i = Current()->muiCopied++;
            Current()->mCopies.push_back(Current()->Recorder("p" + std::to_string(i), 0x7000 + i));
            return Current()->mCopies.back()->GetHandle();
        };
        // Reports one motion trail per object and accepts the calls on it without effect, in place
        // of the stub entries.
        mObject3d.MotionTrailGetCount = [](GameObjHandle, GetObjParams*) -> uint32_t { return 1; };
        mObject3d.MotionTrailSetEnable = [](GameObjHandle, GetObjParams*, bool, uint32_t) {};
        mObject3d.MotionTrailSetPause = [](GameObjHandle, GetObjParams*, bool, uint32_t) {};
        mObject3d.SetRenderCamMask = [](GameObjHandle object, GetObjParams*, uint32_t mask) {
            Current()->mCamMasks[object] = mask;
        };
        // Writes the position and leaves the three axes alone. For any bone but kHeroBone nothing
        // is written, so the caller's vector keeps its old value.
        mObject3d.BoneGetWorldPos = [](GameObjHandle, GetObjParams*, uint32_t bone, BUVector3*, BUVector3*, BUVector3*,
                                       BUVector3* position) {
            if (bone == kHeroBone && position != nullptr)
                *position = Current()->mHeroPoint;
        };
        mBones[kBoneName] = kHeroBone;
        // Replaces the base entry: mbRayHits and mRays have no effect in these tests, and mRay
        // decides alone. It returns the whole record the test prepared, including normal, point
        // and object.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn&, PSRayIntersectionOut& out) -> unsigned int {
            if (!Current()->mRay) {
                out.result = PSRayIntersectionOut::kResultNone;
                return 0;
            }
            out = *Current()->mRay;
            return 1;
        };
        // Sets the surface kind alone; the other fields stay as the caller passed them.
        mPhysic.ColMaterialGetParams = [](EnvironmentHandle, unsigned int, PSColMaterialParams& params) {
            params.surface = Current()->muiSurface;
        };
        mpCamera = Recorder("camera", 0xCA3);
        PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT] = mpCamera->GetHandle();
        Place(mpCamera, BXVector3(0.0f, 0.0f, 0.0f));
        mpHero = Recorder("hero", 0x4E40);
        GLAPIGameObj::AddGroupMask(mpHero->GetHandle(), nullptr, HitData::kGroupCanBeHit);
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        // Hits are copied while the message is being handled, so the tests can check them later
        // without relying on the sender's record. Other messages are answered with 1 and not
        // stored.
        Logic(mpHero)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) {
            if (id == HitData::kMsgHit)
                mHits.push_back(*static_cast<const HitData*>(data));
            return 1u;
        };
        mpWall = Recorder("thing", 0x7A11);
    }

    void TearDown() override
    {
        // The base goes first, so that the entries installed here still find their fixture while
        // it tears down.
        PlacedObjFixture::TearDown();
        Current() = nullptr;
    }

    static void Place(GOGameObj* object, const BXVector3& position)
    {
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        const BUVector3 at(0.0f, 0.0f, 1.0f);
        const BUVector3 where(position.x, position.y, position.z);
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, &up, &at, &where);
    }

    // Creates a store with all nine action lists wired to kTarget, each with its own id. The flush
    // delivers what was posted during creation, so a test starts with an empty queue.
    GOGameObj* Store()
    {
        TriggerArgs args(PS::kRecordSize);
        args.U32(PS::kArgProjectileTemplate, kTemplateName)
            .F32(PS::kArgHeroHitRadius, kHitRadius)
            .F32(PS::kArgLifeTime, kLifeTime)
            .F32(PS::kArgSpeed, kSpeed)
            .U32(PS::kArgProjectileCount, kPoolSize)
            .U32(PS::kArgHeroTargetBone, kBoneName)
            .List(PS::kArgOnLaunchActions, {{kTarget, kLaunched}})
            .List(PS::kArgOnEndActions, {{kTarget, kEnded}})
            .List(PS::kArgOnSurface1Actions, {{kTarget, kSurface1}})
            .List(PS::kArgOnSurface8Actions, {{kTarget, kSurface8}})
            .List(PS::kArgOnFloorActions, {{kTarget, kFloor}})
            .List(PS::kArgOnWallActions, {{kTarget, kWall}})
            .List(PS::kArgOnHeroHitActions, {{kTarget, kHeroHit}})
            .List(PS::kArgOnGroup39ObjectActions, {{kTarget, kGroup39}})
            .List(PS::kArgOnObjectActions, {{kTarget, kObjectHit}});
        GOGameObj* store = MakeTrigger("ProjectileStore", args, 0x5703);
        Flush();
        return store;
    }

    // Launched from position along +Z.
    static void Launch(GOGameObj* store, const BXVector3& position)
    {
        // Row 3 holds the translation. The rotation part stays identity, which is why the flight
        // goes along +Z.
        BXMatrix4 matrix;
        matrix.SetIdentity();
        matrix.m[3][0] = position.x;
        matrix.m[3][1] = position.y;
        matrix.m[3][2] = position.z;
        Send(store, PS::kMsgLaunchProjectile, &matrix);
    }

    void Run(GOGameObj* store, int frames = 1)
    {
        // Messages are flushed before each frame so that a launch or request reaches the store
        // first, and once more at the end so that actions posted by the last frame show up in
        // Fired().
        for (int i = 0; i < frames; ++i) {
            Flush();
            Frame(store, kFrame);
        }
        Flush();
    }

    static BXVector3 PositionOf(GameObjHandle object)
    {
        BUVector3 position;
        GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
        return BXVector3(position.x, position.y, position.z);
    }

    // The base record for a ray hit, value-initialised so that unset fields are zero. The point is
    // fixed at z = 20 whatever the launch position; a test of object hits changes result and
    // object afterwards.
    static PSRayIntersectionOut EnvHit(const BXVector3& normal)
    {
        PSRayIntersectionOut out{};
        out.result = PSRayIntersectionOut::kResultEnvironment;
        out.normal = BUVector3(normal.x, normal.y, normal.z);
        out.point = BUVector3(0.0f, 0.0f, 20.0f);
        out.object = kNoGameObjHandle;
        out.materialIndex = 0;
        return out;
    }

    GOGameObj* mpTemplate = nullptr;
    GOGameObj* mpCamera = nullptr;
    GOGameObj* mpHero = nullptr;
    GOGameObj* mpWall = nullptr;
    std::vector<GOGameObj*> mCopies;
    uint32_t muiCopied = 0;
    uint32_t muiCopyFlags = 0;
    std::map<GameObjHandle, uint32_t> mCamMasks;
    // Far behind the launch points, none of which lies below z = -6, so flights along +Z do not
    // meet the hero unless a test moves this point.
    BUVector3 mHeroPoint{0.0f, 0.0f, -50.0f};
    // Empty means that rays miss.
    std::optional<PSRayIntersectionOut> mRay;
    uint32_t muiSurface = 0;
    std::vector<HitData> mHits;
};

TEST_F(ProjectileStoreTest, PoolOfThreeDropsTheFourthLaunch)
{
    GOGameObj* store = Store();
    // All copies exist before the first launch: the pool is filled at creation, and launching
    // takes an entry from it.
    EXPECT_EQ(muiCopied, kPoolSize);
    EXPECT_EQ(muiCopyFlags, PS::kCopyFlags);
    EXPECT_EQ(mCamMasks[mCopies[0]->GetHandle()], PS::kNoRenderCams);
    // Four launches for three entries. The last one is dropped without an action, so three launch
    // ids are expected and no fourth copy.
    for (int i = 0; i < 4; ++i)
        Launch(store, BXVector3(0.0f, 0.0f, static_cast<float>(i)));
    Flush();
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kLaunched, kLaunched, kLaunched}));
    const PS::Projectile* pool = As<PS>(store)->GetPool();
    for (uint32_t i = 0; i < kPoolSize; ++i) {
        EXPECT_EQ(pool[i].muiState, PS::ENTRY_FLYING);
        EXPECT_EQ(mCamMasks[pool[i].mhObject], PS::kFlightRenderCams);
    }
    Run(store);
    // The third projectile started at z = 2 and moved 10 * 0.1 = 1, so it is at 3.
    EXPECT_NEAR(PositionOf(pool[2].mhObject).z, 2.0f + kSpeed * kFrame, 1e-5f);
}

// What a ray hit fires: surface kinds first, then floor or wall by the
// normal, objects by group; far from the camera nothing.
TEST_F(ProjectileStoreTest, RoutingOfRayHits)
{
    // kindOrGroup is the surface kind for an environment hit and the group id when object is true.
    struct Case {
        const char* what;
        bool object;
        uint32_t kindOrGroup;
        BXVector3 normal;
        float launchZ;
        std::vector<uint32_t> fired;
    };
    // The floor limit lies at a normal height of 0.5, the sine of 30 degrees, and includes it: 0.5
    // fires the floor list, while 0.49 already counts as wall.
    const BXVector3 floor30(0.0f, 0.5f, 0.866f);
    const BXVector3 steeper(0.0f, 0.49f, 0.8717f);
    const Case cases[] = {
        {"floor at 30 degrees", false, 3, floor30, 10.0f, {kFloor}},
        {"wall just steeper", false, 3, steeper, 10.0f, {kWall}},
        {"surface 1", false, PS::kSurfaceKind1, floor30, 10.0f, {kSurface1}},
        {"surface 8", false, PS::kSurfaceKind8, floor30, 10.0f, {kSurface8}},
        {"surface 16", false, PS::kSurfaceKindCount, floor30, 10.0f, {}},
        {"group 23", true, PS::kSilentGroupId, floor30, 10.0f, {}},
        {"group 39", true, PS::kOwnListGroupId, floor30, 10.0f, {kGroup39}},
        {"other group", true, 5, floor30, 10.0f, {kObjectHit}},
        {"201 m ahead", false, 3, floor30, 201.0f, {}},
        {"6 m behind", false, 3, floor30, -6.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new store for each case, so the launch takes entry 0 of an unused pool and nothing
        // carries over from the case before.
        GOGameObj* store = Store();
        muiSurface = c.object ? 0 : c.kindOrGroup;
        mRay = EnvHit(c.normal);
        if (c.object) {
            GLAPIGameObj::SetGroupId(mpWall->GetHandle(), nullptr, c.kindOrGroup);
            mRay->result = PSRayIntersectionOut::kResultObject;
            mRay->object = mpWall->GetHandle();
        }
        Launch(store, BXVector3(0.0f, 0.0f, c.launchZ));
        Flush();
        // Reading the ids also empties the list; this drops the launch action so that the next
        // check sees the hit alone.
        Fired();
        Run(store);
        EXPECT_EQ(Fired(), c.fired);
        const PS::Projectile& entry = As<PS>(store)->GetPool()[0];
        // Holds for the rows with an empty list too: a silent or distant hit still ends the
        // projectile and hides it, it just fires no hit action.
        EXPECT_EQ(entry.muiState, PS::ENTRY_ENDING);
        EXPECT_EQ(mCamMasks[entry.mhObject], PS::kNoRenderCams);
        // Ending takes a frame of its own: this one fires the end list, deactivates the object and
        // frees the entry.
        Run(store);
        EXPECT_EQ(entry.muiState, PS::ENTRY_FREE);
        EXPECT_EQ(Fired(), std::vector<uint32_t>{kEnded});
        EXPECT_FALSE(GLAPIGameObj::IsActive(entry.mhObject, nullptr));
        Instance(store)->Terminate();
    }
}

// The hero within the radius of this step is hit: the record points from
// the mirrored pass point to the hero. With hits off the projectile is
// snapped onto its line and flies on.
TEST_F(ProjectileStoreTest, HeroHitsAndHeroHitsDisabled)
{
    GOGameObj* store = Store();
    // The step runs from z = 0 to 1 and passes the hero at z = 0.5, 0.1 to the side, which is
    // within the radius of 0.5.
    mHeroPoint = BUVector3(0.1f, 0.0f, 0.5f);
    Launch(store, BXVector3(0.0f, 0.0f, 0.0f));
    Flush();
    Fired();
    Run(store);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kHeroHit});
    ASSERT_EQ(mHits.size(), 1u);
    const PS::Projectile& entry = As<PS>(store)->GetPool()[0];
    EXPECT_EQ(mHits[0].attacker, entry.mhObject);
    EXPECT_EQ(mHits[0].source, store->GetHandle());
    EXPECT_NE(mHits[0].flags & HitData::kFlagDirectionValid, 0u);
    // The direction (0.1, 0, -0.5) is the hero point (0.1, 0, 0.5) minus (0, 0, 1), the start
    // point mirrored about the pass point at z = 0.5.
    EXPECT_NEAR(mHits[0].direction.x, 0.1f, 1e-5f);
    EXPECT_NEAR(mHits[0].direction.z, -0.5f, 1e-5f);
    EXPECT_EQ(entry.muiState, PS::ENTRY_ENDING);
    // Lets the ending entry become free, so the next launch uses entry 0 again and the reference
    // above can be checked once more.
    Run(store);

    uint8_t off = 0;
    // A zero byte switches hero hits off. Further down the same message without data switches them
    // on again.
    Send(store, PS::kMsgHeroHitsEnabled, &off);
    EXPECT_FALSE(As<PS>(store)->AreHeroHitsEnabled());
    Launch(store, BXVector3(0.0f, 0.0f, 0.0f));
    Run(store);
    EXPECT_EQ(mHits.size(), 1u);
    EXPECT_EQ(entry.muiState, PS::ENTRY_FLYING);
    // Snapped to z = 0.5, level with the hero, then moved on by 1, which gives 1.5 rather than the
    // 1.0 of an undisturbed frame.
    EXPECT_NEAR(PositionOf(entry.mhObject).z, 0.5f + kSpeed * kFrame, 1e-5f) << "snapped, then stepped";
    Send(store, PS::kMsgHeroHitsEnabled, nullptr);
    EXPECT_TRUE(As<PS>(store)->AreHeroHitsEnabled());
}

// The life ends silently; once every entry is free the store stops.
TEST_F(ProjectileStoreTest, LifeEndsAndTheStoreStops)
{
    GOGameObj* store = Store();
    Launch(store, BXVector3(0.0f, 0.0f, 0.0f));
    Flush();
    Fired();
    // Nine frames make 0.9 s, still below the life of 1 s; the tenth reaches it.
    Run(store, 9);
    EXPECT_EQ(As<PS>(store)->GetPool()[0].muiState, PS::ENTRY_FLYING);
    Run(store);
    EXPECT_EQ(As<PS>(store)->GetPool()[0].muiState, PS::ENTRY_ENDING);
    // Running out of life fires nothing by itself. The end list follows one frame later, when the
    // entry is freed.
    EXPECT_TRUE(Fired().empty());
    Run(store);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kEnded});
    Run(store, 2);
    EXPECT_NE(CurrentState(store), PS::STATE_UPD_PROJECTILES);
    uint32_t speed = 0;
    EXPECT_EQ(Send(store, PS::kMsgGetSpeed, &speed), 1u);
    // The speed comes back as the bit pattern of the float in a 32-bit word, so it is compared as
    // bits. Without a place to write it, the request is answered with 0.
    EXPECT_EQ(speed, FloatBits(kSpeed));
    EXPECT_EQ(Send(store, PS::kMsgGetSpeed, nullptr), 0u);
}

} // namespace

} // namespace ProjectileStoreTest_cpp
