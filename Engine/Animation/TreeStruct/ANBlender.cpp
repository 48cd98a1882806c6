/*
 * Decides which children of a tree node contribute to its pose in one update and pushes the blend
 * jobs that combine them. Update steps the fade, lists the children and hands the list to
 * UpdateLayers or UpdateWeightBlend. Both go through UpdateChild, which pushes a node on the stack
 * and, for a blender child, recurses into Update. Results meet in the parent node's buffer through
 * Replace or a weighted job. The mode word holds masks, blend mode and fade flags together, so the
 * setters replace only their own bits.
 */
#include "Engine/Animation/TreeStruct/ANBlender.h"

#include <algorithm>
#include <cmath>

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobBlendBuffers.h"
#include "Engine/Animation/Jobs/ANJobsMgrBC.h"
#include "Engine/Animation/TreeStruct/ANAnimCue.h"
#include "Engine/Animation/TreeStruct/ANTree.h"
#include "Engine/Animation/TreeStruct/ANTreeUpdate.h"
#include "Engine/Animation/TreeStruct/ANUpdateNode.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/ANAutoBuffer.h"
#include "Engine/Animation/Utils/ANUtils.h"
#include "Engine/Resources/RZAnimTree.h"

BUPool<ANBlender, 16> ANBlender::sPool;

namespace {

// Mode 2 wins when a record carries both flags, and a record with neither gets mode 1. All update
// and move bits start set, so no child is masked out at first.
uint32_t ModeOf(uint32_t recordFlags)
{
    if (recordFlags & RZAnimTree::kBlenderMode2)
        return ANBlender::kMode2 | ANBlender::kAllChildren;
    if (recordFlags & RZAnimTree::kBlenderMode4)
        return ANBlender::kMode4 | ANBlender::kAllChildren;
    return ANBlender::kMode1 | ANBlender::kAllChildren;
}

// ANNode has no virtual methods, so the kind bits choose the cast; whatever is not a cue is taken
// for a blender.
bool NodeIsActive(ANAnimationHandler& handler, ANTreeUpdate& stack, ANNode& node, bool recompute, bool requireOn)
{
    if (node.IsCue())
        return static_cast<ANAnimCue&>(node).IsActive(handler, stack, recompute, requireOn);
    return static_cast<ANBlender&>(node).IsActive(handler, stack, recompute, requireOn);
}

bool IsAdditive(const ANUpdateNode& node)
{
    return (node.muiUpdateFlags & ANUpdateNode::kUpdateAdditive) != 0;
}

void SetAdditive(ANUpdateNode& node, bool additive)
{
    if (additive)
        node.muiUpdateFlags |= ANUpdateNode::kUpdateAdditive;
    else
        node.muiUpdateFlags &= ~ANUpdateNode::kUpdateAdditive;
}

// The pair of listed children a weight selects in a weight blend, and the
// weight towards the second.
struct BlendPair {
    // Both are positions in the caller's list, not indices into mapChildren; UpdateWeightBlend
    // translates them through list.
    unsigned int first;
    unsigned int second;
    float t;
};

// Needs n of at least 2. The children stand evenly spaced from weight 0 to 1, with n - 1 segments
// between them. With w 0.625 and n 5 a segment is 0.25, k is 2 and t is (0.625 - 0.5) / 0.25 =
// 0.5, halfway between positions 2 and 3.
BlendPair SelectPair(float w, unsigned int n)
{
    if (n == 2)
        return {0, 1, w};
    if (w == 1.0f)
        return {n - 2, n - 1, 1.0f};
    if (w == 0.0f)
        return {0, 1, 0.0f};
    const float segment = 1.0f / static_cast<float>(n - 1);
    unsigned int k = static_cast<unsigned int>(std::floor(w / segment));
    // Rounding in the division can lift a weight just below 1 into a segment past the last one;
    // the cap keeps k + 1 inside the list.
    if (k > n - 2)
        k = n - 2;
    return {k, k + 1, (w - segment * static_cast<float>(k)) / segment};
}

// Bits a child takes over from its parent's update. The additive bit is left out because it
// describes a node's own pose.
constexpr uint32_t kInheritedUpdateFlags = ANUpdateNode::kUpdateEvents | ANUpdateNode::kUpdateMeasuredTime;

} // namespace

