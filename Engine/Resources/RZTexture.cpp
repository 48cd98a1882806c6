/*
 * Holds a texture that may be drawn at reduced quality until its high-quality stage is read. Load
 * prepares the texture object, LoadDiscardableData fills it and makes it current, and GetTexture
 * asks for the missing stage on first use. RefreshData later carries out that request. The atomic
 * flags carry the state between these steps, and a replacement texture, when set, answers in place
 * of this one.
 */
#include "Engine/Resources/RZTexture.h"

#include <new>

#include "Engine/Graphics/GRTexture.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "Engine/Streaming/STIOStream.h"

BUPool<RZTexture, 16> RZTexture::sPool;

RZTexture::~RZTexture()
{
    // Gives back the reference held on the replacement.
    TextureReplace(nullptr);
    Unload();
}

void RZTexture::Load(LDChunk& chunk, BUStream& stream)
{
    if (mpTexture == nullptr)
        mpTexture = new GRTexture;
    if (mpTexture != nullptr && !mpTexture->PreLoad(chunk, stream))
        Unload();
}

void RZTexture::Unload()
{
    delete mpTexture;
    mpTexture = nullptr;
    // It can point to the object just deleted, so it is cleared with it.
    mpCurrentTexture = nullptr;
}

bool RZTexture::IsSpecificSubResourcesLoaded(bool deep)
{
    if (mpReplacement != nullptr)
        return mpReplacement->IsResLoaded(deep);
    return RZResourceDiscardable::IsSpecificSubResourcesLoaded(deep);
}

bool RZTexture::LoadDiscardableData(LDChunk& record, BUStream& stream, unsigned int offset)
{
    LDChunk pixels;
    if (mpTexture == nullptr || !record.ReadSub(pixels, stream))
        return false;
    bool needsRefresh = true;
    if (!mpTexture->Load(pixels, stream, offset, needsRefresh))
        return false;
    mpCurrentTexture = mpTexture;
    // An incomplete texture gets complete 0 and requested 0, which lets GetTexture queue a
    // refresh; otherwise both become 1 and nothing is queued.
    const bool incomplete = mpTexture->HasHighQualityStage() && needsRefresh;
    mucComplete.store(incomplete ? 0 : 1);
    mucRefreshRequested.store(incomplete ? 0 : 1);
    ClearFlags(kFlagFirstImagePending);
    return true;
}

int RZTexture::UnloadDiscardableData()
{
    // Only the data goes: the texture object stays for the next LoadDiscardableData.
    if (mpTexture != nullptr)
        mpTexture->Unload();
    return 1;
}

void RZTexture::RefreshData(STIOStream& stream, unsigned int offset)
{
    if ((muiRefreshFlags.load() & kRefreshHighQuality) == 0)
        return;
    muiRefreshFlags.fetch_and(static_cast<uint16_t>(~(kRefreshHighQuality | kRefreshCleared)));
    if (mpCurrentTexture != nullptr)
        mpCurrentTexture->LoadHighQualityTexture(stream, offset);
}

GRTexture* RZTexture::GetTexture(bool unused)
{
    if (mpReplacement != nullptr)
        return mpReplacement->GetTexture(unused);
    if (mpOverrideTexture != nullptr)
        return mpOverrideTexture;
    // The exchange lets just one caller through, so repeated draws queue a single refresh.
    if (mucComplete.load() == 0 && mpTexture != nullptr && mpTexture->HasHighQualityStage() &&
        mucRefreshRequested.exchange(1) == 0) {
        muiRefreshFlags.fetch_or(kRefreshHighQuality);
        if (gpResourceMgrPtr != nullptr)
            gpResourceMgrPtr->AddResToRefresh(this, RZ_DISCARDABLE_PRIORITY_LOWEST, 0);
    }
    return mpCurrentTexture;
}

void RZTexture::TextureReplace(RZTexture* other)
{
    // A replacement that leads back here would make every draw of either
    // texture follow the loop for ever: refused, the current one kept.
    for (const RZTexture* link = other; link != nullptr; link = link->mpReplacement)
        if (link == this)
            return;
    if (mpReplacement != nullptr)
        mpReplacement->Release();
    if (other != nullptr)
        other->Get();
    mpReplacement = other;
}

bool RZTexture::PrepareDeactivationRefresh()
{
    // The exchange also takes the request back, so a second call returns false until the mark is
    // set again.
    if (mpTexture == nullptr || !mpTexture->HasHighQualityStage() || mucRefreshRequested.exchange(0) == 0)
        return false;
    muiRefreshFlags.fetch_or(mucComplete.load() != 0 ? kRefreshComplete : kRefreshHighQuality);
    return true;
}
