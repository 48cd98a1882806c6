/*
 * Loads name=value settings from a text file into a fixed-size map and serves them as numbers or
 * booleans. Init opens the file and Parse reads it whole; ReadProperty then walks it line by line
 * and passes each pair outside comments to Store, which keeps only the text. ConvertValues fills
 * in the integer and float once the last line is stored. The getters look entries up by key and
 * return the caller's fallback when there is none.
 */
#include "Gamelogic/Main/Util/PropertyFile.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Engine/GameLogic/GLAPIDebug.h"
#include "Gamelogic/Main/Util/AllocUtil.h"
#include "Gamelogic/Main/Util/CRC32Generator.h"

PropertyFile PropertyFile::sGlobalFile;

namespace {

constexpr unsigned short kuiAllocTag = 1;
constexpr char kTrue[] = "true";
// Leaves out the terminating zero, so it is 4.
constexpr unsigned int kuiTrueLength = sizeof kTrue - 1;
constexpr int kiDecimalBase = 10;

bool IsLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsTrue(const char* text, unsigned int length)
{
    if (length != kuiTrueLength)
        return false;
    for (unsigned int i = 0; i < length; ++i) {
        const char c = text[i];
        // Folds ASCII capitals only, so "TRUE" and "True" match in any locale.
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != kTrue[i])
            return false;
    }
    return true;
}

// A decimal number: digits, at most one '.', an optional leading '-'. The
// integer saturates to the int32 range; anything else gives 0 and 0.0.
void ConvertNumber(const char* text, unsigned int length, PropertyFile::Property& property)
{
    // Set first, so the early return on a bad character leaves zeros: "12x" and "1.2.3" both end
    // as 0 and 0.0.
    property.miValue = 0;
    property.mfValue = 0.0f;
    const bool negative = length > 0 && text[0] == '-';
    int64_t whole = 0;
    double number = 0.0;
    double scale = 1.0;
    bool fraction = false;
    for (unsigned int i = negative ? 1 : 0; i < length; ++i) {
        const char c = text[i];
        if (c == '.' && !fraction) {
            fraction = true;
            continue;
        }
        if (c < '0' || c > '9')
            return;
        const int digit = c - '0';
        if (fraction) {
            // For "12.5", number is 12 here; scale becomes 0.1 and 5 * 0.1 makes it 12.5, while
            // whole stays 12.
            scale /= kiDecimalBase;
            number += digit * scale;
            continue;
        }
        number = number * kiDecimalBase + digit;
        whole = whole * kiDecimalBase + digit;
        // Capped at each digit so a long number cannot overflow 64 bits. The cap is one above
        // INT_MAX because its negation is INT_MIN; a positive value is brought down to INT_MAX
        // below.
        if (whole > static_cast<int64_t>(INT_MAX) + 1)
            whole = static_cast<int64_t>(INT_MAX) + 1;
    }
    if (negative)
        whole = -whole;
    if (whole > INT_MAX)
        whole = INT_MAX;
    property.miValue = static_cast<int>(whole);
    property.mfValue = static_cast<float>(negative ? -number : number);
}

void ConvertValue(PropertyFile::Property& property)
{
    const char* text = property.mszText;
    unsigned int length = static_cast<unsigned int>(strnlen(text, PropertyFile::kuiTextSize - 1));
    // Blanks are trimmed here and not when stored, so mszText keeps them.
    while (length > 0 && IsBlank(*text)) {
        ++text;
        --length;
    }
    while (length > 0 && IsBlank(text[length - 1]))
        --length;
    if (IsTrue(text, length)) {
        property.miValue = 1;
        property.mfValue = 1.0f;
        return;
    }
    ConvertNumber(text, length, property);
}

} // namespace

