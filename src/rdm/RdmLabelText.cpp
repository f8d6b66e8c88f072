#include "rdm/RdmLabelText.h"

#include <cstdio>

namespace rdm {

namespace {

bool Continuation(std::uint8_t b) {
    return (b & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence at data[i], or 0 when it is not one.
std::size_t SequenceLength(std::span<const std::uint8_t> data, std::size_t i, std::uint32_t* code) {
    const std::uint8_t b = data[i];
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF; // range of the second byte
    if (b < 0x80) {
        *code = b;
        return 1;
    }
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        *code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        *code = b & 0x0F;
        if (b == 0xE0)
            low = 0xA0; // no overlong forms
        if (b == 0xED)
            high = 0x9F; // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        *code = b & 0x07;
        if (b == 0xF0)
            low = 0x90;
        if (b == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (i + length > data.size() || data[i + 1] < low || data[i + 1] > high)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if (!Continuation(data[i + k]))
            return 0;
        *code = (*code << 6) | (data[i + k] & 0x3F);
    }
    return length;
}

bool ShownEscaped(std::uint32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029 ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

} // namespace

std::string ShownLabel(std::span<const std::uint8_t> data) {
    std::string shown;
    char escape[12]; // room for any unsigned value, so no escape is ever cut
    for (std::size_t i = 0; i < data.size() && data[i] != 0;) {
        std::uint32_t code = 0;
        const std::size_t length = SequenceLength(data, i, &code);
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02X", data[i]);
            shown += escape;
            ++i;
            continue;
        }
        if (ShownEscaped(code)) {
            if (code <= 0xFF)
                std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(code));
            else
                std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(code));
            shown += escape;
        } else {
            shown.append(reinterpret_cast<const char*>(data.data() + i), length);
        }
        i += length;
    }
    return shown;
}

} // namespace rdm
