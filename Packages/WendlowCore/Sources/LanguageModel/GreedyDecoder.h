#pragma once

#include <QList>

#include <vector>

class DraftProposer;
class Qwen3Session;

// Greedy decoding on a session, one token per pass or drafted: a pass then checks the tokens a
// proposer guessed, keeps the longest run of them that greedy decoding itself chooses, and
// the model's own next token. Stepwise passes make every logit the same bits as one-token
// passes give it, so the reply is the same token for token either way, and so are the
// positions and values left in the key/value cache.
class GreedyDecoder
{
public:
    struct Reply
    {
        std::vector<int> tokens; // without the stop id
        int passes = 0;          // passes over the weights
        int checkingPasses = 0;  // of those, passes that checked proposed tokens
        int draftedTokens = 0;   // tokens of the reply that were proposed and kept
    };

    // usable[id]: whether greedy decoding may choose id (ids without a token may not); a stop
    // id ends the reply.
    GreedyDecoder(const std::vector<bool> &usable, QList<int> stopIds);

    // The highest logit of a usable id, the lower id on ties; throws LanguageModelError when
    // there is none (all of them NaN).
    int pick(const float *logits) const;

    // The reply after logits (those after the session's last token): at most maxTokens tokens,
    // ending before a stop id. With a proposer, passes check up to maxDraft proposed tokens.
    // The session then holds every token of the reply, but for the last one of a reply that
    // reached maxTokens; a pass that fails leaves it as it was before that pass.
    Reply decode(Qwen3Session &session, const std::vector<float> &logits, int maxTokens,
                 DraftProposer *proposer = nullptr, int maxDraft = 0) const;

private:
    bool isStop(int id) const { return m_stopIds.contains(id); }

    // Runs of usable ids [first, second).
    std::vector<std::pair<int, int>> m_usable;
    QList<int> m_stopIds;
};
