// Stand-in: the HUD manager until the HUD lands.
#pragma once

class HUDMgrImp {
public:
    HUDMgrImp();
    ~HUDMgrImp();

    void UpdateActiveLanguage();
};

extern HUDMgrImp* gpHUDMgrPtr;
