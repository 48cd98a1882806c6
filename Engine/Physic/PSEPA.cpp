/*
 * Finds the penetration normal and depth by growing a closed triangle hull around the origin.
 * Evaluate turns the GJK simplex into a tetrahedron, then ExpandHull repeatedly takes the face
 * FindBest chooses, asks GJK for a support point beyond it and lets Expand replace the faces that
 * point can see. Faces move between two lists over one fixed store: hull holds those in use, stock
 * the free ones. If no starting tetrahedron can be made, Fallback supplies a normal with zero
 * depth.
 */
#include "Engine/Physic/PSEPA.h"

#include <algorithm>
#include <utility>

namespace {
constexpr float kAccuracy = 1e-4f;
// A face whose plane lies this far behind the origin makes the hull non-convex.
constexpr float kPlaneEpsilon = 1e-5f;
// An inside measure at least this (negative) value counts as inside.
constexpr float kInsideEpsilon = 1e-2f;
// The next and the one after for a face's three edges.
constexpr uint32_t kI1m3[3] = {1, 2, 0};
constexpr uint32_t kI2m3[3] = {2, 0, 1};
} // namespace

PSEPA::PSEPA()
{
    // Append puts a face at the head of the list, so filling from the end makes faceStore[0] the
    // first one handed out.
    for (uint32_t i = 0; i < kMaxFaces; ++i)
        Append(stock, &faceStore[kMaxFaces - i - 1]);
}

// Records the shared edge in both faces, so that Expand can cross it from either side.
void PSEPA::Bind(PSFace* fa, uint32_t ea, PSFace* fb, uint32_t eb)
{
    fa->e[ea] = static_cast<uint8_t>(eb);
    fa->f[ea] = fb;
    fb->e[eb] = static_cast<uint8_t>(ea);
    fb->f[eb] = fa;
}

void PSEPA::Append(PSList& list, PSFace* face)
{
    face->l[0] = nullptr;
    face->l[1] = list.root;
    if (list.root != nullptr)
        list.root->l[0] = face;
    list.root = face;
    ++list.count;
}

// The face keeps its old links; Append rewrites them when the face enters its next list.
void PSEPA::Remove(PSList& list, PSFace* face)
{
    if (face->l[1] != nullptr)
        face->l[1]->l[0] = face->l[0];
    if (face->l[0] != nullptr)
        face->l[0]->l[1] = face->l[1];
    if (face == list.root)
        list.root = face->l[1];
    --list.count;
}

// Needs a hull that is not empty. p is 0 for a face holding the origin's projection and negative
// otherwise, so a face that misses the projection cannot displace one that holds it, however near
// it is.
PSEPA::PSFace* PSEPA::FindBest() const
{
    PSFace* best = hull.root;
    float bestDistSq = best->d * best->d;
    float bestP = best->p;
    for (PSFace* f = best->l[1]; f != nullptr; f = f->l[1]) {
        const float distSq = f->d * f->d;
        if (f->p >= bestP && distSq < bestDistSq) {
            best = f;
            bestDistSq = distSq;
            bestP = f->p;
        }
    }
    return best;
}

