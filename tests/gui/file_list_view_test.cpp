// The file list: sorting by each column both ways, the three view styles and their setting, the
// hidden-items filter with its stored lists, and the status bar texts.
#include "core/engine/HiddenItems.h"
#include "core/engine/Listing.h"
#include "core/window/FileListActions.h"
#include "core/window/FileListModel.h"
#include "core/window/FileListView.h"
#include "core/window/SessionWindow.h"
#include "platform/registry/Registry.h"
#include "qtplatform/shell/IconCache.h"
#include "shared/Formatting.h"
#include "shared/GlobalConsts.h"
#include "shared/HostInfo.h"
#include "shared/Settings.h"
#include "shared/ShellLookup.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCollator>
#include <QHeaderView>
#include <QListView>
#include <QLocale>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace tandrel;

namespace {

// One row of test input in a compact literal form; rowOf turns it into the ListingRow the model
// shows, so each test can describe a folder in a single line per entry.
struct Entry {
    const char* name; // a link as "name -> target"
    std::int64_t bytes;
    const char* date; // "2004-05-06 13:07", "2003-01-06 12.00" or ""
    const char* permissions;
};

// Builds a ListingRow from an Entry: permissions decide the kind, a link's name is split into name
// and target, and the date text is parsed into the time fields.
ListingRow rowOf(const Entry& e) {
    ListingRow row;
    row.name = e.name;
    row.size = e.bytes;
    // Copies at most 10 permission characters, the length of "-rw-r--r--"; a shorter string leaves
    // the rest of row.permissions as it was default-built.
    std::copy_n(e.permissions, std::min<std::size_t>(std::strlen(e.permissions), 10),
                row.permissions.begin());
    // The kind comes only from the first permission character: 'd' gives Folder, 'l' gives Link,
    // and anything else gives File, whatever the name says.
    row.kind = e.permissions[0] == 'd'   ? EntryKind::Folder
               : e.permissions[0] == 'l' ? EntryKind::Link
                                         : EntryKind::File;
    // Only links are split. For "latest -> release-1.2" the arrow is at 6, so the target is taken
    // from 10 ("release-1.2") and the name becomes "latest". A file whose name contains " -> "
    // keeps it whole.
    if (const auto arrow = row.name.find(" -> "); row.isLink() && arrow != std::string::npos) {
        row.linkTarget = row.name.substr(arrow + 4);
        row.name.resize(arrow);
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    // sscanf returns how many fields it converted, and year, month and day are needed. For
    // "2003-01-06 12.00" it reads 2003, 1, 6 and 12, then stops at '.', which returns 4 and leaves
    // the minute at 0. For "" it converts nothing, and the time keeps its default.
    if (std::sscanf(e.date, "%d-%d-%d %d:%d", &year, &month, &day, &hour, &minute) >= 3) {
        // The last field is false only when the date text contains "12.00", and true for every
        // other parsed date.
        row.time = {static_cast<std::int16_t>(year),   static_cast<std::uint8_t>(month),
                    static_cast<std::uint8_t>(day),    static_cast<std::uint8_t>(hour),
                    static_cast<std::uint8_t>(minute), std::strstr(e.date, "12.00") == nullptr};
    }
    return row;
}

// Adds each entry in the given order with tracing off; the listing is handed out as const, as
// showListing takes it.
std::shared_ptr<const Listing> listingOf(const std::vector<Entry>& entries) {
    auto l = std::make_shared<Listing>();
    for (const Entry& e : entries)
        l->add(rowOf(e), LineTrace::Off);
    return l;
}

// Reads the names from the model row by row, so the result is the display order after sorting and
// hidden-item filtering.
std::vector<std::string> shownNames(const FileListView& view) {
    std::vector<std::string> out;
    for (int row = 0; row < view.model()->rowCount(); ++row)
        out.push_back(view.model()->rowAt(row).name);
    return out;
}

// Base fixture: each test gets its own temporary registry, seeded before the view or session
// windows read their settings.
class FileList : public ::testing::Test {
protected:
    void SetUp() override {
        // Name, type and date order follow the user's locale; the expectations are English.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        temp.seed();
    }
    // Derived fixtures and tests reach the stored settings through temp.file().
    testsupport::TempRegistry temp;
};

// In the listing's order; two share a date so that the sort must keep their order.
const std::vector<Entry> kFolder = {
    {"beta.txt", 2000, "2004-05-06 13:07", "-rw-r--r--"},
    {"Alpha", 4096, "2003-01-06 12.00", "drwxr-xr-x"},
    {"alpha.c", 10, "2010-02-01 09:00", "-r--r--r--"},
    {"Gamma.png", 300, "2001-12-31 23:59", "-rw-------"},
    {"delta", 0, "2004-05-06 13:07", "-r-xr-xr-x"},
};

// A fresh view per key, sorted twice. The first direction depends on the key: Size and Permissions
// start with the smallest or owner read-write entries, while Name and Date start from the top
// (Gamma.png, newest 2010). The second call reverses the order.
TEST_F(FileList, EachKeySortsOneWayThenTheOther) {
    struct Row {
        const char* key;
        std::vector<std::string> first, second;
    };
    const Row rows[] = {
        {"Name",
         {"Gamma.png", "delta", "beta.txt", "alpha.c", "Alpha"},
         {"Alpha", "alpha.c", "beta.txt", "delta", "Gamma.png"}},
        {"Size",
         {"delta", "alpha.c", "Gamma.png", "beta.txt", "Alpha"},
         {"Alpha", "beta.txt", "Gamma.png", "alpha.c", "delta"}},
        // Locale order, not byte order: "Plain" before "PNG".
        {"Type",
         {"delta", "Gamma.png", "beta.txt", "Alpha", "alpha.c"},
         {"alpha.c", "Alpha", "beta.txt", "Gamma.png", "delta"}},
        // beta.txt and delta share a date and keep their order both ways.
        {"Date",
         {"alpha.c", "beta.txt", "delta", "Alpha", "Gamma.png"},
         {"Gamma.png", "Alpha", "beta.txt", "delta", "alpha.c"}},
        // Owner read and write first, then last; each group keeps its order.
        {"Permissions",
         {"beta.txt", "Alpha", "Gamma.png", "alpha.c", "delta"},
         {"alpha.c", "delta", "beta.txt", "Alpha", "Gamma.png"}},
    };
    // A new view for each key, so that no earlier key's remembered direction leaks into the next
    // row.
    for (const Row& row : rows) {
        FileListView view;
        view.showListing(listingOf(kFolder), "/");
        view.sortItems(row.key);
        EXPECT_EQ(shownNames(view), row.first) << row.key << " first";
        view.sortItems(row.key);
        EXPECT_EQ(shownNames(view), row.second) << row.key << " second";
    }
}

// Each key remembers its own direction. Type, then Permissions, then Type again gives Type's
// second (ascending) order from the table above. Texts that match no key exactly, such as
// "Modified" or lowercase "name", leave the rows where they were.
TEST_F(FileList, EachKeyKeepsItsOwnDirectionAndOtherTextsChangeNothing) {
    FileListView view;
    view.showListing(listingOf(kFolder), "/");
    view.sortItems("Type");
    view.sortItems("Permissions");
    view.sortItems("Type"); // its second sort: ascending, whatever came between
    EXPECT_EQ(shownNames(view),
              (std::vector<std::string>{"alpha.c", "Alpha", "beta.txt", "Gamma.png", "delta"}));
    const auto before = shownNames(view);
    view.sortItems("Modified");
    view.sortItems("name");
    EXPECT_EQ(shownNames(view), before);
}

// The header click and the arrange action share Size's direction: the click counts as the first
// sort (delta, 0 bytes, on top), and the action as the second (Alpha, 4096 bytes, on top).
TEST_F(FileList, TheColumnHeaderAndTheArrangeMenuSortLikeSortItems) {
    FileListView view;
    view.resize(700, 300);
    view.show();
    view.showListing(listingOf(kFolder), "/");
    QHeaderView* header = view.detailsView()->header();
    Q_EMIT header->sectionClicked(1); // Size, smallest first
    EXPECT_EQ(shownNames(view).front(), "delta");
    for (QAction* a : view.actions().arrangeActions())
        if (a->objectName() == "sortBySize")
            a->trigger(); // Size again: largest first
    EXPECT_EQ(shownNames(view).front(), "Alpha");
}

TEST_F(FileList, SortingAHundredThousandRowsKeepsEveryRowOnce) {
    std::vector<Entry> many;
    // The names are all built before any c_str() is taken in the next loop, so no reallocation can
    // leave an Entry pointing at freed text.
    std::vector<std::string> names;
    // 7919 shares no factor with 100000, so (i * 7919) % 100000 visits every number 0..99999
    // exactly once: every name appears once, in scrambled order.
    for (int i = 0; i < 100000; ++i)
        names.push_back("file_" + std::to_string((i * 7919) % 100000) + ".txt");
    for (int i = 0; i < 100000; ++i)
        many.push_back({names[static_cast<std::size_t>(i)].c_str(), i % 977, "2004-05-06 13:07",
                        i % 3 ? "-rw-r--r--" : "-r--r--r--"});
    FileListView view;
    view.showListing(listingOf(many), "/");
    // Name's second sort is ascending, as in the table of the first test.
    view.sortItems("Name");
    view.sortItems("Name");
    const auto sorted = shownNames(view);
    ASSERT_EQ(sorted.size(), 100000u);
    EXPECT_EQ(sorted.front(), "file_0.txt");
    EXPECT_EQ(sorted.back(), "file_99999.txt");
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseSensitive);
    // Each adjacent pair must be in non-descending locale order, checked case-sensitively as the
    // view sorts. This also shows that no row was lost or duplicated, given the size check above.
    for (std::size_t i = 1; i < sorted.size(); ++i)
        ASSERT_LE(collator.compare(QString::fromStdString(sorted[i - 1]),
                                   QString::fromStdString(sorted[i])),
                  0)
            << i;
    // Size's first sort puts the smallest first; the sizes repeat with period 977, so equal sizes
    // are adjacent and must compare equal.
    view.sortItems("Size");
    for (int row = 1; row < view.model()->rowCount(); ++row)
        ASSERT_LE(view.model()->rowAt(row - 1).size, view.model()->rowAt(row).size);
}

// Right after a listing nothing is current; the views would take every move key to the first
// row. End and Page Down go where they say; the other keys keep their usual meaning.
TEST_F(FileList, MoveKeysOnAFreshListing) {
    // All names are built first, for the same pointer-lifetime reason as in the
    // hundred-thousand-row test.
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i)
        names.push_back("file_" + std::to_string(1000 + i) + ".txt");
    std::vector<Entry> entries;
    for (const std::string& name : names)
        entries.push_back({name.c_str(), 1, "2004-05-06 13:07", "-rw-r--r--"});
    // Page Down has a range because how far it moves depends on how many rows fit in the
    // 300-pixel-high view.
    const struct {
        Qt::Key key;
        int least, most; // the row the key must reach
    } cases[] = {
        {Qt::Key_End, 199, 199},
        {Qt::Key_PageDown, 1, 198},
        {Qt::Key_Home, 0, 0},
        {Qt::Key_Down, 0, 0},
    };
    // Both the tree (details) and the list widget are driven, because each handles move keys
    // itself.
    for (const bool details : {true, false}) {
        FileListView view;
        view.applyViewStyle(details ? FileListView::DetailsStyle : FileListView::ListStyle);
        view.resize(600, 300);
        view.show();
        for (const auto& c : cases) {
            // Listing again for each case resets the current index, which the next assertion
            // requires before the key is pressed.
            view.showListing(listingOf(entries), "/");
            QAbstractItemView* target = view.currentView();
            ASSERT_FALSE(target->currentIndex().isValid());
            QTest::keyClick(target, c.key);
            const int row = target->currentIndex().row();
            EXPECT_GE(row, c.least) << details << " key " << c.key;
            EXPECT_LE(row, c.most) << details << " key " << c.key;
            // The key must also select exactly the row it reached, not only make it current.
            EXPECT_EQ(view.selectedRows(), std::vector<int>{row}) << details << " key " << c.key;
        }
    }
}

