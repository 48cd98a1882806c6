/*
 * Places, colours and hit-tests windows that form a tree of sibling lists sorted by priority. A
 * window's rectangle, depth and inherited colours come from its parent's results, so parents must
 * be computed first; ComputePos can do the ancestors itself, while WillRender and HitTest rely on
 * the parent being current. Changes set dirty marks that travel down the tree, and ComputePos
 * redoes the colours when it finds one. A parent may be known by name hash until ResolveCRC links
 * it. A use count, fed by the shown state and by explicit loads, decides when resource data is
 * requested and given up.
 */
#include "Engine/Hud/HUDWindowBC.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Hud/HUD2DWindow.h"
#include "Engine/Hud/HUD3DWindow.h"
#include "Engine/Hud/HUDTextWindow.h"
#include "Engine/Hud/HUDWindow.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZRefResourceArrayRef.h"

namespace {

// A whole pixel is reached from any fraction above 0.001 of one.
constexpr float kRoundUp = 0.999f;
// A visible side must exceed half a pixel to be drawn or hit.
constexpr float kMinVisible = 0.5f;
// Components from here up are packed as 255 directly. Below it, c x 256 stays under 256, so the
// floor fits a byte.
constexpr float kPackFull = 0.99999f;
constexpr float kPackScale = 256.0f;
constexpr uint32_t kByteMax = 255;
constexpr RZResDiscardablePriority_e kLoadPriority = RZ_DISCARDABLE_PRIORITY_LOW;

// Rectangles are stored as corner and size, not as two corners: the right edge is kX + kW.
enum Rect : unsigned { kX, kY, kW, kH };

// The window's reference record in load and unload requests: the array
// itself, as a game-object reference without flags.
RZRefResource ArrayRef(RZRefResourceArrayRef* array, uint32_t nameCRC)
{
    return {RZRefResource::kTypeGameObjAlt, 0, nameCRC, array};
}

bool IsRootHandle(HUDWndHandle handle)
{
    return handle == HUDWindowBC::kUpperRoot || handle == HUDWindowBC::kLowerRoot;
}

// The stored position is that of the anchor point, so the rectangle moves back by half or all of
// its size. With x 100 and width 40, centre gives 80 and end gives 60. The size must be final
// before the call.
void Anchor(float* rect, uint32_t hAnchor, uint32_t vAnchor)
{
    if (hAnchor == HUDWindowBC::kAnchorCentre)
        rect[kX] -= rect[kW] * 0.5f;
    else if (hAnchor == HUDWindowBC::kAnchorEnd)
        rect[kX] -= rect[kW];
    if (vAnchor == HUDWindowBC::kAnchorCentre)
        rect[kY] -= rect[kH] * 0.5f;
    else if (vAnchor == HUDWindowBC::kAnchorEnd)
        rect[kY] -= rect[kH];
}

// Left and top the larger, right and bottom the smaller edge; rectangles
// that do not meet give an empty one (never a turned-over one).
void Intersect(float* rect, const float* other)
{
    // All four edges are taken before the first write, since the sides of rect are still needed to
    // find right and bottom.
    const float left = std::max(rect[kX], other[kX]);
    const float top = std::max(rect[kY], other[kY]);
    const float right = std::min(rect[kX] + rect[kW], other[kX] + other[kW]);
    const float bottom = std::min(rect[kY] + rect[kH], other[kY] + other[kH]);
    rect[kX] = left;
    rect[kY] = top;
    rect[kW] = std::max(right - left, 0.0f);
    rect[kH] = std::max(bottom - top, 0.0f);
}

// The box around the rectangle turned by angle about pivot.
void RotatedBounds(float* rect, float angle, float pivotX, float pivotY)
{
    // The pivot is a fraction of the rectangle: 0.5, 0.5 is its centre.
    const float px = rect[kX] + rect[kW] * pivotX;
    const float py = rect[kY] + rect[kH] * pivotY;
    const float cornersX[4] = {rect[kX], rect[kX] + rect[kW], rect[kX] + rect[kW], rect[kX]};
    const float cornersY[4] = {rect[kY], rect[kY], rect[kY] + rect[kH], rect[kY] + rect[kH]};
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    for (unsigned i = 0; i < 4; ++i) {
        const float dx = cornersX[i] - px, dy = cornersY[i] - py;
        // Each corner is turned in polar form, in radians. A 100 x 50 rectangle at 0, 0 given a
        // quarter turn about its centre yields x 25, y -25, width 50, height 100.
        const float distance = std::sqrt(dx * dx + dy * dy);
        const float turned = std::atan2(dy, dx) + angle;
        const float x = px + distance * std::cos(turned), y = py + distance * std::sin(turned);
        // The first corner seeds the bounds; the zeros they start with would otherwise pull the
        // box to the origin.
        minX = i == 0 ? x : std::min(minX, x);
        maxX = i == 0 ? x : std::max(maxX, x);
        minY = i == 0 ? y : std::min(minY, y);
        maxY = i == 0 ? y : std::max(maxY, y);
    }
    rect[kX] = minX;
    rect[kY] = minY;
    rect[kW] = maxX - minX;
    rect[kH] = maxY - minY;
}

// Whole pixels: the sides rounded up from a thousandth, everything truncated
// toward zero, negative sides turned over.
void Round(float* rect)
{
    // A width of 10.0005 gives 10, while 10.002 gives 11.
    rect[kW] = std::trunc(rect[kW] + kRoundUp);
    rect[kH] = std::trunc(rect[kH] + kRoundUp);
    rect[kX] = std::trunc(rect[kX]);
    rect[kY] = std::trunc(rect[kY]);
    // The side is made positive first, then taken off the position: x 10 with width -2 becomes x 8
    // with width 2.
    if (rect[kW] < 0.0f) {
        rect[kW] = -rect[kW];
        rect[kX] -= rect[kW];
    }
    if (rect[kH] < 0.0f) {
        rect[kH] = -rect[kH];
        rect[kY] -= rect[kH];
    }
}

float Clamp01(float value)
{
    // NaN fails the comparison and gives 0.
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}

} // namespace

