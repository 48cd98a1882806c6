// The menu manager: the first menu raises the input mask, the pause flag
// and the HUD flag once; the stack of ten refuses an eleventh menu; a
// "menu finished" with nothing stacked is ignored and a forward step with
// ten stacked goes back; the exit action; the manager's slot.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Gamelogic/Common/HUD/MenuManager.h"
#include "MenuWorld.h"

namespace MenuManagerTest_cpp {

namespace {

using Strings = std::vector<std::string>;
using GSM = GameStateManager;

// The manager is made in SetUp; the tests then reach it by its static EnterMenu, by messages, or
// by actions. Menus and StackAll set up the screen objects and the stack, which is static and
// shared with the manager, so a test can start from any depth without opening menus one at a time.
class MenuManagerTest : public MenuWorld {
protected:
    void SetUp() override
    {
        MenuWorld::SetUp();
        MenuArgs none(12);
        // Make also notes this object as the manager whose input mask TearDown must release.
        mpMgr = Make("MenuManager", "manager", &none);
    }

    // Menus m0..m(n-1), each a menu without entries on its own HUD object.
    void Menus(int n)
    {
        // HUD handles are given out in the order of creation, so m3 is kFirstHUDObj + 3. StackAll
        // counts on this.
        for (int i = 0; i < n; ++i) {
            MenuArgs args(76);
            const std::string name = "m" + std::to_string(i);
            AddHUDMenu("hud." + name, Make("BaseMenu", name, &args));
        }
    }
    // Every menu stacked, as if opened one after the other.
    void StackAll(int n)
    {
        // Pushing directly raises no flag and leaves no trace. The handles belong to menus only if
        // Menus made at least n of them first.
        for (int i = 0; i < n; ++i)
            MenuManager::smMenuStack.Push(kFirstHUDObj + static_cast<HUD3DObjHandle>(i));
    }

    void Action(uint32_t id, uint32_t argument)
    {
        // The layout of an action record: size in bytes, type id, 1, then the one argument. Four
        // words make 16.
        const uint32_t record[] = {16, id, 1, argument};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(record);
        Send(mpMgr, TriggerUtil::kMsgDoAction, &context);
    }

    const MenuManager& Mgr() { return *As<MenuManager>(mpMgr); }

    GOGameObj* mpMgr = nullptr;
};

TEST_F(MenuManagerTest, InitTakesTheManagerSlotAndThePackagePauseMask)
{
    // Init already ran inside Make, and the base SetUp had emptied both places before it.
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_MENU], mpMgr->GetHandle());
    EXPECT_EQ(MenuManager::smMyHandle, mpMgr->GetHandle());
    EXPECT_EQ(PauseMask(mpMgr), 2u);
}

TEST_F(MenuManagerTest, OpeningRaisesEachFlagOnce)
{
    Menus(2);
    MenuManager::EnterMenu(Hash("hud.m0"), true);
    // EnterMenu goes through a message to the manager. Activate has no payload, shown as "-",
    // since the manager is not an owner to report to by hash.
    EXPECT_EQ(Take(), (Strings{"send manager open-menus hud.m0", "show hud.m0 screen 0", "send m0 Activate -"}));
    EXPECT_EQ(MenuManager::smMenuStack.muiCount, 1u);
    EXPECT_EQ(GSM::GetPauseFlagCount(GSM::PAUSEFLAG_MENU), 1u);
    EXPECT_EQ(GSM::smHUDManagerFlag.GetCount(), 1u);
    EXPECT_EQ(muiAppliedMask, MenuManager::kMenuInputMask);
    // An open request from elsewhere does not raise them again.
    uint32_t other = Hash("hud.m1");
    // The second menu is stacked on the first, but the counts stay at 1, so a single release is
    // enough at the end.
    Send(mpMgr, MenuManager::kMsgOpenMenus, &other);
    EXPECT_EQ(MenuManager::smMenuStack.muiCount, 2u);
    EXPECT_EQ(GSM::GetPauseFlagCount(GSM::PAUSEFLAG_MENU), 1u);
    EXPECT_EQ(GSM::smHUDManagerFlag.GetCount(), 1u);
}

