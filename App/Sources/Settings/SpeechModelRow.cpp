/*
 * Works out what the Settings line of one speech model shows and puts it on screen. look() is
 * static and touches no widget: it turns the model, the one in use, the presence of the files and
 * the download state into a Look. display() then copies that Look onto widgets which the
 * constructor creates once and which are only shown, hidden or updated afterwards. The owner must
 * call display() after construction, since until then just the warning has been hidden.
 */
#include "Settings/SpeechModelRow.h"

#include "Settings/DownloadProgress.h"
#include "Settings/SymbolLabel.h"
#include "Surfaces/ExplainedRow.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// A running download of this model overrides the other states, so "In use", "Files missing",
// Download, Use and Remove… all give way to the progress. Example: the model in use, not on disk
// and with nothing downloading, gives filesMissing and offersDownload true, and inUse and
// offersUseAndRemove false.
SpeechModelRow::Look SpeechModelRow::look(SpeechModel model, SpeechModel inUse, bool downloaded, const Reading &reading)
{
    Look look;
    // An empty optional equals no model, so this is false while nothing downloads.
    look.downloading = reading.downloading == model;
    look.inUse = model == inUse && !look.downloading && downloaded;
    look.filesMissing = model == inUse && !look.downloading && !downloaded;
    look.offersDownload = !downloaded && !look.downloading;
    look.offersUseAndRemove = downloaded && !look.downloading && model != inUse;
    // A download of another model, or the one of setup, disables the button here too; it stays
    // visible, and setup's download also gives the reason as a tooltip.
    look.downloadEnabled = !reading.downloading && !reading.setupDownloading;
    if (reading.setupDownloading)
        look.downloadToolTip = setupDownloadingToolTip();
    // A failure that the reading still reports is not shown once the files are on disk or a new
    // attempt runs. A failure without a problem falls back to the unknown one.
    if (reading.failed == model && !downloaded && !look.downloading)
        look.warning = reading.problem.value_or(DownloadProblem::make(DownloadProblem::unknown)).message(QStringLiteral("Download"));
    return look;
}

SpeechModelRow::SpeechModelRow(SpeechModel model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto *control = new QWidget(this);
    auto *line = new QHBoxLayout(control);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    m_inUse = new SymbolLabel(QStringLiteral("checkmark.circle.fill"), SymbolLabel::Tone::success, inUseText(), control);
    m_filesMissing = new SymbolLabel(QStringLiteral("exclamationmark.triangle"), SymbolLabel::Tone::warning,
                                     filesMissingText(), control);
    m_progress = new DownloadProgress(control);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), control);
    m_download = new QPushButton(QStringLiteral("Download"), control);
    m_use = new QPushButton(QStringLiteral("Use"), control);
    m_remove = new QPushButton(QStringLiteral("Remove…"), control);
    m_remove->setToolTip(removeToolTip(model).toHtmlEscaped());
    // The order of this list is the order from left to right. The casts give the elements one
    // common type, which the braced list needs.
    for (QWidget *part : {static_cast<QWidget *>(m_inUse), static_cast<QWidget *>(m_filesMissing),
                          static_cast<QWidget *>(m_progress), static_cast<QWidget *>(m_cancel),
                          static_cast<QWidget *>(m_download), static_cast<QWidget *>(m_use), static_cast<QWidget *>(m_remove)})
        line->addWidget(part, 0, Qt::AlignVCenter);
    connect(m_download, &QPushButton::clicked, this, &SpeechModelRow::downloadClicked);
    connect(m_cancel, &QPushButton::clicked, this, &SpeechModelRow::cancelClicked);
    connect(m_use, &QPushButton::clicked, this, &SpeechModelRow::useClicked);
    connect(m_remove, &QPushButton::clicked, this, &SpeechModelRow::removeClicked);

    m_row = new ExplainedRow(model.displayName(), explanation(model), QStringLiteral("parakeet-v3--parakeet-v2"), control, this);
    column->addWidget(m_row);
    m_warning = new SymbolLabel(QStringLiteral("exclamationmark.triangle"), SymbolLabel::Tone::warning, QString(), this);
    column->addWidget(m_warning);
    // Hidden explicitly, so that showing the parent does not reveal an empty warning.
    m_warning->hide();
}

// The progress comes from the reading and not from the Look, so both arguments must describe the
// same moment.
void SpeechModelRow::display(const Look &look, const Reading &reading)
{
    m_inUse->setVisible(look.inUse);
    m_filesMissing->setVisible(look.filesMissing);
    m_progress->setVisible(look.downloading);
    m_cancel->setVisible(look.downloading);
    if (look.downloading)
        m_progress->setProgress(reading.progress, reading.timeLeft);
    m_download->setVisible(look.offersDownload);
    m_download->setEnabled(look.downloadEnabled);
    // An empty text also clears the tooltip left by an earlier state.
    m_download->setToolTip(look.downloadToolTip);
    m_use->setVisible(look.offersUseAndRemove);
    m_remove->setVisible(look.offersUseAndRemove);
    m_warning->setText(look.warning.value_or(QString()));
    m_warning->setVisible(look.warning.has_value());
}

QString SpeechModelRow::explanation(SpeechModel model)
{
    // Any model other than parakeetV2 gets the recommended text below, so a further model needs
    // its own branch.
    if (model == SpeechModel::parakeetV2)
        return QStringLiteral("English only. Worth trying if the recommended model mishears you. About %1.")
            .arg(model.sizeDescription());
    return QStringLiteral("Recommended. Fast and accurate. 25 languages, including English, Spanish, French, and German. "
                          "About %1.")
        .arg(model.sizeDescription());
}

QString SpeechModelRow::removeToolTip(SpeechModel model)
{
    return QStringLiteral("Delete %1 from this computer to free about %2").arg(model.displayName(), model.sizeDescription());
}

QString SpeechModelRow::setupDownloadingToolTip()
{
    return QStringLiteral("Wait for setup to finish downloading the speech model");
}

QString SpeechModelRow::inUseText()
{
    return QStringLiteral("In use");
}

QString SpeechModelRow::filesMissingText()
{
    return QStringLiteral("Files missing");
}
