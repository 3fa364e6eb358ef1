#pragma once

#include <QMainWindow>

namespace Ui {
class MainWindow;
}

namespace brisku {

// The generated main-window form the program carries; the simulator's own
// window is built in SimulatorWindow instead.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

private:
    Ui::MainWindow *ui;
};

} // namespace brisku
