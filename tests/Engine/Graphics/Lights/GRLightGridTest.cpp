// Light grids: the header checks, the block layout of the samples, the
// blend of the eight cells around a point, sample decoding, and the
// manager's two lists.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "../../Resources/DeviceMemoryTestFixture.h"
#include "../../Resources/RZModelTestFixture.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Graphics/GROctree.h"
#include "Engine/Graphics/Lights/3ds/GRLightGridsMgrImp.h"
#include "Engine/Graphics/Lights/GRLightGrid.h"
#include "Engine/Graphics/Lights/GRLightsMgrBC.h"
#include "Engine/Loading/CMChunkTypes.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Package/PKEnvironment.h"
#include "support/writer/ChunkWriter.h"
#include "support/writer/OctreeWriter.h"

namespace GRLightGridTest_cpp {

using namespace romwriter;

namespace {

// Absolute tolerance for blended and decoded values. Faces read at a cell centre are compared
// exactly instead, since no blending touches them.
constexpr float kEps = 1e-4f;
constexpr uint16_t kVersion = 5;

// Describes a grid header for GridChunk. The defaults make 3 x 2 x 2 = 12 cells of one unit a
// side, but carry no samples; a test fills data itself, as FloatGrid does.
struct GridLayout {
    uint32_t format = GRLightGridBC::kFormatFloat;
    uint32_t flags = GRLightGridBC::kFlagEnabled;
    // Multiplies the decoded sample per channel in the scaled-byte format: with base[0] = 0.5 a
    // face's x comes out at half its y.
    float base[3] = {1, 1, 1};
    // Moves the grid's corner to offset: grid = world - offset.
    BUVector3 offset{0, 0, 0};
    // World size of the grid. Divided by counts it gives the cell size, so tests keep the two
    // equal where they want cell centres at whole numbers plus 0.5.
    float extent[3] = {3, 2, 2};
    float counts[3] = {3, 2, 2};
    float intensity = 1.0f;
    // Sample bytes; sized from the counts and format when empty.
    Bytes data;
    // Negative means the header states the real size of data. Zero or more is written as it
    // stands, so that a header can disagree with its samples.
    int64_t claimedDataSize = -1;
    uint16_t version = kVersion;
};

// Needs counts that are finite, not negative and small enough for uint32_t, as the conversion is
// undefined otherwise. The refusal test therefore breaks a layout only after FloatGrid has sized
// it.
uint32_t Cells(const GridLayout& s)
{
    return uint32_t(s.counts[0]) * uint32_t(s.counts[1]) * uint32_t(s.counts[2]);
}

ChunkWriter GridChunk(const GridLayout& s)
{
    // The fields go out in the order in which the loader reads them: format, flags, base, matrix,
    // extent, counts, intensity, data size, samples. Moving one shifts all that follow it.
    ChunkWriter chunk(1, s.version);
    chunk.U32(s.format).U32(s.flags);
    for (float b : s.base)
        chunk.F32(b);
    // The translation sits in the last four values, so points are row vectors. With offset.x = 1,
    // world x 2.5 becomes grid x 1.5.
    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -s.offset.x, -s.offset.y, -s.offset.z, 1};
    for (float m : matrix)
        chunk.F32(m);
    for (float e : s.extent)
        chunk.F32(e);
    for (float c : s.counts)
        chunk.F32(c);
    chunk.F32(s.intensity);
    chunk.U32(s.claimedDataSize >= 0 ? uint32_t(s.claimedDataSize) : uint32_t(s.data.size()));
    return chunk.Raw(s.data);
}

// Float samples: face f of cell c is ((c + 1) x 10 + f, 1, 0).
Bytes FloatSamples(uint32_t cells)
{
    // The writer serves only as a byte buffer here. Each face takes three floats, so 12 cells of 6
    // faces give 864 bytes; cell 1, face 0 starts with 20.
    ChunkWriter data(0);
    for (uint32_t c = 0; c < cells; ++c)
        for (uint32_t f = 0; f < GRLightGridBC::kFaces; ++f)
            data.F32(float((c + 1) * 10 + f)).F32(1.0f).F32(0.0f);
    return data.Payload();
}

// Byte samples: face f of cell c is (c x 7 + f) mod 256.
uint8_t ByteSample(uint32_t cell, uint32_t face)
{
    // The cast does the wrapping: cell 37, face 0 is 259 and is stored as 3. Neighbouring cells
    // and faces differ, so a misplaced read shows up.
    return uint8_t(cell * 7 + face);
}

// Owns the grids, the manager and the environment of a test. The base is a parameter so that the
// same helpers run with or without the device memory fixture.
template <class Base>
class GRLightGridTestT : public Base {
protected:
    void TearDown() override
    {
        // The global may point at mManager, a member of this fixture, so it is cleared before the
        // fixture goes away.
        gpLightGridsMgr = nullptr;
        // The manager links grids through their own mpNext, so each must leave its list before it
        // is freed. Grids that were never added are passed too; removal just returns 0 for them.
        for (auto& grid : mGrids)
            mManager.RemoveLightGrid(grid.get());
        mGrids.clear();
        // The environment may hold an octree in the engine heap, so it is emptied before the base
        // fixture is torn down.
        mEnvironment.Clear();
        Base::TearDown();
    }

