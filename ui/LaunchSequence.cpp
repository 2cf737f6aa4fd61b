// The launch sequence: the menus, then the window with its label, editor and buttons, shown with
// the keyboard in the editor.
#include "LaunchSequence.h"

#include "EntryView.h"
#include "EntryWindow.h"
#include "app/Controller.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/Controls.h"
#include "platform/appkit/Event.h"
#include "platform/appkit/Menu.h"
#include "platform/appkit/ScrollView.h"
#include "platform/appkit/Window.h"

using namespace platform;

namespace {

// One row of the Edit menu; `action` is a selector's name, resolved only when makeMainMenu()
// builds the item.
struct EditingCommand
{
    const char16_t *title;
    const char *action;
    const char16_t *keyEquivalent;
};

constexpr EditingCommand editingCommands[] = {
    {u"Undo", "undo:", u"z"},
    {u"Cut", "cut:", u"x"},
    {u"Copy", "copy:", u"c"},
    {u"Paste", "paste:", u"v"},
    {u"Select All", "selectAll:", u"a"},
};

} // namespace

// Builds the bar from the top down and hands it to the caller, without installing it. That lets
// the facts tool read the same menus that the launch sequence shows.
std::unique_ptr<Menu> makeMainMenu()
{
    auto menuBar = std::make_unique<Menu>();

    auto applicationMenuItem = std::make_unique<MenuItem>();
    // Taken before the move below, which empties the unique_ptr; the submenu is attached through
    // this pointer once the bar has the item.
    MenuItem *applicationItem = applicationMenuItem.get();
    menuBar->addItem(std::move(applicationMenuItem));
    auto applicationMenu = std::make_unique<Menu>();
    applicationMenu->addItemWithTitle(u"Quit", selectorFromString("terminate:"), u"q");
    applicationItem->setSubmenu(std::move(applicationMenu));

    auto editMenuItem = std::make_unique<MenuItem>();
    MenuItem *editItem = editMenuItem.get();
    menuBar->addItem(std::move(editMenuItem));
    auto editMenu = std::make_unique<Menu>(u"Edit");
    for (const EditingCommand &command : editingCommands)
        editMenu->addItemWithTitle(
            command.title, selectorFromString(command.action), command.keyEquivalent);
    editItem->setSubmenu(std::move(editMenu));
    return menuBar;
}

namespace {

// Applies a row of the layout table and returns the same pointer with its own type, so a view can
// be created, placed and named in one expression. Ownership does not change here.
template <typename AView> AView *placed(AView *view, const entryWindow::Placement &placement)
{
    view->setFrame(placement.frame);
    view->setAutoresizingMask(placement.autoresizingMask);
    return view;
}

} // namespace

// Built at run time because the modifier's name comes from the platform: a prefix of "Ctrl+" makes
// the last part "Ctrl+Return sends to Inbox".
String entryWindow::hintText()
{
    return u"One task per line \u2022 Return adds a line \u2022 " + commandKeyPrefix()
        + u"Return sends to Inbox";
}

// The controller must already be owned by a shared_ptr: without one, weak_from_this() is empty and
// the editor's submit action does nothing. The window is filled before it is shown, and focus
// comes after that.
void runLaunchSequence(Controller &controller)
{
    Application &application = Application::sharedApplication();
    application.setActivationPolicy(ApplicationActivationPolicyRegular);
    application.setMainMenu(makeMainMenu());

    auto window = std::make_shared<Window>(
        entryWindow::contentRect, entryWindow::styleMask, BackingStoreBuffered, false);
    controller.setWindow(window);
    window->setTitle(entryWindow::title);
    window->setDelegate(&controller);
    window->setMinSize(entryWindow::minSize);
    View *content = window->contentView();

    // The frames share margins of 20 points: the hint and the scroll view end at 20 + 520 = 540 of
    // 560, and so does the Add button at 420 + 120. The hint's top is 350 + 20 = 370 of 390.
    TextField *hint
        = placed(TextField::labelWithString(entryWindow::hintText()), entryWindow::hint);
    content->addSubview(hint);

    auto *scrollView
        = placed(new ScrollView(entryWindow::scrollView.frame), entryWindow::scrollView);
    scrollView->setBorderType(BezelBorder);
    scrollView->setHasVerticalScroller(true);

    // Starts at the scroll view's own size. The shared_ptr made below uses the window's reference
    // count, so releasing it never deletes the editor by itself.
    auto *editor = new EntryView(scrollView->bounds());
    // The editor lives in the window, so holding it holds the window.
    controller.setEditor(std::shared_ptr<Text>(window, editor));
    editor->setRichText(false);
    editor->setFont(Font::systemFontOfSize(entryWindow::editorFontSize));
    editor->setTextContainerInset(entryWindow::editorInset);
    // Together with the width tracking below, this wraps long lines at the editor's width and lets
    // the text grow downwards only.
    editor->setVerticallyResizable(true);
    editor->setHorizontallyResizable(false);
    editor->setAutoresizingMask(entryWindow::editorMask);
    editor->textContainer().setWidthTracksTextView(true);
    editor->setAccessibilityLabel(entryWindow::editorAccessibilityLabel);
    editor->setDelegate(&controller);
    // The hint is the editor's label, so a screen reader reads it on focus.
    editor->setAccessibilityTitleUIElement(hint);

    // The action is stored in the editor, so a strong pointer here would keep the controller alive
    // as long as the editor. Once the controller is gone, lock() gives null and the key does
    // nothing.
    const std::weak_ptr<Controller> weakSelf = controller.weak_from_this();
    editor->setSubmit([weakSelf] {
        if (const std::shared_ptr<Controller> self = weakSelf.lock())
            self->add(nullptr);
    });
    // The scroll view goes in before the buttons, which puts the editor ahead of them in the order
    // of subviews.
    scrollView->setDocumentView(editor);
    content->addSubview(scrollView);

    // Added in the table's order, which is the window's tab order.
    for (const entryWindow::ButtonRow &row : entryWindow::buttons)
        content->addSubview(
            placed(Button::buttonWithTitle(row.title, &controller, row.action), row.placement));

    window->center();
    window->makeKeyAndOrderFront(nullptr);
    // The editor can take the keyboard only as part of this window, so this follows the addSubview
    // calls.
    window->makeFirstResponder(editor);
    application.activateIgnoringOtherApps(true);
}
