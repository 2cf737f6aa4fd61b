// A multi-line plain-text editor: its key handling, its whole text, and the editing actions it
// answers on the responder chain.
#pragma once

#include "Event.h"
#include "Font.h"
#include "Responder.h"
#include "Text.h"
#include "View.h"

#include <QPlainTextEdit>

namespace platform {

class TextView;

// The box the text is laid out in; it can follow the view's width, so lines wrap there.
class TextContainer
{
public:
    void setWidthTracksTextView(bool tracks);
    bool widthTracksTextView() const;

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

    // Handles a key: the editor's own editing (Return inserts a line break). Subclasses take
    // over keys and pass the rest here.
    virtual void keyDown(const Event &event);

    // This view holds plain text only: pasted styled text arrives as plain text in its font.
    void setRichText(bool richText);
    bool isRichText() const { return false; }
    void setFont(const Font &font);
    void setTextContainerInset(const Size &inset);
    Size textContainerInset() const { return m_inset; }
    void setVerticallyResizable(bool resizable) { m_verticallyResizable = resizable; }
    bool isVerticallyResizable() const { return m_verticallyResizable; }
    void setHorizontallyResizable(bool resizable);
    bool isHorizontallyResizable() const { return m_horizontallyResizable; }
    TextContainer &textContainer() { return m_textContainer; }

    // undo:, cut:, copy:, paste: and selectAll:.
    bool tryToPerform(const Selector &action, Object *sender) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class TextContainer;
    void applyWrapping();

    TextContainer m_textContainer{this};
    Size m_inset;
    bool m_verticallyResizable = true;
    bool m_horizontallyResizable = false;
    bool m_widthTracksTextView = true;
};

} // namespace platform
