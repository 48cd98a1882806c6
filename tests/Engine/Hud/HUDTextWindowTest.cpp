// Text attributes of HUD windows: styles and their references, strings set
// directly or formatted from handles and re-formatted on a language change,
// the measurements and the fitting scale, and the renderer's bookkeeping.
// The font is synthetic: letters 10 pixels wide and a space of 5 on the
// upper screen (reference width 400), lines 20 pixels high.
#include <array>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../Resources/RZModelTestFixture.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Hud/3ds/HUDTxtMgrImp.h"
#include "Engine/Hud/HUDTextWindow.h"
#include "Engine/Hud/HUDWindow.h"
#include "Engine/Resources/RZTextStyle.h"
#include "HUDTestStrings.h"
#include "HUDTextResources.h"

namespace HUDTextWindowTest_cpp {

namespace {

using namespace romwriter;

// Runs text windows against real HUD and text managers, with a synthetic font and two styles
// loaded through the resource manager. The fixture builds these anew for each test and publishes
// both managers through their global pointers. Text() creates a placed window under the upper root
// and hands its values to the text attribute, whose strings, measurements, style references and
// counters the tests then read back. Expected sizes follow from the font's pixel sizes and the
// window size passed to Text(), so a change to either shifts them.
constexpr uint32_t kStyle = 0x57E1E001;
constexpr uint32_t kOther = 0x57E1E002;
constexpr unsigned kStringPackage = 3;
constexpr float kRefWidth = 400.0f;
constexpr float kRefHeight = 240.0f;

constexpr uint32_t kFont = 0xF0E7E002;
constexpr uint32_t kOne = 0x3F800000; // 1.0f

// The default style is a static, so it outlives the managers of a test. TearDown resets it, or a
// style set by one test would be picked up by windows of the next.
struct DefaultStyle : HUDTxtMgrBC {
    static void Forget() { suiDefaultStyleId = kNoResourceHandle; }
};

// String index of table 0 in the test package: Handle(1) is 3 << 20 | 1 = 0x300001. An index of
// 0x10000 or more would run into the table bits.
StringHandle Handle(unsigned index)
{
    return kStringPackage << 20 | index;
}

class HUDTextWindowTest : public RZModelTest {
protected:
    void SetUp() override
    {
        RZModelTest::SetUp();
        mHud = std::make_unique<HUDMgrImp>();
        gpHUDMgrPtr = mHud.get();
        mTexts = std::make_unique<HUDTxtMgrImp>();
        gpHUDTxtMgrPtr = mTexts.get();
        TestFontSpec font;
        // Metrics are fractions of the screen's reference size: a line is 20 / 240 of the height,
        // a space 5 / 400 of the width. The space has no glyph of its own below; its width comes
        // from here.
        font.Metrics(20.0f / kRefHeight, 5.0f / kRefWidth);
        for (char16_t c = u'A'; c <= u'Z'; ++c)
            font.Glyph(c, 10.0f / kRefWidth, 20.0f / kRefHeight, 0.0f);
        ASSERT_TRUE(LoadLibrary(kChunkFontLibrary, {FontRecord(kFont, font.Record())}));
        // Right-aligned, vertically centred, white, scale 1.
        const std::array<uint32_t, 13> words = {0, kFont, 2, 1, 0xFFFFFFFFu, 0, 0, kOne, kOne, 0, 0, 0, 0};
        // Both styles get the same words, so they differ in name alone and a test can tell them
        // apart just by handle. They name kFont, which is why the font library is loaded before
        // them.
        ASSERT_TRUE(
            LoadLibrary(kChunkTextStyleLibrary, {TextStyleRecord(kStyle, words), TextStyleRecord(kOther, words)}));
        mhStyle = mpResourceMgr->GetResourceHandleByCRC(CM_RESOURCE_TEXT_STYLE, kStyle, false);
        mhOther = mpResourceMgr->GetResourceHandleByCRC(CM_RESOURCE_TEXT_STYLE, kOther, false);
        ASSERT_NE(mhStyle, kNoResourceHandle);
    }
    void TearDown() override
    {
        // Windows go first: they hold style references and may be linked in the text manager's
        // list, so both that manager and the base fixture's resources must still exist. The HUD
        // pointer is cleared after the reset, so it stays valid while the windows are destroyed.
        mHud.reset();
        gpHUDMgrPtr = nullptr;
        gpHUDTxtMgrPtr = nullptr;
        mTexts.reset();
        DefaultStyle::Forget();
        RZModelTest::TearDown();
    }