HUDWindowBC::HUDWindowBC()
{
    // White is neutral when colours are multiplied, so an untouched window shows its parent's
    // blend unchanged.
    for (unsigned corner = 0; corner < kCorners; ++corner)
        maColours[corner] = maComputedColours[corner] = BUVector4(1.0f, 1.0f, 1.0f, 1.0f);
}

// Children and the parent link are the HUD manager's business; a window
// still linked is unlinked here so that no list keeps a dead window.
HUDWindowBC::~HUDWindowBC()
{
    // Comes before the text is released, because RemoveChild marks the window dirty and that may
    // refit the text.
    if (mpParent != nullptr)
        mpParent->RemoveChild(Self());
    // RemoveChild takes the head off the list, so the loop ends. The children are unlinked, not
    // deleted.
    while (mpFirstChild != nullptr)
        RemoveChild(mpFirstChild);
    // The uses go before the reference: dropping the last use still hands the array to an unload
    // request.
    ReleaseUses();
    if (mpResources != nullptr)
        mpResources->ReleaseRef();
    if (gpParamBlockMgrPtr != nullptr)
        gpParamBlockMgrPtr->Release(mpParamBlocks);
    if (mpText != nullptr)
        mpText->Release();
    delete mp2D;
    delete mp3D;
}

HUDWindow* HUDWindowBC::Self()
{
    // The cast is valid only for objects built as a HUDWindow; a bare HUDWindowBC must not reach
    // it.
    return static_cast<HUDWindow*>(this);
}

const HUDWindow* HUDWindowBC::Self() const
{
    return static_cast<const HUDWindow*>(this);
}

void HUDWindowBC::UpdateActiveLanguage()
{
    for (HUDWindow* child = mpFirstChild; child != nullptr; child = child->mpNextSibling)
        child->UpdateActiveLanguage();
    if (mpText != nullptr)
        mpText->UpdateActiveLanguage();
}

