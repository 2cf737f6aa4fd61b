// The text view over QPlainTextEdit.
#include "TextView.h"

#include "FocusKeys.h"
#include "PointScale.h"
#include "QtString.h"
#include "System.h"
#include "TextViewAccessibility.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <climits>
#include <optional>

namespace platform {

namespace {

// The plain-text layout, plus two things it lacks.
//
// A line is aligned to the side it starts from; the plain layout leaves a right-to-left line at
// the left edge. Every draw, cursor and hit test asks for a line's rectangle first, after any new
// layout, so the alignment is set there; it needs no new layout.
//
// Lines wrap at word boundaries, and a word wider than a row wraps anywhere. Qt's own mode for
// that looks for the word's end again at every row it breaks inside it, which is quadratic in the
// word's length. So a line with such a word is laid out here a row at a time: each row is broken
// anywhere, and again at word boundaries only if its first word fits. Where a row's first word
// does not fit, Qt's mode too breaks it anywhere, so the rows are Qt's; each costs about its own
// length.
class EditorTextLayout : public QPlainTextDocumentLayout
{
public:
    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;

    QRectF blockBoundingRect(const QTextBlock &block) const override
    {
        if (block.isValid() && block.layout()->lineCount() == 0) {
            if (std::optional<QTextBoundaryFinder> breaks = breaksIfAWordIsWiderThanARow(block))
                const_cast<EditorTextLayout *>(this)->layoutRowByRow(block, *breaks);
        }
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
        QTextDocument *text = document();
        const QTextBlock first = text->findBlock(from);
        const QTextBlock last = text->findBlock(std::max(0, from + charsRemoved + charsAdded - 1));
        // An edit within one line: the line is laid out here, and signalled as the plain layout
        // would.
        std::optional<QTextBoundaryFinder> breaks;
        if (first == last && text->blockCount() == m_blockCount && first.length() > 0)
            breaks = breaksIfAWordIsWiderThanARow(first);
        if (breaks) {
            const bool laidOut = first.layout()->lineCount() > 0;
            const qreal before = laidOut ? blockBoundingRect(first).height() : -1;
            layoutRowByRow(first, *breaks);
            if (blockBoundingRect(first).height() == before)
                emit updateBlock(first);
            else
                emit update(QRectF(0., -text->documentMargin(), 1000000000., 1000000000.));
            return;
        }
        QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
        m_blockCount = text->blockCount();
    }

private:
    // The width the plain layout gives a row: the frame's less the margins, or no limit while the
    // editor has no width. The frame can be wider than a row (a row laid out before the editor
    // had a width, or a character wider than a row).
    qreal rowWidth() const
    {
        const qreal width = frameBoundingRect(nullptr).width();
        return width > 0 ? width - 2 * document()->documentMargin() : qreal(INT_MAX);
    }

    // The line's break points if one of its words (the runs between them) is longer than a row
    // at the font's average character width; none otherwise. A word just over a row costs Qt's
    // mode little, so it is left to it.
    std::optional<QTextBoundaryFinder> breaksIfAWordIsWiderThanARow(const QTextBlock &block) const
    {
        if (document()->defaultTextOption().wrapMode() != QTextOption::WrapAtWordBoundaryOrAnywhere)
            return {};
        const qreal average = QFontMetricsF(document()->defaultFont()).averageCharWidth();
        const qreal longest = average > 0 ? rowWidth() / average : qreal(INT_MAX);
        if (block.length() <= longest)
            return {};
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, block.text());
        for (qsizetype at = 0, next; (next = breaks.toNextBoundary()) != -1; at = next) {
            if (next - at > longest)
                return breaks;
        }
        return {};
    }

