/*
 * Manages what a text keeps for the renderer: its glyph data, three generations of vertex buffers
 * and the ratio of changed frames to counted ones.
 */
#include "Engine/Hud/3ds/HUDTextWindowImp.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Graphics/3ds/Device/GRDeviceMgr.h"
#include "Engine/Hud/HUDWindow.h"
#include "nngx.h"

namespace {

void FreeDeviceBlock(void* data)
{
    if (data != nullptr)
        GRDeviceMgr::nngxDeAllocate(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_VERTEX, 0, data);
}

} // namespace

HUDTextWindowImp::~HUDTextWindowImp()
{
    // The link lies inside this object, so it must leave the list before its memory goes.
    if (gpHUDTxtMgrPtr != nullptr)
        gpHUDTxtMgrPtr->RemoveDrawnText(&mDrawnLink);
    BU_ASSERT(!mDrawnLink.mbInList, "a destroyed text left in the drawn-text list");
    delete[] mpGlyphData;
    for (VtxBuffer& buffer : maVtxBuffers)
        FreeDeviceBlock(buffer.mpData);
}

void HUDTextWindowImp::SetGlyphData(unsigned char* data)
{
    if (data != mpGlyphData)
        delete[] mpGlyphData;
    mpGlyphData = data;
}

void HUDTextWindowImp::UpdateChangedRatio()
{
    if (mpWindow != nullptr && mpWindow->IsStringChanged())
        ++muiChangeCount;
    // Halving both counters keeps their ratio while older frames lose weight: 64 changes in 129
    // frames become 32 in 64.
    if (++muiFrameCount > kRatioFrames) {
        muiChangeCount /= 2;
        muiFrameCount /= 2;
    }
    if (mpWindow != nullptr)
        mpWindow->SetStringChanged(false);
}

void HUDTextWindowImp::FreeVtxBuffer()
{
    FreeDeviceBlock(maVtxBuffers[kOldest].mpData);
    maVtxBuffers[kOldest] = maVtxBuffers[kPrevious];
    maVtxBuffers[kPrevious] = maVtxBuffers[kNewest];
    // The newest slot is emptied because its block now belongs to the previous one; otherwise it
    // would be freed twice.
    maVtxBuffers[kNewest] = VtxBuffer{};
}
