#pragma once

#include <QDateTime>

#include <functional>
#include <optional>

namespace erp::ui {

/// A source of date-times that tests can stand in for.
using Clock = std::function<QDateTime()>;

/// The local date and time: the installed local clock, else the system's.
QDateTime localNow();
/// Installs the local clock (empty: the system's); returns the previous one.
Clock setLocalClock(Clock clock);

/// The server clock override, consulted by the routine that reads the database server's date
/// and time before it queries the database: when set, its value is the server's time.
std::optional<QDateTime> serverNowOverride();
/// Installs the server clock override (empty: none, the database is asked); returns the previous.
Clock setServerClock(Clock clock);

/// Installs both clocks for the lifetime of this guard and restores the previous ones (tests).
class ScopedClocks
{
public:
    explicit ScopedClocks(Clock local, Clock server = {});
    ~ScopedClocks();
    ScopedClocks(const ScopedClocks &) = delete;
    ScopedClocks &operator=(const ScopedClocks &) = delete;

private:
    Clock m_previousLocal;
    Clock m_previousServer;
};

/// A clock that always answers the same date-time.
inline Clock fixedClock(const QDateTime &at)
{
    return [at] { return at; };
}

} // namespace erp::ui
