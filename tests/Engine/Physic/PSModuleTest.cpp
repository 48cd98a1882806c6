// Physics modules: the handle table, the factory, the body's priority-sorted
// module array and its context-gated phase lists, and the records of the
// modules that only carry values.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Physic/PSAirGrip.h"
#include "Engine/Physic/PSCamera.h"
#include "Engine/Physic/PSModule.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRagdollToBasePosition.h"
#include "Engine/Physic/PSRigidBody.h"
#include "Engine/Physic/PSWave.h"

namespace PSModuleTest_cpp {

namespace {

// Records its phases and actions into a shared journal.
class JournalModule : public PSModule {
public:
    // The journal is held by reference, so the vector passed in must outlive the module. Here it
    // is the fixture's member, which lasts until after the test body and TearDown. All journal
    // modules pass the same kind to the base, so tests tell them apart by name.
    JournalModule(std::vector<std::string>& journal, std::string name, uint32_t active)
        : PSModule(PSMODULE_AIR_GRIP, 0), mJournal(journal), mName(std::move(name)), muiActive(active)
    {
    }
    void SetParams(const void*) override {}
    void GetParams(void*) override {}
    // The bits are fixed at construction, so a test picks the phases of a module when it creates
    // it.
    uint32_t GetActiveFlags() const override { return muiActive; }
    void PreUpdate(float) override { mJournal.push_back(mName + ".pre"); }
    void PostUpdate(float) override { mJournal.push_back(mName + ".post"); }
    void FinalUpdate(float) override { mJournal.push_back(mName + ".final"); }
    // Logs the call and returns whatever muiResult holds at that moment. The reference argument
    // for flags is left untouched, so only the return value can carry a result out.
    int Update(PSManifold*, float, unsigned&) override
    {
        mJournal.push_back(mName + ".update");
        return muiResult;
    }
    int DoAction(unsigned action, void*) override
    {
        mJournal.push_back(mName + ".action" + std::to_string(action));
        return 0;
    }

    // Public so that a test can change it between two updates of the same module. At 0 it adds
    // nothing to the ORed result.
    unsigned muiResult = 0;

private:
    std::vector<std::string>& mJournal;
    std::string mName;
    uint32_t muiActive;
};

// Destroys its victim, as game code killing a module does, from the handler
// of one phase.
class KillerModule : public PSModule {
public:
    // The victim is a plain pointer to a heap module. It must still be alive when the killer's
    // phase first runs, because Kill deletes it.
    KillerModule(PSModule::Phase phase, PSModule* victim)
        : PSModule(PSMODULE_AIR_GRIP, 0), mPhase(phase), mpVictim(victim)
    {
    }
    void SetParams(const void*) override {}
    void GetParams(void*) override {}
    // A phase is a bit number, so the shift gives a mask with exactly one phase set and the killer
    // acts in no other.
    uint32_t GetActiveFlags() const override { return 1u << mPhase; }
    void PreUpdate(float) override { Kill(); }
    void PostUpdate(float) override { Kill(); }
    void FinalUpdate(float) override { Kill(); }
    int Update(PSManifold*, float, unsigned&) override
    {
        Kill();
        return 0;
    }

private:
    // All four handlers end here; the active flags decide which of them the body reaches.
    void Kill()
    {
        delete mpVictim;
        // Clearing the pointer makes a later call harmless, since deleting null does nothing;
        // without it a second run of the phase would delete the victim twice.
        mpVictim = nullptr;
    }

    PSModule::Phase mPhase;
    PSModule* mpVictim;
};

constexpr uint32_t kAllPhases =
    PSModule::kActivePre | PSModule::kActiveUpdate | PSModule::kActivePost | PSModule::kActiveFinal;

class PSModuleTest : public ::testing::Test {
protected:
    // The handle table is static and shared by all tests, and some of them fill it or move its
    // hint. The reset runs after the test body's locals are gone, so each test starts from an
    // empty table.
    void TearDown() override { PSModule::ResetHandles(); }

    // Calls the four phases in the order of a physics step: pre, update, post, final. There is no
    // manifold, and both the flags and the update's result are dropped, so callers judge the run
    // by the journal.
    void RunPhases(PSRigidBody& body)
    {
        unsigned flags = 0;
        body.RigidBodyPreCollisionUpdate(kStep);
        body.RigidBodyCollisionUpdate(nullptr, kStep, flags);
        body.RigidBodyPostCollisionUpdate(kStep);
        body.RigidBodyFinalCollisionUpdate(kStep);
    }

