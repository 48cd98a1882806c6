/*
 * Holds a window's text and its layout settings, and measures that text through the text manager.
 * Text arrives directly through SetString, or from a string handle through Format, which ends in
 * SetString too; a flag records whether the text can be formatted again when the language changes.
 * The measuring methods place the window, gather style, margins and scale in a TextInfo and let
 * the text manager walk the text. The fitting search runs those measurements at trial scales, so
 * it changes the stored scale for a while and puts it back before it returns.
 */
#include "Engine/Hud/HUDTextWindowBC.h"

#include <algorithm>
#include <cmath>

#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Hud/3ds/HUDTxtMgrImp.h"
#include "Engine/Hud/HUDTxtChars.h"
#include "Engine/Hud/HUDWindow.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "Engine/Resources/RZTextStyle.h"

namespace {

// Fitting: the scale at which only hard line breaks remain, the step above
// the first estimate, the bounds and limits of the line-count search.
constexpr float kTinyScale = 0.00001f;
constexpr float kEstimateStep = 0.01f;
constexpr float kSearchLow = 0.001f;
constexpr float kSearchMargin = 0.001f;
constexpr float kSearchPrecision = 0.00001f;
constexpr unsigned kSearchFits = 11;
// Added to a measured ratio before the scale is cut by it.
constexpr float kRatioSlack = 0.01f;
// A guard against limits the scale never meets (a minimum scale of 0).
constexpr unsigned kMaxTrials = 64;

const char16_t kEmptyText[] = {0};

} // namespace


// The member initialisers have already set the style to none, so InitFromParam has nothing to
// release here and only takes the new one.
HUDTextWindowBC::HUDTextWindowBC(HUDWindow* window, const HUDTextWndParam& params) : mpWindow(window)
{
    InitFromParam(&params);
    for (BUVector4& colour : maAlternateColours)
        colour = BUVector4(1.0f, 1.0f, 1.0f, 1.0f);
}

HUDTextWindowBC::~HUDTextWindowBC()
{
    ReleaseStyle();
    // The buffer that SetString fills belongs to this object.
    delete[] mpText;
}

void HUDTextWindowBC::ReleaseStyle()
{
    if (mpStyle != nullptr)
        mpStyle->Release();
    mpStyle = nullptr;
    mhStyle = kNone;
}

// A handle that does not name a text style leaves none.
void HUDTextWindowBC::TakeStyle(ResourceHandle handle)
{
    // The lookup hands over a reference: it is kept along with mpStyle, or given back below when
    // the resource is of another type.
    RZResource* resource = handle != kNone ? RZResourceMgrBC::GetRes(handle, false) : nullptr;
    if (resource == nullptr)
        return;
    if (resource->GetType() != CM_RESOURCE_TEXT_STYLE) {
        resource->Release();
        return;
    }
    mhStyle = handle;
    mpStyle = static_cast<RZTextStyle*>(resource);
}

void HUDTextWindowBC::SetStyle(ResourceHandle handle)
{
    // mhStyle is set only together with a held style, so a handle that failed before is looked up
    // again.
    if (handle == mhStyle && mpStyle != nullptr)
        return;
    ReleaseStyle();
    TakeStyle(handle);
    if (mpWindow != nullptr)
        mpWindow->SetStringChanged(true);
}