// Moves a face from stock to hull and computes its plane. On failure the face goes back to stock,
// status tells why and the result is null. forced accepts a plane behind the origin, but not a
// triangle without area.
PSEPA::PSFace* PSEPA::NewFace(PSGJK::PSVertex* a, PSGJK::PSVertex* b, PSGJK::PSVertex* c, bool forced)
{
    if (stock.root == nullptr) {
        status = kOutOfFaces;
        return nullptr;
    }
    PSFace* face = stock.root;
    Remove(stock, face);
    Append(hull, face);
    // Passes count from 1, so 0 marks the face as not yet visited.
    face->pass = 0;
    face->c[0] = a;
    face->c[1] = b;
    face->c[2] = c;
    face->n = (b->w - a->w) ^ (c->w - a->w);
    const float l = face->n.Length();
    const bool valid = l > kAccuracy;
    // Each term is negative when the origin's projection lies beyond that edge, so the smallest
    // one decides.
    const float p = std::min(
        {a->w.Dot(face->n ^ (a->w - b->w)), b->w.Dot(face->n ^ (b->w - c->w)), c->w.Dot(face->n ^ (c->w - a->w))});
    face->p = p / (valid ? l : 1.0f);
    if (face->p >= -kInsideEpsilon)
        face->p = 0.0f;
    if (valid) {
        // The normal still has length l here, hence the division; it is made unit only afterwards.
        face->d = a->w.Dot(face->n) / l;
        face->n *= 1.0f / l;
        if (forced || face->d >= -kPlaneEpsilon)
            return face;
        status = kNonConvex;
    } else {
        status = kDegenerated;
    }
    Remove(hull, face);
    Append(stock, face);
    return nullptr;
}

// Walks outwards from the face being replaced, entering f through its edge e. A face that w can
// see is crossed and freed; one it cannot see is kept, and a new face joins its edge to w. False
// means the hull cannot be completed, and may leave it half changed.
bool PSEPA::Expand(uint32_t pass, PSGJK::PSVertex* w, PSFace* f, uint32_t e, PSHorizon& horizon)
{
    // Coming back to a face already marked in this pass means the visible region does not have a
    // simple border.
    if (f->pass == pass)
        return false;
    const uint32_t e1 = kI1m3[e];
    if (f->n.Dot(w->w) - f->d < -kPlaneEpsilon) {
        // The edge's corners are taken in reverse, so the new face winds the same way as its
        // neighbours.
        PSFace* nf = NewFace(f->c[e1], f->c[e], w, false);
        if (nf == nullptr)
            return false;
        Bind(nf, 0, f, e);
        // Border edges are met in order, so each new face joins the one before it; ff is kept to
        // close the ring later.
        if (horizon.cf != nullptr)
            Bind(horizon.cf, 1, nf, 2);
        else
            horizon.ff = nf;
        horizon.cf = nf;
        ++horizon.nf;
        return true;
    }
    const uint32_t e2 = kI2m3[e];
    f->pass = static_cast<uint8_t>(pass);
    // The neighbours come first: f must stay out of stock until they are done, or NewFace could
    // reuse it while its links are still needed.
    if (Expand(pass, w, f->f[e1], f->e[e1], horizon) && Expand(pass, w, f->f[e2], f->e[e2], horizon)) {
        Remove(hull, f);
        Append(stock, f);
        return true;
    }
    return false;
}

// Also replaces any status left by a failed NewFace. A guess of zero length gives the x axis.
void PSEPA::Fallback(const PSGJK::PSSimplex& simplex, const BUVector3& guess)
{
    status = kFallBack;
    normal = -guess;
    const float length = normal.Length();
    normal = length > 0.0f ? normal * (1.0f / length) : BUVector3(1.0f, 0.0f, 0.0f);
    depth = 0.0f;
    result.rank = 1;
    result.c[0] = simplex.c[0];
    result.p[0] = 1.0f;
}

