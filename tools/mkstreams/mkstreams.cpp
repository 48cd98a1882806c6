// Writes a streamed-audio file ("Streams2.dat"): a language map, one
// package header per language slot, and per package and slot a table of
// streamed files holding short PCM tones; the first file of each table
// carries an extra header with subtitle timing for every slot.
//
//   mkstreams OUT [--languages L,L,...] [--package P]... [--files N]
//
// File ids: 0x57000000 | package << 12 | slot << 8 | file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/writer/StreamsWriter.h"

namespace {

// A slot is also a bit number in the 32-bit language mask, so there can be no more than 32.
constexpr uint32_t kMaxSlots = 32;
// Package numbers below 4096 take 12 bits, which shifted by 12 end at bit 23, just under the 0x57
// of the id base.
constexpr uint32_t kMaxPackages = 4096;
constexpr uint32_t kMaxFiles = 256;
constexpr uint32_t kIdBase = 0x57000000u;
constexpr uint32_t kPackageShift = 12;
constexpr uint32_t kSlotShift = 8;
constexpr uint32_t kRate = 32728;
constexpr uint32_t kToneSamples = 1024;
constexpr uint32_t kGap = 4;
constexpr uint32_t kExtraIdBase = 0x5E000000u;

// The limit is exclusive: main passes kMaxFiles + 1 so that 256 files are still accepted, with
// file numbers 0 to 255 filling the low 8 bits of an id.
bool ParseNumber(const char* text, uint32_t limit, uint32_t& value)
{
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || parsed >= limit)
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

bool ParseLanguages(const char* text, std::vector<uint32_t>& languages)
{
    // The list given replaces the default languages instead of adding to them.
    languages.clear();
    std::string list(text);
    size_t start = 0;
    // The test is <= so that a trailing comma is noticed: for "1," the second round starts at 2,
    // the end of the text, and takes an empty item, which ParseNumber refuses.
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        uint32_t language = 0;
        if (!ParseNumber(item.c_str(), 256, language) || languages.size() == kMaxSlots)
            return false;
        languages.push_back(language);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return !languages.empty();
}

int Usage()
{
    std::fprintf(stderr, "usage: mkstreams OUT [--languages L,L,...] [--package P]... [--files N]\n");
    return 2;
}

romwriter::StreamsFile Build(const std::vector<uint32_t>& languages, const std::vector<uint32_t>& packages,
                             uint32_t files)
{
    romwriter::StreamsFile out;
    out.languages = languages;
    // Nests slot, package and file, so every slot repeats the full set of packages; the defaults
    // of two languages, one package and two files give 2 * 1 * 2 = 4 streamed files.
    for (uint32_t slot = 0; slot < languages.size(); ++slot) {
        romwriter::StreamsLanguageHeader header;
        // One bit per slot: slot 0 has mask 1, slot 3 has mask 8.
        header.mask = 1u << slot;
        for (uint32_t package : packages) {
            romwriter::StreamsPackageTable table;
            table.package = package;
            // With --files 0 the loop is skipped and the table goes out empty, without an extra
            // header.
            for (uint32_t f = 0; f < files; ++f) {
                romwriter::StreamedFile file;
                // Shifts bind tighter than |, so no brackets are needed. Package 2, slot 1, file 0
                // gives 0x57000000 | 0x2000 | 0x100 = 0x57002100.
                file.id = kIdBase | package << kPackageShift | slot << kSlotShift | f;
                file.gap = kGap;
                file.audio = romwriter::PcmWave(kRate, kToneSamples);
                if (f == 0) {
                    file.withExtraHeader = true;
                    // Keeps the low 24 bits of the file's id under another top byte: 0x57002100
                    // becomes 0x5E002100.
                    file.extraHeader.id = kExtraIdBase | (file.id & 0xFFFFFF);
                    // Each slot gets two spans that meet at 0.5 + s: slot 0 has 0 to 0.5 and 0.5
                    // to 1, slot 2 has 0 to 2.5 and 2.5 to 3.
                    for (uint32_t s = 0; s < languages.size(); ++s)
                        file.extraHeader.languages.push_back({{{0.0f, 0.5f + s}, {0.5f + s, 1.0f + s}}});
                }
                table.files.push_back(file);
            }
            header.tables.push_back(table);
        }
        out.headers.push_back(header);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    std::vector<uint32_t> languages = {1, 2};
    std::vector<uint32_t> packages;
    uint32_t files = 2;
    for (int i = 2; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        bool ok = hasValue;
        uint32_t value = 0;
        if (std::strcmp(argv[i], "--languages") == 0 && hasValue)
            ok = ParseLanguages(argv[++i], languages);
        else if (std::strcmp(argv[i], "--package") == 0 && hasValue &&
                 (ok = ParseNumber(argv[++i], kMaxPackages, value)))
            packages.push_back(value);
        else if (std::strcmp(argv[i], "--files") == 0 && hasValue)
            ok = ParseNumber(argv[++i], kMaxFiles + 1, files);
        else
            ok = false;
        if (!ok)
            return Usage();
    }
    // Package 2 is used only when none was named, so a single --package 5 gives package 5 alone.
    if (packages.empty())
        packages.push_back(2);
    const romwriter::Bytes bytes = romwriter::BuildStreamsFile(Build(languages, packages, files));
    FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "mkstreams: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
