#pragma once

// The game's ids of names made at run time (debug property keys, object and
// animation names in action arguments): the CRC-32 of the name with a to z
// upper-cased, moved up to at least kuiMinId. Not the engine's name hash:
// ids of the two are never mixed.
class CRC32Generator {
public:
    static constexpr unsigned int kuiMinId = 1051;

    // Fills the table; every id is computed after it.
    static void Initialize();
    // The id of a zero-terminated name. Bytes of 0x80 and above take part as
    // their unsigned value, and are not case-folded.
    static unsigned int CalculateCRC(const char* name);
    // Entry i of the table (0 before Initialize).
    static unsigned int GetTableEntry(unsigned char i);

private:
    static unsigned int Step(unsigned int crc, unsigned char byte);
};
