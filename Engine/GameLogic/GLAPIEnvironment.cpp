#include "Engine/GameLogic/GLAPIEnvironment.h"

#include <cstdarg>

#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Graphics/GROctree.h"
#include "Engine/Package/PKEnvironment.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"

APIEnvironment* gpAPIEnvironment = nullptr;

namespace {

// Handles at or past this are never environments.
constexpr EnvironmentHandle kFirstBadHandle = 0x10000000;
constexpr uint32_t kIndexMask = (1u << PKPackageBC::kEnvironmentShift) - 1;
constexpr unsigned kMaterialShift = 16;

// The environment's world octree, or null when the handle does not resolve.
GROctree* Octree(EnvironmentHandle environment)
{
    if (environment >= kFirstBadHandle || gpPackageMgrPtr == nullptr)
        return nullptr;
    const PKPackage* package = gpPackageMgrPtr->GetPackage(environment >> PKPackageBC::kEnvironmentShift);
    const PKEnvironment* record = package != nullptr ? package->GetEnvironment(environment & kIndexMask) : nullptr;
    return record != nullptr ? record->GetRenderOctree() : nullptr;
}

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
    return material << kMaterialShift | uint32_t(found->FindMatAnimIndexFromCRC(crc));
}

int MaterialAnimPlay(EnvironmentHandle environment, uint32_t, MaterialAnimHandle anim, uint32_t flags,
                     GameObjHandle target, GetObjParams* params)
{
    GROctree* octree = Octree(environment);
    return octree != nullptr ? octree->MaterialAnimPlay(anim, flags, target, params) : 0;
}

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

float MaterialAnimGetSpeedScale(EnvironmentHandle environment, uint32_t material)
{
    const GROctree* octree = Octree(environment);
    return octree != nullptr ? octree->MaterialAnimGetSpeedScale(material) : 0.0f;
}

bool MaterialSetText(EnvironmentHandle environment, uint32_t material, StringHandle string, ...)
{
    GROctree* octree = Octree(environment);
    if (octree == nullptr)
        return false;
    va_list arguments;
    va_start(arguments, string);
    octree->SetText(material, string, arguments, false);
    va_end(arguments);
    return true;
}

bool MaterialGetText(EnvironmentHandle environment, uint32_t material, char16_t* out, uint32_t max)
{
    const GROctree* octree = Octree(environment);
    if (octree != nullptr)
        octree->GetText(material, out, max);
    return octree != nullptr;
}

uint32_t MaterialGetCount(EnvironmentHandle environment)
{
    const GROctree* octree = Octree(environment);
    return octree != nullptr ? octree->GetMaterialCount() : 0;
}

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

MaterialAnimHandle MaterialAnimGetHandle(EnvironmentHandle, uint32_t material, uint32_t anim)
{
    return material << kMaterialShift | anim;
}

} // namespace

void GLAPIEnvironment::InitAPI()
{
    mAPI.FindEnvironmentFromCRC = &FindEnvironmentFromCRC;
    mAPI.FindMaterialIndexFromCRC = &FindMaterialIndexFromCRC;
    mAPI.FindMaterialAnimHandleFromCRC = &FindMaterialAnimHandleFromCRC;
    mAPI.MaterialAnimPlay = &MaterialAnimPlay;
    mAPI.MaterialAnimPause = &MaterialAnimPause;
    mAPI.MaterialAnimStop = &MaterialAnimStop;
    mAPI.MaterialAnimGetDuration = &MaterialAnimGetDuration;
    mAPI.MaterialAnimSetTime = &MaterialAnimSetTime;
    mAPI.MaterialAnimSetSpeedScale = &MaterialAnimSetSpeedScale;
    mAPI.MaterialAnimGetSpeedScale = &MaterialAnimGetSpeedScale;
    mAPI.MaterialSetText = &MaterialSetText;
    mAPI.MaterialGetText = &MaterialGetText;
    mAPI.MaterialGetCount = &MaterialGetCount;
    mAPI.MaterialSetFormatedText = &MaterialSetFormatedText;
    mAPI.MaterialAnimGetCount = &MaterialAnimGetCount;
    mAPI.MaterialAnimGetHandle = &MaterialAnimGetHandle;
}
