/*
 * Drives loose chunks and a breakable fence with messages and timed frames, then checks what they
 * ask of physics, materials, effects and the section control. Chunk tests go through MakeChunk,
 * which brings a chunk to its active state, and then throw it, hit it or let it age. Fence tests
 * go through MakeFence and then send destroy, explode, checkpoint or respawn messages. The
 * replaced API functions write into the fixture's members, which the tests read back. The chunk
 * manager's lists and counters are static, so SetUp resets them before each test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Engine/Resources/SubModelInfo.h"
#include "Gamelogic/BaseGameplay/Debris/DestructibleChunkManager.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Objects/DestructibleChunk.h"
#include "Gamelogic/BaseGameplay/Objects/EnvironmentDestructible.h"
#include "PlacedObjFixture.h"

namespace DestructibleTest_cpp {

constexpr uint32_t kMaterialName = 0xFE0C0001u;
constexpr unsigned kMaterial = 7;
constexpr uint32_t kEffectName = 0xFE0C0002u;
constexpr uint32_t kBoneName = 0xFE0C0003u;
constexpr uint32_t kBone = 4;
constexpr uint32_t kSettingsType = 0xFE0C0004u;
constexpr float kPi = 3.14159265f;

// Extends the placed-object fixture with recorders for spin, impulses and collidable flags, and
// with a control object that collects the reports of broken fences.
class DestructibleTest : public PlacedObjFixture {
protected:
    // Gives the capture-free API functions the derived fixture. The unchecked cast holds because
    // they are installed only by this class's SetUp.
    static DestructibleTest& D() { return static_cast<DestructibleTest&>(*World()); }

    void SetUp() override
    {
        PlacedObjFixture::SetUp();
        // Chunks granted in an earlier test would otherwise still count here, since these lists
        // and counters are static.
        DestructibleChunkManager::ClearLists();
        DestructibleChunkManager::smuiChunkAddFrame = 0;
        DestructibleChunkManager::smuiRenderedChunkCount = 0;
        // Only the latest angular velocity is kept, whereas impulses are collected in a list so
        // that their number can be checked.
        mPhysic.SetAngularVelocity = [](GameObjHandle, GetObjParams*, const BUVector3& v) { D().mAngular = v; };
        mPhysic.ApplyImpulse = [](GameObjHandle, GetObjParams*, const BUVector3& impulse, unsigned int mode,
                                  const BUVector3*, unsigned int) {
            D().mImpulses.push_back({impulse, mode});
        };
        mPhysic.CollidableFlagsAdd = [](GameObjHandle, GetObjParams*, unsigned int f) { D().muiCollidable |= f; };
        // Each model reports three sub-models unless a test changes the member; the chunk count in
        // the broken report follows from it.
        mObject3d.GetNbSubModel = [](ResourceHandle) -> uint32_t { return D().muiSubModels; };
        mObject3d.GetSubModelInfo = [](ResourceHandle, uint32_t, SubModelInfo& info) {
            info = SubModelInfo{};
            return true;
        };
        // The budget grants the chunks; the copies themselves are the spawner's business.
        mObject3d.CopyAndSetHierarchy = [](GameObjHandle, GetObjParams*, const BaseArgs*, ResourceHandle,
                                           uint32_t) -> GameObjHandle { return kNoGameObjHandle; };
        // Only the shared physics settings exist as a parameter block. Their content is supplied
        // by SpinRange and taken away again by clearing mpData.
        mResource.GetParamBlock = [](ResourceHandle r, uint32_t i) -> GLParamBlock* {
            return r == CompositeObjectPhysicHelper::kSettingsResource && i == 0 ? &D().mSettings : nullptr;
        };
        mControl = Recorder("control", 0xFE0C0100u);
        // Broken reports are sent to this static handle, so it has to be set before a fence breaks
        // and cleared when the test ends.
        GameManager::smhSectionLevelControl = mControl->GetHandle();
        Logic(mControl)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            // The report is copied, because a test reads it after the send has finished.
            if (id == EnvironmentDestructible::kMsgBroken && data != nullptr)
                D().mBroken.push_back(*static_cast<const EnvironmentDestructible::Broken_MsgData*>(data));
            return 1;
        };
    }

    void TearDown() override
    {
        // The settings block only points into mSettingsWords, so the pointer is dropped before the
        // vector is destroyed.
        mSettings.mpData = nullptr;
        GameManager::smhSectionLevelControl = kNoGameObjHandle;
        DestructibleChunkManager::ClearLists();
        PlacedObjFixture::TearDown();
    }

    // The shared physics settings with one record: mass 2 and the spin range.
    void SpinRange(float low, float high)
    {
        // Nine words of block header and entry come before 19 words of settings, 28 words or 112
        // bytes in all. Refilling with zeros clears whatever an earlier call wrote.
        mSettingsWords.assign(9 + 19, 0);
        mSettingsWords[0] = static_cast<uint32_t>(mSettingsWords.size() * 4);
        mSettingsWords[1] = kSettingsType;
        mSettingsWords[2] = 1;
        // The low half is an offset from this word: the entry starts at byte 16 and this word is
        // at byte 12, giving 4. The high half is 1 for the single record.
        mSettingsWords[3] = (16u - 12u) | (1u << 16);
        // The entry {header, type 0, settings 4 bytes on from its link}.
        const uint32_t entry[] = {20, kSettingsType, 1, 0, 4};
        // The entry fills words 4 to 8. Its last word, at byte 32, holds 4 and so leads to byte
        // 36, which is word 9, where the settings begin.
        std::copy(std::begin(entry), std::end(entry), mSettingsWords.begin() + 4);
        uint32_t* settings = mSettingsWords.data() + 9;
        // The settings carry their own size, 19 words of 4 bytes.
        settings[0] = 76;
        settings[1] = kSettingsType;
        settings[2] = 1;
        settings[6] = FloatBits(2.0f);
        // Both ends of the range are given in degrees; the throw test converts them to radians for
        // its expected value.
        settings[13] = FloatBits(low);
        settings[14] = FloatBits(high);
        mSettings.mpData = reinterpret_cast<BaseArgs*>(mSettingsWords.data());
        Resource(CM_RESOURCE_PARAM_BLOCK, CompositeObjectPhysicHelper::kSettingsResource);
    }

    // Builds a chunk and sends it the messages that make it active. An empty kinds list leaves the
    // argument unset, which accepts hits of any kind, and a lifetime of 0 means no limit.
    GOGameObj* MakeChunk(bool hittable, const std::vector<uint32_t>& kinds, float lifetime)
    {
        TriggerArgs args(28);
        args.U32(DestructibleChunk::kArgHittable, hittable ? 1 : 0)
            .F32(DestructibleChunk::kArgHitImpulseScale, 2.0f)
            .F32(DestructibleChunk::kArgLifetime, lifetime);
        if (!kinds.empty())
            args.Values(DestructibleChunk::kArgHitKinds, kinds);
        // Two primitives, so switching the chunk on has to change the disable flags twice.
        Primitives(2);
        GOGameObj* chunk = MakeObject("DestructibleChunk", args, true);
        uint32_t type = 0;
        Send(chunk, ChunkHelper::kMsgChunkPhysicType, &type);
        Send(chunk, ChunkHelper::kMsgChunkFlagB, nullptr);
        // A frame of zero length lets the chunk become active without using up any of its
        // lifetime.
        Frame(chunk, 0.0f);
        return chunk;
    }
    // The strength scales the random part of the throw, while the base is a fixed velocity; a
    // strength of 0 therefore makes the result predictable.
    void Throw(GOGameObj* chunk, float strength, const BXVector3& base)
    {
        ChunkHelper::Throw_MsgData data{strength, base};
        Send(chunk, ChunkHelper::kMsgChunkThrow, &data);
    }

    // Builds a fence whose collision material, environment and bone can all be found. The
    // material's flags are reset on each call, so a test that makes several fences starts each
    // from the same value.
    GOGameObj* MakeFence(bool withMaterial = true)
    {
        mEnvMaterials[kMaterialName] = kMaterial;
        // Deliberately not the value a fence sets, so the test can tell that the old bits are
        // replaced and not merely added to.
        mMaterialFlags[kMaterial] = 0x30;
        mBones[kBoneName] = kBone;
        mhEffect = EffectCopies::Template(kEffectName, GAMEOBJ_EMITTER);
        TriggerArgs args(24);
        // All bits set stands for no material name, and the fence then ends up with kNoMaterial as
        // its index.
        args.U32(EnvironmentDestructible::kArgCollisionMaterial, withMaterial ? kMaterialName : 0xFFFFFFFFu)
            .U32(EnvironmentDestructible::kArgEnvironmentName, kEnvName)
            .Records(EnvironmentDestructible::kArgExplodeEffect, {{20, {{12, kEffectName}, {16, kBoneName}}, {}}});
        // The effect link is a single u16 offset to the record.
        return MakeObject("EnvironmentDestructible", args, false);
    }

    struct Impulse {
        BUVector3 impulse;
        unsigned mode;
    };
    std::vector<Impulse> mImpulses;
    unsigned muiCollidable = 0;
    uint32_t muiSubModels = 3;
    std::vector<uint32_t> mSettingsWords;
    GLParamBlock mSettings;
    GOGameObj* mControl = nullptr;
    GameObjHandle mhEffect = kNoGameObjHandle;
    std::vector<EnvironmentDestructible::Broken_MsgData> mBroken;
};

TEST_F(DestructibleTest, SwitchOnMakesTheChunkCollideAndLiveItsLifetime)
{
    GOGameObj* chunk = MakeChunk(false, {}, 0.5f);
    EXPECT_TRUE(chunk->IsActive());
    EXPECT_EQ(muiCollidable, DestructibleChunk::kCollidableFlag);
    // One entry for each of the two primitives, both given the value 8.
    EXPECT_EQ(mPrimDisableFlags, (std::vector<uint32_t>{8, 8}));
    EXPECT_EQ(CurrentState(chunk), DestructibleChunk::STATE_ACTIVE);
    // Four steps of 0.125 use up the lifetime of 0.5. The zero-length frame after them lets the
    // state change show without adding to the fade.
    for (int i = 0; i < 4; ++i)
        Frame(chunk, 0.125f);
    Frame(chunk, 0.0f);
    EXPECT_EQ(CurrentState(chunk), DestructibleChunk::STATE_FADEOUT);
    // Eight steps make one full second of fading with the chunk still alive; it takes the ninth to
    // kill it.
    for (int i = 0; i < 8; ++i)
        Frame(chunk, 0.125f);
    EXPECT_FALSE(Killed(chunk));
    Frame(chunk, 0.125f);
    EXPECT_TRUE(Killed(chunk));
}

TEST_F(DestructibleTest, ChunkWithoutLifetimeStaysUntilKilled)
{
    GOGameObj* chunk = MakeChunk(false, {}, 0.0f);
    // A hundred seconds pass without a fade, so a lifetime of 0 is not treated as already expired.
    for (int i = 0; i < 100; ++i)
        Frame(chunk, 1.0f);
    EXPECT_EQ(CurrentState(chunk), DestructibleChunk::STATE_ACTIVE);
    Send(chunk, DestructibleChunk::kMsgKill, nullptr);
    // Half a second is too short to finish the fade, so the kill seen at the end of the test comes
    // from the respawn message and not from the fade.
    Frame(chunk, 0.5f);
    EXPECT_EQ(CurrentState(chunk), DestructibleChunk::STATE_FADEOUT);
    // Placed chunks stay at a respawn; copies made at run time go.
    Send(chunk, DestructibleChunk::kMsgLevelRespawn, nullptr);
    EXPECT_FALSE(Killed(chunk));
    // A copy made at run time has no name.
    chunk->nameCrc = 0xFFFFFFFFu;
    Send(chunk, DestructibleChunk::kMsgLevelRespawn, nullptr);
    EXPECT_TRUE(Killed(chunk));
}

TEST_F(DestructibleTest, ThrowVelocityAndSpin)
{
    struct Case {
        const char* name;
        bool spinRange;
        float strength;
        BXVector3 base;
        float mass;
        // A negative value asks for the range check in place of an exact speed.
        float speed;       // length of the linear velocity
        BUVector3 angular; // exact when checked
        bool checkAngular;
    };
    // 90 degrees is about 1.571 radians, and times 1.5 that gives about 2.356. With both ends of
    // the range at 90 a random pick cannot change it.
    const float spin = 90.0f * kPi / 180.0f * 1.5f;
    // In the third case the base has length 500, so halving it gives the limit of 250 and the
    // vector (0, 150, 200). The spin expected there is the same vector, so it is taken after the
    // cut. Without mass nothing is set and both velocities keep their zeros.
    const Case cases[] = {
        {"still, with a spin range", true, 0.0f, BXVector3(0, 0, 0), 1.0f, 0.0f, BUVector3(0, 0, spin), true},
        {"base only, no range: spin is the velocity", false, 0.0f, BXVector3(3, 4, 0), 1.0f, 5.0f, BUVector3(3, 4, 0),
         true},
        {"too fast is cut to 250", false, 0.0f, BXVector3(0, 300, 400), 1.0f, 250.0f, BUVector3(0, 150, 200), true},
        {"random part within half to one and a half", false, 100.0f, BXVector3(0, 0, 0), 1.0f, -1.0f, {}, false},
        {"no mass, no throw", false, 0.0f, BXVector3(3, 4, 0), 0.0f, 0.0f, BUVector3(0, 0, 0), true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        if (test.spinRange)
            SpinRange(90.0f, 90.0f);
        GOGameObj* chunk = MakeChunk(false, {}, 0.0f);
        // Set after the chunk is built, so neither its creation nor the previous case can leave a
        // velocity behind.
        mfMass = test.mass;
        mLinear = BUVector3(0, 0, 0);
        mAngular = BUVector3(0, 0, 0);
        // A fixed seed gives the random case the same numbers on every run.
        MathUtil::smRandGen.SetSeed(7);
        Throw(chunk, test.strength, test.base);
        const float speed = BXVector3(mLinear).Length();
        if (test.speed >= 0.0f) {
            EXPECT_NEAR(speed, test.speed, 1e-3f);
        } else {
            EXPECT_GE(speed, 0.5f * test.strength);
            // With a strength of 100 the speed must lie between 50 and 150.
            EXPECT_LE(speed, 1.5f * test.strength);
        }
        if (test.checkAngular) {
            EXPECT_NEAR(mAngular.x, test.angular.x, 1e-3f);
            EXPECT_NEAR(mAngular.y, test.angular.y, 1e-3f);
            EXPECT_NEAR(mAngular.z, test.angular.z, 1e-3f);
        }
        // Removes the first case's spin range; the cases after it expect there to be none.
        mSettings.mpData = nullptr;
    }
}

TEST_F(DestructibleTest, HitsPushOnlyHittableChunksOfTheListedKinds)
{
    struct Case {
        const char* name;
        bool hittable;
        std::vector<uint32_t> kinds;
        uint32_t hitType;
        int32_t damage;
        size_t pushes;
    };
    // The zero-damage case is hittable and accepts any kind, so the missing push can only come
    // from the damage.
    const Case cases[] = {
        {"any kind", true, {}, 9, 10, 1},          {"listed kind", true, {4, 5}, 5, 10, 1},
        {"unlisted kind", true, {4, 5}, 6, 10, 0}, {"not hittable", false, {}, 9, 10, 0},
        {"no impulse", true, {}, 9, 0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        mImpulses.clear();
        GOGameObj* chunk = MakeChunk(test.hittable, test.kinds, 0.0f);
        HitData hit;
        hit.type = test.hitType;
        hit.damage = test.damage;
        // Marks the direction as usable; the push is expected to point along it.
        hit.flags = HitData::kFlagDirectionValid;
        hit.direction = BXVector3(1.0f, 0.0f, 0.0f);
        Send(chunk, HitData::kMsgHit, &hit);
        // The assert stops the test before mImpulses[0] is read from an empty list.
        ASSERT_EQ(mImpulses.size(), test.pushes);
        if (test.pushes != 0) {
            EXPECT_EQ(mImpulses[0].mode, 2u);
            // Only the sign along the hit direction is checked, so the size of the impulse may
            // change without breaking this test.
            EXPECT_GT(mImpulses[0].impulse.x, 0.0f);
        }
    }
}

TEST_F(DestructibleTest, FenceCollidesExactlyWithFlagOneUntilItBreaks)
{
    GOGameObj* fence = MakeFence();
    // The 0x30 set by MakeFence is gone, so building the fence replaces the material's flags.
    EXPECT_EQ(mMaterialFlags[kMaterial], EnvironmentDestructible::kMaterialCollides);
    Send(fence, EnvironmentDestructible::kMsgDestroy, nullptr);
    // No frame or flush is needed: the fence is inactive as soon as the message has been handled.
    EXPECT_FALSE(fence->IsActive());
    EXPECT_EQ(mMaterialFlags[kMaterial], 0u);
    ASSERT_EQ(mBroken.size(), 1u);
    EXPECT_EQ(mBroken[0].muiObject, EnvironmentDestructible::kBrokenSender);
    // One chunk for each of the three sub-models the model reports.
    EXPECT_EQ(mBroken[0].muiChunkCount, 3u);
    // Destroyed: no effect.
    EXPECT_TRUE(mFx.mStarts.empty());
}

TEST_F(DestructibleTest, ExplodeStartsTheEffectAtTheBone)
{
    GOGameObj* fence = MakeFence();
    Send(fence, EnvironmentDestructible::kMsgExplode, nullptr);
    // The effect start is looked for only after the queue has been flushed.
    Flush();
    ASSERT_EQ(mFx.mStarts.size(), 1u);
    // The bone is given by name in the record and must arrive as the index found for it, 4.
    EXPECT_EQ(mFx.mStarts[0].muiBone, kBone);
    EXPECT_EQ(mFx.mStarts[0].muiEffect, mhEffect);
    EXPECT_EQ(mFx.mStarts[0].muiObject, fence->GetHandle());
    EXPECT_EQ(mFx.mStarts[0].mphResult, nullptr);
    EXPECT_EQ(mBroken.size(), 1u);
}

// A broken fence has nothing left to break: a second message makes no
// chunks, starts no effect and reports nothing.
TEST_F(DestructibleTest, BrokenFenceDoesNotBreakAgain)
{
    GOGameObj* fence = MakeFence();
    Send(fence, EnvironmentDestructible::kMsgExplode, nullptr);
    // Read after the first break, so the final comparison shows whether either later message asked
    // for more chunks.
    const uint32_t granted = DestructibleChunkManager::smuiRenderedChunkCount;
    Send(fence, EnvironmentDestructible::kMsgExplode, nullptr);
    Send(fence, EnvironmentDestructible::kMsgDestroy, nullptr);
    Flush();
    EXPECT_EQ(mBroken.size(), 1u);
    EXPECT_EQ(mFx.mStarts.size(), 1u);
    EXPECT_EQ(DestructibleChunkManager::smuiRenderedChunkCount, granted);
}

TEST_F(DestructibleTest, RespawnRestoresOnlyWhatBrokeAfterTheCheckpoint)
{
    struct Case {
        const char* name;
        bool breakBeforeCheckpoint;
        bool back;
    };
    // The checkpoint records whether the fence is whole. Broken before it, the fence stays
    // inactive with material flags of 0 after a respawn; broken after it, the fence is active
    // again and its material collides.
    for (const Case& test : {Case{"broken before", true, false}, Case{"broken after", false, true}}) {
        SCOPED_TRACE(test.name);
        GOGameObj* fence = MakeFence();
        if (test.breakBeforeCheckpoint)
            Send(fence, EnvironmentDestructible::kMsgDestroy, nullptr);
        Send(fence, EnvironmentDestructible::kMsgCheckpointReached, nullptr);
        if (!test.breakBeforeCheckpoint)
            Send(fence, EnvironmentDestructible::kMsgDestroy, nullptr);
        // Sent in both cases, since the respawn has to leave one fence broken and bring the other
        // back.
        Send(fence, EnvironmentDestructible::kMsgLevelRespawn, nullptr);
        EXPECT_EQ(fence->IsActive(), test.back);
        EXPECT_EQ(mMaterialFlags[kMaterial], test.back ? EnvironmentDestructible::kMaterialCollides : 0u);
    }
}

TEST_F(DestructibleTest, FenceWithoutMaterialStillBreaks)
{
    GOGameObj* fence = MakeFence(false);
    EXPECT_EQ(As<EnvironmentDestructible>(fence)->GetMaterialIndex(), EnvironmentDestructible::kNoMaterial);
    Send(fence, EnvironmentDestructible::kMsgDestroy, nullptr);
    EXPECT_FALSE(fence->IsActive());
    // Without a material, neither building nor breaking the fence touches any flags, so the value
    // from MakeFence remains. The break is still reported.
    EXPECT_EQ(mMaterialFlags[kMaterial], 0x30u);
    EXPECT_EQ(mBroken.size(), 1u);
}

} // namespace DestructibleTest_cpp
