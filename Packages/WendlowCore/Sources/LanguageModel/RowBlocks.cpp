/*
 * Cuts the rows of matrix products into blocks for parallel work: sums the work of all segments,
 * then walks them in order, sizing each block from what is still left.
 */
#include "RowBlocks.h"

#include <algorithm>

std::vector<RowBlocks::Block> RowBlocks::plan(const std::vector<Segment> &segments, int threads, int rowMultiple)
{
    std::vector<Block> blocks;
    plan(segments, threads, blocks, rowMultiple);
    return blocks;
}

void RowBlocks::plan(const std::vector<Segment> &segments, int threads, std::vector<Block> &blocks, int rowMultiple)
{
    const int multiple = std::max(1, rowMultiple);
    blocks.clear();
    long long left = 0;
    for (const Segment &s : segments)
        left += static_cast<long long>(s.end - s.begin) * s.work;
    const long long share = 2LL * std::max(1, threads);
    for (const Segment &s : segments) {
        for (int begin = s.begin; begin < s.end;) {
            // With 4 threads and 1000 rows of work 2560, left / share is 320000, or 125 rows, cut
            // to 112; the next block gets 96.
            const long long work = std::max(minimumWork, left / share);
            // Whole multiples, at least one; a rest below one goes with this block.
            int rows = static_cast<int>(std::max<long long>(multiple, work / std::max(1, s.work) / multiple * multiple));
            // A block that overshoots the segment makes this difference negative, so it is clamped
            // here too.
            if (s.end - begin - rows < multiple)
                rows = s.end - begin;
            const int end = begin + rows;
            blocks.push_back({s.product, begin, end});
            left -= static_cast<long long>(rows) * s.work;
            begin = end;
        }
    }
}
