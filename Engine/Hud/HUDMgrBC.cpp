/*
 * Creates, finds, copies and deletes HUD windows below the two screen roots. Creation goes through
 * MakeWin and then Attach, where TakeEntry enters the window in the table and forms its handle
 * from the entry number and a check count. GetWin decodes the same bits, and DestroyWin returns
 * the entry through FreeEntry, after which old handles stop resolving. The window table is used
 * without a lock, whereas the light functions here take one.
 */
#include "Engine/Hud/HUDMgrBC.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GECallTrace.h"
#include "Engine/Graphics/Cameras/3ds/GRHudCamera.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Hud/HUD2DWindow.h"
#include "Engine/Hud/HUD3DWindow.h"
#include "Engine/Hud/HUDTextWindow.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"

namespace {

constexpr unsigned kLightsFirst = 4;
constexpr unsigned kLightsStep = 4;
constexpr uint32_t kRootFlags =
    HUDWindowBC::kFlagVisible | HUDWindowBC::kFlagActive | HUDWindowBC::kFlagRenderInScreenshot;
constexpr float kRootCornerAlpha = 0.0f;
constexpr HUDWndHandle kRootHandles[HUDMgrBC::kScreens] = {HUDWindowBC::kUpperRoot, HUDWindowBC::kLowerRoot};

} // namespace

HUDMgrBC::HUDMgrBC() : mHudLights(kLightsFirst, kLightsStep, false)
{
    // Check counts start at 1, not 0, so that the bare run-time bit TakeEntry returns for a full
    // table matches no entry.
    for (TableEntry& entry : maTable)
        entry = {1, nullptr};
    mpHudCamera = new GRHudCamera;
    for (unsigned screen = 0; screen < kScreens; ++screen)
        InitRoot(screen);
    // The default window gets all three attributes but no parent and no table entry, so the
    // destructor deletes it separately.
    mpDefaultWindow = new HUDWindow;
    mpDefaultWindow->InitWndParams(HUDWndParam());
    mpDefaultWindow->CreateTextAttribute();
    mpDefaultWindow->Create2DAttribute();
    mpDefaultWindow->Create3DAttribute();
}

void HUDMgrBC::InitRoot(unsigned screen)
{
    HUDWndParam params;
    params.hWnd = kRootHandles[screen];
    params.uiFlags = kRootFlags;
    for (float(&colour)[4] : params.aafColours)
        colour[3] = kRootCornerAlpha;
    maRoots[screen].InitWndParams(params);
    maRoots[screen].ComputePos(false);
}

// The camera goes first (the platform part's share), then both trees: the
// roots let go of their children, and every run-time window still in the
// table is deleted (each unlinks itself); package windows are their
// package's to delete.
HUDMgrBC::~HUDMgrBC()
{
    delete mpHudCamera;
    mpHudCamera = nullptr;
    for (HUDRootWindow& root : maRoots) {
        while (HUDWindow* child = root.GetFirstChild())
            root.RemoveChild(child);
    }
    for (TableEntry& entry : maTable) {
        delete entry.window;
        entry.window = nullptr;
    }
    delete mpDefaultWindow;
}

// Compares the roots and the empty handle whole, then lets the top bit separate table windows from
// package windows: 0x00030007 asks package 3 for window 7. Null means the handle names nothing at
// present.
HUDWindow* HUDMgrBC::GetWin(HUDWndHandle handle) const
{
    if (handle == HUDWindowBC::kUpperRoot)
        return const_cast<HUDRootWindow*>(&maRoots[0]);
    if (handle == HUDWindowBC::kLowerRoot)
        return const_cast<HUDRootWindow*>(&maRoots[1]);
    if (handle == HUDWindowBC::kNoHandle)
        return nullptr;
    if (handle & kRunTimeBit) {
        // The mask drops the run-time bit after the shift: 0x80050001 gives entry 5 and check
        // count 1. A different stored count means the entry was freed since, so its present window
        // is not returned.
        const uint32_t entry = handle >> kEntryShift & kEntryMask;
        if (entry >= kTableSize || maTable[entry].check != (handle & kCountMask))
            return nullptr;
        return maTable[entry].window;
    }
    const PKPackage* package =
        gpPackageMgrPtr != nullptr ? gpPackageMgrPtr->GetPackage(handle >> kPackageShift & kPackageMask) : nullptr;
    return package != nullptr ? package->GetHUDLibs().GetWindow(handle & kIndexMask) : nullptr;
}