void ANBlender::Initialize(ANAnimationHandler& handler, unsigned int index, ANTree& tree)
{
    const RZAnimTree& resource = *tree.GetResource();
    const RZAnimTree::BlenderRecord& record = resource.GetBlenders()[index];
    muiName = resource.GetBlenderName(index);
    // Only the index bits change, because a parent initialized earlier may already have set this
    // node's on and move bits.
    muiFlags = (muiFlags & ~kIndexMask) | (index & kIndexMask);
    std::fill(std::begin(mapChildren), std::end(mapChildren), nullptr);
    muiMode = ModeOf(record.muiModeFlags);
    mfStartWeight = std::clamp(record.mfWeight, 0.0f, 1.0f);
    // Equal start and target with a zero fade time mean the node rests at this weight.
    mfTargetWeight = mfStartWeight;
    mfFadeTime = 0.0f;
    mfFadeElapsed = 0.0f;
    muiChildCount = record.muiChildCount;
    for (uint32_t i = 0; i < muiChildCount; ++i) {
        const RZAnimTree::LinkRecord& link = resource.GetLinks()[record.muiFirstLink + i];
        // Slots of other link kinds stay null until ANTree::AttachCue fills them, so loops over
        // the children have to skip nulls.
        if (link.muiKind == RZAnimTree::kLinkBlender)
            mapChildren[i] = tree.BlenderGet(link.muiChild);
    }
    SetUpdateChildren(handler, muiMode, false);
    ApplyMoveChildren();
}

void ANBlender::SetUpdateChildren(ANAnimationHandler&, unsigned int mask, bool recursive)
{
    // Only the low eight bits are taken, so callers may pass the whole mode word.
    muiMode = (muiMode & ~kUpdateMask) | (mask & kUpdateMask);
    for (unsigned int i = 0; i < kMaxChildren; ++i) {
        ANNode* child = mapChildren[i];
        if (child == nullptr)
            continue;
        if (mask & (1u << i)) {
            child->muiFlags = (child->muiFlags | kOn) & ~kUnused;
            continue;
        }
        // kUnused is left as it is, which lets UpdateUnusedChildren mark a child before this call
        // turns it off.
        child->muiFlags &= ~kOn;
        // This only switches descendants off. A later call that turns the child on again does not
        // touch them.
        if (!child->IsCue() && recursive && (muiMode & kFadeUpdateSelected)) {
            auto* blender = static_cast<ANBlender*>(child);
            for (unsigned int j = 0; j < kMaxChildren; ++j)
                blender->ChildTurnOff(j, kOn, true);
        }
    }
}

void ANBlender::ApplyMoveChildren()
{
    for (unsigned int i = 0; i < kMaxChildren; ++i) {
        ANNode* child = mapChildren[i];
        if (child == nullptr)
            continue;
        if (muiMode & (1u << (kMoveShift + i)))
            child->muiFlags = (child->muiFlags | kMove) & ~kUnused;
        else
            child->muiFlags &= ~kMove;
    }
}

void ANBlender::ChildTurnOff(unsigned int i, unsigned int bits, bool recursive)
{
    ANNode* child = i < kMaxChildren ? mapChildren[i] : nullptr;
    if (child == nullptr)
        return;
    // The parent's mask in muiMode is not changed, so the next SetUpdateChildren with that word
    // can set kOn again.
    child->muiFlags &= ~bits;
    if (!recursive || child->IsCue())
        return;
    auto* blender = static_cast<ANBlender*>(child);
    for (unsigned int j = 0; j < kMaxChildren; ++j)
        blender->ChildTurnOff(j, bits, true);
}

