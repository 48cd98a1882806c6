// The menu items: enter counting over skeletal and material animations,
// the toggle, the slider's clamped steps, the custom value changer's wrap
// (and one without values), GoToMenu with the stack full, the decoration
// that plays on request, and the action-driven animated item.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Gamelogic/Common/HUD/BaseMenu.h"
#include "Gamelogic/Common/HUD/BaseMenuItem.h"
#include "Gamelogic/Common/HUD/GoToMenu.h"
#include "Gamelogic/Common/HUD/MenuCustomValueChanger.h"
#include "Gamelogic/Common/HUD/MenuManager.h"
#include "Gamelogic/Common/HUD/MenuNumericValueSlider.h"
#include "Gamelogic/Common/HUD/MenuToggle.h"
#include "Gamelogic/Common/HUD/NonSelectableMenuItem.h"
#include "Gamelogic/Common/HUD/SimpleAnimatedMenuItem.h"
#include "MenuWorld.h"

namespace MenuItemTest_cpp {

namespace {

using Strings = std::vector<std::string>;

// Type ids given to the one action in each list the tests build. TraceSend reads the id of a fired
// action and prints the name that SetUp registers for it, so the ids must differ from each other.
constexpr uint32_t kOnList = 0xB001;
constexpr uint32_t kOffList = 0xB002;
constexpr uint32_t kSelectList = 0xB003;
constexpr uint32_t kXList = 0xB004;
constexpr uint32_t kChangedList = 0xB005;
constexpr uint32_t kNowList = 0xB006;
constexpr uint32_t kEndList = 0xB007;
// Value i takes two ids from here, 2 * i for its enter list and 2 * i + 1 for its leave list;
// value 2 gets 0xB104 and 0xB105.
constexpr uint32_t kValueBase = 0xB100;

// Each test lays out a record with MenuArgs, makes the item from it, sends it menu messages and
// compares the result and the trace. Send itself leaves no line in the trace, so what Take returns
// is the item's own doing. The owner object exists so that the hash sent with Activate finds
// something to post enter-done and exit-done to.
class MenuItemTest : public MenuWorld {
protected:
    void SetUp() override
    {
        // Must come first: the base clears the object names and installs the replaced tables, and
        // Make needs both done before it builds the owner.
        MenuWorld::SetUp();
        NameTag(kOnList, "on");
        NameTag(kOffList, "off");
        NameTag(kSelectList, "item.select");
        NameTag(kXList, "item.x");
        NameTag(kChangedList, "changed");
        NameTag(kNowList, "now");
        NameTag(kEndList, "end");
        // For i = 1 this names 0xB102 "v1.enter" and 0xB103 "v1.leave", the same numbering the
        // value changer test puts in its record.
        for (uint32_t i = 0; i < 3; ++i) {
            NameTag(kValueBase + 2 * i, "v" + std::to_string(i) + ".enter");
            NameTag(kValueBase + 2 * i + 1, "v" + std::to_string(i) + ".leave");
        }
        // Twelve bytes is the bare header, the smallest size MenuArgs can take, because its
        // constructor writes the words at 4 and 8.
        MenuArgs none(12);
        mpOwner = Make("BaseMenuItem", "owner", &none);
    }

    // The payload is the address of the parameter, so it is valid only until this call returns.
    uint32_t Axis(GOGameObj* item, uint32_t message, float value) { return Send(item, message, &value); }

    // Delivers an action whose record the builder laid out.
    uint32_t Action(GOGameObj* item, uint32_t id, MenuArgs& record)
    {
        // Word 4 holds the type id by which an action is recognised; MenuArgs leaves it 0. The
        // write goes into the caller's record.
        record.U32(4, id);
        // The context holds a bare pointer, so the built words are stored in the fixture. Later
        // pushes may move the outer vector, but the words of each inner vector stay where they
        // are.
        mActions.push_back(record.Build());
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(mActions.back().data());
        return Send(item, TriggerUtil::kMsgDoAction, &context);
    }