void HUDTextWindowBC::InitFromParam(const HUDTextWndParam* params)
{
    if (params == nullptr)
        return;
    // Both 0 and kNone mean that no style was named; the default style then stands in, provided
    // there is one.
    ResourceHandle style = params->hStyle == 0 ? kNone : params->hStyle;
    const ResourceHandle fallback = HUDTxtMgrBC::GetDefaultStyle();
    if (style == kNone && fallback != 0 && fallback != kNone)
        style = fallback;
    // When the wanted style is already held, its reference is kept rather than released and
    // fetched again.
    if (style != mhStyle || mpStyle == nullptr) {
        ReleaseStyle();
        TakeStyle(style);
    }
    std::copy(params->afMargins, params->afMargins + 4, mafMargins);
    // Only the handle is stored here. The text itself stays as it was until SetWndParams formats
    // the handle.
    mhString = params->hString;
    muiFitMaxLines = params->uiFitMaxLines;
    mfFitMaxScale = params->fFitMaxScale;
    mfFitMinScale = params->fFitMinScale;
    mfFitMaxWidthRatio = params->fFitMaxWidthRatio;
    mfFitMaxHeightRatio = params->fFitMaxHeightRatio;
    muiHAlign = params->uiHAlign;
    muiVAlign = params->uiVAlign;
    mColour = BUVector4(params->afColour[0], params->afColour[1], params->afColour[2], params->afColour[3]);
}

// With a style, an override the window does not switch on reads as the
// style's own value.
bool HUDTextWindowBC::GetWndParams(HUDTextWndParam* params) const
{
    if (params == nullptr)
        return false;
    std::copy(mafMargins, mafMargins + 4, params->afMargins);
    params->hString = mhString;
    params->uiFitMaxLines = muiFitMaxLines;
    params->fFitMaxScale = mfFitMaxScale;
    params->fFitMinScale = mfFitMinScale;
    params->fFitMaxWidthRatio = mfFitMaxWidthRatio;
    params->fFitMaxHeightRatio = mfFitMaxHeightRatio;
    params->hStyle = mpStyle != nullptr ? mhStyle : kNone;
    const uint32_t flags = mpWindow != nullptr ? mpWindow->GetFlags() : 0;
    const bool own = mpStyle == nullptr;
    // Without a style there is nothing to fall back on, so the window's own values count whatever
    // its flags say.
    const bool ownH = own || (flags & HUDWindowBC::kFlagTextHAlign) != 0;
    const bool ownV = own || (flags & HUDWindowBC::kFlagTextVAlign) != 0;
    const bool ownColour = own || (flags & HUDWindowBC::kFlagTextColour) != 0;
    params->uiHAlign = ownH ? muiHAlign : mpStyle->GetValue(0);
    params->uiVAlign = ownV ? muiVAlign : mpStyle->GetValue(1);
    if (ownColour) {
        params->afColour[0] = mColour.x;
        params->afColour[1] = mColour.y;
        params->afColour[2] = mColour.z;
        params->afColour[3] = mColour.w;
    } else {
        const RZTextStyle::Colour& c = mpStyle->GetFirstColour();
        params->afColour[0] = c.r;
        params->afColour[1] = c.g;
        params->afColour[2] = c.b;
        params->afColour[3] = c.a;
    }
    return true;
}

// A string handle is formatted without arguments: its placeholders print
// nothing, and the text follows the language.
bool HUDTextWindowBC::SetWndParams(const HUDTextWndParam* params)
{
    if (params == nullptr)
        return false;
    InitFromParam(params);
    if (params->hString != kNone) {
        Format(params->hString, true, HudFmtArgs(), nullptr);
        // Formatting goes through SetString, which clears this flag, so it must be set afterwards.
        // With no string handle, the old text and its flag stay.
        mucLocalised = 1;
    }
    if (mpWindow != nullptr)
        mpWindow->SetStringChanged(true);
    return true;
}

void HUDTextWindowBC::SetPendingCRC(uint32_t styleCRC, uint32_t stringCRC)
{
    muiPendingStyleCRC = styleCRC;
    muiPendingStringCRC = stringCRC;
}

