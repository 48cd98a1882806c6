// The per-material side of a 3D object: runtime material infos, discardable
// material data and material animations, by index or by name.
#include <new>

#include "Engine/Animation/ANMaterialAnim.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjGeomInfo.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GeomMaterialInfo.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Graphics/GRMaterialAnimation.h"
#include "Engine/Resources/RZGeometry.h"

namespace {

// Gives game code access to the materials of a 3D object's geometry slots: their runtime infos,
// their discardable data and their animations. Calls first resolve slot and material against the
// source info and quietly do nothing, or return null, zero or false, when either is missing.
// Animation calls also refuse instances, and most need loaded geometry. Playing is what creates a
// material's player; the other controls act only on one that exists. The by-name calls turn a name
// CRC into material indices and hand over to the by-index calls.
constexpr MaterialAnimHandle kHandleAnimMask = 0xFFFF;

// Returns null for a missing info, a slot past geomCount or a slot without geometry, so callers
// may use the result's geometry unchecked. It doesn't test whether that geometry is loaded.
GO3dObjGeomInfo* Slot(GO3dObjSourceInfo* info, unsigned slot)
{
    return info && slot < info->geomCount && info->geomInfos[slot].geometry ? &info->geomInfos[slot] : nullptr;
}

} // namespace

// Finds the material's runtime info and creates it on first use. The unnamed flag is ignored, so
// passing false still creates the entry.
GeomMaterialInfo* GO3dObj::GetMaterialInfo(unsigned material, unsigned slot, bool)
{
    GO3dObjGeomInfo* info = Slot(GetSourceInfo(), slot);
    // The index comes from game code: checked, not trusted.
    if (!info || !info->materialInfos || material >= info->geometry->GetMaterialCount())
        return nullptr;
    // A reference into the slot's table, so the assignment below stores the new info where later
    // calls find it.
    GeomMaterialInfo*& entry = info->materialInfos[material];
    // An existing entry is returned even while the geometry is unloaded; a new one is made only
    // once it is loaded, because its start state is read from the material record.
    if (entry || !info->geometry->IsResLoadedQuick())
        return entry;
    entry = new GeomMaterialInfo(material);
    const GRMaterial* record = info->geometry->GetMaterial(material);
    if (entry && record && (record->GetSecondFlags() & kMaterialRuntimeInfo))
        entry->enabled = 0;
    return entry;
}

// Needs an own source info and a valid slot, neither of which is checked here. It must run while
// the geometry is still attached, since the table's length comes from its material count.
void GO3dObj::ReleaseMaterialInfos(unsigned slot)
{
    GO3dObjGeomInfo& info = ownSourceInfo->geomInfos[slot];
    if (!info.materialInfos || !info.geometry)
        return;
    for (unsigned i = 0; i < info.geometry->GetMaterialCount(); ++i) {
        delete info.materialInfos[i];
        // Nulling the entry lets GetMaterialInfo build a fresh one later and makes a second
        // release harmless.
        info.materialInfos[i] = nullptr;
    }
}

// ---- Discardable material data ----

GRMaterial* GO3dObj::SlotMaterial(unsigned material, unsigned slot) const
{
    // Reads sourceInfo directly instead of calling GetSourceInfo(), so no scratch copy is involved
    // and instances aren't turned away.
    const GO3dObjGeomInfo* info = Slot(sourceInfo, slot);
    return info && material < info->geometry->GetMaterialCount() ? info->geometry->GetMaterial(material) : nullptr;
}

void GO3dObj::MaterialLoadDiscardableData(unsigned material, bool immediate, unsigned slot)
{
    if (GRMaterial* record = SlotMaterial(material, slot))
        record->RequestSubResourcesLoad(RZ_DISCARDABLE_PRIORITY_HIGH, immediate);
}

void GO3dObj::MaterialUnloadDiscardableData(unsigned material, unsigned slot)
{
    if (GRMaterial* record = SlotMaterial(material, slot))
        record->RequestSubResourcesUnload(true);
}

// A bad slot or material index also gives false, so false alone doesn't mean that a load is still
// pending.
bool GO3dObj::MaterialIsDiscardableDataLoaded(unsigned material, unsigned slot)
{
    const GRMaterial* record = SlotMaterial(material, slot);
    return record && record->IsAllResPreloaded();
}

// ---- Material animations by index ----

// The slot's geometry when the object may drive its material animations:
// own model data, a geometry, loaded unless asked otherwise, and a valid
// material index.
RZGeometry* GO3dObj::AnimatableGeometry(unsigned material, unsigned slot, bool needLoaded)
{
    // Instances are refused before GetSourceInfo() is called, as that would hand them a scratch
    // copy.
    if (IsInstance())
        return nullptr;
    GO3dObjGeomInfo* info = Slot(GetSourceInfo(), slot);
    if (!info || (needLoaded && !info->geometry->IsResLoadedQuick()))
        return nullptr;
    return material < info->geometry->GetMaterialCount() ? info->geometry : nullptr;
}

