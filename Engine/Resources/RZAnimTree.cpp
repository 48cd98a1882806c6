/*
 * Holds a tree of blenders and animation cues in one block, filled from a chunk by Load or from a
 * TreeBuilder by InitializeFromBuilder. Both unload the old content before Allocate sets the
 * counts and divides the block, and both unload again if a later step fails. Each blender has a
 * run of links that name its children by kind and index, and each cue names its parent blender and
 * slot. ResolveCRC then turns cue CRCs into resource pointers, which UnresolveCRC or Unload
 * releases.
 */
#include "Engine/Resources/RZAnimTree.h"

#include <new>

#include "Engine/Resources/RZAnimationCue.h"
#include "Engine/Resources/RZChunkData.h"
#include "Engine/Resources/RZResourceMgr.h"

BUPool<RZAnimTree, 16> RZAnimTree::sPool;

namespace {

enum BuildCounter { kCounterBlender, kCounterCue, kCounterLink, kCounters };

constexpr uint8_t kNoNameByte = 0xFF;

// Bytes of the block for the counts, pointers first so that every part is aligned.
unsigned long long BlockSize(unsigned long long cues, unsigned long long blenders, unsigned long long links)
{
    // The parts and their sizes must match what Allocate lays out. The 64-bit parameters keep the
    // products from wrapping before Allocate compares the sum with its limit.
    return cues * sizeof(RZAnimationCue*) + (cues + blenders) * sizeof(RZAnimTree::NameTable::entry) +
           cues * sizeof(RZAnimTree::CueRecord) + blenders * sizeof(RZAnimTree::BlenderRecord) +
           links * sizeof(RZAnimTree::LinkRecord);
}

} // namespace

void RZAnimTree::Load(LDChunk& chunk, BUStream& stream)
{
    Unload();
    LDChunk sub;
    if (!chunk.ReadSub(sub, stream) || !RZFits(sub, stream, kCountsSize, 1))
        return;
    const uint32_t cues = stream.ReadInt32();
    const uint32_t blenders = stream.ReadInt32();
    const uint32_t links = stream.ReadInt32();
    const unsigned long long names = (unsigned long long)cues + blenders;
    // The sub-chunk must hold exactly the counts and one name for each cue and blender, which
    // confirms both counts before anything is allocated.
    if (stream.Fail() || cues > kMaxNodes || blenders > kMaxNodes ||
        sub.GetSize() != kCountsSize + names * kNameFileSize)
        return;
    // The order matters: Allocate sets the counts and tables that the readers fill, and the check
    // needs all records in place.
    if (!Allocate(cues, blenders, links) || !ReadNames(sub, stream) || !ReadRecords(chunk, stream) ||
        !IsConsistent())
        Unload();
}

void RZAnimTree::Unload()
{
    // The resolved pointers lie in the block and are counted by muiCueCount, so they are released
    // before either is cleared.
    if (mapResolvedCues != nullptr)
        ReleaseResolved();
    mCueNames.Clear();
    mBlenderNames.Clear();
    delete[] mpBlock;
    mpBlock = nullptr;
    mpCues = nullptr;
    mpBlenders = nullptr;
    mpLinks = nullptr;
    mapResolvedCues = nullptr;
    muiCueCount = 0;
    muiBlenderCount = 0;
    muiLinkCount = 0;
}

// The link count is bounded by the link sub-chunk when it is read; here it
// only has to size a block.
bool RZAnimTree::Allocate(uint32_t cues, uint32_t blenders, uint32_t links)
{
    const unsigned long long size = BlockSize(cues, blenders, links);
    if (size > UINT32_MAX)
        return false;
    // Zeroed so that the resolved pointers start null; Unload after a failed read would otherwise
    // release garbage.
    mpBlock = new (std::nothrow) uint8_t[size]();
    if (mpBlock == nullptr)
        return false;
    uint8_t* cursor = mpBlock;
    mapResolvedCues = reinterpret_cast<RZAnimationCue**>(cursor);
    cursor += cues * sizeof(RZAnimationCue*);
    auto* names = reinterpret_cast<NameTable::entry*>(cursor);
    cursor += ((unsigned long long)cues + blenders) * sizeof(NameTable::entry);
    mpCues = reinterpret_cast<CueRecord*>(cursor);
    cursor += cues * sizeof(CueRecord);
    mpBlenders = reinterpret_cast<BlenderRecord*>(cursor);
    cursor += blenders * sizeof(BlenderRecord);
    mpLinks = reinterpret_cast<LinkRecord*>(cursor);
    muiCueCount = cues;
    muiBlenderCount = blenders;
    muiLinkCount = links;
    // The table counts are cut to 16 bits, so kMaxNodes must not exceed that range.
    mCueNames.Set(names, static_cast<uint16_t>(cues), false);
    mBlenderNames.Set(names + cues, static_cast<uint16_t>(blenders), false);
    return true;
}

