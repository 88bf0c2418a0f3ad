#pragma once

#include <vector>

// Guesses the tokens that follow a reply, for a decoding pass to check several at once.
class DraftProposer
{
public:
    virtual ~DraftProposer() = default;

    // Up to count tokens that may follow reply (every token generated so far); none when there
    // is no guess.
    virtual std::vector<int> propose(const std::vector<int> &reply, int count) = 0;
};
