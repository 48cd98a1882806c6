/*
 * Turns spline nodes into a table of sampled points with running distances and answers position,
 * tangent, nearest-point and sphere-contact queries from it. Loading, copying and node edits
 * change the nodes in local space, then Resample rebuilds samples, length, boxes and sphere
 * together through UpdateSpline. A transform change only raises kFlagRefresh; the world-space
 * queries call Refresh first, which brings the matrices and the sphere up to date. Each node owns
 * its parameter block by raw pointer, so code that replaces the node list duplicates or releases
 * the blocks explicitly.
 */
#include "Engine/GameObj/GOSpline.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "BaseUtils/Math/BUBezierInterpolate.h"
#include "BaseUtils/Math/BUSphere.h"
#include "BaseUtils/Stream/BUStream.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/GameObj/CMChunkGORecords.h"
#include "Engine/GameObj/GORecordFields.h"
#include "Engine/Loading/LDChunk.h"

BUPool<GOSpline, 16> GOSpline::sPool;
// Shared by all splines, so two resamplings get different stamps until the counter wraps.
uint32_t GOSpline::suiUpdateTotalCount = 0;

namespace {

constexpr float kTangentMin = 0.0001f;
constexpr float kTangentMax = 0.9999f;
// Squared length: a box diagonal under 0.01 counts as a point.
constexpr float kFlatDiagonalSq = 0.0001f;
constexpr float kTinySegmentSq = 1e-10f;
constexpr float kTinyDot = 0.0001f;
constexpr float kNoContact = -1.0f;

BUVector3 Scaled(const BUVector3& v, const BUVector3& scale)
{
    return BUVector3(v.x * scale.x, v.y * scale.y, v.z * scale.z);
}

BUVector3 Lerp(const BUVector3& a, const BUVector3& b, float t)
{
    return a + (b - a) * t;
}

} // namespace

GOSpline::GOSpline(unsigned int name) : GOGameObj(name, GAMEOBJ_SPLINE)
{
    // Identity matrices let queries made before the first refresh treat local space as world
    // space.
    matrix.SetIdentity();
    inverseMatrix.SetIdentity();
    flags |= kFlagNotifyUpdateFrame;
}

GOSpline::~GOSpline()
{
    DeleteLogic();
    ReleaseParamBlocks();
}

// Nodes have no destructor that frees their blocks, so this must run before the list is cleared,
// replaced or destroyed. Nulling the pointers makes a second call harmless.
void GOSpline::ReleaseParamBlocks()
{
    for (GOSplineNodeInfo& node : nodes) {
        if (node.paramBlock && gpParamBlockMgrPtr)
            gpParamBlockMgrPtr->Release(node.paramBlock);
        node.paramBlock = nullptr;
    }
}

// The vector copy first shares the raw block pointers with the source; the loop then swaps each
// for a copy of its own. Without a manager the pointer becomes null, so two lists never end up
// owning the same block.
std::vector<GOSplineNodeInfo> GOSpline::DuplicateNodes(const std::vector<GOSplineNodeInfo>& from) const
{
    std::vector<GOSplineNodeInfo> copy = from;
    for (GOSplineNodeInfo& node : copy)
        node.paramBlock =
            node.paramBlock && gpParamBlockMgrPtr ? gpParamBlockMgrPtr->Copy(node.paramBlock, true) : nullptr;
    return copy;
}

// The node count of the record is not kept: the nodes are those read.
bool GOSpline::Load(const CMChunkGOSpline& record)
{
    // Only the circular bit comes from the record; a pending refresh bit in splineFlags is kept.
    // Nothing is resampled here, so these values must be in place before LoadNodes, which samples
    // with them.
    splineFlags = (splineFlags & ~kFlagCircular) | (record.U32(0) & kFlagCircular);
    samplesPerSegment = record.U32(4);
    sphereCenter = BUVector3(record.F32(12), record.F32(16), record.F32(20));
    sphereRadius = record.F32(24);
    return true;
}