bool ANBlender::IsActive(ANAnimationHandler& handler, ANTreeUpdate& stack, bool recompute, bool requireOn)
{
    if (recompute) {
        muiFlags &= ~kActive;
        // There is no early exit once a child proves active: each one has to refresh its own
        // cached flag, which later calls without recompute read.
        for (unsigned int i = 0; i < muiChildCount; ++i) {
            if (mapChildren[i] != nullptr && NodeIsActive(handler, stack, *mapChildren[i], true, requireOn))
                muiFlags |= kActive;
        }
        // A node that is neither on nor marked unused reports inactive, although its kActive bit
        // keeps what the children said. One skipped by a weight blend still reports its real
        // activity.
        if ((muiFlags & (kOn | kUnused)) == 0)
            return false;
    }
    return (muiFlags & kActive) != 0;
}

int ANBlender::Update(ANAnimationHandler& handler, ANTreeUpdate& stack, ANUpdateNode& node, ANAnimBuffer* buffer,
                      bool recompute)
{
    node.muiJob = (node.muiJob & ~ANUpdateNode::kJobKindMask) | ANUpdateNode::kJobBlender;
    node.muiResultCount = 0;
    if (node.mpBuffer == nullptr)
        node.mpBuffer = buffer;
    // The fade steps before the children are looked at, so it advances even when none is active.
    // Each call adds the time step once, so a second call for the same step would run the fade too
    // fast.
    const float w = mfFadeTime > 0.0f ? StepFade(handler, node.mfTimeStep) : mfStartWeight;
    node.mfBlenderWeight = w;
    const bool blend = (muiMode & kModeMask) == kMode2;
    unsigned int list[kMaxChildren];
    unsigned int n = 0;
    for (unsigned int i = 0; i < muiChildCount && i < kMaxChildren; ++i) {
        ANNode* child = mapChildren[i];
        if (child == nullptr)
            continue;
        const bool active = NodeIsActive(handler, stack, *child, recompute, true);
        // Layers list only active children. A weight blend lists inactive ones too, since dropping
        // one would shift the positions the weight refers to: with three children, 0.5 has to stay
        // on the middle one.
        if (!blend && !active)
            continue;
        list[n++] = i;
        // The state reaches all the children updated below, including those earlier in the list,
        // because UpdateChild copies it from this node after the loop is done.
        if (i != 0 && child->IsCue() && static_cast<ANAnimCue*>(child)->IsLeftBranchNeeded())
            node.mucState = ANUpdateNode::kStateNeeded;
    }
    if (n == 0) {
        node.mucState = ANUpdateNode::kStateIgnored;
        return 0;
    }
    if (blend && n >= 2 && (muiMode & kFadeUpdateSelected)) {
        // Shrinks n to one or two. A weight of exactly 0 or 1 leaves one child, which then takes
        // the UpdateLayers path.
        UpdateUnusedChildren(handler, w, n, list);
        for (unsigned int k = 0; k < n; ++k) {
            ANNode& child = *mapChildren[list[k]];
            // A kept child may only just have been turned on, so a cached inactive answer can be
            // out of date and is worked out again.
            if (!NodeIsActive(handler, stack, child, false, true))
                NodeIsActive(handler, stack, child, true, true);
        }
    }
    ANAnimBuffer* base = handler.GetTopTree().GetBuffer(handler);
    if (!blend || n == 1)
        return UpdateLayers(handler, stack, node, buffer, base, list, n);
    return UpdateWeightBlend(handler, stack, node, buffer, base, list, n, w);
}

