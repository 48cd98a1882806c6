// The window slots of the HUD family: the tree, flags, placement, colours,
// the parameter records, creation and copies, the hit test, parameter
// blocks, discardable data, and the HUD 3D objects of packages.
#include "Engine/GameLogic/GLAPIHUD.h"

#include <cstring>

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/Math/BURect.h"
#include "BaseUtils/Math/BUVector2.h"
#include "BaseUtils/Math/BUVector4.h"
#include "Engine/GameLogic/GLAPIHUDWnd.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameLogic/HUDWndParam_Deprecated.h"
#include "Engine/Hud/HUD3DObj.h"
#include "Engine/Hud/HUDAlignment.h"

// Carries out the window and 3D object operations of the HUD API on plain handles. A call
// typically turns its handle into a HUDWindow or HUD3DObj, works on that object, and falls back to
// a default answer or does nothing when the handle finds none. Creation, hit tests and searches by
// name go through the shared manager gpHUDMgrPtr, which may be null and is tested first. The
// functions are private to this file, so game code reaches them only after InitAPI has stored
// their addresses in the table. Older "Deprecated" slots translate between the old parameter
// record and the full ones.
APIHUD* gpAPIHUD = nullptr;

namespace {

constexpr HUDWndHandle kNoWindow = HUDWindowBC::kNoHandle;
// Serves both as the missing parameter block index and as the missing 3D object handle, so 0
// remains usable as a real value for both.
constexpr uint32_t kNotFound = 0xFFFFFFFFu;
constexpr uint32_t kNoPriority = 0xFFFFFFFFu;
// The flag Activate sets and clears; the flag every window made at run time
// gets. IsActive needs both.
constexpr uint32_t kActiveFlag = HUDWindowBC::kFlagVisible;
// The names cross over here: Activate changes the bit called Visible, while this one is called
// Active. Calling Activate on a window without this bit therefore still leaves IsActive false.
constexpr uint32_t kMadeFlag = HUDWindowBC::kFlagActive;
// The visible bit of a HUD 3D object.
constexpr uint32_t k3DObjVisible = HUD3DObjBC::kStateActivated;
// The colours the exchange swaps: the third argument is the fourth corner.
constexpr unsigned kColourOrder[HUDWindowBC::kCorners] = {0, 1, 3, 2};
// The screens a hit test may look at.
constexpr int kScreenCount = 2;

HUDWndHandle GetParent(HUDWndHandle handle)
{
    const HUDWindow* window = GLHUDWin(handle);
    return window != nullptr ? GLHUDHandleOf(window->GetParent()) : kNoWindow;
}

uint32_t WndGetFlags(HUDWndHandle handle)
{
    const HUDWindow* window = GLHUDWin(handle);
    return window != nullptr ? window->GetFlags() : 0;
}

// Adds to the flags already set: 0x5 with bits 0x2 becomes 0x7. No mask is applied here, so the
// caller's bits reach SetFlags as they are.
void WndAddFlags(HUDWndHandle handle, uint32_t bits)
{
    if (HUDWindow* window = GLHUDWin(handle))
        window->SetFlags(window->GetFlags() | bits);
}

// Clears just the named bits: 0x7 without 0x2 becomes 0x5. The bits are not filtered here either,
// and DestroyWnd later relies on kFlagRunTime being set.
void WndRemoveFlags(HUDWndHandle handle, uint32_t bits)
{
    if (HUDWindow* window = GLHUDWin(handle))
        window->SetFlags(window->GetFlags() & ~bits);
}

// Fixes the order of the four floats as x, y, width, height. WndSetPos and WndSetClipRect build
// their arrays in the same order, and all of them must change together.
void ToRect(const float* values, BURect& rect)
{
    rect = BURect(values[0], values[1], values[2], values[3]);
}

// An unknown handle leaves the caller's rectangle as it was, with no sign of failure, so it should
// hold a sensible value before the call.
void WndGetPos(HUDWndHandle handle, BURect& rect)
{
    if (const HUDWindow* window = GLHUDWin(handle))
        ToRect(window->GetPosition(), rect);
}

// A new size lays the text out again.
void WndSetPos(HUDWndHandle handle, const BURect& rect)
{
    HUDWindow* window = GLHUDWin(handle);
    if (window == nullptr)
        return;
    const float* old = window->GetPosition();
    // Compared before SetPosition, because old is a pointer to the window's values and not a copy
    // of them. Going from {10, 20, 100, 50} to {30, 20, 100, 50} only moves the window and skips
    // the new text layout; a width of 120 would ask for it. The comparison is exact, so even a
    // tiny change of size counts.
    const bool resized = old[2] != rect.mWidth || old[3] != rect.mHeight;
    const float values[4] = {rect.mX, rect.mY, rect.mWidth, rect.mHeight};
    window->SetPosition(values);
    if (resized)
        window->SetStringChanged(true);
}

void WndGetClipRect(HUDWndHandle handle, BURect& rect)
{
    if (const HUDWindow* window = GLHUDWin(handle))
        ToRect(window->GetClip(), rect);
}

// Unlike WndSetPos, a new clip size does not mark the text as changed.
void WndSetClipRect(HUDWndHandle handle, const BURect& rect)
{
    const float values[4] = {rect.mX, rect.mY, rect.mWidth, rect.mHeight};
    if (HUDWindow* window = GLHUDWin(handle))
        window->SetClip(values);
}

void WndSetAnchor(HUDWndHandle handle, const HUDAlignment& anchor)
{
    if (HUDWindow* window = GLHUDWin(handle))
        window->SetAnchor(anchor.uiHorizontal, anchor.uiVertical);
}

void WndGetAnchor(HUDWndHandle handle, HUDAlignment& anchor)
{
    if (const HUDWindow* window = GLHUDWin(handle)) {
        anchor.uiHorizontal = window->GetHAnchor();
        anchor.uiVertical = window->GetVAnchor();
    }
}

void WndSetColors(HUDWndHandle handle, const BUVector4& a, const BUVector4& b, const BUVector4& c, const BUVector4& d)
{
    HUDWindow* window = GLHUDWin(handle);
    if (window == nullptr)
        return;
    const BUVector4* colours[HUDWindowBC::kCorners] = {&a, &b, &c, &d};
    // With kColourOrder the arguments a, b, c, d land in corners 0, 1, 3, 2. The colours are
    // marked dirty once, after all four are stored.
    for (unsigned i = 0; i < HUDWindowBC::kCorners; ++i)
        window->SetColour(kColourOrder[i], *colours[i]);
    window->SetColorDirty();
}

void WndGetColors(HUDWndHandle handle, BUVector4& a, BUVector4& b, BUVector4& c, BUVector4& d)
{
    const HUDWindow* window = GLHUDWin(handle);
    if (window == nullptr)
        return;
    BUVector4* colours[HUDWindowBC::kCorners] = {&a, &b, &c, &d};
    // Reads through the same order table as WndSetColors, so c comes from corner 3 and d from
    // corner 2, and a set followed by a get gives each colour back in its own argument. Changing
    // the table in one function alone would swap the last two.
    for (unsigned i = 0; i < HUDWindowBC::kCorners; ++i)
        *colours[i] = window->GetColour(kColourOrder[i]);
}

// The answer for an unknown handle is 0xFFFFFFFF, not 0, so that priority 0 can be told from a
// missing window.
uint32_t WndGetPriority(HUDWndHandle handle)
{
    const HUDWindow* window = GLHUDWin(handle);
    return window != nullptr ? window->GetPriority() : kNoPriority;
}

void WndSetPriority(HUDWndHandle handle, uint32_t priority)
{
    if (HUDWindow* window = GLHUDWin(handle))
        window->SetPriority(priority);
}

// The type by the attributes, 2D first; none when there are none.
HUDWndTypesDeprecated_e TypeOf(const HUDWindow& window, HUDWndTypesDeprecated_e none)
{
    // A window can carry several attributes at once, but the old type names just one. A window
    // with both a picture and text is reported as 2D, so the order of these tests is part of the
    // result.
    if (window.Get2DAttribute() != nullptr)
        return HUD_WND_TYPE_2D;
    if (window.Get3DAttribute() != nullptr)
        return HUD_WND_TYPE_3D;
    if (window.GetTextAttribute() != nullptr)
        return HUD_WND_TYPE_TEXT;
    return none;
}

// A window without attributes is reported as PLAIN here. When the handle finds nothing, type is
// left untouched, so read it only after a true answer.
bool WndExists_Deprecated(HUDWndHandle handle, HUDWndTypesDeprecated_e* type)
{
    const HUDWindow* window = GLHUDWin(handle);
    if (window == nullptr)
        return false;
    if (type != nullptr)
        *type = TypeOf(*window, HUD_WND_TYPE_PLAIN);
    return true;
}

// The fallback values differ from those of WndExists_Deprecated: a window without attributes gives
// NONE, and PLAIN means that the handle found no window. Code that moves from one slot to the
// other must not carry its PLAIN test across unchanged.
HUDWndTypesDeprecated_e WndGetType_Deprecated(HUDWndHandle handle)
{
    const HUDWindow* window = GLHUDWin(handle);
    return window != nullptr ? TypeOf(*window, HUD_WND_TYPE_NONE) : HUD_WND_TYPE_PLAIN;
}

// --- Creation, copies, destruction ---------------------------------------------------------

// The manager still makes a window when its run-time table is full, under
// a handle nothing finds; the API refuses instead, so that game code never
// holds a window it cannot reach or destroy.
bool CanCreate()
{
    return gpHUDMgrPtr != nullptr && gpHUDMgrPtr->GetFreeCount() != 0;
}

HUDWndHandle CreateWnd(HUDWndHandle parent, uint32_t priority)
{
    if (!CanCreate())
        return kNoWindow;
    return GLHUDHandleOf(gpHUDMgrPtr->CreateWin(parent, priority, 0, nullptr));
}

// PLAIN is refused before the manager is asked. A window without a type is made with CreateWnd,
// which takes no type at all.
HUDWndHandle CreateWnd_Deprecated(HUDWndTypesDeprecated_e type, HUDWndHandle parent, uint32_t priority)
{
    if (type == HUD_WND_TYPE_PLAIN || !CanCreate())
        return kNoWindow;
    return GLHUDHandleOf(gpHUDMgrPtr->CreateWin(type, parent, priority, 0, nullptr));
}

// Windows loaded with a package are their package's.
void DestroyWnd(HUDWndHandle handle)
{
    HUDWindow* window = GLHUDWin(handle);
    // Only windows with the run-time bit are destroyed. A call on any other window is silently
    // ignored, and the void return gives the caller no hint of it.
    if (window != nullptr && (window->GetFlags() & HUDWindowBC::kFlagRunTime) != 0)
        gpHUDMgrPtr->DestroyWin(window, true);
}

HUDWndHandle CopyWnd(HUDWndHandle handle)
{
    HUDWindow* window = GLHUDWin(handle);
    // The copy is placed under the parent of its source, so a window without a parent has no place
    // for one and is refused. The free table entry is checked as for a new window.
    if (window == nullptr || window->GetParent() == nullptr || !CanCreate())
        return kNoWindow;
    return GLHUDHandleOf(gpHUDMgrPtr->CopyWin(window, window->GetParent()->GetHandle()));
}

HUDWndHandle HitTest(const BUVector2& point, Screens_e screen)
{
    // Accepts screens 0 and 1 only. The enum can hold other values, so the range is tested before
    // the manager sees it.
    if (screen < 0 || screen >= kScreenCount || gpHUDMgrPtr == nullptr)
        return kNoWindow;
    return GLHUDHandleOf(gpHUDMgrPtr->HitTest(point, screen));
}

// --- The tree ------------------------------------------------------------------------------

HUDWndHandle WndGetChild(HUDWndHandle handle)
{
    const HUDWindow* window = GLHUDWin(handle);
    return window != nullptr ? GLHUDHandleOf(window->GetFirstChild()) : kNoWindow;
}

// Together with WndGetChild this walks one level of the tree: first the first child, then sibling
// after sibling, the same chain that GetChildHandleFromSourceCRC follows.
HUDWndHandle WndGetSibling(HUDWndHandle handle)
{
    const HUDWindow* window = GLHUDWin(handle);
    return window != nullptr ? GLHUDHandleOf(window->GetNextSibling()) : kNoWindow;
}

void WndSetParent(HUDWndHandle child, HUDWndHandle parent)
{
    HUDWindow* window = GLHUDWin(child);
    HUDWindow* newParent = GLHUDWin(parent);
    // Both handles must find a window. An invalid parent does not detach the child but leaves it
    // where it is; WndLeaveParent is the call for detaching.
    if (window != nullptr && newParent != nullptr)
        newParent->AddChild(window, true);
}

void WndLeaveParent(HUDWndHandle handle)
{
    HUDWindow* window = GLHUDWin(handle);
    // The list of children belongs to the parent, so the removal is asked of the parent. A window
    // that has none is left alone.
    if (window != nullptr && window->GetParent() != nullptr)
        window->GetParent()->RemoveChild(window);
}

HUDWndHandle GetChildHandleFromSourceCRC(HUDWndHandle handle, uint32_t hash)
{
    const HUDWindow* window = GLHUDWin(handle);
    if (window == nullptr)
        return kNoWindow;
    // Looks at direct children only, not at deeper levels, and the first hit in sibling order
    // wins. Either hash will do, so an early child that matches by template is returned before a
    // later one that matches by name.
    for (const HUDWindow* child = window->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        if (child->GetNameCRC() == hash || child->GetTemplateCRC() == hash)
            return child->GetHandle();
    }
    return kNoWindow;
}

// Changes the bit of this one window; the function does not walk to its children.
void Activate(HUDWndHandle handle, bool on)
{
    HUDWindow* window = GLHUDWin(handle);
    if (window != nullptr)
        window->SetFlags(on ? window->GetFlags() | kActiveFlag : window->GetFlags() & ~kActiveFlag);
}

bool IsActive(HUDWndHandle handle)
{
    const HUDWindow* window = GLHUDWin(handle);
    constexpr uint32_t kBoth = kActiveFlag | kMadeFlag;
    // Compares with the whole mask, since a test for nonzero would also accept a window with just
    // one of the two bits. The flags of its parents are not looked at.
    return window != nullptr && (window->GetFlags() & kBoth) == kBoth;
}

// --- Names, rotation ----------------------------------------------------------------------

HUDWndHandle FindHUDWndFromCRC(uint32_t hash)
{
    HUDWndHandle handle = kNoWindow;
    // The no-name hash is rejected first, so a search cannot land on some window that merely has
    // no name. The local handle is returned only after a successful search.
    if (hash == kBUCRCNoName || gpHUDMgrPtr == nullptr || !gpHUDMgrPtr->FindWindow(hash, handle))
        return kNoWindow;
    return handle;
}

// Answers the no-name hash for an unknown handle. FindHUDWndFromCRC refuses that value, so a
// failed lookup stays a failure when its result is passed on.
uint32_t GetHudCRC(HUDWndHandle handle)
{
    const HUDWindow* window = GLHUDWin(handle);
    return window != nullptr ? window->GetNameCRC() : kBUCRCNoName;
}

float WndGetRotation(HUDWndHandle handle)
{
    const HUDWindow* window = GLHUDWin(handle);
    return window != nullptr ? window->GetRotation() : 0.0f;
}

void WndSetRotation(HUDWndHandle handle, float rotation)
{
    HUDWindow* window = GLHUDWin(handle);
    if (window == nullptr)
        return;
    window->SetRotation(rotation);
    // Marks the text as changed on every call, even when the angle is the same; WndSetPos, in
    // contrast, first checks for a real change.
    window->SetStringChanged(true);
}

// --- Parameter records ---------------------------------------------------------------------

bool WndExists(HUDWndHandle handle, bool* has2D, bool* has3D, bool* hasText)
{
    const HUDWindow* window = GLHUDWin(handle);
    if (window == nullptr)
        return false;
    if (has2D != nullptr)
        *has2D = window->Get2DAttribute() != nullptr;
    if (has3D != nullptr)
        *has3D = window->Get3DAttribute() != nullptr;
    if (hasText != nullptr)
        *hasText = window->GetTextAttribute() != nullptr;
    return true;
}

// True means only that the window exists. A record whose attribute is missing is left untouched
// and the answer is still true, so ask WndExists which parts are there. Null skips a record.
bool WndGetParam(HUDWndHandle handle, HUDWndParam* params, HUD2dWndParam* picture, HUD3dWndParam* view,
                 HUDTextWndParam* text)
{
    const HUDWindow* window = GLHUDWin(handle);
    if (window == nullptr)
        return false;
    if (params != nullptr)
        window->GetWndParams(params);
    if (picture != nullptr) {
        if (const HUD2DWindow* attribute = GLHUD2DToRead(handle))
            attribute->GetWndParams(picture);
    }
    if (view != nullptr) {
        if (const HUD3DWindow* attribute = GLHUD3DToRead(handle))
            attribute->GetWndParams(view);
    }
    if (text != nullptr) {
        if (const HUDTextWindow* attribute = GLHUDTextToRead(handle))
            attribute->GetWndParams(text);
    }
    return true;
}

// The window record keeps the protected flags and re-inserts the window on
// a new priority; each attribute record makes its attribute when missing.
bool WndSetParam(HUDWndHandle handle, const HUDWndParam* params, const HUD2dWndParam* picture,
                 const HUD3dWndParam* view, const HUDTextWndParam* text)
{
    HUDWindow* window = GLHUDWin(handle);
    if (window == nullptr)
        return false;
    if (params != nullptr)
        window->SetWndParams(params);
    // The attribute helpers are used without a null test because the window was found above and
    // they make an attribute that is missing. Passing a record thus adds an attribute to the
    // window; pass null for parts that should stay absent.
    if (picture != nullptr)
        GLHUD2DToWrite(handle)->SetWndParams(picture);
    if (view != nullptr)
        GLHUD3DToWrite(handle)->SetWndParams(view);
    if (text != nullptr)
        GLHUDTextToWrite(handle)->SetWndParams(text);
    return true;
}

// The attribute part of the older record: its bytes past the record's tag
// and size.
constexpr size_t kRecordHeader = HUDWndParam_Deprecated::kHeaderWords * sizeof(uint32_t);

// Copies raw bytes, so Record has to be plain data that starts with the tag and size words, and
// what follows them has to fit into aucAttribute. The header of the old record is not written.
template <class Record>
void AttributeToOld(const Record& record, HUDWndParam_Deprecated& old)
{
    std::memcpy(old.aucAttribute, reinterpret_cast<const uint8_t*>(&record) + kRecordHeader,
                sizeof(Record) - kRecordHeader);
}

// The reverse of AttributeToOld. The tag and size stay as the default construction of Record
// leaves them, and only the bytes behind them come from the old record.
template <class Record>
Record AttributeFromOld(const HUDWndParam_Deprecated& old)
{
    Record record;
    std::memcpy(reinterpret_cast<uint8_t*>(&record) + kRecordHeader, old.aucAttribute, sizeof(Record) - kRecordHeader);
    return record;
}

// The window words 2 to 34 of the full record.
uint32_t* WindowWords(HUDWndParam& params)
{
    // The offset counts words because it is added to a uint32_t pointer. kRecordHeader is the same
    // distance in bytes, for use with uint8_t pointers; mixing them up would miss the target by a
    // factor of four.
    return reinterpret_cast<uint32_t*>(&params) + HUDWndParam_Deprecated::kHeaderWords;
}

constexpr size_t kWindowBytes = HUDWndParam_Deprecated::kWindowWords * sizeof(uint32_t);

bool WndGetParam_Deprecated(HUDWndHandle handle, HUDWndParam_Deprecated* old)
{
    const HUDWindow* window = GLHUDWin(handle);
    if (window == nullptr || old == nullptr)
        return false;
    HUDWndParam params;
    window->GetWndParams(&params);
    std::memcpy(old->auiWindow, WindowWords(params), kWindowBytes);
    // The caller sets uiSize before the call, as it selects which attribute is copied out. When it
    // fits none, or the window lacks that attribute, only the window words are filled in and the
    // answer is still true.
    if (old->uiSize == HUDWndParam_Deprecated::kSize2D && window->Get2DAttribute() != nullptr) {
        HUD2dWndParam picture;
        window->Get2DAttribute()->GetWndParams(&picture);
        AttributeToOld(picture, *old);
    } else if (old->uiSize == HUDWndParam_Deprecated::kSize3D && window->Get3DAttribute() != nullptr) {
        HUD3dWndParam view;
        window->Get3DAttribute()->GetWndParams(&view);
        AttributeToOld(view, *old);
    } else if (old->uiSize == HUDWndParam_Deprecated::kSizeText && window->GetTextAttribute() != nullptr) {
        HUDTextWndParam text;
        window->GetTextAttribute()->GetWndParams(&text);
        AttributeToOld(text, *old);
    }
    return true;
}

// The full record it becomes carries a depth of 0; a missing attribute is
// not made, and its part is skipped.
bool WndSetParam_Deprecated(HUDWndHandle handle, HUDWndParam_Deprecated* old)
{
    HUDWindow* window = GLHUDWin(handle);
    if (window == nullptr || old == nullptr)
        return false;
    HUDWndParam params;
    std::memcpy(WindowWords(params), old->auiWindow, kWindowBytes);
    window->SetWndParams(&params);
    // Writing picks the attribute by ucType, whereas WndGetParam_Deprecated picks it by uiSize, so
    // a caller that fills in a record itself has to set the type as well.
    if (old->ucType == HUD_WND_TYPE_2D && window->Get2DAttribute() != nullptr) {
        const HUD2dWndParam picture = AttributeFromOld<HUD2dWndParam>(*old);
        window->Get2DAttribute()->SetWndParams(&picture);
    } else if (old->ucType == HUD_WND_TYPE_3D && window->Get3DAttribute() != nullptr) {
        const HUD3dWndParam view = AttributeFromOld<HUD3dWndParam>(*old);
        window->Get3DAttribute()->SetWndParams(&view);
    } else if (old->ucType == HUD_WND_TYPE_TEXT && window->GetTextAttribute() != nullptr) {
        const HUDTextWndParam text = AttributeFromOld<HUDTextWndParam>(*old);
        window->GetTextAttribute()->SetWndParams(&text);
    }
    return true;
}

// --- Discardable data, parameter blocks ---------------------------------------------------

bool LoadUsedResourcesDiscardableData(HUDWndHandle handle)
{
    HUDWindow* window = GLHUDWin(handle);
    if (window == nullptr)
        return false;
    // The true that follows says that the window was found, not that its data has arrived;
    // IsUsedResourcesDiscardableDataLoaded answers that.
    window->LoadUsedResourcesDiscardableData(false);
    return true;
}

void UnloadUsedResourcesDiscardableData(HUDWndHandle handle)
{
    if (HUDWindow* window = GLHUDWin(handle))
        window->UnloadUsedResourcesDiscardableData();
}

bool IsUsedResourcesDiscardableDataLoaded(HUDWndHandle handle)
{
    HUDWindow* window = GLHUDWin(handle);
    return window != nullptr && window->IsUsedResourcesDiscardableDataLoaded();
}

uint32_t BlockCount(const GLParamBlockArray* array)
{
    return array != nullptr ? array->GetCount() : 0;
}

// The cast turns a result of -1 into 0xFFFFFFFF, the same value as kNotFound, so a missing array
// and a missing block look alike to the caller.
uint32_t BlockIndex(const GLParamBlockArray* array, uint32_t hash)
{
    return array != nullptr ? static_cast<uint32_t>(array->FindParamBlockIndexFromCRC(hash)) : kNotFound;
}

// A null result covers an unknown handle, and BlockCount and BlockIndex accept it. That is why the
// slots built on this need no window test of their own.
const GLParamBlockArray* BlocksOf(HUDWndHandle handle)
{
    const HUDWindow* window = GLHUDWin(handle);
    return window != nullptr ? window->GetParamBlocks() : nullptr;
}

const GLParamBlock* GetParamBlock(HUDWndHandle handle, uint32_t index)
{
    return GLParamBlockArray::GetPresentBlock(BlocksOf(handle), index);
}

uint32_t GetParamBlockCount(HUDWndHandle handle)
{
    return BlockCount(BlocksOf(handle));
}

uint32_t FindParamBlockIndexFromCRC(HUDWndHandle handle, uint32_t hash)
{
    return BlockIndex(BlocksOf(handle), hash);
}

// --- HUD 3D objects -----------------------------------------------------------------------

HUD3DObj* Object(HUD3DObjHandle handle)
{
    // Asks the manager class and not gpHUDMgrPtr, so the functions that use it make no test of
    // that pointer.
    return HUDMgrBC::Get3DObjFromHandle(handle);
}

const GLParamBlockArray* BlocksOf3D(HUD3DObjHandle handle)
{
    const HUD3DObj* object = Object(handle);
    return object != nullptr ? object->GetParamBlocks() : nullptr;
}

// Works like FindHUDWndFromCRC, but a failure is kNotFound instead of kNoWindow, as these are
// handles of another kind.
HUD3DObjHandle FindHUD3DObjFromCRC(uint32_t hash)
{
    HUD3DObjHandle handle = kNotFound;
    if (hash == kBUCRCNoName || gpHUDMgrPtr == nullptr || !gpHUDMgrPtr->Find3DObj(hash, handle))
        return kNotFound;
    return handle;
}

uint32_t GetHUD3DObjCRC(HUD3DObjHandle handle)
{
    const HUD3DObj* object = Object(handle);
    return object != nullptr ? object->GetNameCRC() : kBUCRCNoName;
}

// The handle goes to the manager unchecked, and without a manager nothing happens. This is a
// different path from ShowHUD3DObject, which only sets a bit on the object.
void Activate3DObjectInHUD(HUD3DObjHandle handle, Screens_e screen)
{
    if (gpHUDMgrPtr != nullptr)
        gpHUDMgrPtr->Activate3DObjectInHUD(handle, screen);
}

void Activate3DObjectInGame(HUD3DObjHandle handle, uint32_t renderCameras)
{
    if (gpHUDMgrPtr != nullptr)
        gpHUDMgrPtr->Activate3DObjectInGame(handle, renderCameras);
}

void Deactivate3DObject(HUD3DObjHandle handle)
{
    if (gpHUDMgrPtr != nullptr)
        gpHUDMgrPtr->Deactivate3DObject(handle);
}

GameObjHandle GetHUD3DRootObj(HUD3DObjHandle handle)
{
    const HUD3DObj* object = Object(handle);
    return object != nullptr ? object->GetObject() : kNoGameObjHandle;
}

const GLParamBlock* GetHUD3DParamBlock(HUD3DObjHandle handle, uint32_t index)
{
    return GLParamBlockArray::GetPresentBlock(BlocksOf3D(handle), index);
}

uint32_t GetHUD3DParamBlockCount(HUD3DObjHandle handle)
{
    return BlockCount(BlocksOf3D(handle));
}

uint32_t FindHUD3DParamBlockIndexFromCRC(HUD3DObjHandle handle, uint32_t hash)
{
    return BlockIndex(BlocksOf3D(handle), hash);
}

void ShowHUD3DObject(HUD3DObjHandle handle)
{
    if (HUD3DObj* object = Object(handle))
        object->SetFlags(object->GetFlags() | k3DObjVisible);
}

// Clears the visible bit and leaves the other flags alone. It does not call Deactivate3DObject, so
// ShowHUD3DObject can set the bit again.
void HideHUD3DObject(HUD3DObjHandle handle)
{
    if (HUD3DObj* object = Object(handle))
        object->SetFlags(object->GetFlags() & ~k3DObjVisible);
}

bool IsHUD3DObjectVisible(HUD3DObjHandle handle)
{
    const HUD3DObj* object = Object(handle);
    return object != nullptr && (object->GetFlags() & k3DObjVisible) != 0;
}

} // namespace

