// The text view over QPlainTextEdit.
#include "TextView.h"

#include "FocusKeys.h"
#include "PointScale.h"
#include "QtString.h"
#include "TextViewAccessibility.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace platform {

namespace {

// The plain-text layout, with two things the plain one lacks.
//
// Each line is aligned to the side it starts from: the plain layout reorders a right-to-left line
// but still pushes it to the left edge. Every drawing, cursor and hit test asks for a line's
// rectangle first, after any new layout of it, so the alignment is set there; it takes effect
// when the line is drawn and needs no new layout.
//
// Lines wrap at spaces, and a line without any wraps anywhere. Qt's own mode for that looks for
// the end of the word again at every line it breaks, so a pasted line of a million letters and
// no space takes minutes to lay out; while the text holds such a run, every line wraps
// anywhere, which takes a fraction of a second.
class EditorTextLayout : public QPlainTextDocumentLayout
{
public:
    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;

    QRectF blockBoundingRect(const QTextBlock &block) const override
    {
        const QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(block);
        if (QTextLayout *layout = block.isValid() ? block.layout() : nullptr) {
            const Qt::Alignment side
                = block.textDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
            QTextOption option = layout->textOption();
            if ((option.alignment() & Qt::AlignHorizontal_Mask) != side) {
                option.setAlignment(side);
                layout->setTextOption(option);
            }
        }
        return rect;
    }

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override
    {
        // A new wrap mode has laid the whole text out already.
        if (m_choosingWrapMode || !chooseWrapMode(from, charsAdded))
            QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    }

private:
    // Past this many characters without a space, the word-seeking wrap gets noticeably slow.
    static constexpr int longestCheapRun = 10000;

    static bool hasLongRun(const QTextBlock &block)
    {
        if (block.length() <= longestCheapRun)
            return false;
        int run = 0;
        for (const QChar c : block.text()) {
            // Only the plain space and tab: a no-break space is no break point.
            run = (c == u' ' || c == u'\t') ? 0 : run + 1;
            if (run > longestCheapRun)
                return true;
        }
        return false;
    }

    // Answers whether it changed the mode.
    bool chooseWrapMode(int from, int charsAdded)
    {
        QTextDocument *text = document();
        QTextOption option = text->defaultTextOption();
        const QTextOption::WrapMode mode = option.wrapMode();
        if (mode != QTextOption::WrapAnywhere && mode != QTextOption::WrapAtWordBoundaryOrAnywhere)
            return false; // not wrapping, or wrapping as asked
        bool anywhere = false;
        if (mode == QTextOption::WrapAnywhere) {
            // Any change may have broken up or removed the last long run.
            for (QTextBlock b = text->firstBlock(); b.isValid() && !anywhere; b = b.next())
                anywhere = hasLongRun(b);
        } else {
            const QTextBlock last = text->findBlock(from + charsAdded);
            for (QTextBlock b = text->findBlock(from); b.isValid() && !anywhere; b = b.next()) {
                anywhere = hasLongRun(b);
                if (b == last)
                    break;
            }
        }
        const auto wanted
            = anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
        if (wanted == mode)
            return false;
        // The new option lays the whole text out again, through this function.
        option.setWrapMode(wanted);
        m_choosingWrapMode = true;
        text->setDefaultTextOption(option);
        m_choosingWrapMode = false;
        return true;
    }

    bool m_choosingWrapMode = false;
};

} // namespace

TextView::TextView(const Rect &frame)
    : View(this)
{
    installTextViewAccessibility();
    auto *text = new QTextDocument(this);
    text->setDocumentLayout(new EditorTextLayout(text));
    setDocument(text);
    setFrame(frame);
    setTabChangesFocus(false);
    QObject::connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_beganEditing || !m_delegate)
            return;
        m_beganEditing = true;
        m_delegate->textDidBeginEditing({this});
    });
    // Each line is laid out in the direction of its first strong character, so a Hebrew or
    // Arabic task reads right to left beside English ones; the text itself is untouched.
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(Qt::LayoutDirectionAuto);
    document()->setDefaultTextOption(option);
    // At spaces, and anywhere in a line that has none (see EditorTextLayout).
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    applyWrapping();
}

