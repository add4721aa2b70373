// SPDX-License-Identifier: MIT
// The end of a batch as assistive technology hears it: a notification that carries the summary.
#pragma once

#include <QAccessibleWidget>
#include <QWidget>

// A screen reader speaks a notification as it appears; a label's new text it reads only
// when asked. Toolkits of this age have no announcement event, so the summary is told by
// an object of the notification role, shown afresh with each summary. It takes no room
// and paints nothing: the summary label shows the same text.
class SummaryAnnouncement : public QWidget
{
    Q_OBJECT

public:
    explicit SummaryAnnouncement(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    // Shows `text` as a new notification.
    void announce(const QString& text);

    // For QAccessible::installFactory: the interface of a SummaryAnnouncement.
    static QAccessibleInterface* factory(const QString& className, QObject* object);

private:
    QString m_text;
};

// Its accessible side: the notification role, named by the text.
class SummaryAnnouncementAccessible : public QAccessibleWidget
{
public:
    explicit SummaryAnnouncementAccessible(SummaryAnnouncement* announcement);
    QString text(QAccessible::Text kind) const override;
};
