// A package's string tables, read from its string-table library (chunk 18):
// one table record a sub-chunk, each a resource header for the language
// filter and the table's data. The tables go to the main heap.
#pragma once

#include <cstdint>

class BUStream;
class LDChunk;
class PKPackage;
class PKStringTable;

class PKStringTableLib {
public:
    // The library version with a table count; older ones are passed over,
    // newer ones make no tables.
    static constexpr unsigned short kVersion = 4;
    static constexpr unsigned short kFirstKnownVersion = 3;
    static constexpr unsigned int kPackageShift = 20;
    static constexpr unsigned int kTableShift = 16;
    static constexpr unsigned int kMaxTables = 16;

    PKStringTableLib() = default;
    ~PKStringTableLib() { Clear(); }
    PKStringTableLib(const PKStringTableLib&) = delete;
    PKStringTableLib& operator=(const PKStringTableLib&) = delete;

    // Replaces the tables by those of the library chunk; records whose
    // header the package's language rejects are passed over.
    void Load(LDChunk& chunk, BUStream& stream, PKPackage* package, unsigned int packageIndex);
    void Clear();

    unsigned int GetCount() const { return muiCount; }
    const PKStringTable* GetTable(unsigned int table) const;
    // Text of a sub-string, the empty string when any index is out of range.
    const char16_t* GetLocalizedString(unsigned int table, unsigned int string, unsigned int sub) const;
    unsigned int GetSubStringCount(unsigned int table, unsigned int string) const;
    bool GetSubStringTimes(unsigned int table, unsigned int string, unsigned int sub, float& start, float& end) const;

private:
    PKStringTable* mpTables = nullptr;
    unsigned int muiCount = 0;
};
