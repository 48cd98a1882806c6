// Particle runs frame by frame against approved traces: each emission's
// settings after loading, then every living slot's age, life, position and
// velocity after each step, with the engine's random numbers seeded. One
// trace for the emission timers, one for the shapes particles start on,
// one for the force fields; and the update throttling of an emitter a
// scripted camera sees and loses as it passes.
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "Engine/GameObj/APIEmitterField_Base.h"
#include "Engine/GameObj/GOSpline.h"
#include "GOEmitterTestFixture.h"
#include "support/GoldenText.h"

namespace GOEmitterGoldenTest_cpp {

using namespace romwriter;
using golden::Fixed;

namespace {

// Set again before each run, so that a trace does not depend on how many random numbers earlier
// runs drew.
constexpr uint32_t kSeed = 4321;
// One full turn in radians, so that the yaw range covers every direction around the axis.
constexpr float kTurn = 6.2831853f;

// One emitter run: a particle type, a single emission, its fields and the frame steps. Run turns
// it into text under its name.
struct Case {
    const char* name;
    ParticleTypeFields type;
    EmissionFields emission;
    std::vector<FieldFields> fields;
    // The step of each frame.
    std::vector<float> steps;
    // Set for the shapes that need a path; Run then attaches the shared spline to the emission.
    bool spline = false;
};

ParticleTypeFields Living(float lifeMin, float lifeMax)
{
    ParticleTypeFields type;
    type.lifeMin = lifeMin;
    type.lifeMax = lifeMax;
    return type;
}

// Upwards within half a radian, all round, at a speed of 1 to 2.
EmissionFields Spraying(float rate, uint32_t capacity)
{
    EmissionFields emission;
    emission.rate = rate;
    emission.capacity = capacity;
    emission.pitch = {0.0f, 0.5f};
    emission.yaw = {0.0f, kTurn};
    emission.speed = {1.0f, 2.0f};
    return emission;
}

std::vector<float> Steps(unsigned count, float step)
{
    return std::vector<float>(count, step);
}

FieldFields Field(EmitterField_FieldType_e kind, std::vector<float> params)
{
    FieldFields field;
    field.kindCode = kFieldKindCodeBase + kind;
    field.params = std::move(params);
    return field;
}

std::string Vector(const BUVector3& v)
{
    return Fixed(v.x) + " " + Fixed(v.y) + " " + Fixed(v.z);
}

// Turns cases into trace text. RunAll gives each case its own particle type and calls Run, which
// registers an emitter, steps it and prints its state after each step. The spline is made on first
// use and shared by the runs of a test.
class GOEmitterGoldenTest : public GOEmitterTestFixture {
protected:
    void TearDown() override
    {
        // The fixture is torn down first, so that the spline outlives whatever might still refer
        // to it.
        GOEmitterTestFixture::TearDown();
        delete mSpline;
        mSpline = nullptr;
    }

    // From (0, 0, 0) to (10, 0, 0).
    GOSpline* Spline()
    {
        if (mSpline != nullptr)
            return mSpline;
        std::vector<BSplinePoint> nodes(2);
        // Both handles sit on the node itself, as they do for the first node left at its defaults,
        // so the path is a straight line.
        nodes[1].position = nodes[1].incoming = nodes[1].outgoing = BUVector3(10, 0, 0);
        BSplineDefinition definition;
        definition.points = nodes.data();
        definition.pointCount = static_cast<uint32_t>(nodes.size());
        definition.samplesPerSegment = 3;
        mSpline = new GOSpline(GOGameObj::kNoName);
        mSpline->LoadDynamic(definition, 0);
        return mSpline;
    }

