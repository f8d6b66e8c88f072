#pragma once
// A handler connected to a Qt signal through Guarded() runs inside a guard: an exception that
// ends it (a send that failed) is shown by the error display and goes no further. Qt does not
// allow an exception to pass through its signal delivery and event loop, so it must be caught
// here, between the signal and the handler.

#include <QString>

#include <exception>
#include <type_traits>
#include <utility>

// window: a window with a public ShowError(const QString&) (TForm1), or a callable taking the
// message (kept by value). The handler takes the signal's arguments or none.
template <class Window, class Handler> auto Guarded(Window& window, Handler handler) {
    auto display = [&window] {
        if constexpr (std::is_invocable_v<Window&, const QString&>)
            return window;
        else
            return [w = &window](const QString& message) { w->ShowError(message); };
    }();
    return [display, handler = std::move(handler)](auto... args) mutable -> void {
        try {
            // Qt may instantiate the slot for fewer arguments than the signal gives (clang
            // does so while counting them); only the calls the handler takes are made.
            if constexpr (std::is_invocable_v<Handler&, decltype(args)...>)
                handler(args...);
            else if constexpr (std::is_invocable_v<Handler&>)
                handler();
        } catch (const std::exception& error) {
            display(QString::fromLocal8Bit(error.what()));
        } catch (...) {
            display(QString());
        }
    };
}
