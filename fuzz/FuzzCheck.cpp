#include "FuzzCheck.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace fuzzcheck {

namespace {
std::filesystem::path MakeFolder() {
    // Memory-backed where there is one: the loaders run millions of times.
    std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    if (const char* tmp = std::getenv("NOVAGATE_FUZZ_TMP"))
        base = tmp;
    std::string pattern = base + "/novagate-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    return pattern;
}
} // namespace

ScratchFile::ScratchFile(const std::string& name) : folder_(MakeFolder()), path_(folder_ / name) {}

ScratchFile::~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

const std::filesystem::path& ScratchFile::Write(std::span<const std::uint8_t> bytes) {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
        std::fclose(f) != 0) {
        std::perror(path_.c_str());
        std::abort();
    }
    return path_;
}

} // namespace fuzzcheck
