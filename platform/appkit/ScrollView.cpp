// The scroll view as a QFrame around a document that is itself a Qt scroll area.
#include "ScrollView.h"

#include <QAbstractScrollArea>

namespace platform {

// Draws the border and leaves scrolling to the document: one whose widget is a QAbstractScrollArea
// gets its scroll bar policies and geometry here, any other is placed by View. The scroller flag
// and the document can be set in either order, as both setters end in applyScrollers().
ScrollView::ScrollView(const Rect &frame)
    : View(this)
{
    setFrameShape(QFrame::NoFrame);
    setFrame(frame);
}

void ScrollView::setBorderType(BorderType type)
{
    switch (type) {
    case NoBorder:
        setFrameStyle(QFrame::NoFrame);
        break;
    case BezelBorder:
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        break;
    }
    // A new style can change the frame's width and with it contentsRect(), so the document is
    // fitted again.
    if (m_document)
        placeSubview(m_document);
}

void ScrollView::setHasVerticalScroller(bool has)
{
    m_hasVerticalScroller = has;
    applyScrollers();
}

void ScrollView::setDocumentView(View *document)
{
    // Set before addSubview(), because placeSubview() recognises the document by this pointer.
    m_document = document;
    addSubview(document);
    if (auto *area = qobject_cast<QAbstractScrollArea *>(document->widget()))
        area->setFrameShape(QFrame::NoFrame); // the border is ours
    applyScrollers();
}

void ScrollView::applyScrollers()
{
    auto *area = m_document ? qobject_cast<QAbstractScrollArea *>(m_document->widget()) : nullptr;
    if (!area)
        return;
    area->setVerticalScrollBarPolicy(
        m_hasVerticalScroller ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void ScrollView::placeSubview(View *subview)
{
    if (subview != m_document || !qobject_cast<QAbstractScrollArea *>(subview->widget())) {
        View::placeSubview(subview);
        return;
    }
    subview->widget()->setGeometry(contentsRect());
}

} // namespace platform
