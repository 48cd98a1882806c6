// Run-time decals on a fixture wall of a registered world octree: instance
// ids by slot and generation, slot reuse (opacity 0 first, then the oldest
// seen slot), refused placements, group ids, the fade by screen size in the
// drawn batch, and a slot larger than the free work buffer (F16).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "../RenderPassFixture.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Graphics/Cameras/3ds/GRMainCamera.h"
#include "Engine/Graphics/FX/GRDecalsMgr.h"
#include "Engine/Graphics/GROctree.h"
#include "Engine/Graphics/GRVertex.h"
#include "support/writer/OctreeWriter.h"

namespace GRDecalsMgrTest_cpp {

namespace {

using namespace romwriter;

// The wall stands at this depth, and Place aims from z = 0 to z = 6, so that a placement crosses
// it one unit before its end.
constexpr float kWallZ = 5.0f;
constexpr float kSize = 1.0f;
constexpr uint32_t kEveryCamera = 0xFFFFFFFFu;
constexpr unsigned kNoId = GRDecalsMgrBC::kNoId;
// The wall's strip of four corners is two triangles, and a decal counts three vertices for each,
// so 2 x 3 = 6.
constexpr unsigned kWallVertices = 6;

void PutF32(Bytes& b, float f)
{
    // The float's bits are copied as they are and then written lowest byte first. The value 5.0f,
    // with the bits 0x40A00000, becomes 00 00 A0 40.
    uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(u >> (8 * i)));
}

class GRDecalsMgrTest : public RenderPassTest {
protected:
    void SetUp() override
    {
        RenderPassTest::SetUp();
        GROctree::StaticInit();
        mCamera = AddCamera(SCREEN_TOP);
        mTexture = MakeTexture(8);
        LoadWall();
    }
    void TearDown() override
    {
        // Groups are dropped by id, so that a test need not remember its own. Ids start at 1 and
        // no test here makes more than three groups, so 1 to 7 covers them, and an id without a
        // group has to be harmless.
        for (unsigned id = 1; id < 8; ++id)
            gpDecalsMgrPtr->DestroyGroup(id);
        // The pointer is still null when an assertion in LoadWall stopped it early. The octree is
        // unregistered before it is deleted, so that the graphics manager is not left with a
        // dangling pointer.
        if (mpOctree != nullptr) {
            gpGraphicsMgrPtr->Unregister(mpOctree);
            delete mpOctree;
        }
        RenderPassTest::TearDown();
    }

    // A 4 x 4 wall facing the camera at z = 5, drawn two-sided.
    void LoadWall()
    {
        OctreeDesc o;
        MaterialDesc material;
        material.key = 0x0D3C;
        material.flags = 0x1;
        material.contexts[0] = ContextDesc{}.Encode();
        o.materials.push_back(MaterialChunk(material));
        o.materialNames = {{0x51000000, 0}};
        Bytes vertices, indices;
        // The order is that of a strip: corners 0, 1, 2 make one triangle and 1, 2, 3 the other.
        const float corners[4][2] = {{-2, -2}, {-2, 2}, {2, -2}, {2, 2}};
        for (const auto& xy : corners) {
            PutF32(vertices, xy[0]);
            PutF32(vertices, xy[1]);
            // Vertices are stored from the centre of the primitive's box, so a z of 0 here ends up
            // at kWallZ in the world.
            PutF32(vertices, 0.0f);
        }
        for (uint16_t i = 0; i < 4; ++i)
            PutU16(indices, i);
        o.vertexBuffers = {vertices};
        o.indexBuffers = {indices};
        o.prims.resize(1);
        o.prims[0].box.center = {0, 0, kWallZ};
        o.prims[0].box.halfExtents = {2, 2, 0.1f};
        o.prims[0].mesh.vertexCount = 4;
        o.prims[0].mesh.indexCount = 4;
        o.box.center = {0, 0, kWallZ};
        o.box.halfExtents = {4, 4, 4};
        const Bytes bytes = OctreeChunk(o).Build();
        // The stream wants a pointer it could write through, but it is opened for reading only, so
        // the const bytes stay as they are. They must outlive the stream, which reads from them in
        // place of a file.
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), unsigned(bytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        ASSERT_TRUE(chunk.Read(stream));
        mpOctree = new GROctree(0, 0);
        ASSERT_TRUE(mpOctree->Load(chunk, stream));
        ASSERT_TRUE(gpGraphicsMgrPtr->Register(mpOctree));
        mpOctree->SetRenderCamMask(kEveryCamera);
    }

