#pragma once

#include <QList>
#include <QString>

#include <algorithm>

// One section of the help guide: a level-2 heading with the text of everything under it up to
// the next level-2 heading (one space before each paragraph, sub-headings included), and its
// level-3 sub-headings as children. Children have no text and no children of their own.
struct HelpSection
{
    QString id;
    QString title;
    QString text;
    QList<HelpSection> children;

    bool operator==(const HelpSection &other) const;
};

// Written out: QList's own comparison cannot see the operator of a type still being defined.
inline bool HelpSection::operator==(const HelpSection &other) const
{
    return id == other.id && title == other.title && text == other.text
        && std::equal(children.begin(), children.end(), other.children.begin(), other.children.end());
}
