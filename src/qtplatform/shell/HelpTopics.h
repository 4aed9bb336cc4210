#pragma once
// The topics of the suite's help pages and the page that explains each. No Qt here: the test
// that checks every topic against the pages in resources/help reads this table as it is.

#include <array>
#include <string_view>

namespace tandrel::help {

// The start page. Older builds and every program's F1 ask for this id, so it must not change.
inline constexpr char kIntroduction[] = "IntroductionID";
inline constexpr char kSessionWindow[] = "SessionWindowID";
inline constexpr char kConnectDialog[] = "ConnectDialogID";
inline constexpr char kTransfers[] = "TransfersID";
inline constexpr char kRemoteFiles[] = "RemoteFilesID";
inline constexpr char kProperties[] = "PropertiesID";
inline constexpr char kPrompts[] = "PromptsID";
inline constexpr char kHiddenItems[] = "HiddenItemsID";
inline constexpr char kParallelTransfers[] = "ParallelTransfersID";
inline constexpr char kSettings[] = "SettingsID";
inline constexpr char kSiteManager[] = "SiteManagerID";
inline constexpr char kSynchronise[] = "SynchroniseID";
inline constexpr char kServerToServer[] = "ServerToServerID";
inline constexpr char kSearch[] = "SearchID";
inline constexpr char kEditing[] = "EditingID";
inline constexpr char kTextEditor[] = "TextEditorID";
inline constexpr char kKeys[] = "KeysID";

struct Page {
    std::string_view topic;
    std::string_view file;   // relative to the help folder
    std::string_view anchor; // an id inside the file, or empty for its top
};

// One page per topic; the start page keeps its anchor so that old links to it still land.
inline constexpr std::array kPages{
    Page{kIntroduction, "index.html", kIntroduction},
    Page{kSessionWindow, "session-window.html", {}},
    Page{kConnectDialog, "connect-dialog.html", {}},
    Page{kTransfers, "transfers.html", {}},
    Page{kRemoteFiles, "remote-files.html", {}},
    Page{kProperties, "properties.html", {}},
    Page{kPrompts, "questions.html", {}},
    Page{kHiddenItems, "hidden-items.html", {}},
    Page{kParallelTransfers, "parallel-transfers.html", {}},
    Page{kSettings, "settings.html", {}},
    Page{kSiteManager, "site-manager.html", {}},
    Page{kSynchronise, "synchronise.html", {}},
    Page{kServerToServer, "server-to-server.html", {}},
    Page{kSearch, "search.html", {}},
    Page{kEditing, "editing.html", {}},
    Page{kTextEditor, "text-editor.html", {}},
    Page{kKeys, "keys.html", {}},
};

// The page for `topic`; an unknown topic gets the start page rather than nothing.
constexpr const Page& pageFor(std::string_view topic) {
    for (const Page& page : kPages)
        if (page.topic == topic)
            return page;
    return kPages.front();
}

} // namespace tandrel::help
