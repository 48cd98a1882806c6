// The Emitter family: slots reach the emitters and particle types a handle
// names, emission indices past the slots or of empty slots read as none,
// the particle-type opacity curve, update frequencies and field bits.
#include <cfloat>

#include "../GameObj/GOEmitterTestFixture.h"
#include "BaseUtils/Math/BUBox.h"
#include "Engine/GameLogic/GLAPIEmitter.h"
#include "Engine/GameObj/APIEmitterField_Base.h"
#include "Engine/GameObj/EmissionParams.h"
#include "Engine/GameObj/GOUpdateFrequencyParams.h"
#include "Engine/Resources/ParticleTypeDesc.h"

namespace GLAPIEmitterTest_cpp {

using namespace romwriter;

namespace {

// Runs the Emitter interface against real emitters and particle types built by the base fixture,
// then reads the outcome either back through the interface or straight from the emitter's own
// members. A test makes its particle type first, registers an emitter with one or more emissions,
// passes the emitter's handle with a null second argument, and unregisters the emitter at the end.
// Missing handles and indices out of range go through the same calls, where getters must answer a
// fixed default and setters must return without effect. Comparing interface results with emitter
// members shows that a call reached the object and did not just echo its input.
class GLAPIEmitterTest : public GOEmitterTestFixture {
protected:
    // The base fixture is set up first, and the family is initialised before its interface is
    // fetched, so each test starts with a ready mpAPI.
    void SetUp() override
    {
        GOEmitterTestFixture::SetUp();
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
    }

    GameObjHandle Handle(GOEmitter* emitter) { return emitter->GetHandle(); }

