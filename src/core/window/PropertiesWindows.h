#pragma once
// The session window's side of the properties command: the two properties forms and the texts
// the engine leaves to the window (the type of a file, the program that opens it, the host in
// front of the location). Every question comes with a reply slot and is answered exactly once, by a
// button, the close box, the engine hiding the form, or the window going away.

#include "core/engine/SessionCommand.h"
#include "core/engine/SessionEvents.h"
#include "core/window/ListingTexts.h"
#include "shared/PropertiesInfo.h"

#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace tandrel {

class MultiPropertiesWindow;
class FilePropertiesWindow;

// The properties of the items at these absolute remote paths (a folder's without its final "/").
SessionCommand propertiesCommand(const std::vector<std::string>& absolutePaths);

class PropertiesWindows : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The session's host, put in front of an item's folder ("ftp.example.com/pub/").
        std::function<std::string()> hostName;
        // The program a file of that name opens with; the desktop's default unless set.
        std::function<QString(const QString& fileName)> opensWith;
        // The type text of a file of that extension (".txt"); the desktop's unless set.
        FileTypes::Lookup fileType;
    };
    PropertiesWindows(QWidget* window, Hooks hooks);
    ~PropertiesWindows() override;

    // Handles the properties questions, their tallies and their closing; false for any other
    // event.
    bool handle(const SessionEvent& e);
    // Answers any open question with nothing (Cancel): the window is going away.
    void abandonQuestions();
    // Activation brings an open form to the front.
    void raiseVisible();

    // The engine's facts with the window's texts added.
    PropertiesInfo completed(PropertiesInfo info);

    FilePropertiesWindow* singleForm() const { return single_; }
    MultiPropertiesWindow* multiForm() const { return multi_; }

private:
    void show(const Asked<PropertiesQuestion>& q);

    Hooks hooks_;
    FileTypes types_;
    FilePropertiesWindow* single_ = nullptr;
    MultiPropertiesWindow* multi_ = nullptr;
};

} // namespace tandrel
