/*
 * Shows the one set of controls that fits the cleanup model's current state. The constructor
 * builds the widgets for all states once, and refresh() then decides which are visible, working
 * from fresh answers by the Cleanup object instead of remembered events. The buttons call Cleanup
 * and leave the widgets alone, so what a click does becomes visible only when Cleanup emits
 * changed and refresh() runs again. Wording comes from the static text functions, which share one
 * source for the model size.
 */
#include "Settings/CleanupAddOnSection.h"

#include "CleanupKit/Cleanup.h"
#include "Settings/DownloadProgress.h"
#include "Settings/SpeechModelRow.h"
#include "Settings/SymbolLabel.h"
#include "Surfaces/Brand.h"
#include "Surfaces/Confirmation.h"
#include "Surfaces/Emphasis.h"
#include "Surfaces/ExplainedRow.h"
#include "Surfaces/TextTone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The intro, the row text, the Download button, the tooltip and the removal question take the size
// from here, so they cannot disagree.
QString modelSize()
{
    return Cleanup::downloadSizeDescription();
}

} // namespace

// The flags may overlap, and the first match wins. With downloaded and failed both true the result
// is installed, so a leftover error does not take the Remove button away. With downloading and
// failed both true it is downloading, so a retry shows its progress.
CleanupAddOnSection::State CleanupAddOnSection::state(bool unavailable, bool downloaded, bool downloading, bool failed)
{
    if (unavailable)
        return State::unavailable;
    if (downloaded)
        return State::installed;
    if (downloading)
        return State::downloading;
    if (failed)
        return State::failed;
    return State::notInstalled;
}

// Keeps a reference to `cleanup`, which must outlive this widget because the button handlers and
// refresh() go through it.
CleanupAddOnSection::CleanupAddOnSection(Cleanup &cleanup, QWidget *parent)
    : QWidget(parent), m_cleanup(cleanup)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *intro = new QVBoxLayout;
    intro->setContentsMargins(0, 4, 0, 4);
    intro->setSpacing(8);
    auto *title = new QLabel(introTitle(), this);
    title->setTextFormat(Qt::PlainText);
    QFont medium = Brand::Font::body();
    medium.setWeight(QFont::Medium);
    title->setFont(medium);
    intro->addWidget(title);
    auto *text = new QLabel(introText(), this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(Brand::Font::callout());
    TextTone::apply(text, TextTone::Secondary);
    intro->addWidget(text);
    column->addLayout(intro);

    // The reason is read once, here; refresh() later changes only the label's visibility.
    m_unavailable = new SymbolLabel(QStringLiteral("info.circle"), SymbolLabel::Tone::secondary,
                                    unavailableText(cleanup.unavailableDescription()), this);
    column->addWidget(m_unavailable);
    m_error = new SymbolLabel(QStringLiteral("exclamationmark.triangle"), SymbolLabel::Tone::warning, QString(), this);
    column->addWidget(m_error);

    // The parts for all states share this line. A hidden widget takes no room in a box layout, so
    // the visible ones close up.
    auto *control = new QWidget(this);
    auto *line = new QHBoxLayout(control);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    m_inUse = new SymbolLabel(QStringLiteral("checkmark.circle.fill"), SymbolLabel::Tone::success, SpeechModelRow::inUseText(), control);
    m_remove = new QPushButton(QStringLiteral("Remove…"), control);
    // Qt shows a tooltip as rich text when it looks like markup; escaping keeps a "<" in the text
    // from starting a tag.
    m_remove->setToolTip(removeToolTip().toHtmlEscaped());
    m_progress = new DownloadProgress(control);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), control);
    m_tryAgain = new QPushButton(QStringLiteral("Try Again"), control);
    m_download = new QPushButton(downloadTitle(), control);
    // The casts give the braced list a single element type; with mixed pointer types the loop
    // would not compile.
    for (QWidget *part : {static_cast<QWidget *>(m_inUse), static_cast<QWidget *>(m_remove), static_cast<QWidget *>(m_progress),
                          static_cast<QWidget *>(m_cancel), static_cast<QWidget *>(m_tryAgain), static_cast<QWidget *>(m_download)})
        line->addWidget(part, 0, Qt::AlignVCenter);
    m_row = new ExplainedRow(rowTitle(), explanation(State::notInstalled), std::nullopt, control, this);
    column->addWidget(m_row);

    // Download and Try Again share this handler: a retry is an ordinary new start.
    const auto start = [this] { m_cleanup.startDownload(QLatin1String(Cleanup::settingsSource)); };
    connect(m_download, &QPushButton::clicked, this, start);
    connect(m_tryAgain, &QPushButton::clicked, this, start);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cleanup.cancelDownload(); });
    connect(m_remove, &QPushButton::clicked, this, &CleanupAddOnSection::askToRemove);
    connect(&cleanup, &Cleanup::changed, this, &CleanupAddOnSection::refresh);
    // The signal reports later changes only. Without this first call the parts of all states would
    // appear together.
    refresh();
}

