/*
 * Implements a table of plain functions through which game code works on the environments of
 * loaded packages. FindEnvironmentFromCRC turns a name CRC into a handle, and the other functions
 * take that handle back. They resolve it anew on each call, down one of two paths: to the package
 * for activation, camera masks and occluders, or to the world octree for materials, their
 * animations and their 3D texts. MaterialAnimGetHandle is the exception, since it packs two
 * numbers without a look-up. No resolved pointer is kept between calls, so a handle that has
 * stopped resolving simply gets the default answer. InitAPI must run before the table's slots can
 * be called.
 */
#include "Engine/GameLogic/GLAPIEnvironment.h"

#include <cstdarg>

#include "BaseUtils/Math/BUVector4.h"
#include "Engine/GameLogic/GLAPI3dObjWalk.h"
#include "Engine/GameLogic/GLColorBytes.h"
#include "Engine/GameLogic/GLEnvironmentHandle.h"
#include "Engine/GameLogic/GLFmtArgList.h"
#include "Engine/GameLogic/GLMaterialSwap.h"
#include "Engine/Hud/HUDTxtMgrBC.h"
#include "Engine/Resources/RZResource.h"

#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Graphics/GROctree.h"
#include "Engine/Package/PKEnvironment.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"

// Starts null and is not assigned by InitAPI, which fills mAPI; calls through it have to wait
// until it has been set.
APIEnvironment* gpAPIEnvironment = nullptr;

