/*
 * Places decals for callers, working out an up vector where none is given; projection and slot
 * choice are left to CreateInstanceInternal.
 */
#include "Engine/Graphics/FX/GRDecalsMgr.h"

#include <cmath>

GRDecalsMgr* gpDecalsMgrPtr = nullptr;

unsigned GRDecalsMgr::CreateInstance(unsigned group, const BUVector3& from, const BUVector3& to, float size)
{
    const BUVector3 d = to - from;
    const float a[3] = {std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)};
    // Ties go to the later axis.
    unsigned axis = a[1] <= a[0] ? 1 : 0;
    axis = a[2] <= a[axis] ? 2 : axis;
    BUVector3 up(axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f);
    const float lengthSq = d.LengthSq();
    if (lengthSq > 0.0f) {
        // Removes the part along d: d = (2, 1, 2) picks the y axis and leaves (-2/9, 8/9, -2/9)
        // before scaling.
        up -= d * (d.Dot(up) / lengthSq);
        up.SetLength(1.0f);
    }
    return CreateInstanceInternal(group, from, to, up, size);
}

unsigned GRDecalsMgr::CreateInstanceWithUp(unsigned group, const BUVector3& from, const BUVector3& to,
                                           const BUVector3& up, float size)
{
    return CreateInstanceInternal(group, from, to, up, size);
}
