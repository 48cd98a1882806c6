// The legacy emitter: its phases traced timer by timer, zone starts, the
// far distance from a reference, particle trails (returned to the engine
// when the emitter goes) and path motion.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../Util/EffectCopies.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGraphics.h"
#include "Engine/GameObj/APIParticleData.h"
#include "Engine/GameObj/EmissionParams.h"
#include "Engine/GameObj/GOEmitterMessages.h"
#include "FXEmitterFixture.h"
#include "Gamelogic/Common/FX/Legacy/FXEmitter_deprecated.h"
#include "Gamelogic/Common/Manager/ZoneManager.h"
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"

namespace FXEmitterDeprecatedTest_cpp {

namespace {

using Legacy = FXEmitter_deprecated;

// Size in bytes of the fixed part of the legacy record. FXRecord turns it into 208 / 4 = 52 zeroed
// words, so a field that Args or a test leaves alone reads as zero.
constexpr uint32_t kRecordSize = 208;
constexpr uint32_t kGLTrailSlots = 256;
constexpr uint32_t kTrailName = 0x71;
constexpr ResourceHandle kTrailResource = 0x710;
constexpr uint32_t kPathName = 0x5B;
constexpr uint32_t kZoneName = 0x2E;
constexpr uint32_t kZoneManagerName = 0x2F;
// Doubles as the capacity the emitter reports and the particle count of an update. The trail test
// writes to ring[3] and ring[4], so it must stay above 4.
constexpr uint32_t kRingSize = 10;
// Equal in number to the 10 s life used in the path test, so there a particle's distance along the
// path equals its age.
constexpr float kPathLength = 10.0f;
// A timer fires once its time is passed: a period a little short of a
// second ends on the second half-second step.
constexpr float kPeriod = 0.9f;

// Reuses the engine tables the base fixture installs and replaces single entries in them. The
// replacements capture nothing, so all state they read or change sits in members reached through
// Self().
class FXEmitterDeprecatedTest : public FXEmitterFixture {
protected:
    // The running test, for the captureless callbacks below. The base has its own Current(), but
    // that pointer's type does not show the trail, distance and capacity members declared here.
    static FXEmitterDeprecatedTest*& Self()
    {
        static FXEmitterDeprecatedTest* self = nullptr;
        return self;
    }

