// Writes the seed corpus of the street fuzzer: the fixture cities of the
// street data writer, and one cut short.
//   street_fuzz_corpus DIR
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/writer/StreetWaypointWriter.h"

// Exits with 2 when the argument count is wrong, 1 at the first file that can't be written and 0
// once all are. Every seed is built in memory before the first file is opened.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    using romwriter::StreetCityBuilder;
    // Half of a valid 2 by 1 grid, rounded down for an odd size, so the data stops partway.
    std::vector<uint8_t> cut = romwriter::WriteStreetData(StreetCityBuilder::Grid(2, 1));
    cut.resize(cut.size() / 2);
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> seeds = {
        {"grid_3x3", romwriter::WriteStreetData(StreetCityBuilder::Grid(3, 3))},
        {"grid_two_lanes", romwriter::WriteStreetData(StreetCityBuilder::Grid(2, 2, 10.0f, 2))},
        {"t_junction", romwriter::WriteStreetData(StreetCityBuilder::TJunction())},
        {"one_way", romwriter::WriteStreetData(StreetCityBuilder::OneWay())},
        {"cut", cut},
    };
    for (const auto& [name, bytes] : seeds) {
        const std::string path = std::string(argv[1]) + "/" + name + ".bin";
        std::ofstream file(path, std::ios::binary);
        // A failed open leaves the stream failed and makes this write do nothing, so the test
        // below catches a missing folder too.
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
