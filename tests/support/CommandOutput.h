// Runs a shell command and gives back what it printed, or empty when it
// cannot be run.
#pragma once

#include <cstdio>
#include <string>

inline std::string CommandOutput(const std::string& command)
{
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {};
    std::string output;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr)
        output += line;
    pclose(pipe);
    return output;
}