// The tables are sorted by name: an index is found by a scan.
uint32_t RZAnimTree::NameOfIndex(const NameTable& names, uint32_t index)
{
    for (uint16_t i = 0; i < names.GetCount(); ++i) {
        if (names.GetEntries()[i].value == index)
            return names.GetEntries()[i].hash;
    }
    return kNone;
}

bool RZAnimTree::ReadNames(LDChunk&, BUStream& stream)
{
    // The two tables lie end to end, so one loop fills both: with 3 cues and 2 blenders, entries 0
    // to 2 name cues and 3 to 4 name blenders.
    auto* names = mCueNames.GetEntries();
    const uint32_t count = muiCueCount + muiBlenderCount;
    for (uint32_t i = 0; i < count; ++i) {
        names[i].hash = stream.ReadInt32();
        names[i].value = stream.ReadInt32();
    }
    return !stream.Fail();
}

// Each record sub-chunk must hold exactly its records.
bool RZAnimTree::ReadRecords(LDChunk& chunk, BUStream& stream)
{
    LDChunk sub;
    if (!chunk.ReadSub(sub, stream) || sub.GetSize() != (unsigned long long)muiCueCount * kCueFileSize)
        return false;
    // Braced initialisers are evaluated left to right, which keeps these reads in file order.
    for (uint32_t i = 0; i < muiCueCount; ++i)
        mpCues[i] = {stream.ReadInt32(), stream.ReadInt32(), stream.ReadInt32(), stream.ReadInt32()};
    if (!chunk.ReadSub(sub, stream) || sub.GetSize() != (unsigned long long)muiBlenderCount * kBlenderFileSize)
        return false;
    for (uint32_t i = 0; i < muiBlenderCount; ++i) {
        BlenderRecord& blender = mpBlenders[i];
        blender.muiWord0 = stream.ReadInt32();
        blender.muiChildCount = stream.ReadInt32();
        blender.muiFirstLink = stream.ReadInt32();
        blender.muiModeFlags = stream.ReadInt32();
        blender.mfWeight = RZReadFloat(stream);
    }
    // Only here is the link count compared with the file; the block has already been sized by it.
    if (!chunk.ReadSub(sub, stream) || sub.GetSize() != (unsigned long long)muiLinkCount * kLinkFileSize)
        return false;
    for (uint32_t i = 0; i < muiLinkCount; ++i)
        mpLinks[i] = {stream.ReadInt32(), stream.ReadInt32()};
    return !stream.Fail();
}

// A name table is searched by halves, so it must be sorted by unsigned
// hash; a name must stand for an existing cue or blender.
bool RZAnimTree::NamesHold(const NameTable& names, uint32_t count)
{
    const NameTable::entry* entries = names.GetEntries();
    for (uint16_t i = 0; i < names.GetCount(); ++i) {
        // Equal neighbouring hashes pass; only a descending pair is refused.
        if (i != 0 && entries[i].hash < entries[i - 1].hash)
            return false;
        if (entries[i].hash != kNone && entries[i].value >= count)
            return false;
    }
    return true;
}

// What the animation code indexes with: names and links name an existing
// cue or blender, blenders' links lie inside the link table, cues' parents
// exist.
bool RZAnimTree::IsConsistent() const
{
    if (!NamesHold(mCueNames, muiCueCount) || !NamesHold(mBlenderNames, muiBlenderCount))
        return false;
    for (uint32_t i = 0; i < muiLinkCount; ++i) {
        const LinkRecord& link = mpLinks[i];
        // An unknown kind gets bound 0, which no child index can pass.
        const uint32_t bound = link.muiKind == kLinkCue ? muiCueCount : link.muiKind == kLinkBlender ? muiBlenderCount : 0;
        if (link.muiChild >= bound)
            return false;
    }
    for (uint32_t i = 0; i < muiBlenderCount; ++i) {
        const BlenderRecord& blender = mpBlenders[i];
        // The sum is taken in 64 bits so that it cannot wrap. With 10 links, a run of 2 from link
        // 8 passes and a run of 3 does not.
        if (blender.muiChildCount > kMaxChildren ||
            (unsigned long long)blender.muiFirstLink + blender.muiChildCount > muiLinkCount)
            return false;
    }
    for (uint32_t i = 0; i < muiCueCount; ++i) {
        // Without blenders no parent index is valid, so a tree of cues alone is refused.
        if (mpCues[i].muiParent >= muiBlenderCount || mpCues[i].muiSlot >= kMaxChildren)
            return false;
    }
    return true;
}