    // Builds a chunk from the layout and loads it, expecting the given return value; pass 0 for a
    // layout that must be refused. The reference stays valid as more grids are loaded, because the
    // vector holds pointers and not the grids.
    GRLightGrid& Load(const GridLayout& layout, int expected = 1)
    {
        GRLightGrid& grid = *mGrids.emplace_back(std::make_unique<GRLightGrid>());
        const Bytes bytes = GridChunk(layout).Build();
        // The stream wants a non-const pointer but is opened for reading. The bytes die when Load
        // returns, while tests query the grid later, so the grid has to keep its own samples.
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned int>(bytes.size()),
                           BUStream::kAccRead);
        LDChunk chunk;
        // Reading the chunk header comes first: it leaves the stream at the payload that the
        // grid's Load goes on to read.
        EXPECT_TRUE(chunk.Read(stream));
        EXPECT_EQ(grid.Load(chunk, stream), expected);
        // Set by hand because no environment loaded this grid. Without it the manager would leave
        // the grid out of its sums.
        grid.mpEnvironment = &mEnvironment;
        return grid;
    }

    static GridLayout FloatGrid()
    {
        GridLayout layout;
        layout.data = FloatSamples(Cells(layout));
        return layout;
    }

    // Red of face 0 identifies the cell: 10 for cell 0, 20 for cell 1. The point must lie within
    // the grid, or the expectation here fails.
    static float Face0(const GRLightGrid& grid, const BUVector3& at)
    {
        BUVector3 faces[GRLightGridBC::kFaces];
        EXPECT_EQ(grid.GetCubeLighting(at, faces), 1) << at.x << " " << at.y << " " << at.z;
        return faces[0].x;
    }

    // Declared first and so destroyed last, as the grids hold plain pointers to it.
    PKEnvironment mEnvironment;
    std::vector<std::unique_ptr<GRLightGrid>> mGrids;
    GRLightGridsMgrImp mManager;
};

using GRLightGridTest = GRLightGridTestT<::testing::Test>;

// Grids whose environment has an empty render octree, drawn for camera 0:
// the cameras a grid lights are the octree's. (The octree needs the engine
// heap, too small for the big grids of the other tests.)
class GRLightGridCameraTest : public GRLightGridTestT<RZModelTestT<DeviceMemoryTest>> {
protected:
    void SetUp() override
    {
        // The base must be set up first, as the octree load below takes its memory from the engine
        // heap.
        RZModelTestT<DeviceMemoryTest>::SetUp();
        GROctree::StaticInit();
        const Bytes bytes = OctreeChunk(OctreeDesc{}).Build();
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), unsigned(bytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        ASSERT_TRUE(chunk.Read(stream));
        // A fatal check, because SetCameraMask dereferences the octree that this call creates.
        ASSERT_TRUE(mEnvironment.LoadRenderOctree(chunk, stream, 0, 0));
        SetCameraMask(0x1);
    }

    // Bit n stands for camera n; the manager compares this mask with the one passed to
    // GetInterpolatedCube.
    void SetCameraMask(uint32_t mask) { mEnvironment.GetRenderOctree()->SetRenderCamMask(mask); }
};

