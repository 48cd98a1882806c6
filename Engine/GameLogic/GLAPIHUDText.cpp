// The attribute slots of the HUD family: text windows (strings, formats,
// styles, measures, alternate colours), the text-style resources, the tag
// values and string table of the text manager, 2D windows and their
// sprites, 3D windows, and subtitles.
#include <cstdarg>

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/Math/BURect.h"
#include "BaseUtils/Math/BUVector2.h"
#include "BaseUtils/Math/BUVector3.h"
#include "BaseUtils/Math/BUVector4.h"
#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIHUDWnd.h"
#include "Engine/GameLogic/GLColorBytes.h"
#include "Engine/GameLogic/GLFirstObjectHandle.h"
#include "Engine/GameLogic/GLFmtArgList.h"
#include "Engine/GameLogic/GLHeldResource.h"
#include "Engine/GameLogic/HUDSprite.h"
#include "Engine/Hud/3ds/HUDTxtMgrImp.h"
#include "Engine/Hud/HUDAlignment.h"
#include "Engine/Hud/HUDTxtChars.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Resources/RZTextStyle.h"

namespace {

// Implements the text, style, 2D, 3D, sprite and subtitle slots as free functions and stores their
// addresses in the API table at the end. A typical slot turns its handle into a window attribute
// through a ToWrite or ToRead helper, gives up quietly when that yields null, and otherwise
// forwards to the attribute. Text with arguments or tags is first expanded by the text manager
// into a temporary buffer and then set on the window. Subtitle queries choose between the
// sound-bank manager and a package by the value of the string handle. Output parameters are mostly
// left untouched on failure, so callers should initialise them.
constexpr StringHandle kNoString = HUDTxtChars::kNoString;
constexpr ResourceHandle kNoStyle = kNoResourceHandle;
// Shared with the sprite type so that the UV arrays and sprite loops follow its corner count. The
// UV slots name four corners explicitly, so this value cannot change without changing them.
constexpr unsigned kCorners = HUDSprite::kCorners;
constexpr unsigned kComponents = 4;
// Packed sprite colours: red in the top byte, alpha in the lowest.
constexpr unsigned kByteBits = 8;
// Selects one component after the packed colour has been shifted down; its width has to match
// kByteBits.
constexpr uint32_t kByteMask = 0xFF;
// Bits every sprite write sets and every read hides: in use, written.
constexpr uint32_t kSpriteWriteBits = HUDSpriteRecord::kInUse | HUDSpriteRecord::kWritten;
// Text styles: values 0 and 1 are the alignments, layout values 0 and 1
// the scale, 2 and 3 the shadow offset; the second colour is the shadow's.

// A colour component as the byte it is kept as, and back.
float Quantised(float component)
{
    // The round trip through a byte loses precision on purpose: callers get the colour that a byte
    // per component can hold, not the exact float they passed.
    return GLByteToColor(GLColorToByte(component));
}

BUVector4 Quantised(const BUVector4& colour)
{
    // Alpha goes through the same rounding as red, green and blue.
    return BUVector4(Quantised(colour.x), Quantised(colour.y), Quantised(colour.z), Quantised(colour.w));
}

// --- Text windows: strings ----------------------------------------------------------------

// The arguments are read for the string's placeholders; when no argument or
// tag was printed the window keeps the handle for a language change.
void TextWndSetTextVA(HUDWndHandle handle, StringHandle string, va_list arguments)
{
    // Tested before the attribute is asked for, so a call without a string neither creates a text
    // attribute nor clears the text already shown.
    if (string == kNoString)
        return;
    HUDTextWindow* text = GLHUDTextToWrite(handle);
    if (text == nullptr)
        return;
    // The list is local and is handed to SetText below while it is still in scope. Sub-string 0 is
    // read here, while the subtitle slot passes the number it was given.
    GLFmtArgList list;
    list.Read(string, 0, false, arguments);
    text->SetText(string, false, list.Get());
}

void TextWndSetText(HUDWndHandle handle, StringHandle string, ...)
{
    // The variadic slots only open and close the argument list; the work is in the VA versions,
    // which are slots themselves. A caller of a VA slot must do its own va_end and must not go on
    // reading from the list afterwards, because its position is then indeterminate.
    va_list arguments;
    va_start(arguments, string);
    TextWndSetTextVA(handle, string, arguments);
    va_end(arguments);
}

void TextWndSetStringVA(HUDWndHandle handle, const char* format, va_list arguments)
{
    // Both conditions come before the window lookup, so a null format or a missing text manager
    // leaves the window without a newly made attribute.
    if (format == nullptr || gpHUDTxtMgrPtr == nullptr)
        return;
    HUDTextWindow* text = GLHUDTextToWrite(handle);
    if (text == nullptr)
        return;
    // The temporary buffer can fail to be allocated, which shows as a null Get. The window then
    // keeps its old text.
    HUDTxtWork<char16_t> work(HUDTxtMgrBC::kFormatBufferChars);
    if (work.Get() == nullptr)
        return;
    gpHUDTxtMgrPtr->FormatStrings(work.Get(), HUDTxtMgrBC::kFormatBufferChars, format, arguments);
    // The window receives finished characters and no string handle, so unlike TextWndSetText this
    // text has nothing to be looked up again by after a language change.
    text->SetString(work.Get());
}

void TextWndSetString(HUDWndHandle handle, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    TextWndSetStringVA(handle, format, arguments);
    va_end(arguments);
}

// A sub-string is set as a finished text: it does not follow the language.
void SubTitleWndSetTextVA(HUDWndHandle handle, StringHandle string, uint32_t subString, va_list arguments)
{
    // The manager is needed here because this function formats the text itself, where
    // TextWndSetTextVA leaves that to the window.
    if (string == kNoString || gpHUDTxtMgrPtr == nullptr)
        return;
    HUDTextWindow* text = GLHUDTextToWrite(handle);
    if (text == nullptr)
        return;
    GLFmtArgList list;
    // The arguments are read for the placeholders of this one sub-string, so the same number must
    // go to the formatting call below. With different numbers the values could be matched to the
    // wrong placeholders.
    list.Read(string, subString, false, arguments);
    HUDTxtWork<char16_t> work(HUDTxtMgrBC::kFormatBufferChars);
    if (work.Get() == nullptr)
        return;
    gpHUDTxtMgrPtr->FormatTextID(work.Get(), HUDTxtMgrBC::kFormatBufferChars, string, subString, false, false,
                                 list.Get(), nullptr);
    // Uses SetString and not SetText, because SetText as called in this file is given no
    // sub-string number and could not say which part of the subtitle is meant.
    text->SetString(work.Get());
}

void SubTitleWndSetText(HUDWndHandle handle, StringHandle string, uint32_t subString, ...)
{
    va_list arguments;
    va_start(arguments, subString);
    SubTitleWndSetTextVA(handle, string, subString, arguments);
    va_end(arguments);
}

// The number is not used.
void TextWndSetFormatedString(HUDWndHandle handle, const char16_t* string, uint32_t)
{
    // The string goes to the window as it is, with no tag replacement;
    // TextWndSetFormatedStringWithTag is the slot that expands tags.
    if (HUDTextWindow* text = GLHUDTextToWrite(handle))
        text->SetString(string);
}

void TextWndSetFormatedStringWithTag(HUDWndHandle handle, const char16_t* string, uint32_t length)
{
    HUDTextWindow* text = GLHUDTextToWrite(handle);
    if (text == nullptr || gpHUDTxtMgrPtr == nullptr)
        return;
    HUDTxtWork<char16_t> work(HUDTxtMgrBC::kFormatBufferChars);
    if (work.Get() == nullptr)
        return;
    // Ends the buffer at its first character before the replacement runs, so the window is given
    // an empty string and not leftover memory if nothing gets written.
    work.Get()[0] = 0;
    gpHUDTxtMgrPtr->ReplaceTagInString(work.Get(), HUDTxtMgrBC::kFormatBufferChars, string, length, nullptr);
    // The caller's string is const and is not changed; the window is given the expanded copy. The
    // length argument limits the source text, while the buffer constant limits the result.
    text->SetString(work.Get());
}

void TextWndGetFormatedString(HUDWndHandle handle, char16_t* out, uint32_t capacity)
{
    // When no text attribute can be read the buffer is not even terminated, so a caller that
    // prints it regardless should put a zero in it first.
    if (const HUDTextWindow* text = GLHUDTextToRead(handle))
        text->GetString(out, capacity);
}

void TextWndSetTagValue(char16_t* tag, char16_t* value)
{
    if (gpHUDTxtMgrPtr != nullptr)
        gpHUDTxtMgrPtr->SetTagValue(tag, value);
}

StringHandle FindStringFromCRC(uint32_t hash)
{
    StringHandle handle = kNoString;
    // The tests run from left to right: the no-name hash is turned away before any lookup, and the
    // manager pointer is tested before it is used. On failure the constant is returned and not the
    // local, so a value left behind by a failed lookup cannot get out.
    if (hash == kBUCRCNoName || gpHUDMgrPtr == nullptr || !gpHUDMgrPtr->FindString(hash, handle))
        return kNoString;
    return handle;
}

// --- Text windows: layout values and measures --------------------------------------------

void TextWndSetScale(HUDWndHandle handle, float scale)
{
    // Sets both axes to the same factor, so a different horizontal and vertical scale set earlier
    // through TextWndSetXYScale is lost.
    if (HUDTextWindow* text = GLHUDTextToWrite(handle))
        text->SetXYScale(scale, scale);
}

void TextWndSetXYScale(HUDWndHandle handle, float x, float y)
{
    if (HUDTextWindow* text = GLHUDTextToWrite(handle))
        text->SetXYScale(x, y);
}

void TextWndGetXYScale(HUDWndHandle handle, float* x, float* y)
{
    if (const HUDTextWindow* text = GLHUDTextToRead(handle))
        text->GetXYScale(x, y);
}

void TextWndSetMargins(HUDWndHandle handle, const BURect& margins)
{
    // The order x, y, width, height is shared with TextWndGetMargins, which rebuilds the rectangle
    // from the same four positions. Change both together or the margins come back swapped.
    const float values[4] = {margins.mX, margins.mY, margins.mWidth, margins.mHeight};
    if (HUDTextWindow* text = GLHUDTextToWrite(handle))
        text->SetMargins(values);
}

void TextWndGetMargins(HUDWndHandle handle, BURect& margins)
{
    if (const HUDTextWindow* text = GLHUDTextToRead(handle)) {
        const float* values = text->GetMargins();
        margins = BURect(values[0], values[1], values[2], values[3]);
    }
}

void TextWndSetLinesToPrint(HUDWndHandle handle, uint32_t first, uint32_t count)
{
    if (HUDTextWindow* text = GLHUDTextToWrite(handle))
        text->SetLinesToPrint(first, count);
}

uint32_t TextWndGetNbLines(HUDWndHandle handle)
{
    HUDTextWindow* text = GLHUDTextToRead(handle);
    // The measuring slots answer 0 when there is nothing to measure with. A caller that divides by
    // a count, width or height has to allow for that.
    return text != nullptr ? text->GetNbLines(nullptr) : 0;
}

float TextWndGetStringWidth(HUDWndHandle handle, const char16_t* string)
{
    HUDTextWindow* text = GLHUDTextToRead(handle);
    return text != nullptr ? text->GetStringWidth(string, false) : 0.0f;
}

float TextWndGetStringWidthUsingWordWrap(HUDWndHandle handle, const char16_t* string)
{
    HUDTextWindow* text = GLHUDTextToRead(handle);
    // Differs from TextWndGetStringWidth only in the flag, which asks for the width with word wrap
    // applied.
    return text != nullptr ? text->GetStringWidth(string, true) : 0.0f;
}

float TextWndGetLineHeight(HUDWndHandle handle)
{
    HUDTextWindow* text = GLHUDTextToRead(handle);
    return text != nullptr ? text->GetLineHeight() : 0.0f;
}

float TextWndGetStringHeight(HUDWndHandle handle, const char16_t* string)
{
    HUDTextWindow* text = GLHUDTextToRead(handle);
    return text != nullptr ? text->GetStringHeight(string) : 0.0f;
}

float TextWndGetBestScaleToFit(HUDWndHandle handle, const char16_t* string, float minScale, float maxScale,
                               float maxWidthRatio, float maxHeightRatio, uint32_t maxLines)
{
    HUDTextWindow* text = GLHUDTextToRead(handle);
    // An answer of 0 here means that no text attribute was found. It can lie below minScale, so
    // test for it before using the result as a scale.
    return text != nullptr
               ? text->GetBestScaleToFit(string, minScale, maxScale, maxWidthRatio, maxHeightRatio, maxLines)
               : 0.0f;
}

// An index past the window's alternate colours is refused.
void TextWndSetAlternateColor(HUDWndHandle handle, uint32_t index, const BUVector4& colour)
{
    // Checked before the window lookup, so a bad index does not create an attribute as a side
    // effect. The index counts from zero and the constant itself is already out of range.
    if (index >= HUDTextWindowBC::kAlternateColours)
        return;
    HUDTextWindow* text = GLHUDTextToWrite(handle);
    if (text == nullptr)
        return;
    // The colour is rounded on the way in and again when read back, so both directions deal in
    // values that fit a byte per component.
    text->SetAlternateColour(index, Quantised(colour));
    // The string itself is the same, but its colours are not, so the window is told that its
    // string changed. This is the one setter in the file that raises the flag itself; without it
    // the new colour could go unnoticed until the next text change.
    text->GetWindow()->SetStringChanged(true);
}

void TextWndGetAlternateColor(HUDWndHandle handle, uint32_t index, BUVector4& colour)
{
    if (index >= HUDTextWindowBC::kAlternateColours)
        return;
    if (const HUDTextWindow* text = GLHUDTextToRead(handle))
        colour = Quantised(text->GetAlternateColour(index));
}

// --- Text windows: styles ----------------------------------------------------------------

// 0 and -1 name the text manager's default style.
void TextWndSetStyle(HUDWndHandle handle, ResourceHandle style)
{
    HUDTextWindow* text = GLHUDTextToWrite(handle);
    if (text == nullptr)
        return;
    // The default is looked up now and its handle passed on, so this slot does not carry a later
    // change of the default style over to the window.
    if (GLHeldResource::IsNone(style))
        style = HUDTxtMgrBC::GetDefaultStyle();
    text->SetStyle(style);
}

ResourceHandle TextWndGetStyle(HUDWndHandle handle)
{
    const HUDTextWindow* text = GLHUDTextToRead(handle);
    // Tests the style object before giving out its handle, so a window whose style is absent
    // answers "none" and not a handle with nothing behind it.
    return text != nullptr && text->GetStyle() != nullptr ? text->GetStyleHandle() : kNoStyle;
}

void TextWndSetDefaultStyle(ResourceHandle style)
{
    HUDTxtMgrBC::SetDefaultStyle(style);
}

// The style slots: a handle that names no text style does nothing.
class HeldStyle : public GLHeldResource {
public:
    // Passes the expected resource type along with the handle, and the cast in Get relies on that
    // check. Test the object as a bool before calling Get, as the slots below do, and use the
    // pointer only while the object is in scope.
    explicit HeldStyle(ResourceHandle handle) : GLHeldResource(handle, CM_RESOURCE_TEXT_STYLE) {}
    RZTextStyle* Get() const { return As<RZTextStyle>(); }
};

void TextStyleGetScale(ResourceHandle handle, BUVector2& scale)
{
    HeldStyle style(handle);
    // If the handle is not a text style the output keeps the caller's value; the same holds for
    // the alignment, shadow and colour getters below.
    if (style)
        scale = BUVector2(style.Get()->GetScaleX(), style.Get()->GetScaleY());
}

void TextStyleGetAlignment(ResourceHandle handle, HUDAlignment& alignment)
{
    HeldStyle style(handle);
    if (!style)
        return;
    alignment.uiHorizontal = style.Get()->GetHAlign();
    alignment.uiVertical = style.Get()->GetVAlign();
}

void TextStyleGetShadowOffset(ResourceHandle handle, BUVector2& offset)
{
    HeldStyle style(handle);
    if (style)
        offset = BUVector2(style.Get()->GetShadowOffsetX(), style.Get()->GetShadowOffsetY());
}

BUVector4 ToVector(const RZTextStyle::Colour& colour)
{
    // Copies the components as floats with no rounding, unlike the alternate colours of a window.
    return BUVector4(colour.r, colour.g, colour.b, colour.a);
}

void TextStyleGetShadowColor(ResourceHandle handle, BUVector4& colour)
{
    HeldStyle style(handle);
    if (style)
        colour = ToVector(style.Get()->GetShadowColour());
}

void TextStyleGetColor(ResourceHandle handle, BUVector4& colour)
{
    HeldStyle style(handle);
    if (style)
        colour = ToVector(style.Get()->GetTextColour());
}

float TextStyleGetLineHeightScale(ResourceHandle handle)
{
    HeldStyle style(handle);
    // 0 stands for "no such style", since this getter returns its value and has no output
    // parameter to leave alone.
    return style ? style.Get()->GetLineFactor() : 0.0f;
}

void TextStyleSetLineHeightScale(ResourceHandle handle, float scale)
{
    HeldStyle style(handle);
    if (style)
        style.Get()->SetScale(scale);
}

// --- 2D windows ---------------------------------------------------------------------------

void Wnd2DSetTexture(HUDWndHandle handle, ResourceHandle texture, bool layer1)
{
    if (HUD2DWindow* picture = GLHUD2DToWrite(handle))
        picture->SetLayerTexture(layer1, texture);
}

// No default window here: a window without a 2D attribute has no texture.
ResourceHandle Wnd2DGetTexture(HUDWndHandle handle, bool layer1)
{
    // Looks at the window's own attribute directly and so does not go through GLHUD2DToRead. For a
    // window without a 2D attribute this answers "no texture", whereas Wnd2DGetUVs would give the
    // coordinates of the default window.
    const HUDWindow* window = GLHUDWin(handle);
    const HUD2DWindow* picture = window != nullptr ? window->Get2DAttribute() : nullptr;
    return picture != nullptr ? picture->GetLayerTexture(layer1) : kNoResourceHandle;
}

void Wnd2DSetUVs(HUDWndHandle handle, const BUVector2& a, const BUVector2& b, const BUVector2& c, const BUVector2& d,
                 bool layer1)
{
    // The corners are gathered in the order a, b, c, d, and Wnd2DGetUVs gives them back in that
    // order, so values read from one window can be passed straight to another.
    const BUVector2 uvs[kCorners] = {a, b, c, d};
    if (HUD2DWindow* picture = GLHUD2DToWrite(handle))
        picture->SetLayerCoords(layer1, uvs);
}

void Wnd2DGetUVs(HUDWndHandle handle, BUVector2& a, BUVector2& b, BUVector2& c, BUVector2& d, bool layer1)
{
    const HUD2DWindow* picture = GLHUD2DToRead(handle);
    if (picture == nullptr)
        return;
    // The second layer's coordinates are kept as the mask coordinates, so layer1 chooses between
    // two arrays of the same shape.
    const BUVector2* uvs = layer1 ? picture->GetMaskCoords() : picture->GetCoords();
    a = uvs[0];
    b = uvs[1];
    c = uvs[2];
    d = uvs[3];
}

void Wnd2DSetWrap(HUDWndHandle handle, bool wrap)
{
    if (HUD2DWindow* picture = GLHUD2DToWrite(handle))
        picture->SetWrap(wrap);
}

// --- Sprites ------------------------------------------------------------------------------

void SpriteSetup(HUDWndHandle handle, uint32_t layers, uint32_t* counts)
{
    if (HUD2DWindow* picture = GLHUD2DToWrite(handle))
        picture->SetupSprites(layers, counts);
}

uint32_t SpriteGetCount(HUDWndHandle handle)
{
    const HUD2DWindow* picture = GLHUD2DToRead(handle);
    return picture != nullptr ? picture->GetSpriteCount() : 0;
}

uint32_t SpriteGetCountInLayer(HUDWndHandle handle, uint32_t layer)
{
    const HUD2DWindow* picture = GLHUD2DToRead(handle);
    // The layer has to be checked before the row is indexed: with 3 rows, layers 0 to 2 are read
    // and layer 3 answers 0.
    if (picture == nullptr || layer >= picture->GetSpriteRows())
        return 0;
    return picture->GetRows()[layer].uiCount;
}

uint32_t SpriteGetLayerCount(HUDWndHandle handle)
{
    const HUD2DWindow* picture = GLHUD2DToRead(handle);
    return picture != nullptr ? picture->GetSpriteRows() : 0;
}

SpriteHandle SpriteCreate(HUDWndHandle handle, uint32_t layer)
{
    HUD2DWindow* picture = GLHUD2DToWrite(handle);
    // A missing window answers with the no-sprite handle, so callers have a single value to test
    // for after creating a sprite.
    return picture != nullptr ? picture->CreateSprite(layer) : HUD2DWindowBC::kNoSprite;
}

void SpriteDelete(HUDWndHandle handle, SpriteHandle sprite)
{
    if (HUD2DWindow* picture = GLHUD2DToWrite(handle))
        picture->DeleteSprite(sprite);
}

uint32_t PackColour(const float* rgba)
{
    uint32_t packed = 0;
    // Each step moves the earlier components up one byte and puts the next one in the lowest.
    // Bytes 0x11, 0x22, 0x33, 0x44 build 0x11, 0x1122, 0x112233 and finally 0x11223344, with red
    // on top.
    for (unsigned i = 0; i < kComponents; ++i)
        packed = packed << kByteBits | GLColorToByte(rgba[i]);
    return packed;
}

void UnpackColour(uint32_t packed, float* rgba)
{
    // Undoes PackColour by shifting from the top byte down: component 0 uses a shift of 8 * 3 = 24
    // and component 3 a shift of 0. For 0x11223344 that gives back 0x11, 0x22, 0x33, 0x44 before
    // the conversion to float.
    for (unsigned i = 0; i < kComponents; ++i)
        rgba[i] = GLByteToColor(uint8_t(packed >> (kByteBits * (kComponents - 1 - i)) & kByteMask));
}

void SpriteGet(HUDWndHandle handle, HUDSprite* sprites, uint32_t count)
{
    const HUD2DWindow* picture = GLHUD2DToRead(handle);
    if (picture == nullptr || sprites == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        HUDSprite& out = sprites[i];
        // The handle already in the entry says which sprite to read, so the caller fills hSprite
        // in before the call. An array with unset handles gives meaningless results.
        const HUDSpriteRecord* record = picture->GetSprite(out.hSprite);
        if (record == nullptr) {
            // Marks the entry as not found and goes on, so one stale handle does not cost the
            // caller the remaining sprites. The other fields of the entry keep their old contents
            // and should not be used.
            out.hSprite = HUD2DWindowBC::kNoSprite;
            continue;
        }
        // Positions and UVs take two floats a corner and colours take four. Corner 3 therefore
        // fills afPositions and afUVs at 6 and 7, and afColours from 12 to 15.
        for (unsigned c = 0; c < kCorners; ++c) {
            const HUDSpriteRecord::Corner& corner = record->aCorners[c];
            out.afPositions[2 * c] = corner.x;
            out.afPositions[2 * c + 1] = corner.y;
            out.afUVs[2 * c] = corner.u;
            out.afUVs[2 * c + 1] = corner.v;
            UnpackColour(corner.colour, &out.afColours[kComponents * c]);
        }
        // The internal bits are removed so that callers see only their own flags; SpriteSet puts
        // them back, which lets flags that were read be written again unchanged.
        out.uiFlags = record->uiFlags & ~kSpriteWriteBits;
    }
}

void SpriteSet(HUDWndHandle handle, const HUDSprite* sprites, uint32_t count)
{
    HUD2DWindow* picture = GLHUD2DToWrite(handle);
    if (picture == nullptr || sprites == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        const HUDSprite& in = sprites[i];
        HUDSpriteRecord* record = picture->GetSprite(in.hSprite);
        // An unknown handle skips that entry only; the array is const here, so the caller is not
        // told.
        if (record == nullptr)
            continue;
        for (unsigned c = 0; c < kCorners; ++c) {
            HUDSpriteRecord::Corner& corner = record->aCorners[c];
            corner.x = in.afPositions[2 * c];
            corner.y = in.afPositions[2 * c + 1];
            corner.u = in.afUVs[2 * c];
            corner.v = in.afUVs[2 * c + 1];
            corner.colour = PackColour(&in.afColours[kComponents * c]);
        }
        // Replaces the whole flag word, so a caller's flag that is absent from the entry is
        // cleared. The in-use bit is added every time, which means a sprite cannot be released by
        // writing flags; SpriteDelete is the way to do that.
        record->uiFlags = in.uiFlags | kSpriteWriteBits;
    }
}

// --- 3D windows ---------------------------------------------------------------------------

void Wnd3DSetObj(HUDWndHandle handle, GameObjHandle object, GetObjParams* params)
{
    if (HUD3DWindow* view = GLHUD3DToWrite(handle))
        view->SetObj(object, params);
}

GameObjHandle Wnd3DGetObj(HUDWndHandle handle)
{
    const HUD3DWindow* view = GLHUD3DToRead(handle);
    // The no-object handle covers the case where there is no 3D attribute to read at all.
    return view != nullptr ? view->GetObj() : kNoGameObjHandle;
}

// The object arguments are not used.
void Wnd3DRemoveObj(HUDWndHandle handle, GameObjHandle, GetObjParams*)
{
    if (HUD3DWindow* view = GLHUD3DToRead(handle))
        view->RemoveObj();
}

void Wnd3DSetFOV(HUDWndHandle handle, float fov)
{
    if (HUD3DWindow* view = GLHUD3DToWrite(handle))
        view->SetFov(fov);
}

float Wnd3DGetFOV(HUDWndHandle handle)
{
    const HUD3DWindow* view = GLHUD3DToRead(handle);
    return view != nullptr ? view->GetFov() : 0.0f;
}

void Wnd3DSetScaling(HUDWndHandle handle, float scale)
{
    if (HUD3DWindow* view = GLHUD3DToWrite(handle))
        view->SetScaling(scale);
}

float Wnd3DGetScaling(HUDWndHandle handle)
{
    const HUD3DWindow* view = GLHUD3DToRead(handle);
    // Only the first element of the scale is reported. That stands for the whole scale as long as
    // it was set through Wnd3DSetScaling, which takes a single factor.
    return view != nullptr ? view->GetScale()[0] : 0.0f;
}

void Wnd3DGetScreenCoordFrom3d(HUDWndHandle handle, uint32_t mode, const BUVector3& point, BUVector2& out)
{
    if (const HUD3DWindow* view = GLHUD3DToRead(handle))
        view->Wnd3DGetScreenCoordFrom3d(mode, point, &out);
}

// --- Subtitles ----------------------------------------------------------------------------

// A package string's package, unless it is missing or still loading.
const PKPackage* StringPackage(StringHandle string)
{
    // Subtitles can be queried before the package manager exists, and null then makes the callers
    // give their empty answer.
    if (gpPackageMgrPtr == nullptr)
        return nullptr;
    const PKPackage* package = gpPackageMgrPtr->GetPackage(string >> HUDTxtChars::kPackageShift);
    // A package that is still loading is treated like a missing one, so its string tables are not
    // read half filled. The same query can succeed later, so an empty answer should not be
    // remembered as final.
    return package != nullptr && !package->IsLoading() ? package : nullptr;
}

unsigned TableOf(StringHandle string)
{
    // The shift is applied before the mask, so the table number is brought down to the lowest bits
    // and the package number above it is then cut off.
    return string >> HUDTxtChars::kTableShift & HUDTxtChars::kTableMask;
}

unsigned IndexOf(StringHandle string)
{
    return string & HUDTxtChars::kIndexMask;
}

// A global string (below 0x100000) counts in the sound-bank manager's
// streamed subtitles, a package string in its package.
uint32_t SubTitleGetSubStringCount(StringHandle string)
{
    // The value of the handle alone decides the source. 0xFFFFF goes to the sound banks and
    // 0x100000 is the first to be split into package, table and index.
    if (string < HUDTxtChars::kFirstPackageString)
        return gpAudioBankMgrPtr != nullptr ? gpAudioBankMgrPtr->GetStreamingSubStringCount(string) : 0;
    const PKPackage* package = StringPackage(string);
    return package != nullptr ? package->GetSubStringCount(TableOf(string), IndexOf(string)) : 0;
}

// Times not found are 0; a missing or loading package writes nothing.
void SubTitleGetSubStringTimes(StringHandle string, uint32_t index, float* start, float* end)
{
    // The results are gathered in locals so that the lookups always have somewhere to write, and
    // either output pointer may be null. For a global string without a sound-bank manager both
    // stay 0 and are written out, unlike the early return for a package.
    float first = 0.0f;
    float last = 0.0f;
    if (string < HUDTxtChars::kFirstPackageString) {
        if (gpAudioBankMgrPtr != nullptr)
            gpAudioBankMgrPtr->GetStreamingSubStringTimes(string, index, first, last);
    } else {
        const PKPackage* package = StringPackage(string);
        if (package == nullptr)
            return;
        package->GetSubStringTimes(TableOf(string), IndexOf(string), index, first, last);
    }
    if (start != nullptr)
        *start = first;
    if (end != nullptr)
        *end = last;
}

// Nothing found keeps the manager there was.
void SubTitleSetManager(GameObjHandle handle, GetObjParams* params)
{
    // The handle and params may match several objects; the first one found is taken and no
    // particular type is asked for.
    GOGameObj* object = GLFirstObjectOf<GOGameObj>(handle, params, GAMEOBJ_ALL);
    if (object != nullptr && gpHUDTxtMgrPtr != nullptr)
        gpHUDTxtMgrPtr->SetSubtitleObject(object);
}

} // namespace

