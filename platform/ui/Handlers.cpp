#include "Handlers.h"

#include "core/Error.h"
#include "ui/Dialogs.h"

namespace erp::ui {

namespace {

ExceptionHandler &installedHandler()
{
    static ExceptionHandler handler;
    return handler;
}

bool isAbort(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const erp::Abort &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

ExceptionHandler setExceptionHandler(ExceptionHandler handler)
{
    ExceptionHandler previous = std::move(installedHandler());
    installedHandler() = std::move(handler);
    return previous;
}

QString exceptionText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const erp::Error &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}

void showDefaultError(std::exception_ptr error)
{
    dialogs().message(exceptionText(error), applicationTitle(), Icon::Error, {Result::Ok});
}

void handleException(std::exception_ptr error) noexcept
{
    if (!error || isAbort(error))
        return;
    std::exception_ptr failure;
    try {
        if (installedHandler())
            installedHandler()(error);
        else
            showDefaultError(error);
        return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The handler itself failed (its own database query, say): that failure is what the user
    // sees, with the default message.
    if (isAbort(failure))
        return;
    try {
        showDefaultError(failure);
    } catch (...) {
        // Nothing is left that could report it; it must not reach Qt's event loop.
    }
}

} // namespace erp::ui
