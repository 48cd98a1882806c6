// Gilbert-Johnson-Keerthi search on a Minkowski difference: finds the
// simplex nearest the origin, or one that encloses it (the shapes overlap).
// Fixed stores only; the solver lives on the caller's stack.
#pragma once

#include <cstdint>

#include "Engine/Physic/PSMinkowskiDiff.h"

class PSGJK {
public:
    struct PSVertex {
        // Unit support direction and the Minkowski point along it.
        BUVector3 d;
        BUVector3 w;
    };
    struct PSSimplex {
        PSVertex* c[4];
        float p[4];
        uint32_t rank;
    };
    enum Status_e : uint32_t { kValid = 0, kInside = 1, kFailed = 2 };

    static constexpr uint32_t kMaxIterations = 128;

    Status_e Evaluate(const PSMinkowskiDiff& diff, const BUVector3& guess);
    // Grows the result simplex to a tetrahedron around the origin.
    bool EncloseOrigin();

    void GetSupport(const BUVector3& d, PSVertex& vertex) const;
    void AppendVertice(PSSimplex& simplex, const BUVector3& d);
    void RemoveVertice(PSSimplex& simplex);

    // Squared distance of the origin's projection onto the segment, triangle
    // or tetrahedron, with the weights and the mask of the used points; -1
    // when the simplex has no extent.
    static float ProjectOrigin(const BUVector3& a, const BUVector3& b, float* w, uint32_t& m);
    static float ProjectOrigin(const BUVector3& a, const BUVector3& b, const BUVector3& c, float* w, uint32_t& m);
    static float ProjectOrigin(const BUVector3& a, const BUVector3& b, const BUVector3& c, const BUVector3& d, float* w,
                               uint32_t& m);
    static float Det(const BUVector3& a, const BUVector3& b, const BUVector3& c) { return a.Dot(b ^ c); }

    PSMinkowskiDiff shape;
    BUVector3 ray{0.0f, 0.0f, 0.0f};
    float distance = 0.0f;
    PSSimplex simplices[2];
    PSVertex store[4];
    PSVertex* free[4];
    uint32_t freeCount = 0;
    uint32_t current = 0;
    PSSimplex* simplex = nullptr;
    Status_e status = kFailed;

private:
    // Tries to enclose the origin with a vertex appended along d and then along -d.
    bool EncloseAlong(const BUVector3& d);
    // Projects the origin onto the simplex's points by its rank.
    static float ProjectSimplex(const PSSimplex& s, float* weights, uint32_t& mask);
};
