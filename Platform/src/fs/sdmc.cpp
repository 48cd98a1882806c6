// SD card presence: a card is in when --sd names an existing folder, the
// script has not pulled it and no "sd:remove" fault is armed.
#include <sys/stat.h>

#include <atomic>

#include "fs_internal.h"
#include "host/faults.h"
#include "host/host.h"
#include "nn/fs.h"

namespace nn::fs {

namespace {

std::atomic<bool>& ScriptRemoved()
{
    static std::atomic<bool> removed{false};
    return removed;
}

} // namespace

bool IsSdmcInserted()
{
    if (ScriptRemoved().load() || host::Faults().IsArmed("sd:remove")) {
        return false;
    }
    const std::string& dir = host::Config().sdDir;
    struct stat info {};
    return !dir.empty() && stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace detail {

void SetSdInserted(bool inserted)
{
    ScriptRemoved().store(!inserted);
}

void SdReset()
{
    ScriptRemoved().store(false);
}

} // namespace detail
} // namespace nn::fs
