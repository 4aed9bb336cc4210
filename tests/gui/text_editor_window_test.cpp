// The editor window as a user drives it: open, type, save, and the three ways out of the close
// question. The boxes are answered by the test and the end of the process is recorded.
#include "support/TestSupport.h"
#include "viewer/TextEditorWindow.h"

#include <QAction>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

using namespace tandrel::viewer;
using testsupport::readFile;
using testsupport::writeFile;
namespace fs = std::filesystem;

namespace {

struct Editor {
    testsupport::TempDir dir;
    fs::path file = dir.path() / "notes.txt";
    std::unique_ptr<TextEditorWindow> form;
    SaveAnswer answer = SaveAnswer::Cancel;
    int questions = 0;
    QStringList errors;
    QStringList warnings;
    std::optional<int> exitCode;

    // `content`: the file's bytes; nullopt starts the editor without an argument.
    explicit Editor(const std::optional<std::string>& content) {
        QStringList args;
        if (content) {
            writeFile(file, *content);
            args << QString::fromStdString(file.string());
        }
        form = std::make_unique<TextEditorWindow>(args);
        EditorBoxes boxes;
        boxes.askSave = [this](QWidget*, const QString& text) {
            ++questions;
            EXPECT_EQ(text, "The document has changed since it was opened, would you like to "
                            "save the changes?");
            return answer;
        };
        boxes.error = [this](QWidget*, const QString& text) { errors << text; };
        boxes.warn = [this](QWidget*, const QString& text) { warnings << text; };
        form->setBoxes(boxes);
        form->setProcessExit([this](int code) { exitCode = code; });
        form->show();
        form->openTimerTimer();
    }
    QPlainTextEdit* memo() { return form->findChild<QPlainTextEdit*>("textEdit"); }
    QAction* action(const char* name) { return form->findChild<QAction*>(name); }
    void type(const QString& keys) { QTest::keyClicks(memo(), keys); }
    std::string onDisk() { return readFile(file); }
};

TEST(TextEditorWindow, OpensEditsAndSavesInPlaceKeepingEveryByte) {
    // A non-breaking space (0xA0) is what a careless read of the text box turns into a blank.
    const std::string original = "caf\xe9\xa0\x80\xff\nsecond";
    Editor e(original);
    EXPECT_EQ(e.form->windowTitle(), "Tandpeek - notes.txt");
    EXPECT_FALSE(e.form->isModified());
    EXPECT_EQ(e.form->documentPath(), QString::fromStdString(e.file.string()));

    e.action("Save1")->trigger();
    EXPECT_EQ(e.onDisk(), original);

    e.memo()->moveCursor(QTextCursor::End);
    e.type("!");
    EXPECT_TRUE(e.form->isModified());
    EXPECT_EQ(e.form->windowTitle(), "Tandpeek - notes.txt *");
    e.action("Save1")->trigger();
    EXPECT_EQ(e.onDisk(), original + "!");
    EXPECT_EQ(e.form->windowTitle(), "Tandpeek - notes.txt");
    EXPECT_TRUE(e.errors.isEmpty());
    EXPECT_FALSE(e.exitCode);
}

// A UTF-8 shell script as a Unix server keeps it: shown as UTF-8, and one typed character
// changes one character of the file, not its line breaks.
TEST(TextEditorWindow, UnixUtf8FileKeepsItsEncodingAndLineBreaks) {
    const std::string original = "#!/bin/sh\necho 'Gr\xc3\xbc\xc3\x9f"
                                 "e'\n";
    Editor e(original);
    EXPECT_EQ(e.memo()->toPlainText(), QStringLiteral("#!/bin/sh\necho 'Gr\u00fc\u00dfe'\n"));
    e.memo()->moveCursor(QTextCursor::End);
    e.type("exit 0");
    EXPECT_TRUE(e.form->Save1Click());
    EXPECT_EQ(e.onDisk(), original + "exit 0");
    EXPECT_TRUE(e.errors.isEmpty());
}

TEST(TextEditorWindow, CloseQuestionAnswers) {
    enum class Route { Menu, CloseRequest };
    struct Case {
        const char* name;
        bool edit;
        SaveAnswer answer;
        Route route;
        int questions;
        bool ends;
        std::string onDisk;
        const char* caption;
    };
    const Case cases[] = {
        {"unchanged ends at once", false, SaveAnswer::Cancel, Route::CloseRequest, 0, true, "a\nb",
         "Tandpeek - notes.txt"},
        {"yes saves, then ends", true, SaveAnswer::Yes, Route::Menu, 1, true, "a\nbx",
         "Tandpeek - notes.txt"},
        {"no ends without saving", true, SaveAnswer::No, Route::CloseRequest, 1, true, "a\nb",
         "Tandpeek - notes.txt *"},
        {"cancel keeps the window and the star", true, SaveAnswer::Cancel, Route::CloseRequest, 1,
         false, "a\nb", "Tandpeek - notes.txt *"},
        {"cancel from the menu as well", true, SaveAnswer::Cancel, Route::Menu, 1, false, "a\nb",
         "Tandpeek - notes.txt *"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(std::string("a\nb"));
        e.answer = c.answer;
        if (c.edit) {
            e.memo()->moveCursor(QTextCursor::End);
            e.type("x");
        }
        if (c.route == Route::Menu)
            e.action("Close1")->trigger();
        else
            e.form->close();
        EXPECT_EQ(e.questions, c.questions);
        EXPECT_EQ(e.exitCode, c.ends ? std::optional<int>(0) : std::nullopt);
        EXPECT_EQ(e.onDisk(), c.onDisk);
        EXPECT_EQ(e.form->windowTitle(), c.caption);
        // The window never closes by itself; the process ends instead.
        EXPECT_TRUE(e.form->isVisible());
    }
}

TEST(TextEditorWindow, TypingAndDeletingStillAsksBeforeClosing) {
    Editor e(std::string("text"));
    e.type("x");
    QTest::keyClick(e.memo(), Qt::Key_Backspace);
    EXPECT_EQ(e.memo()->toPlainText(), "text");
    e.answer = SaveAnswer::No;
    e.action("Close1")->trigger();
    EXPECT_EQ(e.questions, 1);
    EXPECT_EQ(e.exitCode, 0);
}

TEST(TextEditorWindow, FileWithNulBytesIsShownReadOnlyAndNeverWritten) {
    const std::string original("head\0tail\n", 10);
    Editor e(original);
    EXPECT_EQ(e.warnings.size(), 1);
    EXPECT_TRUE(e.form->isReadOnlyDocument());
    EXPECT_TRUE(e.memo()->toPlainText().contains("tail"));
    EXPECT_FALSE(e.action("Save1")->isEnabled());
    EXPECT_FALSE(e.form->Save1Click());
    e.type("x");
    e.form->close();
    EXPECT_EQ(e.questions, 0);
    EXPECT_EQ(e.exitCode, 0);
    EXPECT_EQ(e.onDisk(), original);
}

// A file of one long line (a minified script, a log without breaks) is refused with a message
// at once, instead of costing some 40 bytes of memory a character before anything shows.
TEST(TextEditorWindow, FileOfOneHugeLineIsRefusedWithAMessage) {
    const std::string original(3 * 1024 * 1024, 'x');
    QElapsedTimer clock;
    clock.start();
    Editor e(original);
    EXPECT_LT(clock.elapsed(), 2000);
    ASSERT_EQ(e.errors.size(), 1);
    EXPECT_TRUE(e.errors[0].contains(QStringLiteral("line of 3145728 characters")))
        << e.errors[0].toStdString();
    EXPECT_TRUE(e.memo()->toPlainText().isEmpty());
    EXPECT_FALSE(e.action("Save1")->isEnabled());
    e.form->close();
    EXPECT_EQ(e.questions, 0);
    EXPECT_EQ(e.exitCode, 0);
    EXPECT_EQ(e.onDisk(), original);
}

TEST(TextEditorWindow, WithoutAFileItSaysSoAndStillCloses) {
    Editor e(std::nullopt);
    EXPECT_EQ(e.errors.size(), 1);
    EXPECT_EQ(e.form->windowTitle(), "Tandpeek");
    EXPECT_FALSE(e.action("Save1")->isEnabled());
    e.form->close();
    EXPECT_EQ(e.questions, 0);
    EXPECT_EQ(e.exitCode, 0);
}

TEST(TextEditorWindow, FailedSaveKeepsTheChangesAndTheWindow) {
    Editor e(std::string("keep"));
    e.type("x");
    fs::remove_all(e.dir.path());
    e.answer = SaveAnswer::Yes;
    e.form->close();
    EXPECT_EQ(e.errors.size(), 1);
    EXPECT_TRUE(e.errors.value(0).contains("notes.txt")) << e.errors.value(0).toStdString();
    EXPECT_FALSE(e.exitCode);
    EXPECT_TRUE(e.form->isModified());
    EXPECT_EQ(e.form->windowTitle(), "Tandpeek - notes.txt *");
    EXPECT_EQ(e.memo()->toPlainText(), "xkeep");
}

// Only a file that is not UTF-8 is read one byte per character, and keeps that.
TEST(TextEditorWindow, CharacterWithoutAByteIsRefusedBeforeAnythingIsWritten) {
    Editor e(std::string("pr\xeex"));
    e.memo()->moveCursor(QTextCursor::End);
    e.memo()->insertPlainText(QStringLiteral(" \u20ac"));
    EXPECT_FALSE(e.form->Save1Click());
    ASSERT_EQ(e.errors.size(), 1);
    EXPECT_TRUE(e.errors[0].contains(QStringLiteral("\"\u20ac\" in line 1")))
        << e.errors[0].toStdString();
    EXPECT_EQ(e.onDisk(), "pr\xeex");
    EXPECT_TRUE(e.form->isModified());
}

} // namespace
