#include "app/ProfileFile.h"

#include "files/SafeSave.h"

#include <charconv>
#include <system_error>
#include <vector>

namespace profile {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kBlank = " \t\r\v\f";

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(kBlank);
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(kBlank);
    return s.substr(first, last - first + 1);
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

enum class Kind { Other, Section, Key };

// One line of the text: [begin, contentEnd) is its content without the line end,
// [contentEnd, end) the line end ("\r\n", "\n" or nothing on the last line).
struct Line {
    std::size_t begin = 0;
    std::size_t contentEnd = 0;
    std::size_t end = 0;
    Kind kind = Kind::Other;
    std::string_view name;      // section or key name, trimmed
    std::size_t valueBegin = 0; // key lines: the value's bytes in the text, trimmed
    std::size_t valueEnd = 0;
};

std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        Line line;
        line.begin = pos;
        const std::size_t newline = text.find('\n', pos);
        line.end = newline == std::string_view::npos ? text.size() : newline + 1;
        line.contentEnd = newline == std::string_view::npos ? text.size() : newline;
        if (line.contentEnd > line.begin && text[line.contentEnd - 1] == '\r')
            --line.contentEnd;
        std::size_t contentBegin = line.begin;
        if (line.begin == 0 && text.substr(0, kBom.size()) == kBom)
            contentBegin = kBom.size();
        const std::string_view content =
            text.substr(contentBegin, line.contentEnd - std::min(contentBegin, line.contentEnd));
        const std::string_view trimmed = Trim(content);
        if (!trimmed.empty() && trimmed.front() == '[') {
            const auto close = trimmed.find(']');
            if (close != std::string_view::npos) {
                line.kind = Kind::Section;
                line.name = Trim(trimmed.substr(1, close - 1));
            }
        } else if (const auto equals = content.find('='); equals != std::string_view::npos) {
            line.kind = Kind::Key;
            line.name = Trim(content.substr(0, equals));
            const std::size_t afterEquals = contentBegin + equals + 1;
            const std::string_view rest = text.substr(afterEquals, line.contentEnd - afterEquals);
            const std::string_view value = Trim(rest);
            line.valueBegin =
                value.empty() ? line.contentEnd
                              : afterEquals + static_cast<std::size_t>(value.data() - rest.data());
            line.valueEnd = line.valueBegin + value.size();
        }
        lines.push_back(line);
        pos = line.end;
    }
    return lines;
}

// Index of the first key line section/key, or -1.
long FindKeyLine(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (line.kind == Kind::Section)
            inSection = SameName(line.name, section);
        else if (inSection && line.kind == Kind::Key && SameName(line.name, key))
            return static_cast<long>(i);
    }
    return -1;
}

std::string_view LineEnd(std::string_view text) {
    const auto newline = text.find('\n');
    if (newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r')
        return "\r\n";
    if (newline != std::string_view::npos)
        return "\n";
    return "\r\n";
}

bool HasAny(std::string_view s, std::string_view chars) {
    return s.find_first_of(chars) != std::string_view::npos;
}

} // namespace

std::optional<std::string> Find(std::string_view text, std::string_view section,
                                std::string_view key) {
    const std::vector<Line> lines = SplitLines(text);
    const long index = FindKeyLine(lines, section, key);
    if (index < 0)
        return std::nullopt;
    const Line& line = lines[static_cast<std::size_t>(index)];
    std::string_view value = text.substr(line.valueBegin, line.valueEnd - line.valueBegin);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

std::string GetString(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view defaultValue) {
    std::optional<std::string> value = Find(text, section, key);
    return value ? std::move(*value) : std::string(defaultValue);
}

std::optional<std::int32_t> ParseInteger(std::string_view value) {
    value = Trim(value);
    if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        std::uint32_t hex = 0;
        const char* first = value.data() + 2;
        const char* last = value.data() + value.size();
        const auto [end, error] = std::from_chars(first, last, hex, 16);
        if (error != std::errc() || end != last)
            return std::nullopt;
        return static_cast<std::int32_t>(hex);
    }
    if (!value.empty() && value.front() == '+') {
        value.remove_prefix(1);
        if (!value.empty() && value.front() == '-')
            return std::nullopt;
    }
    std::int32_t number = 0;
    const char* last = value.data() + value.size();
    const auto [end, error] = std::from_chars(value.data(), last, number, 10);
    if (value.empty() || error != std::errc() || end != last)
        return std::nullopt;
    return number;
}

