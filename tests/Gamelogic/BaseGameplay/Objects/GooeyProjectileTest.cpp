// The gooey projectile over a test world: its parameter block names the
// pool objects, the environment ray finds (or not) a floor below it, and a
// copy of a pool object is a recorder. The gooey pool runs against a
// damage-over-time manager that records what it is asked.
#include "Gamelogic/BaseGameplay/Objects/GooeyProjectile.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Gamelogic/BaseGameplay/Manager/DoTManager.h"
#include "Gamelogic/BaseGameplay/Objects/GooeyPool.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "PlacedObjFixture.h"

namespace GooeyProjectileTest_cpp {

namespace {

using GP = GooeyProjectile;
using SP = SimpleProjectile;
// Fills the effect, sound and object fields of the projectile record that these tests leave
// without a target; the group fields use SP::kNoGroup instead.
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kPoolName = 0x9001;
constexpr uint32_t kOtherPoolName = 0x9002;
constexpr uint32_t kDotName = 0xD07;
constexpr uint32_t kFadedIn = 0x51, kFadedOut = 0x52;
// The ray hook reports its floor this far under the start of the ray, so a ray from y 3 hits at y
// 1.
constexpr float kFloorDepth = 2.0f;

// Fixture shared by the projectile and pool tests. SetUp replaces engine calls with hooks that
// write into the vectors below, the builders make a projectile or a pool from a hand-laid record,
// and the tests compare the recorded calls with what they expect.
class GooeyTest : public PlacedObjFixture {
protected:
    // The engine hooks are lambdas without captures, so they can't hold this and reach the running
    // fixture through here instead. It is null outside a test, so a hook may run only between
    // SetUp and the end of TearDown.
    static GooeyTest*& Current()
    {
        static GooeyTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        PlacedObjFixture::SetUp();
        // Set before any hook is installed, because each hook dereferences Current() without a
        // check.
        Current() = this;
        Primitives(1);
        mpPool = Recorder("pool", kPoolName);
        // Copies resolve to the pool recorder itself, so messages sent to a new pool and the
        // position given to it can be read from mpPool.
        mhCopy = mpPool->GetHandle();
        // Both known names lead to the same recorder. Another name, or a type other than
        // GAMEOBJ_3DOBJ, gives kNoGameObjHandle, which is how the unknown name case fails to
        // resolve.
        mGameObj.FindGameObjFromCRC = [](GameObjectTypes_e type, unsigned int name) -> GameObjHandle {
            Current()->mFound.push_back(name);
            const bool known = type == GAMEOBJ_3DOBJ && (name == kPoolName || name == kOtherPoolName);
            return known ? Current()->mpPool->GetHandle() : kNoGameObjHandle;
        };
        // Keeps a copy of every ray, hit or miss, so a test can count drips that found no floor.
        // On a miss only the result is written and the point is left alone.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            Current()->mRays.push_back(in);
            if (!Current()->mbRayHits) {
                out.result = PSRayIntersectionOut::kResultNone;
                return 0;
            }
            out.result = PSRayIntersectionOut::kResultEnvironment;
            out.point = BUVector3(in.start.x, in.start.y - kFloorDepth, in.start.z);
            return 1;
        };
        mObject3d.SetObjectOpacity = [](GameObjHandle, GetObjParams*, float opacity) {
            Current()->mOpacity.push_back(opacity);
        };
        mPhysic.ColPrimCollisionFlagsEnvAdd = [](GameObjHandle, GetObjParams*, unsigned int p, unsigned int f) {
            Current()->mPrimLog.push_back("env " + std::to_string(p) + " " + Hex(f));
        };
        mPhysic.ColPrimNoCRFlagsObjAdd = [](GameObjHandle, GetObjParams*, unsigned int p, unsigned int f) {
            Current()->mPrimLog.push_back("nocr " + std::to_string(p) + " " + Hex(f));
        };
        mpDot = Recorder("dot", kDotName);
        // The message id decides how data is read: an add carries a DoTDataIn, a removal the
        // handle of the source. Both are copied out, so the checks don't depend on the sender's
        // memory. Other messages are accepted without being recorded.
        Logic(mpDot)->mOnMessage = [](TestLogic&, uint32_t id, void* data) {
            if (id == DoTManager::kMsgAdd)
                Current()->mDots.push_back(*static_cast<const DoTDataIn*>(data));
            else if (id == DoTManager::kMsgRemoveSource)
                Current()->mRemoved.push_back(*static_cast<const GameObjHandle*>(data));
            return 1u;
        };
        // The manager handle and the difficulty value are static and outlive the test, so both are
        // saved here and put back in TearDown.
        mSavedDot = DoTManager::smhMyHandle;
        DoTManager::smhMyHandle = mpDot->GetHandle();
        mSavedDDT = DDT::smfDDTValue;
        // At 0.5 the middle of three difficulty values is taken: the damage list 10, 21, 30 gives
        // 21.
        DDT::smfDDTValue = 0.5f;
        // A fixed seed makes any draw from this generator the same in each run.
        MathUtil::smRandGen.SetSeed(1234);
    }

