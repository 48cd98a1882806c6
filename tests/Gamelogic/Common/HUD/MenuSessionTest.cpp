// A scripted menu session: open the main menu, move the selection, enter
// the options sub-menu, go back, close. After each step the message trace
// and the menu manager's stack and flags.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Gamelogic/Common/HUD/BaseMenu.h"
#include "Gamelogic/Common/HUD/BaseMenuItem.h"
#include "Gamelogic/Common/HUD/GoToMenu.h"
#include "Gamelogic/Common/HUD/MenuManager.h"
#include "Gamelogic/Common/HUD/MenuNumericValueSlider.h"
#include "Gamelogic/Common/HUD/MenuToggle.h"
#include "MenuWorld.h"

namespace MenuSessionTest_cpp {

namespace {

using Strings = std::vector<std::string>;
using GSM = GameStateManager;

// Two menus under one manager. The main menu has animations of its own and on two of its three
// items, so each change has to wait for them; the options menu has none and changes at once. The
// test then plays through a session with input alone and compares the whole trace, so the order of
// the steps counts as much as their results.
class MenuSessionTest : public MenuWorld {
protected:
    void SetUp() override
    {
        MenuWorld::SetUp();
        // Both back lists hold this action, so the trace shows "fire exit-menu" for them.
        NameTag(MenuManager::kActionExitMenu, "exit-menu");
        AddAnim("main.in", 0.25f);
        AddAnim("main.idle", 2.0f);
        AddAnim("main.out", 0.25f);
        AddAnim("item.in", 0.125f);
        AddAnim("item.out", 0.125f);

        MenuArgs none(12);
        Make("MenuManager", "manager", &none);

        // No idle animation, so an item is stopped when its enter animation ends.
        MenuArgs::Anims item;
        item.enter = Hash("item.in");
        item.exit = Hash("item.out");
        MenuArgs play(76);
        play.Anim(BaseMenuItem::kArgMainAnims, item);
        Make("BaseMenuItem", "play", &play);
        MenuArgs options(84);
        // The target is named by hash, so the options menu can be added later in SetUp.
        options.Anim(BaseMenuItem::kArgMainAnims, item).U32(GoToMenu::kArgMenu, Hash("hud.options"));
        Make("GoToMenu", "goto-options", &options);
        // Without animations "quit" posts neither enter-done nor exit-done, and the menu must not
        // wait for it.
        MenuArgs quit(76);
        Make("BaseMenuItem", "quit", &quit);

        MenuArgs::Anims own;
        own.enter = Hash("main.in");
        own.idle = Hash("main.idle");
        own.exit = Hash("main.out");
        MenuArgs main(76);
        // The order here is the order of selection: play is 0, goto-options 1, quit 2.
        main.Hashes(BaseMenu::kArgEntries, {Hash("play"), Hash("goto-options"), Hash("quit")})
            .List(BaseMenu::kArgOnMenuBack, MenuManager::kActionExitMenu, Hash("manager"))
            .Anim(BaseMenu::kArgAnims, own);
        // Added first, so State prints it as 0 and the options menu as 1.
        AddHUDMenu("hud.main", Make("BaseMenu", "main", &main));

        MenuArgs sound(88);
        Make("MenuToggle", "sound", &sound);
        MenuArgs volume(92);
        volume.F32(MenuNumericValueSlider::kArgMaximum, 1.0f).F32(MenuNumericValueSlider::kArgStep, 0.5f);
        Make("MenuNumericValueSlider", "volume", &volume);
        MenuArgs sub(76);
        // The back action is addressed to the manager, not to the menu that fires it, because
        // closing is the manager's work.
        sub.Hashes(BaseMenu::kArgEntries, {Hash("sound"), Hash("volume")})
            .List(BaseMenu::kArgOnMenuBack, MenuManager::kActionExitMenu, Hash("manager"));
        AddHUDMenu("hud.options", Make("BaseMenu", "options", &sub));
    }

