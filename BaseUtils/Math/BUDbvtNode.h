// Node of the dynamic bounding-volume tree. A leaf has no children and
// points at its object; an internal node always has two children and its
// corners are the union of theirs. The box repeats the corners as centre and
// half extents.
#pragma once

#include "BaseUtils/Math/BUAABB.h"
#include "BaseUtils/Math/BUBox.h"
#include "BaseUtils/Math/BUDbvtNodePool.h"
#include "BaseUtils/Math/BUVector3.h"

template <class T>
class BUDbvtNode : public BUDbvtNodePool {
public:
    bool IsLeaf() const { return mpChildren[1] == nullptr; }

    void SetCorners(const BUVector3& min, const BUVector3& max)
    {
        mMin = min;
        mMax = max;
        mBox.FromMinMax(mMin, mMax);
    }

    // Sets the corners to the union of the children's; returns whether any
    // of the six values changed.
    bool RefitFromChildren()
    {
        BUVector3 min = mpChildren[0]->mMin;
        BUVector3 max = mpChildren[0]->mMax;
        min.Min(mpChildren[1]->mMin);
        max.Max(mpChildren[1]->mMax);
        if (min == mMin && max == mMax)
            return false;
        SetCorners(min, max);
        return true;
    }

    bool Contains(const BUDbvtNode& o) const
    {
        return mMin.x <= o.mMin.x && mMin.y <= o.mMin.y && mMin.z <= o.mMin.z && mMax.x >= o.mMax.x
            && mMax.y >= o.mMax.y && mMax.z >= o.mMax.z;
    }

    // Inclusive: touching boxes overlap.
    bool Overlaps(const BUAABB& box) const
    {
        return !(mMin.x > box.mMax.x || mMax.x < box.mMin.x || mMin.y > box.mMax.y || mMax.y < box.mMin.y
                 || mMin.z > box.mMax.z || box.mMin.z > mMax.z);
    }

    BUDbvtNode* mpParent;
    BUDbvtNode* mpChildren[2];
    BUVector3 mMin;
    BUVector3 mMax;
    BUBox mBox;
    T* mpObject;
};
