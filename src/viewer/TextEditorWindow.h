#pragma once

#include "viewer/EditorBoxes.h"
#include "viewer/TextFileCodec.h"

#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

namespace tandrel::viewer {

// The generated form lives in this namespace too, apart from the launcher's forms.
namespace Ui {
class TextEditorWindow;
}

class EditorAboutBox;

// The editor window: one file for the life of the process, saved in place, and a close that
// ends the process, which is what the session program that started it waits for.
class TextEditorWindow : public QMainWindow {
    Q_OBJECT
public:
    // `arguments`: the command line after the program's name; the first one is the file.
    explicit TextEditorWindow(QStringList arguments, QWidget* parent = nullptr);
    ~TextEditorWindow() override;

    // For tests: answer the boxes, and see the end of the process instead of having it.
    void setBoxes(EditorBoxes boxes);
    void setProcessExit(std::function<void(int)> exitProcess);

    // The handlers, public so that tests drive them as the menus and the timer do.
    void openDocument();
    void markModified();
    // True when the file was written.
    bool save();
    // Returns only when the window stays open (Cancel, or a save that failed).
    void closeEditor();
    void showHelp();
    void showAbout();

    const QString& documentPath() const { return documentPath_; }
    bool isModified() const { return modified_; }
    // Nothing may be written: no file was loaded, or it is no text file.
    bool isReadOnlyDocument() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showCaption();
    void refuseEditing(const QString& why);

    std::unique_ptr<Ui::TextEditorWindow> ui_;
    QStringList arguments_;
    QString documentPath_;
    // The loaded file's encoding and line breaks, which a save keeps.
    TextFormat format_;
    bool modified_ = false;
    bool loaded_ = false;
    QTimer openTimer_;
    EditorBoxes boxes_;
    std::function<void(int)> exitProcess_;
    EditorAboutBox* aboutBox_ = nullptr;
};

} // namespace tandrel::viewer