    unsigned Place(unsigned group, float x = 0.0f)
    {
        // The line runs straight along z at the given x. The wall spans x from -2 to 2, so x = 0
        // hits it and x = 40 passes it by.
        return gpDecalsMgrPtr->CreateInstance(group, BUVector3(x, 0, 0), BUVector3(x, 0, kWallZ + 1.0f), kSize);
    }

    // The alpha bytes of the vertices the last decal batch drew; empty when
    // nothing was drawn.
    std::vector<uint8_t> DrawnAlphas()
    {
        GRCmdBufferMgr::mspActiveCmdBuffer = mCamera->GetCmdBuffer();
        GRCmdCache& c = Cache();
        // The count is cleared first, because a pass that draws nothing would otherwise leave the
        // count of an earlier draw to be read as its own.
        c.mCommon.vertexCount = 0;
        gpDecalsMgrPtr->RenderDecals(mCamera);
        std::vector<uint8_t> alphas;
        const auto* drawn =
            reinterpret_cast<const GRVertex*>(uintptr_t(guiDeviceMemoryPhysicalAddress + c.mVtxArray.offsets[0]));
        // Alpha is the top byte of the vertex colour: 0x7FFFFFFF gives 127.
        for (uint32_t i = 0; i < c.mCommon.vertexCount; ++i)
            alphas.push_back(uint8_t(drawn[i].colour >> 24));
        GRCmdBufferMgr::mspActiveCmdBuffer = nullptr;
        return alphas;
    }

    GRMainCamera* mCamera = nullptr;
    RZTexture* mTexture = nullptr;
    GROctree* mpOctree = nullptr;
};

} // namespace

// An id is the generation shifted up by 16 bits plus the slot, so 0x10002 is slot 2 in generation
// 1 and 0x20000 is slot 0 used a second time.
TEST_F(GRDecalsMgrTest, IdsCarryTheSlotAndGenerationAndAReusedSlotsOldIdStopsWorking)
{
    const unsigned group = gpDecalsMgrPtr->CreateGroup(mTexture, 3, 10.0f, 20.0f, false);
    ASSERT_EQ(group, 1u);
    EXPECT_EQ(Place(group), 0x10000u);
    EXPECT_EQ(Place(group), 0x10001u);
    EXPECT_EQ(Place(group), 0x10002u);
    ASSERT_NE(gpDecalsMgrPtr->FindInstance(group, 0x10001), nullptr);
    EXPECT_EQ(gpDecalsMgrPtr->FindInstance(group, 0x10001)->musCount, kWallVertices);

    // Every slot is seen: the first of the lowest generation goes.
    EXPECT_EQ(Place(group), 0x20000u);
    EXPECT_EQ(gpDecalsMgrPtr->FindInstance(group, 0x10000), nullptr);
    gpDecalsMgrPtr->SetInstanceOpacity(group, 0x10000, 0.0f);
    EXPECT_EQ(gpDecalsMgrPtr->FindInstance(group, 0x20000)->mfOpacity, 1.0f) << "the stale id changed nothing";

    // A decal at opacity 0 is taken before any other.
    gpDecalsMgrPtr->SetInstanceOpacity(group, 0x10002, 0.0f);
    EXPECT_EQ(Place(group), 0x20002u);
    // The slot's generation outlives the decal in it: slot 1 was in generation 1, so its next id
    // is 0x20001 and the destroyed id stays dead.
    gpDecalsMgrPtr->DestroyInstance(group, 0x10001);
    EXPECT_EQ(Place(group), 0x20001u) << "an emptied slot comes next";
}

