#pragma once
// The text shown for a label a responder sent. Plain C++.

#include <cstdint>
#include <span>
#include <string>

namespace rdm {

// The label bytes up to the first zero byte as UTF-8 text to show. Bytes that are not valid
// UTF-8 and control characters (C0, DEL, C1) are shown as \xHH; line and paragraph separators
// and bidirectional controls as \uHHHH, so a label can neither turn into U+FFFD nor reorder
// or split the text around it.
std::string ShownLabel(std::span<const std::uint8_t> data);

} // namespace rdm
