// Intel HEX reader for slot 1. Two passes over the file: the first checks every record, writes
// the log and finds where the data lies, the second places the bytes, so a bad file never
// leaves a half-filled slot. Records may come in any address order (converters write them so);
// the image starts at the lowest address, and only data given twice for one address is refused.

#include "firmware/FirmwareImage.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace firmware {

namespace {

constexpr std::size_t kMaxRecordBytes = 5 + 255;              // count, address, type, data, sum
constexpr std::size_t kMaxWord = 1 + 2 * kMaxRecordBytes + 1; // one more shows "too long"
constexpr std::size_t kLogFlushSize = 64 * 1024;

// Whitespace-delimited words of a text file, read through a fixed buffer.
class WordReader {
public:
    explicit WordReader(std::FILE* f) : f_(f) {}

    // The next word and the line it starts on; a word longer than kMaxWord comes back cut to
    // kMaxWord characters (the caller sees it as too long). False at the end of the file.
    bool Next(std::string_view& word, std::size_t& line) {
        int c = Get();
        while (c != EOF && IsSpace(c))
            c = Get();
        if (c == EOF)
            return false;
        line = line_;
        std::size_t n = 0;
        while (c != EOF && !IsSpace(c)) {
            if (n < word_.size())
                word_[n++] = static_cast<char>(c);
            c = Get();
        }
        word = {word_.data(), n};
        return true;
    }

private:
    static bool IsSpace(int c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }
    int Get() {
        if (pos_ == len_) {
            len_ = std::fread(buffer_.data(), 1, buffer_.size(), f_);
            pos_ = 0;
            if (len_ == 0)
                return EOF;
        }
        const auto c = static_cast<unsigned char>(buffer_[pos_++]);
        if (c == '\n')
            ++line_;
        return c;
    }

    std::FILE* f_;
    std::array<char, 65536> buffer_{};
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    std::size_t line_ = 1;
    std::array<char, kMaxWord> word_{};
};

constexpr std::array<std::uint8_t, 256> MakeHexDigits() {
    std::array<std::uint8_t, 256> t{};
    t.fill(0xFF);
    for (int c = 0; c < 10; ++c)
        t['0' + c] = static_cast<std::uint8_t>(c);
    for (int c = 0; c < 6; ++c) {
        t['A' + c] = static_cast<std::uint8_t>(10 + c);
        t['a' + c] = static_cast<std::uint8_t>(10 + c);
    }
    return t;
}
constexpr std::array<std::uint8_t, 256> kHexDigits = MakeHexDigits();

constexpr char kUpperHex[] = "0123456789ABCDEF";

void AppendHex2(std::string& out, unsigned value) {
    out += kUpperHex[(value >> 4) & 0xF];
    out += kUpperHex[value & 0xF];
}

std::string Hex2(unsigned value) {
    std::string s;
    AppendHex2(s, value);
    return s;
}

// Collects log lines and hands them on in large batches.
class LogBatch {
public:
    explicit LogBatch(const LogLines* sink) : sink_(sink) {
        if (sink_)
            text_.reserve(kLogFlushSize + 1024);
    }
    ~LogBatch() { Flush(); }
    std::string* Line() { return sink_ ? &text_ : nullptr; }
    void EndLine() {
        text_ += '\n';
        if (text_.size() >= kLogFlushSize)
            Flush();
    }
    void Add(std::string_view line) {
        if (!sink_)
            return;
        text_ += line;
        EndLine();
    }
    void Flush() {
        if (!sink_ || text_.empty())
            return;
        text_.pop_back(); // the last '\n'
        (*sink_)(text_);
        text_.clear();
    }

private:
    const LogLines* sink_;
    std::string text_;
};

struct Record {
    std::array<std::uint8_t, kMaxRecordBytes> bytes{};
    std::uint8_t count = 0;
    std::uint16_t address = 0;
    std::uint8_t type = 0;
    std::uint8_t checksum = 0;
    unsigned sum = 0; // of everything before the checksum byte, mod 256