bool GOSpline::LoadNodes(LDChunk& list, BUStream& stream)
{
    ReleaseParamBlocks();
    nodes.clear();
    LDChunk nodeChunk;
    while (list.ReadSub(nodeChunk, stream)) {
        LDChunk record;
        uint8_t bytes[kNodeRecordSize];
        // A record longer than 36 bytes is accepted and only its first 36 are read; a shorter one
        // or a short read ends the load.
        if (!nodeChunk.ReadSub(record, stream) || record.GetSize() < kNodeRecordSize ||
            stream.Read(bytes, kNodeRecordSize) != kNodeRecordSize)
            return false;
        GOSplineNodeInfo node;
        node.incoming = GORecordVector3(bytes);
        node.position = GORecordVector3(bytes + 12);
        node.outgoing = GORecordVector3(bytes + 24);
        LDChunk block;
        // The block is optional: when the sub-chunk is absent or of another type, the node keeps a
        // null block.
        if (nodeChunk.ReadSub(block, stream) && block.GetType() == GLParamBlockMgr::kChunkParamBlock &&
            gpParamBlockMgrPtr)
            gpParamBlockMgrPtr->Load(block, stream, false, node.paramBlock);
        // The list's copy of the node takes over the block pointer; the local one is dropped
        // without a release.
        nodes.push_back(node);
    }
    Resample();
    return list.IsListEnded() && !stream.Fail();
}

void GOSpline::LoadDynamic(const BSplineDefinition& definition, unsigned int package)
{
    nameCrc = 0;
    packageIndex = static_cast<uint16_t>(package);
    splineFlags = (splineFlags & ~kFlagCircular) | (definition.flags & BSplineDefinition::kFlagCircular);
    samplesPerSegment = definition.samplesPerSegment;
    sphereCenter = BUVector3(0.0f, 0.0f, 0.0f);
    sphereRadius = 0.0f;
    for (int row = 0; row < 4; ++row) {
        const float* values = definition.transform + row * 3;
        localMatrix.SetRow(row, BUVector3(values[0], values[1], values[2]));
    }
    // World points are converted with inverseMatrix in the loop below, so both matrices are set
    // from the definition now instead of waiting for UpdateFrame and Refresh.
    matrix = localMatrix;
    matrix.Invert(inverseMatrix);
    ReleaseParamBlocks();
    nodes.clear();
    const bool world = (definition.flags & BSplineDefinition::kFlagWorldPoints) != 0;
    for (uint32_t i = 0; definition.points && i < definition.pointCount; ++i)
        nodes.push_back(NodeFromPoint(definition.points[i], world));
    // A zeroed record of the asked size, its size and third words set.
    if (definition.paramBlockSize >= BaseArgs::kHeaderSize && gpParamBlockMgrPtr) {
        // Rounded up to whole words so the buffer covers the asked size: 10 bytes give (10 + 3) /
        // 4 = 3 words, 12 bytes. The size check above ensures the header fields written next fit.
        std::vector<uint32_t> words((definition.paramBlockSize + 3) / 4, 0);
        BaseArgs* args = reinterpret_cast<BaseArgs*>(words.data());
        args->muiSize = definition.paramBlockSize;
        args->muiThirdWord = definition.paramBlockSize;
        for (GOSplineNodeInfo& node : nodes)
            gpParamBlockMgrPtr->Create(args, node.paramBlock);
    }
    Resample();
    UpdateFrame();
    Refresh();
}

// Handles are converted as points, like the position, because the sampler uses them directly as
// Bezier control points and not as offsets from the node. For world points inverseMatrix must be
// current, which is why callers refresh first.
GOSplineNodeInfo GOSpline::NodeFromPoint(const BSplinePoint& point, bool world)
{
    GOSplineNodeInfo node;
    node.incoming = world ? inverseMatrix.TransformedPoint(point.incoming) : point.incoming;
    node.position = world ? inverseMatrix.TransformedPoint(point.position) : point.position;
    node.outgoing = world ? inverseMatrix.TransformedPoint(point.outgoing) : point.outgoing;
    return node;
}

