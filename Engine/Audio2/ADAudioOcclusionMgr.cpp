/*
 * Works out how much of a sound reaches the nearest listener and where it is heard from, by
 * casting rays through a linked list of occlusion maps and walking their propagation graphs.
 * UpdateListeners has to run first: it follows the listeners and refreshes the visibility,
 * distance and order of the nodes. ResetVisibleNodes then collects the nodes a sound sees, and
 * Calculate3DPositionning combines the direct ray with the shortest path through them. Rays share
 * one running number, and a changed mark makes the next listener update test the nodes again.
 */
#include "Engine/Audio2/ADAudioOcclusionMgr.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Engine/Audio2/AD2Listener.h"
#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Audio2/ADAudioHandle.h"
#include "Engine/Audio2/ADAudioObject.h"
#include "Engine/Audio2/ADOcclusionMapBC.h"
#include "Engine/Audio2/ADPropagationGraph.h"
#include "Engine/Audio2/ADRayIntersection.h"
#include "Engine/Audio2/ADSeVector.h"
#include "Engine/Audio2/ADSoundEngine.h"
#include "Engine/Audio2/ADVisibleNodes.h"
#include "Engine/GECallTrace.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Physic/PSRigidBodyGO.h"

namespace SEApi = ADSoundEngine;

namespace {

constexpr float kListenerThreshold = ADAudio2Mgr::kListenerThreshold;
// Nodes nearer the listener than this are tested at every move; farther
// ones only once the listener moved by this share of its distance to them.
constexpr float kAlwaysCheckDistance = 7.5f;
constexpr float kRecheckShare = 0.1f;
// Products of transmissions and path factors: below the floor a path is
// shut; above it the factor is raised to this power.
constexpr float kFactorFloor = 0.02f;
constexpr float kFactorExponent = 1.660964f;
// Below these a ratio has no meaningful denominator.
constexpr float kSmallSum = 1e-6f;
constexpr float kSmallRadius = 1e-6f;
// A node this close to the listener is not pushed out.
constexpr float kPushMinDistance = 0.0001f;
constexpr float kDirect = 1.0f;
// The audio object's update requests that positioning reads and writes.
constexpr uint16_t kRequestPosition = ADAudioObject::kRequestPosition;
constexpr uint16_t kRequestListener = ADAudioObject::kRequestListener;
constexpr uint16_t kRequestNoOcclusion = ADAudioObject::kRequestNoOcclusion;

bool Differs(const BUVector3& a, const BUVector3& b, float threshold)
{
    // The threshold applies to each axis on its own, not to the length: with 0.1, a shift of
    // (0.09, 0.09, 0.09) does not count although it is about 0.156 long.
    return std::fabs(a.x - b.x) > threshold || std::fabs(a.y - b.y) > threshold || std::fabs(a.z - b.z) > threshold;
}

GOGameObj* FindListenerObject(GameObjHandle handle)
{
    // A missing manager or a handle that names no object ends as null, which makes UpdateListener
    // unbind the listener.
    if (gpGameObjMgrPtr == nullptr || handle == kNoGameObjHandle || handle == ADAudioHandle::kOwnerNobody)
        return nullptr;
    return gpGameObjMgrPtr->GetObj(handle, nullptr, nullptr, GAMEOBJ_ALL, false, false);
}

} // namespace

ADAudioOcclusionMgr::ADAudioOcclusionMgr()
{
    GECallTrace::Record("ADAudioOcclusionMgr::ADAudioOcclusionMgr");
}

void ADAudioOcclusionMgr::AddMap(ADOcclusionMapBC* map)
{
    // Linking a listed map again would overwrite its mpNext and could close the list into a loop,
    // so the list is searched first.
    for (const ADOcclusionMapBC* listed = mpFirstMap; listed != nullptr; listed = listed->mpNext) {
        if (listed == map)
            return;
    }
    map->mpNext = mpFirstMap;
    mpFirstMap = map;
}

void ADAudioOcclusionMgr::RemoveMap(ADOcclusionMapBC* map)
{
    // link is the address of the pointer that leads to the current map, so the head and the inner
    // entries are unlinked by the same store.
    for (ADOcclusionMapBC** link = &mpFirstMap; *link != nullptr; link = &(*link)->mpNext) {
        if (*link == map) {
            *link = map->mpNext;
            map->mpNext = nullptr;
            // Visible node lists hold plain node pointers. They are reset after the unlinking,
            // since a rebuild from the list before it would find this map's nodes again.
            if (gpAudio2MgrPtr != nullptr)
                gpAudio2MgrPtr->ForceResetVisibleNodesForAllAudioObjects();
            return;
        }
    }
}

