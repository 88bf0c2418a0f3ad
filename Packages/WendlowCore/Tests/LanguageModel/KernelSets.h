#pragma once

#include "Kernels.h"

#include <QList>
#include <QMetaType>

Q_DECLARE_METATYPE(const Kernels::Set *)

// Every kernel set this CPU runs, the portable one first.
QList<const Kernels::Set *> everyKernelSet();
