// The window data chunk: record versions, variants by screen aspect, option
// bits, attribute chunks, and chunks that do not hold together.
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Hud/HUD2DWindow.h"
#include "Engine/Hud/HUD3DWindow.h"
#include "Engine/Hud/HUDTextWindow.h"
#include "Engine/Loading/LDChunk.h"
#include "HUDTestFixture.h"
#include "support/writer/HUDWindowWriter.h"

namespace HUDWindowBCLoadTest_cpp {

namespace {

using namespace romwriter;

// The value is 0x00070003: 7 in the upper 16 bits, 3 in the lower. String handles differ, as they
// shift the package by 20.
constexpr HUDWndHandle kPackageWindow = 7u << 16 | 3u;

// Writes window chunks to memory, loads a window from them and lets the tests compare the result.
// The checks inside Loaded() thus apply to each chunk built here, damaged ones included.
class HUDWindowBCLoadTest : public HUDTestFixture {
protected:
    // A package window loaded from the data chunk.
    std::unique_ptr<HUDWindow> Loaded(const ChunkWriter& data)
    {
        auto window = std::make_unique<HUDWindow>();
        HUDWndParam params;
        params.hWnd = kPackageWindow;
        // The handle is given before the load and must survive it, as the data chunk does not
        // replace it.
        window->InitWndParams(params);
        // The bytes are kept in the fixture because the stream reads from this memory. The next
        // call replaces them.
        mBytes = data.Build();
        BUMemStream stream(mBytes.data(), static_cast<unsigned int>(mBytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        // Reads the chunk's header first. Load() then gets the header together with the stream,
        // which stands at the payload.
        EXPECT_TRUE(chunk.Read(stream));
        window->Load(chunk, stream);
        EXPECT_FALSE(stream.Fail());
        // A loader that stops early, at an unknown or a short chunk, must still move on to the
        // chunk's end, or the caller would read the next chunk from the wrong place.
        EXPECT_EQ(stream.GetPos(), mBytes.size()) << "the stream stands after the chunk";
        return window;
    }
    static HUDWndParam Params(const HUDWindow& window)
    {
        HUDWndParam params;
        window.GetWndParams(&params);
        return params;
    }

    Bytes mBytes;
};

TEST_F(HUDWindowBCLoadTest, Version6HasNoDepthAndVersion7Has)
{
    for (uint16_t version : {uint16_t(6), uint16_t(7)}) {
        HUDWindowRecord record;
        record.version = version;
        // The wide-screen bit. The window ends up under the upper root, whose screen is wide, so
        // without this bit the only variant would not match and nothing would be loaded.
        record.options = 0x10;
        record.depth = 0.25f;
        record.priority = 9;
        record.position[2] = 0.75f;
        record.colours[3][0] = 0.5f;
        record.pivot[1] = 0.125f;
        auto window = Loaded(HUDWindowDataChunk({HUDWindowVariant(record)}));
        const HUDWndParam params = Params(*window);
        // The record is given the depth 0.25 both times, but version 6 must yield 0. The other
        // fields are compared for both versions, since a wrongly assumed layout would shift what
        // is read after it.
        EXPECT_FLOAT_EQ(params.fDepth, version == 6 ? 0.0f : 0.25f) << version;
        EXPECT_EQ(params.uiPriority, 9u) << version;
        EXPECT_FLOAT_EQ(params.afPosition[2], 0.75f);
        EXPECT_FLOAT_EQ(params.aafColours[3][0], 0.5f);
        EXPECT_FLOAT_EQ(params.afPivot[1], 0.125f);
        EXPECT_EQ(params.uiHAnchor, 0u);
        EXPECT_EQ(window->GetHandle(), kPackageWindow);
        EXPECT_EQ(window->GetPendingParent(), HUDWindowBC::kUpperRoot);
    }
}

// The upper screen (5:3) is wide, the lower (4:3) is not.
TEST_F(HUDWindowBCLoadTest, TheVariantOfTheRecordsScreenAspectIsTaken)
{
    struct Case {
        const char* what;
        uint8_t screen;
        bool narrow, wide;
        // The priority tells which variant was taken: 1 is the narrow one, 2 the wide one, and 0
        // means that none matched.
        uint32_t priority;
    } cases[] = {
        {"upper takes the wide", 0, true, true, 2},
        {"lower takes the narrow", 1, true, true, 1},
        {"upper without a wide variant", 0, true, false, 0},
    };
    for (const Case& c : cases) {
        std::vector<ChunkWriter> variants;
        HUDWindowRecord narrow, wide;
        narrow.screen = wide.screen = c.screen;
        narrow.priority = 1;
        narrow.attributes = wide.attributes = 0x2;
        wide.priority = 2;
        wide.options = 0x10;
        // The narrow variant is written first, so a loader that simply took the first one would
        // give priority 1 instead of 2 in the first case.
        if (c.narrow)
            variants.push_back(HUDWindowVariant(narrow, {ChunkWriter(kHUD2DChunk).U32(0x7E)}));
        if (c.wide)
            variants.push_back(HUDWindowVariant(wide, {ChunkWriter(kHUD2DChunk).U32(0x7F)}));
        auto window = Loaded(HUDWindowDataChunk(variants));
        EXPECT_EQ(window->GetPriority(), c.priority) << c.what;
        EXPECT_EQ(window->Get2DAttribute() != nullptr, c.priority != 0) << c.what;
        // Without a matching variant the window gets neither an attribute nor a parent. Otherwise
        // the record's screen byte picks the root.
        EXPECT_EQ(window->GetPendingParent(), c.priority == 0 ? HUDWindowBC::kNoHandle
                                              : c.screen == 1 ? HUDWindowBC::kLowerRoot
                                                              : HUDWindowBC::kUpperRoot)
            << c.what;
    }
}

TEST_F(HUDWindowBCLoadTest, OptionBitsBecomeWindowFlags)
{
    // The lowest four bits keep their place and the others move, for example 0x20 to 0x40 and 0x80
    // to 0x1000. Bit 0x100 is listed twice, because it gives 0x800 with a text attribute and
    // nothing without one.
    const struct {
        uint32_t options;
        bool text;
        uint32_t flags;
    } cases[] = {
        {0x1, false, 0x1},    {0x2, false, 0x2},     {0x4, false, 0x4},      {0x8, false, 0x8},
        {0x20, false, 0x40},  {0x40, false, 0x100},  {0x80, false, 0x1000},  {0x100, false, 0},
        {0x100, true, 0x800}, {0x200, true, 0x2000}, {0x8000, true, 0x4000}, {0x10, false, 0x20},
    };
    // Each window gets a single option bit and all its flags are compared, so a bit that also set
    // a second flag would be noticed.
    for (const auto& c : cases) {
        HUDWindowRecord record;
        record.options = c.options;
        // The wide-screen bit picks the upper screen; the others the lower.
        record.screen = (c.options & 0x10) ? 0 : 1;
        record.attributes = c.text ? 0x1 : 0;
        std::vector<ChunkWriter> attributes;
        // Attribute bit 0x1 announces a text chunk, so the chunk has to be written whenever the
        // bit is set.
        if (c.text)
            attributes.push_back(HUDTextChunk({}));
        auto window = Loaded(HUDWindowDataChunk({HUDWindowVariant(record, attributes)}));
        EXPECT_EQ(window->GetFlags(), c.flags) << std::hex << c.options;
    }
}

TEST_F(HUDWindowBCLoadTest, AttributeChunksFillTheirRecords)
{
    HUDWindowRecord record;
    // Announces all three attributes: 0x1 text, 0x2 2D and 0x4 3D. Their chunks follow in this
    // order.
    record.attributes = 0x7;
    record.screen = 1;
    HUDTextRecord text;
    text.overrides = 0x40000 | 0x10000 | 0x1;
    // The alpha is in the top byte, then red 0x10, green 0x20 and blue 0x30. The window keeps them
    // as red, green, blue, alpha divided by 255, so 0x10 becomes 16/255.
    text.argb = 0xFF102030u;
    text.string = 0x5757;
    text.hAlign = 2;
    auto window = Loaded(HUDWindowDataChunk(
        {HUDWindowVariant(record, {HUDTextChunk(text), ChunkWriter(kHUD2DChunk).U32(0x7E), HUD3DChunk(0x0B, 0.5f)})}));
    ASSERT_NE(window->GetTextAttribute(), nullptr);
    HUDTextWndParam t;
    window->GetTextAttribute()->GetWndParams(&t);
    EXPECT_FLOAT_EQ(t.afColour[0], 16.0f / 255.0f);
    EXPECT_FLOAT_EQ(t.afColour[1], 32.0f / 255.0f);
    EXPECT_FLOAT_EQ(t.afColour[2], 48.0f / 255.0f);
    EXPECT_FLOAT_EQ(t.afColour[3], 1.0f);
    EXPECT_EQ(window->GetTextAttribute()->GetPendingStringCRC(), 0x5757u);
    EXPECT_EQ(t.uiHAlign, 2u);
    // Of the overrides 0x40000, 0x10000 and 0x1 the last does not reach the window's flags, which
    // leaves 0x50000.
    EXPECT_EQ(window->GetFlags(), 0x50000u) << "only the override bits";
    ASSERT_NE(window->Get2DAttribute(), nullptr);
    EXPECT_EQ(window->Get2DAttribute()->GetTexture(), nullptr) << "no texture of that name is loaded";
    ASSERT_NE(window->Get3DAttribute(), nullptr);
    EXPECT_EQ(window->Get3DAttribute()->GetPendingCRC(), 0x0Bu);
    EXPECT_FLOAT_EQ(window->Get3DAttribute()->GetFov(), 0.5f);
    EXPECT_EQ(window->Get3DAttribute()->GetObj(), kNoGameObjHandle);
    EXPECT_FLOAT_EQ(window->Get3DAttribute()->GetReservedScale(), 1.0f);

    // The string resolves through the string map.
    Hud().AddString(0x5757, 7u << 20 | 5u);
    // The load keeps only the string's name, 0x5757. The handle 0x00700005 is looked up here, so
    // the name must be in the map before this call.
    window->GetTextAttribute()->ResolveCRC();
    EXPECT_EQ(window->GetTextAttribute()->GetStringHandle(), 7u << 20 | 5u);
    Hud().RemoveCRCFromPak(7);
}

TEST_F(HUDWindowBCLoadTest, AnUnknownAttributeChunkEndsTheLoadQuietly)
{
    HUDWindowRecord record;
    // Announces a text and a 2D chunk, but an unknown chunk stands where the text is expected. The
    // load ends there, and even the valid 2D chunk after it is not taken.
    record.attributes = 0x3;
    record.screen = 1;
    auto window = Loaded(HUDWindowDataChunk(
        {HUDWindowVariant(record, {ChunkWriter(0x999).U32(1), ChunkWriter(kHUD2DChunk).U32(0x7E)})}));
    EXPECT_EQ(window->Get2DAttribute(), nullptr);
    EXPECT_EQ(window->GetTextAttribute(), nullptr);
    EXPECT_EQ(window->GetPendingParent(), HUDWindowBC::kLowerRoot) << "the base record was taken";
}

// Short chunks read what they hold and leave the rest zero; the reading
// goes on at the next chunk. A screen byte other than 1 is the upper screen.
TEST_F(HUDWindowBCLoadTest, ShortChunksAndStrangeScreensAreReadSafely)
{
    ChunkWriter shortBase(0, 7);
    shortBase.U32(0x1).U32(0x40).U32(0).F32(0.5f);
    ChunkWriter variant(0);
    variant.Sub(shortBase).Sub(ChunkWriter(0x643).U32(0x10000).U32(0x77));
    auto window = Loaded(HUDWindowDataChunk({variant}));
    // The short record names no wide screen, the upper screen is wide: no match.
    EXPECT_EQ(window->GetTextAttribute(), nullptr);

    HUDWindowRecord strange;
    strange.screen = 7;
    strange.options = 0x10;
    strange.attributes = 0x1;
    // The payload holds just two values, the override bits and the style's name. The string's name
    // would come later and therefore reads as 0.
    ChunkWriter shortText = ChunkWriter(kHUDTextChunk).U32(0x10000).U32(0x77);
    auto second = Loaded(HUDWindowDataChunk({HUDWindowVariant(strange, {shortText})}));
    EXPECT_EQ(second->GetPendingParent(), HUDWindowBC::kUpperRoot) << "screen 7 is the upper screen";
    ASSERT_NE(second->GetTextAttribute(), nullptr);
    EXPECT_EQ(second->GetTextAttribute()->GetPendingStyleCRC(), 0x77u);
    EXPECT_EQ(second->GetTextAttribute()->GetPendingStringCRC(), 0u) << "past the payload: zero";
    // 0x20 comes from option 0x10 and 0x10000 from the text chunk's overrides.
    EXPECT_EQ(second->GetFlags(), 0x20u | 0x10000u);
}

// Windows whose names make each other their parent: the second attachment
// is refused, and upward walks end.
TEST_F(HUDWindowBCLoadTest, AParentNameCycleIsBroken)
{
    HUDWindow* a = Hud().CreateWin(kUpper, 0, 0, "a");
    HUDWindow* b = Hud().CreateWin(kUpper, 0, 0, "b");
    // Both windows are taken off the root first, so that any parent they have later comes from
    // ResolveCRC().
    Root(0)->RemoveChild(a);
    Root(0)->RemoveChild(b);
    Hud().AddWindow(0xA, a->GetHandle());
    Hud().AddWindow(0xB, b->GetHandle());
    HUDWndParam params;
    params.hWnd = a->GetHandle();
    // Here the parent is a name, not a handle: 0xB was registered for b above, and 0xA for a.
    params.uiParent = 0xB;
    a->InitWndParams(params);
    params.hWnd = b->GetHandle();
    params.uiParent = 0xA;
    b->InitWndParams(params);
    // The order decides which link holds. First a goes under b, then b would go under its own
    // child, which is refused and leaves b without a parent.
    a->ResolveCRC();
    b->ResolveCRC();
    EXPECT_EQ(a->GetParent(), b);
    EXPECT_EQ(b->GetParent(), nullptr);
    a->ComputePos(true);
    EXPECT_EQ(a->GetScreen(), 0u);

    // An unknown name hangs the window under the upper root.
    HUDWindow* c = Hud().CreateWin(kLower, 0, 0, "c");
    // The window starts under the lower root, so finding it under the upper one shows that the
    // unknown name moved it there.
    Root(1)->RemoveChild(c);
    params.hWnd = c->GetHandle();
    params.uiParent = 0xC0FFEE;
    c->InitWndParams(params);
    c->ResolveCRC();
    EXPECT_EQ(c->GetParent(), Root(0));
    // No root leads to b, so it is destroyed explicitly.
    Hud().DestroyWin(b, true);
}

} // namespace

} // namespace HUDWindowBCLoadTest_cpp