bool ADAudioOcclusionMgr::UpdateListeners(float dt, AD2Listener* listeners)
{
    bool moved = false;
    // The loop goes on after one listener has moved; stopping early would leave the others with
    // old places and nodes.
    for (uint32_t i = 0; i < ADAudio2Mgr::kListenerCount; ++i) {
        if (UpdateListener(i, dt, listeners[i]))
            moved = true;
    }
    moved = moved || mbChanged;
    // Cleared only after the loop, because UpdateListenerNodes reads the mark for each listener in
    // turn.
    mbChanged = false;
    return moved;
}

// True when the listener moved or turned (its move counter advanced).
bool ADAudioOcclusionMgr::UpdateListener(uint32_t index, float dt, AD2Listener& listener)
{
    if (!listener.IsBound())
        return false;
    // The counter is compared for inequality at the end, so a wrap from 65535 to 0 still reads as
    // a move; one call adds at most three.
    const uint16_t before = listener.muiMoveCount;
    const GOGameObj* object = FindListenerObject(listener.mhObject);
    // When the object is gone the listener gives up its handle and place. The binding counter
    // advances, but the result is false because this does not count as a move.
    if (object == nullptr) {
        listener.mhObject = kNoGameObjHandle;
        listener.ResetPlace();
        ++listener.muiBindingCount;
        return false;
    }
    const BUVector3 position = object->worldMatrix.GetRow(3);
    // A dt of zero counts as no move, which keeps the division below from a zero divisor. The
    // stored position stays old, so a later call with a positive dt picks up the shift.
    const bool moved = dt > 0.0f && Differs(listener.mPosition, position, kListenerThreshold);
    const PSRigidBodyGO* body = object->physicBody;
    // Changes within the threshold leave both the velocity and its counter alone, so jitter does
    // not read as a new velocity.
    auto setVelocity = [&listener](const BUVector3& velocity) {
        if (Differs(listener.mVelocity, velocity, kListenerThreshold)) {
            listener.mVelocity = velocity;
            ++listener.muiVelocityCount;
        }
    };
    // The velocity is worked out before the position is stored because it needs the old one: a
    // shift of 0.5 over a dt of 0.1 gives 5. With a rigid body, the body's own velocity is taken
    // further down instead.
    if (moved) {
        if (body == nullptr)
            setVelocity((position - listener.mPosition) * (1.0f / dt));
        listener.mPosition = position;
        ++listener.muiMoveCount;
    } else if (body == nullptr && !(listener.mVelocity == BUVector3(0.0f, 0.0f, 0.0f))) {
        // Written directly, since setVelocity would keep a leftover speed that is smaller than the
        // threshold.
        listener.mVelocity = BUVector3(0.0f, 0.0f, 0.0f);
        ++listener.muiVelocityCount;
    }
    if (body != nullptr)
        setVelocity(body->mLinearVelocity);
    const BUVector3 front = object->worldMatrix.GetRow(2);
    const bool turned = Differs(listener.mFront, front, kListenerThreshold);
    if (turned) {
        listener.mFront = front;
        listener.mTop = object->worldMatrix.GetRow(1);
        ++listener.muiMoveCount;
    }
    UpdateListenerNodes(index, moved, listener.mPosition);
    // Changed maps count as a move as well, so a listener at rest still reports that its
    // surroundings are different.
    if (mbChanged)
        ++listener.muiMoveCount;
    if (moved || turned)
        SEApi::SetListenerPosition(index, ToSeVector(listener.mPosition), ToSeVector(listener.mFront),
                                   ToSeVector(listener.mTop));
    return listener.muiMoveCount != before;
}

bool ADAudioOcclusionMgr::IsVisible(const BUVector3& from, const BUVector3& to)
{
    ADRayIntersectionIn ray;
    ray.mOrigin = from;
    ray.mVector = to - from;
    // One hit settles the question. The flag also caps the results at one, which is why a single
    // result struct is enough; a ray without it may write up to kMaxHits of them.
    ray.muiFlags = ADRayIntersectionIn::kFlagFirstHit;
    ADRayIntersectionOut hit;
    BUVector3 nearest;
    return TestOcclusionMapsRayIntersection(ray, &hit, nearest) == 0;
}

