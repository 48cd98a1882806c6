// Two collidables whose broad-phase boxes overlap, with the contact
// manifolds the narrow phase keeps for them. The manifold list holds one
// manifold inline and grows on the heap by five.
#pragma once

#include <cstdint>

struct PSBroadPhaseHandle;
class PSManifold;
class PSManifoldMgr;

class PSPair {
public:
    static constexpr uint32_t kManifoldInitialCapacity = 1;
    static constexpr uint32_t kManifoldGrowthStep = 5;

    PSPair() = default;
    ~PSPair() { FreeManifolds(); }
    PSPair(const PSPair&) = delete;
    PSPair& operator=(const PSPair&) = delete;

    // Takes the handles and the manifold list of source, which is left
    // without manifolds on its inline slot.
    void MoveFrom(PSPair& source);
    // Empties the list back to its inline slot, releasing every manifold
    // through manifolds (under its lock) when given.
    void Clean(PSManifoldMgr* manifolds = nullptr);

    // False when the list cannot grow.
    bool AddManifold(PSManifold* manifold);
    uint32_t GetManifoldCount() const { return muiManifoldCount; }
    PSManifold* GetManifold(uint32_t index) const { return mpManifolds[index]; }
    // Takes a manifold out of the list; the last one takes its place.
    void RemoveManifold(uint32_t index);

    PSBroadPhaseHandle* mpHandle0 = nullptr;
    PSBroadPhaseHandle* mpHandle1 = nullptr;

private:
    void FreeManifolds();
    bool OnHeap() const { return mpManifolds != mInlineManifolds; }

    uint32_t muiManifoldCapacity = kManifoldInitialCapacity;
    uint32_t muiManifoldCount = 0;
    PSManifold** mpManifolds = mInlineManifolds;
    PSManifold* mInlineManifolds[kManifoldInitialCapacity] = {};
};
