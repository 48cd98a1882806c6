// Force fields: what each kind does to a particle's velocity in one step,
// which particles a bound lets through, records and their kind codes, and
// the settings game code reads and writes.
#include <cmath>

#include "Engine/GameObj/APIEmitterField_Base.h"
#include "Engine/GameObj/GOEmitterBaseField.h"
#include "GOEmitterTestFixture.h"

namespace GOEmitterFieldTest_cpp {

using namespace romwriter;

namespace {

// Single-step checks of the force fields. Most tests build a field record with Field and either
// run it on one particle through Pushed or load it into an emitter to look at its slots. The bound
// test instead drives a field object directly.
class GOEmitterFieldTest : public GOEmitterTestFixture {
protected:
    // A world emission whose one particle sits at position with velocity,
    // pushed by one field for one step.
    BUVector3 Pushed(const FieldFields& field, const BUVector3& position, const BUVector3& velocity, float step)
    {
        GOEmitter* emitter = Registered({Emission(4.0f, 4)}, {field});
        // With the emission's own timer stopped, the one particle in the ring is the one emitted
        // by hand below, so it can be read from slot 0.
        emitter->emitterFlags |= GOEmitterBC::kFlagEmissionStopped;
        emitter->Emit(0.0f, 0, &position, &velocity);
        emitter->UpdateParticles(step, false);
        // Copied out before Unregister, because the particle lives in the emission's ring.
        const BUVector3 out = emitter->GetEmission(0)->particles[0].velocity;
        emitter->Unregister(false);
        return out;
    }