// A style name no loaded style has falls back to the default style; a
// string name the map lacks leaves no string.
void HUDTextWindowBC::ResolveCRC()
{
    HUDTextWndParam params;
    // The current values are the starting point, so a style or string without a pending hash is
    // passed back as it is.
    GetWndParams(&params);
    if (muiPendingStyleCRC != kNone) {
        params.hStyle =
            gpResourceMgrPtr != nullptr
                ? gpResourceMgrPtr->GetResourceHandleByCRC(CM_RESOURCE_TEXT_STYLE, muiPendingStyleCRC, false)
                : kNone;
    }
    if (muiPendingStringCRC != kNone) {
        StringHandle string = kNone;
        if (gpHUDMgrPtr == nullptr || !gpHUDMgrPtr->FindString(muiPendingStringCRC, string))
            string = kNone;
        params.hString = string;
    }
    // The hashes are cleared once used, so a second call does not look them up again.
    muiPendingStyleCRC = kNone;
    muiPendingStringCRC = kNone;
    SetWndParams(&params);
}

// Formats into a work buffer and stores the result; whether an argument
// was printed or a tag replaced.
bool HUDTextWindowBC::Format(StringHandle handle, bool noArgs, HudFmtArgs args, unsigned* length)
{
    bool used = false;
    unsigned count = 0;
    {
        HUDTxtWork<char16_t> work(HUDTxtMgrBC::kFormatBufferChars);
        if (work.Get() != nullptr && gpHUDTxtMgrPtr != nullptr) {
            count = gpHUDTxtMgrPtr->FormatTextID(work.Get(), HUDTxtMgrBC::kFormatBufferChars, handle, 0, false, noArgs,
                                                 args, &used);
            SetString(work.Get());
        } else {
            // Without a buffer or a text manager the window shows an empty text, and the reported
            // length is 0.
            SetString(kEmptyText);
        }
    }
    if (length != nullptr)
        *length = count;
    return used;
}

unsigned HUDTextWindowBC::SetText(StringHandle handle, bool noArgs, HudFmtArgs args)
{
    unsigned length = 0;
    // The arguments are not stored, so a text that used one could not be rebuilt from its handle.
    // Only a text that used none is marked to follow the language.
    if (!Format(handle, noArgs, args, &length)) {
        mhString = handle;
        mucLocalised = 1;
    }
    return length;
}

// The window refits the text when it has the fit flag.
void HUDTextWindowBC::SetString(const char16_t* text)
{
    // Count and capacity travel through locals and are stored back after the call, as
    // ReplaceString updates them along with the buffer.
    unsigned visible = muiVisibleCount;
    unsigned capacity = muiCapacity;
    HUDTxtMgrBC::ReplaceString(text, visible, capacity, mpText);
    muiVisibleCount = visible;
    muiCapacity = capacity;
    // A text set directly does not follow the language; callers that format from a handle set the
    // flag again after this.
    mucLocalised = 0;
    if (mpWindow != nullptr)
        mpWindow->SetStringChanged(true);
}

// A text longer than the buffer is cut without a terminator.
void HUDTextWindowBC::GetString(char16_t* out, unsigned maxChars) const
{
    if (out == nullptr)
        return;
    const char16_t* text = mpText != nullptr ? mpText : kEmptyText;
    for (unsigned i = 0; i < maxChars; ++i) {
        out[i] = text[i];
        if (text[i] == 0)
            return;
    }
}

void HUDTextWindowBC::Copy(HUDTextWindowBC* target) const
{
    if (target != nullptr)
        target->SetString(mpText != nullptr ? mpText : kEmptyText);
}

void HUDTextWindowBC::UpdateActiveLanguage()
{
    if (mucLocalised == 0 || mhString == kNone)
        return;
    // SetString, called inside Format, has cleared the flag, so it is restored here if no argument
    // or tag was used.
    if (!Format(mhString, true, HudFmtArgs(), nullptr))
        mucLocalised = 1;
}

void HUDTextWindowBC::SetXYScale(float x, float y)
{
    mafScale[0] = x;
    mafScale[1] = y;
}

void HUDTextWindowBC::GetXYScale(float* x, float* y) const
{
    if (x != nullptr)
        *x = mafScale[0];
    if (y != nullptr)
        *y = mafScale[1];
}

