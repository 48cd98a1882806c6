// Stand-in: the engine camera family's WorldToScreen, until that operation
// lands in the API table. A projection can be installed (tests do); without
// one every point projects to (0, 0, -1), the engine's answer for a camera
// that finds nothing, so no point counts as on screen.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameObj/GameObjHandle.h"

struct GetObjParams;

class CameraWorldToScreenStandIn {
public:
    using ProjectFn = void (*)(GameObjHandle camera, const BUVector3& world, uint32_t flags, BUVector3& out);

    static void SetProjection(ProjectFn fn) { spProject = fn; }

    // x from 0 (left) to 1 (right), y from 0 (top) to 1 (bottom), z below 0
    // behind the camera; flag bit 0 leaves the result unclamped.
    static void WorldToScreen(GameObjHandle camera, GetObjParams*, const BUVector3& world, uint32_t flags,
                              BUVector3& out)
    {
        if (spProject == nullptr || camera == kNoGameObjHandle) {
            out = BUVector3(0.0f, 0.0f, -1.0f);
            return;
        }
        spProject(camera, world, flags, out);
    }

private:
    static inline ProjectFn spProject = nullptr;
};
