#pragma once

#include "Help/SupportInfoSheet.h"

#include <QPointer>
#include <QPushButton>

class Permissions;

// "Copy Support Info…": gathers the support report afresh at every press and opens the sheet
// that shows it, over the button's window. Used on the About page and beside the Help page's
// troubleshooting section.
class CopySupportInfoButton : public QPushButton
{
    Q_OBJECT

public:
    explicit CopySupportInfoButton(const Permissions &permissions, QWidget *parent = nullptr);

    // The sheet while it is open.
    SupportInfoSheet *sheet() const { return m_sheet; }

    static QString title();
    static QString toolTipText(const QString &address);

private:
    void present();

    const Permissions &m_permissions;
    QPointer<SupportInfoSheet> m_sheet;
};
