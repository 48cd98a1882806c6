// The tabbed menu: the page buttons make the current tab leave and the
// neighbouring one enter, wrapping both ways; a tabbed menu without tabs
// enters at once and ignores the page buttons; leaving reports to the
// menu manager.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Gamelogic/Common/HUD/BaseMenu.h"
#include "Gamelogic/Common/HUD/BaseMenuWithTabs.h"
#include "MenuWorld.h"

namespace BaseMenuWithTabsTest_cpp {

namespace {

using Strings = std::vector<std::string>;

class BaseMenuWithTabsTest : public MenuWorld {
protected:
    // A tabbed menu over tabs t0..t(n-1), each a menu without entries.
    void Tabs(int n)
    {
        std::vector<uint32_t> tabs;
        for (int i = 0; i < n; ++i) {
            MenuArgs tab(76);
            const std::string name = "t" + std::to_string(i);
            Make("BaseMenu", name, &tab);
            tabs.push_back(Hash(name));
        }
        MenuArgs args(32);
        args.Hashes(BaseMenuWithTabs::kArgTabs, tabs);
        mpTabs = Make("BaseMenuWithTabs", "tabs", &args);
        Send(mpTabs, BaseMenu::kMsgActivate, nullptr);
        Settle();
    }
    void Page(uint32_t input)
    {
        Press(input);
        Settle();
    }
    const BaseMenuWithTabs& T() { return *As<BaseMenuWithTabs>(mpTabs); }

    GOGameObj* mpTabs = nullptr;
};

TEST_F(BaseMenuWithTabsTest, ActivationEntersTheFirstTab)
{
    Tabs(3);
    EXPECT_EQ(Take(), (Strings{"enable t0", "send t0 Activate tabs", "post tabs enter-done"}));
    EXPECT_EQ(T().GetCurrentTab(), 0u);
    EXPECT_FALSE(T().IsEntering());
}

TEST_F(BaseMenuWithTabsTest, NextPageOnTheLastTabWrapsToTheFirst)
{
    Tabs(3);
    Page(BaseMenu::kInputMenuNextPage);
    Page(BaseMenu::kInputMenuNextPage);
    EXPECT_EQ(T().GetCurrentTab(), 2u);
    Take();
    Page(BaseMenu::kInputMenuNextPage);
    EXPECT_EQ(Take(), (Strings{"send t2 DeActivate -", "post tabs exit-done", "send t0 Activate tabs",
                               "post tabs enter-done"}));
    EXPECT_EQ(T().GetCurrentTab(), 0u);
    Page(BaseMenu::kInputMenuPrevPage);
    EXPECT_EQ(T().GetCurrentTab(), 2u);
}

TEST_F(BaseMenuWithTabsTest, WithoutTabsPagePressesAreIgnored)
{
    Tabs(0);
    EXPECT_FALSE(T().IsEntering());
    Take();
    Page(BaseMenu::kInputMenuNextPage);
    Page(BaseMenu::kInputMenuPrevPage);
    EXPECT_EQ(Take(), Strings{});
    EXPECT_EQ(T().GetCurrentTab(), 0u);
}

TEST_F(BaseMenuWithTabsTest, LeavingWaitsForTheTabThenReportsToTheManager)
{
    MenuArgs none(12);
    Make("MenuManager", "manager", &none);
    Tabs(2);
    Take();
    Send(mpTabs, BaseMenu::kMsgDeActivate, nullptr);
    Settle();
    EXPECT_EQ(Take(), (Strings{"send t0 DeActivate -", "post tabs exit-done", "post manager menu-finished back"}));
    EXPECT_FALSE(T().IsLeaving());
}

} // namespace

} // namespace BaseMenuWithTabsTest_cpp
