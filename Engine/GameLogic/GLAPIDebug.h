// The Debug family of the engine API (98 slots on this platform): engine
// variables, versions, the assert switches, file and movie existence,
// memory statistics, small card files read whole, package information and a
// bounded halt message. Printing, drawing, profiling, tool dialogs and video capture
// answer constants. Slots 25, 46 and 68 are never filled.
#pragma once

#include <cstdint>

#include "BaseUtils/Stream/BUFileStream.h"
#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Memory/MMMemoryHeaps.h"

// This type and BUVector3 appear in the slot signatures only behind pointers and references, so
// declaring them is enough here. A file that builds a BUVector3 or reads its members needs the
// full definition.
struct GetObjParams;
class BUVector3;

// The fixed 32-bit type keeps the width of the slot argument constant and lets it carry values
// other than the two named here. OpenBinFile refuses only GLBINFILE_WRITE; whatever else arrives,
// 2 for example, is opened for reading.
enum GLBinFileOpenModes_e : uint32_t { GLBINFILE_READ = 0, GLBINFILE_WRITE = 1 };

// clang-format off
#define APIDebug_SLOTS(S)                                                                                            \
    S(void, PrintF, (const char* format, ...))                                                                      \
    S(void, ObjAddDebugFlags, (GameObjHandle, GetObjParams*, uint32_t))                                             \
    S(void, ObjRemoveDebugFlags, (GameObjHandle, GetObjParams*, uint32_t))                                          \
    S(void, SetDebugVar, (uint32_t index, uint32_t value))                                                          \
    S(uint32_t, GetDebugVar, (uint32_t index))                                                                      \
    S(float, GetFPS, ())                                                                                            \
    S(bool, GLAssert, (bool, const char* file, uint32_t line))                                                      \
    S(bool, GLAssertTxt, (bool, const char* file, uint32_t line, const char* text))                                 \
    S(const char*, GLPrint, (const char* format, ...))                                                              \
    S(void, PerfBeginEvent, (const char*))                                                                          \
    S(void, PerfEndEvent, ())                                                                                       \
    S(void, GUIRegisterTool, (const char*))                                                                         \
    S(void, GUICreateDialog, (const char*))                                                                         \
    S(void, GUIShowDialog, (const char*, bool))                                                                     \
    S(void, GUISetValueF, (const char*, float))                                                                     \
    S(void, GUISetValue, (const char*, int32_t))                                                                    \
    S(void, GUISaveAs, (const char*))                                                                               \
    S(void, TextureGetSize, (uint32_t resource, uint32_t* width, uint32_t* height))                                 \
    S(void, EngineGetAPIVersion, (uint32_t* major, uint32_t* minor))                                                \
    S(void, EngineGetVersion, (uint32_t* major, uint32_t* minor))                                                   \
    S(void, GUISetValueUINT32, (const char*, uint32_t))                                                             \
    S(void, GUISetValueVector4, (const char*, const float*))                                                        \
    S(void, GUISendCommand, (const char*))                                                                          \
    S(void, EngineGetFullVersion, (uint32_t* major, uint32_t* minor, uint32_t* year))                               \
    S(void, DebugDrawSetEnabled, (bool))                                                                            \
    S(uint32_t, Unused25, ())                                                                                       \
    S(void, AddMemoryWatch, (const void*, uint32_t size, const char* name))                                         \
    S(void, LogGameObjects, ())                                                                                     \
    S(void, PrintPhysicsWarnings, (bool))                                                                           \
    S(int32_t, DrawSphere, (const BUVector3&, float, uint32_t color, bool permanent))                               \
    S(int32_t, DrawSweptSphere, (const BUVector3&, const BUVector3&, float, uint32_t color, bool permanent))        \
    S(int32_t, DrawBox, (const BUVector3&, const BUVector3&, uint32_t color, bool permanent))                       \
    S(int32_t, DrawSquare, (const BUVector3&, float, uint32_t color, bool permanent))                               \
    S(int32_t, DrawLine, (const BUVector3&, const BUVector3&, uint32_t color, bool permanent))                      \
    S(int32_t, DrawNavMeshTri, (uint32_t, uint32_t color, bool permanent))                                          \
    S(void, DeletePermanentDebugMesh, (int32_t))                                                                    \
    S(void, SetLogsLevel, (uint32_t))                                                                               \
    S(void, SetLogActivesCategories, (uint32_t))                                                                    \
    S(uint32_t, GetLogsLevel, ())                                                                                   \
    S(uint32_t, GetLogActivesCategories, ())                                                                        \
    S(void, RegisterClassMemberInt, (const char*, int32_t*))                                                        \
    S(void, RegisterClassMemberFloat, (const char*, float*))                                                        \
    S(void, AutoSkipAllAsserts, (bool))                                                                             \
    S(uint32_t, OpenBinFile_Deprecated, (const char* path, GLBinFileOpenModes_e))                                   \
    S(void, CloseBinFile, (uint32_t handle))                                                                        \
    S(void, ReadBinFile, (uint32_t handle, void*, uint32_t size))                                                   \
    S(uint32_t, Unused46, ())                                                                                       \
    S(void, SetConsoleMgr, (GameObjHandle, GetObjParams*))                                                          \
    S(bool, BSplineDraw, (uint32_t, uint32_t color))                                                                \
    S(bool, ZoneDraw, (GameObjHandle, GetObjParams*, uint32_t color))                                               \
    S(void, ProfileIncCount, (const char*))                                                                         \
    S(void, ProfileStartTimer, (const char*))                                                                       \
    S(void, ProfileStopTimer, (const char*))                                                                        \
    S(const char*, GetResourceName, (uint32_t resource))                                                            \
    S(uint32_t, GetUsedMem, (MemoryHeaps_e))                                                                        \
    S(uint32_t, GetTotalMem, (MemoryHeaps_e))                                                                       \
    S(uint32_t, GetUsedMemPeak, (MemoryHeaps_e))                                                                    \
    S(uint32_t, GetLargestFreeNodeSize, (MemoryHeaps_e))                                                            \
    S(bool, GSMemoryViewerGrab, ())                                                                                 \
    S(bool, GSPAGStartProfiling, ())                                                                                \
    S(bool, GSPAGStopProfiling, ())                                                                                 \
    S(bool, GSPAGTakeScreenshot, ())                                                                                \
    S(void, MainHeapSetDebugDataSize, (uint32_t))                                                                   \
    S(void, CustomHeapSetDebugDataSize, (uint32_t))                                                                 \
    S(const void*, GetPackageUserTime, (uint32_t package))                                                          \
    S(const void*, GetPackageInfo, (uint32_t package))                                                              \
    S(void, VPrintF, (const char* format, void* args))                                                              \
    S(const char*, GLVPrint, (const char* format, void* args))                                                      \
    S(uint32_t, Unused68, ())                                                                                       \
    S(int32_t, DrawPoly, (const BUVector3*, uint32_t count, uint32_t color, bool permanent))                        \
    S(bool, GSTakeScreenshot, ())                                                                                   \
    S(void, ResetUsedMemPeak, (MemoryHeaps_e))                                                                      \
    S(const char*, EngineGetConsoleHostName, ())                                                                    \
    S(uint32_t, EngineGetBuild, ())                                                                                 \
    S(bool, FileExists, (const char* path))                                                                         \
    S(int32_t, DrawSimpleSphere, (const BUVector3&, float, uint32_t color, bool permanent))                         \
    S(int32_t, DrawTriangles, (const BUVector3*, uint32_t count, uint32_t color, bool permanent))                   \
    S(void, AppendTextToFile, (const char* path, const char* text))                                                 \
    S(uint32_t, OpenBinFile, (const char* path, GLBinFileOpenModes_e, uint32_t* size))                              \
    S(const char*, GetParamDescName, (uint32_t id))                                                                 \
    S(void, SetAssertFilterPrefix, (const char*))                                                                   \
    S(bool, GraphDraw, (GameObjHandle, GetObjParams*, uint32_t color))                                              \
    S(void, InspectDiscardableRequest, (uint32_t))                                                                  \
    S(void, SetColMaterialColorForDebugRender, (uint32_t material, uint32_t color))                                 \
    S(void, DisplayLoadingResources, (bool))                                                                        \
    S(void, InspectDiscardableRequestByCRC, (uint32_t crc))                                                         \
    S(void, HaltExecution, (bool, const char* format, ...))                                                         \
    S(bool, MovieExists, (const char* name))                                                                        \
    S(void, AutoIgnoreAllAsserts, (bool))                                                                           \
    S(void, SetLogicDIGMgr, (GameObjHandle, GetObjParams*))                                                         \
    S(void, EnableAudio, (bool))                                                                                    \
    S(void*, GetBaseObjPtr, (GameObjHandle, GetObjParams*))                                                         \
    S(void, PerfEventBegin, (const char*))                                                                          \
    S(void, PerfEventEnd, ())                                                                                       \
    S(bool, VideoCapturePrepare, ())                                                                                \
    S(bool, VideoCaptureStart, ())                                                                                  \
    S(bool, VideoCaptureStop, ())                                                                                   \
    S(bool, VideoCaptureAbort, ())