namespace {

// A material animation handle holds the material index in the upper 16 bits and the animation
// index in the lower 16. Both functions that build such handles must use this same shift.
constexpr unsigned kEnvMaterialAnimShift = 16;
// Materials swapped must agree on these flags.
constexpr uint32_t kSwapFlags = 0x60;
// One constant with static lifetime, so the pointer MaterialGetName hands out stays valid and must
// not be freed by the caller.
constexpr char kNoEnvMaterialName[] = "";

// The environment's world octree, or null when the handle does not resolve.
GROctree* Octree(EnvironmentHandle environment)
{
    // The record can be missing, and a record can also have no octree. Both cases come out as
    // null, so callers need a single test.
    const PKEnvironment* record = GLEnvironmentRecord(environment);
    return record != nullptr ? record->GetRenderOctree() : nullptr;
}

// Runs change on the environment's package; false when it does not resolve.
template <class Change>
bool WithPackage(EnvironmentHandle environment, Change change)
{
    // Package and index come from the same handle: 0x00020005 names environment 5 of package 2.
    // The result reports that the package was found; it says nothing about what change did with
    // the index.
    PKPackage* package = GLEnvironmentPackage(environment);
    if (package != nullptr)
        change(*package, GLEnvironmentIndex(environment));
    return package != nullptr;
}

// The lambda captures bits by value and runs before WithPackage returns, so nothing outlives the
// call.
bool Activate(EnvironmentHandle environment, uint32_t bits)
{
    return WithPackage(environment, [bits](PKPackage& p, uint32_t index) { p.ActivateEnvironment(index, bits); });
}

bool SetRenderCamMask(EnvironmentHandle environment, uint32_t mask)
{
    return WithPackage(environment, [mask](PKPackage& p, uint32_t index) { p.SetEnvRenderCamMask(index, mask); });
}

// An answer of 0 can mean an empty mask or a handle without a package; a caller that must tell
// them apart needs another check.
uint32_t GetRenderCamMask(EnvironmentHandle environment)
{
    const PKPackage* package = GLEnvironmentPackage(environment);
    return package != nullptr ? package->GetEnvRenderCamMask(GLEnvironmentIndex(environment)) : 0;
}

// The cast makes a signed -1 from the package equal to kNoIndex (0xFFFFFFFF), the same answer as
// for a missing package.
uint32_t FindOccluderIndexFromCRC(EnvironmentHandle environment, uint32_t crc)
{
    const PKPackage* package = GLEnvironmentPackage(environment);
    return package != nullptr ? uint32_t(package->FindOccluderIndexFromCRC(GLEnvironmentIndex(environment), crc))
                              : GLAPIEnvironment::kNoIndex;
}

bool OccluderRegister(EnvironmentHandle environment, uint32_t occluder)
{
    return WithPackage(environment, [occluder](PKPackage& p, uint32_t index) { p.RegisterOccluder(index, occluder); });
}

// The slot returns void, so the found or not found result of WithPackage is dropped here, unlike
// in OccluderRegister.
void OccluderUnregister(EnvironmentHandle environment, uint32_t occluder)
{
    WithPackage(environment, [occluder](PKPackage& p, uint32_t index) { p.UnregisterOccluder(index, occluder); });
}

// The draw record of a material of the environment's octree, or null.
GROctreeMaterialRecord* DrawRecord(EnvironmentHandle environment, uint32_t material)
{
    const GROctree* octree = Octree(environment);
    return octree != nullptr ? octree->GetMaterialRecord(material) : nullptr;
}

// Changes the octree's draw record and leaves the GRMaterial alone, so another record drawing with
// the same material keeps its own state.
void MaterialSetEnable(EnvironmentHandle environment, uint32_t material, bool on)
{
    if (GROctreeMaterialRecord* record = DrawRecord(environment, material))
        GLSetBits(record->mucFlags, GROctreeMaterialRecord::kFlagPresent, on);
}

// The record of material draws with other when both exist and agree on
// the swap property and on the lighting flags.
void MaterialSwap(EnvironmentHandle environment, uint32_t material, uint32_t other)
{
    // The octree is resolved once and used for the record and both materials, so the three
    // pointers belong to the same environment.
    const GROctree* octree = Octree(environment);
    GROctreeMaterialRecord* record = octree != nullptr ? octree->GetMaterialRecord(material) : nullptr;
    GRMaterial* a = octree != nullptr ? octree->GetMaterial(material) : nullptr;
    GRMaterial* b = octree != nullptr ? octree->GetMaterial(other) : nullptr;
    // The null tests must come first, because GLSwapPropertyAgrees receives both materials by
    // reference.
    if (record == nullptr || a == nullptr || b == nullptr || !GLSwapPropertyAgrees(*a, *b))
        return;
    // Only bits 5 and 6 are compared. Flags 0x21 and 0x20 both mask to 0x20 and pass; 0x20 against
    // 0x60 differs and leaves the record as it was.
    if ((a->GetFlags() & kSwapFlags) != (b->GetFlags() & kSwapFlags))
        return;
    // The swap goes one way: the record of other is not touched, so afterwards both records can
    // draw with b. Just the pointer is stored; the material is not copied.
    record->mpMaterial = b;
}

// Sets the flag on the GRMaterial itself, not on the draw record as MaterialSetEnable does, so the
// change shows wherever that material object is used, including records pointed at it by
// MaterialSwap.
void MaterialSetAlphaWrite(EnvironmentHandle environment, uint32_t material, bool on)
{
    const GROctree* octree = Octree(environment);
    if (GRMaterial* found = octree != nullptr ? octree->GetMaterial(material) : nullptr)
        found->SetFlag(GRMaterialImp::kFlagAlphaWrite, on);
}

// The pointer tells whether the material exists: null means no octree or no such material, and an
// existing one gives the shared constant. The text does not identify the material.
const char* MaterialGetName(EnvironmentHandle environment, uint32_t material)
{
    const GROctree* octree = Octree(environment);
    return octree != nullptr && octree->GetMaterial(material) != nullptr ? kNoEnvMaterialName : nullptr;
}

void MaterialSetTextStyle(EnvironmentHandle environment, uint32_t material, ResourceHandle style)
{
    const GROctree* octree = Octree(environment);
    if (GRMaterial* found = octree != nullptr ? octree->GetMaterial(material) : nullptr)
        found->SetTextStyle(style);
}

// A missing octree, a missing material and a material without a style all give kNoResourceHandle.
ResourceHandle MaterialGetTextStyle(EnvironmentHandle environment, uint32_t material)
{
    const GROctree* octree = Octree(environment);
    const GRMaterial* found = octree != nullptr ? octree->GetMaterial(material) : nullptr;
    const RZResource* style = found != nullptr ? found->GetTextStyle() : nullptr;
    return style != nullptr ? style->GetHandle() : kNoResourceHandle;
}

// The material's 3D text, when the material is in range and has one.
Text3DInfo* TextOf(EnvironmentHandle environment, uint32_t material)
{
    const GROctreeMaterialRecord* record = DrawRecord(environment, material);
    return record != nullptr ? record->mpText : nullptr;
}

// An unknown material, a material without text or a colour index of kColours or more is ignored,
// which keeps the write inside the colours array.
void MaterialSetTextAlternateColor(EnvironmentHandle environment, uint32_t material, uint32_t color,
                                   const BUVector4& value)
{
    Text3DInfo* text = TextOf(environment, material);
    if (text == nullptr || color >= Text3DInfo::kColours)
        return;
    // BUVector4 has named components; copying them to an array lets the loop pair x, y, z and w
    // with entries 0 to 3 of the colour.
    const float components[4] = {value.x, value.y, value.z, value.w};
    // Each component goes to a byte and back before it is stored, so the text holds a value a byte
    // can express, which may differ slightly from the one passed in.
    for (unsigned i = 0; i < 4; ++i)
        text->colours[color][i] = GLByteToColor(GLColorToByte(components[i]));
}

// On any failure out is left untouched and nothing is reported, so the caller should set it to a
// usable value beforehand.
void MaterialGetTextAlternateColor(EnvironmentHandle environment, uint32_t material, uint32_t color, BUVector4& out)
{
    const Text3DInfo* text = TextOf(environment, material);
    if (text == nullptr || color >= Text3DInfo::kColours)
        return;
    const float* c = text->colours[color];
    // Reading applies the same byte conversion as MaterialSetTextAlternateColor, so colours stored
    // by other code also come back in byte steps.
    out = BUVector4(GLByteToColor(GLColorToByte(c[0])), GLByteToColor(GLColorToByte(c[1])),
                    GLByteToColor(GLColorToByte(c[2])), GLByteToColor(GLColorToByte(c[3])));
}

// Needs no handle, as it is where handles come from. Before the package manager exists the answer
// is kNoEnvironment.
EnvironmentHandle FindEnvironmentFromCRC(uint32_t crc)
{
    return gpPackageMgrPtr != nullptr ? gpPackageMgrPtr->FindEnvironment(crc) : GLAPIEnvironment::kNoEnvironment;
}

uint32_t FindMaterialIndexFromCRC(EnvironmentHandle environment, uint32_t crc)
{
    const GROctree* octree = Octree(environment);
    return octree != nullptr ? uint32_t(octree->FindMaterialIndexFromCRC(crc)) : GLAPIEnvironment::kNoIndex;
}

MaterialAnimHandle FindMaterialAnimHandleFromCRC(EnvironmentHandle environment, uint32_t material, uint32_t crc)
{
    const GROctree* octree = Octree(environment);
    const GRMaterial* found = octree != nullptr ? octree->GetMaterial(material) : nullptr;
    if (found == nullptr)
        return GLAPIEnvironment::kNoIndex;
    // The shift binds tighter than the OR. If the animation look-up gives -1, the cast sets all 32
    // bits and the OR yields kNoIndex whatever the material, so a miss looks the same as for a
    // missing material.
    return material << kEnvMaterialAnimShift | uint32_t(found->FindMatAnimIndexFromCRC(crc));
}

// The material argument is unnamed and ignored: the octree receives just the packed handle, whose
// upper half carries the material. Without an octree the answer is 0.
int MaterialAnimPlay(EnvironmentHandle environment, uint32_t, MaterialAnimHandle anim, uint32_t flags,
                     GameObjHandle target, GetObjParams* params)
{
    GROctree* octree = Octree(environment);
    return octree != nullptr ? octree->MaterialAnimPlay(anim, flags, target, params) : 0;
}

// True means that the environment has an octree. The material index is passed on unchecked by this
// function, so the result does not confirm that an animation was paused. Stop, SetTime and
// SetSpeedScale answer in the same way.
bool MaterialAnimPause(EnvironmentHandle environment, uint32_t material, bool pause)
{
    GROctree* octree = Octree(environment);
    if (octree != nullptr)
        octree->MaterialAnimPause(material, pause);
    return octree != nullptr;
}

bool MaterialAnimStop(EnvironmentHandle environment, uint32_t material)
{
    GROctree* octree = Octree(environment);
    if (octree != nullptr)
        octree->MaterialAnimStop(material);
    return octree != nullptr;
}

// A duration of 0 is also the answer for a handle without an octree, so test for it before
// dividing by it.
float MaterialAnimGetDuration(EnvironmentHandle environment, uint32_t material)
{
    const GROctree* octree = Octree(environment);
    return octree != nullptr ? octree->MaterialAnimGetDuration(material) : 0.0f;
}

bool MaterialAnimSetTime(EnvironmentHandle environment, uint32_t material, float time)
{
    GROctree* octree = Octree(environment);
    if (octree != nullptr)
        octree->MaterialAnimSetTime(material, time);
    return octree != nullptr;
}

bool MaterialAnimSetSpeedScale(EnvironmentHandle environment, uint32_t material, float speed)
{
    GROctree* octree = Octree(environment);
    if (octree != nullptr)
        octree->MaterialAnimSetSpeedScale(material, speed);
    return octree != nullptr;
}

// Gives 0, not a neutral 1, when there is no octree.
float MaterialAnimGetSpeedScale(EnvironmentHandle environment, uint32_t material)
{
    const GROctree* octree = Octree(environment);
    return octree != nullptr ? octree->MaterialAnimGetSpeedScale(material) : 0.0f;
}

// The variable arguments are the values for the string's format and must match it in number and
// type. As with any C variadic call, a float arrives as a double.
bool MaterialSetText(EnvironmentHandle environment, uint32_t material, StringHandle string, ...)
{
    GROctree* octree = Octree(environment);
    // Leaving before va_start keeps va_start and va_end paired on both paths.
    if (octree == nullptr)
        return false;
    va_list arguments;
    va_start(arguments, string);
    GLFmtArgList list;
    // Read has to take the values out before va_end, after which arguments may no longer be used.
    // The list itself stays alive until SetText has returned.
    list.Read(string, 0, false, arguments);
    va_end(arguments);
    octree->SetText(material, string, list.Get(), false);
    return true;
}

// When this returns false, out has not been written, not even with a terminator, so check the
// result before reading the buffer.
bool MaterialGetText(EnvironmentHandle environment, uint32_t material, char16_t* out, uint32_t max)
{
    const GROctree* octree = Octree(environment);
    if (octree != nullptr)
        octree->GetText(material, out, max);
    return octree != nullptr;
}

// Material indices run below this count; 0 covers both an empty octree and an unresolved handle,
// so a loop over it simply does not run.
uint32_t MaterialGetCount(EnvironmentHandle environment)
{
    const GROctree* octree = Octree(environment);
    return octree != nullptr ? octree->GetMaterialCount() : 0;
}

// Takes finished UTF-16 text, where MaterialSetText takes a string handle and the values to format
// into it.
bool MaterialSetFormatedText(EnvironmentHandle environment, uint32_t material, const char16_t* text)
{
    GROctree* octree = Octree(environment);
    if (octree != nullptr)
        octree->SetFormatedText(material, text);
    return octree != nullptr;
}

uint32_t MaterialAnimGetCount(EnvironmentHandle environment, uint32_t material)
{
    const GROctree* octree = Octree(environment);
    return octree != nullptr ? octree->MaterialAnimGetCount(material) : 0;
}

// Pure arithmetic: material 3 and animation 2 give 0x00030002. The environment is ignored and
// neither index is checked, so anim must stay below 0x10000 or it would spill into the material
// half.
MaterialAnimHandle MaterialAnimGetHandle(EnvironmentHandle, uint32_t material, uint32_t anim)
{
    return material << kEnvMaterialAnimShift | anim;
}

} // namespace