// Takes over a whole record. The priority is written without moving the window among its siblings,
// unlike in SetWndParams.
void HUDWindowBC::InitWndParams(const HUDWndParam& params)
{
    std::copy(params.afPosition, params.afPosition + 4, mafPosition);
    muiHAnchor = params.uiHAnchor;
    muiVAnchor = params.uiVAnchor;
    std::copy(params.afClip, params.afClip + 4, mafClip);
    for (unsigned corner = 0; corner < kCorners; ++corner) {
        const float* c = params.aafColours[corner];
        maColours[corner] = BUVector4(c[0], c[1], c[2], c[3]);
    }
    mfRotation = params.fRotation;
    mafPivot[0] = params.afPivot[0];
    mafPivot[1] = params.afPivot[1];
    // The depth is read only from a record of the current size; for another size the window keeps
    // the depth it has.
    if (params.uiSize == HUDWndParam::kSize)
        mfDepth = params.fDepth;
    muiPriority = params.uiPriority;
    mhHandle = params.hWnd;
    // Only noted here; ResolveParent turns it into a link.
    muiPendingParent = params.uiParent;
    mucColourDirty = 1;
    // Goes through SetFlags so that a window which becomes shown counts a use. If the window has
    // kFlagActive and the record brings kFlagVisible, this call starts the load.
    SetFlags(params.uiFlags | (muiFlags & kFlagsKeptOnInit));
}

// The caller must set uiSize beforehand, as it decides whether the depth is written. The parent's
// handle is written only when there is a parent, and hWnd is left alone.
bool HUDWindowBC::GetWndParams(HUDWndParam* params) const
{
    if (params == nullptr)
        return false;
    params->uiFlags = muiFlags;
    params->uiHAnchor = muiHAnchor;
    params->uiVAnchor = muiVAnchor;
    std::copy(mafPosition, mafPosition + 4, params->afPosition);
    std::copy(mafClip, mafClip + 4, params->afClip);
    params->uiPriority = muiPriority;
    for (unsigned corner = 0; corner < kCorners; ++corner) {
        const BUVector4& c = maColours[corner];
        params->aafColours[corner][0] = c.x;
        params->aafColours[corner][1] = c.y;
        params->aafColours[corner][2] = c.z;
        params->aafColours[corner][3] = c.w;
    }
    params->fRotation = mfRotation;
    params->afPivot[0] = mafPivot[0];
    params->afPivot[1] = mafPivot[1];
    if (params->uiSize == HUDWndParam::kSize)
        params->fDepth = mfDepth;
    if (mpParent != nullptr)
        params->uiParent = mpParent->mhHandle;
    return true;
}

// Never shows or hides the window: the shown bits stay the window's.
bool HUDWindowBC::SetWndParams(const HUDWndParam* params)
{
    if (params == nullptr)
        return false;
    // Both shown bits are kept, so the shown state cannot change and no use has to be counted;
    // that is why SetFlags is not needed.
    muiFlags = (params->uiFlags & ~kFlagsKeptOnSet) | (muiFlags & kFlagsKeptOnSet);
    muiHAnchor = params->uiHAnchor;
    muiVAnchor = params->uiVAnchor;
    std::copy(params->afPosition, params->afPosition + 4, mafPosition);
    std::copy(params->afClip, params->afClip + 4, mafClip);
    for (unsigned corner = 0; corner < kCorners; ++corner) {
        const float* c = params->aafColours[corner];
        maColours[corner] = BUVector4(c[0], c[1], c[2], c[3]);
    }
    mfRotation = params->fRotation;
    mafPivot[0] = params->afPivot[0];
    mafPivot[1] = params->afPivot[1];
    if (params->uiSize == HUDWndParam::kSize)
        mfDepth = params->fDepth;
    // Also moves the window to its new place in the parent's list, so the priority must not be
    // assigned directly before this.
    SetPriority(params->uiPriority);
    SetColorDirty();
    return true;
}