std::int32_t GetInt(std::string_view text, std::string_view section, std::string_view key,
                    std::int32_t defaultValue) {
    const std::optional<std::string> value = Find(text, section, key);
    if (!value)
        return defaultValue;
    return ParseInteger(*value).value_or(defaultValue);
}

std::string CheckWrite(std::string_view section, std::string_view key, std::string_view value) {
    using namespace std::string_view_literals;
    const std::string_view lineBreaks = "\r\n\0"sv;
    if (section.empty() || key.empty())
        return "a section and a key name are needed";
    if (HasAny(section, lineBreaks) || HasAny(key, lineBreaks) || HasAny(value, lineBreaks))
        return "a name or value holds a line break";
    if (Trim(section) != section || Trim(key) != key)
        return "a name begins or ends with a space";
    if (HasAny(section, "]"))
        return "the section name holds ']'";
    if (HasAny(key, "=") || key.front() == '[')
        return "the key name holds '=' or begins with '['";
    return {};
}

std::string SetString(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value) {
    const std::vector<Line> lines = SplitLines(text);
    const std::string_view eol = LineEnd(text);
    std::string result;
    result.reserve(text.size() + section.size() + key.size() + value.size() + 8);

    if (const long index = FindKeyLine(lines, section, key); index >= 0) {
        const Line& line = lines[static_cast<std::size_t>(index)];
        result.append(text.substr(0, line.valueBegin));
        result.append(value);
        result.append(text.substr(line.valueEnd));
        return result;
    }

    const std::string keyLine = std::string(key) + "=" + std::string(value);
    // After the last non-blank line of the first section of that name.
    long anchor = -1;
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (line.kind == Kind::Section) {
            if (anchor >= 0)
                break;
            inSection = SameName(line.name, section);
        }
        const std::size_t from =
            line.begin == 0 && text.substr(0, kBom.size()) == kBom ? kBom.size() : line.begin;
        const bool blank =
            from >= line.contentEnd || Trim(text.substr(from, line.contentEnd - from)).empty();
        if (inSection && !blank)
            anchor = static_cast<long>(i);
    }
    // A text that ends without its line feed: a lone carriage return there is completed.
    const std::string_view endingEol =
        !text.empty() && text.back() == '\r' ? std::string_view("\n") : eol;
    if (anchor >= 0) {
        const Line& line = lines[static_cast<std::size_t>(anchor)];
        result.append(text.substr(0, line.end));
        if (line.end == line.begin || text[line.end - 1] != '\n') { // the last line, no line feed
            result.append(endingEol);
            result.append(keyLine);
        } else {
            result.append(keyLine);
            result.append(eol);
        }
        result.append(text.substr(line.end));
        return result;
    }

    result.append(text);
    if (!text.empty() && text.back() != '\n')
        result.append(endingEol);
    result.append("[").append(section).append("]").append(eol);
    result.append(keyLine).append(eol);
    return result;
}

FileText ReadFile(const std::filesystem::path& path) {
    FileText file;
    files::ReadResult read = files::ReadRegularFile(path, kMaxFileSize + 1);
    if (read.status == files::ReadResult::Status::Missing)
        return file;
    file.exists = true;
    if (read.status == files::ReadResult::Status::Refused)
        file.error = read.error;
    else if (read.size > kMaxFileSize || read.bytes.size() > kMaxFileSize)
        file.error = "it is larger than " + std::to_string(kMaxFileSize) + " bytes";
    else
        file.text = std::move(read.bytes);
    return file;
}

std::string ReplaceFile(const std::filesystem::path& path, std::string_view text) {
    return files::SafeSave(path, text);
}

std::string WriteString(const std::filesystem::path& path, std::string_view section,
                        std::string_view key, std::string_view value) {
    if (std::string error = CheckWrite(section, key, value); !error.empty())
        return error;
    const FileText file = ReadFile(path);
    if (!file.error.empty())
        return path.string() + ": " + file.error;
    return ReplaceFile(path, SetString(file.text, section, key, value));
}

} // namespace profile
