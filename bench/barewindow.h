#pragma once

#include "look.h"

#include <QGridLayout>
#include <QTableWidget>
#include <QWidget>

// The yardstick of start-up: the programs' window size, one empty 5 x 10
// table in a grid.
struct BareWindow {
    BareWindow()
    {
        window_.resize(Look::WindowSize);
        auto *grid = new QGridLayout(&window_);
        grid->addWidget(new QTableWidget(5, 10));
    }
    QWidget &window() { return window_; }
    QWidget window_;
};
