// The menu: selection moving with wrap and repeating every 0.2 s of
// unscaled time, the input threshold, vertical menus, entries that take a
// direction or a press, input ignored while entering, an enter that waits
// for the menu's own and its entries' animations, and the reports to the
// activator and to the menu manager when the menu leaves.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Gamelogic/Common/HUD/BaseMenu.h"
#include "Gamelogic/Common/HUD/BaseMenuItem.h"
#include "MenuWorld.h"

namespace BaseMenuTest_cpp {

namespace {

using Strings = std::vector<std::string>;

// Runs menus built from named objects and compares text traces of what they send, fire, post and
// play. A test makes the entries, then the menu that refers to them by name hash, activates it,
// feeds input and steps frames; Take returns what was traced since the last call, so a test often
// calls it just to discard the setup. TakeOnly narrows the trace to lines with a given beginning.
// The order of lines in an expected trace is part of what is tested.
constexpr uint32_t kHorizontalList = 0xA001;
constexpr uint32_t kVerticalList = 0xA002;
constexpr uint32_t kSelectList = 0xA003;
constexpr uint32_t kEntryXList = 0xA004;
constexpr uint32_t kEntrySelectList = 0xA005;
constexpr uint32_t kActivationList = 0xA006;
constexpr uint32_t kDeactivationList = 0xA007;
// Shorter than the 0.2 s repeat time, while two steps, 0.25 s, are longer. It is also exact in
// binary, so summed frames hit the animation lengths precisely.
constexpr float kStep = 0.125f;

class BaseMenuTest : public MenuWorld {
protected:
    void SetUp() override
    {
        MenuWorld::SetUp();
        // One test runs TearDown and SetUp again on the same fixture, so the pointers from the
        // earlier world must go.
        mpEntries.clear();
        // Gives the lists readable names, so that a trace says "fire menu.horizontal" and not a
        // number.
        NameTag(kHorizontalList, "menu.horizontal");
        NameTag(kVerticalList, "menu.vertical");
        NameTag(kSelectList, "menu.select");
        NameTag(kEntryXList, "entry.x");
        NameTag(kEntrySelectList, "entry.select");
        NameTag(kActivationList, "menu.activated");
        NameTag(kDeactivationList, "menu.deactivated");
    }

    // Entries e0..e(n-1): plain items without animations or lists.
    std::vector<uint32_t> Entries(int n)
    {
        std::vector<uint32_t> hashes;
        for (int i = 0; i < n; ++i) {
            const std::string name = "e" + std::to_string(i);
            MenuArgs item(72);
            mpEntries.push_back(Make("BaseMenuItem", name, &item));
            hashes.push_back(Hash(name));
        }
        return hashes;
    }

    // Every list the menu can fire gets a tag of its own, so the trace shows which one ran and
    // when. Without anims the menu is built with no animations and has nothing to wait for.
    GOGameObj* Menu(const std::vector<uint32_t>& entries, uint32_t vertical = 0, const MenuArgs::Anims* anims = nullptr)
    {
        MenuArgs args(76);
        args.Hashes(BaseMenu::kArgEntries, entries)
            .List(BaseMenu::kArgOnMenuSelect, kSelectList)
            .List(BaseMenu::kArgHorizontalMove, kHorizontalList)
            .List(BaseMenu::kArgVerticalMove, kVerticalList)
            .List(BaseMenu::kArgActivation, kActivationList)
            .List(BaseMenu::kArgDeactivation, kDeactivationList)
            .U32(BaseMenu::kArgVertical, vertical);
        if (anims != nullptr)
            args.Anim(BaseMenu::kArgAnims, *anims);
        mpMenu = Make("BaseMenu", "menu", &args);
        return mpMenu;
    }

    // A null payload means that no activator is named. The frame of zero length lets the menu
    // finish entering without using up any time.
    void Open()
    {
        Send(mpMenu, BaseMenu::kMsgActivate, nullptr);
        Frame(0.0f);
    }

    const BaseMenu& M() { return *As<BaseMenu>(mpMenu); }

    // Holds the input for one frame of kStep; the selection moves that frame
    // only when the repeat timer has run out.
    Strings Step(uint32_t input, float value)
    {
        // The input is released after the frame, so later frames run without it. The result holds
        // only messages to entries named with an e; list fires and messages to the menu itself are
        // left out.
        Hold(input, value);
        Frame(kStep);
        Hold(input, 0.0f);
        return TakeOnly("send e");
    }

