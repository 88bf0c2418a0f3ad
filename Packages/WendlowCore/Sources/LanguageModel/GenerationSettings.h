#pragma once

// How one request generates. Decoding is always greedy (temperature 0, no top-p, top-k,
// min-p or penalties), and the key/value cache is kept in full precision.
struct GenerationSettings
{
    // Limit on new tokens; the stop token, when reached first, is not counted in the reply.
    int maxTokens = 256;
    // Prompt tokens per batched forward pass.
    int prefillChunkSize = 128;
    // Proposed tokens one decoding pass may check at most, guessed from the request's own
    // tokens; the reply is the same as with 0 (one token per pass), only sooner.
    int draftTokens = 8;
};
