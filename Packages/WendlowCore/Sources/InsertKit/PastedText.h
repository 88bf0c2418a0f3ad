#pragma once

#include <QMimeData>

#include <functional>

// The clipboard contents of one insertion. It notices when another application fetches the
// text, so the previous clipboard is put back only once the target has the text.
class PastedText final : public QMimeData
{
    Q_OBJECT

public:
    // transient: marks the text for clipboard-history tools to skip.
    PastedText(const QString &text, bool transient, std::function<void()> onFetched);

    static const QString transientType;          // the published marker of transient contents
    static const QString passwordManagerHint;    // KDE's marker, with the value "secret"

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    std::function<void()> m_onFetched;
};
