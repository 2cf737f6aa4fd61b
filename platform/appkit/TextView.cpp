// The text view over QPlainTextEdit.
#include "TextView.h"

#include "FocusKeys.h"
#include "PointScale.h"
#include "QtString.h"
#include "TextViewAccessibility.h"

#include <QKeyEvent>
#include <QTextDocument>

#include <algorithm>

namespace platform {

TextView::TextView(const Rect &frame)
    : View(this)
{
    installTextViewAccessibility();
    setFrame(frame);
    setTabChangesFocus(false);
    applyWrapping();
}

String TextView::string() const
{
    // toPlainText() would turn no-break spaces into spaces and more; the raw text keeps every
    // character and separates the editor's lines (its blocks) with U+2029.
    String text = fromQString(document()->toRawText());
    std::replace(text.begin(), text.end(), u'\u2029', u'\n');
    return text;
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
