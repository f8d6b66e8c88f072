#pragma once
// The channel map of the patch window: 512 cells in 16 rows of 32, the cells each responder
// covers, their fill colours, and the rules of the mouse on the map. Plain C++.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace patch {

inline constexpr int kMapColumns = 32;
inline constexpr int kMapRows = 16;
inline constexpr int kMapCells = kMapColumns * kMapRows; // one per DMX channel

// The paint box size at which a cell is 22 × 22 pixels.
inline constexpr int kDesignMapWidth = 705;
inline constexpr int kDesignMapHeight = 353;
inline constexpr int kDesignCell = 22;

struct CellSize {
    int width = 18;
    int height = 18;
};

// Cells grow with the paint box; below the design size a side keeps its last value.
CellSize FitCellSize(CellSize last, int boxWidth, int boxHeight);

// Where one responder sits: first channel index and number of channels.
struct Placement {
    std::uint16_t start = 0;
    std::uint16_t footprint = 0;
};

enum class Fill { White, Lime, Purple, Red, Blue };

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

Rgb ColourOf(Fill fill);

struct MapCells {
    std::array<std::uint16_t, kMapCells> count{}; // 1 per unselected row, 2 for the selected
    std::array<bool, kMapCells> startMark{};

    Fill FillOf(int cell) const;
};

// Counts rows 0..n-1; the selected row (-1: none) is counted at dragAddress, twice.
// Cells past the last channel do not exist; a row without channels marks nothing.
void BuildMap(MapCells& cells, std::span<const Placement> rows, int selected,
              std::uint16_t dragAddress);

// The cell under a paint box point, or nullopt when the point is off the 32 × 16 cells
// (left of or above the box, or in the strip beyond the last column or row).
std::optional<std::uint16_t> CellAt(int x, int y, CellSize size);

// The first row, in list order, with start <= channel <= start + footprint (channel counted
// from 1, start from 0), or -1. So the empty cell just before a responder also selects it.
int FirstRowAtChannel(std::span<const Placement> rows, int channel);

// The drag address after the pointer reached `cell`: the cell when the footprint still fits
// before the end of the universe, else the current address.
std::uint16_t DragTo(std::uint16_t cell, std::uint16_t footprint, std::uint16_t current);

} // namespace patch
