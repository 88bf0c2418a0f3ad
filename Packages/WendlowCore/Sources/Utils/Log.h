#pragma once

#include <QLoggingCategory>

// Logging categories "com.pardu.wendlow.<area>". Dictated text is never logged, only counts.
// Nor is a name or path of the user's files at the default level, which is info: names go to
// debug messages, shown only where the logging rules ask for them
// (QT_LOGGING_RULES="com.pardu.wendlow.*.debug=true").
Q_DECLARE_LOGGING_CATEGORY(logDictation)
Q_DECLARE_LOGGING_CATEGORY(logHotkey)
Q_DECLARE_LOGGING_CATEGORY(logPermissions)
Q_DECLARE_LOGGING_CATEGORY(logCleanup)
Q_DECLARE_LOGGING_CATEGORY(logMedia)
Q_DECLARE_LOGGING_CATEGORY(logStartTiming)
Q_DECLARE_LOGGING_CATEGORY(logStore)
Q_DECLARE_LOGGING_CATEGORY(logCapture)
Q_DECLARE_LOGGING_CATEGORY(logSpeech)
Q_DECLARE_LOGGING_CATEGORY(logIntake)
Q_DECLARE_LOGGING_CATEGORY(logInsert)
Q_DECLARE_LOGGING_CATEGORY(logLanguageModel)
Q_DECLARE_LOGGING_CATEGORY(logApp)
Q_DECLARE_LOGGING_CATEGORY(logShare)
