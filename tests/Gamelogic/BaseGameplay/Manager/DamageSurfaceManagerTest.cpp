/*
 * Checks how contacts with registered surfaces become damage over time. A test registers a
 * surface, reports contacts with Touch and runs updates with Frame; the manager answers with add
 * and remove requests to the damage-over-time manager and a notice to the surface's owner, which
 * the tests read from the message logs and from both managers' tables. The surface tables and the
 * manager handles are static and outlive a test, so they are cleared before the managers are built
 * and again after they end. The last test needs no manager and fills the damage settings from a
 * raw record.
 */
#include <algorithm>
#include <bit>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "DamageManagersFixture.h"
#include "Gamelogic/BaseGameplay/Manager/DamageSurfaceManager.h"
#include "Gamelogic/BaseGameplay/Manager/DoTManager.h"
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"
#include "Gamelogic/Main/Math/DDT.h"

namespace DamageSurfaceManagerTest_cpp {

namespace {

using DSM = DamageSurfaceManager;

constexpr EnvironmentHandle kEnv = 0x00030002;
constexpr EnvironmentHandle kOtherEnv = 0x00030003;

// Gives each test both managers, an owner for its surfaces and short helpers for registering and
// touching them. The defaults fit together: surface 1 in kEnv, a tick of 0.5 and a leave delay of
// 0.25.
class DamageSurfaceManagerTest : public DamageManagersFixture {
protected:
    void SetUp() override
    {
        DamageManagersFixture::SetUp();
        // Has to come before the managers are built, because setting up the surface manager writes
        // its handle into one of these statics and clearing later would wipe it.
        ClearStatics();
        mpDoT = Manager("DoTManager");
        mpSurfaces = Manager("DamageSurfaceManager");
        mhOwner = Target("owner", BXVector3());
        // Sends are logged with their bytes only for ids listed here; the tests read these three
        // back with Payload.
        mPayloadSizes[DoTManager::kMsgAdd] = sizeof(DoTDataIn);
        mPayloadSizes[DoTManager::kMsgRemoveTargetSource] = sizeof(DoTManager::RemoveTarget_MsgData);
        mPayloadSizes[DSM::kMsgObjectDamaged] = sizeof(GameObjHandle);
    }

    void TearDown() override
    {
        // The base terminates the managers, which may still work on the tables, so the tables are
        // cleared after it.
        DamageManagersFixture::TearDown();
        ClearStatics();
    }

    static void ClearStatics()
    {
        for (DamageSurfaceData& surface : DSM::smpSurfaces)
            surface = DamageSurfaceData();
        for (DamagedObjectData& damaged : DSM::smpDamagedObjects)
            damaged = DamagedObjectData();
        DSM::smhMgrHandle = kNoGameObjHandle;
        DoTManager::smhMyHandle = kNoGameObjHandle;
    }

    // The effects the manager asked to start parented, as it posts them
    // to itself.
    std::vector<AnimEventFXUtil::FXUtilStartFXRequest> ParentedStarts() const
    {
        std::vector<AnimEventFXUtil::FXUtilStartFXRequest> starts;
        // These are posts held by the fixture, so a request can be checked without any effect
        // being started.
        for (const Message& m : PostedTo(mpSurfaces->GetHandle(), AnimEventFXUtil::kMsgStartFxParentAtBone))
            starts.push_back(Payload<AnimEventFXUtil::FXUtilStartFXRequest>(m));
        return starts;
    }

    // The default code 0x1234 is wider than a byte on purpose of the check on the hit, where only
    // the low byte 0x34 arrives.
    static DamageSurfaceDamage Damage(float tick, float leave, uint32_t code = 0x1234, int damage = 7)
    {
        DamageSurfaceDamage settings;
        settings.mfTickInterval = tick;
        settings.mfLeaveDelay = leave;
        settings.muiCode = code;
        settings.mDamage.type = 4;
        settings.mDamage.damage = damage;
        return settings;
    }

    void Register(GameObjHandle owner, uint32_t id, EnvironmentHandle env = kEnv, float tick = 0.5f,
                  float leave = 0.25f)
    {
        // A local is enough here, since the surface row holds its own settings and the tests read
        // them after this call has returned.
        const DamageSurfaceDamage settings = Damage(tick, leave);
        DSM::RegisterSurface(owner, env, id, &settings);
    }

