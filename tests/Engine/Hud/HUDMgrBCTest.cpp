// The HUD manager: run-time window handles and their table, creation,
// copies and destruction, hit testing, package names and their removal.
#include <atomic>
#include <thread>

#include "BaseUtils/Math/BURect.h"
#include "Engine/Hud/HUD2DWindow.h"
#include "Engine/Hud/HUD3DWindow.h"
#include "Engine/Hud/HUDTextWindow.h"
#include "HUDTestFixture.h"

namespace HUDMgrBCTest_cpp {

namespace {

// The top bit marks a run-time handle. Below it come the table entry from bit 16 up and a check
// count in the low 16 bits, so 0x80010001 is entry 1 with count 1.
constexpr HUDWndHandle kRunTime = 0x80000000u;

// Adds nothing to the shared HUD fixture; it only gives these tests a suite name of their own.
class HUDMgrBCTest : public HUDTestFixture {};

TEST_F(HUDMgrBCTest, HandlesNameTheirEntryAndCheckCount)
{
    HUDWindow* first = Hud().CreateWin(kUpper, 0, 3, "a");
    ASSERT_NE(first, nullptr);
    // The shift binds tighter than the or, so this is 0x80000001: entry 0, and a count that starts
    // at 1 and not 0.
    EXPECT_EQ(first->GetHandle(), kRunTime | 0u << 16 | 1u);
    EXPECT_EQ(Hud().GetWin(first->GetHandle()), first);
    EXPECT_EQ(first->GetParent(), Root(0));
    EXPECT_EQ(first->GetOwnerPackage(), 3u);
    // Created active and hidden, flagged run-time.
    EXPECT_EQ(first->GetFlags() & (HUDWindowBC::kFlagRunTime | HUDWindowBC::kFlagsShown),
              HUDWindowBC::kFlagRunTime | HUDWindowBC::kFlagActive);
    HUDWindow* second = Hud().CreateWin(first->GetHandle(), 0, 3, "b");
    // The next window takes the next entry but has a count of its own: 0x80010001.
    EXPECT_EQ(second->GetHandle(), kRunTime | 1u << 16 | 1u);

    // Saved before the destruction, since neither window may be read afterwards.
    const HUDWndHandle old = first->GetHandle(), oldChild = second->GetHandle();
    EXPECT_TRUE(Hud().DestroyWin(first, true));
    EXPECT_EQ(Hud().GetWin(old), nullptr) << "a stale handle finds nothing";
    EXPECT_EQ(Hud().GetWin(oldChild), nullptr) << "a run-time child of the same owner goes too";
    // The last freed entry is searched next, with the next check count.
    HUDWindow* again = Hud().CreateWin(kLower, 0, 3, "c");
    // Entry 0 comes back with count 2, so the old handle 0x80000001 still finds nothing. Getting
    // entry 0 and not 1 also shows that the child's entry was freed before its parent's.
    EXPECT_EQ(again->GetHandle(), kRunTime | 0u << 16 | 2u);
    EXPECT_EQ(Hud().GetWin(again->GetHandle()), again);
}

TEST_F(HUDMgrBCTest, HandlesThatDoNotResolveGiveNull)
{
    // Each row fails for a different reason. For example, 1024 << 16 with count 1 gives
    // 0x84000001, one entry past the last valid one, 1023. The last row lacks the top bit, so it
    // is looked up as window 2 of package 7.
    const struct {
        HUDWndHandle handle;
        const char* what;
    } cases[] = {
        {0xFFFFFFFFu, "none"},
        {kRunTime | 1024u << 16 | 1u, "entry past the table"},
        {kRunTime | 5u << 16 | 1u, "free entry"},
        {kRunTime | 0u << 16 | 0u, "count 0"},
        {7u << 16 | 2u, "package not loaded"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hud().GetWin(c.handle), nullptr) << c.what;
    EXPECT_EQ(Hud().GetWin(kUpper), Root(0));
    EXPECT_EQ(Hud().GetWin(kLower), Root(1));
    // A parent that does not resolve makes creation fail; no window without a parent is left
    // behind.
    EXPECT_EQ(Hud().CreateWin(0xFFFFFFFFu, 0, 0, "x"), nullptr);
}

TEST_F(HUDMgrBCTest, CheckCountsWrapFrom65535ToOne)
{
    HUDWndHandle handle = 0;
    // Each window is destroyed before the next is made, so the same entry is reused and only its
    // check count rises.
    for (unsigned i = 0; i < HUDMgrBC::kMaxCheckCount; ++i) {
        HUDWindow* window = Hud().CreateWin(kUpper, 0, 0, "w");
        handle = window->GetHandle();
        Hud().DestroyWin(window, true);
    }
    // Entry 0 with the highest count, 65535. One more reuse has to wrap.
    EXPECT_EQ(handle, kRunTime | 0xFFFFu);
    // Count 0 is skipped on wrapping: entry 0 with count 0 would be the bare run-time bit, which
    // is what a window without an entry carries.
    EXPECT_EQ(Hud().CreateWin(kUpper, 0, 0, "w")->GetHandle(), kRunTime | 1u);
}

// The 1025th window is made, attached and drawn, but never found; its
// destruction leaves the table alone.
TEST_F(HUDMgrBCTest, AFullTableGivesTheBareRunTimeBit)
{
    // Uses up each entry of the table, so the next window has to do without one.
    for (unsigned i = 0; i < HUDMgrBC::kTableSize; ++i)
        ASSERT_NE(Hud().CreateWin(kUpper, 0, 0, "w"), nullptr);
    EXPECT_EQ(Hud().GetFreeCount(), 0u);
    HUDWindow* extra = Shown(kUpper, 0.0f, 0.0f, 0.5f, 0.5f);
    // The bare bit reads as entry 0 with count 0. No window in the table has that count, so this
    // handle can't be mistaken for the window in entry 0.
    EXPECT_EQ(extra->GetHandle(), kRunTime);
    EXPECT_EQ(extra->GetParent(), Root(0));
    EXPECT_TRUE(extra->WillRender());
    EXPECT_EQ(Hud().GetWin(kRunTime), nullptr);
    // Destruction goes by the window pointer and still succeeds. It must not free entry 0, which
    // the handle seems to name; the free count of 0 and the lookup below check that.
    EXPECT_TRUE(Hud().DestroyWin(extra, true));
    EXPECT_EQ(Hud().GetFreeCount(), 0u);
    EXPECT_NE(Hud().GetWin(kRunTime | 1u), nullptr) << "entry 0 keeps its window";
}

TEST_F(HUDMgrBCTest, DestroyTakesOnlyWhatBelongsToTheWindow)
{
    // A child goes with its parent when both have the same package and, if only run-time windows
    // are asked for, the child is one itself. The field destroyed holds that outcome; otherwise
    // the child is detached and lives on.
    struct Case {
        const char* what;
        unsigned childPackage;
        bool childRunTime;
        bool onlyRunTime;
        bool destroyed;
    } cases[] = {
        {"same package, any window", 4, false, false, true},
        {"same package, run-time window, run-time only", 4, true, true, true},
        {"other package", 5, true, false, false},
        {"same package's window, run-time only", 4, false, true, false},
    };
    for (const Case& c : cases) {
        HUDWindow* parent = Hud().CreateWin(kUpper, 0, 4, "p");
        HUDWindow* child = nullptr;
        if (c.childRunTime) {
            child = Hud().CreateWin(parent->GetHandle(), 0, c.childPackage, "c");
        } else {
            // A package window: handle package << 16 | index.
            child = new HUDWindow;
            HUDWndParam params;
            // Without the top bit this is a package handle, 0x40000 for package 4, and the window
            // takes no entry in the run-time table.
            params.hWnd = c.childPackage << 16;
            child->InitWndParams(params);
            parent->AddChild(child, true);
        }
        // Read now because the child may be gone after DestroyWin.
        const HUDWndHandle childHandle = child->GetHandle();
        // Taken after both windows exist, so the difference below counts only what the destruction
        // gives back.
        const unsigned freeBefore = Hud().GetFreeCount();
        EXPECT_TRUE(Hud().DestroyWin(parent, c.onlyRunTime)) << c.what;
        const unsigned freed = Hud().GetFreeCount() - freeBefore;
        // The parent gives back one entry, and a destroyed run-time child a second. In the first
        // row the child is destroyed too but held no entry, so the count stays 1.
        EXPECT_EQ(freed, c.destroyed && c.childRunTime ? 2u : 1u) << c.what;
        // The child may only be touched when it is expected to have survived.
        if (!c.destroyed) {
            EXPECT_EQ(child->GetParent(), nullptr) << c.what << ": detached, alive";
            if (c.childRunTime) {
                EXPECT_EQ(Hud().GetWin(childHandle), child) << c.what;
            }
            // A detached child has no parent left to take it along, so the test destroys it before
            // the next row.
            Hud().DestroyWin(child, false);
        }
    }
    EXPECT_FALSE(Hud().DestroyWin(nullptr, false));
    // After the four rows the table is completely free again, so no entry was lost on the way.
    EXPECT_EQ(Hud().GetFreeCount(), HUDMgrBC::kTableSize);
}

TEST_F(HUDMgrBCTest, DestroyWinFromPackageFindsItsWindowsAtAnyDepth)
{
    // The window of package 2 hangs below one of package 1, so a search that stopped at foreign
    // windows would miss it.
    HUDWindow* other = Hud().CreateWin(kUpper, 0, 1, "other");
    HUDWindow* deep = Hud().CreateWin(other->GetHandle(), 0, 2, "deep");
    HUDWindow* top = Hud().CreateWin(kLower, 0, 2, "top");
    const HUDWndHandle deepHandle = deep->GetHandle(), topHandle = top->GetHandle();
    Hud().DestroyWinFromPackage(2);
    EXPECT_EQ(Hud().GetWin(deepHandle), nullptr);
    EXPECT_EQ(Hud().GetWin(topHandle), nullptr);
    EXPECT_EQ(Hud().GetWin(other->GetHandle()), other);
    // The destroyed child is also taken out of its parent's list, so the surviving window keeps no
    // pointer to it.
    EXPECT_EQ(other->GetFirstChild(), nullptr);
}

// A copy starts hidden, keeps the source's placement and attributes, and
// names the first copied window as its template.
TEST_F(HUDMgrBCTest, CopiesAreHiddenAndNameTheFirstSource)
{
    // The source is shown, has priority 7 and can be hit, so the checks below tell what a copy
    // takes over and what it resets.
    HUDWindow* source = Shown(kUpper, 0.1f, 0.2f, 0.3f, 0.4f, 7, HUDWindowBC::kFlagHitTestable);
    source->SetNameCRC(0xABCD);
    source->Create2DAttribute();
    source->CreateTextAttribute();
    // The 3D attribute sits on the child alone, to show that attributes are copied window by
    // window and not merged into the top one.
    Hud().CreateWin(HUD_WND_TYPE_3D, source->GetHandle(), 2, 0, "child");

    HUDWindow* copy = Hud().CopyWin(source, kLower);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->IsShown());
    EXPECT_EQ(copy->GetPriority(), 7u);
    EXPECT_EQ(copy->GetParent(), Root(1));
    // The source's name becomes the copy's template, while the copy itself gets no name.
    EXPECT_EQ(copy->GetTemplateCRC(), 0xABCDu);
    EXPECT_EQ(copy->GetNameCRC(), HUDWindowBC::kNoName);
    EXPECT_NE(copy->GetFlags() & HUDWindowBC::kFlagHitTestable, 0u);
    HUDWndParam a, b;
    source->GetWndParams(&a);
    copy->GetWndParams(&b);
    EXPECT_FLOAT_EQ(b.afPosition[3], 0.4f);
    EXPECT_NE(copy->Get2DAttribute(), nullptr);
    EXPECT_NE(copy->GetTextAttribute(), nullptr);
    EXPECT_EQ(copy->Get3DAttribute(), nullptr);
    ASSERT_NE(copy->GetFirstChild(), nullptr);
    EXPECT_NE(copy->GetFirstChild()->Get3DAttribute(), nullptr);

    HUDWindow* copyOfCopy = Hud().CopyWin(copy, kLower);
    // The first copy has no name to pass on, so its own template is handed down and still leads to
    // the first source.
    EXPECT_EQ(copyOfCopy->GetTemplateCRC(), 0xABCDu);
}

TEST_F(HUDMgrBCTest, TypedCreationGivesOneAttribute)
{
    const struct {
        HUDWndTypesDeprecated_e type;
        bool text, twoD, threeD;
    } cases[] = {{HUD_WND_TYPE_NONE, false, false, false},
                 {HUD_WND_TYPE_TEXT, true, false, false},
                 {HUD_WND_TYPE_2D, false, true, false},
                 {HUD_WND_TYPE_3D, false, false, true},
                 {HUDWndTypesDeprecated_e(9), false, false, false}};
    // The type only decides which attribute is added. A value outside the known ones, such as 9,
    // still gives a plain window.
    for (const auto& c : cases) {
        HUDWindow* window = Hud().CreateWin(c.type, kUpper, 0, 0, "t");
        EXPECT_EQ(window->GetTextAttribute() != nullptr, c.text) << c.type;
        EXPECT_EQ(window->Get2DAttribute() != nullptr, c.twoD) << c.type;
        EXPECT_EQ(window->Get3DAttribute() != nullptr, c.threeD) << c.type;
    }
    // The default window carries the three attributes at once and has no parent, so it belongs to
    // neither screen's tree.
    HUDWindow* def = Hud().GetDefaultWindow();
    EXPECT_NE(def->GetTextAttribute(), nullptr);
    EXPECT_NE(def->Get2DAttribute(), nullptr);
    EXPECT_NE(def->Get3DAttribute(), nullptr);
    EXPECT_EQ(def->GetParent(), nullptr);
}

// Run-time windows get the wide-screen flag on a screen at least 1.6 wide.
TEST_F(HUDMgrBCTest, WideScreenFlagFollowsTheScreensAspect)
{
    // The upper screen is 400 / 240, about 1.67, and passes the limit of 1.6; the lower one is 320
    // / 240, about 1.33, and does not.
    EXPECT_NE(Hud().CreateWin(kUpper, 0, 0, "u")->GetFlags() & HUDWindowBC::kFlagWideScreen, 0u);
    EXPECT_EQ(Hud().CreateWin(kLower, 0, 0, "l")->GetFlags() & HUDWindowBC::kFlagWideScreen, 0u);
}

TEST_F(HUDMgrBCTest, HitTestTakesTheTopMostHitTestableWindow)
{
    const uint32_t hit = HUDWindowBC::kFlagHitTestable;
    // The two windows overlap between 0.25 and 0.5, so (0.3, 0.3) lies in both and priority
    // decides, while (0.1, 0.1) lies in this one only.
    HUDWindow* low = Shown(kUpper, 0.0f, 0.0f, 0.5f, 0.5f, 1, hit);
    HUDWindow* high = Shown(kUpper, 0.25f, 0.25f, 0.5f, 0.5f, 2, hit);
    EXPECT_EQ(Hud().HitTest(BUVector2(0.3f, 0.3f), SCREEN_TOP), high) << "higher priority";
    EXPECT_EQ(Hud().HitTest(BUVector2(0.1f, 0.1f), SCREEN_TOP), low);
    // Has the same rectangle and priority as the window before it, which leaves the order of
    // attachment to decide.
    HUDWindow* later = Shown(kUpper, 0.25f, 0.25f, 0.5f, 0.5f, 2, hit);
    EXPECT_EQ(Hud().HitTest(BUVector2(0.3f, 0.3f), SCREEN_TOP), later) << "equal priority: attached later";
    later->SetFlags(later->GetFlags() & ~HUDWindowBC::kFlagVisible);
    EXPECT_EQ(Hud().HitTest(BUVector2(0.3f, 0.3f), SCREEN_TOP), high) << "hidden windows are not hit";
    // A window rounded to no width is not hit, a child of a hit window is.
    Shown(high->GetHandle(), 0.0f, 0.0f, 0.0005f / 200.0f, 1.0f, 0, hit);
    // The narrow child is 0.0005 of a pixel wide, since its parent is 0.5 * 400 = 200 pixels wide.
    // The point lies exactly on its left edge, which would count as a hit if an empty width were
    // accepted.
    EXPECT_EQ(Hud().HitTest(BUVector2(0.25f, 0.3f), SCREEN_TOP), high);
    // A child's fractions are relative to its parent, which spans 0.25 to 0.75, so this one covers
    // 0.5 to 0.75 of the screen. It wins with priority 0 over its parent's 2: priorities do not
    // rank a child against its parent.
    HUDWindow* child = Shown(high->GetHandle(), 0.5f, 0.5f, 0.5f, 0.5f, 0, hit);
    EXPECT_EQ(Hud().HitTest(BUVector2(0.7f, 0.7f), SCREEN_TOP), child);
    EXPECT_EQ(Hud().HitTest(BUVector2(0.9f, 0.9f), SCREEN_TOP), nullptr);
}

// The point is a fraction of the screen: (0.5, 0.5) of the lower screen is
// pixel (160, 120), edges included.
TEST_F(HUDMgrBCTest, HitTestScalesByTheScreensPixels)
{
    HUDWindow* corner = Shown(kLower, 0.0f, 0.0f, 160.0f / 320.0f, 0.5f, 0, HUDWindowBC::kFlagHitTestable);
    EXPECT_EQ(Hud().HitTest(BUVector2(0.5f, 0.5f), SCREEN_BOTTOM), corner);
    // 0.51 * 320 is pixel 163.2, past the right edge at 160.
    EXPECT_EQ(Hud().HitTest(BUVector2(0.51f, 0.5f), SCREEN_BOTTOM), nullptr);
    // The window hangs under the lower root, so the same fractions on the upper screen find
    // nothing.
    EXPECT_EQ(Hud().HitTest(BUVector2(0.5f, 0.5f), SCREEN_TOP), nullptr);
}

TEST_F(HUDMgrBCTest, RemovingAPackageTakesOnlyItsNames)
{
    // Strings keep their package from bit 20 up, windows and 3D objects from bit 16. The two
    // numbers are chosen to collide: 3 << 20 and 0x30 << 16 are both 0x300000, so a removal using
    // the wrong shift would take the other package's names.
    constexpr unsigned p = 3, q = 0x30;
    Hud().AddString(0x51, p << 20 | 1u << 16 | 2u);
    Hud().AddString(0x61, q << 20 | 2u);
    Hud().AddWindow(0x52, p << 16 | 4u);
    Hud().AddWindow(0x62, q << 16 | 4u);
    // The handle is 0x70030000. Shifting it by 16 gives 0x7003, which only matches package 3 once
    // the upper bits are masked off.
    Hud().AddWindow(0x72, 0x7u << 28 | p << 16);
    Hud().Add3DObj(0x53, p << 16);
    Hud().Add3DObj(0x63, q << 16 | 1u);
    Hud().RemoveCRCFromPak(p);
    uint32_t handle = 0;
    EXPECT_FALSE(Hud().FindString(0x51, handle));
    EXPECT_FALSE(Hud().FindWindow(0x52, handle));
    EXPECT_FALSE(Hud().FindWindow(0x72, handle)) << "bits 28-30 are not the package's";
    EXPECT_FALSE(Hud().Find3DObj(0x53, handle));
    // The lookup has to succeed before the handle is compared, so a failure ends the test here.
    ASSERT_TRUE(Hud().FindString(0x61, handle));
    EXPECT_EQ(handle, q << 20 | 2u);
    ASSERT_TRUE(Hud().FindWindow(0x62, handle));
    EXPECT_EQ(handle, q << 16 | 4u);
    ASSERT_TRUE(Hud().Find3DObj(0x63, handle));
    EXPECT_EQ(handle, q << 16 | 1u);
    // A name entered again takes the new handle.
    Hud().AddWindow(0x62, q << 16 | 9u);
    ASSERT_TRUE(Hud().FindWindow(0x62, handle));
    EXPECT_EQ(handle, q << 16 | 9u);
    Hud().RemoveCRCFromPak(q);
    // Zero also shows that entering 0x62 twice replaced its handle and left no second entry
    // behind.
    EXPECT_EQ(Hud().GetStringCount() + Hud().GetWindowCount() + Hud().Get3DObjCount(), 0);
}

// A loading thread enters names while the main thread looks them up.
TEST_F(HUDMgrBCTest, NamesEnteredByALoadingThreadAreFoundOnTheMainThread)
{
    constexpr unsigned kNames = 2000;
    // Tells the main thread how many names are ready; it only looks up names below this number.
    std::atomic<unsigned> entered{0};
    std::thread loader([&] {
        for (unsigned i = 0; i < kNames; ++i) {
            Hud().AddWindow(0x1000 + i, 9u << 16 | i);
            // Stored after AddWindow returns, so a name counted here is already in the table. The
            // other order would let the main thread look for a name not yet entered.
            entered.store(i + 1);
        }
    });
    unsigned found = 0;
    while (found < kNames) {
        // Read once per round, so the inner loop has a fixed end while the loader goes on adding.
        const unsigned ready = entered.load();
        for (; found < ready; ++found) {
            uint32_t handle = 0;
            ASSERT_TRUE(Hud().FindWindow(0x1000 + found, handle));
            ASSERT_EQ(handle, 9u << 16 | found);
        }
    }
    // The loader must be finished before the names are counted and before the counter it refers to
    // goes out of scope.
    loader.join();
    EXPECT_EQ(Hud().GetWindowCount(), int32_t(kNames));
    Hud().RemoveCRCFromPak(9);
}

// A text formatted from a handle (here one no table holds: an empty text)
// is formatted again; a text set directly is left alone.
TEST_F(HUDMgrBCTest, LanguageChangeReachesEveryLocalisedText)
{
    // The parent's text is set directly and its child's comes from a handle, so the child is only
    // reached if the walk goes on below a window that needs no change.
    HUDWindow* parent = Hud().CreateWin(HUD_WND_TYPE_TEXT, kUpper, 0, 0, "p");
    HUDWindow* child = Hud().CreateWin(HUD_WND_TYPE_TEXT, parent->GetHandle(), 0, 0, "c");
    HUDWindow* lower = Hud().CreateWin(HUD_WND_TYPE_TEXT, kLower, 0, 0, "l");
    parent->GetTextAttribute()->SetString(u"OLD");
    child->GetTextAttribute()->SetText(0x00F00000u, true, {});
    lower->GetTextAttribute()->SetText(0x00F00000u, true, {});
    // Setting the texts may already have raised this mark. It is lowered here so that a raised one
    // can only come from the language change.
    for (HUDWindow* window : {parent, child, lower})
        window->SetStringChanged(false);
    Hud().UpdateActiveLanguage();
    EXPECT_FALSE(parent->IsStringChanged());
    EXPECT_TRUE(child->IsStringChanged());
    EXPECT_TRUE(lower->IsStringChanged());
    // The directly set text keeps its content as well as its mark.
    EXPECT_EQ(parent->GetTextAttribute()->GetText()[0], u'O');
}

} // namespace

} // namespace HUDMgrBCTest_cpp
