// A game-side handle on one engine HUD window. It does not own the window:
// copies share it, and only an explicit Destroy removes a window made by
// Create or CreateCopy. Every call goes through the engine's HUD family;
// without one, setters do nothing and getters answer defaults.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BURect.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Main/Math/BXVector2.h"
#include "Gamelogic/Main/Math/BXVector4.h"
#include "Gamelogic/Main/Math/RGBA.h"

class HUD {
public:
    static constexpr HUDWndHandle kNoWindow = 0xFFFFFFFFu;
    static constexpr HUDWndHandle kUpperRoot = 0xFFFFFFFEu;
    // Window flag: shown.
    static constexpr uint32_t kFlagVisible = 0x1;
    // Text buffers, in characters.
    static constexpr uint32_t kTextUnits = 1024;

    HUD() = default;
    explicit HUD(unsigned int crc) { Init(crc); }

    void Init(unsigned int crc);
    void InitFromHandle(HUDWndHandle handle) { mhWindow = handle; }
    bool IsValid() const { return mhWindow != kNoWindow; }
    HUDWndHandle GetHandle() const { return mhWindow; }

    // A new empty window under the upper screen's root; the value is its priority.
    void Create(unsigned int priority);
    // A copy of the named window under the upper root, or under parent.
    void CreateCopy(unsigned int crc);
    void CreateCopyInParent(unsigned int crc, const HUD& parent);
    void Destroy();

    void SetVisible(bool visible);
    bool IsVisible() const;
    void SetFlag(unsigned int bits);
    void SetPriority(unsigned int priority);

    BURect GetSizeAndPos() const;
    void SetSizeAndPos(const BURect& rect);
    BXVector2 GetPos() const;
    float GetPosX() const { return GetSizeAndPos().mX; }
    float GetPosY() const { return GetSizeAndPos().mY; }
    BXVector2 GetSize() const;
    float GetWidth() const { return GetSizeAndPos().mWidth; }
    float GetHeight() const { return GetSizeAndPos().mHeight; }
    void SetPos(const BXVector2& pos) { SetPos(pos.x, pos.y); }
    void SetPos(float x, float y);
    void SetPosX(float x);
    void SetPosY(float y);
    void SetSize(const BXVector2& size);
    void SetWidth(float width);
    void SetHeight(float height);
    void CenterInParent();

    float GetRotation() const;
    void SetRotation(float rotation);

    BXVector4 GetColor() const;
    float GetAlpha() const { return GetColor().w; }
    void SetColor(const BXVector4& colour, bool recursive);
    void SetColor(const RGBA& colour, bool recursive) { SetColor(colour.ToVector4(), recursive); }
    void SetAlpha(float alpha, bool recursive);
    // Packed colour: red in the lowest byte, alpha in the highest.
    void SetAlternateTextColor(unsigned int slot, uint32_t packed);

    void SetText(StringHandle text, ...);
    void SetTextUppercase(StringHandle text, ...);
    void SetString(const char16_t* text, unsigned int length);
    void ClearText();
    void FitString(const char16_t* text, unsigned int length);
    // Shrinks the text scale so the current text fits on one line; never grows it.
    void FitCurrentText();
    float GetStringWidth(const char16_t* text) const;
    void SetTextStyle(ResourceHandle style);

    void SetTexture(ResourceHandle texture);
    void ClearTexture() { SetTexture(kNoResourceHandle); }
    ResourceHandle GetTexture() const;
    void SetSpriteTexture(ResourceHandle texture);

    void Set3DObject(GameObjHandle object);
    void Clear3DObject(GameObjHandle object);
    GameObjHandle Get3DObject() const;
    void Set3DObjectScale(float scale);

    void SetParent(const HUD& parent);
    void ClearParent();
    HUD GetParent() const;
    HUD GetChild() const;

private:
    static HUD FromHandle(HUDWndHandle handle)
    {
        HUD hud;
        hud.mhWindow = handle;
        return hud;
    }
    void SetColorsOn(HUDWndHandle window, const BXVector4& colour, bool recursive);
    void SetAlphaOn(HUDWndHandle window, float alpha, bool recursive);

    HUDWndHandle mhWindow = kNoWindow;
};