    static constexpr float kStep = 1.0f / 60.0f;
    std::vector<std::string> mJournal;
};

}  // namespace

// A handle combines a table index in its upper bits with a serial in its lower bits. The test
// shows that the serial is what keeps an old handle from finding a new module in the same entry.
TEST_F(PSModuleTest, HandlesResolveUntilTheModuleIsDestroyed)
{
    auto* first = new JournalModule(mJournal, "a", 0);
    const uint32_t handle = first->GetHandle();
    EXPECT_NE(handle, PSModule::kNoHandle);
    EXPECT_EQ(PSModule::FromHandle(handle), first);
    delete first;
    EXPECT_EQ(PSModule::FromHandle(handle), nullptr) << "stale";

    // The freed entry is the hint: the new module takes it with a new serial.
    auto* second = new JournalModule(mJournal, "b", 0);
    // The same index with a different value means that only the serial has changed. The old handle
    // must therefore still resolve to null although its entry is in use again.
    EXPECT_EQ(second->GetHandle() >> PSModule::kHandleIndexShift, handle >> PSModule::kHandleIndexShift);
    EXPECT_NE(second->GetHandle(), handle);
    EXPECT_EQ(PSModule::FromHandle(handle), nullptr);
    EXPECT_EQ(PSModule::FromHandle(second->GetHandle()), second);
    delete second;

    // These are the empty handle, the first value past the valid range and the largest 32-bit
    // value. Each must give null rather than index outside the table.
    for (uint32_t bad : {PSModule::kNoHandle, PSModule::kHandleLimit, 0xFFFFFFFFu})
        EXPECT_EQ(PSModule::FromHandle(bad), nullptr) << bad;
}

TEST_F(PSModuleTest, FullTableGivesHandleZeroAndSerialsWrapToOne)
{
    std::vector<std::unique_ptr<JournalModule>> modules;
    // Takes every entry, which works only because the table is empty when the test starts. The
    // next module then finds no free entry.
    for (unsigned i = 0; i < PSModule::kHandleCount; ++i)
        modules.push_back(std::make_unique<JournalModule>(mJournal, "m", 0));
    // A module without a handle can still be built and destroyed; this one lives to the end of the
    // test without occupying an entry.
    JournalModule extra(mJournal, "extra", 0);
    EXPECT_EQ(extra.GetHandle(), PSModule::kNoHandle);
    // Frees the entries again, entry 7 among them, so that the hint set below points at a usable
    // one.
    modules.clear();

    // One entry reused until its serial reaches 0xFFFF comes back to serial 1.
    PSModule::sHandles.hint = 7;
    // Starting at 0 lets the loop be entered, since serial 0 differs from the mask.
    uint32_t handle = 0;
    // Stops once the serial has reached its top value. The bound on i ends the loop after at most
    // kHandleSerialMask + 1 modules if that never happens, and the check behind the loop then
    // fails instead of the test hanging.
    for (unsigned i = 0; i <= PSModule::kHandleSerialMask && (handle & PSModule::kHandleSerialMask) !=
                                                                   PSModule::kHandleSerialMask; ++i) {
        // Destroyed at the end of each pass, which frees entry 7 and makes it the hint again. The
        // next pass therefore gets the same index with the next serial.
        JournalModule module(mJournal, "s", 0);
        handle = module.GetHandle();
        ASSERT_EQ(handle >> PSModule::kHandleIndexShift, 7u);
    }
    EXPECT_EQ(handle & PSModule::kHandleSerialMask, PSModule::kHandleSerialMask);
    JournalModule wrapped(mJournal, "w", 0);
    // After the top serial comes 1, not 0, while the index is still 7.
    EXPECT_EQ(wrapped.GetHandle(), (7u << PSModule::kHandleIndexShift) | 1u);
}

// Checks each kind against a table of its creation mask and active flags, then the two defaults
// that all kinds share. A new kind needs its own row here, as nothing compares the table's length
// with PSMODULE_TYPE_COUNT.
TEST_F(PSModuleTest, FactoryMakesEachKindWithItsMask)
{
    struct Case {
        unsigned kind;
        uint32_t creationMask;
        uint32_t activeFlags;
    };
    // The last column is a set of phase bits: 0x5 is pre and post, 0xF is all four phases.
    const Case cases[] = {
        {PSMODULE_WAVE, 0x10000000, 0x1},
        {PSMODULE_CAMERA, 0x50000000, 0x5},
        {PSMODULE_AIR_GRIP, 0x10000000, 0x1},
        {PSMODULE_MOVE_BY_ANIMATION, 0x10000000, 0x1},
        {PSMODULE_BSPLINE_MOVE, 0x10000000, 0x1},
        {PSMODULE_GROUND_GRIP, 0x70000000, 0x2},
        {PSMODULE_REDIRECTOR, 0x10000000, 0xF},
        {PSMODULE_COLLISION_DAMPER, 0x10000000, 0x2},
        {PSMODULE_FOLLOW_POSITION, 0x10000000, 0x1},
        {PSMODULE_VEHICLE_SUSPENSION, 0x10000000, 0x8},
        {PSMODULE_RAGDOLL_TO_BASE_POSITION, 0x10000000, 0x1},
    };
    for (const Case& c : cases) {
        // The module is never added to a body, so the test has to own it; a body would otherwise
        // destroy it.
        std::unique_ptr<PSModule> module(PSPhysicMgr::CreateModule(c.kind));
        // An assert rather than an expect, because the following lines dereference the pointer.
        ASSERT_NE(module, nullptr) << c.kind;
        EXPECT_EQ(module->GetKind(), c.kind);
        EXPECT_EQ(module->GetCreationMask(), c.creationMask) << c.kind;
        EXPECT_EQ(module->GetActiveFlags(), c.activeFlags) << c.kind;
        EXPECT_EQ(module->GetPriority(), PSModule::kDefaultPriority);
        // With context 0 a module meets no body context, so a freshly made one stays idle until
        // SetContext is called.
        EXPECT_EQ(module->GetContext(), 0u);
    }
    // The first value past the last kind and the largest unsigned value both give null, so callers
    // can test the result instead of checking the kind beforehand.
    EXPECT_EQ(PSPhysicMgr::CreateModule(PSMODULE_TYPE_COUNT), nullptr);
    EXPECT_EQ(PSPhysicMgr::CreateModule(0xFFFFFFFFu), nullptr);
}

// A module runs when its context and the body's share at least one bit. The test changes first the
// module's side and then the body's, and the phases follow both without the module being added
// again.
TEST_F(PSModuleTest, ModuleRunsOnlyOnceItsContextMeetsTheBodys)
{
    PSRigidBody body(PSRigidBody::kKindGameObjBody);
    body.OverrideActivationState(PSBody::kStateActive);
    body.SetContext(0x6);
    auto* module = new JournalModule(mJournal, "m", kAllPhases);
    // From here the body owns the module and destroys it with itself, which is why the test has no
    // delete.
    body.AddModule(module);
    RunPhases(body);
    EXPECT_TRUE(mJournal.empty()) << "fresh module has context 0";

    // 0x1 & 0x6 is 0: a context that is set but shares no bit is no better than an empty one.
    module->SetContext(0x1);
    RunPhases(body);
    EXPECT_TRUE(mJournal.empty());

    // 0x4 & 0x6 is 0x4, so one common bit is enough and all four phases run.
    module->SetContext(0x4);
    RunPhases(body);
    EXPECT_EQ(mJournal, (std::vector<std::string>{"m.pre", "m.update", "m.post", "m.final"}));

    mJournal.clear();
    // Now 0x4 & 0x1 is 0, and the module falls silent although its own context has not changed.
    body.SetContext(0x1);
    RunPhases(body);
    EXPECT_TRUE(mJournal.empty()) << "body context changed";
}

// Lower priority numbers run first, and modules with equal numbers keep the order in which they
// were added. The steps below check this on insertion, on a priority change and on removal.
TEST_F(PSModuleTest, PhasesFollowPriorityThenOrderOfAddition)
{
    PSRigidBody body(PSRigidBody::kKindGameObjBody);
    body.OverrideActivationState(PSBody::kStateActive);
    body.SetContext(1);
    JournalModule* modules[3];
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        modules[i] = new JournalModule(mJournal, names[i], PSModule::kActivePre);
        // Equal priorities leave the order of addition as the only thing that can sort the three.
        modules[i]->SetPriority(0);
        modules[i]->SetContext(1);
        body.AddModule(modules[i]);
    }
    body.RigidBodyPreCollisionUpdate(kStep);
    EXPECT_EQ(mJournal, (std::vector<std::string>{"a.pre", "b.pre", "c.pre"}));

