// Portable part of a screen's root window: the HUD 3D objects shown on its
// screen, newest last, in a list linked through the objects themselves.
#pragma once

#include <cstdint>

#include "Engine/Hud/HUDWindow.h"

class HUD3DObj;

class HUDRootWindowBC : public HUDWindow {
public:
    HUD3DObj* GetFirst3DObj() const { return mpFirst3DObj; }
    HUD3DObj* GetLast3DObj() const { return mpLast3DObj; }
    uint32_t Get3DObjCount() const { return mui3DObjCount; }

    void Append3DObj(HUD3DObj* object);
    // False when the object is not in this list.
    bool Unlink3DObj(HUD3DObj* object);
    bool Contains3DObj(const HUD3DObj* object) const;
    // Hides the package's shown objects and drops them from the list.
    void CleanupPak(unsigned package);

protected:
    HUD3DObj* mpFirst3DObj = nullptr;
    HUD3DObj* mpLast3DObj = nullptr;
    uint32_t mui3DObjCount = 0;
};
