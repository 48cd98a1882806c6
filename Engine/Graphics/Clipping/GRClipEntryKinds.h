// Helpers shared by the clip-tree code: the entry type behind a list link,
// the kinds in the order the tree walks them, axis access and bounds growth.
#pragma once

#include <cstdint>
#include <type_traits>

#include "BaseUtils/Math/BUAABB.h"
#include "Engine/Graphics/Clipping/GRClipEntry.h"

template <class T>
inline T* GRClipEntryOf(GRClipEntryLink* link)
{
    return static_cast<T*>(static_cast<GRClipEntry*>(link));
}

template <class T>
inline const T* GRClipEntryOf(const GRClipEntryLink* link)
{
    return static_cast<const T*>(static_cast<const GRClipEntry*>(link));
}

// Most entries a list walk reads from consecutive slots before it follows
// a link again.
inline constexpr unsigned kGRClipRunLength = 4;

// How many list entries from first on (first included, at most
// kGRClipRunLength) sit in consecutive slots of their array.
template <class T>
inline unsigned GRClipRunFrom(T* first, const GRClipEntryLink& list)
{
    unsigned length = 1;
    for (T* at = first; length < kGRClipRunLength; ++at, ++length) {
        const GRClipEntryLink* next = at->mpNext;
        if (next == &list || GRClipEntryOf<T>(next) != at + 1)
            break;
    }
    return length;
}

// Calls f(entry) for every entry of a list, in list order. Where the list
// follows its array slot by slot, the next entries' addresses are known
// before their links are read, so their loads overlap. f leaves the links
// alone.
template <class T, class F>
inline void GRClipForEachInList(GRClipEntryLink& list, F&& f)
{
    GRClipEntryLink* at = list.mpNext;
    while (at != &list) {
        T* first = GRClipEntryOf<T>(at);
        const unsigned length = GRClipRunFrom(first, list);
        if (length == kGRClipRunLength) {
            // A whole run: a loop of known length, which the compiler unrolls.
            for (unsigned k = 0; k < kGRClipRunLength; ++k)
                f(first[k]);
        } else {
            for (unsigned k = 0; k < length; ++k)
                f(first[k]);
        }
        at = first[length - 1].mpNext;
    }
}

// Calls f(std::type_identity<T>{}) for the five kinds that move on their
// own, in list-bounds order: plain sphere, object sphere, API sphere, plain
// box, object box.
template <class F>
inline void GRClipForEachDynamicKind(F&& f)
{
    f(std::type_identity<GRClipEntrySphere>{});
    f(std::type_identity<GRClipEntrySphereObj>{});
    f(std::type_identity<GRClipEntrySimpleSphere>{});
    f(std::type_identity<GRClipEntryBox>{});
    f(std::type_identity<GRClipEntryBoxObj>{});
}

// The same, then the environment kind.
template <class F>
inline void GRClipForEachKind(F&& f)
{
    GRClipForEachDynamicKind(f);
    f(std::type_identity<GRClipEntryBoxEnv>{});
}

inline float GRClipAxis(const BUVector3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

inline float& GRClipAxisRef(BUVector3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

inline void GRClipSetAxis(BUVector3& v, int axis, float value)
{
    GRClipAxisRef(v, axis) = value;
}

// Widens bounds to centre ± extents; each side that grew moves margin
// further out. Returns whether anything grew.
inline bool GRClipGrowBounds(BUAABB& bounds, const BUVector3& center, const BUVector3& extents, float margin)
{
    bool grew = false;
    for (int axis = 0; axis < 3; ++axis) {
        const float low = GRClipAxis(center, axis) - GRClipAxis(extents, axis);
        const float high = GRClipAxis(center, axis) + GRClipAxis(extents, axis);
        if (low < GRClipAxis(bounds.mMin, axis)) {
            GRClipSetAxis(bounds.mMin, axis, low - margin);
            grew = true;
        }
        if (high > GRClipAxis(bounds.mMax, axis)) {
            GRClipSetAxis(bounds.mMax, axis, high + margin);
            grew = true;
        }
    }
    return grew;
}

inline bool GRClipBoundsContain(const BUAABB& bounds, const BUVector3& center, const BUVector3& extents)
{
    const BUVector3 low = center - extents;
    const BUVector3 high = center + extents;
    return low.x >= bounds.mMin.x && low.y >= bounds.mMin.y && low.z >= bounds.mMin.z && high.x <= bounds.mMax.x &&
           high.y <= bounds.mMax.y && high.z <= bounds.mMax.z;
}

inline void GRClipUnite(BUAABB& bounds, const BUAABB& other)
{
    bounds.mMin.Min(other.mMin);
    bounds.mMax.Max(other.mMax);
}