TEST_F(FileList, EachColumnShowsTheRowsFactsAsText) {
    // Type expectations for .txt and .gz come from the same desktop lookup the model uses, so the
    // test holds on any desktop.
    const std::string txt = getFileTypeDescription(".txt");
    const std::string gz = getFileTypeDescription(".gz");
    // Expected display texts per column. Sizes group their thousands with spaces and end in a
    // space: 4096 shows as "4 096 ". A link's name shows joined again with its target. A date with
    // "12.00" shows as listed. A name without an extension gets "Unknown".
    const struct {
        Entry entry;
        const char *name, *size;
        std::string type;
        const char *date, *permissions;
    } cases[] = {
        {{"pub", 4096, "2024-01-12 10:30", "drwxr-xr-x"},
         "pub",
         "4 096 ",
         "File Folder",
         "2024-01-12 10:30",
         "drwxr-xr-x"},
        {{"latest -> release-1.2", 11, "2024-03-03 09:07", "lrwxrwxrwx"},
         "latest -> release-1.2",
         "11 ",
         "Shortcut",
         "2024-03-03 09:07",
         "lrwxrwxrwx"},
        {{"disk image.tar.gz", 5368709120LL, "2003-01-06 12.00", "-rw-r--r--"},
         "disk image.tar.gz",
         "5 368 709 120 ",
         gz,
         "2003-01-06 12.00",
         "-rw-r--r--"},
        {{"notes.txt", 0, "2004-05-06 14:15", "-rwxrwxrwx"},
         "notes.txt",
         "0 ",
         txt,
         "2004-05-06 14:15",
         "-rwxrwxrwx"},
        {{"README", 512, "2024-12-31 09:05", "-rw-r--r--"},
         "README",
         "512 ",
         "Unknown",
         "2024-12-31 09:05",
         "-rw-r--r--"},
    };
    std::vector<Entry> entries;
    for (const auto& c : cases)
        entries.push_back(c.entry);
    FileListView view;
    view.showListing(listingOf(entries), "/");
    const FileListModel* m = view.model();
    // No sort is requested, so the model rows are checked in listing order against the cases.
    ASSERT_EQ(m->rowCount(), static_cast<int>(std::size(cases)));
    for (int row = 0; row < m->rowCount(); ++row) {
        const auto& c = cases[row];
        auto shown = [&](int column) {
            return m->data(m->index(row, column), Qt::DisplayRole).toString().toStdString();
        };
        EXPECT_EQ(shown(FileListModel::NameColumn), c.name);
        EXPECT_EQ(shown(FileListModel::SizeColumn), c.size) << c.name;
        EXPECT_EQ(shown(FileListModel::TypeColumn), c.type) << c.name;
        EXPECT_EQ(shown(FileListModel::DateColumn), c.date) << c.name;
        EXPECT_EQ(shown(FileListModel::PermissionsColumn), c.permissions) << c.name;
    }
}

