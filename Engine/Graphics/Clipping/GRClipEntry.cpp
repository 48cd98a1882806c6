/*
 * Splices circular entry lists in constant time, relinking only their ends.
 */
#include "Engine/Graphics/Clipping/GRClipEntry.h"

void GRClipAppendList(GRClipEntryLink& target, GRClipEntryLink& source)
{
    // An empty source links to its own sentinel, which must not enter target.
    if (source.IsEmpty())
        return;
    GRClipEntryLink* first = source.mpNext;
    GRClipEntryLink* last = source.mpPrev;
    GRClipEntryLink* tail = target.mpPrev;
    tail->mpNext = first;
    first->mpPrev = tail;
    last->mpNext = &target;
    target.mpPrev = last;
    source.InitSentinel();
}
