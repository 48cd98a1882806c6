// Portable part of a HUD window: a rectangle in a tree of rectangles under
// one of the two screen roots. It places itself relative to its parent or
// to the screen, clips, rotates, carries a stereo depth, four corner colours
// that may blend with its parent's, a priority that orders it among its
// siblings, flags, a resource array and parameter blocks from its package,
// and up to three attributes (text, 2D, 3D).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "BaseUtils/Math/BUVector2.h"
#include "BaseUtils/Math/BUVector4.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Hud/HUDWndParam.h"

class BUStream;
class GLParamBlockArray;
class HUD2DWindow;
class HUD3DWindow;
class HUDTextWindow;
class HUDWindow;
class LDChunk;
class RZRefResourceArrayRef;

class HUDWindowBC {
public:
    // Flags.
    static constexpr uint32_t kFlagVisible = 0x1;
    static constexpr uint32_t kFlagScreenRelative = 0x2;
    static constexpr uint32_t kFlagClipRect = 0x4;
    static constexpr uint32_t kFlagClipToParent = 0x8;
    static constexpr uint32_t kFlagWideScreen = 0x20;
    static constexpr uint32_t kFlagBackground = 0x40;
    static constexpr uint32_t kFlagRunTime = 0x80;
    static constexpr uint32_t kFlagHitTestable = 0x100;
    static constexpr uint32_t kFlagMaskFromAncestor = 0x200;
    static constexpr uint32_t kFlagActive = 0x400;
    static constexpr uint32_t kFlagTextOption1 = 0x800;
    static constexpr uint32_t kFlagInheritColour = 0x1000;
    static constexpr uint32_t kFlagTextOption2 = 0x2000;
    static constexpr uint32_t kFlagFitText = 0x4000;
    static constexpr uint32_t kFlagDescendantsInheritColour = 0x8000;
    static constexpr uint32_t kFlagTextHAlign = 0x10000;
    static constexpr uint32_t kFlagTextVAlign = 0x20000;
    static constexpr uint32_t kFlagTextColour = 0x40000;
    static constexpr uint32_t kFlagTextOverrides = kFlagTextHAlign | kFlagTextVAlign | kFlagTextColour;
    static constexpr uint32_t kFlagLoadedAtOnce = 0x80000;
    static constexpr uint32_t kFlagRenderInScreenshot = 0x100000;
    static constexpr uint32_t kFlagRenderInScreenshot2 = 0x200000;
    static constexpr uint32_t kFlagsShown = kFlagVisible | kFlagActive;
    // Bits a window keeps over InitWndParams and SetWndParams.
    static constexpr uint32_t kFlagsKeptOnInit =
        kFlagRunTime | kFlagActive | kFlagLoadedAtOnce | kFlagRenderInScreenshot;
    static constexpr uint32_t kFlagsKeptOnSet = kFlagsKeptOnInit | kFlagVisible;

    // Anchors.
    static constexpr uint32_t kAnchorStart = 0;
    static constexpr uint32_t kAnchorCentre = 1;
    static constexpr uint32_t kAnchorEnd = 2;

    // Handles of the screen roots.
    static constexpr HUDWndHandle kUpperRoot = 0xFFFFFFFEu;
    static constexpr HUDWndHandle kLowerRoot = 0xFFFFFFFDu;
    static constexpr HUDWndHandle kNoHandle = 0xFFFFFFFFu;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    // Upward walks stop after this many levels (a second guard against
    // parent cycles).
    static constexpr unsigned kMaxDepth = 64;
    static constexpr unsigned kCorners = HUDWndParam::kCorners;

    HUDWindowBC();
    virtual ~HUDWindowBC();
    HUDWindowBC(const HUDWindowBC&) = delete;
    HUDWindowBC& operator=(const HUDWindowBC&) = delete;

    virtual void UpdateActiveLanguage();

    void InitWndParams(const HUDWndParam& params);
    bool GetWndParams(HUDWndParam* params) const;
    bool SetWndParams(const HUDWndParam* params);
    void SetFlags(uint32_t flags);
    void SetPriority(uint32_t priority);
    void AddChild(HUDWindow* child, bool detachFirst);
    bool RemoveChild(HUDWindow* child);
    void SetColorDirty();
    void SetStringChanged(bool changed);
    void ComputePos(bool parentsFirst);
    bool WillRender();
    unsigned HitTest(BUVector2 point, HUDWindow** out, unsigned capacity, unsigned first);
    unsigned GetOwnerPackage() const;
    void ResolveCRC();

    void Load(LDChunk& chunk, BUStream& stream);
    void LoadRefResourceArray(LDChunk& chunk, BUStream& stream);
    void LoadParamBlock(LDChunk& chunk, BUStream& stream);
    void LoadUsedResourcesDiscardableData(bool immediate);
    void UnloadUsedResourcesDiscardableData();
    bool IsUsedResourcesDiscardableDataLoaded();

    // The screen of the root above (0 upper, 1 lower); 0 without a root.
    unsigned GetScreen() const;
    bool IsShown() const { return (muiFlags & kFlagsShown) == kFlagsShown; }
    // Whether other is this window or one of its ancestors.
    bool IsSelfOrAncestor(const HUDWindowBC* other) const;