    // The objects point at mBlockArray, a member of this fixture, so their pointers are cleared
    // before the base class takes the objects down. Current() is cleared last, so a hook called
    // during that teardown still finds the fixture.
    void TearDown() override
    {
        for (GOGameObj* object : mWithBlocks)
            object->paramBlocks = nullptr;
        mBlock.mpData = nullptr;
        DDT::smfDDTValue = mSavedDDT;
        DoTManager::smhMyHandle = mSavedDot;
        PlacedObjFixture::TearDown();
        Current() = nullptr;
    }

    // The projectile's parameter block: pool names and the drip interval.
    void PoolBlock(const std::vector<uint32_t>& names, float dripInterval)
    {
        TriggerArgs block(20);
        block.F32(GP::kBlockDripInterval, dripInterval).Values(GP::kBlockPoolObjects, names);
        // The block must point into the stored copy, as the local record ends with this call.
        // There is just one mBlock: a second call redirects it, and projectiles made earlier then
        // see the new values too.
        mBlockRecords.push_back(block);
        mBlock.mpData = const_cast<BaseArgs*>(mBlockRecords.back().Args());
        mBlockArray.muiCount = 1;
        mBlockArray.mpBlock = &mBlock;
        mbHasBlock = true;
    }

    // Builds a projectile at height 3 facing +z and runs its set-up in order: parameters,
    // Constructor, position, Init, PostInit. Call PoolBlock first if it needs pools, since the
    // block is attached here, ahead of the Constructor. The projectile is not launched yet.
    GOGameObj* Projectile()
    {
        TriggerArgs args(168);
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
            .U32(SP::kArgHeroHitSound, kNone);
        // Create is given the stored record, not the local one, so the data remains after this
        // function returns.
        mRecords.push_back(args);
        GOGameObj* object = Object("GooeyProjectile");
        Name(object, 0x600E, "projectile");
        if (mbHasBlock) {
            object->paramBlocks = &mBlockArray;
            mWithBlocks.push_back(object);
        }
        gpParamBlockMgrPtr->Create(mRecords.back().Args(), Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        const BUVector3 at(0.0f, 0.0f, 1.0f);
        const BUVector3 origin(0.0f, 3.0f, 0.0f);
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, &up, &at, &origin);
        Instance(object)->Init();
        Instance(object)->PostInit();
        return object;
    }

    // The contact lies at z 4 while the projectile starts at z 0, so a pool found at z 4 was
    // placed by the contact and not by the projectile's start.
    static void WallContact(GOGameObj* projectile, const BUVector3& normal, uint32_t flags = 0)
    {
        PhysicPrimCollisionWithEnv_MsgData contact{};
        contact.normal = normal;
        contact.collisionFlags = flags;
        contact.contactPos = BUVector3(0.0f, 3.0f, 4.0f);
        Send(projectile, SP::kMsgEnvContact, &contact);
    }

    // The frame of zero length lets the projectile act on the launch message without any flight
    // time passing.
    void Launch(GOGameObj* projectile)
    {
        SimpleProjectileData data;
        Send(projectile, SP::kMsgLaunchProjectile, &data);
        Frame(projectile, 0.0f);
    }

    // Counts over the whole log, so a test that makes several projectiles clears mLog before each
    // one.
    size_t PoolsStarted() const { return Count("Send pool " + Hex(GP::kMsgStartPool)); }

