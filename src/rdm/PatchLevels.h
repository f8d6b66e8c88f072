#pragma once
// The level buttons of the patch window, on a frame of 512 levels. Plain C++.

#include <array>
#include <cstdint>
#include <string_view>

namespace patch {

using Levels = std::array<std::uint8_t, 512>;

void CleanUp(Levels& levels);    // every level 0
void FullHeight(Levels& levels); // every level 255

// The "Odd"/"Even" button keeps its state in its caption: "Odd" puts channels 1, 3, 5, ...
// at full and the others at 0, anything else channels 2, 4, 6, ... Returns the new caption.
std::string_view ToggleOddEven(Levels& levels, std::string_view caption);

} // namespace patch
