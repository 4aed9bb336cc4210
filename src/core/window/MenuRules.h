#pragma once
// Which items of the session window's menus are shown, enabled and the default, from a few
// facts about the moment the menu opens: logged in or not, where the focus is, what is
// selected. Pure functions, so that the whole table can be checked without a window.
//
// Items are named by their object names ("deleteAction", "listOpenAction", ...); an item a state
// does not mention is hidden.

#include <map>
#include <string>

namespace tandrel {

struct MenuFacts {
    bool connected = false; // logged in
    bool treeFocus = false; // the folder tree has the keyboard focus
    int selected = 0;       // rows selected in the file list
    bool oneFolder = false; // exactly one row selected, and it is a folder
    bool treeNodeSelected = false;
    bool treeRootSelected = false; // the host itself: no name to change, nothing to delete
    bool addressFocus = false;     // the address box has the keyboard focus
    bool addressHasSelection = false;
    bool clipboardHasText = false;
    bool pasteAvailable = false; // local files, or remote items copied or cut in a session
    bool overSftp = false;       // the session speaks SFTP: no FTP commands to send
};

struct ItemState {
    bool visible = false;
    bool enabled = false;
    bool isDefault = false;
    bool operator==(const ItemState&) const = default;
};

using MenuState = std::map<std::string, ItemState>;

// Why an item is disabled when the reason is not plain (not logged in, nothing selected): the
// items that send the server FTP commands of the user's own, in an SFTP session. Empty
// otherwise.
std::string unavailableReason(const std::string& item, const MenuFacts& f);

MenuState fileMenuState(const MenuFacts& f);
MenuState listPopupState(const MenuFacts& f);
MenuState editMenuState(const MenuFacts& f);
MenuState treePopupState(const MenuFacts& f);
// The View, Tools and Help menus: the few items that depend on the connection.
MenuState sessionMenusState(const MenuFacts& f);

} // namespace tandrel
