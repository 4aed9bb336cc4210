#pragma once
// The entries a user chose never to see on a host: names hidden in one folder or in every
// folder ("*"), and extensions hidden everywhere. Kept in the host's key of the settings tree:
//   connect\<host>\|bannedFiles|\       value "n|name" = the folder path or "*"
//   connect\<host>\|bannedExtensions|\  value ".ext"   = ""

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tandrel {

class HiddenItems {
public:
    // Replaces the lists with the host's stored ones; returns names plus extensions. A key that
    // does not exist (or a store that can't be read) counts as empty.
    int load(const std::string& host);

    // Hidden when the name's extension (from its last ".", with it) is hidden, or when the first
    // hidden entry of that name is hidden in `path` or everywhere. Case is ignored.
    bool bannedFile(std::string_view name, std::string_view path) const;
    bool empty() const { return names_.empty() && extensions_.empty(); }

    // Hides a name in `path` ("*" for every folder) and stores it.
    void hideName(const std::string& host, const std::string& name, const std::string& path);
    // Hides an extension given with its "." and stores it.
    void hideExtension(const std::string& host, const std::string& extension);

    const std::vector<std::string>& names() const { return names_; }
    const std::vector<std::string>& namePaths() const { return namePaths_; }
    const std::vector<std::string>& extensions() const { return extensions_; }

    static std::string bannedFilesKey(const std::string& host);
    static std::string bannedExtensionsKey(const std::string& host);

private:
    void addName(std::string name, std::string path);
    void addExtension(std::string extension);

    std::vector<std::string> names_;
    std::vector<std::string> namePaths_;
    std::vector<std::string> extensions_;
    std::unordered_map<std::string, std::size_t> firstName_; // folded name -> first entry
    std::unordered_set<std::string> foldedExtensions_;
};

// Case folding for look-ups that ignore case; plain ASCII stays off the slow path.
std::string foldCase(std::string_view text);

} // namespace tandrel
