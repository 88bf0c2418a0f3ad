/*
 * Shows the support report in a fixed-size dialog and copies it to the clipboard, with or without
 * opening a mail. The view and both copy actions take their text from the same stored SupportInfo,
 * so the user reads what will be copied. A plain copy leaves the dialog open with a status line;
 * copying with a mail closes it unless the mail link fails to open. The copied flag is set on both
 * paths and is not reset.
 */
#include "Help/SupportInfoSheet.h"

#include "Surfaces/Brand.h"
#include "Surfaces/BrandStyle.h"
#include "Surfaces/PlainClipboard.h"
#include "Surfaces/Symbol.h"
#include "Surfaces/TextTone.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

SupportInfoSheet::SupportInfoSheet(const SupportInfo &info, QWidget *parent)
    : QDialog(parent), m_info(info)
{
    setWindowTitle(title());
    setFixedSize(620, 560);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);

    auto *heading = new QLabel(title(), this);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(Brand::Font::stepTitle());
    column->addWidget(heading);

    auto *explained = new QLabel(explanation(), this);
    explained->setTextFormat(Qt::PlainText);
    explained->setFont(Brand::Font::setupText());
    explained->setWordWrap(true);
    column->addWidget(explained);

    m_report = new QPlainTextEdit(this);
    m_report->setReadOnly(true);
    m_report->setPlainText(m_info.text());
    m_report->setFont(Brand::Font::code());
    m_report->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_report->setAccessibleName(title());
    // The report alone has a stretch factor, so it takes the height the other rows leave.
    column->addWidget(m_report, 1);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_statusIcon = new QLabel(this);
    m_statusIcon->setPixmap(Symbol::icon(QStringLiteral("checkmark.circle.fill"), Brand::green()).pixmap(16, 16));
    // Icon and text stay hidden until showStatus reveals them together.
    m_statusIcon->hide();
    row->addWidget(m_statusIcon, 0, Qt::AlignTop);
    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->hide();
    row->addWidget(m_status, 1);
    row->addStretch(0);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // An auto-default button would take over the Return key once focused. With this off on Cancel
    // and Copy, Return stays with the email button.
    m_cancel->setAutoDefault(false);
    m_copy = new QPushButton(QStringLiteral("Copy"), this);
    m_copy->setAutoDefault(false);
    m_email = new QPushButton(QStringLiteral("Copy and Email Support…"), this);
    BrandStyle::makeProminent(m_email);
    m_email->setDefault(true);
    row->addWidget(m_cancel);
    row->addWidget(m_copy);
    row->addWidget(m_email);
    column->addLayout(row);

    // Escape closes the dialog by itself (reject), like Cancel.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_copy, &QPushButton::clicked, this, &SupportInfoSheet::copy);
    connect(m_email, &QPushButton::clicked, this, &SupportInfoSheet::copyAndEmail);
    m_email->setFocus();
    restyle();
}

void SupportInfoSheet::restyle()
{
    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(0.1f);
    // The base colour is looked up from the palette by the style sheet, but the border is written
    // in as a fixed #AARRGGBB value. It therefore has to be rebuilt when the palette changes.
    m_report->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: palette(base); border: 1px solid %1;"
                                           " border-radius: 8px; padding: 12px; }")
                                .arg(border.name(QColor::HexArgb)));
}

void SupportInfoSheet::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Change events can arrive before the constructor has made the report view, hence the null
    // check.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) && m_report)
        restyle();
}

QString SupportInfoSheet::title()
{
    return QStringLiteral("Copy Support Info");
}

QString SupportInfoSheet::explanation()
{
    return QStringLiteral("This is everything Wendlow will copy. It never includes your dictated text, history, "
                          "vocabulary, or audio. Nothing is sent until you send the email yourself.");
}

QString SupportInfoSheet::copiedText()
{
    return QStringLiteral("Copied");
}

QString SupportInfoSheet::noMailProgramText(const QString &address)
{
    return QStringLiteral("Copied. No mail program opened, so paste the report into a mail to %1.").arg(address);
}

void SupportInfoSheet::showStatus(const QString &text)
{
    // "Copied" alone is green like its mark; the longer advice reads as ordinary text.
    if (text == copiedText())
        TextTone::apply(m_status, TextTone::Success);
    else
        TextTone::clear(m_status);
    m_status->setText(text);
    m_status->show();
    m_statusIcon->show();
}

void SupportInfoSheet::copy()
{
    PlainClipboard::put(m_info.text());
    m_copied = true;
    showStatus(copiedText());
}

void SupportInfoSheet::copyAndEmail()
{
    // The clipboard is filled before the mail program is tried, so the advice to paste the report
    // holds when opening fails.
    PlainClipboard::put(m_info.text());
    m_copied = true;
    const auto link = m_info.emailUrl(mailBodyLimit);
    if (link && !QDesktopServices::openUrl(*link)) {
        // Returning here keeps the dialog open; accept() would close it and take the advice with
        // it.
        showStatus(noMailProgramText(SupportInfo::supportAddress()));
        return;
    }
    accept();
}
