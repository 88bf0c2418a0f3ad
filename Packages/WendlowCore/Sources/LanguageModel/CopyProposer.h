#pragma once

#include "DraftProposer.h"

#include <cstddef>
#include <vector>

// Proposes what followed the reply's last tokens in the request's own tokens: a cleaned
// dictation is mostly the dictation itself. The longest run of up to longestRun tokens that
// ends the reply and stands in the source is looked for first, then shorter ones, in the source
// and then earlier in the reply; of several places in the source, the first at or after the
// place of the previous guess wins, as the reply moves through the dictation.
class CopyProposer final : public DraftProposer
{
public:
    static constexpr int longestRun = 6;

    explicit CopyProposer(std::vector<int> source);

    std::vector<int> propose(const std::vector<int> &reply, int count) override;

private:
    std::vector<int> m_source;
    size_t m_place = 0; // where the continuation of the previous guess began in the source
};
