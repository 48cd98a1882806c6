// Play coins, kept as a decimal count in DIR/playcoins of --system; a
// console that never stored one starts with --coins.
#include "nn/pl.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "../host/warn.h"
#include "host/faults.h"
#include "host/host.h"

namespace nn::pl {

namespace {

// Reads and spends coins from a count cached in memory, with the file behind it. The count is
// loaded by Initialize or by the first call that needs it, and each spend is stored before the
// cache changes. The public functions hold the mutex while they use the helpers, which take no
// lock. A fault set for "pl:get" or "pl:use" makes that call fail before it touches anything.
constexpr uint32_t kMaxCoins = 0xFFFF;

struct CoinState {
    std::mutex mutex;
    bool loaded = false;
    uint16_t count = 0;
};

CoinState& Coins()
{
    static CoinState state;
    return state;
}

std::string CoinFile()
{
    return host::Config().systemDir + "/playcoins";
}

// -5 becomes 0, 300 stays and 70000 becomes 65535.
uint16_t Clamp(long long value)
{
    return static_cast<uint16_t>(value < 0 ? 0 : value > kMaxCoins ? kMaxCoins : value);
}

uint16_t LoadCount()
{
    std::ifstream in(CoinFile());
    if (!in) {
        return Clamp(host::Config().coins);
    }
    std::stringstream text;
    text << in.rdbuf();
    const std::string content = text.str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(content.c_str(), &end, 10);
    // No digits leave end at the start, and a number too large sets errno. Text after the digits
    // is accepted, such as the newline StoreCount writes.
    if (end == content.c_str() || errno != 0 || value < 0 || value > kMaxCoins) {
        host::detail::Warn("\"%s\" holds no coin count; starting from %d", CoinFile().c_str(), host::Config().coins);
        return Clamp(host::Config().coins);
    }
    return static_cast<uint16_t>(value);
}

// Written beside and renamed, so the count is never half written.
bool StoreCount(uint16_t count)
{
    // The error is not looked at: without the directory the file cannot open, and the flush below
    // reports it.
    std::error_code error;
    std::filesystem::create_directories(host::Config().systemDir, error);
    const std::string file = CoinFile();
    const std::string temporary = file + ".new";
    {
        // The block closes this file before the rename. A failed write returns early with the old
        // count still in place.
        std::ofstream out(temporary, std::ios::trunc);
        out << count << '\n';
        if (!out.flush()) {
            return false;
        }
    }
    return std::rename(temporary.c_str(), file.c_str()) == 0;
}

void EnsureLoaded(CoinState& coins)
{
    if (!coins.loaded) {
        coins.count = LoadCount();
        coins.loaded = true;
    }
}

} // namespace

inline namespace CTR {

void Initialize()
{
    CoinState& coins = Coins();
    std::lock_guard lock(coins.mutex);
    // Forces a fresh read of the file even when a count is cached.
    coins.loaded = false;
    EnsureLoaded(coins);
}

void Finalize()
{
    CoinState& coins = Coins();
    std::lock_guard lock(coins.mutex);
    // Nothing to save here, since each spend was stored at once. A later call loads the count
    // again.
    coins.loaded = false;
}

bool GetGameCoinCount(uint16_t& count)
{
    if (host::Faults().Check("pl:get")) {
        return false;
    }
    CoinState& coins = Coins();
    std::lock_guard lock(coins.mutex);
    EnsureLoaded(coins);
    count = coins.count;
    return true;
}

bool UseGameCoin(uint16_t& count, uint16_t use)
{
    if (host::Faults().Check("pl:use")) {
        return false;
    }
    CoinState& coins = Coins();
    std::lock_guard lock(coins.mutex);
    EnsureLoaded(coins);
    if (coins.count < use) {
        return false;
    }
    const uint16_t left = static_cast<uint16_t>(coins.count - use);
    // Stored first: if that fails, the cached count and the caller's both stay as they were.
    // Spending 3 of 10 stores 7, then returns it in count.
    if (!StoreCount(left)) {
        host::detail::Warn("cannot store the coin count in \"%s\"", CoinFile().c_str());
        return false;
    }
    coins.count = left;
    count = left;
    return true;
}

} // namespace CTR
} // namespace nn::pl