// Grows the polytope from the enclosing tetrahedron until the nearest face is found.
void PSEPA::ExpandHull(PSGJK& gjk)
{
    PSFace* best = FindBest();
    // A copy taken after each completed growth, so a failed expansion still leaves the last good
    // face to report. The code after the loop uses it whichever way the loop ends.
    PSFace outer = *best;
    uint32_t pass = 0;
    status = kValid;
    for (uint32_t iteration = 0; iteration < kMaxIterations; ++iteration) {
        // Each round takes one vertex, so the 64 vertices run out before the 255 iterations do.
        if (nextVertex >= kMaxVertices) {
            status = kOutOfVertices;
            break;
        }
        PSHorizon horizon;
        PSGJK::PSVertex* w = &vertexStore[nextVertex++];
        bool valid = true;
        best->pass = static_cast<uint8_t>(++pass);
        gjk.GetSupport(best->n, *w);
        const float wDist = best->n.Dot(w->w) - best->d;
        // The hull cannot grow noticeably past this face, so it is the answer. The negated test
        // also stops on NaN.
        if (!(wDist > kAccuracy)) {
            status = kAccuracyReached;
            break;
        }
        for (uint32_t j = 0; j < 3 && valid; ++j)
            valid &= Expand(pass, w, best->f[j], best->e[j], horizon);
        // Fewer than three new faces cannot close around the new vertex.
        if (!valid || horizon.nf < 3) {
            status = kInvalidHull;
            break;
        }
        Bind(horizon.cf, 1, horizon.ff, 2);
        Remove(hull, best);
        Append(stock, best);
        best = FindBest();
        outer = *best;
    }
    const BUVector3 projection = outer.n * outer.d;
    normal = outer.n;
    depth = outer.d;
    result.rank = 3;
    for (uint32_t i = 0; i < 3; ++i)
        result.c[i] = outer.c[i];
    const BUVector3& c0 = outer.c[0]->w;
    const BUVector3& c1 = outer.c[1]->w;
    const BUVector3& c2 = outer.c[2]->w;
    // Each corner is weighted by the area the projection spans with the other two. A projection
    // lying on c0 gives weights 1, 0, 0.
    result.p[0] = ((c1 - projection) ^ (c2 - projection)).Length();
    result.p[1] = ((c2 - projection) ^ (c0 - projection)).Length();
    result.p[2] = ((c0 - projection) ^ (c1 - projection)).Length();
    const float sum = result.p[0] + result.p[1] + result.p[2];
    for (uint32_t i = 0; i < 3; ++i)
        result.p[i] /= sum;
}

PSEPA::Status_e PSEPA::Evaluate(PSGJK& gjk, const BUVector3& guess)
{
    PSGJK::PSSimplex& simplex = *gjk.simplex;
    if (simplex.rank > 1 && gjk.EncloseOrigin()) {
        // Returns faces from an earlier run to stock, so one solver can be evaluated again.
        while (hull.root != nullptr) {
            PSFace* f = hull.root;
            Remove(hull, f);
            Append(stock, f);
        }
        status = kValid;
        nextVertex = 0;
        // A negative determinant means the faces below would point inwards. Swapping two corners
        // turns them outwards, and the weights move along with them.
        if (PSGJK::Det(simplex.c[0]->w - simplex.c[3]->w, simplex.c[1]->w - simplex.c[3]->w,
                       simplex.c[2]->w - simplex.c[3]->w) < 0.0f) {
            std::swap(simplex.c[0], simplex.c[1]);
            std::swap(simplex.p[0], simplex.p[1]);
        }
        PSFace* tetra[4] = {NewFace(simplex.c[0], simplex.c[1], simplex.c[2], true),
                            NewFace(simplex.c[1], simplex.c[0], simplex.c[3], true),
                            NewFace(simplex.c[2], simplex.c[1], simplex.c[3], true),
                            NewFace(simplex.c[0], simplex.c[2], simplex.c[3], true)};
        // A degenerate face is missing from hull, and the origin is then not enclosed by four
        // usable faces.
        if (hull.count == 4) {
            // Each line joins the two faces that share an edge: edge 0 of the first runs from
            // corner 0 to 1, edge 0 of the second from 1 to 0.
            Bind(tetra[0], 0, tetra[1], 0);
            Bind(tetra[0], 1, tetra[2], 0);
            Bind(tetra[0], 2, tetra[3], 0);
            Bind(tetra[1], 1, tetra[3], 2);
            Bind(tetra[1], 2, tetra[2], 1);
            Bind(tetra[2], 2, tetra[3], 1);
            ExpandHull(gjk);
            return status;
        }
    }
    Fallback(simplex, guess);
    return status;
}
