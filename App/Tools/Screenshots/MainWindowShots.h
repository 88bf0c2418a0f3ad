#pragma once

#include "Pages/WendlowMainView.h"

#include <QString>

class AppDelegate;
class Shooter;

// Shows the main window on a page (setup marked complete and the welcome finished, so that no
// sheet covers it) and shoots it as main-<page>[-<suffix>].
void shootMainPage(Shooter &shooter, AppDelegate &delegate, WendlowMainView::Page page, const QString &suffix = {});
