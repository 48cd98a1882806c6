// Making, sizing, resetting and releasing an object's bone buffers: from
// the calling thread's work buffer for one update, or from the heap for
// owners that keep them.
#pragma once

#include "Engine/Animation/Utils/ANBufferSizes.h"

class ANAnimationHandler;
struct ANAnimBuffer;

namespace Buffer {

void GetBufferSizes(ANAnimationHandler& handler, ANBufferSizes& sizes);
// The sizes of a buffer of that many bones and morphs.
void ComputeSizes(unsigned int bones, unsigned int morphs, ANBufferSizes& sizes);
// Lays a new buffer out in block (total bytes, 8-byte aligned): no bone
// changed, every morph unset, weight 1.
ANAnimBuffer* InitFromData(ANAnimationHandler& handler, ANBufferSizes& sizes, unsigned char* block);
// A temporary buffer: from the work buffer when it fits there, else the heap.
ANAnimBuffer* GetBuffer(ANAnimationHandler& handler);
ANAnimBuffer* GetBufferRoot(ANAnimationHandler& handler);
ANAnimBuffer* GetBufferFromMemory(ANAnimationHandler& handler, bool keep);
ANAnimBuffer* GetBufferFromMemory(ANAnimationHandler& handler, bool keep, ANBufferSizes& sizes);
// n buffers in one work-buffer block, each starting on a 16-byte boundary.
// False (out cleared) when the work buffer cannot hold them.
bool GetBuffersFromWork(ANAnimationHandler& handler, ANBufferSizes& sizes, ANAnimBuffer** out, unsigned int n);
void ReleaseBuffersFromWork(ANAnimationHandler& handler, ANBufferSizes& sizes, ANAnimBuffer** buffers, unsigned int n);
// Work-buffer memory goes back to the work buffer, heap memory is freed,
// a buffer of any other owner is left alone.
void ReleaseBuffer(ANAnimBuffer* buffer);
// Every bone takes the skeleton's rest transform; nothing without a skeleton.
void ResetToModel(ANAnimationHandler& handler, ANAnimBuffer* buffer);
void Copy(ANAnimationHandler& handler, ANAnimBuffer& to, const ANAnimBuffer& from);
// The bytes one buffer takes in a block of several.
unsigned int Stride(const ANBufferSizes& sizes);

} // namespace Buffer
