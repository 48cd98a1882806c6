// A HUD window's 3D attribute (see HUD3DWindowBC), with the name of the
// object a package's window shows, bound once the package's objects exist.
#pragma once

#include "Engine/Hud/3ds/HUD3DWindowImp.h"

class HUD3DWindow : public HUD3DWindowImp {
public:
    HUD3DWindow(HUDWindow* window, const HUD3dWndParam& params) : HUD3DWindowImp(window, params) {}
    // Keeps the name as pending; binds nothing.
    HUD3DWindow(HUDWindow* window, const HUD3dWndLoadParam& params)
        : HUD3DWindowImp(window, params), muiPendingCRC(params.uiObjectCRC)
    {}
    ~HUD3DWindow() override = default;

    bool SetWndParams(const HUD3dWndParam* params);
    bool SetWndLoadParams(const HUD3dWndLoadParam* params);
    // Binds the object of the pending name, if any; the name is dropped
    // either way.
    void ResolveCRC();
    uint32_t GetPendingCRC() const { return muiPendingCRC; }

private:
    uint32_t muiPendingCRC = HUD3dWndLoadParam::kNoName;
};
