#include "RowBlocks.h"

#include <algorithm>

std::vector<RowBlocks::Block> RowBlocks::plan(const std::vector<Segment> &segments, int threads)
{
    std::vector<Block> blocks;
    plan(segments, threads, blocks);
    return blocks;
}

void RowBlocks::plan(const std::vector<Segment> &segments, int threads, std::vector<Block> &blocks)
{
    blocks.clear();
    long long left = 0;
    for (const Segment &s : segments)
        left += static_cast<long long>(s.end - s.begin) * s.work;
    const long long share = 2LL * std::max(1, threads);
    for (const Segment &s : segments) {
        for (int begin = s.begin; begin < s.end;) {
            const long long work = std::max(minimumWork, left / share);
            // Whole multiples of 16 rows, at least 16; a rest below 16 rows goes with this block.
            int rows = static_cast<int>(std::max<long long>(16, work / std::max(1, s.work) / 16 * 16));
            if (s.end - begin - rows < 16)
                rows = s.end - begin;
            const int end = begin + rows;
            blocks.push_back({s.product, begin, end});
            left -= static_cast<long long>(rows) * s.work;
            begin = end;
        }
    }
}
