// Frames and autoresizing over QWidget geometry; Qt's y axis points down, ours up.
#include "View.h"

#include "QtString.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Tells a view without a superview when Qt resizes its widget, as a window does its content.
class ResizeWatcher : public QObject
{
public:
    ResizeWatcher(QWidget *widget, View *view)
        : QObject(widget)
        , m_view(view)
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_view->sizeDidChange();
        return false;
    }

private:
    View *m_view;
};

int rounded(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

View::View(QWidget *widget)
    : m_widget(widget)
{
    new ResizeWatcher(widget, this);
    m_frame.width = widget->width();
    m_frame.height = widget->height();
}

View::~View()
{
    if (m_superview) {
        auto &siblings = m_superview->m_subviews;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    for (View *subview : m_subviews)
        subview->m_superview = nullptr;
}

void View::setFrame(const Rect &frame)
{
    const Size old = m_frame.size();
    m_frame = frame;
    if (m_superview)
        m_superview->placeSubview(this);
    else
        m_widget->resize(rounded(frame.width), rounded(frame.height));
    resizeSubviews(old);
}

void View::resizeSubviews(const Size &oldSize)
{
    const double dw = m_frame.width - oldSize.width;
    const double dh = m_frame.height - oldSize.height;
    if (dw == 0 && dh == 0)
        return;
    for (View *subview : m_subviews)
        subview->setFrame(autoresizedFrame(subview->m_frame, subview->m_autoresizingMask, dw, dh));
}

void View::placeSubview(View *subview)
{
    const Rect f = subview->m_frame;
    subview->m_widget->setGeometry(rounded(f.x), rounded(m_frame.height - f.y - f.height),
        rounded(f.width), rounded(f.height));
}

void View::addSubview(View *subview)
{
    subview->m_superview = this;
    m_subviews.push_back(subview);
    subview->m_widget->setParent(m_widget);
    placeSubview(subview);
    subview->m_widget->show();
}

void View::sizeDidChange()
{
    // A subview's size only ever changes through its frame.
    if (m_superview)
        return;
    const Size now{double(m_widget->width()), double(m_widget->height())};
    if (rounded(now.width) != rounded(m_frame.width)
        || rounded(now.height) != rounded(m_frame.height))
        setFrame({m_frame.x, m_frame.y, now.width, now.height});
}

void View::setAccessibilityLabel(const String &label)
{
    m_widget->setAccessibleName(toQString(label));
}

void View::setAccessibilityHelp(const String &help)
{
    m_widget->setAccessibleDescription(toQString(help));
}

} // namespace platform
