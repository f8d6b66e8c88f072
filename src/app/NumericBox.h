#pragma once
// Rules shared by the numeric boxes (universe boxes, start address, DMX, VIEW and USART
// universes): the number a box holds, the key filter, and the spin and merge arithmetic.

#include <QString>

#include <cstdint>
#include <optional>

class QLineEdit;
class QObject;
#include <functional>

namespace numericbox {

// The decimal value of "0" followed by the text: empty reads 0. Anything that is not a
// decimal number, or does not fit in 32 bits, gives nullopt (the conversion error).
std::optional<std::int32_t> ReadNumber(const QString& text);

// The text of the conversion error, as the standard error display shows it.
QString ConversionErrorText(const QString& text);

// A typed character passes only if it is a digit or backspace (code 8); otherwise 0.
QChar DigitKeyFilter(QChar key);

enum class Arrow { Up, Down }; // Up = next, Down = previous

// v ± 1, clamped to 0..32767.
std::int32_t StepUniverse(std::int32_t v, Arrow arrow);

// v ± 1, clamped to low..high (the spin rule of a box with another range).
std::int32_t StepWithin(std::int32_t v, Arrow arrow, std::int32_t low, std::int32_t high);

// (v AND 0x000F) OR (a AND 0xFFF0), both clamped to 0..32767 first (a = port A's number).
std::int32_t MergeNetSubNet(std::int32_t v, std::int32_t portA);

std::int32_t Clamp(std::int32_t v, std::int32_t low, std::int32_t high);

// Installs the key filter (and, if onClick is set, calls it on each click) on a box.
void AttachKeyFilter(QLineEdit* box);
void AttachClick(QLineEdit* box, std::function<void()> onClick);

// The usual click rule: select the whole text so typing replaces it.
void SelectAllOnClick(QLineEdit* box);

} // namespace numericbox