    mJournal.clear();
    // Raising a from 0 to 10 puts it behind b and c, which keep their order. The change goes
    // through the body because the body keeps the sorted array.
    body.ChangeModulePriority(modules[0], 10);
    body.RigidBodyPreCollisionUpdate(kStep);
    EXPECT_EQ(mJournal, (std::vector<std::string>{"b.pre", "c.pre", "a.pre"}));

    mJournal.clear();
    // Removal detaches the module without destroying it. Its owner becomes null and the test has
    // to delete it below.
    body.RemoveModule(modules[1]);
    EXPECT_EQ(modules[1]->GetOwner(), nullptr);
    body.RigidBodyPreCollisionUpdate(kStep);
    // An action goes to the remaining modules in the same sorted order as the phases. These
    // modules are active in pre only, so an action doesn't depend on a phase bit of its own.
    body.DoAction(3, nullptr);
    EXPECT_EQ(mJournal, (std::vector<std::string>{"c.pre", "a.pre", "c.action3", "a.action3"}));
    delete modules[1];
}

// Sleep alone doesn't stop a body's modules, and neither does the flag alone; only both together
// do. A body outside the simulation runs none, whatever its flags.
TEST_F(PSModuleTest, PhasesPauseOutsideTheSimulationAndInDeclaredSleep)
{
    struct Case {
        const char* name;
        PSBody::ActivationState state;
        uint32_t physicFlags;
        bool runs;
    };
    const Case cases[] = {
        {"active", PSBody::kStateActive, 0, true},
        {"asleep", PSBody::kStateSleeping, 0, true},
        {"asleep with modules-sleep flag", PSBody::kStateSleeping, PSRigidBody::kPhysicModulesSleep, false},
        {"awake with modules-sleep flag", PSBody::kStateActive, PSRigidBody::kPhysicModulesSleep, true},
        {"outside", PSBody::kStateOutside, 0, false},
    };
    for (const Case& c : cases) {
        mJournal.clear();
        PSRigidBody body(PSRigidBody::kKindGameObjBody);
        body.SetContext(1);
        // Two phases, so a body that runs its modules leaves exactly two journal entries and one
        // that pauses them leaves none.
        auto* module = new JournalModule(mJournal, "m", PSModule::kActivePre | PSModule::kActiveFinal);
        module->SetContext(1);
        body.AddModule(module);
        // Set after the module has been added, so the phases see the state of the case whatever
        // the calls before it did.
        body.OverrideActivationState(c.state);
        body.muiPhysicFlags |= c.physicFlags;
        body.RigidBodyPreCollisionUpdate(kStep);
        body.RigidBodyFinalCollisionUpdate(kStep);
        EXPECT_EQ(mJournal.size(), c.runs ? 2u : 0u) << c.name;
    }
}

