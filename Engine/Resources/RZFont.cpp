/*
 * Reads a font into a two-level table, where the high part of a character code picks a page and
 * the low part a slot, and keeps the font's textures beside it. The header is read first, because
 * the character records need its count and height. Records store a texture index; the pointer
 * beside it is filled from the texture list when the font is resolved and refreshed when it is
 * unresolved. Pages exist just for codes in use, so lookups must expect null.
 */
#include "Engine/Resources/RZFont.h"

#include <new>

#include "Engine/Resources/RZChunkData.h"

BUPool<RZFont, 16> RZFont::sPool;

namespace {

constexpr unsigned short kShortHeaderVersion = 4;
constexpr unsigned short kLongHeaderVersion = 5;
// Character records before this version carry a u32 texture index.
constexpr unsigned short kPackedIndexVersion = 4;
// 256 * 256 = 65536, so codes 0 to 65535 are kept.
constexpr unsigned int kCodeLimit = RZFont::kPageSize * RZFont::kMaxPages;

} // namespace

void RZFont::Load(LDChunk& chunk, BUStream& stream)
{
    Unload();
    LDChunk sub;
    if (!chunk.ReadSub(sub, stream) || !LoadHeader(sub, stream))
        return;
    if (chunk.ReadSub(sub, stream))
        LoadChars(sub, stream);
}

// Version 4: words 0-5; version 5: words 0-5, an unused word, the flags and
// word 7; otherwise words 0-7 with the flags as word 6.
bool RZFont::LoadHeader(LDChunk& header, BUStream& stream)
{
    const unsigned short version = header.GetVersion();
    const unsigned int words = version == kShortHeaderVersion ? 6 : version == kLongHeaderVersion ? 9 : 8;
    if (!RZFits(header, stream, words, 4))
        return false;
    uint32_t word[9] = {};
    for (unsigned int i = 0; i < words; ++i)
        word[i] = stream.ReadInt32();
    // Version 4 has no flags word and is treated as if it held 1.
    uint32_t flags = 1;
    if (version == kLongHeaderVersion) {
        flags = word[7];
        word[7] = word[8];
    } else if (version != kShortHeaderVersion) {
        flags = word[6];
    }
    if (stream.Fail() || !mTextures.Read(header, stream, word[1]))
        return false;
    muiCharCount = word[0];
    muiWord2 = word[2];
    muiWord3 = word[3];
    mfHeight = std::bit_cast<float>(word[4]);
    muiWord5 = word[5];
    mucHeaderFlag = static_cast<uint8_t>(flags & kHeaderFlagBit);
    muiWord7 = version == kShortHeaderVersion ? 0 : word[7];
    return !stream.Fail();
}

// Both forms spend four bytes on the index, as two 16-bit values or one 32-bit value cut to 16, so
// one record size serves all versions. kPresent is added here to tell a read character from an
// empty slot.
bool RZFont::ReadChar(BUStream& stream, bool wide, RZFontChar& out, uint32_t& code) const
{
    if (wide) {
        out.muiTextureIndex = static_cast<uint16_t>(stream.ReadInt16());
        out.muiFlags = static_cast<uint16_t>(stream.ReadInt16()) | RZFontChar::kPresent;
    } else {
        out.muiTextureIndex = static_cast<uint16_t>(stream.ReadInt32());
        out.muiFlags = RZFontChar::kPresent;
    }
    for (float& value : out.mafRect)
        value = RZReadFloat(stream);
    code = stream.ReadInt32();
    out.mfOffset = mfHeight - RZReadFloat(stream);
    out.mfAdvance = RZReadFloat(stream);
    out.mfHeight = RZReadFloat(stream);
    return !stream.Fail();
}

