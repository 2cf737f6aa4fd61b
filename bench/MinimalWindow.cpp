// The floor for start-up: a plain Qt Widgets program that shows the same window, menus and
// widgets as Brindlepad, built without any of Brindlepad's code. Built twice: as it is, where Qt
// loads fontconfig on the main thread when the editor first measures text, and with fontconfig
// loaded ahead on a second processor as the program loads it (FONTCONFIG_AHEAD), the floor that
// leaves only the program's own work in the difference.
#include "platform/appkit/linux/FontconfigAhead.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

int main(int argc, char **argv)
{
    // As the program starts: the fonts load while Qt connects to the display, and are waited for
    // before the window, whose text needs them first.
    std::thread fonts = FONTCONFIG_AHEAD ? platform::system::loadFontconfigAhead() : std::thread();
    QApplication application(argc, argv);
    if (fonts.joinable())
        fonts.join();
    QMainWindow window;
    // The program's title, from bench.py, which finds the window by it.
    window.setWindowTitle(qEnvironmentVariable("BRINDLEPAD_BENCH_TITLE"));
    QMenu *applicationMenu = window.menuBar()->addMenu("Brindlepad");
    applicationMenu->addAction("Quit", QKeySequence("Ctrl+Q"), &application, &QApplication::quit);
    QMenu *edit = window.menuBar()->addMenu("Edit");
    for (const char *item : {"Undo", "Cut", "Copy", "Paste", "Select All"})
        edit->addAction(item);

    auto *content = new QWidget;
    window.setCentralWidget(content);
    auto *hint = new QLabel(
        "One task per line • Return adds a line • Ctrl+Return sends to Inbox", content);
    hint->setGeometry(20, 20, 520, 20);
    auto *editor = new QPlainTextEdit(content);
    editor->setGeometry(20, 55, 520, 270);
    QFont font = editor->font();
    font.setPixelSize(16);
    editor->setFont(font);
    (new QPushButton("Cancel", content))->setGeometry(320, 342, 90, 30);
    (new QPushButton("Add to Things", content))->setGeometry(420, 342, 120, 30);
    window.resize(560, 390 + window.menuBar()->sizeHint().height());
    // Centred as Brindlepad centres its window, so that the pointer (in the middle of a bare
    // Xvfb's screen) enters both, and both load the cursor it shows there.
    window.move(window.screen()->availableGeometry().center() - window.rect().center());
    window.show();
    window.activateWindow();
    editor->setFocus();
    return application.exec();
}