    // A pool with the given times, life and tick (normal difficulty: the
    // middle of each three values).
    GOGameObj* Pool(float fadeIn, float fadeOut, float life, float tick)
    {
        // Record: fields, then the three-value lists and the hit record.
        constexpr uint32_t kLife = 40, kTick = 52, kHit = 64;
        // Life values fill bytes 40 to 51, ticks 52 to 63, and the hit record starts at 64 with
        // its three damage values behind it, hence the extra 12. A field that refers to a list or
        // record stores the distance from itself: one at offset 8 pointing to 40 would hold 32.
        // Life and tick repeat one value, so only the damage shows which difficulty was picked.
        TriggerArgs args(kHit + GooeyPool::kHitRecordSize + 12);
        args.F32(GooeyPool::kArgFadeInTime, fadeIn)
            .F32(GooeyPool::kArgFadeOutTime, fadeOut)
            .U32(GooeyPool::kArgPoolLifeTime, kLife - GooeyPool::kArgPoolLifeTime)
            .F32(kLife, life)
            .F32(kLife + 4, life)
            .F32(kLife + 8, life)
            .U32(GooeyPool::kArgDotInterval, kTick - GooeyPool::kArgDotInterval)
            .F32(kTick, tick)
            .F32(kTick + 4, tick)
            .F32(kTick + 8, tick)
            .U32(GooeyPool::kArgDotHit, kHit - GooeyPool::kArgDotHit)
            .U32(kHit, GooeyPool::kHitRecordSize)
            .U32(kHit + GooeyPool::kHitType, 7)
            .U32(kHit + GooeyPool::kHitCount, 2)
            .F32(kHit + GooeyPool::kHitScale, 1.5f)
            .U32(kHit + GooeyPool::kHitDamage, GooeyPool::kHitRecordSize - GooeyPool::kHitDamage)
            .U32(kHit + GooeyPool::kHitRecordSize, 10)
            .U32(kHit + GooeyPool::kHitRecordSize + 4, 21)
            .U32(kHit + GooeyPool::kHitRecordSize + 8, 30)
            .List(GooeyPool::kArgFadeInActions, {{kTarget, kFadedIn}})
            .List(GooeyPool::kArgFadeOutActions, {{kTarget, kFadedOut}});
        GOGameObj* pool = MakeTrigger("GooeyPool", args, 0x6001);
        mNames[pool->GetHandle()] = "goo";
        return pool;
    }

    static void Touch(GOGameObj* pool, GOGameObj* other)
    {
        PhysicPrimCollision_MsgData contact{};
        contact.otherObject = other->GetHandle();
        Send(pool, PhysicPrimCollision_MsgData::kMsgId, &contact);
    }

    // The first flush delivers what is still waiting, so the frame sees it; the second delivers
    // what the frame sent, so the checks after the call see that.
    void Update(GOGameObj* pool, float dt)
    {
        Flush();
        Frame(pool, dt);
        Flush();
    }