TEST_F(FileList, TheDesktopIsAskedForEachExtensionOnce) {
    std::vector<std::string> asked;
    FileListView view;
    // Replaces the type lookup with one that records every extension it is asked for.
    view.model()->types() = FileTypes([&](std::string_view ext) {
        asked.emplace_back(ext);
        return "type of " + std::string(ext);
    });
    // Three hundred files spread over ".txt", ".TXT" and ".c"; the two spellings of txt count as
    // separate extensions here.
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i)
        names.push_back("f" + std::to_string(i) +
                        (i % 3 == 0   ? ".txt"
                         : i % 3 == 1 ? ".TXT"
                                      : ".c"));
    std::vector<Entry> entries;
    for (const std::string& name : names)
        entries.push_back({name.c_str(), 1, "2004-05-06 13:07", "-rw-r--r--"});
    // A folder and a link whose names end in .txt are added; they must not add any further lookup.
    entries.push_back({"folder.txt", 1, "2004-05-06 13:07", "drwxr-xr-x"});
    entries.push_back({"link.txt -> f0.txt", 1, "2004-05-06 13:07", "lrwxrwxrwx"});
    view.showListing(listingOf(entries), "/");
    for (int row = 0; row < view.model()->rowCount(); ++row)
        view.model()->data(view.model()->index(row, FileListModel::TypeColumn), Qt::DisplayRole);
    view.sortItems("Type");
    view.sortItems("Type");
    std::sort(asked.begin(), asked.end());
    // Across a full pass of data() and two Type sorts, each distinct extension is looked up
    // exactly once.
    EXPECT_EQ(asked, (std::vector<std::string>{".TXT", ".c", ".txt"}));
    // After Type's second sort, the folder row comes first.
    EXPECT_EQ(view.model()->rowAt(0).name, "folder.txt");
}

