/*
 * Feeds contacts to a VantorEnvColListener and checks what reaches the managers behind it: a
 * damage contact fills a slot in DamageSurfaceManager's static table, and a force-field contact
 * makes FXEnvForceFieldManager start its wall effect and post itself a spawn request. Contacts
 * arrive either directly through HandlePhysicPrimColEnv or through HandlePSRedirectorUpdate, which
 * gets them from the manifold calls of the physics table. Both run with the hero pushed as the
 * running object. The managers keep static state, so the fixture clears it around a test and the
 * tests clear it between their cases.
 */
#include <gtest/gtest.h>

#include <vector>

#include "../../BaseGameplay/Manager/DamageManagersFixture.h"
#include "../../Common/Util/EffectCopies.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSContactPoint_Info.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Gamelogic/BaseGameplay/FX/FXEnvForceFieldManager.h"
#include "Gamelogic/BaseGameplay/Manager/DamageSurfaceManager.h"
#include "Gamelogic/BaseVantor/PC/VantorEnvColListener.h"
#include "Gamelogic/Main/Util/SpawnObjectParams.h"

namespace VantorEnvColListenerTest_cpp {

namespace {

constexpr EnvironmentHandle kEnv = 0x00020001;
constexpr uint32_t kSurfaceTriangle = 3;

// The real damage-surface and force-field managers behind the listener, a
// manifold whose contacts the physics table hands out, and the wall effect's
// template, whose copies are the effects spawned.
class VantorEnvColListenerTest : public DamageManagersFixture {
protected:
    void SetUp() override
    {
        DamageManagersFixture::SetUp();
        ClearStatics();
        mEffectCopies.Install();
        // The lambda captures nothing, so it finds the contacts through Listener(), the fixture of
        // the running test.
        mPhysic.ManifoldGetNbContactPoints = [](void*) {
            return static_cast<unsigned int>(Listener()->mContacts.size());
        };
        // This copies the whole contact list without a bound, so the caller has to compare the
        // count with the room in its buffer first.
        mPhysic.ManifoldGetContactPointInfo = [](void*, PSContactPoint_Info* out) {
            for (size_t i = 0; i < Listener()->mContacts.size(); ++i)
                out[i] = Listener()->mContacts[i];
        };
        Manager("DoTManager");
        Manager("DamageSurfaceManager");
        // Wall effect time 1 s, floor effect time 1 s.
        mpForceFields = Manager("FXEnvForceFieldManager", {0xA1, 0xA2, FloatBits(1.0f), 0xA3, FloatBits(1.0f)});
        mhWallEffect = EffectCopies::Template(0xA2, GAMEOBJ_EMITTER);
        // Entered under type and name as well, so that a lookup of emitter 0xA2 finds the
        // template.
        mNamed[{GAMEOBJ_EMITTER, 0xA2}] = mhWallEffect;
        DamageSurfaceDamage damage;
        damage.mfTickInterval = 0.5f;
        damage.mfLeaveDelay = 0.25f;
        // The same environment and triangle are filled in by Contact(), which is how a contact
        // made there matches this registered surface.
        DamageSurfaceManager::RegisterSurface(Target("surface owner", BXVector3()), kEnv, kSurfaceTriangle, &damage);
        mhHero = Target("hero", BXVector3(4.0f, 5.0f, 6.0f));
    }

    void TearDown() override
    {
        mEffectCopies.Uninstall();
        DamageManagersFixture::TearDown();
        // Cleared after the base teardown too, so that handles of this test's objects don't reach
        // the next test through the static tables.
        ClearStatics();
    }

    static VantorEnvColListenerTest* Listener() { return static_cast<VantorEnvColListenerTest*>(Current()); }

    // Manager arguments are passed as 32-bit words, so a float travels as its bit pattern, not as
    // a converted integer.
    static uint32_t FloatBits(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return bits;
    }