    GOGameObj* mpPool = nullptr;
    GOGameObj* mpDot = nullptr;
    GameObjHandle mSavedDot = kNoGameObjHandle;
    float mSavedDDT = 0.5f;
    std::vector<uint32_t> mFound;
    std::vector<float> mOpacity;
    std::vector<std::string> mPrimLog;
    std::vector<DoTDataIn> mDots;
    std::vector<GameObjHandle> mRemoved;
    GLParamBlock mBlock;
    GLParamBlockArray mBlockArray;
    // Stays set once PoolBlock has run, so a test that wants a projectile without a block has to
    // reset it.
    bool mbHasBlock = false;
    std::vector<GOGameObj*> mWithBlocks;
};

// One pool where it strikes, lying on the surface; later contacts and a
// contact marked as making no pool add none.
TEST_F(GooeyTest, ImpactMakesOnePoolOnTheSurface)
{
    PoolBlock({kPoolName, kOtherPoolName}, 0.0f);
    GOGameObj* projectile = Projectile();
    Launch(projectile);
    WallContact(projectile, BUVector3(0.0f, 1.0f, 0.0f));
    // Sent before the flush, so the second contact must be turned down by the projectile's own
    // state and not by a reply from the pool.
    WallContact(projectile, BUVector3(0.0f, 1.0f, 0.0f));
    Flush();
    EXPECT_EQ(PoolsStarted(), 1u);
    EXPECT_TRUE(As<GP>(projectile)->IsPoolMade());
    BUVector3 up, at, position;
    GLAPIGameObj::GetPos(mpPool->GetHandle(), nullptr, nullptr, &up, &at, &position);
    EXPECT_NEAR(position.z, 4.0f, 1e-5f);
    EXPECT_NEAR(up.y, 1.0f, 1e-5f);
    EXPECT_NEAR(at.y, 0.0f, 1e-5f) << "the front lies in the surface";

    mLog.clear();
    GOGameObj* marked = Projectile();
    Launch(marked);
    WallContact(marked, BUVector3(0.0f, 1.0f, 0.0f), GP::kNoPoolContact);
    Flush();
    EXPECT_EQ(PoolsStarted(), 0u);
    // A marked contact uses up the impact: the pool counts as made although none was started.
    EXPECT_TRUE(As<GP>(marked)->IsPoolMade());
}

// A surface facing along z turns the front about +Y: it still lies in the
// surface.
TEST_F(GooeyTest, SteepNormalUsesTheUpHelper)
{
    PoolBlock({kPoolName}, 0.0f);
    GOGameObj* projectile = Projectile();
    Launch(projectile);
    WallContact(projectile, BUVector3(0.0f, 0.0f, -1.0f));
    Flush();
    ASSERT_EQ(PoolsStarted(), 1u);
    BUVector3 at;
    GLAPIGameObj::GetPos(mpPool->GetHandle(), nullptr, nullptr, nullptr, &at, nullptr);
    EXPECT_NEAR(at.z, 0.0f, 1e-5f);
    // With no z part, a squared length of 1 in x and y shows that the front is still a unit
    // vector.
    EXPECT_NEAR(at.x * at.x + at.y * at.y, 1.0f, 1e-4f);
}

// Exactly four drips, with or without a floor within reach below.
TEST_F(GooeyTest, FourDripsWithOrWithoutAFloor)
{
    for (bool floor : {true, false}) {
        SCOPED_TRACE(floor ? "floor" : "no floor");
        mLog.clear();
        mRays.clear();
        mbRayHits = floor;
        PoolBlock({kPoolName}, 0.5f);
        GOGameObj* projectile = Projectile();
        // Forty frames of 0.25 s are 10 s, room for about twenty drips at 0.5 s, so the limit and
        // not the time stops them. The projectile is never launched, so dripping doesn't depend on
        // it.
        for (int frame = 0; frame < 40; ++frame)
            Frame(projectile, 0.25f);
        EXPECT_EQ(As<GP>(projectile)->GetDripCount(), GP::kMaxDrips);
        // Each drip casts one ray. This is an assertion because the next checks index the first
        // ray.
        ASSERT_EQ(mRays.size(), GP::kMaxDrips);
        EXPECT_FLOAT_EQ(mRays[0].rayVector.y, -GP::kfDripReach);
        EXPECT_EQ(mRays[0].environmentMask, GP::kFloorEnvMask);
        // A drip that misses the floor still counts towards the limit but starts no pool.
        EXPECT_EQ(PoolsStarted(), floor ? GP::kMaxDrips : 0u);
    }
}

// No block: no pools at all; an empty pool list makes none either, and a
// name that does not resolve none.
TEST_F(GooeyTest, MissingOrEmptyPoolListsMakeNoPool)
{
    struct Case {
        const char* what;
        bool block;
        std::vector<uint32_t> names;
    };
    const Case cases[] = {{"no block", false, {}}, {"empty list", true, {}}, {"unknown name", true, {0x1234}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mLog.clear();
        mbHasBlock = false;
        if (c.block)
            PoolBlock(c.names, 0.0f);
        GOGameObj* projectile = Projectile();
        // Without a block the projectile starts out with its pool marked as made, which rules out
        // a later one. An empty or unresolved list leaves the mark clear, and the impact then
        // finds nothing to copy.
        EXPECT_EQ(As<GP>(projectile)->IsPoolMade(), !c.block);
        Launch(projectile);
        WallContact(projectile, BUVector3(0.0f, 1.0f, 0.0f));
        Flush();
        EXPECT_EQ(PoolsStarted(), 0u);
        EXPECT_TRUE(mCopied.empty());
    }
}

// Fades in, stays, fades out and goes; the first toucher is the victim
// until contacts stop for one update.
TEST_F(GooeyTest, PoolLifeAndDamageOfTheFirstToucher)
{
    GOGameObj* pool = Pool(1.0f, 1.0f, 4.0f, 0.5f);
    // The pool is made invisible when it is created, before the start message arrives.
    EXPECT_EQ(mOpacity, std::vector<float>{0.0f});
    Send(pool, GooeyPool::kMsgStart, nullptr);
    Update(pool, 0.0f);
    EXPECT_EQ(CurrentState(pool), GooeyPool::STATE_FADE_IN);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kFadedIn});
    EXPECT_EQ(mPrimLog, (std::vector<std::string>{"env 0 00000001", "nocr 0 00000040"}));
    EXPECT_EQ(mParams.gravity.y, 0.0f);
    Update(pool, 0.5f);
    // Half of the one second fade has passed, so opacity is 0.5.
    EXPECT_FLOAT_EQ(mOpacity.back(), 0.5f);