// The search starts at the next-search index and wraps once; a full table
// gives the bare run-time bit, which no lookup finds.
HUDWndHandle HUDMgrBC::TakeEntry(HUDWindow* window)
{
    if (muiFreeCount == 0)
        return kRunTimeBit;
    for (unsigned i = 0; i < kTableSize; ++i) {
        const unsigned entry = (muiNextSearch + i) % kTableSize;
        if (maTable[entry].window != nullptr)
            continue;
        maTable[entry].window = window;
        muiNextSearch = (entry + 1) % kTableSize;
        --muiFreeCount;
        BU_ASSERT(maTable[entry].check >= 1 && maTable[entry].check <= kMaxCheckCount, "check count out of range");
        return kRunTimeBit | entry << kEntryShift | maTable[entry].check;
    }
    BU_ASSERT(false, "the free count says an entry is free but none is");
    return kRunTimeBit;
}

// Gives the entry back only when the handle's bits and the stored pointer both name this window;
// package windows, and windows made while the table was full, change nothing here.
void HUDMgrBC::FreeEntry(HUDWindow* window)
{
    const HUDWndHandle handle = window->GetHandle();
    const uint32_t entry = handle >> kEntryShift & kEntryMask;
    if (!(handle & kRunTimeBit) || entry >= kTableSize || maTable[entry].check != (handle & kCountMask) ||
        maTable[entry].window != window)
        return;
    // Raising the count makes earlier handles stale: 0x80050001 fails once the count is 2. After
    // 0xFFFF it returns to 1, so an old handle matches again only after 65535 frees of the same
    // entry.
    maTable[entry].check = maTable[entry].check == kMaxCheckCount ? 1 : maTable[entry].check + 1;
    maTable[entry].window = nullptr;
    muiNextSearch = entry;
    ++muiFreeCount;
    BU_ASSERT(muiFreeCount <= kTableSize, "more free entries than the table has");
}

// Makes the window without a handle or a parent link, so that the caller can add attributes before
// Attach. When the parent's handle finds nothing, parentOut receives null and no window is made.
HUDWindow* HUDMgrBC::MakeWin(HUDWndHandle parentHandle, unsigned priority, unsigned, HUDWindow** parentOut)
{
    HUDWindow* parent = GetWin(parentHandle);
    *parentOut = parent;
    if (parent == nullptr)
        return nullptr;
    HUDWndParam params;
    params.uiFlags = HUDWindowBC::kFlagRunTime | (IsScreenWide(parent->GetScreen()) ? HUDWindowBC::kFlagWideScreen : 0);
    params.uiPriority = priority;
    HUDWindow* window = new HUDWindow;
    window->InitWndParams(params);
    return window;
}

// Registers the window before linking it, so it has its handle and owner when AddChild runs. With
// a full table it is still linked, but its handle finds nothing.
void HUDMgrBC::Attach(HUDWindow* window, HUDWindow* parent, unsigned ownerPackage, HUDWndHandle)
{
    window->SetHandle(TakeEntry(window));
    window->SetOwnerPackage(ownerPackage);
    window->SetFlags(window->GetFlags() | HUDWindowBC::kFlagActive);
    parent->AddChild(window, true);
}

// The name is not kept.
HUDWindow* HUDMgrBC::CreateWin(HUDWndHandle parentHandle, unsigned priority, unsigned ownerPackage, const char*)
{
    HUDWindow* parent = nullptr;
    HUDWindow* window = MakeWin(parentHandle, priority, ownerPackage, &parent);
    if (window != nullptr)
        Attach(window, parent, ownerPackage, parentHandle);
    return window;
}

HUDWindow* HUDMgrBC::CreateWin(HUDWndTypesDeprecated_e type, HUDWndHandle parentHandle, unsigned priority,
                               unsigned ownerPackage, const char*)
{
    HUDWindow* parent = nullptr;
    HUDWindow* window = MakeWin(parentHandle, priority, ownerPackage, &parent);
    if (window == nullptr)
        return nullptr;
    // HUD_WND_TYPE_NONE and HUD_WND_TYPE_PLAIN add no attribute. Any attribute is created before
    // the window joins the tree.
    if (type == HUD_WND_TYPE_TEXT)
        window->CreateTextAttribute();
    else if (type == HUD_WND_TYPE_2D)
        window->Create2DAttribute();
    else if (type == HUD_WND_TYPE_3D)
        window->Create3DAttribute();
    Attach(window, parent, ownerPackage, parentHandle);
    return window;
}

