#pragma once

#include <QObject>

#include <cstddef>
#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace erp::ui {

/// The application's handler of exceptions that escape event handlers.
using ExceptionHandler = std::function<void(std::exception_ptr)>;

/// Installs the application's exception handler; an empty one restores the default, which shows
/// the exception's text in an error box through the dialog service. Returns the previous one.
ExceptionHandler setExceptionHandler(ExceptionHandler handler);

/// The platform's default message for an exception: an error box (OK button, the application's
/// title as caption) with the exception's text.
void showDefaultError(std::exception_ptr error);

/// The text shown for an exception: erp::Error's message, std::exception's what(), else a fixed
/// text for unknown exceptions.
QString exceptionText(std::exception_ptr error);

/// Routes an exception that escaped a handler: erp::Abort ends silently, anything else goes to
/// the application's exception handler. Never throws: a failure of the handler itself falls back
/// to the default message, and a failure of that is dropped.
void handleException(std::exception_ptr error) noexcept;

/// Runs code on a path Qt calls into (event filters, key handling, timers): every exception is
/// routed by handleException and none escapes. Returns false when the code threw.
template<typename F>
bool guard(F &&code) noexcept
{
    try {
        std::invoke(std::forward<F>(code));
        return true;
    } catch (...) {
        handleException(std::current_exception());
        return false;
    }
}

namespace detail {

template<typename F, typename Tuple, std::size_t... I>
constexpr bool invocableWithPrefix(std::index_sequence<I...>)
{
    return std::is_invocable_v<F, std::tuple_element_t<I, Tuple>...>;
}

template<typename F, typename Tuple, std::size_t... I>
void applyPrefix(F &f, Tuple &args, std::index_sequence<I...>)
{
    std::invoke(f, std::get<I>(args)...);
}

// Calls f with the longest leading part of the signal's arguments it accepts, as Qt's own
// connect does for a slot taking fewer arguments than the signal carries.
template<std::size_t N, typename F, typename Tuple>
void invokeLeading(F &f, Tuple &args)
{
    if constexpr (invocableWithPrefix<F &, Tuple>(std::make_index_sequence<N>{})) {
        applyPrefix(f, args, std::make_index_sequence<N>{});
    } else {
        static_assert(N > 0, "the handler cannot take the signal's arguments");
        if constexpr (N > 0)
            invokeLeading<N - 1>(f, args);
    }
}

} // namespace detail

/// Connects a signal to a handler through the exception-routing wrapper: whatever the handler
/// throws is routed by handleException, so no exception crosses Qt's event loop. The handler is
/// a callable or a member function of context; it may take fewer arguments than the signal.
/// The connection ends when sender or context is destroyed.
template<typename Sender, typename Signal, typename Context, typename Handler>
QMetaObject::Connection bind(const Sender *sender,
                             Signal signal,
                             Context *context,
                             Handler &&handler,
                             Qt::ConnectionType type = Qt::AutoConnection)
{
    auto call = [context, h = std::forward<Handler>(handler)](auto &&...args) mutable {
        guard([&] {
            auto tuple = std::forward_as_tuple(args...);
            if constexpr (std::is_member_function_pointer_v<std::decay_t<Handler>>) {
                // The return type keeps the wrapper usable for the arity test above.
                auto member = [&](auto &&...rest) -> decltype(std::invoke(h, context, rest...)) {
                    return std::invoke(h, context, rest...);
                };
                detail::invokeLeading<sizeof...(args)>(member, tuple);
            } else {
                detail::invokeLeading<sizeof...(args)>(h, tuple);
            }
        });
    };
    return QObject::connect(sender, signal, context, std::move(call), type);
}

} // namespace erp::ui
