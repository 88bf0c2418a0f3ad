/*
 * Builds every part of the row once; display() then shows, hides and fills the parts from a
 * Content. The constructor ends with an empty Content, so the row is consistent before its owner
 * supplies one. A click on the button only emits allow(), and the row changes when display() is
 * called again.
 */
#include "Setup/PermissionRow.h"

#include "Setup/ProminentButton.h"
#include "Setup/RowIcon.h"
#include "Surfaces/Brand.h"
#include "Surfaces/TextTone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PermissionRow::PermissionRow(QWidget *parent)
    : SetupRow(parent)
{
    m_icon = new RowIcon(QString(), this);
    rowLayout()->addWidget(m_icon);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Brand::Font::rowTitle());
    texts->addWidget(m_title);
    m_detail = new QLabel(this);
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setFont(Brand::Font::setupText());
    m_detail->setWordWrap(true);
    texts->addWidget(m_detail);
    rowLayout()->addLayout(texts, 1);

    m_granted = new QLabel(grantedText(), this);
    QFont granted = Brand::Font::body();
    granted.setWeight(QFont::DemiBold);
    m_granted->setFont(granted);
    TextTone::apply(m_granted, TextTone::Success);
    rowLayout()->addWidget(m_granted);

    m_allow = ProminentButton::make(QString(), this);
    rowLayout()->addWidget(m_allow);
    connect(m_allow, &QPushButton::clicked, this, &PermissionRow::allow);
    display(Content{});
}

void PermissionRow::display(const Content &content)
{
    m_shown = content;
    m_icon->setSymbol(content.granted ? QStringLiteral("checkmark") : content.symbol);
    m_title->setText(content.title);
    m_detail->setText(content.detail);
    m_granted->setVisible(content.granted);
    // Granted wins: the button stays hidden even when allowLabel is set, so it never stands beside
    // the "Granted" label.
    m_allow->setVisible(!content.granted && content.allowLabel.has_value());
    m_allow->setText(content.allowLabel.value_or(QString()));
    // Two rows may both say "Allow"; the description tells a screen reader which permission this
    // button is for.
    m_allow->setAccessibleDescription(content.title);
    setSelected(content.granted);
    setAccessibleName(content.title);
}

QString PermissionRow::grantedText()
{
    return QStringLiteral("Granted");
}
