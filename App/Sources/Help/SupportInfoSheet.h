#pragma once

#include "TextKit/SupportInfo.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The sheet that shows the whole support report before anything leaves: Copy puts it on the
// clipboard; "Copy and Email Support…" also opens a prefilled mail to the support address in
// the user's mail program. When no mail program opens, the sheet stays and says where to
// paste the report. Nothing is ever sent by Wendlow itself.
class SupportInfoSheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr qsizetype mailBodyLimit = 1800;

    explicit SupportInfoSheet(const SupportInfo &info, QWidget *parent = nullptr);

    const SupportInfo &info() const { return m_info; }
    bool copied() const { return m_copied; }

    QPlainTextEdit *reportView() const { return m_report; }
    QLabel *statusLabel() const { return m_status; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *emailButton() const { return m_email; }

    static QString title();
    static QString explanation();
    static QString copiedText();
    static QString noMailProgramText(const QString &address);

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();
    void copy();
    void copyAndEmail();
    void showStatus(const QString &text);

    SupportInfo m_info;
    bool m_copied = false;
    QPlainTextEdit *m_report = nullptr;
    QLabel *m_statusIcon = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_email = nullptr;
};