    // Records store a kind as its enum value plus a base, so the base is added here. The meaning
    // of each parameter depends on its place in the list and on the kind.
    static FieldFields Field(EmitterField_FieldType_e kind, std::vector<float> params)
    {
        FieldFields field;
        field.kindCode = kFieldKindCodeBase + kind;
        field.params = std::move(params);
        return field;
    }
};

TEST_F(GOEmitterFieldTest, EachKindChangesTheVelocityAsItShould)
{
    // Lives of 10 s keep the particle alive through the step of 0.1 s.
    TypeLiving(10.0f, 10.0f);
    FieldFields worldGravity = Field(EMITTER_FIELD_GRAVITY, {10.0f});
    // Frame mode 1 makes gravity pull down the world's y axis. The direction is set to +x on
    // purpose, to show that it is ignored.
    worldGravity.frameMode = 1;
    worldGravity.direction = {1.0f, 0.0f, 0.0f};
    FieldFields emissionGravity = Field(EMITTER_FIELD_GRAVITY, {10.0f});
    // A direction of length 2 still gives a push of 10 * 0.1 = 1, so the length of the direction
    // does not scale the force.
    emissionGravity.direction = {0.0f, 0.0f, 2.0f};
    // Fan along +x from the origin: max speed, strength, near, far.
    FieldFields fan = Field(EMITTER_FIELD_FAN, {100.0f, 10.0f, 2.0f, 6.0f});
    fan.direction = {1.0f, 0.0f, 0.0f};
    // The push of 100 * 0.1 turns (0, 2, 0) into (10, 2, 0), of length sqrt(104). Scaling that to
    // the maximum of 3 gives 30 and 6 over sqrt(104), so the cap applies to the whole velocity and
    // not just to the fan's share.
    FieldFields cappedFan = Field(EMITTER_FIELD_FAN, {3.0f, 100.0f, 2.0f, 6.0f});
    cappedFan.direction = {1.0f, 0.0f, 0.0f};
    const BUVector3 still(0, 0, 0);
    // The wanted values follow from a step of 0.1 s. The fan fades in a straight line from near to
    // far: at 4 it pushes with (6 - 4) / (6 - 2) = 0.5 of its strength. Drag works on each axis by
    // itself and stops at zero: 20 * 0.1 = 2 exceeds the speed of 1 and leaves 0, while 5 * 0.1
    // leaves 0.5. The vortex takes spin, pull and maximum speed.
    const struct Case {
        const char* name;
        FieldFields field;
        BUVector3 position, velocity;
        BUVector3 want;
    } cases[] = {
        {"world gravity falls whatever its direction", worldGravity, {0, 0, 0}, still, {0, -1, 0}},
        {"emission gravity along its direction", emissionGravity, {0, 0, 0}, still, {0, 0, 1}},
        {"fan within near: full push", fan, {1, 0, 0}, still, {1, 0, 0}},
        {"fan halfway: half push", fan, {4, 0, 0}, still, {0.5f, 0, 0}},
        {"fan beyond far: none", fan, {7, 0, 0}, still, {0, 0, 0}},
        {"fan caps the speed",
         cappedFan,
         {0, 0, 0},
         {0, 2, 0},
         {30.0f / std::sqrt(104.0f), 6.0f / std::sqrt(104.0f), 0}},
        {"drag stops what it saturates",
         Field(EMITTER_FIELD_DRAG, {20.0f, 5.0f, 0.0f}),
         {0, 0, 0},
         {1, 1, 1},
         {0, 0.5f, 1}},
        {"radial pulls towards its centre", Field(EMITTER_FIELD_RADIAL, {10.0f}), {2, 0, 0}, still, {-1, 0, 0}},
        {"radial leaves a particle on its centre",
         Field(EMITTER_FIELD_RADIAL, {10.0f}),
         {0, 0, 0},
         {0, 1, 0},
         {0, 1, 0}},
        {"vortex spins and pulls", Field(EMITTER_FIELD_VORTEX, {10.0f, 10.0f, 100.0f}), {1, 0, 0}, still, {-1, 0, 1}},
        {"vortex caps the speed", Field(EMITTER_FIELD_VORTEX, {10.0f, 0.0f, 0.5f}), {1, 0, 0}, still, {0, 0, 0.5f}},
    };
    for (const Case& c : cases) {
        const BUVector3 v = Pushed(c.field, c.position, c.velocity, 0.1f);
        EXPECT_NEAR(v.x, c.want.x, kEps) << c.name;
        EXPECT_NEAR(v.y, c.want.y, kEps) << c.name;
        EXPECT_NEAR(v.z, c.want.z, kEps) << c.name;
    }
}

TEST_F(GOEmitterFieldTest, AFieldOfAnotherEmissionIsNeitherSetUpNorApplied)
{
    TypeLiving(10.0f, 10.0f);
    FieldFields gravity = Field(EMITTER_FIELD_GRAVITY, {10.0f});
    gravity.frameMode = 1;
    // Bit 1 selects the second emission, while the particle belongs to emission 0, so its velocity
    // must come back exactly as it went in.
    gravity.emissionMask = 0x2;
    const BUVector3 still(0, 0, 0);
    EXPECT_EQ(Pushed(gravity, still, still, 0.1f), still);
}

// Forty particles in a line along x, every other one inside an oriented box
// that the first axis pairs with the third half extent.
TEST_F(GOEmitterFieldTest, AnOrientedBoxTestsEveryParticleOfTheBatch)
{
    APIEmitterField_Base params;
    params.direction = BUVector3(1, 0, 0);
    params.secondAxis = BUVector3(0, 1, 0);
    params.boundKind = 0x4;
    // Along x the box reaches 50 units, enough for the last particle at 39. If x were paired with
    // a half extent of 0.5, only particle 0 would be inside.
    params.boxHalfExtents = BUVector3(0.5f, 0.5f, 50.0f);
    GOEmitterData emission;
    BUMatrix identity;
    identity.SetIdentity();
    APIParticleData particles[40] = {};
    for (unsigned i = 0; i < 40; ++i) {
        particles[i].position = BUVector3(float(i), 0.0f, 0.0f);
        // The odd particles lie in the box as well, but they are free slots, and the check must
        // leave their bits clear.
        particles[i].age = (i % 2 == 0) ? 0.0f : APIParticleData::kFree;
    }
    // Forty particles need two words of 32 bits. The filler shows that the check overwrites both
    // words completely, including the 24 unused bits of the second.
    uint32_t masks[2] = {0xDEADBEEF, 0xDEADBEEF};
    GOEmitterBaseField* gravity = GOEmitterBaseField::Create(EMITTER_FIELD_GRAVITY);
    gravity->SetParams(&params, false);
    gravity->InitUpdate(&emission, nullptr, 0.1f, identity, true, 1.0f);
    gravity->BatchCheckBound(particles, 40, masks);
    // 0x55 has the even bits set, which are the living particles. The second word holds particles
    // 32 to 39 in its low eight bits.
    EXPECT_EQ(masks[0], 0x55555555u);
    EXPECT_EQ(masks[1], 0x55u);
    delete gravity;
}

TEST_F(GOEmitterFieldTest, RecordsWithUnknownKindsLeaveTheirSlotEmpty)
{
    TypeLiving(10.0f, 10.0f);
    FieldFields unknown = Field(EMITTER_FIELD_NONE, {});
    unknown.kindCode = kFieldKindCodeBase + 7;
    FieldFields disabled = Field(EMITTER_FIELD_RADIAL, {1.0f});
    disabled.enabled = false;
    GOEmitter* emitter = Loaded({Emission(4.0f, 4)}, {unknown, Field(EMITTER_FIELD_VORTEX, {1, 2, 3}), disabled});
    EXPECT_EQ(emitter->GetFieldType(0), -1);
    EXPECT_EQ(emitter->GetFieldType(1), int32_t(EMITTER_FIELD_VORTEX));
    EXPECT_EQ(emitter->GetFieldType(2), int32_t(EMITTER_FIELD_RADIAL));
    // Only bit 1 is set: slot 0 has no field, and slot 2 keeps its disabled field and its type
    // without being enabled.
    EXPECT_EQ(emitter->enabledFields, 0x2u);
}

TEST_F(GOEmitterFieldTest, SettingsRoundTripPerKindAndLeaveTheKindWord)
{
    TypeLiving(10.0f, 10.0f);
    GOEmitter* emitter = Loaded({Emission(4.0f, 4)});
    // Each kind is written to the slot of the same number. The loop runs one past the last kind to
    // show that such a value is accepted but stored as no kind.
    for (uint32_t kind = EMITTER_FIELD_NONE; kind <= EMITTER_FIELD_COUNT; ++kind) {
        APIEmitterField_Base in;
        in.kind = kind;
        in.frameMode = 1;
        in.position = BUVector3(1, 2, 3);
        in.boundKind = 2;
        in.sphereRadius = 4.0f;
        in.emissionMask = 0x5;
        for (unsigned i = 0; i < APIEmitterField_Base::kParamCount; ++i)
            in.params[i] = float(i + 1);
        ASSERT_TRUE(emitter->SetFieldParams(kind, &in)) << kind;
        const uint32_t wantKind = kind < EMITTER_FIELD_COUNT ? kind : EMITTER_FIELD_NONE;
        EXPECT_EQ(emitter->GetFieldType(kind), int32_t(wantKind)) << kind;
        APIEmitterField_Base out;
        // A marker that is no kind, to prove that reading the settings leaves this word to the
        // caller.
        out.kind = 0xABCD;
        ASSERT_TRUE(emitter->GetFieldParams(kind, &out)) << kind;
        EXPECT_EQ(out.kind, 0xABCDu) << kind;
        EXPECT_EQ(out.frameMode, 1) << kind;
        EXPECT_EQ(out.position, in.position) << kind;
        EXPECT_EQ(out.boundKind, 2) << kind;
        EXPECT_EQ(out.emissionMask, 0x5u) << kind;
        // How many parameters each kind keeps, indexed by kind, so the order must follow the enum;
        // the last entry is for the value past the end. Fan, for example, returns 1 to 4 and then
        // zeros.
        const unsigned params[] = {0, 1, 4, 3, 1, 3, 0};
        for (unsigned i = 0; i < APIEmitterField_Base::kParamCount; ++i)
            EXPECT_EQ(out.params[i], i < params[kind] ? float(i + 1) : 0.0f) << kind << " " << i;
    }
    // A later write keeps the slot's kind.
    APIEmitterField_Base drag;
    // The loop left gravity in this slot. Writing drag settings to it succeeds, but the type set
    // by the first write stands.
    drag.kind = EMITTER_FIELD_DRAG;
    EXPECT_TRUE(emitter->SetFieldParams(EMITTER_FIELD_GRAVITY, &drag));
    EXPECT_EQ(emitter->GetFieldType(EMITTER_FIELD_GRAVITY), int32_t(EMITTER_FIELD_GRAVITY));
    // An index past the last slot and a null pointer are refused with false instead of being
    // written.
    EXPECT_FALSE(emitter->SetFieldParams(GOEmitterBC::kMaxFields, &drag));
    EXPECT_FALSE(emitter->SetFieldParams(0, nullptr));
    EXPECT_FALSE(emitter->GetFieldParams(31, &drag));
}

} // namespace

} // namespace GOEmitterFieldTest_cpp
