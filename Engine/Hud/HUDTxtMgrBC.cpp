// The text manager's tables and records: tags, visible counts, text
// buffers, 3D text records, the default style and subtitles.
#include "Engine/Hud/HUDTxtMgrBC.h"

#include <bit>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/Audio2/ADSubtitleInfos2.h"
#include "Engine/GameLogic/GLLogicMgr.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Hud/3ds/HUDTxtMgrImp.h"
#include "Engine/Hud/HUDTxtChars.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZResource.h"
#include "Engine/Resources/RZResourceMgr.h"

// Shared by all instances and holding none until SetDefaultStyle accepts a handle.
ResourceHandle HUDTxtMgrBC::suiDefaultStyleId = kNoResourceHandle;

namespace {

using namespace HUDTxtChars;

char16_t UpperCase(char16_t c)
{
    // Latin-1 small letters lie 0x20 above their capitals, so 0xE9 becomes 0xC9. 0xF7 is the
    // division sign and would turn into the multiplication sign. 0xFF is left out because its
    // capital is not in Latin-1.
    const bool latin1Lower = c >= 0xE0 && c <= 0xFE && c != 0xF7;
    return (c >= u'a' && c <= u'z') || latin1Lower ? static_cast<char16_t>(c - 0x20) : c;
}

// The limit is tested before the character is read, so text needs no terminator within limit
// characters. A result equal to limit means that no terminator was found before it.
unsigned Length(const char16_t* text, unsigned limit)
{
    unsigned n = 0;
    while (n < limit && text[n] != 0)
        ++n;
    return n;
}

const PKPackage* PackageOf(StringHandle handle)
{
    // The bits from 20 up select the package: 0x00345678 is package 3, and the callers take table
    // 4 and index 0x5678 from the rest.
    return gpPackageMgrPtr != nullptr ? gpPackageMgrPtr->GetPackage(handle >> kPackageShift) : nullptr;
}

// Sub-string count and first times of a package string; false when its
// package is not loaded.
bool PackageTimes(StringHandle handle, HUDSubtitleMsgData& msg)
{
    // msg is written only once the package is found, so a false return leaves it as the caller set
    // it up.
    const PKPackage* package = PackageOf(handle);
    if (package == nullptr)
        return false;
    const unsigned table = handle >> kTableShift & kTableMask;
    const unsigned index = handle & kIndexMask;
    msg.muiSubStringCount = package->GetSubStringCount(table, index);
    package->GetSubStringTimes(table, index, 0, msg.mfStart, msg.mfEnd);
    return true;
}

} // namespace

Text3DInfo::Text3DInfo()
{
    // The colours have no initialiser in the struct, so without this loop they would hold
    // indeterminate values. They start as opaque white.
    for (float(&colour)[4] : colours)
        colour[0] = colour[1] = colour[2] = colour[3] = 1.0f;
}

Text3DInfo::~Text3DInfo()
{
    // Matches the new[] in ReplaceString, which allocates this buffer.
    delete[] text;
}

void Text3DInfo::CopyText(char16_t* out, unsigned max) const
{
    if (out == nullptr || max == 0)
        return;
    // One place is held back for the terminator: with max 4, "Hello" is copied as "Hel". A record
    // without text gives an empty string.
    const unsigned copied = text != nullptr ? Length(text, max - 1) : 0;
    for (unsigned i = 0; i < copied; ++i)
        out[i] = text[i];
    out[copied] = 0;
}

TextInfo::TextInfo()
{
    for (BUVector4& colour : maAlternateColours)
        colour = BUVector4(1.0f, 1.0f, 1.0f, 1.0f);
    for (BUVector4& colour : maColourStack)
        colour = BUVector4(1.0f, 1.0f, 1.0f, 1.0f);
}

HUDTxtMgrBC::HUDTxtMgrBC() = default;

// --- Package strings.

const char16_t* HUDTxtMgrBC::GetLocalizedString(StringHandle handle, unsigned subString)
{
    // Only the all-ones handle is turned away here. It has to be caught before the split below,
    // since its upper bits would otherwise be read as a package number.
    if (handle == kNoString)
        return nullptr;
    // A global string is a streamed sound's subtitle in the audio layer.
    if (!IsPackageString(handle))
        return gpAudioBankMgrPtr != nullptr ? gpAudioBankMgrPtr->GetStreamingSubString(handle, subString) : nullptr;
    const PKPackage* package = PackageOf(handle);
    if (package == nullptr)
        return nullptr;
    return package->GetLocalizedString(handle >> kTableShift & kTableMask, handle & kIndexMask, subString);
}

