/*
 * Keeps web strips in a fixed slot table. AddWeb copies the points into a new heap object and
 * returns its slot number, which GetWeb and RemoveWeb then take. The manager owns the strips, so a
 * pointer from GetWeb is good only until its slot is removed or the manager is destroyed, and a
 * freed slot number can be given out again.
 */
#include "Engine/Graphics/GRWebMgrStandIn.h"

#include <new>

GRWebMgrStandIn* gpWebMgrStandInPtr = nullptr;

namespace {

bool FitsStrip(int count, const BUVector3* positions)
{
    return positions != nullptr && count >= GRWebMgrStandIn::kMinPoints && count <= GRWebMgrStandIn::kMaxPoints;
}

} // namespace

bool GRWebMgrStandIn::Web::SetPoints(int count, const BUVector3* positions)
{
    if (!FitsStrip(count, positions))
        return false;
    const unsigned n = static_cast<unsigned>(count);
    mPoints.SetCount(n);
    // The count is read back because the array may not have reached n, and the copy below would
    // then write past its end.
    if (mPoints.GetCount() != n)
        return false;
    for (unsigned i = 0; i < n; ++i)
        mPoints[i] = positions[i];
    return true;
}

void GRWebMgrStandIn::Web::RefreshBasePositions(int count, const BUVector3* positions)
{
    // AddWeb fills through SetPoints directly, so a new strip starts with a refresh count of 0.
    if (SetPoints(count, positions))
        ++muiRefreshes;
}

GRWebMgrStandIn::~GRWebMgrStandIn()
{
    for (int slot = 0; slot < kSlots; ++slot)
        RemoveWeb(slot);
}

int GRWebMgrStandIn::AddWeb(int count, const BUVector3* points, float width, ResourceHandle texture)
{
    if (!FitsStrip(count, points))
        return kNoWeb;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (mapWebs[slot] != nullptr)
            continue;
        Web* web = new (std::nothrow) Web;
        if (web == nullptr || !web->SetPoints(count, points)) {
            delete web;
            return kNoWeb;
        }
        web->mfWidth = width;
        web->muiTexture = texture;
        mapWebs[slot] = web;
        ++muiCount;
        return slot;
    }
    return kNoWeb;
}

void GRWebMgrStandIn::RemoveWeb(int slot)
{
    if (!IsSlot(slot) || mapWebs[slot] == nullptr)
        return;
    delete mapWebs[slot];
    mapWebs[slot] = nullptr;
    --muiCount;
}

GRWebMgrStandIn::Web* GRWebMgrStandIn::GetWeb(int slot)
{
    return IsSlot(slot) ? mapWebs[slot] : nullptr;
}