bool PropertyFile::Init(const char* path)
{
    if (gpAPIDebug == nullptr)
        return false;
    uint32_t size = 0;
    const uint32_t file = gpAPIDebug->OpenBinFile(path, GLBINFILE_READ, &size);
    if (file == 0)
        return false;
    // An empty file skips Parse, and the file is closed whether Parse succeeds or not.
    const bool read = size == 0 || Parse(path, size, file);
    gpAPIDebug->CloseBinFile(file);
    return read;
}

bool PropertyFile::Parse(const char* path, unsigned int size, uint32_t file)
{
    if (size > kuiMaxFileSize) {
        std::fprintf(stderr, "PropertyFile: %s refused, %u bytes is above the %u-byte limit\n", path, size,
                     kuiMaxFileSize);
        return false;
    }
    char* text = static_cast<char*>(AllocUtil::MemAlloc(size + 1, kuiAllocTag, MEMALLOCTYPE_WORKBUFFER));
    if (text == nullptr) {
        std::fprintf(stderr, "PropertyFile: no work buffer for %s\n", path);
        return false;
    }
    // A read cut short leaves zeros after what arrived, and a zero byte ends
    // the text.
    std::memset(text, 0, size + 1);
    gpAPIDebug->ReadBinFile(file, text, size);
    // ReadProperty returns size + 1 on meeting a zero byte, which ends the loop even in
    // mid-buffer.
    for (unsigned int pos = 0; pos < size;)
        pos = ReadProperty(text, pos, size + 1);
    ConvertValues();
    AllocUtil::MemFree(text, kuiAllocTag);
    return true;
}

unsigned int PropertyFile::ReadProperty(const char* text, unsigned int pos, unsigned int end)
{
    if (pos >= end)
        return end;
    // A comment line is scanned like any other so that pos reaches the next line, but it is not
    // stored.
    const bool comment = text[pos] == '#';
    if (comment)
        ++pos;
    char name[kuiMaxNameLength + 1];
    unsigned int nameLength = 0;
    for (;; ++pos) {
        if (pos >= end || text[pos] == '\0')
            return end;
        // A line without '=' stores nothing. After "\r\n" the leftover '\n' counts as an empty
        // line and ends here too.
        if (IsLineEnd(text[pos]))
            return pos + 1;
        if (text[pos] == '=')
            break;
        // A longer name is keyed by its first 63 characters.
        if (nameLength < kuiMaxNameLength)
            name[nameLength++] = text[pos];
    }
    name[nameLength] = '\0';
    char value[kuiTextSize];
    unsigned int valueLength = 0;
    for (++pos; pos < end && text[pos] != '\0' && !IsLineEnd(text[pos]); ++pos) {
        if (valueLength < kuiTextSize - 1)
            value[valueLength++] = text[pos];
    }
    value[valueLength] = '\0';
    if (!comment)
        Store(name, value);
    return (pos >= end || text[pos] == '\0') ? end : pos + 1;
}

void PropertyFile::Store(const char* name, const char* value)
{
    // Once the map is full, the properties further down the file are dropped.
    if (mMap.IsFull())
        return;
    auto entry = mMap.Insert(CRC32Generator::CalculateCRC(name));
    if (entry == mMap.end())
        return;
    // Fits, as ReadProperty cuts the value to kuiTextSize - 1 characters.
    std::memcpy(entry->mValue.mszText, value, std::strlen(value) + 1);
}

void PropertyFile::ConvertValues()
{
    for (auto& entry : mMap)
        ConvertValue(entry.mValue);
}

const PropertyFile::Property* PropertyFile::Find(unsigned int key)
{
    auto entry = mMap.Find(key);
    return entry == mMap.end() ? nullptr : &entry->mValue;
}

bool PropertyFile::GetBool(unsigned int key, bool fallback)
{
    const Property* property = Find(key);
    // Tests the integer, so "0.5" is false; a stored value that is neither true nor a number gives
    // false, not the fallback.
    return property == nullptr ? fallback : property->miValue != 0;
}

float PropertyFile::GetFloat(unsigned int key, float fallback)
{
    const Property* property = Find(key);
    return property == nullptr ? fallback : property->mfValue;
}
