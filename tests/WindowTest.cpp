// The launch sequence and the interactive program, over real Qt widgets on the offscreen
// platform, with the desktop services recorded.
#include "platform/appkit/Window.h"

#include "app/Controller.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/Controls.h"
#include "platform/appkit/Menu.h"
#include "platform/appkit/Mnemonics.h"
#include "platform/appkit/NativeDesktop.h"
#include "platform/appkit/QtString.h"
#include "platform/appkit/ScrollView.h"
#include "platform/appkit/System.h"
#include "support/RecordingDesktop.h"
#include "ui/EntryView.h"
#include "ui/EntryWindow.h"
#include "ui/LaunchSequence.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <string_view>

using namespace platform;
using Requests = std::vector<std::string>;

namespace {

// Where a view of the entry window belongs once its content area is w by h points: its frame in
// the layout, followed by its mask from the content's starting size.
Rect frameAt(const entryWindow::Placement &placement, double w, double h)
{
    return autoresizedFrame(placement.frame, placement.autoresizingMask,
        w - entryWindow::contentRect.width, h - entryWindow::contentRect.height);
}

QSize pixelSize(const Size &size, double scale = 1)
{
    return QSize(int(std::lround(size.width * scale)), int(std::lround(size.height * scale)));
}

// The controls as a user finds them: the one label and scroll view, the buttons by name. (The
// views are no QObject classes of their own, so findChild<>() cannot tell them apart.)
template <typename T> T *find(const Window *window, const QString &accessibleName = {})
{
    for (QWidget *widget : window->qtWindow()->findChildren<QWidget *>()) {
        auto *found = dynamic_cast<T *>(widget);
        if (found && (accessibleName.isEmpty() || widget->accessibleName() == accessibleName))
            return found;
    }
    return nullptr;
}

// The row of the window's button table with this name.
const entryWindow::ButtonRow &buttonRow(std::string_view name)
{
    for (const entryWindow::ButtonRow &row : entryWindow::buttons) {
        if (row.name == name)
            return row;
    }
    throw std::invalid_argument(std::string(name));
}

// The window's buttons in the table's order, which is the tab order; null for one not found.
std::vector<Button *> buttonsOf(const Window *window)
{
    std::vector<Button *> found;
    for (const entryWindow::ButtonRow &row : entryWindow::buttons)
        found.push_back(find<Button>(window, toQString(row.title)));
    return found;
}

// Qt calls the Command key Ctrl on macOS, and the Control key Meta.
bool onMacKeyboard()
{
    return QKeySequence(Qt::ControlModifier | Qt::Key_A).toString(QKeySequence::NativeText)
        != "Ctrl+A";
}

class WindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        controller->applicationDidFinishLaunching({});
        window = controller->window().get();
        editor = dynamic_cast<EntryView *>(controller->editor().get());
        ASSERT_TRUE(window && editor);
        QApplication::processEvents();
    }

    TextField *hint() const { return find<TextField>(window); }
    ScrollView *scrollView() const { return find<ScrollView>(window); }
    Button *button(const QString &name) const { return find<Button>(window, name); }
    Button *button(const entryWindow::ButtonRow &row) const { return button(toQString(row.title)); }
    Button *cancelButton() const { return button(buttonRow("cancel")); }
    Button *addButton() const { return button(buttonRow("add")); }
    // The menu bar the user sees: the window's own, or on macOS the application's global one,
    // which has no parent.
    QMenuBar *menuBar() const
    {
        if (auto *own = qobject_cast<QMenuBar *>(window->qtWindow()->menuWidget()))
            return own;
        for (QWidget *widget : QApplication::allWidgets()) {
            auto *global = qobject_cast<QMenuBar *>(widget);
            if (global && !global->parentWidget())
                return global;
        }
        return nullptr;
    }
    QAction *menuAction(const QString &menu, const QString &item) const
    {
        for (QAction *top : menuBar()->actions()) {
            if (withoutMnemonic(top->text()) != menu)
                continue;
            for (QAction *action : top->menu()->actions()) {
                if (withoutMnemonic(action->text()) == item)
                    return action;
            }
        }
        return nullptr;
    }
    // The title as it reads: Qt's text holds the "&" that marks a mnemonic.
    static QString withoutMnemonic(QString text) { return text.remove(u'&'); }
    QMenu *menu(const QString &title) const
    {
        for (QAction *top : menuBar()->actions()) {
            if (withoutMnemonic(top->text()) == title)
                return top->menu();
        }
        return nullptr;
    }
    // Types the text key by key, "\n" as the Return key.
    void typeText(const QString &text)
    {
        const QStringList lines = text.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(editor, Qt::Key_Return);
            QTest::keyClicks(editor, lines[i]);
        }
    }
    std::string urlOf(const char *query) const
    {
        return std::string("open things:///add?titles=") + query + "&reveal=true";
    }

    RecordingDesktop desktop;
    std::shared_ptr<Controller> controller = std::make_shared<Controller>(runLaunchSequence);
    Window *window = nullptr;
    EntryView *editor = nullptr;
};

} // namespace

