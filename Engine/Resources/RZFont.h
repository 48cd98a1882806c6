// A font (type 7): character records in pages of 256 by character code,
// drawn from a list of textures named by hash and resolved with the font.
#pragma once

#include <bit>
#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Resources/RZFontChar.h"
#include "Engine/Resources/RZResource.h"
#include "Engine/Resources/RZTextureList.h"

class RZFont : public RZResource {
    BU_DECLARE_POOL(RZFont, 16)

public:
    static constexpr unsigned int kPageSize = 256;
    static constexpr unsigned int kMaxPages = 256;
    static constexpr unsigned int kCharFileSize = 36;
    static constexpr uint32_t kDigitCode = 48;
    static constexpr uint32_t kHeaderFlagBit = 0x2;

    explicit RZFont(unsigned int nameCRC) : RZResource(CM_RESOURCE_FONT, nameCRC, false) {}
    ~RZFont() override { Unload(); }

    // A header sub-chunk (with the texture names), then a character sub-chunk.
    void Load(LDChunk& chunk, BUStream& stream) override;
    void Unload() override;
    void RequestSpecificSubResourcesLoad(RZResDiscardablePriority_e priority) override;
    void RequestSpecificSubResourcesUnload() override;
    bool IsSpecificSubResourcesLoaded(bool deep) override;
    void ResolveCRC(unsigned int package) override;
    void UnresolveCRC() override;

    // The character of that code, or null when the font has none.
    const RZFontChar* GetChar(uint32_t code) const;

    unsigned int GetPageCount() const { return muiPageCount; }
    unsigned int GetUsedPageCount() const { return muiUsedPageCount; }
    unsigned int GetCharCount() const { return muiCharCount; }
    unsigned int GetTextureCount() const { return mTextures.GetCount(); }
    uint32_t GetTextureName(unsigned int index) const { return mTextures.GetName(index); }
    RZTexture* GetTexture(unsigned int index) const { return mTextures.Get(index); }
    float GetHeight() const { return mfHeight; }
    // The text code's metrics, in font units: the default spacing between
    // characters (word 2), the default space width (word 3, also the size
    // of the box drawn for a character the font lacks), the line height
    // (the height), the descent below the last baseline (word 5) and the
    // raise factor of raised glyphs (word 7; none in version-4 headers).
    float GetCharSpacing() const { return std::bit_cast<float>(muiWord2); }
    float GetSpaceWidth() const { return std::bit_cast<float>(muiWord3); }
    float GetLineHeight() const { return mfHeight; }
    float GetDescent() const { return std::bit_cast<float>(muiWord5); }
    float GetRaiseFactor() const { return std::bit_cast<float>(muiWord7); }
    float GetDigitValue() const { return mfDigitValue; }
    uint32_t GetHeaderWord(unsigned int index) const;
    uint8_t GetHeaderFlag() const { return mucHeaderFlag; }

private:
    bool LoadHeader(LDChunk& header, BUStream& stream);
    void LoadChars(LDChunk& chars, BUStream& stream);
    bool ReadChar(BUStream& stream, bool wide, RZFontChar& out, uint32_t& code) const;
    void ResolveChars();

    RZFontChar** mapPages = nullptr;
    unsigned int muiUsedPageCount = 0;
    unsigned int muiPageCount = 0;
    uint32_t muiWord2 = 0;
    uint32_t muiWord3 = 0;
    float mfHeight = 0.0f;
    float mfDigitValue = 0.0f;
    uint32_t muiWord5 = 0;
    RZTextureList mTextures;
    unsigned int muiCharCount = 0;
    uint8_t mucHeaderFlag = 0;
    uint32_t muiWord7 = 0;
};
