// The graphics manager: the singleton through which the engine draws. Each
// rendered frame flips the display buffers, records every render camera of
// the upper and lower screens into the camera's own command buffer, chains
// them with movies and HUD into one command list per output (upper left
// eye, upper right eye, lower screen) and destroys released GPU objects
// once the GPU is done with them.
#pragma once

#include <cstdint>

#include "Engine/Graphics/3ds/GRGraphicsMgrImp.h"
#include "Engine/Graphics/Clipping/3ds/GRClippingMgrImp.h"

class GOZone;

class GRGraphicsMgr : public GRGraphicsMgrImp {
public:
    static constexpr uint32_t kCubeMapZoneSlots = 16;

    GRGraphicsMgr();
    ~GRGraphicsMgr();

    // Device, renderer and display buffers. False (and nothing is ever
    // drawn) when the GPU device cannot start.
    bool Init();
    void Update(float step);
    void Render();
    void StopRendering();

    // Zones whose cube-map table is in use (main thread only). Register
    // takes the first free slot, false when all are taken; Unregister
    // clears every slot that holds the zone.
    bool RegisterCubeMapZones(GOZone* zone);
    void UnregisterCubeMapZones(GOZone* zone);
    GOZone* GetCubeMapZone(uint32_t slot) const { return slot < kCubeMapZoneSlots ? mapCubeMapZones[slot] : nullptr; }

    GRClippingMgrImp& GetClippingMgr() { return mClippingMgr; }

private:
    // The visibility manager lives and dies with the graphics manager.
    GRClippingMgrImp mClippingMgr;
    GOZone* mapCubeMapZones[kCubeMapZoneSlots] = {};
};

extern GRGraphicsMgr* gpGraphicsMgrPtr;
