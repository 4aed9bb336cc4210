#include "core/window/MenuRules.h"

namespace tandrel {

namespace {

// Items made visible are usable only while the session is logged in, unless said otherwise.
struct Builder {
    const MenuFacts& f;
    MenuState state;

    void show(const char* name, bool isDefault = false) { show(name, f.connected, isDefault); }
    void show(const char* name, bool enabled, bool isDefault) {
        state[name] = ItemState{true, enabled, isDefault};
    }
    void hide(const char* name) { state.erase(name); }
};

} // namespace

MenuState fileMenuState(const MenuFacts& f) {
    Builder b{f, {}};
    const bool any = f.selected >= 1;
    const bool one = f.selected == 1;
    const bool tree = f.treeFocus;
    if (tree) {
        b.show("Search2");
    } else if (f.oneFolder) {
        b.show("Search2");
        b.show("Open2", true);
    }
    if (any || tree) {
        b.show("Download2");
        b.show("Syncronize1");
    }
    if (any && !tree)
        b.show("DownloadThreaded1");
    if (one && !f.oneFolder && !tree) {
        b.show("View3", true);
        b.show("Runcommand1");
    }
    if (any || tree)
        b.show("SendTo2");
    b.show("NewMenu1");
    if (any || tree) {
        b.show("Hide1");
        b.show("Delete2");
        b.show("Properties2");
    }
    if (one || tree)
        b.show("Rename2");
    // With the tree focused the commands act on its node, whatever the list has selected.
    if (!any && !tree) {
        b.hide("Delete2");
        b.show("Properties2", false, false);
        b.show("Rename2", false, false);
    }
    b.show("Customcommand1");
    b.show("GetFile1");
    b.show("PutFile1");
    b.show("UploadThreaded1");
    b.show("Exit1", true, false);
    return b.state;
}

MenuState listPopupState(const MenuFacts& f) {
    Builder b{f, {}};
    const bool any = f.selected >= 1;
    const bool one = f.selected == 1;
    if (f.oneFolder) {
        b.show("Search1");
        b.show("Open1", true);
    }
    if (!any) {
        b.show("Refresh1", true, false);
        b.show("ArrangeIconsBy2", true, false);
    }
    if (any) {
        b.show("Download1");
        b.show("DownloadThreaded2");
        b.show("Hide2");
        b.show("Delete1");
        b.show("Properties1");
    }
    if (one && !f.oneFolder) {
        b.show("View2", true);
        b.show("Run1");
    }
    if (any) {
        b.show("SendTo1");
        b.show("Cut1");
        b.show("Copy1");
    } else {
        b.show("Paste1", f.pasteAvailable, false);
        b.show("New1");
        b.show("Upload1");
        b.show("UploadThreaded2");
    }
    if (one)
        b.show("Rename1");
    b.show("CopyURLtoClipboard2", true, false);
    return b.state;
}

MenuState editMenuState(const MenuFacts& f) {
    Builder b{f, {}};
    b.show("CopyURLtoClipboard1", true, false);
    if (f.addressFocus) {
        b.show("Cut2", f.addressHasSelection, false);
        b.show("Copy2", f.addressHasSelection, false);
        b.show("Paste2", f.clipboardHasText, false);
        b.show("SelectAll1", false, false);
        b.show("InvertSelection1", false, false);
    } else if (f.treeFocus) {
        if (f.treeNodeSelected) {
            b.show("Cut2");
            b.show("Copy2");
        }
        b.show("SelectAll1", false, false);
        b.show("InvertSelection1", false, false);
    } else {
        b.show("SelectAll1", true, false);
        b.show("InvertSelection1", true, false);
        const bool cutCopy = f.selected >= 1 && f.connected;
        b.show("Cut2", cutCopy, false);
        b.show("Copy2", cutCopy, false);
        b.show("Paste2", f.pasteAvailable, false);
    }
    return b.state;
}

MenuState treePopupState(const MenuFacts& f) {
    Builder b{f, {}};
    for (const char* name : {"Download3", "Search3", "Refresh3", "SendTo3", "Cut3", "Copy3"})
        b.show(name);
    if (f.pasteAvailable)
        b.show("Paste3");
    const bool named = f.treeNodeSelected && !f.treeRootSelected;
    for (const char* name : {"Hide3", "Delete3", "Rename3", "Properties3"})
        b.show(name, f.connected && named, false);
    return b.state;
}

MenuState sessionMenusState(const MenuFacts& f) {
    Builder b{f, {}};
    b.show("Refresh2");
    b.show("ServerHELP1");
    // These menus keep their other items as they are, so the one not offered is named hidden.
    b.state["Connect1"] = ItemState{!f.connected, true, false};
    b.state["Disconnect1"] = ItemState{f.connected, true, false};
    return b.state;
}

} // namespace tandrel
