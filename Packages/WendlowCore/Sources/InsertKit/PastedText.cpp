/*
 * Clipboard text that reports when its data is requested, which lets Inserter tell whether a paste
 * was taken.
 */
#include "PastedText.h"

const QString PastedText::transientType = QStringLiteral("org.nspasteboard.TransientType");
const QString PastedText::passwordManagerHint = QStringLiteral("x-kde-passwordManagerHint");

PastedText::PastedText(const QString &text, bool transient, std::function<void()> onFetched)
    : m_onFetched(std::move(onFetched))
{
    setText(text);
    if (transient) {
        setData(transientType, QByteArray(""));
        setData(passwordManagerHint, QByteArrayLiteral("secret"));
    }
}

QVariant PastedText::retrieveData(const QString &mimeType, QMetaType type) const
{
    // Reading only a marker type does not count as a fetch, since it does not deliver the text.
    if (m_onFetched && mimeType != transientType && mimeType != passwordManagerHint)
        m_onFetched();
    return QMimeData::retrieveData(mimeType, type);
}