    static void ClearStatics()
    {
        for (DamageSurfaceData& surface : DamageSurfaceManager::smpSurfaces)
            surface = DamageSurfaceData();
        for (DamagedObjectData& damaged : DamageSurfaceManager::smpDamagedObjects)
            damaged = DamagedObjectData();
        DamageSurfaceManager::smhMgrHandle = kNoGameObjHandle;
        FXEnvForceFieldManager::smhManagerHandle = kNoGameObjHandle;
    }

    // The spawns the force-field manager asked of itself.
    std::vector<SpawnObjectParams> SpawnRequests() const
    {
        std::vector<SpawnObjectParams> requests;
        for (const Message& m : PostedTo(mpForceFields->GetHandle(), FXEnvForceFieldManager::kMsgSpawn))
            requests.push_back(Payload<SpawnObjectParams>(m));
        return requests;
    }

    // The surface number sits in the upper 16 bits of the first material word, so surface 15
    // becomes 0x000F0000. The collision flags go in the third word. Environment and triangle are
    // those of the registered surface, which leaves the flags to decide whether a contact does
    // damage.
    static PSContactPoint_Info Contact(uint32_t collisionFlags, uint16_t surface, const BUVector3& point)
    {
        PSContactPoint_Info contact;
        contact.material[0] = static_cast<uint32_t>(surface) << 16;
        contact.material[1] = 0;
        contact.material[2] = collisionFlags;
        contact.worldPointA = point;
        contact.normal = BUVector3(0.0f, 1.0f, 0.0f);
        contact.materialIndex = kSurfaceTriangle;
        contact.environment = kEnv;
        return contact;
    }

    // Free slots hold kNoGameObjHandle, so the slots in use are those with any other handle.
    static size_t Damaged()
    {
        size_t count = 0;
        for (const DamagedObjectData& damaged : DamageSurfaceManager::smpDamagedObjects)
            count += damaged.mhObject != kNoGameObjHandle;
        return count;
    }

    // Whether the force-field manager runs a wall effect; the effect timer
    // frees it again.
    bool WallEffectRunning() const
    {
        return (As<FXEnvForceFieldManager>(mpForceFields)->GetFlags() & FXEnvForceFieldManager::kFlagWall) != 0;
    }

    void EndWallEffect() { FireTimer(mpForceFields, FXEnvForceFieldManager::kTimerWall); }

    // The listener runs in the hero's physics update: the hero is the running object.
    void HeroContact(const PSContactPoint_Info& contact)
    {
        // The damaged object is recorded as the running one, so the hero has to be on top of the
        // instance stack during the call. The pop must follow, or he would stay the running object
        // for later code.
        GLLogicMgrBC::PushLogicInstance(Instance(mObjects[mhHero]));
        mListener.HandlePhysicPrimColEnv(contact);
        GLLogicMgrBC::PopLogicInstance();
    }

    void HeroUpdate(PSRedirector_Update_MsgData& update)
    {
        GLLogicMgrBC::PushLogicInstance(Instance(mObjects[mhHero]));
        mListener.HandlePSRedirectorUpdate(&update);
        GLLogicMgrBC::PopLogicInstance();
    }