// --- Tags.

int HUDTxtMgrBC::FindTag(const char16_t* name, unsigned length) const
{
    // A linear search that ignores case as UpperCase defines it. The name is bounded by length and
    // needs no terminator, which lets ReplaceTagInString pass a piece of its source text.
    for (unsigned t = 0; t < muiTagCount; ++t) {
        const char16_t* stored = maTagNames[t];
        unsigned i = 0;
        while (i < length && stored[i] != 0 && UpperCase(stored[i]) == UpperCase(name[i]))
            ++i;
        // Both names must end together. Looking for "AB" when "ABC" is stored stops at i = 2 with
        // stored[2] still a letter, so it is no match.
        if (i == length && stored[i] == 0)
            return static_cast<int>(t);
    }
    return -1;
}

bool HUDTxtMgrBC::SetTagValue(const char16_t* name, const char16_t* value)
{
    if (name == nullptr)
        return false;
    // The count stops at 128, one above the longest name allowed, so a result of 128 stands for
    // any name that is too long and is refused.
    const unsigned nameLength = Length(name, kTagChars);
    if (nameLength > kMaxTagLength)
        return false;
    int tag = FindTag(name, nameLength);
    if (tag < 0) {
        // A full table refuses new names only; the value of a tag already present can still be
        // changed.
        if (muiTagCount >= kMaxTags)
            return false;
        tag = static_cast<int>(muiTagCount++);
        // The bound includes nameLength so that the terminator is copied too.
        for (unsigned i = 0; i <= nameLength; ++i)
            maTagNames[tag][i] = name[i];
    }
    // A value longer than 127 characters is cut, not refused, and a null value is stored as an
    // empty text.
    const unsigned valueLength = value != nullptr ? Length(value, kMaxTagLength) : 0;
    for (unsigned i = 0; i < valueLength; ++i)
        maTagValues[tag][i] = value[i];
    maTagValues[tag][valueLength] = 0;
    return true;
}

const char16_t* HUDTxtMgrBC::GetTagValue(const char16_t* name) const
{
    if (name == nullptr)
        return nullptr;
    const unsigned length = Length(name, kTagChars);
    // A name that is too long is not searched for, since SetTagValue could never have stored it.
    const int tag = length <= kMaxTagLength ? FindTag(name, length) : -1;
    return tag >= 0 ? maTagValues[tag] : nullptr;
}

// A tag whose closing backslash is missing, or whose name reaches 128
// characters, ends the copy. A doubled backslash reads as an empty name,
// which no tag has, so it is copied as written.
unsigned HUDTxtMgrBC::ReplaceTagInString(char16_t* out, unsigned capacity, const char16_t* src, unsigned length,
                                         bool* replaced) const
{
    if (out == nullptr || capacity == 0)
        return 0;
    unsigned o = 0;
    auto put = [&](char16_t c) {
        // Characters beyond the capacity are dropped while the scan goes on, which keeps one place
        // free for the terminator. The returned length is therefore what was written, not what the
        // full text would need.
        if (o + 1 < capacity)
            out[o++] = c;
    };
    // A length of 0 means the whole text. Otherwise the copy ends at length or at an earlier
    // terminator, whichever comes first.
    const unsigned end = src == nullptr ? 0 : length != 0 ? Length(src, length) : Length(src, UINT32_MAX);
    unsigned i = 0;
    while (i < end) {
        if (src[i] != kTagMark) {
            put(src[i++]);
            continue;
        }
        const unsigned nameStart = i + 1;
        unsigned j = nameStart;
        // The scan looks for the closing backslash. With X set to 12, the source A\X\B has
        // nameStart 2 and j 3, and comes out as A12B.
        while (j < end && src[j] != kTagMark && j - nameStart < kTagChars)
            ++j;
        if (j >= end || j - nameStart >= kTagChars)
            break;
        const int tag = FindTag(src + nameStart, j - nameStart);
        if (tag >= 0) {
            // The value goes straight to the output and is not scanned again, so a tag name inside
            // a value is not replaced.
            for (const char16_t* v = maTagValues[tag]; *v != 0; ++v)
                put(*v);
            if (replaced != nullptr)
                *replaced = true;
        } else {
            // An unknown name is copied with both of its backslashes, and replaced stays
            // untouched.
            for (unsigned k = i; k <= j; ++k)
                put(src[k]);
        }
        // Continues after the closing backslash, so that mark cannot open another tag.
        i = j + 1;
    }
    out[o] = 0;
    return o;
}

