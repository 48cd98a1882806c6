// The HUD family of the engine API (114 slots): game code finds, builds and
// changes the windows of the two screens' HUD trees and their text, 2D and
// 3D attributes, the sprites of 2D windows, the text styles, the tag values
// and string table of the text manager, the subtitles, and the HUD 3D
// objects of packages. A handle that names no window makes a slot do
// nothing or answer its default. A setter makes a missing attribute first;
// a getter on a window without the attribute reads the default window's.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Graphics/GRScreens.h"
#include "Engine/Hud/HUD3DObjHandle.h"
#include "Engine/Hud/HUDWndHandle.h"
#include "Engine/Package/StringHandle.h"
#include "Engine/Resources/ResourceHandle.h"

// Declares the function table through which game code reaches the HUD, and the class that fills
// it. One macro list gives each slot its return type, name and parameters, and the table type
// APIHUD is generated from that list, so the list is the one place where a signature is changed.
// GLAPIHUD derives from the base template for this table, overrides its initialiser and splits the
// assigning of function pointers between two private methods. A slot holds nothing useful until
// that filling has run, so the initialiser has to come before the first call through the table.
class BURect;
// The slots take the vector types by reference only, so a declaration is enough here. A file that
// implements or calls a slot with a vector argument has to include the full definition itself, as
// the text half of the family does.
class BUVector2;
class BUVector3;
class BUVector4;
// Handed out as a pointer to const, so callers read a block through it and do not change it. The
// same trio of slots, get by index, count, and index from CRC, exists once for windows and once
// for HUD 3D objects, with a different handle type as the first argument.
class GLParamBlock;
// Goes with a GameObjHandle wherever a slot takes a game object from the caller: setting or
// removing the object of a 3D window and choosing the subtitle object. The text half uses the pair
// to find the first matching object.
struct GetObjParams;
struct HUDAlignment;
// The general, 2D, 3D and text parameters are separate structures, each passed by its own pointer
// to WndGetParam and WndSetParam. The getter takes them as writable and the setter as const, so
// keep that difference when a signature is edited.
struct HUD2dWndParam;
struct HUD3dWndParam;
// Passed as an array with a count. For SpriteGet the array is both input and output: the caller
// first puts a sprite handle in each entry, and the slot fills in the rest or replaces the handle
// when it names no sprite. SpriteSet takes the array as const, so it cannot report a bad handle
// that way and passes over the entry.
struct HUDSprite;
struct HUDTextWndParam;
struct HUDWndParam;
// The older get and set pair passes this single structure, writable in both directions, where the
// newer pair takes four separate ones. Both pairs have their own slots in the table, so changing
// one signature does not change the other.
struct HUDWndParam_Deprecated;
// This enumeration is passed and returned by value, which the structures above are not. The fixed
// underlying type makes the declaration complete enough for that without its values. The full
// definition has to name the same underlying type, or a file that sees both will not compile.
enum HUDWndTypesDeprecated_e : unsigned;

// Layer << 24 | index.
using SpriteHandle = uint32_t;

