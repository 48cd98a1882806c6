/*
 * Turns calls on a stored window handle into calls on the engine's HUD interface, checking first
 * that the interface exists. Init, Create and the copy methods set the handle that the other
 * methods then act on. Position setters go through GetSizeAndPos and SetSizeAndPos, because the
 * engine takes a whole rectangle; rotation and sprite texture are changed by reading a parameter
 * block, editing it and writing it back. Colour and alpha can also be spread over a window's
 * descendants.
 */
#include "Gamelogic/Common/HUD/HUD.h"

#include <algorithm>
#include <cstdarg>

#include "BaseUtils/Math/BUVector2.h"
#include "Engine/GameLogic/GLAPIString.h"
#include "Engine/Hud/HUD2dWndParam.h"
#include "Engine/Hud/HUDWndParam.h"
#include "Gamelogic/Common/HUD/HUDUtil.h"

namespace {

// Best-fit search range of FitCurrentText and its one-line limit.
constexpr float kMinFitScale = 0.01f;
constexpr float kFitBoxScale = 1.0f;
constexpr uint32_t kFitLines = 1;
constexpr float kCentre = 0.5f;
constexpr uint32_t kByteBits = 8;
constexpr uint32_t kByteMask = 0xFF;
constexpr float kByteToUnit = 1.0f / 255.0f;

} // namespace

void HUD::Init(unsigned int crc)
{
    mhWindow = gpAPIHUD != nullptr ? gpAPIHUD->FindHUDWndFromCRC(crc) : kNoWindow;
}

void HUD::Create(unsigned int priority)
{
    mhWindow = gpAPIHUD != nullptr ? gpAPIHUD->CreateWnd(kUpperRoot, priority) : kNoWindow;
}

void HUD::CreateCopy(unsigned int crc)
{
    // Cleared first, so a failed copy leaves this object invalid instead of still pointing at its
    // earlier window. That earlier window is not destroyed here.
    mhWindow = kNoWindow;
    if (gpAPIHUD == nullptr)
        return;
    mhWindow = gpAPIHUD->CopyWnd(gpAPIHUD->FindHUDWndFromCRC(crc));
    if (mhWindow != kNoWindow)
        gpAPIHUD->WndSetParent(mhWindow, kUpperRoot);
}

void HUD::CreateCopyInParent(unsigned int crc, const HUD& parent)
{
    mhWindow = kNoWindow;
    if (gpAPIHUD == nullptr)
        return;
    mhWindow = gpAPIHUD->CopyWnd(gpAPIHUD->FindHUDWndFromCRC(crc));
    if (mhWindow != kNoWindow)
        gpAPIHUD->WndSetParent(mhWindow, parent.mhWindow);
}

void HUD::Destroy()
{
    if (mhWindow != kNoWindow && gpAPIHUD != nullptr)
        gpAPIHUD->DestroyWnd(mhWindow);
    // Clears just this object's handle. Other HUD objects sharing the window keep the old value
    // and must not be used after this.
    mhWindow = kNoWindow;
}

void HUD::SetVisible(bool visible)
{
    if (gpAPIHUD == nullptr)
        return;
    if (visible)
        gpAPIHUD->WndAddFlags(mhWindow, kFlagVisible);
    else
        gpAPIHUD->WndRemoveFlags(mhWindow, kFlagVisible);
}

bool HUD::IsVisible() const
{
    return gpAPIHUD != nullptr && (gpAPIHUD->WndGetFlags(mhWindow) & kFlagVisible) != 0;
}

void HUD::SetFlag(unsigned int bits)
{
    if (gpAPIHUD != nullptr)
        gpAPIHUD->WndAddFlags(mhWindow, bits);
}

void HUD::SetPriority(unsigned int priority)
{
    if (gpAPIHUD != nullptr)
        gpAPIHUD->WndSetPriority(mhWindow, priority);
}