TEST_F(GRLightGridTest, APointBlendsTheCellsAroundItAndTheBordersClamp)
{
    const GRLightGrid& grid = Load(FloatGrid());
    struct Case {
        BUVector3 at;
        float face0;
    };
    // Cell centres lie at whole numbers plus 0.5, and cells count along x, then z, then y. At y =
    // 1.0, cell 1 (20) and cell 1 + 6 = 7 (80) weigh the same and give 50. At z = 1.25 the point
    // is 0.75 past the centre of row 0, so 20 moves three quarters of the way to cell 4's 50,
    // giving 42.5.
    const Case cases[] = {
        {{1.5f, 0.5f, 0.5f}, 20},             // centre of cell 1: itself alone
        {{1.0f, 0.5f, 0.5f}, 15},             // between cells 0 and 1
        {{0.2f, 0.5f, 0.5f}, 10},             // outer half of cell 0: clamped to it
        {{3.0f, 0.5f, 0.5f}, 30},             // on the far face: the border cell
        {{3.0f, 2.0f, 2.0f}, 120},            // the far corner: the last cell
        {{1.5f, 1.0f, 0.5f}, (20 + 80) / 2},  // between layers 0 and 1
        {{1.5f, 0.5f, 1.25f}, 20 + 0.75f * 30}, // a quarter towards the next row
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Face0(grid, c.at), c.face0, kEps) << c.at.x << " " << c.at.y << " " << c.at.z;

    BUVector3 faces[GRLightGridBC::kFaces];
    ASSERT_EQ(grid.GetCubeLighting({1.5f, 0.5f, 0.5f}, faces), 1);
    for (uint32_t f = 0; f < GRLightGridBC::kFaces; ++f)
        EXPECT_EQ(faces[f], BUVector3(float(20 + f), 1.0f, 0.0f)) << f;
    // The far face at x = 3.0 still counted as inside above; 3.01 does not. Outside, the call
    // returns 0 rather than clamping to the border.
    for (const BUVector3& outside : {BUVector3(3.01f, 1, 1), BUVector3(-0.01f, 1, 1), BUVector3(1, 1, 2.5f)})
        EXPECT_EQ(grid.GetCubeLighting(outside, faces), 0);
}

TEST_F(GRLightGridTest, SamplesLieInBlocksOfWholeLayersAndReadBackAcrossThem)
{
    // A layer is one step of y, and there are three. Layers of 160 x 320 x 6 = 307200 bytes get a
    // block each, so 3 blocks. Layers of 128 x 133 x 6 = 102144 bytes go two to a block, and the
    // third is left alone in the second block.
    struct Layout {
        float x;
        float z;
        uint32_t layersPerBlock;
        uint32_t blocks;
    };
    // 1 byte a face: 160 x 320 x 6 is 300 KiB a layer, 128 x 133 x 6 about 100 KiB.
    for (const Layout& l : {Layout{160, 320, 1, 3}, Layout{128, 133, 2, 2}}) {
        GridLayout layout;
        layout.format = GRLightGridBC::kFormatScaledByte;
        layout.base[0] = 0.5f;
        // Equal counts and extent keep the cells one unit a side, which the sample points below
        // rely on.
        layout.counts[0] = layout.extent[0] = l.x;
        layout.counts[1] = layout.extent[1] = 3;
        layout.counts[2] = layout.extent[2] = l.z;
        const uint32_t cells = Cells(layout);
        layout.data.resize(size_t(cells) * GRLightGridBC::kFaces);
        for (uint32_t c = 0; c < cells; ++c)
            for (uint32_t f = 0; f < GRLightGridBC::kFaces; ++f)
                layout.data[size_t(c) * GRLightGridBC::kFaces + f] = ByteSample(c, f);
        const GRLightGrid& grid = Load(layout);
        EXPECT_EQ(grid.GetLayersPerBlock(), l.layersPerBlock);
        EXPECT_EQ(grid.GetBlockCount(), l.blocks);
        const uint32_t cx = uint32_t(l.x), cz = uint32_t(l.z);
        for (uint32_t y = 0; y < 3; ++y)
            for (const uint32_t x : {0u, cx / 2, cx - 1}) {
                // Picks a different row for each x, so that both ends and the middle of a layer
                // are read: for 160 x 320, x = 0, 80, 159 gives z = 319, 239, 160. The remainder
                // keeps the unsigned subtraction from going below zero when x exceeds the row
                // count.
                const uint32_t z = cz - 1 - x % cz;
                // The sample order in the file: x fastest, then z, then y. For x = 80, z = 239, y
                // = 1 in the first layout that is 80 + 38240 + 51200 = 89520.
                const uint32_t cell = x + z * cx + y * cx * cz;
                BUVector3 faces[GRLightGridBC::kFaces];
                // The exact centre of the cell, so that the result is this one sample and not a
                // blend with its neighbours, which may lie in another block.
                ASSERT_EQ(grid.GetCubeLighting(BUVector3(float(x) + 0.5f, float(y) + 0.5f, float(z) + 0.5f), faces), 1);
                for (uint32_t f = 0; f < GRLightGridBC::kFaces; ++f) {
                    // A byte maps to 0..1 by 255. Base then scales x by 0.5 and leaves y at 1,
                    // which tells the channels apart.
                    const float v = float(ByteSample(cell, f)) / 255.0f;
                    EXPECT_NEAR(faces[f].x, 0.5f * v, kEps) << l.x << " " << cell << " " << f;
                    EXPECT_NEAR(faces[f].y, v, kEps) << l.x << " " << cell << " " << f;
                }
            }
    }
}