// Null means no player yet, or that the object, slot or material can't be animated now. The lookup
// may still create the material's info as a side effect, but never a player.
ANMaterialAnim* GO3dObj::MaterialAnimPlayer(unsigned material, unsigned slot)
{
    if (!AnimatableGeometry(material, slot, true))
        return nullptr;
    GeomMaterialInfo* info = GetMaterialInfo(material, slot, false);
    return info ? info->animPlayer : nullptr;
}

void GO3dObj::MaterialAnimPlay(MaterialAnimHandle animation, unsigned playFlags, GameObjHandle target,
                               GetObjParams* query, unsigned slot)
{
    // The upper bits of the handle hold the material and the low 16 the animation: 0x30002 is
    // animation 2 of material 3, as 0x30002 >> 16 gives 3.
    const unsigned material = animation >> kMaterialAnimHandleShift;
    if (!AnimatableGeometry(material, slot, true))
        return;
    GeomMaterialInfo* info = GetMaterialInfo(material, slot, false);
    if (!info)
        return;
    // The player is created on the first play and reused afterwards. If memory runs out it stays
    // null, the request is dropped and a later play tries again.
    if (!info->animPlayer)
        info->animPlayer = new (std::nothrow) ANMaterialAnim;
    if (info->animPlayer)
        info->animPlayer->Play(animation, playFlags, target, query);
}

void GO3dObj::MaterialAnimStop(unsigned material, unsigned slot)
{
    if (ANMaterialAnim* player = MaterialAnimPlayer(material, slot))
        player->Stop(false, false);
}

void GO3dObj::MaterialAnimPause(unsigned material, bool paused, unsigned slot)
{
    ANMaterialAnim* player = MaterialAnimPlayer(material, slot);
    if (!player)
        return;
    player->SetPaused(paused);
}

float GO3dObj::MaterialAnimGetTime(unsigned material, unsigned slot)
{
    const ANMaterialAnim* player = MaterialAnimPlayer(material, slot);
    return player ? player->GetTime() : 0.0f;
}

void GO3dObj::MaterialAnimSetTime(unsigned material, float time, unsigned slot)
{
    ANMaterialAnim* player = MaterialAnimPlayer(material, slot);
    if (!player)
        return;
    player->SetTime(time);
}

float GO3dObj::MaterialAnimGetDuration(unsigned material, unsigned slot)
{
    const ANMaterialAnim* player = MaterialAnimPlayer(material, slot);
    if (!player)
        return 0.0f;
    // Relies on sourceInfo being the info that the player lookup went through; that lookup has
    // already checked the slot and its geometry.
    const RZGeometry* geometry = sourceInfo->geomInfos[slot].geometry;
    const GRMaterialAnimation* animation =
        player->GetMaterialAnimation(geometry->GetMaterials(), geometry->GetMaterialCount());
    // A player that yields no animation counts as zero length.
    return animation ? animation->GetLength() : 0.0f;
}

void GO3dObj::MaterialAnimSetSpeedScale(unsigned material, float scale, unsigned slot)
{
    if (ANMaterialAnim* player = MaterialAnimPlayer(material, slot))
        player->SetSpeed(scale);
}

// Reads the source info in use without creating anything.
float GO3dObj::MaterialAnimGetSpeedScale(unsigned material, unsigned slot) const
{
    // Repeats the checks of MaterialAnimPlayer because that path may create an info, which a const
    // read must not do. Without a player the result is 0, not a neutral 1.
    if (IsInstance())
        return 0.0f;
    const GO3dObjGeomInfo* info = Slot(sourceInfo, slot);
    if (!info || !info->materialInfos || material >= info->geometry->GetMaterialCount() ||
        !info->geometry->IsResLoadedQuick())
        return 0.0f;
    const GeomMaterialInfo* entry = info->materialInfos[material];
    return entry && entry->animPlayer ? entry->animPlayer->GetSpeed() : 0.0f;
}

unsigned GO3dObj::MaterialAnimGetCount(unsigned material, unsigned slot)
{
    // Loaded geometry isn't required here, so the count can be asked for early; a material without
    // a record counts as 0.
    const RZGeometry* geometry = AnimatableGeometry(material, slot, false);
    const GRMaterial* record = geometry ? geometry->GetMaterial(material) : nullptr;
    return record ? record->GetAnimationCount() : 0;
}

// ---- Material animations by name ----

// The next material of that name after cursor (start with kNotFound), past
// indices and empty materials skipped; kNotFound at the end.
unsigned GO3dObj::NextMaterialByCRC(unsigned materialCrc, unsigned slot, unsigned& cursor) const
{
    const GO3dObjGeomInfo* info = Slot(sourceInfo, slot);
    if (IsInstance() || !info)
        return RZGeometry::kNotFound;
    const RZGeometry& geometry = *info->geometry;
    for (;;) {
        // The search has to move cursor forward on each call: the loop repeats after a skipped
        // match and would otherwise find the same one forever.
        const uint32_t index = geometry.FindMaterialIndexFromCRC(materialCrc, cursor);
        if (index == RZGeometry::kNotFound)
            return RZGeometry::kNotFound;
        if (index < geometry.GetMaterialCount() && geometry.GetMaterial(index))
            return index;
    }
}