// Each listed child over the ones before it: the first writes into the
// node's buffer, the later ones into buffers of their own, added or
// replaced onto the node.
int ANBlender::UpdateLayers(ANAnimationHandler& handler, ANTreeUpdate& stack, ANUpdateNode& node, ANAnimBuffer* buffer,
                            ANAnimBuffer* base, const unsigned int* list, unsigned int n)
{
    // Declared outside the loop because the first child's buffer is still read when a later child
    // is combined with it.
    ANAutoBuffer autoBuffers[kMaxChildren];
    ANAutoBuffer own;
    ANUpdateNode* first = nullptr;
    unsigned int results = 0;
    for (unsigned int k = 0; k < n; ++k) {
        // Layers do not share the weight: each child gets the node's full weight and move weight.
        ANUpdateNode* result = UpdateChild(handler, stack, node, autoBuffers[k], list[k], node.mfWeight,
                                           node.mfMoveWeight, buffer, base, true);
        if (result == nullptr)
            continue;
        ++results;
        // Roles go by results, not by list position, so a child that yields nothing leaves its
        // place to the next. Clearing buffer afterwards stops later children from writing over the
        // first pose.
        if (results == 1) {
            own.VerifyBlenderBuffer(handler, *stack.GetBuffersInfo(), node);
            first = result;
            base = result->mpBuffer;
            buffer = nullptr;
        } else if (results == 2) {
            // With three results, this job combines the first two into the node's buffer and the
            // next one combines that buffer with the third. Each later child therefore gets the
            // pose built so far as its base.
            Replace(handler, node, first, result);
            base = node.mpBuffer;
        } else {
            Replace(handler, node, &node, result);
        }
    }
    if (results == 0) {
        node.mucState = ANUpdateNode::kStateIgnored;
        return 0;
    }
    // A lone pose still needs a job to bring it into the node's buffer and to set the node's
    // additive bit.
    if (results == 1)
        Replace(handler, node, first, nullptr);
    return 1;
}

int ANBlender::UpdateWeightBlend(ANAnimationHandler& handler, ANTreeUpdate& stack, ANUpdateNode& node,
                                 ANAnimBuffer* buffer, ANAnimBuffer* base, const unsigned int* list, unsigned int n,
                                 float w)
{
    const BlendPair pair = SelectPair(w, n);
    const unsigned int first = list[pair.first];
    const unsigned int second = list[pair.second];
    const float t = pair.t;
    const bool firstMoves = (mapChildren[first]->muiFlags & kMove) != 0;
    const bool secondMoves = (mapChildren[second]->muiFlags & kMove) != 0;
    float firstMove = 0.0f;
    float secondMove = 0.0f;
    // Root motion is split only when both children move. With a move weight of 1 and t 0.25 they
    // get 0.75 and 0.25; if only the first moves it gets the full 1, so the motion is not damped
    // by a child that has none.
    if (firstMoves && secondMoves) {
        firstMove = node.mfMoveWeight * (1.0f - t);
        secondMove = node.mfMoveWeight * t;
    } else if (firstMoves) {
        firstMove = node.mfMoveWeight;
    } else if (secondMoves) {
        secondMove = node.mfMoveWeight;
    }
    // The others only keep their time running.
    for (unsigned int k = 0; k < n; ++k) {
        // k and the pair are list positions, while UpdateChild wants the child index from list[k].
        if (k == pair.first || k == pair.second || !NodeIsActive(handler, stack, *mapChildren[list[k]], false, true))
            continue;
        ANAutoBuffer timeOnly;
        UpdateChild(handler, stack, node, timeOnly, list[k], 0.0f, 0.0f, nullptr, nullptr, false);
    }
    ANAutoBuffer firstBuffer;
    ANAutoBuffer secondBuffer;
    ANUpdateNode* a = nullptr;
    ANUpdateNode* b = nullptr;
    if (NodeIsActive(handler, stack, *mapChildren[first], false, true))
        a = UpdateChild(handler, stack, node, firstBuffer, first, node.mfWeight * (1.0f - t), firstMove, buffer, base,
                        true);
    if (a != nullptr) {
        // The second child builds on the first one's pose, so the first has to be updated before
        // it.
        if (NodeIsActive(handler, stack, *mapChildren[second], false, true))
            b = UpdateChild(handler, stack, node, secondBuffer, second, node.mfWeight * t, secondMove, nullptr,
                            a->mpBuffer, true);
        // With t at 1 the first child carries no weight, so its pose may not stand in for the
        // missing second.
        if (b == nullptr && 1.0f - t == 0.0f) {
            node.mucState = ANUpdateNode::kStateIgnored;
            return 0;
        }
    } else {
        // Without a first pose the second child takes over the buffer and base meant for it. At t
        // 0 it has no weight and the node is ignored.
        if (NodeIsActive(handler, stack, *mapChildren[second], false, true))
            a = UpdateChild(handler, stack, node, secondBuffer, second, node.mfWeight * t, secondMove, buffer, base,
                            true);
        if (a == nullptr || t == 0.0f) {
            node.mucState = ANUpdateNode::kStateIgnored;
            return 0;
        }
    }
    ANAutoBuffer own;
    own.VerifyBlenderBuffer(handler, *stack.GetBuffersInfo(), node);
    // A single remaining child is used whole; its pose is not scaled by t.
    if (b == nullptr) {
        Replace(handler, node, a, nullptr);
        return 1;
    }
    ANJobBlendBuffers job;
    // The result stays additive only if both inputs are; one full pose makes the sum a full pose.
    const bool aAdditive = IsAdditive(*a);
    const bool bAdditive = IsAdditive(*b);
    SetAdditive(node, aAdditive && bAdditive);
    if (aAdditive && bAdditive)
        job.muiFlags = ANJobBlendBuffers::kAdditiveBlend;
    else if (aAdditive)
        job.muiFlags = ANJobBlendBuffers::kAddBA;
    else if (bAdditive)
        job.muiFlags = ANJobBlendBuffers::kAddAB;
    else
        job.muiFlags = ANJobBlendBuffers::kBlend;
    // t is the share of b, matching the weight towards the second child that SelectPair returns.
    job.mfWeight = t;
    job.mpA = a->mpBuffer;
    job.mpB = b->mpBuffer;
    job.mpDst = node.mpBuffer;
    ANJobsMgrBC::PushJobBlend(node, job);
    return 1;
}

