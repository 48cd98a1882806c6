// The simplex of the closest-point search between two convex shapes: each
// vertex is a point w of the Minkowski difference with the support points p
// (first shape) and q (second shape) that made it. An update finds the point
// of the simplex nearest the origin by Voronoi regions, drops the vertices
// that do not support it and caches the closest vector and witness points.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

struct PSSubSimplexClosestResult {
    BUVector3 closestPoint{0.0f, 0.0f, 0.0f};
    float barycentric[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool degenerate = false;
    // Bit i set when vertex i supports the closest point.
    uint32_t usedVertices = 0;

    void Reset();
    bool IsValid() const;
    void SetBarycentric(float a, float b, float c, float d);
};

class PSVoronoiSimplexSolver {
public:
    static constexpr uint32_t kMaxVertices = 4;

    void Reset();
    void AddVertex(const BUVector3& w, const BUVector3& p, const BUVector3& q);
    bool IsInSimplex(const BUVector3& w) const;
    void RemoveVertex(uint32_t index);
    bool UpdateClosestVectorAndPoints();
    bool Closest(BUVector3& v);
    void ComputePoints(BUVector3& p1, BUVector3& p2);
    void BackupClosest(BUVector3& v) const { v = mCachedV; }
    uint32_t NumVertices() const { return mCount; }
    bool FullSimplex() const { return mCount == kMaxVertices; }

    static bool ClosestPtPointTriangle(const BUVector3& p, const BUVector3& a, const BUVector3& b, const BUVector3& c,
                                       PSSubSimplexClosestResult& result);
    // 1 when p and d lie on opposite sides of the plane a b c, 0 when on the
    // same side, -1 when d lies (almost) in the plane.
    static int PointOutsideOfPlane(const BUVector3& p, const BUVector3& a, const BUVector3& b, const BUVector3& c,
                                   const BUVector3& d);
    // False when p is inside the tetrahedron or it is flat (degenerate set).
    static bool ClosestPtPointTetrahedron(const BUVector3& p, const BUVector3& a, const BUVector3& b,
                                          const BUVector3& c, const BUVector3& d, PSSubSimplexClosestResult& result);

private:
    void UpdateSegment();
    void UpdateBlended();
    void ReduceVertices(uint32_t usedVertices);

    PSSubSimplexClosestResult mCachedResult;
    // One slot more than the simplex can hold, as the search fills them.
    BUVector3 mW[kMaxVertices + 1];
    BUVector3 mP[kMaxVertices + 1];
    BUVector3 mQ[kMaxVertices + 1];
    BUVector3 mLastW{0.0f, 0.0f, 0.0f};
    BUVector3 mCachedP1{0.0f, 0.0f, 0.0f};
    BUVector3 mCachedP2{0.0f, 0.0f, 0.0f};
    BUVector3 mCachedV{0.0f, 0.0f, 0.0f};
    uint32_t mCount = 0;
    bool mCachedValidClosest = false;
    bool mNeedsUpdate = true;
};
