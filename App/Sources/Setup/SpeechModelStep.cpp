/*
 * Lays out the model's card, progress, message and notes once, and afterwards changes only what
 * they show. Control runs in a circle: a click or the automatic start calls m_downloads, m_model
 * takes a new snapshot and emits changed, and refresh() sets the widgets from that snapshot. The
 * step keeps no download state of its own, so one made afresh in the middle of a download picks it
 * up where it stands. Showing the step and the end of a Settings download both lead to
 * startIfNeeded(), which decides by the same snapshot.
 */
#include "Setup/SpeechModelStep.h"

#include "Services/ShowHelpRequest.h"
#include "Session/SpeechModelDownloads.h"
#include "Setup/ModelProgress.h"
#include "Setup/RowIcon.h"
#include "Setup/SetupRow.h"
#include "Setup/StepTitle.h"
#include "Surfaces/Brand.h"
#include "Surfaces/Emphasis.h"
#include "Surfaces/Symbol.h"
#include "Surfaces/TextTone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

SpeechModelStep::SpeechModelStep(SpeechModelDownloads &downloads, QWidget *parent)
    : QWidget(parent), m_downloads(downloads), m_model(downloads)
{
    using Model = SpeechModelStepModel;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new StepTitle(Model::title(), Model::subtitle(), this));
    auto *column = new QVBoxLayout;
    column->setSpacing(14);
    layout->addLayout(column);

    m_row = new SetupRow(this);
    m_icon = new RowIcon(QString(), m_row);
    m_row->rowLayout()->addWidget(m_icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *name = new QLabel(Model::modelName(), m_row);
    name->setFont(Brand::Font::rowTitle());
    texts->addWidget(name);
    auto *detail = new QLabel(Model::modelDetail(), m_row);
    detail->setFont(Brand::Font::rowDetail());
    TextTone::apply(detail, TextTone::Secondary);
    texts->addWidget(detail);
    // The texts take the spare width, which pushes the status and the button to the card's right
    // edge.
    m_row->rowLayout()->addLayout(texts, 1);
    auto *statusLine = new QHBoxLayout;
    statusLine->setSpacing(5);
    m_statusIcon = new QLabel(m_row);
    m_statusIcon->setPixmap(Symbol::icon(QStringLiteral("checkmark.circle.fill"), Brand::green(), 16).pixmap(16, 16));
    statusLine->addWidget(m_statusIcon);
    m_status = new QLabel(m_row);
    m_status->setTextFormat(Qt::PlainText);
    statusLine->addWidget(m_status);
    m_row->rowLayout()->addLayout(statusLine);
    m_action = new QPushButton(m_row);
    m_action->setMinimumHeight(32);
    m_action->setProperty("controlSize", QStringLiteral("large"));
    m_row->rowLayout()->addWidget(m_action);
    column->addWidget(m_row);

    // What is under the card keeps to the card's edges, in from the column by its shadow's room.
    constexpr int edge = SetupRow::shadowRoom;
    m_progress = new ModelProgress(this);
    m_progress->setContentsMargins(edge, 0, edge, 0);
    column->addWidget(m_progress);

    // One widget around icon, text and button, so that hiding it also frees their room in the
    // column.
    m_messageRow = new QWidget(this);
    auto *messageLayout = new QHBoxLayout(m_messageRow);
    messageLayout->setContentsMargins(edge, 0, edge, 0);
    messageLayout->setSpacing(6);
    m_messageIcon = new QLabel(m_messageRow);
    m_messageIcon->setAlignment(Qt::AlignTop);
    messageLayout->addWidget(m_messageIcon, 0, Qt::AlignTop);
    m_message = new QLabel(m_messageRow);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setFont(Brand::Font::setupText());
    auto *messageText = new QVBoxLayout;
    messageText->setContentsMargins(0, 0, 0, 0);
    messageText->setSpacing(8);
    messageText->addWidget(m_message);
    m_otherWays = new QPushButton(Model::otherWaysButtonTitle(), m_messageRow);
    messageText->addWidget(m_otherWays, 0, Qt::AlignLeft);
    messageLayout->addLayout(messageText, 1);
    column->addWidget(m_messageRow);

    for (const QString &note : Model::notes()) {
        auto *label = new QLabel(this);
        label->setFont(Brand::Font::setupText());
        label->setWordWrap(true);
        label->setContentsMargins(edge, 0, edge, 0);
        Emphasis::apply(label, note);
        column->addWidget(label);
        m_notes.append(label);
    }

    connect(m_action, &QPushButton::clicked, this, [this] { m_downloads.downloadModel(); });
    connect(m_otherWays, &QPushButton::clicked, this, [] { ShowHelpRequest::post(Model::otherWaysAnchor()); });
    connect(m_progress, &ModelProgress::cancel, this, [this] { m_downloads.cancelDownload(); });
    connect(&m_model, &SpeechModelStepModel::changed, this, &SpeechModelStep::refresh);
    // refresh() has already run for the same snapshot, as the model emits changed first. A step
    // that was replaced is hidden but lives on until its deferred deletion; the visibility check
    // keeps it from starting a download.
    connect(&m_model, &SpeechModelStepModel::otherDownloadEnded, this, [this] {
        if (isVisible())
            startIfNeeded();
    });
    // m_model read its first snapshot while being constructed, before refresh() was connected, so
    // the widgets are filled by a direct call here.
    refresh();
}