bool HUDTextWindowBC::Wraps() const
{
    // The option flag turns wrapping off; a text without a window counts as wrapping.
    return mpWindow == nullptr || (mpWindow->GetFlags() & HUDWindowBC::kFlagTextOption1) == 0;
}

bool HUDTextWindowBC::FillTextInfo(TextInfo& info)
{
    info = TextInfo{};
    // Layout needs both a style and a window. The measuring methods turn this failure into a
    // result of 0.
    if (mpStyle == nullptr || mpWindow == nullptr)
        return false;
    const RZTextStyle* style = mpStyle;
    const uint32_t flags = mpWindow->GetFlags();
    info.muiOptions = ((flags & HUDWindowBC::kFlagTextOption1) != 0 ? TextInfo::kNoWrap : 0) |
                      ((flags & HUDWindowBC::kFlagTextOption2) != 0 ? TextInfo::kOption2 : 0);
    const unsigned screen = mpWindow->GetScreen();
    info.mfRefWidth =
        HUDTxtMgrBC::GetReferenceWidth(HUDMgrBC::GetScreenWidthOf(screen), (flags & HUDWindowBC::kFlagWideScreen) != 0);
    info.mfRefHeight = float(HUDMgrBC::GetScreenHeightOf(screen));
    std::copy(mpWindow->GetComputedRect(), mpWindow->GetComputedRect() + 4, info.mafArea);
    std::copy(mafMargins, mafMargins + 4, info.mafMargins);
    info.mpStyle = style;
    info.muiFirstLine = muiFirstLine;
    info.muiLineCount = muiLineCount;
    // The attribute's scale multiplies the style's: 0.5 on a style scale of 2.0 lays the text out
    // at 1.0.
    info.mafScale[0] = mafScale[0] * (style != nullptr ? style->GetScaleX() : 1.0f);
    info.mafScale[1] = mafScale[1] * (style != nullptr ? style->GetScaleY() : 1.0f);
    const bool ownH = style == nullptr || (flags & HUDWindowBC::kFlagTextHAlign) != 0;
    const bool ownV = style == nullptr || (flags & HUDWindowBC::kFlagTextVAlign) != 0;
    const bool ownColour = style == nullptr || (flags & HUDWindowBC::kFlagTextColour) != 0;
    info.muiHAlign = ownH ? muiHAlign : style->GetHAlign();
    info.muiVAlign = ownV ? muiVAlign : style->GetVAlign();
    if (style != nullptr) {
        info.mfCharSpacing = style->GetCharSpacing();
        info.mfSpaceWidth = style->GetSpaceWidth();
    }
    // Every level of the colour stack starts with the base colour, so no level is left unset.
    for (BUVector4& entry : info.maColourStack)
        entry = ownColour ? mColour : HUDTxtMgrBC::StyleColour(style);
    for (unsigned i = 0; i < kAlternateColours; ++i)
        info.maAlternateColours[i] = maAlternateColours[i];
    return true;
}

// Lays the text out without output, after placing the window.
bool HUDTextWindowBC::Measure(const char16_t* text, bool wrap, float& height, float& width)
{
    // Cleared first, so that the caller reads zeros if the layout cannot run.
    height = 0.0f;
    width = 0.0f;
    if (text == nullptr || gpHUDTxtMgrPtr == nullptr)
        return false;
    // FillTextInfo copies the window's computed rectangle, so the window is placed before it. The
    // caller has to make sure there is a window.
    mpWindow->ComputePos(true);
    TextInfo info;
    if (!FillTextInfo(info))
        return false;
    // The wrap argument overrides the window's own option for this one layout.
    info.muiOptions = wrap ? info.muiOptions & ~TextInfo::kNoWrap : info.muiOptions | TextInfo::kNoWrap;
    unsigned glyphs = 0;
    gpHUDTxtMgrPtr->ComputeText(nullptr, 0, text, glyphs, &info, height, width);
    return true;
}

