// Soft-body construction: ropes, cloths and meshes from their records,
// handles, anchors and the first bounding box.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Engine/Physic/PSBroadPhaseMgr.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSPrimGroup.h"
#include "Engine/Physic/SBClothParams.h"
#include "Engine/Physic/SBMesh.h"
#include "Engine/Physic/SBMeshParams.h"
#include "Engine/Physic/SBParticleChildParams.h"
#include "SoftBodyFixture.h"

namespace PSSoftBodyBuildTest_cpp {

namespace {

// Builds soft bodies through the fixture's Rope and Create helpers, or straight through the
// soft-body manager, and checks the state they start in. Mesh tests feed a block of 32-bit words
// packed by Word and MeshBlock. A handle carries its slot in the upper 16 bits and a serial in the
// lower 16, so a reused slot does not revive an old handle. Anchors are counted in three places,
// the soft body's list, its particle and the object, and the tests remove them by several routes
// to see that the counts stay in step.
uint32_t Word(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

// Holds no inverse mass, since the mesh derives it while building: mass 2 gives 0.5, while a mass
// of 0 or 0.00005 gives 0, a pinned particle.
struct MeshParticle {
    BUVector3 position;
    float mass;
};

// A mesh block: no skin words, no kept words, vertexCount vertex records,
// the particles and one list of links (vertex indices).
std::vector<uint32_t> MeshBlock(uint32_t vertexCount, const std::vector<MeshParticle>& particles,
                                const std::vector<std::pair<uint16_t, uint16_t>>& links)
{
    // The order of the pushes is the layout. Nothing marks where a part begins, so a reader finds
    // it from the counts ahead of the vertex records, the particles and the links; one wrong count
    // shifts all that follows.
    std::vector<uint32_t> words{0, vertexCount};
    // The vertex records stay zero because only their number matters here: links count the
    // vertices first and the particles after them, so with 3 vertices particle 0 is entry 3.
    words.resize(words.size() + vertexCount * SBMesh::kVertexRecordWords, 0);
    words.push_back(static_cast<uint32_t>(particles.size()));
    for (size_t i = 0; i < particles.size(); ++i) {
        const MeshParticle& p = particles[i];
        // The four floats after the mass differ by particle and by place, so a mixed-up index
        // shows: particle 2 gets 42, 52, 62 and 72.
        const uint32_t record[SBMesh::kParticleRecordWords] = {Word(p.position.x),
                                                               Word(p.position.y),
                                                               Word(p.position.z),
                                                               Word(p.mass),
                                                               Word(40.0f + i),
                                                               Word(50.0f + i),
                                                               Word(60.0f + i),
                                                               Word(70.0f + i),
                                                               0,
                                                               0};
        words.insert(words.end(), record, record + SBMesh::kParticleRecordWords);
    }
    words.push_back(static_cast<uint32_t>(links.size()));
    // Both ends share one word, the first in the low half: {3, 4} becomes 0x00040003. The second
    // is widened before the shift, since a uint16_t would be promoted to int and a large index
    // could reach the sign bit.
    for (const auto& link : links)
        words.push_back(link.first | uint32_t{link.second} << 16);
    // The last two words belong to the block even without more links: MeshFromItsBlock cuts them
    // off one at a time and expects an empty mesh.
    words.push_back(0);
    words.push_back(Word(1.0f));
    return words;
}

class PSSoftBodyBuildTest : public SoftBodyFixture {};

} // namespace

TEST_F(PSSoftBodyBuildTest, RopeParticlesLinksAndPins)
{
    // The fourth argument of Rope is the number of inner particles: 3 between the two ends make 5
    // particles and 4 links, one unit apart from x = 0 to x = 4.
    struct Case {
        uint32_t flags;
        bool firstPinned;
        bool lastPinned;
    };
    for (const Case& c :
         {Case{0, false, false}, Case{0x1, true, false}, Case{0x2, false, true}, Case{0x3, true, true}}) {
        PSSoftBody* rope = Rope(BUVector3(0, 0, 0), BUVector3(4, 0, 0), 3, c.flags);
        ASSERT_NE(rope, nullptr);
        ASSERT_EQ(rope->GetParticleCount(), 5u);
        for (unsigned i = 0; i < 5; ++i) {
            EXPECT_FLOAT_EQ(rope->Particle(i).position.x, static_cast<float>(i));
            // With previous equal to position there is no displacement, so the rope starts at
            // rest.
            EXPECT_EQ(rope->Particle(i).previous, rope->Particle(i).position);
        }
        ASSERT_EQ(rope->GetLinkCount(), 4u);
        for (unsigned i = 0; i < 4; ++i) {
            EXPECT_EQ(rope->Link(i).particleA, i);
            EXPECT_EQ(rope->Link(i).particleB, i + 1);
        }
        // Pinned means an inverse mass of exactly 0, hence the plain comparison.
        EXPECT_EQ(rope->Particle(0).inverseMass == 0.0f, c.firstPinned) << c.flags;
        EXPECT_EQ(rope->Particle(4).inverseMass == 0.0f, c.lastPinned) << c.flags;
        // 1 / 0.2 = 5. The mass does not depend on the length of the rope: the three-particle rope
        // of the simulation tests has the same inverse mass.
        EXPECT_FLOAT_EQ(rope->Particle(2).inverseMass, 5.0f);
        EXPECT_FLOAT_EQ(rope->Particle(2).mass, 0.2f);
    }
}

TEST_F(PSSoftBodyBuildTest, ClothGridDiagonalsAndBendingLinks)
{
    // The corner names read row, then column: P10 is the first column of the last row. Two inner
    // columns and one inner row make 3 rows of 4, and particle (i, j) has index i * 4 + j.
    SBClothParams params{};
    params.mP00 = BUVector3(0, 0, 0);
    params.mP10 = BUVector3(0, 0, 2);
    params.mP01 = BUVector3(3, 0, 0);
    params.mP11 = BUVector3(3, 0, 2);
    params.muiInnerColumns = 2;
    params.muiInnerRows = 1;
    params.muiFlags = SBClothParams::kPinFirstRowLastColumn;
    PSSoftBody* cloth = Create(SB_SPRINGSYSTEM_CLOTH, &params, 0);
    ASSERT_EQ(cloth->GetParticleCount(), 12u);
    // Row i runs along x at z = i; column j at x = j.
    EXPECT_EQ(cloth->Particle(1 * 4 + 2).position, BUVector3(2, 0, 1));
    EXPECT_EQ(cloth->Particle(3).inverseMass, 0.0f) << "first row, last column";
    EXPECT_FLOAT_EQ(cloth->Particle(0).inverseMass, 2.1333333f);
    // Three rows of 3 links and four columns of 2: 9 + 8 = 17.
    const unsigned structural = 3 * 3 + 4 * 2;
    EXPECT_EQ(cloth->GetLinkCount(), structural);

    params.muiFlags = SBClothParams::kDiagonals;
    cloth = Create(SB_SPRINGSYSTEM_CLOTH, &params, 0);
    // One diagonal for each of the 2 x 3 cells.
    ASSERT_EQ(cloth->GetLinkCount(), structural + 6);
    for (unsigned i = 0; i < 2; ++i) {
        for (unsigned j = 0; j < 3; ++j) {
            const unsigned a = i * 4 + j;
            // The diagonals alternate like a chessboard. Cell (0, 0) is even and joins 1 to 4;
            // cell (0, 1) is odd and joins 1 to 6, so neighbouring diagonals meet in a particle.
            const bool odd = (i + j) % 2 == 1;
            const unsigned from = odd ? a : a + 1;
            const unsigned to = odd ? a + 5 : a + 4;
            // The place in the list is left open, but the direction is not: a link with its two
            // ends swapped would not be found.
            bool found = false;
            // Diagonals are made with the structural links of their cell.
            for (unsigned l = 0; l < cloth->GetLinkCount(); ++l)
                found |= cloth->Link(l).particleA == from && cloth->Link(l).particleB == to;
            EXPECT_TRUE(found) << "cell " << i << "," << j;
        }
    }

    params.muiFlags = 0;
    params.muiBendingDistance = 2;
    cloth = Create(SB_SPRINGSYSTEM_CLOTH, &params, 0);
    // 22 counts the pairs two grid steps apart: 3 x 2 along the rows, 4 x 1 along the columns and
    // both diagonals of the 6 cells, so 6 + 4 + 12.
    ASSERT_EQ(cloth->GetLinkCount(), structural + 22);
    // Relies on the bending links being added after the 17 structural ones.
    for (unsigned l = structural; l < cloth->GetLinkCount(); ++l) {
        const SBSpringLink& link = cloth->Link(l);
        // Dividing by 4 gives the row and the remainder gives the column. The casts come before
        // the subtraction because an unsigned difference would wrap when B lies farther along.
        const int di = static_cast<int>(link.particleA / 4) - static_cast<int>(link.particleB / 4);
        const int dj = static_cast<int>(link.particleA % 4) - static_cast<int>(link.particleB % 4);
        EXPECT_EQ(std::abs(di) + std::abs(dj), 2) << l;
        EXPECT_GT(link.particleA, link.particleB) << "the later particle is A";
    }
    // At distance 1 the pairs are the neighbours that structural links already join, and the count
    // stays 17.
    params.muiBendingDistance = 1;
    EXPECT_EQ(Create(SB_SPRINGSYSTEM_CLOTH, &params, 0)->GetLinkCount(), structural);
}

TEST_F(PSSoftBodyBuildTest, MeshFromItsBlock)
{
    const std::vector<uint32_t> block =
        MeshBlock(3, {{{0, 0, 0}, 1.0f}, {{1, 0, 0}, 0.00005f}, {{2, 0, 0}, 2.0f}}, {{3, 4}, {4, 5}, {2, 4}, {5, 9}});
    // The size is given in 32-bit words, not in bytes.
    SBMeshParams params{0, 0, 0, block.data(), static_cast<uint32_t>(block.size())};
    auto* mesh = static_cast<SBMesh*>(Create(SB_SPRINGSYSTEM_MESH, &params, 0));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetParticleCount(), 3u);
    // 1 / 0.00005 would be 20000; so small a mass is taken as pinned instead.
    EXPECT_EQ(mesh->Particle(1).inverseMass, 0.0f);
    EXPECT_FLOAT_EQ(mesh->Particle(2).inverseMass, 0.5f);
    // The two indices bracket the pinned particles, so a single one is both the lowest and the
    // highest.
    EXPECT_EQ(mesh->GetLowestPinned(), 1u);
    EXPECT_EQ(mesh->GetHighestPinned(), 1u);
    EXPECT_EQ(mesh->Particle(0).normal, BUVector3(0, 1, 0));
    // The words change places on the way in: the float right after the mass, 40 + 2, ends up last,
    // and the next one, 50 + 2, comes first.
    EXPECT_FLOAT_EQ(mesh->Particle(2).meshWords[0], 52.0f);
    EXPECT_FLOAT_EQ(mesh->Particle(2).meshWords[3], 42.0f);
    // Entries name vertices 3..5; 2 and 9 lie outside the particles.
    ASSERT_EQ(mesh->GetLinkCount(), 2u);
    // Links are stored with particle indices: entry {3, 4} less the 3 vertices gives 0 and 1. An
    // entry with one bad end is dropped whole, and later links move up.
    EXPECT_EQ(mesh->Link(0).particleA, 0u);
    EXPECT_EQ(mesh->Link(0).particleB, 1u);
    EXPECT_EQ(mesh->Link(1).particleA, 1u);
    EXPECT_EQ(mesh->Link(1).particleB, 2u);

