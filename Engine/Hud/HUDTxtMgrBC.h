// The text manager: turns string handles into texts ready for layout (the
// localised string of a package, its placeholders printed from a typed
// argument list, its \TAG\ names replaced by run-time values), keeps the
// default text style, forwards subtitle timings to the subtitle object,
// fills the text records of 3D text, and lays texts out into glyph records
// for the renderer. Main thread only.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "BaseUtils/Math/BUVector4.h"
#include "Engine/Hud/HudFmtArg.h"
#include "Engine/Package/StringHandle.h"
#include "Engine/Resources/ResourceHandle.h"

class GOGameObj;
class RZFont;
class RZTextStyle;
struct ADSubtitleInfos2;
struct GROctreeMaterialRecord;
struct MaterialText3DInfo;

// The text of a 3D object's or environment material's text material.
struct Text3DInfo {
    static constexpr unsigned kColours = 4;

    Text3DInfo();
    ~Text3DInfo();
    Text3DInfo(const Text3DInfo&) = delete;
    Text3DInfo& operator=(const Text3DInfo&) = delete;

    // At most max - 1 characters of the text and a terminating zero;
    // nothing for max 0.
    void CopyText(char16_t* out, unsigned max) const;

    // The text came from mhString without arguments or tags and is fetched
    // again when the language changes.
    bool mbLocalised = false;
    StringHandle mhString = 0;
    // Owned; grown by ReplaceString.
    char16_t* text = nullptr;
    uint32_t visibleCount = 0;
    // Of the text buffer, in characters.
    uint32_t capacity = 0;
    // Alternate colours of the markup U+E004, red, green, blue, alpha.
    float colours[kColours][4];
    // Links in the graphics manager's list of environment texts.
    Text3DInfo* mpPrevEnv = nullptr;
    Text3DInfo* mpNextEnv = nullptr;
    // The environment material whose text this is; null for an object's.
    GROctreeMaterialRecord* mpEnvRecord = nullptr;
};

// One layout job.
struct TextInfo {
    static constexpr unsigned kAlternateColours = 4;
    static constexpr unsigned kColourStack = 8;
    static constexpr uint32_t kDefaultLineCount = 1024;
    // Options.
    static constexpr uint32_t kNoWrap = 0x1;
    static constexpr uint32_t kOption2 = 0x2;
    // Horizontal alignments.
    static constexpr uint32_t kLeft = 0;
    static constexpr uint32_t kCentre = 1;
    static constexpr uint32_t kRight = 2;
    static constexpr uint32_t kJustified = 3;
    // Vertical alignments.
    static constexpr uint32_t kTop = 0;
    static constexpr uint32_t kMiddle = 1;
    static constexpr uint32_t kBottom = 2;
    static constexpr uint32_t kBaselineMiddle = 3;
    static constexpr uint32_t kBaselineBottom = 4;

    TextInfo();

    // x, y, width, height in pixels.
    float mafArea[4] = {};
    // Left, top, right, bottom in fractions of the area's size.
    float mafMargins[4] = {};
    const RZTextStyle* mpStyle = nullptr;
    float mfRefWidth = 1.0f;
    float mfRefHeight = 1.0f;
    uint32_t muiFirstLine = 0;
    uint32_t muiLineCount = kDefaultLineCount;
    uint32_t muiOptions = 0;
    float mafScale[2] = {1.0f, 1.0f};
    uint32_t muiHAlign = kLeft;
    uint32_t muiVAlign = kTop;
    // Moves the block by this fraction of the area's height.
    float mfVerticalOffset = 0.0f;
    // In font units.
    float mfCharSpacing = 0.0f;
    float mfSpaceWidth = 0.0f;
    BUVector4 maAlternateColours[kAlternateColours];
    BUVector4 maColourStack[kColourStack];
};

