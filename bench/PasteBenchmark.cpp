// Pasting large text into the program's editor, from the clipboard until the editor has laid it
// out and drawn it, and typing a letter or Backspace in the middle of it, beside a bare
// QPlainTextEdit of the same size, on Qt's offscreen platform.
#include "app/Controller.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/TextView.h"
#include "platform/desktop/Object.h"
#include "platform/foundation/Selector.h"
#include "ui/LaunchSequence.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextOption>

#include <algorithm>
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

// Words of `letters` letters, one space between them, up to `length` characters in all: each far
// wider than the editor, and each shorter than any fixed limit on a run without a space.
QString longWords(qsizetype letters, qsizetype length)
{
    QString text = lineWithoutSpaces(letters) + u' ';
    text = text.repeated(length / text.size() + 1);
    text.truncate(length);
    return text;
}

qsizetype longestRunWithoutSpaces(const QString &text)
{
    qsizetype longest = 0;
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c == u' ' || c == u'\n' ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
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
        {"1 MiB of 9,999-letter words", longWords(9999, MiB)},
        {"10 MiB of 9,999-letter words", longWords(9999, 10 * MiB)},
        // Typed into in the middle, among the short lines, while the long words are there too.
        {"100,000 short lines, then 1 MiB of 9,999-letter words",
            shortLines(100'000) + longWords(9999, MiB)},
    };
    return inputs[which];
}
constexpr int inputCount = 7;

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

// Qt 6.4 lays out a line that has no word boundary, under its default wrap mode (at a word
// boundary, else anywhere), in time that grows with about the cube of its length: 3 s for
// 200 KiB, 24 s for 400 KiB, so minutes for 1 MiB and days for 10 MiB. Words far wider than the
// editor cost it their length again at every row they fill: 10 MiB of 9,999-letter words take
// about 24 s to paste and 13 s for each key. Those runs of the bare editor are left out rather
// than left to hang; the program's editor, set up as it is, lays such words out by itself, and
// that is what its runs measure.
bool leftOut(const QPlainTextEdit &editor, const QString &text)
{
    if (editor.wordWrapMode() != QTextOption::WrapAtWordBoundaryOrAnywhere)
        return false;
    const qsizetype run = longestRunWithoutSpaces(text);
    return run > slowWrapLimit || (run > 1000 && text.size() > 2 * MiB);
}

// One benchmark's editor and text: the input, named in the label, and the wrap mode asked for;
// at the end the editor is emptied and put back in the mode it was set up with. A run of the bare
// editor that would hang is marked skipped, and the benchmark then returns at once.
class EditorUnderTest
{
public:
    EditorUnderTest(benchmark::State &state, QPlainTextEdit &editor, int wrap, bool throughProgram)
        : text(input(int(state.range(0))).text)
        , editor(editor)
        , setUp(editor.wordWrapMode())
    {
        state.SetLabel(input(int(state.range(0))).name);
        if (wrap != asSetUp)
            editor.setWordWrapMode(QTextOption::WrapMode(wrap));
        skipped = !throughProgram && leftOut(editor, text);
        if (skipped)
            state.SkipWithError("left out: too slow under WrapAtWordBoundaryOrAnywhere");
    }
    ~EditorUnderTest()
    {
        editor.clear();
        editor.setWordWrapMode(setUp);
    }
    EditorUnderTest(const EditorUnderTest &) = delete;
    EditorUnderTest &operator=(const EditorUnderTest &) = delete;

    const QString &text;
    bool skipped = false;

private:
    QPlainTextEdit &editor;
    const QTextOption::WrapMode setUp;
};

void paste(benchmark::State &state, QPlainTextEdit &editor, int wrap, bool throughProgram)
{
    const EditorUnderTest run(state, editor, wrap, throughProgram);
    if (run.skipped)
        return;
    const QString &text = run.text;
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
    state.SetBytesProcessed(std::int64_t(state.iterations()) * text.size() * 2);
}

void pressKey(QPlainTextEdit &editor, Qt::Key key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&editor, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&editor, &release);
}

// One key typed in the middle of the text, until the editor has laid the change out and drawn
// it: a letter (then deleted, untimed) or Backspace (the letter typed back, untimed).
enum TimedKey { Letter, Backspace };

void keystroke(benchmark::State &state, QPlainTextEdit &editor, int wrap, bool throughProgram)
{
    const EditorUnderTest run(state, editor, wrap, throughProgram);
    if (run.skipped)
        return;
    const QString &text = run.text;
    const auto timed = TimedKey(state.range(1));
    editor.setPlainText(text);
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(int(text.size() / 2));
    editor.setTextCursor(cursor);
    QCoreApplication::processEvents();
    editor.viewport()->repaint();
    const auto type = [&editor](TimedKey key) {
        if (key == Letter)
            pressKey(editor, Qt::Key_Q, QStringLiteral("q"));
        else
            pressKey(editor, Qt::Key_Backspace, {});
        QCoreApplication::processEvents();
        editor.viewport()->repaint();
    };
    for (auto _ : state) {
        type(timed);
        state.PauseTiming();
        type(timed == Letter ? Backspace : Letter);
        state.ResumeTiming();
    }
}

// One way an editor is measured: the name its figures go by, which editor (the program's, whose
// text goes in through its own action, or the bare one) and in which wrap mode.
struct Variant
{
    const char *name;
    bool program;
    int wrap;
};

const Variant pastes[] = {
    {"programEditorPaste", true, asSetUp},
    {"bareEditorPaste", false, asSetUp},
    // Breaking anywhere is linear in the line's length, but breaks words too.
    {"programEditorWrapAnywherePaste", true, QTextOption::WrapAnywhere},
    {"bareEditorWrapAnywherePaste", false, QTextOption::WrapAnywhere},
    // Breaking at word boundaries only is linear too: a line without one stays one line, wider
    // than the view, and scrolls sideways.
    {"programEditorWordWrapPaste", true, QTextOption::WordWrap},
};

const Variant keystrokes[] = {
    {"programEditorKeystroke", true, asSetUp},
    {"bareEditorKeystroke", false, asSetUp},
    {"bareEditorWrapAnywhereKeystroke", false, QTextOption::WrapAnywhere},
};

// The variant's editor, each made on its first use.
QPlainTextEdit &editorOf(const Variant &variant)
{
    if (variant.program)
        return programEditor();
    return bareEditor();
}

// A slow case runs once: Google Benchmark stops after the first iteration that outlasts the
// minimum time. A paste is measured for each input, a keystroke for each input with each timed
// key.
void registerBenchmarks()
{
    for (const Variant &variant : pastes)
        benchmark::RegisterBenchmark(variant.name,
            [variant](benchmark::State &state) {
                paste(state, editorOf(variant), variant.wrap, variant.program);
            })
            ->DenseRange(0, inputCount - 1)
            ->Unit(benchmark::kMillisecond);
    for (const Variant &variant : keystrokes)
        benchmark::RegisterBenchmark(variant.name,
            [variant](benchmark::State &state) {
                keystroke(state, editorOf(variant), variant.wrap, variant.program);
            })
            ->ArgsProduct({benchmark::CreateDenseRange(0, inputCount - 1, 1), {Letter, Backspace}})
            ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::Application::sharedApplication();
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