// Each style action stores its name, shows the matching widget and is restored by the next session
// window.
TEST_F(FileList, ViewStylesAreShownStoredAndRestored) {
    struct Row {
        const char* action;
        const char* stored;
        int style;
    };
    for (const Row& row : {Row{"iconStyleAction", "Icon", FileListView::IconStyle},
                           Row{"listStyleAction", "List", FileListView::ListStyle},
                           Row{"detailsStyleAction", "Details", FileListView::DetailsStyle}}) {
        {
            SessionWindow form;
            for (QAction* a : form.parts().fileList->actions().styleActions())
                if (a->objectName() == row.action)
                    a->trigger();
            FileListView* list = form.parts().fileList;
            EXPECT_EQ(platform::Registry(temp.file()).readString(kRootKey, "viewStyle"),
                      row.stored);
            if (row.style == FileListView::DetailsStyle) {
                EXPECT_EQ(list->currentWidget(), list->detailsView()) << row.action;
            } else {
                EXPECT_EQ(list->currentWidget(), list->itemsView()) << row.action;
                EXPECT_EQ(list->itemsView()->viewMode(), row.style == FileListView::IconStyle
                                                             ? QListView::IconMode
                                                             : QListView::ListMode);
                // The icon view has the large icons.
                EXPECT_EQ(list->itemsView()->iconSize().width(),
                          row.style == FileListView::IconStyle ? 32 : 16);
            }
        }
        SessionWindow next; // the next session opens in the stored style
        EXPECT_EQ(next.parts().fileList->viewStyle(), row.style) << row.action;
        for (QAction* a : next.parts().fileList->actions().styleActions())
            EXPECT_EQ(a->isChecked(), a->objectName() == row.action);
    }
    // A stored style the code does not know falls back to Details.
    platform::Registry(temp.file()).writeString(kRootKey, "viewStyle", "Tiles");
    SessionWindow unknown;
    EXPECT_EQ(unknown.parts().fileList->viewStyle(), FileListView::DetailsStyle);
}