// Always wrapping; a line of markup alone is not counted.
unsigned HUDTextWindowBC::GetNbLines(const char16_t* text)
{
    text = text != nullptr ? text : mpText;
    if (text == nullptr || gpHUDTxtMgrPtr == nullptr || mpWindow == nullptr)
        return 0;
    mpWindow->ComputePos(true);
    TextInfo info;
    if (!FillTextInfo(info))
        return 0;
    info.muiOptions &= ~TextInfo::kNoWrap;
    TextRenderStruct state;
    gpHUDTxtMgrPtr->FillTextRenderStruct(nullptr, 0, state, &info);
    unsigned lines = 0;
    for (const char16_t* p = text;;) {
        float lineWidth = 0.0f;
        float spaceWidth = state.mfSpaceWidth;
        unsigned codes = 0;
        const unsigned count = gpHUDTxtMgrPtr->GetLine(p, lineWidth, &state, info.mafScale[0], info.mafScale[1],
                                                       spaceWidth, false, &info, true, &codes);
        // GetLine returns the number of characters it consumed, and zero ends the walk.
        if (count == 0)
            return lines;
        // If a line consumed 5 characters and all 5 were codes, it shows nothing and is skipped;
        // with 4 codes it counts.
        if (count > codes)
            ++lines;
        p += count;
    }
}

float HUDTextWindowBC::GetStringWidth(const char16_t* text, bool wrap)
{
    text = text != nullptr ? text : mpText;
    if (text == nullptr || gpHUDTxtMgrPtr == nullptr || mpWindow == nullptr)
        return 0.0f;
    mpWindow->ComputePos(true);
    TextInfo info;
    if (!FillTextInfo(info))
        return 0.0f;
    TextRenderStruct state;
    gpHUDTxtMgrPtr->FillTextRenderStruct(nullptr, 0, state, &info);
    const float area = state.mfRight - state.mfLeft;
    // Written as a negation so that a NaN width is rejected along with zero and negative ones,
    // before the division.
    if (!(area > 0.0f))
        return 0.0f;
    // The result is a fraction of the text area's width: a string 300 wide in an area of 200 gives
    // 1.5.
    return gpHUDTxtMgrPtr->GetStringWidth(text, &state, info.mafScale[0], wrap, &info) / area;
}

float HUDTextWindowBC::GetLineHeight()
{
    if (gpHUDTxtMgrPtr == nullptr || mpWindow == nullptr)
        return 0.0f;
    mpWindow->ComputePos(true);
    TextInfo info;
    if (!FillTextInfo(info))
        return 0.0f;
    TextRenderStruct state;
    gpHUDTxtMgrPtr->FillTextRenderStruct(nullptr, 0, state, &info);
    const float area = state.mfBottom - state.mfTop;
    return area > 0.0f ? state.mfBaseLineHeight / area : 0.0f;
}

float HUDTextWindowBC::GetStringHeight(const char16_t* text)
{
    text = text != nullptr ? text : mpText;
    float height = 0.0f;
    float width = 0.0f;
    if (mpWindow == nullptr || !Measure(text, Wraps(), height, width))
        return 0.0f;
    // This divides by the window's computed height, whereas GetLineHeight divides by the height of
    // the text area.
    const float windowHeight = mpWindow->GetComputedRect()[3];
    return windowHeight > 0.0f ? height / windowHeight : 0.0f;
}

float HUDTextWindowBC::GetBestScaleToFit()
{
    return GetBestScaleToFit(nullptr, mfFitMinScale, mfFitMaxScale, mfFitMaxWidthRatio, mfFitMaxHeightRatio,
                             muiFitMaxLines);
}

