#pragma once

// How one request generates. Decoding is always greedy (temperature 0, no top-p, top-k,
// min-p or penalties), and the key/value cache is kept in full precision.
struct GenerationSettings
{
    // Limit on new tokens; the stop token, when reached first, is not counted in the reply.
    int maxTokens = 256;
    // Prompt tokens per batched forward pass.
    int prefillChunkSize = 128;
};