    std::span<const std::uint8_t> Data() const { return {bytes.data() + 4, count}; }
};

// Decodes ":" + hex pairs; false when the word is not a complete record.
bool DecodeRecord(std::string_view word, Record& r) {
    if (word.size() < 11 || word.size() > 1 + 2 * kMaxRecordBytes || (word.size() - 1) % 2 != 0)
        return false;
    const std::size_t n = (word.size() - 1) / 2;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t hi = kHexDigits[static_cast<unsigned char>(word[1 + 2 * i])];
        const std::uint8_t lo = kHexDigits[static_cast<unsigned char>(word[2 + 2 * i])];
        if (hi > 15 || lo > 15)
            return false;
        r.bytes[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    r.count = r.bytes[0];
    if (n != static_cast<std::size_t>(r.count) + 5)
        return false;
    r.address = static_cast<std::uint16_t>(r.bytes[1] << 8 | r.bytes[2]);
    r.type = r.bytes[3];
    r.checksum = r.bytes[4 + r.count];
    unsigned sum = 0;
    for (std::size_t i = 0; i < 4u + r.count; ++i)
        sum += r.bytes[i];
    r.sum = sum & 0xFF;
    return true;
}

enum class Pass { Check, Place };

std::string LineError(std::size_t line, std::string_view what) {
    return "HEX error at line " + std::to_string(line) + ": " + std::string(what);
}

struct PassResult {
    bool ok = false;
    std::string error;
    std::int64_t origin = 0; // lowest data address: image offset 0
    std::int64_t extent = 0; // image length: highest end - origin
};

// The address ranges the data records cover, each with the line that gave it; neighbours in
// file order are joined, so an ordinary file gives a handful of ranges.
struct Range {
    std::int64_t begin;
    std::int64_t end;
    std::size_t line;
};

void AddRange(std::vector<Range>& ranges, std::int64_t begin, std::int64_t end, std::size_t line) {
    if (!ranges.empty() && ranges.back().end == begin)
        ranges.back().end = end;
    else
        ranges.push_back({begin, end, line});
}

// Sorts the ranges; the error names the two lines of the first overlap, empty when none.
std::string FindOverlap(std::vector<Range>& ranges) {
    std::sort(ranges.begin(), ranges.end(),
              [](const Range& a, const Range& b) { return a.begin < b.begin; });
    for (std::size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i].begin < ranges[i - 1].end)
            return LineError(std::max(ranges[i].line, ranges[i - 1].line),
                             "data overlaps the data of line " +
                                 std::to_string(std::min(ranges[i].line, ranges[i - 1].line)));
    return {};
}

// Check: validates every record, logs, and finds origin and extent. Place: writes the records
// into the slot at their address less `checked.origin`, never past `checked.extent`.
PassResult RunPass(std::FILE* f, Pass pass, std::span<std::uint8_t> slot, std::int64_t maxLength,
                   const PassResult& checked, const LogLines* log) {
    LogBatch batch(pass == Pass::Check ? log : nullptr);
    PassResult result;
    auto fail = [&](std::string line) {
        batch.Add(line);
        result.error = std::move(line);
        return result;
    };

    WordReader reader(f);
    std::string_view word;
    std::size_t line = 0;
    Record r;
    std::int64_t upper = 0; // extended address, already shifted
    std::vector<Range> ranges;
    while (reader.Next(word, line)) {
        if (word.front() != ':')
            continue; // not a record: skipped, as stray words always were
        if (!DecodeRecord(word, r))
            return fail(LineError(line, "not a valid record"));
        if (r.type > 5)
            return fail(LineError(line, "record type " + Hex2(r.type)));

        if (r.type == 0 && r.count > 0 && pass == Pass::Check) {
            std::string* text = batch.Line();
            unsigned running = (r.bytes[0] + r.bytes[1] + r.bytes[2] + r.bytes[3]) & 0xFF;
            for (std::uint8_t b : r.Data()) {
                running = (running + b) & 0xFF;
                if (text) {
                    AppendHex2(*text, b);
                    AppendHex2(*text, running);
                    batch.EndLine();
                }
            }
            batch.Add("文件校验" + Hex2(running));
        }
        if (((r.sum + r.checksum) & 0xFF) != 0)
            return fail("文件校验错误" + Hex2(r.checksum) + Hex2(r.sum));

        switch (r.type) {
        case 0: {
            if (r.count == 0)
                break;
            const std::int64_t absolute = upper + r.address;
            if (pass == Pass::Check) {
                AddRange(ranges, absolute, absolute + r.count, line);
                // Separate ranges that do not overlap cover a byte each at least.
                if (ranges.size() > static_cast<std::size_t>(maxLength))
                    return fail(LineError(line, "image larger than " + std::to_string(maxLength) +
                                                    " bytes"));
                break;
            }
            const std::int64_t at = absolute - checked.origin;
            if (at >= 0 && at + r.count <= checked.extent) {
                const auto data = r.Data();
                std::copy(data.begin(), data.end(), slot.begin() + at);
            }
            break;
        }
        case 1:
            if (pass == Pass::Check && !ranges.empty()) {
                if (std::string overlap = FindOverlap(ranges); !overlap.empty())
                    return fail(std::move(overlap));
                result.origin = ranges.front().begin;
                for (const Range& range : ranges)
                    result.extent = std::max(result.extent, range.end - result.origin);
                if (result.extent > maxLength)
                    return fail("HEX error: the data spans " + std::to_string(result.extent) +
                                " bytes, an image holds at most " + std::to_string(maxLength));
            }
            result.ok = true;
            return result;
        case 2: // extended segment address: paragraphs of 16 bytes
        case 4: // extended linear address: the upper 16 bits
            if (r.count != 2)
                return fail(LineError(line, "not a valid record"));
            upper = static_cast<std::int64_t>(r.bytes[4] << 8 | r.bytes[5])
                    << (r.type == 2 ? 4 : 16);
            break;
        default: // 3 and 5: start addresses, nothing to place
            break;
        }
    }
    return fail("HEX error: no end record");
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

HexResult HexFileCheck(const std::filesystem::path& file, std::span<std::uint8_t> slot,
                       const LogLines& log) {
    HexResult result;
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(file.c_str(), "rb"));
    if (!f) {
        result.error = kFailToOpen;
        return result;
    }
    result.opened = true;
    const std::int64_t maxLength =
        std::min<std::int64_t>(kMaxImageLength, static_cast<std::int64_t>(slot.size()) - kCrcSize);
    const PassResult check = RunPass(f.get(), Pass::Check, slot, maxLength, PassResult{}, &log);
    if (!check.ok) {
        result.error = check.error;
        return result;
    }
    std::rewind(f.get());
    std::fill_n(slot.begin(), check.extent, std::uint8_t{0xFF}); // gaps read as erased flash
    const PassResult place = RunPass(f.get(), Pass::Place, slot, maxLength, check, nullptr);
    result.slotChanged = true;
    if (!place.ok) {
        // The file changed between the passes: what was placed is not one image.
        result.error = "HEX error: the file changed while it was read";
        log(result.error);
        return result;
    }
    result.ok = true;
    result.length = static_cast<std::int32_t>(check.extent);
    return result;
}

} // namespace firmware