TEST_F(GRLightGridTest, PackedFormatsDecode)
{
    GridLayout rgb;
    rgb.format = GRLightGridBC::kFormatRGB565;
    // A single cell over the default 3 x 2 x 2 extent: clamping at the borders gives its value at
    // any point inside, so the query points need not be its centre.
    rgb.counts[0] = rgb.counts[1] = rgb.counts[2] = 1;
    rgb.intensity = 2.0f;
    // One 16-bit sample a face, with 5, 6 and 5 bits from the top for red, green and blue. 0x8410
    // holds 16, 32 and 16, which the intensity of 2 turns into 32/31, 64/63 and 32/31.
    for (uint16_t sample : {0xF800, 0x07E0, 0x001F, 0x8410, 0x0000, 0xFFFF})
        PutU16(rgb.data, sample);
    BUVector3 faces[GRLightGridBC::kFaces];
    ASSERT_EQ(Load(rgb).GetCubeLighting({1, 1, 1}, faces), 1);
    const BUVector3 expected[] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {32.0f / 31, 64.0f / 63, 32.0f / 31}, {0, 0, 0},
                                  {2, 2, 2}};
    for (uint32_t f = 0; f < GRLightGridBC::kFaces; ++f) {
        EXPECT_NEAR(faces[f].x, expected[f].x, kEps) << f;
        EXPECT_NEAR(faces[f].y, expected[f].y, kEps) << f;
        EXPECT_NEAR(faces[f].z, expected[f].z, kEps) << f;
    }

    GridLayout bytes = rgb;
    bytes.format = GRLightGridBC::kFormatBytes;
    bytes.intensity = 1.0f;
    // Six faces of three bytes. 51 / 255 is 0.2, and the z of face 5 checked below is the last
    // byte, so the whole cell has to be read.
    bytes.data.assign(18, 51);
    ASSERT_EQ(Load(bytes).GetCubeLighting({0.5f, 0.5f, 0.5f}, faces), 1);
    EXPECT_NEAR(faces[5].z, 0.2f, kEps);
}

TEST_F(GRLightGridTest, HeadersThatDoNotDescribeTheirDataAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each entry spoils one thing in a layout that would load, so a refusal can be put down to
    // that alone. Short data drops 12 bytes, one float face: the header then truthfully states 852
    // bytes where 12 cells need 864.
    const std::vector<std::pair<const char*, std::function<void(GridLayout&)>>> broken = {
        {"version 4", [](GridLayout& s) { s.version = 4; }},
        {"version 7", [](GridLayout& s) { s.version = 7; }},
        {"format 4", [](GridLayout& s) { s.format = 4; }},
        {"no cells", [](GridLayout& s) { s.counts[1] = 0; }},
        {"negative count", [](GridLayout& s) { s.counts[0] = -3; }},
        {"half a cell", [](GridLayout& s) { s.counts[2] = 1.5f; }},
        {"NaN count", [nan](GridLayout& s) { s.counts[0] = nan; }},
        {"huge count", [](GridLayout& s) { s.counts[0] = 1e9f; }},
        {"empty extent", [](GridLayout& s) { s.extent[1] = 0; }},
        {"infinite extent", [](GridLayout& s) { s.extent[0] = INFINITY; }},
        {"NaN matrix", [nan](GridLayout& s) { s.offset.x = nan; }},
        {"short data", [](GridLayout& s) { s.data.resize(s.data.size() - 12); }},
        {"data past the chunk",
         [](GridLayout& s) {
             // Recorded before the data shrinks, so the header claims the 864 bytes that the cells
             // need while the chunk holds 852.
             s.claimedDataSize = int64_t(s.data.size());
             s.data.resize(s.data.size() - 12);
         }},
    };
    for (const auto& [what, breakIt] : broken) {
        GridLayout layout = FloatGrid();
        breakIt(layout);
        const GRLightGrid& grid = Load(layout, 0);
        // A refused grid stays usable as an object: it reports no data and lights no point.
        EXPECT_FALSE(grid.HasData()) << what;
        BUVector3 faces[GRLightGridBC::kFaces];
        EXPECT_EQ(grid.GetCubeLighting({1, 1, 1}, faces), 0) << what;
        // All flag bits are set in a refused grid, the enabled bit among them, so HasData and not
        // the flags tells whether a grid can be used.
        EXPECT_EQ(grid.GetHeader().muiFlags, 0xFFFFFFFFu) << what;
    }
}

