// The recording file as the monitor writes it from received ArtDmx: the datagram's levels go
// into a record, the record onto disk, and both read back as what was received.

#include "FuzzCheck.h"
#include "artnet/ArtNetLink.h"
#include "dmx/ArtDmxIn.h"
#include "dmx/RecordingFile.h"

#include <array>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static artnet::ArtNetLink link;
    static fuzzcheck::ScratchFile file("fernwave.dmx");
    link.Receive(fuzzcheck::Bytes(data, size));
    const std::span<const std::uint8_t> d = link.RxDatagram();
    const dmx::ArtDmxHeader header = dmx::ReadArtDmxHeader(d);
    dmx::DmxFrame levels{};
    if (const dmx::ArtDmxData data = dmx::CheckArtDmxData(d); !data.problem)
        dmx::ApplyArtDmxLevels(d, data.channels, levels);

    std::array<std::uint8_t, dmx::kRecordingRecordSize> record{};
    dmx::WriteRecordingRecord(record, header.sequence, header.universe, levels);
    FUZZ_CHECK(record[dmx::kRecordingSequenceOffset] == header.sequence);
    FUZZ_CHECK(record[dmx::kRecordingCheckOffset] == dmx::RecordingCheckByte(levels));
    FUZZ_CHECK((record[dmx::kRecordingUniverseOffset] << 8 |
                record[dmx::kRecordingUniverseOffset + 1]) == header.universe);
    FUZZ_CHECK((record[dmx::kRecordingLengthOffset] << 8 |
                record[dmx::kRecordingLengthOffset + 1]) == 512);
    FUZZ_CHECK(
        std::equal(levels.begin(), levels.end(), record.begin() + dmx::kRecordingLevelsOffset));

    // Two records, as a recording of the same packet twice, and the file holds exactly them.
    dmx::RecordingWriter writer;
    std::string error;
    FUZZ_CHECK(writer.Open(file.path(), &error));
    FUZZ_CHECK(writer.Append(record, &error) && writer.Append(record, &error));
    FUZZ_CHECK(writer.RecordCount() == 2);
    writer.Close();
    std::ifstream in(file.path(), std::ios::binary);
    const std::vector<std::uint8_t> written((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
    FUZZ_CHECK(written.size() == 2 * record.size());
    FUZZ_CHECK(std::equal(record.begin(), record.end(), written.begin()));
    FUZZ_CHECK(std::equal(record.begin(), record.end(), written.begin() + record.size()));
    return 0;
}