    // Gives one entry per slot in table order, with kNoGameObjHandle for a free one, so a
    // comparison checks the position of a surface as well as its owner.
    std::vector<GameObjHandle> Owners() const
    {
        std::vector<GameObjHandle> owners;
        for (const DamageSurfaceData& surface : DSM::smpSurfaces)
            owners.push_back(surface.mhOwner);
        return owners;
    }

    void Touch(GameObjHandle object, uint32_t id = 1, EnvironmentHandle env = kEnv)
    {
        // The contact point is fixed; its z of 3 is what the hit's origin is checked against.
        BXVector3 point(1.0f, 2.0f, 3.0f);
        DSM::ApplySurfaceDamage(object, env, id, point);
    }

    // Counts entries and not objects: one object touching three surfaces counts three times.
    size_t Tracked() const
    {
        size_t count = 0;
        for (const DamagedObjectData& damaged : DSM::smpDamagedObjects)
            count += damaged.mhObject != kNoGameObjHandle;
        return count;
    }

    const StaticArray<DoTManager::DoTData, DoTManager::kMaxEntries>& DoTs()
    {
        return As<DoTManager>(mpDoT)->GetEntries();
    }

    GOGameObj* mpDoT = nullptr;
    GOGameObj* mpSurfaces = nullptr;
    GameObjHandle mhOwner = kNoGameObjHandle;
};

TEST_F(DamageSurfaceManagerTest, ASurfaceKeepsItsFirstOwnerAndASixthIsRefused)
{
    EXPECT_EQ(DSM::smhMgrHandle, mpSurfaces->GetHandle());
    const GameObjHandle other = Target("other", BXVector3());
    for (uint32_t id = 1; id <= 6; ++id)
        Register(mhOwner, id);
    // Six ids were registered but the table has five slots, so id 6 finds no room and the first
    // five stay as they were.
    EXPECT_EQ(Owners(), std::vector<GameObjHandle>(5, mhOwner));
    EXPECT_EQ(DSM::smpSurfaces[4].muiSurfaceId, 5u);
    EXPECT_FLOAT_EQ(DSM::smpSurfaces[0].mDamage.mfTickInterval, 0.5f);
    DSM::RegisterSurface(mhOwner, kEnv, 9, nullptr);

    DSM::UnregisterAllSurfaces(mhOwner);
    EXPECT_EQ(Owners(), std::vector<GameObjHandle>(5, kNoGameObjHandle));

    // A second owner is refused, also when a free slot comes first.
    Register(mhOwner, 1);
    Register(other, 2);
    Register(mhOwner, 1, kOtherEnv);
    Register(other, 1);
    Register(mhOwner, 2);
    // Before this call slot 0 holds surface 1 of mhOwner, slot 1 surface 2 of other, and slot 2
    // surface 1 in kOtherEnv of mhOwner; the two crossed registrations were refused. Freeing slots
    // 0 and 2 puts a free slot ahead of surface 2. Registering 2 again must still find the row in
    // slot 1: other gets no second row and mhOwner is refused. A search that stopped at the first
    // free slot would fill slot 0.
    DSM::UnregisterAllSurfaces(mhOwner);
    Register(other, 2);
    Register(mhOwner, 2);
    EXPECT_EQ(Owners(), (std::vector<GameObjHandle>{kNoGameObjHandle, other, kNoGameObjHandle, kNoGameObjHandle,
                                                    kNoGameObjHandle}));

    // The manager's own handle unregisters every surface.
    DSM::UnregisterAllSurfaces(mpSurfaces->GetHandle());
    EXPECT_EQ(Owners(), std::vector<GameObjHandle>(5, kNoGameObjHandle));
}

TEST_F(DamageSurfaceManagerTest, ContactsEveryFrameKeepOneDamageOverTimeUntilTheyStop)
{
    Register(mhOwner, 1);
    const GameObjHandle hero = Target("hero", BXVector3());
    for (int frame = 0; frame < 10; ++frame) {
        Touch(hero);
        Frame(mpSurfaces, 0.1f);
    }
    // Ten contacts make a single request, because the later ones only keep the existing entry
    // alive.
    ASSERT_EQ(Sent(mpDoT->GetHandle(), DoTManager::kMsgAdd).size(), 1u);
    ASSERT_EQ(DoTs().GetCount(), 1u);
    const DoTManager::DoTData& dot = DoTs()[0];
    EXPECT_EQ(dot.mhTarget, hero);
    EXPECT_EQ(dot.mhSource, mhOwner);
    EXPECT_FLOAT_EQ(dot.mfInterval, 0.5f);
    // The damage over time has no end of its own; it lasts until the surface manager asks for its
    // removal, so a lost removal would leave it running.
    EXPECT_EQ(dot.mfRemaining, std::numeric_limits<float>::max());
    EXPECT_EQ(dot.muiEffectFlags, 0u);
    EXPECT_EQ(dot.mHit.flags, HitData::kFlagDamageSurface);
    EXPECT_EQ(dot.mHit.code, 0x34u);
    EXPECT_EQ(dot.mHit.type, 4u);
    EXPECT_EQ(dot.mHit.damage, 7);
    // The hit names the manager as attacker and source, while the entry around it names the
    // surface's owner as its source. The removal request below carries the owner too, so it
    // matches the entry.
    EXPECT_EQ(dot.mHit.attacker, mpSurfaces->GetHandle());
    EXPECT_EQ(dot.mHit.source, mpSurfaces->GetHandle());
    EXPECT_FLOAT_EQ(dot.mHit.origin.z, 3.0f);
    const std::vector<Message> notices = Sent(mhOwner, DSM::kMsgObjectDamaged);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(Payload<GameObjHandle>(notices[0]), hero);

    // Leave time 0.25 after the last contact, 0.1 s a frame: gone on the third update.
    std::vector<size_t> left;
    // The last contact was already followed by one update in the loop above, so these counts are
    // taken 0.2, 0.3, 0.4 and 0.5 s after it. The entry is expected to last through the second and
    // be gone at the third.
    for (int frame = 0; frame < 4; ++frame) {
        Frame(mpSurfaces, 0.1f);
        left.push_back(DoTs().GetCount());
    }
    EXPECT_EQ(left, (std::vector<size_t>{1, 1, 0, 0}));
    const std::vector<Message> removals = Sent(mpDoT->GetHandle(), DoTManager::kMsgRemoveTargetSource);
    ASSERT_EQ(removals.size(), 1u);
    const auto removal = Payload<DoTManager::RemoveTarget_MsgData>(removals[0]);
    EXPECT_EQ(removal.mhTarget, hero);
    EXPECT_EQ(removal.mhSource, mhOwner);
    // The update after the last removal found nothing: the manager switched itself off.
    EXPECT_FALSE(mpSurfaces->IsActive());
    // A contact has to switch the manager on again, or no update would run to notice that the
    // contacts have stopped.
    Touch(hero);
    EXPECT_TRUE(mpSurfaces->IsActive());
}

TEST_F(DamageSurfaceManagerTest, ContactsWithUnknownSurfacesOrBeyondFiveObjectsDoNothing)
{
    Register(mhOwner, 1);
    Register(mhOwner, 2);
    Touch(Target("unknown id", BXVector3()), 3);
    Touch(Target("unknown environment", BXVector3()), 1, kOtherEnv);
    EXPECT_EQ(Tracked(), 0u);
    std::vector<GameObjHandle> objects;
    for (int i = 0; i < 6; ++i) {
        objects.push_back(Target("object", BXVector3()));
        // The ids alternate between 1 and 2, which shows that the limit of five is shared by all
        // surfaces and not counted for each one.
        Touch(objects.back(), 1 + i % 2);
    }
    EXPECT_EQ(Tracked(), 5u);
    EXPECT_EQ(DoTs().GetCount(), 5u);
    EXPECT_EQ(Sent(mhOwner, DSM::kMsgObjectDamaged).size(), 5u);
    // The sixth object gets no entry, no notice and no damage, and it does not push out an earlier
    // one.
    for (const DoTManager::DoTData& dot : DoTs())
        EXPECT_NE(dot.mhTarget, objects.back());
}

TEST_F(DamageSurfaceManagerTest, AShortTickTracksAndNotifiesButDealsNoDamage)
{
    // The tick is exactly the minimum, so this pins the boundary: a tick must be greater than the
    // minimum to deal damage.
    Register(mhOwner, 1, kEnv, DamageSurfaceManager::kfMinTickInterval);
    Touch(Target("hero", BXVector3()));
    EXPECT_EQ(Tracked(), 1u);
    EXPECT_EQ(Sent(mhOwner, DSM::kMsgObjectDamaged).size(), 1u);
    EXPECT_TRUE(Sent(mpDoT->GetHandle(), DoTManager::kMsgAdd).empty());
}

TEST_F(DamageSurfaceManagerTest, KilledOrInactiveObjectsAndUnregisteredSurfacesLoseTheirDamage)
{
    Register(mhOwner, 1);
    const GameObjHandle killed = Target("killed", BXVector3());
    const GameObjHandle inactive = Target("inactive", BXVector3());
    const GameObjHandle stays = Target("stays", BXVector3());
    Touch(killed);
    Touch(inactive);
    Touch(stays);
    mKilled.insert(killed);
    mInactive.insert(inactive);
    // A step of 0.01 is far below the leave delay of 0.25, so the two entries go because of the
    // objects' state and not because their time ran out.
    Frame(mpSurfaces, 0.01f);
    ASSERT_EQ(DoTs().GetCount(), 1u);
    EXPECT_EQ(DoTs()[0].mhTarget, stays);
    // No update follows: unregistering must itself drop the tracked object and its damage over
    // time.
    DSM::UnregisterAllSurfaces(mhOwner);
    EXPECT_TRUE(DoTs().IsEmpty());
    EXPECT_EQ(Tracked(), 0u);
}

TEST_F(DamageSurfaceManagerTest, OffTheMainThreadTheDamageOverTimeRequestsArePosted)
{
    Register(mhOwner, 1);
    const GameObjHandle hero = Target("hero", BXVector3());
    mbMainThread = false;
    Touch(hero);
    EXPECT_TRUE(Sent(mpDoT->GetHandle(), DoTManager::kMsgAdd).empty());
    EXPECT_EQ(PostedTo(mpDoT->GetHandle(), DoTManager::kMsgAdd).size(), 1u);
    // The add request is still waiting in the held posts when the object dies, so the removal is
    // queued behind it.
    mKilled.insert(hero);
    Frame(mpSurfaces, 0.01f);
    EXPECT_EQ(PostedTo(mpDoT->GetHandle(), DoTManager::kMsgRemoveTargetSource).size(), 1u);
    // Posts are delivered in order, the add before the removal, which leaves nothing behind. The
    // other way round, the removal would find no entry and the damage would stay.
    Flush();
    EXPECT_TRUE(DoTs().IsEmpty());
}

TEST_F(DamageSurfaceManagerTest, TheEffectMessageStartsTheNamedEffectOnTheObject)
{
    const GameObjHandle effect = Target("effect", BXVector3());
    mNamed[{GAMEOBJ_EMITTER, 0x42}] = effect;
    const GameObjHandle hero = Target("hero", BXVector3());
    DSM::StartEffect_MsgData message{0x42, 0, hero, BXVector3(1.0f, 2.0f, 3.0f)};
    Send(mpSurfaces, DSM::kMsgStartEffect, &message);
    // The second field, muiPlay, is 0 in this first message, so nothing may be started although
    // the effect and the object both exist.
    EXPECT_TRUE(ParentedStarts().empty());
    message.muiPlay = 1;
    Send(mpSurfaces, DSM::kMsgStartEffect, &message);
    const auto starts = ParentedStarts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].mhTemplate, effect);
    EXPECT_EQ(starts[0].mhObject, hero);
    // The effect hangs on the object itself and not on a bone, and the flag tells that the offset
    // in the request is to be used.
    EXPECT_EQ(starts[0].muiBone, AnimEventFXUtil::kNoBone);
    EXPECT_EQ(starts[0].mucFlags, AnimEventFXUtil::FXUtilStartFXRequest::kFlagOffset);
    EXPECT_FLOAT_EQ(starts[0].mOffset.y, 2.0f);
}