// The body combines the return values of its update modules with a bitwise OR and calls all of
// them, even after one has returned a nonzero value.
TEST_F(PSModuleTest, CollisionUpdateOrsTheResultsOfEveryUpdateModule)
{
    PSRigidBody body(PSRigidBody::kKindGameObjBody);
    body.SetContext(1);
    auto* first = new JournalModule(mJournal, "a", PSModule::kActiveUpdate);
    auto* second = new JournalModule(mJournal, "b", PSModule::kActiveUpdate);
    for (JournalModule* module : {first, second}) {
        module->SetContext(1);
        body.AddModule(module);
    }
    unsigned flags = 0;
    EXPECT_EQ(body.RigidBodyCollisionUpdate(nullptr, kStep, flags), 0);
    // The first module now returns 1 and the second still 0. Taking only the last result would
    // give 0, while 1 | 0 gives 1.
    first->muiResult = 1;
    EXPECT_EQ(body.RigidBodyCollisionUpdate(nullptr, kStep, flags), 1);
    // Two modules in each of two updates make four entries; stopping at the first nonzero result
    // would leave three.
    EXPECT_EQ(mJournal.size(), 4u) << "every module runs";
}

// A handler may delete a module that is still waiting for its turn in the same phase. The body
// must then skip the deleted one and still reach those behind it. A pointer to the next module,
// saved before the handler is called, would dangle here.
TEST_F(PSModuleTest, ModuleKilledByAnEarlierOneInTheSamePhaseIsNotCalled)
{
    struct Case {
        PSModule::Phase phase;
        const char* tail;
    };
    const Case cases[] = {
        {PSModule::kPhasePre, "tail.pre"},
        {PSModule::kPhaseUpdate, "tail.update"},
        {PSModule::kPhasePost, "tail.post"},
        {PSModule::kPhaseFinal, "tail.final"},
    };
    for (const Case& c : cases) {
        mJournal.clear();
        PSRigidBody body(PSRigidBody::kKindGameObjBody);
        body.OverrideActivationState(PSBody::kStateActive);
        body.SetContext(1);
        auto* victim = new JournalModule(mJournal, "victim", 1u << c.phase);
        auto* tail = new JournalModule(mJournal, "tail", 1u << c.phase);
        auto* killer = new KillerModule(c.phase, victim);
        // killer, victim, tail: the killer runs first and kills the module it
        // is linked to.
        PSModule* order[] = {killer, victim, tail};
        // Equal priorities keep the order of addition, so the killer is certain to run before its
        // victim.
        for (PSModule* module : order) {
            module->SetPriority(0);
            module->SetContext(1);
            body.AddModule(module);
        }
        unsigned flags = 0;
        // Only the phase under test is run, so the kill can happen nowhere but in that phase's
        // loop.
        if (c.phase == PSModule::kPhasePre)
            body.RigidBodyPreCollisionUpdate(kStep);
        else if (c.phase == PSModule::kPhaseUpdate)
            body.RigidBodyCollisionUpdate(nullptr, kStep, flags);
        else if (c.phase == PSModule::kPhasePost)
            body.RigidBodyPostCollisionUpdate(kStep);
        else
            body.RigidBodyFinalCollisionUpdate(kStep);
        // The killer writes nothing, so a single entry from tail shows both that the victim was
        // skipped and that the loop went on.
        EXPECT_EQ(mJournal, std::vector<std::string>{c.tail}) << c.tail;
        // Three were added and one deleted itself out of the array, which leaves two.
        EXPECT_EQ(body.GetModuleCount(), 2u) << c.tail;
    }
}

