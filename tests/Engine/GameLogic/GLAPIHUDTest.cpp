// The window slots of the HUD family: handles, flags, colours, the
// parameter records (full and older), creation into the run-time table,
// the tree, copies, hit tests and name look-ups.
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "../Hud/HUDTestFixture.h"
#include "BaseUtils/Math/BURect.h"
#include "BaseUtils/Math/BUVector2.h"
#include "BaseUtils/Math/BUVector4.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/HUDWndParam_Deprecated.h"
#include "Engine/Hud/HUD2DWindow.h"
#include "Engine/Hud/HUDAlignment.h"
#include "Engine/Hud/HUDTextWindow.h"
#include "GLFakeEngine.h"
#include "GLParamBlockTestSupport.h"

namespace GLAPIHUDTest_cpp {

namespace {

// Makes windows through the API under the two root windows and checks what the API returns against
// the HUD manager's own windows. A handle made at run time carries a table slot and a serial, and
// several tests depend on a destroyed window's handle no longer resolving. Window records are
// structures whose size field decides which parts are read or written. A second fixture, on a
// different engine base, loads parameter blocks from a chunk into a window.
constexpr HUDWndHandle kNone = 0xFFFFFFFFu;
constexpr uint32_t kSlotBits = 0x7FFF;
// A run-time handle is bit 31, then 15 bits of slot, then 16 bits of serial. For 0x80050002 the
// shift gives 0x8005, the mask leaves slot 5, and the low half is serial 2.
constexpr unsigned kSlotShift = 16;
constexpr uint32_t kSerialMask = 0xFFFF;

class GLAPIHUDTest : public HUDTestFixture {
protected:
    void SetUp() override
    {
        HUDTestFixture::SetUp();
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
    }

    HUDWndHandle Make(HUDWndHandle parent = kUpper, uint32_t priority = 0)
    {
        return mpAPI->CreateWnd(parent, priority);
    }

    // Compares component by component, so a failure names the one that differs, and allows the few
    // units of float rounding that EXPECT_FLOAT_EQ accepts.
    static void ExpectColour(const BUVector4& actual, const BUVector4& expected)
    {
        EXPECT_FLOAT_EQ(actual.x, expected.x);
        EXPECT_FLOAT_EQ(actual.y, expected.y);
        EXPECT_FLOAT_EQ(actual.z, expected.z);
        EXPECT_FLOAT_EQ(actual.w, expected.w);
    }
    // Records hold a colour as four plain floats; this overload wraps them for the comparison
    // above.
    static void ExpectColour(const float* actual, const BUVector4& expected)
    {
        ExpectColour(BUVector4(actual[0], actual[1], actual[2], actual[3]), expected);
    }

