/*
 * Builds a page's title label, and a bare page with that title held at the top by a stretch.
 */
#include "Pages/PageTitle.h"

#include "Surfaces/Brand.h"

#include <QLabel>
#include <QVBoxLayout>

namespace PageTitle {

QLabel *make(const QString &title, QWidget *parent)
{
    auto *label = new QLabel(title, parent);
    // Without this, QLabel would guess the format and could render a title containing tags as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Brand::Font::hero());
    label->setAccessibleName(title);
    return label;
}

void standIn(QWidget *page, const QString &title)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->addWidget(make(title, page));
    layout->addStretch(1);
}

} // namespace PageTitle