// The run-time bit, once set, is never cleared.
void HUDWindowBC::SetFlags(uint32_t flags)
{
    bool wasShown = false, isShown = false;
    {
        // The old and new states are read under the same lock as the change, so two threads cannot
        // both see the same transition. The use is counted after the lock is let go.
        BUScopedLock lock(mFlagLock);
        wasShown = IsShown();
        muiFlags = flags | (muiFlags & kFlagRunTime);
        isShown = IsShown();
    }
    // Only a change of state counts, so setting the same flags twice does not add a second use.
    if (isShown && !wasShown)
        AddUse(false);
    else if (wasShown && !isShown)
        DropUse();
}

void HUDWindowBC::SetPriority(uint32_t priority)
{
    if (priority == muiPriority)
        return;
    // Stored before the window is linked again, since InsertChild sorts by it. Among siblings 1,
    // 3, 3, 5 a window changed to 3 lands after the second 3.
    muiPriority = priority;
    if (mpParent == nullptr)
        return;
    HUDWindow* parent = mpParent;
    parent->UnlinkChild(Self());
    SetColorDirty();
    parent->InsertChild(Self());
}

bool HUDWindowBC::IsSelfOrAncestor(const HUDWindowBC* other) const
{
    const HUDWindowBC* window = this;
    // Looks at this window and up to kMaxDepth levels above it, so a cycle of parents cannot hang
    // the walk.
    for (unsigned depth = 0; window != nullptr && depth <= kMaxDepth; ++depth) {
        if (window == other)
            return true;
        window = window->mpParent;
    }
    return false;
}

// A window cannot hang under itself or one of its descendants.
void HUDWindowBC::AddChild(HUDWindow* child, bool detachFirst)
{
    if (child == nullptr || IsSelfOrAncestor(child) || child->mpParent == this)
        return;
    // A child still listed elsewhere is always unlinked: two lists must
    // never share it.
    if (child->mpParent != nullptr) {
        child->mpParent->UnlinkChild(child);
        if (detachFirst)
            child->SetColorDirty();
    }
    InsertChild(child);
    // The parent is now a real link, so no name is left to resolve.
    child->muiPendingParent = kNoHandle;
    child->SetColorDirty();
}

// After every sibling of a priority at most the child's.
void HUDWindowBC::InsertChild(HUDWindow* child)
{
    // Walking the links rather than the windows lets the head, the middle and the end of the list
    // be handled alike.
    HUDWindow** link = &mpFirstChild;
    while (*link != nullptr && (*link)->muiPriority <= child->muiPriority)
        link = &(*link)->mpNextSibling;
    child->mpNextSibling = *link;
    *link = child;
    child->mpParent = Self();
}

// The child must be in this window's list. Nothing is marked dirty here; that is left to the
// callers.
void HUDWindowBC::UnlinkChild(HUDWindow* child)
{
    for (HUDWindow** link = &mpFirstChild; *link != nullptr; link = &(*link)->mpNextSibling) {
        if (*link == child) {
            *link = child->mpNextSibling;
            child->mpNextSibling = nullptr;
            child->mpParent = nullptr;
            return;
        }
    }
    BU_ASSERT(false, "a child is missing from its parent's list");
}

bool HUDWindowBC::RemoveChild(HUDWindow* child)
{
    if (child == nullptr || child->mpParent != this)
        return false;
    UnlinkChild(child);
    // Done after unlinking: without a parent the window no longer inherits, so its colours and
    // those below it must be redone.
    child->SetColorDirty();
    return true;
}

// Marks the whole subtree. Colours are only flagged and wait for the next ComputePos, while texts
// that fit their window are rescaled at once.
void HUDWindowBC::SetColorDirty()
{
    mucColourDirty = 1;
    mucStringChanged = 1;
    RefitText();
    MarkChildrenStringChanged();
    MarkChildrenColourDirty();
}

void HUDWindowBC::SetStringChanged(bool changed)
{
    // Clearing concerns this window alone; only setting spreads to the children.
    mucStringChanged = changed ? 1 : 0;
    if (!changed)
        return;
    RefitText();
    MarkChildrenStringChanged();
}

