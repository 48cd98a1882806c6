#include "Engine/Streaming/STStreamMgrBC.h"

#include <cctype>
#include <cstring>
#include <new>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "BaseUtils/Stream/BUFileStream.h"
#include "Engine/Streaming/STFile.h"

namespace {

int DriveIndex(char letter)
{
    const int upper = std::toupper(static_cast<unsigned char>(letter));
    return upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
}

} // namespace

STStreamMgrBC::STStreamMgrBC() = default;

// Files still referenced are left alone; their users outlive the manager.
STStreamMgrBC::~STStreamMgrBC()
{
    STFile* file;
    {
        BUScopedLock lock(mFileCS);
        file = mpFiles;
        mpFiles = nullptr;
    }
    while (file != nullptr) {
        STFile* next = file->GetNext();
        if (file->GetRefCount() == 0)
            delete file;
        file = next;
    }
    for (char*& path : mpszDrivePaths) {
        delete[] path;
        path = nullptr;
    }
}

void STStreamMgrBC::MapDeviceDrive(char letter, const char* path)
{
    BUFileStream::SetPath(letter, path);
    const int index = DriveIndex(letter);
    const size_t length = path != nullptr ? std::strlen(path) : 0;
    if (index < 0 || length == 0 || length > kMaxDrivePath)
        return;
    const bool addSlash = path[length - 1] != '/';
    char* copy = new (std::nothrow) char[length + 2];
    if (copy == nullptr)
        return;
    std::memcpy(copy, path, length);
    copy[length] = '/';
    copy[length + (addSlash ? 1 : 0)] = '\0';
    delete[] mpszDrivePaths[index];
    mpszDrivePaths[index] = copy;
}

const char* STStreamMgrBC::GetDrivePath(char letter) const
{
    const int index = DriveIndex(letter);
    return index >= 0 ? mpszDrivePaths[index] : nullptr;
}

bool STStreamMgrBC::TranslatePath(char* out, const char* in) const
{
    out[0] = '\0';
    const char* folder = "";
    const char* rest = in;
    if (in[0] != '\0' && in[1] == ':') {
        const char* mapped = GetDrivePath(in[0]);
        if (mapped != nullptr) {
            folder = mapped;
            rest = in + 2;
            if (*rest == '\\' || *rest == '/')
                ++rest;
        }
    }
    const size_t folderLength = std::strlen(folder);
    const size_t restLength = std::strlen(rest);
    if (folderLength + restLength + 1 > kMaxPath)
        return false;
    std::memcpy(out, folder, folderLength);
    std::memcpy(out + folderLength, rest, restLength + 1);
    for (char* c = out; *c != '\0'; ++c) {
        if (*c == '\\')
            *c = '/';
    }
    return true;
}

// Called under the file lock.
STFile* STStreamMgrBC::FindFile(const char* translated) const
{
    for (STFile* file = mpFiles; file != nullptr; file = file->GetNext()) {
        if (file->IsSameFile(translated))
            return file;
    }
    return nullptr;
}

// Called under the file lock. Compares pointers only: an unlisted file may
// be gone.
bool STStreamMgrBC::IsListed(const STFile* file) const
{
    for (const STFile* listed = mpFiles; listed != nullptr; listed = listed->GetNext()) {
        if (listed == file)
            return true;
    }
    return false;
}

// Called under the file lock: false when the file is no longer listed.
bool STStreamMgrBC::UnlinkFile(STFile* file)
{
    STFile* previous = nullptr;
    for (STFile* listed = mpFiles; listed != nullptr; listed = listed->GetNext()) {
        if (listed != file) {
            previous = listed;
            continue;
        }
        if (previous != nullptr)
            previous->SetNext(file->GetNext());
        else
            mpFiles = file->GetNext();
        file->SetNext(nullptr);
        return true;
    }
    return false;
}

// The shared file of the translated path with one more reference, created
// and listed when there is none; null when none can be had.
STFile* STStreamMgrBC::FindOrCreateFile(const char* translated, uint32_t workerIndex)
{
    BUScopedLock lock(mFileCS);
    if (STFile* file = FindFile(translated); file != nullptr) {
        // A file whose last reference is being dropped is taken back.
        if (file->AddRef() == 1 && !file->HasBlockMemory())
            file->AllocDynamicMemory();
        return file;
    }
    STFile* file = new STFile(translated, workerIndex);
    if (file != nullptr && !file->HasBlockMemory()) {
        delete file;
        return nullptr;
    }
    if (file != nullptr) {
        file->SetNext(mpFiles);
        mpFiles = file;
        file->SetRefCount(1);
    }
    return file;
}

STFile* STStreamMgrBC::RequestFileAccess(const char* path, uint32_t, uint32_t workerIndex, uint32_t, const char*,
                                         uint64_t, uint64_t)
{
    char translated[kMaxPath];
    if (path == nullptr || !TranslatePath(translated, path))
        return nullptr;
    STFile* file = FindOrCreateFile(translated, workerIndex);
    if (file != nullptr)
        file->SetAccessStamp(muiAccessCounter.fetch_add(1));
    return file;
}

void STStreamMgrBC::UnregisterFileAccess(STFile* file)
{
    if (file == nullptr || file->ReleaseRef() > 0)
        return;
    // Another thread may have taken the file back, or dropped it again and
    // destroyed it, since the count reached 0: only a listed file that is
    // still unreferenced is destroyed, by whoever finds it so.
    bool destroy;
    {
        BUScopedLock lock(mFileCS);
        destroy = IsListed(file) && file->GetRefCount() == 0 && UnlinkFile(file);
    }
    if (destroy)
        delete file;
}

void STStreamMgrBC::CacheFileOffline(const char*) {}

void STStreamMgrBC::MemCopy(void* dst, const void* src, uint32_t size)
{
    if (size != 0)
        std::memcpy(dst, src, size);
}
