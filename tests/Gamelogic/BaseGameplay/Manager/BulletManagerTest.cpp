/*
 * Drives BulletManager through its messages and checks the bullet pools it keeps for each template
 * hash. Registering and unregistering only change reference counts and wanted sizes; the bullets
 * themselves are copied or killed in the later pass, which Pass() triggers by delivering the held
 * wake-up and then running post-logic. Results are read from the manager's static tables and from
 * the logs of copies, kills and posts the fixture keeps. Pool() snapshots a pool, so its handles
 * can still be compared after it has grown or gone.
 */
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "DamageManagersFixture.h"
#include "Gamelogic/BaseGameplay/Manager/BulletManager.h"

namespace BulletManagerTest_cpp {

namespace {

using BM = BulletManager;

constexpr uint32_t kBulletHash = 0xB0113700;
constexpr unsigned int kTemplatePackage = 7;

class BulletManagerTest : public DamageManagersFixture {
protected:
    void SetUp() override
    {
        DamageManagersFixture::SetUp();
        mpBullets = Manager("BulletManager");
        mhTemplate = Template(kBulletHash);
    }

    void TearDown() override
    {
        DamageManagersFixture::TearDown();
        // Checked after the base teardown, because these statics outlive the manager object and
        // would leak into the next test.
        EXPECT_EQ(BM::muiBulletTypeCount, 0u);
        EXPECT_EQ(BM::smhMyHandle, kNoGameObjHandle);
    }

    // Makes the hash resolvable as a 3D object. A hash that never went through here is an unknown
    // template to the manager. The package is set so that a test can check that the copies end up
    // in the template's package.
    GameObjHandle Template(uint32_t hash)
    {
        const GameObjHandle h = Target("template", BXVector3());
        mNamed[{GAMEOBJ_3DOBJ, hash}] = h;
        mPlaces[h].package = kTemplatePackage;
        return h;
    }

    void Register(uint32_t hash, uint32_t count)
    {
        BM::RegisterBullet_MsgData request{hash, count};
        Send(mpBullets, BM::kMsgRegisterBullet, &request);
    }

    void Unregister(uint32_t hash) { Send(mpBullets, BM::kMsgUnregisterBullet, &hash); }

    // The posted wake-up, then the post-logic pass.
    void Pass()
    {
        Flush();
        PostLogic(mpBullets, 1.0f / 30.0f);
    }

    // The state once the pending change is made.
    uint32_t SettledState()
    {
        // The transition is run by hand here, so the instance has to be pushed as the current
        // logic for the call and popped again afterwards.
        GLLogicMgrBC::PushLogicInstance(Instance(mpBullets));
        Instance(mpBullets)->HandleStateTransition();
        GLLogicMgrBC::PopLogicInstance();
        return CurrentState(mpBullets);
    }

    // Gives an empty list both for an unlisted hash and for a listed type whose bullets are not
    // made yet. It reads the count of existing bullets, not the wanted count.
    static std::vector<GameObjHandle> Pool(uint32_t hash)
    {
        const int type = BM::FindType(hash);
        if (type < 0)
            return {};
        std::vector<GameObjHandle> handles;
        for (uint32_t i = 0; i < BM::mpuiBulletCount[type]; ++i)
            handles.push_back(BM::mppGameObjHandleList[type][i]);
        return handles;
    }

