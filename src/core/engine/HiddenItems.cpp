/*
 * Reads, checks and writes one host's hidden names and extensions in the registry. load or
 * setLists fills the two lists, bannedFile checks names against them, and save writes them back
 * under the host's key.
 */
#include "core/engine/HiddenItems.h"

#include "platform/registry/Registry.h"
#include "shared/HostInfo.h"
#include "shared/Text.h"

#include <cctype>

namespace tandrel {

namespace {

// Byte-by-byte comparison after tolower, so only single-byte case differences are ignored.
bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

int HiddenItems::load(const std::string& host) {
    // Emptied first, so the lists of a host loaded before never mix with this one's.
    names_.clear();
    extensions_.clear();
    try {
        platform::Registry reg;
        const std::string key = hostKey(host);
        for (const auto& v : reg.values(key + "\\|bannedExtensions|"))
            extensions_.push_back(v.name);
        for (const auto& v : reg.values(key + "\\|bannedFiles|")) {
            // save writes each name as "index|name", so the text after the first bar is the name:
            // "3|core" gives "core". A value name with no bar is kept whole.
            size_t bar = v.name.find('|');
            // Only a string value gives a folder; any other type leaves it empty.
            names_.push_back({bar == std::string::npos ? v.name : v.name.substr(bar + 1),
                              v.type == platform::ValueType::String ? v.text : std::string()});
        }
    } catch (const platform::RegistryError&) {
        // An unreadable store hides nothing; the list simply shows everything.
    }
    return static_cast<int>(names_.size() + extensions_.size());
}

bool HiddenItems::bannedFile(std::string_view name, std::string_view folder) const {
    // The extension runs from the last dot with the dot: "a.tar.gz" checks ".gz", and ".profile"
    // is its own extension.
    size_t dot = name.find_last_of('.');
    if (dot != std::string_view::npos) {
        std::string_view ext = name.substr(dot);
        for (const auto& e : extensions_)
            if (equalNoCase(e, ext))
                return true;
    }
    for (const auto& n : names_) {
        // The first entry of the name decides: a later entry of that name for another folder is
        // never checked.
        if (equalNoCase(n.name, name)) {
            // The stored folder is trimmed, so " * " also means every folder; the comparison with
            // `folder` keeps case.
            std::string where = trimmedText(n.folder);
            return where == "*" || where == folder;
        }
    }
    return false;
}

void HiddenItems::setLists(std::vector<Name> names, std::vector<std::string> extensions) {
    names_ = std::move(names);
    extensions_ = std::move(extensions);
}

void HiddenItems::save(const std::string& host) const {
    platform::Registry reg;
    const std::string key = hostKey(host);
    // Both keys are deleted and made again inside one transaction, so entries removed from the
    // lists go too.
    reg.transaction([&] {
        reg.deleteTree(key + "\\|bannedFiles|");
        reg.deleteTree(key + "\\|bannedExtensions|");
        reg.createKey(key + "\\|bannedFiles|");
        reg.createKey(key + "\\|bannedExtensions|");
        // The index prefix gives two entries of one name, hidden in different folders, different
        // value names.
        for (size_t i = 0; i < names_.size(); ++i)
            reg.writeString(key + "\\|bannedFiles|", std::to_string(i) + "|" + names_[i].name,
                            names_[i].folder);
        // An extension is stored as a value name with empty text.
        for (const auto& e : extensions_)
            reg.writeString(key + "\\|bannedExtensions|", e, "");
    });
}

} // namespace tandrel
