// The patch list file as the patch window opens it: a refused file gives a reason and no
// rows; an accepted one gives exactly the rows its count names, and saving them gives the
// file's bytes back (up to the last row) and reads back as the same rows.

#include "FuzzCheck.h"
#include "rdm/PatchListFile.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzcheck::ScratchFile file("show.NOVAGATE");
    const std::span<const std::uint8_t> bytes = fuzzcheck::Bytes(data, size);
    const patch::PatchList list = patch::ParsePatchList(bytes);

    if (!list.ok()) {
        FUZZ_CHECK(list.rows.empty());
    } else {
        const std::size_t rows = list.rows.size();
        FUZZ_CHECK(rows <= patch::kMaxRows);
        const std::size_t used = patch::kCountSize + patch::kRowSize * rows;
        FUZZ_CHECK(used <= size);
        FUZZ_CHECK(data[0] == (rows & 0xFF) && data[1] == (rows >> 8) && data[2] == 0 &&
                   data[3] == 0);
        for (const patch::PatchRow& row : list.rows)
            FUZZ_CHECK(row.uid <= 0xFFFFFFFFFFFFull);
        const std::vector<std::uint8_t> encoded = patch::EncodePatchList(list.rows);
        FUZZ_CHECK(encoded.size() == used && std::equal(encoded.begin(), encoded.end(), data));
    }

    // The same bytes through the file give the same answer.
    file.Write(bytes);
    const patch::PatchList loaded = patch::LoadPatchListFile(file.path());
    FUZZ_CHECK(loaded.ok() == list.ok());
    FUZZ_CHECK(loaded.rows == list.rows);

    // A save of the rows replaces the file whole and reads back as the same rows.
    if (list.ok()) {
        FUZZ_CHECK(patch::SavePatchListFile(file.path(), list.rows).empty());
        const patch::PatchList again = patch::LoadPatchListFile(file.path());
        FUZZ_CHECK(again.ok() && again.rows == list.rows);
    }
    return 0;
}