TEST_F(WindowTest, LaunchBuildsTheWindowAsDescribed)
{
    EXPECT_EQ(
        Application::sharedApplication().activationPolicy(), ApplicationActivationPolicyRegular);
    EXPECT_EQ(window->title(), entryWindow::title);
    EXPECT_EQ(window->styleMask(), entryWindow::styleMask);
    const Qt::WindowFlags flags = window->qtWindow()->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(window->delegate(), controller.get());
    EXPECT_EQ(window->minSize(), entryWindow::minSize);
    const QMainWindow *qtWindow = window->qtWindow();
    EXPECT_EQ(
        qtWindow->minimumSize() + (qtWindow->frameGeometry().size() - qtWindow->geometry().size()),
        pixelSize(entryWindow::minSize));
    EXPECT_TRUE(window->qtWindow()->isVisible());
    EXPECT_EQ(window->contentView()->widget()->size(), pixelSize(entryWindow::contentRect.size()));

    TextField *hint = this->hint();
    ScrollView *scrollView = this->scrollView();
    const std::vector<Button *> buttons = buttonsOf(window);
    ASSERT_TRUE(hint && scrollView && std::count(buttons.begin(), buttons.end(), nullptr) == 0);
    // The command key is Ctrl, except on macOS, where Qt's Ctrl is the Command key.
    const bool commandIsCommand = onMacKeyboard();
    EXPECT_EQ(hint->text(),
        QString::fromUtf8(commandIsCommand ? "One task per line • Return adds a line • "
                                             "⌘Return sends to Inbox"
                                           : "One task per line • Return adds a line • "
                                             "Ctrl+Return sends to Inbox"));
    std::vector<std::pair<View *, entryWindow::Placement>> layout = {
        {hint, entryWindow::hint},
        {scrollView, entryWindow::scrollView},
    };
    for (std::size_t i = 0; i < buttons.size(); ++i)
        layout.emplace_back(buttons[i], entryWindow::buttons[i].placement);
    for (const auto &[view, placement] : layout) {
        EXPECT_EQ(view->frame(), placement.frame);
        EXPECT_EQ(view->autoresizingMask(), placement.autoresizingMask);
        // Qt measures y from the top.
        const Rect &f = placement.frame;
        EXPECT_EQ(view->widget()->geometry(),
            QRect(int(f.x), int(entryWindow::contentRect.height - f.y - f.height), int(f.width),
                int(f.height)));
    }
    for (Button *b : buttons) {
        // No key equivalent, so Return never presses it; Alt and its mnemonic, where the system
        // has them, is its only key.
        EXPECT_FALSE(b->autoDefault());
        EXPECT_EQ(b->shortcut(),
            system::usesMnemonics() ? QKeySequence::mnemonic(b->text()) : QKeySequence());
    }

    EXPECT_EQ(scrollView->documentView(), editor);
    EXPECT_EQ(scrollView->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(editor->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(editor->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(editor->autoresizingMask(), entryWindow::editorMask);
    EXPECT_EQ(editor->font().pixelSize(), entryWindow::editorFontSize);
    EXPECT_EQ(editor->document()->documentMargin(), entryWindow::editorInset.width);
    EXPECT_TRUE(editor->string().empty());
    EXPECT_TRUE(editor->submit());
    EXPECT_EQ(window->firstResponder(), editor);
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_EQ(editor->accessibleName(), toQString(entryWindow::editorAccessibilityLabel));
    // The hint labels the editor; the editor does not repeat it in its description.
    EXPECT_EQ(hint->buddy(), editor);
    const auto labelFor
        = QAccessible::queryAccessibleInterface(hint)->relations(QAccessible::Labelled);
    ASSERT_EQ(labelFor.size(), 1);
    EXPECT_EQ(labelFor.first().first->object(), editor);
    // Qt looks for a widget's label among its siblings only, and the editor's parent is the
    // scroll view: the text view names its label itself.
    const auto labelledBy
        = QAccessible::queryAccessibleInterface(editor)->relations(QAccessible::Label);
    ASSERT_EQ(labelledBy.size(), 1);
    EXPECT_EQ(labelledBy.first().first->object(), hint);
    EXPECT_TRUE(editor->accessibleDescription().isEmpty());
}

TEST_F(WindowTest, TheWindowCarriesTheProgramsIconWhereTheSystemTakesIt)
{
    const QMainWindow *qtWindow = window->qtWindow();
    if (!system::setsWindowIcons()) {
        // The bundle's icon stays the application's, in the Dock and in alerts.
        EXPECT_TRUE(QApplication::windowIcon().isNull());
        return;
    }
    // The program's own icon, compiled in at each size that panels and switchers ask for, is
    // the application's, so the alerts carry it too.
    EXPECT_EQ(qtWindow->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    QList<QSize> iconSizes = qtWindow->windowIcon().availableSizes();
    std::sort(iconSizes.begin(), iconSizes.end(),
        [](const QSize &a, const QSize &b) { return a.width() < b.width(); });
    EXPECT_EQ(iconSizes, (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}}));
    const QImage icon = qtWindow->windowIcon().pixmap(QSize(48, 48)).toImage();
    EXPECT_EQ(icon.size(), QSize(48, 48));
    EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0); // rounded corners
    EXPECT_EQ(icon.pixelColor(24, 24).alpha(), 255);
}

TEST_F(WindowTest, ResizingFollowsTheMasks)
{
    // 100 points wider and 50 taller.
    const Size start = entryWindow::contentRect.size(), grown{start.width + 100, start.height + 50};
    window->setContentSize(grown);
    QApplication::processEvents();
    struct Placed
    {
        std::string name;
        View *view;
        entryWindow::Placement placement;
    };
    std::vector<Placed> views = {
        {"hint", hint(), entryWindow::hint},
        {"scroll view", scrollView(), entryWindow::scrollView},
    };
    for (const entryWindow::ButtonRow &row : entryWindow::buttons)
        views.push_back({row.name, button(row), row.placement});
    for (const auto &v : views) {
        const Rect expected = frameAt(v.placement, grown.width, grown.height);
        EXPECT_EQ(v.view->frame(), expected) << v.name;
        EXPECT_EQ(v.view->widget()->geometry(),
            QRect(int(expected.x), int(grown.height - expected.y - expected.height),
                int(expected.width), int(expected.height)))
            << v.name;
    }
    EXPECT_EQ(editor->width(), scrollView()->contentsRect().width());

    // Back to where it started, and nothing has drifted.
    window->setContentSize(start);
    QApplication::processEvents();
    for (const auto &v : views)
        EXPECT_EQ(v.view->frame(), v.placement.frame) << v.name;
}

TEST_F(WindowTest, MenusHoldQuitAndTheEditingCommands)
{
    const Menu *mainMenu = Application::sharedApplication().mainMenu();
    ASSERT_TRUE(mainMenu);
    ASSERT_EQ(mainMenu->items().size(), 2u);
    const Menu *applicationMenu = mainMenu->items()[0]->submenu();
    const Menu *editMenu = mainMenu->items()[1]->submenu();
    ASSERT_TRUE(applicationMenu && editMenu);
    EXPECT_EQ(applicationMenu->title(), u"");
    EXPECT_EQ(editMenu->title(), u"Edit");

    const struct
    {
        const Menu *menu;
        std::size_t index;
        const char16_t *title;
        const char *action;
        const char16_t *key;
        const char *shortcut;
    } items[] = {
        {applicationMenu, 0, u"Quit", "terminate:", u"q", "Ctrl+Q"},
        {editMenu, 0, u"Undo", "undo:", u"z", "Ctrl+Z"},
        {editMenu, 1, u"Cut", "cut:", u"x", "Ctrl+X"},
        {editMenu, 2, u"Copy", "copy:", u"c", "Ctrl+C"},
        {editMenu, 3, u"Paste", "paste:", u"v", "Ctrl+V"},
        {editMenu, 4, u"Select All", "selectAll:", u"a", "Ctrl+A"},
    };
    EXPECT_EQ(applicationMenu->items().size(), 1u);
    EXPECT_EQ(editMenu->items().size(), 5u);
    for (const auto &expected : items) {
        const MenuItem &item = *expected.menu->items().at(expected.index);
        EXPECT_EQ(item.title(), expected.title);
        EXPECT_EQ(item.action().name, expected.action);
        EXPECT_EQ(item.keyEquivalent(), expected.key);
        EXPECT_EQ(item.target(), nullptr);
        const QString menuTitle = expected.menu == applicationMenu ? "Brindlepad" : "Edit";
        QAction *action = menuAction(menuTitle, toQString(item.title()));
        ASSERT_TRUE(action) << expected.action;
        EXPECT_EQ(action->shortcut().toString(), expected.shortcut);
    }
    ASSERT_TRUE(menuBar());
    EXPECT_EQ(menuBar()->actions().size(), 2);
}

TEST_F(WindowTest, MenusOpenFromTheKeyboard)
{
    const QList<QAction *> bar = menuBar()->actions();
    ASSERT_EQ(bar.size(), 2);
    if (!system::usesMnemonics()) {
        // Mac menus have no mnemonics, and the system reaches the menu bar itself.
        EXPECT_EQ(bar[0]->text(), "Brindlepad");
        EXPECT_EQ(bar[1]->text(), "Edit");
        return;
    }
    EXPECT_EQ(bar[0]->text(), "&Brindlepad");
    EXPECT_EQ(bar[1]->text(), "&Edit");
    const struct
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *menu;
    } cases[] = {
        {"Alt+B", Qt::Key_B, Qt::AltModifier, "Brindlepad"},
        {"Alt+E", Qt::Key_E, Qt::AltModifier, "Edit"},
        {"F10", Qt::Key_F10, Qt::NoModifier, "Brindlepad"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTest::keyClick(editor, c.key, c.modifiers);
        QWidget *open = QApplication::activePopupWidget();
        EXPECT_EQ(open, menu(c.menu));
        if (open)
            QTest::keyClick(open, Qt::Key_Escape);
        EXPECT_FALSE(QApplication::activePopupWidget());
        // The offscreen platform does not give the window back its activation as a desktop does.
        window->makeKeyAndOrderFront(nullptr);
        window->makeFirstResponder(editor);
        QApplication::processEvents();
        EXPECT_EQ(editor->string(), u""); // no letter went into the text
    }
    EXPECT_TRUE(desktop.requests.empty());
}

TEST_F(WindowTest, ABareAltTapLeavesTheKeyboardWithTheEditor)
{
    typeText("a");
    for (int taps = 0; taps < 2; ++taps) {
        QTest::keyPress(editor, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(editor, Qt::Key_Alt, Qt::NoModifier);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), editor);
        EXPECT_FALSE(menuBar()->activeAction());
        EXPECT_FALSE(QApplication::activePopupWidget());
        typeText("b");
    }
    // Space and Return would open the first menu and choose Quit in the menu bar's keyboard mode.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(editor->string(), u"abb \n");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(desktop.requests, (Requests{urlOf("abb"), "terminate"}));
}

