/*
 * Routes binary file reads through a replaceable function table whose default entries use C stdio.
 * A handle is a FILE pointer passed as void, so it must be closed through the same set of
 * functions that opened it.
 */
#include "Gamelogic/Main/Util/DebugFileAPIStandIn.h"

#include <cstdio>

#include "Engine/Streaming/STStreamMgr.h"

namespace {

void* OpenHostFile(const char* path, unsigned int mode, unsigned int* size)
{
    *size = 0;
    if (mode != DebugFileAPIStandIn::kuiReadMode)
        return nullptr;
    char translated[STStreamMgrBC::kMaxPath];
    if (gpStreamMgrPtr != nullptr) {
        // A failed translation fails the open; the untranslated path is used only when there is no
        // stream manager.
        if (!gpStreamMgrPtr->TranslatePath(translated, path))
            return nullptr;
        path = translated;
    }
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return nullptr;
    // Stays -1 if the seek fails, so one test below covers both failures.
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        length = std::ftell(file);
    if (length < 0 || static_cast<unsigned long>(length) > 0xFFFFFFFFul || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    *size = static_cast<unsigned int>(length);
    return file;
}

unsigned int ReadHostFile(void* file, void* buffer, unsigned int size)
{
    return static_cast<unsigned int>(std::fread(buffer, 1, size, static_cast<std::FILE*>(file)));
}

void CloseHostFile(void* file)
{
    std::fclose(static_cast<std::FILE*>(file));
}

} // namespace

const DebugFileAPIStandIn::Table DebugFileAPIStandIn::skHostTable = {OpenHostFile, ReadHostFile, CloseHostFile};
// Starts as a copy of the host table, so replacing entries here leaves the defaults intact for
// restoring.
DebugFileAPIStandIn::Table DebugFileAPIStandIn::smTable = DebugFileAPIStandIn::skHostTable;
