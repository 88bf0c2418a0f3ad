#pragma once

#include <QString>

class QLabel;
class QWidget;

// The large title at the top of a page.
namespace PageTitle {

QLabel *make(const QString &title, QWidget *parent);
// A page that has nothing yet but its title.
void standIn(QWidget *page, const QString &title);

} // namespace PageTitle