TEST_F(WindowTest, AKeyAMenuHasNoUseForClosesItAndReachesTheEditor)
{
    if (!system::usesMnemonics())
        GTEST_SKIP() << "the system's own menu bar takes the keys while a menu is open";
    typeText("a");
    const struct
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char16_t *text; // in the editor afterwards
    } cases[] = {
        {"a letter no item has", Qt::Key_Z, Qt::NoModifier, u"az"},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, u""},
        {"Shift alone keeps the menu open, then a letter", Qt::Key_Shift, Qt::ShiftModifier, u"az"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTest::keyClick(editor, Qt::Key_F10);
        QWidget *open = QApplication::activePopupWidget();
        ASSERT_EQ(open, menu("Brindlepad"));
        QTest::keyPress(open, c.key, c.modifiers);
        if (c.key == Qt::Key_Shift) {
            EXPECT_EQ(QApplication::activePopupWidget(), open);
            QTest::keyRelease(open, Qt::Key_Shift, Qt::NoModifier);
            QTest::keyClick(open, Qt::Key_Z);
        }
        QApplication::processEvents();
        EXPECT_FALSE(QApplication::activePopupWidget());
        EXPECT_EQ(window->qtWindow()->focusWidget(), editor);
        EXPECT_EQ(editor->string(), c.text);
        editor->setPlainText("a");
        editor->moveCursor(QTextCursor::End);
        // The offscreen platform does not give the window back its activation as a desktop does.
        window->makeKeyAndOrderFront(nullptr);
        window->makeFirstResponder(editor);
        QApplication::processEvents();
    }
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(desktop.requests, (Requests{urlOf("a"), "terminate"}));
}

TEST_F(WindowTest, MenuItemsAndButtonsHaveMnemonicsThatDoNotCollide)
{
    const QList<QAction *> bar = menuBar()->actions();
    if (!system::usesMnemonics()) {
        for (const QAction *menu : bar) {
            for (const QAction *item : menu->menu()->actions())
                EXPECT_FALSE(item->text().contains(u'&')) << item->text().toStdString();
        }
        for (const entryWindow::ButtonRow &row : entryWindow::buttons)
            EXPECT_EQ(button(row)->text(), toQString(row.title));
        return;
    }
    // The letter each one is reached by, where GNOME's and KDE's applications put it.
    const auto letter = [](const QString &text) {
        const qsizetype at = text.indexOf(u'&');
        return at >= 0 && at + 1 < text.size() ? text[at + 1] : QChar();
    };
    const QMenu *edit = menu("Edit");
    ASSERT_TRUE(edit);
    QStringList shown;
    for (const QAction *item : edit->actions())
        shown.append(item->text());
    EXPECT_EQ(shown, (QStringList{"&Undo", "Cu&t", "&Copy", "&Paste", "Select &All"}));
    EXPECT_EQ(menu("Brindlepad")->actions().first()->text(), "&Quit");

    // In the window: the menus' letters and the buttons' are all different.
    QString window;
    for (const QAction *menu : bar)
        window += letter(menu->text()).toLower();
    for (Button *b : buttonsOf(this->window)) {
        ASSERT_TRUE(b);
        EXPECT_EQ(withoutMnemonic(b->text()), toQString(b->title()));
        EXPECT_EQ(b->accessibleName(), toQString(b->title()));
        EXPECT_FALSE(letter(b->text()).isNull()) << b->text().toStdString();
        window += letter(b->text()).toLower();
    }
    EXPECT_EQ(QSet<QChar>(window.begin(), window.end()).size(), window.size())
        << window.toStdString();

    // Alt and a button's letter presses it.
    typeText("one");
    QTest::keyClick(editor, letter(addButton()->text()).toLatin1(), Qt::AltModifier);
    // A mnemonic presses the button as a click would, shown pressed for a moment first.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !desktop.requests.empty(); }, 1000));
    EXPECT_EQ(desktop.requests, (Requests{urlOf("one"), "terminate"}));
}