    uint32_t GetFlags() const { return muiFlags; }
    uint32_t GetPriority() const { return muiPriority; }
    HUDWndHandle GetHandle() const { return mhHandle; }
    void SetHandle(HUDWndHandle handle) { mhHandle = handle; }
    void SetOwnerPackage(unsigned package) { muiOwnerPackage = package; }
    uint32_t GetNameCRC() const { return muiNameCRC; }
    void SetNameCRC(uint32_t nameCRC) { muiNameCRC = nameCRC; }
    uint32_t GetTemplateCRC() const { return muiTemplateCRC; }
    void SetTemplateCRC(uint32_t templateCRC) { muiTemplateCRC = templateCRC; }
    uint32_t GetPendingParent() const { return muiPendingParent; }
    HUDWindow* GetParent() const { return mpParent; }
    HUDWindow* GetFirstChild() const { return mpFirstChild; }
    HUDWindow* GetNextSibling() const { return mpNextSibling; }
    HUDTextWindow* GetTextAttribute() const { return mpText; }
    HUD2DWindow* Get2DAttribute() const { return mp2D; }
    HUD3DWindow* Get3DAttribute() const { return mp3D; }
    const float* GetComputedRect() const { return mafComputedRect; }
    const float* GetVisibleRect() const { return mafVisibleRect; }
    float GetComputedDepth() const { return mfComputedDepth; }
    float GetRotation() const { return mfRotation; }
    // Stored as given; the caller marks what must be redone.
    void SetRotation(float rotation) { mfRotation = rotation; }
    // x, y, width, height, relative to the parent.
    const float* GetPosition() const { return mafPosition; }
    void SetPosition(const float* rect) { std::copy(rect, rect + 4, mafPosition); }
    const float* GetClip() const { return mafClip; }
    void SetClip(const float* rect) { std::copy(rect, rect + 4, mafClip); }
    uint32_t GetHAnchor() const { return muiHAnchor; }
    uint32_t GetVAnchor() const { return muiVAnchor; }
    void SetAnchor(uint32_t horizontal, uint32_t vertical)
    {
        muiHAnchor = horizontal;
        muiVAnchor = vertical;
    }
    // The colour of a corner as set (before any blend with the parent).
    const BUVector4& GetColour(unsigned corner) const { return maColours[corner]; }
    void SetColour(unsigned corner, const BUVector4& colour) { maColours[corner] = colour; }
    const float* GetPivot() const { return mafPivot; }
    const BUVector4& GetComputedColour(unsigned corner) const { return maComputedColours[corner]; }
    uint32_t GetPackedColour(unsigned corner) const { return mauiPackedColours[corner]; }
    bool IsColourDirty() const { return mucColourDirty != 0; }
    bool IsStringChanged() const { return mucStringChanged != 0; }
    int32_t GetUseCount() const { return miUseCount.load(); }
    RZRefResourceArrayRef* GetResourceArray() const { return mpResources; }
    GLParamBlockArray* GetParamBlocks() const { return mpParamBlocks; }
    // Shares another window's arrays: one more reference and one more user.
    void ShareArrays(const HUDWindowBC& source);

    // A colour component as a byte: 0.99999 and above give 255, a smaller
    // one floor(c x 256); below 0 and NaN give 0.
    static uint32_t PackComponent(float c);

protected:
    HUDWindow* Self();
    const HUDWindow* Self() const;

    float mafPosition[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    uint32_t muiHAnchor = kAnchorCentre;
    uint32_t muiVAnchor = kAnchorCentre;
    float mfDepth = 0.0f;
    float mfComputedDepth = 0.0f;
    float mafClip[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    uint32_t muiFlags = 0;
    uint32_t muiPriority = 0;
    HUDWndHandle mhHandle = kNoHandle;
    unsigned muiOwnerPackage = 0;
    HUDTextWindow* mpText = nullptr;
    HUD2DWindow* mp2D = nullptr;
    HUD3DWindow* mp3D = nullptr;
    HUDWindow* mpParent = nullptr;
    // Until names are resolved: the parent's name hash or a root handle;
    // kNoHandle for none.
    uint32_t muiPendingParent = kNoHandle;
    HUDWindow* mpFirstChild = nullptr;
    HUDWindow* mpNextSibling = nullptr;
    float mafComputedRect[4] = {};
    float mafVisibleRect[4] = {};
    BUVector4 maColours[kCorners];
    BUVector4 maComputedColours[kCorners];
    uint32_t mauiPackedColours[kCorners] = {};
    uint8_t mucColourDirty = 1;
    uint8_t mucStringChanged = 0;
    float mfRotation = 0.0f;
    float mafPivot[2] = {0.5f, 0.5f};
    uint32_t muiNameCRC = kNoName;
    uint32_t muiTemplateCRC = kNoName;
    RZRefResourceArrayRef* mpResources = nullptr;
    // Users of the resource array's discardable data; loading threads and
    // the main thread both count.
    std::atomic<int32_t> miUseCount{0};
    BUCriticalSection mFlagLock; // guards muiFlags in SetFlags
    GLParamBlockArray* mpParamBlocks = nullptr;

private:
    void ResolveParent();
    void InsertChild(HUDWindow* child);
    void UnlinkChild(HUDWindow* child);
    void RefitText();
    void MarkChildrenStringChanged();
    void MarkChildrenColourDirty();
    void ComputeColours(const float* reference);
    bool ShouldInheritColour() const;
    void AddUse(bool immediate);
    void DropUse();
    void ReleaseUses();
    void ReadAttributes(LDChunk& variant, BUStream& stream, uint32_t options, unsigned count);
};
