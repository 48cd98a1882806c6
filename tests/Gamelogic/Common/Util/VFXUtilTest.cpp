// Effect placement from position records (every orientation mode and
// placement, in a box world), spawning copies within a distance of the
// player's camera into the right package, the weighted choice of a
// template, and the copies a template left on an object.
#include "Gamelogic/Common/Util/VFXUtil.h"

#include <gtest/gtest.h>

#include "EffectPlacementWorld.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/RandGen.h"
#include "Gamelogic/Main/Util/SpawnObjectParams.h"

namespace VFXUtilTest_cpp {

namespace {

using Pos = ParamDescBlocks::FXPositionArgs;
using Possible = ParamDescBlocks::FXPossibleObjectArgs;
using SpawnArgs = ParamDescBlocks::FXSpawnObjActionArgs;
using RandomArgs = ParamDescBlocks::FXSpawnRandomObjActionArgs;

// Marks a name left out of a record, such as no bone or no parent. Used as the reference without
// an acting object, it makes the lookup fail.
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kRef = 0x4EF;
constexpr uint32_t kParentName = 0x9A4;
constexpr uint32_t kTemplateA = 0x7A;
constexpr uint32_t kTemplateB = 0x7B;

// Builds a position record with the fields the tests share. Random angles and extra rotations are
// not set here, so a test that needs them adds them to the returned record. The probe length of 10
// is the reach of the downward ray in ground placement.
EffectRecord Position(uint32_t orientation, const BXVector3& offset, uint32_t placement = Pos::PLACE_AT_REFERENCE,
                      bool attach = false, uint32_t reference = kRef)
{
    EffectRecord r(0x705, Pos::kSize);
    r.U(Pos::kReference, reference).U(Pos::kBone, kNone).U(Pos::kAttach, attach).V(Pos::kOffset, offset);
    r.U(Pos::kOrientation, orientation).U(Pos::kParent, kNone).U(Pos::kParentBone, kNone);
    r.U(Pos::kPlacement, placement).F(Pos::kProbeLength, 10.0f);
    return r;
}

struct Placed {
    bool ok = false;
    BXVector3 pos;
    BXVector3 up;
    BXVector3 at;
    GameObjHandle parent = 0;
    unsigned int bone = 0;
};

class VFXUtilTest : public EffectPlacementWorld {
protected:
    // Starts from a fresh Placed on each call, so a result left from an earlier lookup cannot pass
    // for a new one. The return value of the lookup is kept in ok, and the other members are its
    // outputs.
    Placed Find(const EffectRecord& record, GameObjHandle acting = kNoGameObjHandle)
    {
        Placed p;
        p.ok = VFXUtil::FindObjectPosition(*record.As<Pos>(), acting, p.pos, p.up, p.at, p.parent, p.bone);
        return p;
    }
};

TEST_F(VFXUtilTest, EachOrientationModeGivesItsFrame)
{
    // Leaning: up and at in the x-y plane.
    Plain(kRef, BXVector3(0.0f, 5.0f, 0.0f), BXVector3(0.6f, 0.8f, 0.0f), BXVector3(0.8f, -0.6f, 0.0f));
    // The offset of 2 runs along the resulting at axis, so it shows which frame was used. Keeping
    // the leaning frame gives (0, 5, 0) + 2 * (0.8, -0.6, 0) = (1.6, 3.8, 0), while a levelled one
    // gives (2, 5, 0). Mode 7 is not a known mode and behaves like ORIENT_KEEP. Only the two modes
    // that take their up axis from a surface cast a ray.
    const struct {
        uint32_t mode;
        BXVector3 up, at, pos;
        size_t rays;
    } cases[] = {
        {Pos::ORIENT_KEEP, {0.6f, 0.8f, 0.0f}, {0.8f, -0.6f, 0.0f}, {1.6f, 3.8f, 0.0f}, 0},
        {Pos::ORIENT_GROUND, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {2.0f, 5.0f, 0.0f}, 1},
        {Pos::ORIENT_SURFACE_ALONG_AT, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {2.0f, 5.0f, 0.0f}, 1},
        {Pos::ORIENT_WORLD_UP, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {2.0f, 5.0f, 0.0f}, 0},
        {7, {0.6f, 0.8f, 0.0f}, {0.8f, -0.6f, 0.0f}, {1.6f, 3.8f, 0.0f}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The ray log grows over the cases, so it is emptied to count the rays of this lookup
        // alone.
        mRays.clear();
        const Placed p = Find(Position(c.mode, BXVector3(0.0f, 0.0f, 2.0f)));
        ASSERT_TRUE(p.ok);
        EXPECT_TRUE(Near(p.up, c.up));
        EXPECT_TRUE(Near(p.at, c.at));
        EXPECT_TRUE(Near(p.pos, c.pos));
        EXPECT_EQ(p.parent, kNoGameObjHandle);
        ASSERT_EQ(mRays.size(), c.rays);
        if (c.rays == 0)
            continue;
        EXPECT_EQ(mRays[0].environmentMask, VFXUtil::kRayEnvironmentMask);
        // The ground mode probes straight down, the surface mode along the at axis of the
        // reference.
        const BXVector3 dir =
            c.mode == Pos::ORIENT_GROUND ? BXVector3(0.0f, -1.0f, 0.0f) : BXVector3(0.8f, -0.6f, 0.0f);
        EXPECT_TRUE(Near(BXVector3(mRays[0].rayVector), dir * VFXUtil::kNormalProbeLength));
        // The ray starts a little behind the reference, against its direction, so a surface right
        // at the reference still lies ahead of the start.
        EXPECT_TRUE(Near(BXVector3(mRays[0].start), BXVector3(0.0f, 5.0f, 0.0f) - dir * VFXUtil::kNormalProbeBack));
    }
}

TEST_F(VFXUtilTest, TheRandomModeDrawsRollFirstAndYawLast)
{
    Plain(kRef, BXVector3(0.0f, 0.0f, 0.0f));
    EffectRecord record = Position(Pos::ORIENT_RANDOM, BXVector3());
    record.F(Pos::kRandomYaw, 90.0f);
    // A copy of the shared generator foretells the draws without using them up. Roll and pitch
    // take the first two, which are thrown away here, and the third is scaled to the yaw range of
    // 90 degrees and turned into radians. Roll and pitch have no range set, so they leave the
    // frame alone but still advance the generator. A change in the order or number of draws breaks
    // both checks below.
    RandGen copy = MathUtil::smRandGen;
    copy.Rand();
    copy.Rand();
    const float yaw = static_cast<float>(copy.Rand()) * RandGen::DrawScale() * 90.0f * VFXUtil::kDegreesToRadians;
    BXMatrix3 expected;
    expected.FromYawPitchRoll(yaw, 0.0f, 0.0f);
    const Placed p = Find(record);
    EXPECT_TRUE(Near(p.at, expected.GetAt()));
    EXPECT_EQ(MathUtil::smRandGen.GetState(), copy.GetState()) << "three draws";
}

TEST_F(VFXUtilTest, ExtraRotationsTurnTheFrameAboutItsAxes)
{
    const GameObjHandle ref = Plain(kRef, BXVector3())->GetHandle();
    // Read from the object rather than written out, so the expected values hold for whichever side
    // the engine calls right.
    const BXVector3 right = RightOf(ref);
    const struct {
        size_t field;
        BXVector3 up, at;
    } cases[] = {
        {Pos::kRotateRight, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}},
        {Pos::kRotateUp, {0.0f, 1.0f, 0.0f}, -right},
        {Pos::kRotateAt, right, {0.0f, 0.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EffectRecord record = Position(Pos::ORIENT_KEEP, BXVector3());
        record.F(uint32_t(c.field), 90.0f);
        const Placed p = Find(record);
        EXPECT_TRUE(Near(p.up, c.up));
        EXPECT_TRUE(Near(p.at, c.at));
    }
}

TEST_F(VFXUtilTest, PlacementsOnTheGroundAttachedOrUnknownFail)
{
    GOGameObj* ref = Plain(kRef, BXVector3(3.0f, 5.0f, 4.0f));
    // The ray from (3, 5, 4) meets the floor at y = 0, and the offset is added to the hit point,
    // giving (3, 1, 4). The height of the reference itself drops out.
    Placed p = Find(Position(Pos::ORIENT_KEEP, BXVector3(0.0f, 1.0f, 0.0f), Pos::PLACE_ON_GROUND));
    EXPECT_TRUE(p.ok);
    EXPECT_TRUE(Near(p.pos, BXVector3(3.0f, 1.0f, 4.0f)));
    EXPECT_TRUE(Near(BXVector3(mRays.back().rayVector), BXVector3(0.0f, -10.0f, 0.0f)));
    EXPECT_EQ(mRays.back().ignoredObject, kNoGameObjHandle);

    // Nothing below within the probe: no placement.
    const BXVector3 away(50.0f, 5.0f, 0.0f);
    GLAPIGameObj::SetPos(ref->GetHandle(), nullptr, nullptr, nullptr, &away);
    EXPECT_FALSE(Find(Position(Pos::ORIENT_KEEP, BXVector3(), Pos::PLACE_ON_GROUND)).ok);
    // Placement 2 is neither of the known values and fails, unlike an unknown orientation mode,
    // which falls back to keeping the frame. The next line fails because no object carries the
    // name 0x404.
    EXPECT_FALSE(Find(Position(Pos::ORIENT_KEEP, BXVector3(), 2)).ok);
    EXPECT_FALSE(Find(Position(Pos::ORIENT_KEEP, BXVector3(), Pos::PLACE_AT_REFERENCE, false, 0x404)).ok);
    EXPECT_FALSE(Find(Position(Pos::ORIENT_KEEP, BXVector3(), Pos::PLACE_AT_REFERENCE, false, kNone)).ok)
        << "no acting object";

    // Attached to the reference itself: the offset is the local position.
    p = Find(Position(Pos::ORIENT_KEEP, BXVector3(1.0f, 2.0f, 3.0f), Pos::PLACE_AT_REFERENCE, true));
    EXPECT_TRUE(p.ok);
    // The reference now stands at (50, 5, 0), and none of that shows in the result, since the
    // position is relative to the parent.
    EXPECT_TRUE(Near(p.pos, BXVector3(1.0f, 2.0f, 3.0f)));
    EXPECT_EQ(p.parent, ref->GetHandle());
    EXPECT_EQ(p.bone, VFXUtil::kNoBone);
}

// Attached to another parent, the reference's place is given in the
// parent's axes.
TEST_F(VFXUtilTest, AttachingToAnotherParentExpressesThePlaceInItsAxes)
{
    Plain(kRef, BXVector3(0.0f, 5.0f, 0.0f));
    GOGameObj* parent =
        Plain(kParentName, BXVector3(10.0f, 0.0f, 0.0f), BXVector3(0.0f, 1.0f, 0.0f), BXVector3(1.0f, 0.0f, 0.0f));
    EffectRecord record = Position(Pos::ORIENT_KEEP, BXVector3(0.0f, 0.0f, 2.0f), Pos::PLACE_AT_REFERENCE, true);
    record.U(Pos::kParent, kParentName);
    const Placed p = Find(record);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.parent, parent->GetHandle());
    // From the parent at (10, 0, 0) to the reference at (0, 5, 0). The dot products with the
    // parent's right, up and at axes give (0, 5, -10), and the offset of 2 is then added to the
    // last part, giving (0, 5, -8). Only the position is changed into the parent's axes; up and at
    // are expected as the reference has them.
    const BXVector3 d(-10.0f, 5.0f, 0.0f);
    const BXVector3 local(d * RightOf(parent->GetHandle()), d * UpOf(parent->GetHandle()),
                          d * AtOf(parent->GetHandle()));
    EXPECT_TRUE(Near(p.pos, local + BXVector3(0.0f, 0.0f, 2.0f)));
    EXPECT_TRUE(Near(p.up, BXVector3(0.0f, 1.0f, 0.0f)));
    EXPECT_TRUE(Near(p.at, BXVector3(0.0f, 0.0f, 1.0f))) << "the reference's own axes";
}

TEST_F(VFXUtilTest, ASpawnBeyondItsDistanceFromTheCameraMakesNothing)
{
    const GameObjHandle source = Plain(kTemplateA, BXVector3())->GetHandle();
    const GameObjHandle caller = Plain(0, BXVector3())->GetHandle();
    SpawnObjectParams params;
    params.mhTemplate = source;
    // With a limit of 10, the position at 10.5 is refused and the one at 9.5 is accepted. A
    // refused spawn returns kNoGameObjHandle.
    params.mfMaxDistance = 10.0f;
    params.mPosition = BXVector3(0.0f, 0.0f, 10.5f);
    EXPECT_EQ(VFXUtil::SpawnObject(params, caller), kNoGameObjHandle);

    params.muiBone = 3;
    params.mPosition = BXVector3(0.0f, 0.0f, 9.5f);
    const GameObjHandle near = VFXUtil::SpawnObject(params, caller);
    ASSERT_NE(near, kNoGameObjHandle);
    EXPECT_TRUE(GLAPIGameObj::IsActive(near, nullptr));
    EXPECT_TRUE(Near(PosOf(near), BXVector3(0.0f, 0.0f, 9.5f)));
    // The copy gets exactly these two messages in this order. The last one logged carries the
    // spawner and the bone, so its raw bytes are copied into the message struct to be checked.
    EXPECT_EQ(MessagesTo(near), (std::vector<std::string>{"s 705598E1", "p C1B1E8A2"}));
    VFXUtil::SpawnedBy_MsgData spawnedBy{};
    std::memcpy(&spawnedBy, mMessages.back().payload.data(), sizeof(spawnedBy));
    EXPECT_EQ(spawnedBy.mhSpawner, caller);
    EXPECT_EQ(spawnedBy.muiBone, 3u);

    // A maximum distance of 0 switches the check off, so even a position 1000 away spawns.
    params.mfMaxDistance = 0.0f;
    params.mPosition = BXVector3(0.0f, 0.0f, 1000.0f);
    EXPECT_NE(VFXUtil::SpawnObject(params, caller), kNoGameObjHandle) << "no limit";
}

class VFXUtilChoiceTest : public VFXUtilTest {
protected:
    // Builds a random spawn record from pairs of weight and template name, one entry for each
    // pair. With no pairs the array field is never filled in, which gives the empty array used to
    // test that case.
    static EffectRecord Choices(const std::vector<std::pair<float, uint32_t>>& weights)
    {
        EffectRecord record(RandomArgs::kObjects, 24);
        std::vector<EffectRecord> entries;
        for (const auto& [weight, name] : weights)
            entries.push_back(
                EffectRecord(0xE1, Possible::kSize).F(Possible::kWeight, weight).U(Possible::kTemplate, name));
        if (!entries.empty())
            record.Records(RandomArgs::kObjects, entries);
        return record;
    }

    GameObjHandle Select(const EffectRecord& record)
    {
        // The array is located from the record's own start and the offset of its field, so the
        // record must stay alive during the call. No acting object is passed.
        const BaseArgs& args = *record.As();
        return VFXUtil::SelectObjectToSpawn(args, GLArgBlockArray<Possible>::At(args, RandomArgs::kObjects),
                                            kNoGameObjHandle);
    }
};

TEST_F(VFXUtilChoiceTest, TheChoiceFollowsTheWeightsWithOneDrawAlways)
{
    const GameObjHandle a = Plain(kTemplateA, BXVector3())->GetHandle();
    const GameObjHandle b = Plain(kTemplateB, BXVector3())->GetHandle();
    EXPECT_EQ(Select(Choices({{0.0f, kTemplateA}, {0.0f, kTemplateB}})), a) << "all weights 0: the first";

    // Copied after the first choice, so that the comparison covers the draw of the empty array
    // alone. A fixed number of draws keeps later random results independent of what the array
    // holds.
    RandGen copy = MathUtil::smRandGen;
    EXPECT_EQ(Select(Choices({})), kNoGameObjHandle);
    copy.Rand();
    EXPECT_EQ(MathUtil::smRandGen.GetState(), copy.GetState()) << "one draw even for an empty array";

    for (uint32_t seed = 1; seed < 40; ++seed) {
        MathUtil::smRandGen.SetSeed(seed);
        RandGen probe(seed);
        // The weights add up to 100, so the draw is scaled to that total and compared with the
        // running sum. A value of 30 or less takes the first template, anything above it the
        // second. The probe has the same seed and so repeats the one draw that the choice makes.
        const float x = static_cast<float>(probe.Rand()) * 100.0f * RandGen::DrawScale();
        EXPECT_EQ(Select(Choices({{30.0f, kTemplateA}, {70.0f, kTemplateB}})), x <= 30.0f ? a : b) << seed;
    }
}

TEST_F(VFXUtilChoiceTest, ATemplateOfAPermanentPackageSpawnsIntoTheActingObjectsPackage)
{
    // Kept to be put back at the end, because the list is a static pointer that this test points
    // at its own records.
    const auto* saved = LevelUtil::smpPermanentPackageList;
    // An empty list, and one that holds the other package.
    EffectRecord list(LevelUtil::kPermanentPackageBlock, 16);
    EffectRecord permanent(0xEE, 20);
    // The word at 12 holds 4 in its low half and 1 in its high half. Four bytes on from 12 is 16,
    // where the single package is stored.
    permanent.U(12, 4u | 1u << 16).U(16, kOtherPackage);
    LevelUtil::smpPermanentPackageList = permanent.As<LevelUtil::PermanentPackages>();

    const GameObjHandle acting = Plain(kRef, BXVector3(1.0f, 0.0f, 1.0f))->GetHandle();
    // The template lives in the other package and the acting object in kPackage, so the package
    // chosen for the copy tells which of the two was followed.
    Plain(kTemplateA, BXVector3(), BXVector3(0.0f, 1.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f), GAMEOBJ_BASE,
          kOtherPackage);
    EffectRecord action(0x748AE824, 24);
    action.U(SpawnArgs::kTemplate, kTemplateA).F(SpawnArgs::kMaxDistance, 25.0f);
    action.Records(SpawnArgs::kPosition, {Position(Pos::ORIENT_KEEP, BXVector3(0.0f, 1.0f, 0.0f))});
    SpawnObjectParams params;
    ASSERT_TRUE(VFXUtil::FindSpawnObjectParamsFromArgs(*action.As<SpawnArgs>(), params, acting));
    // The template's package is on the list, so the copy goes to the package of the acting object.
    // With the empty list below, the same record yields the template's own package.
    EXPECT_EQ(params.muiPackage, kPackage);
    EXPECT_EQ(params.mhSpawner, acting);
    EXPECT_EQ(params.mfMaxDistance, 25.0f);
    EXPECT_EQ(params.mbKeepPosOri, 1u);
    // The acting object is also the reference, so its position (1, 0, 1) plus the offset (0, 1, 0)
    // gives (1, 1, 1).
    EXPECT_TRUE(Near(params.mPosition, BXVector3(1.0f, 1.0f, 1.0f)));

    LevelUtil::smpPermanentPackageList = list.As<LevelUtil::PermanentPackages>();
    ASSERT_TRUE(VFXUtil::FindSpawnObjectParamsFromArgs(*action.As<SpawnArgs>(), params, acting));
    EXPECT_EQ(params.muiPackage, kOtherPackage);

    // Placed on the ground over empty space: nothing to spawn.
    const BXVector3 away(50.0f, 1.0f, 0.0f);
    GLAPIGameObj::SetPos(acting, nullptr, nullptr, nullptr, &away);
    EffectRecord ground(0x748AE824, 24);
    ground.U(SpawnArgs::kTemplate, kTemplateA);
    ground.Records(SpawnArgs::kPosition, {Position(Pos::ORIENT_KEEP, BXVector3(), Pos::PLACE_ON_GROUND)});
    // A position that cannot be found makes the whole lookup of the parameters fail, though the
    // template itself exists.
    EXPECT_FALSE(VFXUtil::FindSpawnObjectParamsFromArgs(*ground.As<SpawnArgs>(), params, acting));
    LevelUtil::smpPermanentPackageList = saved;
}

TEST_F(VFXUtilTest, OnlyTheFirstEightLiveCopiesOfTheTemplateAreFound)
{
    const GameObjHandle parent = Plain(kParentName, BXVector3())->GetHandle();
    const GameObjHandle source = Plain(kTemplateA, BXVector3())->GetHandle();
    const GameObjHandle other = Plain(kTemplateB, BXVector3())->GetHandle();
    std::vector<GameObjHandle> copies;
    // A copy of another template and, after it, a killed copy of the right one are attached before
    // the live copies. If either were counted, the checks on source and killed state below would
    // be able to catch it.
    for (GameObjHandle from : {other, source}) {
        const GameObjHandle copy = GLAPIGameObj::Copy(from, nullptr, nullptr, 0);
        GLAPIGameObj::AddChild(parent, nullptr, copy, nullptr);
    }
    const GameObjHandle killed = GLAPIGameObj::Copy(source, nullptr, nullptr, 0);
    GLAPIGameObj::AddChild(parent, nullptr, killed, nullptr);
    GLAPIGameObj::Kill(killed, nullptr);
    // Nine live copies are one more than the result takes, so the count has to stop at 8 without
    // running past the end.
    for (int i = 0; i < 9; ++i) {
        copies.push_back(GLAPIGameObj::Copy(source, nullptr, nullptr, 0));
        GLAPIGameObj::AddChild(parent, nullptr, copies.back(), nullptr);
    }
    VFXUtil::ParentedInstances found;
    // The parent is found by its name alone, as no acting object is given.
    VFXUtil::FindParentedObjInstances(found, kNoGameObjHandle, kTemplateA, kParentName, kNone);
    EXPECT_EQ(found.GetCount(), 8u);
    for (GameObjHandle copy : found) {
        EXPECT_EQ(GLAPIGameObj::GetSourceGameObj(copy, nullptr), source);
        EXPECT_FALSE(GLAPIGameObj::IsKilled(copy, nullptr));
    }
    VFXUtil::ParentedInstances none;
    // Without a template name nothing is collected, even though the acting object passed in is the
    // parent that holds all the copies.
    VFXUtil::FindParentedObjInstances(none, parent, kNone, kNone, kNone);
    EXPECT_EQ(none.GetCount(), 0u);
}

} // namespace

} // namespace VFXUtilTest_cpp
