#pragma once

#include <QString>

#include <exception>
#include <string>

namespace erp {

/// An error with a message meant for the user (Portuguese, as the module speaks).
class Error : public std::exception
{
public:
    explicit Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

/// The silent abort: ends the pending action without any message.
class Abort : public Error
{
public:
    Abort() : Error(QStringLiteral("Operation aborted")) {}
};

/// Raises the silent abort.
[[noreturn]] inline void abort()
{
    throw Abort();
}

} // namespace erp
