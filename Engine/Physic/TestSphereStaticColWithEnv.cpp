/*
 * Finds how far a sphere is from one triangle, or how deep in it, and writes at most one contact
 * for the nearest feature. The plane distance rejects far spheres and turns the normal towards the
 * centre when the triangle is two-sided. The edge plane with the largest positive distance then
 * decides between face, edge and vertex. Inner edges and vertices answer along the face normal,
 * outer ones along the line to the centre.
 */
#include "Engine/Physic/TestSphereStaticColWithEnv.h"

#include <cmath>

#include "Engine/Physic/PSEnvColTestUtils.h"

using namespace PSEnvColTestUtils;

namespace {

// The sphere against vertex v; normal is the (turned) face normal, u the
// centre's distance along it.
unsigned VertexContact(const TestSphereStaticColWithEnvData& data, unsigned vertex, const BUVector3& normal, float u,
                       PSColTestContactInfo* contacts)
{
    const PSEnvColTriangleData& t = *data.triangle;
    const float r = data.radius;
    const BUVector3& v = t.vertices[vertex];
    const BUVector3 w = data.centre - v;
    const float ww = w.LengthSq();
    if (ww > (r + data.margin) * (r + data.margin))
        return 0;
    if (IsInnerVertex(t, vertex)) {
        // The sphere's chord over the vertex, measured along the face normal.
        const float s = r * r - (ww - u * u);
        // ww - u * u is the squared sideways offset of the centre from the vertex. A negative s
        // means the line through the vertex along the normal misses the sphere. With r = 1, offset
        // 0.6 and u = 0.8, s is 0.64 and the depth is 0.
        if (s < 0.0f)
            return 0;
        const float depth = u - std::sqrt(s);
        if (depth > data.margin)
            return 0;
        Write(contacts[0], depth, normal, v);
        return 1;
    }
    const float length = std::sqrt(ww);
    Write(contacts[0], length - r, length > 0.0f ? w * (1.0f / length) : normal, v);
    return 1;
}

} // namespace

unsigned TestSphereStaticColWithEnv(const TestSphereStaticColWithEnvData& data, PSColTestContactInfo* contacts)
{
    const PSEnvColTriangleData& t = *data.triangle;
    const BUVector3& c = data.centre;
    const float r = data.radius;
    const float h = data.margin;
    float u = PlaneDistance(t.plane, c);
    if (std::fabs(u) >= r + h)
        return 0;
    BUVector3 normal = t.plane.mNormal;
    if (u < 0.0f) {
        if (!IsTwoSided(t))
            return 0;
        normal = -normal;
        u = -u;
    }

    // The value 3 stands for no edge: the centre projects inside the triangle and the face itself
    // gives the contact.
    unsigned edge = 3;
    float a = 0.0f;
    for (unsigned i = 0; i < 3; ++i) {
        const float g = EdgeDistance(t, i, c);
        if (g > a) {
            a = g;
            edge = i;
        }
    }
    if (edge == 3) {
        Write(contacts[0], u - r, normal, c - normal * u);
        return 1;
    }
    if (a > r)
        return 0;
    const bool inner = IsInnerEdge(t, edge);
    if (!inner && r * r < u * u + a * a)
        return 0;

    const BUVector3& k0 = t.vertices[edge];
    const BUVector3 e = t.vertices[(edge + 1) % 3] - k0;
    // q is left undivided and compared with the squared edge length, so the edge parameter is q /
    // length.
    const float q = (c - k0).Dot(e);
    const float length = e.LengthSq();
    if (q < 0.0f)
        return VertexContact(data, edge, normal, u, contacts);
    if (q > length)
        return VertexContact(data, (edge + 1) % 3, normal, u, contacts);
    if (inner) {
        // An inner edge pushes along the face, by the sphere's chord over it.
        const float depth = u - std::sqrt(r * r - a * a);
        if (depth > h)
            return 0;
        Write(contacts[0], depth, normal, k0 + e * (q / length));
        return 1;
    }
    // Both parts are perpendicular to the edge, so subtracting this from the centre lands on the
    // edge. With u = 0.6, a = 0.8 and r = 1.5 the distance is 1 and the depth -0.5.
    const BUVector3 toCentre = normal * u + t.edgePlanes[edge].mNormal * a;
    const float distance = std::sqrt(u * u + a * a);
    const float depth = distance - r;
    if (depth > h)
        return 0;
    Write(contacts[0], depth, toCentre * (1.0f / distance), c - toCentre);
    return 1;
}