// Fills the target, or a new spline when none is given; a given target must already be a GOSpline,
// as the cast is unchecked. The base class copy runs last, on the completed spline.
GOGameObj* GOSpline::Copy(const BaseArgs* args, bool flag, unsigned int package, GOGameObj* target)
{
    if (!target)
        target = new GOSpline(nameCrc);
    if (!target)
        return nullptr;
    GOSpline& copy = *static_cast<GOSpline*>(target);
    copy.splineFlags = (copy.splineFlags & ~kFlagCircular) | (splineFlags & kFlagCircular);
    copy.samplesPerSegment = samplesPerSegment;
    copy.sphereCenter = sphereCenter;
    copy.sphereRadius = sphereRadius;
    // The target may already hold nodes, whose blocks would leak if the list were overwritten
    // first.
    copy.ReleaseParamBlocks();
    copy.nodes = DuplicateNodes(nodes);
    // For a spline with a path this recomputes the sphere with the target's own matrix, so the
    // sphere copied above lasts only when the path is empty.
    copy.Resample();
    return GOGameObj::Copy(args, flag, package, target);
}

void GOSpline::Register()
{
    GOGameObj::Register();
}

void GOSpline::Unregister(bool arg)
{
    GOGameObj::Unregister(arg);
}

void GOSpline::NotifyUpdateFrame()
{
    // Only marks the matrices stale. Inverting the matrix and moving the sphere wait for Refresh,
    // so several transform changes between queries cost one update.
    splineFlags |= kFlagRefresh;
}

void GOSpline::Update(float dt)
{
    Refresh();
    GOGameObj::Update(dt);
}

bool GOSpline::AddNode(unsigned int index, const BSplinePoint& point, bool world)
{
    // An index equal to the node count is valid and appends.
    if (index > nodes.size())
        return false;
    if (world)
        Refresh();
    // The blocks are duplicated while the originals still exist; only then are the originals
    // released and the lists swapped. The inserted node starts without a block.
    std::vector<GOSplineNodeInfo> grown = DuplicateNodes(nodes);
    grown.insert(grown.begin() + index, NodeFromPoint(point, world));
    ReleaseParamBlocks();
    nodes.swap(grown);
    Resample();
    return true;
}

bool GOSpline::RemoveNode(unsigned int index)
{
    // Removal needs three nodes, open or closed, so at least two always remain.
    constexpr size_t kFewestBeforeRemoval = 3;
    if (index >= nodes.size() || nodes.size() < kFewestBeforeRemoval)
        return false;
    std::vector<GOSplineNodeInfo> shrunk = nodes;
    // Erasing before duplicating avoids copying the removed node's block. Its original is still in
    // nodes and goes with the others in ReleaseParamBlocks.
    shrunk.erase(shrunk.begin() + index);
    shrunk = DuplicateNodes(shrunk);
    ReleaseParamBlocks();
    nodes.swap(shrunk);
    Resample();
    return true;
}

void GOSpline::SetNodePosition(unsigned int index, const BUVector3& position, const BUVector3& incoming,
                               const BUVector3& outgoing, bool world, bool update)
{
    if (index >= nodes.size())
        return;
    if (world)
        Refresh();
    BSplinePoint point;
    point.position = position;
    point.incoming = incoming;
    point.outgoing = outgoing;
    const GOSplineNodeInfo placed = NodeFromPoint(point, world);
    // Only the three points are written, so the node keeps its parameter block.
    GOSplineNodeInfo& node = nodes[index];
    node.incoming = placed.incoming;
    node.position = placed.position;
    node.outgoing = placed.outgoing;
    // Passing false lets a caller move several nodes and pay for one resampling. Until that
    // happens, samples, length and boxes still describe the old shape and existing cursors stay
    // valid for it.
    if (update)
        Resample();
}

