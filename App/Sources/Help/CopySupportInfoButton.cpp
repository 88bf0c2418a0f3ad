/*
 * Each click builds a new support info sheet and shows it over the button's window, first closing
 * one still open.
 */
#include "Help/CopySupportInfoButton.h"

#include "Help/SupportInfoCollector.h"
#include "Help/SupportInfoSheet.h"
#include "Services/AppActions.h"
#include "Surfaces/PlainToolTip.h"

// Keeps only a reference to `permissions`, which must outlive the button.
CopySupportInfoButton::CopySupportInfoButton(const Permissions &permissions, QWidget *parent)
    : QPushButton(title(), parent), m_permissions(permissions)
{
    setToolTip(PlainToolTip::of(toolTipText(SupportInfo::supportAddress())));
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, &CopySupportInfoButton::present);
}

QString CopySupportInfoButton::title()
{
    return QStringLiteral("Copy Support Info…");
}

QString CopySupportInfoButton::toolTipText(const QString &address)
{
    return QStringLiteral("See what would be sent to %1, then copy it or email it").arg(address);
}

void CopySupportInfoButton::present()
{
    if (m_sheet)
        m_sheet->close();
    auto *sheet = new SupportInfoSheet(SupportInfoCollector::current(m_permissions), window());
    // Closing deletes the sheet, which clears the QPointer `m_sheet`, so the next press finds
    // null, not a dangling pointer.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    WindowShortcuts::install(sheet);
    m_sheet = sheet;
    // Returns at once, so the sheet cannot live on the stack.
    sheet->open();
}
