#pragma once
// The program's own command-line options, answered before any window or display is needed.

#include <optional>
#include <string>

// For --help/-h or --version/-v: the text to print on standard output before the program ends
// successfully. nullopt otherwise: every other argument is left to the toolkit (for example
// -platform offscreen).
std::optional<std::string> AnswerCommandLine(int argc, const char* const* argv);