// The text takes the scale that makes it fit, on both axes.
void HUDWindowBC::RefitText()
{
    if (mpText == nullptr || (muiFlags & kFlagFitText) == 0)
        return;
    const float scale = mpText->GetBestScaleToFit();
    mpText->SetXYScale(scale, scale);
}

void HUDWindowBC::MarkChildrenStringChanged()
{
    for (HUDWindow* child = mpFirstChild; child != nullptr; child = child->mpNextSibling)
        child->SetStringChanged(true);
}

void HUDWindowBC::MarkChildrenColourDirty()
{
    for (HUDWindow* child = mpFirstChild; child != nullptr; child = child->mpNextSibling) {
        child->mucColourDirty = 1;
        child->MarkChildrenColourDirty();
    }
}

// The nearest root handle on the way up decides, starting with the window itself.
unsigned HUDWindowBC::GetScreen() const
{
    const HUDWindowBC* window = this;
    for (unsigned depth = 0; window != nullptr && depth <= kMaxDepth; ++depth) {
        if (window->mhHandle == kUpperRoot)
            return 0;
        if (window->mhHandle == kLowerRoot)
            return 1;
        window = window->mpParent;
    }
    return 0;
}

// With parentsFirst false, the parent's rectangles, depth and colours are used as they stand, so
// the caller must have computed them already.
void HUDWindowBC::ComputePos(bool parentsFirst)
{
    if (parentsFirst && mpParent != nullptr) {
        // Top-down, without recursion, over at most kMaxDepth ancestors.
        HUDWindowBC* chain[kMaxDepth];
        unsigned count = 0;
        // Ancestors are gathered nearest first and then worked off from the back, so each finds
        // its own parent already done.
        for (HUDWindowBC* a = mpParent; a != nullptr && count < kMaxDepth; a = a->mpParent)
            chain[count++] = a;
        while (count > 0)
            chain[--count]->ComputePos(false);
    }
    const unsigned screen = GetScreen();
    const float width = float(HUDMgrBC::GetScreenWidthOf(screen));
    const float height = float(HUDMgrBC::GetScreenHeightOf(screen));
    const float screenRect[4] = {0.0f, 0.0f, width, height};
    const float* reference = mpParent != nullptr ? mpParent->mafComputedRect : screenRect;

    float* rect = mafComputedRect;
    // Fractions of the screen, whatever the parent's rectangle; the parent's depth is not added
    // either.
    if (muiFlags & kFlagScreenRelative) {
        rect[kX] = mafPosition[kX] * width;
        rect[kY] = mafPosition[kY] * height;
        rect[kW] = mafPosition[kW] * width;
        rect[kH] = mafPosition[kH] * height;
        mfComputedDepth = mfDepth;
    } else {
        // With a parent at 100, 20 of 200 x 100, the position 0.5, 0.5, 0.25, 0.5 gives 200, 70,
        // 50, 50. Anchor then centres it at 175, 45.
        rect[kX] = reference[kX] + mafPosition[kX] * reference[kW];
        rect[kY] = reference[kY] + mafPosition[kY] * reference[kH];
        rect[kW] = mafPosition[kW] * reference[kW];
        rect[kH] = mafPosition[kH] * reference[kH];
        mfComputedDepth = mfDepth + (mpParent != nullptr ? mpParent->mfComputedDepth : 0.0f);
    }
    Anchor(rect, muiHAnchor, muiVAnchor);

    float* visible = mafVisibleRect;
    if (muiFlags & kFlagClipRect) {
        if (muiFlags & kFlagScreenRelative) {
            std::copy(mafClip, mafClip + 4, visible);
        } else {
            visible[kX] = reference[kX] + mafClip[kX] * reference[kW];
            visible[kY] = reference[kY] + mafClip[kY] * reference[kH];
            visible[kW] = mafClip[kW] * reference[kW];
            visible[kH] = mafClip[kH] * reference[kH];
        }
        // The clip rectangle is shifted by its own size, not the window's, before it is cut to the
        // window.
        Anchor(visible, muiHAnchor, muiVAnchor);
        Intersect(visible, rect);
    } else {
        // Without a clip rectangle the visible area starts as the full rectangle, widened to the
        // turned box if there is a rotation. mafComputedRect itself stays unturned.
        std::copy(rect, rect + 4, visible);
        if (mfRotation != 0.0f)
            RotatedBounds(visible, mfRotation, mafPivot[0], mafPivot[1]);
    }
    if ((muiFlags & kFlagClipToParent) && mpParent != nullptr)
        Intersect(visible, mpParent->mafVisibleRect);
    // Rounded before the screen cuts it: x -3.5 with width 10 becomes x -3, width 10, and then x
    // 0, width 7.
    Round(visible);
    Intersect(visible, screenRect);
    // Written as a negated test so that a NaN side also ends as an empty rectangle. The position
    // is cleared too.
    if (!(visible[kW] > 0.0f) || !(visible[kH] > 0.0f))
        std::fill(visible, visible + 4, 0.0f);
    // Needs the rectangle from above, since the blend depends on where the corners lie. Moving a
    // window without marking it dirty keeps its old colours.
    if (mucColourDirty)
        ComputeColours(reference);
}

