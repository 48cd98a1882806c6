// Portable part of the HUD manager: one root window per screen, the table
// of windows made at run time, the maps that find a package's strings,
// windows and HUD 3D objects by name hash, the screens' pixel sizes, the
// HUD camera with the lights that reach objects shown in HUD windows, and
// the default window whose attributes answer for windows without them.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUArray.h"
#include "BaseUtils/Containers/BUMTHash.h"
#include "BaseUtils/Math/BUVector2.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Graphics/GRScreens.h"
#include "Engine/Hud/HUD3DObjHandle.h"
#include "Engine/Hud/HUDRootWindow.h"
#include "Engine/Hud/HUDWndHandle.h"
#include "Engine/Package/StringHandle.h"

class GOLight;
class HUD3DObj;
class GRHudCamera;

// Stand-in: what the HUD reads of the graphics manager while none runs
// (screen aspects, stereo state, parallax, screenshot state).
struct HUDGraphicsStateStandIn {
    float afAspect[2] = {400.0f / 240.0f, 320.0f / 240.0f};
    uint8_t ucStereoFlags = 0;
    float fFactor = 0.0f;
    float fDepthLevel = 0.0f;
    float fLimitParallax = 0.0f;
    bool bHideHUDForScreenshot = false;
};

enum HUDWndTypesDeprecated_e : unsigned {
    HUD_WND_TYPE_NONE = 0,
    HUD_WND_TYPE_TEXT = 1,
    HUD_WND_TYPE_2D = 2,
    HUD_WND_TYPE_3D = 3,
    // A window without attributes, to the engine API.
    HUD_WND_TYPE_PLAIN = 4,
};

class HUDMgrBC {
public:
    static constexpr unsigned kScreens = 2;
    static constexpr unsigned kTableSize = 1024;
    static constexpr uint32_t kMaxCheckCount = 0xFFFF;
    static constexpr HUDWndHandle kRunTimeBit = 0x80000000u;
    static constexpr unsigned kEntryShift = 16;
    static constexpr uint32_t kEntryMask = 0x7FFF;
    static constexpr uint32_t kCountMask = 0xFFFF;
    // Package windows and HUD 3D objects: package in bits 16-27, index 0-15.
    static constexpr unsigned kPackageShift = 16;
    static constexpr uint32_t kPackageMask = 0xFFF;
    static constexpr uint32_t kIndexMask = 0xFFFF;
    // Package strings: package from bit 20.
    static constexpr unsigned kStringPackageShift = 20;
    static constexpr unsigned kHitCapacity = 100;
    // A screen at least this wide for its height gets wide-screen windows.
    static constexpr float kWideAspect = 1.6f;
    static constexpr uint32_t kDefaultWidth[kScreens] = {400, 320};
    static constexpr uint32_t kDefaultHeight = 240;

    using StringMap = BUMTHash<unsigned int, StringHandle, 4096>;
    using WindowMap = BUMTHash<unsigned int, HUDWndHandle, 4096>;
    using ObjectMap = BUMTHash<unsigned int, HUD3DObjHandle, 1024>;
    static constexpr unsigned kStringBuckets = 109;
    static constexpr unsigned kWindowBuckets = 109;
    static constexpr unsigned kObjectBuckets = 64;

    HUDMgrBC();
    virtual ~HUDMgrBC();
    HUDMgrBC(const HUDMgrBC&) = delete;
    HUDMgrBC& operator=(const HUDMgrBC&) = delete;

    HUDWindow* GetWin(HUDWndHandle handle) const;
    HUDWindow* CreateWin(HUDWndHandle parent, unsigned priority, unsigned ownerPackage, const char* name);
    HUDWindow* CreateWin(HUDWndTypesDeprecated_e type, HUDWndHandle parent, unsigned priority, unsigned ownerPackage,
                         const char* name);
    HUDWindow* CopyWin(HUDWindow* source, HUDWndHandle parent);
    bool DestroyWin(HUDWindow* window, bool onlyRunTime);
    void DestroyWinFromPackage(unsigned package);
    void DestroyWinFromPackageHierarchy(unsigned package, HUDWindow* window);
    void RemoveCRCFromPak(unsigned package);

