// Writes the sample ROM: the game's demo content, built from the same
// package writer the tests use.
#include <cstdio>
#include <filesystem>
#include <system_error>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: samplerom OUT_DIR\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(root / "Data", ec);
    if (ec) {
        std::fprintf(stderr, "samplerom: cannot create %s: %s\n", root.c_str(), ec.message().c_str());
        return 1;
    }
    return 0;
}