String TextView::string() const
{
    // Whoever reads the text acts on it (sends it, for one); the composition the user sees is
    // part of it by then.
    const_cast<TextView *>(this)->unmarkText();
    // toPlainText() would turn no-break spaces into spaces and more; the raw text keeps every
    // character and separates the editor's lines (its blocks) with U+2029.
    String text = fromQString(document()->toRawText());
    std::replace(text.begin(), text.end(), u'\u2029', u'\n');
    return text;
}

void TextView::readString(const std::function<bool(StringView piece)> &read) const
{
    const_cast<TextView *>(this)->unmarkText();
    // Each of the document's blocks is a line, and its raw text above is the blocks' texts with a
    // separator between neighbours: a block's text never holds one, the document splits there.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block != document()->begin() && !read(u"\n"))
            return;
        const QString line = block.text();
        if (!read(StringView(reinterpret_cast<const char16_t *>(line.utf16()), line.size())))
            return;
    }
}

static QString preeditText(const QPlainTextEdit &view)
{
    // The editor shows a composition in the layout of the line being typed, outside the text.
    const QTextLayout *layout = view.textCursor().block().layout();
    return layout ? layout->preeditAreaText() : QString();
}

bool TextView::hasMarkedText() const
{
    return !preeditText(*this).isEmpty();
}

void TextView::unmarkText()
{
    if (!hasMarkedText())
        return;
    // An input method that keeps the composition itself (ibus does) sends it on commit(), to
    // the widget with the focus, and clears its own state.
    if (hasFocus())
        QGuiApplication::inputMethod()->commit();
    // Where none answered (no input method is running, or the editor lost the focus), the
    // composition is taken as the user sees it.
    if (const QString shown = preeditText(*this); !shown.isEmpty()) {
        QInputMethodEvent commit;
        commit.setCommitString(shown);
        QCoreApplication::sendEvent(this, &commit);
    }
}

void TextView::discardMarkedText()
{
    if (!hasMarkedText())
        return;
    if (hasFocus())
        QGuiApplication::inputMethod()->reset();
    // An input method that was reset withdraws its composition only later, if at all; the
    // editor stops showing it now.
    if (hasMarkedText()) {
        QInputMethodEvent withdraw;
        QCoreApplication::sendEvent(this, &withdraw);
    }
}

void TextView::keyDown(const Event &event)
{
    if (const FocusMove move = focusMoveOutOfTextView(event); move != FocusMove::None) {
        // QPlainTextEdit's own override keeps the focus while Tab inserts tabs; the widget's
        // moves it along the window's focus chain.
        QWidget::focusNextPrevChild(move == FocusMove::Next);
        return;
    }
    QPlainTextEdit::keyPressEvent(event.qtEvent());
}

void TextView::keyPressEvent(QKeyEvent *event)
{
    keyDown(Event(event));
}

void TextView::setRichText(bool)
{
    // A QPlainTextEdit never takes rich text, so there is nothing to switch.
}

void TextView::setFont(const Font &font)
{
    QPlainTextEdit::setFont(font.qtFont());
    document()->setDefaultFont(font.qtFont());
}

void TextView::setTextContainerInset(const Size &inset)
{
    // The document's margin scrolls with the text, as an inset does; it is one value, so any
    // difference between the two goes to the viewport's margins.
    const double scale = pointScale();
    const double margin = std::min(inset.width, inset.height);
    document()->setDocumentMargin(pixelsFromPoints(margin, scale));
    const int extraX = pixelsFromPoints(inset.width - margin, scale);
    const int extraY = pixelsFromPoints(inset.height - margin, scale);
    setViewportMargins(extraX, extraY, extraX, extraY);
}

void TextView::setHorizontallyResizable(bool resizable)
{
    m_horizontallyResizable = resizable;
    applyWrapping();
}

void TextContainer::setWidthTracksTextView(bool tracks)
{
    m_view->m_widthTracksTextView = tracks;
    m_view->applyWrapping();
}

void TextView::applyWrapping()
{
    const bool wraps = m_widthTracksTextView && !m_horizontallyResizable;
    setLineWrapMode(wraps ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

bool TextView::tryToPerform(const Selector &action, Object *)
{
    if (action.name == "undo:")
        undo();
    else if (action.name == "cut:")
        cut();
    else if (action.name == "copy:")
        copy();
    else if (action.name == "paste:")
        paste();
    else if (action.name == "selectAll:")
        selectAll();
    else
        return false;
    return true;
}

} // namespace platform
