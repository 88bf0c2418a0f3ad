#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class HelpLink;
class QLabel;
class QVBoxLayout;

// One group of the Settings page: its header above a rounded group that holds its rows, one
// under the other. A section may carry an id that the page can scroll to ("speech").
class SettingsSection : public QWidget
{
    Q_OBJECT

public:
    struct Header
    {
        QString title;
        // A help button after the title, with this anchor and topic.
        std::optional<QString> helpAnchor = {};
        QString helpTopic = {};
    };

    explicit SettingsSection(const Header &header, const QString &scrollId = {}, QWidget *parent = nullptr);

    // Adds a row (an ExplainedRow, a note, ...) at the end of the group.
    void addRow(QWidget *row);

    QString scrollId() const { return m_scrollId; }
    QLabel *titleLabel() const { return m_title; }
    HelpLink *helpLink() const { return m_help; }
    QWidget *group() const { return m_group; }

private:
    QString m_scrollId;
    QLabel *m_title = nullptr;
    HelpLink *m_help = nullptr;
    QWidget *m_group = nullptr;
    QVBoxLayout *m_rows = nullptr;
};