void ADAudioOcclusionMgr::UpdateListenerNodes(uint32_t listener, bool moved, const BUVector3& position)
{
    if (listener >= ADPropagationNode::kListenerCount || (!moved && !mbChanged))
        return;
    for (ADOcclusionMapBC* map = mpFirstMap; map != nullptr; map = map->mpNext) {
        ADPropagationGraph& graph = map->GetGraph();
        for (uint32_t i = 0; i < graph.GetNodeCount(); ++i) {
            ADPropagationNode& node = *graph.GetNode(i);
            uint8_t& flags = node.maFlags[listener];
            // After a change in the maps no node is skipped. Otherwise a node is tested when it
            // carries the check mark, is near, or the listener has moved far enough.
            if (!mbChanged) {
                if ((flags & ADPropagationNode::kFlagCheckVisibility) != 0) {
                    // The mark asks for a single test and is used up here.
                    flags &= uint8_t(~ADPropagationNode::kFlagCheckVisibility);
                } else {
                    const float squared = (node.mPosition - position).LengthSq();
                    if (squared >= kAlwaysCheckDistance * kAlwaysCheckDistance) {
                        // A node 20 units away is tested again only once the listener is more than
                        // 2 units from the place of the last test. Skipping leaves maCheckedFrom
                        // as it is, so a slow drift still reaches the limit.
                        const float away = (position - node.maCheckedFrom[listener]).Length();
                        if (away <= kRecheckShare * std::sqrt(squared))
                            continue;
                    }
                }
            }
            node.maCheckedFrom[listener] = position;
            if (IsVisible(position, node.mPosition))
                flags |= ADPropagationNode::kFlagVisible;
            else
                flags &= uint8_t(~ADPropagationNode::kFlagVisible);
        }
        // The sort needs the new distances, and ResetVisibleNodes needs the sort, because it stops
        // at the first node whose distance is FLT_MAX.
        graph.UpdateNodeDistanceToListener(position, listener);
        graph.SortNodesByDistanceToListener(listener);
    }
}

uint32_t ADAudioOcclusionMgr::TestOcclusionMapsRayIntersection(const ADRayIntersectionIn& in, ADRayIntersectionOut* out,
                                                               BUVector3& nearestPoint)
{
    // Triangles start with number 0: no ray takes it.
    if (++muiRayNumber == 0)
        ++muiRayNumber;
    const uint32_t limit = (in.muiFlags & ADRayIntersectionIn::kFlagFirstHit) != 0 ? 1 : kMaxHits;
    // The hit count and the nearest hit carry over from map to map, so the limit and the nearest
    // point hold for the whole list and not for each map.
    uint32_t hits = 0;
    float nearestT = 1.0f;
    for (ADOcclusionMapBC* map = mpFirstMap; map != nullptr && hits < limit; map = map->mpNext)
        map->CheckRayIntersection(in, out, hits, limit, muiRayNumber, nearestPoint, nearestT);
    return hits;
}

bool ADAudioOcclusionMgr::CheckDirectConnection(const BUVector3& listener, const BUVector3& sound, float& transmission,
                                                BUVector3& nearestPoint)
{
    transmission = kDirect;
    // Without maps nearestPoint is not written and keeps the caller's value.
    if (mpFirstMap == nullptr)
        return true;
    ADRayIntersectionIn ray;
    // The ray starts at the sound, so the nearest hit point is the one closest to the sound;
    // Calculate3DPositionning measures its distance to the path's node.
    ray.mOrigin = sound;
    ray.mVector = listener - sound;
    ADRayIntersectionOut hits[kMaxHits];
    const uint32_t count = TestOcclusionMapsRayIntersection(ray, hits, nearestPoint);
    if (count == 0)
        return true;
    // Transmissions multiply: walls of 0.5 and 0.4 leave 0.2. No more than kMaxHits hits are
    // counted, so further walls take nothing more away.
    for (uint32_t i = 0; i < count; ++i)
        transmission *= hits[i].mfTransmission;
    return false;
}

