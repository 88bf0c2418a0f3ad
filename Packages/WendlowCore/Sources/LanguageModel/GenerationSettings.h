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
    // tokens; the reply is the same as with 0 (one token per pass), only sooner. Each further
    // token of a pass costs about a third of a one-token pass at 8 threads, half at one, so
    // longer passes gained nothing: 70-token replies right at 80 % of their positions took
    // 0.38 (4), 0.43 (6) and 0.45 (8) of the plain time at 8 threads.
    int draftTokens = 4;
};