// clang-format off
#define APIHUD_SLOTS(S)                                                                                                \
    S(HUDWndHandle, GetParent, (HUDWndHandle))                                                                       \
    S(uint32_t, WndGetFlags, (HUDWndHandle))                                                                         \
    S(void, WndAddFlags, (HUDWndHandle, uint32_t))                                                                   \
    S(void, WndRemoveFlags, (HUDWndHandle, uint32_t))                                                                \
    S(void, WndGetPos, (HUDWndHandle, BURect&))                                                                      \
    S(void, WndSetPos, (HUDWndHandle, const BURect&))                                                                \
    S(void, WndGetClipRect, (HUDWndHandle, BURect&))                                                                 \
    S(void, WndSetClipRect, (HUDWndHandle, const BURect&))                                                           \
    S(void, WndSetAnchor, (HUDWndHandle, const HUDAlignment&))                                                       \
    S(void, WndGetAnchor, (HUDWndHandle, HUDAlignment&))                                                             \
    S(void, WndSetColors, (HUDWndHandle, const BUVector4&, const BUVector4&, const BUVector4&, const BUVector4&))    \
    S(void, WndGetColors, (HUDWndHandle, BUVector4&, BUVector4&, BUVector4&, BUVector4&))                            \
    S(uint32_t, WndGetPriority, (HUDWndHandle))                                                                      \
    S(void, WndSetPriority, (HUDWndHandle, uint32_t))                                                                \
    S(bool, WndExists_Deprecated, (HUDWndHandle, HUDWndTypesDeprecated_e*))                                          \
    S(void, TextWndSetText, (HUDWndHandle, StringHandle, ...))                                                       \
    S(void, TextWndSetString, (HUDWndHandle, const char*, ...))                                                      \
    S(void, TextWndSetScale, (HUDWndHandle, float))                                                                  \
    S(void, TextWndSetMargins, (HUDWndHandle, const BURect&))                                                        \
    S(void, TextWndGetMargins, (HUDWndHandle, BURect&))                                                              \
    S(uint32_t, TextWndGetNbLines, (HUDWndHandle))                                                                   \
    S(void, TextWndSetAlternateColor, (HUDWndHandle, uint32_t, const BUVector4&))                                    \
    S(void, Wnd2DSetTexture, (HUDWndHandle, ResourceHandle, bool))                                                   \
    S(void, Wnd2DSetUVs, (HUDWndHandle, const BUVector2&, const BUVector2&, const BUVector2&, const BUVector2&, bool))\
    S(void, Wnd2DGetUVs, (HUDWndHandle, BUVector2&, BUVector2&, BUVector2&, BUVector2&, bool))                       \
    S(void, Wnd2DSetWrap, (HUDWndHandle, bool))                                                                      \
    S(void, Wnd3DSetObj, (HUDWndHandle, GameObjHandle, GetObjParams*))                                               \
    S(void, Wnd3DSetFOV, (HUDWndHandle, float))                                                                      \
    S(float, Wnd3DGetFOV, (HUDWndHandle))                                                                            \
    S(void, Wnd3DSetScaling, (HUDWndHandle, float))                                                                  \
    S(float, Wnd3DGetScaling, (HUDWndHandle))                                                                        \
    S(void, SpriteSetup, (HUDWndHandle, uint32_t, uint32_t*))                                                        \
    S(uint32_t, SpriteGetCount, (HUDWndHandle))                                                                      \
    S(uint32_t, SpriteGetCountInLayer, (HUDWndHandle, uint32_t))                                                     \
    S(uint32_t, SpriteGetLayerCount, (HUDWndHandle))                                                                 \
    S(SpriteHandle, SpriteCreate, (HUDWndHandle, uint32_t))                                                          \
    S(void, SpriteDelete, (HUDWndHandle, SpriteHandle))                                                              \
    S(void, SpriteGet, (HUDWndHandle, HUDSprite*, uint32_t))                                                         \
    S(void, SpriteSet, (HUDWndHandle, const HUDSprite*, uint32_t))                                                   \
    S(HUDWndHandle, CreateWnd_Deprecated, (HUDWndTypesDeprecated_e, HUDWndHandle, uint32_t))                         \
    S(void, DestroyWnd, (HUDWndHandle))                                                                              \
    S(HUDWndHandle, HitTest, (const BUVector2&, Screens_e))                                                          \
    S(HUDWndHandle, WndGetChild, (HUDWndHandle))                                                                     \
    S(HUDWndHandle, WndGetSibling, (HUDWndHandle))                                                                   \
    S(void, TextWndSetLinesToPrint, (HUDWndHandle, uint32_t, uint32_t))                                              \
    S(void, TextWndSetFormatedString, (HUDWndHandle, const char16_t*, uint32_t))                                     \
    S(void, TextWndSetTagValue, (char16_t*, char16_t*))                                                              \
    S(void, TextWndSetXYScale, (HUDWndHandle, float, float))                                                         \
    S(float, TextWndGetStringWidth, (HUDWndHandle, const char16_t*))                                                 \
    S(void, TextWndSetFormatedStringWithTag, (HUDWndHandle, const char16_t*, uint32_t))                              \
    S(float, TextWndGetLineHeight, (HUDWndHandle))                                                                   \
    S(float, TextWndGetStringWidthUsingWordWrap, (HUDWndHandle, const char16_t*))                                    \
    S(void, WndSetParent, (HUDWndHandle, HUDWndHandle))                                                              \
    S(void, WndLeaveParent, (HUDWndHandle))                                                                          \
    S(HUDWndTypesDeprecated_e, WndGetType_Deprecated, (HUDWndHandle))                                                \
    S(void, TextWndGetAlternateColor, (HUDWndHandle, uint32_t, BUVector4&))                                          \
    S(void, Activate, (HUDWndHandle, bool))                                                                          \
    S(bool, IsActive, (HUDWndHandle))                                                                                \
    S(GameObjHandle, Wnd3DGetObj, (HUDWndHandle))                                                                    \
    S(uint32_t, SubTitleGetSubStringCount, (StringHandle))                                                           \
    S(void, SubTitleGetSubStringTimes, (StringHandle, uint32_t, float*, float*))                                     \
    S(void, SubTitleWndSetText, (HUDWndHandle, StringHandle, uint32_t, ...))                                         \
    S(void, SubTitleSetManager, (GameObjHandle, GetObjParams*))                                                      \
    S(void, TextWndGetFormatedString, (HUDWndHandle, char16_t*, uint32_t))                                           \
    S(bool, WndGetParam_Deprecated, (HUDWndHandle, HUDWndParam_Deprecated*))                                         \
    S(bool, WndSetParam_Deprecated, (HUDWndHandle, HUDWndParam_Deprecated*))                                         \
    S(void, TextWndGetXYScale, (HUDWndHandle, float*, float*))                                                       \
    S(float, TextWndGetStringHeight, (HUDWndHandle, const char16_t*))                                                \
    S(void, Wnd3DGetScreenCoordFrom3d, (HUDWndHandle, uint32_t, const BUVector3&, BUVector2&))                       \
    S(float, TextWndGetBestScaleToFit, (HUDWndHandle, const char16_t*, float, float, float, float, uint32_t))        \
    S(HUDWndHandle, FindHUDWndFromCRC, (uint32_t))                                                                   \
    S(uint32_t, GetHudCRC, (HUDWndHandle))                                                                           \
    S(void, TextWndSetStyle, (HUDWndHandle, ResourceHandle))                                                         \
    S(ResourceHandle, TextWndGetStyle, (HUDWndHandle))                                                               \
    S(void, TextWndSetDefaultStyle, (ResourceHandle))                                                                \
    S(void, TextStyleGetScale, (ResourceHandle, BUVector2&))                                                         \
    S(void, TextStyleGetAlignment, (ResourceHandle, HUDAlignment&))                                                  \
    S(void, TextStyleGetShadowOffset, (ResourceHandle, BUVector2&))                                                  \
    S(void, TextStyleGetShadowColor, (ResourceHandle, BUVector4&))                                                   \
    S(void, TextStyleGetColor, (ResourceHandle, BUVector4&))                                                         \
    S(void, TextWndSetTextVA, (HUDWndHandle, StringHandle, va_list))                                                 \
    S(void, TextWndSetStringVA, (HUDWndHandle, const char*, va_list))                                                \
    S(void, SubTitleWndSetTextVA, (HUDWndHandle, StringHandle, uint32_t, va_list))                                   \
    S(float, WndGetRotation, (HUDWndHandle))                                                                         \
    S(void, WndSetRotation, (HUDWndHandle, float))                                                                   \
    S(StringHandle, FindStringFromCRC, (uint32_t))                                                                   \
    S(bool, WndExists, (HUDWndHandle, bool*, bool*, bool*))                                                          \
    S(bool, WndGetParam, (HUDWndHandle, HUDWndParam*, HUD2dWndParam*, HUD3dWndParam*, HUDTextWndParam*))            \
    S(bool, WndSetParam, (HUDWndHandle, const HUDWndParam*, const HUD2dWndParam*, const HUD3dWndParam*,              \
                          const HUDTextWndParam*))                                                                   \
    S(HUDWndHandle, CopyWnd, (HUDWndHandle))                                                                         \
    S(HUDWndHandle, GetChildHandleFromSourceCRC, (HUDWndHandle, uint32_t))                                           \
    S(bool, LoadUsedResourcesDiscardableData, (HUDWndHandle))                                                        \
    S(void, UnloadUsedResourcesDiscardableData, (HUDWndHandle))                                                      \
    S(bool, IsUsedResourcesDiscardableDataLoaded, (HUDWndHandle))                                                    \
    S(void, Wnd3DRemoveObj, (HUDWndHandle, GameObjHandle, GetObjParams*))                                            \
    S(const GLParamBlock*, GetParamBlock, (HUDWndHandle, uint32_t))                                                  \
    S(uint32_t, GetParamBlockCount, (HUDWndHandle))                                                                  \
    S(uint32_t, FindParamBlockIndexFromCRC, (HUDWndHandle, uint32_t))                                                \
    S(HUDWndHandle, CreateWnd, (HUDWndHandle, uint32_t))                                                             \
    S(ResourceHandle, Wnd2DGetTexture, (HUDWndHandle, bool))                                                         \
    S(HUD3DObjHandle, FindHUD3DObjFromCRC, (uint32_t))                                                               \
    S(uint32_t, GetHUD3DObjCRC, (HUD3DObjHandle))                                                                    \
    S(void, Activate3DObjectInHUD, (HUD3DObjHandle, Screens_e))                                                      \
    S(void, Activate3DObjectInGame, (HUD3DObjHandle, uint32_t))                                                      \
    S(void, Deactivate3DObject, (HUD3DObjHandle))                                                                    \
    S(GameObjHandle, GetHUD3DRootObj, (HUD3DObjHandle))                                                              \
    S(const GLParamBlock*, GetHUD3DParamBlock, (HUD3DObjHandle, uint32_t))                                           \
    S(uint32_t, GetHUD3DParamBlockCount, (HUD3DObjHandle))                                                           \
    S(uint32_t, FindHUD3DParamBlockIndexFromCRC, (HUD3DObjHandle, uint32_t))                                         \
    S(void, ShowHUD3DObject, (HUD3DObjHandle))                                                                       \
    S(void, HideHUD3DObject, (HUD3DObjHandle))                                                                       \
    S(bool, IsHUD3DObjectVisible, (HUD3DObjHandle))                                                                  \
    S(float, TextStyleGetLineHeightScale, (ResourceHandle))                                                          \
    S(void, TextStyleSetLineHeightScale, (ResourceHandle, float))
