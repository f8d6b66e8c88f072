#pragma once
// What every fuzz target shares: a failed invariant aborts with a line saying which, so the
// fuzzer keeps the input as a crash; file loaders read their input from a scratch file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

namespace fuzzcheck {

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
    std::abort();
}

inline std::span<const std::uint8_t> Bytes(const std::uint8_t* data, std::size_t size) {
    return {data, size};
}

// A scratch folder of its own for this process, removed at exit. Files named there get the
// fuzzer's input as their whole content.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& name);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Replaces the file's content; aborts when the scratch folder cannot be written.
    const std::filesystem::path& Write(std::span<const std::uint8_t> bytes);
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path Beside(const std::string& name) const { return folder_ / name; }

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
};

} // namespace fuzzcheck

// Aborts the run (a finding) when the condition does not hold.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::fuzzcheck::Fail(#condition, __FILE__, __LINE__);                                     \
    } while (false)
