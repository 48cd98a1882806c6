#include "Engine/GameLogic/GLAPIDebug.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "BaseUtils/Stream/BUFileStream.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Graphics/GRTexture.h"
#include "Engine/Memory/MMAutoPushHeap.h"
#include "Engine/Memory/MMHeapBC.h"
#include "Engine/Memory/MMMemoryMgr.h"
#include "Engine/Movie/MVMovie.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Profile/PFProfileMgr.h"
#include "Engine/Resources/RZResourceMgrBC.h"
#include "Engine/Resources/RZTexture.h"

APIDebug* gpAPIDebug = nullptr;
bool gbSkipAllAsserts = false;
bool gbIgnoreAllAsserts = false;
uint32_t GLAPIDebug::mEngineVars[GLAPIDebug::kEngineVarCount];
char GLAPIDebug::mszHaltMessage[GLAPIDebug::kHaltMessageSize];
BUFileStream GLAPIDebug::mBinFiles[GLAPIDebug::kBinFileCount];

namespace {

// With this game-logic target the file slots touch no file.
constexpr uint8_t kGameLogicTargetNoFiles = 1;

void SetDebugVar(uint32_t index, uint32_t value)
{
    if (index < GLAPIDebug::kEngineVarCount)
        GLAPIDebug::mEngineVars[index] = value;
}

uint32_t GetDebugVar(uint32_t index)
{
    return index < GLAPIDebug::kEngineVarCount ? GLAPIDebug::mEngineVars[index] : 0;
}

float GetFPS()
{
    return gpProfileMgr ? gpProfileMgr->GetFPS() : 0.0f;
}

void WritePair(uint32_t* first, uint32_t* second, uint32_t a, uint32_t b)
{
    if (first)
        *first = a;
    if (second)
        *second = b;
}

// The size of the resource's texture, read under a reference held for the
// call. Nothing is written for -1, a handle that names nothing, another
// type of resource or a texture without a header.
void TextureGetSize(ResourceHandle handle, uint32_t* width, uint32_t* height)
{
    if (handle == kNoResourceHandle)
        return;
    RZResource* resource = RZResourceMgrBC::GetRes(handle, false);
    if (resource == nullptr)
        return;
    const GRTexture* texture = resource->GetType() == CM_RESOURCE_TEXTURE
                                   ? static_cast<RZTexture*>(resource)->GetTextureObject()
                                   : nullptr;
    if (texture != nullptr)
        WritePair(width, height, texture->GetHeader().muiWidth, texture->GetHeader().muiHeight);
    resource->Release();
}

void EngineGetAPIVersion(uint32_t* major, uint32_t* minor)
{
    WritePair(major, minor, GLAPIDebug::kAPIVersionMajor, GLAPIDebug::kAPIVersionMinor);
}

void EngineGetVersion(uint32_t* major, uint32_t* minor)
{
    WritePair(major, minor, GLAPIDebug::kEngineVersionMajor, GLAPIDebug::kEngineVersionMinor);
}

void EngineGetFullVersion(uint32_t* major, uint32_t* minor, uint32_t* year)
{
    EngineGetVersion(major, minor);
    if (year)
        *year = GLAPIDebug::kEngineVersionYear;
}

uint32_t EngineGetBuild()
{
    return GLAPIDebug::kEngineBuild;
}

void AutoSkipAllAsserts(bool skip)
{
    gbSkipAllAsserts = skip;
}

void AutoIgnoreAllAsserts(bool ignore)
{
    gbIgnoreAllAsserts = ignore;
}

void SetAssertFilterPrefix(const char* prefix)
{
    if (gpEngineMgrPtr && prefix)
        gpEngineMgrPtr->SetAssertFilterPrefix(prefix);
}

bool FilesAreOff()
{
    return gpEngineMgrPtr && gpEngineMgrPtr->GetGameLogicTarget() == kGameLogicTargetNoFiles;
}

bool FileExists(const char* path)
{
    if (FilesAreOff())
        return true;
    char translated[BUFileStream::kMaxPath];
    if (!path || !BUFileStream::TranslatePath(translated, path))
        return false;
    return BUFileStream::Exists(translated, false);
}

// The open bin file a handle names, or null for a handle of another kind,
// an index past the table or a closed slot.
BUFileStream* BinFileFromHandle(uint32_t handle)
{
    if ((handle & GLAPIDebug::kBinFileTagMask) != GLAPIDebug::kBinFileTag)
        return nullptr;
    const uint32_t index = handle & ~GLAPIDebug::kBinFileTagMask;
    if (index >= GLAPIDebug::kBinFileCount || !GLAPIDebug::mBinFiles[index].IsOpen())
        return nullptr;
    return &GLAPIDebug::mBinFiles[index];
}

// Opens a file of the game card into the first free bin-file slot and gives
// its size. The card is read-only, so a write open is refused (0) rather than
// answering a handle whose writes would be lost.
uint32_t OpenBinFile(const char* path, GLBinFileOpenModes_e mode, uint32_t* size)
{
    if (size)
        *size = 0;
    if (FilesAreOff() || path == nullptr || mode == GLBINFILE_WRITE)
        return 0;
    for (uint32_t index = 0; index < GLAPIDebug::kBinFileCount; ++index) {
        BUFileStream& file = GLAPIDebug::mBinFiles[index];
        if (file.IsOpen())
            continue;
        MMAutoPushHeap mainHeap(MEMHEAP_MAIN);
        if (!file.Open(path, BUStream::kAccRead))
            return 0;
        if (size)
            *size = static_cast<uint32_t>(file.GetSize());
        return GLAPIDebug::kBinFileTag | index;
    }
    return 0;
}

uint32_t OpenBinFileWithoutSize(const char* path, GLBinFileOpenModes_e mode)
{
    return OpenBinFile(path, mode, nullptr);
}

// A read that ends short calls the streams' failure callback: once, as the
// stream already calls it itself when the read left it failed.
void ReadBinFile(uint32_t handle, void* buffer, uint32_t size)
{
    BUFileStream* file = FilesAreOff() ? nullptr : BinFileFromHandle(handle);
    if (file == nullptr || buffer == nullptr)
        return;
    if (file->Read(buffer, size) < size && !file->Fail() && BUStream::FailCallback != nullptr)
        BUStream::FailCallback();
}

void CloseBinFile(uint32_t handle)
{
    if (BUFileStream* file = FilesAreOff() ? nullptr : BinFileFromHandle(handle))
        file->Close();
}

// The package's information record; null past the table or for an index
// without one.
const void* GetPackageInfo(uint32_t package)
{
    return gpPackageMgrPtr ? gpPackageMgrPtr->GetPackageInfo(package) : nullptr;
}

// The package's active time in seconds (a float); null past the table or
// for an index without a package.
const void* GetPackageUserTime(uint32_t package)
{
    const PKPackage* loaded = gpPackageMgrPtr ? gpPackageMgrPtr->GetPackage(package) : nullptr;
    return loaded != nullptr ? &loaded->mfUserTime : nullptr;
}

// The machine the console is attached to; empty without an engine.
const char* EngineGetConsoleHostName()
{
    return gpEngineMgrPtr ? gpEngineMgrPtr->GetConsoleHostName() : "";
}

// Movie names are checked with their file extension.
bool MovieExists(const char* name)
{
    if (FilesAreOff())
        return true;
    if (!name)
        return false;
    char withExtension[GLAPIDebug::kMovieNameSize];
    MVMovie::AppendExtension(withExtension, sizeof withExtension, name);
    return FileExists(withExtension);
}

// The heaps a heap argument names: one, or all six for -1.
template <class Fn>
void ForEachHeap(MemoryHeaps_e which, Fn fn)
{
    if (gpMemoryMgr == nullptr)
        return;
    const int32_t first = which == GLAPIDebug::kAllHeaps ? 0 : which;
    const int32_t last = which == GLAPIDebug::kAllHeaps ? MEMHEAP_COUNT - 1 : which;
    for (int32_t heap = first; heap <= last; ++heap) {
        if (MMHeapBC* found = gpMemoryMgr->GetHeap(static_cast<MemoryHeaps_e>(heap)))
            fn(*found);
    }
}

// One figure of a heap, or its sum over all six.
uint32_t SumOverHeaps(MemoryHeaps_e which, uint32_t (MMHeapBC::*figure)() const)
{
    uint32_t sum = 0;
    ForEachHeap(which, [&](MMHeapBC& heap) { sum += (heap.*figure)(); });
    return sum;
}

uint32_t GetUsedMem(MemoryHeaps_e which)
{
    return SumOverHeaps(which, &MMHeapBC::GetUsed);
}

uint32_t GetTotalMem(MemoryHeaps_e which)
{
    return SumOverHeaps(which, &MMHeapBC::GetSize);
}

uint32_t GetUsedMemPeak(MemoryHeaps_e which)
{
    return SumOverHeaps(which, &MMHeapBC::GetPeak);
}

// Every heap reports into the same result, so for -1 the last one answers.
uint32_t GetLargestFreeNodeSize(MemoryHeaps_e which)
{
    unsigned count = 0;
    unsigned largest = 0;
    ForEachHeap(which, [&](MMHeapBC& heap) { heap.GetBigChunksInfo(count, largest); });
    return largest;
}

void ResetUsedMemPeak(MemoryHeaps_e which)
{
    ForEachHeap(which, [](MMHeapBC& heap) { heap.ResetPeak(); });
}

void AddMemoryWatch(const void* address, uint32_t size, const char* name)
{
    if (gpMemoryMgr)
        gpMemoryMgr->AddMemoryWatch(address, size, name);
}

const char* GetParamDescName(uint32_t id)
{
    return gpParamBlockMgrPtr ? gpParamBlockMgrPtr->GetParamDescName(id) : nullptr;
}

// Formats into the bounded halt buffer; execution goes on.
void HaltExecution(bool halt, const char* format, ...)
{
    if (!halt || !format)
        return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(GLAPIDebug::mszHaltMessage, sizeof(GLAPIDebug::mszHaltMessage), format, args);
    va_end(args);
}

const char* EmptyText(const char*, ...)
{
    return "";
}

const char* EmptyTextFromList(const char*, void*)
{
    return "";
}

template <class... A>
int32_t NoDebugMesh(A...)
{
    return GLAPIDebug::kNoDebugMesh;
}

} // namespace

