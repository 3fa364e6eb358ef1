#pragma once

#include <QMainWindow>

class Ui_MainWindowClass;

// The designer's main-window form. The programs build their own plain
// window and never create this one.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

private:
    Ui_MainWindowClass *ui;
};