// Each trial sets the attribute's scale; the scale it had is restored.
float HUDTextWindowBC::GetBestScaleToFit(const char16_t* text, float minScale, float maxScale, float maxWidthRatio,
                                         float maxHeightRatio, unsigned maxLines)
{
    text = text != nullptr ? text : mpText;
    if (text == nullptr)
        text = kEmptyText;
    const float saved[2] = {mafScale[0], mafScale[1]};
    const bool wrap = Wraps();
    auto scaleTo = [this](float s) { SetXYScale(s, s); };

    scaleTo(kTinyScale);
    // At the tiny scale the count is that of the hard lines, which no scale can reduce. Three hard
    // lines with maxLines 2 therefore give a limit of 3, as a limit of 2 could never be met.
    const unsigned limit = std::max({maxLines, GetNbLines(text), 1u});
    scaleTo(1.0f);
    const float ratio = GetStringWidth(text, wrap);
    float s = 1.0f;
    // Nothing measurable, such as an empty text or a missing style: the result is 1, without
    // regard to the minimum and maximum.
    if (ratio == 0.0f) {
        SetXYScale(saved[0], saved[1]);
        return s;
    }
    // The width at scale 1 is spread over the permitted lines: a ratio of 2.5 with a limit of 2
    // gives 0.8. Line breaks waste some room, so this is a first guess that the trials correct.
    const float estimate = float(limit) / ratio;
    // A minimum above the estimate is returned without any trial, even if the text then overflows.
    if (minScale > estimate) {
        SetXYScale(saved[0], saved[1]);
        return minScale;
    }
    s = estimate + kEstimateStep;
    // A trial checks line count, then height, then width. A failed check lowers the scale and
    // starts a new trial, since the other measurements change with it.
    for (unsigned trial = 0; trial < kMaxTrials; ++trial) {
        s = std::min(s, maxScale);
        // Too small already, so more cuts are pointless; the final clamp lifts the result back to
        // the minimum.
        if (s < minScale)
            break;
        scaleTo(s);
        if (GetNbLines(text) > limit) {
            // Halve between the bounds until the midpoint settles or has
            // fitted often enough.
            float low = kSearchLow;
            // The scale just tried gave too many lines, so the search stays below it. From 0.81
            // the bounds are 0.001 and 0.809, and the first midpoint is 0.405; if that fits, the
            // next is 0.607.
            float high = s - kSearchMargin;
            float previous = s;
            unsigned fits = 0;
            for (;;) {
                const float mid = (low + high) * 0.5f;
                if (std::fabs(mid - previous) < kSearchPrecision) {
                    // The midpoint has stopped moving, so the lower bound is taken: the largest
                    // midpoint that fitted, or the starting bound if none did.
                    s = low;
                    break;
                }
                previous = mid;
                scaleTo(mid);
                if (GetNbLines(text) > limit) {
                    high = mid;
                } else {
                    low = mid;
                    // The search can stop at this many fits, because each one has moved the lower
                    // bound up to a scale known to fit.
                    if (++fits == kSearchFits) {
                        s = mid;
                        break;
                    }
                }
            }
            // The scale found meets the line limit only, so it goes through a further trial for
            // height and width.
            continue;
        }
        const float height = GetStringHeight(text);
        if (height > maxHeightRatio) {
            // A height of 1.5 against a limit of 1.0 multiplies the scale by 1 / 1.51, about 0.66.
            // The slack puts the result slightly under the limit, so that rounding does not cause
            // another tiny cut.
            s *= maxHeightRatio / (height + kRatioSlack);
            continue;
        }
        const float width = GetStringWidth(text, wrap);
        if (width > maxWidthRatio) {
            s *= maxWidthRatio / (width + kRatioSlack);
            continue;
        }
        // Lines, height and width all fit at this scale.
        break;
    }
    SetXYScale(saved[0], saved[1]);
    // std::clamp needs its bounds in order, so the lower one is never above the maximum. With a
    // minimum of 2 and a maximum of 1, the result is 1.
    return std::clamp(s, std::min(minScale, maxScale), maxScale);
}
