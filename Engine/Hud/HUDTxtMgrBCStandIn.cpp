/*
 * Looks up localised strings by handle and copies them as they are into a Text3DInfo or a caller's
 * buffer, without reading the argument lists. Both lookups go through the package manager, and a
 * string that is not found ends as empty text. Subtitle checks are only recorded, the last one and
 * a running count, in static members that last until ResetAnnouncements. The text measurement
 * reports zero size and a scale of one.
 */
#include "Engine/Hud/HUDTxtMgrBCStandIn.h"

#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"

namespace {

constexpr unsigned kPackageShift = 20;
constexpr unsigned kTableShift = 16;
constexpr uint32_t kTableMask = 0xF;
constexpr uint32_t kStringMask = 0xFFFF;

constexpr unsigned kFormatChars = HUDTxtMgrBC::kFormatBufferBytes / sizeof(char16_t);

const char16_t* LocalizedString(StringHandle string, unsigned subString)
{
    // The handle carries three indices: 0x00520013 means package 5, table 2, string 0x13.
    const PKPackage* package = gpPackageMgrPtr ? gpPackageMgrPtr->GetPackage(string >> kPackageShift) : nullptr;
    return package ? package->GetLocalizedString(string >> kTableShift & kTableMask, string & kStringMask, subString)
                   : nullptr;
}

void CopyText(Text3DInfo& info, const char16_t* text)
{
    uint32_t length = 0;
    // A null text gives an empty string with a stored length of 1, because the length includes the
    // terminator.
    while (text && text[length] && length < Text3DInfo::kMaxChars) {
        info.text[length] = text[length];
        ++length;
    }
    info.text[length] = 0;
    info.storedLength = length + 1;
}

} // namespace

Text3DInfo::Text3DInfo()
{
    for (float(&colour)[4] : colours)
        colour[0] = colour[1] = colour[2] = colour[3] = 1.0f;
}

void Text3DInfo::CopyText(char16_t* out, unsigned max) const
{
    if (out == nullptr || max == 0)
        return;
    // A stored length of 6 and a max of 4 copy three characters and a terminator.
    const unsigned n = storedLength < max ? storedLength : max;
    const unsigned copied = n == 0 ? 0 : n - 1;
    for (unsigned i = 0; i < copied; ++i)
        out[i] = text[i];
    out[copied] = 0;
}

HUDTxtMgrBC::Announcement HUDTxtMgrBC::smLast{};
unsigned HUDTxtMgrBC::smuiCount = 0;

void HUDTxtMgrBC::CheckForSubtitleInMovie(StringHandle string, unsigned int param, float duration)
{
    smLast = {string, param, duration};
    ++smuiCount;
}

void HUDTxtMgrBC::ResetAnnouncements()
{
    smLast = {};
    smuiCount = 0;
}

void HUDTxtMgrBC::SetTextInfo(Text3DInfo* info, StringHandle string, bool, va_list)
{
    CopyText(*info, LocalizedString(string, 0));
}

unsigned HUDTxtMgrBC::FormatTextID(char16_t* out, StringHandle string, unsigned subString, bool, bool, va_list,
                                   bool* usedArgs)
{
    if (usedArgs != nullptr)
        *usedArgs = false;
    if (out == nullptr)
        return 0;
    const char16_t* text = LocalizedString(string, subString);
    unsigned length = 0;
    // Longer text is cut to leave room for the terminator; out must hold kFormatChars units.
    while (text != nullptr && text[length] != 0 && length + 1 < kFormatChars) {
        out[length] = text[length];
        ++length;
    }
    out[length] = 0;
    return length;
}

void HUDTxtMgrBC::SetFormatedTextInfo(Text3DInfo*& info, const char16_t* text)
{
    // The pointer is passed by reference so that the caller receives the new object; an existing
    // one is reused.
    if (!info)
        info = new Text3DInfo;
    if (info)
        CopyText(*info, text);
}

unsigned HUDTxtMgrBC::ComputeText(const GRMaterial&, const Text3DInfo&, const char16_t*, float& width, float& height,
                                  float& scaleX, float& scaleY)
{
    width = height = 0.0f;
    scaleX = scaleY = 1.0f;
    return 0;
}
