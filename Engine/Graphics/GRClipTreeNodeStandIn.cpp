/*
 * Keeps a node's entries in two doubly linked lists that share one count, next to an atomic change
 * counter and atomic flags. The lists and the count are plain fields, so callers have to serialise
 * Link, Unlink and Reset themselves.
 */
#include "Engine/Graphics/GRClipTreeNodeStandIn.h"

#include "Engine/Graphics/GRClipEntryStandIn.h"

void GRClipTreeNode::Link(GRClipEntry* entry, bool box)
{
    GRClipEntry*& head = box ? mpBoxes : mpSpheres;
    entry->mpPrev = nullptr;
    entry->mpNext = head;
    if (head)
        head->mpPrev = entry;
    head = entry;
    entry->mpNode = this;
    ++miEntryCount;
}

void GRClipTreeNode::Unlink(GRClipEntry* entry)
{
    // An entry without a predecessor is a list head; comparing it with both heads finds its list,
    // which the entry itself does not record.
    if (entry->mpPrev)
        entry->mpPrev->mpNext = entry->mpNext;
    else if (mpSpheres == entry)
        mpSpheres = entry->mpNext;
    else if (mpBoxes == entry)
        mpBoxes = entry->mpNext;
    if (entry->mpNext)
        entry->mpNext->mpPrev = entry->mpPrev;
    entry->mpNext = nullptr;
    entry->mpPrev = nullptr;
    --miEntryCount;
}

void GRClipTreeNode::RaiseChangeCounter()
{
    // fetch_add returns the old value, so only the step from 127 to 128 queues the node, even when
    // threads race.
    if (muiChanges.fetch_add(1) + 1 == kFullUpdateChanges)
        AddToFullUpdateList();
}

void GRClipTreeNode::Reset()
{
    mpSpheres = nullptr;
    mpBoxes = nullptr;
    miEntryCount = 0;
    muiChanges.store(0);
    muiFlags.store(0);
}
