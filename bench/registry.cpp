// Reads and writes of single settings, each its own transaction as the programs do them.
// Usage: bench_registry [count]   (uses a temporary store; prints figures, asserts nothing)

#include "platform/registry/Registry.h"

#include "shared/GlobalConsts.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Seconds since `since` as a double from the steady clock, so each timed loop is measured as its
// end minus its start.
double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv) {
    // Operations per timed loop, 20000 unless the first argument gives another count.
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    // mkdtemp replaces the XXXXXX in place with a unique suffix, so `dir` then names the folder it
    // made; on failure it returns null and the program exits with 1.
    char dir[] = "/tmp/tandrel-bench-XXXXXX";
    if (!mkdtemp(dir))
        return 1;
    const std::string file = std::string(dir) + "/registry.sqlite";
    const std::string root(tandrel::kRootKey);
    const std::string host = root + "\\connect\\ftp.example.org";
    {
        platform::Registry reg(file);
        // The initial integers and 200 host keys are written before any timing, so the timed calls
        // run against a store that already holds entries.
        for (const auto& v : tandrel::kInitialIntegers)
            reg.writeInt(root, v.name, v.value);
        for (int h = 0; h < 200; ++h)
            reg.writeString(root + "\\connect\\host" + std::to_string(h), "port", "21");

        auto t = Clock::now();
        // i % 50 cycles over 50 names, so after the first 50 calls every write replaces an
        // existing value; with 20000 writes each name is written 400 times.
        for (int i = 0; i < count; ++i)
            reg.writeInt(host, "value" + std::to_string(i % 50), i);
        double w = seconds(t);

        t = Clock::now();
        long long sum = 0;
        for (int i = 0; i < count; ++i)
            sum += reg.readInt(root, "NoopInterval");
        double r = seconds(t);

        t = Clock::now();
        for (int i = 0; i < count; ++i)
            sum += static_cast<long long>(reg.readString(host, "value7").size());
        double rs = seconds(t);

        // What an accessor pays when it opens its own connection for every call.
        const int opens = count / 10;
        t = Clock::now();
        // A Registry is built, read once and destroyed in each iteration, so its opening and
        // closing fall inside the timing.
        for (int i = 0; i < opens; ++i)
            sum += platform::Registry(file).readInt(root, "ThreadCount");
        double ro = seconds(t);

        std::printf("registry: %d operations each, one transaction per call\n", count);
        // Each line prints calls per second and microseconds per call; for example, 20000 writes
        // in 0.5 s print 40000 /s and 25.00 us each.
        std::printf("  writeInt (host key, 4 levels deep): %9.0f /s  %7.2f us each\n", count / w,
                    1e6 * w / count);
        std::printf("  readInt (root key):                 %9.0f /s  %7.2f us each\n", count / r,
                    1e6 * r / count);
        std::printf("  readString (host key):              %9.0f /s  %7.2f us each\n", count / rs,
                    1e6 * rs / count);
        std::printf("  open + readInt + close:             %9.0f /s  %7.2f us each\n", opens / ro,
                    1e6 * ro / opens);
        // The sum of every read is used here, and only when it equals 42 is an empty line printed.
        if (sum == 42)
            std::puts("");
    }
    // The inner block has already destroyed the Registry, so the folder and its store file are
    // removed after the store is closed.
    std::filesystem::remove_all(dir);
    return 0;
}
