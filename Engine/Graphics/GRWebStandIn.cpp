// Stand-in: see GRWebStandIn.h.
#include "Engine/Graphics/GRWebStandIn.h"

#include <new>

#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"

GRWebMgrBC* gpWebMgrPtr = nullptr;

namespace {

bool FitsStrip(int count, const BUVector3* positions)
{
    return positions != nullptr && count >= GRWebMgrBC::kMinPoints && count <= GRWebMgrBC::kMaxPoints;
}

} // namespace

GRWeb::~GRWeb()
{
    if (gpClippingMgrPtr != nullptr)
        gpClippingMgrPtr->UnregisterClippable(static_cast<GRClippableObjBox*>(&mClipBox));
}

void GRWebMgrBC::Update(float)
{
    ++muiUpdates;
    muiMarked = 0;
}

void GRWebMgrBC::SetNeedUpdate(unsigned int id)
{
    if (muiMarked < kMaxMarked)
        mauiMarked[muiMarked++] = id;
}

bool GRWebMgrBC::Strip::SetPoints(int count, const BUVector3* positions)
{
    if (!FitsStrip(count, positions))
        return false;
    const unsigned n = static_cast<unsigned>(count);
    mPoints.SetCount(n);
    if (mPoints.GetCount() != n)
        return false;
    for (unsigned i = 0; i < n; ++i)
        mPoints[i] = positions[i];
    return true;
}

void GRWebMgrBC::Strip::RefreshBasePositions(int count, const BUVector3* positions)
{
    if (SetPoints(count, positions))
        ++muiRefreshes;
}

GRWebMgrBC::~GRWebMgrBC()
{
    for (int slot = 0; slot < kSlots; ++slot)
        RemoveWeb(slot);
}

int GRWebMgrBC::AddWeb(int count, const BUVector3* points, float width, ResourceHandle texture)
{
    if (!FitsStrip(count, points))
        return kNoWeb;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (mapStrips[slot] != nullptr)
            continue;
        Strip* strip = new (std::nothrow) Strip;
        if (strip == nullptr || !strip->SetPoints(count, points)) {
            delete strip;
            return kNoWeb;
        }
        strip->mfWidth = width;
        strip->muiTexture = texture;
        mapStrips[slot] = strip;
        ++muiStripCount;
        return slot;
    }
    return kNoWeb;
}

void GRWebMgrBC::RemoveWeb(int slot)
{
    if (!IsSlot(slot) || mapStrips[slot] == nullptr)
        return;
    delete mapStrips[slot];
    mapStrips[slot] = nullptr;
    --muiStripCount;
}

GRWebMgrBC::Strip* GRWebMgrBC::GetWeb(int slot)
{
    return IsSlot(slot) ? mapStrips[slot] : nullptr;
}
