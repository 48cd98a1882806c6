// Utilities behind the physics requests of game code: collision triangles
// made from boxes and from three points.
#pragma once

#include "BaseUtils/Math/BUVector3.h"

class BUMatrix;
class PSEnvColTriangle;
class PSShape;
struct PSEnvColMaterial;
struct TestArcCircleCollisionIn;

class PSRequestUtils {
public:
    static constexpr unsigned kBoxCorners = 8;
    // The triangles of a box's six faces.
    static constexpr unsigned kBoxTriangles = 12;

    // Writes the faces of a box, or of a hull's local box, placed by the
    // shape's world matrix as triangles with the given material; two per
    // face while two slots remain. The number written (0 for other shapes).
    // The matrix is not used.
    static unsigned ConvertToTriangles(const PSShape* shape, PSEnvColMaterial* material, const BUMatrix* matrix,
                                       PSEnvColTriangle* triangles, unsigned capacity);
    // The same from a box's eight corners, corner i being +x for bit 0, +y
    // for bit 1 and +z for bit 2.
    static unsigned ConvertCornersToTriangles(const BUVector3 (&corners)[kBoxCorners], PSEnvColMaterial* material,
                                              PSEnvColTriangle* triangles, unsigned capacity);
    // Vertices a, b, c with their plane (normal (a - b) x (a - c)) and the outward edge planes.
    static void ComputePrimFromPoints(PSEnvColTriangle* triangle, const BUVector3& a, const BUVector3& b,
                                      const BUVector3& c);
    // The arc against the triangle a b c: where the triangle crosses the arc's
    // plane, within the sector, the point nearest the arc's centre. True when
    // it is no farther than best, which it then replaces with contact.
    static bool TestArcVsTriangle(const TestArcCircleCollisionIn& arc, const BUVector3& a, const BUVector3& b,
                                  const BUVector3& c, float& best, BUVector3& contact);
    // The arc against each triangle, passing over those whose normal's y
    // lies strictly between the arc's skip limits; true when any replaced best.
    static bool TestArcVsTriangles(const TestArcCircleCollisionIn& arc, const PSEnvColTriangle* triangles,
                                   unsigned count, float& best, BUVector3& contact);
};
