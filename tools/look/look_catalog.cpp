/*
 * Holds the catalog of the look tool's basic controls: icons, cards, buttons, fields, bars,
 * dialogs, sheets and banners. An entry names a look, may give it a size, and has a function that
 * builds the widget; some add a step that runs on the shown widget to open or focus something.
 * That step returns a widget when the thing opened is a window of its own, and null when it lies
 * inside the shown one. Small helpers build the labels, rows and screens that the entries have in
 * common, and widgets are made only when an entry's function is called.
 */
#include "look_catalog.h"

#include "always_scrollbar.h"
#include "collapsible_card.h"
#include "neon_icon.h"
#include "section_card.h"
#include "theme.h"
#include "zedaz_bevel.h"
#include "zedaz_colors.h"
#include "zedaz_fold_arrow.h"
#include "zedaz_fold_card.h"
#include "zedaz_folds.h"
#include "zedaz_icon_circle.h"
#include "zedaz_panel.h"
#include "zedaz_switch.h"

#include "icon_button.h"
#include "nav_buttons.h"
#include "nav_history.h"
#include "nav_stack.h"
#include "notification_bar.h"
#include "pill_button.h"
#include "search_field.h"
#include "zedaz_app_bar.h"
#include "zedaz_dialogs.h"
#include "zedaz_menu_sheet.h"
#include "zedaz_overlay.h"
#include "zedaz_text_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolTip>
#include <QVBoxLayout>

namespace zedaz::look {
namespace {

// Style and role are set as dynamic properties, which style sheet rules can select on. Without a
// role the property is left unset rather than set to an empty value.
QLabel* text(const QString& s, const char* style = "bodyMedium", const char* role = nullptr)
{
    auto* l = new QLabel(s);
    l->setProperty("textStyle", style);
    if (role)
        l->setProperty("textRole", role);
    // With wrapping on, a label's height depends on the width it is given, so long texts show
    // differently at another entry width.
    l->setWordWrap(true);
    return l;
}

QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 12)
{
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    // Adding a widget to the layout makes w its parent, so deleting the row deletes its widgets
    // too.
    for (QWidget* c : widgets)
        l->addWidget(c);
    // The stretch takes the spare width, so the widgets keep together at the left instead of
    // spreading out.
    l->addStretch(1);
    return w;
}

// Unlike row, it adds no stretch at the end, so spare height goes to the widgets themselves. The
// column likewise becomes their parent.
QWidget* column(std::initializer_list<QWidget*> widgets, int spacing = 12)
{
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    for (QWidget* c : widgets)
        l->addWidget(c);
    return w;
}

QPushButton* button(const QString& label, const char* kind, bool enabled = true, bool checked = false)
{
    auto* b = new QPushButton(label);
    // The kind is a property of a plain QPushButton, so one class serves for the filled, outlined,
    // text and chip looks.
    b->setProperty("kind", kind);
    b->setEnabled(enabled);
    if (checked) {
        // Must come before setChecked, which has no effect on a button that is not checkable.
        b->setCheckable(true);
        b->setChecked(true);
    }
    return b;
}

QLineEdit* field(const QString& value, const QString& hint, bool error = false, bool enabled = true)
{
    auto* e = new QLineEdit(value);
    // Qt shows the placeholder only while the field is empty, so a field given a value does not
    // show its hint.
    e->setPlaceholderText(hint);
    e->setProperty("error", error);
    e->setEnabled(enabled);
    return e;
}

QListWidget* songList(int rows)
{
    auto* list = new QListWidget;
    // Numbered from 1 up to and including rows; with 0 the list stays empty. The long text is
    // there to overflow the width of a narrow list.
    for (int i = 1; i <= rows; ++i)
        list->addItem(QStringLiteral("%1. A song with a title long enough to need the horizontal bar now").arg(i));
    return list;
}

// Builds a new body on each call, because a widget can have only one parent and several cards use
// this content.
QWidget* foldBody()
{
    return column({text("Songs are looked for in these folders and every folder below them."),
                   text("/home/listener/Music", "bodyLarge"), text("/media/disk/Recordings", "bodyLarge"),
                   button("Add folder", "outlined")});
}

QWidget* sampleScreen()
{
    // Fold states of the sample are fixed, not read from the user's store.
    auto* screen = new QWidget;
    auto* page = new QVBoxLayout(screen);
    page->setContentsMargins(16, 8, 16, 16);
    page->setSpacing(8);
    page->addWidget(text("Music settings", "titleLarge", "onSurface"));
    page->addWidget(new ZedazFoldCard("look.library", "library_music", "Library", "1,204 songs in 2 folders",
                                      foldBody(), false, true));
    page->addWidget(new ZedazFoldCard("look.equalizer", "equalizer", "Equalizer", "Flat, amplify +3.0 dB",
                                      new QLabel("body"), false, false));
    page->addWidget(new ZedazFoldCard("look.permissions", "folder_off", "Permissions",
                                      "The Music folder cannot be read. Allow access to play your songs.",
                                      new QLabel("body"), true, false));
    page->addWidget(new CollapsibleCard("look.restore", "Restore to Library", "3 removed songs",
                                        {text("Nothing else to restore.")}));
    auto* list = songList(40);
    // Keeps part of the list visible when the cards above take up the height; its 40 rows then
    // scroll inside the card.
    list->setMinimumHeight(160);
    page->addWidget(new SectionCard(list, QMargins(0, 8, 0, 8)));
    page->addWidget(row({button("Rescan", "filled"), button("Choose files", "outlined")}));
    return screen;
}

// A plain screen with an overlay, for the controls that open on one (dialogs, sheets, banner).
QWidget* overlayHost(const QString& caption)
{
    // The host is what the steps get as shown. They pass it on to the calls that open a dialog,
    // sheet or banner, so its overlay has to be installed here, before any step runs.
    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->addWidget(text(caption, "bodyLarge", "onSurfaceVariant"));
    layout->addStretch(1);
    ZedazOverlay::install(host);
    return host;
}

QWidget* appBar(int width, std::optional<QColor> background = {}, std::optional<QColor> foreground = {})
{
    auto* stack = new NavStack;
    // An empty first screen, so that the one with the bar has something beneath it in the stack
    // and is not the root.
    stack->push([] { return new QWidget; });
    // Captures by value, since the function may be kept by the stack and called after this one has
    // returned. Capturing the two colours by reference would then leave them dangling.
    stack->push([=] {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        // Without colours from the caller, empty optionals are passed on; only app_bar_video gives
        // its own, white on black.
        layout->addWidget(new ZedazAppBar({.title = "Music settings",
                                           .actions = {BarAction{"search", "Search", {}}, BarSpacer{8},
                                                       new IconButton("refresh", "Rescan")},
                                           .hints = true,
                                           .showNav = true,
                                           .backgroundColor = background,
                                           .foregroundColor = foreground}));
        layout->addStretch(1);
        return page;
    });
    // The fixed width is what sets the entries apart: 720, 528 and 240 pixels show the same bar
    // with ever less room.
    stack->setFixedSize(width, 120);
    return stack;
}

QWidget* menuSheetHost()
{
    QWidget* host = overlayHost("A screen under a menu sheet");
    return host;
}

} // namespace