TEST(Mnemonics, AreChosenSoThatNoneCollides)
{
    const struct
    {
        QStringList titles;
        QString taken;
        QStringList shown;
    } cases[] = {
        {{"Cancel", "Add to Things"}, "be", {"&Cancel", "&Add to Things"}},
        // A word's first free letter, then any free one, then none.
        {{"Add", "Apply", "Aa"}, "", {"&Add", "A&pply", "Aa"}},
        {{"Save As", "Save"}, "", {"&Save As", "S&ave"}},
        // The usual letter of a standard command gives way when it is taken.
        {{"Cut"}, "t", {"&Cut"}},
        // An ampersand in a title stays one.
        {{"Tom & Jerry"}, "t", {"Tom && &Jerry"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(withMnemonics(c.titles, c.taken), c.shown) << c.titles.join('|').toStdString();
}

TEST_F(WindowTest, ControlTabLeavesTheEditorAndTabInsertsATab)
{
    // The Control key, which is Ctrl outside macOS.
    // The physical Control key: Qt's Meta on macOS, where its Control is Command.
    const Qt::KeyboardModifiers ctrl = system::controlKeyFlag() == EventModifierFlagControl
        ? Qt::MetaModifier
        : Qt::ControlModifier;
    const struct
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // The button that has the keyboard afterwards, or none for the editor.
        const entryWindow::ButtonRow *focus;
        const char16_t *text;
    } cases[] = {
        {"Tab", Qt::Key_Tab, Qt::NoModifier, nullptr, u"ab\t"},
        // Along the tab order: the first button, or backwards the last.
        {"Ctrl+Tab", Qt::Key_Tab, ctrl, std::begin(entryWindow::buttons), u"ab"},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, ctrl | Qt::ShiftModifier,
            std::end(entryWindow::buttons) - 1, u"ab"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        editor->clear();
        window->makeFirstResponder(editor);
        typeText("ab");
        QTest::keyClick(editor, c.key, c.modifiers);
        EXPECT_EQ(editor->string(), c.text);
        EXPECT_EQ(QApplication::focusWidget(),
            c.focus ? static_cast<QWidget *>(button(*c.focus)) : editor);
    }
    // Space presses the button that Ctrl+Tab reached.
    window->makeFirstResponder(editor);
    QTest::keyClick(editor, Qt::Key_Tab, ctrl);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(desktop.requests, Requests{"terminate"});
}

TEST_F(WindowTest, UntargetedMenuActionsTravelTheResponderChain)
{
    typeText("one two");
    menuAction("Edit", "Select All")->trigger();
    EXPECT_EQ(editor->textCursor().selectedText(), "one two");
    menuAction("Edit", "Cut")->trigger();
    EXPECT_EQ(editor->string(), u"");
    EXPECT_EQ(QApplication::clipboard()->text(), "one two");
    menuAction("Edit", "Paste")->trigger();
    menuAction("Edit", "Paste")->trigger();
    EXPECT_EQ(editor->string(), u"one twoone two");
    menuAction("Edit", "Undo")->trigger();
    EXPECT_EQ(editor->string(), u"one two");
    menuAction("Edit", "Select All")->trigger();
    menuAction("Edit", "Copy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "one two");
    EXPECT_TRUE(desktop.requests.empty());

    menuAction("Brindlepad", "Quit")->trigger();
    EXPECT_EQ(desktop.requests, Requests{"terminate"});
}

TEST_F(WindowTest, KeyEquivalentsReachTheEditorAndQuit)
{
    typeText("abc");
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "abc");
    QTest::keyClick(editor, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(editor->string(), u"");
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->string(), u"abcabc");
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->string(), u"abc");
    EXPECT_TRUE(desktop.requests.empty());
    QTest::keyClick(editor, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(desktop.requests, Requests{"terminate"});
}

TEST_F(WindowTest, EditorKeys)
{
    int submits = 0;
    editor->setSubmit([&] { ++submits; });
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier; // Command
    const struct
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool submits;
        bool terminates;
        const char16_t *text; // after "ab" was typed; what the base editor makes of the key
    } cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, false, false, u"ab\n"},
        {"Shift-Return", Qt::Key_Return, Qt::ShiftModifier, false, false, u"ab\u2028"},
        {"Option-Return", Qt::Key_Return, Qt::AltModifier, false, false, u"ab\n"},
        {"Option-Shift-Return", Qt::Key_Return, Qt::AltModifier | Qt::ShiftModifier, false, false,
            u"ab\u2028"},
        {"Option-keypad Enter", Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier, false, false,
            u"ab\n"},
        {"Control-Return", Qt::Key_Return, Qt::MetaModifier, false, false, u"ab"},
        {"Command-Return", Qt::Key_Return, ctrl, true, false, u"ab"},
        {"Command-Shift-Return", Qt::Key_Return, ctrl | Qt::ShiftModifier, true, false, u"ab"},
        {"Command-Option-Return", Qt::Key_Return, ctrl | Qt::AltModifier, true, false, u"ab"},
        {"Command-Control-Return", Qt::Key_Return, ctrl | Qt::MetaModifier, true, false, u"ab"},
        {"Command-keypad Enter", Qt::Key_Enter, ctrl | Qt::KeypadModifier, false, false, u"ab"},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, false, false, u"ab\n"},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, false, true, u"ab"},
        {"Command-Escape", Qt::Key_Escape, ctrl, false, true, u"ab"},
        {"Command-Shift-Escape", Qt::Key_Escape, ctrl | Qt::ShiftModifier, false, true, u"ab"},
        {"Option-Control-Escape", Qt::Key_Escape, Qt::AltModifier | Qt::MetaModifier, false, true,
            u"ab"},
        {"a letter", Qt::Key_C, Qt::NoModifier, false, false, u"abc"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        editor->clear();
        desktop.requests.clear();
        submits = 0;
        typeText("ab");
        QTest::keyClick(editor, c.key, c.modifiers);
        EXPECT_EQ(submits, c.submits ? 1 : 0);
        EXPECT_EQ(desktop.requests, c.terminates ? Requests{"terminate"} : Requests{});
        EXPECT_EQ(editor->string(), c.text);
    }

    // Automatic repeats run the action each time.
    editor->clear();
    submits = 0;
    for (int i = 0; i < 3; ++i)
        QTest::sendKeyEvent(QTest::Press, editor, Qt::Key_Return, QString(), ctrl, true);
    EXPECT_EQ(submits, 3);
}

TEST_F(WindowTest, CommandReturnAndTheButtonHandTheListOver)
{
    EXPECT_TRUE(desktop.prepared.empty());
    typeText("  one\n\ntwo  ");
    // The first keystroke readied the hand-over, once.
    EXPECT_EQ(desktop.prepared.size(), 1u);
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(desktop.requests, (Requests{urlOf("one%0Atwo"), "terminate"}));
    EXPECT_EQ(editor->string(), u"  one\n\ntwo  ");

    // Another window, for the button.
    RecordingDesktop second;
    auto other = std::make_shared<Controller>(runLaunchSequence);
    other->applicationDidFinishLaunching({});
    auto *otherEditor = dynamic_cast<EntryView *>(other->editor().get());
    otherEditor->setPlainText(QString::fromUtf16(u"Caf\u00E9\u00A0au lait\r\n\U0001F389 & more"));
    Button *addButton = find<Button>(other->window().get(), toQString(buttonRow("add").title));
    ASSERT_TRUE(addButton);
    QTest::mouseClick(addButton, Qt::LeftButton);
    EXPECT_EQ(second.requests,
        (Requests{urlOf("Caf%C3%A9%C2%A0au%20lait%0A%F0%9F%8E%89%20%26%20more"), "terminate"}));
    EXPECT_EQ(other->window()->firstResponder(), otherEditor); // the click left the keyboard there
}

