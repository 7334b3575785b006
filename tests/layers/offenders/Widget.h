// Offends the session layer: a widget.
#include <QTreeWidget>
