/*
 * Keeps motion trails in a fixed table of rows, each owned by one game object and addressed by the
 * row number Add3dObjHandle returns. A non-null owner marks a row as used, and the row-numbered
 * methods go through UsedRow, so a bad or free row is ignored or reads as zero or null. Trails
 * belong to their row and are replaced as a whole. When drawn, each trail queues itself in the
 * transparency list.
 */
#include "Engine/Graphics/GRMotionTrailMgrStandIn.h"

#include <new>

#include "Engine/Graphics/Cameras/GRCamera.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "Engine/Graphics/GRTransparencyList.h"

GRMotionTrailMgrBC* gpMotionTrailMgrPtr = nullptr;

namespace {

// Trails are queued fully opaque; their own opacity applies as they draw.
constexpr float kTrailFade = 1.0f;

} // namespace

GRMotionTrailMgrBC::~GRMotionTrailMgrBC()
{
    for (Row& row : maRows)
        delete[] row.mpTrails;
}

GRMotionTrailMgrBC::Row* GRMotionTrailMgrBC::UsedRow(int row)
{
    return IsRow(row) && maRows[row].mpOwner ? &maRows[row] : nullptr;
}

const GRMotionTrailMgrBC::Row* GRMotionTrailMgrBC::UsedRow(int row) const
{
    return IsRow(row) && maRows[row].mpOwner ? &maRows[row] : nullptr;
}

void GRMotionTrailMgrBC::Resize(Row& row, unsigned count)
{
    delete[] row.mpTrails;
    row.mpTrails = count ? new (std::nothrow) GRMotionTrail[count] : nullptr;
    // After a failed allocation the count is 0, so the callers' copy loops do nothing.
    row.muiCount = row.mpTrails ? count : 0;
}

int GRMotionTrailMgrBC::Add3dObjHandle(GOGameObj* object)
{
    for (int i = 0; i < kRows; ++i) {
        // The first free row wins. An object added twice gets two rows, and SuperSample then
        // reaches only the lower one.
        if (!maRows[i].mpOwner) {
            maRows[i] = Row{};
            maRows[i].mpOwner = object;
            return i;
        }
    }
    return kNoRow;
}

void GRMotionTrailMgrBC::Remove3dObjHandle(int row)
{
    if (Row* used = UsedRow(row)) {
        delete[] used->mpTrails;
        *used = Row{};
    }
}

unsigned GRMotionTrailMgrBC::GetMotionTrailCount(int row) const
{
    const Row* used = UsedRow(row);
    return used ? used->muiCount : 0;
}

GRMotionTrail* GRMotionTrailMgrBC::GetMotionTrail(int row, unsigned index)
{
    Row* used = UsedRow(row);
    return used && index < used->muiCount ? &used->mpTrails[index] : nullptr;
}

void GRMotionTrailMgrBC::AddMotionTrails(int row, unsigned count, const GRMotionTrailLoadInfo* infos)
{
    Row* used = UsedRow(row);
    if (!used || !infos)
        return;
    // Replaces the row's trails instead of adding to them, so earlier pointers from GetMotionTrail
    // become invalid. The infos array must hold at least count entries.
    Resize(*used, count);
    for (unsigned i = 0; i < used->muiCount; ++i)
        used->mpTrails[i].mInfo = infos[i];
}

void GRMotionTrailMgrBC::CopyMotionTrails(int row, int from)
{
    Row* used = UsedRow(row);
    const Row* source = UsedRow(from);
    // Copying a row onto itself has to stop here, because Resize would free the trails about to be
    // read.
    if (!used || !source || used == source)
        return;
    Resize(*used, source->muiCount);
    for (unsigned i = 0; i < used->muiCount; ++i)
        used->mpTrails[i] = source->mpTrails[i];
}

void GRMotionTrailMgrBC::SetMotionTrailEnable(int row, bool on, unsigned index)
{
    if (GRMotionTrail* trail = GetMotionTrail(row, index))
        trail->muiFlags =
            on ? (trail->muiFlags | GRMotionTrail::kFlagEnabled) : (trail->muiFlags & ~GRMotionTrail::kFlagEnabled);
}

void GRMotionTrailMgrBC::SetMotionTrailPause(int row, bool on, unsigned index)
{
    if (GRMotionTrail* trail = GetMotionTrail(row, index))
        trail->mucPaused = on ? 1 : 0;
}

void GRMotionTrailMgrBC::SetMotionTrailFollowAnim(int row, bool on, unsigned index)
{
    if (GRMotionTrail* trail = GetMotionTrail(row, index))
        trail->mucFollowAnim = on ? 1 : 0;
}

void GRMotionTrailMgrBC::SetMotionTrailsTimeScale(int row, float scale)
{
    if (Row* used = UsedRow(row))
        used->mfTimeScale = scale;
}

float GRMotionTrailMgrBC::GetMotionTrailsTimeScale(int row) const
{
    const Row* used = UsedRow(row);
    // An unused row reads as 0, not as a neutral scale of 1.
    return used ? used->mfTimeScale : 0.0f;
}

void GRMotionTrailMgrBC::SuperSample(GOGameObj* owner, float, unsigned int subStep, float)
{
    // Free rows have a null owner, so a null object would otherwise match the first of them.
    if (owner == nullptr)
        return;
    for (Row& row : maRows) {
        if (row.mpOwner != owner)
            continue;
        ++row.muiSamples;
        row.muiLastSample = subStep;
        return;
    }
}

unsigned GRMotionTrailMgrBC::GetSuperSampleCount(int row) const
{
    const Row* used = UsedRow(row);
    return used ? used->muiSamples : 0;
}

unsigned GRMotionTrailMgrBC::GetLastSuperSample(int row) const
{
    const Row* used = UsedRow(row);
    return used ? used->muiLastSample : 0;
}

void GRMotionTrailMgrBC::Update(float)
{
    ++muiUpdates;
}

GRMotionTrail::~GRMotionTrail()
{
    // The clipping manager may outlive the trail, so the box is unregistered before its memory
    // goes away.
    if (gpClippingMgrPtr != nullptr)
        gpClippingMgrPtr->UnregisterClippable(static_cast<GRClippableObjBox*>(&mClipBox));
}

GRMotionTrail& GRMotionTrail::operator=(const GRMotionTrail& other)
{
    // The clip box is deliberately not copied: each trail keeps its own, which its destructor
    // unregisters by address.
    muiFlags = other.muiFlags;
    mucPaused = other.mucPaused;
    mucFollowAnim = other.mucFollowAnim;
    mInfo = other.mInfo;
    return *this;
}

void GRMotionTrail::PreRender(GRCamera* camera, GRTransparencyList* list, float distance)
{
    TransSortEntry entry;
    entry.mucKind = TransSortEntry::kMotionTrail;
    // The list receives a bare pointer, so the trail must stay alive, and its row unresized, until
    // the entry has been used.
    entry.mpObject = this;
    // The key is the box centre's depth along the camera's forward axis: centre (0, 0, 10) with
    // forward (0, 0, 1) gives 10. The camera position is not subtracted, which shifts every
    // trail's key by the same amount for a given camera.
    entry.mfKey = mClipBox.GetBoundingVolume().mCenter.Dot(camera->mWorld.GetRow(BUMatrix::kForwardRow));
    entry.mfValue1 = kTrailFade;
    entry.mValue2.mf = distance;
    list->Add(entry);
}
