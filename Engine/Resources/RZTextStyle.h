// A text style (type 25): the font it names, two colours and the layout
// values the text code reads.
#pragma once

#include <bit>
#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Resources/RZResource.h"

class RZFont;

class RZTextStyle : public RZResource {
    BU_DECLARE_POOL(RZTextStyle, 16)

public:
    static constexpr uint32_t kStyleFlagsKept = 0x3;
    // The style's own character spacing replaces the font's.
    static constexpr uint32_t kOwnSpacing = 0x1;
    // The style's own space width replaces the font's.
    static constexpr uint32_t kOwnSpaceWidth = 0x2;
    // The record is 48 bytes at this version (no space factor), else 52.
    static constexpr unsigned short kShortVersion = 2;
    static constexpr unsigned int kWords = 13;

    struct Colour {
        float r = 0.0f;
        float g = 0.0f;
        float b = 0.0f;
        float a = 0.0f;
    };

    explicit RZTextStyle(unsigned int nameCRC) : RZResource(CM_RESOURCE_TEXT_STYLE, nameCRC, false) {}
    ~RZTextStyle() override { Unload(); }

    void Load(LDChunk& chunk, BUStream& stream) override;
    void Unload() override;

    // 0xAARRGGBB to components in 0..1.
    static Colour ColourFromARGB(uint32_t argb);

    RZFont* GetFont() const { return mpFont; }
    uint32_t GetValue(unsigned int index) const { return index < 2 ? mauiValues[index] : 0; }
    const Colour& GetFirstColour() const { return mFirstColour; }
    const Colour& GetSecondColour() const { return mSecondColour; }
    float GetLayoutValue(unsigned int index) const { return index < 4 ? mafLayout[index] : 0.0f; }
    uint32_t GetStyleFlags() const { return muiStyleFlags; }
    uint32_t GetTrailingValue(unsigned int index) const { return index < 2 ? mauiTrailing[index] : 0; }
    float GetSpaceFactor() const { return mfSpaceFactor; }
    // The line-height scale: the text code multiplies the font height by it.
    float GetScale() const { return mfScale; }
    void SetScale(float scale) { mfScale = scale; }

    // What the text code reads: values 0 and 1 are the horizontal and
    // vertical alignments, the first colour the text's and the second its
    // shadow's; layout values 0 and 1 are the x and y scale, 2 and 3 the
    // style's own character spacing and space width; the two trailing words
    // are the shadow's offset (f32, in 640 x 480 reference pixels); the space
    // factor is the fixed cell width (0 none) and the scale the line-height
    // factor.
    uint32_t GetHAlign() const { return mauiValues[0]; }
    uint32_t GetVAlign() const { return mauiValues[1]; }
    const Colour& GetTextColour() const { return mFirstColour; }
    const Colour& GetShadowColour() const { return mSecondColour; }
    float GetScaleX() const { return mafLayout[0]; }
    float GetScaleY() const { return mafLayout[1]; }
    float GetShadowOffsetX() const { return std::bit_cast<float>(mauiTrailing[0]); }
    float GetShadowOffsetY() const { return std::bit_cast<float>(mauiTrailing[1]); }
    float GetCellWidth() const { return mfSpaceFactor; }
    float GetLineFactor() const { return mfScale; }
    // The spacing and space width in font units: the style's own where its
    // flags say so (or it has no font), else its font's.
    float GetCharSpacing() const;
    float GetSpaceWidth() const;

private:
    friend struct RZTextStyleTestAccess;

    RZFont* mpFont = nullptr;
    uint32_t mauiValues[2] = {};
    Colour mFirstColour;
    Colour mSecondColour;
    float mafLayout[4] = {};
    uint32_t muiStyleFlags = 0;
    uint32_t mauiTrailing[2] = {};
    float mfSpaceFactor = 0.0f;
    float mfScale = 1.0f;
};
