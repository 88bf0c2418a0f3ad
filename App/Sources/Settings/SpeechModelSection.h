#pragma once

#include "Session/SpeechModelFiles.h"
#include "Settings/SettingsSection.h"
#include "SpeechKit/SpeechModel.h"

#include <QList>

class SpeechModelDownloads;
class SpeechModelRow;
class Switch;

// The "Speech recognition" section: one row per speech model, which follows the speech models'
// downloads and sends Download, Cancel, Use and Remove to them (a download keeps running when the
// page is left), then the switch that removes "um" and "uh". Removing a model asks first.
class SpeechModelSection : public SettingsSection
{
    Q_OBJECT

public:
    // `files` answers whether a model is on disk; empty functions take SpeechModel's own.
    SpeechModelSection(SpeechModelDownloads &downloads, SpeechModelFiles files = {}, QWidget *parent = nullptr);

    // Reads the chosen model and the filler switch again (after an import).
    void reload();

    SpeechModel inUse() const { return m_inUse; }
    SpeechModelRow *row(SpeechModel model) const;
    Switch *fillerSwitch() const { return m_fillers; }

    static QString removeTitle(SpeechModel model);
    static QString removeMessage(SpeechModel model);

private:
    void refresh();
    void use(SpeechModel model);
    void askToRemove(SpeechModel model);

    SpeechModelDownloads &m_downloads;
    SpeechModelFiles m_files;
    SpeechModel m_inUse;
    QList<SpeechModelRow *> m_rows;
    Switch *m_fillers = nullptr;
};