// "object" is singular only for 1, and the hidden part appears only when something is hidden, even
// when nothing is shown.
TEST_F(FileList, ObjectCountTexts) {
    struct Row {
        int shown, hidden;
        const char* text;
    };
    for (const Row& row : {Row{0, 0, "0 objects"}, Row{1, 0, "1 object"},
                           Row{1, 2, "1 object (2 hidden)"}, Row{5, 0, "5 objects"},
                           Row{3, 1, "3 objects (1 hidden)"}, Row{0, 4, "0 objects (4 hidden)"}})
        EXPECT_EQ(objectCountText(row.shown, row.hidden).toStdString(), row.text);
    EXPECT_EQ(selectionCountText(1).toStdString(), "1 object selected");
    EXPECT_EQ(selectionCountText(2).toStdString(), "2 objects selected");
}

// The stored lists for one host: bannedFiles keys are "n|name" with a folder path as value, where
// "*" matches every folder; bannedExtensions holds ".bak". load returns 5, one for each of the
// four names and the one extension.
class HiddenFilter : public FileList {
protected:
    void SetUp() override {
        FileList::SetUp();
        platform::Registry reg(temp.file());
        const std::string host = hostKey("ftp.example.org");
        reg.writeString(host + "\\|bannedFiles|", "0|index.html", "/www/");
        reg.writeString(host + "\\|bannedFiles|", "1|core", "*");
        reg.writeString(host + "\\|bannedFiles|", "2|x", "/a/");
        reg.writeString(host + "\\|bannedFiles|", "3|x", "/b/"); // the first "x" is the one
        reg.writeString(host + "\\|bannedExtensions|", ".bak", "");
        EXPECT_EQ(hidden.load("ftp.example.org"), 5);
    }
    // Six entries whose names test folder matching, name case (INDEX.HTML against the stored
    // index.html), the duplicate "x" and the extension case (a.bak, B.BAK).
    void listFolder(FileListView& view, const std::string& path) {
        view.showListing(listingOf({
                             {"INDEX.HTML", 100, "2004-05-06 13:07", "-rw-r--r--"},
                             {"core", 5000, "2004-05-06 13:07", "-rw-------"},
                             {"x", 1, "2004-05-06 13:07", "-rw-r--r--"},
                             {"a.bak", 2, "2004-05-06 13:07", "-rw-r--r--"},
                             {"B.BAK", 3, "2004-05-06 13:07", "-rw-r--r--"},
                             {"notes.txt", 1000, "2004-05-06 13:07", "-rw-r--r--"},
                         }),
                         path);
    }
    HiddenItems hidden;
};

