// HUD text on the host GPU: a loaded font and style, text windows on the
// upper screen (400 x 240), the buffers built from the layout and the draws
// read back. Letters are 10 x 20 pixels (in font units of 1/400 and 1/240),
// the font's box size (its space width) 5/400.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "../Hud/HUDTestStrings.h"
#include "../Hud/HUDTextResources.h"
#include "../Resources/RZModelTestFixture.h"
#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUDText.h"
#include "Engine/Hud/3ds/HUDTxtMgrImp.h"
#include "Engine/Hud/HUDTextWindow.h"
#include "Engine/Memory/MMMemoryMgr.h"
#include "gpu/tiling.h"
#include "HUDRenderFixture.h"

namespace GRRenderHUDTextTest_cpp {

namespace {

using namespace romwriter;
using R = GRRenderHUDText;

constexpr uint32_t kFont = 0xF0E7E101;
constexpr uint32_t kStyle = 0x57E7E101;
constexpr float kW = 400.0f, kH = 240.0f;
constexpr uint32_t kOne = 0x3F800000; // 1.0f
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr char16_t kTurned = u'T';
constexpr char16_t kSecondPage = 0x141;
// In the font but with no texture of its own.
constexpr char16_t kNoTexture = u'N';
constexpr unsigned kTranslation = R::kTranslationConstant;

// The style's thirteen words: text colour, shadow colour and offset.
std::array<uint32_t, 13> StyleWords(uint32_t shadowARGB, float offsetX = 0.0f, float offsetY = 0.0f)
{
    return {0,    kFont, 0,          0, kWhite, 0, 0, kOne, kOne, shadowARGB, std::bit_cast<uint32_t>(offsetX),
            std::bit_cast<uint32_t>(offsetY), 0};
}

struct TextDraw {
    HudDraw draw;
    std::vector<float> translation;
};

class GRRenderHUDTextTest : public RZModelTestT<HUDRenderTest> {
protected:
    using Base = RZModelTestT<HUDRenderTest>;

    void SetUp() override
    {
        Base::SetUp();
        mTexts = std::make_unique<HUDTxtMgrImp>();
        gpHUDTxtMgrPtr = mTexts.get();
        R::suiLastFrameCount = 0;
    }

    void TearDown() override
    {
        // Text attributes go through delayed deletion; they hold the style.
        mHud.reset();
        gpGraphicsMgrPtr->DeleteAllDelayed();
        gpHUDMgrPtr = nullptr;
        gpHUDTxtMgrPtr = nullptr;
        mTexts.reset();
        R::suiLastFrameCount = 0;
        Base::TearDown();
    }

    // Letters A-Z in texture 0 with a picture at (0.25, 0.5)-(0.75, 1),
    // the turned glyph, a glyph of page 1 and one without texture.
    static TestFontSpec Letters()
    {
        TestFontSpec font;
        font.Metrics(20.0f / kH, 5.0f / kW).Textures({0x7E0001});
        for (char16_t c = u'A'; c <= u'Z'; ++c)
            if (c != kTurned)
                font.Glyph(c, 10.0f / kW, 20.0f / kH, 0.0f, 0, 0, {0.25f, 0.5f, 0.75f, 1.0f});
        font.Glyph(kTurned, 10.0f / kW, 20.0f / kH, 0.0f, 0, 0, {0.75f, 0.5f, 0.25f, 1.0f});
        font.Glyph(kSecondPage, 10.0f / kW, 20.0f / kH, 0.0f, 0, 0, {0.0f, 0.0f, 1.0f, 1.0f});
        return font;
    }