// The table is filled in two parts, and both calls are needed: the window slots are set in this
// file, the text slots by InitTextSlots.
void GLAPIHUD::InitAPI()
{
    InitWindowSlots();
    InitTextSlots();
}

void GLAPIHUD::InitWindowSlots()
{
    // Each name on the right is the function in the unnamed namespace above. A GLAPIHUD member of
    // the same name would hide it, since names are looked up in the class first. A new window
    // operation needs its function and a line here, and the compiler checks that its signature
    // fits the slot.
    mAPI.GetParent = &GetParent;
    mAPI.WndGetFlags = &WndGetFlags;
    mAPI.WndAddFlags = &WndAddFlags;
    mAPI.WndRemoveFlags = &WndRemoveFlags;
    mAPI.WndGetPos = &WndGetPos;
    mAPI.WndSetPos = &WndSetPos;
    mAPI.WndGetClipRect = &WndGetClipRect;
    mAPI.WndSetClipRect = &WndSetClipRect;
    mAPI.WndSetAnchor = &WndSetAnchor;
    mAPI.WndGetAnchor = &WndGetAnchor;
    mAPI.WndSetColors = &WndSetColors;
    mAPI.WndGetColors = &WndGetColors;
    mAPI.WndGetPriority = &WndGetPriority;
    mAPI.WndSetPriority = &WndSetPriority;
    mAPI.WndExists_Deprecated = &WndExists_Deprecated;
    mAPI.CreateWnd_Deprecated = &CreateWnd_Deprecated;
    mAPI.DestroyWnd = &DestroyWnd;
    mAPI.HitTest = &HitTest;
    mAPI.WndGetChild = &WndGetChild;
    mAPI.WndGetSibling = &WndGetSibling;
    mAPI.WndSetParent = &WndSetParent;
    mAPI.WndLeaveParent = &WndLeaveParent;
    mAPI.WndGetType_Deprecated = &WndGetType_Deprecated;
    mAPI.Activate = &Activate;
    mAPI.IsActive = &IsActive;
    mAPI.WndGetParam_Deprecated = &WndGetParam_Deprecated;
    mAPI.WndSetParam_Deprecated = &WndSetParam_Deprecated;
    mAPI.FindHUDWndFromCRC = &FindHUDWndFromCRC;
    mAPI.GetHudCRC = &GetHudCRC;
    mAPI.WndGetRotation = &WndGetRotation;
    mAPI.WndSetRotation = &WndSetRotation;
    mAPI.WndExists = &WndExists;
    mAPI.WndGetParam = &WndGetParam;
    mAPI.WndSetParam = &WndSetParam;
    mAPI.CopyWnd = &CopyWnd;
    mAPI.GetChildHandleFromSourceCRC = &GetChildHandleFromSourceCRC;
    mAPI.LoadUsedResourcesDiscardableData = &LoadUsedResourcesDiscardableData;
    mAPI.UnloadUsedResourcesDiscardableData = &UnloadUsedResourcesDiscardableData;
    mAPI.IsUsedResourcesDiscardableDataLoaded = &IsUsedResourcesDiscardableDataLoaded;
    mAPI.GetParamBlock = &GetParamBlock;
    mAPI.GetParamBlockCount = &GetParamBlockCount;
    mAPI.FindParamBlockIndexFromCRC = &FindParamBlockIndexFromCRC;
    mAPI.CreateWnd = &CreateWnd;
    mAPI.FindHUD3DObjFromCRC = &FindHUD3DObjFromCRC;
    mAPI.GetHUD3DObjCRC = &GetHUD3DObjCRC;
    mAPI.Activate3DObjectInHUD = &Activate3DObjectInHUD;
    mAPI.Activate3DObjectInGame = &Activate3DObjectInGame;
    mAPI.Deactivate3DObject = &Deactivate3DObject;
    mAPI.GetHUD3DRootObj = &GetHUD3DRootObj;
    mAPI.GetHUD3DParamBlock = &GetHUD3DParamBlock;
    mAPI.GetHUD3DParamBlockCount = &GetHUD3DParamBlockCount;
    mAPI.FindHUD3DParamBlockIndexFromCRC = &FindHUD3DParamBlockIndexFromCRC;
    mAPI.ShowHUD3DObject = &ShowHUD3DObject;
    mAPI.HideHUD3DObject = &HideHUD3DObject;
    mAPI.IsHUD3DObjectVisible = &IsHUD3DObjectVisible;
}
