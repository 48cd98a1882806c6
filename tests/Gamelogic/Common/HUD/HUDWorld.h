// A real HUD manager and the engine's HUD family for one test, installed
// while the object lives and restored when it goes. Declare it before any
// member that holds HUD windows so it outlives them.
#pragma once

#include <cstdint>
#include <memory>

#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLLogicMgr.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Hud/HUDWindow.h"

class HUDWorld {
public:
    HUDWorld()
        : mHud(std::make_unique<HUDMgrImp>()), mpPreviousMgr(gpHUDMgrPtr), mpPreviousAPI(gpAPIHUD),
          mpLogicMgrAtStart(gpLogicMgrPtr)
    {
        gpHUDMgrPtr = mHud.get();
        mFamily.Init();
        gpAPIHUD = mFamily.GetAPI();
    }
    ~HUDWorld()
    {
        // A logic manager torn down before us took its HUD table with it:
        // bringing that pointer back would leave it dangling for the next test.
        gpAPIHUD = gpLogicMgrPtr == mpLogicMgrAtStart ? mpPreviousAPI : nullptr;
        gpHUDMgrPtr = mpPreviousMgr;
    }
    HUDWorld(const HUDWorld&) = delete;
    HUDWorld& operator=(const HUDWorld&) = delete;

    HUDMgrImp& Mgr() { return *mHud; }
    APIHUD& API() { return *mFamily.GetAPI(); }
    // A hidden run-time window under parent, findable by its name hash.
    HUDWndHandle Named(uint32_t nameCRC, HUDWndHandle parent = HUDWindowBC::kUpperRoot)
    {
        const HUDWndHandle handle = API().CreateWnd(parent, 0);
        mHud->AddWindow(nameCRC, handle);
        return handle;
    }

private:
    std::unique_ptr<HUDMgrImp> mHud;
    HUDMgrImp* mpPreviousMgr;
    APIHUD* mpPreviousAPI;
    GLLogicMgr* mpLogicMgrAtStart;
    GLAPIHUD mFamily;
};
