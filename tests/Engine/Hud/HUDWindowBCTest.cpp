// HUD windows: placement, clipping, rotation and rounding; colour
// inheritance and packing; sibling order; discardable-data uses.
#include <cmath>
#include <limits>

#include "Engine/Resources/RZRefResourceArrayRef.h"
#include "HUDTestFixture.h"

namespace HUDWindowBCTest_cpp {

namespace {

// The upper screen is 400 by 240 pixels, and the tests give positions and sizes as fractions of
// the screen or of the parent window. Helpers place a window, build its parameters and compare its
// rectangle.
class HUDWindowBCTest : public HUDTestFixture {
protected:
    HUDWindow* Placed(HUDWndHandle parent, const HUDWndParam& params)
    {
        HUDWindow* window = Hud().CreateWin(parent, params.uiPriority, 0, "w");
        window->SetWndParams(&params);
        // The shown bits are added last, on top of the flags that the parameters brought, so clip
        // and inherit flags given through At() stay set.
        window->SetFlags(window->GetFlags() | HUDWindowBC::kFlagsShown);
        return window;
    }
    static HUDWndParam At(float x, float y, float w, float h, uint32_t flags = 0)
    {
        HUDWndParam params;
        params.afPosition[0] = x;
        params.afPosition[1] = y;
        params.afPosition[2] = w;
        params.afPosition[3] = h;
        params.uiFlags = flags;
        return params;
    }
    static void ExpectRect(const float* rect, float x, float y, float w, float h, const char* what)
    {
        EXPECT_FLOAT_EQ(rect[0], x) << what;
        EXPECT_FLOAT_EQ(rect[1], y) << what;
        EXPECT_FLOAT_EQ(rect[2], w) << what;
        EXPECT_FLOAT_EQ(rect[3], h) << what;
    }
    static void SetColours(HUDWindow* window, float r, float g, float b, float a)
    {
        HUDWndParam params;
        // The current parameters are read first, because writing them back replaces the whole set
        // and would otherwise lose the window's placement. All corners get the same colour.
        window->GetWndParams(&params);
        for (auto& colour : params.aafColours) {
            colour[0] = r;
            colour[1] = g;
            colour[2] = b;
            colour[3] = a;
        }
        window->SetWndParams(&params);
    }
};

TEST_F(HUDWindowBCTest, PlacementAnchorsAndRounding)
{
    struct Case {
        const char* what;
        HUDWndParam params;
        uint32_t hAnchor, vAnchor;
        float visible[4];
    };
    // Anchor 0 is left or top, 1 the centre, 2 right or bottom. Centred: 0.2 * 400 = 80 wide, so x
    // is 200 - 40 = 160. Fractions of a pixel are rounded up: 10.01 gives 11. From -5.5 a width of
    // 20 ends at 14.5, and cut at 0 that leaves 15. A negative width reaches left from x = 200,
    // and the result still ends there.
    const Case cases[] = {
        {"centred", At(0.5f, 0.5f, 0.2f, 0.2f), 1, 1, {160, 96, 80, 48}},
        {"right, bottom", At(1.0f, 1.0f, 0.25f, 0.5f), 2, 2, {300, 120, 100, 120}},
        {"10.01 px wide", At(0.0f, 0.0f, 10.01f / 400.0f, 0.5f), 0, 0, {0, 0, 11, 120}},
        {"10.0 px wide", At(0.0f, 0.0f, 10.0f / 400.0f, 0.5f), 0, 0, {0, 0, 10, 120}},
        {"x -5.5, 20 wide", At(-5.5f / 400.0f, 0.0f, 20.0f / 400.0f, 0.5f), 0, 0, {0, 0, 15, 120}},
        {"off the screen", At(1.5f, 0.0f, 0.25f, 0.5f), 0, 0, {0, 0, 0, 0}},
        {"negative width", At(0.5f, 0.0f, -0.25f, 0.5f), 0, 0, {101, 0, 99, 120}},
    };
    // Taken by copy, since the anchors are written into the parameters and the table is const.
    for (Case c : cases) {
        c.params.uiHAnchor = c.hAnchor;
        c.params.uiVAnchor = c.vAnchor;
        HUDWindow* window = Placed(kUpper, c.params);
        window->ComputePos(true);
        ExpectRect(window->GetVisibleRect(), c.visible[0], c.visible[1], c.visible[2], c.visible[3], c.what);
        Hud().DestroyWin(window, true);
    }
}

TEST_F(HUDWindowBCTest, QuarterTurnSwapsTheVisibleSides)
{
    HUDWndParam params = At(0.25f, 0.25f, 0.5f, 0.25f);
    // A quarter turn, pi / 2, in radians.
    params.fRotation = 1.5707964f;
    HUDWindow* window = Placed(kUpper, params);
    window->ComputePos(true);
    // The computed rectangle stays unturned: 0.25 * 400 = 100, 0.25 * 240 = 60, 0.5 * 400 = 200.
    // Only the visible one takes in the rotation.
    ExpectRect(window->GetComputedRect(), 100, 60, 200, 60, "computed");
    // Turned about its centre (200, 90): 60 wide, 200 high from y -10,
    // cut at the screen's top.
    EXPECT_FLOAT_EQ(window->GetVisibleRect()[2], 60.0f);
    EXPECT_FLOAT_EQ(window->GetVisibleRect()[1], 0.0f);
    // Turned, the window reaches from y = -10 to 190, and the part above 0 is lost.
    EXPECT_FLOAT_EQ(window->GetVisibleRect()[3], 190.0f);
}

TEST_F(HUDWindowBCTest, ScreenRelativeClipAndParentClip)
{
    // In pixels the parent starts at (200, 120) and is 200 wide and 120 high. The cases below are
    // worked out from this.
    HUDWndParam parentParams = At(0.5f, 0.5f, 0.5f, 0.5f);
    parentParams.fDepth = 2.0f;
    HUDWindow* parent = Placed(kUpper, parentParams);

    HUDWndParam relative = At(0.0f, 0.0f, 0.25f, 0.25f, HUDWindowBC::kFlagScreenRelative);
    relative.fDepth = 0.5f;
    HUDWindow* screen = Placed(parent->GetHandle(), relative);
    screen->ComputePos(true);
    ExpectRect(screen->GetVisibleRect(), 0, 0, 100, 60, "screen-relative ignores the parent");
    // A screen-relative window leaves out the parent's depth of 2.0 as well. The nested window
    // below adds it: 2.0 + 0.5 = 2.5.
    EXPECT_FLOAT_EQ(screen->GetComputedDepth(), 0.5f);

    HUDWndParam nested = At(0.0f, 0.0f, 0.5f, 0.5f);
    nested.fDepth = 0.5f;
    HUDWindow* inside = Placed(parent->GetHandle(), nested);
    inside->ComputePos(true);
    ExpectRect(inside->GetVisibleRect(), 200, 120, 100, 60, "fractions of the parent");
    EXPECT_FLOAT_EQ(inside->GetComputedDepth(), 2.5f);

    // Unclipped, this window starts at (200 - 100, 120 - 60) = (100, 60) and ends at (300, 180).
    // The parent begins at (200, 120), so 100 by 60 pixels remain.
    HUDWindow* clipped = Placed(parent->GetHandle(), At(-0.5f, -0.5f, 1.0f, 1.0f, HUDWindowBC::kFlagClipToParent));
    clipped->ComputePos(true);
    ExpectRect(clipped->GetVisibleRect(), 200, 120, 100, 60, "clipped to the parent");

    HUDWndParam clipParams = At(0.0f, 0.0f, 1.0f, 1.0f, HUDWindowBC::kFlagClipRect);
    // The window fills its parent, so the clip alone sets the size: 0.5 * 200 = 100 and 0.25 * 120
    // = 30.
    clipParams.afClip[2] = 0.5f;
    clipParams.afClip[3] = 0.25f;
    HUDWindow* clip = Placed(parent->GetHandle(), clipParams);
    clip->ComputePos(true);
    ExpectRect(clip->GetVisibleRect(), 200, 120, 100, 30, "clip rectangle in the parent's fractions");
}

TEST_F(HUDWindowBCTest, ColoursInheritAndPack)
{
    HUDWindow* underRoot = Placed(kUpper, At(0, 0, 1, 1, HUDWindowBC::kFlagInheritColour));
    SetColours(underRoot, 0.5f, 0.5f, 0.5f, 1.0f);
    underRoot->ComputePos(true);
    // Red is in the top byte and alpha in the lowest. Each 0.5 packs to 0x80.
    EXPECT_EQ(underRoot->GetPackedColour(0), 0x808080FFu) << "a root's colour is not inherited";

    HUDWindow* red = Placed(kUpper, At(0, 0, 1, 1));
    SetColours(red, 1, 0, 0, 1);
    HUDWindow* tinted = Placed(red->GetHandle(), At(0, 0, 1, 1, HUDWindowBC::kFlagInheritColour));
    HUDWindow* plain = Placed(red->GetHandle(), At(0, 0, 1, 1));
    // With false a window relies on what its parent has already computed, so the parent has to
    // come before its two children.
    red->ComputePos(false);
    tinted->ComputePos(false);
    plain->ComputePos(false);
    // The child's own colour is white, as the window without the flag shows below, so multiplying
    // by the parent's leaves pure red.
    EXPECT_EQ(tinted->GetPackedColour(2), 0xFF0000FFu);
    EXPECT_EQ(plain->GetPackedColour(2), 0xFFFFFFFFu);

    HUDWindow* grand = Placed(kUpper, At(0, 0, 1, 1, HUDWindowBC::kFlagDescendantsInheritColour));
    SetColours(grand, 0, 1, 0, 1);
    HUDWindow* middle = Placed(grand->GetHandle(), At(0, 0, 1, 1));
    HUDWindow* leaf = Placed(middle->GetHandle(), At(0, 0, 1, 1));
    // With true the ancestors are computed as well: only the leaf is asked, yet the middle
    // window's colour is ready too. Neither of the two carries an inherit flag of its own.
    leaf->ComputePos(true);
    EXPECT_EQ(middle->GetPackedColour(0), 0x00FF00FFu);
    EXPECT_EQ(leaf->GetPackedColour(0), 0x00FF00FFu) << "a grandparent's 0x8000 reaches every descendant";

    // A parent without size blends at its top-left corner.
    HUDWindow* empty = Placed(kUpper, At(0, 0, 0, 0));
    SetColours(empty, 0.5f, 0.5f, 0.5f, 0.5f);
    HUDWindow* child = Placed(empty->GetHandle(), At(0, 0, 1, 1, HUDWindowBC::kFlagInheritColour));
    child->ComputePos(true);
    // White times 0.5 in each component, alpha included, gives 0x80 four times.
    EXPECT_EQ(child->GetPackedColour(1), 0x80808080u);
    const BUVector4& c = child->GetComputedColour(1);
    // Packing turns a NaN into 0, so the unpacked colour is looked at as well.
    EXPECT_FALSE(std::isnan(c.x));
}

TEST_F(HUDWindowBCTest, PackingClampsEveryComponent)
{
    const struct {
        float value;
        uint32_t packed;
    } cases[] = {{1.0f, 255}, {0.5f, 128}, {0.99999f, 255}, {0.99f, 253},
                 {0.0f, 0},   {-0.1f, 0},  {2.0f, 255},     {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(HUDWindowBC::PackComponent(c.value), c.packed) << c.value;
}

TEST_F(HUDWindowBCTest, SiblingsKeepPriorityThenAttachOrder)
{
    HUDWindow* a = Hud().CreateWin(kUpper, 5, 0, "a");
    HUDWindow* b = Hud().CreateWin(kUpper, 1, 0, "b");
    HUDWindow* c = Hud().CreateWin(kUpper, 5, 0, "c");
    auto order = [&] {
        std::vector<HUDWindow*> out;
        for (HUDWindow* w = Root(0)->GetFirstChild(); w != nullptr; w = w->GetNextSibling())
            out.push_back(w);
        return out;
    };
    // Lower priorities come first. The windows a and c share priority 5 and keep the order in
    // which they were attached.
    EXPECT_EQ(order(), (std::vector<HUDWindow*>{b, a, c}));
    a->SetPriority(5);
    EXPECT_EQ(order(), (std::vector<HUDWindow*>{b, a, c})) << "the same priority changes nothing";
    b->SetPriority(5);
    EXPECT_EQ(order(), (std::vector<HUDWindow*>{a, c, b})) << "a new priority goes behind its equals";

    HUDWndParam params;
    a->GetWndParams(&params);
    EXPECT_EQ(params.uiParent, HUDWindowBC::kUpperRoot);
    params.uiFlags = 0;
    // The visible bit is set first, because the check is that parameters with flags 0 do not clear
    // it.
    a->SetFlags(a->GetFlags() | HUDWindowBC::kFlagVisible);
    a->SetWndParams(&params);
    EXPECT_TRUE(a->IsShown()) << "flags 0 keep 0x1";
    EXPECT_NE(a->GetFlags() & HUDWindowBC::kFlagRunTime, 0u);
}

// A window never hangs under itself or its descendants.
TEST_F(HUDWindowBCTest, AttachingUnderADescendantIsRefused)
{
    HUDWindow* a = Hud().CreateWin(kUpper, 0, 0, "a");
    HUDWindow* b = Hud().CreateWin(a->GetHandle(), 0, 0, "b");
    HUDWindow* c = Hud().CreateWin(b->GetHandle(), 0, 0, "c");
    // The windows form the chain a, b, c. Hanging a under c would close it to a ring, so the call
    // must change nothing: a stays under the root and c stays without children.
    c->AddChild(a, true);
    a->AddChild(a, true);
    EXPECT_EQ(a->GetParent(), Root(0));
    EXPECT_EQ(c->GetFirstChild(), nullptr);
    EXPECT_EQ(a->GetScreen(), 0u);
    // Only a direct child can be removed, and c is a grandchild of a.
    EXPECT_FALSE(a->RemoveChild(c));
    EXPECT_TRUE(b->RemoveChild(c));
    EXPECT_EQ(c->GetParent(), nullptr);
    // Without its parent the window may have another inherited colour, so it must be computed
    // afresh.
    EXPECT_TRUE(c->IsColourDirty());
}

// Gives a window a counted resource array and watches how showing, hiding and destroying the
// window change the array's load count.
class HUDWindowUsesTest : public HUDWindowBCTest {
protected:
    void SetUp() override
    {
        HUDWindowBCTest::SetUp();
        mArray = RZRefResourceArrayRef::Create();
        ASSERT_NE(mArray, nullptr);
    }
    void TearDown() override
    {
        // Gives back the fixture's own reference, which kept the array readable after the windows
        // using it were gone.
        mArray->ReleaseRef();
        HUDWindowBCTest::TearDown();
    }
    // The array's loads outstanding.
    int Loads() { return mArray->GetArray().GetLoadCount(); }
    HUDWindow* WithArray(HUDWndHandle parent)
    {
        HUDWindow* window = Hud().CreateWin(parent, 0, 0, "r");
        HUDWindow* holder = Hud().CreateWin(kLower, 0, 0, "h");
        // The holder's array is shared with the window, then the holder goes.
        mArray->AddRef();
        HUDWindowArrayHolder::Set(*holder, mArray);
        window->ShareArrays(*holder);
        Hud().DestroyWin(holder, true);
        return window;
    }

    struct HUDWindowArrayHolder : HUDWindow {
        static void Set(HUDWindow& window, RZRefResourceArrayRef* array)
        {
            static_cast<HUDWindowArrayHolder&>(window).mpResources = array;
        }
    };

    RZRefResourceArrayRef* mArray = nullptr;
};

TEST_F(HUDWindowUsesTest, ShowingAndHidingCountUses)
{
    HUDWindow* window = WithArray(kUpper);
    EXPECT_EQ(window->GetUseCount(), 0);
    window->SetFlags(window->GetFlags() | HUDWindowBC::kFlagVisible);
    EXPECT_EQ(window->GetUseCount(), 1);
    EXPECT_EQ(Loads(), 1) << "shown: one load request";
    // Uses change only when the window goes from hidden to shown or back, not each time its flags
    // are written.
    window->SetFlags(window->GetFlags() | HUDWindowBC::kFlagBackground);
    EXPECT_EQ(Loads(), 1) << "still shown: no second request";
    window->SetFlags(window->GetFlags() & ~HUDWindowBC::kFlagVisible);
    EXPECT_EQ(window->GetUseCount(), 0);
    EXPECT_EQ(Loads(), 0) << "hidden: unloaded at 0";
    window->SetFlags(window->GetFlags() | HUDWindowBC::kFlagVisible);
    EXPECT_EQ(Loads(), 1) << "shown again: reloaded";
    // Adds a second use on top of the one for being shown, and marks the window with a flag.
    window->LoadUsedResourcesDiscardableData(true);
    EXPECT_EQ(window->GetUseCount(), 2);
    EXPECT_NE(window->GetFlags() & HUDWindowBC::kFlagLoadedAtOnce, 0u);
    Hud().DestroyWin(window, true);
    // The window is gone, but the fixture still holds the array, so its count can be read.
    EXPECT_EQ(Loads(), 0) << "destruction gives back both uses";
}

TEST_F(HUDWindowUsesTest, RootsReleaseNothing)
{
    EXPECT_TRUE(Root(0)->IsShown());
    EXPECT_EQ(Root(0)->GetUseCount(), 1) << "shown at construction";
    // With no array there is nothing to wait for, so the data counts as loaded.
    EXPECT_TRUE(Root(0)->IsUsedResourcesDiscardableDataLoaded()) << "no array";
}

} // namespace

} // namespace HUDWindowBCTest_cpp
