#include "Setup/WelcomeReadyView.h"

#include "Defaults.h"
#include "Pages/PageTitle.h"
#include "Pages/WendlowMainView.h"

#include <QLayout>
#include <QPushButton>

WelcomeReadyView::WelcomeReadyView(HotkeyController &, std::function<void()> finish, QWidget *parent)
    : QWidget(parent), m_finish(std::move(finish))
{
    PageTitle::standIn(this, QStringLiteral("You’re all set"));
    auto *button = new QPushButton(startButtonTitle(), this);
    button->setDefault(true);
    layout()->addWidget(button);
    connect(button, &QPushButton::clicked, this, &WelcomeReadyView::pressStart);
}

QString WelcomeReadyView::startButtonTitle()
{
    return QStringLiteral("Start Using Wendlow");
}

void WelcomeReadyView::pressStart()
{
    Defaults::shared().setBool(WendlowMainView::welcomeShownKey, true);
    if (m_finish)
        m_finish();
}