    GLAPIHUD mFamily;
    APIHUD* mpAPI = nullptr;
};

TEST_F(GLAPIHUDTest, EverySlotIsFilledAndCounted)
{
    // An exact count, so adding or dropping a slot in the family has to be matched here.
    EXPECT_EQ(mFamily.GetAPISize(), 114u);
}

// Arguments 3 and 4 are exchanged on the way in and out, so the pair reads
// back as given while the record shows the window's own order.
TEST_F(GLAPIHUDTest, ColoursSwapTheLastTwoArgumentsBothWays)
{
    const HUDWndHandle h = Make();
    const BUVector4 a(0.1f, 0.2f, 0.3f, 0.4f), b(0.5f, 0.6f, 0.7f, 0.8f), c(0.9f, 0.0f, 0.1f, 0.2f),
        d(0.3f, 0.4f, 0.5f, 0.6f);
    // Run before the colours are set, so no position pass comes between WndSetColors and the dirty
    // check.
    Hud().GetWin(h)->ComputePos(false);
    mpAPI->WndSetColors(h, a, b, c, d);
    EXPECT_TRUE(Hud().GetWin(h)->IsColourDirty());
    BUVector4 ra, rb, rc, rd;
    mpAPI->WndGetColors(h, ra, rb, rc, rd);
    ExpectColour(ra, a);
    ExpectColour(rb, b);
    ExpectColour(rc, c);
    ExpectColour(rd, d);
    HUDWndParam params;
    // Each part of a window has its own pointer, and a null one leaves that part out of the call.
    // Here just the window's own record is asked for.
    ASSERT_TRUE(mpAPI->WndGetParam(h, &params, nullptr, nullptr, nullptr));
    ExpectColour(params.aafColours[0], a);
    ExpectColour(params.aafColours[1], b);
    // The third colour given, c, sits at index 3 of the record and the fourth, d, at index 2.
    ExpectColour(params.aafColours[2], d);
    ExpectColour(params.aafColours[3], c);
}

// The protected bits survive a record; Activate alone changes bit 0x1. A
// record of 140 bytes carries no depth and leaves the window's alone.
TEST_F(GLAPIHUDTest, SetParamKeepsProtectedFlagsAndDepthNeedsTheFullRecord)
{
    const HUDWndHandle h = Make();
    // Activated first, because the record below has flag word 0x2 without bit 0x1. The window must
    // still be active after it.
    mpAPI->Activate(h, true);
    EXPECT_TRUE(mpAPI->IsActive(h));
    HUDWndParam params;
    params.uiFlags = 0x2;
    params.fDepth = 0.25f;
    ASSERT_TRUE(mpAPI->WndSetParam(h, &params, nullptr, nullptr, nullptr));
    const uint32_t flags = mpAPI->WndGetFlags(h);
    // 0x481 is 0x1, 0x80 and 0x400. The mask 0x180481 also covers 0x80000 and 0x100000, which must
    // still be clear. The record's own 0x2 is taken over.
    EXPECT_EQ(flags & 0x180481u, 0x481u) << "active, run-time and made-at-run-time stay";
    EXPECT_EQ(flags & 0x2u, 0x2u);
    EXPECT_TRUE(mpAPI->IsActive(h));

    // The size field tells the call how much of the record to use. Depth 0.75 lies past this size
    // and is ignored, so 0.25 reads back, while position 0.5 shows that the rest was applied.
    params.uiSize = HUDWndParam::kSizeWithoutDepth;
    params.fDepth = 0.75f;
    params.afPosition[0] = 0.5f;
    mpAPI->WndSetParam(h, &params, nullptr, nullptr, nullptr);
    HUDWndParam read;
    mpAPI->WndGetParam(h, &read, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(read.fDepth, 0.25f);
    EXPECT_FLOAT_EQ(read.afPosition[0], 0.5f);

    mpAPI->Activate(h, false);
    EXPECT_EQ(mpAPI->WndGetFlags(h) & 0x1u, 0u);
    EXPECT_FALSE(mpAPI->IsActive(h));
    // Unlike a record, the flag calls can change bit 0x1 directly.
    mpAPI->WndAddFlags(h, 0x1);
    EXPECT_TRUE(mpAPI->IsActive(h));
    mpAPI->WndRemoveFlags(h, 0x1);
    EXPECT_FALSE(mpAPI->IsActive(h));
}

// IsActive needs the bit set on every window made at run time as well.
TEST_F(GLAPIHUDTest, IsActiveNeedsTheRunTimeMark)
{
    const HUDWndHandle h = Make();
    HUDWindow* window = Hud().GetWin(h);
    // Writes the whole flag word, which takes away the 0x400 mark set at creation.
    window->SetFlags(HUDWindowBC::kFlagVisible);
    EXPECT_EQ(mpAPI->WndGetFlags(h) & 0x400u, 0u);
    EXPECT_FALSE(mpAPI->IsActive(h));
}

TEST_F(GLAPIHUDTest, HandlesThatNameNothingGiveDefaults)
{
    const HUDWndHandle live = Make();
    // Destroying the parent takes this window with it, which the "destroyed child" case checks
    // through the child's own handle.
    const HUDWndHandle child = Make(live);
    mpAPI->DestroyWnd(live);
    struct Case {
        const char* name;
        HUDWndHandle handle;
        bool exists;
    };
    // Slot 1024 is the first past a table numbered 0 to 1023; the shift binds tighter than the
    // bitwise or, so the handle is 0x84000001. 0x00050003 has bit 31 clear and so names window 3
    // of package 5, which is not entered.
    const Case cases[] = {
        {"none", kNone, false},
        {"upper root", kUpper, true},
        {"lower root", kLower, true},
        {"stale run-time serial", live, false},
        {"destroyed child", child, false},
        {"run-time slot past the table", 0x80000000u | 1024u << kSlotShift | 1u, false},
        {"package window of no package", 0x00050003u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as true, so a call that wrote false for an unknown handle would be noticed.
        bool has2D = true;
        EXPECT_EQ(mpAPI->WndExists(c.handle, &has2D, nullptr, nullptr), c.exists);
        // The defaults below hold just for handles that name nothing, so the two roots stop here.
        if (c.exists)
            continue;
        EXPECT_TRUE(has2D) << "out-arguments are untouched";
        EXPECT_EQ(mpAPI->GetParent(c.handle), kNone);
        EXPECT_EQ(mpAPI->WndGetFlags(c.handle), 0u);
        EXPECT_EQ(mpAPI->WndGetPriority(c.handle), kNone);
        EXPECT_EQ(mpAPI->GetHudCRC(c.handle), kNone);
        EXPECT_EQ(mpAPI->WndGetType_Deprecated(c.handle), HUD_WND_TYPE_PLAIN);
        EXPECT_FALSE(mpAPI->IsActive(c.handle));
        EXPECT_EQ(mpAPI->WndGetRotation(c.handle), 0.0f);
        EXPECT_EQ(mpAPI->GetParamBlock(c.handle, 0), nullptr);
        EXPECT_EQ(mpAPI->GetParamBlockCount(c.handle), 0u);
        EXPECT_EQ(mpAPI->FindParamBlockIndexFromCRC(c.handle, 1), kNone);
        HUDWndParam params;
        EXPECT_FALSE(mpAPI->WndGetParam(c.handle, &params, nullptr, nullptr, nullptr));
        EXPECT_FALSE(mpAPI->WndSetParam(c.handle, &params, nullptr, nullptr, nullptr));
        EXPECT_EQ(mpAPI->CreateWnd(c.handle, 0), kNone) << "no parent";
    }
    // A root does exist, yet answers with the same -1 that an unknown handle gets.
    EXPECT_EQ(mpAPI->GetParent(kUpper), kNone);
}

// Only windows made at run time are destroyed; the roots and their
// children stay.
TEST_F(GLAPIHUDTest, DestroyLeavesWindowsNotMadeAtRunTime)
{
    const HUDWndHandle h = Make();
    mpAPI->DestroyWnd(kUpper);
    EXPECT_TRUE(mpAPI->WndExists(kUpper, nullptr, nullptr, nullptr));
    // The refused call must not have touched the subtree either: the child is still linked under
    // the root.
    EXPECT_EQ(mpAPI->WndGetChild(kUpper), h);
    mpAPI->DestroyWnd(h);
    EXPECT_FALSE(mpAPI->WndExists(h, nullptr, nullptr, nullptr));
    EXPECT_EQ(mpAPI->WndGetChild(kUpper), kNone);
}

// The run-time table holds 1,024 windows; a freed slot is taken next, with
// a new serial, so the old handle stays dead.
TEST_F(GLAPIHUDTest, CreateFillsTheTableThenRefusesAndReusesAFreedSlot)
{
    std::vector<HUDWndHandle> handles;
    std::set<uint32_t> slots;
    for (unsigned i = 0; i < HUDMgrBC::kTableSize; ++i) {
        const HUDWndHandle h = Make();
        ASSERT_NE(h, kNone) << i;
        EXPECT_EQ(h & 0x80000000u, 0x80000000u);
        // A set drops duplicates, so its size reaches the table's size only if the windows all got
        // different slots.
        slots.insert(h >> kSlotShift & kSlotBits);
        handles.push_back(h);
    }
    EXPECT_EQ(slots.size(), HUDMgrBC::kTableSize);
    // With the table full, creating, creating by older type and copying must each give -1.
    EXPECT_EQ(Make(), kNone);
    EXPECT_EQ(mpAPI->CreateWnd_Deprecated(HUD_WND_TYPE_TEXT, kUpper, 0), kNone);
    EXPECT_EQ(mpAPI->CopyWnd(handles[0]), kNone);
    // Walks the sibling list to see that the three refused calls left no window linked under the
    // root without a handle to reach it by.
    unsigned children = 0;
    for (HUDWndHandle h = mpAPI->WndGetChild(kUpper); h != kNone; h = mpAPI->WndGetSibling(h))
        ++children;
    EXPECT_EQ(children, HUDMgrBC::kTableSize) << "no window out of the table's reach";
    // A slot from the middle of the table. It is the one free slot, so the next window has to take
    // it.
    const HUDWndHandle freed = handles[517];
    mpAPI->DestroyWnd(freed);
    const HUDWndHandle again = Make();
    ASSERT_NE(again, kNone);
    EXPECT_EQ(again >> kSlotShift & kSlotBits, freed >> kSlotShift & kSlotBits);
    // The same slot with another serial is what lets the manager tell the old handle from the new
    // one.
    EXPECT_NE(again & kSerialMask, freed & kSerialMask);
    EXPECT_FALSE(mpAPI->WndExists(freed, nullptr, nullptr, nullptr));
    EXPECT_TRUE(mpAPI->WndExists(again, nullptr, nullptr, nullptr));
}

// Made at run time, made by the API, and wide on the upper screen only
// (its default aspect 5:3 is at least 1.6).
TEST_F(GLAPIHUDTest, CreatedWindowsCarryTheirFlagsAndPriority)
{
    const HUDWndHandle upper = Make(kUpper, 7);
    const HUDWndHandle lower = Make(kLower, 3);
    // That is 0x4A0 on the upper screen and 0x480 on the lower, where the wide bit 0x20 is not
    // set.
    EXPECT_EQ(mpAPI->WndGetFlags(upper), 0x80u | 0x20u | 0x400u);
    EXPECT_EQ(mpAPI->WndGetFlags(lower), 0x80u | 0x400u);
    EXPECT_EQ(mpAPI->WndGetPriority(upper), 7u);
    EXPECT_EQ(mpAPI->GetParent(upper), kUpper);
    EXPECT_EQ(mpAPI->GetParent(lower), kLower);
}

TEST_F(GLAPIHUDTest, OlderCreateMakesTheAttributeOfItsType)
{
    struct Case {
        HUDWndTypesDeprecated_e type;
        HUDWndTypesDeprecated_e exists;
    };
    // Pairs the type asked for with the type reported afterwards; here the two are equal, and the
    // plain type is handled after the loop.
    for (const Case& c : {Case{HUD_WND_TYPE_TEXT, HUD_WND_TYPE_TEXT}, Case{HUD_WND_TYPE_2D, HUD_WND_TYPE_2D},
                          Case{HUD_WND_TYPE_3D, HUD_WND_TYPE_3D}}) {
        const HUDWndHandle h = mpAPI->CreateWnd_Deprecated(c.type, kUpper, 4);
        ASSERT_NE(h, kNone);
        HUDWndTypesDeprecated_e type = HUD_WND_TYPE_NONE;
        EXPECT_TRUE(mpAPI->WndExists_Deprecated(h, &type));
        EXPECT_EQ(type, c.exists);
        EXPECT_EQ(mpAPI->WndGetType_Deprecated(h), c.exists);
        EXPECT_EQ(mpAPI->WndGetPriority(h), 4u);
    }
    // The plain type can be reported but not created this way; CreateWnd makes such a window.
    EXPECT_EQ(mpAPI->CreateWnd_Deprecated(HUD_WND_TYPE_PLAIN, kUpper, 0), kNone);
    const HUDWndHandle plain = Make();
    HUDWndTypesDeprecated_e type = HUD_WND_TYPE_NONE;
    EXPECT_TRUE(mpAPI->WndExists_Deprecated(plain, &type));
    EXPECT_EQ(type, HUD_WND_TYPE_PLAIN);
    // The two older queries disagree on a window without attributes. WndExists_Deprecated reports
    // plain, while WndGetType_Deprecated reports none and gives plain for a handle that names
    // nothing.
    EXPECT_EQ(mpAPI->WndGetType_Deprecated(plain), HUD_WND_TYPE_NONE);
}

// The older record applies its window part (depth 0, as a full record) and
// its attribute part only to an attribute that is there.
TEST_F(GLAPIHUDTest, OlderSetParamSkipsAMissingAttribute)
{
    const HUDWndHandle h = Make();
    HUDWndParam full;
    full.fDepth = 0.5f;
    // Gives the window a depth other than 0, so the 0 read at the end must have been written by
    // the older record.
    mpAPI->WndSetParam(h, &full, nullptr, nullptr, nullptr);

    HUDWndParam_Deprecated old;
    // Filled from the window first, so the words the test does not change go back with the values
    // they had.
    ASSERT_TRUE(mpAPI->WndGetParam_Deprecated(h, &old));
    old.ucType = HUD_WND_TYPE_2D;
    // The older record leaves out the full record's first two words, so its word 4 is word 6
    // there.
    reinterpret_cast<float*>(old.auiWindow)[4] = 0.125f; // position x: word 6 of the full record
    HUD2dWndParam picture;
    picture.ucWrap = 1;
    // The attribute part starts after the first 8 bytes of the picture record, which the older
    // layout does not carry.
    std::memcpy(old.aucAttribute, reinterpret_cast<const uint8_t*>(&picture) + 8, sizeof picture - 8);
    // Succeeds even though the window has no 2D attribute to take the picture part; the window
    // part is applied all the same.
    ASSERT_TRUE(mpAPI->WndSetParam_Deprecated(h, &old));
    bool has2D = true;
    mpAPI->WndExists(h, &has2D, nullptr, nullptr);
    EXPECT_FALSE(has2D) << "the older record makes no attribute";
    HUDWndParam read;
    mpAPI->WndGetParam(h, &read, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(read.afPosition[0], 0.125f);
    EXPECT_FLOAT_EQ(read.fDepth, 0.0f);

    const HUDWndHandle with2D = mpAPI->CreateWnd_Deprecated(HUD_WND_TYPE_2D, kUpper, 0);
    // The same record on a window that has a 2D attribute: now the wrap value arrives.
    ASSERT_TRUE(mpAPI->WndSetParam_Deprecated(with2D, &old));
    HUD2dWndParam back;
    mpAPI->WndGetParam(with2D, nullptr, &back, nullptr, nullptr);
    EXPECT_EQ(back.ucWrap, 1);
    EXPECT_FALSE(mpAPI->WndSetParam_Deprecated(h, nullptr));
    EXPECT_FALSE(mpAPI->WndGetParam_Deprecated(kNone, &old));
}

// The attribute part is read only when the record's size is the one of an
// attribute the window has.
TEST_F(GLAPIHUDTest, OlderGetParamFillsThePartItsSizeNames)
{
    const HUDWndHandle h = mpAPI->CreateWnd_Deprecated(HUD_WND_TYPE_2D, kUpper, 9);
    mpAPI->Wnd2DSetWrap(h, true);
    HUDWndParam_Deprecated old;
    // A fill pattern, so bytes the call did not write can be recognised.
    std::memset(old.aucAttribute, 0xAB, sizeof old.aucAttribute);
    // The size is an input here: it tells the call which attribute part the caller expects.
    old.uiSize = HUDWndParam_Deprecated::kSize3D;
    ASSERT_TRUE(mpAPI->WndGetParam_Deprecated(h, &old));
    // The same shift of two words as in the set test: 13 here is 15 in the full record, and 9 is
    // the priority given at creation.
    EXPECT_EQ(old.auiWindow[13], 9u) << "priority: word 15 of the full record";
    EXPECT_EQ(old.aucAttribute[0], 0xAB) << "a 3D size on a 2D window leaves the part";
    old.uiSize = HUDWndParam_Deprecated::kSize2D;
    ASSERT_TRUE(mpAPI->WndGetParam_Deprecated(h, &old));
    HUD2dWndParam picture;
    // Puts the part back behind the 8 bytes it lacks, so the fields of the full picture record can
    // be read by name.
    std::memcpy(reinterpret_cast<uint8_t*>(&picture) + 8, old.aucAttribute, sizeof picture - 8);
    EXPECT_EQ(picture.ucWrap, 1);
    EXPECT_EQ(picture.hTexture, kNoResourceHandle);
}

TEST_F(GLAPIHUDTest, HitTestCopyAndTreeSlots)
{
    // This screen is neither of the two that have a HUD root, so no window is found.
    EXPECT_EQ(mpAPI->HitTest(BUVector2(0.5f, 0.5f), SCREEN_INTO_TEXTURE), kNone);
    EXPECT_EQ(mpAPI->CopyWnd(kUpper), kNone) << "a root has no parent";

    const HUDWndHandle parent = Make(kUpper, 5);
    const HUDWndHandle a = Make(parent, 1);
    const HUDWndHandle b = Make(parent, 2);
    Hud().GetWin(a)->SetNameCRC(0xAAAA);
    // The two children are named differently, one by its own name and one by its template's. The
    // source look-up must match either.
    Hud().GetWin(b)->SetTemplateCRC(0xBBBB);
    EXPECT_EQ(mpAPI->GetChildHandleFromSourceCRC(parent, 0xBBBB), b);
    EXPECT_EQ(mpAPI->GetChildHandleFromSourceCRC(parent, 0xAAAA), a);
    EXPECT_EQ(mpAPI->GetChildHandleFromSourceCRC(parent, 0xCCCC), kNone);

    const HUDWndHandle first = mpAPI->WndGetChild(parent);
    const HUDWndHandle second = mpAPI->WndGetSibling(first);
    // Compared as sets, since the order of the siblings does not matter here.
    EXPECT_EQ(std::set<HUDWndHandle>({first, second}), std::set<HUDWndHandle>({a, b}));
    EXPECT_EQ(mpAPI->WndGetSibling(second), kNone);

    const HUDWndHandle copy = mpAPI->CopyWnd(parent);
    ASSERT_NE(copy, kNone);
    EXPECT_NE(copy, parent);
    // The copy becomes a sibling of the original, which is why a root, having no parent, was
    // refused above.
    EXPECT_EQ(mpAPI->GetParent(copy), kUpper);
    EXPECT_EQ(mpAPI->WndGetPriority(copy), 5u);

    // Leaving the parent does not destroy the window: the handle still resolves and can be put
    // under another root.
    mpAPI->WndLeaveParent(a);
    EXPECT_EQ(mpAPI->GetParent(a), kNone);
    mpAPI->WndSetParent(a, kLower);
    EXPECT_EQ(mpAPI->GetParent(a), kLower);
    mpAPI->WndSetParent(a, kNone);
    EXPECT_EQ(mpAPI->GetParent(a), kLower) << "a parent that resolves nothing changes nothing";
}

// Resizing lays the text out again; moving does not.
TEST_F(GLAPIHUDTest, PositionClipAnchorAndRotation)
{
    const HUDWndHandle h = Make();
    HUDWindow* window = Hud().GetWin(h);
    // Cleared by hand, so the next checks show which call sets it.
    window->SetStringChanged(false);
    // Width and height are those of a new window, so this is a move alone. The next call keeps the
    // position and halves the width.
    mpAPI->WndSetPos(h, BURect(0.5f, 0.25f, 1.0f, 1.0f));
    EXPECT_FALSE(window->IsStringChanged());
    mpAPI->WndSetPos(h, BURect(0.5f, 0.25f, 0.5f, 1.0f));
    EXPECT_TRUE(window->IsStringChanged());
    BURect rect;
    mpAPI->WndGetPos(h, rect);
    EXPECT_FLOAT_EQ(rect.mX, 0.5f);
    EXPECT_FLOAT_EQ(rect.mY, 0.25f);
    EXPECT_FLOAT_EQ(rect.mWidth, 0.5f);

    mpAPI->WndSetClipRect(h, BURect(0.1f, 0.2f, 0.3f, 0.4f));
    mpAPI->WndGetClipRect(h, rect);
    EXPECT_FLOAT_EQ(rect.mHeight, 0.4f);

    mpAPI->WndSetAnchor(h, HUDAlignment{2, 0});
    // Starts at 9, a value the call is not expected to give, so both fields must have been
    // written.
    HUDAlignment anchor{9, 9};
    mpAPI->WndGetAnchor(h, anchor);
    EXPECT_EQ(anchor.uiHorizontal, 2u);
    EXPECT_EQ(anchor.uiVertical, 0u);

    // The resize above set the flag, so it is cleared again to see the rotation set it.
    window->SetStringChanged(false);
    mpAPI->WndSetRotation(h, 0.75f);
    EXPECT_FLOAT_EQ(mpAPI->WndGetRotation(h), 0.75f);
    EXPECT_TRUE(window->IsStringChanged());
}

// Siblings are kept in priority order: a new priority through the slot or
// through a record moves the window among them.
TEST_F(GLAPIHUDTest, PriorityReordersSiblings)
{
    const HUDWndHandle parent = Make();
    const HUDWndHandle a = Make(parent, 10);
    const HUDWndHandle b = Make(parent, 20);
    // Which end of the order comes first is learnt from the result, so the test holds for either
    // direction.
    const HUDWndHandle before = mpAPI->WndGetChild(parent);
    const bool ascending = before == a;
    // Moves the first window behind its sibling. If ascending, a goes from 10 to 30, past b at 20;
    // if descending, b goes from 20 to 5, below a at 10.
    mpAPI->WndSetPriority(before, ascending ? 30 : 5);
    const HUDWndHandle now = mpAPI->WndGetChild(parent);
    EXPECT_NE(now, before);

    const HUDWndHandle other = now == a ? b : a;
    HUDWndParam params;
    // Read first, so priority is the only field that differs when the record is written back.
    mpAPI->WndGetParam(now, &params, nullptr, nullptr, nullptr);
    // One step past the other window. If ascending, b goes from 20 to 31, past a at 30; if
    // descending, a goes from 10 to 4, below b at 5.
    params.uiPriority = ascending ? mpAPI->WndGetPriority(other) + 1 : mpAPI->WndGetPriority(other) - 1;
    mpAPI->WndSetParam(now, &params, nullptr, nullptr, nullptr);
    EXPECT_EQ(mpAPI->WndGetPriority(now), params.uiPriority);
    EXPECT_EQ(mpAPI->WndGetChild(parent), other) << "a record with another priority re-inserts the window";
}

// The name hash -1 is never looked up, even when something is filed
// under it.
TEST_F(GLAPIHUDTest, NameLookUps)
{
    const HUDWndHandle h = Make();
    Hud().AddWindow(0x1234u, h);
    // Files the same window under -1 as well, so the refusal below cannot come from an empty
    // entry.
    Hud().AddWindow(0xFFFFFFFFu, h);
    Hud().Add3DObj(0x5678u, 0x00020001u);
    Hud().Add3DObj(0xFFFFFFFFu, 0x00020001u);
    Hud().AddString(0x9ABCu, 0x00300002u);
    Hud().AddString(0xFFFFFFFFu, 0x00300002u);
    EXPECT_EQ(mpAPI->FindHUDWndFromCRC(0x1234u), h);
    EXPECT_EQ(mpAPI->FindHUDWndFromCRC(0x4321u), kNone);
    EXPECT_EQ(mpAPI->FindHUDWndFromCRC(0xFFFFFFFFu), kNone);
    EXPECT_EQ(mpAPI->FindHUD3DObjFromCRC(0x5678u), 0x00020001u);
    EXPECT_EQ(mpAPI->FindHUD3DObjFromCRC(0xFFFFFFFFu), kNone);
    EXPECT_EQ(mpAPI->FindStringFromCRC(0x9ABCu), 0x00300002u);
    EXPECT_EQ(mpAPI->FindStringFromCRC(0xFFFFFFFFu), kNone);
    // The look-up map and the window's own name are separate. GetHudCRC reads the latter, so it is
    // set here.
    Hud().GetWin(h)->SetNameCRC(0x1234u);
    EXPECT_EQ(mpAPI->GetHudCRC(h), 0x1234u);
}

// Without a package, a HUD 3D object handle names nothing.
TEST_F(GLAPIHUDTest, HUD3DObjectsOfNoPackageGiveDefaults)
{
    // Object 2 of package 4, laid out like a package window's handle with bit 31 clear.
    const HUD3DObjHandle h = 0x00040002u;
    EXPECT_EQ(mpAPI->GetHUD3DObjCRC(h), kNone);
    EXPECT_EQ(mpAPI->GetHUD3DRootObj(h), kNoGameObjHandle);
    EXPECT_EQ(mpAPI->GetHUD3DParamBlock(h, 0), nullptr);
    EXPECT_EQ(mpAPI->GetHUD3DParamBlockCount(h), 0u);
    EXPECT_EQ(mpAPI->FindHUD3DParamBlockIndexFromCRC(h, 1), kNone);
    // The show calls have no result, so the checks after them look for an effect: still not
    // visible, and nothing on the top screen's root.
    mpAPI->ShowHUD3DObject(h);
    EXPECT_FALSE(mpAPI->IsHUD3DObjectVisible(h));
    mpAPI->Activate3DObjectInHUD(h, SCREEN_TOP);
    EXPECT_EQ(Hud().GetRoot(0).Get3DObjCount(), 0u);
}

} // namespace

namespace {

// A window's parameter blocks, loaded as a package loads them: read within
// their count only.
class GLAPIHUDParamBlockTest : public GLFakeEngine {
protected:
    void SetUp() override
    {
        GLFakeEngine::SetUp();
        // This base fixture brings up no HUD manager for the test, so one is made and published
        // before the API is used.
        mHud = std::make_unique<HUDMgrImp>();
        gpHUDMgrPtr = mHud.get();
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
    }
    void TearDown() override
    {
        // The global is cleared before the manager is destroyed, so it does not point at a dead
        // object in between.
        gpHUDMgrPtr = nullptr;
        mHud.reset();
        GLFakeEngine::TearDown();
    }

    std::unique_ptr<HUDMgrImp> mHud;
    GLAPIHUD mFamily;
    APIHUD* mpAPI = nullptr;
};

TEST_F(GLAPIHUDParamBlockTest, BlocksAreReadWithinTheirCountOnly)
{
    using romwriter::ParamBlockArrayChunk;
    using romwriter::ParamBlockChunk;
    const HUDWndHandle h = mpAPI->CreateWnd(HUDWindowBC::kUpperRoot, 0);
    // Stays without blocks, to compare a window that has none with one that has two.
    const HUDWndHandle bare = mpAPI->CreateWnd(HUDWindowBC::kUpperRoot, 0);
    // The array chunk gives its count, 2, ahead of the two blocks. Each block has a name, 0x51 or
    // 0x52, and a record whose type id is 0xA1 or 0xA2.
    GLCutStream stream(
        ParamBlockArrayChunk(2, {ParamBlockChunk(0x51, GLTestRecord(0xA1)), ParamBlockChunk(0x52, GLTestRecord(0xA2))})
            .Build());
    LDChunk chunk;
    ASSERT_TRUE(chunk.Read(stream));
    mHud->GetWin(h)->LoadParamBlock(chunk, stream);
    ASSERT_EQ(mpAPI->GetParamBlockCount(h), 2u);
    const GLParamBlock* second = mpAPI->GetParamBlock(h, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetData()->muiTypeId, 0xA2u);
    // Index 2 equals the count and is the first one refused. The largest unsigned value must be
    // refused too, and would slip through a signed comparison as -1.
    EXPECT_EQ(mpAPI->GetParamBlock(h, 2), nullptr);
    EXPECT_EQ(mpAPI->GetParamBlock(h, 0xFFFFFFFFu), nullptr);
    // The search goes by the type id of the record, 0xA2, and not by the block's name 0x52.
    EXPECT_EQ(mpAPI->FindParamBlockIndexFromCRC(h, 0xA2), 1u);
    EXPECT_EQ(mpAPI->FindParamBlockIndexFromCRC(h, 0xA3), kNone);
    EXPECT_EQ(mpAPI->GetParamBlockCount(bare), 0u);
    EXPECT_EQ(mpAPI->FindParamBlockIndexFromCRC(bare, 0xA2), kNone) << "no blocks";
    mpAPI->DestroyWnd(h);
}

} // namespace

} // namespace GLAPIHUDTest_cpp
