/*
 * Connects the speech model rows to the downloads object and to the stored choice of model. Clicks
 * go from a row to the downloads or to use() and askToRemove(); state comes back through
 * refresh(), which reads the downloads once and has each row display its own look. m_inUse is a
 * copy of the stored choice, so a change made elsewhere appears only after reload().
 */
#include "Settings/SpeechModelSection.h"

#include "Session/SpeechModelDownloads.h"
#include "Settings/SpeechModelRow.h"
#include "Surfaces/Confirmation.h"
#include "Surfaces/ExplainedRow.h"
#include "Surfaces/Switch.h"
#include "TextKit/Fillers.h"

// Keeps a reference to the downloads, which must therefore outlive the section.
SpeechModelSection::SpeechModelSection(SpeechModelDownloads &downloads, SpeechModelFiles files, QWidget *parent)
    : SettingsSection({QStringLiteral("Speech recognition")}, QStringLiteral("speech"), parent)
    , m_downloads(downloads)
    , m_files(files.completed())
    , m_inUse(SpeechModel::chosen())
{
    for (const SpeechModel model : SpeechModel::allCases()) {
        auto *row = new SpeechModelRow(model, this);
        connect(row, &SpeechModelRow::downloadClicked, this, [this, model] { m_downloads.startDownload(model); });
        // Takes no model, as a row shows Cancel only while its own model is downloading.
        connect(row, &SpeechModelRow::cancelClicked, this, [this] { m_downloads.cancelDownload(); });
        connect(row, &SpeechModelRow::useClicked, this, [this, model] { use(model); });
        connect(row, &SpeechModelRow::removeClicked, this, [this, model] { askToRemove(model); });
        m_rows << row;
        addRow(row);
    }

    m_fillers = new Switch(QStringLiteral("Remove um and uh"), this);
    // Set before the connection below, so that loading the setting does not write it back.
    m_fillers->setChecked(Fillers::enabled());
    connect(m_fillers, &Switch::toggled, this, [](bool on) { Fillers::setEnabled(on); });
    addRow(new ExplainedRow(QStringLiteral("Remove “um” and “uh”"),
                            QStringLiteral("Drops filler sounds (um, uh, er, ah, hmm) and changes nothing else."),
                            QStringLiteral("remove-um-and-uh"), m_fillers));

    // Gives the rows their first state; without it they would show all their buttons until the
    // downloads next report a change.
    refresh();
    connect(&downloads, &SpeechModelDownloads::changed, this, &SpeechModelSection::refresh);
}

SpeechModelRow *SpeechModelSection::row(SpeechModel model) const
{
    for (SpeechModelRow *row : m_rows) {
        if (row->model() == model)
            return row;
    }
    return nullptr;
}

void SpeechModelSection::reload()
{
    m_inUse = SpeechModel::chosen();
    // Keeps the switch from emitting toggled, which would store the value just read.
    const QSignalBlocker quiet(m_fillers);
    m_fillers->setChecked(Fillers::enabled());
    refresh();
}

void SpeechModelSection::refresh()
{
    // One reading serves all rows, so they agree on which download runs.
    SpeechModelRow::Reading reading;
    reading.downloading = m_downloads.downloadingModel();
    reading.progress = m_downloads.modelProgress();
    reading.timeLeft = m_downloads.modelTimeLeft();
    reading.setupDownloading = m_downloads.modelStage().has_value();
    reading.failed = m_downloads.failedDownload();
    reading.problem = m_downloads.failedDownloadProblem();
    for (SpeechModelRow *row : std::as_const(m_rows))
        row->display(SpeechModelRow::look(row->model(), m_inUse, m_files.isDownloaded(row->model()), reading), reading);
}

void SpeechModelSection::use(SpeechModel model)
{
    SpeechModel::setChosen(model);
    // refresh() compares the rows with this copy, so it has to change before that call.
    m_inUse = model;
    m_downloads.preload();
    refresh();
}

// Does not refresh the rows itself: after a removal they are updated by the next changed signal.
void SpeechModelSection::askToRemove(SpeechModel model)
{
    if (Confirmation::ask(window(), {removeTitle(model), removeMessage(model), QStringLiteral("Remove")}))
        m_downloads.remove(model);
}

QString SpeechModelSection::removeTitle(SpeechModel model)
{
    return QStringLiteral("Remove %1?").arg(model.displayName());
}

QString SpeechModelSection::removeMessage(SpeechModel model)
{
    return QStringLiteral("This deletes %1 from this computer and frees about %2. You can download it again any time.")
        .arg(model.displayName(), model.sizeDescription());
}
