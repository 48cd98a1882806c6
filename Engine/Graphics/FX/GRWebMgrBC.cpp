/*
 * Hands out webs by slot number. Adding one pops the head of a free list threaded through the
 * table, and removing one deletes the web and pushes its slot back, so the slot freed last is
 * reused first. Marked slots only widen a single low-to-high range, which the next Update walks
 * and then empties.
 */
#include "Engine/Graphics/FX/GRWebMgrBC.h"

#include <algorithm>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Graphics/FX/GRWeb.h"
#include "Engine/Resources/RZResource.h"
#include "Engine/Resources/RZResourceMgrBC.h"

GRWebMgrBC* gpWebMgrPtr = nullptr;

namespace {

constexpr uint32_t kEndOfList = 0xFFFFFFFFu;

} // namespace

GRWebMgrBC::GRWebMgrBC()
{
    // The chain runs 0, 1, 2 up to 511 and matches muiFreeHead, which starts at 0.
    for (uint32_t i = 0; i + 1 < kSlots; ++i)
        maSlots[i].next = i + 1;
    maSlots[kSlots - 1].next = kEndOfList;
}

GRWebMgrBC::~GRWebMgrBC()
{
    Terminate();
}

int GRWebMgrBC::AddWeb(int count, const BUVector3* anchors, float width, ResourceHandle texture)
{
    if (count < int(GRWebBC::kMinAnchors) || anchors == nullptr || muiFreeHead == kEndOfList)
        return kNoWeb;
    GRWeb* web = new (std::nothrow) GRWeb;
    if (web == nullptr)
        return kNoWeb;
    // The slot leaves the free list only once the web exists, so a failed allocation changes
    // nothing.
    const uint32_t slot = muiFreeHead;
    BU_ASSERT(slot < uint32_t(kSlots) && maSlots[slot].web == nullptr, "the free list holds empty slots only");
    BU_ASSERT(muiWebCount < uint32_t(kSlots), "a free slot means fewer webs than slots");
    muiFreeHead = maSlots[slot].next;
    maSlots[slot].web = web;
    ++muiWebCount;
    RZResource* resource = texture != kNoResourceHandle ? RZResourceMgrBC::GetRes(texture, false) : nullptr;
    web->Init(slot, width, resource);
    if (resource != nullptr)
        resource->Release();
    web->RefreshBasePositions(count, anchors);
    web->UpdateClippingBBox();
    return int(slot);
}

void GRWebMgrBC::RemoveWeb(int slot)
{
    if (slot < 0 || slot >= kSlots || maSlots[slot].web == nullptr)
        return;
    GRWebBC* web = maSlots[slot].web;
    // Cleared before the delete, so GetWeb already answers null for this slot while the web is
    // being destroyed.
    maSlots[slot].web = nullptr;
    delete web;
    maSlots[slot].next = muiFreeHead;
    muiFreeHead = uint32_t(slot);
    BU_ASSERT(muiWebCount > 0, "a removed web was counted");
    --muiWebCount;
}

GRWebBC* GRWebMgrBC::GetWeb(int slot) const
{
    return slot >= 0 && slot < kSlots ? maSlots[slot].web : nullptr;
}

void GRWebMgrBC::SetNeedUpdate(unsigned slot)
{
    // kNoUpdate is the largest value, so the first mark always replaces it. Marking 7 and then 3
    // gives 3..7, and the webs in slots 4 to 6 are visited too.
    muiUpdateLow = std::min(muiUpdateLow, uint32_t(slot));
    muiUpdateHigh = std::max(muiUpdateHigh, uint32_t(slot));
}

void GRWebMgrBC::Update(float)
{
    if (muiUpdateLow == kNoUpdate)
        return;
    // Marks are not range-checked, so the end is clamped here: a lone mark of 600 gives 600..511
    // and the loop does not run.
    const uint32_t high = std::min(muiUpdateHigh, uint32_t(kSlots - 1));
    for (uint32_t slot = muiUpdateLow; slot <= high; ++slot)
        if (maSlots[slot].web != nullptr)
            maSlots[slot].web->Update();
    muiUpdateLow = kNoUpdate;
    muiUpdateHigh = 0;
}

void GRWebMgrBC::Terminate()
{
    // RemoveWeb skips empty slots, so the destructor may call this again after an explicit
    // Terminate.
    for (int slot = 0; slot < kSlots; ++slot)
        RemoveWeb(slot);
}
