#pragma once

#include <fstream>
#include <string>

namespace erp::test {

/// How much memory a piece of work took at its peak: the process's resident size before it, and
/// the high-water mark of the resident size after it (reset when the measure starts).
class MemoryPeak
{
public:
    MemoryPeak()
    {
        // "5" resets the high-water mark to the current resident size (Linux 4.0 and later).
        std::ofstream("/proc/self/clear_refs") << "5";
        m_before = kilobytes("VmRSS:");
    }

    /// Bytes the peak rose above the resident size at the start.
    std::size_t growth() const
    {
        const std::size_t peak = kilobytes("VmHWM:");
        return peak > m_before ? (peak - m_before) * 1024 : 0;
    }

private:
    static std::size_t kilobytes(const std::string &key)
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind(key, 0) == 0)
                return std::stoul(line.substr(key.size()));
        return 0;
    }

    std::size_t m_before = 0;
};

} // namespace erp::test
