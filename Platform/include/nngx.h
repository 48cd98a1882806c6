// The GPU library: memory callbacks, command lists, display buffers,
// transfers and the v-sync callback, plus the few GL calls the renderer
// makes. On the host, command lists run synchronously when they are run:
// 3D commands are parsed into a register state and every indexed draw is
// recorded and checked (host/gpu.h), clears of the viewport are carried out,
// memory fills, transfers and block copies are executed byte for byte, and
// swapped display buffers go to the frame dumper.
//
// Addresses: device memory and the two VRAM banks are mapped below 2 GiB,
// physical address = virtual address, so every GPU address fits 32 bits.
#pragma once

#include <cstdint>

typedef unsigned int GLenum;
typedef unsigned int GLuint;
typedef int GLint;
typedef int GLsizei;
typedef unsigned int GLbitfield;
typedef unsigned char GLboolean;
typedef void GLvoid;

// Memory areas of the allocator callbacks and the VRAM queries.
constexpr GLenum NNGX_AREA_DEVICE_MEMORY = 0x10000;
constexpr GLenum NNGX_AREA_VRAM_A = 0x20000;
constexpr GLenum NNGX_AREA_VRAM_B = 0x30000;
// What an allocation is for.
constexpr GLenum NNGX_PURPOSE_TEXTURE = 0x101;
constexpr GLenum NNGX_PURPOSE_VERTEX = 0x102;
constexpr GLenum NNGX_PURPOSE_RENDER_BUFFER = 0x103;
constexpr GLenum NNGX_PURPOSE_DISPLAY_BUFFER = 0x104;
constexpr GLenum NNGX_PURPOSE_COMMAND_BUFFER = 0x105;

// Displays: the upper screen's left and right eye and the lower screen;
// NNGX_DISPLAY_BOTH swaps all of them.
constexpr GLenum NNGX_DISPLAY_UPPER = 0x400;
constexpr GLenum NNGX_DISPLAY_LOWER = 0x401;
constexpr GLenum NNGX_DISPLAY_BOTH = 0x402;
constexpr GLenum NNGX_DISPLAY_UPPER_RIGHT = 0x410;
// Display modes.
constexpr GLenum NNGX_DISPLAY_MODE_NORMAL = 0x700;
constexpr GLenum NNGX_DISPLAY_MODE_STEREO = 0x702;
// Display-buffer parameter: the buffer's address.
constexpr GLenum NNGX_DISPLAYBUFFER_ADDRESS = 0x600;
// Transfer anti-aliasing mode: none.
constexpr GLenum NNGX_ANTIALIAS_NONE = 0x500;

// Command-list parameters.
constexpr GLenum NNGX_CMDLIST_RUN_MODE = 0x200;      // stored
constexpr GLenum NNGX_CMDLIST_USED_BYTES = 0x202;    // bytes of 3D commands written
constexpr GLenum NNGX_CMDLIST_USED_REQUESTS = 0x203; // requests recorded
constexpr GLenum NNGX_CMDLIST_TOP_ADDRESS = 0x206;   // start of the command memory
constexpr GLenum NNGX_CMDLIST_WRITE_ADDRESS = 0x208; // where the next command word goes

// Pixel formats of display buffers and transfers.
constexpr GLenum NNGX_FORMAT_RGBA4 = 0x8056;
constexpr GLenum NNGX_FORMAT_RGB5_A1 = 0x8057;
constexpr GLenum NNGX_FORMAT_RGBA8 = 0x8058;
constexpr GLenum NNGX_FORMAT_RGB8 = 0x8051;
constexpr GLenum NNGX_FORMAT_RGB565 = 0x8D62;

// GL values the renderer uses.
constexpr GLenum GL_NO_ERROR = 0;
constexpr GLenum GL_INVALID_OPERATION = 0x0502;
constexpr GLenum GL_FRAMEBUFFER = 0x8D40;
constexpr GLbitfield GL_DEPTH_BUFFER_BIT = 0x100;

