// The launch sequence: the menus, then the window with its label, editor and buttons, shown with
// the keyboard in the editor.
#include "LaunchSequence.h"

#include "EntryView.h"
#include "app/Controller.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/Controls.h"
#include "platform/appkit/Event.h"
#include "platform/appkit/Menu.h"
#include "platform/appkit/ScrollView.h"
#include "platform/appkit/Window.h"

using namespace platform;

namespace {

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

std::unique_ptr<Menu> makeMainMenu()
{
    auto menuBar = std::make_unique<Menu>();

    auto applicationMenuItem = std::make_unique<MenuItem>();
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

// The hint names the platform's own modifier: "⌘Return" on macOS, "Ctrl+Return" elsewhere.
String hintText()
{
    return u"One task per line \u2022 Return adds a line \u2022 " + commandKeyPrefix()
        + u"Return sends to Inbox";
}

} // namespace

void runLaunchSequence(Controller &controller)
{
    Application &application = Application::sharedApplication();
    application.setActivationPolicy(ApplicationActivationPolicyRegular);
    application.setMainMenu(makeMainMenu());

    auto window = std::make_shared<Window>(Rect{0, 0, 560, 390},
        WindowStyleMaskTitled | WindowStyleMaskClosable | WindowStyleMaskResizable,
        BackingStoreBuffered, false);
    controller.setWindow(window);
    window->setTitle(u"Add List to Things");
    window->setDelegate(&controller);
    window->setMinSize({460, 320});
    View *content = window->contentView();

    TextField *hint = TextField::labelWithString(hintText());
    hint->setFrame({20, 350, 520, 20});
    hint->setAutoresizingMask(ViewWidthSizable | ViewMinYMargin);
    content->addSubview(hint);

    auto *scrollView = new ScrollView({20, 65, 520, 270});
    scrollView->setBorderType(BezelBorder);
    scrollView->setHasVerticalScroller(true);
    scrollView->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);

    auto *editor = new EntryView(scrollView->bounds());
    // The editor lives in the window, so holding it holds the window.
    controller.setEditor(std::shared_ptr<Text>(window, editor));
    editor->setRichText(false);
    editor->setFont(Font::systemFontOfSize(16));
    editor->setTextContainerInset({8, 8});
    editor->setVerticallyResizable(true);
    editor->setHorizontallyResizable(false);
    editor->setAutoresizingMask(ViewWidthSizable);
    editor->textContainer().setWidthTracksTextView(true);
    editor->setAccessibilityLabel(u"Tasks");
    // The hint is the editor's label, so a screen reader reads it on focus.
    editor->setAccessibilityTitleUIElement(hint);

    const std::weak_ptr<Controller> weakSelf = controller.weak_from_this();
    editor->setSubmit([weakSelf] {
        if (const std::shared_ptr<Controller> self = weakSelf.lock())
            self->add(nullptr);
    });
    scrollView->setDocumentView(editor);
    content->addSubview(scrollView);

    Button *cancel = Button::buttonWithTitle(u"Cancel", &controller, &Controller::close);
    cancel->setFrame({320, 18, 90, 30});
    cancel->setAutoresizingMask(ViewMinXMargin);
    content->addSubview(cancel);

    Button *addButton = Button::buttonWithTitle(u"Add to Things", &controller, &Controller::add);
    addButton->setFrame({420, 18, 120, 30});
    addButton->setAutoresizingMask(ViewMinXMargin);
    content->addSubview(addButton);

    window->center();
    window->makeKeyAndOrderFront(nullptr);
    window->makeFirstResponder(editor);
    application.activateIgnoringOtherApps(true);
}
