// Offends the session layer: a widget by its module's path.
#include <QtWidgets/QTreeWidget>
