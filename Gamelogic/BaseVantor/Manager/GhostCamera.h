// The default lens as the ghost managers see it for one query: its frame,
// view and projection, and the two terms that turn a projected depth back
// into a distance.
#pragma once

#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct GhostCamera {
    // Screen coordinates run from 0 to 1 with the centre here.
    static constexpr float kScreenCentre = 0.5f;
    static constexpr float kInverseTolerance = 1e-6f;

    BXMatrix4 World;
    BXMatrix4 View;
    BXMatrix4 Proj;
    float DepthDecode[2] = {};
    float Fov = 0.0f;
    float Near = 0.0f;

    // The default lens's own width over height.
    static float LensAspect();
    // Snapshot of the default lens, projecting at that aspect out to far.
    void Take(float aspect, float far);
    // The point on screen: x, y normalised, z the projected depth.
    BXVector3 Project(const BXVector3& point) const;
};
