// The emitter object: emission records and their capacity rules, copies
// and instances, registration with the visibility manager, the throttled
// update and reloads that keep the particles.
#include <cfloat>

#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/APIEmitterField_Base.h"
#include "Engine/GameObj/EmissionParams.h"
#include "Engine/Graphics/Clipping/GRClipTreeNode.h"
#include "GOEmitterTestFixture.h"

namespace GOEmitterTest_cpp {

using namespace romwriter;

namespace {

class GOEmitterTest : public GOEmitterTestFixture {};

TEST_F(GOEmitterTest, EmissionRecordsGiveCapacityRateDistancesAndPrewarm)
{
    // The type is loaded before any emitter, since each emission must hold it right after loading.
    // Its longest life, 2 s, is what the rate is multiplied by below.
    TypeLiving(1.0f, 2.0f);
    struct Case {
        const char* name;
        float rate;
        uint32_t burst;
        uint32_t capacity;
        float farDistance, farFade, nearFade, prewarm, duration;
        uint32_t wantCapacity;
        float wantPeriod, wantFar, wantFarFade, wantNear, wantPrewarm;
    };
    // Worked values: 10 particles a second living up to 2 s need 20 slots, fewer than the 50 asked
    // for, and the period is 1 / 10 = 0.1 s. With a burst of 4 the ring becomes 81, so the
    // record's 50 is no upper limit there. A rate of 0 gives period 0 instead of a division. A far
    // distance of 10 without fade becomes 10.001 with a fade of 0.001, and a prewarm of 5 s is cut
    // to the duration of 2 s.
    const Case cases[] = {
        {"rate bounds the ring", 10.0f, 0, 50, 10.0f, 1.0f, 1.0f, 0.0f, 0.0f, 20, 0.1f, 10.0f, 1.0f, 0.0f, 0.0f},
        {"bursts widen it", 10.0f, 4, 50, 10.0f, 1.0f, 1.0f, 0.0f, 0.0f, 81, 0.1f, 10.0f, 1.0f, 0.0f, 0.0f},
        {"one burst without rate", 0.0f, 3, 5, 10.0f, 1.0f, 1.0f, 0.0f, 0.0f, 5, 0.0f, 10.0f, 1.0f, 0.0f, 0.0f},
        {"no far distance", 10.0f, 0, 50, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 20, 0.1f, FLT_MAX, FLT_MAX, 0.0f, 0.0f},
        {"far without fade", 10.0f, 0, 50, 10.0f, 0.0f, 1.0f, 0.0f, 0.0f, 20, 0.1f, 10.001f, 0.001f, 0.0f, 0.0f},
        {"fade without far", 10.0f, 0, 50, 0.0f, 2.0f, 1.0f, 0.0f, 0.0f, 20, 0.1f, FLT_MAX, 2.0f, 0.0f, 0.0f},
        {"near off", 10.0f, 0, 50, 10.0f, 1.0f, 0.0f, 0.0f, 0.0f, 20, 0.1f, 10.0f, 1.0f, -FLT_MAX, 0.0f},
        {"prewarm within the window", 10.0f, 0, 50, 10.0f, 1.0f, 1.0f, 5.0f, 2.0f, 20, 0.1f, 10.0f, 1.0f, 0.0f, 2.0f},
    };
    for (const Case& c : cases) {
        EmissionFields fields = Emission(c.rate, c.capacity);
        fields.burst = c.burst;
        fields.farDistance = c.farDistance;
        fields.farFade = c.farFade;
        fields.nearFade = c.nearFade;
        fields.prewarm = c.prewarm;
        fields.duration = c.duration;
        const GOEmitter* emitter = Loaded({fields});
        const GOEmitterData& e = *emitter->GetEmission(0);
        EXPECT_EQ(e.capacity, c.wantCapacity) << c.name;
        EXPECT_NEAR(e.period, c.wantPeriod, kEps) << c.name;
        EXPECT_FLOAT_EQ(e.farDistance, c.wantFar) << c.name;
        EXPECT_FLOAT_EQ(e.farFade, c.wantFarFade) << c.name;
        EXPECT_FLOAT_EQ(e.nearDistance, c.wantNear) << c.name;
        // The near fade follows the near distance: a record with near fade 0 turns both into
        // -FLT_MAX, otherwise the distance is 0 and the fade is the record's own.
        EXPECT_FLOAT_EQ(e.nearFade, c.wantNear == 0.0f ? c.nearFade : -FLT_MAX) << c.name;
        EXPECT_FLOAT_EQ(e.prewarm, c.wantPrewarm) << c.name;
        EXPECT_FLOAT_EQ(emitter->clipDistance, c.wantFar) << c.name;
        EXPECT_EQ(emitter->emissionCount, 1u) << c.name;
        // The lookup hands out a reference of its own. The emission holds the same pointer, so
        // releasing through it gives that extra reference back and leaves the emission's in place.
        EXPECT_EQ(e.particleType, mResources->GetResourceByCRC(CM_RESOURCE_PARTICLE_TYPE, kType, false)) << c.name;
        e.particleType->Release();
    }
}

TEST_F(GOEmitterTest, AnEmissionWithoutItsTypeKeepsItsCapacityAndIsNotUpdated)
{
    // No type is loaded first, so the emission finds none. Without a life to multiply by the rate,
    // the capacity stays at the record's 50.
    GOEmitter* emitter = Registered({Emission(10.0f, 50)});
    const GOEmitterData& e = *emitter->GetEmission(0);
    EXPECT_EQ(e.particleType, nullptr);
    EXPECT_EQ(e.capacity, 50u);
    // At 10 a second this step would emit if the type were there. Live reads all 50 slots, so it
    // also relies on the ring existing without a type.
    emitter->UpdateParticles(1.0f, false);
    EXPECT_EQ(Live(e), 0u);
    emitter->Unregister(false);
}

TEST_F(GOEmitterTest, RegistrationLinksTheEntryOnlyWithARenderMaskAndUnregistrationReturnsIt)
{
    TypeLiving(1.0f, 1.0f);
    GOEmitter* hidden = Loaded({Emission(10.0f, 10)});
    // The mask is cleared before registration: the emitter still gets an entry, its ring and the
    // notify flag, but the entry stays out of the clip tree.
    hidden->clipBox.muiRenderCamMask = 0;
    Register(hidden);
    ASSERT_NE(hidden->clipBox.mpEntry, nullptr);
    EXPECT_EQ(hidden->clipBox.mpEntry->mpNode, nullptr);
    EXPECT_NE(hidden->flags & GOGameObj::kFlagNotifyUpdateFrame, 0u);
    EXPECT_NE(hidden->GetEmission(0)->particles, nullptr);

    // Changing the mask of a registered emitter links or unlinks its existing entry at once. Going
    // back to 0 takes it off its node without giving the entry up.
    hidden->SetRenderCamMask(15);
    EXPECT_EQ(hidden->clipBox.mpEntry->mpNode, gpClippingMgrPtr->GetClipTree().GetRoot());
    EXPECT_EQ(hidden->clipBox.muiRenderCamMask, 15u);
    hidden->SetRenderCamMask(0);
    EXPECT_EQ(hidden->clipBox.mpEntry->mpNode, nullptr);

    hidden->Unregister(false);
    EXPECT_EQ(hidden->clipBox.mpEntry, nullptr);
    EXPECT_EQ(hidden->GetEmission(0)->particles, nullptr);
    EXPECT_EQ(hidden->flags & GOGameObj::kFlagNotifyUpdateFrame, 0u);
}

TEST_F(GOEmitterTest, ACopyOfAnInstancedEmitterIsAnInstanceWithoutFields)
{
    TypeLiving(1.0f, 1.0f);
    FieldFields gravity;
    gravity.kindCode = kFieldKindCodeBase + EMITTER_FIELD_GRAVITY;
    gravity.params = {9.8f};
    GOEmitter* source = Loaded({Emission(10.0f, 10)}, {gravity});
    // This source flag alone makes Copy produce an instance, although the argument that asks for
    // one is false. The hidden flag is set to show that the instance does not inherit it.
    source->emitterFlags |= GOEmitterBC::kFlagCopiesAsInstances | GOEmitterBC::kFlagHidden;
    GOEmitter* copy = static_cast<GOEmitter*>(source->Copy(nullptr, false, kPackage, nullptr));
    // The fixture deletes emitters from the back of this list, so a copy pushed after its source
    // goes first. An instance needs that order, as its source cannot be deleted while it exists.
    mEmitters.push_back(copy);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->sourceEmitter, source);
    EXPECT_EQ(copy->emitterFlags, GOEmitterBC::kFlagInstance | GOEmitterBC::kFlagTypePlain);
    EXPECT_NE(copy->GetEmission(0)->flags & GOEmitterData::kFlagLocal, 0u);
    EXPECT_EQ(copy->GetEmission(0)->nextSlot, GOEmitterBC::kNoSlot);
    // The loop runs one slot past the last field, so an index out of range must answer -1 as well.
    for (unsigned slot = 0; slot < GOEmitterBC::kMaxFields + 1; ++slot)
        EXPECT_EQ(copy->GetFieldType(slot), -1) << slot;
    EXPECT_EQ(source->GetFieldType(0), int32_t(EMITTER_FIELD_GRAVITY));
    EXPECT_FALSE(source->CanBeDeleted());
    EXPECT_EQ(source->instanceCount, 1u);
}

TEST_F(GOEmitterTest, APlainCopyHasItsOwnRingTypeReferenceAndClonedFields)
{
    RZParticleType* type = TypeLiving(1.0f, 1.0f);
    FieldFields drag;
    drag.kindCode = kFieldKindCodeBase + EMITTER_FIELD_DRAG;
    drag.params = {1.0f, 2.0f, 3.0f};
    GOEmitter* source = Registered({Emission(10.0f, 10)}, {drag});
    // Counted once the source holds its reference, so the one added afterwards belongs to the
    // copy's emission.
    const int32_t refs = type->GetRefCount();
    GOEmitter* copy = static_cast<GOEmitter*>(source->Copy(nullptr, false, kPackage, nullptr));
    mEmitters.push_back(copy);
    EXPECT_EQ(copy->sourceEmitter, nullptr);
    EXPECT_EQ(type->GetRefCount(), refs + 1);
    EXPECT_NE(copy->GetEmission(0)->particles, nullptr);
    EXPECT_NE(copy->GetEmission(0)->particles, source->GetEmission(0)->particles);
    EXPECT_EQ(copy->GetFieldType(0), int32_t(EMITTER_FIELD_DRAG));
    EXPECT_NE(copy->fields[0], source->fields[0]);
    EXPECT_EQ(copy->enabledFields, source->enabledFields);
    // A plain copy is not counted as an instance, so it does not hold its source back from
    // deletion.
    EXPECT_TRUE(source->CanBeDeleted());
    source->Unregister(false);
}

// An instance shows the source's world particles in its own frame; made
// independent it keeps them where it showed them.
TEST_F(GOEmitterTest, ClearingTheInstanceFlagMovesTheShownParticlesIntoTheWorld)
{
    TypeLiving(10.0f, 10.0f);
    GOEmitter* source = Registered({Emission(10.0f, 10)});
    // Due at once, then every 0.1 s.
    source->UpdateParticles(0.35f, false);
    // Emissions at 0, 0.1, 0.2 and 0.3 s make four. The step ends halfway to the fifth, so
    // rounding cannot change the count, and with lives of 10 s none has died.
    ASSERT_EQ(Live(*source->GetEmission(0)), 4u);
    GOEmitter* instance = static_cast<GOEmitter*>(source->Copy(nullptr, true, kPackage, nullptr));
    mEmitters.push_back(instance);
    BUMatrix placed;
    placed.SetIdentity();
    // Row 3 is the translation. The instance stands 5 units along x, so a source particle at x is
    // shown by it at x + 5.
    placed.SetRow(3, BUVector3(5.0f, 0.0f, 0.0f));
    instance->SetPos(placed, true, true, false);
    Register(instance);
    const BUVector3 shown = source->GetEmission(0)->particles[0].position;

    // Dropping the flag through SetEmitterFlags does the whole change: the instance lets go of its
    // source, whose count falls to 0, and gets a ring of its own with the four particles moved by
    // its placement. Its emission is then no longer local.
    instance->SetEmitterFlags(instance->emitterFlags & ~GOEmitterBC::kFlagInstance);
    EXPECT_EQ(instance->sourceEmitter, nullptr);
    EXPECT_EQ(source->instanceCount, 0u);
    const GOEmitterData& own = *instance->GetEmission(0);
    ASSERT_NE(own.particles, source->GetEmission(0)->particles);
    EXPECT_EQ(own.liveCount, 4u);
    EXPECT_NEAR(own.particles[0].position.x, shown.x + 5.0f, kEps);
    EXPECT_EQ(own.flags & GOEmitterData::kFlagLocal, 0u);

    // Set on an independent emitter, the instance flag is dropped.
    instance->SetEmitterFlags(GOEmitterBC::kFlagInstance | GOEmitterBC::kFlagHidden);
    EXPECT_EQ(instance->emitterFlags, GOEmitterBC::kFlagHidden);
    instance->Unregister(false);
    source->Unregister(false);
}

TEST_F(GOEmitterTest, ReloadKeepsTheFirstSavedParticlesThatFitTheNewRing)
{
    TypeLiving(10.0f, 10.0f);
    GOEmitter* emitter = Registered({Emission(10.0f, 8)});
    // Emissions from 0 to 0.5 s make six, in slots 0 to 5, so the next slot is 6 of 8.
    emitter->UpdateParticles(0.55f, false);
    GOEmitterData& e = *emitter->GetEmission(0);
    ASSERT_EQ(e.nextSlot, 6u);
    const BUVector3 first = e.particles[0].position;

    // The same ring keeps all six and the next slot; a ring of 4 keeps the
    // first four and starts over.
    struct Case {
        uint32_t capacity;
        uint32_t wantLive, wantNext;
    } const cases[] = {{8, 6, 6}, {4, 4, 0}};
    // The cases run on one emitter in this order: the second reload starts from the six particles
    // the first one kept. With the ring of 4 first, only four would be left for the ring of 8.
    for (const Case& c : cases) {
        GOEmitterDataBackup backup;
        // Preload and Postload work as a pair around Load and share this backup. Postload has to
        // empty it, so that the saved particles keep a single owner.
        emitter->Preload(0, backup);
        emitter->emissionCount = 0;
        // The rate is chosen to agree with the capacity: 0.8 a second over 10 s needs 8 slots and
        // 0.4 needs 4, so the life bound does not shrink either ring.
        Feed(EmissionChunk(Emission(c.capacity * 0.1f, c.capacity)),
             [&](LDChunk& chunk, BUStream& stream) { emitter->Load(chunk, stream, 0); });
        emitter->Postload(0, backup);
        EXPECT_EQ(e.capacity, c.capacity);
        EXPECT_EQ(e.liveCount, c.wantLive) << c.capacity;
        EXPECT_EQ(e.nextSlot, c.wantNext) << c.capacity;
        EXPECT_EQ(e.particles[0].position, first) << c.capacity;
        EXPECT_EQ(backup.particles, nullptr);
    }
    emitter->Unregister(false);
}

// The emitter's logic throttles by what the last render left on its box.
TEST_F(GOEmitterTest, ItsLogicReadsTheClipBoxAsTheExistingClippingDistance)
{
    TypeLiving(100.0f, 100.0f);
    mCameras->Place(0, BUVector3(0, 0, 0), 1.0f);
    mCameras->mMgr.Clip();
    ASSERT_EQ(mCameras->mMgr.GetMainCamVisibilityMask(), 0x1u);
    GOEmitter* emitter = Registered({Emission(10.0f, 10)});
    ASSERT_NE(emitter->logicInstances, nullptr);
    GRClipEntryBoxObj* entry = emitter->clipBox.GetEntry();
    // These two fields are written by hand in place of a render. The main camera is bit 0, as
    // asserted above, so mask 1 counts as seen.
    entry->muiVisibleCamMask = 1;
    entry->mfNearestDistance = 30.0f;
    bool visible = false;
    float distance = 0.0f;
    EXPECT_TRUE(emitter->logicInstances->UseExistingClippingDistance(visible, distance));
    EXPECT_TRUE(visible);
    EXPECT_EQ(distance, 30.0f);
    // Bit 1 is not in the main camera mask 0x1, so the emitter counts as unseen, yet the existing
    // distance is still used and the call still returns true.
    entry->muiVisibleCamMask = 2;
    EXPECT_TRUE(emitter->logicInstances->UseExistingClippingDistance(visible, distance));
    EXPECT_FALSE(visible);
    emitter->Unregister(false);
}

// Seen and unseen curves: a flat delay of 1 s in each, the seen one cut off
// at 50 units.
TEST_F(GOEmitterTest, UpdatesFollowTheCurveOfTheirVisibility)
{
    TypeLiving(100.0f, 100.0f);
    mCameras->Place(0, BUVector3(0, 0, 0), 1.0f);
    mCameras->mMgr.Clip();
    ASSERT_EQ(mCameras->mMgr.GetMainCamVisibilityMask(), 0x1u);
    EmissionFields fields = Emission(10.0f, 100);
    // The values are three pairs of distance and delay, (0, 1), (50, 1) and (100, 1), followed by
    // the cut-off, where 0 sets none.
    for (UpdateFrequencyCurveRecord& curve : fields.curves)
        curve.values = {0.0f, 1.0f, 50.0f, 1.0f, 100.0f, 1.0f, 0.0f};
    fields.curves[0].values[6] = 50.0f;
    struct Case {
        const char* name;
        uint32_t seenMask;
        float distance;
        uint32_t emissionFlags;
        // Particle updates over 10 frames of 0.25 s after the first.
        unsigned wantUpdates;
    } const cases[] = {
        {"unseen and throttled", 0, 10.0f, 0, 2},
        {"seen within the cut-off", 1, 10.0f, 0, 2},
        {"seen beyond the cut-off", 1, 60.0f, 0, 0},
        {"waiting for its parent forces it", 1, 60.0f, GOEmitterData::kFlagWaitParentAnim, 10},
    };
    // Ten frames of 0.25 s cover 2.5 s, so a delay of 1 s lets two updates through. Beyond the
    // cut-off there are none, while the parent flag lets all ten through.
    for (const Case& c : cases) {
        EmissionFields withFlags = fields;
        withFlags.flags = c.emissionFlags;
        GOEmitter* emitter = Registered({withFlags});
        GRClipEntryBoxObj* entry = emitter->clipBox.GetEntry();
        entry->muiVisibleCamMask = static_cast<uint16_t>(c.seenMask);
        entry->mfNearestDistance = c.distance;
        // Delays without jitter, for the distance the updates see.
        emitter->SetUpdateFrequencyInitDelays(1.0f, 1.0f, c.distance);
        // With the started bit cleared, the next Update is taken as the first and runs without
        // waiting for the delay, unless the cut-off stops it.
        emitter->emitterFrequencyFlags &= ~GOEmitterBC::kFreqStarted;
        const uint32_t startLive = emitter->GetEmission(0)->liveCount;
        emitter->Update(0.25f);
        const bool first = emitter->GetEmission(0)->liveCount != startLive;
        EXPECT_EQ(first, c.distance < 50.0f || c.emissionFlags != 0) << c.name;
        unsigned updates = 0;
        for (int frame = 0; frame < 10; ++frame) {
            emitter->SetUpdateFrequencyInitDelays(1.0f, 1.0f, c.distance);
            const uint32_t before = emitter->particleCounters[0];
            const float timer = emitter->GetEmission(0)->timer;
            emitter->Update(0.25f);
            // A frame counts as updated if the emission's timer or the particle counter moved.
            // Joined by "or", both changing in one frame still add just 1.
            updates += emitter->GetEmission(0)->timer != timer || emitter->particleCounters[0] != before;
        }
        EXPECT_EQ(updates, c.wantUpdates) << c.name;
        // Skipped or not, the box still follows the emitter.
        BUMatrix moved = emitter->worldMatrix;
        // The step after this move has zero length, so the particles have no time to advance and
        // the box must reach y = 500 through the emitter's new position alone.
        moved.SetRow(3, BUVector3(0.0f, 500.0f, 0.0f));
        emitter->SetPos(moved, false, true, false);
        emitter->Update(0.0f);
        EXPECT_GE(emitter->clipBox.GetBoundingVolume().mCenter.y + emitter->clipBox.GetBoundingVolume().mHalfExtents.y,
                  500.0f - kEps)
            << c.name;
        emitter->Unregister(false);
    }
}

TEST_F(GOEmitterTest, ResetStartsAFinishedEmissionAgain)
{
    TypeLiving(10.0f, 10.0f);
    EmissionFields fields = Emission(0.0f, 5);
    fields.burst = 3;
    fields.delay = 0.5f;
    GOEmitter* emitter = Registered({fields});
    GOEmitterData& e = *emitter->GetEmission(0);
    // One second passes the delay of 0.5 s, so the single burst of 3 goes out. With no rate to
    // follow, the emission is then finished.
    emitter->UpdateParticles(1.0f, false);
    EXPECT_EQ(e.liveCount, 3u);
    EXPECT_NE(e.flags & GOEmitterData::kFlagFinished, 0u);
    emitter->Reset(0);
    EXPECT_EQ(e.flags & GOEmitterData::kFlagFinished, 0u);
    EXPECT_FLOAT_EQ(e.timer, 0.5f);
    // The first three would live for 10 s, so without this they would still be alive and be
    // counted along with the new burst.
    emitter->KillParticles();
    emitter->UpdateParticles(1.0f, false);
    EXPECT_EQ(Live(e), 3u);
    emitter->Unregister(false);
}

TEST_F(GOEmitterTest, EmissionParamsRoundTripAndANewCapacityGivesANewRing)
{
    TypeLiving(1.0f, 1.0f);
    GOEmitter* emitter = Registered({Emission(10.0f, 10)});
    EmissionParams params;
    params.scale = 2.0f;
    params.rate = 4.0f;
    params.capacity = 3;
    params.delay = 0.5f;
    params.burst = 0;
    // The period follows from the rate, 1 / 4 = 0.25 s, and the timer restarts at the delay. The
    // capacity of 3 holds although 4 a second over 1 s would fill 4 slots.
    emitter->SetEmissionParams(0, &params);
    const GOEmitterData& e = *emitter->GetEmission(0);
    EXPECT_EQ(e.capacity, 3u);
    EXPECT_FLOAT_EQ(e.period, 0.25f);
    EXPECT_FLOAT_EQ(e.timer, 0.5f);
    EmissionParams read;
    // Cleared first, so that the 2 read back can only come from the emitter. The yaw checked below
    // was not set by this test and shows the default bound.
    read.scale = 0.0f;
    ASSERT_TRUE(emitter->GetEmissionParams(0, &read));
    EXPECT_EQ(read.tag, EmissionParams::kTag);
    EXPECT_EQ(read.capacity, 3u);
    EXPECT_FLOAT_EQ(read.scale, 2.0f);
    EXPECT_FLOAT_EQ(read.yaw[0], -EmissionParams::kPi);
    // Valid indices end at kMaxEmissions - 1, so this one is refused.
    EXPECT_FALSE(emitter->GetEmissionParams(GOEmitterBC::kMaxEmissions, &read));
    emitter->Unregister(false);
}

} // namespace

} // namespace GOEmitterTest_cpp
