// A bordered view that shows its document view through its visible area, with scrollers.
#pragma once

#include "View.h"

#include <QFrame>

namespace platform {

enum BorderType { NoBorder = 0, LineBorder = 1, BezelBorder = 2, GrooveBorder = 3 };

class ScrollView : public QFrame, public View
{
public:
    explicit ScrollView(const Rect &frame);

    void setBorderType(BorderType type);
    void setHasVerticalScroller(bool has);
    void setHasHorizontalScroller(bool has);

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
    bool m_hasHorizontalScroller = false;
};

} // namespace platform
