#include "Help/WendlowHelpView.h"

#include "Defaults.h"
#include "Help/HelpPageModel.h"
#include "Pages/PageTitle.h"

WendlowHelpView::WendlowHelpView(HelpPageModel &, QWidget *parent)
    : QWidget(parent)
{
    PageTitle::standIn(this, QStringLiteral("Help"));
    if (!Defaults::shared().string(HelpPageModel::anchorKey).value_or(QString()).isEmpty())
        Defaults::shared().setString(HelpPageModel::anchorKey, QString());
}
