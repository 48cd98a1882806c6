// The attribute slots of the HUD family: texts formatted with the caller's
// arguments and re-formatted on a language change, alternate colours,
// styles and their references, the text-style resources, 2D layers and
// sprites, 3D windows, and subtitle sub-strings.
#include <array>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../Hud/HUDTestStrings.h"
#include "../Resources/RZModelTestFixture.h"
#include "BaseUtils/Math/BURect.h"
#include "BaseUtils/Math/BUVector2.h"
#include "BaseUtils/Math/BUVector4.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/HUDSprite.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Hud/3ds/HUDTxtMgrImp.h"
#include "Engine/Hud/HUD2DWindow.h"
#include "Engine/Hud/HUD3DWindow.h"
#include "Engine/Hud/HUDAlignment.h"
#include "Engine/Hud/HUDTextWindow.h"
#include "Engine/Hud/HUDWindow.h"
#include "Engine/Resources/RZTextStyle.h"
#include "GLLogicObjFixture.h"

namespace GLAPIHUDTextTest_cpp {

namespace {

using namespace romwriter;

// Sets texts, styles, pictures, sprites and 3D values on windows through the API and reads them
// back from the API and from the windows' attributes. The main fixture loads two text styles and a
// texture as real resources, so tests can count the references a window takes and offer a handle
// of the wrong kind. Strings come from a package table whose placeholders are single code units. A
// second fixture, on the logic object base, covers the subtitle manager object.
constexpr HUDWndHandle kUpper = HUDWindowBC::kUpperRoot;
constexpr HUDWndHandle kNone = 0xFFFFFFFFu;
constexpr uint32_t kStyle = 0x57E1E101;
constexpr uint32_t kOther = 0x57E1E102;
constexpr uint32_t kPicture = 0x7E470001;
constexpr unsigned kStringPackage = 3;

// Derives from the text manager's base to reach its static default style. Being static, that id
// outlives the manager of one test and would carry a handle into the next.
struct DefaultStyle : HUDTxtMgrBC {
    static void Forget() { suiDefaultStyleId = kNoResourceHandle; }
};

StringHandle Handle(unsigned index)
{
    // The package starts at bit 20 and the index fills the bits below it: string 1 of package 3 is
    // 0x300001.
    return kStringPackage << 20 | index;
}

// Makes a one-unit string, so a placeholder given by its code can be joined to the literal text
// around it.
std::u16string C(unsigned code)
{
    return std::u16string(1, static_cast<char16_t>(code));
}

class GLAPIHUDTextTest : public RZModelTest {
protected:
    void SetUp() override
    {
        RZModelTest::SetUp();
        mHud = std::make_unique<HUDMgrImp>();
        gpHUDMgrPtr = mHud.get();
        mTexts = std::make_unique<HUDTxtMgrImp>();
        gpHUDTxtMgrPtr = mTexts.get();
        // Style words: flags, font, alignments 2 and 1, colour, own spacing
        // and space width (7, 9, unused without the flags), scale (0.5,
        // 0.75), shadow colour, shadow offset (3, 4), cell width.
        const std::array<uint32_t, 13> words = {0,       0,        2,           1,       0xFF00FF00u, F(7.0f), F(9.0f),
                                                F(0.5f), F(0.75f), 0x80FF0000u, F(3.0f), F(4.0f),     0};
        // Both styles have the same words, so tests tell them apart by handle and reference count
        // and not by look.
        ASSERT_TRUE(
            LoadLibrary(kChunkTextStyleLibrary, {TextStyleRecord(kStyle, words), TextStyleRecord(kOther, words)}));
        // Serves as the picture for the 2D tests and as the wrong kind of resource wherever a
        // style is expected.
        ASSERT_TRUE(LoadLibrary(kChunkTextureLibrary, {TextureRecord(kPicture, {4, 4, 1, 0}, false, -1)}));
        mhStyle = mpResourceMgr->GetResourceHandleByCRC(CM_RESOURCE_TEXT_STYLE, kStyle, false);
        mhOther = mpResourceMgr->GetResourceHandleByCRC(CM_RESOURCE_TEXT_STYLE, kOther, false);
        mhPicture = mpResourceMgr->GetResourceHandleByCRC(CM_RESOURCE_TEXTURE, kPicture, false);
        ASSERT_NE(mhStyle, kNoResourceHandle);
        ASSERT_NE(mhPicture, kNoResourceHandle);
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
    }
    void TearDown() override
    {
        // Windows hold references to styles and textures, so they have to go while the resources
        // are still loaded. The base fixture therefore tears down last.
        mHud.reset();
        gpHUDMgrPtr = nullptr;
        gpHUDTxtMgrPtr = nullptr;
        mTexts.reset();
        DefaultStyle::Forget();
        RZModelTest::TearDown();
    }

