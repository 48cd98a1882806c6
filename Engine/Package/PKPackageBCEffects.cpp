// The package's foliage and projected decals, and what activation and the
// end of the game-object load do to its HUD windows and HUD 3D objects.
#include "Engine/Package/PKPackageBC.h"

#include <cstdio>
#include <new>

#include "Engine/Graphics/FX/3ds/GRFoliageMgrImp.h"
#include "Engine/Graphics/FX/GRFoliageInfo.h"
#include "Engine/Graphics/FX/GRProjectedDecalInfo.h"
#include "Engine/Graphics/GRDelayedRelease.h"
#include "Engine/Hud/HUD3DObj.h"
#include "Engine/Hud/HUD3DWindow.h"
#include "Engine/Hud/HUDWindow.h"
#include "Engine/Package/PKPackageMgrBC.h"

// The new set is loaded in full before mpFoliage is touched, so a failed allocation or a refused
// chunk leaves the member as it was. Running out of memory is reported and so fails the package
// load; a refused chunk only drops the new set, without a message here.
void PKPackageBC::LoadFoliage(LDChunk& chunk, BUStream& stream)
{
    auto* foliage = new (std::nothrow) GRFoliageInfo;
    if (foliage == nullptr) {
        ReportCreationFailure("foliage", 0, "no memory");
        return;
    }
    if (!foliage->Load(chunk, stream, muiIndex)) {
        delete foliage;
        return;
    }
    // Reached only once the new set has loaded. A second foliage chunk therefore replaces the
    // first set, and the old one goes through delayed release instead of being deleted on the
    // spot.
    GRReleaseDelayed(mpFoliage);
    mpFoliage = foliage;
}

// A decal set that does not fit its chunk is left out and the package loads.
void PKPackageBC::LoadProjectedDecals(LDChunk& chunk, BUStream& stream)
{
    auto* decals = new (std::nothrow) GRProjectedDecalInfo;
    if (decals == nullptr) {
        ReportCreationFailure("projected decals", 0, "no memory");
        return;
    }
    if (!decals->Load(chunk, stream)) {
        // The table entry serves only to name the package in the message; without one the message
        // shows "?".
        const PKPackageInfo* info = mManager.GetPackageInfo(muiIndex);
        std::fprintf(stderr, "PKPackage: %s: its projected decals are refused and left out\n",
                     info != nullptr ? info->szFileName : "?");
        delete decals;
        return;
    }
    GRReleaseDelayed(mpProjectedDecals);
    mpProjectedDecals = decals;
}

void PKPackageBC::ActivateHUD(bool on)
{
    for (unsigned int i = 0; i < mHUDLibs.GetWindowCount(); ++i) {
        HUDWindow* window = mHUDLibs.GetWindow(i);
        const uint32_t flags = window->GetFlags();
        // Only the active bit changes; the window's other flags, such as the visible one, keep
        // their values.
        window->SetFlags(on ? flags | HUDWindow::kFlagActive : flags & ~HUDWindow::kFlagActive);
        // The shown object may have been made again since the window bound it.
        if (HUD3DWindow* view = window->Get3DAttribute(); on && view != nullptr)
            view->SetObj(view->GetObj(), nullptr);
    }
    for (unsigned int i = 0; i < mHUDLibs.Get3DObjCount(); ++i) {
        HUD3DObj* object = mHUDLibs.Get3DObj(i);
        const uint32_t flags = object->GetFlags();
        object->SetFlags(on ? flags | HUD3DObj::kFlagActive : flags & ~HUD3DObj::kFlagActive);
    }
}

// Foliage goes through the global manager and is skipped while there is none; decals register
// themselves, so a missing foliage manager does not hold them back.
void PKPackageBC::RegisterEffects(bool on)
{
    if (mpFoliage != nullptr && gpFoliageMgrPtr != nullptr) {
        if (on)
            gpFoliageMgrPtr->Register(mpFoliage);
        else
            gpFoliageMgrPtr->Unregister(mpFoliage);
    }
    if (mpProjectedDecals == nullptr)
        return;
    if (on)
        mpProjectedDecals->Register();
    else
        mpProjectedDecals->Unregister();
}

// The mask reaches only the sets present at the time of the call.
void PKPackageBC::ApplyEffectsRenderCamMask(unsigned int mask)
{
    if (mpFoliage != nullptr)
        mpFoliage->SetRenderCamMask(mask);
    if (mpProjectedDecals != nullptr)
        mpProjectedDecals->SetRenderCamMask(mask);
}

void PKPackageBC::ResolveHUD()
{
    for (unsigned int i = 0; i < mHUDLibs.GetWindowCount(); ++i)
        mHUDLibs.GetWindow(i)->ResolveCRC();
    for (unsigned int i = 0; i < mHUDLibs.Get3DObjCount(); ++i)
        mHUDLibs.Get3DObj(i)->ResolveCRC();
}

// Visible windows have their references' data before the package is done.
void PKPackageBC::LoadVisibleHUDWindowsData()
{
    for (unsigned int i = 0; i < mHUDLibs.GetWindowCount(); ++i) {
        HUDWindow* window = mHUDLibs.GetWindow(i);
        // Windows without the visible flag are passed over, so their data is not requested here.
        if ((window->GetFlags() & HUDWindow::kFlagVisible) != 0)
            window->LoadUsedResourcesDiscardableData(true);
    }
}

// Unregistering comes first because RegisterEffects works through the two pointers cleared below.
// With both null, a repeated call finds nothing to unregister.
void PKPackageBC::ReleaseEffects()
{
    RegisterEffects(false);
    GRReleaseDelayed(mpFoliage);
    mpFoliage = nullptr;
    GRReleaseDelayed(mpProjectedDecals);
    mpProjectedDecals = nullptr;
}
