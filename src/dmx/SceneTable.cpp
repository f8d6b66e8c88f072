#include "dmx/SceneTable.h"

namespace dmx {

bool SceneTable::Append(const Scene& scene) {
    if (full())
        return false;
    scenes_[count_++] = scene;
    return true;
}

bool SceneTable::RemoveLast() {
    if (count_ == 0)
        return false;
    --count_;
    return true;
}

} // namespace dmx