bool HUDWindowBC::ShouldInheritColour() const
{
    if (mpParent == nullptr)
        return false;
    // The window's own flag does not count directly under a root. The flag for descendants does,
    // even when the root itself carries it.
    if ((muiFlags & kFlagInheritColour) && !IsRootHandle(mpParent->mhHandle))
        return true;
    const HUDWindowBC* ancestor = mpParent;
    for (unsigned depth = 0; ancestor != nullptr && depth < kMaxDepth; ++depth) {
        if (ancestor->muiFlags & kFlagDescendantsInheritColour)
            return true;
        ancestor = ancestor->mpParent;
    }
    return false;
}

// Each corner takes the parent's colour at its place in the reference
// rectangle, blended bilinearly; a reference without size blends at its
// top-left corner.
void HUDWindowBC::ComputeColours(const float* reference)
{
    // Restarts from the set colours; multiplying into the last result would darken the window on
    // each pass.
    for (unsigned corner = 0; corner < kCorners; ++corner)
        maComputedColours[corner] = maColours[corner];
    if (ShouldInheritColour()) {
        const float* rect = mafComputedRect;
        // Corners run clockwise from the top left, the same order as the parent's colours in the
        // blend below.
        const float cornerX[4] = {rect[kX], rect[kX] + rect[kW], rect[kX] + rect[kW], rect[kX]};
        const float cornerY[4] = {rect[kY], rect[kY], rect[kY] + rect[kH], rect[kY] + rect[kH]};
        const BUVector4* p = mpParent->maComputedColours;
        for (unsigned corner = 0; corner < kCorners; ++corner) {
            const float u = reference[kW] != 0.0f ? Clamp01((cornerX[corner] - reference[kX]) / reference[kW]) : 0.0f;
            const float v = reference[kH] != 0.0f ? Clamp01((cornerY[corner] - reference[kY]) / reference[kH]) : 0.0f;
            // At u 0.25, v 0 this is three quarters of the top-left colour and one quarter of the
            // top-right.
            const BUVector4 blend =
                p[0] * ((1 - u) * (1 - v)) + p[1] * (u * (1 - v)) + p[2] * (u * v) + p[3] * ((1 - u) * v);
            BUVector4& c = maComputedColours[corner];
            // A blend above 1 counts as 1, so 0.5 under a parent of 1.5 stays 0.5.
            c.x *= std::min(blend.x, 1.0f);
            c.y *= std::min(blend.y, 1.0f);
            c.z *= std::min(blend.z, 1.0f);
            c.w *= std::min(blend.w, 1.0f);
        }
    }
    for (unsigned corner = 0; corner < kCorners; ++corner) {
        const BUVector4& c = maComputedColours[corner];
        // The x component goes to the highest byte: 1, 0.5, 0, 1 packs to 0xFF8000FF.
        mauiPackedColours[corner] =
            PackComponent(c.x) << 24 | PackComponent(c.y) << 16 | PackComponent(c.z) << 8 | PackComponent(c.w);
    }
    mucColourDirty = 0;
}

