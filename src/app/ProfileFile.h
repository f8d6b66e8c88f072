#pragma once
// INI-style profile files with the Windows rules: "[Section]" lines open sections, "key=value"
// lines follow; section and key names compare without regard to ASCII letter case; a missing
// file, section or key reads as the caller's default; a write changes that one key and keeps
// every other byte of the file. Texts are bytes; decoding them is the caller's business.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace profile {

// The value of section/key in a file's text, trimmed, one pair of surrounding quotes removed.
// The first section of that name holding the key wins, and in it the first such key.
std::optional<std::string> Find(std::string_view text, std::string_view section,
                                std::string_view key);

std::string GetString(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view defaultValue);

// Decimal with an optional sign, or hexadecimal after "0x"/"0X" (up to 32 bits, taken as the
// two's complement value); anything else, or a decimal outside 32 bits, is not a number.
std::optional<std::int32_t> ParseInteger(std::string_view value);

std::int32_t GetInt(std::string_view text, std::string_view section, std::string_view key,
                    std::int32_t defaultValue);

// Why section/key/value cannot be written (a line break, a '=' in the key, ...); empty when
// they can.
std::string CheckWrite(std::string_view section, std::string_view key, std::string_view value);

// The text with section/key set to value: the key's value is replaced in place, or the key is
// added at the end of its section, or the section is added at the end of the text. Every other
// byte stays as it was. New lines use the text's own line ends (CRLF in a new file).
// Precondition: CheckWrite(section, key, value) is empty.
std::string SetString(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value);

// Reading and writing files.
inline constexpr std::uintmax_t kMaxFileSize = 4 * 1024 * 1024;

struct FileText {
    bool exists = false;
    std::string text;
    std::string error; // the file exists but could not be read; text is then empty
};

FileText ReadFile(const std::filesystem::path& path);

// Only a regular file is read: a named pipe or a device in its place is an error, not a hang.
// Writes go through the shared safe save (files/SafeSave.h), so the previous file survives any
// failure. Returns the error, empty on success.
std::string ReplaceFile(const std::filesystem::path& path, std::string_view text);

// ReadFile + SetString + ReplaceFile. A file that exists but cannot be read is left alone.
std::string WriteString(const std::filesystem::path& path, std::string_view section,
                        std::string_view key, std::string_view value);

} // namespace profile
