// Mesh soft bodies skinned by their owner's skeleton (bones blended by
// their weights, then the owner's matrix), and the animated skeleton that
// keeps the soft body of an inactive owner simulated.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "Engine/GameObj/GO3dObjGeomInfo.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/Physic/SBMesh.h"
#include "Engine/Physic/SBMeshDynamicParticle.h"
#include "Engine/Physic/SBMeshParams.h"
#include "Engine/Resources/RZGeometry.h"
#include "SoftBodyFixture.h"

namespace SBMeshSkinTest_cpp {

namespace {

constexpr float kStep = PSPhysicMgr::kDefaultStepLength;

// Copies the bit pattern, since the record words are integers that hold floats; a cast would
// convert the value instead.
uint32_t Word(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

BUMatrix Translation(float x, float y, float z)
{
    BUMatrix m;
    m.SetIdentity();
    m.SetRow(3, BUVector3(x, y, z));
    return m;
}

// A particle record with up to four {bone, weight byte} influences.
SBMeshDynamicParticle Record(const BUVector3& position, float mass,
                             std::initializer_list<std::pair<unsigned, unsigned>> influences)
{
    // All words must start at zero, because the bone and weight bytes are merged in with OR below.
    SBMeshDynamicParticle record{};
    record.mauiWords[0] = Word(position.x);
    record.mauiWords[1] = Word(position.y);
    record.mauiWords[2] = Word(position.z);
    record.mauiWords[SBMeshDynamicParticle::kMassWord] = Word(mass);
    unsigned k = 0;
    for (const auto& [bone, weight] : influences) {
        // Influence k takes byte k of both words: {0, 128}, {1, 127} gives bones 0x00000100 and
        // weights 0x00007F80. A fifth influence would shift by 32 bits, which is undefined for a
        // 32-bit value.
        record.mauiWords[SBMeshDynamicParticle::kBonesWord] |= bone << (8 * k);
        record.mauiWords[SBMeshDynamicParticle::kWeightsWord] |= weight << (8 * k);
        ++k;
    }
    return record;
}

// A mesh block of the records alone: no skin, kept or vertex words, no links.
std::vector<uint32_t> MeshBlock(const std::vector<SBMeshDynamicParticle>& records)
{
    // The third word is the record count and must match the records appended after it.
    std::vector<uint32_t> words{0, 0, static_cast<uint32_t>(records.size())};
    for (const SBMeshDynamicParticle& record : records)
        words.insert(words.end(), record.mauiWords, record.mauiWords + SBMeshDynamicParticle::kWords);
    words.insert(words.end(), {0, 0, Word(1.0f)});
    return words;
}

// Adds skinned objects to the soft-body fixture. The objects point at mGeometry, which belongs to
// the fixture and not to them, so mSkinned remembers each one and TearDown clears those pointers
// before the base class tears down.
class SBMeshSkinTest : public SoftBodyFixture {
protected:
    void SetUp() override
    {
        SoftBodyFixture::SetUp();
        UseResources();
        // A failed assertion here skips the test body, but TearDown still runs.
        ASSERT_TRUE(mPhysics->Init());
    }
    void TearDown() override
    {
        mSoftBodies->RemoveAllSpringSystemsOfGO(nullptr);
        for (GO3dObj* object : mSkinned)
            object->sourceInfo->geomInfos[0].geometry = nullptr;
        SoftBodyFixture::TearDown();
    }
    // At x, with an animation handler, two root bones posed at (0, 2, 0) and (0, 0, 4), and a model.
    GO3dObj* Skinned(float x = 0.0f)
    {
        BUMatrix identity;
        identity.SetIdentity();
        GO3dObj* object = Boned({identity, identity});
        Place(object, x, 0, 0);
        // The bone poses are written after Place and leave out the object's own x. That offset
        // comes in only through the owner's matrix, which is applied after the bones.
        object->sourceInfo->frames[0].mWorld = Translation(0, 2, 0);
        object->sourceInfo->frames[1].mWorld = Translation(0, 0, 4);
        object->sourceInfo->geomInfos[0].geometry = &mGeometry;
        mSkinned.push_back(object);
        return object;
    }

    RZGeometry mGeometry{0x6E0};
    std::vector<GO3dObj*> mSkinned;
};

} // namespace

TEST_F(SBMeshSkinTest, ParticlesBlendTheirBonesThenTakeTheMatrix)
{
    // With a matrix that moves by 10 in x, the first record goes from (1, 0, 0) through bone 0 to
    // (1, 2, 0) and ends at (11, 2, 0). Weight bytes count in 255ths, so 128 and 127 together make
    // a full weight.
    GO3dObj* object = Skinned();
    // One bone; two blended; a bone past the skeleton; a zero weight first; not free.
    const SBMeshDynamicParticle records[] = {
        Record(BUVector3(1, 0, 0), 0.0f, {{0, 255}}), Record(BUVector3(0, 0, 0), 0.0f, {{0, 128}, {1, 127}}),
        Record(BUVector3(1, 0, 0), 0.0f, {{7, 255}, {1, 255}}), Record(BUVector3(1, 0, 0), 0.0f, {{0, 0}, {1, 255}}),
        Record(BUVector3(1, 0, 0), 2.0f, {{0, 255}})};
    constexpr unsigned kCount = sizeof records / sizeof records[0];
    BUVector3 out[kCount];
    object->SkinDynamicParticles(out, kCount, records, Translation(10, 0, 0), false);
    EXPECT_EQ(out[0], BUVector3(11, 2, 0));
    EXPECT_NEAR(out[1].y, 2.0f * 128 / 255, 1e-6f);
    EXPECT_NEAR(out[1].z, 4.0f * 127 / 255, 1e-6f);
    // An unknown bone is skipped and the list goes on, so bone 1 still counts. A zero weight stops
    // the list instead: nothing is summed, the record's own x of 1 is lost and only the matrix
    // offset of 10 remains.
    EXPECT_EQ(out[2], BUVector3(11, 0, 4)) << "a bone past the skeleton adds nothing";
    EXPECT_EQ(out[3], BUVector3(10, 0, 0)) << "a zero weight ends the list";

    // A value that skinning would not produce here, so an untouched slot can be told from a
    // written one. With the last argument true, the records of mass 0 are written and the one of
    // mass 2 is passed over.
    const BUVector3 kept(-1, -1, -1);
    out[4] = kept;
    object->SkinDynamicParticles(out, kCount, records, Translation(10, 0, 0), true);
    EXPECT_EQ(out[0], BUVector3(11, 2, 0));
    EXPECT_EQ(out[4], kept) << "only free records with freeOnly";

    // Without geometry every output is set to zero, including the slot that held the kept value,
    // and the matrix offset is not added either.
    object->sourceInfo->geomInfos[0].geometry = nullptr;
    EXPECT_FALSE(object->CanSkin());
    object->SkinDynamicParticles(out, kCount, records, Translation(10, 0, 0), false);
    for (const BUVector3& p : out)
        EXPECT_EQ(p, BUVector3(0, 0, 0)) << "without a model";
}

TEST_F(SBMeshSkinTest, MeshParticlesFollowTheirBones)
{
    GO3dObj* object = Skinned(5.0f);
    const std::vector<uint32_t> block =
        MeshBlock({Record(BUVector3(1, 0, 0), 0.0f, {{0, 255}}), Record(BUVector3(2, 0, 0), 1.0f, {{1, 255}})});
    // params points into block, so block has to stay alive while Create reads it.
    SBMeshParams params{0, 0, 0, block.data(), static_cast<uint32_t>(block.size())};
    auto* mesh = static_cast<SBMesh*>(Create(SB_SPRINGSYSTEM_MESH, &params, PSSoftBody::kFlagDetached));
    ASSERT_NE(mesh, nullptr);
    mesh->SetOwner(object);
    // With true, only the particle of mass 0 is placed: 1 + 5 = 6 in x and 2 in y from bone 0. Its
    // previous position is set to the same point.
    mesh->SynchParticlePositionFromGO(true);
    EXPECT_EQ(mesh->Particle(0).position, BUVector3(6, 2, 0));
    EXPECT_EQ(mesh->Particle(0).previous, BUVector3(6, 2, 0));
    EXPECT_EQ(mesh->Particle(1).position, BUVector3(2, 0, 0)) << "free particles are left to the simulation";
    // With false, the particle of mass 1 is placed too: 2 + 5 = 7 in x and 4 in z from bone 1.
    mesh->SynchParticlePositionFromGO(false);
    EXPECT_EQ(mesh->Particle(1).position, BUVector3(7, 0, 4));
}

TEST_F(SBMeshSkinTest, AnimatedSkeletonTest)
{
    GO3dObj* object = Skinned();
    const uint32_t flags3d = object->flags3d;
    ASSERT_TRUE(flags3d & GO3dObjBC::kFlags3dOwnsHandler);
    struct Case {
        uint32_t flags3d;
        bool animated;
    };
    // Either flag is enough on its own, and with neither the skeleton counts as not animated.
    for (const Case& c :
         {Case{0, false}, Case{GO3dObjBC::kFlags3dOwnsHandler, true}, Case{GO3dObjBC::kFlags3dNoSourceInfoYet, true}}) {
        object->flags3d = c.flags3d;
        EXPECT_EQ(object->HasAnimatedHierarchy(), c.animated) << c.flags3d;
    }
    // This flag gave true above, so the false below can only come from the missing skeleton. The
    // hierarchy and the flags are put back afterwards so that the fixture tears down the object as
    // it was built.
    object->flags3d = GO3dObjBC::kFlags3dOwnsHandler;
    RZHierarchy* hierarchy = object->sourceInfo->hierarchy;
    object->sourceInfo->hierarchy = nullptr;
    EXPECT_FALSE(object->HasAnimatedHierarchy()) << "no skeleton";
    object->sourceInfo->hierarchy = hierarchy;
    object->flags3d = flags3d;
}

TEST_F(SBMeshSkinTest, AnimatedOwnerKeepsItsSoftBodySimulated)
{
    GO3dObj* object = Skinned();
    const uint32_t flags3d = object->flags3d;
    // Takes away both reasons to simulate the rope: the owner is no longer animated and no longer
    // fully active.
    object->flags3d &= ~GO3dObjBC::kFlags3dOwnsHandler;
    object->flags &= ~GOGameObj::kFlagsFullyActive;
    PSSoftBody* rope = Rope(BUVector3(0, 5, 0), BUVector3(1, 5, 0), 0, 0, PSSoftBody::kFlagDetached);
    rope->SetOwner(object);
    // Each frame is 0.1 % longer than the default step, a margin against rounding leaving it just
    // short of one.
    for (int frame = 0; frame < 3; ++frame)
        mPhysics->Update(kStep * 1.001f, 1.0f);
    EXPECT_EQ(rope->Particle(0).position.y, 5.0f) << "an inactive owner without animation holds it";
    // Only the animation flags come back; the owner stays inactive, so the fall checked below is
    // due to the animated skeleton alone.
    object->flags3d = flags3d;
    for (int frame = 0; frame < 3; ++frame)
        mPhysics->Update(kStep * 1.001f, 1.0f);
    EXPECT_LT(rope->Particle(0).position.y, 5.0f);
}

} // namespace SBMeshSkinTest_cpp
