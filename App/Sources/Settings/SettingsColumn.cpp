/*
 * Works out one width for the controls of the Settings page by asking the picker's style, and pads
 * narrower controls out to it.
 */
#include "Settings/SettingsColumn.h"

#include "Settings/MicrophonePicker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QStyleOptionComboBox>
#include <QWidget>

#include <algorithm>

int SettingsColumn::widthFor(const QComboBox &picker, const QString &text)
{
    QStyleOptionComboBox option;
    option.initFrom(&picker);
    option.editable = picker.isEditable();
    option.frame = picker.hasFrame();
    const QFontMetrics metrics = picker.fontMetrics();
    // The closed picker keeps 4 pixels of its field beside the text it shows.
    const QSize content(metrics.horizontalAdvance(text) + 4, metrics.height());
    // The style adds its own frame, arrow and margins to the content.
    return picker.style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, &picker).width();
}

int SettingsColumn::width(const QComboBox &picker)
{
    return std::max(controlWidth, widthFor(picker, MicrophonePicker::systemDefaultText()));
}

int SettingsColumn::width()
{
    // A combo box that is never shown, made only for the application's style and font.
    const QComboBox probe;
    return width(probe);
}

QWidget *SettingsColumn::atLeadingEdge(QWidget *control, int width)
{
    // Takes the control's parent before the layout moves the control into the holder; the stretch
    // then fills what is left on the right.
    auto *holder = new QWidget(control->parentWidget());
    auto *line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    line->addWidget(control, 0, Qt::AlignVCenter);
    line->addStretch(1);
    holder->setFixedWidth(width);
    return holder;
}