TEST_F(MenuManagerTest, AnEleventhMenuIsIgnored)
{
    Menus(11);
    // Ten of the eleven are stacked, which leaves m10 as the one to refuse.
    StackAll(10);
    Take();
    // Both ways in are tried. The empty trace shows that the top menu is not asked to leave
    // either.
    MenuManager::EnterMenu(Hash("hud.m10"), false);
    Action(MenuManager::kActionEnterMenu, Hash("hud.m10"));
    EXPECT_EQ(Take(), Strings{});
    EXPECT_EQ(MenuManager::smMenuStack.muiCount, 10u);
}

TEST_F(MenuManagerTest, MenuFinishedWithNothingStackedIsIgnored)
{
    // Both forms of the payload are tried, the back value and the hash of a next menu.
    uint32_t back = MenuManager::kBack;
    Send(mpMgr, MenuManager::kMsgMenuFinished, &back);
    uint32_t forward = Hash("hud.m0");
    Send(mpMgr, MenuManager::kMsgMenuFinished, &forward);
    EXPECT_EQ(Take(), Strings{});
    EXPECT_TRUE(MenuManager::smMenuStack.IsEmpty());
}

TEST_F(MenuManagerTest, AForwardStepWithTenStackedGoesBack)
{
    Menus(11);
    StackAll(10);
    Take();
    uint32_t forward = Hash("hud.m10");
    Send(mpMgr, MenuManager::kMsgMenuFinished, &forward);
    // m9 is hidden and m8, the one below, is shown again and told to reactivate. m10 does not
    // appear.
    EXPECT_EQ(Take(), (Strings{"hide hud.m9", "show hud.m8 screen 0", "send m8 reactivate"}));
    EXPECT_EQ(MenuManager::smMenuStack.muiCount, 9u);
}

TEST_F(MenuManagerTest, EnterMenuAndExitActionsAddressTheTopMenu)
{
    Menus(2);
    StackAll(1);
    Take();
    Action(MenuManager::kActionEnterMenu, Hash("hud.m1"));
    // The manager does not show m1 yet. It passes the hash to the top menu, which has to finish
    // its exit first.
    EXPECT_EQ(Take(), (Strings{"send m0 DeActivate hud.m1"}));
    Action(MenuManager::kActionExitMenu, 0);
    // Without a next menu the same message has no payload, which means going back.
    EXPECT_EQ(Take(), (Strings{"send m0 DeActivate -"}));
    MenuManager::smMenuStack.Clear();
    Action(MenuManager::kActionExitMenu, 0);
    EXPECT_EQ(Take(), Strings{});
}

TEST_F(MenuManagerTest, MenusClosedDropsTheFlagsOnlyWithNothingStacked)
{
    Menus(1);
    MenuManager::EnterMenu(Hash("hud.m0"), false);
    // One menu is still stacked, so the message changes nothing.
    Send(mpMgr, MenuManager::kMsgMenusClosed, nullptr);
    EXPECT_EQ(GSM::GetPauseFlagCount(GSM::PAUSEFLAG_MENU), 1u);
    MenuManager::smMenuStack.Clear();
    Send(mpMgr, MenuManager::kMsgMenusClosed, nullptr);
    EXPECT_EQ(GSM::GetPauseFlagCount(GSM::PAUSEFLAG_MENU), 0u);
    EXPECT_EQ(GSM::smHUDManagerFlag.GetCount(), 0u);
    EXPECT_EQ(muiAppliedMask, 0u);
    // TearDown checks this key, so a mask already released is not removed a second time.
    EXPECT_EQ(Mgr().GetInputMaskKey(), MenuManager::kNoKey);
}

} // namespace

} // namespace MenuManagerTest_cpp
