// The SoftBody family through its table, on a plain spring system of three
// particles: handles that resolve nothing, particle masses and impulses,
// particle records and indices past the count, the three collision words,
// parameters, pausing and the dynamic-mesh refusals.
#include <cfloat>

#include "../Physic/SoftBodyFixture.h"
#include "Engine/GameLogic/GLAPISoftBody.h"
#include "Engine/Physic/SBSpringParticleInfo.h"
#include "Engine/Physic/SBSpringSystemParams.h"

namespace GLAPISoftBodyTest_cpp {

namespace {

constexpr unsigned kParticles = 3;

// Gives each test a live spring system reached in two ways: by handle through the API table, and
// directly through the body pointer. Tests change it one way and check it the other, so a setter
// and getter that share a mistake cannot hide it.
class GLAPISoftBodyTest : public SoftBodyFixture {
protected:
    void SetUp() override
    {
        SoftBodyFixture::SetUp();
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
        mHandle = mpAPI->SpringSysCreate(SB_SPRINGSYSTEM_PLAIN, nullptr, 0);
        mpBody = SBSoftBodyMgr::GetSoftBody(mHandle);
        // A fatal failure in SetUp keeps the test body from running, and it returns here before
        // the null pointer would be used.
        ASSERT_NE(mpBody, nullptr);
        // The count has to be set before the loop, which writes to particles 0 to 2. They end up
        // at x = 0, 1 and 2 with mass 1, the state the other tests compare against.
        mpAPI->SpringSysSetNbParticles(mHandle, kParticles);
        for (unsigned i = 0; i < kParticles; ++i) {
            mpBody->Particle(i).position = BUVector3(float(i), 0.0f, 0.0f);
            mpBody->Particle(i).mass = 1.0f;
            mpBody->Particle(i).inverseMass = 1.0f;
        }
    }