BURect HUD::GetSizeAndPos() const
{
    BURect rect(0.0f, 0.0f, 0.0f, 0.0f);
    if (gpAPIHUD != nullptr)
        gpAPIHUD->WndGetPos(mhWindow, rect);
    return rect;
}

void HUD::SetSizeAndPos(const BURect& rect)
{
    if (gpAPIHUD != nullptr)
        gpAPIHUD->WndSetPos(mhWindow, rect);
}

BXVector2 HUD::GetPos() const
{
    const BURect rect = GetSizeAndPos();
    return BXVector2(rect.mX, rect.mY);
}

BXVector2 HUD::GetSize() const
{
    const BURect rect = GetSizeAndPos();
    return BXVector2(rect.mWidth, rect.mHeight);
}

// Reads the current rectangle first so that width and height survive the write. The other
// single-value setters work the same way, so setting x and then y costs two reads and two writes.
void HUD::SetPos(float x, float y)
{
    BURect rect = GetSizeAndPos();
    rect.mX = x;
    rect.mY = y;
    SetSizeAndPos(rect);
}

void HUD::SetPosX(float x)
{
    BURect rect = GetSizeAndPos();
    rect.mX = x;
    SetSizeAndPos(rect);
}

void HUD::SetPosY(float y)
{
    BURect rect = GetSizeAndPos();
    rect.mY = y;
    SetSizeAndPos(rect);
}

void HUD::SetSize(const BXVector2& size)
{
    BURect rect = GetSizeAndPos();
    rect.mWidth = size.x;
    rect.mHeight = size.y;
    SetSizeAndPos(rect);
}

void HUD::SetWidth(float width)
{
    BURect rect = GetSizeAndPos();
    rect.mWidth = width;
    SetSizeAndPos(rect);
}

void HUD::SetHeight(float height)
{
    BURect rect = GetSizeAndPos();
    rect.mHeight = height;
    SetSizeAndPos(rect);
}

void HUD::CenterInParent()
{
    if (gpAPIHUD == nullptr)
        return;
    HUDUtil::SetPosRelative(mhWindow, gpAPIHUD->GetParent(mhWindow), kCentre, kCentre, 0.0f, 0.0f,
                            HUDUtil::kAlignCentre, HUDUtil::kAlignCentre);
}

float HUD::GetRotation() const
{
    // Only the block passed as non-null is asked for; a failed read gives a rotation of 0.
    HUDWndParam params;
    if (gpAPIHUD == nullptr || !gpAPIHUD->WndGetParam(mhWindow, &params, nullptr, nullptr, nullptr))
        return 0.0f;
    return params.fRotation;
}

void HUD::SetRotation(float rotation)
{
    HUDWndParam params;
    if (gpAPIHUD == nullptr || !gpAPIHUD->WndGetParam(mhWindow, &params, nullptr, nullptr, nullptr))
        return;
    // The block was filled from the window just before, so its other fields go back unchanged.
    params.fRotation = rotation;
    gpAPIHUD->WndSetParam(mhWindow, &params, nullptr, nullptr, nullptr);
}

BXVector4 HUD::GetColor() const
{
    // The engine keeps one colour per corner, and the first one stands for the window here. On a
    // window with a gradient the other three are lost to the caller.
    BUVector4 c0(0, 0, 0, 0), c1(0, 0, 0, 0), c2(0, 0, 0, 0), c3(0, 0, 0, 0);
    if (gpAPIHUD != nullptr)
        gpAPIHUD->WndGetColors(mhWindow, c0, c1, c2, c3);
    return BXVector4(c0);
}

// Gives all four corners the same colour, replacing a gradient. The interface pointer is not
// checked here or in SetAlphaOn, so callers must do that first, as SetColor and SetAlpha do.
void HUD::SetColorsOn(HUDWndHandle window, const BXVector4& colour, bool recursive)
{
    gpAPIHUD->WndSetColors(window, colour, colour, colour, colour);
    if (!recursive)
        return;
    // Visits the direct children through the sibling chain, and each call descends one level
    // further. Siblings of the starting window are not touched.
    for (HUDWndHandle child = gpAPIHUD->WndGetChild(window); child != kNoWindow;
         child = gpAPIHUD->WndGetSibling(child))
        SetColorsOn(child, colour, true);
}