TEST_F(GRLightGridCameraTest, FirstListGridsAddUpAndTheSecondListIsAFallback)
{
    GRLightGridsMgrImp& manager = mManager;
    // The environment's own mask is not the one that counts.
    mEnvironment.muiRenderCamMask = 0x2;
    GridLayout layout = FloatGrid();
    GRLightGrid& a = Load(layout);
    // Grid a covers x from 0 to 3 and b from 1 to 4, so they overlap between 1 and 3.
    layout.offset = BUVector3(1, 0, 0);
    GRLightGrid& b = Load(layout);
    layout.offset = BUVector3(0, 0, 0);
    layout.flags = GRLightGridBC::kFlagEnabled | GRLightGridBC::kFlagSecondList;
    // Cells stay one unit a side while the fallback stretches to x = 30, over both a and b. The
    // samples must be made anew for its 120 cells.
    layout.extent[0] = layout.counts[0] = 30;
    layout.data = FloatSamples(Cells(layout));
    GRLightGrid& fallback = Load(layout);
    for (GRLightGrid* grid : {&a, &b, &fallback})
        ASSERT_EQ(manager.AddLightGrid(grid), 1);

    const auto face0 = [&](const BUVector3& at, unsigned mask = 0x1) {
        BUVector3 faces[GRLightGridBC::kFaces];
        manager.GetInterpolatedCube(at, mask, faces);
        return faces[0].x;
    };
    // The fallback would give 30 here as well; a sum of 50 and not 80 shows that it stays out once
    // a grid of the first list has answered.
    EXPECT_NEAR(face0({2.5f, 0.5f, 0.5f}), 30 + 20, kEps); // cell 2 of a, cell 1 of b
    EXPECT_NEAR(face0({0.5f, 0.5f, 0.5f}), 10, kEps);      // a alone
    EXPECT_NEAR(face0({10.5f, 0.5f, 0.5f}), 110, kEps);    // the fallback, outside a and b
    EXPECT_EQ(face0({40, 0.5f, 0.5f}), 0.0f);               // outside every grid
    EXPECT_EQ(face0({0.5f, 0.5f, 0.5f}, 0x2), 0.0f);        // no grid drawn for that camera
    SetCameraMask(0x3);
    EXPECT_NEAR(face0({0.5f, 0.5f, 0.5f}, 0x2), 10, kEps); // the octree is drawn for it now
    SetCameraMask(0x1);

    PKEnvironment withoutOctree;
    withoutOctree.muiRenderCamMask = 0x1;
    // With b out of play only cell 2 of a is left, so 50 drops to 30.
    b.mpEnvironment = &withoutOctree; // an environment without octree lights no camera
    EXPECT_NEAR(face0({2.5f, 0.5f, 0.5f}), 30, kEps);
    // A null environment counts like one without an octree. It also stops b from pointing at the
    // local environment, which dies before TearDown runs.
    b.mpEnvironment = nullptr;
    EXPECT_NEAR(face0({2.5f, 0.5f, 0.5f}), 30, kEps);
    // A second removal finds nothing and returns 0. As b still has no environment, the fallback
    // alone remains, and its cell 2 happens to give the same 30 as a did.
    EXPECT_EQ(manager.RemoveLightGrid(&a), 1);
    EXPECT_EQ(manager.RemoveLightGrid(&a), 0);
    EXPECT_NEAR(face0({2.5f, 0.5f, 0.5f}), 30, kEps); // nothing of the first list: the fallback
}

