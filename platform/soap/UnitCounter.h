#pragma once

#include <atomic>

namespace erp::soap {

/// The counter a contract unit's initialization and finalization share. The initialization moves
/// it down and registers only when it was 0; the finalization moves it up and does nothing else:
/// nothing is ever unregistered.
class UnitCounter
{
public:
    /// Moves the counter down; true when the caller is the one that must register.
    bool enter() { return m_count.fetch_sub(1) == 0; }
    /// Moves the counter up.
    void leave() { m_count.fetch_add(1); }
    /// 0 before the first entry, below 0 while entered.
    int value() const { return m_count.load(); }

private:
    std::atomic<int> m_count{0};
};

} // namespace erp::soap
