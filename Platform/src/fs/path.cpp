// Archive paths: wide names of the application to folder-relative UTF-8
// names that can never leave the archive's folder.
#include "fs_internal.h"

#include <cstring>

#include "nn/fs.h"

namespace nn::fs::detail {

namespace {

// The lead byte's high bits tell the length and each continuation byte carries six bits, so the
// branches differ only in how far the code is shifted. U+20AC takes the third branch: 0x20AC >> 12
// is 2, giving E2, and then 82 and AC.
void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool IsHighSurrogate(uint32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(uint32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Decodes one UTF-8 sequence at text[i]; 0xFFFFFFFF when malformed.
uint32_t DecodeUtf8(const std::string& text, size_t& i)
{
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    // The count of leading one bits gives the length. A stray continuation byte (10xxxxxx) or a
    // lead of 0xF8 and above gives 0, which is malformed.
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    // Checked before the loop reads ahead, so a sequence cut off by the end of the text is
    // malformed too.
    if (length == 0 || i + length > text.size()) {
        return 0xFFFFFFFFu;
    }
    // Keeps only the payload bits of the lead: the mask is 0x1F for two bytes, 0x0F for three and
    // 0x07 for four.
    uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0xFFFFFFFFu;
        }
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Moves on only after success. The loop in Utf8ToUtf16 has no step of its own and relies on
    // this.
    i += length;
    return code;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace

std::string Utf16ToUtf8(const char16_t* text, bool& valid)
{
    std::string out;
    valid = true;
    for (size_t i = 0; text[i] != 0; ++i) {
        uint32_t unit = text[i];
        // Reading text[i + 1] stays within the string: text[i] is not the terminator, so at worst
        // the terminator is read, and that is no low surrogate.
        if (IsHighSurrogate(unit) && IsLowSurrogate(text[i + 1])) {
            // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (static_cast<uint32_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            valid = false;
            return std::string();
        }
        AppendUtf8(out, unit);
    }
    return out;
}

bool Utf8ToUtf16(const std::string& text, char16_t* out, size_t capacity)
{
    size_t used = 0;
    for (size_t i = 0; i < text.size();) {
        const uint32_t code = DecodeUtf8(text, i);
        if (code == 0xFFFFFFFFu) {
            return false;
        }
        const size_t units = code >= 0x10000 ? 2 : 1;
        // The extra 1 reserves the terminator. With capacity 3 one surrogate pair fits (0 + 2 +
        // 1), but one more unit does not (2 + 1 + 1).
        if (used + units + 1 > capacity) {
            return false;
        }
        if (units == 2) {
            out[used++] = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out[used++] = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out[used++] = static_cast<char16_t>(code);
        }
    }
    // Only empty text gets here with no capacity, since the loop refuses any character first.
    // Without this the terminator would be written past the buffer.
    if (capacity == 0) {
        return false;
    }
    out[used] = 0;
    return true;
}

Result ParseArchivePath(const char16_t* path, ArchivePath& out)
{
    if (path == nullptr) {
        return ResultNotFound();
    }
    bool valid = false;
    std::string text = Utf16ToUtf8(path, valid);
    if (!valid) {
        return ResultNotFound();
    }
    if (StartsWith(text, "ROM:")) {
        out.archive = kArchiveRom;
        text.erase(0, 4);
    } else if (StartsWith(text, "data:")) {
        out.archive = kArchiveSave;
        text.erase(0, 5);
    } else {
        return ResultNotFound();
    }
    // Has to run before the slash checks and the split, or "..\x" would pass as one
    // harmless-looking name.
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (!text.empty() && text[0] == '/') {
        text.erase(0, 1);
    }
    if (!text.empty() && text[0] == '/') {
        return ResultNotFound();
    }
    out.relative.clear();
    size_t start = 0;
    // The <= allows one last, possibly empty part, and end + 1 then ends the loop. "Data//./A.pak"
    // yields "Data", "", "." and "A.pak", and is joined as "Data/A.pak".
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string part = text.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") {
            continue;
        }
        // Refused even where it would stay inside, as in "a/../b"; no part is ever resolved
        // against the one before it.
        if (part == "..") {
            return ResultNotFound();
        }
        if (!out.relative.empty()) {
            out.relative += '/';
        }
        out.relative += part;
    }
    return ResultSuccess();
}

} // namespace nn::fs::detail