// Covers both orders of destruction: the body first, which takes its modules along, and an
// attached module first, which must remove itself from the body.
TEST_F(PSModuleTest, DestroyedBodyDestroysItsModules)
{
    uint32_t handle = 0;
    {
        PSRigidBody body(PSRigidBody::kKindGameObjBody);
        PSModule* module = PSPhysicMgr::CreateModule(PSMODULE_WAVE);
        // Read while the module is alive, because after the inner scope the pointer is dangling
        // and only the handle may still be used.
        handle = module->GetHandle();
        body.AddModule(module);
    }
    EXPECT_EQ(PSModule::FromHandle(handle), nullptr);
    // All entries are free again, so the destroyed module returned its own. This count also relies
    // on no other module being alive.
    EXPECT_EQ(PSModule::sHandles.freeCount, PSModule::kHandleCount);

    // A module destroyed while attached leaves its body first.
    PSRigidBody body(PSRigidBody::kKindGameObjBody);
    body.SetContext(1);
    auto* kept = new JournalModule(mJournal, "kept", PSModule::kActivePre);
    auto* gone = new JournalModule(mJournal, "gone", PSModule::kActivePre);
    for (JournalModule* module : {kept, gone}) {
        module->SetContext(1);
        body.AddModule(module);
    }
    // The destructor has to take the module out of the phase lists as well as the array; otherwise
    // the pre phase below would call a deleted object.
    delete gone;
    EXPECT_EQ(body.GetModuleCount(), 1u);
    body.OverrideActivationState(PSBody::kStateActive);
    body.RigidBodyPreCollisionUpdate(kStep);
    EXPECT_EQ(mJournal, std::vector<std::string>{"kept.pre"});
}