// Slots are assigned by name, so the order here is free; the layout callers depend on is set by
// APIEnvironment_SLOTS.
void GLAPIEnvironment::InitAPI()
{
    mAPI.FindEnvironmentFromCRC = &FindEnvironmentFromCRC;
    mAPI.Activate = &Activate;
    // No function here serves this slot, so it gets the shared GLAPINotInit. Its template
    // arguments repeat the slot's return and parameter types, which the assignment requires.
    mAPI.GetRenderBox = &GLAPINotInit<void, EnvironmentHandle, BUBox&>;
    mAPI.SetRenderCamMask = &SetRenderCamMask;
    mAPI.GetRenderCamMask = &GetRenderCamMask;
    mAPI.MaterialSetEnable = &MaterialSetEnable;
    mAPI.MaterialSwap = &MaterialSwap;
    mAPI.MaterialSetAlphaWrite = &MaterialSetAlphaWrite;
    mAPI.MaterialSetTextStyle = &MaterialSetTextStyle;
    mAPI.MaterialGetTextStyle = &MaterialGetTextStyle;
    mAPI.MaterialSetTextAlternateColor = &MaterialSetTextAlternateColor;
    mAPI.MaterialGetTextAlternateColor = &MaterialGetTextAlternateColor;
    mAPI.FindOccluderIndexFromCRC = &FindOccluderIndexFromCRC;
    mAPI.OccluderRegister = &OccluderRegister;
    mAPI.OccluderUnregister = &OccluderUnregister;
    mAPI.MaterialGetName = &MaterialGetName;
    mAPI.FindMaterialIndexFromCRC = &FindMaterialIndexFromCRC;
    mAPI.FindMaterialAnimHandleFromCRC = &FindMaterialAnimHandleFromCRC;
    mAPI.MaterialAnimPlay = &MaterialAnimPlay;
    mAPI.MaterialAnimPause = &MaterialAnimPause;
    mAPI.MaterialAnimStop = &MaterialAnimStop;
    mAPI.MaterialAnimGetDuration = &MaterialAnimGetDuration;
    mAPI.MaterialAnimSetTime = &MaterialAnimSetTime;
    mAPI.MaterialAnimSetSpeedScale = &MaterialAnimSetSpeedScale;
    mAPI.MaterialAnimGetSpeedScale = &MaterialAnimGetSpeedScale;
    // The slot is declared with an ellipsis too. Both sides must stay variadic, as calling a
    // variadic function through another pointer type is undefined.
    mAPI.MaterialSetText = &MaterialSetText;
    mAPI.MaterialGetText = &MaterialGetText;
    mAPI.MaterialGetCount = &MaterialGetCount;
    mAPI.MaterialSetFormatedText = &MaterialSetFormatedText;
    mAPI.MaterialAnimGetCount = &MaterialAnimGetCount;
    mAPI.MaterialAnimGetHandle = &MaterialAnimGetHandle;
}
