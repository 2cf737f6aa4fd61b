// The floor for the hand-over: the same minimal Qt window as MinimalWindow, which on Ctrl+Return
// starts the program named in BRINDLEPAD_BENCH_HANDLER with posix_spawn, its first argument the
// file in BRINDLEPAD_BENCH_STAMPS and its second BRINDLEPAD_BENCH_HOLD, hides its window and stays
// up for BRINDLEPAD_BENCH_GRACE_MS, as the program stays up for its grace period while the handler
// runs, before it quits. Its title is the program's, from BRINDLEPAD_BENCH_TITLE.
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTimer>

#include <spawn.h>

extern char **environ;

namespace {

class Editor : public QPlainTextEdit
{
protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return && (event->modifiers() & Qt::ControlModifier)) {
            char *argv[] = {getenv("BRINDLEPAD_BENCH_HANDLER"), getenv("BRINDLEPAD_BENCH_STAMPS"),
                getenv("BRINDLEPAD_BENCH_HOLD"), nullptr};
            pid_t pid = 0;
            if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) == 0) {
                hide();
                // Quitting at once would tear the process down (its heap, after a large paste)
                // while the handler starts, which the program does not do.
                QTimer::singleShot(qEnvironmentVariableIntValue("BRINDLEPAD_BENCH_GRACE_MS"), qApp,
                    &QApplication::quit);
            }
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    Editor editor;
    editor.setWindowTitle(qEnvironmentVariable("BRINDLEPAD_BENCH_TITLE"));
    editor.resize(560, 390);
    editor.show();
    editor.activateWindow();
    editor.setFocus();
    return application.exec();
}
