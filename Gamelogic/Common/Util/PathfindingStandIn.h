// Stand-in: the pathfinding module as composite objects, enemies and the
// navigation helper use it, until they move to the real module. Each
// set-up call is recorded in one shared log (tests read and clear it); the
// path-radius calculations
// only note what they were asked. A path request is ready at once: a
// straight segment to the destination, or, when a special link is set, a
// segment to the link's start, the link, and a segment on to the
// destination.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXVector2.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class VelocityObstacleAvoidance;

struct PathfindingStandInCall {
    enum Kind_e : uint8_t {
        DESTROY_PATHFINDING,
    };
    Kind_e meKind;
    GameObjHandle mhObject;
    float mfValue;
    bool mbFlag;
};

// The log outlives every game run in a process, while the game's heaps are
// torn down and rebuilt between runs: its storage comes from the C library
// so it never points into a heap that is gone.
template <typename T> struct StandInLogAllocator {
    using value_type = T;
    StandInLogAllocator() = default;
    template <typename U> StandInLogAllocator(const StandInLogAllocator<U>&) noexcept {}
    T* allocate(std::size_t count)
    {
        void* block = std::malloc(count * sizeof(T));
        if (block == nullptr)
            std::abort(); // a test log with no memory left: nothing sensible to record
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { std::free(block); }
    template <typename U> bool operator==(const StandInLogAllocator<U>&) const noexcept { return true; }
};

using PathfindingStandInCalls = std::vector<PathfindingStandInCall, StandInLogAllocator<PathfindingStandInCall>>;

inline PathfindingStandInCalls& PathfindingStandInLog()
{
    static PathfindingStandInCalls log;
    return log;
}

class PathfindingModuleStandIn {
public:
    static constexpr uint32_t kScaleFactorCount = 2;
    static constexpr uint32_t kNoPrimitive = 0xFFFFFFFF;

    enum RequestState_e : uint32_t {
        REQUEST_NONE = 0,
        REQUEST_SEARCHING = 1,
        REQUEST_READY = 2,
        REQUEST_FAILED = 3,
    };
    enum PathAdvance_e : uint32_t {
        PATHADVANCE_END = 0,
        PATHADVANCE_FOLLOW = 1,
        PATHADVANCE_FAILED = 3,
        PATHADVANCE_SPECIAL_LINK = 5,
    };


    virtual ~PathfindingModuleStandIn()
    {
        PathfindingStandInLog().push_back({PathfindingStandInCall::DESTROY_PATHFINDING, kNoGameObjHandle, 0.0f, false});
    }

    void SetAvoidance(VelocityObstacleAvoidance* avoidance) { mpAvoidance = avoidance; }
    void SetScaleFactor(uint32_t index, float value)
    {
        if (index < kScaleFactorCount)
            mafScaleFactors[index] = value;
    }
    void CalculatePathRadiusFromColPrim(uint32_t primitive) { muiRadiusPrimitive = primitive; }
    void CalculatePathRadiusFromBoundingBox() { mbRadiusFromBoundingBox = true; }

    // The path from the running object's position to the destination; its
    // request ends in the state a test set (ready by default).
    void RequestPath(const BXVector3& destination)
    {
        ++muiRequests;
        muiPointCount = 0;
        muiNext = 0;
        if (mbSpecialLink) {
            maPoints[muiPointCount++] = mLinkStart;
            maPoints[muiPointCount++] = mLinkEnd;
        }
        maPoints[muiPointCount++] = destination;
        meRequestState = meRequestOutcome;
    }
    RequestState_e GetRequestState() const { return meRequestState; }

    // The next point to steer to: points within reach of the running object
    // (horizontally) are passed; passing the link's start reports the link.
    PathAdvance_e PathAdvance(BXVector3& out, bool, bool, float reach, float, bool)
    {
        if (meRequestState == REQUEST_FAILED)
            return PATHADVANCE_FAILED;
        BUVector3 position(0.0f, 0.0f, 0.0f);
        GLAPIGameObj::GetPos(GOGameObjMgrBC::kHandleCurrentLogic, nullptr, nullptr, nullptr, nullptr, &position);
        while (muiNext < muiPointCount) {
            const BXVector3& point = maPoints[muiNext];
            const float dx = point.x - position.x;
            const float dz = point.z - position.z;
            if (dx * dx + dz * dz >= reach * reach) {
                out = point;
                return PATHADVANCE_FOLLOW;
            }
            ++muiNext;
            if (mbSpecialLink && muiNext == kLinkEndPoint)
                return PATHADVANCE_SPECIAL_LINK;
        }
        return PATHADVANCE_END;
    }
    const BXVector3& GetSpecialLinkDestination() const { return mLinkEnd; }

    // Test settings: a special link on every later path, the state later
    // requests end in.
    void SetSpecialLink(const BXVector3& start, const BXVector3& end)
    {
        mbSpecialLink = true;
        mLinkStart = start;
        mLinkEnd = end;
    }
    void SetRequestOutcome(RequestState_e state) { meRequestOutcome = state; }
    uint32_t GetRequestCount() const { return muiRequests; }

    VelocityObstacleAvoidance* GetAvoidance() const { return mpAvoidance; }
    float GetScaleFactor(uint32_t index) const { return index < kScaleFactorCount ? mafScaleFactors[index] : 0.0f; }
    uint32_t GetRadiusPrimitive() const { return muiRadiusPrimitive; }
    bool IsRadiusFromBoundingBox() const { return mbRadiusFromBoundingBox; }

private:
    VelocityObstacleAvoidance* mpAvoidance = nullptr;
    float mafScaleFactors[kScaleFactorCount] = {1.0f, 1.0f};
    uint32_t muiRadiusPrimitive = kNoPrimitive;
    bool mbRadiusFromBoundingBox = false;

    // Link start, link end, destination.
    static constexpr uint32_t kMaxPoints = 3;
    static constexpr uint32_t kLinkEndPoint = 1;
    BXVector3 maPoints[kMaxPoints];
    uint32_t muiPointCount = 0;
    uint32_t muiNext = 0;
    RequestState_e meRequestState = REQUEST_NONE;
    RequestState_e meRequestOutcome = REQUEST_READY;
    uint32_t muiRequests = 0;
    bool mbSpecialLink = false;
    BXVector3 mLinkStart;
    BXVector3 mLinkEnd;
};

// Clears what the stand-ins recorded.
inline void ResetPathfindingStandIns()
{
    PathfindingStandInLog().clear();
}
