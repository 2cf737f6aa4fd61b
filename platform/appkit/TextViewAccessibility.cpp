// The accessible text view over QPlainTextEdit: its text, caret and selection, editing, and the
// "labelled by" relation to the label whose buddy it is (the label itself already says "label
// for").
#include "TextViewAccessibility.h"

#include "TextView.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace platform {

namespace {

// Gives assistive technology the text and editing interfaces of a text view. The factory at the
// end wraps a TextView in this class when Qt asks for its interface, and interface_cast then hands
// out the text and editing sides. The adapter keeps no state of its own: each call reads the
// editor afresh or works through a cursor on its document. Offsets from callers pass through
// clamped() before they reach a cursor. Changes to caret or selection take effect only once the
// cursor is handed back with setTextCursor.
class AccessibleTextView : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface
{
public:
    explicit AccessibleTextView(QPlainTextEdit *editor)
        : QAccessibleWidget(editor, QAccessible::EditableText)
    { }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The result is an untyped pointer, and each base sits at its own address within the
        // object, so the cast must name the exact interface that was asked for.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !editor()->isReadOnly();
        state.readOnly = editor()->isReadOnly();
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return editor()->toPlainText();
        return QAccessibleWidget::text(type);
    }

    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override
    {
        auto relations = QAccessibleWidget::relations(match);
        if (!(match & QAccessible::Label))
            return relations;
        // Searches the whole window, since the label may have a different parent from the editor.
        for (QLabel *label : editor()->window()->findChildren<QLabel *>()) {
            if (label->buddy() != editor())
                continue;
            QAccessibleInterface *labelInterface = QAccessible::queryAccessibleInterface(label);
            // The base class may already have listed this label; without the check it would be
            // reported twice.
            const bool known = std::any_of(
                relations.cbegin(), relations.cend(), [labelInterface](const auto &relation) {
                    return relation.first == labelInterface;
                });
            if (labelInterface && !known)
                relations.append({labelInterface, QAccessible::Label});
        }
        return relations;
    }

    // Text ---------------------------------------------------------------------------------

    void selection(int index, int *start, int *end) const override
    {
        const QTextCursor cursor = editor()->textCursor();
        *start = *end = 0;
        // Start is the smaller offset even if the user selected backwards. Any other index, or no
        // selection, gives 0 and 0.
        if (index == 0 && cursor.hasSelection()) {
            *start = cursor.selectionStart();
            *end = cursor.selectionEnd();
        }
    }
    int selectionCount() const override { return editor()->textCursor().hasSelection() ? 1 : 0; }
    // The editor has a single selection, so adding one replaces the current one.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index != 0)
            return;
        QTextCursor cursor = editor()->textCursor();
        cursor.clearSelection();
        editor()->setTextCursor(cursor);
    }
    void setSelection(int index, int start, int end) override
    {
        if (index != 0)
            return;
        // The anchor goes to start and the caret to end, so an end before start selects backwards.
        QTextCursor cursor = cursorAt(start);
        cursor.setPosition(clamped(end), QTextCursor::KeepAnchor);
        editor()->setTextCursor(cursor);
    }

    int cursorPosition() const override { return editor()->textCursor().position(); }
    void setCursorPosition(int position) override { editor()->setTextCursor(cursorAt(position)); }

    QString text(int start, int end) const override
    {
        // This cursor is separate from the editor's, so reading leaves the user's selection alone.
        // In "ab", line break, "cd", offsets 1 to 4 give "b", a line feed and "c".
        QTextCursor cursor = cursorAt(start);
        cursor.setPosition(clamped(end), QTextCursor::KeepAnchor);
        // The selection's own separator between lines is U+2029; readers expect line feeds.
        return cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n');
    }
    // Qt counts the final paragraph separator too; an empty document counts 1 and so gives 0 here.
    int characterCount() const override { return editor()->document()->characterCount() - 1; }

    QRect characterRect(int offset) const override
    {
        const QRect caret = editor()->cursorRect(cursorAt(offset));
        QTextCursor next = cursorAt(offset);
        next.movePosition(QTextCursor::NextCharacter);
        const QRect after = editor()->cursorRect(next);
        QRect rect = caret;
        // The character reaches to the next caret position. At a line's or the text's end there is
        // none further right on the same line, so the bare caret rectangle stays.
        if (after.top() == caret.top() && after.left() > caret.left())
            rect.setRight(after.left());
        // Cursor rectangles are relative to the viewport, while accessibility clients expect
        // screen coordinates.
        const QPoint origin = editor()->viewport()->mapToGlobal(QPoint(0, 0));
        return rect.translated(origin);
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = editor()->viewport()->mapFromGlobal(point);
        return editor()->cursorForPosition(local).position();
    }
    void scrollToSubstring(int start, int) override
    {
        // ensureCursorVisible scrolls to the caret, so the caret has to move to start first.
        editor()->setTextCursor(cursorAt(start));
        editor()->ensureCursorVisible();
    }
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return {};
    }

    // Editing ------------------------------------------------------------------------------

    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString &text) override
    {
        QTextCursor cursor = cursorAt(start);
        cursor.setPosition(clamped(end), QTextCursor::KeepAnchor);
        // Inserting replaces the cursor's selection: an empty text deletes the range, an empty
        // range only inserts.
        cursor.insertText(text);
    }

private:
    QPlainTextEdit *editor() const { return static_cast<QPlainTextEdit *>(widget()); }
    // The upper bound is included because a caret can stand after the last character: with 5
    // characters, 9 becomes 5 and -1 becomes 0.
    int clamped(int position) const { return std::clamp(position, 0, characterCount()); }
    QTextCursor cursorAt(int position) const
    {
        QTextCursor cursor(editor()->document());
        cursor.setPosition(clamped(position));
        return cursor;
    }
};

QAccessibleInterface *textViewAccessibility(const QString &className, QObject *object)
{
    // A text view is no class of Qt's own, so Qt asks by its base class's name.
    if (className != QLatin1String("QPlainTextEdit"))
        return nullptr;
    // A plain QPlainTextEdit arrives under the same class name; it fails this cast, and the null
    // result leaves it to Qt's other factories. Qt takes ownership of the returned interface.
    auto *view = dynamic_cast<TextView *>(object);
    return view ? new AccessibleTextView(view) : nullptr;
}

} // namespace

void installTextViewAccessibility()
{
    // The initialiser of a static local runs only on the first call, so repeated calls install the
    // factory once.
    static const bool installed = [] {
        QAccessible::installFactory(textViewAccessibility);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace platform