ANUpdateNode* ANBlender::UpdateChild(ANAnimationHandler& handler, ANTreeUpdate& stack, ANUpdateNode& parent,
                                     ANAutoBuffer& autoBuffer, unsigned int childIndex, float weight,
                                     float moveWeight, ANAnimBuffer* buffer, ANAnimBuffer* base, bool main)
{
    ANNode* child = mapChildren[childIndex];
    auto* cue = child->IsCue() ? static_cast<ANAnimCue*>(child) : nullptr;
    ANUpdateNode* node = stack.PushUpdateNode(cue);
    // A full stack: the child produces nothing.
    if (node == nullptr)
        return nullptr;
    node->mucState = parent.mucState;
    node->mfTimeStep = parent.mfTimeStep;
    node->mfWeight = weight;
    node->mfMoveWeight = moveWeight;
    node->muiUpdateFlags = (parent.muiUpdateFlags & kInheritedUpdateFlags) | (main ? 0 : ANUpdateNode::kUpdateTimeOnly);
    node->mpBaseBuffer = base;
    node->mpParentBlender = parent.mpBlender;
    ANBuffersInfo& info = *stack.GetBuffersInfo();
    if (cue == nullptr) {
        auto* blender = static_cast<ANBlender*>(child);
        node->muiJob = ANUpdateNode::kJobNewBlender;
        node->mpBlender = blender;
        node->mpTree = parent.mpTree;
        node->mpBuffer = buffer;
        // The blender updates with recompute off, because the activity pass at the top of the walk
        // has already refreshed the flags of the whole subtree.
        ANAnimBuffer* own = autoBuffer.InitFromBlender(handler, info, *node, blender);
        if (own != nullptr)
            blender->Update(handler, stack, *node, own, false);
        else
            node->mucState = ANUpdateNode::kStateIgnored;
    } else {
        node->muiJob = ANUpdateNode::kJobNewCue;
        node->mpCueTree = parent.mpTree;
        // Only this cue's copy of the event bit is cleared; the parent and the siblings keep
        // theirs.
        if (!NotifiesEnd(*cue, childIndex, main))
            node->muiUpdateFlags &= ~ANUpdateNode::kUpdateEvents;
        node->mpBuffer = autoBuffer.InitFromAnimCue(handler, info, *node, cue, buffer);
        if (node->mpBuffer != nullptr)
            cue->Update(handler, stack, *node, parent.mucState, false);
        else
            node->mucState = ANUpdateNode::kStateIgnored;
    }
    // Covers both a missing buffer and a child that ignored itself during its update. Node and
    // buffer are given back here, so callers need only test for null.
    if (node->mucState == ANUpdateNode::kStateIgnored) {
        stack.ReleaseUpdateNode(*node);
        autoBuffer.Terminate();
        return nullptr;
    }
    // Time-only children are not recorded as results. When the array is full the child is left out
    // of it, but its node is still returned and blended.
    if (main && parent.muiResultCount < ANUpdateNode::kMaxChildren)
        parent.mapResults[parent.muiResultCount++] = node;
    return node;
}

