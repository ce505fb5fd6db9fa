#pragma once
// Three lists side by side above a pane's track table: genre, artist and album. Choosing a value
// narrows the pane's list to tracks with exactly that value; the artist and album lists narrow to
// the chosen genre (and artist). The values always come from the whole library. The first row of
// each list stands for every value.
#include <QWidget>

#include <array>

class QListWidget;

namespace sorvane {

class AppModel;
class BrowserPane;
class CategoryColumnsModel;
class Executor;

class CategoryColumns : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 110;

    // `worker` none: a thread of its own for gathering the values.
    CategoryColumns(AppModel* model, BrowserPane& pane, Executor* worker = nullptr, QWidget* parent = nullptr);
    ~CategoryColumns() override;

    // The genre, artist and album lists, in that order.
    QListWidget* list(int index) const { return lists_[size_t(index)]; }
    CategoryColumnsModel& state() const { return *state_; }
    // Shows the values and the pane's choice again.
    void refresh();

private:
    CategoryColumnsModel* state_;
    std::array<QListWidget*, 3> lists_{};
    bool refreshing_ = false;
};

}  // namespace sorvane