void GOSpline::SetNodeParamBlock(unsigned int index, BaseArgs* args)
{
    // Only replaces the contents of a block the node already has; it never creates one.
    if (index >= nodes.size() || !nodes[index].paramBlock || !args)
        return;
    GLParamBlock* block = nodes[index].paramBlock;
    if (const BaseArgs* own = block->GetData())
        args->muiThirdWord = own->muiThirdWord;
    block->SetParamBlock(args);
}

uint32_t GOSpline::GetCursorStamp() const
{
    // Adding the low address bits to the resampling stamp makes a cursor from another spline, or
    // from before a resampling, normally fail the comparison in ChooseSearchRange.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)) + updateStamp;
}

// Samples: every node, and R Bezier points between each node and the next.
void GOSpline::UpdateSpline(unsigned int nodeCount, unsigned int perSegment)
{
    BU_ASSERT(nodeCount == nodes.size(), "node count out of step with the nodes");
    // Stamped before the early return too, so cursors are invalidated even when the path becomes
    // empty.
    updateStamp = ++suiUpdateTotalCount;
    samplesPerSegment = perSegment;
    length = 0.0f;
    const bool path = IsCircular() ? nodeCount >= 1 : nodeCount >= 2;
    // A closed path has one more segment, from the last node to the first. Four nodes with 3
    // points per segment give 4 + 3 * 3 = 13 samples when open and 4 + 4 * 3 = 16 when closed. The
    // 64-bit arithmetic keeps a huge perSegment from wrapping below the limit.
    const uint64_t segments = IsCircular() ? nodeCount : (nodeCount > 0 ? nodeCount - 1 : 0);
    const uint64_t count = uint64_t{nodeCount} + segments * perSegment;
    if (!path || count > kMaxSampleCount) {
        samples.clear();
        segmentBoxes.clear();
        localBox = BUAABB(BUVector3(0.0f, 0.0f, 0.0f), BUVector3(0.0f, 0.0f, 0.0f));
        return;
    }
    samples.resize(static_cast<size_t>(count));
    segmentBoxes.resize(static_cast<size_t>(segments));
    SampleNodes();
    // The closing stretch has no sample of its own, so on a closed path length exceeds the last
    // sample's distance by this gap. GetPosAbsolute relies on that for its wrap.
    if (IsCircular())
        length += (samples.front().position - samples.back().position).Length();
    UpdateAABB();
}

void GOSpline::SampleNodes()
{
    const unsigned step = samplesPerSegment + 1;
    const size_t nodeCount = nodes.size();
    for (size_t j = 0; j < samples.size(); ++j) {
        // With 3 points per segment step is 4, so sample 6 is segment 1 at k = 2, curve parameter
        // 2 / 4 = 0.5. On an open path the last sample has k = 0 and needs no following node.
        const size_t s = j / step;
        const unsigned k = static_cast<unsigned>(j % step);
        GOSplineNodeInfo& node = nodes[s];
        BUVector3 p;
        if (k == 0) {
            p = node.position;
            node.length = 0.0f;
        } else {
            const GOSplineNodeInfo& next = nodes[(s + 1) % nodeCount];
            BUBezierInterpolate(p, node.position, node.outgoing, next.incoming, next.position,
                                static_cast<float>(k) / static_cast<float>(step));
        }
        // Distances are straight lines between neighbouring samples, so length approaches the true
        // curve length from below as samplesPerSegment grows.
        const float d = j == 0 ? 0.0f : (p - samples[j - 1].position).Length();
        node.length += d;
        length += d;
        samples[j] = GOSplineSample{p, length};
    }
}

