// Stand-in: what a 3D object, an emitter or a light keeps for visibility
// until those classes land: its clip entry (null while unregistered), its
// render-camera mask and whether the entry is a box (emitters) or a sphere.
#pragma once

#include <cstdint>

struct GRClipEntry;

struct GRClippableObj {
    GRClipEntry* mpEntry = nullptr;
    uint32_t muiRenderCamMask = 15;
    bool mbBox = false;
};
