// SPDX-License-Identifier: MIT
// The drop area's focus mark: a ring in the highlight colour, drawn outside the area.
#include "app/DropFrame.h"

#include <QChildEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

DropFrame::DropFrame(QWidget* parent) : QWidget(parent) {}

void DropFrame::childEvent(QChildEvent* event)
{
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
    QWidget::childEvent(event);
}

bool DropFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        update();
    return QWidget::eventFilter(watched, event);
}

void DropFrame::paintEvent(QPaintEvent* event)
{
    QWidget* focused = focusWidget();
    if (focused == nullptr || !focused->hasFocus() || focused->parentWidget() != this)
        return;
    const QRect area = focused->geometry();
    // The ring keeps one pixel off the area, so that the two never touch.
    const QRegion ring =
        QRegion(area.adjusted(-kMarkWidth - 1, -kMarkWidth - 1, kMarkWidth + 1, kMarkWidth + 1))
            .subtracted(QRegion(area.adjusted(-1, -1, 1, 1)));
    QPainter painter(this);
    painter.setClipRegion(ring.intersected(event->region()));
    painter.fillRect(rect(), palette().color(QPalette::Highlight));
}