void RZAnimTree::ResolveCRC(unsigned int package)
{
    RZResource::ResolveCRC(package);
    for (uint32_t i = 0; i < muiCueCount; ++i) {
        // Cues already resolved are skipped, since ReleaseResolved gives back just one reference
        // for each pointer. Those still null are tried again on a later call.
        if (mpCues[i].muiCueCRC == kNone || mapResolvedCues[i] != nullptr || gpResourceMgrPtr == nullptr)
            continue;
        mapResolvedCues[i] = static_cast<RZAnimationCue*>(
            gpResourceMgrPtr->GetResourceByCRC(CM_RESOURCE_ANIMATION_CUE, mpCues[i].muiCueCRC, false));
    }
}

void RZAnimTree::UnresolveCRC()
{
    RZResource::UnresolveCRC();
    ReleaseResolved();
}

void RZAnimTree::ReleaseResolved()
{
    for (uint32_t i = 0; i < muiCueCount; ++i) {
        if (mapResolvedCues[i] != nullptr)
            mapResolvedCues[i]->Release();
        // Nulling lets Unload follow UnresolveCRC without a second release, and lets ResolveCRC
        // fetch the cue again.
        mapResolvedCues[i] = nullptr;
    }
}

int RZAnimTree::InitializeFromBuilder(const TreeBuilder& builder)
{
    if (builder.maucNodes[0] != TreeBuilder::kBlender)
        return 0;
    uint32_t blenders = 0;
    uint32_t cues = 0;
    // Node n has its children at 2n+1 and 2n+2, so the levels span 0, 1 to 2, 3 to 6 and so on.
    // Counting ends after the first level without blenders, whose cues still count.
    for (unsigned int first = 0; first < TreeBuilder::kNodes; first = first * 2 + 1) {
        uint32_t levelBlenders = 0;
        for (unsigned int node = first; node <= first * 2 && node < TreeBuilder::kNodes; ++node) {
            levelBlenders += builder.maucNodes[node] == TreeBuilder::kBlender;
            cues += builder.maucNodes[node] == TreeBuilder::kCue;
        }
        blenders += levelBlenders;
        if (levelBlenders == 0)
            break;
    }
    Unload();
    // Every node except the root is the child of one link: 2 blenders and 3 cues need 4 links. The
    // root is a blender, so the subtraction cannot wrap.
    if (!Allocate(cues, blenders, cues + blenders - 1))
        return 0;
    auto* names = mCueNames.GetEntries();
    for (uint32_t i = 0; i < cues + blenders; ++i)
        names[i] = {kNone, kNone};
    for (uint32_t i = 0; i < cues; ++i)
        mpCues[i] = {0, 0, kNone, 0};
    uint32_t counters[kCounters] = {};
    uint32_t root = 0;
    // Nodes counted above but not reached through blenders leave the counters short, and the tree
    // is refused.
    if (!Build(builder, 0, counters, root) || counters[kCounterCue] != cues || counters[kCounterBlender] != blenders) {
        Unload();
        return 0;
    }
    return 1;
}

// Fills blender node's records, children first, and gives its index.
// False when the nodes reach past the counted cues, blenders or links.
bool RZAnimTree::Build(const TreeBuilder& builder, unsigned int node, uint32_t counters[3], uint32_t& index)
{
    // A tree with a single cue is a chain of one-child blenders; otherwise each blender has two
    // children.
    const uint32_t childCount = muiCueCount == 1 ? 1 : 2;
    LinkRecord children[2] = {};
    for (uint32_t c = 0; c < childCount; ++c) {
        const unsigned int child = 2 * node + 1 + c;
        if (child < TreeBuilder::kNodes && builder.maucNodes[child] == TreeBuilder::kBlender) {
            children[c].muiKind = kLinkBlender;
            if (!Build(builder, child, counters, children[c].muiChild))
                return false;
            continue;
        }
        // Any child that is not a blender takes the next cue number, even an empty or out-of-range
        // node, so the counter must be checked.
        if (counters[kCounterCue] >= muiCueCount)
            return false;
        children[c] = {counters[kCounterCue]++, kLinkCue};
    }
    if (counters[kCounterBlender] >= muiBlenderCount || counters[kCounterLink] + childCount > muiLinkCount)
        return false;
    // Numbers are taken after the recursion, so the root comes last. If nodes 0 and 1 are blenders
    // and 2, 3 and 4 cues, node 1 becomes blender 0 with links 0 and 1, and the root becomes
    // blender 1 with links 2 and 3.
    index = counters[kCounterBlender]++;
    const uint32_t first = counters[kCounterLink];
    counters[kCounterLink] += childCount;
    mpBlenders[index] = {0, childCount, first, kBuilderModeFlags, 1.0f};
    for (uint32_t c = 0; c < childCount; ++c) {
        mpLinks[first + c] = children[c];
        // Only cues record their parent and slot; a child blender is known just by the link to it.
        if (children[c].muiKind == kLinkCue) {
            mpCues[children[c].muiChild].muiParent = index;
            mpCues[children[c].muiChild].muiSlot = c;
        }
    }
    return true;
}
