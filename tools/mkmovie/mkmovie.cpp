// Writes a test movie in the host's movie container: pictures of changing
// solid colours at 30 a second and a tone.
//
//   mkmovie OUT [--size WxH] [--pictures N] [--rate HZ] [--channels N] [--no-timeline]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/writer/MovieWriter.h"

namespace {

bool ParseNumber(const char* text, uint32_t& value)
{
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text, &end, 10);
    // The whole text has to be a number: an empty text leaves end at its start, and "30x" leaves
    // it at the x. The range test matters where unsigned long is wider than 32 bits.
    if (end == text || *end != '\0' || parsed > 0xFFFFFFFFul)
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

bool ParseSize(const char* text, uint32_t& width, uint32_t& height)
{
    unsigned w = 0;
    unsigned h = 0;
    char tail = 0;
    // The extra %c catches trailing text: "320x240" fills two fields and passes, "320x240p" fills
    // three and "320" only one, so both are refused.
    if (std::sscanf(text, "%ux%u%c", &w, &h, &tail) != 2)
        return false;
    width = w;
    height = h;
    return true;
}

int Usage()
{
    std::fprintf(stderr, "usage: mkmovie OUT [--size WxH] [--pictures N] [--rate HZ] [--channels N] "
                         "[--no-timeline]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    romwriter::TestMovieParams params;
    for (int i = 2; i < argc; ++i) {
        // An option that needs a value but stands last matches no branch below and ends in the
        // usage message.
        const bool hasValue = i + 1 < argc;
        bool ok = true;
        if (std::strcmp(argv[i], "--size") == 0 && hasValue)
            ok = ParseSize(argv[++i], params.width, params.height);
        else if (std::strcmp(argv[i], "--pictures") == 0 && hasValue)
            ok = ParseNumber(argv[++i], params.pictures);
        else if (std::strcmp(argv[i], "--rate") == 0 && hasValue)
            ok = ParseNumber(argv[++i], params.sampleRate);
        else if (std::strcmp(argv[i], "--channels") == 0 && hasValue)
            ok = ParseNumber(argv[++i], params.channels);
        else if (std::strcmp(argv[i], "--no-timeline") == 0)
            params.timeline = false;
        else
            ok = false;
        if (!ok)
            return Usage();
    }
    // Tested after the loop, so the limits hold for defaults and options in any mix. Both sides
    // must be even and from 2 to 1024.
    if (params.width == 0 || params.height == 0 || params.width % 2 != 0 || params.height % 2 != 0 ||
        params.width > 1024 || params.height > 1024 || params.channels > 2 || params.sampleRate == 0) {
        std::fprintf(stderr, "mkmovie: bad size, channel count or rate\n");
        return 2;
    }
    // The movie is built before the file is opened, so refused arguments leave an existing OUT
    // untouched.
    const romwriter::Bytes movie = romwriter::MakeTestMovie(params);
    FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(movie.data(), 1, movie.size(), out) == movie.size();
    // fclose runs whether or not the write succeeded, and a failed flush of buffered data counts
    // as a write error.
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "mkmovie: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