// --- Visible characters and text buffers.

unsigned HUDTxtMgrBC::GetStringNbCharsOut(const char16_t* str, unsigned* length)
{
    if (str == nullptr) {
        if (length != nullptr)
            *length = 0;
        return 0;
    }
    // U+E002 with its four parameters followed by "Hi" gives 2 visible characters and a length of
    // 7, because length counts markup as well.
    unsigned visible = 0;
    unsigned i = 0;
    while (str[i] != 0) {
        const char16_t c = str[i++];
        if (c == kPushColour || c == kPushAlternate) {
            // The parameters are markup too; a cut text ends at its terminator.
            const unsigned params = c == kPushColour ? kPushColourParams : 1;
            // The terminator is tested before each step, so markup cut short at the end of a text
            // does not carry the scan past it.
            for (unsigned p = 0; p < params && str[i] != 0; ++p)
                ++i;
            continue;
        }
        if (!ProducesGlyph(c))
            continue;
        ++visible;
    }
    if (length != nullptr)
        *length = i;
    return visible;
}

void HUDTxtMgrBC::ReplaceString(const char16_t* src, unsigned& visibleCount, unsigned& capacity, char16_t*& buffer)
{
    static constexpr char16_t kEmpty[] = u"";
    if (src == nullptr)
        src = kEmpty;
    unsigned length = 0;
    visibleCount = GetStringNbCharsOut(src, &length);
    // Capacity counts the terminator: a buffer of 6 takes "Hello", while "Hello!" needs 7 and gets
    // a new one. A shorter text reuses the buffer, which never shrinks.
    if (length + 1 > capacity || buffer == nullptr) {
        delete[] buffer;
        buffer = new (std::nothrow) char16_t[length + 1];
        // If the allocation fails, the old text is already gone, so buffer, capacity and visible
        // count all go to null or zero and a later call can try again.
        capacity = buffer != nullptr ? length + 1 : 0;
        if (buffer == nullptr) {
            visibleCount = 0;
            return;
        }
    }
    for (unsigned i = 0; i < length; ++i)
        buffer[i] = src[i];
    buffer[length] = 0;
}

// Codes may be null to get only the count. Otherwise the caller must supply room for every
// placeholder in the format, since no size is passed in.
void HUDTxtMgrBC::ConvertToSpecialCaracters(const char16_t* format, unsigned& count, unsigned* codes)
{
    count = 0;
    if (format == nullptr)
        return;
    for (unsigned i = 0; format[i] != 0; ++i) {
        if (format[i] != u'%')
            continue;
        ++i;
        if (format[i] == u'%')
            ++i;
        char16_t code = 0;
        switch (format[i]) {
        case u'c':
            code = kPlaceChar;
            break;
        case u'd':
            code = kPlaceInt;
            break;
        case u'f':
            code = kPlaceFloat;
            break;
        case u's':
            code = kPlaceString;
            break;
        case u'z':
            code = kPlaceStringHandle;
            break;
        default:
            break;
        }
        if (code != 0 && codes != nullptr)
            codes[count] = code;
        if (code != 0)
            ++count;
        // A format that ends in a percent sign leaves i on the terminator, and the loop's own
        // increment would step past it.
        if (format[i] == 0)
            break;
    }
}

// --- 3D text records.

