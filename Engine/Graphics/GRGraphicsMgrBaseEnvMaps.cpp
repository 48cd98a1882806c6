// The graphics manager's registries of the world: active environment maps
// by id and the environment's 3D texts.
#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Graphics/GRCubeMapInfos.h"
#include "Engine/Graphics/GRGraphicsMgrBase.h"
#include "Engine/Hud/HUDTxtMgrBC.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZResource.h"
#include "Engine/Resources/RZResourceMgrBC.h"

GRCubeMapInfos* GRGraphicsMgrBase::FindActiveEnvMap(unsigned id) const
{
    // Ids that share a remainder share a chain: with 13 buckets, ids 5 and 18 both lie in bucket
    // 5.
    GRCubeMapInfos* entry = mapEnvMaps[id % kEnvMapBuckets];
    while (entry != nullptr && entry->id != id)
        entry = entry->next;
    return entry;
}

void GRGraphicsMgrBase::SetActiveEnvMap(unsigned count, GRCubeMapInfos* infos)
{
    for (unsigned i = 0; i < count; ++i) {
        const GRCubeMapInfos& record = infos[i];
        GRCubeMapInfos* entry = FindActiveEnvMap(record.id);
        if (entry == nullptr) {
            // The pool's pages are on the main heap whatever heap is pushed.
            entry = new GRCubeMapInfos;
            if (entry == nullptr)
                continue;
            entry->id = record.id;
            // Set for new entries alone. An entry that already exists keeps its persistent flag
            // whatever the record says.
            entry->flags = record.flags & GRCubeMapInfos::kFlagPersistent;
            GRCubeMapInfos*& head = mapEnvMaps[record.id % kEnvMapBuckets];
            entry->next = head;
            head = entry;
            ++muiEnvMapCount;
        }
        // The new reference is taken before the old one is dropped. If both are the same texture,
        // the reverse order could release its last reference.
        if (record.texture != nullptr)
            record.texture->Get();
        if (entry->texture != nullptr)
            entry->texture->Release();
        entry->texture = record.texture;
    }
}

// Takes the address of the pointer that leads to the entry, so a bucket head and a later entry
// unlink the same way. Afterwards *link is the following entry.
void GRGraphicsMgrBase::FreeEnvMap(GRCubeMapInfos** link)
{
    GRCubeMapInfos* entry = *link;
    BU_ASSERT(muiEnvMapCount != 0, "environment-map count");
    *link = entry->next;
    --muiEnvMapCount;
    if (entry->texture != nullptr)
        entry->texture->Release();
    delete entry;
}

void GRGraphicsMgrBase::ClearActiveEnvMap(bool all)
{
    for (GRCubeMapInfos*& head : mapEnvMaps) {
        GRCubeMapInfos** link = &head;
        while (*link != nullptr) {
            // After a removal link stays put, since it already leads to the next entry. It
            // advances past kept entries only.
            if (all || !((*link)->flags & GRCubeMapInfos::kFlagPersistent))
                FreeEnvMap(link);
            else
                link = &(*link)->next;
        }
    }
}

void GRGraphicsMgrBase::SetEnvMapTexture(unsigned id, ResourceHandle texture)
{
    GRCubeMapInfos record;
    // The id is narrowed to 16 bits, so it must be below 65536 to be found again under the same
    // value.
    record.id = uint16_t(id);
    record.flags = GRCubeMapInfos::kFlagPersistent;
    // Without a handle the lookup is skipped, and the entry is set to hold no texture.
    if (texture != kNoResourceHandle) {
        record.texture = RZResourceMgrBC::GetRes(texture, false);
        if (record.texture == nullptr)
            return;
        // The lookup's reference has to be given back on this early exit too.
        if (record.texture->GetType() != CM_RESOURCE_TEXTURE) {
            record.texture->Release();
            return;
        }
    }
    SetActiveEnvMap(1, &record);
    // SetActiveEnvMap took its own reference for the entry, so the one from the lookup is dropped
    // here.
    if (record.texture != nullptr)
        record.texture->Release();
}

void GRGraphicsMgrBase::AddEnvText3DInfo(Text3DInfo* text)
{
    // The links live in the text itself, so a text must not be added again while it is on the
    // list.
    text->mpPrevEnv = mpEnvTextTail;
    text->mpNextEnv = nullptr;
    if (mpEnvTextTail != nullptr)
        mpEnvTextTail->mpNextEnv = text;
    else
        mpEnvTextHead = text;
    mpEnvTextTail = text;
    ++muiEnvTextCount;
}

void GRGraphicsMgrBase::RemoveEnvText3DInfo(Text3DInfo* text)
{
    BU_ASSERT(muiEnvTextCount != 0, "environment text count");
    // A null neighbour means the text is at that end, so the head or tail moves instead. Removing
    // the sole text sets both to null. The text must be on the list, as no search is made.
    if (text->mpPrevEnv != nullptr)
        text->mpPrevEnv->mpNextEnv = text->mpNextEnv;
    else
        mpEnvTextHead = text->mpNextEnv;
    if (text->mpNextEnv != nullptr)
        text->mpNextEnv->mpPrevEnv = text->mpPrevEnv;
    else
        mpEnvTextTail = text->mpPrevEnv;
    text->mpPrevEnv = text->mpNextEnv = nullptr;
    --muiEnvTextCount;
}
