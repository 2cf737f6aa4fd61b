// A multi-line plain-text editor: its key handling, its whole text, and the editing actions it
// answers on the responder chain.
#pragma once

#include "Event.h"
#include "Font.h"
#include "View.h"
#include "platform/desktop/Responder.h"
#include "platform/desktop/Text.h"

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

    // The whole text, line breaks as line feeds; every other character exactly as typed.
    String string() const override;

    // Handles a key: the editor's own editing (Return inserts a line break, Tab a tab), and
    // Control-Tab and Control-Shift-Tab, which move the focus to the next and the previous
    // control. Subclasses take over keys and pass the rest here.
    virtual void keyDown(const Event &event);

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

private:
    friend class TextContainer;
    void applyWrapping();

    TextContainer m_textContainer{this};
    bool m_horizontallyResizable = false;
    bool m_widthTracksTextView = true;
};

} // namespace platform
