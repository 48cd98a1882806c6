// The program-wide barrier: the kernel's expedited private membarrier, which
// interrupts each processor that runs a thread of this program.
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "host_runtime.h"

namespace host {

bool HasProgramBarrier()
{
    // The command must be registered once before it may be used.
    static const bool available = [] {
        const long commands = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
        return commands >= 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0 &&
               syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    }();
    return available;
}

void ProgramBarrier()
{
    syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
}

} // namespace host
