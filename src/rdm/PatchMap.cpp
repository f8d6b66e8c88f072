#include "rdm/PatchMap.h"

#include <algorithm>

namespace patch {

CellSize FitCellSize(CellSize last, int boxWidth, int boxHeight) {
    if (boxHeight >= kDesignMapHeight)
        last.height = kDesignCell * boxHeight / kDesignMapHeight;
    if (boxWidth >= kDesignMapWidth)
        last.width = kDesignCell * boxWidth / kDesignMapWidth;
    return last;
}

Rgb ColourOf(Fill fill) {
    switch (fill) {
    case Fill::White:
        return {255, 255, 255};
    case Fill::Lime:
        return {0, 255, 0};
    case Fill::Purple:
        return {128, 0, 128};
    case Fill::Red:
        return {255, 0, 0};
    case Fill::Blue:
        return {0, 0, 255};
    }
    return {255, 255, 255};
}

Fill MapCells::FillOf(int cell) const {
    const std::uint16_t n = count[static_cast<std::size_t>(cell)];
    if ((n == 1 || n == 2) && startMark[static_cast<std::size_t>(cell)])
        return Fill::Blue;
    switch (n) {
    case 0:
        return Fill::White;
    case 1:
        return Fill::Lime;
    case 2:
        return Fill::Purple;
    default:
        return Fill::Red;
    }
}

void BuildMap(MapCells& cells, std::span<const Placement> rows, int selected,
              std::uint16_t dragAddress) {
    cells.count.fill(0);
    cells.startMark.fill(false);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool isSelected = static_cast<int>(i) == selected;
        const int first = isSelected ? dragAddress : rows[i].start;
        const int end = std::min(first + static_cast<int>(rows[i].footprint), kMapCells);
        const std::uint16_t weight = isSelected ? 2 : 1;
        for (int c = first; c < end; ++c)
            cells.count[static_cast<std::size_t>(c)] += weight;
        if (first < end)
            cells.startMark[static_cast<std::size_t>(first)] = true;
    }
}

std::optional<std::uint16_t> CellAt(int x, int y, CellSize size) {
    if (x < 0 || y < 0 || size.width <= 0 || size.height <= 0)
        return std::nullopt;
    const int column = x / size.width;
    const int row = y / size.height;
    if (column >= kMapColumns || row >= kMapRows)
        return std::nullopt;
    return static_cast<std::uint16_t>(row * kMapColumns + column);
}

int FirstRowAtChannel(std::span<const Placement> rows, int channel) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int start = rows[i].start;
        if (start <= channel && channel <= start + static_cast<int>(rows[i].footprint))
            return static_cast<int>(i);
    }
    return -1;
}

std::uint16_t DragTo(std::uint16_t cell, std::uint16_t footprint, std::uint16_t current) {
    return static_cast<int>(cell) + static_cast<int>(footprint) <= kMapCells ? cell : current;
}

} // namespace patch