// clang-format on
GLAPI_DECLARE_TABLE(APIDebug, APIDebug_SLOTS)

inline constexpr char APIDebugName[] = "Debug";

// Assert switches game code sets through the Debug family.
extern bool gbSkipAllAsserts;
// Independent of gbSkipAllAsserts: each switch has its own slot, which stores the given bool as it
// is, so setting or clearing one leaves the other unchanged. Both start as false.
extern bool gbIgnoreAllAsserts;

// Holds the state behind the Debug slots. The slots are plain functions that get no instance, so
// what they share (engine variables, halt text and open files) is static and public here. The
// constructor clears the variables, InitAPI binds the functions, and the destructor closes the
// files. As the state belongs to the class and not to an object, constructing a second instance
// would wipe the variables set through the first, and destroying it would close files still in
// use.
class GLAPIDebug : public GLBaseAPI_t<APIDebug, APIDebugName> {
public:
    // Slots are numbered from 0, so the last entry of APIDebug_SLOTS, VideoCaptureAbort, is slot
    // 97. The number is written out by hand so that it can be checked against the count taken from
    // the list.
    static constexpr unsigned kPlatformSlotCount = 98;
    // Stops the build when an entry is added to or dropped from the list without changing the
    // count. It can't notice two entries that swapped places, which would move both to other
    // slots; the names Unused25, Unused46 and Unused68 give fixed points to count from when
    // editing.
    static_assert(APIDebug::kSlotCount == kPlatformSlotCount);
    // Sizes mEngineVars and bounds both variable slots, so 82 is the last valid index. The index
    // is unsigned: a caller's -1 arrives as 0xFFFFFFFF and fails the same single test. Since an
    // index out of range reads as 0, the answer looks just like that of a variable nobody has set.
    static constexpr uint32_t kEngineVarCount = 83;
    // Size of the buffer a halt message is formatted into.
    static constexpr uint32_t kHaltMessageSize = 2052;
    // Size of the buffer a movie name gets its extension in.
    static constexpr uint32_t kMovieNameSize = 260;
    // A heap argument that names all six heaps.
    static constexpr MemoryHeaps_e kAllHeaps = static_cast<MemoryHeaps_e>(-1);

