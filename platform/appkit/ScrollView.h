// A bordered view that shows its document view through its visible area, with scrollers.
#pragma once

#include "View.h"

#include <QFrame>

namespace platform {

enum BorderType { NoBorder = 0, BezelBorder = 2 };

class ScrollView : public QFrame, public View
{
public:
    explicit ScrollView(const Rect &frame);

    void setBorderType(BorderType type);
    // The vertical scroller shows when the document is taller than the visible area; there is
    // never a horizontal one.
    void setHasVerticalScroller(bool has);

    // The document becomes the one subview. A document that scrolls itself (a text view) fills
    // the visible area, takes over the scrollers and grows with its content inside it.
    void setDocumentView(View *document);
    View *documentView() const { return m_document; }

protected:
    void placeSubview(View *subview) override;

private:
    void applyScrollers();

    View *m_document = nullptr;
    bool m_hasVerticalScroller = false;
};

} // namespace platform