TEST_F(WindowTest, AnOpenCompositionIsSentAsTheUserSeesIt)
{
    // An input method has committed one character and still composes two more, shown but not
    // yet in the text; both ways of sending take all three.
    const struct
    {
        const char *name;
        std::function<void(Controller &)> send;
        bool needsMnemonics = false;
    } paths[] = {
        {"Ctrl+Return",
            [](Controller &c) {
                QTest::keyClick(dynamic_cast<EntryView *>(c.editor().get()), Qt::Key_Return,
                    Qt::ControlModifier);
            }},
        {"Add to Things",
            [](Controller &c) {
                QTest::mouseClick(find<Button>(c.window().get(), "Add to Things"), Qt::LeftButton);
            }},
        {"Alt+A",
            [](Controller &c) {
                auto *entry = dynamic_cast<EntryView *>(c.editor().get());
                c.window()->makeKeyAndOrderFront(nullptr); // the window that mnemonics reach
                QApplication::processEvents();
                // An input method would take the A for itself: Alt alone already commits.
                QTest::keyPress(entry, Qt::Key_Alt, Qt::AltModifier);
                EXPECT_FALSE(entry->hasMarkedText());
                QTest::keyClick(entry, Qt::Key_A, Qt::AltModifier);
                QTest::keyRelease(entry, Qt::Key_Alt, Qt::NoModifier);
                QTest::qWait(300); // a mnemonic presses its button for a moment
            },
            true},
    };
    for (const auto &path : paths) {
        SCOPED_TRACE(path.name);
        if (path.needsMnemonics && !system::usesMnemonics())
            continue;
        RecordingDesktop recorded;
        auto launched = std::make_shared<Controller>(runLaunchSequence);
        launched->applicationDidFinishLaunching({});
        auto *entry = dynamic_cast<EntryView *>(launched->editor().get());
        entry->setPlainText("one\n");
        entry->moveCursor(QTextCursor::End);
        QInputMethodEvent compose(QString::fromUtf16(u"文字"), {});
        compose.setCommitString(QString::fromUtf16(u"中"));
        QCoreApplication::sendEvent(entry, &compose);
        ASSERT_TRUE(entry->hasMarkedText());
        EXPECT_EQ(entry->document()->toRawText(), QString::fromUtf16(u"one\u2029中"));

        path.send(*launched);
        EXPECT_EQ(
            recorded.requests, (Requests{urlOf("one%0A%E4%B8%AD%E6%96%87%E5%AD%97"), "terminate"}));
        EXPECT_FALSE(entry->hasMarkedText());
        EXPECT_EQ(entry->string(), u"one\n中文字");
    }
}

TEST_F(WindowTest, EscapeWithdrawsAnOpenCompositionAndOnlyThenQuits)
{
    typeText("one");
    QInputMethodEvent compose(QString::fromUtf16(u"ni"), {});
    QCoreApplication::sendEvent(editor, &compose);
    ASSERT_TRUE(editor->hasMarkedText());
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(desktop.requests.empty());
    EXPECT_FALSE(editor->hasMarkedText());
    EXPECT_EQ(editor->string(), u"one");
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(desktop.requests, Requests{"terminate"});
}

TEST_F(WindowTest, EachLineTakesTheDirectionOfItsFirstStrongCharacter)
{
    const QString text = QString::fromUtf16(u"Milk 2\n\u05D7\u05DC\u05D1 2\n2 eggs");
    editor->setPlainText(text);
    QApplication::processEvents();
    const struct
    {
        Qt::LayoutDirection direction;
        bool rightAligned;
    } lines[] = {
        {Qt::LeftToRight, false}, {Qt::RightToLeft, true},
        {Qt::LeftToRight, false}, // digits are not strong: the letters after them decide
    };
    QTextBlock block = editor->document()->firstBlock();
    for (const auto &line : lines) {
        SCOPED_TRACE(block.text().toStdString());
        ASSERT_TRUE(block.isValid());
        const QTextLayout *layout = block.layout();
        ASSERT_EQ(layout->lineCount(), 1);
        EXPECT_EQ(layout->textOption().textDirection(), Qt::LayoutDirectionAuto);
        EXPECT_EQ(block.textDirection(), line.direction);
        const QTextLine shown = layout->lineAt(0);
        const QRectF drawn = shown.naturalTextRect();
        EXPECT_NEAR(line.rightAligned ? drawn.right() : drawn.left(),
            line.rightAligned ? shown.x() + shown.width() : shown.x(), 1);
        block = block.next();
    }
    EXPECT_EQ(editor->string(), text.toStdU16String());
}

TEST_F(WindowTest, TheEditorGivesItsTextALineAtATimeAsFarAsItIsRead)
{
    editor->setPlainText(QString::fromUtf16(u"a\u00A0b\r\n\u2029c\u2028d\n\n\U0001F389 "));
    String joined;
    int pieces = 0;
    editor->readString([&](StringView piece) {
        joined += piece;
        ++pieces;
        return true;
    });
    EXPECT_EQ(joined, editor->string());
    EXPECT_GT(pieces, 1);
    // A reader that has what it needs reads no further.
    pieces = 0;
    editor->readString([&](StringView) { return ++pieces < 2; });
    EXPECT_EQ(pieces, 2);
}

TEST_F(WindowTest, TheTextStaysWhenTheHandOverFails)
{
    desktop.opens = false;
    desktop.state = [this] { return utf8String(editor->string()); };
    editor->setPlainText(QString::fromUtf16(u"a\u00A0b\nc"));
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(desktop.requests,
        (Requests{urlOf("a%C2%A0b%0Ac") + " [a\u00A0b\nc]",
            "alert Things could not be opened | Your list is still here. Check that "
            "Things 3 is installed. [a\u00A0b\nc]"}));
    EXPECT_EQ(editor->string(), u"a\u00A0b\nc");
}

// The desktop's real alerts, the rest recorded: the failure alert comes up as the user sees it.
class RealAlerts : public RecordingDesktop
{
public:
    void runModal(const Alert &alert) override
    {
        RecordingDesktop::runModal(alert);
        NativeDesktop().runModal(alert);
    }
};

// Sends the list so that the hand-over fails and, once the failure alert is up, hands it to
// `inspect`; closes it afterwards if it is still up. Answers whether `inspect` dismissed it.
static bool withFailureAlert(EntryView *editor, const std::function<void(QMessageBox &)> &inspect)
{
    RealAlerts desktop;
    desktop.opens = false;
    bool dismissed = false;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no alert is up";
            return;
        }
        inspect(*box);
        QApplication::processEvents();
        dismissed = !box->isVisible();
        if (!dismissed)
            box->done(0);
    });
    editor->setPlainText("task");
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(desktop.requests.size(), 2u); // the open and the alert
    return dismissed;
}