void ADAudioOcclusionMgr::GetDistanceFromClosestListener(const AD2Listener* listeners, const BUVector3& position,
                                                         uint32_t& index, float& squaredDistance,
                                                         BUVector3& listenerPosition)
{
    index = kNoListener;
    squaredDistance = FLT_MAX;
    for (uint32_t i = 0; i < ADAudio2Mgr::kListenerCount; ++i) {
        if (!listeners[i].IsBound())
            continue;
        const float squared = (listeners[i].mPosition - position).LengthSq();
        // The index test accepts the first bound listener even if its squared distance is not
        // below FLT_MAX, as after an overflow to infinity. When none is bound, listenerPosition
        // stays unwritten.
        if (index == kNoListener || squared < squaredDistance) {
            index = i;
            squaredDistance = squared;
            listenerPosition = listeners[i].mPosition;
        }
    }
}

float ADAudioOcclusionMgr::Attenuate(float factor)
{
    // A factor of 1 stays 1, 0.5 becomes about 0.316 and 0.01 becomes 0. Exactly the floor value
    // is still raised to the power.
    return factor < kFactorFloor ? 0.0f : std::pow(factor, kFactorExponent);
}

BUVector3 ADAudioOcclusionMgr::InterpolateBetweenBestNodeAndSoundPos(const BUVector3& listener, const BUVector3& node,
                                                                     float pathLength, const BUVector3& sound,
                                                                     float pathFactor, float transmission)
{
    BUVector3 pushed = node;
    const BUVector3 away = node - listener;
    const float distance = away.Length();
    // The direction from the listener is kept and only the distance grows: a node 4 units away
    // with a path length of 6 is scaled by 2.5 and ends 10 units away.
    if (distance > kPushMinDistance)
        pushed = listener + away * ((distance + pathLength) / distance);
    // A shut path and a shut wall leave nothing to weigh: the sound stays put.
    const float sum = transmission + pathFactor;
    // With a path factor of 0.6 and a transmission of 0.2, g is 0.75, so the sound is heard three
    // quarters of the way from its own place to the pushed node.
    const float g = sum > kSmallSum ? pathFactor / sum : 0.0f;
    return pushed * g + sound * (1.0f - g);
}

// Beyond the maximum distance both factors are 0; a clear line gives 1 and
// 1 and lets the object skip occlusion until its next full update; a
// blocked line (recomputed only when the object or the listener moved)
// takes the wall's transmission and, through the best propagation path,
// the path's factor and a heard position between its last node and the
// sound. False when both factors are 0.
bool ADAudioOcclusionMgr::Calculate3DPositionning(const AD2Listener* listeners, float maxDistance,
                                                  const BUVector3& sound, float radius, uint32_t& listener,
                                                  ADVisibleNodes& nodes, BUVector3& position, float& pathFactor,
                                                  float& transmission, float& nearness, uint16_t& requests)
{
    // Set first, so each outcome without a propagation path leaves the sound at its own place.
    position = sound;
    float squared = 0.0f;
    BUVector3 listenerPosition;
    GetDistanceFromClosestListener(listeners, sound, listener, squared, listenerPosition);
    // Without a listener the factors and the request bits stay as they were, so a pending position
    // request is still there for a later call.
    if (listener == kNoListener)
        return false;
    if (squared > maxDistance * maxDistance) {
        pathFactor = 0.0f;
        transmission = 0.0f;
    } else {
        transmission = kDirect;
        BUVector3 nearestPoint = sound;
        if (CheckDirectConnection(listenerPosition, sound, transmission, nearestPoint)) {
            pathFactor = kDirect;
            transmission = kDirect;
            requests |= kRequestNoOcclusion;
        } else if ((requests & (kRequestPosition | kRequestListener)) != 0) {
            // The wall's transmission is attenuated before the weighing below, while the path's
            // product goes into it raw and is attenuated only for the stored factor.
            transmission = Attenuate(transmission);
            float pathLength = 0.0f;
            BUVector3 nodePosition;
            float product = kDirect;
            if (!nodes.IsEmpty() &&
                FindPathFromCueToListener(sound, listener, nodes, pathLength, nodePosition, product)) {
                // Nearness falls from 1 at the blocking point to 0 at the radius: with a radius of
                // 10 and a distance of 4 it is 0.6. Outside the radius the caller's value is kept,
                // and a tiny radius gives 0 instead of a division by almost nothing.
                const float distance = (nearestPoint - nodePosition).Length();
                if (distance <= radius)
                    nearness = radius > kSmallRadius ? (radius - distance) / radius : 0.0f;
                position = InterpolateBetweenBestNodeAndSoundPos(listenerPosition, nodePosition, pathLength, sound,
                                                                 product, transmission);
                pathFactor = Attenuate(product);
            } else {
                // With no visible node or no route, only what passes through the wall is left.
                pathFactor = 0.0f;
            }
        }
    }
    // Both move requests are used up once a listener was found, whatever the outcome.
    // kRequestNoOcclusion is left as it is.
    requests &= uint16_t(~(kRequestPosition | kRequestListener));
    return transmission != 0.0f || pathFactor != 0.0f;
}