// A surface is its id and its environment together: the same id in another
// environment, or another id in the same one, is another surface, in the
// registration, in finding the surface of a contact and in finding the
// object's entry that a contact keeps alive.
TEST_F(DamageSurfaceManagerTest, ASurfaceIsMatchedByIdAndEnvironmentTogether)
{
    const GameObjHandle other = Target("other", BXVector3());
    Register(mhOwner, 1, kEnv);
    Register(other, 1, kOtherEnv);
    Register(other, 2, kEnv);
    EXPECT_EQ(Owners(), (std::vector<GameObjHandle>{mhOwner, other, other, kNoGameObjHandle, kNoGameObjHandle}));

    const GameObjHandle hero = Target("hero", BXVector3());
    Touch(hero, 1, kEnv);
    Touch(hero, 1, kOtherEnv);
    Touch(hero, 2, kEnv);
    // Id 2 and kOtherEnv are each known, but not as a pair, so this contact finds no surface and
    // three entries remain.
    Touch(hero, 2, kOtherEnv);
    EXPECT_EQ(Tracked(), 3u);
    std::vector<uint32_t> surfaces;
    for (const DamagedObjectData& damaged : DSM::smpDamagedObjects)
        if (damaged.mhObject == hero)
            surfaces.push_back(damaged.muiSurfaceIndex);
    // Matching by id alone would let the second contact refresh the first entry instead of adding
    // one with surface index 1.
    EXPECT_EQ(surfaces, (std::vector<uint32_t>{0, 1, 2}));
    std::vector<GameObjHandle> sources;
    for (const DoTManager::DoTData& dot : DoTs())
        sources.push_back(dot.mhSource);
    // Two of the entries share both target and source, as other owns two of the surfaces, and they
    // still have to stay separate.
    EXPECT_EQ(sources, (std::vector<GameObjHandle>{mhOwner, other, other}));
}

