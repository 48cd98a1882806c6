// The emitter modules that work on the particles of its emissions: objects
// riding particles, force fields following an object, visibility by
// frustum, distance and query answers, and particles riding splines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameObj/APIEmitterField_Base.h"
#include "Engine/GameObj/APIParticleData.h"
#include "Engine/GameObj/GOEmitterMessages.h"
#include "Engine/GameObj/GOSpline.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "FXEmitterFixture.h"
#include "Gamelogic/Common/FX/FXEmitterModuleFields.h"
#include "Gamelogic/Common/FX/FXEmitterModuleSpawn.h"
#include "Gamelogic/Common/FX/FXEmitterModuleSplineParticleUpdate.h"
#include "Gamelogic/Common/FX/FXEmitterModuleTrailParticleUpdate.h"
#include "Gamelogic/Common/FX/FXEmitterModuleVisibilityQuery.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace FXEmitterParticleModulesTest_cpp {

namespace {

// Three of these steps, 0.75 s, are what Running takes to get an emitter's period started.
constexpr float kStep = 0.25f;
constexpr uint32_t kTemplateName = 0x7E;
constexpr uint32_t kFollowedName = 0xF0;
constexpr uint32_t kSplineName = 0x5B;
constexpr uint32_t kStartName = 0x5A;
constexpr uint32_t kEndName = 0xE0;
// The field functions below offer this many slots. Asking for the kind of a slot past them gives
// 0, the same as an empty one.
constexpr uint32_t kFieldCount = 4;
using Spawn = FXEmitterModuleSpawn;
using Fields = FXEmitterModuleFields;
using Visibility = FXEmitterModuleVisibilityQuery;
using SplineUpdate = FXEmitterModuleSplineParticleUpdate;

// The braces zero the fields not set here. The half axes are unit vectors along +y and +x, which
// gives the orientation test a known frame to start from.
APIParticleData Particle(float age, float life, const BUVector3& position)
{
    APIParticleData p{};
    p.age = age;
    p.life = life;
    p.position = position;
    p.halfAxisA = BUVector3(0.0f, 1.0f, 0.0f);
    p.halfAxisB = BUVector3(1.0f, 0.0f, 0.0f);
    return p;
}

void ExpectNear(const BUVector3& actual, const BUVector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// The position starts at zero, so a lookup that writes nothing yields the origin instead of
// garbage.
BUVector3 PosOf(GameObjHandle object)
{
    BUVector3 p(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &p);
    return p;
}

// Emission parameters and fields are served from arrays in the fixture, so a test sets them up,
// lets a module run and reads back what it wrote. Sent messages are logged on their way through,
// and an active package lets modules copy template objects.
class FXEmitterParticleModulesTest : public FXEmitterFixture {
protected:
    // The engine functions replaced in SetUp capture nothing, so they find the running fixture
    // through this pointer. It is returned by reference so that SetUp can fill it and TearDown can
    // clear it.
    static FXEmitterParticleModulesTest*& Self()
    {
        static FXEmitterParticleModulesTest* self = nullptr;
        return self;
    }

    void SetUp() override
    {
        FXEmitterFixture::SetUp();
        Self() = this;
        // An index past the last emission returns false and leaves the caller's parameters
        // untouched, which gives a module walking the emissions an end to stop at.
        mEmitter.GetEmissionParams = [](GameObjHandle, GetObjParams*, uint32_t i, EmissionParams& params) {
            if (i >= kEmissions)
                return false;
            params = Self()->maParams[i];
            return true;
        };
        mEmitter.SetEmissionParams = [](GameObjHandle, GetObjParams*, uint32_t i, const EmissionParams& params) {
            if (i < kEmissions)
                Self()->maParams[i] = params;
        };
        mEmitter.GetFieldType = [](GameObjHandle, GetObjParams*, uint32_t i) {
            return i < kFieldCount ? Self()->maFields[i].kind : 0u;
        };
        mEmitter.GetFieldParams = [](GameObjHandle, GetObjParams*, uint32_t i, APIEmitterField_Base* field) {
            *field = Self()->maFields[i];
            return true;
        };
        // Writes are counted as well as stored, so a test can tell a field that was left alone
        // from one rewritten with the same values.
        mEmitter.SetFieldParams = [](GameObjHandle, GetObjParams*, uint32_t i, const APIEmitterField_Base* field) {
            Self()->maFields[i] = *field;
            ++Self()->muiFieldWrites;
            return true;
        };
        // The previous function has to be saved before it is replaced: the wrapper logs the
        // message and then forwards to it, so targets still receive what is sent.
        mSendMessage = mLogic.SendMessage;
        mLogic.SendMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, void* data) {
            Self()->mSent.emplace_back(target, id);
            return Self()->mSendMessage(target, params, id, data);
        };
        // Rings handed to the spawn module must match this capacity, or the posted update is
        // dropped at the flush. That is why those tests use four particles.
        for (EmissionParams& params : maParams)
            params.capacity = 4;
        // Copies are made into an active package.
        mpSavedPackages = gpPackageMgrPtr;
        mPackageMgr = std::make_unique<PKPackageMgr>();
        mPackage = std::make_unique<PKPackage>(*mPackageMgr);
        mPackage->Preload(kPackage, kNoGameObjHandle, 0, LOADING_PRIORITY_NORMAL, 0);
        // Nothing is loaded from disk here: the package is moved from queued to active by hand.
        mPackage->ClearState(PKPackage::kStateQueued);
        mPackage->SetState(PKPackage::kStateActive);
        mPackageMgr->EnterPackage(kPackage, mPackage.get());
        gpPackageMgrPtr = mPackageMgr.get();
    }

    void TearDown() override
    {
        // The base fixture is torn down while the package manager and Self() are still in place,
        // as the engine functions installed above depend on them. The package is then released
        // before the manager it was constructed with.
        FXEmitterFixture::TearDown();
        gpPackageMgrPtr = mpSavedPackages;
        mPackage.reset();
        mPackageMgr.reset();
        Self() = nullptr;
    }

    // Objects made by Plain carry the same index as the package entered in SetUp, which ties the
    // templates to an active package.
    static constexpr uint32_t kPackage = 0;

    // A logic-less object of the type, named and placed.
    GOGameObj* Plain(uint32_t name, const BUVector3& position, GameObjectTypes_e type = GAMEOBJ_BASE)
    {
        auto* object = new GOGameObj(0, type);
        object->GetHandle();
        // No loading step brings this object up, so its active flags are set directly.
        object->flags |= GOGameObj::kFlagsFullyActive;
        object->nameCrc = name;
        object->packageIndex = kPackage;
        mGameObjMgr->Register(object);
        // Registration is by type as well as name, so a spline and a plain object are looked up
        // separately even under equal names.
        mGameObjMgr->SetObjectHandle(type, name, object->GetHandle());
        Place(object, position);
        return object;
    }

    // An emitter whose period has started and whose modules run.
    GOGameObj* Running(const FXRecord& block)
    {
        // The 100 s duration keeps the period from ending during a test, so no end handling
        // disturbs the result.
        GOGameObj* object = Make(EmitterArgs(kStep, 100.0f, 0.5f, 0.0f, 1, false, false, 0.0f), {block});
        for (int i = 0; i < 3; ++i)
            Step(object, kStep);
        return object;
    }

    // The ring is passed by pointer: a module that moves particles writes into the caller's
    // vector, and one that posts the update reads it again at the flush. The caller must keep the
    // vector alive and unresized until then.
    static void Update(GOGameObj* object, uint32_t emission, std::vector<APIParticleData>& ring, float dt = kStep)
    {
        EmitterUserUpdate_MsgData update{emission, dt, uint32_t(ring.size()), uint32_t(ring.size()), ring.data()};
        Send(object, EMITTER_MSG_POST_UPDATE, &update);
    }

    // How often the object was told id.
    size_t Told(GameObjHandle object, uint32_t id) const
    {
        size_t n = 0;
        // The log covers the whole test including setup, so these are totals, not counts since the
        // last update.
        for (const auto& [target, message] : mSent)
            n += target == object && message == id ? 1 : 0;
        return n;
    }

public:
    // These are public because the camera function in FXVisibilityTest reaches muiQueries through
    // a pointer to this base class, which protected access would not allow from a derived class.
    EmissionParams maParams[kEmissions];
    APIEmitterField_Base maFields[kFieldCount];
    uint32_t muiFieldWrites = 0;
    uint32_t muiQueries = 0;
    decltype(APILogic::SendMessage) mSendMessage = nullptr;
    std::unique_ptr<PKPackageMgr> mPackageMgr;
    // Declared after the manager, so the package is also destroyed first if the members are
    // released by the destructor.
    std::unique_ptr<PKPackage> mPackage;
    PKPackageMgr* mpSavedPackages = nullptr;
    std::vector<std::pair<GameObjHandle, uint32_t>> mSent;
};

// --- Spawn ---------------------------------------------------------------------

FXRecord SpawnBlock(const std::vector<uint32_t>& templates, uint32_t carried = FXEmitterFixture::kNoName,
                    bool orient = false)
{
    // Entry i of the templates belongs to emission i, and kNoName there leaves that emission
    // without copies. The list is appended first because the array argument needs its offset.
    FXRecord block(FXEmitter::kBlockSpawn, 28);
    block.U(Spawn::kArgCarried, carried).U(Spawn::kArgOrient, orient);
    const uint32_t at = block.Append(templates);
    block.Array(Spawn::kArgTemplates, at, uint32_t(templates.size()));
    return block;
}

// A slot counts as alive when its age is above 0 and not kFree, so even 1e-3 is enough. Dead slots
// still get a copy, which is switched off and told so once, and it waits there for the slot's next
// particle.
TEST_F(FXEmitterParticleModulesTest, ParticlesOfAgeZeroOrFreeCountDeadAndTheirObjectsAreSwitchedOff)
{
    Plain(kTemplateName, BUVector3(0.0f, 0.0f, 0.0f));
    GOGameObj* object = Running(SpawnBlock({kTemplateName}));
    EXPECT_NE(maParams[0].flags & Spawn::kEmissionFlagUserUpdate, 0u);
    EXPECT_NE(maParams[1].flags & Spawn::kEmissionFlagUserUpdate, 0u);

    std::vector<APIParticleData> ring = {Particle(0.5f, 2.0f, BUVector3(1.0f, 2.0f, 3.0f)),
                                         Particle(0.0f, 2.0f, BUVector3(4.0f, 0.0f, 0.0f)),
                                         Particle(APIParticleData::kFree, 2.0f, BUVector3(5.0f, 0.0f, 0.0f)),
                                         Particle(1e-3f, 2.0f, BUVector3(6.0f, 0.0f, 0.0f))};
    Update(object, 0, ring);
    // Holding the list by reference is enough: the update only posts, and the same list is filled
    // when the flush delivers it.
    const Spawn::EmissionSpawnedObjects& list = Emitter(object)->GetSpawn()->GetSpawnedObjects(0);
    EXPECT_EQ(list.mphObjects, nullptr) << "the copies are made at the flush";
    Flush();
    // The list has one entry per ring slot, so slot j and copy j belong together for good.
    ASSERT_EQ(list.muiCount, 4u);
    const bool alive[] = {true, false, false, true};
    for (uint32_t j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        const GameObjHandle copy = list.mphObjects[j];
        ASSERT_NE(copy, kNoGameObjHandle);
        EXPECT_EQ(GLAPIGameObj::IsActive(copy, nullptr), alive[j]);
        EXPECT_EQ(Told(copy, Spawn::kMsgObjectOff), alive[j] ? 0u : 1u);
    }
    ExpectNear(PosOf(list.mphObjects[0]), BUVector3(1.0f, 2.0f, 3.0f));

    // The first dies, the second is born.
    ring[0].age = APIParticleData::kFree;
    // Slot 1's copy was told off by the first update, and now gets its first message to switch on.
    // The existing copy is reused, at the position its particle has now.
    ring[1].age = 0.25f;
    Update(object, 0, ring);
    Flush();
    EXPECT_FALSE(GLAPIGameObj::IsActive(list.mphObjects[0], nullptr));
    EXPECT_EQ(Told(list.mphObjects[0], Spawn::kMsgObjectOff), 1u);
    EXPECT_TRUE(GLAPIGameObj::IsActive(list.mphObjects[1], nullptr));
    EXPECT_EQ(Told(list.mphObjects[1], Spawn::kMsgObjectOn), 1u);
    ExpectNear(PosOf(list.mphObjects[1]), BUVector3(4.0f, 0.0f, 0.0f));
}

// With up along +y and the emitter facing +x from (10, 0, 0), the local point (0, 3, 2) goes 3 up
// and 2 forward to (12, 3, 0). Facing +z instead, it lands on (10, 3, 2).
TEST_F(FXEmitterParticleModulesTest, LocalParticlesArePlacedThroughTheEmittersCurrentAxes)
{
    Plain(kTemplateName, BUVector3(0.0f, 0.0f, 0.0f));
    GOGameObj* object = Running(SpawnBlock({kNoName, kTemplateName}, kNoName, true));
    // The flag is set after the module has started and still takes effect, because it is read from
    // the emission's parameters when an update is handled.
    maParams[1].flags |= Spawn::kEmissionFlagLocal;
    const BUVector3 up(0.0f, 1.0f, 0.0f);
    const BUVector3 east(1.0f, 0.0f, 0.0f);
    const BUVector3 origin(10.0f, 0.0f, 0.0f);
    GLAPIGameObj::SetPos(object->GetHandle(), nullptr, &up, &east, &origin);

    // One living particle is enough here. The other slots are free, but the ring still has to be
    // four long to match the capacity.
    std::vector<APIParticleData> ring(4, Particle(APIParticleData::kFree, 2.0f, BUVector3()));
    ring[0] = Particle(0.5f, 2.0f, BUVector3(0.0f, 3.0f, 2.0f));
    Update(object, 0, ring);
    Flush();
    EXPECT_EQ(Emitter(object)->GetSpawn()->GetSpawnedObjects(0).mphObjects, nullptr) << "no template for emission 0";
    Update(object, 1, ring);
    Flush();
    const GameObjHandle copy = Emitter(object)->GetSpawn()->GetSpawnedObjects(1).mphObjects[0];
    ExpectNear(PosOf(copy), BUVector3(12.0f, 3.0f, 0.0f));
    BUVector3 copyUp(0.0f, 0.0f, 0.0f);
    BUVector3 copyAt(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(copy, nullptr, nullptr, &copyUp, &copyAt, nullptr);
    ExpectNear(copyUp, BUVector3(0.0f, 1.0f, 0.0f));
    // The copy faces (0, 0, 1) while the emitter faces (1, 0, 0), so its direction comes from the
    // particle's half axes carried through the emitter's frame, not from the emitter alone.
    ExpectNear(copyAt, BUVector3(0.0f, 0.0f, 1.0f));

    // The emitter turns: the same local particle follows its new axes.
    const BUVector3 north(0.0f, 0.0f, 1.0f);
    GLAPIGameObj::SetPos(object->GetHandle(), nullptr, &up, &north, &origin);
    Update(object, 1, ring);
    Flush();
    ExpectNear(PosOf(copy), BUVector3(10.0f, 3.0f, 2.0f));
}

// The posted update points into the ring: once the emitter is off or the
// ring has another capacity, the update is dropped instead of read.
TEST_F(FXEmitterParticleModulesTest, AnUpdateWhoseRingWentAwayBeforeTheFlushIsDropped)
{
    Plain(kTemplateName, BUVector3(0.0f, 0.0f, 0.0f));
    GOGameObj* object = Running(SpawnBlock({kTemplateName}));
    const Spawn::EmissionSpawnedObjects& list = Emitter(object)->GetSpawn()->GetSpawnedObjects(0);
    {
        // The inner scope destroys the ring before the flush, so the posted pointer is dangling by
        // then. The update names 4 particles while the capacity is now 8, and that mismatch is
        // what gets it dropped.
        std::vector<APIParticleData> ring(4, Particle(0.5f, 2.0f, BUVector3(1.0f, 0.0f, 0.0f)));
        Update(object, 0, ring);
        maParams[0].capacity = 8;
    }
    Flush();
    EXPECT_EQ(list.mphObjects, nullptr);

    // With the capacity back at 4 the sizes agree again, so this time only the emitter being
    // switched off can reject the update.
    maParams[0].capacity = 4;
    {
        std::vector<APIParticleData> ring(4, Particle(0.5f, 2.0f, BUVector3(1.0f, 0.0f, 0.0f)));
        Update(object, 0, ring);
        GLAPIGameObj::Activate(object->GetHandle(), nullptr, 0);
    }
    Flush();
    EXPECT_EQ(list.mphObjects, nullptr);
}

// The list is sized by the first update and does not grow. Capacity and ring are raised to 16
// together, so the update is accepted, but only the first 4 particles move copies.
TEST_F(FXEmitterParticleModulesTest, ARingThatGrewIsWalkedOnlyAsFarAsTheList)
{
    Plain(kTemplateName, BUVector3(0.0f, 0.0f, 0.0f));
    GOGameObj* object = Running(SpawnBlock({kTemplateName}));
    std::vector<APIParticleData> ring(4, Particle(0.5f, 2.0f, BUVector3(1.0f, 0.0f, 0.0f)));
    Update(object, 0, ring);
    Flush();
    maParams[0].capacity = 16;
    std::vector<APIParticleData> grown(16, Particle(0.5f, 2.0f, BUVector3(7.0f, 0.0f, 0.0f)));
    Update(object, 0, grown);
    Flush();
    const Spawn::EmissionSpawnedObjects& list = Emitter(object)->GetSpawn()->GetSpawnedObjects(0);
    ASSERT_EQ(list.muiCount, 4u);
    // The last copy at x = 7 shows that the larger update was applied up to the end of the list
    // rather than dropped.
    ExpectNear(PosOf(list.mphObjects[3]), BUVector3(7.0f, 0.0f, 0.0f));
}

// The carried copy exists as soon as the emitter is made, before a step or flush. It takes the
// emitter's place and not the template's (3, 3, 3).
TEST_F(FXEmitterParticleModulesTest, TheCarriedCopyHangsFromTheEmitterAndIsToldOfEachPeriod)
{
    Plain(kTemplateName, BUVector3(3.0f, 3.0f, 3.0f));
    FXRecord block = SpawnBlock({}, kTemplateName);
    block.U(Spawn::kArgCarriedAsChild, 1);
    GOGameObj* object = Make(EmitterArgs(kStep, 0.5f, 0.5f, 0.0f, 1, false, false, 0.0f), {block});
    const GameObjHandle carried = Emitter(object)->GetSpawn()->GetCarried();
    ASSERT_NE(carried, kNoGameObjHandle);
    EXPECT_EQ(GLAPIGameObj::GetParent(carried, nullptr), object->GetHandle());
    ExpectNear(PosOf(carried), PosOf(object->GetHandle()));
    // Six steps make 1.5 s, enough for the start delay and the 0.5 s period to pass, so the copy
    // hears one start and one end.
    for (int i = 0; i < 6; ++i)
        Step(object, kStep);
    EXPECT_EQ(Told(carried, Spawn::kMsgObjectOn), 1u);
    EXPECT_EQ(Told(carried, Spawn::kMsgObjectOff), 1u);
}

// --- Fields --------------------------------------------------------------------

FXRecord FieldsBlock(const std::vector<uint32_t>& flags)
{
    // Entry i of the flags decides whether field i follows the named object.
    FXRecord block(FXEmitter::kBlockFields, 20);
    block.U(Fields::kArgFollowed, kFollowedName);
    const uint32_t at = block.Append(flags);
    block.Array(Fields::kArgFieldFlags, at, uint32_t(flags.size()));
    return block;
}

// Flags {1, 1} give the mask 0x3, bits 0 and 1. Field 0 is written; field 1 is selected but has no
// kind, and field 2 has a kind but no flag, which leaves exactly one write.
TEST_F(FXEmitterParticleModulesTest, ControlledFieldsOfAKindTakeTheFollowedObjectsPosition)
{
    Plain(kFollowedName, BUVector3(5.0f, 6.0f, 7.0f));
    maFields[0].kind = EMITTER_FIELD_RADIAL;
    maFields[0].params[0] = 3.0f;
    maFields[1].kind = EMITTER_FIELD_NONE;
    maFields[2].kind = EMITTER_FIELD_GRAVITY;
    GOGameObj* object = Running(FieldsBlock({1, 1}));
    EXPECT_EQ(Emitter(object)->GetFields()->GetFieldMask(), 0x3u);
    EXPECT_NE(maParams[0].flags & Fields::kEmissionFlagUserUpdate, 0u);

    std::vector<APIParticleData> ring(1, Particle(0.5f, 1.0f, BUVector3(0.0f, 0.0f, 0.0f)));
    // No flush follows: the fields are written while the update message is being handled.
    Update(object, 0, ring);
    EXPECT_EQ(muiFieldWrites, 1u) << "kind 0 and fields past the flags are left alone";
    EXPECT_EQ(maFields[0].frameMode, Fields::kFieldUsePosition);
    ExpectNear(maFields[0].position, BUVector3(5.0f, 6.0f, 7.0f));
    // The field is read, changed and written back, so parameters the module does not control keep
    // their values.
    EXPECT_EQ(maFields[0].params[0], 3.0f);
    EXPECT_EQ(maFields[2].frameMode, 0u);
}

// The gap does not merely end the run of controlled fields: field 0, whose flag is set before it,
// is not written either.
TEST_F(FXEmitterParticleModulesTest, AClearFlagBeforeAControlledOneLeavesTheModuleInert)
{
    Plain(kFollowedName, BUVector3(5.0f, 6.0f, 7.0f));
    maFields[0].kind = EMITTER_FIELD_RADIAL;
    maFields[1].kind = EMITTER_FIELD_RADIAL;
    GOGameObj* object = Running(FieldsBlock({1, 0, 1}));
    std::vector<APIParticleData> ring(1, Particle(0.5f, 1.0f, BUVector3(0.0f, 0.0f, 0.0f)));
    Update(object, 0, ring);
    EXPECT_EQ(muiFieldWrites, 0u);
}

// --- Visibility ----------------------------------------------------------------

class FXVisibilityTest : public FXEmitterParticleModulesTest {
protected:
    static constexpr float kFov = 1.2f;

    void SetUp() override
    {
        // The base goes first because the camera objects below are made with Plain, and the query
        // counter goes through Self().
        FXEmitterParticleModulesTest::SetUp();
        mSavedPlayer = PlayerData::smPlayerInfo;
        mSavedCamera = gpAPICamera;
        mCamera = APICamera{};
        mCamera.FillNotInit();
        mCamera.GetFOVAngle = [](GameObjHandle, GetObjParams*) { return kFov; };
        mCamera.GetAspectRatio = [](GameObjHandle, GetObjParams*) { return 1.0f; };
        // Queries are counted but get no reply. A test sends the answer itself, which lets it
        // choose when the answer arrives and how large the visible fraction is.
        mCamera.QueryVisibility = [](const VisibilityQueryParams&) { ++Self()->muiQueries; };
        gpAPICamera = &mCamera;
        // Holder and camera both sit at the origin, so in these tests an emitter at positive z is
        // in view and one at negative z lies behind the camera.
        PlayerData::smPlayerInfo.mhCameraHolder = Plain(0xCA, BUVector3(0.0f, 0.0f, 0.0f))->GetHandle();
        PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT] = Plain(0xCB, BUVector3())->GetHandle();
        // The fade tests work from these numbers: fading starts at 10 for both emissions and ends
        // at 20 for the first and 30 for the second.
        maParams[0].farDistance = 20.0f;
        maParams[0].farFade = 10.0f;
        maParams[1].farDistance = 30.0f;
        maParams[1].farFade = 10.0f;
        maParams[0].scale = 1.0f;
        maParams[1].scale = 2.0f;
    }

    void TearDown() override
    {
        gpAPICamera = mSavedCamera;
        PlayerData::smPlayerInfo = mSavedPlayer;
        FXEmitterParticleModulesTest::TearDown();
    }

    static FXRecord VisibilityBlock(bool moveScale, float scaleAtZero)
    {
        FXRecord block(FXEmitter::kBlockVisibility, 28);
        block.F(Visibility::kArgRadius, 1.5f).U(Visibility::kArgMoveScale, moveScale);
        block.F(Visibility::kArgScaleAtZero, scaleAtZero);
        const uint32_t at = block.Append({1, 1});
        block.Array(Visibility::kArgControlled, at, 2);
        return block;
    }

    static void Answer(GOGameObj* object, float fraction)
    {
        // The visible fraction travels as the raw bits of a float in the second word; copying the
        // bytes avoids reading a float as an integer.
        uint32_t words[2] = {0, 0};
        std::memcpy(&words[1], &fraction, sizeof(fraction));
        EXPECT_EQ(Send(object, Visibility::kMsgVisibilityAnswer, words), 1u);
    }

    // The global player data is kept by value, so TearDown can restore it whole, including the
    // camera handles overwritten in SetUp.
    PlayerDataInfo mSavedPlayer;
    APICamera* mSavedCamera = nullptr;
    APICamera mCamera{};
};

// The limit is kept squared: the farthest of 20 and 30 gives 900. A far distance of 0 means no
// limit, and one such emission sets the cut-off to 0 for the module, so the emitter stays in view
// even at 500.
TEST_F(FXVisibilityTest, TheCutOffIsTheFarthestFarDistanceAndOneZeroLiftsIt)
{
    GOGameObj* object = Running(VisibilityBlock(false, 0.0f));
    EXPECT_EQ(Emitter(object)->GetVisibility()->GetCutOffSq(), 900.0f);

    maParams[1].farDistance = 0.0f;
    GOGameObj* unlimited = Running(VisibilityBlock(false, 0.0f));
    EXPECT_EQ(Emitter(unlimited)->GetVisibility()->GetCutOffSq(), 0.0f);
    Place(unlimited, BUVector3(0.0f, 0.0f, 500.0f));
    // Running may already have caused queries, so the check is on the increase: two steps, two
    // queries.
    const uint32_t before = muiQueries;
    Step(unlimited, kStep);
    Step(unlimited, kStep);
    EXPECT_EQ(muiQueries, before + 2) << "in view at any distance: queried every update";
    EXPECT_EQ(Emitter(unlimited)->GetVisibility()->GetFlags() & Visibility::kFlagHidden, 0u);
}

// Behind the camera both opacities go to 0 and querying stops. Back in front, it is the answer
// that sets the opacity again; at distance 5, inside the fade length of 10, it is the plain
// visible fraction.
TEST_F(FXVisibilityTest, AHiddenEmissionStaysAtZeroUntilAnAnswerArrives)
{
    GOGameObj* object = Running(VisibilityBlock(false, 0.0f));
    Place(object, BUVector3(0.0f, 0.0f, 5.0f));
    Step(object, kStep);
    Place(object, BUVector3(0.0f, 0.0f, -5.0f));
    mafOpacity[0] = mafOpacity[1] = 1.0f;
    const uint32_t before = muiQueries;
    for (int i = 0; i < 3; ++i)
        Step(object, kStep);
    EXPECT_EQ(mafOpacity[0], 0.0f);
    EXPECT_EQ(mafOpacity[1], 0.0f);
    EXPECT_EQ(muiQueries, before);
    // The value is planted by hand while the emitter is hidden, so a module that wrote 0 on each
    // update would overwrite it.
    mafOpacity[0] = 0.75f;
    Step(object, kStep);
    EXPECT_EQ(mafOpacity[0], 0.75f) << "set once on hiding, not every update";

    Place(object, BUVector3(0.0f, 0.0f, 5.0f));
    Answer(object, 0.5f);
    EXPECT_EQ(mafOpacity[0], 0.5f);
    EXPECT_EQ(mafOpacity[1], 0.5f);
}

// The fade runs on squared distances: 15² - 10² = 125, over 20² - 10² = 300 for the first emission
// and 30² - 10² = 800 for the second. That gives about 0.583 and 0.844.
TEST_F(FXVisibilityTest, BeyondTheFadeLengthEachEmissionFadesTowardsItsFarDistance)
{
    GOGameObj* object = Running(VisibilityBlock(true, 0.5f));
    Place(object, BUVector3(0.0f, 0.0f, 15.0f));
    Answer(object, 1.0f);
    EXPECT_NEAR(mafOpacity[0], 1.0f - 125.0f / 300.0f, 1e-6f);
    EXPECT_NEAR(mafOpacity[1], 1.0f - 125.0f / 800.0f, 1e-6f);
    // The scale moves from the value at 0 towards the last controlled
    // emission's base scale.
    EXPECT_NEAR(maParams[1].scale, 0.5f + (2.0f - 0.5f) * mafOpacity[1], 1e-5f);
}

// A far distance equal to the fade length has no fade span, and an
// emission whose own far distance lies inside the module's cut-off would
// fade below 0: neither may leave [0, visibility].
TEST_F(FXVisibilityTest, OpacityStaysFiniteAndWithinTheVisibility)
{
    // Here the fade span 10² - 10² is 0 and would be a division by zero. The emission takes the
    // visibility of 0.8 unfaded instead.
    maParams[0].farDistance = 10.0f;
    GOGameObj* object = Running(VisibilityBlock(false, 0.0f));
    Place(object, BUVector3(0.0f, 0.0f, 15.0f));
    Answer(object, 0.8f);
    EXPECT_EQ(mafOpacity[0], 0.8f);

    // At distance 25 the first emission's fade would be 1 - 525 / 300 = -0.75, which is held at 0.
    // The second has 1 - 525 / 800, still above 0. The new far distance counts at once, without
    // restarting the emitter.
    maParams[0].farDistance = 20.0f;
    Place(object, BUVector3(0.0f, 0.0f, 25.0f));
    Answer(object, 0.8f);
    EXPECT_EQ(mafOpacity[0], 0.0f);
    EXPECT_GT(mafOpacity[1], 0.0f);
    EXPECT_LE(mafOpacity[1], 0.8f);
}

// --- Spline particle update ----------------------------------------------------

class FXSplineTest : public FXEmitterParticleModulesTest {
protected:
    void SetUp() override
    {
        FXEmitterParticleModulesTest::SetUp();
        mSavedSpline = gpAPIBSpline;
        mSpline = APIBSpline{};
        mSpline.FillNotInit();
        mSpline.Create = [](const BSplineDefinition& definition) {
            // The cast holds because these functions are installed by this fixture alone, while
            // Self() points at it.
            auto* self = static_cast<FXSplineTest*>(Self());
            GOGameObj* spline = self->Plain(0, BUVector3(), GAMEOBJ_SPLINE);
            self->mCreated.push_back(spline->GetHandle());
            self->mSamples.push_back(definition.samplesPerSegment);
            // The nodes are copied per handle, so tests can inspect them after Create returns and
            // the length and position functions can work from them.
            self->mNodes[spline->GetHandle()].assign(definition.points, definition.points + definition.pointCount);
            return spline->GetHandle();
        };
        mSpline.GetLength = [](GameObjHandle spline, GetObjParams*) {
            const auto& nodes = static_cast<FXSplineTest*>(Self())->mNodes[spline];
            float length = 0.0f;
            // Starting at 1 gives a length of 0 for a spline with fewer than two nodes, including
            // a handle not seen before.
            for (size_t i = 1; i < nodes.size(); ++i)
                length += (nodes[i].position - nodes[i - 1].position).Length();
            return length;
        };
        // Straight segments between the nodes.
        mSpline.GetPosAtDistance = [](GameObjHandle spline, GetObjParams*, float distance, BUVector3* pos,
                                      BUVector3* dir, BSplineCursor*) {
            const auto& nodes = static_cast<FXSplineTest*>(Self())->mNodes[spline];
            for (size_t i = 1; i < nodes.size(); ++i) {
                const BUVector3 d = nodes[i].position - nodes[i - 1].position;
                const float length = d.Length();
                // Distance is used up segment by segment. With nodes at z = 0, 2 and 5, a distance
                // of 3 leaves 1 for the second segment, so t is 1/3 and z is 3. The last segment
                // takes whatever remains, and t is capped at 1, so overshooting ends on the last
                // node.
                if (distance <= length || i + 1 == nodes.size()) {
                    const float t = length > 0.0f ? std::min(distance / length, 1.0f) : 0.0f;
                    if (pos != nullptr)
                        *pos = nodes[i - 1].position + d * t;
                    // The direction is the whole segment vector, not a unit vector, so code that
                    // uses it has to normalize it.
                    if (dir != nullptr)
                        *dir = d;
                    return;
                }
                distance -= length;
            }
        };
        gpAPIBSpline = &mSpline;
    }

