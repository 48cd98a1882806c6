// Closest points, separation and contact normal of two convex shapes by the
// GJK closest-point iteration, falling back to the penetration solvers when
// the shapes overlap or the iteration degenerates. The contact goes to the
// pair's manifold: normal from B towards A, point on B.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix.h"
#include "Engine/Physic/PSVoronoiSimplexSolver.h"

class PSConvexPrim;
class PSEnvColTriangle;
struct PSCheckColPrimVsPrim;

struct PSGJKClosesPointInput {
    float maximumDistanceSquared = 0.0f;
    BUMatrix transformA;
    BUMatrix transformB;
};

class PSGJKPair {
public:
    // Why the iteration stopped.
    enum DegenerateCode_e : uint32_t {
        kDegenerateNone = 0,
        kDegenerateAlreadyInSimplex = 1,
        kDegenerateNoProgress = 2,
        kDegenerateNoClosest = 3,
        kDegenerateShortVector = 5,
        kDegenerateTouching = 6,
        kDegenerateSeparated = 10,
        kDegenerateNoRelativeProgress = 11,
        kDegenerateNotShrinking = 12,
        kDegenerateFullSimplex = 13,
    };
    // How the last answer was found.
    enum Method_e : int32_t {
        kMethodNone = -1,
        kMethodGJK = 1,
        kMethodGJKRejected = 2,
        kMethodPenetration = 3,
        kMethodSecondGJKNotBetter = 5,
        kMethodSecondGJK = 6,
        kMethodPenetrationNotDeeper = 8,
        kMethodPenetrationNoNormal = 9,
    };

    static constexpr uint32_t kMaxIterations = 1000;

    PSGJKPair(PSConvexPrim* a, PSConvexPrim* b) : shapeA(a), shapeB(b) {}

    // True when a contact was reported (or, without contact response, when
    // the shapes touch).
    bool GetClosestPoints(const PSGJKClosesPointInput& input, PSCheckColPrimVsPrim& info, PSEnvColTriangle* triangle,
                          bool contactResponse);
    // Penetration of two overlapping shapes: witness points on each in world
    // space and the separating direction v; false when they do not overlap.
    static bool CalculatePenetrationDepth(PSConvexPrim* a, PSConvexPrim* b, const BUMatrix& tA, const BUMatrix& tB,
                                          BUVector3& v, BUVector3& witnessA, BUVector3& witnessB, bool enableMargin);

    PSConvexPrim* shapeA;
    PSConvexPrim* shapeB;
    float cachedSeparatingDistance = 0.0f;
    uint32_t curIter = 0;
    bool catchDegeneracies = false;
    BUVector3 cachedSeparatingAxis{0.0f, 1.0f, 0.0f};
    uint32_t degenerateSimplex = kDegenerateNone;
    int32_t lastUsedMethod = kMethodNone;
    PSVoronoiSimplexSolver simplexSolver;

private:
    struct Result {
        BUVector3 pointA{0.0f, 0.0f, 0.0f};
        BUVector3 pointB{0.0f, 0.0f, 0.0f};
        BUVector3 normal{0.0f, 0.0f, 0.0f};
        float distance = 0.0f;
        bool valid = false;
    };

    // The closest-point iteration; false when it stopped without a result.
    bool Iterate(const BUMatrix& tA, const BUMatrix& tB, float maxDistanceSq, float& squaredDistance,
                 bool& checkPenetration);
    void ComputeResult(float squaredDistance, float marginA, float marginB, Result& result);
    void PenetrationPass(const BUMatrix& tA, const BUMatrix& tB, float marginA, float marginB, Result& result);
    static bool IsSeparatedByTriangle(const PSEnvColTriangle* triangle, const BUMatrix& tA);
};