TEST_F(WindowTest, AlertsAnswerOnlyTheirOwnKeys)
{
    const struct
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers; // besides the ones of the table below
    } keys[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
        {"Space", Qt::Key_Space, Qt::NoModifier},
        {"Escape", Qt::Key_Escape, Qt::NoModifier},
    };
    // Qt's Ctrl is Command on macOS and its Meta the Control key; neither may answer.
    const struct
    {
        const char *name;
        Qt::KeyboardModifiers held;
        bool dismisses;
    } modifiers[] = {
        {"", Qt::NoModifier, true},
        {"Ctrl+", Qt::ControlModifier, false},
        {"Alt+", Qt::AltModifier, false},
        {"Meta+", Qt::MetaModifier, false},
        {"Ctrl+Shift+", Qt::ControlModifier | Qt::ShiftModifier, false},
    };
    for (const auto &m : modifiers) {
        for (const auto &k : keys) {
            SCOPED_TRACE(std::string(m.name) + k.name);
            const bool dismissed = withFailureAlert(editor, [&](QMessageBox &box) {
                // Keys go where the alert keeps the keyboard: its button.
                QApplication::processEvents();
                QWidget *focus = QApplication::focusWidget();
                ASSERT_TRUE(focus && box.isAncestorOf(focus))
                    << (focus ? focus->metaObject()->className() : "no focus");
                ASSERT_TRUE(qobject_cast<QPushButton *>(focus));
                QTest::keyClick(focus, k.key, k.modifiers | m.held);
            });
            EXPECT_EQ(dismissed, m.dismisses);
            EXPECT_EQ(editor->string(), u"task");
        }
    }
    EXPECT_FALSE(withFailureAlert(editor, [](QMessageBox &box) {
        QApplication::processEvents();
        ASSERT_TRUE(box.isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
    }));
    EXPECT_TRUE(desktop.requests.empty()); // nothing reached the window's own keys
}

// A style whose dialog buttons carry icons, as the desktops' do (the offscreen platform's gives
// them none).
class ButtonIconsStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
        QStyleHintReturn *returned) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// A new icon for each alert's button would leave its pixmaps in Qt's cache for good, alert after
// alert.
TEST_F(WindowTest, EveryAlertsButtonHasTheOneIcon)
{
    const QString styleName = QApplication::style()->name();
    QApplication::setStyle(new ButtonIconsStyle(styleName));
    qint64 icons[2] = {};
    for (qint64 &icon : icons) {
        withFailureAlert(editor, [&icon](QMessageBox &box) {
            ASSERT_TRUE(box.button(QMessageBox::Ok));
            icon = box.button(QMessageBox::Ok)->icon().cacheKey();
        });
    }
    QApplication::setStyle(styleName);
    EXPECT_NE(icons[0], QIcon().cacheKey());
    EXPECT_EQ(icons[0], icons[1]);
}

TEST(Alerts, ShowTheirTitleAndTextsWholeAtEveryInterfaceFont)
{
    struct RestoreFont
    {
        QFont font = QApplication::font();
        ~RestoreFont() { QApplication::setFont(font); }
    } restore;
    for (const double size : {9.0, 11.0, 14.0, 18.0}) {
        SCOPED_TRACE(testing::Message() << size << " pt");
        QFont font = restore.font;
        font.setPointSizeF(size);
        QApplication::setFont(font);
        RecordingDesktop recorded;
        auto controller = std::make_shared<Controller>(runLaunchSequence);
        controller->applicationDidFinishLaunching({});
        QApplication::processEvents();
        auto *editor = dynamic_cast<EntryView *>(controller->editor().get());
        withFailureAlert(editor, [&](QMessageBox &box) {
            EXPECT_EQ(box.windowTitle(),
                system::alertsHaveTitles() ? QCoreApplication::applicationName() : QString());
            EXPECT_EQ(box.parentWidget(), controller->window()->qtWindow());
            EXPECT_TRUE(box.isModal());
            const Qt::WindowFlags flags = box.windowFlags();
            EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
            EXPECT_TRUE(flags & Qt::WindowTitleHint);
            EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
            EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
            EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

            // A title bar holds the title in a bold face and, beside it, the window manager's
            // buttons, each about as wide as the bar is high.
            QFont titleFont = box.font();
            titleFont.setBold(true);
            const QFontMetrics title(titleFont);
            EXPECT_GE(box.width(), title.horizontalAdvance(box.windowTitle()) + 8 * title.height());
            // Each text on one line, unless that is wider than the screen allows.
            const int screen = box.screen()->availableGeometry().width();
            for (const QLabel *label : box.findChildren<QLabel *>()) {
                if (label->text().isEmpty() || !label->isVisible())
                    continue;
                SCOPED_TRACE(label->text().toStdString());
                const QFontMetrics metrics = label->fontMetrics();
                const int needed = metrics.horizontalAdvance(label->text());
                if (needed < screen - 100) {
                    EXPECT_GE(label->contentsRect().width(), needed);
                    // On one line as the label lays it out, not only as measured.
                    const QMargins margins = label->contentsMargins();
                    EXPECT_LT(
                        label->heightForWidth(label->width()) - margins.top() - margins.bottom(),
                        2 * metrics.lineSpacing());
                }
                EXPECT_GE(label->contentsRect().height(),
                    label->heightForWidth(label->width()) - label->contentsMargins().top()
                        - label->contentsMargins().bottom());
                EXPECT_LE(label->geometry().right(), box.width());
            }
        });
    }
}

TEST_F(WindowTest, CancelAndClosingTheWindowEndTheProgram)
{
    QTest::mouseClick(cancelButton(), Qt::LeftButton);
    EXPECT_EQ(desktop.requests, Requests{"terminate"});
    window->qtWindow()->close();
    EXPECT_EQ(desktop.requests, (Requests{"terminate", "terminate"}));
}

TEST_F(WindowTest, PastedStyledTextArrivesPlainInTheEditorsFont)
{
    auto *mime = new QMimeData;
    mime->setHtml("<b style='font-size:40px'>Bold</b> <i>task</i>");
    mime->setText("Bold task");
    QApplication::clipboard()->setMimeData(mime);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->string(), u"Bold task");
    for (auto it = editor->document()->firstBlock().begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        EXPECT_FALSE(format.font().bold());
        EXPECT_FALSE(format.font().italic());
        EXPECT_NE(format.font().pixelSize(), 40);
    }
}

// Data that says it holds text and has none when read, as when its owner quits meanwhile.
class VanishingText : public QMimeData
{
public:
    QStringList formats() const override { return {"text/plain"}; }

protected:
    QVariant retrieveData(const QString &, QMetaType) const override { return {}; }
};