    // HUD 3D objects: shown on a screen's HUD, or in the world with these
    // render cameras; both refuse an object already shown. False for a
    // handle that names no object.
    bool Activate3DObjectInHUD(HUD3DObjHandle handle, Screens_e screen);
    bool Activate3DObjectInGame(HUD3DObjHandle handle, unsigned renderCameras);
    bool Deactivate3DObject(HUD3DObjHandle handle);
    // The object of a handle: its package's, when loaded, else null.
    static HUD3DObj* Get3DObjFromHandle(HUD3DObjHandle handle);
    HUDWindow* HitTest(BUVector2 point, Screens_e screen);
    void UpdateActiveLanguage();

    // Name maps: loading threads insert, the main thread finds and removes.
    void AddString(unsigned nameCRC, StringHandle handle) { mStrings.Set(nameCRC, handle); }
    void AddWindow(unsigned nameCRC, HUDWndHandle handle) { mWindows.Set(nameCRC, handle); }
    void Add3DObj(unsigned nameCRC, HUD3DObjHandle handle) { m3DObjs.Set(nameCRC, handle); }
    bool FindString(unsigned nameCRC, StringHandle& handle) const { return mStrings.Find(nameCRC, handle); }
    bool FindWindow(unsigned nameCRC, HUDWndHandle& handle) const { return mWindows.Find(nameCRC, handle); }
    bool Find3DObj(unsigned nameCRC, HUD3DObjHandle& handle) const { return m3DObjs.Find(nameCRC, handle); }
    int32_t GetStringCount() const { return mStrings.GetCount(); }
    int32_t GetWindowCount() const { return mWindows.GetCount(); }
    int32_t Get3DObjCount() const { return m3DObjs.GetCount(); }

    // Lights whose HUD bit is set join while registered.
    void AddHudLight(GOLight* light);
    void RemoveHudLight(GOLight* light);
    unsigned GetHudLightCount();
    bool HasHudLight(const GOLight* light);

    // Written by the graphics manager at its initialisation.
    void SetScreenSize(unsigned screen, uint32_t width, uint32_t height);
    uint32_t GetScreenWidth(unsigned screen) const { return maScreenWidth[screen]; }
    uint32_t GetScreenHeight(unsigned screen) const { return maScreenHeight[screen]; }
    HUDRootWindow& GetRoot(unsigned screen) { return maRoots[screen]; }
    HUDWindow* GetDefaultWindow() const { return mpDefaultWindow; }
    GRHudCamera* GetHudCamera() const { return mpHudCamera; }
    unsigned GetFreeCount() const { return muiFreeCount; }
    void SetGraphicsStandIn(const HUDGraphicsStateStandIn& state) { mGraphicsStandIn = state; }

    // What windows read of the manager and the graphics manager; defaults
    // while either is missing.
    static uint32_t GetScreenWidthOf(unsigned screen);
    static uint32_t GetScreenHeightOf(unsigned screen);
    static HUDGraphicsStateStandIn ReadGraphicsState();
    static bool IsScreenWide(unsigned screen);
    static bool IsHUDHiddenForScreenshot();

    // Refills the HUD camera's light arrays with the HUD lights that reach
    // the light mask.
    void UpdateHudCamera(unsigned lightMask);

protected:
    HUDRootWindow maRoots[kScreens];
    struct TableEntry {
        uint32_t check;
        HUDWindow* window;
    };
    TableEntry maTable[kTableSize];
    unsigned muiFreeCount = kTableSize;
    unsigned muiNextSearch = 0;
    uint32_t maScreenWidth[kScreens] = {kDefaultWidth[0], kDefaultWidth[1]};
    uint32_t maScreenHeight[kScreens] = {kDefaultHeight, kDefaultHeight};
    GRHudCamera* mpHudCamera = nullptr;
    HUDWindow* mpDefaultWindow = nullptr;
    StringMap mStrings{kStringBuckets};
    WindowMap mWindows{kWindowBuckets};
    ObjectMap m3DObjs{kObjectBuckets};
    BUArray<GOLight*> mHudLights;
    BUCriticalSection mHudLightsLock; // guards mHudLights
    HUDGraphicsStateStandIn mGraphicsStandIn;

private:
    void InitRoot(unsigned screen);
    HUDWndHandle TakeEntry(HUDWindow* window);
    void FreeEntry(HUDWindow* window);
    HUDWindow* MakeWin(HUDWndHandle parent, unsigned priority, unsigned ownerPackage, HUDWindow** parentOut);
    void Attach(HUDWindow* window, HUDWindow* parent, unsigned ownerPackage, HUDWndHandle handle);
};

class HUDMgrImp;
extern HUDMgrImp* gpHUDMgrPtr;