// With the weighted-notification flag, only a child that carries weight
// tells of its end.
bool ANBlender::NotifiesEnd(const ANAnimCue& cue, unsigned int childIndex, bool main) const
{
    if ((cue.muiCueFlags & ANAnimCue::kFlagNotify) == 0)
        return false;
    if ((muiMode & kFadeNotifyWeighted) == 0)
        return true;
    // Update has already stepped the fade, so this is the weight of the current update. At 1 the
    // first child is silent, at 0 the last one; children in between are not tested against the
    // weight.
    const float current = GetCurrentWeight();
    if (!main || (childIndex == 0 && current == 1.0f))
        return false;
    return !(childIndex + 1 == muiChildCount && current == 0.0f);
}

void ANBlender::Replace(ANAnimationHandler& handler, ANUpdateNode& out, ANUpdateNode* a, ANUpdateNode* b)
{
    ANJobBlendBuffers job;
    job.mfWeight = 1.0f;
    job.mpA = a->mpBuffer;
    job.mpB = b != nullptr ? b->mpBuffer : nullptr;
    job.mpDst = out.mpBuffer;
    // UpdateLayers passes the node as both out and a from the third result on, so a's additive bit
    // has to be read before SetAdditive changes out.
    const bool aAdditive = IsAdditive(*a);
    if (b != nullptr) {
        const bool bAdditive = IsAdditive(*b);
        if (aAdditive && bAdditive)
            job.muiFlags = (muiMode & kModeMask) == kMode1 ? ANJobBlendBuffers::kReplaceBoth
                                                            : ANJobBlendBuffers::kAdditiveAdd;
        else if (aAdditive)
            job.muiFlags = ANJobBlendBuffers::kAddBA;
        else if (bAdditive)
            job.muiFlags = ANJobBlendBuffers::kAddAB;
        else
            job.muiFlags = ANJobBlendBuffers::kReplaceBoth;
        SetAdditive(out, aAdditive && bAdditive);
    } else if (!aAdditive) {
        job.muiFlags = ANJobBlendBuffers::kReplace;
        SetAdditive(out, false);
    } else if (this == handler.GetTopTree().GetRootBlender() && out.mpBuffer != a->mpBuffer) {
        // An additive pose alone at the root goes onto the bones as they stand.
        ANUtils::FillBufferWithCurrentBonePos(handler, *out.mpBuffer);
        // The bone pose now in out's buffer serves as input B and as destination. The branch
        // requires two different buffers, since the fill would otherwise overwrite a's pose before
        // the job reads it. The outcome is a full pose, so the additive bit goes.
        job.muiFlags = ANJobBlendBuffers::kAddBA;
        job.mpB = out.mpBuffer;
        job.mfWeight = 0.0f;
        SetAdditive(out, false);
    } else {
        job.muiFlags = ANJobBlendBuffers::kReplace;
        SetAdditive(out, true);
    }
    ANJobsMgrBC::PushJobBlend(out, job);
}

// Expects at least two listed children. For weight 0.625 and five children, 0.625 * 4 = 2.5 gives
// k 2, so positions 2 and 3 are kept and count becomes 2.
void ANBlender::UpdateUnusedChildren(ANAnimationHandler& handler, float weight, unsigned int& count,
                                     unsigned int* list)
{
    const unsigned int n = count;
    unsigned int kept[2];
    unsigned int keptCount = 1;
    if (weight == 0.0f) {
        kept[0] = 0;
    } else if (weight == 1.0f) {
        kept[0] = n <= 2 ? 1 : n - 1;
    } else if (n <= 2) {
        kept[0] = 0;
        kept[1] = 1;
        keptCount = 2;
    } else {
        unsigned int k = static_cast<unsigned int>(std::floor(weight * static_cast<float>(n - 1)));
        if (k > n - 2)
            k = n - 2;
        kept[0] = k;
        kept[1] = k + 1;
        keptCount = 2;
    }
    // Starts from the present mask so that slots not in the list keep their bits.
    uint32_t mask = muiMode & kUpdateMask;
    for (unsigned int k = 0; k < n; ++k) {
        const unsigned int child = list[k];
        const bool keep = k == kept[0] || (keptCount == 2 && k == kept[1]);
        if (keep) {
            mask |= 1u << child;
            continue;
        }
        mask &= ~(1u << child);
        mapChildren[child]->muiFlags |= kUnused;
    }
    // Compacting in place works because kept is ascending and kept[j] is never below j, so no
    // entry is overwritten before it is read.
    for (unsigned int j = 0; j < keptCount; ++j)
        list[j] = list[kept[j]];
    count = keptCount;
    SetUpdateChildren(handler, mask, false);
}

