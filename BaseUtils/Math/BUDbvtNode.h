// Node of the dynamic bounding-volume tree. A leaf has no children and
// points at its object; an internal node always has two children and its
// corners are the union of theirs. The box repeats the corners as centre and
// half extents.
#pragma once

#include <algorithm>
#include <cstddef>

#include "BaseUtils/Math/BUAABB.h"
#include "BaseUtils/Math/BUBox.h"
#include "BaseUtils/Math/BUDbvtNodePool.h"
#include "BaseUtils/Math/BUVector3.h"

template <class T>
class BUDbvtNode : public BUDbvtNodePool {
public:
    bool IsLeaf() const { return mpChildren[1] == nullptr; }

    // The box is worked out from the arguments, as BUBox::FromMinMax does,
    // rather than read back from the corners just stored.
    void SetCorners(const BUVector3& min, const BUVector3& max)
    {
        mMin = min;
        mMax = max;
        const BUVector3 halfExtents = (max - min) * 0.5f;
        mBox = BUBox(min + halfExtents, halfExtents);
    }

    // Sets the corners to the union of a's and b's.
    void SetUnion(const BUDbvtNode& a, const BUDbvtNode& b)
    {
        BUVector3 min, max;
        Union(a, b, min, max);
        SetCorners(min, max);
    }

    // Sets the corners to the union of the children's; returns whether any
    // of the six values changed.
    bool RefitFromChildren()
    {
        BUVector3 min, max;
        Union(*mpChildren[0], *mpChildren[1], min, max);
        if (min == mMin && max == mMax)
            return false;
        SetCorners(min, max);
        return true;
    }

    bool Contains(const BUDbvtNode& o) const
    {
        return mMin.x <= o.mMin.x && mMin.y <= o.mMin.y && mMin.z <= o.mMin.z && mMax.x >= o.mMax.x &&
               mMax.y >= o.mMax.y && mMax.z >= o.mMax.z;
    }

    // Starts loading the children's links and corners, what a descent reads
    // of a node, into the cache (they may straddle two lines); nothing for a
    // leaf.
    void PrefetchChildren() const
    {
        if (IsLeaf())
            return;
        constexpr size_t kHotBytes = offsetof(BUDbvtNode, mBox);
        for (const BUDbvtNode* child : mpChildren) {
            const char* bytes = reinterpret_cast<const char*>(child);
            __builtin_prefetch(bytes);
            __builtin_prefetch(bytes + kHotBytes - 1);
        }
    }

    // Inclusive: touching boxes overlap.
    bool Overlaps(const BUAABB& box) const
    {
        return !(mMin.x > box.mMax.x || mMax.x < box.mMin.x || mMin.y > box.mMax.y || mMax.y < box.mMin.y ||
                 mMin.z > box.mMax.z || box.mMin.z > mMax.z);
    }

    BUDbvtNode* mpParent;
    BUDbvtNode* mpChildren[2];
    BUVector3 mMin;
    BUVector3 mMax;
    BUBox mBox;
    T* mpObject;

private:
    // Component-wise, as BUVector3::Min and Max: a's value unless b's is beyond it.
    static void Union(const BUDbvtNode& a, const BUDbvtNode& b, BUVector3& min, BUVector3& max)
    {
        min = BUVector3(std::min(a.mMin.x, b.mMin.x), std::min(a.mMin.y, b.mMin.y), std::min(a.mMin.z, b.mMin.z));
        max = BUVector3(std::max(a.mMax.x, b.mMax.x), std::max(a.mMax.y, b.mMax.y), std::max(a.mMax.z, b.mMax.z));
    }
};
