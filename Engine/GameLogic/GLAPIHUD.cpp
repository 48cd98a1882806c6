#include "Engine/GameLogic/GLAPIHUD.h"

#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"

APIHUD* gpAPIHUD = nullptr;

void GLAPIHUD::InitAPI() {}

namespace {

// A package string: package in bits 20 and up, table in 16 to 19, string in 0 to 15.
constexpr uint32_t kFirstPackageString = 0x100000;
constexpr uint32_t kPackageShift = 20;
constexpr uint32_t kTableShift = 16;
constexpr uint32_t kTableMask = 0xF;
constexpr uint32_t kStringMask = 0xFFFF;

const PKPackage* StringPackage(uint32_t string)
{
    if (gpPackageMgrPtr == nullptr)
        return nullptr;
    const PKPackage* package = gpPackageMgrPtr->GetPackage(string >> kPackageShift);
    return package != nullptr && !package->IsLoading() ? package : nullptr;
}

} // namespace

uint32_t GLAPIHUD::SubTitleGetSubStringCount(uint32_t string)
{
    if (string < kFirstPackageString)
        return gpAudioBankMgrPtr != nullptr ? gpAudioBankMgrPtr->GetStreamingSubStringCount(string) : 0;
    const PKPackage* package = StringPackage(string);
    return package != nullptr ? package->GetSubStringCount((string >> kTableShift) & kTableMask, string & kStringMask)
                              : 0;
}

void GLAPIHUD::SubTitleGetSubStringTimes(uint32_t string, uint32_t index, float* start, float* end)
{
    float first = 0.0f;
    float last = 0.0f;
    if (string < kFirstPackageString) {
        if (gpAudioBankMgrPtr != nullptr)
            gpAudioBankMgrPtr->GetStreamingSubStringTimes(string, index, first, last);
    } else {
        const PKPackage* package = StringPackage(string);
        if (package == nullptr)
            return;
        package->GetSubStringTimes((string >> kTableShift) & kTableMask, string & kStringMask, index, first, last);
    }
    if (start != nullptr)
        *start = first;
    if (end != nullptr)
        *end = last;
}