void GLAPIHUD::InitTextSlots()
{
    // Each address is assigned by slot name, so the order of these lines does not matter and a
    // function whose signature differs from the macro list fails to compile. A forgotten line does
    // not: the slot count still matches and the slot is simply not set here. The functions have
    // internal linkage, so other files can reach them only through the table.
    mAPI.TextWndSetText = &TextWndSetText;
    mAPI.TextWndSetString = &TextWndSetString;
    mAPI.TextWndSetScale = &TextWndSetScale;
    mAPI.TextWndSetMargins = &TextWndSetMargins;
    mAPI.TextWndGetMargins = &TextWndGetMargins;
    mAPI.TextWndGetNbLines = &TextWndGetNbLines;
    mAPI.TextWndSetAlternateColor = &TextWndSetAlternateColor;
    mAPI.Wnd2DSetTexture = &Wnd2DSetTexture;
    mAPI.Wnd2DSetUVs = &Wnd2DSetUVs;
    mAPI.Wnd2DGetUVs = &Wnd2DGetUVs;
    mAPI.Wnd2DSetWrap = &Wnd2DSetWrap;
    mAPI.Wnd3DSetObj = &Wnd3DSetObj;
    mAPI.Wnd3DSetFOV = &Wnd3DSetFOV;
    mAPI.Wnd3DGetFOV = &Wnd3DGetFOV;
    mAPI.Wnd3DSetScaling = &Wnd3DSetScaling;
    mAPI.Wnd3DGetScaling = &Wnd3DGetScaling;
    mAPI.SpriteSetup = &SpriteSetup;
    mAPI.SpriteGetCount = &SpriteGetCount;
    mAPI.SpriteGetCountInLayer = &SpriteGetCountInLayer;
    mAPI.SpriteGetLayerCount = &SpriteGetLayerCount;
    mAPI.SpriteCreate = &SpriteCreate;
    mAPI.SpriteDelete = &SpriteDelete;
    mAPI.SpriteGet = &SpriteGet;
    mAPI.SpriteSet = &SpriteSet;
    mAPI.TextWndSetLinesToPrint = &TextWndSetLinesToPrint;
    mAPI.TextWndSetFormatedString = &TextWndSetFormatedString;
    mAPI.TextWndSetTagValue = &TextWndSetTagValue;
    mAPI.TextWndSetXYScale = &TextWndSetXYScale;
    mAPI.TextWndGetStringWidth = &TextWndGetStringWidth;
    mAPI.TextWndSetFormatedStringWithTag = &TextWndSetFormatedStringWithTag;
    mAPI.TextWndGetLineHeight = &TextWndGetLineHeight;
    mAPI.TextWndGetStringWidthUsingWordWrap = &TextWndGetStringWidthUsingWordWrap;
    mAPI.TextWndGetAlternateColor = &TextWndGetAlternateColor;
    mAPI.Wnd3DGetObj = &Wnd3DGetObj;
    mAPI.SubTitleGetSubStringCount = &SubTitleGetSubStringCount;
    mAPI.SubTitleGetSubStringTimes = &SubTitleGetSubStringTimes;
    mAPI.SubTitleWndSetText = &SubTitleWndSetText;
    mAPI.SubTitleSetManager = &SubTitleSetManager;
    mAPI.TextWndGetFormatedString = &TextWndGetFormatedString;
    mAPI.TextWndGetXYScale = &TextWndGetXYScale;
    mAPI.TextWndGetStringHeight = &TextWndGetStringHeight;
    mAPI.Wnd3DGetScreenCoordFrom3d = &Wnd3DGetScreenCoordFrom3d;
    mAPI.TextWndGetBestScaleToFit = &TextWndGetBestScaleToFit;
    mAPI.TextWndSetStyle = &TextWndSetStyle;
    mAPI.TextWndGetStyle = &TextWndGetStyle;
    mAPI.TextWndSetDefaultStyle = &TextWndSetDefaultStyle;
    mAPI.TextStyleGetScale = &TextStyleGetScale;
    mAPI.TextStyleGetAlignment = &TextStyleGetAlignment;
    mAPI.TextStyleGetShadowOffset = &TextStyleGetShadowOffset;
    mAPI.TextStyleGetShadowColor = &TextStyleGetShadowColor;
    mAPI.TextStyleGetColor = &TextStyleGetColor;
    mAPI.TextWndSetTextVA = &TextWndSetTextVA;
    mAPI.TextWndSetStringVA = &TextWndSetStringVA;
    mAPI.SubTitleWndSetTextVA = &SubTitleWndSetTextVA;
    mAPI.FindStringFromCRC = &FindStringFromCRC;
    mAPI.Wnd3DRemoveObj = &Wnd3DRemoveObj;
    mAPI.Wnd2DGetTexture = &Wnd2DGetTexture;
    mAPI.TextStyleGetLineHeightScale = &TextStyleGetLineHeightScale;
    mAPI.TextStyleSetLineHeightScale = &TextStyleSetLineHeightScale;
}