    // Written by EngineGetAPIVersion together with the minor number. Either output pointer may be
    // null, in which case only the other number is written.
    static constexpr uint32_t kAPIVersionMajor = 10;
    // Major and minor are separate whole numbers, so compare the major first: 10 and 9 is later
    // than 9 and 12.
    static constexpr uint32_t kAPIVersionMinor = 9;
    // Reaches game code through EngineGetVersion and also through EngineGetFullVersion, which
    // calls the former for this pair, so the two slots can't disagree.
    static constexpr uint32_t kEngineVersionMajor = 6;
    // A whole number and not a decimal fraction: compared as integers, minor 64 comes after minor
    // 7.
    static constexpr uint32_t kEngineVersionMinor = 64;
    // Given only by EngineGetFullVersion, and only when its third pointer isn't null.
    static constexpr uint32_t kEngineVersionYear = 2024;
    // Returned directly by EngineGetBuild; the slots that write versions through pointers don't
    // include it.
    static constexpr uint32_t kEngineBuild = 3;
    // The answer of the drawing slots: no debug mesh.
    static constexpr int32_t kNoDebugMesh = -1;

    // Bin-file handles are this tag ORed with the slot index.
    static constexpr uint32_t kBinFileTag = 0xFABD0000u;
    // Splits a handle into the tag in its upper 16 bits and the slot index in its lower 16. For
    // 0xFABD0003 the masked part equals kBinFileTag and the rest gives index 3. The 0 that a
    // failed open answers has no tag, so reading or closing with it does nothing.
    static constexpr uint32_t kBinFileTagMask = 0xFFFF0000u;
    // Handles run from 0xFABD0000 to 0xFABD0009. 0xFABD000A has the right tag but fails the index
    // test. While ten files are open, a further open answers 0 until one is closed. A closed slot
    // is free for the next open, which can answer the same value again, so a handle must not be
    // used after CloseBinFile. The count has to fit the 16 index bits left by the tag.
    static constexpr uint32_t kBinFileCount = 10;

    // Zeroes the whole engine variable array, so each new instance starts from cleared variables
    // even though the array is static and keeps its values between instances. The halt message and
    // the bin files are left as they are.
    GLAPIDebug();
    // Calls Close on all ten streams, whether or not they were opened. The streams are static, so
    // their own destructors run only at program end; without this step a file left open would
    // outlive the family.
    ~GLAPIDebug() override;
    // Binds the functions to the slots by name. Both open slots end in the same function, the
    // deprecated one passing null for the size. The text slots answer an empty string and not
    // null, so callers can use the result as text. The drawing slots share one template,
    // instantiated with the argument types of each slot so that the function pointer types match.
    // A new entry in the list needs its own assignment here before it does any work.
    void InitAPI() override;

    // Engine variables other engine parts read; indices from 83 up are
    // ignored (read as 0).
    static uint32_t mEngineVars[kEngineVarCount];
    // The last halt message, formatted and cut to the buffer.
    static char mszHaltMessage[kHaltMessageSize];
    // The files game code opened through the bin-file slots (main thread only).
    static BUFileStream mBinFiles[kBinFileCount];
};

// Starts as null. It points to the slot table and not to the GLAPIDebug object, so a caller gets
// the slots through it, while the shared state and constants are reached through the class name.
extern APIDebug* gpAPIDebug;
