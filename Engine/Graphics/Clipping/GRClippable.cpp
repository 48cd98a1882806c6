/*
 * Carries an owner's volume into its clip entry and passes the change to the node holding that
 * entry, so the tree follows without a new registration; with no entry, setting does nothing.
 */
#include "Engine/Graphics/Clipping/GRClippable.h"

#include "Engine/Graphics/Clipping/GRClipTreeNode.h"

BUPool<GRClippableSimpleSphere, 32> GRClippableSimpleSphere::sPool;

// Static because GetBoundingVolume returns a reference, which has to outlive the call.
template <class Entry>
const typename GRClippableOf<Entry>::Volume GRClippableOf<Entry>::sZeroVolume{};

template <class Entry>
void GRClippableOf<Entry>::SetBoundingVolume(const Volume& volume)
{
    Entry* entry = GetEntry();
    if (!entry)
        return;
    // Stored before the node is told, since the node is handed only the entry.
    entry->SetVolume(volume);
    if (entry->mpNode)
        entry->mpNode->EntryBoundsChanged(*entry);
}

template <class Entry>
const typename GRClippableOf<Entry>::Volume& GRClippableOf<Entry>::GetBoundingVolume() const
{
    const Entry* entry = GetEntry();
    return entry ? entry->GetVolume() : sZeroVolume;
}

void GRClippableEnv::SetBoundingVolume(const BUBox& box)
{
    GRClipEntryBoxEnv* entry = GetEntry();
    if (!entry)
        return;
    entry->mBox = box;
    if (entry->mpNode == nullptr)
        return;
    // Still waiting in the root for the tree to place it.
    if (entry->mucFlags & GRClipEntry::kFlagNewlyAdded)
        entry->mpNode->IncludeNewEnvironment(box);
    else
        entry->mpNode->IncludeEnvironment(box);
}

template class GRClippableOf<GRClipEntrySphere>;
template class GRClippableOf<GRClipEntrySphereObj>;
template class GRClippableOf<GRClipEntryBox>;
template class GRClippableOf<GRClipEntryBoxObj>;
template class GRClippableOf<GRClipEntrySimpleSphere>;
// Only the getter is instantiated, as GRClippableEnv hides the setter with its own.
template const BUBox& GRClippableOf<GRClipEntryBoxEnv>::GetBoundingVolume() const;
