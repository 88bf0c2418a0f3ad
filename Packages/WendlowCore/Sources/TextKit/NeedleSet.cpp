/*
 * Builds a trie of the needles, then links each node to the node for its longest suffix, so that a
 * text is read once without stepping back. The constructor fills the trie completely before it
 * sets the links. mark() then follows the text through the nodes and records, by round number,
 * which needles end along the way.
 */
#include "NeedleSet.h"

#include <algorithm>
#include <deque>

NeedleSet::NeedleSet(const QList<QString> &needles)
    : m_nodes(1)
    , m_root(0x80, 0)
    , m_markedIn(needles.size(), 0)
{
    for (qsizetype i = 0; i < needles.size(); ++i) {
        const QString &needle = needles[i];
        // An empty needle gets no node and is never marked, but it keeps its index. Equal needles
        // share a node that lists both indexes.
        if (needle.isEmpty())
            continue;
        m_longest = std::max(m_longest, needle.size());
        int node = 0;
        for (const QChar c : needle) {
            int found = child(node, c.unicode());
            // 0 can mean "no child" because the root is node 0 and is nobody's child.
            if (found == 0) {
                found = int(m_nodes.size());
                m_nodes.emplace_back();
                // Taken only after emplace_back(), which may move the nodes and leave an earlier
                // reference dangling.
                auto &next = m_nodes[node].next;
                next.insert(std::upper_bound(next.begin(), next.end(), std::pair<char16_t, int>(c.unicode(), -1)),
                            {c.unicode(), found});
                if (node == 0 && c.unicode() < 0x80)
                    m_root[c.unicode()] = found;
            }
            node = found;
        }
        m_nodes[node].needles.push_back(i);
    }

    // Breadth first: a node's fail link is the longest proper suffix of its path in the trie.
    std::deque<int> queue;
    for (const auto &[unit, node] : m_nodes[0].next) {
        m_nodes[node].fail = 0;
        queue.push_back(node);
    }
    m_nodes[0].output = -1;
    while (!queue.empty()) {
        const int node = queue.front();
        queue.pop_front();
        Node &current = m_nodes[node];
        const int fail = current.fail;
        // The fail node is nearer the root, so its output is already set. With "she" and "he", the
        // node for "she" fails to "he", and reading "she" marks both.
        current.output = !current.needles.empty() ? node : m_nodes[fail].output;
        for (const auto &[unit, next] : current.next) {
            m_nodes[next].fail = node == 0 ? 0 : step(fail, unit);
            queue.push_back(next);
        }
    }
}

int NeedleSet::child(int node, char16_t unit) const
{
    if (node == 0 && unit < 0x80)
        return m_root[unit];
    const auto &next = m_nodes[node].next;
    const auto it = std::lower_bound(next.begin(), next.end(), std::pair<char16_t, int>(unit, -1));
    return (it != next.end() && it->first == unit) ? it->second : 0;
}

int NeedleSet::step(int node, char16_t unit) const
{
    while (true) {
        if (const int next = child(node, unit))
            return next;
        if (node == 0)
            return 0;
        node = m_nodes[node].fail;
    }
}

void NeedleSet::mark(QStringView text)
{
    // Each call starts at the root, so a needle split across two calls is not seen.
    int node = 0;
    for (const QChar c : text) {
        node = step(node, c.unicode());
        // A node done in this round had the rest of its chain done too, so the walk can stop
        // there.
        for (int out = m_nodes[node].output; out != -1 && m_nodes[out].doneIn != m_round;
             out = m_nodes[m_nodes[out].fail].output) {
            m_nodes[out].doneIn = m_round;
            for (const qsizetype needle : m_nodes[out].needles)
                m_markedIn[needle] = m_round;
        }
    }
}
