// Frames and autoresizing over QWidget geometry; Qt's y axis points down, ours up, and a point is
// pointScale() of Qt's pixels.
#include "View.h"

#include "PointScale.h"
#include "QtString.h"

#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QWidget>

#include <algorithm>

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

} // namespace

View::View(QWidget *widget)
    : m_widget(widget)
{
    new ResizeWatcher(widget, this);
    m_frame.width = pointsFromPixels(widget->width());
    m_frame.height = pointsFromPixels(widget->height());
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
        m_widget->resize(pixelsFromPoints(frame.width), pixelsFromPoints(frame.height));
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
    // Each edge is rounded on its own, so neighbouring views and margins stay as far apart as
    // their points say, give or take one pixel, at any scale.
    const double scale = pointScale();
    const Rect f = subview->m_frame;
    const int left = pixelsFromPoints(f.x, scale);
    const int right = pixelsFromPoints(f.x + f.width, scale);
    const int top = pixelsFromPoints(m_frame.height - f.y - f.height, scale);
    const int bottom = pixelsFromPoints(m_frame.height - f.y, scale);
    subview->m_widget->setGeometry(left, top, right - left, bottom - top);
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
    const double scale = pointScale();
    if (m_widget->width() != pixelsFromPoints(m_frame.width, scale)
        || m_widget->height() != pixelsFromPoints(m_frame.height, scale))
        setFrame({m_frame.x, m_frame.y, pointsFromPixels(m_widget->width(), scale),
            pointsFromPixels(m_widget->height(), scale)});
}

void View::setAccessibilityLabel(const String &label)
{
    m_widget->setAccessibleName(toQString(label));
}

void View::setAccessibilityTitleUIElement(View *title)
{
    if (auto *label = qobject_cast<QLabel *>(title->widget()))
        label->setBuddy(m_widget);
}

} // namespace platform
