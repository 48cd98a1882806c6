// Rectangle as its corner (x, y) and its size.
#pragma once

class BURect {
public:
    BURect() = default;
    BURect(float x, float y, float width, float height) : mX(x), mY(y), mWidth(width), mHeight(height) {}

    // Grows to the smallest rectangle containing both.
    void UnionRect(const BURect& other);

    float mX;
    float mY;
    float mWidth;
    float mHeight;
};
