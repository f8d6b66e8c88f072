#include "rdm/PatchLevels.h"

namespace patch {

void CleanUp(Levels& levels) {
    levels.fill(0);
}

void FullHeight(Levels& levels) {
    levels.fill(255);
}

std::string_view ToggleOddEven(Levels& levels, std::string_view caption) {
    const bool odd = caption == "Odd";
    // Channel index 0 is channel 1, so "Odd" lights the even indexes.
    const std::size_t lit = odd ? 0 : 1;
    for (std::size_t i = 0; i < levels.size(); ++i)
        levels[i] = i % 2 == lit ? 255 : 0;
    return odd ? "Even" : "Odd";
}

} // namespace patch
