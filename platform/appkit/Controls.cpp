// Label and button over QLabel and QPushButton.
#include "Controls.h"

#include "QtString.h"

namespace platform {

TextField::TextField()
    : View(this)
{ }

TextField *TextField::labelWithString(const String &text)
{
    auto *label = new TextField;
    label->setText(toQString(text));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setWordWrap(false);
    return label;
}

Button::Button(const String &title, std::function<void(Object *)> send)
    : View(this)
    , m_title(title)
    , m_send(std::move(send))
{
    setText(QString(toQString(title)).replace(u'&', QStringLiteral("&&")));
    setAccessibleName(toQString(title));
    setAutoDefault(false);
    setDefault(false);
    // A click leaves the keyboard with the editor; Tab still reaches the button.
    setFocusPolicy(Qt::TabFocus);
    QObject::connect(this, &QPushButton::clicked, this, [this] { performClick(); });
}

void Button::performClick()
{
    m_send(this);
}

} // namespace platform
