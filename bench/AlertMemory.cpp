// Memory over thousands of failure alerts: the program's own window and controller, with
// Ctrl+Return sent to the editor again and again where no handler opens the URL, so that each
// time the real hand-over fails and the real alert comes up; each alert is answered with Return
// once it shows. Prints the resident set and glibc's bytes in use after the first `early` alerts
// and after all of them, as one JSON line; it also soaks the alert's event loop on whatever
// platform Qt runs on.
#include "app/Controller.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/NativeDesktop.h"
#include "ui/LaunchSequence.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>

namespace {

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

void pressKey(QWidget *to, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, modifiers));
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, modifiers));
}

// The real desktop, which goes on to the next Ctrl+Return once each alert has returned.
class SoakDesktop : public platform::NativeDesktop
{
public:
    SoakDesktop(QWidget *editor, int early, int total)
        : m_editor(editor)
        , m_early(early)
        , m_total(total)
    {
        m_previous = platform::Desktop::setCurrent(this);
    }
    ~SoakDesktop() override { platform::Desktop::setCurrent(m_previous); }

    void send() { pressKey(m_editor, Qt::Key_Return, Qt::ControlModifier); }

    void runModal(const platform::Alert &alert) override
    {
        // Answers the alert once the display shows it: the button has the keyboard by then.
        QTimer answer;
        answer.setInterval(1);
        QPointer<QMessageBox> answered;
        QObject::connect(&answer, &QTimer::timeout, [&answered] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box == answered || !box->windowHandle()
                || !box->windowHandle()->isExposed())
                return;
            answered = box;
            pressKey(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return, {});
        });
        answer.start();
        platform::NativeDesktop::runModal(alert);
        answer.stop();
        ++m_count;
        if (m_count % 500 == 0)
            std::fprintf(stderr, "alerts: %d\n", m_count); // how far a soak that fails got
        if (m_count == m_early)
            m_earlyFigures = figures();
        if (m_count == m_total) {
            std::printf("{\"alerts\": %d, \"early\": %d, %s, %s}\n", m_count, m_early,
                m_earlyFigures.c_str(), figures("").c_str());
            std::fflush(stdout);
            QCoreApplication::quit();
            return;
        }
        QTimer::singleShot(0, m_editor, [this] { send(); });
    }
    bool openURL(const platform::URL &url) override
    {
        if (!platform::NativeDesktop::openURL(url))
            return false;
        std::fprintf(stderr, "a handler opened the URL: nothing to soak\n");
        std::exit(1);
    }
    // Where the soak has finished, the window's closing ends the program.
    void terminate() override { std::exit(m_count == m_total ? 0 : 1); }

private:
    std::string figures(const char *prefix = "early_") const
    {
        const struct mallinfo2 heap = mallinfo2();
        return std::string("\"") + prefix + "rss_kib\": " + std::to_string(residentKiB()) + ", \""
            + prefix + "heap_kib\": " + std::to_string(heap.uordblks / 1024);
    }

    QWidget *m_editor;
    int m_early;
    int m_total;
    int m_count = 0;
    std::string m_earlyFigures;
    platform::Desktop *m_previous;
};

} // namespace

int main(int argc, char **argv)
{
    const int total = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int early = argc > 2 ? std::atoi(argv[2]) : 200;
    platform::Application &application = platform::Application::sharedApplication();
    const auto controller = std::make_shared<Controller>(runLaunchSequence);
    application.setDelegate(controller.get());
    std::unique_ptr<SoakDesktop> desktop;
    QTimer::singleShot(0, [&] {
        auto *editor = dynamic_cast<QPlainTextEdit *>(controller->editor().get());
        editor->setPlainText(QStringLiteral("task"));
        desktop = std::make_unique<SoakDesktop>(editor, early, total);
        desktop->send();
    });
    return application.run();
}