    void layoutRowByRow(const QTextBlock &block, QTextBoundaryFinder &breaks)
    {
        QTextDocument *text = document();
        const qreal margin = text->documentMargin();
        const qreal width = rowWidth();
        const QTextOption atWords = text->defaultTextOption();
        QTextOption anywhere = atWords;
        anywhere.setWrapMode(QTextOption::WrapAnywhere);
        const qsizetype length = breaks.string().size();
        qsizetype firstBreak = 0; // the first point after the row's start where a line may break
        QTextLayout *layout = block.layout();
        layout->setTextOption(atWords);
        layout->beginLayout();
        qreal height = 0;
        for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
            row.setLeadingIncluded(true);
            layout->setTextOption(anywhere);
            row.setLineWidth(width);
            const qsizetype start = row.textStart();
            const qsizetype end = start + row.textLength();
            if (firstBreak <= start) {
                breaks.setPosition(start);
                firstBreak = breaks.toNextBoundary();
            }
            if (end >= firstBreak && end < length) {
                layout->setTextOption(atWords);
                row.setLineWidth(width);
            }
            row.setPosition(QPointF(margin, height));
            height += row.height();
            if (row.leading() < 0)
                height += qCeil(row.leading());
        }
        layout->endLayout();
        layout->setTextOption(atWords);
        const int rowsBefore = text->lineCount();
        const_cast<QTextBlock &>(block).setLineCount(block.isVisible() ? layout->lineCount() : 0);
        if (text->lineCount() != rowsBefore)
            emit documentSizeChanged(documentSize());
    }

    int m_blockCount = 1; // as the plain layout last saw the text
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
    // Each line takes the direction of its first strong character, so a Hebrew or Arabic line
    // reads right to left beside English ones; the text is untouched.
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(Qt::LayoutDirectionAuto);
    document()->setDefaultTextOption(option);
    // At word boundaries, and anywhere in a word wider than the editor (see EditorTextLayout).
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    applyWrapping();
}

String TextView::string() const
{
    // A reader acts on the text, so the composition on the screen is part of it.
    const_cast<TextView *>(this)->unmarkText();
    // toPlainText() would turn no-break spaces into spaces, and more; the raw text keeps every
    // character and separates the lines (blocks) with U+2029.
    String text = fromQString(document()->toRawText());
    std::replace(text.begin(), text.end(), u'\u2029', u'\n');
    return text;
}

void TextView::readString(const std::function<bool(StringView piece)> &read) const
{
    const_cast<TextView *>(this)->unmarkText();
    // The same text as string(): the blocks' texts with a line feed between neighbours (a block
    // never holds a separator).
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
    // Where none answered (no input method, or no focus), the composition is taken as shown.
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
    if (event.keyCode() == KeyCodeOption && system::usesMnemonics() && hasMarkedText()) {
        // Alt begins a mnemonic, and a composing input method would take the next key for
        // itself; so the composition goes into the text first, as a click would put it.
        unmarkText();
    }
    const bool returnKey
        = event.keyCode() == KeyCodeReturn || event.keyCode() == KeyCodeKeypadEnter;
    if (returnKey && (event.modifierFlags() & EventModifierFlagOption)) {
        // Option-Return breaks the line as Return does; Qt's editor would drop it.
        QKeyEvent *key = event.qtEvent();
        QKeyEvent plain(key->type(), key->key(), key->modifiers() & ~Qt::AltModifier, key->text(),
            key->isAutoRepeat(), quint16(key->count()));
        QPlainTextEdit::keyPressEvent(&plain);
        key->setAccepted(plain.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(event.qtEvent());
}

void TextView::keyPressEvent(QKeyEvent *event)
{
    keyDown(Event(event));
}

void TextView::insertFromMimeData(const QMimeData *source)
{
    // Qt's own insertion reads the data's first format unchecked, past the end of an empty list,
    // and the clipboard and the selection give data with no formats whenever nothing is copied.
    // The text is read once and a copy inserted: data whose owner has gone may be empty when read
    // again.
    if (!source || !source->hasText())
        return;
    const QString text = source->text();
    if (text.isEmpty())
        return;
    QMimeData plain;
    plain.setText(text);
    QPlainTextEdit::insertFromMimeData(&plain);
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
