#pragma once

#include <vector>

// How one parallel run of matrix-vector products cuts its rows into tasks. The rows of each
// segment (a range of one matrix's rows, taken in the order given) are cut into blocks that
// shrink as the run goes on: each takes about a 1/(2 · threads) share of the work still left,
// but no less than minimumWork. Large first blocks keep each thread's stream from memory long;
// small last ones let every thread end at about the same time.
//
// The products of every row do not depend on the block it falls in, so any cut gives the same
// bits.
class RowBlocks
{
public:
    struct Segment
    {
        int product;
        int begin;
        int end;
        int work; // per row: the row's columns (times the matrices the task multiplies)
    };
    struct Block
    {
        int product;
        int begin;
        int end;
    };

    // Elements of weights below which a block is not cut further: 32 rows of 2560 columns.
    static constexpr long long minimumWork = 32LL * 2560;

    // Blocks of whole multiples of rowMultiple rows (a segment's last block takes what is left).
    static std::vector<Block> plan(const std::vector<Segment> &segments, int threads, int rowMultiple = 16);
    // The same into `blocks` (cleared first), for callers that keep its room between runs.
    static void plan(const std::vector<Segment> &segments, int threads, std::vector<Block> &blocks,
                     int rowMultiple = 16);
};
