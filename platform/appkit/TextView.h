// A multi-line plain-text editor: its key handling, its whole text, and the editing actions it
// answers on the responder chain.
#pragma once

#include "Event.h"
#include "Font.h"
#include "View.h"
#include "platform/desktop/Responder.h"
#include "platform/desktop/Text.h"
#include "platform/desktop/TextDelegate.h"

#include <QPlainTextEdit>

namespace platform {

class TextView;

// The box the text is laid out in; it can follow the view's width, so lines wrap there.
class TextContainer
{
public:
    void setWidthTracksTextView(bool tracks);

private:
    friend class TextView;
    explicit TextContainer(TextView *view)
        : m_view(view)
    { }
    TextView *m_view;
};

class TextView : public QPlainTextEdit, public View, public Text, public Responder, public Object
{
public:
    explicit TextView(const Rect &frame);

    // The whole text as the user sees it, line breaks as line feeds and every other character
    // exactly as typed. A composition still open in an input method is taken into the text
    // first, so what is read is what is on the screen.
    String string() const override;
    // The same text a line at a time, so that a reader who stops early copies no more of it.
    void readString(const std::function<bool(StringView piece)> &read) const override;

    // Whether an input method's composition (text shown but not yet typed) is open here.
    bool hasMarkedText() const;
    // Takes an open composition into the text as it is shown.
    void unmarkText();
    // Drops an open composition, leaving the text as it was before it began.
    void discardMarkedText();

    // The editor's own keys (Return breaks the line, Tab inserts a tab); Control-Tab and
    // Control-Shift-Tab move the focus to the next and the previous control. Subclasses handle
    // their keys and pass the rest here.
    virtual void keyDown(const Event &event);

    // Not owned; told when the user first changes the text.
    void setDelegate(TextDelegate *delegate) { m_delegate = delegate; }

    // This view holds plain text only: pasted styled text arrives as plain text in its font.
    void setRichText(bool richText);
    void setFont(const Font &font);
    void setTextContainerInset(const Size &inset);
    // The editor always grows with its text inside its scroll view, so there is nothing to set.
    void setVerticallyResizable(bool) { }
    void setHorizontallyResizable(bool resizable);
    TextContainer &textContainer() { return m_textContainer; }

    // undo:, cut:, copy:, paste: and selectAll:.
    bool tryToPerform(const Selector &action, Object *sender) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Every paste and drop comes through here: it inserts the data's text, or nothing where
    // there is none.
    void insertFromMimeData(const QMimeData *source) override;

private:
    friend class TextContainer;
    void applyWrapping();

    TextContainer m_textContainer{this};
    TextDelegate *m_delegate = nullptr;
    bool m_beganEditing = false;
    bool m_horizontallyResizable = false;
    bool m_widthTracksTextView = true;
};

} // namespace platform
