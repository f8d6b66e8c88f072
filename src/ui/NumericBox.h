#pragma once
// Rules shared by the numeric boxes (universe boxes, start address, DMX, VIEW and USART
// universes): the number a box holds, the key filter, and the spin and merge arithmetic.

#include "ui/UpDown.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QLineEdit;
class QObject;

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

// --- the edit box + spin button pattern ------------------------------------------------------
// Every numeric box (universes, start address, DMX, VIEW and USART universes) follows it:
// key filter, optional select-all on click, a change rule on each text change and a spin rule
// on each arrow. A handler reads the box with ReadBox, which shows a conversion error (a pasted
// non-number) on the standard error display and leaves the box's text alone.

using ErrorDisplay = std::function<void(const QString&)>;

Arrow ArrowOf(UpDown::Button button);

// v ± 1, clamped to low..high.
std::int32_t Step(std::int32_t v, Arrow arrow, std::int32_t low, std::int32_t high);

// The box's number, or nullopt after showing the conversion error.
std::optional<std::int32_t> ReadBox(const QLineEdit* box, const ErrorDisplay& showError);

// Text = v in decimal (the box's change rule runs if the text differs), then position = v.
void ShowInBox(QLineEdit* box, UpDown* spin, std::int32_t v);

// Spin rule of a plain range: v = Step(number in box), then ShowInBox. nullopt on a conversion
// error (nothing changes).
std::optional<std::int32_t> StepBox(QLineEdit* box, UpDown* spin, Arrow arrow, std::int32_t low,
                                    std::int32_t high, const ErrorDisplay& showError);

// Change rule of a plain range (Edit_address: 1..512): below low the text becomes low, above
// high it becomes high, otherwise the text stays; the spin position is not touched. Returns the
// number the box now holds, or nullopt on a conversion error.
std::optional<std::int32_t> ClampBoxText(QLineEdit* box, std::int32_t low, std::int32_t high,
                                         const ErrorDisplay& showError);

struct BoxEvents {
    std::function<void()> change;    // Edit_xxxChange, on every text change
    std::function<void(Arrow)> spin; // UpDownxxxClick
    bool selectAllOnClick = true;    // Edit_xxxClick (Edit_Myuniverse has none)
};

// Installs the key filter and connects the box's and the spin button's events. `spin` may be
// null for a box without one.
void WireNumericBox(QLineEdit* box, UpDown* spin, BoxEvents events);

} // namespace numericbox
