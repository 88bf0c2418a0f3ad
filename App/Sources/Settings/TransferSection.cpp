/*
 * Builds a settings section with one row of two buttons and one message label that both share. A
 * click hands the top-level window and the stored parts to SettingsTransfer, and what comes back
 * goes into the label through showMessage(). An import with an outcome is also passed on through
 * imported(), so that the page around the section can refresh itself.
 */
#include "Settings/TransferSection.h"

#include "Surfaces/Brand.h"
#include "Surfaces/ExplainedRow.h"
#include "Surfaces/TextTone.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TransferSection::TransferSection(SettingsTransfer::Parts parts, QWidget *parent)
    : SettingsSection({QStringLiteral("Move to another computer")}, QString(), parent), m_parts(std::move(parts))
{
    auto *buttons = new QWidget(this);
    auto *column = new QVBoxLayout(buttons);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_export = new QPushButton(QStringLiteral("Export…"), buttons);
    m_import = new QPushButton(QStringLiteral("Import…"), buttons);
    column->addWidget(m_export, 0, Qt::AlignRight);
    column->addWidget(m_import, 0, Qt::AlignRight);
    addRow(new ExplainedRow(QStringLiteral("Your settings file"), explanation(), QStringLiteral("move-to-another-mac"), buttons));

    m_message = new QLabel(this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setFont(Brand::Font::callout());
    TextTone::apply(m_message, TextTone::Secondary);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stays hidden until showMessage() first has words for it.
    m_message->hide();
    addRow(m_message);

    connect(m_export, &QPushButton::clicked, this, [this] {
        // An empty result means that there is nothing to report, so the label is left as it was.
        if (const auto message = SettingsTransfer::exportFile(window(), m_parts))
            showMessage(*message);
    });
    connect(m_import, &QPushButton::clicked, this, [this] {
        const auto outcome = SettingsTransfer::importFile(window(), m_parts);
        if (!outcome)
            return;
        // The words are in place before the signal goes out, because directly connected handlers
        // run inside the emit and may put a question to the user.
        showMessage(outcome->message);
        Q_EMIT imported(*outcome);
    });
}

QString TransferSection::explanation()
{
    return QStringLiteral("Export saves your hotkey, vocabulary, sounds, and other preferences to one small file. On your other "
                          "computer, choose Import: names, terms, and fixes are added, and nothing is deleted without asking. "
                          "History, microphone, downloaded models, listening indicator, taskbar, and login settings stay on "
                          "each computer.");
}

void TransferSection::showMessage(const QString &message)
{
    m_message->setText(message);
    // Set along with the text, so that assistive technology reads the latest result and not an
    // earlier one.
    m_message->setAccessibleName(message);
    m_message->show();
}