// Box s bounds its segment's samples and the next node's sample, so
// neighbouring boxes share their boundary; the last closed box takes sample 0.
void GOSpline::UpdateAABB()
{
    if (samples.empty())
        return;
    localBox = BUAABB(samples[0].position, samples[0].position);
    for (const GOSplineSample& sample : samples)
        localBox.InsertPoint(sample.position);
    // With step 4 box 0 covers samples 0 to 4 and box 1 covers 4 to 8. On a closed path of 16
    // samples the last box asks for sample 16, which the modulo turns into 0.
    const size_t step = samplesPerSegment + 1;
    for (size_t s = 0; s < segmentBoxes.size(); ++s) {
        BUAABB& box = segmentBoxes[s];
        const BUVector3& first = samples[s * step].position;
        box = BUAABB(first, first);
        for (size_t j = s * step + 1; j <= (s + 1) * step; ++j)
            box.InsertPoint(samples[j % samples.size()].position);
    }
    ComputeSphere();
}

void GOSpline::ComputeSphere()
{
    const BUVector3 diagonal = localBox.mMax - localBox.mMin;
    // The box stays in local space while the centre is moved to world space, so this must be
    // repeated whenever the matrix changes, even if the samples do not.
    sphereCenter = matrix.TransformedPoint((localBox.mMin + localBox.mMax) * 0.5f);
    sphereRadius = diagonal.LengthSq() < kFlatDiagonalSq ? 0.0f : diagonal.Length() * 0.5f;
}

// Does nothing unless a transform change was flagged; returns whether it updated. The sphere comes
// after the matrix because its centre is computed with it.
bool GOSpline::Refresh()
{
    if (!(splineFlags & kFlagRefresh))
        return false;
    matrix = worldMatrix;
    matrix.Invert(inverseMatrix);
    ComputeSphere();
    splineFlags &= ~kFlagRefresh;
    return true;
}

// A cursor moving forward lands within a few samples of the one it holds,
// so those are tried in turn before halving. A sample found past lo is
// taken only when x lies strictly beyond its distance: on a distance that
// several samples share, the halving may stop on another of them, and the
// answer must not depend on the shortcut.
unsigned int GOSpline::FindMinSampleFromDistance(float x, unsigned int lo, unsigned int hi) const
{
    BU_ASSERT(lo <= hi && hi < samples.size(), "search range outside the samples");
    constexpr unsigned kForwardTries = 4;
    if (x >= samples[lo].distance) {
        // Up to four pairs are tried. With lo = 10 and x between samples 12 and 13, k = 10 and 11
        // fail and k = 12 is returned.
        const unsigned end = std::min(hi, lo + kForwardTries);
        for (unsigned k = lo; k < end; ++k) {
            if (x < samples[k + 1].distance) {
                if (k == lo || x > samples[k].distance)
                    return k;
                break;
            }
        }
    }
    return HalveToMinSample(x, lo, hi);
}

// Finds the sample at or before x, assuming distances never decrease along the array. Both ends
// are tested each round, so x outside the range gives an end of it.
unsigned int GOSpline::HalveToMinSample(float x, unsigned int lo, unsigned int hi) const
{
    const unsigned last = static_cast<unsigned>(samples.size()) - 1;
    for (;;) {
        if (x >= samples[lo].distance) {
            if (lo == last || x < samples[lo + 1].distance)
                return lo;
            if (IsCircular() && lo + 1 == hi)
                return hi;
        }
        if (x >= samples[hi].distance)
            return hi;
        if (hi - lo <= 1)
            return lo;
        // For any gap of 2 or more, mid falls strictly between lo and hi, so the range shrinks
        // each round: a gap of 2 gives 2.5 * 0.5, cut to 1, and a gap of 5 gives 2.
        const unsigned mid = lo + static_cast<unsigned>((static_cast<float>(hi - lo) + 0.5f) * 0.5f);
        if (x < samples[mid].distance)
            hi = mid;
        else if (x > samples[mid].distance)
            lo = mid;
        else
            return mid;
    }
}

