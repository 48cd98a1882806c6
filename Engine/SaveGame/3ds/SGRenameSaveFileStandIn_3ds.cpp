// Stand-in: see SGRenameSaveFileStandIn.h.
#include "Engine/SaveGame/3ds/SGRenameSaveFileStandIn.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "host_runtime.h"
#include "nn/fs.h"

namespace {

constexpr char16_t kArchivePrefix[] = u"data:/";

// The file name of a "data:/NAME" path; false for anything else.
bool GetRootFileName(const char16_t* path, std::string& name)
{
    // The array's size counts its terminator: 7 characters less 1 gives 6.
    const size_t prefixLength = sizeof(kArchivePrefix) / sizeof(char16_t) - 1;
    // A path shorter than the prefix differs at its terminator, so nothing behind it is read.
    for (size_t i = 0; i < prefixLength; ++i) {
        if (path[i] != kArchivePrefix[i])
            return false;
    }
    name.clear();
    for (const char16_t* c = path + prefixLength; *c != u'\0'; ++c) {
        // Only printable ASCII passes, which makes the narrowing below exact; without separators
        // the name cannot lead into another folder.
        if (*c < u' ' || *c > u'~' || *c == u'/' || *c == u'\\')
            return false;
        name.push_back(static_cast<char>(*c));
    }
    return !name.empty() && name != "." && name != "..";
}

} // namespace

nn::Result SGRenameSaveFileStandIn::Replace(const char16_t* currentPath, const char16_t* newPath)
{
    std::string from;
    std::string to;
    if (!GetRootFileName(currentPath, from) || !GetRootFileName(newPath, to))
        return nn::fs::ResultNotFound();
    const std::string& folder = host::SaveFolder();
    if (std::rename((folder + "/" + from).c_str(), (folder + "/" + to).c_str()) == 0)
        return nn::ResultSuccess();
    // Must directly follow the rename, whose errno it reads: a missing file is told apart from
    // other failures.
    return errno == ENOENT ? nn::fs::ResultNotFound() : nn::fs::ResultNotAccessible();
}
