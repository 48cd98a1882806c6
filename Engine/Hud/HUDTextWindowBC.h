// Portable part of a HUD window's text attribute: a text set directly or
// formatted from a string handle, its style (a reference held), margins,
// scale, alignment and colour overrides, and the limits of the automatic
// scale that makes the text fit its window. It lays the text out through
// the text manager to measure it. Its GPU data outlives it by two frames,
// so a window hands it to delayed deletion.
#pragma once

#include <algorithm>
#include <cstdint>

#include "BaseUtils/Math/BUVector4.h"
#include "Engine/Graphics/GRDelayedDeletion.h"
#include "Engine/Hud/HUDTextWndParam.h"
#include "Engine/Hud/HudFmtArg.h"

class HUDWindow;
class RZTextStyle;
struct TextInfo;

class HUDTextWindowBC : public GRDelayedDeletion {
public:
    static constexpr unsigned kAlternateColours = 4;
    static constexpr uint32_t kNone = HUDTextWndParam::kNone;
    static constexpr uint32_t kDefaultLineCount = 1024;

    HUDTextWindowBC(HUDWindow* window, const HUDTextWndParam& params);
    ~HUDTextWindowBC() override;

    void InitFromParam(const HUDTextWndParam* params);
    bool GetWndParams(HUDTextWndParam* params) const;
    bool SetWndParams(const HUDTextWndParam* params);
    // Hashes of a style and a string named by package data, resolved by
    // ResolveCRC; kNone for none.
    void SetPendingCRC(uint32_t styleCRC, uint32_t stringCRC);
    void ResolveCRC();

    unsigned SetText(StringHandle handle, bool noArgs, HudFmtArgs args);
    void SetString(const char16_t* text);
    void GetString(char16_t* out, unsigned maxChars) const;
    const char16_t* GetText() const { return mpText; }
    void Copy(HUDTextWindowBC* target) const;
    void UpdateActiveLanguage();

    void SetXYScale(float x, float y);
    void GetXYScale(float* x, float* y) const;

    // Measurements; a null text is the attribute's own.
    unsigned GetNbLines(const char16_t* text);
    float GetStringWidth(const char16_t* text, bool wrap);
    float GetLineHeight();
    float GetStringHeight(const char16_t* text);
    float GetBestScaleToFit(const char16_t* text, float minScale, float maxScale, float maxWidthRatio,
                            float maxHeightRatio, unsigned maxLines);
    // The scale from the attribute's own fit values.
    float GetBestScaleToFit();
    bool FillTextInfo(TextInfo& info);

    // Left, top, right, bottom in fractions of the window's size.
    const float* GetMargins() const { return mafMargins; }
    void SetMargins(const float* margins) { std::copy(margins, margins + 4, mafMargins); }
    // Alternate colour index (below kAlternateColours).
    const BUVector4& GetAlternateColour(unsigned index) const { return maAlternateColours[index]; }
    void SetAlternateColour(unsigned index, const BUVector4& colour) { maAlternateColours[index] = colour; }
    // The lines printed: count lines from first.
    void SetLinesToPrint(uint32_t first, uint32_t count)
    {
        muiFirstLine = first;
        muiLineCount = count;
    }
    // Another style (none when the handle names no text style); the same
    // handle, already held, changes nothing. The text is laid out again.
    void SetStyle(ResourceHandle handle);

    HUDWindow* GetWindow() const { return mpWindow; }
    bool IsLocalised() const { return mucLocalised != 0; }
    StringHandle GetStringHandle() const { return mhString; }
    ResourceHandle GetStyleHandle() const { return mhStyle; }
    RZTextStyle* GetStyle() const { return mpStyle; }
    uint32_t GetVisibleCount() const { return muiVisibleCount; }
    uint32_t GetPendingStyleCRC() const { return muiPendingStyleCRC; }
    uint32_t GetPendingStringCRC() const { return muiPendingStringCRC; }

protected:
    HUDWindow* mpWindow;
    uint32_t muiPendingStyleCRC = kNone;
    uint32_t muiPendingStringCRC = kNone;
    uint8_t mucLocalised = 0;
    StringHandle mhString = kNone;
    char16_t* mpText = nullptr;
    uint32_t muiCapacity = 0;
    ResourceHandle mhStyle = kNone;
    RZTextStyle* mpStyle = nullptr;
    float mafScale[2] = {1.0f, 1.0f};
    float mafMargins[4] = {};
    uint32_t muiVisibleCount = 0;
    BUVector4 maAlternateColours[kAlternateColours];
    uint32_t muiFirstLine = 0;
    uint32_t muiLineCount = kDefaultLineCount;
    uint32_t muiFitMaxLines = 1;
    float mfFitMaxScale = HUDTextWndParam::kDefaultFitValue;
    float mfFitMinScale = HUDTextWndParam::kDefaultFitValue;
    float mfFitMaxWidthRatio = HUDTextWndParam::kDefaultFitValue;
    float mfFitMaxHeightRatio = HUDTextWndParam::kDefaultFitValue;
    uint32_t muiHAlign = 1;
    uint32_t muiVAlign = 1;
    BUVector4 mColour{1.0f, 1.0f, 1.0f, 1.0f};

private:
    void TakeStyle(ResourceHandle handle);
    void ReleaseStyle();
    // Formats a handle into the text; whether an argument or tag was used.
    bool Format(StringHandle handle, bool noArgs, HudFmtArgs args, unsigned* length);
    // Lays text out without output: the block's height and widest line.
    bool Measure(const char16_t* text, bool wrap, float& height, float& width);
    bool Wraps() const;
};