    GOGameObj* mpBullets = nullptr;
    GameObjHandle mhTemplate = kNoGameObjHandle;
};

TEST_F(BulletManagerTest, APoolServesItsLargestUserAndGoesWithItsLastUser)
{
    EXPECT_EQ(BM::smhMyHandle, mpBullets->GetHandle());
    Register(kBulletHash, 10);
    Register(kBulletHash, 20);
    const int type = BM::FindType(kBulletHash);
    ASSERT_EQ(type, 0);
    EXPECT_EQ(BM::mpiRefCount[type], 2);
    // Two users asking for 10 and 20 share one pool of 20, the larger request, not 30.
    EXPECT_EQ(BM::mpuiWantedBulletCount[type], 20u);
    EXPECT_TRUE(Pool(kBulletHash).empty());
    Pass();
    const std::vector<GameObjHandle> pool = Pool(kBulletHash);
    ASSERT_EQ(pool.size(), 20u);
    EXPECT_EQ(std::set<GameObjHandle>(pool.begin(), pool.end()).size(), 20u);
    for (GameObjHandle bullet : pool)
        EXPECT_EQ(mPlaces[bullet].package, kTemplatePackage);
    for (const auto& copy : mCopies)
        EXPECT_EQ(copy.first, mhTemplate);
    EXPECT_EQ(SettledState(), BM::STATE_IDLE);

    Unregister(kBulletHash);
    Pass();
    EXPECT_EQ(Pool(kBulletHash), pool);
    EXPECT_TRUE(mKills.empty());

    // The first call drops the count from 1 to 0; the second is one too many and must not take it
    // below 0.
    Unregister(kBulletHash);
    Unregister(kBulletHash);
    EXPECT_EQ(BM::mpiRefCount[type], 0);
    Pass();
    EXPECT_EQ(BM::muiBulletTypeCount, 0u);
    // The same set plus a total of 20 kills means each bullet was killed exactly once.
    EXPECT_EQ(std::set<GameObjHandle>(mKills.begin(), mKills.end()), std::set<GameObjHandle>(pool.begin(), pool.end()));
    EXPECT_EQ(mKills.size(), 20u);
}

TEST_F(BulletManagerTest, RequestsAreCappedAndUnknownTemplatesIgnored)
{
    Register(kBulletHash, 100);
    EXPECT_EQ(BM::mpuiWantedBulletCount[0], BM::kMaxBulletsPerType);
    const size_t wakes = mPosts.size();
    // Neither request may add a type or post a wake-up, hence the comparison with the number of
    // posts taken before.
    Register(0x5EEDu, 5);
    Register(BM::kNoTemplate, 5);
    EXPECT_EQ(BM::muiBulletTypeCount, 1u);
    EXPECT_EQ(mPosts.size(), wakes);
    Pass();
    EXPECT_EQ(Pool(kBulletHash).size(), 60u);
    Unregister(kBulletHash);
    Pass();
}

TEST_F(BulletManagerTest, AThirtySecondTypeIsIgnoredAndRemovalMovesTheLastTypeIn)
{
    std::vector<uint32_t> hashes;
    for (uint32_t i = 0; i < BM::kMaxBulletTypes + 1; ++i) {
        hashes.push_back(0x1000 + i);
        if (i > 0)
            Template(hashes.back());
        Register(hashes.back(), 1);
    }
    // The first of them was not a template yet: 31 listed out of 32 asked.
    EXPECT_EQ(BM::FindType(hashes[0]), -1);
    Template(hashes[0]);
    Register(hashes[0], 1);
    EXPECT_EQ(BM::muiBulletTypeCount, BM::kMaxBulletTypes);
    EXPECT_EQ(BM::FindType(hashes[0]), -1);
    Pass();
    EXPECT_EQ(mCopies.size(), BM::kMaxBulletTypes);

    Unregister(hashes[1]);
    Pass();
    EXPECT_EQ(BM::muiBulletTypeCount, BM::kMaxBulletTypes - 1);
    // hashes[1] was listed first, at index 0. Removing it moves the last type, hashes[31], into
    // that index, so a type index must not be kept across a pass.
    EXPECT_EQ(BM::FindType(hashes.back()), 0);
    EXPECT_EQ(Pool(hashes.back()).size(), 1u);
    for (uint32_t i = 2; i < hashes.size(); ++i)
        Unregister(hashes[i]);
    Pass();
    EXPECT_EQ(mKills.size(), BM::kMaxBulletTypes);
}

TEST_F(BulletManagerTest, GrowingAPoolKeepsItsBullets)
{
    Register(kBulletHash, 5);
    Pass();
    const std::vector<GameObjHandle> first = Pool(kBulletHash);
    ASSERT_EQ(first.size(), 5u);
    Register(kBulletHash, 10);
    Pass();
    const std::vector<GameObjHandle> grown = Pool(kBulletHash);
    ASSERT_EQ(grown.size(), 10u);
    EXPECT_EQ(std::vector<GameObjHandle>(grown.begin(), grown.begin() + 5), first);
    // Ten copies in total, not 15: the second pass makes just the five that are missing.
    EXPECT_EQ(mCopies.size(), 10u);
    EXPECT_TRUE(mKills.empty());
    Unregister(kBulletHash);
    Unregister(kBulletHash);
    Pass();
}

TEST_F(BulletManagerTest, ARefusedBulletEndsThePassWithoutLeavingCopiesBehind)
{
    Register(kBulletHash, 5);
    // Two bullets are ready, the third refuses.
    miReadyAnswersLeft = 2;
    Pass();
    EXPECT_TRUE(Pool(kBulletHash).empty());
    // The two ready bullets and the refused third one were copied, and all three are killed again,
    // so no partial pool remains.
    ASSERT_EQ(mCopies.size(), 3u);
    std::set<GameObjHandle> made;
    for (const auto& copy : mCopies)
        made.insert(copy.second);
    EXPECT_EQ(std::set<GameObjHandle>(mKills.begin(), mKills.end()), made);
    // Still awake: the next pass makes the pool.
    EXPECT_EQ(SettledState(), BM::STATE_ACTIVE);
    miReadyAnswersLeft = -1;
    // No flush is needed, since the manager stayed active after the refusal.
    PostLogic(mpBullets, 1.0f / 30.0f);
    EXPECT_EQ(Pool(kBulletHash).size(), 5u);
    EXPECT_EQ(mKills.size(), 3u);
    EXPECT_EQ(SettledState(), BM::STATE_IDLE);
    Unregister(kBulletHash);
    Pass();
}

TEST_F(BulletManagerTest, TheDestructorRunsAPassAndFreesThePools)
{
    Register(kBulletHash, 4);
    Pass();
    // A pool still to grow when the manager goes.
    Template(0x2222);
    Register(0x2222, 3);
    Unregister(kBulletHash);
    Instance(mpBullets)->Terminate();
    mManagers.pop_back();
    // Four kills for the released type; the request for 0x2222 adds none.
    EXPECT_EQ(mKills.size(), 4u);
    EXPECT_EQ(BM::muiBulletTypeCount, 0u);
    EXPECT_EQ(BM::mppGameObjHandleList[0], nullptr);
}

} // namespace

} // namespace BulletManagerTest_cpp
