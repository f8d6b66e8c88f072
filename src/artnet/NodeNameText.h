#pragma once
// The text shown for a name a node reports (ArtPollReply ShortName/LongName). Names are bytes
// from the network: they are shown in the tree and in log lines, so a character that could
// start a new line, hide text or reorder it on screen is shown escaped as \uXXXX.

#include <QString>

#include <string>

namespace artnet {

// Decodes UTF-8 (or, when the bytes are not UTF-8, a single-byte code page as Latin-1) and
// escapes C0 and C1 controls, DEL, U+2028/U+2029 and the bidirectional embeddings, overrides
// and isolates (U+202A..U+202E, U+2066..U+2069).
QString NodeNameText(const std::string& bytes);

} // namespace artnet
