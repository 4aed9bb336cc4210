#pragma once
// The items a user chose to hide on one host: names hidden in one folder or everywhere ("*"),
// and whole file types by extension. The file list leaves them out and transfers skip them.

#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

class HiddenItems {
public:
    // Reads connect\<host>\|bannedFiles| and |bannedExtensions|; absent keys are empty lists.
    // Returns the number of hidden names plus hidden extensions.
    int load(const std::string& host);

    // Hidden when the name's extension (from its last ".", with the dot) is hidden, or when the
    // first entry of that name (ignoring case) is hidden in `folder` exactly or in "*".
    bool bannedFile(std::string_view name, std::string_view folder) const;

    struct Name {
        std::string name;
        std::string folder; // a remote folder, or "*" for every folder
    };
    const std::vector<Name>& names() const { return names_; }
    const std::vector<std::string>& extensions() const { return extensions_; }
    void setLists(std::vector<Name> names, std::vector<std::string> extensions);
    // Rewrites both keys from the lists.
    void save(const std::string& host) const;

private:
    std::vector<Name> names_;
    std::vector<std::string> extensions_;
};

} // namespace tandrel
