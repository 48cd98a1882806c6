// Texts drawn by the text materials of a 3D object's main geometry.
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjGeomInfo.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GeomMaterialInfo.h"
#include "Engine/Hud/HUDTxtMgrBC.h"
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

void GO3dObj::SetText(unsigned material, StringHandle string, HudFmtArgs arguments)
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

// Materials do not carry their text area and text settings yet, so no text
// is laid out for them: the size reads 0.
void GO3dObj::GetTextStringDimensions(unsigned /*material*/, const char16_t* /*text*/, float& width,
                                      float& height) const
{
    width = height = 0.0f;
}
