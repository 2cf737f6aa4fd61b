// The beep and alerts over Qt Widgets (how an alert is run differs by system), URLs through the
// workspace, termination through the application object.
#include "NativeDesktop.h"

#include "Application.h"
#include "QtString.h"
#include "System.h"
#include "Window.h"
#include "Workspace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

namespace {

// Return, Enter, Space and Escape answer an alert, but not with Control, Alt or Meta held (on
// macOS: Command, Option or Control): those are other commands, and Ctrl+Return, which sent the
// list, must not dismiss the alert its failure raised. Qt's buttons take those keys whatever is
// held, so they are stopped before anything in the alert.
class AlertKeys : public QObject
{
public:
    explicit AlertKeys(QWidget *alert)
        : m_alert(alert)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~AlertKeys() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || (widget != m_alert && !m_alert->isAncestorOf(widget)))
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool answers = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
            || key->key() == Qt::Key_Space || key->key() == Qt::Key_Escape;
        return answers
            && (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    }

private:
    QWidget *m_alert;
};

// Qt sizes a message box to its texts, and the window manager shortens a title that does not fit
// beside the title bar's buttons. So the texts' column gets room for each text on one line and
// for the title beside the buttons, within the width Qt lets a message box grow to.
void widenForTitleAndTexts(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    // A label lays its text out in fractions of a pixel and wraps it when it is wider by any.
    int width = 0;
    for (const char *name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
        if (const auto *label = box.findChild<QLabel *>(name)) {
            const qreal advance = QFontMetricsF(label->font()).horizontalAdvance(label->text());
            width = std::max(width, int(std::ceil(advance)) + 1);
        }
    }
    // Window managers draw titles bold, about the interface's size; a title bar holds up to four
    // buttons and an icon, each about two text heights wide.
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    width = std::max(width, title.horizontalAdvance(box.windowTitle()) + 10 * title.height());
    // Past this width Qt stops growing the box and breaks the texts anywhere.
    const QScreen *screen = box.screen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    const int widest = screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
    // Less the box's margins and the indent beside the texts.
    const QMargins margins = grid->contentsMargins();
    width = std::min(width, widest - margins.left() - margins.right() - 48);
    grid->setColumnMinimumWidth(grid->columnCount() - 1, width);
}

// The style makes each new OK button's icon anew (where buttons have icons), and what an icon
// loads stays in memory after its alert has gone. So the button gets one icon, made once and kept
// for the life of the program.
void addOKButtonWithTheOneIcon(QMessageBox &box)
{
    box.setStandardButtons(QMessageBox::Ok);
    QAbstractButton *button = box.button(QMessageBox::Ok);
    if (!button || button->icon().isNull())
        return;
    static const QIcon *const icon
        = new QIcon(button->style()->standardIcon(QStyle::SP_DialogOkButton, nullptr, button));
    button->setIcon(*icon);
}

} // namespace

void NativeDesktop::beep()
{
    QApplication::beep();
}

void NativeDesktop::runModal(const Alert &alert)
{
    // Transient for the program's window, so that window managers keep it above that window and
    // centre it there. Without a window manager nothing may be active yet; the key window stands
    // in.
    QWidget *parent = QApplication::activeWindow();
    if (const Window *key = Application::sharedApplication().keyWindow(); !parent && key)
        parent = key->qtWindow();
    QMessageBox box(parent);
    // For an untitled window Qt's X11 window writes the application's name to _NET_WM_NAME but
    // leaves WM_NAME empty, so tools that read only WM_NAME find no name; a title goes into both.
    if (system::alertsHaveTitles())
        box.setWindowTitle(QGuiApplication::applicationDisplayName());
    box.setText(toQString(alert.messageText));
    box.setInformativeText(toQString(alert.informativeText));
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    box.setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    widenForTitleAndTexts(box);
    addOKButtonWithTheOneIcon(box);
    const AlertKeys keys(&box);
    system::runAlert(box);
}

bool NativeDesktop::openURL(const URL &url)
{
    // Once the handler runs the list has gone: the windows step aside at once rather than wait
    // while its start is confirmed, show that the program is busy, and come back if it fails.
    std::vector<QPointer<QWidget>> aside;
    bool busy = false;
    Workspace &workspace = Workspace::sharedWorkspace();
    workspace.setHandlerStarted([&aside, &busy] {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        busy = true;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible()) {
                aside.emplace_back(window);
                system::hideForAMoment(*window);
            }
        }
    });
    // The callback refers to this frame: it is taken back on every way out of it.
    struct Forget
    {
        Workspace &workspace;
        bool &busy;
        ~Forget()
        {
            workspace.setHandlerStarted({});
            if (busy)
                QApplication::restoreOverrideCursor();
        }
    } forget{workspace, busy};
    const bool opened = workspace.openURL(url);
    if (!opened && !aside.empty()) {
        for (const QPointer<QWidget> &window : aside) {
            if (window)
                system::showAgain(*window);
        }
        Application::sharedApplication().activateIgnoringOtherApps(true);
    }
    return opened;
}

void NativeDesktop::prepareToOpenURL(const URL &url)
{
    Workspace::sharedWorkspace().prepareToOpenURL(url);
}

void NativeDesktop::terminate()
{
    Application::sharedApplication().terminate(nullptr);
}

} // namespace platform