// clang-format on
GLAPI_DECLARE_TABLE(APIHUD, APIHUD_SLOTS)

inline constexpr char APIHUDName[] = "HUD";

// Ties the table type and the family name "HUD" to the shared base template. The implementing
// functions are not members: the text half keeps them as free functions in an unnamed namespace
// and stores their addresses in the table member mAPI. The class therefore holds no window or text
// state of its own, and slots find their target from the handle passed in and from the global
// managers. To add a slot, extend the macro list, raise the count below, and assign the new
// function in one of the two private methods.
class GLAPIHUD : public GLBaseAPI_t<APIHUD, APIHUDName> {
public:
    // Written out by hand and not taken from the list, because a number derived from the list
    // would agree with it whatever was added or lost. Change it only together with a deliberate
    // change to the slots.
    static constexpr unsigned kPlatformSlotCount = 114;
    // Stops the build when a slot is added to or dropped from the list without the count being
    // changed too. With 114 expected, a list of 113 or 115 entries fails here. It compares the
    // number alone: two entries swapped, or one with a wrong signature, still pass, so the order
    // and types need care of their own.
    static_assert(APIHUD::kSlotCount == kPlatformSlotCount);

    // Overrides the hook of the base class, so the family can be filled through a base pointer.
    // Both halves of the table have to be assigned by the time it is done, since neither private
    // method covers the slots of the other.
    void InitAPI() override;

private:
    // Each file of the family fills its own slots.
    void InitWindowSlots();
    // Assigns 59 of the 114 slots: text windows, text styles, 2D and 3D window attributes,
    // sprites, subtitles, tag values and the string lookup by CRC. The remaining 55 are not
    // touched by it, so they depend on the window half. It only stores addresses and reads no
    // manager, which means it can run before the HUD managers exist; the slots that use those
    // pointers test them when they are called.
    void InitTextSlots();
};

// Points to the plain table and not to the GLAPIHUD object, so callers see the slots but none of
// the class. This line only declares the pointer; one source file has to define it, and it must be
// set before a slot is called through it.
extern APIHUD* gpAPIHUD;