void CleanupAddOnSection::refresh()
{
    // A non-empty error text is the sole sign of failure.
    const bool failed = !m_cleanup.downloadError().isEmpty();
    m_state = state(!m_cleanup.unavailableDescription().isEmpty(), m_cleanup.isDownloaded(), m_cleanup.isDownloading(), failed);
    const bool available = m_state != State::unavailable;
    m_unavailable->setVisible(!available);
    m_row->setVisible(available);
    // This does not depend on State::failed: an error is also shown beside an installed model. A
    // running download hides it, even if the text of an earlier failure is still set.
    m_error->setVisible(available && failed && !m_cleanup.isDownloading());
    m_error->setText(m_cleanup.downloadError());
    // The row is hidden at this point, so its parts may stay as they were; the next refresh with
    // the model available sets each of them again.
    if (!available)
        return;
    Emphasis::apply(m_row->explanationLabel(), explanation(m_state));
    m_inUse->setVisible(m_state == State::installed);
    m_remove->setVisible(m_state == State::installed);
    m_progress->setVisible(m_state == State::downloading);
    m_cancel->setVisible(m_state == State::downloading);
    // Progress and time left are read only while a download runs. In other states the hidden bar
    // keeps its last values.
    if (m_state == State::downloading)
        m_progress->setProgress(m_cleanup.downloadProgress(), m_cleanup.timeLeft());
    m_tryAgain->setVisible(m_state == State::failed);
    m_download->setVisible(m_state == State::notInstalled);
}

// Waits for the answer, and removes the model only if the destructive button was chosen. The whole
// window is passed as parent, so the dialog belongs to it and not just to this section.
void CleanupAddOnSection::askToRemove()
{
    if (Confirmation::ask(window(), {removeTitle(), removeMessage(), QStringLiteral("Remove")}))
        m_cleanup.remove();
}

QString CleanupAddOnSection::headerTitle()
{
    return QStringLiteral("AI cleanup (optional, free)");
}

QString CleanupAddOnSection::introTitle()
{
    return QStringLiteral("Optional. Wendlow works well without it.");
}

QString CleanupAddOnSection::introText()
{
    return QStringLiteral("A small AI writing model (Qwen 3, %1) that runs only on this computer. It removes false starts, "
                          "keeps only your correction (“Tuesday, no, Wednesday” becomes “Wednesday”), turns “comma” and "
                          "“new line” into punctuation, and spells your Vocabulary your way. It adds about a second for "
                          "every 10 seconds you talk.")
        .arg(modelSize());
}

QString CleanupAddOnSection::rowTitle()
{
    return QStringLiteral("AI cleanup (Qwen 3)");
}

QString CleanupAddOnSection::unavailableText(const QString &reason)
{
    return QStringLiteral("Not available on this computer. ") + reason;
}

QString CleanupAddOnSection::explanation(State state)
{
    // There is no default branch, so a compiler can warn when a new state is left out. A failed
    // download shares the text for a missing model, because the error label already tells what
    // went wrong.
    switch (state) {
    case State::installed:
        return QStringLiteral("Installed on this computer (%1) and cleaning every dictation. To get your exact words back, "
                              "use Copy Original on Home or in the panel, or right-click a dictation in History.")
            .arg(modelSize());
    case State::downloading:
        return QStringLiteral("Keep dictating while you wait. AI cleanup starts working by itself when the download finishes.");
    case State::unavailable:
    case State::failed:
    case State::notInstalled:
        break;
    }
    return QStringLiteral("Not installed. Downloading it turns it on; removing it turns it off.");
}

QString CleanupAddOnSection::downloadTitle()
{
    return QStringLiteral("Download (%1)").arg(modelSize());
}

QString CleanupAddOnSection::removeToolTip()
{
    return QStringLiteral("Turn AI cleanup off and delete it from this computer to free %1").arg(modelSize());
}

QString CleanupAddOnSection::removeTitle()
{
    return QStringLiteral("Remove AI cleanup?");
}

QString CleanupAddOnSection::removeMessage()
{
    return QStringLiteral("AI cleanup turns off and %1 is freed. Your exact words are typed from now on. You can download it "
                          "again any time.")
        .arg(modelSize());
}