void GOSpline::EmptyAnswer(BUVector3* position, BUVector3* tangent) const
{
    if (position)
        *position = matrix.GetRow(3);
    if (tangent)
        *tangent = BUVector3(0.0f, 0.0f, 0.0f);
}

void GOSpline::ChooseSearchRange(float x, const BSplineCursor* cursor, unsigned& lo, unsigned& hi) const
{
    const unsigned last = static_cast<unsigned>(samples.size()) - 1;
    lo = 0;
    hi = last;
    // A missing, stale or out-of-range cursor falls back to the whole array, so a bad hint costs
    // time but not correctness.
    if (!cursor || cursor->stamp != GetCursorStamp() || cursor->sample > last)
        return;
    if (x >= cursor->distance) {
        // With last = 12 and a cursor on sample 5, moving forward searches 5 to 12 and moving back
        // searches 0 to 6. Lo stops one short of the last sample so that a pair remains to search.
        lo = std::min(cursor->sample, last > 0 ? last - 1 : 0);
        return;
    }
    constexpr unsigned kFirstRun = 2;
    hi = cursor->sample == 0 ? std::min(last, kFirstRun) : std::min(cursor->sample + 1, last);
}

void GOSpline::GetPosAbsolute(float x, BUVector3* position, BUVector3* tangent, BSplineCursor* cursor)
{
    Refresh();
    if (!HasPath()) {
        EmptyAnswer(position, tangent);
        return;
    }
    const unsigned last = static_cast<unsigned>(samples.size()) - 1;
    const unsigned step = samplesPerSegment + 1;
    BUVector3 local;
    unsigned c;
    // A distance past the end of a closed path restarts at 0; it is not reduced by the length.
    // With length 40, both 40 and 45 give the start.
    if (x <= 0.0f || (x >= length && IsCircular())) {
        x = 0.0f;
        c = 0;
        local = samples[0].position;
        if (tangent)
            GetTangentFromNode(0.0f, 0, *tangent);
    } else if (x >= length) {
        x = length;
        c = last;
        local = samples[last].position;
        // The last node of an open path starts no segment, so the tangent comes from the segment
        // before it, index size - 2.
        if (tangent)
            GetTangentFromNode(length, static_cast<unsigned>(nodes.size()) - 2, *tangent);
    } else {
        unsigned lo;
        unsigned hi;
        ChooseSearchRange(x, cursor, lo, hi);
        c = FindMinSampleFromDistance(x, lo, hi);
        const float start = samples[c].distance;
        // Only a closed path gets here on its last sample: the next point is then sample 0, at
        // distance length.
        const bool wraps = c == last;
        const float end = wraps ? length : samples[c + 1].distance;
        // Samples 10 and 12 with x = 10.5 give f = 0.25. Coinciding samples give 0 instead of
        // dividing by zero.
        const float f = end != start ? (x - start) / (end - start) : 0.0f;
        local = Lerp(samples[c].position, samples[wraps ? 0 : c + 1].position, f);
        if (tangent)
            GetTangentFromNode(x, c / step, *tangent);
    }
    if (position)
        *position = matrix.TransformedPoint(local);
    if (cursor)
        *cursor = BSplineCursor{x, c, GetCursorStamp()};
}