// Looks at the first usable match only, so the by-name getters report one material even when
// several share the name.
unsigned GO3dObj::FirstMaterialByCRC(unsigned materialCrc, unsigned slot) const
{
    unsigned cursor = RZGeometry::kNotFound;
    return NextMaterialByCRC(materialCrc, slot, cursor);
}

// Starts the animation on every material of that name that has it. Materials without it are
// skipped and the walk goes on.
void GO3dObj::MaterialAnimPlayByCRC(unsigned materialCrc, unsigned animCrc, unsigned playFlags, GameObjHandle target,
                                    GetObjParams* query, unsigned slot)
{
    unsigned cursor = RZGeometry::kNotFound;
    for (unsigned m = NextMaterialByCRC(materialCrc, slot, cursor); m != RZGeometry::kNotFound;
         m = NextMaterialByCRC(materialCrc, slot, cursor)) {
        const int animation = sourceInfo->geomInfos[slot].geometry->GetMaterial(m)->FindMatAnimIndexFromCRC(animCrc);
        // Negative means not found and must be ruled out before packing, since its set high bits
        // would overwrite the material index. Animation 2 on material 3 packs to 0x30002.
        if (animation >= 0)
            MaterialAnimPlay(static_cast<MaterialAnimHandle>(animation) | m << kMaterialAnimHandleShift, playFlags, target,
                             query, slot);
    }
}

// Unlike the pause, time and speed calls, this doesn't end at a material without a player, so
// later ones of that name are still stopped.
void GO3dObj::MaterialAnimStopByCRC(unsigned materialCrc, unsigned slot)
{
    unsigned cursor = RZGeometry::kNotFound;
    for (unsigned m = NextMaterialByCRC(materialCrc, slot, cursor); m != RZGeometry::kNotFound;
         m = NextMaterialByCRC(materialCrc, slot, cursor))
        MaterialAnimStop(m, slot);
}

// Applies change to the players of the materials of that name in order,
// stopping at the first material without one.
template <class Change>
void GO3dObj::ForPlayersByCRC(unsigned materialCrc, unsigned slot, Change change)
{
    unsigned cursor = RZGeometry::kNotFound;
    for (unsigned m = NextMaterialByCRC(materialCrc, slot, cursor); m != RZGeometry::kNotFound;
         m = NextMaterialByCRC(materialCrc, slot, cursor)) {
        // With three materials of one name and no player on the second, the first is changed and
        // the third is left as it was.
        if (!MaterialAnimPlayer(m, slot))
            return;
        change(m);
    }
}

void GO3dObj::MaterialAnimPauseByCRC(unsigned materialCrc, bool paused, unsigned slot)
{
    ForPlayersByCRC(materialCrc, slot, [&](unsigned m) { MaterialAnimPause(m, paused, slot); });
}

void GO3dObj::MaterialAnimSetTimeByCRC(unsigned materialCrc, float time, unsigned slot)
{
    ForPlayersByCRC(materialCrc, slot, [&](unsigned m) { MaterialAnimSetTime(m, time, slot); });
}

void GO3dObj::MaterialAnimSetSpeedScaleByCRC(unsigned materialCrc, float scale, unsigned slot)
{
    ForPlayersByCRC(materialCrc, slot, [&](unsigned m) { MaterialAnimSetSpeedScale(m, scale, slot); });
}

// The by-name getters return 0 both for an unknown name and for a material without a player, so
// callers can't tell the two apart.
float GO3dObj::MaterialAnimGetTimeByCRC(unsigned materialCrc, unsigned slot)
{
    const unsigned m = FirstMaterialByCRC(materialCrc, slot);
    return m == RZGeometry::kNotFound ? 0.0f : MaterialAnimGetTime(m, slot);
}

float GO3dObj::MaterialAnimGetDurationByCRC(unsigned materialCrc, unsigned slot)
{
    const unsigned m = FirstMaterialByCRC(materialCrc, slot);
    return m == RZGeometry::kNotFound ? 0.0f : MaterialAnimGetDuration(m, slot);
}

float GO3dObj::MaterialAnimGetSpeedScaleByCRC(unsigned materialCrc, unsigned slot) const
{
    const unsigned m = FirstMaterialByCRC(materialCrc, slot);
    return m == RZGeometry::kNotFound ? 0.0f : MaterialAnimGetSpeedScale(m, slot);
}

unsigned GO3dObj::MaterialAnimGetCountByCRC(unsigned materialCrc, unsigned slot)
{
    const unsigned m = FirstMaterialByCRC(materialCrc, slot);
    return m == RZGeometry::kNotFound ? 0 : MaterialAnimGetCount(m, slot);
}
