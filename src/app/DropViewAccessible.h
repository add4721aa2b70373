// SPDX-License-Identifier: MIT
// What assistive technology sees of the drop area: a button that asks for files to convert.
#pragma once

#include <QAccessibleWidget>

class QvDropView;

// The area is named and described by its widget (accessibleName, accessibleDescription, set
// from the string table); this adds the role and the action. Pressing it does what Enter on
// the focused area does: it opens Convert Files….
class DropViewAccessible : public QAccessibleWidget
{
public:
    explicit DropViewAccessible(QvDropView* view);

    // Besides the toolkit's own relations: the labels whose buddy the area is, which the
    // toolkit looks for among the area's siblings only, and the hint is not one (the area
    // sits in its focus frame).
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

    // For QAccessible::installFactory: the interface of a QvDropView, nothing for others.
    // Takes effect for views whose interface is asked for after it was installed, which
    // must be after the application object exists.
    static QAccessibleInterface* factory(const QString& className, QObject* object);
};
