// Stand-in for the file slots of the Debug family of the engine API
// (GLAPIDebug::OpenBinFile / ReadBinFile / CloseBinFile), which are not in
// its table yet. The calls go through a table of function pointers, as the
// family's would; the default entries read host files, with drive letters
// mapped by the stream manager when there is one. Replace the calls by the
// family's slots when they land and delete this file.
#pragma once

class DebugFileAPIStandIn {
public:
    static constexpr unsigned int kuiReadMode = 0;

    struct Table {
        // The open file, with its size in bytes in *size; null when it could
        // not be opened.
        void* (*OpenBinFile)(const char* path, unsigned int mode, unsigned int* size);
        // Reads up to `size` bytes; the number of bytes actually read.
        unsigned int (*ReadBinFile)(void* file, void* buffer, unsigned int size);
        void (*CloseBinFile)(void* file);
    };

    static Table smTable;
    static const Table skHostTable;
};
