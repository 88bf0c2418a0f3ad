#pragma once

#include "WindowState.h"

// The states of each area, in the order the pictures are taken.
QList<WindowState> setupStates();
QList<WindowState> pagesStates();
QList<WindowState> settingsStates();
QList<WindowState> helpStates();
QList<WindowState> shellStates();
QList<WindowState> surfacesStates();
QList<WindowState> shareStates();
