// Stand-in: the web-line manager as soft bodies use it, until the effects
// land: 512 slots, each holding a strip's anchor points, width and texture,
// and how often its points were refreshed. Strips are not drawn.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUArray.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Resources/ResourceHandle.h"

class GRWebMgrStandIn {
public:
    static constexpr int kSlots = 512;
    static constexpr int kNoWeb = -1;
    // A strip runs through this many points at least, and at most.
    static constexpr int kMinPoints = 2;
    static constexpr int kMaxPoints = 5120;

    class Web {
    public:
        // The strip's points become the given ones; a count outside
        // kMinPoints..kMaxPoints or null points are refused.
        void RefreshBasePositions(int count, const BUVector3* positions);

        unsigned GetPointCount() const { return mPoints.GetCount(); }
        const BUVector3& GetPoint(unsigned index) const { return mPoints[index]; }
        float GetWidth() const { return mfWidth; }
        ResourceHandle GetTexture() const { return muiTexture; }
        unsigned GetRefreshCount() const { return muiRefreshes; }

    private:
        friend class GRWebMgrStandIn;

        bool SetPoints(int count, const BUVector3* positions);

        // Sized to the points exactly.
        BUArray<BUVector3> mPoints{0, 1, true};
        float mfWidth = 0.0f;
        ResourceHandle muiTexture = kNoResourceHandle;
        unsigned muiRefreshes = 0;
    };

    GRWebMgrStandIn() = default;
    ~GRWebMgrStandIn();
    GRWebMgrStandIn(const GRWebMgrStandIn&) = delete;
    GRWebMgrStandIn& operator=(const GRWebMgrStandIn&) = delete;

    // A strip through the points in the lowest free slot; kNoWeb for fewer
    // than kMinPoints points (or more than kMaxPoints) or no free slot.
    int AddWeb(int count, const BUVector3* points, float width, ResourceHandle texture);
    // Slots outside the table and empty slots are ignored.
    void RemoveWeb(int slot);
    // Null for kNoWeb, a slot outside the table or an empty slot.
    Web* GetWeb(int slot);
    unsigned GetWebCount() const { return muiCount; }

private:
    static bool IsSlot(int slot) { return slot >= 0 && slot < kSlots; }

    Web* mapWebs[kSlots] = {};
    unsigned muiCount = 0;
};

// The manager of the running engine; null while there is none.
extern GRWebMgrStandIn* gpWebMgrStandInPtr;