extern "C" {

typedef GLvoid* (*nngxAllocator)(GLenum area, GLenum purpose, GLuint name, GLsizei size);
typedef void (*nngxDeallocator)(GLenum area, GLenum purpose, GLuint name, GLvoid* address);
typedef void (*nngxVSyncCallback)(GLenum display);

// Maps the VRAM banks and keeps the callbacks through which the library
// takes its own memory (command lists, display buffers). False when the
// library is already initialised or the banks cannot be mapped.
GLboolean nngxInitialize(nngxAllocator allocator, nngxDeallocator deallocator);
// Frees every list and display buffer still held and unmaps the banks.
void nngxFinalize();
GLuint nngxGetVramStartAddr(GLenum area);
GLuint nngxGetVramEndAddr(GLenum area);
// The physical address of device memory or VRAM; 0 for anything else.
GLuint nngxGetPhysicalAddr(uintptr_t address);
// Writes the CPU cache back over a range the GPU will read.
void nngxUpdateBuffer(const GLvoid* buffer, GLsizei size);

void nngxSetVSyncCallback(GLenum display, nngxVSyncCallback callback);
void nngxSetDisplayMode(GLenum mode);
GLboolean nngxIsStereoVisionAllowed();
void nngxStartLcdDisplay();

void nngxGenDisplaybuffers(GLsizei count, GLuint* buffers);
void nngxDeleteDisplaybuffers(GLsizei count, GLuint* buffers);
void nngxActiveDisplay(GLenum display);
void nngxDisplayEnv(GLint x, GLint y);
void nngxBindDisplaybuffer(GLuint buffer);
void nngxDisplaybufferStorage(GLenum format, GLsizei width, GLsizei height, GLenum area);
void nngxGetDisplaybufferParameteri(GLenum parameter, GLint* value);
void nngxSwapBuffers(GLenum display);

void nngxGenCmdlists(GLsizei count, GLuint* lists);
void nngxDeleteCmdlists(GLsizei count, const GLuint* lists);
void nngxBindCmdlist(GLuint list);
// Command memory in bytes (taken through the allocator) and room for
// requestCount requests.
void nngxCmdlistStorage(GLsizei bytes, GLsizei requestCount);
void nngxSetCmdlistParameteri(GLenum parameter, GLint value);
void nngxGetCmdlistParameteri(GLenum parameter, GLint* value);
void nngxClearCmdlist();
// Moves the write position over words the caller wrote there itself.
void nngxMoveCommandbufferPointer(GLint bytes);
// Closes the 3D commands written since the last flush into one request.
void nngxFlush3DCommand();
// Copies a block of 3D commands to the write position.
void nngxAdd3DCommand(const GLvoid* commands, GLsizei bytes, GLboolean copy);
// Runs a block of 3D commands in place; it ends with its own end marker.
void nngxAdd3DCommandNoCacheFlush(const GLvoid* commands, GLsizei bytes);
// Jumps into requestCount requests of another list, from request firstRequest.
void nngxUseSavedCmdlist(GLuint list, GLuint byteOffset, GLsizei bytes, GLuint firstRequest, GLsizei requestCount,
                         GLbitfield stateMask, GLboolean copy);
void nngxAddMemoryFillCommand(GLvoid* start0, GLsizei size0, GLuint value0, GLsizei width0, GLvoid* start1,
                              GLsizei size1, GLuint value1, GLsizei width1);
// Tiled (block) picture to a linear one, cropped to the destination's size.
void nngxAddB2LTransferCommand(const GLvoid* source, GLsizei sourceWidth, GLsizei sourceHeight, GLenum sourceFormat,
                               GLvoid* destination, GLsizei destinationWidth, GLsizei destinationHeight,
                               GLenum destinationFormat, GLenum antialias, GLboolean flipY, GLsizei blockSize);
// Copies total bytes in units: sourceUnit bytes read then sourceGap skipped,
// destinationUnit bytes written then destinationGap skipped (unit 0: one run).
void nngxAddBlockImageCopyCommand(const GLvoid* source, GLsizei sourceUnit, GLsizei sourceGap, GLvoid* destination,
                                  GLsizei destinationUnit, GLsizei destinationGap, GLsizei total);
// Runs the bound list now; the host's GPU is done when it returns.
void nngxRunCmdlist();
void nngxStopCmdlist();
void nngxWaitCmdlistDone();

void glGenFramebuffers(GLsizei count, GLuint* framebuffers);
void glBindFramebuffer(GLenum target, GLuint framebuffer);
void glDeleteFramebuffers(GLsizei count, const GLuint* framebuffers);
void glClear(GLbitfield mask);
// GL_NO_ERROR, or GL_INVALID_OPERATION when the command checker reported a
// problem since the last call.
GLenum glGetError();

} // extern "C"
