// Two-component float vector. The default constructor leaves it unset.
#pragma once

// A plain pair of floats whose operators work per component and return a new vector, leaving both
// operands unchanged. Equality is exact, with no tolerance, so a NaN component makes a vector
// unequal even to itself.
class BUVector2 {
public:
    BUVector2() = default;
    BUVector2(float inX, float inY) : x(inX), y(inY) {}
    BUVector2(const BUVector2& other) = default;
    BUVector2& operator=(const BUVector2& other) = default;

    BUVector2 operator+(const BUVector2& o) const { return BUVector2(x + o.x, y + o.y); }
    BUVector2 operator-(const BUVector2& o) const { return BUVector2(x - o.x, y - o.y); }
    BUVector2 operator*(float f) const { return BUVector2(x * f, y * f); }
    bool operator==(const BUVector2& o) const = default;

    float x;
    float y;
};
