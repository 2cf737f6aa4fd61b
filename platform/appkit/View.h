// A rectangle of the window's content with a frame in its superview's coordinates (origin at the
// bottom-left) and an autoresizing mask, over the QWidget that draws it. The geometry is applied
// in one place: when a view's frame changes size, it moves and resizes its subviews by their
// masks.
#pragma once

#include "Geometry.h"
#include "platform/foundation/String.h"

#include <vector>

class QWidget;

namespace platform {

class View
{
public:
    explicit View(QWidget *widget);
    virtual ~View();
    View(const View &) = delete;
    View &operator=(const View &) = delete;

    QWidget *widget() const { return m_widget; }

    Rect frame() const { return m_frame; }
    void setFrame(const Rect &frame);
    Rect bounds() const { return {0, 0, m_frame.width, m_frame.height}; }

    unsigned autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(unsigned mask) { m_autoresizingMask = mask; }

    // The subview's widget becomes a child of this view's, which owns it from then on; later
    // subviews stand in front of earlier ones.
    void addSubview(View *subview);
    const std::vector<View *> &subviews() const { return m_subviews; }

    // What a screen reader calls the view.
    void setAccessibilityLabel(const String &label);
    // The label that titles this view, which a screen reader reads with it (the label's
    // "label for" and this view's "labelled by" relation). Not owned.
    void setAccessibilityTitleUIElement(View *title);

    // For a view without a superview, such as a window's content: takes the size that Qt gave
    // its widget as its frame's.
    void sizeDidChange();

protected:
    // Places the subview's widget from its frame; a view that lays out its subviews itself
    // overrides this.
    virtual void placeSubview(View *subview);
    // Moves and resizes every subview by its mask after this view's size changed from oldSize.
    void resizeSubviews(const Size &oldSize);

private:
    QWidget *m_widget;
    Rect m_frame;
    unsigned m_autoresizingMask = ViewNotSizable;
    std::vector<View *> m_subviews;
    View *m_superview = nullptr;
};

} // namespace platform