TEST_F(GRDecalsMgrTest, RefusedPlacementsAndGroupIdsThatKeepCounting)
{
    const unsigned first = gpDecalsMgrPtr->CreateGroup(mTexture, 2, 10.0f, 20.0f, false);
    // The two points differ by only 0.0005 in z, which is too short to give a direction and counts
    // as the same point.
    EXPECT_EQ(gpDecalsMgrPtr->CreateInstance(first, BUVector3(1, 1, 1), BUVector3(1, 1, 1.0005f), kSize), kNoId)
        << "from = to";
    EXPECT_EQ(Place(first, 40.0f), kNoId) << "no geometry there";
    EXPECT_EQ(Place(99), kNoId) << "no such group";
    const unsigned empty = gpDecalsMgrPtr->CreateGroup(mTexture, 0, 10.0f, 20.0f, false);
    EXPECT_EQ(Place(empty), kNoId) << "a group without slots";
    gpDecalsMgrPtr->DestroyGroup(first);
    EXPECT_EQ(Place(first), kNoId);
    // Ids 1 and 2 have been given out, and the destroyed group's 1 is not used again, so an old
    // group id cannot come to name a new group.
    EXPECT_EQ(gpDecalsMgrPtr->CreateGroup(mTexture, 2, 10.0f, 20.0f, false), 3u);
    gpDecalsMgrPtr->DestroyGroup(empty);
    EXPECT_EQ(gpDecalsMgrPtr->GetFirstGroup()->muiId, 3u);
    EXPECT_EQ(gpDecalsMgrPtr->GetFirstGroup()->mpNext, nullptr);
}

// The screen-size measure s = (distance - radius) x tan(fov / 2): half
// opacity halfway through the fade, nothing past its end.
TEST_F(GRDecalsMgrTest, DecalsFadeBySizeOnScreen)
{
    const float k = std::tan(mCamera->mfFov * 0.5f);
    // The distance is taken to the far end of Place's line at z = 6, not to the wall at z = 5, and
    // the decal's size serves as the radius.
    const float s = ((BUVector3(0, 0, kWallZ + 1.0f) - mCamera->mPosition).Length() - kSize) * k;
    const unsigned half = gpDecalsMgrPtr->CreateGroup(mTexture, 1, s - 5.0f, s + 5.0f, false);
    ASSERT_NE(Place(half), kNoId);
    // The fade runs from s - 5 to s + 5, so s lies halfway and 0.5 x 255 = 127.5 is cut to 127.
    // With the group's opacity of 0.5 below, 0.25 x 255 = 63.75 is cut to 63.
    EXPECT_EQ(DrawnAlphas(), std::vector<uint8_t>(kWallVertices, 127));
    gpDecalsMgrPtr->SetGroupOpacity(half, 0.5f);
    EXPECT_EQ(DrawnAlphas(), std::vector<uint8_t>(kWallVertices, 63));
    gpDecalsMgrPtr->DestroyGroup(half);

    // This fade ends 0.5 before s. The first group is destroyed beforehand, as its decal would
    // still be drawn and the batch would not be empty.
    const unsigned gone = gpDecalsMgrPtr->CreateGroup(mTexture, 1, s - 5.0f, s - 0.5f, false);
    ASSERT_NE(Place(gone), kNoId);
    EXPECT_TRUE(DrawnAlphas().empty());
}

// F16: a slot that cannot fit even an empty batch block is left out.
TEST_F(GRDecalsMgrTest, ASlotLargerThanTheFreeWorkBufferIsNotDrawn)
{
    const unsigned group = gpDecalsMgrPtr->CreateGroup(mTexture, 1, 100.0f, 200.0f, false);
    ASSERT_NE(Place(group), kNoId);
    MMWorkBuffer& work = mRecord.mWorkBuffer;
    // Room for four vertices is left free, while the decal needs six.
    const unsigned taken = work.FreeBytes() - 4 * unsigned(sizeof(GRVertex));
    void* block = work.Get(taken);
    EXPECT_TRUE(DrawnAlphas().empty());
    // The block goes back with the size it was taken with. The decal itself was only passed over,
    // so the same slot is drawn on the next pass.
    work.Free(taken, block);
    EXPECT_EQ(DrawnAlphas().size(), kWallVertices) << "drawn once there is room";
}

} // namespace GRDecalsMgrTest_cpp
