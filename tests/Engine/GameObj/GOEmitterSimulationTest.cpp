// Particle emission and simulation: the emission timer with its catch-up,
// bursts, windows and loops; animation frames; the messages that let the
// logic move and emit particles; placement on the shapes; the sphere test.
#include <algorithm>
#include <cmath>

#include "Engine/GameObj/GOSpline.h"
#include "GOEmitterTestFixture.h"

namespace GOEmitterSimulationTest_cpp {

using namespace romwriter;

namespace {

// Steps registered emitters by chosen times and compares the particle ring, its counters and the
// messages to the logic with values worked out by hand. The particle type has to exist before the
// emitter is registered, because its life and the emission's rate decide the size of the ring. New
// particles go in at nextSlot, which wraps at the capacity, and an age of kFree marks an empty
// slot. Tests that place particles themselves set kFlagEmissionStopped first, so the timer adds
// none of its own.
class GOEmitterSimulationTest : public GOEmitterTestFixture {};

TEST_F(GOEmitterSimulationTest, TimerCatchesUpNoFurtherThanTheRingHolds)
{
    TypeLiving(10.0f, 10.0f);
    // A hundred a second for 10 s would need 1000 slots, but the record allows 10.
    GOEmitter* emitter = Registered({Emission(100.0f, 10)});
    const GOEmitterData& e = *emitter->GetEmission(0);
    // Particles fall due every 0.01 s from 0 to 0.25, which makes 26. The ring keeps the last ten,
    // due from 0.16 to 0.25, and the first of these is 0.255 - 0.16 = 0.095 s old.
    emitter->UpdateParticles(0.255f, false);
    EXPECT_EQ(e.liveCount, 10u);
    EXPECT_EQ(Live(e), 10u);
    // Ten particles bring the slot once round to 0; writing all 26 would have left it at 6.
    EXPECT_EQ(e.nextSlot, 0u);
    // The oldest kept particle was due 0.095 s ago.
    float oldest = 0.0f;
    for (uint32_t i = 0; i < e.capacity; ++i)
        oldest = std::max(oldest, e.particles[i].age);
    EXPECT_NEAR(oldest, 0.095f, kEps);
    emitter->Unregister(false);
}

TEST_F(GOEmitterSimulationTest, OneBurstAfterTheDelayFinishesAnEmissionWithoutRate)
{
    TypeLiving(10.0f, 10.0f);
    // With a rate of 0 the burst is the sole source of particles, so the emission is finished once
    // it has fired.
    EmissionFields fields = Emission(0.0f, 8);
    fields.burst = 5;
    fields.delay = 1.0f;
    GOEmitter* emitter = Registered({fields});
    const GOEmitterData& e = *emitter->GetEmission(0);
    emitter->UpdateParticles(0.5f, false);
    EXPECT_EQ(e.liveCount, 0u);
    // The total of 1.1 s passes the delay of 1 s.
    emitter->UpdateParticles(0.6f, false);
    EXPECT_EQ(e.liveCount, 5u);
    EXPECT_NE(e.flags & GOEmitterData::kFlagFinished, 0u);
    // The particles are about 5.1 s old with a life of 10 s, so none has died, and a finished
    // emission adds no more.
    emitter->UpdateParticles(5.0f, false);
    EXPECT_EQ(Live(e), 5u);
    emitter->Unregister(false);
}

TEST_F(GOEmitterSimulationTest, ALoopPausesForItsDelayAndStartsAgain)
{
    TypeLiving(0.15f, 0.15f);
    EmissionFields fields = Emission(10.0f, 4);
    fields.flags = GOEmitterData::kFlagLoop;
    fields.delay = 0.5f;
    fields.duration = 2.0f;
    GOEmitter* emitter = Registered({fields});
    const GOEmitterData& e = *emitter->GetEmission(0);
    // Steps of 0.05 s: the times at which particles were born.
    std::vector<float> births;
    constexpr float kStep = 0.05f;
    // 120 steps make 6 s, long enough for the first window, the pause and the second window.
    for (int i = 0; i < 120; ++i) {
        // A moved slot stands for a birth. Two steps pass between births, so a single step does
        // not carry the slot round the ring to where it was.
        const uint32_t before = e.nextSlot;
        emitter->UpdateParticles(kStep, false);
        if (e.nextSlot != before)
            births.push_back((i + 1) * kStep);
    }
    // One window of 2 s at 10 a second gives about 20 births, so 25 require a second window.
    ASSERT_GE(births.size(), 25u);
    // The first window emits from 0.5 s for 2 s; the second starts a period
    // after a pause of the delay, lengthened by the window's overshoot.
    constexpr float kPeriod = 0.1f;
    // Births inside a window lie about 0.1 s apart, so the widest gap is the pause between
    // windows.
    float gap = 0.0f;
    for (size_t i = 1; i < births.size(); ++i)
        gap = std::max(gap, births[i] - births[i - 1]);
    // At least the delay of 0.5 s and one period of 0.1 s, together 0.6 s. The upper bound adds
    // two steps, 0.7 s in all, because births are seen just at the end of a step.
    EXPECT_GE(gap, 0.5f + kPeriod - kEps);
    EXPECT_LE(gap, 0.5f + kPeriod + 2 * kStep + kEps);
    EXPECT_EQ(e.flags & GOEmitterData::kFlagFinished, 0u);
    emitter->Unregister(false);
}

TEST_F(GOEmitterSimulationTest, AParticleThatWouldDieOverdueIsNotEmitted)
{
    TypeLiving(0.05f, 0.05f);
    GOEmitter* emitter = Registered({Emission(10.0f, 4)});
    const GOEmitterData& e = *emitter->GetEmission(0);
    // The particle due at time 0 would already be 0.1 s old, twice its life of 0.05 s.
    emitter->UpdateParticles(0.1f, false);
    EXPECT_EQ(e.liveCount, 0u);
    // The skipped particle does not use up a slot either.
    EXPECT_EQ(e.nextSlot, 0u);
    EXPECT_EQ(e.particles[0].age, APIParticleData::kFree);
    emitter->Unregister(false);
}

// A type with 8 frames whose first texture coordinate is the frame number.
ParticleTypeFields Animated(uint32_t flags, float frameRate, float loops)
{
    ParticleTypeFields fields;
    fields.flags = flags;
    fields.lifeMin = fields.lifeMax = 2.0f;
    fields.frameCount = 8;
    fields.frameRate = frameRate;
    fields.loopCount = loops;
    // The first texture coordinate carries the frame number, so a test can read the chosen frame
    // from the particle.
    for (uint32_t i = 0; i < 8; ++i)
        fields.frames.push_back({i, {float(i), 0, 0, 0, 0, 0, 0, 0}});
    return fields;
}

TEST_F(GOEmitterSimulationTest, FramesRunOverTheLifeOrByTime)
{
    constexpr uint32_t kOverLife = 0x4, kWrap = 0x8;
    // Over the life, 8 frames twice in 2 s are 8 frames a second: age 0.2 gives 1.6, frame 1, and
    // age 1.1 gives 8.8, which is frame 0 of the second loop. By time, 10 a second for 1.2 s reach
    // frame 12, which wraps to 12 - 8 = 4 or is held at 7. A life of 0 offers nothing to divide by
    // and stays at frame 0.
    const struct Case {
        const char* name;
        uint32_t flags;
        float rate, loops, life, age;
        float wantFrame;
    } cases[] = {
        {"over the life, twice", kOverLife, 0.0f, 2.0f, 2.0f, 0.2f, 1.0f},
        {"second loop", kOverLife, 0.0f, 2.0f, 2.0f, 1.1f, 0.0f},
        {"by time, wrapping", kWrap, 10.0f, 0.0f, 2.0f, 1.2f, 4.0f},
        {"by time, held at the last", 0, 10.0f, 0.0f, 2.0f, 1.2f, 7.0f},
        {"no life leaves the first frame", kOverLife, 0.0f, 2.0f, 0.0f, 1.2f, 0.0f},
    };
    for (const Case& c : cases) {
        ParticleTypeFields fields = Animated(c.flags, c.rate, c.loops);
        fields.lifeMin = fields.lifeMax = c.life;
        // The position in the table gives each case its own type name, so no case picks up the
        // type of an earlier one.
        Type(fields, kType + 1 + unsigned(&c - cases));
        // A burst keeps a ring for a type without life.
        EmissionFields emission = Emission(1.0f, 4);
        emission.burst = 1;
        emission.typeCrc = kType + 1 + unsigned(&c - cases);
        GOEmitter* emitter = Registered({emission});
        emitter->emitterFlags |= GOEmitterBC::kFlagEmissionStopped;
        const BUVector3 at(0, 0, 0);
        // One zero vector serves as both position and velocity, so the particle stays put and
        // starts at age 0.
        emitter->Emit(0.0f, 0, &at, &at);
        // A single step takes the particle from age 0 to the age of the case.
        emitter->UpdateParticles(c.age, false);
        const APIParticleData& particle = emitter->GetEmission(0)->particles[0];
        EXPECT_NEAR(particle.age, c.age, kEps) << c.name;
        EXPECT_EQ(particle.uv[0], c.wantFrame) << c.name;
        emitter->Unregister(false);
    }
}

// The logic emits one particle a step into the ring it is given and moves
// them itself; the engine keeps only the box.
TEST_F(GOEmitterSimulationTest, ALogicDrivenEmissionHandsItsRingToTheLogicEveryStep)
{
    TypeLiving(1.0f, 1.0f);
    // The rate only sizes the ring: the logic emits.
    EmissionFields fields = Emission(4.0f, 4);
    fields.flags = GOEmitterData::kFlagLogicEmits | GOEmitterData::kFlagLogicMoves;
    GOEmitter* emitter = Registered({fields});
    GOEmitterData& e = *emitter->GetEmission(0);
    // Captured by reference, so changing it between steps switches the handler from emitting to
    // killing.
    bool killAll = false;
    // Runs while UpdateParticles is under way. The id decides the type of the payload, and the
    // handler answers by changing the payload in place.
    mEmitterLogic.mAnswer = [&](unsigned id, void* payload) {
        if (id == EMITTER_MSG_USER_EMIT && !killAll) {
            auto& message = *static_cast<EmitterUserEmit_MsgData*>(payload);
            APIParticleData& particle = message.particles[message.nextSlot];
            particle.age = 0.0f;
            particle.position = BUVector3(float(message.nextSlot), 2.0f, 0.0f);
            // The handler advances the slot and the count itself, and the engine takes both back
            // from the message, as the checks of nextSlot and liveCount show.
            message.nextSlot = (message.nextSlot + 1) % message.capacity;
            ++message.live;
        }
        if (id == EMITTER_MSG_USER_UPDATE && killAll) {
            auto& message = *static_cast<EmitterUserUpdate_MsgData*>(payload);
            for (uint32_t i = 0; i < message.capacity; ++i)
                message.particles[i].age = APIParticleData::kFree;
            // The count has to match the slots just freed, because the engine adopts it as its
            // own.
            message.live = 0;
        }
    };
    // Drops what was recorded during registration, so the list starts with the first step.
    mEmitterLogic.mMessages.clear();
    emitter->UpdateParticles(0.1f, false);
    emitter->UpdateParticles(0.1f, false);
    // Each step asks for the update (16) before the emission (17), so a new particle is first seen
    // by the update of the following step.
    EXPECT_EQ(mEmitterLogic.Ids(), (std::vector<unsigned>{16, 17, 16, 17}));
    // Message 2 is the second step's update, which finds the one particle emitted in the first.
    const auto& second = mEmitterLogic.mMessages[2].update;
    EXPECT_EQ(second.index, 0u);
    EXPECT_FLOAT_EQ(second.step, 0.1f);
    EXPECT_EQ(second.capacity, 4u);
    EXPECT_EQ(second.live, 1u);
    // The logic gets the ring itself and not a copy, so its writes need no way back.
    EXPECT_EQ(second.particles, e.particles);
    // Recorded as sent, before the handler moved it on to 2.
    EXPECT_EQ(mEmitterLogic.mMessages[3].emit.nextSlot, 1u);
    EXPECT_EQ(e.nextSlot, 2u);
    EXPECT_EQ(e.liveCount, 2u);
    // The box holds the particles the logic had moved, which the engine
    // never moved.
    EXPECT_LE(e.boxMin.x, 0.0f);
    // The particles stand at (0, 2, 0) and (1, 2, 0).
    EXPECT_GE(e.boxMax.y, 2.0f);
    // Kept as copies: a step that leaves no particle alive must leave the box as it was instead of
    // resetting it.
    const BUVector3 min = e.boxMin, max = e.boxMax;
    killAll = true;
    emitter->UpdateParticles(0.1f, false);
    EXPECT_EQ(e.liveCount, 0u);
    EXPECT_EQ(e.boxMin, min);
    EXPECT_EQ(e.boxMax, max);
    emitter->Unregister(false);
}

TEST_F(GOEmitterSimulationTest, TheLogicHearsOfBirthsDeathsAndTheEnginesUpdate)
{
    TypeLiving(0.15f, 0.15f);
    EmissionFields fields = Emission(10.0f, 4);
    fields.flags = GOEmitterData::kFlagPostUpdate;
    GOEmitter* emitter = Registered({fields});
    // Deaths and births are reported on request; the message after the engine's update comes from
    // the emission's own flag.
    emitter->emitterFlags |= GOEmitterBC::kFlagTellDeaths | GOEmitterBC::kFlagTellEmissions;
    mEmitterLogic.mMessages.clear();
    // Births at 0 and 0.1 s; the first dies at 0.15 s.
    emitter->UpdateParticles(0.05f, false);
    // The time is now 0.15 s, so the first particle is exactly as old as its life and not yet
    // reported dead.
    emitter->UpdateParticles(0.1f, false);
    emitter->UpdateParticles(0.05f, false);
    // A step reports deaths (106) first, then the update (31), then births (107). The first two
    // steps have no death, the third has no birth.
    EXPECT_EQ(mEmitterLogic.Ids(), (std::vector<unsigned>{31, 107, 31, 107, 106, 31}));
    EXPECT_EQ(mEmitterLogic.mMessages[4].died.died, 1u);
    // Sent after the death was counted, so one of the two particles remains.
    EXPECT_EQ(mEmitterLogic.mMessages[5].update.live, 1u);
    emitter->Unregister(false);
}

// Emissions at the origin with a scale of 2; pitch and yaw 0 send every
// particle up at its speed.
TEST_F(GOEmitterSimulationTest, ParticlesStartOnTheirShapes)
{
    TypeLiving(10.0f, 10.0f);
    constexpr float kScale = 2.0f;
    // The shapes are given before scaling, the checks after it: radius 1.5 becomes 3, the box (1,
    // 2, 3) reaches 2, 4 and 6 from its centre, and the disc's radii 1 and 2 become 2 and 4.
    const struct Case {
        const char* name;
        uint32_t flags;
        Vec3 shape;
        std::function<bool(const BUVector3&)> onShape;
    } cases[] = {
        {"inside a sphere",
         GOEmitterData::kFlagSphere,
         {1.5f, 0, 0},
         [](const BUVector3& p) { return p.Length() <= 3.0f + kEps; }},
        {"on a sphere",
         GOEmitterData::kFlagSphere | GOEmitterData::kFlagSurface,
         {1.5f, 0, 0},
         [](const BUVector3& p) { return std::fabs(p.Length() - 3.0f) < kEps; }},
        {"inside a box",
         GOEmitterData::kFlagBox,
         {1, 2, 3},
         [](const BUVector3& p) { return std::fabs(p.x) <= 2 && std::fabs(p.y) <= 4 && std::fabs(p.z) <= 6; }},
        {"on a box",
         GOEmitterData::kFlagBox | GOEmitterData::kFlagSurface,
         {1, 2, 3},
         [](const BUVector3& p) {
             // Counts the face planes the point lies on; an edge or a corner gives more than one.
             const int faces = (std::fabs(std::fabs(p.x) - 2) < kEps) + (std::fabs(std::fabs(p.y) - 4) < kEps) +
                               (std::fabs(std::fabs(p.z) - 6) < kEps);
             // The bounds are needed as well, since a face's plane goes on beyond the box.
             return faces >= 1 && std::fabs(p.x) <= 2 + kEps && std::fabs(p.y) <= 4 + kEps &&
                    std::fabs(p.z) <= 6 + kEps;
         }},
        {"on a disc's edge",
         GOEmitterData::kFlagDisc | GOEmitterData::kFlagSurface,
         {1, 2, 0},
         [](const BUVector3& p) { return p.y == 0.0f && p.Length() >= 2 - kEps && p.Length() <= 4 + kEps; }},
        {"inside a disc",
         GOEmitterData::kFlagDisc,
         {1, 2, 0},
         [](const BUVector3& p) { return p.y == 0.0f && p.Length() <= 4 + kEps; }},
    };
    for (const Case& c : cases) {
        // 6.4 a second for 10 s need 64 slots, so the 64 emissions below fill the ring once and
        // particle i sits in slot i.
        EmissionFields fields = Emission(6.4f, 64);
        fields.flags = c.flags;
        fields.shape = c.shape;
        fields.scale = kScale;
        fields.speed = {1.0f, 1.0f};
        GOEmitter* emitter = Registered({fields});
        emitter->emitterFlags |= GOEmitterBC::kFlagEmissionStopped;
        unsigned onShape = 0;
        for (unsigned i = 0; i < 64; ++i) {
            // Without a position and velocity passed in, the emission takes them from its shape
            // and speed.
            emitter->Emit(0.0f, 0, nullptr, nullptr);
            const APIParticleData& particle = emitter->GetEmission(0)->particles[i];
            // Positions are counted and checked once for each case, so a wrong shape gives one
            // failure instead of 64.
            onShape += c.onShape(particle.position);
            EXPECT_NEAR(particle.velocity.y, kScale, kEps) << c.name;
            EXPECT_NEAR(particle.halfAxisA.x, 0.5f, kEps) << c.name;
        }
        EXPECT_EQ(onShape, 64u) << c.name;
        emitter->Unregister(false);
    }
}

// Along a spline from (0, 0, 0) to (10, 0, 0): somewhere on its length, plus
// the origin and an offset up to the shape's size, or exactly the size on the
// surface flag; the spline's emission takes no sphere, box or disc offset.
TEST_F(GOEmitterSimulationTest, ParticlesStartAlongTheirSpline)
{
    TypeLiving(10.0f, 10.0f);
    std::vector<BSplinePoint> nodes(2);
    // Both handles lie on the end point itself, which keeps the curve straight and its length at
    // 10.
    nodes[1].position = nodes[1].incoming = nodes[1].outgoing = BUVector3(10, 0, 0);
    BSplineDefinition definition;
    // Points into the vector, which is declared before the spline and so outlives it.
    definition.points = nodes.data();
    definition.pointCount = static_cast<uint32_t>(nodes.size());
    definition.samplesPerSegment = 3;
    GOSpline spline(GOGameObj::kNoName);
    spline.LoadDynamic(definition, 0);
    ASSERT_NEAR(spline.length, 10.0f, kEps);
    const BUVector3 origin(0, 5, 0), size(1, 2, 3);
    const struct Case {
        const char* name;
        uint32_t flags;
    } cases[] = {{"within the size", GOEmitterData::kFlagSpline | GOEmitterData::kFlagSphere},
                 {"at the size", GOEmitterData::kFlagSpline | GOEmitterData::kFlagSphere | GOEmitterData::kFlagSurface}};
    for (const Case& c : cases) {
        EmissionFields fields = Emission(6.4f, 64);
        fields.flags = c.flags;
        fields.shape = {size.x, size.y, size.z};
        fields.origin = {origin.x, origin.y, origin.z};
        GOEmitter* emitter = Registered({fields});
        emitter->emitterFlags |= GOEmitterBC::kFlagEmissionStopped;
        GOEmitterData* emission = emitter->GetEmission(0);
        // Set directly on the emission. The spline is local to this test, so the pointer is taken
        // out again before the emitter is unregistered.
        emission->spline = &spline;
        // The limits start crossed, so the samples themselves pull them to the range they cover.
        float lowest = spline.length, highest = 0.0f;
        for (unsigned i = 0; i < 64; ++i) {
            emitter->Emit(0.0f, 0, nullptr, nullptr);
            const BUVector3 offset = emission->particles[i].position - origin;
            // On the surface the x offset is exactly 1 and can be subtracted. Otherwise an unknown
            // part from 0 to 1 stays in, which is why the upper bound below is 10 + 1.
            const float along = offset.x - (c.flags & GOEmitterData::kFlagSurface ? size.x : 0.0f);
            lowest = std::min(lowest, along);
            highest = std::max(highest, along);
            if (c.flags & GOEmitterData::kFlagSurface) {
                EXPECT_NEAR(offset.y, size.y, kEps) << c.name;
                EXPECT_NEAR(offset.z, size.z, kEps) << c.name;
                // The exact values are checked already, so the ranges below are left to the other
                // case.
                continue;
            }
            EXPECT_GE(offset.y, 0.0f) << c.name;
            EXPECT_LE(offset.y, size.y) << c.name;
            EXPECT_GE(offset.z, 0.0f) << c.name;
            EXPECT_LE(offset.z, size.z) << c.name;
        }
        EXPECT_GE(lowest, -kEps) << c.name;
        EXPECT_LE(highest, spline.length + size.x + kEps) << c.name;
        // The bounds alone would accept particles gathered at one point. The x offset can spread
        // them by no more than 1, so a spread above 5 has to come from the spline.
        EXPECT_GT(highest - lowest, spline.length / 2) << c.name << ": spread along the spline";
        emission->spline = nullptr;
        emitter->Unregister(false);
    }
}

// Key alphas 1, 1, 0, 0 at 0, 0.25, 0.5 and 0.75 of the life; key scales of
// length 1.
TEST_F(GOEmitterSimulationTest, ASphereTouchesOnlyParticlesOpaqueEnoughAtTheirAge)
{
    ParticleTypeFields fields;
    fields.lifeMin = fields.lifeMax = 1.0f;
    for (unsigned k = 0; k < 4; ++k) {
        fields.keyPairs[k] = {1.0f, 0.0f};
        fields.keyColours[k] = {1, 1, 1, k < 2 ? 1.0f : 0.0f};
    }
    Type(fields);
    GOEmitter* emitter = Registered({Emission(4.0f, 4)});
    emitter->emitterFlags |= GOEmitterBC::kFlagEmissionStopped;
    const BUVector3 at(10, 0, 0), still(0, 0, 0);
    emitter->Emit(0.0f, 0, &at, &still);
    EmitterCollideParams query;
    query.radius = 0.5f;
    // The sphere is 1.4 from the particle at x = 10, within reach of its radius 0.5 plus the
    // particle's 1.
    query.centre[0] = 11.4f;
    query.flags = EmitterCollideParams::kFlagThreshold;
    query.threshold = 0.5f;
    // At age 0.1 the alpha lies between two keys of 1, above the threshold of 0.5.
    emitter->UpdateParticles(0.1f, false);
    EXPECT_TRUE(emitter->IsCollidingWith(&query));
    // The age is now 0.7, between two keys of 0, so the particle is in reach but too faint.
    emitter->UpdateParticles(0.6f, false);
    EXPECT_FALSE(emitter->IsCollidingWith(&query));
    // Without the threshold flag the alpha no longer counts, and the same sphere touches again.
    query.flags = 0;
    EXPECT_TRUE(emitter->IsCollidingWith(&query));
    // A distance of 1.6 is beyond the reach of 1.5.
    query.centre[0] = 11.6f;
    EXPECT_FALSE(emitter->IsCollidingWith(&query));
    emitter->flags &= ~GOGameObj::kFlagInRange;
    // The sphere now sits on the particle's centre, so a miss can come from nothing but the
    // cleared range flag.
    query.centre[0] = 10.0f;
    EXPECT_FALSE(emitter->IsCollidingWith(&query));
    emitter->Unregister(false);
}

} // namespace

} // namespace GOEmitterSimulationTest_cpp
