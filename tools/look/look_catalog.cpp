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

QLabel* text(const QString& s, const char* style = "bodyMedium", const char* role = nullptr)
{
    auto* l = new QLabel(s);
    l->setProperty("textStyle", style);
    if (role)
        l->setProperty("textRole", role);
    l->setWordWrap(true);
    return l;
}

QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 12)
{
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    for (QWidget* c : widgets)
        l->addWidget(c);
    l->addStretch(1);
    return w;
}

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
    b->setProperty("kind", kind);
    b->setEnabled(enabled);
    if (checked) {
        b->setCheckable(true);
        b->setChecked(true);
    }
    return b;
}

QLineEdit* field(const QString& value, const QString& hint, bool error = false, bool enabled = true)
{
    auto* e = new QLineEdit(value);
    e->setPlaceholderText(hint);
    e->setProperty("error", error);
    e->setEnabled(enabled);
    return e;
}

QListWidget* songList(int rows)
{
    auto* list = new QListWidget;
    for (int i = 1; i <= rows; ++i)
        list->addItem(QStringLiteral("%1. A song with a title long enough to need the horizontal bar now").arg(i));
    return list;
}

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
    list->setMinimumHeight(160);
    page->addWidget(new SectionCard(list, QMargins(0, 8, 0, 8)));
    page->addWidget(row({button("Rescan", "filled"), button("Choose files", "outlined")}));
    return screen;
}

} // namespace

const std::vector<Entry>& entries()
{
    static const std::vector<Entry> list = {
        {"neon_icon", {}, [] { return row({new NeonIcon("graphic_eq", 48), new NeonIcon("queue_music", 24)}); }},
        {"badge", {}, [] {
             auto* alert = new ZedazBadge("folder_off");
             alert->setAlert(true);
             return row({new ZedazBadge("library_music"), alert});
         }},
        {"bevel", {360, 0}, [] { return new ZedazBevel(column({text("A raised card", "titleMedium")}), 16); }},
        {"icon_circles", {}, [] {
             const ColorScheme& s = AppTheme::scheme();
             return row({new ZedazIconCircle("playlist_add", QColor::fromRgba(ZedazColors::orangeAccent)),
                         new ZedazIconCircle("favorite", s.primary), new ZedazIconCircle("delete", s.error),
                         new ZedazIconCircle("share", s.tertiary)});
         }},
        {"fold_arrows", {}, [] {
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
             return new ZedazPanel("folder_off", "Permissions",
                                   "The Music folder cannot be read. Allow access so that the player can list and "
                                   "play your songs.",
                                   text("Body of the alert card."), true, true);
         }},
        {"collapsible_card", {420, 0}, [] {
             return new CollapsibleCard("look.restore.catalog", "Restore to Library", "3 removed songs",
                                        {text("Song one"), text("Song two")});
         }},
        {"buttons", {460, 0}, [] {
             return column({button("Filled", "filled"), button("Outlined", "outlined"),
                            row({button("Text", "text"), button("Chip", "chip"), button("Chosen", "chip", true, true),
                                 button("Disabled", "filled", false)})});
         }},
        {"fields", {360, 0}, [] {
             return column({field("", "Search songs"), field("Focused", ""), field("In error", "", true),
                            field("Disabled", "", false, false)});
         }, [](QWidget* shown) {
             const auto edits = shown->findChildren<QLineEdit*>();
             shown->window()->activateWindow();
             if (edits.size() > 1)
                 edits[1]->setFocus();
             return static_cast<QWidget*>(nullptr);
         }},
        {"checks", {}, [] {
             auto* on = new QCheckBox("Shuffle");
             on->setChecked(true);
             auto* radio = new QRadioButton("Repeat one");
             radio->setChecked(true);
             auto* slider = new QSlider(Qt::Horizontal);
             slider->setValue(40);
             auto* switchOn = new ZedazSwitch;
             switchOn->setChecked(true);
             auto* switchOff = new ZedazSwitch;
             auto* switchDisabled = new ZedazSwitch;
             switchDisabled->setChecked(true);
             switchDisabled->setEnabled(false);
             return column({on, new QCheckBox("Stop at the end"), radio, slider,
                            row({switchOn, switchOff, switchDisabled})});
         }},
        {"scroll_list", {320, 260}, [] { return songList(60); }},
        {"no_scrollbars", {320, 200}, [] { return new NoScrollbars(songList(60)); }},
        {"menu", {}, [] { return text("A menu opened from here"); }, [](QWidget* shown) -> QWidget* {
             auto* menu = new QMenu(shown);
             menu->addAction("Play next");
             menu->addAction("Add to playlist");
             menu->addSeparator();
             menu->addAction("Remove from library");
             menu->popup(shown->mapToGlobal(QPoint(0, 0)));
             menu->setActiveAction(menu->actions().constFirst());
             return menu;
         }},
        {"tooltip", {}, [] { return text("A control with a tooltip"); }, [](QWidget* shown) -> QWidget* {
             QToolTip::showText(shown->mapToGlobal(QPoint(10, 10)), "Play next", shown);
             for (QWidget* w : QApplication::topLevelWidgets())
                 if (w->inherits("QTipLabel") && w->isVisible())
                     return w;
             return nullptr;
         }},
        {"sample_screen", {720, 900}, [] { return sampleScreen(); }},
    };
    return list;
}

} // namespace zedaz::look
