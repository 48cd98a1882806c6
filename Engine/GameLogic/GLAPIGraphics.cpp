#include "Engine/GameLogic/GLAPIGraphics.h"

#include "Engine/Graphics/GRWebStandIn.h"
#include "Engine/Graphics/GRWebStringParams.h"

APIGraphics* gpAPIGraphics = nullptr;

namespace {

GRWebMgrBC::Strip* Resolve(int web)
{
    return gpWebMgrPtr != nullptr ? gpWebMgrPtr->GetWeb(web) : nullptr;
}

int WebAdd(int count, const BUVector3* points, float width, ResourceHandle texture)
{
    if (gpWebMgrPtr == nullptr)
        return GLAPIGraphics::kNoWeb;
    return gpWebMgrPtr->AddWeb(count, points, width, texture);
}

void WebRemove(int web)
{
    if (gpWebMgrPtr != nullptr)
        gpWebMgrPtr->RemoveWeb(web);
}

void WebRefresh(int web, int count, const BUVector3* points)
{
    if (GRWebMgrBC::Strip* strip = Resolve(web))
        strip->RefreshBasePositions(count, points);
}

void WebSetLOD(int web, unsigned int lod)
{
    if (GRWebMgrBC::Strip* strip = Resolve(web))
        strip->muiLOD = lod;
}

void WebSetRenderCamMask(int web, uint32_t mask)
{
    if (GRWebMgrBC::Strip* strip = Resolve(web))
        strip->muiRenderCamMask = mask;
}

void WebSetOpacity(int web, float opacity)
{
    if (GRWebMgrBC::Strip* strip = Resolve(web))
        strip->mfOpacity = opacity;
}

// Every string starts from the default parameters.
void WebSetNbStrings(int web, unsigned int count)
{
    GRWebMgrBC::Strip* strip = Resolve(web);
    if (strip == nullptr)
        return;
    strip->mStrings.SetCount(count);
    for (unsigned i = 0; i < strip->mStrings.GetCount(); ++i)
        strip->mStrings[i] = GRWebStringParams();
}

void WebGetStringsParams(int web, unsigned int string, GRWebStringParams& out)
{
    const GRWebMgrBC::Strip* strip = Resolve(web);
    out = strip != nullptr && string < strip->mStrings.GetCount() ? strip->mStrings[string] : GRWebStringParams();
}

void WebSetStringsParams(int web, unsigned int string, const GRWebStringParams& params)
{
    GRWebMgrBC::Strip* strip = Resolve(web);
    if (strip != nullptr && string < strip->mStrings.GetCount())
        strip->mStrings[string] = params;
}

} // namespace

void GLAPIGraphics::InitAPI()
{
    mAPI.WebAdd = &WebAdd;
    mAPI.WebRemove = &WebRemove;
    mAPI.WebRefresh = &WebRefresh;
    mAPI.WebSetLOD = &WebSetLOD;
    mAPI.WebSetRenderCamMask = &WebSetRenderCamMask;
    mAPI.WebSetOpacity = &WebSetOpacity;
    mAPI.WebSetNbStrings = &WebSetNbStrings;
    mAPI.WebGetStringsParams = &WebGetStringsParams;
    mAPI.WebSetStringsParams = &WebSetStringsParams;
}
