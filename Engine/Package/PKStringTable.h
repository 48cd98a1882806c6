// One localised string table of a package: strings by index, each a run of
// timed sub-strings (subtitle lines) whose text lies in one UTF-16 block.
// Lookups out of range give the empty string, 0 or false.
#pragma once

#include <cstdint>

#include "Engine/Package/StringHandle.h"

class BUStream;
class LDChunk;

class PKStringTable {
public:
    // The text answered for a string that is not there.
    static constexpr char16_t kEmpty[1] = {0};

    // The only version of table data that is read.
    static constexpr unsigned short kDataVersion = 4;

    struct StringRec {
        uint32_t muiId;
        uint32_t muiSubStringCount;
        // Index of the string's first sub-string.
        uint32_t muiFirstSubString;
    };
    struct SubStringRec {
        // In UTF-16 units from the start of the text.
        uint32_t muiTextOffset;
        float mfStart;
        float mfEnd;
    };

    PKStringTable() = default;
    ~PKStringTable() { Clear(); }
    PKStringTable(const PKStringTable&) = delete;
    PKStringTable& operator=(const PKStringTable&) = delete;

    // Empties the table and gives it the name; data of another version
    // leaves it empty. Each string's id is entered in the HUD's string
    // names with handleBase | string index. False when the data does not
    // hold together (the table is then empty).
    bool Load(LDChunk& data, BUStream& stream, uint32_t nameCRC, StringHandle handleBase);
    void Clear();

    const char16_t* GetString(unsigned int string, unsigned int sub) const;
    unsigned int GetSubStringCount(unsigned int string) const;
    bool GetSubStringTimes(unsigned int string, unsigned int sub, float& start, float& end) const;
    uint32_t GetNameCRC() const { return muiNameCRC; }
    unsigned int GetStringCount() const { return muiStringCount; }
    uint32_t GetStringId(unsigned int string) const { return string < muiStringCount ? mpStrings[string].muiId : 0; }

private:
    bool LoadStrings(LDChunk& strings, BUStream& stream, StringHandle handleBase);
    bool LoadText(LDChunk& text, BUStream& stream);
    const SubStringRec* Find(unsigned int string, unsigned int sub) const;

    StringRec* mpStrings = nullptr;
    // In the strings' allocation, after them.
    SubStringRec* mpSubStrings = nullptr;
    char16_t* mpText = nullptr;
    uint32_t muiTextUnits = 0;
    unsigned int muiStringCount = 0;
    unsigned int muiSubStringCount = 0;
    uint32_t muiNameCRC = 0;
};
