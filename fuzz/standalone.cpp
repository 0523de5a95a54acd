// Runs a fuzz target once over given files and folders of inputs, for compilers without
// libFuzzer: the seed corpus becomes a regression test.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// Weak, so a target that does not define it still links and leaves the address null, which main
// tests before calling.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace fs = std::filesystem;

// False means only that the file could not be opened. A failed check inside a target aborts the
// whole process, so the inputs after it do not run.
static bool runFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    return true;
}

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    int inputs = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        const fs::path arg = argv[i];
        if (fs::is_directory(arg)) {
            // runFile stands before ok in the expression, so one unreadable file does not
            // short-circuit the inputs after it.
            for (const auto &e : fs::recursive_directory_iterator(arg))
                if (e.is_regular_file()) ok = runFile(e.path()) && ok, ++inputs;
        } else {
            ok = runFile(arg) && ok;
            ++inputs;
        }
    }
    std::printf("%d inputs run\n", inputs);
    // Zero inputs count as failure, so an empty corpus folder cannot pass.
    return ok && inputs > 0 ? 0 : 1;
}