void HUD::SetColor(const BXVector4& colour, bool recursive)
{
    if (gpAPIHUD != nullptr && mhWindow != kNoWindow)
        SetColorsOn(mhWindow, colour, recursive);
}

void HUD::SetAlphaOn(HUDWndHandle window, float alpha, bool recursive)
{
    BUVector4 c[4] = {BUVector4(0, 0, 0, 0), BUVector4(0, 0, 0, 0), BUVector4(0, 0, 0, 0), BUVector4(0, 0, 0, 0)};
    // The colours are read again for each window, so every corner keeps its own red, green and
    // blue and only w changes.
    gpAPIHUD->WndGetColors(window, c[0], c[1], c[2], c[3]);
    for (BUVector4& corner : c)
        corner.w = alpha;
    gpAPIHUD->WndSetColors(window, c[0], c[1], c[2], c[3]);
    if (!recursive)
        return;
    for (HUDWndHandle child = gpAPIHUD->WndGetChild(window); child != kNoWindow;
         child = gpAPIHUD->WndGetSibling(child))
        SetAlphaOn(child, alpha, true);
}

void HUD::SetAlpha(float alpha, bool recursive)
{
    // Clamped once before the descent: 1.5 becomes 1.0 and -0.2 becomes 0.0 for the whole subtree.
    if (gpAPIHUD != nullptr && mhWindow != kNoWindow)
        SetAlphaOn(mhWindow, std::clamp(alpha, 0.0f, 1.0f), recursive);
}

void HUD::SetAlternateTextColor(unsigned int slot, uint32_t packed)
{
    if (gpAPIHUD == nullptr)
        return;
    float channels[4];
    // Takes one byte per channel, lowest first, and scales it to 0..1. For 0x80FF0000 the bytes
    // are 0x00, 0x00, 0xFF and 0x80, giving red 0, green 0, blue 1 and alpha 128/255, about 0.5.
    for (uint32_t i = 0; i < 4; ++i)
        channels[i] = static_cast<float>((packed >> (i * kByteBits)) & kByteMask) * kByteToUnit;
    gpAPIHUD->TextWndSetAlternateColor(mhWindow, slot, BUVector4(channels[0], channels[1], channels[2], channels[3]));
}

void HUD::SetText(StringHandle text, ...)
{
    if (gpAPIHUD == nullptr)
        return;
    va_list args;
    va_start(args, text);
    gpAPIHUD->TextWndSetTextVA(mhWindow, text, args);
    va_end(args);
}

void HUD::SetTextUppercase(StringHandle text, ...)
{
    if (gpAPIHUD == nullptr || gpAPIString == nullptr)
        return;
    char16_t buffer[kTextUnits] = {};
    va_list args;
    va_start(args, text);
    const uint32_t length = gpAPIString->VFormatWString(buffer, kTextUnits, text, args);
    va_end(args);
    // A length of 1023 or more counts as too long, and the window keeps its earlier text. The
    // longest text that gets through has 1022 characters.
    if (length >= kTextUnits - 1)
        return;
    // Upper-casing follows the formatting, so inserted arguments are changed as well as the text
    // itself.
    gpAPIString->WStrUpper(buffer);
    gpAPIHUD->TextWndSetFormatedString(mhWindow, buffer, length);
}

void HUD::SetString(const char16_t* text, unsigned int length)
{
    if (gpAPIHUD != nullptr)
        gpAPIHUD->TextWndSetFormatedString(mhWindow, text, length);
}

void HUD::ClearText()
{
    SetString(u"", 0);
}

void HUD::FitString(const char16_t* text, unsigned int length)
{
    SetString(text, length);
    FitCurrentText();
}