    void TearDown() override
    {
        gpAPIBSpline = mSavedSpline;
        FXEmitterParticleModulesTest::TearDown();
    }

    // A level spline along +z from the origin.
    void LevelSpline(float length)
    {
        // This spline bypasses Create, so it is not in mCreated and does not count as generated.
        GOGameObj* spline = Plain(kSplineName, BUVector3(), GAMEOBJ_SPLINE);
        BSplinePoint a;
        BSplinePoint b;
        b.position = BUVector3(0.0f, 0.0f, length);
        mNodes[spline->GetHandle()] = {a, b};
        mhLevel = spline->GetHandle();
    }

    // kNoName for the spline or the start object means there is none. The fixed tangent length of
    // 2 is what puts the inner nodes at z = 2 and z = 8 in the node test.
    static FXRecord SplineBlock(uint32_t spline, uint32_t start, uint32_t nodes, float spin = 0.0f)
    {
        FXRecord block(FXEmitter::kBlockSpline, 48);
        block.U(SplineUpdate::kArgSpline, spline).F(SplineUpdate::kArgSpin, spin);
        block.U(SplineUpdate::kArgStartObject, start).U(SplineUpdate::kArgEndObject, kEndName);
        block.U(SplineUpdate::kArgStartBone, kNoName).U(SplineUpdate::kArgEndBone, kNoName);
        block.U(SplineUpdate::kArgNodeCount, nodes).F(SplineUpdate::kArgTangentLength, 2.0f);
        return block;
    }

