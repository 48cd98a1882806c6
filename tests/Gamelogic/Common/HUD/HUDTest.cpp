// The game's HUD value and its placement helpers on a real HUD manager.
#include <cstdarg>
#include <string>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/Math/BUVector4.h"
#include "Engine/GameLogic/GLAPIString.h"
#include "Engine/Hud/HUD2dWndParam.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Common/HUD/HUDUtil.h"
#include "HUDWorld.h"

namespace HUDTest_cpp {

namespace {

constexpr uint32_t kNamed = 0x4E414D45u;

class HUDTest : public ::testing::Test {
protected:
    // Create puts the window under the upper root, and a given parent then replaces that.
    // Returning by value is fine because copies name the same window, which stays until Destroy or
    // the end of mWorld.
    HUD Made(const HUD* parent = nullptr)
    {
        HUD hud;
        hud.Create(0);
        if (parent != nullptr)
            hud.SetParent(*parent);
        return hud;
    }
    static void ExpectRect(const BURect& actual, const BURect& expected)
    {
        EXPECT_FLOAT_EQ(actual.mX, expected.mX);
        EXPECT_FLOAT_EQ(actual.mY, expected.mY);
        EXPECT_FLOAT_EQ(actual.mWidth, expected.mWidth);
        EXPECT_FLOAT_EQ(actual.mHeight, expected.mHeight);
    }
    // Alphas of the four corners.
    void ExpectCornerAlphas(const HUD& hud, float alpha)
    {
        BUVector4 c[4];
        // Read from the window API and not through HUD's own getters, so a setter and a getter
        // that are wrong in the same way cannot hide each other.
        mWorld.API().WndGetColors(hud.GetHandle(), c[0], c[1], c[2], c[3]);
        for (const BUVector4& corner : c)
            EXPECT_FLOAT_EQ(corner.w, alpha);
    }

