// SPDX-License-Identifier: MIT
// The frame around the drop area: shows, outside the area, that the area has the keyboard.
#pragma once

#include <QWidget>

class QChildEvent;
class QPaintEvent;

// The drop area paints nothing but its brown, so that what it shows never depends on the
// keyboard or a drag; its focus mark is drawn here, in the margin its layout leaves around
// it. Every child widget is watched for the focus.
class DropFrame : public QWidget
{
    Q_OBJECT

public:
    explicit DropFrame(QWidget* parent = nullptr);

    // The width of the focus mark; the layout inside keeps at least this much margin.
    static constexpr int kMarkWidth = 2;

protected:
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
