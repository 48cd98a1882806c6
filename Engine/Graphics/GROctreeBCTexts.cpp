// The octree's 3D texts, one per material at most, and its cube maps made
// the active environment maps.
#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Graphics/GRCubeMapInfos.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GROctreeBC.h"
#include "Engine/Hud/HUDTxtMgrBC.h"

namespace {

// The list's head has no previous entry, so a null mpPrevEnv alone could mean either unlisted or
// first; comparing with the manager's first text settles it. Callers check gpGraphicsMgrPtr
// beforehand.
bool IsListed(const Text3DInfo& text)
{
    return text.mpPrevEnv != nullptr || gpGraphicsMgrPtr->GetFirstEnvText3DInfo() == &text;
}

void List(Text3DInfo& text)
{
    // SetText and SetFormatedText come here on each change of a text, so the IsListed test keeps a
    // text from being linked twice.
    if (gpGraphicsMgrPtr != nullptr && !IsListed(text))
        gpGraphicsMgrPtr->AddEnvText3DInfo(&text);
}

void Unlist(Text3DInfo& text)
{
    if (gpGraphicsMgrPtr != nullptr && IsListed(text))
        gpGraphicsMgrPtr->RemoveEnvText3DInfo(&text);
}

} // namespace

Text3DInfo* GROctreeBC::EnsureText(unsigned int material)
{
    // A null result means the material has no record; a text that already exists is returned as it
    // stands, so its list links survive a new string.
    GROctreeMaterialRecord* record = RecordOf(material);
    if (record == nullptr || record->mpText != nullptr)
        return record != nullptr ? record->mpText : nullptr;
    record->mpText = new Text3DInfo;
    if (record->mpText != nullptr)
        record->mpText->mpEnvRecord = record;
    return record->mpText;
}

// The flag unlisted only skips the listing here: it does not remove a text already listed, and
// RegisterText3D lists the octree's texts regardless of it.
void GROctreeBC::SetText(unsigned int material, StringHandle string, HudFmtArgs arguments, bool unlisted)
{
    Text3DInfo* text = EnsureText(material);
    if (text == nullptr)
        return;
    HUDTxtMgrBC::SetTextInfo(text, string, false, arguments);
    // An octree not registered lists its texts when it is.
    if (!unlisted && muiHandle != kNoHandle)
        List(*text);
}

void GROctreeBC::SetFormatedText(unsigned int material, const char16_t* string)
{
    Text3DInfo* text = EnsureText(material);
    if (text == nullptr)
        return;
    HUDTxtMgrBC::SetFormatedTextInfo(text, string);
    if (muiHandle != kNoHandle)
        List(*text);
}

Text3DInfo* GROctreeBC::GetTextInfo(unsigned int material) const
{
    const GROctreeMaterialRecord* record = RecordOf(material);
    return record != nullptr ? record->mpText : nullptr;
}

void GROctreeBC::GetText(unsigned int material, char16_t* dst, unsigned int count) const
{
    // With no room for even the terminator nothing is written; otherwise a material without a text
    // yields an empty string.
    if (dst == nullptr || count == 0)
        return;
    if (const Text3DInfo* text = GetTextInfo(material))
        text->CopyText(dst, count);
    else
        dst[0] = 0;
}

void GROctreeBC::RegisterText3D()
{
    for (uint32_t i = 0; i < muiMaterialCount; ++i)
        if (Text3DInfo* text = GetTextInfo(i))
            List(*text);
}

void GROctreeBC::UnregisterText3D()
{
    for (uint32_t i = 0; i < muiMaterialCount; ++i)
        if (Text3DInfo* text = GetTextInfo(i))
            Unlist(*text);
}

void GROctreeBC::DeleteTexts()
{
    for (uint32_t i = 0; i < muiMaterialCount; ++i) {
        Text3DInfo* text = GetTextInfo(i);
        if (text == nullptr)
            continue;
        // Unlinking comes before the delete, since the manager's list would otherwise keep a
        // pointer to freed memory. RecordOf cannot be null below, as GetTextInfo found the text
        // through that record.
        Unlist(*text);
        RecordOf(i)->mpText = nullptr;
        delete text;
    }
}

void GROctreeBC::ApplyEnvMap()
{
    // An octree without cube maps leaves the active environment maps as they were.
    if (muiCubeMapCount == 0 || gpGraphicsMgrPtr == nullptr)
        return;
    // The count must fit the fixed array on the stack that the loop fills.
    BU_ASSERT(muiCubeMapCount <= kMaxCubeMaps, "cube-map count");
    GRCubeMapInfos records[kMaxCubeMaps];
    for (uint32_t i = 0; i < muiCubeMapCount; ++i) {
        records[i].id = maCubeMaps[i].musId;
        records[i].texture = maCubeMaps[i].mpTexture;
    }
    gpGraphicsMgrPtr->SetActiveEnvMap(muiCubeMapCount, records);
}