    // Gives the bit pattern of a float, since a style record is a list of 32-bit words: 0.5
    // becomes 0x3F000000.
    static uint32_t F(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }

    HUDWndHandle Make() { return mpAPI->CreateWnd(kUpper, 0); }
    HUDWindow* Win(HUDWndHandle h) { return mHud->GetWin(h); }
    // A window without a text attribute and one whose attribute has no text both read as an empty
    // string.
    std::u16string Text(HUDWndHandle h)
    {
        const HUDTextWindow* text = Win(h)->GetTextAttribute();
        return text != nullptr && text->GetText() != nullptr ? text->GetText() : u"";
    }
    // GetRes takes a reference and Release gives back the count after dropping it, so the result
    // does not include this probe. The handle must resolve, as the result is used without a check.
    int32_t Refs(ResourceHandle handle) { return RZResourceMgrBC::GetRes(handle, false)->Release(); }

    std::unique_ptr<HUDMgrImp> mHud;
    std::unique_ptr<HUDTxtMgrImp> mTexts;
    GLAPIHUD mFamily;
    APIHUD* mpAPI = nullptr;
    ResourceHandle mhStyle = kNoResourceHandle;
    ResourceHandle mhOther = kNoResourceHandle;
    ResourceHandle mhPicture = kNoResourceHandle;
};

// Each placeholder takes the next C argument of its own kind, so numbers,
// characters, wide and narrow strings and string handles print as given.
TEST_F(GLAPIHUDTextTest, SetTextPrintsEveryKindOfArgument)
{
    HUDTestStrings strings;
    strings.Enter(kStringPackage,
                  {HUDTestStrings::Table({u"I" + C(0xE008) + u" F" + C(0xE009) + u" S" + C(0xE007) + u" N" + C(0xE00B) +
                                              u" C" + C(0xE006) + u" Z" + C(0xE00F) + C(0x0003) + u" H" + C(0xE012),
                                          u"REF"})});
    const HUDWndHandle h = Make();
    // The argument order follows the placeholders in the string. The character goes as an int, as
    // a variadic call would promote it anyway, and the string handle is looked up and printed as
    // REF.
    mpAPI->TextWndSetText(h, Handle(0), -12, 2.5, u"wide", "narrow", int(u'Q'), 7, Handle(1));
    // The unit 0x0003 after the Z placeholder is its width, so 7 prints as 007. The float has the
    // usual six decimals.
    EXPECT_EQ(Text(h), u"I-12 F2.500000 Swide Nnarrow CQ Z007 HREF");
    EXPECT_FALSE(Win(h)->GetTextAttribute()->IsLocalised()) << "arguments were printed";
}

// A text without arguments or tags follows the language; one that printed
// an argument keeps what it was given; -1 changes nothing.
TEST_F(GLAPIHUDTextTest, LanguageChangeReformatsOnlyATextWithoutTags)
{
    HUDTestStrings strings;
    strings.Enter(kStringPackage, {HUDTestStrings::Table({u"HELLO", u"SCORE " + C(0xE008)})});
    const HUDWndHandle plain = Make();
    const HUDWndHandle score = Make();
    mpAPI->TextWndSetText(plain, Handle(0));
    mpAPI->TextWndSetText(score, Handle(1), 42);
    EXPECT_EQ(Text(plain), u"HELLO");
    EXPECT_EQ(Text(score), u"SCORE 42");
    // The old text stays; -1 does not clear it.
    mpAPI->TextWndSetText(plain, kNone);
    EXPECT_EQ(Text(plain), u"HELLO");

    // Enters the package again with other strings in the same places, as a change of language
    // would.
    strings.Enter(kStringPackage, {HUDTestStrings::Table({u"BONJOUR", u"POINTS " + C(0xE008)})});
    mHud->UpdateActiveLanguage();
    EXPECT_EQ(Text(plain), u"BONJOUR");
    // The arguments of a variadic call are gone once it returns, so this text could not be printed
    // again from the new string.
    EXPECT_EQ(Text(score), u"SCORE 42");
}

// The VA forms read the caller's list once, whoever consumes it.
void SetTextThroughList(APIHUD* api, HUDWndHandle h, StringHandle string, ...)
{
    va_list arguments;
    // Must name the last fixed parameter. Once the API has consumed the list its position is
    // unspecified, so va_end is the one thing done with it afterwards.
    va_start(arguments, string);
    api->TextWndSetTextVA(h, string, arguments);
    va_end(arguments);
}

// The same wrapper for the form that takes a narrow format string instead of a string handle.
void SetStringThroughList(APIHUD* api, HUDWndHandle h, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    api->TextWndSetStringVA(h, format, arguments);
    va_end(arguments);
}

TEST_F(GLAPIHUDTextTest, StringsAndSubStrings)
{
    HUDTestStrings strings;
    strings.Enter(kStringPackage, {HUDTestStrings::Table({u"N" + C(0xE008) + u" \\WHO\\"})});
    // The slot takes non-const pointers, hence the casts; writing through them to a literal would
    // be undefined.
    mpAPI->TextWndSetTagValue(const_cast<char16_t*>(u"WHO"), const_cast<char16_t*>(u"ANN"));
    const HUDWndHandle h = Make();
    SetTextThroughList(mpAPI, h, Handle(0), 5);
    EXPECT_EQ(Text(h), u"N5 ANN");
    // The format is printed first and the tag is then replaced in the result, so printf fields and
    // tags can share a string.
    mpAPI->TextWndSetString(h, "%d-%s \\WHO\\", 7, "x");
    EXPECT_EQ(Text(h), u"7-x ANN");
    SetStringThroughList(mpAPI, h, "%.1f", 1.25);
    // 1.25 is exact in binary, so one decimal is a tie and rounds to the even digit, 1.2.
    EXPECT_EQ(Text(h), u"1.2");
    mpAPI->TextWndSetString(h, nullptr);
    EXPECT_EQ(Text(h), u"1.2");
    // The 9 is the variadic part and goes to the string's number placeholder, as in the plain text
    // call.
    mpAPI->SubTitleWndSetText(h, Handle(0), 0, 9);
    EXPECT_EQ(Text(h), u"N9 ANN");
    EXPECT_FALSE(Win(h)->GetTextAttribute()->IsLocalised());
    mpAPI->SubTitleWndSetText(h, kNone, 0, 9);
    EXPECT_EQ(Text(h), u"N9 ANN");

    mpAPI->TextWndSetFormatedString(h, u"AS \\WHO\\ IS", 0);
    // The plain form leaves the tag as written; the form with tags, given the same text, puts in
    // ANN.
    EXPECT_EQ(Text(h), u"AS \\WHO\\ IS");
    mpAPI->TextWndSetFormatedStringWithTag(h, u"AS \\WHO\\ IS", 0);
    EXPECT_EQ(Text(h), u"AS ANN IS");
    // Larger than the capacity passed and filled with zeros, so the string ends whatever the call
    // does. All 8 units come back as text, with none spent on a terminator.
    char16_t out[16] = {};
    mpAPI->TextWndGetFormatedString(h, out, 8);
    EXPECT_EQ(std::u16string(out), u"AS ANN I") << "cut at the capacity";
}

// Components quantised to bytes: 0.5 is 128/255, 0.99999 full; an index
// past the window's colours is refused by both slots.
TEST_F(GLAPIHUDTextTest, AlternateColoursAreQuantisedAndIndexChecked)
{
    const HUDWndHandle h = Make();
    mpAPI->TextWndSetAlternateColor(h, 1, BUVector4(1.0f, 0.5f, 0.0f, 0.99999f));
    // The text has to be laid out again once one of its colours changes.
    EXPECT_TRUE(Win(h)->IsStringChanged());
    // No stored byte can read back as -1, so the value shows whether the getter wrote.
    BUVector4 colour(-1, -1, -1, -1);
    mpAPI->TextWndGetAlternateColor(h, 1, colour);
    EXPECT_FLOAT_EQ(colour.x, 1.0f);
    EXPECT_FLOAT_EQ(colour.y, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(colour.z, 0.0f);
    EXPECT_FLOAT_EQ(colour.w, 1.0f);

    // Values outside 0 to 1 are clamped, so -0.5 gives 0 and 2.0 gives 1. A quarter of 255 is
    // 63.75 and is stored as 64.
    mpAPI->TextWndSetAlternateColor(h, 2, BUVector4(-0.5f, 2.0f, 0.25f, 0.0f));
    mpAPI->TextWndGetAlternateColor(h, 2, colour);
    EXPECT_FLOAT_EQ(colour.x, 0.0f) << "a negative component is 0";
    EXPECT_FLOAT_EQ(colour.y, 1.0f);
    EXPECT_FLOAT_EQ(colour.z, 64.0f / 255.0f);

    // The number of colours is itself the first index past them.
    const unsigned past = HUDTextWindowBC::kAlternateColours;
    mpAPI->TextWndSetAlternateColor(h, past, BUVector4(0.0f, 0.0f, 0.0f, 0.0f));
    colour = BUVector4(-1, -1, -1, -1);
    mpAPI->TextWndGetAlternateColor(h, past, colour);
    EXPECT_FLOAT_EQ(colour.x, -1.0f) << "the output is left alone";
    for (unsigned i = 0; i < past; ++i) {
        const BUVector4& stored = Win(h)->GetTextAttribute()->GetAlternateColour(i);
        EXPECT_GE(stored.x, 0.0f) << i;
    }
}

// 0 names the default style; the same style again takes no second
// reference; another style swaps the references.
TEST_F(GLAPIHUDTextTest, StylesTakeOneReferenceAndZeroIsTheDefault)
{
    const HUDWndHandle h = Make();
    mpAPI->TextWndSetDefaultStyle(mhOther);
    // A handle of the wrong kind is ignored here and the earlier default stays. A window's own
    // style behaves differently, as the end of this test shows.
    mpAPI->TextWndSetDefaultStyle(mhPicture);
    EXPECT_EQ(HUDTxtMgrBC::GetDefaultStyle(), mhOther) << "a texture is no style";
    // Counted after the default is set, so any reference the default itself holds is already in
    // the starting numbers.
    const int32_t style = Refs(mhStyle);
    const int32_t other = Refs(mhOther);
    mpAPI->TextWndSetStyle(h, 0);
    // The window keeps the real handle of the default style, not the 0 it was given.
    EXPECT_EQ(mpAPI->TextWndGetStyle(h), mhOther);
    EXPECT_EQ(Refs(mhOther), other + 1);
    mpAPI->TextWndSetStyle(h, mhStyle);
    // The switch to this style set the flag; clearing it lets the repeated call show that it does
    // nothing.
    Win(h)->SetStringChanged(false);
    mpAPI->TextWndSetStyle(h, mhStyle);
    EXPECT_EQ(Refs(mhStyle), style + 1);
    EXPECT_EQ(Refs(mhOther), other);
    EXPECT_FALSE(Win(h)->IsStringChanged()) << "the same style changes nothing";
    // On a window a handle of the wrong kind takes the style away: the getter gives -1 and the
    // reference is released.
    mpAPI->TextWndSetStyle(h, mhPicture);
    EXPECT_EQ(mpAPI->TextWndGetStyle(h), kNone);
    EXPECT_EQ(Refs(mhStyle), style);
    EXPECT_EQ(mpAPI->TextWndGetStyle(kNone), kNone);
}

TEST_F(GLAPIHUDTextTest, TextStyleResourcesAndOtherKinds)
{
    BUVector2 scale, offset;
    HUDAlignment alignment;
    BUVector4 colour, shadow;
    // The expected values below are the words written in SetUp, read back through the loaded
    // resource.
    mpAPI->TextStyleGetScale(mhStyle, scale);
    mpAPI->TextStyleGetShadowOffset(mhStyle, offset);
    mpAPI->TextStyleGetAlignment(mhStyle, alignment);
    mpAPI->TextStyleGetColor(mhStyle, colour);
    mpAPI->TextStyleGetShadowColor(mhStyle, shadow);
    EXPECT_FLOAT_EQ(scale.x, 0.5f);
    EXPECT_FLOAT_EQ(scale.y, 0.75f);
    EXPECT_FLOAT_EQ(offset.x, 3.0f);
    EXPECT_FLOAT_EQ(offset.y, 4.0f);
    EXPECT_EQ(alignment.uiHorizontal, 2u);
    EXPECT_EQ(alignment.uiVertical, 1u);
    // The colour word has alpha in its top byte, then red, green and blue. 0xFF00FF00 is therefore
    // full green and opaque, and the shadow's 0x80FF0000 is full red with alpha 128/255.
    EXPECT_FLOAT_EQ(colour.y, 1.0f);
    EXPECT_FLOAT_EQ(colour.w, 1.0f);
    EXPECT_FLOAT_EQ(shadow.x, 1.0f);
    EXPECT_FLOAT_EQ(shadow.w, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(mpAPI->TextStyleGetLineHeightScale(mhStyle), 1.0f);
    mpAPI->TextStyleSetLineHeightScale(mhStyle, 1.2f);
    EXPECT_FLOAT_EQ(mpAPI->TextStyleGetLineHeightScale(mhStyle), 1.2f);

    // A texture handle or none: nothing read, nothing written.
    const int32_t refs = Refs(mhPicture);
    // Three ways of not being a style: a resource of another kind, the no-handle value, and zero.
    for (ResourceHandle handle : {mhPicture, kNoResourceHandle, ResourceHandle(0)}) {
        SCOPED_TRACE(handle);
        // Set again for each handle, so a value written in one round cannot hide in the next.
        scale = BUVector2(-1.0f, -1.0f);
        alignment = HUDAlignment{9, 9};
        colour = BUVector4(-1, -1, -1, -1);
        mpAPI->TextStyleGetScale(handle, scale);
        mpAPI->TextStyleGetAlignment(handle, alignment);
        mpAPI->TextStyleGetColor(handle, colour);
        mpAPI->TextStyleSetLineHeightScale(handle, 3.0f);
        EXPECT_FLOAT_EQ(scale.x, -1.0f);
        EXPECT_EQ(alignment.uiHorizontal, 9u);
        EXPECT_FLOAT_EQ(colour.x, -1.0f);
        EXPECT_FLOAT_EQ(mpAPI->TextStyleGetLineHeightScale(handle), 0.0f);
    }
    EXPECT_EQ(Refs(mhPicture), refs) << "the reference taken for the call is given back";
}

// Getters on a window without the attribute read the default window's;
// the texture getter has no such fall-back.
TEST_F(GLAPIHUDTextTest, GettersFallBackToTheDefaultWindowExceptTheTexture)
{
    const HUDWndHandle h = Make();
    // Only the first corner is preset to a value the call must overwrite; the corners a and c are
    // opposite ends of the picture, (0, 0) and (1, 1).
    BUVector2 a(-1, -1), b, c, d;
    mpAPI->Wnd2DGetUVs(h, a, b, c, d, false);
    EXPECT_FLOAT_EQ(a.x, 0.0f);
    EXPECT_FLOAT_EQ(c.x, 1.0f);
    EXPECT_FLOAT_EQ(c.y, 1.0f);
    EXPECT_EQ(mpAPI->Wnd2DGetTexture(h, false), kNone);
    // Reading must not create anything; it is a setter that gives a bare window its attribute.
    EXPECT_EQ(Win(h)->Get2DAttribute(), nullptr) << "getters make no attribute";
    EXPECT_FLOAT_EQ(mpAPI->Wnd3DGetScaling(h), 1.0f);
    EXPECT_EQ(mpAPI->Wnd3DGetObj(h), kNoGameObjHandle);
    float x = 0.0f, y = 0.0f;
    mpAPI->TextWndGetXYScale(h, &x, &y);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_EQ(Win(h)->GetTextAttribute(), nullptr);
    // A window without the attribute gets the default window's values, such as scaling 1. A handle
    // that names no window gets plain zeros instead.
    EXPECT_FLOAT_EQ(mpAPI->Wnd3DGetFOV(kNone), 0.0f);
    EXPECT_FLOAT_EQ(mpAPI->Wnd3DGetScaling(kNone), 0.0f);
    EXPECT_EQ(mpAPI->TextWndGetNbLines(kNone), 0u);
}

TEST_F(GLAPIHUDTextTest, TwoDimensionalLayers)
{
    const HUDWndHandle h = Make();
    const int32_t refs = Refs(mhPicture);
    // The window has no 2D attribute yet, so the setter makes it. The last argument picks the
    // second layer, and layer 0 stays without a texture.
    mpAPI->Wnd2DSetTexture(h, mhPicture, true);
    EXPECT_EQ(mpAPI->Wnd2DGetTexture(h, true), mhPicture);
    EXPECT_EQ(mpAPI->Wnd2DGetTexture(h, false), kNone);
    EXPECT_EQ(Refs(mhPicture), refs + 1);
    mpAPI->Wnd2DSetTexture(h, mhPicture, true);
    EXPECT_EQ(Refs(mhPicture), refs + 1) << "the same texture again keeps one reference";
    // A handle of the wrong kind empties the layer and releases the picture it held.
    mpAPI->Wnd2DSetTexture(h, mhStyle, true);
    EXPECT_EQ(mpAPI->Wnd2DGetTexture(h, true), kNone) << "a style is no texture";
    EXPECT_EQ(Refs(mhPicture), refs);

    mpAPI->Wnd2DSetUVs(h, BUVector2(0.1f, 0.2f), BUVector2(0.3f, 0.4f), BUVector2(0.5f, 0.6f), BUVector2(0.7f, 0.8f),
                       true);
    BUVector2 a, b, c, d;
    mpAPI->Wnd2DGetUVs(h, a, b, c, d, true);
    EXPECT_FLOAT_EQ(b.x, 0.3f);
    EXPECT_FLOAT_EQ(d.y, 0.8f);
    // Reading the other layer shows that the corners are kept per layer: its b.x is still the
    // default 1, not 0.3.
    mpAPI->Wnd2DGetUVs(h, a, b, c, d, false);
    EXPECT_FLOAT_EQ(b.x, 1.0f) << "layer 0 keeps its own";
    mpAPI->Wnd2DSetWrap(h, true);
    EXPECT_EQ(Win(h)->Get2DAttribute()->GetOptions() & HUD2DWindowBC::kWrap, HUD2DWindowBC::kWrap);
    mpAPI->Wnd2DSetWrap(h, false);
    EXPECT_EQ(Win(h)->Get2DAttribute()->GetOptions() & HUD2DWindowBC::kWrap, 0u);
}

// A handle past the layers is answered with -1 and nothing else; a set and
// a get give back the flags without the write bits and the colours within
// a byte step.
TEST_F(GLAPIHUDTextTest, SpritesThroughTheExchangeRecord)
{
    const HUDWndHandle h = Make();
    // One entry per layer: three places in layer 0 and one in layer 1, so four sprites in all.
    uint32_t counts[2] = {3, 1};
    mpAPI->SpriteSetup(h, 2, counts);
    EXPECT_EQ(mpAPI->SpriteGetLayerCount(h), 2u);
    EXPECT_EQ(mpAPI->SpriteGetCount(h), 4u);
    EXPECT_EQ(mpAPI->SpriteGetCountInLayer(h, 0), 3u);
    EXPECT_EQ(mpAPI->SpriteGetCountInLayer(h, 2), 0u);
    const SpriteHandle sprite = mpAPI->SpriteCreate(h, 1);
    // The layer is in the top byte and the place within it below, so the first sprite of layer 1
    // is 0x01000000.
    EXPECT_EQ(sprite, 1u << 24);
    EXPECT_EQ(mpAPI->SpriteCreate(h, 1), kNone) << "the layer is full";

    HUDSprite in;
    in.hSprite = sprite;
    for (unsigned i = 0; i < 8; ++i) {
        in.afPositions[i] = float(i);
        in.afUVs[i] = float(i) / 8.0f;
    }
    for (unsigned i = 0; i < 16; ++i)
        in.afColours[i] = float(i) / 15.0f;
    in.uiFlags = 0x10 | 0x1;
    HUDSprite stranger;
    // Names layer 5 of a window that has two. It travels in the same batch as the real sprite,
    // which must still be written.
    stranger.hSprite = 5u << 24;
    const HUDSprite set[2] = {in, stranger};
    mpAPI->SpriteSet(h, set, 2);
    // 0x10 and 0x1 as sent, and 0x4 besides. The get below hands back 0x10 alone.
    EXPECT_EQ(Win(h)->Get2DAttribute()->GetSprite(sprite)->uiFlags, 0x15u);

    HUDSprite out[2];
    out[0].hSprite = sprite;
    out[1].hSprite = 5u << 24;
    // Preset so that a write to the refused entry would show; its handle is the one field expected
    // to change.
    out[1].afPositions[0] = 42.0f;
    out[1].uiFlags = 0x77;
    mpAPI->SpriteGet(h, out, 2);
    EXPECT_EQ(out[0].uiFlags, 0x10u);
    for (unsigned i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(out[0].afPositions[i], in.afPositions[i]);
        EXPECT_FLOAT_EQ(out[0].afUVs[i], in.afUVs[i]);
    }
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_NEAR(out[0].afColours[i], in.afColours[i], 1.0f / 255.0f) << i;
    EXPECT_EQ(out[1].hSprite, kNone);
    EXPECT_FLOAT_EQ(out[1].afPositions[0], 42.0f);
    EXPECT_EQ(out[1].uiFlags, 0x77u);

    // Layer 1 has a single place, so the create after this succeeds only if the delete really
    // freed it.
    mpAPI->SpriteDelete(h, sprite);
    EXPECT_NE(mpAPI->SpriteCreate(h, 1), kNone);
}

TEST_F(GLAPIHUDTextTest, ThreeDimensionalWindows)
{
    const HUDWndHandle h = Make();
    mpAPI->Wnd3DSetFOV(h, 0.5f);
    mpAPI->Wnd3DSetScaling(h, 2.0f);
    EXPECT_FLOAT_EQ(mpAPI->Wnd3DGetFOV(h), 0.5f);
    EXPECT_FLOAT_EQ(mpAPI->Wnd3DGetScaling(h), 2.0f);
    // One scaling value is spread over the scale's components; the third is checked here.
    EXPECT_FLOAT_EQ(Win(h)->Get3DAttribute()->GetScale()[2], 2.0f);
    // Field of view and scaling are kept by the window itself and need no object to be set.
    EXPECT_EQ(mpAPI->Wnd3DGetObj(h), kNoGameObjHandle);
}

TEST_F(GLAPIHUDTextTest, TextLayoutValues)
{
    const HUDWndHandle h = Make();
    mpAPI->TextWndSetScale(h, 0.5f);
    float x = 0.0f, y = 0.0f;
    // Either output may be left out by passing null.
    mpAPI->TextWndGetXYScale(h, &x, nullptr);
    EXPECT_FLOAT_EQ(x, 0.5f);
    mpAPI->TextWndSetXYScale(h, 0.25f, 0.75f);
    mpAPI->TextWndGetXYScale(h, &x, &y);
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_FLOAT_EQ(y, 0.75f);
    mpAPI->TextWndSetMargins(h, BURect(0.1f, 0.2f, 0.3f, 0.4f));
    BURect margins;
    mpAPI->TextWndGetMargins(h, margins);
    EXPECT_FLOAT_EQ(margins.mY, 0.2f);
    EXPECT_FLOAT_EQ(margins.mHeight, 0.4f);
}

// A package still loading (flag 0x4) has no sub-strings; the times go only
// where a pointer is given.
TEST_F(GLAPIHUDTextTest, SubTitleCountsAndTimes)
{
    HUDTestStrings strings;
    // The two numbers after the strings are the start and end times the sub-string should report.
    strings.Enter(kStringPackage, {HUDTestStrings::Table({u"LINE"}, 1.5f, 2.5f)});
    // Fetched so the test can switch the loading state by hand; the strings stay entered
    // throughout.
    PKPackage* package = gpPackageMgrPtr->GetPackage(kStringPackage);
    package->ClearState(PKPackageBC::kStateQueued);
    EXPECT_EQ(mpAPI->SubTitleGetSubStringCount(Handle(0)), 1u);
    float start = -1.0f;
    mpAPI->SubTitleGetSubStringTimes(Handle(0), 0, &start, nullptr);
    EXPECT_FLOAT_EQ(start, 1.5f);
    float end = -1.0f;
    mpAPI->SubTitleGetSubStringTimes(Handle(0), 0, nullptr, &end);
    EXPECT_FLOAT_EQ(end, 2.5f);

    package->SetState(PKPackageBC::kStateQueued);
    // Nothing but the state bit has changed since the count was 1, so the bit alone hides the
    // sub-strings.
    EXPECT_EQ(mpAPI->SubTitleGetSubStringCount(Handle(0)), 0u);
    // Reset to -1, since both still hold the times read earlier and an unwanted write could not be
    // seen.
    start = end = -1.0f;
    mpAPI->SubTitleGetSubStringTimes(Handle(0), 0, &start, &end);
    EXPECT_FLOAT_EQ(start, -1.0f);
    EXPECT_FLOAT_EQ(end, -1.0f);
}

} // namespace

namespace {

// The subtitle manager is the object a handle designates; a handle that
// designates nothing keeps the one there was.
class GLAPIHUDSubtitleManagerTest : public GLLogicObjFixture {
protected:
    void SetUp() override
    {
        GLLogicObjFixture::SetUp();
        mTexts = std::make_unique<HUDTxtMgrImp>();
        gpHUDTxtMgrPtr = mTexts.get();
    }
    void TearDown() override
    {
        // As with the HUD manager, the global is cleared before the object behind it goes.
        gpHUDTxtMgrPtr = nullptr;
        mTexts.reset();
        GLLogicObjFixture::TearDown();
    }

    std::unique_ptr<HUDTxtMgrImp> mTexts;
};

TEST_F(GLAPIHUDSubtitleManagerTest, OnlyAnObjectFoundReplacesTheManager)
{
    GOGameObj* first = Object("TestLogic");
    GOGameObj* second = Object("TestLogic");
    gpAPIHUD->SubTitleSetManager(first->GetHandle(), nullptr);
    EXPECT_EQ(mTexts->GetSubtitleObject(), first);
    gpAPIHUD->SubTitleSetManager(kNoGameObjHandle, nullptr);
    EXPECT_EQ(mTexts->GetSubtitleObject(), first);
    // The current-logic handle names whichever instance is on top of the stack, so the second
    // object's instance is pushed to make the handle resolve to it.
    GLLogicMgrBC::PushLogicInstance(Instance(second));
    gpAPIHUD->SubTitleSetManager(GOGameObjMgrBC::kHandleCurrentLogic, nullptr);
    // Popped before the check: the manager must have kept the object found at the time of the
    // call, not the handle, which no longer leads there.
    GLLogicMgrBC::PopLogicInstance();
    EXPECT_EQ(mTexts->GetSubtitleObject(), second);
}

} // namespace

} // namespace GLAPIHUDTextTest_cpp