// At /www/, INDEX.HTML, core and both .bak files are hidden (4). At /a/, x and core are hidden
// with the .bak files. At /b/, x stays, since only the first "x" entry, for /a/, counts. /www/sub/
// matches no stored folder.
TEST_F(HiddenFilter, HidesByFolderEverywhereAndByExtensionIgnoringCase) {
    struct Row {
        const char* path;
        std::vector<std::string> shown;
    };
    const Row rows[] = {
        {"/www/", {"x", "notes.txt"}},
        {"/a/", {"INDEX.HTML", "notes.txt"}},
        {"/b/", {"INDEX.HTML", "x", "notes.txt"}},
        {"/www/sub/", {"INDEX.HTML", "x", "notes.txt"}}, // a folder path matches exactly only
    };
    FileListView view;
    view.setHiddenItems(hidden);
    for (const Row& row : rows) {
        listFolder(view, row.path);
        EXPECT_EQ(shownNames(view), row.shown) << row.path;
        EXPECT_EQ(view.hiddenCount(), 6 - static_cast<int>(row.shown.size())) << row.path;
    }
    // Another host hides nothing.
    HiddenItems other;
    EXPECT_EQ(other.load("other.example.org"), 0);
    view.setHiddenItems(other);
    listFolder(view, "/www/");
    EXPECT_EQ(view.model()->rowCount(), 6);
}