// Uses the derivative of the real curve, while positions come from the polyline. It does not
// refresh the matrix, so the queries here do that beforehand. The result stays zero for an empty
// path, a bad node index or a vanishing derivative.
void GOSpline::GetTangentFromNode(float x, unsigned int a, BUVector3& tangent) const
{
    tangent = BUVector3(0.0f, 0.0f, 0.0f);
    if (!HasPath() || a >= nodes.size())
        return;
    const GOSplineNodeInfo& node = nodes[a];
    const GOSplineNodeInfo& next = nodes[(a + 1) % nodes.size()];
    const size_t first = std::min<size_t>(size_t{a} * (samplesPerSegment + 1), samples.size() - 1);
    const float t = node.length > 0.0f ? (x - samples[first].distance) / node.length : kTangentMin;
    BUVector3 derivative;
    // The clamp keeps the parameter off the exact ends, where a handle lying on its node would
    // make the derivative zero.
    BUBezierInterpolateDerivate(derivative, node.position, node.outgoing, next.incoming, next.position,
                                std::clamp(t, kTangentMin, kTangentMax));
    tangent = matrix.RotateVector(derivative);
    const float size = tangent.Length();
    if (size > 0.0f)
        tangent *= 1.0f / size;
}

// Projection of p on the segment from sample `from` to sample `to`, in scaled
// space; nearest is unscaled.
void GOSpline::ClosestOnSegment(const BUVector3& scale, const BUVector3& p, unsigned from, unsigned to,
                                BUVector3& nearest) const
{
    const BUVector3 a = samples[from].position;
    const BUVector3 segment = Scaled(samples[to].position - a, scale);
    const float lengthSq = segment.LengthSq();
    // With the ends at 0 and 10 on one axis, unit scale and p at 4, t = 40 / 100 = 0.4; p at 15 is
    // held to 1. A segment too short to divide by answers with its far end.
    const float t =
        lengthSq < kTinySegmentSq ? 1.0f : std::clamp(Scaled(p - a, scale).Dot(segment) / lengthSq, 0.0f, 1.0f);
    nearest = Lerp(a, samples[to].position, t);
}

float GOSpline::GetNearestPoint(const BUVector3& scale, const BUVector3& point, BUVector3* position, BUVector3* tangent)
{
    Refresh();
    if (!HasPath()) {
        EmptyAnswer(position, tangent);
        return 0.0f;
    }
    const BUVector3 p = inverseMatrix.TransformedPoint(point);
    const unsigned n = static_cast<unsigned>(samples.size());
    unsigned J = 0;
    float best = FLT_MAX;
    // Checks every sample, then refines only around the closest one. Scale weights the spline's
    // local axes, since p is already in local space. On a tie the earlier sample wins.
    for (unsigned j = 0; j < n; ++j) {
        const float d = Scaled(p - samples[j].position, scale).LengthSq();
        if (d < best) {
            best = d;
            J = j;
        }
    }
    BUVector3 nearest = samples[J].position;
    float direction = 1.0f;
    if (!IsCircular() && J == 0) {
        // An open path has one neighbour at each end. Having a path means at least two nodes, so
        // sample 1 exists.
        ClosestOnSegment(scale, p, 0, 1, nearest);
    } else if (!IsCircular() && J == n - 1) {
        ClosestOnSegment(scale, p, J - 1, J, nearest);
        direction = -1.0f;
    } else {
        const unsigned prev = J == 0 ? n - 1 : J - 1;
        const unsigned next = (J + 1) % n;
        const BUVector3 toP = Scaled(p - samples[J].position, scale);
        const BUVector3 toPrev = Scaled(samples[prev].position - samples[J].position, scale);
        const BUVector3 toNext = Scaled(samples[next].position - samples[J].position, scale);
        const float c = toP.Dot(toPrev);
        const float q = toP.Dot(toNext);
        // Each dot product tells how far p leans towards that neighbour, and the larger one picks
        // the side. When they are equal or both near zero, the sample itself is the answer.
        if (!((std::fabs(c) < kTinyDot && std::fabs(q) < kTinyDot) || c == q)) {
            const bool forward = c < q;
            direction = forward ? 1.0f : -1.0f;
            const float dot = forward ? q : c;
            const BUVector3& side = forward ? toNext : toPrev;
            const float sideSq = side.LengthSq();
            const float t = dot > 0.0f && sideSq > 0.0f ? std::min(dot / sideSq, 1.0f) : 0.0f;
            nearest = Lerp(samples[J].position, samples[forward ? next : prev].position, t);
        }
    }
    // Measured from sample J without the scale, so the result matches the stored distances. On a
    // closed path of length 40, a point 3 before sample 0 gives -3, which becomes 37.
    float distance = samples[J].distance + direction * (nearest - samples[J].position).Length();
    if (IsCircular()) {
        if (distance < 0.0f)
            distance += length;
        else if (distance > length)
            distance -= length;
    } else {
        distance = std::clamp(distance, 0.0f, length);
    }
    if (position)
        *position = matrix.TransformedPoint(nearest);
    if (tangent) {
        unsigned index = J;
        // A point before sample J belongs to the previous pair. With step 4 and J = 8, going back
        // uses 7 / 4 = segment 1 instead of 2; at the end of an open path this also avoids the
        // last node, which has no segment.
        if (direction < 0.0f)
            index = J == 0 ? (IsCircular() ? n - 1 : 0) : J - 1;
        GetTangentFromNode(distance, index / (samplesPerSegment + 1), *tangent);
    }
    return length > 0.0f ? distance / length : 0.0f;
}