    // A shown text window under the upper root at (x, y, w, h) pixels, with
    // the style and these window flags.
    HUDTextWindow* Text(float x, float y, float w, float h, uint32_t flags = 0, HUDTextWndParam text = {})
    {
        HUDWindow* window = mHud->CreateWin(HUD_WND_TYPE_TEXT, HUDWindowBC::kUpperRoot, 0, 0, "text");
        HUDWndParam params;
        window->GetWndParams(&params);
        // Pixels become fractions of the root, so a width of 100 is stored as 0.25 and a height of
        // 40 as 1/6.
        params.afPosition[0] = x / kRefWidth;
        params.afPosition[1] = y / kRefHeight;
        params.afPosition[2] = w / kRefWidth;
        params.afPosition[3] = h / kRefHeight;
        params.uiFlags = flags | HUDWindowBC::kFlagVisible;
        window->SetWndParams(&params);
        // A caller that leaves the style unset gets mhStyle. To test a window without a style,
        // pass a handle that resolves to nothing instead of kNone.
        if (text.hStyle == HUDTextWndParam::kNone)
            text.hStyle = mhStyle;
        window->GetTextAttribute()->SetWndParams(&text);
        return window->GetTextAttribute();
    }

    // Reads the count by taking a reference and giving it straight back; Release returns what
    // remains, so the probe does not count itself. The handle must resolve, as the result is used
    // unchecked.
    int32_t Refs(ResourceHandle handle) { return RZResourceMgrBC::GetRes(handle, false)->Release(); }

    // Reads a null text as empty, since building a std::u16string from a null pointer is
    // undefined.
    static std::u16string Str(const HUDTextWindowBC* text)
    {
        return text->GetText() != nullptr ? text->GetText() : u"";
    }

