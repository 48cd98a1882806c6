// Texts drawn by the text materials of a 3D object's main geometry.
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjGeomInfo.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GeomMaterialInfo.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Hud/HUDTxtMgrBCStandIn.h"
#include "Engine/Resources/RZGeometry.h"

namespace {

constexpr unsigned kTextSlot = 0;

} // namespace

// The existing text record of a valid material of slot 0, or null.
const Text3DInfo* GO3dObj::TextRecord(unsigned material) const
{
    const GO3dObjGeomInfo* slot = sourceInfo && sourceInfo->geomCount ? &sourceInfo->geomInfos[kTextSlot] : nullptr;
    if (!slot || !slot->geometry || !slot->materialInfos || material >= slot->geometry->GetMaterialCount())
        return nullptr;
    const GeomMaterialInfo* info = slot->materialInfos[material];
    return info ? info->text : nullptr;
}

void GO3dObj::SetText(unsigned material, StringHandle string, va_list arguments)
{
    GeomMaterialInfo* info = GetMaterialInfo(material, kTextSlot, false);
    if (!info)
        return;
    if (!info->text)
        info->text = new Text3DInfo;
    if (info->text)
        HUDTxtMgrBC::SetTextInfo(info->text, string, false, arguments);
}

void GO3dObj::SetFormatedText(unsigned material, const char16_t* text)
{
    if (GeomMaterialInfo* info = GetMaterialInfo(material, kTextSlot, false))
        HUDTxtMgrBC::SetFormatedTextInfo(info->text, text);
}

void GO3dObj::GetText(unsigned material, char16_t* out, unsigned max) const
{
    if (const Text3DInfo* record = TextRecord(material))
        record->CopyText(out, max);
}

void GO3dObj::GetTextStringDimensions(unsigned material, const char16_t* text, float& width, float& height) const
{
    width = height = 0.0f;
    const Text3DInfo* record = TextRecord(material);
    const GRMaterial* style = record ? sourceInfo->geomInfos[kTextSlot].geometry->GetMaterial(material) : nullptr;
    if (!style || !style->GetTextStyle())
        return;
    float laidWidth = 0.0f;
    float laidHeight = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    const unsigned lines =
        HUDTxtMgrBC::ComputeText(*style, *record, text ? text : record->text, laidWidth, laidHeight, scaleX, scaleY);
    if (lines == 0 || scaleX == 0.0f || scaleY == 0.0f)
        return;
    width = laidWidth / scaleX;
    height = laidHeight / scaleY;
}