    GOGameObj* mpMenu = nullptr;
    std::vector<GOGameObj*> mpEntries;
};

TEST_F(BaseMenuTest, WithoutAnimationsTheMenuIsReadyInsideItsEnterAndSelectsTheFirstEntry)
{
    Menu(Entries(2));
    // Activation itself only fires the list. Enabling, activating and selecting the entries shows
    // up in the trace of the frame that follows.
    Send(mpMenu, BaseMenu::kMsgActivate, nullptr);
    EXPECT_EQ(Take(), (Strings{"fire menu.activated"}));
    Frame(0.0f);
    EXPECT_EQ(Take(),
              (Strings{"enable e0", "send e0 Activate menu", "enable e1", "send e1 Activate menu", "send e0 select"}));
    EXPECT_FALSE(M().IsBusy());
    EXPECT_EQ(M().GetSelected(), 0u);
    EXPECT_EQ(M().GetActivator(), kNoGameObjHandle);
    EXPECT_EQ(PauseMask(mpMenu), 0u);
    // One for each of the two entries and one for the menu.
    EXPECT_EQ(muiTreeInits, 3u);
}

TEST_F(BaseMenuTest, HeldDirectionWrapsAndRepeatsEveryFifthOfASecondOfUnscaledTime)
{
    Menu(Entries(4));
    Open();
    Take();
    // The first push moves at once, as no repeat timer is running yet. From entry 0 to the left
    // wraps to entry 3, and the old entry is offered the direction before it is unselected.
    EXPECT_EQ(Step(BaseMenu::kInputMenuX, -1.0f),
              (Strings{"send e0 HandleMenuX", "send e0 unselect", "send e3 select"}));
    EXPECT_EQ(M().GetSelected(), 3u);
    // Held to the right: 0.125 s later the timer still runs, at 0.25 s it moves.
    Hold(BaseMenu::kInputMenuX, 1.0f);
    Frame(kStep);
    EXPECT_EQ(TakeOnly("send e"), Strings{});
    Frame(kStep);
    EXPECT_EQ(TakeOnly("send e"), (Strings{"send e3 HandleMenuX", "send e3 unselect", "send e0 select"}));
    // Two more frames are 0.25 s again, so the held input repeats once and moves from entry 0 to
    // entry 1.
    Frame(kStep);
    Frame(kStep);
    EXPECT_EQ(M().GetSelected(), 1u);
}

TEST_F(BaseMenuTest, OnlyInputBeyondThreeTenthsMovesTheSelection)
{
    struct Case {
        float value;
        uint32_t selected;
    };
    // Exactly 0.3 does not count in either direction. With three entries, -0.31 wraps from 0 to 2,
    // and a full push still moves by only one.
    const Case cases[] = {{0.3f, 0}, {0.31f, 1}, {-0.3f, 0}, {-0.31f, 2}, {1.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Each case needs a new world, since a selection or a running repeat timer would carry
        // over. The test ends after a SetUp, so the framework's own TearDown still has its match.
        TearDown();
        SetUp();
        Menu(Entries(3));
        Open();
        Step(BaseMenu::kInputMenuX, c.value);
        EXPECT_EQ(M().GetSelected(), c.selected);
    }
}

TEST_F(BaseMenuTest, VerticalMenuOffersTheHorizontalInputButMovesOnlyVertically)
{
    Menu(Entries(3), 1);
    Open();
    Take();
    Hold(BaseMenu::kInputMenuX, 1.0f);
    Frame(kStep);
    Hold(BaseMenu::kInputMenuX, 0.0f);
    // The sideways input reaches the entry and fires the menu's list, but no unselect or select
    // follows.
    EXPECT_EQ(Take(), (Strings{"send e0 HandleMenuX", "fire menu.horizontal"}));
    EXPECT_EQ(M().GetSelected(), 0u);
    // Lets 0.25 s pass without input, so that a repeat timer started by the first push cannot hold
    // back the vertical one.
    Frame(kStep);
    Frame(kStep);
    Hold(BaseMenu::kInputMenuY, 1.0f);
    Frame(kStep);
    EXPECT_EQ(Take(), (Strings{"send e0 HandleMenuY", "fire menu.vertical", "send e0 unselect", "send e1 select"}));
}

TEST_F(BaseMenuTest, AnEntryThatTakesTheDirectionKeepsTheSelection)
{
    MenuArgs slider(72);
    // Having a list for the direction is what makes the entry take it. The menu's own list still
    // fires afterwards, but the selection stays.
    slider.List(BaseMenuItem::kArgHandleMenuX, kEntryXList);
    Make("BaseMenuItem", "slider", &slider);
    MenuArgs plain(72);
    Make("BaseMenuItem", "plain", &plain);
    Menu({Hash("slider"), Hash("plain")});
    Open();
    Take();
    Hold(BaseMenu::kInputMenuX, 1.0f);
    Frame(kStep);
    EXPECT_EQ(Take(), (Strings{"send slider HandleMenuX", "fire entry.x", "fire menu.horizontal"}));
    EXPECT_EQ(M().GetSelected(), 0u);
}

TEST_F(BaseMenuTest, PressAnsweredByTheEntryDoesNotFireTheMenuList)
{
    MenuArgs taker(72);
    // An entry with its own select list answers the press and the menu's list stays silent. The
    // plain entry below has none, so there the menu's list fires.
    taker.List(BaseMenuItem::kArgOnMenuSelect, kEntrySelectList);
    Make("BaseMenuItem", "taker", &taker);
    MenuArgs plain(72);
    Make("BaseMenuItem", "plain", &plain);
    Menu({Hash("taker"), Hash("plain")});
    Open();
    Take();
    Press(BaseMenu::kInputMenuSelect);
    Frame(kStep);
    EXPECT_EQ(Take(), (Strings{"send taker OnMenuSelect", "fire entry.select"}));
    Step(BaseMenu::kInputMenuX, 1.0f);
    // Two frames without input run out the repeat timer started by the move to the plain entry.
    Frame(kStep);
    Frame(kStep);
    Take();
    Press(BaseMenu::kInputMenuSelect);
    Frame(kStep);
    EXPECT_EQ(Take(), (Strings{"send plain OnMenuSelect", "fire menu.select"}));
}

TEST_F(BaseMenuTest, NothingIsReadWhileTheEnterAnimationsRun)
{
    // Half a second is four steps: one with the input held and three after it was released.
    AddAnim("menu.in", 0.5f);
    AddAnim("menu.idle", 1.0f);
    MenuArgs::Anims anims;
    anims.enter = Hash("menu.in");
    anims.idle = Hash("menu.idle");
    Menu(Entries(3), 0, &anims);
    Open();
    EXPECT_TRUE(M().IsBusy());
    EXPECT_EQ(TakeOnly("play"), (Strings{"play menu menu.in once"}));
    Hold(BaseMenu::kInputMenuX, 1.0f);
    Press(BaseMenu::kInputMenuSelect);
    Frame(kStep);
    EXPECT_EQ(TakeOnly("send e"), Strings{});
    // Released before the animation ends, so the menu does not find a held direction at the moment
    // it becomes ready. The earlier press is lost too, as no OnMenuSelect appears in the final
    // trace.
    Hold(BaseMenu::kInputMenuX, 0.0f);
    Frame(kStep);
    Frame(kStep);
    Frame(kStep);
    EXPECT_EQ(Take(), (Strings{"send menu anim-end", "send e0 select", "play menu menu.idle loop"}));
    EXPECT_FALSE(M().IsBusy());
}

TEST_F(BaseMenuTest, OwnMaterialAnimationsAreWaitedForAndHandOverToTheirIdle)
{
    AddMaterial("glow", 3);
    AddMatAnim("glow.in", 0.25f);
    AddMatAnim("glow.idle", 1.0f);
    AddMatAnim("glow.out", 0.25f);
    AddMaterial("rim", 4);
    MenuArgs::Anims anims;
    // The hashes are in the order material, idle, out, in. The rim material has no animations, so
    // it is stopped at once and the menu does not wait for it.
    anims.materials = {{Hash("glow"), Hash("glow.idle"), Hash("glow.out"), Hash("glow.in")},
                       {Hash("rim"), MenuUtil::kNoHash, MenuUtil::kNoHash, MenuUtil::kNoHash}};
    Menu(Entries(1), 0, &anims);
    Open();
    EXPECT_TRUE(M().IsBusy());
    EXPECT_EQ(TakeOnly("mat"), (Strings{"mat-play menu glow.in once", "mat-stop menu rim"}));
    Frame(0.25f);
    EXPECT_EQ(Take(), (Strings{"send menu mat-end", "mat-play menu glow.idle loop", "send e0 select"}));
    EXPECT_FALSE(M().IsBusy());
    Send(mpMenu, BaseMenu::kMsgDeActivate, nullptr);
    Frame(0.0f);
    EXPECT_EQ(TakeOnly("mat"), (Strings{"mat-play menu glow.out once"}));
    Frame(0.25f);
    // No menu manager was made in this test, so the target of the report is printed as ffffffff.
    EXPECT_EQ(Take(), (Strings{"send menu mat-end", "post ffffffff menu-finished back"}));
}

TEST_F(BaseMenuTest, ReactivationKeepsTheSelectionAndActivationResetsIt)
{
    Menu(Entries(3));
    Open();
    Step(BaseMenu::kInputMenuX, 1.0f);
    EXPECT_EQ(M().GetSelected(), 1u);
    Send(mpMenu, BaseMenu::kMsgDeActivate, nullptr);
    Frame(0.0f);
    // Reactivation enters the menu again but leaves entry 1 selected, while the plain activation
    // below starts over at entry 0.
    Send(mpMenu, BaseMenu::kMsgReactivate, nullptr);
    Frame(0.0f);
    EXPECT_EQ(M().GetSelected(), 1u);
    Send(mpMenu, BaseMenu::kMsgDeActivate, nullptr);
    Frame(0.0f);
    Send(mpMenu, BaseMenu::kMsgActivate, nullptr);
    Frame(0.0f);
    EXPECT_EQ(M().GetSelected(), 0u);
}

TEST_F(BaseMenuTest, LeavingReportsBackOrTheNextMenuToTheManager)
{
    MenuArgs none(12);
    GOGameObj* manager = Make("MenuManager", "manager", &none);
    Menu(Entries(1));
    struct Case {
        const uint32_t* payload;
        std::string report;
    };
    const uint32_t next = Hash("other");
    // A null payload reports "back"; a name hash is reported as the menu to open next and is also
    // kept in the menu.
    const Case cases[] = {{nullptr, "post manager menu-finished back"},
                          {&next, "post manager menu-finished " + Hex(next)}};
    for (const Case& c : cases) {
        Open();
        Take();
        Send(mpMenu, BaseMenu::kMsgDeActivate, const_cast<uint32_t*>(c.payload));
        // Steps the menu object alone, so that its posted report is the last line of the trace.
        UtilityObjFixture::Frame(mpMenu, 0.0f);
        const Strings trace = Take();
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.back(), c.report);
        EXPECT_EQ(M().GetNextMenu(), c.payload != nullptr ? next : MenuUtil::kNoHash);
        // Delivers the report by hand, so it does not remain queued for the next round.
        mLogicMgr->ProcessPostedMessages(mLogicMgr->GetNextPhase());
    }
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_MENU], manager->GetHandle());
}

TEST_F(BaseMenuTest, AChildMenuReportsItsExitToItsActivatorAndDisablesItsEntries)
{
    MenuArgs none(12);
    Make("BaseMenuItem", "parent", &none);
    Menu(Entries(2));
    // The payload of the activation is the name hash of the object that wants the reports. With it
    // set, the exit is posted to the parent and not to the menu manager.
    uint32_t parent = Hash("parent");
    Send(mpMenu, BaseMenu::kMsgActivate, &parent);
    Frame(0.0f);
    Take();
    Send(mpMenu, BaseMenu::kMsgDeActivate, nullptr);
    UtilityObjFixture::Frame(mpMenu, 0.0f);
    // The entries are told to leave first and are disabled only after the exit was reported.
    EXPECT_EQ(Take(), (Strings{"fire menu.deactivated", "send e0 DeActivate menu", "send e1 DeActivate menu",
                               "post parent exit-done", "disable e0", "disable e1"}));
}

} // namespace

} // namespace BaseMenuTest_cpp