// A level ends: its surface owners go without reaching the manager (it
// goes with them), and so does the manager. The next level's manager starts
// with empty tables: the same surfaces registered by the next level's owner
// are taken and damage under that owner.
TEST_F(DamageSurfaceManagerTest, TheNextLevelsOwnerTakesTheSameSurfaces)
{
    for (uint32_t id = 1; id <= DSM::kMaxSurfaces; ++id)
        Register(mhOwner, id);
    const GameObjHandle hero = Target("hero", BXVector3());
    Touch(hero);
    ASSERT_EQ(Tracked(), 1u);
    Instance(mpSurfaces)->Terminate();
    // SetUp builds the surface manager last, so the back of the list is the one just terminated;
    // left there, TearDown would terminate it again.
    mManagers.pop_back();
    mKilled.insert(mhOwner);
    EXPECT_EQ(Owners(), std::vector<GameObjHandle>(DSM::kMaxSurfaces, kNoGameObjHandle));
    EXPECT_EQ(Tracked(), 0u);
    EXPECT_EQ(DSM::smhMgrHandle, kNoGameObjHandle);

    // Rows a manager could not empty are not the next one's either.
    DSM::smpSurfaces[0].mhOwner = mhOwner;
    // The leftover row is filled in with owner, id and environment so that it would match a real
    // registration. If the new manager kept it, surface 1 would still belong to the old owner and
    // the next owner would be refused.
    DSM::smpSurfaces[0].muiSurfaceId = 1;
    DSM::smpSurfaces[0].mhEnvironment = kEnv;
    DSM::smpDamagedObjects[0].mhObject = hero;
    mpSurfaces = Manager("DamageSurfaceManager");
    EXPECT_EQ(Owners(), std::vector<GameObjHandle>(DSM::kMaxSurfaces, kNoGameObjHandle));
    EXPECT_EQ(Tracked(), 0u);

    const GameObjHandle owner = Target("next owner", BXVector3());
    for (uint32_t id = 1; id <= DSM::kMaxSurfaces; ++id)
        Register(owner, id);
    EXPECT_EQ(Owners(), std::vector<GameObjHandle>(DSM::kMaxSurfaces, owner));
    // The first level's contact also logged an add request, which would otherwise be counted
    // below.
    mSends.clear();
    // Touching the last id also shows that the final slot of the table was really taken by the new
    // owner.
    Touch(hero, DSM::kMaxSurfaces);
    EXPECT_EQ(Tracked(), 1u);
    const std::vector<Message> added = Sent(mpDoT->GetHandle(), DoTManager::kMsgAdd);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(Payload<DoTDataIn>(added[0]).mhSource, owner);
    EXPECT_EQ(Sent(owner, DSM::kMsgObjectDamaged).size(), 1u);
}