// A copy of a copy names the window first copied as its template.
HUDWindow* HUDMgrBC::CopyWin(HUDWindow* source, HUDWndHandle parent)
{
    if (source == nullptr)
        return nullptr;
    HUDWindow* copy = CreateWin(parent, source->GetPriority(), source->GetOwnerPackage(), nullptr);
    if (copy == nullptr)
        return nullptr;
    copy->SetTemplateCRC(source->GetTemplateCRC() != HUDWindowBC::kNoName ? source->GetTemplateCRC()
                                                                          : source->GetNameCRC());
    HUDWndParam params;
    source->GetWndParams(&params);
    copy->SetWndParams(&params);
    copy->ShareArrays(*source);
    if (const HUD2DWindow* attribute = source->Get2DAttribute()) {
        HUD2dWndParam picture;
        attribute->GetWndParams(&picture);
        HUD2DWindow* target = copy->Create2DAttribute();
        target->SetWndParams(&picture);
        attribute->Copy(target);
    }
    if (const HUD3DWindow* attribute = source->Get3DAttribute()) {
        HUD3dWndParam view;
        attribute->GetWndParams(&view);
        copy->Create3DAttribute()->SetWndParams(&view);
    }
    if (const HUDTextWindow* attribute = source->GetTextAttribute()) {
        HUDTextWndParam text;
        attribute->GetWndParams(&text);
        HUDTextWindow* target = copy->CreateTextAttribute();
        target->InitFromParam(&text);
        attribute->Copy(target);
    }
    // Children are copied under the copy by handle, each with its own subtree. If the table was
    // full, that handle finds no parent and the children are left out; a child that fails does not
    // undo the rest.
    for (HUDWindow* child = source->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        CopyWin(child, copy->GetHandle());
    return copy;
}

// Takes the children off first, then unlinks, unregisters and deletes the window itself. The
// onlyRunTime argument spares children without the run-time flag; the window passed in is deleted
// either way. False is returned only for null.
bool HUDMgrBC::DestroyWin(HUDWindow* window, bool onlyRunTime)
{
    if (window == nullptr)
        return false;
    const unsigned package = window->GetOwnerPackage();
    HUDWindow* child = window->GetFirstChild();
    while (child != nullptr) {
        // Read before the child is unlinked and perhaps deleted, since its sibling link cannot be
        // relied on afterwards.
        HUDWindow* next = child->GetNextSibling();
        window->RemoveChild(child);
        const bool runTime = (child->GetFlags() & HUDWindowBC::kFlagRunTime) != 0;
        // A child of another package, or one spared by onlyRunTime, stays alive with its own
        // subtree but without a parent.
        if (child->GetOwnerPackage() == package && (!onlyRunTime || runTime))
            DestroyWin(child, onlyRunTime);
        child = next;
    }
    if (HUDWindow* parent = window->GetParent())
        parent->RemoveChild(window);
    // FreeEntry reads the window's handle, so it must come before the delete.
    FreeEntry(window);
    delete window;
    return true;
}

void HUDMgrBC::DestroyWinFromPackage(unsigned package)
{
    for (HUDRootWindow& root : maRoots)
        DestroyWinFromPackageHierarchy(package, &root);
}

// Descends until it meets a window of the package, which is handed to DestroyWin; other windows
// stay and are searched in turn. The window passed in is not tested itself, so the roots survive.
void HUDMgrBC::DestroyWinFromPackageHierarchy(unsigned package, HUDWindow* window)
{
    HUDWindow* child = window->GetFirstChild();
    while (child != nullptr) {
        HUDWindow* next = child->GetNextSibling();
        if (child->GetOwnerPackage() == package)
            DestroyWin(child, false);
        else
            DestroyWinFromPackageHierarchy(package, child);
        child = next;
    }
}

// The package's HUD 3D objects leave both roots' lists first.
void HUDMgrBC::RemoveCRCFromPak(unsigned package)
{
    for (HUDRootWindow& root : maRoots)
        root.CleanupPak(package);
    // Package 3 matches string handles from 0x00300000 to 0x003FFFFF, but window and object
    // handles with 3 in bits 16 to 27, such as 0x00030007. The stored handle decides, not the name
    // hash.
    mStrings.RemoveIf([package](StringHandle handle) { return handle >> kStringPackageShift == package; });
    mWindows.RemoveIf([package](HUDWndHandle handle) { return (handle >> kPackageShift & kPackageMask) == package; });
    m3DObjs.RemoveIf([package](HUD3DObjHandle handle) { return (handle >> kPackageShift & kPackageMask) == package; });
}

HUDWindow* HUDMgrBC::HitTest(BUVector2 point, Screens_e screen)
{
    const unsigned s = screen == SCREEN_BOTTOM ? 1 : 0;
    // The point is in fractions of the screen: (0.5, 0.25) on 400 by 240 becomes pixel (200, 60).
    const BUVector2 pixels(point.x * float(maScreenWidth[s]), point.y * float(maScreenHeight[s]));
    HUDWindow* hits[kHitCapacity];
    maRoots[s].ComputePos(false);
    const unsigned count = maRoots[s].HitTest(pixels, hits, kHitCapacity, 0);
    // Of the windows found, the last one listed wins; with none the result is null.
    return count != 0 ? hits[count - 1] : nullptr;
}

void HUDMgrBC::UpdateActiveLanguage()
{
    GECallTrace::Record("HUDMgrBC::UpdateActiveLanguage");
    for (HUDRootWindow& root : maRoots)
        root.UpdateActiveLanguage();
}

void HUDMgrBC::AddHudLight(GOLight* light)
{
    BUScopedLock lock(mHudLightsLock);
    const unsigned count = mHudLights.GetCount();
    mHudLights.SetCount(count + 1);
    // The slot is written only if the array really grew; otherwise the light is left out without a
    // report. A light added twice is listed twice.
    if (mHudLights.GetCount() == count + 1)
        mHudLights[count] = light;
}

// The last light takes the removed one's place.
void HUDMgrBC::RemoveHudLight(GOLight* light)
{
    BUScopedLock lock(mHudLightsLock);
    const unsigned count = mHudLights.GetCount();
    for (unsigned i = 0; i < count; ++i) {
        if (mHudLights[i] == light) {
            mHudLights[i] = mHudLights[count - 1];
            mHudLights.SetCount(count - 1);
            // Only the first match goes, so a light added twice needs two removals.
            return;
        }
    }
}

unsigned HUDMgrBC::GetHudLightCount()
{
    BUScopedLock lock(mHudLightsLock);
    return mHudLights.GetCount();
}

bool HUDMgrBC::HasHudLight(const GOLight* light)
{
    BUScopedLock lock(mHudLightsLock);
    for (unsigned i = 0; i < mHudLights.GetCount(); ++i) {
        if (mHudLights[i] == light)
            return true;
    }
    return false;
}

void HUDMgrBC::SetScreenSize(unsigned screen, uint32_t width, uint32_t height)
{
    BU_ASSERT(screen < kScreens, "no such screen");
    maScreenWidth[screen] = width;
    maScreenHeight[screen] = height;
    maRoots[screen].ComputePos(false);
}

uint32_t HUDMgrBC::GetScreenWidthOf(unsigned screen)
{
    return gpHUDMgrPtr != nullptr ? gpHUDMgrPtr->maScreenWidth[screen] : kDefaultWidth[screen];
}

uint32_t HUDMgrBC::GetScreenHeightOf(unsigned screen)
{
    return gpHUDMgrPtr != nullptr ? gpHUDMgrPtr->maScreenHeight[screen] : kDefaultHeight;
}

// Builds a fresh snapshot on each call. A running graphics manager is asked first; without one the
// HUD manager's settable state answers, and without either the struct's defaults.
HUDGraphicsStateStandIn HUDMgrBC::ReadGraphicsState()
{
    if (gpGraphicsMgrPtr == nullptr)
        return gpHUDMgrPtr != nullptr ? gpHUDMgrPtr->mGraphicsStandIn : HUDGraphicsStateStandIn();
    HUDGraphicsStateStandIn state;
    for (unsigned screen = 0; screen < kScreens; ++screen)
        state.afAspect[screen] = gpGraphicsMgrPtr->GetScreenAspect(screen);
    GRDeviceMgr& device = gpGraphicsMgrPtr->GetDevice();
    state.ucStereoFlags = device.GetStereoFlags();
    state.fFactor = device.GetDepthSliderSensitivity();
    gpGraphicsMgrPtr->Get3DSParallax(state.fDepthLevel, state.fLimitParallax);
    state.bHideHUDForScreenshot = gpGraphicsMgrPtr->IsHUDHiddenForScreenshot();
    return state;
}

bool HUDMgrBC::IsScreenWide(unsigned screen)
{
    // With the default aspects the upper screen, 400/240 or about 1.67, counts as wide and the
    // lower, 320/240 or about 1.33, does not.
    return ReadGraphicsState().afAspect[screen] >= kWideAspect;
}

bool HUDMgrBC::IsHUDHiddenForScreenshot()
{
    return ReadGraphicsState().bHideHUDForScreenshot;
}