    // Loads font and style and gives each glyph the texture of its index
    // (textures made here; kNoTexture gets none).
    // A second style, when given, is kStyle + 1.
    void Load(const TestFontSpec& font, const std::array<uint32_t, 13>& style, unsigned textures = 1,
              const std::array<uint32_t, 13>* second = nullptr)
    {
        ASSERT_TRUE(LoadLibrary(kChunkFontLibrary, {FontRecord(kFont, font.Record())}));
        std::vector<ResourceRecord> styles = {TextStyleRecord(kStyle, style)};
        if (second != nullptr)
            styles.push_back(TextStyleRecord(kStyle + 1, *second));
        ASSERT_TRUE(LoadLibrary(kChunkTextStyleLibrary, styles));
        mpFont = Find<RZFont>(CM_RESOURCE_FONT, kFont);
        ASSERT_NE(mpFont, nullptr);
        mhStyle = mpResourceMgr->GetResourceHandleByCRC(CM_RESOURCE_TEXT_STYLE, kStyle, false);
        mhSecond = mpResourceMgr->GetResourceHandleByCRC(CM_RESOURCE_TEXT_STYLE, kStyle + 1, false);
        // As a package's load request leaves them.
        for (const uint32_t name : {kStyle, kStyle + 1})
            if (RZTextStyle* loaded = Find<RZTextStyle>(CM_RESOURCE_TEXT_STYLE, name))
                loaded->SetFlags(RZResource::kFlagLoaded);
        for (unsigned t = 0; t < textures; ++t)
            mTextures.push_back(MakeTexture(16));
        for (const FontChar& c : font.Record().chars) {
            auto* glyph = const_cast<RZFontChar*>(mpFont->GetChar(c.code));
            ASSERT_NE(glyph, nullptr);
            glyph->mpTexture = c.code != kNoTexture && c.textureIndex < mTextures.size() ? mTextures[c.textureIndex]
                                                                                        : nullptr;
        }
    }

    // A shown text window under the upper root at (x, y, w, h) pixels.
    HUDTextWindow* Text(float x, float y, float w, float h, const std::u16string& string, uint32_t flags = 0,
                        bool second = false, HUDWndHandle parent = kUpper)
    {
        HUDWindow* window = mHud->CreateWin(HUD_WND_TYPE_TEXT, parent, 0, 0, "text");
        HUDWndParam params;
        window->GetWndParams(&params);
        const float position[4] = {x / kW, y / kH, w / kW, h / kH};
        std::copy(position, position + 4, params.afPosition);
        params.uiFlags = flags;
        window->SetWndParams(&params);
        window->SetFlags(window->GetFlags() | HUDWindowBC::kFlagsShown);
        HUDTextWndParam text;
        text.hStyle = second ? mhSecond : mhStyle;
        window->GetTextAttribute()->SetWndParams(&text);
        window->GetTextAttribute()->SetString(string.c_str());
        return window->GetTextAttribute();
    }

    static void Move(HUDTextWindow* text, float x, float y)
    {
        HUDWndParam params;
        text->GetWindow()->GetWndParams(&params);
        params.afPosition[0] = x / kW;
        params.afPosition[1] = y / kH;
        text->GetWindow()->SetWndParams(&params);
    }

    // The upper screen's HUD drawn as one frame, its draws with the
    // translation constant each ran with.
    std::vector<TextDraw> Frame()
    {
        Draw(SCREEN_TOP);
        std::vector<std::vector<float>> translations;
        host::Gpu().SetDrawObserver([&translations](const host::DrawRecord& record, const host::GpuState& state) {
            if (!record.clear)
                translations.emplace_back(state.floatUniforms[kTranslation], state.floatUniforms[kTranslation] + 4);
        });
        const std::vector<HudDraw> draws = RunDraws();
        host::Gpu().SetDrawObserver(nullptr);
        std::vector<TextDraw> out;
        for (size_t i = 0; i < draws.size(); ++i)
            out.push_back({draws[i], i < translations.size() ? translations[i] : std::vector<float>{}});
        return out;
    }

    static uint32_t TextureOf(const HudDraw& d) { return d.record.textures[0].address; }

    // Where a window-relative point lands: the vertex's offset plus the
    // translation, as the shader adds them.
    static BUVector2 Landed(const TextDraw& d, unsigned vertex)
    {
        const HudVertex& v = d.draw.vertices.at(vertex);
        return BUVector2(v.x + d.translation[0], v.y + d.translation[1]);
    }

    static void ExpectClip(BUVector2 clip, float x, float y, const char* what)
    {
        EXPECT_NEAR(clip.x, 1.0f - 2.0f * y / kH, 1e-5f) << what;
        EXPECT_NEAR(clip.y, 1.0f - 2.0f * x / kW, 1e-5f) << what;
    }

