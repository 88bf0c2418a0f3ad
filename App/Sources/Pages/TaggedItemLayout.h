#pragma once

#include <QLayout>
#include <QList>
#include <QWidget>

// The item list of a row layout: its items in order, each with a tag that says what part it
// plays in the row (a trailing action, a field, a button). The layouts built on it only measure
// and place the items. An item added without a tag plays the part `plainTag`.
template <typename Tag, Tag plainTag>
class TaggedItemLayout : public QLayout
{
public:
    explicit TaggedItemLayout(QWidget *parent = nullptr)
        : QLayout(parent)
    {
    }

    ~TaggedItemLayout() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem *item) override
    {
        m_items.append({item, plainTag});
        invalidate();
    }

    int count() const override { return int(m_items.size()); }
    // A row takes the width it is given and grows as high as its items need there.
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }

    QLayoutItem *itemAt(int index) const override
    {
        return index >= 0 && index < m_items.size() ? m_items.at(index).item : nullptr;
    }

    QLayoutItem *takeAt(int index) override
    {
        if (index < 0 || index >= m_items.size())
            return nullptr;
        QLayoutItem *item = m_items.takeAt(index).item;
        invalidate();
        return item;
    }

protected:
    struct Entry
    {
        QLayoutItem *item;
        Tag tag;
    };

    void addTagged(QWidget *widget, Tag tag)
    {
        addChildWidget(widget);
        m_items.append({new QWidgetItemV2(widget), tag});
        invalidate();
    }

    int spacingOrDefault() const { return qMax(0, spacing()); }

    QList<Entry> m_items;
};
