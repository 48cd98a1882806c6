// The material, material-animation and material-text slots of the 3dObj
// family. A material is addressed by its index in one geometry slot; the
// enable, swap and multi-enable slots write the object's own model data,
// which an instance does not have, so they leave instances alone.
#include <cstdarg>
#include <string>

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/Math/BUVector4.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPI3dObjWalk.h"
#include "Engine/GameLogic/GLColorBytes.h"
#include "Engine/GameLogic/GLFmtArgList.h"
#include "Engine/GameLogic/GLMaterialSwap.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GeomMaterialInfo.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Hud/3ds/HUDTxtMgrImp.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Resources/RZGeometry.h"

namespace {

// Fills the material entries of the mAPI function table with the free functions below. Each takes
// a handle and params that pick game objects: setters walk the picked objects, while many getters
// read only the first. From an object the path runs through its source info to a geometry slot and
// from there to a material, and the forms without a slot argument use slot 0. No state is kept
// here. Per-object values live in the object or its material infos, but text style and text offset
// are written to the geometry's own material record, which other objects drawing that geometry
// share.
constexpr uint32_t kNoMaterial = 0xFFFFFFFFu;
constexpr unsigned kMainSlot = 0;
// A material animation handle packs two indices: the material above this shift, the animation
// below it. The geometry slot is not part of the handle, so it has to travel beside it.
constexpr unsigned kMaterialShift = GO3dObjBC::kMaterialAnimHandleShift;
// Materials the multi-enable slots switch.
constexpr uint32_t kMultiMaterial = GO3dObjImp::kMaterialRuntimeInfo;
// Static storage, so the pointer MaterialGetName hands out stays valid after the call.
constexpr char kNoMaterialName[] = "";

// Every slot lookup here goes through this bounds check. With a geomCount of 2, slots 0 and 1 are
// read and slot 2 gives null, as does a missing info, so callers have a single null to test.
RZGeometry* GeometryIn(const GO3dObjSourceInfo* info, uint32_t slot)
{
    return info != nullptr && slot < info->geomCount ? info->geomInfos[slot].geometry : nullptr;
}

// The geometry the object draws (its source's for an instance), and its own.
RZGeometry* Drawn(const GO3dObj& object, uint32_t slot)
{
    return GeometryIn(object.sourceInfo, slot);
}
// A null from here is what makes the enable, swap and multi-enable slots pass an object over.
RZGeometry* Own(const GO3dObj& object, uint32_t slot)
{
    return GeometryIn(object.ownSourceInfo, slot);
}

// Null counts as not loaded, so the result of Drawn or Own can be passed in without a test of its
// own.
bool IsLoaded(RZGeometry* geometry)
{
    return geometry != nullptr && geometry->IsResLoadedQuick();
}

// Accepts a null geometry so that a slot lookup can be nested directly in the call.
GRMaterial* MaterialOf(RZGeometry* geometry, uint32_t material)
{
    return geometry != nullptr ? geometry->GetMaterial(material) : nullptr;
}

// The text of a material of the drawn slot 0, when loaded and set.
Text3DInfo* TextOf(const GO3dObj& object, uint32_t material)
{
    RZGeometry* geometry = Drawn(object, kMainSlot);
    if (!IsLoaded(geometry) || material >= geometry->GetMaterialCount())
        return nullptr;
    // sourceInfo needs no null test here: a loaded geometry can only have come from a non-null
    // info whose geomCount covers slot 0. The info array and its entries can still be null, hence
    // the two tests below.
    GeomMaterialInfo** infos = object.sourceInfo->geomInfos[kMainSlot].materialInfos;
    return infos != nullptr && infos[material] != nullptr ? infos[material]->text : nullptr;
}

// The 3D objects among objects of any type.
template <class Fn>
void ForEach3dObjOfAny(GameObjHandle handle, GetObjParams* params, Fn fn)
{
    if (gpGameObjMgrPtr == nullptr)
        return;
    // The search takes every type, so the type test has to come before the cast; objects that are
    // not 3D are skipped and the walk goes on.
    gpGameObjMgrPtr->ForEachObj(handle, params, GAMEOBJ_ALL, false, [&fn](GOGameObj* object) {
        if (GO3dObjBC::Of(object) != nullptr)
            fn(*static_cast<GO3dObj*>(object));
    });
}

// Only the first designated object is tested. If it is not a 3D object the result is null, even
// when a later one is, unlike ForEach3dObjOfAny, which skips to the next.
GO3dObj* First3dObjOfAny(GameObjHandle handle, GetObjParams* params)
{
    GOGameObj* object = GLFirstObjectOf<GOGameObj>(handle, params, GAMEOBJ_ALL);
    return GO3dObjBC::Of(object) != nullptr ? static_cast<GO3dObj*>(object) : nullptr;
}

uint32_t FindMaterialIndexFromCRCByGeom(GameObjHandle handle, GetObjParams* params, uint32_t slot, uint32_t crc)
{
    // The no-name CRC is answered before any object is looked up, so it never reaches the
    // geometry's search.
    if (crc == kBUCRCNoName)
        return kNoMaterial;
    const GO3dObj* object = GLFirst3dObj(handle, params);
    // The index is found in the drawn geometry of the first object only. It fits other objects
    // only where their geometry orders its materials the same way.
    RZGeometry* geometry = object != nullptr ? Drawn(*object, slot) : nullptr;
    return geometry != nullptr ? geometry->FindMaterialIndexFromCRC(crc) : kNoMaterial;
}

uint32_t FindMaterialIndexFromCRC(GameObjHandle handle, GetObjParams* params, uint32_t crc)
{
    return FindMaterialIndexFromCRCByGeom(handle, params, kMainSlot, crc);
}

// Returns 0 both when there is no object or geometry and when the geometry has no materials; a
// caller cannot tell these apart.
uint32_t MaterialGetCount(GameObjHandle handle, GetObjParams* params)
{
    const GO3dObj* object = GLFirst3dObj(handle, params);
    RZGeometry* geometry = object != nullptr ? Drawn(*object, kMainSlot) : nullptr;
    return geometry != nullptr ? geometry->GetMaterialCount() : 0;
}

// Material names are not kept: an existing material's is empty.
const char* MaterialGetName(GameObjHandle handle, GetObjParams* params, uint32_t material)
{
    const GO3dObj* object = GLFirst3dObj(handle, params);
    // The pointer itself is the answer: null means no such material, non-null means it exists.
    return object != nullptr && MaterialOf(Drawn(*object, kMainSlot), material) != nullptr ? kNoMaterialName : nullptr;
}

void MaterialSetEnableByGeom(GameObjHandle handle, GetObjParams* params, uint32_t slot, uint32_t material, bool on)
{
    GLForEach3dObj(handle, params, [=](GO3dObj& object) {
        RZGeometry* own = Own(object, slot);
        // The return leaves only the lambda, so the remaining objects are still visited. With 4
        // materials in the object's own geometry, indices 0 to 3 pass and 4 is skipped.
        if (own == nullptr || material >= own->GetMaterialCount())
            return;
        if (GeomMaterialInfo* info = object.GetMaterialInfo(material, slot, false))
            info->enabled = on;
    });
}

void MaterialSetEnable(GameObjHandle handle, GetObjParams* params, uint32_t material, bool on)
{
    MaterialSetEnableByGeom(handle, params, kMainSlot, material, on);
}

// A material of the name that the multi-enable slots may switch: in range,
// present and flagged.
bool IsMulti(RZGeometry& own, uint32_t material)
{
    // The range test comes first so that GetMaterial is not asked for an index past the end. It
    // also turns away kNoMaterial, since 0xFFFFFFFF is never below a 32-bit count.
    const GRMaterial* record = material < own.GetMaterialCount() ? own.GetMaterial(material) : nullptr;
    return record != nullptr && (record->GetSecondFlags() & kMultiMaterial) != 0;
}

// Every material of the name in turn; the walk ends at the first that may
// not be switched.
void MaterialEnableMultiByGeom(GameObjHandle handle, GetObjParams* params, uint32_t slot, uint32_t crc, bool on)
{
    GLForEach3dObj(handle, params, [=](GO3dObj& object) {
        RZGeometry* own = Own(object, slot);
        // Both geometries must be there: the drawn one merely present, the object's own one
        // loaded, because its material records are read next.
        if (Drawn(object, slot) == nullptr || !IsLoaded(own))
            return;
        // The cursor starts at kNoMaterial, meaning no match has been visited yet, and is handed
        // to both searches; it is what carries the walk from one match to the next, so it must
        // stay outside the loop.
        uint32_t cursor = kNoMaterial;
        // Say the name matches materials 2, 5 and 9 and 5 lacks the flag: 2 is switched, 5 ends
        // the loop and 9 is left as it was. An index out of range ends the loop the same way.
        for (uint32_t material = own->FindMaterialIndexFromCRC(crc, cursor); IsMulti(*own, material);
             material = own->FindMaterialIndexFromCRC(crc, cursor)) {
            // A material without an info is passed over, but unlike a failed IsMulti this does not
            // end the walk.
            if (GeomMaterialInfo* info = object.GetMaterialInfo(material, slot, false))
                info->enabled = on;
        }
    });
}

void MaterialEnableMulti(GameObjHandle handle, GetObjParams* params, uint32_t crc, bool on)
{
    MaterialEnableMultiByGeom(handle, params, kMainSlot, crc, on);
}

bool MaterialIsMultiEnabledByGeom(GameObjHandle handle, GetObjParams* params, uint32_t slot, uint32_t crc)
{
    if (gpGameObjMgrPtr == nullptr)
        return false;
    GO3dObj* object = nullptr;
    // Looks for the first 3D object that draws something in this slot, not simply the first one.
    // Passing null starts the enumeration and passing the previous object continues it.
    for (GOGameObj* next = gpGameObjMgrPtr->GetNextObj(handle, params, nullptr, GAMEOBJ_3DOBJ, false); next;
         next = gpGameObjMgrPtr->GetNextObj(handle, params, next, GAMEOBJ_3DOBJ, false)) {
        if (Drawn(*static_cast<GO3dObj*>(next), slot) != nullptr) {
            object = static_cast<GO3dObj*>(next);
            break;
        }
    }
    // The answer rests on the one object chosen above. If its own geometry is missing or not
    // loaded the result is false and no later object is tried.
    RZGeometry* own = object != nullptr ? Own(*object, slot) : nullptr;
    if (!IsLoaded(own))
        return false;
    // The loop stored the object only after finding its drawn geometry, so this pointer is not
    // null. The name is looked up in the drawn geometry, and the index found is then checked
    // against the object's own. Only one match is read, while MaterialEnableMultiByGeom switches
    // several.
    const uint32_t material = Drawn(*object, slot)->FindMaterialIndexFromCRC(crc);
    const GeomMaterialInfo* info = IsMulti(*own, material) ? object->GetMaterialInfo(material, slot, false) : nullptr;
    // A material without the multi flag reads as false whatever its enabled field holds, because
    // info was left null for it.
    return info != nullptr && info->enabled != 0;
}

bool MaterialIsMultiEnabled(GameObjHandle handle, GetObjParams* params, uint32_t crc)
{
    return MaterialIsMultiEnabledByGeom(handle, params, kMainSlot, crc);
}

void MaterialSwapByGeom(GameObjHandle handle, GetObjParams* params, uint32_t slot, uint32_t material, uint32_t with)
{
    GLForEach3dObj(handle, params, [=](GO3dObj& object) {
        RZGeometry* own = Own(object, slot);
        if (Drawn(object, slot) == nullptr || !IsLoaded(own))
            return;
        const GRMaterial* a = material < own->GetMaterialCount() ? own->GetMaterial(material) : nullptr;
        const GRMaterial* b = with < own->GetMaterialCount() ? own->GetMaterial(with) : nullptr;
        // Both indices must name existing materials and the two must agree on the swap property;
        // otherwise this object keeps its current swap and the walk moves on.
        if (a == nullptr || b == nullptr || !GLSwapPropertyAgrees(*a, *b))
            return;
        // The change is one-way: swapping 1 with 4 stores 4 in material 1's info and leaves
        // material 4's info alone. Passing the same index twice stores the material's own index.
        if (GeomMaterialInfo* info = object.GetMaterialInfo(material, slot, false))
            info->swapIndex = uint16_t(with);
    });
}

void MaterialSwap(GameObjHandle handle, GetObjParams* params, uint32_t material, uint32_t with)
{
    MaterialSwapByGeom(handle, params, kMainSlot, material, with);
}

// An alpha byte of 0 takes the tint off and keeps the stored bytes.
void SetMaterialColor(GameObjHandle handle, GetObjParams* params, const BUVector4& colour)
{
    // Converted once, before the walk, so all picked objects receive the same four bytes.
    const uint8_t bytes[4] = {GLColorToByte(colour.x), GLColorToByte(colour.y), GLColorToByte(colour.z),
                              GLColorToByte(colour.w)};
    GLForEach3dObj(handle, params, [&bytes](GO3dObj& object) {
        // The test is on the converted byte, not the float, so an alpha small enough to convert to
        // 0 also removes the tint.
        if (bytes[3] == 0) {
            object.flags3d &= ~GO3dObjBC::kFlags3dMaterialColour;
            return;
        }
        for (unsigned i = 0; i < 4; ++i)
            object.renderExtra.colour[i] = bytes[i];
        object.flags3d |= GO3dObjBC::kFlags3dMaterialColour;
    });
}

void MaterialColorGet(GameObjHandle handle, GetObjParams* params, BUVector4& out)
{
    // This getter walks all picked objects and each one overwrites the output, so the last one
    // visited decides the result. With no object the output is left as the caller had it.
    GLForEach3dObj(handle, params, [&out](GO3dObj& object) {
        const uint8_t* c = object.renderExtra.colour;
        // The flag decides, not the bytes: a removed tint reads as four zeros although its old
        // bytes are still stored. A set tint comes back converted from bytes, so it can differ
        // slightly from the floats that were passed in.
        out = (object.flags3d & GO3dObjBC::kFlags3dMaterialColour)
                  ? BUVector4(GLByteToColor(c[0]), GLByteToColor(c[1]), GLByteToColor(c[2]), GLByteToColor(c[3]))
                  : BUVector4(0.0f, 0.0f, 0.0f, 0.0f);
    });
}

void MaterialDistortionSet(GameObjHandle handle, GetObjParams* params, uint32_t material, float a, float b, bool on)
{
    GLForEach3dObj(handle, params, [=](GO3dObj& object) {
        // The drawn geometry is tested here, so the object does not need one of its own as it does
        // for the enable and swap slots.
        if (!IsLoaded(Drawn(object, kMainSlot)))
            return;
        if (GeomMaterialInfo* info = object.GetMaterialInfo(material, kMainSlot, false)) {
            info->distortion[0] = a;
            info->distortion[1] = b;
            info->distortionOn = on;
        }
    });
}

// Reads the first object only. On false the three outputs are untouched, so the caller must look
// at the result before using them.
bool MaterialDistortionGet(GameObjHandle handle, GetObjParams* params, uint32_t material, float& a, float& b, bool& on)
{
    GO3dObj* object = GLFirst3dObj(handle, params);
    GeomMaterialInfo* info = object != nullptr && IsLoaded(Drawn(*object, kMainSlot))
                                 ? object->GetMaterialInfo(material, kMainSlot, false)
                                 : nullptr;
    if (info == nullptr)
        return false;
    a = info->distortion[0];
    b = info->distortion[1];
    on = info->distortionOn != 0;
    return true;
}

// A constant: no argument is used and no object is looked up, so the result says nothing about
// whether the material exists. The ByGeom form below gives the same.
BUVector3 MaterialGetSpecularColor(GameObjHandle, GetObjParams*, uint32_t)
{
    return BUVector3(0.0f, 0.0f, 0.0f);
}

BUVector3 MaterialGetSpecularColorByGeom(GameObjHandle, GetObjParams*, uint32_t, uint32_t)
{
    return BUVector3(0.0f, 0.0f, 0.0f);
}

// Acts on slot 0 only; the discardable-data operations have no ByGeom form in the table.
void MaterialLoadDiscardableData(GameObjHandle handle, GetObjParams* params, uint32_t material)
{
    GLForEach3dObj(handle, params,
                   [material](GO3dObj& object) { object.MaterialLoadDiscardableData(material, false, kMainSlot); });
}

void MaterialUnloadDiscardableData(GameObjHandle handle, GetObjParams* params, uint32_t material)
{
    GLForEach3dObj(handle, params,
                   [material](GO3dObj& object) { object.MaterialUnloadDiscardableData(material, kMainSlot); });
}

// False covers both a missing object and data that is not loaded, and only the first object is
// asked, although load and unload act on all picked ones.
bool MaterialIsDiscardableDataLoaded(GameObjHandle handle, GetObjParams* params, uint32_t material)
{
    GO3dObj* object = GLFirst3dObj(handle, params);
    return object != nullptr && object->MaterialIsDiscardableDataLoaded(material, kMainSlot);
}

// Material animations.

MaterialAnimHandle FindMaterialAnimHandleFromCRCByGeom(GameObjHandle handle, GetObjParams* params, uint32_t slot,
                                                       uint32_t material, uint32_t crc)
{
    if (crc == kBUCRCNoName)
        return kNoMaterialAnimHandle;
    const GO3dObj* object = GLFirst3dObj(handle, params);
    RZGeometry* geometry = object != nullptr ? Drawn(*object, slot) : nullptr;
    // The record is read only from a loaded geometry. Before that, the search gives
    // kNoMaterialAnimHandle even for a name the geometry will later contain.
    const GRMaterial* record = IsLoaded(geometry) ? MaterialOf(geometry, material) : nullptr;
    // Signed on purpose: a negative value stands for not found and has to be tested before the
    // cast to unsigned below, where -1 would turn into all one bits and overwrite the material
    // part.
    const int animation = record != nullptr ? record->FindMatAnimIndexFromCRC(crc) : -1;
    // The shift binds tighter than the or, so material 3 with animation 2 becomes (3 <<
    // kMaterialShift) | 2.
    return animation >= 0 ? material << kMaterialShift | uint32_t(animation) : kNoMaterialAnimHandle;
}

MaterialAnimHandle FindMaterialAnimHandleFromCRC(GameObjHandle handle, GetObjParams* params, uint32_t material,
                                                 uint32_t crc)
{
    return FindMaterialAnimHandleFromCRCByGeom(handle, params, kMainSlot, material, crc);
}

// Pure packing with no check that the material or animation exists. The animation index has to fit
// below the shift, or its upper bits run into the material index. For the same pair it gives the
// same value as a successful search by name.
MaterialAnimHandle MaterialAnimGetHandle(GameObjHandle, GetObjParams*, uint32_t material, uint32_t animation)
{
    return material << kMaterialShift | animation;
}

// The unnamed parameter is not used, because the animation handle already carries the material
// index. The slot must be the one the handle was found in, since the handle does not record it.
void MaterialAnimPlayByGeom(GameObjHandle handle, GetObjParams* params, uint32_t slot, uint32_t,
                            MaterialAnimHandle animation, uint32_t flags, GameObjHandle target,
                            GetObjParams* targetParams)
{
    GLForEach3dObj(handle, params,
                   [=](GO3dObj& object) { object.MaterialAnimPlay(animation, flags, target, targetParams, slot); });
}

void MaterialAnimPlay(GameObjHandle handle, GetObjParams* params, uint32_t ignored, MaterialAnimHandle animation,
                      uint32_t flags, GameObjHandle target, GetObjParams* targetParams)
{
    MaterialAnimPlayByGeom(handle, params, kMainSlot, ignored, animation, flags, target, targetParams);
}

void MaterialAnimPlayByGeomAndCRC(GameObjHandle handle, GetObjParams* params, uint32_t slot, uint32_t materialCrc,
                                  uint32_t animationCrc, uint32_t flags, GameObjHandle target,
                                  GetObjParams* targetParams)
{
    // The two CRCs go to each object as they are, so no index found in one object's geometry is
    // applied to another's.
    GLForEach3dObj(handle, params, [=](GO3dObj& object) {
        object.MaterialAnimPlayByCRC(materialCrc, animationCrc, flags, target, targetParams, slot);
    });
}

// The per-index and per-name operations, each in its plain, ByGeom and
// ByGeomAndCRC form.
template <auto Op, class... A>
void EveryObject(GameObjHandle handle, GetObjParams* params, uint32_t slot, uint32_t which, A... arguments)
{
    // Fixes the argument order that every Op must have: index or CRC first, then the operation's
    // own values, then the slot. EveryObject with MaterialAnimSetTime thus calls
    // object.MaterialAnimSetTime(which, time, slot). The values are captured by copy, so each
    // object gets the same ones.
    GLForEach3dObj(handle, params, [=](GO3dObj& object) { (object.*Op)(which, arguments..., slot); });
}

// The reading counterpart of EveryObject, for members that take just (which, slot). R is named by
// the caller and not deduced, so it has to match what Op returns or the value is silently
// converted.
template <auto Op, class R>
R FirstObjectValue(GameObjHandle handle, GetObjParams* params, uint32_t slot, uint32_t which)
{
    GO3dObj* object = GLFirst3dObj(handle, params);
    // R{} is zero for the float and uint32_t used below, so a missing object reads as time 0,
    // duration 0 or count 0.
    return object != nullptr ? (object->*Op)(which, slot) : R{};
}

// This wrapper and those after it differ only in the Op and in whether the slot is kMainSlot or a
// parameter. Slot and index are both uint32_t, so exchanging them would still compile: the slot
// goes first.
void MaterialAnimStop(GameObjHandle h, GetObjParams* p, uint32_t m)
{
    EveryObject<&GO3dObj::MaterialAnimStop>(h, p, kMainSlot, m);
}
void MaterialAnimStopByGeom(GameObjHandle h, GetObjParams* p, uint32_t g, uint32_t m)
{
    EveryObject<&GO3dObj::MaterialAnimStop>(h, p, g, m);
}
// The ByCRC member has to be paired with a CRC. An index and a CRC have the same type, so the
// compiler would not notice the plain member being named here.
void MaterialAnimStopByGeomAndCRC(GameObjHandle h, GetObjParams* p, uint32_t g, uint32_t c)
{
    EveryObject<&GO3dObj::MaterialAnimStopByCRC>(h, p, g, c);
}
// The bool becomes the one-element argument pack, so the member is called with (m, on, slot).
void MaterialAnimPause(GameObjHandle h, GetObjParams* p, uint32_t m, bool on)
{
    EveryObject<&GO3dObj::MaterialAnimPause>(h, p, kMainSlot, m, on);
}
void MaterialAnimPauseByGeom(GameObjHandle h, GetObjParams* p, uint32_t g, uint32_t m, bool on)
{
    EveryObject<&GO3dObj::MaterialAnimPause>(h, p, g, m, on);
}
void MaterialAnimPauseByGeomAndCRC(GameObjHandle h, GetObjParams* p, uint32_t g, uint32_t c, bool on)
{
    EveryObject<&GO3dObj::MaterialAnimPauseByCRC>(h, p, g, c, on);
}
// Applies the same time to all picked objects, whereas MaterialAnimGetTime reports the first one
// only.
void MaterialAnimSetTime(GameObjHandle h, GetObjParams* p, uint32_t m, float t)
{
    EveryObject<&GO3dObj::MaterialAnimSetTime>(h, p, kMainSlot, m, t);
}
void MaterialAnimSetTimeByGeom(GameObjHandle h, GetObjParams* p, uint32_t g, uint32_t m, float t)
{
    EveryObject<&GO3dObj::MaterialAnimSetTime>(h, p, g, m, t);
}
void MaterialAnimSetTimeByGeomAndCRC(GameObjHandle h, GetObjParams* p, uint32_t g, uint32_t c, float t)
{
    EveryObject<&GO3dObj::MaterialAnimSetTimeByCRC>(h, p, g, c, t);
}
void MaterialAnimSetSpeedScale(GameObjHandle h, GetObjParams* p, uint32_t m, float s)
{
    EveryObject<&GO3dObj::MaterialAnimSetSpeedScale>(h, p, kMainSlot, m, s);
}
void MaterialAnimSetSpeedScaleByGeom(GameObjHandle h, GetObjParams* p, uint32_t g, uint32_t m, float s)
{
    EveryObject<&GO3dObj::MaterialAnimSetSpeedScale>(h, p, g, m, s);
}
void MaterialAnimSetSpeedScaleByGeomAndCRC(GameObjHandle h, GetObjParams* p, uint32_t g, uint32_t c, float s)
{
    EveryObject<&GO3dObj::MaterialAnimSetSpeedScaleByCRC>(h, p, g, c, s);
}
float MaterialAnimGetTime(GameObjHandle h, GetObjParams* p, uint32_t m)
{
    return FirstObjectValue<&GO3dObj::MaterialAnimGetTime, float>(h, p, kMainSlot, m);
}
float MaterialAnimGetTimeByGeom(GameObjHandle h, GetObjParams* p, uint32_t g, uint32_t m)
{
    return FirstObjectValue<&GO3dObj::MaterialAnimGetTime, float>(h, p, g, m);
}
float MaterialAnimGetTimeByGeomAndCRC(GameObjHandle h, GetObjParams* p, uint32_t g, uint32_t c)
{
    return FirstObjectValue<&GO3dObj::MaterialAnimGetTimeByCRC, float>(h, p, g, c);
}
// Gives 0.0f when nothing is picked, so a caller that divides by the duration, say for a progress
// fraction, must test for zero first.
float MaterialAnimGetDuration(GameObjHandle h, GetObjParams* p, uint32_t m)
{
    return FirstObjectValue<&GO3dObj::MaterialAnimGetDuration, float>(h, p, kMainSlot, m);
}
float MaterialAnimGetDurationByGeom(GameObjHandle h, GetObjParams* p, uint32_t g, uint32_t m)
{
    return FirstObjectValue<&GO3dObj::MaterialAnimGetDuration, float>(h, p, g, m);
}
float MaterialAnimGetDurationByGeomAndCRC(GameObjHandle h, GetObjParams* p, uint32_t g, uint32_t c)
{
    return FirstObjectValue<&GO3dObj::MaterialAnimGetDurationByCRC, float>(h, p, g, c);
}
// A missing object reads as scale 0.0f, not 1.0f, and so cannot be told from a scale that was set
// to 0.
float MaterialAnimGetSpeedScale(GameObjHandle h, GetObjParams* p, uint32_t m)
{
    return FirstObjectValue<&GO3dObj::MaterialAnimGetSpeedScale, float>(h, p, kMainSlot, m);
}
float MaterialAnimGetSpeedScaleByGeom(GameObjHandle h, GetObjParams* p, uint32_t g, uint32_t m)
{
    return FirstObjectValue<&GO3dObj::MaterialAnimGetSpeedScale, float>(h, p, g, m);
}
float MaterialAnimGetSpeedScaleByGeomAndCRC(GameObjHandle h, GetObjParams* p, uint32_t g, uint32_t c)
{
    return FirstObjectValue<&GO3dObj::MaterialAnimGetSpeedScaleByCRC, float>(h, p, g, c);
}
uint32_t MaterialAnimGetCount(GameObjHandle h, GetObjParams* p, uint32_t m)
{
    return FirstObjectValue<&GO3dObj::MaterialAnimGetCount, uint32_t>(h, p, kMainSlot, m);
}
uint32_t MaterialAnimGetCountByGeom(GameObjHandle h, GetObjParams* p, uint32_t g, uint32_t m)
{
    return FirstObjectValue<&GO3dObj::MaterialAnimGetCount, uint32_t>(h, p, g, m);
}
uint32_t MaterialAnimGetCountByGeomAndCRC(GameObjHandle h, GetObjParams* p, uint32_t g, uint32_t c)
{
    return FirstObjectValue<&GO3dObj::MaterialAnimGetCountByCRC, uint32_t>(h, p, g, c);
}

void SetEnableMatAnimUpdateFrequency(GameObjHandle handle, GetObjParams* params, bool on)
{
    GLForEach3dObj(handle, params, [on](GO3dObj& object) {
        // The sense is inverted: on = true clears the every-frame flag, so the update frequency
        // takes effect, and on = false sets it.
        GLSetBits(object.flags3d, GO3dObjBC::kFlags3dMaterialAnimsEveryFrame, !on);
    });
}

// Texts: objects of any type are designated; only 3D objects take part.

// The arguments are read once; each object prints from its own view of them.
void MaterialSetText(GameObjHandle handle, GetObjParams* params, uint32_t material, StringHandle string, ...)
{
    // Lets the result of a failed FindMaterialIndexFromCRC be passed straight in; nothing is read
    // from the variable arguments in that case.
    if (material == kNoMaterial)
        return;
    va_list arguments;
    va_start(arguments, string);
    // Must outlive the walk below, because list.Get() is called again for each object.
    GLFmtArgList list;
    list.Read(string, 0, false, arguments);
    va_end(arguments);
    ForEach3dObjOfAny(handle, params, [&](GO3dObj& object) { object.SetText(material, string, list.Get()); });
}

// The number of characters written, without the terminating zero.
uint32_t MaterialGetText(GameObjHandle handle, GetObjParams* params, uint32_t material, char16_t* out, uint32_t length)
{
    const GO3dObj* object = First3dObjOfAny(handle, params);
    // Also guards the write of the terminator below, which needs room for at least one character.
    if (object == nullptr || out == nullptr || length == 0)
        return 0;
    // Terminated before the call, so if GetText writes nothing the length below comes out as 0 and
    // not as whatever the caller's buffer held.
    out[0] = u'\0';
    object->GetText(material, out, length);
    return uint32_t(std::char_traits<char16_t>::length(out));
}

// Nothing is formatted here: the same finished string is given to each 3D object, so one call can
// label several.
void MaterialSetFormatedText(GameObjHandle handle, GetObjParams* params, uint32_t material, const char16_t* text)
{
    ForEach3dObjOfAny(handle, params, [=](GO3dObj& object) { object.SetFormatedText(material, text); });
}

// The sub-string formatted in the calling thread's work buffer, then set as
// the first object's text; what the formatting returned.
uint32_t MaterialSetTextSubTitleVA(GameObjHandle handle, GetObjParams* params, uint32_t material, StringHandle string,
                                   uint32_t subString, va_list arguments)
{
    // Unlike MaterialSetText this searches 3D objects only and changes just the first one.
    GO3dObj* object = GLFirst3dObj(handle, params);
    if (object == nullptr)
        return 0;
    // The buffer belongs to the calling thread, so two threads formatting at once do not write
    // over each other.
    MMWorkBuffer& work = MTThreadMgr::GetThreadData()->mWorkBuffer;
    auto* text = static_cast<char16_t*>(work.Get(HUDTxtMgrBC::kFormatBufferBytes));
    // Nothing was obtained, so there is nothing to give back and the object's text stays as it
    // was.
    if (text == nullptr)
        return 0;
    // Without a text manager no formatting takes place; the object is then given this empty text
    // and the result is 0.
    text[0] = 0;
    GLFmtArgList list;
    list.Read(string, subString, false, arguments);
    const uint32_t result = gpHUDTxtMgrPtr != nullptr
                                ? gpHUDTxtMgrPtr->FormatTextID(text, HUDTxtMgrBC::kFormatBufferChars, string, subString,
                                                               false, false, list.Get(), nullptr)
                                : 0;
    // Has to come before Free, because text points into the work buffer. Free is given the same
    // byte count as Get, so a change to one must be made to both.
    object->SetFormatedText(material, text);
    work.Free(HUDTxtMgrBC::kFormatBufferBytes, text);
    return result;
}

uint32_t MaterialSetTextSubTitle(GameObjHandle handle, GetObjParams* params, uint32_t material, StringHandle string,
                                 uint32_t subString, ...)
{
    // Forwards to the va_list form. After that call the list's position is indeterminate, so the
    // only thing left to do with it is va_end, which has to be in the function that called
    // va_start.
    va_list arguments;
    va_start(arguments, subString);
    const uint32_t result = MaterialSetTextSubTitleVA(handle, params, material, string, subString, arguments);
    va_end(arguments);
    return result;
}

void MaterialSetTextStyle(GameObjHandle handle, GetObjParams* params, uint32_t material, ResourceHandle style)
{
    GLForEach3dObj(handle, params, [=](GO3dObj& object) {
        // Written to the material record of the drawn geometry, not to a per-object info. Setting
        // the style through an instance therefore changes its source's material, and with it
        // whatever else draws that geometry.
        if (GRMaterial* record = MaterialOf(Drawn(object, kMainSlot), material))
            record->SetTextStyle(style);
    });
}

ResourceHandle MaterialGetTextStyle(GameObjHandle handle, GetObjParams* params, uint32_t material)
{
    const GO3dObj* object = GLFirst3dObj(handle, params);
    const GRMaterial* record = object != nullptr ? MaterialOf(Drawn(*object, kMainSlot), material) : nullptr;
    // A missing object, geometry, material or style all end in kNoResourceHandle.
    const RZResource* style = record != nullptr ? record->GetTextStyle() : nullptr;
    return style != nullptr ? style->GetHandle() : kNoResourceHandle;
}

// 0.0f stands both for a missing material and for an offset that really is zero.
float MaterialGetTextOffsetY(GameObjHandle handle, GetObjParams* params, uint32_t material)
{
    const GO3dObj* object = GLFirst3dObj(handle, params);
    const GRMaterial* record = object != nullptr ? MaterialOf(Drawn(*object, kMainSlot), material) : nullptr;
    return record != nullptr ? record->GetTextOffsetY() : 0.0f;
}

void MaterialSetTextOffsetY(GameObjHandle handle, GetObjParams* params, uint32_t material, float offset)
{
    GLForEach3dObj(handle, params, [=](GO3dObj& object) {
        // Shared in the same way as the text style: the offset belongs to the geometry's material,
        // not to the picked object.
        if (GRMaterial* record = MaterialOf(Drawn(object, kMainSlot), material))
            record->SetTextOffsetY(offset);
    });
}

void MaterialSetTextAlternateColor(GameObjHandle handle, GetObjParams* params, uint32_t material, uint32_t n,
                                   const BUVector4& colour)
{
    // Checked once before the walk, since n indexes the colours array of each text below.
    if (n >= Text3DInfo::kColours)
        return;
    // Passing each component through a byte and back keeps the stored floats on the steps a byte
    // can hold, so reading them back through the same conversion matches the other colour slots.
    const float quantised[4] = {GLByteToColor(GLColorToByte(colour.x)), GLByteToColor(GLColorToByte(colour.y)),
                                GLByteToColor(GLColorToByte(colour.z)), GLByteToColor(GLColorToByte(colour.w))};
    GLForEach3dObj(handle, params, [&](GO3dObj& object) {
        // TextOf goes through the drawn source info, so a colour set through an instance lands in
        // its source's text.
        if (Text3DInfo* text = TextOf(object, material)) {
            for (unsigned i = 0; i < 4; ++i)
                text->colours[n][i] = quantised[i];
        }
    });
}

// An unloaded geometry reads as no colour; a material without text colours
// or a colour past them leaves the output.
void MaterialGetTextAlternateColor(GameObjHandle handle, GetObjParams* params, uint32_t material, uint32_t n,
                                   BUVector4& out)
{
    const GO3dObj* object = GLFirst3dObj(handle, params);
    if (object == nullptr)
        return;
    // Tested apart from TextOf, which gives null both for an unloaded geometry and for a material
    // without text; only the first case may clear the output.
    if (!IsLoaded(Drawn(*object, kMainSlot))) {
        out = BUVector4(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    const Text3DInfo* text = TextOf(*object, material);
    if (text == nullptr || n >= Text3DInfo::kColours)
        return;
    const float* c = text->colours[n];
    // Converted through bytes again on the way out, so a colour stored by other means is rounded
    // to byte steps as well.
    out = BUVector4(GLByteToColor(GLColorToByte(c[0])), GLByteToColor(GLColorToByte(c[1])),
                    GLByteToColor(GLColorToByte(c[2])), GLByteToColor(GLColorToByte(c[3])));
}

BUVector2 MaterialGetTextStringDimensions(GameObjHandle handle, GetObjParams* params, uint32_t material,
                                          const char16_t* text)
{
    const GO3dObj* object = GLFirst3dObj(handle, params);
    // Starts at zero so that a missing object measures as 0 by 0. The member fills both components
    // by reference.
    BUVector2 size(0.0f, 0.0f);
    if (object != nullptr)
        object->GetTextStringDimensions(material, text, size.x, size.y);
    return size;
}

// Measures the whole string and drops the height. A caller needing both values does better with
// MaterialGetTextStringDimensions, since asking for width and height separately measures twice.
float MaterialGetTextStringWidth(GameObjHandle handle, GetObjParams* params, uint32_t material, const char16_t* text)
{
    return MaterialGetTextStringDimensions(handle, params, material, text).x;
}

float MaterialGetTextStringHeight(GameObjHandle handle, GetObjParams* params, uint32_t material, const char16_t* text)
{
    return MaterialGetTextStringDimensions(handle, params, material, text).y;
}

} // namespace

// The functions above have internal linkage, so these assignments are how callers outside reach
// them. A new operation needs its line here as well as its field in mAPI, and the compiler checks
// that the signatures agree.
void GLAPI3dObj::InitMaterialSlots()
{
    mAPI.FindMaterialIndexFromCRC = &FindMaterialIndexFromCRC;
    mAPI.FindMaterialIndexFromCRCByGeom = &FindMaterialIndexFromCRCByGeom;
    mAPI.MaterialGetCount = &MaterialGetCount;
    mAPI.MaterialGetName = &MaterialGetName;
    mAPI.MaterialSetEnable = &MaterialSetEnable;
    mAPI.MaterialSetEnableByGeom = &MaterialSetEnableByGeom;
    mAPI.MaterialEnableMulti = &MaterialEnableMulti;
    mAPI.MaterialEnableMultiByGeom = &MaterialEnableMultiByGeom;
    mAPI.MaterialIsMultiEnabled = &MaterialIsMultiEnabled;
    mAPI.MaterialIsMultiEnabledByGeom = &MaterialIsMultiEnabledByGeom;
    mAPI.MaterialSwap = &MaterialSwap;
    mAPI.MaterialSwapByGeom = &MaterialSwapByGeom;
    mAPI.SetMaterialColor = &SetMaterialColor;
    mAPI.MaterialColorGet = &MaterialColorGet;
    mAPI.MaterialDistortionSet = &MaterialDistortionSet;
    mAPI.MaterialDistortionGet = &MaterialDistortionGet;
    mAPI.MaterialGetSpecularColor = &MaterialGetSpecularColor;
    mAPI.MaterialGetSpecularColorByGeom = &MaterialGetSpecularColorByGeom;
    mAPI.MaterialLoadDiscardableData = &MaterialLoadDiscardableData;
    mAPI.MaterialUnloadDiscardableData = &MaterialUnloadDiscardableData;
    mAPI.MaterialIsDiscardableDataLoaded = &MaterialIsDiscardableDataLoaded;
    mAPI.MaterialAnimGetHandle = &MaterialAnimGetHandle;
    mAPI.FindMaterialAnimHandleFromCRC = &FindMaterialAnimHandleFromCRC;
    mAPI.FindMaterialAnimHandleFromCRCByGeom = &FindMaterialAnimHandleFromCRCByGeom;
    mAPI.MaterialAnimPlay = &MaterialAnimPlay;
    mAPI.MaterialAnimPlayByGeom = &MaterialAnimPlayByGeom;
    mAPI.MaterialAnimPlayByGeomAndCRC = &MaterialAnimPlayByGeomAndCRC;
    mAPI.MaterialAnimStop = &MaterialAnimStop;
    mAPI.MaterialAnimStopByGeom = &MaterialAnimStopByGeom;
    mAPI.MaterialAnimStopByGeomAndCRC = &MaterialAnimStopByGeomAndCRC;
    mAPI.MaterialAnimPause = &MaterialAnimPause;
    mAPI.MaterialAnimPauseByGeom = &MaterialAnimPauseByGeom;
    mAPI.MaterialAnimPauseByGeomAndCRC = &MaterialAnimPauseByGeomAndCRC;
    mAPI.MaterialAnimSetTime = &MaterialAnimSetTime;
    mAPI.MaterialAnimSetTimeByGeom = &MaterialAnimSetTimeByGeom;
    mAPI.MaterialAnimSetTimeByGeomAndCRC = &MaterialAnimSetTimeByGeomAndCRC;
    mAPI.MaterialAnimGetTime = &MaterialAnimGetTime;
    mAPI.MaterialAnimGetTimeByGeom = &MaterialAnimGetTimeByGeom;
    mAPI.MaterialAnimGetTimeByGeomAndCRC = &MaterialAnimGetTimeByGeomAndCRC;
    mAPI.MaterialAnimGetDuration = &MaterialAnimGetDuration;
    mAPI.MaterialAnimGetDurationByGeom = &MaterialAnimGetDurationByGeom;
    mAPI.MaterialAnimGetDurationByGeomAndCRC = &MaterialAnimGetDurationByGeomAndCRC;
    mAPI.MaterialAnimSetSpeedScale = &MaterialAnimSetSpeedScale;
    mAPI.MaterialAnimSetSpeedScaleByGeom = &MaterialAnimSetSpeedScaleByGeom;
    mAPI.MaterialAnimSetSpeedScaleByGeomAndCRC = &MaterialAnimSetSpeedScaleByGeomAndCRC;
    mAPI.MaterialAnimGetSpeedScale = &MaterialAnimGetSpeedScale;
    mAPI.MaterialAnimGetSpeedScaleByGeom = &MaterialAnimGetSpeedScaleByGeom;
    mAPI.MaterialAnimGetSpeedScaleByGeomAndCRC = &MaterialAnimGetSpeedScaleByGeomAndCRC;
    mAPI.MaterialAnimGetCount = &MaterialAnimGetCount;
    mAPI.MaterialAnimGetCountByGeom = &MaterialAnimGetCountByGeom;
    mAPI.MaterialAnimGetCountByGeomAndCRC = &MaterialAnimGetCountByGeomAndCRC;
    mAPI.SetEnableMatAnimUpdateFrequency = &SetEnableMatAnimUpdateFrequency;
    // The target is variadic, so the field must be a variadic function pointer too; the same holds
    // for MaterialSetTextSubTitle, while its VA form takes a ready va_list.
    mAPI.MaterialSetText = &MaterialSetText;
    mAPI.MaterialGetText = &MaterialGetText;
    mAPI.MaterialSetFormatedText = &MaterialSetFormatedText;
    mAPI.MaterialSetTextStyle = &MaterialSetTextStyle;
    mAPI.MaterialGetTextStyle = &MaterialGetTextStyle;
    mAPI.MaterialGetTextOffsetY = &MaterialGetTextOffsetY;
    mAPI.MaterialSetTextSubTitle = &MaterialSetTextSubTitle;
    mAPI.MaterialSetTextSubTitleVA = &MaterialSetTextSubTitleVA;
    mAPI.MaterialSetTextOffsetY = &MaterialSetTextOffsetY;
    mAPI.MaterialSetTextAlternateColor = &MaterialSetTextAlternateColor;
    mAPI.MaterialGetTextAlternateColor = &MaterialGetTextAlternateColor;
    mAPI.MaterialGetTextStringDimensions = &MaterialGetTextStringDimensions;
    mAPI.MaterialGetTextStringWidth = &MaterialGetTextStringWidth;
    mAPI.MaterialGetTextStringHeight = &MaterialGetTextStringHeight;
}
