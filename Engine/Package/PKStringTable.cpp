/*
 * Reads one string table from two consecutive sub-chunks, first the string and sub-string records
 * and then the UTF-16 text they point into, and answers lookups by index. Load empties the table,
 * runs LoadStrings and then LoadText, and empties it again when either fails. GetString and
 * GetSubStringTimes go through Find, which turns a pair of indices into a record; GetString then
 * checks that record's offset against the text.
 */
#include "Engine/Package/PKStringTable.h"

#include <memory>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZChunkData.h"

namespace {

constexpr unsigned int kSubStringFileSize = 12;
constexpr unsigned int kMaxStrings = 0xFFFF;

} // namespace

// One delete frees both record arrays, because mpSubStrings points into the block of mpStrings.
// The name CRC is left alone; Load sets it after calling this.
void PKStringTable::Clear()
{
    ::operator delete(mpStrings);
    mpStrings = nullptr;
    mpSubStrings = nullptr;
    delete[] mpText;
    mpText = nullptr;
    muiTextUnits = 0;
    muiStringCount = 0;
    muiSubStringCount = 0;
}

bool PKStringTable::Load(LDChunk& data, BUStream& stream, uint32_t nameCRC, StringHandle handleBase)
{
    Clear();
    muiNameCRC = nameCRC;
    if (data.GetVersion() != kDataVersion)
        return true;
    LDChunk strings;
    LDChunk text;
    if (!data.ReadSub(strings, stream) || !LoadStrings(strings, stream, handleBase) || !data.ReadSub(text, stream) ||
        !LoadText(text, stream)) {
        Clear();
        return false;
    }
    return true;
}

// The string count and ids, the total sub-string count, then per string
// its sub-string count and {text offset, start, end} records. The index of
// a string is its handle's low 16 bits, so a table holds at most 65,535.
bool PKStringTable::LoadStrings(LDChunk& strings, BUStream& stream, StringHandle handleBase)
{
    if (!RZFits(strings, stream, 1, 4))
        return false;
    const uint32_t count = stream.ReadInt32();
    // The extra word is the sub-string total stored after the ids: 3 strings ask for 4 words.
    if (stream.Fail() || count > kMaxStrings || !RZFits(strings, stream, count + 1ull, 4))
        return false;
    // The ids wait in a temporary array because the record block cannot be sized until the
    // sub-string total behind them has been read.
    std::unique_ptr<uint32_t[]> ids(new (std::nothrow) uint32_t[count + 1]);
    if (ids == nullptr)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        ids[i] = stream.ReadInt32();
    const uint32_t subCount = stream.ReadInt32();
    if (stream.Fail() || !RZFits(strings, stream, subCount, kSubStringFileSize))
        return false;
    // Both record types take 12 bytes, so 2 strings with 5 sub-strings share one block of 24 + 60
    // = 84 bytes. An empty table still asks for 1 byte.
    const size_t bytes = sizeof(StringRec) * count + sizeof(SubStringRec) * subCount;
    mpStrings = static_cast<StringRec*>(::operator new(bytes != 0 ? bytes : 1, std::nothrow));
    if (mpStrings == nullptr)
        return false;
    mpSubStrings = reinterpret_cast<SubStringRec*>(mpStrings + count);
    for (uint32_t i = 0; i < count; ++i)
        mpStrings[i] = {ids[i], 0, 0};
    uint32_t next = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!RZFits(strings, stream, 1, 4))
            return false;
        const uint32_t subs = stream.ReadInt32();
        // next never passes subCount, so the subtraction cannot wrap. With a total of 5 and 3
        // already used, a string may claim at most 2 more.
        if (subs > subCount - next || !RZFits(strings, stream, subs, kSubStringFileSize))
            return false;
        mpStrings[i].muiSubStringCount = subs;
        mpStrings[i].muiFirstSubString = next;
        for (uint32_t s = 0; s < subs; ++s, ++next) {
            mpSubStrings[next].muiTextOffset = stream.ReadInt32();
            mpSubStrings[next].mfStart = RZReadFloat(stream);
            mpSubStrings[next].mfEnd = RZReadFloat(stream);
        }
        if (gpHUDMgrPtr != nullptr)
            gpHUDMgrPtr->AddString(mpStrings[i].muiId, handleBase | i);
    }
    // The counts are set only once all records are read. The sub-string count is the number of
    // records filled, which may be lower than the announced total.
    muiStringCount = count;
    muiSubStringCount = next;
    return !stream.Fail();
}

// The whole payload; a terminator is kept after it so that no string runs
// past the block, whatever the data.
bool PKStringTable::LoadText(LDChunk& text, BUStream& stream)
{
    // An odd last byte is dropped: 7 bytes give 3 units.
    const uint32_t units = text.GetSize() / 2;
    mpText = new (std::nothrow) char16_t[units + 1];
    if (mpText == nullptr)
        return false;
    for (uint32_t i = 0; i < units; ++i)
        mpText[i] = static_cast<char16_t>(stream.ReadInt16());
    mpText[units] = 0;
    muiTextUnits = units;
    return !stream.Fail();
}

const PKStringTable::SubStringRec* PKStringTable::Find(unsigned int string, unsigned int sub) const
{
    // The string index must be tested first, since it guards the access to mpStrings. In an empty
    // table the count is 0, so the null array is never touched.
    if (string >= muiStringCount || sub >= mpStrings[string].muiSubStringCount)
        return nullptr;
    BU_ASSERT(mpStrings[string].muiFirstSubString + sub < muiSubStringCount, "sub-string past the table");
    return &mpSubStrings[mpStrings[string].muiFirstSubString + sub];
}

const char16_t* PKStringTable::GetString(unsigned int string, unsigned int sub) const
{
    const SubStringRec* record = Find(string, sub);
    // Offsets are not checked while loading, so a bad one is caught here and gives the empty
    // string.
    if (record == nullptr || mpText == nullptr || record->muiTextOffset >= muiTextUnits)
        return PKStringTable::kEmpty;
    return mpText + record->muiTextOffset;
}

unsigned int PKStringTable::GetSubStringCount(unsigned int string) const
{
    return string < muiStringCount ? mpStrings[string].muiSubStringCount : 0;
}

bool PKStringTable::GetSubStringTimes(unsigned int string, unsigned int sub, float& start, float& end) const
{
    start = 0.0f;
    end = 0.0f;
    const SubStringRec* record = Find(string, sub);
    if (record == nullptr)
        return false;
    start = record->mfStart;
    end = record->mfEnd;
    return true;
}
