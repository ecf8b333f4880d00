/*
 * Keeps two replaceable time sources, local and server, in function-level statics that start
 * empty; an empty local clock means system time and an empty server clock means no override.
 */
#include "Clock.h"

namespace erp::ui {

namespace {

Clock &localClock()
{
    static Clock clock;
    return clock;
}

Clock &serverClock()
{
    static Clock clock;
    return clock;
}

} // namespace

QDateTime localNow()
{
    return localClock() ? localClock()() : QDateTime::currentDateTime();
}

Clock setLocalClock(Clock clock)
{
    // The moved-from clock is unspecified until the next line assigns it.
    Clock previous = std::move(localClock());
    localClock() = std::move(clock);
    return previous;
}

std::optional<QDateTime> serverNowOverride()
{
    if (serverClock())
        return serverClock()();
    return std::nullopt;
}

Clock setServerClock(Clock clock)
{
    Clock previous = std::move(serverClock());
    serverClock() = std::move(clock);
    return previous;
}

ScopedClocks::ScopedClocks(Clock local, Clock server)
    : m_previousLocal(setLocalClock(std::move(local)))
    , m_previousServer(setServerClock(std::move(server)))
{}

// Nested guards must end in reverse order of creation, or an older clock is put back too early.
ScopedClocks::~ScopedClocks()
{
    setLocalClock(std::move(m_previousLocal));
    setServerClock(std::move(m_previousServer));
}

} // namespace erp::ui