// Walks the sample pairs from `first` to the path's end; an open path has no
// pair from its last sample back to its first.
float GOSpline::ContactFromSample(unsigned first, const BUVector3& center, float radius) const
{
    const unsigned n = static_cast<unsigned>(samples.size());
    const unsigned end = IsCircular() ? n : n - 1;
    for (unsigned j = first; j < end; ++j) {
        const BUVector3& start = samples[j].position;
        BUVector3 u = samples[(j + 1) % n].position - start;
        const float r = u.Length();
        // Coinciding samples have no direction to normalise.
        if (r <= 0.0f)
            continue;
        u *= 1.0f / r;
        const BUVector3 offset = start - center;
        const float h = offset.Dot(u);
        const float g = offset.LengthSq() - radius * radius;
        const float discriminant = h * h - g;
        // Skips a pair that starts outside the sphere and heads away from it, or whose line misses
        // it.
        if ((g > 0.0f && h > 0.0f) || discriminant < 0.0f)
            continue;
        // The smaller root is where the line enters. Starting 10 before the centre with radius 3:
        // h = -10, g = 91, discriminant 9, e = 7. On a pair at least 7 long starting at distance
        // 20 of 40, the result is 27 / 40 = 0.675. Starting inside gives a negative e, so leaving
        // the sphere is no contact.
        const float e = -h - std::sqrt(discriminant);
        if (e >= 0.0f && e <= r)
            return (samples[j].distance + e) / length;
    }
    return kNoContact;
}

float GOSpline::GetContactWithSphere(const BUSphere& sphere)
{
    Refresh();
    // The length check also protects the division in ContactFromSample.
    if (!HasPath() || length <= 0.0f)
        return kNoContact;
    // Tests run from cheap to costly: bounding spheres in world space, then the whole box, then
    // segment boxes in local space.
    const float reach = sphere.mRadius + sphereRadius;
    if ((sphere.mCenter - sphereCenter).LengthSq() > reach * reach)
        return kNoContact;
    const BUSphere local(inverseMatrix.TransformedPoint(sphere.mCenter), sphere.mRadius);
    if (!localBox.IntersectWithSphere(local))
        return kNoContact;
    const unsigned step = samplesPerSegment + 1;
    for (size_t i = 0; i < segmentBoxes.size(); ++i) {
        if (!segmentBoxes[i].IntersectWithSphere(local))
            continue;
        // An entry point lies inside its own segment's box, so skipped segments cannot hold an
        // earlier one. Boxes are taken in path order, which makes the first contact found the
        // first along the path.
        const float contact = ContactFromSample(static_cast<unsigned>(i * step), local.mCenter, local.mRadius);
        if (contact != kNoContact)
            return contact;
    }
    return kNoContact;
}