    // The manager's stack by HUD object name, then its three flags.
    std::string State()
    {
        std::string state = "stack:";
        // Handles are printed as offsets from the first one: "stack: 0 1" is the options menu on
        // top of the main menu, and an empty stack leaves no number at all.
        for (uint32_t i = 0; i < MenuManager::smMenuStack.muiCount; ++i)
            state += " " + std::to_string(MenuManager::smMenuStack.maHandles[i] - kFirstHUDObj);
        state += " pause " + std::to_string(GSM::GetPauseFlagCount(GSM::PAUSEFLAG_MENU));
        state += " hud " + std::to_string(GSM::smHUDManagerFlag.GetCount());
        state += " mask " + std::to_string(muiAppliedMask);
        return state;
    }
};

TEST_F(MenuSessionTest, OpenMoveEnterSubMenuBackClose)
{
    // Open.
    MenuManager::EnterMenu(Hash("hud.main"), false);
    // At 1/30 second a frame, the 0.125 second item animations end on the fourth frame and the
    // menu's 0.25 seconds on the eighth, which gives the order of the end messages below.
    Settle();
    // The first item is selected only after both animated items and the menu itself have finished
    // entering.
    EXPECT_EQ(Take(), (Strings{
                          "send manager open-menus hud.main",
                          "show hud.main screen 0",
                          "send main Activate -",
                          "enable play",
                          "send play Activate main",
                          "play play item.in once",
                          "enable goto-options",
                          "send goto-options Activate main",
                          "play goto-options item.in once",
                          "enable quit",
                          "send quit Activate main",
                          "play main main.in once",
                          "send play anim-end",
                          "stop play",
                          "post main enter-done",
                          "send goto-options anim-end",
                          "stop goto-options",
                          "post main enter-done",
                          "send main anim-end",
                          "send play select",
                          "play main main.idle loop",
                      }));
    EXPECT_EQ(State(), "stack: 0 pause 1 hud 1 mask 4");

    // Move.
    Hold(BaseMenu::kInputMenuX, 1.0f);
    // A held axis stays until it is changed, unlike a press, so it is put back to 0 after one
    // frame to get a single move.
    Frame(kFrame);
    Hold(BaseMenu::kInputMenuX, 0.0f);
    // Presses wait for the direction's repeat time too.
    Frame(BaseMenu::kRepeatDelay);
    // The selected item is offered the input first. "play" has no list for it, so the menu moves
    // its selection instead.
    EXPECT_EQ(Take(), (Strings{"send play HandleMenuX", "send play unselect", "send goto-options select"}));
    EXPECT_EQ(As<BaseMenu>(Object("main"))->GetSelected(), 1u);

    // Enter the sub-menu.
    Press(BaseMenu::kInputMenuSelect);
    // The press lasts for the first of these frames only.
    Settle();
    // The hash of the options menu travels with DeActivate and comes back in menu-finished once
    // all the exits are over; only then does the manager swap the menus. The options menu has
    // nothing to wait for and selects its first entry in the same run.
    EXPECT_EQ(Take(), (Strings{
                          "send goto-options OnMenuSelect",
                          "send main DeActivate hud.options",
                          "send play DeActivate main",
                          "play play item.out once",
                          "send goto-options DeActivate main",
                          "play goto-options item.out once",
                          "send quit DeActivate main",
                          "play main main.out once",
                          "send play anim-end",
                          "post main exit-done",
                          "send goto-options anim-end",
                          "post main exit-done",
                          "send main anim-end",
                          "post manager menu-finished hud.options",
                          "hide hud.main",
                          "show hud.options screen 0",
                          "send options Activate -",
                          "enable sound",
                          "send sound Activate options",
                          "enable volume",
                          "send volume Activate options",
                          "send sound select",
                      }));
    EXPECT_EQ(State(), "stack: 0 1 pause 1 hud 1 mask 4");
    // Uses up the repeat time, so that the next press is not swallowed.
    Frame(BaseMenu::kRepeatDelay);

    // Back.
    Press(BaseMenu::kInputMenuBack);
    Settle();
    // "sound" is asked first and does not take the input, so the menu's own back list fires. The
    // main menu is told to reactivate, not Activate: it enters in full again but selects
    // goto-options, the entry it was left on.
    EXPECT_EQ(Take(), (Strings{
                          "send sound OnMenuBack",
                          "fire exit-menu",
                          "send options DeActivate -",
                          "send sound DeActivate options",
                          "send volume DeActivate options",
                          "post manager menu-finished back",
                          "hide hud.options",
                          "show hud.main screen 0",
                          "send main reactivate",
                          "enable play",
                          "send play Activate main",
                          "play play item.in once",
                          "enable goto-options",
                          "send goto-options Activate main",
                          "play goto-options item.in once",
                          "enable quit",
                          "send quit Activate main",
                          "play main main.in once",
                          "send play anim-end",
                          "stop play",
                          "post main enter-done",
                          "send goto-options anim-end",
                          "stop goto-options",
                          "post main enter-done",
                          "send main anim-end",
                          "send goto-options select",
                          "play main main.idle loop",
                      }));
    EXPECT_EQ(State(), "stack: 0 pause 1 hud 1 mask 4");
    // The selection outlived the time spent in the sub-menu.
    EXPECT_EQ(As<BaseMenu>(Object("main"))->GetSelected(), 1u);
    Frame(BaseMenu::kRepeatDelay);

    // Close.
    Press(BaseMenu::kInputMenuBack);
    Settle();
    // The same path as before, but with no menu beneath the manager posts menus-closed to itself
    // instead of showing one, and that message drops the three flags.
    EXPECT_EQ(Take(), (Strings{
                          "send goto-options OnMenuBack",
                          "fire exit-menu",
                          "send main DeActivate -",
                          "send play DeActivate main",
                          "play play item.out once",
                          "send goto-options DeActivate main",
                          "play goto-options item.out once",
                          "send quit DeActivate main",
                          "play main main.out once",
                          "send play anim-end",
                          "post main exit-done",
                          "send goto-options anim-end",
                          "post main exit-done",
                          "send main anim-end",
                          "post manager menu-finished back",
                          "hide hud.main",
                          "post manager menus-closed",
                      }));
    EXPECT_EQ(State(), "stack: pause 0 hud 0 mask 0");
}

} // namespace

} // namespace MenuSessionTest_cpp
