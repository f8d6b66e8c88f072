// config.cfg and the other profile files: any text reads without fault, and a write changes
// the one key it names: afterwards that key reads as the value written and every other key
// reads as before, in the text and through the file.
// Input: three short lines (section, key, value), then another key's section and name, then
// the file's text.

#include "FuzzCheck.h"
#include "app/ProfileFile.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The value as a read gives it back: no blank at either end, not wrapped in quotes.
bool ReadsBackAsWritten(std::string_view value) {
    constexpr std::string_view kBlank = " \t\r\v\f";
    if (!value.empty() && (kBlank.find(value.front()) != std::string_view::npos ||
                           kBlank.find(value.back()) != std::string_view::npos))
        return false;
    return !(value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
             value.back() == value.front());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzcheck::ScratchFile file("config.cfg");
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(24);
    const std::string key = input.ConsumeRandomLengthString(24);
    const std::string value = input.ConsumeRandomLengthString(40);
    const std::string otherSection = input.ConsumeRandomLengthString(24);
    const std::string otherKey = input.ConsumeRandomLengthString(24);
    const std::string text = input.ConsumeRemainingBytesAsString();

    // Reads as start-up makes them.
    (void)profile::GetString(text, "General", "Caption", "x");
    (void)profile::GetInt(text, "Config", "Language", 0);
    (void)profile::GetInt(text, section, key, -1);
    (void)profile::ParseInteger(value);
    const std::optional<std::string> otherBefore = profile::Find(text, otherSection, otherKey);

    if (!profile::CheckWrite(section, key, value).empty())
        return 0;
    const std::string written = profile::SetString(text, section, key, value);
    if (!(SameName(section, otherSection) && SameName(key, otherKey)))
        FUZZ_CHECK(profile::Find(written, otherSection, otherKey) == otherBefore);
    if (ReadsBackAsWritten(value)) {
        FUZZ_CHECK(profile::Find(written, section, key) == value);
        // Writing the same value again changes nothing.
        FUZZ_CHECK(profile::SetString(written, section, key, value) == written);
    }

    // Through the file: the previous text, one key written, the result as above.
    FUZZ_CHECK(profile::ReplaceFile(file.path(), text).empty());
    FUZZ_CHECK(profile::WriteString(file.path(), section, key, value).empty());
    const profile::FileText back = profile::ReadFile(file.path());
    FUZZ_CHECK(back.exists && back.error.empty() && back.text == written);
    return 0;
}
