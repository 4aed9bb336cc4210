// The New menu's file types: the templates folder's files, then KDE's template desktop files.
#include "shared/NewFileTemplates.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace tandrel;
namespace fs = std::filesystem;
using testsupport::writeFile;

// The templates folder holds three visible files, one hidden file and one subfolder; only the
// three files become types, so with the one KDE file type the test expects four in all.
TEST(NewFileTemplates, TemplateFilesThenKdeTemplatesAndNothingWithoutAFolder) {
    testsupport::TempDir tmp;
    const fs::path t = tmp.path();
    writeFile(t / "Templates" / "Letter.odt", "odt");
    writeFile(t / "Templates" / "archive.tar.gz", "gz");
    writeFile(t / "Templates" / "README", "plain");
    writeFile(t / "Templates" / ".hidden", "");
    fs::create_directories(t / "Templates" / "Sub");
    const fs::path kde = t / "kde";
    writeFile(kde / ".source" / "HTMLFile.html", "<html/>");
    // The desktop file's Name "HTML File..." comes back as "HTML File", and the Name[de] line is
    // not what is picked. The extension and the data path both come from the URL's target under
    // .source.
    writeFile(kde / "HTMLFile.desktop", "[Desktop Entry]\nName=HTML File...\nName[de]=HTML-Datei"
                                        "...\nType=Link\nURL=.source/HTMLFile.html\n"
                                        "Icon=text-html\n");
    // A folder template and a link template make no file.
    fs::create_directories(kde / ".source" / "Folder");
    writeFile(kde / "Directory.desktop",
              "[Desktop Entry]\nName=Folder...\nType=Link\nURL=.source/Folder\n");
    writeFile(kde / "linkURL.desktop", "[Desktop Entry]\nName=Link to Location...\nType=Link\n"
                                       "URL=\n");

    const auto types = readNewFileTypes((t / "Templates").string(), {kde.string()});
    ASSERT_EQ(types.size(), 4u);
    // The order archive.tar, Letter, README is alphabetical without regard to case; plain byte
    // order would put "archive" after "README". All template-folder files come before the KDE
    // entry.
    EXPECT_EQ(types[0].typeName, "archive.tar") << "only the last extension goes";
    EXPECT_EQ(types[0].extension, ".gz");
    EXPECT_EQ(types[1].typeName, "Letter");
    EXPECT_EQ(types[1].extension, ".odt");
    EXPECT_EQ(types[1].data, (t / "Templates" / "Letter.odt").string());
    EXPECT_EQ(types[1].kind, 2);
    EXPECT_EQ(types[2].typeName, "README");
    EXPECT_EQ(types[2].extension, "");
    EXPECT_EQ(types[3].typeName, "HTML File");
    EXPECT_EQ(types[3].extension, ".html");
    EXPECT_EQ(types[3].icon, "text-html");
    // The result is compared as paths, so a "kde/./.source" or doubled-separator spelling of the
    // same file still passes.
    EXPECT_EQ(fs::path(types[3].data), kde / ".source" / "HTMLFile.html");

    // No templates folder, or one that is gone: no types, and no failure.
    EXPECT_TRUE(readNewFileTypes("", {}).empty());
    // A folder path that does not exist, and KDE folders that do not exist, give an empty list
    // rather than an exception.
    EXPECT_TRUE(readNewFileTypes((t / "gone").string(), {(t / "gone2").string()}).empty());
}