    void SetUp() override
    {
        // The base must go first: it points gpAPIEmitter and gpAPIResource at mEmitter and
        // mResource, and the assignments further down change those same tables in place.
        FXEmitterFixture::SetUp();
        Self() = this;
        TestLogicClasses::Add("FXEmitter_deprecated", &GLInstanciateFXEmitter_deprecated);
        // These globals are saved before anything below replaces them; TearDown puts back exactly
        // these values.
        mSavedGraphics = gpAPIGraphics;
        mSavedSpline = gpAPIBSpline;
        mSavedZones = ZoneManager::smhZoneManager;
        mGraphics = APIGraphics{};
        mGraphics.FillNotInit();
        // A fixed table of GL trails, as the engine has.
        mGraphics.MotionTrailGLCreate = [](ResourceHandle, float) -> uint32_t {
            for (uint32_t i = 0; i < kGLTrailSlots; ++i) {
                if (!Self()->mabTrailUsed[i]) {
                    Self()->mabTrailUsed[i] = true;
                    ++Self()->muiTrailsCreated;
                    return i;
                }
            }
            return Legacy::kNone;
        };
        mGraphics.MotionTrailGLDestroy = [](uint32_t trail) {
            // A number outside the table is ignored; without the check it would write past
            // mabTrailUsed.
            if (trail < kGLTrailSlots)
                Self()->mabTrailUsed[trail] = false;
        };
        mGraphics.MotionTrailGLAddNewPoint = [](uint32_t, const BUVector3&) { ++Self()->muiTrailPoints; };
        gpAPIGraphics = &mGraphics;
        // A straight path along x.
        mSpline = APIBSpline{};
        mSpline.FillNotInit();
        mSpline.GetLength = [](GameObjHandle, GetObjParams*) { return kPathLength; };
        // The position's x is the distance itself, so a test can read the distance travelled
        // straight from a particle. Either output pointer may be null.
        mSpline.GetPosAtDistance = [](GameObjHandle, GetObjParams*, float d, BUVector3* pos, BUVector3* dir,
                                      BSplineCursor*) {
            if (pos != nullptr)
                *pos = BUVector3(d, 0.0f, 0.0f);
            if (dir != nullptr)
                *dir = BUVector3(1.0f, 0.0f, 0.0f);
        };
        gpAPIBSpline = &mSpline;
        // Takes the place of the base's lookup, so it has to repeat the audio range as well as add
        // the trail. For example 0x50 gives event 0x350, 0x71 gives the trail resource only when
        // asked for as a motion trail, and any other name finds nothing.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            if (type == CM_RESOURCE_MOTION_TRAIL && crc == kTrailName)
                return kTrailResource;
            if (type != CM_RESOURCE_AUDIO_EVENT || crc < kSound || crc > kStopSound)
                return kNoResourceHandle;
            return kFirstEvent + crc;
        };
        // Returns the same word that the base's AddFlags and RemoveFlags change, so the emitter
        // sees the flags it has set.
        mEmitter.GetFlags = [](GameObjHandle, GetObjParams*) { return Self()->muiEmitterFlags; };
        // Capacity is read from the member at each call, which lets a test change the ring size
        // between posting an update and delivering it.
        mEmitter.GetEmissionParams = [](GameObjHandle, GetObjParams*, uint32_t i, EmissionParams& params) {
            params.scale = Self()->mafScale[i];
            params.capacity = Self()->muiCapacity;
            params.farDistance = Self()->mafFar[i];
            params.farFade = Self()->mafFarFade[i];
            return true;
        };
        // Capacity is not written back: only the test changes it.
        mEmitter.SetEmissionParams = [](GameObjHandle, GetObjParams*, uint32_t i, const EmissionParams& params) {
            Self()->mafScale[i] = params.scale;
            Self()->mafFar[i] = params.farDistance;
            Self()->mafFarFade[i] = params.farFade;
        };
        mEmitter.GetFieldType = [](GameObjHandle, GetObjParams*, uint32_t) { return Legacy::kNone; };
        mEmitter.KillParticles = [](GameObjHandle, GetObjParams*) {};
        // Zone registrations are copies of the zone manager.
        mCopies.Install();
        ZoneManager::smhZoneManager = EffectCopies::Template(kZoneManagerName, GAMEOBJ_BASE);
        auto* shape = new GOGameObj(0, GAMEOBJ_ZONE);
        shape->GetHandle();
        shape->flags |= GOGameObj::kFlagsFullyActive;
        shape->nameCrc = kZoneName;
        mGameObjMgr->Register(shape);
        // The record holds only the zone's name; this entry is what lets that name lead to the
        // object. The path below is entered in the same way.
        mGameObjMgr->SetObjectHandle(GAMEOBJ_ZONE, kZoneName, shape->GetHandle());
        auto* path = new GOGameObj(0, GAMEOBJ_SPLINE);
        path->GetHandle();
        path->flags |= GOGameObj::kFlagsFullyActive;
        path->nameCrc = kPathName;
        mGameObjMgr->Register(path);
        mGameObjMgr->SetObjectHandle(GAMEOBJ_SPLINE, kPathName, path->GetHandle());
    }

    // The base tears down first, while the tables and Self() are still in place, so a callback
    // made during that step still finds its test. Clearing Self() earlier would leave such a
    // callback with a null pointer.
    void TearDown() override
    {
        FXEmitterFixture::TearDown();
        mCopies.Uninstall();
        gpAPIGraphics = mSavedGraphics;
        gpAPIBSpline = mSavedSpline;
        ZoneManager::smhZoneManager = mSavedZones;
        Self() = nullptr;
    }

