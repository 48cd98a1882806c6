// Planar helpers of the box contact tests: clipping a quadrilateral by a
// centred rectangle, and choosing points spread around a polygon.
#pragma once

// Most points GetNbIntersectRectQuad writes.
constexpr unsigned kMaxRectQuadPoints = 8;

// Clips the quadrilateral quad (4 points, x y pairs) by |x| <= halfSize[0],
// |y| <= halfSize[1]; writes the points into out (room for 8 pairs) and
// returns their number.
unsigned GetNbIntersectRectQuad(const float* halfSize, const float* quad, float* out);

// Chooses m of the n points (x y pairs) of a planar polygon, spread evenly
// in angle around its centre, starting with first; writes their indices.
void CullPoints(unsigned n, const float* points, unsigned m, unsigned first, unsigned* chosen);
