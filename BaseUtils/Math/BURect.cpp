/*
 * Unites two rectangles through their edges; right and bottom are computed first because mX and mY
 * are then overwritten.
 */
#include "BaseUtils/Math/BURect.h"

#include <algorithm>

void BURect::UnionRect(const BURect& other)
{
    const float right = std::max(mX + mWidth, other.mX + other.mWidth);
    const float bottom = std::max(mY + mHeight, other.mY + other.mHeight);
    mX = std::min(mX, other.mX);
    mY = std::min(mY, other.mY);
    mWidth = right - mX;
    mHeight = bottom - mY;
}
