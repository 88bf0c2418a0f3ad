#pragma once

#include "Settings/SettingsSection.h"
#include "Store/KeepHistory.h"

class ModelContext;
class QComboBox;

// The "Privacy" section: how long typed dictations stay. A lifetime that keeps less asks first,
// since it deletes dictations at once; a longer one applies at once. Applying stores the
// lifetime and sweeps the store right away (failed dictations always stay).
class PrivacySection : public SettingsSection
{
    Q_OBJECT

public:
    explicit PrivacySection(ModelContext &context, QWidget *parent = nullptr);

    KeepHistory retention() const { return m_retention; }
    QComboBox *picker() const { return m_picker; }

    // A choice of the picker, or a lifetime an import left waiting: asks when it keeps less.
    void choose(KeepHistory keep);
    void applyRetention(KeepHistory keep);
    // Reads the stored lifetime again (after an import).
    void reload();

    static QString confirmTitle(KeepHistory keep);
    static QString confirmMessage();

private:
    void showRetention();

    ModelContext &m_context;
    KeepHistory m_retention;
    QComboBox *m_picker = nullptr;
};