    size_t AliveGenerated() const
    {
        size_t alive = 0;
        for (GameObjHandle spline : mCreated)
            alive += GLAPIGameObj::IsKilled(spline, nullptr) ? 0 : 1;
        return alive;
    }

    APIBSpline* mSavedSpline = nullptr;
    APIBSpline mSpline{};
    std::vector<GameObjHandle> mCreated;
    std::vector<uint32_t> mSamples;
    std::map<GameObjHandle, std::vector<BSplinePoint>> mNodes;
    GameObjHandle mhLevel = kNoGameObjHandle;
};

// The ends are at 0 and 10. A count of 4 adds a node one tangent length of 2 in from each end, 3
// adds the middle at 5 instead, and 5 has both. A count of 0 gives the same nodes as 5.
TEST_F(FXSplineTest, TheNodeCountPicksTheNodesOfTheGeneratedSpline)
{
    const struct {
        uint32_t count;
        std::vector<float> z;
    } cases[] = {{0, {0, 2, 5, 8, 10}}, {3, {0, 5, 10}}, {4, {0, 2, 8, 10}}, {5, {0, 2, 5, 8, 10}}};
    Plain(kStartName, BUVector3(0.0f, 0.0f, 0.0f));
    Plain(kEndName, BUVector3(0.0f, 0.0f, 10.0f));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        mCreated.clear();
        GOGameObj* object = Running(SplineBlock(kNoName, kStartName, c.count));
        std::vector<APIParticleData> ring(1, Particle(0.5f, 1.0f, BUVector3()));
        Update(object, 0, ring);
        // This must stop the test on failure, because the next line indexes mCreated.
        ASSERT_EQ(mCreated.size(), 1u);
        const std::vector<BSplinePoint>& nodes = mNodes[mCreated[0]];
        ASSERT_EQ(nodes.size(), c.z.size());
        for (size_t i = 0; i < nodes.size(); ++i)
            ExpectNear(nodes[i].position, BUVector3(0.0f, 0.0f, c.z[i]));
        ExpectNear(nodes.front().outgoing, BUVector3(0.0f, 0.0f, 1.0f));
        // Handles are stored as positions, not offsets: one unit inside the end at 10 is 9.
        ExpectNear(nodes.back().incoming, BUVector3(0.0f, 0.0f, 9.0f));
        EXPECT_EQ(mSamples[0], SplineUpdate::kSamplesPerSegment);
    }
}