    // Every truncation of the block builds nothing.
    for (size_t size = 0; size < block.size(); ++size) {
        // Only the stated size shrinks while the pointer still leads to the full block, so the cut
        // has to be noticed from this number.
        params.muiBlockWords = static_cast<uint32_t>(size);
        PSSoftBody* cut = Create(SB_SPRINGSYSTEM_MESH, &params, 0);
        // A block that cannot be read still yields a soft body, only an empty one.
        ASSERT_NE(cut, nullptr);
        EXPECT_EQ(cut->GetParticleCount(), 0u) << size;
        EXPECT_EQ(cut->GetLinkCount(), 0u) << size;
    }
    // A vertex count that would run past the block.
    std::vector<uint32_t> hostile = block;
    // The largest 32-bit count: a size worked out from it in 32 bits could wrap to a small number
    // and seem to fit.
    hostile[1] = 0xFFFFFFFFu;
    params = {0, 0, 0, hostile.data(), static_cast<uint32_t>(hostile.size())};
    EXPECT_EQ(Create(SB_SPRINGSYSTEM_MESH, &params, 0)->GetParticleCount(), 0u);
}

TEST_F(PSSoftBodyBuildTest, PinnedOnlySkinningMovesPinnedParticles)
{
    GOGameObj* owner = Listed();
    Place(owner, 0, 10, 0);
    // With no vertex records the particles are numbered from 0. The first has mass 0 and is
    // therefore pinned; the block below has no pinned particle.
    const std::vector<uint32_t> pinned = MeshBlock(0, {{{1, 0, 0}, 0.0f}, {{2, 0, 0}, 1.0f}}, {});
    const std::vector<uint32_t> free = MeshBlock(0, {{{1, 0, 0}, 1.0f}, {{2, 0, 0}, 1.0f}}, {});
    SBMeshParams params{0, 0, 0, pinned.data(), static_cast<uint32_t>(pinned.size())};
    auto* mesh = static_cast<SBMesh*>(Create(SB_SPRINGSYSTEM_MESH, &params, 0));
    // The word count is kept from the first block, which holds only because both blocks have two
    // particles and no links and so the same size.
    params.mpBlock = free.data();
    auto* loose = static_cast<SBMesh*>(Create(SB_SPRINGSYSTEM_MESH, &params, 0));
    for (SBMesh* m : {mesh, loose}) {
        // The owner must be set first, as its placement at y = 10 is what moves the particles.
        m->SetOwner(owner);
        m->SynchParticlePositionFromGO(true);
    }
    EXPECT_EQ(mesh->Particle(0).position, BUVector3(1, 10, 0));
    // previous moves along with position; otherwise the jump of 10 units would count as motion in
    // the next step.
    EXPECT_EQ(mesh->Particle(0).previous, BUVector3(1, 10, 0));
    EXPECT_EQ(mesh->Particle(1).position, BUVector3(2, 0, 0)) << "a free particle is not skinned";
    EXPECT_EQ(loose->Particle(0).position, BUVector3(1, 0, 0));
    EXPECT_EQ(loose->Particle(1).position, BUVector3(2, 0, 0));
    // Passing false drops the limit to pinned particles, so free ones are placed from the owner
    // too.
    loose->SynchParticlePositionFromGO(false);
    EXPECT_EQ(loose->Particle(1).position, BUVector3(2, 10, 0));
}

TEST_F(PSSoftBodyBuildTest, HandlesResolveUntilDestroyed)
{
    SoftBodyHandle first = 0;
    PSSoftBody* rope = Rope(BUVector3(0, 0, 0), BUVector3(1, 0, 0), 0, 0, 0, &first);
    ASSERT_NE(rope, nullptr);
    EXPECT_NE(rope->GetBroadPhaseHandle(), nullptr);
    EXPECT_EQ(mSoftBodies->GetLiveCount(), 1u);
    mSoftBodies->DestroySpringSystem(first);
    EXPECT_EQ(SBSoftBodyMgr::GetSoftBody(first), nullptr);
    EXPECT_EQ(mSoftBodies->GetLiveCount(), 0u);
    // A stale handle may be destroyed again. The next serial below is only one higher, so this
    // call must not advance it either.
    mSoftBodies->DestroySpringSystem(first);
    EXPECT_EQ(SBSoftBodyMgr::GetSoftBody(0), nullptr);

    // The slot is searched again first: same slot, next serial.
    SoftBodyHandle second = 0;
    Rope(BUVector3(0, 0, 0), BUVector3(1, 0, 0), 0, 0, PSSoftBody::kFlagDetached, &second);
    // For example, 0x00050001 would be followed by 0x00050002.
    EXPECT_EQ(second >> 16, first >> 16);
    EXPECT_EQ(second & 0xFFFF, (first & 0xFFFF) + 1);
    EXPECT_EQ(SBSoftBodyMgr::GetSoftBody(second)->GetBroadPhaseHandle(), nullptr) << "detached";

    // An unknown type and a rope without parameters both return the empty handle, which is a
    // different result from kNoFreeSlot.
    EXPECT_EQ(mSoftBodies->CreateSpringSystem(static_cast<SBSpringSystemTypes_e>(7), nullptr, 0), kNoSoftBodyHandle);
    EXPECT_EQ(mSoftBodies->CreateSpringSystem(SB_SPRINGSYSTEM_ROPE, nullptr, 0), kNoSoftBodyHandle);
}

TEST_F(PSSoftBodyBuildTest, NoSoftBodyIsKeptWithoutAFreeSlot)
{
    std::vector<SoftBodyHandle> handles;
    // Plain systems need no parameters, so they can fill the slots. The loop ends only because
    // each creation takes one.
    while (SBSoftBodyMgr::GetFreeSlotCount() != 0)
        handles.push_back(mSoftBodies->CreateSpringSystem(SB_SPRINGSYSTEM_PLAIN, nullptr, 0));
    // Taken before the failing call: a soft body drawn from the pool for it must be back there
    // afterwards, or the pool would leak one per failure.
    const uint32_t live = PSSoftBody::sPool.GetLive();
    EXPECT_EQ(mSoftBodies->CreateSpringSystem(SB_SPRINGSYSTEM_PLAIN, nullptr, 0), SBSoftBodyMgr::kNoFreeSlot);
    EXPECT_EQ(PSSoftBody::sPool.GetLive(), live);
    EXPECT_EQ(mSoftBodies->GetLiveCount(), handles.size());
    for (SoftBodyHandle handle : handles)
        mSoftBodies->DestroySpringSystem(handle);
    EXPECT_EQ(SBSoftBodyMgr::GetFreeSlotCount(), SBSoftBodyMgr::kHandleCount);
}

TEST_F(PSSoftBodyBuildTest, RemovingAnObjectsSoftBodies)
{
    GOGameObj* object = Listed();
    GOGameObj* other = Listed();
    PSSoftBody* own1 = Rope(BUVector3(0, 0, 0), BUVector3(1, 0, 0), 1, 0);
    PSSoftBody* own2 = Rope(BUVector3(0, 0, 0), BUVector3(1, 0, 0), 1, 0);
    SoftBodyHandle thirdHandle = 0;
    PSSoftBody* third = Rope(BUVector3(0, 0, 0), BUVector3(1, 0, 0), 1, 0, 0, &thirdHandle);
    own1->SetOwner(object);
    own2->SetOwner(object);
    third->SetOwner(other);
    // Three anchors follow: particle 1 on object, particle 2 on object and particle 2 on other.
    SBParticleChildParams child{object->handle, nullptr, 0, 1, SBAnchor::kNoBone, BUVector3(0, 0, 0)};
    third->ParticleAddChild(child);
    child.muiParticle = 2;
    third->ParticleAddChild(child);
    child.mhObject = other->handle;
    third->ParticleAddChild(child);
    EXPECT_EQ(third->Particle(1).anchorCount, 1);
    EXPECT_EQ(third->Particle(2).anchorCount, 2);

    // Destroys the soft bodies object owns, so own1 and own2 must not be used from here on. The
    // third has another owner and survives, losing only its first anchor on object; the one on
    // particle 2 stays.
    mSoftBodies->RemoveAllSpringSystemsOfGO(object);
    ASSERT_EQ(mSoftBodies->GetLiveCount(), 1u);
    EXPECT_EQ(mSoftBodies->GetLiveHandle(0), thirdHandle);
    ASSERT_EQ(third->GetAnchorCount(), 2u) << "one anchor on the object goes";
    EXPECT_EQ(third->Particle(1).anchorCount, 0) << "the object's first anchor went";
    EXPECT_EQ(third->Particle(2).anchorCount, 2);

    // child still names particle 2, and an anchor is matched by object and particle together, so
    // the one on other remains.
    child.mhObject = object->handle;
    third->ParticleRemoveChild(child);
    EXPECT_EQ(third->Particle(2).anchorCount, 1);
    ASSERT_EQ(third->GetAnchorCount(), 1u);
    EXPECT_EQ(third->Anchor(0).object, other);
    // An anchor on an object that does not resolve, or past the particles, is not made.
    child.mhObject = 0x7777;
    third->ParticleAddChild(child);
    child.mhObject = object->handle;
    // One inner particle makes three in all, so 3 is the first index out of range.
    child.muiParticle = 3;
    third->ParticleAddChild(child);
    EXPECT_EQ(third->GetAnchorCount(), 1u);
}

TEST_F(PSSoftBodyBuildTest, AnchorOnARagdollPrimitiveGetsItsDefaultOffset)
{
    GOGameObj* object = Listed();
    auto* group = new PSPrimGroup;
    group->AddPrim(new PSRigidBodyPrim);
    group->AddPrim(new PSRigidBodyPrim);
    object->physicPrims = group;
    PSSoftBody* rope = Rope(BUVector3(0, 0, 0), BUVector3(1, 0, 0), 0, 0);
    // Bone 1 is below the group's count of 2, so it is read as the index of a primitive; the 5
    // used next is not.
    SBParticleChildParams child{object->handle, nullptr, SBAnchor::kFlagOneWay, 0, 1, BUVector3(0, 0, 0)};
    rope->ParticleAddChild(child);
    child.muiBone = 5;
    child.mPoint = BUVector3(0, 0, 0);
    rope->ParticleAddChild(child);
    ASSERT_EQ(rope->GetAnchorCount(), 2u);
    EXPECT_EQ(rope->Anchor(0).prim, 1u);
    // A zero point on a primitive is replaced by 0.05 along y, while the anchor on a bone keeps
    // its zero.
    EXPECT_EQ(rope->Anchor(0).offset, BUVector3(0, 0.05f, 0));
    EXPECT_EQ(rope->Anchor(0).bone, SBAnchor::kNoBone) << "the primitive has no collision primitive";
    EXPECT_EQ(rope->Anchor(0).flags, SBAnchor::kFlagOneWay);
    EXPECT_EQ(rope->Anchor(1).prim, SBAnchor::kNoPrim) << "past the group: a bone index";
    EXPECT_EQ(rope->Anchor(1).bone, 5u);
    EXPECT_EQ(rope->Anchor(1).offset, BUVector3(0, 0, 0));
    EXPECT_EQ(rope->muiAnchorsAdded, 2u);
    // The soft bodies go first, since an anchor still names primitive 1 of the group released
    // next.
    mSoftBodies.reset();
    object->ReleasePhysicPrims(false);
}

TEST_F(PSSoftBodyBuildTest, FirstBoxHoldsTheParticlesOnly)
{
    PSSoftBody* rope = Rope(BUVector3(100, 50, 0), BUVector3(104, 50, 0), 3, 0);
    // The box is 0.15 wider than the particles on each side, so even a straight rope has
    // thickness: 100 - 0.15 = 99.85.
    EXPECT_EQ(rope->GetAabbMin(), BUVector3(99.85f, 49.85f, -0.15f));
    EXPECT_EQ(rope->GetAabbMax(), BUVector3(104.15f, 50.15f, 0.15f));
    // With no particles there is nothing to widen: the box is a point at the origin, without the
    // margin.
    PSSoftBody* plain = Create(SB_SPRINGSYSTEM_PLAIN, nullptr, 0);
    EXPECT_EQ(plain->GetAabbMin(), BUVector3(0, 0, 0));
    EXPECT_EQ(plain->GetAabbMax(), BUVector3(0, 0, 0));
    EXPECT_EQ(plain->GetParticleCount(), 0u);
}

TEST_F(PSSoftBodyBuildTest, AnchorsAreCountedOnTheirObject)
{
    GOGameObj* object = Listed();
    PSSoftBody* rope = Rope(BUVector3(0, 0, 0), BUVector3(3, 0, 0), 2, 0);
    SoftBodyHandle otherHandle = 0;
    PSSoftBody* other = Rope(BUVector3(0, 0, 0), BUVector3(1, 0, 0), 0, 0, 0, &otherHandle);
    SBParticleChildParams child{object->handle, nullptr, 0, 0, SBAnchor::kNoBone, BUVector3(0, 0, 0)};
    rope->ParticleAddChild(child);
    child.muiParticle = 1;
    rope->ParticleAddChild(child);
    other->ParticleAddChild(child);
    // The object counts across soft bodies: two anchors from rope and one from other.
    EXPECT_EQ(object->softBodyAnchorCount, 3);
    rope->ParticleRemoveChild(child);
    EXPECT_EQ(object->softBodyAnchorCount, 2);
    mSoftBodies->DestroySpringSystem(otherHandle);
    EXPECT_EQ(object->softBodyAnchorCount, 1) << "a destroyed soft body lets go of the object";
    rope->RemoveAnchorPoint(0);
    EXPECT_EQ(object->softBodyAnchorCount, 0);
    // The list is empty by now, so index 0 is out of range and the object's count must not drop
    // below 0.
    rope->RemoveAnchorPoint(0);
    EXPECT_EQ(object->softBodyAnchorCount, 0);
}

TEST_F(PSSoftBodyBuildTest, DeletedObjectLeavesNoAnchorBehind)
{
    auto* object = new GOGameObj(0, GAMEOBJ_BASE);
    // Called for its effect: child reads object->handle directly below.
    object->GetHandle();
    GOGameObj* other = Listed();
    PSSoftBody* rope = Rope(BUVector3(0, 0, 0), BUVector3(3, 0, 0), 2, 0);
    SBParticleChildParams child{object->handle, nullptr, 0, 0, SBAnchor::kNoBone, BUVector3(0, 0, 0)};
    rope->ParticleAddChild(child);
    child.muiParticle = 1;
    rope->ParticleAddChild(child);
    child.mhObject = other->handle;
    rope->ParticleAddChild(child);
    ASSERT_EQ(rope->GetAnchorCount(), 3u);

    // The two anchors lie next to each other in the list, so a loop that stepped on after each
    // removal would skip the second.
    delete object;
    ASSERT_EQ(rope->GetAnchorCount(), 1u) << "both of its anchors went";
    EXPECT_EQ(rope->Anchor(0).object, other);
    EXPECT_EQ(rope->Particle(0).anchorCount, 0);
    EXPECT_EQ(rope->Particle(1).anchorCount, 1);
    EXPECT_EQ(other->softBodyAnchorCount, 1);
}

} // namespace PSSoftBodyBuildTest_cpp
