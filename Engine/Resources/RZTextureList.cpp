/*
 * Keeps two parallel arrays, the texture names and the textures found for them. Read fills the
 * names and leaves the textures null. Resolve looks the textures up in the resource manager and
 * Unresolve gives them up while the names stay, so the two can alternate. Load and unload requests
 * go to whatever is resolved at that moment.
 */
#include "Engine/Resources/RZTextureList.h"

#include <new>

#include "Engine/Resources/RZChunkData.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "Engine/Resources/RZTexture.h"

namespace {

constexpr uint32_t kNoName = 0xFFFFFFFFu;

} // namespace

bool RZTextureList::Read(LDChunk& chunk, BUStream& stream, uint32_t count)
{
    Clear();
    if (!RZFits(chunk, stream, count, 4))
        return false;
    if (count == 0)
        return true;
    mauiNames = new (std::nothrow) uint32_t[count];
    // The trailing parentheses null the array: Resolve takes null as not yet found.
    mapTextures = new (std::nothrow) RZTexture*[count]();
    if (mauiNames == nullptr || mapTextures == nullptr) {
        Clear();
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
        mauiNames[i] = stream.ReadInt32();
    muiCount = count;
    return !stream.Fail();
}

void RZTextureList::Clear()
{
    delete[] mauiNames;
    mauiNames = nullptr;
    delete[] mapTextures;
    mapTextures = nullptr;
    muiCount = 0;
}

void RZTextureList::Resolve()
{
    for (unsigned int i = 0; i < muiCount; ++i) {
        // A texture already found is not asked for again, so the one Release in Unresolve matches
        // it; a lookup that gave null is retried.
        if (mapTextures[i] == nullptr)
            mapTextures[i] =
                static_cast<RZTexture*>(gpResourceMgrPtr->GetResourceByCRC(CM_RESOURCE_TEXTURE, mauiNames[i], false));
    }
}

void RZTextureList::Unresolve()
{
    for (unsigned int i = 0; i < muiCount; ++i) {
        if (mapTextures[i] != nullptr)
            mapTextures[i]->Release();
        mapTextures[i] = nullptr;
    }
}

void RZTextureList::RequestLoad(RZResDiscardablePriority_e priority)
{
    for (unsigned int i = 0; i < muiCount; ++i)
        gpResourceMgrPtr->AcquireDiscardableData(mapTextures[i], priority, true);
}

void RZTextureList::RequestUnload()
{
    for (unsigned int i = 0; i < muiCount; ++i)
        gpResourceMgrPtr->ReleaseDiscardableData(mapTextures[i], true);
}

bool RZTextureList::IsLoaded(bool deep) const
{
    for (unsigned int i = 0; i < muiCount; ++i) {
        // Unresolved names do not count, so an empty or wholly unresolved list is loaded.
        if (mapTextures[i] != nullptr && !mapTextures[i]->IsResLoaded(deep))
            return false;
    }
    return true;
}

uint32_t RZTextureList::GetName(unsigned int index) const
{
    return index < muiCount ? mauiNames[index] : kNoName;
}

RZTexture* RZTextureList::Get(unsigned int index) const
{
    return index < muiCount ? mapTextures[index] : nullptr;
}