const std::vector<Entry>& entries()
{
    // Built on the first call and kept, so the returned reference stays valid. The list holds
    // functions, not widgets, so building it creates no widget.
    static const std::vector<Entry> list = {
        {"neon_icon", {}, [] { return row({new NeonIcon("graphic_eq", 48), new NeonIcon("queue_music", 24)}); }},
        {"badge", {}, [] {
             auto* alert = new ZedazBadge("folder_off");
             // Shown beside a badge left in its normal state, so the two can be compared.
             alert->setAlert(true);
             return row({new ZedazBadge("library_music"), alert});
         }},
        {"bevel", {360, 0}, [] { return new ZedazBevel(column({text("A raised card", "titleMedium")}), 16); }},
        {"icon_circles", {}, [] {
             // Read inside the function, so the colours are those of the scheme in force when the
             // entry is made, not when the list was built.
             const ColorScheme& s = AppTheme::scheme();
             return row({new ZedazIconCircle("playlist_add", QColor::fromRgba(ZedazColors::orangeAccent)),
                         new ZedazIconCircle("favorite", s.primary), new ZedazIconCircle("delete", s.error),
                         new ZedazIconCircle("share", s.tertiary)});
         }},
        {"fold_arrows", {}, [] {
             // Closed and open at the same size of 34, then closed again at 32 to show the size
             // difference.
             return row({new ZedazFoldArrow(false, 34), new ZedazFoldArrow(true, 34), new ZedazFoldArrow(false, 32)});
         }},
        {"section_card", {360, 0}, [] { return new SectionCard(text("A section card holding one line of text.")); }},
        {"panel_closed", {420, 0}, [] {
             return new ZedazPanel("library_music", "Library", "1,204 songs in 2 folders", foldBody(), false);
         }},
        {"panel_open", {420, 0}, [] {
             return new ZedazPanel("library_music", "Library", "1,204 songs in 2 folders", foldBody(), true);
         }},
        {"panel_alert_open", {420, 0}, [] {
             // A subtitle long enough to need more than one line at a width of 420.
             return new ZedazPanel("folder_off", "Permissions",
                                   "The Music folder cannot be read. Allow access so that the player can list and "
                                   "play your songs.",
                                   text("Body of the alert card."), true, true);
         }},
        {"collapsible_card", {420, 0}, [] {
             // This key differs from the "look.restore" used in the sample screen, so the two
             // cards are not tied to the same one.
             return new CollapsibleCard("look.restore.catalog", "Restore to Library", "3 removed songs",
                                        {text("Song one"), text("Song two")});
         }},
        {"buttons", {460, 0}, [] {
             return column({button("Filled", "filled"), button("Outlined", "outlined"),
                            row({button("Text", "text"), button("Chip", "chip"), button("Chosen", "chip", true, true),
                                 button("Disabled", "filled", false)})});
         }},
        {"fields", {360, 0}, [] {
             // The order counts: the step below focuses the second field, the one that holds
             // "Focused".
             return column({field("", "Search songs"), field("Focused", ""), field("In error", "", true),
                            field("Disabled", "", false, false)});
         }, [](QWidget* shown) {
             const auto edits = shown->findChildren<QLineEdit*>();
             // A field shows its focus only in the active window, so the window is activated
             // before setFocus.
             shown->window()->activateWindow();
             if (edits.size() > 1)
                 edits[1]->setFocus();
             // The cast gives the lambda the return type QWidget*, as the other steps do by
             // declaring it.
             return static_cast<QWidget*>(nullptr);
         }},
        {"checks", {}, [] {
             auto* on = new QCheckBox("Shuffle");
             on->setChecked(true);
             auto* radio = new QRadioButton("Repeat one");
             radio->setChecked(true);
             auto* slider = new QSlider(Qt::Horizontal);
             // A QSlider runs from 0 to 99 by default, so 40 puts the handle a little left of the
             // middle with part of the groove filled.
             slider->setValue(40);
             auto* switchOn = new ZedazSwitch;
             switchOn->setChecked(true);
             auto* switchOff = new ZedazSwitch;
             auto* switchDisabled = new ZedazSwitch;
             // On as well as disabled, so that the dimmed look can be compared with the first
             // switch.
             switchDisabled->setChecked(true);
             switchDisabled->setEnabled(false);
             return column({on, new QCheckBox("Stop at the end"), radio, slider,
                            row({switchOn, switchOff, switchDisabled})});
         }},
        {"scroll_list", {320, 260}, [] { return songList(60); }},
        {"no_scrollbars", {320, 200}, [] { return new NoScrollbars(songList(60)); }},
        {"menu", {}, [] { return text("A menu opened from here"); }, [](QWidget* shown) -> QWidget* {
             // The shown widget becomes the menu's parent and deletes it along with itself.
             auto* menu = new QMenu(shown);
             menu->addAction("Play next");
             menu->addAction("Add to playlist");
             menu->addSeparator();
             menu->addAction("Remove from library");
             // popup returns at once, where exec would block the step until the menu was closed.
             menu->popup(shown->mapToGlobal(QPoint(0, 0)));
             // Highlights the first action, as no mouse or key is there to do it.
             menu->setActiveAction(menu->actions().constFirst());
             // A menu is a top-level window, so it is returned to be looked at instead of the
             // label it opened from.
             return menu;
         }},
        {"tooltip", {}, [] { return text("A control with a tooltip"); }, [](QWidget* shown) -> QWidget* {
             // QToolTip gives no access to the label it shows, so the loop below finds it among
             // the top-level widgets by its class name. The visibility test passes over one that
             // is hidden.
             QToolTip::showText(shown->mapToGlobal(QPoint(10, 10)), "Play next", shown);
             for (QWidget* w : QApplication::topLevelWidgets())
                 if (w->inherits("QTipLabel") && w->isVisible())
                     return w;
             return nullptr;
         }},
        {"sample_screen", {720, 900}, [] { return sampleScreen(); }},
        {"app_bar", {760, 0}, [] { return appBar(720); }},
        {"app_bar_narrow", {272, 0}, [] { return appBar(240); }},
        {"app_bar_video", {560, 0}, [] { return appBar(528, Qt::black, Qt::white); }},
        {"app_bar_more_menu", {272, 260}, [] { return appBar(240); }, [](QWidget* shown) -> QWidget* {
             auto* bar = shown->findChild<ZedazAppBar*>();
             // Replaces the height of 120 set in appBar to make room for the menu under the bar.
             // At 240 by 228, the stack is 32 pixels smaller each way than the entry's 272 by 260.
             shown->setFixedHeight(228);
             // The button is clicked only if it is visible, which depends on the bar having too
             // little width for its actions.
             if (bar && bar->moreButton()->isVisible())
                 bar->moreButton()->click();
             return nullptr;
         }},
        {"search_field", {420, 0}, [] {
             // One field is empty and the other holds text, so the decoration can be seen in both
             // states.
             auto* field = new QLineEdit;
             QColor fill = QColor::fromRgba(ZedazColors::orangeAccent);
             // An opacity of 8 percent makes the accent a faint tint that lets the background show
             // through.
             fill.setAlphaF(0.08);
             decorateSearchField(field, fill, new IconButton("close", "Clear the search", nullptr, 32));
             auto* typed = new QLineEdit("Beatles");
             // Each field gets its own clear button, since a widget can sit in only one parent.
             decorateSearchField(typed, fill, new IconButton("close", "Clear the search", nullptr, 32));
             return column({field, typed});
         }},
        {"dialog_confirm", {640, 420}, [] { return overlayHost("A screen under a dialog"); }, [](QWidget* shown) -> QWidget* {
             // The answer is not used: the entry needs the dialog open, not closed with a result.
             zedazConfirm(shown, "Delete from device?", "\"Yellow Submarine\" is deleted from the device. This cannot be undone.");
             return nullptr;
         }},
        {"dialog_text_error", {640, 420}, [] { return overlayHost("A screen under a dialog"); }, [](QWidget* shown) -> QWidget* {
             askText(shown, "Name", "Create", "New playlist");
             // Lets pending events run, so that the dialog is in place before it is searched for.
             QApplication::processEvents();
             if (auto* dialog = shown->findChild<ZedazTextDialog*>()) {
                 dialog->window()->activateWindow();
                 // The cast gives null if the field is not a QLineEdit, and the step then leaves
                 // the dialog as it opened. Emitting returnPressed acts like the Return key
                 // without needing focus, so the field is submitted as it stands.
                 if (auto* line = qobject_cast<QLineEdit*>(dialog->field()))
                     emit line->returnPressed();
             }
             return nullptr;
         }},
        {"dialog_text_rename", {640, 420}, [] { return overlayHost("A screen under a dialog"); }, [](QWidget* shown) -> QWidget* {
             // Passes a fifth argument that the entry above leaves out, the current title, so the
             // dialog opens with a text to edit.
             askText(shown, "Title", "Rename", "Rename", "Yellow Submarine");
             return nullptr;
         }},
        {"dialog_three_actions", {640, 480}, [] { return overlayHost("A screen under a dialog"); }, [](QWidget* shown) -> QWidget* {
             ZedazDialogParts parts;
             auto* title = new QLabel("Replace the queue?");
             auto* message = new QLabel("The queue holds 24 songs. Choose what happens to them.");
             message->setWordWrap(true);
             parts.title = title;
             parts.content = message;
             // One button of each kind, filled, outlined and text, so their weights can be
             // compared in one row of actions.
             parts.actions = {new PillButton("Replace", PillButton::Kind::filled),
                              new PillButton("Add to the end", PillButton::Kind::outlined),
                              new PillButton("Cancel", PillButton::Kind::text)};
             zedazDialogValue(shown, parts);
             return nullptr;
         }},
        {"menu_sheet", {640, 560}, [] { return menuSheetHost(); }, [](QWidget* shown) -> QWidget* {
             const ColorScheme& s = AppTheme::scheme();
             const QColor orange = QColor::fromRgba(ZedazColors::orangeAccent);
             // The values 1 to 4 tell the items apart and have the type named in the call that
             // shows the sheet. The result is dropped, so nothing here depends on them.
             QList<ZedazMenuItem<int>> items = {
                 {.value = 1, .label = "Play next", .icon = "queue_play_next", .color = orange},
                 {.value = 2, .label = "Add to playlist", .icon = "playlist_add", .color = s.primary,
                  .subtitle = "Choose one of 4 playlists"},
                 {.value = 3, .label = "Stop after this song", .icon = "stop_circle", .color = s.tertiary,
                  .trailing = [] {
                      // Made inside a function, so the widget comes into being only when the sheet
                      // asks for it.
                      auto* check = new IconButton("check", "Chosen", nullptr, 24);
                      // Reads the scheme afresh instead of using s, so the function captures
                      // nothing and can outlive this step.
                      check->setColor(AppTheme::scheme().primary);
                      return static_cast<QWidget*>(check);
                  }},
                 {.value = 4, .label = "Delete from device", .icon = "delete", .color = s.primary, .destructive = true},
             };
             showZedazMenuSheet<int>(shown, items, "Yellow Submarine", "The Beatles · Revolver");
             return nullptr;
         }},
        {"banner", {640, 200}, [] { return overlayHost("A screen under the banner"); }, [](QWidget* shown) -> QWidget* {
             NotificationBar::show(shown, "Queue reversed.");
             return nullptr;
         }},
        {"banner_long", {480, 200}, [] { return overlayHost("A screen under the banner"); }, [](QWidget* shown) -> QWidget* {
             // A longer message on a narrower screen, 480 instead of 640, to show how the banner
             // copes when the text does not fit on one line.
             NotificationBar::show(shown, "12 songs added to \"Road trip\". The ones already in it were left out.");
             return nullptr;
         }},
    };
    return list;
}

} // namespace zedaz::look
