/*
 * Drives a pickable manager through registration, per-frame collection, package unloading and halo
 * messages, with the engine replaced by the fixture's recorded tables. SetUp builds one manager
 * and a hero at the origin, so an object's coordinates give its distance from him. Tests register
 * objects by message, run frames, then read the messages, rays, bone lookups and halos that were
 * recorded. State changes show up only after a frame, so a frame has to come between an action and
 * its check.
 */
#include <bit>
#include <vector>

#include <gtest/gtest.h>

#include "DamageManagersFixture.h"
#include "Gamelogic/BaseGameplay/Manager/PickableManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"

namespace PickableManagerTest_cpp {

namespace {

using PM = PickableManager;

constexpr uint32_t kValue = 55;
constexpr uint8_t kAimBone = 12;
// Squared, this is 4: an object at 1.5 (2.25) is in reach, one at exactly 2 is not.
constexpr float kRadius = 2.0f;

class PickableManagerTest : public DamageManagersFixture {
protected:
    void SetUp() override
    {
        DamageManagersFixture::SetUp();
        // Radius, value, an unused word, the halo switch.
        mpPick = Manager("PickableManager", {std::bit_cast<uint32_t>(kRadius), kValue, 0, 1});
        mhHero = Target("hero", BXVector3());
        PlayerData::smPlayerInfo.mhHero = mhHero;
        // Maps the manager's aim bone entry to index 12, the value the bone lookups are later
        // compared with.
        PlayerData::smPlayerInfo.mauiBoneIndices[PM::kHeroAimBone] = kAimBone;
        mPayloadSizes[PM::kMsgPickedUp] = sizeof(uint32_t);
    }

    void TearDown() override
    {
        // Zero means no flag is held. Otherwise the flag would outlive the test and keep later
        // ones busy.
        if (muiBusyKey != 0)
            GameStateManager::RemoveBusyFlag(muiBusyKey);
        // Has to come before the check below, which expects the manager's static handle to be
        // cleared by then.
        DamageManagersFixture::TearDown();
        EXPECT_EQ(PM::smhMyID, kNoGameObjHandle);
    }

    // Places an object and registers it. Its halo starts on with a red of 0.25, a marker that
    // shows later whether a switch also rewrote the colour.
    GameObjHandle Collectible(const char* name, const BXVector3& pos, uint32_t flags = 0)
    {
        const GameObjHandle h = Target(name, pos);
        mHalos[h].on = 1;
        mHalos[h].red = 0.25f;
        PM::RegisterObject_MsgData registration{h, flags};
        Send(mpPick, PM::kMsgRegisterObject, &registration);
        return h;
    }

    // Counts the pick-up messages an object got and checks the value in each; a wrong value fails
    // the test but the count goes on.
    size_t PickedUp(GameObjHandle object) const
    {
        size_t count = 0;
        for (const Message& m : Sent(object, PM::kMsgPickedUp)) {
            EXPECT_EQ(Payload<uint32_t>(m), kValue);
            ++count;
        }
        return count;
    }

    PM& Pick() { return *As<PM>(mpPick); }