unsigned HUDTxtMgrBC::SetTextInfo(Text3DInfo* info, StringHandle handle, bool noArgs, HudFmtArgs args)
{
    if (info == nullptr || gpHUDTxtMgrPtr == nullptr)
        return 0;
    // The text is formatted in the thread's work buffer first, so the record's own buffer grows
    // only to the size of the result. The early returns up to here leave the record unchanged.
    HUDTxtWork<char16_t> work(kFormatBufferChars);
    if (work.Get() == nullptr)
        return 0;
    bool used = false;
    const unsigned length =
        gpHUDTxtMgrPtr->FormatTextID(work.Get(), kFormatBufferChars, handle, 0, false, noArgs, args, &used);
    ReplaceString(work.Get(), info->visibleCount, info->capacity, info->text);
    // When used comes back true, the text depends on more than its handle. The record then drops
    // the handle and is not marked for fetching again on a language change.
    info->mbLocalised = !used;
    info->mhString = used ? 0 : handle;
    return length;
}

void HUDTxtMgrBC::SetFormatedTextInfo(Text3DInfo*& info, const char16_t* text)
{
    // A null record is created here and handed back through the reference. It stays null if the
    // allocation fails.
    if (info == nullptr)
        info = new (std::nothrow) Text3DInfo;
    if (info == nullptr)
        return;
    ReplaceString(text, info->visibleCount, info->capacity, info->text);
    info->mbLocalised = false;
}

// --- Default style.

// A handle in the resource table names a resource its package has loaded;
// no reference is kept. Only a text style is taken: the text windows read
// the default style as one.
void HUDTxtMgrBC::SetDefaultStyle(ResourceHandle handle)
{
    if (handle == kNoResourceHandle)
        return;
    // The resource is fetched only to check its type, and the reference is given back below
    // whether or not the type fits. A refused handle leaves the earlier default in place.
    RZResource* style = RZResourceMgrBC::GetRes(handle, false);
    if (style == nullptr)
        return;
    if (style->GetType() == CM_RESOURCE_TEXT_STYLE)
        suiDefaultStyleId = handle;
    style->Release();
}

// --- Subtitles.

void HUDTxtMgrBC::CheckForSubtitle2(const ADSubtitleInfos2& info, uint32_t sound, ResourceHandle resource,
                                    unsigned value)
{
    if (mpSubtitleObj == nullptr || info.mhString == kNoString || gpLogicMgrPtr == nullptr)
        return;
    // Zeroing the message matters, because fields not set below, such as the movie value, are sent
    // as 0.
    HUDSubtitleMsgData msg{};
    msg.muiAudio = sound;
    msg.muiResource = resource;
    msg.mhString = info.mhString;
    msg.muiInfoOrTime = info.muiSecondWord;
    msg.muiSoundValue = value;
    // A package string whose package is not loaded sends nothing. For handle 0, or a global string
    // without an audio bank manager, the message still goes out with zero count and times.
    if (IsPackageString(info.mhString)) {
        if (!PackageTimes(info.mhString, msg))
            return;
    } else if (info.mhString != 0 && gpAudioBankMgrPtr != nullptr) {
        msg.muiSubStringCount = gpAudioBankMgrPtr->GetStreamingSubStringCount(info.mhString);
        gpAudioBankMgrPtr->GetStreamingSubStringTimes(info.mhString, 0, msg.mfStart, msg.mfEnd);
    }
    gpLogicMgrPtr->PostMessage(nullptr, mpSubtitleObj->GetHandle(), nullptr, HUDSubtitleMsgData::kMessageId, &msg,
                               sizeof msg, ENGINE_STATE_FLUSH_PHASE_0);
}

// The handle is read as a package handle whatever its value.
void HUDTxtMgrBC::CheckForSubtitleInMovie(StringHandle handle, unsigned value, float time)
{
    // Handles below the package range are let through: 0x20005 reads as package 0, table 2, index
    // 5.
    if (mpSubtitleObj == nullptr || handle == 0 || handle == kNoString)
        return;
    HUDSubtitleMsgData msg{};
    msg.muiAudio = kNoString;
    msg.muiResource = kNoString;
    msg.mhString = handle;
    msg.muiMovieValue = value;
    // The field is an integer, so the float's bits are kept rather than its value: 1.0f is sent as
    // 0x3F800000.
    msg.muiInfoOrTime = std::bit_cast<uint32_t>(time);
    if (!PackageTimes(handle, msg))
        return;
    mpSubtitleObj->SendMessage(HUDSubtitleMsgData::kMessageId, &msg);
}
