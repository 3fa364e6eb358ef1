#include "windowfit.h"

#include "look.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace Look {

namespace {

// At the first show, once the window system has given the window its frame:
// the frame too within the area.
class FrameWithinArea : public QObject
{
public:
    FrameWithinArea(QWidget &window, const QRect &available)
        : QObject(&window)
        , area(available)
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            auto *window = static_cast<QWidget *>(watched);
            const QWindow *handle = window->windowHandle();
            const QMargins frame = handle ? handle->frameMargins() : QMargins();
            window->resize(window->size().boundedTo(
                area.size() - QSize(frame.left() + frame.right(), frame.top() + frame.bottom())));
            window->move(area.topLeft());
            deleteLater();
        }
        return false;
    }

private:
    QRect area;
};

} // namespace

QScrollArea *fitWindowToScreen(QWidget &window)
{
    QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), WindowSize);
    if (area.width() >= WindowSize.width() && area.height() >= WindowSize.height()) {
        window.resize(WindowSize);
        return nullptr;
    }
    // Setting the window's layout on another widget takes it, and the widgets
    // it holds, off the window. The content keeps the size it has in a full
    // window, laid out as there, and scrolls.
    auto *content = new QWidget;
    if (QLayout *layout = window.layout())
        content->setLayout(layout);
    content->setMinimumSize(WindowSize);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("windowScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    auto *outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // Room for the scroll bar beside the content where the screen has it, so
    // that only the dimension that does not fit scrolls.
    const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    QSize size = WindowSize;
    if (area.height() < size.height())
        size.rwidth() += bar;
    if (area.width() < size.width())
        size.rheight() += bar;
    window.resize(size.boundedTo(area.size()));
    window.move(area.topLeft());
    new FrameWithinArea(window, area);
    return scroll;
}

} // namespace Look