GLAPIDebug::GLAPIDebug()
{
    std::memset(mEngineVars, 0, sizeof(mEngineVars));
}

// Files game code left open are closed with the family, while the heap their
// buffers came from still exists.
GLAPIDebug::~GLAPIDebug()
{
    for (BUFileStream& file : mBinFiles)
        file.Close();
}

// The slots left empty do nothing and answer 0, false or null through the
// stubs of the frame.
void GLAPIDebug::InitAPI()
{
    mAPI.SetDebugVar = &SetDebugVar;
    mAPI.GetDebugVar = &GetDebugVar;
    mAPI.GetFPS = &GetFPS;
    mAPI.TextureGetSize = &TextureGetSize;
    mAPI.GLPrint = &EmptyText;
    mAPI.GLVPrint = &EmptyTextFromList;
    mAPI.EngineGetAPIVersion = &EngineGetAPIVersion;
    mAPI.EngineGetVersion = &EngineGetVersion;
    mAPI.EngineGetFullVersion = &EngineGetFullVersion;
    mAPI.EngineGetBuild = &EngineGetBuild;
    mAPI.AutoSkipAllAsserts = &AutoSkipAllAsserts;
    mAPI.AutoIgnoreAllAsserts = &AutoIgnoreAllAsserts;
    mAPI.SetAssertFilterPrefix = &SetAssertFilterPrefix;
    mAPI.FileExists = &FileExists;
    mAPI.HaltExecution = &HaltExecution;
    mAPI.MovieExists = &MovieExists;
    mAPI.GetUsedMem = &GetUsedMem;
    mAPI.GetTotalMem = &GetTotalMem;
    mAPI.GetUsedMemPeak = &GetUsedMemPeak;
    mAPI.GetLargestFreeNodeSize = &GetLargestFreeNodeSize;
    mAPI.ResetUsedMemPeak = &ResetUsedMemPeak;
    mAPI.AddMemoryWatch = &AddMemoryWatch;
    mAPI.GetParamDescName = &GetParamDescName;
    mAPI.OpenBinFile = &OpenBinFile;
    mAPI.OpenBinFile_Deprecated = &OpenBinFileWithoutSize;
    mAPI.ReadBinFile = &ReadBinFile;
    mAPI.CloseBinFile = &CloseBinFile;
    mAPI.GetPackageInfo = &GetPackageInfo;
    mAPI.GetPackageUserTime = &GetPackageUserTime;
    mAPI.EngineGetConsoleHostName = &EngineGetConsoleHostName;

    mAPI.DrawSphere = &NoDebugMesh<const BUVector3&, float, uint32_t, bool>;
    mAPI.DrawSweptSphere = &NoDebugMesh<const BUVector3&, const BUVector3&, float, uint32_t, bool>;
    mAPI.DrawBox = &NoDebugMesh<const BUVector3&, const BUVector3&, uint32_t, bool>;
    mAPI.DrawSquare = &NoDebugMesh<const BUVector3&, float, uint32_t, bool>;
    mAPI.DrawLine = &NoDebugMesh<const BUVector3&, const BUVector3&, uint32_t, bool>;
    mAPI.DrawNavMeshTri = &NoDebugMesh<uint32_t, uint32_t, bool>;
    mAPI.DrawPoly = &NoDebugMesh<const BUVector3*, uint32_t, uint32_t, bool>;
    mAPI.DrawSimpleSphere = &NoDebugMesh<const BUVector3&, float, uint32_t, bool>;
    mAPI.DrawTriangles = &NoDebugMesh<const BUVector3*, uint32_t, uint32_t, bool>;
}