void ADAudioOcclusionMgr::ResetVisibleNodes(const BUVector3& sound, ADVisibleNodes& nodes, float maxDistance,
                                            uint32_t listener)
{
    nodes.Clear();
    nodes.muiListener = listener;
    // A listener index outside the graph's range leaves the list empty, which
    // Calculate3DPositionning treats as having no path.
    if (listener >= ADPropagationNode::kListenerCount)
        return;
    uint32_t mapIndex = 0;
    for (ADOcclusionMapBC* map = mpFirstMap; map != nullptr; map = map->mpNext, ++mapIndex) {
        for (ADPropagationNode* node : map->GetGraph().GetSortedNodes(listener)) {
            // The nodes come sorted by distance, so the first one at FLT_MAX, which has no way to
            // the listener, means that the rest of this map has none either.
            if (node->mafDistance[listener] == FLT_MAX)
                break;
            // This cheap test comes before the ray to save casts. A maxDistance of 0 or less turns
            // the limit off.
            if (maxDistance > 0.0f && (node->mPosition - sound).LengthSq() > maxDistance * maxDistance)
                continue;
            if (IsVisible(sound, node->mPosition))
                nodes.mNodes.push_back({mapIndex, node});
        }
    }
    // Each map's nodes arrive in order, but the maps are appended one after another, so the joined
    // list has to be sorted before FindPathFromCueToListener can stop early.
    UpdateVisibleNodes(nodes);
}

void ADAudioOcclusionMgr::UpdateVisibleNodes(ADVisibleNodes& nodes) const
{
    const uint32_t listener = nodes.muiListener;
    if (listener >= ADPropagationNode::kListenerCount)
        return;
    // The sort is stable, so nodes at equal distances keep their order and the choice between
    // equal paths does not flip from call to call.
    std::stable_sort(nodes.mNodes.begin(), nodes.mNodes.end(),
                     [listener](const ADVisiblePropagationNodes& a, const ADVisiblePropagationNodes& b) {
                         return a.mpNode->mafDistance[listener] < b.mpNode->mafDistance[listener];
                     });
}

// The visible node with the shortest way to the listener through it; the
// walk stops once no later node can be shorter.
bool ADAudioOcclusionMgr::FindPathFromCueToListener(const BUVector3& sound, uint32_t listener,
                                                    const ADVisibleNodes& nodes, float& pathLength,
                                                    BUVector3& nodePosition, float& pathFactor) const
{
    if (listener >= ADPropagationNode::kListenerCount)
        return false;
    float best = FLT_MAX;
    const ADPropagationNode* bestNode = nullptr;
    // Needs the order made by UpdateVisibleNodes. Take nodes 5, 8 and 12 from the listener, the
    // first two 4 and 0.5 from the sound: the totals are 9 and 8.5, and the third is not measured
    // because 12 alone is already more than 8.5.
    for (const ADVisiblePropagationNodes& entry : nodes.mNodes) {
        const float toListener = entry.mpNode->mafDistance[listener];
        if (best <= toListener)
            break;
        const float total = (sound - entry.mpNode->mPosition).Length() + toListener;
        if (total < best) {
            best = total;
            bestNode = entry.mpNode;
        }
    }
    // Reached with an empty list or when the first node is at FLT_MAX. The outputs are not
    // written, so the caller must not read them after false.
    if (bestNode == nullptr || best >= FLT_MAX)
        return false;
    pathFactor = kDirect;
    const ADPropagationNode* last = bestNode;
    // Each node that has a next one gives its factor and becomes the last node. The end of the
    // chain adds no factor: for A to B to C the product is A times B and the position is B's. A
    // best node without a next one keeps the factor 1 and its own position.
    for (const ADPropagationNode* node = bestNode; node->mapNextTowardListener[listener] != nullptr;
         node = node->mapNextTowardListener[listener]) {
        pathFactor *= node->mfFactor;
        last = node;
    }
    nodePosition = last->mPosition;
    pathLength = best;
    return true;
}