TEST_F(HiddenFilter, StatusCountsTheHiddenAndThePaneHearsOfThemFromTheSecondListingOn) {
    FileListView view;
    view.setHiddenItems(hidden);
    QStringList objects, sizes, pane;
    QObject::connect(&view, &FileListView::statusChanged, [&](QString o, QString s) {
        objects << o;
        sizes << s;
    });
    QObject::connect(&view, &FileListView::hiddenEntrySkipped, [&](QString l) { pane << l; });

    listFolder(view, "/www/");
    EXPECT_EQ(objects.last(), "2 objects (4 hidden)");
    // The total counts every listed entry, hidden ones too.
    EXPECT_EQ(sizes.last().toStdString(), formatSize(100 + 5000 + 1 + 2 + 3 + 1000));
    EXPECT_TRUE(pane.isEmpty()) << "the session's first listing";

    // Listing the same folder a second time is the first listing that reports each hidden entry to
    // the pane, in listing order.
    listFolder(view, "/www/");
    EXPECT_EQ(pane, (QStringList{"Skipping hidden file INDEX.HTML", "Skipping hidden file core",
                                 "Skipping hidden file a.bak", "Skipping hidden file B.BAK"}));

    // Selecting two entries of 1 and 1000 bytes, then none: the folder's line comes back and
    // the hidden entries are not reported again.
    pane.clear();
    // At /www/, rows 0 and 1 are x (1 byte) and notes.txt (1000 bytes), hence 1001.
    QItemSelectionModel* sel = view.detailsView()->selectionModel();
    sel->select(view.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(objects.last(), "1 object selected");
    sel->select(view.model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(objects.last(), "2 objects selected");
    EXPECT_EQ(sizes.last().toStdString(), formatSize(1001));
    EXPECT_EQ(view.selectedBytes(), 1001);
    sel->clearSelection();
    EXPECT_EQ(objects.last(), "2 objects (4 hidden)");
    EXPECT_TRUE(pane.isEmpty());
}

// An empty listing and a null listing both leave no rows; the empty one also resets the status to
// "0 objects" and a zero size.
TEST_F(FileList, AnEmptyFolderAndAnEmptyMessageEmptyTheList) {
    FileListView view;
    QString objects, size;
    QObject::connect(&view, &FileListView::statusChanged, [&](QString o, QString s) {
        objects = o;
        size = s;
    });
    view.showListing(listingOf(kFolder), "/");
    view.showListing(std::make_shared<const Listing>(), "/");
    EXPECT_EQ(view.model()->rowCount(), 0);
    EXPECT_EQ(objects, "0 objects");
    EXPECT_EQ(size.toStdString(), formatSize(0));
    view.showListing(listingOf(kFolder), "/");
    view.showListing(nullptr, "/");
    EXPECT_EQ(view.model()->rowCount(), 0);
}

// The folder path does not exist, so the icons can come only from the names and kinds.
TEST_F(FileList, IconsComeFromTheNameAloneAndAreSharedPerType) {
    FileListView view;
    view.showListing(listingOf({
                         {"a.txt", 1, "", "-rw-r--r--"},
                         {"b.TXT", 1, "", "-rw-r--r--"},
                         {"c.png", 1, "", "-rw-r--r--"},
                         {"d.txt", 1, "", "drwxr-xr-x"},
                         {"e -> d.txt", 1, "", "lrwxrwxrwx"},
                     }),
                     "/nowhere/on/this/disk/");
    auto iconKey = [&](int row) {
        return view.model()
            ->data(view.model()->index(row, 0), Qt::DecorationRole)
            .value<QIcon>()
            .cacheKey();
    };
    // a.txt and b.TXT share one cached icon, so the extension's case does not matter; .png gets a
    // different one.
    EXPECT_EQ(iconKey(0), iconKey(1));
    EXPECT_NE(iconKey(0), iconKey(2));
    // Folders and links have the folder's icon, whatever their names say.
    EXPECT_EQ(iconKey(3), iconKey(4));
    EXPECT_NE(iconKey(3), iconKey(0));
    // The MIME type ignores the extension's case: "b.TXT" is text/plain.
    EXPECT_EQ(view.icons().mimeTypeName("b.TXT"), "text/plain");
}

} // namespace
