// The shadow, halo, soft-body and colour-key slots of the 3dObj family.
#include <bit>
#include <cstring>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPI3dObjWalk.h"
#include "Engine/GameLogic/GLColorBytes.h"
#include "Engine/GameLogic/GLHeldResource.h"
#include "Engine/GameLogic/HaloParams.h"
#include "Engine/GameLogic/Shadow3dObjParams.h"
#include "Engine/GameObj/GO3dObjAdvanced.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/Shadows/GR3dObjShadowsMgr.h"
#include "Engine/Graphics/Shadows/GRLightShadowsMgr.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "Engine/Resources/RZTexture.h"

namespace {

using Params = GOShadowSourceParams;

// Halo flag bits.
constexpr uint8_t kHaloSecond = 0x2;
// The three halo bits live in one byte of the object. HaloParamsSet rewrites the whole byte, so
// any other bit stored there would be lost.
constexpr uint8_t kHaloThird = 0x4;

// Shadow flag bits the records carry.
constexpr uint32_t kThird = 0x4;
constexpr uint32_t kBoneCentred = 0x80;
constexpr uint32_t kShadowMapCaster = 0x10000;
// The orientation, rendering and blend fields are two bits wide each and may hold patterns that
// their tables don't list. EnumOf and FlagsOf decide what happens then.
constexpr uint32_t kOrientationBits = 0x18;
constexpr uint32_t kRenderingBits = 0x60;
constexpr uint32_t kBlendBits = 0x300;
constexpr unsigned kNumberShift = 29;
constexpr uint32_t kNumberMask = 0x7;
// Bits 0 to 9 and 29 to 31 come from the record; 10 to 28 are kept.
constexpr uint32_t kRecordBits = 0xE00003FFu;
// The index into each of these tables is the record's value and the entry is the pattern in the
// flag word, so reordering a table changes what callers' numbers mean.
constexpr uint32_t kOrientations[Shadow3dObjParams::kOrientations] = {0x8, 0x10, 0x18};
// The order is not numeric: record value 0 is 0x40 and value 1 is 0x20.
constexpr uint32_t kRenderings[Shadow3dObjParams::kRenderings] = {0x40, 0x20, 0x60};
constexpr uint32_t kBlends[Shadow3dObjParams::kBlends] = {0x100, 0x200};
// The shadow-map value of a record too short to carry one.
constexpr uint8_t kNoShadowMapValue = 255;
// Where the record's floats live among the loaded values.
constexpr unsigned kTextureFloat = 0, kNextFloat = 1, kFirstOfSix = 2;
// The length in floats of an object's colorKeys array. The index checks and the bulk copy both
// rely on it.
constexpr unsigned kColorKeys = 16;
constexpr float kNoColorKey = -1.0f;

// The object's parameters as drawn (an instance's are its source's).
Params ShadowParamsOf(const GO3dObj& object)
{
    // Returned by value, so a setter edits a copy and has to store it back. An object without
    // source info starts from value-initialised parameters.
    return object.sourceInfo != nullptr ? object.sourceInfo->shadowParams : Params{};
}

template <size_t N>
uint8_t EnumOf(uint32_t flags, uint32_t bits, const uint32_t (&table)[N])
{
    // Searches the table for the masked pattern. Rendering flags of 0x20 match the second entry
    // and give 1.
    for (size_t i = 0; i < N; ++i) {
        if ((flags & bits) == table[i])
            return uint8_t(i);
    }
    // A pattern outside the table, such as an empty field, reads as 0 and can't be told from the
    // first entry.
    return 0;
}

// An enumeration past its table keeps the field's current bits.
template <size_t N>
uint32_t FlagsOf(uint8_t value, uint32_t bits, uint32_t old, const uint32_t (&table)[N])
{
    // With old orientation bits of 0x10, a value of 2 gives 0x18, while a value of 5 leaves 0x10
    // in place.
    return value < N ? table[value] : old & bits;
}

void HaloParamsGet(GameObjHandle handle, GetObjParams* params, HaloParams& out)
{
    // Reads the first object only. Without one the record is still filled: flags off, colour black
    // and a strength of 1.
    const GO3dObj* object = GLFirst3dObj(handle, params);
    out.tag = HaloParams::kTag;
    out.size = sizeof(HaloParams);
    const uint8_t flags = object != nullptr ? object->haloFlags : 0;
    out.on = (flags & GO3dObjBC::kHaloShown) != 0;
    out.second = (flags & kHaloSecond) != 0;
    out.third = (flags & kHaloThird) != 0;
    out.red = object != nullptr ? GLByteToColor(object->haloColor[0]) : 0.0f;
    out.green = object != nullptr ? GLByteToColor(object->haloColor[1]) : 0.0f;
    out.blue = object != nullptr ? GLByteToColor(object->haloColor[2]) : 0.0f;
    out.value = object != nullptr ? object->haloStrength : 1.0f;
}

// A registered object joins or leaves the haloed list as the first two
// flags ask for a halo.
void HaloParamsSet(GameObjHandle handle, GetObjParams* params, const HaloParams& in)
{
    const uint8_t flags =
        uint8_t((in.on ? GO3dObjBC::kHaloShown : 0) | (in.second ? kHaloSecond : 0) | (in.third ? kHaloThird : 0));
    // Flags and colour are converted once, before the walk, since each object gets the same bytes.
    const uint8_t colour[3] = {GLScaleToByte(in.red), GLScaleToByte(in.green), GLScaleToByte(in.blue)};
    GLForEach3dObj(handle, params, [&](GO3dObj& object) {
        // The old listing state has to be read before haloFlags is overwritten below, or a change
        // would never be seen.
        const bool wanted = (object.haloFlags & GO3dObjBC::kHaloListed) != 0;
        const bool wants = (flags & GO3dObjBC::kHaloListed) != 0;
        std::memcpy(object.haloColor, colour, sizeof(colour));
        object.haloFlags = flags;
        object.haloStrength = in.value;
        // An unregistered object only stores its new flags. The list is touched on a real change,
        // so repeating the same call neither adds nor removes the object twice.
        if (!GLIsRegistered(object) || gpGraphicsMgrPtr == nullptr || wanted == wants)
            return;
        if (wants)
            gpGraphicsMgrPtr->AddHaloedObj(&object);
        else
            gpGraphicsMgrPtr->RemoveHaloedObj(&object);
    });
}

void FillShadowRecord(const Params& p, Shadow3dObjParams& out)
{
    // Starts from a fresh record, so nothing of an earlier object or of the caller's values shows
    // through.
    out = Shadow3dObjParams{};
    out.receiver = (p.flags & Params::kFlagReceiver) != 0;
    out.on = (p.flags & Params::kFlagOn) != 0;
    out.orientation = EnumOf(p.flags, kOrientationBits, kOrientations);
    out.firstWord = p.param;
    out.secondWord = p.bone;
    out.boneCentred = (p.flags & kBoneCentred) != 0;
    out.firstFloat = p.value;
    out.rendering = EnumOf(p.flags, kRenderingBits, kRenderings);
    // The number sits in the top three bits: flags of 0xA0000000 give 5.
    out.number = (p.flags >> kNumberShift) & kNumberMask;
    out.secondByte = p.lod;
    out.texture = p.textureHandle;
    out.textureFloat = p.values[kTextureFloat];
    // Only the exact pattern 0x200 reads as 1. Both 0x100 and an unlisted pattern such as 0x300
    // read as 0.
    out.blend = (p.flags & kBlendBits) == kBlends[1] ? 1 : 0;
    out.nextFloat = p.values[kNextFloat];
    out.third = (p.flags & kThird) != 0;
    for (unsigned i = 0; i < Shadow3dObjParams::kFloats; ++i)
        out.floats[i] = p.values[kFirstOfSix + i];
}

void Shadow3dObjParamsGet(GameObjHandle handle, GetObjParams* params, Shadow3dObjParams& out)
{
    // Each object visited refills the same record, so the last one visited is what the caller
    // sees. If none is visited, the record is left as it was.
    GLForEach3dObj(handle, params, [&out](GO3dObj& object) { FillShadowRecord(ShadowParamsOf(object), out); });
}

uint32_t ShadowFlagsFrom(const Shadow3dObjParams& in, uint32_t old)
{
    // Clears what the record supplies and keeps the rest, among it kShadowMapCaster at bit 16,
    // which ShadowMapShadowParamsSet owns.
    uint32_t flags = old & ~kRecordBits;
    flags |= (in.receiver ? Params::kFlagReceiver : 0) | (in.on ? Params::kFlagOn : 0) |
             (in.boneCentred ? kBoneCentred : 0) | (in.third ? kThird : 0);
    // The fields were cleared above, so FlagsOf needs the old word to restore one whose record
    // value is out of range.
    flags |= FlagsOf(in.orientation, kOrientationBits, old, kOrientations);
    flags |= FlagsOf(in.rendering, kRenderingBits, old, kRenderings);
    flags |= FlagsOf(in.blend, kBlendBits, old, kBlends);
    // Only the low three bits of the number fit: 9 is stored as 1.
    return flags | (in.number & kNumberMask) << kNumberShift;
}

// The texture changes hands: the old one's discardable data goes first and
// the new one's comes after, both only while the object is registered.
void SwapShadowTexture(GO3dObj& object, Params& p, ResourceHandle handle)
{
    const bool registered = GLIsRegistered(object);
    // This must run while p still holds the old texture pointer, which is replaced a few lines
    // below.
    if (registered && p.texture != nullptr && gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->ReleaseDiscardableData(p.texture, false);
    const GLHeldResource texture(handle, CM_RESOURCE_TEXTURE);
    // Handle and pointer are replaced together so that the stored parameters never pair one
    // texture's handle with another's pointer.
    p.textureHandle = handle;
    p.texture = texture.As<RZTexture>();
    // Stores the whole of p, not just the texture. For Shadow3dObjParamsSet this is the one place
    // where its other edits reach the object.
    object.SetShadowSourceParams(p);
    if (registered && p.texture != nullptr && gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->AcquireDiscardableData(p.texture, RZ_DISCARDABLE_PRIORITY_LOW, false);
}

void FollowReceiving(GO3dObj& object, bool was, bool is)
{
    // Equal states are skipped so that a receiver is not added twice or removed when it was never
    // added.
    if (!GLIsRegistered(object) || gp3dObjShadowsMgr == nullptr || was == is)
        return;
    if (is)
        gp3dObjShadowsMgr->AddReceiver(&object);
    else
        gp3dObjShadowsMgr->RemoveReceiver(&object);
}

void Shadow3dObjParamsSet(GameObjHandle handle, GetObjParams* params, const Shadow3dObjParams& in)
{
    GLForEach3dObj(handle, params, [&in](GO3dObj& object) {
        Params p = ShadowParamsOf(object);
        // Taken before the flags are rebuilt, because FollowReceiving at the end needs the earlier
        // state to compare with.
        const bool received = (p.flags & Params::kFlagReceiver) != 0;
        p.flags = ShadowFlagsFrom(in, p.flags);
        p.param = in.firstWord;
        p.bone = in.secondWord;
        p.value = in.firstFloat;
        // Only the low eight bits survive the cast.
        p.lod = uint8_t(in.secondByte);
        p.values[kTextureFloat] = in.textureFloat;
        p.values[kNextFloat] = in.nextFloat;
        for (unsigned i = 0; i < Shadow3dObjParams::kFloats; ++i)
            p.values[kFirstOfSix + i] = in.floats[i];
        // Every other field of p has to be set by now, since this call stores them all.
        SwapShadowTexture(object, p, in.texture);
        // Comes after the swap, so that the object already holds its new shadow parameters.
        object.UpdateShadowClipping();
        FollowReceiving(object, received, (p.flags & Params::kFlagReceiver) != 0);
    });
}

void LightShadowParamsGet(GameObjHandle handle, GetObjParams* params, LightShadowParams& out)
{
    // As with the shadow record, the last object visited decides the result, and no object leaves
    // the record untouched.
    GLForEach3dObj(handle, params, [&out](GO3dObj& object) {
        const Params p = ShadowParamsOf(object);
        out.casts = (p.flags & Params::kFlagCaster) != 0;
        out.value = p.lightShadowValue;
    });
}

void LightShadowParamsSet(GameObjHandle handle, GetObjParams* params, const LightShadowParams& in)
{
    GLForEach3dObj(handle, params, [&in](GO3dObj& object) {
        Params p = ShadowParamsOf(object);
        // The old caster bit is kept aside before GLSetBits changes it, so the manager is told
        // only about a change.
        const bool cast = (p.flags & Params::kFlagCaster) != 0;
        GLSetBits(p.flags, Params::kFlagCaster, in.casts != 0);
        p.lightShadowValue = in.value;
        object.SetShadowSourceParams(p);
        const bool casts = in.casts != 0;
        // The parameters are already stored at this point. An unregistered object keeps the new
        // bit without joining the caster list.
        if (!GLIsRegistered(object) || gpLightShadowsMgr == nullptr || cast == casts)
            return;
        if (casts)
            gpLightShadowsMgr->AddCaster(&object);
        else
            gpLightShadowsMgr->RemoveCaster(&object);
    });
}

void ShadowMapShadowParamsGet(GameObjHandle handle, GetObjParams* params, ShadowMapShadowParams& out)
{
    GLForEach3dObj(handle, params, [&out](GO3dObj& object) {
        const Params p = ShadowParamsOf(object);
        out.casts = (p.flags & kShadowMapCaster) != 0;
        // The caller must set size before the call, because it decides whether the record has room
        // for the value.
        if (out.size == ShadowMapShadowParams::kFullSize)
            out.value = p.paramByte;
    });
}

void ShadowMapShadowParamsSet(GameObjHandle handle, GetObjParams* params, const ShadowMapShadowParams& in)
{
    GLForEach3dObj(handle, params, [&in](GO3dObj& object) {
        Params p = ShadowParamsOf(object);
        // A short record does not preserve the stored value but resets it to 255.
        p.paramByte = in.size == ShadowMapShadowParams::kFullSize ? in.value : kNoShadowMapValue;
        GLSetBits(p.flags, kShadowMapCaster, in.casts != 0);
        // Storing the parameters is all that happens here: unlike the light-shadow setter, this
        // one updates no caster list.
        object.SetShadowSourceParams(p);
    });
}

void SetObjectSoftBodyInterpolation(GameObjHandle handle, GetObjParams* params, float value)
{
    const float clamped = GLClampUnit(value);
    GLForEach3dObj(handle, params, [clamped](GO3dObj& object) {
        // The advanced block is created on demand, so setting a value can allocate. An object that
        // gets none is passed over.
        if (GO3dObjAdvanced* advanced = object.GetOrCreateAdvanced())
            advanced->softBodyInterpolation = clamped;
    });
}

float GetObjectSoftBodyInterpolation(GameObjHandle handle, GetObjParams* params)
{
    const GO3dObj* object = GLFirst3dObj(handle, params);
    // No object reads as 1, whereas an object that has no advanced block yet reads as 0.
    if (object == nullptr)
        return 1.0f;
    return object->advanced != nullptr ? object->advanced->softBodyInterpolation : 0.0f;
}

void SetColorKeyIndex(GameObjHandle handle, GetObjParams* params, uint32_t index, float value)
{
    // The index is unsigned, so a negative number passed by a caller wraps to a large one and is
    // refused here too.
    if (index >= kColorKeys)
        return;
    GLForEach3dObj(handle, params, [index, value](GO3dObj& object) {
        // Keys are written only where the object already has an array, and none is created here.
        if (object.colorKeys != nullptr)
            object.colorKeys[index] = value;
    });
}

float GetColorKeyIndex(GameObjHandle handle, GetObjParams* params, uint32_t index)
{
    const GO3dObj* object = GLFirst3dObj(handle, params);
    // A missing object, a missing array and a bad index all give -1, the same as a stored key of
    // -1. HasColorKey tells whether the array exists.
    if (object == nullptr || object->colorKeys == nullptr || index >= kColorKeys)
        return kNoColorKey;
    return object->colorKeys[index];
}

void SetColorKeyIndices(GameObjHandle handle, GetObjParams* params, const float* values)
{
    if (values == nullptr)
        return;
    GLForEach3dObj(handle, params, [values](GO3dObj& object) {
        // The source must hold all 16 floats, as its length is not passed and can't be checked.
        if (object.colorKeys != nullptr)
            std::memcpy(object.colorKeys, values, kColorKeys * sizeof(float));
    });
}

bool HasColorKey(GameObjHandle handle, GetObjParams* params)
{
    const GO3dObj* object = GLFirst3dObj(handle, params);
    return object != nullptr && object->colorKeys != nullptr;
}

} // namespace

// Points this group's slots of the API table at the functions above. Each assignment needs the
// function's signature to match its slot, so changing one means changing the other.
void GLAPI3dObj::InitShadowSlots()
{
    // The two see-through slots get the shared GLAPINotInit function, instantiated with the slot's
    // own argument types.
    mAPI.SeeThroughEnvParamsGet = &GLAPINotInit<void, GameObjHandle, GetObjParams*, SeeThroughEnvParams&>;
    mAPI.SeeThroughEnvParamsSet = &GLAPINotInit<void, GameObjHandle, GetObjParams*, const SeeThroughEnvParams&>;
    mAPI.HaloParamsGet = &HaloParamsGet;
    mAPI.HaloParamsSet = &HaloParamsSet;
    mAPI.Shadow3dObjParamsGet = &Shadow3dObjParamsGet;
    mAPI.Shadow3dObjParamsSet = &Shadow3dObjParamsSet;
    mAPI.LightShadowParamsGet = &LightShadowParamsGet;
    mAPI.LightShadowParamsSet = &LightShadowParamsSet;
    mAPI.ShadowMapShadowParamsGet = &ShadowMapShadowParamsGet;
    mAPI.ShadowMapShadowParamsSet = &ShadowMapShadowParamsSet;
    mAPI.SetObjectSoftBodyInterpolation = &SetObjectSoftBodyInterpolation;
    mAPI.GetObjectSoftBodyInterpolation = &GetObjectSoftBodyInterpolation;
    mAPI.SetColorKeyIndex = &SetColorKeyIndex;
    mAPI.GetColorKeyIndex = &GetColorKeyIndex;
    mAPI.SetColorKeyIndices = &SetColorKeyIndices;
    mAPI.HasColorKey = &HasColorKey;
}