// ---- Fades ----

float ANBlender::GetCurrentWeight() const
{
    if (mfFadeTime <= 0.0f)
        return mfStartWeight;
    // t is the elapsed share of the fade. From 0 to 1 over 2 with 0.5 elapsed it is 0.25: the
    // linear weight is 0.25, the smooth one (3 - 0.5) * 0.0625 = 0.15625, since the smooth curve
    // starts and ends slowly.
    const float t = 1.0f - (mfFadeTime - mfFadeElapsed) / mfFadeTime;
    const float span = mfTargetWeight - mfStartWeight;
    if (muiMode & kFadeLinear)
        return mfStartWeight + t * span;
    return mfStartWeight + (3.0f - 2.0f * t) * t * t * span;
}

float ANBlender::StepFade(ANAnimationHandler&, float dt)
{
    mfFadeElapsed += dt;
    if (mfFadeElapsed < mfFadeTime)
        return GetCurrentWeight();
    // The fade is over: the target becomes the resting start weight, which GetCurrentWeight
    // returns while the fade time is 0. Time beyond the end is dropped.
    mfTargetWeight = std::clamp(mfTargetWeight, 0.0f, 1.0f);
    mfFadeTime = 0.0f;
    mfFadeElapsed = 0.0f;
    mfStartWeight = mfTargetWeight;
    return mfStartWeight;
}

void ANBlender::SetFadeParameters(float start, float target, float elapsed, float time, unsigned int flags)
{
    // The new flags go in first because the rate test below reads them from muiMode.
    muiMode = (muiMode & ~kFadeFlagsMask) | (flags & kFadeFlagsMask);
    mfStartWeight = start;
    mfTargetWeight = target;
    if (time > 0.0f && start != target) {
        mfFadeElapsed = elapsed;
        // With the rate flag, time is the duration of a full 0 to 1 change: from 0.25 to 0.75 with
        // time 2 the fade lasts 0.5 * 2 = 1.
        mfFadeTime = (muiMode & kFadeRate) ? std::fabs(start - target) * time : time;
        // Update weighs children only in mode 2, so a running fade has to switch to it.
        muiMode = (muiMode & ~kModeMask) | kMode2;
        return;
    }
    mfFadeTime = 0.0f;
    mfFadeElapsed = 0.0f;
    // Without a fade the node rests at start. A weight of 1 leaves the mode alone, so a layered
    // node stays layered.
    if (start != 1.0f)
        muiMode = (muiMode & ~kModeMask) | kMode2;
}

void ANBlender::SetFade(ANAnimationHandler&, const BlenderFadeParams* params)
{
    const float target = std::clamp(params->mfTarget, 0.0f, 1.0f);
    if (params->mfTime <= 0.0f) {
        SetFadeParameters(target, target, 0.0f, 0.0f, params->muiFlags);
        return;
    }
    // A mode 1 node starts from 1, as if its last child had full weight. Otherwise the fade starts
    // at the present weight, so interrupting one causes no jump; it is read before the new flags
    // can change the curve.
    const float start = (muiMode & kModeMask) == kMode1 ? 1.0f : std::clamp(GetCurrentWeight(), 0.0f, 1.0f);
    SetFadeParameters(start, target, 0.0f, start == target ? 0.0f : params->mfTime, params->muiFlags);
}
