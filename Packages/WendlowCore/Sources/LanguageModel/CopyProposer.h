#pragma once

#include "DraftProposer.h"

#include <cstddef>
#include <functional>
#include <vector>

// Proposes what followed the reply's last tokens in the request's own tokens: a cleaned
// dictation is mostly the dictation itself. The longest run of up to longestRun tokens that
// ends the reply and stands in the source is looked for first, then shorter ones, in the source
// and then earlier in the reply; of several places in the source, the first at or after the
// place of the previous guess wins, as the reply moves through the dictation. Tokens are
// compared by their keys (see TokenKeys: "So" stands for "so"), and what is proposed are the
// source's own tokens.
//
// Where the reply's end stands nowhere and the reply took another token in place of one that
// was proposed (a spoken "comma" that became ","), the guess goes on after the replaced one.
// One proposer serves one reply as it grows.
class CopyProposer final : public DraftProposer
{
public:
    static constexpr int longestRun = 6;
    using Key = std::function<int(int id)>;

    explicit CopyProposer(std::vector<int> source, Key key = {});

    std::vector<int> propose(const std::vector<int> &reply, int count) override;

private:
    int keyOf(int id) const { return m_key ? m_key(id) : id; }
    std::vector<int> from(size_t place, int count, size_t replySize);

    std::vector<int> m_source;
    std::vector<int> m_sourceKeys;
    Key m_key;
    std::vector<int> m_replyKeys; // scratch
    // The previous guess: where it began in the source, its length and the reply's length then.
    size_t m_place = 0;
    size_t m_proposed = 0;
    size_t m_replySize = 0;
};