// Codes beyond the 256 pages of 256 characters are passed over.
void RZFont::LoadChars(LDChunk& chars, BUStream& stream)
{
    const bool wide = chars.GetVersion() >= kPackedIndexVersion;
    const unsigned long long fit = RZBytesLeft(chars, stream) / kCharFileSize;
    // The header's count is capped by what the chunk can hold: 500 declared with room for 200
    // reads 200.
    const unsigned long long count = muiCharCount < fit ? muiCharCount : fit;
    RZFontChar* directory[kMaxPages] = {};
    uint8_t used[kMaxPages];
    unsigned int usedCount = 0;
    unsigned int highest = 0;
    for (unsigned long long i = 0; i < count; ++i) {
        RZFontChar record;
        uint32_t code = 0;
        if (!ReadChar(stream, wide, record, code))
            break;
        if (code >= kCodeLimit)
            continue;
        // Code 8364 goes to page 32, slot 172, as 32 * 256 = 8192. A code that appears twice keeps
        // its later record.
        const unsigned int page = code / kPageSize;
        if (directory[page] == nullptr) {
            directory[page] = new (std::nothrow) RZFontChar[kPageSize];
            if (directory[page] == nullptr)
                continue;
            used[usedCount++] = static_cast<uint8_t>(page);
        }
        directory[page][code % kPageSize] = record;
        highest = page > highest ? page : highest;
    }
    if (usedCount == 0)
        return;
    // Sized by the highest page and zeroed, so gaps are null: with pages 0 and 32 in use there are
    // 33 pointers, 31 of them null.
    mapPages = new (std::nothrow) RZFontChar*[highest + 1]();
    if (mapPages == nullptr) {
        for (unsigned int i = 0; i < usedCount; ++i)
            delete[] directory[used[i]];
        return;
    }
    for (unsigned int i = 0; i < usedCount; ++i)
        mapPages[used[i]] = directory[used[i]];
    muiUsedPageCount = usedCount;
    // Set once mapPages is filled, since GetChar and Unload trust this count as the table's
    // length; the digit lookup below already needs it.
    muiPageCount = highest + 1;
    const RZFontChar* digit = GetChar(kDigitCode);
    mfDigitValue = digit != nullptr && digit->mfHeight != 0.0f ? digit->mfHeight : mfHeight;
}

// Each part is freed on its own: a font without textures still has pages.
void RZFont::Unload()
{
    for (unsigned int i = 0; i < muiPageCount; ++i)
        delete[] mapPages[i];
    delete[] mapPages;
    mapPages = nullptr;
    muiPageCount = 0;
    muiUsedPageCount = 0;
    mTextures.Clear();
}

// The page test also catches codes beyond the table. The result points into a page and is valid
// until the next Load or Unload.
const RZFontChar* RZFont::GetChar(uint32_t code) const
{
    const uint32_t page = code / kPageSize;
    if (page >= muiPageCount || mapPages[page] == nullptr)
        return nullptr;
    const RZFontChar& entry = mapPages[page][code % kPageSize];
    return entry.IsPresent() ? &entry : nullptr;
}

// Indices follow the layout without version 5's extra word, so 7 gives that version's ninth word.
// Version 4 gives 0 for it, as do indices not listed.
uint32_t RZFont::GetHeaderWord(unsigned int index) const
{
    switch (index) {
    case 2:
        return muiWord2;
    case 3:
        return muiWord3;
    case 5:
        return muiWord5;
    case 7:
        return muiWord7;
    default:
        return 0;
    }
}

void RZFont::RequestSpecificSubResourcesLoad(RZResDiscardablePriority_e priority)
{
    mTextures.RequestLoad(priority);
}

void RZFont::RequestSpecificSubResourcesUnload()
{
    mTextures.RequestUnload();
}

bool RZFont::IsSpecificSubResourcesLoaded(bool deep)
{
    return mTextures.IsLoaded(deep);
}

void RZFont::ResolveCRC(unsigned int package)
{
    RZResource::ResolveCRC(package);
    mTextures.Resolve();
    // Must follow the texture list's Resolve, as the characters copy their pointers from it.
    ResolveChars();
}

void RZFont::UnresolveCRC()
{
    RZResource::UnresolveCRC();
    mTextures.Unresolve();
    // Run again so that the characters take their pointers from the unresolved list and do not
    // keep the earlier ones.
    ResolveChars();
}

// A texture index the font has no texture for draws with none.
void RZFont::ResolveChars()
{
    for (unsigned int page = 0; page < muiPageCount; ++page) {
        if (mapPages[page] == nullptr)
            continue;
        for (unsigned int slot = 0; slot < kPageSize; ++slot) {
            RZFontChar& entry = mapPages[page][slot];
            if (entry.IsPresent())
                entry.mpTexture = GetTexture(entry.muiTextureIndex);
        }
    }
}
