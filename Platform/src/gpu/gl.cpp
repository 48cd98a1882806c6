// The few GL calls the renderer makes: frame-buffer ids are bookkeeping
// (targets are set through registers), a clear is done by drawing, and the
// error state tells whether the command checker reported anything.
#include "gpu_internal.h"

using namespace gpu::detail;

extern "C" {

void glGenFramebuffers(GLsizei count, GLuint* framebuffers)
{
    Library& lib = Lib();
    std::lock_guard guard(lib.lock);
    for (GLsizei i = 0; i < count; ++i)
        framebuffers[i] = lib.nextFramebuffer++;
}

void glBindFramebuffer(GLenum, GLuint) {}

void glDeleteFramebuffers(GLsizei, const GLuint*) {}

void glClear(GLbitfield) {}

GLenum glGetError()
{
    Library& lib = Lib();
    std::lock_guard guard(lib.lock);
    const bool pending = lib.errorPending;
    lib.errorPending = false;
    return pending ? GL_INVALID_OPERATION : GL_NO_ERROR;
}

} // extern "C"
