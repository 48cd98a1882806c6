// A HUD manager of its own for each test, reachable as the engine's.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Hud/HUDWindow.h"

class HUDTestFixture : public ::testing::Test {
protected:
    static constexpr HUDWndHandle kUpper = HUDWindowBC::kUpperRoot;
    static constexpr HUDWndHandle kLower = HUDWindowBC::kLowerRoot;

    void SetUp() override
    {
        mHud = std::make_unique<HUDMgrImp>();
        gpHUDMgrPtr = mHud.get();
    }
    void TearDown() override
    {
        gpHUDMgrPtr = nullptr;
        mHud.reset();
    }

    HUDMgrImp& Hud() { return *mHud; }
    HUDWindow* Root(unsigned screen) { return &mHud->GetRoot(screen); }
    // A shown run-time window under parent at (x, y, w, h) of it.
    HUDWindow* Shown(HUDWndHandle parent, float x, float y, float w, float h, unsigned priority = 0, uint32_t flags = 0)
    {
        HUDWindow* window = mHud->CreateWin(parent, priority, 0, "test");
        HUDWndParam params;
        window->GetWndParams(&params);
        params.afPosition[0] = x;
        params.afPosition[1] = y;
        params.afPosition[2] = w;
        params.afPosition[3] = h;
        params.uiFlags = flags;
        window->SetWndParams(&params);
        window->SetFlags(window->GetFlags() | HUDWindowBC::kFlagsShown);
        return window;
    }

    std::unique_ptr<HUDMgrImp> mHud;
};