uint32_t HUDWindowBC::PackComponent(float c)
{
    // The negated test also catches NaN, which must not reach the conversion to an integer.
    if (!(c > 0.0f))
        return 0;
    if (c >= kPackFull)
        return kByteMax;
    return uint32_t(std::floor(c * kPackScale));
}

// Not a plain query: it recomputes the window from its parent's current state. A window that is
// not shown returns early and keeps its old rectangles.
bool HUDWindowBC::WillRender()
{
    if (!IsShown())
        return false;
    // Either of the two screenshot flags is enough to stay drawn.
    if (HUDMgrBC::IsHUDHiddenForScreenshot() && !(muiFlags & (kFlagRenderInScreenshot | kFlagRenderInScreenshot2)))
        return false;
    ComputePos(false);
    return mafVisibleRect[kW] > kMinVisible && mafVisibleRect[kH] > kMinVisible;
}

// The children of a window that is not drawn are not searched.
unsigned HUDWindowBC::HitTest(BUVector2 point, HUDWindow** out, unsigned capacity, unsigned first)
{
    // first is the next free slot of out, and the result counts only what this call added. A
    // window is listed before its children, and siblings follow in list order, lowest priority
    // value first.
    unsigned next = first;
    for (HUDWindow* child = mpFirstChild; child != nullptr && next < capacity; child = child->mpNextSibling) {
        // Also refreshes the child's visible rectangle, which the test below reads and its own
        // children build on.
        if (!child->WillRender())
            continue;
        const float* r = child->mafVisibleRect;
        // Both edges count as inside, so a point on the border shared by two windows hits both.
        const bool inside =
            point.x >= r[kX] && point.x <= r[kX] + r[kW] && point.y >= r[kY] && point.y <= r[kY] + r[kH];
        if ((child->muiFlags & kFlagHitTestable) && inside)
            out[next++] = child;
        // Searched even when the child itself was missed or cannot be hit, as its children may lie
        // outside it.
        next += child->HitTest(point, out, capacity, next);
    }
    return next - first;
}

unsigned HUDWindowBC::GetOwnerPackage() const
{
    if (muiFlags & kFlagRunTime)
        return muiOwnerPackage;
    // The shift binds tighter than the mask, so the package number is moved down first and then
    // cut out.
    return mhHandle >> HUDMgrBC::kPackageShift & HUDMgrBC::kPackageMask;
}

// A window already attached keeps its parent.
void HUDWindowBC::ResolveCRC()
{
    if (mpParent == nullptr)
        ResolveParent();
    if (mpResources != nullptr)
        mpResources->GetArray().ResolveCRC();
    if (mp3D != nullptr)
        mp3D->ResolveCRC();
    if (mpText != nullptr)
        mpText->ResolveCRC();
}

// A root handle is used as it is; anything else is looked up as a name. A name that is not found
// falls back to the upper root.
void HUDWindowBC::ResolveParent()
{
    HUDWndHandle parentHandle = muiPendingParent;
    if (!IsRootHandle(parentHandle)) {
        parentHandle = kNoHandle;
        if (gpHUDMgrPtr != nullptr)
            gpHUDMgrPtr->FindWindow(muiPendingParent, parentHandle);
        if (parentHandle == kNoHandle)
            parentHandle = kUpperRoot;
    }
    // Without a manager there is nothing to attach to, and the pending parent is cleared.
    HUDWindow* parent = gpHUDMgrPtr != nullptr ? gpHUDMgrPtr->GetWin(parentHandle) : nullptr;
    if (parent != nullptr)
        parent->AddChild(Self(), false);
    else
        muiPendingParent = kNoHandle;
}

