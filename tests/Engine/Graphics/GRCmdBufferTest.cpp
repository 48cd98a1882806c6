// State writing: the words each dirty group emits, nothing for unchanged
// values, the GPU's register shadow after a full write, the access-mask
// table, the worst-case write against the list headroom, and the immediate
// writers as the GPU reads them.
#include <algorithm>
#include <cstring>
#include <string>

#include "Engine/Graphics/3ds/Device/GRCmdFormats.h"
#include "Engine/Graphics/3ds/Device/GRCmdWriter.h"
#include "GRCmdTest.h"

namespace GRCmdBufferTest_cpp {

namespace {

using Words = std::vector<uint32_t>;
// The frame buffer cases below all expect these four words first. A value comes before the header
// that names its register, so this sets register 0x111 to 1 and then register 0x110 to 1.
constexpr uint32_t kFBPrefix[] = {1, 0xF0111, 1, 0xF0110};

Words FB(std::initializer_list<uint32_t> rest)
{
    Words words(std::begin(kFBPrefix), std::end(kFBPrefix));
    words.insert(words.end(), rest);
    return words;
}

class GRCmdBufferTest : public GRCmdTest {};

TEST_F(GRCmdBufferTest, AFullWriteLeavesTheGpuRegistersEqualToTheCache)
{
    // Invalidate forces a complete write. Without it only values changed since the last write
    // would come out, and the register checks below could not tell a group that was skipped from
    // one that was written.
    mBuffer->mCache.Invalidate();
    const Words words = WriteState();
    for (uint32_t d : mBuffer->mCache.muiDirty)
        EXPECT_EQ(d, 0u);
    RunActive();
    EXPECT_TRUE(host::Gpu().Issues().empty());
    EXPECT_EQ(glGetError(), GL_NO_ERROR);

    const uint32_t* regs = host::Gpu().State().regs;
    const GRCmdCache& c = mBuffer->mCache;
    struct Expect {
        uint32_t reg, value;
    };
    // Addresses are stored in units of eight bytes, hence the shifts by 3. A height of 400 is
    // stored less one, as 399 in 0x11E, while the width beside it stays 240; the scissor end in
    // 0x067 is less one on both axes, 239 and 399. Lights lie 16 registers apart, so 0x14B + 16 *
    // 7 is 0x1BB, which belongs to light 7.
    const Expect expects[] = {
        {0x107, 1u | 5u << 4 | 7u << 8 | 1u << 12},
        {0x11D, c.mFB.colorAddress >> 3},
        {0x11C, c.mFB.depthAddress >> 3},
        {0x11E, 240u | 399u << 12 | 1u << 24},
        {0x6E, 240u | 399u << 12 | 1u << 24},
        {0x117, 2},
        {0x116, 3},
        {0x101, 1u << 16 | 1u << 24},
        {0x040, 1},
        {0x228, 3},
        {0x227, 0x80000000u},
        {0x068, 0},
        {0x066, 0},
        {0x067, 239u | 399u << 16},
        {0x2BA, 0x7FFF0000u},
        {0x050, 0x03020100u},
        {0x056, 0x1F1F1F1Fu},
        {0x0C0, 0xEEEu | 0xEEEu << 16},
        {0x0F8, 0xFFFu | 0xFFFu << 16},
        {0x0FD, 0xFFFFFFFFu},
        {0x1D0, 1u << 13 | 1u << 17 | 1u << 21 | 1u << 25},
        {0x1C6, 1},
        {0x14B + 16 * 7, GRCmdFormats::Float20(1.0f)},
        {0x149 + 16 * 7, 1},
        {0x200, c.mVtxArray.base >> 3},
        {0x04D, GRCmdFormats::Float24(-1.0f)},
        {0x06D, 1},
    };
    for (const Expect& e : expects)
        EXPECT_EQ(regs[e.reg], e.value) << std::hex << "register 0x" << e.reg;
    // This looks for headers in the word stream instead of values in the registers. The register
    // number sits in the low bits of a header, so header + 1 names the next register: light 7
    // needs headers for 0x1B0 and 0x1B1. Both must be written singly; one burst starting at the
    // first would not contain the second header.
    for (uint32_t light = 0; light < kGRLights; ++light) {
        const uint32_t header = GRCmd::Header(0x140 + 16 * light);
        EXPECT_NE(std::find(words.begin(), words.end(), header), words.end()) << "specular 0 of light " << light;
        EXPECT_NE(std::find(words.begin(), words.end(), header + 1), words.end()) << "specular 1 of light " << light;
    }
    EXPECT_TRUE(WriteState().empty());
}

// One change to the cache and the exact words the next state write must emit for it. The name
// becomes part of the generated test's name, so it must be unique and hold only letters, digits
// and underscores.
struct SetterCase {
    const char* name;
    std::function<void(GRCmdCache&)> set;
    Words words;
};

class GRCmdSetters : public GRCmdBufferTest, public ::testing::WithParamInterface<SetterCase> {};

TEST_P(GRCmdSetters, WriteExactlyTheirGroupsWords)
{
    GRCmdCache& c = mBuffer->mCache;
    // The first write brings the cache to a clean state and its words are dropped. What the second
    // write emits is then due to the setter alone.
    c.Invalidate();
    WriteState();
    GetParam().set(c);
    EXPECT_EQ(WriteState(), GetParam().words);
}

const uint32_t kClearSequence[] = {0, 0x200080, 0, 0, 0x11407, 0xB0080, 0x10000000, 0x80083, 0x11001, 0x40080};

Words TextureWords(uint32_t config, std::initializer_list<uint32_t> rest)
{
    // A texture change is expected to resend the fixed ten-word sequence, then the unit
    // configuration under header 0xB0080, and only then the words of the unit that changed. The
    // order is part of what is compared.
    Words words(std::begin(kClearSequence), std::end(kClearSequence));
    words.insert(words.end(), {config, 0xB0080, 0, 0x80083});
    words.insert(words.end(), rest);
    return words;
}

// Set takes the field, its new value, the dirty group and the bit within that group. Packed
// colours leave with their bytes reversed: blend colour 0x11223344 becomes 0x44332211. A light's
// diffuse colour is spread over 10-bit steps instead. In a burst the first value still precedes
// the header and the rest follow it, so the ScissorOff words fill 0x65, 0x66 and 0x67 in turn. An
// empty word list is a real expectation: the group is marked dirty, yet nothing may reach the
// list.
const SetterCase kSetterCases[] = {
    {"Cull", [](GRCmdCache& c) { c.Set(c.mCommon.cullMode, 2, kDirtyCommon, 0x8); }, {2, 0xF0040}},
    {"CullOther", [](GRCmdCache& c) { c.Set(c.mCommon.cullMode, 7, kDirtyCommon, 0x8); }, {1, 0xF0040}},
    {"VertexCount", [](GRCmdCache& c) { c.Set(c.mCommon.vertexCount, 36, kDirtyCommon, 0x20); }, {36, 0xF0228}},
    {"BlendColour", [](GRCmdCache& c) { c.Set(c.mFB.blendColor, 0x11223344u, kDirtyFrameBuffer, 0x4); },
     FB({0x44332211, 0xF0103})},
    {"ColourFormat2", [](GRCmdCache& c) { c.Set(c.mFB.colorFormat, 2, kDirtyFrameBuffer, 0x1000); },
     FB({0x20000, 0xF0117})},
    {"AlphaTest",
     [](GRCmdCache& c) {
         // Both fields share dirty bit 0x8 and one register, so two calls give a single word: 1
         // for the enable, 0x80 << 8 for the reference, 0x8011 in all. The 1 << 4 between them
         // comes from a cached value this case does not touch.
         c.Set(c.mFB.alphaTest, true, kDirtyFrameBuffer, 0x8);
         c.Set(c.mFB.alphaRef, 0x80, kDirtyFrameBuffer, 0x8);
     },
     FB({1u | 1u << 4 | 0x80u << 8, 0x30104})},
    {"CombinerConstant",
     [](GRCmdCache& c) { c.Set(c.mCombiner.stages[2].constant, 0xAABBCCDDu, kDirtyCombiner, 0x40000u << 2); },
     {0xDDCCBBAA, 0xF00D3}},
    {"ScissorOff",
     [](GRCmdCache& c) { c.Set(c.mCommon.scissor, false, kDirtyCommon, 0x4); },
     {0, 0x802F0065, 0, 239u | 399u << 16}},
    {"TextureFormatOnly", [](GRCmdCache& c) { c.Set(c.mTexture.units[0].format, 3, kDirtyTexture, 0x80); },
     TextureWords(1u | 1u << 12, {3, 0xF008E})},
    {"FixedAttribute",
     [](GRCmdCache& c) {
         // The mask selects attribute 2, whose index 2 leads the burst. The byte 0x01 arrives as
         // the float 1.0, not as 1/255, so the bytes are converted without scaling. The last 0 is
         // padding that keeps the number of words even.
         c.Set(c.mVtxArray.fixedMask, 0x4, kDirtyVtxArray, 0x4);
         c.Set(c.mVtxArray.fixed[2], 0x01000000u, kDirtyVtxArray, 0x10000u << 2);
     },
     {0x4u << 16, 0xF0202, 2, 0x803F0232, 0, 0, GRCmdFormats::Float24(1.0f), 0}},
    {"Diffuse",
     [](GRCmdCache& c) { c.Set(c.mLightSetting.diffuse[3], 0x00FF8040u, kDirtyLightSetting, 1u << 3); },
     {0x40u | 0x80u << 10 | 0xFFu << 20, 0xF0172}},
    {"TwoSidedLight",
     [](GRCmdCache& c) {
         // Clearing bit 5 of one mask (0xDF) and setting it in the other (0x20) concerns light 5
         // only. Its register, 0x149 + 16 * 5 = 0x199, combines both: bit 0 is off and bit 1 is
         // on, which gives 2.
         c.Set(c.mLightConfig.directional, 0xDF, kDirtyLightConfig, 1u << 5);
         c.Set(c.mLightConfig.twoSided, 0x20, kDirtyLightConfig, 1u << 5);
     },
     {2, 0xF0199}},
    {"BoolsUpperHalfOnlyInTheMainBuffer",
     [](GRCmdCache& c) { c.Set(c.mVShader.bools, 0x100, kDirtyVShader, 0x10); },
     {}},
    {"DepthMappingW",
     [](GRCmdCache& c) { c.Set(c.mCommon.depthW, 2.0f, kDirtyCommon, 0x200); },
     {0, 0xF006D, GRCmdFormats::Float24(-2.0f), 0xF004D, 0, 0xF004E}},
};

INSTANTIATE_TEST_SUITE_P(Groups, GRCmdSetters, ::testing::ValuesIn(kSetterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GRCmdBufferTest, ValuesEqualToTheCacheMarkNothing)
{
    GRCmdCache& c = mBuffer->mCache;
    c.Invalidate();
    WriteState();
    // These literals repeat what the cache already holds, such as the vertex count of 3 that a
    // full write puts in 0x228. A changed default in the cache needs the same change here. The
    // last four calls derive their values instead of storing an argument, and must also mark
    // nothing when the result is the same.
    c.Set(c.mCommon.cullMode, 1, kDirtyCommon, 0x8);
    c.Set(c.mCommon.vertexCount, 3u, kDirtyCommon, 0x20);
    c.Set(c.mFB.blendColor, 0xFFFFFFFFu, kDirtyFrameBuffer, 0x4);
    c.Set(c.mFB.depthFormat, 3, kDirtyFrameBuffer, 0x800);
    c.Set(c.mCombiner.bufferColor, 0xFFFFFFFFu, kDirtyCombiner, 0x40000000);
    c.Set(c.mTexture.units[1].width, 16, kDirtyTexture, 0x800);
    c.Set(c.mLightSetting.attenuationScale[4], 1.0f, kDirtyLightSetting, 1u << 28);
    c.Set(c.mVShader.outputMaps[3], 0x1F1F1F1Fu, kDirtyVShader, 0x100);
    c.SetZMode(true, 5, true);
    c.SetVtxArrayElem(0, 0, 0);
    c.UpdateFBCtrlColRead();
    c.UpdateFBCtrlDepthWrite();
    for (uint32_t d : c.muiDirty)
        EXPECT_EQ(d, 0u);
    EXPECT_TRUE(WriteState().empty());
}

TEST_F(GRCmdBufferTest, SetZModeDerivesTheGasModeAndAccessBits)
{
    GRCmdCache& c = mBuffer->mCache;
    c.Invalidate();
    // Clean drops the marks left by Invalidate without writing any words, so the dirty bits
    // checked below come from SetZMode alone.
    c.Clean();
    // A second argument of 6 selects gas depth mode 2, and 1 selects mode 1. The false at the end
    // takes the depth-write bit out of the access mask, which is why one call marks three separate
    // bits.
    c.SetZMode(true, 6, false);
    EXPECT_EQ(c.mFB.gasDepthMode, 2);
    EXPECT_EQ(c.Dirty(kDirtyFrameBuffer), 0x40u | 0x10000u | 0x400u);
    EXPECT_EQ(c.mFB.accessMask & kAccessDepthWrite, 0);
    c.Clean();
    c.SetZMode(true, 1, false);
    EXPECT_EQ(c.mFB.gasDepthMode, 1);
}

TEST_F(GRCmdBufferTest, AccessMasksMapToTheNearestSupportedOne)
{
    const uint8_t* masks = GRCmdCache::PossibleMasks();
    struct Case {
        uint8_t from, to;
    };
    // The mapping can add bits or drop them: 37 becomes 39 by gaining bit 1, while 5 loses both
    // its bits and becomes 0. Supported masks such as 23 and 63 map to themselves.
    for (Case c : {Case{16, 20},
                   {17, 20},
                   {0, 0},
                   {1, 0},
                   {4, 0},
                   {5, 0},
                   {8, 0},
                   {9, 0},
                   {12, 0},
                   {13, 0},
                   {37, 39},
                   {61, 63},
                   {63, 63},
                   {23, 23}})
        EXPECT_EQ(masks[c.from], c.to) << int(c.from);

    GRCmdCache& cache = mBuffer->mCache;
    cache.Invalidate();
    WriteState();
    // The mask is assigned directly, with no dirty bit set, so the state write itself has to
    // notice the difference. It maps 16 to 20, which comes out as 0 in 0x112 and 0x113 and as 2 in
    // 0x114 and 0x115.
    cache.mFB.accessMask = 16;
    EXPECT_EQ(WriteState(), FB({0, 0x10112, 0, 0x10113, 0x2, 0x10114, 0x2, 0x10115}));
}

TEST_F(GRCmdBufferTest, TheLargestWriteFitsTheHeadroom)
{
    GRCmdCache& c = mBuffer->mCache;
    c.Invalidate();
    // Plain assignments mark nothing; the loop below then sets all 32 bits of each dirty word. The
    // mask 0xFFF turns on twelve fixed attributes, each adding its own burst to the size being
    // measured.
    c.mVtxArray.fixedMask = 0xFFF;
    c.mTexture.type0 = 1;
    for (uint32_t word = 0; word < kDirtyWordCount; ++word)
        c.MarkDirty(GRDirtyWord(word), 0xFFFFFFFFu);
    const Words words = WriteState();
    EXPECT_LE(words.size() * sizeof(uint32_t), GRCmdList::kHeadroomBytes);
    RunActive();
    EXPECT_TRUE(host::Gpu().Issues().empty());
}

TEST_F(GRCmdBufferTest, ImmediateWritersReachTheGpu)
{
    const float vectors[8] = {1, 2, 3, 4, -5, 6.5f, 7, 8};
    mBuffer->SetVShaderConstantF(20, vectors, 2);
    float values[GRCmdBuffer::kFogEntries], deltas[GRCmdBuffer::kFogEntries];
    for (uint32_t i = 0; i < GRCmdBuffer::kFogEntries; ++i) {
        values[i] = float(i) / 128.0f;
        deltas[i] = -float(i) / 256.0f;
    }
    mBuffer->SetFogLUT(values, deltas);
    const BUVector3 position{1.0f, -2.5f, 0.0f};
    const Words lightPos = WordsOf([&] { mBuffer->SetFragLightPos(2, &position); });
    const BUVector3 direction{0.0f, 1.0f, -1.0f};
    const Words lightDir = WordsOf([&] { mBuffer->SetFragLightDir(1, &direction); });
    RunActive();
    EXPECT_TRUE(host::Gpu().Issues().empty());

    const host::GpuState& state = host::Gpu().State();
    for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(state.floatUniforms[20][k], vectors[k]);
        EXPECT_EQ(state.floatUniforms[21][k], vectors[4 + k]);
    }
    // An entry holds the value as an 11-bit fraction above a 13-bit signed delta. For i = 64 the
    // value 0.5 gives 1024 << 13 and the delta -0.25 gives 8192 - 512 = 7680.
    for (uint32_t i : {0u, 1u, 64u, 127u})
        EXPECT_EQ(state.fog[i], GRCmdFormats::Fraction11(values[i]) << 13 | BUF32ToS13Frac11(deltas[i]));
    // The position is packed as 16-bit floats, x in the low half and y in the high half, with z in
    // the next register. The direction is negated and sent in 13-bit fixed point: y = 1 becomes
    // 6144, which is -1, and z = -1 becomes 2048, which is +1.
    EXPECT_EQ(lightPos, (Words{0x3C00u | 0xC100u << 16, 0xF0164, 0, 0xF0165}));
    EXPECT_EQ(lightDir, (Words{6144u << 16, 0xF0156, 2048, 0xF0157}));
}

} // namespace

} // namespace GRCmdBufferTest_cpp
