#pragma once

#include <QAbstractButton>

class ElidedLabel;
class QHBoxLayout;
class RowIcon;

// A setup row that is a button as a whole, for one choice of a list: a click anywhere on the
// card chooses it. The chosen row is checked, and shows a checkmark instead of its symbol;
// screen readers read it as a checked button. Title and detail keep to one line each and end
// in "…" where the row is too narrow for them (a device's long name).
class SetupChoice : public QAbstractButton
{
    Q_OBJECT

public:
    // detail may be empty.
    SetupChoice(const QString &symbol, const QString &title, const QString &detail, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }
    ElidedLabel *titleLabel() const { return m_title; }
    ElidedLabel *detailLabel() const { return m_detail; }
    RowIcon *icon() const { return m_icon; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override {}

private:
    QString m_symbol;
    QHBoxLayout *m_content;
    RowIcon *m_icon;
    ElidedLabel *m_title;
    ElidedLabel *m_detail;
};