    GLAPIEmitter mFamily;
    APIEmitter* mpAPI = nullptr;
};

TEST_F(GLAPIEmitterTest, ParticleTypeOpacityFollowsTheAlphaKeys)
{
    ParticleTypeFields fields;
    // Three times serve four colours: key 0 sits at time 0, and keys 1 to 3 sit at 0.25, 0.5 and
    // 0.75 of the life.
    fields.keyTimes = {0.25f, 0.5f, 0.75f};
    const float alphas[4] = {0.2f, 1.0f, 0.0f, 0.6f};
    for (unsigned k = 0; k < 4; ++k)
        fields.keyColours[k] = {1, 1, 1, alphas[k]};
    const ResourceHandle type = Type(fields)->GetHandle();
    // Between two keys the alpha is interpolated: 0.375 lies midway between key 1 (0.25, alpha 1)
    // and key 2 (0.5, alpha 0), giving 0.5. Times outside the keys hold the nearest one, so -1
    // reads 0.2 and both 0.9 and 1.5 read 0.6.
    const struct Case {
        const char* name;
        float t, want;
    } cases[] = {
        {"at 0, key 0", 0.0f, 0.2f}, {"before 0, key 0", -1.0f, 0.2f},  {"halfway from 1 to 0", 0.375f, 0.5f},
        {"on a key", 0.25f, 1.0f},   {"past the last key", 0.9f, 0.6f}, {"past the life, as at its end", 1.5f, 0.6f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(mpAPI->GetParticleTypeOpacity(type, c.t), c.want, kEps) << c.name;
    // Without a type the answer is fully opaque, not zero.
    EXPECT_FLOAT_EQ(mpAPI->GetParticleTypeOpacity(kNoResourceHandle, 0.5f), 1.0f);
    // This variant takes no time and answers 1 even for a type whose curve starts at 0.2.
    EXPECT_FLOAT_EQ(mpAPI->GetParticleTypeOpacity_Deprecated(type), 1.0f);
}

TEST_F(GLAPIEmitterTest, ParticleTypeFlagsAndDescriptionGoToTheType)
{
    RZParticleType* type = TypeLiving(1.0f, 2.0f);
    const ResourceHandle handle = type->GetHandle();
    // Bits are merged and cleared, not assigned: 0x30 with 0x10 taken away leaves 0x20.
    mpAPI->ParticleAddFlags(handle, 0x30);
    mpAPI->ParticleRemoveFlags(handle, 0x10);
    EXPECT_EQ(mpAPI->ParticleGetFlags(handle), 0x20u);
    EXPECT_EQ(mpAPI->ParticleGetFlags(kNoResourceHandle), 0u);
    ParticleTypeDesc desc;
    mpAPI->GetParticleTypeDesc(handle, desc);
    EXPECT_FLOAT_EQ(desc.lifeMin, 1.0f);
    EXPECT_FLOAT_EQ(desc.lifeMax, 2.0f);
    // The description was read from the type before two fields are changed, so writing it back
    // leaves its other fields at the type's own values.
    desc.lifeMin = desc.lifeMax = 4.0f;
    mpAPI->SetParticleTypeDesc(handle, desc);
    EXPECT_FLOAT_EQ(type->GetLifeMin(), 4.0f);
    EXPECT_FLOAT_EQ(type->GetLifeMax(), 4.0f);
}

TEST_F(GLAPIEmitterTest, EmissionSlotsPastTheEightOrEmptyReadAsNone)
{
    TypeLiving(1.0f, 1.0f);
    std::vector<EmissionFields> emissions(6, Emission(4.0f, 4));
    // Slots 2 and 5 share a name on purpose: the look-up must answer the lower one, 2.
    emissions[2].nameCrc = emissions[5].nameCrc = 0xC0DE;
    GOEmitter* emitter = Registered(emissions);
    const GameObjHandle h = Handle(emitter);
    EXPECT_EQ(mpAPI->GetEmissionCount(h, nullptr), 6u);
    EXPECT_EQ(mpAPI->GetEmissionIndex(h, nullptr, 0xC0DE), 2u);
    EXPECT_EQ(mpAPI->GetEmissionIndex(h, nullptr, 0xBAD), GLAPIEmitter::kNoIndex);
    EXPECT_NE(mpAPI->GetEmissionParticleType(h, nullptr, 0), kNoResourceHandle);
    mpAPI->SetEmissionOpacity(h, nullptr, 1, 0.25f);
    EXPECT_FLOAT_EQ(mpAPI->GetEmissionOpacity(h, nullptr, 1), 0.25f);
    const BUBox set(BUVector3(1, 2, 3), BUVector3(1, 1, 1));
    mpAPI->SetEmissionBoundingBox(h, nullptr, 1, set);
    // Starts with values unlike the box that was set, so a getter that wrote nothing would fail
    // the comparison.
    BUBox read(BUVector3(9, 9, 9), BUVector3(9, 9, 9));
    mpAPI->GetEmissionBoundingBox(h, nullptr, 1, read);
    EXPECT_EQ(read.mCenter, set.mCenter);
    EXPECT_EQ(read.mHalfExtents, set.mHalfExtents);
    // Index 6 is the first empty slot behind the six emissions and 8 is the first past the eight
    // slots. 33 would become the filled slot 1 if it were reduced modulo 32, and 0xFFFFFFFF would
    // become -1 if taken as signed.
    for (uint32_t index : {6u, 8u, 30u, 33u, 0xFFFFFFFFu}) {
        EXPECT_EQ(mpAPI->GetEmissionParticleType(h, nullptr, index), kNoResourceHandle) << index;
        EXPECT_FLOAT_EQ(mpAPI->GetEmissionOpacity(h, nullptr, index), 0.0f) << index;
        // For a bad index the box getter must leave the caller's box alone, unlike the opacity
        // getter, which answers 0.
        BUBox untouched(BUVector3(9, 9, 9), BUVector3(9, 9, 9));
        mpAPI->GetEmissionBoundingBox(h, nullptr, index, untouched);
        EXPECT_EQ(untouched.mCenter, BUVector3(9, 9, 9)) << index;
        // The setters and Reset have no result to compare here; they are called to show that a bad
        // index gets through them without a crash.
        mpAPI->SetEmissionOpacity(h, nullptr, index, 0.5f);
        mpAPI->SetEmissionBoundingBox(h, nullptr, index, set);
        EmissionParams params;
        EXPECT_FALSE(mpAPI->GetEmissionParams(h, nullptr, index, params)) << index;
        mpAPI->SetEmissionParams(h, nullptr, index, params);
        mpAPI->Reset(h, nullptr, index);
    }
    EXPECT_EQ(mpAPI->GetEmissionCount(GOGameObj::kNoHandle, nullptr), 0u);
    EXPECT_EQ(mpAPI->GetEmissionIndex(GOGameObj::kNoHandle, nullptr, 0xC0DE), GLAPIEmitter::kNoIndex);
    emitter->Unregister(false);
}

TEST_F(GLAPIEmitterTest, SimulateUpdateStepsEveryEmitterButInstances)
{
    TypeLiving(10.0f, 10.0f);
    GOEmitter* emitter = Registered({Emission(4.0f, 4)});
    // With emission stopped, the particle added by hand is the one the steps age, and no new
    // particles disturb slot 0.
    emitter->emitterFlags |= GOEmitterBC::kFlagEmissionStopped;
    const BUVector3 at(0, 0, 0);
    mpAPI->AddParticle(Handle(emitter), nullptr, 0, at);
    // A reference, not a copy: the later checks read the live age after each call.
    const APIParticleData& particle = emitter->GetEmission(0)->particles[0];
    ASSERT_EQ(particle.age, 0.0f);
    // Three steps of 0.1 seconds bring the age to 0.3.
    mpAPI->SimulateUpdate(Handle(emitter), nullptr, 3, 0.1f);
    EXPECT_NEAR(particle.age, 0.3f, kEps);
    // As an instance the emitter is skipped, so the same call leaves 0.3 where a further run would
    // have given 0.6.
    emitter->emitterFlags |= GOEmitterBC::kFlagInstance;
    mpAPI->SimulateUpdate(Handle(emitter), nullptr, 3, 0.1f);
    EXPECT_NEAR(particle.age, 0.3f, kEps);
    // The flag comes off again before the kill, which marks the slot by setting its age to kFree.
    emitter->emitterFlags &= ~GOEmitterBC::kFlagInstance;
    mpAPI->KillParticles(Handle(emitter), nullptr);
    EXPECT_EQ(particle.age, APIParticleData::kFree);
    emitter->Unregister(false);
}

TEST_F(GLAPIEmitterTest, UpdateFrequencyCurvesAreMadeValid)
{
    TypeLiving(1.0f, 1.0f);
    GOEmitter* emitter = Registered({Emission(4.0f, 4)});
    UpdateFrequencyParams params;
    // A cut-off distance of 0 stands for no cut-off and is stored as FLT_MAX; the middle distance
    // 10 lies between 0 and 20 and is kept.
    params.curves[0] = {UpdateFrequencyCurve::kTag, 36, 0.0f, 0.1f, 10.0f, 0.2f, 20.0f, 0.3f, 0.0f};
    // The middle distance 5 lies before the first distance 10, so the middle point is rebuilt
    // halfway between the outer ones: (10 + 30) / 2 = 20 and (0.4 + 0.6) / 2 = 0.5. The valid
    // cut-off of 40 stays.
    params.curves[1] = {UpdateFrequencyCurve::kTag, 36, 10.0f, 0.4f, 5.0f, 9.0f, 30.0f, 0.6f, 40.0f};
    mpAPI->SetUpdateFrequency(Handle(emitter), nullptr, params);
    const UpdateFrequencyParams& kept = emitter->emitterFrequencyParams;
    EXPECT_EQ(kept.curves[0].cutOffDistance, FLT_MAX);
    EXPECT_EQ(kept.curves[0].middleDistance, 10.0f);
    EXPECT_FLOAT_EQ(kept.curves[1].middleDistance, 20.0f);
    EXPECT_FLOAT_EQ(kept.curves[1].middleDelay, 0.5f);
    EXPECT_EQ(kept.curves[1].cutOffDistance, 40.0f);
    EXPECT_NE(emitter->emitterFrequencyFlags & GOEmitterBC::kFreqThrottled, 0u);

    mpAPI->SetUpdateFrequencyInitDelays(Handle(emitter), nullptr, 1.0f, 2.0f, 30.0f);
    EXPECT_EQ(emitter->emitterFrequency.mfDelayA, 1.0f);
    EXPECT_EQ(emitter->emitterFrequency.mfDelayB, 2.0f);
    EXPECT_EQ(emitter->emitterFrequency.mfLastDistance, 30.0f);
    // Comparing the masked value with both bits demands that both are set; a test against zero
    // would pass with one of them.
    EXPECT_EQ(emitter->emitterFrequencyFlags & (GOEmitterBC::kFreqStarted | GOEmitterBC::kFreqInitialDelays),
              GOEmitterBC::kFreqStarted | GOEmitterBC::kFreqInitialDelays);
    emitter->Unregister(false);
}

TEST_F(GLAPIEmitterTest, FieldBitsStopAtThirtyTwoAndFlagsGoThroughTheEmitter)
{
    TypeLiving(1.0f, 1.0f);
    GOEmitter* emitter = Registered({Emission(4.0f, 4)});
    const GameObjHandle h = Handle(emitter);
    emitter->enabledFields = 0;
    // Shifting a 32-bit value by 32 or more is undefined in C++, and a count reduced modulo 32
    // would switch on field 0 or 1, so such indices must be rejected before the shift.
    mpAPI->EnableField(h, nullptr, 32, true);
    mpAPI->EnableField(h, nullptr, 33, true);
    EXPECT_EQ(emitter->enabledFields, 0u);
    EXPECT_FALSE(mpAPI->IsFieldEnabled(h, nullptr, 32));
    mpAPI->EnableField(h, nullptr, 31, true);
    EXPECT_EQ(emitter->enabledFields, 0x80000000u);
    EXPECT_TRUE(mpAPI->IsFieldEnabled(h, nullptr, 31));
    // A field slot that was given no parameters has no type yet; SetFieldParams below supplies it
    // through the kind of the structure passed in.
    EXPECT_EQ(mpAPI->GetFieldType(h, nullptr, 3), GLAPIEmitter::kNoIndex);
    APIEmitterField_Base radial;
    radial.kind = EMITTER_FIELD_RADIAL;
    EXPECT_TRUE(mpAPI->SetFieldParams(h, nullptr, 3, &radial));
    EXPECT_EQ(mpAPI->GetFieldType(h, nullptr, 3), uint32_t(EMITTER_FIELD_RADIAL));
    EXPECT_FALSE(mpAPI->SetFieldParams(GOGameObj::kNoHandle, nullptr, 3, &radial));

    // The instance bit is filtered out of what callers may add, so of the two bits just the hidden
    // one arrives.
    mpAPI->AddFlags(h, nullptr, GOEmitterBC::kFlagHidden | GOEmitterBC::kFlagInstance);
    EXPECT_EQ(mpAPI->GetFlags(h, nullptr) & (GOEmitterBC::kFlagHidden | GOEmitterBC::kFlagInstance),
              GOEmitterBC::kFlagHidden);
    mpAPI->RemoveFlags(h, nullptr, GOEmitterBC::kFlagHidden);
    EXPECT_EQ(mpAPI->GetFlags(h, nullptr) & GOEmitterBC::kFlagHidden, 0u);
    mpAPI->SetRenderCamMask(h, nullptr, 0x3);
    EXPECT_EQ(mpAPI->GetRenderCamMask(h, nullptr), 0x3u);
    // The mask must also reach the clip box's entry, not just the value the getter answers.
    EXPECT_EQ(emitter->clipBox.GetEntry()->muiRenderCamMask, 0x3u);
    emitter->Unregister(false);
}

} // namespace

} // namespace GLAPIEmitterTest_cpp