void SpeechModelStep::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each time the step comes on screen, once the window is up.
    QTimer::singleShot(0, this, &SpeechModelStep::startIfNeeded);
}

// A failed or cancelled download does not start again from here, even when the step is shown once
// more; that takes a click on the button.
void SpeechModelStep::startIfNeeded()
{
    if (SpeechModelStepModel::shouldStart(m_model.state()))
        m_downloads.downloadModel();
}

// Each run sets the widgets for the whole state, not just for what changed, so nothing depends on
// which state came before.
void SpeechModelStep::refresh()
{
    using Model = SpeechModelStepModel;
    using Status = Model::Status;
    const Model::State &state = m_model.state();
    const Status status = Model::status(state);

    // The card goes by installed and not by status: with the model on disk while a preparing stage
    // runs, it is ticked and outlined although the text says “Getting the model ready…”.
    m_row->setSelected(state.installed);
    m_icon->setSymbol(state.installed ? QStringLiteral("checkmark") : QStringLiteral("arrow.down.circle"));

    const bool button = status == Status::tryAgain || status == Status::download;
    m_action->setVisible(button);
    m_action->setText(Model::buttonTitle(status));
    m_status->setVisible(!button);
    m_statusIcon->setVisible(status == Status::installed);
    m_status->setText(Model::statusText(state));
    if (status == Status::installed) {
        QFont font = Brand::Font::body();
        font.setWeight(QFont::DemiBold);
        m_status->setFont(font);
        TextTone::apply(m_status, TextTone::Success);
    } else {
        // Undoes the bold and the success tone, which would otherwise stay on the label when an
        // installed model is downloaded again.
        m_status->setFont(Brand::Font::body());
        TextTone::apply(m_status, TextTone::Secondary);
    }

    const auto stage = Model::progressStage(state);
    m_progress->setVisible(stage.has_value());
    if (stage)
        m_progress->display(*stage, state.timeLeft, Model::canCancel(state));

    const auto message = Model::message(state);
    m_messageRow->setVisible(message.has_value());
    m_message->setText(message.value_or(QString()));
    // A cancel notice is no problem: when it follows a failure it has to lose the warning tone and
    // the triangle, hence the clear below.
    const bool problem = Model::messageIsProblem(state);
    if (problem)
        TextTone::apply(m_message, TextTone::Warning);
    else
        TextTone::clear(m_message);
    m_otherWays->setVisible(Model::offersOtherWays(state));
    m_messageIcon->setVisible(problem);
    if (problem)
        m_messageIcon->setPixmap(Symbol::icon(QStringLiteral("exclamationmark.triangle"), Brand::orange(), 16).pixmap(16, 16));
}
