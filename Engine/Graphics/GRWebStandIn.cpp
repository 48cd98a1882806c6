// Stand-in: see GRWebStandIn.h.
#include "Engine/Graphics/GRWebStandIn.h"

#include <algorithm>
#include <new>

#include "Engine/Graphics/3ds/Render/Effects/GRRenderWeb.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"

GRWebMgrBC* gpWebMgrPtr = nullptr;

namespace {

bool FitsStrip(int count, const BUVector3* positions)
{
    return positions != nullptr && count >= GRWebMgrBC::kMinPoints && count <= GRWebMgrBC::kMaxPoints;
}

} // namespace

const uint16_t GRWebBC::suiWebLOD[GRWebBC::kLODs] = {3, 4, 8, 16, 32};

void GRWeb::GenerateVertices(GRCamera*, unsigned short& vertexCount, WebVertex* vertices, unsigned short& indexCount,
                             unsigned short* indices) const
{
    // A level past the table uses its last entry, 32 sides.
    const unsigned sides = suiWebLOD[mucLOD < kLODs ? mucLOD : kLODs - 1];
    // Only whole rings are written. With 8 sides, 10 points and room for 50 vertices, min(10, 50 /
    // 8 = 6) gives 6 rings, so 48 vertices.
    const unsigned rings = sides != 0 ? std::min<unsigned>(muiPointCount, vertexCount / sides) : 0;
    // Vertex i sits on ring i / sides at step i % sides: with 8 sides, vertex 19 gets the position
    // (2, 3, 0) and 3 / 8 = 0.375 as its first texture coordinate.
    for (unsigned i = 0; i < rings * sides; ++i)
        vertices[i] = WebVertex{{float(i / sides), float(i % sides), 0.0f}, {float(i % sides) / float(sides), 0.0f}};
    vertexCount = static_cast<unsigned short>(rings * sides);
    // vertexCount must already be lowered here, since the index count follows from it: 48 vertices
    // give 96 indices, or 60 if the caller has room for only 60. The indices count up and wrap at
    // vertexCount, so none points outside the written vertices.
    const unsigned written = std::min<unsigned>(indexCount, 2u * vertexCount);
    for (unsigned i = 0; i < written; ++i)
        indices[i] = static_cast<unsigned short>(vertexCount != 0 ? i % vertexCount : 0);
    indexCount = static_cast<unsigned short>(written);
}

GRWeb::~GRWeb()
{
    // A box left registered would leave the clipping manager pointing into a destroyed web. The
    // null test lets a web be destroyed when there is no manager.
    if (gpClippingMgrPtr != nullptr)
        gpClippingMgrPtr->UnregisterClippable(static_cast<GRClippableObjBox*>(&mClipBox));
}

void GRWebMgrBC::Update(float)
{
    ++muiUpdates;
    // The old ids stay in the array, but GetMarked answers 0 for an index at or past muiMarked.
    muiMarked = 0;
}

void GRWebMgrBC::SetNeedUpdate(unsigned int id)
{
    // Ids beyond the 64th since the last update are dropped, and an id marked twice takes two
    // places.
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
            // strip may be null here, which delete accepts. No slot or count has changed yet, so a
            // failed add leaves the table as it was.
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