    GOGameObj* mpForceFields = nullptr;
    GameObjHandle mhHero = kNoGameObjHandle;
    std::vector<PSContactPoint_Info> mContacts;
    GameObjHandle mhWallEffect = kNoGameObjHandle;
    EffectCopies mEffectCopies;
    VantorEnvColListener mListener;
};

TEST_F(VantorEnvColListenerTest, ReportsDamagingAndForceFieldSurfaces)
{
    struct Case {
        uint32_t flags;
        uint16_t surface;
        BUVector3 point;
        size_t damaged;
        bool forceField;
    };
    const BUVector3 somewhere(1.0f, 2.0f, 3.0f);
    // A force field needs the flag, surface 15 and a contact point away from the origin. The third
    // and fourth rows each break one of the last two conditions. The final row has the right
    // surface but no flag and so causes nothing.
    const Case cases[] = {
        {VantorEnvColListener::kuiDamageSurfaceFlag, 15, somewhere, 1, false},
        {VantorEnvColListener::kuiForceFieldFlag, 15, somewhere, 0, true},
        {VantorEnvColListener::kuiForceFieldFlag, 14, somewhere, 0, false},
        {VantorEnvColListener::kuiForceFieldFlag, 15, BUVector3(0.0f, 0.0f, 0.0f), 0, false},
        {0, 15, somewhere, 0, false},
    };
    for (const Case& c : cases) {
        for (DamagedObjectData& damaged : DamageSurfaceManager::smpDamagedObjects)
            damaged = DamagedObjectData();
        // The wall flag stays set until its timer fires, so without this the second row's effect
        // would still show as running in the rows after it.
        EndWallEffect();
        HeroContact(Contact(c.flags, c.surface, c.point));
        EXPECT_EQ(Damaged(), c.damaged) << c.flags << " " << c.surface;
        EXPECT_EQ(WallEffectRunning(), c.forceField) << c.flags << " " << c.surface;
    }
}

TEST_F(VantorEnvColListenerTest, AForceFieldContactSpawnsTheWallEffectAtTheContact)
{
    HeroContact(Contact(VantorEnvColListener::kuiForceFieldFlag, VantorEnvColListener::kuiForceFieldSurface,
                        BUVector3(1.0f, 2.0f, 3.0f)));
    // The spawn is a posted message, so the effect copy exists after the queue has been delivered.
    Flush();
    const std::vector<SpawnObjectParams> requests = SpawnRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].mhTemplate, mhWallEffect);
    EXPECT_FLOAT_EQ(requests[0].mPosition.z, 3.0f);
    // The contact normal and the hero's position are the effect's axes.
    EXPECT_FLOAT_EQ(requests[0].mUp.y, 1.0f);
    EXPECT_FLOAT_EQ(requests[0].mAt.x, 4.0f);
    const std::vector<GameObjHandle> spawned = EffectCopies::Of(mhWallEffect);
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_FLOAT_EQ(EffectCopies::PlacementOf(spawned[0]).mPosition.z, 3.0f);
    EXPECT_EQ(DamageSurfaceManager::smpDamagedObjects[0].mhObject, kNoGameObjHandle);
}

TEST_F(VantorEnvColListenerTest, OnlyEnvironmentManifoldsAndTheirFirstContactCount)
{
    // The first contact is harmless and the second would do damage, so a count of zero shows that
    // the second is not looked at.
    mContacts = {Contact(0, 0, BUVector3(1.0f, 0.0f, 0.0f)),
                 Contact(VantorEnvColListener::kuiDamageSurfaceFlag, 0, BUVector3(1.0f, 0.0f, 0.0f))};
    PSRedirector_Update_MsgData update;
    // No owner on side B marks the manifold as one with the environment.
    update.ownerB = kNoGameObjHandle;
    HeroUpdate(update);
    EXPECT_EQ(Damaged(), 0u);

    mContacts[0] = Contact(VantorEnvColListener::kuiDamageSurfaceFlag, 0, BUVector3(1.0f, 0.0f, 0.0f));
    // With some object as the other owner, even a damaging first contact is ignored.
    update.ownerB = 0x1234;
    HeroUpdate(update);
    EXPECT_EQ(Damaged(), 0u);

    update.ownerB = kNoGameObjHandle;
    HeroUpdate(update);
    EXPECT_EQ(Damaged(), 1u);
    EXPECT_EQ(DamageSurfaceManager::smpDamagedObjects[0].mhObject, mhHero);

    // More points than a manifold holds are refused, not read.
    for (DamagedObjectData& damaged : DamageSurfaceManager::smpDamagedObjects)
        damaged = DamagedObjectData();
    // The list is filled with copies of the damaging contact, which did damage a moment ago. A
    // count of zero therefore means the update was refused for its size and not for its contents.
    mContacts.resize(PSRedirector_Update_MsgData::kPointCount + 1, mContacts[0]);
    HeroUpdate(update);
    EXPECT_EQ(Damaged(), 0u);
}

} // namespace

} // namespace VantorEnvColListenerTest_cpp