TEST_F(GRLightGridTest, AGridIsListedOnceEvenWhenItIsTheTail)
{
    GRLightGridsMgrImp& manager = mManager;
    GRLightGrid& a = Load(FloatGrid());
    GRLightGrid& b = Load(FloatGrid());
    EXPECT_EQ(manager.AddLightGrid(nullptr), 0);
    ASSERT_EQ(manager.AddLightGrid(&a), 1);
    ASSERT_EQ(manager.AddLightGrid(&b), 1);
    // A null next link must not be taken for "not listed": adding the tail again would link it to
    // itself.
    EXPECT_EQ(manager.AddLightGrid(&b), 0); // the tail, whose next link is null
    EXPECT_EQ(manager.AddLightGrid(&a), 0);
    unsigned listed = 0;
    // The bound of 10 ends the walk if the list has become a ring, so the count fails instead of
    // the test hanging.
    for (const GRLightGrid* grid = manager.GetFirst(false); grid != nullptr && listed < 10; grid = grid->mpNext)
        ++listed;
    EXPECT_EQ(listed, 2u);
    EXPECT_EQ(manager.GetFirst(true), nullptr);
    EXPECT_EQ(manager.RemoveLightGrid(&b), 1);
    // Removal has to clear whatever marks a grid as listed, or it could not be added again.
    EXPECT_EQ(manager.AddLightGrid(&b), 1);
}

// The ambient term of the affecting-lights query: each face's luma on the
// side the normal faces.
TEST_F(GRLightGridCameraTest, AffectingLightsTakeTheAmbientCubeOnTheNormal)
{
    GRLightGridsMgrImp& manager = mManager;
    // The lights manager used below is a fresh object and is never handed the grids; it finds them
    // through this global.
    gpLightGridsMgr = &manager;
    ASSERT_EQ(manager.AddLightGrid(&Load(FloatGrid())), 1);
    AffectingLightsQuery query;
    query.mPosition = BUVector3(1.5f, 0.5f, 0.5f);
    const float s = std::sqrt(0.5f);
    // A unit normal halfway between -x and +y, so that two faces contribute and the other four do
    // not.
    query.mNormal = BUVector3(-s, s, 0);
    AffectingLightsParams params;
    params.muiFlags = AffectingLightsParams::kAmbientTerm;
    params.muiCameraMask = 0x1;
    params.muiQueryCount = 1;
    params.mpQueries = &query;
    GRLightsMgrBC().CalcAffectingLights(&params);
    // Faces of cell 1: (20 + f, 1, 0); -x is face 1, +y face 2.
    const auto luma = [](float r) { return 0.299f * r + 0.587f; };
    // Each face is weighted by the size of the normal's component, not by its square: (6.866 +
    // 7.165) x 0.7071 is about 9.92.
    EXPECT_NEAR(query.mfAmbient, (luma(21) + luma(22)) * s, kEps);
}

} // namespace

namespace {

// An environment's light-grid sub-chunk: names, then one chunk a grid.
TEST_F(GRLightGridTest, AnEnvironmentKeepsItsGridsWithTheirNamesAndHandle)
{
    ChunkWriter names(0);
    // The count comes first, then one name CRC a grid, in the order of the grid chunks that
    // follow.
    names.U32(2).U32(0xA).U32(0xB);
    ChunkWriter grids(CM_SUBCHUNK_ENV_LIGHT_GRIDS);
    // The last chunk has version 0 and no payload, so that grid cannot load.
    grids.Sub(names).Sub(GridChunk(FloatGrid())).Sub(ChunkWriter(1, 0));
    const Bytes bytes = grids.Build();
    BUMemStream stream(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned int>(bytes.size()),
                       BUStream::kAccRead);
    LDChunk chunk;
    ASSERT_TRUE(chunk.Read(stream));
    PKEnvironment environment;
    // The load succeeds as a whole although one grid is refused.
    ASSERT_TRUE(environment.LoadLightGrids(chunk, stream, 0x30002));
    ASSERT_EQ(environment.GetLightGridCount(), 2u);
    EXPECT_EQ(environment.FindLightGridIndexFromCRC(0xB), 1);
    for (uint32_t i = 0; i < 2; ++i) {
        const GRLightGrid* grid = environment.GetLightGrid(i);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->muiIndex, i);
        EXPECT_EQ(grid->muiNameCRC, 0xAu + i);
        EXPECT_EQ(grid->muiEnvironmentHandle, 0x30002u);
        EXPECT_EQ(grid->mpEnvironment, &environment);
        // The refused grid keeps its slot, name and handle. Dropping it would shift the indices
        // away from the name list.
        EXPECT_EQ(grid->HasData(), i == 0); // the second one's version is not read
    }
    // An index equal to the count gives null, not a read past the end.
    EXPECT_EQ(environment.GetLightGrid(2), nullptr);
}

} // namespace

} // namespace GRLightGridTest_cpp