// Working state of one layout.
struct TextRenderStruct {
    const RZFont* mpFont = nullptr;
    float mfLineHeight = 0.0f;
    // In pixels.
    float mfSpaceWidth = 0.0f;
    float mfCharSpacing = 0.0f;
    float mfFirstLineExtra = 0.0f;
    float mfLeft = 0.0f;
    float mfRight = 0.0f;
    float mfTop = 0.0f;
    float mfBottom = 0.0f;
    unsigned char* mpOutput = nullptr;
    // Records the buffer can take (its bytes: capacity x 24 + 4).
    uint32_t muiCapacity = 0;
    float mfPenX = 0.0f;
    float mfPenY = 0.0f;
    float mfRaise = 0.0f;
    uint32_t muiGlyphCount = 0;
    float mfRefWidth = 1.0f;
    float mfRefHeight = 1.0f;
    float mfLowest = 0.0f;
    float mfExtra = 0.0f;
    float mfBaseLineHeight = 0.0f;
};

// One glyph record of the layout's output, as the renderer reads it.
struct HUDGlyphRecord {
    uint32_t muiGlyph;
    int32_t miPage;
    uint32_t muiFlags;
    float mfX;
    float mfY;
    // Red in bits 24-31, green 16-23, blue 8-15, alpha 0-7.
    uint32_t muiColour;
};
static_assert(sizeof(HUDGlyphRecord) == 24, "glyph records are 24 bytes");

// Message 59 to the subtitle object.
struct HUDSubtitleMsgData {
    static constexpr uint32_t kMessageId = 59;

    uint32_t muiAudio;
    uint32_t muiResource;
    StringHandle mhString;
    uint32_t muiSubStringCount;
    uint32_t muiMovieValue;
    float mfStart;
    float mfEnd;
    // The sound's subtitle record's second word, or a movie's time (f32 bits).
    uint32_t muiInfoOrTime;
    uint32_t muiSoundValue;
    uint32_t muiZero;
};
static_assert(sizeof(HUDSubtitleMsgData) == 40, "the subtitle message is 40 bytes");

class HUDTxtMgrBC {
public:
    static constexpr unsigned kTagCount = 128;
    static constexpr unsigned kTagChars = 128;
    // Names and values are at most this long.
    static constexpr unsigned kMaxTagLength = kTagChars - 1;
    // The table keeps at most this many tags.
    static constexpr unsigned kMaxTags = 127;
    // Callers give FormatTextID a buffer of this many bytes (0x4000 characters).
    static constexpr unsigned kFormatBufferBytes = 0x8000;
    static constexpr unsigned kFormatBufferChars = kFormatBufferBytes / sizeof(char16_t);
    // The printer writes at most this many characters before the terminator.
    static constexpr unsigned kMaxFormattedChars = 0x3FFF;
    // Texts not drawn for more frames than this leave the renderer's list.
    static constexpr uint32_t kInactiveFrames = 30;
    static constexpr uint32_t kGlyphRecordBytes = sizeof(HUDGlyphRecord);
    static constexpr uint32_t kEndMarker = 0xFFFFFFFFu;

    HUDTxtMgrBC();
    virtual ~HUDTxtMgrBC() = default;
    HUDTxtMgrBC(const HUDTxtMgrBC&) = delete;
    HUDTxtMgrBC& operator=(const HUDTxtMgrBC&) = delete;

    // --- Strings and formatting.

    // The sub-string of the localised string of a handle, or null.
    static const char16_t* GetLocalizedString(StringHandle handle, unsigned subString);
    // Fetches the string, prints the arguments into it and replaces its tags
    // into out (capacity characters with the terminator); the length, or 0
    // and an empty out when the string does not exist.
    unsigned FormatTextID(char16_t* out, unsigned capacity, StringHandle handle, unsigned subString, bool narrowArgs,
                          bool noArgs, HudFmtArgs args, bool* usedArgs);
    // A narrow printf format printed, widened and its tags replaced into out.
    unsigned FormatStrings(char16_t* out, unsigned capacity, const char* format, va_list args);
    // The placeholder printer: at most maxChars characters and a terminator
    // into out; the count written without the terminator.
    unsigned locStringPrintf(char16_t* out, unsigned maxChars, const char16_t* format, bool narrowArgs, bool noArgs,
                             HudFmtArgs& args, bool* usedArgs);
    // Copies src (its first length characters, all of it for 0) into out
    // (capacity characters with the terminator) with its tags replaced.
    unsigned ReplaceTagInString(char16_t* out, unsigned capacity, const char16_t* src, unsigned length,
                                bool* replaced) const;
    // Sets or adds a tag; false for a null or too long name.
    bool SetTagValue(const char16_t* name, const char16_t* value);
    // The value of a tag, or null.
    const char16_t* GetTagValue(const char16_t* name) const;
    uint32_t GetTagCount() const { return muiTagCount; }