// With both ends at (4, 0, 0) there is no direction to normalize, so the handles fall back to one
// unit along +z from their nodes.
TEST_F(FXSplineTest, CoincidentEndsGiveUnitHandlesAlongZ)
{
    Plain(kStartName, BUVector3(4.0f, 0.0f, 0.0f));
    Plain(kEndName, BUVector3(4.0f, 0.0f, 0.0f));
    GOGameObj* object = Running(SplineBlock(kNoName, kStartName, 5));
    std::vector<APIParticleData> ring(1, Particle(0.5f, 1.0f, BUVector3()));
    Update(object, 0, ring);
    const std::vector<BSplinePoint>& nodes = mNodes[mCreated[0]];
    ExpectNear(nodes[2].incoming - nodes[2].position, BUVector3(0.0f, 0.0f, 1.0f));
    ExpectNear(nodes[1].incoming - nodes[1].position, BUVector3(0.0f, 0.0f, 1.0f));
    ExpectNear(nodes[3].outgoing - nodes[3].position, BUVector3(0.0f, 0.0f, 1.0f));
}

// Both a named spline and a start object are given. Each frame's update of emission 0 replaces the
// generated spline, and emission 1 shares it, so 12 updates create 6 splines and one is alive at a
// time.
TEST_F(FXSplineTest, AGeneratedSplineLivesOneFrameAndGoesWithTheModule)
{
    LevelSpline(10.0f);
    Plain(kStartName, BUVector3(0.0f, 0.0f, 0.0f));
    GOGameObj* end = Plain(kEndName, BUVector3(0.0f, 0.0f, 10.0f));
    GOGameObj* object = Running(SplineBlock(kSplineName, kStartName, 5));
    std::vector<APIParticleData> ring(2, Particle(0.5f, 1.0f, BUVector3()));
    for (int frame = 0; frame < 6; ++frame) {
        Place(end, BUVector3(0.0f, float(frame), 10.0f));
        Update(object, 0, ring);
        Update(object, 1, ring);
        EXPECT_EQ(AliveGenerated(), 1u);
    }
    EXPECT_EQ(mCreated.size(), 6u) << "the start object wins over the level spline";
    EXPECT_NE(Emitter(object)->GetSpline()->GetCurrentSpline(), mhLevel);
    // The blocks are the test's words: the object must not release them.
    object->paramBlocks = nullptr;
    // The object is killed here, so it is taken off the fixture's list of emitters first.
    mEmitters.erase(std::find(mEmitters.begin(), mEmitters.end(), object));
    GLAPIGameObj::Kill(object->GetHandle(), nullptr);
    // Kill places a request; processing it destroys the emitter together with its module, and that
    // releases the last generated spline.
    mGameObjMgr->ProcessKillRequests(false);
    EXPECT_EQ(AliveGenerated(), 0u);
}