    std::unique_ptr<HUDMgrImp> mHud;
    std::unique_ptr<HUDTxtMgrImp> mTexts;
    ResourceHandle mhStyle = kNoResourceHandle;
    ResourceHandle mhOther = kNoResourceHandle;
};

TEST_F(HUDTextWindowTest, StylesAreReferencedOnceAndReleased)
{
    const int32_t before = Refs(mhStyle);
    {
        HUDTextWndParam params;
        params.hStyle = mhStyle;
        HUDTextWindow text(nullptr, params);
        EXPECT_EQ(Refs(mhStyle), before + 1);
        text.SetWndParams(&params);
        EXPECT_EQ(Refs(mhStyle), before + 1) << "the same style is kept, not taken again";
        params.hStyle = mhOther;
        // Switching styles must drop the old reference as well as take the new one, so the count
        // of mhStyle falls back to its starting value.
        text.InitFromParam(&params);
        EXPECT_EQ(Refs(mhStyle), before);
        EXPECT_EQ(text.GetStyleHandle(), mhOther);
    }
    // The starting count was read from mhStyle, but it holds for mhOther too because both styles
    // were loaded in the same way.
    EXPECT_EQ(Refs(mhOther), before) << "destruction releases the style";

    // 0 and -1 name the default style when one is set.
    HUDTxtMgrBC::SetDefaultStyle(mhOther);
    for (ResourceHandle handle : {0u, kNoResourceHandle}) {
        HUDTextWndParam params;
        params.hStyle = handle;
        HUDTextWindow text(nullptr, params);
        EXPECT_EQ(text.GetStyleHandle(), mhOther) << handle;
    }
    HUDTextWndParam params;
    // The default style is still set here, so this also shows that a bad handle does not fall back
    // to it; just 0 and -1 do.
    params.hStyle = mhStyle + 0x100;
    HUDTextWindow text(nullptr, params);
    EXPECT_EQ(text.GetStyle(), nullptr) << "a handle that resolves to nothing leaves no style";
}

TEST_F(HUDTextWindowTest, WithoutAStyleNothingIsLaidOut)
{
    HUDTextWndParam params;
    // Not kNone, so Text() leaves it alone and the window really ends up without a style.
    // GetWndParams then reports kNoResourceHandle, not the handle that was passed.
    params.hStyle = mhStyle + 0x100;
    HUDTextWindow* text = Text(0, 0, 100, 40, 0, params);
    text->SetString(u"AAAA");
    TextInfo info;
    EXPECT_FALSE(text->FillTextInfo(info));
    EXPECT_EQ(text->GetNbLines(nullptr), 0u);
    HUDTextWndParam out;
    EXPECT_TRUE(text->GetWndParams(&out));
    EXPECT_EQ(out.hStyle, kNoResourceHandle);
    EXPECT_FALSE(text->GetWndParams(nullptr));
}

// Overrides read as the style's values unless the window switches them on.
TEST_F(HUDTextWindowTest, OverridesFollowTheWindowFlags)
{
    // Both windows ask for alignment 0 on both axes while the style says 2 and 1. The second
    // window switches on just the horizontal override, so its vertical value still reads 1.
    HUDTextWndParam params;
    params.uiHAlign = 0;
    params.uiVAlign = 0;
    HUDTextWindow* plain = Text(0, 0, 100, 40, 0, params);
    HUDTextWindow* own = Text(0, 0, 100, 40, HUDWindowBC::kFlagTextHAlign, params);
    HUDTextWndParam out;
    plain->GetWndParams(&out);
    EXPECT_EQ(out.uiHAlign, 2u);
    EXPECT_EQ(out.uiVAlign, 1u);
    own->GetWndParams(&out);
    EXPECT_EQ(out.uiHAlign, 0u);
    EXPECT_EQ(out.uiVAlign, 1u);

    TextInfo info;
    ASSERT_TRUE(own->FillTextInfo(info));
    EXPECT_EQ(info.muiHAlign, 0u);
    ASSERT_TRUE(plain->FillTextInfo(info));
    EXPECT_EQ(info.muiHAlign, TextInfo::kRight);
    EXPECT_FLOAT_EQ(info.mfRefWidth, kRefWidth);
    EXPECT_FLOAT_EQ(info.mfRefHeight, kRefHeight);
}

TEST_F(HUDTextWindowTest, GetStringCutsWithoutTerminator)
{
    HUDTextWindow* text = Text(0, 0, 100, 40);
    text->SetString(u"ABCDEFGHIJ");
    // The filler shows where writing stops: with room for 4 characters all four slots hold text,
    // and slots 4 and 5 keep their x.
    char16_t out[6] = {u'x', u'x', u'x', u'x', u'x', u'x'};
    text->GetString(out, 4);
    EXPECT_EQ(std::u16string(out, 6), u"ABCDxx");
    char16_t all[16];
    text->GetString(all, 16);
    // This buffer starts uninitialised and is read up to a terminator, so the check relies on
    // GetString writing one when the text is shorter than the buffer.
    EXPECT_EQ(std::u16string(all), u"ABCDEFGHIJ");
}

// Only texts formatted from a handle without arguments or tags follow the
// language; the others keep what they were given.
TEST_F(HUDTextWindowTest, LanguageChangeReformatsOnlyLocalisedTexts)
{
    HUDTestStrings strings;
    strings.Enter(kStringPackage,
                  {HUDTestStrings::Table({u"HELLO", u"HI \\NAME\\", u"A" + std::u16string(1, 0xE008) + u"B"})});
    mTexts->SetTagValue(u"NAME", u"ANN");
    HUDTextWindow* plain = Text(0, 0, 100, 40);
    HUDTextWindow* tagged = Text(0, 0, 100, 40);
    HUDTextWindow* direct = Text(0, 0, 100, 40);
    HUDTextWindow* placeholder = Text(0, 0, 100, 40);
    plain->SetText(Handle(0), false, {});
    // The returned length is that of the formatted text: "HI ANN" has 6 characters, the tag
    // already replaced by its value.
    EXPECT_EQ(tagged->SetText(Handle(1), false, {}), 6u);
    direct->SetString(u"DIRECT");
    HUDTextWndParam params;
    params.hStyle = mhStyle;
    params.hString = Handle(2);
    placeholder->SetWndParams(&params);
    EXPECT_EQ(Str(placeholder), u"AB") << "the placeholder prints nothing and reads no argument";
    EXPECT_TRUE(plain->IsLocalised());
    EXPECT_FALSE(tagged->IsLocalised());
    EXPECT_FALSE(direct->IsLocalised());
    EXPECT_TRUE(placeholder->IsLocalised());

    // Entering a second package at the same index makes the same handles resolve to new strings,
    // which stands in for the language change.
    strings.Enter(kStringPackage,
                  {HUDTestStrings::Table({u"BONJOUR", u"SALUT \\NAME\\", u"C" + std::u16string(1, 0xE008)})});
    // With a new tag value as well, a wrongly re-formatted text would read "SALUT BOB" and could
    // not be mistaken for the kept "HI ANN".
    mTexts->SetTagValue(u"NAME", u"BOB");
    // Clears the marks left by setting the texts, so that a mark seen afterwards comes from
    // UpdateActiveLanguage.
    for (HUDTextWindow* text : {plain, tagged, direct, placeholder})
        text->GetWindow()->SetStringChanged(false);
    mHud->UpdateActiveLanguage();
    EXPECT_EQ(Str(plain), u"BONJOUR");
    EXPECT_EQ(Str(tagged), u"HI ANN");
    EXPECT_EQ(Str(direct), u"DIRECT");
    EXPECT_EQ(Str(placeholder), u"C");
    EXPECT_TRUE(plain->GetWindow()->IsStringChanged());
    EXPECT_FALSE(tagged->GetWindow()->IsStringChanged());
    EXPECT_FALSE(direct->GetWindow()->IsStringChanged());
    EXPECT_TRUE(plain->IsLocalised());
}

TEST_F(HUDTextWindowTest, Measurements)
{
    HUDTextWndParam params;
    params.afMargins[0] = 0.1f; // 10 of 100 pixels
    HUDTextWindow* text = Text(0, 0, 100, 40, 0, params);
    text->SetString(u"AAAA AAAA AAAA");
    // 90 pixels of room: "AAAA AAAA" (85) then "AAAA".
    EXPECT_EQ(text->GetNbLines(nullptr), 2u);
    EXPECT_EQ(text->GetNbLines(u"AAAA\nAAAA\nAAAA"), 3u);
    EXPECT_EQ(text->GetNbLines(u""), 0u);
    // Widths are ratios of the room inside the margins, 90 pixels, not of the window's 100. With
    // false the text is measured as one line, 12 letters and 2 spaces = 130 pixels; with true it
    // is wrapped first and the widest line, 85, counts.
    EXPECT_FLOAT_EQ(text->GetStringWidth(nullptr, false), 130.0f / 90.0f);
    EXPECT_FLOAT_EQ(text->GetStringWidth(nullptr, true), 85.0f / 90.0f);
    // Heights are ratios of the window's 40 pixels, so one line gives 0.5.
    EXPECT_FLOAT_EQ(text->GetLineHeight(), 20.0f / 40.0f);
    EXPECT_FLOAT_EQ(text->GetStringHeight(u"AAAA"), 20.0f / 40.0f);
    EXPECT_FLOAT_EQ(text->GetStringHeight(u""), 0.0f);
}

TEST_F(HUDTextWindowTest, BestScaleFitsTheLineLimit)
{
    // 50 pixels: "AAAA AAAA AAAA" needs 3 lines at scale 1.
    HUDTextWindow* text = Text(0, 0, 50, 100);
    text->SetString(u"AAAA AAAA AAAA");
    ASSERT_EQ(text->GetNbLines(nullptr), 3u);
    text->SetXYScale(0.75f, 0.5f);
    // The width and height limits of 10 are far too loose to matter, which leaves the line limit.
    // Two words on one line take 85 pixels at scale 1, so fitting them in 50 needs a scale of
    // about 0.58. The odd scale set before is there to show that the search puts it back.
    const float scale = text->GetBestScaleToFit(nullptr, 0.1f, 2.0f, 10.0f, 10.0f, 2);
    float x = 0.0f;
    float y = 0.0f;
    text->GetXYScale(&x, &y);
    EXPECT_EQ(x, 0.75f) << "the scale is restored";
    EXPECT_EQ(y, 0.5f);
    EXPECT_LT(scale, 1.0f);
    EXPECT_GE(scale, 0.1f);
    text->SetXYScale(scale, scale);
    EXPECT_LE(text->GetNbLines(nullptr), 2u);

    // A width limit cuts the scale; an empty text keeps 1.0.
    text->SetXYScale(1.0f, 1.0f);
    // "AA" takes 20 of 50 pixels, a ratio of 0.4 at scale 1, so a limit of 0.5 allows about 1.25
    // and the maximum of 2.0 cannot be used.
    const float narrow = text->GetBestScaleToFit(u"AA", 0.1f, 2.0f, 0.5f, 10.0f, 1);
    text->SetXYScale(narrow, narrow);
    EXPECT_LE(text->GetStringWidth(u"AA", true), 0.5f);
    EXPECT_EQ(text->GetBestScaleToFit(u"", 0.1f, 2.0f, 1.0f, 1.0f, 1), 1.0f);
    // At scale 3 the text is 60 pixels wide in a window of 50, so the width limit is broken and
    // the minimum is returned all the same.
    EXPECT_EQ(text->GetBestScaleToFit(u"AA", 3.0f, 4.0f, 1.0f, 1.0f, 1), 3.0f) << "the minimum wins";
    // A minimum scale of 0 with limits no scale meets still ends.
    EXPECT_GE(text->GetBestScaleToFit(u"AAAA AAAA", 0.0f, 1.0f, 0.0f, 0.0f, 1), 0.0f);
}

TEST_F(HUDTextWindowTest, FitFlagRescalesOnSetString)
{
    HUDTextWndParam params;
    params.uiFitMaxLines = 1;
    params.fFitMinScale = 0.1f;
    params.fFitMaxScale = 1.0f;
    params.fFitMaxWidthRatio = 1.0f;
    params.fFitMaxHeightRatio = 1.0f;
    // Both windows get the same limits, but just this one has the flag. Its text is 130 pixels
    // long at scale 1, so one line of 50 needs a scale of about 0.38, applied equally to x and y.
    HUDTextWindow* fitted = Text(0, 0, 50, 100, HUDWindowBC::kFlagFitText, params);
    HUDTextWindow* plain = Text(0, 0, 50, 100, 0, params);
    fitted->SetString(u"AAAA AAAA AAAA");
    plain->SetString(u"AAAA AAAA AAAA");
    float x = 0.0f;
    float y = 0.0f;
    fitted->GetXYScale(&x, &y);
    EXPECT_LT(x, 1.0f);
    EXPECT_EQ(x, y);
    EXPECT_EQ(fitted->GetNbLines(nullptr), 1u);
    plain->GetXYScale(&x, &y);
    EXPECT_EQ(x, 1.0f);
}

TEST_F(HUDTextWindowTest, CopyGivesTheTextAndValues)
{
    HUDTestStrings strings;
    strings.Enter(kStringPackage, {HUDTestStrings::Table({u"HELLO"})});
    HUDTextWndParam params;
    params.afMargins[2] = 0.25f;
    HUDTextWindow* source = Text(0, 0, 100, 40, 0, params);
    source->SetString(u"COPY ME");
    // Counted while the source already holds its reference, so the copy must add exactly one and
    // destroying it must take that one away.
    const int32_t before = Refs(mhStyle);
    HUDWindow* copy = mHud->CopyWin(source->GetWindow(), HUDWindowBC::kUpperRoot);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->GetTextAttribute(), nullptr);
    EXPECT_EQ(Str(copy->GetTextAttribute()), u"COPY ME");
    HUDTextWndParam out;
    copy->GetTextAttribute()->GetWndParams(&out);
    EXPECT_EQ(out.afMargins[2], 0.25f);
    EXPECT_EQ(out.hStyle, mhStyle);
    EXPECT_EQ(Refs(mhStyle), before + 1);
    mHud->DestroyWin(copy, false);
    EXPECT_EQ(Refs(mhStyle), before) << "balanced after create, copy and destroy";
}

// A loaded text names its style and string; both resolve with the window.
TEST_F(HUDTextWindowTest, PendingNamesResolve)
{
    HUDTextWindow* text = Text(0, 0, 100, 40);
    mHud->AddString(0x5757, Handle(0));
    HUDTestStrings strings;
    strings.Enter(kStringPackage, {HUDTestStrings::Table({u"NAMED"})});
    // Stores the names only; ResolveCRC looks them up, so the string's name and its package must
    // be entered before that call. A resolved style name is then cleared to kNone.
    text->SetPendingCRC(kOther, 0x5757);
    text->ResolveCRC();
    EXPECT_EQ(text->GetStyleHandle(), mhOther);
    EXPECT_EQ(text->GetStringHandle(), Handle(0));
    EXPECT_EQ(Str(text), u"NAMED");
    EXPECT_TRUE(text->IsLocalised());
    EXPECT_EQ(text->GetPendingStyleCRC(), HUDTextWindowBC::kNone);

    // Unknown names replace what was resolved before: the earlier style and string handle are
    // dropped, not kept.
    text->SetPendingCRC(0x0BAD, 0x0BAD);
    text->ResolveCRC();
    EXPECT_EQ(text->GetStyle(), nullptr) << "no such style and no default";
    EXPECT_EQ(text->GetStringHandle(), HUDTextWindowBC::kNone);
    mHud->RemoveCRCFromPak(kStringPackage);
}

TEST_F(HUDTextWindowTest, RendererBookkeeping)
{
    HUDTextWindow* text = Text(0, 0, 100, 40);
    HUDWindow* window = text->GetWindow();
    // Changed every frame: both counters grow until the frame counter
    // passes 128, then both are halved.
    for (unsigned frame = 0; frame < 128; ++frame) {
        window->SetStringChanged(true);
        text->UpdateChangedRatio();
    }
    // Halving both counters together keeps their ratio, here 64 changes in 64 frames, while older
    // frames lose weight. UpdateChangedRatio also clears the window's mark, so the next call
    // without a change raises just the frame counter, to 65.
    EXPECT_EQ(text->GetChangeCount(), 64u);
    EXPECT_EQ(text->GetFrameCount(), 64u);
    EXPECT_FALSE(window->IsStringChanged());
    text->UpdateChangedRatio();
    EXPECT_EQ(text->GetChangeCount(), 64u);
    EXPECT_EQ(text->GetFrameCount(), 65u);

    // Different counts make the rotation visible: FreeVtxBuffer moves newest (3) to previous and
    // previous (2) to oldest, and leaves an empty newest.
    text->GetVtxBuffer(HUDTextWindowImp::kNewest).muiGlyphCount = 3;
    text->GetVtxBuffer(HUDTextWindowImp::kPrevious).muiGlyphCount = 2;
    text->FreeVtxBuffer();
    EXPECT_EQ(text->GetVtxBuffer(HUDTextWindowImp::kNewest).muiGlyphCount, 0u);
    EXPECT_EQ(text->GetVtxBuffer(HUDTextWindowImp::kPrevious).muiGlyphCount, 3u);
    EXPECT_EQ(text->GetVtxBuffer(HUDTextWindowImp::kOldest).muiGlyphCount, 2u);

    // A destroyed text leaves the list of drawn texts.
    mTexts->AddDrawnText(&text->GetDrawnLink(), 5);
    ASSERT_EQ(mTexts->GetDrawnTextCount(), 1u);
    // The list holds a link that lies inside the text, so destruction has to unlink it or the
    // manager would keep a dangling pointer. Neither text nor window may be used after this.
    mHud->DestroyWin(window, false);
    EXPECT_EQ(mTexts->GetDrawnTextCount(), 0u);
}

} // namespace

} // namespace HUDTextWindowTest_cpp