    GLAPISoftBody mFamily;
    APISoftBody* mpAPI = nullptr;
    SoftBodyHandle mHandle = kNoSoftBodyHandle;
    PSSoftBody* mpBody = nullptr;
};

TEST_F(GLAPISoftBodyTest, HandlesThatResolveNothingChangeNothingAndAnswerDefaults)
{
    // Makes a handle that was once valid and has since been destroyed, to go with the ones that
    // never were.
    const SoftBodyHandle dead = mpAPI->SpringSysCreate(SB_SPRINGSYSTEM_PLAIN, nullptr, 0);
    mpAPI->SpringSysDestroy(dead);
    // The shift binds tighter than the bitwise or, so this is (kHandleCount << 16) | 1: a slot one
    // past the last in the upper half and a serial of 1 in the lower.
    const SoftBodyHandle slotPastTable = SBSoftBodyMgr::kHandleCount << 16 | 1;
    // Flipping the lowest bit keeps the slot of the live body but changes the serial, so a lookup
    // that checked the slot alone would wrongly reach mpBody.
    const SoftBodyHandle wrongSerial = mHandle ^ 0x1;
    for (SoftBodyHandle handle : {kNoSoftBodyHandle, slotPastTable, wrongSerial, dead}) {
        mpAPI->SpringSysAddCollisionObjFlags(handle, 0xFF);
        mpAPI->SpringSysUseWind(handle, 7);
        mpAPI->ParticleSetMass(handle, 0, 5.0f);
        mpAPI->SpringSysSetNbParticles(handle, 9);
        EXPECT_EQ(mpAPI->GetActivationState(handle), PSBody::kStateOutside);
        // A return of 0 means the state was not set. The getter's answer for a dead handle is
        // kStateOutside, not an error code.
        EXPECT_EQ(mpAPI->SetActivationState(handle, PSBody::kStateActive), 0u);
        EXPECT_EQ(mpAPI->DrawSoftBody(handle, 0), -1);
        EXPECT_EQ(mpAPI->SpringSysGetNbParticles(handle), 0u);
        EXPECT_EQ(mpAPI->SpringSysGetCollisionObjFlags(handle), 0u);
        EXPECT_EQ(mpAPI->ParticleGetMass(handle, 0), 0.0f);
        EXPECT_EQ(mpAPI->GetParticlePositions(handle, nullptr), 0u);
    }
    // The live body must show none of the values sent with the bad handles: no 0xFF flags, wind 7,
    // mass 5 or count 9. This matters most for the handle that shares its slot.
    EXPECT_EQ(mpBody->muiObjCollisionFlags, 0u);
    EXPECT_EQ(mpBody->muiWind, PSSoftBody::kNoWind);
    EXPECT_EQ(mpBody->Particle(0).mass, 1.0f);
    EXPECT_EQ(mpBody->GetParticleCount(), kParticles);
}

TEST_F(GLAPISoftBodyTest, ZeroOrTheLargestMassFixesAParticleAndImpulsesThenMoveOnlyTheOthers)
{
    // Each row gives the mass passed in, the mass stored and its inverse. Both 0 and FLT_MAX are
    // stored as mass 0 with inverse 0, which marks a particle that cannot be moved, while 2 is
    // stored as it is with inverse 0.5.
    const struct {
        float mass;
        float storedMass;
        float inverseMass;
    } cases[kParticles] = {{0.0f, 0.0f, 0.0f}, {FLT_MAX, 0.0f, 0.0f}, {2.0f, 2.0f, 0.5f}};
    for (unsigned i = 0; i < kParticles; ++i)
        mpAPI->ParticleSetMass(mHandle, i, cases[i].mass);
    for (unsigned i = 0; i < kParticles; ++i) {
        EXPECT_EQ(mpAPI->ParticleGetMass(mHandle, i), cases[i].storedMass) << i;
        EXPECT_EQ(mpBody->Particle(i).inverseMass, cases[i].inverseMass) << i;
        mpAPI->ParticleApplyImpulse(mHandle, i, BUVector3(4.0f, 0.0f, -2.0f));
        // An impulse changes the velocity by impulse times inverse mass. The particle of mass 2
        // gets (4, 0, -2) * 0.5 = (2, 0, -1), and the two fixed ones stay at zero.
        EXPECT_EQ(mpBody->Particle(i).velocity, BUVector3(4.0f, 0.0f, -2.0f) * cases[i].inverseMass) << i;
    }
    // NaN is neither stored nor treated as fixed: the earlier mass of 2 remains.
    mpAPI->ParticleSetMass(mHandle, 2, NAN);
    EXPECT_EQ(mpAPI->ParticleGetMass(mHandle, 2), 2.0f);
}

TEST_F(GLAPISoftBodyTest, AParticleIndexAtTheCountReachesNoParticle)
{
    const SBSpringParticleInfo written{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    // With three particles the valid indices are 0 to 2, so index 3 is the first one outside. The
    // writes must be dropped and the mass must read as 0.
    mpAPI->ParticleApplyImpulse(mHandle, kParticles, BUVector3(1.0f, 1.0f, 1.0f));
    mpAPI->ParticleSetMass(mHandle, kParticles, 3.0f);
    mpAPI->SpringSysSetParticleInfo(mHandle, kParticles, &written);
    EXPECT_EQ(mpAPI->ParticleGetMass(mHandle, kParticles), 0.0f);
    // The output record starts as a known copy, so it stays equal to that copy only if the refused
    // read leaves the caller's memory alone.
    SBSpringParticleInfo untouched = written;
    mpAPI->SpringSysGetParticleInfo(mHandle, kParticles, &untouched);
    EXPECT_EQ(untouched.mPosition, written.mPosition);
    EXPECT_EQ(untouched.mVelocity, written.mVelocity);
    for (unsigned i = 0; i < kParticles; ++i) {
        EXPECT_EQ(mpBody->Particle(i).position, BUVector3(float(i), 0.0f, 0.0f));
        EXPECT_EQ(mpBody->Particle(i).velocity, BUVector3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(mpBody->Particle(i).mass, 1.0f);
    }
}

TEST_F(GLAPISoftBodyTest, ParticleRecordsRoundTripForAllAndForOne)
{
    SBSpringParticleInfo infos[kParticles];
    for (unsigned i = 0; i < kParticles; ++i)
        infos[i] = {{float(i), 1, 2}, {float(i), 3, 4}, {float(i), 5, 6}};
    mpAPI->SpringSysSetParticlesInfo(mHandle, infos);
    EXPECT_EQ(mpBody->Particle(2).previous, BUVector3(2, 3, 4));
    const SBSpringParticleInfo one{{9, 9, 9}, {8, 8, 8}, {7, 7, 7}};
    // Overwrites the middle particle alone. The reads below then find the first batch in particles
    // 0 and 2 and the new record in particle 1.
    mpAPI->SpringSysSetParticleInfo(mHandle, 1, &one);

    SBSpringParticleInfo read[kParticles] = {};
    mpAPI->SpringSysGetParticlesInfo(mHandle, read);
    EXPECT_EQ(read[0].mVelocity, BUVector3(0, 5, 6));
    EXPECT_EQ(read[1].mPrevious, BUVector3(8, 8, 8));
    SBSpringParticleInfo single{};
    mpAPI->SpringSysGetParticleInfo(mHandle, 2, &single);
    EXPECT_EQ(single.mPosition, BUVector3(2, 1, 2));

    BUVector3 positions[kParticles];
    EXPECT_EQ(mpAPI->GetParticlePositions(mHandle, positions), kParticles);
    EXPECT_EQ(positions[1], BUVector3(9, 9, 9));
    // For a live handle a null buffer still returns the count, so a caller can ask for the size
    // before it provides room. A dead handle gives 0 for the same call.
    EXPECT_EQ(mpAPI->GetParticlePositions(mHandle, nullptr), kParticles);
}

TEST_F(GLAPISoftBodyTest, EachCollisionWordAddsRemovesAndReadsOnItsOwn)
{
    // Ties the three table entries of one flag word to the field they must change, so one loop can
    // test the three words alike.
    struct Word {
        void (*add)(SoftBodyHandle, unsigned);
        void (*remove)(SoftBodyHandle, unsigned);
        unsigned (*get)(SoftBodyHandle);
        uint32_t PSSoftBody::*field;
    };
    const Word words[] = {
        {mpAPI->SpringSysAddCollisionObjFlags, mpAPI->SpringSysRemoveCollisionObjFlags,
         mpAPI->SpringSysGetCollisionObjFlags, &PSSoftBody::muiObjCollisionFlags},
        {mpAPI->SpringSysAddCollisionEnvFlags, mpAPI->SpringSysRemoveCollisionEnvFlags,
         mpAPI->SpringSysGetCollisionEnvFlags, &PSSoftBody::muiEnvCollisionFlags},
        {mpAPI->SpringSysAddDisableCollisionFlags, mpAPI->SpringSysRemoveDisableCollisionFlags,
         mpAPI->SpringSysGetDisableCollisionFlags, &PSSoftBody::muiDisableCollisionFlags},
    };
    for (const Word& word : words) {
        // Clearing all three words on each pass lets the last check notice a bit that ended up in
        // a neighbour's word.
        mpBody->muiObjCollisionFlags = mpBody->muiEnvCollisionFlags = mpBody->muiDisableCollisionFlags = 0;
        word.add(mHandle, 0x8000000F);
        // None of these bits is set, so removing them must leave the word as it was. A toggle in
        // place of a clear would turn them on.
        word.remove(mHandle, 0x30);
        EXPECT_EQ(word.get(mHandle), 0x8000000Fu);
        // Takes away the top bit and bits 0 and 2: 0x8000000F without 0x80000005 leaves 0xA.
        word.remove(mHandle, 0x80000005);
        EXPECT_EQ(word.get(mHandle), 0xAu);
        EXPECT_EQ(mpBody->*word.field, 0xAu);
        // The or of the three words equals 0xA only if neither of the other two received a bit
        // outside that value.
        EXPECT_EQ(mpBody->muiObjCollisionFlags | mpBody->muiEnvCollisionFlags | mpBody->muiDisableCollisionFlags, 0xAu);
    }
}

TEST_F(GLAPISoftBodyTest, ParamsWindAndActivationReachTheSoftBody)
{
    const SBSpringSystemParams params{{0.0f, -3.0f, 0.0f}, 0.25f, 7, 0.5f, {0.1f, 0.9f}};
    // Cleared first, so that the 1 found afterwards must come from SpringSysSetParams. New
    // parameters mark the links for an update.
    mpBody->mbLinksDirty = 0;
    mpAPI->SpringSysSetParams(mHandle, params);
    EXPECT_EQ(mpBody->mbLinksDirty, 1);
    SBSpringSystemParams read{};
    mpAPI->SpringSysGetParams(mHandle, read);
    EXPECT_EQ(read.mGravity, params.mGravity);
    EXPECT_EQ(read.mfDamping, 0.25f);
    EXPECT_EQ(read.muiIterations, 7u);
    EXPECT_EQ(read.mafExtra[1], 0.9f);

    mpAPI->SpringSysUseWind(mHandle, 2);
    EXPECT_EQ(mpBody->muiWind, 2u);
    EXPECT_EQ(mpAPI->SetActivationState(mHandle, PSBody::kStateNeverSleeps), 1u);
    EXPECT_EQ(mpAPI->GetActivationState(mHandle), PSBody::kStateNeverSleeps);
    // 9 is not an accepted state. The call returns 0 and the state set just before stays in force.
    EXPECT_EQ(mpAPI->SetActivationState(mHandle, static_cast<PSBody::ActivationState>(9)), 0u);
    EXPECT_EQ(mpAPI->GetActivationState(mHandle), PSBody::kStateNeverSleeps);
}

TEST_F(GLAPISoftBodyTest, PausingSetsAndClearsOnlyTheSoftBodyPauseFlag)
{
    // Another flag is set beforehand to show that pausing adds its own bit and resuming removes
    // only that bit, without overwriting the whole word.
    mPhysics->SetPhysicFlags(PSCollisionWorld::kFlagPhysicsOff);
    mpAPI->PauseAllSoftBodies(true);
    EXPECT_EQ(mPhysics->GetPhysicFlags(), PSCollisionWorld::kFlagPhysicsOff | PSCollisionWorld::kFlagPause);
    mpAPI->PauseAllSoftBodies(false);
    EXPECT_EQ(mPhysics->GetPhysicFlags(), PSCollisionWorld::kFlagPhysicsOff);
}

TEST_F(GLAPISoftBodyTest, CreateAndDestroyGoThroughTheManager)
{
    const SoftBodyHandle handle = mpAPI->SpringSysCreate(SB_SPRINGSYSTEM_PLAIN, nullptr, 0);
    ASSERT_NE(SBSoftBodyMgr::GetSoftBody(handle), nullptr);
    mpAPI->SpringSysDestroy(handle);
    EXPECT_EQ(SBSoftBodyMgr::GetSoftBody(handle), nullptr);
    // A rope cannot be made from null data and a count of 0, and the failure comes back as
    // kNoSoftBodyHandle.
    EXPECT_EQ(mpAPI->SpringSysCreate(SB_SPRINGSYSTEM_ROPE, nullptr, 0), kNoSoftBodyHandle);
}

TEST_F(GLAPISoftBodyTest, ADynamicMeshNeedsA3dObjectWithItsOwnModel)
{
    // The object is created without a model, so its handle resolves but the mesh calls still have
    // nothing to work on. The test owns it and deletes it at the end.
    GO3dObj* object = new GO3dObj(0);
    const GameObjHandle handle = object->GetHandle();
    EXPECT_EQ(mpAPI->CreateDynamicMesh(kNoGameObjHandle, nullptr, 0, 0), kNoSoftBodyHandle);
    EXPECT_EQ(mpAPI->CreateDynamicMeshByGeom(handle, nullptr, 0, 0, 0), kNoSoftBodyHandle);
    EXPECT_EQ(mpAPI->CreateDynamicMeshByGeom(handle, nullptr, 5, 0, 0), kNoSoftBodyHandle);
    delete object;
}

} // namespace

} // namespace GLAPISoftBodyTest_cpp