void HUDWindowBC::LoadRefResourceArray(LDChunk& chunk, BUStream& stream)
{
    // Gives up this window's reference only; other windows sharing the old array keep theirs.
    if (mpResources != nullptr)
        mpResources->ReleaseRef();
    mpResources = RZRefResourceArrayRef::Create();
    if (mpResources != nullptr)
        mpResources->GetArray().Load(chunk, stream, CM_RESOURCE_NONE, muiNameCRC);
}

void HUDWindowBC::LoadParamBlock(LDChunk& chunk, BUStream& stream)
{
    if (gpParamBlockMgrPtr == nullptr)
        return;
    gpParamBlockMgrPtr->Release(mpParamBlocks);
    // Cleared so that the released block is not still pointed to if the load puts nothing in its
    // place.
    mpParamBlocks = nullptr;
    gpParamBlockMgrPtr->Load(chunk, stream, false, mpParamBlocks);
}

void HUDWindowBC::ShareArrays(const HUDWindowBC& source)
{
    if (source.mpResources != nullptr) {
        // The new reference is taken before the old one is given up. If both are the same array,
        // the count cannot touch zero in between. An array the source lacks leaves this window's
        // own in place.
        source.mpResources->AddRef();
        if (mpResources != nullptr)
            mpResources->ReleaseRef();
        mpResources = source.mpResources;
    }
    if (source.mpParamBlocks != nullptr) {
        // The count is a plain integer in a block that several windows may share, so it is raised
        // atomically.
        std::atomic_ref<uint32_t>(source.mpParamBlocks->muiRefCount).fetch_add(1);
        if (gpParamBlockMgrPtr != nullptr)
            gpParamBlockMgrPtr->Release(mpParamBlocks);
        mpParamBlocks = source.mpParamBlocks;
    }
}

void HUDWindowBC::LoadUsedResourcesDiscardableData(bool immediate)
{
    // Remembers this use for ReleaseUses; the bit survives InitWndParams and SetWndParams.
    if (immediate)
        muiFlags |= kFlagLoadedAtOnce;
    AddUse(immediate);
}

void HUDWindowBC::UnloadUsedResourcesDiscardableData()
{
    DropUse();
}

bool HUDWindowBC::IsUsedResourcesDiscardableDataLoaded()
{
    // Without an array there is nothing to wait for.
    if (mpResources == nullptr)
        return true;
    RZRefResource self = ArrayRef(mpResources, muiNameCRC);
    return mpResources->GetArray().IsSubResourcesLoaded(self);
}

void HUDWindowBC::AddUse(bool immediate)
{
    // fetch_add returns the old count, so only the step from 0 to 1 requests a load. The use is
    // counted even when there is no array.
    if (miUseCount.fetch_add(1) + 1 != 1 || mpResources == nullptr)
        return;
    RZRefResource self = ArrayRef(mpResources, muiNameCRC);
    if (immediate)
        mpResources->GetArray().RequestLoadImmediate(self, kLoadPriority);
    else
        RZRefResourceArray::RequestLoad(self, kLoadPriority);
}

void HUDWindowBC::DropUse()
{
    // Only the step from 1 to 0 requests the unload; with two users, the first to leave changes
    // nothing but the count.
    if (miUseCount.fetch_sub(1) - 1 != 0 || mpResources == nullptr)
        return;
    RZRefResource self = ArrayRef(mpResources, muiNameCRC);
    RZRefResourceArray::RequestUnload(self);
}

// The roots never counted a use.
void HUDWindowBC::ReleaseUses()
{
    if (muiFlags & kFlagRenderInScreenshot)
        return;
    // The shown state and the load at once each stand for one use; the loop below drops what other
    // callers still hold.
    if (IsShown())
        DropUse();
    if (muiFlags & kFlagLoadedAtOnce)
        DropUse();
    while (miUseCount.load() > 0)
        DropUse();
    // A use dropped earlier can be dropped again above, taking the count from 0 to -1. That step
    // requests no unload, and the count is set back to zero.
    if (miUseCount.load() < 0)
        miUseCount.store(0);
}
