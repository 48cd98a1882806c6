// Renderer primitives: where a clear lands, what state it leaves, and the
// shared objects made at start-up.
#include <cstring>

#include <gtest/gtest.h>

#include "BaseUtils/Math/BURect.h"
#include "Engine/Graphics/GRTexture.h"
#include "GraphicsTestFixture.h"

namespace GRRendererTest_cpp {

namespace {

// Gives the tests the renderer and the state cache it writes to. Both are looked up on each call
// and not kept, so a test that binds another command list still reads the cache of whichever
// buffer is active.
class GRRendererTest : public GraphicsTest {
protected:
    GRRenderer& Renderer() { return gpGraphicsMgrPtr->GetRenderer(); }
    GRCmdCache& Cache() { return GRCmdBufferMgr::mspActiveCmdBuffer->mCache; }

};

// Clears with different rectangles on both screens and reads the viewport and scissor back from
// the cache. The two must agree, or the clear would reach pixels outside its rectangle or miss
// some inside it.
TEST_F(GRRendererTest, AClearIsPlacedOnTheScreensCornerOfTheRenderTarget)
{
    struct Case {
        Screens_e screen;
        BURect rect;
        // A normalised rectangle is in fractions of the screen, so 0, 0, 1, 1 covers all of it.
        // With useRect off the rectangle is ignored and the clear starts at 0, 0.
        bool normalised, useRect;
        uint16_t x, y, width, height;
    };
    // The target holds the screens turned on their side, so 400 x 240 becomes 240 wide and 400
    // high. Placed rectangles end at x 256 and y 512: the top screen starts at 256 - 240 = 16 and
    // 512 - 400 = 112, the bottom one at 512 - 320 = 192. The 64 x 64 rectangle at the screen's
    // origin lands at 256 - 64 = 192 and 512 - 64 = 448.
    const Case cases[] = {
        {SCREEN_TOP, {0, 0, 400, 240}, false, false, 0, 0, 240, 400},
        {SCREEN_TOP, {0, 0, 1, 1}, true, true, 16, 112, 240, 400},
        {SCREEN_BOTTOM, {0, 0, 1, 1}, true, true, 16, 192, 240, 320},
        {SCREEN_TOP, {0, 0, 64, 64}, false, true, 192, 448, 64, 64},
    };
    for (const Case& c : cases) {
        gpGraphicsMgrPtr->SetCurrentScreen(c.screen);
        Renderer().ClearColor(c.rect, c.normalised, c.useRect, 0x11223300u);
        const GRCommonState& s = Cache().mCommon;
        // Comparing the four values as one vector makes a failure print the whole rectangle.
        EXPECT_EQ((std::vector<uint16_t>{s.viewportX, s.viewportY, s.viewportWidth, s.viewportHeight}),
                  (std::vector<uint16_t>{c.x, c.y, c.width, c.height}));
        EXPECT_TRUE(s.scissor);
        EXPECT_EQ((std::vector<uint16_t>{s.scissorX, s.scissorY, s.scissorWidth, s.scissorHeight}),
                  (std::vector<uint16_t>{c.x, c.y, c.width, c.height}));
    }
}

// Checks each kind of clear twice: first the state it leaves in the cache, then the draw recorded
// when the main list is run, which shows what was really written.
TEST_F(GRRendererTest, EachClearDrawsThroughTheClearEntryAndRestoresTheDepthState)
{
    struct Kind {
        const char* name;
        // The lambdas in the table capture nothing, so they convert to this plain function
        // pointer.
        void (*clear)(GRRenderer&, const BURect&);
        bool colourWritten, depthWritten;
    };
    const Kind kinds[] = {
        {"colour", [](GRRenderer& r, const BURect& rect) { r.ClearColor(rect, true, true, 0xAABBCC00u); }, true, false},
        {"depth", [](GRRenderer& r, const BURect& rect) { r.ClearDepth(rect, true, true, 0.25f); }, false, true},
        {"both", [](GRRenderer& r, const BURect& rect) { r.ClearDepthAndColor(rect, true, true, 0xAABBCC00u, 0.25f); },
         true, true},
    };
    for (const Kind& kind : kinds) {
        // Depth test, function and write are set to values that differ from those expected below.
        // A clear that left them alone, or put back what it found, would fail.
        Cache().SetZMode(false, 2, false);
        kind.clear(Renderer(), BURect(0, 0, 1, 1));
        EXPECT_TRUE(Cache().mFB.depthTest) << kind.name;
        EXPECT_EQ(Cache().mFB.depthFunction, 5) << kind.name;
        EXPECT_TRUE(Cache().mFB.depthWrite) << kind.name;
        EXPECT_EQ(Cache().mFB.colorMask, 7) << kind.name;

        // Running the list is what turns the queued commands into draw records; the clear is the
        // last of them.
        const std::vector<host::DrawRecord> draws = RunMain();
        ASSERT_FALSE(draws.empty()) << kind.name;
        const host::DrawRecord& d = draws.back();
        EXPECT_TRUE(d.clear) << kind.name;
        // Bits 8 to 11 of the mask word are the colour channels and bit 12 is the depth write. The
        // shift binds tighter than the &, so the field is moved down before it is masked.
        EXPECT_EQ((d.depthColorMask >> 8 & 0xF) != 0, kind.colourWritten) << kind.name;
        EXPECT_EQ((d.depthColorMask >> 12 & 1) != 0, kind.depthWritten) << kind.name;
        // The clear depth reaches the shader negated in the first component of its constant: 0.25
        // becomes -0.25. A clear of colour alone passes -1.
        EXPECT_EQ(host::Gpu().State().floatUniforms[GRRenderer::kClearDepthConstant][0],
                  kind.depthWritten ? -0.25f : -1.0f)
            << kind.name;
        // Start the next kind on a fresh chain.
        GRCmdBuffer* main = gpGraphicsMgrPtr->GetDevice().GetMainCmdBuffer();
        // Without this the next run would hold the draws of the earlier kinds as well as its own.
        main->CurrentList().ClearCmdList();
        main->CurrentList().BindCurrent();
    }
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

// The ramp is stored as runs of eight values, each run written eight times over, so the first 64
// bytes are one run repeated. Value i of the rise is 2i - 1, with 0 for the first: value 7 is 13,
// and the closing 253 is what value 127 would be.
TEST_F(GRRendererTest, TheRampRisesInRunsOfEightRepeatedValues)
{
    const uint8_t* ramp = Renderer().GetRampData();
    const uint8_t firstRun[8] = {0, 1, 3, 5, 7, 9, 11, 13};
    for (int repeat = 0; repeat < 8; ++repeat)
        EXPECT_EQ(std::memcmp(ramp + repeat * 8, firstRun, 8), 0) << "repeat " << repeat;
    EXPECT_EQ(ramp[GRRenderer::kRampBytes - 1], 253);
    // The ramp's address must be a multiple of 128.
    EXPECT_EQ(Renderer().GetRampAddress() % 128, 0u);
    EXPECT_EQ(Renderer().GetRampHeader().mucPixelFormat, GRRenderer::kRampFormatA8);
}

// A vertex is four floats, x and y and then two texture coordinates, so four vertices take 4 x 16
// = 64 bytes and the indices start at offset 64. Quad B has the same corners as quad A with the
// first texture coordinate mirrored: the corner 1, 1 has 0 in A and 1 in B.
TEST_F(GRRendererTest, TheQuadsHoldTheirVerticesThenTheStripIndices)
{
    const auto* a = static_cast<const float*>(Renderer().GetQuad(false).mpData);
    const auto* b = static_cast<const float*>(Renderer().GetQuad(true).mpData);
    EXPECT_EQ((std::vector<float>(a, a + 16)),
              (std::vector<float>{1, 1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, -1, -1, 1, 1}));
    EXPECT_EQ((std::vector<float>(b, b + 16)),
              (std::vector<float>{1, 1, 1, 0, 1, -1, 0, 0, -1, 1, 1, 1, -1, -1, 0, 1}));
    // The indices are single bytes placed straight after the sixteen floats, so the pointer past
    // the last float is read as bytes.
    const auto* indices = reinterpret_cast<const uint8_t*>(a + 16);
    EXPECT_EQ((std::vector<uint8_t>(indices, indices + 4)), (std::vector<uint8_t>{0, 1, 2, 3}));
    EXPECT_EQ(Renderer().GetQuad(false).muiIndexOffset, Renderer().GetQuad(false).muiVertexOffset + 64);
}

// A texture with pixels in device memory, freed with the test.
struct DeviceTexture {
    // The header is filled in first because DataBytes derives the size of the allocation from it.
    // The same size is then given to the texture along with the header.
    DeviceTexture(uint16_t side, uint8_t levels, bool cube)
    {
        CMTextureHeader3DS header;
        header.muiWidth = header.muiHeight = side;
        header.mucLevelCount = levels;
        header.mucFlags = cube ? CMTextureHeader3DS::kFlagCubeMap : 0;
        mpData = GRDeviceMgr::nngxAllocate(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_TEXTURE, 0, GLsizei(header.DataBytes()));
        mTexture.SetTextureHeader(header, header.DataBytes());
        mTexture.SetTextureData(mpData);
    }
    // The block is given back with the same area, purpose and name it was allocated with. The
    // destructor body runs before the members are destroyed, so mTexture still exists at this
    // point.
    ~DeviceTexture() { GRDeviceMgr::nngxDeAllocate(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_TEXTURE, 0, mpData); }
    void* mpData;
    GRTexture mTexture;
};

// Binds a series of textures and compares the cached unit with each. A null pointer and a texture
// without pixels both end in the 32 x 32 null texture, so the unit has something valid to sample.
TEST_F(GRRendererTest, SetTextureFillsTheUnitFromTheTextureOrTheNullTexture)
{
    DeviceTexture plain(64, 4, false), cube(16, 1, true);
    GRTexture empty;
    // The null texture is expected at the very start of device memory, which is why its rows
    // compare against the base address.
    const uint32_t base = guiDeviceMemoryPhysicalAddress;
    const uint32_t plainAddress = plain.mTexture.GetPhysicalAddress();
    const uint32_t cubeAddress = cube.mTexture.GetPhysicalAddress();
    // The six faces have equal size and lie one after another, so this is the step from one face
    // to the next.
    const uint32_t face = cube.mTexture.GetDataSize() / 6;
    struct Case {
        const char* name;
        const GRTexture* texture;
        unsigned unit;
        CMStageUVAdrresses_e addressing;
        uint32_t address;
        uint16_t side;
        uint8_t type0, wrap, maxLevel;
    };
    // Wrap 2 is repeat and 0 is clamp; the cube map gets 0 although it asks for repeat. maxLevel
    // is the level count less one, so four levels give 3. The order matters: the last row follows
    // the cube map on the same unit and shows that the type goes back to 2D.
    const Case cases[] = {
        {"null on unit 0", nullptr, 0, CM_UV_ADDRESS_WRAP, base, 32, kGRTextureType2D, 2, 0},
        {"null on unit 1", nullptr, 1, CM_UV_ADDRESS_CLAMP, base, 32, kGRTextureType2D, 0, 0},
        {"no pixels on unit 2", &empty, 2, CM_UV_ADDRESS_WRAP, base, 32, kGRTextureType2D, 2, 0},
        {"four levels, repeated", &plain.mTexture, 0, CM_UV_ADDRESS_WRAP, plainAddress, 64, kGRTextureType2D, 2, 3},
        {"cube map, always clamped", &cube.mTexture, 0, CM_UV_ADDRESS_WRAP, cubeAddress, 16, kGRTextureTypeCube, 0, 0},
        {"2D after a cube map", &plain.mTexture, 0, CM_UV_ADDRESS_CLAMP, plainAddress, 64, kGRTextureType2D, 0, 3},
    };
    for (const Case& c : cases) {
        Renderer().SetTexture(c.texture, c.unit, c.addressing);
        const GRTextureState& t = Cache().mTexture;
        const GRTextureUnitState& u = t.units[c.unit];
        EXPECT_EQ(u.address, c.address) << c.name;
        EXPECT_EQ(u.width, c.side) << c.name;
        EXPECT_EQ(u.height, c.side) << c.name;
        EXPECT_EQ(u.format, CM_TEXFMT_RGBA8888) << c.name;
        EXPECT_EQ(u.wrapS, c.wrap) << c.name;
        EXPECT_EQ(u.wrapT, c.wrap) << c.name;
        EXPECT_EQ(u.magFilter, 1) << c.name;
        EXPECT_EQ(u.minFilter, 5) << c.name;
        EXPECT_EQ(u.minLevel, 0) << c.name;
        EXPECT_EQ(u.maxLevel, c.maxLevel) << c.name;
        // Unit 0 is described by a texture type, units 1 and 2 by an enable flag each, so the
        // check depends on the unit.
        if (c.unit == 0) {
            EXPECT_EQ(t.type0, c.type0) << c.name;
        } else {
            EXPECT_TRUE(c.unit == 1 ? t.unit1Enabled : t.unit2Enabled) << c.name;
        }
    }
    // Bound again because the last row left a 2D texture on unit 0. The cache lists faces 1 to 5
    // at indices 0 to 4; face 0 is the unit's own address.
    Renderer().SetTexture(&cube.mTexture, 0, CM_UV_ADDRESS_WRAP);
    for (uint32_t k = 1; k < kGRCubeFaces; ++k)
        EXPECT_EQ(Cache().mTexture.cubeFaces[k - 1], cubeAddress + k * face) << "face " << k;

    // The header variant: a header without levels binds its top level only.
    CMTextureHeader3DS header = plain.mTexture.GetHeader();
    // A level count of 0 must give a top level of 0 as well; taking one from it would wrap round
    // to 255 in the 8-bit field.
    header.mucLevelCount = 0;
    Renderer().SetTexture(&header, plainAddress, 1, CM_UV_ADDRESS_WRAP);
    EXPECT_EQ(Cache().mTexture.units[1].maxLevel, 0);
    Renderer().SetTexture(&header, 0, 1, CM_UV_ADDRESS_WRAP);
    EXPECT_FALSE(Cache().mTexture.unit1Enabled) << "address 0 switches the unit off";
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

// Buffer 0's elements as attribute numbers, elements 0 to count - 1.
std::vector<int> Elements(const GRCmdCache& c, unsigned buffer)
{
    std::vector<int> out;
    // Each element takes four bits. The first eight sit in the low word and the rest in the high
    // one, so element 9 is read from bits 4 to 7 of elementsHigh.
    for (unsigned e = 0; e < c.mVtxElem.counts[buffer]; ++e) {
        const uint32_t word = e < 8 ? c.mVtxElem.elements[buffer] >> (4 * e) : c.mVtxElem.elementsHigh[buffer] >> (4 * (e - 8));
        out.push_back(int(word & 0xF));
    }
    return out;
}

// Sets up the material layout for several flag sets and checks that streamed and fixed attributes
// share out the ten between them: an attribute found in neither buffer must have its bit in the
// fixed mask. The End call is checked after each case too.
TEST_F(GRRendererTest, MaterialMeshesStreamWhatTheirFlagsNameAndFixTheRest)
{
    struct Case {
        const char* name;
        int flags;
        bool secondStream;
        unsigned streamedSet;
        std::vector<int> buffer0, buffer1;
        uint16_t fixed;
        uint32_t colour;
    };
    const unsigned none = GRRenderer::kNoStreamedSet;
    // The bits from 5 up count the texture coordinate sets, which start at attribute 4. With two
    // sets and set 1 streamed, buffer 0 holds 0 and 4 and buffer 1 holds 5, which leaves 0x3FF -
    // 0x31 = 0x3CE fixed. The second stream brings in attribute 9. Flag 0x4 takes the colour
    // passed in; with neither colour flag, attribute 1 is fixed to white.
    const Case cases[] = {
        {"positions only", 0, false, none, {0}, {}, 0x3FE, 0xFFFFFFFFu},
        {"everything", 0x2 | 0x1000 | 0x10000 | 3 << 5 | 0x8000, true, none, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {9}, 0, 0},
        {"fixed colour, set 1 streamed", 0x4 | 2 << 5, false, 1, {0, 4}, {5}, 0x3CE, 0x11223344u},
        {"second stream", 0x1000 | 1 << 5, true, none, {0, 2, 4}, {9}, 0x1EA, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        Renderer().BeginVtxAttribMaterial();
        Renderer().SetupVtxAttribMaterial(c.flags, 0x11223344u, c.secondStream, c.streamedSet);
        const GRCmdCache& cache = Cache();
        EXPECT_EQ(Elements(cache, 0), c.buffer0) << c.name;
        EXPECT_EQ(Elements(cache, 1), c.buffer1) << c.name;
        EXPECT_EQ(cache.mVtxArray.fixedMask, c.fixed) << c.name;
        // The colour means something only while attribute 1 is fixed. The row that streams it has
        // a 0 here that isn't compared.
        if (c.fixed & 0x2) {
            EXPECT_EQ(cache.mVtxArray.fixed[1], c.colour) << c.name;
        }
        EXPECT_EQ(cache.muiEntryPoint, GRRenderer::kEntryMaterial) << c.name;
        // End must leave no fixed attribute and an empty buffer 1, and put buffer 0's first eight
        // elements back in plain order, so that a later layout doesn't inherit this one's.
        Renderer().EndVtxAttribMaterial();
        EXPECT_EQ(Cache().mVtxArray.fixedMask, 0) << c.name;
        EXPECT_EQ(Cache().mVtxElem.counts[1], 0) << c.name;
        for (uint32_t i = 0; i < 8; ++i)
            EXPECT_EQ((Cache().mVtxElem.elements[0] >> (4 * i)) & 0xF, i) << c.name;
    }
}

// The layout has three attributes but streams two of them from quad A: the colour is fixed in
// attribute 1 and the texture coordinates move to attribute 2.
TEST_F(GRRendererTest, TheBlurLayoutTakesQuadAWithAFixedColour)
{
    Renderer().SetupFullScreenBlurArray(0xA0B0C0D0u);
    const GRCmdCache& c = Cache();
    EXPECT_EQ(c.mVtxArray.attributeCount, 3);
    EXPECT_EQ(c.mVtxArray.formats & 0xFFF, 0x7D7u);
    EXPECT_EQ(c.mVtxArray.fixedMask, 0x2);
    EXPECT_EQ(c.mVtxArray.fixed[1], 0xA0B0C0D0u);
    EXPECT_EQ(c.mVtxArray.offsets[0], Renderer().GetQuad(false).muiVertexOffset);
    EXPECT_EQ(c.mVtxElem.counts[0], 2);
    // The elements are read from the low nibble up: 0x20 is attribute 0 followed by attribute 2,
    // skipping the fixed attribute 1.
    EXPECT_EQ(c.mVtxElem.elements[0] & 0xFF, 0x20u);
    EXPECT_EQ(c.mCommon.indexOffset, Renderer().GetQuad(false).muiIndexOffset);
}

// After a blur the screen quads (clears, resolves, movies) take both their
// attributes from the quad again: a fixed colour left in attribute 1 would
// be read as the texture coordinates.
TEST_F(GRRendererTest, TheQuadLayoutAfterABlurFixesNoAttribute)
{
    for (const bool quadB : {false, true}) {
        // The blur comes first on each pass so that there is a fixed colour for the quad layout to
        // clear.
        Renderer().SetupFullScreenBlurArray(0xA0B0C0D0u);
        Renderer().SetupQuadBufArray(quadB);
        const GRCmdCache& c = Cache();
        EXPECT_EQ(c.mVtxArray.fixedMask, 0) << quadB;
        EXPECT_EQ(c.mVtxArray.attributeCount, 2) << quadB;
        // Element 0 is attribute 0 and element 1 is attribute 1, where the blur layout had 2.
        EXPECT_EQ(c.mVtxElem.elements[0] & 0xFF, 0x10u) << quadB;
        EXPECT_EQ(c.mVtxArray.offsets[0], Renderer().GetQuad(quadB).muiVertexOffset) << quadB;
    }
}

} // namespace

} // namespace GRRendererTest_cpp