TEST_F(PSModuleTest, ValueRecordsComeBackAsSetAndSizeBoundsTheCopy)
{
    PSCamera camera;
    PSCameraParams in;
    in.words[2] = 42;
    in.last = 7.5f;
    camera.SetParams(&in);
    PSCameraParams out;
    // Given a different value first, so that the 42 can only come from the module.
    out.words[2] = 0;
    camera.GetParams(&out);
    EXPECT_EQ(out.words[2], 42);
    EXPECT_EQ(out.last, 7.5f);

    // A shorter record gets only the words its size covers.
    PSRagdollToBasePosition ragdoll;
    PSRagdollToBasePositionParams set;
    set.index = 3;
    set.factor = 0.25f;
    ragdoll.SetParams(&set);
    PSRagdollToBasePositionParams shortRecord;
    // Twelve bytes reach as far as index but end before factor. GetParams therefore writes the 3
    // and leaves the caller's -1 alone.
    shortRecord.size = 12;
    shortRecord.factor = -1.0f;
    ragdoll.GetParams(&shortRecord);
    EXPECT_EQ(shortRecord.index, 3);
    EXPECT_EQ(shortRecord.factor, -1.0f) << "beyond the caller's size";

    PSAirGrip grip;
    // Null is accepted and stands for the default record: flags 0 and factor 1. The 9 stored in
    // the output record beforehand shows that GetParams really writes the flags.
    grip.SetParams(nullptr);
    PSAirGripParams defaults;
    defaults.flags = 9;
    grip.GetParams(&defaults);
    EXPECT_EQ(defaults.flags, 0u);
    EXPECT_EQ(defaults.factor, 1.0f);
}

// The profile speeds up, cruises and slows down. If both full ramps together are longer than the
// distance, the acceleration stays and the ramps get shorter, so there is no cruise.
TEST_F(PSModuleTest, WaveProfileShortensWhenThePeakIsOutOfReach)
{
    struct Case {
        const char* name;
        float speed;
        float accelerationTime;
        float distance;
        float expectAccelerationTime;
        float expectPeriod;
    };
    // Speed 2 in 1 s is an acceleration of 2, and two full ramps would cover 2 where only 1 is
    // available. Each ramp gets half the distance: 2 * t^2 / 2 = 0.5, so t is sqrt(0.5) and the
    // period 2t. In the second case the ramps cover 0.5 each, and the remaining 2 at speed 1 give
    // 1 + 2 + 1 = 4 s.
    const float r = std::sqrt(0.5f);
    const Case cases[] = {
        {"peak out of reach", 2.0f, 1.0f, 1.0f, r, 2.0f * r},
        {"cruise between ramps", 1.0f, 1.0f, 3.0f, 1.0f, 4.0f},
    };
    for (const Case& c : cases) {
        PSWave wave;
        PSWaveParams params;
        params.maxSpeed = c.speed;
        params.accelerationTime = c.accelerationTime;
        params.pointB = BUVector3(c.distance, 0.0f, 0.0f);
        wave.SetParams(&params);
        PSWaveParams out;
        wave.GetParams(&out);
        EXPECT_NEAR(out.accelerationTime, c.expectAccelerationTime, 1e-6f) << c.name;
        EXPECT_NEAR(wave.GetPeriod(), c.expectPeriod, 1e-6f) << c.name;
    }
}

TEST_F(PSModuleTest, WaveLeadsTheBodyAlongTheProfileAndHoldsItOnCoincidentPoints)
{
    struct Case {
        const char* name;
        BUVector3 pointB;
        float expectVelocityX;
    };
    // Speed 1, ramp 1 s, 3 apart: after one step the target is a t^2 / 2.
    const float h = kStep;
    // The velocity is the one that reaches the target within the step: h^2 / 2 divided by h is h /
    // 2, about 0.0083 for 1/60 s. Coincident points have no direction, and the body must stay at
    // rest.
    const Case cases[] = {
        {"ramp", BUVector3(3.0f, 0.0f, 0.0f), (0.5f * h * h) / h},
        {"coincident points", BUVector3(0.0f, 0.0f, 0.0f), 0.0f},
    };
    for (const Case& c : cases) {
        PSRigidBody body(PSRigidBody::kKindGameObjBody);
        // Puts the body at the origin, where the wave starts, so the velocity holds only the
        // profile's motion and no catching up.
        body.mWorld.SetIdentity();
        body.SetContext(1);
        PSModule* module = PSPhysicMgr::CreateModule(PSMODULE_WAVE);
        PSWaveParams params;
        params.pointB = c.pointB;
        module->SetParams(&params);
        module->SetContext(1);
        body.AddModule(module);
        body.RigidBodyPreCollisionUpdate(kStep);
        EXPECT_NEAR(body.mLinearVelocity.x, c.expectVelocityX, 1e-5f) << c.name;
        // Normalising a zero-length path would divide by zero and spread NaN into the velocity.
        EXPECT_FALSE(std::isnan(body.mLinearVelocity.y)) << c.name;
        EXPECT_EQ(body.mActivationState, PSBody::kStateActive) << c.name;
    }
}

} // namespace PSModuleTest_cpp