    uint32_t DeviceUsed() const { return gpMemoryMgr->GetHeap(MEMHEAP_DEVICE)->GetUsed(); }

    std::unique_ptr<HUDTxtMgrImp> mTexts;
    RZFont* mpFont = nullptr;
    ResourceHandle mhStyle = kNoResourceHandle;
    ResourceHandle mhSecond = kNoResourceHandle;
    std::vector<RZTexture*> mTextures;
};

TEST_F(GRRenderHUDTextTest, APage0StringDrawsItsShadowOnlyWhenTheShadowIsVisible)
{
    const std::array<uint32_t, 13> visible = StyleWords(0x80102030u);
    Load(Letters(), StyleWords(0x00FF0000u), 1, &visible);
    struct Case {
        bool second;
        size_t draws;
    };
    for (const Case& c : {Case{false, 1}, Case{true, 2}}) {
        SCOPED_TRACE(c.draws);
        HUDTextWindow* text = Text(100, 50, 200, 100, u"AB", 0, c.second);
        const std::vector<TextDraw> draws = Frame();
        text->GetWindow()->SetFlags(text->GetWindow()->GetFlags() & ~HUDWindowBC::kFlagVisible);
        ASSERT_EQ(draws.size(), c.draws);
        EXPECT_EQ(text->GetTextBuffers().mpShadow == nullptr, c.draws == 1) << "no shadow buffers without shadow";
        for (const TextDraw& d : draws) {
            EXPECT_EQ(d.draw.entry, R::kEntryText);
            EXPECT_EQ(d.draw.indices, (std::vector<uint32_t>{0, 1, 3, 1, 2, 3, 4, 5, 7, 5, 6, 7}));
            EXPECT_EQ(TextureOf(d.draw), TextureAddress(mTextures[0]));
            ExpectClip(Landed(d, 0), 100, 50, "A's top-left");
            ExpectClip(Landed(d, 6), 120, 70, "B's bottom-right");
        }
        const host::CombinerRecord& stage0 = draws.back().draw.record.combiners[0];
        EXPECT_EQ(stage0.sources & 0xFF, 0x30u) << "vertex colour times texture";
        if (c.draws == 2) {
            const host::CombinerRecord& shadow = draws[0].draw.record.combiners[0];
            EXPECT_EQ(shadow.sources & 0xFF, 0xE0u) << "vertex colour times the constant";
            EXPECT_EQ(shadow.constant, 0x80302010u) << "the shadow colour (written byte-reversed)";
            EXPECT_EQ(draws[0].draw.record.combiners[1].sources & 0xFF, 0xF3u) << "then times the texture";
        }
        EXPECT_EQ(Cache().mCombiner.stages[1].rgbSources[0], 15) << "stage 1 passes through again";
        EXPECT_EQ(Cache().mTexture.type0, kGRTextureTypeDisabled);
        EXPECT_EQ(Cache().mCommon.primitiveMode, 1);
        EXPECT_EQ(Cache().mFB.depthFunction, 5);
        EXPECT_TRUE(Cache().mFB.depthWrite);
        EXPECT_EQ(Issues(), std::vector<std::string>{});
    }
}

TEST_F(GRRenderHUDTextTest, MovingAWindowChangesOnlyTheTranslation)
{
    Load(Letters(), StyleWords(0));
    HUDTextWindow* text = Text(100, 50, 200, 100, u"AB");
    const std::vector<TextDraw> first = Frame();
    void* block = text->GetVtxBuffer(HUDTextWindowImp::kNewest).mpData;
    ASSERT_NE(block, nullptr);
    Move(text, 30, 80);
    // The window's parameters mark its text changed; a move alone does not.
    text->GetWindow()->SetStringChanged(false);
    const std::vector<TextDraw> moved = Frame();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(text->GetVtxBuffer(HUDTextWindowImp::kNewest).mpData, block) << "not rebuilt";
    EXPECT_EQ(text->GetVtxBuffer(HUDTextWindowImp::kPrevious).mpData, nullptr);
    EXPECT_EQ(moved[0].draw.record.vertexBase + moved[0].draw.record.vertexBuffers[0][0],
              first[0].draw.record.vertexBase + first[0].draw.record.vertexBuffers[0][0]);
    ExpectClip(Landed(moved[0], 0), 30, 80, "A's top-left after the move");
}

// A text waiting for a change is rebuilt on its next draw, once.
TEST_F(GRRenderHUDTextTest, AWindowWaitingForAChangeIsRebuiltOnce)
{
    Load(Letters(), StyleWords(0));
    HUDTextWindow* text = Text(100, 50, 200, 100, u"AB");
    Frame();
    void* first = text->GetVtxBuffer(HUDTextWindowImp::kNewest).mpData;
    text->SetWaitingForChange(true);
    Frame();
    void* second = text->GetVtxBuffer(HUDTextWindowImp::kNewest).mpData;
    EXPECT_NE(second, first);
    EXPECT_EQ(text->GetVtxBuffer(HUDTextWindowImp::kPrevious).mpData, first);
    EXPECT_FALSE(text->IsWaitingForChange());
    Frame();
    EXPECT_EQ(text->GetVtxBuffer(HUDTextWindowImp::kNewest).mpData, second);
}

// Three blocks at most: the one drawn, the one before (still read by the
// frame in flight) and the one before that; a fourth build frees the oldest.
TEST_F(GRRenderHUDTextTest, AStringChangedEveryFrameRotatesThreeBlocksAndKeepsDeviceMemoryFlat)
{
    Load(Letters(), StyleWords(0x80000000u, 3.2f, 4.8f));
    HUDTextWindow* text = Text(0, 0, 400, 100, u"AAAA");
    std::vector<void*> built;
    uint32_t steady = 0;
    constexpr int kFrames = 600;
    for (int frame = 0; frame < kFrames; ++frame) {
        std::u16string string = u"ABCD";
        string[frame % 4] = char16_t(u'E' + frame % 20);
        text->SetString(string.c_str());
        const std::vector<TextDraw> draws = Frame();
        ASSERT_EQ(draws.size(), 2u) << frame;
        built.push_back(text->GetVtxBuffer(HUDTextWindowImp::kNewest).mpData);
        if (frame >= 2) {
            EXPECT_EQ(text->GetVtxBuffer(HUDTextWindowImp::kPrevious).mpData, built[frame - 1]);
            EXPECT_EQ(text->GetVtxBuffer(HUDTextWindowImp::kOldest).mpData, built[frame - 2]);
        }
        if (frame == 3)
            steady = DeviceUsed();
        if (frame > 3) {
            ASSERT_EQ(DeviceUsed(), steady) << "device memory grew at frame " << frame;
        }
    }
}

// Pages and glyphs: the turned picture's coordinates run down its columns;
// a glyph without texture is a degenerate quad; a page-1 glyph has its own
// draw; a character the font lacks is an opaque red box of the box size.
TEST_F(GRRenderHUDTextTest, GlyphsPagesAndMissingCharacters)
{
    Load(Letters(), StyleWords(0));
    HUDTextWindow* text = Text(100, 50, 200, 100, std::u16string(u"A") + kTurned + kNoTexture + u"m" + kSecondPage);
    const std::vector<TextDraw> draws = Frame();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(text->GetTextBuffers().muiGlyphless, 1u);

    const TextDraw& page0 = draws[0];
    ASSERT_EQ(page0.draw.indices.size(), 18u) << "A, the turned glyph and the textureless one";
    const std::vector<std::pair<float, float>> upright = {{0.25f, 0.5f}, {0.75f, 0.5f}, {0.75f, 1.0f}, {0.25f, 1.0f}};
    const std::vector<std::pair<float, float>> turned = {{0.75f, 0.5f}, {0.75f, 1.0f}, {0.25f, 1.0f}, {0.25f, 0.5f}};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(std::make_pair(page0.draw.vertices[i].u, page0.draw.vertices[i].v), upright[i]) << i;
        EXPECT_EQ(std::make_pair(page0.draw.vertices[4 + i].u, page0.draw.vertices[4 + i].v), turned[i]) << i;
        const HudVertex& none = page0.draw.vertices[8 + i];
        EXPECT_EQ(none.x, 0.0f);
        EXPECT_EQ(none.y, 0.0f);
        EXPECT_EQ(none.u, 0.0f);
    }