TEST_F(WindowTest, APasteOfNoDataOrNoTextInsertsNothingAndLosesNothing)
{
    const struct
    {
        const char *name;
        std::function<QMimeData *()> data; // null: the clipboard is cleared
    } clipboards[] = {
        {"no data", nullptr},
        {"data with no formats", [] { return new QMimeData; }},
        {"data with no text",
            [] {
                auto *image = new QMimeData;
                image->setData("image/png", QByteArray("\x89PNG\r\n\x1a\n", 8));
                return image;
            }},
        {"text that is gone when read", [] { return new VanishingText; }},
    };
    const struct
    {
        const char *name;
        std::function<void()> paste;
    } pastes[] = {
        {"Ctrl+V", [this] { QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier); }},
        {"Shift+Insert", [this] { QTest::keyClick(editor, Qt::Key_Insert, Qt::ShiftModifier); }},
        {"Edit > Paste", [this] { menuAction("Edit", "Paste")->trigger(); }},
    };
    for (const auto &clipboard : clipboards) {
        for (const auto &paste : pastes) {
            SCOPED_TRACE(std::string(clipboard.name) + ", " + paste.name);
            editor->setPlainText("one\ntwo");
            QTextCursor selection = editor->textCursor();
            selection.movePosition(QTextCursor::End);
            selection.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
            editor->setTextCursor(selection); // "two", which an empty insertion would replace
            const int undoSteps = editor->document()->availableUndoSteps();
            if (clipboard.data)
                QApplication::clipboard()->setMimeData(clipboard.data());
            else
                QApplication::clipboard()->clear();
            paste.paste();
            EXPECT_EQ(editor->string(), u"one\ntwo");
            EXPECT_EQ(editor->textCursor().selectedText(), "two");
            EXPECT_EQ(editor->document()->availableUndoSteps(), undoSteps);
        }
    }
}

TEST_F(WindowTest, LongLinesWrapInsteadOfScrollingSideways)
{
    typeText(QString(400, 'w') + " " + QString(400, 'x'));
    QApplication::processEvents();
    EXPECT_GT(editor->document()->firstBlock().layout()->lineCount(), 1);
    EXPECT_FALSE(editor->horizontalScrollBar()->isVisible());
}

TEST_F(WindowTest, LinesBreakAtSpacesWhereTheyHaveThemAndAnywhereWhereTheyDoNot)
{
    const struct
    {
        const char *name;
        QString text;
        bool breaksAtSpaces;
    } cases[] = {
        {"words", QString("milk eggs bread ").repeated(40), true},
        {"no break point", QString(50000, 'w'), false},
        {"words after a line with none", QString("milk eggs bread ").repeated(40), true},
        {"no break point, then words",
            QString(50000, 'w') + QString(" milk eggs bread").repeated(40), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        editor->setPlainText(c.text);
        QApplication::processEvents();
        const QTextLayout *layout = editor->document()->firstBlock().layout();
        ASSERT_GT(layout->lineCount(), 1);
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            EXPECT_LE(line.naturalTextWidth(), editor->viewport()->width()) << "line " << i;
            const QChar last = c.text.at(line.textStart() + line.textLength() - 1);
            if (c.breaksAtSpaces && i + 1 < layout->lineCount()) {
                EXPECT_EQ(last, u' ') << "line " << i;
            }
        }
        EXPECT_FALSE(editor->horizontalScrollBar()->isVisible());
        EXPECT_EQ(editor->string(), c.text.toStdU16String());
    }
}

// Where each row of a line starts, laid out by the editor, and by Qt's own wrap mode (at word
// boundaries, else anywhere) at the same width, which for words this short is quick enough.
std::vector<int> rowStarts(const QTextLayout &layout)
{
    std::vector<int> starts;
    for (int i = 0; i < layout.lineCount(); ++i)
        starts.push_back(layout.lineAt(i).textStart());
    return starts;
}