    HUDWorld mWorld;
};

TEST_F(HUDTest, DefaultNamesNoWindowAndUnknownNamesFindNone)
{
    HUD none;
    EXPECT_FALSE(none.IsValid());
    // The same name is looked up before and after the window exists, so the later success comes
    // from the window and not from the name alone.
    EXPECT_FALSE(HUD(kNamed).IsValid());
    const HUDWndHandle named = mWorld.Named(kNamed);
    HUD found(kNamed);
    EXPECT_EQ(found.GetHandle(), named);
    HUD copy = found;
    EXPECT_EQ(copy.GetHandle(), named);
    // Copies share the window; only an explicit Destroy removes it.
    copy.Destroy();
    EXPECT_FALSE(copy.IsValid());
    EXPECT_FALSE(mWorld.API().WndExists(named, nullptr, nullptr, nullptr));
    // Destroy on a HUD that names no window has to do nothing and leave it invalid.
    none.Destroy();
    EXPECT_FALSE(none.IsValid());
}

TEST_F(HUDTest, CreatedAndCopiedWindowsHangUnderTheUpperRootOrTheGivenParent)
{
    HUD made = Made();
    EXPECT_TRUE(made.IsValid());
    EXPECT_EQ(made.GetParent().GetHandle(), HUD::kUpperRoot);
    // The source hangs under the lower root, so finding the copy under the upper root shows that
    // CreateCopy does not take over the parent of its source.
    const HUDWndHandle named = mWorld.Named(kNamed, HUDWindowBC::kLowerRoot);
    HUD copy;
    copy.CreateCopy(kNamed);
    ASSERT_TRUE(copy.IsValid());
    EXPECT_NE(copy.GetHandle(), named);
    EXPECT_EQ(copy.GetParent().GetHandle(), HUD::kUpperRoot);
    HUD inParent;
    inParent.CreateCopyInParent(kNamed, made);
    ASSERT_TRUE(inParent.IsValid());
    EXPECT_EQ(inParent.GetParent().GetHandle(), made.GetHandle());
    EXPECT_EQ(made.GetChild().GetHandle(), inParent.GetHandle());
    inParent.ClearParent();
    EXPECT_FALSE(made.GetChild().IsValid());
    HUD missing;
    // No window carries this name, so the copy has no source and the HUD stays invalid.
    missing.CreateCopy(kNamed + 1);
    EXPECT_FALSE(missing.IsValid());
}

// Each single-field setter keeps the other fields of the rectangle.
TEST_F(HUDTest, RectangleSettersChangeOnlyTheirFields)
{
    struct Case {
        // Lambdas without captures convert to this plain function pointer, which lets the
        // overloads of SetPos and SetSize share one table.
        void (*set)(HUD&);
        BURect expected;
    } const cases[] = {
        {[](HUD& h) { h.SetPosX(0.5f); }, BURect(0.5f, 0.2f, 0.3f, 0.4f)},
        {[](HUD& h) { h.SetPosY(0.5f); }, BURect(0.1f, 0.5f, 0.3f, 0.4f)},
        {[](HUD& h) { h.SetPos(0.6f, 0.7f); }, BURect(0.6f, 0.7f, 0.3f, 0.4f)},
        {[](HUD& h) { h.SetPos(BXVector2(0.6f, 0.7f)); }, BURect(0.6f, 0.7f, 0.3f, 0.4f)},
        {[](HUD& h) { h.SetWidth(0.9f); }, BURect(0.1f, 0.2f, 0.9f, 0.4f)},
        {[](HUD& h) { h.SetHeight(0.9f); }, BURect(0.1f, 0.2f, 0.3f, 0.9f)},
        {[](HUD& h) { h.SetSize(BXVector2(0.8f, 0.9f)); }, BURect(0.1f, 0.2f, 0.8f, 0.9f)},
    };
    for (const Case& c : cases) {
        HUD hud = Made();
        // The four starting values all differ, so a setter that writes the wrong field or swaps
        // two of them cannot pass.
        hud.SetSizeAndPos(BURect(0.1f, 0.2f, 0.3f, 0.4f));
        c.set(hud);
        ExpectRect(hud.GetSizeAndPos(), c.expected);
        EXPECT_FLOAT_EQ(hud.GetPosX(), c.expected.mX);
        EXPECT_FLOAT_EQ(hud.GetHeight(), c.expected.mHeight);
        hud.Destroy();
    }
}

TEST_F(HUDTest, VisibilityFlagsPriorityAndRotation)
{
    HUD hud = Made();
    // An unrelated flag is set first to show that SetVisible changes only its own bit.
    hud.SetFlag(0x40);
    hud.SetVisible(true);
    EXPECT_TRUE(hud.IsVisible());
    hud.SetVisible(false);
    EXPECT_FALSE(hud.IsVisible());
    // The mask keeps bits 0x01 and 0x40. A result of 0x40 means hiding cleared the low bit and
    // left the other flag as it was.
    EXPECT_EQ(mWorld.API().WndGetFlags(hud.GetHandle()) & 0x41u, 0x40u);
    hud.SetPriority(7);
    EXPECT_EQ(mWorld.API().WndGetPriority(hud.GetHandle()), 7u);
    hud.SetRotation(1.25f);
    EXPECT_FLOAT_EQ(hud.GetRotation(), 1.25f);
    // HUD's getter and the window itself must agree, so the angle is really stored in the window.
    EXPECT_FLOAT_EQ(mWorld.API().WndGetRotation(hud.GetHandle()), 1.25f);
}

TEST_F(HUDTest, AlphaIsClampedAndReachesGrandchildrenOnlyWhenRecursive)
{
    struct Case {
        float given;
        float stored;
    } const cases[] = {{1.5f, 1.0f}, {-1.0f, 0.0f}, {0.25f, 0.25f}};
    for (const Case& c : cases) {
        // Three levels are needed: a recursive call that stopped at the direct children would pass
        // with only two.
        HUD root = Made();
        HUD child = Made(&root);
        HUD grandchild = Made(&child);
        // Brings all three windows to a known alpha of 0.5, which none of the cases store, so an
        // untouched window can be told from a changed one.
        root.SetColor(BXVector4(0.2f, 0.4f, 0.6f, 0.5f), true);
        root.SetAlpha(c.given, false);
        ExpectCornerAlphas(root, c.stored);
        ExpectCornerAlphas(grandchild, 0.5f);
        root.SetAlpha(c.given, true);
        ExpectCornerAlphas(child, c.stored);
        ExpectCornerAlphas(grandchild, c.stored);
        // The red set before is still there, so SetAlpha replaces the alpha without touching the
        // colour.
        EXPECT_FLOAT_EQ(grandchild.GetColor().x, 0.2f);
        root.Destroy();
    }
}

TEST_F(HUDTest, ByteColoursConvertOnAllCornersAndPackedRedIsTheLowByte)
{
    HUD hud = Made();
    // Bytes are divided by 255: 51 / 255 = 0.2 and 102 / 255 = 0.4.
    hud.SetColor(RGBA(255, 0, 51, 102), false);
    BUVector4 c[4];
    mWorld.API().WndGetColors(hud.GetHandle(), c[0], c[1], c[2], c[3]);
    for (const BUVector4& corner : c) {
        EXPECT_FLOAT_EQ(corner.x, 1.0f);
        EXPECT_FLOAT_EQ(corner.y, 0.0f);
        EXPECT_FLOAT_EQ(corner.z, 0.2f);
        EXPECT_FLOAT_EQ(corner.w, 0.4f);
    }
    EXPECT_FLOAT_EQ(hud.GetAlpha(), 0.4f);
    // From the low byte up this is 0xFF red, 0x00 green, 0x33 = 51 blue and 0x66 = 102 alpha, the
    // same colour as the byte version above. Reading it in the opposite order would give a red of
    // 0.4.
    hud.SetAlternateTextColor(2, 0x663300FFu);
    BUVector4 alternate;
    mWorld.API().TextWndGetAlternateColor(hud.GetHandle(), 2, alternate);
    EXPECT_FLOAT_EQ(alternate.x, 1.0f);
    EXPECT_FLOAT_EQ(alternate.y, 0.0f);
    EXPECT_FLOAT_EQ(alternate.z, 0.2f);
    EXPECT_FLOAT_EQ(alternate.w, 0.4f);
}

// Text windows take the raw alpha on their alternate colours, 3D windows
// keep theirs, and the walk never leaves the subtree it started from.
TEST_F(HUDTest, TreeAlphaTreatsTextAnd3DWindowsApart)
{
    HUD root = Made();
    HUD text = Made(&root);
    HUD scene = Made(&root);
    HUD deep = Made(&scene);
    HUD sibling = Made();
    text.SetAlternateTextColor(3, 0xFFFFFFFFu);
    // Made() gives five alike windows. The alternate colour above and this field of view are what
    // set the text and the 3D window apart for the alpha walk.
    mWorld.API().Wnd3DSetFOV(scene.GetHandle(), 1.0f);
    for (HUD* hud : {&root, &text, &scene, &deep, &sibling})
        hud->SetColor(BXVector4(1.0f, 1.0f, 1.0f, 0.5f), false);
    // The first pass uses a value inside 0 to 1 because the alternate colour takes it unclamped.
    // The second, at 1.5, shows that the corner alphas are clamped to 1.
    HUDUtil::SetWindowAlphaRecursive(root.GetHandle(), 0.75f);
    BUVector4 alternate;
    mWorld.API().TextWndGetAlternateColor(text.GetHandle(), 3, alternate);
    // Alternate colours are kept as bytes.
    EXPECT_NEAR(alternate.w, 0.75f, 1.0f / 255.0f);
    HUDUtil::SetWindowAlphaRecursive(root.GetHandle(), 1.5f);
    ExpectCornerAlphas(root, 1.0f);
    ExpectCornerAlphas(text, 1.0f);
    // The 3D window keeps its 0.5 but its child is set to 1, so the walk skips only the window and
    // still goes down through it.
    ExpectCornerAlphas(scene, 0.5f);
    ExpectCornerAlphas(deep, 1.0f);
    ExpectCornerAlphas(sibling, 0.5f);
}

TEST_F(HUDTest, RelativePlacementAlignsOnThePointAndKeepsTheSize)
{
    // Start puts the window's left or top edge on the point, centre its middle and end its right
    // or bottom edge. For a width of 0.1 and the point x = 0.35 that gives 0.35, 0.35 - 0.05 =
    // 0.30 and 0.35 - 0.1 = 0.25. The last case mixes two alignments to show that the axes are
    // independent.
    struct Case {
        uint32_t h;
        uint32_t v;
        float x;
        float y;
    } const cases[] = {{HUDUtil::kAlignStart, HUDUtil::kAlignStart, 0.35f, 0.55f},
                       {HUDUtil::kAlignCentre, HUDUtil::kAlignCentre, 0.30f, 0.45f},
                       {HUDUtil::kAlignEnd, HUDUtil::kAlignEnd, 0.25f, 0.35f},
                       {HUDUtil::kAlignEnd, HUDUtil::kAlignStart, 0.25f, 0.55f}};
    HUD reference = Made();
    reference.SetSizeAndPos(BURect(0.1f, 0.2f, 0.4f, 0.6f));
    for (const Case& c : cases) {
        HUD hud = Made();
        hud.SetSizeAndPos(BURect(0.0f, 0.0f, 0.1f, 0.2f));
        // Point: (0.1 + 0.05 + 0.5 * 0.4, 0.2 + 0.05 + 0.5 * 0.6) = (0.35, 0.55).
        HUDUtil::SetPosRelative(hud.GetHandle(), reference.GetHandle(), 0.5f, 0.5f, 0.05f, 0.05f, c.h, c.v);
        ExpectRect(hud.GetSizeAndPos(), BURect(c.x, c.y, 0.1f, 0.2f));
        hud.Destroy();
    }
    HUD child = Made(&reference);
    child.SetSizeAndPos(BURect(0.0f, 0.0f, 0.2f, 0.2f));
    child.CenterInParent();
    // The child's position is in the same space as its parent's and not relative to it: x = 0.1 +
    // (0.4 - 0.2) / 2 = 0.2 and y = 0.2 + (0.6 - 0.2) / 2 = 0.4.
    ExpectRect(child.GetSizeAndPos(), BURect(0.2f, 0.4f, 0.2f, 0.2f));
}

TEST_F(HUDTest, TexturesAndThreeDObjectSettings)
{
    HUD hud = Made();
    EXPECT_EQ(hud.GetTexture(), kNoResourceHandle);
    // The sprite texture is written through the window's picture record,
    // which the window gains if it had none.
    bool has2D = false;
    // Even setting no texture creates the picture record, so this call is enough to turn the flag
    // on.
    hud.SetSpriteTexture(kNoResourceHandle);
    ASSERT_TRUE(mWorld.API().WndExists(hud.GetHandle(), &has2D, nullptr, nullptr));
    EXPECT_TRUE(has2D);
    hud.ClearTexture();
    EXPECT_EQ(hud.GetTexture(), kNoResourceHandle);
    hud.Set3DObjectScale(2.5f);
    EXPECT_FLOAT_EQ(mWorld.API().Wnd3DGetScaling(hud.GetHandle()), 2.5f);
    EXPECT_EQ(hud.Get3DObject(), kNoGameObjHandle);
}

} // namespace

namespace {

constexpr StringHandle kShortText = 0x100001;
constexpr StringHandle kOverlongText = 0x100002;

class HUDTextTest : public HUDTest {
protected:
    // The API entries are plain function pointers, so their lambdas cannot capture the fixture and
    // reach it through this pointer. It is valid only between SetUp and TearDown.
    static HUDTextTest*& Current()
    {
        static HUDTextTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        Current() = this;
        mpPreviousString = gpAPIString;
        // Goes before the assignments below, which replace single entries of the table it fills.
        mString.FillNotInit();
        mString.GenerateCRC = [](const char* text) { return BUCRCGenerate(text); };
        // The short text carries its argument; the overlong one fills 1023 characters.
        mString.VFormatWString = [](char16_t* out, uint32_t capacity, StringHandle text, va_list args) -> uint32_t {
            // Kept so the test can check how much room the caller offered.
            Current()->muiCapacity = capacity;
            if (text == kOverlongText) {
                for (uint32_t i = 0; i < HUD::kTextUnits - 1; ++i)
                    out[i] = u'x';
                return HUD::kTextUnits - 1;
            }
            // Takes one int from the arguments and turns it into a single character, so only 0 to
            // 9 give a digit.
            const char16_t digit = static_cast<char16_t>(u'0' + va_arg(args, int));
            const std::u16string made = std::u16string(u"go ") + digit;
            // u16string::copy writes no terminator; the length is reported through the return
            // value.
            made.copy(out, made.size());
            return static_cast<uint32_t>(made.size());
        };
        // Works in place up to the terminator and raises only a to z.
        mString.WStrUpper = [](char16_t* text) {
            for (; *text != 0; ++text)
                if (*text >= u'a' && *text <= u'z')
                    *text = static_cast<char16_t>(*text - u'a' + u'A');
        };
        gpAPIString = &mString;
    }
    void TearDown() override
    {
        // The global must stop pointing at mString before the fixture, and mString with it, is
        // destroyed.
        gpAPIString = mpPreviousString;
        Current() = nullptr;
    }

    std::u16string Text(const HUD& hud)
    {
        // The buffer starts zeroed and the returned string ends at its first zero, so an empty
        // window reads as an empty string.
        char16_t out[HUD::kTextUnits] = {};
        mWorld.API().TextWndGetFormatedString(hud.GetHandle(), out, HUD::kTextUnits);
        return out;
    }

    APIString mString;
    APIString* mpPreviousString = nullptr;
    uint32_t muiCapacity = 0;
};

TEST_F(HUDTextTest, UppercaseTextIsFormattedRaisedAndRefusedWhenItCannotFit)
{
    HUD hud = Made();
    hud.SetString(u"before", 6);
    EXPECT_EQ(Text(hud), u"before");
    // The formatted text has 1023 characters, and the window must keep what it showed before
    // instead of taking a cut version.
    hud.SetTextUppercase(kOverlongText);
    EXPECT_EQ(Text(hud), u"before");
    hud.SetTextUppercase(kShortText, 7);
    EXPECT_EQ(Text(hud), u"GO 7");
    EXPECT_EQ(muiCapacity, HUD::kTextUnits);
    hud.ClearText();
    EXPECT_EQ(Text(hud), u"");
}

} // namespace

} // namespace HUDTest_cpp
