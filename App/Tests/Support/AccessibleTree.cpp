#include "AccessibleTree.h"

#include <atspi/atspi.h>

namespace {

QString taken(gchar *text)
{
    const QString value = QString::fromUtf8(text ? text : "");
    g_free(text);
    return value;
}

void walk(AtspiAccessible *object, QList<AccessibleTree::Node> &nodes, int depth)
{
    if (depth > 32)
        return;
    AccessibleTree::Node node;
    node.role = taken(atspi_accessible_get_role_name(object, nullptr));
    node.name = taken(atspi_accessible_get_name(object, nullptr));
    if (AtspiStateSet *states = atspi_accessible_get_state_set(object)) {
        node.active = atspi_state_set_contains(states, ATSPI_STATE_ACTIVE);
        g_object_unref(states);
    }
    nodes << node;
    const int children = atspi_accessible_get_child_count(object, nullptr);
    for (int i = 0; i < children; ++i) {
        if (AtspiAccessible *child = atspi_accessible_get_child_at_index(object, i, nullptr)) {
            walk(child, nodes, depth + 1);
            g_object_unref(child);
        }
    }
}

} // namespace

QList<AccessibleTree::Node> AccessibleTree::of(qint64 processId)
{
    atspi_init();
    QList<Node> nodes;
    AtspiAccessible *desktop = atspi_get_desktop(0);
    if (!desktop)
        return nodes;
    const int applications = atspi_accessible_get_child_count(desktop, nullptr);
    for (int i = 0; i < applications && nodes.isEmpty(); ++i) {
        AtspiAccessible *application = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!application)
            continue;
        if (atspi_accessible_get_process_id(application, nullptr) == guint(processId)) {
            const int windows = atspi_accessible_get_child_count(application, nullptr);
            for (int w = 0; w < windows; ++w) {
                if (AtspiAccessible *window = atspi_accessible_get_child_at_index(application, w, nullptr)) {
                    walk(window, nodes, 0);
                    g_object_unref(window);
                }
            }
        }
        g_object_unref(application);
    }
    g_object_unref(desktop);
    return nodes;
}
