// Expanding polytope search for the penetration of two overlapping convex
// shapes: grows the enclosing simplex found by GJK towards the face of the
// Minkowski difference nearest the origin. Fixed stores only (64 vertices,
// 128 faces); the solver lives on the caller's stack.
#pragma once

#include <cstdint>

#include "Engine/Physic/PSGJK.h"

class PSEPA {
public:
    struct PSFace {
        BUVector3 n;
        float d;
        // How far the origin's projection lies outside the face (0 inside).
        float p;
        PSGJK::PSVertex* c[3];
        PSFace* f[3];
        PSFace* l[2];
        uint8_t e[3];
        uint8_t pass;
    };
    struct PSList {
        PSFace* root = nullptr;
        uint32_t count = 0;
    };
    struct PSHorizon {
        PSFace* cf = nullptr;
        PSFace* ff = nullptr;
        uint32_t nf = 0;
    };
    enum Status_e : uint32_t {
        kValid = 0,
        kTouching = 1,
        kDegenerated = 2,
        kNonConvex = 3,
        kInvalidHull = 4,
        kOutOfFaces = 5,
        kOutOfVertices = 6,
        kAccuracyReached = 7,
        kFallBack = 8,
        kFailed = 9,
    };

    static constexpr uint32_t kMaxVertices = 64;
    static constexpr uint32_t kMaxFaces = 128;
    static constexpr uint32_t kMaxIterations = 255;

    PSEPA();
    PSEPA(const PSEPA&) = delete;
    PSEPA& operator=(const PSEPA&) = delete;

    // The normal, depth and result simplex are in the first shape's frame.
    Status_e Evaluate(PSGJK& gjk, const BUVector3& guess);
    PSFace* NewFace(PSGJK::PSVertex* a, PSGJK::PSVertex* b, PSGJK::PSVertex* c, bool forced);
    bool Expand(uint32_t pass, PSGJK::PSVertex* w, PSFace* f, uint32_t e, PSHorizon& horizon);

    Status_e status = kFailed;
    PSGJK::PSSimplex result{};
    BUVector3 normal{0.0f, 0.0f, 0.0f};
    float depth = 0.0f;
    PSGJK::PSVertex vertexStore[kMaxVertices];
    PSFace faceStore[kMaxFaces];
    uint32_t nextVertex = 0;
    PSList hull;
    PSList stock;

private:
    PSFace* FindBest() const;
    void Fallback(const PSGJK::PSSimplex& simplex, const BUVector3& guess);
    void ExpandHull(PSGJK& gjk);
    static void Bind(PSFace* fa, uint32_t ea, PSFace* fb, uint32_t eb);
    static void Append(PSList& list, PSFace* face);
    static void Remove(PSList& list, PSFace* face);
};
