// A small Qt Widgets window for the insertion tests: a line edit, a text edit, a read-only line
// edit and a button. It reads one command a line on standard input and answers one line:
//   focus <name>            give the widget keyboard focus          -> ok
//   set <name> <text>       set the widget's text, caret at the end -> ok
//   get <name>              -> value <text>
//   copy-text <text>        put a text on the clipboard             -> ok
//   copy-image <w> <h>      put a w×h image on the clipboard        -> ok
//   select-text <text>      put a text on the primary selection      -> ok
// Texts are percent-encoded. "ready" is printed once the window is shown.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

void reply(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString decoded(const QByteArray &text)
{
    return QUrl::fromPercentEncoding(text);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Qt target"));
    auto *layout = new QVBoxLayout(&window);
    auto *line = new QLineEdit;
    auto *text = new QTextEdit;
    text->setAcceptRichText(false);
    auto *readonly = new QLineEdit(QStringLiteral("read only"));
    readonly->setReadOnly(true);
    auto *button = new QPushButton(QStringLiteral("Button"));
    layout->addWidget(line);
    layout->addWidget(text);
    layout->addWidget(readonly);
    layout->addWidget(button);
    window.resize(480, 360);
    window.show();

    const auto widget = [&](const QByteArray &name) -> QWidget * {
        if (name == "line") return line;
        if (name == "text") return text;
        if (name == "readonly") return readonly;
        if (name == "button") return button;
        return nullptr;
    };

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> words = pending.left(end).split(' ');
            pending.remove(0, end + 1);
            const QByteArray command = words.value(0);
            QWidget *target = widget(words.value(1));
            if (command == "focus" && target) {
                window.activateWindow();
                target->setFocus(Qt::OtherFocusReason);
                reply("ok");
            } else if (command == "set" && target) {
                const QString value = decoded(words.value(2));
                if (auto *edit = qobject_cast<QLineEdit *>(target)) {
                    edit->setText(value);
                    edit->end(false);
                } else if (auto *area = qobject_cast<QTextEdit *>(target)) {
                    area->setPlainText(value);
                    area->moveCursor(QTextCursor::End);
                }
                reply("ok");
            } else if (command == "get" && target) {
                QString value;
                if (auto *edit = qobject_cast<QLineEdit *>(target))
                    value = edit->text();
                else if (auto *area = qobject_cast<QTextEdit *>(target))
                    value = area->toPlainText();
                reply("value " + QUrl::toPercentEncoding(value));
            } else if (command == "copy-text") {
                QGuiApplication::clipboard()->setText(decoded(words.value(1)));
                reply("ok");
            } else if (command == "select-text") {
                QGuiApplication::clipboard()->setText(decoded(words.value(1)), QClipboard::Selection);
                reply("ok");
            } else if (command == "copy-image") {
                QImage image(words.value(1).toInt(), words.value(2).toInt(), QImage::Format_RGB32);
                image.fill(QColor(20, 120, 220));
                QGuiApplication::clipboard()->setImage(image);
                reply("ok");
            } else {
                reply("error");
            }
        }
    });
    QTimer::singleShot(0, [] { reply("ready"); });
    return app.exec();
}