TEST_F(WindowTest, LinesWithWordsWiderThanTheEditorBreakWhereQtsOwnWrapBreaksThem)
{
    const auto word
        = [](qsizetype length, char16_t letter = u'w') { return QString(length, QChar(letter)); };
    const QString words = QString("milk eggs bread ").repeated(12);
    const struct
    {
        const char *name;
        QString text;
    } cases[] = {
        {"a word of three rows among words", words + word(180) + " " + words},
        {"words of many rows", (word(1500) + " ").repeated(3) + words},
        {"9,999 letters, twice", word(9999) + " " + word(9999, u'x')},
        {"a wide word ending a line", words + word(2000)},
        {"hyphens break a word", QString("well-known-").repeated(300) + " " + words},
        {"no-break spaces do not", (word(40) + QChar(0xA0)).repeated(60) + " " + words},
        {"ideographs break anywhere",
            QString::fromUtf16(u"\u65E5\u672C\u8A9E").repeated(700) + words},
        {"spaces after a wide word", word(900) + QString(300, ' ') + words},
        {"a word just wider than a row", words + word(75) + " " + words + word(64)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto expectQtsRows = [this] {
            QApplication::processEvents();
            const QTextBlock block = editor->document()->firstBlock();
            const QTextLayout *shown = block.layout();
            ASSERT_GT(shown->lineCount(), 1);
            QTextLayout qts(block.text(), editor->document()->defaultFont());
            QTextOption option = editor->document()->defaultTextOption();
            ASSERT_EQ(option.wrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
            qts.setTextOption(option);
            qts.beginLayout();
            for (QTextLine row = qts.createLine(); row.isValid(); row = qts.createLine())
                row.setLineWidth(shown->lineAt(0).width());
            qts.endLayout();
            EXPECT_EQ(rowStarts(*shown), rowStarts(qts));
            EXPECT_EQ(block.lineCount(), shown->lineCount());
        };
        editor->setPlainText(c.text);
        expectQtsRows();
        EXPECT_EQ(editor->string(), c.text.toStdU16String());
        // Typing into the line and deleting lay it out again.
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(int(c.text.size() / 2));
        editor->setTextCursor(cursor);
        QTest::keyClick(editor, Qt::Key_Space);
        expectQtsRows();
        QTest::keyClick(editor, Qt::Key_Backspace);
        expectQtsRows();
        EXPECT_EQ(editor->string(), c.text.toStdU16String());
    }
}

TEST(EntryView, HasNoActionUntilOneIsSetAndTheActionHoldsItsControllerWeakly)
{
    RecordingDesktop desktop;
    EntryView bare(Rect{0, 0, 100, 100});
    EXPECT_FALSE(bare.submit());
    QTest::keyClick(&bare, Qt::Key_Return, Qt::ControlModifier); // nothing to run, no crash
    EXPECT_EQ(bare.string(), u"");

    auto controller = std::make_shared<Controller>(runLaunchSequence);
    controller->applicationDidFinishLaunching({});
    auto *editor = dynamic_cast<EntryView *>(controller->editor().get());
    editor->setPlainText("task");
    const std::shared_ptr<const EntryView::SubmitAction> action = editor->submit();
    const std::weak_ptr<Controller> watch = controller;
    controller.reset();
    EXPECT_TRUE(watch.expired()); // the action did not keep it
    (*action)();
    EXPECT_TRUE(desktop.requests.empty());
}

TEST(WindowFonts, TheLayoutGrowsWithTheInterfaceFontAndItsTextFits)
{
    // The other tests run at the platform's own font.
    struct RestoreFont
    {
        QFont font = QApplication::font();
        ~RestoreFont() { QApplication::setFont(font); }
    } restore;
    const QFont &original = restore.font;
    QFont large = original;
    large.setPointSizeF(18);
    QApplication::setFont(large);
    if (system::pointScale() == 1)
        GTEST_SKIP() << "on macOS a point stays a point, whatever the interface font";
    for (const double size : {9.0, 11.0, 14.0, 18.0}) {
        SCOPED_TRACE(testing::Message() << size << " pt");
        QFont font = original;
        font.setPointSizeF(size);
        QApplication::setFont(font);
        const double scale = std::max(1.0, size / 11);

        RecordingDesktop desktop;
        auto controller = std::make_shared<Controller>(runLaunchSequence);
        controller->applicationDidFinishLaunching({});
        QApplication::processEvents();
        const Window *window = controller->window().get();
        auto *editor = dynamic_cast<EntryView *>(controller->editor().get());
        TextField *hint = find<TextField>(window);
        ScrollView *scrollView = find<ScrollView>(window);
        const std::vector<Button *> buttons = buttonsOf(window);
        ASSERT_TRUE(editor && hint && scrollView
            && std::count(buttons.begin(), buttons.end(), nullptr) == 0);

        // Within a pixel of the points times the scale: each edge is rounded on its own.
        const auto near = [scale = scale](int pixels, double points) {
            return std::abs(pixels - points * scale) <= 1;
        };
        // The distances of each view from the content's edges, in points, for a content area w
        // by h: those of its frame in the layout, followed by its mask.
        const auto checkMargins = [&](double w, double h) {
            const QSize content = window->contentView()->widget()->size();
            struct Placed
            {
                std::string name;
                QWidget *widget;
                entryWindow::Placement placement;
            };
            std::vector<Placed> views = {
                {"hint", hint, entryWindow::hint},
                {"scroll view", scrollView, entryWindow::scrollView},
            };
            for (std::size_t i = 0; i < buttons.size(); ++i)
                views.push_back(
                    {entryWindow::buttons[i].name, buttons[i], entryWindow::buttons[i].placement});
            for (const auto &v : views) {
                const QRect g = v.widget->geometry();
                const Rect f = frameAt(v.placement, w, h);
                EXPECT_TRUE(near(g.left(), f.x)) << v.name << " left " << g.left();
                EXPECT_TRUE(near(content.width() - g.x() - g.width(), w - f.x - f.width)) << v.name;
                EXPECT_TRUE(near(g.top(), h - f.y - f.height)) << v.name << " top " << g.top();
                EXPECT_TRUE(near(content.height() - g.y() - g.height(), f.y)) << v.name;
            }
        };

        const Size start = entryWindow::contentRect.size();
        EXPECT_EQ(window->contentView()->widget()->size(), pixelSize(start, scale));
        checkMargins(start.width, start.height);
        EXPECT_EQ(editor->font().pixelSize(), std::lround(entryWindow::editorFontSize * scale));
        EXPECT_EQ(editor->document()->documentMargin(),
            std::lround(entryWindow::editorInset.width * scale));
        const QMainWindow *qtWindow = window->qtWindow();
        EXPECT_EQ(qtWindow->minimumSize()
                + (qtWindow->frameGeometry().size() - qtWindow->geometry().size()),
            pixelSize(entryWindow::minSize, scale));

        // Every text is whole at the starting size; the buttons also at the smallest.
        const QFontMetrics labelMetrics = hint->fontMetrics();
        EXPECT_LE(labelMetrics.horizontalAdvance(hint->text()), hint->contentsRect().width());
        EXPECT_LE(labelMetrics.height(), hint->contentsRect().height());
        const auto checkButtons = [&] {
            for (Button *b : buttons) {
                // What the style needs around the title, as it draws it.
                EXPECT_LE(b->sizeHint().width(), b->width()) << b->text().toStdString();
                EXPECT_LE(b->sizeHint().height(), b->height()) << b->text().toStdString();
            }
        };
        checkButtons();

        // The masks hold in pixels as in points: 100 points wider and 50 taller, then the
        // smallest size, where only the hint may be cut.
        controller->window()->setContentSize({start.width + 100, start.height + 50});
        QApplication::processEvents();
        checkMargins(start.width + 100, start.height + 50);
        controller->window()->qtWindow()->resize(qtWindow->minimumSize());
        QApplication::processEvents();
        const QSize smallest = window->contentView()->widget()->size();
        checkMargins(smallest.width() / scale, smallest.height() / scale);
        checkButtons();
    }
}

namespace {

// Counts the paint events each widget receives.
class PaintCounter : public QObject
{
public:
    std::map<QWidget *, int> paints;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            if (auto *widget = qobject_cast<QWidget *>(object))
                ++paints[widget];
        return false;
    }
};

} // namespace

// The launch runs inside the event loop, as in the program: the first frame must be the only one,
// with no second full paint from update requests still queued when the window was exposed.
TEST(WindowStart, EveryWidgetIsPaintedOnceAtStart)
{
    RecordingDesktop desktop;
    auto controller = std::make_shared<Controller>(runLaunchSequence);
    PaintCounter counter;
    QApplication::instance()->installEventFilter(&counter);
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        controller->applicationDidFinishLaunching({});
        loop.quit();
    });
    loop.exec();
    QWidget *window = controller->window()->qtWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Long enough for queued requests to be handled, short of the editor's first cursor blink.
    QTest::qWait(150);
    QApplication::instance()->removeEventFilter(&counter);

    int painted = 0;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisible() || !counter.paints.count(widget))
            continue;
        ++painted;
        EXPECT_EQ(counter.paints[widget], 1)
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }
    EXPECT_GE(painted, 5); // the label, the editor, the buttons and the menu bar at least
}

// The pixels compiled in give every window exactly the icon the PNG renderings give: the images
// Qt hands the window system (_NET_WM_ICON on X11) match byte for byte at every size.
TEST(WindowStart, TheCompiledInIconMatchesItsPNGRenderings)
{
    if (!system::setsWindowIcons())
        GTEST_SKIP() << "the bundle's icon is the application's";
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.availableSizes().isEmpty());
    for (const QSize &size : icon.availableSizes()) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const QString png = QStringLiteral(BRINDLEPAD_ICONS "/%1x%2/org.brindlepad.Brindlepad.png")
                                .arg(size.width())
                                .arg(size.height());
        // What the window system gets, the pixmap at that size as non-premultiplied ARGB, is the
        // PNG's pixels exactly.
        const QImage compiled = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage expected = QImage(png).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(compiled.size(), size);
        EXPECT_EQ(compiled, expected);
    }
}
