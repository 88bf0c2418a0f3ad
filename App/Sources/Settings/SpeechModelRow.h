#pragma once

#include "SpeechKit/DownloadProblem.h"
#include "SpeechKit/SpeechModel.h"

#include <QString>
#include <QWidget>

#include <optional>

class DownloadProgress;
class ExplainedRow;
class QPushButton;
class SymbolLabel;

// The row of one speech model in Settings: its name and what it is, and the control that fits
// its state: "In use" (or "Files missing" for the model in use whose files are gone), the
// progress of its download with Cancel, Download, or Use and Remove…; under it, why its last
// download failed. It shows what it is given and forwards its buttons.
class SpeechModelRow : public QWidget
{
    Q_OBJECT

public:
    // What the row reads of the session's downloads.
    struct Reading
    {
        std::optional<SpeechModel> downloading;
        double progress = 0;
        QString timeLeft;
        // The first-run download of the setup window runs.
        bool setupDownloading = false;
        std::optional<SpeechModel> failed;
        std::optional<DownloadProblem> problem;
    };

    // What the row shows.
    struct Look
    {
        bool inUse = false;
        bool downloading = false;
        bool offersDownload = false;
        bool offersUseAndRemove = false;
        bool downloadEnabled = true;
        QString downloadToolTip;
        std::optional<QString> warning;
        // The model in use, with its files gone: a warning in place of "In use".
        bool filesMissing = false;
        bool operator==(const Look &) const = default;
    };

    // The model in use also offers Download while its files are missing: a notice sends the
    // user here when a dictation finds them gone.
    static Look look(SpeechModel model, SpeechModel inUse, bool downloaded, const Reading &reading);

    explicit SpeechModelRow(SpeechModel model, QWidget *parent = nullptr);

    void display(const Look &look, const Reading &reading);

    SpeechModel model() const { return m_model; }
    ExplainedRow *row() const { return m_row; }
    SymbolLabel *inUseLabel() const { return m_inUse; }
    SymbolLabel *filesMissingLabel() const { return m_filesMissing; }
    DownloadProgress *progress() const { return m_progress; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *downloadButton() const { return m_download; }
    QPushButton *useButton() const { return m_use; }
    QPushButton *removeButton() const { return m_remove; }
    SymbolLabel *warningLabel() const { return m_warning; }

    static QString explanation(SpeechModel model);
    static QString removeToolTip(SpeechModel model);
    static QString setupDownloadingToolTip();
    static QString inUseText();
    static QString filesMissingText();

Q_SIGNALS:
    void downloadClicked();
    void cancelClicked();
    void useClicked();
    void removeClicked();

private:
    SpeechModel m_model;
    ExplainedRow *m_row = nullptr;
    SymbolLabel *m_inUse = nullptr;
    SymbolLabel *m_filesMissing = nullptr;
    DownloadProgress *m_progress = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_download = nullptr;
    QPushButton *m_use = nullptr;
    QPushButton *m_remove = nullptr;
    SymbolLabel *m_warning = nullptr;
};
