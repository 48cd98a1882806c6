// The audio occlusion manager: keeps the list of active occlusion maps (the
// environments' maps link in and out as their packages activate them), tests
// rays against them, keeps for each listener which propagation nodes it sees
// and how far each node is from it along the graph, and gives positioned
// audio objects their direct-path and transmission factors and the place
// they are heard from. Main thread only (the audio manager's update and
// environment activation). It has no destructor to run: termination only
// clears its pointer.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

class ADOcclusionMapBC;
struct AD2Listener;
struct ADRayIntersectionIn;
struct ADRayIntersectionOut;
struct ADVisibleNodes;

class ADAudioOcclusionMgr {
public:
    static constexpr uint32_t kMaxHits = 4;
    static constexpr uint32_t kNoListener = 0xFFFFFFFFu;
    static constexpr float kInitialZoneDistance = 0.01f;

    ADAudioOcclusionMgr();

    // The newest map goes to the head; a map already listed stays where it is.
    void AddMap(ADOcclusionMapBC* map);
    // A map not in the list is ignored. Every audio object forgets the
    // nodes it saw, which may have been the map's.
    void RemoveMap(ADOcclusionMapBC* map);
    ADOcclusionMapBC* GetFirstMap() const { return mpFirstMap; }
    // A material's flags changed: every listener node is tested again.
    void MarkChanged() { mbChanged = true; }
    bool IsChanged() const { return mbChanged; }

    void SetReverbCollisionFlags(unsigned flags) { muiReverbCollisionFlags = flags; }
    unsigned GetReverbCollisionFlags() const { return muiReverbCollisionFlags; }

    // Follows the listeners' game objects, refreshes their propagation
    // nodes and gives their places to the sound engine. True when one moved
    // or turned or the maps changed; the changed mark is then cleared.
    bool UpdateListeners(float dt, AD2Listener* listeners);
    void UpdateListenerNodes(uint32_t listener, bool moved, const BUVector3& position);

    // One ray through every active map; the hits (up to four, or the first)
    // go to out, the nearest hit point to nearestPoint.
    uint32_t TestOcclusionMapsRayIntersection(const ADRayIntersectionIn& in, ADRayIntersectionOut* out,
                                              BUVector3& nearestPoint);
    // True when nothing lies between; otherwise transmission is the product
    // of the blocking materials' transmissions.
    bool CheckDirectConnection(const BUVector3& listener, const BUVector3& sound, float& transmission,
                               BUVector3& nearestPoint);
    // Among the bound listeners the nearest (ties keep the lower index);
    // index -1 and the largest float when none is bound.
    static void GetDistanceFromClosestListener(const AD2Listener* listeners, const BUVector3& position, uint32_t& index,
                                               float& squaredDistance, BUVector3& listenerPosition);
    // The place a sound is heard from and its factors; see the source.
    bool Calculate3DPositionning(const AD2Listener* listeners, float maxDistance, const BUVector3& sound, float radius,
                                 uint32_t& listener, ADVisibleNodes& nodes, BUVector3& position, float& pathFactor,
                                 float& transmission, float& nearness, uint16_t& requests);

    // The nodes a sound sees, nearest the listener first.
    void ResetVisibleNodes(const BUVector3& sound, ADVisibleNodes& nodes, float maxDistance, uint32_t listener);
    void UpdateVisibleNodes(ADVisibleNodes& nodes) const;
    bool FindPathFromCueToListener(const BUVector3& sound, uint32_t listener, const ADVisibleNodes& nodes,
                                   float& pathLength, BUVector3& nodePosition, float& pathFactor) const;
    // The node pushed away from the listener by the path length, then the
    // point between it and the sound that the factors give.
    static BUVector3 InterpolateBetweenBestNodeAndSoundPos(const BUVector3& listener, const BUVector3& node,
                                                           float pathLength, const BUVector3& sound, float pathFactor,
                                                           float transmission);
    // The factor a product of transmissions or path factors becomes.
    static float Attenuate(float factor);

    // The number of the last ray cast.
    uint32_t GetRayNumber() const { return muiRayNumber; }
    void SetRayNumber(uint32_t number) { muiRayNumber = number; }

    float mfZoneDistanceMax = kInitialZoneDistance;

private:
    bool UpdateListener(uint32_t index, float dt, AD2Listener& listener);
    bool IsVisible(const BUVector3& from, const BUVector3& to);

    unsigned muiReverbCollisionFlags = 0;
    ADOcclusionMapBC* mpFirstMap = nullptr;
    bool mbChanged = false;
    uint32_t muiRayNumber = 0;
};

extern ADAudioOcclusionMgr* gpAudioOcclusionMgrPtr;
