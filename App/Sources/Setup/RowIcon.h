#pragma once

#include <QWidget>

// The symbol at the start of every setup row, on a faint rounded tile 30 points square.
class RowIcon : public QWidget
{
    Q_OBJECT

public:
    explicit RowIcon(const QString &symbol, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
};
