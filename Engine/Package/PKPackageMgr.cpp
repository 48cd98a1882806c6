#include "Engine/Package/PKPackageMgr.h"

#include "Engine/GECallTrace.h"

bool PKPackageMgr::smbStandInFailMainPackage = false;

PKPackageMgr::PKPackageMgr()
{
    GECallTrace::Record("PKPackageMgr::PKPackageMgr");
}

PKPackageMgr::~PKPackageMgr()
{
    GECallTrace::Record("PKPackageMgr::~PKPackageMgr");
}

PKPackage* PKPackageMgr::LoadPackage(uint32_t index, uint32_t, uint32_t, uint32_t)
{
    GECallTrace::Record("PKPackageMgr::LoadPackage");
    if (index != kMainPackage)
        return nullptr;
    mpPackages[kMainPackage] = &mMainPackage;
    if (smbStandInFailMainPackage)
        mMainPackage.muiState.fetch_or(PKPackage::kStateFailed);
    else
        mMainPackage.muiState.fetch_or(PKPackage::kStateLoaded | PKPackage::kStatePostInitialised);
    return &mMainPackage;
}

void PKPackageMgr::ProcessLoadQueue(bool)
{
    GECallTrace::Record("PKPackageMgr::ProcessLoadQueue");
}

void PKPackageMgr::Update(float, bool)
{
    GECallTrace::Record("PKPackageMgr::Update");
}

bool PKPackageMgr::ActivatePackage(uint32_t)
{
    GECallTrace::Record("PKPackageMgr::ActivatePackage");
    return true;
}

void PKPackageMgr::Free()
{
    GECallTrace::Record("PKPackageMgr::Free");
}

void PKPackageMgr::UpdateActiveLanguage(bool)
{
    GECallTrace::Record("PKPackageMgr::UpdateActiveLanguage");
}

PKPackage* PKPackageMgr::GetPackage(uint32_t index) const
{
    if (index >= kPackageCount)
        return nullptr;
    return mpPackages[index];
}

void PKPackageMgr::SetStandInPackage(uint32_t index, PKPackage* package)
{
    if (index < kPackageCount)
        mpPackages[index] = package;
}