    // A record with every range fixed, no zones, paths, trails or sounds;
    // each period pre-simulates one step, so that the notes count them.
    static FXRecord Args(float duration, float deathDelay)
    {
        FXRecord r(0xDE, kRecordSize);
        // Minimum and maximum are equal, which leaves the random generator no influence on the
        // duration.
        r.F(Legacy::kArgDurationMin, duration).F(Legacy::kArgDurationMax, duration);
        r.F(Legacy::kArgDeathDelay, deathDelay).U(Legacy::kArgPreSimulation, 1);
        r.F(Legacy::kArgEmissionScale, 1.0f).U(Legacy::kArgScaleWithEngine, 1);
        // The words start at zero, and zero is not the "no name" value, so each unused name has to
        // be set explicitly.
        for (size_t field : {Legacy::kArgReference, Legacy::kArgStartZone, Legacy::kArgStopZone, Legacy::kArgPath,
                             Legacy::kArgPathStart, Legacy::kArgTrail, Legacy::kArgSound, Legacy::kArgStopSound})
            r.U(uint32_t(field), kNoName);
        return r;
    }

    // An emitter game object with the legacy logic; the pause, when asked,
    // arrives between Init and PostInit.
    GOGameObj* MakeLegacy(const FXRecord& args, uint32_t name = kEmitterName, bool pauseFirst = false,
                          bool active = true)
    {
        // The record is copied into a deque because adding at its end does not move earlier
        // elements: the address passed to Create below stays valid when a test makes more
        // emitters.
        mArgs.push_back(args);
        auto* object = new GOGameObj(0, GAMEOBJ_EMITTER);
        object->GetHandle();
        // Set before the logic is constructed, so that an emitter meant to start inactive is
        // inactive all through its set-up.
        if (active)
            object->flags |= GOGameObj::kFlagsFullyActive;
        object->nameCrc = name;
        auto* instance = new GLLogicInstance;
        instance->SetLogicCodeHandle(Code("FXEmitter_deprecated")->GetHandle());
        object->AddLogicInstance(instance);
        mGameObjMgr->Register(object);
        // The parameter block has to be filled before Constructor and Init run, since the logic
        // takes its settings from it.
        gpParamBlockMgrPtr->Create(mArgs.back().Args(), Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        if (pauseFirst) {
            uint8_t pause = 1;
            Send(object, Legacy::kMsgPause, &pause);
        }
        Instance(object)->PostInit();
        // Delivers whatever the set-up posted, so a test starts with empty queues.
        Flush();
        return object;
    }

    static Legacy* Of(GOGameObj* object) { return As<Legacy>(object); }

    // "phase P stopped S periods N" once per step until removed.
    std::vector<std::string> Phases(GOGameObj* object, int steps, float dt)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < steps && !Killed(object); ++i) {
            Step(object, dt);
            // The step itself may remove the object, so this is checked again before its phase is
            // read. "removed" is therefore written at most once and is the last line.
            if (Killed(object)) {
                lines.push_back("removed");
                break;
            }
            // The masked flag is printed as a number, so the "stopped 1" in the expected lines
            // relies on the flag being the lowest bit.
            lines.push_back("phase " + std::to_string(Of(object)->GetPhase()) + " stopped " +
                            std::to_string(muiEmitterFlags & Legacy::kEmitterFlagStopped) + " periods " +
                            std::to_string(Periods()));
        }
        return lines;
    }

    // Counts the periods begun since mNotes was last cleared. rfind with position 0 can match only
    // at the start of a note, so it is a prefix test, and the "play" and "stop" notes are passed
    // over.
    size_t Periods() const
    {
        size_t n = 0;
        for (const std::string& note : mNotes)
            n += note.rfind("simulate", 0) == 0 ? 1 : 0;
        return n;
    }

    uint32_t LiveTrails() const
    {
        uint32_t n = 0;
        for (bool used : mabTrailUsed)
            n += used ? 1 : 0;
        return n;
    }

    // One engine update of emission 0 over a ring of kRingSize particles.
    void Update(GOGameObj* object, APIParticleData* ring, float step, bool posted = true)
    {
        // Emission 0, the time step, then the ring size given twice because the ring is full.
        EmitterUserUpdate_MsgData update{0, step, kRingSize, kRingSize, ring};
        // The message itself is handled at once, but the trail work it causes is posted. With
        // posted false that work stays in the queue, and the test can change something before it
        // calls Flush.
        Send(object, Legacy::kMsgPostUpdate, &update);
        if (posted)
            Flush();
    }

