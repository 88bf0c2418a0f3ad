#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

// Which of many needles occur in a text, found in one pass over the text for all of them
// (an Aho–Corasick automaton over UTF-16 units). It only marks: where a needle occurs is for
// the caller to find, and only for the needles marked.
class NeedleSet
{
public:
    explicit NeedleSet(const QList<QString> &needles);

    // Marks every needle that occurs in the text. Marks stay until the set is gone.
    void mark(QStringView text);
    bool marked(qsizetype needle) const { return m_markedIn[needle] != 0; }
    // Marked since the last call of startRound().
    bool markedThisRound(qsizetype needle) const { return m_markedIn[needle] == m_round; }
    void startRound() { ++m_round; }
    qsizetype longest() const { return m_longest; }

private:
    struct Node
    {
        std::vector<std::pair<char16_t, int>> next; // sorted by unit
        int fail = 0;
        int output = -1;      // the nearest node on the fail chain (itself included) that ends a needle
        std::vector<qsizetype> needles;
        int doneIn = 0;       // the round in which this node and its output chain were marked
    };

    int child(int node, char16_t unit) const;
    int step(int node, char16_t unit) const;

    std::vector<Node> m_nodes;
    std::vector<int> m_root; // the root's children for ASCII units, by unit
    std::vector<int> m_markedIn; // the latest round a needle was marked in; 0: never
    int m_round = 1;
    qsizetype m_longest = 0;
};