void HUD::FitCurrentText()
{
    if (gpAPIHUD == nullptr)
        return;
    BUVector2 styleScale(0.0f, 0.0f);
    // The style's own scale is the upper limit of the search, which is why fitting can shrink text
    // but not enlarge it past its style.
    gpAPIHUD->TextStyleGetScale(gpAPIHUD->TextWndGetStyle(mhWindow), styleScale);
    char16_t current[kTextUnits] = {};
    gpAPIHUD->TextWndGetFormatedString(mhWindow, current, kTextUnits);
    const float best = gpAPIHUD->TextWndGetBestScaleToFit(mhWindow, current, kMinFitScale, styleScale.x,
                                                          kFitBoxScale, kFitBoxScale, kFitLines);
    // With a style scale of 0.8, a best fit of 0.6 is applied. A best fit of 0.8 writes nothing,
    // and the window keeps the scale it has.
    if (best < styleScale.x)
        gpAPIHUD->TextWndSetScale(mhWindow, best);
}

float HUD::GetStringWidth(const char16_t* text) const
{
    return gpAPIHUD != nullptr ? gpAPIHUD->TextWndGetStringWidth(mhWindow, text) : 0.0f;
}

void HUD::SetTextStyle(ResourceHandle style)
{
    if (gpAPIHUD != nullptr)
        gpAPIHUD->TextWndSetStyle(mhWindow, style);
}

void HUD::SetTexture(ResourceHandle texture)
{
    if (gpAPIHUD != nullptr)
        gpAPIHUD->Wnd2DSetTexture(mhWindow, texture, false);
}

ResourceHandle HUD::GetTexture() const
{
    HUD2dWndParam params;
    if (gpAPIHUD == nullptr || !gpAPIHUD->WndGetParam(mhWindow, nullptr, &params, nullptr, nullptr))
        return kNoResourceHandle;
    return params.hTexture;
}

void HUD::SetSpriteTexture(ResourceHandle texture)
{
    HUD2dWndParam params;
    if (gpAPIHUD == nullptr || !gpAPIHUD->WndGetParam(mhWindow, nullptr, &params, nullptr, nullptr))
        return;
    // The whole block was read first, so the window's main texture in hTexture is written back as
    // it was.
    params.hSpriteTexture = texture;
    gpAPIHUD->WndSetParam(mhWindow, nullptr, &params, nullptr, nullptr);
}

void HUD::Set3DObject(GameObjHandle object)
{
    if (gpAPIHUD != nullptr)
        gpAPIHUD->Wnd3DSetObj(mhWindow, object, nullptr);
}

void HUD::Clear3DObject(GameObjHandle object)
{
    if (gpAPIHUD != nullptr)
        gpAPIHUD->Wnd3DRemoveObj(mhWindow, object, nullptr);
}

GameObjHandle HUD::Get3DObject() const
{
    return gpAPIHUD != nullptr ? gpAPIHUD->Wnd3DGetObj(mhWindow) : kNoGameObjHandle;
}

void HUD::Set3DObjectScale(float scale)
{
    if (gpAPIHUD != nullptr)
        gpAPIHUD->Wnd3DSetScaling(mhWindow, scale);
}

void HUD::SetParent(const HUD& parent)
{
    if (gpAPIHUD != nullptr)
        gpAPIHUD->WndSetParent(mhWindow, parent.mhWindow);
}

void HUD::ClearParent()
{
    if (gpAPIHUD != nullptr)
        gpAPIHUD->WndLeaveParent(mhWindow);
}

HUD HUD::GetParent() const
{
    // Without the interface the result is a HUD whose IsValid is false, so callers can test it
    // before going on.
    return FromHandle(gpAPIHUD != nullptr ? gpAPIHUD->GetParent(mhWindow) : kNoWindow);
}

HUD HUD::GetChild() const
{
    return FromHandle(gpAPIHUD != nullptr ? gpAPIHUD->WndGetChild(mhWindow) : kNoWindow);
}
