#pragma once
// The left side of the search window: what to look for and where, the Search and Close
// buttons, the animation while the engine walks and the folder it is in. The controls keep
// each other consistent (a range never ends before it starts); the criteria are read from
// them only when a search starts.

#include "core/engine/EventValues.h"

#include <QObject>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class QWidget;

namespace tandrel {

class TransferAnimation;

class SearchForm : public QObject {
    Q_OBJECT
public:
    // The controls are children of `window`; layout() places them.
    explicit SearchForm(QWidget* window);

    QBoxLayout* layout() const { return layout_; }
    // Everything as a new search on `folder` starts: no name, no date or size limits.
    void reset(const std::string& folder);
    SearchCriteria criteria() const;
    // The buttons and the animation while a search runs, and again when it has ended.
    void showSearching(bool on);
    // The folder being searched, below the buttons.
    void showFolder(const std::string& folder);

    QLineEdit* nameEdit() const { return nameEdit_; }
    QLineEdit* folderEdit() const { return folderEdit_; }
    QCheckBox* dateCheck() const { return dateCheck_; }
    QCheckBox* sizeCheck() const { return sizeCheck_; }
    QDateEdit* fromDate() const { return fromDate_; }
    QTimeEdit* fromTime() const { return fromTime_; }
    QDateEdit* toDate() const { return toDate_; }
    QTimeEdit* toTime() const { return toTime_; }
    QSpinBox* minSpin() const { return minSpin_; }
    QSpinBox* maxSpin() const { return maxSpin_; }
    QPushButton* searchButton() const { return searchButton_; }
    QPushButton* closeButton() const { return closeButton_; }

private:
    void buildControls(QWidget* window);
    void buildLayout(QWidget* window);
    void coupleControls();

    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* folderEdit_ = nullptr;
    QCheckBox* dateCheck_ = nullptr;
    QCheckBox* sizeCheck_ = nullptr;
    QDateEdit* fromDate_ = nullptr;
    QTimeEdit* fromTime_ = nullptr;
    QDateEdit* toDate_ = nullptr;
    QTimeEdit* toTime_ = nullptr;
    QSpinBox* minSpin_ = nullptr;
    QSpinBox* maxSpin_ = nullptr;
    std::vector<QWidget*> dateControls_, sizeControls_;
    QPushButton* searchButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    TransferAnimation* finder_ = nullptr;
    QLabel* bottomLabel_ = nullptr;
    QBoxLayout* layout_ = nullptr;
};

} // namespace tandrel
