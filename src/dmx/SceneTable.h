#pragma once
// Stored scenes: levels plus the fade and hold that lead out of each one.
// Plain C++: a fixed table of 256 entries; the first size() entries are the scene list.

#include "dmx/DmxFrame.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace dmx {

struct Scene {
    DmxFrame levels{};
    std::uint32_t fadeMs = 0; // cross-fade from this scene to the next one
    std::uint32_t holdMs = 0; // how long the next scene stays after that fade
};

class SceneTable {
public:
    static constexpr std::size_t kCapacity = 256;

    std::size_t size() const { return count_; }
    bool full() const { return count_ == kCapacity; }

    // Appends a scene as the new last one; false (and nothing changes) when the table is full.
    bool Append(const Scene& scene);
    // Drops the last scene from the list; its entry keeps its data until overwritten.
    bool RemoveLast();
    // Empties the list; the entries keep their data.
    void Clear() { count_ = 0; }

    // Any of the 256 entries (the player may address entries past the list after a clear).
    Scene& at(std::size_t index) { return scenes_.at(index); }
    const Scene& at(std::size_t index) const { return scenes_.at(index); }
    std::span<Scene, kCapacity> Entries() { return scenes_; }
    std::span<const Scene> InUse() const { return {scenes_.data(), count_}; }

private:
    std::array<Scene, kCapacity> scenes_{};
    std::size_t count_ = 0;
};

} // namespace dmx