    GOGameObj* mpPick = nullptr;
    GameObjHandle mhHero = kNoGameObjHandle;
    unsigned int muiBusyKey = 0;
};

TEST_F(PickableManagerTest, SleepsUntilTheFirstRegistrationAndRefusesTheSixtyFifth)
{
    EXPECT_EQ(PM::smhMyID, mpPick->GetHandle());
    EXPECT_EQ(CurrentState(mpPick), PM::STATE_ASLEEP);
    EXPECT_FALSE(mpPick->IsActive());
    std::vector<GameObjHandle> objects;
    // The inclusive bound sends one registration more than there are slots.
    for (uint32_t i = 0; i <= PM::kMaxObjects; ++i)
        objects.push_back(Collectible("far", BXVector3(100.0f, 0.0f, 0.0f)));
    EXPECT_EQ(Pick().GetObjectCount(), PM::kMaxObjects);
    // The last slot still holds the last object that fitted, so the extra one replaced nothing.
    EXPECT_EQ(Pick().GetSlot(PM::kMaxObjects - 1).mhObject, objects[PM::kMaxObjects - 1]);
    Frame(mpPick, 0.1f);
    EXPECT_EQ(CurrentState(mpPick), PM::STATE_AWAKE);
    EXPECT_TRUE(mpPick->IsActive());
    // One lookup for the whole frame, not one per registered object.
    EXPECT_EQ(mBones, std::vector<uint32_t>{kAimBone});
}

TEST_F(PickableManagerTest, ACollectibleBehindAWallIsCollectedOnceTheLineClears)
{
    const GameObjHandle coin = Collectible("coin", BXVector3(1.5f, 0.0f, 0.0f));
    mWalls.push_back({0.5f});
    Frame(mpPick, 0.1f);
    EXPECT_EQ(PickedUp(coin), 0u);
    // Fatal on failure, because back() on an empty vector is undefined.
    ASSERT_FALSE(mRays.empty());
    EXPECT_FLOAT_EQ(mRays.back().start.y, PM::kfRayRise);
    // The ray vector is an offset from the start, so the sum is the end point: the hero's x of 0.
    EXPECT_FLOAT_EQ(mRays.back().start.x + mRays.back().rayVector.x, 0.0f);
    // The line ends inside the hero: his own body is left out of it.
    EXPECT_EQ(mRays.back().ignoredObject, mhHero);

    mWalls.clear();
    Frame(mpPick, 0.1f);
    EXPECT_EQ(PickedUp(coin), 1u);
    EXPECT_EQ(mHalos[coin].on, 0);
    // Switching off leaves the colour alone.
    EXPECT_FLOAT_EQ(mHalos[coin].red, 0.25f);
    EXPECT_EQ(Pick().GetObjectCount(), 0u);
    Frame(mpPick, 0.1f);
    EXPECT_EQ(PickedUp(coin), 1u);
    EXPECT_EQ(CurrentState(mpPick), PM::STATE_ASLEEP);
    EXPECT_FALSE(mpPick->IsActive());
}

TEST_F(PickableManagerTest, AMovingCollectibleIsCollectedWhereItIsNow)
{
    const GameObjHandle moving = Collectible("moving", BXVector3(10.0f, 0.0f, 0.0f), PickableObjectData::kFlagMoves);
    const GameObjHandle still = Collectible("still", BXVector3(10.0f, 0.0f, 0.0f));
    // Runs with both objects out of reach at 10, before either is moved.
    Frame(mpPick, 0.1f);
    Move(moving, BXVector3(1.0f, 0.0f, 0.0f));
    Move(still, BXVector3(1.0f, 0.0f, 0.0f));
    Frame(mpPick, 0.1f);
    EXPECT_EQ(PickedUp(moving), 1u);
    // Without the moving flag the manager goes on using the earlier position, though the object
    // now stands at 1.
    EXPECT_EQ(PickedUp(still), 0u);

    // Outside the radius (squared distance not below it) nothing is collected.
    Move(moving, BXVector3(kRadius, 0.0f, 0.0f));
    const GameObjHandle rim = Collectible("rim", BXVector3(0.0f, 0.0f, kRadius));
    Frame(mpPick, 0.1f);
    EXPECT_EQ(PickedUp(rim), 0u);
}

TEST_F(PickableManagerTest, NothingIsCollectedWhileTheGameIsBusyOrWithoutAHero)
{
    const GameObjHandle coin = Collectible("coin", BXVector3(1.0f, 0.0f, 0.0f));
    muiBusyKey = GameStateManager::AddBusyFlag(GameStateManager::BUSYFLAG_MOVIE);
    Frame(mpPick, 0.1f);
    EXPECT_EQ(PickedUp(coin), 0u);
    GameStateManager::RemoveBusyFlag(muiBusyKey);
    // Keeps TearDown from removing the same flag twice.
    muiBusyKey = 0;
    PlayerData::smPlayerInfo.mhHero = kNoGameObjHandle;
    Frame(mpPick, 0.1f);
    EXPECT_EQ(PickedUp(coin), 0u);
    // Both skipped frames ended before the hero's bone was even looked up.
    EXPECT_TRUE(mBones.empty());
    PlayerData::smPlayerInfo.mhHero = mhHero;
    Frame(mpPick, 0.1f);
    // The skipped frames left the coin registered.
    EXPECT_EQ(PickedUp(coin), 1u);
}

TEST_F(PickableManagerTest, AnUnloadingPackageTakesItsCollectiblesWithoutPickingThemUp)
{
    const GameObjHandle mine = Collectible("mine", BXVector3(1.0f, 0.0f, 0.0f));
    // Gets no package of its own, yet leaves together with those of package 3.
    const GameObjHandle noPackage = Collectible("noPackage", BXVector3(1.0f, 0.0f, 0.0f));
    const GameObjHandle other = Collectible("other", BXVector3(50.0f, 0.0f, 0.0f));
    mPlaces[mine].package = 3;
    mPlaces[other].package = 4;
    unsigned int package = 3;
    Send(mpPick, PM::kMsgPackageUnloaded, &package);
    EXPECT_EQ(Pick().GetObjectCount(), 1u);
    // Removal leaves holes: the count is 1 but the survivor stays in slot 2, so the count is no
    // bound for walking the slots.
    EXPECT_EQ(Pick().GetSlot(2).mhObject, other);
    Frame(mpPick, 0.1f);
    // At distance 1 it would have been collected had it still been registered.
    EXPECT_EQ(PickedUp(mine), 0u);
    EXPECT_EQ(PickedUp(noPackage), 0u);
    package = 4;
    Send(mpPick, PM::kMsgPackageUnloaded, &package);
    Frame(mpPick, 0.1f);
    EXPECT_EQ(CurrentState(mpPick), PM::STATE_ASLEEP);
    EXPECT_FALSE(mpPick->IsActive());
    // Woken with nothing registered, it goes back to sleep on its update.
    Send(mpPick, PM::kMsgActivate, nullptr);
    // Activation only requests the state; the next frame enters it.
    EXPECT_EQ(Pick().GetNextState(0), PM::STATE_AWAKE);
    EXPECT_TRUE(mpPick->IsActive());
    Frame(mpPick, 0.1f);
    EXPECT_FALSE(mpPick->IsActive());
}

TEST_F(PickableManagerTest, TheHaloIsSwitchedForEveryCollectible)
{
    const GameObjHandle a = Collectible("a", BXVector3(50.0f, 0.0f, 0.0f));
    const GameObjHandle b = Collectible("b", BXVector3(60.0f, 0.0f, 0.0f));
    // Gives the two halos different starting colours, so equal results show that the message
    // writes the whole colour.
    mHalos[a] = HaloParams();
    Send(mpPick, PM::kMsgHaloOn, nullptr);
    for (GameObjHandle h : {a, b}) {
        EXPECT_EQ(mHalos[h].on, 1);
        EXPECT_FLOAT_EQ(mHalos[h].red, 218.0f / 255.0f);
        EXPECT_FLOAT_EQ(mHalos[h].green, 178.0f / 255.0f);
        EXPECT_FLOAT_EQ(mHalos[h].blue, 20.0f / 255.0f);
        EXPECT_FLOAT_EQ(mHalos[h].value, 1.0f);
        EXPECT_EQ(mHalos[h].size, sizeof(HaloParams));
    }
    Send(mpPick, PM::kMsgHaloOff, nullptr);
    for (GameObjHandle h : {a, b}) {
        EXPECT_EQ(mHalos[h].on, 0);
        // The colour written by the switch-on survives the switch-off.
        EXPECT_FLOAT_EQ(mHalos[h].red, 218.0f / 255.0f);
    }
}

} // namespace

} // namespace PickableManagerTest_cpp
