/*
 * Builds each menu's item table starting from empty, so an item never shown stays hidden. A later
 * show of the same name replaces the earlier state, and hide removes it. The one-argument show
 * enables an item only while logged in, and the three-argument form sets enabled and default
 * directly. FTP-only items are disabled over SFTP, and unavailableReason gives the text explaining
 * this for those same items.
 */
#include "core/window/MenuRules.h"

namespace tandrel {

namespace {

// Items made visible are usable only while the session is logged in, unless said otherwise.
struct Builder {
    const MenuFacts& f;
    MenuState state;

    void show(const char* name, bool isDefault = false) { show(name, f.connected, isDefault); }
    void show(const char* name, bool enabled, bool isDefault) {
        // operator[] assignment overwrites any earlier state of the item; fileMenuState depends on
        // this when it reworks items for an empty selection.
        state[name] = ItemState{true, enabled, isDefault};
    }
    void hide(const char* name) { state.erase(name); }
    // An FTP command of the user's own: an SFTP session shows it disabled.
    void showFtpOnly(const char* name) { show(name, f.connected && !f.overSftp, false); }
};

// Each of these four is shown through showFtpOnly by one builder below: run on server and custom
// command in the File menu, list run in the list popup, and server help in the session menus.
const char* const kFtpOnlyItems[] = {"runOnServerAction", "listRunOnServerAction",
                                     "customCommandAction", "serverHelpAction"};

} // namespace

std::string unavailableReason(const std::string& item, const MenuFacts& f) {
    // The login state plays no part here, so over SFTP these items get the reason even while
    // logged out.
    if (f.overSftp)
        for (const char* name : kFtpOnlyItems)
            if (item == name)
                return "Not available over SFTP: it sends the server FTP commands.";
    return {};
}

MenuState fileMenuState(const MenuFacts& f) {
    Builder b{f, {}};
    // Trace: one file selected in the focused list shows view as default, run on server, download,
    // synchronize, send to, hide, delete, properties, rename and the transfer items; none shows
    // search or open.
    const bool any = f.selected >= 1;
    const bool one = f.selected == 1;
    const bool tree = f.treeFocus;
    if (tree) {
        b.show("searchAction");
    } else if (f.oneFolder) {
        b.show("searchAction");
        // A single selected folder makes open the default item; with the tree focused, open is not
        // offered.
        b.show("openAction", true);
    }
    if (any || tree) {
        b.show("downloadAction");
        b.show("synchronizeAction");
    }
    if (any && !tree)
        b.show("parallelDownloadAction");
    if (one && !f.oneFolder && !tree) {
        b.show("viewAction", true);
        b.showFtpOnly("runOnServerAction");
    }
    if (any || tree)
        b.show("sendToMenu");
    b.show("newMenu");
    if (any || tree) {
        b.show("hideAction");
        b.show("deleteAction");
        b.show("propertiesAction");
    }
    if (one || tree)
        b.show("renameAction");
    // With the tree focused the commands act on its node, whatever the list has selected.
    if (!any && !tree) {
        // With nothing selected, delete disappears, while properties and rename are added visible
        // but disabled.
        b.hide("deleteAction");
        b.show("propertiesAction", false, false);
        b.show("renameAction", false, false);
    }
    b.showFtpOnly("customCommandAction");
    b.show("getFileAction");
    b.show("putFileAction");
    b.show("parallelUploadAction");
    // Close stays enabled whether or not the session is logged in.
    b.show("closeAction", true, false);
    return b.state;
}

MenuState listPopupState(const MenuFacts& f) {
    Builder b{f, {}};
    const bool any = f.selected >= 1;
    const bool one = f.selected == 1;
    if (f.oneFolder) {
        b.show("listSearchAction");
        b.show("listOpenAction", true);
    }
    if (!any) {
        // With nothing selected, refresh and arrange are enabled even while logged out.
        b.show("listRefreshAction", true, false);
        b.show("listArrangeMenu", true, false);
    }
    if (any) {
        b.show("listDownloadAction");
        b.show("listParallelDownloadAction");
        b.show("listHideAction");
        b.show("listDeleteAction");
        b.show("listPropertiesAction");
    }
    if (one && !f.oneFolder) {
        b.show("listViewAction", true);
        b.showFtpOnly("listRunOnServerAction");
    }
    if (any) {
        b.show("listSendToMenu");
        b.show("listCutAction");
        b.show("listCopyAction");
    } else {
        // Paste follows pasteAvailable alone, not the login.
        b.show("listPasteAction", f.pasteAvailable, false);
        b.show("listNewMenu");
        b.show("listUploadAction");
        b.show("listParallelUploadAction");
    }
    if (one)
        b.show("listRenameAction");
    b.show("listCopyUrlAction", true, false);
    return b.state;
}

MenuState editMenuState(const MenuFacts& f) {
    Builder b{f, {}};
    b.show("copyUrlAction", true, false);
    // Address focus is checked before tree focus, so with both flags set the address-box branch
    // decides.
    if (f.addressFocus) {
        b.show("cutAction", f.addressHasSelection, false);
        b.show("copyAction", f.addressHasSelection, false);
        b.show("pasteAction", f.clipboardHasText, false);
        b.show("selectAllAction", false, false);
        b.show("invertSelectionAction", false, false);
    } else if (f.treeFocus) {
        if (f.treeNodeSelected) {
            // In the tree, cut and copy need a selected node and a login; with no node they stay
            // hidden.
            b.show("cutAction");
            b.show("copyAction");
        }
        b.show("selectAllAction", false, false);
        b.show("invertSelectionAction", false, false);
    } else {
        b.show("selectAllAction", true, false);
        b.show("invertSelectionAction", true, false);
        const bool cutCopy = f.selected >= 1 && f.connected;
        b.show("cutAction", cutCopy, false);
        b.show("copyAction", cutCopy, false);
        b.show("pasteAction", f.pasteAvailable, false);
    }
    return b.state;
}

MenuState treePopupState(const MenuFacts& f) {
    Builder b{f, {}};
    // These six are always visible and enabled only while logged in; paste is shown only when
    // something can be pasted.
    for (const char* name : {"treeDownloadAction", "treeSearchAction", "treeRefreshAction",
                             "treeSendToMenu", "treeCutAction", "treeCopyAction"})
        b.show(name);
    if (f.pasteAvailable)
        b.show("treePasteAction");
    // The root can be cut and copied, but these four stay visible and disabled for it.
    const bool named = f.treeNodeSelected && !f.treeRootSelected;
    for (const char* name :
         {"treeHideAction", "treeDeleteAction", "treeRenameAction", "treePropertiesAction"})
        b.show(name, f.connected && named, false);
    return b.state;
}

MenuState sessionMenusState(const MenuFacts& f) {
    Builder b{f, {}};
    b.show("refreshAction");
    b.showFtpOnly("serverHelpAction");
    // These menus keep their other items as they are, so the one not offered is named hidden.
    b.state["connectAction"] = ItemState{!f.connected, true, false};
    b.state["disconnectAction"] = ItemState{f.connected, true, false};
    return b.state;
}

} // namespace tandrel