    // Calls UpdateParticles directly, so each step of the case is simulated in full, without the
    // throttling that Update applies.
    std::string Run(const Case& c, uint32_t typeCrc)
    {
        Type(c.type, typeCrc);
        EmissionFields emission = c.emission;
        emission.typeCrc = typeCrc;
        // Seeded before registration, so that numbers drawn while the emitter is being set up
        // repeat as well.
        BURandSeed() = kSeed;
        GOEmitter* emitter = Registered({emission}, c.fields);
        GOEmitterData& e = *emitter->GetEmission(0);
        // The spline is attached after loading but before the first step, since particles are
        // placed on it as they are emitted.
        if (c.spline)
            e.spline = Spline();
        std::string trace = std::string("== ") + c.name + "\n";
        // Printed before any step, so that a difference in loading shows up apart from one in the
        // simulation.
        trace += "capacity " + std::to_string(e.capacity) + " rate " + Fixed(e.rate) + " period " + Fixed(e.period) +
                 " burst " + std::to_string(e.burst) + " delay " + Fixed(e.delay) + " duration " + Fixed(e.duration) +
                 " flags " + std::to_string(e.flags) + "\n";
        float time = 0.0f;
        for (size_t frame = 0; frame < c.steps.size(); ++frame) {
            emitter->UpdateParticles(c.steps[frame], false);
            time += c.steps[frame];
            trace += "frame " + std::to_string(frame + 1) + " t " + Fixed(time) + " live " +
                     std::to_string(e.liveCount) + " next " + std::to_string(e.nextSlot) + " finished " +
                     std::to_string((e.flags & GOEmitterData::kFlagFinished) != 0) + "\n";
            // Walks the whole ring rather than liveCount slots, because living particles can sit
            // anywhere in it with free slots between them.
            for (uint32_t slot = 0; slot < e.capacity; ++slot) {
                const APIParticleData& p = e.particles[slot];
                // A negative age marks a free slot, whose other values mean nothing and must stay
                // out of the trace.
                if (p.age < 0.0f)
                    continue;
                trace += "  " + std::to_string(slot) + " age " + Fixed(p.age) + " life " + Fixed(p.life) + " at " +
                         Vector(p.position) + " v " + Vector(p.velocity) + "\n";
            }
        }
        // The spline belongs to the test, so the emission lets go of it before the emitter is
        // unregistered.
        e.spline = nullptr;
        emitter->Unregister(false);
        return trace;
    }

    std::string RunAll(const std::vector<Case>& cases)
    {
        std::string trace;
        // Case 0 gets kType + 1, case 1 gets kType + 2 and so on. No two cases share a type, and
        // kType itself stays free for TypeLiving.
        for (size_t i = 0; i < cases.size(); ++i)
            trace += Run(cases[i], kType + 1 + static_cast<uint32_t>(i));
        return trace;
    }

