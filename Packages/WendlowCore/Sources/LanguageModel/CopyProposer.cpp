#include "CopyProposer.h"

#include <algorithm>

CopyProposer::CopyProposer(std::vector<int> source) : m_source(std::move(source))
{
}

std::vector<int> CopyProposer::propose(const std::vector<int> &reply, int count)
{
    if (count <= 0)
        return {};
    const auto copy = [count](std::vector<int>::const_iterator from, std::vector<int>::const_iterator end) {
        return std::vector<int>(from, from + std::min<std::ptrdiff_t>(count, end - from));
    };
    for (size_t n = std::min<size_t>(longestRun, reply.size()); n > 0; --n) {
        const auto run = reply.end() - static_cast<std::ptrdiff_t>(n);
        // Places in the source where the run stands with something after it.
        size_t first = m_source.size(), after = m_source.size();
        for (size_t i = 0; i + n < m_source.size(); ++i) {
            if (!std::equal(run, reply.end(), m_source.begin() + static_cast<std::ptrdiff_t>(i)))
                continue;
            first = std::min(first, i + n);
            if (i + n >= m_place) {
                after = i + n;
                break;
            }
        }
        if (const size_t place = after < m_source.size() ? after : first; place < m_source.size()) {
            m_place = place;
            return copy(m_source.begin() + static_cast<std::ptrdiff_t>(place), m_source.end());
        }
        // The latest earlier place in the reply itself.
        for (size_t i = reply.size() - n; i-- > 0;) {
            if (std::equal(run, reply.end(), reply.begin() + static_cast<std::ptrdiff_t>(i)))
                return copy(reply.begin() + static_cast<std::ptrdiff_t>(i + n), reply.end());
        }
    }
    return {};
}