// The next level's manager may be set up before the last one goes: the one
// that goes then leaves the tables and the handle to its successor.
TEST_F(DamageSurfaceManagerTest, AManagerGoingAfterItsSuccessorLeavesItsTablesAlone)
{
    GOGameObj* first = mpSurfaces;
    // Both managers are alive from here on and share the static tables; the handle names the newer
    // one.
    GOGameObj* next = Manager("DamageSurfaceManager");
    EXPECT_EQ(DSM::smhMgrHandle, next->GetHandle());
    Register(mhOwner, 1);
    const GameObjHandle hero = Target("hero", BXVector3());
    Touch(hero);
    // Emptying the tables here would lose the surface and the contact that belong to the
    // successor, so a manager may clear them only while the handle is still its own.
    Instance(first)->Terminate();
    // The terminated manager is not the last in the list this time, so it has to be searched for
    // instead of popped.
    mManagers.erase(std::find(mManagers.begin(), mManagers.end(), first));
    EXPECT_EQ(DSM::smhMgrHandle, next->GetHandle());
    EXPECT_EQ(Owners()[0], mhOwner);
    EXPECT_EQ(Tracked(), 1u);
}

TEST(DamageSurfaceDamageTest, FillsFromItsRecordForTheCurrentDifficulty)
{
    // The difficulty value is global and is put back at the end. Only EXPECT checks are used in
    // this test, so a failing one does not return before that.
    const float savedDDT = DDT::smfDDTValue;
    // Header, type, element, setting 1, setting 2, setting 3, damage offset
    // (from byte 32), leave delay, tick, unused, code, then the damage triple.
    const uint32_t half = std::bit_cast<uint32_t>(0.5f);
    const uint32_t leave = std::bit_cast<uint32_t>(0.01f);
    const uint32_t tick = std::bit_cast<uint32_t>(0.75f);
    // The damage offset is word 8, at byte 32, and its value 20 leads to byte 52, which is word
    // 13, the first of the triple 10, 20, 40. Adding a word between them means changing the 20 as
    // well.
    std::vector<uint32_t> words = {0, 0x51, 1, 4, 5, 2, half, 1, 20, leave, tick, 0, 0x1FF, 10, 20, 40};
    words[0] = static_cast<uint32_t>(words.size() * 4);
    const auto* args = reinterpret_cast<const ParamDescBlocks::DamageSurfaceDamageArgs*>(words.data());
    DDT::smfDDTValue = 1.0f;
    const DamageSurfaceDamage damage(args);
    EXPECT_FLOAT_EQ(damage.mfTickInterval, 0.75f);
    // The record's 0.01 lies below the minimum and is raised to it.
    EXPECT_FLOAT_EQ(damage.mfLeaveDelay, DamageSurfaceDamage::kfMinLeaveDelay);
    EXPECT_EQ(damage.muiCode, 0x1FFu);
    EXPECT_EQ(damage.mDamage.type, 4u);
    EXPECT_EQ(damage.mDamage.element, 5u);
    EXPECT_EQ(damage.mDamage.setting1, 2u);
    EXPECT_FLOAT_EQ(damage.mDamage.setting2, 0.5f);
    EXPECT_TRUE(damage.mDamage.setting3);
    // Difficulty 1 picks the last value of the triple, 40; with difficulty 0 further down it is
    // the first, 10.
    EXPECT_EQ(damage.mDamage.damage, 40);

    // args points into words, so changing a word here changes the record for the next
    // construction. NaN compares false with everything, so a plain test for being below the
    // minimum would let it through; the minimum is expected for it as well.
    words[9] = std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(DamageSurfaceDamage(args).mfLeaveDelay, DamageSurfaceDamage::kfMinLeaveDelay);
    words[9] = std::bit_cast<uint32_t>(0.3f);
    DDT::smfDDTValue = 0.0f;
    const DamageSurfaceDamage easy(args);
    EXPECT_FLOAT_EQ(easy.mfLeaveDelay, 0.3f);
    EXPECT_EQ(easy.mDamage.damage, 10);

    DamageSurfaceDamage untouched = easy;
    // A null record leaves the settings as they were and does not reset them to defaults.
    untouched.FillFrom(nullptr);
    EXPECT_EQ(untouched.mDamage.damage, 10);
    DDT::smfDDTValue = savedDDT;
}

} // namespace

} // namespace DamageSurfaceManagerTest_cpp