    GOSpline* mSpline = nullptr;
};

constexpr const char* kFolder = "tests/Engine/GameObj/golden";

TEST_F(GOEmitterGoldenTest, TimersEmitAsApproved)
{
    std::vector<Case> cases;
    // 26 due in the first step, of which only the ring's 10 are kept.
    cases.push_back({"catch-up into a full ring", Living(1.0f, 1.0f), Spraying(100.0f, 10), {}, {0.255f}});
    // Keeps the long first step of 0.255 s and adds five of 0.05 s, which show how the full ring
    // goes on after the catch-up.
    cases.back().steps.resize(6, 0.05f);
    {
        // With a rate of 0 only the burst can emit. Four steps of 0.25 s reach the delay of 1 s,
        // and two more show that no second burst follows.
        EmissionFields burst = Spraying(0.0f, 8);
        burst.burst = 5;
        burst.delay = 1.0f;
        cases.push_back({"one burst after the delay", Living(2.0f, 3.0f), burst, {}, Steps(6, 0.25f)});
    }
    {
        // A rate of 4 spaces the bursts 0.25 s apart, so several fall within the run of 0.8 s.
        // Lives of 0.4 to 0.6 s let the first particles die before it ends.
        EmissionFields bursts = Spraying(4.0f, 16);
        bursts.burst = 3;
        cases.push_back({"bursts at a rate", Living(0.4f, 0.6f), bursts, {}, Steps(8, 0.1f)});
    }
    {
        // Delay and duration add up to 0.5 s and the run lasts 0.8 s, so the trace goes past the
        // end of the first window and shows the loop.
        EmissionFields loop = Spraying(10.0f, 8);
        loop.flags = GOEmitterData::kFlagLoop;
        loop.delay = 0.2f;
        loop.duration = 0.3f;
        cases.push_back({"a looping window", Living(0.2f, 0.3f), loop, {}, Steps(16, 0.05f)});
    }
    // At a rate of 20, particles are due every 0.05 s but steps take 0.1 s. One that is 0.05 s
    // overdue with a life of 0.02 s is already past its end when the step emits it.
    cases.push_back(
        {"lives shorter than their overdue time", Living(0.02f, 0.12f), Spraying(20.0f, 8), {}, Steps(4, 0.1f)});
    // All traces are compared as one text, so the order of the cases is part of the approved file.
    golden::ExpectText(kFolder, "EmitterTimers.txt", RunAll(cases));
}

TEST_F(GOEmitterGoldenTest, ShapesPlaceParticlesAsApproved)
{
    // The rows fill only the sizes their shape needs: one for a sphere, two for a disc, three for
    // a box. The surface flag is added to a shape's own flag and moves the start from the inside
    // to the edge.
    const struct Shape {
        const char* name;
        uint32_t flags;
        Vec3 size;
        bool spline;
    } shapes[] = {
        {"inside a sphere", GOEmitterData::kFlagSphere, {1.5f, 0, 0}, false},
        {"on a sphere", GOEmitterData::kFlagSphere | GOEmitterData::kFlagSurface, {1.5f, 0, 0}, false},
        {"inside a box", GOEmitterData::kFlagBox, {1, 2, 3}, false},
        {"on a box", GOEmitterData::kFlagBox | GOEmitterData::kFlagSurface, {1, 2, 3}, false},
        {"inside a disc", GOEmitterData::kFlagDisc, {1, 2, 0}, false},
        {"on a disc's edge", GOEmitterData::kFlagDisc | GOEmitterData::kFlagSurface, {1, 2, 0}, false},
        {"along a spline", GOEmitterData::kFlagSpline | GOEmitterData::kFlagSphere, {1, 2, 3}, true},
        {"along a spline at the size",
         GOEmitterData::kFlagSpline | GOEmitterData::kFlagSphere | GOEmitterData::kFlagSurface,
         {1, 2, 3},
         true},
    };
    std::vector<Case> cases;
    for (const Shape& shape : shapes) {
        EmissionFields emission = Spraying(10.0f, 8);
        emission.flags = shape.flags;
        emission.shape = shape.size;
        // A scale of 1 would hide whether scaling reaches the placement; 2 makes it show in the
        // positions.
        emission.scale = 2.0f;
        // Lives of 2 s outlast the run of 0.4 s, and a rate of 10 asks for about four particles in
        // that time, so the ring of 8 neither loses nor reuses any.
        cases.push_back({shape.name, Living(2.0f, 2.0f), emission, {}, Steps(4, 0.1f), shape.spline});
    }
    golden::ExpectText(kFolder, "EmitterShapes.txt", RunAll(cases));
}

TEST_F(GOEmitterGoldenTest, FieldsMoveParticlesAsApproved)
{
    FieldFields worldGravity = Field(EMITTER_FIELD_GRAVITY, {10.0f});
    worldGravity.frameMode = 1;
    // World gravity should ignore this sideways direction, so any drift along x that it caused
    // would change the trace.
    worldGravity.direction = {1.0f, 0.0f, 0.0f};
    FieldFields emissionGravity = Field(EMITTER_FIELD_GRAVITY, {10.0f});
    emissionGravity.direction = {0.0f, 0.0f, 1.0f};
    // Max speed, strength, near, far.
    FieldFields fan = Field(EMITTER_FIELD_FAN, {3.0f, 10.0f, 0.5f, 2.0f});
    fan.direction = {1.0f, 0.0f, 0.0f};
    FieldFields boundedRadial = Field(EMITTER_FIELD_RADIAL, {10.0f});
    // Pulls only the particles within 0.3 of a point beside its centre.
    boundedRadial.boundKind = 2;
    // With offset and radius both 0.3, the bound spans x from 0 to 0.6 and just touches the
    // field's centre. Particles that start at negative x lie outside it and are not pulled there.
    boundedRadial.sphereOffset = {0.3f, 0.0f, 0.0f};
    boundedRadial.sphereRadius = 0.3f;
    const struct Kind {
        const char* name;
        FieldFields field;
    } kinds[] = {
        {"world gravity", worldGravity},
        {"gravity along its direction", emissionGravity},
        {"fan with a speed cap", fan},
        {"drag", Field(EMITTER_FIELD_DRAG, {4.0f, 5.0f, 0.0f})},
        {"radial", Field(EMITTER_FIELD_RADIAL, {10.0f})},
        {"radial within a sphere", boundedRadial},
        {"vortex with a speed cap", Field(EMITTER_FIELD_VORTEX, {10.0f, 2.0f, 2.5f})},
    };
    std::vector<Case> cases;
    for (const Kind& kind : kinds) {
        EmissionFields emission = Spraying(10.0f, 8);
        emission.flags = GOEmitterData::kFlagSphere;
        // Starting inside a sphere of radius 0.5 spreads the particles over different distances
        // and sides, which the fan, radial and vortex fields depend on.
        emission.shape = {0.5f, 0, 0};
        cases.push_back({kind.name, Living(1.0f, 1.0f), emission, {kind.field}, Steps(6, 0.1f)});
    }
    golden::ExpectText(kFolder, "EmitterFields.txt", RunAll(cases));
}

// A scripted run past an emitter: the main camera sees it for five frames,
// then not for five, while it comes near and goes away again. Seen, it
// waits 0.1 s close by, 0.5 s at 20 units, 1 s at 40 and is not simulated
// beyond 60; unseen, twice as long at each distance, without a cut-off.
TEST_F(GOEmitterGoldenTest, UpdateFrequencyFollowsTheScriptedVisibilityAsApproved)
{
    TypeLiving(100.0f, 100.0f);
    mCameras->Place(0, BUVector3(0, 0, 0), 1.0f);
    mCameras->mMgr.Clip();
    // The script below marks the emitter as seen through bit 0, which works only if the main
    // camera owns that bit.
    ASSERT_EQ(mCameras->mMgr.GetMainCamVisibilityMask(), 0x1u);
    EmissionFields fields = Spraying(10.0f, 100);
    fields.typeCrc = kType;
    // Pairs of distance and delay, closed by the cut-off distance. The first curve serves while
    // the emitter is seen and the second while it is not; there the final 0 means no cut-off.
    fields.curves[0].values = {0.0f, 0.1f, 20.0f, 0.5f, 40.0f, 1.0f, 60.0f};
    fields.curves[1].values = {0.0f, 0.2f, 20.0f, 1.0f, 40.0f, 2.0f, 0.0f};
    // The C library's generator is seeded along with the engine's, so that draws from either one
    // repeat.
    std::srand(kSeed);
    BURandSeed() = kSeed;
    GOEmitter* emitter = Registered({fields});
    GRClipEntryBoxObj* entry = emitter->clipBox.GetEntry();
    ASSERT_NE(entry, nullptr);
    // Comes in from 70 to 2 at frames 12 and 13, goes back out to 70 by frame 24, then returns
    // faster to 5. Both curves are thus met at near and far distances.
    const float distances[] = {70, 62, 55, 48, 41, 34, 27, 20, 14, 8,  4,  2,  2,  4,  8,
                               14, 20, 27, 34, 41, 48, 55, 62, 70, 70, 62, 50, 30, 10, 5};
    constexpr float kStep = 1.0f / 30.0f;
    std::string trace;
    for (size_t frame = 0; frame < std::size(distances); ++frame) {
        // Frames 1 to 5 are seen, 6 to 10 unseen, 11 to 15 seen again, and so on.
        const bool seen = (frame / 5) % 2 == 0;
        // Visibility and distance are written straight into the clip entry and must be there
        // before Update, which chooses the delay from them. No clipping runs inside the loop, so
        // the values stand.
        entry->muiVisibleCamMask = seen ? 1 : 0;
        entry->mfNearestDistance = distances[frame];
        const uint32_t counter = emitter->particleCounters[0];
        const float timer = emitter->GetEmission(0)->timer;
        emitter->Update(kStep);
        const GEUpdateFrequencyData& f = emitter->emitterFrequency;
        // Update does not report whether it simulated, so a change in the emission's timer or in
        // the particle counter since just before the call is taken as proof.
        const bool simulated = emitter->GetEmission(0)->timer != timer || emitter->particleCounters[0] != counter;
        trace += "frame " + std::to_string(frame + 1) + (seen ? " seen" : " unseen") + " at " +
                 Fixed(distances[frame]) + (simulated ? " simulated" : " waits") + " gathered " +
                 Fixed(f.mfAccumulatedTime) + " delays " + Fixed(f.mfDelayA) + " " + Fixed(f.mfDelayB) +
                 " last distance " + Fixed(f.mfLastDistance) + " flags " +
                 std::to_string(emitter->emitterFrequencyFlags) + " live " +
                 std::to_string(emitter->GetEmission(0)->liveCount) + "\n";
    }
    emitter->Unregister(false);
    golden::ExpectText(kFolder, "EmitterUpdateFrequency.txt", trace);
}

} // namespace

} // namespace GOEmitterGoldenTest_cpp
