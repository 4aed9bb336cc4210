/*
 * Keeps one host's hidden names and extensions in memory and in the settings store. load rebuilds
 * both lists from the host's two keys. hideName and hideExtension change memory first and then
 * write the entry. bannedFile answers from case-folded look-up tables. addName and addExtension
 * are the only ways into the vectors, so firstName_ and foldedExtensions_ stay in step with names_
 * and extensions_.
 */
#include "core/window/HiddenItems.h"

#include "core/engine/HostInfo.h"
#include "platform/registry/Registry.h"
#include "shared/Trace.h"

#include <QString>

#include <algorithm>
#include <exception>

namespace tandrel {

namespace {

std::string_view extensionOf(std::string_view name) {
    const auto dot = name.rfind('.');
    // The extension runs from the last dot and keeps it: "a.tar.gz" gives ".gz", and "README"
    // gives an empty view.
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::string_view trimmed(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

} // namespace

std::string foldCase(std::string_view text) {
    // Text with no byte above 0x7F is folded by the ASCII rule alone, so "ReadMe.TXT" becomes
    // "readme.txt" without building a Qt string.
    if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    // Any other text goes through Qt's Unicode case folding, so non-ASCII names also match across
    // case.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
        .toCaseFolded()
        .toStdString();
}

std::string HiddenItems::bannedFilesKey(const std::string& host) {
    return hostKey(host) + "\\|bannedFiles|";
}

std::string HiddenItems::bannedExtensionsKey(const std::string& host) {
    return hostKey(host) + "\\|bannedExtensions|";
}

// The reset comes before the read, so a failed read leaves the lists empty instead of keeping
// another host's entries.
int HiddenItems::load(const std::string& host) {
    *this = HiddenItems();
    try {
        platform::Registry reg;
        // An extension is the value's name alone; its data is never read.
        for (const std::string& ext : reg.valueNames(bannedExtensionsKey(host)))
            addExtension(ext);
        for (const platform::RegValue& v : reg.values(bannedFilesKey(host))) {
            // The text after the first bar is the name, so "3|notes.txt" gives "notes.txt"; a
            // value name without a bar is taken whole. The value's text is the folder.
            const auto bar = v.name.find('|');
            addName(bar == std::string::npos ? v.name : v.name.substr(bar + 1), v.text);
        }
    } catch (const std::exception& e) {
        debugTrace(std::string("Hidden items could not be read: ") + e.what());
    }
    // Every stored entry is pushed, so repeated names are counted too.
    return static_cast<int>(names_.size() + extensions_.size());
}

void HiddenItems::addName(std::string name, std::string path) {
    // try_emplace keeps the index of the first entry under this folded name; a later entry with
    // the same name is listed but never consulted by bannedFile.
    firstName_.try_emplace(foldCase(name), names_.size());
    names_.push_back(std::move(name));
    namePaths_.push_back(std::move(path));
}

void HiddenItems::addExtension(std::string extension) {
    foldedExtensions_.insert(foldCase(extension));
    extensions_.push_back(std::move(extension));
}

bool HiddenItems::bannedFile(std::string_view name, std::string_view path) const {
    if (empty())
        return false;
    if (!foldedExtensions_.empty() && foldedExtensions_.count(foldCase(extensionOf(name))))
        return true;
    if (firstName_.empty())
        return false;
    const auto it = firstName_.find(foldCase(name));
    if (it == firstName_.end())
        return false;
    // Only the first entry's folder counts. With "a.txt" hidden first in "/x" and then in "*",
    // a.txt in "/y" stays visible. Folders compare exactly, with case kept.
    const std::string_view where = trimmed(namePaths_[it->second]);
    return where == path || where == "*";
}

void HiddenItems::hideName(const std::string& host, const std::string& name,
                           const std::string& path) {
    // The number is the count before this entry, so successive hides write "0|a" and then "1|b",
    // and two entries of one name stay separate values.
    const std::string valueName = std::to_string(names_.size()) + "|" + name;
    // Memory changes before the store, so a failed write still hides the name until the lists are
    // next loaded.
    addName(name, path);
    try {
        platform::Registry().writeString(bannedFilesKey(host), valueName, path);
    } catch (const std::exception& e) {
        debugTrace(std::string("Hidden name not stored: ") + e.what());
    }
}

void HiddenItems::hideExtension(const std::string& host, const std::string& extension) {
    // A name without a dot has no type to hide; an empty entry would hide all such names.
    if (extension.empty())
        return;
    addExtension(extension);
    try {
        platform::Registry().writeString(bannedExtensionsKey(host), extension, "");
    } catch (const std::exception& e) {
        debugTrace(std::string("Hidden extension not stored: ") + e.what());
    }
}

} // namespace tandrel