// The module compares the spline points for age - dt and age and keeps the particle's offset. The
// first particle goes from share 0.25 at z = 2.5 to share 0.5 at z = 5, with its x offset of 1
// unchanged. The second was at 1.75 / 2, z = 8.75, and its share is held at 1, z = 10.
TEST_F(FXSplineTest, ParticlesRideTheSplineByTheirShareOfLife)
{
    LevelSpline(10.0f);
    GOGameObj* object = Running(SplineBlock(kSplineName, kNoName, 5));
    std::vector<APIParticleData> ring = {
        Particle(1.0f, 2.0f, BUVector3(1.0f, 0.0f, 2.5f)),
        // Past its life: held at the end of the spline.
        Particle(2.25f, 2.0f, BUVector3(0.0f, 0.0f, 8.75f)),
        // Lives until killed, twice: no share of life to ride by.
        Particle(0.0f, 0.0f, BUVector3(0.0f, 0.0f, 3.0f)),
        Particle(0.5f, 0.0f, BUVector3(0.0f, 0.0f, 3.0f)),
        Particle(APIParticleData::kFree, 2.0f, BUVector3(0.0f, 0.0f, 1.0f)),
    };
    Update(object, 0, ring, 0.5f);
    {
        SCOPED_TRACE("the first update only primes");
        ExpectNear(ring[0].position, BUVector3(1.0f, 0.0f, 2.5f));
    }
    // Ages are not advanced between the two updates, so this one moves the particles by exactly
    // one dt of 0.5.
    Update(object, 0, ring, 0.5f);
    ExpectNear(ring[0].position, BUVector3(1.0f, 0.0f, 5.0f));
    ExpectNear(ring[1].position, BUVector3(0.0f, 0.0f, 10.0f));
    ExpectNear(ring[2].position, BUVector3(0.0f, 0.0f, 3.0f));
    ExpectNear(ring[3].position, BUVector3(0.0f, 0.0f, 3.0f));
    ExpectNear(ring[4].position, BUVector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(mCreated.size(), 0u);
}

TEST_F(FXSplineTest, SpinTurnsTheOffsetAboutTheTangent)
{
    LevelSpline(10.0f);
    // Half of pi in radians. With a dt of 1 the spin value is also the angle turned in one update.
    const float quarterTurn = 1.5707964f;
    GOGameObj* object = Running(SplineBlock(kSplineName, kNoName, 5, quarterTurn));
    // From the start of the spline to its middle, a quarter turn about it.
    std::vector<APIParticleData> ring = {Particle(1.0f, 2.0f, BUVector3(1.0f, 0.0f, 0.0f))};
    Update(object, 0, ring, 1.0f);
    Update(object, 0, ring, 1.0f);
    EXPECT_NEAR(ring[0].position.x, 0.0f, 1e-4f);
    // The absolute value accepts either sense of rotation: the offset has to leave x for y,
    // whichever way round.
    EXPECT_NEAR(std::fabs(ring[0].position.y), 1.0f, 1e-4f);
    EXPECT_NEAR(ring[0].position.z, 5.0f, 1e-4f);
}

// Two updates are sent because the first would only prime a working module; only the second could
// show a particle moving. The emission is not even flagged for user updates.
TEST_F(FXSplineTest, NeitherALevelSplineNorAStartObjectLeavesTheModuleInert)
{
    GOGameObj* object = Running(SplineBlock(kNoName, kNoName, 5));
    std::vector<APIParticleData> ring = {Particle(1.0f, 2.0f, BUVector3(1.0f, 0.0f, 2.5f))};
    Update(object, 0, ring);
    Update(object, 0, ring);
    EXPECT_EQ(maParams[0].flags & SplineUpdate::kEmissionFlagUserUpdate, 0u);
    ExpectNear(ring[0].position, BUVector3(1.0f, 0.0f, 2.5f));
}

// --- Trail particle update -----------------------------------------------------

TEST_F(FXEmitterParticleModulesTest, TheTrailModulePostsACopyOfEachUpdateAndConsumesIt)
{
    // Both the type and the name have to match, so the expected handle 0x377 also proves that the
    // module asked for a motion trail.
    mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
        return type == CM_RESOURCE_MOTION_TRAIL && crc == 0x77 ? 0x377 : kNoResourceHandle;
    };
    FXRecord block(FXEmitter::kBlockTrail, 124);
    block.U(FXEmitterModuleTrailParticleUpdate::kArgTrail, 0x77).F(FXEmitterModuleTrailParticleUpdate::kArgValue, 0.5f);
    GOGameObj* object = Running(block);
    const FXEmitterModuleTrailParticleUpdate* trail = Emitter(object)->GetTrail();
    EXPECT_EQ(trail->GetTrail(), 0x377u);
    EXPECT_EQ(trail->GetValue(), 0.5f);
    EXPECT_NE(maParams[1].flags & FXEmitterModuleTrailParticleUpdate::kEmissionFlagUserUpdate, 0u);
    std::vector<APIParticleData> ring(2, Particle(0.5f, 1.0f, BUVector3()));
    Update(object, 0, ring);
    // This counts what is still queued, so calling it before and after the flush shows the message
    // being posted and then consumed.
    const auto trailUpdates = [this] {
        size_t n = 0;
        for (const GLPostedMessage* message : Posted())
            n += message->muiId == FXEmitterModuleTrailParticleUpdate::kMsgTrailUpdate ? 1 : 0;
        return n;
    };
    EXPECT_EQ(trailUpdates(), 1u);
    for (const GLPostedMessage* message : Posted()) {
        if (message->muiId == FXEmitterModuleTrailParticleUpdate::kMsgTrailUpdate) {
            // The length is that of the update struct alone. The particles are not part of the
            // message, so its pointer still refers to the test's ring.
            EXPECT_EQ(message->muiLength, sizeof(EmitterUserUpdate_MsgData));
        }
    }
    Flush();
    EXPECT_EQ(trailUpdates(), 0u);
}

} // namespace

} // namespace FXEmitterParticleModulesTest_cpp