    const TextDraw& page1 = draws[1];
    EXPECT_EQ(page1.draw.indices.size(), 6u);
    ExpectClip(Landed(page1, 0), 140, 50, "after four advances, the missing one advancing like the one before");

    const TextDraw& boxes = draws[2];
    EXPECT_EQ(boxes.draw.entry, GRRenderHUD::kEntryUntextured);
    ASSERT_EQ(boxes.draw.vertices.size(), 4u);
    EXPECT_EQ(boxes.draw.indices, (std::vector<uint32_t>{0, 1, 3, 1, 2, 3}));
    // The box is the space width in screen units: 5 of 400 and 5 of 240.
    const BUVector2 expected[4] = {{130, 50}, {135, 50}, {135, 53}, {130, 53}};
    for (unsigned i = 0; i < 4; ++i) {
        ExpectClip(BUVector2(boxes.draw.vertices[i].x, boxes.draw.vertices[i].y), expected[i].x, expected[i].y, "box");
        EXPECT_EQ(std::vector<uint8_t>(boxes.draw.vertices[i].colour, boxes.draw.vertices[i].colour + 4),
                  (std::vector<uint8_t>{255, 0, 0, 255}));
    }
    EXPECT_EQ(boxes.draw.record.blend >> 16, 0x0101u) << "opaque: source one, destination zero";
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

TEST_F(GRRenderHUDTextTest, TheShadowIsShiftedByItsOffsetIn640By480Units)
{
    // 3.2 and 4.8 reference pixels are 2 and 2.4 screen pixels at scale 1.
    Load(Letters(), StyleWords(0xFF000000u, 3.2f, 4.8f));
    Text(100, 50, 200, 100, u"A");
    const std::vector<TextDraw> draws = Frame();
    ASSERT_EQ(draws.size(), 2u);
    for (unsigned v = 0; v < 4; ++v) {
        const HudVertex& shadow = draws[0].draw.vertices[v];
        const HudVertex& colour = draws[1].draw.vertices[v];
        EXPECT_NEAR(shadow.x - colour.x, -2.0f * 2.4f / kH, 1e-6f) << v;
        EXPECT_NEAR(shadow.y - colour.y, -2.0f * 2.0f / kW, 1e-6f) << v;
    }
}

// With flag 0x2000 the glyph colour is multiplied by the window's corner
// colours interpolated at each glyph corner; a glyph keeping its own
// colours keeps full red, green and blue.
TEST_F(GRRenderHUDTextTest, TheWindowsCornerColoursBlendIntoTheGlyphs)
{
    TestFontSpec font;
    font.Metrics(20.0f / kH, 5.0f / kW).Textures({0x7E0001});
    font.Glyph(u'A', 10.0f / kW, 20.0f / kH);
    font.Glyph(u'O', 10.0f / kW, 20.0f / kH, 0.0f, RZFontChar::kOwnColours);
    Load(font, StyleWords(0));
    HUDTextWindow* text = Text(100, 50, 20, 20, u"AO", HUDWindowBC::kFlagTextOption2);
    HUDWndParam params;
    text->GetWindow()->GetWndParams(&params);
    const float corners[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}, {1, 1, 1, 0}};
    std::memcpy(params.aafColours, corners, sizeof corners);
    text->GetWindow()->SetWndParams(&params);
    const std::vector<TextDraw> draws = Frame();
    ASSERT_EQ(draws.size(), 1u);
    using Bytes = std::vector<uint8_t>;
    const auto colour = [&](unsigned v) {
        const uint8_t* c = draws[0].draw.vertices.at(v).colour;
        return Bytes(c, c + 4);
    };
    EXPECT_EQ(colour(0), (Bytes{255, 0, 0, 255})) << "top-left: the window's top-left";
    EXPECT_EQ(colour(1), (Bytes{128, 128, 0, 255})) << "halfway along the top";
    EXPECT_EQ(colour(3), (Bytes{255, 255, 255, 0})) << "bottom-left";
    EXPECT_EQ(colour(2), (Bytes{128, 128, 255, 64})) << "halfway along the bottom";
    EXPECT_EQ(colour(4), (Bytes{255, 255, 255, 255})) << "own colours: only alpha is blended";
    EXPECT_EQ(colour(6), (Bytes{255, 255, 255, 128}));
}

// A font drawn from two textures: each glyph is written once, into the
// buffer of its page and texture, one draw per texture.
TEST_F(GRRenderHUDTextTest, AFontWithTwoTexturesDrawsEachTextureOnceWithItsGlyphs)
{
    TestFontSpec font;
    font.Metrics(20.0f / kH, 5.0f / kW).Textures({0x7E0001, 0x7E0002});
    font.Glyph(u'A', 10.0f / kW, 20.0f / kH, 0.0f, 0, 0);
    font.Glyph(u'B', 10.0f / kW, 20.0f / kH, 0.0f, 0, 1);
    Load(font, StyleWords(0xFF000000u), 2);
    HUDTextWindow* text = Text(0, 0, 400, 100, u"ABBAB");
    const std::vector<TextDraw> draws = Frame();
    ASSERT_EQ(draws.size(), 4u) << "shadow and colour for each texture";
    const struct {
        unsigned texture;
        std::vector<float> lefts;
    } expected[2] = {{0, {0, 30}}, {1, {10, 20, 40}}};
    for (unsigned pass = 0; pass < 2; ++pass)
        for (unsigned t = 0; t < 2; ++t) {
            const TextDraw& d = draws[pass * 2 + t];
            SCOPED_TRACE(pass * 2 + t);
            EXPECT_EQ(TextureOf(d.draw), TextureAddress(mTextures[expected[t].texture]));
            ASSERT_EQ(d.draw.indices.size(), expected[t].lefts.size() * 6);
            for (size_t g = 0; g < expected[t].lefts.size(); ++g)
                EXPECT_NEAR(Landed(d, unsigned(g * 4)).y, 1.0f - 2.0f * expected[t].lefts[g] / kW, 1e-5f);
        }
    EXPECT_EQ(text->GetTextBuffers().muiTextures, 2u);
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

// Where a record goes: page x textures + texture, or -1 (a box) when the
// record's page is not one of the font's.
TEST_F(GRRenderHUDTextTest, RecordsGoToTheSlotOfTheirPageAndTexture)
{
    TestFontSpec font;
    font.Metrics(20.0f / kH, 5.0f / kW).Textures({0x7E0001, 0x7E0002});
    font.Glyph(u'A', 0.1f, 0.1f, 0.0f, 0, 1);
    font.Glyph(0x142, 0.1f, 0.1f, 0.0f, 0, 0);
    font.Glyph(u'C', 0.1f, 0.1f, 0.0f, 0, 7);
    Load(font, StyleWords(0), 2);
    struct Case {
        int32_t page;
        uint32_t glyph;
        int64_t slot;
    };
    const Case cases[] = {
        {0, 'A', 1},  // texture 1 of page 0
        {1, 0x42, 2}, // page 1, texture 0
        {0, 'C', 0},  // a texture the font does not have: first slot, drawn as nothing
        {0, 'Z', 0},  // a glyph the font lacks in a page it has
        {-1, 'Z', -1},
        {2, 0, -1}, // past the font's pages
        {1000, 0, -1},
    };
    for (const Case& c : cases) {
        const HUDGlyphRecord record{c.glyph, c.page, 0, 0.0f, 0.0f, kWhite};
        EXPECT_EQ(R::SlotOf(mpFont, record), c.slot) << c.page << " " << c.glyph;
    }
}

} // namespace

namespace {

// Five-by-seven letters, '#' drawn, for a text that can be read on screen.
struct Letter {
    char16_t code;
    const char* rows[7];
};
constexpr Letter kLetters[] = {
    {u'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {u'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {u'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {u'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {u'I', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"}},
    {u'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {u'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {u'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {u'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {u'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {u'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {u'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {u'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"}},
    {u'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
};
constexpr uint32_t kSheetSide = 64, kCell = 8, kCellsPerRow = kSheetSide / kCell;

// A wrapped, coloured, shadowed text over a window background on the
// upper screen, read back from the shown picture: yellow letters on two
// lines, one word pushed red, a black shadow down and to the right.
TEST_F(GRRenderHUDTextTest, AWrappedColouredShadowedTextReachesTheScreen)
{
    TestFontSpec font;
    // Cells of 8 x 8 pixels at scale 1; the style doubles them.
    font.Metrics(9.0f / kH, 4.0f / kW).Textures({0x7E0001});
    for (size_t i = 0; i < std::size(kLetters); ++i) {
        const float u0 = float(i % kCellsPerRow * kCell) / kSheetSide, v0 = float(i / kCellsPerRow * kCell) / kSheetSide;
        const float step = float(kCell) / kSheetSide;
        font.Glyph(kLetters[i].code, float(kCell) / kW, float(kCell) / kH, 0.0f, 0, 0, {u0, v0, u0 + step, v0 + step});
    }
    constexpr uint32_t kTwo = 0x40000000; // 2.0f
    const std::array<uint32_t, 13> style = {0,    kFont, 0, 0, 0xFFFFFF00u, 0, 0, kTwo, kTwo, 0xFF000000u,
                                            std::bit_cast<uint32_t>(1.6f), std::bit_cast<uint32_t>(2.0f), 0};
    Load(font, style);
    // The sheet: white texels, opaque where a letter is drawn.
    RZTexture* big = MakeTexture(kSheetSide);
    GRTexture* sheet = big->GetTexture(false);
    for (const FontChar& c : font.Record().chars)
        const_cast<RZFontChar*>(mpFont->GetChar(c.code))->mpTexture = big;
    auto* texels = static_cast<uint8_t*>(sheet->GetTextureData());
    std::memset(texels, 0, sheet->GetDataSize());
    for (size_t i = 0; i < std::size(kLetters); ++i)
        for (uint32_t y = 0; y < 7; ++y)
            for (uint32_t x = 0; x < 5; ++x) {
                if (kLetters[i].rows[y][x] != '#')
                    continue;
                // The sheet's first memory row is its bottom (v = 0).
                const uint32_t tx = i % kCellsPerRow * kCell + 1 + x;
                const uint32_t ty = kSheetSide - 1 - (i / kCellsPerRow * kCell + y);
                uint8_t* t = texels + gpu::TiledOffset(tx, ty, kSheetSide * kCell * 4, 4);
                t[0] = t[1] = t[2] = t[3] = 255;
            }
    nngxUpdateBuffer(texels, GLsizei(sheet->GetDataSize()));

    // E002 pushes (alpha, red, green, blue); a high byte keeps a 0 from
    // ending the text.
    const std::u16string red = std::u16string(1, char16_t(0xE002)) + char16_t(0x1FF) + char16_t(0x1FF) +
                               char16_t(0x100) + char16_t(0x100);
    const std::u16string string = u"HUD TEXT " + red + u"WRAPS" + char16_t(0xE003) + u" IN LINES";
    HUDTextWindow* text = Text(40, 40, 240, 120, string, HUDWindowBC::kFlagBackground);
    HUDWndParam params;
    text->GetWindow()->GetWndParams(&params);
    for (auto& corner : params.aafColours) {
        const float blue[4] = {0.1f, 0.2f, 0.5f, 1.0f};
        std::copy(blue, blue + 4, corner);
    }
    text->GetWindow()->SetWndParams(&params);
    gpGraphicsMgrPtr->SetScreenClearColor(SCREEN_TOP, 0x808080);
    for (int frame = 0; frame < 3; ++frame)
        gpGraphicsMgrPtr->Render();

    host::ScreenPicture picture;
    ASSERT_TRUE(host::Gpu().ShownPicture(NNGX_DISPLAY_UPPER, picture));
    ASSERT_EQ(picture.width, 400u);
    // Rows holding yellow, red and black (shadow) pixels.
    std::vector<uint32_t> yellowRows, redRows, blackRows;
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x) {
            const uint8_t* p = &picture.rgb[(size_t(y) * picture.width + x) * host::ScreenPicture::kChannels];
            if (p[0] > 200 && p[1] > 200 && p[2] < 60)
                yellowRows.push_back(y);
            else if (p[0] > 200 && p[1] < 60 && p[2] < 60)
                redRows.push_back(y);
            else if (p[0] < 30 && p[1] < 30 && p[2] < 30)
                blackRows.push_back(y);
        }
    if (const char* keep = std::getenv("GAME_TEST_KEEP_PICTURE")) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = picture.width;
        image.height = picture.height;
        image.format = PNG_FORMAT_RGB;
        png_image_write_to_file(&image, keep, 0, picture.rgb.data(), 0, nullptr);
    }
    ASSERT_FALSE(yellowRows.empty());
    ASSERT_FALSE(redRows.empty());
    ASSERT_FALSE(blackRows.empty());
    // Two lines of 16-pixel letters from the window's top (40): "HUD TEXT
    // WRAPS" with the last word red, then "IN LINES".
    EXPECT_GE(*std::min_element(yellowRows.begin(), yellowRows.end()), 40u);
    EXPECT_LE(*std::max_element(yellowRows.begin(), yellowRows.end()), 40u + 3 * 18);
    EXPECT_GE(*std::max_element(yellowRows.begin(), yellowRows.end()), 40u + 18) << "the text wraps";
    EXPECT_LT(*std::max_element(redRows.begin(), redRows.end()), 40u + 18) << "the red word ends the first line";
    EXPECT_GT(*std::max_element(blackRows.begin(), blackRows.end()),
              *std::max_element(yellowRows.begin(), yellowRows.end()))
        << "the shadow lies below the letters";
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

} // namespace

namespace {

constexpr unsigned kStringPackage = 3;

// A tree of text windows printed line by line: each window's text, its
// string-changed mark and the block its glyphs are drawn from (numbered in
// the order the blocks were first seen).
class TreeDump {
public:
    std::string Of(HUDWindow* window, unsigned depth = 0)
    {
        std::string out(depth * 2, ' ');
        if (HUDTextWindow* text = window->GetTextAttribute()) {
            const std::u16string s = text->GetText() != nullptr ? text->GetText() : u"";
            out += "text '" + std::string(s.begin(), s.end()) + "'";
            out += text->IsLocalised() ? " localised" : "";
            out += " block " + std::to_string(Number(text->GetVtxBuffer(HUDTextWindowImp::kNewest).mpData));
        } else {
            out += "window";
        }
        out += "\n";
        for (HUDWindow* child = window->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
            out += Of(child, depth + 1);
        return out;
    }

private:
    unsigned Number(const void* block)
    {
        for (size_t i = 0; i < mBlocks.size(); ++i)
            if (mBlocks[i] == block)
                return unsigned(i + 1);
        mBlocks.push_back(block);
        return unsigned(mBlocks.size());
    }

    std::vector<const void*> mBlocks;
};

// What the engine does once the loader has switched the language (after
// message 88 to the listener): the HUD re-formats its localised texts, and
// the next frame rebuilds the glyphs of those, and only those.
TEST_F(GRRenderHUDTextTest, ALanguageSwitchRebuildsOnlyTheLocalisedTexts)
{
    Load(Letters(), StyleWords(0));
    HUDTestStrings strings;
    strings.Enter(kStringPackage, {HUDTestStrings::Table({u"HELLO", u"WORLD"})});
    HUDWindow* group = Window(kUpper, 0.0f, 0.0f, 1.0f, 1.0f);
    HUDTextWindow* hello = Text(0, 0, 200, 40, u"", 0, false, group->GetHandle());
    Text(0, 40, 200, 40, u"DIRECT", 0, false, group->GetHandle());
    HUDTextWindow* world = Text(0, 80, 200, 40, u"", 0, false, group->GetHandle());
    hello->SetText(kStringPackage << 20 | 0, false, {});
    world->SetText(kStringPackage << 20 | 1, false, {});
    Frame();
    TreeDump dump;
    const std::string before = dump.Of(group);

    strings.Enter(kStringPackage, {HUDTestStrings::Table({u"BONJOUR", u"MONDE"})});
    mHud->UpdateActiveLanguage();
    Frame();
    const std::string after = dump.Of(group);

    EXPECT_EQ(before, "window\n"
                      "  text 'HELLO' localised block 1\n"
                      "  text 'DIRECT' block 2\n"
                      "  text 'WORLD' localised block 3\n");
    EXPECT_EQ(after, "window\n"
                     "  text 'BONJOUR' localised block 4\n"
                     "  text 'DIRECT' block 2\n"
                     "  text 'MONDE' localised block 5\n");
}

} // namespace

} // namespace GRRenderHUDTextTest_cpp
