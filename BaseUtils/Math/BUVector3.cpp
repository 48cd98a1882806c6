#include "BaseUtils/Math/BUVector3.h"

#include <cmath>

BUVector3& BUVector3::operator+=(const BUVector3& o)
{
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
}

BUVector3& BUVector3::operator-=(const BUVector3& o)
{
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
}

BUVector3& BUVector3::operator*=(float f)
{
    x *= f;
    y *= f;
    z *= f;
    return *this;
}

float BUVector3::Length() const
{
    return std::sqrt(LengthSq());
}

void BUVector3::Min(const BUVector3& o)
{
    if (o.x < x)
        x = o.x;
    if (o.y < y)
        y = o.y;
    if (o.z < z)
        z = o.z;
}

void BUVector3::Max(const BUVector3& o)
{
    if (o.x > x)
        x = o.x;
    if (o.y > y)
        y = o.y;
    if (o.z > z)
        z = o.z;
}

void BUVector3::SetLength(float length)
{
    *this *= length / Length();
}

void BUVector3::ProjectClamped(const BUVector3& start, const BUVector3& segment)
{
    const float segmentSq = segment.LengthSq();
    // A zero-length segment is its start point.
    if (segmentSq == 0.0f) {
        *this = start;
        return;
    }
    float t = (*this - start).Dot(segment) / segmentSq;
    if (t < 0.0f)
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    *this = start + segment * t;
}