    GOGameObj* walker = Recorder("walker", 0x3A1);
    GOGameObj* other = Recorder("other", 0x3A2);
    // Both touches come before any update; only the walker, being first, gets a damage request.
    Touch(pool, walker);
    Touch(pool, other);
    Flush();
    ASSERT_EQ(mDots.size(), 1u);
    EXPECT_EQ(mDots[0].mhTarget, walker->GetHandle());
    EXPECT_EQ(mDots[0].mhSource, pool->GetHandle());
    EXPECT_EQ(mDots[0].mHit.attacker, pool->GetHandle());
    EXPECT_EQ(mDots[0].mHit.type, 7u);
    EXPECT_EQ(mDots[0].mHit.setting1, 2u);
    EXPECT_EQ(mDots[0].mHit.damage, 21);
    EXPECT_EQ(mDots[0].mHit.flags, GooeyPool::kDotHitFlags);
    EXPECT_FLOAT_EQ(mDots[0].mfInterval, 0.5f);
    Update(pool, 0.1f);
    EXPECT_TRUE(mRemoved.empty()) << "touched since the last update";
    // A touch by the other object also keeps the walker's damage going: the pool notes that it was
    // touched, not by whom. The update after this one has no touch before it and sends the
    // removal.
    Touch(pool, other);
    Update(pool, 0.1f);
    EXPECT_EQ(mDots.size(), 1u) << "the same request goes on";
    Update(pool, 0.1f);
    EXPECT_EQ(mRemoved, std::vector<GameObjHandle>{pool->GetHandle()});
    EXPECT_FALSE(As<GooeyPool>(pool)->IsDamageRegistered());

    // Active for 4 - 2 seconds, then the fade out.
    for (int i = 0; i < 3 && CurrentState(pool) == GooeyPool::STATE_FADE_IN; ++i)
        Update(pool, 0.5f);
    // The fade had run 0.5 + 0.1 + 0.1 + 0.1 = 0.8 s before the loop, so its first step of 0.5 s
    // passes the full second; the further steps only leave time for the state change.
    EXPECT_EQ(CurrentState(pool), GooeyPool::STATE_ACTIVE);
    Update(pool, 2.5f);
    Update(pool, 0.5f);
    EXPECT_EQ(CurrentState(pool), GooeyPool::STATE_FADE_OUT);
    EXPECT_FLOAT_EQ(mOpacity.back(), 0.5f);
    // Together with the 0.5 s before, this makes 1.1 s, past the one second fade out.
    Update(pool, 0.6f);
    EXPECT_TRUE(Killed(pool));
    // Only the second action is expected, as the earlier call to Fired already took the first.
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kFadedOut});
}

// A life shorter than both fades leaves one update of the active state.
TEST_F(GooeyTest, ShortLifeIsOneActiveUpdate)
{
    // The active time works out as 0.4 - 0.5 - 0.5 = -0.6 s, so the state is over as soon as it is
    // checked.
    GOGameObj* pool = Pool(0.5f, 0.5f, 0.4f, 0.5f);
    Send(pool, GooeyPool::kMsgStart, nullptr);
    Update(pool, 0.6f);
    Update(pool, 0.0f);
    ASSERT_EQ(CurrentState(pool), GooeyPool::STATE_ACTIVE);
    // No time passes in these two updates, so the change to fading out comes from the used-up life
    // alone.
    Update(pool, 0.0f);
    Update(pool, 0.0f);
    EXPECT_EQ(CurrentState(pool), GooeyPool::STATE_FADE_OUT);
}

// A tick of 0.05 s or less starts nothing, yet the removal still follows.
TEST_F(GooeyTest, TooShortATickSendsOnlyTheRemoval)
{
    // The tick is exactly the minimum, which checks that the limit itself is still too short.
    GOGameObj* pool = Pool(1.0f, 1.0f, 4.0f, GooeyPool::kfMinDotInterval);
    Send(pool, GooeyPool::kMsgStart, nullptr);
    Update(pool, 0.0f);
    GOGameObj* walker = Recorder("walker", 0x3A1);
    Touch(pool, walker);
    Flush();
    EXPECT_TRUE(mDots.empty());
    // The pool takes the damage as registered even though no request went out, and that is why a
    // removal follows once touches stop.
    EXPECT_TRUE(As<GooeyPool>(pool)->IsDamageRegistered());
    Update(pool, 0.1f);
    Update(pool, 0.1f);
    EXPECT_EQ(mRemoved.size(), 1u);
    Touch(pool, walker);
    // Terminate comes right after a fresh touch with no update between, so the second removal can
    // come only from the pool's own ending.
    Instance(pool)->Terminate();
    Flush();
    EXPECT_EQ(mRemoved.size(), 2u) << "a pool that goes ends its damage";
}

} // namespace

} // namespace GooeyProjectileTest_cpp
