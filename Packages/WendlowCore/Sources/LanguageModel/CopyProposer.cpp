/*
 * Guesses a reply's next tokens by finding its latest tokens in the source or earlier in the reply
 * and copying what came after them. Matching uses keys, while the copied tokens are the originals.
 * Guesses from the source go through from(), which records them, so the next call can prefer later
 * places and can resume after a replaced token.
 */
#include "CopyProposer.h"

#include <algorithm>

CopyProposer::CopyProposer(std::vector<int> source, Key key) : m_source(std::move(source)), m_key(std::move(key))
{
    m_sourceKeys.reserve(m_source.size());
    for (const int id : m_source)
        m_sourceKeys.push_back(keyOf(id));
}

std::vector<int> CopyProposer::from(size_t place, int count, size_t replySize)
{
    // Near the end of the source the guess is shorter than count.
    const size_t end = std::min(m_source.size(), place + count);
    m_place = place;
    m_proposed = end - place;
    m_replySize = replySize;
    return std::vector<int>(m_source.begin() + std::ptrdiff_t(place), m_source.begin() + std::ptrdiff_t(end));
}

std::vector<int> CopyProposer::propose(const std::vector<int> &reply, int count)
{
    if (count <= 0)
        return {};
    std::vector<int> &keys = m_replyKeys;
    keys.resize(reply.size());
    std::transform(reply.begin(), reply.end(), keys.begin(), [this](int id) { return keyOf(id); });
    for (size_t n = std::min<size_t>(longestRun, keys.size()); n > 0; --n) {
        const auto run = keys.end() - std::ptrdiff_t(n);
        // Places in the source where the run stands with something after it.
        size_t first = m_source.size(), after = m_source.size();
        // The strict bound leaves at least one source token after the run to propose.
        for (size_t i = 0; i + n < m_source.size(); ++i) {
            if (!std::equal(run, keys.end(), m_sourceKeys.begin() + std::ptrdiff_t(i)))
                continue;
            first = std::min(first, i + n);
            if (i + n >= m_place) {
                after = i + n;
                break;
            }
        }
        // With no match at or after the previous guess, the earliest one in the source serves.
        if (const size_t place = after < m_source.size() ? after : first; place < m_source.size())
            return from(place, count, reply.size());
        // The latest earlier place in the reply itself.
        for (size_t i = keys.size() - n; i-- > 0;) {
            if (std::equal(run, keys.end(), keys.begin() + std::ptrdiff_t(i))) {
                const auto next = reply.begin() + std::ptrdiff_t(i + n);
                return std::vector<int>(next, next + std::min<std::ptrdiff_t>(count, reply.end() - next));
            }
        }
    }
    // The previous guess held for `kept` tokens, then the reply took its own token in place of
    // the source's next one.
    if (m_proposed == 0 || reply.size() <= m_replySize)
        return {};
    // For a guess of 4 tokens from place 10 at reply length 20, a reply of 23 gives kept = 2:
    // places 10 and 11 held, 12 was replaced, and the new guess starts at 13. At length 25 kept is
    // 4, so no proposed token was replaced and there is no guess.
    const size_t kept = reply.size() - m_replySize - 1;
    if (kept >= m_proposed || m_place + kept + 1 >= m_source.size())
        return {};
    return from(m_place + kept + 1, count, reply.size());
}
