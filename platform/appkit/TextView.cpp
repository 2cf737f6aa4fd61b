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

// The plain-text layout, with two things the plain one lacks.
//
// Each line is aligned to the side it starts from: the plain layout reorders a right-to-left line
// but still pushes it to the left edge. Every drawing, cursor and hit test asks for a line's
// rectangle first, after any new layout of it, so the alignment is set there; it takes effect
// when the line is drawn and needs no new layout.
//
// Lines wrap at word boundaries, and a word wider than the line wraps anywhere. Qt's own mode for
// that looks for the end of the word again at every line it breaks inside it, so a pasted line of
// long words takes seconds to minutes to lay out. A line holding a word wider than the editor is
// laid out here instead, one row at a time: a row is first broken anywhere, and broken again at
// word boundaries only when its first word turned out to fit. A row whose first word does not fit
// is broken anywhere by Qt's mode too, so the rows are the same as Qt's, and each costs about its
// own length. Only lines that are being laid out are looked at, so an edit costs its own line.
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
        // An edit inside one line: what the plain layout does then, with the line laid out here.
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
    // The width the plain layout gives each row: the text's width less the margins, or no limit
    // while the editor has none. The frame is that width, or the widest row where one is wider:
    // a row laid out before the editor had a width, or a single character wider than a row.
    qreal rowWidth() const
    {
        const qreal width = frameBoundingRect(nullptr).width();
        return width > 0 ? width - 2 * document()->documentMargin() : qreal(INT_MAX);
    }

    // The points where the line may break, if one of its words (the runs between them) is wider
    // than a row at the font's average character width; none otherwise. Narrower words, even if
    // a little wider than that, cost Qt's mode a few rows of looking ahead.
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
    // Each line is laid out in the direction of its first strong character, so a Hebrew or
    // Arabic task reads right to left beside English ones; the text itself is untouched.
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(Qt::LayoutDirectionAuto);
    document()->setDefaultTextOption(option);
    // At word boundaries, and anywhere in a word wider than the editor (see EditorTextLayout).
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
    if (event.keyCode() == KeyCodeOption && system::usesMnemonics() && hasMarkedText()) {
        // Alt begins a mnemonic (Alt+A presses a button as a click does), and an input method
        // that is composing takes the key after it for itself: the composition is taken into
        // the text first, as a click takes it.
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
    // Qt's own insertion looks at the first of the data's formats before anything else, and
    // reads past the end of an empty list: the clipboard answers with data that has no formats
    // at all whenever nothing is copied (after login, or once the program that copied has quit,
    // which on Wayland empties it), on X11 as on Wayland, and the middle button's selection
    // likewise. The text is read once and only a copy of it goes on, inserted as Qt inserts
    // plain text: data whose owner has gone may hold nothing by a second reading.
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
