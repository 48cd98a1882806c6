/*
 * Builds a package's array of string tables from its library chunk and passes lookups on to the
 * table with the given index. Load reads the count, replaces the array and fills its slots in
 * order, giving each table a handle base made of the package index and its slot. The lookups test
 * the table index against muiCount, so they also work on an empty library.
 */
#include "Engine/Package/PKStringTableLib.h"

#include <new>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Memory/MMAutoPushHeap.h"
#include "Engine/Package/PKStringTable.h"
#include "Engine/Resources/RZResChunkHeader.h"

void PKStringTableLib::Clear()
{
    delete[] mpTables;
    mpTables = nullptr;
    muiCount = 0;
}

// A table's index lives in four bits of its strings' handles: a count past
// the sixteen tables that fit is refused.
void PKStringTableLib::Load(LDChunk& chunk, BUStream& stream, PKPackage* package, unsigned int packageIndex)
{
    const unsigned short version = chunk.GetVersion();
    // Versions below 3 return before Clear and leave the present tables alone. Version 3 and those
    // above 4 go on with a count of 0, which empties the library.
    if (version < kFirstKnownVersion) {
        chunk.Close(stream);
        return;
    }
    LDChunk sub;
    uint32_t count = 0;
    if (version == kVersion && chunk.ReadSub(sub, stream) && sub.GetSize() >= 4)
        count = stream.ReadInt32();
    Clear();
    if (stream.Fail() || count > kMaxTables) {
        chunk.Close(stream);
        return;
    }
    MMAutoPushHeap heap(MEMHEAP_MAIN);
    mpTables = count != 0 ? new (std::nothrow) PKStringTable[count] : nullptr;
    muiCount = mpTables != nullptr ? count : 0;
    unsigned int accepted = 0;
    // A record that is passed over takes no slot, so accepted tables are numbered without gaps.
    // muiCount stays at the announced count, and slots left over are empty tables.
    while (accepted < muiCount && chunk.ReadSub(sub, stream)) {
        LDChunk part;
        RZResChunkHeader header;
        if (!sub.ReadSub(part, stream) || !header.Load(part, stream, package) || !sub.ReadSub(part, stream))
            continue;
        // Package 2 and table 3 give 0x230000, so string 5 of that table gets the handle 0x230005.
        const uint32_t handleBase = packageIndex << kPackageShift | accepted << kTableShift;
        mpTables[accepted++].Load(part, stream, header.nameCRC, handleBase);
    }
    chunk.Close(stream);
}

const PKStringTable* PKStringTableLib::GetTable(unsigned int table) const
{
    return table < muiCount ? &mpTables[table] : nullptr;
}

const char16_t* PKStringTableLib::GetLocalizedString(unsigned int table, unsigned int string, unsigned int sub) const
{
    return table < muiCount ? mpTables[table].GetString(string, sub) : PKStringTable::kEmpty;
}

unsigned int PKStringTableLib::GetSubStringCount(unsigned int table, unsigned int string) const
{
    return table < muiCount ? mpTables[table].GetSubStringCount(string) : 0;
}

bool PKStringTableLib::GetSubStringTimes(unsigned int table, unsigned int string, unsigned int sub, float& start,
                                         float& end) const
{
    start = 0.0f;
    end = 0.0f;
    return table < muiCount && mpTables[table].GetSubStringTimes(string, sub, start, end);
}
