// SPDX-License-Identifier: MIT
// The drop area's accessible interface: a button role and a press action.
#include "app/DropViewAccessible.h"

#include "app/QvDropView.h"

#include <QLabel>
#include <QMetaObject>

#include <algorithm>

// Gives the base the Button role; name and description still come from the widget's own accessible
// properties.
DropViewAccessible::DropViewAccessible(QvDropView* view)
    : QAccessibleWidget(view, QAccessible::Button)
{
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
DropViewAccessible::relations(QAccessible::Relation match) const
{
    auto found = QAccessibleWidget::relations(match);
    // For any query whose mask lacks Label, the toolkit's answer is returned unchanged.
    if (!(match & QAccessible::Label))
        return found;
    // Searches the whole window, not just siblings, for labels whose buddy is this view. A label
    // already reported by the toolkit is skipped, and one without an interface is never added.
    const QList<QLabel*> labels = widget()->window()->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        if (label->buddy() != widget())
            continue;
        QAccessibleInterface* labelInterface = QAccessible::queryAccessibleInterface(label);
        const bool known = std::any_of(found.cbegin(), found.cend(), [&](const auto& relation) {
            return relation.first == labelInterface;
        });
        if (labelInterface != nullptr && !known)
            found.append({labelInterface, QAccessible::Label});
    }
    return found;
}

QStringList DropViewAccessible::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames();
    // Press goes ahead of the toolkit's own actions, so it is listed first.
    names.prepend(pressAction());
    return names;
}

void DropViewAccessible::doAction(const QString& actionName)
{
    // Any other action name is left to the toolkit.
    if (actionName != pressAction()) {
        QAccessibleWidget::doAction(actionName);
        return;
    }
    // Queued: the action arrives from an assistive tool's call, which must be answered
    // before the file dialog starts its own loop.
    QMetaObject::invokeMethod(static_cast<QvDropView*>(widget()), &QvDropView::activate,
                              Qt::QueuedConnection);
}

QStringList DropViewAccessible::keyBindingsForAction(const QString& actionName) const
{
    // Only the press action has these two keys; other actions keep the toolkit's bindings.
    if (actionName == pressAction())
        return {QStringLiteral("Return"), QStringLiteral("Space")};
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

QAccessibleInterface* DropViewAccessible::factory(const QString& className, QObject* object)
{
    // Returning nullptr leaves every other class to the remaining factories or the toolkit's
    // default. The cast confirms that an object claiming the class name really is a view.
    if (className != QLatin1StringView("QvDropView") || object == nullptr)
        return nullptr;
    if (auto* view = qobject_cast<QvDropView*>(object))
        return new DropViewAccessible(view);
    return nullptr;
}
