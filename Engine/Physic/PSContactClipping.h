// Planar helpers of the box contact tests: reducing a contact polygon to a
// few well-spread points, and clipping a quadrilateral by a rectangle.
#pragma once

// Chooses m of the n points (x, y pairs) of a planar polygon, spread evenly
// in angle around its centre, starting with 'first'; their indices go to
// chosen. Needs 1 <= m <= n and first < n.
void CullPoints(unsigned n, const float* points, unsigned m, unsigned first, unsigned* chosen);

// Clips the quadrilateral quad (4 x, y pairs) by the rectangle |x| <=
// halfSize[0], |y| <= halfSize[1]; writes at most 8 points (16 floats) to
// out and returns their number.
unsigned GetNbIntersectRectQuad(const float* halfSize, const float* quad, float* out);