    // Stores a copy of src (null: an empty text), reallocating the buffer to
    // exactly the text's size when it does not fit; counts visible characters.
    static void ReplaceString(const char16_t* src, unsigned& visibleCount, unsigned& capacity, char16_t*& buffer);
    // The characters that produce a glyph; the text's length into length.
    static unsigned GetStringNbCharsOut(const char16_t* str, unsigned* length);
    // The placeholders a printf format needs, in order.
    static void ConvertToSpecialCaracters(const char16_t* format, unsigned& count, unsigned* codes);

    // --- 3D text records.

    static unsigned SetTextInfo(Text3DInfo* info, StringHandle handle, bool noArgs, HudFmtArgs args);
    static void SetFormatedTextInfo(Text3DInfo*& info, const char16_t* text);

    // --- Default style.

    static ResourceHandle GetDefaultStyle() { return suiDefaultStyleId; }
    static void SetDefaultStyle(ResourceHandle handle);

    // --- Subtitles.

    void SetSubtitleObject(GOGameObj* object) { mpSubtitleObj = object; }
    GOGameObj* GetSubtitleObject() const { return mpSubtitleObj; }
    // A sound with a subtitle started: posts message 59 for the first flush.
    void CheckForSubtitle2(const ADSubtitleInfos2& info, uint32_t sound, ResourceHandle resource, unsigned value);
    // A movie's subtitle: message 59 sent at once.
    void CheckForSubtitleInMovie(StringHandle handle, unsigned value, float time);

    // --- Layout.

    // Lays text out into buffer (capacity records and the end marker); adds
    // the block's height to height, stores the widest line in width and the
    // records written in glyphCount; the bytes used.
    unsigned ComputeText(unsigned char* buffer, unsigned capacity, const char16_t* text, unsigned& glyphCount,
                         TextInfo* info, float& height, float& width);
    // buffer may be null when only measuring.
    void FillTextRenderStruct(unsigned char* buffer, unsigned capacity, TextRenderStruct& state, TextInfo* info);
    const char16_t* PrintString(const char16_t* text, TextRenderStruct* state, TextInfo* info, float& height,
                                float& width);
    unsigned GetLine(const char16_t* text, float& lineWidth, TextRenderStruct* state, float xScale, float yScale,
                     float& spaceWidth, bool justify, TextInfo* info, bool wrap, unsigned* codeChars);
    unsigned OutputLine(const char16_t* text, unsigned count, float lineWidth, float spaceWidth,
                        TextRenderStruct* state, TextInfo* info, unsigned line);
    void AlignY(TextRenderStruct* state, float& height, unsigned lines, TextInfo* info);
    float GetStringWidth(const char16_t* text, TextRenderStruct* state, float scale, bool wrap, TextInfo* info);
    void FillTextInfoFromMaterial(TextInfo& info, const Text3DInfo* text, const MaterialText3DInfo* material);

    // The horizontal unit of a window's text on a screen this many pixels wide.
    static float GetReferenceWidth(unsigned screenWidth, bool wideWindow);
    // A style's text colour.
    static BUVector4 StyleColour(const RZTextStyle* style);
    // Packs a colour as the glyph records hold it (components clamped to
    // 0..1, NaN as 0).
    static uint32_t PackColour(const BUVector4& colour);

    uint32_t GetColourDepth() const { return muiColourDepth; }

protected:
    static ResourceHandle suiDefaultStyleId;

private:
    int FindTag(const char16_t* name, unsigned length) const;
    void PushColour(TextInfo* info, const BUVector4& colour);
    void PopColour();

    // Depth of the running layout's colour stack (0-7); every layout starts at 0.
    uint32_t muiColourDepth = 0;
    uint32_t muiTagCount = 0;
    char16_t maTagNames[kTagCount][kTagChars] = {};
    char16_t maTagValues[kTagCount][kTagChars] = {};
    GOGameObj* mpSubtitleObj = nullptr;
};
