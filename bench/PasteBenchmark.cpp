// Pasting large text into the program's editor, from the clipboard until the editor has laid it
// out and drawn it, beside a bare QPlainTextEdit of the same size, on Qt's offscreen platform.
#include "app/Controller.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/TextView.h"
#include "platform/desktop/Object.h"
#include "platform/foundation/Selector.h"
#include "ui/LaunchSequence.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTextOption>

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>

namespace {

constexpr qsizetype MiB = 1024 * 1024;
// The longest line without a word boundary the bare editor is measured with under Qt's default
// wrap mode (see paste()).
constexpr qsizetype slowWrapLimit = 256 * 1024;

// One line of `length` characters with no space in it, such as a long token or a pasted blob:
// nothing for a word wrap to break at.
QString lineWithoutSpaces(qsizetype length)
{
    const QString pattern = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    QString line;
    line.reserve(length);
    while (line.size() < length)
        line += pattern.left(length - line.size());
    return line;
}

QString shortLines(int count)
{
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("Buy item %1\n").arg(i);
    return text;
}

struct Input
{
    const char *name;
    QString text;
};

// Made once, on first use: the 10 MiB line and the million lines take a while to build.
const Input &input(int which)
{
    static const Input inputs[] = {
        {"one 256 KiB line", lineWithoutSpaces(256 * 1024)},
        {"one 1 MiB line", lineWithoutSpaces(MiB)},
        {"one 10 MiB line", lineWithoutSpaces(10 * MiB)},
        {"1,000,000 short lines", shortLines(1'000'000)},
    };
    return inputs[which];
}

// The program's own window and editor, made by its launch sequence.
platform::TextView &programEditor()
{
    static const std::shared_ptr<Controller> controller = [] {
        auto made = std::make_shared<Controller>(runLaunchSequence);
        made->applicationDidFinishLaunching({&platform::Application::sharedApplication()});
        return made;
    }();
    return *dynamic_cast<platform::TextView *>(controller->editor().get());
}

// Qt's editor with nothing of the program: the same size, Qt's defaults otherwise.
QPlainTextEdit &bareEditor()
{
    static QPlainTextEdit *editor = [] {
        auto *made = new QPlainTextEdit;
        made->resize(programEditor().size());
        made->show();
        return made;
    }();
    return *editor;
}

// The editor as it is set up, or with another of Qt's wrap modes.
constexpr int asSetUp = -1;

void paste(benchmark::State &state, QPlainTextEdit &editor, int wrap, bool throughProgram)
{
    const Input &pasted = input(int(state.range(0)));
    const QString &text = pasted.text;
    state.SetLabel(pasted.name);
    const QTextOption::WrapMode setUp = editor.wordWrapMode();
    if (wrap != asSetUp)
        editor.setWordWrapMode(QTextOption::WrapMode(wrap));
    // Qt 6.4 lays out a line that has no word boundary, under its default wrap mode (at a word
    // boundary, else anywhere), in time that grows with about the cube of its length: 3 s for
    // 200 KiB, 24 s for 400 KiB, so minutes for 1 MiB and days for 10 MiB. Those runs of the bare
    // editor are left out rather than left to hang; the program's editor, set up as it is, wraps
    // such a line anywhere by itself, and that is what its runs measure.
    if (!throughProgram && editor.wordWrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere
        && !text.contains(u' ') && text.size() > slowWrapLimit) {
        editor.setWordWrapMode(setUp);
        state.SkipWithError("left out: too slow under WrapAtWordBoundaryOrAnywhere");
        return;
    }
    QGuiApplication::clipboard()->setText(text);
    for (auto _ : state) {
        state.PauseTiming();
        editor.clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        if (throughProgram)
            dynamic_cast<platform::TextView &>(editor).tryToPerform(
                platform::selectorFromString("paste:"), nullptr);
        else
            editor.paste();
        QCoreApplication::processEvents();
        editor.viewport()->repaint();
    }
    editor.clear();
    editor.setWordWrapMode(setUp);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * text.size() * 2);
}

void programEditorPaste(benchmark::State &state)
{
    paste(state, programEditor(), asSetUp, true);
}

void bareEditorPaste(benchmark::State &state)
{
    paste(state, bareEditor(), asSetUp, false);
}

// Breaking anywhere is linear in the line's length, but breaks words too.
void programEditorWrapAnywherePaste(benchmark::State &state)
{
    paste(state, programEditor(), QTextOption::WrapAnywhere, true);
}

void bareEditorWrapAnywherePaste(benchmark::State &state)
{
    paste(state, bareEditor(), QTextOption::WrapAnywhere, false);
}

// Breaking at word boundaries only is linear too: a line without one stays one line, wider than
// the view, and scrolls sideways.
void programEditorWordWrapPaste(benchmark::State &state)
{
    paste(state, programEditor(), QTextOption::WordWrap, true);
}

// A slow case runs once: Google Benchmark stops after the first iteration that outlasts the
// minimum time.
BENCHMARK(programEditorPaste)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(bareEditorPaste)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(programEditorWrapAnywherePaste)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(bareEditorWrapAnywherePaste)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(programEditorWordWrapPaste)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::Application::sharedApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