    // Makes all particles alike, at the origin, so a test need only alter the one it is interested
    // in.
    static void Fill(APIParticleData* ring, float age, float life)
    {
        for (uint32_t j = 0; j < kRingSize; ++j) {
            ring[j] = APIParticleData{};
            ring[j].age = age;
            ring[j].life = life;
            ring[j].position = BUVector3(0.0f, 0.0f, 0.0f);
        }
    }

    EffectCopies mCopies;
    APIGraphics* mSavedGraphics = nullptr;
    APIBSpline* mSavedSpline = nullptr;
    GameObjHandle mSavedZones = kNoGameObjHandle;
    APIGraphics mGraphics{};
    APIBSpline mSpline{};
    bool mabTrailUsed[kGLTrailSlots] = {};
    uint32_t muiTrailsCreated = 0;
    uint32_t muiTrailPoints = 0;
    uint32_t muiCapacity = kRingSize;
    // The fade distance is 0.9 of the far distance at the start; the reference test relies on
    // these same two numbers.
    float mafFar[kEmissions] = {1000.0f, 1000.0f};
    float mafFarFade[kEmissions] = {900.0f, 900.0f};
};

TEST_F(FXEmitterDeprecatedTest, PhaseTraces)
{
    // One life of an emitter: its repeat settings and times in seconds, with the lines expected
    // once runs of equal lines are reduced to one.
    struct Case {
        const char* name;
        bool repeat;
        uint32_t limit;
        float pause;
        float deathDelay;
        float fadeOut;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"one period, death at once: no fade-out",
         false,
         0,
         0.0f,
         0.0f,
         0.5f,
         {"phase 2 stopped 0 periods 1", "removed"}},
        {"repeat limit 3: three periods",
         true,
         3,
         0.0f,
         0.0f,
         0.0f,
         {"phase 2 stopped 0 periods 1", "phase 2 stopped 0 periods 2", "phase 2 stopped 0 periods 3", "removed"}},
        {"repeat with a pause, then a death delay and a fade-out",
         true,
         2,
         kPeriod,
         kPeriod,
         kPeriod,
         {"phase 2 stopped 0 periods 1", "phase 5 stopped 1 periods 1", "phase 2 stopped 0 periods 2",
          "phase 4 stopped 1 periods 2", "phase 3 stopped 1 periods 2", "removed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, and Periods counts every note present, so notes left from
        // the case before would raise the count.
        mNotes.clear();
        FXRecord args = Args(kPeriod, c.deathDelay);
        args.U(Legacy::kArgRepeat, c.repeat).U(Legacy::kArgRepeatLimit, c.limit);
        args.F(Legacy::kArgRepeatPauseMin, c.pause).F(Legacy::kArgRepeatPauseMax, c.pause);
        args.F(Legacy::kArgFadeOutMin, c.fadeOut).F(Legacy::kArgFadeOutMax, c.fadeOut);
        GOGameObj* object = MakeLegacy(args);
        EXPECT_EQ(Of(object)->GetPhase(), uint32_t(Legacy::PHASE_EMITTING));
        // The longest case has five stretches of 0.9 s: period, pause, period, death delay and
        // fade-out. At two half-second steps each that is about ten steps, so twelve leave some
        // room.
        std::vector<std::string> lines = Phases(object, 12, 0.5f);
        // Keep the lines where something changed.
        std::vector<std::string> changes;
        // Only neighbouring equal lines are merged. A phase that comes back later is kept, as
        // phase 2 is in the third case, and how many steps a phase lasts is not compared.
        for (const std::string& line : lines)
            if (changes.empty() || changes.back() != line)
                changes.push_back(line);
        EXPECT_EQ(changes, c.expected);
    }
}

TEST_F(FXEmitterDeprecatedTest, TheFadeOutLowersTheOpacityOverItsDuration)
{
    FXRecord args = Args(kPeriod, 0.4f);
    args.F(Legacy::kArgFadeOutMin, 2.0f).F(Legacy::kArgFadeOutMax, 2.0f);
    GOGameObj* object = MakeLegacy(args);
    // 1.0 s passes the 0.9 s period and starts the death delay; the next 0.5 s passes the 0.4 s
    // delay, so the fade-out has begun.
    Step(object, 1.0f);
    Step(object, 0.5f);
    ASSERT_EQ(Of(object)->GetPhase(), uint32_t(Legacy::PHASE_FADING));
    Step(object, 0.5f);
    // The recorder starts at -1, so a value between 0 and 1 shows that an opacity was sent and
    // that it is already below full. The next check uses the difference from this value, so it
    // does not depend on how much of the first step counted.
    const float early = mafOpacity[0];
    EXPECT_GT(early, 0.0f);
    EXPECT_LT(early, 1.0f);
    Step(object, 0.5f);
    EXPECT_FLOAT_EQ(mafOpacity[0], early - 0.25f) << "a quarter of the 2 s fade-out per half second";
}

TEST_F(FXEmitterDeprecatedTest, APauseAskedBeforeTheFirstEmissionIsAppliedOnceThenForgotten)
{
    // The repeat limit stays zero, which does not stop the second period from starting.
    FXRecord args = Args(kPeriod, 0.0f);
    args.U(Legacy::kArgRepeat, 1);
    GOGameObj* object = MakeLegacy(args, kEmitterName, true);
    EXPECT_EQ(Of(object)->GetPhase(), uint32_t(Legacy::PHASE_EMITTING));
    EXPECT_EQ(muiEmitterFlags & Legacy::kEmitterFlagStopped, Legacy::kEmitterFlagStopped) << "applied in PostInit";
    // 1.0 s passes the 0.9 s period and, with no repeat pause set, the next one starts in the same
    // step. The paused first period was pre-simulated too, hence a count of two.
    Step(object, 1.0f);
    EXPECT_EQ(Periods(), 2u);
    EXPECT_EQ(muiEmitterFlags & Legacy::kEmitterFlagStopped, 0u) << "the next period is not paused";
}

TEST_F(FXEmitterDeprecatedTest, AStartZoneDelaysTheStartToThePlayersEntry)
{
    // A duration of zero sets no timed end: such an emitter goes on emitting until something else
    // stops it. The tests below use it to keep time out of the picture.
    FXRecord args = Args(0.0f, 0.0f);
    args.U(Legacy::kArgStartZone, kZoneName);
    GOGameObj* object = MakeLegacy(args, kEmitterName, false, false);
    EXPECT_EQ(Of(object)->GetPhase(), uint32_t(Legacy::PHASE_INITIAL));
    EXPECT_EQ(Periods(), 0u);
    // The emitter must hold a zone registration by now; its handle is what the report has to carry
    // for the emitter to take the entry as its own.
    ASSERT_NE(Of(object)->GetStartZone(), kNoGameObjHandle);
    ZoneManager::ZoneReport_MsgData report{0, Of(object)->GetStartZone()};
    EXPECT_EQ(Send(object, Legacy::kMsgZoneEntered, &report), 1u);
    EXPECT_EQ(Of(object)->GetPhase(), uint32_t(Legacy::PHASE_EMITTING));
    // The one pre-simulated step shows that the emission really began on entry, and not only that
    // the phase changed.
    EXPECT_EQ(Periods(), 1u);
}

TEST_F(FXEmitterDeprecatedTest, TheLoopingSoundStartsWithTheEmissionAndStopsBeyondItsReach)
{
    constexpr int kChecks = 12;
    FXRecord args = Args(0.0f, 0.0f);
    args.U(Legacy::kArgSound, kSound).U(Legacy::kArgStopSound, kStopSound);
    GOGameObj* object = MakeLegacy(args);
    auto has = [this](const std::string& note) {
        for (const std::string& n : mNotes)
            if (n == note)
                return true;
        return false;
    };
    // Handles are noted relative to the first one, so "-> 0" is the first sound triggered in this
    // test.
    EXPECT_TRUE(has("play " + std::to_string(kSound) + " -> 0"));
    EXPECT_NE(Of(object)->GetSoundHandle(), kInvalidAudioHandle);
    // 100 is far beyond the reach of 10 that the audio recorder reports. Twelve steps of 0.1 s
    // follow instead of one, so the test does not depend on the exact step in which the distance
    // is looked at.
    Place(mListener, BUVector3(100.0f, 0.0f, 0.0f));
    for (int i = 0; i < kChecks; ++i)
        Step(object, 0.1f);
    EXPECT_TRUE(has("stop 0 type 1 fade 0 curve 4"));
    EXPECT_EQ(Of(object)->GetSoundHandle(), kInvalidAudioHandle);
    Place(mListener, BUVector3(1.0f, 0.0f, 0.0f));
    for (int i = 0; i < kChecks; ++i)
        Step(object, 0.1f);
    // Every triggered event takes the next handle number. Number 1 here therefore also shows that
    // nothing else, the stop sound included, was played between the two starts.
    EXPECT_TRUE(has("play " + std::to_string(kSound) + " -> 1")) << "back within reach";
}

TEST_F(FXEmitterDeprecatedTest, TheFarDistanceFromAReferenceTakesOnlySensibleValues)
{
    struct Case {
        float distance;
        float far;
        float fade;
    };
    // The first distance is too small and the second too large, so both leave the values as they
    // were. 50 is taken: the far distance becomes 50 and the fade 45, again 0.9 of it.
    const Case cases[] = {{0.0005f, 1000.0f, 900.0f}, {10000.0f, 1000.0f, 900.0f}, {50.0f, 50.0f, 45.0f}};
    GOGameObj* object = MakeLegacy(Args(0.0f, 0.0f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // An accepted distance is written back into these arrays, so they are reset to keep the
        // cases independent of each other.
        mafFar[0] = mafFar[1] = 1000.0f;
        mafFarFade[0] = mafFarFade[1] = 900.0f;
        AnimEventFXUtil::FXSetRefObject_MsgData ref{kNoGameObjHandle, c.distance};
        // The message answers 1 for a refused distance as well; only the emission values tell the
        // cases apart.
        EXPECT_EQ(Send(object, Legacy::kMsgSetRefObject, &ref), 1u);
        // The last emission is checked, so a change that reached only emission 0 would fail.
        EXPECT_FLOAT_EQ(mafFar[1], c.far);
        EXPECT_FLOAT_EQ(mafFarFade[1], c.fade);
    }
}

TEST_F(FXEmitterDeprecatedTest, AParticleBornAgainGetsANewTrail)
{
    FXRecord args = Args(0.0f, 0.0f);
    args.U(Legacy::kArgTrail, kTrailName);
    GOGameObj* object = MakeLegacy(args);
    APIParticleData ring[kRingSize];
    Fill(ring, 0.5f, 2.0f);
    Update(object, ring, 0.1f);
    EXPECT_EQ(LiveTrails(), kRingSize);
    // The age falls from 0.5 to 0.1, which can only mean a new particle in the same slot. The
    // other nine keep their age and so keep their trails.
    ring[3].age = 0.1f;
    Update(object, ring, 0.1f);
    EXPECT_EQ(LiveTrails(), kRingSize);
    // Ten trails from the first update and one for the reborn particle. The live count stayed at
    // ten, so the old trail was given back.
    EXPECT_EQ(muiTrailsCreated, kRingSize + 1);
    EXPECT_FLOAT_EQ(Of(object)->GetTrails(0)[3].mfAge, 0.1f);
    ring[4].age = APIParticleData::kFree;
    Update(object, ring, 0.1f);
    EXPECT_EQ(LiveTrails(), kRingSize - 1) << "a dead particle's trail goes";
}

// Every GL trail of an emitter goes back when it dies: after 50 emitters the
// table is as free as before (it has 256 slots; leaked trails would fill it).
TEST_F(FXEmitterDeprecatedTest, FiftyEmittersGiveEveryTrailSlotBack)
{
    constexpr int kEmitters = 50;
    FXRecord args = Args(0.0f, 0.0f);
    args.U(Legacy::kArgTrail, kTrailName);
    const uint32_t before = LiveTrails();
    for (int i = 0; i < kEmitters; ++i) {
        // Fifty emitters of ten trails need 500 slots in all. If none came back, 250 would be gone
        // after 25 emitters and the 26th would find only six free.
        GOGameObj* object = MakeLegacy(args, kNoName);
        APIParticleData ring[kRingSize];
        Fill(ring, 0.5f, 2.0f);
        Update(object, ring, 0.1f);
        ASSERT_EQ(LiveTrails(), before + kRingSize);
        // Re-reading the record frees the tables too.
        if (i % 2 == 0)
            Send(object, Legacy::kMsgReInit, nullptr);
        Send(object, Legacy::kMsgDeActivate, nullptr);
        ASSERT_TRUE(Killed(object));
        // The message only marks the object as killed; its removal happens here, so the trails are
        // counted after this call.
        mGameObjMgr->ProcessKillRequests(false);
        ASSERT_EQ(LiveTrails(), before) << "emitter " << i;
    }
    // Exactly ten per emitter: re-reading the record on every second one freed its trails without
    // creating others.
    EXPECT_EQ(muiTrailsCreated, uint32_t(kEmitters) * kRingSize);
}

// The trail update is posted: when the rings change or the emitter is
// switched off before it arrives, it does nothing.
TEST_F(FXEmitterDeprecatedTest, APostedTrailUpdateActsOnlyOnTheSameRings)
{
    FXRecord args = Args(0.0f, 0.0f);
    args.U(Legacy::kArgTrail, kTrailName);
    GOGameObj* object = MakeLegacy(args);
    APIParticleData ring[kRingSize];
    Fill(ring, 0.5f, 2.0f);
    // The update is sent while the capacity is 10, but its trail work is still waiting in the
    // queue when the capacity becomes 20.
    Update(object, ring, 0.1f, false);
    muiCapacity = kRingSize * 2;
    Flush();
    EXPECT_EQ(LiveTrails(), 0u) << "the capacity changed";
    muiCapacity = kRingSize;
    Update(object, ring, 0.1f, false);
    GLAPIGameObj::Activate(object->GetHandle(), nullptr, 0);
    Flush();
    EXPECT_EQ(LiveTrails(), 0u) << "deactivated";
    // Active again and with the capacity restored, the same update creates its ten trails. This
    // shows that the two zero counts above came from the changed conditions and not from a faulty
    // set-up.
    GLAPIGameObj::Activate(object->GetHandle(), nullptr, 1);
    Update(object, ring, 0.1f);
    EXPECT_EQ(LiveTrails(), kRingSize);
    // A larger ring later never walks past the table.
    muiCapacity = kRingSize * 2;
    APIParticleData big[kRingSize * 2];
    for (APIParticleData& p : big)
        p = ring[0];
    EmitterUserUpdate_MsgData update{0, 0.1f, kRingSize * 2, kRingSize * 2, big};
    Send(object, Legacy::kMsgPostUpdate, &update);
    Flush();
    // The trail table keeps the ten entries it got from the first update that was carried out,
    // although the ring now has twenty particles.
    EXPECT_EQ(Of(object)->GetTrailCount(0), kRingSize);
}

TEST_F(FXEmitterDeprecatedTest, ALevelPathMovesParticlesFromTheFirstUpdate)
{
    FXRecord args = Args(0.0f, 0.0f);
    args.U(Legacy::kArgPath, kPathName);
    GOGameObj* object = MakeLegacy(args);
    APIParticleData ring[kRingSize];
    Fill(ring, 1.0f, 10.0f);
    // Particle 1 lives until killed: it has no share of life to ride by.
    ring[1].life = 0.0f;
    // With a step of 0.5 the age before the update is 0, so dividing by a life of 0 would give 0 /
    // 0, which is NaN. The checks below require that the particle stays where it was.
    ring[1].age = 0.5f;
    Update(object, ring, 0.5f);
    // From 0.5 to 1.0 of a 10 s life along a 10 m path.
    EXPECT_FLOAT_EQ(ring[0].position.x, 0.5f);
    EXPECT_FLOAT_EQ(ring[1].position.x, 0.0f);
    EXPECT_FALSE(std::isnan(ring[1].position.y));
    // The path is remembered after this first update.
    EXPECT_NE(Of(object)->GetOldPath(), kNoGameObjHandle);
}

} // namespace

} // namespace FXEmitterDeprecatedTest_cpp
