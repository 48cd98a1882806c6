// CRC-32 of names: the one hash the engine and its data use to identify
// resources, objects, messages and classes by name.
#pragma once

// The 256-entry byte table of the reflected CRC-32 (polynomial 0xEDB88320).
// Null until BUCrcInitTable. Hashing gives the same result as a byte-wise
// walk of this table, folded faster on long inputs.
extern unsigned int* gpuiCrc32_table;

// The name CRC that names nothing.
inline constexpr unsigned int kBUCRCNoName = 0xFFFFFFFFu;

// Builds the table; the engine manager calls it once at construction.
void BUCrcInitTable();

// Fills table[256] with the CRC-32 of every single byte value.
void BUCrcInitTable32(unsigned int* table);

// Standard CRC-32 (zlib, PKZIP) of a zero-terminated name, terminator excluded.
// Bytes are hashed as they stand: no case folding.
unsigned int BUCRCGenerate(const char* name);

// The same, stopping at the terminator or after maxLength characters.
unsigned int BUCRCGenerate(const char* name, unsigned int maxLength);
