#pragma once

#include <QFont>
#include <QHash>
#include <QHeaderView>
#include <QSize>
#include <QString>

class QTableView;

#include <vector>

// A table header that remembers what its sections measured. Each move of the
// mark of the column revealed last changes a header item, and the view then
// measures every section of its headers again, each with a text layout of
// its own. A section's size follows from its text and its font alone (the
// header measures each section in bold, marked or not), so the sizes are
// remembered per font and text until the header's font or style changes.
class MeasuredHeader : public QHeaderView
{
public:
    MeasuredHeader(Qt::Orientation orientation, QWidget *parent = nullptr);
    // Puts MeasuredHeaders over `view`'s columns and beside its rows, each
    // behaving as the one it replaces.
    static void install(QTableView *view);

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    struct Measured {
        QFont font;
        QHash<QString, QSize> sizes;
    };
    mutable std::vector<Measured> measured;
};
