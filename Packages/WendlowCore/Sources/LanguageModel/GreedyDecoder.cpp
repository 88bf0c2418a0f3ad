#include "GreedyDecoder.h"

#include "DraftProposer.h"
#include "LanguageModelError.h"
#include "Qwen3Session.h"

#include <algorithm>
#include <cmath>

namespace {

// How many proposed tokens the next pass checks. A run kept whole doubles the length; one cut
// short halves it, but not below what was kept and one more. A pass that kept none checks one
// token at a time after it, and the passes after a run of such misses check none: 0, 1, 3, 7,
// then 15 tokens go by unchecked, so proposals that never hold cost little.
class DraftLength
{
public:
    explicit DraftLength(int longest) : m_longest(longest), m_length(longest) {}

    int next()
    {
        if (m_wait > 0) {
            --m_wait;
            return 0;
        }
        return m_length;
    }

    void checked(int proposed, int kept)
    {
        if (kept == proposed) {
            m_length = std::min(m_longest, 2 * m_length);
            m_misses = 0;
        } else if (kept > 0) {
            m_length = std::clamp(m_length / 2, kept + 1, m_longest);
            m_misses = 0;
        } else {
            m_length = 1;
            m_misses = std::min(m_misses + 1, 5);
            m_wait = (1 << (m_misses - 1)) - 1;
        }
    }

private:
    int m_longest;
    int m_length;
    int m_misses = 0;
    int m_wait = 0;
};

} // namespace

GreedyDecoder::GreedyDecoder(const std::vector<bool> &usable, QList<int> stopIds) : m_stopIds(std::move(stopIds))
{
    for (int id = 0; id < static_cast<int>(usable.size()); ++id) {
        if (!usable[id])
            continue;
        if (!m_usable.empty() && m_usable.back().second == id)
            ++m_usable.back().second;
        else
            m_usable.push_back({id, id + 1});
    }
}

int GreedyDecoder::pick(const float *logits) const
{
    int best = -1;
    float bestValue = -INFINITY;
    for (const auto &[first, end] : m_usable) {
        for (int id = first; id < end; ++id) {
            if (logits[id] > bestValue) {
                bestValue = logits[id];
                best = id;
            }
        }
    }
    if (best < 0)
        throw LanguageModelError(QStringLiteral("The model produced no usable output."));
    return best;
}

GreedyDecoder::Reply GreedyDecoder::decode(Qwen3Session &session, const std::vector<float> &logits, int maxTokens,
                                           DraftProposer *proposer, int maxDraft) const
{
    Reply reply;
    const size_t vocab = logits.size();
    DraftLength draftLength(std::max(1, maxDraft));
    int next = pick(logits.data());
    std::vector<int> pass;
    for (;;) {
        if (isStop(next))
            break;
        reply.tokens.push_back(next);
        const int room = maxTokens - static_cast<int>(reply.tokens.size());
        if (room <= 0)
            break;
        // Never more proposals than the reply may still take after next, nor positions past
        // the model's maximum (where a one-token pass fails as it would have anyway).
        const int longest = std::min({draftLength.next(), room - 1, session.positionLimit() - session.length() - 1});
        const std::vector<int> draft = proposer && maxDraft > 0 && longest > 0 ? proposer->propose(reply.tokens, longest)
                                                                                : std::vector<int>();
        ++reply.passes;
        if (draft.empty()) {
            next = pick(session.append({next}).data());
            continue;
        }
        const int start = session.length();
        pass.assign(1, next);
        pass.insert(pass.end(), draft.begin(), draft.begin() + std::min<size_t>(draft.size(), longest));
        const std::vector<float> checked = session.appendStepwise(pass);
        ++reply.checkingPasses;
        try {
            // The model's choice after pass[i] is right exactly when it is pass[i + 1].
            int kept = 0;
            next = pick(checked.data());
            while (kept + 1 < static_cast<int>(pass.size()) && next == pass[kept + 1] && !isStop(next)) {
                reply.tokens.push_back(next);
                ++kept;
                next = pick(checked.data() + kept * vocab);
            }
            reply.draftedTokens += kept;
            session.truncate(start + 1 + kept);
            draftLength.checked(static_cast<int>(pass.size()) - 1, kept);
        } catch (...) {
            session.truncate(start);
            throw;
        }
    }
    return reply;
}
