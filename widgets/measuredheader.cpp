#include "measuredheader.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QTableView>
#include <QVariant>

#include "keptpalettestyle.h"

MeasuredHeader::MeasuredHeader(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
{
    // The marked section's tint gives each of its paints a palette of its own.
    setStyle(KeptPaletteStyle::instance());
}

namespace {

MeasuredHeader *replacing(const QHeaderView *old, QTableView *view)
{
    auto *header = new MeasuredHeader(old->orientation(), view);
    header->setSectionsClickable(old->sectionsClickable());
    header->setHighlightSections(old->highlightSections());
    return header;
}

} // namespace

void MeasuredHeader::install(QTableView *view)
{
    view->setHorizontalHeader(replacing(view->horizontalHeader(), view));
    view->setVerticalHeader(replacing(view->verticalHeader(), view));
}

QSize MeasuredHeader::sectionSizeFromContents(int logicalIndex) const
{
    // A style sheet set since takes hold here, and a new style clears what
    // was measured.
    ensurePolished();
    const QAbstractItemModel *m = model();
    const Qt::Orientation o = orientation();
    // Sizes given outright, icons and sort arrows are left to the header.
    if (!m || isSortIndicatorShown() || m->headerData(logicalIndex, o, Qt::SizeHintRole).isValid()
        || m->headerData(logicalIndex, o, Qt::DecorationRole).isValid())
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    const QVariant fontData = m->headerData(logicalIndex, o, Qt::FontRole);
    QFont f = fontData.isValid() && fontData.canConvert<QFont>() ? fontData.value<QFont>() : font();
    f.setBold(true);
    const QString text = m->headerData(logicalIndex, o, Qt::DisplayRole).toString();
    auto it = measured.begin();
    while (it != measured.end() && !(it->font == f))
        ++it;
    if (it == measured.end())
        it = measured.insert(measured.end(), Measured{f, {}});
    auto known = it->sizes.constFind(text);
    if (known != it->sizes.constEnd())
        return *known;
    const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    it->sizes.insert(text, size);
    return size;
}

namespace {

// A new style, style sheet or font may measure differently.
bool remeasures(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::Polish:
    case QEvent::LayoutDirectionChange:
        return true;
    default:
        return false;
    }
}

} // namespace

bool MeasuredHeader::event(QEvent *event)
{
    if (remeasures(event))
        measured.clear();
    return QHeaderView::event(event);
}

// The header forgets its own sizes when its viewport hears of these.
bool MeasuredHeader::viewportEvent(QEvent *event)
{
    if (remeasures(event))
        measured.clear();
    return QHeaderView::viewportEvent(event);
}
