// SPDX-License-Identifier: MIT
// The summary announced: a notification object shown again for each batch's end.
#include "app/SummaryAnnouncement.h"

#include <QAccessible>

SummaryAnnouncement::SummaryAnnouncement(QWidget* parent) : QWidget(parent)
{
    setFixedSize(0, 0);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void SummaryAnnouncement::announce(const QString& text)
{
    m_text = text;
    setAccessibleName(text);
    // Shown anew: the appearance is what a screen reader speaks.
    hide();
    show();
}

QAccessibleInterface* SummaryAnnouncement::factory(const QString& className, QObject* object)
{
    if (className == QLatin1StringView("SummaryAnnouncement") && object != nullptr &&
        object->isWidgetType())
        return new SummaryAnnouncementAccessible(static_cast<SummaryAnnouncement*>(object));
    return nullptr;
}

SummaryAnnouncementAccessible::SummaryAnnouncementAccessible(SummaryAnnouncement* announcement)
    : QAccessibleWidget(announcement, QAccessible::Notification)
{
}

QString SummaryAnnouncementAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Name)
        return static_cast<SummaryAnnouncement*>(widget())->text();
    return QAccessibleWidget::text(kind);
}