    GOGameObj* mpOwner = nullptr;
    // Records of the actions sent so far, kept until the test ends.
    std::vector<std::vector<uint32_t>> mActions;
};

// Three animations run side by side and end at 0.25, 0.5 and 0.75 seconds. The enter count starts
// at 3, one skeletal plus two materials, and the owner hears enter-done once, after the last of
// them.
TEST_F(MenuItemTest, EnterDoneWaitsForTheSkeletalAndBothMaterialEnterAnimations)
{
    AddAnim("in", 0.25f);
    AddMaterial("glass", 1);
    AddMaterial("frame", 2);
    AddMatAnim("glass.in", 0.5f);
    AddMatAnim("glass.idle", 1.0f);
    AddMatAnim("frame.in", 0.75f);
    MenuArgs::Anims main;
    main.enter = Hash("in");
    // The fields are material, idle, exit, enter. The glass has an idle animation to go on with
    // after its enter animation; the frame has none, so nothing follows its end.
    main.materials = {{Hash("glass"), Hash("glass.idle"), MenuUtil::kNoHash, Hash("glass.in")},
                      {Hash("frame"), MenuUtil::kNoHash, MenuUtil::kNoHash, Hash("frame.in")}};
    MenuArgs args(72);
    args.Anim(BaseMenuItem::kArgMainAnims, main);
    GOGameObj* item = Make("BaseMenuItem", "item", &args);
    // Activate carries the hash of the owner's name, not its handle.
    uint32_t owner = Hash("owner");
    // The result 1 tells the menu that there is something to wait for.
    EXPECT_EQ(Send(item, BaseMenu::kMsgActivate, &owner), 1u);
    EXPECT_EQ(As<BaseMenuItem>(item)->GetEnterCount(), 3u);
    EXPECT_EQ(Take(), (Strings{"play item in once", "mat-play item glass.in once", "mat-play item frame.in once"}));
    // These steps are exact in binary, so the remaining times reach 0 without rounding: 0.25 ends
    // "in" on the first frame, 0.5 ends "glass.in" on the second. The looped idle is not tracked
    // and sends no end.
    Frame(0.25f);
    Frame(0.25f);
    EXPECT_EQ(Take(),
              (Strings{"send item anim-end", "stop item", "send item mat-end", "mat-play item glass.idle loop"}));
    Frame(0.25f);
    EXPECT_EQ(Take(), (Strings{"send item mat-end", "post owner enter-done"}));
}

TEST_F(MenuItemTest, AnItemWithOnlyIdleAnimationsDoesNotMakeTheMenuWait)
{
    AddAnim("idle", 1.0f);
    MenuArgs::Anims main;
    main.idle = Hash("idle");
    MenuArgs args(72);
    args.Anim(BaseMenuItem::kArgMainAnims, main);
    GOGameObj* item = Make("BaseMenuItem", "item", &args);
    uint32_t owner = Hash("owner");
    // A loop has no end to report, so it must not be counted; the result 0 lets the menu go on
    // without this item.
    EXPECT_EQ(Send(item, BaseMenu::kMsgActivate, &owner), 0u);
    EXPECT_EQ(Take(), (Strings{"play item idle loop"}));
    // The item has turned the hash it was sent into the owner's handle.
    EXPECT_EQ(As<BaseMenuItem>(item)->GetOwner(), mpOwner->GetHandle());
}

TEST_F(MenuItemTest, ToggleFiresOnThenOffBeforeItsSelectList)
{
    // No starting value is written, so the toggle starts off and the first select turns it on.
    MenuArgs args(88);
    args.List(BaseMenuItem::kArgOnMenuSelect, kSelectList)
        .List(MenuToggle::kArgOnList, kOnList)
        .List(MenuToggle::kArgOffList, kOffList);
    GOGameObj* toggle = Make("MenuToggle", "toggle", &args);
    EXPECT_EQ(Send(toggle, BaseMenu::kMsgOnMenuSelect, nullptr), 1u);
    EXPECT_TRUE(As<MenuToggle>(toggle)->GetValue());
    EXPECT_EQ(Send(toggle, BaseMenu::kMsgOnMenuSelect, nullptr), 1u);
    EXPECT_FALSE(As<MenuToggle>(toggle)->GetValue());
    // The list for the new state comes before the item's own select list, on each of the two
    // selects.
    EXPECT_EQ(TakeOnly("fire"), (Strings{"fire on", "fire item.select", "fire off", "fire item.select"}));
}

TEST_F(MenuItemTest, SliderStepsAndClampsToItsRange)
{
    struct Case {
        std::vector<float> moves;
        float value;
    };
    // Minimum 0, maximum 1, step 0.3: 0.9 goes right to 1.0, then left to 0.7.
    const Case cases[] = {{{1, 1, 1}, 0.9f}, {{1, 1, 1, 1}, 1.0f}, {{1, 1, 1, 1, -1}, 0.7f}, {{1, -1, -1}, 0.0f}};
    // A new slider per case, so that no case starts from the value the last one left.
    for (const Case& c : cases) {
        MenuArgs args(92);
        // The minimum is not written: the record is zero filled, which makes it 0.
        args.F32(MenuNumericValueSlider::kArgMaximum, 1.0f)
            .F32(MenuNumericValueSlider::kArgStep, 0.3f)
            .List(MenuNumericValueSlider::kArgChangedList, kChangedList)
            .List(BaseMenuItem::kArgHandleMenuX, kXList);
        GOGameObj* slider = Make("MenuNumericValueSlider", "slider", &args);
        for (float move : c.moves)
            EXPECT_EQ(Axis(slider, BaseMenu::kMsgHandleMenuX, move), 1u);
        // Outside the slider's range, so a message that went unanswered would fail the comparison
        // below.
        float value = -1.0f;
        Send(slider, MenuNumericValueSlider::kMsgGetValue, &value);
        // Three steps of 0.3f do not add up to exactly 0.9f, hence the tolerance.
        EXPECT_NEAR(value, c.value, 1e-6f);
        // Each move fires both the changed list and the item's own list, even when clamping leaves
        // the value as it was. In the last case the third move stays at 0 and still counts: 3
        // moves, 6 lines.
        EXPECT_EQ(TakeOnly("fire").size(), 2 * c.moves.size());
    }
}

TEST_F(MenuItemTest, CustomValueChangerWrapsBothWaysAndKeepsItsIndex)
{
    MenuArgs args(84);
    args.List(BaseMenuItem::kArgHandleMenuX, kXList)
        .Values(MenuCustomValueChanger::kArgValues,
                {{kValueBase, kValueBase + 1}, {kValueBase + 2, kValueBase + 3}, {kValueBase + 4, kValueBase + 5}});
    GOGameObj* changer = Make("MenuCustomValueChanger", "changer", &args);
    // From index 0 one step left wraps to 2, the last of three values.
    EXPECT_EQ(Axis(changer, BaseMenu::kMsgHandleMenuX, -1.0f), 1u);
    EXPECT_EQ(As<MenuCustomValueChanger>(changer)->GetIndex(), 2u);
    // The old value's leave list fires first, then the new value's enter list, then the item's own
    // list.
    EXPECT_EQ(TakeOnly("fire"), (Strings{"fire v0.leave", "fire v2.enter", "fire item.x"}));
    EXPECT_EQ(Axis(changer, BaseMenu::kMsgHandleMenuX, 1.0f), 1u);
    EXPECT_EQ(TakeOnly("fire"), (Strings{"fire v2.leave", "fire v0.enter", "fire item.x"}));
    // The vertical input is the plain item's (no list: 0).
    EXPECT_EQ(Axis(changer, BaseMenu::kMsgHandleMenuY, 1.0f), 0u);
    uint32_t owner = Hash("owner");
    Send(changer, BaseMenu::kMsgActivate, &owner);
    EXPECT_EQ(As<MenuCustomValueChanger>(changer)->GetIndex(), 0u);
}

TEST_F(MenuItemTest, CustomValueChangerWithoutValuesDoesNothing)
{
    // The value array's offset and count stay 0 in the zero-filled record, which reads as an empty
    // array.
    MenuArgs args(84);
    args.List(BaseMenuItem::kArgHandleMenuX, kXList);
    GOGameObj* changer = Make("MenuCustomValueChanger", "changer", &args);
    EXPECT_EQ(Axis(changer, BaseMenu::kMsgHandleMenuX, 1.0f), 0u);
    // The horizontal list is set in the record, yet it does not fire either: without values the
    // input is not taken.
    EXPECT_EQ(Take(), Strings{});
}

TEST_F(MenuItemTest, GoToMenuWithTenMenusStackedStillFiresItsList)
{
    MenuArgs none(12);
    Make("MenuManager", "manager", &none);
    MenuArgs top(76);
    // The first menu added gets the handle kFirstHUDObj, the one pushed below, so "top" is the
    // menu on top of the stack.
    AddHUDMenu("hud.top", Make("BaseMenu", "top", &top));
    // The stack holds ten, so one handle pushed ten times is enough to fill it.
    for (int i = 0; i < 10; ++i)
        MenuManager::smMenuStack.Push(kFirstHUDObj);
    MenuArgs args(84);
    args.List(BaseMenuItem::kArgOnMenuSelect, kSelectList).U32(GoToMenu::kArgMenu, Hash("hud.next"));
    GOGameObj* go = Make("GoToMenu", "go", &args);
    EXPECT_EQ(Send(go, BaseMenu::kMsgOnMenuSelect, nullptr), 1u);
    // No DeActivate reaches the top menu: with no room for the next menu the current one is not
    // asked to leave.
    EXPECT_EQ(Take(), (Strings{"fire item.select"}));
    // With a single menu stacked the same item sends DeActivate with the next menu's hash, and
    // does so before its list. No menu named "hud.next" was added, so the trace shows the hash in
    // hex.
    MenuManager::smMenuStack.Clear();
    MenuManager::smMenuStack.Push(kFirstHUDObj);
    Send(go, BaseMenu::kMsgOnMenuSelect, nullptr);
    EXPECT_EQ(Take(), (Strings{"send top DeActivate " + Hex(Hash("hud.next")), "fire item.select"}));
}

TEST_F(MenuItemTest, DecorationPlaysOnRequestWithoutCountingAndKeepsItsOwner)
{
    AddAnim("wave", 0.5f);
    AddAnim("out", 0.25f);
    // Enter and idle keep their default of no animation, so activation has nothing to start.
    MenuArgs::Anims anims;
    anims.exit = Hash("out");
    MenuArgs args(16);
    args.Anim(NonSelectableMenuItem::kArgAnims, anims);
    GOGameObj* deco = Make("NonSelectableMenuItem", "deco", &args);
    uint32_t owner = Hash("owner");
    EXPECT_EQ(Send(deco, BaseMenu::kMsgActivate, &owner), 0u);
    // One argument word follows the 12-byte header.
    MenuArgs play(16);
    play.U32(NonSelectableMenuItem::kActionArgOffset, Hash("wave"));
    EXPECT_EQ(Action(deco, NonSelectableMenuItem::kActionPlayAnim, play), 1u);
    // A hash with no animation behind it still returns 1: the result says the action was
    // recognised, not that something played.
    MenuArgs missing(16);
    missing.U32(NonSelectableMenuItem::kActionArgOffset, Hash("nothing"));
    EXPECT_EQ(Action(deco, NonSelectableMenuItem::kActionPlayAnim, missing), 1u);
    EXPECT_EQ(As<NonSelectableMenuItem>(deco)->GetEnterCount(), 0u);
    // Drops the lines of the requests, so that the next comparison holds the exit alone.
    Take();
    // No owner is passed here; the exit-done below reaches it because the item kept the one from
    // Activate. No time has passed since "wave" began, and "out" replaces it, so a single anim-end
    // follows.
    EXPECT_EQ(Send(deco, BaseMenu::kMsgDeActivate, nullptr), 1u);
    Settle();
    EXPECT_EQ(Take(), (Strings{"play deco out once", "send deco anim-end", "post owner exit-done"}));
}

TEST_F(MenuItemTest, LoopedAnimationFiresItsEndListOnlyWhenAnotherAnimationEnds)
{
    AddAnim("spin", 0.25f);
    GOGameObj* item = Make("SimpleAnimatedMenuItem", "item");
    // Make runs the constructor and Init only.
    Instance(item)->PostInit();
    // The 12-byte header and four argument words. The last one, set to 1, gives the loop seen in
    // the trace.
    MenuArgs play(28);
    play.U32(SimpleAnimatedMenuItem::kArg0, Hash("spin"))
        .List(SimpleAnimatedMenuItem::kArg1, kNowList)
        .List(SimpleAnimatedMenuItem::kArg2, kEndList)
        .U32(SimpleAnimatedMenuItem::kArg3, 1);
    EXPECT_EQ(Action(item, SimpleAnimatedMenuItem::kActionPlayAnim, play), 1u);
    // A second passes, four times the length of "spin", and the end list stays silent, since a
    // loop sends no end message.
    Settle();
    EXPECT_EQ(Take(), (Strings{"fire now", "play item spin loop"}));
    // The end of another animation has to be sent by hand, as nothing else is running on the item.
    AnimCueEnd_MsgData other;
    Send(item, MenuUtil::kMsgAnimEnd, &other);
    EXPECT_EQ(Take(), (Strings{"fire end"}));
}

TEST_F(MenuItemTest, AnimatedItemShowsLastFramesAndSwapsMaterials)
{
    AddAnim("open", 0.5f);
    AddMaterial("a", 1);
    AddMaterial("b", 2);
    AddMatAnim("fade", 0.75f);
    GOGameObj* item = Make("SimpleAnimatedMenuItem", "item");
    Instance(item)->PostInit();
    MenuArgs show(16);
    // Showing the end means playing the animation still and setting its time to its duration, here
    // 0.5.
    show.U32(SimpleAnimatedMenuItem::kArg0, Hash("open"));
    Action(item, SimpleAnimatedMenuItem::kActionShowAnimEnd, show);
    // The duration of a material animation is looked up by what last played on that material, so
    // the play comes before the time is set.
    MenuArgs showMat(20);
    showMat.U32(SimpleAnimatedMenuItem::kArg0, Hash("a")).U32(SimpleAnimatedMenuItem::kArg1, Hash("fade"));
    Action(item, SimpleAnimatedMenuItem::kActionShowMatAnimEnd, showMat);
    MenuArgs swap(20);
    swap.U32(SimpleAnimatedMenuItem::kArg0, Hash("a")).U32(SimpleAnimatedMenuItem::kArg1, Hash("b"));
    Action(item, SimpleAnimatedMenuItem::kActionSwapMaterials, swap);
    // There is no material "c". The lookup gives no index and the swap is left out, so the trace
    // has one mat-swap line for two actions.
    MenuArgs swapMissing(20);
    swapMissing.U32(SimpleAnimatedMenuItem::kArg0, Hash("a")).U32(SimpleAnimatedMenuItem::kArg1, Hash("c"));
    Action(item, SimpleAnimatedMenuItem::kActionSwapMaterials, swapMissing);
    EXPECT_EQ(Take(), (Strings{"play item open still", "cue-time item 0.500000", "mat-play item fade still",
                               "mat-time item a 0.750000", "mat-swap item a b"}));
    // "fade" was played on "a" above and is now found for "b" too, because material animations are
    // registered for every material. The first list fires before the play, the second after the
    // end message.
    MenuArgs playMat(28);
    playMat.U32(SimpleAnimatedMenuItem::kArg0, Hash("b"))
        .U32(SimpleAnimatedMenuItem::kArg1, Hash("fade"))
        .List(SimpleAnimatedMenuItem::kArg2, kNowList)
        .List(SimpleAnimatedMenuItem::kArg3, kEndList);
    Action(item, SimpleAnimatedMenuItem::kActionPlayMatAnim, playMat);
    Settle();
    EXPECT_EQ(Take(), (Strings{"fire now", "mat-play item fade once", "send item mat-end", "fire end"}));
}

} // namespace

} // namespace MenuItemTest_cpp
